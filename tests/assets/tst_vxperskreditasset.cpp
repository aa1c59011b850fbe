#include "Clock.h"
#include "LoansTestDatabase.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKreditKto.h"

#include <QTest>

using namespace LoansSchema;

namespace {

const QDate Jan1(2024, 1, 1);

} // namespace

// What a loan answers to the asset base: values, cash flows and tax values from its schedule,
// the account's data, the person's loans, and the six classes created by name.
class TestVxPersKreditAsset : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void classesByName_data() { VxTestDatabases::addRows(); }
    void classesByName();
    void valuesWithoutRows_data() { VxTestDatabases::addRows(); }
    void valuesWithoutRows();
    void cashFlowsAndTaxValues_data() { VxTestDatabases::addRows(); }
    void cashFlowsAndTaxValues();
    void openForPersonAndAccount_data() { VxTestDatabases::addRows(); }
    void openForPersonAndAccount();
    void scheduleMarksTaxYears_data() { VxTestDatabases::addRows(); }
    void scheduleMarksTaxYears();

private:
    std::unique_ptr<LoansTestDatabase> m_db;
};

void TestVxPersKreditAsset::classesByName()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    for (const char *name : {"VxPersKredit", "VxPersKreditKto", "VxPersKreditZhlgKond",
                             "VxPersKreditUmsatz", "VxPersKreditTilgung", "VxPersKreditSicherheit"})
        QVERIFY2(CreateDbTableByClassName(QString::fromLatin1(name)), name);
    // The expiry run and the evaluations create the loan through its kind.
    VxAssetKind kind = CreateAssetKindByTypeId(2);
    QVERIFY(kind.asset);
    QCOMPARE(kind.asset->AssetTypeId(), 2);
    QCOMPARE(kind.asset->GetIdFieldName(), KreditId);
}

void TestVxPersKreditAsset::valuesWithoutRows()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 5, 15));
    TestLoan t(*m_db, "12000");
    VxPersKredit &loan = *t.loan;
    QCOMPARE(loan.GetCurrentValue(), Money::fromInt(-12000));
    QCOMPARE(loan.GetInvestedAmount(), Money::fromInt(-12000));
    QCOMPARE(loan.GetVolume(), Money::fromInt(12000));
    QCOMPARE(loan.GetBeginDate(), Jan1);
    QVERIFY(!loan.GetEndDate().isValid());
    QCOMPARE(loan.GetHolderPersonId(), 1);
    QCOMPARE(loan.GetKindText(), QString());
    QCOMPARE(loan.GetIntervalText(), QStringLiteral("jährlich"));
    QVERIFY(loan.GetTaxPositions().none());
    QCOMPARE(loan.GetRiskClass(), 0);
    bool counts = false;
    QCOMPARE(loan.GetAssetType(counts), 2);
    QVERIFY(counts);

    // A loan in US dollars at 0.90 EUR: converted at today.
    m_db->exec({"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) "
                "VALUES (2, 'USD', 1)",
                "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
                "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.9)"});
    loan.Edit();
    loan.SetCurrencyId(2);
    loan.Post();
    QCOMPARE(loan.GetCurrentValue(), Money::fromInt(-10800));
    QCOMPARE(loan.GetVolume(), Money::fromInt(10800));
}

