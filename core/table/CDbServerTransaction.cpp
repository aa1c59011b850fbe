#include "table/CDbServerTransaction.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "support/Logging.h"
#include "table/CDbRunMark.h"
#include "table/CDbSession.h"

#include <QSqlQuery>

#include <utility>

CDbServerTransaction::CDbServerTransaction(CSqlConnection &connection, const CDriverInfo *driver)
    : m_connection(&connection)
{
    begin(driver);
}

CDbServerTransaction::CDbServerTransaction()
{
    CDbSession *manager = CDbSession::Current();
    m_connection = manager ? manager->Connection() : nullptr;
    if (!m_connection)
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    begin(manager->DriverInfo());
}

CDbServerTransaction::CDbServerTransaction(CDbUnitChain &chain)
    : m_connection(chain.m_connection), m_chain(&chain)
{
    if (!m_connection)
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    if (chain.m_open) {
        const CDbRunMark *mark = CDbRunMark::Of(*m_connection);
        // A lost answer since (which ends the session and its transaction) has the next unit
        // begin anew under a new run.
        if (m_connection->InTransaction() && (!mark || mark->LastLost() == chain.m_lostAt)) {
            chain.m_open = false;
            m_owns = true;
            return;
        }
        chain.End();
    }
    begin(chain.m_driver);
}

CDbServerTransaction::~CDbServerTransaction()
{
    Rollback();
}

void CDbServerTransaction::begin(const CDriverInfo *driver)
{
    if (m_connection->InTransaction())
        return;
    // A lost answer of the run pending: this transaction is marked under a new run, so that its
    // number does not replace the mark that tells, and it does not wait for that answer.
    if (CDbRunMark *mark = CDbRunMark::Of(*m_connection))
        mark->PrepareWrite();
    m_connection->StartTransaction(driver ? driver->BeginTransactionSql() : QString());
    m_owns = true;
}

void CDbServerTransaction::Commit()
{
    if (!m_owns || m_done)
        return;
    // The mark commits with the unit or not at all; a refused mark leaves the rollback to the
    // end of the scope.
    CDbRunMark *mark = CDbRunMark::Of(*m_connection);
    if (mark)
        m_mark = mark->Write();
    m_done = true;
    // Lost before: the COMMIT is never sent, and the server has rolled the unit back.
    const bool lostBefore = m_connection->SessionLost();
    try {
        if (m_chain && !m_chain->m_commitSql.isEmpty()) {
            m_chain->m_open = m_connection->CommitAndChain(m_chain->m_commitSql);
            m_chain->m_lostAt = mark ? mark->LastLost() : 0;
        } else {
            m_connection->Commit();
        }
    } catch (const VxError &) {
        // The COMMIT went to the server and the session went with its answer: the server may
        // have stored the unit or not, and only the mark can tell.
        if (!lostBefore && m_connection->SessionLost()) {
            if (mark && m_mark > 0)
                mark->NoteLost(m_mark);
            throw VxSaveOutcomeUnknownError(OutcomeUnknownMessage());
        }
        // A refused COMMIT (SQLite: a deferred constraint, a busy file) leaves the transaction
        // open on the server; it must not stay open under the next statement of the program.
        QSqlDatabase db = m_connection->Database();
        if (db.isOpen())
            db.rollback();
        throw;
    }
}

CDbRunMark::Outcome CDbServerTransaction::SettleLostCommit() const
{
    CDbRunMark *mark = m_connection ? CDbRunMark::Of(*m_connection) : nullptr;
    if (!mark || m_mark <= 0)
        return CDbRunMark::Outcome::Unknown;
    return mark->OutcomeOf(m_mark);
}

QString CDbServerTransaction::OutcomeUnknownMessage()
{
    return QStringLiteral("Die Verbindung zur Datenbank wurde beim Abschließen unterbrochen, und "
                          "ob die Änderungen gespeichert sind, lässt sich jetzt nicht "
                          "feststellen. Bitte prüfen Sie, ob sie gespeichert sind, bevor Sie die "
                          "Aktion wiederholen.");
}

void CDbServerTransaction::Rollback()
{
    if (!m_owns || m_done)
        return;
    m_done = true;
    try {
        m_connection->Rollback();
    } catch (const VxError &error) {
        // After a lost connection or a deadlock the server has rolled back already.
        qCWarning(lcSql) << "rollback refused:" << error.message();
    }
}

CDbUnitChain::CDbUnitChain(CSqlConnection &connection, const CDriverInfo *driver)
    : m_connection(&connection), m_driver(driver),
      m_commitSql(driver ? driver->CommitAndChainSql() : QString())
{
}

CDbUnitChain::CDbUnitChain()
{
    CDbSession *session = CDbSession::Current();
    m_connection = session ? session->Connection() : nullptr;
    m_driver = session ? session->DriverInfo() : nullptr;
    if (m_connection && m_driver)
        m_commitSql = m_driver->CommitAndChainSql();
}

CDbUnitChain::~CDbUnitChain()
{
    End();
}

void CDbUnitChain::End()
{
    if (!std::exchange(m_open, false) || !m_connection || !m_connection->InTransaction())
        return;
    try {
        m_connection->Rollback();
    } catch (const VxError &error) {
        qCWarning(lcSql) << "chained transaction not rolled back:" << error.message();
    }
}

namespace {

// The first column of the statement's first row; an invalid value when there is none.
QVariant pragmaValue(CSqlConnection &connection, const QString &sql)
{
    QSqlQuery query = connection.Run(sql);
    return query.next() ? query.value(0) : QVariant();
}

} // namespace

CDbDeferredSync::CDbDeferredSync(CSqlConnection *connection, const CDriverInfo *driver)
    : m_connection(connection)
{
    if (!connection || !driver || driver->Dialect() != CDbDialect::SQLite ||
        !connection->IsConnected() || connection->InTransaction())
        return;
    try {
        // Only the write-ahead log keeps every commit whole without the wait; a journal that
        // is rewritten in place does not.
        if (pragmaValue(*connection, QStringLiteral("PRAGMA journal_mode"))
                .toString()
                .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return;
        bool ok = false;
        const int level = pragmaValue(*connection, QStringLiteral("PRAGMA synchronous")).toInt(&ok);
        // 2 FULL, 3 EXTRA: each commit waits for the disk. NORMAL waits only at checkpoints.
        if (!ok || level < 2)
            return;
        connection->Run(QStringLiteral("PRAGMA synchronous = NORMAL"));
        m_restore = QStringLiteral("PRAGMA synchronous = %1").arg(level);
    } catch (const VxError &error) {
        // The run goes on with a wait at each commit.
        qCWarning(lcSql).noquote() << "commits not deferred:" << error.message();
    }
}

CDbDeferredSync::~CDbDeferredSync()
{
    Finish();
}

void CDbDeferredSync::Finish()
{
    if (m_restore.isEmpty())
        return;
    const QString restore = std::exchange(m_restore, QString());
    try {
        m_connection->Run(restore);
        // FULL waits, up to the busy timeout, for other programs' writes and reads of older
        // states; the log is brought to the disk before any page of it is copied.
        QSqlQuery checkpoint = m_connection->Run(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
        if (checkpoint.next() &&
            (checkpoint.value(0).toInt() != 0 ||
             checkpoint.value(2).toLongLong() < checkpoint.value(1).toLongLong()))
            qCWarning(lcSql) << "checkpoint after the run incomplete: busy"
                             << checkpoint.value(0).toInt() << "log" << checkpoint.value(1)
                             << "copied" << checkpoint.value(2);
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "run not written through:" << error.message();
    }
}
