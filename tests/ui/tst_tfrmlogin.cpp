/*
 * Tests the login dialog TFrmLogin on its own (texts, confirming, cancelling, the retry delay, the
 * Read Me link) and then the whole CLogin flow against SQLite databases. Those databases are
 * configured by an hwConfig.ini written into a temporary base folder. Modal windows are driven by
 * VxModalDriver, whose actions are registered per window class before the blocking call. Calling
 * done() afterwards checks that the registered actions were used. init isolates each test with a
 * new base folder, XDG_DATA_HOME pointed inside it, the login environment variables unset and an
 * install-root override; cleanup undoes these. Keys are sent as events carrying their text, so the
 * umlaut in the password gets through.
 */
#include "CSqlConnection.h"
#include "TFrmFirstAdmin.h"
#include "TFrmLogin.h"
#include "TFrmNewPassword.h"
#include "app/CAppManager.h"
#include "support/AppFolders.h"
#include "users/CLogin.h"
#include "users/CPasswordHash.h"
#include "users/CUserDirectorySql.h"
#include "users/UserSchema.h"

#include "VxApplicationTestMain.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Holds '=', a space and a non-ASCII umlaut, and has 13 characters, over the 8-character minimum
// the first-administrator dialog enforces.
const QString Password = QStringLiteral("Sonne=42 über");

// Types like a keyboard, umlauts included (QTest::keyClicks takes ASCII only).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // With Key_unknown and the character as event text, a line edit inserts that text, which
        // works for any character; sendEvent delivers press and release synchronously.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

template <typename T> T *child(QWidget *window, const char *name)
{
    // A missing widget aborts the whole run with its name and the window's class, rather than
    // failing later on a null pointer.
    T *widget = window->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s in %s", name, window->metaObject()->className());
    return widget;
}

void writeLines(const QString &path, const QStringList &lines)
{
    // Creates parent folders such as config/ first; Truncate replaces an earlier file of the same
    // test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // Lines are joined with '\n', with no trailing newline, and written as UTF-8.
    file.write(lines.join(u'\n').toUtf8());
}

// Receives what the "Read Me" link opens instead of the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to the handler, in the order received.
    QList<QUrl> urls;
public slots:
    // The slot name must match the method name given to setUrlHandler in readMeLink.
    void open(const QUrl &url) { urls << url; }
};

// Runs one Ask of the dialog with `act` applied to it once it is shown.
struct AskResult
{
    bool confirmed = false;
    QString login;
    QString password;
    // A sentinel: Ask writes the position only when it hands out a result, so -2 after a cancel
    // proves nothing was handed out.
    int position = -2;
};

AskResult ask(TFrmLogin &dialog, int delayMs, const std::function<void(QWidget *)> &act)
{
    // Created before Ask so that its action is registered by the time the dialog starts its modal
    // loop.
    VxModalDriver driver;
    driver.add("TFrmLogin", act);
    AskResult result;
    // Ask fills login, password and position through the references and returns whether the user
    // confirmed.
    result.confirmed = dialog.Ask(delayMs, result.login, result.password, result.position);
    return result;
}

} // namespace

class TestTFrmLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutAndTexts();
    void enterConfirms_data();
    void enterConfirms();
    void cancelling_data();
    void cancelling();
    void refusesConfirmationDuringRetryDelay();
    void readMeLink();
    void retryLoopWithTheDatabase();
    void firstAdministratorDialog();
    void emptyPasswordAsksForANewOne_data();
    void emptyPasswordAsksForANewOne();

private:
    std::unique_ptr<QTemporaryDir> m_base;
    std::unique_ptr<VxScopedEnv> m_env;
};

void TestTFrmLogin::initTestCase()
{
    // Runs once for the whole run, before any test creates a user database.
    RegisterUserDbSchema();
}

