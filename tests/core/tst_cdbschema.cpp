// Schema descriptions: the DDL per dialect against golden files, the checks of faulty
// descriptions, and installing and upgrading on SQLite and MariaDB.
#include "CSqlConnection.h"
#include "VxError.h"
#include "VxErrorText.h"
#include "VxGoldenFile.h"
#include "VxOwnMariaDbServer.h"
#include "VxScopedEnv.h"
#include "VxTestAppDatabase.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"
#include "sql/CDbSchema.h"
#include "sql/CDriverInfo.h"
#include "sql/CSchemaInstaller.h"
#include "sql/CoreSchema.h"
#include "table/CDbTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A customer with accounts and (from version 2) bookings: every column kind, a two-column
// key, foreign keys declared before the table they refer to, views reading tables and another
// view, and what version 2 adds and changes.
CDbSchema demoSchema(int version, const CDbSchema::UpgradeStep &step = {})
{
    // The version passed here is the schema's target version and also chooses, through the
    // branches below, which tables, columns and views exist. demoSchema(2) is the description most
    // tests install, and demoSchema(1) is the starting point the upgrade tests work from.
    CDbSchema schema(QStringLiteral("Demo"), version);
    // The two-column key declared here is what FK_VxDemoBuchung_Konto in version 2 refers to, with
    // both columns in the same order. The delete cascade is what installFresh relies on when
    // deleting a customer leaves no account behind.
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
    // Held as a reference so that the version-2 branch can append columns and a unique index to
    // this same table definition after the initial chain has ended.
    CDbTableDef &kunde = schema.AddTable(QStringLiteral("VxDemoKunde"));
    // Each default is of a different kind, and installFresh reads several of them back.
    // Money::fromUnits(12340) comes back there as 1.234, and 1200.75 comes back in
    // tableObjectReadsView as 12007500 units, so one unit here is a ten-thousandth: 12340 / 10000
    // = 1.234.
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
    // Everything added here carries version 2, so an upgrade from 1 can tell it from what is
    // already there. VxDemoKundeStatus is NOT NULL and so needs its default of 1: existing rows
    // take that value unless the upgrade step changes it.
    if (version >= 2) {
        // The unique index takes its version as the third argument. It counts among the three
        // indexes installFresh expects, together with IX_VxDemoKunde_Name and
        // IX_VxDemoBuchung_Datum.
        kunde.Column({.name = "VxDemoKundeEmail", .type = CDbType::Text(120), .since = 2})
            .Column({.name = "VxDemoKundeStatus",
                     .type = CDbType::Integer(),
                     .notNull = true,
                     .defaultValue = 1,
                     .since = 2})
            .UniqueIndex("UX_VxDemoKunde_Email", {"VxDemoKundeEmail"}, 2);
        // The second argument of AddTable makes the whole table new in version 2. Its foreign key
        // uses both key columns of VxDemoKonto, so that table has to exist before this one is
        // created.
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
        // The step is added only when a callable was given; the default-constructed argument is
        // empty. demoSchema(2) without a step therefore upgrades the structure alone, while
        // upgradeAddsWhatIsNew and failedUpgradeCanBeFinished pass one to change data or to fail.
        if (step)
            schema.AddUpgradeStep(2, step);
    }

    // The larger customers, declared before the view they read, with a label that every
    // dialect concatenates in its own way (shared text and overrides).
    schema.AddView(QStringLiteral("VxVwDemoGrossKunde"))
        .Column("KundeId", CDbType::Integer())
        .Column("Bezeichnung", CDbType::Text(100))
        .Column("Betrag", CDbType::Money())
        .DependsOn({"VxVwDemoSaldo"})
        .Select("SELECT KundeId, Name || ' (' || KundeId || ')', Betrag FROM VxVwDemoSaldo "
                "WHERE Betrag >= 1000")
        .Select(CDbDialect::MySQL, "SELECT KundeId, CONCAT(Name, ' (', KundeId, ')'), Betrag "
                                   "FROM VxVwDemoSaldo WHERE Betrag >= 1000")
        .Select(CDbDialect::MSSQL,
                "SELECT KundeId, Name + N' (' + CAST(KundeId AS NVARCHAR(11)) + N')', Betrag "
                "FROM VxVwDemoSaldo WHERE Betrag >= 1000");
    // The balance of each customer over the accounts; version 2 adds the status.
    CDbViewDef &saldo = schema.AddView(QStringLiteral("VxVwDemoSaldo"))
                            .Column("KundeId", CDbType::Integer())
                            .Column("Name", CDbType::Text(80))
                            .Column("Betrag", CDbType::Money())
                            .DependsOn({"VxDemoKunde", "VxDemoKonto"});
    // Version 1 and version 2 give the same view different definitions. Version 2 adds a fourth
    // column and marks the view changed in 2, so an upgrade creates it again, and
    // viewsFollowTheUpgrade checks the columns before and after.
    if (version == 1) {
        // A Select without a dialect is the text every dialect shares. No override is needed here
        // because this query uses only COALESCE, SUM, LEFT JOIN and GROUP BY.
        saldo.Select("SELECT k.VxDemoKundeId, k.VxDemoKundeName, "
                     "COALESCE(SUM(o.VxDemoKontoSaldo), 0)\n"
                     "FROM VxDemoKunde k\n"
                     "LEFT JOIN VxDemoKonto o ON o.VxDemoKontoKundeId = k.VxDemoKundeId\n"
                     "GROUP BY k.VxDemoKundeId, k.VxDemoKundeName");
    } else {
        // The added column and ChangedIn(2) go together. Without the mark, a database at version 1
        // would keep its three-column view after the upgrade.
        saldo.Column("Status", CDbType::Integer())
            .ChangedIn(2)
            .Select("SELECT k.VxDemoKundeId, k.VxDemoKundeName, "
                    "COALESCE(SUM(o.VxDemoKontoSaldo), 0), k.VxDemoKundeStatus\n"
                    "FROM VxDemoKunde k\n"
                    "LEFT JOIN VxDemoKonto o ON o.VxDemoKontoKundeId = k.VxDemoKundeId\n"
                    "GROUP BY k.VxDemoKundeId, k.VxDemoKundeName, k.VxDemoKundeStatus");
        // Bookings per customer and month: every dialect formats the month differently.
        schema.AddView(QStringLiteral("VxVwDemoBuchungMonat"), 2)
            .Column("KundeId", CDbType::Integer())
            .Column("Monat", CDbType::Text(7))
            .Column("Summe", CDbType::Money())
            .DependsOn({"VxDemoBuchung"})
            .Select(CDbDialect::SQLite,
                    "SELECT VxDemoBuchungKundeId, strftime('%Y-%m', VxDemoBuchungDatum), "
                    "SUM(VxDemoBuchungBetrag) FROM VxDemoBuchung "
                    "GROUP BY VxDemoBuchungKundeId, strftime('%Y-%m', VxDemoBuchungDatum)")
            .Select(CDbDialect::MySQL,
                    "SELECT VxDemoBuchungKundeId, DATE_FORMAT(VxDemoBuchungDatum, '%Y-%m'), "
                    "SUM(VxDemoBuchungBetrag) FROM VxDemoBuchung "
                    "GROUP BY VxDemoBuchungKundeId, DATE_FORMAT(VxDemoBuchungDatum, '%Y-%m')")
            .Select(CDbDialect::MSSQL,
                    "SELECT VxDemoBuchungKundeId, CONVERT(CHAR(7), VxDemoBuchungDatum, 126), "
                    "SUM(VxDemoBuchungBetrag) FROM VxDemoBuchung "
                    "GROUP BY VxDemoBuchungKundeId, CONVERT(CHAR(7), VxDemoBuchungDatum, 126)");
    }
    // The schema is returned by value, so each call builds a separate description; tests can
    // install version 1 and version 2 side by side without sharing state.
    return schema;
}

