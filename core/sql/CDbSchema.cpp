#include "sql/CDbSchema.h"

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
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return pattern.match(name).hasMatch();
}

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
        const Money amount = Var::toMoney(value);
        if (Var::toDouble(value) != amount.toDouble() ||
            amount.rounded(std::min(type.scale, Money::Places)) != amount)
            return false;
        const qint64 whole = amount.units() / Money::Scale;
        return QString::number(whole < 0 ? -whole : whole).size() <= type.size - type.scale ||
               whole == 0;
    }
    case CDbColumnKind::Double:
        return Var::isNumeric(value);
    case CDbColumnKind::Text:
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

class SchemaChecker
{
public:
    explicit SchemaChecker(const CDbSchema &schema) : m_schema(schema) {}

    void check() const;

private:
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
    const CDbColumnDef *column(const CDbTableDef &table, const QString &name,
                               const QString &what) const;
    void checkForeignKey(const CDbTableDef &table, const CDbForeignKeyDef &fk) const;
    void checkCycles() const;
    void checkSeedRows() const;

    const CDbSchema &m_schema;
};

void SchemaChecker::check() const
{
    if (m_schema.Module().trimmed().isEmpty() || m_schema.Module().size() > 100)
        fail(QStringLiteral("Der Modulname muss 1 bis 100 Zeichen lang sein."));
    if (m_schema.Version() < 1)
        fail(QStringLiteral("Die Version muss mindestens 1 sein."));
    QSet<QString> tableNames;
    QSet<QString> objectNames; // constraints and indexes share one name space in some servers
    for (const CDbTableDef &table : m_schema.Tables()) {
        checkName(table.Name(), QStringLiteral("Die Tabelle"));
        if (tableNames.contains(table.Name().toLower()))
            fail(QStringLiteral("Die Tabelle „%1“ ist doppelt beschrieben.").arg(table.Name()));
        tableNames.insert(table.Name().toLower());
        checkTable(table, objectNames);
    }
    checkCycles();
    checkSeedRows();
}

void SchemaChecker::checkSeedRows() const
{
    for (const CDbSeedRow &row : m_schema.SeedRows()) {
        checkName(row.table, QStringLiteral("Die Tabelle einer Vorgabezeile"));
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

    const auto claimName = [&](const QString &name) {
        if (objectNames.contains(name.toLower()))
            fail(QStringLiteral("Der Name „%1“ ist doppelt vergeben.").arg(name));
        objectNames.insert(name.toLower());
    };
    if (!table.PrimaryKeyColumns().isEmpty()) {
        claimName(QStringLiteral("PK_") + table.Name());
        QSet<QString> seen;
        for (const QString &name : table.PrimaryKeyColumns()) {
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
        checkSince(index.since, table.Since(), what);
        if (index.columns.isEmpty())
            fail(what + QStringLiteral(" hat keine Spalten."));
        for (const QString &name : index.columns) {
            const CDbColumnDef *c = column(table, name, what);
            if (c->type.isLob())
                fail(what + QStringLiteral(" darf kein Memo- oder Binärfeld enthalten."));
            if (table.SinceOf(*c) > table.SinceOf(index))
                fail(what + QStringLiteral(" entsteht vor seiner Spalte „%1“.").arg(name));
        }
    }
}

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
    const CDbColumnDef *c = table.FindColumn(name);
    if (!c)
        fail(QStringLiteral("%1 nennt die unbekannte Spalte „%2.%3“.")
                 .arg(what, table.Name(), name));
    return c;
}

void SchemaChecker::checkForeignKey(const CDbTableDef &table, const CDbForeignKeyDef &fk) const
{
    const QString what = QStringLiteral("Der Fremdschlüssel „%1“").arg(fk.name);
    if (fk.columns.isEmpty() || fk.columns.size() != fk.refColumns.size())
        fail(what + QStringLiteral(" braucht gleich viele Spalten auf beiden Seiten."));
    checkName(fk.refTable, what + QStringLiteral(" verweist auf die Tabelle"));
    for (const QString &name : fk.refColumns)
        checkName(name, what + QStringLiteral(" verweist auf die Spalte"));
    for (const QString &name : fk.columns) {
        const CDbColumnDef *c = column(table, name, what);
        if (table.SinceOf(*c) != table.Since())
            fail(what + QStringLiteral(" entsteht mit seiner Tabelle, die Spalte „%1“ erst "
                                       "später.")
                            .arg(name));
        if ((fk.onDelete == CDbFkRule::SetNull || fk.onUpdate == CDbFkRule::SetNull) && c->notNull)
            fail(what + QStringLiteral(" setzt die NOT NULL-Spalte „%1“ auf NULL.").arg(name));
    }
    const CDbTableDef *target = m_schema.FindTable(fk.refTable);
    if (!target)
        return; // a table of a module registered earlier
    for (const QString &name : fk.refColumns)
        column(*target, name, what);
    if (target->Since() > table.Since())
        fail(what + QStringLiteral(" verweist auf die später entstehende Tabelle „%1“.")
                        .arg(target->Name()));
}

// MySQL and SQL Server refuse a foreign key to a table that does not exist yet, and a table
// cannot be created before the ones it refers to.
void SchemaChecker::checkCycles() const
{
    QHash<QString, int> state; // 1 visiting, 2 done
    std::function<void(const CDbTableDef &)> visit = [&](const CDbTableDef &table) {
        const QString key = table.Name().toLower();
        if (state.value(key) == 2)
            return;
        if (state.value(key) == 1)
            fail(QStringLiteral("Die Fremdschlüssel der Tabelle „%1“ bilden einen Kreis.")
                     .arg(table.Name()));
        state.insert(key, 1);
        for (const CDbForeignKeyDef &fk : table.ForeignKeys()) {
            const CDbTableDef *target = m_schema.FindTable(fk.refTable);
            if (target && target != &table)
                visit(*target);
        }
        state.insert(key, 2);
    };
    for (const CDbTableDef &table : m_schema.Tables())
        visit(table);
}

CNamedRegistry<CDbSchema> &schemaRegistry()
{
    static CNamedRegistry<CDbSchema> schemas;
    return schemas;
}

} // namespace

