#include "CGroupedGridView.h"

#include "print/CPrintDocument.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A row is at least as tall as RowHeightFor its font asks.
class TallRowsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), CGroupedGridView::RowHeightFor(option.font)));
        return size;
    }
};

} // namespace

int CGroupedGridView::RowHeightFor(const QFont &font)
{
    // The text stands centred in its row at the font's height, and an item is painted clipped to
    // its row: in many fonts the dots of "Ö" and "Ü" and the accents of capitals reach above the
    // font's ascent (DejaVu Sans at 9 points by two pixels), so the row gives twice the larger
    // overhang, above or below, and a pixel each side.
    const QFontMetrics metrics(font);
    const QRect letters = metrics.tightBoundingRect(QStringLiteral("ÄÖÜÂÅÉÇgjpqyß|"));
    const int above = std::max(0, -letters.top() - metrics.ascent());
    const int below = std::max(0, letters.bottom() + 1 - metrics.descent());
    return metrics.height() + 2 * (std::max(above, below) + 1);
}

CGroupedGridView::CGroupedGridView(CGroupedGrid *grid, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_tree(new QTreeView(this)), m_groupBox(new QLabel(this)),
      m_footer(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_groupBox->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_groupBox);
    layout->addWidget(m_tree, 1);
    m_footer->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_footer);
    m_tree->setModel(grid);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setUniformRowHeights(true);
    m_tree->setItemDelegate(new TallRowsDelegate(m_tree));
    // A stretched last column would put its right-aligned values far from its heading.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionsMovable(true);
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree->header(), &QHeaderView::sectionMoved, this, &CGroupedGridView::HeaderMoved);
    connect(m_tree->header(), &QHeaderView::sectionClicked, this, &CGroupedGridView::HeaderClicked);
    connect(m_tree->header(), &QHeaderView::customContextMenuRequested, this,
            &CGroupedGridView::HeaderMenu);
    connect(grid, &QAbstractItemModel::modelReset, this, &CGroupedGridView::Refresh);
    m_columnFit = new CColumnFit(m_tree, m_tree->header(), [this](int section) {
        const QList<int> visible =
            m_grid->LevelCount() > 0 ? m_grid->VisibleColumns(0) : QList<int>();
        if (section >= visible.size()) {
            m_userSections.insert(section);
            return;
        }
        m_userWidths.insert(visible[section]);
        m_grid->SetColumnWidth(0, visible[section], m_tree->columnWidth(section));
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                emit focusedNodeChanged(current.isValid() ? m_grid->NodeOf(current) : nullptr);
            });
    Refresh();
}

const CGridNode *CGroupedGridView::FocusedNode() const
{
    const QModelIndex current = m_tree->currentIndex();
    return current.isValid() ? m_grid->NodeOf(current) : nullptr;
}

QList<const CGridNode *> CGroupedGridView::SelectedNodes() const
{
    QList<const CGridNode *> nodes;
    for (const QModelIndex &index : m_tree->selectionModel()->selectedRows())
        nodes.append(m_grid->NodeOf(index));
    return nodes;
}

void CGroupedGridView::SelectNode(const CGridNode *node)
{
    const QModelIndex index = m_grid->IndexOf(node);
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
}

QString CGroupedGridView::GroupBoxText() const
{
    QStringList parts;
    for (int l = 0; l < m_grid->LevelCount(); ++l) {
        for (int c : m_grid->GroupColumns(l))
            parts.append(m_grid->Level(l).columns[c].caption);
    }
    return parts.isEmpty() ? QStringLiteral("Keine Gruppierung")
                           : QStringLiteral("Gruppiert nach: ") + parts.join(QStringLiteral(" › "));
}

QString CGroupedGridView::FooterText() const
{
    if (m_grid->LevelCount() == 0 || !m_grid->Level(0).footer)
        return QString();
    QStringList parts;
    for (int c : m_grid->VisibleColumns(0)) {
        const CGridColumn &column = m_grid->Level(0).columns[c];
        // A column with a format of its own shows its footer in it (a count always has one).
        if (column.footerSum && (column.footerCount || !column.footerFormat.isEmpty()))
            parts.append(column.caption + QStringLiteral(": ") +
                         m_grid->FooterText(*m_grid->Root(), 0, c));
        else if (column.footerSum)
            parts.append(
                column.caption + QStringLiteral(": ") +
                CPrintDocument::FormatSum(Var::fromMoney(m_grid->Summary(*m_grid->Root(), 0, c))));
    }
    return parts.join(QStringLiteral("   "));
}

void CGroupedGridView::Refresh()
{
    m_groupBox->setText(GroupBoxText());
    const QString footer = FooterText();
    m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
    if (m_grid->LevelCount() > 0) {
        const QList<int> visible = m_grid->VisibleColumns(0);
        for (int i = 0; i < visible.size(); ++i)
            m_tree->setColumnWidth(i, m_grid->Level(0).columns[visible[i]].width);
    }
    m_tree->expandAll();
    const int depth = SpanGroupHeadings(QModelIndex());
    // Shown empty at first: the columns fit the first rows that come. Grouping indents the
    // first column's values by a step per level: it is fitted again, or they would be cut off.
    // A later run widens a column whose new values it would cut.
    if (m_shownOnce && m_grid->rowCount() > 0)
        FitColumns(m_fitted && depth == m_depth);
}

