/*
 * Tests the persons module's database setup. Golden files are compared with the CREATE statements
 * that six schemas emit for each SQL dialect. The parameter seed list is checked for consistency,
 * and the source tree is scanned for "Prm" literals that have no seeded row. A fresh database, a
 * database upgraded from an older VxParam table and the pension-date view are each checked on
 * every database kind that VxTestDatabases::addRows supplies. Slots that must keep their database
 * outside a local scope store it in m_db, and cleanup releases it after each test row.
 */
#include "PersonsTestDatabase.h"
#include "sql/CDriverInfo.h"
#include "table/CNumberCounter.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

using namespace ParamSchema;

// The persons module's tables as each database gets them, and the rows a database starts with:
// every parameter the program reads, the euro, the coded master tables.
class TestPersonsSeeds : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any slot, so golden can then ask CreateDriverInfo for a dialect by its
    // driver name.
    void initTestCase() { RegisterDriverInfoClasses(); }
    // Drops the database held by the upgrade and pension tests so that the next data row builds
    // its own; freshDatabaseHoldsTheRows uses a local database instead.
    void cleanup() { m_db.reset(); }

    void golden_data();
    void golden();
    void parameterSeedsAreSound();
    void everyNameTheCodeReadsHasARow();
    void freshDatabaseHoldsTheRows_data() { VxTestDatabases::addRows(); }
    void freshDatabaseHoldsTheRows();
    void upgradeAddsRowsAndKeepsUserChanges_data() { VxTestDatabases::addRows(); }
    void upgradeAddsRowsAndKeepsUserChanges();
    void pensionDatesFollowTheStatutoryAge_data() { VxTestDatabases::addRows(); }
    void pensionDatesFollowTheStatutoryAge();

private:
    // Set only by upgradeAddsRowsAndKeepsUserChanges and pensionDatesFollowTheStatutoryAge; it
    // stays null otherwise.
    std::unique_ptr<VxTestAppDatabase> m_db;
};

void TestPersonsSeeds::golden_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("file");
    // Each row pairs a driver with its golden file, e.g. "MSSQL" with "mssql-create.sql".
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver)
            << driver << QString::fromLatin1(driver).toLower() + "-create.sql";
}

void TestPersonsSeeds::golden()
{
    QFETCH(QString, driver);
    QFETCH(QString, file);
    auto dialect = CreateDriverInfo(nullptr, driver);
    QStringList statements;
    // The schemas are emitted in this fixed order, and the golden files hold the same order, so
    // reordering the list changes the text and fails every row.
    for (const CDbSchema &schema : {ParamDbSchema(), CurrencyDbSchema(), MasterDataDbSchema(),
                                    PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema()})
        statements << schema.CreateStatements(*dialect);
    // Statements are separated by ";" and a blank line, and the last one ends in ";\n", so a
    // golden file must end with exactly one newline after its final semicolon.
    const QString actual = statements.join(QStringLiteral(";\n\n")) + QStringLiteral(";\n");
    const QString path = QFINDTESTDATA(QStringLiteral("data/schema/") + file);
    QFile golden(path);
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(file));
    if (actual != QString::fromUtf8(golden.readAll())) {
        QFile out(QDir::temp().filePath(file + QStringLiteral(".actual")));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
        QFAIL(qPrintable(QStringLiteral("differs from %1, see %2").arg(path, out.fileName())));
    }
}

