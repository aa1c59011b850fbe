/*
 * Checks the program's folder and file helpers. It covers where the install root comes from and
 * which folders lie below it, how path placeholders are resolved from environment variables, and
 * how password values are masked in trace messages. It also covers how the trace file is named,
 * appended to and protected, how the trace level is read from the user's settings, and how text
 * files are read, written and given a free name. Tests change environment variables through
 * VxScopedEnv and settings through VxTestRegistry. Cleanup clears any install-root override, so
 * the next test sees the root the program derives itself.
 */
#include "VxError.h"
#include "support/AppFolders.h"

#include "VxScopedEnv.h"
#include "VxTestRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <unistd.h>
#include <vector>

class TestAppFolders : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void installFolders();
    void rootFromProgramAndEnvironment();
    void placeholders_data();
    void placeholders();
    void maskSecrets_data();
    void maskSecrets();
    void traceFileFormat();
    void concurrentTracesLoseNoLine();
    void traceIntoMissingFolderFails();
    void traceFileIsPrivate();
    void traceLevel_data();
    void traceLevel();
    void textFiles();
    void textFileErrors();
    void uniqueFileName_data();
    void uniqueFileName();
};

void TestAppFolders::cleanup()
{
    // An empty override makes GetRootDir derive the root again, which
    // rootFromProgramAndEnvironment relies on.
    SetInstallRootOverride(QString());
}

void TestAppFolders::installFolders()
{
    SetInstallRootOverride(QStringLiteral("/opt/Apps/Z"));
    // The root ends in a separator, while the folders below it have none at their end. Each folder
    // is the root plus its fixed name.
    QCOMPARE(GetRootDir(), QStringLiteral("/opt/Apps/Z/"));
    QCOMPARE(GetPrintDir(), QStringLiteral("/opt/Apps/Z/print"));
    QCOMPARE(GetToolsDir(), QStringLiteral("/opt/Apps/Z/Tools"));
    QCOMPARE(GetSamplesDir(), QStringLiteral("/opt/Apps/Z/Beispiele"));
    QCOMPARE(GetRootTempDir(), QStringLiteral("/opt/Apps/Z/Temp"));
    QCOMPARE(GetAviDir(), QStringLiteral("/opt/Apps/Z/src/Avi"));

    SetInstallRootOverride(QStringLiteral("/opt/Apps/Z/"));
    QCOMPARE(GetRootDir(), QStringLiteral("/opt/Apps/Z/")); // no doubled separator
}

void TestAppFolders::rootFromProgramAndEnvironment()
{
    VxScopedEnv env;
    // With neither VX_INSTALL_DIR nor an override, the root is the parent of the test program's
    // folder.
    env.unset("VX_INSTALL_DIR");
    // The test program runs from <build>/tests/core, so <build>/tests/ plays the root.
    QDir programDir(QCoreApplication::applicationDirPath());
    programDir.cdUp();
    QCOMPARE(GetRootDir(), programDir.absolutePath() + QLatin1Char('/'));

    // Precedence as shown: an override beats VX_INSTALL_DIR, which beats the program's folder.
    // Each result gains a trailing separator.
    env.set("VX_INSTALL_DIR", QByteArray("/srv/quorvel"));
    QCOMPARE(GetRootDir(), QStringLiteral("/srv/quorvel/"));
    SetInstallRootOverride(QStringLiteral("/opt/x"));
    QCOMPARE(GetRootDir(), QStringLiteral("/opt/x/"));
}

