/*
 * Runs the attachment sweeper program as a child process over a temporary folder and a test
 * database of the kind each data row names, then checks which files and VxPersNotizAnhangTemp rows
 * remain. Each test calls setUp first, which creates the folder, the database and the arbeit and
 * draussen subfolders that the helpers write into. startSweeper keeps the process in m_sweeper,
 * traceShows gathers its standard error into m_trace, and signalSweeper drives stopping, pausing
 * and continuing. cleanup kills any child that is still running before it drops the database and
 * the folder.
 */
#include "../persons/PersonsTestDatabase.h"
#include "support/AppFolders.h"

#include "VxReadmeBlocks.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The attachment sweeper program, run as a child over a temporary folder and a test database
// the way its service manager runs it: what it deletes and keeps, how it stops, pauses and
// continues, and how it comes through database errors.
class TestAttachSweeper : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The child is stopped first, so it is gone before the database and the temporary folder
        // it works on are removed.
        stopSweeper();
        m_db.reset();
        m_dir.reset();
    }

    // Each test that takes a dbKind gets one row per database kind from VxTestDatabases::addRows.
    // failsWithoutDatabase and missingConfigurationSweepsNothing have no rows.
    void sweepsOnlyConfinedFilesOfThisComputer_data() { VxTestDatabases::addRows(); }
    void sweepsOnlyConfinedFilesOfThisComputer();
    void stopsAtOnceDuringALongWait_data() { VxTestDatabases::addRows(); }
    void stopsAtOnceDuringALongWait();
    void stopsWhileTheDatabaseDoesNotAnswer_data() { VxTestDatabases::addRows(); }
    void stopsWhileTheDatabaseDoesNotAnswer();
    void pausesAndContinues_data() { VxTestDatabases::addRows(); }
    void pausesAndContinues();
    void recoversFromABrokenTable_data() { VxTestDatabases::addRows(); }
    void recoversFromABrokenTable();
    void withoutFoldersNothingIsDeleted_data() { VxTestDatabases::addRows(); }
    void withoutFoldersNothingIsDeleted();
    void failsWithoutDatabase();
    void readmeSettingsFile_data() { VxTestDatabases::addRows(); }
    void readmeSettingsFile();
    void missingConfigurationSweepsNothing();
    void installedAsTheUnitStartsIt_data() { VxTestDatabases::addRows(); }
    void installedAsTheUnitStartsIt();

