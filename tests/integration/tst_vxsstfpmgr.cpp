// The planner hand-overs with a fake planner: a shell script at PrmFPExePfad that writes its
// arguments to a file beside it, procwatch's start recorded by a launcher of the test, the
// export templates 1 (INI) and 4 (XML) over the customers of ExportTestDatabase.h.
#include "ExportTestDatabase.h"
#include "RecordingLauncher.h"
#include "VxScopedEnv.h"
#include "integration/VxSstFPMgr.h"
#include "persons/VxDomainSupport.h"
#include "support/AppFolders.h"
#include "support/ProcessUtils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Fails on an open error or a short write; the file is closed before the execute bits are added,
// and those bits are added only when asked.
bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable ||
           file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// The planner's arguments, one a line, once the planner has written them.
QStringList plannerArguments(const QString &file)
{
    // The planner runs detached, so the test waits up to ten seconds for the ".done" marker that
    // the script touches after it writes its arguments; reading earlier could race the script, and
    // a timeout yields "<not started>" so the comparison shows why it failed.
    if (!QTest::qWaitFor([&] { return QFile::exists(file + QStringLiteral(".done")); }, 10000))
        return {QStringLiteral("<not started>")};
    // Empty lines are skipped: a planner started with no arguments makes printf write one bare
    // newline, which gives an empty list.
    return QString::fromUtf8(readAll(file)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// QtTest runs init before and cleanup after each test function and each data row, so every row
// gets a fresh temporary root and launcher; each test must call setUp with its row's database kind
// before it uses m_db.
class TestVxSstFPMgr : public QObject
{
    Q_OBJECT

private slots:
    // Makes the temporary root the install root with an empty executable bin/procwatch and a
    // planner folder whose name has a blank, and swaps in a launcher that records procwatch starts
    // into m_procWatch instead of running them.
    void init();
    // Undoes init in reverse: the launcher and install-root override are reset before the database
    // and the temporary directory are destroyed.
    void cleanup();

    void iniHandOver_data();
    void iniHandOver();
    void xmlHandOverInFolderWithBlank_data() { VxTestDatabases::addRows(); }
    void xmlHandOverInFolderWithBlank();
    void failures_data();
    void failures();
    void plannerRunningIsOnlyStartedAgain_data() { VxTestDatabases::addRows(); }
    void plannerRunningIsOnlyStartedAgain();

private:
    // The database with templates 1 and 4, the planner and procwatch installed, and the
    // parameters pointing at them.
    void setUp(const QString &dbKind);
    // The blank in the folder name tests that paths with spaces reach the planner as one argument.
    QString plannerFolder() const { return m_root->filePath(QStringLiteral("Planer Ordner")); }
    QString planner() const { return QDir(plannerFolder()).filePath(QStringLiteral("planer")); }
    QString argumentsFile() const
    {
        return QDir(plannerFolder()).filePath(QStringLiteral("argumente.txt"));
    }
    QString iniFile() const { return QDir(plannerFolder()).filePath(QStringLiteral("fp.ini")); }

    // Owns the temporary install root; resetting it removes the directory along with the planner,
    // the INI file and everything written below it.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ExportTestDatabase> m_db;
    // Each procwatch start the recording launcher saw, with its arguments; tests check its size
    // and contents.
    QList<StartedProgram> m_procWatch;
};

void TestVxSstFPMgr::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    SetInstallRootOverride(m_root->path());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("bin")));
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("bin/procwatch")), "", true));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("Planer Ordner")));
    m_procWatch.clear();
    SetProcWatchLauncher(std::make_unique<RecordingLauncher>(m_procWatch));
}

void TestVxSstFPMgr::cleanup()
{
    SetProcWatchLauncher(nullptr);
    SetInstallRootOverride(QString());
    m_db.reset();
    m_root.reset();
}

