#include "table/CDbRunMark.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "sql/CoreSchema.h"
#include "support/Logging.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>

#include <algorithm>

using namespace CoreSchema;

namespace {

const QString WriteSql = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = CURRENT_TIMESTAMP WHERE %4 = ?")
                             .arg(RunMarkTable, RunMarkNumber, RunMarkTime, RunMarkRun);
// A row removed meanwhile (the run was not seen for days) is written anew.
const QString InsertSql =
    QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, CURRENT_TIMESTAMP)")
        .arg(RunMarkTable, RunMarkRun, RunMarkNumber, RunMarkFence, RunMarkTime);
// A sign of life of the run as well: its row is kept KeptDays from here.
const QString FenceSql =
    QStringLiteral("UPDATE %1 SET %2 = %2 + 1, %3 = CURRENT_TIMESTAMP WHERE %4 = ?")
        .arg(RunMarkTable, RunMarkFence, RunMarkTime, RunMarkRun);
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
    : QObject(&connection), m_connection(connection), m_beginSql(driver.BeginTransactionSql()),
      m_run(newRun())
{
}

// 128 random bits: two runs never meet, whatever the number of advisers and starts.
QString CDbRunMark::newRun()
{
    const quint64 high = QRandomGenerator::system()->generate64();
    const quint64 low = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1%2").arg(high, 16, 16, QChar(u'0')).arg(low, 16, 16, QChar(u'0'));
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

void CDbRunMark::PrepareWrite()
{
    if (std::find(m_pending.cbegin(), m_pending.cend(), m_run) == m_pending.cend())
        return;
    // The run is taken only once its row is there: a write under a run without a row could
    // never be settled.
    const QString run = newRun();
    m_connection.Run(InsertSql, {run, 0, 0});
    qCInfo(lcSql) << "run" << m_run << "has a lost answer pending; writes go on as run" << run;
    m_run = run;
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
    m_pending.insert(number, m_run);
    m_lastLost = number;
    qCInfo(lcSql) << "answer of transaction" << number << "of run" << m_run << "lost";
}

CDbRunMark::Outcome CDbRunMark::OutcomeOf(qint64 number)
{
    if (m_pending.contains(number)) {
        // Alone: a transaction of a caller open on the connection would take the fence in.
        if (m_connection.InTransaction())
            m_why.insert(number, Unsettled::NotNow);
        else
            settle(number);
    }
    return m_settled.value(number, Outcome::Unknown);
}

CDbRunMark::Unsettled CDbRunMark::WhyUnknown(qint64 number) const
{
    return m_why.value(number, Unsettled::NotNow);
}

void CDbRunMark::settle(qint64 number)
{
    Fenced fenced = Fenced::StillOpen;
    try {
        fenced = fence(number, m_pending.value(number));
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "lost answer not settled:" << error.message();
        m_why.insert(number, Unsettled::NotNow);
        return;
    }
    switch (fenced) {
    case Fenced::StillOpen:
        qCWarning(lcSql) << "lost transaction" << number << "still open on the server";
        m_why.insert(number, Unsettled::StillOpen);
        return;
    case Fenced::MarkGone:
        // Never to be read: kept so, and asked no more.
        m_settled.insert(number, Outcome::Unknown);
        m_why.insert(number, Unsettled::MarkGone);
        break;
    case Fenced::Stored:
        m_settled.insert(number, Outcome::Stored);
        break;
    case Fenced::NotStored:
        m_settled.insert(number, Outcome::NotStored);
        break;
    }
    m_pending.remove(number);
    qCInfo(lcSql) << "lost answer of transaction" << number << "settled:"
                  << (fenced == Fenced::Stored      ? "stored"
                      : fenced == Fenced::NotStored ? "not stored"
                                                    : "its mark is gone");
}

// A lock wait that ends the fence means that the lost transaction is still open on the server:
// a half-open session whose end the server had not taken when the new session was opened. It
// is ended on its server (as RestoreSession does) and the fence runs once more; both attempts
// are bounded by the lock wait (CSqlConnection::LockWaitSeconds). Where it cannot be ended, the
// second wait would wait for the same lock: it stays open. Raises what else the fence meets.
CDbRunMark::Fenced CDbRunMark::fence(qint64 number, const QString &run)
{
    try {
        return fenceOnce(number, run);
    } catch (const VxConflictError &error) {
        qCInfo(lcSql).noquote() << "fence waited for the lost transaction:" << error.message();
    }
    if (!m_connection.EndLostSession())
        return Fenced::StillOpen;
    try {
        return fenceOnce(number, run);
    } catch (const VxConflictError &error) {
        qCInfo(lcSql).noquote() << "fence waited again:" << error.message();
    }
    return Fenced::StillOpen;
}

CDbRunMark::Fenced CDbRunMark::fenceOnce(qint64 number, const QString &run)
{
    // A new session when the lost one is not replaced yet.
    m_connection.RestoreSession();
    m_connection.StartTransaction(m_beginSql);
    qint64 held = -1;
    try {
        QSqlQuery fenced = m_connection.Run(FenceSql, {run});
        if (fenced.numRowsAffected() == 0) {
            // No row: removed by another program's login after the run was not seen for
            // KeptDays, which may have been after the lost transaction stored it. The fence
            // writes the row all the same, so that a lost transaction still open (which wrote
            // the row anew) cannot commit after it.
            m_connection.Run(InsertSql, {run, 0, 1});
        } else {
            QSqlQuery read = m_connection.Run(ReadSql, {run});
            held = read.next() ? read.value(0).toLongLong() : 0;
        }
        m_connection.Commit();
    } catch (...) {
        rollbackQuietly(m_connection);
        throw;
    }
    if (held < 0)
        return Fenced::MarkGone;
    if (held > number) {
        // A run writes no more once one of its transactions is pending.
        throw VxError(QStringLiteral("Die Kennzeichnung des Speicherns ist widersprüchlich (%1 "
                                     "nach %2).")
                          .arg(held)
                          .arg(number));
    }
    return held == number ? Fenced::Stored : Fenced::NotStored;
}
