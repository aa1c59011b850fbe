#pragma once

// A fresh database with the framework's, the users' and the persons module's tables, the
// persons module's table classes and forms registered, and a logged-in user (a row of BsUser,
// "Muster, Max") who is an employee or not as the test says. Rights come from a fake provider:
// every component granted with the given bits.
//
//   PersonsFormsFixture app(dbKind);            // employee 7, all rights
//   PersonsFormsFixture app(dbKind, false);     // user 7 who is no employee

#include "VxTestAppDatabase.h"
#include "app/CAppManager.h"
#include "app/CAuthRights.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataEditorSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/VxParam.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/PersonsForms.h"
#include "sql/CoreSchema.h"
#include "users/BsUser.h"
#include "users/UserMenuSchema.h"
#include "users/UserSchema.h"

#include <memory>

class FormsTestUser : public CAppCurrentUser
{
public:
    FormsTestUser(int id, bool employee) : m_id(id), m_employee(employee) {}
    int UserId() const override { return m_id; }
    int UserEmployee() const override { return m_employee ? 1 : 0; }
    void PrepareFieldDefs() override {}

private:
    int m_id;
    bool m_employee;
};

class FormsTestRights : public CRightsProvider
{
public:
    explicit FormsTestRights(int value) : m_value(value) {}
    CAuthRight GetAuthRight(const QString &) const override { return {true, m_value}; }

private:
    int m_value;
};

inline QList<CDbSchema> personsFormsSchemas()
{
    return {CoreDbSchema(),     UserDbSchema(),       UserMenuDbSchema(),        ParamDbSchema(),
            CurrencyDbSchema(), MasterDataDbSchema(), MasterDataEditorDbSchema()};
}

class PersonsFormsFixture : public VxTestAppDatabase
{
public:
    static constexpr int UserId = 7;

    explicit PersonsFormsFixture(const QString &kind, bool employee = true,
                                 int rights = AuthRight::All, const QList<CDbSchema> &extra = {})
        : VxTestAppDatabase(kind, personsFormsSchemas() + extra)
    {
        RegisterUserTableClasses();
        RegisterParamTableClasses();
        RegisterCurrencyTableClasses();
        RegisterPersonsForms();
        if (!exec({QStringLiteral("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, "
                                  "BsUserFirstname, BsUserActive, BsUserEmployee) VALUES "
                                  "(%1, 'max', 'Muster', 'Max', 1, %2)")
                       .arg(UserId)
                       .arg(employee ? 1 : 0)}))
            qFatal("test user not written");
        GetAppManager()->SetCurrentUser(std::make_unique<FormsTestUser>(UserId, employee));
        SetRightsProvider(std::make_unique<FormsTestRights>(rights));
    }

    ~PersonsFormsFixture() { SetRightsProvider(nullptr); }

    // The user's own text for "Gültig für".
    static QString userName() { return QStringLiteral("Muster, Max"); }
};
