/*
 * Drives the user administration form against fresh databases with core, user and parameter
 * schemas. createForm seeds two roles and three users and shows the form. Each test then types
 * into its bound editors or calls the BsUser table directly and checks the rows by SQL: creating,
 * editing and locking a user, refused posts, the restriction to employees, the print XML against
 * golden files and, when an XSL-FO processor and pdftotext are present, the rendered PDF.
 * initTestCase installs process-wide hooks, among them a PDF opener that only records URLs.
 * cleanup deletes the form before resetting the database.
 */
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "TFrmAnimateHalvenwerk.h"
#include "TFrmBsUser.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxTestAppDatabase.h"
#include "app/CAuthRights.h"
#include "persons/ParamSchema.h"
#include "persons/VxParam.h"
#include "print/CPrintDocument.h"
#include "print/CPrintRunner.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace UserSchema;

namespace {

// Returns an empty string when the file cannot be opened, so a missing golden file fails the
// comparison instead of stopping the run.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Waits up to 60 seconds. On timeout the output is empty, so the checks on it fail and print the
// empty text.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestFrmBsUser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // One row per database kind, so the create, edit and lock path runs on each.
    void createEditLockThroughForm_data() { VxTestDatabases::addRows(); }
    void createEditLockThroughForm();
    void onlyEmployeesListed();
    void refusedUserKeepsInsertState();
    void printDocument_data();
    void printDocument();
    void printedThroughFop_data();
    void printedThroughFop();

private:
    TFrmBsUser *createForm(const QString &dbKind);
    QString golden(const QString &name) const;

    std::unique_ptr<VxTestAppDatabase> m_app;
    QPointer<TFrmBsUser> m_form;
    QList<QUrl> m_opened;
};

void TestFrmBsUser::initTestCase()
{
    RegisterUserTableClasses();
    CPrintDocument::SetLogoProvider(GetPrintLogo);
    // The style sheets are copied into the build folder's print folder.
    SetInstallRootOverride(QDir(QCoreApplication::applicationDirPath()).filePath("../.."));
    // Records each opened PDF and reports it as shown, so no viewer starts and the test can check
    // names and count.
    CPrintRunner::SetOpener([this](const QUrl &url, const CPrintRunner::Shown &shown) {
        m_opened << url;
        shown(true);
    });
}

void TestFrmBsUser::cleanup()
{
    // The form goes before the database it reads from. The QPointer is null when no form was
    // created.
    delete m_form.data();
    m_app.reset();
    m_opened.clear();
}

TFrmBsUser *TestFrmBsUser::createForm(const QString &dbKind)
{
    m_app = std::make_unique<VxTestAppDatabase>(
        dbKind, QList<CDbSchema>{CoreDbSchema(), UserDbSchema(), ParamDbSchema()});
    // The first administrator is no employee; two employees with one role each.
    [&] {
        // User 1 is no employee, and user 3 is inactive and has no role. The form is expected to
        // list users 2 and 3.
        QVERIFY(m_app->exec({
            "INSERT INTO BsAuthRole (BsAuthRoleId, BsAuthRoleName) VALUES (1, 'Administrator')",
            "INSERT INTO BsAuthRole (BsAuthRoleId, BsAuthRoleName) VALUES (2, 'Sachbearbeitung')",
            "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive, "
            "BsUserEmployee, BsUserRoleId) VALUES (1, 'chef', 'Admin', 1, 0, 1)",
            "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserFirstname, "
            "BsUserActive, BsUserEmployee, BsUserRoleId) "
            "VALUES (2, 'mmueller', 'Müller', 'Marta', 1, 1, 2)",
            "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserFirstname, "
            "BsUserActive, BsUserEmployee, BsUserRoleId) "
            "VALUES (3, 'kschulz', 'Schulz', 'Karl', 0, 1, NULL)",
            "UPDATE VxParam SET VxParamWert = '/srv/kanzlei/logo.png' "
            "WHERE VxParamName = 'PrmPrtLogo' AND VxParamMitarbId IS NULL",
        }));
    }();
    m_form = new TFrmBsUser;
    m_form->resize(500, 360);
    m_form->show();
    return m_form;
}

QString TestFrmBsUser::golden(const QString &name) const
{
    return readAll(QFINDTESTDATA("data/" + name + "/expected.xml"));
}

