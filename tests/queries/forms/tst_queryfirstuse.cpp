// A new installation used as a new user uses it, on both databases: the main window's
// "Abfragen", a new query in the root group, "Definieren" with the shipped data base
// "Personen", two attributes entered in the grids by keys and pickers, saved by the data tool
// bar, run by "Ausführen": the result shows the persons, and nothing on the way asks for SQL.
// Its exports one after the other, while the desktop answers late about the first file.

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
#include "VxTestAppDatabase.h"
#include "queries/QueriesSchema.h"
#include "queries/VxAbfrage.h"
#include "queries/forms/TFrmVxAbfrageDef.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "queries/forms/TFrmVxAbfragen.h"
#include "table/CDbTable.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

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
    QSqlQuery add(m_app->db());
    add.prepare(QStringLiteral("INSERT INTO VxAbfrage VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &v :
         QVariantList{50, 1, QStringLiteral("Namensliste"), QueriesSchema::PersonenViewId,
                      QueryRunTest::QueryXml({{1, QStringLiteral("Name"), {{0, "Name"}}}}, {}), 1,
                      0, QVariant()})
        add.addBindValue(v);
    QVERIFY2(add.exec(), qPrintable(add.lastError().text()));

    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    auto *tree = qobject_cast<TFrmVxAbfragen *>(VxMainWindow::openFromMenu(m_main, "mnuAbfragen"));
    QVERIFY(tree);
    const auto found = tree->tvSelection->findItems(QStringLiteral("Namensliste"),
                                                    Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    tree->tvSelection->setCurrentItem(found.first());
    QTest::mouseClick(tree->cmdAbfrageAusf, Qt::LeftButton);
    auto *result = qobject_cast<TFrmVxAbfrageErgebnis *>(tree->ResultForm());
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

VX_APPLICATION_TEST_MAIN(TestQueryFirstUse)
#include "tst_queryfirstuse.moc"
