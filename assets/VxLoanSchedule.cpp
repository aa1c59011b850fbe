#include "assets/VxLoanSchedule.h"

#include "persons/VxFinancial.h"

#include <algorithm>

namespace VxLoanSchedule {

namespace {

// Rate x balance / 100 x days / 360 of a rate in percent, carried in extended precision so
// that a sum whose exact value ends in half a cent comes out as the double nearest that
// decimal (RoundToMoney then judges the half on it).
double percentForDays(Money ratePercent, double balance, int days)
{
    const long double value = static_cast<long double>(ratePercent.units()) * balance * days /
                              (static_cast<long double>(Money::Scale) * 36000.0L);
    return static_cast<double>(value);
}

double interestFor(const Condition &c, double balance, const QDate &start, const QDate &end)
{
    return percentForDays(c.zins, balance, Days30360(true, start, end));
}

// Yearly payments above the yearly interest on the balance: otherwise an open-ended annuity
// would never repay the loan.
bool paymentsExceedInterest(const Condition &c, int paymentMonths, double balance)
{
    return c.rate.toDouble() * 12.0 / paymentMonths > c.zins.toDouble() * balance / 100.0;
}

void deleteFrom(Plan &plan, const QDate &date)
{
    plan.deletions.append(date);
    while (!plan.rows.isEmpty() && (!date.isValid() || plan.rows.constLast().date >= date))
        plan.rows.removeLast();
}

bool conditionOrder(const Condition &a, const Condition &b)
{
    if (a.von != b.von)
        return a.von < b.von;
    // An open-ended condition sorts first, as Null does in the sorted copy of the rows.
    if (a.bis.isValid() != b.bis.isValid())
        return !a.bis.isValid();
    return a.bis < b.bis;
}

Row makeRow(const Condition &c, const QDate &date, double interest, double repayment,
            double balance)
{
    Row row;
    row.date = date;
    row.interest = RoundToMoney(interest, 2);
    row.repayment = RoundToMoney(repayment, 2);
    row.instalment = row.repayment + row.interest;
    row.rest = RoundToMoney(balance, 2);
    if (c.stErg > Money())
        row.taxResult = PercentOf(row.interest, c.stErg);
    return row;
}

} // namespace

QString TruncatedMessage()
{
    return QStringLiteral("Der Tilgungsplan wurde nach 100 Jahren abgebrochen. Bitte prüfen Sie "
                          "die Zahlungskonditionen.");
}

int PaymentMonths(int intervalMonths)
{
    return intervalMonths > 0 ? intervalMonths : 1;
}

QDate GetInterestPeriodEnd(int months, const QDate &date)
{
    if (!date.isValid())
        return date;
    const int m = months > 0 ? months : 1;
    const int n = date.month();
    // Month index past the date's year carries into the following years.
    const int target = n + ((m - n % m) % m) - 1;
    const QDate first(date.year() + target / 12, target % 12 + 1, 1);
    return QDate(first.year(), first.month(), first.daysInMonth());
}

QDate AdvancePaymentDate(int months, QDate date, const QDate &limit)
{
    if (!date.isValid())
        return date;
    while (date < limit)
        date = months > 0 ? date.addMonths(months) : date.addYears(1);
    return date;
}

int CountPaymentDates(int months, const QDate &first, const QDate &limit)
{
    if (months <= 0 || !first.isValid() || first > limit)
        return 0;
    int count = 0;
    while (first.addMonths(count * months) <= limit)
        ++count;
    return count;
}

Money PercentOf(Money value, Money percent)
{
    // value and percent carry four places each: their product is in 1e-8, the result in cents
    // is that product over 1e8 (one hundredth for the percent, cents times 100).
    const __int128 product = static_cast<__int128>(value.units()) * percent.units();
    constexpr __int128 divisor = 100000000;
    __int128 quotient = product / divisor;
    const __int128 remainder = product % divisor;
    const __int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
    if (twice > divisor || (twice == divisor && (quotient % 2) != 0))
        quotient += product < 0 ? -1 : 1;
    return Money::fromUnits(static_cast<std::int64_t>(quotient * 100));
}

Plan BuildLoanSchedule(Money loanAmount, QList<Condition> conditions, const QDate &from,
                       Money startBalance)
{
    Plan plan;
    double balance = (startBalance < Money() ? loanAmount : startBalance).toDouble();
    std::stable_sort(conditions.begin(), conditions.end(), conditionOrder);
    const bool hasFrom = from.isValid();
    QDate bound; // MaxYears after the first period start of the build

    for (const Condition &c : std::as_const(conditions)) {
        const bool hasBis = c.bis.isValid();
        if (hasFrom && hasBis && c.bis < from)
            continue;
        const int d = PaymentMonths(c.paymentMonths);
        const bool annuity = !(c.tilgSatz > Money());
        const bool openEndedAnnuity = !hasBis && annuity;
        if (openEndedAnnuity && !paymentsExceedInterest(c, d, balance))
            continue;
        QDate e = hasFrom && c.von < from ? from : c.von;
        if (!e.isValid())
            continue; // stored conditions always have a start; without one nothing is built
        deleteFrom(plan, e);
        if (!bound.isValid())
            bound = e.addYears(MaxYears);
        QDate f = c.withRepayment && c.ersteZhlg.isValid() ? c.ersteZhlg : e;
        const double g =
            annuity ? c.rate.toDouble() : percentForDays(c.tilgSatz, balance, 360) / 12.0 * d;
        const int im = c.interestMonths;

        while (balance > 0) {
            if (hasBis && c.bis < e)
                break;
            // A balance grown by unpaid interest (a late first payment) can outgrow what an
            // open-ended annuity pays: the condition ends there instead of running forever.
            if (openEndedAnnuity && !paymentsExceedInterest(c, d, balance))
                break;
            if (e >= bound) {
                plan.truncated = true;
                return plan;
            }
            QDate l = GetInterestPeriodEnd(im, e);
            if (hasBis && c.bis < l)
                l = c.bis;
            double v = interestFor(c, balance, e, l);
            f = AdvancePaymentDate(d, f, e);
            int t = 1;
            if (c.withRepayment)
                t = (f > l || f < e) ? 0 : CountPaymentDates(d, f, l);
            double w = 0.0;
            if (c.withRepayment)
                w = annuity ? t * g - v : t * g;

            if (c.withRepayment && w > balance) {
                // Paid off within the period: the first payment date whose payments cover the
                // balance with the interest up to it.
                QDate a = e;
                do {
                    f = AdvancePaymentDate(d, f, a);
                    if (f >= bound) {
                        plan.truncated = true;
                        return plan;
                    }
                    v = interestFor(c, balance, e, f);
                    t = CountPaymentDates(d, e, f);
                    a = f.addDays(1);
                    w = annuity ? t * g - v : t * g;
                } while (w < balance);
                if (balance < w)
                    w = balance;
                balance -= w;
                l = f;
            } else {
                balance -= w;
            }
            plan.rows.append(makeRow(c, l, v, w, balance));
            e = l.addDays(1);
        }
    }
    return plan;
}

} // namespace VxLoanSchedule
