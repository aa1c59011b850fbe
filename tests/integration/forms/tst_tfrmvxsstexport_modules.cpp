// The export form as the person form opens it, running the vehicle-insurance export against a
// SOAP endpoint inside the test (HTTPS with the test CA of the HTTP client tests) and the
// advice-documentation hand-over with a fake program, both from templates over the person.
#include "../../persons/forms/PersonFormFixture.h"
#include "../RecordingLauncher.h"
#include "MiniHttpServer.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxExportInstall.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "integration/VxExportTmpl.h"
#include "integration/VxSstELBEMgr.h"
#include "integration/VxSstFPMgr.h"
#include "integration/VxSstTrixiMgr.h"
#include "integration/forms/IntegrationForms.h"
#include "integration/forms/TFrmVxBenutzerdaten.h"
#include "integration/forms/TFrmVxSStExport.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString ServiceNs = QStringLiteral("urn:vergleich:import/");

// The comparison service: records every request and answers with an import result.
class ImportServiceStub
{
public:
    ImportServiceStub()
    {
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        const QString dir = QFINDTESTDATA("../../core/data/http");
        caFile = dir + QStringLiteral("/ca.crt");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QFile keyFile(dir + QStringLiteral("/server.key"));
        if (!keyFile.open(QIODevice::ReadOnly))
            qFatal("test key missing in %s", qPrintable(dir));
        tls.setLocalCertificate(
            QSslCertificate::fromPath(dir + QStringLiteral("/server.crt")).value(0));
        tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        const QByteArray answer =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\""
            "http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ImportResponse xmlns=\"" +
            ServiceNs.toUtf8() + "\"><ImportResult>" + PageUrl.toUtf8() +
            "</ImportResult></ImportResponse></soap:Body></soap:Envelope>";
        server = std::make_unique<MiniHttpServer>(
            MiniHttpServer::response(200, "OK", answer,
                                     "Content-Type: text/xml; charset=utf-8\r\n"),
            tls);
    }

    // The settings that point the module at this endpoint (without the address: none).
    QByteArray settings(bool withAddress) const
    {
        QByteArray ini = "[Software/Halvenwerk/Quorvel/Trixi]\nNamespace=" + ServiceNs.toUtf8() +
                         "\nCaDatei=" + caFile.toUtf8() + "\n";
        if (withAddress)
            ini += "Adresse=https://127.0.0.1:" + QByteArray::number(server->serverPort()) + "\n";
        return ini;
    }

    // The text of the element in the document the request carried in "Xml".
    QString sent(int request, const QString &name) const
    {
        const QByteArray r = server->requests().value(request);
        const QString document = elementText(r.mid(r.indexOf("\r\n\r\n") + 4), u"Xml");
        return elementText(document.toUtf8(), name);
    }

    static inline const QString PageUrl = QStringLiteral("https://vergleich.example/sitzung?id=3");
    QString caFile;
    std::unique_ptr<MiniHttpServer> server;

private:
    static QString elementText(const QByteArray &xml, QStringView name)
    {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == name)
                return reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
        return QStringLiteral("<none>");
    }
};

bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable ||
           file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

class TestTFrmVxSStExportModules : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void vehicleInsurance_data();
    void vehicleInsurance();
    void adviceDocumentation_data();
    void adviceDocumentation();
    void modulesWithoutTemplate_data() { VxTestDatabases::addRows(); }
    void modulesWithoutTemplate();
    void plannerCalculationFile_data() { VxTestDatabases::addRows(); }
    void plannerCalculationFile();
    void plannerWithoutProcWatch_data() { VxTestDatabases::addRows(); }
    void plannerWithoutProcWatch();
    void libraryThatCannotBeLoaded_data() { VxTestDatabases::addRows(); }
    void libraryThatCannotBeLoaded();

