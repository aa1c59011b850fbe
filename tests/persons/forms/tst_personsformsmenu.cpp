// The persons module's forms open from the main menu items that name them, also after a lost
// session.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CSideBar.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "VxModalDriver.h"
#include "VxOwnMariaDbServer.h"
#include "VxSideBarSteps.h"
#include "VxSqlTestHelpers.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxParameter.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"
#include "persons/forms/TFrmVxStammdatenConfig.h"
#include "persons/forms/TFrmVxWhrg.h"
#include "users/CUserRights.h"

#include <QAction>
#include <QHeaderView>
#include <QListWidget>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// Rights for one component only.
class OneFormRights : public CRightsProvider
{
public:
    OneFormRights(QString component, int value) : m_component(std::move(component)), m_value(value)
    {
    }
    CAuthRight GetAuthRight(const QString &component) const override
    {
        if (component.compare(m_component, Qt::CaseInsensitive) != 0)
            return {};
        return {true, m_value};
    }

private:
    QString m_component;
    int m_value;
};

} // namespace

class TestPersonsFormsMenu : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void formOpensFromItsMenuItem_data();
    void formOpensFromItsMenuItem();
    void formsOpenAfterALostSession_data();
    void formsOpenAfterALostSession();
    void firstActionAfterALostSession_data();
    void firstActionAfterALostSession();
    void cleanupTestCase() { m_server.reset(); }

private:
    std::unique_ptr<PersonsFormsFixture> m_app;
    QPointer<TFrmVxMain> m_main;
    std::unique_ptr<VxOwnMariaDbServer> m_server; // for the row that stops a server
};

void TestPersonsFormsMenu::cleanup()
{
    delete m_main.data();
    m_app.reset();
}

void TestPersonsFormsMenu::formOpensFromItsMenuItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("caption");
    QTest::newRow("master data") << "mnuStammdaten"
                                 << "TFrmVxStammdatenConfig"
                                 << "Stammdaten";
    QTest::newRow("parameters") << "mnuParameter"
                                << "TFrmVxParameter"
                                << "Parameterverwaltung";
    QTest::newRow("currencies") << "mnuWaehrungen"
                                << "TFrmVxWhrg"
                                << "Währungen - Euro";
}

void TestPersonsFormsMenu::formOpensFromItsMenuItem()
{
    QFETCH(QString, item);
    QFETCH(QString, formClass);
    QFETCH(QString, caption);
    m_app = std::make_unique<PersonsFormsFixture>(VxTestDatabases::SQLite);
    SetRightsProvider(
        std::make_unique<OneFormRights>(formClass, AuthRight::Read | AuthRight::Write));
    // The master-data editor shows its first definition, whose table is not in this database.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *action = m_main->findChild<QAction *>(item);
    QVERIFY(action);
    QVERIFY(action->isVisible());
    m_main->actMenuItemsExecute(action);
    // Shown once the event loop runs: answered here, not in a later test.
    if (item == QStringLiteral("mnuStammdaten"))
        QTRY_VERIFY(ok.shown());
    TFrmBase *form = m_main->ActiveChild();
    QVERIFY(form);
    QCOMPARE(form->ClassName(), formClass);
    QCOMPARE(form->windowTitle(), caption);
    // Write without delete: no delete on the form's table.
    CClientDataSet *data = form->CurrentSource() ? form->CurrentSource()->DataSet() : nullptr;
    if (auto *table = qobject_cast<CDbTable *>(data))
        QVERIFY(!table->IsAllowed(DbTableAction::Delete));
    // Without a right on the form the item is hidden.
    delete m_main.data();
    SetRightsProvider(
        std::make_unique<OneFormRights>(QStringLiteral("TFrmBsUser"), AuthRight::All));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    QVERIFY(!m_main->findChild<QAction *>(item)->isVisible());
}

