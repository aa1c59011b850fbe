#pragma once

// A fresh database with the framework's and the persons module's tables and seed rows, the
// application manager connected to it, and a logged-in user whose id the test chooses.
//
//   PersonsTestDatabase db(dbKind);   // user 7 logged in
//   db.setUser(9);

#include "VxTestAppDatabase.h"
#include "app/CAppManager.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxParam.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersKto.h"
#include "persons/VxPersSonst.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"

#include <memory>

class PersonsTestUser : public CAppCurrentUser
{
public:
    explicit PersonsTestUser(int id) : m_id(id) {}
    int UserId() const override { return m_id; }
    int UserEmployee() const override { return 1; }
    void PrepareFieldDefs() override {}

private:
    int m_id;
};

inline QList<CDbSchema> personsSchemas()
{
    return {CoreDbSchema(),    ParamDbSchema(),    CurrencyDbSchema(),  MasterDataDbSchema(),
            PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema()};
}

class PersonsTestDatabase : public VxTestAppDatabase
{
public:
    // Schemas of the test's own tables come after the module's.
    explicit PersonsTestDatabase(const QString &kind, int userId = 7,
                                 const QList<CDbSchema> &testSchemas = {})
        : VxTestAppDatabase(kind, personsSchemas() + testSchemas)
    {
        RegisterParamTableClasses();
        RegisterCurrencyTableClasses();
        RegisterPersAdrTableClasses();
        RegisterPersKtoTableClasses();
        RegisterPersSonstTableClasses();
        RegisterFollowUpTableClasses();
        setUser(userId);
    }

    void setUser(int userId)
    {
        GetAppManager()->SetCurrentUser(std::make_unique<PersonsTestUser>(userId));
    }

    // Person rows with only their key, for tests of the person's sub-tables (their person
    // columns refer to VxPerson).
    bool addPersons(const QList<int> &ids)
    {
        QStringList statements;
        for (int id : ids)
            statements << QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (%1)").arg(id);
        return exec(statements);
    }

    // Sets the global value of a parameter (NULL for a null text).
    bool setGlobal(const QString &name, const QString &value)
    {
        QString literal = QStringLiteral("NULL");
        if (!value.isNull())
            literal =
                u'\'' + QString(value).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
        return exec({QStringLiteral("UPDATE VxParam SET VxParamWert = %1 WHERE VxParamName = "
                                    "'%2' AND VxParamMitarbId IS NULL")
                         .arg(literal, name)});
    }
};