// The statements are joined with a blank line between them and each gets a terminating semicolon:
// {"A","B"} becomes "A;\n\nB;\n". The golden files have to match this layout character for
// character.
QString sqlScript(const QStringList &statements)
{
    return statements.join(QStringLiteral(";\n\n")) + QStringLiteral(";\n");
}

// Field names are returned in the order the driver reports them. The comparisons with fixed lists
// in viewsFollowTheUpgrade therefore depend on the view's column order. An unknown table gives an
// empty record and so an empty list.
QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// This returns the first column of the first row, or an invalid QVariant when the query fails or
// has no row. Callers convert with toInt() or toString(), so a failed count reads as 0.
QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

// Tables and views with their columns, to see that a repeated installation leaves the
// database alone.
QStringList catalogue(const QSqlDatabase &db)
{
    QStringList lines;
    // Tables are listed before views and each group is sorted case-insensitively, so the same
    // objects compare equal whatever order the driver lists them in. A line looks like
    // "VxDemoBuchung:VxDemoBuchungId,VxDemoBuchungKundeId,...", and views get the prefix "view ".
    for (const QSql::TableType type : {QSql::Tables, QSql::Views}) {
        QStringList names = db.tables(type);
        names.sort(Qt::CaseInsensitive);
        for (const QString &name : names)
            lines << (type == QSql::Views ? QStringLiteral("view ") : QString()) + name + u':' +
                         columnsOf(db, name).join(u',');
    }
    return lines;
}

// Each row becomes its values joined by '|'. If the query fails, the only element is the error
// text, so a QCOMPARE against the expected rows fails and shows the database's message.
QStringList viewRows(const QSqlDatabase &db, const QString &sql)
{
    QStringList rows;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return {q.lastError().text()};
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            // Amounts as numbers: SQLite gives 1200.75, MariaDB 1200.7500.
            bool number = false;
            // A value that parses as a double is printed again by QString::number, which drops
            // trailing zeros: "1200.7500" gives 1200.75 and then "1200.75", and "15" stays "15".
            // Text such as "Abel (1)" or "2024-03" does not parse and is kept as it is.
            const double value = q.value(i).toString().toDouble(&number);
            values << (number ? QString::number(value) : q.value(i).toString());
        }
        rows << values.join(u'|');
    }
    return rows;
}

} // namespace

// Most functions run once for every database kind listed by VxTestDatabases. The two session and
// server tests use MariaDB alone, and the golden and validation tests open no database at all.
class TestCDbSchema : public QObject
{
    Q_OBJECT
private slots:
    // The driver infos are registered once, before any test function, so the CreateDriverInfo
    // calls in the golden tests can find SQLite, MySQL and MSSQL by name.
    void initTestCase() { RegisterDriverInfoClasses(); }

    void golden_data();
    void golden();
    void frameworkTablesGolden_data();
    void frameworkTablesGolden();
    void faultyDescriptions_data();
    void faultyDescriptions();

    // addRows supplies the dbKind column that these test functions read with QFETCH, one row per
    // available database kind.
    void installFresh_data() { VxTestDatabases::addRows(); }
    void installFresh();
    void upgradeAddsWhatIsNew_data() { VxTestDatabases::addRows(); }
    void upgradeAddsWhatIsNew();
    void failedUpgradeCanBeFinished_data() { VxTestDatabases::addRows(); }
    void failedUpgradeCanBeFinished();
    void newerDatabaseIsRefused_data() { VxTestDatabases::addRows(); }
    void newerDatabaseIsRefused();
    // This test has no data function; it loops over the available kinds itself, because it sets up
    // a global registry that has to be filled only once.
    void registeredModulesInOrder();
    void seedRowsOnCreateAndUpgrade_data() { VxTestDatabases::addRows(); }
    void seedRowsOnCreateAndUpgrade();
    void frameworkSeedRows_data() { VxTestDatabases::addRows(); }
    void frameworkSeedRows();
    void seedRowsOfNewAndFoundTables_data() { VxTestDatabases::addRows(); }
    void seedRowsOfNewAndFoundTables();
    void viewsFollowTheUpgrade_data() { VxTestDatabases::addRows(); }
    void viewsFollowTheUpgrade();
    void existingViewIsReplaced_data() { VxTestDatabases::addRows(); }
    void existingViewIsReplaced();
    void tableObjectReadsView_data() { VxTestDatabases::addRows(); }
    void tableObjectReadsView();
    // This test and the next have no data rows: each one needs a MariaDB server and skips itself
    // when none is available.
    void sessionLostWhileWaitingForTheLock();
    void serverStoppedDuringTheInstallation();

private:
    // Filled by VxOwnMariaDbServer::use in serverStoppedDuringTheInstallation. The server belongs
    // to the test object, so that test can stop and start it, and it is released with the object.
    std::unique_ptr<VxOwnMariaDbServer> m_server;
};

// Each dialect gets two rows, and the file name is the lower-cased driver name: "MySQL" gives
// "mysql-create.sql" and "mysql-upgrade-2.sql".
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

// No connection is opened; the statements are produced from the description and the dialect alone.
// Both rows use demoSchema(2). upgradeTo 2 asks only for what takes a version-1 database to
// version 2, while 0 asks for the complete creation.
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
    // VxGoldenDifference returns an empty string when the text matches the file, and otherwise a
    // description of the difference, which becomes the failure message. QFINDTESTDATA locates the
    // file under data/schema.
    const QString difference =
        VxGoldenDifference(actual, QFINDTESTDATA(QStringLiteral("data/schema/") + file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The rows are the same for the framework schema, but the upgrade goes to version 5 instead of 2.
void TestCDbSchema::frameworkTablesGolden_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("upgradeTo"); // 0: fresh database
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"}) {
        QTest::addRow("%s create", driver) << driver << 0;
        QTest::addRow("%s upgrade to 5", driver) << driver << 5;
    }
}

