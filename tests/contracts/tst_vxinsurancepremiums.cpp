#include "contracts/VxInsurancePremiums.h"

#include <QTest>

using namespace InsurancePremiums;

Q_DECLARE_METATYPE(InsurancePremiums::Terms)
Q_DECLARE_METATYPE(QList<InsurancePremiums::Flow>)

char *toString(const Money &amount)
{
    return qstrdup(amount.toString().toUtf8().constData());
}

namespace {

Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// 100 a month from 1 July 2000, 3 % increase, savings share 60 growing by 2 %, gross 120 and
// net 90, capital-funded kind.
Terms monthly100()
{
    Terms t;
    t.begin = QDate(2000, 7, 1);
    t.premium = m("100");
    t.premiumIncrease = m("3");
    t.savings = m("60");
    t.savingsIncrease = m("2");
    t.gross = m("120");
    t.net = m("90");
    t.interval = Interval::Periodic;
    t.months = 1;
    t.hasKind = true;
    t.capitalFunded = true;
    return t;
}

Terms monthly50(const QDate &begin, const QDate &paymentEnd = QDate())
{
    Terms t;
    t.begin = begin;
    t.paymentEnd = paymentEnd;
    t.premium = m("50");
    t.interval = Interval::Periodic;
    t.months = 1;
    t.hasKind = true;
    t.capitalFunded = true;
    return t;
}

// 1200 every 1 July from 2000, with an increase.
Terms yearly1200(const char *increase, const QDate &paymentEnd = QDate())
{
    Terms t = monthly50(QDate(2000, 7, 1), paymentEnd);
    t.premium = m("1200");
    t.premiumIncrease = m(increase);
    t.months = 12;
    return t;
}

Terms single5000()
{
    Terms t = monthly50(QDate(2020, 4, 1));
    t.premium = m("5000");
    t.interval = Interval::Single;
    t.months = 0;
    return t;
}

Terms with(Terms t, const std::function<void(Terms &)> &change)
{
    change(t);
    return t;
}

QList<Flow> monthlyRows(const QDate &first, int count, Money amount)
{
    QList<Flow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({first.addMonths(i), amount});
    return rows;
}

} // namespace

// The premium arithmetic without a database: premium in force, period starts, sums over a range
// spread by days, the rows of a range of years and the premiums of a tax year.
class TestVxInsurancePremiums : public QObject
{
    Q_OBJECT

private slots:
    void premiumAtDate_data();
    void premiumAtDate();
    void periodStarts_data();
    void periodStarts();
    void premiumSum_data();
    void premiumSum();
    void premiumFlows_data();
    void premiumFlows();
    void premiumsOfTaxYear_data();
    void premiumsOfTaxYear();
};

void TestVxInsurancePremiums::premiumAtDate_data()
{
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<Money>("expected");

    const Terms t = monthly100();
    QTest::newRow("before the begin") << t << PartWhole << QDate(2000, 6, 30) << Money();
    QTest::newRow("on the begin") << t << PartWhole << QDate(2000, 7, 1) << m("100");
    QTest::newRow("before the first anniversary") << t << PartWhole << QDate(2001, 6, 15)
                                                  << m("100");
    QTest::newRow("day before the anniversary counts the year")
        << t << PartWhole << QDate(2001, 6, 30) << m("103");
    QTest::newRow("second year grown twice") << t << PartWhole << QDate(2002, 7, 1)
                                             << m("106.09");
    QTest::newRow("savings share grows by its own rate")
        << t << PartSavings << QDate(2002, 7, 1) << m("62.42");
    QTest::newRow("risk share of a capital-funded kind, rounded once")
        << t << PartRisk << QDate(2002, 7, 1) << m("43.67");
    QTest::newRow("risk share without kind") << with(t, [](Terms &x) { x.hasKind = false; })
                                             << PartRisk << QDate(2000, 7, 1) << m("40");
    QTest::newRow("risk share of another kind is the whole premium")
        << with(t, [](Terms &x) { x.capitalFunded = false; }) << PartRisk << QDate(2000, 7, 1)
        << m("100");
    QTest::newRow("gross before every other bit")
        << t << (PartGross | PartNet | PartWhole | PartFlatRateTax) << QDate(2000, 7, 1)
        << m("120");
    QTest::newRow("net before the whole premium") << t << (PartNet | PartWhole)
                                                  << QDate(2001, 7, 1) << m("92.7");
    QTest::newRow("no part") << t << 0 << QDate(2001, 7, 1) << Money();
    const Terms flat = with(t, [](Terms &x) {
        x.flatRateTax = true;
        x.flatRatePercent = m("20");
    });
    QTest::newRow("flat-rate share of the grown premium") << flat << PartFlatRateTax
                                                          << QDate(2002, 7, 1) << m("21.22");
    QTest::newRow("whole premium with flat-rate share")
        << flat << (PartWhole | PartFlatRateTax) << QDate(2000, 7, 1) << m("120");
    QTest::newRow("flat-rate share needs the flag")
        << with(flat, [](Terms &x) { x.flatRateTax = false; }) << PartFlatRateTax
        << QDate(2000, 7, 1) << Money();
    QTest::newRow("no begin") << with(t, [](Terms &x) { x.begin = QDate(); }) << PartWhole
                              << QDate(2001, 7, 1) << Money();
}

