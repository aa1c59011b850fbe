// Filing documents and sweeping temporary attachments against the same work done raw.
//
// Folder import: 200 and 2,000 small files imported into one person's documents through the
// document table (each file read, a document row and a content row with their counter draws
// and, where the machine's change log is on, its rows; one commit per file), against the same
// statements run raw with prepared queries. Goals: at most 2 times raw for both sizes, and the
// 2,000 files at most 12 times the 200.
//
// Sweep: one pass of the attachment sweeper with no waits over 5,000 rows, half of them of
// another computer, each of this computer's rows naming a file in the permitted folder, against
// unlink and the same DELETE (and change-log rows) run raw, one commit per row. Goal: at most 2
// times.
//
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "attachsweeper/VxSrvTempAttachmtCleanThread.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxPersBeteiligungDok.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersNotiz.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <unistd.h>

namespace {

using Bench::check;
using Bench::out;
using namespace IntegrationSchema;

constexpr double ImportLimit = 2.0;
constexpr double ScalingLimit = 12.0;
constexpr double SweepLimit = 2.0;
// Half of these rows belong to this computer, so the per-row figures divide by 2,500, the rows a
// full sweep deletes.
constexpr int SweepRows = 5000;

// Each call asks the app manager for its current connection, so every helper works on whichever
// database the run in main has made current.
QSqlDatabase database()
{
    return GetAppManager()->Connection()->Database();
}

// A count above zero after the table-object import means the machine's change log is on, and the
// raw side then writes the same log rows.
int logRows()
{
    QSqlQuery q(database());
    check(q.exec(QStringLiteral("SELECT COUNT(*) FROM BsChangeLog")), q);
    q.next();
    return q.value(0).toInt();
}

void exec(const QString &sql)
{
    QSqlQuery q(database());
    check(q.exec(sql), q);
}

// Each file holds 2,048 bytes; names are zero-padded to five digits, e.g. 42 gives dok00042.pdf,
// so sorting by name gives creation order. A file that cannot be written ends the program with
// status 1.
void makeFiles(const QString &folder, int count)
{
    QDir().mkpath(folder);
    const QByteArray content(2048, 'D');
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("dok%1.pdf").arg(i, 5, 10, QChar(u'0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            std::exit(1);
    }
}

// Content rows go first because each one carries its document's key. The change log is emptied
// too, so a later logRows counts only the next import.
void clearDocuments()
{
    exec(QStringLiteral("DELETE FROM VxPersBeteiligungDokDatei"));
    exec(QStringLiteral("DELETE FROM VxPersBeteiligungDok"));
    exec(QStringLiteral("DELETE FROM BsChangeLog"));
}

// The condition on key 0 keeps the reopen from loading earlier documents, and only ImportFolder
// runs inside the timer; the table's setup and opening stay outside it.
qint64 importByTable(const QString &folder)
{
    VxPersBeteiligungDok docs;
    docs.SetNewRowDefaults(1, 0, 0);
    docs.Stmt()->SetLiteral(QStringLiteral("Val_None"), 0);
    docs.Stmt()->AddCondition(BetDokId, QStringLiteral("="), QStringLiteral("Val_None"));
    docs.Reopen();
    QElapsedTimer t;
    t.start();
    docs.ImportFolder(folder, true);
    return t.nsecsElapsed();
}

// The raw side's statements, prepared once.
struct RawStatements
{
    // All four statements are prepared here, before any timer starts. SQLite's BEGIN IMMEDIATE
    // takes the write lock when the transaction opens; MariaDB gets START TRANSACTION.
    explicit RawStatements(bool mariaDb)
        : begin(database()), commit(database()), counter(database()), log(database()),
          mariaDb(mariaDb)
    {
        using namespace CoreSchema;
        check(counter.prepare(Bench::counterDrawStatement(mariaDb)), counter);
        check(log.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                              .arg(ChangeLogTable, ChangeLogId, ChangeLogTableName, ChangeLogState,
                                   ChangeLogTableId)),
              log);
        check(begin.prepare(mariaDb ? QStringLiteral("START TRANSACTION")
                                    : QStringLiteral("BEGIN IMMEDIATE")),
              begin);
        check(commit.prepare(QStringLiteral("COMMIT")), commit);
    }
    qint64 draw(const QString &name) { return Bench::drawCounter(counter, name, mariaDb); }
    // Each log row first draws its own key from the change-log counter, then stores the row's key
    // as text, e.g. 42 becomes "42". The import logs state 0, the sweep state 2.
    void writeLog(const QString &table, int state, qint64 id)
    {
        log.bindValue(0, draw(CoreSchema::ChangeLogTable));
        log.bindValue(1, table);
        log.bindValue(2, state);
        log.bindValue(3, QString::number(id));
        check(log.exec(), log);
    }
    QSqlQuery begin, commit, counter, log;
    bool mariaDb;
};

// Mirrors one commit per file: begin, two counter draws, the document and content INSERTs, two log
// rows only when the table run wrote any, then commit.
qint64 importRaw(const QString &folder, bool mariaDb, bool logged)
{
    RawStatements raw(mariaDb);
    QSqlQuery doc(database()), content(database());
    check(doc.prepare(QStringLiteral("INSERT INTO VxPersBeteiligungDok (VxPersBetDokId, "
                                     "VxPersBetDokPersId, VxPersBetDokBez, VxPersBetDokDatum, "
                                     "VxPersBetDokPfad, VxPersBetDokInDB) VALUES (?, ?, ?, ?, "
                                     "?, 1)")),
          doc);
    check(content.prepare(QStringLiteral("INSERT INTO VxPersBeteiligungDokDatei VALUES (?, ?, "
                                         "?)")),
          content);
    QElapsedTimer t;
    // The timer starts before the directory listing and the file reads, so this side also pays for
    // listing the folder and reading every file.
    t.start();
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            std::exit(1);
        const QByteArray data = file.readAll();
        check(raw.begin.exec(), raw.begin);
        const qint64 docId = raw.draw(BetDokTable);
        const qint64 contentId = raw.draw(BetDokDateiTable);
        doc.bindValue(0, docId);
        doc.bindValue(1, 1);
        // The file name serves as both the document's description and its path.
        doc.bindValue(2, info.fileName());
        doc.bindValue(3, info.lastModified().date());
        doc.bindValue(4, info.fileName());
        check(doc.exec(), doc);
        content.bindValue(0, contentId);
        content.bindValue(1, docId);
        content.bindValue(2, data);
        check(content.exec(), content);
        if (logged) {
            raw.writeLog(BetDokTable, 0, docId);
            raw.writeLog(BetDokDateiTable, 0, contentId);
        }
        check(raw.commit.exec(), raw.commit);
    }
    return t.nsecsElapsed();
}

