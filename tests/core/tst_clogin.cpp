/*
 * Drives CLogin and its helpers against real databases: credentials from the command line and the
 * environment, the repeated login dialog with growing delays, password checks and upgrades,
 * creation of the first administrator, and rights for components registered later. Each test gets
 * a fresh temporary program directory whose config/hwConfig.ini names the databases, its own XDG
 * data directory and a scoped environment without the login variables. Dialogs and prompts are
 * fakes that take their answers from the shared Script and record what they were asked. A test
 * therefore fills m_script, calls Login and inspects the record. Users are inserted with SQL
 * through a separate CAppManager before the manager under test is created.
 */
#include "CSqlConnection.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "support/TextScrambler.h"
#include "users/CLogin.h"
#include "users/CPasswordHash.h"
#include "users/CUserDirectorySql.h"
#include "users/UserSchema.h"

#include "VxScopedEnv.h"
#include "VxTestDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Holds '=', a blank and a non-ASCII letter, so argument splitting, hashing and text handling all
// meet them. The wrong-password rows differ from it only in case or by the missing " über".
const QString Password = QStringLiteral("Sonne=42 über");

// Creates the config directory first; the lines are joined with LF and written as UTF-8 without a
// final line end.
void writeLines(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join(u'\n').toUtf8());
}

// Returns the message of a thrown VxError, or a fixed marker when nothing was thrown, so a
// comparison with an expected message fails visibly; other exception types pass through.
QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const VxError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

// What the login asked the windows and what they answered, across dialog instances.
struct Script
{
    struct Answer
    {
        QString login;
        QString password;
        // Zero-based position in the dialog's database list; -1 stands for no selection. In
        // dialogRetriesUntilSuccess position 1 leads to database index 2.
        int position = 0;
    };
    // Consumed one per try; when empty the dialog is cancelled.
    QList<Answer> answers;
    // Raised in FakeDialog's constructor, so it tells whether Login showed the dialog at all.
    int dialogsCreated = 0;
    QString product;
    // Display names passed to Prepare, in the order the dialog lists them.
    QStringList databases;
    // One entry per Ask call, including the last call, which finds no answer and cancels.
    QList<int> delays;
    // One entry per SetErrorVisible call; dialogRetriesUntilSuccess shows one call after each try.
    QList<bool> errorShown;
    // Filled only when app is set: whether the connection of the manager under test was open when
    // Ask was called.
    QList<bool> connectedWhileAsking;
    // Set by newApp so the dialog can look at the connection of the manager under test.
    CAppManager *app = nullptr;

    // Administrator prompt: nothing means cancel.
    std::optional<std::pair<QString, QString>> admin;
    // Database names the administrator prompt was shown for; it stays empty when the prompt never
    // appeared.
    QStringList adminAskedFor;

    // New-password prompt: nothing means cancel.
    std::optional<QString> newPassword;
    // Logins the new-password prompt was shown for.
    QStringList newPasswordAskedFor;
};

// Keeps a reference to the Script; m_script is a fixture member, so it outlives every dialog a
// login creates.
class FakeDialog : public CLoginDialog
{
public:
    explicit FakeDialog(Script &script) : m_script(script) { ++m_script.dialogsCreated; }
    void Prepare(const QString &productName, const QStringList &databases) override
    {
        m_script.product = productName;
        m_script.databases = databases;
    }
    // Records the delay and the connection state before looking at the queue, so the cancelling
    // call is recorded too. Returning false stands for cancel.
    bool Ask(int delayMs, QString &login, QString &password, int &position) override
    {
        m_script.delays << delayMs;
        if (m_script.app)
            m_script.connectedWhileAsking << m_script.app->Connection()->IsConnected();
        if (m_script.answers.isEmpty())
            return false;
        const Script::Answer answer = m_script.answers.takeFirst();
        login = answer.login;
        password = answer.password;
        position = answer.position;
        return true;
    }
    void SetErrorVisible(bool visible) override { m_script.errorShown << visible; }

private:
    Script &m_script;
};

// Records the database name, then returns the scripted administrator, or false when none is set.
class FakeAdminPrompt : public CAdminPrompt
{
public:
    explicit FakeAdminPrompt(Script &script) : m_script(script) {}
    bool Ask(const QString &databaseName, QString &login, QString &password) override
    {
        m_script.adminAskedFor << databaseName;
        if (!m_script.admin)
            return false;
        login = m_script.admin->first;
        password = m_script.admin->second;
        return true;
    }

private:
    Script &m_script;
};

// Records the login, then returns the scripted new password, or false when none is set.
class FakeNewPasswordPrompt : public CNewPasswordPrompt
{
public:
    explicit FakeNewPasswordPrompt(Script &script) : m_script(script) {}
    bool Ask(const QString &login, QString &password) override
    {
        m_script.newPasswordAskedFor << login;
        if (!m_script.newPassword)
            return false;
        password = *m_script.newPassword;
        return true;
    }

private:
    Script &m_script;
};

} // namespace

class TestCLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void isLoginArgument_data();
    void isLoginArgument();
    void parseArguments_data();
    void parseArguments();
    void commandLine_data();
    void commandLine();
    void commandLineNumbersMustBeWhole();
    void dialogRetriesUntilSuccess();
    void dialogSlowsDownRepeatedFailures();
    void retryDelay_data();
    void retryDelay();
    void checkLogin_data();
    void checkLogin();
    // Row generator supplied by VxTestDatabases; the test reads the database kind from its dbKind
    // column.
    void legacyPasswordUpgradedOnce_data() { VxTestDatabases::addRows(); }
    void legacyPasswordUpgradedOnce();
    void firstAdministratorFromEnvironment_data() { VxTestDatabases::addRows(); }
    void firstAdministratorFromEnvironment();
    void firstAdministratorFromUnusableEnvironment_data();
    void firstAdministratorFromUnusableEnvironment();
    void firstAdministratorPrompt();
    void checkAdministrator_data();
    void checkAdministrator();
    void loginIsUniqueAndKeysComeFromTheCounter_data() { VxTestDatabases::addRows(); }
    void loginIsUniqueAndKeysComeFromTheCounter();
    void emptyPasswordReplacedBeforeStart_data();
    void emptyPasswordReplacedBeforeStart();
    void laterComponentsGrantedToUserManagers_data() { VxTestDatabases::addRows(); }
    void laterComponentsGrantedToUserManagers();

