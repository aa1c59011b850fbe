// Statements of values the program made: their constants as each server writes them (MariaDB,
// SQLite and SQL Server as text), the same rows stored whether such a statement goes as text or
// bound, and one round trip a statement on MariaDB.
#include "CSqlConnection.h"
#include "VxError.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"
#include "sql/CDriverInfo.h"
#include "sql/CDriverInfoMSSQL.h"
#include "sql/CDriverInfoMySQL.h"
#include "sql/CDriverInfoSQLite.h"

#include <QSqlRecord>
#include <QTest>

#include <limits>
#include <memory>

// No way in for text from outside or binary floating point.
static_assert(!std::is_constructible_v<CMadeValue, QString>);
static_assert(!std::is_constructible_v<CMadeValue, QStringView>);
static_assert(!std::is_constructible_v<CMadeValue, QByteArray>);
static_assert(!std::is_constructible_v<CMadeValue, QVariant>);
static_assert(!std::is_constructible_v<CMadeValue, std::string>);
// Amounts come in only through Money, which holds whole units of ten-thousandths, so double and
// float are shut out.
static_assert(!std::is_constructible_v<CMadeValue, double>);
static_assert(!std::is_constructible_v<CMadeValue, float>);
static_assert(!std::is_constructible_v<CMadeValue, QChar>);
static_assert(!std::is_constructible_v<CMadeValue, char16_t>);
// Unsigned 64-bit values are refused too; the integer cases cover only the qint64 range.
static_assert(!std::is_constructible_v<CMadeValue, quint64>);

// Lets CMadeValue serve as a QTest data column.
Q_DECLARE_METATYPE(CMadeValue)

namespace {

// Any name other than "MariaDB" or "SQLite", "SQL Server" included, gives the SQL Server driver
// info.
std::unique_ptr<CDriverInfo> driverOf(const QString &dialect)
{
    if (dialect == u"MariaDB")
        return std::make_unique<CDriverInfoMySQL>();
    if (dialect == u"SQLite")
        return std::make_unique<CDriverInfoSQLite>();
    return std::make_unique<CDriverInfoMSSQL>();
}

// The ends of the qint64 range. As Money units they are also the largest and smallest amounts.
constexpr qint64 Largest = std::numeric_limits<qint64>::max();
constexpr qint64 Smallest = std::numeric_limits<qint64>::min();

// The rows of the storage test: a key, a big number, an amount, a day, a point in time, a flag
// and a name, with NULL in every column of the last.
QList<CMadeValues> storedRows()
{
    // The first value of each row lands in C0, which orders the read-back in storedAsBound. The
    // third row's point in time carries 345 ms.
    return {
        {1, Largest, Money::fromUnits(-12345678), QDate(2024, 2, 29),
         QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), true, "VxPerson"},
        {-2, Smallest, Money::fromUnits(1), QDate(1900, 1, 1),
         QDateTime(QDate(1970, 1, 1), QTime(0, 0)), false, CMadeValue::Name("run_0a9F")},
        {0, qint64(0), Money::fromInt(99999999), QDate(9999, 12, 31),
         QDateTime(QDate(2025, 3, 30), QTime(2, 30, 15, 345)), true, "x"},
        {3, CMadeValue(), CMadeValue(), QDate(), QDateTime(), CMadeValue(), CMadeValue()},
    };
}

} // namespace

class TestMadeSql : public QObject
{
    Q_OBJECT
private slots:
    void literalForms_data();
    void literalForms();
    void statementText();
    void namesChecked_data();
    void namesChecked();
    void storedAsBound_data() { VxTestDatabases::addRows(); }
    void storedAsBound();
    void oneRoundTripOnMariaDb();
};

