#include "TFrmFirstAdmin.h"

#include "users/UserSchema.h"

#include <QLineEdit>

TFrmFirstAdmin::TFrmFirstAdmin(QWidget *parent)
    : CPasswordDialog(QStringLiteral("FrmFirstAdmin"), QStringLiteral("Administrator anlegen"),
                      QStringLiteral("Passwort:"), parent)
{
    m_txtLogin = new QLineEdit(this);
    m_txtLogin->setObjectName(QStringLiteral("txtLogin"));
    InsertRow(0, QStringLiteral("Login:"), m_txtLogin);
}

bool TFrmFirstAdmin::Ask(const QString &databaseName, QString &login, QString &password)
{
    const bool confirmed =
        Run(QStringLiteral("In der Datenbank „%1“ ist noch kein Benutzer angelegt. Legen Sie "
                           "jetzt den Administrator an; er erhält alle Rechte und kann weitere "
                           "Benutzer anlegen. Das Passwort muss mindestens %2 Zeichen lang sein.")
                .arg(databaseName)
                .arg(CLogin::MinimumAdminPasswordLength));
    if (confirmed) {
        login = m_txtLogin->text().trimmed();
        password = Password();
    }
    ClearPasswords();
    return confirmed;
}

QString TFrmFirstAdmin::Problem() const
{
    return CLogin::CheckAdministrator(m_txtLogin->text(), m_txtPassword->text(),
                                      m_txtRepetition->text());
}

void TFrmFirstAdmin::AfterProblem()
{
    // With a usable login the problem lies in the passwords: both are typed again.
    const QString login = m_txtLogin->text().trimmed();
    if (!login.isEmpty() && login.size() <= UserSchema::LoginLength)
        CPasswordDialog::AfterProblem();
    else
        m_txtLogin->setFocus();
}
