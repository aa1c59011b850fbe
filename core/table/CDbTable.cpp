#include "table/CDbTable.h"

#include "support/AppFolders.h"
#include "table/CDbSession.h"
#include "table/CDataSetEventMaps.h"
#include "sql/CDbSchema.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbTableColumns.h"
#include "table/CDbTableFieldValues.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTableLstEvtMaps.h"
#include "sql/CDriverInfo.h"
#include "table/CObjectInfoMgr.h"
#include "CSqlConnection.h"
#include "sql/CoreSchema.h"
#include "FormatSettings.h"
#include "support/Logging.h"
#include "support/TextUtils.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <optional>

namespace {

// Event names as forms bind them; also the order in which the table takes the events over.
const QString EvOnFilterRecord = QStringLiteral("OnFilterRecord");
const QString EvAfterCancel = QStringLiteral("AfterCancel");
const QString EvAfterClose = QStringLiteral("AfterClose");
const QString EvAfterDelete = QStringLiteral("AfterDelete");
const QString EvAfterEdit = QStringLiteral("AfterEdit");
const QString EvAfterInsert = QStringLiteral("AfterInsert");
const QString EvAfterOpen = QStringLiteral("AfterOpen");
const QString EvAfterPost = QStringLiteral("AfterPost");
const QString EvAfterRefresh = QStringLiteral("AfterRefresh");
const QString EvAfterScroll = QStringLiteral("AfterScroll");
const QString EvBeforeCancel = QStringLiteral("BeforeCancel");
const QString EvBeforeClose = QStringLiteral("BeforeClose");
const QString EvBeforeDelete = QStringLiteral("BeforeDelete");
const QString EvBeforeEdit = QStringLiteral("BeforeEdit");
const QString EvBeforeInsert = QStringLiteral("BeforeInsert");
const QString EvBeforeOpen = QStringLiteral("BeforeOpen");
const QString EvBeforePost = QStringLiteral("BeforePost");
const QString EvBeforeScroll = QStringLiteral("BeforeScroll");
const QString EvOnCalcFields = QStringLiteral("OnCalcFields");
const QString EvOnDeleteError = QStringLiteral("OnDeleteError");
const QString EvOnEditError = QStringLiteral("OnEditError");
const QString EvOnNewRecord = QStringLiteral("OnNewRecord");
const QString EvOnPostError = QStringLiteral("OnPostError");

const QString ImplicitKeyName = QStringLiteral("Fld_ImplPrimary");
const QString ArchivedColumn = QStringLiteral("DbTableRowArchived");
const QString ValPrefix = QStringLiteral("Val_");
const QString PrmOldPrefix = QStringLiteral("PrmOld_");

// Fixed-point fields are held in 34 bytes; the display format counts its digits from there.
constexpr int BcdStorageSize = 34;

const QString RowChangedMessage =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder "
                   "gelöscht. Ihre Änderungen sind nicht gespeichert und bleiben erhalten; "
                   "bitte laden Sie den Datensatz neu.");
const QString RowDeletedMessage =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder "
                   "gelöscht und wurde daher nicht gelöscht. Bitte laden Sie die Daten neu.");

void traceQuietly(const QString &message)
{
    // The trace is a diagnosis aid: a trace file that cannot be written must not turn a
    // successful statement into a failure, nor hide the error being reported.
    try {
        WriteTrace(message);
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "trace not written:" << error.message();
    }
}

QStringList variantNames(const Variant &names)
{
    QStringList out;
    if (Var::isArray(names)) {
        for (const QVariant &v : names.toList())
            out << v.toString();
    } else if (!Var::isNullOrEmpty(names)) {
        out << names.toString();
    }
    return out;
}

// The field type of a column as the module schemas declare it.
CFieldDef fieldDefOfSchemaColumn(const CDbColumnDef &column)
{
    CFieldDef d(column.name, CFieldType::Text);
    switch (column.type.kind) {
    case CDbColumnKind::Integer:
        d.type = CFieldType::Integer;
        break;
    case CDbColumnKind::BigInt:
        d.type = CFieldType::LargeInt;
        break;
    case CDbColumnKind::Text:
        d.type = CFieldType::Text;
        d.size = column.type.size;
        break;
    case CDbColumnKind::Memo:
        d.type = CFieldType::Memo;
        break;
    case CDbColumnKind::Decimal:
        d.type = CFieldType::Bcd;
        d.size = column.type.size;
        d.precision = column.type.size;
        d.scale = column.type.scale;
        break;
    case CDbColumnKind::Double:
        d.type = CFieldType::Float;
        break;
    case CDbColumnKind::Date:
        d.type = CFieldType::Date;
        break;
    case CDbColumnKind::DateTime:
        d.type = CFieldType::DateTime;
        break;
    case CDbColumnKind::Boolean:
        d.type = CFieldType::Boolean;
        break;
    case CDbColumnKind::Blob:
        d.type = CFieldType::Blob;
        break;
    }
    d.required = column.notNull;
    return d;
}

// The schemas whose tables the application manager installs: the framework's always, the
// registered modules' besides.
QList<CDbSchema> knownSchemas()
{
    QList<CDbSchema> schemas = RegisteredDbSchemas();
    const bool coreRegistered = std::any_of(schemas.cbegin(), schemas.cend(), [](const auto &s) {
        return s.Module() == CoreSchema::Module;
    });
    if (!coreRegistered) {
        static const CDbSchema core = CoreDbSchema();
        schemas.prepend(core);
    }
    return schemas;
}

// The declared column of a table in the registered module schemas. Qt's SQLite driver
// reports DECIMAL, DATE and TIMESTAMP columns as text and MariaDB's TINYINT(1) as a small
// number; the schema says what the column holds.
bool schemaColumnDef(const QString &table, const QString &column, CFieldDef &def)
{
    if (table.isEmpty())
        return false;
    const QList<CDbSchema> schemas = knownSchemas();
    for (const CDbSchema &schema : schemas) {
        for (const CDbTableDef &t : schema.Tables()) {
            if (t.Name().compare(table, Qt::CaseInsensitive) != 0)
                continue;
            for (const CDbColumnDef &c : t.Columns()) {
                if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
                    def = fieldDefOfSchemaColumn(c);
                    def.name = column;
                    return true;
                }
            }
            return false;
        }
    }
    return false;
}

const CDbTableDef *findSchemaTable(const QList<CDbSchema> &schemas, const QString &table)
{
    for (const CDbSchema &schema : schemas)
        for (const CDbTableDef &t : schema.Tables())
            if (t.Name().compare(table, Qt::CaseInsensitive) == 0)
                return &t;
    return nullptr;
}

// "Differs" as change detection means it: a value that was Null and one that is Null are
// alike; a Null entry stores the empty value of its type, so 0 after Null counts as a change
// by the null flag.
bool valueDiffers(const CDbTableFieldValue *stored, const Variant &current)
{
    if (!stored || stored->IsNull())
        return !Var::isNullOrEmpty(current);
    const Variant &old = stored->Value();
    // Values of one type (the usual case: the entry holds what the field holds) compare
    // directly; field values are never typed nulls, so a Null current value has another type.
    if (old.metaType() == current.metaType())
        return !(old == current);
    if (Var::isNullOrEmpty(current))
        return true;
    if (old.metaType().id() == QMetaType::QByteArray ||
        current.metaType().id() == QMetaType::QByteArray)
        return old.toByteArray() != current.toByteArray();
    // Integers, doubles and Money of different types compare by value.
    return !Var::equals(old, current);
}

// The same rule for two values as fields hold them: the null state decides first, then the
// value.
bool rowValueDiffers(const Variant &old, const Variant &current)
{
    if (old.metaType() == current.metaType())
        return !(old == current);
    const bool oldNull = Var::isNullOrEmpty(old);
    const bool currentNull = Var::isNullOrEmpty(current);
    if (oldNull || currentNull)
        return oldNull != currentNull;
    if (old.metaType().id() == QMetaType::QByteArray ||
        current.metaType().id() == QMetaType::QByteArray)
        return old.toByteArray() != current.toByteArray();
    return !Var::equals(old, current);
}

// A value as a bound statement carries it; blob bytes and memo texts pass unchanged.
QVariant blobBindValue(const CField &field, const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return QVariant(field.DataType() == CFieldType::Blob ? QMetaType::fromType<QByteArray>()
                                                             : QMetaType::fromType<QString>());
    if (field.DataType() == CFieldType::Blob)
        return value.toByteArray();
    return value.toString();
}

// The bound text with the values written in, for the trace: blob contents only by size.
QString traceTextOfBound(const CStmtBoundSql &bound)
{
    QString out;
    qsizetype next = 0;
    for (const QChar c : bound.sql) {
        if (c != u'?' || next >= bound.values.size()) {
            out += c;
            continue;
        }
        const QVariant &v = bound.values[next++];
        if (v.metaType().id() == QMetaType::QByteArray && !v.isNull())
            out += QStringLiteral("<%1 Bytes>").arg(v.toByteArray().size());
        else
            out += CStmt::FormatValue(v);
    }
    return out;
}

} // namespace

// --- the internal query ---------------------------------------------------------------------

// Statements prepared once per table object and text, so that posting many rows prepares each
// generated text once. Dropped when the connection changes or was closed.
struct CDbTable::PreparedCache
{
    static constexpr int MaxEntries = 48;

    const CSqlConnection *owner = nullptr;
    QSqlDatabase db;
    QHash<QString, QSqlQuery> queries;

    QSqlDatabase &Database(const CSqlConnection &connection)
    {
        if (owner != &connection || !db.isOpen()) {
            queries.clear();
            lastQuery = nullptr;
            lastSql.clear();
            owner = &connection;
            db = connection.Database();
            if (!db.isOpen())
                throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
        }
        return db;
    }
    // The query prepared for the text; `fresh` tells whether it was prepared just now.
    QSqlQuery &Query(const CSqlConnection &connection, const QString &sql, bool &fresh)
    {
        QSqlDatabase &database = Database(connection);
        fresh = false;
        // Rows written one after the other mostly share their text.
        if (lastQuery && (lastSql.constData() == sql.constData() || lastSql == sql))
            return *lastQuery;
        auto it = queries.find(sql);
        if (it == queries.end()) {
            if (queries.size() >= MaxEntries) {
                queries.clear();
                lastQuery = nullptr;
            }
            QSqlQuery q(database);
            if (!q.prepare(sql))
                throw VxError(q.lastError().text());
            it = queries.insert(sql, q);
            fresh = true;
        }
        lastSql = sql;
        lastQuery = &*it;
        return *it;
    }
    void Forget(const QString &sql)
    {
        queries.remove(sql);
        lastQuery = nullptr;
        lastSql.clear();
    }
    void Clear()
    {
        queries.clear();
        lastQuery = nullptr;
        lastSql.clear();
        db = QSqlDatabase();
        owner = nullptr;
    }

