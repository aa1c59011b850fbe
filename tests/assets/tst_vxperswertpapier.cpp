#include "AccountRegenerationTrace.h"
#include "Clock.h"
#include "SecuritiesTestDatabase.h"
#include "VxErrorText.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersWertpapiere.h"

#include <QTest>

using namespace SecuritiesSchema;

// Depots and holdings: the calculated columns from the current-state view and the payments,
// the depot totals in the index currency, the selection by person and account type, and the
// answers holdings give as assets.
class TestVxPersWertpapier : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    void holdingColumns_data() { VxTestDatabases::addRows(); }
    void holdingColumns();
    void depotTotals_data() { VxTestDatabases::addRows(); }
    void depotTotals();
    void assetAnswers_data() { VxTestDatabases::addRows(); }
    void assetAnswers();
    void newHoldingFields_data() { VxTestDatabases::addRows(); }
    void newHoldingFields();
    void viewFollowsTheSelection_data() { VxTestDatabases::addRows(); }
    void viewFollowsTheSelection();
    void taxYears_data() { VxTestDatabases::addRows(); }
    void taxYears();
    void currencyReadOncePerCurrency_data() { VxTestDatabases::addRows(); }
    void currencyReadOncePerCurrency();

private:
    void setUp(const QString &dbKind);
    bool addHolding(int id, int accountId, int securityId);
    bool addTransaction(int id, int holding, const char *date, int kind, const char *amount,
                        const char *unitsAfter, const char *valueAfter);
    static QString money(const CDbTable &table, const QString &column)
    {
        return table.FieldByName(column).AsMoney().toString();
    }

    std::unique_ptr<SecuritiesTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

bool TestVxPersWertpapier::addHolding(int id, int accountId, int securityId)
{
    return m_db->exec({QStringLiteral("INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, "
                                      "VxPersWPWPId, VxPersWPGenUmsaetze, VxPersWPKursgrenzen, "
                                      "VxPersWPSparbetrag, VxPersWPSparIntervall) VALUES "
                                      "(%1, %2, %3, 0, 0, 50, 2)")
                           .arg(id)
                           .arg(accountId)
                           .arg(securityId)});
}

bool TestVxPersWertpapier::addTransaction(int id, int holding, const char *date, int kind,
                                          const char *amount, const char *unitsAfter,
                                          const char *valueAfter)
{
    return m_db->exec(
        {QStringLiteral("INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, "
                        "VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum, VxPersWPUmsatzBez, "
                        "VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, "
                        "VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, "
                        "VxPersWPUmsatzImportiert) VALUES (%1, %2, '%3', %4, %5, %6, %7, 0, 0, 0)")
             .arg(id)
             .arg(holding)
             .arg(QString::fromLatin1(date))
             .arg(kind)
             .arg(QString::fromLatin1(amount), QString::fromLatin1(unitsAfter),
                  QString::fromLatin1(valueAfter))});
}

