#include "../persons/PersonsTestDatabase.h"
#include "VxError.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "procwatch/QtProcWatchAsker.h"
#include "procwatch/VxFPWinProcWatch.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The planner watcher: its command line, the wait for a real process, and the filing of both
// hand-over kinds on both databases.
class TestProcWatch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void commandLine_data();
    void commandLine();
    void endsAtOnceWithoutPersonOrType_data();
    void endsAtOnceWithoutPersonOrType();
    void iniFiledWhenThePlannerEnds_data() { VxTestDatabases::addRows(); }
    void iniFiledWhenThePlannerEnds();
    void xmlFiling_data() { VxTestDatabases::addRows(); }
    void xmlFiling();
    void calculationFileRemovedWhenThePlannerEnds();
    void handOverFileFiledThroughTheDialogs_data();
    void handOverFileFiledThroughTheDialogs();
    void noteWithItsAnswerLostToldAsStored_data();
    void noteWithItsAnswerLostToldAsStored();

private:
    std::unique_ptr<PersonsTestDatabase> m_db;
};

struct FakeAsker : ProcWatchAsker
{
    bool answer = true;
    QString file;
    QStringList questions;
    QString folder;
    bool AskYesNo(const QString &question) override
    {
        questions << question;
        return answer;
    }
    QString ChooseFile(const QString &, const QString &, const QString &start) override
    {
        folder = start;
        return file;
    }
};

void TestProcWatch::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected"); // typid, procid, vxid, userid, dbid
    const QStringList full{"1", "4711", "5", "7", "2"};
    QTest::newRow("writer's order")
        << QStringList{"/opt/bin/procwatch", "typid=1", "procid=4711", "vxid=5",
                       "userid=7",           "dbid=2"}
        << full;
    QTest::newRow("other order with login arguments")
        << QStringList{"procwatch", "dbid=2", "usr=admin",   "vxid=5", "pwd=geheim",
                       "userid=7",  "db=3",   "procid=4711", "typid=1"}
        << full;
    QTest::newRow("later wins") << QStringList{"typid=2", "procid=1", "typid=1", "procid=4711",
                                               "vxid=5",  "userid=7", "dbid=2"}
                                << full;
    QTest::newRow("letter case and unknown names")
        << QStringList{"TypId=2",  "typid=1", "procid=4711", "VXID=9", "vxid=5",
                       "userid=7", "dbid=2",  "x=1",         "=3",     "ohne"}
        << full;
    QTest::newRow("value with '='")
        << QStringList{"typid=1=2", "procid="} << QStringList{"1=2", "", "", "", ""};
}

void TestProcWatch::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    const ProcWatchArguments args = ProcWatchCommandLine(arguments);
    QCOMPARE((QStringList{args.typid, args.procid, args.vxid, args.userid, args.dbid}), expected);
}

void TestProcWatch::endsAtOnceWithoutPersonOrType_data()
{
    QTest::addColumn<QString>("typid");
    QTest::addColumn<QString>("vxid");
    QTest::newRow("typid 3") << "3"
                             << "5";
    QTest::newRow("no vxid") << "1" << QString();
    QTest::newRow("vxid no number") << "2"
                                    << "fünf";
    QTest::newRow("vxid 0") << "1"
                            << "0";
    QTest::newRow("typid no number") << "x"
                                     << "5";
}

// A running planner is not waited for, and nothing connects: the database 1 named here has
// no configuration, so a connection would raise.
void TestProcWatch::endsAtOnceWithoutPersonOrType()
{
    QFETCH(QString, typid);
    QFETCH(QString, vxid);
    QProcess planner;
    planner.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(planner.waitForStarted());
    QStringList arguments{"procwatch", "typid=" + typid,
                          "procid=" + QString::number(planner.processId()), "userid=7", "dbid=1"};
    if (!vxid.isNull())
        arguments << "vxid=" + vxid;
    FakeAsker asker;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(RunProcWatch(arguments, asker), 0);
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(planner.state(), QProcess::Running);
    planner.kill();
    planner.waitForFinished();
}

