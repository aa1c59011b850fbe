/*
 * Checks a module's description of its database tables, views, seed rows and upgrade steps, and
 * turns it into ordered schema actions. Tables and views are built by chained calls on references
 * that CDbSchema hands out. CreateActions and UpgradeActions first run Validate, which runs
 * SchemaChecker; its first fault raises a VxError naming the module. They then order tables after
 * the tables they refer to and views after the views they read, and ask the driver for each
 * statement's SQL. Registered schemas live in one registry for the whole program.
 */
#include "sql/CDbSchema.h"

#include "NameFold.h"
#include "VxError.h"
#include "sql/CDriverInfo.h"
#include "support/CNamedRegistry.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Names end up in DDL text: only plain identifiers that every server accepts unquoted, within
// MySQL's limit of 64 characters.
bool isPlainIdentifier(const QString &name)
{
    // Allows 1 to 64 characters: a letter or underscore, then up to 63 letters, digits or
    // underscores. "Kunde_1" passes; "1Kunde" and "Kunde-Nr" fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return pattern.match(name).hasMatch();
}

// Returns the first column that NameFold::same matches, or null. The pointer points into `columns`
// and is only good while that list is unchanged.
const CDbColumnDef *findColumn(const QList<CDbColumnDef> &columns, const QString &name)
{
    for (const CDbColumnDef &column : columns) {
        if (NameFold::same(column.name, name))
            return &column;
    }
    return nullptr;
}

// Only used to name a dialect in error messages; a value outside the three cases gives an empty
// name.
QString dialectName(CDbDialect dialect)
{
    switch (dialect) {
    case CDbDialect::SQLite:
        return QStringLiteral("SQLite");
    case CDbDialect::MySQL:
        return QStringLiteral("MySQL/MariaDB");
    case CDbDialect::MSSQL:
        return QStringLiteral("SQL Server");
    }
    return QString();
}

// A null or empty default always fits. Otherwise the value's own type must match the column kind:
// a Boolean column refuses the integer 1, and a Date column refuses a QDateTime or a text.
bool defaultFitsType(const Variant &value, const CDbType &type)
{
    if (Var::isNullOrEmpty(value))
        return true;
    switch (type.kind) {
    case CDbColumnKind::Integer:
    case CDbColumnKind::BigInt:
        return Var::isInteger(value);
    case CDbColumnKind::Decimal: {
        // The server would round or refuse a default it cannot hold.
        if (!Var::isNumeric(value))
            return false;
        // The Money and double readings must agree, and rounding to the column's scale must leave
        // the amount unchanged. For DECIMAL(5,2), 1.234 rounds to 1.23 and is refused.
        const Money amount = Var::toMoney(value);
        if (Var::toDouble(value) != amount.toDouble() ||
            amount.rounded(std::min(type.scale, Money::Places)) != amount)
            return false;
        // The integer part must fit the size - scale digits left of the point. For DECIMAL(5,2),
        // 123.45 has 3 digits and passes, while 1234.5 has 4 and fails. With DECIMAL(2,2), 0.5
        // gives whole 0, whose "0" counts one digit against zero; the `whole == 0` case accepts
        // it.
        const qint64 whole = amount.units() / Money::Scale;
        return QString::number(whole < 0 ? -whole : whole).size() <= type.size - type.scale ||
               whole == 0;
    }
    case CDbColumnKind::Double:
        return Var::isNumeric(value);
    case CDbColumnKind::Text:
        // The length is counted in QString units against the declared size.
        return Var::isText(value) && value.toString().size() <= type.size;
    case CDbColumnKind::Boolean:
        return value.metaType() == QMetaType::fromType<bool>();
    case CDbColumnKind::Date:
        return value.metaType() == QMetaType::fromType<QDate>() && value.toDate().isValid();
    case CDbColumnKind::DateTime:
        return value.metaType() == QMetaType::fromType<QDateTime>() && value.toDateTime().isValid();
    case CDbColumnKind::Memo:
    case CDbColumnKind::Blob:
        // MySQL allows no default on TEXT and BLOB columns.
        return false;
    }
    return false;
}

// The tables of the schema that a table's foreign keys refer to (itself left out).
QList<const CDbTableDef *> referencedTables(const CDbSchema &schema, const CDbTableDef &table)
{
    // Foreign keys to tables outside this schema are skipped, because FindTable returns null for
    // them. Self-references are dropped, so a table that refers to itself is neither a circle nor
    // its own prerequisite.
    QList<const CDbTableDef *> referenced;
    for (const CDbForeignKeyDef &fk : table.ForeignKeys()) {
        const CDbTableDef *target = schema.FindTable(fk.refTable);
        if (target && target != &table)
            referenced << target;
    }
    return referenced;
}

