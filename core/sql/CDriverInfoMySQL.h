#pragma once

#include "sql/CDriverInfo.h"

#include <QHash>

#include <algorithm>
#include <optional>

// MySQL and MariaDB through QMYSQL; catalogue questions from information_schema.
class CDriverInfoMySQL : public CDriverInfo
{
public:
    QString SeedKeyCondition(const QString &quotedColumn, bool binary) const override
    {
        if (!binary)
            return CDriverInfo::SeedKeyCondition(quotedColumn, binary);
        return QStringLiteral("CAST(%1 AS BINARY) = CAST(? AS BINARY)").arg(quotedColumn);
    }
    // The column's SHA-256 digest against the digest of the value: the comparison is exact
    // under a case- and accent-insensitive collation, and a document or a long memo is not
    // sent again to be compared. A memo is digested in UTF-8, as the client computes it.
    CSqlText StoredValueCondition(const QString &quotedColumn, const QVariant &value,
                                  bool binary) const override;
    QString ClassName() const override { return QStringLiteral("CDriverInfoMySQL"); }
    CDbDialect Dialect() const override { return CDbDialect::MySQL; }

    QString GetServerInfo() const override;
    // Scripts are not run for MySQL.
    void RunScript(const QString &fileName) override;
    Variant GetPrimaryKeys(const QString &tableName) const override;
    CTableFKInfos GetForeignKeys(const QString &tableName) const override;
    CTableFKInfos GetReferencingKeys(const QString &tableName) const override;
    std::optional<QStringList> GetTableColumns(const QString &tableName) const override;
    std::optional<QString> GetTableName(const QString &tableName) const override;
    // The primary and the foreign keys and the columns of the whole database are read once
    // each, at the first question about them: information_schema has to look at every table to
    // find the keys that refer to one, the object information asks that for every table at
    // start, and every table object asks for its primary key and its columns, each question a
    // round trip to the server. A table without a primary key (a view) is asked for once.
    void ClearCatalogueCache() const override
    {
        m_foreignKeys.reset();
        m_primaryKeys.reset();
        m_columns.reset();
        m_tableNames.reset();
    }
    // A socket connection, localhost, a loopback address or this computer's name.
    bool IsLocalServer() const override;

    QString DefaultQtDriverName() const override { return QStringLiteral("QMYSQL"); }
    QString CommitAndChainSql() const override { return QStringLiteral("COMMIT AND CHAIN"); }
    QStringList SessionStatements(const CSqlConnection &connection) const override;
    // ReadTimeout of the parameters (seconds), DefaultAnswerBoundSeconds without it: the
    // client library's read and write timeout. Larger than the longest statement the programs
    // run (a saved query over all persons, the fund-platform import's rows, the schema's
    // upgrade, the sweeper's and procwatch's work, each a second or a few at most), and at
    // least MinAnswerBoundSeconds, so that every lock wait ends before it.
    int AnswerBoundSeconds(const CSqlConnection &connection) const override;
    QString AnswerBoundParam() const override { return QStringLiteral("ReadTimeout"); }
    static constexpr int DefaultAnswerBoundSeconds = 60;
    static constexpr int MinAnswerBoundSeconds = 15;
    // UpgradeTimeout of the parameters (seconds), DefaultUpgradeBoundSeconds without it, at
    // least the connection's answer bound: the bound of the schema upgrade's statements (an
    // index built over the millions of rows of a grown office).
    int UpgradeAnswerBoundSeconds(const CSqlConnection &connection) const override;
    static constexpr int DefaultUpgradeBoundSeconds = 3600;
    // The upgrade waits for the table locks of other sessions (the metadata lock an index
    // build takes at its start and end) and for their rows half its bound, at most
    // UpgradeLockWaitSeconds: the wait ends as a conflict before the bound, and other advisers
    // queued behind it are not held for long.
    QStringList UpgradeSessionStatements(int boundSeconds) const override;
    int UpgradeTableWaitSeconds(int boundSeconds) const override;
    static constexpr int UpgradeLockWaitSeconds = 120;
    // Twice the upgrade's wait for a table or a row with this computer's UpgradeTimeout.
    int SchemaLockWaitSeconds(const CSqlConnection &connection) const override;
    // ConnectTimeout of the parameters (seconds) without it.
    static constexpr int DefaultConnectTimeoutSeconds = 15;
    // IdleTransactionTimeout of the parameters (seconds), DefaultIdleTransactionSeconds
    // without it, at least MinIdleTransactionSeconds: how long the server lets a transaction
    // of a session lie idle before it ends the session and rolls the transaction back, its
    // locks given up (MariaDB only). Far above the longest pause the programs make between two
    // statements of a server transaction (the next note of a query's result in its chain, a
    // repaint of the busy window: a fraction of a second). Raises VxError for a wrong value.
    static int IdleTransactionBoundParam(const CSqlConnection &connection);
    static constexpr int DefaultIdleTransactionSeconds = 60;
    static constexpr int MinIdleTransactionSeconds = 2;
    // CONNECTION_ID(), the server's start (now less its uptime) and its description: host,
    // port, socket, data folder and, in a cluster, the node's name; on MariaDB the session's
    // idle bound.
    SqlSessionIdentity SessionIdentity(QSqlDatabase &db) const override;
    // KILL CONNECTION: an account may end its own sessions without further rights.
    QString EndSessionSql(qint64 id) const override;
    SqlFailure ClassifyError(const QSqlError &error) const override;
    bool WaitedForLock(const QSqlError &error) const override;
    // What went wrong in German (an unknown database, a refused login, no rights on the
    // database, a server out of reach), naming server, database and user and what to do, and
    // the server's text after "Technischer Grund:".
    QString ConnectFailureMessage(const QSqlError &error, const QSqlDatabase &db) const override;
    // The session's max_allowed_packet.
    qint64 MaxStatementBytes(const QSqlDatabase &db) const override;
    // Qt's driver resets a prepared statement before each run and waits for the answer: a
    // statement of made values costs one round trip as text, two prepared.
    bool SendsMadeSqlAsText() const override { return true; }

