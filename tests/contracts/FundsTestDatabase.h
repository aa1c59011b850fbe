#pragma once

// A fresh database with the persons module's tables, the loans and the closed-end funds, the
// fund and loan table classes registered, and persons 1 and 2.

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "contracts/FundsSchema.h"

#include <QSqlQuery>

class FundsTestDatabase : public PersonsTestDatabase
{
public:
    explicit FundsTestDatabase(const QString &kind)
        : PersonsTestDatabase(kind, 7, {AssetsDbSchema(), LoansDbSchema(), FundsDbSchema()})
    {
        RegisterLoanTableClasses();
        addPersons({1, 2});
    }

    // A US dollar worth 0.80 in the index currency from 2020 and 0.90 from 31 December 2021.
    void addDollar()
    {
        exec({"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', "
              "1)",
              "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
              "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.8)",
              "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
              "VxWhrgKursInIndex) VALUES (2, 2, '2021-12-31', 0.9)"});
    }

    // The years of the person's assessments with their changed flag, "year:flag" in year order.
    QStringList years(int personId)
    {
        QStringList list;
        QSqlQuery query(db());
        query.exec(QStringLiteral("SELECT e.VxEStVeranlagungJahr, e.VxEStVeranlagungGeaendert "
                                  "FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
                                  "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE "
                                  "p.VxPersEStVeranlPersId = %1 ORDER BY e.VxEStVeranlagungJahr")
                       .arg(personId));
        while (query.next())
            list << QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
        return list;
    }

    int count(const QString &sql)
    {
        QSqlQuery query(db());
        query.exec(sql);
        return query.next() ? query.value(0).toInt() : -1;
    }
};