CDbTableDef &CDbTableDef::Column(const CDbColumnDef &column)
{
    m_columns.append(column);
    return *this;
}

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
    for (const CDbColumnDef &column : m_columns) {
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    }
    return nullptr;
}

QList<CDbColumnDef> CDbTableDef::ColumnsUpTo(int version) const
{
    QList<CDbColumnDef> columns;
    for (const CDbColumnDef &column : m_columns) {
        if (SinceOf(column) <= version)
            columns.append(column);
    }
    return columns;
}

CDbTableDef &CDbSchema::AddTable(const QString &name, int since)
{
    m_tables.emplace_back(name, since);
    return m_tables.back();
}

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

const CDbTableDef *CDbSchema::FindTable(const QString &name) const
{
    for (const CDbTableDef &table : m_tables) {
        if (table.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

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

QList<const CDbTableDef *> CDbSchema::tablesInCreationOrder(int version) const
{
    QList<const CDbTableDef *> ordered;
    QSet<const CDbTableDef *> placed;
    // Depth first over the references keeps the declared order wherever it already works.
    std::function<void(const CDbTableDef &)> place = [&](const CDbTableDef &table) {
        if (placed.contains(&table))
            return;
        placed.insert(&table);
        for (const CDbForeignKeyDef &fk : table.ForeignKeys()) {
            const CDbTableDef *target = FindTable(fk.refTable);
            if (target && target != &table)
                place(*target);
        }
        if (version == 0 || table.Since() == version)
            ordered.append(&table);
    };
    for (const CDbTableDef &table : m_tables)
        place(table);
    return ordered;
}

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
    return actions;
}

QList<CDbSchemaAction> CDbSchema::UpgradeActions(const CDriverInfo &driver, int version) const
{
    Validate();
    QList<CDbSchemaAction> actions;
    const QList<const CDbTableDef *> created = tablesInCreationOrder(version);
    for (const CDbTableDef *table : created)
        actions.append({CDbSchemaAction::CreateTable, table->Name(), QString(),
                        driver.CreateTableSql(*table, table->ColumnsUpTo(version)), version});
    for (const CDbTableDef &table : m_tables) {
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
    if (StepFor(version))
        actions.append({CDbSchemaAction::UpgradeStep, QString(), QString(), QString(), version});
    return actions;
}

QStringList CDbSchema::CreateStatements(const CDriverInfo &driver) const
{
    QStringList statements;
    for (const CDbSchemaAction &action : CreateActions(driver))
        statements << action.sql;
    return statements;
}

QStringList CDbSchema::UpgradeStatements(const CDriverInfo &driver, int version) const
{
    QStringList statements;
    for (const CDbSchemaAction &action : UpgradeActions(driver, version)) {
        if (!action.sql.isEmpty())
            statements << action.sql;
    }
    return statements;
}

void RegisterDbSchema(const CDbSchema &schema)
{
    // A schema without a module name cannot be registered; the check says why, as it would
    // at installation.
    if (!schemaRegistry().Register(schema.Module(), schema))
        schema.Validate();
}

QList<CDbSchema> RegisteredDbSchemas()
{
    return schemaRegistry().Values();
}

void ClearDbSchemas()
{
    schemaRegistry().Clear();
}
