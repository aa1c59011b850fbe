#include "AccountRegenerationTrace.h"
#include "BuildingSocietyTestDatabase.h"
#include "Clock.h"
#include "VxGoldenFile.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetsLQ.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"

#include <QTest>

using namespace BuildingSocietySchema;

namespace {

Variant money(const char *text)
{
    return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
}

Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// 100.00 monthly on the 15th from 15 January 2023, 2.4 % credit interest, both generated.
QList<QPair<QString, QString>> monthlyPlan()
{
    return {{GenSparumsaetze, "1"},
            {Sparbetrag, "100"},
            {Spardatum, "'2023-01-15'"},
            {SparIntervall, "2"},
            {SparTag, "15"},
            {GenZins, "1"},
            {Habensatz, "2.4"},
            {Zinsdatum, "'2023-12-31'"}};
}

QList<QPair<QString, QString>> with(QList<QPair<QString, QString>> columns,
                                    const QList<QPair<QString, QString>> &more)
{
    columns += more;
    return columns;
}

std::unique_ptr<VxPersBSV> openContracts()
{
    auto contracts = std::make_unique<VxPersBSV>();
    contracts->Reopen();
    return contracts;
}

void addUsd(BuildingSocietyTestDatabase &db)
{
    db.exec(
        {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', 1)",
         "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
         "VxWhrgKursInIndex) VALUES (1, 2, '2000-01-01', 0.8)"});
}

// A loan of the amount on a loan account of person 1; its key.
int addLoan(BuildingSocietyTestDatabase &db, const char *amount)
{
    const int account = db.addAccount(1, QDate(2023, 6, 30), 4);
    db.exec({QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                            "VxPersKreditBetrag) VALUES (1, %1, %2)")
                 .arg(account)
                 .arg(QLatin1String(amount))});
    return 1;
}

// The rows of the monthly plan up to 15 March 2024, with the interest of 2023: 30 days each
// of 100.00 up to 1,100.00 and 15 days of 1,200.00 at 2.4 %.
const QStringList MonthlyRows{"2023-01-15 1 100.00 100.00 S",  "2023-02-15 1 100.00 200.00 S",
                              "2023-03-15 1 100.00 300.00 S",  "2023-04-15 1 100.00 400.00 S",
                              "2023-05-15 1 100.00 500.00 S",  "2023-06-15 1 100.00 600.00 S",
                              "2023-07-15 1 100.00 700.00 S",  "2023-08-15 1 100.00 800.00 S",
                              "2023-09-15 1 100.00 900.00 S",  "2023-10-15 1 100.00 1000.00 S",
                              "2023-11-15 1 100.00 1100.00 S", "2023-12-15 1 100.00 1200.00 S",
                              "2023-12-31 4 14.40 1214.40 Z",  "2024-01-15 1 100.00 1314.40 S",
                              "2024-02-15 1 100.00 1414.40 S", "2024-03-15 1 100.00 1514.40 S"};

} // namespace

// Building-society contracts on the tables: the schema, generation through the table objects,
// the contract's hooks, the answers to the asset base and the cash flows.
class TestVxPersBSV : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDriverInfoClasses(); }
    void cleanup() { m_db.reset(); }

    void golden_data();
    void golden();
    void schemaOnDatabase_data() { VxTestDatabases::addRows(); }
    void schemaOnDatabase();
    void generationThroughTables_data() { VxTestDatabases::addRows(); }
    void generationThroughTables();
    void allocationInThePast_data() { VxTestDatabases::addRows(); }
    void allocationInThePast();
    void failedRunFiresAfterGenerate_data() { VxTestDatabases::addRows(); }
    void failedRunFiresAfterGenerate();
    void contractHooks_data() { VxTestDatabases::addRows(); }
    void contractHooks();
    void assetAnswers_data() { VxTestDatabases::addRows(); }
    void assetAnswers();
    void liquidityAndCashFlows_data() { VxTestDatabases::addRows(); }
    void liquidityAndCashFlows();
    void regenerationStatementsIndependentOfRows_data() { VxTestDatabases::addRows(); }
    void regenerationStatementsIndependentOfRows();

