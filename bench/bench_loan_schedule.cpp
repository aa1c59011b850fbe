// The repayment schedule as a calculation: 10,000 monthly annuity loans repaid in 30 and in
// 10 years. Prints the time in total and per schedule; the time per period must stay flat
// (a 30-year schedule at most 3.3 times a 10-year one).
//
//   bench_loan_schedule [loans]     (default 10000)
#include "BenchSupport.h"
#include "assets/VxLoanSchedule.h"

namespace {

using Bench::out;

// Loans of 200,000.00 and a little more at 4 % with monthly interest and payments; the
// annuity repays them in about `years` years.
qint64 run(int loans, const char *annuity, int &rows)
{
    VxLoanSchedule::Condition c;
    c.von = QDate(2025, 1, 1);
    c.zins = Money::fromInt(4);
    c.interestMonths = 1;
    c.paymentMonths = 1;
    c.rate = *Money::fromString(QString::fromLatin1(annuity));
    rows = 0;
    return Bench::best(3, [&] {
        int count = 0;
        for (int i = 0; i < loans; ++i) {
            const VxLoanSchedule::Plan plan = VxLoanSchedule::BuildLoanSchedule(
                Money::fromInt(200000 + i % 100), {c}, {}, Money::fromInt(-1));
            count += int(plan.rows.size());
        }
        rows = count;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int loans = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    int rows30 = 0;
    int rows10 = 0;
    const qint64 ns30 = run(loans, "955", rows30);
    const qint64 ns10 = run(loans, "2025", rows10);
    for (const auto &[label, ns, rows] :
         {std::tuple{"30 years", ns30, rows30}, std::tuple{"10 years", ns10, rows10}})
        out() << loans << " schedules of " << label << " (" << rows / loans
              << " rows each): " << ns / 1e6 << " ms in total, " << ns / 1e3 / loans
              << " us per schedule, " << double(ns) / rows << " ns per row" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("30-vs-10-years"), ns30, ns10, 3.3);
    return 0;
}
