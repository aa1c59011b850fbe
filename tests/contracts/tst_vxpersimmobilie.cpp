#include "Clock.h"
#include "RealEstateTestDatabase.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetsLQ.h"

#include <QTest>

using namespace RealEstateSchema;

namespace {

Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

QStringList flows(VxPersAssetsLQ &list)
{
    QStringList lines;
    const int amount = list.FieldIndex(VxPersAssetsLQ::Betrag);
    for (int row = 0; row < list.RecordCount(); ++row)
        lines << list.DateAt(row).toString(Qt::ISODate) + u' ' +
                     Var::toMoney(list.RecordValue(row, amount)).toString(2);
    return lines;
}

} // namespace

// Owner shares through the asset base on SQLite and MariaDB: the kind by type id, tax values,
// liquidity amounts and payout flows from the object's yearly rows, the acquisition year,
// values, loans and a foreign currency.
class TestVxPersImmobilie : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }
    void answers_data() { VxTestDatabases::addRows(); }
    void answers();
    void foreignCurrency_data() { VxTestDatabases::addRows(); }
    void foreignCurrency();
    void loans_data() { VxTestDatabases::addRows(); }
    void loans();

private:
    // Object 1 (EUR) with rows 2014, 2020 and 2021 (rent and costs cancel); shares of person 1:
    // 50 % from 2015 and 25 % from 2021; a share of person 2 without an object row.
    void fixture(int currency = 0);
    std::unique_ptr<RealEstateTestDatabase> m_db;
    int m_object = 0;
    int m_firstShare = 0;
};

void TestVxPersImmobilie::fixture(int currency)
{
    VxImmobilie object;
    m_object = addObject(object, {.currency = currency});
    m_db->exec({QStringLiteral("INSERT INTO VxImmoEinnahmeAusgabe (VxImmoEAId, VxImmoEAImmoId, "
                               "VxImmoEAJahr, VxImmoEAMiete, VxImmoEAKosten, VxImmoEAAfa) VALUES "
                               "(901, %1, 2014, 10000, 1000, 0), (902, %1, 2020, 12000, 2000, "
                               "3000), (903, %1, 2021, 1000, 1000, 0)")
                    .arg(m_object)});
    VxPersImmobilie shares;
    m_firstShare = addShare(shares, 1, m_object, 50, QDate(2015, 6, 1));
    addShare(shares, 1, m_object, 25, QDate(2021, 1, 1));
    // A share whose object row is gone (written around the foreign key).
    m_db->exec({"INSERT INTO VxImmobilie (VxImmoId) VALUES (777)",
                "INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, VxPersImmoImmoId, "
                "VxPersImmoAnteil, VxPersImmoEigen) VALUES (555, 2, 777, 100, 0)"});
}

void TestVxPersImmobilie::answers()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<RealEstateTestDatabase>(dbKind);
    CFixedClock clock(QDate(2024, 5, 15));
    fixture();
    VxAssetKind kind = CreateAssetKindByTypeId(9);
    auto *shares = dynamic_cast<VxPersImmobilie *>(kind.asset);
    QVERIFY(shares);
    bool counts = false;
    QCOMPARE(shares->GetAssetType(counts), 9);
    QVERIFY(counts);
    QVERIFY(shares->GetTaxPositions().test(6) && shares->GetTaxPositions().count() == 1);
    QVERIFY(!shares->HasExpiryFollowUp());
    shares->OpenForPerson(1, false);
    QCOMPARE(shares->RecordCount(), 2);

    // Tax values: (12,000 − 2,000 − 3,000) × 50 %; the 25 % share only from 2021; none before
    // the acquisition year; 0 for other positions.
    QCOMPARE(shares->GetTaxValue(6, 2020), m("3500"));
    QCOMPARE(shares->GetTaxValue(5, 2020), Money());
    QCOMPARE(shares->GetTaxValue(6, 2014), Money());
    QCOMPARE(shares->GetTaxValue(6, 2021), Money());

    // Liquidity: group 6 rent, group 14 costs, others nothing.
    QCOMPARE(shares->GetLiquidityAmount(2020, 6, true, true), m("6000"));
    QCOMPARE(shares->GetLiquidityAmount(2020, 14, true, true), m("-1000"));
    QCOMPARE(shares->GetLiquidityAmount(2020, 5, true, true), Money());
    // All shares: the 2021 share takes part from 2021 on.
    QCOMPARE(shares->GetLiquidityAmount(2020, 6, true, false), m("6000"));
    QCOMPARE(shares->GetLiquidityAmount(2021, 6, true, false), m("750"));

    // Payout flows: a share takes part when acquired by the range's end and then brings every
    // year of the range (2014 of the first share); the 2021 share only in ranges reaching 2021;
    // a year whose rent and costs cancel adds no row.
    QCOMPARE(flows(*shares->GetPayoutCashFlows(2010, 2020)),
             (QStringList{"2014-12-31 4500.00", "2020-12-31 5000.00"}));
    QStringList both = flows(*shares->GetPayoutCashFlows(2010, 2021));
    both.sort();
    QCOMPARE(both, (QStringList{"2014-12-31 2250.00", "2014-12-31 4500.00", "2020-12-31 2500.00",
                                "2020-12-31 5000.00"}));
    QCOMPARE(shares->GetSavingsCashFlows(2010, 2021, false)->RecordCount(), 0);

    // Values and descriptions of the 50 % share.
    QVERIFY(shares->Locate(PersImmoId, m_firstShare));
    QCOMPARE(shares->GetCurrentValue(), m("200000"));
    QCOMPARE(shares->GetInvestedAmount(), m("150000"));
    QCOMPARE(shares->GetBeginDate(), QDate(2015, 6, 1));
    QCOMPARE(shares->GetEndDate(), QDate());
    QCOMPARE(shares->GetDescription(), QStringLiteral("Haus am See"));
    QCOMPARE(shares->GetKindText(), QStringLiteral("Mehrfamilienhaus"));
    QCOMPARE(shares->GetRiskClass(), 3);
    QCOMPARE(shares->GetYearResult(2020, true, true, false), m("5000"));
    QCOMPARE(shares->GetYearTaxResult(2020), m("3500"));

    // A share without an object contributes nothing.
    shares->OpenForPerson(2, false);
    QCOMPARE(shares->RecordCount(), 1);
    QCOMPARE(shares->GetTaxValue(6, 2020), Money());
    QCOMPARE(shares->GetPayoutCashFlows(2010, 2021)->RecordCount(), 0);
    QCOMPARE(shares->GetCurrentValue(), Money());
    QCOMPARE(shares->GetKindText(), QString());
}