namespace {

// The forms of the main window's tool bar with their buttons, and two more forms.
const QList<std::pair<QString, QString>> GrantedForms{
    {"TFrmVxStammdatenConfig", "tbtnStammdaten"},
    {"TFrmVxPerson", "tbtnPerson"},
    {"TFrmVxBenutzerWVL", "tbtnWiedervorlagen"},
    {"TFrmVxPersFinanzanlagen", "tbtnFinanzanlagen"},
    {"TFrmVxPersAuswertungen", "tbtnAuswertungen"},
    {"TFrmVxAbfragen", "tbtnAbfragen"},
    {"TFrmVxPersNotizen", QString()},
    {"TFrmVxParameter", QString()},
};

// The names of the tool bar buttons shown.
QStringList shownButtons(TFrmVxMain *main)
{
    QStringList shown;
    for (const auto &[form, button] : GrantedForms)
        if (auto *tool = main->findChild<QToolButton *>(button);
            tool && main->ToolButtonShown(tool))
            shown << button;
    return shown;
}

} // namespace

void TestPersonsFormsMenu::formsOpenAfterALostSession_data()
{
    QTest::addColumn<QString>("outage");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("session killed") << "killed";
    QTest::newRow("idle timeout") << "timed out";
    QTest::newRow("server stopped") << "stopped";
}

