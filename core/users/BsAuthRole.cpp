#include "users/BsAuthRole.h"

#include "support/Logging.h"
#include "users/BsAuthKey.h"
#include "users/UserSchema.h"

using namespace UserSchema;

namespace {
const QString ValAuthRoleId = QStringLiteral("Val_BsAuthRoleId");

std::optional<int> optionalId(const CField &field)
{
    if (field.IsNull())
        return std::nullopt;
    return int(field.AsInteger());
}
} // namespace

BsAuthRole::BsAuthRole(QObject *parent) : CDbTable(parent)
{
    SetTableName(RoleTable);
    SelectAllColumns();
}

BsAuthRole::~BsAuthRole() = default;

void BsAuthRole::OpenById(std::optional<int> roleId)
{
    ClearConditions();
    Stmt()->RemoveAttribute(ValAuthRoleId);
    if (roleId) {
        Stmt()->SetLiteral(ValAuthRoleId, *roleId);
        Stmt()->AddCondition(RoleId, QStringLiteral("="), ValAuthRoleId);
    } else {
        // The key column is NOT NULL: this matches nothing.
        Stmt()->AddCondition(RoleId, QString(), QString(), StmtCondKind::IsNull);
    }
    Reopen();
}

int BsAuthRole::GetId() const
{
    if (!Active() || IsEmpty())
        return 0;
    return int(FieldByName(RoleId).AsInteger());
}

QString BsAuthRole::GetName() const
{
    if (!Active() || IsEmpty())
        return QString();
    return FieldByName(RoleName).AsString();
}

BsAuthKey &BsAuthRole::ownKeys()
{
    if (!m_keys)
        m_keys = std::make_unique<BsAuthKey>();
    return *m_keys;
}

BsAuthRole *BsAuthRole::GetParentRole()
{
    if (!m_parentRole)
        m_parentRole = std::make_unique<BsAuthRole>();
    const std::optional<int> extends =
        Active() && !IsEmpty() ? optionalId(FieldByName(RoleExtends)) : std::nullopt;
    if (!m_parentLoaded || m_parentLoadedFor != extends) {
        m_parentLoaded = false; // read again when the reading fails
        m_parentRole->OpenById(extends);
        m_parentLoadedFor = extends;
        m_parentLoaded = true;
    }
    return m_parentRole.get();
}

BsAuthKey *BsAuthRole::GetAuthKey(const QString &componentName)
{
    // Remembered per role as well as per name: the answer for the previous row's role is not
    // the answer for this one.
    const int roleId = GetId();
    if (m_lookupResult && m_lookupName == componentName && m_lookupRoleId == roleId)
        return m_lookupResult;
    QSet<int> visited;
    return lookUp(componentName, visited);
}

void BsAuthRole::ForgetRights()
{
    m_lookupResult = nullptr;
    m_lookupName.clear();
    m_lookupRoleId = 0;
    m_parentLoaded = false;
    if (m_parentRole)
        m_parentRole->ForgetRights();
}

BsAuthKey *BsAuthRole::lookUp(const QString &componentName, QSet<int> &visited)
{
    // The key table is read anew below: when that fails, the answer remembered for another
    // component would point at a table without its row.
    m_lookupResult = nullptr;
    const int roleId = GetId();
    BsAuthKey &keys = ownKeys();
    BsAuthKey *result = &keys;
    if (roleId == 0) {
        keys.OpenEmpty();
    } else if (visited.contains(roleId)) {
        // Every role of the circle was asked already and none had a key: no right. Stopping
        // here keeps the lookup from creating parent tables without end.
        qCWarning(lcCore) << "role chain of role" << roleId << "runs in a circle";
        keys.OpenEmpty();
    } else {
        visited.insert(roleId);
        keys.SetRoleId(roleId);
        keys.OpenForComponent(componentName);
        if (keys.IsEmpty()) {
            BsAuthRole *parentRole = GetParentRole();
            if (!parentRole->IsEmpty())
                result = parentRole->lookUp(componentName, visited);
        }
    }
    m_lookupResult = result;
    m_lookupName = componentName;
    m_lookupRoleId = roleId;
    return result;
}
