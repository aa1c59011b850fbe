// The export modules' registry, the export form over modules of the test and the credentials
// dialog.
#include "VxApplicationTestMain.h"
#include "VxError.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "integration/forms/TFrmVxBenutzerdaten.h"
#include "integration/forms/TFrmVxSStExport.h"
#include "support/AppFolders.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the modules of the test were asked.
struct ModuleLog
{
    // Person ids passed to Execute, in call order; a run that throws is still recorded.
    QList<int> executed;
    QString failure; // raised by Execute when set
};

// A function-local static shared by every module instance the registry creates; init resets it to
// a default log before each test.
ModuleLog &moduleLog()
{
    static ModuleLog log;
    return log;
}

class ReadyModule : public VxSStExportBase
{
public:
    // The id is recorded before the failure check, so a failed run still shows up in executed.
    void Execute(int personId) override
    {
        moduleLog().executed << personId;
        if (!moduleLog().failure.isEmpty())
            throw VxError(moduleLog().failure);
    }
};

class NotInstalledModule : public ReadyModule
{
public:
    // Always refuses with a fixed hint; the form test expects it as "Hinweis: Das Programm fehlt"
    // with the start button disabled.
    bool CanExecute(QString &hint) override
    {
        hint = QStringLiteral("Das Programm fehlt");
        return false;
    }
};

QStringList captions(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The current row is set first and the click lands on the item's centre in the viewport; clicking
// the row already shown is what clears the hint in formShowsModulesAndHints.
void clickRow(QListWidget *list, int row)
{
    list->setCurrentRow(row);
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestTFrmVxSStExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registry();
    void formShowsModulesAndHints();
    void emptyRegistry();
    void failingModuleKeepsTheFormUsable();
    void askLogin_data();
    void askLogin();

private:
    // Install root for the whole test case; the folder is removed when the test object is
    // destroyed.
    QTemporaryDir m_root;
};

void TestTFrmVxSStExport::initTestCase()
{
    // Class factories are registered once; ClearExportModules leaves them in place, because
    // registry() still creates TstBereit after init has cleared.
    RegisterExportModuleClass<ReadyModule>(QStringLiteral("TstBereit"));
    RegisterExportModuleClass<NotInstalledModule>(QStringLiteral("TstFehlt"));
    // SetInstallRootOverride points the install root at the temporary folder, so GetAviDir()
    // resolves below it; src/Avi is created first, because saving into a missing folder fails and
    // QVERIFY stops the whole test case.
    SetInstallRootOverride(m_root.path());
    QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("src/Avi")));
    // Only bereit.bmp is written, so fehlt.bmp and x.bmp are missing pictures.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(QDir(GetAviDir()).filePath(QStringLiteral("bereit.bmp")), "BMP"));
}

void TestTFrmVxSStExport::init()
{
    // Entries from an earlier test would shift the indexes and captions checked here.
    VxSStExportBase::ClearExportModules();
    moduleLog() = ModuleLog();
}

void TestTFrmVxSStExport::cleanup()
{
    VxSStExportBase::ClearExportModules();
}

// One entry per class name and caption, both compared with letter case; the index past the
// entries and a class that is not registered create nothing.
void TestTFrmVxSStExport::registry()
{
    VxSStExportBase::RegisterExportModule(QStringLiteral("TstBereit"), QStringLiteral("A"),
                                          QStringLiteral("a.bmp"));
    VxSStExportBase::RegisterExportModule(QStringLiteral("TstBereit"), QStringLiteral("A"),
                                          QStringLiteral("b.bmp"));
    VxSStExportBase::RegisterExportModule(QStringLiteral("TstBereit"), QStringLiteral("a"),
                                          QStringLiteral("a.bmp"));
    VxSStExportBase::RegisterExportModule(QStringLiteral("TstUnbekannt"), QStringLiteral("U"),
                                          QString());
    const QList<VxSStExportBase::ClassDef> entries = VxSStExportBase::GetExportModules();
    // Four calls give three entries: (TstBereit, A, a.bmp) is kept, the second "A" is dropped, "a"
    // is kept because case differs, and TstUnbekannt is kept.
    QCOMPARE(entries.size(), 3);
    // The first registration wins, so the duplicate's b.bmp never replaces a.bmp.
    QCOMPARE(entries.at(0).pictureFile, QStringLiteral("a.bmp"));
    QVERIFY(VxSStExportBase::FindExportModule(QStringLiteral("TstBereit"), QStringLiteral("a")));
    QVERIFY(!VxSStExportBase::FindExportModule(QStringLiteral("tstbereit"), QStringLiteral("A")));
    // Indexes 0 and 1 are the TstBereit entries, index 2 is TstUnbekannt, and 3 is one past the
    // end.
    QVERIFY(VxSStExportBase::CreateExportModule(0));
    QVERIFY(VxSStExportBase::CreateExportModule(1));
    QVERIFY(!VxSStExportBase::CreateExportModule(2)); // class not registered
    QVERIFY(!VxSStExportBase::CreateExportModule(3)); // index = number of entries
    QVERIFY(!VxSStExportBase::CreateExportModule(-1));
}

