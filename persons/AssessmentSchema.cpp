#include "persons/AssessmentSchema.h"

#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace AssessmentSchema;

using namespace SchemaColumns;

// Rows written by the assets carry only the year and the flags: no template, no results yet.
// Tax and surcharge are amounts (fixed point); the rates are percentages with four places; the
// number of children may be a half (a child counted with each parent).
CDbSchema AssessmentDbSchema()
{
    CDbSchema schema(Module, 1);
    schema.AddTable(VeranlTable)
        .Column(key(VeranlId))
        .Column(key(VeranlJahr))
        .Column({.name = VeranlTmplId, .type = CDbType::Integer()})
        .Column({.name = VeranlAnzKinder, .type = CDbType::Decimal(9, 2)})
        .Column(flag(VeranlVPGekuerzt, 0))
        .Column(flag(VeranlAutoBerech, 1))
        .Column(flag(VeranlGeaendert, 0))
        .Column({.name = VeranlSteuer, .type = CDbType::Money()})
        .Column({.name = VeranlSoli, .type = CDbType::Money()})
        .Column({.name = VeranlDS, .type = CDbType::Decimal(9, 4)})
        .Column({.name = VeranlGS, .type = CDbType::Decimal(9, 4)})
        .Column(flag(VeranlKapPersSatz, 0))
        .Column(flag(VeranlKinderFB, 0))
        .PrimaryKey({VeranlId})
        .Index(QStringLiteral("VxEStVeranlagung_Jahr"), {VeranlJahr});

    // A link goes with its assessment and with its person; the person record then deletes
    // the assessments left without persons.
    schema.AddTable(PersVeranlTable)
        .Column(key(PersVeranlId))
        .Column(key(PersVeranlVeranlId))
        .Column(key(PersVeranlPersId))
        .PrimaryKey({PersVeranlId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersEStVeranlagung_Veranl"),
                     .columns = {PersVeranlVeranlId},
                     .refTable = VeranlTable,
                     .refColumns = {VeranlId},
                     .onDelete = CDbFkRule::Cascade})
        .ForeignKey({.name = QStringLiteral("FK_VxPersEStVeranlagung_Person"),
                     .columns = {PersVeranlPersId},
                     .refTable = PersonsSchema::PersonTable,
                     .refColumns = {PersonsSchema::PersonId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxPersEStVeranlagung_PersId"),
               {PersVeranlPersId, PersVeranlVeranlId})
        .Index(QStringLiteral("VxPersEStVeranlagung_VeranlId"), {PersVeranlVeranlId});

    AddObjectInfoSeedRows(schema, {{VeranlTable, QStringLiteral("Einkommensteuerveranlagung")},
                                   {PersVeranlTable, QStringLiteral("Person der Veranlagung")}});
    return schema;
}

void RegisterAssessmentDbSchema()
{
    RegisterDbSchema(AssessmentDbSchema());
}