    QString lastSql;
    QSqlQuery *lastQuery = nullptr; // into queries; reset whenever queries changes
};

// What one generated INSERT, UPDATE or DELETE writes: the columns with their new values and the
// key columns with the values the row is found by (Null: IS NULL). The statement text depends
// only on which columns take part, so it is rendered once per shape and reused with the next
// row's values.
struct CDbTable::WriteRecipe
{
    quint8 kind = StmtKind::Insert;
    std::vector<int> columns;
    QVariantList columnValues;
    std::vector<int> keys;
    QVariantList keyValues;

    QByteArray Shape() const
    {
        QByteArray shape;
        shape.reserve(int(3 + 2 * columns.size() + 3 * keys.size()));
        shape.append(char(kind));
        for (int c : columns)
            shape.append(char(c & 0xFF)).append(char(c >> 8));
        shape.append('\xFF');
        for (size_t i = 0; i < keys.size(); ++i)
            shape.append(char(keys[i] & 0xFF))
                .append(char(keys[i] >> 8))
                .append(Var::isNullOrEmpty(keyValues[qsizetype(i)]) ? 'n' : 'v');
        return shape;
    }

    bool SameShape(const WriteRecipe &other) const
    {
        if (kind != other.kind || columns != other.columns || keys != other.keys)
            return false;
        for (qsizetype i = 0; i < keyValues.size(); ++i)
            if (Var::isNullOrEmpty(keyValues[i]) != Var::isNullOrEmpty(other.keyValues[i]))
                return false;
        return true;
    }

    // The values in the order the rendered statement binds them.
    QVariantList BindValues() const
    {
        QVariantList out;
        out.reserve(columnValues.size() + keyValues.size());
        for (const Variant &v : columnValues)
            out.append(CStmt::BindValue(v));
        for (const Variant &v : keyValues)
            if (!Var::isNullOrEmpty(v))
                out.append(CStmt::BindValue(v));
        return out;
    }
};

// --- construction ----------------------------------------------------------------------------

CDbTable::CDbTable(QObject *parent)
    : CClientDataSet(parent), m_stmt(std::make_unique<CStmt>(StmtKind::Select)),
      m_dataColumns(std::make_unique<CDbTableColumns>()),
      m_prepared(std::make_unique<PreparedCache>()),
      m_calcColumns(std::make_unique<CDbTableColumns>()),
      m_lookupColumns(std::make_unique<CDbTableColumns>()),
      m_listeners(std::make_unique<CDbTableLstEvtMaps>()),
      m_archiveRestriction(QStringLiteral("(DbTableRowArchived = NULL OR DbTableRowArchived = 0)"))
{
    m_sortFields = Var::null();
    m_archiveEnabled = CDbSession::Current()->ArchiveOption();
    try {
        m_traceLevel = GetAppTraceLevel();
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "trace level not readable:" << error.message();
        m_traceLevel = 0;
    }
    InstallEventDispatchers();
}

CDbTable::~CDbTable()
{
    // No hook may run on a half-destroyed object.
    m_destroying = true;
    RemoveEventDispatchers();
    m_internalUpdate = true;
    try {
        Close();
    } catch (...) {
    }
    m_prepared->Clear();
    for (auto &relation : m_relations)
        if (relation->Detail && relation->Detail->m_masterRelation == relation.get())
            relation->Detail->m_masterRelation = nullptr;
    m_relatedTables.clear();
    m_listeners->Clear();
}

std::unique_ptr<CDbTable> CDbTable::CreateForTable(const QString &tableName, bool changeLog,
                                                   bool archive)
{
    auto table = std::make_unique<CDbTable>();
    table->InitForTable(tableName, changeLog, archive);
    return table;
}

void CDbTable::InitForTable(const QString &tableName, bool changeLog, bool archive)
{
    m_changeLogEnabled = changeLog;
    m_archiveEnabled = m_archiveEnabled && archive;
    if (!tableName.isEmpty())
        SetTableName(tableName);
}

void FreeDbTable(std::unique_ptr<CDbTable> &table)
{
    if (!table)
        return;
    table->EmptyTable();
    table->Close();
    table.reset();
}

CSqlConnection *CDbTable::Connection() const
{
    return CDbSession::Current()->Connection();
}

CDriverInfo *CDbTable::Driver() const
{
    return CDbSession::Current()->DriverInfo();
}

// --- registry of table classes -----------------------------------------------------------------

void RegisterDbTableClass(const QString &className, CDbTableFactory factory)
{
    if (className.isEmpty() || !factory)
        return;
    ProcessDbTableClasses().Register(className, std::move(factory));
}

void UnregisterDbTableClass(const QString &className)
{
    ProcessDbTableClasses().Remove(className);
}

bool IsDbTableClassRegistered(const QString &className)
{
    return CDbSession::Current()->TableClasses().Contains(className);
}

std::unique_ptr<CDbTable> CreateDbTableByClassName(const QString &className)
{
    const std::optional<CDbTableFactory> factory =
        CDbSession::Current()->TableClasses().Find(className);
    return factory ? (*factory)() : nullptr;
}

// --- declaration --------------------------------------------------------------------------------

void CDbTable::SetTableName(const QString &name)
{
    if (name.isEmpty())
        return;
    m_tableName = name;

    m_primaryKeys.clear();
    if (CDriverInfo *driver = Driver()) {
        const Variant keys = driver->GetPrimaryKeys(name);
        m_primaryKeys = variantNames(keys);
    }

    readObjectInfo();

    if (m_tableAlias.isEmpty())
        m_tableAlias = name;
    m_writesEnabled = true;
    m_stmt = std::make_unique<CStmt>(StmtKind::Select);
    m_stmt->SetTable(name, m_tableAlias);

    loadDbColumnDefs();

    if (!m_registered) {
        if (CDbTableInstanceMgr *registry = CDbSession::Current()->GetTableInstanceMgr()) {
            registry->RegisterTable(this);
            m_registry = registry;
            m_registered = true;
        }
    }
    decideArchiveActive();
}

void CDbTable::loadDbColumnDefs()
{
    m_dbColumnDefs.clear();
    CSqlConnection *connection = Connection();
    if (!connection || !connection->IsConnected())
        return;
    const QSqlRecord record = connection->Database().record(m_tableName);
    const QList<CDbSchema> schemas = knownSchemas();
    const CDbTableDef *declared = findSchemaTable(schemas, m_tableName);
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        CFieldDef def = CFieldDef::fromSqlField(field);
        if (declared) {
            if (const CDbColumnDef *c = declared->FindColumn(field.name())) {
                def = fieldDefOfSchemaColumn(*c);
                def.name = field.name();
            }
        }
        // A primary key identifies the row even where the catalogue does not call it NOT NULL
        // (SQLite allows that for keys that are not INTEGER PRIMARY KEY).
        for (const QString &key : std::as_const(m_primaryKeys))
            if (key.compare(def.name, Qt::CaseInsensitive) == 0)
                def.required = true;
        m_dbColumnDefs.append(def);
    }
}

bool CDbTable::IsStoredColumn(const QString &name) const
{
    return m_dbColumnDefs.IndexOf(name) >= 0;
}

bool CDbTable::IsExtraColumn(const CField &field) const
{
    // An in-memory table stores what its data columns declare.
    if (m_tableName.isEmpty())
        return field.IsCalculated();
    return !IsStoredColumn(field.FieldName()) && !field.IsLookup() &&
           !m_lookupColumns->Contains(field.FieldName());
}

// --- columns ------------------------------------------------------------------------------------

void CDbTable::AddColumn(const QString &name, CFieldType type, int size, int decimals)
{
    m_dataColumns->Add(name, type, size, decimals);
}

void CDbTable::AddCalcColumn(const QString &name, CFieldType type, int size, int decimals)
{
    m_calcColumns->Add(name, type, size, decimals);
}

void CDbTable::AddLookupColumn(const QString &name, const QString &keyFields,
                               const QString &lookupKeyFields, const QString &resultField,
                               CFieldType type, CClientDataSet *lookupDataSet, int size,
                               int decimals, bool cache)
{
    m_lookupColumns->Add(std::make_unique<CDbTableColumnLookup>(
        name, keyFields, lookupKeyFields, resultField, type, lookupDataSet, size, decimals, cache));
}

void CDbTable::RemoveLookupColumn(const QString &name)
{
    m_lookupColumns->Remove(name);
}

void CDbTable::ClearCalcColumns()
{
    m_calcColumns->Clear();
}

void CDbTable::SetColumnVisible(const QString &name, bool visible)
{
    if (CDbTableColumn *column = m_dataColumns->Find(name))
        column->Visible = visible;
}

void CDbTable::AddColumnLike(const CField &field, const QString &name)
{
    const QString columnName = name.isEmpty() ? field.FieldName() : name;
    if (field.DataType() == CFieldType::Bcd || field.DataType() == CFieldType::FmtBcd)
        m_dataColumns->Add(columnName, field.DataType(), BcdStorageSize, field.Scale());
    else
        m_dataColumns->Add(columnName, field.DataType(), field.Size(), 0);
}

void CDbTable::AddColumnFromDef(const CFieldDef &def, const QString &name)
{
    const QString columnName = name.isEmpty() ? def.name : name;
    if (def.type == CFieldType::Bcd || def.type == CFieldType::FmtBcd)
        m_dataColumns->Add(columnName, def.type, def.precision > 0 ? def.precision : def.size,
                           def.scale);
    else
        m_dataColumns->Add(columnName, def.type, def.size, 0);
}

QString CDbTable::BcdDisplayFormat(int scale)
{
    const int digits = BcdStorageSize - scale;
    QString integer;
    if (digits < 4) {
        integer = QString(qMax(digits - 1, 0), u'#');
    } else {
        // Built from right to left: "0" is the first digit, every third one is preceded by a
        // group separator.
        for (int count = 2; count <= digits; ++count) {
            integer.prepend(u'#');
            if (count % 3 == 0 && count < digits)
                integer.prepend(u',');
        }
    }
    QString format = integer + u'0';
    if (scale > 0)
        format += u'.' + QString(scale, u'0');
    return format;
}