qint64 measureImport(const QString &label, bool mariaDb, const QString &folder, int files)
{
    qint64 bestTable = std::numeric_limits<qint64>::max();
    qint64 bestRaw = std::numeric_limits<qint64>::max();
    // The 2,000-file folder gets 2 rounds and the 200-file folder 4; each side keeps its fastest
    // round.
    const int rounds = files > 1000 ? 2 : 4;
    bool logged = false;
    for (int round = 0; round < rounds; ++round) {
        clearDocuments();
        bestTable = std::min(bestTable, importByTable(folder));
        // Decided afresh each round from what the table objects wrote, so the raw run copies the
        // same logging.
        logged = logRows() > 0;
        clearDocuments();
        bestRaw = std::min(bestRaw, importRaw(folder, mariaDb, logged));
    }
    out() << label << ", " << files << " files" << (logged ? " (change log on)" : "") << ":\n"
          << "  table objects per file (best): " << bestTable / 1e3 / files << " us\n"
          << "  raw statements per file (best): " << bestRaw / 1e3 / files << " us" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("import-%1-%2").arg(files).arg(label.toLower()), bestTable,
                     bestRaw, ImportLimit);
    // main divides the 2,000-file time by this 200-file time; e.g. 0.5 s and 5 s give 10, inside
    // the limit of 12.
    return bestTable;
}

// The rows and files of one sweep: even ids this computer's, odd ids another's.
void fillSweep(const QString &folder)
{
    // Both tables are emptied first, so every round sweeps exactly the same 5,000 rows.
    exec(QStringLiteral("DELETE FROM VxPersNotizAnhangTemp"));
    exec(QStringLiteral("DELETE FROM BsChangeLog"));
    QDir().mkpath(folder);
    const QString host = GetLocalHostName();
    QStringList values;
    for (int id = 1; id <= SweepRows; ++id) {
        const QString path = QDir(folder).filePath(QStringLiteral("{%1}.doc").arg(id));
        const bool mine = id % 2 == 0;
        // Only even ids get a one-byte file; the odd ids name another computer and have no file
        // behind them.
        if (mine) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                std::exit(1);
            file.write("x");
        }
        values << QStringLiteral("(%1, '%2', '%3')")
                      .arg(id)
                      .arg(path, mine ? host : QStringLiteral("anderer-rechner"));
        // Rows are inserted in batches of 500; because 5,000 is a multiple of 500, the list is
        // empty when the loop ends.
        if (values.size() == 500) {
            exec(QStringLiteral("INSERT INTO VxPersNotizAnhangTemp VALUES ") + values.join(u','));
            values.clear();
        }
    }
}

qint64 sweepByWorker(const QString &folder)
{
    SweeperSettings settings;
    settings.folders = {folder};
    // With every wait at zero, one pass runs at full speed, and the loop quits on passFinished, so
    // the elapsed time covers exactly that pass.
    settings.initialWait = settings.passWait = settings.rowWait = 0;
    VxSrvTempAttachmtCleanThread worker(settings);
    QEventLoop loop;
    QObject::connect(&worker, &VxSrvTempAttachmtCleanThread::passFinished, &loop,
                     &QEventLoop::quit);
    // The worker's trace goes to the standard error output: not into the figures.
    const int savedErr = dup(2);
    // A failed freopen leaves null empty, and the flush is then skipped. The flush sends buffered
    // trace output to /dev/null before dup2 restores the saved error descriptor.
    FILE *null = std::freopen("/dev/null", "w", stderr);
    QElapsedTimer t;
    t.start();
    worker.Execute();
    loop.exec();
    const qint64 elapsed = t.nsecsElapsed();
    // The worker is stopped only after the timer has been read, so stopping it never counts.
    worker.Terminate();
    if (null)
        std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);
    return elapsed;
}