// The views of the schema that a view reads.
QList<const CDbViewDef *> viewsRead(const CDbSchema &schema, const CDbViewDef &view)
{
    // Only dependencies that are views of this schema count. Tables are left out, since every
    // action list creates its tables before its views.
    QList<const CDbViewDef *> read;
    for (const QString &name : view.Dependencies()) {
        if (const CDbViewDef *other = schema.FindView(name))
            read << other;
    }
    return read;
}

// The objects that `take` chooses, each after those it needs (`needs`) created before it.
// Depth first keeps the declared order wherever it already works.
template <typename Def, typename Needs, typename Take>
QList<const Def *> inCreationOrder(const std::deque<Def> &objects, Needs needs, Take take)
{
    // An object is marked placed before its needs are visited, so a circle ends instead of
    // recursing forever. Needs are placed even when `take` refuses them, which keeps their own
    // order right. If A refers to B, both orders of declaration give B, A; objects without needs
    // keep their declared order.
    QList<const Def *> ordered;
    QSet<const Def *> placed;
    std::function<void(const Def &)> place = [&](const Def &object) {
        if (placed.contains(&object))
            return;
        placed.insert(&object);
        for (const Def *needed : needs(object))
            place(*needed);
        if (take(object))
            ordered.append(&object);
    };
    for (const Def &object : objects)
        place(object);
    return ordered;
}

// Holds only the schema reference. Every check ends in fail() at the first fault, so one call
// reports one fault.
class SchemaChecker
{
public:
    explicit SchemaChecker(const CDbSchema &schema) : m_schema(schema) {}

    void check() const;

private:
    // Being [[noreturn]] lets callers use the result of column() without testing it for null.
    [[noreturn]] void fail(const QString &what) const
    {
        throw VxError(QStringLiteral("Die Beschreibung der Datenbanktabellen des Moduls „%1“ "
                                     "ist fehlerhaft: %2")
                          .arg(m_schema.Module(), what));
    }
    void checkName(const QString &name, const QString &what) const
    {
        if (!isPlainIdentifier(name))
            fail(QStringLiteral("%1 „%2“ ist kein zulässiger Name.").arg(what, name));
    }
    // 0 means "together with its owner" and is not checked. Otherwise since must lie between
    // lowest and the schema version. With a table since 2 and schema version 4, a column since 1
    // or since 5 fails.
    void checkSince(int since, int lowest, const QString &what) const
    {
        if (since != 0 && (since < lowest || since > m_schema.Version()))
            fail(QStringLiteral("%1 gehört zu Version %2, erlaubt sind %3 bis %4.")
                     .arg(what)
                     .arg(since)
                     .arg(lowest)
                     .arg(m_schema.Version()));
    }
    void checkTable(const CDbTableDef &table, QSet<QString> &objectNames) const;
    void checkColumn(const CDbTableDef &table, const CDbColumnDef &column) const;
    // Never returns null: an unknown column ends in fail().
    const CDbColumnDef *column(const CDbTableDef &table, const QString &name,
                               const QString &what) const;
    void checkForeignKey(const CDbTableDef &table, const CDbForeignKeyDef &fk) const;
    // Fails with `message` (%1: an object on the circle) when following `next` (the objects
    // one object needs created before it) leads back to where it started.
    template <typename Def, typename Next>
    void checkNoCircle(const std::deque<Def> &objects, Next next, const QString &message) const
    {
        // Names are lowercased because duplicates were already refused case-insensitively. Finding
        // a name still in state 1 means the walk came back to an object on its own path; the
        // message names that object.
        QHash<QString, int> state; // 1 visiting, 2 done
        std::function<void(const Def &)> visit = [&](const Def &object) {
            const QString key = object.Name().toLower();
            if (state.value(key) == 2)
                return;
            if (state.value(key) == 1)
                fail(message.arg(object.Name()));
            state.insert(key, 1);
            for (const Def *target : next(object))
                visit(*target);
            state.insert(key, 2);
        };
        for (const Def &object : objects)
            visit(object);
    }
    void checkCycles() const;
    void checkSeedRows() const;
    void checkView(const CDbViewDef &view) const;
    void checkViewCycles() const;

    const CDbSchema &m_schema;
};