void TestVxSstFPMgr::setUp(const QString &dbKind)
{
    // Source 1 reads table TstKunde by TstKundeId, and values 1 and 2 are its name and place
    // columns, which fill INI template 1 and XML template 4.
    m_db = std::make_unique<ExportTestDatabase>(dbKind);
    ExportTestDatabase &d = *m_db;
    d.addSource(1, VxExportTmplSrc::SrcTypTable, QStringLiteral("TstKunde"),
                QStringLiteral("TstKundeId"));
    d.addValue(1, QStringLiteral("TstKundeName"), 1);
    d.addValue(2, QStringLiteral("TstKundeOrt"), 1);
    d.addTemplate(1, VxExportTmpl::TmplTypIni, QStringLiteral("[Kunde]\r\nName=\r\nOrt=\r\n"));
    d.addParam(1, 1, QStringLiteral("[Kunde]Name"), 1);
    // The iniHandOver rows show what the trailing 0 does: this Ort parameter keeps its stored
    // "Alt" on a plain refresh and is rewritten only by refresh all or init all.
    d.addParam(2, 1, QStringLiteral("[Kunde]Ort"), 2, 0);
    d.addTemplate(4, VxExportTmpl::TmplTypXml,
                  QStringLiteral("<VORLAGE><ITEMS><ITEM><PARENT/><NAME>FP</NAME><VALUES>"
                                 "<V>NAME</V></VALUES></ITEM></ITEMS></VORLAGE>"));
    d.addParam(3, 4, QStringLiteral("FP.NAME"), 1);
    QVERIFY(d.exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Beispiel')"}));
    // The planner notes its arguments, then that it is done.
    QVERIFY(writeFile(planner(),
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argumente.txt\"\n"
                      "touch \"$(dirname \"$0\")/argumente.txt.done\"\n",
                      true));
    // Pre-filled with "alt" so plannerRunningIsOnlyStartedAgain can prove the file was not
    // rewritten, and so the "no ini" failure has a file to remove.
    QVERIFY(writeFile(iniFile(), "alt"));
    QVERIFY(d.setGlobal(QStringLiteral("PrmFPExePfad"), planner()));
    QVERIFY(d.setGlobal(QStringLiteral("PrmFPIniPfad"), iniFile()));
}

void TestVxSstFPMgr::iniHandOver_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QByteArray>("stored");
    // Each character becomes one global parameter: "010" sets InitAll 0, AskRefresh 1, RefreshAll
    // 0.
    QTest::addColumn<QString>("settings"); // InitAll, AskRefresh, RefreshAll as 0/1
    QTest::addColumn<int>("answer");       // -1: no question asked, 0 No, 1 Yes
    QTest::addColumn<QByteArray>("ini");
    // The planner's comment line ends in a bare "\n" among "\r\n" endings, so the "No" row checks
    // that the stored text is handed back unchanged, mixed line ends included.
    const QByteArray stored = "[Kunde]\r\nName=Alt\r\nOrt=Alt\r\n; Notiz des Planers\n";
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        // With nothing stored, no question is asked although AskRefresh is 1, and every value
        // comes from the database; the written INI ends with an extra "\r\n".
        QTest::addRow("%s first hand-over", k.data())
            << kind << QByteArray() << "010" << -1
            << QByteArray("[Kunde]\r\nName=Anna Beispiel\r\nOrt=K\xc3\xb6ln\r\n\r\n");
        QTest::addRow("%s No: stored text byte for byte", k.data())
            << kind << stored << "010" << 0 << stored;
        QTest::addRow("%s Yes: flagged parameters", k.data())
            << kind << stored << "010" << 1
            << QByteArray("[Kunde]\r\nName=Anna Beispiel\r\nOrt=Alt\r\n\r\n");
        QTest::addRow("%s Yes with refresh all", k.data())
            << kind << stored << "011" << 1
            << QByteArray("[Kunde]\r\nName=Anna Beispiel\r\nOrt=K\xc3\xb6ln\r\n\r\n");
        QTest::addRow("%s no question: refresh", k.data())
            << kind << stored << "000" << -1
            << QByteArray("[Kunde]\r\nName=Anna Beispiel\r\nOrt=Alt\r\n\r\n");
        // InitAll skips the question even with AskRefresh 1 and rewrites every value, Ort
        // included.
        QTest::addRow("%s init all ignores the stored text", k.data())
            << kind << stored << "110" << -1
            << QByteArray("[Kunde]\r\nName=Anna Beispiel\r\nOrt=K\xc3\xb6ln\r\n\r\n");
    }
}