private:
    std::unique_ptr<BuildingSocietyTestDatabase> m_db;
};

void TestVxPersBSV::golden_data()
{
    QTest::addColumn<QString>("driver");
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestVxPersBSV::golden()
{
    QFETCH(QString, driver);
    auto dialect = CreateDriverInfo(nullptr, driver);
    const QString actual =
        BuildingSocietyDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) + ";\n";
    const QString difference = VxGoldenDifference(
        actual,
        QFINDTESTDATA(QStringLiteral("data/schema/buildingsociety-%1.sql").arg(driver.toLower())));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The view's rule (latest date, then highest key, also when written first), the counters, and
// what goes with what: rows with their contract, the contract with its account, a deleted loan
// leaves the contract without one.
void TestVxPersBSV::schemaOnDatabase()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<BuildingSocietyTestDatabase>(dbKind);
    const int a = m_db->addContract({});
    const int b = m_db->addContract({});
    m_db->addContract({});
    m_db->addRow(a, "2024-01-10", 2, "100", "100");
    m_db->addRow(a, "2024-03-01", 2, "50", "250");
    m_db->addRow(a, "2024-03-01", 2, "100", "200");
    m_db->exec({"UPDATE VxPersBSVUmsatz SET VxPersBSVUmsatzId = 10 WHERE VxPersBSVUmsatzId = 2"});
    m_db->addRow(a, "2024-02-01", 2, "1", "101");
    m_db->addRow(b, "2023-12-31", 4, "7", "7");
    QSqlQuery q(m_db->db());
    QVERIFY(q.exec("SELECT VxPersBSVUmsatzBSVId, VxPersBSVUmsatzId, VxPersBSVUmsatzStand FROM "
                   "VxVwAktuellerPersBSVUmsatz ORDER BY VxPersBSVUmsatzBSVId"));
    QStringList found;
    while (q.next())
        found << QStringLiteral("%1:%2:%3")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt());
    QCOMPARE(found, (QStringList{"1:10:250", "2:12:7"}));

    for (const char *counter : {"VxPersBSV", "VxPersBSVUmsatz"})
        QVERIFY2(m_db->value(QStringLiteral("SELECT COUNT(*) FROM BsNumberInc WHERE "
                                            "BsNumberIncName = '%1'")
                                 .arg(QLatin1String(counter)))
                         .toInt() == 1,
                 counter);

    addLoan(*m_db, "50000");
    QVERIFY(m_db->exec({"UPDATE VxPersBSV SET VxPersBSVKreditId = 1 WHERE VxPersBSVId = 2",
                        "DELETE FROM VxPersKredit WHERE VxPersKreditId = 1"}));
    QVERIFY(m_db->value("SELECT VxPersBSVKreditId FROM VxPersBSV WHERE VxPersBSVId = 2").isNull());
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersBSV").toInt(), 3);
    const int account =
        m_db->value("SELECT VxPersBSVKtoId FROM VxPersBSV WHERE VxPersBSVId = 1").toInt();
    QVERIFY(
        m_db->exec({QStringLiteral("DELETE FROM VxPersKto WHERE VxPersKtoId = %1").arg(account)}));
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersBSV").toInt(), 2);
    QCOMPARE(
        m_db->value("SELECT COUNT(*) FROM VxPersBSVUmsatz WHERE VxPersBSVUmsatzBSVId = 1").toInt(),
        0);
}

