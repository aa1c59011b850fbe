#pragma once

// A fresh database with the persons module's tables and the bank deposits, the deposit table
// classes registered, and helpers that write accounts, deposits, rates and transactions as
// stored rows and read the transactions back as text.

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsSchema.h"
#include "assets/DepositsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersBankanlagen.h"

#include <QSqlQuery>

// The payment intervals of the master tables.
namespace DepositInterval {
inline constexpr int Once = 1;
inline constexpr int Monthly = 2;
inline constexpr int Quarterly = 3;
inline constexpr int Yearly = 5;
} // namespace DepositInterval

class DepositsTestDatabase : public PersonsTestDatabase
{
public:
    explicit DepositsTestDatabase(const QString &kind)
        : PersonsTestDatabase(kind, 7, {AssetsDbSchema(), SecuritiesDbSchema(), DepositsDbSchema()})
    {
        RegisterDepositsData();
        addPersons({1, 2});
    }

    // A deposit account of the person; its key.
    int addAccount(int personId, const QDate &opening = QDate(2020, 1, 1))
    {
        const int id = 100 + ++m_accounts;
        exec({QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                             "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) "
                             "VALUES (%1, %2, 3, 0, '%3', 'K%1')")
                  .arg(id)
                  .arg(personId)
                  .arg(opening.toString(Qt::ISODate))});
        return id;
    }

    // A deposit with the columns given (name = SQL literal) on a new account of person 1.
    int addDeposit(const QList<QPair<QString, QString>> &columns, int personId = 1)
    {
        const int id = ++m_deposits;
        QStringList names{QStringLiteral("VxPersBankAnlId"), QStringLiteral("VxPersBankAnlKtoId")};
        QStringList values{QString::number(id), QString::number(addAccount(personId))};
        for (const auto &[name, value] : columns) {
            names << name;
            values << value;
        }
        exec({QStringLiteral("INSERT INTO VxPersBankanlage (%1) VALUES (%2)")
                  .arg(names.join(u','), values.join(u','))});
        counterTo(DepositsSchema::AnlageTable, id);
        return id;
    }

    void addRate(int depositId, const QString &from, const QString &to, const QString &rate)
    {
        const int id = ++m_rates;
        exec({QStringLiteral("INSERT INTO VxPersBankanlageKond (VxPersBankAnlKondId, "
                             "VxPersBankAnlKondAnlId, VxPersBankAnlKondVon, VxPersBankAnlKondBis, "
                             "VxPersBankAnlKondSatz) VALUES (%1, %2, %3, %4, %5)")
                  .arg(id)
                  .arg(depositId)
                  .arg(literal(from), literal(to), rate)});
        counterTo(DepositsSchema::KondTable, id);
    }

    // A row of the user's with the balance the table would give it.
    int addUserRow(int depositId, const QString &date, int kind, const QString &amount,
                   const QString &balance)
    {
        const int id = ++m_rows;
        exec({QStringLiteral("INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, "
                             "VxPersBankAnlUmsatzAnlId, VxPersBankAnlUmsatzDatum, "
                             "VxPersBankAnlUmsatzBez, VxPersBankAnlUmsatzBetrag, "
                             "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzBenutzerDef) "
                             "VALUES (%1, %2, '%3', %4, %5, %6, 1)")
                  .arg(id)
                  .arg(depositId)
                  .arg(date)
                  .arg(kind)
                  .arg(amount, balance)});
        counterTo(DepositsSchema::UmsatzTable, id);
        return id;
    }

    // The stored rows of a deposit in date-and-key order: "date kind amount balance" and S, Z, U.
    QStringList rows(int depositId) const
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral(
            "SELECT VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzBez, VxPersBankAnlUmsatzBetrag, "
            "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzSpar, VxPersBankAnlUmsatzZins, "
            "VxPersBankAnlUmsatzBenutzerDef FROM VxPersBankanlageUmsatz "
            "WHERE VxPersBankAnlUmsatzAnlId = ? "
            "ORDER BY VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzId"));
        q.addBindValue(depositId);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5%6%7")
                       .arg(q.value(0).toString().left(10))
                       .arg(q.value(1).toInt())
                       .arg(Var::toMoney(q.value(2)).toString(2),
                            Var::toMoney(q.value(3)).toString(2),
                            q.value(4).toInt() ? QStringLiteral("S") : QString(),
                            q.value(5).toInt() ? QStringLiteral("Z") : QString(),
                            q.value(6).toInt() ? QStringLiteral("U") : QString());
        return out;
    }

    QDate dateValue(const QString &sql, const QVariantList &binds = {}) const
    {
        const QVariant v = value(sql, binds);
        return v.isNull() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
    }

private:
    static QString literal(const QString &date)
    {
        return date.isEmpty() ? QStringLiteral("NULL") : u'\'' + date + u'\'';
    }

    // Keys drawn later come after the ones written here.
    void counterTo(const QString &table, int value)
    {
        exec({QStringLiteral("UPDATE BsNumberInc SET BsNumberIncValue = %1 WHERE "
                             "BsNumberIncName = '%2' AND BsNumberIncValue < %1")
                  .arg(value)
                  .arg(table)});
    }

    int m_accounts = 0;
    int m_deposits = 0;
    int m_rates = 0;
    int m_rows = 0;
};