// The order matters. Tables and their constraint names are checked before the table cycles; views
// are checked against the filled name sets; seed rows come last and look up columns of tables that
// have already been checked.
void SchemaChecker::check() const
{
    // Spaces alone do not count as a module name; more than 100 characters are refused.
    if (m_schema.Module().trimmed().isEmpty() || m_schema.Module().size() > 100)
        fail(QStringLiteral("Der Modulname muss 1 bis 100 Zeichen lang sein."));
    if (m_schema.Version() < 1)
        fail(QStringLiteral("Die Version muss mindestens 1 sein."));
    QSet<QString> tableNames;
    // It holds "PK_<table>", the foreign key names and the index names, all lowercased.
    QSet<QString> objectNames; // constraints and indexes share one name space in some servers
    for (const CDbTableDef &table : m_schema.Tables()) {
        checkName(table.Name(), QStringLiteral("Die Tabelle"));
        if (tableNames.contains(table.Name().toLower()))
            fail(QStringLiteral("Die Tabelle „%1“ ist doppelt beschrieben.").arg(table.Name()));
        tableNames.insert(table.Name().toLower());
        checkTable(table, objectNames);
    }
    checkCycles();
    for (const CDbViewDef &view : m_schema.Views()) {
        checkName(view.Name(), QStringLiteral("Die Sicht"));
        // One name space with the tables on every server; with the constraints on SQL Server.
        if (tableNames.contains(view.Name().toLower()) ||
            objectNames.contains(view.Name().toLower()))
            fail(QStringLiteral("Der Name „%1“ ist doppelt vergeben.").arg(view.Name()));
        // Adding the view name here makes a second view of the same name collide as well.
        tableNames.insert(view.Name().toLower());
        checkView(view);
    }
    checkViewCycles();
    checkSeedRows();
}

void SchemaChecker::checkView(const CDbViewDef &view) const
{
    const QString what = QStringLiteral("Die Sicht „%1“").arg(view.Name());
    // Unlike columns and indexes, a view has no "0 = with its owner": since must lie between 1 and
    // the schema version.
    if (view.Since() < 1 || view.Since() > m_schema.Version())
        fail(QStringLiteral("%1 gehört zu Version %2, erlaubt sind 1 bis %3.")
                 .arg(what)
                 .arg(view.Since())
                 .arg(m_schema.Version()));
    if (view.Changed() < view.Since() || view.Changed() > m_schema.Version())
        fail(QStringLiteral("%1 wurde laut Beschreibung in Version %2 geändert, erlaubt sind "
                            "%3 bis %4.")
                 .arg(what)
                 .arg(view.Changed())
                 .arg(view.Since())
                 .arg(m_schema.Version()));
    // The column names must be unique, and text columns need a length, as in a table.
    if (view.Columns().isEmpty())
        fail(what + QStringLiteral(" hat keine Spalten."));
    QSet<QString> columnNames;
    for (const CDbColumnDef &c : view.Columns()) {
        checkName(c.name, QStringLiteral("Die Spalte"));
        if (columnNames.contains(c.name.toLower()))
            fail(QStringLiteral("Die Spalte „%1.%2“ ist doppelt beschrieben.")
                     .arg(view.Name(), c.name));
        columnNames.insert(c.name.toLower());
        if (c.type.kind == CDbColumnKind::Text && c.type.size < 1)
            fail(QStringLiteral("Die Spalte „%1.%2“ braucht eine Länge.").arg(view.Name(), c.name));
    }
    // SelectFor falls back to the shared text, so one Select(sql) covers all three dialects.
    for (const CDbDialect dialect : {CDbDialect::SQLite, CDbDialect::MySQL, CDbDialect::MSSQL}) {
        if (view.SelectFor(dialect).trimmed().isEmpty())
            fail(what +
                 QStringLiteral(" hat keinen SELECT-Text für %1.").arg(dialectName(dialect)));
    }

    // The current text is created in the version of the last change: what it reads must exist
    // by then.
    for (const QString &name : view.Dependencies()) {
        // A dependency outside this module keeps since 0 and passes. A view changed in version 3
        // that reads a table since version 4 fails.
        checkName(name, what + QStringLiteral(" hängt ab von"));
        if (name.compare(view.Name(), Qt::CaseInsensitive) == 0)
            fail(what + QStringLiteral(" hängt von sich selbst ab."));
        int since = 0;
        if (const CDbTableDef *table = m_schema.FindTable(name))
            since = table->Since();
        else if (const CDbViewDef *other = m_schema.FindView(name))
            since = other->Since();
        if (since > view.Changed())
            fail(what + QStringLiteral(" (Stand Version %1) liest „%2“, das erst mit Version %3 "
                                       "entsteht.")
                            .arg(view.Changed())
                            .arg(name)
                            .arg(since));
    }
    // A table or view of this module that the text reads without naming it as a dependency
    // would not be ordered before the view, nor checked against its version.
    const auto checkMentioned = [&](const QString &name) {
        if (name.compare(view.Name(), Qt::CaseInsensitive) == 0 ||
            view.Dependencies().contains(name, Qt::CaseInsensitive))
            return;
        const QRegularExpression word(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)),
            QRegularExpression::CaseInsensitiveOption);
        for (const CDbDialect dialect :
             {CDbDialect::SQLite, CDbDialect::MySQL, CDbDialect::MSSQL}) {
            if (word.match(view.SelectFor(dialect)).hasMatch())
                fail(what + QStringLiteral(" liest „%1“, nennt es aber nicht unter ihren "
                                           "Abhängigkeiten.")
                                .arg(name));
        }
    };
    for (const CDbTableDef &table : m_schema.Tables())
        checkMentioned(table.Name());
    for (const CDbViewDef &other : m_schema.Views())
        checkMentioned(other.Name());
}

