#include "sql/CoreSchema.h"

namespace {

// The characters HTML and spreadsheet exports replace: Latin-1 and the typographic characters
// of Windows texts by their named entities (numeric where HTML has no name). ASCII stays, so
// that the markup of the export itself is untouched.
const QList<QPair<char32_t, const char *>> &htmlReplacements()
{
    static const QList<QPair<char32_t, const char *>> list{
        {0x00A0, "&nbsp;"},   {0x00A1, "&iexcl;"},  {0x00A2, "&cent;"},   {0x00A3, "&pound;"},
        {0x00A4, "&curren;"}, {0x00A5, "&yen;"},    {0x00A6, "&brvbar;"}, {0x00A7, "&sect;"},
        {0x00A8, "&uml;"},    {0x00A9, "&copy;"},   {0x00AA, "&ordf;"},   {0x00AB, "&laquo;"},
        {0x00AC, "&not;"},    {0x00AD, "&shy;"},    {0x00AE, "&reg;"},    {0x00AF, "&macr;"},
        {0x00B0, "&deg;"},    {0x00B1, "&plusmn;"}, {0x00B2, "&sup2;"},   {0x00B3, "&sup3;"},
        {0x00B4, "&acute;"},  {0x00B5, "&micro;"},  {0x00B6, "&para;"},   {0x00B7, "&middot;"},
        {0x00B8, "&cedil;"},  {0x00B9, "&sup1;"},   {0x00BA, "&ordm;"},   {0x00BB, "&raquo;"},
        {0x00BC, "&frac14;"}, {0x00BD, "&frac12;"}, {0x00BE, "&frac34;"}, {0x00BF, "&iquest;"},
        {0x00C0, "&Agrave;"}, {0x00C1, "&Aacute;"}, {0x00C2, "&Acirc;"},  {0x00C3, "&Atilde;"},
        {0x00C4, "&Auml;"},   {0x00C5, "&Aring;"},  {0x00C6, "&AElig;"},  {0x00C7, "&Ccedil;"},
        {0x00C8, "&Egrave;"}, {0x00C9, "&Eacute;"}, {0x00CA, "&Ecirc;"},  {0x00CB, "&Euml;"},
        {0x00CC, "&Igrave;"}, {0x00CD, "&Iacute;"}, {0x00CE, "&Icirc;"},  {0x00CF, "&Iuml;"},
        {0x00D0, "&ETH;"},    {0x00D1, "&Ntilde;"}, {0x00D2, "&Ograve;"}, {0x00D3, "&Oacute;"},
        {0x00D4, "&Ocirc;"},  {0x00D5, "&Otilde;"}, {0x00D6, "&Ouml;"},   {0x00D7, "&times;"},
        {0x00D8, "&Oslash;"}, {0x00D9, "&Ugrave;"}, {0x00DA, "&Uacute;"}, {0x00DB, "&Ucirc;"},
        {0x00DC, "&Uuml;"},   {0x00DD, "&Yacute;"}, {0x00DE, "&THORN;"},  {0x00DF, "&szlig;"},
        {0x00E0, "&agrave;"}, {0x00E1, "&aacute;"}, {0x00E2, "&acirc;"},  {0x00E3, "&atilde;"},
        {0x00E4, "&auml;"},   {0x00E5, "&aring;"},  {0x00E6, "&aelig;"},  {0x00E7, "&ccedil;"},
        {0x00E8, "&egrave;"}, {0x00E9, "&eacute;"}, {0x00EA, "&ecirc;"},  {0x00EB, "&euml;"},
        {0x00EC, "&igrave;"}, {0x00ED, "&iacute;"}, {0x00EE, "&icirc;"},  {0x00EF, "&iuml;"},
        {0x00F0, "&eth;"},    {0x00F1, "&ntilde;"}, {0x00F2, "&ograve;"}, {0x00F3, "&oacute;"},
        {0x00F4, "&ocirc;"},  {0x00F5, "&otilde;"}, {0x00F6, "&ouml;"},   {0x00F7, "&divide;"},
        {0x00F8, "&oslash;"}, {0x00F9, "&ugrave;"}, {0x00FA, "&uacute;"}, {0x00FB, "&ucirc;"},
        {0x00FC, "&uuml;"},   {0x00FD, "&yacute;"}, {0x00FE, "&thorn;"},  {0x00FF, "&yuml;"},
        {0x0152, "&OElig;"},  {0x0153, "&oelig;"},  {0x0160, "&Scaron;"}, {0x0161, "&scaron;"},
        {0x0178, "&Yuml;"},   {0x017D, "&#381;"},   {0x017E, "&#382;"},   {0x0192, "&fnof;"},
        {0x02C6, "&circ;"},   {0x02DC, "&tilde;"},  {0x2013, "&ndash;"},  {0x2014, "&mdash;"},
        {0x2018, "&lsquo;"},  {0x2019, "&rsquo;"},  {0x201A, "&sbquo;"},  {0x201C, "&ldquo;"},
        {0x201D, "&rdquo;"},  {0x201E, "&bdquo;"},  {0x2020, "&dagger;"}, {0x2021, "&Dagger;"},
        {0x2022, "&bull;"},   {0x2026, "&hellip;"}, {0x2030, "&permil;"}, {0x2039, "&lsaquo;"},
        {0x203A, "&rsaquo;"}, {0x20AC, "&euro;"},   {0x2122, "&trade;"},
    };
    return list;
}

void addSeedRows(CDbSchema &schema)
{
    using namespace CoreSchema;
    schema.AddSeedRow(TrueFalseTable, {{TrueFalseId, 0}, {TrueFalseDesc, QStringLiteral("Nein")}});
    schema.AddSeedRow(TrueFalseTable, {{TrueFalseId, 1}, {TrueFalseDesc, QStringLiteral("Ja")}});
    for (const auto &[character, html] : htmlReplacements()) {
        schema.AddSeedRow(HtmlChrTable,
                          {{HtmlChrChr, QString::fromUcs4(&character, 1)},
                           {HtmlChrHtml, QString::fromLatin1(html)}},
                          {HtmlChrChr}, true);
    }
    const QList<QPair<QString, QString>> descriptions{
        {NumberIncTable, QStringLiteral("Nummernkreis")},
        {ObjectInfoTable, QStringLiteral("Objektinformation")},
        {HtmlChrTable, QStringLiteral("Zeichenersetzung")},
        {TrueFalseTable, QStringLiteral("Ja/Nein-Text")},
        {ChangeLogTable, QStringLiteral("Änderungsprotokoll")},
        {ArchiveTable, QStringLiteral("Archiveintrag")},
    };
    AddObjectInfoSeedRows(schema, descriptions);
}

} // namespace

