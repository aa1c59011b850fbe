// The advice-documentation hand-over with a fake program: a shell script at PrmElbeExePfad that
// notes its working folder and its argument count beside it; export template 3 over the
// customers of ExportTestDatabase.h.
#include "ExportTestDatabase.h"
#include "integration/VxSstELBEMgr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A missing file reads as the marker, which no expected content equals.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Returns false on an open failure or a short write; the file is closed before the execute bits
// are added for owner and user.
bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable ||
           file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// Returns the message of a raised VxError, or an empty string when Execute returns normally.
QString raisedBy(VxSStExportBase &module)
{
    try {
        module.Execute(1);
    } catch (const VxError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

class TestVxSstELBEMgr : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handOver_data() { VxTestDatabases::addRows(); }
    void handOver();
    void failures_data();
    void failures();
    void formEntryCreatesModule();

private:
    void setUp(const QString &dbKind);
    QString programFolder() const { return m_root->filePath(QStringLiteral("ELBE Programm")); }
    QString program() const { return QDir(programFolder()).filePath(QStringLiteral("elbe")); }
    QString noteFile() const { return QDir(programFolder()).filePath(QStringLiteral("notiz")); }
    QString csvFile() const { return m_root->filePath(QStringLiteral("Daten/kunde.csv")); }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ExportTestDatabase> m_db;
};

// Runs before every slot, formEntryCreatesModule too, although that slot never calls setUp.
void TestVxSstELBEMgr::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("ELBE Programm")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("Daten")));
    // Started from elsewhere, the script notes where it runs and how many arguments it got.
    QVERIFY(writeFile(program(),
                      "#!/bin/sh\nprintf '%s\\n%s\\n' \"$(pwd)\" \"$#\" > notiz.tmp\n"
                      "mv notiz.tmp notiz\n",
                      true));
}

void TestVxSstELBEMgr::cleanup()
{
    m_db.reset();
    m_root.reset();
}

// Template 3 is a CSV of Name and Ort taken from values 1 and 2 of source 1, the TstKunde table
// keyed by TstKundeId; the CSV path lies in Daten, outside the program folder.
void TestVxSstELBEMgr::setUp(const QString &dbKind)
{
    m_db = std::make_unique<ExportTestDatabase>(dbKind);
    ExportTestDatabase &d = *m_db;
    d.addSource(1, VxExportTmplSrc::SrcTypTable, QStringLiteral("TstKunde"),
                QStringLiteral("TstKundeId"));
    d.addValue(1, QStringLiteral("TstKundeName"), 1);
    d.addValue(2, QStringLiteral("TstKundeOrt"), 1);
    d.addTemplate(3, VxExportTmpl::TmplTypCsv, QStringLiteral("Name;Ort"));
    d.addParam(1, 3, QStringLiteral("Name"), 1);
    d.addParam(2, 3, QStringLiteral("Ort"), 2);
    QVERIFY(d.setGlobal(QStringLiteral("PrmElbeExePfad"), program()));
    QVERIFY(d.setGlobal(QStringLiteral("PrmElbeCsvPfad"), csvFile()));
}

// The CSV lies elsewhere and is written over; a value with ";" is quoted; the program runs in
// its own folder without arguments.
void TestVxSstELBEMgr::handOver()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(
        m_db->exec({"UPDATE TstKunde SET TstKundeName = 'Anna;Beispiel' WHERE TstKundeId = 1"}));
    // The file holds 200 bytes of x beforehand, so the compare below holds only if the file is
    // replaced, not appended to.
    QVERIFY(writeFile(csvFile(), QByteArray(200, 'x')));
    VxSstELBEMgr module;
    // A non-empty start value shows that CanExecute clears the hint on success.
    QString hint = QStringLiteral("alt");
    QVERIFY(module.CanExecute(hint));
    QCOMPARE(hint, QString());
    module.Execute(1);
    QCOMPARE(readFile(csvFile()), QByteArray("\"Anna;Beispiel\";K\xc3\xb6ln;"));
    // The program may finish after Execute returns, so the test waits up to ten seconds for the
    // note.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(noteFile()); }, 10000));
    const QList<QByteArray> note = readFile(noteFile()).split('\n');
    // Canonical paths are compared, so links in the temporary path do not make the same folder
    // look different.
    QCOMPARE(QDir(QString::fromUtf8(note.value(0))).canonicalPath(),
             QDir(programFolder()).canonicalPath());
    // The note's second line is the argument count, 0.
    QCOMPARE(note.value(1), QByteArray("0"));
}

