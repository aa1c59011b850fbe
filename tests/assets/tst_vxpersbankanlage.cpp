#include "AccountRegenerationTrace.h"
#include "Clock.h"
#include "DepositsTestDatabase.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetsLQ.h"
#include "sql/CStmt.h"

#include <QTest>

using namespace DepositsSchema;

namespace {

const QString Years = QStringLiteral(
    "SELECT COUNT(*) FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
    "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE p.VxPersEStVeranlPersId = 1 "
    "AND e.VxEStVeranlagungJahr = %1");

Variant money(const char *text)
{
    return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
}

// A savings plan of 100.00 on the 1st and monthly interest at month end at 12 %.
QList<QPair<QString, QString>> monthlyPlan()
{
    return {{AnlGenUmsaetze, "1"},   {AnlSparbetrag, "100"}, {AnlSpardatum, "'2024-01-01'"},
            {AnlSparIntervall, "2"}, {AnlSparTag, "1"},      {AnlZinsdatum, "'2024-01-31'"},
            {AnlZinszhlg, "2"},      {AnlZinsTag, "31"}};
}

// Opens the deposits as the form does: the current one generates.
std::unique_ptr<VxPersBankanlage> openDeposits()
{
    auto deposits = std::make_unique<VxPersBankanlage>();
    deposits->Reopen();
    return deposits;
}

void addUsd(DepositsTestDatabase &db)
{
    db.exec(
        {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', 1)",
         "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
         "VxWhrgKursInIndex) VALUES (1, 2, '2000-01-01', 0.9)",
         "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
         "VxWhrgKursInIndex) VALUES (2, 2, '2024-03-01', 0.8)"});
}

} // namespace

// Bank deposits on the tables: generation through the table objects, the running balance of
// the transactions, the answers to the asset base and the cash flows.
class TestVxPersBankanlage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void generationThroughTables_data() { VxTestDatabases::addRows(); }
    void generationThroughTables();
    void failedRunRestoresFlags_data() { VxTestDatabases::addRows(); }
    void failedRunRestoresFlags();
    void runningBalance_data() { VxTestDatabases::addRows(); }
    void runningBalance();
    void maturityEditRegenerates_data() { VxTestDatabases::addRows(); }
    void maturityEditRegenerates();
    void assetAnswers_data() { VxTestDatabases::addRows(); }
    void assetAnswers();
    void liquidityAndCashFlows_data() { VxTestDatabases::addRows(); }
    void liquidityAndCashFlows();
    void projectionEndsAtMaturity_data() { VxTestDatabases::addRows(); }
    void projectionEndsAtMaturity();
    void regenerationStatementsIndependentOfRows_data() { VxTestDatabases::addRows(); }
    void regenerationStatementsIndependentOfRows();
    void rowsRefusedAfterAPostOfItsOwnToldAsStored_data() { VxTestDatabases::addRows(); }
    void rowsRefusedAfterAPostOfItsOwnToldAsStored();

private:
    std::unique_ptr<DepositsTestDatabase> m_db;
};

