// A person saved in the person window while another adviser changed other columns of the person
// meanwhile (a second connection): the window, "Drucken" and "Tabelle" afterwards show the
// person as stored; a change of a required column is still told as a conflict; the save's round
// trips to the server are counted.
#include "../../evaluations/forms/SourcePrintSheets.h"
#include "CDbEdit.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMessageBoxSteps.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "persons/forms/TFrmVxPerson.h"
#include "print/CPrintRunner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestPersonSaveBesideChange : public QObject
{
    Q_OBJECT

private slots:
    void savedBesideAnotherAdvisersChange_data();
    void savedBesideAnotherAdvisersChange();
};

namespace {

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
}

void backToWindow(QWidget *main)
{
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
}

// The text of a file the program opened: a PDF's as pdftotext reads it.
QString fileText(const QString &path)
{
    if (!path.endsWith(QStringLiteral(".pdf"))) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    return process.waitForFinished(60000) ? QString::fromUtf8(process.readAllStandardOutput())
                                          : QString();
}

} // namespace

void TestPersonSaveBesideChange::savedBesideAnotherAdvisersChange_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("change"); // the other adviser's, of person 1
    QTest::addColumn<bool>("refused");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s/first name and occupation", qPrintable(kind))
            << kind
            << "UPDATE VxPerson SET VxPersonVorname = 'Dora', VxPersonBeruf = 'Lehrerin' WHERE "
               "VxPersonId = 1"
            << false;
        // A required column.
        QTest::addRow("%s/personal address", qPrintable(kind))
            << kind << "UPDATE VxPerson SET VxPersonAnsprache = 0 WHERE VxPersonId = 1" << true;
    }
}

// "Person" Schulz, Doris: "Ändern", "Geburtsort" typed, the other adviser's change, Ctrl+S.
// Beside a first name and an occupation changed meanwhile the save stores the birthplace, and the
// window, its print and its table carry Dora and Lehrerin, not Doris. The personal address (a
// required column) changed meanwhile refuses the save with the input kept. On MariaDB the save
// costs at most 10 round trips.
void TestPersonSaveBesideChange::savedBesideAnotherAdvisersChange()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, change);
    QFETCH(bool, refused);
    const bool print = !CPrintRunner::FindXslFoProcessor().isEmpty() &&
                       !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    const SourcePrintSheets sheets;
    QStringList handed; // the files the program opened
    CPrintRunner::SetOpener([&handed](const QUrl &url, const CPrintRunner::Shown &shown) {
        handed << fileText(url.toLocalFile());
        shown(true);
    });
    const auto reset = qScopeGuard([] { CPrintRunner::SetOpener({}); });
    QTemporaryDir exports;
    VxSessionCutter relay;
    VxScopedEnv env;
    const bool counted = dbKind == VxTestDatabases::MariaDB;
    if (counted)
        relay.connectTestsHere(env);

    PersonFormFixture app(dbKind);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(
        app, &main, {"UPDATE VxPerson SET VxPersonVorname = 'Doris' WHERE VxPersonId = 1"});
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QCOMPARE(form->txtVorname->text(), QStringLiteral("Doris"));
    form->txtGeburtsort->setFocus();
    key(Qt::Key_F2); // "Ändern"
    QTRY_COMPARE(QApplication::focusWidget(), form->txtGeburtsort);
    QTest::keyClicks(form->txtGeburtsort, QStringLiteral("Bonn"));
    QCOMPARE(person->State(), CDataSetState::Edit);

    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(VxExecAll(other, {change}));
    const auto stored = [&other] {
        return VxQueryRows(other, "SELECT VxPersonName, VxPersonVorname, VxPersonBeruf, "
                                  "VxPersonGebOrt FROM VxPerson WHERE VxPersonId = 1");
    };
    QStringList messages;
    VxModalDriver driver;
    if (refused)
        VxAnswerMessageBox(driver, messages, QMessageBox::Ok);
    relay.resetCommands();
    key(Qt::Key_S, Qt::ControlModifier);
    if (refused) {
        QTRY_VERIFY(driver.done());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains("inzwischen von einem anderen"),
                 qPrintable(messages.first()));
        QCOMPARE(person->State(), CDataSetState::Edit);
        QCOMPARE(form->txtGeburtsort->text(), QStringLiteral("Bonn"));
        QCOMPARE(stored(), QStringList{"Schulz|Doris||"});
        return;
    }
    const VxSessionCutter::Commands saved = relay.commands();
    QCOMPARE(person->State(), CDataSetState::Browse);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
    QCOMPARE(stored(), QStringList{"Schulz|Dora|Lehrerin|Bonn"});
    if (counted)
        QVERIFY2(saved.roundTrips() <= 10, qPrintable(saved.text()));
    QCOMPARE(form->txtVorname->text(), QStringLiteral("Dora"));
    QCOMPARE(form->txtBeruf->text(), QStringLiteral("Lehrerin"));

    // "Tabelle", and "Drucken" where a print can be made here.
    backToWindow(&main);
    {
        VxModalDriver files;
        const QString file = QDir(exports.path()).filePath(QStringLiteral("Personen"));
        files.add("QFileDialog", [file](QWidget *window) { VxChooseFileInDialog(window, file); });
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnXls, Qt::LeftButton);
        QTRY_COMPARE(handed.size(), 1);
        QCOMPARE(none.texts(), QStringList());
    }
    if (print) {
        backToWindow(&main);
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPrint, Qt::LeftButton);
        QTRY_COMPARE(handed.size(), 2);
        QCOMPARE(none.texts(), QStringList());
    }
    for (const QString &text : std::as_const(handed))
        QVERIFY2(text.contains(QStringLiteral("Dora")) && !text.contains(QStringLiteral("Doris")),
                 qPrintable(text));
}

VX_APPLICATION_TEST_MAIN(TestPersonSaveBesideChange)
#include "tst_personsavebesidechange.moc"
