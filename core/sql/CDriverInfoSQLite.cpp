#include "sql/CDriverInfoSQLite.h"

#include "VxError.h"
#include "support/AppFolders.h"
#include "support/GermanCollation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// SQLite's own LIKE ignores the letter case of ASCII letters only: "öztürk%" would not find
// "Öztürk", while MariaDB's collations fold every letter. The program's sessions replace it by
// this one, which folds every letter (Unicode simple case folding) and otherwise behaves as
// the built-in: "%" any text, "_" one character, an optional one-character escape, NULL for a
// NULL operand, and the same refusal of a pattern beyond SQLITE_LIMIT_LIKE_PATTERN_LENGTH.
std::vector<char32_t> foldedCodePoints(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const int bytes = sqlite3_value_bytes(value);
    std::vector<char32_t> points;
    if (!text)
        return points;
    const QList<uint> ucs4 = QString::fromUtf8(text, bytes).toUcs4();
    points.reserve(size_t(ucs4.size()));
    for (const uint c : ucs4)
        points.push_back(QChar::toCaseFolded(char32_t(c)));
    return points;
}

enum class LikeToken : quint8 { Char, One, Any };

bool likeMatches(const std::vector<char32_t> &pattern, const std::vector<char32_t> &text,
                 std::optional<char32_t> escape)
{
    std::vector<std::pair<LikeToken, char32_t>> tokens;
    tokens.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (escape && c == *escape) {
            // An escape at the very end matches nothing, as in SQLite.
            if (++i == pattern.size())
                return false;
            tokens.emplace_back(LikeToken::Char, pattern[i]);
        } else if (c == U'%') {
            if (tokens.empty() || tokens.back().first != LikeToken::Any)
                tokens.emplace_back(LikeToken::Any, 0);
        } else {
            tokens.emplace_back(c == U'_' ? LikeToken::One : LikeToken::Char, c);
        }
    }
    // Greedy with a return to the last "%": linear in the text for each "%".
    size_t t = 0;
    size_t p = 0;
    std::optional<size_t> star;
    size_t resume = 0;
    while (t < text.size()) {
        if (p < tokens.size() && tokens[p].first == LikeToken::Any) {
            star = p++;
            resume = t;
        } else if (p < tokens.size() &&
                   (tokens[p].first == LikeToken::One || tokens[p].second == text[t])) {
            ++p;
            ++t;
        } else if (star) {
            p = *star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < tokens.size() && tokens[p].first == LikeToken::Any)
        ++p;
    return p == tokens.size();
}

// like(pattern, text [, escape]), the function behind "text LIKE pattern [ESCAPE escape]".
void foldingLike(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(context);
    if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    std::optional<char32_t> escape;
    if (argc == 3) {
        if (sqlite3_value_type(argv[2]) == SQLITE_NULL)
            return;
        const std::vector<char32_t> given = foldedCodePoints(argv[2]);
        if (given.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = given.front();
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    sqlite3_result_int(
        context, likeMatches(foldedCodePoints(argv[0]), foldedCodePoints(argv[1]), escape) ? 1 : 0);
}

// A text the collation is handed (UTF-8 without an end mark) as UTF-16 for the comparison. Most
// names are ASCII: those are widened on the stack rather than decoded into a text of their own,
// as a sort of many rows compares each of them many times.
class CollatedText
{
public:
    CollatedText(const void *data, int bytes)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        bool ascii = true;
        for (int i = 0; i < bytes && ascii; ++i)
            ascii = p[i] < 0x80;
        if (!ascii) {
            m_decoded = QString::fromUtf8(static_cast<const char *>(data), bytes);
            return;
        }
        m_ascii.resize(bytes);
        for (int i = 0; i < bytes; ++i)
            m_ascii[i] = char16_t(p[i]);
    }

    QStringView View() const
    {
        return m_decoded.isNull() ? QStringView(m_ascii.constData(), m_ascii.size())
                                  : QStringView(m_decoded);
    }

private:
    QVarLengthArray<char16_t, 128> m_ascii;
    QString m_decoded;
};

// The collation CDriverInfoSQLite::TextSortCollation: exactly the comparison of the program's
// own sorts, so that rows the server ordered stand where the program would put them.
int germanCollation(void *, int aBytes, const void *a, int bBytes, const void *b)
{
    try {
        return GermanCollation::Compare(CollatedText(a, aBytes).View(),
                                        CollatedText(b, bBytes).View());
    } catch (...) {
        // Nothing may leave towards SQLite: should the comparison fail, the bytes decide.
        const int c = std::memcmp(a, b, size_t(std::min(aBytes, bBytes)));
        return c != 0 ? c : aBytes - bBytes;
    }
}

} // namespace