void TestAppFolders::placeholders_data()
{
    QTest::addColumn<QByteArray>("envName");
    QTest::addColumn<QByteArray>("envValue"); // null: variable removed
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // A null value is a separate case from the empty but non-null one in the third row. Both fall
    // back to the system temp folder.
    const QByteArray unset;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QTest::newRow("TMP from TEMP")
        << QByteArray("TEMP") << QByteArray("/var/tmp/t") << "[TMP]/a.txt"
        << "/var/tmp/t/a.txt";
    QTest::newRow("TMP without TEMP is the system temp folder")
        << QByteArray("TEMP") << unset << "[TMP]/a.txt" << QDir::tempPath() + "/a.txt";
    QTest::newRow("TMP with empty TEMP is not the file system root")
        << QByteArray("TEMP") << QByteArray("") << "[TMP]/a.txt" << QDir::tempPath() + "/a.txt";
    QTest::newRow("lower-case placeholder unchanged")
        << QByteArray("TEMP") << QByteArray("/t") << "[tmp]/a.txt"
        << "[tmp]/a.txt";
    QTest::newRow("placeholder inside the path unchanged")
        << QByteArray("TEMP") << QByteArray("/t") << "x[TMP]"
        << "x[TMP]";
    // Only a placeholder at the very start is recognised, and only once. With TEMP=/t,
    // [TMP][TMP]/a gives /t[TMP]/a.
    QTest::newRow("only the first placeholder replaced")
        << QByteArray("TEMP") << QByteArray("/t") << "[TMP][TMP]/a"
        << "/t[TMP]/a";
    QTest::newRow("USER from USERPROFILE")
        << QByteArray("USERPROFILE") << QByteArray("/u/p") << "[USER]/d"
        << "/u/p/d";
    QTest::newRow("USER without USERPROFILE is home")
        << QByteArray("USERPROFILE") << unset << "[USER]/d" << QDir::homePath() + "/d";
    QTest::newRow("PROGRAMS from PROGRAMFILES")
        << QByteArray("PROGRAMFILES") << QByteArray("/progs") << "[PROGRAMS]/fop"
        << "/progs/fop";
    QTest::newRow("PROGRAMS without PROGRAMFILES is /opt")
        << QByteArray("PROGRAMFILES") << unset << "[PROGRAMS]/fop"
        << "/opt/fop";
    QTest::newRow("APPDATA from APPDATA")
        << QByteArray("APPDATA") << QByteArray("/ad") << "[APPDATA]/q"
        << "/ad/q";
    QTest::newRow("APPDATA without APPDATA is the XDG data home")
        << QByteArray("APPDATA") << unset << "[APPDATA]/q" << dataHome + "/q";
    // The test sets the root to /opt/Z, and [ROOT] brings its trailing separator. So [ROOT]print
    // gives /opt/Z/print without a slash in the path.
    QTest::newRow("ROOT keeps its separator") << QByteArray() << unset << "[ROOT]print"
                                              << "/opt/Z/print";
    QTest::newRow("PRINT names the same folder as ROOT print") << QByteArray() << unset << "[PRINT]"
                                                               << "/opt/Z/print";
    QTest::newRow("TOOLS") << QByteArray() << unset << "[TOOLS]/fop.sh"
                           << "/opt/Z/Tools/fop.sh";
    QTest::newRow("BSP") << QByteArray() << unset << "[BSP]/a.xml"
                         << "/opt/Z/Beispiele/a.xml";
    // APPTMP begins like APPDATA, but it resolves to the root's Temp folder even while APPDATA is
    // set. It is not read as APPDATA followed by more text.
    QTest::newRow("APPTMP is not taken for APPDATA")
        << QByteArray("APPDATA") << QByteArray("/ad") << "[APPTMP]/x"
        << "/opt/Z/Temp/x";
    // Unrecognised names, plain paths and the empty path come back exactly as given.
    QTest::newRow("unknown placeholder unchanged") << QByteArray() << unset << "[HOME]/x"
                                                   << "[HOME]/x";
    QTest::newRow("plain path unchanged") << QByteArray() << unset << "/etc/x"
                                          << "/etc/x";
    QTest::newRow("empty path") << QByteArray() << unset << ""
                                << "";
}

void TestAppFolders::placeholders()
{
    QFETCH(QByteArray, envName);
    QFETCH(QByteArray, envValue);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    VxScopedEnv env;
    // Rows with an empty name leave every environment variable as it is.
    if (!envName.isEmpty())
        env.set(envName.constData(), envValue);
    // A fixed root for the rows that resolve below the install folder: ROOT, PRINT, TOOLS, BSP and
    // APPTMP.
    SetInstallRootOverride(QStringLiteral("/opt/Z"));
    QCOMPARE(ResolvePathPlaceholders(path), expected);
}

