#include "CoreSchema.h"

CDbSchema CoreDbSchema()
{
    using namespace CoreSchema;
    CDbSchema schema(Module, 2);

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

    // No key on the character: under the case- and accent-blind collations of some servers
    // "Ä", "ä" and "a" would count as one key, yet each needs its own replacement.
    schema.AddTable(HtmlChrTable, 2)
        .Column({.name = HtmlChrChr, .type = CDbType::Text(1), .notNull = true})
        .Column({.name = HtmlChrHtml, .type = CDbType::Text(50)});

    schema.AddTable(TrueFalseTable, 2)
        .Column({.name = TrueFalseId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = TrueFalseDesc, .type = CDbType::Text(50)})
        .PrimaryKey({TrueFalseId});

    return schema;
}

void RegisterCoreDbSchema()
{
    RegisterDbSchema(CoreDbSchema());
}