CFieldDef CDbTable::fieldDefOfColumn(const CDbTableColumn &column) const
{
    CFieldDef d(column.Name, column.FieldType);
    if (FieldTypes::isFixedPoint(column.FieldType) && column.FieldType != CFieldType::Currency) {
        int precision = column.Size;
        if (precision < 1 || precision > 32)
            precision = 32;
        d.size = precision;
        d.precision = precision;
        d.scale = column.Decimals;
        d.displayFormat = BcdDisplayFormat(column.Decimals);
    } else {
        d.size = column.Size;
        d.scale = column.Decimals;
    }
    d.required = column.Required;
    d.visible = column.Visible;
    d.displayLabel = column.Name;
    if (const auto *lookup = dynamic_cast<const CDbTableColumnLookup *>(&column)) {
        d.kind = CFieldKind::Lookup;
        d.keyFields = lookup->KeyFields;
        d.lookupKeyFields = lookup->LookupKeyFields;
        d.lookupResultField = lookup->ResultField;
        d.lookupDataSet = lookup->LookupDataSet;
        d.lookupCache = lookup->Cache;
    } else if (m_calcColumns->Contains(column.Name)) {
        d.kind = CFieldKind::Calculated;
    }
    return d;
}

CFieldDefs CDbTable::fieldDefsFromColumns() const
{
    CFieldDefs defs;
    for (const auto &column : *m_dataColumns) {
        // Calculated and lookup columns appended to the data columns at opening take their
        // declared definition.
        const CDbTableColumn *declared = m_lookupColumns->Find(column->Name);
        if (!declared)
            declared = m_calcColumns->Find(column->Name);
        if (declared && declared != column.get()) {
            CFieldDef d = fieldDefOfColumn(*declared);
            d.required = false;
            defs.append(d);
        } else {
            defs.append(fieldDefOfColumn(*column));
        }
    }
    // Declared columns the data columns do not carry (in-memory tables).
    for (const auto &column : *m_calcColumns)
        if (defs.IndexOf(column->Name) < 0)
            defs.append(fieldDefOfColumn(*column));
    for (const auto &column : *m_lookupColumns)
        if (defs.IndexOf(column->Name) < 0)
            defs.append(fieldDefOfColumn(*column));
    if (m_implicitKey && defs.IndexOf(ImplicitKeyName) < 0) {
        CFieldDef d(ImplicitKeyName, CFieldType::Integer);
        d.visible = false;
        defs.prepend(d);
    }
    return defs;
}

void CDbTable::CreateDataSetFromColumns()
{
    CDbTableInternalUpdate internal(*this);
    Close();
    SetFieldDefs(fieldDefsFromColumns());
    CreateDataSet();
}

std::unique_ptr<CDbTable> CDbTable::CloneTable(CDbTable &source, bool copyRows,
                                               bool copyFieldProperties)
{
    auto clone = std::make_unique<CDbTable>();
    CopyColumns(source, *clone);
    if (copyRows)
        CopyRows(source, *clone);
    if (copyFieldProperties) {
        for (int i = 0; i < clone->FieldCount(); ++i) {
            CField *target = clone->Field(i);
            if (const CField *f = source.FindField(target->FieldName())) {
                target->SetRequired(f->Required());
                target->SetReadOnly(f->ReadOnly());
                target->SetVisible(f->Visible());
            }
        }
    }
    return clone;
}

void CDbTable::CopyColumns(const CDbTable &source, CDbTable &target)
{
    target.m_dataColumns->Clear();
    target.m_calcColumns->Clear();
    target.m_lookupColumns->Clear();
    for (const auto &c : *source.m_dataColumns) {
        // Calculated and lookup columns that opening appended are copied as what they are.
        if (source.m_calcColumns->Contains(c->Name) || source.m_lookupColumns->Contains(c->Name))
            continue;
        target.m_dataColumns->Add(c->Name, c->FieldType, c->Size, c->Decimals);
    }
    for (const auto &c : *source.m_calcColumns)
        target.m_calcColumns->Add(c->Name, c->FieldType, c->Size, c->Decimals);
    for (const auto &c : *source.m_lookupColumns) {
        const auto *l = static_cast<const CDbTableColumnLookup *>(c.get());
        target.m_lookupColumns->Add(std::make_unique<CDbTableColumnLookup>(
            l->Name, l->KeyFields, l->LookupKeyFields, l->ResultField, l->FieldType,
            l->LookupDataSet, l->Size, l->Decimals, false));
    }
    target.CreateDataSetFromColumns();
}

void CDbTable::CopyRows(CDbTable &source, CDbTable &target)
{
    CDbTableDataSafe safe;
    source.saveRows(safe);
    target.restoreRows(safe);
}

void CDbTable::saveRows(CDbTableDataSafe &safe) const
{
    safe.Clear();
    safe.Rows = CClientDataSet::CopyRows();
    safe.RecNo = RecNo();
    safe.Filtered = !Filter().isEmpty();
    QStringList required, readOnly;
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (f->Required())
            required << f->FieldName();
        if (f->ReadOnly())
            readOnly << f->FieldName();
    }
    safe.RequiredFields = required.join(u';');
    safe.ReadOnlyFields = readOnly.join(u';');
    safe.Saved = true;
}

void CDbTable::restoreRows(CDbTableDataSafe &safe)
{
    if (!safe.Saved)
        return;
    {
        CDbTableInternalUpdate internal(*this);
        if (IsEditing())
            Cancel();
        if (!m_tableName.isEmpty()) {
            LoadFieldDefs();
        } else if (!Active()) {
            CreateDataSetFromColumns();
        }
        RestoreRows(safe.Rows);
        const QStringList required = safe.RequiredFields.split(u';', Qt::SkipEmptyParts);
        const QStringList readOnly = safe.ReadOnlyFields.split(u';', Qt::SkipEmptyParts);
        for (int i = 0; i < FieldCount(); ++i) {
            CField *f = Field(i);
            f->SetRequired(required.contains(f->FieldName(), Qt::CaseInsensitive));
            f->SetReadOnly(readOnly.contains(f->FieldName(), Qt::CaseInsensitive));
        }
        if (safe.RecNo > 0 && safe.RecNo <= RecordCount())
            SetRecNo(safe.RecNo);
    }
    safe.Clear();
}

// --- opening and reading ------------------------------------------------------------------------

std::unique_ptr<CStmt> CDbTable::selectStatement(bool forFieldDefs)
{
    std::unique_ptr<CStmt> archiveStmt;
    if (CDbTableInstanceMgr *registry = CDbSession::Current()->GetTableInstanceMgr())
        registry->GetArchiveFilterStmt(this, archiveStmt);
    m_archiveActive = archiveStmt != nullptr;

    std::unique_ptr<CStmt> copy = m_stmt->Copy();
    copy->GetParams().AssignValues(m_stmt->GetParams());
    if (forFieldDefs) {
        copy->ClearConditions(true);
        copy->ClearSort();
    } else if (m_masterRelation && !m_noMasterConditions) {
        AddMasterConditions(*copy);
        SetMasterParams(copy->GetParams());
    }
    if (archiveStmt)
        addArchiveColumns(*copy, std::move(archiveStmt));
    return copy;
}

QSqlQuery CDbTable::runSelect(CStmt &select, bool noRows)
{
    CStmtBoundSql bound = select.GetBoundSql();
    if (noRows) {
        // Only the result's structure is wanted; the server answers this without reading a
        // row on every database the program supports.
        bound.sql = QStringLiteral("SELECT * FROM (") + bound.sql +
                    QStringLiteral(") vx_fielddefs WHERE 1 = 0");
    }
    CSqlConnection *connection = Connection();
    if (!connection || !connection->IsConnected())
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));

    QElapsedTimer timer;
    if (m_traceLevel >= 1) {
        traceQuietly(traceTextOfBound(bound));
        timer.start();
    }
    QSqlQuery query(connection->Database());
    query.setForwardOnly(true);
    bool ok;
    if (bound.values.isEmpty()) {
        ok = query.exec(bound.sql);
    } else {
        ok = query.prepare(bound.sql);
        if (ok) {
            for (qsizetype i = 0; i < bound.values.size(); ++i)
                query.bindValue(int(i), bound.values[i]);
            ok = query.exec();
        }
    }
    if (!ok) {
        const QString message = query.lastError().text();
        traceQuietly(message + QStringLiteral("\r\n") +
                     (m_traceLevel >= 1 ? traceTextOfBound(bound) : bound.sql));
        throw VxError(message);
    }
    m_openTime = QDateTime::currentMSecsSinceEpoch();
    if (m_traceLevel >= 1)
        traceQuietly(FormatTraceTime(timer.elapsed()));
    return query;
}

void CDbTable::rebuildColumns(const QSqlRecord &record)
{
    m_dataColumns->Clear();
    if (m_implicitKey) {
        CDbTableColumn *key = m_dataColumns->Add(ImplicitKeyName, CFieldType::Integer);
        key->Visible = false;
    }
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const QString name = field.name();
        CFieldDef def;
        if (const CFieldDef *stored = m_dbColumnDefs.Find(name)) {
            def = *stored;
        } else {
            def = CFieldDef::fromSqlField(field);
            def.required = false; // extra columns are never written
            // A column of a joined table: its declared type where a schema declares it.
            if (const CStmtAttribute *a = m_stmt->FindAttribute(name)) {
                if (a->IsSingle(StmtItemKind::Column)) {
                    const CStmtAttributeItem *item = a->Item(0);
                    if (const CStmtTable *t = m_stmt->FindTable(item->TableAlias(), true)) {
                        CFieldDef declared;
                        if (schemaColumnDef(t->TableName(), item->Value().toString(), declared)) {
                            declared.name = name;
                            declared.required = false;
                            def = declared;
                        }
                    }
                }
            }
        }
        int size = def.size;
        int decimals = 0;
        if (def.type == CFieldType::Bcd || def.type == CFieldType::FmtBcd) {
            size = def.precision > 0 ? def.precision : def.size;
            decimals = def.scale;
        }
        CDbTableColumn *column = m_dataColumns->Add(name, def.type, size, decimals);
        column->Required = def.required;
    }
    for (const auto &c : *m_calcColumns)
        m_dataColumns->Add(c->Name, c->FieldType, c->Size, c->Decimals);
    for (const auto &c : *m_lookupColumns)
        m_dataColumns->Add(c->Name, c->FieldType, c->Size, c->Decimals);
}

