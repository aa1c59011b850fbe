#include "sql/CDriverInfoMySQL.h"

#include "VxError.h"
#include "support/AppFolders.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// The host part of "host", "host:port", "[v6]:port" or a bare IPv6 address.
QString hostWithoutPort(const QString &host)
{
    if (host.startsWith(u'[')) {
        const qsizetype end = host.indexOf(u']');
        return end > 0 ? host.mid(1, end - 1) : host;
    }
    if (host.count(u':') == 1)
        return host.section(u':', 0, 0);
    return host;
}

bool isOwnAddress(const QString &host)
{
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    if (address.isLoopback())
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const QHostAddress &candidate : own) {
        if (candidate.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

// A number of seconds of the connection's parameters, `fallback` when it is not given; raises
// VxError naming the value when it is no number of at least `least`.
int secondsParam(const CSqlConnection &connection, const QString &name, int fallback, int least)
{
    const QString text = connection.ParamValue(name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < least)
        throw VxError(QStringLiteral("Die Wartezeit „%1“ der Datenbankverbindung ist ungültig "
                                     "(%2: ganze Sekunden, mindestens %3).")
                          .arg(text, name)
                          .arg(least));
    return seconds;
}

} // namespace

QString CDriverInfoMySQL::GetServerInfo() const
{
    if (!CanQuery())
        return QString();
    const QList<QSqlRecord> rows = Select(QStringLiteral("SELECT VERSION()"));
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

void CDriverInfoMySQL::RunScript(const QString &) {}

Variant CDriverInfoMySQL::GetPrimaryKeys(const QString &tableName) const
{
    if (tableName.isEmpty() || !CanQuery())
        return Var::null();
    if (!m_primaryKeys) {
        QHash<QString, QVariantList> keys;
        const QList<QSqlRecord> rows =
            Select(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM "
                                  "information_schema.KEY_COLUMN_USAGE "
                                  "WHERE TABLE_SCHEMA = DATABASE() AND CONSTRAINT_NAME = 'PRIMARY' "
                                  "ORDER BY TABLE_NAME, ORDINAL_POSITION"));
        for (const QSqlRecord &row : rows)
            keys[row.value(QStringLiteral("TABLE_NAME")).toString().toLower()]
                << row.value(QStringLiteral("COLUMN_NAME")).toString();
        m_primaryKeys = std::move(keys);
    }
    // Table names compare like the catalogue's own collation does: without letter case.
    const QString name = tableName.toLower();
    if (const auto known = m_primaryKeys->constFind(name); known != m_primaryKeys->constEnd())
        return known->isEmpty() ? Var::null() : Variant(*known);
    // A table made since (or a view, which has none): asked for itself, once.
    const QList<QSqlRecord> rows =
        Select(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                              "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                              "AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY ORDINAL_POSITION"),
               {tableName});
    QVariantList keys;
    for (const QSqlRecord &row : rows)
        keys << row.value(QStringLiteral("COLUMN_NAME")).toString();
    // Only a table the database holds keeps its answer: one made later is asked for then.
    if (!keys.isEmpty() || GetTableColumns(tableName))
        m_primaryKeys->insert(name, keys);
    return keys.isEmpty() ? Var::null() : Variant(keys);
}

std::optional<QStringList> CDriverInfoMySQL::GetTableColumns(const QString &tableName) const
{
    if (tableName.isEmpty() || !CanQuery())
        return std::nullopt;
    if (!m_columns) {
        QHash<QString, QStringList> columns;
        QHash<QString, QStringList> names;
        const QList<QSqlRecord> rows =
            Select(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
                                  "WHERE TABLE_SCHEMA = DATABASE() "
                                  "ORDER BY TABLE_NAME, ORDINAL_POSITION"));
        for (const QSqlRecord &row : rows) {
            const QString table = row.value(0).toString();
            const QString key = table.toLower();
            columns[key] << row.value(1).toString();
            QStringList &spellings = names[key];
            if (!spellings.contains(table))
                spellings << table;
        }
        m_columns = std::move(columns);
        m_tableNames = std::move(names);
    }
    const auto found = m_columns->constFind(tableName.toLower());
    if (found == m_columns->constEnd() || found->isEmpty())
        return std::nullopt;
    return *found;
}

