// Fixed-point arithmetic against double for a long sum of amounts; prints the time ratio.
#include "Money.h"

#include <QElapsedTimer>
#include <QTextStream>

int main()
{
    // Both loops run the same 20,000,000 steps over i % 1000, so the ratio compares like work.
    constexpr int N = 20'000'000;
    QElapsedTimer t;
    t.start();
    Money sum;
    for (int i = 0; i < N; ++i)
        sum += Money::fromUnits(i % 1000) * Money::fromUnits(10100);
    const qint64 moneyNs = t.nsecsElapsed();
    t.restart();
    // volatile makes every addition really stored, so the double loop cannot be dropped; the Money
    // sum is used by printing it.
    volatile double dsum = 0;
    for (int i = 0; i < N; ++i)
        dsum = dsum + (i % 1000) / 10000.0 * 1.01;
    const qint64 doubleNs = t.nsecsElapsed();
    QTextStream out(stdout);
    out << "money multiply-add: " << moneyNs / 1e6 << " ms (" << sum.toString() << ")\n"
        << "double multiply-add: " << doubleNs / 1e6 << " ms\n"
        << "ratio money/double: " << double(moneyNs) / double(doubleNs) << "\n";
    return 0;
}