void CDbTable::OpenCursor()
{
    if (m_tableName.isEmpty() || m_queryMode || m_internalUpdate || m_writing) {
        if ((FieldDefs().isEmpty() || FieldCount() == 0) && !m_dataColumns->IsEmpty())
            SetFieldDefs(fieldDefsFromColumns());
        CClientDataSet::OpenCursor();
        return;
    }

    std::unique_ptr<CStmt> select = selectStatement(false);
    QSqlQuery query = runSelect(*select, false);
    rebuildColumns(query.record());
    SetFieldDefs(fieldDefsFromColumns());
    CClientDataSet::OpenCursor();
    applyReadOnlyFlags();
    LoadFromQuery(query);
    query.finish();
    numberImplicitKey();
}

void CDbTable::numberImplicitKey()
{
    if (!m_implicitKey)
        return;
    const int field = FieldIndex(ImplicitKeyName);
    if (field < 0)
        return;
    for (int row = 0; row < StoredRowCount(); ++row)
        SetStoredValue(row, field, qint64(row + 1));
}

void CDbTable::applyReadOnlyFlags()
{
    const CStmtTable *main = m_stmt ? m_stmt->Table() : nullptr;
    if (!main)
        return;
    const QString mainAlias = main->Alias();
    for (int i = 0; i < FieldCount(); ++i) {
        CField *f = Field(i);
        bool readOnly;
        if (const CStmtAttribute *a = m_stmt->FindAttribute(f->FieldName())) {
            readOnly = a->ItemCount() != 1 || a->Item(0)->ItemKind() != StmtItemKind::Column ||
                       a->Item(0)->TableAlias().compare(mainAlias, Qt::CaseInsensitive) != 0;
        } else {
            readOnly = f->IsCalculated() || IsExtraColumn(*f);
        }
        if (f->FieldName() == ImplicitKeyName)
            readOnly = false;
        f->SetReadOnly(readOnly);
        // A required column that the statement fills from elsewhere cannot be entered.
        if (readOnly && f->Required())
            f->SetRequired(false);
    }
}

void CDbTable::Reopen()
{
    if (Active() && !m_internalUpdate)
        Close();
    Open();
}

void CDbTable::ClearConditions()
{
    m_stmt->ClearConditions(false);
}

void CDbTable::ResetStatement()
{
    m_stmt->Clear();
    if (!m_tableName.isEmpty())
        m_stmt->SetTable(m_tableName, m_tableAlias);
}

void CDbTable::ResetAndReopen()
{
    EmptyTable();
    ResetStatement();
    m_sorted = false;
    m_sortFields = Var::null();
    Reopen();
}

void CDbTable::SelectAllColumns(bool withBlobs)
{
    if (FieldCount() == 0)
        LoadFieldDefs();
    const QString alias = m_stmt->Table() ? m_stmt->Table()->Alias() : m_tableAlias;
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (f->IsBlob() && !withBlobs)
            continue;
        if (f->IsLookup() || IsExtraColumn(*f))
            continue;
        if (m_stmt->FindAttribute(f->FieldName()))
            continue;
        m_stmt->AddAttribute(f->FieldName())->AddItem(StmtItemKind::Column, alias, f->FieldName());
    }
}

void CDbTable::LoadFieldDefs()
{
    if (!m_stmt || !m_stmt->Table() || m_tableName.isEmpty())
        return;
    std::unique_ptr<CStmt> select = selectStatement(true);
    QSqlQuery query = runSelect(*select, true);
    const QSqlRecord record = query.record();
    query.finish();
    CDbTableInternalUpdate internal(*this);
    Close();
    rebuildColumns(record);
    SetFieldDefs(fieldDefsFromColumns());
    CreateDataSet();
    applyReadOnlyFlags();
}