// The rights are read again at every opening. After a lost session (killed, ended by the
// server's idle timeout) the opening reads them on a new session and opens; with the server
// stopped, an opening whose reading fails is refused with the message of the failure, and the
// one after the server's start, from the menu or from a form's side bar, reads them again and
// opens. The logged-in user stays who writes rows and keeps every tool bar button, and
// a right withdrawn meanwhile is refused.
void TestPersonsFormsMenu::formsOpenAfterALostSession()
{
    QFETCH(QString, outage);
    const bool stopped = outage == QStringLiteral("stopped");
    VxScopedEnv env;
    if (stopped)
        QVERIFY2(VxOwnMariaDbServer::use(m_server, env), qPrintable(m_server->log()));
    PersonFormFixture app(VxTestDatabases::MariaDB);
    const auto serverUp = qScopeGuard([this] {
        if (m_server && !m_server->running())
            m_server->start();
    });
    // Role 1 has every right on the forms above; user 7 has the role.
    QStringList rows{"INSERT INTO BsAuthRole (BsAuthRoleId, BsAuthRoleName) VALUES (1, 'Berater')",
                     "UPDATE BsUser SET BsUserRoleId = 1 WHERE BsUserId = 7",
                     "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                     "(1, 'Schulz', 'Bernd')"};
    for (qsizetype i = 0; i < GrantedForms.size(); ++i)
        rows << QStringLiteral("INSERT INTO BsAuthComponent (BsAuthCompId, BsAuthCompName) "
                               "VALUES (%1, '%2')")
                    .arg(901 + i)
                    .arg(GrantedForms[i].first)
             << QStringLiteral("INSERT INTO BsAuthKey (BsAuthRoleId, BsAuthCompId, BsAuthValue) "
                               "VALUES (1, %1, 30)")
                    .arg(901 + i);
    QVERIFY(app.exec(rows));
    auto user = std::make_unique<BsUser>();
    user->OpenById(PersonsFormsFixture::UserId);
    GetAppManager()->SetCurrentUser(std::move(user));
    SetRightsProvider(std::make_unique<CUserRights>());

    QPointer<TFrmVxMain> main = VxMainWindow::createActive();
    const auto closeMain = qScopeGuard([&main] { delete main.data(); });
    QVERIFY(main);
    QStringList allButtons;
    for (const auto &[form, button] : GrantedForms)
        if (!button.isEmpty())
            allButtons << button;
    QCOMPARE(shownButtons(main), allButtons);
    auto *followUps =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(main, "mnuWiedervorlagen"));
    QVERIFY(followUps);
    // Withdrawn by the administrator meanwhile.
    QVERIFY(app.exec({"DELETE FROM BsAuthKey WHERE BsAuthCompId = 908"}));
    const auto loseSession = [this, &app, &outage] {
        if (outage == QStringLiteral("killed"))
            return app.killSession();
        if (outage == QStringLiteral("timed out"))
            return app.timeOutSession();
        return m_server->stop();
    };
    // The opening by the action is refused with a message about the database, never with the
    // one about a missing right; with the server stopped, refused again until it runs.
    const auto refused = [this, stopped](const std::function<void()> &open) {
        for (int opening = 0; opening < (stopped ? 2 : 1); ++opening) {
            VxMessageBoxAnswer ok(QMessageBox::Ok);
            open();
            QCOMPARE(ok.count(), 1);
            QVERIFY2(ok.text().contains(QStringLiteral("Datenbank")), qPrintable(ok.text()));
        }
        if (stopped)
            QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    };

    QVERIFY(loseSession());
    if (stopped) {
        refused([&main] { VxMainWindow::openFromMenu(main, "mnuPerson"); });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!main->findChild<TFrmVxPerson *>());
    }
    TFrmVxPerson *person = nullptr;
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        person = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(main, "mnuPerson"));
        QVERIFY2(person, qPrintable(none.text()));
    }
    QCOMPARE(shownButtons(main), allButtons);
    QCOMPARE(GetAppManager()->GetUserId(), PersonsFormsFixture::UserId);
    QCOMPARE(GetAppManager()->IsUserEmployee(), 1);

    // The same from the person form's side bar.
    QTRY_COMPARE(person->PersonTable()->RecordCount(), 1);
    QVERIFY(loseSession());
    if (stopped) {
        refused([person] {
            VxClickSideBarCaption(person->sbrPersonLinks, QStringLiteral("Notizen / Kontakte"));
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!main->findChild<TFrmVxPersNotizen *>());
    }
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        VxClickSideBarCaption(person->sbrPersonLinks, QStringLiteral("Notizen / Kontakte"));
        QVERIFY2(!none.shown(), qPrintable(none.text()));
        QVERIFY(main->findChild<TFrmVxPersNotizen *>());
    }

    // A follow-up created in the follow-up form opened before carries the user.
    followUps->BringToFront();
    QCOMPARE(main->ActiveChild(), followUps);
    QTest::mouseClick(main->tbtnNew, Qt::LeftButton);
    followUps->edtDatumVon->setFocus();
    QTest::keyClicks(followUps->edtDatumVon, QStringLiteral("01.06.2027"));
    followUps->edtBetreff->setFocus();
    QTest::keyClicks(followUps->edtBetreff, QStringLiteral("Rueckruf"));
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main->tbtnPost, Qt::LeftButton);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(app.value("SELECT VxBenutzerWVLUserId FROM VxBenutzerWVL WHERE "
                       "VxBenutzerWVLBetreff = 'Rueckruf'")
                 .toInt(),
             PersonsFormsFixture::UserId);

    // The right withdrawn meanwhile is refused, and its item hidden.
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        main->actMenuItemsExecute(main->findChild<QAction *>(QStringLiteral("mnuParameter")));
        QCOMPARE(ok.text(), TFrmBase::NoRightText);
        QVERIFY(!main->findChild<TFrmVxParameter *>());
    }
    QVERIFY(!main->findChild<QAction *>(QStringLiteral("mnuParameter"))->isVisible());
    QCOMPARE(shownButtons(main), allButtons);
}

void TestPersonsFormsMenu::firstActionAfterALostSession_data()
{
    QTest::addColumn<QString>("outage");
    QTest::addColumn<QString>("action");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    for (const char *outage : {"killed", "restarted"})
        for (const char *action :
             {"opening the person form", "Vor", "sorting", "Ändern", "side-bar link", "Speichern"})
            QTest::addRow("%s: %s", outage, action) << outage << QString::fromUtf8(action);
}