// The plan of the contract booked up to today through the table objects, the next dates, the
// tax years; the same day again writes nothing.
void TestVxPersBSV::generationThroughTables()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<BuildingSocietyTestDatabase>(dbKind);
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), QStringLiteral("1")));
    const int id = m_db->addContract(monthlyPlan(), QDate(2023, 1, 1));
    CFixedClock clock(QDate(2024, 3, 20));
    int before = 0;
    int after = 0;
    auto contracts = std::make_unique<VxPersBSV>();
    contracts->OnBeforeGenerate = [&](VxPersBSV &) { ++before; };
    contracts->OnAfterGenerate = [&](VxPersBSV &) { ++after; };
    contracts->Reopen();
    QCOMPARE(m_db->rows(id), MonthlyRows);
    QVERIFY(before >= 1);
    QCOMPARE(after, before);
    QCOMPARE(m_db->contractDate(id, Spardatum), QDate(2024, 4, 15));
    QCOMPARE(m_db->contractDate(id, Zinsdatum), QDate(2024, 12, 31));
    QCOMPARE(m_db->value("SELECT VxPersBSVSparTag FROM VxPersBSV").toInt(), 15);
    QCOMPARE(m_db->taxYears(), (QList<int>{2023, 2024}));
    QCOMPARE(contracts->GetTransactions()->RecordCount(), 16);
    QCOMPARE(contracts->FieldByName(AktStand).AsMoney(), m("1514.40"));
    QCOMPARE(contracts->FieldByName(SumEinz).AsMoney(), Money::fromInt(1500));

    const QVariant maxKey = m_db->value("SELECT MAX(VxPersBSVUmsatzId) FROM VxPersBSVUmsatz");
    contracts = openContracts();
    QCOMPARE(m_db->rows(id), MonthlyRows);
    QCOMPARE(m_db->value("SELECT MAX(VxPersBSVUmsatzId) FROM VxPersBSVUmsatz"), maxKey);

    // The account shows the contract's balance.
    VxPersBSVKto accounts;
    accounts.Reopen();
    QCOMPARE(accounts.RecordCount(), 1);
    QCOMPARE(accounts.FieldByName(AktStand).AsMoney(), m("1514.40"));
}

// Nothing is saved or earned after the allocation date: the last period ends on it, the next
// interest date is the first regular one after it, a later day changes nothing. From the
// allocation date on the balance is the loan's (in US dollars converted back), and the contract
// is worth nothing after it.
void TestVxPersBSV::allocationInThePast()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<BuildingSocietyTestDatabase>(dbKind);
    addUsd(*m_db);
    const int loan = addLoan(*m_db, "40000");
    const int id = m_db->addContract(
        with(monthlyPlan(),
             {{ZugeteiltAm, "'2023-06-30'"}, {KreditId, QString::number(loan)}, {Whrg, "2"}}),
        QDate(2023, 1, 1));
    CFixedClock clock(QDate(2024, 3, 20));
    auto contracts = openContracts();
    const QStringList rows = MonthlyRows.mid(0, 6) + QStringList{"2023-06-30 4 3.60 603.60 Z"};
    QCOMPARE(m_db->rows(id), rows);
    QCOMPARE(m_db->contractDate(id, Spardatum), QDate(2023, 7, 15));
    QCOMPARE(m_db->contractDate(id, Zinsdatum), QDate(2023, 12, 31));
    QCOMPARE(contracts->FieldByName(AktStand).AsMoney(), Money::fromInt(-50000));
    QCOMPARE(contracts->GetCurrentValue(), Money());
    VxPersBSVKto accounts;
    accounts.Reopen();
    QCOMPARE(accounts.FieldByName(AktStand).AsMoney(), Money::fromInt(-50000));
    clock.Set(QDate(2025, 2, 1));
    contracts = openContracts();
    QCOMPARE(m_db->rows(id), rows);

    // Moved later by the user: the interest from the old date on is recomputed in the post.
    contracts->Edit();
    contracts->FieldByName(ZugeteiltAm).SetValue(QDate(2023, 9, 30));
    contracts->Post();
    QCOMPARE(m_db->rows(id).mid(6),
             (QStringList{"2023-07-15 1 100.00 700.00 S", "2023-08-15 1 100.00 800.00 S",
                          "2023-09-15 1 100.00 900.00 S", "2023-09-30 4 8.10 908.10 Z"}));
    QVERIFY(!contracts->RegenerateFrom().isValid());
    contracts->Edit();
    contracts->FieldByName(ZugeteiltAm).SetValue(QDate(2023, 6, 30));
    contracts->Post();
    QCOMPARE(m_db->rows(id), rows);
    QCOMPARE(m_db->contractDate(id, Spardatum), QDate(2023, 7, 15));

    // Before the allocation the savings balance of the latest row counts, and on the allocation
    // day itself too,
    // although the calculated balance already holds the loan.
    clock.Set(QDate(2023, 6, 30));
    contracts = openContracts();
    QCOMPARE(contracts->FieldByName(AktStand).AsMoney(), Money::fromInt(-50000));
    QCOMPARE(contracts->GetCurrentValue(), m("482.88"));
    clock.Set(QDate(2023, 6, 29));
    contracts = openContracts();
    QCOMPARE(contracts->FieldByName(AktStand).AsMoney(), m("603.60"));
    QCOMPARE(contracts->GetCurrentValue(), m("482.88"));
    // A negative balance counts as 0.
    m_db->addRow(id, "2023-06-30", 2, "-700", "-96.40");
    QCOMPARE(contracts->GetCurrentValue(), Money());
}