void TestVxPersBankanlage::generationThroughTables()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), QStringLiteral("1")));
    const int id = m_db->addDeposit(monthlyPlan());
    m_db->addRate(id, "2024-01-01", QString(), "12");
    CFixedClock clock(QDate(2024, 3, 15));

    int before = 0;
    int after = 0;
    auto deposits = std::make_unique<VxPersBankanlage>();
    deposits->OnBeforeGenerate = [&](VxPersBankanlage &) { ++before; };
    deposits->OnAfterGenerate = [&](VxPersBankanlage &) { ++after; };
    deposits->Reopen();
    const QStringList rows{"2024-01-01 1 100.00 100.00 S", "2024-01-31 4 0.97 100.97 Z",
                           "2024-02-01 1 100.00 200.97 S", "2024-02-29 4 1.91 202.88 Z",
                           "2024-03-01 1 100.00 302.88 S"};
    QCOMPARE(m_db->rows(id), rows);
    QVERIFY(before >= 1);
    QCOMPARE(after, before);
    QCOMPARE(m_db->dateValue("SELECT VxPersBankAnlSpardatum FROM VxPersBankanlage"),
             QDate(2024, 4, 1));
    QCOMPARE(m_db->dateValue("SELECT VxPersBankAnlZinsdatum FROM VxPersBankanlage"),
             QDate(2024, 3, 31));
    // Generation keeps the days as the user set them.
    QCOMPARE(m_db->value("SELECT VxPersBankAnlZinsTag FROM VxPersBankanlage").toInt(), 31);
    QCOMPARE(m_db->value(Years.arg(2024)).toInt(), 1);
    // The form's grid and the balance follow.
    QCOMPARE(deposits->GetTransactions()->RecordCount(), 5);
    QCOMPARE(deposits->FieldByName(AktStand).AsMoney(), *Money::fromString("302.88"));

    // Again on the same day: nothing is written.
    const QVariant maxKey = m_db->value("SELECT MAX(VxPersBankAnlUmsatzId) FROM "
                                        "VxPersBankanlageUmsatz");
    deposits = openDeposits();
    QCOMPARE(m_db->rows(id), rows);
    QCOMPARE(m_db->value("SELECT MAX(VxPersBankAnlUmsatzId) FROM VxPersBankanlageUmsatz"), maxKey);

    // A month on: the next instalment and the interest of March, in their booking order.
    clock.Set(QDate(2024, 4, 15));
    deposits = openDeposits();
    QCOMPARE(m_db->rows(id).mid(5),
             (QStringList{"2024-03-31 4 3.00 305.88 Z", "2024-04-01 1 100.00 405.88 S"}));
}

// A run that fails on the server writes nothing, ends the hour-glass and keeps its from date.
void TestVxPersBankanlage::failedRunRestoresFlags()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    const int id = m_db->addDeposit(monthlyPlan());
    CFixedClock clock(QDate(2024, 3, 15));
    const bool sqlite = dbKind == QLatin1String("SQLite");
    QVERIFY(m_db->exec({sqlite ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON "
                                                "VxPersBankanlageUmsatz WHEN "
                                                "NEW.VxPersBankAnlUmsatzDatum > '2024-02-15' "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                               : QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON "
                                                "VxPersBankanlageUmsatz FOR EACH ROW "
                                                "IF NEW.VxPersBankAnlUmsatzDatum > '2024-02-15' "
                                                "THEN SIGNAL SQLSTATE '45000' SET "
                                                "MESSAGE_TEXT = 'refused'; END IF")}));
    VxPersBankanlage deposits;
    int after = 0;
    deposits.OnAfterGenerate = [&](VxPersBankanlage &) { ++after; };
    deposits.SetRegenerateFrom(QDate(2024, 1, 1));
    QVERIFY_THROWS_EXCEPTION(VxError, deposits.Reopen());
    QCOMPARE(after, 1);
    QVERIFY(!deposits.Generating());
    QCOMPARE(deposits.RegenerateFrom(), QDate(2024, 1, 1));
    QVERIFY(m_db->rows(id).isEmpty());
    QCOMPARE(m_db->dateValue("SELECT VxPersBankAnlSpardatum FROM VxPersBankanlage"),
             QDate(2024, 1, 1));
    VxPersBankanlageUmsatz *txns = deposits.GetTransactions();
    QCOMPARE(txns->State(), CDataSetState::Browse);
    QVERIFY(!txns->Applying() && !txns->Recalculating() && !txns->KeepOpen());
    QVERIFY(txns->PostedByUser());

    // Without the obstacle the next run writes everything.
    QVERIFY(m_db->exec({QStringLiteral("DROP TRIGGER refuse")}));
    deposits.GenerateUpToToday();
    QCOMPARE(m_db->rows(id).size(), 3);
    QVERIFY(!deposits.RegenerateFrom().isValid());
}

