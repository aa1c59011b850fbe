#include "CSqlConnection.h"

#include "CountWords.h"
#include "SqlSessionState.h"
#include "VxError.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

Q_LOGGING_CATEGORY(lcConnection, "vexaro.sql.connection", QtInfoMsg)

namespace {

// Every connection alive, for AnySqlSessionLost.
QMutex liveConnectionsLock;
QSet<const CSqlConnection *> liveConnections;

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("vx_connection_%1").arg(++counter);
}

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("unbekannter Fehler");
    return text;
}

[[noreturn]] void raiseConnectError(const QString &reason)
{
    throw VxError(QStringLiteral("Die Verbindung zur Datenbank konnte nicht hergestellt werden: %1")
                      .arg(reason));
}

int findParam(const QStringList &params, const QString &name)
{
    for (int i = 0; i < params.size(); ++i) {
        const QString &line = params.at(i);
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        if (key.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Configuration files written on Windows are often ANSI-encoded: take UTF-8 when the bytes are
// valid UTF-8, otherwise read them as Latin-1 rather than losing characters.
QString decodeConfigText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// "2,0 MB", "512,0 KB": sizes the user compares, one decimal.
QString dataSizeText(qint64 bytes)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    constexpr double KB = 1024.0;
    if (bytes >= 1024 * 1024)
        return german.toString(double(bytes) / (KB * KB), 'f', 1) + QStringLiteral(" MB");
    return german.toString(double(bytes) / KB, 'f', 1) + QStringLiteral(" KB");
}

// What a value adds to a statement sent with it: its bytes and their length prefix and type.
constexpr qint64 ValueOverhead = 12;
constexpr qint64 StatementOverhead = 64;

qint64 valueBytesAtMost(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray().size() + ValueOverhead;
    case QMetaType::QString:
        return qint64(value.toString().size()) * 3 + ValueOverhead; // UTF-8 at most
    default:
        return 16 + ValueOverhead;
    }
}

qint64 valueBytes(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8().size() + ValueOverhead;
    return valueBytesAtMost(value);
}

} // namespace

SqlFailure CSqlConnectionSetup::ClassifyError(const QSqlError &) const
{
    return SqlFailure::Other;
}

bool CSqlConnectionSetup::WaitedForLock(const QSqlError &) const
{
    return false;
}

QString CSqlConnectionSetup::ConnectFailureMessage(const QSqlError &error,
                                                   const QSqlDatabase &) const
{
    return QStringLiteral("Die Verbindung zur Datenbank konnte nicht hergestellt werden: %1")
        .arg(errorText(error));
}

qint64 CSqlConnectionSetup::MaxStatementBytes(const QSqlDatabase &) const
{
    return 0;
}

QString CSqlConnectionSetup::MadeSqlText(const CMadeSql &) const
{
    // Only a setup that knows its server's constants sends statements as text.
    throw VxError(QStringLiteral("Für diese Datenbank werden keine Werte in Anweisungen "
                                 "eingesetzt."));
}

SqlSessionIdentity CSqlConnectionSetup::SessionIdentity(QSqlDatabase &) const
{
    return {};
}

QString CSqlConnectionSetup::EndSessionSql(qint64) const
{
    return QString();
}

CSqlConnection::CSqlConnection(QObject *parent)
    : QObject(parent), m_connectionName(nextConnectionName())
{
    QMutexLocker lock(&liveConnectionsLock);
    liveConnections.insert(this);
}

CSqlConnection::~CSqlConnection()
{
    {
        QMutexLocker lock(&liveConnectionsLock);
        liveConnections.remove(this);
    }
    removeDatabase();
}

bool AnySqlSessionLost()
{
    QMutexLocker lock(&liveConnectionsLock);
    for (const CSqlConnection *connection : std::as_const(liveConnections))
        if (connection->SessionLost())
            return true;
    return false;
}