void TestFrmBsUser::createEditLockThroughForm()
{
    QFETCH(QString, dbKind);
    TFrmBsUser *form = createForm(dbKind);
    BsUser *users = form->UserTable();
    QCOMPARE(users->RecordCount(), 2);

    // Create: typed into the form, saved through the data action.
    users->Append();
    QTest::keyClicks(form->edtLogin, QStringLiteral("lneu"));
    QTest::keyClicks(form->edtName, QStringLiteral("Neumann"));
    QTest::keyClicks(form->edtFirstname, QStringLiteral("Lea"));
    QTest::keyClicks(form->edtPassword, QStringLiteral("geheim-123"));
    const int role = form->cmbRole->findText(QStringLiteral("Sachbearbeitung"));
    QVERIFY(role >= 0);
    form->cmbRole->setCurrentIndex(role);
    // setCurrentIndex alone does not emit activated, so the signal is raised by hand as a user
    // choice would raise it.
    emit form->cmbRole->activated(role); // as a choice of the user
    // A new user starts checked as active.
    QVERIFY(form->chkActive->isChecked());
    users->Post();
    QSqlQuery q(m_app->db());
    QVERIFY(q.exec("SELECT BsUserId, BsUserName, BsUserFirstname, BsUserPassword, BsUserActive, "
                   "BsUserEmployee, BsUserRoleId FROM BsUser WHERE BsUserLogin = 'lneu'"));
    QVERIFY(q.next());
    const int id = q.value(0).toInt();
    // Seeded ids end at 3, so a new row must get a higher id.
    QVERIFY(id > 3);
    QCOMPARE(q.value(1).toString(), QStringLiteral("Neumann"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("Lea"));
    QVERIFY2(!q.value(3).toString().contains(QStringLiteral("geheim")), "password in the clear");
    QVERIFY(!q.value(3).toString().isEmpty());
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toInt(), 1);
    QCOMPARE(q.value(6).toInt(), 2);
    QVERIFY(!form->edtPassword->text().contains(QStringLiteral("geheim")));
    // Neither the typed password nor its stored hash is shown after saving.
    QVERIFY2(form->edtPassword->text().isEmpty(), qPrintable(form->edtPassword->text()));

    // Edit: a changed name; the password stays as stored when it is not retyped.
    const QString storedPassword = q.value(3).toString();
    QVERIFY(users->Locate(UserId, id));
    form->edtName->selectAll();
    QTest::keyClicks(form->edtName, QStringLiteral("Neumann-Berg"));
    QCOMPARE(users->State(), CDataSetState::Edit);
    users->Post();
    QCOMPARE(m_app->value("SELECT BsUserName FROM BsUser WHERE BsUserId = ?", {id}).toString(),
             QStringLiteral("Neumann-Berg"));
    QCOMPARE(m_app->value("SELECT BsUserPassword FROM BsUser WHERE BsUserId = ?", {id}).toString(),
             storedPassword);
    QVERIFY2(form->edtPassword->text().isEmpty(), qPrintable(form->edtPassword->text()));

    // Lock: the active box cleared.
    form->chkActive->click();
    QCOMPARE(users->State(), CDataSetState::Edit);
    users->Post();
    QCOMPARE(m_app->value("SELECT BsUserActive FROM BsUser WHERE BsUserId = ?", {id}).toInt(), 0);
    QVERIFY(!form->chkActive->isChecked());
    QCOMPARE(users->FieldByName(QStringLiteral("ActiveDesc")).AsString(), QStringLiteral("Nein"));
}

void TestFrmBsUser::onlyEmployeesListed()
{
    TFrmBsUser *form = createForm(VxTestDatabases::SQLite);
    BsUser *users = form->UserTable();
    QStringList logins;
    for (users->First(); !users->Eof(); users->Next())
        logins << users->FieldByName(UserLogin).AsString();
    logins.sort();
    QCOMPARE(logins, (QStringList{"kschulz", "mmueller"}));
    // A query on the form does not lift the restriction.
    users->ClearConditions();
    users->Reopen();
    QCOMPARE(users->RecordCount(), 2);
    // The overview shows the yes/no text of the active flag, from the seed rows a fresh
    // database gets (the test inserts none).
    QVERIFY(form->OverviewPageControl());
    QVERIFY(users->Locate(UserLogin, QStringLiteral("kschulz")));
    QCOMPARE(users->FieldByName(QStringLiteral("ActiveDesc")).AsString(), QStringLiteral("Nein"));
    QVERIFY(users->Locate(UserLogin, QStringLiteral("mmueller")));
    QCOMPARE(users->FieldByName(QStringLiteral("ActiveDesc")).AsString(), QStringLiteral("Ja"));
}

// A login another user has, or no password: the post is refused with the German message and
// the typed user stays in the form.
void TestFrmBsUser::refusedUserKeepsInsertState()
{
    TFrmBsUser *form = createForm(VxTestDatabases::SQLite);
    BsUser *users = form->UserTable();
    users->Append();
    QTest::keyClicks(form->edtLogin, QStringLiteral("mmueller"));
    // Returns the refusal's message, or a marker that makes an unexpected successful post visible
    // in the comparison.
    const auto refusal = [users]() -> QString {
        try {
            users->Post();
        } catch (const VxError &error) {
            return error.message();
        }
        return QStringLiteral("(posted)");
    };
    // Both the login and the password are wrong here, yet the login refusal comes first; only
    // after a new login does the password refusal appear.
    QCOMPARE(refusal(), QStringLiteral("Ein Benutzer mit dem Login mmueller existiert bereits"));
    QCOMPARE(users->State(), CDataSetState::Insert);
    form->edtLogin->selectAll();
    QTest::keyClicks(form->edtLogin, QStringLiteral("lneu"));
    QCOMPARE(refusal(), QStringLiteral("Ein leeres Passwort ist nicht zulässig. Bitte geben Sie "
                                       "ein Passwort ein."));
    QCOMPARE(users->State(), CDataSetState::Insert);
    QCOMPARE(form->edtLogin->text(), QStringLiteral("lneu"));
    users->Cancel();
    // Only the three seeded rows remain after the refused inserts and the cancel.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM BsUser").toInt(), 3);
}

