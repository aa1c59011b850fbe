/*
 * Runs the login at program start and checks a login against the user directory. CLogin::Install
 * gives the manager a login handler that holds a shared CLogin. Login tries the usr, pwd and db
 * arguments (the password may also come from the environment), otherwise offers a dialog over the
 * configured databases, and after a success adds the registered rights components. Before anyone
 * logs in, a database without users gets a first administrator, from environment variables or from
 * a prompt. CheckUserLogin verifies the password against the stored hash, stores a fresh hash
 * where verification asks for an upgrade, demands a new password for an empty one, and on any
 * other outcome than success clears the current user and disconnects.
 */
#include "users/CLogin.h"

#include "CSqlConnection.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "app/CUserDirectory.h"
#include "app/SchemaSetupProgress.h"
#include "support/CIniManager.h"
#include "support/CVersionInfo.h"
#include "support/Logging.h"
#include "support/TextUtils.h"
#include "users/CPasswordHash.h"
#include "users/UserSchema.h"

#include <QVariant>

#include <algorithm>
#include <optional>

namespace {

const QString LoginKey = QStringLiteral("usr");
const QString PasswordKey = QStringLiteral("pwd");
const QString DatabaseKey = QStringLiteral("db");
const QString SingleDatabaseName = QStringLiteral("Standard");

// After this many failed dialog tries RetryDelayMs starts to wait; MaximumDelayMs caps the wait.
constexpr int FreeTries = 3;
constexpr int MaximumDelayMs = 30000;

// Parses numbers from the configuration and the arguments, ignoring surrounding blanks (" 2 "
// gives 2); anything else throws instead of quietly becoming 0.
int wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw VxError(QStringLiteral("„%1“ ist keine gültige ganze Zahl.").arg(text));
    return value;
}

// Reads the variable and removes it from the process's environment.
QString takeEnvironment(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    qunsetenv(name);
    return value;
}

// Throws when the program installed no user directory, so callers use the reference without a
// check.
CUserDirectory &requireDirectory(CAppManager &app)
{
    CUserDirectory *directory = app.UserDirectory();
    if (!directory)
        throw VxError(QStringLiteral("Die Benutzerverwaltung ist in diesem Programm nicht "
                                     "verfügbar."));
    return *directory;
}

void connectIfNeeded(CAppManager &app, int dbIndex)
{
    // Connects anew when another database is asked for or the connection was lost; otherwise the
    // open connection is kept, so repeated checks against one database do not reconnect.
    if (dbIndex != app.ConnectedDbIndex() || !app.Connection()->IsConnected())
        app.Connect(true, dbIndex);
}

} // namespace

bool IsLoginArgument(const QString &argument)
{
    QString key;
    QString value;
    // True only when the argument splits into key and value and the key is one of the three login
    // keys.
    if (!SplitKeyValue(argument, value, key))
        return false;
    return key == LoginKey || key == PasswordKey || key == DatabaseKey;
}

CLoginArguments ParseLoginArguments(const QStringList &arguments)
{
    CLoginArguments result;
    // Arguments that do not split, and unknown keys, are skipped; a key given twice keeps its last
    // value.
    for (const QString &argument : arguments) {
        QString key;
        QString value;
        if (!SplitKeyValue(argument, value, key))
            continue;
        if (key == LoginKey)
            result.login = value;
        else if (key == PasswordKey)
            result.password = value;
        else if (key == DatabaseKey)
            result.database = value;
    }
    return result;
}