private:
    // Person 1 "Beispiel, Anna" with templates 2 (XML: name, user name and an empty password)
    // and 3 (CSV: name and first name) over the person table (without them: none at all, as
    // on a fresh database); settings and parameters written before the person form opens the
    // export form for her.
    TFrmVxSStExport *openForPerson(const QString &dbKind, const QByteArray &settings,
                                   const QList<std::pair<QString, QString>> &params = {},
                                   bool withTemplates = true);
    // Chooses the module's entry with a click; the hint shown.
    template <class Module> QString choose(TFrmVxSStExport *form);
    // Chooses the module's entry with a click and starts it.
    template <class Module> Module *chooseAndStart(TFrmVxSStExport *form);
    // The planner installed as a default installation has it (the export libraries and
    // procwatch in the program's bin folder, no setting naming it), a fake planner at
    // PrmFPExePfad that notes its arguments, template 4 (no encoding named) with the person's
    // names and a value of dataexport, and procwatch's start recorded.
    TFrmVxSStExport *openForPlanner(const QString &dbKind, bool withProcWatch);
    // The planner's arguments once it has noted them; none when it did not start.
    QStringList plannerArguments() const;

    std::unique_ptr<VxExportInstall> m_install;
    QTemporaryDir m_plannerDir;
    QTemporaryDir m_runDir;
    VxScopedEnv m_env;
    QList<StartedProgram> m_procWatch;

    std::unique_ptr<PersonFormFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestTFrmVxSStExportModules::init()
{
    VxSStExportBase::ClearExportModules();
    RegisterExportModules();
}

void TestTFrmVxSStExportModules::cleanup()
{
    delete m_main.data();
    VxSStExportBase::ClearExportModules();
    SetProcWatchLauncher(nullptr);
    m_install.reset();
    m_app.reset();
    m_procWatch.clear();
    for (QDir dir : {QDir(m_runDir.path()), QDir(m_plannerDir.path())})
        for (const QString &file :
             dir.entryList({QStringLiteral("*.fpkx"), QStringLiteral("argumente")}, QDir::Files))
            dir.remove(file);
}

TFrmVxSStExport *
TestTFrmVxSStExportModules::openForPerson(const QString &dbKind, const QByteArray &settings,
                                          const QList<std::pair<QString, QString>> &params,
                                          bool withTemplates)
{
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    RegisterExportTemplateTableClasses();
    RegisterIntegrationForms();
    if (!m_app->addPerson(1, QStringLiteral("Beispiel"), QStringLiteral("Anna")))
        qFatal("person not written");
    if (withTemplates &&
        !m_app->exec(
            {QStringLiteral("INSERT INTO VxExportTmplSrc VALUES (1, %1, 'VxPerson', 'VxPersonId', "
                            "NULL)")
                 .arg(VxExportTmplSrc::SrcTypTable),
             "INSERT INTO VxExportTmplVal VALUES (1, 'VxPersonName', 1, NULL)",
             "INSERT INTO VxExportTmplVal VALUES (2, 'VxPersonVorname', 1, NULL)",
             QStringLiteral("INSERT INTO VxExportTmpl VALUES (2, %1, '<VORLAGE><ITEMS><ITEM>"
                            "<PARENT/><NAME>Antrag</NAME><VALUES><V>Name</V><V>username</V>"
                            "<V>password</V></VALUES></ITEM></ITEMS></VORLAGE>')")
                 .arg(VxExportTmpl::TmplTypXml),
             "INSERT INTO VxExportTmplParam VALUES (1, 2, 'Antrag.Name', NULL, 1, 1)",
             "INSERT INTO VxExportTmplParam VALUES (2, 2, 'Antrag.username', NULL, 1, 2)",
             QStringLiteral("INSERT INTO VxExportTmpl VALUES (3, %1, 'Name;Vorname')")
                 .arg(VxExportTmpl::TmplTypCsv),
             "INSERT INTO VxExportTmplParam VALUES (3, 3, 'Name', NULL, 1, 1)",
             "INSERT INTO VxExportTmplParam VALUES (4, 3, 'Vorname', NULL, 1, 2)"}))
        qFatal("fixture rows not written");
    for (const auto &[name, value] : params)
        if (!m_app->setParam(name, value))
            qFatal("parameter not written");
    m_app->writeMachineSettings(settings);
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *person = static_cast<TFrmVxPerson *>(m_main->CreateChildByClassName("TFrmVxPerson"));
    person->SetRightsApplied(true);
    person->ShowForm();
    person->OpenPerson(1);
    person->RunLinkAction(TFrmVxPerson::ActExport);
    QList<TFrmBase *> forms;
    person->GetChildForms(TFrmVxSStExport::FormClass, forms);
    auto *form = qobject_cast<TFrmVxSStExport *>(forms.value(0));
    if (!form || form->PersonId() != 1)
        qFatal("export form not opened for the person");
    return form;
}

