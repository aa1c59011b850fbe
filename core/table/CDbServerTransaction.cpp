#include "table/CDbServerTransaction.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "support/Logging.h"
#include "table/CDbRunMark.h"
#include "table/CDbSession.h"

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

CDbServerTransaction::~CDbServerTransaction()
{
    Rollback();
}

void CDbServerTransaction::begin(const CDriverInfo *driver)
{
    if (m_connection->InTransaction())
        return;
    // A lost answer of the run is settled before this transaction takes the next number, which
    // would replace the mark that tells it.
    if (CDbRunMark *mark = CDbRunMark::Of(*m_connection))
        mark->SettlePending();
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
        m_connection->Commit();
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