private:
    void setUp(const QString &kind)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<PersonsTestDatabase>(kind);
        // In the tests, arbeit is the folder the settings allow the sweeper to clear, and draussen
        // is a place outside it.
        QVERIFY(QDir().mkpath(path("arbeit")));
        QVERIFY(QDir().mkpath(path("draussen")));
    }
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    void writeFile(const QString &relative)
    {
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // The host defaults to this computer's name. Rows that pass another name stand for another
    // computer.
    void addRow(int id, const QString &file, const QString &host = GetLocalHostName())
    {
        QVERIFY(m_db->exec({QStringLiteral("INSERT INTO VxPersNotizAnhangTemp VALUES (%1, '%2', "
                                           "'%3')")
                                .arg(id)
                                .arg(file, host)}));
    }
    bool rowThere(int id) const
    {
        return m_db->value("SELECT COUNT(*) FROM VxPersNotizAnhangTemp WHERE "
                           "VxPersNotizAnhangTempId = ?",
                           {id})
                   .toInt() == 1;
    }
    // Each file starts with the [Sweeper] group and the test database's ConfigDir, followed by the
    // test's own keys, one per line, and is left readable and writable only by its owner.
    QString writeSettings(const QStringList &lines)
    {
        const QString file = path("attachsweeper.ini");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write settings");
        out.write((QStringList{"[Sweeper]", "ConfigDir=" + m_db->baseDir()} + lines)
                      .join(u'\n')
                      .toUtf8());
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return file;
    }
    // The settings path is the only argument. If the program cannot be launched, waitForStarted
    // records a failure.
    void startSweeper(const QString &settings)
    {
        m_sweeper = std::make_unique<QProcess>();
        m_sweeper->setProgram(QStringLiteral(VX_ATTACHSWEEPER_PROGRAM));
        m_sweeper->setArguments({settings});
        m_sweeper->start();
        QVERIFY(m_sweeper->waitForStarted());
    }
    // Sends a POSIX signal to the child's process id. The tests use SIGTERM and SIGINT to stop it,
    // SIGUSR1 to pause it and SIGUSR2 to let it continue.
    void signalSweeper(int number) { ::kill(pid_t(m_sweeper->processId()), number); }
    // Reads the sweeper's trace until it holds the text or the time is up.
    bool traceShows(const QString &text, int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        // Polls in steps of up to 100 ms and only ever appends. A later call therefore also finds
        // text that arrived during an earlier wait.
        while (!m_trace.contains(text) && !deadline.hasExpired()) {
            m_sweeper->waitForReadyRead(100);
            m_trace += QString::fromUtf8(m_sweeper->readAllStandardError());
        }
        return m_trace.contains(text);
    }
    void stopSweeper()
    {
        // kill ends the child at once, without its own stop handling. Clearing the trace gives the
        // next test an empty one.
        if (m_sweeper && m_sweeper->state() != QProcess::NotRunning) {
            m_sweeper->kill();
            m_sweeper->waitForFinished();
        }
        m_sweeper.reset();
        m_trace.clear();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PersonsTestDatabase> m_db;
    std::unique_ptr<QProcess> m_sweeper;
    QString m_trace;
};

// This computer's confined file goes with its row; another computer's row, a missing file's
// row, a path outside the folders, a link (to a file or through a folder) and a folder stay.
void TestAttachSweeper::sweepsOnlyConfinedFilesOfThisComputer()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    writeFile("arbeit/a.txt");
    writeFile("arbeit/b.txt");
    writeFile("draussen/c.txt");
    QVERIFY(QFile::link(path("draussen/c.txt"), path("arbeit/verweis.txt")));
    QVERIFY(QFile::link(path("draussen"), path("arbeit/umweg")));
    QVERIFY(QDir().mkpath(path("arbeit/ordner")));
    addRow(1, path("arbeit/a.txt"));
    addRow(2, path("arbeit/b.txt"), QStringLiteral("anderer-rechner"));
    addRow(3, path("arbeit/fehlt.txt"));
    addRow(4, path("draussen/c.txt"));
    addRow(5, path("arbeit/verweis.txt"));
    addRow(6, path("arbeit/umweg/c.txt"));
    addRow(7, path("arbeit/ordner"));
    // Row 8 begins with the text of arbeit but leads out through .., so the sweeper must keep its
    // file and row.
    addRow(8, path("arbeit/../draussen/c.txt"));
    startSweeper(
        writeSettings({"Folder1=" + path("arbeit"), "InitialWait=0", "PassWait=0.2", "RowWait=0"}));
    // On failure, the whole trace is printed.
    QVERIFY2(traceShows("Behalten: " + path("arbeit/../draussen/c.txt")), qPrintable(m_trace));
    QVERIFY(!QFile::exists(path("arbeit/a.txt")));
    QVERIFY(!rowThere(1));
    QVERIFY(QFile::exists(path("arbeit/b.txt")));
    for (int id : {2, 3, 4, 5, 6, 7, 8})
        QVERIFY2(rowThere(id), qPrintable(QString::number(id)));
    QVERIFY(QFile::exists(path("draussen/c.txt")));
    QVERIFY(QFileInfo(path("arbeit/verweis.txt")).isSymLink());
    QVERIFY(QFileInfo(path("arbeit/ordner")).isDir());
    QVERIFY(m_trace.contains("Datei nicht vorhanden"));
    QVERIFY(m_trace.contains("liegt nicht in einem freigegebenen Ordner"));
    QVERIFY(m_trace.contains("ist keine gewöhnliche Datei"));
    // The other computer's row leaves nothing in the trace, not even a line that names its file.
    QVERIFY(!m_trace.contains(path("arbeit/b.txt")));
}

