#include "table/CDbTable.h"

#include "table/CDbTablePrivate.h"
#include "table/ReopenKeepingRows.h"

#include <utility>

using namespace DbTableDetail;

// --- value lists, sorting and sorted search -----------------------------------------------------

void CDbTable::TakeSnapshot(CDbTableFieldValues &list) const
{
    const bool hasRow = Active() && (IsEditing() || !IsEmpty());
    // The snapshot of the current row is taken at every move: entries made for the same
    // fields are refilled rather than made anew.
    bool reuse = list.Count() == FieldCount();
    for (int i = 0; reuse && i < FieldCount(); ++i) {
        const CDbTableFieldValue *e = list.At(i);
        const CField *f = Field(i);
        reuse = e->FieldType() == f->DataType() && e->Name() == f->FieldName();
    }
    if (!reuse)
        list.Clear();
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        CDbTableFieldValue *entry =
            reuse ? list.At(i) : list.Add(f->FieldName(), f->DataType(), f->Required());
        entry->SetRequired(f->Required());
        const Variant value = hasRow ? f->Value() : Var::null();
        // The change handler keeps the entries in step while a row is edited: most are
        // current already.
        if (!reuse || valueDiffers(entry, value))
            entry->SetValue(value);
    }
}

void CDbTable::ReadRowValues(const Variant &fieldNames, CDbTableFieldValues &list,
                             const CBookmark *storedRow) const
{
    for (const QString &name : variantNames(fieldNames)) {
        const CField &f = FieldByName(name);
        CDbTableFieldValue *entry = list.Add(f.FieldName(), f.DataType(), false);
        entry->SetValue(storedRow ? BookmarkValue(*storedRow, f.Index()) : f.Value());
    }
}

void CDbTable::ReadRowValues(const Variant &fieldNames, CDbTableFieldValues &list,
                             int storageRow) const
{
    const CBookmark row = StoredBookmark(storageRow);
    ReadRowValues(fieldNames, list, &row);
}

void CDbTable::MakeFieldValues(const Variant &names, const Variant &values,
                               CDbTableFieldValues &list)
{
    if (Var::isArray(names) != Var::isArray(values))
        return;
    if (!Var::isArray(names)) {
        list.AddValue(names.toString(), values);
        return;
    }
    const QVariantList n = names.toList();
    const QVariantList v = values.toList();
    if (n.size() != v.size())
        return;
    for (qsizetype i = 0; i < n.size(); ++i)
        list.AddValue(n[i].toString(), v[i]);
}

void CDbTable::SortBy(const Variant &fields, bool descending)
{
    const QStringList names = variantNames(fields);
    if (IsEditing() || names.isEmpty())
        return;
    if (!m_inTransaction && !m_tableName.isEmpty() && m_stmt && m_stmt->Table()) {
        const std::vector<CStmtSort> sorts = m_stmt->Sorts();
        m_stmt->ClearSort();
        bool all = true;
        for (const QString &name : names)
            all = m_stmt->AddSort(name, descending) && all;
        if (all) {
            // The server orders the rows, the table puts them into its own order as they
            // arrive (applyProgramOrder). A reading that fails leaves the rows, their order
            // and the statement as they were.
            const Variant orderFields = std::exchange(m_orderFields, fields);
            const bool orderDescending = std::exchange(m_orderDescending, descending);
            try {
                ReopenKeepingRows(*this);
                m_sortedInMemory = false;
            } catch (...) {
                m_stmt->ClearSort();
                for (const CStmtSort &sort : sorts)
                    if (sort.Attribute)
                        m_stmt->AddSort(sort.Attribute->Name(), sort.Descending);
                m_orderFields = orderFields;
                m_orderDescending = orderDescending;
                throw;
            }
        } else {
            SortLocally(fields, descending);
        }
    } else {
        SortLocally(fields, descending);
    }
    m_sorted = true;
    m_sortFields = fields;
    m_sortDescending = descending;
}

// Rows the server sorted for SortBy are put into the order of the table's own comparison as
// they are loaded: servers collate texts their own way (SQLite by bytes, so "Birne" before
// "apfel"; MariaDB without regard to case or accents), and FindSortedPosition, the forms and
// the grid rely on rows standing where that comparison puts them. Kept for every later open
// while the statement sorts by the same fields.
void CDbTable::applyProgramOrder()
{
    if (Var::isNullOrEmpty(m_orderFields))
        return;
    const QStringList names = variantNames(m_orderFields);
    const std::vector<CStmtSort> &sorts = m_stmt->Sorts();
    bool same = sorts.size() == size_t(names.size());
    for (size_t i = 0; same && i < sorts.size(); ++i)
        same = sorts[i].Attribute &&
               sorts[i].Attribute->Name().compare(names[qsizetype(i)], Qt::CaseInsensitive) == 0 &&
               sorts[i].Descending == m_orderDescending;
    if (!same) {
        m_orderFields = Var::null();
        return;
    }
    for (const QString &name : names)
        if (!FindField(name))
            return;
    CDbTableSortBuffers buffers;
    buffers.Sort(*this, m_orderFields, m_orderDescending);
}

