// A person saved in the person window while another adviser changed other columns of the person
// meanwhile (a second connection): the window, "Drucken" and "Tabelle" afterwards show the
// person as stored; a change of a required column is still told as a conflict; the save's round
// trips to the server are counted.
#include "../../evaluations/forms/SourcePrintSheets.h"
#include "CDbEdit.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxChangeAtTheSave.h"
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
#include <QLineEdit>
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
    void standardRowsChangedBesideTheSave_data();
    void standardRowsChangedBesideTheSave();
    void changedBetweenTheReadAndTheCommit_data();
    void changedBetweenTheReadAndTheCommit();
    void repeatedAfterAnUnknownOutcome_data();
    void repeatedAfterAnUnknownOutcome();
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

// What "Tabelle" and, where a print can be made here, "Drucken" hand out of the program.
QStringList handedOut(TFrmVxMain &main)
{
    const bool print = !CPrintRunner::FindXslFoProcessor().isEmpty() &&
                       !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    const SourcePrintSheets sheets;
    QStringList handed;
    CPrintRunner::SetOpener([&handed](const QUrl &url, const CPrintRunner::Shown &shown) {
        handed << fileText(url.toLocalFile());
        shown(true);
    });
    const auto reset = qScopeGuard([] { CPrintRunner::SetOpener({}); });
    QTemporaryDir exports;
    backToWindow(&main);
    {
        VxModalDriver files;
        const QString file = QDir(exports.path()).filePath(QStringLiteral("Personen"));
        files.add("QFileDialog", [file](QWidget *window) { VxChooseFileInDialog(window, file); });
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnXls, Qt::LeftButton);
        if (!QTest::qWaitFor([&handed] { return handed.size() == 1; }) || none.shown())
            return {QStringLiteral("(no table)")};
    }
    if (print) {
        backToWindow(&main);
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(main.tbtnPrint, Qt::LeftButton);
        if (!QTest::qWaitFor([&handed] { return handed.size() == 2; }) || none.shown())
            return {QStringLiteral("(no print)")};
    }
    return handed;
}

// Person 1 with a standard and a second address and a standard phone.
const QStringList StandardRows{
    "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, VxPersAdrPLZ, "
    "VxPersAdrOrt, VxPersAdrStd) VALUES (11, 1, 'Domweg 1', '50667', 'Köln', 1), (12, 1, "
    "'Hafenstr. 5', '20457', 'Hamburg', 0)",
    "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommTelefon, VxPersKommStd) "
    "VALUES (21, 1, '0221 123456', 1)"};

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
    for (const QString &text : handedOut(main))
        QVERIFY2(text.contains(QStringLiteral("Dora")) && !text.contains(QStringLiteral("Doris")),
                 qPrintable(text));
}

void TestPersonSaveBesideChange::standardRowsChangedBesideTheSave_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("street");    // typed into the header; empty: "Geburtsort" instead
    QTest::addColumn<QString>("change");    // the other adviser's
    QTest::addColumn<QStringList>("shown"); // street, post code, phone afterwards
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray name = kind.toUtf8();
        const char *k = name.constData();
        QTest::addRow("%s/street of the standard address", k)
            << kind << QString()
            << "UPDATE VxPersAdr SET VxPersAdrStrasse = 'Neuweg 2' WHERE VxPersAdrId = 11"
            << QStringList{"Neuweg 2", "50667", "0221 123456"};
        QTest::addRow("%s/another address made the standard", k)
            << kind << QString()
            << "UPDATE VxPersAdr SET VxPersAdrStd = 1 - VxPersAdrStd WHERE VxPersAdrPersId = 1"
            << QStringList{"Hafenstr. 5", "20457", "0221 123456"};
        QTest::addRow("%s/standard phone", k)
            << kind << QString()
            << "UPDATE VxPersKomm SET VxPersKommTelefon = '0221 999' WHERE VxPersKommId = 21"
            << QStringList{"Domweg 1", "50667", "0221 999"};
        QTest::addRow("%s/street typed, post code changed", k)
            << kind << "Ringstr. 3"
            << "UPDATE VxPersAdr SET VxPersAdrPLZ = '50668' WHERE VxPersAdrId = 11"
            << QStringList{"Ringstr. 3", "50668", "0221 123456"};
    }
}

// "Person" Schulz with a standard address and phone: "Ändern", "Geburtsort" typed (or the street
// in the header), the other adviser's change of the standard address or phone, Ctrl+S. The
// header, "Adressen", "Tabelle" and "Drucken" show the standard address and phone as stored.
void TestPersonSaveBesideChange::standardRowsChangedBesideTheSave()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, street);
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    PersonFormFixture app(dbKind);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main, StandardRows);
    QVERIFY(form);
    QCOMPARE(form->txtStrasse->text(), QStringLiteral("Domweg 1"));
    QLineEdit *typed = street.isEmpty() ? static_cast<QLineEdit *>(form->txtGeburtsort)
                                        : static_cast<QLineEdit *>(form->txtStrasse);
    typed->setFocus();
    key(Qt::Key_F2); // "Ändern"
    QTRY_COMPARE(QApplication::focusWidget(), typed);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, street.isEmpty() ? QStringLiteral("Bonn") : street);
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(VxExecAll(other, {change}));
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(none.texts(), QStringList());
    }
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    QCOMPARE(VxQueryRows(other, "SELECT VxPersAdrStrasse, VxPersAdrPLZ FROM VxPersAdr WHERE "
                                "VxPersAdrStd = 1"),
             QStringList{shown[0] + u'|' + shown[1]});
    QCOMPARE(
        (QStringList{form->txtStrasse->text(), form->txtPLZ->text(), form->txtTelefon->text()}),
        shown);
    CDbTable *addresses = form->PersonTable()->GetAddresses();
    QVERIFY(addresses->Locate(QStringLiteral("VxPersAdrStd"), 1));
    QCOMPARE(addresses->FieldByName(QStringLiteral("VxPersAdrStrasse")).AsString(), shown[0]);
    QCOMPARE(addresses->FieldByName(QStringLiteral("VxPersAdrPLZ")).AsString(), shown[1]);
    for (const QString &text : handedOut(main))
        QVERIFY2(text.contains(shown[0]) && text.contains(shown[1]) && text.contains(shown[2]),
                 qPrintable(text));
}

