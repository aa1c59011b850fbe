#include "sql/CDriverInfoMSSQL.h"

#include "RegistryStore.h"
#include "VxError.h"
#include "support/AppFolders.h"
#include "support/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringEncoder>

namespace {

// The catalogue procedures take the table name as a quoted argument; doubling the quote keeps
// a name with a quote from ending the literal early.
QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// sp_fkeys reports the referential actions as numbers: 0 CASCADE, 1 NO ACTION, 2 SET NULL,
// 3 SET DEFAULT.
bool isCascadeRule(const QVariant &rule)
{
    if (Var::isNullOrEmpty(rule))
        return false;
    bool ok = false;
    const int value = rule.toString().trimmed().toInt(&ok);
    return ok && value == 0;
}

// ODBC connection-string values with a separator, a brace or surrounding blanks are braced,
// a closing brace inside doubled.
QString odbcValue(const QString &value)
{
    static const QString special = QStringLiteral(";{}=");
    bool needsBraces = value != value.trimmed();
    for (const QChar c : value)
        needsBraces = needsBraces || special.contains(c);
    if (!needsBraces)
        return value;
    QString braced = value;
    braced.replace(u'}', QStringLiteral("}}"));
    return u'{' + braced + u'}';
}

QString registryValue(const QString &key, const QString &name)
{
    RegistryStore registry(RegistryStore::Root::LocalMachine);
    if (!registry.openKeyReadOnly(key))
        return QString();
    return registry.readString(name);
}

// The client tools of one SQL Server version: the registered folder, else the default folder
// below the program files; empty when neither exists.
QString clientToolsFolder(const QString &version)
{
    const QString registered = registryValue(
        QStringLiteral("SOFTWARE\\Microsoft\\Microsoft SQL Server\\%1\\Tools\\ClientSetup")
            .arg(version),
        QStringLiteral("SQLPath"));
    if (!registered.isEmpty() && QDir(registered).exists())
        return registered;
    const QString programFiles = qEnvironmentVariable("PROGRAMFILES");
    if (programFiles.isEmpty())
        return QString();
    const QString folder =
        QDir(programFiles).filePath(QStringLiteral("Microsoft SQL Server/%1/Tools").arg(version));
    return QDir(folder).exists() ? folder : QString();
}

} // namespace

QString CDriverInfoMSSQL::ReadIniValue(const CIniManager *ini, const QString &section,
                                       const QString &key, bool useMasterDatabase) const
{
    if (key == u"DBPATH" && useMasterDatabase)
        return QStringLiteral("master");
    if (key != u"HOST")
        return CDriverInfo::ReadIniValue(ini, section, key, useMasterDatabase);

    const bool defaultInstance = CDriverInfo::ReadIniValue(ini, section, QStringLiteral("STDINST"),
                                                           useMasterDatabase) == u"1";
    const QString suffix = defaultInstance ? QString() : u'\\' + InstanceName;
    QString host = CDriverInfo::ReadIniValue(ini, section, key, useMasterDatabase);
    if (host.isEmpty())
        return GetLocalHostName() + suffix;
    if (!suffix.isEmpty() && !host.endsWith(suffix, Qt::CaseInsensitive))
        host += suffix;
    return host;
}

QString CDriverInfoMSSQL::GetServerInfo() const
{
    QString version;
    if (CanQuery()) {
        const QList<QSqlRecord> rows = Select(QStringLiteral("sp_server_info"));
        for (const QSqlRecord &row : rows) {
            if (row.value(QStringLiteral("attribute_id")).toString().trimmed() == u"500") {
                version = row.value(QStringLiteral("attribute_value")).toString().trimmed();
                break;
            }
        }
    }
    if (version.isEmpty())
        version = registryValue(QStringLiteral("SOFTWARE\\Microsoft\\Microsoft SQL Server\\%1"
                                               "\\MSSQLServer\\CurrentVersion")
                                    .arg(InstanceName),
                                QStringLiteral("CurrentVersion"));
    return version;
}

QStringList CDriverInfoMSSQL::ScriptToolFolderVersions(const QString &serverVersion)
{
    bool ok = false;
    const int major = serverVersion.section(u'.', 0, 0).trimmed().toInt(&ok);
    if (!ok)
        return {QStringLiteral("90"), QStringLiteral("80")};
    if (major >= 11)
        return {QStringLiteral("110")};
    if (major < 9)
        return {QStringLiteral("80")};
    return {QStringLiteral("90")};
}

