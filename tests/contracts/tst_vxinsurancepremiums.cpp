/*
 * Tests the premium arithmetic on Terms values: the premium in force after yearly increases,
 * period starts, sums over a range spread by days, the dated rows of a range of years, and a tax
 * year's premiums. The builders monthly100, monthly50, yearly1200 and single5000 make the Terms
 * that the tables vary through with(). The database tests write contracts and payouts as SQL and
 * open VxPersVersicherung for a person. They move its current row with Locate and check cash-flow
 * lists, liquidity amounts, tax values and the payout year range.
 */
#include "Clock.h"
#include "InsuranceTestDatabase.h"
#include "VxTestMoney.h"
#include "assets/VxPersAssetsLQ.h"
#include "contracts/VxInsurancePremiums.h"
#include "contracts/VxPersVersicherungen.h"

#include <QTest>

using namespace InsurancePremiums;

Q_DECLARE_METATYPE(InsurancePremiums::Terms)
Q_DECLARE_METATYPE(QList<InsurancePremiums::Flow>)

namespace {

// The result of Money::fromString is dereferenced unchecked, so every text passed must be a number
// it accepts.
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

// There is no increase and no savings share, and by default the premium end is an invalid date,
// meaning premiums without end.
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
    // Reuses monthly50 so only premium, increase and months change: one payment every 12 months,
    // on 1 July.
    Terms t = monthly50(QDate(2000, 7, 1), paymentEnd);
    t.premium = m("1200");
    t.premiumIncrease = m(increase);
    t.months = 12;
    return t;
}

// Single with months 0: the whole 5,000 falls on 1 April 2020.
Terms single5000()
{
    Terms t = monthly50(QDate(2020, 4, 1));
    t.premium = m("5000");
    t.interval = Interval::Single;
    t.months = 0;
    return t;
}

// The Terms arrive by value, so the change lands on a copy, and shared values such as t and flat
// stay unchanged for the other rows.
Terms with(Terms t, const std::function<void(Terms &)> &change)
{
    change(t);
    return t;
}

// A contract written straight into the table (the index currency is 1).
struct ContractRow
{
    // Has no default; it is the key that the tests later Locate.
    int id;
    int holder = 1;
    // insertContract writes 0 as NULL, and likewise any kind, currency, interval or position that
    // is not positive.
    int beneficiary = 0;
    int kind = 1;
    const char *begin = "2021-01-01";
    // A nullptr becomes NULL; other date texts are put between quotes.
    const char *end = nullptr;
    const char *paidUntil = nullptr;
    // Amount and percent texts go into the SQL unquoted, as numbers.
    const char *premium = "50";
    const char *savings = "0";
    // The tests use 1 for single premiums. With the default, contract 1 in cashFlowRows yields one
    // row a month.
    int interval = 2;
    int currency = 1;
    const char *taxable = "0";
    int position = 0;
    bool pension = false;
    // Without it the flag column is 0 and the rate NULL; with it the flag is 1 and this text is
    // the rate.
    const char *flatRate = nullptr;
};

// The text goes between single quotes as it stands, so it must not contain a quote.
QString sqlText(const char *text)
{
    return text ? QStringLiteral("'%1'").arg(QString::fromLatin1(text)) : QStringLiteral("NULL");
}

QString insertContract(const ContractRow &c)
{
    const auto id = [](int value) {
        return value > 0 ? QString::number(value) : QStringLiteral("NULL");
    };
    // Two columns get the constants 1 and 0. Placeholders %3 to %13 are filled by one
    // multi-argument arg call, which does not rescan the inserted strings for placeholders.
    return QStringLiteral(
               "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
               "VxPersVersPersIdBerechtigt, VxPersVersGesId, VxPersVersArtId, VxPersVersWhrgId, "
               "VxPersVersBeginn, VxPersVersEnde, VxPersVersBeitrag, VxPersVersBeitragSpar, "
               "VxPersVersBeitragIntervall, VxPersVersBeitragBis, VxPersVersBeitragStl, "
               "VxPersVersEstPosBeitrag, VxPersVersFremdvertrag, VxPersVersRentenvertrag, "
               "VxPersVersSteuerPausch, VxPersVersSteuerPauschSatz) VALUES (%1, %2, %3, 1, %4, "
               "%5, %6, %7, %8, %9, %10, %11, %12, %13, 0, %14, %15, %16)")
        .arg(c.id)
        .arg(c.holder)
        .arg(id(c.beneficiary), id(c.kind), id(c.currency), sqlText(c.begin), sqlText(c.end),
             QString::fromLatin1(c.premium), QString::fromLatin1(c.savings), id(c.interval),
             sqlText(c.paidUntil), QString::fromLatin1(c.taxable), id(c.position))
        .arg(c.pension ? 1 : 0)
        .arg(c.flatRate ? 1 : 0)
        .arg(c.flatRate ? QString::fromLatin1(c.flatRate) : QStringLiteral("NULL"));
}