void TestPersonsSeeds::parameterSeedsAreSound()
{
    QSet<QString> names;
    QSet<int> ids;
    for (const ParamSeed &seed : ParamSeeds()) {
        const QString what = seed.name;
        QVERIFY2(seed.name.startsWith(QStringLiteral("Prm")), qPrintable(what));
        // Names are compared lowercased, so "PrmX" and "prmx" count as the same parameter.
        QVERIFY2(!names.contains(seed.name.toLower()), qPrintable(what + " twice"));
        names.insert(seed.name.toLower());
        // Ids must be unique and lie in 1..ReservedIds, the range above which the VxParam counter
        // starts on a fresh database.
        QVERIFY2(!ids.contains(seed.id) && seed.id >= 1 && seed.id <= ReservedIds,
                 qPrintable(what));
        ids.insert(seed.id);
        QVERIFY2(!seed.description.isEmpty(), qPrintable(what));
        QVERIFY2(seed.group >= GroupPerson && seed.group <= GroupSystem, qPrintable(what));
        QVERIFY2(seed.type >= VxParam::TypeInteger && seed.type <= VxParam::TypeFloat,
                 qPrintable(what));
        // Kinds of a lookup table are texts naming the key column and the shown column.
        if (!seed.lookupTable.isEmpty())
            QVERIFY2(seed.type == VxParam::TypeText && !seed.lookupKey.isEmpty() &&
                         !seed.lookupResult.isEmpty(),
                     qPrintable(what));
        try {
            // CheckParamValue reports a value that does not fit its type by throwing VxError,
            // which is turned into a failure naming the parameter.
            if (!seed.value.isEmpty()) // stored as Null, which every type takes
                CheckParamValue(seed.value, seed.type);
        } catch (const VxError &) {
            QFAIL(qPrintable(what + ": value does not fit its type"));
        }
        // A typed read finds every non-empty value of the installation set.
        if (!seed.value.isEmpty() && seed.type == VxParam::TypeBoolean)
            QVERIFY2(ParamValueToBool(seed.value).has_value(), qPrintable(what));
        // A value that passes CheckParamValue must also read back through the typed reader; an
        // empty optional here means the reader would treat the seeded value as missing.
        if (!seed.value.isEmpty() && seed.type == VxParam::TypeInteger)
            QVERIFY2(ParamValueToInt(seed.value).has_value(), qPrintable(what));
        if (!seed.value.isEmpty() && seed.type == VxParam::TypeFloat)
            QVERIFY2(ParamValueToFloat(seed.value).has_value(), qPrintable(what));
    }
    // freshDatabaseHoldsTheRows relies on this seed being present with VxParamCanModify 0.
    QVERIFY(names.contains(QStringLiteral("prmrestricttouser")));
    // The administration form shows group 6 only for rows marked 0, and only group 6 there.
    const CDbSchema schema = ParamDbSchema();
    // Walks the rows as the schema will insert them rather than ParamSeeds, and skips rows of
    // other tables.
    for (const CDbSeedRow &row : schema.SeedRows()) {
        if (row.table != ParamTable)
            continue;
        // Columns and values are parallel lists, so each value is found at its column's position.
        const int group = row.values.at(row.columns.indexOf(ParamGruppe)).toInt();
        const int canModify = row.values.at(row.columns.indexOf(ParamCanModify)).toInt();
        // A row of group GroupSystem must be marked 0, and a row of any other group must be marked
        // 1.
        QCOMPARE(canModify, group == GroupSystem ? 0 : 1);
    }
}

// Every "Prm..." text in the program's sources names a parameter with a global row.
void TestPersonsSeeds::everyNameTheCodeReadsHasARow()
{
    // The lookup is case-sensitive: a literal must match a seed name exactly, letter case
    // included.
    QSet<QString> seeded;
    for (const ParamSeed &seed : ParamSeeds())
        seeded.insert(seed.name);
    // A match needs a quote, "Prm", an uppercase letter and then letters only up to the closing
    // quote. Names with digits or underscores, and names built at runtime, are not seen.
    const QRegularExpression literal(QStringLiteral("\"(Prm[A-Z][A-Za-z]*)\""));
    const QDir root(QStringLiteral(VX_SOURCE_DIR));
    QStringList missing;
    int files = 0;
    // Only these five top-level folders are scanned, recursively, and only their .cpp and .h
    // files.
    for (const char *folder : {"platform", "core", "persons", "ui", "app"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QString text = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch &m : literal.globalMatch(text))
                if (!seeded.contains(m.captured(1)))
                    missing << m.captured(1) + u' ' + file.fileName();
        }
    }
    // Guards against a wrong source root: with no files read, missing would stay empty and the
    // test would pass without checking anything.
    QVERIFY(files > 50);
    // Each entry holds the name and the file it was found in, one per line of the failure message.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