// A view is created after the views of its module that it reads.
void SchemaChecker::checkViewCycles() const
{
    // The walk follows only views that are read; tables cannot take part in a circle with views.
    checkNoCircle(
        m_schema.Views(), [this](const CDbViewDef &view) { return viewsRead(m_schema, view); },
        QStringLiteral("Die Abhängigkeiten der Sicht „%1“ bilden einen Kreis."));
}

void SchemaChecker::checkSeedRows() const
{
    // Rows are checked in the order they were added. The first row without values, with an unknown
    // column, or without a usable key fails.
    for (const CDbSeedRow &row : m_schema.SeedRows()) {
        checkName(row.table, QStringLiteral("Die Tabelle einer Vorgabezeile"));
        // Columns and values come from the same pairs in AddSeedRow, so a count mismatch only
        // arises from a row built some other way.
        if (row.columns.isEmpty() || row.columns.size() != row.values.size())
            fail(QStringLiteral("Eine Vorgabezeile der Tabelle „%1“ hat keine Werte.")
                     .arg(row.table));
        for (const QString &name : row.columns)
            checkName(name, QStringLiteral("Die Spalte einer Vorgabezeile"));
        const CDbTableDef *table = m_schema.FindTable(row.table);
        if (!table)
            continue; // a table of a module registered before; checked when it is installed
        const QString what = QStringLiteral("Eine Vorgabezeile der Tabelle „%1“").arg(row.table);
        for (const QString &name : row.columns)
            column(*table, name, what);
        // A row is recognised by its own key if it has one, otherwise by the table's primary key.
        // Every key column must have a value in the row, compared case-insensitively.
        const QStringList key = row.key.isEmpty() ? table->PrimaryKeyColumns() : row.key;
        if (key.isEmpty())
            fail(QStringLiteral("%1 hat keinen Schlüssel, an dem sie wiedererkannt wird.")
                     .arg(what));
        for (const QString &name : key) {
            if (!row.columns.contains(name, Qt::CaseInsensitive))
                fail(QStringLiteral("%1 gibt keinen Wert für die Schlüsselspalte „%2“ an.")
                         .arg(what, name));
        }
    }
}