QString insertPayout(int id, int contract, const char *date, const char *amount,
                     const char *taxable, bool taxFree)
{
    return QStringLiteral("INSERT INTO VxPersVersicherungAusz (VxPersVersAuszId, "
                          "VxPersVersAuszVersId, VxPersVersAuszDatum, VxPersVersAuszBetrag, "
                          "VxPersVersAuszStl, VxPersVersAuszSteuerfrei) VALUES (%1, %2, '%3', %4, "
                          "%5, %6)")
        .arg(id)
        .arg(contract)
        .arg(QString::fromLatin1(date), QString::fromLatin1(amount), QString::fromLatin1(taxable))
        .arg(taxFree ? 1 : 0);
}

// The list as "date amount" lines.
QStringList listed(VxPersAssetsLQ *list)
{
    QStringList lines;
    // One line per row in list order. Amounts keep their sign with two decimals, so a payout shows
    // as -10000.00.
    for (int row = 0; row < list->RecordCount(); ++row)
        lines << list->DateAt(row).toString(Qt::ISODate) + u' ' + list->AmountAt(row).toString(2);
    return lines;
}

QStringList monthLines(int year, int firstMonth, int count, const char *amount, int day = 1)
{
    QStringList lines;
    // firstMonth + count − 1 must stay within 12, or QDate yields invalid dates.
    for (int month = firstMonth; month < firstMonth + count; ++month)
        lines << QDate(year, month, day).toString(Qt::ISODate) + u' ' + QString::fromLatin1(amount);
    return lines;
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
    // Each row of a test function builds its own database, and this drops it before the next.
    void cleanup() { m_db.reset(); }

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

    // Each of these runs once per database kind that addRows lists, fetched as dbKind.
    void cashFlowRows_data() { VxTestDatabases::addRows(); }
    void cashFlowRows();
    void liquidityAndFlowLists_data() { VxTestDatabases::addRows(); }
    void liquidityAndFlowLists();
    void taxValues_data() { VxTestDatabases::addRows(); }
    void taxValues();
    void payoutYearRange_data() { VxTestDatabases::addRows(); }
    void payoutYearRange();

private:
    std::unique_ptr<InsuranceTestDatabase> m_db;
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
    QTest::newRow("before the first anniversary")
        << t << PartWhole << QDate(2001, 6, 15) << m("100");
    // On 15 June 2001 the premium is still 100; on 30 June it is already 100 × 1.03 = 103.
    QTest::newRow("day before the anniversary counts the year")
        << t << PartWhole << QDate(2001, 6, 30) << m("103");
    // 100 × 1.03 × 1.03 = 106.09.
    QTest::newRow("second year grown twice") << t << PartWhole << QDate(2002, 7, 1) << m("106.09");
    // 60 × 1.02 × 1.02 = 62.424, shown as 62.42.
    QTest::newRow("savings share grows by its own rate")
        << t << PartSavings << QDate(2002, 7, 1) << m("62.42");
    // Premium less savings share from the unrounded values: 106.09 − 62.424 = 43.666, then 43.67.
    QTest::newRow("risk share of a capital-funded kind, rounded once")
        << t << PartRisk << QDate(2002, 7, 1) << m("43.67");
    QTest::newRow("risk share without kind")
        << with(t, [](Terms &x) { x.hasKind = false; }) << PartRisk << QDate(2000, 7, 1) << m("40");
    QTest::newRow("risk share of another kind is the whole premium")
        << with(t, [](Terms &x) { x.capitalFunded = false; }) << PartRisk << QDate(2000, 7, 1)
        << m("100");
    // With every bit set, the gross amount of 120 is the answer.
    QTest::newRow("gross before every other bit")
        << t << (PartGross | PartNet | PartWhole | PartFlatRateTax) << QDate(2000, 7, 1)
        << m("120");
    // The net amount grows with the premium increase: 90 × 1.03 = 92.7.
    QTest::newRow("net before the whole premium")
        << t << (PartNet | PartWhole) << QDate(2001, 7, 1) << m("92.7");
    QTest::newRow("no part") << t << 0 << QDate(2001, 7, 1) << Money();
    const Terms flat = with(t, [](Terms &x) {
        x.flatRateTax = true;
        x.flatRatePercent = m("20");
    });
    // 20 % of 106.09 is 21.218, rounded to 21.22.
    QTest::newRow("flat-rate share of the grown premium")
        << flat << PartFlatRateTax << QDate(2002, 7, 1) << m("21.22");
    // The whole premium adds the flat-rate share: 100 + 20 = 120.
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
    // From the 31st, February's period starts on its last day, and the next one returns to the
    // 31st.
    QTest::newRow("31st, February")
        << from31 << QDate(2022, 3, 15) << QDate(2022, 2, 28) << QDate(2022, 3, 31);
    // 30 April is April's clamped due day, so a period starts on that day itself.
    QTest::newRow("31st, on a short month's last day")
        << from31 << QDate(2022, 4, 30) << QDate(2022, 4, 30) << QDate(2022, 5, 31);
    QTest::newRow("before the begin") << from31 << QDate(2021, 1, 30) << QDate() << QDate();
    const Terms quarterly = with(monthly50(QDate(2021, 2, 10)), [](Terms &x) { x.months = 3; });
    // Periods start on 10 February, May, August and November, and 31 December lies in the one from
    // 10 November.
    QTest::newRow("quarterly") << quarterly << QDate(2021, 12, 31) << QDate(2021, 11, 10)
                               << QDate(2022, 2, 10);
    const Terms paidUntil = monthly50(QDate(2021, 1, 1), QDate(2022, 9, 30));
    // Premiums run until 30 September 2022, so the period from 1 September has no successor.
    QTest::newRow("last period before the premium end")
        << paidUntil << QDate(2022, 9, 15) << QDate(2022, 9, 1) << QDate();
    QTest::newRow("after the premium end") << paidUntil << QDate(2022, 10, 5) << QDate() << QDate();
    // For a single premium the payment date is the only start: before it there is only a next
    // start, after it only a start.
    QTest::newRow("single premium before its date")
        << single5000() << QDate(2020, 1, 1) << QDate() << QDate(2020, 4, 1);
    QTest::newRow("single premium after its date")
        << single5000() << QDate(2021, 1, 1) << QDate(2020, 4, 1) << QDate();
    QTest::newRow("no interval row") << with(from31, [](Terms &x) { x.interval = Interval::None; })
                                     << QDate(2022, 3, 15) << QDate() << QDate();
    QTest::newRow("interval of no months counts one month")
        << with(from31, [](Terms &x) { x.months = 0; }) << QDate(2022, 3, 15) << QDate(2022, 2, 28)
        << QDate(2022, 3, 31);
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
    // 2022 covers 181 days of the period from 1 July 2021 and 184 of the next one: 1,200 × 181/365
    // + 1,200 × 184/365 = 1,200.
    QTest::newRow("yearly without increase is the yearly premium")
        << yearly1200("0") << jan1 << dec31 << m("1200");
    // 1236 x 181/365 + 1273.08 x 184/365.
    QTest::newRow("yearly with increase spread over both periods")
        << yearly1200("3") << QDate(2002, 1, 1) << QDate(2002, 12, 31) << m("1254.6924");
    // 100 grown by 3 % for two and for three years: 106.09 and 109.2727, spread unrounded.
    QTest::newRow("grown premium spread without rounding it to the cent first")
        << monthly100() << QDate(2003, 1, 1) << QDate(2003, 12, 31) << m("1292.1762");
    // February takes 14 of the 31 days of the period from 15 January (50 × 14/31 = 22.5806). It
    // also takes 14 of the 28 days of the period from 15 February (25), making 47.5806 in all.
    QTest::newRow("monthly from mid-month, parts of two periods")
        << monthly50(QDate(2021, 3, 15)) << QDate(2022, 2, 1) << QDate(2022, 2, 28) << m("47.5806");
    // March takes 30 of the 31 days of the period from 28 February (48.3871) and 1 of the 30 days
    // from 31 March (1.6667), making 50.0538.
    QTest::newRow("monthly from the 31st")
        << monthly50(QDate(2021, 1, 31)) << QDate(2022, 3, 1) << QDate(2022, 3, 31) << m("50.0538");
    QTest::newRow("paid until the end of September")
        << monthly50(QDate(2021, 1, 1), QDate(2022, 9, 30)) << jan1 << dec31 << m("450");
    // Eight full months make 400; September's period gets 15 of its 30 days (25), so 425.
    QTest::newRow("paid until mid-September")
        << monthly50(QDate(2021, 1, 1), QDate(2022, 9, 15)) << jan1 << dec31 << m("425");
    QTest::newRow("range after the premium end gets nothing")
        << yearly1200("0", QDate(2021, 9, 30)) << jan1 << dec31 << Money();
    // A range that starts before the begin gives nothing here, while the tax-year rows further
    // down expect the premiums from the begin.
    QTest::newRow("range from before the begin")
        << monthly50(QDate(2022, 3, 15)) << jan1 << dec31 << Money();
    QTest::newRow("single premium from its date")
        << single5000() << QDate(2020, 4, 1) << QDate(2020, 12, 31) << m("5000");
    // The single premium counts in any range that ends on or after its date, whereas the flow and
    // tax-year rows list it only in its own year.
    QTest::newRow("single premium in a later range") << single5000() << jan1 << dec31 << m("5000");
    QTest::newRow("single premium after the range")
        << single5000() << QDate(2020, 4, 1) << QDate(2020, 3, 31) << Money();
    QTest::newRow("no interval row")
        << with(monthly50(QDate(2021, 1, 1)), [](Terms &x) { x.interval = Interval::None; }) << jan1
        << dec31 << Money();
    // Twelve months of 50 from 1 January 2021 give 600.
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
    // The period from 15 December 2021 has 14 of its 31 days in 2022, and that part is dated 1
    // January. The period from 15 December 2022 keeps 17 of 31 days (27.4194).
    QTest::newRow("mid-month: first row from 1 January, last cut at 31 December")
        << monthly50(QDate(2021, 3, 15)) << 2022 << 2022 << PartWhole
        << QList<Flow>{{QDate(2022, 1, 1), m("22.5806")}} +
               monthlyRows(QDate(2022, 1, 15), 11, m("50")) +
               QList<Flow>{{QDate(2022, 12, 15), m("27.4194")}};
    QTest::newRow("begin year: from the begin")
        << monthly50(QDate(2022, 3, 15)) << 2022 << 2022 << PartWhole
        << monthlyRows(QDate(2022, 3, 15), 9, m("50")) +
               QList<Flow>{{QDate(2022, 12, 15), m("27.4194")}};
    // Six rows of 106.09 before the anniversary, then six of 109.2727, which is 100 × 1.03³ left
    // unrounded.
    QTest::newRow("grown premium: rows of the unrounded premium")
        << monthly100() << 2003 << 2003 << PartWhole
        << monthlyRows(QDate(2003, 1, 1), 6, m("106.09")) +
               monthlyRows(QDate(2003, 7, 1), 6, m("109.2727"));
    // 1,236 × 181/365 = 612.9205 from the period running on 1 January, and 1,273.08 × 184/365 =
    // 641.7718 from 1 July.
    QTest::newRow("yearly with increase")
        << yearly1200("3") << 2002 << 2002 << PartWhole
        << QList<Flow>{{QDate(2002, 1, 1), m("612.9205")}, {QDate(2002, 7, 1), m("641.7718")}};
    // Periods of 92 days from 10 November and 10 August: 40 and 52 of their days in the year.
    QTest::newRow("quarterly: the running period's parts at both ends")
        << with(monthly50(QDate(2021, 2, 10)),
                [](Terms &x) {
                    x.premium = m("150");
                    x.months = 3;
                })
        << 2022 << 2022 << PartWhole
        << QList<Flow>{{QDate(2022, 1, 1), m("65.2174")},
                       {QDate(2022, 2, 10), m("150")},
                       {QDate(2022, 5, 10), m("150")},
                       {QDate(2022, 8, 10), m("150")},
                       {QDate(2022, 11, 10), m("84.7826")}};
    QTest::newRow("single premium once in its year")
        << single5000() << 2019 << 2021 << PartWhole << QList<Flow>{{QDate(2020, 4, 1), m("5000")}};
    QTest::newRow("single premium not in later years")
        << single5000() << 2021 << 2022 << PartWhole << QList<Flow>{};
    // 20 % of 5,000 is 1,000.
    QTest::newRow("single premium with flat-rate share") << with(single5000(), [](Terms &x) {
        x.flatRateTax = true;
        x.flatRatePercent = m("20");
    }) << 2020 << 2020 << PartFlatRateTax << QList<Flow>{{QDate(2020, 4, 1), m("1000")}};
    // 20 % of 50 gives 10 for each of the three months paid until 31 March.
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
        << with(monthly50(QDate(2021, 1, 1)), [](Terms &x) { x.interval = Interval::None; }) << 2022
        << 2022 << PartWhole << QList<Flow>{};
}

