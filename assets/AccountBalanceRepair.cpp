/*
 * Fills in missing running balances in one table described by AccountBalanceColumns. A single
 * SELECT reads every row of each owner that holds at least one Null balance, ordered by owner,
 * date and key, with the start value joined in when a start table is named. The rows are walked
 * once while the balance is carried forward. The worked-out values are gathered first and written
 * afterwards, one UPDATE per row.
 */
#include "assets/AccountBalanceRepair.h"

#include "CSqlConnection.h"
#include "Money.h"
#include "Variant.h"
#include "sql/CDriverInfo.h"
#include "sql/CStmt.h"

#include <QSqlQuery>

#include <optional>
#include <utility>
#include <vector>

void FillEmptyAccountBalances(CSqlConnection &connection, const CDriverInfo &driver,
                              const AccountBalanceColumns &columns)
{
    const QString refused =
        !columns.refused.isEmpty()
            ? columns.refused
            : QStringLiteral("Die leeren Kontostände der Umsätze konnten nicht ergänzt werden.");
    const auto q = [&driver](const QString &name) { return driver.QuoteIdentifier(name); };
    const auto t = [&q](const QString &name) { return QStringLiteral("t.") + q(name); };
    const QString table = q(columns.table);
    // The columns read: owner, key, balance, the start, the amount, the subtracted ones.
    QStringList read{t(columns.owner), t(columns.id), t(columns.balance)};
    QString join;
    if (!columns.startTable.isEmpty()) {
        read << QStringLiteral("s.") + q(columns.start);
        join = QStringLiteral(" LEFT JOIN %1 s ON s.%2 = t.%3")
                   .arg(q(columns.startTable), q(columns.startKey), q(columns.owner));
    } else {
        read << QStringLiteral("NULL");
    }
    // The owner, key, balance and start take columns 0 to 3, so added columns begin at 4; one
    // amount and two subtracted columns give added 4 and subtracted 5 to 6.
    const int firstAdded = int(read.size());
    if (!columns.amount.isEmpty())
        read << t(columns.amount);
    const int firstSubtracted = int(read.size());
    for (const QString &column : columns.subtracted)
        read << t(column);
    // Only the owners that hold an empty balance are read, all their rows in the order of the
    // running balance; the writes follow once the read is done (SQLite keeps a reading
    // statement open on the table otherwise).
    QSqlQuery rows = connection.Run(
        QStringLiteral("SELECT %1 FROM %2 t%3 WHERE t.%4 IN (SELECT %4 FROM %2 WHERE %5 IS NULL) "
                       "ORDER BY t.%4, t.%6, t.%7")
            .arg(read.join(QStringLiteral(", ")), table, join, q(columns.owner), q(columns.balance),
                 q(columns.date), q(columns.id)),
        {}, refused);
    const auto money = [&rows](int column) {
        const Variant value = rows.value(column);
        return Var::isNullOrEmpty(value) ? Money() : Var::toMoney(value);
    };
    std::vector<std::pair<qint64, Money>> filled;
    std::optional<qint64> owner;
    Money previous;
    while (rows.next()) {
        const qint64 rowOwner = rows.value(0).toLongLong();
        // Each new owner restarts the carry from its start value; the empty optional makes the
        // first row count as new, even for owner 0.
        if (owner != rowOwner) {
            owner = rowOwner;
            previous = money(3);
        }
        if (Var::isNullOrEmpty(rows.value(2))) {
            for (int c = firstAdded; c < firstSubtracted; ++c)
                previous += money(c);
            for (int c = firstSubtracted; c < int(read.size()); ++c)
                previous -= money(c);
            // Rounded to cents at every row: 100.00 plus 12.344 less 2.00 gives 110.34, the base
            // for the next row.
            previous = previous.rounded(2);
            filled.emplace_back(rows.value(1).toLongLong(), previous);
        } else {
            // A stored balance is kept and becomes the base for the following empty rows.
            previous = money(2);
        }
    }
    rows.finish();
    // The IS NULL condition leaves alone any row that has gained a balance since the read.
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 IS NULL")
                               .arg(table, q(columns.balance), q(columns.id));
    for (const auto &[id, balance] : filled)
        connection.Run(update, {CStmt::BindValue(Var::fromMoney(balance)), id}, refused);
}