// The framework's own tables, the marks of the program runs among them (version 5), for every
// dialect: also SQL Server's reference text, although no mark is written there.
void TestCDbSchema::frameworkTablesGolden()
{
    QFETCH(QString, driver);
    QFETCH(int, upgradeTo);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const CDbSchema schema = CoreDbSchema();
    const QString actual =
        sqlScript(upgradeTo == 0 ? schema.CreateStatements(*dialect)
                                 : schema.UpgradeStatements(*dialect, upgradeTo));
    // The file name is put together from the row: for example, driver "MSSQL" with upgradeTo 5
    // gives "data/schema/core-mssql-upgrade-5.sql", and upgradeTo 0 gives
    // "data/schema/core-mssql-create.sql".
    const QString file = QStringLiteral("data/schema/core-") + driver.toLower() +
                         (upgradeTo == 0 ? QStringLiteral("-create.sql")
                                         : QStringLiteral("-upgrade-%1.sql").arg(upgradeTo));
    const QString difference = VxGoldenDifference(actual, QFINDTESTDATA(file));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Each row holds a function that writes one broken description into an empty schema, together with
// a fragment of the message Validate has to raise for it. faultyDescriptions fixes the module name
// and version 2, which the expected version ranges below depend on.
void TestCDbSchema::faultyDescriptions_data()
{
    using Build = std::function<void(CDbSchema &)>;
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("message");

    // This helper makes a NOT NULL integer column, so that rows which are about some other rule
    // never also break the rule that key columns must not be nullable.
    const auto id = [](const char *name) {
        return CDbColumnDef{.name = name, .type = CDbType::Integer(), .notNull = true};
    };
    // The letter-case option is only allowed on text columns, so asking for it on an integer
    // column is refused.
    QTest::newRow("letter case rule on a number") << Build([](CDbSchema &s) {
        s.AddTable("T").Column(
            {.name = "N", .type = CDbType::Integer(), .notNull = true, .ignoreCase = true});
    }) << "„T.N“ ist kein Text";
    QTest::newRow("nullable key column") << Build([](CDbSchema &s) {
        s.AddTable("T").Column({.name = "Id", .type = CDbType::Integer()}).PrimaryKey({"Id"});
    }) << "„T.Id“ muss NOT NULL sein";
    // A column that arrives in version 2 meets rows that already exist. A NOT NULL column then
    // needs a default to fill them with.
    QTest::newRow("later NOT NULL column without default") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "Neu", .type = CDbType::Integer(), .notNull = true, .since = 2});
    }) << "braucht als NOT NULL-Spalte einen Vorgabewert";
    // Names containing characters such as a double quote are refused, since every dialect would
    // need its own quoting for them.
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
    // A text is not taken as a date: the default has to be of the column's own type, whatever the
    // text happens to look like.
    QTest::newRow("default of another type") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "D", .type = CDbType::Date(), .defaultValue = "31.12.2000"});
    }) << "Vorgabewert, der nicht zu ihrem Typ passt";
    // Three characters do not fit into Text(2). The same message as for a mismatched type is
    // expected.
    QTest::newRow("default longer than the text") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "K", .type = CDbType::Text(2), .defaultValue = "abc"});
    }) << "Vorgabewert, der nicht zu ihrem Typ passt";
    QTest::newRow("foreign key to unknown column") << Build([id](CDbSchema &s) {
        s.AddTable("P").Column(id("Id")).PrimaryKey({"Id"});
        s.AddTable("C").Column(id("PId")).ForeignKey(
            {.name = "FK_C", .columns = {"PId"}, .refTable = "P", .refColumns = {"Nr"}});
    }) << "unbekannte Spalte „P.Nr“";
    // A SET NULL rule on a NOT NULL column could never be carried out, so the rule is checked
    // against the column's NOT NULL flag.
    QTest::newRow("SET NULL on a NOT NULL column") << Build([id](CDbSchema &s) {
        s.AddTable("P").Column(id("Id")).PrimaryKey({"Id"});
        s.AddTable("C").Column(id("PId")).ForeignKey({.name = "FK_C",
                                                      .columns = {"PId"},
                                                      .refTable = "P",
                                                      .refColumns = {"Id"},
                                                      .onDelete = CDbFkRule::SetNull});
    }) << "setzt die NOT NULL-Spalte „PId“ auf NULL";
    // A points to B and B points back to A, so no creation order can satisfy both keys.
    QTest::newRow("foreign keys in a circle") << Build([id](CDbSchema &s) {
        s.AddTable("A").Column(id("Id")).Column(id("BId")).PrimaryKey({"Id"}).ForeignKey(
            {.name = "FK_A", .columns = {"BId"}, .refTable = "B", .refColumns = {"Id"}});
        s.AddTable("B").Column(id("Id")).Column(id("AId")).PrimaryKey({"Id"}).ForeignKey(
            {.name = "FK_B", .columns = {"AId"}, .refTable = "A", .refColumns = {"Id"}});
    }) << "bilden einen Kreis";
    // Table names are compared without regard to letter case, so "Tab" and "TAB" count as the same
    // table.
    QTest::newRow("table twice in other case") << Build([id](CDbSchema &s) {
        s.AddTable("Tab").Column(id("Id"));
        s.AddTable("TAB").Column(id("Id"));
    }) << "„TAB“ ist doppelt beschrieben";
    // Index names are unique across all tables, not only within one table.
    QTest::newRow("index name used by another table") << Build([id](CDbSchema &s) {
        s.AddTable("A").Column(id("Id")).Index("IX_Id", {"Id"});
        s.AddTable("B").Column(id("Id")).Index("IX_Id", {"Id"});
    }) << "„IX_Id“ ist doppelt vergeben";
    // 1.005 has three decimals, but Decimal(5, 2) keeps only two, so the default does not fit the
    // column.
    QTest::newRow("default with more decimals than the column") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "Z", .type = CDbType::Decimal(5, 2), .defaultValue = 1.005});
    }) << "Vorgabewert, der nicht zu ihrem Typ passt";
    // The schema in faultyDescriptions has version 2, so since = 3 falls outside the allowed range
    // 1 to 2.
    QTest::newRow("column of a version not yet released") << Build([id](CDbSchema &s) {
        s.AddTable("T").Column(id("Id")).Column(
            {.name = "X", .type = CDbType::Integer(), .since = 3});
    }) << "Version 3, erlaubt sind 1 bis 2";

    // Tables and views share one set of names, again compared without regard to letter case.
    QTest::newRow("view named like a table") << Build([id](CDbSchema &s) {
        s.AddTable("Tab").Column(id("Id"));
        s.AddView("TAB").Column("Id", CDbType::Integer()).Select("SELECT 1");
    }) << "„TAB“ ist doppelt vergeben";
    // There is no shared text and only two dialects have their own, so the third dialect would
    // have nothing to run.
    QTest::newRow("view without a text for one dialect") << Build([](CDbSchema &s) {
        s.AddView("V")
            .Column("X", CDbType::Integer())
            .Select(CDbDialect::SQLite, "SELECT 1")
            .Select(CDbDialect::MySQL, "SELECT 1");
    }) << "„V“ hat keinen SELECT-Text für SQL Server";
    QTest::newRow("view without columns")
        << Build([](CDbSchema &s) { s.AddView("V").Select("SELECT 1"); })
        << "Die Sicht „V“ hat keine Spalten";
    // The view exists only from version 2, so it cannot have been changed in version 1; the
    // allowed range starts at the view's own version.
    QTest::newRow("view changed before it came") << Build([](CDbSchema &s) {
        s.AddView("V", 2).Column("X", CDbType::Integer()).Select("SELECT 1").ChangedIn(1);
    }) << "in Version 1 geändert, erlaubt sind 2 bis 2";
    // A view of version 1 cannot read a table that is created only in version 2.
    QTest::newRow("view reading a table of a later version") << Build([id](CDbSchema &s) {
        s.AddTable("T", 2).Column(id("Id"));
        s.AddView("V").Column("Id", CDbType::Integer()).DependsOn({"T"}).Select("SELECT Id FROM T");
    }) << "liest „T“, das erst mit Version 2 entsteht";
    // The SELECT text is searched for table names without regard to letter case, so "konto" is
    // found as Konto even though DependsOn does not list it.
    QTest::newRow("view reading a table it does not name") << Build([id](CDbSchema &s) {
        s.AddTable("Konto").Column(id("Id"));
        s.AddView("V").Column("Id", CDbType::Integer()).Select("SELECT Id FROM konto");
    }) << "liest „Konto“, nennt es aber nicht unter ihren Abhängigkeiten";
    // As with foreign keys, two views that read each other leave no order in which they could be
    // created.
    QTest::newRow("views reading each other") << Build([](CDbSchema &s) {
        s.AddView("A").Column("X", CDbType::Integer()).DependsOn({"B"}).Select("SELECT X FROM B");
        s.AddView("B").Column("X", CDbType::Integer()).DependsOn({"A"}).Select("SELECT X FROM A");
    }) << "bilden einen Kreis";
}