template <class Module> QString TestTFrmVxSStExportModules::choose(TFrmVxSStExport *form)
{
    QListWidget *list = form->lstSStExportModul;
    for (int row = 0; row < list->count(); ++row) {
        if (!dynamic_cast<Module *>(form->Module(row)))
            continue;
        list->setCurrentRow(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        return form->lblSStExportHinweis->text();
    }
    qFatal("module not listed");
    return QString();
}

template <class Module> Module *TestTFrmVxSStExportModules::chooseAndStart(TFrmVxSStExport *form)
{
    QListWidget *list = form->lstSStExportModul;
    for (int row = 0; row < list->count(); ++row) {
        auto *module = dynamic_cast<Module *>(form->Module(row));
        if (!module)
            continue;
        list->setCurrentRow(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        if (!form->cmdSStExportStart->isEnabled())
            qFatal("module cannot be started");
        QTest::mouseClick(form->cmdSStExportStart, Qt::LeftButton);
        return module;
    }
    qFatal("module not listed");
    return nullptr;
}

void TestTFrmVxSStExportModules::vehicleInsurance_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<QString>("message"); // empty: the page is opened
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s page opened", qPrintable(kind)) << kind << true << QString();
        QTest::addRow("%s no service address", qPrintable(kind))
            << kind << false << VxSstTrixiMgr::NoAddressText;
    }
}

// The document lacks the password: the credentials dialog comes prefilled with the user name;
// what the user enters goes to the service, whose page is opened. Without a service address
// the form says so and nothing is sent.
void TestTFrmVxSStExportModules::vehicleInsurance()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, withAddress);
    QFETCH(QString, message);
    ImportServiceStub stub;
    TFrmVxSStExport *form = openForPerson(dbKind, stub.settings(withAddress));
    QStringList opened;
    for (int row = 0; row < form->lstSStExportModul->count(); ++row)
        if (auto *module = dynamic_cast<VxSstTrixiMgr *>(form->Module(row)))
            module->OpenUrl = [&opened](const QString &url) { opened << url; };

    QString prefilled;
    VxModalDriver driver;
    driver.add("TFrmVxBenutzerdaten", [&prefilled](QWidget *window) {
        auto *dialog = static_cast<TFrmVxBenutzerdaten *>(window);
        prefilled = dialog->txtBenutzername->text();
        dialog->txtPasswort->setText(QStringLiteral("Kennwort-42"));
        dialog->cmdUebernehmen->click();
    });
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    chooseAndStart<VxSstTrixiMgr>(form);
    QTRY_VERIFY(driver.done());
    QCOMPARE(prefilled, QStringLiteral("Anna"));
    if (message.isEmpty()) {
        QCOMPARE(opened, QStringList{ImportServiceStub::PageUrl});
        QCOMPARE(stub.server->requests().size(), 1);
        QCOMPARE(stub.sent(0, QStringLiteral("Name")), QStringLiteral("Beispiel"));
        QCOMPARE(stub.sent(0, QStringLiteral("username")), QStringLiteral("Anna"));
        QCOMPARE(stub.sent(0, QStringLiteral("password")), QStringLiteral("Kennwort-42"));
        QTest::qWait(50);
        QVERIFY(!answer.shown());
    } else {
        QTRY_VERIFY(answer.shown());
        QCOMPARE(answer.text(), message);
        QVERIFY(opened.isEmpty());
        QCOMPARE(stub.server->requests().size(), 0);
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestTFrmVxSStExportModules::adviceDocumentation_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("message"); // empty: the program is started
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s program started", qPrintable(kind)) << kind << true << QString();
        QTest::addRow("%s program cannot be started", qPrintable(kind))
            << kind << false << VxSstELBEMgr::NotStartedText;
    }
}