void TestVxInsurancePremiums::premiumFlows()
{
    QFETCH(Terms, terms);
    QFETCH(int, fromYear);
    QFETCH(int, toYear);
    QFETCH(int, bits);
    QFETCH(QList<Flow>, expected);
    const QList<Flow> flows = PremiumFlows(terms, fromYear, toYear, bits);
    // The sizes are compared first, so the loop never reads past expected.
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

    // Nine payments of 50 from 15 March make 450, and 17 of the 31 days of the December period add
    // 27.4194.
    QTest::newRow("first year from the begin")
        << monthly50(QDate(2022, 3, 15)) << 2022 << m("477.4194");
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

// The rows of the current contract and of all rows: a year of a contract paid until
// September, a single premium, a dollar contract converted at each row's date, payouts.
void TestVxInsurancePremiums::cashFlowRows()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    m_db->addDollar();
    // The UPDATE has no WHERE clause and runs while contract 1 is the only row, so only contract 1
    // gets gross 60 and net 45.
    QVERIFY(m_db->exec(
        {insertContract({.id = 1, .paidUntil = "2022-09-30", .savings = "30"}),
         "UPDATE VxPersVersicherung SET VxPersVersBeitragBrutto = 60, VxPersVersBeitragNetto = 45",
         insertContract({.id = 2, .begin = "2022-04-01", .premium = "5000", .interval = 1}),
         insertContract({.id = 3,
                         .begin = "2022-01-01",
                         .paidUntil = "2022-03-31",
                         .premium = "100",
                         .currency = 2}),
         "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
         "VxWhrgKursInIndex) VALUES (2, 2, '2022-02-01', 0.9)",
         insertPayout(1, 1, "2022-06-01", "10000", "0", false)}));
    VxPersVersicherung t;
    t.OpenForPerson(1, false);
    VxPersAssetsLQ *list = t.GetCashFlowList();
    // Moves the current row and empties the shared list, so it holds only this call's rows.
    const auto fill = [&](int id, int from, int to, bool payouts, bool currentOnly, int bits) {
        QVERIFY(t.Locate(InsuranceSchema::VersId, id));
        list->Clear();
        t.FillPremiumCashFlows(from, to, payouts, currentOnly, bits);
    };

    fill(1, 2022, 2022, false, true, PartWhole);
    QCOMPARE(listed(list), monthLines(2022, 1, 9, "50.00"));
    fill(1, 2022, 2022, true, true, PartSavings);
    // The savings share of 30 for each month, followed by the payout as a negative amount.
    QCOMPARE(listed(list), monthLines(2022, 1, 9, "30.00") + QStringList{"2022-06-01 -10000.00"});
    fill(2, 2021, 2023, false, true, PartWhole);
    QCOMPARE(listed(list), QStringList{"2022-04-01 5000.00"});
    fill(2, 2023, 2023, false, true, PartWhole);
    QCOMPARE(listed(list), QStringList{});
    // February and March convert at the 0.9 rate of 1 February (100 × 0.9 = 90); January, before
    // that date, converts to 80.
    fill(3, 2022, 2022, false, true, PartWhole);
    QCOMPARE(listed(list),
             (QStringList{"2022-01-01 80.00", "2022-02-01 90.00", "2022-03-01 90.00"}));
    // Every row, whichever is current.
    fill(2, 2022, 2022, true, false, PartWhole);
    // Nine rows of contract 1, one of contract 2, three of contract 3 and the payout make 14 rows:
    // 450 + 5,000 + 260 − 10,000 = −4,290.
    QCOMPARE(list->RecordCount(), 14);
    QCOMPARE(list->Total(), m("-4290"));

    // The premium operations of the current row, in the contract currency; the contribution in
    // force today converted at the begin.
    CFixedClock clock(QDate(2022, 2, 15));
    QVERIFY(t.Locate(InsuranceSchema::VersId, 3));
    // These stay in the contract currency: 100 unconverted, and 3 × 100 = 300 for the year.
    QCOMPARE(t.GetPremiumAtDate(PartWhole, QDate(2022, 2, 15)), m("100"));
    QCOMPARE(t.GetPeriodStart(QDate(2022, 2, 15)), QDate(2022, 2, 1));
    // 1 April would be next, but it lies after the premium end of 31 March.
    QCOMPARE(t.GetNextPeriodStart(QDate(2022, 3, 15)), QDate());
    QCOMPARE(t.GetPremiumSum(PartWhole, QDate(2022, 1, 1), QDate(2022, 12, 31)), m("300"));
    // Converted at the 1 January begin, like the January row: 80.
    QCOMPARE(t.GetContribution(), m("80"));
    QVERIFY(t.Locate(InsuranceSchema::VersId, 1));
    QCOMPARE(t.GetContribution(), m("50"));
    QCOMPARE(t.GetGrossContribution(), m("60"));
    QCOMPARE(t.GetNetContribution(), m("45"));
    // Fills the calculated current-premium field with the premium in force today.
    t.RecalcFields();
    QCOMPARE(t.FieldByName(InsuranceSchema::VersBeitragAkt).AsMoney(), m("50"));
    // The answer is the premium per period in force in 2021, 50, not the year's total of 600.
    QCOMPARE(t.GetPremiumForYear(2021, PartWhole), m("50"));
}

