#pragma once

#include <QString>

#include <functional>
#include <memory>

class CDbSession;
class CDbTableInstanceMgr;
class CDriverInfo;
class CIniManager;
class CObjectInfoMgr;
class CSqlConnection;
class CUserDirectory;
class CVersionInfo;

// Start options of the application manager (bits of the first argument of Start).
enum : int {
    // Connect at once to the given database index; no login.
    AppOptNoLogin = 2,
    // User management: without AppOptNoLogin the start runs the login.
    AppOptUsers = 4,
    // With AppOptUsers and AppOptNoLogin: the current-user table is prepared after connecting
    // (statement and column definitions, no rows) for the caller to restrict and open.
    AppOptOpenUsers = 8,
    // Row archiving: table objects honour their archive flag. Without it archived rows are
    // always shown.
    AppOptArchive = 16,
    // With AppOptUsers: the object information is loaded when its manager is first used.
    AppOptObjectInfo = 32,
};

// The current user as the user module supplies it to the application manager.
class CAppCurrentUser
{
public:
    virtual ~CAppCurrentUser() = default;
    // 0 while no user row is loaded.
    virtual int UserId() const = 0;
    virtual int UserEmployee() const = 0;
    // Statement and column definitions without loading rows.
    virtual void PrepareFieldDefs() = 0;
};

// The one object per process that holds the database connection and the application-wide
// services: configuration, version information, the description of the connected driver,
// the current user and the object information. Every program obtains it through
// GetAppManager and starts it once with its own options.
//
// Configuration: "config/hwConfig.ini" below the base folder names the databases ([DB], or
// [DB1] ... when [INFO] DBCOUNT is set) with their driver, settings and connection name;
// "config/hwConnection.ini" holds the connection parameters per connection name, where
// {HOST}, {DBPATH}, {USER} and {PASSWORD} stand for the database's settings. A database
// section without DRIVER (a fresh installation) uses the embedded SQLite database in the
// user's data folder. After each connect the framework's and the registered modules' tables
// are created or upgraded.
//
// One thread of the process uses the manager; it has no locking.
class CAppManager
{
public:
    // Runs the login (dialog or command line) and returns whether a user is logged in. The
    // login module installs it; it connects through Connect and sets the display name.
    using LoginHandler = std::function<bool(CAppManager &)>;
    // Creates the (empty) current-user table object.
    using CurrentUserFactory = std::function<std::unique_ptr<CAppCurrentUser>(CAppManager &)>;

    static inline const QString ConfigFileName = QStringLiteral("config/hwConfig.ini");
    static inline const QString ConnectionFileName = QStringLiteral("config/hwConnection.ini");
    static inline const QString EmbeddedDriverName = QStringLiteral("SQLite");
    static inline const QString EmbeddedDatabaseFileName = QStringLiteral("quorvel.sqlite");

    // An empty base folder means the folder of the executable. The manager's session becomes
    // the process's main session unless mainSession is false: an export library loaded into
    // another program connects its own manager beside the program's and installs that
    // manager's session (CDbSessionScope) only while its own code runs.
    explicit CAppManager(const QString &baseDir = QString(), bool mainSession = true);
    ~CAppManager();
    CAppManager(const CAppManager &) = delete;
    CAppManager &operator=(const CAppManager &) = delete;

    // Stores the options, forces the German formats and connects or logs in as the options
    // say. Every error of connecting and logging in arrives as a plain VxError with the
    // message text. Returns false when the login did not succeed.
    bool Start(int options, int dbIndex);
    // Connects the database of the index ([DB] for index 0 or without DBCOUNT). useDatabase
    // false connects the server's administrative database where the driver has one; no
    // tables are created there. Raises VxError; the connected index is changed only on
    // success.
    void Connect(bool useDatabase, int dbIndex);
    // Raises VxError when no login handler is installed.
    bool Login();
    // Closes the connection; the connected index becomes 0.
    void Disconnect();
    // Replaces every parameter value "{NAME}" by the driver's setting NAME ("HOST", "DBPATH",
    // "USER" or "PASSWORD"; empty for any other name).
    void ApplyConnectionParams(const QString &sectionSuffix);

