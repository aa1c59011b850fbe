#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CAppManager;
class CSchemaSetupProgress;

// The login values of the command line: arguments "usr=<login>", "pwd=<password>" and
// "db=<database number>", split at the first "=", keys compared case-sensitively.
struct CLoginArguments
{
    QString login;
    QString password;
    QString database;

    bool IsComplete() const
    {
        return !login.isEmpty() && !password.isEmpty() && !database.isEmpty();
    }
};

bool IsLoginArgument(const QString &argument);

// Scans every argument, the program itself included; a later argument with the same key
// overrides an earlier one. Other arguments are ignored.
CLoginArguments ParseLoginArguments(const QStringList &arguments);

// The login dialog as the login algorithm sees it; the program supplies the window.
class CLoginDialog
{
public:
    virtual ~CLoginDialog() = default;

    // The product name for the heading and the databases to offer; the first one is selected
    // and the error text is hidden.
    virtual void Prepare(const QString &productName, const QStringList &databases) = 0;
    // One attempt: empties login and password, shows the dialog and waits until the user
    // confirms (true) or cancels or closes it (false). For `delayMs` after it appears the
    // dialog takes no confirmation: repeated failures are slowed down this way without
    // freezing the program. `databasePosition` is the selected entry, -1 for none.
    virtual bool Ask(int delayMs, QString &login, QString &password, int &databasePosition) = 0;
    // The red "wrong user or password" text.
    virtual void SetErrorVisible(bool visible) = 0;
};

// Asks for the login and password of the first administrator of a database without users.
class CAdminPrompt
{
public:
    virtual ~CAdminPrompt() = default;

    // False on cancel. A confirmed answer has passed CLogin::CheckAdministrator. `login` comes
    // in as the login typed in the login dialog before the database turned out to have no user
    // (empty when none was), offered as the administrator's.
    virtual bool Ask(const QString &databaseName, QString &login, QString &password) = 0;
};

// Asks a user whose password is empty for a new one before the program starts.
class CNewPasswordPrompt
{
public:
    virtual ~CNewPasswordPrompt() = default;

    // False on cancel. A confirmed answer was typed twice and has passed
    // CPasswordHash::NewPasswordProblem.
    virtual bool Ask(const QString &login, QString &password) = 0;
};

// What a login check came to.
enum class CLoginCheck {
    Refused,   // wrong login or password, locked user, no database
    LoggedIn,  // the user is the current user
    Cancelled, // the user cancelled the new password: the program is not to start
};

// Connects the database of the index unless it is the connected one and checks the password
// against the active user of that login (CAppManager::CheckLogin). A password stored in the
// old scrambled form is replaced by a hash on success. A failed check closes the connection
// and leaves no current user. An index of 0 or less fails at once.
//
// An account whose password is empty (CPasswordHash::IsEmptyPassword) never logs in as it is:
// with a prompt, the user chooses a new password, which is stored as a hash before the login
// succeeds; without one, or when the user cancels, the login fails.
CLoginCheck CheckUserLogin(CAppManager &app, const QString &login, const QString &password,
                           int dbIndex, CNewPasswordPrompt *newPassword);
inline bool CheckUserLogin(CAppManager &app, const QString &login, const QString &password,
                           int dbIndex)
{
    return CheckUserLogin(app, login, password, dbIndex, nullptr) == CLoginCheck::LoggedIn;
}

// The login of the main program (CAppManager::Login): from the command line when it names
// user, password and database, otherwise through the login dialog, which is shown again after
// every failed try until a try succeeds or the user cancels.
//
// The password may come from the environment variable VX_LOGIN_PASSWORD instead of the "pwd"
// argument, which every user of the computer can read in the process list. A database without
// any user first gets its administrator: from VX_ADMIN_LOGIN and VX_ADMIN_PASSWORD for
// unattended installations, otherwise from the administrator prompt, after which that
// administrator is logged in. While a database without tables is set up, the set-up progress
// (when there is a factory for it) says so. The password variables are removed from the environment
// when the login is created, so that programs started later do not inherit them.
class CLogin
{
public:
    using DialogFactory = std::function<std::unique_ptr<CLoginDialog>()>;
    using AdminPromptFactory = std::function<std::unique_ptr<CAdminPrompt>()>;
    using NewPasswordPromptFactory = std::function<std::unique_ptr<CNewPasswordPrompt>()>;
    // What is shown while a database without tables is set up, for the database's name.
    using SetupProgressFactory =
        std::function<std::unique_ptr<CSchemaSetupProgress>(const QString &databaseName)>;

    static constexpr char LoginPasswordVariable[] = "VX_LOGIN_PASSWORD";
    static constexpr char AdminLoginVariable[] = "VX_ADMIN_LOGIN";
    static constexpr char AdminPasswordVariable[] = "VX_ADMIN_PASSWORD";
    static constexpr int MinimumAdminPasswordLength = 8;

    CLogin(CAppManager &app, const QStringList &arguments);

    void SetDialogFactory(DialogFactory factory) { m_dialogFactory = std::move(factory); }
    void SetAdminPromptFactory(AdminPromptFactory factory)
    {
        m_adminPromptFactory = std::move(factory);
    }
    void SetNewPasswordPromptFactory(NewPasswordPromptFactory factory)
    {
        m_newPasswordPromptFactory = std::move(factory);
    }
    void SetSetupProgressFactory(SetupProgressFactory factory)
    {
        m_setupProgressFactory = std::move(factory);
    }

    // True when a user is logged in; CAppManager::DbDisplayName then names the database.
    // Connection failures and a DBCOUNT or "db" value that is not a whole number raise
    // VxError. After a login the registered rights components missing from that database
    // are added (CUserDirectory::AddMissingAuthComponents).
    bool Login();

    // Makes a login of these arguments and windows the manager's login handler.
    static void Install(CAppManager &app, const QStringList &arguments, DialogFactory dialogs,
                        AdminPromptFactory adminPrompts,
                        NewPasswordPromptFactory newPasswordPrompts = {},
                        SetupProgressFactory setupProgress = {});

    // How long the dialog refuses a confirmation after that many failed tries: nothing for
    // the first three, then 1 s, doubling up to 30 s.
    static int RetryDelayMs(int failures);

    // The German message for an unusable first administrator, empty when login and password
    // will do. The login is taken without surrounding blanks.
    static QString CheckAdministrator(const QString &login, const QString &password,
                                      const QString &repetition);

private:
    enum class Setup { UsersExist, FromEnvironment, LoggedIn, Cancelled };

    enum class Attempt { LoggedIn, Refused, AdminCancelled, Cancelled };

    // One try on a database: its first administrator when it has no user, then the check of
    // the user with the new-password prompt (Cancelled: that prompt was cancelled).
    Attempt attempt(int dbIndex, const QString &databaseName, const QString &login,
                    const QString &password);

    bool loginToSomeDatabase();
    void addMissingAuthComponents();
    // typedLogin: the login of the dialog's try, offered to the administrator prompt.
    Setup ensureAdministrator(int dbIndex, const QString &databaseName,
                              const QString &typedLogin = QString());
    bool loginFromDialog(const QStringList &databases);
    QString configValue(const QString &section, const QString &key) const;

    CAppManager &m_app;
    QStringList m_arguments;
    QString m_environmentPassword;
    QString m_adminLogin;
    QString m_adminPassword;
    DialogFactory m_dialogFactory;
    AdminPromptFactory m_adminPromptFactory;
    NewPasswordPromptFactory m_newPasswordPromptFactory;
    SetupProgressFactory m_setupProgressFactory;
};
