/*
 * Adapts a CClientDataSet to Qt's table model without copying its rows. SetDataSet connects the
 * data set's signals: whole-set and layout changes reset the model, and each announced insert or
 * removal becomes a begin call that the matching confirmation closes. m_columns maps columns to
 * visible field indices. m_rows is the row count the views were last told, which can lag the data
 * set, so data and setData also check ActualRowCount. Reads go through ValueAt, which serves the
 * edit buffer for the row being inserted or edited. setData moves the cursor by bookmark and puts
 * the record into edit state before writing the field.
 */
#include "CDataSetModel.h"

CDataSetModel::CDataSetModel(CClientDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    SetDataSet(dataSet);
}

void CDataSetModel::SetDataSet(CClientDataSet *dataSet)
{
    // Setting the same data set again would only add duplicate connections and force a needless
    // reset.
    if (m_dataSet == dataSet)
        return;
    beginResetModel();
    // Removes every connection from the old data set to this model, the lambdas included, so its
    // later signals no longer reach the model.
    if (m_dataSet)
        m_dataSet->disconnect(this);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &CClientDataSet::dataSetChanged, this, &CDataSetModel::Reset);
        connect(dataSet, &CClientDataSet::layoutChanged, this, &CDataSetModel::Reset);
        connect(dataSet, &CClientDataSet::recordAboutToBeInserted, this,
                &CDataSetModel::OnAboutToInsert);
        connect(dataSet, &CClientDataSet::recordInserted, this, &CDataSetModel::OnInserted);
        connect(dataSet, &CClientDataSet::recordAboutToBeRemoved, this,
                &CDataSetModel::OnAboutToRemove);
        connect(dataSet, &CClientDataSet::recordRemoved, this, &CDataSetModel::OnRemoved);
        connect(dataSet, &CClientDataSet::recordChanged, this, &CDataSetModel::OnRecordChanged);
        connect(dataSet, &CClientDataSet::currentChanged, this,
                [this](int) { emit currentRowChanged(CurrentRow()); });
        // Empties the model inside a reset so that views stop asking for rows of a data set that
        // is being destroyed.
        connect(dataSet, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_columns.clear();
            m_rows = 0;
            endResetModel();
        });
    }
    // Runs inside the reset bracket opened above, so views see the new columns and row count
    // together.
    RebuildColumns();
    m_rows = ActualRowCount();
    endResetModel();
}

void CDataSetModel::Reset()
{
    beginResetModel();
    RebuildColumns();
    m_rows = ActualRowCount();
    endResetModel();
}

void CDataSetModel::RebuildColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    // Only visible fields get a column: with fields 0 to 3 and field 1 hidden, m_columns is {0, 2,
    // 3}, and column 1 shows field 2.
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (m_dataSet->Field(i)->Visible())
            m_columns.push_back(i);
}

int CDataSetModel::ActualRowCount() const
{
    if (!m_dataSet || !m_dataSet->Active())
        return 0;
    // The record being inserted takes a row of its own besides the stored records: 10 records with
    // an insert pending give 11 rows.
    return m_dataSet->RecordCount() + (m_dataSet->InsertRow() >= 0 ? 1 : 0);
}

CField *CDataSetModel::FieldOfColumn(int column) const
{
    if (!m_dataSet || column < 0 || size_t(column) >= m_columns.size())
        return nullptr;
    return m_dataSet->Field(m_columns[size_t(column)]);
}

int CDataSetModel::ColumnOfField(const QString &fieldName) const
{
    if (!m_dataSet)
        return -1;
    const int field = m_dataSet->FieldIndex(fieldName);
    // A field that exists but is hidden has no column and yields -1. With m_columns {0, 2, 3},
    // field 2 yields column 1.
    const auto it = std::find(m_columns.begin(), m_columns.end(), field);
    return field < 0 || it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

int CDataSetModel::CurrentRow() const
{
    if (!m_dataSet || !m_dataSet->Active())
        return -1;
    const int insertRow = m_dataSet->InsertRow();
    if (insertRow >= 0)
        return insertRow;
    // Rows count from 0, so the current record's row is RecNo() - 1.
    return m_dataSet->RecNo() - 1;
}

int CDataSetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : m_rows;
}

int CDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// The data set is read directly; while its controls are disabled it may already hold other
// rows than the views were told about, so every access is checked against it.
Variant CDataSetModel::ValueAt(int row, int field) const
{
    // With an insert pending at row k, row k reads the insert buffer, and later rows are stored
    // records shifted by one. With the insert at row 2, view row 5 reads stored record 4.
    const int insertRow = m_dataSet->InsertRow();
    if (insertRow >= 0) {
        if (row == insertRow)
            return m_dataSet->BufferValue(field);
        if (row > insertRow)
            --row;
    } else if (m_dataSet->State() == CDataSetState::Edit && row == m_dataSet->RecNo() - 1) {
        // Without an insert, the record in edit state shows its buffered, not yet posted values.
        return m_dataSet->BufferValue(field);
    }
    return m_dataSet->RecordValue(row, field);
}