std::optional<QString> CDriverInfoMySQL::GetTableName(const QString &tableName) const
{
    if (!GetTableColumns(tableName) || !m_tableNames)
        return std::nullopt;
    const QStringList spellings = m_tableNames->value(tableName.toLower());
    if (spellings.isEmpty())
        return std::nullopt;
    return spellings.contains(tableName) ? tableName : spellings.first();
}

CTableFKInfos CDriverInfoMySQL::keysOf(const QString &tableName, bool fromReferencedSide) const
{
    CTableFKInfos keys;
    if (tableName.isEmpty() || !CanQuery())
        return keys;
    if (!m_foreignKeys) {
        const QList<QSqlRecord> rows =
            Select(QStringLiteral("SELECT k.CONSTRAINT_NAME, k.TABLE_NAME, k.COLUMN_NAME, "
                                  "k.REFERENCED_TABLE_SCHEMA = DATABASE(), "
                                  "k.REFERENCED_TABLE_NAME, k.REFERENCED_COLUMN_NAME, "
                                  "r.UPDATE_RULE, r.DELETE_RULE "
                                  "FROM information_schema.KEY_COLUMN_USAGE k "
                                  "JOIN information_schema.REFERENTIAL_CONSTRAINTS r "
                                  "ON r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA "
                                  "AND r.TABLE_NAME = k.TABLE_NAME "
                                  "AND r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
                                  "WHERE k.TABLE_SCHEMA = DATABASE() "
                                  "AND r.CONSTRAINT_SCHEMA = DATABASE() "
                                  "AND k.REFERENCED_TABLE_NAME IS NOT NULL "
                                  "ORDER BY k.TABLE_NAME, k.CONSTRAINT_NAME, k.ORDINAL_POSITION"));
        // Taken apart once: the object information asks for every table's keys at start.
        ForeignKeys all;
        for (const QSqlRecord &row : rows) {
            ForeignKeyPair pair;
            pair.name = row.value(0).toString();
            pair.fkTable = row.value(1).toString();
            pair.fkColumn = row.value(2).toString();
            pair.sameDatabase = row.value(3).toInt() == 1;
            pair.pkTable = row.value(4).toString();
            pair.pkColumn = row.value(5).toString();
            pair.cascadeUpdate = IsCascadeRuleName(row.value(6));
            pair.cascadeDelete = IsCascadeRuleName(row.value(7));
            const qsizetype index = all.pairs.size();
            // Table names compare like the catalogue's own collation does: without letter case.
            all.byReferring[pair.fkTable.toLower()] << index;
            if (pair.sameDatabase)
                all.byReferred[pair.pkTable.toLower()] << index;
            all.pairs << std::move(pair);
        }
        m_foreignKeys = std::move(all);
    }
    const QHash<QString, QList<qsizetype>> &index =
        fromReferencedSide ? m_foreignKeys->byReferred : m_foreignKeys->byReferring;
    for (const qsizetype at : index.value(tableName.toLower())) {
        const ForeignKeyPair &pair = m_foreignKeys->pairs.at(at);
        CTableFKInfo key =
            CTableFKInfo::FromColumnPair(pair.name, pair.fkTable, pair.fkColumn, pair.pkTable,
                                         pair.pkColumn, fromReferencedSide);
        key.cascadeUpdate = pair.cascadeUpdate;
        key.cascadeDelete = pair.cascadeDelete;
        keys << key;
    }
    return keys;
}

CTableFKInfos CDriverInfoMySQL::GetForeignKeys(const QString &tableName) const
{
    return keysOf(tableName, false);
}