// The INI file is filed once the planner has ended, also when it ended before the watcher
// looked; a process id that is no process at all files too (it is gone).
void TestProcWatch::iniFiledWhenThePlannerEnds()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QVERIFY(m_db->addPersons({5}));
    QTemporaryDir dir;
    const QString ini = dir.filePath("planer.ini");
    QVERIFY(m_db->setGlobal("PrmFPIniPfad", ini));

    auto fpIni = [this] {
        return m_db->value("SELECT VxPersonFPIni FROM VxPerson WHERE VxPersonId = 5").toString();
    };
    // Still running when the watch begins: filed after its end.
    {
        QProcess planner;
        planner.start(QStringLiteral("sleep"), {QStringLiteral("0.5")});
        QVERIFY(planner.waitForStarted());
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Kunde]\nName=Müller\n");
        file.close();
        VxFPWinProcWatchIni watcher{QString(), QString()};
        QElapsedTimer timer;
        timer.start();
        watcher.WatchAndNotify(planner.processId(), 5);
        QVERIFY(timer.elapsed() >= 300);
        QCOMPARE(fpIni(), QStringLiteral("[Kunde]\nName=Müller\n"));
        planner.waitForFinished();
    }
    // Ended and reaped before the watch: still filed.
    {
        QProcess planner;
        planner.start(QStringLiteral("true"));
        QVERIFY(planner.waitForFinished());
        const qint64 pid = planner.processId() > 0 ? planner.processId() : 4194303;
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Kunde]\nName=Meier\n");
        file.close();
        VxFPWinProcWatchIni watcher{QString(), QString()};
        watcher.WatchAndNotify(pid, 5);
        QCOMPARE(fpIni(), QStringLiteral("[Kunde]\nName=Meier\n"));
    }
    // No file: nothing stored; no process id: nothing at all.
    QVERIFY(QFile::remove(ini));
    VxFPWinProcWatchIni watcher{QString(), QString()};
    watcher.WatchAndNotify(4194303, 5);
    QCOMPARE(fpIni(), QStringLiteral("[Kunde]\nName=Meier\n"));
    QVERIFY(!watcher.WaitForProcess(0));
}

// Yes and a file files note and attachment (the bytes with PrmDokInDB, else the path); No or
// a cancelled dialog files nothing.
void TestProcWatch::xmlFiling()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QVERIFY(m_db->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                        "VALUES (5, 'Müller', 'Anna')"}));
    QVERIFY(m_db->setGlobal("PrmNotizTypSonst", "3"));
    QTemporaryDir dir;
    const QString fpkx = dir.filePath("rechnung.fpkx");
    QFile file(fpkx);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes("<fp>\x00\x01\xff</fp>", 12);
    file.write(bytes);
    file.close();
    auto notes = [this] { return m_db->value("SELECT COUNT(*) FROM VxPersNotiz").toInt(); };

    struct Case
    {
        const char *name;
        bool answer;
        QString file;
        QString inDb;
        int notes;
    };
    const QList<Case> cases{{"no", false, fpkx, "0", 0},
                            {"cancelled", true, QString(), "0", 0},
                            {"referenced", true, fpkx, "0", 1},
                            {"stored", true, fpkx, "1", 2}};
    for (const Case &c : cases) {
        QVERIFY(m_db->setGlobal("PrmDokInDB", c.inDb));
        FakeAsker asker;
        asker.answer = c.answer;
        asker.file = c.file;
        VxFPWinProcWatchXml watcher(QString(), QString(), asker);
        watcher.ProcessEnded(5);
        QCOMPARE(asker.questions.size(), 1);
        QCOMPARE(notes(), c.notes);
    }
    QCOMPARE(VxFPWinProcWatchXml::QuestionText("Müller", "Anna").left(58),
             QStringLiteral("Wollen Sie in die Quorvel-Kontakthistorie für Müller, Anna"));
    QVERIFY(VxFPWinProcWatchXml::QuestionText("Müller", "").contains("für Müller\r\neine"));
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizPersId = 5 AND "
                         "VxPersNotizArt = 3 AND VxPersNotizBetreff = 'Finanzplaner-Berechnung' "
                         "AND VxPersNotizText LIKE 'Berechnung vom %'")
                 .toInt(),
             2);
    QCOMPARE(m_db->value("SELECT VxPersNotizAnhangPfad FROM VxPersNotizAnhang WHERE "
                         "VxPersNotizAnhangIstDatei = 1")
                 .toString(),
             fpkx);
    QCOMPARE(m_db->value("SELECT VxPersNotizAnhangPfad FROM VxPersNotizAnhang WHERE "
                         "VxPersNotizAnhangIstDatei = 0")
                 .toString(),
             QStringLiteral("rechnung.fpkx"));
    QCOMPARE(m_db->value("SELECT VxPersNotizAnhangDaten FROM VxPersNotizAnhang WHERE "
                         "VxPersNotizAnhangIstDatei = 0")
                 .toByteArray(),
             bytes);
    // An attachment that cannot be written takes its note back with it.
    QVERIFY(m_db->exec({"DROP TABLE VxPersNotizAnhang"}));
    {
        FakeAsker failing;
        failing.answer = true;
        failing.file = fpkx;
        VxFPWinProcWatchXml watcher(QString(), QString(), failing);
        QVERIFY_THROWS_EXCEPTION(VxError, watcher.ProcessEnded(5));
        QCOMPARE(notes(), 2);
    }
    // A person that is not there: no question.
    FakeAsker asker;
    VxFPWinProcWatchXml watcher(QString(), QString(), asker);
    watcher.ProcessEnded(99);
    QVERIFY(asker.questions.isEmpty());
}

