/*
 * Defines the master-data editor's built-in definitions and the schema that stores them. Each seed
 * pairs a fixed key and a caption with a definition naming a table, its primary-key column and the
 * editable fields with their captions. A few fields also carry a lookup into the framework's
 * yes/no table. The seeds are built once, and each becomes one row of the config table, with its
 * definition stored as XML.
 */
#include "persons/MasterDataEditorSchema.h"

#include "sql/CoreSchema.h"

using namespace MasterDataEditorSchema;

namespace {

using Column = std::pair<const char *, const char *>; // column, caption

// Builds a seed whose fields all have no lookup. Table and column names are converted as Latin-1,
// while captions are converted as UTF-8 because they contain letters such as "ä" and "ß".
MasterDataDefinitionSeed plain(int id, const char *caption, const char *table, const char *primary,
                               const QList<Column> &columns)
{
    // The definition starts empty and is filled in below, so only the table, primary column and
    // fields are set here.
    MasterDataDefinitionSeed seed{id, QString::fromUtf8(caption), {}};
    seed.definition.tableName = QString::fromLatin1(table);
    seed.definition.primary = QString::fromLatin1(primary);
    for (const auto &[column, name] : columns)
        seed.definition.fields.append(
            {QString::fromLatin1(column), QString::fromUtf8(name), std::nullopt});
    return seed;
}

// A 0/1 flag column shown as "Ja"/"Nein" through the framework's yes/no texts.
VxMasterDataField yesNo(const char *column, const char *caption)
{
    // The flag column's value is related to TrueFalseId, and TrueFalseDesc is the text shown in
    // its place, described as text of up to 50 characters.
    VxMasterDataLookup lookup;
    lookup.tableName = CoreSchema::TrueFalseTable;
    lookup.relationFields = CoreSchema::TrueFalseId;
    lookup.displayField = CoreSchema::TrueFalseDesc;
    lookup.dataType = CFieldType::Text;
    lookup.dataSize = 50;
    return {QString::fromLatin1(column), QString::fromUtf8(caption), lookup};
}

// Keys go from 1 to 17 in list order, so each list index is its key minus 1.
QList<MasterDataDefinitionSeed> buildSeeds()
{
    // Keys stay with their tables for good: a definition added later takes the next key.
    QList<MasterDataDefinitionSeed> seeds{
        plain(1, "Anreden", "VxAnrede", "VxAnredeId", {{"VxAnredeBez", "Anrede"}}),
        plain(2, "Titel", "VxTitel", "VxTitelId", {{"VxTitelBez", "Titel"}}),
        plain(3, "Länder", "VxLand", "VxLandId", {{"VxLandBez", "Land"}}),
        plain(4, "Prioritäten", "VxPersPrio", "VxPersPrioId", {{"VxPersPrioBez", "Priorität"}}),
        plain(5, "Adressarten", "VxAdrTyp", "VxAdrTypId", {{"VxAdrTypBez", "Adressart"}}),
        plain(6, "Kommunikationsarten", "VxKommTyp", "VxKommTypId",
              {{"VxKommTypBez", "Kommunikationsart"}}),
        plain(7, "Ausweisarten", "VxAusweisArt", "VxAusweisArtId",
              {{"VxAusweisArtBez", "Ausweisart"}}),
        plain(8, "Beziehungsarten", "VxBezTyp", "VxBezTypId", {{"VxBezTypBez", "Beziehungsart"}}),
        plain(9, "Notizarten", "VxNotizart", "VxNotizartId", {{"VxNotizartBez", "Notizart"}}),
        plain(10, "Ordnungsmerkmale", "VxOrdMerkmale", "VxOrdMrkmlId",
              {{"VxOrdMrkmlBez", "Ordnungsmerkmal"}}),
        plain(11, "Banken", "VxBank", "VxBankId",
              {{"VxBankBLZ", "BLZ"},
               {"VxBankBez", "Bezeichnung"},
               {"VxBankStrPostfach", "Straße / Postfach"},
               {"VxBankPLZ", "PLZ"},
               {"VxBankOrt", "Ort"},
               {"VxBankTel", "Telefon"},
               {"VxBankFax", "Fax"}}),
        plain(
            12, "Sonstige Daten - Typen", "VxSonstTyp", "VxSonstTypId",
            {{"VxSonstTypBez", "Bezeichnung"}, {"VxSonstTypSpalten", "Spalten (mit ; getrennt)"}}),
        plain(13, "Kreditarten", "VxKreditTyp", "VxKreditTypId", {{"VxKreditTypBez", "Kreditart"}}),
        plain(14, "Wertpapierarten", "VxWPArt", "VxWPArtId", {{"VxWPArtBez", "Wertpapierart"}}),
        plain(15, "Anlageregionen", "VxWPAnlageRegion", "VxWPAnlageRegionId",
              {{"VxWPAnlageRegionBez", "Anlageregion"}}),
        plain(16, "Anlageschwerpunkte", "VxWPSchwerpunkt", "VxWPSchwerpunktId",
              {{"VxWPSchwerpunktBez", "Anlageschwerpunkt"}}),
        plain(17, "Risikoklassen", "VxRisikoklasse", "VxRisikoklasseId",
              {{"VxRisikoklasseBez", "Risikoklasse"}}),
    };
    // The kinds of securities decide which fields the securities form offers.
    VxMasterDataDefinition &kinds = seeds[13].definition;
    // Index 13 is the entry with key 14, the VxWPArt table, because the index is the key minus 1.
    // If entries are reordered above, these three flags would attach to another table.
    kinds.fields << yesNo("VxWPArtFestverz", "Festverzinslich")
                 << yesNo("VxWPArtRegion", "Mit Anlageregion")
                 << yesNo("VxWPArtLaufzeit", "Mit Laufzeit");
    return seeds;
}

} // namespace

const QList<MasterDataDefinitionSeed> &MasterDataDefinitionSeeds()
{
    // The function-local static is built on the first call, and every later call returns that same
    // list. The schema rows and any other caller therefore see identical keys and definitions.
    static const QList<MasterDataDefinitionSeed> seeds = buildSeeds();
    return seeds;
}

CDbSchema MasterDataEditorDbSchema()
{
    CDbSchema schema(Module, 1);
    schema.AddTable(ConfigTable)
        .Column({.name = ConfigId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ConfigBez, .type = CDbType::Text(50)})
        .Column({.name = ConfigDaten, .type = CDbType::Memo()})
        .PrimaryKey({ConfigId});
    // Each seed gives one row: its key, its caption in the 50-character column (the longest,
    // "Sonstige Daten - Typen", fits), and its definition serialized to XML in the memo column.
    for (const MasterDataDefinitionSeed &seed : MasterDataDefinitionSeeds())
        schema.AddSeedRow(ConfigTable, {{ConfigId, seed.id},
                                        {ConfigBez, seed.caption},
                                        {ConfigDaten, seed.definition.ToXml()}});
    AddObjectInfoSeedRows(schema, {{ConfigTable, QStringLiteral("Stammdatendefinition")}});
    return schema;
}

void RegisterMasterDataEditorDbSchema()
{
    // The schema is built anew on each registration, but its seed rows come from the shared static
    // list.
    RegisterDbSchema(MasterDataEditorDbSchema());
}