private:
    QString base() const { return m_base->path(); }
    void writeConfig(const QStringList &lines)
    {
        writeLines(base() + "/config/hwConfig.ini", lines);
    }
    // A single database ([DB]) of that kind.
    void configureSingle(const QString &dbKind);
    // [DB1] ... [DB3] on SQLite, named "Eins", "Zwei", "Drei" (dbCount null: no [INFO]); [DB]
    // too, named "Standard-Datei".
    void configureSeveral(const QString &dbCount);
    std::unique_ptr<CAppManager> newApp();
    // Connects the index and inserts a user; returns its key.
    int addUser(int dbIndex, const QString &login, const QString &stored, int active = 1);
    std::unique_ptr<CLogin> newLogin(CAppManager &app, const QStringList &arguments);
    QVariant scalar(CAppManager &app, const QString &sql, const QVariantList &binds = {});

    std::unique_ptr<QTemporaryDir> m_base;
    std::unique_ptr<QTemporaryDir> m_dataHome;
    std::unique_ptr<VxScopedEnv> m_env;
    // Set only by configureSingle for a MariaDB row; released first in cleanup.
    std::unique_ptr<VxTestDb> m_mariaDb;
    // Reset in init; every fake created by newLogin refers to it.
    Script m_script;
};

// Runs once, before the first test.
void TestCLogin::initTestCase()
{
    RegisterUserDbSchema();
}

void TestCLogin::init()
{
    m_base = std::make_unique<QTemporaryDir>();
    m_dataHome = std::make_unique<QTemporaryDir>();
    m_env = std::make_unique<VxScopedEnv>();
    // Every test starts with its own empty XDG data directory inside m_dataHome.
    m_env->set("XDG_DATA_HOME", m_dataHome->filePath(QStringLiteral("xdg")));
    // Removes the login and administrator variables, so a value left in the shell cannot change a
    // test.
    for (const char *name :
         {CLogin::LoginPasswordVariable, CLogin::AdminLoginVariable, CLogin::AdminPasswordVariable})
        m_env->unset(name);
    m_script = Script();
    // Components registered by an earlier test are dropped; laterComponentsGrantedToUserManagers
    // counts the stored components.
    AuthComponentRegistry().Clear();
}

void TestCLogin::cleanup()
{
    // Releases in reverse order of creation, starting with the MariaDB test database.
    m_mariaDb.reset();
    m_env.reset();
    m_dataHome.reset();
    m_base.reset();
}

void TestCLogin::configureSingle(const QString &dbKind)
{
    // Only SQLite is checked for; any other kind is set up as MariaDB.
    if (dbKind == VxTestDatabases::SQLite) {
        writeConfig({"[DB]", "NAME=Kanzlei", "DRIVER=SQLite", "DBPATH=login.sqlite"});
        return;
    }
    m_mariaDb = std::make_unique<VxTestDb>(VxTestDatabases::MariaDB);
    // User and password go into the ini in scrambled form, and CONNECTION=Maria names the [Maria]
    // section written to hwConnection.ini below.
    writeConfig({"[DB]", "NAME=Kanzlei", "DRIVER=MySQL", "CONNECTION=Maria", "HOST=localhost",
                 "DBPATH=" + m_mariaDb->databaseName(),
                 "USER=" + ScrambleText(VxTestDb::mariaDbUser(), true),
                 "PASSWORD=" + ScrambleText(VxTestDb::mariaDbPassword(), true)});
    writeLines(base() + "/config/hwConnection.ini",
               {"[Maria]", "HostName={HOST}", "Database={DBPATH}", "User_Name={USER}",
                "Password={PASSWORD}", "Socket=" + VxTestDb::mariaDbSocket()});
}

void TestCLogin::configureSeveral(const QString &dbCount)
{
    QStringList config;
    // [INFO] with DBCOUNT is written only for a non-null dbCount, so the commandLine row with
    // QString() has no DBCOUNT at all.
    if (!dbCount.isNull())
        config << "[INFO]"
               << "DBCOUNT=" + dbCount;
    config << "[DB]"
           << "NAME=Standard-Datei"
           << "DRIVER=SQLite"
           << "DBPATH=db.sqlite";
    const QStringList names{"Eins", "Zwei", "Drei"};
    // i gives [DBi] with names[i-1] and file dbi.sqlite; for example, i = 2 gives [DB2], Zwei and
    // db2.sqlite.
    for (int i = 1; i <= 3; ++i)
        config << QStringLiteral("[DB%1]").arg(i) << "NAME=" + names.at(i - 1) << "DRIVER=SQLite"
               << QStringLiteral("DBPATH=db%1.sqlite").arg(i);
    writeConfig(config);
}

std::unique_ptr<CAppManager> TestCLogin::newApp()
{
    auto app = std::make_unique<CAppManager>(base());
    app->SetUserDirectory(std::make_unique<CUserDirectorySql>(*app));
    // Lets FakeDialog see whether this manager's connection is open while the dialog asks.
    m_script.app = app.get();
    return app;
}

