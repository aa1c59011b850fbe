#include "sql/CoreSchema.h"

CDbSchema CoreDbSchema()
{
    using namespace CoreSchema;
    CDbSchema schema(Module, 3);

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

    // Since version 3: the change log read by outside programs, and the archive records.
    // The logged key is kept as text so that tables with keys of any type can be logged.
    schema.AddTable(ChangeLogTable, 3)
        .Column({.name = ChangeLogId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ChangeLogTableName, .type = CDbType::Text(100), .notNull = true})
        .Column({.name = ChangeLogState, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ChangeLogTableId, .type = CDbType::Text(100), .notNull = true})
        .PrimaryKey({ChangeLogId});

    // Every SELECT of an archivable table joins a filter over this table by object name and
    // root; restoring deletes by root.
    schema.AddTable(ArchiveTable, 3)
        .Column({.name = ArchiveId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ArchiveRootId, .type = CDbType::Integer()})
        .Column({.name = ArchiveObjName, .type = CDbType::Text(100), .notNull = true})
        .Column({.name = ArchiveObjId, .type = CDbType::Integer(), .notNull = true})
        .PrimaryKey({ArchiveId})
        .Index(QStringLiteral("IX_BsArchive_Obj"), {ArchiveObjName, ArchiveObjId})
        .Index(QStringLiteral("IX_BsArchive_Root"), {ArchiveRootId});

    return schema;
}

void RegisterCoreDbSchema()
{
    RegisterDbSchema(CoreDbSchema());
}
