/*
 * Presents two data sets as a two-level Qt tree without copying their rows. Rebuild files each
 * master row by its key text and each detail row under the master whose key it carries. It keeps a
 * child list per master, plus reverse maps from detail row to master row and to position. Each
 * index encodes its level in the internal id: 0 for a master, master row + 1 for a detail, and
 * that plus the top bit for a heading row, so parent() and DataRow only read those lists. The view
 * saves widths, expansion and focus before each reset and restores them after. It and the data
 * sets' cursors follow each other, and m_syncing stops either side's move from echoing back.
 */
#include "assets/forms/CMasterDetailView.h"

#include "CDbToolButton.h"
#include "ErrorBoundary.h"
#include "VxError.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPalette>
#include <QTimer>

#include <algorithm>

namespace {
// Detail indexes carry their master row + 1 as internal id; master indexes carry 0; a heading
// row carries its master row + 1 with the top bit set.
constexpr quintptr MasterId = 0;
// Masking this bit off gives master row + 1 for heading and detail ids alike.
constexpr quintptr HeadingBit = quintptr(1) << (sizeof(quintptr) * 8 - 1);

size_t masterOf(const QModelIndex &child)
{
    // Only meaningful for detail and heading ids: a master id of 0 would wrap around. Example: id
    // 6 gives master row 5.
    return size_t((child.internalId() & ~HeadingBit) - 1);
}

QString keyText(const Variant &value)
{
    // Keys are compared as text, so null and empty values both become the empty string; Rebuild
    // leaves out detail rows whose link text is empty.
    return Var::isNullOrEmpty(value) ? QString() : value.toString();
}
} // namespace

CMasterDetailModel::CMasterDetailModel(QObject *parent) : QAbstractItemModel(parent) {}

void CMasterDetailModel::Watch(CClientDataSet *dataSet)
{
    // Structural signals reset the whole model through Rebuild. A single record change only emits
    // dataChanged for its row. A cursor move becomes currentRowMoved, with 0 when the sender is
    // the current master and 1 otherwise.
    if (!dataSet)
        return;
    const auto rebuild = [this] { Rebuild(); };
    connect(dataSet, &CClientDataSet::dataSetChanged, this, rebuild);
    connect(dataSet, &CClientDataSet::layoutChanged, this, rebuild);
    connect(dataSet, &CClientDataSet::recordInserted, this, rebuild);
    connect(dataSet, &CClientDataSet::recordRemoved, this, rebuild);
    connect(dataSet, &CClientDataSet::stateChanged, this, rebuild);
    connect(dataSet, &CClientDataSet::recordChanged, this,
            [this, dataSet](int row) { RowChanged(dataSet, row); });
    connect(dataSet, &CClientDataSet::currentChanged, this,
            [this, dataSet] { emit currentRowMoved(dataSet == m_master ? 0 : 1); });
}

void CMasterDetailModel::SetMaster(CClientDataSet *master, const QString &keyField,
                                   const QList<CMasterViewColumn> &columns)
{
    // Only this model's connections to the old master are cut, so the lambdas are never connected
    // twice to one data set.
    if (m_master)
        m_master->disconnect(this);
    m_master = master;
    m_masterKey = keyField;
    // The field indexes start empty; the Rebuild below resolves them.
    m_levels[0] = {master, columns, {}};
    Watch(master);
    Rebuild();
}

void CMasterDetailModel::SetDetail(CClientDataSet *detail, const QString &masterKeyField,
                                   const QString &detailKeyField,
                                   const QList<CMasterViewColumn> &columns)
{
    if (m_detail)
        m_detail->disconnect(this);
    m_detail = detail;
    m_detailMasterKey = masterKeyField;
    m_detailKey = detailKeyField;
    m_levels[1] = {detail, columns, {}};
    Watch(detail);
    Rebuild();
}

void CMasterDetailModel::SetDetailHeadings(bool on)
{
    if (m_detailHeadings == on)
        return;
    // Switching headings shifts every detail row of every master by one, so a full reset is used
    // instead of row inserts.
    beginResetModel();
    m_detailHeadings = on;
    endResetModel();
}