void TestVxInsurancePremiums::premiumAtDate()
{
    QFETCH(Terms, terms);
    QFETCH(int, bits);
    QFETCH(QDate, date);
    QFETCH(Money, expected);
    QCOMPARE(PremiumAtDate(terms, bits, date), expected);
}

void TestVxInsurancePremiums::periodStarts_data()
{
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("next");

    const Terms from31 = monthly50(QDate(2021, 1, 31));
    QTest::newRow("31st, February") << from31 << QDate(2022, 3, 15) << QDate(2022, 2, 28)
                                    << QDate(2022, 3, 31);
    QTest::newRow("31st, on a short month's last day")
        << from31 << QDate(2022, 4, 30) << QDate(2022, 4, 30) << QDate(2022, 5, 31);
    QTest::newRow("before the begin") << from31 << QDate(2021, 1, 30) << QDate() << QDate();
    const Terms quarterly = with(monthly50(QDate(2021, 2, 10)), [](Terms &x) { x.months = 3; });
    QTest::newRow("quarterly") << quarterly << QDate(2021, 12, 31) << QDate(2021, 11, 10)
                               << QDate(2022, 2, 10);
    const Terms paidUntil = monthly50(QDate(2021, 1, 1), QDate(2022, 9, 30));
    QTest::newRow("last period before the premium end")
        << paidUntil << QDate(2022, 9, 15) << QDate(2022, 9, 1) << QDate();
    QTest::newRow("after the premium end") << paidUntil << QDate(2022, 10, 5) << QDate()
                                           << QDate();
    QTest::newRow("single premium before its date")
        << single5000() << QDate(2020, 1, 1) << QDate() << QDate(2020, 4, 1);
    QTest::newRow("single premium after its date")
        << single5000() << QDate(2021, 1, 1) << QDate(2020, 4, 1) << QDate();
    QTest::newRow("no interval row")
        << with(from31, [](Terms &x) { x.interval = Interval::None; }) << QDate(2022, 3, 15)
        << QDate() << QDate();
    QTest::newRow("interval of no months counts one month")
        << with(from31, [](Terms &x) { x.months = 0; }) << QDate(2022, 3, 15)
        << QDate(2022, 2, 28) << QDate(2022, 3, 31);
}

void TestVxInsurancePremiums::periodStarts()
{
    QFETCH(Terms, terms);
    QFETCH(QDate, date);
    QFETCH(QDate, start);
    QFETCH(QDate, next);
    QCOMPARE(PeriodStart(terms, date), start);
    QCOMPARE(NextPeriodStart(terms, date), next);
}

void TestVxInsurancePremiums::premiumSum_data()
{
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<Money>("expected");

    const QDate jan1(2022, 1, 1);
    const QDate dec31(2022, 12, 31);
    QTest::newRow("yearly without increase is the yearly premium")
        << yearly1200("0") << jan1 << dec31 << m("1200");
    // 1236 x 181/365 + 1273.08 x 184/365.
    QTest::newRow("yearly with increase spread over both periods")
        << yearly1200("3") << QDate(2002, 1, 1) << QDate(2002, 12, 31) << m("1254.6924");
    QTest::newRow("monthly from mid-month, parts of two periods")
        << monthly50(QDate(2021, 3, 15)) << QDate(2022, 2, 1) << QDate(2022, 2, 28)
        << m("47.5806");
    QTest::newRow("monthly from the 31st")
        << monthly50(QDate(2021, 1, 31)) << QDate(2022, 3, 1) << QDate(2022, 3, 31)
        << m("50.0538");
    QTest::newRow("paid until the end of September")
        << monthly50(QDate(2021, 1, 1), QDate(2022, 9, 30)) << jan1 << dec31 << m("450");
    QTest::newRow("paid until mid-September")
        << monthly50(QDate(2021, 1, 1), QDate(2022, 9, 15)) << jan1 << dec31 << m("425");
    QTest::newRow("range after the premium end gets nothing")
        << yearly1200("0", QDate(2021, 9, 30)) << jan1 << dec31 << Money();
    QTest::newRow("range from before the begin") << monthly50(QDate(2022, 3, 15)) << jan1
                                                 << dec31 << Money();
    QTest::newRow("single premium from its date") << single5000() << QDate(2020, 4, 1)
                                                  << QDate(2020, 12, 31) << m("5000");
    QTest::newRow("single premium in a later range") << single5000() << jan1 << dec31
                                                     << m("5000");
    QTest::newRow("single premium after the range")
        << single5000() << QDate(2020, 4, 1) << QDate(2020, 3, 31) << Money();
    QTest::newRow("no interval row")
        << with(monthly50(QDate(2021, 1, 1)), [](Terms &x) { x.interval = Interval::None; })
        << jan1 << dec31 << Money();
    QTest::newRow("interval of no months counts one month")
        << with(monthly50(QDate(2021, 1, 1)), [](Terms &x) { x.months = 0; }) << jan1 << dec31
        << m("600");
}