// The calculation file named by "datei" goes once the planner has ended, whatever the user
// answers; only a "*.fpkx" file directly in the private run folder is ever removed.
void TestProcWatch::calculationFileRemovedWhenThePlannerEnds()
{
    m_db = std::make_unique<PersonsTestDatabase>(VxTestDatabases::SQLite);
    QVERIFY(m_db->addPersons({5}));
    QTemporaryDir run;
    QTemporaryDir elsewhere;
    VxScopedEnv env;
    env.set("XDG_RUNTIME_DIR", run.path());
    const auto write = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("<FP/>") == 5;
    };
    const QString calculation = run.filePath("{0A1B}.fpkx");
    const QString outside = elsewhere.filePath("Kunde.fpkx");
    const QString otherKind = run.filePath("notiz.txt");
    const QString link = run.filePath("verweis.fpkx");
    QVERIFY(write(calculation) && write(outside) && write(otherKind));
    QVERIFY(QFile::link(outside, link));

    // A process id that is no process: the planner has ended.
    for (const QString &file : {outside, otherKind, link, calculation}) {
        FakeAsker asker;
        asker.answer = false;
        QCOMPARE(RunProcWatch({"procwatch", "typid=2", "procid=4194303", "vxid=5", "userid=7",
                               "datei=" + file},
                              asker),
                 0);
        QCOMPARE(asker.questions.size(), 1);
    }
    QVERIFY(!QFile::exists(calculation));
    QVERIFY(QFile::exists(outside));
    QVERIFY(QFile::exists(otherKind));
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestProcWatch::handOverFileFiledThroughTheDialogs_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("documents"); // how the account's documents folder stands
    QTest::addColumn<QString>("expected");  // the copy's folder below the home folder
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + ": documents folder there")) << kind << "there"
                                                                     << "Documents";
        QTest::newRow(qPrintable(kind + ": new account without one")) << kind << "missing"
                                                                      << "Documents";
        QTest::newRow(qPrintable(kind + ": named by the desktop, not there yet"))
            << kind << "user-dirs"
            << "Dokumente";
        QTest::newRow(qPrintable(kind + ": cannot be made")) << kind << "a file"
                                                             << "data/Quorvel/Finanzplaner";
        QTest::newRow(qPrintable(kind + ": neither can be made")) << kind << "files"
                                                                  << "";
    }
}

