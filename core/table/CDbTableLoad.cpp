#include "table/CDbTable.h"

#include "table/CDbTablePrivate.h"
#include "table/ReopenKeepingRows.h"

#include "CShowingRows.h"

#include "NameFold.h"
#include "VxCleanupGuard.h"

#include <algorithm>

using namespace DbTableDetail;

namespace {

// A foreign key refused a deletion, and the rows that still refer to the row are known.
const QString DeleteRefusedByMessage =
    QStringLiteral("Der Datensatz kann nicht gelöscht werden, weil noch andere Datensätze auf "
                   "ihn verweisen: %1.");

// The table and the conditions of a deletion as the statement model writes it,
// "DELETE FROM <table>\r\nWHERE <conditions>"; false for any other text.
bool splitDelete(const QString &sql, QString &table, QString &conditions)
{
    static const QLatin1String head("DELETE FROM ");
    static const QLatin1String where("\r\nWHERE ");
    if (!sql.startsWith(head, Qt::CaseInsensitive))
        return false;
    const qsizetype split = sql.indexOf(where, head.size(), Qt::CaseInsensitive);
    if (split < 0)
        return false;
    table = sql.mid(head.size(), split - head.size()).trimmed();
    conditions = sql.mid(split + where.size()).trimmed();
    return !table.isEmpty() && !table.contains(u' ') && !conditions.isEmpty();
}

// How the user knows a table: its description in the object information, else its name.
QString tableDescription(QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(CoreSchema::ObjectInfoDesc, CoreSchema::ObjectInfoTable,
                           CoreSchema::ObjectInfoName))) {
        q.addBindValue(table);
        if (q.exec() && q.next() && !q.value(0).toString().trimmed().isEmpty())
            return q.value(0).toString().trimmed();
    }
    return table;
}

// What still refers to the rows a refused deletion meant: for every table of the known schemas
// with a foreign key that refers to the table and does not cascade, the rows referring to a
// row the deletion's conditions select, as "Konto (1), Notiz (2)". Counted with the
// deletion's own conditions and values; empty when nothing is found or the count fails.
QString referringRows(CSqlConnection &connection, const QString &sql, const QVariantList &values)
{
    QString table;
    QString conditions;
    if (!splitDelete(sql, table, conditions) || !connection.IsConnected())
        return QString();
    QSqlDatabase db = connection.Database();
    QStringList found;
    for (const CDbSchema &schema : knownSchemas()) {
        for (const CDbTableDef &referrer : schema.Tables()) {
            // A row referring through two keys (holder and beneficiary) counts once.
            QStringList references;
            for (const CDbForeignKeyDef &key : referrer.ForeignKeys()) {
                if (key.refTable.compare(table, Qt::CaseInsensitive) != 0 ||
                    key.onDelete != CDbFkRule::NoAction || key.columns.isEmpty() ||
                    key.columns.size() != key.refColumns.size())
                    continue;
                QStringList pairs;
                for (qsizetype i = 0; i < key.columns.size(); ++i)
                    pairs << table + u'.' + key.refColumns[i] + QStringLiteral(" = vx_ref.") +
                                 key.columns[i];
                references << u'(' + pairs.join(QStringLiteral(" AND ")) + u')';
            }
            if (references.isEmpty())
                continue;
            // Names from the schema and the statement model; the values stay bound.
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 vx_ref WHERE EXISTS "
                                          "(SELECT 1 FROM %2 WHERE (%3) AND (%4))")
                               .arg(referrer.Name(), table, conditions,
                                    references.join(QStringLiteral(" OR ")))))
                continue;
            for (const QVariant &value : values)
                q.addBindValue(value);
            if (!q.exec() || !q.next())
                continue;
            if (const int rows = q.value(0).toInt(); rows > 0)
                found << QStringLiteral("%1 (%2)")
                             .arg(tableDescription(db, referrer.Name()))
                             .arg(rows);
        }
    }
    return found.join(QStringLiteral(", "));
}

} // namespace