void TestTFrmLogin::init()
{
    m_base = std::make_unique<QTemporaryDir>();
    m_env = std::make_unique<VxScopedEnv>();
    m_env->set("XDG_DATA_HOME", m_base->filePath(QStringLiteral("xdg")));
    // These variables are removed so that values from the outer environment do not reach any test.
    for (const char *name :
         {CLogin::LoginPasswordVariable, CLogin::AdminLoginVariable, CLogin::AdminPasswordVariable})
        m_env->unset(name);
    // ReadMeFile resolves under this root, as readMeLink checks.
    SetInstallRootOverride(m_base->filePath(QStringLiteral("install")));
}

void TestTFrmLogin::cleanup()
{
    // The override is cleared before the environment is restored and the temporary folder is
    // removed, the reverse of init.
    SetInstallRootOverride(QString());
    m_env.reset();
    m_base.reset();
}

void TestTFrmLogin::layoutAndTexts()
{
    TFrmLogin dialog;
    dialog.Prepare(QStringLiteral("Quorvel"),
                   {QStringLiteral("Kanzlei"), QStringLiteral("Archiv")});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Login"));
    QCOMPARE(child<QLabel>(&dialog, "lblProduct")->text(), QStringLiteral("Quorvel"));
    QVERIFY(child<QLabel>(&dialog, "lblProduct")->font().bold());
    QCOMPARE(child<QLabel>(&dialog, "lblError")->text(),
             QStringLiteral("Username/Passwort falsch bzw. keine Datenbank ausgewählt!"));
    // The error text is already set but hidden until a failed try.
    QVERIFY(child<QLabel>(&dialog, "lblError")->isHidden());
    QCOMPARE(child<QPushButton>(&dialog, "cmdOk")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QPushButton>(&dialog, "cmdCancel")->text(), QStringLiteral("Abbruch"));
    QCOMPARE(child<QLineEdit>(&dialog, "txtPassword")->echoMode(), QLineEdit::Password);
    auto *cboDB = child<QComboBox>(&dialog, "cboDB");
    QCOMPARE(cboDB->count(), 2);
    QCOMPARE(cboDB->currentText(), QStringLiteral("Kanzlei"));

    QStringList labels;
    // Labels are found by their text because they have no object names checked here.
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    for (const char *text : {"Username:", "Passwort:", "Datenbank:"})
        QVERIFY2(labels.contains(QLatin1String(text)), text);

    // The help buttons help, and give away nothing about any account.
    QCOMPARE(child<QToolButton>(&dialog, "cmdHlpUser")->toolTip(),
             QStringLiteral("Bitte geben Sie Ihren Benutzernamen ein."));
    QCOMPARE(child<QToolButton>(&dialog, "cmdHelpPwd")->toolTip(),
             QStringLiteral("Bitte geben Sie Ihr Passwort ein."));
}

void TestTFrmLogin::enterConfirms_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("Enter in the user name") << "txtUsername";
    QTest::newRow("Enter in the password") << "txtPassword";
    QTest::newRow("Enter in the database list") << "cboDB";
}