CTableFKInfos CDriverInfoMySQL::GetReferencingKeys(const QString &tableName) const
{
    return keysOf(tableName, true);
}

bool CDriverInfoMySQL::IsLocalServer() const
{
    if (!ConnectionParam(QStringLiteral("Socket")).trimmed().isEmpty() ||
        !ConnectionParam(QStringLiteral("UnixSocket")).trimmed().isEmpty())
        return true;
    // The connection's own host parameter is what it connects to; the HOST setting only
    // counts when the parameters do not name one.
    const CSqlConnection *connection = Connection();
    QString host = connection && connection->HasParam(QStringLiteral("HostName"))
                       ? connection->ParamValue(QStringLiteral("HostName"))
                       : m_host;
    host = hostWithoutPort(host.trimmed());
    // Without a host the client library connects through the local socket.
    if (host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QString localName = GetLocalHostName();
    if (!localName.isEmpty() &&
        (host.compare(localName, Qt::CaseInsensitive) == 0 ||
         host.section(u'.', 0, 0).compare(localName, Qt::CaseInsensitive) == 0))
        return true;
    return isOwnAddress(host);
}

QStringList CDriverInfoMySQL::ConnectOptions(const CSqlConnection &connection) const
{
    QStringList options;
    QString socket = connection.ParamValue(QStringLiteral("Socket")).trimmed();
    if (socket.isEmpty())
        socket = connection.ParamValue(QStringLiteral("UnixSocket")).trimmed();
    if (!socket.isEmpty())
        options << QStringLiteral("UNIX_SOCKET=") + socket;
    const QString connectTimeout = QStringLiteral("ConnectTimeout");
    options << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1")
                   .arg(secondsParam(connection, connectTimeout, DefaultConnectTimeoutSeconds, 1));
    // One bound for every answer and every send: a session whose network stopped carrying
    // anything (a dropped path, a sleeping router) ends after it instead of never.
    const int bound = AnswerBoundSeconds(connection);
    options << QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(bound)
            << QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(bound);
    // Sent with the session statements; a wrong value is told before anything is opened, as
    // the other waits' are.
    IdleTransactionBoundParam(connection);
    return options;
}

int CDriverInfoMySQL::IdleTransactionBoundParam(const CSqlConnection &connection)
{
    return secondsParam(connection, QStringLiteral("IdleTransactionTimeout"),
                        DefaultIdleTransactionSeconds, MinIdleTransactionSeconds);
}

int CDriverInfoMySQL::AnswerBoundSeconds(const CSqlConnection &connection) const
{
    return secondsParam(connection, AnswerBoundParam(), DefaultAnswerBoundSeconds,
                        MinAnswerBoundSeconds);
}

int CDriverInfoMySQL::UpgradeAnswerBoundSeconds(const CSqlConnection &connection) const
{
    const int answerBound = AnswerBoundSeconds(connection);
    return secondsParam(connection, QStringLiteral("UpgradeTimeout"),
                        std::max(DefaultUpgradeBoundSeconds, answerBound), answerBound);
}

// A row is waited for as long as a table: an upgrade step, the seed rows and the version row
// write rows another adviser's open save may hold, and a wait that ends refuses the start.
QStringList CDriverInfoMySQL::UpgradeSessionStatements(int boundSeconds) const
{
    return {
        QStringLiteral("SET SESSION lock_wait_timeout = %1, SESSION innodb_lock_wait_timeout = %1")
            .arg(UpgradeTableWaitSeconds(boundSeconds))};
}

int CDriverInfoMySQL::UpgradeTableWaitSeconds(int boundSeconds) const
{
    return std::clamp(boundSeconds / 2, 2 * CSqlConnection::LockWaitSeconds,
                      UpgradeLockWaitSeconds);
}

// One held table or row keeps the other program's upgrade waiting up to its table wait, after
// which that upgrade goes on or gives the lock up; a second such wait, or the upgrade's own
// statements after the first, are what the margin is for. The other program's settings are not
// known here: the office's programs read the same connection file.
int CDriverInfoMySQL::SchemaLockWaitSeconds(const CSqlConnection &connection) const
{
    return 2 * UpgradeTableWaitSeconds(UpgradeAnswerBoundSeconds(connection));
}

// Generated statements carry their values as literals: with backslash escapes switched off
// a literal means exactly the text between its quotes, and strict mode refuses values that
// would be cut or bent instead of storing them silently. The server's other modes stay.
// A lock held by another session is waited for a few seconds (rows) or a little longer (a
// table's structure, for the schema's upgrade): well below the answer bound, so that the wait
// ends as the conflict it is (ER_LOCK_WAIT_TIMEOUT), never as a lost session.
// A transaction this session leaves idle is ended by the server after the idle bound, the
// session with it: one whose program went away (a network that failed half-way, a COMMIT that
// never arrived) gives its rows back to the other advisers then, not only when the program
// acts again or after the server's wait_timeout of hours. MariaDB has the bound since 10.3,
// MySQL none: it is set in MariaDB's own executable comment with that version, which MySQL
// and older servers read as a comment.
// One statement: each costs a round trip, and a session is opened at every start.
QStringList CDriverInfoMySQL::SessionStatements(const CSqlConnection &connection) const
{
    return {QStringLiteral("SET NAMES utf8mb4, "
                           "SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT("
                           "@@SESSION.sql_mode, ',STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES')), "
                           "SESSION innodb_lock_wait_timeout = %1, SESSION lock_wait_timeout = %2 "
                           "/*M!100300 , SESSION idle_transaction_timeout = %3 */")
                .arg(CSqlConnection::LockWaitSeconds)
                .arg(2 * CSqlConnection::LockWaitSeconds)
                .arg(IdleTransactionBoundParam(connection))};
}

// The server's description: what tells two servers apart even where they started in the same
// second behind one address. Read from the catalogue, which leaves out a variable the server
// does not have (a server without a cluster has no wsrep_node_name) instead of failing. With it
// the largest statement the session takes, so that the first long statement of a session (a
// save comparing many columns) costs no question of its own. The idle bound the session
// statements set is read back where the server has it (MariaDB 10.3 and later, in the same
// executable comment); MySQL answers without the column.
SqlSessionIdentity CDriverInfoMySQL::SessionIdentity(QSqlDatabase &db) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT CONNECTION_ID(), UNIX_TIMESTAMP() - CAST(s.VARIABLE_VALUE AS SIGNED), "
            "(SELECT GROUP_CONCAT(CONCAT(LOWER(v.VARIABLE_NAME), '=', v.VARIABLE_VALUE) "
            "ORDER BY v.VARIABLE_NAME SEPARATOR '\n') FROM information_schema.GLOBAL_VARIABLES v "
            "WHERE v.VARIABLE_NAME IN ('HOSTNAME', 'PORT', 'SOCKET', 'DATADIR', "
            "'WSREP_NODE_NAME')), @@SESSION.max_allowed_packet "
            "/*M!100300 , @@SESSION.idle_transaction_timeout */ "
            "FROM information_schema.GLOBAL_STATUS s WHERE s.VARIABLE_NAME = 'UPTIME'")) ||
        !query.next())
        return {};
    bool packetKnown = false;
    const qint64 packet = query.value(3).toLongLong(&packetKnown);
    const QString server = query.value(2).toString();
    // Without its host the description tells nothing apart.
    if (!server.contains(QStringLiteral("hostname=")))
        return {{}, {}, {}, 0, packetKnown && packet > 0 ? packet : -1};
    SqlSessionIdentity identity{query.value(0).toLongLong(), query.value(1).toLongLong(), server};
    identity.maxStatementBytes = packetKnown && packet > 0 ? packet : -1;
    if (query.record().count() > 4)
        identity.idleTransactionBound = std::max(query.value(4).toInt(), 0);
    return identity;
}