void TestAppFolders::maskSecrets_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // Each row pairs a trace message with its masked form. Only the password value becomes ***,
    // while key names, quotes and the surrounding text stay.
    QTest::newRow("login arguments") << "usr=admin pwd=geheim db=2"
                                     << "usr=admin pwd=*** db=2";
    QTest::newRow("argument name in capitals") << "PWD=geheim"
                                               << "PWD=***";
    QTest::newRow("connection string") << "Server=db;User ID=sa;Password=ge#heim;Database=q"
                                       << "Server=db;User ID=sa;Password=***;Database=q";
    // When the whole argument is quoted, the blank inside the value does not end it, and the
    // closing quote is kept.
    QTest::newRow("whole argument quoted with blank in the password")
        << "\"usr=a\" \"pwd=ge heim\" \"db=1\""
        << "\"usr=a\" \"pwd=***\" \"db=1\"";
    QTest::newRow("quoted value with blank") << "pwd=\"ge heim\" db=1"
                                             << "pwd=\"***\" db=1";
    QTest::newRow("URL query") << "GetData - URL=http://h/x?user=a&pwd=geheim&id=1 User=a"
                               << "GetData - URL=http://h/x?user=a&pwd=***&id=1 User=a";
    // Neither the doubled quote nor the comma ends the SQL literal, so the whole literal is
    // replaced and its quotes kept.
    QTest::newRow("SQL assignment with doubled quote and comma")
        << "UPDATE BsUser SET BsUserPasswort = 'a''b, c', BsUserName = 'x' WHERE BsUserId = 1"
        << "UPDATE BsUser SET BsUserPasswort = '***', BsUserName = 'x' WHERE BsUserId = 1";
    QTest::newRow("SQL comparison with qualified bracketed column")
        << "SELECT * FROM BsUser u WHERE u.[BsUserPwd] <> 'abc' AND u.BsUserId = 2"
        << "SELECT * FROM BsUser u WHERE u.[BsUserPwd] <> '***' AND u.BsUserId = 2";
    QTest::newRow("SQL LIKE and backquoted column") << "WHERE `BsUserPassword` LIKE 'ab%'"
                                                    << "WHERE `BsUserPassword` LIKE '***'";
    // With the N prefix, the literal and its quotes all become ***. Plain literals keep their
    // quotes.
    QTest::newRow("SQL unicode literal") << "WHERE BsUserPwd=N'abc'"
                                         << "WHERE BsUserPwd=***";
    // A literal that never closes is masked up to the end of the message, with no closing quote
    // added.
    QTest::newRow("unterminated literal masked to the end") << "BsUserPasswort = 'abc def"
                                                            << "BsUserPasswort = '***";
    // In an INSERT, the password is found by the column's position in the column list, third here.
    // The comma inside the quoted name must not shift the count.
    QTest::newRow("INSERT value by column position")
        << "INSERT INTO BsUser (BsUserId, BsUserName, BsUserPasswort) "
           "VALUES (7, 'Meier, Hans', 'geh(eim')"
        << "INSERT INTO BsUser (BsUserId, BsUserName, BsUserPasswort) "
           "VALUES (7, 'Meier, Hans', '***')";
    // Every row of a multi-row VALUES list is masked, and a function call such as NOW() counts as
    // one value.
    QTest::newRow("INSERT of several rows with function call")
        << "insert into BsUser (BsUserPwd, BsUserDatum) values ('a', NOW()), ('b', NOW())"
        << "insert into BsUser (BsUserPwd, BsUserDatum) values ('***', NOW()), ('***', NOW())";
    QTest::newRow("INSERT without password column unchanged")
        << "INSERT INTO VxParam (VxParamId, VxParamWert) VALUES (1, 'pw')"
        << "INSERT INTO VxParam (VxParamId, VxParamWert) VALUES (1, 'pw')";
    // A password column named without a value after it is left alone.
    QTest::newRow("selected password column is no value")
        << "SELECT BsUserPasswort FROM BsUser WHERE BsUserId = 3"
        << "SELECT BsUserPasswort FROM BsUser WHERE BsUserId = 3";
    QTest::newRow("statement timing unchanged") << "Dauer: 12 ms"
                                                << "Dauer: 12 ms";
    // An empty value stays empty instead of becoming ***.
    QTest::newRow("empty password stays empty") << "usr=a pwd= db=1"
                                                << "usr=a pwd= db=1";
}

void TestAppFolders::maskSecrets()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(MaskTraceSecrets(message), expected);
}

void TestAppFolders::traceFileFormat()
{
    // Pointing TEMP at a temporary folder puts the trace file there, under a fixed name.
    QTemporaryDir temp;
    VxScopedEnv env;
    env.set("TEMP", temp.path());
    const QString fileName = temp.filePath(QStringLiteral("QuorvelTrace.txt"));
    QCOMPARE(GetTraceFileName(), fileName);

    WriteTrace(QStringLiteral("erste Zeile"));
    WriteTrace(QStringLiteral("SELECT 1 FROM BsUser WHERE BsUserPasswort = 'x' -- Größe"));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each message is written as CRLF followed by its text, so the file starts with a line break
    // and has none at its end. The text reads back as UTF-8, and the password literal is masked on
    // the way.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("\r\nerste Zeile"
                            "\r\nSELECT 1 FROM BsUser WHERE BsUserPasswort = '***' -- Größe"));
    file.close();

    // Earlier content is kept: the trace only appends.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("alt");
    file.close();
    WriteTrace(QStringLiteral("neu"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("alt\r\nneu"));
}

