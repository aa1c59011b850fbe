// What leaves the program from the person window ("Drucken", "Tabelle", a letter, the export
// link) after another adviser changed the person shown since the window read it: the person is
// read by key first, and what leaves carries what is stored, as the window then shows it. A
// person deleted meanwhile, or no longer found by the window's search, is told, and nothing
// leaves.
#include "../../evaluations/forms/SourcePrintSheets.h"
#include "CDbEdit.h"
#include "CDbToolButton.h"
#include "CExecWordEvent.h"
#include "CFormRegistry.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFileText.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSideBarSteps.h"
#include "VxSqlTestHelpers.h"
#include "persons/forms/TFrmVxPerson.h"
#include "print/CPrintRunner.h"
#include "table/CDbTable.h"

#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

namespace HandedOut {

bool canPrint()
{
    return !CPrintRunner::FindXslFoProcessor().isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace HandedOut

// Stands in for the export window the link "Schnittstellen (Export)" opens: notes the name the
// person window hands it.
class HandedOutExportStandIn : public TFrmBase
{
    Q_OBJECT
public:
    explicit HandedOutExportStandIn(QWidget *owner = nullptr) : TFrmBase(owner) {}
    Q_INVOKABLE void SetPersonName(const QString &name) { handed << name; }
    Q_INVOKABLE void SetPersonFirstName(const QString &) {}
    Q_INVOKABLE void SetPersonId(int) {}
    static inline QStringList handed;
};

using namespace HandedOut;

class TestHandedOutAsStored : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void carriesWhatIsStored_data();
    void carriesWhatIsStored();
    void personGoneMeanwhile_data();
    void personGoneMeanwhile();

private:
    // The database of the kind (on MariaDB behind the cutter, which counts the commands), the
    // persons Schmidt, Schulz and Weber, and the person window opened from the menu; none where
    // that failed.
    TFrmVxPerson *openPersons(const QString &dbKind);
    // The command as the user gives it, its boxes answered "OK": their texts. What left the
    // window (the file shown, the letter's value, the name handed on) goes to m_handed.
    QStringList give(TFrmVxPerson *form, const QString &command);

    std::optional<VxSessionCutter> m_cutter;
    std::unique_ptr<VxScopedEnv> m_env;
    std::unique_ptr<PersonFormFixture> m_app;
    QPointer<TFrmVxMain> m_main;
    QSqlDatabase m_other;
    QStringList m_handed;
    std::unique_ptr<QTemporaryDir> m_exports;
    std::unique_ptr<SourcePrintSheets> m_sheets;
};

void TestHandedOutAsStored::init()
{
    m_sheets = std::make_unique<SourcePrintSheets>();
    m_exports = std::make_unique<QTemporaryDir>();
    CPrintRunner::SetOpener([this](const QUrl &url, const CPrintRunner::Shown &shown) {
        m_handed << VxFileText(url.toLocalFile());
        shown(true);
    });
    TFrmVxMain::SetLetterGenerator([this](TFrmBase *, const VxFrmNotifyExecWrd &request) {
        Variant occupation;
        request.valueCallback(QStringLiteral("VxPersonBeruf"), occupation);
        m_handed << occupation.toString();
    });
    HandedOutExportStandIn::handed.clear();
    RegisterFormClass<HandedOutExportStandIn>(QStringLiteral("TFrmVxSStExport"));
}

void TestHandedOutAsStored::cleanup()
{
    {
        VxMessageBoxAnswer close(QList<QMessageBox::StandardButton>{});
        QCoreApplication::processEvents();
    }
    delete m_main.data();
    CPrintRunner::SetOpener({});
    TFrmVxMain::SetLetterGenerator({});
    UnregisterFormClass(QStringLiteral("TFrmVxSStExport"));
    m_other = QSqlDatabase();
    m_app.reset();
    m_env.reset();
    m_cutter.reset();
    m_handed.clear();
    m_exports.reset();
    m_sheets.reset();
}

TFrmVxPerson *TestHandedOutAsStored::openPersons(const QString &dbKind)
{
    if (dbKind == VxTestDatabases::MariaDB) {
        m_cutter.emplace();
        m_env = std::make_unique<VxScopedEnv>();
        m_cutter->connectTestsHere(*m_env);
    }
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    if (!m_app->addPerson(1, QStringLiteral("Schulz"), QStringLiteral("Bernd")) ||
        !m_app->addPerson(2, QStringLiteral("Weber"), QStringLiteral("Anna")) ||
        !m_app->addPerson(3, QStringLiteral("Schmidt"), QStringLiteral("Carla")))
        return nullptr;
    m_other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    m_main = VxMainWindow::createActive();
    if (!m_main)
        return nullptr;
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
    if (!form || !QTest::qWaitFor([form] { return form->PersonTable()->RecordCount() == 3; }))
        return nullptr;
    return form;
}

QStringList TestHandedOutAsStored::give(TFrmVxPerson *form, const QString &command)
{
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main))
        return {QStringLiteral("(the main window did not become active)")};
    VxMessageBoxAnswer boxes(QMessageBox::Ok);
    if (command == QStringLiteral("Drucken")) {
        QTest::mouseClick(m_main->tbtnPrint, Qt::LeftButton);
    } else if (command == QStringLiteral("Tabelle")) {
        VxModalDriver driver;
        const QString file = QDir(m_exports->path()).filePath(QStringLiteral("Person"));
        driver.add("QFileDialog", [file](QWidget *window) { VxChooseFileInDialog(window, file); });
        QTest::mouseClick(m_main->tbtnXls, Qt::LeftButton);
    } else {
        VxClickSideBarCaption(form->sbrPersonLinks, command);
        m_handed << HandedOutExportStandIn::handed;
        HandedOutExportStandIn::handed.clear();
    }
    return boxes.texts();
}