int CGroupedGridView::SpanGroupHeadings(const QModelIndex &parent)
{
    int depth = 0;
    for (int row = 0; row < m_grid->rowCount(parent); ++row) {
        const QModelIndex index = m_grid->index(row, 0, parent);
        const CGridNode *node = m_grid->NodeOf(index);
        const bool group = node && node->kind == CGridNodeKind::Group;
        // A heading's text stands in its first cell; spanning the row keeps it whole, however
        // narrow the first column is.
        m_tree->setFirstColumnSpanned(row, parent, group);
        if (m_grid->rowCount(index) > 0)
            depth = std::max(depth, 1 + SpanGroupHeadings(index));
    }
    return depth;
}

QSize CGroupedGridView::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    hint.setWidth(std::max(hint.width(), m_columnFit->ViewWidth()));
    return hint;
}

void CGroupedGridView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // After the layout's first pass, when the rows in view are known.
    QTimer::singleShot(0, this, [this] {
        if (!m_fitted)
            FitColumns(false);
    });
}

void CGroupedGridView::FitColumns(bool growOnly)
{
    if (m_grid->LevelCount() == 0)
        return;
    const QList<int> visible = m_grid->VisibleColumns(0);
    const auto userSized = [this, &visible](int section) {
        return section < visible.size() ? m_userWidths.contains(visible[section])
                                        : m_userSections.contains(section);
    };
    m_columnFit->Fit(growOnly, userSized);
    for (int i = 0; i < visible.size(); ++i)
        if (!userSized(i))
            m_grid->SetColumnWidth(0, visible[i], m_tree->columnWidth(i));
    m_fitted = m_grid->rowCount() > 0;
    m_depth = SpanGroupHeadings(QModelIndex());
}

void CGroupedGridView::HeaderMoved(int logical, int oldVisual, int newVisual)
{
    if (m_grid->LevelCount() == 0)
        return;
    // The model keeps the order; the header goes back to showing the model's order.
    const QList<int> visible = m_grid->VisibleColumns(0);
    if (logical >= visible.size() || newVisual >= visible.size())
        return;
    const int target = m_grid->Level(0).columns[visible[newVisual]].colIndex;
    QSignalBlocker block(m_tree->header());
    m_tree->header()->moveSection(newVisual, oldVisual);
    m_grid->MoveColumn(0, visible[logical], target);
}

void CGroupedGridView::HeaderClicked(int section)
{
    if (m_grid->LevelCount() == 0)
        return;
    const QList<int> visible = m_grid->VisibleColumns(0);
    if (section >= visible.size())
        return;
    const CGridColumn &column = m_grid->Level(0).columns[visible[section]];
    const Qt::SortOrder order = column.sortIndex >= 0 && column.sortOrder == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_grid->SortBy(0, visible[section], order);
}

void CGroupedGridView::HeaderMenu(const QPoint &pos)
{
    // Grouping of the detail levels (of the only level of a tree list): their grouped columns
    // can be ungrouped and others grouped.
    QMenu menu(this);
    for (int l = m_grid->LevelCount() == 1 ? 0 : 1; l < m_grid->LevelCount(); ++l) {
        QMenu *sub = menu.addMenu(m_grid->Level(l).caption);
        const auto &columns = m_grid->Level(l).columns;
        for (int c = 0; c < columns.size(); ++c) {
            QAction *action = sub->addAction(columns[c].caption);
            action->setCheckable(true);
            action->setChecked(columns[c].groupIndex >= 0);
            connect(action, &QAction::toggled, this, [this, l, c](bool on) {
                if (on)
                    AddGroupColumn(l, c);
                else
                    m_grid->SetGroupIndex(l, c, -1);
            });
        }
    }
    if (!menu.isEmpty())
        menu.exec(m_tree->header()->mapToGlobal(pos));
}

bool CGroupedGridView::AddGroupColumn(int level, int column)
{
    if (m_grid->Level(level).columns[column].groupIndex >= 0)
        return true;
    if (m_groupFilter && !m_groupFilter(level, column))
        return false;
    m_grid->SetGroupIndex(level, column, int(m_grid->GroupColumns(level).size()));
    return true;
}

void CGroupedGridView::ShowColumnWindow()
{
    if (m_columnWindow) {
        m_columnWindow->raise();
        return;
    }
    auto *window = new QDialog(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Spalten bearbeiten"));
    auto *layout = new QVBoxLayout(window);
    for (int l = 0; l < m_grid->LevelCount(); ++l) {
        layout->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(m_grid->Level(l).caption)));
        const auto &columns = m_grid->Level(l).columns;
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c].caption.isEmpty())
                continue;
            auto *box = new QCheckBox(columns[c].caption, window);
            box->setChecked(columns[c].visible);
            connect(box, &QCheckBox::toggled, this,
                    [this, l, c](bool on) { m_grid->SetColumnVisible(l, c, on); });
            layout->addWidget(box);
        }
    }
    m_columnWindow = window;
    window->show();
}