qint64 sweepRaw(bool mariaDb, bool logged)
{
    RawStatements raw(mariaDb);
    QSqlQuery select(database()), remove(database());
    check(select.prepare(QStringLiteral("SELECT VxPersNotizAnhangTempId, "
                                        "VxPersNotizAnhangTempPfad FROM VxPersNotizAnhangTemp "
                                        "WHERE VxPersNotizAnhangTempComp = ?")),
          select);
    check(remove.prepare(QStringLiteral("DELETE FROM VxPersNotizAnhangTemp WHERE "
                                        "VxPersNotizAnhangTempId = ?")),
          remove);
    QElapsedTimer t;
    t.start();
    // Selecting by this computer's name returns only the even rows, as the sweeper sees them.
    select.bindValue(0, GetLocalHostName());
    check(select.exec(), select);
    QList<std::pair<qint64, QString>> rows;
    while (select.next())
        rows.append({select.value(0).toLongLong(), select.value(1).toString()});
    for (const auto &[id, path] : rows) {
        // When a file cannot be removed, its row is skipped without opening a transaction and
        // stays in the table.
        if (::unlink(QFile::encodeName(path).constData()) != 0)
            continue;
        // Each deleted row gets its own transaction, matching the one commit per row of the sweep
        // described above.
        check(raw.begin.exec(), raw.begin);
        remove.bindValue(0, id);
        check(remove.exec(), remove);
        if (logged)
            raw.writeLog(PersonsSchema::PersNotizAnhangTempTable, 2, id);
        check(raw.commit.exec(), raw.commit);
    }
    return t.nsecsElapsed();
}

void measureSweep(const QString &label, bool mariaDb, const QString &folder)
{
    qint64 bestWorker = std::numeric_limits<qint64>::max();
    qint64 bestRaw = std::numeric_limits<qint64>::max();
    bool logged = false;
    for (int round = 0; round < 2; ++round) {
        fillSweep(folder);
        bestWorker = std::min(bestWorker, sweepByWorker(folder));
        logged = logRows() > 0;
        QSqlQuery q(database());
        check(q.exec(QStringLiteral("SELECT COUNT(*) FROM VxPersNotizAnhangTemp")), q);
        q.next();
        // Only the other computer's 2,500 rows should survive a pass; any other count is printed
        // as a note and does not stop the run.
        if (q.value(0).toInt() != SweepRows / 2)
            out() << "(the sweep left " << q.value(0).toInt() << " rows)" << Qt::endl;
        fillSweep(folder);
        bestRaw = std::min(bestRaw, sweepRaw(mariaDb, logged));
    }
    out() << label << ", sweep of " << SweepRows << " rows:\n"
          << "  sweeper per deleted row (best): " << bestWorker / 1e3 / (SweepRows / 2) << " us\n"
          << "  raw per deleted row (best):     " << bestRaw / 1e3 / (SweepRows / 2) << " us"
          << Qt::endl;
    Bench::ratioGoal(QStringLiteral("sweep-") + label.toLower(), bestWorker, bestRaw, SweepLimit);
}

} // namespace

int main(int argc, char **argv)
{
    // No window is opened here, so a core application is enough.
    QCoreApplication app(argc, argv);
    RegisterDocumentTableClasses();
    RegisterPersNotizTableClasses();
    QTemporaryDir dir;
    // The files are written once and shared by every database run; the import only reads them.
    makeFiles(dir.filePath(QStringLiteral("200")), 200);
    makeFiles(dir.filePath(QStringLiteral("2000")), 2000);
    return Bench::forEachAppDatabase(
        {CoreDbSchema(), ParamDbSchema(), CurrencyDbSchema(), MasterDataDbSchema(),
         PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(), IntegrationDbSchema()},
        [&dir](const QString &label, bool mariaDb) {
            // Person 1 is the person that importRaw binds to each document row.
            exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1)"));
            const qint64 small =
                measureImport(label, mariaDb, dir.filePath(QStringLiteral("200")), 200);
            const qint64 large =
                measureImport(label, mariaDb, dir.filePath(QStringLiteral("2000")), 2000);
            Bench::goal(QStringLiteral("import-scaling-") + label.toLower(),
                        double(large) / double(small), QStringLiteral("times"), ScalingLimit);
            // Emptying the documents and the change log first means logRows in the sweep counts
            // only the sweep's own log rows.
            clearDocuments();
            measureSweep(label, mariaDb, dir.filePath(QStringLiteral("sweep")));
        });
}
