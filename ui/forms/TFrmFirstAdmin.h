#pragma once

#include "CPasswordDialog.h"
#include "app/SchemaSetupProgress.h"
#include "sql/CSchemaInstaller.h"
#include "users/CLogin.h"

#include <memory>

class CBusyWindow;

class QLineEdit;

// The dialog "Administrator anlegen", shown once for a database that has no user yet: the
// login and the password of its first administrator, the password typed twice. A login typed
// in the login dialog before is offered as the administrator's.
class TFrmFirstAdmin : public CPasswordDialog, public CAdminPrompt
{
    Q_OBJECT

public:
    explicit TFrmFirstAdmin(QWidget *parent = nullptr);

    bool Ask(const QString &databaseName, QString &login, QString &password) override;

protected:
    QString Problem() const override;
    void AfterProblem() override;
    void Prepared() override;

private:
    QLineEdit *m_txtLogin = nullptr;
    QString m_offeredLogin;
};

// The busy window over the set-up of a database that had no tables: says at once that the
// database is new and is being set up, with a bar of its steps.
class CNewDatabaseProgress : public CSchemaSetupProgress
{
public:
    explicit CNewDatabaseProgress(const QString &databaseName);
    ~CNewDatabaseProgress() override;

    void Step(int done, int total) override;

    static QString Text(const QString &databaseName);

private:
    std::unique_ptr<CBusyWindow> m_busy;
};

// The busy window over a start that waits for the database's tables (another program's
// upgrade behind the schema lock, or its own upgrade), with the reason; drawn again between the
// questions for the lock and between the upgrade's statements.
class CSchemaWaitWindow : public CSchemaWait
{
public:
    explicit CSchemaWaitWindow(const QString &reason);
    ~CSchemaWaitWindow() override;

    void Waiting() override;
    void Drawing() override;

private:
    std::unique_ptr<CBusyWindow> m_busy;
};