// A deposit posted on its own (no unit around it) whose generated rows the server refuses for
// another reason than a lost session: the deposit is stored, and the caller is told so and that
// the rows follow, not the driver's text.
void TestVxPersBankanlage::rowsRefusedAfterAPostOfItsOwnToldAsStored()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    const int id = m_db->addDeposit(monthlyPlan());
    m_db->addRate(id, "2024-01-01", QString(), "12");
    CFixedClock clock(QDate(2023, 12, 15));
    auto deposits = openDeposits();
    QVERIFY(m_db->rows(id).isEmpty());
    const bool sqlite = dbKind == QLatin1String("SQLite");
    QVERIFY(m_db->exec({sqlite ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON "
                                                "VxPersBankanlageUmsatz BEGIN SELECT "
                                                "RAISE(ABORT, 'refused'); END")
                               : QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON "
                                                "VxPersBankanlageUmsatz FOR EACH ROW SIGNAL "
                                                "SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'")}));
    deposits->Edit();
    deposits->FieldByName(AnlSpardatum).SetValue(QDate(2023, 11, 1));
    QString told;
    try {
        deposits->Post();
    } catch (const VxStoredIncompleteError &error) {
        told = error.message();
    } catch (const VxError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QVERIFY2(told.startsWith(QStringLiteral("Der Datensatz ist gespeichert.")) &&
                 told.contains(QStringLiteral("beim nächsten Öffnen")),
             qPrintable(told));
    QCOMPARE(deposits->State(), CDataSetState::Browse);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersBankanlage").toInt(), 1);
    QCOMPARE(m_db->dateValue("SELECT VxPersBankAnlSpardatum FROM VxPersBankanlage"),
             QDate(2023, 11, 1));
    QVERIFY(m_db->rows(id).isEmpty());
}

// The user's rows: a row inserted on a date with rows, a deleted row and edits inside and
// outside a cached transaction carry the balances forward, through the rows of the user whose
// balance was worked out.
void TestVxPersBankanlage::runningBalance()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    const int id = m_db->addDeposit({});
    // id, date, kind, amount, balance, interest, user
    QVERIFY(m_db->exec(
        {"INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, VxPersBankAnlUmsatzAnlId, "
         "VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzBez, VxPersBankAnlUmsatzBetrag, "
         "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzZins, VxPersBankAnlUmsatzBenutzerDef) "
         "VALUES (1, 1, '2024-01-10', 2, 100, 100, 0, 1), (2, 1, '2024-01-31', 4, 1, 101, 1, 0), "
         "(3, 1, '2024-02-29', 4, 2, 103, 1, 0), (4, 1, '2024-03-15', 2, 50, 153, 0, 1), "
         "(5, 1, '2024-03-31', 4, 3, 156, 1, 0)",
         "UPDATE BsNumberInc SET BsNumberIncValue = 5 WHERE "
         "BsNumberIncName = 'VxPersBankanlageUmsatz'"}));
    auto deposits = openDeposits();
    VxPersBankanlageUmsatz &t = *deposits->GetTransactions();

    // Inserted on 31 January after the row there: its balance from that row; the rows after it
    // follow, the user's row of 15 March too, whose balance was the one worked out for it.
    t.Append();
    t.FieldByName(UmsatzDatum).SetValue(QDate(2024, 1, 31));
    t.FieldByName(UmsatzBez).SetValue(2);
    t.FieldByName(UmsatzBetrag).SetValue(money("10"));
    QCOMPARE(t.FieldByName(UmsatzStand).AsMoney(), Money::fromInt(111));
    t.SetDepositId(id);
    t.Post();
    QCOMPARE(m_db->rows(id),
             (QStringList{"2024-01-10 2 100.00 100.00 U", "2024-01-31 4 1.00 101.00 Z",
                          "2024-01-31 2 10.00 111.00 U", "2024-02-29 4 2.00 113.00 Z",
                          "2024-03-15 2 50.00 163.00 U", "2024-03-31 4 3.00 166.00 Z"}));
    QCOMPARE(deposits->RegenerateFrom(), QDate(2024, 1, 31));

    // Deleted again: the rows after it lose its amount.
    QVERIFY(t.Locate(UmsatzBetrag, money("10")));
    t.Delete();
    QCOMPARE(m_db->rows(id).at(2), "2024-02-29 4 2.00 103.00 Z");

    // Edited inside the deposit's cached transaction: written at the commit.
    deposits->StartTransaction();
    deposits->AddToTransaction(&t);
    QVERIFY(t.Locate(UmsatzId, 1));
    t.Edit();
    t.FieldByName(UmsatzBetrag).SetValue(money("200"));
    t.Post();
    QCOMPARE(m_db->rows(id).at(0), "2024-01-10 2 100.00 100.00 U");
    QVERIFY(t.Locate(UmsatzId, 3));
    QCOMPARE(t.FieldByName(UmsatzStand).AsMoney(), Money::fromInt(203));
    deposits->SetRegenerateFrom({});
    deposits->CommitTransaction();
    QCOMPARE(m_db->rows(id).mid(0, 3),
             (QStringList{"2024-01-10 2 200.00 200.00 U", "2024-01-31 4 1.00 201.00 Z",
                          "2024-02-29 4 2.00 203.00 Z"}));

    // A generated row the user changes becomes the user's; on a table of its own the rows
    // after it are written through a fresh table and the table is read again.
    VxPersBankanlageUmsatz own;
    own.Reopen();
    QVERIFY(own.Locate(UmsatzId, 2));
    own.Edit();
    own.FieldByName(UmsatzBetrag).SetValue(money("5"));
    own.Post();
    QCOMPARE(m_db->rows(id).mid(1, 2),
             (QStringList{"2024-01-31 4 5.00 205.00 ZU", "2024-02-29 4 2.00 207.00 Z"}));
    QVERIFY(own.Locate(UmsatzId, 3));
    QCOMPARE(own.FieldByName(UmsatzStand).AsMoney(), Money::fromInt(207));
    QVERIFY(own.PostedByUser());
    QVERIFY(!own.Recalculating() && !own.KeepOpen());

    // A row without a date is refused with a message.
    own.Append();
    own.SetDepositId(id);
    own.FieldByName(UmsatzBetrag).SetValue(money("1"));
    QVERIFY_THROWS_EXCEPTION(VxError, own.Post());
    own.Cancel();
}

