// A new installation used as a new user uses it, on both databases: the main window's
// "Abfragen", a new query in the root group, "Definieren" with the shipped data base
// "Personen", two attributes entered in the grids by keys and pickers, saved by the data tool
// bar, run by "Ausführen": the result shows the persons, and nothing on the way asks for SQL.
// Its exports one after the other, while the desktop answers late about the first file. A
// contact-history run from a query result whose notes window fails to read its notes again.

#include "../QueryRunTestDatabase.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CDocumentLauncher.h"
#include "QueryDefinitionSteps.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxModules.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSideBarSteps.h"
#include "VxTestAppDatabase.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"
#include "queries/QueriesSchema.h"
#include "queries/VxAbfrage.h"
#include "queries/forms/TFrmVxAbfrageDef.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "queries/forms/TFrmVxAbfragen.h"
#include "support/WindowMessages.h"
#include "table/CDbTable.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// "Abfragen" from the main window's menu, "Namensliste" chosen and "Ausführen": the result
// form, none when it did not open.
TFrmVxAbfrageErgebnis *runNameList(TFrmVxMain *main)
{
    auto *tree = qobject_cast<TFrmVxAbfragen *>(VxMainWindow::openFromMenu(main, "mnuAbfragen"));
    if (!tree)
        return nullptr;
    const auto found = tree->tvSelection->findItems(QStringLiteral("Namensliste"),
                                                    Qt::MatchExactly | Qt::MatchRecursive);
    if (found.size() != 1)
        return nullptr;
    tree->tvSelection->setCurrentItem(found.first());
    QTest::mouseClick(tree->cmdAbfrageAusf, Qt::LeftButton);
    return qobject_cast<TFrmVxAbfrageErgebnis *>(tree->ResultForm());
}

} // namespace

