// Schema descriptions: the DDL per dialect against golden files, the checks of faulty
// descriptions, and installing and upgrading on SQLite and MariaDB.
#include "VxError.h"
#include "VxGoldenFile.h"
#include "VxTestDatabases.h"
#include "sql/CDbSchema.h"
#include "sql/CDriverInfo.h"
#include "sql/CSchemaInstaller.h"
#include "sql/CoreSchema.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

// A customer with accounts and (from version 2) bookings: every column kind, a two-column
// key, foreign keys declared before the table they refer to, and what version 2 adds.
CDbSchema demoSchema(int version, const CDbSchema::UpgradeStep &step = {})
{
    CDbSchema schema(QStringLiteral("Demo"), version);
    schema.AddTable(QStringLiteral("VxDemoKonto"))
        .Column({.name = "VxDemoKontoKundeId", .type = CDbType::Integer(), .notNull = true})
        .Column({.name = "VxDemoKontoNr", .type = CDbType::Text(20), .notNull = true})
        .Column({.name = "VxDemoKontoSaldo", .type = CDbType::Money()})
        .PrimaryKey({"VxDemoKontoKundeId", "VxDemoKontoNr"})
        .ForeignKey({.name = "FK_VxDemoKonto_Kunde",
                     .columns = {"VxDemoKontoKundeId"},
                     .refTable = "VxDemoKunde",
                     .refColumns = {"VxDemoKundeId"},
                     .onUpdate = CDbFkRule::Cascade,
                     .onDelete = CDbFkRule::Cascade});
    CDbTableDef &kunde = schema.AddTable(QStringLiteral("VxDemoKunde"));
    kunde.Column({.name = "VxDemoKundeId", .type = CDbType::Integer(), .notNull = true})
        .Column({.name = "VxDemoKundeName", .type = CDbType::Text(80), .notNull = true})
        .Column({.name = "VxDemoKundeNummer", .type = CDbType::BigInt()})
        .Column({.name = "VxDemoKundeNotiz", .type = CDbType::Memo()})
        .Column({.name = "VxDemoKundeSaldo",
                 .type = CDbType::Money(),
                 .notNull = true,
                 .defaultValue = 0})
        .Column({.name = "VxDemoKundeZins",
                 .type = CDbType::Decimal(7, 3),
                 .defaultValue = Var::fromMoney(Money::fromUnits(12340))})
        .Column({.name = "VxDemoKundeFaktor", .type = CDbType::Double(), .defaultValue = 0.5})
        .Column({.name = "VxDemoKundeGeburt",
                 .type = CDbType::Date(),
                 .defaultValue = QDate(1900, 1, 31)})
        .Column({.name = "VxDemoKundeGeaendert", .type = CDbType::DateTime()})
        .Column({.name = "VxDemoKundeAktiv",
                 .type = CDbType::Boolean(),
                 .notNull = true,
                 .defaultValue = true})
        .Column({.name = "VxDemoKundeLand",
                 .type = CDbType::Text(40),
                 .defaultValue = QString::fromUtf8("Côte d'Ivoire")})
        .Column({.name = "VxDemoKundeFoto", .type = CDbType::Blob()})
        .PrimaryKey({"VxDemoKundeId"})
        .Index("IX_VxDemoKunde_Name", {"VxDemoKundeName", "VxDemoKundeGeburt"});
    if (version >= 2) {
        kunde.Column({.name = "VxDemoKundeEmail", .type = CDbType::Text(120), .since = 2})
            .Column({.name = "VxDemoKundeStatus",
                     .type = CDbType::Integer(),
                     .notNull = true,
                     .defaultValue = 1,
                     .since = 2})
            .UniqueIndex("UX_VxDemoKunde_Email", {"VxDemoKundeEmail"}, 2);
        schema.AddTable(QStringLiteral("VxDemoBuchung"), 2)
            .Column({.name = "VxDemoBuchungId", .type = CDbType::BigInt(), .notNull = true})
            .Column({.name = "VxDemoBuchungKundeId", .type = CDbType::Integer(), .notNull = true})
            .Column({.name = "VxDemoBuchungKontoNr", .type = CDbType::Text(20), .notNull = true})
            .Column({.name = "VxDemoBuchungBetrag", .type = CDbType::Money(), .notNull = true})
            .Column({.name = "VxDemoBuchungDatum", .type = CDbType::Date(), .notNull = true})
            .PrimaryKey({"VxDemoBuchungId"})
            .ForeignKey({.name = "FK_VxDemoBuchung_Konto",
                         .columns = {"VxDemoBuchungKundeId", "VxDemoBuchungKontoNr"},
                         .refTable = "VxDemoKonto",
                         .refColumns = {"VxDemoKontoKundeId", "VxDemoKontoNr"}})
            .Index("IX_VxDemoBuchung_Datum", {"VxDemoBuchungDatum"});
        if (step)
            schema.AddUpgradeStep(2, step);
    }
    return schema;
}

