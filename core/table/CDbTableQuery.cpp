// Query-by-example of a table object: an example row whose filled fields become the
// conditions of the next SELECT.
#include "table/CDbTable.h"

#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"
#include "support/Logging.h"

#include <exception>

namespace {

const QString ParamPrefix = QStringLiteral("Prm_");

bool isTextType(CFieldType type)
{
    return type == CFieldType::Text || type == CFieldType::WideText ||
           type == CFieldType::FixedText;
}

bool isMemoOrBlob(CFieldType type)
{
    return type == CFieldType::Blob || type == CFieldType::Memo || type == CFieldType::FmtMemo;
}

// Whether the typed value of the field is searched with LIKE: memo and blob fields always,
// texts with a "*" at their start or end.
bool searchedAsPattern(const CField &field)
{
    if (isMemoOrBlob(field.DataType()))
        return true;
    if (!isTextType(field.DataType()))
        return false;
    const QString text = field.AsString();
    return text.startsWith(u'*') || text.endsWith(u'*');
}

} // namespace

void CDbTable::enterQueryRows()
{
    EmptyTable();
    m_queryMode = true;
    if (!Active())
        Open(); // runs no SQL in this mode
    for (int i = 0; i < FieldCount(); ++i) {
        CField *f = Field(i);
        f->SetReadOnly(f->IsCalculated());
    }
}

void CDbTable::InitQuery()
{
    if (!IsAllowed(DbTableAction::Query) || m_queryMode)
        return;
    m_searchFailed = false;
    DoInitQuery();
    // A copy of its own: the transaction's copy stays what a rollback restores.
    saveRows(m_querySafe);
    enterQueryRows();
    RefreshDetails();
    {
        CDbTableInternalUpdate internal(*this);
        Insert();
    }
    DoAfterInitQuery();
}

void CDbTable::PostQuery()
{
    if (!m_queryMode || !m_stmt)
        return;
    // Refused before anything changes, so the user can shorten the text.
    if (const CDriverInfo *driver = Driver(); driver && driver->MaxLikePatternBytes() > 0) {
        for (int i = 0; i < FieldCount(); ++i) {
            const CField *f = Field(i);
            if (f->IsCalculated() || f->IsLookup() || f->IsNull() || !searchedAsPattern(*f))
                continue;
            driver->CheckLikePatternLength(CStmt::LikePattern(f->AsString()), f->UserLabel());
        }
    }
    // The example row as the user typed it, before the form's search hook takes values out of
    // it: what the search goes back to when it cannot be read.
    std::vector<Variant> typed;
    if (const Variant *row = ActiveRecordValues())
        typed.assign(row, row + FieldCount());
    std::exception_ptr afterReading;
    try {
        runQuery();
    } catch (...) {
        // Read, and a step after it failed (a detail): the search is done.
        if (m_queryMode || !Active()) {
            resumeQuery(typed);
            throw;
        }
        afterReading = std::current_exception();
    }
    m_searchFailed = false;
    m_querySafe.Clear();
    DoAfterPostQuery();
    if (afterReading)
        std::rethrow_exception(afterReading);
}

void CDbTable::runQuery()
{
    DoPostQuery();
    ClearConditions();
    for (int i = 0; i < FieldCount(); ++i) {
        CField *f = Field(i);
        if (f->IsCalculated() || f->IsLookup() || f->IsNull())
            continue;
        const QString name = f->FieldName();
        const QString param = ParamPrefix + name;
        if (!m_stmt->FindAttribute(name)) {
            const QString alias = m_stmt->GetAttributeTableAlias(name);
            m_stmt->AddAttribute(name, true)->AddItem(StmtItemKind::Column, alias, name);
        }
        if (!m_stmt->FindAttribute(param))
            m_stmt->AddAttribute(param, true)->AddItem(StmtItemKind::Param, QString(), param);
        if (m_stmt->HasConditions())
            m_stmt->AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        // The typed value reaches the server only as a bound value, never as SQL text. A
        // pattern keeps the typed text: the statement turns it into a LIKE pattern in which
        // only the "*" at either end is a wildcard.
        if (searchedAsPattern(*f))
            m_stmt->AddPatternCondition(name, QStringLiteral("~"), param);
        else
            m_stmt->AddCondition(name, QStringLiteral("="), param);
    }
    for (CStmtParam &param : m_stmt->GetParams()) {
        if (!param.Name.startsWith(ParamPrefix, Qt::CaseInsensitive))
            continue;
        if (const CField *f = FindField(param.Name.mid(ParamPrefix.size())))
            param.Value = f->IsNull() ? Var::null() : f->Value();
    }
    if (IsEditing()) {
        CDbTableInternalUpdate internal(*this);
        Cancel();
    }
    Close();
    m_queryMode = false;
    Open();
}

void CDbTable::resumeQuery(const std::vector<Variant> &typed) noexcept
{
    try {
        {
            CDbTableInternalUpdate internal(*this);
            if (!m_queryMode) {
                // As "Filter" leaves it: no rows but the example row (a reading that failed
                // in the middle of its rows left some).
                enterQueryRows();
            }
            if (!IsEditing())
                Insert();
            m_searchFailed = true;
            for (int i = 0; i < FieldCount() && size_t(i) < typed.size(); ++i) {
                CField *f = Field(i);
                if (!f->IsCalculated() && !f->IsLookup())
                    f->SetValue(typed[size_t(i)]);
            }
        }
        // The form sets its search up again (lists taken off, the search's own controls).
        fire(OnInitQuery);
        fire(OnAfterInitQuery);
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote()
            << "search of" << m_tableName << "not shown again:" << error.message();
    } catch (...) {
        qCWarning(lcSql).noquote() << "search of" << m_tableName << "not shown again";
    }
}

void CDbTable::CancelQuery()
{
    if (!m_queryMode)
        return;
    m_searchFailed = false;
    DoCancelQuery();
    if (IsEditing()) {
        CDbTableInternalUpdate internal(*this);
        Cancel();
    }
    m_queryMode = false;
    const bool unread = m_querySafe.ReadFailed;
    restoreRows(m_querySafe);
    if (unread) {
        // Searched from a table that could not be read: it is not read after "Abbruch" either.
        {
            CDbTableInternalUpdate internal(*this);
            Close();
        }
        m_readFailed = true;
        DataEvent(CDataEvent::UpdateState, 0);
        DoAfterCancelQuery();
        return;
    }
    // The rows of before are back: the form is told so also when their details cannot be read
    // (the server away).
    std::exception_ptr details;
    try {
        CurrentRecordChanged();
    } catch (...) {
        details = std::current_exception();
    }
    DoAfterCancelQuery();
    if (details)
        std::rethrow_exception(details);
}