void SchemaChecker::checkTable(const CDbTableDef &table, QSet<QString> &objectNames) const
{
    // A table's since must lie between 1 and the schema version, and the table needs at least one
    // column.
    const QString tableWhat = QStringLiteral("Die Tabelle „%1“").arg(table.Name());
    if (table.Since() < 1 || table.Since() > m_schema.Version())
        fail(QStringLiteral("%1 gehört zu Version %2, erlaubt sind 1 bis %3.")
                 .arg(tableWhat)
                 .arg(table.Since())
                 .arg(m_schema.Version()));
    if (table.Columns().isEmpty())
        fail(tableWhat + QStringLiteral(" hat keine Spalten."));

    QSet<QString> columnNames;
    for (const CDbColumnDef &c : table.Columns()) {
        if (columnNames.contains(c.name.toLower()))
            fail(QStringLiteral("Die Spalte „%1.%2“ ist doppelt beschrieben.")
                     .arg(table.Name(), c.name));
        columnNames.insert(c.name.toLower());
        checkColumn(table, c);
    }

    // Registers a constraint or index name across all tables of the schema. An index called
    // "PK_Kunde" on any table clashes with the primary key of table Kunde.
    const auto claimName = [&](const QString &name) {
        if (objectNames.contains(name.toLower()))
            fail(QStringLiteral("Der Name „%1“ ist doppelt vergeben.").arg(name));
        objectNames.insert(name.toLower());
    };
    if (!table.PrimaryKeyColumns().isEmpty()) {
        claimName(QStringLiteral("PK_") + table.Name());
        QSet<QString> seen;
        for (const QString &name : table.PrimaryKeyColumns()) {
            // column() runs first, so an unknown column is reported as such before a duplicate key
            // column.
            const CDbColumnDef *c = column(table, name, QStringLiteral("Der Primärschlüssel"));
            if (seen.contains(name.toLower()))
                fail(QStringLiteral("Der Primärschlüssel von „%1“ nennt „%2“ doppelt.")
                         .arg(table.Name(), name));
            seen.insert(name.toLower());
            if (!c->notNull)
                fail(QStringLiteral("Die Schlüsselspalte „%1.%2“ muss NOT NULL sein.")
                         .arg(table.Name(), name));
            if (c->type.isLob())
                fail(QStringLiteral("Die Schlüsselspalte „%1.%2“ darf kein Memo- oder "
                                    "Binärfeld sein.")
                         .arg(table.Name(), name));
            // The primary key is created with the table, so its columns must exist from the
            // table's first version.
            if (table.SinceOf(*c) != table.Since())
                fail(QStringLiteral("Die Schlüsselspalte „%1.%2“ muss mit ihrer Tabelle "
                                    "entstehen.")
                         .arg(table.Name(), name));
        }
    }
    for (const CDbForeignKeyDef &fk : table.ForeignKeys()) {
        checkName(fk.name, QStringLiteral("Der Fremdschlüssel"));
        claimName(fk.name);
        checkForeignKey(table, fk);
    }
    for (const CDbIndexDef &index : table.Indexes()) {
        checkName(index.name, QStringLiteral("Der Index"));
        claimName(index.name);
        const QString what = QStringLiteral("Der Index „%1“").arg(index.name);
        // An index's since is checked against the range from its table's version up to the schema
        // version.
        checkSince(index.since, table.Since(), what);
        if (index.columns.isEmpty())
            fail(what + QStringLiteral(" hat keine Spalten."));
        for (const QString &name : index.columns) {
            const CDbColumnDef *c = column(table, name, what);
            if (c->type.isLob())
                fail(what + QStringLiteral(" darf kein Memo- oder Binärfeld enthalten."));
            // The index must not exist before its columns. A column since 3 in an index since 2
            // fails.
            if (table.SinceOf(*c) > table.SinceOf(index))
                fail(what + QStringLiteral(" entsteht vor seiner Spalte „%1“.").arg(name));
        }
    }
}

// Runs the name, version, length and case checks, then the precision and default checks.
void SchemaChecker::checkColumn(const CDbTableDef &table, const CDbColumnDef &c) const
{
    checkName(c.name, QStringLiteral("Die Spalte"));
    const QString what = QStringLiteral("Die Spalte „%1.%2“").arg(table.Name(), c.name);
    checkSince(c.since, table.Since(), what);
    if (c.type.kind == CDbColumnKind::Text && c.type.size < 1)
        fail(what + QStringLiteral(" braucht eine Länge."));
    if (c.ignoreCase && c.type.kind != CDbColumnKind::Text)
        fail(what + QStringLiteral(" ist kein Text und kann daher nicht ohne Rücksicht auf "
                                   "Groß- und Kleinschreibung verglichen werden."));
    // The precision check runs before defaultFitsType so that the digit count is worked out from a
    // sane size and scale. DECIMAL(10,2) passes; size 39 or scale 11 with size 10 fails.
    if (c.type.kind == CDbColumnKind::Decimal &&
        (c.type.size < 1 || c.type.size > 38 || c.type.scale < 0 || c.type.scale > c.type.size))
        fail(what + QStringLiteral(" hat eine ungültige Genauigkeit."));
    if (!defaultFitsType(c.defaultValue, c.type))
        fail(what + QStringLiteral(" hat einen Vorgabewert, der nicht zu ihrem Typ passt."));
    // Existing rows need a value when the column arrives after its table.
    if (c.notNull && table.SinceOf(c) > table.Since() && Var::isNullOrEmpty(c.defaultValue))
        fail(what + QStringLiteral(" kommt später hinzu und braucht als NOT NULL-Spalte "
                                   "einen Vorgabewert."));
}

const CDbColumnDef *SchemaChecker::column(const CDbTableDef &table, const QString &name,
                                          const QString &what) const
{
    // The lookup uses FindColumn, which matches names through NameFold::same.
    const CDbColumnDef *c = table.FindColumn(name);
    if (!c)
        fail(QStringLiteral("%1 nennt die unbekannte Spalte „%2.%3“.")
                 .arg(what, table.Name(), name));
    return c;
}

