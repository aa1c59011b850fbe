/*
 * Builds the database schema of the evaluation-kinds module and hands it to the schema registry.
 * EvaluationKindsDbSchema declares the kinds table, the kinds' parameters, the page types, the
 * folders and their pages. It then seeds the rows every installation starts with: the overview
 * kind, the kinds of KindSeeds, the parameters of ParamSeeds and both page types. Parameters are
 * removed with their kind, and pages with their folder, through cascading foreign keys.
 * RegisterEvaluationKindsDbSchema only passes the built schema on.
 */
#include "evaluations/EvaluationKindsSchema.h"

using namespace EvaluationKindsSchema;
using namespace SchemaColumns;

namespace {

// One seeded kind row: formClass is written to AuswArtClsName, and perPerson is stored as the 0/1
// flag of AuswArtPersSpezifisch.
struct KindSeed
{
    int id;
    const char *name;
    const char *formClass;
    int perPerson;
};

// The evaluations a folder page can hold: the forms that evaluate for a given person without
// the user. Only the pension gap is made for every person of a folder.
constexpr KindSeed KindSeeds[] = {
    {LiquidityKind, "Liquidität", "TFrmVxPersLiquiditaet", 0},
    {LiquidityPreviewKind, "Liquiditätsvorschau", "TFrmVxPersLQVorschau", 0},
    {AssetForecastKind, "Vermögensvorschau", "TFrmVxPersVermPrognose", 0},
    {CoverKind, "Absicherung", "TFrmVxPersAbsicherung", 0},
    {AssetCompositionKind, "Vermögenszusammensetzung", "TFrmVxPersVermoegen", 0},
    {PensionGapKind, "Rentenlücke", "TFrmVxPersRentenluecke", 1},
};

// One seeded parameter row. kind must be the id of a seeded kind because of the foreign key to the
// kinds table. type is a ParamType code, and choice goes to AuswArtPrmAuswahl; only the grouping
// parameter of the asset composition sets choice to 1.
struct ParamSeed
{
    int kind;
    int id;
    const char *name;
    int type;
    int choice;
};

// The ids are those the forms' SetParameter understands.
constexpr ParamSeed ParamSeeds[] = {
    {PensionGapKind, 1, "Rentenbeginn", ParamType::Date, 0},
    {PensionGapKind, 2, "Rentenende", ParamType::Date, 0},
    {PensionGapKind, 3, "Aktuelles Einkommen", ParamType::Float, 0},
    {PensionGapKind, 4, "Einkommenssteigerung p. a.", ParamType::Float, 0},
    {PensionGapKind, 5, "Rente p. m.", ParamType::Float, 0},
    {PensionGapKind, 6, "Rentensteigerung p. a.", ParamType::Float, 0},
    {PensionGapKind, 7, "Verzinsung (Ansparphase)", ParamType::Float, 0},
    {PensionGapKind, 8, "Verzinsung (Rentenphase)", ParamType::Float, 0},
    {AssetCompositionKind, 9, "Gruppierung", ParamType::Text, 1},
};

} // namespace