QString CDriverInfoMySQL::EndSessionSql(qint64 id) const
{
    return QStringLiteral("KILL CONNECTION %1").arg(id);
}

SqlFailure CDriverInfoMySQL::ClassifyError(const QSqlError &error) const
{
    switch (NativeErrorCode(error)) {
    // ER_ROW_IS_REFERENCED_2 and ER_NO_REFERENCED_ROW_2 (1451, 1452), and their older forms
    // without the key's name (1217, 1216).
    case 1451:
    case 1452:
    case 1216:
    case 1217:
        return SqlFailure::ForeignKey;
    // ER_DATA_TOO_LONG: strict mode refuses to cut a value.
    case 1406:
        return SqlFailure::ValueTooLong;
    // The client's CR_SERVER_GONE_ERROR, CR_SERVER_LOST and CR_SERVER_LOST_EXTENDED (2006,
    // 2013, 2055); the server's ER_SERVER_SHUTDOWN (1053), ER_NET_PACKET_TOO_LARGE (1153,
    // after which it closes the session), ER_CONNECTION_KILLED (1927) and MySQL's
    // ER_CLIENT_INTERACTION_TIMEOUT (4031).
    case 2006:
    case 2013:
    case 2055:
    case 1053:
    case 1153:
    case 1927:
    case 4031:
        return SqlFailure::ConnectionLost;
    // ER_LOCK_DEADLOCK (1213: also a Galera cluster's certification failure, at the statement
    // or at COMMIT) and ER_LOCK_WAIT_TIMEOUT (1205).
    case 1213:
    case 1205:
        return SqlFailure::Conflict;
    default:
        return SqlFailure::Other;
    }
}