// EUR (1) is the index currency; USD (2) is worth 0.8 EUR; XAU (3) has no rates.
// Securities: 10 in EUR (type 1, price 20), 11 in USD (type 3, fixed interest 4.5, price 110),
// 12 in XAU. Person 1: depot 100 at bank 5, depot 101 without bank, ordinary account 102.
// Person 2: depot 200, depot 201. Holdings:
//   1 (100, sec 10): 500 in (1), 200 out (2), 30 income (4); 40 units now;
//   2 (100, sec 11): 1000 in (5); 10 units;
//   3 (101, sec 10): no transactions;
//   4 (102, sec 10): in an ordinary account;
//   5 (200, sec 11): 100 in (5), 300 out (2): payments -200; 0 units;
//   6 (201, sec 12): 10 in, 1 unit.
void TestVxPersWertpapier::setUp(const QString &dbKind)
{
    m_db = std::make_unique<SecuritiesTestDatabase>(dbKind);
    m_clock = std::make_unique<CFixedClock>(QDate(2024, 6, 1));
    QVERIFY(m_db->exec({
        "INSERT INTO VxWhrg VALUES (2, 'USD', '$', 'US-Dollar', 1)",
        "INSERT INTO VxWhrg VALUES (3, 'XAU', NULL, 'Gold', 1)",
        "INSERT INTO VxWhrgKurs VALUES (1, 2, '2024-01-01', 0.8)",
        "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (5, '10010010', "
        "'Sparkasse')",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPArtId, VxWPWhrgId, VxWPRisikoklasseId, "
        "VxWPKursupdate) VALUES (10, 'Euro-Fonds', 1, 1, 4, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPArtId, VxWPWhrgId, VxWPZinssatz, "
        "VxWPKursupdate) VALUES (11, 'Dollar-Anleihe', 3, 2, 4.5, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPArtId, VxWPWhrgId, VxWPKursupdate) "
        "VALUES (12, 'Gold', 12, 3, 0)",
        "INSERT INTO VxWertpapierKurs VALUES (1, 10, '2024-01-01', 20, 19, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (2, 11, '2024-01-01', 110, 100, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (3, 12, '2024-01-01', 2000, 2000, NULL)",
    }));
    QVERIFY(m_db->addPerson(1, 7));
    QVERIFY(m_db->addPerson(2, 0));
    QVERIFY(m_db->addAccount(100, 1, 2, 5));
    QVERIFY(m_db->addAccount(101, 1, 2));
    QVERIFY(m_db->addAccount(102, 1, 1));
    QVERIFY(m_db->addAccount(200, 2, 2));
    QVERIFY(m_db->addAccount(201, 2, 2));
    QVERIFY(addHolding(1, 100, 10));
    QVERIFY(addHolding(2, 100, 11));
    QVERIFY(addHolding(3, 101, 10));
    QVERIFY(addHolding(4, 102, 10));
    QVERIFY(addHolding(5, 200, 11));
    QVERIFY(addHolding(6, 201, 12));
    QVERIFY(addTransaction(1, 1, "2024-01-10", 1, "500", "50", "1000"));
    QVERIFY(addTransaction(2, 1, "2024-02-10", 2, "-200", "40", "800"));
    QVERIFY(addTransaction(3, 1, "2024-03-10", 4, "30", "40", "800"));
    QVERIFY(addTransaction(4, 2, "2024-01-10", 5, "1000", "10", "1100"));
    QVERIFY(addTransaction(5, 4, "2024-01-10", 5, "1000", "10", "1100"));
    QVERIFY(addTransaction(6, 5, "2023-01-10", 5, "100", "3", "100"));
    QVERIFY(addTransaction(7, 5, "2023-05-10", 2, "-300", "0", "0"));
    QVERIFY(addTransaction(8, 6, "2024-01-10", 5, "10", "1", "10"));
}

void TestVxPersWertpapier::holdingColumns()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxPersWertpapier holdings;
    holdings.OpenForPerson(1, false);
    // The ordinary account's holding 4 is not shown.
    QCOMPARE(holdings.GetFieldValues(PersWPId).toList(), (QVariantList{1, 2, 3}));
    struct Expected
    {
        int id;
        const char *value, *units, *paid, *difference, *code;
    };
    // Holding 1: kinds 1 (500) and 2 (-200) are payments, 4 (30) is not.
    const Expected expected[] = {{1, "800", "40", "300", "500", "EUR"},
                                 {2, "1100", "10", "1000", "100", "USD"},
                                 {3, "0", "0", "0", "0", "EUR"}};
    for (const Expected &e : expected) {
        QVERIFY(holdings.Locate(PersWPId, e.id));
        QCOMPARE(money(holdings, VxPersWertpapier::AktStand), QString(e.value));
        QCOMPARE(money(holdings, VxPersWertpapier::AktAnteile), QString(e.units));
        QCOMPARE(money(holdings, VxPersWertpapier::SumEinz), QString(e.paid));
        QCOMPARE(money(holdings, VxPersWertpapier::Diff), QString(e.difference));
        QCOMPARE(holdings.FieldByName(VxPersWertpapier::WhrgBez).AsString(), QString(e.code));
    }
    // Person 2: net sales make the payments negative; a person without depot sees nothing.
    holdings.OpenForPerson(2, false);
    QVERIFY(holdings.Locate(PersWPId, 5));
    QCOMPARE(money(holdings, VxPersWertpapier::SumEinz), QStringLiteral("-200"));
    QCOMPARE(money(holdings, VxPersWertpapier::Diff), QStringLiteral("200"));
    holdings.OpenForPerson(3, false);
    QVERIFY(holdings.IsEmpty());

    // Years of the transactions.
    holdings.OpenForPerson(1, false);
    QVERIFY(holdings.Locate(PersWPId, 1));
    int first = -1, last = -1;
    holdings.GetTransactionYears(first, last);
    QCOMPARE(first, 2024);
    QCOMPARE(last, 2024);
    QVERIFY(holdings.Locate(PersWPId, 3));
    holdings.GetTransactionYears(first, last);
    QCOMPARE(first, 0);
    QCOMPARE(last, 0);
}