// Person 1 holds his own contract (50 a month, savings 20), pays 100 a month with a flat rate of
// 20 % for person 2, and is the beneficiary of a risk contract of person 3 (30 a month); each
// has a payout in 2022. The answers must not depend on the current row.
void TestVxInsurancePremiums::liquidityAndFlowLists()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    // All three contracts begin on the default 1 January 2021, so 2022 is a full year for each.
    QVERIFY(m_db->exec(
        {insertContract({.id = 1, .savings = "20"}),
         insertContract(
             {.id = 2, .beneficiary = 2, .premium = "100", .savings = "60", .flatRate = "20"}),
         insertContract({.id = 3, .holder = 3, .beneficiary = 1, .kind = 2, .premium = "30"}),
         insertPayout(1, 1, "2022-05-01", "1000", "0", false),
         insertPayout(2, 2, "2022-05-01", "500", "0", false),
         insertPayout(3, 3, "2022-05-01", "200", "0", false)}));
    VxPersVersicherung t;
    t.OpenForPerson(1, false);
    QCOMPARE(t.RecordCount(), 3);

    struct Case
    {
        bool plan;
        int group;
        const char *all;
        const char *current[3]; // current row only, on contracts 1, 2, 3
    };
    // −1,800 is 12 × 50 + 12 × 100, the two contracts person 1 pays; contract 3 adds nothing. −240
    // is 12 × 20 % of 100. 1,200 is the payouts 1,000 + 200, because contract 2's payout goes to
    // person 2. The planned cases give no payouts.
    const QList<Case> cases{
        {true, 13, "-1800", {"-600", "-1200", "0"}},
        {false, 13, "-1800", {"-600", "-1200", "0"}},
        {true, 14, "-240", {"0", "-240", "0"}},
        {false, 14, "-240", {"0", "-240", "0"}},
        {false, 5, "1200", {"1000", "0", "200"}},
        {true, 5, "0", {"0", "0", "0"}},
        {false, 7, "0", {"0", "0", "0"}},
    };
    for (const Case &c : cases) {
        for (int id = 1; id <= 3; ++id) {
            QVERIFY(t.Locate(InsuranceSchema::VersId, id));
            // The total over all rows must be the same whichever row is current; the current-only
            // answer follows the row.
            QCOMPARE(t.GetLiquidityAmount(2022, c.group, c.plan, false), m(c.all));
            QCOMPARE(t.GetLiquidityAmount(2022, c.group, c.plan, true), m(c.current[id - 1]));
        }
    }

    // Savings flows: the own contract's savings shares and payout; the risk contract received
    // is not capital-funded and gives nothing; the contract paid for person 2 neither.
    for (int id = 1; id <= 3; ++id) {
        QVERIFY(t.Locate(InsuranceSchema::VersId, id));
        VxPersAssetsLQ *list = t.GetSavingsCashFlows(2022, 2022, false);
        // Twelve savings shares of 20 plus the payout make 13 rows, with premiums positive and
        // payouts negative: 240 − 1,000 = −760.
        QCOMPARE(list->RecordCount(), 13);
        QCOMPARE(list->Total(), m("-760"));
        // Payout flows: the own contract's risk share, the whole premium with the flat-rate
        // share for person 2, nothing as beneficiary.
        list = t.GetPayoutCashFlows(2022, 2022);
        // The risk share 50 − 20 of contract 1 and the 100 + 20 of contract 2, each 12 times: 24
        // rows, 360 + 1,440 = 1,800.
        QCOMPARE(list->RecordCount(), 24);
        QCOMPARE(list->Total(), m("1800"));
    }
    // Person 2 as beneficiary: the savings shares and the payout of the contract paid for him.
    t.OpenForPerson(2, false);
    // Contract 2's savings shares, 12 × 60 = 720, less its payout of 500.
    QCOMPARE(t.GetSavingsCashFlows(2022, 2022, false)->Total(), m("220"));
    QCOMPARE(t.GetPayoutCashFlows(2022, 2022)->RecordCount(), 0);
    QCOMPARE(t.GetLiquidityAmount(2022, 5, false, false), m("500"));
}

