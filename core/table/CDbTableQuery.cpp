// Query-by-example of a table object: an example row whose filled fields become the
// conditions of the next SELECT.
#include "table/CDbTable.h"

#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"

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

void CDbTable::InitQuery()
{
    if (!IsAllowed(DbTableAction::Query) || m_queryMode)
        return;
    DoInitQuery();
    // A copy of its own: the transaction's copy stays what a rollback restores.
    saveRows(m_querySafe);
    EmptyTable();
    m_queryMode = true;
    if (!Active())
        Open(); // runs no SQL in this mode
    for (int i = 0; i < FieldCount(); ++i) {
        CField *f = Field(i);
        f->SetReadOnly(f->IsCalculated());
    }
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
    m_querySafe.Clear();
    if (IsEditing()) {
        CDbTableInternalUpdate internal(*this);
        Cancel();
    }
    Close();
    m_queryMode = false;
    Open();
    DoAfterPostQuery();
}

void CDbTable::CancelQuery()
{
    if (!m_queryMode)
        return;
    DoCancelQuery();
    if (IsEditing()) {
        CDbTableInternalUpdate internal(*this);
        Cancel();
    }
    m_queryMode = false;
    restoreRows(m_querySafe);
    CurrentRecordChanged();
    DoAfterCancelQuery();
}