QString DbTableDetail::StatementFailureText(CSqlConnection &connection, const QSqlError &error,
                                            const QString &sql, const QVariantList &values,
                                            SqlFailure *kind, qint64 waitedMs)
{
    const SqlFailureReport told = connection.DescribeFailure(
        error, QStringLiteral("Die SQL-Anweisung konnte nicht ausgeführt werden."), sql, waitedMs);
    if (kind)
        *kind = told.kind;
    switch (told.kind) {
    case SqlFailure::ForeignKey: {
        // Generated deletions start with the keyword; every other write adds or changes a row.
        if (!QStringView(sql).trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive))
            return CDbTable::ReferenceRefusedMessage;
        const QString referrers = referringRows(connection, sql, values);
        return referrers.isEmpty() ? CDbTable::DeleteRefusedMessage
                                   : DeleteRefusedByMessage.arg(referrers);
    }
    case SqlFailure::ValueTooLong:
        return CDbTable::ValueTooLongMessage;
    case SqlFailure::ConnectionLost:
    case SqlFailure::Conflict:
        return told.message;
    case SqlFailure::Other:
        break;
    }
    // The server's text after a German sentence (a key stored already, a constraint): never
    // the driver's text alone.
    return told.message;
}

// --- opening and reading ------------------------------------------------------------------------

std::unique_ptr<CStmt> CDbTable::selectStatement(bool forFieldDefs)
{
    std::unique_ptr<CStmt> archiveStmt;
    if (CDbTableInstanceMgr *registry = CDbSession::Current()->GetTableInstanceMgr())
        registry->GetArchiveFilterStmt(this, archiveStmt);
    m_archiveActive = archiveStmt != nullptr;

    if (!forFieldDefs)
        collateTextSorts();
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

CSqlSelectLease CDbTable::runSelect(CStmt &select, bool noRows)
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
    connection->RestoreSession();

    QElapsedTimer timer;
    if (m_traceLevel >= 1) {
        traceQuietly(traceTextOfBound(bound));
        timer.start();
    }
    CSqlSelectLease lease;
    bool ok;
    QElapsedTimer waited;
    // Where preparing would cost round trips of its own, a read without values, or with values
    // the program made only, goes as one text statement.
    const CDriverInfo *driver = Driver();
    const bool asText =
        !connection->KeepsPreparedSelects() &&
        (bound.values.isEmpty() || (bound.AllMade() && driver && driver->SendsMadeSqlAsText()));
    // A read that finds its session lost runs once more on a new one where nothing ties it to
    // the old (CSqlConnection::MayRunAgain): no row has been handed on yet.
    for (bool first = true;; first = false) {
        waited.start();
        if (asText) {
            QSqlQuery direct(connection->Database());
            direct.setForwardOnly(true);
            ok = direct.exec(bound.values.isEmpty() ? bound.sql
                                                    : driver->MadeSqlText(bound.MadeSql()));
            lease = CSqlSelectLease(nullptr, bound.sql, std::move(direct), false);
        } else {
            lease = connection->LeaseSelect(bound.sql);
            ok = lease.Prepared();
            if (ok) {
                QSqlQuery &query = lease.Query();
                for (qsizetype i = 0; i < bound.values.size(); ++i)
                    query.bindValue(int(i),
                                    driver ? driver->BindValue(bound.values[i]) : bound.values[i]);
                ok = query.exec();
            }
        }
        if (ok || !first ||
            !connection->MayRunAgain(lease.Query().lastError(), bound.sql, waited.elapsed()))
            break;
        lease = CSqlSelectLease();
    }
    // The session ended in the middle of the rows: what arrived would pass for all of them.
    if (ok && connection->NoteResultCut(lease.Query(), bound.sql)) {
        traceQuietly(CSqlConnection::SessionLostMessage() + QStringLiteral("\r\n") + bound.sql);
        throw VxSessionLostError(CSqlConnection::SessionLostMessage());
    }
    if (!ok) {
        SqlFailure kind = SqlFailure::Other;
        const QString message = StatementFailureText(*connection, lease.Query().lastError(),
                                                     bound.sql, {}, &kind, waited.elapsed());
        traceQuietly(message + QStringLiteral("\r\n") +
                     (m_traceLevel >= 1 ? traceTextOfBound(bound) : bound.sql));
        RaiseStatementFailure(message, kind, connection->LostAtAnswerBound());
    }
    m_openTime = QDateTime::currentMSecsSinceEpoch();
    if (m_traceLevel >= 1)
        traceQuietly(FormatTraceTime(timer.elapsed()));
    return lease;
}