namespace {

// The login of `account` with an empty password: the account gets a new password first, so it
// is no longer open to whoever knows the login.
CLoginCheck replaceEmptyPassword(CUserDirectory &directory, CUserAccount &account,
                                 CNewPasswordPrompt *prompt)
{
    QString chosen;
    // Without a prompt the account cannot get a password here, so the login is refused and the
    // empty password is never accepted.
    if (!prompt) {
        qCInfo(lcCore) << "login of" << account.login << "refused: no password set";
        return CLoginCheck::Refused;
    }
    if (!prompt->Ask(account.login, chosen))
        return CLoginCheck::Cancelled;
    // The chosen text is passed as its own repetition, so only the rules for a new password are
    // checked; a breach throws and ends the login.
    const QString problem = CPasswordHash::NewPasswordProblem(chosen, chosen);
    if (!problem.isEmpty())
        throw VxError(problem);
    // The account keeps the new hash, matching what is stored next.
    account.storedPassword = CPasswordHash::Hash(chosen);
    // Unlike the upgrade of a scrambled password, a failure here ends the login: the account
    // must not open with its empty password.
    directory.ReplaceStoredPassword(account.id, account.storedPassword);
    qCInfo(lcCore) << "stored a new password for" << account.login;
    return CLoginCheck::LoggedIn;
}

} // namespace

CLoginCheck CheckUserLogin(CAppManager &app, const QString &login, const QString &password,
                           int dbIndex, CNewPasswordPrompt *newPassword)
{
    // Database indexes count from 1; 0 or less is refused before any connection is made.
    if (dbIndex <= 0)
        return CLoginCheck::Refused;
    CUserDirectory &directory = requireDirectory(app);
    connectIfNeeded(app, dbIndex);

    std::optional<CUserAccount> account = directory.FindUser(login);
    CLoginCheck result = CLoginCheck::Refused;
    // An unknown login and an inactive account both end as Refused, the same answer as a wrong
    // password.
    if (!account || !account->active) {
        // Unknown and locked logins take as long as a wrong password.
        CPasswordHash::VerifyNothing(password);
    } else {
        const CPasswordHash::Result verified =
            CPasswordHash::Verify(password, account->storedPassword);
        if (verified == CPasswordHash::Result::Wrong) {
            result = CLoginCheck::Refused;
        } else if (password.isEmpty()) {
            // The old scrambled form of an empty password, or a hash of the empty text.
            result = replaceEmptyPassword(directory, *account, newPassword);
        } else {
            result = CLoginCheck::LoggedIn;
            // The login succeeds either way; NeedsUpgrade only adds the replacement of the stored
            // form by a current hash.
            if (verified == CPasswordHash::Result::NeedsUpgrade) {
                try {
                    account->storedPassword = CPasswordHash::Hash(password);
                    directory.ReplaceStoredPassword(account->id, account->storedPassword);
                    qCInfo(lcCore) << "stored the password of" << account->login << "as a hash";
                } catch (const VxError &error) {
                    // The user knows the password; the upgrade is tried again at the next login.
                    qCWarning(lcCore)
                        << "password of" << account->login << "not upgraded:" << error.message();
                }
            }
        }
    }

    // Clearing the current user and disconnecting leaves no half-open session behind a failed or
    // cancelled check.
    if (result != CLoginCheck::LoggedIn) {
        // Not the login: a password typed into the wrong field would end up in the trace.
        qCInfo(lcCore) << "login to database" << dbIndex
                       << (result == CLoginCheck::Cancelled ? "cancelled" : "refused");
        app.SetCurrentUser(nullptr);
        app.Disconnect();
        return result;
    }
    // The directory builds the current user from the account found above.
    app.SetCurrentUser(directory.CreateCurrentUser(*account));
    qCInfo(lcCore) << "user" << account->login << "logged in to database" << dbIndex;
    return CLoginCheck::LoggedIn;
}

// The login password and the administrator password are taken out of the environment as soon as
// the object exists; the administrator login is only read and stays set.
CLogin::CLogin(CAppManager &app, const QStringList &arguments)
    : m_app(app), m_arguments(arguments),
      m_environmentPassword(takeEnvironment(LoginPasswordVariable)),
      m_adminLogin(qEnvironmentVariable(AdminLoginVariable)),
      m_adminPassword(takeEnvironment(AdminPasswordVariable))
{
}