void TestVxInsurancePremiums::premiumSum()
{
    QFETCH(Terms, terms);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(Money, expected);
    QCOMPARE(PremiumSum(terms, PartWhole, from, to), expected);
}

void TestVxInsurancePremiums::premiumFlows_data()
{
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<int>("fromYear");
    QTest::addColumn<int>("toYear");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<Flow>>("expected");

    QTest::newRow("paid until September: nine rows, the last full")
        << monthly50(QDate(2021, 1, 1), QDate(2022, 9, 30)) << 2022 << 2022 << PartWhole
        << monthlyRows(QDate(2022, 1, 1), 9, m("50"));
    QTest::newRow("mid-month: first row from 1 January, last cut at 31 December")
        << monthly50(QDate(2021, 3, 15)) << 2022 << 2022 << PartWhole
        << QList<Flow>{{QDate(2022, 1, 1), m("22.5806")}} +
               monthlyRows(QDate(2022, 1, 15), 11, m("50")) +
               QList<Flow>{{QDate(2022, 12, 15), m("27.4194")}};
    QTest::newRow("begin year: from the begin")
        << monthly50(QDate(2022, 3, 15)) << 2022 << 2022 << PartWhole
        << monthlyRows(QDate(2022, 3, 15), 9, m("50")) +
               QList<Flow>{{QDate(2022, 12, 15), m("27.4194")}};
    QTest::newRow("yearly with increase")
        << yearly1200("3") << 2002 << 2002 << PartWhole
        << QList<Flow>{{QDate(2002, 1, 1), m("612.9205")}, {QDate(2002, 7, 1), m("641.7718")}};
    QTest::newRow("single premium once in its year")
        << single5000() << 2019 << 2021 << PartWhole
        << QList<Flow>{{QDate(2020, 4, 1), m("5000")}};
    QTest::newRow("single premium not in later years")
        << single5000() << 2021 << 2022 << PartWhole << QList<Flow>{};
    QTest::newRow("single premium with flat-rate share")
        << with(single5000(),
                [](Terms &x) {
                    x.flatRateTax = true;
                    x.flatRatePercent = m("20");
                })
        << 2020 << 2020 << PartFlatRateTax << QList<Flow>{{QDate(2020, 4, 1), m("1000")}};
    QTest::newRow("periodic flat-rate share")
        << with(monthly50(QDate(2021, 1, 1), QDate(2022, 3, 31)),
                [](Terms &x) {
                    x.flatRateTax = true;
                    x.flatRatePercent = m("20");
                })
        << 2022 << 2022 << PartFlatRateTax << monthlyRows(QDate(2022, 1, 1), 3, m("10"));
    QTest::newRow("savings share of another kind: no rows")
        << with(monthly50(QDate(2021, 1, 1)), [](Terms &x) { x.capitalFunded = false; }) << 2022
        << 2022 << PartSavings << QList<Flow>{};
    QTest::newRow("risk share of another kind: the whole premium")
        << with(monthly50(QDate(2021, 1, 1), QDate(2022, 2, 28)),
                [](Terms &x) { x.capitalFunded = false; })
        << 2022 << 2022 << PartRisk << monthlyRows(QDate(2022, 1, 1), 2, m("50"));
    QTest::newRow("premium end in an earlier year")
        << yearly1200("0", QDate(2021, 9, 30)) << 2022 << 2022 << PartWhole << QList<Flow>{};
    QTest::newRow("no interval row")
        << with(monthly50(QDate(2021, 1, 1)), [](Terms &x) { x.interval = Interval::None; })
        << 2022 << 2022 << PartWhole << QList<Flow>{};
}

void TestVxInsurancePremiums::premiumFlows()
{
    QFETCH(Terms, terms);
    QFETCH(int, fromYear);
    QFETCH(int, toYear);
    QFETCH(int, bits);
    QFETCH(QList<Flow>, expected);
    const QList<Flow> flows = PremiumFlows(terms, fromYear, toYear, bits);
    QCOMPARE(flows.size(), expected.size());
    for (qsizetype i = 0; i < flows.size(); ++i) {
        QCOMPARE(flows[i].date, expected[i].date);
        QCOMPARE(flows[i].amount, expected[i].amount);
    }
}

void TestVxInsurancePremiums::premiumsOfTaxYear_data()
{
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<int>("year");
    QTest::addColumn<Money>("expected");

    QTest::newRow("first year from the begin") << monthly50(QDate(2022, 3, 15)) << 2022
                                               << m("477.4194");
    QTest::newRow("before the begin year") << monthly50(QDate(2022, 3, 15)) << 2021 << Money();
    QTest::newRow("single premium in its year") << single5000() << 2020 << m("5000");
    QTest::newRow("single premium not again") << single5000() << 2021 << Money();
}

void TestVxInsurancePremiums::premiumsOfTaxYear()
{
    QFETCH(Terms, terms);
    QFETCH(int, year);
    QFETCH(Money, expected);
    QCOMPARE(PremiumsOfTaxYear(terms, year), expected);
}

QTEST_GUILESS_MAIN(TestVxInsurancePremiums)
#include "tst_vxinsurancepremiums.moc"