QVariant CDataSetModel::data(const QModelIndex &index, int role) const
{
    // The views' row count and the data set's own count can differ while a change is pending, so
    // the row must lie within both.
    if (!index.isValid() || !m_dataSet || index.row() >= m_rows || index.row() >= ActualRowCount())
        return QVariant();
    CField *field = FieldOfColumn(index.column());
    if (!field)
        return QVariant();
    try {
        switch (role) {
        case Qt::DisplayRole:
            // Display shows the display format; Edit gives the plain TextOf text, so an editor
            // starts from the unformatted value.
            return field->DisplayTextOf(ValueAt(index.row(), field->Index()));
        case Qt::EditRole:
            return field->TextOf(ValueAt(index.row(), field->Index()));
        case RawValueRole: {
            const Variant v = ValueAt(index.row(), field->Index());
            // Null and empty values both become an invalid QVariant.
            return Var::isNullOrEmpty(v) ? QVariant() : v;
        }
        case Qt::TextAlignmentRole:
            switch (field->Alignment()) {
            case CFieldAlign::Left:
                return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
            case CFieldAlign::Right:
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            case CFieldAlign::Center:
                return QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter));
            case CFieldAlign::Default:
                break;
            }
            // With default alignment, numeric fields align right; the others leave alignment to
            // the view.
            if (FieldTypes::isNumeric(field->DataType()))
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return QVariant();
        default:
            return QVariant();
        }
    } catch (const VxError &) {
        // A calculated field whose handler failed shows nothing; the view must not see it.
        return QVariant();
    } catch (const VxAbort &) {
        // An abort is also swallowed and shows an empty cell.
        return QVariant();
    }
}

QVariant CDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // Only horizontal headers come from the fields; vertical headers keep the base class's
        // numbering.
        if (const CField *f = FieldOfColumn(section))
            return f->DisplayLabel();
        return QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const CField *field = FieldOfColumn(index.column());
    // A cell is editable only where CanModify allows it: the field is neither read-only nor
    // calculated, and the data set can be modified.
    if (field && field->CanModify())
        f |= Qt::ItemIsEditable;
    return f;
}

bool CDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_dataSet || (role != Qt::EditRole && role != RawValueRole))
        return false;
    CField *field = FieldOfColumn(index.column());
    if (!field || index.row() >= ActualRowCount())
        return false;
    try {
        CClientDataSet &ds = *m_dataSet;
        const int insertRow = ds.InsertRow();
        // The insert row is already the record in the buffer, so no cursor move and no Edit call
        // are needed for it.
        if (index.row() != insertRow) {
            // This is the same shift as in ValueAt: a view row behind the insert row maps to the
            // stored record before it.
            const int row =
                (insertRow >= 0 && index.row() > insertRow) ? index.row() - 1 : index.row();
            // By identity: posting a pending insert first moves the rows behind it.
            const CBookmark target = ds.RecordBookmark(row);
            if (!(ds.GetBookmark() == target))
                ds.GotoBookmark(target);
            if (!ds.IsEditing())
                ds.Edit();
        }
        // A string in the edit role is parsed as typed text. Any other value is stored as it is,
        // and an invalid QVariant is stored as Null.
        if (role == Qt::EditRole && value.metaType().id() == QMetaType::QString)
            field->SetText(value.toString());
        else
            field->SetValue(value.isValid() ? value : Var::null());
        return true;
    } catch (const VxAbort &) {
        return false;
    } catch (const VxError &e) {
        emit errorOccurred(e.message());
        return false;
    }
}

// The data set announces every row it adds or takes away before it changes anything and
// confirms it afterwards, so the views see the old rows until the begin call is done.
void CDataSetModel::OnAboutToInsert(int row)
{
    m_pending = Pending::None;
    // A row equal to m_rows is allowed and means appending after the last row.
    if (row < 0 || row > m_rows)
        return; // out of step: the confirmation resets the model
    beginInsertRows(QModelIndex(), row, row);
    m_pending = Pending::Insert;
    m_pendingRow = row;
}

void CDataSetModel::OnInserted(int row)
{
    // A confirmation without a matching announcement, or for another row, resets the model
    // instead.
    if (m_pending != Pending::Insert || row != m_pendingRow) {
        m_pending = Pending::None;
        Reset();
        return;
    }
    m_pending = Pending::None;
    // The count must grow before endInsertRows, because views query rowCount when the insert ends.
    ++m_rows;
    endInsertRows();
    // The record being inserted is the current one: views move their current row onto it,
    // instead of keeping the row that the new one pushed down (no scroll is reported).
    if (m_dataSet && m_dataSet->InsertRow() == row)
        emit currentRowChanged(row);
}

void CDataSetModel::OnAboutToRemove(int row)
{
    m_pending = Pending::None;
    // A row out of range opens no removal, so the confirmation falls through to a reset.
    if (row < 0 || row >= m_rows)
        return;
    // The views move their current row off the row going away: that is no move of the user's.
    m_removing = true;
    beginRemoveRows(QModelIndex(), row, row);
    m_pending = Pending::Remove;
    m_pendingRow = row;
}

void CDataSetModel::OnRemoved(int row)
{
    if (m_pending != Pending::Remove || row != m_pendingRow) {
        m_removing = false;
        m_pending = Pending::None;
        Reset();
        return;
    }
    m_pending = Pending::None;
    // The count shrinks before endRemoveRows for the same reason as in OnInserted.
    --m_rows;
    endRemoveRows();
    m_removing = false;
    // The views follow the data set's current record, wherever they put their current row.
    emit currentRowChanged(CurrentRow());
}

void CDataSetModel::OnRecordChanged(int row)
{
    // Without columns, index(row, -1) would be invalid, so there is nothing to refresh.
    if (row < 0 || row >= m_rows || m_columns.empty())
        return;
    // The whole row is refreshed, since a change to one field can alter any column of it.
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}