void TestPersonsSeeds::freshDatabaseHoldsTheRows()
{
    QFETCH(QString, dbKind);
    auto db = std::make_unique<PersonsTestDatabase>(dbKind);
    const auto count = [&](const QString &sql) { return db->value(sql).toInt(); };
    // Only global rows, those without a user id, are counted, one per seed. The next query
    // confirms that no name occurs twice.
    QCOMPARE(count("SELECT COUNT(*) FROM VxParam WHERE VxParamMitarbId IS NULL"),
             int(ParamSeeds().size()));
    QCOMPARE(count("SELECT COUNT(*) FROM (SELECT VxParamName FROM VxParam "
                   "GROUP BY VxParamName HAVING COUNT(*) > 1) d"),
             0);
    // Read for user 7, the seeded global values come back: EUR for the index currency and an empty
    // text for PrmTXKfzPWD.
    QCOMPARE(GetParamValue("PrmIdxWhrg", 7), Variant(QStringLiteral("EUR")));
    QCOMPARE(GetParamValue("PrmTXKfzPWD", 7), Variant(QString()));
    QCOMPARE(db->value("SELECT VxParamCanModify FROM VxParam WHERE VxParamName = "
                       "'PrmRestrictToUser'")
                 .toInt(),
             0);
    QCOMPARE(db->value("SELECT VxParamLkpObj FROM VxParam WHERE VxParamName = 'PrmBezTypKind'")
                 .toString(),
             QStringLiteral("VxBezTyp"));
    // The counter starts at ReservedIds, so keys handed out later lie above every seeded id.
    QCOMPARE(db->value("SELECT BsNumberIncValue FROM BsNumberInc WHERE BsNumberIncName = "
                       "'VxParam'")
                 .toInt(),
             ReservedIds);

    QCOMPARE(GetIndexCurrencyId(), Variant(1));
    QCOMPARE(db->value("SELECT VxWhrgBez FROM VxWhrg WHERE VxWhrgKuerzel = 'EUR'").toString(),
             QStringLiteral("Euro"));
    // Ids 1 and 5 bound the intervals at 0 and 12 months. The self-join below checks that each
    // later id has more months than the one before.
    QCOMPARE(db->value("SELECT COUNT(*) FROM VxIntervall").toInt(), 5);
    QCOMPARE(db->value("SELECT VxIntervallAnzMon FROM VxIntervall WHERE VxIntervallId = 1").toInt(),
             0);
    QCOMPARE(db->value("SELECT VxIntervallAnzMon FROM VxIntervall WHERE VxIntervallId = 5").toInt(),
             12);
    // Only the single payment lies under a month; the others grow with their id.
    QCOMPARE(count("SELECT COUNT(*) FROM VxIntervall a JOIN VxIntervall b ON b.VxIntervallId = "
                   "a.VxIntervallId + 1 WHERE b.VxIntervallAnzMon <= a.VxIntervallAnzMon"),
             0);
    QCOMPARE(count("SELECT COUNT(*) FROM VxBeteiligungsArt"), 12);
    QCOMPARE(count("SELECT COUNT(*) FROM VxBeteiligungsArtGrp"), 3);
    QCOMPARE(
        db->value("SELECT VxBetTypClsName FROM VxBeteiligungsArt WHERE VxBetTypId = 10").toString(),
        QStringLiteral("VxPersEASonst"));
    // A participation kind without a class name is stored as NULL.
    QVERIFY(
        db->value("SELECT VxBetTypClsName FROM VxBeteiligungsArt WHERE VxBetTypId = 6").isNull());
    QCOMPARE(db->value("SELECT VxBetTypGrpId FROM VxBeteiligungsArt WHERE VxBetTypId = 2").toInt(),
             2);
    QCOMPARE(count("SELECT COUNT(*) FROM VxRisikoklasse"), 5);
    QCOMPARE(count("SELECT COUNT(*) FROM VxEASonstGruppe"), 14);
    QCOMPARE(count("SELECT COUNT(*) FROM VxEASonstGruppe WHERE VxEASonstGrpArt = 2"), 5);
    QCOMPARE(count("SELECT COUNT(*) FROM VxKursUpdateWert WHERE VxKUWertKurzbez IN "
                   "('AP', 'RP', 'WHRG')"),
             3);
    // Each of these four object names must have exactly one description row.
    QCOMPARE(count("SELECT COUNT(*) FROM BsObjectInfo WHERE BsObjectInfoObjName IN "
                   "('VxParam', 'VxWhrg', 'VxWhrgKurs', 'VxFremdschluessel')"),
             4);

    // The kinds the parameters name by id, and the rows later modules expect by name.
    const auto text = [&](const QString &sql) { return db->value(sql).toString(); };
    QCOMPARE(text(QStringLiteral("SELECT VxAdrTypBez FROM VxAdrTyp WHERE VxAdrTypId = %1")
                      .arg(AdrTypPrivat)),
             QStringLiteral("privat"));
    QCOMPARE(text("SELECT VxAdrTypBez FROM VxAdrTyp WHERE VxAdrTypId = 2"),
             QStringLiteral("geschäftlich"));
    QCOMPARE(text(QStringLiteral("SELECT VxKommTypBez FROM VxKommTyp WHERE VxKommTypId = %1")
                      .arg(KommTypPrivat)),
             QStringLiteral("privat"));
    QCOMPARE(text("SELECT VxKommTypBez FROM VxKommTyp WHERE VxKommTypId = 2"),
             QStringLiteral("geschäftlich"));
    // The default address and communication type parameters hold the ids as text, so they are
    // compared with QString::number.
    QCOMPARE(GetParamValue("PrmStdAdrTyp", 7), Variant(QString::number(AdrTypPrivat)));
    QCOMPARE(GetParamValue("PrmStdKommTyp", 7), Variant(QString::number(KommTypPrivat)));
    QCOMPARE(count("SELECT COUNT(*) FROM VxWVLArt WHERE VxWVLArtId IN (1, 5, 7)"), 3);
    QCOMPARE(text("SELECT VxWVLArtBez FROM VxWVLArt WHERE VxWVLArtId = 1"),
             QStringLiteral("Geburtstag"));
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersPrio"), 3);
    QCOMPARE(text("SELECT VxLandBez FROM VxLand WHERE VxLandId = 1"),
             QStringLiteral("Deutschland"));
    QCOMPARE(count("SELECT COUNT(*) FROM VxLand WHERE VxLandBez IN ('Österreich', 'Schweiz', "
                   "'Frankreich', 'Vereinigte Staaten', 'Türkei', 'Polen')"),
             6);
    QCOMPARE(count("SELECT COUNT(*) FROM (SELECT VxLandBez FROM VxLand GROUP BY VxLandBez "
                   "HAVING COUNT(*) > 1) d"),
             0);
    QCOMPARE(count("SELECT COUNT(*) FROM BsObjectInfo WHERE BsObjectInfoObjName IN "
                   "('VxPersAdr', 'VxPersKto', 'VxBenutzerWVL', 'VxBenutzerWVLErl')"),
             4);

    // The person's lookups, and the kinds the parameters of notes, identity documents and
    // relations name.
    QCOMPARE(text("SELECT VxPersTypBez FROM VxPersonTyp WHERE VxPersTypId = 2"),
             QStringLiteral("Firma"));
    // Each of these lookup tables needs at least three rows; the table name serves as the failure
    // message.
    for (const char *table :
         {"VxAnrede", "VxTitel", "VxPersFamStand", "VxPersGueterstand", "VxPersQuelle"})
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) >= 3, table);
    // Reads a parameter's value for user 7 as an id and returns the description of the row with
    // that id. The first arg fills %1 to %3 with column and table names, and the second fills %4.
    // If PrmBezTypEhe held "1", the query would be SELECT VxBezTypBez FROM VxBezTyp WHERE
    // VxBezTypId = 1.
    const auto named = [&](const char *param, const char *table, const char *id, const char *bez) {
        // An empty or non-numeric value becomes 0, which selects no row and gives an empty text,
        // so the comparison fails.
        const int value = GetParamValue(QString::fromLatin1(param), 7).toString().toInt();
        return text(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                        .arg(QLatin1String(bez), QLatin1String(table), QLatin1String(id))
                        .arg(value));
    };
    QCOMPARE(named("PrmBezTypEhe", "VxBezTyp", "VxBezTypId", "VxBezTypBez"),
             QStringLiteral("Ehepartner"));
    QCOMPARE(named("PrmBezTypKind", "VxBezTyp", "VxBezTypId", "VxBezTypBez"),
             QStringLiteral("Kind"));
    QCOMPARE(named("PrmNotizTypAnschreiben", "VxNotizart", "VxNotizartId", "VxNotizartBez"),
             QStringLiteral("Anschreiben"));
    QCOMPARE(named("PrmNotizTypEMail", "VxNotizart", "VxNotizartId", "VxNotizartBez"),
             QStringLiteral("E-Mail"));
    QCOMPARE(named("PrmStdIdentTyp", "VxAusweisArt", "VxAusweisArtId", "VxAusweisArtBez"),
             QStringLiteral("Personalausweis"));
    // The person is archived with its dependants.
    QCOMPARE(count("SELECT COUNT(*) FROM BsObjectInfo WHERE BsObjectInfoObjFlags = 2 AND "
                   "BsObjectInfoObjName IN ('VxPerson', 'VxPersAdr', 'VxPersKomm', "
                   "'VxPersIdent', 'VxPersOrdMrkml', 'VxPersSonst')"),
             6);
    QCOMPARE(count("SELECT COUNT(*) FROM BsObjectInfo WHERE BsObjectInfoObjName IN "
                   "('VxEStVeranlagung', 'VxPersEStVeranlagung', 'VxPersNotiz', "
                   "'VxPersNotizAnhang', 'VxPersNotizAnhangTemp', 'VxPersBez')"),
             6);
}