// The INI file the planner finds, the question asked and procwatch started for the planner's
// process with type 1.
void TestVxSstFPMgr::iniHandOver()
{
    QFETCH(QString, dbKind);
    QFETCH(QByteArray, stored);
    QFETCH(QString, settings);
    QFETCH(int, answer);
    QFETCH(QByteArray, ini);
    setUp(dbKind);
    // An empty stored value leaves VxPersonFPIni untouched, which is the first hand-over case.
    if (!stored.isEmpty()) {
        // As procwatch stores it: the file's text.
        const QString file = m_root->filePath(QStringLiteral("gespeichert.ini"));
        QVERIFY(writeFile(file, stored));
        QSqlQuery q(m_db->db());
        q.prepare(QStringLiteral("UPDATE VxPerson SET VxPersonFPIni = ? WHERE VxPersonId = 1"));
        // The column is filled from a real file through ReadTextFile, so it holds text exactly as
        // procwatch would store it.
        q.addBindValue(ReadTextFile(file));
        QVERIFY(q.exec());
    }
    const QStringList names{"PrmFPInitAll", "PrmFPAskRefresh", "PrmFPRefreshAll"};
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_db->setGlobal(names.at(i), settings.mid(i, 1)));

    VxSstFPIniMgr module;
    QStringList questions;
    // Records each question and answers Yes only for answer 1; for the -1 rows it must not be
    // called at all.
    module.OnConfirm = [&](const QString &question) {
        questions << question;
        return answer == 1;
    };
    module.Execute(1);
    QCOMPARE(readAll(iniFile()), ini);
    QCOMPARE(questions.size(), answer < 0 ? 0 : 1);
    if (answer >= 0)
        QCOMPARE(questions.first(), VxSstFPIniMgr::GetRefreshQuestion());
    // The planner is started with no arguments, so the script's single newline is split into an
    // empty list.
    QCOMPARE(plannerArguments(argumentsFile()), QStringList());
    QCOMPARE(m_procWatch.size(), 1);
    const QStringList arguments = m_procWatch.first().arguments;
    QCOMPARE(arguments.size(), 5);
    QCOMPARE(arguments.at(0), QStringLiteral("typid=1"));
    QVERIFY(arguments.at(1).startsWith(QStringLiteral("procid=")));
    // mid(7) removes the seven characters of "procid="; the rest must be a positive number.
    QVERIFY(arguments.at(1).mid(7).toLongLong() > 0);
    QCOMPARE(arguments.at(2), QStringLiteral("vxid=1"));
}

// The calculation file lies in the private run folder, whose name has a blank; its path reaches
// the planner whole, as one argument. procwatch gets type 2 and the file to remove.
void TestVxSstFPMgr::xmlHandOverInFolderWithBlank()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const QString temp = m_root->filePath(QStringLiteral("Lauf Ordner"));
    QVERIFY(QDir().mkpath(temp));
    // Only the owner may read, write and enter the folder, as for a private run folder.
    QVERIFY(QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    VxScopedEnv env;
    env.set("XDG_RUNTIME_DIR", temp);

    VxSstFPXmlMgr module;
    module.Execute(1);
    const QStringList arguments = plannerArguments(argumentsFile());
    QCOMPARE(arguments.size(), 1);
    const QString file = arguments.first();
    QCOMPARE(QFileInfo(file).absolutePath(), QDir(temp).absolutePath());
    // The file name is a 36-character upper-case hex-and-dash id in braces with the extension
    // ".fpkx".
    QVERIFY(QFileInfo(file).fileName().contains(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}\\.fpkx$"))));
    QVERIFY2(readAll(file).contains("<NAME>Anna Beispiel</NAME>"), readAll(file).constData());
    QCOMPARE(m_procWatch.size(), 1);
    QCOMPARE(m_procWatch.first().arguments.at(0), QStringLiteral("typid=2"));
    QCOMPARE(m_procWatch.first().arguments.at(2), QStringLiteral("vxid=1"));
    // The last procwatch argument names the calculation file after "datei=", so procwatch knows
    // which file to remove.
    QCOMPARE(m_procWatch.first().arguments.last(), QStringLiteral("datei=") + file);
}

void TestVxSstFPMgr::failures_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    const QString notStarted = VxSstFPMgrBase::NotStartedText;
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        for (const QString &module : {QStringLiteral("ini"), QStringLiteral("xml")}) {
            // Template 1 belongs to the INI module and template 4 to the XML module, as in setUp.
            const int tmpl = module == u"ini" ? 1 : 4;
            const QByteArray m = module.toLatin1();
            QTest::addRow("%s %s no program", k.data(), m.data())
                << kind << module << "no program" << VxSstFPMgrBase::ExeParamText;
            QTest::addRow("%s %s program cannot start", k.data(), m.data())
                << kind << module << "not executable" << notStarted;
            QTest::addRow("%s %s no template", k.data(), m.data())
                << kind << module << "no template" << VxSStExportBase::TemplateMissingText(tmpl);
        }
        // Only the INI module gets this row: an emptied template gives no result and is reported
        // as the missing template 1.
        QTest::addRow("%s ini empty result", k.data())
            << kind << "ini"
            << "empty template" << VxSStExportBase::TemplateMissingText(1);
        QTest::addRow("%s ini no INI file", k.data()) << kind << "ini"
                                                      << "no ini" << VxSstFPIniMgr::IniParamText;
    }
}