// A run that fails on the server writes nothing, ends the hour-glass and keeps its from date.
void TestVxPersBSV::failedRunFiresAfterGenerate()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<BuildingSocietyTestDatabase>(dbKind);
    const int id = m_db->addContract(monthlyPlan(), QDate(2023, 1, 1));
    CFixedClock clock(QDate(2023, 3, 20));
    const bool sqlite = dbKind == QLatin1String("SQLite");
    QVERIFY(m_db->exec({sqlite ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON "
                                                "VxPersBSVUmsatz WHEN "
                                                "NEW.VxPersBSVUmsatzDatum > '2023-02-01' "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                               : QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON "
                                                "VxPersBSVUmsatz FOR EACH ROW "
                                                "IF NEW.VxPersBSVUmsatzDatum > '2023-02-01' "
                                                "THEN SIGNAL SQLSTATE '45000' SET "
                                                "MESSAGE_TEXT = 'refused'; END IF")}));
    VxPersBSV contracts;
    int after = 0;
    contracts.OnAfterGenerate = [&](VxPersBSV &) { ++after; };
    contracts.SetRegenerateFrom(QDate(2023, 1, 1));
    QVERIFY_THROWS_EXCEPTION(VxError, contracts.Reopen());
    QCOMPARE(after, 1);
    QVERIFY(!contracts.Generating());
    QCOMPARE(contracts.RegenerateFrom(), QDate(2023, 1, 1));
    QVERIFY(m_db->rows(id).isEmpty());
    VxPersBSVUmsatz *txns = contracts.GetTransactions();
    QCOMPARE(txns->State(), CDataSetState::Browse);
    QVERIFY(!txns->Applying() && !txns->Recalculating() && !txns->KeepOpen());
    QVERIFY(m_db->exec({QStringLiteral("DROP TRIGGER refuse")}));
    contracts.GenerateTransactions();
    QCOMPARE(m_db->rows(id).size(), 3);
    QVERIFY(!contracts.RegenerateFrom().isValid());
}