// The first click after the server ended the session (a KILL, a restart of the server) works
// as the second does, without a word: its reads run again on a new session (opening a form,
// "Vor", sorting the overview by a title, "Ändern", a side-bar link, and "Speichern", whose
// first statement reads the person as stored before the unit's statements follow).
void TestPersonsFormsMenu::firstActionAfterALostSession()
{
    QFETCH(QString, outage);
    QFETCH(QString, action);
    const bool restart = outage == QStringLiteral("restarted");
    VxScopedEnv env;
    if (restart)
        QVERIFY2(VxOwnMariaDbServer::use(m_server, env), qPrintable(m_server->log()));
    PersonFormFixture app(VxTestDatabases::MariaDB);
    const auto serverUp = qScopeGuard([this] {
        if (m_server && !m_server->running())
            m_server->start();
    });
    QVERIFY(app.addPerson(1, QStringLiteral("Schulz"), QStringLiteral("Bernd")) &&
            app.addPerson(2, QStringLiteral("Weber"), QStringLiteral("Anna")));
    QPointer<TFrmVxMain> main = VxMainWindow::createActive();
    const auto closeMain = qScopeGuard([&main] { delete main.data(); });
    QVERIFY(main);
    const auto openPersons = [&main] {
        auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(main, "mnuPerson"));
        return form && QTest::qWaitFor([form] { return form->PersonTable()->RecordCount() == 2; })
                   ? form
                   : nullptr;
    };
    TFrmVxPerson *person = nullptr;
    if (action != QStringLiteral("opening the person form")) {
        person = openPersons();
        QVERIFY(person);
    }
    if (action == QStringLiteral("Speichern")) {
        QTest::mouseClick(main->tbtnEdit, Qt::LeftButton);
        QTRY_COMPARE(person->PersonTable()->State(), CDataSetState::Edit);
        person->txtName->selectAll();
        QTest::keyClicks(person->txtName, QStringLiteral("Schmitz"));
    }
    CSqlConnection &connection = app.connection();
    const quint64 session = connection.SessionNumber();
    if (restart)
        QVERIFY2(m_server->stop() && m_server->start(), qPrintable(m_server->log()));
    else
        QVERIFY(app.killSession());

    VxMessageBoxAnswer ok(QMessageBox::Ok);
    if (action == QStringLiteral("opening the person form")) {
        person = openPersons();
        QVERIFY2(person, qPrintable(ok.text()));
    } else if (action == QStringLiteral("Vor")) {
        const int before = person->PersonTable()->FieldByName("VxPersonId").AsInteger();
        QTest::mouseClick(main->tbtnNext, Qt::LeftButton);
        QTRY_VERIFY2(person->PersonTable()->FieldByName("VxPersonId").AsInteger() != before,
                     qPrintable(ok.text()));
    } else if (action == QStringLiteral("sorting")) {
        // A click on the overview's "Vorname" title: Anna Weber comes first.
        CDbGrid *grid = person->OverviewGrid();
        QVERIFY(grid);
        int column = 0;
        while (column < grid->ColumnCount() &&
               grid->ColumnFieldName(column) != QStringLiteral("VxPersonVorname"))
            ++column;
        QVERIFY(column < grid->ColumnCount());
        QHeaderView *header = grid->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                   header->height() / 2));
        QTRY_COMPARE(grid->model()->index(0, column).data().toString(), QStringLiteral("Anna"));
    } else if (action == QStringLiteral("Ändern")) {
        QTest::mouseClick(main->tbtnEdit, Qt::LeftButton);
        QTRY_COMPARE(person->PersonTable()->State(), CDataSetState::Edit);
    } else if (action == QStringLiteral("side-bar link")) {
        VxClickSideBarCaption(person->sbrPersonLinks, QStringLiteral("Notizen / Kontakte"));
        QTRY_VERIFY2(main->findChild<TFrmVxPersNotizen *>(), qPrintable(ok.text()));
    } else {
        QTest::mouseClick(main->tbtnPost, Qt::LeftButton);
        QTRY_COMPARE(person->PersonTable()->State(), CDataSetState::Browse);
        // As another program sees it: the program's own session is the one lost.
        QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
        QCOMPARE(VxQueryValue(other, "SELECT COUNT(*) FROM VxPerson WHERE VxPersonName = "
                                     "'Schmitz'")
                     .toInt(),
                 1);
    }
    QVERIFY2(!ok.shown(), qPrintable(ok.text()));
    QVERIFY(connection.SessionNumber() > session);
}

VX_APPLICATION_TEST_MAIN(TestPersonsFormsMenu)

#include "tst_personsformsmenu.moc"