bool CMasterDetailModel::IsHeading(const QModelIndex &index) const
{
    return index.isValid() && (index.internalId() & HeadingBit) != 0;
}

int CMasterDetailModel::headingRows(size_t master) const
{
    // A master without details gets no heading row either, so its rowCount stays 0.
    return m_detailHeadings && master < m_children.size() && !m_children[master].empty() ? 1 : 0;
}

const QList<CMasterViewColumn> &CMasterDetailModel::Columns(int level) const
{
    // Any level other than 1 falls back to the master's columns.
    return m_levels[level == 1 ? 1 : 0].columns;
}

void CMasterDetailModel::ResolveFields(LevelDef &level)
{
    level.fields.clear();
    // -1 marks a column whose field the data set lacks, and every column when the level has no
    // data set; data() leaves such cells empty.
    for (const CMasterViewColumn &column : std::as_const(level.columns))
        level.fields.push_back(level.dataSet ? level.dataSet->FieldIndex(column.field) : -1);
}

// Master rows by key, then every detail row under its master: one pass over each data set.
void CMasterDetailModel::Rebuild()
{
    // One reset covers the whole rebuild; the view saves its state at modelAboutToBeReset and
    // restores it at modelReset.
    beginResetModel();
    m_children.clear();
    m_parentOfDetail.clear();
    m_positionOfDetail.clear();
    // Fields are resolved on every rebuild, so the columns follow any change to a data set's
    // fields since SetMaster or SetDetail.
    ResolveFields(m_levels[0]);
    ResolveFields(m_levels[1]);
    if (m_master && m_master->Active()) {
        const int rows = m_master->RecordCount();
        // One child list per master record, even one with no details, so the top-level row count
        // equals the master's record count.
        m_children.resize(size_t(rows));
        const int keyField = m_master->FieldIndex(m_masterKey);
        QHash<QString, int> byKey;
        if (keyField >= 0)
            for (int row = 0; row < rows; ++row)
                byKey.insert(keyText(m_master->RecordValue(row, keyField)), row);
        if (m_detail && m_detail->Active() && keyField >= 0) {
            const int linkField = m_detail->FieldIndex(m_detailMasterKey);
            const int details = m_detail->RecordCount();
            // Both reverse maps default to -1. A detail whose key matches no master stays out of
            // the tree, and DetailIndex gives an invalid index for it.
            m_parentOfDetail.assign(size_t(details), -1);
            m_positionOfDetail.assign(size_t(details), -1);
            // A missing link field leaves every detail unattached.
            for (int row = 0; linkField >= 0 && row < details; ++row) {
                const QString key = keyText(m_detail->RecordValue(row, linkField));
                const auto it = byKey.constFind(key);
                if (key.isEmpty() || it == byKey.constEnd())
                    continue;
                std::vector<int> &children = m_children[size_t(*it)];
                m_parentOfDetail[size_t(row)] = *it;
                // Example: the third detail found for master 2 gets position 2. Its tree row is 2,
                // or 3 with headings on.
                m_positionOfDetail[size_t(row)] = int(children.size());
                children.push_back(row);
            }
        }
    }
    endResetModel();
}

void CMasterDetailModel::RowChanged(CClientDataSet *dataSet, int row)
{
    // A row outside the tree, such as an unattached detail or a sender that is neither level,
    // gives an invalid index, and nothing is emitted.
    QModelIndex first;
    if (dataSet == m_master)
        first = MasterIndex(row);
    else if (dataSet == m_detail)
        first = DetailIndex(row);
    if (first.isValid())
        RefreshRow(first);
}

void CMasterDetailModel::RefreshRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The change spans the whole row from column 0 to the last, whichever column the index names.
    const QModelIndex first = index.siblingAtColumn(0);
    emit dataChanged(first, index.siblingAtColumn(columnCount() - 1));
}

int CMasterDetailModel::Level(const QModelIndex &index) const
{
    if (!index.isValid() || IsHeading(index))
        return -1;
    // Heading rows count as no level, so callers treat them like an empty spot.
    return index.internalId() == MasterId ? 0 : 1;
}