QString CDriverInfoSQLite::GetServerInfo() const
{
    if (!CanQuery())
        return QString();
    const QList<QSqlRecord> rows = Select(QStringLiteral("SELECT sqlite_version()"));
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

void CDriverInfoSQLite::RunScript(const QString &) {}

Variant CDriverInfoSQLite::GetPrimaryKeys(const QString &tableName) const
{
    if (tableName.isEmpty() || !CanQuery())
        return Var::null();
    // pk is the column's position in the key (0 for columns outside it).
    const QList<QSqlRecord> rows =
        Select(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"),
               {tableName});
    if (rows.isEmpty())
        return Var::null();
    QVariantList keys;
    for (const QSqlRecord &row : rows)
        keys << row.value(0).toString();
    return keys;
}

// SQLite keeps no names for foreign keys it can report, and numbers them from the last
// declared (id 0) to the first. The names given here count in declaration order from 1:
// "FK_" + referring table + "_" + number; stable as long as the table is not re-created.
//
// Rows: referring table, id, seq, referenced table, from, to, on_update, on_delete, max id.
CTableFKInfos CDriverInfoSQLite::readFKeys(const QList<QSqlRecord> &rows,
                                           bool fromReferencedSide) const
{
    CTableFKInfos keys;
    QHash<QString, QVariant> parentKeys;
    for (const QSqlRecord &row : rows) {
        const QString fkTable = row.value(0).toString();
        const int id = row.value(1).toInt();
        const int seq = row.value(2).toInt();
        const QString pkTable = row.value(3).toString();
        const QString fkColumn = row.value(4).toString();
        QString pkColumn = row.value(5).toString();
        if (Var::isNullOrEmpty(row.value(5)) || pkColumn.isEmpty()) {
            // "REFERENCES parent" without columns refers to the parent's primary key.
            if (!parentKeys.contains(pkTable))
                parentKeys.insert(pkTable, GetPrimaryKeys(pkTable));
            const QVariantList parentKey = parentKeys.value(pkTable).toList();
            pkColumn = seq < parentKey.size() ? parentKey.at(seq).toString() : QString();
        }
        const QString name =
            QStringLiteral("FK_%1_%2").arg(fkTable).arg(row.value(8).toInt() - id + 1);
        CTableFKInfo key = CTableFKInfo::FromColumnPair(name, fkTable, fkColumn, pkTable, pkColumn,
                                                        fromReferencedSide);
        key.cascadeUpdate = IsCascadeRuleName(row.value(6));
        key.cascadeDelete = IsCascadeRuleName(row.value(7));
        keys << key;
    }
    return keys;
}

CTableFKInfos CDriverInfoSQLite::GetForeignKeys(const QString &tableName) const
{
    if (tableName.isEmpty() || !CanQuery())
        return {};
    // The table's own name as the catalogue spells it, for the key names.
    return readFKeys(
        Select(QStringLiteral("SELECT m.name, f.id, f.seq, f.\"table\", f.\"from\", f.\"to\", "
                              "f.on_update, f.on_delete, "
                              "(SELECT MAX(g.id) FROM pragma_foreign_key_list(m.name) g) "
                              "FROM sqlite_master m JOIN pragma_foreign_key_list(m.name) f "
                              "WHERE m.type = 'table' AND m.name = ? COLLATE NOCASE "
                              "ORDER BY f.id DESC, f.seq"),
               {tableName}),
        false);
}

CTableFKInfos CDriverInfoSQLite::GetReferencingKeys(const QString &tableName) const
{
    if (tableName.isEmpty() || !CanQuery())
        return {};
    return readFKeys(
        Select(QStringLiteral("SELECT m.name, f.id, f.seq, f.\"table\", f.\"from\", f.\"to\", "
                              "f.on_update, f.on_delete, "
                              "(SELECT MAX(g.id) FROM pragma_foreign_key_list(m.name) g) "
                              "FROM sqlite_master m JOIN pragma_foreign_key_list(m.name) f "
                              "WHERE m.type = 'table' AND f.\"table\" = ? COLLATE NOCASE "
                              "ORDER BY m.name, f.id DESC, f.seq"),
               {tableName}),
        true);
}

void CDriverInfoSQLite::ConfigureDatabase(QSqlDatabase &db, const CSqlConnection &connection) const
{
    CDriverInfo::ConfigureDatabase(db, connection);
    const QString file = ResolvePathPlaceholders(db.databaseName().trimmed());
    db.setDatabaseName(file);
    if (file.isEmpty() || file == u":memory:" || file.startsWith(QStringLiteral("file:")))
        return;
    const QDir folder = QFileInfo(file).absoluteDir();
    if (!folder.exists())
        QDir().mkpath(folder.path()); // a failure shows when the file cannot be opened
}

// Foreign keys are off by default in every SQLite connection. Several programs (the main
// program, procwatch, the sweeper) share the file: a writer makes the others wait instead of
// failing at once, and the write-ahead log lets them read while one writes.
namespace {

sqlite3 *nativeHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3 *const *>(handle.constData())
               : nullptr;
}

// The progress handler of one connection while the guard lives: SQLite calls it between steps
// of its virtual machine, where the tick may draw but must not use the connection.
class ProgressTicks : public CDriverInfo::StatementTicks
{
public:
    ProgressTicks(sqlite3 *native, std::function<void()> tick)
        : m_native(native), m_tick(std::move(tick))
    {
        m_sinceTick.start();
        // A few thousand steps take well under a millisecond.
        constexpr int Steps = 4000;
        sqlite3_progress_handler(m_native, Steps, &ProgressTicks::step, this);
    }
    ~ProgressTicks() override { sqlite3_progress_handler(m_native, 0, nullptr, nullptr); }
    ProgressTicks(const ProgressTicks &) = delete;
    ProgressTicks &operator=(const ProgressTicks &) = delete;

private:
    static int step(void *context)
    {
        auto *self = static_cast<ProgressTicks *>(context);
        if (!self->m_sinceTick.hasExpired(CDriverInfoSQLite::TickIntervalMs))
            return 0;
        self->m_sinceTick.restart();
        try {
            self->m_tick();
        } catch (...) {
            // Drawing never ends a statement.
        }
        return 0;
    }

    sqlite3 *m_native;
    std::function<void()> m_tick;
    QElapsedTimer m_sinceTick;
};

} // namespace

