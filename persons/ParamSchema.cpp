/*
 * Defines the Param module's table of program parameters at version 2, together with its fixed
 * installation rows and the upgrade step that leads to version 2. buildSeeds lists 66 parameters
 * with keys 1 to 66; ParamSeeds builds that list once and keeps it. addSeedRows turns each entry
 * into a global row with no employee id, matched by name and employee id, and sets the table's key
 * counter to ReservedIds. The upgrade step first rebuilds an SQLite table whose name column lacks
 * NOCASE, then moves any key in the reserved range above all keys and raises the counter to match.
 */
#include "persons/ParamSchema.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "persons/VxParam.h"
#include "sql/CDriverInfo.h"
#include "sql/CoreSchema.h"

#include <QSqlQuery>

using namespace ParamSchema;

namespace {

// Short local aliases for VxParam's type codes, so the seed list below stays compact.
constexpr int Integer = VxParam::TypeInteger;
constexpr int Boolean = VxParam::TypeBoolean;
constexpr int Text = VxParam::TypeText;
constexpr int File = VxParam::TypeFile;
constexpr int Folder = VxParam::TypeFolder;
constexpr int Float = VxParam::TypeFloat;

// Builds a parameter with no lookup: the three lookup fields stay empty and are later stored as
// NULL. A missing default value is stored as NULL too.
ParamSeed plain(int id, const char *name, const char *description, int type, int group,
                const QString &value = QString())
{
    return {
        id, QString::fromLatin1(name), QString::fromUtf8(description), type, group, value, {}, {},
        {}};
}

// Builds a parameter whose value is the key of a row in another table. Its type is always Text, so
// numeric keys are passed in as strings, for example QString::number(AdrTypPrivat).
ParamSeed lookup(int id, const char *name, const char *description, int group, const QString &value,
                 const char *table, const char *key, const char *result)
{
    return {id,
            QString::fromLatin1(name),
            QString::fromUtf8(description),
            Text,
            group,
            value,
            QString::fromLatin1(table),
            QString::fromLatin1(key),
            QString::fromLatin1(result)};
}

// Keys run without gaps from 1 to 66, and each key stays tied to its name, since stored rows are
// matched by name.
QList<ParamSeed> buildSeeds()
{
    // Boolean parameters keep their value as the text "1" or "0".
    const QString yes = QStringLiteral("1");
    const QString no = QStringLiteral("0");
    // Keys stay with their names for good: a parameter added later takes the next free key.
    return {
        plain(1, "PrmPrtLogo", "Logo auf Ausdrucken (Bilddatei)", File, GroupOther),
        plain(2, "PrmWVLDays", "Wiedervorlagen beim Programmstart: Tage im Voraus", Integer,
              GroupPerson, QStringLiteral("14")),
        lookup(3, "PrmIdxWhrg", "Indexwährung (Kürzel)", GroupSystem, QStringLiteral("EUR"),
               "VxWhrg", "VxWhrgKuerzel", "VxWhrgBez"),
        plain(4, "PrmArbeitsVerz", "Arbeitsverzeichnis für Anhänge und temporäre Dateien", Folder,
              GroupOther, QStringLiteral("[APPDATA]/Quorvel/Arbeitsverzeichnis")),
        plain(5, "PrmXlsFormatDeutsch", "Tabellenkalkulation: deutsche Zahlenformate", Boolean,
              GroupOther, yes),
        plain(6, "PrmProgRateKredit", "Vermögensprognose: Zinssatz Kredite in %", Float,
              GroupEvaluations),
        plain(7, "PrmProgRateWP", "Vermögensprognose: Wertentwicklung Wertpapiere in %", Float,
              GroupEvaluations),
        plain(8, "PrmProgRateBA", "Vermögensprognose: Zinssatz Bankanlagen in %", Float,
              GroupEvaluations),
        plain(9, "PrmProgRateSonst", "Vermögensprognose: Wertentwicklung sonstige Anlagen in %",
              Float, GroupEvaluations),
        plain(10, "PrmProgRateBSV", "Vermögensprognose: Zinssatz Bausparverträge in %", Float,
              GroupEvaluations),
        plain(11, "PrmProgRateVers", "Vermögensprognose: Verzinsung Versicherungen in %", Float,
              GroupEvaluations),
        plain(12, "PrmProgRateImmo", "Vermögensprognose: Wertentwicklung Immobilien in %", Float,
              GroupEvaluations),
        plain(13, "PrmProgRateGF", "Vermögensprognose: Wertentwicklung geschlossene Fonds in %",
              Float, GroupEvaluations),
        lookup(14, "PrmKUQAF", "Kursquelle Wertpapierart 1 (AF)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(15, "PrmKUQDF", "Kursquelle Wertpapierart 2 (DF)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(16, "PrmKUQRF", "Kursquelle Wertpapierart 4 (RF)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(17, "PrmKUQGMF", "Kursquelle Wertpapierart 5 (GMF)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(18, "PrmKUQMF", "Kursquelle Wertpapierart 6 (MF)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(19, "PrmKUQIF", "Kursquelle Wertpapierart 7 (IF)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(20, "PrmKUQFF", "Kursquelle Wertpapierart 8 (FF)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(21, "PrmKUQHF", "Kursquelle Wertpapierart 9 (HF)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(22, "PrmKUQFVW", "Kursquelle Wertpapierart 10 (FVW)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(23, "PrmKUQAktien", "Kursquelle Wertpapierart 11 (Aktien)", GroupAssets, {},
               "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        lookup(24, "PrmKUQZertifikate", "Kursquelle Wertpapierart 12 (Zertifikate)", GroupAssets,
               {}, "VxKursUpdateDef", "VxKUDefId", "VxKUDefBez"),
        plain(25, "PrmRestrictToUser", "Mitarbeiter sehen nur ihre eigenen Personen", Boolean,
              GroupSystem, no),
        plain(26, "PrmGebTagIstWVL", "Geburtstage als Wiedervorlage führen", Boolean, GroupPerson,
              yes),
        plain(27, "PrmDokInDB", "Dokumente und Anhänge in der Datenbank speichern", Boolean,
              GroupSystem, yes),
        lookup(28, "PrmNotizTypAnschreiben", "Notizart abgelegter Anschreiben", GroupPerson,
               QString::number(NotizartAnschreiben), "VxNotizart", "VxNotizartId", "VxNotizartBez"),
        lookup(29, "PrmNotizTypEMail", "Notizart übernommener E-Mails", GroupPerson,
               QString::number(NotizartEMail), "VxNotizart", "VxNotizartId", "VxNotizartBez"),
        lookup(30, "PrmStdAdrTyp", "Vorgabe der Adressart neuer Adressen", GroupPerson,
               QString::number(AdrTypPrivat), "VxAdrTyp", "VxAdrTypId", "VxAdrTypBez"),
        lookup(31, "PrmStdKommTyp", "Vorgabe der Art neuer Kommunikationsangaben", GroupPerson,
               QString::number(KommTypPrivat), "VxKommTyp", "VxKommTypId", "VxKommTypBez"),
        lookup(32, "PrmStdIdentTyp", "Vorgabe der Art neuer Ausweise", GroupPerson,
               QString::number(AusweisArtPerso), "VxAusweisArt", "VxAusweisArtId",
               "VxAusweisArtBez"),
        plain(33, "PrmWVLAusweisEnde", "Wiedervorlage beim Ablauf von Ausweisen", Boolean,
              GroupPerson, yes),
        plain(34, "PrmWVAusweisDays", "Wiedervorlage Ausweisablauf: Tage vorher", Integer,
              GroupPerson, QStringLiteral("30")),
        lookup(35, "PrmBezTypEhe", "Beziehungsart der Ehepartner", GroupPerson,
               QString::number(BezTypEhepartner), "VxBezTyp", "VxBezTypId", "VxBezTypBez"),
        lookup(36, "PrmBezTypKind", "Beziehungsart der Kinder", GroupPerson,
               QString::number(BezTypKind), "VxBezTyp", "VxBezTypId", "VxBezTypBez"),
        plain(37, "PrmBetDokBeiPers", "Dokumente der Verträge auch bei der Person zeigen", Boolean,
              GroupPerson, yes),
        plain(38, "PrmEstAutoGen", "Einkommensteuerjahre automatisch anlegen", Boolean,
              GroupEvaluations, yes),
        plain(39, "PrmEStPartner", "Einkommensteuer: Ehepartner gemeinsam veranlagen", Boolean,
              GroupEvaluations, yes),
        plain(40, "PrmWVLVertragEnde", "Wiedervorlage beim Ablauf von Verträgen", Boolean,
              GroupAssets, yes),
        plain(41, "PrmWVLVertragDays", "Wiedervorlage Vertragsablauf: Tage vorher", Integer,
              GroupAssets, QStringLiteral("90")),
        // The yearly limit of flat-rate taxed contributions to direct insurance (§ 40b EStG).
        plain(42, "PrmVersPauschGrenze", "Pauschalierungsgrenze für Versicherungsbeiträge", Float,
              GroupAssets, QStringLiteral("1752")),
        plain(43, "PrmVerzRenteProg", "Rentenlücke: Zinssätze aus der Vermögensprognose", Boolean,
              GroupEvaluations, no),
        plain(44, "PrmKdMappeInhalt", "Auswertungsmappe mit Inhaltsverzeichnis", Boolean,
              GroupEvaluations, yes),
        lookup(45, "PrmKUQWhrg", "Kursquelle für Währungskurse", GroupAssets, {}, "VxKursUpdateDef",
               "VxKUDefId", "VxKUDefBez"),
        lookup(46, "PrmNotizTypSonst", "Notizart der Ergebnisse des Finanzplaners", GroupPerson,
               QString::number(NotizartSonstige), "VxNotizart", "VxNotizartId", "VxNotizartBez"),
        plain(47, "PrmDokShowScanProp", "Scannen: Einstellungen des Scanners anzeigen", Boolean,
              GroupOther, no),
        plain(48, "PrmFPExePfad", "Finanzplaner: Programmdatei", File, GroupInterfaces),
        plain(49, "PrmFPIniPfad", "Finanzplaner: INI-Übergabedatei", File, GroupInterfaces),
        plain(50, "PrmFPInitAll", "Finanzplaner: Übergabedatei immer neu aufbauen", Boolean,
              GroupInterfaces, no),
        plain(51, "PrmFPRefreshAll", "Finanzplaner: beim Aktualisieren alle Werte neu berechnen",
              Boolean, GroupInterfaces, no),
        plain(52, "PrmFPAskRefresh", "Finanzplaner: vor dem Aktualisieren nachfragen", Boolean,
              GroupInterfaces, yes),
        plain(53, "PrmElbeExePfad", "ELBE: Programmdatei", File, GroupInterfaces),
        plain(54, "PrmElbeCsvPfad", "ELBE: CSV-Übergabedatei", File, GroupInterfaces),
        plain(55, "PrmNFVermittler", "NETFONDS: Kennung des Vermittlers", Text, GroupInterfaces),
        plain(56, "PrmNFLoginTypAktiv", "NETFONDS: Anmeldeart mitsenden (1 = ja)", Integer,
              GroupInterfaces, no),
        plain(57, "PrmNFLoginTyp", "NETFONDS: Anmeldeart", Integer, GroupInterfaces),
        plain(58, "PrmTXKfzBenutzer", "Kfz-Vergleich: Benutzername", Text, GroupInterfaces),
        plain(59, "PrmTXKfzPWD", "Kfz-Vergleich: Kennwort", Text, GroupInterfaces),
        plain(60, "PrmTXKfzMVPId", "Kfz-Vergleich: Vermittlernummer", Text, GroupInterfaces),
        lookup(61, "PrmTXKfzFamMarried", "Kfz-Vergleich: Familienstand „verheiratet“",
               GroupInterfaces, {}, "VxPersFamStand", "VxPersFamStandId", "VxPersFamStandBez"),
        lookup(62, "PrmTXKfzFamCV", "Kfz-Vergleich: Familienstand „eingetragene Partnerschaft“",
               GroupInterfaces, {}, "VxPersFamStand", "VxPersFamStandId", "VxPersFamStandBez"),
        lookup(63, "PrmTXKfzFamSingle", "Kfz-Vergleich: Familienstand „ledig“", GroupInterfaces, {},
               "VxPersFamStand", "VxPersFamStandId", "VxPersFamStandBez"),
        lookup(64, "PrmTXKfzFamDivorced", "Kfz-Vergleich: Familienstand „geschieden“",
               GroupInterfaces, {}, "VxPersFamStand", "VxPersFamStandId", "VxPersFamStandBez"),
        lookup(65, "PrmTXKfzFamWidowed", "Kfz-Vergleich: Familienstand „verwitwet“",
               GroupInterfaces, {}, "VxPersFamStand", "VxPersFamStandId", "VxPersFamStandBez"),
        plain(66, "PrmTXKfzSoapEnc", "Kfz-Vergleich: Zeichensatz der Anfrage", Text,
              GroupInterfaces),
    };
}

// Turns both a null and an empty QString into SQL NULL. For example, PrmPrtLogo has no default
// value, so its VxParamWert is stored as NULL.
Variant textOrNull(const QString &text)
{
    return text.isEmpty() ? Var::null() : Variant(text);
}

// Runs over the cached list of seeds, not over a fresh build.
void addSeedRows(CDbSchema &schema)
{
    for (const ParamSeed &seed : ParamSeeds()) {
        // Found again by name among the global rows: a global row a user changed stays as it
        // is, and a user's own row does not stand in for the global one.
        schema.AddSeedRow(ParamTable,
                          {{ParamId, seed.id},
                           {ParamName, seed.name},
                           {ParamBez, seed.description},
                           {ParamTyp, seed.type},
                           {ParamWert, textOrNull(seed.value)},
                           {ParamMitarbId, Var::null()},
                           {ParamGruppe, seed.group},
                           // The administration form lists group 6 only for rows marked 0.
                           {ParamCanModify, seed.group == GroupSystem ? 0 : 1},
                           {ParamLkpObj, textOrNull(seed.lookupTable)},
                           {ParamLkpAttr, textOrNull(seed.lookupKey)},
                           {ParamLkpRslt, textOrNull(seed.lookupResult)}},
                          {ParamName, ParamMitarbId});
    }
    // Users' rows draw their keys above the keys kept for the installation's rows.
    schema.AddSeedRow(CoreSchema::NumberIncTable, {{CoreSchema::NumberIncName, ParamTable},
                                                   {CoreSchema::NumberIncSys, 0},
                                                   {CoreSchema::NumberIncValue, ReservedIds}});
    // Gives the parameter table its display caption.
    AddObjectInfoSeedRows(schema, {{ParamTable, QStringLiteral("Parameter")}});
}

// Every statement of the upgrade passes the same message, which Run receives together with the SQL
// and the bound values.
void exec(CSqlConnection &connection, const QString &sql, const QVariantList &values = {})
{
    connection.Run(sql, values, QStringLiteral("Die Parameter konnten nicht umgestellt werden."));
}

// Returns the first column of the first row, or an invalid QVariant when the query yields no row.
// The callers read an invalid result as "no value".
QVariant singleValue(CSqlConnection &connection, const QString &sql,
                     const QVariantList &values = {})
{
    QSqlQuery query = connection.Run(
        sql, values, QStringLiteral("Die Parameter konnten nicht umgestellt werden."));
    // The aggregate queries below always return one row, so for them an empty table shows up as a
    // NULL value rather than as an invalid QVariant.
    return query.next() ? query.value(0) : QVariant();
}

// SQLite fixes a column's collation when the table is created, and "=" on the column follows
// it: a table made before names compared without regard to case is built anew.
void rebuildWithCaseInsensitiveNames(CSqlConnection &connection, const CDriverInfo &driver,
                                     const CDbSchema &schema)
{
    // The driver is recognised by its class name; every driver other than SQLite leaves the table
    // as it is.
    if (driver.ClassName() != QStringLiteral("CDriverInfoSQLite"))
        return; // MariaDB's tables ignore case already; SQL Server is only written as text
    // SQLite keeps each table's CREATE statement in sqlite_master, and the column collation can be
    // read from that text.
    const QString created = singleValue(connection,
                                        QStringLiteral("SELECT sql FROM sqlite_master WHERE "
                                                       "type = 'table' AND name = ?"),
                                        {ParamTable})
                                .toString();
    // If NOCASE appears anywhere in the stored statement, the table counts as already rebuilt, so
    // running this step again changes nothing.
    if (created.contains(QStringLiteral("NOCASE"), Qt::CaseInsensitive))
        return;
    // The table definition comes from the schema that the caller passes in, which is ParamDbSchema
    // and declares ParamTable.
    const CDbTableDef &table = *schema.FindTable(ParamTable);
    // The columns to copy are those the schema declares, quoted by the driver. The same list
    // serves for both INSERT and SELECT, so each value lands in the column of the same name.
    QStringList columns;
    for (const CDbColumnDef &column : table.Columns())
        columns << driver.QuoteIdentifier(column.name);
    // The old table is first renamed to this name, which frees ParamTable for the new table.
    const QString old = QStringLiteral("VxParam_ohne_NOCASE");
    exec(connection, QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                         .arg(driver.QuoteIdentifier(ParamTable), driver.QuoteIdentifier(old)));
    // The new table is created with only the columns that belong to the schema's current version,
    // and the name column now carries NOCASE.
    exec(connection, driver.CreateTableSql(table, table.ColumnsUpTo(schema.Version())));
    // Rows keep their keys and values during the copy; only the collation of the name column
    // changes.
    exec(connection, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                         .arg(driver.QuoteIdentifier(ParamTable),
                              columns.join(QStringLiteral(", ")), driver.QuoteIdentifier(old)));
    // Dropping the old table also drops its indexes. That frees the index names, so they can be
    // created again on the new table in the next step.
    exec(connection, QStringLiteral("DROP TABLE %1").arg(driver.QuoteIdentifier(old)));
    // The indexes are recreated after the DROP, because an index of the same name would still
    // exist on the renamed table before it.
    for (const CDbIndexDef &index : table.Indexes())
        exec(connection, driver.CreateIndexSql(table, index));
}

// Rows added by hand before the installation brought its own rows may hold keys of the
// reserved range: they move above every key, and the counter above them.
void clearReservedIds(CSqlConnection &connection, const CDriverInfo &driver)
{
    // Identifiers are quoted by the driver, so the same SQL text works on each supported database.
    const QString table = driver.QuoteIdentifier(ParamTable);
    const QString id = driver.QuoteIdentifier(ParamId);
    // MAX over an empty table is NULL, which toLongLong turns into 0.
    const qint64 highest =
        singleValue(connection, QStringLiteral("SELECT MAX(%1) FROM %2").arg(id, table))
            .toLongLong();
    // With no rows, or only keys of zero or below, there is nothing to move, and the counter is
    // left unchanged.
    if (highest <= 0)
        return;
    // Above every key and above the reserved range, so that no moved key meets another.
    exec(connection, QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE %2 <= ?").arg(table, id),
         {std::max<qint64>(highest, ReservedIds), ReservedIds});
    // The highest key after the move, but never below ReservedIds. This is the value the counter
    // must reach.
    const qint64 top = std::max<qint64>(
        ReservedIds,
        singleValue(connection, QStringLiteral("SELECT MAX(%1) FROM %2").arg(id, table))
            .toLongLong());
    using namespace CoreSchema;
    // The counter row is the one named after ParamTable with NumberIncSys 0, the same row that
    // addSeedRows seeds.
    const QString counters = driver.QuoteIdentifier(NumberIncTable);
    const QString where =
        QStringLiteral("%1 = ? AND %2 = 0")
            .arg(driver.QuoteIdentifier(NumberIncName), driver.QuoteIdentifier(NumberIncSys));
    const QVariant current =
        singleValue(connection,
                    QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                        .arg(driver.QuoteIdentifier(NumberIncValue), counters, where),
                    {ParamTable});
    // Without a counter row, one is inserted that starts at top.
    if (!current.isValid()) {
        exec(connection,
             QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, 0, ?)")
                 .arg(counters, driver.QuoteIdentifier(NumberIncName),
                      driver.QuoteIdentifier(NumberIncSys), driver.QuoteIdentifier(NumberIncValue)),
             {ParamTable, top});
    } else if (current.toLongLong() < top) {
        exec(connection,
             QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                 .arg(counters, driver.QuoteIdentifier(NumberIncValue), where),
             {top, ParamTable});
    }
}

} // namespace

// The static local builds the list once, on the first call, and every later call returns the same
// list.
const QList<ParamSeed> &ParamSeeds()
{
    static const QList<ParamSeed> seeds = buildSeeds();
    return seeds;
}

// Version 2 covers both the NOCASE name column and the seeded global rows.
CDbSchema ParamDbSchema()
{
    CDbSchema schema(Module, 2);
    // Names compare without regard to letter case on every database, as MariaDB does anyway.
    schema.AddTable(ParamTable)
        .Column({.name = ParamId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ParamName, .type = CDbType::Text(50), .notNull = true, .ignoreCase = true})
        .Column({.name = ParamBez, .type = CDbType::Text(255)})
        .Column({.name = ParamTyp, .type = CDbType::Integer()})
        .Column({.name = ParamWert, .type = CDbType::Text(255)})
        .Column({.name = ParamMitarbId, .type = CDbType::Integer()})
        .Column({.name = ParamGruppe, .type = CDbType::Integer()})
        .Column({.name = ParamCanModify, .type = CDbType::Integer()})
        .Column({.name = ParamLkpObj, .type = CDbType::Text(50)})
        .Column({.name = ParamLkpAttr, .type = CDbType::Text(50)})
        .Column({.name = ParamLkpRslt, .type = CDbType::Text(50)})
        .PrimaryKey({ParamId})
        .Index(QStringLiteral("VxParam_VxParamName"), {ParamName});

    // Version 2: names without regard to case, and the parameters' global rows.
    schema.AddUpgradeStep(2, [](CSqlConnection &connection, const CDriverInfo &driver) {
        // ParamDbSchema is called again here only when the upgrade runs, not while the schema is
        // being built, so the two calls do not recurse endlessly.
        rebuildWithCaseInsensitiveNames(connection, driver, ParamDbSchema());
        // Runs after the rebuild, so the keys are moved in the table that is finally kept.
        clearReservedIds(connection, driver);
    });
    // The seed rows are added once the table and the upgrade step are declared.
    addSeedRows(schema);
    return schema;
}

// Registers a freshly built schema, including its upgrade step and seed rows.
void RegisterParamDbSchema()
{
    RegisterDbSchema(ParamDbSchema());
}