int CMasterDetailModel::DataRow(const QModelIndex &index) const
{
    if (!index.isValid() || IsHeading(index))
        return -1;
    if (index.internalId() == MasterId)
        return index.row();
    const size_t master = masterOf(index);
    // A heading, when present, takes tree row 0, so the detail position is shifted back by it;
    // e.g. tree row 3 with headings is position 2.
    const int position = index.row() - headingRows(master);
    if (master >= m_children.size() || position < 0 ||
        size_t(position) >= m_children[master].size())
        return -1;
    return m_children[master][size_t(position)];
}

QModelIndex CMasterDetailModel::MasterIndex(int masterRow, int column) const
{
    // Bounded by m_children, which holds one entry per master record as of the last Rebuild.
    if (masterRow < 0 || size_t(masterRow) >= m_children.size())
        return QModelIndex();
    return createIndex(masterRow, column, MasterId);
}

QModelIndex CMasterDetailModel::DetailIndex(int detailRow, int column) const
{
    if (detailRow < 0 || size_t(detailRow) >= m_parentOfDetail.size())
        return QModelIndex();
    const int master = m_parentOfDetail[size_t(detailRow)];
    if (master < 0)
        return QModelIndex();
    // The reverse of DataRow: position plus the heading offset gives the tree row, and master row
    // + 1 gives the id.
    return createIndex(m_positionOfDetail[size_t(detailRow)] + headingRows(size_t(master)), column,
                       quintptr(master) + 1);
}

int CMasterDetailModel::MasterRowOfDetail(int detailRow) const
{
    if (detailRow < 0 || size_t(detailRow) >= m_parentOfDetail.size())
        return -1;
    return m_parentOfDetail[size_t(detailRow)];
}

Variant CMasterDetailModel::RowKey(const QModelIndex &index) const
{
    const int level = Level(index);
    const int row = DataRow(index);
    // Level -1 picks the detail data set here, but the check below returns an empty Variant before
    // it is used.
    CClientDataSet *dataSet = level == 0 ? m_master.data() : m_detail.data();
    // The tree can lag behind the data set until its next Rebuild, hence the record count check.
    if (level < 0 || row < 0 || !dataSet || row >= dataSet->RecordCount())
        return Variant();
    const int field = dataSet->FieldIndex(level == 0 ? m_masterKey : m_detailKey);
    return field < 0 ? Variant() : dataSet->RecordValue(row, field);
}

QModelIndex CMasterDetailModel::index(int row, int column, const QModelIndex &parent) const
{
    // Columns are bounded by the wider level, so a detail cell can exist where the detail level
    // has no column; data() gives nothing for it.
    if (row < 0 || column < 0 || column >= columnCount())
        return QModelIndex();
    if (!parent.isValid())
        return MasterIndex(row, column);
    // Only masters have children: a detail or heading parent yields no index.
    if (parent.internalId() != MasterId)
        return QModelIndex();
    const size_t master = size_t(parent.row());
    if (master >= m_children.size() || row >= rowCount(parent))
        return QModelIndex();
    // With headings on, row 0 under a master is the heading and carries the extra bit.
    if (row < headingRows(master))
        return createIndex(row, column, (quintptr(master) + 1) | HeadingBit);
    return createIndex(row, column, quintptr(master) + 1);
}

QModelIndex CMasterDetailModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == MasterId)
        return QModelIndex();
    // The parent is always column 0 of the master row encoded in the id, heading rows included.
    return createIndex(int(masterOf(child)), 0, MasterId);
}

int CMasterDetailModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_children.size());
    // Only column 0 of a master row has children.
    if (parent.internalId() != MasterId || parent.column() != 0)
        return 0;
    const size_t master = size_t(parent.row());
    return master < m_children.size() ? int(m_children[master].size()) + headingRows(master) : 0;
}

int CMasterDetailModel::columnCount(const QModelIndex &) const
{
    // The wider level sets the count; e.g. 4 master and 6 detail columns give 6, with header
    // captions only over the first 4.
    return int(std::max(m_levels[0].columns.size(), m_levels[1].columns.size()));
}

Variant CMasterDetailModel::ValueAt(CClientDataSet &dataSet, int row, int field) const
{
    // The record being edited shows what the user typed.
    if (dataSet.State() == CDataSetState::Edit && row == dataSet.RecNo() - 1)
        return dataSet.BufferValue(field);
    return dataSet.RecordValue(row, field);
}