// Validate has to throw a VxError. Its message has to start with the module prefix naming "Fehler"
// and has to contain the row's fragment. QFAIL is reached only when nothing was thrown.
void TestCDbSchema::faultyDescriptions()
{
    using Build = std::function<void(CDbSchema &)>;
    QFETCH(Build, build);
    QFETCH(QString, message);
    // The version fixed here is the upper limit in the messages "erlaubt sind 1 bis 2" and "2 bis
    // 2".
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
    VxTestConnection connection(db);
    CSchemaInstaller installer(connection.connection(), connection.driver());
    // A module that was never installed reports version 0.
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 0);

    installer.Install(demoSchema(2));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
    // three tables, three indexes, three views
    QCOMPARE(installer.ExecutedStatements().size(), 9);
    QCOMPARE(columnsOf(db.db(), QStringLiteral("VxDemoBuchung")).size(), 5);
    QVERIFY(columnsOf(db.db(), QStringLiteral("VxDemoKunde")).contains("VxDemoKundeStatus"));

    // The defaults and the cascade work as written.
    QSqlQuery q(db.db());
    // Only the id and the name are given; every other column is filled from its default, and the
    // SELECT below checks those defaults.
    QVERIFY2(q.exec("INSERT INTO VxDemoKunde (VxDemoKundeId, VxDemoKundeName) VALUES (1, 'A')"),
             qPrintable(q.lastError().text()));
    QVERIFY(q.exec("INSERT INTO VxDemoKonto (VxDemoKontoKundeId, VxDemoKontoNr) VALUES (1, 'K')"));
    QVERIFY(q.exec("SELECT VxDemoKundeLand, VxDemoKundeAktiv, VxDemoKundeStatus, "
                   "VxDemoKundeGeburt, VxDemoKundeZins FROM VxDemoKunde"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString::fromUtf8("Côte d'Ivoire"));
    // The boolean default true reads back as 1, and the version-2 status default is also 1.
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toDate(), QDate(1900, 1, 31));
    // 12340 units at ten thousand units per whole gives 1.234.
    QCOMPARE(q.value(4).toDouble(), 1.234);
    // Deleting the customer has to remove its account through ON DELETE CASCADE; a count of 0
    // shows that the cascade is active on this connection.
    QVERIFY(q.exec("DELETE FROM VxDemoKunde"));
    QCOMPARE(scalar(db.db(), "SELECT COUNT(*) FROM VxDemoKonto").toInt(), 0);
    // This ends q's active statement before the second installer works on the same database. q
    // itself stays alive until the end of the function.
    q.finish();

    // Installing again finds everything in place and changes nothing.
    const QStringList before = catalogue(db.db());
    // A new installer object has to find the installed version in the database itself, not in the
    // first object's state.
    CSchemaInstaller again(connection.connection(), connection.driver());
    again.Install(demoSchema(2));
    QVERIFY(again.ExecutedStatements().isEmpty());
    QCOMPARE(catalogue(db.db()), before);
    // After two installations the version table still holds a single row, so the repeat did not
    // write a second version record.
    QCOMPARE(scalar(db.db(), "SELECT COUNT(*) FROM BsSchemaVersion").toInt(), 1);
}

void TestCDbSchema::upgradeAddsWhatIsNew()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection connection(db);
    CSchemaInstaller installer(connection.connection(), connection.driver());
    installer.Install(demoSchema(1));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 1);
    QVERIFY(!columnsOf(db.db(), QStringLiteral("VxDemoKunde")).contains("VxDemoKundeEmail"));
    {
        QSqlQuery q(db.db());
        // A row with Aktiv = 0 is written before the upgrade, so the step has something to change.
        // The surrounding block ends the query before the installation runs.
        QVERIFY(q.exec("INSERT INTO VxDemoKunde (VxDemoKundeId, VxDemoKundeName, "
                       "VxDemoKundeAktiv) VALUES (7, 'Alt', 0)"));
    }

    int stepRuns = 0;
    // The step receives the installer's connection and the driver info. The counter is captured by
    // reference, so the test can see how often the installer called the step.
    const auto step = [&](CSqlConnection &stepConnection, const CDriverInfo &) {
        ++stepRuns;
        // Runs after the version's columns exist.
        stepConnection.Run("UPDATE VxDemoKunde SET VxDemoKundeStatus = 0 "
                           "WHERE VxDemoKundeAktiv = 0");
    };
    installer.Install(demoSchema(2, step));
    QCOMPARE(stepRuns, 1);
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
    // There is only one row. Without the step, it would hold the default status 1; the step set it
    // to 0 because the row is inactive.
    QCOMPARE(scalar(db.db(), "SELECT VxDemoKundeStatus FROM VxDemoKunde").toInt(), 0);
    QCOMPARE(scalar(db.db(), "SELECT VxDemoKundeName FROM VxDemoKunde").toString(),
             QStringLiteral("Alt"));

    // The upgraded database looks like a fresh one.
    VxTestDb fresh(dbKind);
    // This temporary connection installs version 2 into a new, empty database, which serves as the
    // reference for comparing catalogues.
    VxTestConnection(fresh).install(demoSchema(2));
    QCOMPARE(catalogue(db.db()), catalogue(fresh.db()));

    // The database is already at version 2, so neither the step nor any statement runs again.
    installer.Install(demoSchema(2, step));
    QCOMPARE(stepRuns, 1);
    QVERIFY(installer.ExecutedStatements().isEmpty());
}

