/*
 * Edits a statement definition so that its rows are limited by an EXISTS over a copy of another
 * list's statement, linked by key to one of its columns. CountConditionsOn decides between
 * renewing the copy in place and building the whole restriction anew. Parameter values of the list
 * are carried into the copy and then into the outer statement, so its literals stay bound.
 * KeepOnlyColumns trims the selected attributes but spares every one a condition uses.
 */
#include "persons/forms/ExistsRestriction.h"

#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtCondition.h"

namespace {

bool usesAttribute(const CStmtCondition &condition, const QString &name)
{
    // Both sides of a condition are checked, ignoring letter case.
    for (const CStmtAttribute *attribute : {condition.LeftAttribute(), condition.RightAttribute()})
        if (attribute && attribute->Name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::unique_ptr<CStmt> relatedCopy(CStmt &stmt, const QString &tableAlias, const QString &column,
                                   const CStmt &list, const QString &listAlias,
                                   const QString &listKey)
{
    std::unique_ptr<CStmt> copy = list.Copy();
    copy->ClearSort();
    // The list's parameter values are copied so that literals bound in the list keep their values
    // inside the copy.
    copy->GetParams().AssignValues(const_cast<CStmt &>(list).GetParams());
    // Ties the copy's listKey, under listAlias, to the outer table's column, making the EXISTS
    // correlated.
    copy->LinkTable(&stmt, listAlias, tableAlias, listKey, column);
    return copy;
}

} // namespace

int CountConditionsOn(const CStmt &stmt, const QString &attributeName)
{
    int count = 0;
    for (const auto &condition : stmt.Conditions())
        if (usesAttribute(*condition, attributeName))
            ++count;
    return count;
}

void AddExistsRestriction(CStmt &stmt, const QString &tableAlias, const QString &column,
                          const CStmt &list, const QString &listAlias, const QString &listKey,
                          const QString &attributeName, bool orColumnNull)
{
    // A condition on the attribute means an earlier call left the restriction in place. Without
    // one, an attribute left over after a search cleared the conditions is removed below and built
    // again.
    if (CountConditionsOn(stmt, attributeName) > 0) {
        // Renew the copy in place: the condition stays where it is.
        CStmtAttribute *attribute = stmt.FindAttribute(attributeName);
        // Without a sub-statement as first item nothing is renewed, and the call still returns.
        if (attribute && attribute->ItemCount() > 0 && attribute->Item(0)->SubStmt()) {
            CStmt *sub = attribute->Item(0)->SubStmt();
            sub->Clear();
            CStmt::CopyDefinition(sub, &list, sub, true);
            sub->ClearSort();
            sub->LinkTable(&stmt, listAlias, tableAlias, listKey, column);
            sub->GetParams().AssignValues(const_cast<CStmt &>(list).GetParams());
            stmt.GetParams().AssignValues(sub->GetParams());
        }
        return;
    }
    stmt.RemoveAttribute(attributeName);
    std::unique_ptr<CStmt> copy = relatedCopy(stmt, tableAlias, column, list, listAlias, listKey);
    // Taken before the copy is moved into the attribute, for handing to the outer statement at the
    // end.
    const CStmtParams params = copy->GetParams();
    // The column must exist as an attribute for the link to refer to; it is added only once.
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, tableAlias, column);
    stmt.AddAttribute(attributeName, true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(copy));
    // With orColumnNull and an earlier condition, the result reads "... AND ( column IS NULL OR
    // EXISTS attribute )".
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    if (orColumnNull) {
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
        stmt.AddCondition(column, QString(), QString(), StmtCondKind::IsNull);
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    }
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), attributeName);
    if (orColumnNull)
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    stmt.GetParams().AssignValues(params);
}

void KeepOnlyColumns(CStmt &stmt, const QStringList &columns)
{
    QStringList drop;
    for (const auto &attribute : stmt.Attributes())
        if (!attribute->ConditionOnly() &&
            !columns.contains(attribute->Name(), Qt::CaseInsensitive) &&
            CountConditionsOn(stmt, attribute->Name()) == 0)
            drop << attribute->Name();
    // Names are collected first and removed afterwards, so the attribute list is not changed while
    // it is walked.
    for (const QString &name : std::as_const(drop))
        stmt.RemoveAttribute(name);
}