int TestCLogin::addUser(int dbIndex, const QString &login, const QString &stored, int active)
{
    // A separate manager that is destroyed on return, so the manager under test has not connected
    // yet.
    CAppManager app(base());
    app.Connect(true, dbIndex);
    // Static, so keys keep rising across all tests and rows of the run, starting at 101.
    static int nextId = 100;
    const int id = ++nextId;
    QSqlQuery q(app.Connection()->Database());
    // The name is fixed to 'Muster' and the employee flag to 1; dialogRetriesUntilSuccess checks
    // that flag.
    q.prepare("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserPassword, "
              "BsUserActive, BsUserEmployee) VALUES (?, ?, 'Muster', ?, ?, 1)");
    q.addBindValue(id);
    q.addBindValue(login);
    q.addBindValue(stored);
    q.addBindValue(active);
    // qFatal ends the whole run, since no later check means anything without the user.
    if (!q.exec())
        qFatal("insert user: %s", qPrintable(q.lastError().text()));
    return id;
}

std::unique_ptr<CLogin> TestCLogin::newLogin(CAppManager &app, const QStringList &arguments)
{
    // Every dialog and prompt this login creates is a fake bound to m_script.
    auto login = std::make_unique<CLogin>(app, arguments);
    login->SetDialogFactory([this] { return std::make_unique<FakeDialog>(m_script); });
    login->SetAdminPromptFactory([this] { return std::make_unique<FakeAdminPrompt>(m_script); });
    login->SetNewPasswordPromptFactory(
        [this] { return std::make_unique<FakeNewPasswordPrompt>(m_script); });
    return login;
}

QVariant TestCLogin::scalar(CAppManager &app, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(app.Connection()->Database());
    q.prepare(sql);
    for (const QVariant &value : binds)
        q.addBindValue(value);
    // Gives an invalid QVariant when the query fails or returns no row, so toInt() then yields 0.
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

void TestCLogin::isLoginArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("expected");

    QTest::newRow("usr") << "usr=anna" << true;
    // Only the text before the first '=' is the key, so pwd=a=b counts.
    QTest::newRow("pwd with = in the value") << "pwd=a=b" << true;
    QTest::newRow("db") << "db=2" << true;
    QTest::newRow("empty value is still one") << "usr=" << true;
    // Only lower-case usr, pwd and db count, and only at the very start of the argument.
    QTest::newRow("keys are case-sensitive") << "USR=anna" << false;
    QTest::newRow("no = at all") << "usr" << false;
    QTest::newRow("other key") << "user=anna" << false;
    QTest::newRow("blank before the key") << " usr=anna" << false;
    QTest::newRow("= first") << "=usr" << false;
    // db=usr=x splits into db and usr=x, so it is a db argument.
    QTest::newRow("key split at the first =") << "db=usr=x" << true;
}

void TestCLogin::isLoginArgument()
{
    QFETCH(QString, argument);
    QFETCH(bool, expected);
    QCOMPARE(IsLoginArgument(argument), expected);
}

void TestCLogin::parseArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");

    QTest::newRow("all three among others")
        << QStringList{"/opt/quorvel/bin/vexaro", "-style=fusion", "usr=anna", "pwd=geheim", "db=2"}
        << "anna"
        << "geheim"
        << "2";
    // When an argument repeats, the later one is kept, here bert and 3; without a pwd the password
    // stays empty.
    QTest::newRow("later argument wins")
        << QStringList{"usr=anna", "usr=bert", "db=1", "db=3"} << "bert"
        << ""
        << "3";
    // Everything after the first '=' is kept, leading and trailing '=' included.
    QTest::newRow("password keeps everything after the first =") << QStringList{"pwd==a=b="} << ""
                                                                 << "=a=b="
                                                                 << "";
    QTest::newRow("capital keys ignored") << QStringList{"USR=anna", "Pwd=x", "DB=1"} << ""
                                          << ""
                                          << "";
    // Scanning starts at the first element, so an argument in the program-name position is parsed
    // too.
    QTest::newRow("the program's own name is scanned too") << QStringList{"usr=x"} << "x"
                                                           << ""
                                                           << "";
}

void TestCLogin::parseArguments()
{
    QFETCH(QStringList, arguments);
    const CLoginArguments parsed = ParseLoginArguments(arguments);
    QTEST(parsed.login, "login");
    QTEST(parsed.password, "password");
    QTEST(parsed.database, "database");
}

void TestCLogin::commandLine_data()
{
    QTest::addColumn<QString>("dbCount"); // null: no [INFO]
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environmentPassword");
    QTest::addColumn<int>("connectedIndex"); // 0: the dialog is shown (and cancelled)
    QTest::addColumn<QString>("displayName");

    const QString pwd = "pwd=" + Password;
    // All three arguments with an index inside DBCOUNT log in directly; Zwei is the NAME of [DB2].
    QTest::newRow("db=2 of DBCOUNT 3 logs in without the dialog")
        << "3" << QStringList{"usr=anna", pwd, "db=2"} << "" << 2 << "Zwei";
    // 4 is above DBCOUNT 3, so direct login is refused and the dialog appears. No answers are
    // queued, so the fake cancels it.
    QTest::newRow("db=4 beyond DBCOUNT 3 shows the dialog")
        << "3" << QStringList{"usr=anna", pwd, "db=4"} << "" << 0 << "";
    // Without [INFO] the user exists only in [DB], index 0. db=7 is accepted, the index is
    // reported as 7 and the display name is Standard, not the NAME Standard-Datei.
    QTest::newRow("no DBCOUNT accepts db=7 on [DB]")
        << QString() << QStringList{"usr=anna", pwd, "db=7"} << "" << 7 << "Standard";
    QTest::newRow("only two of three arguments show the dialog")
        << "3" << QStringList{"usr=anna", pwd} << "" << 0 << "";
    QTest::newRow("USR in capitals is no login argument")
        << "3" << QStringList{"USR=anna", pwd, "db=1"} << "" << 0 << "";
    // The password lacks " über". The direct check fails and the dialog takes over instead of an
    // error being raised.
    QTest::newRow("wrong password falls through to the dialog")
        << "3" << QStringList{"usr=anna", "pwd=Sonne=42", "db=1"} << "" << 0 << "";
    QTest::newRow("db=0 shows the dialog")
        << "3" << QStringList{"usr=anna", pwd, "db=0"} << "" << 0 << "";
    // Without a pwd argument, the password comes from the environment variable.
    QTest::newRow("password from the environment")
        << "3" << QStringList{"usr=anna", "db=3"} << Password << 3 << "Drei";
    // The pwd argument is used although the environment holds a wrong password.
    QTest::newRow("pwd argument wins over the environment")
        << "3" << QStringList{"usr=anna", pwd, "db=1"} << "falsch" << 1 << "Eins";
}

