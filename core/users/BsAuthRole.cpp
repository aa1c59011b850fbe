#include "users/BsAuthRole.h"

#include "CSqlConnection.h"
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
        Stmt()->SetMadeLiteral(ValAuthRoleId, *roleId);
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

BsAuthRole *BsAuthRole::decidingRole(const std::function<bool(BsAuthRole &role)> &decides)
{
    QSet<int> visited;
    for (BsAuthRole *role = this;;) {
        const int roleId = role->GetId();
        if (roleId == 0)
            return nullptr;
        if (visited.contains(roleId)) {
            // Every role of the circle was asked already and none had a key: no right.
            // Stopping here keeps the lookup from creating parent tables without end.
            qCWarning(lcCore) << "role chain of role" << roleId << "runs in a circle";
            return nullptr;
        }
        visited.insert(roleId);
        if (decides(*role))
            return role;
        BsAuthRole *parentRole = role->GetParentRole();
        if (parentRole->IsEmpty())
            return nullptr;
        role = parentRole;
    }
}

const QHash<QString, int> &BsAuthRole::ownRights()
{
    const int roleId = GetId();
    if (m_rights && m_rightsRoleId == roleId)
        return *m_rights;
    // Assigned once read whole: a reading that fails leaves nothing half read behind.
    m_rights.reset();
    QHash<QString, int> rights;
    QSqlQuery query = Connection()->Run(
        QStringLiteral("SELECT c.%1, k.%2 FROM %3 k JOIN %4 c ON c.%5 = k.%6 WHERE k.%7 = %8")
            .arg(ComponentName, KeyValue, KeyTable, ComponentTable, ComponentId, KeyCompId,
                 KeyRoleId)
            .arg(roleId),
        {}, QStringLiteral("Die Rechte der Rolle konnten nicht gelesen werden."));
    // Names compare without regard to case, as the registries and MariaDB's unique index do.
    while (query.next())
        rights.insert(query.value(0).toString().toLower(), query.value(1).toInt());
    m_rights = std::move(rights);
    m_rightsRoleId = roleId;
    return *m_rights;
}

CAuthRight BsAuthRole::GetAuthRight(const QString &componentName)
{
    const QString name = componentName.toLower();
    BsAuthRole *role =
        decidingRole([&name](BsAuthRole &asked) { return asked.ownRights().contains(name); });
    if (!role)
        return {};
    return {true, role->ownRights().value(name)};
}

BsAuthKey *BsAuthRole::GetAuthKey(const QString &componentName)
{
    // Remembered per role as well as per name: the answer for the previous row's role is not
    // the answer for this one.
    const int roleId = GetId();
    if (m_lookupResult && m_lookupName == componentName && m_lookupRoleId == roleId)
        return m_lookupResult;
    // The key tables are read anew below: when that fails, the answer remembered for another
    // component would point at a table without its row.
    m_lookupResult = nullptr;
    BsAuthRole *role = decidingRole([&componentName](BsAuthRole &asked) {
        BsAuthKey &keys = asked.ownKeys();
        keys.SetRoleId(asked.GetId());
        keys.OpenForComponent(componentName);
        return !keys.IsEmpty();
    });
    BsAuthKey *result = role ? &role->ownKeys() : &ownKeys();
    if (!role)
        result->OpenEmpty();
    m_lookupResult = result;
    m_lookupName = componentName;
    m_lookupRoleId = roleId;
    return result;
}

void BsAuthRole::ForgetRights()
{
    m_lookupResult = nullptr;
    m_lookupName.clear();
    m_lookupRoleId = 0;
    m_rights.reset();
    m_parentLoaded = false;
    if (m_parentRole)
        m_parentRole->ForgetRights();
}
