// Master/detail relations of table objects: details follow their master's current row.
#include "table/CDbTable.h"

#include "VxCleanupGuard.h"
#include "sql/CStmt.h"
#include "table/CDbTablePrivate.h"

#include <QSet>

#include <algorithm>

// The rows of a detail read for many master keys at once, and where each key's rows are.
struct CDbTableRowsAhead
{
    std::shared_ptr<const CDataSetRows> rows; // none: the relation is not read ahead
    QHash<QString, QList<qsizetype>> byKey;   // every key read, also those without rows
};

namespace {

const QString RelationParamPrefix = QStringLiteral("Prm_");
const QString AheadValuesPrefix = QStringLiteral("Ahead_");

// A key value as the rows read ahead are found by (the master's and the detail's column may
// hold it as different number types).
QString aheadKey(const QVariant &value)
{
    return value.toString();
}

// The column's place among the rows' fields (names compare without regard to letter case);
// -1 when it is not among them.
qsizetype columnOf(const CDataSetRows &rows, const QString &column)
{
    for (qsizetype i = 0; i < rows.fieldNames.size(); ++i)
        if (rows.fieldNames[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList keyNames(const Variant &keys)
{
    QStringList names;
    if (Var::isArray(keys)) {
        for (const QVariant &v : keys.toList())
            names << v.toString();
    } else if (!Var::isNullOrEmpty(keys)) {
        names << keys.toString();
    }
    return names;
}

// The value a table shows in the column: Null without the column or without a current row.
// While a row's calculated fields are computed, the row computed is the current one, also the
// row being inserted into an empty table (a detail looked up by its key shows at once).
Variant currentValue(const CDbTable &table, const QString &column)
{
    const CField *f = table.FindField(column);
    const bool row =
        table.IsEditing() || table.State() == CDataSetState::CalcFields || !table.IsEmpty();
    if (!f || !table.Active() || !row)
        return Var::null();
    return f->Value();
}

bool valuesDiffer(const Variant &a, const Variant &b)
{
    const bool aNull = Var::isNullOrEmpty(a);
    const bool bNull = Var::isNullOrEmpty(b);
    if (aNull || bNull)
        return aNull != bNull;
    if (a.metaType() == b.metaType())
        return !(a == b);
    return !Var::equals(a, b);
}

} // namespace

CDbTableRelation *CDbTable::GetRelation(int index) const
{
    if (index < 0 || index >= int(m_relations.size()))
        return nullptr;
    return m_relations[size_t(index)].get();
}

CDbTable *CDbTable::AddRelatedTable(const QString &className, const Variant &detailKeys,
                                    const Variant &masterKeys, const QString &tableName)
{
    std::unique_ptr<CDbTable> detail = CreateDbTableByClassName(className);
    if (!detail)
        detail = CreateForTable(tableName, true, true);
    CDbTable *raw = detail.get();
    m_relatedTables.push_back(std::move(detail));
    AddRelation(raw, detailKeys, masterKeys, tableName);
    return raw;
}

void CDbTable::AddRelation(CDbTable *detail, const Variant &detailKeys, const Variant &masterKeys,
                           const QString &name)
{
    if (!detail || Var::isArray(detailKeys) != Var::isArray(masterKeys))
        return;
    const QStringList details = keyNames(detailKeys);
    const QStringList masters = keyNames(masterKeys);
    if (details.size() != masters.size())
        return;
    // A detail freed by its creator takes its relations with it; nothing may point at it.
    connect(detail, &QObject::destroyed, this, &CDbTable::detailDestroyed, Qt::UniqueConnection);
    auto relation = std::make_unique<CDbTableRelation>(this, detail, name);
    for (qsizetype i = 0; i < details.size(); ++i)
        relation->Conditions.push_back({masters[i], details[i]});
    detail->m_masterRelation = relation.get();
    m_relations.push_back(std::move(relation));
    // A table open without a row (a table object has its fields so) has nothing the detail
    // could show: it is read with the table's first row, not for none now.
    if (Active() && (IsEditing() || !IsEmpty()))
        refreshRelation(*m_relations.back());
}

void CDbTable::detailDestroyed(QObject *detail)
{
    if (m_destroying)
        return;
    // The detail's QPointer is cleared by now: every relation without a detail goes.
    std::erase_if(m_relations, [](const std::unique_ptr<CDbTableRelation> &relation) {
        return relation->Detail.isNull();
    });
    for (auto it = m_relatedTables.begin(); it != m_relatedTables.end(); ++it) {
        if (static_cast<QObject *>(it->get()) == detail) {
            (void)it->release(); // freed by whoever destroyed it
            m_relatedTables.erase(it);
            break;
        }
    }
}

void CDbTable::AddMasterConditions(CStmt &stmt) const
{
    const CDbTableRelation *relation = m_masterRelation;
    if (!relation || !relation->Master)
        return;
    const CDbTable &master = *relation->Master;
    const QString alias = stmt.Table() ? stmt.Table()->Alias() : m_tableAlias;
    for (const CDbTableRelCondition &pair : relation->Conditions) {
        if (!m_masterValuesAhead.isEmpty()) {
            // The rows of many master rows at once (reading ahead: one key column).
            const QString values = AheadValuesPrefix + pair.DetailColumn;
            if (!stmt.FindAttribute(pair.DetailColumn))
                stmt.AddAttribute(pair.DetailColumn, true)
                    ->AddItem(StmtItemKind::Column, alias, pair.DetailColumn);
            CStmtAttribute *list = stmt.AddAttribute(values, true);
            list->AddItem(StmtItemKind::OpenBracket, QString());
            list->AddItem(StmtItemKind::Literal, QString(), Variant(m_masterValuesAhead));
            list->AddItem(StmtItemKind::CloseBracket, QString());
            if (stmt.HasConditions())
                stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
            stmt.AddCondition(pair.DetailColumn, QStringLiteral("IN"), values);
            continue;
        }
        const bool isNull = Var::isNullOrEmpty(currentValue(master, pair.MasterColumn));
        const QString param = RelationParamPrefix + pair.DetailColumn;
        if (!stmt.FindAttribute(pair.DetailColumn))
            stmt.AddAttribute(pair.DetailColumn, true)
                ->AddItem(StmtItemKind::Column, alias, pair.DetailColumn);
        if (!isNull && !stmt.FindAttribute(param))
            stmt.AddAttribute(param, true)->AddItem(StmtItemKind::Param, QString(), param);
        if (stmt.HasConditions())
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        if (isNull)
            stmt.AddCondition(pair.DetailColumn, QString(), QString(), StmtCondKind::IsNull);
        else
            stmt.AddCondition(pair.DetailColumn, QStringLiteral("="), param);
    }
}

void CDbTable::SetMasterParams(CStmtParams &params) const
{
    const CDbTableRelation *relation = m_masterRelation;
    if (!relation || !relation->Master)
        return;
    for (const CDbTableRelCondition &pair : relation->Conditions) {
        const QString name = RelationParamPrefix + pair.DetailColumn;
        const Variant value = currentValue(*relation->Master, pair.MasterColumn);
        // A key the program drew is a number: the detail's read may go with it written in.
        if (const std::optional<CMadeValue> key = CMadeValue::Key(value))
            params.SetMadeValue(name, *key);
        else
            params.SetValue(name, value);
    }
}

std::optional<QVariantList> CDbTable::masterValuesOfRead() const
{
    const CDbTableRelation *relation = m_masterRelation;
    if (!relation || !relation->Master || m_noMasterConditions)
        return std::nullopt;
    QVariantList values;
    for (const CDbTableRelCondition &pair : relation->Conditions)
        values << currentValue(*relation->Master, pair.MasterColumn);
    return values;
}

bool CDbTable::ReadForCurrentMaster() const
{
    if (!Active() || !m_readForMaster)
        return false;
    const std::optional<QVariantList> now = masterValuesOfRead();
    if (!now || now->size() != m_readForMaster->size())
        return false;
    for (qsizetype i = 0; i < now->size(); ++i)
        if (valuesDiffer(now->at(i), m_readForMaster->at(i)))
            return false;
    return true;
}

bool CDbTable::relationNeedsRefresh(const CDbTableRelation &relation) const
{
    const CDbTable *detail = relation.Detail.data();
    if (!detail)
        return false;
    if (m_archiving && detail->FindField(DbTableDetail::ArchivedColumn))
        return true;
    if (!m_refreshDetailsEnabled || m_returning)
        return false;
    if (relation.Conditions.empty())
        return false;
    if (!detail->Active())
        return true;
    if (m_repeatingOpenedRow && detail->ReadForCurrentMaster())
        return false;
    for (const CDbTableRelCondition &pair : relation.Conditions) {
        if (!FindField(pair.MasterColumn) || !detail->FindField(pair.DetailColumn))
            continue;
        if (valuesDiffer(currentValue(*this, pair.MasterColumn),
                         currentValue(*detail, pair.DetailColumn)))
            return true;
    }
    return false;
}

void CDbTable::refreshRelation(CDbTableRelation &relation)
{
    CDbTable *detail = relation.Detail.data();
    // Rows being edited and rows of an open transaction are the user's work: not reloaded.
    if (!detail || detail->IsEditing() || detail->m_inTransaction)
        return;
    if ((m_readAheadRows > 0 || m_rowsReadWith) && fillFromRowsAhead(relation))
        return;
    detail->m_rowsReadWith.reset();
    detail->Reopen();
}

void CDbTable::SetReadDetailsAhead(int rows)
{
    m_readAheadRows = std::max(rows, 0);
    if (m_readAheadRows == 0)
        stopReadingAhead();
}

void CDbTable::stopReadingAhead()
{
    m_rowsReadWith.reset();
    for (const std::unique_ptr<CDbTableRelation> &relation : m_relations) {
        relation->Ahead.reset();
        if (CDbTable *detail = relation->Detail.data(); detail && detail->m_rowsReadWith)
            detail->stopReadingAhead();
    }
}

bool CDbTable::fillFromRowsAhead(CDbTableRelation &relation)
{
    CDbTable *detail = relation.Detail.data();
    if (relation.Conditions.size() != 1 || m_archiving || detail->m_noMasterConditions ||
        detail->m_queryMode)
        return false;
    const Variant key = currentValue(*this, relation.Conditions.front().MasterColumn);
    if (Var::isNullOrEmpty(key))
        return false;
    std::shared_ptr<const CDbTableRowsAhead> ahead = relation.Ahead;
    if (!ahead || (ahead->rows && !ahead->byKey.contains(aheadKey(key))))
        relation.Ahead = ahead = readRowsAhead(relation, key);
    if (!ahead->rows || !detail->Active())
        return false;
    CDataSetRows rows;
    rows.fieldNames = ahead->rows->fieldNames;
    for (const qsizetype row : ahead->byKey.value(aheadKey(key)))
        rows.rows.push_back(ahead->rows->rows[size_t(row)]);
    rows.currentRow = rows.rows.empty() ? -1 : 0;
    detail->m_rowsReadWith = ahead->rows;
    detail->RestoreRows(rows);
    // As after its read: its own details follow its current row.
    detail->CurrentRecordChanged();
    return true;
}

// The detail reads its rows for the key and for the keys of the rows ahead: this table's next
// rows, or, on a detail filled from rows read ahead, all the rows read with it.
std::shared_ptr<const CDbTableRowsAhead> CDbTable::readRowsAhead(const CDbTableRelation &relation,
                                                                 const Variant &key)
{
    const CDbTableRelCondition &pair = relation.Conditions.front();
    QVariantList keys{key};
    QSet<QString> seen{aheadKey(key)};
    const auto add = [&](const QVariant &value) {
        if (!Var::isNullOrEmpty(value) && !seen.contains(aheadKey(value))) {
            seen.insert(aheadKey(value));
            keys << value;
        }
    };
    if (m_rowsReadWith) {
        const qsizetype column = columnOf(*m_rowsReadWith, pair.MasterColumn);
        if (column >= 0)
            for (const QVariantList &row : m_rowsReadWith->rows)
                add(row.value(column));
    } else {
        const int field = FieldIndex(pair.MasterColumn);
        for (int row = std::max(RecNo(), 1); row <= RecordCount() && keys.size() < m_readAheadRows;
             ++row)
            add(RecordValue(row - 1, field));
    }
    CDbTable &detail = *relation.Detail;
    // Read as one: the detail's own details follow only the rows it is filled with.
    detail.m_masterValuesAhead = keys;
    const bool refreshing = detail.m_refreshDetailsEnabled;
    detail.m_refreshDetailsEnabled = false;
    const auto restore = MakeCleanupGuard([&detail, refreshing] {
        detail.m_masterValuesAhead.clear();
        detail.m_refreshDetailsEnabled = refreshing;
    });
    detail.Reopen();
    auto ahead = std::make_shared<CDbTableRowsAhead>();
    auto rows = std::make_shared<CDataSetRows>(detail.CopyRows());
    // Rows that do not show their key column cannot be told apart: the detail is read for
    // each row as without reading ahead.
    const qsizetype column = columnOf(*rows, pair.DetailColumn);
    if (column < 0)
        return ahead;
    for (size_t row = 0; row < rows->rows.size(); ++row)
        ahead->byKey[aheadKey(rows->rows[row].value(column))].append(qsizetype(row));
    for (const QVariant &value : std::as_const(keys))
        if (!ahead->byKey.contains(aheadKey(value)))
            ahead->byKey.insert(aheadKey(value), {});
    ahead->rows = std::move(rows);
    return ahead;
}

void CDbTable::RefreshDetails()
{
    if (!Active())
        return;
    // A detail's reopen may relate or free tables; the index is checked on every round.
    for (size_t i = 0; i < m_relations.size(); ++i) {
        CDbTableRelation &relation = *m_relations[i];
        if (!relationNeedsRefresh(relation))
            continue;
        try {
            refreshRelation(relation);
        } catch (...) {
            // The details after it still hold the rows of the record shown before (or none):
            // unread as well, they show nothing and are read at their next command, never
            // taken for the record's rows (an empty list counted by a check of the save).
            for (size_t j = i + 1; j < m_relations.size(); ++j)
                if (CDbTable *detail = m_relations[j]->Detail.data();
                    detail && relationNeedsRefresh(*m_relations[j]))
                    detail->leaveUnread();
            throw;
        }
    }
}

void CDbTable::ReadFailedDetailsAgain()
{
    for (size_t i = 0; i < m_relations.size(); ++i) {
        CDbTable *detail = m_relations[i]->Detail.data();
        if (!detail)
            continue;
        if (detail->ReadFailed())
            refreshRelation(*m_relations[i]); // its own details follow when it opens
        else if (detail->Active())
            detail->ReadFailedDetailsAgain();
    }
}

void CDbTable::RefreshDetail(int index)
{
    CDbTableRelation *relation = GetRelation(index);
    if (relation && Active() && relationNeedsRefresh(*relation))
        refreshRelation(*relation);
}

void CDbTable::RefreshDetail(CDbTable *detail)
{
    if (!detail || !Active())
        return;
    for (size_t i = 0; i < m_relations.size(); ++i) {
        CDbTableRelation &relation = *m_relations[i];
        if (relation.Detail == detail && relationNeedsRefresh(relation))
            refreshRelation(relation);
    }
}