void TestCLogin::commandLine()
{
    QFETCH(QString, dbCount);
    QFETCH(QStringList, arguments);
    QFETCH(QString, environmentPassword);
    QFETCH(int, connectedIndex);
    QFETCH(QString, displayName);

    configureSeveral(dbCount);
    const QString stored = CPasswordHash::Hash(Password);
    // A null or empty dbCount gives 0, and the user then goes only into index 0. Otherwise the
    // user goes into indexes 1 to count; 3 gives 1, 2 and 3.
    const int count = dbCount.isEmpty() ? 0 : dbCount.toInt();
    for (int i = count == 0 ? 0 : 1; i <= count; ++i)
        addUser(i, QStringLiteral("anna"), stored);
    if (!environmentPassword.isEmpty())
        m_env->set(CLogin::LoginPasswordVariable, environmentPassword);

    auto app = newApp();
    // The program name comes first, as in a real argument list.
    auto login = newLogin(*app, QStringList{"vexaro"} + arguments);
    // Read once, then gone for every program started later.
    QVERIFY(!qEnvironmentVariableIsSet(CLogin::LoginPasswordVariable));

    // No answers are queued, so a dialog, if one is shown, is cancelled at once and Login returns
    // false.
    const bool loggedIn = login->Login();
    QCOMPARE(loggedIn, connectedIndex > 0);
    // A direct login never creates the dialog; a failed one creates exactly one.
    QCOMPARE(m_script.dialogsCreated, loggedIn ? 0 : 1);
    QCOMPARE(app->ConnectedDbIndex(), connectedIndex);
    QCOMPARE(app->DbDisplayName(), displayName);
    QCOMPARE(app->GetUserId() != 0, loggedIn);
    // A login that ended without a user leaves nothing open.
    QCOMPARE(app->Connection()->IsConnected(), loggedIn);
}

void TestCLogin::commandLineNumbersMustBeWhole()
{
    configureSeveral(QStringLiteral("3"));
    auto app = newApp();
    // A db value that is not a whole number raises a VxError with this message instead of falling
    // back to the dialog.
    QCOMPARE(failureOf([&] {
                 newLogin(*app, {"usr=a", "pwd=b", "db=zwei"})->Login();
             }),
             QStringLiteral("„zwei“ ist keine gültige ganze Zahl."));
    configureSeveral(QStringLiteral("drei"));
    auto other = newApp();
    // The argument list is empty here, so the error comes from reading DBCOUNT itself.
    QCOMPARE(failureOf([&] { newLogin(*other, {})->Login(); }),
             QStringLiteral("„drei“ ist keine gültige ganze Zahl."));
}

void TestCLogin::dialogRetriesUntilSuccess()
{
    configureSeveral(QStringLiteral("2"));
    // anna has another password in Eins, so the first answer, at position 0, fails.
    addUser(1, QStringLiteral("anna"), CPasswordHash::Hash(QStringLiteral("nur in eins")));
    const int id = addUser(2, QStringLiteral("anna"), CPasswordHash::Hash(Password));

    m_script.answers = {{"anna", Password, 0},  // not her password in the first database
                        {"anna", Password, -1}, // no database selected
                        {"anna", "", 1},        // empty password
                        {"anna", Password, 1}};
    auto app = newApp();
    // The command line names index 1 with a wrong password, so the direct login fails and the
    // dialog opens.
    auto login = newLogin(*app, {"vexaro", "usr=anna", "pwd=falsch", "db=1"});
    QVERIFY(login->Login());

    QCOMPARE(m_script.dialogsCreated, 1);
    QCOMPARE(m_script.product, QStringLiteral("Quorvel"));
    // Only the NAMEs of [DB1] to [DB2] are listed, as DBCOUNT is 2; [DB] is not among them.
    QCOMPARE(m_script.databases, QStringList({"Eins", "Zwei"}));
    // One call after each try: shown after the three failures, hidden after the successful fourth.
    QCOMPARE(m_script.errorShown, QList<bool>({true, true, true, false}));
    // A failed try closes the connection it opened.
    QCOMPARE(m_script.connectedWhileAsking, QList<bool>({false, false, false, false}));
    // Position 1 is the second listed database, index 2.
    QCOMPARE(app->ConnectedDbIndex(), 2);
    QCOMPARE(app->DbDisplayName(), QStringLiteral("Zwei"));
    QCOMPARE(app->GetUserId(), id);
    // addUser stores BsUserEmployee = 1.
    QCOMPARE(app->IsUserEmployee(), 1);
}