// The user moves the maturity later: the interest from the old maturity is recomputed up to the
// new one, in the deposit's own post.
void TestVxPersBankanlage::maturityEditRegenerates()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    const int id = m_db->addDeposit({{AnlZinsdatum, "'2023-12-31'"},
                                     {AnlZinszhlg, "5"},
                                     {AnlZinsTag, "31"},
                                     {AnlFaellig, "'2023-06-30'"}});
    m_db->addRate(id, "2022-12-31", QString(), "3");
    m_db->addUserRow(id, "2022-12-31", 2, "10000", "10000");
    CFixedClock clock(QDate(2024, 3, 1));
    auto deposits = openDeposits();
    // Nothing is due while the stored next interest date lies after the maturity.
    QCOMPARE(m_db->rows(id).size(), 1);
    deposits->Edit();
    deposits->FieldByName(AnlFaellig).SetValue(QDate(2023, 6, 15));
    deposits->Post();
    QCOMPARE(m_db->rows(id).at(1), "2023-06-15 4 137.50 10137.50 Z");
    deposits->Edit();
    deposits->FieldByName(AnlFaellig).SetValue(QDate(2023, 9, 30));
    deposits->Post();
    QCOMPARE(m_db->rows(id).mid(1), QStringList{"2023-09-30 4 225.00 10225.00 Z"});
    deposits->Edit();
    deposits->FieldByName(AnlFaellig).SetValue(QVariant());
    deposits->Post();
    QCOMPARE(m_db->rows(id).mid(1), QStringList{"2023-12-31 4 300.00 10300.00 Z"});
    QCOMPARE(m_db->dateValue("SELECT VxPersBankAnlZinsdatum FROM VxPersBankanlage"),
             QDate(2024, 12, 31));
    // The next savings and interest dates set by the user set their days.
    deposits->Edit();
    deposits->FieldByName(AnlSpardatum).SetValue(QDate(2024, 5, 17));
    QCOMPARE(deposits->FieldByName(AnlSparTag).AsInteger(), 17);
    deposits->FieldByName(AnlSpardatum).SetValue(QVariant());
    QVERIFY(deposits->FieldByName(AnlSparTag).IsNull());
    deposits->Cancel();
}