// ER_LOCK_WAIT_TIMEOUT: the statement waited innodb_lock_wait_timeout for another session's lock.
// A deadlock or a cluster's certification conflict (1213) is told at once.
bool CDriverInfoMySQL::WaitedForLock(const QSqlError &error) const
{
    return NativeErrorCode(error) == 1205;
}

QString CDriverInfoMySQL::ConnectFailureMessage(const QSqlError &error,
                                                const QSqlDatabase &db) const
{
    QString server = db.hostName().trimmed();
    if (server.isEmpty())
        server = QStringLiteral("localhost");
    if (db.port() > 0)
        server += u':' + QString::number(db.port());
    const QStringList options = db.connectOptions().split(u';', Qt::SkipEmptyParts);
    for (const QString &option : options) {
        if (option.startsWith(QStringLiteral("UNIX_SOCKET=")))
            server += QStringLiteral(", Socket ") + option.section(u'=', 1);
    }
    const QString database = db.databaseName();
    const QString user = db.userName().isEmpty() ? QStringLiteral("(ohne Namen)")
                                                 : QStringLiteral("„%1“").arg(db.userName());
    QString text;
    switch (NativeErrorCode(error)) {
    // ER_BAD_DB_ERROR
    case 1049:
        text = QStringLiteral("Die Datenbank „%1“ gibt es auf dem Datenbankserver „%2“ nicht. "
                              "Bitte legen Sie sie dort an (Zeichensatz utf8mb4), erteilen Sie "
                              "dem Benutzer %3 die Rechte an ihr, oder tragen Sie unter DBPATH "
                              "in hwConfig.ini den Namen der richtigen Datenbank ein.")
                   .arg(database, server, user);
        break;
    // ER_DBACCESS_DENIED_ERROR: also the answer for a database that does not exist, to an
    // account without rights on it (the server does not tell such an account which exist).
    case 1044:
        text = QStringLiteral("Der Benutzer %1 hat auf dem Datenbankserver „%2“ keine Rechte an "
                              "der Datenbank „%3“, oder es gibt sie dort nicht. Bitte prüfen Sie "
                              "den Namen der Datenbank unter DBPATH in hwConfig.ini; stimmt er, "
                              "erteilen Sie dem Benutzer die Rechte an dieser Datenbank "
                              "(GRANT … ON %3.* TO …).")
                   .arg(user, server, database);
        break;
    // ER_ACCESS_DENIED_ERROR, ER_ACCESS_DENIED_NO_PASSWORD_ERROR
    case 1045:
    case 1698:
        text = QStringLiteral("Der Datenbankserver „%1“ hat die Anmeldung des Benutzers %2 an "
                              "der Datenbank „%3“ abgelehnt. Bitte prüfen Sie Benutzername und "
                              "Passwort (USER und PASSWORD in hwConfig.ini) und ob das Konto auf "
                              "dem Server für diesen Rechner angelegt ist.")
                   .arg(server, user, database);
        break;
    // ER_HOST_NOT_PRIVILEGED
    case 1130:
        text = QStringLiteral("Der Datenbankserver „%1“ nimmt von diesem Rechner keine "
                              "Anmeldungen an (Benutzer %2, Datenbank „%3“). Bitte legen Sie "
                              "das Konto auf dem Server für diesen Rechner an.")
                   .arg(server, user, database);
        break;
    // The client's CR_CONNECTION_ERROR (local socket), CR_CONN_HOST_ERROR, CR_UNKNOWN_HOST,
    // CR_SERVER_GONE_ERROR and CR_SERVER_LOST (during the greeting)
    case 2002:
    case 2003:
    case 2005:
    case 2006:
    case 2013:
        text = QStringLiteral("Der Datenbankserver „%1“ ist nicht erreichbar (Datenbank „%2“, "
                              "Benutzer %3). Bitte prüfen Sie, ob der Server läuft und ob HOST "
                              "in hwConfig.ini und der Port stimmen.")
                   .arg(server, database, user);
        break;
    default:
        text = QStringLiteral("Die Verbindung zur Datenbank „%1“ auf dem Datenbankserver „%2“ "
                              "(Benutzer %3) konnte nicht hergestellt werden.")
                   .arg(database, server, user);
        break;
    }
    QString reason = error.databaseText().trimmed();
    if (reason.isEmpty())
        reason = error.text().trimmed();
    return text + QStringLiteral("\nTechnischer Grund: ") + reason;
}