QString sqlScript(const QStringList &statements)
{
    return statements.join(QStringLiteral(";\n\n")) + QStringLiteral(";\n");
}

QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

std::unique_ptr<CDriverInfo> dialectOf(const VxTestDb &db)
{
    return CreateDriverInfo(nullptr,
                            db.isMariaDb() ? QStringLiteral("MySQL") : QStringLiteral("SQLite"));
}

// Tables with their columns, to see that a repeated installation leaves the database alone.
QStringList catalogue(const QSqlDatabase &db)
{
    QStringList tables = db.tables(QSql::Tables);
    tables.sort(Qt::CaseInsensitive);
    QStringList lines;
    for (const QString &table : tables)
        lines << table + u':' + columnsOf(db, table).join(u',');
    return lines;
}

} // namespace

class TestCDbSchema : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }

    void golden_data();
    void golden();
    void faultyDescriptions_data();
    void faultyDescriptions();

    void installFresh_data() { VxTestDatabases::addRows(); }
    void installFresh();
    void upgradeAddsWhatIsNew_data() { VxTestDatabases::addRows(); }
    void upgradeAddsWhatIsNew();
    void failedUpgradeCanBeFinished_data() { VxTestDatabases::addRows(); }
    void failedUpgradeCanBeFinished();
    void newerDatabaseIsRefused_data() { VxTestDatabases::addRows(); }
    void newerDatabaseIsRefused();
    void registeredModulesInOrder();
    void seedRowsOnCreateAndUpgrade_data() { VxTestDatabases::addRows(); }
    void seedRowsOnCreateAndUpgrade();
    void frameworkSeedRows_data() { VxTestDatabases::addRows(); }
    void frameworkSeedRows();
};

void TestCDbSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("upgradeTo"); // 0: fresh database
    QTest::addColumn<QString>("file");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"}) {
        const QString name = QString::fromLatin1(driver).toLower();
        QTest::addRow("%s create", driver) << driver << 0 << name + "-create.sql";
        QTest::addRow("%s upgrade to 2", driver) << driver << 2 << name + "-upgrade-2.sql";
    }
}