void CDbTable::RefreshRecord(const QString &keyNames, bool notify)
{
    if (!m_stmt || !m_stmt->Table() || !Active() || IsEditing() || m_tableName.isEmpty() ||
        IsEmpty())
        return;
    std::unique_ptr<CStmt> select = m_stmt->Copy();
    select->GetParams().AssignValues(m_stmt->GetParams());
    select->ClearConditions(true);
    const bool hasAttributes = !select->Attributes().empty();
    bool first = true;
    for (const QString &raw : keyNames.split(u';', Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        const CField *f = FindField(name);
        if (!f || IsExtraColumn(*f) || f->IsBlob())
            continue;
        if (!select->FindAttribute(name)) {
            QString alias = m_stmt->GetAttributeTableAlias(name);
            if (alias.isEmpty())
                alias = m_stmt->Table()->Alias();
            select->AddAttribute(name, !hasAttributes)->AddItem(StmtItemKind::Column, alias, name);
        }
        if (!first)
            select->AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        first = false;
        const Variant value = f->Value();
        if (Var::isNullOrEmpty(value)) {
            select->AddCondition(name, QString(), QString(), StmtCondKind::IsNull);
        } else {
            select->AddAttribute(ValPrefix + name, true)
                ->AddItem(StmtItemKind::Literal, QString(), value);
            select->AddCondition(name, QStringLiteral("="), ValPrefix + name);
        }
    }
    {
        std::unique_ptr<CStmt> archiveStmt;
        if (CDbTableInstanceMgr *registry = CDbSession::Current()->GetTableInstanceMgr())
            registry->GetArchiveFilterStmt(this, archiveStmt);
        if (archiveStmt)
            addArchiveColumns(*select, std::move(archiveStmt));
    }
    QSqlQuery query = runSelect(*select, false);
    if (query.next()) {
        const QSqlRecord record = query.record();
        CDbTableInternalUpdate internal(*this);
        Edit();
        for (int c = 0; c < record.count(); ++c) {
            const int field = FieldIndex(record.fieldName(c));
            if (field >= 0 && Field(field)->FieldKind() == CFieldKind::Data)
                SetFieldValueSilently(field, query.value(c));
        }
        CClientDataSet::Post(); // re-reading a row keeps the sort order
    }
    query.finish();
    if (notify)
        CurrentRecordChanged();
}

void CDbTable::EmptyTable()
{
    if (IsEditing()) {
        CDbTableInternalUpdate internal(*this);
        Cancel();
    }
    EmptyDataSet();
    if (m_tableName.isEmpty() && Active()) {
        Close();
        Open();
    }
}

Variant CDbTable::GetFieldValues(const QString &fieldName, bool ignoreFilter) const
{
    const int field = FieldIndex(fieldName);
    if (field < 0 || StoredRowCount() == 0)
        return Var::null();
    const QVariantList values = ColumnValues(field, ignoreFilter);
    if (values.isEmpty())
        return Var::null();
    return values;
}

void CDbTable::RecalcFields()
{
    if (!m_calcColumns->IsEmpty() && Active())
        RecalcCurrent();
}

QString CDbTable::FormatTraceTime(qint64 elapsedMs)
{
    const qint64 seconds = elapsedMs / 1000;
    return QStringLiteral("Time=%1:%2:%3 min.")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(elapsedMs % 1000, 3, 10, QLatin1Char('0'));
}

int CDbTable::ExecuteStatement(const CStmtBoundSql &bound, const QString &traceText)
{
    return runStatement(
        bound.sql,
        [&bound](QSqlQuery &query) {
            for (qsizetype i = 0; i < bound.values.size(); ++i)
                query.bindValue(int(i), bound.values[i]);
        },
        traceText);
}

int CDbTable::runStatement(const QString &sql, const std::function<void(QSqlQuery &)> &bind,
                           const QString &traceText)
{
    if (sql.isEmpty())
        return 0;
    CSqlConnection *connection = Connection();
    if (!connection)
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    QElapsedTimer timer;
    if (m_traceLevel >= 1) {
        traceQuietly(traceText);
        timer.start();
    }
    int affected = -1;
    try {
        for (int attempt = 0;; ++attempt) {
            bool fresh = false;
            QSqlQuery &query = m_prepared->Query(*connection, sql, fresh);
            bind(query);
            if (query.exec()) {
                affected = query.numRowsAffected();
                break;
            }
            const QString message = query.lastError().text();
            // A statement prepared before the connection was closed and opened again is no
            // longer valid on the server: prepared afresh, it runs once more. A statement
            // that failed has changed nothing.
            m_prepared->Forget(sql);
            if (fresh || attempt > 0)
                throw VxError(message);
        }
    } catch (const VxError &error) {
        // Always traced, whatever the level; the values only when tracing is on, since they
        // may be personal data.
        traceQuietly(error.message() + QStringLiteral("\r\n") +
                     (m_traceLevel >= 1 ? traceText : sql));
        qCWarning(lcSql).noquote() << "statement failed:" << error.message();
        throw;
    }
    if (m_traceLevel >= 1)
        traceQuietly(FormatTraceTime(timer.elapsed()));
    return affected;
}

// --- events -------------------------------------------------------------------------------------
//
// Every own handler: guard; steps before the hook; the virtual hook; the handlers bound by the
// event's name, group by group; steps after. While the dispatchers are taken off (WM_DBFORMLINK
// 1) or a handler was assigned to the event directly, the platform's plain handling runs
// instead: the assigned handler replaces the table's own.

void CDbTable::callListeners(const QString &eventName)
{
    m_listeners->CallEvent(eventName, CDataSetEventArgs::Notify(*this));
}

void CDbTable::DoBeforeOpen()
{
    if (!m_dispatchersInstalled || Events().BeforeOpen)
        return CClientDataSet::DoBeforeOpen();
    if (m_queryMode || m_internalUpdate)
        return;
    BeforeOpenHook();
    callListeners(EvBeforeOpen);
}

void CDbTable::DoAfterOpen()
{
    if (!m_dispatchersInstalled || Events().AfterOpen)
        return CClientDataSet::DoAfterOpen();
    if (m_queryMode || m_internalUpdate)
        return;
    {
        CDbTableInternalUpdate internal(*this);
        First();
        const CObjectInfoMgr *info = CDbSession::Current()->GetObjectInfoMgr();
        ShowArchivedRows(info && info->HasOption(CObjectInfoMgr::OptShowArchived), false);
    }
    CurrentRecordChanged();
    AfterOpenHook();
    callListeners(EvAfterOpen);
}

void CDbTable::DoBeforeClose()
{
    if (!m_dispatchersInstalled || Events().BeforeClose)
        return CClientDataSet::DoBeforeClose();
    BeforeCloseHook();
    callListeners(EvBeforeClose);
}

void CDbTable::DoAfterClose()
{
    if (!m_dispatchersInstalled || Events().AfterClose)
        return CClientDataSet::DoAfterClose();
    if (m_internalUpdate)
        return;
    AfterCloseHook();
    callListeners(EvAfterClose);
}

void CDbTable::DoBeforeInsert()
{
    if (!m_dispatchersInstalled || Events().BeforeInsert)
        return CClientDataSet::DoBeforeInsert();
    if (!m_internalUpdate && !IsAllowed(DbTableAction::Insert))
        throw VxAbort();
    if (m_queryMode || m_internalUpdate)
        return;
    m_positionBeforeInsert = RecordCount() > 0 ? GetBookmark() : CBookmark();
    m_editStartValues.reset(); // an insert has no values at edit start
    BeforeInsertHook();
    callListeners(EvBeforeInsert);
    m_scrollAllowed = true;
}

void CDbTable::DoAfterInsert()
{
    if (!m_dispatchersInstalled || Events().AfterInsert)
        return CClientDataSet::DoAfterInsert();
    if (m_queryMode || m_internalUpdate)
        return;
    CurrentRecordChanged();
    AfterInsertHook();
    callListeners(EvAfterInsert);
    m_scrollAllowed = false;
}

void CDbTable::DoBeforeEdit()
{
    if (!m_dispatchersInstalled || Events().BeforeEdit)
        return CClientDataSet::DoBeforeEdit();
    if (m_internalUpdate)
        return;
    if (!IsAllowed(DbTableAction::Edit) || currentRowArchived())
        throw VxAbort();
    auto values = std::make_unique<CDbTableFieldValues>();
    TakeSnapshot(*values);
    m_editStartValues = std::move(values);
    BeforeEditHook();
    callListeners(EvBeforeEdit);
}

void CDbTable::DoAfterEdit()
{
    if (!m_dispatchersInstalled || Events().AfterEdit)
        return CClientDataSet::DoAfterEdit();
    if (m_internalUpdate)
        return;
    AfterEditHook();
    callListeners(EvAfterEdit);
}

void CDbTable::DoBeforePost()
{
    if (!m_dispatchersInstalled || Events().BeforePost)
        return CClientDataSet::DoBeforePost();
    if (m_internalUpdate)
        return;
    m_positionBeforeInsert = CBookmark();
    BeforePostHook();
    callListeners(EvBeforePost);
    if (!m_writing && IsEditing()) {
        m_statementCached = false;
        // The server must not see a row the data set would refuse afterwards.
        CheckRequiredFields();
        WriteRecord();
    }
}

void CDbTable::DoAfterPost()
{
    if (!m_dispatchersInstalled || Events().AfterPost)
        return CClientDataSet::DoAfterPost();
    if (m_internalUpdate)
        return;
    if (RecNo() > 0)
        CurrentRecordChanged();
    AfterPostHook();
    callListeners(EvAfterPost);
}

void CDbTable::DoBeforeCancel()
{
    if (!m_dispatchersInstalled || Events().BeforeCancel)
        return CClientDataSet::DoBeforeCancel();
    if (m_queryMode || m_internalUpdate)
        return;
    BeforeCancelHook();
    callListeners(EvBeforeCancel);
    m_scrollAllowed = true;
    m_returning = m_positionBeforeInsert.IsValid();
}

void CDbTable::DoAfterCancel()
{
    if (!m_dispatchersInstalled || Events().AfterCancel)
        return CClientDataSet::DoAfterCancel();
    if (m_queryMode || m_internalUpdate)
        return;
    if (m_positionBeforeInsert.IsValid() && !IsEditing()) {
        const CBookmark position = m_positionBeforeInsert;
        m_positionBeforeInsert = CBookmark();
        if (BookmarkValid(position) && GetBookmark() != position)
            GotoBookmark(position);
        m_returning = false;
    }
    CurrentRecordChanged();
    AfterCancelHook();
    callListeners(EvAfterCancel);
    m_scrollAllowed = false;
}

void CDbTable::DoBeforeDelete()
{
    if (!m_dispatchersInstalled || Events().BeforeDelete)
        return CClientDataSet::DoBeforeDelete();
    if (!m_internalUpdate) {
        if (!IsAllowed(DbTableAction::Delete) || currentRowArchived())
            throw VxAbort();
        BeforeDeleteHook();
        callListeners(EvBeforeDelete);
    }
    m_scrollAllowed = true;
    try {
        writeDelete();
    } catch (...) {
        m_scrollAllowed = false;
        throw;
    }
}

void CDbTable::DoAfterDelete()
{
    if (!m_dispatchersInstalled || Events().AfterDelete)
        return CClientDataSet::DoAfterDelete();
    if (m_internalUpdate)
        return;
    CurrentRecordChanged();
    AfterDeleteHook();
    callListeners(EvAfterDelete);
    m_scrollAllowed = false;
}

void CDbTable::DoBeforeScroll()
{
    if (!m_dispatchersInstalled || Events().BeforeScroll)
        return CClientDataSet::DoBeforeScroll();
    const bool navigate = IsAllowed(DbTableAction::Navigate);
    if (!m_scrollAllowed && !m_internalUpdate && !navigate && !m_queryMode)
        throw VxAbort();
    if (m_internalUpdate || !navigate)
        return;
    BeforeScrollHook();
    callListeners(EvBeforeScroll);
}

void CDbTable::DoAfterScroll()
{
    if (!m_dispatchersInstalled || Events().AfterScroll)
        return CClientDataSet::DoAfterScroll();
    if (m_internalUpdate)
        return;
    if (State() == CDataSetState::Browse)
        CurrentRecordChanged();
    AfterScrollHook();
    callListeners(EvAfterScroll);
}

void CDbTable::DoAfterRefresh()
{
    if (!m_dispatchersInstalled || Events().AfterRefresh)
        return CClientDataSet::DoAfterRefresh();
    AfterRefreshHook();
    callListeners(EvAfterRefresh);
}

void CDbTable::DoOnNewRecord()
{
    if (!m_dispatchersInstalled || Events().OnNewRecord)
        return CClientDataSet::DoOnNewRecord();
    OnNewRecordHook();
    callListeners(EvOnNewRecord);
}

void CDbTable::DoOnCalcFields()
{
    if (!m_dispatchersInstalled || Events().OnCalcFields)
        return CClientDataSet::DoOnCalcFields();
    if (m_calcColumns->IsEmpty())
        return;
    OnCalcFieldsHook();
    callListeners(EvOnCalcFields);
}

bool CDbTable::UsesFilterRecord() const
{
    if (!m_dispatchersInstalled || const_cast<CDbTable *>(this)->Events().OnFilterRecord)
        return CClientDataSet::UsesFilterRecord();
    return true;
}

void CDbTable::DoOnFilterRecord(bool &accept)
{
    if (!m_dispatchersInstalled || Events().OnFilterRecord)
        return CClientDataSet::DoOnFilterRecord(accept);
    OnFilterRecordHook(accept);
    m_listeners->CallEvent(EvOnFilterRecord, CDataSetEventArgs::Filter(*this, accept));
}

void CDbTable::DoOnPostError(const VxError &error, CDataAction &action)
{
    if (!m_dispatchersInstalled || Events().OnPostError)
        return CClientDataSet::DoOnPostError(error, action);
    // The statement of a post that failed afterwards must not run at commit.
    if (m_statementCached && m_inTransaction && !m_transactionCache.empty()) {
        m_transactionCache.pop_back();
        m_statementCached = false;
    }
    OnPostErrorHook(error, action);
    m_listeners->CallEvent(EvOnPostError, CDataSetEventArgs::Error(*this, error, action));
}

void CDbTable::DoOnEditError(const VxError &error, CDataAction &action)
{
    if (!m_dispatchersInstalled || Events().OnEditError)
        return CClientDataSet::DoOnEditError(error, action);
    OnEditErrorHook(error, action);
    m_listeners->CallEvent(EvOnEditError, CDataSetEventArgs::Error(*this, error, action));
}

void CDbTable::DoOnDeleteError(const VxError &error, CDataAction &action)
{
    if (!m_dispatchersInstalled || Events().OnDeleteError)
        return CClientDataSet::DoOnDeleteError(error, action);
    OnDeleteErrorHook(error, action);
    m_listeners->CallEvent(EvOnDeleteError, CDataSetEventArgs::Error(*this, error, action));
}

void CDbTable::DataEvent(CDataEvent event, int info)
{
    CClientDataSet::DataEvent(event, info);
    if ((event == CDataEvent::DataSetChange || event == CDataEvent::LayoutChange) &&
        !ControlsDisabled())
        DoControlsEnabled();
}

void CDbTable::InstallEventDispatchers(QObject *owner)
{
    CDataSetEvents &ev = Events();
    auto take = [this, owner](const QString &name, auto &handler, quint8 kind) {
        if (handler) {
            m_listeners->AddListener(name, CDataSetEventHandler(owner, std::move(handler)), kind);
            handler = nullptr;
        }
    };
    using K = decltype(DataSetEventKind::Notify);
    take(EvOnFilterRecord, ev.OnFilterRecord, K(DataSetEventKind::Filter));
    take(EvAfterCancel, ev.AfterCancel, K(DataSetEventKind::Notify));
    take(EvAfterClose, ev.AfterClose, K(DataSetEventKind::Notify));
    take(EvAfterDelete, ev.AfterDelete, K(DataSetEventKind::Notify));
    take(EvAfterEdit, ev.AfterEdit, K(DataSetEventKind::Notify));
    take(EvAfterInsert, ev.AfterInsert, K(DataSetEventKind::Notify));
    take(EvAfterOpen, ev.AfterOpen, K(DataSetEventKind::Notify));
    take(EvAfterPost, ev.AfterPost, K(DataSetEventKind::Notify));
    take(EvAfterRefresh, ev.AfterRefresh, K(DataSetEventKind::Notify));
    take(EvAfterScroll, ev.AfterScroll, K(DataSetEventKind::Notify));
    take(EvBeforeCancel, ev.BeforeCancel, K(DataSetEventKind::Notify));
    take(EvBeforeClose, ev.BeforeClose, K(DataSetEventKind::Notify));
    take(EvBeforeDelete, ev.BeforeDelete, K(DataSetEventKind::Notify));
    take(EvBeforeEdit, ev.BeforeEdit, K(DataSetEventKind::Notify));
    take(EvBeforeInsert, ev.BeforeInsert, K(DataSetEventKind::Notify));
    take(EvBeforeOpen, ev.BeforeOpen, K(DataSetEventKind::Notify));
    take(EvBeforePost, ev.BeforePost, K(DataSetEventKind::Notify));
    take(EvBeforeScroll, ev.BeforeScroll, K(DataSetEventKind::Notify));
    take(EvOnCalcFields, ev.OnCalcFields, K(DataSetEventKind::Notify));
    take(EvOnDeleteError, ev.OnDeleteError, K(DataSetEventKind::Error));
    take(EvOnEditError, ev.OnEditError, K(DataSetEventKind::Error));
    take(EvOnNewRecord, ev.OnNewRecord, K(DataSetEventKind::Notify));
    take(EvOnPostError, ev.OnPostError, K(DataSetEventKind::Error));
    m_dispatchersInstalled = true;
}

void CDbTable::RemoveEventDispatchers()
{
    m_dispatchersInstalled = false;
}

void CDbTable::WMDbFormLink(int wParam, QObject *lParam)
{
    switch (wParam) {
    case 1:
        RemoveEventDispatchers();
        break;
    case 2:
        InstallEventDispatchers(lParam);
        break;
    case 3:
        m_listeners->RemoveListener(lParam);
        break;
    default:
        break;
    }
}

bool CDbTable::event(QEvent *e)
{
    if (e->type() == WindowMessageType(WM_DBACTION)) {
        auto *action = dynamic_cast<CDbActionEvent *>(e);
        if (action && (action->Mode() == DbActionMode::Execute ||
                       action->Mode() == DbActionMode::Ask)) {
            WMDbAction(*action);
            return true;
        }
    } else if (e->type() == WindowMessageType(WM_DBDESCRIPTION)) {
        if (auto *description = dynamic_cast<CDbDescriptionEvent *>(e)) {
            WMDbDescription(*description);
            return true;
        }
    }
    if (e->type() == WindowMessageType(WM_DBFORMLINK)) {
        if (auto *link = dynamic_cast<CDbFormLinkEvent *>(e)) {
            if (link->WParam() >= 1 && link->WParam() <= 3) {
                WMDbFormLink(link->WParam(), link->LParam());
                return true;
            }
        }
    }
    return CClientDataSet::event(e);
}

// --- fields -------------------------------------------------------------------------------------

void CDbTable::DoFieldValidate(CField &field)
{
    if (!m_internalUpdate) {
        checkArchivedMaster(field);
        FieldValidateHook(field);
    }
    CClientDataSet::DoFieldValidate(field);
}

void CDbTable::DoFieldChange(CField &field)
{
    if (!m_internalUpdate && !m_queryMode) {
        const size_t index = size_t(field.Index());
        Variant value = field.Value();
        // Fields created after the snapshot was taken have no earlier value: Null.
        const Variant null = Var::null();
        const Variant &old = index < m_currentRow.size() ? m_currentRow[index] : null;
        if (rowValueDiffers(old, value)) {
            FieldChangedHook(field);
            if (index < m_currentRow.size())
                m_currentRow[index] = std::move(value);
        }
    }
    CClientDataSet::DoFieldChange(field);
}

void CDbTable::DoFieldSetText(CField &field, QString &text, bool &handled)
{
    if (!m_internalUpdate) {
        switch (field.DataType()) {
        case CFieldType::Date:
            text = NormalizeDateText(text);
            break;
        case CFieldType::DateTime:
        case CFieldType::TimeStamp:
            text = NormalizeDateTimeText(text);
            break;
        case CFieldType::Time:
            text = NormalizeTimeText(text);
            break;
        case CFieldType::Bcd:
        case CFieldType::FmtBcd:
            text.remove(CFormatSettings::german().thousandSeparator);
            break;
        default:
            break;
        }
        FieldSetTextHook(field, text);
    }
    CClientDataSet::DoFieldSetText(field, text, handled);
    if (!handled && field.Required() && text.isEmpty()) {
        // An emptied required field is Null, so that the required check catches it, not an
        // empty text that the server would take.
        field.SetValue(Var::null());
        handled = true;
    }
}

// --- writing ------------------------------------------------------------------------------------

bool CDbTable::currentRowArchived() const
{
    if (!m_archiveActive)
        return false;
    const CField *f = FindField(ArchivedColumn);
    if (!f)
        return false;
    const Variant v = f->Value();
    return !Var::isNullOrEmpty(v) && Var::toInt64(v) != 0;
}

// What a field is for writing, kept per field list: the columns only change when the fields
// are created anew, while read-only and required flags may change at any time and are read
// directly.
const std::vector<quint8> &CDbTable::fieldFlags() const
{
    const int n = FieldCount();
    bool valid = int(m_flagFields.size()) == n;
    for (int i = 0; valid && i < n; ++i)
        valid =
            m_flagFields[size_t(i)] == Field(i) && m_flagNames[size_t(i)] == Field(i)->FieldName();
    if (!valid) {
        m_flagFields.clear();
        m_flagNames.clear();
        m_fieldFlags.clear();
        for (int i = 0; i < n; ++i) {
            const CField *f = Field(i);
            quint8 flags = 0;
            if (!f->IsLookup() && !IsExtraColumn(*f)) {
                flags |= f->IsBlob() ? FlagBlob : FlagWritable;
            }
            m_flagFields.push_back(f);
            m_flagNames.push_back(f->FieldName());
            m_fieldFlags.push_back(flags);
        }
    }
    return m_fieldFlags;
}

bool CDbTable::isWriteKey(const CField &field) const
{
    return (fieldFlags()[size_t(field.Index())] & FlagWritable) && field.CanModify() &&
           field.Required();
}

bool CDbTable::hasBlobFields() const
{
    const std::vector<quint8> &flags = fieldFlags();
    for (int i = 0; i < FieldCount(); ++i)
        if ((flags[size_t(i)] & FlagBlob) && Field(i)->CanModify())
            return true;
    return false;
}

QString CDbTable::LastStatementText() const
{
    std::unique_ptr<CStmt> built;
    CStmt *stmt = m_lastStmt.get();
    if (!stmt && m_lastWrite) {
        built = buildWriteStmt(*m_lastWrite);
        stmt = built.get();
    }
    if (!stmt)
        return QString();
    QString text = stmt->GetSQL();
    CStmt::ReplaceParams(stmt->GetParams(), text);
    return text;
}

void CDbTable::WriteRecord()
{
    if (m_tableName.isEmpty())
        return;
    const bool wasWriting = m_writing;
    m_writing = true;
    try {
        switch (State()) {
        case CDataSetState::Edit:
            writeUpdate();
            break;
        case CDataSetState::Insert:
            writeInsert();
            break;
        default: {
            std::unique_ptr<CStmt> select = selectStatement(false);
            runSelect(*select, true).finish();
            break;
        }
        }
    } catch (...) {
        m_writing = wasWriting;
        throw;
    }
    m_writing = wasWriting;
}

// The key columns of an UPDATE or DELETE: every column that identifies the row as the table's
// optimistic check sees it (all non-blob NOT NULL columns), with its value at edit start
// (UPDATE) or its current value (DELETE).
void CDbTable::collectWriteKeys(WriteRecipe &recipe, bool useEditStart) const
{
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (!isWriteKey(*f))
            continue;
        Variant old = f->Value();
        if (useEditStart) {
            const CDbTableFieldValue *entry = editStartEntry(*f);
            // The row is compared with the value it had; a column that was Null there can only
            // be found with IS NULL.
            old = !entry || entry->IsNull() ? Var::null() : entry->Value();
        }
        recipe.keys.push_back(i);
        recipe.keyValues.append(Var::isNullOrEmpty(old) ? Var::null() : old);
    }
    if (recipe.keys.empty())
        throw VxError(QStringLiteral("Der Datensatz der Tabelle „%1“ kann nicht eindeutig "
                                     "bestimmt werden: die Tabelle hat keine Pflichtspalten, "
                                     "über die er gefunden werden könnte.")
                          .arg(m_tableName));
}

