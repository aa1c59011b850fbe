/*
 * Turns a form into an overview page, which holds a read-only grid of its current source, and a
 * detail page, which takes over the form's own controls; it also prints that grid.
 * BuildOverviewPages builds the tab widget only once. On later calls it returns to the overview
 * page and applies again the columns stored by SetOverviewColumns. OverviewGrid, SetActivePage and
 * OverviewPageActive all go through m_pageControl, and they do nothing or answer none or false
 * before it exists. A double-click or Enter on the grid opens the detail page, a click on a column
 * title sorts the grid's table, and UpdateOverviewInput lets the grid take input only while its
 * table searches by example.
 */
#include "TFrmBase.h"

#include "CDataSource.h"
#include "CDbGrid.h"
#include "CEdit.h"
#include "ErrorBoundary.h"
#include "print/CPrintDocument.h"
#include "support/TextUtils.h"
#include "table/CDbTable.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMetaProperty>
#include <QTabWidget>
#include <QVBoxLayout>

// The overview and detail pages a form gets when it opens with more than one row, and the
// print of the overview grid.

namespace {
// Splits a ';'-separated list with NextToken; an empty text gives an empty list, since the loop's
// start is already past its end.
QStringList splitTokens(const QString &text)
{
    QStringList tokens;
    qsizetype pos = 1;
    while (pos <= text.size()) {
        tokens << NextToken(text, u';', pos);
        ++pos;
    }
    return tokens;
}
} // namespace

// --- overview pages ---

void TFrmBase::SetOverviewColumns(const QString &fieldNames, const QString &captions)
{
    // Only stored here: the grid takes these lists when SetOverviewColumns(grid) runs from
    // BuildOverviewPages.
    m_overviewFieldNames = fieldNames;
    m_overviewCaptions = captions;
}

CDbGrid *TFrmBase::OverviewGrid() const
{
    if (!m_pageControl || m_pageControl->count() == 0)
        return nullptr;
    // Page 0 is the overview page, and the first CDbGrid found below it, searched recursively, is
    // the overview grid.
    return m_pageControl->widget(0)->findChild<CDbGrid *>();
}

void TFrmBase::SetOverviewColumns(CDbGrid *grid)
{
    if (!grid)
        return;
    const QStringList fields = splitTokens(m_overviewFieldNames);
    const QStringList captions = splitTokens(m_overviewCaptions);
    grid->ClearColumns();
    // Fields and captions pair by index. A field left empty adds no column but still uses up its
    // caption, so the later captions stay with their fields; a field without a caption gets an
    // empty title.
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (!fields[i].isEmpty())
            grid->AddColumn(fields[i], i < captions.size() ? captions[i] : QString());
    grid->AutoSizeColumns(true);
}

void TFrmBase::SetActivePage(int index)
{
    if (m_pageControl && index >= 0 && index < m_pageControl->count())
        m_pageControl->setCurrentIndex(index);
}

void TFrmBase::BuildOverviewPages()
{
    // Pages already built: the form goes back to the overview page with its columns set again, and
    // nothing new is created.
    if (m_pageControl) {
        SetActivePage(0);
        CDbGrid *grid = OverviewGrid();
        if (grid)
            SetOverviewColumns(grid);
        if (grid && isVisible() && ControlCanFocus(grid))
            grid->setFocus();
        return;
    }
    auto *pages = new QTabWidget(this);
    pages->hide();
    pages->setObjectName(QStringLiteral("pgcOverview"));
    pages->setTabPosition(QTabWidget::South);

    auto *overview = new QWidget;
    auto *overviewLayout = new QVBoxLayout(overview);
    overviewLayout->setContentsMargins(5, 5, 5, 5);
    auto *grid = new CDbGrid(overview);
    grid->setObjectName(QStringLiteral("grdOverview"));
    grid->SetDataSource(m_currentSource);
    grid->SetReadOnly(true);
    grid->SetRowSelect(true);
    overviewLayout->addWidget(grid);
    // The details follow the row where the cursor stops, not every row a held key passes.
    grid->SetMovesTakenTogether(true);
    // A double-click here and Return or Enter in eventFilter both open the detail page, index 1.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { SetActivePage(1); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmBase::OverviewGridTitleClick);
    grid->installEventFilter(this);
    SetOverviewColumns(grid);

    // The detail page takes over the form's own controls: those of its layout with the layout,
    // the freely placed ones scaled to the page.
    auto *detail = new QWidget;
    // Taken before the pages join the form: the size the free controls were placed in.
    const QSize formClient = contentsRect().size();
    QList<QWidget *> freeControls;
    // Collected while the form still has its layout, so the children in that layout are known.
    // They move with the layout; the rest are moved one by one below.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != pages && !child->isWindow() && !child->isHidden() &&
            !(layout() && layout()->indexOf(child) >= 0))
            freeControls << child;
    // The form's layout moves to the detail page, so the form has no layout when the QVBoxLayout
    // below is set on it.
    if (QLayout *formLayout = layout())
        detail->setLayout(formLayout);
    pages->addTab(overview, OverviewPageCaption);
    pages->addTab(detail, DetailPageCaption);
    const int tabBarHeight = pages->tabBar()->sizeHint().height();
    const QSize detailClient(formClient.width(), std::max(1, formClient.height() - tabBarHeight));
    // The page is as wide as the form and lower by the tab bar.
    const double wRatio = 1.0;
    // Example: a form 400 pixels high with a tab bar 24 high gives a page 376 high and a ratio of
    // 0.94, so a control at y 100 and 50 high moves to y 94 and becomes 47 high. A form of no
    // height keeps the ratio at 1.
    const double hRatio =
        formClient.height() > 0 ? double(detailClient.height()) / formClient.height() : 1.0;
    for (QWidget *control : std::as_const(freeControls)) {
        const QRect g = control->geometry();
        control->setParent(detail);
        control->setGeometry(qRound(g.x() * wRatio), qRound(g.y() * hRatio),
                             qRound(g.width() * wRatio), qRound(g.height() * hRatio));
        control->show();
    }
    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(pages);

    // The details shown on their page are those of the current row.
    connect(pages, &QTabWidget::currentChanged, grid, &CDbGrid::FollowQueuedMoves);
    pages->show();
    // Set before SetActivePage and the focus, because SetActivePage and OverviewGrid read
    // m_pageControl and would do nothing without it.
    m_pageControl = pages;
    SetActivePage(0);
    grid->RememberWidth();
    if (isVisible() && ControlCanFocus(grid))
        grid->setFocus();
}

