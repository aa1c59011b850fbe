#include "CoreSchema.h"

CDbSchema CoreDbSchema()
{
    using namespace CoreSchema;
    CDbSchema schema(Module, 1);

    // Name and flag together identify a counter: the primary key is what lets two programs
    // that create the same missing counter at once end with one row (the loser retries).
    schema.AddTable(NumberIncTable)
        .Column({.name = NumberIncName, .type = CDbType::Text(100), .notNull = true})
        .Column(
            {.name = NumberIncSys, .type = CDbType::Integer(), .notNull = true, .defaultValue = 0})
        .Column({.name = NumberIncValue,
                 .type = CDbType::Integer(),
                 .notNull = true,
                 .defaultValue = 0})
        .PrimaryKey({NumberIncName, NumberIncSys});

    schema.AddTable(ObjectInfoTable)
        .Column({.name = ObjectInfoName, .type = CDbType::Text(100), .notNull = true})
        .Column({.name = ObjectInfoDesc, .type = CDbType::Text(255)})
        .Column({.name = ObjectInfoFlags,
                 .type = CDbType::Integer(),
                 .notNull = true,
                 .defaultValue = 0})
        .Column({.name = ObjectInfoRelations, .type = CDbType::Memo()})
        .Column({.name = ObjectInfoRelationsPK, .type = CDbType::Memo()})
        .PrimaryKey({ObjectInfoName});

    return schema;
}

void RegisterCoreDbSchema()
{
    RegisterDbSchema(CoreDbSchema());
}