std::unique_ptr<CDriverInfo::StatementTicks>
CDriverInfoSQLite::TickWhileStatementsRun(CSqlConnection &connection,
                                          std::function<void()> tick) const
{
    sqlite3 *native = connection.IsConnected() ? nativeHandle(connection.Database()) : nullptr;
    if (!native || !tick)
        return nullptr;
    return std::make_unique<ProgressTicks>(native, std::move(tick));
}

void CDriverInfoSQLite::PrepareSession(QSqlDatabase &db) const
{
    sqlite3 *native = nativeHandle(db);
    const auto failed = [] {
        return VxError(QStringLiteral("Die Suchfunktion der Datenbank konnte nicht eingerichtet "
                                      "werden."));
    };
    if (!native)
        throw failed();
    for (const int arguments : {2, 3})
        if (sqlite3_create_function_v2(native, "like", arguments,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &foldingLike,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throw failed();
    // Registered on the session only, never declared on a column, an index or a view: the
    // file stays readable by every program that opens it without the collation.
    if (sqlite3_create_collation_v2(native, TextSortCollation.toUtf8().constData(), SQLITE_UTF8,
                                    nullptr, &germanCollation, nullptr) != SQLITE_OK)
        throw VxError(QStringLiteral("Die Sortierung der Datenbank konnte nicht eingerichtet "
                                     "werden."));
}

QStringList CDriverInfoSQLite::SessionStatements(const CSqlConnection &) const
{
    return {QStringLiteral("PRAGMA foreign_keys = ON"),
            QStringLiteral("PRAGMA busy_timeout = 5000"),
            QStringLiteral("PRAGMA journal_mode = WAL")};
}

SqlFailure CDriverInfoSQLite::ClassifyError(const QSqlError &error) const
{
    // SQLITE_CONSTRAINT_FOREIGNKEY: Qt's driver reports SQLite's extended result codes, so a
    // foreign key is told from the other constraints (their codes share the low byte 19).
    return NativeErrorCode(error) == 787 ? SqlFailure::ForeignKey : SqlFailure::Other;
}

// SQLITE_BUSY with its extended codes: the file stayed locked by another program through the
// session's busy_timeout.
bool CDriverInfoSQLite::WaitedForLock(const QSqlError &error) const
{
    return (NativeErrorCode(error) & 0xff) == 5;
}

CSqlText CDriverInfoSQLite::IndexExistsQuery(const QString &, const QString &index) const
{
    return {QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' "
                           "AND name = ? COLLATE NOCASE"),
            {index}};
}

// A deferred transaction would take the write lock only at its first change; two programs
// upgrading at once would then both hold read locks and one would fail instead of waiting.
QString CDriverInfoSQLite::BeginTransactionSql() const
{
    return QStringLiteral("BEGIN IMMEDIATE");
}

// Qt's SQLite driver writes a QDateTime as ISO text with "T" and milliseconds. The schema
// installer (the default of an added column), plain SQL and other programs write
// 'yyyy-MM-dd HH:mm:ss'; SQLite keeps either text as it comes, and compares texts.
QVariant CDriverInfoSQLite::BindValue(const QVariant &value) const
{
    if (Var::typeIdOf(value) == QMetaType::QDateTime && !value.isNull()) {
        const QDateTime dateTime = value.toDateTime();
        if (dateTime.isValid())
            return DateTimeText(dateTime);
    }
    return value;
}

// A stored '2024-01-02T10:11:12.000' and a bound '2024-01-02 10:11:12' are the same point in
// time but different texts; both become '2024-01-02 10:11:12.000'. A date alone gets the time
// 00:00:00.000 on both sides.
CSqlOperandWrap CDriverInfoSQLite::DateComparisonOperand() const
{
    return {QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', "), QStringLiteral(")")};
}

// RETURNING: SQLite 3.35 and later.
CIncrementSql CDriverInfoSQLite::IncrementReturningSql(const QString &table, const QString &column,
                                                       const QString &condition,
                                                       const QString &step) const
{
    return {QStringLiteral("UPDATE %1 SET %2 = %2 + %4 WHERE %3 RETURNING %2")
                .arg(table, column, condition, step)};
}
