#include "users/UserMenuSchema.h"

CDbSchema UserMenuDbSchema()
{
    using namespace UserMenuSchema;
    CDbSchema schema(Module, 1);
    schema.AddTable(MenuTable)
        .Column({.name = MenuId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = MenuBez, .type = CDbType::Text(100)})
        .Column({.name = MenuPfad, .type = CDbType::Text(255)})
        .Column({.name = MenuParam, .type = CDbType::Text(255)})
        .Column({.name = MenuHost, .type = CDbType::Text(100)})
        .Column(
            {.name = MenuIstAllg, .type = CDbType::Integer(), .notNull = true, .defaultValue = 0})
        .PrimaryKey({MenuId});
    return schema;
}

void RegisterUserMenuDbSchema()
{
    RegisterDbSchema(UserMenuDbSchema());
}