// The object in US dollars: flows and tax values at 31 December, values at today and at the
// acquisition date; print figures back in dollars.
void TestVxPersImmobilie::foreignCurrency()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<RealEstateTestDatabase>(dbKind);
    m_db->addDollar();
    m_db->exec({"INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
                "VxWhrgKursInIndex) VALUES (3, 2, '2010-01-01', 0.75)"});
    CFixedClock clock(QDate(2024, 5, 15));
    fixture(2);
    VxPersImmobilie shares;
    shares.OpenForPerson(1, false);
    QVERIFY(shares.Locate(PersImmoId, m_firstShare));
    QCOMPARE(shares.GetTaxValue(6, 2020), m("2800")); // 3,500 × 0.80
    QCOMPARE(shares.GetLiquidityAmount(2020, 6, false, true), m("4800"));
    QCOMPARE(shares.GetCurrentValue(), m("180000"));   // 200,000 × 0.90 today
    QCOMPARE(shares.GetInvestedAmount(), m("112500")); // 150,000 × 0.75 in 2015
    QCOMPARE(shares.GetYearResult(2020, true, true, false), m("5000"));
    QCOMPARE(shares.GetYearTaxResult(2020), m("3500"));
    QCOMPARE(flows(*shares.GetPayoutCashFlows(2014, 2020)),
             (QStringList{"2014-12-31 3375.00", "2020-12-31 4000.00"}));
}

// A linked loan: its tax result of the year is subtracted, its payments and balance go into
// the print figures; the link goes with the loan.
void TestVxPersImmobilie::loans()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<RealEstateTestDatabase>(dbKind);
    fixture();
    m_db->exec({"INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                "VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (301, 1, 4, 0, '2019-01-01')",
                "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBetrag) "
                "VALUES (401, 301, 100000)",
                "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
                "VxPersKrUmsatzDatum, VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, "
                "VxPersKrUmsatzRate, VxPersKrUmsatzRest, VxPersKrUmsatzStErg) VALUES (501, 401, "
                "'2020-06-30', 1500, 1000, 2500, 99000, 1500)"});
    VxPersImmobilie shares;
    shares.OpenForPerson(1, false);
    QVERIFY(shares.Locate(PersImmoId, m_firstShare));
    VxPersImmoZuPersKredit &links = *shares.GetLoanLinks();
    links.Append();
    links.SetShareId(shares.GetId());
    links.SetLoanId(401);
    links.Post();
    QCOMPARE(links.GetLoan()->GetId(), 401);

    VxPersKredit loan;
    loan.OpenForPerson(1, false);
    const Money loanTax = loan.GetTaxValue(6, 2020);
    QCOMPARE(loanTax, m("1500"));
    shares.OpenForPerson(1, false);
    QVERIFY(shares.Locate(PersImmoId, m_firstShare));
    // (12,000 − 2,000 − 3,000) × 50 % − 1,500.
    QCOMPARE(shares.GetTaxValue(6, 2020), m("2000"));
    QCOMPARE(shares.GetTaxValue(5, 2020), Money());
    QCOMPARE(shares.GetYearResult(2020, true, true, true),
             m("5000") + loan.GetLiquidityAmount(2020, 11, false, true));
    QCOMPARE(shares.GetLoanBalanceAtYearEnd(2020), loan.GetBalanceAtYearEnd(2020, true));

    m_db->exec({"DELETE FROM VxPersKreditUmsatz", "DELETE FROM VxPersKredit"});
    QCOMPARE(m_db->count("SELECT COUNT(*) FROM VxPersImmoZuPersKredit"), 0);
}

QTEST_MAIN(TestVxPersImmobilie)
#include "tst_vxpersimmobilie.moc"
