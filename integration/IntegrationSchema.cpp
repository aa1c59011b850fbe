#include "integration/IntegrationSchema.h"

#include "persons/CurrencySchema.h"
#include "sql/CoreSchema.h"

using namespace IntegrationSchema;
using namespace SchemaColumns;

CDbSchema IntegrationDbSchema()
{
    CDbSchema schema(Module, 1);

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
    return schema;
}

void RegisterIntegrationDbSchema()
{
    RegisterDbSchema(IntegrationDbSchema());
}
