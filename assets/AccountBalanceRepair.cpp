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
        QStringLiteral("Die leeren Kontostände der Umsätze konnten nicht ergänzt werden.");
    const auto q = [&driver](const QString &name) { return driver.QuoteIdentifier(name); };
    const QString table = q(columns.table);
    // Only the assets that hold an empty balance are read, all their rows in the order of the
    // running balance; the writes follow once the read is done (SQLite keeps a reading
    // statement open on the table otherwise).
    QSqlQuery read = connection.Run(
        QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %1 IN (SELECT %1 FROM %5 WHERE %4 IS "
                       "NULL) ORDER BY %1, %6, %2")
            .arg(q(columns.owner), q(columns.id), q(columns.amount), q(columns.balance), table,
                 q(columns.date)),
        {}, refused);
    std::vector<std::pair<qint64, Money>> filled;
    std::optional<qint64> owner;
    Money previous;
    while (read.next()) {
        const qint64 rowOwner = read.value(0).toLongLong();
        if (owner != rowOwner) {
            owner = rowOwner;
            previous = Money();
        }
        const Variant amount = read.value(2);
        const Variant balance = read.value(3);
        if (Var::isNullOrEmpty(balance)) {
            previous = (previous + (Var::isNullOrEmpty(amount) ? Money() : Var::toMoney(amount)))
                           .rounded(2);
            filled.emplace_back(read.value(1).toLongLong(), previous);
        } else {
            previous = Var::toMoney(balance);
        }
    }
    read.finish();
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 IS NULL")
                               .arg(table, q(columns.balance), q(columns.id));
    for (const auto &[id, balance] : filled)
        connection.Run(update, {CStmt::BindValue(Var::fromMoney(balance)), id}, refused);
}