void TestCDbSchema::golden()
{
    QFETCH(QString, driver);
    QFETCH(int, upgradeTo);
    QFETCH(QString, file);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const CDbSchema schema = demoSchema(2);
    const QString actual =
        sqlScript(upgradeTo == 0 ? schema.CreateStatements(*dialect)
                                 : schema.UpgradeStatements(*dialect, upgradeTo));
    const QString difference =
        VxGoldenDifference(actual, QFINDTESTDATA(QStringLiteral("data/schema/") + file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCDbSchema::faultyDescriptions_data()
{
    using Build = std::function<void(CDbSchema &)>;
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("message");

    const auto id = [](const char *name) {
        return CDbColumnDef{.name = name, .type = CDbType::Integer(), .notNull = true};
    };
    QTest::newRow("letter case rule on a number") << Build([](CDbSchema &s) {
        s.AddTable("T").Column(
            {.name = "N", .type = CDbType::Integer(), .notNull = true, .ignoreCase = true});
    }) << "„T.N“ ist kein Text";
    QTest::newRow("nullable key column") << Build([](CDbSchema &s) {
        s.AddTable("T").Column({.name = "Id", .type = CDbType::Integer()}).PrimaryKey({"Id"});
    }) << "„T.Id“ muss NOT NULL sein";
    QTest::newRow("later NOT NULL column without default") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "Neu", .type = CDbType::Integer(), .notNull = true, .since = 2});
    }) << "braucht als NOT NULL-Spalte einen Vorgabewert";
    QTest::newRow("name that would need quoting") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column({.name = "Na\"me", .type = CDbType::Memo()});
    }) << "„Na\"me“ ist kein zulässiger Name";
    QTest::newRow("index on unknown column")
        << Build([id](CDbSchema &s) { s.AddTable("T").Column(id("Id")).Index("IX_T", {"Fehlt"}); })
        << "unbekannte Spalte „T.Fehlt“";
    QTest::newRow("index on a memo") << Build([id](CDbSchema &s) {
        s.AddTable("T")
            .Column(id("Id"))
            .Column({.name = "M", .type = CDbType::Memo()})
            .Index("IX_T", {"M"});
    }) << "kein Memo- oder Binärfeld";
    QTest::newRow("default of another type") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "D", .type = CDbType::Date(), .defaultValue = "31.12.2000"});
    }) << "Vorgabewert, der nicht zu ihrem Typ passt";
    QTest::newRow("default longer than the text") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "K", .type = CDbType::Text(2), .defaultValue = "abc"});
    }) << "Vorgabewert, der nicht zu ihrem Typ passt";
    QTest::newRow("foreign key to unknown column") << Build([id](CDbSchema &s) {
        s.AddTable("P").Column(id("Id")).PrimaryKey({"Id"});
        s.AddTable("C").Column(id("PId")).ForeignKey(
            {.name = "FK_C", .columns = {"PId"}, .refTable = "P", .refColumns = {"Nr"}});
    }) << "unbekannte Spalte „P.Nr“";
    QTest::newRow("SET NULL on a NOT NULL column") << Build([id](CDbSchema &s) {
        s.AddTable("P").Column(id("Id")).PrimaryKey({"Id"});
        s.AddTable("C").Column(id("PId")).ForeignKey({.name = "FK_C",
                                                      .columns = {"PId"},
                                                      .refTable = "P",
                                                      .refColumns = {"Id"},
                                                      .onDelete = CDbFkRule::SetNull});
    }) << "setzt die NOT NULL-Spalte „PId“ auf NULL";
    QTest::newRow("foreign keys in a circle") << Build([id](CDbSchema &s) {
        s.AddTable("A").Column(id("Id")).Column(id("BId")).PrimaryKey({"Id"}).ForeignKey(
            {.name = "FK_A", .columns = {"BId"}, .refTable = "B", .refColumns = {"Id"}});
        s.AddTable("B").Column(id("Id")).Column(id("AId")).PrimaryKey({"Id"}).ForeignKey(
            {.name = "FK_B", .columns = {"AId"}, .refTable = "A", .refColumns = {"Id"}});
    }) << "bilden einen Kreis";
    QTest::newRow("table twice in other case") << Build([id](CDbSchema &s) {
        s.AddTable("Tab").Column(id("Id"));
        s.AddTable("TAB").Column(id("Id"));
    }) << "„TAB“ ist doppelt beschrieben";
    QTest::newRow("index name used by another table") << Build([id](CDbSchema &s) {
        s.AddTable("A").Column(id("Id")).Index("IX_Id", {"Id"});
        s.AddTable("B").Column(id("Id")).Index("IX_Id", {"Id"});
    }) << "„IX_Id“ ist doppelt vergeben";
    QTest::newRow("default with more decimals than the column") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "Z", .type = CDbType::Decimal(5, 2), .defaultValue = 1.005});
    }) << "Vorgabewert, der nicht zu ihrem Typ passt";
    QTest::newRow("column of a version not yet released") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "X", .type = CDbType::Integer(), .since = 3});
    }) << "Version 3, erlaubt sind 1 bis 2";
}

void TestCDbSchema::faultyDescriptions()
{
    using Build = std::function<void(CDbSchema &)>;
    QFETCH(Build, build);
    QFETCH(QString, message);
    CDbSchema schema(QStringLiteral("Fehler"), 2);
    build(schema);
    try {
        schema.Validate();
        QFAIL("no error raised");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY(e.message().startsWith("Die Beschreibung der Datenbanktabellen des Moduls "
                                       "„Fehler“ ist fehlerhaft: "));
    }
}