void SchemaChecker::checkForeignKey(const CDbTableDef &table, const CDbForeignKeyDef &fk) const
{
    const QString what = QStringLiteral("Der Fremdschlüssel „%1“").arg(fk.name);
    // Both sides need the same number of columns, and at least one. Names on the referenced side
    // are only checked for form here; they are resolved further down when the target table is in
    // this schema.
    if (fk.columns.isEmpty() || fk.columns.size() != fk.refColumns.size())
        fail(what + QStringLiteral(" braucht gleich viele Spalten auf beiden Seiten."));
    checkName(fk.refTable, what + QStringLiteral(" verweist auf die Tabelle"));
    for (const QString &name : fk.refColumns)
        checkName(name, what + QStringLiteral(" verweist auf die Spalte"));
    for (const QString &name : fk.columns) {
        const CDbColumnDef *c = column(table, name, what);
        // No upgrade action adds a foreign key later, so its columns must exist when the table is
        // created.
        if (table.SinceOf(*c) != table.Since())
            fail(what + QStringLiteral(" entsteht mit seiner Tabelle, die Spalte „%1“ erst "
                                       "später.")
                            .arg(name));
        // SET NULL on delete or on update cannot work on a column that is NOT NULL.
        if ((fk.onDelete == CDbFkRule::SetNull || fk.onUpdate == CDbFkRule::SetNull) && c->notNull)
            fail(what + QStringLiteral(" setzt die NOT NULL-Spalte „%1“ auf NULL.").arg(name));
    }
    const CDbTableDef *target = m_schema.FindTable(fk.refTable);
    if (!target)
        return; // a table of a module registered earlier
    // Each referenced column must exist in the target table.
    for (const QString &name : fk.refColumns)
        column(*target, name, what);
    // When this table is created, the table it refers to must already exist.
    if (target->Since() > table.Since())
        fail(what + QStringLiteral(" verweist auf die später entstehende Tabelle „%1“.")
                        .arg(target->Name()));
}

// MySQL and SQL Server refuse a foreign key to a table that does not exist yet, and a table
// cannot be created before the ones it refers to.
void SchemaChecker::checkCycles() const
{
    // Cycles are checked only after every table has passed checkTable.
    checkNoCircle(
        m_schema.Tables(),
        [this](const CDbTableDef &table) { return referencedTables(m_schema, table); },
        QStringLiteral("Die Fremdschlüssel der Tabelle „%1“ bilden einen Kreis."));
}

// A function-local static, created on first use and shared by all registration calls.
CNamedRegistry<CDbSchema> &schemaRegistry()
{
    static CNamedRegistry<CDbSchema> schemas;
    return schemas;
}

} // namespace

// Each builder call returns the table itself so that calls can be chained. Columns keep the order
// in which they were added.
CDbTableDef &CDbTableDef::Column(const CDbColumnDef &column)
{
    m_columns.append(column);
    return *this;
}

// Replaces any earlier key instead of adding to it.
CDbTableDef &CDbTableDef::PrimaryKey(const QStringList &columns)
{
    m_primaryKey = columns;
    return *this;
}

CDbTableDef &CDbTableDef::ForeignKey(const CDbForeignKeyDef &foreignKey)
{
    m_foreignKeys.append(foreignKey);
    return *this;
}

// A non-unique index. A since of 0 means it is created with its table.
CDbTableDef &CDbTableDef::Index(const QString &name, const QStringList &columns, int since)
{
    m_indexes.append({name, columns, false, since});
    return *this;
}

CDbTableDef &CDbTableDef::UniqueIndex(const QString &name, const QStringList &columns, int since)
{
    m_indexes.append({name, columns, true, since});
    return *this;
}

const CDbColumnDef *CDbTableDef::FindColumn(const QString &name) const
{
    return findColumn(m_columns, name);
}

// Keeps the columns that exist at `version`. A table since 1 with a column since 3, created while
// upgrading to 2, gets no such column; the upgrade to 3 adds it through AddColumn.
QList<CDbColumnDef> CDbTableDef::ColumnsUpTo(int version) const
{
    QList<CDbColumnDef> columns;
    for (const CDbColumnDef &column : m_columns) {
        if (SinceOf(column) <= version)
            columns.append(column);
    }
    return columns;
}

// A view column carries only a name and a type; every other field keeps its default.
CDbViewDef &CDbViewDef::Column(const QString &name, const CDbType &type)
{
    m_columns.append({.name = name, .type = type});
    return *this;
}

// Appends to the list; names given twice stay twice.
CDbViewDef &CDbViewDef::DependsOn(const QStringList &names)
{
    m_dependencies << names;
    return *this;
}

// The text used by any dialect that has no text of its own.
CDbViewDef &CDbViewDef::Select(const QString &sql)
{
    m_sharedSelect = sql;
    return *this;
}

// Replaces an earlier text for the same dialect, so each dialect has at most one entry.
CDbViewDef &CDbViewDef::Select(CDbDialect dialect, const QString &sql)
{
    for (auto &entry : m_dialectSelects) {
        if (entry.first == dialect) {
            entry.second = sql;
            return *this;
        }
    }
    m_dialectSelects.append({dialect, sql});
    return *this;
}

CDbViewDef &CDbViewDef::ChangedIn(int version)
{
    m_changed = version;
    return *this;
}

