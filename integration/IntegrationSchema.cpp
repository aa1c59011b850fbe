#include "integration/IntegrationSchema.h"

#include "persons/CurrencySchema.h"
#include "sql/CoreSchema.h"

#include <tuple>

using namespace IntegrationSchema;
using namespace SchemaColumns;

namespace {

// The bookkeeping of the data imports and the fund platform's currency ids. Version 4 refers
// to no table of versions 2 and 3.
void AddDataImportTables(CDbSchema &schema)
{
    const int since = DataImportVersion;
    schema.AddTable(HerkunftZuImportModulTable, since)
        .Column(key(HerkunftZuModulId))
        .Column(key(HerkunftZuModulHkId))
        .Column(key(HerkunftZuModulModId))
        .PrimaryKey({HerkunftZuModulId})
        .Index(QStringLiteral("VxHerkunftZuImportModul_HkMod"),
               {HerkunftZuModulHkId, HerkunftZuModulModId});

    // An offered type whose type row is missing is still listed (with an empty caption), so
    // the type is a plain reference.
    schema.AddTable(ImportTypTable, since)
        .Column(key(ImportTypId))
        .Column(text(ImportTypBez, 50))
        .Column(integer(ImportTypVermittler))
        .PrimaryKey({ImportTypId});

    schema.AddTable(HK2ImpMod2ImpTypTable, since)
        .Column(key(HK2ImpMod2ImpTypId))
        .Column(key(HK2ImpMod2ImpTypHKModId))
        .Column(key(HK2ImpMod2ImpTypImpId))
        .PrimaryKey({HK2ImpMod2ImpTypId})
        .ForeignKey({.name = QStringLiteral("FK_VxHK2ImpMod2ImpTyp_HKMod"),
                     .columns = {HK2ImpMod2ImpTypHKModId},
                     .refTable = HerkunftZuImportModulTable,
                     .refColumns = {HerkunftZuModulId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxHK2ImpMod2ImpTyp_HKMod"), {HK2ImpMod2ImpTypHKModId});

    // The broker is NULL for types whose date all brokers share.
    schema.AddTable(VermittlerImportTable, since)
        .Column(key(VermittlerImportId))
        .Column(key(VermittlerImportImpId))
        .Column(text(VermittlerImportVermittler, 50))
        .Column({.name = VermittlerImportDatum, .type = CDbType::DateTime()})
        .PrimaryKey({VermittlerImportId})
        .ForeignKey({.name = QStringLiteral("FK_VxVermittlerImport_ImpTyp"),
                     .columns = {VermittlerImportImpId},
                     .refTable = HK2ImpMod2ImpTypTable,
                     .refColumns = {HK2ImpMod2ImpTypId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxVermittlerImport_ImpVermittler"),
               {VermittlerImportImpId, VermittlerImportVermittler});

    schema.AddTable(NFWaehrungenTable, since)
        .Column({.name = NFWhrgId, .type = CDbType::Text(20), .notNull = true})
        .Column(text(NFWhrgISO, 10))
        .PrimaryKey({NFWhrgId});

    // The pairs the program requires and the types they offer.
    struct Pair
    {
        int id;
        int origin;
        int module;
        QList<int> types;
    };
    const QList<Pair> pairs{{1,
                             ImportOrigin::FundPlatform,
                             ImportModule::FundPlatformImport,
                             {ImportType::ExchangeRates, ImportType::FundMasterData,
                              ImportType::FundPrices, ImportType::CustomersAndDepots}},
                            {2,
                             ImportOrigin::WebPages,
                             ImportModule::WebPriceUpdate,
                             {ImportType::ExchangeRates, ImportType::WebSecurityPrices}}};
    int offeredId = 0;
    for (const Pair &pair : pairs) {
        schema.AddSeedRow(HerkunftZuImportModulTable, {{HerkunftZuModulId, pair.id},
                                                       {HerkunftZuModulHkId, pair.origin},
                                                       {HerkunftZuModulModId, pair.module}});
        for (int type : pair.types) {
            schema.AddSeedRow(HK2ImpMod2ImpTypTable, {{HK2ImpMod2ImpTypId, ++offeredId},
                                                      {HK2ImpMod2ImpTypHKModId, pair.id},
                                                      {HK2ImpMod2ImpTypImpId, type}});
        }
    }
    // Customers and depots differ per broker; everything else is the same for all.
    const QList<std::tuple<int, const char *, int>> types{
        {ImportType::ExchangeRates, "Währungskurse", 0},
        {ImportType::FundMasterData, "Fondsstammdaten", 0},
        {ImportType::FundPrices, "Fondskurse", 0},
        {ImportType::CustomersAndDepots, "Kunden und Depots", 1},
        {ImportType::WebSecurityPrices, "Wertpapierkurse von Webseiten", 0}};
    for (const auto &[id, caption, perBroker] : types) {
        schema.AddSeedRow(ImportTypTable, {{ImportTypId, id},
                                           {ImportTypBez, QString::fromUtf8(caption)},
                                           {ImportTypVermittler, perBroker}});
    }
    AddObjectInfoSeedRows(schema, {{HerkunftZuImportModulTable, QStringLiteral("Importherkunft")},
                                   {HK2ImpMod2ImpTypTable, QStringLiteral("Angebotener Importtyp")},
                                   {ImportTypTable, QStringLiteral("Importtyp")},
                                   {VermittlerImportTable, QStringLiteral("Letzter Import")},
                                   {NFWaehrungenTable, QStringLiteral("Netfonds-Währung")}});
}

} // namespace

CDbSchema IntegrationDbSchema()
{
    CDbSchema schema(Module, DataImportVersion);

    // A price source: its URL template, whether it reads exchange rates (1) or security prices
    // (0), and for security prices the currency they are in: the security's own (flag 1, no
    // currency) or the one named. A currency in use by a source cannot be deleted.
    schema.AddTable(KursUpdateDefTable)
        .Column(key(KUDefId))
        .Column(text(KUDefBez, 100))
        .Column(text(KUDefURL, 1000))
        .Column(flag(KUDefIstWhrg))
        .Column(flag(KUDefWhrgWPWhrg))
        .Column(integer(KUDefWhrg))
        .PrimaryKey({KUDefId})
        .ForeignKey({.name = QStringLiteral("FK_VxKursUpdateDef_Whrg"),
                     .columns = {KUDefWhrg},
                     .refTable = CurrencySchema::WhrgTable,
                     .refColumns = {CurrencySchema::WhrgId}});

    // The Word templates of the letters. A person names its preferred template
    // (VxPersonMsWordConfigId) as a plain reference; the template's group is configuration
    // data of the Word generator.
    schema.AddTable(MsWordConfigTable)
        .Column(key(MsWordConfigId))
        .Column(text(MsWordConfigBez, 100))
        .Column(text(MsWordConfigDot, 1000))
        .Column(integer(MsWordConfigGrpId))
        .Column({.name = MsWordConfigXml, .type = CDbType::Memo()})
        .PrimaryKey({MsWordConfigId});
    AddObjectInfoSeedRows(schema, {{KursUpdateDefTable, QStringLiteral("Kursquelle")},
                                   {MsWordConfigTable, QStringLiteral("Vorlage")}});
    AddDataImportTables(schema);
    return schema;
}

void RegisterIntegrationDbSchema()
{
    RegisterDbSchema(IntegrationDbSchema());
}
