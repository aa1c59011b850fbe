#include "users/UserSchema.h"

#include "sql/CoreSchema.h"

CDbSchema UserDbSchema()
{
    using namespace UserSchema;
    // Version 2: the record descriptions of the user tables (seed rows).
    CDbSchema schema(Module, 2);

    // A login names one user, active or locked: the unique index keeps two programs that
    // insert or rename users at the same moment from both succeeding.
    schema.AddTable(UserTable)
        .Column({.name = UserId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = UserLogin, .type = CDbType::Text(LoginLength), .notNull = true})
        .Column({.name = UserName, .type = CDbType::Text(50)})
        .Column({.name = UserFirstname, .type = CDbType::Text(50)})
        // Room for the hash form, which is longer than any scrambled password.
        .Column({.name = UserPassword, .type = CDbType::Text(255)})
        .Column(
            {.name = UserActive, .type = CDbType::Integer(), .notNull = true, .defaultValue = 1})
        .Column(
            {.name = UserEmployee, .type = CDbType::Integer(), .notNull = true, .defaultValue = 1})
        .Column({.name = UserRoleId, .type = CDbType::Integer()})
        .PrimaryKey({UserId})
        .UniqueIndex(QStringLiteral("BsUser_BsUserLogin"), {UserLogin});

    schema.AddTable(RoleTable)
        .Column({.name = RoleId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = RoleName, .type = CDbType::Text(100)})
        .Column({.name = RoleExtends, .type = CDbType::Integer()})
        .PrimaryKey({RoleId});

    schema.AddTable(KeyTable)
        .Column({.name = KeyRoleId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = KeyCompId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = KeyValue, .type = CDbType::Integer(), .notNull = true, .defaultValue = 0})
        .PrimaryKey({KeyRoleId, KeyCompId});

    // The name is what rights are looked up by; two rows of one name would make a role's right
    // depend on which row the server returns first.
    schema.AddTable(ComponentTable)
        .Column({.name = ComponentId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ComponentName, .type = CDbType::Text(100), .notNull = true})
        .PrimaryKey({ComponentId})
        .UniqueIndex(QStringLiteral("BsAuthComponent_BsAuthCompName"), {ComponentName});

    AddObjectInfoSeedRows(schema, {{UserTable, QStringLiteral("Benutzer")},
                                   {RoleTable, QStringLiteral("Berechtigungsrolle")},
                                   {KeyTable, QStringLiteral("Berechtigung")},
                                   {ComponentTable, QStringLiteral("Programmkomponente")}});
    return schema;
}

void RegisterUserDbSchema()
{
    RegisterDbSchema(UserDbSchema());
}