void TestPersonSaveBesideChange::changedBetweenTheReadAndTheCommit_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("change"); // the other adviser's, committed at the save
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray name = kind.toUtf8();
        QTest::addRow("%s/occupation", name.constData())
            << kind << "UPDATE VxPerson SET VxPersonBeruf = 'Lehrerin' WHERE VxPersonId = 1";
        // The save writes nothing on the person's row.
        QTest::addRow("%s/birth date, the save only of the address", name.constData())
            << kind << "UPDATE VxPerson SET VxPersonGebTag = '1970-05-01' WHERE VxPersonId = 1";
    }
}

// "Person" Schulz: "Ändern", "Geburtsort" typed (or the street of the standard address), Ctrl+S,
// and the other adviser's change of the person stored after the save has read the stored person
// and before its commit. The conflict: nothing is stored, the input stays.
void TestPersonSaveBesideChange::changedBetweenTheReadAndTheCommit()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, change);
    const bool address = change.contains(QStringLiteral("GebTag"));
    PersonFormFixture app(dbKind);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main, StandardRows);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    QLineEdit *typed = address ? static_cast<QLineEdit *>(form->txtStrasse)
                               : static_cast<QLineEdit *>(form->txtGeburtsort);
    typed->setFocus();
    key(Qt::Key_F2); // "Ändern"
    QTRY_COMPARE(QApplication::focusWidget(), typed);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, QStringLiteral("Ringstr. 3"));
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    const VxChangeAtTheSave changed(*person, other, {change});
    QStringList messages;
    VxModalDriver driver;
    VxAnswerMessageBox(driver, messages, QMessageBox::Ok);
    key(Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(driver.done());
    QVERIFY(changed.done());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains("inzwischen von einem anderen"),
             qPrintable(messages.first()));
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(typed->text(), QStringLiteral("Ringstr. 3"));
    QCOMPARE(VxQueryRows(other, "SELECT VxPersonGebOrt FROM VxPerson WHERE VxPersonId = 1"),
             QStringList{QString()});
    QCOMPARE(VxQueryRows(other, "SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrId = 11"),
             QStringList{"Domweg 1"});
}

void TestPersonSaveBesideChange::repeatedAfterAnUnknownOutcome_data()
{
    QTest::addColumn<bool>("committed"); // the lost save's COMMIT reached the server
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    QTest::newRow("stored") << true;
    QTest::newRow("not stored") << false;
}

// "Person" Schulz: "Geburtsort" typed, Ctrl+S, the COMMIT's answer lost with the server away (the
// save stored or not); the server back, the other adviser sets "Beruf"; "Geburtsort" typed anew,
// Ctrl+S. The repeat settles the lost save first and reads the stored person as a first save
// does: the window, "Tabelle" and "Drucken" carry the other adviser's occupation.
void TestPersonSaveBesideChange::repeatedAfterAnUnknownOutcome()
{
    QFETCH(bool, committed);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    PersonFormFixture app(VxTestDatabases::MariaDB);
    TFrmVxMain main;
    TFrmVxPerson *form = openPersonForm(app, &main);
    QVERIFY(form);
    VxPerson *person = form->PersonTable();
    form->txtGeburtsort->setFocus();
    key(Qt::Key_F2); // "Ändern"
    QTRY_COMPARE(QApplication::focusWidget(), form->txtGeburtsort);
    QTest::keyClicks(form->txtGeburtsort, QStringLiteral("Bonn"));
    cutter.onlyAfter("UPDATE VxPerson");
    if (committed)
        cutter.dropAnswerTo("COMMIT");
    else
        cutter.cutAt("COMMIT");
    cutter.refuseSessions(true);
    {
        VxMessageBoxAnswer unknown(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(unknown.shown());
        QVERIFY2(unknown.text().contains(QStringLiteral("nicht feststellen")),
                 qPrintable(unknown.text()));
    }
    QCOMPARE(cutter.cuts(), 1);
    cutter.refuseSessions(false);
    QSqlDatabase other = app.testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(VxExecAll(other, {"UPDATE VxPerson SET VxPersonBeruf = 'B-Beruf' WHERE "
                              "VxPersonId = 1"}));
    backToWindow(&main);
    form->txtGeburtsort->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->txtGeburtsort);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->txtGeburtsort, QStringLiteral("Bonn-Beuel"));
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(none.texts(), QStringList());
    }
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(VxQueryRows(other, "SELECT VxPersonGebOrt, VxPersonBeruf FROM VxPerson WHERE "
                                "VxPersonId = 1"),
             QStringList{"Bonn-Beuel|B-Beruf"});
    QCOMPARE(form->txtBeruf->text(), QStringLiteral("B-Beruf"));
    for (const QString &text : handedOut(main))
        QVERIFY2(text.contains(QStringLiteral("B-Beruf")), qPrintable(text));
}

VX_APPLICATION_TEST_MAIN(TestPersonSaveBesideChange)
#include "tst_personsavebesidechange.moc"