void TestFrmBsUser::printDocument_data()
{
    QTest::addColumn<bool>("overview");
    QTest::addColumn<QString>("golden");
    QTest::newRow("record of the current user") << false << "bsuser-record";
    QTest::newRow("overview as grid") << true << "bsuser-grid";
}

// Widths of the overview columns fixed, so that BREITE does not follow the screen.
static void fixOverviewWidths(TFrmBsUser *form)
{
    CDbGrid *grid = form->OverviewGrid();
    QHeaderView *header = grid->horizontalHeader();
    const QList<int> widths{80, 120, 120, 80};
    for (int visual = 0, n = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            header->resizeSection(logical, widths.value(n++, 50));
    }
}

void TestFrmBsUser::printDocument()
{
    QFETCH(bool, overview);
    QFETCH(QString, golden);
    TFrmBsUser *form = createForm(VxTestDatabases::SQLite);
    BsUser *users = form->UserTable();
    // A local sort by login fixes the row order, so the printed XML matches the golden file.
    users->SortLocally(UserLogin);
    QVERIFY(users->Locate(UserLogin, QStringLiteral("mmueller")));
    QVERIFY(form->OverviewPageControl());
    form->SetActivePage(overview ? 0 : 1);
    fixOverviewWidths(form);
    QString xml;
    form->GetPrintXml(xml);
    // With VX_WRITE_GOLDEN set, the expected file is rewritten first, so the comparison then holds
    // by construction.
    if (qEnvironmentVariableIsSet("VX_WRITE_GOLDEN")) {
        QFile out(QFINDTESTDATA("data/" + golden + "/expected.xml"));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(xml.toUtf8());
    }
    QCOMPARE(xml, this->golden(golden));
}

void TestFrmBsUser::printedThroughFop_data()
{
    printDocument_data();
}

void TestFrmBsUser::printedThroughFop()
{
    QFETCH(bool, overview);
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor installed");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext not installed");
    TFrmBsUser *form = createForm(VxTestDatabases::SQLite);
    BsUser *users = form->UserTable();
    users->SortLocally(UserLogin);
    QVERIFY(users->Locate(UserLogin, QStringLiteral("mmueller")));
    form->SetActivePage(overview ? 0 : 1);
    fixOverviewWidths(form);
    // The busy window shows while FOP renders (seconds for a long document) and goes with it.
    const auto busyTexts = [] {
        QStringList texts;
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *busy = qobject_cast<TFrmAnimateHalvenwerk *>(widget);
            if (busy && busy->isVisible())
                texts << busy->findChild<QLabel *>(QStringLiteral("lblPrg"))->text();
        }
        return texts;
    };
    QStringList shownWhilePrinting;
    QTimer watch;
    // Polls every 10 ms. The timer fires only while the print processes events, so the busy text
    // is seen only if it shows during the run.
    connect(&watch, &QTimer::timeout, [&] { shownWhilePrinting << busyTexts(); });
    watch.start(10);
    PrintForm(form);
    watch.stop();
    QVERIFY(shownWhilePrinting.contains(TFrmBase::PrintBusyText));
    // After printing, no busy window may still be visible.
    QCOMPARE(busyTexts(), QStringList());
    QCOMPARE(m_opened.size(), 1);
    const QString pdf = m_opened.first().toLocalFile();
    QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("TFrmBsUser.pdf"));
    QVERIFY2(QFileInfo(pdf).permissions().testFlag(QFileDevice::ReadOwner), qPrintable(pdf));
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // Both kinds of print must fit on one page.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))), qPrintable(info));
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("Benutzerverwaltung")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("mmueller")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Müller")), qPrintable(text));
    // The overview prints every listed user and the column titles. The record print shows the
    // current user's role and no other user.
    if (overview) {
        QVERIFY2(text.contains(QStringLiteral("kschulz")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Vorname")), qPrintable(text));
    } else {
        QVERIFY2(text.contains(QStringLiteral("Sachbearbeitung")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("kschulz")), qPrintable(text));
    }
    // A second print does not overwrite the first PDF.
    PrintForm(form);
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(QFileInfo(m_opened.last().toLocalFile()).fileName(),
             QStringLiteral("0_TFrmBsUser.pdf"));
}

VX_APPLICATION_TEST_MAIN(TestFrmBsUser)

#include "tst_tfrmbsuser.moc"