qint64 CDriverInfoMySQL::MaxStatementBytes(const QSqlDatabase &db) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT @@max_allowed_packet")) || !query.next())
        return -1;
    bool ok = false;
    const qint64 bytes = query.value(0).toLongLong(&ok);
    return ok && bytes > 0 ? bytes : -1;
}

QString CDriverInfoMySQL::QuoteIdentifier(const QString &name) const
{
    QString quoted = name;
    quoted.replace(u'`', QStringLiteral("``"));
    return u'`' + quoted + u'`';
}

CSqlText CDriverInfoMySQL::StoredValueCondition(const QString &quotedColumn, const QVariant &value,
                                                bool binary) const
{
    const QByteArray bytes = binary ? value.toByteArray() : value.toString().toUtf8();
    if (bytes.isEmpty())
        return {QStringLiteral("(%1 IS NULL OR OCTET_LENGTH(%1) = 0)").arg(quotedColumn), {}};
    // SHA2 answers in lower-case hex digits, as toHex gives them.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const QString operand =
        binary ? quotedColumn : QStringLiteral("CONVERT(%1 USING utf8mb4)").arg(quotedColumn);
    return {QStringLiteral("SHA2(%1, 256) = ?").arg(operand), {digest}};
}

QString CDriverInfoMySQL::ColumnTypeSql(const CDbType &type) const
{
    switch (type.kind) {
    case CDbColumnKind::Integer:
        return QStringLiteral("INT");
    case CDbColumnKind::Memo:
        // TEXT and BLOB end at 64 KB.
        return QStringLiteral("LONGTEXT");
    case CDbColumnKind::Double:
        return QStringLiteral("DOUBLE");
    case CDbColumnKind::DateTime:
        // TIMESTAMP would be converted by the session's time zone and ends in 2038.
        return QStringLiteral("DATETIME");
    case CDbColumnKind::Boolean:
        return QStringLiteral("TINYINT(1)");
    case CDbColumnKind::Blob:
        return QStringLiteral("LONGBLOB");
    default:
        return CDriverInfo::ColumnTypeSql(type);
    }
}