void TestCDbSchema::installFresh()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    auto dialect = dialectOf(db);
    CSchemaInstaller installer(db.db(), *dialect);
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 0);

    installer.Install(demoSchema(2));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
    QCOMPARE(installer.ExecutedStatements().size(), 6); // three tables, three indexes
    QCOMPARE(columnsOf(db.db(), QStringLiteral("VxDemoBuchung")).size(), 5);
    QVERIFY(columnsOf(db.db(), QStringLiteral("VxDemoKunde")).contains("VxDemoKundeStatus"));

    // The defaults and the cascade work as written.
    QSqlQuery q(db.db());
    QVERIFY2(q.exec("INSERT INTO VxDemoKunde (VxDemoKundeId, VxDemoKundeName) VALUES (1, 'A')"),
             qPrintable(q.lastError().text()));
    QVERIFY(q.exec("INSERT INTO VxDemoKonto (VxDemoKontoKundeId, VxDemoKontoNr) VALUES (1, 'K')"));
    QVERIFY(q.exec("SELECT VxDemoKundeLand, VxDemoKundeAktiv, VxDemoKundeStatus, "
                   "VxDemoKundeGeburt, VxDemoKundeZins FROM VxDemoKunde"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString::fromUtf8("Côte d'Ivoire"));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toDate(), QDate(1900, 1, 31));
    QCOMPARE(q.value(4).toDouble(), 1.234);
    QVERIFY(q.exec("DELETE FROM VxDemoKunde"));
    QCOMPARE(scalar(db.db(), "SELECT COUNT(*) FROM VxDemoKonto").toInt(), 0);
    q.finish();

    // Installing again finds everything in place and changes nothing.
    const QStringList before = catalogue(db.db());
    CSchemaInstaller again(db.db(), *dialect);
    again.Install(demoSchema(2));
    QVERIFY(again.ExecutedStatements().isEmpty());
    QCOMPARE(catalogue(db.db()), before);
    QCOMPARE(scalar(db.db(), "SELECT COUNT(*) FROM BsSchemaVersion").toInt(), 1);
}

void TestCDbSchema::upgradeAddsWhatIsNew()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    auto dialect = dialectOf(db);
    CSchemaInstaller installer(db.db(), *dialect);
    installer.Install(demoSchema(1));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 1);
    QVERIFY(!columnsOf(db.db(), QStringLiteral("VxDemoKunde")).contains("VxDemoKundeEmail"));
    {
        QSqlQuery q(db.db());
        QVERIFY(q.exec("INSERT INTO VxDemoKunde (VxDemoKundeId, VxDemoKundeName, "
                       "VxDemoKundeAktiv) VALUES (7, 'Alt', 0)"));
    }

    int stepRuns = 0;
    const auto step = [&](QSqlDatabase &stepDb, const CDriverInfo &) {
        ++stepRuns;
        // Runs after the version's columns exist.
        QSqlQuery q(stepDb);
        if (!q.exec("UPDATE VxDemoKunde SET VxDemoKundeStatus = 0 WHERE VxDemoKundeAktiv = 0"))
            throw VxError(q.lastError().text());
    };
    installer.Install(demoSchema(2, step));
    QCOMPARE(stepRuns, 1);
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
    QCOMPARE(scalar(db.db(), "SELECT VxDemoKundeStatus FROM VxDemoKunde").toInt(), 0);
    QCOMPARE(scalar(db.db(), "SELECT VxDemoKundeName FROM VxDemoKunde").toString(),
             QStringLiteral("Alt"));

    // The upgraded database looks like a fresh one.
    VxTestDb fresh(dbKind);
    CSchemaInstaller(fresh.db(), *dialect).Install(demoSchema(2));
    QCOMPARE(catalogue(db.db()), catalogue(fresh.db()));

    installer.Install(demoSchema(2, step));
    QCOMPARE(stepRuns, 1);
    QVERIFY(installer.ExecutedStatements().isEmpty());
}

void TestCDbSchema::failedUpgradeCanBeFinished()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    auto dialect = dialectOf(db);
    CSchemaInstaller installer(db.db(), *dialect);
    installer.Install(demoSchema(1));

    const auto failing = [](QSqlDatabase &, const CDriverInfo &) {
        throw VxError(QStringLiteral("Umbau abgebrochen"));
    };
    QVERIFY_THROWS_EXCEPTION(VxError, installer.Install(demoSchema(2, failing)));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 1);
    if (dialect->SupportsTransactionalDdl()) // rolled back as a whole
        QVERIFY(!columnsOf(db.db(), QStringLiteral("VxDemoKunde")).contains("VxDemoKundeEmail"));

    // Run again: what the failed attempt left behind on MySQL is taken as it is.
    installer.Install(demoSchema(2));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
    VxTestDb fresh(dbKind);
    CSchemaInstaller(fresh.db(), *dialect).Install(demoSchema(2));
    QCOMPARE(catalogue(db.db()), catalogue(fresh.db()));
}