// The detail captions, each over its column's values, in the text colour of a row that can be
// focused: the row itself cannot.
QVariant CMasterDetailModel::headingData(const QModelIndex &index, int role) const
{
    const LevelDef &details = m_levels[1];
    if (index.column() >= details.columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return details.columns.at(index.column()).caption;
    case Qt::TextAlignmentRole: {
        CClientDataSet *dataSet = details.dataSet.data();
        const int field = size_t(index.column()) < details.fields.size()
                              ? details.fields[size_t(index.column())]
                              : -1;
        // Numeric detail captions align right like their values in data(), so each caption sits
        // over its amounts.
        if (dataSet && field >= 0 && FieldTypes::isNumeric(dataSet->Field(field)->DataType()))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    }
    case Qt::FontRole: {
        QFont font = QApplication::font();
        font.setBold(true);
        return font;
    }
    case Qt::ForegroundRole:
        return QApplication::palette().brush(QPalette::Active, QPalette::WindowText);
    default:
        return QVariant();
    }
}

Qt::ItemFlags CMasterDetailModel::flags(const QModelIndex &index) const
{
    // No flags at all: the heading row can be neither selected nor made current by a click.
    if (IsHeading(index))
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index);
}

QVariant CMasterDetailModel::data(const QModelIndex &index, int role) const
{
    if (IsHeading(index))
        return headingData(index, role);
    const int level = Level(index);
    if (level < 0)
        return QVariant();
    const LevelDef &lv = m_levels[level];
    // Detail cells name their column in the tool tip, since the header only shows master captions.
    if (role == Qt::ToolTipRole && level == 1 && index.column() < lv.columns.size())
        return lv.columns.at(index.column()).caption;
    // Other roles give nothing, so font and colours come from the view.
    if (role != Qt::DisplayRole && role != RawValueRole && role != Qt::TextAlignmentRole)
        return QVariant();
    const int row = DataRow(index);
    CClientDataSet *dataSet = lv.dataSet.data();
    // The tree can be ahead of or behind the data set, so the row and the column's field index are
    // checked before any read.
    if (!dataSet || !dataSet->Active() || row < 0 || row >= dataSet->RecordCount() ||
        size_t(index.column()) >= lv.fields.size())
        return QVariant();
    const int fieldIndex = lv.fields[size_t(index.column())];
    if (fieldIndex < 0)
        return QVariant();
    CField *field = dataSet->Field(fieldIndex);
    if (role == Qt::TextAlignmentRole) {
        if (FieldTypes::isNumeric(field->DataType()))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    }
    try {
        const Variant value = ValueAt(*dataSet, row, fieldIndex);
        // RawValueRole gives the value itself, with null or empty as an invalid QVariant;
        // DisplayRole formats it through the field.
        if (role == RawValueRole)
            return Var::isNullOrEmpty(value) ? QVariant() : QVariant(value);
        return field->DisplayTextOf(value);
    } catch (const VxError &) {
        // A calculated value that failed shows nothing; the view must not see the error.
        return QVariant();
    } catch (const VxAbort &) {
        return QVariant();
    }
}

QVariant CMasterDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only master captions reach the header; sections beyond them stay blank.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
        section < m_levels[0].columns.size())
        return m_levels[0].columns.at(section).caption;
    return QVariant();
}

// --- the view ---

CMasterDetailView::CMasterDetailView(QWidget *parent)
    : QTreeView(parent), m_model(new CMasterDetailModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // A stretched last column would put its right-aligned amounts far from its heading.
    header()->setStretchLastSection(false);
    // CColumnFit reports the sections the user resized; FitColumns then leaves those widths alone.
    m_columnFit =
        new CColumnFit(this, header(), [this](int section) { m_userWidths.insert(section); });
    // Saving before the reset and restoring after lets a rebuild keep widths, expansion and focus.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { SaveState(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { RestoreState(); });
    connect(m_model, &CMasterDetailModel::currentRowMoved, this,
            [this](int level) { DataSetMoved(level); });
}

