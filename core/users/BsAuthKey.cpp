/*
 * Reads the rights rows of one component, for one role or for every role. OpenForComponent
 * rebuilds its conditions on each call, using an EXISTS subquery on the component table that is
 * linked by component id and selects the name through a parameter. OpenEmpty uses a condition that
 * never holds. GetValue and GetRight give nothing on a closed or empty table.
 */
#include "users/BsAuthKey.h"

#include "users/UserSchema.h"

using namespace UserSchema;

namespace {
const QString StmtComponent = QStringLiteral("Stmt_BsAuthComponent");
const QString PrmComponentName = QStringLiteral("Prm_BsAuthCompName");
const QString ValRoleId = QStringLiteral("Val_BsAuthRoleId");
const QString ComponentAlias = QStringLiteral("BsAuthComponent");
} // namespace

BsAuthKey::BsAuthKey(QObject *parent) : CDbTable(parent)
{
    SetTableName(KeyTable);
    SelectAllColumns();
}

void BsAuthKey::OpenForComponent(const QString &componentName)
{
    CStmt &stmt = *Stmt();
    ClearConditions();
    // The attributes of the previous call are removed first, so repeated opens do not add the
    // subquery or the role literal twice.
    stmt.RemoveAttribute(StmtComponent);
    stmt.RemoveAttribute(ValRoleId);

    auto sub = std::make_unique<CStmt>(StmtKind::Select);
    sub->SetTable(ComponentTable, ComponentAlias);
    sub->AddAttribute(ComponentName)->AddItem(StmtItemKind::Column, ComponentAlias, ComponentName);
    sub->AddAttribute(PrmComponentName, true)
        ->AddItem(StmtItemKind::Param, QString(), PrmComponentName);
    sub->AddCondition(ComponentName, QStringLiteral("="), PrmComponentName);
    sub->LinkTable(&stmt, ComponentAlias, TableAlias(), ComponentId, KeyCompId);
    stmt.AddAttribute(StmtComponent, true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(sub));

    if (m_roleId) {
        stmt.SetLiteral(ValRoleId, *m_roleId);
        stmt.AddCondition(KeyRoleId, QStringLiteral("="), ValRoleId);
        // The And entry joins the role condition with the EXISTS condition added next; without a
        // role only EXISTS remains.
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    }
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), StmtComponent);
    // The component name enters as the subquery's parameter value, set after the statement is
    // built.
    stmt.GetParams().ParamByName(PrmComponentName).Value = componentName;
    Reopen();
}

void BsAuthKey::OpenEmpty()
{
    ClearConditions();
    Stmt()->RemoveAttribute(StmtComponent);
    Stmt()->RemoveAttribute(ValRoleId);
    // The key columns are NOT NULL: this matches nothing.
    Stmt()->AddCondition(KeyRoleId, QString(), QString(), StmtCondKind::IsNull);
    Reopen();
}

int BsAuthKey::GetValue() const
{
    if (!Active() || IsEmpty())
        return 0;
    return int(FieldByName(KeyValue).AsInteger());
}

CAuthRight BsAuthKey::GetRight() const
{
    if (!Active() || IsEmpty())
        return {};
    // An empty table gives the default right, and a row gives true with its value.
    return {true, GetValue()};
}