void TestVxPersBankanlage::assetAnswers()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 5, 15));
    for (const char *name : {"VxPersBankanlageKto", "VxPersBankanlage", "VxPersBankanlageUmsatz",
                             "VxPersBankanlageKond"})
        QVERIFY2(CreateDbTableByClassName(QString::fromLatin1(name)), name);
    VxAssetKind kind = CreateAssetKindByTypeId(4);
    QVERIFY(kind.asset);
    QCOMPARE(kind.asset->GetIdFieldName(), AnlId);

    addUsd(*m_db);
    const int empty = m_db->addDeposit({{AnlArt, "4"}, {AnlSparIntervall, "2"}});
    const int usd = m_db->addDeposit({{AnlWhrg, "2"}, {AnlSparbetrag, "100"}});
    m_db->addUserRow(usd, "2008-12-31", 4, "10", "10");
    m_db->addUserRow(usd, "2008-06-30", 7, "5", "15");
    m_db->addUserRow(usd, "2009-12-31", 4, "20", "35");
    m_db->addUserRow(usd, "2009-12-31", 3, "-100", "-65");
    m_db->addUserRow(usd, "2010-01-05", 2, "-5", "-70");
    m_db->addRate(usd, "2024-01-01", "2024-05-15", "1.5");
    m_db->addRate(usd, "2024-05-15", QString(), "2.5");

    VxPersBankanlage d;
    d.OpenForPerson(1, false);
    QCOMPARE(d.RecordCount(), 2);
    QVERIFY(d.Locate(AnlId, empty));
    bool counts = false;
    QCOMPARE(d.GetAssetType(counts), 4);
    QVERIFY(counts);
    QCOMPARE(d.GetCurrentValue(), Money());
    QCOMPARE(d.GetInvestedAmount(), Money());
    QCOMPARE(d.GetKindText(), QStringLiteral("Sparplan"));
    QCOMPARE(d.GetIntervalText(), QStringLiteral("monatlich"));
    QCOMPARE(d.GetCurrentRate(), 0.0);
    QCOMPARE(d.GetHolderPersonId(), 1);
    QCOMPARE(d.GetContractNumber(), QStringLiteral("K%1").arg(d.GetAccountId()));
    QCOMPARE(d.GetBeginDate(), QDate(2020, 1, 1));
    QVERIFY(d.GetTaxPositions().test(5) && d.GetTaxPositions().test(39));

    // Interest of 2008 counts for position 5 only, of 2009 for 39 only, in EUR at its date.
    QCOMPARE(d.GetTaxValue(5, 2008), *Money::fromString("13.5"));
    QCOMPARE(d.GetTaxValue(39, 2008), Money());
    QCOMPARE(d.GetTaxValue(39, 2009), Money::fromInt(18));
    QCOMPARE(d.GetTaxValue(5, 2009), Money());
    QCOMPARE(d.GetTaxValue(6, 2009), Money());

    // The negative balance and the invested amount are converted as any other amount.
    QVERIFY(d.Locate(AnlId, usd));
    QCOMPARE(d.GetCurrentValue(), Money::fromInt(-56));
    QCOMPARE(d.GetDepositSum(), Money::fromInt(-5));
    QCOMPARE(d.GetInvestedAmount(), Money::fromInt(-4));
    QCOMPARE(d.GetContribution(), Money::fromInt(80));
    // The rate period ending today is over; the one starting today is current.
    QCOMPARE(d.GetCurrentRate(), 2.5);

    // Rates outside 0..100 are held at the bounds.
    VxPersBankanlageKond &rates = *d.GetRateConditions();
    rates.Append();
    rates.SetDepositId(usd);
    QVERIFY_THROWS_EXCEPTION(VxAbort, rates.FieldByName(KondSatz).SetValue(money("120")));
    QCOMPARE(rates.FieldByName(KondSatz).AsMoney(), Money::fromInt(100));
    QVERIFY_THROWS_EXCEPTION(VxAbort, rates.FieldByName(KondSatz).SetValue(money("-1")));
    QCOMPARE(rates.FieldByName(KondSatz).AsMoney(), Money());
    rates.FieldByName(KondSatz).SetValue(money("4.25"));
    rates.Post();
}

