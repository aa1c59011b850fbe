#pragma once

// A fresh database with the persons module's tables, the loans and the building-society
// contracts, their table classes registered, and helpers that write accounts, contracts and
// transactions as stored rows and read the transactions back as text.

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsSchema.h"
#include "assets/BuildingSocietySchema.h"
#include "assets/LoansSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersBausparen.h"
#include "assets/VxPersKredit.h"

#include <QSqlQuery>

class BuildingSocietyTestDatabase : public PersonsTestDatabase
{
public:
    explicit BuildingSocietyTestDatabase(const QString &kind)
        : PersonsTestDatabase(
              kind, 7,
              {AssetsDbSchema(), LoansDbSchema(), SecuritiesDbSchema(), BuildingSocietyDbSchema()})
    {
        RegisterLoanTableClasses();
        RegisterBuildingSocietyData();
        addPersons({1, 2});
    }

    // A building-society account of the person; its key.
    int addAccount(int personId, const QDate &opening = QDate(2020, 1, 1), int type = 5)
    {
        const int id = 100 + ++m_accounts;
        exec({QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                             "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) "
                             "VALUES (%1, %2, %4, 0, %3, 'B%1')")
                  .arg(id)
                  .arg(personId)
                  .arg(opening.isValid() ? u'\'' + opening.toString(Qt::ISODate) + u'\''
                                         : QStringLiteral("NULL"))
                  .arg(type)});
        return id;
    }

    // A contract with the columns given (name = SQL literal) on a new account of person 1
    // opened on the date.
    int addContract(const QList<QPair<QString, QString>> &columns,
                    const QDate &opening = QDate(2020, 1, 1), int personId = 1)
    {
        const int id = ++m_contracts;
        QStringList names{QStringLiteral("VxPersBSVId"), QStringLiteral("VxPersBSVKtoId")};
        QStringList values{QString::number(id), QString::number(addAccount(personId, opening))};
        for (const auto &[name, value] : columns) {
            names << name;
            values << value;
        }
        exec({QStringLiteral("INSERT INTO VxPersBSV (%1) VALUES (%2)")
                  .arg(names.join(u','), values.join(u','))});
        counterTo(BuildingSocietySchema::BSVTable, id);
        return id;
    }

    // A stored row: flags "U" (user), "S" (savings), "Z" (interest) as the letters given.
    int addRow(int contractId, const QString &date, int kind, const QString &amount,
               const QString &balance, const QString &flags = QStringLiteral("U"))
    {
        // After the rows generated so far.
        m_rows = std::max(m_rows + 1, value(QStringLiteral("SELECT MAX(VxPersBSVUmsatzId) FROM "
                                                           "VxPersBSVUmsatz"))
                                              .toInt() +
                                          1);
        const int id = m_rows;
        exec({QStringLiteral("INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, "
                             "VxPersBSVUmsatzBSVId, VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, "
                             "VxPersBSVUmsatzBetrag, VxPersBSVUmsatzStand, VxPersBSVUmsatzIstSpar, "
                             "VxPersBSVUmsatzIstZins, VxPersBSVUmsatzBenutzerDef) "
                             "VALUES (%1, %2, '%3', %4, %5, %6, %7, %8, %9)")
                  .arg(id)
                  .arg(contractId)
                  .arg(date)
                  .arg(kind)
                  .arg(amount, balance)
                  .arg(flags.contains(u'S') ? 1 : 0)
                  .arg(flags.contains(u'Z') ? 1 : 0)
                  .arg(flags.contains(u'U') ? 1 : 0)});
        counterTo(BuildingSocietySchema::UmsatzTable, id);
        return id;
    }

    // The stored rows of a contract in date-and-key order: "date kind amount balance" and S, Z,
    // U.
    QStringList rows(int contractId) const
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral(
            "SELECT VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, VxPersBSVUmsatzBetrag, "
            "VxPersBSVUmsatzStand, VxPersBSVUmsatzIstSpar, VxPersBSVUmsatzIstZins, "
            "VxPersBSVUmsatzBenutzerDef FROM VxPersBSVUmsatz WHERE VxPersBSVUmsatzBSVId = ? "
            "ORDER BY VxPersBSVUmsatzDatum, VxPersBSVUmsatzId"));
        q.addBindValue(contractId);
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

    // A date column of the contract.
    QDate contractDate(int contractId, const QString &column) const
    {
        const QVariant v = value(QStringLiteral("SELECT %1 FROM VxPersBSV WHERE VxPersBSVId = %2")
                                     .arg(column)
                                     .arg(contractId));
        return v.isNull() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
    }

    // The income-tax years of person 1, in order.
    QList<int> taxYears() const
    {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral(
                "SELECT e.VxEStVeranlagungJahr FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung "
                "p ON p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE "
                "p.VxPersEStVeranlPersId = 1 ORDER BY e.VxEStVeranlagungJahr")))
            qFatal("%s", qPrintable(q.lastError().text()));
        QList<int> years;
        while (q.next())
            years << q.value(0).toInt();
        return years;
    }

    // Keys drawn later come after the ones written here.
    void counterTo(const QString &table, int value)
    {
        exec({QStringLiteral("UPDATE BsNumberInc SET BsNumberIncValue = %1 WHERE "
                             "BsNumberIncName = '%2' AND BsNumberIncValue < %1")
                  .arg(value)
                  .arg(table)});
    }

private:
    int m_accounts = 0;
    int m_contracts = 0;
    int m_rows = 0;
};