QString CDriverInfoMSSQL::FindScriptTool(const QString &serverVersion) const
{
    for (const QString &version : ScriptToolFolderVersions(serverVersion)) {
        const QString folder = clientToolsFolder(version);
        if (folder.isEmpty())
            continue;
        const QDir binn(QDir(folder).filePath(QStringLiteral("Binn")));
        for (const QString &name : {QStringLiteral("OSQL.exe"), QStringLiteral("osql.exe")}) {
            if (QFileInfo::exists(binn.filePath(name)))
                return binn.filePath(name);
        }
    }
    // Microsoft's command-line tools for Linux install sqlcmd, which reads the same options.
    QString sqlcmd = QStandardPaths::findExecutable(QStringLiteral("sqlcmd"));
    if (sqlcmd.isEmpty())
        sqlcmd = QStandardPaths::findExecutable(
            QStringLiteral("sqlcmd"),
            {QStringLiteral("/opt/mssql-tools18/bin"), QStringLiteral("/opt/mssql-tools/bin")});
    return sqlcmd;
}

void CDriverInfoMSSQL::RunScript(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    const QString tool = FindScriptTool(GetServerInfo());
    if (tool.isEmpty()) {
        qCInfo(lcSql) << "no SQL Server client tool found; script not run:" << fileName;
        return;
    }
    // osql and sqlcmd read the password from these variables when -P is not given, so it
    // shows up neither in the process list nor in a shell history.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OSQLPASSWORD"), m_password);
    environment.insert(QStringLiteral("SQLCMDPASSWORD"), m_password);
    const QStringList arguments{QStringLiteral("-S"), m_host,  QStringLiteral("-U"), m_user,
                                QStringLiteral("-i"), fileName};
    if (!RunProgram(tool, arguments, environment))
        qCWarning(lcSql) << "could not start" << tool;
}

Variant CDriverInfoMSSQL::GetPrimaryKeys(const QString &tableName) const
{
    if (tableName.isEmpty() || !CanQuery())
        return Var::null();
    const QList<QSqlRecord> rows = Select(QStringLiteral("sp_pkeys ") + quotedName(tableName));
    if (rows.isEmpty())
        return Var::null();
    QVariantList keys;
    for (const QSqlRecord &row : rows)
        keys << row.value(QStringLiteral("COLUMN_NAME")).toString();
    return keys;
}

CTableFKInfos CDriverInfoMSSQL::readFKeys(const QString &sql, bool fromReferencedSide) const
{
    CTableFKInfos keys;
    const QList<QSqlRecord> rows = Select(sql);
    for (const QSqlRecord &row : rows) {
        const QString fkTable = row.value(QStringLiteral("FKTABLE_NAME")).toString();
        const QString fkColumn = row.value(QStringLiteral("FKCOLUMN_NAME")).toString();
        const QString pkTable = row.value(QStringLiteral("PKTABLE_NAME")).toString();
        const QString pkColumn = row.value(QStringLiteral("PKCOLUMN_NAME")).toString();
        CTableFKInfo key =
            CTableFKInfo::FromColumnPair(row.value(QStringLiteral("FK_NAME")).toString(), fkTable,
                                         fkColumn, pkTable, pkColumn, fromReferencedSide);
        key.cascadeUpdate = isCascadeRule(row.value(QStringLiteral("UPDATE_RULE")));
        key.cascadeDelete = isCascadeRule(row.value(QStringLiteral("DELETE_RULE")));
        keys << key;
    }
    return keys;
}

CTableFKInfos CDriverInfoMSSQL::GetForeignKeys(const QString &tableName) const
{
    if (tableName.isEmpty() || !CanQuery())
        return {};
    return readFKeys(QStringLiteral("sp_fkeys @fktable_name = ") + quotedName(tableName), false);
}

CTableFKInfos CDriverInfoMSSQL::GetReferencingKeys(const QString &tableName) const
{
    if (tableName.isEmpty() || !CanQuery())
        return {};
    return readFKeys(QStringLiteral("sp_fkeys @pktable_name = ") + quotedName(tableName), true);
}

bool CDriverInfoMSSQL::IsLocalServer() const
{
    const QString localName = GetLocalHostName();
    if (m_host.isEmpty() || localName.isEmpty())
        return false;
    return m_host.startsWith(localName, Qt::CaseInsensitive);
}

