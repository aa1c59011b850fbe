#pragma once

// A fresh database with the persons module's tables, the asset base, the loans and the
// insurance tables, the loan and insurance table classes registered, and persons 1 to 3.

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/InsuranceModule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

class InsuranceTestDatabase : public PersonsTestDatabase
{
public:
    explicit InsuranceTestDatabase(const QString &kind)
        : PersonsTestDatabase(kind, 7, {AssetsDbSchema(), LoansDbSchema(), InsuranceDbSchema()})
    {
        RegisterLoanTableClasses();
        RegisterInsuranceTableClasses();
        addPersons({1, 2, 3});
    }

    // The rows of a query as "a:b:c" lines.
    QStringList rows(const QString &sql)
    {
        QStringList list;
        QSqlQuery query(db());
        if (!query.exec(sql))
            return {QStringLiteral("error: ") + query.lastError().text()};
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            list << values.join(u':');
        }
        return list;
    }
};