class TestQueryFirstUse : public QObject
{
    Q_OBJECT

private slots:
    void init() { QApplication::setActiveWindow(nullptr); }
    void cleanup()
    {
        delete m_main.data();
        m_app.reset();
    }
    void firstQueryDefinedAndRun_data() { VxTestDatabases::addRows(); }
    void firstQueryDefinedAndRun();
    void lateViewerAnswerTakesNoKeys();
    void contactHistoryStandsWhenTheNotesWindowFailsToReadAgain();

private:
    std::unique_ptr<VxTestAppDatabase> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestQueryFirstUse::firstQueryDefinedAndRun()
{
    QFETCH(QString, dbKind);
    ClearDbSchemas();
    RegisterVxModules();
    m_app = std::make_unique<VxTestAppDatabase>(dbKind, RegisteredDbSchemas());
    RegisterVxModules();
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) "
         "VALUES (1, 'Öztürk', 'Ayşe', '1970-05-01'), (2, 'Schäfer', 'Jan', '1985-11-30')",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrOrt, VxPersAdrStd) "
         "VALUES (1, 1, 'Köln', 1), (2, 2, 'Bonn', 1), (3, 2, 'Urlaubsort', 0)"}));

    m_main = VxMainWindow::create();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    auto *tree = qobject_cast<TFrmVxAbfragen *>(VxMainWindow::openFromMenu(m_main, "mnuAbfragen"));
    QVERIFY(tree);

    // A new query in the root group, named in place.
    tree->tvSelection->setCurrentItem(tree->tvSelection->topLevelItem(0));
    tree->UpdateMenu();
    QAction *add = tree->MenuActions()[VxAbfragenRules::AddQuery];
    QVERIFY(add->isEnabled());
    add->trigger();
    QTRY_VERIFY(QApplication::focusWidget() &&
                qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QLineEdit *name = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    name->selectAll();
    typeText(name, QStringLiteral("Jahrgänge"));
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(m_app->value("SELECT VxAbfrageName FROM VxAbfrage").toString(),
                 QStringLiteral("Jahrgänge"));

    // "Definieren": the data bases the installation ships are offered.
    QTest::mouseClick(tree->cmdAbfrageDef, Qt::LeftButton);
    auto *form = qobject_cast<TFrmVxAbfrageDef *>(tree->DefinitionForm());
    QVERIFY(form);
    QStringList bases;
    for (int i = 0; i < form->cboDatenbasis->count(); ++i)
        bases << form->cboDatenbasis->itemText(i);
    QVERIFY2(bases.contains(QStringLiteral("Personen")) &&
                 bases.contains(QStringLiteral("Kontakthistorie")),
             qPrintable(bases.join(u'|')));
    pickInCombo(form->cboDatenbasis, QStringLiteral("Personen"));
    QCOMPARE(form->Query()->GetViewId(), QueriesSchema::PersonenViewId);

    // Two attributes, each with its column, entered as the user does.
    CDbGrid *attributes = form->grdAttribute;
    attributes->setFocus();
    QTest::keyClick(attributes, Qt::Key_N, Qt::ControlModifier);
    typeInto(attributes, 0, TFrmVxAbfrageDef::ColAttrName, QStringLiteral("Name"));
    addColumnItem(form, QStringLiteral("Name"));
    // Ctrl+S saves the definition as it stands, as the tool bar's save does, and the form
    // closes; "Definieren" opens it again for the second attribute.
    VxClickGridCell(attributes, 0, TFrmVxAbfrageDef::ColAttrName);
    QTest::keyClick(attributes, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!tree->DefinitionForm());
    QTest::mouseClick(tree->cmdAbfrageDef, Qt::LeftButton);
    form = qobject_cast<TFrmVxAbfrageDef *>(tree->DefinitionForm());
    QVERIFY(form);
    attributes = form->grdAttribute;
    VxClickGridCell(attributes, 0, TFrmVxAbfrageDef::ColAttrName);
    QTest::keyClick(attributes, Qt::Key_N, Qt::ControlModifier);
    typeInto(attributes, 1, TFrmVxAbfrageDef::ColAttrName, QStringLiteral("Jahrgang"));
    addColumnItem(form, QStringLiteral("Jahrgang"));

    // Saved by the data tool bar.
    VxMessageBoxAnswer errors(QMessageBox::Ok);
    QVERIFY(m_main->tbtnPost->isEnabled());
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QTRY_VERIFY(!tree->DefinitionForm());
    QVERIFY2(!errors.shown(), qPrintable(errors.texts().join(u'|')));

    // "Ausführen": the persons with their year of birth.
    QTest::mouseClick(tree->cmdAbfrageAusf, Qt::LeftButton);
    QVERIFY2(!errors.shown(), qPrintable(errors.texts().join(u'|')));
    auto *result = qobject_cast<TFrmVxAbfrageErgebnis *>(tree->ResultForm());
    QVERIFY(result);
    QStringList rows;
    CDbTable *table = result->Result();
    for (table->First(); !table->Eof(); table->Next())
        rows << table->FieldByName(QStringLiteral("Name")).AsString() + u' ' +
                    table->FieldByName(QStringLiteral("Jahrgang")).AsString();
    rows.sort();
    QCOMPARE(rows, (QStringList{QStringLiteral("Schäfer 1985"), QStringLiteral("Öztürk 1970")}));
}