SqlFailure CDriverInfoMSSQL::ClassifyError(const QSqlError &error) const
{
    switch (NativeErrorCode(error)) {
    // A REFERENCE constraint refused the statement: a row still referred to, or a reference to
    // a row that does not exist.
    case 547:
        return SqlFailure::ForeignKey;
    // "String or binary data would be truncated" (2628 names the column, from SQL Server 2019).
    case 8152:
    case 2628:
        return SqlFailure::ValueTooLong;
    // Chosen as a deadlock victim (1205); a lock request timed out (1222, under LOCK_TIMEOUT).
    case 1205:
    case 1222:
        return SqlFailure::Conflict;
    default:
        return SqlFailure::Other;
    }
}

// A lock request that timed out under LOCK_TIMEOUT (1222); a deadlock victim (1205) is told at
// once.
bool CDriverInfoMSSQL::WaitedForLock(const QSqlError &error) const
{
    return NativeErrorCode(error) == 1222;
}

void CDriverInfoMSSQL::ConfigureDatabase(QSqlDatabase &db, const CSqlConnection &connection) const
{
    db.setDatabaseName(OdbcConnectionString(connection));
}

QString CDriverInfoMSSQL::OdbcConnectionString(const CSqlConnection &connection) const
{
    QString driver = connection.ParamValue(QStringLiteral("OdbcDriver")).trimmed();
    if (driver.isEmpty())
        driver = QStringLiteral("FreeTDS");
    driver.replace(u'}', QStringLiteral("}}"));

    QStringList parts{QStringLiteral("DRIVER={%1}").arg(driver)};
    parts << QStringLiteral("SERVER=") +
                 odbcValue(connection.ParamValue(QStringLiteral("HostName")).trimmed());
    const int port = PortParam(connection);
    if (port > 0)
        parts << QStringLiteral("PORT=%1").arg(port);
    const QString database = connection.ParamValue(QStringLiteral("Database"));
    if (!database.isEmpty())
        parts << QStringLiteral("DATABASE=") + odbcValue(database);
    const QString osAuthentication =
        connection.ParamValue(QStringLiteral("OS Authentication")).trimmed();
    if (osAuthentication.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        parts << QStringLiteral("UID=") +
                     odbcValue(connection.ParamValue(QStringLiteral("User_Name")));
        parts << QStringLiteral("PWD=") +
                     odbcValue(connection.ParamValue(QStringLiteral("Password")));
    }
    const QString tdsVersion = connection.ParamValue(QStringLiteral("TDS_Version")).trimmed();
    if (!tdsVersion.isEmpty())
        parts << QStringLiteral("TDS_Version=") + odbcValue(tdsVersion);
    parts << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(u';');
}

QString CDriverInfoMSSQL::QuoteIdentifier(const QString &name) const
{
    QString quoted = name;
    quoted.replace(u']', QStringLiteral("]]"));
    return u'[' + quoted + u']';
}

CSqlText CDriverInfoMSSQL::StoredValueCondition(const QString &quotedColumn, const QVariant &value,
                                                bool binary) const
{
    const QByteArray bytes =
        binary ? value.toByteArray() : QStringEncoder(QStringConverter::Utf16LE)(value.toString());
    if (bytes.isEmpty())
        return {QStringLiteral("(%1 IS NULL OR DATALENGTH(%1) = 0)").arg(quotedColumn), {}};
    // The bound bytes are cast as well: the ODBC driver may pass long ones as IMAGE, which "="
    // does not take beside VARBINARY(MAX).
    return {QStringLiteral("(DATALENGTH(%1) = ? AND CAST(%1 AS VARBINARY(MAX)) = CAST(? AS "
                           "VARBINARY(MAX)))")
                .arg(quotedColumn),
            {qint64(bytes.size()), bytes}};
}

QString CDriverInfoMSSQL::ColumnTypeSql(const CDbType &type) const
{
    switch (type.kind) {
    case CDbColumnKind::Integer:
        return QStringLiteral("INT");
    case CDbColumnKind::Text:
        // NVARCHAR(n) ends at 4000; longer texts need the MAX form.
        if (type.size > 4000)
            return QStringLiteral("NVARCHAR(MAX)");
        return QStringLiteral("NVARCHAR(%1)").arg(type.size);
    case CDbColumnKind::Memo:
        return QStringLiteral("NVARCHAR(MAX)");
    case CDbColumnKind::Double:
        return QStringLiteral("FLOAT");
    case CDbColumnKind::DateTime:
        return QStringLiteral("DATETIME");
    case CDbColumnKind::Boolean:
        return QStringLiteral("BIT");
    case CDbColumnKind::Blob:
        return QStringLiteral("VARBINARY(MAX)");
    default:
        return CDriverInfo::ColumnTypeSql(type);
    }
}