int CMasterDetailView::FocusedLevel() const
{
    return m_model->Level(currentIndex());
}

QModelIndex CMasterDetailView::FocusedRow() const
{
    // Column 0 of the current row, so comparisons and parent() do not depend on the focused
    // column.
    return currentIndex().siblingAtColumn(0);
}

void CMasterDetailView::FocusRow(int level, int dataRow)
{
    const QModelIndex index =
        level == 0 ? m_model->MasterIndex(dataRow) : m_model->DetailIndex(dataRow);
    // An unattached or out-of-range row gives an invalid index, and the focus stays where it is.
    if (index.isValid())
        setCurrentIndex(index);
}

void CMasterDetailView::RefreshFocusedRow()
{
    const QModelIndex row = FocusedRow();
    if (!row.isValid())
        return;
    m_model->RefreshRow(row);
    // For a detail row its master row is refreshed as well; a master row has an invalid parent.
    if (row.parent().isValid())
        m_model->RefreshRow(row.parent());
}

void CMasterDetailView::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    // Only the first show schedules a fit; later shows keep the widths.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // After the layout's first pass, when the rows in view are known.
    QTimer::singleShot(0, this, [this] {
        // Skipped when a reset with rows already fitted the columns before the timer fired.
        if (!m_fitted)
            FitColumns(false);
    });
}

void CMasterDetailView::FitColumns(bool growOnly)
{
    m_columnFit->Fit(growOnly, [this](int section) { return m_userWidths.contains(section); });
    // Only a fit that saw rows counts. An empty fit leaves m_fitted false, so the first rows get a
    // full fit instead of a grow-only one.
    m_fitted = m_model->rowCount() > 0;
}

QSize CMasterDetailView::sizeHint() const
{
    QSize hint = QTreeView::sizeHint();
    hint.setWidth(std::max(hint.width(), m_columnFit->ViewWidth()));
    return hint;
}

void CMasterDetailView::SaveState()
{
    m_widths.clear();
    // Widths are kept by position; RestoreState reapplies them up to the new column count.
    for (int c = 0; c < header()->count(); ++c)
        m_widths << columnWidth(c);
    m_expanded.clear();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->MasterIndex(row);
        // Expansion is kept by master key, since row numbers can shift across the rebuild.
        if (isExpanded(index))
            m_expanded << m_model->RowKey(index);
    }
    const QModelIndex current = currentIndex();
    // A heading or no focus gives level -1 and an empty key.
    m_focused = {m_model->Level(current), m_model->RowKey(current)};
}

// The tree as it was: expanded masters stay expanded, the focus stays on the row of the same
// key, else it follows the data sets' current rows. Nothing reaches the data sets meanwhile.
void CMasterDetailView::RestoreState()
{
    const bool syncing = m_syncing;
    // The previous value is put back afterwards, so a reset during a sync leaves the flag set.
    m_syncing = true;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->MasterIndex(row);
        const Variant key = m_model->RowKey(index);
        // Each master is compared by key text against every saved key.
        for (const Variant &expanded : std::as_const(m_expanded))
            if (keyText(expanded) == keyText(key))
                setExpanded(index, true);
    }
    QModelIndex target;
    CClientDataSet *master = m_model->Master();
    CClientDataSet *detail = m_model->Detail();
    // A detail focus returns only while the detail data set's current row still has the saved key.
    // Otherwise the focus falls back to the master's current row; RecNo 5 stands for data row 4.
    if (m_focused.level == 1 && detail && detail->Active() && detail->RecNo() > 0) {
        const QModelIndex candidate = m_model->DetailIndex(detail->RecNo() - 1);
        if (keyText(m_model->RowKey(candidate)) == keyText(m_focused.key))
            target = candidate;
    }
    if (!target.isValid() && master && master->Active() && master->RecNo() > 0)
        target = m_model->MasterIndex(master->RecNo() - 1);
    // Selecting through the selection model with Rows marks the whole row, as a click would.
    if (target.isValid())
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    m_syncing = syncing;
    for (int c = 0; c < m_widths.size() && c < header()->count(); ++c)
        setColumnWidth(c, m_widths[c]);
    // Shown empty at first: the columns fit the first rows that come; later ones widen them.
    if (m_shownOnce && m_model->rowCount() > 0)
        FitColumns(m_fitted);
}