// The CSV goes to its own folder; the program runs in its folder without arguments. A program
// file that cannot be started is reported after the CSV has been written.
void TestTFrmVxSStExportModules::adviceDocumentation()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, executable);
    QFETCH(QString, message);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("ELBE Programm")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Daten")));
    const QString folder = root.filePath(QStringLiteral("ELBE Programm"));
    const QString program = QDir(folder).filePath(QStringLiteral("elbe"));
    const QString note = QDir(folder).filePath(QStringLiteral("notiz"));
    const QString csv = root.filePath(QStringLiteral("Daten/kunde.csv"));
    QVERIFY(writeFile(program,
                      "#!/bin/sh\nprintf '%s\\n%s\\n' \"$(pwd)\" \"$#\" > notiz.tmp\n"
                      "mv notiz.tmp notiz\n",
                      executable));
    TFrmVxSStExport *form = openForPerson(
        dbKind, QByteArray(),
        {{QStringLiteral("PrmElbeExePfad"), program}, {QStringLiteral("PrmElbeCsvPfad"), csv}});

    VxMessageBoxAnswer answer(QMessageBox::Ok);
    chooseAndStart<VxSstELBEMgr>(form);
    QCOMPARE(readFile(csv), QByteArray("Beispiel;Anna;"));
    if (message.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(note), 10000);
        const QList<QByteArray> lines = readFile(note).split('\n');
        QCOMPARE(QDir(QString::fromUtf8(lines.value(0))).canonicalPath(),
                 QDir(folder).canonicalPath());
        QCOMPARE(lines.value(1), QByteArray("0"));
        QVERIFY(!answer.shown());
    } else {
        QTRY_VERIFY(answer.shown());
        QCOMPARE(answer.text(), message);
        QVERIFY(!QFile::exists(note));
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

// A fresh database has no export templates: every module is offered disabled and says which
// template is missing, even with its program installed.
void TestTFrmVxSStExportModules::modulesWithoutTemplate()
{
    QFETCH(QString, dbKind);
    QTemporaryDir programs;
    const QString program = programs.filePath(QStringLiteral("programm"));
    QVERIFY(writeFile(program, "#!/bin/sh\n", true));
    TFrmVxSStExport *form = openForPerson(
        dbKind, QByteArray(),
        {{QStringLiteral("PrmFPExePfad"), program}, {QStringLiteral("PrmElbeExePfad"), program}},
        false);
    const QString prefix = TFrmVxSStExport::HintPrefix;
    // Each entry after another: a click on the entry whose hint is shown shows no hint.
    const QList<std::pair<std::function<QString()>, int>> modules{
        {[&] { return choose<VxSstTrixiMgr>(form); }, 2},
        {[&] { return choose<VxSstELBEMgr>(form); }, 3},
        {[&] { return choose<VxSstFPXmlMgr>(form); }, 4},
        {[&] { return choose<VxSstFPIniMgr>(form); }, 1}};
    for (const auto &[chooseModule, templateId] : modules) {
        QCOMPARE(chooseModule(),
                 prefix +
                     QStringLiteral("Die Exportvorlage %1 ist nicht vorhanden.").arg(templateId));
        QVERIFY(!form->cmdSStExportStart->isEnabled());
    }
    // A click on the disabled button starts nothing and says nothing.
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(form->cmdSStExportStart, Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(!answer.shown());
}

TFrmVxSStExport *TestTFrmVxSStExportModules::openForPlanner(const QString &dbKind,
                                                            bool withProcWatch)
{
    const QString planner = m_plannerDir.filePath(QStringLiteral("planer"));
    if (!writeFile(planner,
                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argumente.tmp\"\n"
                   "mv \"$(dirname \"$0\")/argumente.tmp\" \"$(dirname \"$0\")/argumente\"\n",
                   true))
        qFatal("planner not written");
    m_env.set("XDG_RUNTIME_DIR", m_runDir.path());
    TFrmVxSStExport *form =
        openForPerson(dbKind, QByteArray(),
                      {{QStringLiteral("PrmFPExePfad"), planner},
                       {QStringLiteral("PrmTXKfzBenutzer"), QStringLiteral("makler-7")}},
                      false);
    m_install = std::make_unique<VxExportInstall>(*m_app);
    m_install->addLibrary(VX_DATAEXPORT_LIBRARY);
    if (withProcWatch &&
        !writeFile(QDir(m_install->binDir()).filePath(QStringLiteral("procwatch")), "", true))
        qFatal("procwatch not written");
    SetProcWatchLauncher(std::make_unique<RecordingLauncher>(m_procWatch));
    if (!m_app->exec(
            {"UPDATE VxPerson SET VxPersonName = 'Müller', VxPersonVorname = 'Jürgen'",
             QStringLiteral("INSERT INTO VxExportTmplSrc VALUES (1, %1, 'VxPerson', 'VxPersonId', "
                            "NULL)")
                 .arg(VxExportTmplSrc::SrcTypTable),
             QStringLiteral("INSERT INTO VxExportTmplSrc VALUES (2, %1, 'dataexport.dll', NULL, "
                            "NULL)")
                 .arg(VxExportTmplSrc::SrcTypLibrary),
             "INSERT INTO VxExportTmplVal VALUES (1, 'VxPersonName', 1, NULL)",
             "INSERT INTO VxExportTmplVal VALUES (2, 'VxPersonVorname', 1, NULL)",
             "INSERT INTO VxExportTmplVal VALUES (3, 'VxSStExportGetTXUser', 2, NULL)",
             QStringLiteral("INSERT INTO VxExportTmpl VALUES (4, %1, '<VORLAGE><ITEMS><ITEM>"
                            "<PARENT/><NAME>FP</NAME><VALUES><V>NAME</V><V>VORNAME</V>"
                            "<V>MAKLER</V></VALUES></ITEM></ITEMS></VORLAGE>')")
                 .arg(VxExportTmpl::TmplTypXml),
             "INSERT INTO VxExportTmplParam VALUES (1, 4, 'FP.NAME', NULL, 1, 1)",
             "INSERT INTO VxExportTmplParam VALUES (2, 4, 'FP.VORNAME', NULL, 1, 2)",
             "INSERT INTO VxExportTmplParam VALUES (3, 4, 'FP.MAKLER', NULL, 1, 3)"}))
        qFatal("template 4 not written");
    return form;
}

QStringList TestTFrmVxSStExportModules::plannerArguments() const
{
    const QString file = m_plannerDir.filePath(QStringLiteral("argumente"));
    if (!QTest::qWaitFor([&file] { return QFile::exists(file); }, 10000))
        return {};
    return QString::fromUtf8(readFile(file)).split(u'\n', Qt::SkipEmptyParts);
}

// The calculation file of a default installation: the broker's user name read by dataexport
// (no setting names the install folder), "Jürgen" in the encoding the declaration names
// (ISO-8859-1, the template names none), the file in the user's private run folder and
// readable by the user alone, and procwatch told to remove it once the planner has ended.
void TestTFrmVxSStExportModules::plannerCalculationFile()
{
    QFETCH(QString, dbKind);
    TFrmVxSStExport *form = openForPlanner(dbKind, true);
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    chooseAndStart<VxSstFPXmlMgr>(form);
    const QStringList arguments = plannerArguments();
    QCOMPARE(arguments.size(), 1);
    const QString file = arguments.first();
    QCOMPARE(QFileInfo(file).absolutePath(), QDir(m_runDir.path()).absolutePath());
    QCOMPARE((QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser)).toInt(),
             (QFile::ReadOwner | QFile::WriteOwner).toInt());
    const QByteArray bytes = readFile(file);
    QVERIFY2(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
             bytes.constData());
    QVERIFY2(bytes.contains("<NAME>M\xfcller</NAME>"), bytes.constData());
    QVERIFY2(bytes.contains("<VORNAME>J\xfcrgen</VORNAME>"), bytes.constData());
    QVERIFY2(bytes.contains("<MAKLER>makler-7</MAKLER>"), bytes.constData());
    QCOMPARE(m_procWatch.size(), 1);
    QCOMPARE(m_procWatch.first().arguments.at(0), QStringLiteral("typid=2"));
    QCOMPARE(m_procWatch.first().arguments.last(), QStringLiteral("datei=") + file);
    QTest::qWait(50);
    QVERIFY2(!answer.shown(), qPrintable(answer.text()));
}

// Without procwatch the user is told before the planner starts that its result will not be
// filed: No starts nothing and leaves no file; Yes starts the planner all the same.
void TestTFrmVxSStExportModules::plannerWithoutProcWatch()
{
    QFETCH(QString, dbKind);
    TFrmVxSStExport *form = openForPlanner(dbKind, false);
    VxMessageBoxAnswer answers({QMessageBox::No, QMessageBox::Yes});
    chooseAndStart<VxSstFPXmlMgr>(form);
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.text(), VxSstFPMgrBase::ProcWatchMissingQuestion());
    QVERIFY(answers.text().contains(m_install->binDir()));
    QTest::qWait(100);
    QVERIFY(!QFile::exists(m_plannerDir.filePath(QStringLiteral("argumente"))));
    QVERIFY(QDir(m_runDir.path()).entryList(QDir::Files).isEmpty());

    QTest::mouseClick(form->cmdSStExportStart, Qt::LeftButton);
    QTRY_COMPARE(answers.count(), 2);
    QCOMPARE(answers.texts().at(1), VxSstFPMgrBase::ProcWatchMissingQuestion());
    QCOMPARE(plannerArguments().size(), 1);
    QVERIFY(m_procWatch.isEmpty());
}

// A library file the loader refuses: a German message naming it, the loader's reason after
// it; the planner does not start.
void TestTFrmVxSStExportModules::libraryThatCannotBeLoaded()
{
    QFETCH(QString, dbKind);
    TFrmVxSStExport *form = openForPlanner(dbKind, true);
    QVERIFY(writeFile(QDir(m_install->binDir()).filePath(QStringLiteral("libdataexport.so")),
                      "kein Programmcode"));
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    chooseAndStart<VxSstFPXmlMgr>(form);
    QTRY_VERIFY(answer.shown());
    const QString text = answer.text();
    QVERIFY2(text.startsWith(QStringLiteral("Die Exportbibliothek „libdataexport.so“ kann nicht "
                                            "geladen werden.")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\nTechnischer Grund: ")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Cannot load library")), qPrintable(text));
    QTest::qWait(100);
    QVERIFY(!QFile::exists(m_plannerDir.filePath(QStringLiteral("argumente"))));
    QVERIFY(m_procWatch.isEmpty());
}

VX_APPLICATION_TEST_MAIN(TestTFrmVxSStExportModules)
#include "tst_tfrmvxsstexport_modules.moc"