// SQL Server reads 'yyyy-mm-dd' into DATETIME according to the login's date format (a German
// login swaps month and day); 'yyyymmdd' and the ISO form with a "T" are read the same way
// under every language setting.
QString CDriverInfoMSSQL::DateLiteral(const QDate &date) const
{
    return u'\'' + date.toString(QStringLiteral("yyyyMMdd")) + u'\'';
}

QString CDriverInfoMSSQL::DateTimeLiteral(const QDateTime &dateTime) const
{
    const QString format = dateTime.time().msec() != 0 ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                       : QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    return u'\'' + dateTime.toString(format) + u'\'';
}

// Without the N prefix SQL Server converts a literal to the database's code page first.
QString CDriverInfoMSSQL::LiteralSql(const Variant &value, const CDbType &type) const
{
    const QString literal = CDriverInfo::LiteralSql(value, type);
    if ((type.kind == CDbColumnKind::Text || type.kind == CDbColumnKind::Memo) &&
        literal.startsWith(u'\''))
        return u'N' + literal;
    return literal;
}

QString CDriverInfoMSSQL::AddColumnSql(const QString &table, const CDbColumnDef &column) const
{
    return QStringLiteral("ALTER TABLE %1 ADD %2")
        .arg(QuoteIdentifier(table), ColumnDefinitionSql(column));
}

// A unique index of SQL Server admits a single NULL; filtered to the rows with values it allows
// many rows without a value, as the other servers do.
QString CDriverInfoMSSQL::CreateIndexSql(const CDbTableDef &table, const CDbIndexDef &index) const
{
    QString sql = CDriverInfo::CreateIndexSql(table, index);
    if (!index.unique)
        return sql;
    QStringList conditions;
    for (const QString &name : index.columns) {
        const CDbColumnDef *column = table.FindColumn(name);
        if (column && !column->notNull)
            conditions << QuoteIdentifier(column->name) + QStringLiteral(" IS NOT NULL");
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return sql;
}

// DROP VIEW IF EXISTS arrived only with SQL Server 2016. The drop is a statement of its own:
// CREATE VIEW must be the first statement of its batch.
QString CDriverInfoMSSQL::DropViewSql(const QString &view) const
{
    return QStringLiteral("IF OBJECT_ID(%1, N'V') IS NOT NULL DROP VIEW %2")
        .arg(LiteralSql(QuoteIdentifier(view), CDbType::Memo()), QuoteIdentifier(view));
}

CSqlText CDriverInfoMSSQL::IndexExistsQuery(const QString &table, const QString &index) const
{
    return {QStringLiteral("SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID(?) "
                           "AND name = ?"),
            {table, index}};
}

// An application lock owned by the schema transaction: released by its commit or rollback.
QString CDriverInfoMSSQL::AcquireSchemaLockSql(int waitSeconds) const
{
    return QStringLiteral("SET NOCOUNT ON; DECLARE @result INT; "
                          "EXEC @result = sp_getapplock @Resource = N'VexaroSchema', "
                          "@LockMode = N'Exclusive', @LockOwner = N'Transaction', "
                          "@LockTimeout = %1; "
                          "SELECT CASE WHEN @result >= 0 THEN 1 ELSE 0 END")
        .arg(qint64(waitSeconds) * 1000);
}

CIncrementSql CDriverInfoMSSQL::IncrementReturningSql(const QString &table, const QString &column,
                                                      const QString &condition,
                                                      const QString &step) const
{
    return {QStringLiteral("UPDATE %1 SET %2 = %2 + %4 OUTPUT inserted.%2 WHERE %3")
                .arg(table, column, condition, step)};
}

QString CDriverInfoMSSQL::SelectForUpdateSql(const QString &columns, const QString &table,
                                             const QString &condition) const
{
    return QStringLiteral("SELECT %1 FROM %2 WITH (UPDLOCK, HOLDLOCK) WHERE %3")
        .arg(columns, table, condition);
}
