#pragma once

#include "sql/CDbSchema.h"

// The tables of users, roles and rights: BsUser (logins), BsAuthRole (roles, each optionally
// extending a parent role), BsAuthKey (the right bits of a role per component) and
// BsAuthComponent (the protected components, in practice form class names).
namespace UserSchema {

inline const QString Module = QStringLiteral("Users");

inline const QString UserTable = QStringLiteral("BsUser");
inline const QString UserId = QStringLiteral("BsUserId");
inline const QString UserLogin = QStringLiteral("BsUserLogin");
inline const QString UserName = QStringLiteral("BsUserName");
inline const QString UserFirstname = QStringLiteral("BsUserFirstname");
inline const QString UserPassword = QStringLiteral("BsUserPassword");
inline const QString UserActive = QStringLiteral("BsUserActive");
inline const QString UserEmployee = QStringLiteral("BsUserEmployee");
inline const QString UserRoleId = QStringLiteral("BsUserRoleId");

inline const QString RoleTable = QStringLiteral("BsAuthRole");
inline const QString RoleId = QStringLiteral("BsAuthRoleId");
inline const QString RoleName = QStringLiteral("BsAuthRoleName");
inline const QString RoleExtends = QStringLiteral("BsAuthRoleExtends");

inline const QString KeyTable = QStringLiteral("BsAuthKey");
inline const QString KeyRoleId = QStringLiteral("BsAuthRoleId");
inline const QString KeyCompId = QStringLiteral("BsAuthCompId");
inline const QString KeyValue = QStringLiteral("BsAuthValue");

inline const QString ComponentTable = QStringLiteral("BsAuthComponent");
inline const QString ComponentId = QStringLiteral("BsAuthCompId");
inline const QString ComponentName = QStringLiteral("BsAuthCompName");

// Longest login the table takes.
constexpr int LoginLength = 50;

} // namespace UserSchema

CDbSchema UserDbSchema();

// Registers the user tables with the schema registry, after the framework's tables.
void RegisterUserDbSchema();