// Each case becomes three rows, one per dialect, named "<dialect> <case>".
void TestMadeSql::literalForms_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<CMadeValue>("value");
    QTest::addColumn<QString>("literal");
    struct Case
    {
        const char *name;
        CMadeValue value;
        const char *mariaDb;
        const char *sqlite;
        const char *msSql;
    };
    // Money counts units of 1/10000: fromUnits(-12345000) is -1234.5 and fromUnits(1) is 0.0001.
    // Trailing zeros are dropped, and fromInt(12) shows no point. SQL Server writes days without
    // dashes, puts T before the time and prefixes names with N. Milliseconds always take three
    // digits.
    const QList<Case> cases{
        {"null", CMadeValue(), "NULL", "NULL", "NULL"},
        {"zero", 0, "0", "0", "0"},
        {"negative", -42, "-42", "-42", "-42"},
        {"largest", Largest, "9223372036854775807", "9223372036854775807", "9223372036854775807"},
        {"smallest", Smallest, "-9223372036854775808", "-9223372036854775808",
         "-9223372036854775808"},
        {"flag on", true, "1", "1", "1"},
        {"flag off", false, "0", "0", "0"},
        {"amount", Money::fromUnits(-12345000), "-1234.5", "-1234.5", "-1234.5"},
        {"amount four places", Money::fromUnits(1), "0.0001", "0.0001", "0.0001"},
        {"amount whole", Money::fromInt(12), "12", "12", "12"},
        {"amount largest", Money::fromUnits(Largest), "922337203685477.5807",
         "922337203685477.5807", "922337203685477.5807"},
        {"amount smallest", Money::fromUnits(Smallest), "-922337203685477.5808",
         "-922337203685477.5808", "-922337203685477.5808"},
        {"day", QDate(2024, 2, 29), "'2024-02-29'", "'2024-02-29'", "'20240229'"},
        {"no day", QDate(), "NULL", "NULL", "NULL"},
        {"point in time", QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)), "'2025-01-02 03:04:05'",
         "'2025-01-02 03:04:05'", "'2025-01-02T03:04:05'"},
        {"with milliseconds", QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 60)),
         "'2025-01-02 03:04:05.060'", "'2025-01-02 03:04:05.060'", "'2025-01-02T03:04:05.060'"},
        {"name", "VxPerson", "'VxPerson'", "'VxPerson'", "N'VxPerson'"},
        {"name held", CMadeValue::Name("a1_B"), "'a1_B'", "'a1_B'", "N'a1_B'"},
    };
    // The structured binding pairs each dialect name with that case's expected literal.
    for (const Case &c : cases)
        for (const auto &[dialect, literal] :
             {std::pair{"MariaDB", c.mariaDb}, {"SQLite", c.sqlite}, {"SQL Server", c.msSql}})
            QTest::addRow("%s %s", dialect, c.name)
                << QString::fromLatin1(dialect) << c.value << QString::fromLatin1(literal);
}

void TestMadeSql::literalForms()
{
    QFETCH(QString, dialect);
    QFETCH(CMadeValue, value);
    QFETCH(QString, literal);
    // MadeLiteral gives the text form of one value in the dialect's SQL.
    QCOMPARE(driverOf(dialect)->MadeLiteral(value), literal);
}

// Every "?" outside quotes takes its value in order; a count that does not pair up is refused
// before anything is sent.
void TestMadeSql::statementText()
{
    const CDriverInfoMySQL mariaDb;
    // The "?" inside '…' and inside backticks stays. The four others take the day, 5 units
    // (0.0005), 7 and 'Kto', in that order.
    QCOMPARE(mariaDb.MadeSqlText({"UPDATE T SET A = ?, B = '?', `C?` = ? WHERE Id = ? AND N = ?",
                                  {QDate(2025, 5, 6), Money::fromUnits(5), 7, "Kto"}}),
             QStringLiteral("UPDATE T SET A = '2025-05-06', B = '?', `C?` = 0.0005 WHERE Id = 7 "
                            "AND N = 'Kto'"));
    const CDriverInfoMSSQL msSql;
    // Inside SQL Server's double-quoted identifier the "?" stays too.
    QCOMPARE(msSql.MadeSqlText(
                 {"SELECT \"a?\" FROM T WHERE D = ? AND F = ?", {QDate(2025, 5, 6), false}}),
             QStringLiteral("SELECT \"a?\" FROM T WHERE D = '20250506' AND F = 0"));
    // Two marks with one value, and one mark with two values: both throw VxError.
    for (const CMadeSql &wrong :
         {CMadeSql{"UPDATE T SET A = ? WHERE Id = ?", {1}}, CMadeSql{"UPDATE T SET A = ?", {1, 2}}})
        QVERIFY_THROWS_EXCEPTION(VxError, mariaDb.MadeSqlText(wrong));
}

void TestMadeSql::namesChecked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    // MaxNameLength characters pass and one more fails. A quote, a backslash, a blank or an umlaut
    // is refused.
    QTest::newRow("table") << QStringLiteral("VxPersNotiz") << true;
    QTest::newRow("code") << QStringLiteral("0f3a_9") << true;
    QTest::newRow("longest") << QString(CMadeValue::MaxNameLength, u'a') << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("quote") << QStringLiteral("a' OR '1'='1") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\") << false;
    QTest::newRow("blank") << QStringLiteral("a b") << false;
    QTest::newRow("umlaut") << QStringLiteral("Größe") << false;
    QTest::newRow("too long") << QString(CMadeValue::MaxNameLength + 1, u'a') << false;
}

void TestMadeSql::namesChecked()
{
    QFETCH(QString, name);
    QFETCH(bool, taken);
    // An accepted name must come back from NameText exactly as given.
    if (taken)
        QCOMPARE(CMadeValue::Name(name).NameText(), name);
    else
        QVERIFY_THROWS_EXCEPTION(VxError, CMadeValue::Name(name));
}