const CDbColumnDef *CDbViewDef::FindColumn(const QString &name) const
{
    return findColumn(m_columns, name);
}

// Returns the dialect's own text, else the shared one, which may be empty.
QString CDbViewDef::SelectFor(CDbDialect dialect) const
{
    for (const auto &entry : m_dialectSelects) {
        if (entry.first == dialect)
            return entry.second;
    }
    return m_sharedSelect;
}

// Tables are kept in a std::deque: emplace_back leaves references to earlier elements valid, so
// builders still held for earlier tables, and the pointers used for ordering, stay usable.
CDbTableDef &CDbSchema::AddTable(const QString &name, int since)
{
    m_tables.emplace_back(name, since);
    return m_tables.back();
}

CDbViewDef &CDbSchema::AddView(const QString &name, int since)
{
    m_views.emplace_back(name, since);
    return m_views.back();
}

// Version 1 is the creation itself, so steps exist only for versions 2 up to the schema version. A
// second step for the same version is stored, but StepFor returns the first.
void CDbSchema::AddUpgradeStep(int version, UpgradeStep step)
{
    if (version < 2 || version > m_version)
        throw VxError(QStringLiteral("Der Umbauschritt für Version %1 des Moduls „%2“ liegt "
                                     "außerhalb der Versionen 2 bis %3.")
                          .arg(version)
                          .arg(m_module)
                          .arg(m_version));
    m_steps.append({version, std::move(step)});
}

// Splits the pairs into parallel lists of columns and values. An empty key means the primary key
// is used.
void CDbSchema::AddSeedRow(const QString &table, const QList<QPair<QString, Variant>> &values,
                           const QStringList &key, bool binaryKey)
{
    CDbSeedRow row;
    row.table = table;
    for (const auto &value : values) {
        row.columns << value.first;
        row.values << value.second;
    }
    row.key = key;
    row.binaryKey = binaryKey;
    m_seedRows.append(row);
}

// Returns the first table that NameFold::same matches; views are not searched.
const CDbTableDef *CDbSchema::FindTable(const QString &name) const
{
    for (const CDbTableDef &table : m_tables) {
        if (NameFold::same(table.Name(), name))
            return &table;
    }
    return nullptr;
}

const CDbViewDef *CDbSchema::FindView(const QString &name) const
{
    for (const CDbViewDef &view : m_views) {
        if (NameFold::same(view.Name(), name))
            return &view;
    }
    return nullptr;
}

// Tables are searched before views, so a table wins over a view of the same name.
const CDbColumnDef *CDbSchema::FindColumn(const QString &tableOrView, const QString &column) const
{
    if (const CDbTableDef *table = FindTable(tableOrView))
        return table->FindColumn(column);
    if (const CDbViewDef *view = FindView(tableOrView))
        return view->FindColumn(column);
    return nullptr;
}

// The latest of the view's own Changed version and those of every view it reads, directly or
// indirectly. If view A, changed in 2, reads view B, changed in 4, A is replaced in 4.
int CDbSchema::ViewReplacedIn(const CDbViewDef &view) const
{
    // The checker refuses circles; the depth bound keeps a faulty description from looping.
    std::function<int(const CDbViewDef &, int)> replacedIn = [&](const CDbViewDef &v, int depth) {
        int version = v.Changed();
        // The recursion stops once its depth goes past the number of views.
        if (depth > int(m_views.size()))
            return version;
        for (const CDbViewDef *other : viewsRead(*this, v))
            version = std::max(version, replacedIn(*other, depth + 1));
        return version;
    };
    return replacedIn(view, 0);
}

// Returns an empty function when there is no step for the version; callers test it as a bool.
CDbSchema::UpgradeStep CDbSchema::StepFor(int version) const
{
    for (const auto &step : m_steps) {
        if (step.first == version)
            return step.second;
    }
    return {};
}

void CDbSchema::Validate() const
{
    SchemaChecker(*this).check();
}

// Version 0 takes every table, for a fresh database. Any other version takes only the tables
// created in it, still placed after the tables they refer to.
QList<const CDbTableDef *> CDbSchema::tablesInCreationOrder(int version) const
{
    return inCreationOrder(
        m_tables, [this](const CDbTableDef &table) { return referencedTables(*this, table); },
        [version](const CDbTableDef &table) { return version == 0 || table.Since() == version; });
}

// In an upgrade, every view whose own text or whose views changed in this version is taken.
QList<const CDbViewDef *> CDbSchema::viewsInCreationOrder(int version) const
{
    return inCreationOrder(
        m_views, [this](const CDbViewDef &view) { return viewsRead(*this, view); },
        [&](const CDbViewDef &view) { return version == 0 || ViewReplacedIn(view) == version; });
}