void CDbTable::addKeyConditions(CStmt &stmt, const WriteRecipe &recipe) const
{
    for (size_t i = 0; i < recipe.keys.size(); ++i) {
        const QString &name = Field(recipe.keys[i])->FieldName();
        const Variant &old = recipe.keyValues[qsizetype(i)];
        if (!stmt.FindAttribute(name))
            stmt.AddAttribute(name)->AddItem(StmtItemKind::Column, QString(), name);
        if (i > 0)
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        if (Var::isNullOrEmpty(old)) {
            stmt.AddCondition(name, QString(), QString(), StmtCondKind::IsNull);
        } else {
            stmt.AddAttribute(PrmOldPrefix + name, true)
                ->AddItem(StmtItemKind::Param, QString(), PrmOldPrefix + name);
            stmt.AddCondition(name, QStringLiteral("="), PrmOldPrefix + name);
            stmt.GetParams().SetValue(PrmOldPrefix + name, old);
        }
    }
}

std::unique_ptr<CStmt> CDbTable::buildWriteStmt(const WriteRecipe &recipe) const
{
    auto stmt = std::make_unique<CStmt>(recipe.kind);
    stmt->SetTable(m_tableName);
    for (size_t i = 0; i < recipe.columns.size(); ++i) {
        const QString &name = Field(recipe.columns[i])->FieldName();
        const Variant &value = recipe.columnValues[qsizetype(i)];
        stmt->AddAttribute(name)->AddItem(StmtItemKind::Column, QString(), name);
        if (recipe.kind == StmtKind::Insert) {
            stmt->AddValue(ValPrefix + name)->AddItem(StmtItemKind::Literal, QString(), value);
        } else {
            stmt->AddAttribute(ValPrefix + name, true)
                ->AddItem(StmtItemKind::Literal, QString(), value);
            stmt->AddSetPair(name, ValPrefix + name);
        }
    }
    addKeyConditions(*stmt, recipe);
    return stmt;
}