// A backslash means something different with and without NO_BACKSLASH_ESCAPES; a text holding
// one is written as hexadecimal, which reads the same in every session.
QString CDriverInfoMySQL::LiteralSql(const Variant &value, const CDbType &type) const
{
    if ((type.kind == CDbColumnKind::Text || type.kind == CDbColumnKind::Memo) &&
        !Var::isNullOrEmpty(value) && value.toString().contains(u'\\'))
        return QStringLiteral("_utf8mb4 X'%1'")
            .arg(QString::fromLatin1(value.toString().toUtf8().toHex().toUpper()));
    return CDriverInfo::LiteralSql(value, type);
}

QString CDriverInfoMySQL::CreateTableSql(const CDbTableDef &table,
                                         const QList<CDbColumnDef> &columns) const
{
    // Spelled out so that a server or database with other defaults still gets transactions,
    // foreign keys and the full Unicode range.
    return CDriverInfo::CreateTableSql(table, columns) +
           QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci");
}

// One statement replaces the view, so a rerun after an interrupted upgrade (DDL commits at
// once here) never finds it half gone. SQL SECURITY INVOKER: the default DEFINER would run
// every read with the rights of the account that installed the schema and break all reads
// once that account is removed; a view reads with the reader's rights, like a table.
QString CDriverInfoMySQL::CreateViewSql(const CDbViewDef &view) const
{
    return QStringLiteral("CREATE OR REPLACE SQL SECURITY INVOKER VIEW ") + ViewDefinitionSql(view);
}

CSqlText CDriverInfoMySQL::IndexExistsQuery(const QString &table, const QString &index) const
{
    return {QStringLiteral("SELECT 1 FROM information_schema.STATISTICS "
                           "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                           "AND INDEX_NAME = ?"),
            {table, index}};
}

// DDL commits implicitly in MySQL, so a named lock, not a transaction, keeps two programs
// from upgrading the same database at once. It is per database; each question waits a moment
// at most, well below the answer bound (the installer asks again, SchemaLockWaitSeconds in
// all).
QString CDriverInfoMySQL::AcquireSchemaLockSql(int waitSeconds) const
{
    return QStringLiteral("SELECT GET_LOCK(CONCAT('VexaroSchema.', DATABASE()), %1)")
        .arg(waitSeconds);
}

QString CDriverInfoMySQL::ReleaseSchemaLockSql() const
{
    return QStringLiteral("SELECT RELEASE_LOCK(CONCAT('VexaroSchema.', DATABASE()))");
}

// LAST_INSERT_ID(expr) sets the value the client library reports as the insert id of the
// statement, so no second statement has to read it.
CIncrementSql CDriverInfoMySQL::IncrementReturningSql(const QString &table, const QString &column,
                                                      const QString &condition,
                                                      const QString &step) const
{
    return {QStringLiteral("UPDATE %1 SET %2 = LAST_INSERT_ID(%2 + %4) WHERE %3")
                .arg(table, column, condition, step),
            true};
}

// A locking read sees the last committed rows, whatever the transaction's snapshot is.
QString CDriverInfoMySQL::SelectForUpdateSql(const QString &columns, const QString &table,
                                             const QString &condition) const
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 FOR UPDATE").arg(columns, table, condition);
}