void TestTFrmLogin::enterConfirms()
{
    QFETCH(QString, input);
    TFrmLogin dialog;
    dialog.Prepare(QStringLiteral("Quorvel"),
                   {QStringLiteral("Kanzlei"), QStringLiteral("Archiv")});
    // Whatever the previous try left behind is gone.
    ask(dialog, 0, [](QWidget *w) {
        typeText(child<QLineEdit>(w, "txtUsername"), QStringLiteral("alt"));
        typeText(child<QLineEdit>(w, "txtPassword"), QStringLiteral("alt"));
        // The first Ask is confirmed with typed text, so the second Ask can check that the fields
        // start out empty.
        QTest::mouseClick(child<QPushButton>(w, "cmdOk"), Qt::LeftButton);
    });

    const AskResult result = ask(dialog, 0, [&input](QWidget *w) {
        QCOMPARE(child<QLineEdit>(w, "txtUsername")->text(), QString());
        QCOMPARE(child<QLineEdit>(w, "txtPassword")->text(), QString());
        // QTRY because focus reaches the user name field only after the window is shown,
        // asynchronously.
        QTRY_COMPARE(w->focusWidget(), child<QLineEdit>(w, "txtUsername"));
        typeText(child<QLineEdit>(w, "txtUsername"), QStringLiteral("anna"));
        typeText(child<QLineEdit>(w, "txtPassword"), Password);
        // Down moves cboDB from Kanzlei (position 0) to Archiv (position 1), the position asserted
        // below.
        QTest::keyClick(child<QComboBox>(w, "cboDB"), Qt::Key_Down);
        // The widget named by the data row gets the Return, so each of the three fields must
        // confirm on Enter.
        QTest::keyClick(w->findChild<QWidget *>(input), Qt::Key_Return);
    });
    QVERIFY(result.confirmed);
    QCOMPARE(result.login, QStringLiteral("anna"));
    QCOMPARE(result.password, Password);
    QCOMPARE(result.position, 1);
    // The dialog object outlives Ask, so its password field can be inspected after the try.
    QVERIFY2(child<QLineEdit>(&dialog, "txtPassword")->text().isEmpty(),
             "the password stays in the window after the try");
}

void TestTFrmLogin::cancelling_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Abbruch") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing the window") << "close";
}

void TestTFrmLogin::cancelling()
{
    QFETCH(QString, how);
    TFrmLogin dialog;
    dialog.Prepare(QStringLiteral("Quorvel"), {QStringLiteral("Standard")});
    const AskResult result = ask(dialog, 0, [&how](QWidget *w) {
        typeText(child<QLineEdit>(w, "txtUsername"), QStringLiteral("anna"));
        if (how == u"button")
            QTest::mouseClick(child<QPushButton>(w, "cmdCancel"), Qt::LeftButton);
        else if (how == u"escape")
            QTest::keyClick(child<QLineEdit>(w, "txtUsername"), Qt::Key_Escape);
        else
            w->close();
    });
    QVERIFY(!result.confirmed);
    QCOMPARE(result.position, -2); // nothing handed out
}

void TestTFrmLogin::refusesConfirmationDuringRetryDelay()
{
    TFrmLogin dialog;
    dialog.Prepare(QStringLiteral("Quorvel"), {QStringLiteral("Standard")});
    bool refused = false;
    QElapsedTimer clock;
    clock.start();
    // With a 400 ms delay, OK stays disabled for that time after the dialog appears.
    const AskResult result = ask(dialog, 400, [&refused](QWidget *w) {
        auto *ok = child<QPushButton>(w, "cmdOk");
        typeText(child<QLineEdit>(w, "txtUsername"), QStringLiteral("anna"));
        QTest::keyClick(child<QLineEdit>(w, "txtUsername"), Qt::Key_Return);
        QTest::mouseClick(ok, Qt::LeftButton);
        // After both a Return and a click during the delay, the window must still be open with OK
        // disabled.
        refused = w->isVisible() && !ok->isEnabled();
        // The program goes on meanwhile: the wait is a timer, not a sleep.
        QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), 5000);
        QTest::keyClick(child<QLineEdit>(w, "txtPassword"), Qt::Key_Return);
    });
    QVERIFY(refused);
    QVERIFY(result.confirmed);
    // The bound of 390 ms allows 10 ms below the 400 ms delay.
    QVERIFY2(clock.elapsed() >= 390, qPrintable(QString::number(clock.elapsed())));

    // The next try without delay takes OK at once.
    QVERIFY(ask(dialog, 0, [](QWidget *w) {
                // The same dialog object with delay 0 accepts Return at once, even with empty
                // fields.
                QTest::keyClick(child<QLineEdit>(w, "txtUsername"), Qt::Key_Return);
            }).confirmed);
}

