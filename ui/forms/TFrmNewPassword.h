#pragma once

#include "users/CLogin.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The dialog "Neues Passwort festlegen", shown at the login of an account whose password is
// empty: the new password typed twice, under the rules of the user form. OK is taken only for
// a usable answer; the problem is shown in red otherwise. Cancel ends the program's start.
class TFrmNewPassword : public QDialog, public CNewPasswordPrompt
{
    Q_OBJECT

public:
    explicit TFrmNewPassword(QWidget *parent = nullptr);

    bool Ask(const QString &login, QString &password) override;

private:
    void cmdOkClick();

    QLabel *m_lblInfo = nullptr;
    QLabel *m_lblError = nullptr;
    QLineEdit *m_txtPassword = nullptr;
    QLineEdit *m_txtRepetition = nullptr;
    QPushButton *m_cmdOk = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