// The contract's own hooks: defaults of a new contract, the first post's next interest date,
// the savings day, the target from the percentage, the allocation moves for regeneration, and a
// moved allocation regenerating through the contract's post.
void TestVxPersBSV::contractHooks()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<BuildingSocietyTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 3, 20));
    const int account = m_db->addAccount(1, QDate(2021, 5, 10));
    const int bare = m_db->addAccount(1, QDate());
    VxPersBSV c;
    c.Reopen();
    for (const int acc : {account, bare}) {
        c.Append();
        QVERIFY(c.GetId() > 0);
        QCOMPARE(c.GetCurrencyId(), GetIndexCurrencyId().toInt());
        QVERIFY(!c.GetGenerateSavings() && !c.GetGenerateInterest());
        c.SetAccountId(acc);
        c.Post();
        QCOMPARE(c.GetNextInterestDate(), acc == account ? QDate(2021, 12, 31) : QDate());
    }

    QVERIFY(c.Locate(KtoId, account));
    c.Edit();
    c.FieldByName(Spardatum).SetValue(QDate(2024, 5, 31));
    QCOMPARE(c.GetSavingsDay(), 31);
    c.FieldByName(Spardatum).SetValue(QVariant());
    QVERIFY(c.FieldByName(SparTag).IsNull());
    // The target as a percentage of the contract sum; unchanged while the sum is 0.
    c.FieldByName(BesparungPrz).SetValue(money("40"));
    QVERIFY(!c.GetTargetSavings());
    c.FieldByName(Summe).SetValue(money("33333.33"));
    c.FieldByName(BesparungPrz).SetValue(money("12.5"));
    QCOMPARE(c.GetTargetSavings(), std::optional<Money>(m("4166.67")));
    c.Cancel();

    // Allocation moves: of the old and the new date the earlier counts.
    struct Move
    {
        const char *from;
        const char *to;
        const char *recorded;
    };
    for (const Move &move :
         {Move{"2023-06-30", "2023-03-31", "2023-03-31"},
          Move{"2023-03-31", "2023-06-30", "2023-03-31"}, Move{"2023-03-31", nullptr, "2023-03-31"},
          Move{nullptr, "2023-06-30", "2023-06-30"}}) {
        m_db->exec({QStringLiteral("UPDATE VxPersBSV SET VxPersBSVZugeteiltAm = %1")
                        .arg(move.from ? QStringLiteral("'%1'").arg(QLatin1String(move.from))
                                       : QStringLiteral("NULL"))});
        c.Reopen();
        c.SetRegenerateFrom({});
        c.Edit();
        c.FieldByName(ZugeteiltAm)
            .SetValue(move.to ? QVariant(QDate::fromString(QLatin1String(move.to), Qt::ISODate))
                              : QVariant());
        QCOMPARE(c.RegenerateFrom(), QDate::fromString(QLatin1String(move.recorded), Qt::ISODate));
        c.Cancel();
    }
}

void TestVxPersBSV::assetAnswers()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<BuildingSocietyTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 5, 15));
    for (const char *name : {"VxPersBSVKto", "VxPersBSV", "VxPersBSVUmsatz"})
        QVERIFY2(CreateDbTableByClassName(QString::fromLatin1(name)), name);
    VxAssetKind kind = CreateAssetKindByTypeId(7);
    QVERIFY(kind.asset);
    QCOMPARE(kind.asset->GetIdFieldName(), Id);

    addUsd(*m_db);
    const int empty = m_db->addContract({{SparIntervall, "2"}, {Habensatz, "1.5"}});
    const int usd = m_db->addContract(
        {{Whrg, "2"}, {Sparbetrag, "100"}, {Summe, "10000"}, {ZugeteiltAm, "'2030-06-30'"}},
        QDate(2008, 1, 1));
    m_db->addRow(usd, "2008-12-31", 4, "10", "10");
    m_db->addRow(usd, "2008-06-30", 7, "5", "15");
    m_db->addRow(usd, "2009-12-31", 4, "20", "35");
    m_db->addRow(usd, "2009-12-31", 3, "-100", "-65");
    m_db->addRow(usd, "2010-01-05", 2, "-5", "-70");
    m_db->addRow(m_db->addContract({}, QDate(2020, 1, 1), 2), "2009-12-31", 4, "1000", "1000");

    VxPersBSV c;
    c.OpenForPerson(1, false);
    QCOMPARE(c.RecordCount(), 2);
    QVERIFY(c.Locate(Id, empty));
    bool counts = false;
    QCOMPARE(c.GetAssetType(counts), 7);
    QVERIFY(counts);
    QCOMPARE(c.GetCurrentValue(), Money());
    QCOMPARE(c.GetInvestedAmount(), Money());
    QCOMPARE(c.GetKindText(), QString());
    QCOMPARE(c.GetIntervalText(), QStringLiteral("monatlich"));
    QCOMPARE(c.GetCurrentRate(), 1.5);
    QCOMPARE(c.GetHolderPersonId(), 1);
    QCOMPARE(c.GetContractNumber(), QStringLiteral("B%1").arg(c.GetAccountId()));
    QCOMPARE(c.GetBeginDate(), QDate(2020, 1, 1));
    QVERIFY(!c.GetEndDate().isValid());
    QVERIFY(!c.HasExpiryFollowUp());
    QVERIFY(c.GetTaxPositions().test(5) && c.GetTaxPositions().test(39));

    // Interest (4 and 7) of 2008 counts for position 5 only, of 2009 for 39 only, in EUR at its
    // date, over the person's contracts.
    QCOMPARE(c.GetTaxValue(5, 2008), Money::fromInt(12));
    QCOMPARE(c.GetTaxValue(39, 2008), Money());
    QCOMPARE(c.GetTaxValue(39, 2009), Money::fromInt(16));
    QCOMPARE(c.GetTaxValue(5, 2009), Money());
    QCOMPARE(c.GetTaxValue(6, 2009), Money());

    QVERIFY(c.Locate(Id, usd));
    QCOMPARE(c.GetEndDate(), QDate(2030, 6, 30));
    QCOMPARE(c.GetExpiryDate(), QDate(2030, 6, 30));
    // The deposits leave out 3, 4 and 7; a negative sum is converted too; a negative balance
    // counts as 0.
    QCOMPARE(c.GetDepositSum(), Money::fromInt(-5));
    QCOMPARE(c.GetInvestedAmount(), Money::fromInt(-4));
    QCOMPARE(c.GetCurrentValue(), Money());
    QCOMPARE(c.GetVolume(), Money::fromInt(8000));
    QCOMPARE(c.GetContribution(), Money::fromInt(80));
    QCOMPARE(c.GetPayoutCashFlows(2024, 2030)->RecordCount(), 0);
}