QString CSqlConnection::ParamValue(const QString &name) const
{
    const int i = findParam(m_params, name);
    if (i < 0)
        return {};
    const QString &line = m_params.at(i);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

bool CSqlConnection::HasParam(const QString &name) const
{
    return findParam(m_params, name) >= 0;
}

void CSqlConnection::SetParamValue(const QString &name, const QString &value)
{
    const QString line = name + u'=' + value;
    const int i = findParam(m_params, name);
    if (i < 0)
        m_params.append(line);
    else
        m_params[i] = line;
}

void CSqlConnection::LoadParamsFromIniFile(const QString &fileName, const QString &connectionName)
{
    m_params.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = decodeConfigText(file.readAll());
    bool inSection = false;
    for (const QStringView rawLine : QStringView(text).split(u'\n')) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QStringView section = line.mid(1, line.size() - 2).trimmed();
            inSection = section.compare(connectionName, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        m_params.append(line.left(eq).trimmed().toString() + u'=' +
                        line.mid(eq + 1).trimmed().toString());
    }
}

void CSqlConnection::Open()
{
    if (IsConnected())
        return;
    dropSessionState(); // prepared on a session that is gone
    if (!m_setup)
        raiseConnectError(QStringLiteral("Für die Verbindung ist kein Datenbanktreiber "
                                         "eingerichtet."));
    const QString qtDriver = m_setup->QtDriverName(*this);
    if (qtDriver.isEmpty() || !QSqlDatabase::isDriverAvailable(qtDriver))
        raiseConnectError(
            QStringLiteral("Der Datenbanktreiber „%1“ ist nicht installiert.").arg(qtDriver));
    if (m_qtDriver != qtDriver) {
        removeDatabase();
        QSqlDatabase::addDatabase(qtDriver, m_connectionName);
        m_qtDriver = qtDriver;
        // Kept rather than looked up by name at every statement (a lookup locks Qt's list of
        // connections).
        m_db = QSqlDatabase::database(m_connectionName, false);
    }

    QSqlDatabase db = m_db;
    // Nothing of an earlier configuration may leak into this one.
    db.setHostName(QString());
    db.setDatabaseName(QString());
    db.setUserName(QString());
    db.setPassword(QString());
    db.setPort(-1);
    db.setConnectOptions(QString());
    m_setup->ConfigureDatabase(db, *this);
    m_answerBound = m_setup->AnswerBoundSeconds(*this);

    if (!db.open()) {
        const QSqlError error = db.lastError();
        db.close();
        throw VxError(m_setup->ConnectFailureMessage(error, db));
    }
    try {
        m_setup->PrepareSession(db);
    } catch (const VxError &error) {
        db.close();
        raiseConnectError(error.message());
    }
    const QStringList session = m_setup->SessionStatements(*this);
    for (const QString &sql : session) {
        QString failure;
        {
            QSqlQuery q(db);
            if (!q.exec(sql))
                failure = errorText(q.lastError());
        }
        if (!failure.isEmpty()) {
            db.close();
            raiseConnectError(failure);
        }
    }
    m_identity = m_setup->SessionIdentity(db);
    m_inTransaction = false;
    m_lost = false;
    m_maxStatementBytes = m_identity.maxStatementBytes > 0 ? m_identity.maxStatementBytes : -1;
    ++m_sessionNumber;
    qCDebug(lcConnection) << "opened" << m_connectionName << "with" << qtDriver;
}

void CSqlConnection::Close()
{
    dropSessionState();
    m_lost = false;
    if (m_qtDriver.isEmpty())
        return;
    if (m_db.isOpen()) {
        m_db.close();
        qCDebug(lcConnection) << "closed" << m_connectionName;
    }
    m_inTransaction = false;
}

bool CSqlConnection::IsConnected() const
{
    return !m_qtDriver.isEmpty() && (m_db.isOpen() || m_lost);
}

void CSqlConnection::SetConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

QSqlDatabase CSqlConnection::Database() const
{
    return m_db;
}

QSqlQuery CSqlConnection::Run(const QString &sql, const QVariantList &values,
                              const QString &refused)
{
    if (!IsConnected())
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    RestoreSession();
    CheckStatementSize(sql, values);
    const bool inTransaction = m_inTransaction;
    for (bool first = true;; first = false) {
        QSqlQuery query(Database());
        query.setForwardOnly(true);
        QElapsedTimer waited;
        waited.start();
        bool ok;
        if (values.isEmpty()) {
            ok = query.exec(sql); // statements without values (DDL among them) need no preparing
        } else {
            ok = query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            ok = ok && query.exec();
        }
        if (ok) {
            if (NoteResultCut(query, sql))
                throw VxSessionLostError(SessionLostMessage());
            return query;
        }
        const QSqlError error = query.lastError();
        if (first && MayRunAgain(error, sql, waited.elapsed()))
            continue;
        raiseRunFailure(error, sql, refused, inTransaction, waited.elapsed());
    }
}

QSqlQuery &CSqlConnection::RunMade(const CMadeSql &statement, const QString &refused)
{
    if (!IsConnected())
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    RestoreSession();
    // No size to check: made values are numbers, days and short names.
    const bool inTransaction = m_inTransaction;
    for (bool first = true;; first = false) {
        QElapsedTimer waited;
        waited.start();
        const MadeRun run = ExecMade(statement);
        if (run.ok) {
            if (NoteResultCut(run.query, statement.sql))
                throw VxSessionLostError(SessionLostMessage());
            return run.query;
        }
        const QSqlError error = run.query.lastError();
        if (first && MayRunAgain(error, statement.sql, waited.elapsed()))
            continue;
        raiseRunFailure(error, statement.sql, refused, inTransaction, waited.elapsed());
    }
}

CSqlConnection::MadeRun CSqlConnection::ExecMade(const CMadeSql &statement)
{
    RestoreSession();
    // Fetched anew on each call: a new session drops what the lost one kept.
    if (m_setup && m_setup->SendsMadeSqlAsText()) {
        QSqlQuery &query = madeTextQuery(statement.sql);
        const bool ok = query.exec(m_setup->MadeSqlText(statement));
        return {query, ok};
    }
    const QVariantList values =
        m_setup ? m_setup->MadeBindValues(statement) : statement.BindValues();
    QSqlQuery &query = PreparedQuery(statement.sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    const bool ok = query.exec();
    return {query, ok};
}

QSqlQuery &CSqlConnection::madeTextQuery(const QString &sql)
{
    auto it = m_madeText.find(sql);
    if (it != m_madeText.end())
        return *it;
    // As many texts as the program has such statements; the bound keeps a mistake from
    // growing without end.
    if (m_madeText.size() >= 64)
        m_madeText.clear();
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    return *m_madeText.insert(sql, std::move(query));
}

void CSqlConnection::raiseRunFailure(const QSqlError &error, const QString &sql,
                                     const QString &refused, bool inTransaction, qint64 waitedMs)
{
    // Sent and never answered: outside a transaction the server may have done it on its own
    // (inside one, it ends with the session, as does the rest of the unit).
    if (!inTransaction && WaitedForAnswerBound(waitedMs) &&
        NoteFailure(error) == SqlFailure::ConnectionLost && !HasNoEffectOfItsOwn(sql)) {
        qCWarning(lcConnection).noquote()
            << "no answer within" << m_answerBound << "s on" << m_connectionName;
        throw VxSaveOutcomeUnknownError(NoAnswerMessage());
    }
    RaiseFailure(error,
                 refused.isEmpty()
                     ? QStringLiteral("Die SQL-Anweisung konnte nicht ausgeführt werden.")
                     : refused,
                 sql, waitedMs);
}

void CSqlRetryBudget::Attempt()
{
    if (m_attempt.isValid())
        m_waitedMs += attemptWaitedMs();
    m_waitsAtAttempt = m_connection ? m_connection->WaitsNoted() : 0;
    m_attempt.start();
}

qint64 CSqlRetryBudget::attemptWaitedMs() const
{
    if (!m_attempt.isValid() || !m_connection || m_connection->WaitsNoted() == m_waitsAtAttempt)
        return 0;
    return m_attempt.elapsed();
}

bool CSqlRetryBudget::Spent() const
{
    return m_waitedMs + attemptWaitedMs() >= qint64(CSqlConnection::LockWaitSeconds) * 1000;
}

QString CSqlConnection::NoAnswerMessage()
{
    return QStringLiteral("Die Datenbank hat nicht rechtzeitig geantwortet, und ob die Aktion "
                          "ausgeführt wurde, lässt sich jetzt nicht feststellen. Die Verbindung "
                          "wird neu aufgebaut: bitte prüfen Sie, ob die Aktion ausgeführt wurde, "
                          "bevor Sie sie wiederholen.");
}

bool CSqlConnection::HasNoEffectOfItsOwn(const QString &sql)
{
    QStringView text = QStringView(sql).trimmed();
    while (text.startsWith(u'('))
        text = text.mid(1).trimmed();
    static const QLatin1String reads[] = {QLatin1String("SELECT"), QLatin1String("SHOW"),
                                          QLatin1String("DESCRIBE"), QLatin1String("EXPLAIN"),
                                          QLatin1String("PRAGMA TABLE_INFO")};
    const bool read = std::any_of(std::begin(reads), std::end(reads), [text](QLatin1String word) {
        return text.startsWith(word, Qt::CaseInsensitive) &&
               (text.size() == word.size() || !text.at(word.size()).isLetterOrNumber());
    });
    if (!read)
        return false;
    // A named lock, a variable set, a number drawn, rows written to a file or a table: the
    // read leaves something behind (or on the session).
    static const QLatin1String effects[] = {QLatin1String("GET_LOCK"),
                                            QLatin1String("RELEASE_LOCK"),
                                            QLatin1String("RELEASE_ALL_LOCKS"),
                                            QLatin1String("LAST_INSERT_ID("),
                                            QLatin1String("NEXTVAL"),
                                            QLatin1String("SETVAL"),
                                            QLatin1String(":="),
                                            QLatin1String("SP_GETAPPLOCK")};
    for (QLatin1String effect : effects)
        if (text.contains(effect, Qt::CaseInsensitive))
            return false;
    static const QRegularExpression into(QStringLiteral("\\bINTO\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return !into.match(text).hasMatch();
}

bool CSqlConnection::MayRunAgain(const QSqlError &error, const QString &sql, qint64 waitedMs)
{
    if (NoteFailure(error) != SqlFailure::ConnectionLost || m_inTransaction ||
        HoldsSessionState() || WaitedForAnswerBound(waitedMs) || !HasNoEffectOfItsOwn(sql))
        return false;
    try {
        RestoreSession();
    } catch (const VxError &failure) {
        // Still away: the read fails as a lost session, and the next statement tries again.
        qCInfo(lcConnection).noquote() << "read not run again:" << failure.message();
        return false;
    }
    qCInfo(lcConnection) << "read run again on a new session on" << m_connectionName;
    return true;
}

int CSqlConnection::ExecuteDirect(const QString &sql)
{
    return Run(sql).numRowsAffected();
}

// --- failures and a lost session -------------------------------------------------------------

QString CSqlConnection::SessionLostMessage()
{
    return QStringLiteral("Die Verbindung zur Datenbank wurde unterbrochen; die Aktion wurde "
                          "nicht abgeschlossen. Die Verbindung wird neu aufgebaut: bitte "
                          "wiederholen Sie die Aktion.");
}

QString CSqlConnection::ConflictMessage()
{
    return QStringLiteral("Der Datensatz wurde gleichzeitig von einem anderen Benutzer "
                          "bearbeitet. Es wurde nichts gespeichert, Ihre Eingaben sind erhalten; "
                          "bitte speichern Sie erneut.");
}

namespace {

const QString HeldRowLead =
    QStringLiteral("Der Datensatz wird gerade von einer anderen Sitzung gehalten.");

// After a time: "nach 10 Sekunden", "nach einer Minute", "nach 2 Minuten".
QString afterDurationText(int seconds)
{
    if (seconds >= 60 && seconds % 60 == 0)
        return seconds == 60 ? QStringLiteral("nach einer Minute")
                             : QStringLiteral("nach %1 Minuten").arg(seconds / 60);
    return seconds == 1 ? QStringLiteral("nach einer Sekunde")
                        : QStringLiteral("nach %1 Sekunden").arg(seconds);
}

} // namespace

QString CSqlConnection::HeldRowMessage(int idleBoundSeconds)
{
    return HeldRowLead +
           QStringLiteral(" Es wurde nichts gespeichert, Ihre Eingaben sind erhalten. Die "
                          "Datenbank gibt ihn frei, sobald jene Sitzung ihre Arbeit abschließt "
                          "oder endet; eine Sitzung dieses Programms, die nichts mehr tut, beendet "
                          "die Datenbank bei der Einstellung dieses Arbeitsplatzes %1. Speichern "
                          "Sie danach erneut.")
               .arg(afterDurationText(idleBoundSeconds));
}

bool CSqlConnection::TellsConflict(const QString &message)
{
    return message.contains(ConflictMessage()) || message.contains(ReadConflictMessage()) ||
           message.contains(HeldRowLead);
}

QString CSqlConnection::ReadConflictMessage()
{
    return QStringLiteral("Die Daten konnten nicht gelesen werden, weil ein anderer Benutzer sie "
                          "gerade bearbeitet und die Datenbank sie so lange gesperrt hält. Es "
                          "wurde nichts verändert; bitte versuchen Sie es gleich noch einmal.");
}

QString CSqlConnection::AnswerBoundMessage(bool read) const
{
    QString text =
        QStringLiteral("Die Datenbank hat nicht innerhalb von %1 geantwortet; "
                       "%2 wurde abgebrochen. Die Verbindung "
                       "wird neu aufgebaut: bitte wiederholen Sie die Aktion.")
            .arg(CountWords(m_answerBound, QStringLiteral("Sekunde"), QStringLiteral("Sekunden")),
                 read ? QStringLiteral("die Abfrage") : QStringLiteral("die Aktion"));
    const QString note = AnswerBoundSettingNote();
    if (!note.isEmpty())
        text += u' ' + note;
    return text;
}

QString CSqlConnection::AnswerBoundSettingNote() const
{
    const QString param = m_setup ? m_setup->AnswerBoundParam() : QString();
    if (param.isEmpty())
        return QString();
    return QStringLiteral("Braucht der Datenbankserver länger, lässt sich die Wartezeit in der "
                          "Datei „config/hwConnection.ini“ mit der Einstellung „%1“ (Sekunden) "
                          "im Abschnitt der Verbindung verlängern.")
        .arg(param);
}

namespace {

// A read outside a unit that takes no lock of rows: refused, it has changed nothing and speaks
// of reading. A locking read belongs to a write, and a read inside a server transaction to the
// unit being saved: both are told as the save they are part of.
bool isPlainRead(const QString &sql)
{
    if (sql.isEmpty() || !CSqlConnection::HasNoEffectOfItsOwn(sql))
        return false;
    static const QRegularExpression locking(
        QStringLiteral(
            "\\bFOR\\s+(UPDATE|SHARE)\\b|\\bLOCK\\s+IN\\s+SHARE\\s+MODE\\b|\\bUPDLOCK\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return !locking.match(sql).hasMatch();
}

} // namespace

bool CSqlConnection::NoteResultCut(const QSqlQuery &query, const QString &sql)
{
    // Every read the program sends returns a result set, also an empty one.
    if (query.isSelect() || !HasNoEffectOfItsOwn(sql))
        return false;
    if (!m_lost) {
        m_lost = true;
        m_lostAtBound = 0;
        qCWarning(lcConnection).noquote()
            << "session lost in the middle of a result on" << m_connectionName;
    }
    return true;
}

SqlFailure CSqlConnection::NoteFailure(const QSqlError &error)
{
    const SqlFailure kind = m_setup ? m_setup->ClassifyError(error) : SqlFailure::Other;
    if (kind == SqlFailure::ConnectionLost || (m_setup && m_setup->WaitedForLock(error)))
        ++m_waitsNoted;
    if (kind == SqlFailure::ConnectionLost && !m_lost) {
        // Only noted: the caller may still hold queries of the lost session.
        m_lost = true;
        m_lostAtBound = 0;
        qCWarning(lcConnection).noquote()
            << "session lost on" << m_connectionName << ":" << errorText(error);
    }
    return kind;
}

SqlFailureReport CSqlConnection::DescribeFailure(const QSqlError &error, const QString &refused,
                                                 const QString &sql, qint64 waitedMs)
{
    SqlFailureReport report;
    report.kind = NoteFailure(error);
    const bool read = !m_inTransaction && isPlainRead(sql);
    switch (report.kind) {
    case SqlFailure::ConnectionLost:
        // Ended by the bound, the server may only have been slow: said so, with the setting,
        // for a read as for a write (whose outcome the caller settles as for any lost answer).
        if (waitedMs >= 0 && WaitedForAnswerBound(waitedMs)) {
            m_lostAtBound = m_answerBound;
            report.answerBound = m_answerBound;
            report.message = AnswerBoundMessage(read);
        } else {
            report.message = SessionLostMessage();
        }
        break;
    case SqlFailure::Conflict:
        if (read)
            report.message = ReadConflictMessage();
        else if (m_identity.idleTransactionBound > 0 && m_setup && m_setup->WaitedForLock(error))
            // Saving again at once meets the same hold: when it ends is said instead.
            report.message = HeldRowMessage(m_identity.idleTransactionBound);
        else
            report.message = ConflictMessage();
        break;
    default:
        report.message = refused.isEmpty()
                             ? errorText(error)
                             : refused + QStringLiteral("\nTechnischer Grund: ") + errorText(error);
        break;
    }
    return report;
}

void CSqlConnection::RaiseFailure(const QSqlError &error, const QString &refused,
                                  const QString &sql, qint64 waitedMs)
{
    DescribeFailure(error, refused, sql, waitedMs).Raise();
}

void SqlFailureReport::Raise() const
{
    if (kind == SqlFailure::Conflict)
        throw VxConflictError(message);
    if (kind == SqlFailure::ConnectionLost)
        throw VxSessionLostError(message, answerBound);
    throw VxError(message);
}

void CSqlConnection::RestoreSession()
{
    if (!m_lost)
        return;
    // The server ended the transaction with the session; its owner must learn of it before
    // anything else runs, or the rest of the unit would be written without its beginning.
    if (m_inTransaction)
        throw VxSessionLostError(SessionLostMessage());
    dropSessionState();
    if (m_db.isOpen())
        m_db.close();
    m_lost = false;
    const SqlSessionIdentity lost = m_identity;
    m_identity = {};
    try {
        Open();
    } catch (...) {
        m_lost = true; // the next statement tries again
        m_identity = lost;
        throw;
    }
    qCInfo(lcConnection) << "session restored on" << m_connectionName;
    m_lostIdentity = lost;
    endLostSession(lost);
}

bool CSqlConnection::EndLostSession()
{
    return !m_lost && m_db.isOpen() && endLostSession(m_lostIdentity);
}

// Ended only where its number surely names it: a number of an earlier run of the server may
// name another adviser's session now. Ended already (the usual case) is no failure, though
// nothing was ended now.
bool CSqlConnection::endLostSession(const SqlSessionIdentity &lost)
{
    if (!m_setup || !lost.SameServerRun(m_identity))
        return false;
    const QString sql = m_setup->EndSessionSql(lost.id);
    if (sql.isEmpty())
        return false;
    QSqlQuery query(m_db);
    if (query.exec(sql)) {
        qCInfo(lcConnection) << "lost session" << lost.id << "ended on" << m_connectionName;
        return true;
    }
    qCInfo(lcConnection).noquote()
        << "lost session" << lost.id << "not ended:" << errorText(query.lastError());
    return false;
}

void CSqlConnection::CheckStatementSize(const QString &sql, const QVariantList &values)
{
    if (m_maxStatementBytes == 0)
        return; // the server sets no limit
    // Counted generously first; the exact count only when that could be over the limit.
    qint64 atMost = StatementOverhead + qint64(sql.size()) * 3;
    for (const QVariant &value : values)
        atMost += valueBytesAtMost(value);
    // The smallest limit a server may be set to is 1 KB: below it there is nothing to ask.
    if (atMost <= 1024 || !m_setup)
        return;
    if (m_maxStatementBytes < 0) {
        RestoreSession();
        m_maxStatementBytes = m_setup->MaxStatementBytes(m_db);
    }
    // Not known (the question failed: the statement will tell), or no limit.
    if (m_maxStatementBytes <= 0 || atMost <= m_maxStatementBytes)
        return;
    qint64 bytes = StatementOverhead + sql.toUtf8().size();
    for (const QVariant &value : values)
        bytes += valueBytes(value);
    if (bytes <= m_maxStatementBytes)
        return;
    throw VxError(QStringLiteral("Die Daten sind zu groß für den Datenbankserver: %1 sollen in "
                                 "einem Schritt gespeichert werden, der Server nimmt höchstens "
                                 "%2 an. Es wurde nichts davon gespeichert.")
                      .arg(dataSizeText(bytes), dataSizeText(m_maxStatementBytes)));
}

QSqlQuery &CSqlConnection::PreparedQuery(const QString &sql)
{
    RestoreSession();
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end())
        return *it;
    if (!IsConnected())
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    QSqlQuery query(Database());
    if (!query.prepare(sql))
        RaiseFailure(query.lastError(),
                     QStringLiteral("Die SQL-Anweisung konnte nicht vorbereitet werden."));
    // A handful of texts per program; the bound keeps a mistake from growing without end.
    if (m_prepared.size() >= 64)
        m_prepared.clear();
    return *m_prepared.insert(sql, query);
}

bool CSqlConnection::KeepsPreparedSelects() const
{
    return m_qtDriver == QLatin1String("QSQLITE");
}

bool CSqlConnection::keepsSelect(const QString &sql) const
{
    // A kept SQLite statement prepares itself again after a schema change; with "*" in it,
    // it may then return more or fewer columns than the driver's result was set up for on
    // its first run (which reads past its row buffer). Texts naming their columns keep their
    // shape, or fail as a new prepare would.
    return KeepsPreparedSelects() && !sql.contains(u'*');
}

CSqlSelectLease CSqlConnection::LeaseSelect(const QString &sql)
{
    RestoreSession();
    auto it = m_freeSelects.find(sql);
    if (it != m_freeSelects.end() && !it->isEmpty()) {
        --m_freeSelectCount;
        return CSqlSelectLease(this, sql, it->takeLast(), true);
    }
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    const bool prepared = query.prepare(sql);
    return CSqlSelectLease(this, sql, std::move(query), prepared);
}

void CSqlConnection::giveBackSelect(const QString &sql, QSqlQuery &query)
{
    query.finish();
    if (!keepsSelect(sql) || !IsConnected())
        return;
    QList<QSqlQuery> &free = m_freeSelects[sql];
    // One or two of a text are in use at a time; the overall bound keeps texts built with
    // changing conditions from piling up.
    if (free.size() >= 2)
        return;
    if (m_freeSelectCount >= 256) {
        m_freeSelects.clear();
        m_freeSelectCount = 0;
        m_freeSelects[sql].append(query);
    } else {
        free.append(query);
    }
    ++m_freeSelectCount;
}

CSqlSelectLease::CSqlSelectLease(CSqlConnection *connection, const QString &sql, QSqlQuery query,
                                 bool prepared)
    : m_connection(connection), m_sql(sql), m_query(std::move(query)), m_prepared(prepared)
{
}

CSqlSelectLease::CSqlSelectLease(CSqlSelectLease &&other) noexcept
    : m_connection(std::move(other.m_connection)), m_sql(std::move(other.m_sql)),
      m_query(std::move(other.m_query)), m_prepared(other.m_prepared)
{
    other.m_connection.clear();
    other.m_prepared = false;
}

CSqlSelectLease &CSqlSelectLease::operator=(CSqlSelectLease &&other) noexcept
{
    if (this != &other) {
        giveBack();
        m_connection = std::move(other.m_connection);
        m_sql = std::move(other.m_sql);
        m_query = std::move(other.m_query);
        m_prepared = other.m_prepared;
        other.m_connection.clear();
        other.m_prepared = false;
    }
    return *this;
}

CSqlSelectLease::~CSqlSelectLease()
{
    giveBack();
}

void CSqlSelectLease::giveBack()
{
    // A query whose text failed to prepare is not worth keeping.
    if (m_connection && m_prepared)
        m_connection->giveBackSelect(m_sql, m_query);
    m_connection.clear();
    m_prepared = false;
}

void CSqlConnection::StartTransaction(const QString &beginSql)
{
    if (!IsConnected())
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    RestoreSession();
    QSqlDatabase db = Database();
    const QString refused = QStringLiteral("Die Transaktion konnte nicht begonnen werden.");
    if (!beginSql.isEmpty()) {
        // Prepared once: every write of a table object that runs several statements begins
        // a transaction.
        QSqlQuery &q = PreparedQuery(beginSql);
        if (!q.exec())
            RaiseFailure(q.lastError(), refused);
    } else if (!db.transaction()) {
        RaiseFailure(db.lastError(), refused);
    }
    m_inTransaction = true;
}

void CSqlConnection::Commit()
{
    if (m_lost) {
        m_inTransaction = false;
        throw VxSessionLostError(SessionLostMessage());
    }
    QSqlDatabase db = Database();
    QElapsedTimer waited;
    waited.start();
    const bool ok = db.isOpen() && db.commit();
    m_inTransaction = false;
    if (ok)
        return;
    // A cluster refuses the COMMIT of a unit that another node's writer changed first: told
    // as a conflict. One that waited to the answer bound is told as such.
    RaiseFailure(db.lastError(),
                 QStringLiteral("Die Transaktion konnte nicht abgeschlossen werden."),
                 QStringLiteral("COMMIT"), waited.elapsed());
}

bool CSqlConnection::CommitAndChain(const QString &chainSql)
{
    if (chainSql.isEmpty()) {
        Commit();
        return false;
    }
    if (m_lost) {
        m_inTransaction = false;
        throw VxSessionLostError(SessionLostMessage());
    }
    QElapsedTimer waited;
    waited.start();
    QSqlQuery &query = madeTextQuery(chainSql);
    if (m_db.isOpen() && query.exec(chainSql)) {
        query.finish();
        return true;
    }
    m_inTransaction = false;
    RaiseFailure(query.lastError(),
                 QStringLiteral("Die Transaktion konnte nicht abgeschlossen werden."),
                 QStringLiteral("COMMIT"), waited.elapsed());
}

void CSqlConnection::Rollback()
{
    // A lost session took its transaction with it: the server has rolled it back.
    if (m_lost) {
        m_inTransaction = false;
        return;
    }
    QSqlDatabase db = Database();
    const bool ok = db.isOpen() && db.rollback();
    m_inTransaction = false;
    if (ok)
        return;
    const SqlFailureReport failure = DescribeFailure(
        db.lastError(), QStringLiteral("Die Transaktion konnte nicht zurückgesetzt werden."));
    // Lost meanwhile: the server rolls back what the session left open.
    if (failure.kind != SqlFailure::ConnectionLost)
        failure.Raise();
}

void CSqlConnection::dropSessionState()
{
    m_prepared.clear();
    m_madeText.clear();
    m_freeSelects.clear();
    m_freeSelectCount = 0;
}

void CSqlConnection::removeDatabase()
{
    dropSessionState();
    m_lost = false;
    if (m_qtDriver.isEmpty())
        return;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_qtDriver.clear();
}