void TestCDbSchema::failedUpgradeCanBeFinished()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection connection(db);
    CSchemaInstaller installer(connection.connection(), connection.driver());
    installer.Install(demoSchema(1));

    // The step throws after version 2's structure statements have run, which tests how the
    // installer handles a failure late in the upgrade.
    const auto failing = [](CSqlConnection &, const CDriverInfo &) {
        throw VxError(QStringLiteral("Umbau abgebrochen"));
    };
    QVERIFY_THROWS_EXCEPTION(VxError, installer.Install(demoSchema(2, failing)));
    // The version record is not advanced when the step throws, so the next installation starts the
    // upgrade to 2 again.
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 1);
    // Where DDL is transactional, even the new column and the rebuilt view are gone, and the view
    // is back to its three version-1 columns.
    if (connection.driver().SupportsTransactionalDdl()) { // rolled back as a whole, views included
        QVERIFY(!columnsOf(db.db(), QStringLiteral("VxDemoKunde")).contains("VxDemoKundeEmail"));
        QCOMPARE(columnsOf(db.db(), "VxVwDemoSaldo").size(), 3);
    }

    // Run again: what the failed attempt left behind on MySQL is taken as it is.
    installer.Install(demoSchema(2));
    // The second attempt, without a failing step, completes, and the result has to match a fresh
    // version-2 database even where the first attempt left changes behind.
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
    VxTestDb fresh(dbKind);
    VxTestConnection(fresh).install(demoSchema(2));
    QCOMPARE(catalogue(db.db()), catalogue(fresh.db()));
}

void TestCDbSchema::newerDatabaseIsRefused()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection connection(db);
    CSchemaInstaller installer(connection.connection(), connection.driver());
    // The database is at version 2 and the description offered next is version 1, so the program
    // is older than the database.
    installer.Install(demoSchema(2));
    const QStringList before = catalogue(db.db());
    try {
        installer.Install(demoSchema(1));
        QFAIL("no error raised");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains("neuer als dieses Programm"), qPrintable(e.message()));
    }
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
    // The refusal happens before anything is executed, so the catalogue is unchanged.
    QCOMPARE(catalogue(db.db()), before);
}

void TestCDbSchema::registeredModulesInOrder()
{
    // The registry is global, so anything registered by another test or by startup code is removed
    // first.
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
    // Registering "Demo" again replaced the entry in its first place, so Demo stays ahead of
    // DemoExtra. That matters because DemoExtra's foreign key needs VxDemoKunde to exist.
    QCOMPARE(schemas.size(), 2);
    QCOMPARE(schemas.at(0).Module(), QStringLiteral("Demo"));
    QCOMPARE(schemas.at(0).Version(), 2);

    // Every available kind gets its own new database, and InstallRegistered installs the modules
    // in registry order.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        VxTestDb db(kind);
        VxTestConnection connection(db);
        CSchemaInstaller installer(connection.connection(), connection.driver());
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

    // Emptying the registry again means no later test sees these modules.
    ClearDbSchemas();
    QVERIFY(RegisteredDbSchemas().isEmpty());
}

namespace {

// A lookup table with a text key: version 1 seeds two rows, version 2 a third.
CDbSchema seededSchema(int version)
{
    // VxSeedArt is keyed by its primary key. VxSeedZeichen has no primary key, so its seed rows
    // name their key column explicitly in the third argument of AddSeedRow.
    CDbSchema schema(QStringLiteral("Seeded"), version);
    schema.AddTable(QStringLiteral("VxSeedArt"))
        .Column({.name = "VxSeedArtId", .type = CDbType::Integer(), .notNull = true})
        .Column({.name = "VxSeedArtBez", .type = CDbType::Text(50)})
        .PrimaryKey({"VxSeedArtId"});
    schema.AddTable(QStringLiteral("VxSeedZeichen"))
        .Column({.name = "VxSeedZeichenChr", .type = CDbType::Text(1), .notNull = true})
        .Column({.name = "VxSeedZeichenText", .type = CDbType::Text(20)});
    // The seed rows are matched by the key value VxSeedArtId. The tests below show that a row with
    // an existing key is left as the user changed it, while a missing key is inserted.
    schema.AddSeedRow("VxSeedArt", {{"VxSeedArtId", 1}, {"VxSeedArtBez", "privat"}});
    schema.AddSeedRow("VxSeedArt", {{"VxSeedArtId", 2}, {"VxSeedArtBez", "geschäftlich"}});
    // Characters a case- and accent-blind collation takes for one another stay apart.
    for (const char *c : {"a", "A", "ä", "Ä", "Å", "\u212B"})
        schema.AddSeedRow("VxSeedZeichen",
                          {{"VxSeedZeichenChr", QString::fromUtf8(c)},
                           {"VxSeedZeichenText", QString::fromUtf8(c)}},
                          {"VxSeedZeichenChr"}, true);
    // Version 2 only adds key 3; keys 1 and 2 are described in both versions.
    if (version >= 2)
        schema.AddSeedRow("VxSeedArt", {{"VxSeedArtId", 3}, {"VxSeedArtBez", "sonstig"}});
    return schema;
}

// Each row becomes "id=Bez", ordered by id, for example "1=privat". A failed query is not reported
// and gives an empty list.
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
    VxTestConnection connection(db);
    connection.install(seededSchema(1));
    QCOMPARE(seedTexts(db.db()), QStringList({"1=privat", "2=geschäftlich"}));
    // All six characters were inserted as separate rows, and the distinct set read back below also
    // has six members.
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
    // Moving to version 2 brings back the deleted key 2 with its seed text, leaves the user's text
    // on key 1 and adds key 3.
    connection.install(seededSchema(2));
    QCOMPARE(seedTexts(db.db()), QStringList({"1=Privatadresse", "2=geschäftlich", "3=sonstig"}));
    QCOMPARE(scalar(db.db(), "SELECT COUNT(*) FROM VxSeedZeichen").toInt(), 6);

    // Without a new version nothing is touched.
    QVERIFY(QSqlQuery(db.db()).exec("DELETE FROM VxSeedArt WHERE VxSeedArtId = 3"));
    // The version is unchanged, so seed rows are not applied again and the deleted key 3 stays
    // deleted, leaving keys 1 and 2.
    connection.install(seededSchema(2));
    QCOMPARE(seedTexts(db.db()).size(), 2);
}