const CDbTableFieldValue *CDbTable::editStartEntry(const CField &field) const
{
    if (!m_editStartValues)
        return nullptr;
    const int index = field.Index();
    if (index < m_editStartValues->Count() &&
        m_editStartValues->At(index)->Name() == field.FieldName())
        return m_editStartValues->At(index);
    return m_editStartValues->FindByName(field.FieldName());
}

CDbTable::WriteRecipe &CDbTable::newRecipe(quint8 kind)
{
    // The recipe of the previous row is reused, so that writing many rows allocates nothing
    // for it.
    if (!m_scratchWrite)
        m_scratchWrite = std::make_unique<WriteRecipe>();
    WriteRecipe &recipe = *m_scratchWrite;
    recipe.kind = kind;
    recipe.columns.clear();
    recipe.columnValues.clear();
    recipe.keys.clear();
    recipe.keyValues.clear();
    return recipe;
}

void CDbTable::writeUpdate()
{
    if (!m_writesEnabled)
        return;
    const std::vector<quint8> &flags = fieldFlags();
    WriteRecipe &recipe = newRecipe(StmtKind::Update);
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (!(flags[size_t(i)] & FlagWritable) || !f->CanModify())
            continue;
        const Variant value = f->Value();
        if (!valueDiffers(editStartEntry(*f), value))
            continue;
        recipe.columns.push_back(i);
        recipe.columnValues.append(Var::isNullOrEmpty(value) ? Var::null() : value);
    }
    if (!recipe.columns.empty()) {
        collectWriteKeys(recipe, true);
        runWrite(DbRowChange::Updated, RowChangedMessage);
    }
    if (hasBlobFields())
        writeCurrentBlobs();
}

void CDbTable::writeInsert()
{
    if (!m_writesEnabled)
        return;
    const std::vector<quint8> &flags = fieldFlags();
    WriteRecipe &recipe = newRecipe(StmtKind::Insert);
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (!(flags[size_t(i)] & FlagWritable) || !f->CanModify())
            continue;
        Variant value = f->Value();
        if (Var::isNullOrEmpty(value))
            continue; // the server's default applies
        recipe.columns.push_back(i);
        recipe.columnValues.append(std::move(value));
    }
    if (recipe.columns.empty())
        throw VxError(QStringLiteral("Der neue Datensatz der Tabelle „%1“ enthält keine Werte.")
                          .arg(m_tableName));
    runWrite(DbRowChange::Inserted, QString());
    if (hasBlobFields())
        writeCurrentBlobs();
}

void CDbTable::writeDelete()
{
    if (!m_writesEnabled || m_tableName.isEmpty() || !Active() || IsEmpty())
        return;
    WriteRecipe &recipe = newRecipe(StmtKind::Delete);
    collectWriteKeys(recipe, false);
    runWrite(DbRowChange::Deleted, RowDeletedMessage);
}

// Runs the recipe just built (m_scratchWrite), which becomes the last write.
void CDbTable::runWrite(int change, const QString &notFoundMessage)
{
    const WriteRecipe &recipe = *m_scratchWrite;
    if (!m_lastWrite || !m_lastWrite->SameShape(recipe)) {
        const QByteArray shape = recipe.Shape();
        const auto known = m_shapeSql.constFind(shape);
        if (known != m_shapeSql.constEnd()) {
            m_lastWriteSql = *known;
        } else {
            const CStmtBoundSql bound = buildWriteStmt(recipe)->GetBoundSql();
            Q_ASSERT(bound.values.size() == recipe.BindValues().size());
            if (m_shapeSql.size() >= 256)
                m_shapeSql.clear();
            m_shapeSql.insert(shape, bound.sql);
            m_lastWriteSql = bound.sql;
        }
    }
    m_lastStmt.reset();
    std::swap(m_lastWrite, m_scratchWrite);
    const WriteRecipe &written = *m_lastWrite;
    if (m_inTransaction) {
        CDbTableTransactionCache entry;
        entry.Bound.sql = m_lastWriteSql;
        entry.Bound.values = written.BindValues();
        entry.Text = LastStatementText();
        m_transactionCache.push_back(std::make_unique<CDbTableTransactionCache>(std::move(entry)));
        m_statementCached = true;
        logRowChange(change, true);
        return;
    }
    // A logged write saves the row and its log row together or neither: a failing log row
    // must not leave a row that nobody following the log hears of, nor a row reported as not
    // saved that is in the table.
    std::optional<CDbServerTransaction> logScope;
    if (hasChangeLog())
        logScope.emplace();
    const QString traceText = m_traceLevel >= 1 ? LastStatementText() : QString();
    const int affected = runStatement(
        m_lastWriteSql,
        [&written](QSqlQuery &query) {
            int i = 0;
            for (const Variant &v : written.columnValues)
                query.bindValue(i++, CStmt::BindValue(v));
            for (const Variant &v : written.keyValues)
                if (!Var::isNullOrEmpty(v))
                    query.bindValue(i++, CStmt::BindValue(v));
        },
        traceText);
    // A row changed or deleted meanwhile by somebody else no longer matches the old values:
    // the write touched nothing, and the post must not be reported as done.
    if (!notFoundMessage.isEmpty() && affected != 1) {
        if (affected == 0 && change == DbRowChange::Updated && rowStillMatches())
            ; // MariaDB counts only rows whose values changed; the row is there as written
        else if (affected >= 0)
            throw VxError(affected == 0 ? notFoundMessage
                                        : QStringLiteral("Der Datensatz der Tabelle „%1“ ist nicht "
                                                         "eindeutig: %2 Zeilen wurden geändert.")
                                              .arg(m_tableName)
                                              .arg(affected));
    }
    logRowChange(change, false);
    if (logScope)
        logScope->Commit();
}

// Whether the row an UPDATE looked for exists (after it reported no affected row): the same
// key conditions in a SELECT.
bool CDbTable::rowStillMatches()
{
    if (!m_lastWrite)
        return false;
    CStmt select(StmtKind::Select);
    select.SetTable(m_tableName, m_tableName);
    addKeyConditions(select, *m_lastWrite);
    CStmtBoundSql bound = select.GetBoundSql();
    QSqlQuery q(Connection()->Database());
    q.setForwardOnly(true);
    CStmt::ExecBound(q, bound);
    return q.next();
}

void CDbTable::logRowChange(int change, bool cached)
{
    if (m_registered && m_registry)
        m_registry->LogRowChange(this, change, cached);
}

void CDbTable::writeCurrentBlobs()
{
    QStringList keyNames;
    QVariantList keyValues;
    collectBlobKeys(keyNames, keyValues);
    if (m_inTransaction) {
        // Attached to the statement of this row, or to an entry of its own.
        if (!m_statementCached || m_transactionCache.empty()) {
            m_transactionCache.push_back(std::make_unique<CDbTableTransactionCache>());
            m_statementCached = true;
        }
        CDbTableTransactionCache &entry = *m_transactionCache.back();
        for (int i = 0; i < FieldCount(); ++i) {
            const CField *f = Field(i);
            if (f->IsBlob() && f->CanModify() && !IsExtraColumn(*f))
                entry.Blobs.push_back(
                    {f->FieldName(), f->Value(), keyNames.join(u';'), QVariant(keyValues)});
        }
        return;
    }
    WriteBlobs(keyNames.join(u';'), QString(), Variant(), QVariant(keyValues));
}

// The columns a blob write finds its row by: the primary key, or, for a table whose driver
// reports none, the key columns of the optimistic check.
void CDbTable::collectBlobKeys(QStringList &names, QVariantList &values) const
{
    names.clear();
    values.clear();
    bool allKeys = !m_primaryKeys.isEmpty();
    for (const QString &key : m_primaryKeys)
        if (FieldIndex(key) < 0)
            allKeys = false;
    if (allKeys) {
        for (const QString &key : m_primaryKeys) {
            const CField &f = FieldByName(key);
            names << f.FieldName();
            values << f.Value();
        }
        return;
    }
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (isWriteKey(*f)) {
            names << f->FieldName();
            values << f->Value();
        }
    }
}

void CDbTable::WriteBlobs(const QString &keyNames, const QString &fieldName, const Variant &value,
                          const Variant &keyValues)
{
    if (keyNames.isEmpty() || Var::isNullOrEmpty(keyValues) || !Var::isArray(keyValues))
        return;
    const QStringList names = keyNames.split(u';', Qt::SkipEmptyParts);
    const QVariantList values = keyValues.toList();
    if (values.size() < names.size())
        throw VxError(
            QStringLiteral("CDbTable.writeBlobs - Anzahl der Argumente stimmt nicht überein"));

    CStmtBoundSql update;
    QStringList sets;
    QVariantList setValues;
    auto addBlob = [&](const CField &f, const Variant &v) {
        sets << f.FieldName() + QStringLiteral(" = ?");
        setValues << blobBindValue(f, v);
    };
    if (!fieldName.isEmpty()) {
        const CField *f = FindField(fieldName);
        if (f && f->CanModify() && f->IsBlob())
            addBlob(*f, value);
    } else {
        for (int i = 0; i < FieldCount(); ++i) {
            const CField *f = Field(i);
            if (f->IsBlob() && f->CanModify() && !IsExtraColumn(*f))
                addBlob(*f, f->Value());
        }
    }
    if (sets.isEmpty())
        return;

    QStringList conditions;
    QVariantList keyBinds;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names[i].trimmed();
        if (FieldIndex(name) < 0 && !IsStoredColumn(name))
            throw VxError(QStringLiteral("Die Schlüsselspalte „%1“ gehört nicht zur Tabelle "
                                         "„%2“.")
                              .arg(name, m_tableName));
        if (Var::isNullOrEmpty(values[i])) {
            conditions << name + QStringLiteral(" IS NULL");
        } else {
            conditions << name + QStringLiteral(" = ?");
            keyBinds << CStmt::BindValue(values[i]);
        }
    }
    // Column names come from the table's own fields; every value is bound.
    update.sql = QStringLiteral("UPDATE ") + m_tableName + QStringLiteral("\r\nSET ") +
                 sets.join(QStringLiteral(", ")) + QStringLiteral("\r\nWHERE ") +
                 conditions.join(QStringLiteral(" AND "));
    update.values = setValues + keyBinds;

    const QString traceText = m_traceLevel >= 1 ? traceTextOfBound(update) : QString();
    const int affected = ExecuteStatement(update, traceText);
    if (affected == 1)
        return;
    if (affected == 0) {
        // MariaDB reports 0 when the stored contents equal the new ones.
        CStmtBoundSql exists;
        exists.sql = QStringLiteral("SELECT 1 FROM ") + m_tableName + QStringLiteral(" WHERE ") +
                     conditions.join(QStringLiteral(" AND "));
        exists.values = keyBinds;
        QSqlQuery q(Connection()->Database());
        q.setForwardOnly(true);
        CStmt::ExecBound(q, exists);
        if (q.next())
            return;
        throw VxError(QStringLiteral("Die Binärdaten (Anlagen) konnten nicht gespeichert werden: "
                                     "der Datensatz der Tabelle „%1“ wurde nicht gefunden. "
                                     "Er wurde vermutlich von einem anderen Benutzer geändert "
                                     "oder gelöscht.")
                          .arg(m_tableName));
    }
    if (affected > 1)
        throw VxError(QStringLiteral("Die Binärdaten (Anlagen) wurden in %1 Zeilen der Tabelle "
                                     "„%2“ geschrieben, weil der Datensatz nicht eindeutig "
                                     "bestimmt ist.")
                          .arg(affected)
                          .arg(m_tableName));
}

