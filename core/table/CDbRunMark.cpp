#include "table/CDbRunMark.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CoreSchema.h"
#include "support/Logging.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>

using namespace CoreSchema;

namespace {

const QString WriteSql = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = CURRENT_TIMESTAMP WHERE %4 = ?")
                             .arg(RunMarkTable, RunMarkNumber, RunMarkTime, RunMarkRun);
// A row removed meanwhile (the run was not seen for days) is written anew.
const QString InsertSql =
    QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, CURRENT_TIMESTAMP)")
        .arg(RunMarkTable, RunMarkRun, RunMarkNumber, RunMarkFence, RunMarkTime);
const QString FenceSql = QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE %3 = ?")
                             .arg(RunMarkTable, RunMarkFence, RunMarkRun);
const QString ReadSql =
    QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(RunMarkNumber, RunMarkTable, RunMarkRun);

const QString MarkRefusedText =
    QStringLiteral("Die Kennzeichnung des Speicherns konnte nicht geschrieben werden.");

void rollbackQuietly(CSqlConnection &connection)
{
    try {
        if (connection.InTransaction())
            connection.Rollback();
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "fence not rolled back:" << error.message();
    }
}

} // namespace

CDbRunMark::CDbRunMark(CSqlConnection &connection, const CDriverInfo &driver)
    : QObject(&connection), m_connection(connection), m_beginSql(driver.BeginTransactionSql())
{
    // 128 random bits: two runs never meet, whatever the number of advisers and starts.
    const quint64 high = QRandomGenerator::system()->generate64();
    const quint64 low = QRandomGenerator::system()->generate64();
    m_run = QStringLiteral("%1%2").arg(high, 16, 16, QChar(u'0')).arg(low, 16, 16, QChar(u'0'));
}

void CDbRunMark::Begin(CSqlConnection &connection, const CDriverInfo &driver)
{
    End(connection);
    if (driver.Dialect() != CDbDialect::MySQL)
        return;
    auto *mark = new CDbRunMark(connection, driver);
    if (!mark->start())
        delete mark;
}

void CDbRunMark::End(CSqlConnection &connection)
{
    delete Of(connection);
}

CDbRunMark *CDbRunMark::Of(const CSqlConnection &connection)
{
    return connection.findChild<CDbRunMark *>(QString(), Qt::FindDirectChildrenOnly);
}

// The run's row, after the rows of runs not seen for KeptDays. Each old row is removed by its
// key alone (a scan would lock every run's row it passes); a run still alive whose row went
// writes it anew. Measured by the server's clock, which every adviser shares.
bool CDbRunMark::start()
{
    try {
        QSqlQuery now = m_connection.Run(QStringLiteral("SELECT CURRENT_TIMESTAMP"));
        const QDateTime cutoff =
            now.next() ? now.value(0).toDateTime().addDays(-KeptDays) : QDateTime();
        now.finish();
        if (cutoff.isValid()) {
            QSqlQuery old = m_connection.Run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 < ?")
                                                 .arg(RunMarkRun, RunMarkTable, RunMarkTime),
                                             {cutoff});
            QStringList runs;
            while (old.next())
                runs << old.value(0).toString();
            old.finish();
            for (const QString &run : std::as_const(runs)) {
                try {
                    m_connection.Run(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 < ?")
                                         .arg(RunMarkTable, RunMarkRun, RunMarkTime),
                                     {run, cutoff});
                } catch (const VxError &error) {
                    qCInfo(lcSql).noquote() << "mark of an old run not removed:" << error.message();
                }
            }
        }
        m_connection.Run(InsertSql, {m_run, 0, 0});
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "no marks of this run written:" << error.message();
        return false;
    }
    qCInfo(lcSql) << "run" << m_run << "marks its writes";
    return true;
}

// Written with every writing transaction: the run's code and the number are the program's own,
// so on a server far away the mark costs one round trip.
qint64 CDbRunMark::Write()
{
    const qint64 number = ++m_last;
    const CMadeValue run = CMadeValue::Name(m_run);
    if (m_connection.RunMade({WriteSql, {number, run}}, MarkRefusedText).numRowsAffected() == 0)
        m_connection.RunMade({InsertSql, {run, number, 0}}, MarkRefusedText);
    return number;
}

void CDbRunMark::NoteLost(qint64 number)
{
    m_pending = number;
    m_lastLost = number;
    qCInfo(lcSql) << "answer of transaction" << number << "of run" << m_run << "lost";
}

void CDbRunMark::SettlePending()
{
    if (m_pending == 0)
        return;
    const qint64 number = m_pending;
    const bool stored = fence(number);
    m_settled.insert(number, stored);
    m_pending = 0;
    qCInfo(lcSql) << "lost answer of transaction" << number
                  << "settled:" << (stored ? "stored" : "not stored");
}

CDbRunMark::Outcome CDbRunMark::OutcomeOf(qint64 number)
{
    if (number > 0 && number == m_pending) {
        // Alone: a transaction of a caller open on the connection would take the fence in.
        if (m_connection.InTransaction())
            return Outcome::Unknown;
        try {
            SettlePending();
        } catch (const VxError &error) {
            qCWarning(lcSql).noquote() << "lost answer not settled:" << error.message();
            return Outcome::Unknown;
        }
    }
    const auto settled = m_settled.constFind(number);
    if (settled == m_settled.constEnd())
        return Outcome::Unknown;
    return *settled ? Outcome::Stored : Outcome::NotStored;
}

// A lock wait that ends the fence means that the lost transaction is still open on the server:
// a half-open session whose end the server had not taken when the new session was opened. It
// is ended on its server (as RestoreSession does) and the fence runs once more; both attempts
// are bounded by the lock wait (CSqlConnection::LockWaitSeconds). Raises what the fence meets.
bool CDbRunMark::fence(qint64 number)
{
    try {
        return fenceOnce(number);
    } catch (const VxConflictError &error) {
        qCInfo(lcSql).noquote() << "fence waited for the lost transaction:" << error.message();
    }
    m_connection.EndLostSession();
    return fenceOnce(number);
}

bool CDbRunMark::fenceOnce(qint64 number)
{
    // A new session when the lost one is not replaced yet.
    m_connection.RestoreSession();
    m_connection.StartTransaction(m_beginSql);
    qint64 held = 0;
    try {
        QSqlQuery fenced = m_connection.Run(FenceSql, {m_run});
        if (fenced.numRowsAffected() == 0) {
            // No row: the lost transaction (which would have written it) is not stored. The
            // fence writes the row all the same, so that the lost one cannot commit after it.
            m_connection.Run(InsertSql, {m_run, 0, 1});
        } else {
            QSqlQuery read = m_connection.Run(ReadSql, {m_run});
            held = read.next() ? read.value(0).toLongLong() : 0;
        }
        m_connection.Commit();
    } catch (...) {
        rollbackQuietly(m_connection);
        throw;
    }
    if (held > number) {
        // Later transactions of the run are written only after this one was settled.
        throw VxError(QStringLiteral("Die Kennzeichnung des Speicherns ist widersprüchlich (%1 "
                                     "nach %2).")
                          .arg(held)
                          .arg(number));
    }
    return held == number;
}