void TestCLogin::dialogSlowsDownRepeatedFailures()
{
    configureSingle(VxTestDatabases::SQLite);
    addUser(1, QStringLiteral("anna"), CPasswordHash::Hash(Password));
    // Six wrong passwords; after them the queue is empty and the seventh Ask cancels.
    for (int i = 0; i < 6; ++i)
        m_script.answers << Script::Answer{"anna", QStringLiteral("Versuch %1").arg(i), 0};

    auto app = newApp();
    QVERIFY(!newLogin(*app, {})->Login());
    // A single [DB] without DBCOUNT lists one entry, named Standard.
    QCOMPARE(m_script.databases, QStringList{"Standard"});
    // Ask number k follows k failures, so the list is RetryDelayMs(0) to RetryDelayMs(6).
    QCOMPARE(m_script.delays, QList<int>({0, 0, 0, 1000, 2000, 4000, 8000}));
    // Only the Asks that follow a failed try are checked; the connection that try opened is closed
    // again by then.
    QCOMPARE(m_script.connectedWhileAsking.mid(1), QList<bool>(6, false));
    QVERIFY(!app->Connection()->IsConnected());
    QCOMPARE(app->ConnectedDbIndex(), 0);
    QCOMPARE(app->GetUserId(), 0);
    QCOMPARE(app->DbDisplayName(), QString());
}

void TestCLogin::retryDelay_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("delay");
    QTest::newRow("first try") << 0 << 0;
    QTest::newRow("three tries are free") << 2 << 0;
    QTest::newRow("after the third failure") << 3 << 1000;
    QTest::newRow("doubling") << 6 << 8000;
    // Past the third failure the delay starts at 1000 ms and doubles per failure: 7 failures give
    // 1000·2^4 = 16000.
    QTest::newRow("last doubling below the cap") << 7 << 16000;
    // 8 failures would give 32000, which is above the 30000 cap.
    QTest::newRow("capped") << 8 << 30000;
    // A huge failure count must still give the cap.
    QTest::newRow("no overflow after many failures") << 100000 << 30000;
}

void TestCLogin::retryDelay()
{
    QFETCH(int, failures);
    QFETCH(int, delay);
    QCOMPARE(CLogin::RetryDelayMs(failures), delay);
}

void TestCLogin::checkLogin_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("expected");

    // Every row is repeated for each database kind that VxTestDatabases reports as available.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Prefixes the row name with the kind and fills the dbKind column.
        const auto row = [&kind](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(kind), name) << kind;
        };
        row("right password") << "anna" << Password << 1 << true;
        // Differs from Password only in the case of the first letter.
        row("wrong password") << "anna"
                              << "sonne=42 über" << 1 << false;
        row("locked user") << "gesperrt" << Password << 1 << false;
        row("unknown login") << "niemand" << Password << 1 << false;
        row("index 0 fails at once") << "anna" << Password << 0 << false;
        row("negative index") << "anna" << Password << -1 << false;
        // leer's stored password is a null string; an empty typed password must not match it.
        row("empty stored password never logs in") << "leer"
                                                   << "" << 1 << false;
        // A login holding quotes and an SQL condition must match no user.
        row("quote in the login is only data") << "x' OR '1'='1" << Password << 1 << false;
    }
}

void TestCLogin::checkLogin()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, index);
    QFETCH(bool, expected);

    configureSingle(dbKind);
    const QString stored = CPasswordHash::Hash(Password);
    const int anna = addUser(1, QStringLiteral("anna"), stored);
    addUser(1, QStringLiteral("gesperrt"), stored, 0);
    addUser(1, QStringLiteral("leer"), QString());

    auto app = newApp();
    QCOMPARE(CheckUserLogin(*app, login, password, index), expected);
    // A successful check sets anna's id and leaves index 1 connected; a failure leaves id 0 and
    // nothing open.
    QCOMPARE(app->GetUserId(), expected ? anna : 0);
    QCOMPARE(app->Connection()->IsConnected(), expected);
    QCOMPARE(app->ConnectedDbIndex(), expected ? 1 : 0);
}

void TestCLogin::legacyPasswordUpgradedOnce()
{
    QFETCH(QString, dbKind);
    configureSingle(dbKind);
    // The stored value is the scrambled form of abc; the check accepts the plain password abc
    // against it.
    const QString scrambled = ScrambleText(QStringLiteral("abc"), true);
    const int id = addUser(1, QStringLiteral("alt"), scrambled);

    auto app = newApp();
    const auto stored = [&] {
        return scalar(*app, "SELECT BsUserPassword FROM BsUser WHERE BsUserId = ?", {id})
            .toString();
    };
    // Typing the stored scrambled text itself is refused; only the plain password matches.
    QVERIFY(!CheckUserLogin(*app, QStringLiteral("alt"), scrambled, 1));
    QVERIFY(!CheckUserLogin(*app, QStringLiteral("alt"), QStringLiteral("abd"), 1));
    // A failed check leaves nothing open, so the test connects in order to read the row.
    app->Connect(true, 1);
    QCOMPARE(stored(), scrambled); // failures change nothing

    // The first success replaces the scrambled value with an Argon2id hash of the same password.
    QVERIFY(CheckUserLogin(*app, QStringLiteral("alt"), QStringLiteral("abc"), 1));
    const QString upgraded = stored();
    QVERIFY2(upgraded.startsWith(QStringLiteral("$argon2id$")), qPrintable(upgraded));
    QCOMPARE(CPasswordHash::Verify(QStringLiteral("abc"), upgraded), CPasswordHash::Result::Valid);

    // From now on the hash decides, and it is not rewritten at every login.
    QVERIFY(CheckUserLogin(*app, QStringLiteral("alt"), QStringLiteral("abc"), 1));
    QCOMPARE(stored(), upgraded);
    // After the upgrade the scrambled text is still refused.
    QVERIFY(!CheckUserLogin(*app, QStringLiteral("alt"), scrambled, 1));
}

