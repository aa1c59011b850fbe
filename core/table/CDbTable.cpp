#include "table/CDbTable.h"

#include "table/CDbTablePrivate.h"

#include "CShowingRows.h"

using namespace DbTableDetail;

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
    // A catalogue question like every statement: a session found lost is opened anew first
    // (inside the unit that lost it, the loss is told instead). The driver answers a failed
    // question with no columns rather than an error: no columns are asked for once more after a
    // statement, which finds a loss nobody has met yet and opens a new session.
    connection->RestoreSession();
    QSqlRecord record = connection->Database().record(m_tableName);
    if (record.isEmpty()) {
        connection->Run(QStringLiteral("SELECT 1"));
        record = connection->Database().record(m_tableName);
    }
    const QList<CDbSchema> schemas = knownSchemas();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        CFieldDef def = CFieldDef::fromSqlField(field);
        if (const CDbColumnDef *c = findSchemaColumn(schemas, m_tableName, field.name())) {
            def = fieldDefOfSchemaColumn(*c);
            def.name = field.name();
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

void CDbTable::CheckTextLengths() const
{
    // Only the texts this save writes: a text stored before that is longer than its column
    // (kept whole by a database that does not hold to the length) does not keep the record from
    // being saved with another change.
    const bool changesOnly = State() == CDataSetState::Edit && m_editStartValues;
    for (int i = 0; i < FieldCount(); ++i) {
        const CField *field = Field(i);
        if (!FieldTypes::isText(field->DataType()) || field->Size() <= 0 || field->IsNull() ||
            !IsStoredColumn(field->FieldName()) ||
            (changesOnly && !valueDiffers(editStartEntry(*field), field->Value())))
            continue;
        const qsizetype length = TextCharacterCount(field->AsString());
        if (length > field->Size())
            throw VxError(TextTooLongMessage(field->UserLabel(), field->Size(), int(length)));
    }
}

QString CDbTable::TextTooLongMessage(const QString &label, int limit, int length)
{
    return (label.isEmpty() ? QStringLiteral("Ein Text ist zu lang")
                            : QStringLiteral("Der Text im Feld „%1“ ist zu lang").arg(label)) +
           QStringLiteral(": erlaubt sind höchstens %1 Zeichen, eingegeben wurden %2.")
               .arg(limit)
               .arg(length);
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

void CDbTable::AddCalcColumn(const QString &name, CFieldType type, int size, int decimals,
                             const QString &shows)
{
    m_calcColumns->Add(name, type, size, decimals)->KeyFields = shows;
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
        d.keyFields = column.KeyFields;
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
        target.m_calcColumns->Add(c->Name, c->FieldType, c->Size, c->Decimals)->KeyFields =
            c->KeyFields;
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
    safe.ReadFailed = ReadFailed();
    safe.Saved = true;
}

void CDbTable::restoreRows(CDbTableDataSafe &safe)
{
    if (!safe.Saved)
        return;
    {
        CDbTableInternalUpdate internal(*this);
        // The rows are only shown again: a calculated field that needs the server stays empty
        // while it is away.
        const CShowingRows showing;
        if (IsEditing())
            Cancel();
        // The rows go back into the fields the table has: a rollback is a clean-up on the
        // client, which must neither need the server nor fail when it is away. A table closed
        // meanwhile opens on the columns of its last reading (no statement runs while opening
        // in an internal update); only one never read asks the server for its columns.
        if (!Active()) {
            if (m_tableName.isEmpty()) {
                CreateDataSetFromColumns();
            } else if (m_dataColumns->IsEmpty() && FieldDefs().isEmpty()) {
                try {
                    LoadFieldDefs();
                } catch (const VxError &error) {
                    qCWarning(lcSql).noquote()
                        << "rows of" << m_tableName << "not restored:" << error.message();
                    safe.Clear();
                    return;
                }
            } else {
                Open();
            }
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
    // Taken after every post and move: the row's values are copied at once rather than read
    // field by field.
    const Variant *row = hasRow ? ActiveRecordValues() : nullptr;
    if (row) {
        m_currentRow.assign(row, row + n);
        return;
    }
    m_currentRow.assign(size_t(n), Var::null());
}
