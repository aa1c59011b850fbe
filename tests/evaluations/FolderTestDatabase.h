#pragma once

// A fresh database with the persons module's and the evaluation kinds' tables (folders
// included) and the folder table classes registered; user 7 logged in as an employee unless
// told otherwise.
//
//   FolderTestDatabase db(dbKind);
//   db.addFolder(1, "Standard", {{11, 1, 1, "2", "Liquidität"}});

#include "../persons/PersonsTestDatabase.h"
#include "FolderTestRows.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/VxPersAuswMappen.h"

#include <QSqlQuery>

class FolderTestUser : public CAppCurrentUser
{
public:
    FolderTestUser(int id, bool employee) : m_id(id), m_employee(employee) {}
    int UserId() const override { return m_id; }
    int UserEmployee() const override { return m_employee ? 1 : 0; }
    void PrepareFieldDefs() override {}

private:
    int m_id;
    bool m_employee;
};

class FolderTestDatabase : public PersonsTestDatabase
{
public:
    explicit FolderTestDatabase(const QString &kind, const QList<CDbSchema> &extra = {})
        : PersonsTestDatabase(kind, 7, QList<CDbSchema>{EvaluationKindsDbSchema()} + extra)
    {
        RegisterEvaluationFolderTableClasses();
    }

    void setUser(int userId, bool employee)
    {
        GetAppManager()->SetCurrentUser(std::make_unique<FolderTestUser>(userId, employee));
    }

    bool addFolder(int id, const QString &name, const QList<FolderTestPage> &pages)
    {
        return AddTestFolder(db(), id, name, pages);
    }

    // "id:number" of the folder's pages in the order of their ids.
    QStringList pageNumbers(int folderId)
    {
        QStringList result;
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT VxPersAuswMappeSeiteId, VxPersAuswMappeSeiteNr FROM "
                                 "VxPersAuswMappeSeite WHERE VxPersAuswMappeSeiteMappeId = ? "
                                 "ORDER BY 1"));
        q.addBindValue(folderId);
        if (!q.exec())
            return {QStringLiteral("query failed")};
        while (q.next())
            result << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
        return result;
    }
};