    QString GetBaseDir() const;
    const QString &BaseDir() const { return m_baseDir; }
    int Options() const { return m_options; }
    bool HasOption(int mask) const { return (m_options & mask) != 0; }

    void SetLoginHandler(LoginHandler handler) { m_loginHandler = std::move(handler); }
    void SetCurrentUserFactory(CurrentUserFactory factory) { m_userFactory = std::move(factory); }
    // The logged-in user; none clears it.
    void SetCurrentUser(std::unique_ptr<CAppCurrentUser> user);
    // Where the login reads and upgrades users; none until the program installs one.
    void SetUserDirectory(std::unique_ptr<CUserDirectory> directory);
    CUserDirectory *UserDirectory() const { return m_userDirectory.get(); }
    // Created on the first call; none until the user module supplies its factory.
    CAppCurrentUser *GetUser();
    int GetUserId() const;
    int IsUserEmployee() const;

    // The data layer's session of the program, the process's main session while the manager
    // lives. Its connection is the manager's; its driver description follows every connect.
    CDbSession *Session() const { return m_session.get(); }
    // Forwarded to the session. Without AppOptArchive archived rows are shown; with
    // AppOptUsers and AppOptObjectInfo the object information is loaded.
    CObjectInfoMgr *GetObjectInfoMgr();
    // The registry of live table objects; created on the first call, freed with the manager.
    CDbTableInstanceMgr *GetTableInstanceMgr();

    CSqlConnection *Connection() const { return m_connection.get(); }
    CIniManager *Configuration() const { return m_config.get(); }
    CVersionInfo *VersionInfo() const { return m_versionInfo.get(); }
    // None before the first connect.
    CDriverInfo *DriverInfo() const { return m_driverInfo.get(); }
    // The driver description of an open connection; raises VxError otherwise.
    CDriverInfo &RequireDriverInfo() const;

    int ConnectedDbIndex() const { return m_connectedDbIndex; }
    const QString &DbDisplayName() const { return m_dbDisplayName; }
    void SetDbDisplayName(const QString &name) { m_dbDisplayName = name; }

    // The German formats for the whole process: QLocale's default becomes German (Germany);
    // the C locale of the process stays untouched.
    static void SetGermanFormatSettings();
    // The embedded database of a fresh installation, in the user's data folder.
    static QString DefaultDatabaseFile();

private:
    QString configValue(const QString &section, const QString &key) const;
    QString fileBelowBaseDir(const QString &path) const;
    void resolveEmbeddedDatabasePath();
    void prepareEmbeddedDatabaseFile();
    void readDriverInformation(const QString &section);
    void installSchema();

    QString m_baseDir;
    std::unique_ptr<CSqlConnection> m_connection;
    std::unique_ptr<CIniManager> m_config;
    std::unique_ptr<CVersionInfo> m_versionInfo;
    std::unique_ptr<CAppCurrentUser> m_user;
    std::unique_ptr<CDriverInfo> m_driverInfo;
    std::unique_ptr<CDbSession> m_session;
    int m_connectedDbIndex = 0;
    QString m_dbDisplayName;
    int m_options = 0;
    LoginHandler m_loginHandler;
    CurrentUserFactory m_userFactory;
    std::unique_ptr<CUserDirectory> m_userDirectory;
};

// The process's application manager, created with the base folder on the first call; later
// calls ignore their arguments. freeAtExit frees it when the program ends.
CAppManager *GetAppManager(const QString &baseDir = QString(), bool freeAtExit = false);
// Frees the manager; the next GetAppManager creates a new one.
void FreeAppManager();
// The process's application manager when there is one; never creates one.
CAppManager *ExistingAppManager();
