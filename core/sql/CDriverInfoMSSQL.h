#pragma once

#include "sql/CDriverInfo.h"

// Microsoft SQL Server through QODBC and the FreeTDS ODBC driver, catalogue questions through
// the server's catalogue procedures.
class CDriverInfoMSSQL : public CDriverInfo
{
public:
    QString SeedKeyCondition(const QString &quotedColumn, bool binary) const override
    {
        if (!binary)
            return CDriverInfo::SeedKeyCondition(quotedColumn, binary);
        return quotedColumn + QStringLiteral(" = ? COLLATE Latin1_General_BIN2");
    }
    // The column's bytes against the value's (a memo's in UTF-16, as NVARCHAR holds it) and
    // their number: "=" ignores trailing blanks even under a binary collation, and HASHBYTES
    // takes no more than 8000 bytes before SQL Server 2016.
    CSqlText StoredValueCondition(const QString &quotedColumn, const QVariant &value,
                                  bool binary) const override;
    // Named instance the program's SQL Servers are installed as, unless STDINST=1.
    static inline const QString InstanceName = QStringLiteral("Halv");

    QString ClassName() const override { return QStringLiteral("CDriverInfoMSSQL"); }
    CDbDialect Dialect() const override { return CDbDialect::MSSQL; }

    // DBPATH is "master" with useMasterDatabase; HOST gets the instance appended, or is this
    // computer's name (with the instance) when empty.
    QString ReadIniValue(const CIniManager *ini, const QString &section, const QString &key,
                         bool useMasterDatabase) const override;

    QString GetServerInfo() const override;
    // Runs the script with the server's command-line client (osql, or sqlcmd where that is
    // what is installed). The password goes through the environment, never the command line.
    void RunScript(const QString &fileName) override;
    Variant GetPrimaryKeys(const QString &tableName) const override;
    CTableFKInfos GetForeignKeys(const QString &tableName) const override;
    CTableFKInfos GetReferencingKeys(const QString &tableName) const override;
    // The host setting begins with this computer's name (letter case ignored).
    bool IsLocalServer() const override;

    QString DefaultQtDriverName() const override { return QStringLiteral("QODBC"); }
    SqlFailure ClassifyError(const QSqlError &error) const override;
    bool WaitedForLock(const QSqlError &error) const override;
    void ConfigureDatabase(QSqlDatabase &db, const CSqlConnection &connection) const override;
    // The ODBC connection string for the connection's parameters. Credentials go here, braced
    // where needed, rather than through QSqlDatabase, which would paste them in unescaped.
    QString OdbcConnectionString(const CSqlConnection &connection) const;

    QString QuoteIdentifier(const QString &name) const override;
    QString ColumnTypeSql(const CDbType &type) const override;
    // Explicit, as a server may have been installed with a case-sensitive default collation.
    QString IgnoreCaseCollationSql() const override
    {
        return QStringLiteral("COLLATE Latin1_General_CI_AS");
    }
    QString DateLiteral(const QDate &date) const override;
    QString DateTimeLiteral(const QDateTime &dateTime) const override;
    QString LiteralSql(const Variant &value, const CDbType &type) const override;
    QString AddColumnSql(const QString &table, const CDbColumnDef &column) const override;
    QString CreateIndexSql(const CDbTableDef &table, const CDbIndexDef &index) const override;
    QString DropViewSql(const QString &view) const override;
    CSqlText IndexExistsQuery(const QString &table, const QString &index) const override;
    QString AcquireSchemaLockSql(int waitSeconds) const override;

    // Client-tool folder versions to try for a server version text ("9.00.1399" -> "90").
    static QStringList ScriptToolFolderVersions(const QString &serverVersion);
    // The script tool for the server version; empty when none is installed.
    QString FindScriptTool(const QString &serverVersion) const;
    // With OUTPUT.
    CIncrementSql IncrementReturningSql(const QString &table, const QString &column,
                                        const QString &condition,
                                        const QString &step) const override;
    QString SelectForUpdateSql(const QString &columns, const QString &table,
                               const QString &condition) const override;

private:
    CTableFKInfos readFKeys(const QString &sql, bool fromReferencedSide) const;
};
