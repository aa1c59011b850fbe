/*
 * Describes the user-defined menu table as version 2 of module UserMenu, with its descriptive seed
 * row, and registers that description; each call builds the description anew.
 */
#include "users/UserMenuSchema.h"

#include "sql/CoreSchema.h"

CDbSchema UserMenuDbSchema()
{
    using namespace UserMenuSchema;
    // Version 2: the record description of the menu entries (seed row).
    CDbSchema schema(Module, 2);
    // Only the id and the all-computers flag are not null; the flag defaults to 0, and the host
    // may stay null.
    schema.AddTable(MenuTable)
        .Column({.name = MenuId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = MenuBez, .type = CDbType::Text(100)})
        .Column({.name = MenuPfad, .type = CDbType::Text(255)})
        .Column({.name = MenuParam, .type = CDbType::Text(255)})
        .Column({.name = MenuHost, .type = CDbType::Text(100)})
        .Column(
            {.name = MenuIstAllg, .type = CDbType::Integer(), .notNull = true, .defaultValue = 0})
        .PrimaryKey({MenuId});
    AddObjectInfoSeedRows(schema, {{MenuTable, QStringLiteral("Benutzerdefinierter Menüeintrag")}});
    return schema;
}

void RegisterUserMenuDbSchema()
{
    RegisterDbSchema(UserMenuDbSchema());
}