void AddObjectInfoSeedRows(CDbSchema &schema, const QList<QPair<QString, QString>> &descriptions)
{
    using namespace CoreSchema;
    for (const auto &[table, description] : descriptions)
        schema.AddSeedRow(
            ObjectInfoTable,
            {{ObjectInfoName, table}, {ObjectInfoDesc, description}, {ObjectInfoFlags, 0}});
}

CDbSchema CoreDbSchema()
{
    using namespace CoreSchema;
    CDbSchema schema(Module, 5);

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

    // Version 4 brings no tables, only the seed rows of the tables above (a fresh database
    // had none before).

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

    // Since version 5: the marks of the program runs. The run is a random text chosen at login;
    // no other table refers to it. The time is the server's, of the run's last write.
    schema.AddTable(RunMarkTable, 5)
        .Column({.name = RunMarkRun, .type = CDbType::Text(32), .notNull = true})
        .Column(
            {.name = RunMarkNumber, .type = CDbType::BigInt(), .notNull = true, .defaultValue = 0})
        .Column(
            {.name = RunMarkFence, .type = CDbType::BigInt(), .notNull = true, .defaultValue = 0})
        .Column({.name = RunMarkTime, .type = CDbType::DateTime()})
        .PrimaryKey({RunMarkRun});

    addSeedRows(schema);
    return schema;
}

void RegisterCoreDbSchema()
{
    RegisterDbSchema(CoreDbSchema());
}