// Each row written three ways: by RunMade (text on MariaDB, bound on SQLite), as text and bound
// whatever the server: every column reads back the same, and the made values find the row.
void TestMadeSql::storedAsBound()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    CSqlConnection &connection = c.connection();
    const CDriverInfo *driver = &c.driver();
    // Only on MariaDB is made SQL sent as text; every other kind binds it, so RunMade takes a
    // different road per server.
    QCOMPARE(driver->SendsMadeSqlAsText(), db.isMariaDb());
    const QList<CDbType> types{CDbType::Integer(), CDbType::BigInt(),   CDbType::Money(),
                               CDbType::Date(),    CDbType::DateTime(), CDbType::Boolean(),
                               CDbType::Text(40)};
    QStringList columns;
    // Columns C0 to C6, each with the type its driver writes. Way comes before them as column 0.
    for (qsizetype i = 0; i < types.size(); ++i)
        columns << QStringLiteral("C%1 %2").arg(i).arg(driver->ColumnTypeSql(types[i]));
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE T (Way INTEGER, %1)").arg(columns.join(QStringLiteral(", "))));
    const QString insert = QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const QList<CMadeValues> rows = storedRows();
    for (const CMadeValues &row : rows) {
        // Way 1 lets RunMade choose. Way 2 always writes the values into the text, and way 3
        // always binds them.
        connection.RunMade({insert, CMadeValues{1} + row});
        connection.Run(driver->MadeSqlText({insert, CMadeValues{2} + row}));
        const CMadeSql bound{insert, CMadeValues{3} + row};
        connection.Run(insert, driver->MadeBindValues(bound));
    }
    // Ordering by C0, then Way, puts a row's three ways next to each other as 1, 2, 3.
    QSqlQuery read = connection.Run(QStringLiteral("SELECT * FROM T ORDER BY C0, Way"));
    for (const CMadeValues &row : rows) {
        QList<QSqlRecord> ways;
        for (int way = 1; way <= 3; ++way) {
            QVERIFY(read.next());
            ways << read.record();
        }
        // Column 0 is Way, so record column n holds C(n-1), which is row[n - 1]. Way 1's value
        // must be NULL exactly where the made value was NULL, and the other two ways must equal
        // it.
        for (int column = 1; column <= int(types.size()); ++column) {
            const QVariant made = ways[0].value(column);
            QVERIFY2(made.isNull() == row[column - 1].IsNull(), qPrintable(made.toString()));
            for (int way = 1; way < 3; ++way)
                QVERIFY2(ways[way].value(column) == made,
                         qPrintable(QStringLiteral("column %1: %2 against %3")
                                        .arg(column)
                                        .arg(ways[way].value(column).toString(), made.toString())));
        }
    }
    // Ends the read before the connection runs its next statement.
    read.finish();
    const QString find = QStringLiteral("SELECT COUNT(*) FROM T WHERE C0 = ? AND C1 = ? AND C2 = ? "
                                        "AND C3 = ? AND C4 = ? AND C5 = ? AND C6 = ?");
    // A point in time with milliseconds finds what the column kept of it in neither way.
    for (const CMadeValues &row : rows.mid(0, 3)) {
        // The query comes back by reference and is finished before the bound count runs.
        QSqlQuery &found = connection.RunMade({find, row});
        QVERIFY(found.next());
        const int made = found.value(0).toInt();
        found.finish();
        QSqlQuery bound = connection.Run(find, driver->MadeBindValues({find, row}));
        QVERIFY(bound.next());
        QCOMPARE(made, bound.value(0).toInt());
        // A match is expected from each of the three ways. The third row's 345 ms makes MariaDB
        // find none; the other servers find all three.
        QCOMPARE(made, row[4].DateTime().time().msec() == 0 || !db.isMariaDb() ? 3 : 0);
    }
}

// A statement of made values costs MariaDB one round trip however often it runs: no prepare, no
// reset before each run.
void TestMadeSql::oneRoundTripOnMariaDb()
{
    // Skips instead of failing where no MariaDB server is configured.
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    VxSessionCutter relay;
    VxScopedEnv env;
    // Routes the test connections through the relay, which counts the commands sent to the server.
    // env is the VxScopedEnv this uses.
    relay.connectTestsHere(env);
    VxTestDb db(VxTestDatabases::MariaDB);
    VxTestConnection c(db);
    CSqlConnection &connection = c.connection();
    connection.ExecuteDirect(QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, N INTEGER)"));
    connection.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (1, 0)"));
    // Counting starts after the table is set up, so only the four made statements are counted.
    relay.resetCommands();
    for (int n = 1; n <= 3; ++n) {
        // Each run must change the one row.
        QSqlQuery &update = connection.RunMade({"UPDATE T SET N = ? WHERE Id = ?", {n, 1}});
        QCOMPARE(update.numRowsAffected(), 1);
    }
    QSqlQuery &read = connection.RunMade({"SELECT N FROM T WHERE Id = ?", {1}});
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toInt(), 3);
    read.finish();
    const VxSessionCutter::Commands counted = relay.commands();
    // Three updates and one select give four queries in four round trips, so none of them sent a
    // prepare or a reset.
    QCOMPARE(counted.query, 4);
    QCOMPARE(counted.roundTrips(), 4);
}

QTEST_GUILESS_MAIN(TestMadeSql)
#include "tst_madesql.moc"
