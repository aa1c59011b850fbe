/*
 * Asks for the first administrator of a database that has no user yet, and shows busy windows
 * while the database's tables are set up or waited for. TFrmFirstAdmin adds a login row to
 * CPasswordDialog. Ask fills in the explanation, runs the dialog and hands back the trimmed login
 * and the password only when the dialog is confirmed. CNewDatabaseProgress and CSchemaWaitWindow
 * each own a CBusyWindow for their lifetime and update it from the set-up's callbacks, letting
 * events through without user input.
 */
#include "TFrmFirstAdmin.h"

#include "TFrmAnimateHalvenwerk.h"
#include "support/WaitLoop.h"
#include "users/UserSchema.h"

#include <QLineEdit>

TFrmFirstAdmin::TFrmFirstAdmin(QWidget *parent)
    : CPasswordDialog(QStringLiteral("FrmFirstAdmin"), QStringLiteral("Administrator anlegen"),
                      QStringLiteral("Passwort:"), parent)
{
    m_txtLogin = new QLineEdit(this);
    m_txtLogin->setObjectName(QStringLiteral("txtLogin"));
    // Placed at position 0, above the password rows.
    InsertRow(0, QStringLiteral("Login:"), m_txtLogin);
}

bool TFrmFirstAdmin::Ask(const QString &databaseName, QString &login, QString &password)
{
    m_offeredLogin = login.trimmed();
    QString info = QStringLiteral("In der Datenbank „%1“ ist noch kein Benutzer angelegt. Legen "
                                  "Sie jetzt den Administrator an; er erhält alle Rechte und kann "
                                  "weitere Benutzer anlegen. Das Passwort muss mindestens %2 "
                                  "Zeichen lang sein.")
                       .arg(databaseName)
                       .arg(CLogin::MinimumAdminPasswordLength);
    if (!m_offeredLogin.isEmpty())
        info += QStringLiteral(" Die Anmeldung von eben wird dafür nicht gebraucht; ihr Login ist "
                               "als Login des Administrators vorgeschlagen.");
    const bool confirmed = Run(info);
    if (confirmed) {
        login = m_txtLogin->text().trimmed();
        password = Password();
    }
    // The password fields are cleared whether or not the dialog was confirmed, after Password()
    // has been copied out.
    ClearPasswords();
    return confirmed;
}

void TFrmFirstAdmin::Prepared()
{
    // With an offered login, the login field is filled and the cursor goes straight to the
    // password.
    if (m_offeredLogin.isEmpty())
        return;
    m_txtLogin->setText(m_offeredLogin);
    m_txtPassword->setFocus();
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
    // An empty login, or one longer than UserSchema::LoginLength, skips the base handling and puts
    // the cursor in the login field.
    if (!login.isEmpty() && login.size() <= UserSchema::LoginLength)
        CPasswordDialog::AfterProblem();
    else
        m_txtLogin->setFocus();
}

CNewDatabaseProgress::CNewDatabaseProgress(const QString &databaseName)
    // No window of the program is shown at this moment (the login dialog has closed): the busy
    // window stands on its own in the middle of the screen, where the login dialog was.
    : m_busy(std::make_unique<CBusyWindow>(nullptr, 1, Text(databaseName)))
{
}

CNewDatabaseProgress::~CNewDatabaseProgress() = default;

QString CNewDatabaseProgress::Text(const QString &databaseName)
{
    return QStringLiteral("Die Datenbank „%1“ ist neu und wird jetzt eingerichtet. Das dauert "
                          "einige Sekunden; danach legen Sie Ihren Administrator an.")
        .arg(databaseName);
}

void CNewDatabaseProgress::Step(int done, int total)
{
    TFrmAnimateHalvenwerk *window = m_busy->Window();
    if (!window)
        return;
    // Only the first step sets the bar's range from total; every step, the first included, then
    // advances the bar.
    if (done == 1)
        window->SetRange1(total, 1);
    window->Step1();
    // Lets the window repaint between steps without accepting user input.
    ProcessEventsWithoutInput();
}

CSchemaWaitWindow::CSchemaWaitWindow(const QString &reason)
    // Before the main window, over the splash or where the login dialog was.
    : m_busy(std::make_unique<CBusyWindow>(nullptr, 0, reason))
{
}

CSchemaWaitWindow::~CSchemaWaitWindow() = default;

void CSchemaWaitWindow::Waiting()
{
    ProcessEventsWithoutInput();
}

void CSchemaWaitWindow::Drawing()
{
    // Does nothing when the busy window has no window to draw.
    if (TFrmAnimateHalvenwerk *window = m_busy->Window())
        window->Advance();
}