void CDbTable::SortLocally(const Variant &fields, bool descending)
{
    if (IsEditing() || variantNames(fields).isEmpty() || !Active())
        return;
    DisableControls();
    try {
        ArrangeRowsBy(fields, descending);
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    m_sorted = true;
    m_sortFields = fields;
    m_sortedInMemory = true;
    m_sortDescending = descending;
    tellArrangedMove();
}

void CDbTable::tellArrangedMove()
{
    if (IsEmpty())
        return;
    // The rows were put in order inside an internal update, whose move to the first row tells
    // no one: a window that follows its list (the record it shows and acts on) would stay with
    // the row highlighted before. The move is told now, as a scroll tells it.
    if (m_internalUpdate || !m_dispatchersInstalled || Events().AfterScroll) {
        CurrentRecordChanged();
        if (!m_internalUpdate)
            CClientDataSet::DoAfterScroll();
        return;
    }
    DoAfterScroll();
}

bool CDbTable::ArrangeAsRead()
{
    if (!Active() || IsEditing() || !m_stmt)
        return false;
    const std::vector<CStmtSort> &sorts = m_stmt->Sorts();
    if (sorts.empty())
        return false;
    // The order a sort for SortBy keeps (applyProgramOrder), else the statement's own, whose
    // texts the server would collate its own way.
    const bool programOrder = !Var::isNullOrEmpty(m_orderFields);
    QVariantList fields;
    for (const CStmtSort &sort : sorts) {
        if (!sort.Attribute || sort.Descending != sorts.front().Descending)
            return false;
        const CField *field = FindField(sort.Attribute->Name());
        if (!field || (!programOrder && FieldTypes::isText(field->DataType())))
            return false;
        fields << field->FieldName();
    }
    DisableControls();
    try {
        ArrangeRowsBy(Variant(fields), sorts.front().Descending);
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    tellArrangedMove();
    return true;
}

void CDbTable::ArrangeRowsBy(const Variant &fields, bool descending)
{
    CDbTableSortBuffers buffers;
    buffers.Sort(*this, fields, descending);
}

void CDbTable::SortAgainInMemory()
{
    if (!m_sorted || !m_sortedInMemory || !Active() || IsEditing() || IsEmpty())
        return;
    SortLocally(m_sortFields, m_sortDescending);
}

bool CDbTable::FindSortedPosition(const Variant &keyFields, const Variant &keyValues, int &position)
{
    position = 0;
    const int n = RecordCount();
    if (!Active() || n == 0)
        return false;
    // The sought values take the types of the key fields, as the rows' values do: a Null
    // then compares like the empty value of its field, which is where sorting put the Nulls.
    CDbTableFieldValues sought;
    {
        const QStringList names = variantNames(keyFields);
        const QVariantList values =
            Var::isArray(keyValues) ? keyValues.toList() : QVariantList{keyValues};
        if (Var::isArray(keyFields) != Var::isArray(keyValues) || names.size() != values.size())
            return false;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const CField &f = FieldByName(names[i]);
            sought.Add(f.FieldName(), f.DataType())->SetValue(values[i]);
        }
    }
    // Rows are read where they are stored, without moving the cursor per step; it is left on
    // the last row read at the end.
    int lastRead = 0;
    auto compareRow = [&](int recNo) {
        lastRead = recNo;
        const CBookmark row = RecordBookmark(recNo - 1);
        CDbTableFieldValues values;
        ReadRowValues(keyFields, values, &row);
        return sought.Compare(values);
    };
    bool found = false;
    int c = compareRow(1);
    if (c == CDbTableFieldValues::Less) {
        position = 1;
    } else if (c == CDbTableFieldValues::NoDifference) {
        position = 1;
        found = true;
    } else if ((c = compareRow(n)) == CDbTableFieldValues::Greater) {
        position = n + 1;
    } else if (c == CDbTableFieldValues::NoDifference) {
        position = n;
        found = true;
    } else {
        int low = 1, high = n;
        position = n;
        while (low < high - 1) {
            const int middle = (low + high) / 2;
            c = compareRow(middle);
            if (c == CDbTableFieldValues::NoDifference) {
                position = middle;
                found = true;
                break;
            }
            if (c == CDbTableFieldValues::Greater) {
                position = middle + 1;
                low = middle;
            } else {
                position = middle;
                high = middle;
            }
        }
    }
    if (!IsEditing() && lastRead > 0 && RecNo() != lastRead) {
        const bool wasAllowed = m_scrollAllowed;
        m_scrollAllowed = true;
        try {
            SetRecNo(lastRead);
        } catch (...) {
            m_scrollAllowed = wasAllowed;
            throw;
        }
        m_scrollAllowed = wasAllowed;
    }
    return found;
}

int CDbTable::GetSortedPosition(const Variant &keyFields, const Variant &keyValues)
{
    int position = 0;
    FindSortedPosition(keyFields, keyValues, position);
    return position;
}

// Transactions, query-by-example, relations and data actions: CDbTableTransaction.cpp,
// CDbTableQuery.cpp, CDbTableRelation.cpp and CDbTableActions.cpp.

// Archived rows and the filter parts: CDbTableArchivedRows.cpp.