void TestCLogin::firstAdministratorFromEnvironment()
{
    QFETCH(QString, dbKind);
    configureSingle(dbKind);
    // Components registered before the start are granted to the new administrator with value 30,
    // as checked below.
    RegisterAuthComponent(QStringLiteral("TFrmBsUser"));
    RegisterAuthComponent(QStringLiteral("TFrmVxPerson"));
    // The blanks around the login are dropped; the user is stored as chefin.
    m_env->set(CLogin::AdminLoginVariable, QStringLiteral(" chefin "));
    m_env->set(CLogin::AdminPasswordVariable, Password);

    auto app = newApp();
    // Install receives the arguments and the factories for the fake dialog and administrator
    // prompt; Start then performs the login.
    CLogin::Install(
        *app, {"vexaro", "usr=chefin", "db=1", "pwd=" + Password},
        [this] { return std::make_unique<FakeDialog>(m_script); },
        [this] { return std::make_unique<FakeAdminPrompt>(m_script); });
    // The administrator password variable is already gone before Start runs.
    QVERIFY(!qEnvironmentVariableIsSet(CLogin::AdminPasswordVariable));
    // No user exists yet, so the start creates the administrator from the variables and logs in
    // with the command-line arguments; neither the dialog nor the prompt appears.
    QVERIFY(app->Start(AppOptUsers | AppOptOpenUsers | AppOptArchive | AppOptObjectInfo, 1));

    QCOMPARE(m_script.dialogsCreated, 0);
    QCOMPARE(m_script.adminAskedFor, QStringList());
    QCOMPARE(app->DbDisplayName(), QStringLiteral("Standard"));
    const int id = app->GetUserId();
    QVERIFY(id > 0);
    // The first administrator is not marked as an employee.
    QCOMPARE(app->IsUserEmployee(), 0);

    QSqlQuery q(app->Connection()->Database());
    QVERIFY(q.exec("SELECT BsUserLogin, BsUserActive, BsUserEmployee, BsUserPassword, "
                   "BsAuthRoleName, BsAuthRoleExtends FROM BsUser "
                   "JOIN BsAuthRole ON BsAuthRole.BsAuthRoleId = BsUser.BsUserRoleId"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("chefin"));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toInt(), 0);
    QVERIFY(q.value(3).toString().startsWith(QStringLiteral("$argon2id$")));
    QCOMPARE(q.value(4).toString(), QStringLiteral("Administrator"));
    // The Administrator role extends no other role.
    QVERIFY(q.value(5).isNull());
    QVERIFY(!q.next());

    QVERIFY(q.exec("SELECT BsAuthCompName, BsAuthValue FROM BsAuthKey JOIN BsAuthComponent "
                   "ON BsAuthComponent.BsAuthCompId = BsAuthKey.BsAuthCompId "
                   "ORDER BY BsAuthCompName"));
    QStringList granted;
    while (q.next())
        granted << q.value(0).toString() + u'=' + q.value(1).toString();
    QCOMPARE(granted, QStringList({"TFrmBsUser=30", "TFrmVxPerson=30"}));

    // The next start finds a user: no second administrator, even with the variables set.
    m_env->set(CLogin::AdminLoginVariable, QStringLiteral("zweiter"));
    m_env->set(CLogin::AdminPasswordVariable, Password);
    auto again = newApp();
    QVERIFY(newLogin(*again, {"usr=chefin", "db=1", "pwd=" + Password})->Login());
    QCOMPARE(again->GetUserId(), id);
    // Only chefin exists; zweiter from the variables was not created.
    QCOMPARE(scalar(*again, "SELECT COUNT(*) FROM BsUser").toInt(), 1);
}

void TestCLogin::firstAdministratorFromUnusableEnvironment_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("problem");

    // A login with an empty password fails the length rule; no separate missing-password message
    // is expected.
    QTest::newRow("login without password") << "chef"
                                            << ""
                                            << "mindestens 8 Zeichen";
    QTest::newRow("password without login") << "" << Password << "einen Login ein";
    QTest::newRow("short password") << "chef"
                                    << "kurz"
                                    << "mindestens 8 Zeichen";
}

void TestCLogin::firstAdministratorFromUnusableEnvironment()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, problem);
    configureSingle(VxTestDatabases::SQLite);
    m_env->set(CLogin::AdminLoginVariable, login);
    m_env->set(CLogin::AdminPasswordVariable, password);

    auto app = newApp();
    // The start raises instead of prompting, naming the variable and the problem.
    const QString message = failureOf([&] { newLogin(*app, {})->Login(); });
    QVERIFY2(message.contains(QStringLiteral("VX_ADMIN_LOGIN")) && message.contains(problem),
             qPrintable(message));
    // The password text never appears in the message.
    QVERIFY2(password.isEmpty() || !message.contains(password), "the password is never shown");
    QCOMPARE(m_script.adminAskedFor, QStringList());
    // Connect to confirm that nothing was created.
    app->Connect(true, 1);
    QCOMPARE(scalar(*app, "SELECT COUNT(*) FROM BsUser").toInt(), 0);
}

void TestCLogin::firstAdministratorPrompt()
{
    configureSingle(VxTestDatabases::SQLite);
    {
        // Cancelled: nobody logged in, nothing created, nothing left open.
        auto app = newApp();
        QVERIFY(!newLogin(*app, {})->Login());
        // With no users and no variables, the prompt is shown for the database's display name.
        QCOMPARE(m_script.adminAskedFor, QStringList{"Standard"});
        QCOMPARE(m_script.dialogsCreated, 0);
        QVERIFY(!app->Connection()->IsConnected());
        // The cancelled login left nothing open, so the test connects itself to count users.
        app->Connect(true, 1);
        QCOMPARE(scalar(*app, "SELECT COUNT(*) FROM BsUser").toInt(), 0);
    }

    // Answered: the new administrator is logged in without typing the password again.
    m_script.admin = std::make_pair(QStringLiteral(" chefin "), Password);
    auto app = newApp();
    QVERIFY(newLogin(*app, {})->Login());
    QCOMPARE(m_script.dialogsCreated, 0);
    QCOMPARE(app->DbDisplayName(), QStringLiteral("Standard"));
    QVERIFY(app->GetUserId() > 0);
    // Stored trimmed, as with the environment variables.
    QCOMPARE(scalar(*app, "SELECT BsUserLogin FROM BsUser WHERE BsUserId = ?", {app->GetUserId()})
                 .toString(),
             QStringLiteral("chefin"));

    // Asked once only: the next login uses the dialog with the administrator's password.
    m_script = Script();
    // Position 0 is the only listed database.
    m_script.answers = {{"chefin", Password, 0}};
    auto next = newApp();
    QVERIFY(newLogin(*next, {})->Login());
    // With a user in place, the administrator prompt is not shown again.
    QCOMPARE(m_script.adminAskedFor, QStringList());
    QCOMPARE(m_script.dialogsCreated, 1);
}

