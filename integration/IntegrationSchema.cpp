/*
 * Describes the integration module's database schema: its tables and a view, the version each
 * arrives in, their keys, foreign keys and indexes, object captions and seed rows.
 * IntegrationDbSchema first adds the price sources, Word templates, export templates and
 * documents. It then adds the letter configuration tables, the data-import tables through
 * AddDataImportTables and the fund platform's code tables, and finally calls
 * AddPersonLetterSeedRows, which fills the letter tables added before it. Within the build, each
 * referenced table of this module is added before the tables that refer to it.
 * RegisterIntegrationDbSchema hands the finished schema to RegisterDbSchema.
 */
#include "integration/IntegrationSchema.h"

#include "CFieldDef.h"
#include "persons/CurrencySchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

#include <tuple>

using namespace IntegrationSchema;
using namespace SchemaColumns;

namespace {

// The bookkeeping of the data imports and the fund platform's currency ids. Version 4 refers
// to no table of versions 2 and 3.
void AddDataImportTables(CDbSchema &schema)
{
    // All five tables arrive with the one version DataImportVersion.
    const int since = DataImportVersion;
    // One row per pair of import origin and import module. The index on origin and module serves
    // lookups of a pair by both values; it is declared as a plain index, not a unique one.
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

    // The types a pair offers. Each row points at its pair, and deleting the pair deletes its
    // offered types with it; the index serves listing the types of one pair.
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

    // Keyed by the platform's own currency id, a text of up to 20 characters that may not be null,
    // rather than a generated number.
    schema.AddTable(NFWaehrungenTable, since)
        .Column({.name = NFWhrgId, .type = CDbType::Text(20), .notNull = true})
        .Column(text(NFWhrgISO, 10))
        .PrimaryKey({NFWhrgId});

    // The pairs the program requires and the types they offer.
    struct Pair
    {
        int id;
        // Stored as HerkunftZuModulHkId of the pair row.
        int origin;
        // Stored as HerkunftZuModulModId of the pair row.
        int module;
        // Each type becomes its own row of HK2ImpMod2ImpTypTable, in this order.
        QList<int> types;
    };
    // Two pairs with the fixed ids 1 and 2: the fund platform's import offers four types and the
    // web price update two. Exchange rates are offered by both, so that type appears in two
    // offered rows.
    const QList<Pair> pairs{{1,
                             ImportOrigin::FundPlatform,
                             ImportModule::FundPlatformImport,
                             {ImportType::ExchangeRates, ImportType::FundMasterData,
                              ImportType::FundPrices, ImportType::CustomersAndDepots}},
                            {2,
                             ImportOrigin::WebPages,
                             ImportModule::WebPriceUpdate,
                             {ImportType::ExchangeRates, ImportType::WebSecurityPrices}}};
    // The offered ids run on across pairs instead of restarting: the four types of pair 1 get ids
    // 1 to 4, and the two of pair 2 get 5 and 6. Restarting per pair would give two rows the same
    // primary key.
    int offeredId = 0;
    for (const Pair &pair : pairs) {
        schema.AddSeedRow(HerkunftZuImportModulTable, {{HerkunftZuModulId, pair.id},
                                                       {HerkunftZuModulHkId, pair.origin},
                                                       {HerkunftZuModulModId, pair.module}});
        for (int type : pair.types) {
            // Pre-increment, so the first offered row gets 1, not 0.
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
    // The captions hold umlauts, so they are converted from UTF-8. Only customers and depots carry
    // the broker flag 1, in line with VermittlerImportTable keeping their date per broker.
    for (const auto &[id, caption, perBroker] : types) {
        schema.AddSeedRow(ImportTypTable, {{ImportTypId, id},
                                           {ImportTypBez, QString::fromUtf8(caption)},
                                           {ImportTypVermittler, perBroker}});
    }
    // Object info rows give each of the five import tables its caption.
    AddObjectInfoSeedRows(schema, {{HerkunftZuImportModulTable, QStringLiteral("Importherkunft")},
                                   {HK2ImpMod2ImpTypTable, QStringLiteral("Angebotener Importtyp")},
                                   {ImportTypTable, QStringLiteral("Importtyp")},
                                   {VermittlerImportTable, QStringLiteral("Letzter Import")},
                                   {NFWaehrungenTable, QStringLiteral("Netfonds-Währung")}});
}

// The letter to a person: the person (its id from the requesting person form, else picked in
// the person form), its standard address and today's date, with the attributes a template of
// the group may show. Installed once; an operator's changes to these rows stay.
void AddPersonLetterSeedRows(CDbSchema &schema)
{
    // SQLite keeps dates as text: the view gives the day without a time.
    schema.AddView(MsWordHeuteView, LetterSeedVersion)
        .Column(MsWordHeuteDatum, CDbType::Date())
        .Select(QStringLiteral("SELECT CURRENT_DATE AS %1").arg(MsWordHeuteDatum))
        .Select(CDbDialect::SQLite,
                QStringLiteral("SELECT date('now', 'localtime') AS %1").arg(MsWordHeuteDatum))
        .Select(CDbDialect::MySQL, QStringLiteral("SELECT CURDATE() AS %1").arg(MsWordHeuteDatum))
        .Select(CDbDialect::MSSQL,
                QStringLiteral("SELECT CAST(GETDATE() AS DATE) AS %1").arg(MsWordHeuteDatum));

    // Group 1 is the one the person form preselects and allows; every other row has a key of
    // its own range, so that a database whose letters an operator configured by hand before
    // keeps its rows and their meaning (a group 1 of its own offers these attributes too).
    const int group = PersonLetterGroupId;
    // The tree, the person object, its source, its value row and its restriction all take the id
    // first; they live in different tables, so the equal numbers do not collide. The address and
    // the date follow at first + 1 and first + 2, and these three numbers serve both as attribute
    // object ids and as group object ids.
    const int first = PersonLetterFirstId;
    const int tree = first;
    const int Person = first;
    const int Address = first + 1;
    const int Today = first + 2;
    // The group and all three group objects refer to this tree row through their tree columns.
    schema.AddSeedRow(CfgGrpTreeTable, {{CfgGrpTreeId, tree}});
    schema.AddSeedRow(MsWordConfigGrpTable, {{MsWordConfigGrpId, group},
                                             {MsWordConfigGrpDesc, QStringLiteral("Anschreiben")},
                                             {MsWordConfigGrpTreeId, tree}});

    // The three attribute objects that group the attributes below, carrying the same ids as the
    // group objects.
    const QList<std::pair<int, const char *>> objects{
        {Person, "Person"}, {Address, "Adresse"}, {Today, "Brief"}};
    for (const auto &[id, name] : objects)
        schema.AddSeedRow(MsWordConfigAttrObjTable,
                          {{AttrObjId, id}, {AttrObjDesc, QString::fromUtf8(name)}});
    // Each entry gives the attribute object, the attribute name, and the caption; the list order
    // fixes the ids.
    const QList<std::tuple<int, const char *, const char *>> attributes{
        {Person, "Anrede", "Anrede"},
        {Person, "VxPersonAnredeTitel", "Anrede und Titel"},
        {Person, "VxPersonVorname", "Vorname"},
        {Person, "VxPersonName", "Name"},
        {Person, "VxPersonConcatedNameReverse", "Titel, Vorname und Name"},
        {Address, "VxPersAdrStrasse", "Straße"},
        {Address, "VxPersAdrZusatz", "Adresszusatz"},
        {Address, "VxPersAdrPLZ", "Postleitzahl"},
        {Address, "VxPersAdrOrt", "Ort"},
        {Today, "VxMsWordHeuteDatum", "Datum (heute)"}};
    // Starting one below first and incrementing before use gives the ten attributes the ids first
    // to first + 9: Anrede gets first, and the date attribute first + 9.
    int attribute = first - 1;
    for (const auto &[object, name, caption] : attributes) {
        ++attribute;
        schema.AddSeedRow(MsWordConfigAttrTable, {{AttrId, attribute},
                                                  {AttrName, QString::fromUtf8(name)},
                                                  {AttrDesc, QString::fromUtf8(caption)},
                                                  {AttrObjId, object}});
        // Every attribute is allowed in the letter group. The pair is the primary key of
        // MsWordConfigGrp2AttrTable, so each attribute is linked once.
        schema.AddSeedRow(MsWordConfigGrp2AttrTable,
                          {{Grp2AttrGrpId, group}, {Grp2AttrAttrId, attribute}});
    }

    // The person is a registered class (its salutation, title and name texts); the address a
    // plain table below it; the date the view.
    schema.AddSeedRow(GrpObjTable, {{GrpObjId, Person},
                                    {GrpObjTreeId, tree},
                                    {GrpObjClsType, 1},
                                    {GrpObjClsRef, QStringLiteral("VxPerson")},
                                    {GrpObjDesc, QStringLiteral("Person")},
                                    {GrpObjSel, 0}});
    // The address hangs below the person: the person's VxPersonId is joined to the address's
    // VxPersAdrPersId. As a plain table it has class type 0, where the person has 1.
    schema.AddSeedRow(GrpObjTable, {{GrpObjId, Address},
                                    {GrpObjTreeId, tree},
                                    {GrpObjParent, Person},
                                    {GrpObjClsType, 0},
                                    {GrpObjClsRef, QStringLiteral("VxPersAdr")},
                                    {GrpObjParAttr, QStringLiteral("VxPersonId")},
                                    {GrpObjRelAttr, QStringLiteral("VxPersAdrPersId")},
                                    {GrpObjDesc, QStringLiteral("Adresse")},
                                    {GrpObjSel, 0}});
    // The date object reads the view added above; it has no parent and no join.
    schema.AddSeedRow(GrpObjTable, {{GrpObjId, Today},
                                    {GrpObjTreeId, tree},
                                    {GrpObjClsType, 0},
                                    {GrpObjClsRef, MsWordHeuteView},
                                    {GrpObjDesc, QStringLiteral("Brief")},
                                    {GrpObjSel, 0}});
    // The person's salutation text: VxPersonAnredeId is looked up as VxAnredeId in VxAnrede, and
    // VxAnredeBez is offered under the caption Anrede as a text of length 50. The lookup's key is
    // the object together with this caption, so captions stay unique per object.
    schema.AddSeedRow(GrpObjLkpTable, {{LkpObjId, Person},
                                       {LkpTable, QStringLiteral("VxAnrede")},
                                       {LkpSrc, QStringLiteral("VxPersonAnredeId")},
                                       {LkpDest, QStringLiteral("VxAnredeId")},
                                       {LkpAttr, QStringLiteral("VxAnredeBez")},
                                       {LkpDesc, QStringLiteral("Anrede")},
                                       {LkpType, int(CFieldType::Text)},
                                       {LkpLen, 50},
                                       {LkpDec, 0}});
    // The person's id: asked from the person form, else picked in a person form.
    schema.AddSeedRow(GrpObjSrcTable, {{SrcId, first},
                                       {SrcCls, QStringLiteral("TFrmVxPerson")},
                                       {SrcName, QStringLiteral("srcPerson")},
                                       {SrcDesc, QStringLiteral("VxPersonConcatedName")},
                                       {SrcCaption, QStringLiteral("Person")}});
    const int integerType = 3; // the variant type code of a 32-bit integer
    // The person's value row has the attribute VxPersonId, integer type, ValIsPId 1, and its
    // number taken from the source row first seeded above. The restriction with the same id refers
    // to it.
    schema.AddSeedRow(GrpObjValTable, {{ValId, first},
                                       {ValObjId, Person},
                                       {ValAttr, QStringLiteral("VxPersonId")},
                                       {ValType, 2},
                                       {ValVarType, integerType},
                                       {ValIsPId, 1},
                                       {ValSrc, first}});
    // The standard address: the constant 1 compared with its flag.
    schema.AddSeedRow(GrpObjValTable, {{ValId, first + 1},
                                       {ValObjId, Address},
                                       {ValAttr, QStringLiteral("1")},
                                       {ValType, 1},
                                       {ValVarType, integerType},
                                       {ValIsPId, 0}});
    // Selects the person whose VxPersonId equals value row first, that is, the id the source
    // delivers.
    schema.AddSeedRow(GrpObjRestrTable, {{RstrId, first},
                                         {RstrObjId, Person},
                                         {RstrAttr, QStringLiteral("VxPersonId")},
                                         {RstrOp, QStringLiteral("=")},
                                         {RstrValId, first}});
    // Selects, among the person's addresses, the one whose VxPersAdrStd equals value row first +
    // 1, the constant 1.
    schema.AddSeedRow(GrpObjRestrTable, {{RstrId, first + 1},
                                         {RstrObjId, Address},
                                         {RstrAttr, QStringLiteral("VxPersAdrStd")},
                                         {RstrOp, QStringLiteral("=")},
                                         {RstrValId, first + 1}});
}

} // namespace

CDbSchema IntegrationDbSchema()
{
    // The schema is created with LetterSeedVersion, the version at which the letter view arrives.
    // Tables that pass a version to AddTable arrive at that version.
    CDbSchema schema(Module, LetterSeedVersion);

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
    // The positions go with their source.
    schema.AddTable(KursUpdatePosTable, PriceSourcesVersion)
        .Column(key(KUPosId))
        .Column(integer(KUPosDefId))
        .Column(integer(KUPosWertId))
        .Column(text(KUPosHTML, 255))
        .PrimaryKey({KUPosId})
        .ForeignKey({.name = QStringLiteral("FK_VxKursUpdatePos_Def"),
                     .columns = {KUPosDefId},
                     .refTable = KursUpdateDefTable,
                     .refColumns = {KUDefId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("IX_VxKursUpdatePos_Def"), {KUPosDefId});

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

    // Since version 2: the export templates (see VxExportTmpl.h). A template's parameters go
    // with it; value rows and sources may be shared by several templates.
    schema.AddTable(ExportTmplTable, 2)
        .Column(key(ExportTmplId))
        .Column(integer(ExportTmplTypId))
        .Column({.name = ExportTmplVorlage, .type = CDbType::Memo()})
        .PrimaryKey({ExportTmplId});
    // Sources of export values: a type, an object, a restriction attribute and a memo column. This
    // table has no foreign key of its own, because value rows point here and not the reverse.
    schema.AddTable(ExportTmplSrcTable, 2)
        .Column(key(ExportTmplSrcId))
        .Column(integer(ExportTmplSrcTyp))
        .Column(text(ExportTmplSrcObj, 255))
        .Column(text(ExportTmplSrcRstrAttr, 255))
        .Column({.name = ExportTmplSrcObjExt, .type = CDbType::Memo()})
        .PrimaryKey({ExportTmplSrcId});
    // A value row may name a source and another value row of this same table, and no delete rule
    // is given for either key. Several parameters may share one value row, so deleting a template
    // leaves its value rows and sources in place.
    schema.AddTable(ExportTmplValTable, 2)
        .Column(key(ExportTmplValId))
        .Column(text(ExportTmplValWert, 255))
        .Column(integer(ExportTmplValSrcId))
        .Column(integer(ExportTmplValExtValId))
        .PrimaryKey({ExportTmplValId})
        .ForeignKey({.name = QStringLiteral("FK_VxExportTmplVal_Src"),
                     .columns = {ExportTmplValSrcId},
                     .refTable = ExportTmplSrcTable,
                     .refColumns = {ExportTmplSrcId}})
        .ForeignKey({.name = QStringLiteral("FK_VxExportTmplVal_ExtVal"),
                     .columns = {ExportTmplValExtValId},
                     .refTable = ExportTmplValTable,
                     .refColumns = {ExportTmplValId}});
    // Parameters go with their template by cascade; the index serves loading the parameters of one
    // template.
    schema.AddTable(ExportTmplParamTable, 2)
        .Column(key(ExportTmplParamId))
        .Column(key(ExportTmplParamTmplId))
        .Column(text(ExportTmplParamIdent, 255))
        .Column(text(ExportTmplParamPfad, 255))
        .Column(flag(ExportTmplParamRefresh))
        .Column(integer(ExportTmplParamValId))
        .PrimaryKey({ExportTmplParamId})
        .ForeignKey({.name = QStringLiteral("FK_VxExportTmplParam_Tmpl"),
                     .columns = {ExportTmplParamTmplId},
                     .refTable = ExportTmplTable,
                     .refColumns = {ExportTmplId},
                     .onDelete = CDbFkRule::Cascade})
        .ForeignKey({.name = QStringLiteral("FK_VxExportTmplParam_Val"),
                     .columns = {ExportTmplParamValId},
                     .refTable = ExportTmplValTable,
                     .refColumns = {ExportTmplValId}})
        .Index(QStringLiteral("VxExportTmplParam_TmplId"), {ExportTmplParamTmplId});

    // Documents of persons and contracts; a person with documents is not deleted.
    schema.AddTable(BetDokTable, DocumentsVersion)
        .Column(key(BetDokId))
        .Column(key(BetDokPersId))
        .Column(integer(BetDokBetTyp))
        .Column(integer(BetDokBetId))
        .Column(text(BetDokBez, 255))
        .Column(date(BetDokDatum))
        .Column({.name = BetDokBmrkg, .type = CDbType::Memo()})
        .Column(text(BetDokPfad, 1000))
        .Column(flag(BetDokInDB))
        .Column({.name = BetDokDaten, .type = CDbType::Blob()})
        .PrimaryKey({BetDokId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersBeteiligungDok_PersId"),
                     .columns = {BetDokPersId},
                     .refTable = PersonsSchema::PersonTable,
                     .refColumns = {PersonsSchema::PersonId}})
        .Index(QStringLiteral("VxPersBeteiligungDok_PersId"), {BetDokPersId})
        .Index(QStringLiteral("VxPersBeteiligungDok_Bet"), {BetDokBetTyp, BetDokBetId});

    // A document's stored contents: deleting the document deletes them, and the index finds them
    // by document.
    schema.AddTable(BetDokDateiTable, DocumentsVersion)
        .Column(key(BetDokDateiId))
        .Column(key(BetDokDateiDokId))
        .Column({.name = BetDokDateiDaten, .type = CDbType::Blob()})
        .PrimaryKey({BetDokDateiId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersBeteiligungDokDatei_Dok"),
                     .columns = {BetDokDateiDokId},
                     .refTable = BetDokTable,
                     .refColumns = {BetDokId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxPersBeteiligungDokDatei_DokId"), {BetDokDateiDokId});

    // Version 5: the configuration of the letters. Versions 2 to 4 belong to other parts of
    // the module; nothing here reads their tables.
    const int letters = LettersVersion;
    // Builds a one-column foreign key with no delete rule given. Every reference among the letter
    // tables uses this form.
    const auto fk = [](const QString &name, const QString &column, const QString &table,
                       const QString &refColumn) {
        return CDbForeignKeyDef{
            .name = name, .columns = {column}, .refTable = table, .refColumns = {refColumn}};
    };
    // The tree table holds only ids; trees are related to each other through CfgGrpTreeExtTable.
    schema.AddTable(CfgGrpTreeTable, letters).Column(key(CfgGrpTreeId)).PrimaryKey({CfgGrpTreeId});
    // One row per pair of trees, and both columns must name existing trees. The composite key lets
    // a tree take part in several pairs, but each pair only once.
    schema.AddTable(CfgGrpTreeExtTable, letters)
        .Column(key(TreeExtTreeId))
        .Column(key(TreeExtFrom))
        .PrimaryKey({TreeExtTreeId, TreeExtFrom})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordCfgGrpTreeExt_Tree"), TreeExtTreeId,
                       CfgGrpTreeTable, CfgGrpTreeId))
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordCfgGrpTreeExt_From"), TreeExtFrom,
                       CfgGrpTreeTable, CfgGrpTreeId));
    // A letter group belongs to a tree; the seeded group PersonLetterGroupId uses the tree row
    // first.
    schema.AddTable(MsWordConfigGrpTable, letters)
        .Column(key(MsWordConfigGrpId))
        .Column(text(MsWordConfigGrpDesc, 100))
        .Column(integer(MsWordConfigGrpTreeId))
        .PrimaryKey({MsWordConfigGrpId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrp_Tree"), MsWordConfigGrpTreeId,
                       CfgGrpTreeTable, CfgGrpTreeId));
    schema.AddTable(MsWordConfigAttrObjTable, letters)
        .Column(key(AttrObjId))
        .Column(text(AttrObjDesc, 50))
        .PrimaryKey({AttrObjId});
    // Each attribute belongs to one attribute object; MsWordConfigGrp2AttrTable decides which
    // groups may use it.
    schema.AddTable(MsWordConfigAttrTable, letters)
        .Column(key(AttrId))
        .Column(text(AttrName, 100))
        .Column(text(AttrDesc, 50))
        .Column(integer(AttrObjId))
        .PrimaryKey({AttrId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigAttr_Obj"), AttrObjId,
                       MsWordConfigAttrObjTable, AttrObjId));
    // Links groups and attributes many to many, each pair once, through the composite key.
    schema.AddTable(MsWordConfigGrp2AttrTable, letters)
        .Column(key(Grp2AttrGrpId))
        .Column(key(Grp2AttrAttrId))
        .PrimaryKey({Grp2AttrGrpId, Grp2AttrAttrId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrp2Attr_Grp"), Grp2AttrGrpId,
                       MsWordConfigGrpTable, MsWordConfigGrpId))
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrp2Attr_Attr"), Grp2AttrAttrId,
                       MsWordConfigAttrTable, AttrId));
    // The parent of a top-level object is empty or 0, so it is no foreign key.
    schema.AddTable(GrpObjTable, letters)
        .Column(key(GrpObjId))
        .Column(integer(GrpObjTreeId))
        .Column(integer(GrpObjParent))
        .Column(integer(GrpObjClsType))
        .Column(text(GrpObjClsRef, 100))
        .Column(text(GrpObjParAttr, 100))
        .Column(text(GrpObjRelAttr, 100))
        .Column(text(GrpObjDesc, 50))
        .Column(integer(GrpObjSel))
        .Column(text(GrpObjCaption, 50))
        .Column(text(GrpObjDispAttr, 100))
        .Column(text(GrpObjGrdFld, 500))
        .Column(text(GrpObjGrdDesc, 500))
        .PrimaryKey({GrpObjId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrpObj_Tree"), GrpObjTreeId,
                       CfgGrpTreeTable, CfgGrpTreeId))
        .Index(QStringLiteral("IX_VxMsWordConfigGrpObj_Tree"), {GrpObjTreeId});
    // Sources of values: a form class, a name, the attribute shown and a caption. There are no
    // foreign keys here, because value rows point to this table.
    schema.AddTable(GrpObjSrcTable, letters)
        .Column(key(SrcId))
        .Column(text(SrcCls, 100))
        .Column(text(SrcName, 100))
        .Column(text(SrcDesc, 100))
        .Column(text(SrcCaption, 50))
        .PrimaryKey({SrcId});
    // A value row belongs to a group object and may take its content from a source row; the index
    // serves loading one object's values.
    schema.AddTable(GrpObjValTable, letters)
        .Column(key(ValId))
        .Column(integer(ValObjId))
        .Column(text(ValAttr, 255))
        .Column(integer(ValType))
        .Column(integer(ValVarType))
        .Column(integer(ValIsPId))
        .Column(integer(ValSrc))
        .PrimaryKey({ValId})
        .ForeignKey(
            fk(QStringLiteral("FK_VxMsWordConfigGrpObjVal_Obj"), ValObjId, GrpObjTable, GrpObjId))
        .ForeignKey(
            fk(QStringLiteral("FK_VxMsWordConfigGrpObjVal_Src"), ValSrc, GrpObjSrcTable, SrcId))
        .Index(QStringLiteral("IX_VxMsWordConfigGrpObjVal_Obj"), {ValObjId});
    // The key is the object together with the caption, so the caption is declared not null. One
    // object may have several lookups, each with a different caption.
    schema.AddTable(GrpObjLkpTable, letters)
        .Column(key(LkpObjId))
        .Column(text(LkpTable, 100))
        .Column(text(LkpSrc, 100))
        .Column(text(LkpDest, 100))
        .Column(text(LkpAttr, 100))
        .Column({.name = LkpDesc, .type = CDbType::Text(100), .notNull = true})
        .Column(integer(LkpType))
        .Column(integer(LkpLen))
        .Column(integer(LkpDec))
        .PrimaryKey({LkpObjId, LkpDesc})
        .ForeignKey(
            fk(QStringLiteral("FK_VxMsWordConfigGrpObjLkp_Obj"), LkpObjId, GrpObjTable, GrpObjId));
    // A restriction compares an attribute of a group object with a value row through RstrOp. Only
    // the object column is a foreign key; RstrValId is not.
    schema.AddTable(GrpObjRestrTable, letters)
        .Column(key(RstrId))
        .Column(integer(RstrObjId))
        .Column(text(RstrAttr, 100))
        .Column(text(RstrOp, 20))
        .Column(integer(RstrValId))
        .PrimaryKey({RstrId})
        .ForeignKey(fk(QStringLiteral("FK_VxMsWordConfigGrpObjRestr_Obj"), RstrObjId, GrpObjTable,
                       GrpObjId))
        .Index(QStringLiteral("IX_VxMsWordConfigGrpObjRestr_Obj"), {RstrObjId});

    // Captions for the price source, template and document tables; the export template tables get
    // none here.
    AddObjectInfoSeedRows(schema, {{KursUpdateDefTable, QStringLiteral("Kursquelle")},
                                   {MsWordConfigTable, QStringLiteral("Vorlage")},
                                   {BetDokTable, QStringLiteral("Dokument")},
                                   {BetDokDateiTable, QStringLiteral("Dokumentinhalt")}});
    // The data-import tables and their seed rows are added here, each table at DataImportVersion.
    AddDataImportTables(schema);

    // Version 7: the fund platform's codes. A category or mode has at most one row.
    const int netfonds = NetfondsImportVersion;
    // Keyed by the platform's category code (text, not null, at most 20 characters), so each
    // category maps to exactly one row of the three integer columns.
    schema.AddTable(NFKat2WPPropsTable, netfonds)
        .Column({.name = NFKat2WPPropsNFKatId, .type = CDbType::Text(20), .notNull = true})
        .Column(integer(NFKat2WPPropWPArtId))
        .Column(integer(NFKat2WPPropWPSwPId))
        .Column(integer(NFKat2WPPropsWPRegId))
        .PrimaryKey({NFKat2WPPropsNFKatId});
    // The same shape: one row per platform mode code, together with the integer it maps to.
    schema.AddTable(FAUArtZuNFDtModeTable, netfonds)
        .Column({.name = FAUArtZuNFMdMdId, .type = CDbType::Text(20), .notNull = true})
        .Column(integer(FAUArtZuNFMdUArtId))
        .PrimaryKey({FAUArtZuNFMdMdId});
    AddObjectInfoSeedRows(schema, {{NFKat2WPPropsTable, QStringLiteral("Netfonds-Kategorie")},
                                   {FAUArtZuNFDtModeTable, QStringLiteral("Netfonds-Umsatzart")}});
    // Comes last, since its seed rows fill letter tables added above.
    AddPersonLetterSeedRows(schema);
    return schema;
}

void RegisterIntegrationDbSchema()
{
    // Builds a fresh schema on each call and passes it to RegisterDbSchema;
    // RegisterIntegrationData calls this before registering any table classes.
    RegisterDbSchema(IntegrationDbSchema());
}