void CLogin::Install(CAppManager &app, const QStringList &arguments, DialogFactory dialogs,
                     AdminPromptFactory adminPrompts, NewPasswordPromptFactory newPasswordPrompts,
                     SetupProgressFactory setupProgress)
{
    // The handler's copy of the shared pointer keeps the CLogin alive after Install returns; each
    // factory may be empty and is checked where it is used.
    auto login = std::make_shared<CLogin>(app, arguments);
    login->SetDialogFactory(std::move(dialogs));
    login->SetAdminPromptFactory(std::move(adminPrompts));
    login->SetNewPasswordPromptFactory(std::move(newPasswordPrompts));
    login->SetSetupProgressFactory(std::move(setupProgress));
    app.SetLoginHandler([login](CAppManager &) { return login->Login(); });
}

int CLogin::RetryDelayMs(int failures)
{
    // Worked numbers: failures 0 to 2 wait 0 ms; 3 waits 1000, 4 waits 2000, 7 waits 16000; from 8
    // on (5 doublings) the wait is the 30000 cap. Returning the cap before shifting keeps 1000 <<
    // doublings from overflowing for large counts.
    if (failures < FreeTries)
        return 0;
    const int doublings = failures - FreeTries;
    if (doublings >= 5)
        return MaximumDelayMs;
    return std::min(1000 << doublings, MaximumDelayMs);
}

QString CLogin::CheckAdministrator(const QString &login, const QString &password,
                                   const QString &repetition)
{
    // The rules are checked in this order and the first breach is returned as text; empty text
    // means the administrator may be created. Only the login is trimmed; the password counts as
    // typed.
    const QString trimmed = login.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Bitte geben Sie einen Login ein.");
    if (trimmed.size() > UserSchema::LoginLength)
        return QStringLiteral("Der Login darf höchstens %1 Zeichen lang sein.")
            .arg(UserSchema::LoginLength);
    if (password.size() < MinimumAdminPasswordLength)
        return QStringLiteral("Das Passwort muss mindestens %1 Zeichen lang sein.")
            .arg(MinimumAdminPasswordLength);
    return CPasswordHash::NewPasswordProblem(password, repetition);
}

CLogin::Attempt CLogin::attempt(int dbIndex, const QString &databaseName, const QString &login,
                                const QString &password)
{
    // An empty database gets its administrator first; a cancelled administrator prompt is reported
    // apart from a cancelled login, so the dialog can be shown again.
    switch (ensureAdministrator(dbIndex, databaseName, login)) {
    case Setup::Cancelled:
        return Attempt::AdminCancelled;
    case Setup::LoggedIn:
        return Attempt::LoggedIn;
    case Setup::UsersExist:
    case Setup::FromEnvironment:
        break;
    }
    // The prompt is optional; without one, CheckUserLogin refuses an account with an empty
    // password.
    std::unique_ptr<CNewPasswordPrompt> prompt =
        m_newPasswordPromptFactory ? m_newPasswordPromptFactory() : nullptr;
    switch (CheckUserLogin(m_app, login, password, dbIndex, prompt.get())) {
    case CLoginCheck::LoggedIn:
        return Attempt::LoggedIn;
    case CLoginCheck::Cancelled:
        return Attempt::Cancelled;
    case CLoginCheck::Refused:
        break;
    }
    return Attempt::Refused;
}

QString CLogin::configValue(const QString &section, const QString &key) const
{
    return m_app.Configuration()->GetValue(QVariant(QStringList{section, key}));
}