void TestVxPersWertpapier::depotTotals()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxPersDepot depots;
    depots.Reopen();
    // Only depots, also after the conditions were cleared.
    depots.ClearConditions();
    depots.Reopen();
    QCOMPARE(depots.GetFieldValues(PersonsSchema::PersKtoId).toList(),
             (QVariantList{100, 101, 200, 201}));
    QCOMPARE(depots.IndexCurrencyCode(), QStringLiteral("EUR"));

    // 800 EUR + 1100 USD (880 EUR); payments 300 EUR + 1000 USD (800 EUR).
    QVERIFY(depots.Locate(PersonsSchema::PersKtoId, 100));
    QCOMPARE(money(depots, VxPersDepot::AktStand), QStringLiteral("1680"));
    QCOMPARE(money(depots, VxPersDepot::SumEinz), QStringLiteral("1100"));
    QCOMPARE(money(depots, VxPersDepot::Diff), QStringLiteral("580"));
    QCOMPARE(depots.FieldByName(VxPersDepot::Whrg).AsInteger(), 1);
    QCOMPARE(depots.FieldByName(VxPersDepot::WhrgBez).AsString(), QStringLiteral("EUR"));
    QCOMPARE(depots.GetHoldings()->RecordCount(), 2);

    // Person 2's depot 200: -200 USD of payments are -160 EUR.
    QVERIFY(depots.Locate(PersonsSchema::PersKtoId, 200));
    QCOMPARE(money(depots, VxPersDepot::SumEinz), QStringLiteral("-160"));
    QCOMPARE(money(depots, VxPersDepot::Diff), QStringLiteral("160"));

    // A new depot is a depot.
    depots.Append();
    depots.SetPersonId(1);
    depots.Post();
    QCOMPARE(m_db->value(QStringLiteral("SELECT VxPersKtoTypId FROM VxPersKto WHERE "
                                        "VxPersKtoId = %1")
                             .arg(depots.GetId()))
                 .toInt(),
             2);

    // Without totals the columns stay empty.
    VxPersDepot moving;
    moving.SetComputeTotals(false);
    moving.Reopen();
    QVERIFY(moving.Locate(PersonsSchema::PersKtoId, 201));
    QVERIFY(moving.FieldByName(VxPersDepot::AktStand).IsNull());

    // A holding in a currency without rates fails the totals with the currency's error.
    VxPersDepot failing;
    failing.Reopen();
    QCOMPARE(VxErrorText([&] {
                 failing.Locate(PersonsSchema::PersKtoId, 201);
                 failing.FieldByName(VxPersDepot::AktStand).AsMoney();
             }),
             QStringLiteral("Es wurde kein Kurs für XAU am bwz. vor dem 01.06.2024 gefunden!"));
}

