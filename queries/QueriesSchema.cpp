#include "queries/QueriesSchema.h"

#include "sql/CoreSchema.h"

using namespace QueriesSchema;
using namespace SchemaColumns;

CDbSchema QueriesDbSchema()
{
    CDbSchema schema(Module, 1);

    // A group below its parent group (none or 0 for a top-level group). Sub-groups go with
    // their group through the group table's delete (VxAbfrageGrp), not through the schema:
    // top-level groups carry 0 as parent as well as NULL.
    schema.AddTable(GruppeTable)
        .Column(key(GrpId))
        .Column(text(GrpName, 100))
        .Column(integer(GrpGrpId))
        .Column(flag(GrpIstStamm))
        .Column(flag(GrpBenutzer))
        .PrimaryKey({GrpId})
        .Index(QStringLiteral("IX_VxAbfrageGruppe_GrpId"), {GrpGrpId});

    // The data bases: rows and views of the installation, read only by the program.
    schema.AddTable(ViewTable)
        .Column(key(ViewId))
        .Column(text(ViewName, IdentifierSize))
        .Column(text(ViewBez, 100))
        .Column(text(ViewAttrUId, IdentifierSize))
        .Column(text(ViewAttrPId, IdentifierSize))
        .Column({.name = ViewLkpObj, .type = CDbType::Memo()})
        .PrimaryKey({ViewId});

    // A query goes with its group, in the statement that deletes the group. Its data base is
    // a plain reference: a query whose data-base row is missing shows no view.
    schema.AddTable(AbfrageTable)
        .Column(key(AbfrageId))
        .Column(key(AbfrageGrpId))
        .Column(text(AbfrageName, 100))
        .Column(integer(AbfrageViewId))
        .Column({.name = AbfrageDaten, .type = CDbType::Memo()})
        .Column(flag(AbfrageBenutzer))
        .Column(flag(AbfrageEingebettet))
        .Column(text(AbfrageAttrPrimaer, IdentifierSize))
        .PrimaryKey({AbfrageId})
        .ForeignKey({.name = QStringLiteral("FK_VxAbfrage_Gruppe"),
                     .columns = {AbfrageGrpId},
                     .refTable = GruppeTable,
                     .refColumns = {GrpId},
                     .onDelete = CDbFkRule::Cascade});

    schema.AddSeedRow(
        GruppeTable,
        {{GrpId, RootGroupId}, {GrpName, RootGroupName}, {GrpIstStamm, 1}, {GrpBenutzer, 1}});
    AddObjectInfoSeedRows(schema, {{GruppeTable, QStringLiteral("Abfragegruppe")},
                                   {AbfrageTable, QStringLiteral("Abfrage")},
                                   {ViewTable, QStringLiteral("Datenbasis")}});
    return schema;
}

void RegisterQueriesDbSchema()
{
    RegisterDbSchema(QueriesDbSchema());
}