CLogin::Setup CLogin::ensureAdministrator(int dbIndex, const QString &databaseName,
                                          const QString &typedLogin)
{
    CUserDirectory &directory = requireDirectory(m_app);
    {
        // A database without tables is set up by the connect: that takes seconds on a server,
        // and the user is told at once what is happening.
        if (m_setupProgressFactory)
            SetNewDatabaseHandler(
                [this, databaseName] { return m_setupProgressFactory(databaseName); });
        // The guard removes the handler when the block is left, also when the connect throws, so
        // the setup progress belongs to this connect only.
        const auto noHandler = MakeCleanupGuard([] { SetNewDatabaseHandler({}); });
        connectIfNeeded(m_app, dbIndex);
    }
    // Any existing user means the database is set up, and nobody is asked for an administrator.
    if (directory.CountUsers() > 0)
        return Setup::UsersExist;

    QString login;
    QString password;
    // Either environment variable alone selects this path; a missing login or a too short password
    // then throws instead of falling back to the prompt.
    const bool fromEnvironment = !m_adminLogin.isEmpty() || !m_adminPassword.isEmpty();
    if (fromEnvironment) {
        const QString problem = CheckAdministrator(m_adminLogin, m_adminPassword, m_adminPassword);
        if (!problem.isEmpty())
            throw VxError(QStringLiteral("Der erste Administrator aus %1 und %2 kann nicht "
                                         "angelegt werden: %3")
                              .arg(QLatin1String(AdminLoginVariable),
                                   QLatin1String(AdminPasswordVariable), problem));
        login = m_adminLogin.trimmed();
        password = m_adminPassword;
    } else {
        // Without a prompt there is no way to create the first user, so the login fails with an
        // error naming the database.
        std::unique_ptr<CAdminPrompt> prompt =
            m_adminPromptFactory ? m_adminPromptFactory() : nullptr;
        if (!prompt)
            throw VxError(QStringLiteral("In der Datenbank „%1“ ist noch kein Benutzer angelegt.")
                              .arg(databaseName));
        // The typed login is offered as the default; the prompt may change it, so it is trimmed
        // again afterwards.
        login = typedLogin.trimmed();
        if (!prompt->Ask(databaseName, login, password)) {
            // A cancelled prompt leaves no connection open to the empty database.
            m_app.Disconnect();
            return Setup::Cancelled;
        }
        login = login.trimmed();
        const QString problem = CheckAdministrator(login, password, password);
        if (!problem.isEmpty())
            throw VxError(problem);
    }

    // The password is hashed before the directory sees it; a userId of 0 means the directory
    // created nobody.
    const int userId = directory.CreateFirstAdministrator(login, CPasswordHash::Hash(password),
                                                          RegisteredAuthComponents());
    // Once is enough: a second empty database of this run asks again.
    m_adminLogin.clear();
    m_adminPassword.clear();
    if (userId == 0)
        return Setup::UsersExist; // another program set the database up at the same moment
    qCInfo(lcCore) << "created the first administrator" << login << "in database" << dbIndex;
    // The administrator from the environment is not logged in here; the caller goes on to check
    // the login it was given.
    if (fromEnvironment)
        return Setup::FromEnvironment;
    // The user has just chosen and repeated the password; asking for it again adds nothing.
    return CheckUserLogin(m_app, login, password, dbIndex) ? Setup::LoggedIn : Setup::UsersExist;
}

bool CLogin::Login()
{
    // Components are added only after a successful login.
    if (!loginToSomeDatabase())
        return false;
    addMissingAuthComponents();
    return true;
}

void CLogin::addMissingAuthComponents()
{
    const QStringList components = RegisteredAuthComponents();
    if (components.isEmpty())
        return;
    CUserDirectory &directory = requireDirectory(m_app);
    // Two programs of a new version starting at the same moment may both add a component; the
    // unique name lets one of them fail, and its second try finds the components there.
    for (int attempt = 1;; ++attempt) {
        // At most two tries: the first VxError leads to a second try, the second is logged and
        // ignored; other exceptions propagate.
        try {
            if (const int added = directory.AddMissingAuthComponents(components))
                qCInfo(lcCore) << "added" << added << "rights components to the database";
            return;
        } catch (const VxError &error) {
            if (attempt < 2)
                continue;
            // The program is usable without them; the next start tries again.
            qCWarning(lcCore) << "rights components not added:" << error.message();
            return;
        }
    }
}