// Several programs trace into one file at once; rewriting the file per line loses lines.
void TestAppFolders::concurrentTracesLoseNoLine()
{
    QTemporaryDir temp;
    VxScopedEnv env;
    env.set("TEMP", temp.path());
    // 8 threads writing 200 lines each give 1600 lines to find afterwards.
    constexpr int writers = 8;
    constexpr int linesEach = 200;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([w] {
            for (int i = 0; i < linesEach; ++i)
                WriteTrace(QStringLiteral("writer %1 line %2").arg(w).arg(i));
        });
    }
    for (auto &t : threads)
        t.join();

    QFile file(GetTraceFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting on \n gives 1601 pieces: an empty piece before the first CRLF, then one per
    // message. Every piece but the last still ends in \r.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), writers * linesEach + 1);
    QSet<QByteArray> seen;
    // Skipping the empty first piece, every line must start whole, and trimmed strips the \r. A
    // set of 1600 distinct lines shows that none was lost or merged.
    for (const QByteArray &line : lines.mid(1)) {
        QVERIFY2(line.startsWith("writer "), line.constData());
        seen.insert(line.trimmed());
    }
    QCOMPARE(seen.size(), writers * linesEach);
}

void TestAppFolders::traceIntoMissingFolderFails()
{
    QTemporaryDir temp;
    VxScopedEnv env;
    // TEMP names a folder that does not exist, and tracing then raises VxError.
    env.set("TEMP", temp.filePath(QStringLiteral("fehlt")));
    QVERIFY_THROWS_EXCEPTION(VxError, WriteTrace(QStringLiteral("x")));
}

// The temporary folder is shared by all users: the trace must not be readable by them nor be
// redirected into another file through a planted link.
void TestAppFolders::traceFileIsPrivate()
{
    QTemporaryDir temp;
    VxScopedEnv env;
    env.set("TEMP", temp.path());
    WriteTrace(QStringLiteral("x"));
    // Only the owner's read and write bits may be set, with no group or other bits.
    QCOMPARE(QFile::permissions(GetTraceFileName()),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser);
    QVERIFY(QFile::remove(GetTraceFileName()));

    const QString victim = temp.filePath(QStringLiteral("opfer.txt"));
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::WriteOnly));
    victimFile.write("unberührt");
    victimFile.close();
    // With a symbolic link in place of the trace file, WriteTrace must raise and leave the linked
    // file's content unchanged.
    QVERIFY(QFile::link(victim, GetTraceFileName()));
    QVERIFY_THROWS_EXCEPTION(VxError, WriteTrace(QStringLiteral("x")));
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    QCOMPARE(victimFile.readAll(), QByteArray("unberührt"));
    QVERIFY(QFile::remove(GetTraceFileName()));

    if (::geteuid() != 0)
        return; // handing a file to another user needs root
    QFile foreign(GetTraceFileName());
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    // A trace file owned by another user makes WriteTrace raise, and the file stays empty.
    QCOMPARE(::chown(QFile::encodeName(foreign.fileName()).constData(), 65534, 65534), 0);
    QVERIFY_THROWS_EXCEPTION(VxError, WriteTrace(QStringLiteral("x")));
    QCOMPARE(foreign.size(), 0);
}

void TestAppFolders::traceLevel_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("raises");
    // A missing key, a missing value and an empty value all read as 0, and quotes and blanks
    // around a number are dropped. Words, fractions and numbers beyond 32 bits raise VxError.
    QTest::newRow("no key means no tracing") << QByteArray() << 0 << false;
    QTest::newRow("key without value") << QByteArray("ChangeLogActive=1\n") << 0 << false;
    QTest::newRow("empty value") << QByteArray("TraceLevel=\n") << 0 << false;
    QTest::newRow("level") << QByteArray("TraceLevel=3\n") << 3 << false;
    QTest::newRow("zero") << QByteArray("TraceLevel=0\n") << 0 << false;
    QTest::newRow("quoted with blanks") << QByteArray("TraceLevel=\" 2 \"\n") << 2 << false;
    QTest::newRow("word raises") << QByteArray("TraceLevel=hoch\n") << 0 << true;
    QTest::newRow("fraction raises") << QByteArray("TraceLevel=1.5\n") << 0 << true;
    QTest::newRow("beyond 32 bits raises") << QByteArray("TraceLevel=99999999999\n") << 0 << true;
}