// A fresh database has the framework's lookup rows: the yes/no texts the user list shows and
// the character replacements, each character exactly once.
void TestCDbSchema::frameworkSeedRows()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection connection(db);
    // Only the framework schema is installed; the checks below read its lookup tables.
    connection.install(CoreDbSchema());
    QCOMPARE(scalar(db.db(), "SELECT BsTFDesc FROM BsTrueFalse WHERE BsTFId = 0").toString(),
             QStringLiteral("Nein"));
    QCOMPARE(scalar(db.db(), "SELECT BsTFDesc FROM BsTrueFalse WHERE BsTFId = 1").toString(),
             QStringLiteral("Ja"));
    QSqlQuery q(db.db());
    QVERIFY(q.exec("SELECT BsHtmlChrChr, BsHtmlChrHtml FROM BsHtmlChr"));
    QHash<QString, QString> replacements;
    while (q.next()) {
        // No character may occur twice among the replacement rows.
        QVERIFY(!replacements.contains(q.value(0).toString()));
        replacements.insert(q.value(0).toString(), q.value(1).toString());
    }
    QCOMPARE(replacements.value(QStringLiteral("ä")), QStringLiteral("&auml;"));
    QCOMPARE(replacements.value(QStringLiteral("Ä")), QStringLiteral("&Auml;"));
    QCOMPARE(replacements.value(QStringLiteral("€")), QStringLiteral("&euro;"));
    // The markup of an export stays as it is.
    for (const char *ascii : {"&", "<", ">", "\"", "a"})
        QVERIFY2(!replacements.contains(QLatin1String(ascii)), ascii);
    // The object-information table holds exactly one row for BsChangeLog.
    QVERIFY(scalar(db.db(), "SELECT COUNT(*) FROM BsObjectInfo "
                            "WHERE BsObjectInfoObjName = 'BsChangeLog'")
                .toInt() == 1);
}

// The seed rows of tables the installation creates go in several to a statement: more rows than
// one statement takes, NULLs among them, a key given twice (the first row stays), text keys the
// server's collation may take for one another ("de" and "DE ", "Ö" and "o": each found once by
// the server's own comparison, never refused as a duplicate). A table that was there before the
// module keeps the row a user changed and gets the row it lacks.
void TestCDbSchema::seedRowsOfNewAndFoundTables()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection connection(db);
    // The table exists before the module does, with a row the user wrote, so the installation
    // finds it instead of creating it.
    QVERIFY(connection.exec({"CREATE TABLE VxSeedAlt (VxSeedAltId INTEGER NOT NULL PRIMARY KEY, "
                             "VxSeedAltBez VARCHAR(20))",
                             "INSERT INTO VxSeedAlt VALUES (1, 'vom Benutzer')"}));
    CDbSchema schema(QStringLiteral("SeededMany"), 1);
    schema.AddTable(QStringLiteral("VxSeedListe"))
        .Column({.name = "VxSeedListeId", .type = CDbType::Integer(), .notNull = true})
        .Column({.name = "VxSeedListeBez", .type = CDbType::Text(40)})
        .Column({.name = "VxSeedListeWert", .type = CDbType::Integer()})
        .PrimaryKey({"VxSeedListeId"});
    schema.AddTable(QStringLiteral("VxSeedLand"))
        .Column({.name = "VxSeedLandKuerzel", .type = CDbType::Text(3), .notNull = true})
        .Column({.name = "VxSeedLandBez", .type = CDbType::Text(40)})
        .PrimaryKey({"VxSeedLandKuerzel"});
    schema.AddTable(QStringLiteral("VxSeedAlt"))
        .Column({.name = "VxSeedAltId", .type = CDbType::Integer(), .notNull = true})
        .Column({.name = "VxSeedAltBez", .type = CDbType::Text(20)})
        .PrimaryKey({"VxSeedAltId"});
    // Ids 1 to 600; odd ids get a null Variant as their value, which makes 300 NULLs.
    for (int id = 1; id <= 600; ++id)
        schema.AddSeedRow("VxSeedListe", {{"VxSeedListeId", id},
                                          {"VxSeedListeBez", QStringLiteral("Zeile %1").arg(id)},
                                          {"VxSeedListeWert", id % 2 ? Variant() : Variant(id)}});
    // Row 601 gives no value column at all, so it is stored as NULL too: 300 + 1 = 301.
    schema.AddSeedRow("VxSeedListe", {{"VxSeedListeId", 601}, {"VxSeedListeBez", "ohne Wert"}});
    // Key 7 is given a second time; the first row, "Zeile 7", stays, and this one adds no row.
    schema.AddSeedRow("VxSeedListe", {{"VxSeedListeId", 7}, {"VxSeedListeBez", "zweimal"}});
    for (const auto &[code, name] : QList<std::pair<QString, QString>>{{"de", "Deutschland"},
                                                                       {"DE ", "doppelt"},
                                                                       {"Ö", "Österreich"},
                                                                       {"o", "ohne Land"},
                                                                       {"fr", "Frankreich"}})
        schema.AddSeedRow("VxSeedLand", {{"VxSeedLandKuerzel", code}, {"VxSeedLandBez", name}});
    schema.AddSeedRow("VxSeedAlt", {{"VxSeedAltId", 1}, {"VxSeedAltBez", "eins"}});
    schema.AddSeedRow("VxSeedAlt", {{"VxSeedAltId", 2}, {"VxSeedAltBez", "zwei"}});
    connection.install(schema);

    // 600 + 1 rows; the second key 7 did not add one.
    QCOMPARE(scalar(db.db(), "SELECT COUNT(*) FROM VxSeedListe").toInt(), 601);
    QCOMPARE(
        scalar(db.db(), "SELECT COUNT(*) FROM VxSeedListe WHERE VxSeedListeWert IS NULL").toInt(),
        301);
    QCOMPARE(scalar(db.db(), "SELECT VxSeedListeBez FROM VxSeedListe WHERE VxSeedListeId = 7")
                 .toString(),
             QStringLiteral("Zeile 7"));
    // 600 is even, so its value was kept instead of being set to null.
    QCOMPARE(scalar(db.db(), "SELECT VxSeedListeWert FROM VxSeedListe WHERE VxSeedListeId = 600")
                 .toInt(),
             600);
    QCOMPARE(scalar(db.db(), "SELECT VxSeedLandBez FROM VxSeedLand WHERE VxSeedLandKuerzel = 'de'")
                 .toString(),
             QStringLiteral("Deutschland"));
    // The count is 1 whether the server keeps each code apart (one row each) or takes two codes as
    // one (the single kept row answers both), so the check holds under either collation.
    for (const char *code : {"DE ", "Ö", "o", "fr"})
        QVERIFY2(scalar(db.db(), QStringLiteral("SELECT COUNT(*) FROM VxSeedLand WHERE "
                                                "VxSeedLandKuerzel = '%1'")
                                     .arg(QString::fromUtf8(code)))
                         .toInt() == 1,
                 code);
    // The table found in place keeps the row the user wrote, even though the seed row with key 1
    // has a different text.
    QCOMPARE(scalar(db.db(), "SELECT VxSeedAltBez FROM VxSeedAlt WHERE VxSeedAltId = 1").toString(),
             QStringLiteral("vom Benutzer"));
    // Key 2 was missing, so the seed row was inserted.
    QCOMPARE(scalar(db.db(), "SELECT VxSeedAltBez FROM VxSeedAlt WHERE VxSeedAltId = 2").toString(),
             QStringLiteral("zwei"));
}

namespace {

// Each statement runs in its own query. The first one that fails ends this helper with a test
// failure naming the database's error and the SQL text.
void execAll(const QSqlDatabase &db, const QStringList &statements)
{
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            QFAIL(qPrintable(q.lastError().text() + u' ' + sql));
    }
}