// The result's "Text", a name and Return; the desktop looks for a viewer of the text file
// while the adviser has clicked "Tabelle" and types the next name: its answer that nothing can
// show the text file takes none of those keys. Both files are written, and the answer stays
// to be read in the main window.
void TestQueryFirstUse::lateViewerAnswerTakesNoKeys()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString bin = home.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(documents) && QDir().mkpath(bin));
    // The desktop's opener: it answers "no viewer" once the test lets it.
    QFile script(bin + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nd=\"$(dirname \"$0\")\"\ntouch \"$d/asked\"\n"
                 "while [ ! -e \"$d/answer\" ]; do sleep 0.05; done\nexit 3\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    VxScopedEnv env;
    env.set("HOME", home.path().toUtf8());
    env.set("XDG_CONFIG_HOME", QByteArray());
    env.set("PATH", (bin + QStringLiteral(":/usr/bin:/bin")).toUtf8());
    CDocumentLauncher::SetOpener({});

    ClearDbSchemas();
    RegisterVxModules();
    m_app = std::make_unique<VxTestAppDatabase>(VxTestDatabases::SQLite, RegisteredDbSchemas());
    RegisterVxModules();
    QVERIFY(m_app->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Öztürk'), "
                         "(2, 'Schäfer')"}));
    const QString notWritten = QueryRunTest::AddNameList(m_app->db());
    QVERIFY2(notWritten.isEmpty(), qPrintable(notWritten));

    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    TFrmVxAbfrageErgebnis *result = runNameList(m_main);
    QVERIFY(result);
    QTRY_COMPARE(m_main->ActiveChild(), result);

    VxModalDriver driver;
    driver.add("QFileDialog",
               [](QWidget *w) { VxTypeFileNameWhereOffered(w, QStringLiteral("liste"), nullptr); });
    QTest::mouseClick(result->cmdTextExport, Qt::LeftButton);
    QVERIFY(driver.done());
    QVERIFY(QFile::exists(documents + QStringLiteral("/liste.txt")));
    QTRY_VERIFY(QFile::exists(bin + QStringLiteral("/asked")));

    // The keyboard: each key goes to the window that has the focus when it is pressed. The
    // name is typed once the desktop's answer is in (a notice line or a box).
    const auto answered = [] {
        for (QWidget *w : QApplication::allWidgets()) {
            if (!w->isVisible())
                continue;
            if (qobject_cast<QMessageBox *>(w) || w->objectName() == QLatin1String("lblLateNotice"))
                return true;
        }
        return false;
    };
    QTimer typist;
    typist.setInterval(20);
    connect(&typist, &QTimer::timeout, &typist, [&typist, answered] {
        if (!answered())
            return;
        typist.stop();
        for (const char key : QByteArray("tabelle"))
            QTest::keyClick(QGuiApplication::focusWindow(), key);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    });
    driver.add("QFileDialog", [&](QWidget *w) {
        auto *name = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QTRY_VERIFY(name->hasFocus());
        QFile answer(bin + QStringLiteral("/answer"));
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.close();
        typist.start();
    });
    QVERIFY(m_main->tbtnXls->isEnabled());
    QTest::mouseClick(m_main->tbtnXls, Qt::LeftButton);
    QVERIFY(driver.done());
    QVERIFY(QFile::exists(documents + QStringLiteral("/tabelle.xlsx")));

    // The answer is there to be read, in the main window.
    auto *notice = m_main->findChild<QLabel *>(QStringLiteral("lblLateNotice"));
    QVERIFY(notice && notice->isVisible());
    QVERIFY2(notice->text().startsWith(
                 QStringLiteral("Die Datei „liste.txt“ kann nicht angezeigt werden")),
             qPrintable(notice->text()));
    QTest::mouseClick(m_main->findChild<QToolButton *>(QStringLiteral("btnCloseLateNotice")),
                      Qt::LeftButton);
    QTRY_VERIFY(!notice->isVisible());
}