void TestVxSstELBEMgr::failures_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message"); // empty: the file error
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        QTest::addRow("%s no CSV parameter", k.data())
            << kind << "no csv" << VxSstELBEMgr::CsvParamText;
        QTest::addRow("%s no program parameter", k.data())
            << kind << "no exe" << VxSstELBEMgr::ExeParamText;
        QTest::addRow("%s program missing", k.data())
            << kind << "exe missing" << VxSstELBEMgr::ExeParamText;
        // Removing Daten makes the CSV unwritable; only the start of that message is checked.
        QTest::addRow("%s CSV folder missing", k.data()) << kind << "no folder" << QString();
        QTest::addRow("%s no template", k.data())
            << kind << "no template" << VxSStExportBase::TemplateMissingText(3);
        // An empty template text counts as a missing template too.
        QTest::addRow("%s empty result", k.data())
            << kind << "empty template" << VxSStExportBase::TemplateMissingText(3);
    }
}

// Each failure says so in German and the program is not started; the hint without a program.
void TestVxSstELBEMgr::failures()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, change);
    QFETCH(QString, message);
    setUp(dbKind);
    if (change == u"no csv")
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmElbeCsvPfad"), QString()));
    else if (change == u"no exe")
        QVERIFY(m_db->setGlobal(QStringLiteral("PrmElbeExePfad"), QString()));
    else if (change == u"exe missing")
        QVERIFY(QFile::remove(program()));
    else if (change == u"no folder")
        QVERIFY(QDir(m_root->filePath(QStringLiteral("Daten"))).removeRecursively());
    else if (change == u"no template")
        QVERIFY(m_db->exec({"DELETE FROM VxExportTmplParam", "DELETE FROM VxExportTmpl"}));
    else if (change == u"empty template")
        QVERIFY(m_db->exec(
            {"DELETE FROM VxExportTmplParam", "UPDATE VxExportTmpl SET VxExportTmplVorlage = ''"}));

    VxSstELBEMgr module;
    const QString raised = raisedBy(module);
    if (message.isEmpty())
        QVERIFY2(raised.startsWith(QStringLiteral("Die Datei \"")), qPrintable(raised));
    else
        QCOMPARE(raised, message);
    // Gives a wrongly started program time to leave its note before the test checks that none
    // exists.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(noteFile()));
    QString hint;
    const bool noProgram = change == u"no exe" || change == u"exe missing";
    const bool noTemplate = change == u"no template";
    // In this table only a missing program or template makes CanExecute false; the other changes
    // pass it and fail in Execute.
    QCOMPARE(module.CanExecute(hint), !noProgram && !noTemplate);
    QCOMPARE(hint, noProgram    ? VxSstELBEMgr::NotInstalledHint
                   : noTemplate ? VxSStExportBase::TemplateMissingHint(3)
                                : QString());
}

// The export form's entry creates this module.
void TestVxSstELBEMgr::formEntryCreatesModule()
{
    // Starts from an empty registry, so the entries come from RegisterExportModules alone.
    VxSStExportBase::ClearExportModules();
    RegisterExportModules();
    const QList<VxSStExportBase::ClassDef> entries = VxSStExportBase::GetExportModules();
    int index = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).className == VxSstELBEMgr::ClassName)
            index = i;
    // If no entry matches, index stays -1 and value returns a default ClassDef, so the compare
    // fails rather than reading out of range.
    QCOMPARE(entries.value(index).caption,
             QStringLiteral("ELBE - elektronische Beratungsdokumentation"));
    const std::unique_ptr<VxSStExportBase> module = VxSStExportBase::CreateExportModule(index);
    QVERIFY(dynamic_cast<VxSstELBEMgr *>(module.get()));
    // Clears again so the registry carries no entries past this test.
    VxSStExportBase::ClearExportModules();
}

QTEST_MAIN(TestVxSstELBEMgr)
#include "tst_vxsstelbemgr.moc"
