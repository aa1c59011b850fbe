#include "CSqlConnection.h"

#include "VxError.h"

#include <QAtomicInteger>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

Q_LOGGING_CATEGORY(lcConnection, "vexaro.sql.connection", QtInfoMsg)

namespace {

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

} // namespace

CSqlConnection::CSqlConnection(QObject *parent)
    : QObject(parent), m_connectionName(nextConnectionName())
{
}

CSqlConnection::~CSqlConnection()
{
    removeDatabase();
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
    m_prepared.clear(); // prepared on a session that is gone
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

    if (!db.open()) {
        const QString reason = errorText(db.lastError());
        db.close();
        raiseConnectError(reason);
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
    m_inTransaction = false;
    qCDebug(lcConnection) << "opened" << m_connectionName << "with" << qtDriver;
}

void CSqlConnection::Close()
{
    m_prepared.clear();
    m_freeSelects.clear();
    m_freeSelectCount = 0;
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
    return !m_qtDriver.isEmpty() && m_db.isOpen();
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

int CSqlConnection::ExecuteDirect(const QString &sql)
{
    if (!IsConnected())
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    QSqlQuery q(Database());
    if (!q.exec(sql))
        throw VxError(QStringLiteral("Die SQL-Anweisung konnte nicht ausgeführt werden: %1")
                          .arg(errorText(q.lastError())));
    return q.numRowsAffected();
}

QSqlQuery &CSqlConnection::PreparedQuery(const QString &sql)
{
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end())
        return *it;
    if (!IsConnected())
        throw VxError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    QSqlQuery query(Database());
    if (!query.prepare(sql))
        throw VxError(QStringLiteral("Die SQL-Anweisung konnte nicht vorbereitet werden: %1")
                          .arg(errorText(query.lastError())));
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
    QSqlDatabase db = Database();
    if (!beginSql.isEmpty()) {
        // Prepared once: every write of a table object that runs several statements begins
        // a transaction.
        QSqlQuery &q = PreparedQuery(beginSql);
        if (!q.exec())
            throw VxError(QStringLiteral("Die Transaktion konnte nicht begonnen werden: %1")
                              .arg(errorText(q.lastError())));
    } else if (!db.transaction()) {
        throw VxError(QStringLiteral("Die Transaktion konnte nicht begonnen werden: %1")
                          .arg(errorText(db.lastError())));
    }
    m_inTransaction = true;
}

void CSqlConnection::Commit()
{
    QSqlDatabase db = Database();
    const bool ok = db.isOpen() && db.commit();
    m_inTransaction = false;
    if (!ok)
        throw VxError(QStringLiteral("Die Transaktion konnte nicht abgeschlossen werden: %1")
                          .arg(errorText(db.lastError())));
}

void CSqlConnection::Rollback()
{
    QSqlDatabase db = Database();
    const bool ok = db.isOpen() && db.rollback();
    m_inTransaction = false;
    if (!ok)
        throw VxError(QStringLiteral("Die Transaktion konnte nicht zurückgesetzt werden: %1")
                          .arg(errorText(db.lastError())));
}

void CSqlConnection::removeDatabase()
{
    m_prepared.clear();
    m_freeSelects.clear();
    m_freeSelectCount = 0;
    if (m_qtDriver.isEmpty())
        return;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_qtDriver.clear();
}
