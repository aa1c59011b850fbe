// Query-by-example of a table object: an example row whose filled fields become the
// conditions of the next SELECT.
#include "table/CDbTable.h"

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
        bool like = isMemoOrBlob(f->DataType());
        if (!like && isTextType(f->DataType())) {
            const QString text = f->AsString();
            like = text.startsWith(u'*') || text.endsWith(u'*');
        }
        if (like) {
            QString text = f->AsString();
            CStmt::ConvertWildcards(text);
            SetFieldValueQuiet(*f, text);
        }
        // The typed value reaches the server only as a bound value, never as SQL text.
        m_stmt->AddCondition(name, like ? QStringLiteral("~") : QStringLiteral("="), param);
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