// A database made before the parameters had rows of their own: the upgrade brings them,
// leaves a global row a user set, moves hand-made keys out of the reserved range and, on
// SQLite, rebuilds the table so that names compare without regard to letter case.
void TestPersonsSeeds::upgradeAddsRowsAndKeepsUserChanges()
{
    QFETCH(QString, dbKind);
    // Describes VxParam as version 1 of the module: the same columns and the name index, but no
    // seed rows.
    CDbSchema version1(Module, 1);
    version1.AddTable(ParamTable)
        .Column({.name = ParamId, .type = CDbType::Integer(), .notNull = true})
        .Column({.name = ParamName, .type = CDbType::Text(50), .notNull = true})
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
    // Built from the core schema and version1 alone, so VxParam exists but is empty until the two
    // inserts below.
    m_db = std::make_unique<VxTestAppDatabase>(dbKind, QList<CDbSchema>{CoreDbSchema(), version1});
    // Two hand-made rows inside the reserved id range: a global PrmWVLDays with key 1, and user
    // 7's own PrmIdxWhrg with key 3.
    QVERIFY(m_db->exec({"INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert) "
                        "VALUES (1, 'PrmWVLDays', 0, '7')",
                        "INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, "
                        "VxParamMitarbId) VALUES (3, 'PrmIdxWhrg', 2, 'CHF', 7)"}));

    // Replaces the registered schemas with the current persons schemas. The checks right after
    // Connect expect the upgrade to have run by then.
    ClearDbSchemas();
    for (const CDbSchema &schema : personsSchemas())
        RegisterDbSchema(schema);
    GetAppManager()->Connect(true, 0);
    GetAppManager()->SetCurrentUser(std::make_unique<PersonsTestUser>(7));

    const auto count = [&](const QString &sql) { return m_db->value(sql).toInt(); };
    // Afterwards every seed has a global row, and the existing global PrmWVLDays is counted once,
    // not added again.
    QCOMPARE(count("SELECT COUNT(*) FROM VxParam WHERE VxParamMitarbId IS NULL"),
             int(ParamSeeds().size()));
    // User 8 has no row of its own and reads the global 7 the user set, not a seeded value. User 7
    // keeps CHF, and user 8 reads the seeded EUR.
    QCOMPARE(GetParamValue("PrmWVLDays", 8), Variant(QStringLiteral("7")));
    QCOMPARE(GetParamValue("PrmIdxWhrg", 7), Variant(QStringLiteral("CHF")));
    QCOMPARE(GetParamValue("PrmIdxWhrg", 8), Variant(QStringLiteral("EUR")));
    // No user row of these two names is left with a key up to 1000.
    QCOMPARE(count("SELECT COUNT(*) FROM VxParam WHERE VxParamName IN ('PrmWVLDays', "
                   "'PrmIdxWhrg') AND VxParamId <= 1000 AND VxParamMitarbId IS NOT NULL"),
             0);
    // User 7's only row now has key 1003, and the counter has reached at least that.
    QCOMPARE(count("SELECT VxParamId FROM VxParam WHERE VxParamMitarbId = 7"), 1003);
    QVERIFY(m_db->value("SELECT BsNumberIncValue FROM BsNumberInc WHERE BsNumberIncName = "
                        "'VxParam'")
                .toInt() >= 1003);
    // The lowercase name still finds the row, which shows that names compare regardless of letter
    // case after the upgrade.
    QCOMPARE(GetParamValue("prmwvldays", 8), Variant(QStringLiteral("7")));
    // The next number follows directly on the moved key.
    QCOMPARE(GetNextNumber(ParamTable), 1004);
}