// Two customers, one of them with 1200.75 on two accounts, the other just below 1000.
void insertDemoRows(const QSqlDatabase &db)
{
    // Abel has 800.25 + 400.5 = 1200.75, which passes the view's limit of 1000; Berg's 999.99
    // stays below it.
    execAll(db, {"INSERT INTO VxDemoKunde (VxDemoKundeId, VxDemoKundeName) VALUES (1, 'Abel')",
                 "INSERT INTO VxDemoKunde (VxDemoKundeId, VxDemoKundeName) VALUES (2, 'Berg')",
                 "INSERT INTO VxDemoKonto (VxDemoKontoKundeId, VxDemoKontoNr, VxDemoKontoSaldo) "
                 "VALUES (1, 'A1', 800.25)",
                 "INSERT INTO VxDemoKonto (VxDemoKontoKundeId, VxDemoKontoNr, VxDemoKontoSaldo) "
                 "VALUES (1, 'A2', 400.5)",
                 "INSERT INTO VxDemoKonto (VxDemoKontoKundeId, VxDemoKontoNr, VxDemoKontoSaldo) "
                 "VALUES (2, 'B1', 999.99)"});
}

void insertBookings(const QSqlDatabase &db)
{
    // For customer 1, March holds 10.5 + 4.5 = 15 and April holds 7, which gives the two month
    // rows checked later.
    execAll(db, {"INSERT INTO VxDemoBuchung VALUES (1, 1, 'A1', 10.5, '2024-03-01')",
                 "INSERT INTO VxDemoBuchung VALUES (2, 1, 'A2', 4.5, '2024-03-31')",
                 "INSERT INTO VxDemoBuchung VALUES (3, 1, 'A1', 7, '2024-04-01')"});
}

} // namespace

// The views are created with the tables, follow a changed definition on upgrade (the view
// reading the changed one is created again after it), and read the current rows.
void TestCDbSchema::viewsFollowTheUpgrade()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection connection(db);
    CSchemaInstaller installer(connection.connection(), connection.driver());
    installer.Install(demoSchema(1));
    insertDemoRows(db.db());
    QCOMPARE(columnsOf(db.db(), "VxVwDemoSaldo"), QStringList({"KundeId", "Name", "Betrag"}));
    // Only Abel reaches 1000. Each dialect's own concatenation produces the label "Abel (1)".
    QCOMPARE(viewRows(db.db(), "SELECT Bezeichnung, Betrag FROM VxVwDemoGrossKunde"),
             QStringList({"Abel (1)|1200.75"}));

    installer.Install(demoSchema(2));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
    QCOMPARE(columnsOf(db.db(), "VxVwDemoSaldo"),
             QStringList({"KundeId", "Name", "Betrag", "Status"}));
    // Both customers existed before the upgrade and took the default status 1.
    QCOMPARE(viewRows(db.db(), "SELECT KundeId, Status FROM VxVwDemoSaldo ORDER BY KundeId"),
             QStringList({"1|1", "2|1"}));
    QCOMPARE(viewRows(db.db(), "SELECT Bezeichnung FROM VxVwDemoGrossKunde"),
             QStringList({"Abel (1)"}));
    // The changed view and the one reading it, in this order; then the new one.
    static const QRegularExpression createView(QStringLiteral("^CREATE .*?VIEW\\W+(\\w+)"));
    QStringList order;
    for (const QString &sql : installer.ExecutedStatements()) {
        const QRegularExpressionMatch match = createView.match(sql);
        if (match.hasMatch())
            order << match.captured(1);
    }
    // VxVwDemoGrossKunde did not change itself, but it reads the changed view, so it is created
    // again after it; the view that is new in version 2 comes last.
    QCOMPARE(order, QStringList({"VxVwDemoSaldo", "VxVwDemoGrossKunde", "VxVwDemoBuchungMonat"}));
    insertBookings(db.db());
    // 10.5 + 4.5 = 15 for March and 7 for April; the month text, such as "2024-03", is not taken
    // as a number.
    QCOMPARE(viewRows(db.db(), "SELECT Monat, Summe FROM VxVwDemoBuchungMonat ORDER BY Monat"),
             QStringList({"2024-03|15", "2024-04|7"}));

    // Installing again runs nothing; the upgraded database has what a fresh one has.
    installer.Install(demoSchema(2));
    QVERIFY(installer.ExecutedStatements().isEmpty());
    VxTestDb fresh(dbKind);
    VxTestConnection(fresh).install(demoSchema(2));
    QCOMPARE(catalogue(db.db()), catalogue(fresh.db()));

    // A later module reads the first one's view.
    CDbSchema extra(QStringLiteral("DemoExtra"), 1);
    // A module installed later may read a view of a module installed earlier, as long as it names
    // the view in DependsOn.
    extra.AddView(QStringLiteral("VxVwDemoAktiv"))
        .Column("KundeId", CDbType::Integer())
        .DependsOn({"VxVwDemoSaldo"})
        .Select("SELECT KundeId FROM VxVwDemoSaldo WHERE Status = 1");
    installer.Install(extra);
    // Both customers have status 1, so both appear.
    QCOMPARE(viewRows(db.db(), "SELECT KundeId FROM VxVwDemoAktiv ORDER BY KundeId"),
             QStringList({"1", "2"}));
    // One reading what no module installed before has is refused before anything is made.
    CDbSchema early(QStringLiteral("DemoZuFrueh"), 1);
    // VxVwDemoSpaeter belongs neither to this module nor to anything installed before it.
    early.AddView(QStringLiteral("VxVwDemoZuFrueh"))
        .Column("KundeId", CDbType::Integer())
        .DependsOn({"VxVwDemoSpaeter"})
        .Select("SELECT KundeId FROM VxVwDemoSpaeter");
    try {
        installer.Install(early);
        QFAIL("no error raised");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains("liest „VxVwDemoSpaeter“, das weder zum Modul gehört"),
                 qPrintable(e.message()));
    }
    // Nothing was recorded for the refused module, which still reports version 0.
    QCOMPARE(installer.InstalledVersion(QStringLiteral("DemoZuFrueh")), 0);
}

// A view of the name that the installation finds (left by an interrupted installation, or
// made before the module kept a version) gets the description's definition.
void TestCDbSchema::existingViewIsReplaced()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    // The view is created directly, with a single column, before any installation has recorded a
    // version.
    QVERIFY(QSqlQuery(db.db()).exec("CREATE VIEW VxVwDemoSaldo AS SELECT 1 AS Alt"));
    VxTestConnection connection(db);
    CSchemaInstaller installer(connection.connection(), connection.driver());
    installer.Install(demoSchema(2));
    // The view now has the description's four columns instead of the single column it had.
    QCOMPARE(columnsOf(db.db(), "VxVwDemoSaldo"),
             QStringList({"KundeId", "Name", "Betrag", "Status"}));
    VxTestDb fresh(dbKind);
    VxTestConnection(fresh).install(demoSchema(2));
    QCOMPARE(catalogue(db.db()), catalogue(fresh.db()));
}