void TestVxInsurancePremiums::taxValues()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    m_db->addDollar();
    QVERIFY(m_db->exec(
        {// Begins in April: 50 % of 100 a month counts under position 10 from the begin.
         insertContract({.id = 1,
                         .begin = "2022-04-01",
                         .end = "2030-12-31",
                         .premium = "100",
                         .taxable = "50",
                         .position = 10}),
         insertPayout(1, 1, "2023-06-01", "10000", "4000", true),
         insertPayout(2, 1, "2023-07-01", "2000", "1000", false),
         // A pension contract: its payouts count under 7.
         insertContract({.id = 2, .pension = true}),
         insertPayout(3, 2, "2023-06-01", "5000", "3000", false),
         // Paid by person 1 for person 2.
         insertContract(
             {.id = 3, .beneficiary = 2, .premium = "10", .taxable = "100", .position = 10}),
         insertPayout(4, 3, "2023-06-01", "700", "700", false),
         // A single premium, 10 % deductible under position 9, in dollars.
         insertContract({.id = 4,
                         .begin = "2022-03-01",
                         .premium = "5000",
                         .interval = 1,
                         .currency = 2,
                         .taxable = "10",
                         .position = 9}),
         // 100 a month growing by 3 % a year: 106.09 and then 109.2727 in 2003, unrounded.
         insertContract(
             {.id = 5, .begin = "2000-07-01", .premium = "100", .taxable = "100", .position = 11}),
         "UPDATE VxPersVersicherung SET VxPersVersBeitragDyn = 3 WHERE VxPersVersId = 5"}));
    VxPersVersicherung t;
    t.OpenForPerson(1, false);
    // Contract 1 gives 9 × 100 × 50 % = 450 in 2022 and 600 in 2023. Its payouts' taxable parts,
    // 4,000 of the tax-free one and 1,000 of the other, count under 5 and 39. The dollar single
    // premium gives 10 % of 5,000 dollars, 400 after conversion, only in 2022.
    const QList<std::tuple<int, int, const char *>> holder{
        {10, 2021, "0"}, {10, 2022, "450"}, {10, 2023, "600"},  {10, 2031, "0"},
        {4, 2023, "0"},  {5, 2023, "4000"}, {39, 2023, "1000"}, {7, 2023, "3000"},
        {5, 2022, "0"},  {9, 2022, "400"},  {9, 2023, "0"},     {11, 2003, "1292.1762"},
    };
    for (const auto &[position, year, expected] : holder)
        QCOMPARE(t.GetTaxValue(position, year), m(expected));

    // The beneficiary: the premiums under the contract's position and under 4, the payouts.
    t.OpenForPerson(2, false);
    // Contract 3 gives 12 × 10 × 100 % = 120 under its position and under 4, and the payout's
    // taxable 700 under 39.
    QCOMPARE(t.GetTaxValue(10, 2023), m("120"));
    QCOMPARE(t.GetTaxValue(4, 2023), m("120"));
    QCOMPARE(t.GetTaxValue(39, 2023), m("700"));

    // A loan with a tax result of 500 in 2023 and of 100 in 2008 and 2009 linked to the
    // first contract: split 4:1 over 5 and 39 by the payouts; without payouts under 5 up to
    // 2008, under 39 from 2009.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
         "VxPersKtoEroeffnung) VALUES (1, 1, 4, 0, '2000-01-01')",
         "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBetrag) VALUES "
         "(1, 1, 10000)",
         "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
         "VxPersKrUmsatzDatum, VxPersKrUmsatzStErg) VALUES (1, 1, '2023-06-30', 500), "
         "(2, 1, '2008-06-30', 100), (3, 1, '2009-06-30', 100)",
         "UPDATE VxPersVersicherung SET VxPersVersBeginn = '2000-01-01' WHERE VxPersVersId = 1",
         "INSERT INTO VxPersVersZuPersKredit (VxPersVersZuPersKrId, VxPersVersZuPersKrVersId, "
         "VxPersVersZuPersKrKrId) VALUES (1, 1, 1)"}));
    t.OpenForPerson(1, false);
    // 500 split 4,000 : 1,000 gives 400 and 100, taken off: 3,600 and 900. Moving the begin to
    // 2000 puts 2008 and 2009 in range.
    const QList<std::tuple<int, int, const char *>> loans{
        {5, 2023, "3600"}, {39, 2023, "900"}, {5, 2008, "-100"},
        {39, 2008, "0"},   {5, 2009, "0"},    {39, 2009, "-100"},
    };
    for (const auto &[position, year, expected] : loans)
        QCOMPARE(t.GetTaxValue(position, year), m(expected));
}