// Tables are declared parents first, so each foreign key names a table already added. The kinds
// table is added without a version argument, while every later table passes FoldersVersion.
CDbSchema EvaluationKindsDbSchema()
{
    CDbSchema schema(Module, FoldersVersion);
    schema.AddTable(AuswArtTable)
        .Column(key(AuswArtId))
        .Column(text(AuswArtBez, 100))
        .Column(text(AuswArtClsName, 100))
        .Column(integer(AuswArtPersSpezifisch))
        .Column({.name = AuswArtDef, .type = CDbType::Memo()})
        .PrimaryKey({AuswArtId});
    // A kind's parameters go with it.
    schema.AddTable(AuswArtParamTable, FoldersVersion)
        .Column(key(AuswArtPrmArtId))
        .Column(key(AuswArtPrmId))
        .Column(text(AuswArtPrmBez, 50))
        .Column(integer(AuswArtPrmTyp))
        .Column(integer(AuswArtPrmAuswahl))
        .PrimaryKey({AuswArtPrmArtId, AuswArtPrmId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersAuswArtParam_Art"),
                     .columns = {AuswArtPrmArtId},
                     .refTable = AuswArtTable,
                     .refColumns = {AuswArtId},
                     .onDelete = CDbFkRule::Cascade});

    // Page types hold only a name per SeiteTypId. Pages refer to them with no delete rule given,
    // unlike their cascading link to the folder.
    schema.AddTable(SeiteTypTable, FoldersVersion)
        .Column(key(SeiteTypId))
        .Column(text(SeiteTypBez, 50))
        .PrimaryKey({SeiteTypId});
    // Folders hold only a name. Their pages, declared next, cascade away with them and carry a
    // number and a value whose meaning depends on the page type. They are indexed by folder for
    // reading one folder's pages.
    schema.AddTable(MappeTable, FoldersVersion)
        .Column(key(MappeId))
        .Column(text(MappeBez, 100))
        .PrimaryKey({MappeId});
    // The pages go with their folder.
    schema.AddTable(SeiteTable, FoldersVersion)
        .Column(key(SeiteId))
        .Column(key(SeiteMappeId))
        .Column(integer(SeiteNr))
        .Column(integer(SeiteTypId))
        .Column(text(SeiteWert, 255))
        .Column(text(SeiteBez, 255))
        .PrimaryKey({SeiteId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersAuswMappeSeite_Mappe"),
                     .columns = {SeiteMappeId},
                     .refTable = MappeTable,
                     .refColumns = {MappeId},
                     .onDelete = CDbFkRule::Cascade})
        .ForeignKey({.name = QStringLiteral("FK_VxPersAuswMappeSeite_Typ"),
                     .columns = {SeiteTypId},
                     .refTable = SeiteTypTable,
                     .refColumns = {SeiteTypId}})
        .Index(QStringLiteral("IX_VxPersAuswMappeSeite_Mappe"), {SeiteMappeId});

    // The overview kind is seeded apart from KindSeeds, so it is not among the kinds a folder page
    // can hold; its per-person flag is 0.
    schema.AddSeedRow(AuswArtTable, {{AuswArtId, OverviewKind},
                                     {AuswArtBez, QStringLiteral("Anlage- / Vertragsübersicht")},
                                     {AuswArtClsName, QStringLiteral("TFrmVxPersAnlagen")},
                                     {AuswArtPersSpezifisch, 0}});
    // Kind names contain umlauts and are decoded as UTF-8; the form class names are plain ASCII
    // and are read as Latin-1.
    for (const KindSeed &kind : KindSeeds)
        schema.AddSeedRow(AuswArtTable, {{AuswArtId, kind.id},
                                         {AuswArtBez, QString::fromUtf8(kind.name)},
                                         {AuswArtClsName, QString::fromLatin1(kind.formClass)},
                                         {AuswArtPersSpezifisch, kind.perPerson}});
    // Parameters are added after the kinds, so each parent row comes before its children in the
    // seed order.
    for (const ParamSeed &param : ParamSeeds)
        schema.AddSeedRow(AuswArtParamTable, {{AuswArtPrmArtId, param.kind},
                                              {AuswArtPrmId, param.id},
                                              {AuswArtPrmBez, QString::fromUtf8(param.name)},
                                              {AuswArtPrmTyp, param.type},
                                              {AuswArtPrmAuswahl, param.choice}});
    // These ids are the PageType values a page's type column holds: 1 marks an evaluation page and
    // 2 a PDF file.
    schema.AddSeedRow(SeiteTypTable, {{SeiteTypId, PageType::Evaluation},
                                      {SeiteTypBez, QStringLiteral("Auswertung")}});
    schema.AddSeedRow(SeiteTypTable, {{SeiteTypId, PageType::PdfFile},
                                      {SeiteTypBez, QStringLiteral("PDF-Datei")}});
    return schema;
}

void RegisterEvaluationKindsDbSchema()
{
    RegisterDbSchema(EvaluationKindsDbSchema());
}