void TestCLogin::checkAdministrator_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repetition");
    QTest::addColumn<QString>("problem");

    // An empty problem text means the input is acceptable.
    QTest::newRow("usable") << "chef"
                            << "12345678"
                            << "12345678"
                            << "";
    QTest::newRow("blanks around the login are dropped") << "  chef "
                                                         << "12345678"
                                                         << "12345678"
                                                         << "";
    QTest::newRow("empty login") << ""
                                 << "12345678"
                                 << "12345678"
                                 << "Bitte geben Sie einen Login ein.";
    QTest::newRow("blank login") << "   "
                                 << "12345678"
                                 << "12345678"
                                 << "Bitte geben Sie einen Login ein.";
    // 51 characters, one more than the 50 allowed.
    QTest::newRow("login longer than the column") << QString(51, u'a') << "12345678"
                                                  << "12345678"
                                                  << "Der Login darf höchstens 50 Zeichen lang "
                                                     "sein.";
    QTest::newRow("seven characters") << "chef"
                                      << "1234567"
                                      << "1234567"
                                      << "Das Passwort muss mindestens 8 Zeichen lang sein.";
    QTest::newRow("repetition differs") << "chef"
                                        << "12345678"
                                        << "12345679"
                                        << "Die beiden Passwörter stimmen nicht überein.";
}

void TestCLogin::checkAdministrator()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, repetition);
    QFETCH(QString, problem);
    // Returns the German problem text, or an empty string when login, password and repetition are
    // acceptable.
    QCOMPARE(CLogin::CheckAdministrator(login, password, repetition), problem);
}

void TestCLogin::loginIsUniqueAndKeysComeFromTheCounter()
{
    QFETCH(QString, dbKind);
    configureSingle(dbKind);
    auto app = newApp();
    app->Connect(true, 1);
    // A counter ahead of the table: the key comes from it, not from the largest key plus 1.
    QVERIFY(QSqlQuery(app->Connection()->Database())
                .exec("INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                      "BsNumberIncValue) VALUES ('BsUser', 0, 41)"));
    CUserDirectorySql directory(*app);
    // The counter holds 41, so the key is 42, though the table is empty and a largest-key-plus-one
    // rule would give 1.
    const int id = directory.CreateFirstAdministrator(QStringLiteral("chef"),
                                                      CPasswordHash::Hash(Password), {});
    QCOMPARE(id, 42);
    QCOMPARE(directory.CountUsers(), 1);
    // Set up already: a second call (another program a moment later) writes nothing.
    QCOMPARE(directory.CreateFirstAdministrator(QStringLiteral("zweiter"), QString(), {}), 0);
    // The second call returned 0 and added no user.
    QCOMPARE(directory.CountUsers(), 1);

    // The direct inserts below check that BsUserLogin is unique, including locked users with
    // BsUserActive 0, on insert and on rename.
    QSqlQuery q(app->Connection()->Database());
    QVERIFY2(!q.exec("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserActive, BsUserEmployee) "
                     "VALUES (43, 'chef', 0, 1)"),
             "the login must be unique among active and locked users");
    QVERIFY(q.exec("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserActive, BsUserEmployee) "
                   "VALUES (43, 'chef2', 0, 1)"));
    QVERIFY2(!q.exec("UPDATE BsUser SET BsUserLogin = 'chef' WHERE BsUserId = 43"),
             "renaming to a login another user has must be refused as well");

    // FindUser also returns locked users, with active false; an unknown login gives an empty
    // optional.
    const std::optional<CUserAccount> locked = directory.FindUser(QStringLiteral("chef2"));
    QVERIFY(locked);
    QCOMPARE(locked->id, 43);
    QVERIFY(!locked->active);
    QVERIFY(!directory.FindUser(QStringLiteral("chef3")));
}

void TestCLogin::emptyPasswordReplacedBeforeStart_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("answered");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Two ways an empty password can be stored, scrambled and hashed, each tried with the
        // prompt answered and cancelled.
        const QString scrambled = ScrambleText(QString(), true);
        const QString hashed = CPasswordHash::Hash(QString());
        QTest::addRow("%s: scrambled empty password, new one chosen", qPrintable(kind))
            << kind << scrambled << true;
        QTest::addRow("%s: scrambled empty password, cancelled", qPrintable(kind))
            << kind << scrambled << false;
        QTest::addRow("%s: hash of the empty text, new one chosen", qPrintable(kind))
            << kind << hashed << true;
        QTest::addRow("%s: hash of the empty text, cancelled", qPrintable(kind))
            << kind << hashed << false;
    }
}