// The entry without class is left out; the first item, which is ready, shows no "Hinweis:" at
// all; a module's hint shows with it; a click on the shown item clears the hint and leaves
// the button as it was; another item and back shows the hint again; a missing picture is
// hidden.
void TestTFrmVxSStExport::formShowsModulesAndHints()
{
    VxSStExportBase::RegisterExportModule(QStringLiteral("TstBereit"), QStringLiteral("Bereit"),
                                          QStringLiteral("bereit.bmp"));
    VxSStExportBase::RegisterExportModule(QStringLiteral("TstUnbekannt"),
                                          QStringLiteral("Unbekannt"), QStringLiteral("x.bmp"));
    VxSStExportBase::RegisterExportModule(QStringLiteral("TstFehlt"), QStringLiteral("Fehlt"),
                                          QStringLiteral("fehlt.bmp"));
    TFrmVxSStExport form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // TstUnbekannt is dropped, so rows 0 and 1 are Bereit and Fehlt, in registration order.
    QCOMPARE(captions(form.lstSStExportModul), (QStringList{"Bereit", "Fehlt"}));
    QCOMPARE(form.lblSStExportHinweis->text(), QString());
    QVERIFY(form.cmdSStExportStart->isEnabled());
    QVERIFY(form.imgSStExportModul->isVisible());

    // Choosing Fehlt shows its hint, disables start and hides the picture, because fehlt.bmp does
    // not exist.
    clickRow(form.lstSStExportModul, 1);
    QCOMPARE(form.lblSStExportHinweis->text(), QStringLiteral("Hinweis: Das Programm fehlt"));
    QVERIFY(!form.cmdSStExportStart->isEnabled());
    QVERIFY(!form.imgSStExportModul->isVisible());
    // A second click on the same row empties the hint but does not re-enable the button.
    clickRow(form.lstSStExportModul, 1);
    QCOMPARE(form.lblSStExportHinweis->text(), QString());
    QVERIFY(!form.cmdSStExportStart->isEnabled());
    clickRow(form.lstSStExportModul, 0);
    clickRow(form.lstSStExportModul, 1);
    QCOMPARE(form.lblSStExportHinweis->text(), QStringLiteral("Hinweis: Das Programm fehlt"));
}

void TestTFrmVxSStExport::emptyRegistry()
{
    TFrmVxSStExport form;
    form.show();
    QCOMPARE(form.lstSStExportModul->count(), 0);
    QCOMPARE(form.lblSStExportHinweis->text(), QString());
    QVERIFY(!form.cmdSStExportStart->isEnabled());
    // Calling the slot directly bypasses the disabled button; with no rows it must execute
    // nothing.
    form.cmdSStExportStartClick();
    QVERIFY(moduleLog().executed.isEmpty());
}