bool CLogin::loginToSomeDatabase()
{
    const QString dbCount = configValue(QStringLiteral("INFO"), QStringLiteral("DBCOUNT"));
    // No DBCOUNT, or 0, means one database, shown as SingleDatabaseName and reached as index 1.
    const bool oneDatabase = dbCount.isEmpty() || dbCount == u"0";

    CLoginArguments arguments = ParseLoginArguments(m_arguments);
    // A pwd argument takes precedence over the password from the environment.
    if (arguments.password.isEmpty())
        arguments.password = m_environmentPassword;

    if (arguments.IsComplete()) {
        // A non-numeric database argument or DBCOUNT throws here rather than falling through to
        // the dialog.
        const int dbIndex = wholeNumber(arguments.database);
        // With several databases the index must lie within DBCOUNT; for example, DBCOUNT 3 with
        // db=2 reads the name from section DB2.
        if (oneDatabase || wholeNumber(dbCount) >= dbIndex) {
            const QString name = oneDatabase
                                     ? SingleDatabaseName
                                     : configValue(QStringLiteral("DB") + QString::number(dbIndex),
                                                   QStringLiteral("NAME"));
            if (dbIndex > 0) {
                switch (attempt(dbIndex, name, arguments.login, arguments.password)) {
                case Attempt::AdminCancelled:
                case Attempt::Cancelled:
                    return false;
                case Attempt::LoggedIn:
                    m_app.SetDbDisplayName(name);
                    return true;
                // A refused argument login falls through to the dialog instead of ending the
                // program.
                case Attempt::Refused:
                    break;
                }
            }
        }
    }

    QStringList databases;
    if (oneDatabase) {
        databases << SingleDatabaseName;
        // A fresh installation gets its administrator before anybody is asked to log in.
        switch (ensureAdministrator(1, SingleDatabaseName)) {
        case Setup::Cancelled:
            return false;
        case Setup::LoggedIn:
            m_app.SetDbDisplayName(SingleDatabaseName);
            return true;
        case Setup::UsersExist:
        case Setup::FromEnvironment:
            break;
        }
    } else {
        // Dialog positions 0 to count-1 stand for databases 1 to count, in the order of the DB1,
        // DB2 … sections.
        const int count = wholeNumber(dbCount);
        for (int i = 1; i <= count; ++i)
            databases << configValue(QStringLiteral("DB") + QString::number(i),
                                     QStringLiteral("NAME"));
    }
    return loginFromDialog(databases);
}

bool CLogin::loginFromDialog(const QStringList &databases)
{
    std::unique_ptr<CLoginDialog> dialog = m_dialogFactory ? m_dialogFactory() : nullptr;
    // Without a dialog nobody can log in, so the connection is closed and the caller gets false.
    if (!dialog) {
        m_app.Disconnect();
        return false;
    }
    dialog->Prepare(m_app.VersionInfo()->GetProductName(), databases);

    int failures = 0;
    for (;;) {
        QString login;
        QString password;
        int position = -1;
        // The delay grows with this dialog's failed tries; false from Ask ends the loop like a
        // cancel.
        if (!dialog->Ask(RetryDelayMs(failures), login, password, position))
            break;

        Attempt result = Attempt::Refused;
        // A position outside the list counts as a refused, failed try; position + 1 is the
        // database index.
        if (position >= 0 && position < databases.size())
            result = attempt(position + 1, databases.at(position), login, password);
        if (result == Attempt::AdminCancelled)
            continue; // back to the dialog, no failed try
        if (result == Attempt::Cancelled)
            return false; // no new password for an account without one: the program ends
        const bool loggedIn = result == Attempt::LoggedIn;
        dialog->SetErrorVisible(!loggedIn);
        if (loggedIn) {
            m_app.SetDbDisplayName(databases.at(position));
            return true;
        }
        ++failures;
    }
    // Leaving the dialog drops any current user and the connection, so nothing stays logged in
    // after a cancel.
    m_app.SetCurrentUser(nullptr);
    m_app.Disconnect();
    return false;
}