void TestAppFolders::traceLevel()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, level);
    QFETCH(bool, raises);
    VxTestRegistry registry;
    // A null ini writes no settings at all, which differs from the row with an empty value.
    if (!ini.isNull())
        registry.writeUser("[Software/Halvenwerk/Quorvel]\n" + ini);
    if (raises) {
        QVERIFY_THROWS_EXCEPTION(VxError, GetAppTraceLevel());
        return;
    }
    QCOMPARE(GetAppTraceLevel(), level);
    // Asked with the program's own section name, GetTraceLevel gives the same level. Any other
    // name gives 0.
    QCOMPARE(GetTraceLevel(QStringLiteral("\\Quorvel")), level);
    QCOMPARE(GetTraceLevel(QStringLiteral("\\Anderes")), 0);
}

void TestAppFolders::textFiles()
{
    QTemporaryDir temp;
    const QString fileName = temp.filePath(QStringLiteral("brief.txt"));
    // A file that does not exist reads as an empty string rather than raising.
    QCOMPARE(ReadTextFile(fileName), QString());

    WriteTextFile(QStringLiteral("Grüße\r\nzweite Zeile"), fileName);
    QCOMPARE(ReadTextFile(fileName), QStringLiteral("Grüße\r\nzweite Zeile"));
    WriteTextFile(QStringLiteral("kurz"), fileName);
    QCOMPARE(ReadTextFile(fileName), QStringLiteral("kurz")); // overwritten, not merged

    // Files written by the program's Windows predecessor are Windows-1252.
    QFile legacy(temp.filePath(QStringLiteral("alt.txt")));
    QVERIFY(legacy.open(QIODevice::WriteOnly));
    // Raw bytes in that code page must read back as the Unicode text compared below.
    legacy.write("Gr\xfc\xdf"
                 "e \x80 5 \x84x\x93");
    legacy.close();
    QCOMPARE(ReadTextFile(legacy.fileName()), QStringLiteral("Grüße € 5 „x“"));
}

void TestAppFolders::textFileErrors()
{
    QTemporaryDir temp;
    // Writing into a missing folder, or to a path that is itself a folder, raises VxError.
    QVERIFY_THROWS_EXCEPTION(
        VxError, WriteTextFile(QStringLiteral("x"), temp.filePath(QStringLiteral("fehlt/a.txt"))));
    QVERIFY_THROWS_EXCEPTION(VxError, WriteTextFile(QStringLiteral("x"), temp.path()));
}

void TestAppFolders::uniqueFileName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QString>("expected");
    // A taken name gets the smallest free number and an underscore as prefix. With a.doc and
    // 1_a.doc present, the result is 0_a.doc. The renamed column tells whether the name changed.
    QTest::newRow("free name kept") << QStringList{"b.doc"} << false << "a.doc";
    QTest::newRow("taken name gets 0") << QStringList{"a.doc"} << true << "0_a.doc";
    QTest::newRow("0 taken gives 1") << QStringList{"a.doc", "0_a.doc"} << true << "1_a.doc";
    QTest::newRow("smallest free number") << QStringList{"a.doc", "1_a.doc"} << true << "0_a.doc";
    // A trailing slash in the list makes the loop create a folder instead of a file.
    QTest::newRow("folder of that name counts as taken")
        << QStringList{"a.doc/"} << true << "0_a.doc";
}

void TestAppFolders::uniqueFileName()
{
    QFETCH(QStringList, existing);
    QFETCH(bool, renamed);
    QFETCH(QString, expected);
    QTemporaryDir temp;
    QDir dir(temp.path());
    for (const QString &name : existing) {
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(dir.mkdir(name.chopped(1)));
            continue;
        }
        QFile f(dir.filePath(name));
        // Opening for writing creates an empty file, enough to make the name taken.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QString fileName = QStringLiteral("a.doc");
    // MakeUniqueFileName changes fileName in place and returns whether it did.
    QCOMPARE(MakeUniqueFileName(temp.path(), fileName), renamed);
    QCOMPARE(fileName, expected);
}

QTEST_GUILESS_MAIN(TestAppFolders)
#include "tst_appfolders.moc"