void TestCDbSchema::newerDatabaseIsRefused()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    auto dialect = dialectOf(db);
    CSchemaInstaller installer(db.db(), *dialect);
    installer.Install(demoSchema(2));
    const QStringList before = catalogue(db.db());
    try {
        installer.Install(demoSchema(1));
        QFAIL("no error raised");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains("neuer als dieses Programm"), qPrintable(e.message()));
    }
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
    QCOMPARE(catalogue(db.db()), before);
}

void TestCDbSchema::registeredModulesInOrder()
{
    ClearDbSchemas();
    RegisterDbSchema(demoSchema(1));
    // A second module referring to the first one's table.
    CDbSchema extra(QStringLiteral("DemoExtra"), 1);
    extra.AddTable(QStringLiteral("VxDemoNotiz"))
        .Column({.name = "VxDemoNotizId", .type = CDbType::Integer(), .notNull = true})
        .Column({.name = "VxDemoNotizKundeId", .type = CDbType::Integer(), .notNull = true})
        .PrimaryKey({"VxDemoNotizId"})
        .ForeignKey({.name = "FK_VxDemoNotiz_Kunde",
                     .columns = {"VxDemoNotizKundeId"},
                     .refTable = "VxDemoKunde",
                     .refColumns = {"VxDemoKundeId"}});
    RegisterDbSchema(extra);
    RegisterDbSchema(demoSchema(2)); // replaces the first registration in its place
    const QList<CDbSchema> schemas = RegisteredDbSchemas();
    QCOMPARE(schemas.size(), 2);
    QCOMPARE(schemas.at(0).Module(), QStringLiteral("Demo"));
    QCOMPARE(schemas.at(0).Version(), 2);

    for (const QString &kind : VxTestDatabases::availableKinds()) {
        VxTestDb db(kind);
        auto dialect = dialectOf(db);
        CSchemaInstaller installer(db.db(), *dialect);
        installer.InstallRegistered();
        QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
        QCOMPARE(installer.InstalledVersion(QStringLiteral("DemoExtra")), 1);
    }

    // Module names are registry names: another letter case is the same module.
    RegisterDbSchema(CDbSchema(QStringLiteral("dEMO"), 5));
    QCOMPARE(RegisteredDbSchemas().size(), 2);
    QCOMPARE(RegisteredDbSchemas().at(0).Version(), 5);
    // A schema without a module name is refused, not left out silently.
    QVERIFY_THROWS_EXCEPTION(VxError, RegisterDbSchema(CDbSchema(QString(), 1)));
    QCOMPARE(RegisteredDbSchemas().size(), 2);

    ClearDbSchemas();
    QVERIFY(RegisteredDbSchemas().isEmpty());
}

namespace {

// A lookup table with a text key: version 1 seeds two rows, version 2 a third.
CDbSchema seededSchema(int version)
{
    CDbSchema schema(QStringLiteral("Seeded"), version);
    schema.AddTable(QStringLiteral("VxSeedArt"))
        .Column({.name = "VxSeedArtId", .type = CDbType::Integer(), .notNull = true})
        .Column({.name = "VxSeedArtBez", .type = CDbType::Text(50)})
        .PrimaryKey({"VxSeedArtId"});
    schema.AddTable(QStringLiteral("VxSeedZeichen"))
        .Column({.name = "VxSeedZeichenChr", .type = CDbType::Text(1), .notNull = true})
        .Column({.name = "VxSeedZeichenText", .type = CDbType::Text(20)});
    schema.AddSeedRow("VxSeedArt", {{"VxSeedArtId", 1}, {"VxSeedArtBez", "privat"}});
    schema.AddSeedRow("VxSeedArt", {{"VxSeedArtId", 2}, {"VxSeedArtBez", "geschäftlich"}});
    // Characters a case- and accent-blind collation takes for one another stay apart.
    for (const char *c : {"a", "A", "ä", "Ä", "Å", "\u212B"})
        schema.AddSeedRow("VxSeedZeichen",
                          {{"VxSeedZeichenChr", QString::fromUtf8(c)},
                           {"VxSeedZeichenText", QString::fromUtf8(c)}},
                          {"VxSeedZeichenChr"}, true);
    if (version >= 2)
        schema.AddSeedRow("VxSeedArt", {{"VxSeedArtId", 3}, {"VxSeedArtBez", "sonstig"}});
    return schema;
}

QStringList seedTexts(const QSqlDatabase &db)
{
    QStringList texts;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT VxSeedArtId, VxSeedArtBez FROM VxSeedArt ORDER BY VxSeedArtId"));
    while (q.next())
        texts << q.value(0).toString() + u'=' + q.value(1).toString();
    return texts;
}

} // namespace