void TestVxInsurancePremiums::payoutYearRange()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<InsuranceTestDatabase>(dbKind);
    m_db->addMasterData();
    // With this global set, the test expects RefreshTaxYears to mark each year of the range for
    // person 1.
    m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), QStringLiteral("1"));
    QVERIFY(m_db->exec({insertContract({.id = 1, .begin = "2021-03-01", .end = "2025-12-31"})}));
    VxPersVersicherung t;
    t.OpenForPerson(1, false);
    int first = 0;
    int last = 0;
    // Without payouts the range is the contract's own, 2021 to 2025.
    t.GetPayoutYearRange(first, last);
    QCOMPARE(std::make_pair(first, last), std::make_pair(2021, 2025));

    QVERIFY(m_db->exec({insertPayout(1, 1, "2019-05-01", "100", "0", false),
                        insertPayout(2, 1, "2027-05-01", "100", "0", false)}));
    t.GetPayoutYearRange(first, last);
    // Payouts outside the contract's years widen the range.
    QCOMPARE(std::make_pair(first, last), std::make_pair(2019, 2027));
    t.RefreshTaxYears();
    QStringList years;
    for (int year = 2019; year <= 2027; ++year)
        years << QStringLiteral("%1:1").arg(year);
    QCOMPARE(m_db->years(1), years);

    // Without payouts and without end: from the begin, open-ended.
    QVERIFY(m_db->exec({"DELETE FROM VxPersVersicherungAusz",
                        "UPDATE VxPersVersicherung SET VxPersVersEnde = NULL"}));
    // Reopened so the data reflect the deleted payouts and the cleared end.
    t.OpenForPerson(1, false);
    t.GetPayoutYearRange(first, last);
    // Without an end, the last year is 0.
    QCOMPARE(std::make_pair(first, last), std::make_pair(2021, 0));
}

QTEST_GUILESS_MAIN(TestVxInsurancePremiums)
#include "tst_vxinsurancepremiums.moc"
