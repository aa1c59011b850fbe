#pragma once

// A fresh database with the framework's tables and the saved queries' tables, the application
// manager connected to it and a logged-in user (an employee unless the test says otherwise).
// One data base is installed: the view VxTstAbfrageView over a small customer table, listed as
// VxAbfrageView row 1 with a value lookup of its column "Ort".
//
//   QueriesTestDatabase db(dbKind);
//   db.setEmployee(false);

#include "VxTestAppDatabase.h"
#include "app/CAppManager.h"
#include "queries/QueriesSchema.h"
#include "queries/VxAbfrage.h"
#include "sql/CoreSchema.h"

#include <memory>

class QueriesTestUser : public CAppCurrentUser
{
public:
    explicit QueriesTestUser(int employee) : m_employee(employee) {}
    int UserId() const override { return 4; }
    int UserEmployee() const override { return m_employee; }
    void PrepareFieldDefs() override {}

private:
    int m_employee;
};

class QueriesTestDatabase : public VxTestAppDatabase
{
public:
    explicit QueriesTestDatabase(const QString &kind)
        : VxTestAppDatabase(kind, {CoreDbSchema(), QueriesDbSchema()})
    {
        RegisterQueriesTableClasses();
        setEmployee(true);
        installDataBase(*this);
    }

    // The customer table, its view and the data base rows 1 "Kunden" (with a lookup of the
    // column Ort) and 2 "Kunden ohne Nachschlagen" over the same view.
    static void installDataBase(const VxTestAppDatabase &db)
    {
        const bool ok = db.exec({
            QStringLiteral("CREATE TABLE TstKunde (KdId INTEGER NOT NULL PRIMARY KEY, "
                           "KdName VARCHAR(40), KdOrt VARCHAR(40), KdBetreuer INTEGER)"),
            QStringLiteral("CREATE VIEW VxTstAbfrageView AS SELECT KdId AS PersonId, "
                           "KdName AS Name, KdOrt AS Ort, KdBetreuer AS BenutzerId "
                           "FROM TstKunde"),
            QStringLiteral("INSERT INTO VxAbfrageView (VxAbfrageViewId, VxAbfrageViewName, "
                           "VxAbfrageViewBez, VxAbfrageViewAttrUId, VxAbfrageViewAttrPId, "
                           "VxAbfrageViewLkpObj) VALUES (1, 'VxTstAbfrageView', 'Kunden', "
                           "'BenutzerId', 'PersonId', ' <SELECTABLES><SELECTABLE><ATTRNAME>Ort"
                           "</ATTRNAME><DESTOBJ>TstOrt</DESTOBJ><DESTFIELDID>OrtName"
                           "</DESTFIELDID><DESTFIELDDESC>OrtName</DESTFIELDDESC></SELECTABLE>"
                           "</SELECTABLES> ')"),
            QStringLiteral("INSERT INTO VxAbfrageView (VxAbfrageViewId, VxAbfrageViewName, "
                           "VxAbfrageViewBez, VxAbfrageViewAttrUId, VxAbfrageViewAttrPId) "
                           "VALUES (2, 'VxTstAbfrageView', 'Kunden ohne Nachschlagen', "
                           "'BenutzerId', 'PersonId')"),
        });
        if (!ok)
            qFatal("test data base not installed");
    }

    void setEmployee(bool employee)
    {
        GetAppManager()->SetCurrentUser(std::make_unique<QueriesTestUser>(employee ? 1 : 0));
    }
};