// The person form's calls by name reach the form; a module's failure is shown as its message
// and the module can be started again.
void TestTFrmVxSStExport::failingModuleKeepsTheFormUsable()
{
    VxSStExportBase::RegisterExportModule(QStringLiteral("TstBereit"), QStringLiteral("Bereit"),
                                          QStringLiteral("bereit.bmp"));
    TFrmVxSStExport form;
    form.show();
    // Calls by name succeed only if these are slots or invokable; otherwise invokeMethod returns
    // false.
    QVERIFY(QMetaObject::invokeMethod(&form, "SetPersonName", Q_ARG(QString, "Anders")));
    QVERIFY(QMetaObject::invokeMethod(&form, "SetPersonFirstName", Q_ARG(QString, "Anna")));
    QVERIFY(QMetaObject::invokeMethod(&form, "SetPersonId", Q_ARG(int, 42)));
    QCOMPARE(form.txtSStExportPersName->text(), QStringLiteral("Anders"));
    QCOMPARE(form.txtSStExportPersVorname->text(), QStringLiteral("Anna"));
    // Only module 0 is checked, for both callbacks set by the form.
    QVERIFY(form.Module(0)->OnConfirm && form.Module(0)->OnGetLogin);

    moduleLog().failure = QStringLiteral("Der Export ist fehlgeschlagen.");
    {
        // Scoped so it answers only the failure message box of the first start.
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(form.cmdSStExportStart, Qt::LeftButton);
        QTRY_VERIFY(answer.shown());
        QCOMPARE(answer.text(), moduleLog().failure);
    }
    // The busy cursor must be restored even though Execute threw.
    QVERIFY(!QGuiApplication::overrideCursor());
    moduleLog().failure.clear();
    QTest::mouseClick(form.cmdSStExportStart, Qt::LeftButton);
    // Both starts reach Execute with id 42: the first threw, the second ran through.
    QCOMPARE(moduleLog().executed, (QList<int>{42, 42}));
}

void TestTFrmVxSStExport::askLogin_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("how"); // "button", "enter", "cancel", "close"
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("focus");
    // focus names the field that should get focus: the password field when a user name is passed,
    // the user name field when it is empty.
    QTest::newRow("Übernehmen") << "anna"
                                << "button" << true << "txtPasswort";
    QTest::newRow("Enter in the password") << "anna"
                                           << "enter" << true << "txtPasswort";
    QTest::newRow("Enter without user name") << ""
                                             << "enter" << true << "txtBenutzername";
    QTest::newRow("Abbruch") << "anna"
                             << "cancel" << false << "txtPasswort";
    QTest::newRow("title-bar close") << ""
                                     << "close" << false << "txtBenutzername";
}

// The entered user name and password on "Übernehmen" or Enter; on "Abbruch" and a close of the
// window the user name as passed, an empty password and false. Nothing of it is traced.
void TestTFrmVxSStExport::askLogin()
{
    QFETCH(QString, userName);
    QFETCH(QString, how);
    QFETCH(bool, accepted);
    QFETCH(QString, focus);
    // Static because the handler is a captureless lambda used as a function pointer; cleared for
    // each row.
    static QStringList messages;
    messages.clear();
    // Installed before the dialog opens and restored right after AskLogin, so everything logged
    // while the credentials are handled is captured.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });

    QString focused;
    VxModalDriver driver;
    driver.add("TFrmVxBenutzerdaten", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxBenutzerdaten *>(window);
        if (QWidget *w = VxFocusOnceOn(dialog->findChild<QWidget *>(focus)))
            focused = w->objectName();
        // Every row overwrites both fields, so accepted rows expect berta and Geheim-4711
        // regardless of userName.
        dialog->txtBenutzername->setText(QStringLiteral("berta"));
        dialog->txtPasswort->setText(QStringLiteral("Geheim-4711"));
        if (how == u"button")
            dialog->cmdUebernehmen->click();
        else if (how == u"enter")
            QTest::keyClick(dialog->txtPasswort, Qt::Key_Return);
        else if (how == u"cancel")
            dialog->cmdAbbruch->click();
        else
            dialog->close();
    });
    QString user = userName;
    // A non-empty start value proves that a refusal empties the password instead of leaving it.
    QString password = QStringLiteral("vorher");
    const bool result = TFrmVxSStExport::AskLogin(user, password);
    qInstallMessageHandler(previous);

    // Fails if the dialog never opened and the handler never ran.
    QVERIFY(driver.done());
    QCOMPARE(result, accepted);
    // On cancel or close the typed "berta" is discarded and the passed name comes back.
    QCOMPARE(user, accepted ? QStringLiteral("berta") : userName);
    QCOMPARE(password, accepted ? QStringLiteral("Geheim-4711") : QString());
    QCOMPARE(focused, focus);
    QVERIFY(!messages.join(u'\n').contains(QStringLiteral("Geheim-4711")));
}

VX_APPLICATION_TEST_MAIN(TestTFrmVxSStExport)
#include "tst_tfrmvxsstexport.moc"
