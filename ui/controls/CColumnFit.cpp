#include "CColumnFit.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

// No more rows than this are measured for a column (as Qt's own fitting does).
constexpr int MeasuredRows = 1000;

} // namespace

CColumnFit::CColumnFit(QAbstractItemView *view, QHeaderView *header,
                       std::function<void(int section)> userResized)
    : QObject(view), m_view(view), m_header(header)
{
    // A width changed while a mouse button is down on the heading is the user's.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this,
            [this, userResized = std::move(userResized)](int section) {
                if (m_pressed && userResized)
                    userResized(section);
            });
}

CColumnFit *CColumnFit::FitColumnsOf(QTreeView *tree)
{
    QAbstractItemModel *model = tree->model();
    if (!model)
        return nullptr;
    auto userWidths = std::make_shared<QSet<int>>();
    auto *fit = new CColumnFit(tree, tree->header(),
                               [userWidths](int section) { userWidths->insert(section); });
    tree->header()->setStretchLastSection(false);
    auto fitted = std::make_shared<bool>(false);
    auto queued = std::make_shared<bool>(false);
    // Once the rows of a change are all there (a reload adds them one by one).
    const auto later = [tree, fit, userWidths, fitted, queued] {
        if (*queued)
            return;
        *queued = true;
        QTimer::singleShot(0, fit, [tree, fit, userWidths, fitted, queued] {
            *queued = false;
            if (!tree->model() || tree->model()->rowCount() == 0)
                return;
            fit->Fit(*fitted, [userWidths](int section) { return userWidths->contains(section); });
            *fitted = true;
        });
    };
    connect(model, &QAbstractItemModel::modelReset, fit, later);
    connect(model, &QAbstractItemModel::rowsInserted, fit, later);
    connect(model, &QAbstractItemModel::dataChanged, fit, later);
    connect(tree, &QTreeView::expanded, fit, later);
    return fit;
}

void CFittedTreeView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    delete m_fit;
    m_fit = CColumnFit::FitColumnsOf(this);
}

QSize CFittedTreeView::sizeHint() const
{
    QSize hint = QTreeView::sizeHint();
    if (m_fit)
        hint.setWidth(std::max(hint.width(), m_fit->ViewWidth()));
    return hint;
}

int CColumnFit::ContentWidth(int section) const
{
    int content = m_view->sizeHintForColumn(section);
    // A tree measures only the rows it shows: the rows of collapsed branches come on expanding.
    if (auto *tree = qobject_cast<QTreeView *>(m_view); tree && tree->model()) {
        const QAbstractItemModel *model = tree->model();
        const int indentation = tree->indentation();
        const bool first = m_header->visualIndex(section) == 0;
        int measured = 0;
        std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent,
                                                                 int depth) {
            for (int r = 0; r < model->rowCount(parent) && measured < MeasuredRows; ++r) {
                if (tree->isRowHidden(r, parent))
                    continue;
                ++measured;
                const QModelIndex cell = model->index(r, section, parent);
                if (!tree->isFirstColumnSpanned(r, parent)) {
                    const int indent =
                        first ? (depth + (tree->rootIsDecorated() ? 1 : 0)) * indentation : 0;
                    content = std::max(content, tree->sizeHintForIndex(cell).width() + indent);
                }
                const QModelIndex row = model->index(r, 0, parent);
                if (model->hasChildren(row))
                    walk(row, depth + 1);
            }
        };
        walk(QModelIndex(), 0);
    }
    return std::max({m_header->sectionSizeHint(section), std::min(ContentWidthLimit, content),
                     m_header->minimumSectionSize()});
}

int CColumnFit::RowsWidth(int section, int first, int last) const
{
    const QAbstractItemModel *model = m_view->model();
    int width = 0;
    if (!model)
        return width;
    last = std::min({last, model->rowCount() - 1, first + MeasuredRows});
    for (int r = std::max(first, 0); r <= last; ++r)
        width = std::max(width, m_view->sizeHintForIndex(model->index(r, section)).width());
    // A table draws its grid line inside the column, as its own measure of a column counts:
    // without it a typed value ("250.000,00") would lack that pixel and show elided.
    if (const auto *table = qobject_cast<const QTableView *>(m_view); table && table->showGrid())
        width += 1;
    return std::min(ContentWidthLimit, width);
}

bool CColumnFit::Fit(bool growOnly, const std::function<bool(int section)> &keep)
{
    bool changed = false;
    for (int s = 0; s < m_header->count(); ++s) {
        if (m_header->isSectionHidden(s) || (keep && keep(s)))
            continue;
        int width = ContentWidth(s);
        if (growOnly)
            width = std::max(width, m_header->sectionSize(s));
        if (width != m_header->sectionSize(s)) {
            m_header->resizeSection(s, width);
            changed = true;
        }
    }
    ColumnsFitted();
    return changed;
}

void CColumnFit::ColumnsFitted()
{
    const int width = m_header->length();
    if (width == m_columnsWidth)
        return;
    m_columnsWidth = width;
    // Splitters and stacked pages between the view and its form do not pass a changed size
    // hint on by themselves: each asks its parent anew.
    for (QWidget *w = m_view; w && !w->isWindow(); w = w->parentWidget())
        w->updateGeometry();
}

int CColumnFit::ViewWidth() const
{
    if (m_columnsWidth <= 0)
        return 0;
    const int scrollBar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                       m_view->verticalScrollBar());
    return m_columnsWidth + 2 * m_view->frameWidth() + scrollBar;
}

bool CColumnFit::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_pressed = true;
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