// Every failure says so in German, nothing of the planner or procwatch starts; the hint of a
// planner that is not installed.
void TestVxSstFPMgr::failures()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, module);
    QFETCH(QString, change);
    QFETCH(QString, message);
    setUp(dbKind);
    // One change is made after a complete setUp, so each row shows the failure of one missing
    // piece alone.
    if (change == u"no program")
        QVERIFY(QFile::remove(planner()));
    else if (change == u"not executable")
        QVERIFY(QFile::setPermissions(planner(), QFile::ReadOwner | QFile::WriteOwner));
    else if (change == u"no template")
        QVERIFY(m_db->exec({"DELETE FROM VxExportTmplParam", "DELETE FROM VxExportTmpl"}));
    else if (change == u"empty template")
        QVERIFY(m_db->exec(
            {"DELETE FROM VxExportTmplParam", "UPDATE VxExportTmpl SET VxExportTmplVorlage = ''"}));
    else if (change == u"no ini")
        QVERIFY(QFile::remove(iniFile()));

    std::unique_ptr<VxSstFPMgrBase> manager;
    if (module == u"ini")
        manager = std::make_unique<VxSstFPIniMgr>();
    else
        manager = std::make_unique<VxSstFPXmlMgr>();
    // Stays empty if Execute raises nothing, so the comparison with the expected message then
    // fails.
    QString raised;
    try {
        manager->Execute(1);
    } catch (const VxError &error) {
        raised = error.message();
    }
    QCOMPARE(raised, message);
    QVERIFY(m_procWatch.isEmpty());
    QVERIFY(!QFile::exists(argumentsFile()));
    QString hint;
    // CanExecute reports false only for a missing program or a missing template, with a hint just
    // for those; a planner that is present but not executable passes it, gives an empty hint, and
    // fails only in Execute.
    QCOMPARE(manager->CanExecute(hint), change != u"no program" && change != u"no template");
    QCOMPARE(hint, change == u"no program" ? VxSstFPMgrBase::NotInstalledHint
                   : change == u"no template"
                       ? VxSStExportBase::TemplateMissingHint(module == u"ini" ? 1 : 4)
                       : QString());
}

// A planner running already is started again: no file is written, no procwatch.
void TestVxSstFPMgr::plannerRunningIsOnlyStartedAgain()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // A copy of sleep named "fplaner" stands for a planner that is already running; its name is
    // what IsProcessRunning looks for.
    const QString sleeper = QDir(plannerFolder()).filePath(QStringLiteral("fplaner"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), sleeper));
    qint64 running = 0;
    QVERIFY(StartProgramDetached(sleeper, {QStringLiteral("30")}, QString(), VxShowMode::Hidden,
                                 &running));
    // Waits up to five seconds until the detached process is visible by name, so the modules below
    // really see a running planner.
    QVERIFY(QTest::qWaitFor([] { return IsProcessRunning(QStringLiteral("fplaner")); }, 5000));
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmFPExePfad"), sleeper));

    VxSstFPIniMgr ini;
    ini.Execute(1);
    VxSstFPXmlMgr xml;
    xml.Execute(1);
    // Both modules ran, yet the INI file still holds the "alt" written by setUp.
    QCOMPARE(readAll(iniFile()), QByteArray("alt"));
    QVERIFY(m_procWatch.isEmpty());
    ::kill(pid_t(running), SIGTERM);
}

// QTEST_MAIN builds the application object and runs every private slot as a test, with init and
// cleanup around each.
QTEST_MAIN(TestVxSstFPMgr)
#include "tst_vxsstfpmgr.moc"
