#include "Clock.h"
#include "LoansTestDatabase.h"
#include "VxGoldenFile.h"
#include "sql/CDriverInfo.h"

#include <QTest>

// The loan tables and the view of the current schedule rows as each database gets them, and
// the view's rule on both test databases.
class TestLoansSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void cleanup() { m_db.reset(); }

    void golden_data();
    void golden();
    void currentRowView_data() { VxTestDatabases::addRows(); }
    void currentRowView();

private:
    std::unique_ptr<LoansTestDatabase> m_db;
};

void TestLoansSchema::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestLoansSchema::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const QString actual =
        LoansDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) + ";\n";
    const QString difference = VxGoldenDifference(
        actual, QFINDTESTDATA(QStringLiteral("data/schema/loans-%1.sql").arg(driver.toLower())));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The view reads the server's date: the rows lie around the real day. The loan itself reads
// its current row by the program's clock.
void TestLoansSchema::currentRowView()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    const QDate today = QDate::currentDate();
    const int account = m_db->addAccount(1, today.addYears(-2));
    QStringList statements;
    for (int loan : {1, 2, 3})
        statements << QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId) "
                                     "VALUES (%1, %2)")
                          .arg(loan)
                          .arg(account);
    // id, loan, day offset, rest
    const QList<std::tuple<int, int, int, int>> rows{
        {10, 1, -40, 900}, {11, 1, -10, 800}, {12, 1, -10, 700},
        {13, 1, 20, 600},  {9, 1, -10, 750}, // lower key on the same day
        {20, 2, 1, 500},                     // only a future row
        {30, 3, 0, 300},                     // today counts
        {31, 3, -1, 350},
    };
    for (const auto &[id, loan, offset, rest] : rows)
        statements << QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                                     "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzRest) "
                                     "VALUES (%1, %2, '%3', %4)")
                          .arg(id)
                          .arg(loan)
                          .arg(today.addDays(offset).toString(Qt::ISODate))
                          .arg(rest);
    QVERIFY(m_db->exec(statements));

    QSqlQuery q(m_db->db());
    QVERIFY(q.exec("SELECT VxPersKrUmsatzKrId, VxPersKrUmsatzId, VxPersKrUmsatzRest FROM "
                   "VxVwAktuellerPersKrUmsatz ORDER BY VxPersKrUmsatzKrId"));
    QStringList found;
    while (q.next())
        found << QStringLiteral("%1:%2:%3")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt());
    QCOMPARE(found, (QStringList{"1:12:700", "3:30:300"}));

    // The loan reads its current balance from the view; without a row it has none.
    VxPersKredit loan;
    loan.Reopen();
    QVERIFY(loan.Locate(LoansSchema::KreditId, 1));
    QCOMPARE(loan.GetCurrentBalance(), std::optional<Money>(Money::fromInt(700)));
    QCOMPARE(loan.FieldByName(LoansSchema::KreditAktStand).AsMoney(), Money::fromInt(700));
    QVERIFY(loan.Locate(LoansSchema::KreditId, 2));
    QVERIFY(!loan.GetCurrentBalance());
    QCOMPARE(loan.FieldByName(LoansSchema::KreditAktStand).AsMoney(), Money());

    // The program's day decides, not the server's: a day fixed apart from the real one.
    const QList<std::tuple<int, int, std::optional<int>>> byDay{
        {1, -11, 900}, {1, -10, 700}, {1, 25, 600},         {2, 0, std::nullopt},
        {2, 1, 500},   {3, -1, 350},  {3, -2, std::nullopt}};
    for (const auto &[id, offset, rest] : byDay) {
        CFixedClock clock(today.addDays(offset));
        QVERIFY(loan.Locate(LoansSchema::KreditId, id));
        loan.RecalcCurrent();
        const std::optional<Money> balance = loan.GetCurrentBalance();
        QCOMPARE(balance.has_value(), rest.has_value());
        if (rest)
            QCOMPARE(*balance, Money::fromInt(*rest));
        QCOMPARE(loan.FieldByName(LoansSchema::KreditAktStand).AsMoney(),
                 Money::fromInt(rest.value_or(0)));
    }
}

QTEST_MAIN(TestLoansSchema)
#include "tst_loansschema.moc"