void TestVxPersWertpapier::assetAnswers()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxPersWertpapier holdings;
    holdings.Reopen();
    struct Expected
    {
        int id;
        const char *description, *number, *current, *invested, *contribution, *kind, *rate;
        int risk, holder;
    };
    const Expected expected[] = {
        {1, "Sparkasse - Euro-Fonds", "D-100", "800", "300", "50", "Aktienfonds", "0", 4, 1},
        // USD at 0.8; a fixed-interest security answers its rate.
        {2, "Sparkasse - Dollar-Anleihe", "D-100", "880", "800", "40",
         "Anleihen / festverzinsliche Wertpapiere", "4.5", 0, 1},
        {3, "Euro-Fonds", "D-101", "0", "0", "50", "Aktienfonds", "0", 4, 1},
        // Negative payments in USD are converted too.
        {5, "Dollar-Anleihe", "D-200", "0", "-160", "40", "Anleihen / festverzinsliche Wertpapiere",
         "4.5", 0, 2},
    };
    for (const Expected &e : expected) {
        QVERIFY(holdings.Locate(PersWPId, e.id));
        QCOMPARE(holdings.GetDescription(), QString::fromUtf8(e.description));
        QCOMPARE(holdings.GetContractNumber(), QString(e.number));
        QCOMPARE(holdings.GetCurrentValue().toString(), QString(e.current));
        QCOMPARE(holdings.GetInvestedAmount().toString(), QString(e.invested));
        QCOMPARE(holdings.GetContribution().toString(), QString(e.contribution));
        QCOMPARE(holdings.GetKindText(), QString::fromUtf8(e.kind));
        QCOMPARE(QString::number(holdings.GetCurrentRate()), QString(e.rate));
        QCOMPARE(holdings.GetRiskClass(), e.risk);
        QCOMPARE(holdings.GetHolderPersonId(), e.holder);
        QCOMPARE(holdings.GetIntervalText(), QStringLiteral("monatlich"));
    }
    bool countsAsAsset = false;
    QCOMPARE(holdings.GetAssetType(countsAsAsset), 3);
    QVERIFY(countsAsAsset);
    QCOMPARE(holdings.GetIdFieldName(), QStringLiteral("VxPersWPId"));
    VxTaxPositions positions;
    positions.set(5);
    positions.set(39);
    QVERIFY(holdings.GetTaxPositions() == positions);
    QVERIFY(holdings.Locate(PersWPId, 1));
    QCOMPARE(holdings.GetThirdPartyText(), holdings.GetDepot()->GetThirdPartyText());
    QCOMPARE(holdings.GetPayoutCashFlows(2024, 2030)->RecordCount(), 0);
}

void TestVxPersWertpapier::newHoldingFields()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxPersWertpapier holdings;
    holdings.Reopen();
    holdings.Append();
    QCOMPARE(holdings.GetId(), 7);
    QVERIFY(!holdings.GetGenerateTransactions());
    QCOMPARE(holdings.FieldByName(PersWPKursgrenzen).AsInteger(), 0);
    holdings.SetAccountId(100);
    holdings.SetSecurityId(10);
    // The payment day follows the next savings date, unless the plan is being generated.
    holdings.SetNextSavingsDate(QDate(2024, 3, 17));
    QCOMPARE(holdings.GetPaymentDay(), 17);
    holdings.SetNextSavingsDate(QDate());
    QVERIFY(holdings.FieldByName(PersWPZahlungsTag).IsNull());
    holdings.SetNextSavingsDate(QDate(2024, 4, 30));
    holdings.SetGenerating(true);
    holdings.SetNextSavingsDate(QDate(2024, 5, 5));
    QCOMPARE(holdings.GetPaymentDay(), 30);
    holdings.SetGenerating(false);
    // The front-end load is a percentage.
    const struct
    {
        int entered;
        const char *kept;
    } loads[] = {{120, "100"}, {-100, "0"}, {5, "5"}};
    for (const auto &load : loads) {
        holdings.SetFrontEndLoad(Money::fromInt(load.entered));
        QCOMPARE(holdings.GetFrontEndLoad().toString(), QString(load.kept));
    }
    holdings.Post();
    QCOMPARE(m_db->value("SELECT VxPersWPAusgabeaufschlag FROM VxPersWertpapier WHERE "
                         "VxPersWPId = 7")
                 .toDouble(),
             5.0);
}

