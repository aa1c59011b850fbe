#pragma once

#include "CPasswordDialog.h"
#include "users/CLogin.h"

class QLineEdit;

// The dialog "Administrator anlegen", shown once for a database that has no user yet: the
// login and the password of its first administrator, the password typed twice.
class TFrmFirstAdmin : public CPasswordDialog, public CAdminPrompt
{
    Q_OBJECT

public:
    explicit TFrmFirstAdmin(QWidget *parent = nullptr);

    bool Ask(const QString &databaseName, QString &login, QString &password) override;

protected:
    QString Problem() const override;
    void AfterProblem() override;

private:
    QLineEdit *m_txtLogin = nullptr;
};