void TestVxPersKreditAsset::cashFlowsAndTaxValues()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 3, 15));
    TestLoan t(*m_db, "12000", Jan1, "5000");
    t.addCondition(Jan1, {}, "6", "1000");
    t.conditions().Edit();
    t.conditions().FieldByName(ZhlgKondStErg).SetValue(TestLoan::money("50"));
    t.conditions().Post();
    VxPersKredit &loan = *t.loan;
    loan.BuildLoanSchedule({}, Money::fromInt(-1));
    VxPersKreditUmsatz &s = t.schedule();
    QVERIFY(s.Locate(UmsatzDatum, QDate(2024, 3, 31)));
    s.Edit();
    s.FieldByName(UmsatzSoTi).SetValue(TestLoan::money("2000"));
    s.Post();

    // Instalments of 2024 (with the special repayment unless in plan mode), negated.
    VxPersAssetsLQ *list = loan.GetCashFlowList();
    const Money withSpecial = loan.GetLiquidityAmount(2024, 11, false, true);
    QCOMPARE(list->RecordCount(), 11);
    QCOMPARE(withSpecial, -list->Total());
    const Money planned = loan.GetLiquidityAmount(2024, 11, true, true);
    QCOMPARE(withSpecial, planned - Money::fromInt(2000));
    QCOMPARE(loan.GetContribution(), -planned);
    // Any other group: 0, and the list keeps what it held.
    const int rows = list->RecordCount();
    QCOMPARE(loan.GetLiquidityAmount(2024, 10, false, true), Money());
    QCOMPARE(list->RecordCount(), rows);

    // Half of the interest of each row of the year is a tax result.
    const Money interest2024 = Var::toMoney(m_db->value(
        "SELECT SUM(VxPersKrUmsatzStErg) FROM VxPersKreditUmsatz WHERE VxPersKrUmsatzDatum < ?",
        {QDate(2025, 1, 1)}));
    QCOMPARE(loan.GetTaxValue(0, 2024), interest2024);
    QVERIFY(interest2024 > Money::fromInt(100));
    QCOMPARE(loan.GetTaxValue(0, 2030), Money());

    // The current value comes from the schedule row current on the program's day (15 March),
    // not on the server's date, by which this loan is paid off.
    const Money rest = Var::toMoney(m_db->value(
        "SELECT VxPersKrUmsatzRest FROM VxPersKreditUmsatz WHERE VxPersKrUmsatzDatum = (SELECT "
        "MAX(VxPersKrUmsatzDatum) FROM VxPersKreditUmsatz WHERE VxPersKrUmsatzDatum <= ?)",
        {QDate(2024, 3, 15)}));
    QVERIFY(rest > Money());
    QCOMPARE(loan.GetCurrentValue(), -rest);
    QCOMPARE(loan.GetEndDate(), loan.GetPayoffDate());
    QCOMPARE(loan.GetSavingsCashFlows(2024, 2025, true)->RecordCount(),
             m_db->value("SELECT COUNT(*) FROM VxPersKreditUmsatz").toInt());
}

void TestVxPersKreditAsset::openForPersonAndAccount()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    TestLoan first(*m_db, "1000");
    TestLoan second(*m_db, "2000");
    m_db->exec({"UPDATE VxPersKto SET VxPersKtoPersId = 2 WHERE VxPersKtoId = " +
                QString::number(second.loan->GetAccountId())});

    VxPersKredit loans;
    loans.OpenForPerson(1, false);
    QCOMPARE(loans.RecordCount(), 1);
    QCOMPARE(loans.GetLoanAmount(), Money::fromInt(1000));
    QCOMPARE(loans.CurrentPersonId(), 1);
    loans.OpenForPerson(2, false);
    QCOMPARE(loans.RecordCount(), 1);
    QCOMPARE(loans.GetHolderPersonId(), 2);

    // The account shows its loan; its loans are found through it.
    VxPersKreditKto account;
    account.Reopen();
    QCOMPARE(account.RecordCount(), 2);
    QVERIFY(account.Locate(QStringLiteral("VxPersKtoId"), first.loan->GetAccountId()));
    CDbTable *accountLoans = account.GetLoans();
    QCOMPARE(accountLoans->RecordCount(), 1);
    QCOMPARE(accountLoans->FieldByName(KreditBetrag).AsMoney(), Money::fromInt(1000));
    // Without a schedule row its balance is the loan's amount, as the overview counts it.
    QCOMPARE(account.FieldByName(KreditAktStand).AsMoney(), Money::fromInt(1000));
    // New accounts of this class are loan accounts.
    account.Append();
    QCOMPARE(account.FieldByName(QStringLiteral("VxPersKtoTypId")).AsInteger(), 4);
    account.Cancel();
}

// Every written schedule row marks its year for the account's owner; inside the loan's cached
// transaction the years are created at the commit.
void TestVxPersKreditAsset::scheduleMarksTaxYears()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), QStringLiteral("1")));
    TestLoan t(*m_db, "12000");
    t.addCondition(Jan1, {}, "6", "1000");
    const QString years = QStringLiteral(
        "SELECT COUNT(*) FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
        "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE p.VxPersEStVeranlPersId = 1 "
        "AND e.VxEStVeranlagungJahr IN (2024, 2025)");
    t.loan->StartTransaction();
    t.loan->BuildLoanSchedule({}, Money::fromInt(-1));
    QCOMPARE(m_db->value(years).toInt(), 0);
    t.loan->CommitTransaction();
    QCOMPARE(m_db->value(years).toInt(), 2);
}

QTEST_MAIN(TestVxPersKreditAsset)
#include "tst_vxperskreditasset.moc"