void CMasterDetailView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (m_syncing)
        return;
    // BeforeFocus is asked only when the row changes, not when the focus moves between columns of
    // one row. A refusal puts the focus back with syncing on, so the data sets stay put.
    if (BeforeFocus && previous.isValid() && current.isValid() &&
        current.siblingAtColumn(0) != previous.siblingAtColumn(0) && !BeforeFocus(current)) {
        m_syncing = true;
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
        m_syncing = false;
        return;
    }
    m_syncing = true;
    // The master data set moves first, then the detail, each only when its 1-based RecNo differs.
    // Errors are shown deferred. When RunGuarded returns false, FocusChanged is not called, but
    // the focus stays where it was put.
    const bool moved = RunGuarded(
        this,
        [&] {
            const int level = m_model->Level(current);
            const int row = m_model->DataRow(current);
            CClientDataSet *master = m_model->Master();
            CClientDataSet *detail = m_model->Detail();
            // A heading gives level -1 and row -1, and MasterRowOfDetail(-1) is -1, so neither
            // data set moves.
            const int masterRow = level == 0 ? row : m_model->MasterRowOfDetail(row);
            if (master && masterRow >= 0 && master->RecNo() != masterRow + 1)
                master->SetRecNo(masterRow + 1);
            if (level == 1 && detail && detail->RecNo() != row + 1)
                detail->SetRecNo(row + 1);
        },
        ErrorDisplay::Deferred);
    m_syncing = false;
    if (!moved)
        return;
    if (FocusChanged)
        FocusChanged(previous, current);
}

void CMasterDetailView::keyPressEvent(QKeyEvent *event)
{
    // Only Ctrl+Del deletes; a plain Delete goes on to QTreeView.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        RunGuarded(this, [this] { DeleteFocused(); });
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Both levels ask before a row goes; the data set decides whether it may.
void CMasterDetailView::DeleteFocused()
{
    const int level = FocusedLevel();
    CClientDataSet *dataSet = level == 0 ? m_model->Master() : m_model->Detail();
    // A heading or no focus gives level -1, which returns here before the detail data set it
    // picked is used.
    if (level < 0 || !dataSet || !DbActionAllowed(dataSet, DbActionCode(cDbDelete)))
        return;
    // No is the default button, so pressing Enter keeps the row.
    const auto answer = QMessageBox::question(this, QGuiApplication::applicationDisplayName(),
                                              DbConfirmationText(dataSet, DeleteQuestion),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        DbActionExecute(dataSet, DbActionCode(cDbDelete));
}

// A data set's cursor moved by itself (a search, a reopen, a new row): the focus follows it on
// the level it is on, without moving the data sets again.
void CMasterDetailView::DataSetMoved(int level)
{
    // Ignored while the view itself moves the data sets, so a move it caused does not move the
    // focus again.
    if (m_syncing)
        return;
    CClientDataSet *master = m_model->Master();
    CClientDataSet *detail = m_model->Detail();
    const QModelIndex current = FocusedRow();
    const int focusedLevel = m_model->Level(current);
    QModelIndex target;
    // A master move refocuses only when the focus is on another master, directly or through one of
    // its details. E.g. RecNo 3 with a detail of master 2 focused changes nothing, while RecNo 4
    // focuses master 3.
    if (level == 0 && master && master->RecNo() > 0) {
        const int masterRow = master->RecNo() - 1;
        const int focusedMaster =
            focusedLevel == 0 ? current.row() : (focusedLevel == 1 ? current.parent().row() : -1);
        if (focusedMaster != masterRow)
            target = m_model->MasterIndex(masterRow);
    } else if (level == 1 && focusedLevel == 1 && detail && detail->RecNo() > 0 &&
               m_model->DataRow(current) != detail->RecNo() - 1) {
        target = m_model->DetailIndex(detail->RecNo() - 1);
    }
    if (!target.isValid())
        return;
    // The flag keeps currentChanged from moving the data sets back to where they already are.
    m_syncing = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    m_syncing = false;
}
