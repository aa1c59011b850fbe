#include "contracts/OtherIncomeSchema.h"

#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

using namespace OtherIncomeSchema;

using namespace SchemaColumns;

namespace {

CDbColumnDef amount(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(18, 2)};
}

CDbColumnDef percent(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(9, 4)};
}

CDbForeignKeyDef reference(const QString &column, const QString &suffix, const QString &refTable,
                           const QString &refColumn)
{
    return {.name = QStringLiteral("FK_VxPersEASonst_") + suffix,
            .columns = {column},
            .refTable = refTable,
            .refColumns = {refColumn}};
}

} // namespace

CDbSchema OtherIncomeDbSchema()
{
    CDbSchema schema(Module, 1);
    // A row keeps its person, group and currency from being deleted: the person's assets are
    // moved or deleted by the program (with their tax years), and a group in use stays. The
    // income-tax position (VxEStPosition) lies in the evaluations module, installed later:
    // no foreign key can name it.
    schema.AddTable(Table)
        .Column(key(Id))
        .Column(integer(PersId))
        .Column(integer(GrpId))
        .Column(text(Bez, 100))
        .Column(date(Von))
        .Column(date(Bis))
        .Column(amount(Betrag))
        .Column(amount(BetragNetto))
        .Column(integer(BetragAnz))
        .Column(percent(Veraenderung))
        .Column(percent(VeraenderungNetto))
        .Column(percent(Steuerwirkung))
        .Column(integer(EStPosId))
        .Column(integer(WhrgId))
        .Column({.name = Bmrkg, .type = CDbType::Memo()})
        .PrimaryKey({Id})
        .ForeignKey(reference(PersId, QStringLiteral("Person"), PersonsSchema::PersonTable,
                              PersonsSchema::PersonId))
        .ForeignKey(reference(GrpId, QStringLiteral("Gruppe"), MasterDataSchema::EAGrpTable,
                              MasterDataSchema::EAGrpId))
        .ForeignKey(reference(WhrgId, QStringLiteral("Whrg"), CurrencySchema::WhrgTable,
                              CurrencySchema::WhrgId))
        .Index(QStringLiteral("VxPersEASonst_PersId"), {PersId, GrpId});

    // The kinds 1 income and 2 expense (VxEASonstArt) and the groups come with the persons
    // module's master tables.
    AddObjectInfoSeedRows(schema, {{Table, QStringLiteral("Sonstige Einnahme/Ausgabe")}});
    return schema;
}

void RegisterOtherIncomeDbSchema()
{
    RegisterDbSchema(OtherIncomeDbSchema());
}