// The view of the pension dates on each database: the statutory age by birth year, the first
// of the month after the day before the birthday at that age, and 20 years of pension.
void TestPersonsSeeds::pensionDatesFollowTheStatutoryAge()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    // birth date (empty: none), retirement, pension end
    const QList<std::tuple<QString, QString, QString>> cases{
        {"1946-06-15", "2011-07-01", "2031-07-01"}, // 65
        {"1946-06-01", "2011-06-01", "2031-06-01"}, // birthday on the 1st: that month
        {"1947-01-01", "2012-02-01", "2032-02-01"}, // 65 and 1 month
        {"1952-12-31", "2018-07-01", "2038-07-01"}, // 65 and 6 months, from a month's end
        {"1958-07-15", "2024-08-01", "2044-08-01"}, // 66
        {"1959-01-02", "2025-04-01", "2045-04-01"}, // 66 and 2 months
        {"1960-05-01", "2026-09-01", "2046-09-01"}, // 66 and 4 months, on the 1st
        {"1963-03-10", "2030-02-01", "2050-02-01"}, // 66 and 10 months
        {"1964-01-01", "2031-01-01", "2051-01-01"}, // 67
        {"1990-03-02", "2057-04-01", "2077-04-01"}, // 67
        {"", "", ""},                               // no birth date
    };
    QStringList statements;
    // Each case becomes a person whose id is its index plus one. An empty birth date is inserted
    // as NULL rather than '', so the view sees no date.
    for (int i = 0; i < cases.size(); ++i) {
        const QString birth = std::get<0>(cases[i]);
        statements << QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonGebTag) VALUES "
                                     "(%1, %2)")
                          .arg(i + 1)
                          .arg(birth.isEmpty() ? QStringLiteral("NULL") : u'\'' + birth + u'\'');
    }
    QVERIFY(m_db->exec(statements));

    QSqlQuery query(m_db->db());
    // Ordered by id so that the rows line up with the cases by position.
    QVERIFY(query.exec("SELECT VxPersonId, VxPersRenteneintritt, VxPersRentenende FROM "
                       "VxVwPersRentendaten ORDER BY VxPersonId"));
    // A NULL date becomes an empty text, matching the empty expectations of the last case.
    const auto date = [](const QVariant &value) {
        return value.isNull() ? QString() : value.toDate().toString(Qt::ISODate);
    };
    int row = 0;
    while (query.next()) {
        // Checked before cases[row] is read, so an extra row fails the test instead of reading
        // past the list.
        QVERIFY(row < cases.size());
        const auto &[birth, retirement, end] = cases[row];
        QCOMPARE(query.value(0).toInt(), row + 1);
        // Example: born 1946-06-01 at age 65, the birthday falls on 2011-06-01. The day before is
        // 2011-05-31, and the first of the following month is 2011-06-01, the retirement date. The
        // end lies 20 years later, on 2031-06-01.
        QVERIFY2(date(query.value(1)) == retirement,
                 qPrintable(birth + " " + date(query.value(1))));
        QVERIFY2(date(query.value(2)) == end, qPrintable(birth + " " + date(query.value(2))));
        ++row;
    }
    // Confirms that the view returned exactly one row per case, which the loop alone cannot detect
    // if rows are missing.
    QCOMPARE(row, cases.size());
}

QTEST_GUILESS_MAIN(TestPersonsSeeds)

#include "tst_personsseeds.moc"
