#pragma once

#include "CPasswordDialog.h"
#include "users/CLogin.h"

// The dialog "Neues Passwort festlegen", shown at the login of an account whose password is
// empty: the new password typed twice, under the rules of the user form. Cancel ends the
// program's start.
class TFrmNewPassword : public CPasswordDialog, public CNewPasswordPrompt
{
    Q_OBJECT

public:
    explicit TFrmNewPassword(QWidget *parent = nullptr);

    bool Ask(const QString &login, QString &password) override;

protected:
    QString Problem() const override;
};