void TestVxPersBankanlage::liquidityAndCashFlows()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 6, 15));
    addUsd(*m_db);
    const int id = m_db->addDeposit({{AnlSparbetrag, "100"},
                                     {AnlSpardatum, "'2024-07-15'"},
                                     {AnlSparTag, "15"},
                                     {AnlSparIntervall, "2"}});
    m_db->addUserRow(id, "2023-05-15", 1, "100", "100");
    m_db->addUserRow(id, "2023-06-01", 3, "50", "150");
    m_db->addUserRow(id, "2023-12-31", 4, "5", "155");
    m_db->addUserRow(id, "2024-01-15", 5, "200", "355");
    m_db->addUserRow(id, "2024-02-01", 2, "1000", "1355");
    m_db->addUserRow(id, "2024-03-01", 6, "-300", "1055");
    m_db->addUserRow(id, "2024-03-31", 7, "2", "1057");
    auto d = openDeposits();
    VxPersAssetsLQ &list = *d->GetCashFlowList();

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
        {2024, 11, true, "0", 0},
    };
    for (const Case &c : cases) {
        const QString name = QStringLiteral("%1/%2/%3").arg(c.year).arg(c.group).arg(c.plan);
        QVERIFY2(d->GetLiquidityAmount(c.year, c.group, c.plan, true) ==
                     *Money::fromString(QString::fromLatin1(c.amount)),
                 qPrintable(name));
        QVERIFY2(list.RecordCount() == c.flows, qPrintable(name));
    }
    clock.Set(QDate(2024, 12, 31));
    QCOMPARE(d->GetLiquidityAmount(2024, 5, true, true), Money::fromInt(2));
    clock.Set(QDate(2024, 6, 15));

    // Savings cash flows: booked rows only within the swapped bounds, the projection onwards.
    QCOMPARE(d->GetSavingsCashFlows(2024, 2030, true)->RecordCount(), 78);
    QCOMPARE(list.DateAt(0), QDate(2024, 7, 15));
    QCOMPARE(d->GetSavingsCashFlows(2024, 2024, true)->RecordCount(), 3 + 6);
    QCOMPARE(d->GetPayoutCashFlows(2024, 2030)->RecordCount(), 0);

    // Day 31 from 30 April; a target the latest balance nearly reaches; once: nothing.
    d->Edit();
    d->FieldByName(AnlSpardatum).SetValue(QDate(2024, 4, 30));
    d->FieldByName(AnlSparTag).SetValue(31);
    d->Post();
    clock.Set(QDate(2024, 4, 10));
    d->GetSavingsCashFlows(2024, 2024, true);
    QCOMPARE(list.DateAt(3), QDate(2024, 4, 30));
    QCOMPARE(list.DateAt(4), QDate(2024, 5, 31));
    QCOMPARE(list.DateAt(5), QDate(2024, 6, 30));
    d->Edit();
    d->FieldByName(AnlZielsumme).SetValue(money("1100"));
    d->Post();
    QCOMPARE(d->GetSavingsCashFlows(2024, 2024, true)->RecordCount(), 3);
    d->Edit();
    d->FieldByName(AnlZielsumme).SetValue(QVariant());
    d->FieldByName(AnlSparIntervall).SetValue(1);
    d->Post();
    QCOMPARE(d->GetSavingsCashFlows(2024, 2024, true)->RecordCount(), 3);

    // In US dollars each flow is converted at its own date.
    d->Edit();
    d->SetCurrencyId(2);
    d->Post();
    QCOMPARE(d->GetLiquidityAmount(2024, 8, false, true), Money::fromInt(-900 + 240));
}