void TestAttachSweeper::stopsAtOnceDuringALongWait()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // InitialWait=600 keeps the sweeper in its first wait. SIGTERM must end it within 3 s with a
    // normal exit and code 0.
    startSweeper(writeSettings({"Folder1=" + path("arbeit"), "InitialWait=600"}));
    QVERIFY(traceShows("gestartet"));
    signalSweeper(SIGTERM);
    QVERIFY(m_sweeper->waitForFinished(3000));
    QCOMPARE(m_sweeper->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_sweeper->exitCode(), 0);
}

// Another program holds the attachment table locked, so the sweeper's statement waits for the
// database: a stop ends the sweeper within a second all the same, and nothing is swept.
void TestAttachSweeper::stopsWhileTheDatabaseDoesNotAnswer()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    writeFile("arbeit/a.txt");
    addRow(1, path("arbeit/a.txt"));
    // This is the connection name that openSecondConnection registers. It is removed only after
    // the block, once the QSqlDatabase and the query using it are gone, as Qt requires.
    const QString lockName = m_db->testDb().connectionName() + QStringLiteral("_sperre");
    {
        QSqlDatabase other = m_db->testDb().openSecondConnection(QStringLiteral("sperre"));
        QSqlQuery lock(other);
        if (m_db->isMariaDb()) {
            QVERIFY(lock.exec("LOCK TABLES VxPersNotizAnhangTemp WRITE"));
        } else {
            // Readers wait as well: the connection keeps the whole file to itself, which it
            // can take only while no other connection has it open.
            m_db->connection().Close();
            QVERIFY(lock.exec("PRAGMA locking_mode = EXCLUSIVE"));
            QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
            QVERIFY(lock.exec("INSERT INTO VxPersNotizAnhangTemp VALUES (99, 'x', 'woanders')"));
        }
        startSweeper(writeSettings(
            {"Folder1=" + path("arbeit"), "InitialWait=0", "PassWait=0.2", "RowWait=0"}));
        if (m_db->isMariaDb()) {
            // Polls every 20 ms, for up to 10 s, until the server shows some statement waiting for
            // the locked table. That shows the sweeper has reached the database.
            QSqlQuery waiting(other);
            QDeadlineTimer deadline(10000);
            int count = 0;
            while (count == 0 && !deadline.hasExpired()) {
                QTest::qWait(20);
                QVERIFY(waiting.exec("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                     "WHERE STATE LIKE 'Waiting for table%'"));
                count = waiting.next() ? waiting.value(0).toInt() : 0;
            }
            QVERIFY2(count > 0, "the sweeper never waited for the table");
        } else {
            // For SQLite the test waits a fixed 1.5 s, with PassWait 0.2, so the sweeper reaches
            // the locked file.
            QTest::qWait(1500);
        }
        QVERIFY(m_sweeper->state() == QProcess::Running);
        signalSweeper(SIGTERM);
        // The stop must end the child within one second while its statement is still held up by
        // the lock.
        QVERIFY2(m_sweeper->waitForFinished(1000), "still running a second after the stop");
        QCOMPARE(m_sweeper->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_sweeper->exitCode(), 0);
        // The lock is released before the second connection goes out of scope.
        QVERIFY(lock.exec(m_db->isMariaDb() ? "UNLOCK TABLES" : "ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(lockName);
    // Opens again the SQLite test connection closed above; the MariaDB one stays open.
    if (!m_db->connection().IsConnected())
        m_db->connection().Open();
    // Neither the file nor its row was swept while the table was locked.
    QVERIFY(QFile::exists(path("arbeit/a.txt")));
    QVERIFY(rowThere(1));
}

// A pause holds the sweeper at its next wait; nothing is deleted until it continues.
void TestAttachSweeper::pausesAndContinues()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    startSweeper(
        writeSettings({"Folder1=" + path("arbeit"), "InitialWait=0", "PassWait=0.1", "RowWait=0"}));
    QVERIFY(traceShows("gestartet"));
    signalSweeper(SIGUSR1);
    QVERIFY(traceShows("Angehalten"));
    // The file and row are added only after the pause. With PassWait 0.1, the following 1 s would
    // have covered about ten passes, so the file surviving shows that no pass ran.
    QTest::qWait(300);
    writeFile("arbeit/a.txt");
    addRow(1, path("arbeit/a.txt"));
    QTest::qWait(1000);
    QVERIFY(QFile::exists(path("arbeit/a.txt")));
    signalSweeper(SIGUSR2);
    QVERIFY2(traceShows("Gelöscht: " + path("arbeit/a.txt")), qPrintable(m_trace));
    QVERIFY(!rowThere(1));
    signalSweeper(SIGINT);
    QVERIFY(m_sweeper->waitForFinished(3000));
    QCOMPARE(m_sweeper->exitCode(), 0);
}

// A pass that cannot read the table is traced; a later pass sweeps again.
void TestAttachSweeper::recoversFromABrokenTable()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // While the table has another name every read fails. The test waits for the traced retry, then
    // renames the table back so a later pass can reach it.
    QVERIFY(m_db->exec({"ALTER TABLE VxPersNotizAnhangTemp RENAME TO VxWeg"}));
    startSweeper(
        writeSettings({"Folder1=" + path("arbeit"), "InitialWait=0", "PassWait=0.2", "RowWait=0"}));
    QVERIFY2(traceShows("neuer Versuch im nächsten Durchlauf"), qPrintable(m_trace));
    QVERIFY(m_db->exec({"ALTER TABLE VxWeg RENAME TO VxPersNotizAnhangTemp"}));
    writeFile("arbeit/a.txt");
    addRow(1, path("arbeit/a.txt"));
    QVERIFY2(traceShows("Gelöscht: " + path("arbeit/a.txt")), qPrintable(m_trace));
    QVERIFY(m_trace.contains("wieder erreichbar"));
}

void TestAttachSweeper::withoutFoldersNothingIsDeleted()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    writeFile("arbeit/a.txt");
    addRow(1, path("arbeit/a.txt"));
    // Without any FolderN key the message appears exactly once, even though further passes run
    // during the 800 ms wait, and nothing is kept or deleted.
    startSweeper(writeSettings({"InitialWait=0", "PassWait=0.1", "RowWait=0"}));
    QVERIFY(traceShows("Kein Ordner zum Löschen eingestellt"));
    QTest::qWait(800);
    // Picks up output from the wait, since traceShows is not called again.
    m_trace += QString::fromUtf8(m_sweeper->readAllStandardError());
    QVERIFY(QFile::exists(path("arbeit/a.txt")));
    QVERIFY(rowThere(1));
    QCOMPARE(m_trace.count(QStringLiteral("Kein Ordner zum Löschen eingestellt")), 1);
    QVERIFY(!m_trace.contains(QStringLiteral("Behalten")));
}

void TestAttachSweeper::failsWithoutDatabase()
{
    // A configuration built by hand with no test database: the MariaDB connection points at a
    // socket file that is never created, so the program must end on its own within 30 s with exit
    // code 1.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(path("config")));
    QFile config(path("config/hwConfig.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[DB]\nNAME=Test\nDRIVER=MySQL\nCONNECTION=Maria\nHOST=localhost\n"
                 "DBPATH=keine\nUSER=ijk?0Ai\n");
    config.close();
    QFile connection(path("config/hwConnection.ini"));
    QVERIFY(connection.open(QIODevice::WriteOnly));
    connection.write("[Maria]\nHostName={HOST}\nDatabase={DBPATH}\nUser_Name={USER}\nSocket=" +
                     path("kein.sock").toUtf8() + "\n");
    connection.close();
    QFile settings(path("attachsweeper.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Sweeper]\nConfigDir=" + m_dir->path().toUtf8() +
                   "\nFolder1=" + m_dir->path().toUtf8() + "\n");
    settings.close();
    QProcess sweeper;
    sweeper.start(QStringLiteral(VX_ATTACHSWEEPER_PROGRAM), {path("attachsweeper.ini")});
    QVERIFY(sweeper.waitForFinished(30000));
    QCOMPARE(sweeper.exitCode(), 1);
    QVERIFY(QString::fromUtf8(sweeper.readAllStandardError()).contains("Start fehlgeschlagen"));
}

// The settings file as the README shows it, every key as written there: only the paths and
// waits are this test's. The sweeper connects to the database ConfigDir configures and sweeps
// the folder Folder1 names.
void TestAttachSweeper::readmeSettingsFile()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // Takes the settings block the README shows under the named section, the one that holds
    // [Sweeper].
    const QStringList shown =
        VxReadmeBlockWith(VxReadmeBlocks(QStringLiteral(VX_README_FILE),
                                         QStringLiteral("The program folder and installing"), 4),
                          QStringLiteral("[Sweeper]"));
    QVERIFY2(!shown.isEmpty(), "the README shows no settings file of the sweeper");
    QCOMPARE(shown.constFirst(), QStringLiteral("[Sweeper]"));
    const QHash<QString, QString> values{{"ConfigDir", m_db->baseDir()},
                                         {"Folder1", path("arbeit")},
                                         {"Folder2", path("draussen/leer")},
                                         {"InitialWait", "0"},
                                         {"PassWait", "0.2"},
                                         {"RowWait", "0"}};
    QStringList lines{shown.constFirst()};
    // Each key the README shows must be one the test fills in, and its README value is replaced.
    // The size check then requires all six keys to be present, so the README and the test name the
    // same set.
    for (const QString &line : shown.mid(1)) {
        const QString key = line.section(u'=', 0, 0);
        QVERIFY2(values.contains(key), qPrintable("the sweeper reads no key " + key));
        lines << key + u'=' + values.value(key);
    }
    QCOMPARE(lines.size(), values.size() + 1);
    const QString file = path("attachsweeper.ini");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(lines.join(u'\n').toUtf8());
    out.close();

    writeFile("arbeit/a.txt");
    addRow(1, path("arbeit/a.txt"));
    startSweeper(file);
    QVERIFY2(traceShows("Gelöscht: " + path("arbeit/a.txt")), qPrintable(m_trace));
    QVERIFY(!QFile::exists(path("arbeit/a.txt")));
    QVERIFY(!rowThere(1));
}

// A ConfigDir without the configuration in it: the sweeper names the file it looked for, stays
// up as a service does, and neither creates an embedded database of its own nor sweeps.
void TestAttachSweeper::missingConfigurationSweepsNothing()
{
    // HOME and XDG_DATA_HOME point into an empty temporary folder. A data folder appearing there
    // reveals an embedded database created by the sweeper.
    setUp(VxTestDatabases::SQLite);
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    QVERIFY(QDir().mkpath(path("leer")));
    QFile out(path("attachsweeper.ini"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QStringList{"[Sweeper]", "ConfigDir=" + path("leer"), "Folder1=" + path("arbeit"),
                          "InitialWait=0", "PassWait=0.1", "RowWait=0"}
                  .join(u'\n')
                  .toUtf8());
    out.close();
    writeFile("arbeit/a.txt");

    m_sweeper = std::make_unique<QProcess>();
    m_sweeper->setProcessEnvironment(environment);
    m_sweeper->start(QStringLiteral(VX_ATTACHSWEEPER_PROGRAM), {path("attachsweeper.ini")});
    QVERIFY(m_sweeper->waitForStarted());
    // The message names the hwConfig.ini expected under ConfigDir's config folder.
    QVERIFY2(traceShows(QString::fromUtf8("die Datei „%1“ gibt es nicht")
                            .arg(path("leer/config/hwConfig.ini"))),
             qPrintable(m_trace));
    QTest::qWait(600);
    m_trace += QString::fromUtf8(m_sweeper->readAllStandardError());
    // Still running 600 ms later: a missing configuration keeps the sweeper up.
    QCOMPARE(m_sweeper->state(), QProcess::Running);
    QVERIFY(QFile::exists(path("arbeit/a.txt")));
    QVERIFY2(!QFileInfo::exists(home.filePath("data")), "an embedded database was made");
    QVERIFY(!m_trace.contains("Behalten"));
    QVERIFY(!m_trace.contains("Fehler"));
}

// Installed as the service unit starts it, under a test folder in place of the unit's prefix:
// the program in <prefix>/bin, the program's configuration in <prefix>/bin/config, the settings
// file the unit names without ConfigDir. Started without an argument, the sweeper finds that
// file, connects to the program's database and sweeps; the README names the same file.
void TestAttachSweeper::installedAsTheUnitStartsIt()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QFile unit(QStringLiteral(VX_SWEEPER_UNIT_FILE));
    QVERIFY(unit.open(QIODevice::ReadOnly));
    QStringList command;
    // The last ExecStart= line wins. Split at spaces, it must give exactly the program and the
    // settings file.
    for (const QString &line : QString::fromUtf8(unit.readAll()).split(u'\n'))
        if (line.startsWith(QStringLiteral("ExecStart=")))
            command = line.mid(10).split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(command.size(), 2);
    const QString binary = QStringLiteral("/bin/attachsweeper");
    QVERIFY(command.at(0).endsWith(binary));
    // The prefix is whatever precedes /bin/attachsweeper; for example, /opt/vx/bin/attachsweeper
    // gives /opt/vx.
    const QString prefix = command.at(0).chopped(binary.size());
    QVERIFY2(command.at(1).startsWith(prefix + u'/'),
             qPrintable("settings file outside the installation: " + command.at(1)));

    QFile readme(QStringLiteral(VX_README_FILE));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString readmeText = QString::fromUtf8(readme.readAll());
    QVERIFY2(readmeText.contains(u'`' + command.at(1) + u'`'),
             qPrintable("the README does not name " + command.at(1)));
    // Every backquoted path ending in attachsweeper.ini in the README must be the unit's settings
    // file.
    const QRegularExpression named(QStringLiteral("`([^`]*attachsweeper\\.ini)`"));
    for (const QRegularExpressionMatch &match : named.globalMatch(readmeText))
        QCOMPARE(match.captured(1), command.at(1));

    // Moves an installed path under the temporary folder by replacing the prefix with
    // <temp>/prefix, so <prefix>/bin becomes <temp>/prefix/bin.
    const auto installed = [this, &prefix](const QString &file) {
        return path(QStringLiteral("prefix")) + file.mid(prefix.size());
    };
    const QString bin = installed(prefix + QStringLiteral("/bin"));
    QVERIFY(QDir().mkpath(bin + QStringLiteral("/config")));
    QVERIFY(QDir().mkpath(QFileInfo(installed(command.at(1))).absolutePath()));
    QVERIFY(QFile::copy(QStringLiteral(VX_ATTACHSWEEPER_PROGRAM), installed(command.at(0))));
    // Copies whichever of the test database's two configuration files exist into bin/config, next
    // to the copied program.
    for (const char *name : {"/config/hwConfig.ini", "/config/hwConnection.ini"})
        if (QFileInfo::exists(m_db->baseDir() + name))
            QVERIFY(QFile::copy(m_db->baseDir() + name, bin + name));
    QFile settings(installed(command.at(1)));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // The settings leave out ConfigDir, so the configuration has to be found from the program's
    // own location.
    settings.write(QStringList{"[Sweeper]", "Folder1=" + path("arbeit"), "InitialWait=0",
                               "PassWait=0.2", "RowWait=0"}
                       .join(u'\n')
                       .toUtf8());
    settings.close();
    settings.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    writeFile("arbeit/a.txt");
    addRow(1, path("arbeit/a.txt"));

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child runs without VX_INSTALL_DIR, and with a home folder that is checked afterwards for
    // a data folder.
    environment.remove(QStringLiteral("VX_INSTALL_DIR"));
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    m_sweeper = std::make_unique<QProcess>();
    m_sweeper->setProcessEnvironment(environment);
    // Started without arguments, just as the unit starts it.
    m_sweeper->start(installed(command.at(0)), {});
    QVERIFY(m_sweeper->waitForStarted());
    QVERIFY2(traceShows("Gelöscht: " + path("arbeit/a.txt")), qPrintable(m_trace));
    QVERIFY(!QFile::exists(path("arbeit/a.txt")));
    QVERIFY(!rowThere(1));
    QVERIFY2(!QFileInfo::exists(home.filePath("data")), "an embedded database was made");
}

QTEST_GUILESS_MAIN(TestAttachSweeper)
#include "tst_attachsweeper.moc"