void TestTFrmLogin::readMeLink()
{
    UrlCatcher catcher;
    // file URLs now go to catcher.open instead of the desktop, so nothing is really opened.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QString readMe = m_base->filePath(QStringLiteral("install/ReadMe.txt"));
    // ReadMe.txt is looked up directly under the overridden install root.
    QCOMPARE(QDir::cleanPath(TFrmLogin::ReadMeFile()), QDir::cleanPath(readMe));

    TFrmLogin dialog;
    dialog.Prepare(QStringLiteral("Quorvel"), {QStringLiteral("Standard")});
    ask(dialog, 0, [](QWidget *w) {
        // Each Ask checks whether the file exists, so the second Ask below shows the link once the
        // file is written.
        QVERIFY2(child<QLabel>(w, "lblReadMe")->isHidden(), "no ReadMe.txt, no link");
        w->close();
    });

    writeLines(readMe, {"Hinweise zur Installation"});
    ask(dialog, 0, [](QWidget *w) {
        auto *link = child<QLabel>(w, "lblReadMe");
        QVERIFY(link->isVisible());
        QCOMPARE(link->text(), QStringLiteral("Read Me"));
        QVERIFY(link->font().underline());
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton);
        // Clicking the link must leave no override cursor set.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        w->close();
    });
    // Removed before the checks, so a failing comparison cannot leave the handler pointing at the
    // soon-destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(QDir::cleanPath(catcher.urls.first().toLocalFile()), QDir::cleanPath(readMe));
}

// The whole login on the offscreen platform: a wrong try shows the red text, the next one
// with the right password and the second database succeeds.
void TestTFrmLogin::retryLoopWithTheDatabase()
{
    // Two SQLite databases listed by DBCOUNT and numbered sections DB1 and DB2, with relative file
    // names.
    writeLines(m_base->filePath(QStringLiteral("config/hwConfig.ini")),
               {"[INFO]", "DBCOUNT=2", "[DB1]", "NAME=Kanzlei", "DRIVER=SQLite",
                "DBPATH=eins.sqlite", "[DB2]", "NAME=Archiv", "DRIVER=SQLite",
                "DBPATH=zwei.sqlite"});
    // Each database gets the administrator anna with the right password, through its own
    // CAppManager that is destroyed before the real login starts.
    for (int index : {1, 2}) {
        CAppManager setup(m_base->path());
        setup.SetUserDirectory(std::make_unique<CUserDirectorySql>(setup));
        setup.Connect(true, index);
        CUserDirectorySql(setup).CreateFirstAdministrator(QStringLiteral("anna"),
                                                          CPasswordHash::Hash(Password), {});
    }

    CAppManager app(m_base->path());
    app.SetUserDirectory(std::make_unique<CUserDirectorySql>(app));
    CLogin login(app, {});
    // CLogin creates its login dialogs through this factory, so the driver can find them by the
    // class name TFrmLogin.
    login.SetDialogFactory([] { return std::make_unique<TFrmLogin>(); });

    const auto type = [](QWidget *w, const QString &user, const QString &password) {
        typeText(child<QLineEdit>(w, "txtUsername"), user);
        typeText(child<QLineEdit>(w, "txtPassword"), password);
    };
    VxModalDriver driver;
    driver.add("TFrmLogin", [&](QWidget *w) {
        QVERIFY(child<QLabel>(w, "lblError")->isHidden());
        QCOMPARE(child<QComboBox>(w, "cboDB")->currentText(), QStringLiteral("Kanzlei"));
        // The password differs from Password only in its digit (41 instead of 42), so this first
        // try must fail.
        type(w, QStringLiteral("anna"), QStringLiteral("Sonne=41 über"));
        QTest::keyClick(child<QLineEdit>(w, "txtPassword"), Qt::Key_Return);
    });
    driver.add("TFrmLogin", [&](QWidget *w) {
        // The second appearance shows the error text, and the failed try has left no open
        // connection.
        QVERIFY(child<QLabel>(w, "lblError")->isVisible());
        QVERIFY(!app.Connection()->IsConnected());
        type(w, QStringLiteral("anna"), Password);
        // Down selects Archiv, the second entry, which the configuration numbers 2, as
        // ConnectedDbIndex confirms.
        QTest::keyClick(child<QComboBox>(w, "cboDB"), Qt::Key_Down);
        QTest::mouseClick(child<QPushButton>(w, "cmdOk"), Qt::LeftButton);
    });
    QVERIFY(login.Login());
    // Fails if a registered action was never used, for example because the dialog appeared only
    // once.
    QVERIFY(driver.done());
    QCOMPARE(app.ConnectedDbIndex(), 2);
    QCOMPARE(app.DbDisplayName(), QStringLiteral("Archiv"));
    QVERIFY(app.GetUserId() > 0);
}