void TestVxPersBSV::liquidityAndCashFlows()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<BuildingSocietyTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 6, 15));
    addUsd(*m_db);
    const int id = m_db->addContract(
        {{Sparbetrag, "100"}, {Spardatum, "'2024-07-15'"}, {SparTag, "15"}, {SparIntervall, "2"}});
    m_db->addRow(id, "2023-05-15", 1, "100", "100");
    m_db->addRow(id, "2023-06-01", 3, "50", "150");
    m_db->addRow(id, "2023-12-31", 4, "5", "155");
    m_db->addRow(id, "2024-01-15", 5, "200", "355");
    m_db->addRow(id, "2024-02-01", 2, "1000", "1355");
    m_db->addRow(id, "2024-03-01", 6, "-300", "1055");
    m_db->addRow(id, "2024-03-31", 7, "2", "1057");
    auto c = openContracts();
    VxPersAssetsLQ &list = *c->GetCashFlowList();

    struct Case
    {
        int year;
        int group;
        bool plan;
        const char *amount;
        int flows;
    };
    const QList<Case> cases{
        // 12: the booked instalments of the year and those still due in it.
        {2024, 12, false, "-800", 7},
        {2023, 12, false, "-100", 1},
        // A later year lists its own instalments only, not those of the years between.
        {2025, 12, false, "-1200", 12},
        {2025, 12, true, "-1200", 12},
        {2024, 8, false, "-700", 2},
        {2024, 8, true, "0", 0},
        // 5 and 14 in plan mode: the booked year before, until the last day of the year.
        {2024, 5, true, "5", 1},
        {2024, 5, false, "0", 0},
        {2024, 14, true, "50", 1},
        {2024, 14, false, "0", 0},
        {2024, 11, true, "0", 0},
    };
    for (const Case &cs : cases) {
        const QString name = QStringLiteral("%1/%2/%3").arg(cs.year).arg(cs.group).arg(cs.plan);
        QVERIFY2(c->GetLiquidityAmount(cs.year, cs.group, cs.plan, true) ==
                     *Money::fromString(QString::fromLatin1(cs.amount)),
                 qPrintable(name));
        QVERIFY2(list.RecordCount() == cs.flows, qPrintable(name));
    }
    clock.Set(QDate(2024, 12, 31));
    QCOMPARE(c->GetLiquidityAmount(2024, 5, true, true), Money::fromInt(2));
    clock.Set(QDate(2024, 6, 15));

    // Savings cash flows: booked rows only within the swapped bounds, the projection onwards.
    QCOMPARE(c->GetSavingsCashFlows(2024, 2030, true)->RecordCount(), 78);
    QCOMPARE(list.DateAt(0), QDate(2024, 7, 15));
    QCOMPARE(c->GetSavingsCashFlows(2024, 2024, true)->RecordCount(), 3 + 6);

    // The projection ends at the allocation date; in plan mode the instalments after it are
    // left out.
    c->Edit();
    c->FieldByName(ZugeteiltAm).SetValue(QDate(2024, 10, 1));
    c->Post();
    QCOMPARE(c->GetSavingsCashFlows(2024, 2030, true)->RecordCount(), 3);
    QCOMPARE(list.DateAt(2), QDate(2024, 9, 15));
    c->Edit();
    c->FieldByName(ZugeteiltAm).SetValue(QDate(2024, 9, 15));
    c->Post();
    QCOMPARE(c->GetSavingsCashFlows(2024, 2030, true)->RecordCount(), 3);
    QCOMPARE(c->GetLiquidityAmount(2024, 12, true, true), Money::fromInt(-900));
    QCOMPARE(c->GetLiquidityAmount(2025, 12, true, true), Money());
    // A target the latest balance nearly reaches lets no instalment through.
    c->Edit();
    c->FieldByName(ZugeteiltAm).SetValue(QVariant());
    c->FieldByName(Ansparsumme).SetValue(money("1100"));
    c->Post();
    QCOMPARE(c->GetSavingsCashFlows(2024, 2024, true)->RecordCount(), 3);
    // In US dollars each flow is converted at its own date.
    c->Edit();
    c->SetCurrencyId(2);
    c->Post();
    QCOMPARE(c->GetLiquidityAmount(2024, 8, false, true), Money::fromInt(-560));
}