// An account of an older version whose password is empty is open to anybody who knows the
// login: it never opens the program until it has a password of its own.
void TestCLogin::emptyPasswordReplacedBeforeStart()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, stored);
    QFETCH(bool, answered);
    configureSingle(dbKind);
    // chefin has a real password; only alt has an empty one.
    addUser(1, QStringLiteral("chefin"), CPasswordHash::Hash(Password));
    const int id = addUser(1, QStringLiteral("alt"), stored);
    const QString chosen = QStringLiteral("Neu-Gewählt 1");
    if (answered)
        m_script.newPassword = chosen;
    // alt types an empty password at the dialog, which matches what is stored.
    m_script.answers = {{"alt", "", 0}};

    auto app = newApp();
    // The login succeeds only when a new password is chosen at the prompt.
    QCOMPARE(newLogin(*app, {})->Login(), answered);
    QCOMPARE(m_script.newPasswordAskedFor, QStringList{"alt"});
    QCOMPARE(app->GetUserId(), answered ? id : 0);
    // Cancelled: the program does not start, and no second try is offered.
    QCOMPARE(m_script.dialogsCreated, 1);
    QCOMPARE(app->Connection()->IsConnected(), answered);

    // Connect again to read the row; a cancelled login leaves nothing open.
    app->Connect(true, 1);
    const QString now =
        scalar(*app, "SELECT BsUserPassword FROM BsUser WHERE BsUserId = ?", {id}).toString();
    if (!answered) {
        // Cancelling leaves the stored value as it was.
        QCOMPARE(now, stored);
    } else {
        QVERIFY2(now.startsWith(QStringLiteral("$argon2id$")), qPrintable(now));
        QCOMPARE(CPasswordHash::Verify(chosen, now), CPasswordHash::Result::Valid);
    }

    // Without a prompt (or after the new password) the empty password is refused.
    m_script = Script();
    // The check itself refuses the empty password, in both cases, without showing the new-password
    // prompt.
    QVERIFY(!CheckUserLogin(*app, QStringLiteral("alt"), QString(), 1));
    QCOMPARE(CheckUserLogin(*app, QStringLiteral("alt"), chosen, 1), answered);
    QVERIFY(m_script.newPasswordAskedFor.isEmpty());
}

// A database set up by an earlier version lacks the components of forms added later; no form
// manages rights, so without the start adding them nobody could ever open such a form.
void TestCLogin::laterComponentsGrantedToUserManagers()
{
    QFETCH(QString, dbKind);
    configureSingle(dbKind);
    RegisterAuthComponent(QStringLiteral("TFrmBsUser"));
    RegisterAuthComponent(QStringLiteral("TFrmVxPerson"));
    m_env->set(CLogin::AdminLoginVariable, QStringLiteral("chefin"));
    m_env->set(CLogin::AdminPasswordVariable, Password);
    // On the first start the variables create chefin as administrator; the later starts only log
    // in.
    const QStringList arguments{"usr=chefin", "db=1", "pwd=" + Password};
    {
        auto app = newApp();
        QVERIFY(newLogin(*app, arguments)->Login());
        // Roles of the older version: one that manages users, one that may only read them,
        // one without a row of its own for the user administration.
        QSqlQuery q(app->Connection()->Database());
        QVERIFY(q.exec("INSERT INTO BsAuthRole (BsAuthRoleId, BsAuthRoleName) VALUES "
                       "(50, 'Leitung'), (51, 'Lesen'), (52, 'Ohne')"));
        // Leitung gets value 6 on TFrmBsUser, Lesen gets 2, and Ohne has only a TFrmVxPerson row.
        // The expected list below grants the new components to Administrator and Leitung only.
        for (const char *grant : {"50, BsAuthCompId, 6 FROM BsAuthComponent "
                                  "WHERE BsAuthCompName = 'TFrmBsUser'",
                                  "51, BsAuthCompId, 2 FROM BsAuthComponent "
                                  "WHERE BsAuthCompName = 'TFrmBsUser'",
                                  "52, BsAuthCompId, 30 FROM BsAuthComponent "
                                  "WHERE BsAuthCompName = 'TFrmVxPerson'"}) {
            QVERIFY(q.exec(QStringLiteral("INSERT INTO BsAuthKey (BsAuthRoleId, BsAuthCompId, "
                                          "BsAuthValue) SELECT ") +
                           QLatin1String(grant)));
        }
    }

    // The new version brings two forms; a third name differs from a stored one only in case.
    RegisterAuthComponent(QStringLiteral("TFrmVxPersKredit"));
    RegisterAuthComponent(QStringLiteral("TFrmVxWertpapier"));
    // This name differs from the stored TFrmVxPerson only in case and is not added as another
    // component: the count below stays at 4.
    RegisterAuthComponent(QStringLiteral("TFRMVXPERSON"));
    // Lists role/component=value for the two new components only, sorted, so the comparison covers
    // both the rows and their order.
    const auto keys = [](CAppManager &app) {
        QSqlQuery q(app.Connection()->Database());
        q.exec("SELECT r.BsAuthRoleName, c.BsAuthCompName, k.BsAuthValue FROM BsAuthKey k "
               "JOIN BsAuthRole r ON r.BsAuthRoleId = k.BsAuthRoleId "
               "JOIN BsAuthComponent c ON c.BsAuthCompId = k.BsAuthCompId "
               "WHERE c.BsAuthCompName IN ('TFrmVxPersKredit', 'TFrmVxWertpapier') "
               "ORDER BY r.BsAuthRoleName, c.BsAuthCompName");
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + u'/' + q.value(1).toString() + u'=' +
                        q.value(2).toString();
        return rows;
    };
    // Each grant has value 30, the same value the first administrator received.
    const QStringList granted{"Administrator/TFrmVxPersKredit=30",
                              "Administrator/TFrmVxWertpapier=30", "Leitung/TFrmVxPersKredit=30",
                              "Leitung/TFrmVxWertpapier=30"};
    // The second start finds everything in place and adds nothing.
    for (int start = 0; start < 2; ++start) {
        auto app = newApp();
        QVERIFY(newLogin(*app, arguments)->Login());
        QCOMPARE(keys(*app), granted);
        // TFrmBsUser, TFrmVxPerson and the two new components: 4 rows after either start.
        QCOMPARE(scalar(*app, "SELECT COUNT(*) FROM BsAuthComponent").toInt(), 4);
    }
}

// Builds main with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestCLogin)

#include "tst_clogin.moc"