void TestCDbSchema::seedRowsOnCreateAndUpgrade()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    auto dialect = dialectOf(db);
    CSchemaInstaller(db.db(), *dialect).Install(seededSchema(1));
    QCOMPARE(seedTexts(db.db()), QStringList({"1=privat", "2=geschäftlich"}));
    QCOMPARE(scalar(db.db(), "SELECT COUNT(*) FROM VxSeedZeichen").toInt(), 6);
    QSqlQuery q(db.db());
    QVERIFY(q.exec("SELECT VxSeedZeichenChr FROM VxSeedZeichen"));
    QSet<QString> characters;
    while (q.next())
        characters.insert(q.value(0).toString());
    QCOMPARE(characters.size(), 6);

    // The user renames one row and deletes another; the upgrade keeps the name, brings the
    // missing key back and adds the new row.
    QVERIFY(q.exec("UPDATE VxSeedArt SET VxSeedArtBez = 'Privatadresse' WHERE VxSeedArtId = 1"));
    QVERIFY(q.exec("DELETE FROM VxSeedArt WHERE VxSeedArtId = 2"));
    q.finish();
    CSchemaInstaller(db.db(), *dialect).Install(seededSchema(2));
    QCOMPARE(seedTexts(db.db()), QStringList({"1=Privatadresse", "2=geschäftlich", "3=sonstig"}));
    QCOMPARE(scalar(db.db(), "SELECT COUNT(*) FROM VxSeedZeichen").toInt(), 6);

    // Without a new version nothing is touched.
    QVERIFY(QSqlQuery(db.db()).exec("DELETE FROM VxSeedArt WHERE VxSeedArtId = 3"));
    CSchemaInstaller(db.db(), *dialect).Install(seededSchema(2));
    QCOMPARE(seedTexts(db.db()).size(), 2);
}

// A fresh database has the framework's lookup rows: the yes/no texts the user list shows and
// the character replacements, each character exactly once.
void TestCDbSchema::frameworkSeedRows()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    auto dialect = dialectOf(db);
    CSchemaInstaller(db.db(), *dialect).Install(CoreDbSchema());
    QCOMPARE(scalar(db.db(), "SELECT BsTFDesc FROM BsTrueFalse WHERE BsTFId = 0").toString(),
             QStringLiteral("Nein"));
    QCOMPARE(scalar(db.db(), "SELECT BsTFDesc FROM BsTrueFalse WHERE BsTFId = 1").toString(),
             QStringLiteral("Ja"));
    QSqlQuery q(db.db());
    QVERIFY(q.exec("SELECT BsHtmlChrChr, BsHtmlChrHtml FROM BsHtmlChr"));
    QHash<QString, QString> replacements;
    while (q.next()) {
        QVERIFY(!replacements.contains(q.value(0).toString()));
        replacements.insert(q.value(0).toString(), q.value(1).toString());
    }
    QCOMPARE(replacements.value(QStringLiteral("ä")), QStringLiteral("&auml;"));
    QCOMPARE(replacements.value(QStringLiteral("Ä")), QStringLiteral("&Auml;"));
    QCOMPARE(replacements.value(QStringLiteral("€")), QStringLiteral("&euro;"));
    // The markup of an export stays as it is.
    for (const QString &ascii : {"&", "<", ">", "\"", "a"})
        QVERIFY2(!replacements.contains(ascii), qPrintable(ascii));
    QVERIFY(scalar(db.db(), "SELECT COUNT(*) FROM BsObjectInfo "
                            "WHERE BsObjectInfoObjName = 'BsChangeLog'")
                .toInt() == 1);
}

QTEST_GUILESS_MAIN(TestCDbSchema)
#include "tst_cdbschema.moc"