namespace {

// Arms the cutter when the main window is asked to tell the notes forms of new notes: the
// session is lost at the open notes window's reading, after the run's own work.
class CutWhenNotesFormsAreTold : public QObject
{
public:
    CutWhenNotesFormsAreTold(QWidget *main, VxSessionCutter &cutter)
        : m_main(main), m_cutter(cutter)
    {
        main->installEventFilter(this);
    }
    ~CutWhenNotesFormsAreTold() override { m_main->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_main && event->type() == WindowMessageType(WM_FORMSNOTIFY) &&
            static_cast<CFormsMapNotify *>(event)->ClassName() ==
                QLatin1String("TFrmVxPersNotizen")) {
            // The server stays away for the re-read: a read that merely lost its session would
            // run again on a new one.
            m_cutter.refuseSessionsAfterCut();
            m_cutter.cutAt("FROM VxPersNotiz");
            m_main->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget *m_main;
    VxSessionCutter &m_cutter;
};

} // namespace

// "Kontakthistorie" in a query result of two persons while the notes window of one of them is
// open, the session lost where that window reads its notes again: the run's own word stands
// (both notes are stored), the notes window keeps its note, its person and its commands, and
// the next run brings it up to date.
void TestQueryFirstUse::contactHistoryStandsWhenTheNotesWindowFailsToReadAgain()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    ClearDbSchemas();
    RegisterVxModules();
    m_app = std::make_unique<VxTestAppDatabase>(VxTestDatabases::MariaDB, RegisteredDbSchemas());
    RegisterVxModules();
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
         "(1, 'Öztürk', 'Ayşe'), (2, 'Schäfer', 'Jan')",
         "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, VxPersNotizBetreff, "
         "VxPersNotizDatum) VALUES (900, 1, 'Erstgespräch', '2026-01-05 00:00:00')"}));
    const QString notWritten = QueryRunTest::AddNameList(m_app->db());
    QVERIFY2(notWritten.isEmpty(), qPrintable(notWritten));
    // Read as another adviser reads it: the program's own session is the one lost.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto notesOf = [&other](int person) {
        return VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM VxPersNotiz WHERE "
                                                  "VxPersNotizPersId = %1")
                                       .arg(person))
            .toInt();
    };

    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    // The notes of the first person, opened from the person form's side bar.
    auto *person = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    QVERIFY(person);
    QTRY_COMPARE(person->PersonTable()->RecordCount(), 2);
    QCOMPARE(person->PersonTable()->FieldByName(QStringLiteral("VxPersonId")).AsInteger(), 1);
    VxClickSideBarCaption(person->sbrPersonLinks, QStringLiteral("Notizen / Kontakte"));
    QPointer<TFrmVxPersNotizen> notes = m_main->findChild<TFrmVxPersNotizen *>();
    QVERIFY(notes);
    CDbTable *noteRows = qobject_cast<CDbTable *>(notes->CurrentSource()->DataSet());
    QVERIFY(noteRows);
    QCOMPARE(noteRows->RecordCount(), 1);
    const QString notesTitle = notes->windowTitle();
    QVERIFY2(notesTitle.contains(QStringLiteral("Öztürk")), qPrintable(notesTitle));

    TFrmVxAbfrageErgebnis *result = runNameList(m_main);
    QVERIFY(result);
    QCOMPARE(result->Result()->RecordCount(), 2);

    // The run: the user names the entry and takes it over; the run ends with its word.
    const auto run = [result](QStringList &told) {
        VxModalDriver driver;
        answerContactHistory(driver, QStringLiteral("Rundschreiben"));
        VxMessageBoxAnswer ok({QMessageBox::Ok, QMessageBox::Ok});
        QTest::mouseClick(result->cmdKontakthistorie, Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QCoreApplication::processEvents();
        told = ok.texts();
        QVERIFY2(driver.done(), qPrintable(told.join(u'|')));
    };
    const QStringList twoWritten{TFrmVxAbfrageErgebnis::NotesWrittenText(2)};
    QStringList told;
    {
        CutWhenNotesFormsAreTold cut(m_main, cutter);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("window TFrmVxPersNotizen not "
                                                               "brought up to date")));
        run(told);
    }
    cutter.disarm();
    cutter.refuseSessions(false);
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(told, twoWritten);
    QCOMPARE(notesOf(1), 2);
    QCOMPARE(notesOf(2), 1);
    // The notes window as it was: its note, its person and its commands.
    QVERIFY(notes);
    QVERIFY(noteRows->Active());
    QCOMPARE(noteRows->RecordCount(), 1);
    QCOMPARE(notes->windowTitle(), notesTitle);
    notes->BringToFront();
    QTRY_COMPARE(m_main->ActiveChild(), notes.data());
    QVERIFY(m_main->tbtnNew->isEnabled());
    QVERIFY(m_main->tbtnEdit->isEnabled());

    // The next run brings the notes window up to date. The session is taken again first, as
    // the program's next statement takes it: how the first read after a lost session fares is
    // not this test's matter.
    m_app->connection().RestoreSession();
    result->BringToFront();
    QTRY_COMPARE(m_main->ActiveChild(), result);
    run(told);
    QCOMPARE(told, twoWritten);
    QCOMPARE(notesOf(1), 3);
    QCOMPARE(noteRows->RecordCount(), 3);
    QCOMPARE(notes->windowTitle(), notesTitle);
}

VX_APPLICATION_TEST_MAIN(TestQueryFirstUse)
#include "tst_queryfirstuse.moc"
