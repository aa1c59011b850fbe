/*
 * Reads the protected component table and narrows it to one component by name: OpenByName replaces
 * the conditions with an equality against a literal and reopens.
 */
#include "users/BsAuthComponent.h"

#include "users/UserSchema.h"

using namespace UserSchema;

namespace {
const QString ValComponentName = QStringLiteral("Val_BsAuthCompName");
}

BsAuthComponent::BsAuthComponent(QObject *parent) : CDbTable(parent)
{
    SetTableName(ComponentTable);
    SelectAllColumns();
}

void BsAuthComponent::OpenByName(const QString &name)
{
    ClearConditions();
    // The literal is set before the condition that refers to it.
    Stmt()->SetLiteral(ValComponentName, name);
    Stmt()->AddCondition(ComponentName, QStringLiteral("="), ValComponentName);
    Reopen();
}

int BsAuthComponent::GetId() const
{
    return int(FieldByName(ComponentId).AsInteger());
}

QString BsAuthComponent::GetName() const
{
    return FieldByName(ComponentName).AsString();
}
