#pragma once

// A fresh database with the persons module's and the securities' tables and seed rows, the
// application manager connected to it and a logged-in user (7 unless the test chooses).
//
//   SecuritiesTestDatabase db(dbKind);

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"

class SecuritiesTestDatabase : public PersonsTestDatabase
{
public:
    explicit SecuritiesTestDatabase(const QString &kind, int userId = 7)
        : PersonsTestDatabase(kind, userId, {AssetsDbSchema(), SecuritiesDbSchema()})
    {
        RegisterSecuritiesTableClasses();
        RegisterPersSecuritiesTableClasses();
    }

    // A person with the adviser (0: none), written with the columns every person table has.
    bool addPerson(int personId, int adviserId)
    {
        const QString adviser = adviserId > 0 ? QString::number(adviserId) : QStringLiteral("NULL");
        return exec({QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonMitarbId) "
                                    "VALUES (%1, %2)")
                         .arg(personId)
                         .arg(adviser)});
    }

    // An account of the person with the type (2: depot), optionally at a bank row.
    bool addAccount(int accountId, int personId, int type, int bankId = 0)
    {
        const QString bank = bankId > 0 ? QString::number(bankId) : QStringLiteral("NULL");
        return exec({QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                    "VxPersKtoTypId, VxPersKtoBLZ, VxPersKtoNr, VxPersKtoFremd) "
                                    "VALUES (%1, %2, %3, %4, 'D-%1', 0)")
                         .arg(accountId)
                         .arg(personId)
                         .arg(type)
                         .arg(bank)});
    }
};
