/*
 * Shows the new-password dialog through the base class's Run, with the login named in the prompt,
 * and judges the two entries with CPasswordHash::NewPasswordProblem.
 */
#include "TFrmNewPassword.h"

#include "users/CPasswordHash.h"

#include <QLineEdit>

TFrmNewPassword::TFrmNewPassword(QWidget *parent)
    : CPasswordDialog(QStringLiteral("FrmNewPassword"), QStringLiteral("Neues Passwort festlegen"),
                      QStringLiteral("Neues Passwort:"), parent)
{
}

bool TFrmNewPassword::Ask(const QString &login, QString &password)
{
    const bool confirmed =
        Run(QStringLiteral("Für den Benutzer „%1“ ist kein Passwort festgelegt. Bitte legen Sie "
                           "jetzt ein neues Passwort fest; ohne Passwort wird das Programm nicht "
                           "gestartet.")
                .arg(login));
    // The caller's string is written only when Run confirmed; otherwise it keeps what it held, and
    // ClearPasswords runs in both cases.
    if (confirmed)
        password = Password();
    ClearPasswords();
    return confirmed;
}

QString TFrmNewPassword::Problem() const
{
    return CPasswordHash::NewPasswordProblem(m_txtPassword->text(), m_txtRepetition->text());
}
