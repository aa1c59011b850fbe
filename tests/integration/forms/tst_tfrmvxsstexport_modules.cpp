// The export form as the person form opens it, running the vehicle-insurance export against a
// SOAP endpoint inside the test (HTTPS with the test CA of the HTTP client tests) and the
// advice-documentation hand-over with a fake program, both from templates over the person.
#include "../../persons/forms/PersonFormFixture.h"
#include "MiniHttpServer.h"
#include "TFrmVxMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "integration/VxExportTmpl.h"
#include "integration/VxSstELBEMgr.h"
#include "integration/VxSstTrixiMgr.h"
#include "integration/forms/IntegrationForms.h"
#include "integration/forms/TFrmVxBenutzerdaten.h"
#include "integration/forms/TFrmVxSStExport.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QDir>
#include <QFile>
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

private:
    // Person 1 "Beispiel, Anna" with templates 2 (XML: name, user name and an empty password)
    // and 3 (CSV: name and first name) over the person table; settings and parameters written
    // before the person form opens the export form for her.
    TFrmVxSStExport *openForPerson(const QString &dbKind, const QByteArray &settings,
                                   const QList<std::pair<QString, QString>> &params = {});
    // Chooses the module's entry with a click and starts it.
    template <class Module> Module *chooseAndStart(TFrmVxSStExport *form);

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
    m_app.reset();
}

TFrmVxSStExport *
TestTFrmVxSStExportModules::openForPerson(const QString &dbKind, const QByteArray &settings,
                                          const QList<std::pair<QString, QString>> &params)
{
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    RegisterExportTemplateTableClasses();
    RegisterIntegrationForms();
    if (!m_app->addPerson(1, QStringLiteral("Beispiel"), QStringLiteral("Anna")) ||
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

QTEST_MAIN(TestTFrmVxSStExportModules)
#include "tst_tfrmvxsstexport_modules.moc"