// In an upgrade each view is dropped before it is created again. An empty drop text from the
// driver adds no drop action. Actions for a fresh database are stamped with the schema version.
void CDbSchema::appendViewActions(QList<CDbSchemaAction> &actions, const CDriverInfo &driver,
                                  int version) const
{
    const QList<const CDbViewDef *> views = viewsInCreationOrder(version);
    for (const CDbViewDef *view : views) {
        // A fresh database has no views to drop; the installer still drops one it finds.
        const QString drop = version == 0 ? QString() : driver.DropViewSql(view->Name());
        if (!drop.isEmpty())
            actions.append({CDbSchemaAction::DropView, view->Name(), QString(), drop,
                            version == 0 ? m_version : version});
        actions.append({CDbSchemaAction::CreateView, view->Name(), QString(),
                        driver.CreateViewSql(*view), version == 0 ? m_version : version});
    }
}

// All tables come first, each with every column up to the schema version; then all indexes, so
// each index finds its table; the views come last.
QList<CDbSchemaAction> CDbSchema::CreateActions(const CDriverInfo &driver) const
{
    Validate();
    QList<CDbSchemaAction> actions;
    const QList<const CDbTableDef *> tables = tablesInCreationOrder(0);
    for (const CDbTableDef *table : tables)
        actions.append({CDbSchemaAction::CreateTable, table->Name(), QString(),
                        driver.CreateTableSql(*table, table->ColumnsUpTo(m_version)), m_version});
    for (const CDbTableDef *table : tables) {
        for (const CDbIndexDef &index : table->Indexes())
            actions.append({CDbSchemaAction::CreateIndex, table->Name(), index.name,
                            driver.CreateIndexSql(*table, index), m_version});
    }
    appendViewActions(actions, driver, 0);
    return actions;
}

// Order: the tables new in this version, the columns new to older tables, the indexes new in this
// version on any table, the views, and finally a marker for the upgrade step. The marker has no
// SQL.
QList<CDbSchemaAction> CDbSchema::UpgradeActions(const CDriverInfo &driver, int version) const
{
    Validate();
    QList<CDbSchemaAction> actions;
    const QList<const CDbTableDef *> created = tablesInCreationOrder(version);
    for (const CDbTableDef *table : created)
        actions.append({CDbSchemaAction::CreateTable, table->Name(), QString(),
                        driver.CreateTableSql(*table, table->ColumnsUpTo(version)), version});
    for (const CDbTableDef &table : m_tables) {
        // Tables created in this version already got their columns from ColumnsUpTo; later tables
        // do not exist yet.
        if (table.Since() >= version)
            continue;
        for (const CDbColumnDef &column : table.Columns()) {
            if (table.SinceOf(column) == version)
                actions.append({CDbSchemaAction::AddColumn, table.Name(), column.name,
                                driver.AddColumnSql(table.Name(), column), version});
        }
    }
    for (const CDbTableDef &table : m_tables) {
        for (const CDbIndexDef &index : table.Indexes()) {
            if (table.SinceOf(index) == version)
                actions.append({CDbSchemaAction::CreateIndex, table.Name(), index.name,
                                driver.CreateIndexSql(table, index), version});
        }
    }
    // Before the data moves, which may read the views.
    appendViewActions(actions, driver, version);
    if (StepFor(version))
        actions.append({CDbSchemaAction::UpgradeStep, QString(), QString(), QString(), version});
    return actions;
}

// Takes only the SQL texts of CreateActions, in the same order.
QStringList CDbSchema::CreateStatements(const CDriverInfo &driver) const
{
    QStringList statements;
    for (const CDbSchemaAction &action : CreateActions(driver))
        statements << action.sql;
    return statements;
}

// Actions without SQL, such as the upgrade step marker, are left out.
QStringList CDbSchema::UpgradeStatements(const CDriverInfo &driver, int version) const
{
    QStringList statements;
    for (const CDbSchemaAction &action : UpgradeActions(driver, version)) {
        if (!action.sql.isEmpty())
            statements << action.sql;
    }
    return statements;
}

// The schema is stored unchecked when the registry accepts it; CreateActions and UpgradeActions
// check it later.
void RegisterDbSchema(const CDbSchema &schema)
{
    // A schema without a module name cannot be registered; the check says why, as it would
    // at installation.
    if (!schemaRegistry().Register(schema.Module(), schema))
        schema.Validate();
}

// Returns the registered schemas as the registry's Values() lists them.
QList<CDbSchema> RegisteredDbSchemas()
{
    return schemaRegistry().Values();
}

// Empties the registry for the rest of the program run.
void ClearDbSchemas()
{
    schemaRegistry().Clear();
}