namespace {

// The declared type of a selected column where a schema declares it: a column of a joined
// table, or a sub-select of one column of a table. The server's own report is not enough for
// the latter: SQLite gives a sub-select no type, so its numbers arrived as texts in the
// German notation ("95,2") that nothing read back as numbers.
bool declaredColumnDef(const CStmt &stmt, const QString &name, CFieldDef &def)
{
    const CStmtAttribute *a = stmt.FindAttribute(name);
    if (!a)
        return false;
    if (a->IsSingle(StmtItemKind::SubStmt)) {
        const CStmt *sub = a->Item(0)->SubStmt();
        if (!sub)
            return false;
        const CStmtAttribute *selected = nullptr;
        for (const auto &attribute : sub->Attributes()) {
            if (attribute->ConditionOnly())
                continue;
            if (selected)
                return false; // more than one column: no scalar
            selected = attribute.get();
        }
        return selected && declaredColumnDef(*sub, selected->Name(), def);
    }
    if (!a->IsSingle(StmtItemKind::Column))
        return false;
    const CStmtAttributeItem *item = a->Item(0);
    const CStmtTable *t = stmt.FindTable(item->TableAlias(), true);
    if (!t)
        return false;
    if (t->TableKind() != StmtTableKind::SubStmt)
        return schemaColumnDef(t->TableName(), item->Value().toString(), def);
    // A column of a derived table (a standard address joined, the rows of a UNION): the
    // column of that name it selects, the same declared type in every part of a UNION.
    const QString column = item->Value().toString();
    bool first = true;
    for (const CStmt *part = t->SubStmt(); part; part = part->Next()) {
        CFieldDef partDef;
        if (!declaredColumnDef(*part, column, partDef))
            return false;
        if (first)
            def = partDef;
        else if (partDef.type != def.type)
            return false;
        else
            def.size = std::max(def.size, partDef.size);
        first = false;
    }
    return !first;
}

// The archive restriction's flags (whether a row is archived, by itself): whole numbers, whatever
// type a server reports for the constants they are selected as.
bool archiveFlagDef(const QString &name, CFieldDef &def)
{
    if (name.compare(ArchivedColumn, Qt::CaseInsensitive) != 0 &&
        name.compare(ArchivedDirectColumn, Qt::CaseInsensitive) != 0)
        return false;
    def = CFieldDef(name, CFieldType::Integer);
    return true;
}

// The type a column of a result of the field type would have: the record is only read for
// its names where every column's type is known (rebuildColumns), but it should not lie.
QMetaType resultType(CFieldType type)
{
    if (FieldTypes::isInteger(type))
        return QMetaType::fromType<qint64>();
    if (FieldTypes::isNumeric(type))
        return QMetaType::fromType<double>();
    switch (type) {
    case CFieldType::Boolean:
        return QMetaType::fromType<bool>();
    case CFieldType::Date:
        return QMetaType::fromType<QDate>();
    case CFieldType::DateTime:
    case CFieldType::TimeStamp:
        return QMetaType::fromType<QDateTime>();
    case CFieldType::Time:
        return QMetaType::fromType<QTime>();
    case CFieldType::Blob:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

} // namespace

// Marked on the table's own statement, so that its text (the trace, a copy) is the one that
// runs. A sort entry is a text by the field of its name where the table knows its fields, else
// by the declared type of the column it reads; one of unknown type keeps the server's order, and
// so does a sum, count or average, a number whatever type the server reports for it (SQLite
// reports none).
void CDbTable::collateTextSorts()
{
    const CDriverInfo *driver = Driver();
    const QString clause = driver ? driver->TextSortCollationSql() : QString();
    const auto counts = [](const CStmtAttribute &attribute) {
        return std::any_of(attribute.Items().begin(), attribute.Items().end(), [](const auto &i) {
            const int kind = i->ItemKind();
            return kind == StmtItemKind::Sum || kind == StmtItemKind::Count ||
                   kind == StmtItemKind::Avg;
        });
    };
    const std::vector<CStmtSort> &sorts = m_stmt->Sorts();
    for (size_t i = 0; i < sorts.size(); ++i) {
        bool text = false;
        if (!clause.isEmpty() && sorts[i].Attribute && !counts(*sorts[i].Attribute)) {
            const QString &name = sorts[i].Attribute->Name();
            CFieldDef declared;
            if (const CField *field = FindField(name))
                text = FieldTypes::isText(field->DataType());
            else if (declaredColumnDef(*m_stmt, name, declared))
                text = FieldTypes::isText(declared.type);
        }
        if (sorts[i].Collation != (text ? clause : QString()))
            m_stmt->SetSortCollation(qsizetype(i), text ? clause : QString());
    }
}

namespace {

// Whether the server would find what a selected column reads: a column the catalogue lists for
// its table, the column of that name of a derived table (in every part of its UNION), or a
// whole number the archive restriction selects as a constant. Anything else (an expression, a
// sub-select, a text) is asked of the server.
bool catalogueKnows(const CDriverInfo &driver, const CStmt &stmt, const CStmtAttribute &attribute)
{
    if (!attribute.IsSingle(StmtItemKind::Column) || attribute.Name().isEmpty())
        return false;
    const CStmtAttributeItem *item = attribute.Item(0);
    const QString column = item->Value().toString();
    if (item->TableAlias().isEmpty()) {
        bool number = false;
        column.toLongLong(&number);
        return number;
    }
    const CStmtTable *table = stmt.FindTable(item->TableAlias());
    if (!table)
        return false;
    if (table->TableKind() == StmtTableKind::Name) {
        const std::optional<QStringList> columns = driver.GetTableColumns(table->TableName());
        return columns && columns->contains(column, Qt::CaseInsensitive);
    }
    if (!table->SubStmt())
        return false;
    for (const CStmt *part = table->SubStmt(); part; part = part->Next()) {
        const CStmtAttribute *selected = part->FindAttribute(column);
        if (!selected || selected->ConditionOnly() || !catalogueKnows(driver, *part, *selected))
            return false;
    }
    return true;
}

// The names of the columns a statement selects, in their order, where the catalogue tells them
// (catalogueKnows), a UNION's from its first part; none otherwise.
std::optional<QStringList> selectedNames(const CDriverInfo &driver, const CStmt &stmt);

// The columns of a table of the statement, as "alias.*" or "*" selects them.
std::optional<QStringList> tableColumns(const CDriverInfo &driver, const CStmtTable &table)
{
    if (table.TableKind() == StmtTableKind::Name)
        return driver.GetTableColumns(table.TableName());
    if (!table.SubStmt())
        return std::nullopt;
    // Every part of the UNION selects as many columns; the names are the first part's.
    const std::optional<QStringList> names = selectedNames(driver, *table.SubStmt());
    for (const CStmt *part = table.SubStmt()->Next(); names && part; part = part->Next()) {
        const std::optional<QStringList> partNames = selectedNames(driver, *part);
        if (!partNames || partNames->size() != names->size())
            return std::nullopt;
    }
    return names;
}

std::optional<QStringList> selectedNames(const CDriverInfo &driver, const CStmt &stmt)
{
    const CStmtTable *main = stmt.Table();
    if (!main)
        return std::nullopt;
    if (!stmt.HasVisibleAttributes()) {
        // "SELECT *" of one table.
        if (!main->Joins().empty())
            return std::nullopt;
        return tableColumns(driver, *main);
    }
    QStringList names;
    for (const auto &attribute : stmt.Attributes()) {
        if (attribute->ConditionOnly())
            continue;
        if (attribute->IsSingle(StmtItemKind::AllColumns)) {
            const CStmtTable *table = stmt.FindTable(attribute->Item(0)->TableAlias());
            const std::optional<QStringList> columns =
                table ? tableColumns(driver, *table) : std::nullopt;
            if (!columns)
                return std::nullopt;
            names << *columns;
            continue;
        }
        if (!catalogueKnows(driver, stmt, *attribute))
            return std::nullopt;
        names << attribute->Name();
    }
    return names;
}

} // namespace

std::optional<QSqlRecord> CDbTable::knownResultColumns(const CStmt &select) const
{
    const CDriverInfo *driver = Driver();
    const CStmtTable *main = select.Table();
    // The table's own read: of its table, or of a derived table over it (its rows as a UNION
    // of several reads of it, the relations' both ways round).
    if (!driver || !main || select.Next() || m_dbColumnDefs.isEmpty() ||
        !driver->GetTableColumns(m_tableName))
        return std::nullopt;
    if (main->TableKind() == StmtTableKind::Name) {
        if (main->TableName().compare(m_tableName, Qt::CaseInsensitive) != 0)
            return std::nullopt;
    } else {
        for (const CStmt *part = main->SubStmt(); part; part = part->Next()) {
            const CStmtTable *read = part->Table();
            if (!read || read->TableKind() != StmtTableKind::Name ||
                read->TableName().compare(m_tableName, Qt::CaseInsensitive) != 0)
                return std::nullopt;
        }
    }
    const std::optional<QStringList> names = selectedNames(*driver, select);
    if (!names)
        return std::nullopt;
    QSqlRecord record;
    for (const QString &name : *names) {
        // The type rebuildColumns gives the column: the stored column's of its name, else the
        // declared one of the column it reads, else an archive flag's.
        CFieldDef def;
        if (const CFieldDef *stored = m_dbColumnDefs.Find(name))
            def = *stored;
        else if (!declaredColumnDef(*m_stmt, name, def) && !archiveFlagDef(name, def))
            return std::nullopt;
        record.append(QSqlField(name, resultType(def.type)));
    }
    return record;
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
            CFieldDef declared;
            if (declaredColumnDef(*m_stmt, name, declared) || archiveFlagDef(name, declared)) {
                declared.name = name;
                declared.required = false;
                def = declared;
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
    m_readForMaster.reset();
    if (m_tableName.isEmpty() || m_queryMode || m_internalUpdate || m_writing) {
        if ((FieldDefs().isEmpty() || FieldCount() == 0) && !m_dataColumns->IsEmpty())
            SetFieldDefs(fieldDefsFromColumns());
        CClientDataSet::OpenCursor();
        return;
    }

    try {
        std::optional<QVariantList> readFor = masterValuesOfRead();
        std::unique_ptr<CStmt> select = selectStatement(false);
        CSqlSelectLease lease = runSelect(*select, false);
        QSqlQuery &query = lease.Query();
        rebuildColumns(query.record());
        SetFieldDefs(fieldDefsFromColumns());
        CClientDataSet::OpenCursor();
        applyReadOnlyFlags();
        LoadFromQuery(query);
        query.finish();
        m_readForMaster = std::move(readFor);
    } catch (...) {
        noteFailedRead();
        throw;
    }
    m_readFailed = false;
    numberImplicitKey();
    applyProgramOrder();
}

namespace {

// Closes the table's rows; false (and logged) where that fails.
bool closeRows(CDbTable &table) noexcept
{
    try {
        table.Close();
        return true;
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote()
            << "rows of" << table.TableName() << "not closed:" << error.message();
    } catch (...) {
        qCWarning(lcSql).noquote() << "rows of" << table.TableName() << "not closed";
    }
    return false;
}

// The details of a table whose reading failed, and theirs, still hold the rows of the record
// shown before: they belong to no record of the table now and are closed (rows being edited
// and rows of an open transaction are the user's work and stay).
void closeDetailsOf(const CDbTable &master) noexcept
{
    for (int i = 0; i < master.GetRelationCount(); ++i) {
        const CDbTableRelation *relation = master.GetRelation(i);
        CDbTable *detail = relation ? relation->Detail.data() : nullptr;
        if (!detail || !detail->Active() || detail->IsEditing() || detail->InTransaction())
            continue;
        closeRows(*detail);
        closeDetailsOf(*detail);
    }
}

} // namespace

void CDbTable::noteFailedRead() noexcept
{
    m_readFailed = true;
    closeDetailsOf(*this);
    // Its commands learn that it was not read ("Filter" stays possible).
    try {
        DataEvent(CDataEvent::UpdateState, 0);
    } catch (...) {
        qCWarning(lcSql).noquote() << "commands of" << m_tableName << "not updated";
    }
}

void CDbTable::leaveUnread() noexcept
{
    if (Active() && !IsEditing() && !InTransaction() && closeRows(*this))
        noteFailedRead();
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
                       !NameFold::same(a->Item(0)->TableAlias(), mainAlias);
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

void ReopenKeepingRows(CDbTable &table)
{
    if (!table.Active() || table.IsEditing()) {
        table.Reopen();
        return;
    }
    // The details too: the failed reading closes them.
    QList<CDbTable *> shown{&table};
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (int r = 0; r < shown[i]->GetRelationCount(); ++r)
            if (const CDbTableRelation *relation = shown[i]->GetRelation(r); relation)
                shown << relation->Detail.data();
    const CKeptRows kept(shown);
    try {
        table.Reopen();
    } catch (...) {
        kept.RestoreClosed();
        throw;
    }
}

CKeptRows::CKeptRows(const QList<CDbTable *> &tables)
{
    for (CDbTable *table : tables)
        if (table && table->Active() && !table->IsEditing())
            m_rows.emplace_back(table, table->CopyRows());
}

void CKeptRows::RestoreClosed() const noexcept
{
    for (const auto &[table, rows] : m_rows) {
        if (!table || table->Active())
            continue;
        try {
            CDbTableInternalUpdate internal(*table);
            // No statement runs while opening in an internal update: the fields of the last
            // reading.
            const CShowingRows showing;
            table->Open();
            table->RestoreRows(rows);
        } catch (const VxError &error) {
            qCWarning(lcSql).noquote()
                << "rows of" << table->TableName() << "not shown again:" << error.message();
        }
    }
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
    // Where the catalogue tells the columns, the server is not asked for them: on a server far
    // away each such question is a round trip of its own.
    const std::optional<QSqlRecord> known = knownResultColumns(*select);
    const QSqlRecord record = known ? *known : runSelect(*select, true).Query().record();
    CDbTableInternalUpdate internal(*this);
    Close();
    rebuildColumns(record);
    SetFieldDefs(fieldDefsFromColumns());
    CreateDataSet();
    applyReadOnlyFlags();
}

// The current row's key columns compared with their values (Null as IS NULL), each value in an
// attribute named `valuePrefix` and the column; a key column the read does not select is added as
// one it compares only. With `made`, a whole-number key goes as a value the program made. False
// where no column of the key could be compared.
bool CDbTable::addRecordKeyConditions(CStmt &select, const QString &keyNames,
                                      const QString &valuePrefix, bool made) const
{
    const bool hasAttributes = !select.Attributes().empty();
    const CSqlOperandWrap dateWrap = dateWrapOf(Driver());
    bool any = false;
    for (const QString &raw : keyNames.split(u';', Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        const CField *f = FindField(name);
        if (!f || IsExtraColumn(*f) || f->IsBlob())
            continue;
        if (!select.FindAttribute(name)) {
            QString alias = m_stmt->GetAttributeTableAlias(name);
            if (alias.isEmpty())
                alias = m_stmt->Table()->Alias();
            select.AddAttribute(name, !hasAttributes)->AddItem(StmtItemKind::Column, alias, name);
        }
        if (select.HasConditions())
            select.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        any = true;
        const Variant value = f->Value();
        if (Var::isNullOrEmpty(value)) {
            select.AddCondition(name, QString(), QString(), StmtCondKind::IsNull);
        } else if (const std::optional<CMadeValue> key =
                       made ? CMadeValue::Key(value) : std::optional<CMadeValue>()) {
            select.SetMadeLiteral(valuePrefix + name, *key);
            select.AddCondition(name, QStringLiteral("="), valuePrefix + name);
        } else {
            addEqualsCondition(select, name, f->DataType(), valuePrefix + name,
                               StmtItemKind::Literal, value, dateWrap);
        }
    }
    return any;
}

// The row the read found becomes the current row's values.
void CDbTable::takeReadRow(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    CDbTableInternalUpdate internal(*this);
    // The row's calculated fields are worked out on the way in and out of the edit, and may
    // read the database: one that fails leaves the row as it was, never in an edit that the
    // next save would write.
    try {
        Edit();
        for (int c = 0; c < record.count(); ++c) {
            const int field = FieldIndex(record.fieldName(c));
            if (field >= 0 && Field(field)->FieldKind() == CFieldKind::Data)
                SetFieldValueSilently(field, query.value(c));
        }
        CClientDataSet::Post(); // re-reading a row keeps the sort order
    } catch (...) {
        if (IsEditing())
            CClientDataSet::Cancel();
        throw;
    }
}

void CDbTable::RefreshRecord(const QString &keyNames, bool notify)
{
    if (!m_stmt || !m_stmt->Table() || !Active() || IsEditing() || m_tableName.isEmpty() ||
        IsEmpty())
        return;
    std::unique_ptr<CStmt> select = m_stmt->Copy();
    select->GetParams().AssignValues(m_stmt->GetParams());
    select->ClearConditions(true);
    addRecordKeyConditions(*select, keyNames, ValPrefix, false);
    {
        std::unique_ptr<CStmt> archiveStmt;
        if (CDbTableInstanceMgr *registry = CDbSession::Current()->GetTableInstanceMgr())
            registry->GetArchiveFilterStmt(this, archiveStmt);
        if (archiveStmt)
            addArchiveColumns(*select, std::move(archiveStmt));
    }
    CSqlSelectLease lease = runSelect(*select, false);
    QSqlQuery &query = lease.Query();
    if (query.next())
        takeReadRow(query);
    query.finish();
    if (notify)
        CurrentRecordChanged();
}

bool CDbTable::ReadShownRecord()
{
    if (!m_stmt || !m_stmt->Table() || !Active() || IsEditing() || m_queryMode ||
        m_tableName.isEmpty() || IsEmpty() || m_primaryKeys.isEmpty())
        return false;
    // The window's own read, its search and its master's record included, of the one row.
    std::unique_ptr<CStmt> select = selectStatement(false);
    // The parts of a union would each need the key: such a table is not read here.
    if (select->Next())
        return false;
    select->ClearSort();
    select->BracketConditions();
    // Named apart from the search's own values, which the window's statement keeps.
    if (!addRecordKeyConditions(*select, m_primaryKeys.join(u';'), QStringLiteral("Val_Shown_"),
                                true))
        return false;
    bool found = false;
    {
        CSqlSelectLease lease = runSelect(*select, false);
        QSqlQuery &query = lease.Query();
        found = query.next();
        if (found)
            takeReadRow(query);
        query.finish();
    }
    if (found) {
        // The details read for this record stay as read (an empty one too): the read is one
        // statement. One whose columns of the relation the read changed is read again.
        m_repeatingOpenedRow = true;
        const auto repeated = MakeCleanupGuard([this] { m_repeatingOpenedRow = false; });
        CurrentRecordChanged();
        return true;
    }
    // Deleted meanwhile, or changed so that the search no longer finds it: the window shows
    // what the search finds, and the command does nothing.
    ReopenKeepingRows(*this);
    throw VxError(RecordLeftSearchMessage(RecordCommand::Other));
}

void CDbTable::EmptyTable()
{
    m_readForMaster.reset();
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
    const CDriverInfo *driver = Driver();
    return runStatement(
        bound.sql,
        [&bound, driver](PreparedQuery &query) {
            for (qsizetype i = 0; i < bound.values.size(); ++i)
                query.Bind(int(i), driver ? driver->BindValue(bound.values[i]) : bound.values[i]);
        },
        traceText);
}

int CDbTable::runStatement(const QString &sql, const std::function<void(PreparedQuery &)> &bind,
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
        connection->RestoreSession();
        for (int attempt = 0;; ++attempt) {
            bool fresh = false;
            PreparedQuery &prepared = m_prepared->Query(*connection, sql, fresh);
            bind(prepared);
            QSqlQuery &query = prepared.query;
            // A blob or memo over the server's limit is refused before anything is sent: sent,
            // it would cost the session.
            connection->CheckStatementSize(sql, query.boundValues());
            QElapsedTimer waited;
            waited.start();
            if (query.exec()) {
                affected = query.numRowsAffected();
                break;
            }
            const QSqlError error = query.lastError();
            // Taken before the query goes: a refused deletion is explained with them.
            const QVariantList values = query.boundValues();
            SqlFailure kind = SqlFailure::Other;
            const QString message =
                StatementFailureText(*connection, error, sql, values, &kind, waited.elapsed());
            // A statement prepared before the connection was closed and opened again is no
            // longer valid on the server: prepared afresh, it runs once more. A statement
            // that failed has changed nothing. Not so after a conflict: the server may have
            // rolled back the whole transaction with it, and the statement run again would
            // run on its own, outside the unit it belongs to.
            m_prepared->Forget(sql);
            if (fresh || attempt > 0 || kind == SqlFailure::Conflict ||
                kind == SqlFailure::ConnectionLost)
                RaiseStatementFailure(message, kind, connection->LostAtAnswerBound());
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