    QString QuoteIdentifier(const QString &name) const override;
    QString ColumnTypeSql(const CDbType &type) const override;
    QString LiteralSql(const Variant &value, const CDbType &type) const override;
    QString CreateTableSql(const CDbTableDef &table,
                           const QList<CDbColumnDef> &columns) const override;
    QString CreateViewSql(const CDbViewDef &view) const override;
    // CREATE OR REPLACE needs no drop before it.
    QString DropViewSql(const QString &) const override { return QString(); }
    CSqlText IndexExistsQuery(const QString &table, const QString &index) const override;
    bool SupportsTransactionalDdl() const override { return false; }
    QString AcquireSchemaLockSql(int waitSeconds) const override;
    QString ReleaseSchemaLockSql() const override;
    // With LAST_INSERT_ID(expr).
    CIncrementSql IncrementReturningSql(const QString &table, const QString &column,
                                        const QString &condition,
                                        const QString &step) const override;
    QString SelectForUpdateSql(const QString &columns, const QString &table,
                               const QString &condition) const override;
    // A bare "?" in the select list has no type or length for the prepared statement's result,
    // and fetching its rows fails ("Unable to fetch data"): it is cast to a text of its length.
    CSqlOperandWrap SelectedTextOperand(int length) const override
    {
        return {QStringLiteral("CAST("), QStringLiteral(" AS CHAR(%1))").arg(std::max(length, 1))};
    }

protected:
    QStringList ConnectOptions(const CSqlConnection &connection) const override;

private:
    CTableFKInfos keysOf(const QString &tableName, bool fromReferencedSide) const;

    // The foreign keys of the database, column pair by column pair in the catalogue's order,
    // with the pairs of each table by its name in lower case: referring and referred to.
    struct ForeignKeyPair
    {
        QString name;
        QString fkTable;
        QString fkColumn;
        QString pkTable;
        QString pkColumn;
        bool sameDatabase = false;
        bool cascadeUpdate = false;
        bool cascadeDelete = false;
    };
    struct ForeignKeys
    {
        QList<ForeignKeyPair> pairs;
        QHash<QString, QList<qsizetype>> byReferring;
        QHash<QString, QList<qsizetype>> byReferred;
    };
    mutable std::optional<ForeignKeys> m_foreignKeys;
    // The primary key columns in their order, by table name in lower case; a table asked for
    // that has none holds an empty list.
    mutable std::optional<QHash<QString, QVariantList>> m_primaryKeys;
    // The columns in their order, by table or view name in lower case.
    mutable std::optional<QHash<QString, QStringList>> m_columns;
    // Read with them: the spellings of each such name (a server that tells names apart by
    // letter case may hold more than one).
    mutable std::optional<QHash<QString, QStringList>> m_tableNames;
};