void TFrmBase::OverviewGridTitleClick(int column)
{
    CDbGrid *grid = OverviewGrid();
    auto *table = grid ? qobject_cast<CDbTable *>(grid->DataSet()) : nullptr;
    // Only a CDbTable is sorted here; another data set, or a column without a field, leaves the
    // click without effect.
    if (!table)
        return;
    const QString field = grid->ColumnFieldName(column);
    if (field.isEmpty())
        return;
    RunGuarded(this, [table, &field] { table->SortBy(field, false); });
}

bool TFrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == OverviewGrid()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and Enter on the overview grid open the detail page and are consumed, so the grid
        // never gets them; every other event passes on.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SetActivePage(1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrmBase::OverviewPageActive() const
{
    return m_pageControl && m_pageControl->currentIndex() == 0;
}

void TFrmBase::UpdateOverviewInput()
{
    CDbGrid *grid = OverviewGrid();
    if (!grid)
        return;
    const auto *table = qobject_cast<const CDbTable *>(grid->DataSet());
    // The grid also stays read-only when its data set is not a CDbTable.
    grid->SetReadOnly(!(table && table->QueryMode()));
}

QWidget *TFrmBase::FirstInputControl() const
{
    CClientDataSet *ds = m_currentSource ? m_currentSource->DataSet() : nullptr;
    if (!ds)
        return nullptr;
    // The tab order runs through the whole window the form is in; the form's part of it is
    // walked once.
    const QWidget *start = const_cast<TFrmBase *>(this);
    // Walks the window's focus chain from the form until it comes back round, so each control is
    // looked at once. Controls outside the form, hidden relative to it (such as those on the page
    // not shown), disabled, or not reached by Tab are skipped.
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !w->isVisibleTo(this) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        const QMetaObject *meta = w->metaObject();
        // A control counts as bound only through its dataSource and dataField properties, read by
        // name, and only when its dataSource is the current source.
        const int source = meta->indexOfProperty("dataSource");
        const int field = meta->indexOfProperty("dataField");
        if (source < 0 || field < 0 ||
            meta->property(source).read(w).value<CDataSource *>() != m_currentSource)
            continue;
        if (w->property("readOnly").toBool())
            continue;
        // A field name that the data set lacks gives no field, and the control is passed over.
        const CField *bound = ds->FindField(meta->property(field).read(w).toString());
        if (bound && bound->CanModify())
            return w;
    }
    return nullptr;
}

QString TFrmBase::OverviewPrintXml(const QString &caption) const
{
    CDbGrid *grid = OverviewGrid();
    if (!grid || !grid->model() || grid->model()->rowCount() == 0)
        return QString();
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(caption);
    CPrintGridLevel level;
    const QHeaderView *header = grid->horizontalHeader();
    // Columns follow the order shown on screen, each naming its logical column of the model.
    // Hidden columns are left out, and a width of 0 becomes 1.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        CPrintGridColumn column;
        column.column = logical;
        column.caption = grid->model()->headerData(logical, Qt::Horizontal).toString();
        column.width = std::max(1, header->sectionSize(logical));
        level.columns << column;
    }
    CPrintGrid print;
    print.model = grid->model();
    print.levels << level;
    CPrintDocument::AddGrid(doc.AddBody(), print);
    return doc.GetXml();
}