void CDbTable::DeleteSelectedRows()
{
    if (!m_writesEnabled || m_inTransaction || !m_stmt || !m_stmt->Table() || m_tableName.isEmpty())
        return;
    auto stmt = std::make_unique<CStmt>(StmtKind::Delete);
    CStmt::CopyDefinition(stmt.get(), m_stmt.get(), stmt.get(), false);
    stmt->SetTable(m_tableName);
    // A DELETE names the table itself: columns qualified by another alias would be unknown.
    if (m_tableAlias != m_tableName)
        stmt->RenameTableAlias(m_tableAlias, m_tableName);
    stmt->GetParams().AssignValues(m_stmt->GetParams());
    CStmtBoundSql bound = stmt->GetBoundSql();
    m_lastWrite.reset();
    m_lastStmt = std::move(stmt);
    // The log rows and the deletion stand or fall together (see runWrite).
    std::optional<CDbServerTransaction> logScope;
    if (hasChangeLog())
        logScope.emplace();
    if (m_registered && m_registry)
        m_registry->LogDeletedRows(this);
    ExecuteStatement(bound, m_traceLevel >= 1 ? LastStatementText() : QString());
    if (logScope)
        logScope->Commit();
}

bool CDbTable::IsRecordModified() const
{
    if (!IsEditing() || m_queryMode)
        return false;
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        if (!f->CanModify() || IsExtraColumn(*f))
            continue;
        const Variant value = f->Value();
        if (State() == CDataSetState::Insert) {
            if (!Var::isNullOrEmpty(value))
                return true;
        } else if (m_editStartValues &&
                   valueDiffers(m_editStartValues->FindByName(f->FieldName()), value)) {
            return true;
        }
    }
    return false;
}

Variant CDbTable::GetOldFieldValue(const QString &fieldName) const
{
    if (!m_editStartValues)
        return Var::null();
    const CDbTableFieldValue *entry = m_editStartValues->FindByName(fieldName);
    if (!entry || entry->IsNull())
        return Var::null();
    return entry->Value();
}

void CDbTable::AssignFieldValues(const CClientDataSet &source)
{
    if (!IsEditing())
        return;
    CDbTableInternalUpdate internal(*this);
    for (int i = 0; i < source.FieldCount(); ++i) {
        const CField *from = source.Field(i);
        if (CField *to = FindField(from->FieldName()))
            SetFieldValueQuiet(*to, from->Value());
    }
}

void CDbTable::SetFieldValueQuiet(CField &field, const Variant &value)
{
    CDbTableInternalUpdate internal(*this);
    const bool wasSilent = m_silentSet;
    m_silentSet = true;
    try {
        SetFieldValueSilently(field.Index(), value);
    } catch (...) {
        m_silentSet = wasSilent;
        throw;
    }
    m_silentSet = wasSilent;
}

void CDbTable::Post()
{
    m_sorted = false;
    m_sortFields = Var::null();
    CClientDataSet::Post();
}

void CDbTable::Cancel()
{
    CClientDataSet::Cancel();
    m_editStartValues.reset();
}

// --- current row --------------------------------------------------------------------------------

void CDbTable::CurrentRecordChanged()
{
    if (m_refreshDetailsEnabled && !m_returning)
        RefreshDetails();
    takeCurrentRowSnapshot();
}

// The values of the current row as the fields hold them, taken at every move of the cursor:
// what a field change is compared with.
void CDbTable::takeCurrentRowSnapshot()
{
    const int n = FieldCount();
    const bool hasRow = Active() && (IsEditing() || !IsEmpty());
    m_currentRow.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_currentRow[size_t(i)] = hasRow ? Field(i)->Value() : Var::null();
}

// --- value lists, sorting and sorted search -----------------------------------------------------

void CDbTable::TakeSnapshot(CDbTableFieldValues &list) const
{
    const bool hasRow = Active() && (IsEditing() || !IsEmpty());
    // The snapshot of the current row is taken at every move: entries made for the same
    // fields are refilled rather than made anew.
    bool reuse = list.Count() == FieldCount();
    for (int i = 0; reuse && i < FieldCount(); ++i) {
        const CDbTableFieldValue *e = list.At(i);
        const CField *f = Field(i);
        reuse = e->FieldType() == f->DataType() && e->Name() == f->FieldName();
    }
    if (!reuse)
        list.Clear();
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *f = Field(i);
        CDbTableFieldValue *entry =
            reuse ? list.At(i) : list.Add(f->FieldName(), f->DataType(), f->Required());
        entry->SetRequired(f->Required());
        const Variant value = hasRow ? f->Value() : Var::null();
        // The change handler keeps the entries in step while a row is edited: most are
        // current already.
        if (!reuse || valueDiffers(entry, value))
            entry->SetValue(value);
    }
}

void CDbTable::ReadRowValues(const Variant &fieldNames, CDbTableFieldValues &list,
                             const CBookmark *storedRow) const
{
    for (const QString &name : variantNames(fieldNames)) {
        const CField &f = FieldByName(name);
        CDbTableFieldValue *entry = list.Add(f.FieldName(), f.DataType(), false);
        entry->SetValue(storedRow ? BookmarkValue(*storedRow, f.Index()) : f.Value());
    }
}

void CDbTable::ReadRowValues(const Variant &fieldNames, CDbTableFieldValues &list,
                             int storageRow) const
{
    const CBookmark row = StoredBookmark(storageRow);
    ReadRowValues(fieldNames, list, &row);
}

void CDbTable::MakeFieldValues(const Variant &names, const Variant &values,
                               CDbTableFieldValues &list)
{
    if (Var::isArray(names) != Var::isArray(values))
        return;
    if (!Var::isArray(names)) {
        list.AddValue(names.toString(), values);
        return;
    }
    const QVariantList n = names.toList();
    const QVariantList v = values.toList();
    if (n.size() != v.size())
        return;
    for (qsizetype i = 0; i < n.size(); ++i)
        list.AddValue(n[i].toString(), v[i]);
}

void CDbTable::SortBy(const Variant &fields, bool descending)
{
    const QStringList names = variantNames(fields);
    if (IsEditing() || names.isEmpty())
        return;
    if (!m_inTransaction && !m_tableName.isEmpty() && m_stmt && m_stmt->Table()) {
        m_stmt->ClearSort();
        bool all = true;
        for (const QString &name : names)
            all = m_stmt->AddSort(name, descending) && all;
        if (all)
            Reopen();
        else
            SortLocally(fields, descending);
    } else {
        SortLocally(fields, descending);
    }
    m_sorted = true;
    m_sortFields = fields;
}

void CDbTable::SortLocally(const Variant &fields, bool descending)
{
    if (IsEditing() || variantNames(fields).isEmpty() || !Active())
        return;
    DisableControls();
    try {
        CDbTableSortBuffers buffers;
        buffers.Sort(*this, fields, descending);
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    if (!IsEmpty())
        CurrentRecordChanged();
    m_sorted = true;
    m_sortFields = fields;
}

bool CDbTable::FindSortedPosition(const Variant &keyFields, const Variant &keyValues, int &position)
{
    position = 0;
    const int n = RecordCount();
    if (!Active() || n == 0)
        return false;
    CDbTableFieldValues sought;
    MakeFieldValues(keyFields, keyValues, sought);
    // Rows are read where they are stored, without moving the cursor per step; it is left on
    // the last row read at the end.
    int lastRead = 0;
    auto compareRow = [&](int recNo) {
        lastRead = recNo;
        const CBookmark row = RecordBookmark(recNo - 1);
        CDbTableFieldValues values;
        ReadRowValues(keyFields, values, &row);
        return sought.Compare(values);
    };
    bool found = false;
    int c = compareRow(1);
    if (c == CDbTableFieldValues::Less) {
        position = 1;
    } else if (c == CDbTableFieldValues::NoDifference) {
        position = 1;
        found = true;
    } else if ((c = compareRow(n)) == CDbTableFieldValues::Greater) {
        position = n + 1;
    } else if (c == CDbTableFieldValues::NoDifference) {
        position = n;
        found = true;
    } else {
        int low = 1, high = n;
        position = n;
        while (low < high - 1) {
            const int middle = (low + high) / 2;
            c = compareRow(middle);
            if (c == CDbTableFieldValues::NoDifference) {
                position = middle;
                found = true;
                break;
            }
            if (c == CDbTableFieldValues::Greater) {
                position = middle + 1;
                low = middle;
            } else {
                position = middle;
                high = middle;
            }
        }
    }
    if (!IsEditing() && lastRead > 0 && RecNo() != lastRead) {
        const bool wasAllowed = m_scrollAllowed;
        m_scrollAllowed = true;
        try {
            SetRecNo(lastRead);
        } catch (...) {
            m_scrollAllowed = wasAllowed;
            throw;
        }
        m_scrollAllowed = wasAllowed;
    }
    return found;
}

int CDbTable::GetSortedPosition(const Variant &keyFields, const Variant &keyValues)
{
    int position = 0;
    FindSortedPosition(keyFields, keyValues, position);
    return position;
}

// Transactions, query-by-example, relations and data actions: CDbTableTransaction.cpp,
// CDbTableQuery.cpp, CDbTableRelation.cpp and CDbTableActions.cpp.

// Archived rows and the filter parts: CDbTableArchivedRows.cpp.