void TestHandedOutAsStored::carriesWhatIsStored_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected"); // in what leaves the window
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: Drucken", qPrintable(kind))
            << kind << QStringLiteral("Drucken") << QStringLiteral("Tischlerin");
        QTest::addRow("%s: Tabelle", qPrintable(kind))
            << kind << QStringLiteral("Tabelle") << QStringLiteral("Tischlerin");
        QTest::addRow("%s: Anschreiben", qPrintable(kind))
            << kind << QStringLiteral("Anschreiben / Dokument erzeugen")
            << QStringLiteral("Tischlerin");
        QTest::addRow("%s: Schnittstellen (Export)", qPrintable(kind))
            << kind << QStringLiteral("Schnittstellen (Export)") << QStringLiteral("Schulz-Berg");
    }
}

// "Person" lists Schmidt, Schulz and Weber; Schulz shown. The other adviser changes his
// occupation to "Tischlerin" and his name to "Schulz-Berg". The command hands out what is stored,
// and the window shows it afterwards. "Drucken" on MariaDB costs one statement more than its own:
// the read of the person.
void TestHandedOutAsStored::carriesWhatIsStored()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    if (command == QStringLiteral("Drucken") && !canPrint())
        QSKIP("no XSL-FO processor or no pdftotext installed");
    TFrmVxPerson *form = openPersons(dbKind);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QVERIFY(person->Locate(QStringLiteral("VxPersonId"), 1));
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulz"));
    QCOMPARE(form->txtBeruf->text(), QString());
    QVERIFY(VxExecAll(m_other, {"UPDATE VxPerson SET VxPersonBeruf = 'Tischlerin', VxPersonName = "
                                "'Schulz-Berg' WHERE VxPersonId = 1"}));

    if (m_cutter)
        m_cutter->resetCommands();
    const QStringList told = give(form, command);
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(m_handed.size(), 1);
    QVERIFY2(m_handed.first().contains(expected), qPrintable(m_handed.first()));
    QCOMPARE(form->txtBeruf->text(), QStringLiteral("Tischlerin"));
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulz-Berg"));
    if (m_cutter && command == QStringLiteral("Drucken")) {
        const VxSessionCutter::Commands sent = m_cutter->commands();
        // The person's read by key, one text statement, and the print's own text of
        // "Ansprache" (prepared: prepare, reset, run).
        QVERIFY2(sent.query == 1 && sent.roundTrips() <= 4, qPrintable(sent.text()));
    }
}

void TestHandedOutAsStored::personGoneMeanwhile_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("change"); // the other adviser's
    const QString deleted = QStringLiteral("DELETE FROM VxPerson WHERE VxPersonId = 1");
    const QString renamed =
        QStringLiteral("UPDATE VxPerson SET VxPersonName = 'Kraus' WHERE VxPersonId = 1");
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const QString &command :
             {QStringLiteral("Drucken"), QStringLiteral("Anschreiben / Dokument erzeugen")}) {
            QTest::addRow("%s: %s, deleted", qPrintable(kind), qPrintable(command))
                << kind << command << deleted;
            QTest::addRow("%s: %s, no longer found by the search", qPrintable(kind),
                          qPrintable(command))
                << kind << command << renamed;
        }
}

// "Person", "Filter", "Name" Sch*, "Ausführen": Schmidt and Schulz; Schulz shown. The other
// adviser deletes Schulz, or renames him so that the search no longer finds him: the command says
// so, nothing leaves the window, and the window shows what the search finds.
void TestHandedOutAsStored::personGoneMeanwhile()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, command);
    QFETCH(QString, change);
    if (command == QStringLiteral("Drucken") && !canPrint())
        QSKIP("no XSL-FO processor or no pdftotext installed");
    TFrmVxPerson *form = openPersons(dbKind);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    QTest::mouseClick(m_main->tbtnFilter, Qt::LeftButton);
    QTRY_VERIFY(person->QueryMode());
    form->txtName->setFocus();
    QTest::keyClicks(form->txtName, QStringLiteral("Sch*"));
    QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
    QTRY_VERIFY(!person->QueryMode());
    QCOMPARE(person->RecordCount(), 2);
    QVERIFY(person->Locate(QStringLiteral("VxPersonId"), 1));
    QCOMPARE(form->txtName->text(), QStringLiteral("Schulz"));
    QVERIFY(VxExecAll(m_other, {change}));

    const QStringList told = give(form, command);
    QCOMPARE(told, QStringList{CDbTable::RecordLeftSearchMessage(CDbTable::RecordCommand::Other)});
    QCOMPARE(m_handed, QStringList());
    QCOMPARE(person->RecordCount(), 1);
    QCOMPARE(form->txtName->text(), QStringLiteral("Schmidt"));
}

VX_APPLICATION_TEST_MAIN(TestHandedOutAsStored)

#include "tst_handedoutasstored.moc"