// A table object opens a view like a table: no key, the declared column types (SQLite
// reports the computed amount without a type, MariaDB as a wider decimal), the rows.
void TestCDbSchema::tableObjectReadsView()
{
    QFETCH(QString, dbKind);
    // The application database is set up with demoSchema(2) installed. CreateForTable below takes
    // only a name, so it opens the view in the database this object provides.
    VxTestAppDatabase app(dbKind, {demoSchema(2)});
    insertDemoRows(app.db());
    insertBookings(app.db());
    auto view = CDbTable::CreateForTable(QStringLiteral("VxVwDemoSaldo"));
    // A view has no primary key, so the table object reports none.
    QVERIFY(view->PrimaryKeys().isEmpty());
    view->SelectAllColumns();
    // AddSort returns true for a known column, and the sort makes Abel's row come before Berg's.
    QVERIFY(view->Stmt()->AddSort(QStringLiteral("KundeId")));
    view->Reopen();
    QCOMPARE(view->RecordCount(), 2);
    QCOMPARE(view->FieldByName("KundeId").DataType(), CFieldType::Integer);
    QCOMPARE(view->FieldByName("Name").DataType(), CFieldType::Text);
    QCOMPARE(view->FieldByName("Betrag").DataType(), CFieldType::Bcd);
    QCOMPARE(view->FieldByName("Status").DataType(), CFieldType::Integer);
    // 1200.75 at ten thousand units per whole is 12007500 units.
    QCOMPARE(Var::toMoney(view->FieldByName("Betrag").Value()), Money::fromUnits(12007500));
    view->Next();
    QCOMPARE(view->FieldByName("Name").Value().toString(), QStringLiteral("Berg"));
    // 999.99 gives 9999900 units.
    QCOMPARE(Var::toMoney(view->FieldByName("Betrag").Value()), Money::fromUnits(9999900));

    auto months = CDbTable::CreateForTable(QStringLiteral("VxVwDemoBuchungMonat"));
    // This table object is opened without SelectAllColumns, and Summe is still found and typed as
    // an amount.
    months->Reopen();
    // Customer 1 has bookings in two months, 2024-03 and 2024-04.
    QCOMPARE(months->RecordCount(), 2);
    QCOMPARE(months->FieldByName("Summe").DataType(), CFieldType::Bcd);
}

// Another program holds the schema lock, and the installation's session is lost while it waits
// for it (a server restart during a login): the loss is told as a lost connection, not as a
// fault of the module's tables, and the next installation runs on a new session.
void TestCDbSchema::sessionLostWhileWaitingForTheLock()
{
    // The kind is checked first, so a run without MariaDB skips instead of failing.
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("only MariaDB waits for a lock of another program");
    VxTestDb db(VxTestDatabases::MariaDB);
    VxTestConnection connection(db);
    CSchemaInstaller installer(connection.connection(), connection.driver());
    // The lock is held by a separate connection, so the installer's own session has to wait for
    // it.
    QSqlDatabase other = db.openSecondConnection(QStringLiteral("schemalock"));
    // The lock name is a SQL expression evaluated on the server, so it names the current database,
    // the same way the installer's lock does.
    const QString lock = QStringLiteral("CONCAT('VexaroSchema.', DATABASE())");
    // With a timeout of 0, GET_LOCK returns 1 only when the lock was free and is now held by this
    // connection.
    QCOMPARE(VxQueryValue(other, "SELECT GET_LOCK(" + lock + ", 0)").toInt(), 1);

    // The session that waits for the lock (the one that would run the module's statements)
    // killed from a connection of its own thread once the server shows it waiting.
    std::atomic<bool> killed = false;
    // The killer runs on its own thread with its own connection, because the test's thread is
    // blocked inside Install while the installer waits for the lock.
    std::thread killer([&db, &killed] {
        const QString name = db.connectionName() + QStringLiteral("_schemakiller");
        {
            QSqlDatabase admin = db.openSecondConnection(QStringLiteral("schemakiller"));
            QSqlQuery q(admin);
            const QString waiting = QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                   "WHERE DB = DATABASE() AND STATE = 'User lock'");
            // The loop polls for up to 3000 × 10 ms, about 30 seconds. It stops as soon as KILL
            // has succeeded; the state 'User lock' marks a session waiting in GET_LOCK.
            for (int i = 0; i < 3000 && !killed; ++i) {
                if (q.exec(waiting) && q.next())
                    killed = q.exec(QStringLiteral("KILL %1").arg(q.value(0).toLongLong()));
                else
                    QThread::msleep(10);
            }
        }
        // removeDatabase runs after the block, when admin and its query no longer use the
        // connection.
        QSqlDatabase::removeDatabase(name);
    });
    // VxErrorText runs Install and returns the message of the error it raised.
    const QString message = VxErrorText([&] { installer.Install(demoSchema(1)); });
    // The thread is joined before killed is read, so the result of the last KILL is visible.
    killer.join();
    QVERIFY(killed);
    // The message has to be the session-lost text, not the message about faulty module tables.
    QCOMPARE(message, CSqlConnection::SessionLostMessage());

    // The other connection still holds the lock, and RELEASE_LOCK returns 1 when it frees a lock
    // it held.
    QCOMPARE(VxQueryValue(other, "SELECT RELEASE_LOCK(" + lock + ")").toInt(), 1);
    // The lock is free and the old session is gone, so this installation runs on a new session and
    // reaches version 1.
    installer.Install(demoSchema(1));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 1);
}

// The server stops while the program installs its tables at a login: told as a lost
// connection; while the server is down the next attempt says that it cannot be reached, and
// once it runs again the installation is completed.
void TestCDbSchema::serverStoppedDuringTheInstallation()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("an embedded database has no server to stop");
    // env is handed to use, so the settings that point at the test's own server apply only within
    // this test.
    VxScopedEnv env;
    // When the server does not come up, the failure message shows its log.
    const bool up = VxOwnMariaDbServer::use(m_server, env);
    QVERIFY2(up, qPrintable(m_server->log()));
    VxTestDb db(VxTestDatabases::MariaDB);
    VxTestConnection connection(db);
    CSchemaInstaller installer(connection.connection(), connection.driver());
    installer.Install(demoSchema(1));

    QVERIFY(m_server->stop());
    // The installer's session was open when the server stopped, so the first attempt reports a
    // lost session.
    QCOMPARE(VxErrorText([&] { installer.Install(demoSchema(2)); }),
             CSqlConnection::SessionLostMessage());
    // The second attempt cannot connect at all. Its message names the unreachable server and adds
    // a line giving the technical reason.
    const QString unreachable = VxErrorText([&] { installer.Install(demoSchema(2)); });
    QVERIFY2(unreachable.startsWith(QStringLiteral("Der Datenbankserver")) &&
                 unreachable.contains(QStringLiteral("ist nicht erreichbar")) &&
                 unreachable.contains(QStringLiteral("\nTechnischer Grund: ")),
             qPrintable(unreachable));

    // Once the server runs again, the same installer object completes the upgrade from version 1
    // to version 2.
    QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    installer.Install(demoSchema(2));
    QCOMPARE(installer.InstalledVersion(QStringLiteral("Demo")), 2);
}

// The test runs under a QCoreApplication without any GUI, which is all these database tests need.
QTEST_GUILESS_MAIN(TestCDbSchema)
#include "tst_cdbschema.moc"
