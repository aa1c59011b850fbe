#pragma once

#include "sql/CDriverInfo.h"

// The embedded single-user database: one SQLite file through QSQLITE.
class CDriverInfoSQLite : public CDriverInfo
{
public:
    QString ClassName() const override { return QStringLiteral("CDriverInfoSQLite"); }
    CDbDialect Dialect() const override { return CDbDialect::SQLite; }

    QString GetServerInfo() const override;
    // Scripts are not run for SQLite.
    void RunScript(const QString &fileName) override;
    Variant GetPrimaryKeys(const QString &tableName) const override;
    CTableFKInfos GetForeignKeys(const QString &tableName) const override;
    CTableFKInfos GetReferencingKeys(const QString &tableName) const override;
    // The database is a file opened by this program.
    bool IsLocalServer() const override { return true; }
    bool StatementsCostRoundTrips() const override { return false; }

    QString DefaultQtDriverName() const override { return QStringLiteral("QSQLITE"); }
    // The Database parameter is the file; a leading path placeholder ("[APPDATA]") is expanded
    // and a missing folder created, so that the embedded database can start out empty.
    void ConfigureDatabase(QSqlDatabase &db, const CSqlConnection &connection) const override;
    // LIKE of the program's own, which ignores the letter case of every letter, and the
    // collation TextSortCollation, the program's order of texts.
    void PrepareSession(QSqlDatabase &db) const override;
    QStringList SessionStatements(const CSqlConnection &connection) const override;
    SqlFailure ClassifyError(const QSqlError &error) const override;
    bool WaitedForLock(const QSqlError &error) const override;
    // SQLite's progress handler, the tick at most every TickIntervalMs.
    static constexpr int TickIntervalMs = 50;
    std::unique_ptr<StatementTicks>
    TickWhileStatementsRun(CSqlConnection &connection, std::function<void()> tick) const override;

    CSqlText IndexExistsQuery(const QString &table, const QString &index) const override;
    QString BeginTransactionSql() const override;
    // SQLite compares text byte for byte unless the column says otherwise; NOCASE folds ASCII
    // letters, which is what names of the program consist of.
    QString IgnoreCaseCollationSql() const override { return QStringLiteral("COLLATE NOCASE"); }
    // SQLite orders texts byte for byte ("Brandt" before "Böhm", "Zander" before "Özdemir"),
    // while the program's own sorts, the grid and the sorted search follow GermanCollation: the
    // sessions register that comparison under this name, and a text's ORDER BY names it.
    static inline const QString TextSortCollation = QStringLiteral("VxDeutsch");
    QString TextSortCollationSql() const override
    {
        return QStringLiteral("COLLATE ") + TextSortCollation;
    }
    // Date-times as the schema installer writes them, not in Qt's ISO form.
    QVariant BindValue(const QVariant &value) const override;
    // SQLite compares date-times as texts; strftime gives both sides one form.
    CSqlOperandWrap DateComparisonOperand() const override;
    // SQLITE_MAX_LIKE_PATTERN_LENGTH: longer patterns are refused as "too complex" (the
    // session's own LIKE keeps the limit).
    int MaxLikePatternBytes() const override { return 50000; }
    // With RETURNING.
    CIncrementSql IncrementReturningSql(const QString &table, const QString &column,
                                        const QString &condition,
                                        const QString &step) const override;

private:
    CTableFKInfos readFKeys(const QList<QSqlRecord> &rows, bool fromReferencedSide) const;
};