// The projection keeps the last instalment on or before the maturity: on the maturity day
// itself, and when the maturity falls between two instalment days.
void TestVxPersBankanlage::projectionEndsAtMaturity()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 6, 15));
    const struct
    {
        const char *maturity;
        int instalments;
        QDate last;
    } cases[] = {
        {"'2024-10-01'", 3, QDate(2024, 9, 15)},
        {"'2024-09-15'", 3, QDate(2024, 9, 15)},
        {"'2024-07-15'", 1, QDate(2024, 7, 15)},
        {"'2024-07-14'", 0, QDate()},
    };
    QList<int> ids;
    for (const auto &c : cases)
        ids << m_db->addDeposit({{AnlSparbetrag, "100"},
                                 {AnlSpardatum, "'2024-07-15'"},
                                 {AnlSparTag, "15"},
                                 {AnlSparIntervall, "2"},
                                 {AnlFaellig, c.maturity}});
    auto d = openDeposits();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QVERIFY(d->Locate(AnlId, ids[i]));
        const VxPersAssetsLQ &list = *d->GetSavingsCashFlows(2024, 2030, true);
        QVERIFY2(list.RecordCount() == cases[i].instalments, cases[i].maturity);
        if (cases[i].instalments > 0)
            QCOMPARE(list.DateAt(list.RecordCount() - 1), cases[i].last);
    }
}

QTEST_MAIN(TestVxPersBankanlage)
#include "tst_vxpersbankanlage.moc"

// Booking every generated row anew sends as many statements besides the rows' INSERTs for a
// plan of six years as for one of one year: the dates come from one statement each and the
// generated rows of a kind go with one DELETE.
void TestVxPersBankanlage::regenerationStatementsIndependentOfRows()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<DepositsTestDatabase>(dbKind);
    traceStatements(*m_db);
    const AccountRegeneration kind{.table = [](int id) -> std::unique_ptr<CDbTable> {
                                       auto deposit = std::make_unique<VxPersBankanlage>();
                                       CStmt &stmt = *deposit->Stmt();
                                       stmt.SetLiteral(QStringLiteral("Val_Id"), id);
                                       stmt.AddCondition(AnlId, QStringLiteral("="),
                                                         QStringLiteral("Val_Id"));
                                       return deposit;
                                   },
                                   .rowTable = UmsatzTable,
                                   .nextSavings = AnlSpardatum,
                                   .nextInterest = AnlZinsdatum};
    const auto regenerate = [&](const QDate &today) {
        const int id = m_db->addDeposit(monthlyPlan());
        m_db->addRate(id, "2024-01-01", QString(), "3");
        CFixedClock clock(today);
        return traceRegeneration(kind, id, QDate(2024, 1, 1), QDate(2024, 1, 31));
    };
    const RegenerationStatements oneYear = regenerate(QDate(2025, 1, 15));
    const RegenerationStatements sixYears = regenerate(QDate(2030, 1, 15));
    QCOMPARE(oneYear.rowInserts, 25);
    QCOMPARE(sixYears.rowInserts, 145);
    // The rows the program made go in together, not a statement each: as one text on MariaDB,
    // bound at most 900 values a statement elsewhere.
    QCOMPARE(oneYear.rowInsertStatements, 1);
    QCOMPARE(sixYears.rowInsertStatements, dbKind == VxTestDatabases::MariaDB ? 1 : 2);
    QVERIFY2(sixYears.others.size() == oneYear.others.size(),
             qPrintable(sixYears.others.join(u'\n') + QStringLiteral("\n--- one year:\n") +
                        oneYear.others.join(u'\n')));
    QCOMPARE(sixYears.rowDeletes, 2);
}