void TestVxPersWertpapier::viewFollowsTheSelection()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxPersDepot depots;
    depots.Reopen();
    QVERIFY(depots.Locate(PersonsSchema::PersKtoId, 100));
    VxPersWertpapier *holdings = depots.GetHoldings();
    QVERIFY(holdings->Locate(PersWPId, 1));
    QCOMPARE(money(*holdings, VxPersWertpapier::AktStand), QStringLiteral("800"));
    // The view holds the depot's holdings only, and follows the depot.
    QCOMPARE(holdings->GetCurrentStateView()->GetFieldValues(StandPersWPId).toList(),
             (QVariantList{1, 2}));
    QVERIFY(depots.Locate(PersonsSchema::PersKtoId, 200));
    QCOMPARE(holdings->GetCurrentStateView()->GetFieldValues(StandPersWPId).toList(),
             (QVariantList{5}));
    QVERIFY(depots.Locate(PersonsSchema::PersKtoId, 100));

    // Inside a cached transaction the view keeps the state before it ...
    QVERIFY(addTransaction(9, 1, "2024-04-10", 1, "100", "45", "900"));
    holdings->StartTransaction();
    QVERIFY(holdings->Locate(PersWPId, 1));
    holdings->Edit();
    holdings->SetFrontEndLoad(Money::fromInt(3));
    holdings->Post();
    QCOMPARE(money(*holdings, VxPersWertpapier::AktStand), QStringLiteral("800"));
    // ... unless the depot form asks for one recalculation.
    holdings->SetKeepViewInTransaction(false);
    holdings->RecalcFields();
    QCOMPARE(money(*holdings, VxPersWertpapier::AktStand), QStringLiteral("900"));
    holdings->SetKeepViewInTransaction(true);
    holdings->CommitTransaction();
    QCOMPARE(money(*holdings, VxPersWertpapier::AktStand), QStringLiteral("900"));
    QCOMPARE(money(*holdings, VxPersWertpapier::AktAnteile), QStringLiteral("45"));
}

// The years wait in the holdings' transaction, so the test reads them before any is written.
void TestVxPersWertpapier::taxYears()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_db->setGlobal("PrmEstAutoGen", "1"));
    QVERIFY(addTransaction(9, 1, "2022-05-01", 8, "0", "50", "1000"));
    VxPersDepot depots;
    depots.Reopen();
    QVERIFY(depots.Locate(PersonsSchema::PersKtoId, 100));
    VxPersWertpapier *holdings = depots.GetHoldings();
    holdings->StartTransaction();
    QVERIFY(holdings->Locate(PersWPId, 1));
    // Nothing while the plan is generated.
    holdings->SetGenerating(true);
    holdings->MarkTaxYear(2023);
    QVERIFY(holdings->PendingTaxYears().isEmpty());
    holdings->SetGenerating(false);
    holdings->MarkTaxYear(2023);
    QCOMPARE(holdings->PendingTaxYears().size(), 1);
    QCOMPARE(holdings->PendingTaxYears().at(0).first, 1);
    QCOMPARE(holdings->PendingTaxYears().at(0).second, (QList<int>{2023}));
    // The depot's holdings: 1 from 2022 to 2024, 2 in 2024, for the previous owner 2.
    depots.RefreshTaxYears(2);
    QCOMPARE(holdings->PendingTaxYears().size(), 2);
    QCOMPARE(holdings->PendingTaxYears().at(1).first, 2);
    QCOMPARE(holdings->PendingTaxYears().at(1).second, (QList<int>{2022, 2023, 2024}));
    QCOMPARE(holdings->OldPersonId(), 0);
    holdings->RollbackTransaction();
}

// Holdings whose securities alternate between euro and dollar: each open reads each currency
// once for the currency codes, not once per change of currency from row to row (which made the
// reads depend on the order the server returns the rows in).
void TestVxPersWertpapier::currencyReadOncePerCurrency()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    for (int id = 7; id <= 10; ++id)
        QVERIFY(addHolding(id, 100, id % 2 == 1 ? 10 : 11));
    traceStatements(*m_db);
    VxPersWertpapier holdings;
    for (int round = 0; round < 2; ++round) {
        QMap<int, QString> codes;
        const QStringList statements = tracedStatements([&] {
            holdings.OpenForPerson(1, false);
            for (holdings.First(); !holdings.Eof(); holdings.Next())
                codes.insert(holdings.GetId(),
                             holdings.FieldByName(VxPersWertpapier::WhrgBez).AsString());
        });
        const QMap<int, QString> expected{{1, "EUR"}, {2, "USD"}, {3, "EUR"}, {7, "EUR"},
                                          {8, "USD"}, {9, "EUR"}, {10, "USD"}};
        QCOMPARE(codes, expected);
        // Rows of the currency table (not the index currency's key), anew on every open.
        const QRegularExpression currencyRows(
            QStringLiteral("^SELECT VxWhrg\\.VxWhrgId as VxWhrgId,"));
        QCOMPARE(statements.filter(currencyRows).size(), 2);
    }
}

QTEST_GUILESS_MAIN(TestVxPersWertpapier)
#include "tst_vxperswertpapier.moc"