QTEST_MAIN(TestVxPersBSV)
#include "tst_vxpersbsv.moc"

// Booking every generated row anew sends as many statements besides the rows' INSERTs for a
// plan of six years as for one of one year: the dates come from one statement each and the
// generated rows of a kind go with one DELETE.
void TestVxPersBSV::regenerationStatementsIndependentOfRows()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<BuildingSocietyTestDatabase>(dbKind);
    traceStatements(*m_db);
    const AccountRegeneration kind{.table = [](int id) -> std::unique_ptr<CDbTable> {
                                       auto contract = std::make_unique<VxPersBSV>();
                                       CStmt &stmt = *contract->Stmt();
                                       stmt.SetLiteral(QStringLiteral("Val_Id"), id);
                                       stmt.AddCondition(Id, QStringLiteral("="),
                                                         QStringLiteral("Val_Id"));
                                       return contract;
                                   },
                                   .rowTable = UmsatzTable,
                                   .nextSavings = Spardatum,
                                   .nextInterest = Zinsdatum};
    const auto regenerate = [&](const QDate &today) {
        const int id = m_db->addContract(monthlyPlan(), QDate(2023, 1, 1));
        CFixedClock clock(today);
        return traceRegeneration(kind, id, QDate(2023, 1, 15), QDate(2023, 12, 31));
    };
    const RegenerationStatements oneYear = regenerate(QDate(2024, 1, 20));
    const RegenerationStatements sixYears = regenerate(QDate(2029, 1, 20));
    QCOMPARE(oneYear.rowInserts, 14);
    QCOMPARE(sixYears.rowInserts, 79);
    // The rows the program made go in together, not a statement each.
    QCOMPARE(oneYear.rowInsertStatements, 1);
    QCOMPARE(sixYears.rowInsertStatements, 1);
    QVERIFY2(sixYears.others.size() == oneYear.others.size(),
             qPrintable(sixYears.others.join(u'\n') + QStringLiteral("\n--- one year:\n") +
                        oneYear.others.join(u'\n')));
    QCOMPARE(sixYears.rowDeletes, 2);
}