// The planner's own calculation file filed by its path (PrmDokInDB off) through the real
// question (German buttons) and file dialog: the note refers to a copy, the user's alone, that
// is still there after procwatch has ended, in the documents folder (made when the account has
// none) or else in the program's data folder; never to the file in the run folder, which the
// session empties at logout.
void TestProcWatch::handOverFileFiledThroughTheDialogs()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, documents);
    QFETCH(QString, expected);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QVERIFY(m_db->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                        "VALUES (5, 'Müller', 'Anna')"}));
    QVERIFY(m_db->setGlobal("PrmDokInDB", "0"));
    QTemporaryDir run;
    QTemporaryDir home;
    VxScopedEnv env;
    env.set("XDG_RUNTIME_DIR", run.path().toUtf8());
    env.set("HOME", home.path().toUtf8());
    env.set("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    env.set("XDG_DATA_HOME", home.filePath("data").toUtf8());
    if (documents == u"there") {
        QVERIFY(QDir().mkpath(home.filePath("Documents")));
    } else if (documents == u"user-dirs") {
        QVERIFY(QDir().mkpath(home.filePath("config")));
        QFile dirs(home.filePath("config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    } else if (documents == u"a file" || documents == u"files") {
        QFile blocker(home.filePath("Documents"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    if (documents == u"files") {
        QFile blocker(home.filePath("data"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString handOver = run.filePath("{0A1B}.fpkx");
    const QByteArray bytes("<FP>Berechnung</FP>");
    {
        QFile file(handOver);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QtProcWatchAsker asker;
    QStringList buttons;
    VxModalDriver driver;
    driver.add("QMessageBox", [&buttons](QWidget *window) {
        auto *box = static_cast<QMessageBox *>(window);
        for (QAbstractButton *button : box->buttons())
            buttons << button->text().remove(u'&');
        box->button(QMessageBox::Yes)->click();
    });
    driver.add("QFileDialog",
               [&handOver](QWidget *window) { VxChooseFileInDialog(window, handOver); });
    QString error;
    try {
        QCOMPARE(RunProcWatch({"procwatch", "typid=2", "procid=4194303", "vxid=5", "userid=7",
                               "datei=" + handOver},
                              asker),
                 0);
    } catch (const VxError &e) {
        error = e.message();
    }
    QVERIFY(driver.done());
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Ja", "Nein"}));
    if (expected.isEmpty()) {
        // Nothing filed; the calculation stays for the user to save, who is told where it is.
        QVERIFY2(error.startsWith(QStringLiteral("Die Finanzplaner-Berechnung wurde nicht "
                                                 "abgelegt: sie liegt in „%1“")
                                      .arg(handOver)),
                 qPrintable(error));
        QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotiz").toInt(), 0);
        QVERIFY(QFile::exists(handOver));
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhang WHERE VxPersNotizAnhangIstDatei "
                         "= 1 AND VxPersNotizAnhangDaten IS NULL")
                 .toInt(),
             1);
    const QString filed =
        m_db->value("SELECT VxPersNotizAnhangPfad FROM VxPersNotizAnhang").toString();
    QFile stored(filed);
    QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(filed));
    QCOMPARE(stored.readAll(), bytes);
    QCOMPARE(QFileInfo(filed).absolutePath(), home.filePath(expected));
    QVERIFY(QFileInfo(filed).fileName().startsWith("Finanzplaner-Berechnung "));
    QCOMPARE(stored.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    QVERIFY(!QFile::exists(handOver));
}

void TestProcWatch::noteWithItsAnswerLostToldAsStored_data()
{
    QTest::addColumn<bool>("reachesServer"); // the COMMIT reaches the server, its answer not
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("stored, its answer lost") << true;
    QTest::newRow("lost before the server had it") << false;
}

// The note's COMMIT goes without an answer: procwatch reads from the note's mark what is stored
// before it ends and says so. A stored note is told as stored (no error), one that is not is
// told so with the calculation kept, and filing it again stores it once.
void TestProcWatch::noteWithItsAnswerLostToldAsStored()
{
    QFETCH(bool, reachesServer);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    m_db = std::make_unique<PersonsTestDatabase>(VxTestDatabases::MariaDB);
    QVERIFY(m_db->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                        "VALUES (5, 'Müller', 'Anna')"}));
    QVERIFY(m_db->setGlobal("PrmDokInDB", "1"));
    QTemporaryDir dir;
    const QString fpkx = dir.filePath("rechnung.fpkx");
    {
        QFile file(fpkx);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<FP/>");
    }
    // Counted on a connection of the test's own, as another adviser sees them.
    const auto notes = [this] { return m_db->value("SELECT COUNT(*) FROM VxPersNotiz").toInt(); };
    const auto attachments = [this] {
        return m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhang").toInt();
    };

    FakeAsker asker;
    asker.file = fpkx;
    if (reachesServer)
        cutter.dropAnswerTo("COMMIT");
    else
        cutter.cutAt("COMMIT");
    QString told;
    bool storedTold = false;
    {
        VxFPWinProcWatchXml watcher(QString(), QString(), asker);
        try {
            watcher.ProcessEnded(5);
        } catch (const VxStoredIncompleteError &error) {
            storedTold = true;
            told = error.message();
        } catch (const VxError &error) {
            told = error.message();
        }
        QCOMPARE(watcher.KeepsFile(fpkx), !reachesServer);
    }
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(storedTold, reachesServer);
    QCOMPARE(told, reachesServer ? VxFPWinProcWatchXml::NoteStoredAfterLostAnswerText
                                 : VxFPWinProcWatchXml::NoteNotStoredText.arg(fpkx));
    QCOMPARE(notes(), reachesServer ? 1 : 0);
    QCOMPARE(attachments(), notes());
    if (reachesServer)
        return;

    // Filed again, as the message leaves it to the user: one note.
    VxFPWinProcWatchXml again(QString(), QString(), asker);
    again.ProcessEnded(5);
    QCOMPARE(notes(), 1);
    QCOMPARE(attachments(), 1);
}

QTEST_MAIN(TestProcWatch)
#include "tst_procwatch.moc"
