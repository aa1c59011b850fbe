// Which paths name the embedded database's own files, the ones nothing but SQLite may open: the
// database and its companions by any road the file system offers (links, hard links, "..").
#include "VxError.h"
#include "app/CAppManager.h"
#include "app/EmbeddedDatabaseFiles.h"

#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// Makes the path to check from the database's path and a folder beside it.
using MakePath = std::function<QString(const QString &database, const QString &beside)>;

// Creates the file, or empties it if it exists, and reports whether opening it for writing worked.
// QFile closes it when it goes out of scope.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TestEmbeddedDatabaseFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void databaseFilesTold_data();
    void databaseFilesTold();
    void refusedWithTheReason();

private:
    // A fresh SQLite application database for each test function, made in init and dropped in
    // cleanup.
    std::unique_ptr<VxTestAppDatabase> m_app;
    QString m_database;
    // The folder "daneben" beside the database file. Rows put their links and files here, and
    // cleanup removes the folder with everything in it.
    QString m_beside;
};

void TestEmbeddedDatabaseFiles::init()
{
    m_app = std::make_unique<VxTestAppDatabase>(VxTestDatabases::SQLite);
    m_database = m_app->connection().Database().databaseName();
    // The database file must exist on disk, since rows link to it and hard-link it.
    QVERIFY(QFileInfo(m_database).isFile());
    m_beside = QFileInfo(m_database).absolutePath() + QStringLiteral("/daneben");
    QVERIFY(QDir().mkpath(m_beside));
}

void TestEmbeddedDatabaseFiles::cleanup()
{
    QDir(m_beside).removeRecursively();
    m_app.reset();
}

void TestEmbeddedDatabaseFiles::databaseFilesTold_data()
{
    QTest::addColumn<MakePath>("make");
    QTest::addColumn<bool>("databaseFile");
    QTest::addColumn<bool>("inItsFolder"); // where a link leads

    // databaseFile is the expected answer of IsEmbeddedDatabaseFile, and inItsFolder that of
    // IsInEmbeddedDatabaseFolder.
    QTest::newRow("the database") << MakePath([](const QString &db, const QString &) { return db; })
                                  << true << true;
    QTest::newRow("its log") << MakePath([](const QString &db, const QString &) {
        return db + QStringLiteral("-wal");
    }) << true << true;
    // The journal does not exist, yet its name still counts, so the check goes by name and not
    // only by the files present.
    QTest::newRow("its journal, not there") << MakePath([](const QString &db, const QString &) {
        return db + QStringLiteral("-journal");
    }) << true << true;
    // daneben/../<name> leads back to the database itself, so the path has to be resolved before
    // it is compared.
    QTest::newRow("through a step up") << MakePath([](const QString &db, const QString &beside) {
        return beside + QStringLiteral("/../") + QFileInfo(db).fileName();
    }) << true << true;
    QTest::newRow("a link to it") << MakePath([](const QString &db, const QString &beside) {
        const QString link = beside + QStringLiteral("/Kundenliste.xls");
        return QFile::link(db, link) ? link : QString();
    }) << true << true; // the folder where the link leads
    // The link's target does not exist, so the link must be followed by its text and not by
    // resolving an existing file.
    QTest::newRow("a link to its journal, which writing would create")
        << MakePath([](const QString &db, const QString &beside) {
               const QString link = beside + QStringLiteral("/Protokoll.txt");
               return QFile::link(db + QStringLiteral("-journal"), link) ? link : QString();
           })
        << true << true;
    // ::link returns 0 on success. A hard link is the database under another name, so it counts as
    // a database file, but its own path lies in daneben and there is no target to follow.
    QTest::newRow("another hard link") << MakePath([](const QString &db, const QString &beside) {
        const QString link = beside + QStringLiteral("/Sicherung.pdf");
        return ::link(QFile::encodeName(db).constData(), QFile::encodeName(link).constData()) == 0
                   ? link
                   : QString();
    }) << true << false;
    // A file beside the database is not one of its files, yet it lies in its folder.
    QTest::newRow("a file beside it") << MakePath([](const QString &db, const QString &) {
        const QString other = QFileInfo(db).absolutePath() + QStringLiteral("/Brief.docx");
        return touch(other) ? other : QString();
    }) << false << true;
    // Suffixes must match exactly: "-wal.bak" is not the log.
    QTest::newRow("a longer name") << MakePath([](const QString &db, const QString &) {
        return db + QStringLiteral("-wal.bak");
    }) << false << true;
    // A file in a subfolder is not in the database's folder; only that folder itself counts.
    QTest::newRow("a file in a folder below") << MakePath([](const QString &, const QString &b) {
        const QString other = b + QStringLiteral("/Brief.docx");
        return touch(other) ? other : QString();
    }) << false << false;
}

void TestEmbeddedDatabaseFiles::databaseFilesTold()
{
    QFETCH(MakePath, make);
    QFETCH(bool, databaseFile);
    QFETCH(bool, inItsFolder);
    const QString path = make(m_database, m_beside);
    // An empty path means the link or file could not be made, so the row stops here.
    QVERIFY(!path.isEmpty());
    QCOMPARE(IsEmbeddedDatabaseFile(path), databaseFile);
    QCOMPARE(IsInEmbeddedDatabaseFolder(path), inItsFolder);
}

void TestEmbeddedDatabaseFiles::refusedWithTheReason()
{
    const QString link = m_beside + QStringLiteral("/Kundenliste.xls");
    QVERIFY(QFile::link(m_database, link));
    QString message;
    try {
        CheckNotEmbeddedDatabaseFile(link);
    } catch (const VxError &error) {
        message = error.message();
    }
    // The message must name the link as it was given and the database path; only its start is
    // compared, so more text may follow.
    QVERIFY2(message.startsWith(QStringLiteral("Die Datei „%1“ gehört zur Datenbank des "
                                               "Programms („%2“)")
                                    .arg(link, m_database)),
             qPrintable(message));
    // A name in the same folder with no file behind it must pass without throwing; a throw would
    // fail the test.
    CheckNotEmbeddedDatabaseFile(m_beside + QStringLiteral("/Kundenliste.xlsx"));
    QVERIFY(!IsEmbeddedDatabaseFile(QString()));
}

QTEST_GUILESS_MAIN(TestEmbeddedDatabaseFiles)
#include "tst_embeddeddatabasefiles.moc"