void TestTFrmLogin::firstAdministratorDialog()
{
    // A single [DB] section without NAME, which the test expects to be shown as "Standard", with a
    // database file that does not exist yet.
    writeLines(m_base->filePath(QStringLiteral("config/hwConfig.ini")),
               {"[DB]", "DRIVER=SQLite", "DBPATH=neu.sqlite"});
    CAppManager app(m_base->path());
    app.SetUserDirectory(std::make_unique<CUserDirectorySql>(app));
    CLogin login(app, {});
    login.SetDialogFactory([] { return std::make_unique<TFrmLogin>(); });
    login.SetAdminPromptFactory([] { return std::make_unique<TFrmFirstAdmin>(); });

    const auto fill = [](QWidget *w, const QString &user, const QString &password,
                         const QString &repetition) {
        // Clears all three fields first, because a second fill on the same window would otherwise
        // append to leftover text.
        for (const char *name : {"txtLogin", "txtPassword", "txtRepetition"})
            child<QLineEdit>(w, name)->clear();
        typeText(child<QLineEdit>(w, "txtLogin"), user);
        typeText(child<QLineEdit>(w, "txtPassword"), password);
        typeText(child<QLineEdit>(w, "txtRepetition"), repetition);
        QTest::mouseClick(child<QPushButton>(w, "cmdOk"), Qt::LeftButton);
    };
    VxModalDriver driver;
    driver.add("TFrmFirstAdmin", [&](QWidget *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Administrator anlegen"));
        QVERIFY(child<QLabel>(w, "lblInfo")->text().contains(QStringLiteral("„Standard“")));
        for (const char *name : {"txtLogin", "txtPassword", "txtRepetition"})
            QVERIFY2(child<QLineEdit>(w, name)->text().isEmpty(), "nothing is suggested");
        QCOMPARE(child<QLineEdit>(w, "txtPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(w, "txtRepetition")->echoMode(), QLineEdit::Password);
        // The repetition has an extra 'x', so the window must stay open with the mismatch text and
        // an emptied password field.
        fill(w, QStringLiteral("chefin"), Password, Password + u'x');
        QVERIFY(w->isVisible());
        QCOMPARE(child<QLabel>(w, "lblError")->text(),
                 QStringLiteral("Die beiden Passwörter stimmen nicht überein."));
        QVERIFY(child<QLineEdit>(w, "txtPassword")->text().isEmpty());
    });
    driver.add("TFrmFirstAdmin", [&](QWidget *w) {
        // "kurz" has 4 characters, below the 8-character minimum in the error text; the matching
        // 13-character Password then passes.
        fill(w, QStringLiteral("chefin"), QStringLiteral("kurz"), QStringLiteral("kurz"));
        QCOMPARE(child<QLabel>(w, "lblError")->text(),
                 QStringLiteral("Das Passwort muss mindestens 8 Zeichen lang sein."));
        fill(w, QStringLiteral("chefin"), Password, Password);
    });
    QVERIFY(login.Login());
    QVERIFY(driver.done());
    QCOMPARE(app.DbDisplayName(), QStringLiteral("Standard"));

    QSqlQuery q(app.Connection()->Database());
    // The new database must hold the created administrator, whose id is the user now logged in.
    QVERIFY(q.exec("SELECT BsUserId, BsUserLogin FROM BsUser"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), app.GetUserId());
    QCOMPARE(q.value(1).toString(), QStringLiteral("chefin"));
}

void TestTFrmLogin::emptyPasswordAsksForANewOne_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("new password chosen") << false;
    QTest::newRow("cancelled") << true;
}

// An account whose password is empty: after the login dialog the new password is asked twice;
// cancelling ends the start without a user.
void TestTFrmLogin::emptyPasswordAsksForANewOne()
{
    QFETCH(bool, cancel);
    writeLines(m_base->filePath(QStringLiteral("config/hwConfig.ini")),
               {"[DB]", "DRIVER=SQLite", "DBPATH=alt.sqlite"});
    {
        CAppManager setup(m_base->path());
        setup.Connect(true, 1);
        // Stores the hash of the empty string, which makes anna an account with an empty password.
        CUserDirectorySql(setup).CreateFirstAdministrator(QStringLiteral("anna"),
                                                          CPasswordHash::Hash(QString()), {});
    }
    CAppManager app(m_base->path());
    app.SetUserDirectory(std::make_unique<CUserDirectorySql>(app));
    CLogin login(app, {});
    login.SetDialogFactory([] { return std::make_unique<TFrmLogin>(); });
    login.SetNewPasswordPromptFactory([] { return std::make_unique<TFrmNewPassword>(); });

    const auto fill = [](QWidget *w, const QString &password, const QString &repetition) {
        typeText(child<QLineEdit>(w, "txtPassword"), password);
        typeText(child<QLineEdit>(w, "txtRepetition"), repetition);
        QTest::mouseClick(child<QPushButton>(w, "cmdOk"), Qt::LeftButton);
    };
    VxModalDriver driver;
    driver.add("TFrmLogin", [&](QWidget *w) {
        // No password is typed: the empty password is accepted, and the new-password prompt
        // follows.
        typeText(child<QLineEdit>(w, "txtUsername"), QStringLiteral("anna"));
        QTest::mouseClick(child<QPushButton>(w, "cmdOk"), Qt::LeftButton);
    });
    driver.add("TFrmNewPassword", [&](QWidget *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Neues Passwort festlegen"));
        QVERIFY(child<QLabel>(w, "lblInfo")->text().contains(QStringLiteral("„anna“")));
        QCOMPARE(child<QLineEdit>(w, "txtPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(w, "txtRepetition")->echoMode(), QLineEdit::Password);
        // An empty pair is refused with the text CPasswordHash provides for empty passwords.
        fill(w, QString(), QString());
        QVERIFY(w->isVisible());
        QCOMPARE(child<QLabel>(w, "lblError")->text(), CPasswordHash::EmptyPasswordText);
        fill(w, Password, Password + u'x');
        QVERIFY(w->isVisible());
        QCOMPARE(child<QLabel>(w, "lblError")->text(),
                 QStringLiteral("Die beiden Passwörter stimmen nicht überein."));
        QVERIFY(child<QLineEdit>(w, "txtPassword")->text().isEmpty());
        if (cancel)
            QTest::mouseClick(child<QPushButton>(w, "cmdCancel"), Qt::LeftButton);
        else
            fill(w, Password, Password);
    });
    // Cancelling the new password makes Login return false, with no user id and no open connection
    // afterwards.
    QCOMPARE(login.Login(), !cancel);
    QVERIFY(driver.done());
    QCOMPARE(app.GetUserId() > 0, !cancel);
    QCOMPARE(app.Connection()->IsConnected(), !cancel);
    if (cancel)
        return;
    QSqlQuery q(app.Connection()->Database());
    QVERIFY(q.exec("SELECT BsUserPassword FROM BsUser"));
    QVERIFY(q.next());
    // The stored hash must now verify against the newly chosen password.
    QCOMPARE(CPasswordHash::Verify(Password, q.value(0).toString()), CPasswordHash::Result::Valid);
}

VX_APPLICATION_TEST_MAIN(TestTFrmLogin)

#include "tst_tfrmlogin.moc"
