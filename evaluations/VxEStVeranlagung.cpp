/*
 * Keeps an income-tax assessment per household and year in four linked tables: the assessment, its
 * household positions, one link row per person, and each link's person positions, all created
 * through their registered classes. The template found for the assessment's year decides which
 * positions exist. BuildStructure turns the template's structure into two in-memory tables, one of
 * household rows and one of the rows of all persons. StoreStructureValues writes their user-edited
 * values back before posts and inserts. A position's value is its computed part plus its user
 * part, and copying into another year merges that year's assessments of the same persons in one
 * server transaction.
 */
#include "evaluations/VxEStVeranlagung.h"

#include "CSqlConnection.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "evaluations/EStSchema.h"
#include "evaluations/EStTemplate.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/VxPersAuswMappen.h"
#include "evaluations/VxPersEstAssetManager.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPreparedRead.h"
#include "table/CDbServerTransaction.h"
#include "table/CNumberCounter.h"

#include <QSqlQuery>

#include <algorithm>

using namespace EStSchema;

namespace {

// Literal name of the assessment year, used by FindTemplateForYear and RestrictToPersonsAndYear.
const QString ValYear = QStringLiteral("Val_Year");
// Name of the EXISTS sub-statement attribute. RestrictToPersonsAndYear removes it before adding it
// again, so repeated restrictions do not stack.
const QString StmtPersVeranl = QStringLiteral("Stmt_EStPersVeranl");
// Name of the person-id value in the link sub-statement: either one literal or a bracketed list.
const QString ValPersIds = QStringLiteral("Val_VxPersEStVeranlPersId");
// Name of the bracketed list of link ids behind the IN conditions on the person positions' link
// column. It is used both while a transaction runs and when the person structure is read in one
// statement.
const QString ValLinkIds = QStringLiteral("Val_VxPersEStVeranlPosPersVeranlId");

// A column the table lacks gives a default Money instead of failing, so readers also work on
// tables whose statement omits it.
Money fieldMoney(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field ? Var::toMoney(field->Value()) : Money();
}

// A missing or null column reads as 0.0.
double fieldDouble(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsFloat() : 0.0;
}

// Reads a row by its 0-based index through RecordValue without moving the cursor. The 1-based
// positions of FindSortedPosition must first be lowered by one.
Money rowMoney(const CDbTable &table, int row, const QString &column)
{
    return Var::toMoney(table.RecordValue(row, table.FieldIndex(column)));
}

// Null or empty values read as 0, so a row with an unset key matches no real id.
int rowInt(const CDbTable &table, int row, const QString &column)
{
    const Variant value = table.RecordValue(row, table.FieldIndex(column));
    return Var::isNullOrEmpty(value) ? 0 : value.toInt();
}

// A column that conditions and sorting name; "*" selects it already.
void ensureColumn(CDbTable &table, const QString &column)
{
    // Adding only when the column is absent keeps it named once, however often constructors or
    // restrictions ask for it.
    CStmt &stmt = *table.Stmt();
    if (!stmt.FindAttribute(column))
        stmt.AddAttribute(column, true)->AddItem(StmtItemKind::Column, table.TableAlias(), column);
}

// A related table of the class registered under the table's name (a subclass of T).
template <class T>
T *relatedOfClass(CDbTable &master, const QString &table, const QString &detailKey,
                  const QString &masterKey)
{
    // AddRelatedTable creates the detail from the class registered under the table name. When that
    // class is not a T, the cast fails, and the throw names the table instead of passing on a null
    // pointer.
    auto *related = dynamic_cast<T *>(master.AddRelatedTable(table, detailKey, masterKey, table));
    if (!related)
        throw VxError(QStringLiteral("Die Tabellenklasse %1 ist nicht registriert.").arg(table));
    return related;
}

// Row numbers (0-based) of the table's rows by the integer in a column, only rows whose
// filter column holds the filter value (no filter without a filter column). The cursor does
// not move.
QHash<int, int> rowsByValue(const CDbTable &table, const QString &column,
                            const QString &filterColumn = QString(), int filterValue = 0)
{
    // On duplicate values the later row wins: values 5, 7, 5 in rows 0, 1, 2 give {5: 2, 7: 1}.
    QHash<int, int> rows;
    const int field = table.FieldIndex(column);
    // -1 marks "no filter"; FieldIndex is only asked when a filter column is named.
    const int filter = filterColumn.isEmpty() ? -1 : table.FieldIndex(filterColumn);
    const int count = table.RecordCount();
    rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        if (filter >= 0 && table.RecordValue(row, filter).toInt() != filterValue)
            continue;
        rows.insert(table.RecordValue(row, field).toInt(), row);
    }
    return rows;
}

// The pair of key column names for two-column sorted searches and insert places.
QVariantList names(const QString &a, const QString &b)
{
    return {a, b};
}

// An in-memory structure table; while no build runs it allows edits of existing rows only and
// its value column is read-only.
std::unique_ptr<CDbTable> makeStructure(bool household)
{
    // Column order must match the raw rows BuildStructure appends. The household table takes
    // {assessment, person link 0, position row key, caption, value, user value}, and the person
    // table takes {link, position row key, caption, value, user value}. Only the user value stays
    // writable, so the grid can edit user values only.
    auto table = std::make_unique<CDbTable>();
    if (household) {
        table->AddColumn(StructEStVeranlId, CFieldType::Integer);
        table->AddColumn(StructPersEStVeranlId, CFieldType::Integer);
        table->AddColumn(StructEStPosId, CFieldType::Integer);
        table->AddColumn(StructBez, CFieldType::Text, 256);
        table->AddColumn(StructWert, CFieldType::FmtBcd, 16, 2);
        table->AddColumn(StructWertBenutzer, CFieldType::FmtBcd, 16, 2);
    } else {
        table->AddColumn(PersStructPersEStVeranlId, CFieldType::Integer);
        table->AddColumn(PersStructPersEStPosId, CFieldType::Integer);
        table->AddColumn(PersStructBez, CFieldType::Text, 256);
        table->AddColumn(PersStructWert, CFieldType::FmtBcd, 16, 2);
        table->AddColumn(PersStructWertBenutzer, CFieldType::FmtBcd, 16, 2);
    }
    table->CreateDataSetFromColumns();
    table->SetAllowedActions(DbTableAction::Edit | DbTableAction::Navigate);
    table->FieldByName(household ? StructWert : PersStructWert).SetReadOnly(true);
    return table;
}

// Lifts the restrictions and empties the rows, so every build starts from nothing, even one that
// ends early.
void openStructureForBuild(CDbTable &table, const QString &valueColumn)
{
    table.CheckBrowseMode();
    table.SetAllowedActions(DbTableAction::All);
    table.FieldByName(valueColumn).SetReadOnly(false);
    table.EmptyDataSet();
}

// Puts back the restrictions makeStructure set.
void closeStructureAfterBuild(CDbTable &table, const QString &valueColumn)
{
    table.SetAllowedActions(DbTableAction::Edit | DbTableAction::Navigate);
    table.FieldByName(valueColumn).SetReadOnly(true);
}

// Goes to the sorted place of the keys and inserts a row there (appends behind the last row).
void insertAtSortedPlace(CDbTable &table, const Variant &keyFields, const Variant &keyValues)
{
    // Callers use it only after FindSortedPosition missed the keys, so the reported position is
    // the insertion point. With three rows, a reported 2 inserts at record 2, while a reported 0
    // or 4 appends. Keeping the order lets later sorted searches find the new row.
    int position = 0;
    table.FindSortedPosition(keyFields, keyValues, position);
    if (position < 1 || position > table.RecordCount()) {
        table.Append();
    } else {
        table.SetRecNo(position);
        table.Insert();
    }
}

// Writes the two values into the current row when they differ.
void storeValues(CDbTable &table, const QString &valueColumn, const QString &userColumn,
                 Money value, Money user)
{
    // Skips the write only when both values match and neither column is null, so a null column is
    // filled even when its Money reads equal. Each written row is posted on its own.
    if (fieldMoney(table, valueColumn) == value && fieldMoney(table, userColumn) == user &&
        !table.FieldByName(valueColumn).IsNull() && !table.FieldByName(userColumn).IsNull())
        return;
    table.Edit();
    SetFieldByName(table, valueColumn, Variant::fromValue(value));
    SetFieldByName(table, userColumn, Variant::fromValue(user));
    table.Post();
}

} // namespace

// --- VxEStVeranlagungPos ------------------------------------------------------------------------

VxEStVeranlagungPos::VxEStVeranlagungPos(QObject *parent) : CDbTable(parent)
{
    SetTableName(VeranlPosTable);
    SelectAllColumns();
    // Kept sorted by the position id for the searches; integer keys sort alike on every server.
    ensureColumn(*this, VeranlPosPosId);
    // The assessment's GetValue, SetValue, ApplyTemplatePositions and MergeInto search this table
    // with FindSortedPosition on this column.
    Stmt()->AddSort(VeranlPosPosId);
}

int VxEStVeranlagungPos::GetId() const
{
    return FieldInt(*this, VeranlPosId);
}

int VxEStVeranlagungPos::GetAssessmentId() const
{
    return FieldInt(*this, VeranlPosVeranlId);
}

int VxEStVeranlagungPos::GetPositionId() const
{
    return FieldInt(*this, VeranlPosPosId);
}

Money VxEStVeranlagungPos::GetComputedValue() const
{
    return fieldMoney(*this, VeranlPosWert);
}

Money VxEStVeranlagungPos::GetUserValue() const
{
    return fieldMoney(*this, VeranlPosWertBenutzer);
}

void VxEStVeranlagungPos::SetAssessmentId(int id)
{
    SetFieldByName(*this, VeranlPosVeranlId, id);
}

void VxEStVeranlagungPos::SetPositionId(int id)
{
    SetFieldByName(*this, VeranlPosPosId, id);
}

void VxEStVeranlagungPos::SetComputedValue(Money value)
{
    SetFieldByName(*this, VeranlPosWert, Variant::fromValue(value));
}

void VxEStVeranlagungPos::SetUserValue(Money value)
{
    SetFieldByName(*this, VeranlPosWertBenutzer, Variant::fromValue(value));
}

void VxEStVeranlagungPos::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // A new row takes the next number of the table's counter as its key and starts with zero
    // values, so its value columns are never null.
    SetFieldByName(*this, VeranlPosId, GetNextNumber(VeranlPosTable, false));
    SetComputedValue(Money());
    SetUserValue(Money());
}

// --- VxPersEStVeranlagungPos --------------------------------------------------------------------

VxPersEStVeranlagungPos::VxPersEStVeranlagungPos(QObject *parent) : CDbTable(parent)
{
    SetTableName(PersVeranlPosTable);
    SelectAllColumns();
    ensureColumn(*this, PersVeranlPosPersVeranlId);
    ensureColumn(*this, PersVeranlPosEStPosId);
    // Sorted by link, then by position id, matching the two-column key pair the link class
    // searches with.
    Stmt()->AddSort(PersVeranlPosPersVeranlId);
    Stmt()->AddSort(PersVeranlPosEStPosId);
}

VxPersEStVeranlagungPos::~VxPersEStVeranlagungPos() = default;

// Returns the computed part only, without the user value. With recompute, the assets refresh the
// row unless its link master forbids refreshes; a table without such a master always refreshes.
Money VxPersEStVeranlagungPos::GetValue(bool recompute)
{
    if (recompute) {
        auto *links = dynamic_cast<VxPersEStVeranlagung *>(
            MasterRelation() ? MasterRelation()->Master : nullptr);
        if (!links || links->RefreshAllowed())
            RefreshFromAssets();
    }
    return GetComputedValue();
}

// Writes without comparing; VxPersEStVeranlagung::SetValue skips unchanged values before it calls
// this.
void VxPersEStVeranlagungPos::SetValue(Money amount)
{
    Edit();
    SetComputedValue(amount);
    Post();
}

int VxPersEStVeranlagungPos::GetId() const
{
    return FieldInt(*this, PersVeranlPosId);
}

int VxPersEStVeranlagungPos::GetPersonLinkId() const
{
    return FieldInt(*this, PersVeranlPosPersVeranlId);
}

int VxPersEStVeranlagungPos::GetPositionId() const
{
    return FieldInt(*this, PersVeranlPosEStPosId);
}

Money VxPersEStVeranlagungPos::GetComputedValue() const
{
    return fieldMoney(*this, PersVeranlPosWert);
}

Money VxPersEStVeranlagungPos::GetUserValue() const
{
    return fieldMoney(*this, PersVeranlPosWertBenutzer);
}

void VxPersEStVeranlagungPos::SetPersonLinkId(int id)
{
    SetFieldByName(*this, PersVeranlPosPersVeranlId, id);
}

void VxPersEStVeranlagungPos::SetPositionId(int id)
{
    SetFieldByName(*this, PersVeranlPosEStPosId, id);
}

void VxPersEStVeranlagungPos::SetComputedValue(Money value)
{
    SetFieldByName(*this, PersVeranlPosWert, Variant::fromValue(value));
}

void VxPersEStVeranlagungPos::SetUserValue(Money value)
{
    SetFieldByName(*this, PersVeranlPosWertBenutzer, Variant::fromValue(value));
}

void VxPersEStVeranlagungPos::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The same defaults as the household positions: a counter key and zero values.
    SetFieldByName(*this, PersVeranlPosId, GetNextNumber(PersVeranlPosTable, false));
    SetComputedValue(Money());
    SetUserValue(Money());
}

// A transaction on the person positions of a link table covers every link of the assessment:
// the table reopens once with all links' positions (sorted by link and position, so each
// link still finds its own by a sorted search) and keeps them until the transaction ends.
void VxPersEStVeranlagungPos::DoTransactionStarted()
{
    auto *links =
        dynamic_cast<VxPersEStVeranlagung *>(MasterRelation() ? MasterRelation()->Master : nullptr);
    // Runs once per transaction, because m_savedStmt is then set, and only under an open link
    // table.
    if (links && !m_savedStmt && links->Active()) {
        QVariantList ids;
        for (int row = 0; row < links->RecordCount(); ++row)
            ids << links->RecordValue(row, links->FieldIndex(PersVeranlId));
        // A link being edited whose id is set but not yet among the rows, such as a freshly
        // inserted one, joins the list.
        if (links->IsEditing() && !links->FieldByName(PersVeranlId).IsNull() &&
            !ids.contains(links->FieldByName(PersVeranlId).Value()))
            ids << links->FieldByName(PersVeranlId).Value();
        if (!ids.isEmpty()) {
            // The statement, its parameter values and the no-master flag are saved so that the
            // commit or cancel can put the per-link reading back.
            m_savedStmt = Stmt()->Copy();
            m_savedStmt->GetParams().AssignValues(Stmt()->GetParams());
            m_savedNoMaster = NoMasterConditions();
            CStmt &stmt = *Stmt();
            stmt.RemoveAttribute(ValLinkIds);
            CStmtAttribute *list = stmt.AddAttribute(ValLinkIds, true);
            list->AddItem(StmtItemKind::OpenBracket, QString());
            list->AddItem(StmtItemKind::Literal, QString(), ids);
            list->AddItem(StmtItemKind::CloseBracket, QString());
            stmt.AddCondition(PersVeranlPosPersVeranlId, QStringLiteral("IN"), ValLinkIds);
            // Switching off the master conditions keeps the reopen from narrowing the rows to the
            // current link again.
            SetNoMasterConditions(true);
            Reopen();
        }
    }
    CDbTable::DoTransactionStarted();
}

// Moving the saved statement out first leaves m_savedStmt empty, so a second call does nothing and
// the next transaction saves afresh.
void VxPersEStVeranlagungPos::restoreStatement()
{
    if (!m_savedStmt)
        return;
    std::unique_ptr<CStmt> saved = std::move(m_savedStmt);
    Stmt()->Clear();
    CStmt::CopyDefinition(nullptr, saved.get(), Stmt(), true);
    Stmt()->GetParams().AssignValues(saved->GetParams());
    SetNoMasterConditions(m_savedNoMaster);
}

// The reopen reads the current link's rows alone again under the restored statement.
void VxPersEStVeranlagungPos::DoTransactionCommited()
{
    if (m_savedStmt) {
        restoreStatement();
        Reopen();
    }
    CDbTable::DoTransactionCommited();
}

void VxPersEStVeranlagungPos::DoTransactionCanceled()
{
    // The rows of the transaction's start are back already; the next master scroll reads the
    // link's own rows again.
    restoreStatement();
    CDbTable::DoTransactionCanceled();
}

// --- VxPersEStVeranlagung -----------------------------------------------------------------------

VxPersEStVeranlagung::VxPersEStVeranlagung(QObject *parent) : CDbTable(parent)
{
    SetTableName(PersVeranlTable);
    SelectAllColumns();
    ensureColumn(*this, PersVeranlId);
    ensureColumn(*this, PersVeranlPersId);
    // Persons in the order their links were made.
    Stmt()->AddSort(PersVeranlId);
}

// Created on first use and kept; the detail follows the current link by PersVeranlId.
VxPersEStVeranlagungPos *VxPersEStVeranlagung::GetPositions()
{
    if (!m_positions) {
        m_positions = relatedOfClass<VxPersEStVeranlagungPos>(
            *this, PersVeranlPosTable, PersVeranlPosPersVeranlId, PersVeranlId);
    }
    return m_positions;
}

// The person record of the current link, created on first use.
CDbTable *VxPersEStVeranlagung::GetPerson()
{
    if (!m_person)
        m_person = AddRelatedTable(PersonTable, PersonId, PersVeranlPersId, PersonTable);
    return m_person;
}

VxEStVeranlagung *VxPersEStVeranlagung::masterAssessment() const
{
    return dynamic_cast<VxEStVeranlagung *>(MasterRelation() ? MasterRelation()->Master : nullptr);
}

// Under an assessment master, that master is the assessment. Otherwise an own related assessment
// is made once, with visit actions off, so that becoming current neither selects a template nor
// computes.
VxEStVeranlagung *VxPersEStVeranlagung::GetAssessment()
{
    if (VxEStVeranlagung *master = masterAssessment())
        return master;
    if (!m_ownAssessment) {
        m_ownAssessment =
            relatedOfClass<VxEStVeranlagung>(*this, VeranlTable, VeranlId, PersVeranlVeranlId);
        m_ownAssessment->SetVisitActions(false);
    }
    return m_ownAssessment;
}

// Links under an assessment share its person structure, so the rows of all persons sit in one
// table. A link on its own gets a private structure.
CDbTable *VxPersEStVeranlagung::GetStructure()
{
    if (VxEStVeranlagung *master = masterAssessment())
        return master->GetPersonStructure();
    if (!m_ownStructure)
        m_ownStructure = makeStructure(false);
    return m_ownStructure.get();
}

// FindSortedPosition reports a 1-based record number, hence the reads at position - 1: a row found
// at 3 is read from row 2. The result is computed plus user value. No active positions, no current
// link or no such position give a default Money.
Money VxPersEStVeranlagung::GetValue(int positionId, bool recompute)
{
    VxPersEStVeranlagungPos *positions = GetPositions();
    if (!positions->Active() || IsEmpty())
        return Money();
    int position = 0;
    if (!positions->FindSortedPosition(names(PersVeranlPosPersVeranlId, PersVeranlPosEStPosId),
                                       QVariantList{GetId(), positionId}, position))
        return Money();
    // The recompute moves the positions cursor to the found row before refreshing it.
    if (recompute && m_refreshAllowed) {
        // Only the position read goes to the assets.
        positions->CheckBrowseMode();
        positions->SetRecNo(position);
        positions->RefreshFromAssets();
    }
    return rowMoney(*positions, position - 1, PersVeranlPosWert) +
           rowMoney(*positions, position - 1, PersVeranlPosWertBenutzer);
}

// With lessUser, the computed part becomes amount minus the user value, so the sum read back
// equals amount: 1000 against a user value of 200 stores 800. The result is not limited at zero,
// so 100 against 200 stores -100.
void VxPersEStVeranlagung::SetValue(int positionId, bool lessUser, Money amount)
{
    VxPersEStVeranlagungPos *positions = GetPositions();
    if (!positions->Active() || IsEmpty())
        return;
    int position = 0;
    if (!positions->FindSortedPosition(names(PersVeranlPosPersVeranlId, PersVeranlPosEStPosId),
                                       QVariantList{GetId(), positionId}, position))
        return;
    positions->CheckBrowseMode();
    positions->SetRecNo(position);
    const Money value = lessUser ? amount - positions->GetUserValue() : amount;
    if (positions->GetComputedValue() == value &&
        !positions->FieldByName(PersVeranlPosWert).IsNull())
        return;
    positions->SetValue(value);
}

// Inserts the listed positions the current link lacks, then deletes its positions that are not in
// the list. Rows of other links, present while a transaction holds all of them, are left alone.
void VxPersEStVeranlagung::ApplyTemplatePositions(const QList<int> &positionIds)
{
    VxPersEStVeranlagungPos *positions = GetPositions();
    if (IsEmpty() || !positions->Active())
        return;
    positions->CheckBrowseMode();
    const int linkId = GetId();
    const QVariantList keys = names(PersVeranlPosPersVeranlId, PersVeranlPosEStPosId);
    // Missing positions go to their sorted place, so the searches of the following ids still work.
    for (int id : positionIds) {
        int position = 0;
        if (positions->FindSortedPosition(keys, QVariantList{linkId, id}, position))
            continue;
        insertAtSortedPlace(*positions, keys, QVariantList{linkId, id});
        positions->SetPersonLinkId(linkId);
        positions->SetPositionId(id);
        positions->Post();
    }
    // Deleting from the last row backwards leaves the indices of rows not yet visited unchanged.
    // SetRecNo takes the 1-based number row + 1.
    for (int row = positions->RecordCount() - 1; row >= 0; --row) {
        if (rowInt(*positions, row, PersVeranlPosPersVeranlId) != linkId ||
            positionIds.contains(rowInt(*positions, row, PersVeranlPosEStPosId)))
            continue;
        positions->SetRecNo(row + 1);
        positions->Delete();
    }
}

// An empty list deletes every position of the current link.
void VxPersEStVeranlagung::ClearPositions()
{
    ApplyTemplatePositions({});
}

// Appends one row per structure item whose position the current link has, in the items' order.
// Only this link's position rows are indexed, which matters while the table holds all links' rows.
// Each row's key is the position row's PersVeranlPosId, which StoreStructureValues later locates.
void VxPersEStVeranlagung::BuildStructure(const QList<EStStructureItem> &items,
                                          const std::function<QString(int)> &positionName)
{
    VxPersEStVeranlagungPos *positions = GetPositions();
    CDbTable *structure = GetStructure();
    if (IsEmpty() || !positions->Active())
        return;
    const int linkId = GetId();
    // One pass over the rows instead of a search per item: the build runs at every visit.
    const QHash<int, int> rows =
        rowsByValue(*positions, PersVeranlPosEStPosId, PersVeranlPosPersVeranlId, linkId);
    const int keyField = positions->FieldIndex(PersVeranlPosId);
    const int valueField = positions->FieldIndex(PersVeranlPosWert);
    const int userField = positions->FieldIndex(PersVeranlPosWertBenutzer);
    for (const EStStructureItem &item : items) {
        const auto found = rows.constFind(item.posId);
        if (found == rows.constEnd())
            continue;
        const int row = *found;
        structure->AppendRawRow(
            {linkId, positions->RecordValue(row, keyField), item.Caption(positionName(item.posId)),
             Variant::fromValue(Var::toMoney(positions->RecordValue(row, valueField))),
             Variant::fromValue(Var::toMoney(positions->RecordValue(row, userField)))});
    }
}

// The shared person structure holds every link's rows, so only those of the current link are
// written. Rows whose position row is gone are skipped.
void VxPersEStVeranlagung::StoreStructureValues()
{
    CDbTable *structure = GetStructure();
    VxPersEStVeranlagungPos *positions = GetPositions();
    if (IsEmpty() || !positions->Active() || !structure->Active())
        return;
    structure->CheckBrowseMode();
    positions->CheckBrowseMode();
    const int linkId = GetId();
    for (int row = 0; row < structure->RecordCount(); ++row) {
        if (rowInt(*structure, row, PersStructPersEStVeranlId) != linkId)
            continue;
        const int key = rowInt(*structure, row, PersStructPersEStPosId);
        if (!positions->Locate(PersVeranlPosId, key))
            continue;
        storeValues(*positions, PersVeranlPosWert, PersVeranlPosWertBenutzer,
                    rowMoney(*structure, row, PersStructWert),
                    rowMoney(*structure, row, PersStructWertBenutzer));
    }
}

// Sets both the computed and the user value of every position of the current link to zero, writing
// only rows that differ.
void VxPersEStVeranlagung::ResetValues()
{
    VxPersEStVeranlagungPos *positions = GetPositions();
    if (IsEmpty() || !positions->Active())
        return;
    positions->CheckBrowseMode();
    const int linkId = GetId();
    for (int row = 0; row < positions->RecordCount(); ++row) {
        if (rowInt(*positions, row, PersVeranlPosPersVeranlId) != linkId)
            continue;
        positions->SetRecNo(row + 1);
        storeValues(*positions, PersVeranlPosWert, PersVeranlPosWertBenutzer, Money(), Money());
    }
}

// Carries values of the current link's positions into the target link's positions of the same id,
// skipping positions the target lacks. With withValues false, the target keeps its computed value.
// With replace, the source's values are taken; otherwise they are added, so a target user value of
// 30 and a source user value of 50 give 80. User values are always carried, replaced or added.
void VxPersEStVeranlagung::MergePositionsInto(VxPersEStVeranlagung &target, bool replace,
                                              bool withValues)
{
    VxPersEStVeranlagungPos *source = GetPositions();
    VxPersEStVeranlagungPos *into = target.GetPositions();
    if (IsEmpty() || target.IsEmpty() || !source->Active() || !into->Active())
        return;
    const int linkId = GetId();
    const int targetLinkId = target.GetId();
    const QVariantList keys = names(PersVeranlPosPersVeranlId, PersVeranlPosEStPosId);
    for (int row = 0; row < source->RecordCount(); ++row) {
        if (rowInt(*source, row, PersVeranlPosPersVeranlId) != linkId)
            continue;
        const int id = rowInt(*source, row, PersVeranlPosEStPosId);
        int position = 0;
        if (!into->FindSortedPosition(keys, QVariantList{targetLinkId, id}, position))
            continue;
        into->SetRecNo(position);
        const Money user = rowMoney(*source, row, PersVeranlPosWertBenutzer);
        const Money value = rowMoney(*source, row, PersVeranlPosWert);
        storeValues(*into, PersVeranlPosWert, PersVeranlPosWertBenutzer,
                    !withValues ? into->GetComputedValue()
                    : replace   ? value
                                : into->GetComputedValue() + value,
                    replace ? user : into->GetUserValue() + user);
    }
}

int VxPersEStVeranlagung::GetId() const
{
    return FieldInt(*this, PersVeranlId);
}

int VxPersEStVeranlagung::GetAssessmentId() const
{
    return FieldInt(*this, PersVeranlVeranlId);
}

int VxPersEStVeranlagung::GetPersonId() const
{
    return FieldInt(*this, PersVeranlPersId);
}

void VxPersEStVeranlagung::SetAssessmentId(int id)
{
    SetFieldByName(*this, PersVeranlVeranlId, id);
}

void VxPersEStVeranlagung::SetPersonId(int id)
{
    SetFieldByName(*this, PersVeranlPersId, id);
}

void VxPersEStVeranlagung::AfterInsertHook()
{
    // Counter key for the new link.
    CDbTable::AfterInsertHook();
    SetFieldByName(*this, PersVeranlId, GetNextNumber(PersVeranlTable, false));
}

// Before a new link row appears, pending structure edits go to the positions, since the post after
// the insert rebuilds the structure from them.
void VxPersEStVeranlagung::BeforeInsertHook()
{
    CDbTable::BeforeInsertHook();
    VxEStVeranlagung *master = masterAssessment();
    if (master && !IsEmpty())
        master->StoreStructureValues();
}

// Under an assessment master, the new link gets the template's person positions, and the structure
// is rebuilt to show them.
void VxPersEStVeranlagung::AfterPostHook()
{
    CDbTable::AfterPostHook();
    if (VxEStVeranlagung *master = masterAssessment()) {
        master->ApplyTemplatePositions();
        master->BuildStructure();
        return;
    }
    // The own related assessment follows the link and reads its links anew: the posted one
    // is among them.
    VxEStVeranlagung *assessment = GetAssessment();
    RefreshDetail(assessment);
    VxPersEStVeranlagung *links = assessment->GetPersonAssessments();
    if (!links->IsEditing() && !links->InTransaction())
        links->Reopen();
    assessment->ApplyTemplatePositions();
}

// The structure is rebuilt without the deleted link's rows; the edits of the remaining links are
// stored first.
void VxPersEStVeranlagung::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    if (VxEStVeranlagung *master = masterAssessment()) {
        master->StoreStructureValues();
        master->BuildStructure();
    }
}

// --- VxEStVeranlagung ---------------------------------------------------------------------------

VxEStVeranlagung::VxEStVeranlagung(QObject *parent, const QString &alias) : CDbTable(parent)
{
    SetTableAlias(alias);
    SetTableName(VeranlTable);
    SelectAllColumns();
    ensureColumn(*this, VeranlId);
    ensureColumn(*this, VeranlJahr);
}

VxEStVeranlagung::~VxEStVeranlagung() = default;

// Household positions, created on first use, follow the current assessment by VeranlId.
VxEStVeranlagungPos *VxEStVeranlagung::GetPositions()
{
    if (!m_positions) {
        m_positions =
            relatedOfClass<VxEStVeranlagungPos>(*this, VeranlPosTable, VeranlPosVeranlId, VeranlId);
    }
    return m_positions;
}

VxPersEStVeranlagung *VxEStVeranlagung::GetPersonAssessments()
{
    if (!m_persons)
        m_persons = relatedOfClass<VxPersEStVeranlagung>(*this, PersVeranlTable, PersVeranlVeranlId,
                                                         VeranlId);
    return m_persons;
}

// The template record named by VeranlTmplId; its users call RefreshDetail before reading it.
CDbTable *VxEStVeranlagung::GetTemplate()
{
    if (!m_template)
        m_template = AddRelatedTable(TmplTable, TmplId, VeranlTmplId, TmplTable);
    return m_template;
}

// The in-memory household structure, made on first use and kept.
CDbTable *VxEStVeranlagung::GetStructure()
{
    if (!m_structure)
        m_structure = makeStructure(true);
    return m_structure.get();
}

CDbTable *VxEStVeranlagung::GetPersonStructure()
{
    if (!m_personStructure)
        m_personStructure = makeStructure(false);
    return m_personStructure.get();
}

// Household counterpart of the link's GetValue: a 1-based position read at row position - 1,
// returning computed plus user value.
Money VxEStVeranlagung::GetValue(int positionId)
{
    VxEStVeranlagungPos *positions = GetPositions();
    int position = 0;
    if (!positions->Active() ||
        !positions->FindSortedPosition(VeranlPosPosId, positionId, position))
        return Money();
    return rowMoney(*positions, position - 1, VeranlPosWert) +
           rowMoney(*positions, position - 1, VeranlPosWertBenutzer);
}

void VxEStVeranlagung::SetValue(int positionId, bool lessUser, Money amount)
{
    VxEStVeranlagungPos *positions = GetPositions();
    int position = 0;
    if (!positions->Active() ||
        !positions->FindSortedPosition(VeranlPosPosId, positionId, position))
        return;
    positions->CheckBrowseMode();
    positions->SetRecNo(position);
    // lessUser stores the amount minus the user value, never below zero. 500 against a user value
    // of 800 stores 0, so the sum read back is 800, not 500.
    const Money value = lessUser ? std::max(amount - positions->GetUserValue(), Money()) : amount;
    // An unchanged value is not written again (the computation stores every position it
    // passes).
    if (positions->GetComputedValue() == value && !positions->FieldByName(VeranlPosWert).IsNull())
        return;
    positions->Edit();
    positions->SetComputedValue(value);
    positions->Post();
}

// Without recompute, it only reads. With recompute, it sums each link's stored value (computed
// plus user, with no asset refresh) and stores the sum as the household's computed part. Links of
// 300 and 200 store 500, and with a household user value of 50 the result is 550.
Money VxEStVeranlagung::SumPersonValues(int positionId, bool recompute)
{
    if (recompute) {
        Money sum;
        forEachPersonLink(
            [&](VxPersEStVeranlagung &link) { sum += link.GetValue(positionId, false); });
        SetValue(positionId, false, sum);
    }
    return GetValue(positionId);
}

// Joint means more than one person link on an open link table.
bool VxEStVeranlagung::IsJoint()
{
    VxPersEStVeranlagung *links = GetPersonAssessments();
    return links->Active() && links->RecordCount() > 1;
}

Variant VxEStVeranlagung::FindTemplateForYear()
{
    // Of several templates covering the year the one starting latest wins, then the highest
    // key: the result does not depend on the order the server returns rows in.
    const QString alias = QStringLiteral("t1");
    CStmt stmt(StmtKind::Select);
    stmt.SetTable(TmplTable, alias);
    for (const QString &column : {TmplId, TmplVon})
        stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
    stmt.AddAttribute(TmplBis, true)->AddItem(StmtItemKind::Column, alias, TmplBis);
    stmt.SetLiteral(ValYear, GetYear());
    // The year condition is: from <= year, and to >= year or to is null. For 2022, a template
    // 2010–open and one 2020–2025 both qualify, and the descending sort puts the 2020 one first.
    stmt.AddCondition(TmplVon, QStringLiteral("<="), ValYear);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    stmt.AddCondition(TmplBis, QStringLiteral(">="), ValYear);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
    stmt.AddCondition(TmplBis, QString(), QString(), StmtCondKind::IsNull);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    stmt.AddSort(TmplVon, true);
    stmt.AddSort(TmplId, true);
    CSqlConnection *connection = Connection();
    if (!connection)
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    QSqlQuery query = CStmt::ExecBound(*connection, stmt.GetBoundSql());
    // When no template covers the year, the result is a null Variant.
    if (!query.next())
        return Var::null();
    return query.value(0).toInt();
}

// Writes only on a difference. With none found, a set field is cleared; a found id is written when
// the field is null or holds another id. An equal value is left as it is.
void VxEStVeranlagung::SelectTemplate()
{
    const Variant found = FindTemplateForYear();
    const CField &field = FieldByName(VeranlTmplId);
    if (Var::isNullOrEmpty(found) ? !field.IsNull()
                                  : field.IsNull() || field.AsInteger() != found.toInt())
        SetTemplateId(found);
}

// False whenever no template covers the year, even if the field is null.
bool VxEStVeranlagung::IsTemplateCurrent()
{
    const Variant found = FindTemplateForYear();
    return !Var::isNullOrEmpty(found) && found.toInt() == GetTemplateId();
}

// Link positions go first, then every household position from the last row on, until none is left.
void VxEStVeranlagung::ClearPositions()
{
    forEachPersonLink([](VxPersEStVeranlagung &link) { link.ClearPositions(); });
    VxEStVeranlagungPos *positions = GetPositions();
    if (!positions->Active())
        return;
    positions->CheckBrowseMode();
    while (!positions->IsEmpty()) {
        positions->Last();
        positions->Delete();
    }
}

void VxEStVeranlagung::ApplyTemplatePositions()
{
    CDbTable *tmpl = GetTemplate();
    RefreshDetail(tmpl);
    // No template row, an empty template table, or a template id not above zero give empty text.
    const QString text = tmpl->Active() && !tmpl->IsEmpty() && GetTemplateId() > 0
                             ? FieldText(*tmpl, TmplPos)
                             : QString();
    const std::shared_ptr<const EStTemplatePositions> parsed = EStTemplate::CachedPositions(text);
    // A template without position lists removes every position of the household and of its links.
    if (!parsed->present) {
        ClearPositions();
        return;
    }
    VxEStVeranlagungPos *positions = GetPositions();
    if (!positions->Active())
        return;
    positions->CheckBrowseMode();
    const int id = GetId();
    // Missing household positions are inserted at their sorted place.
    for (int positionId : parsed->household) {
        int position = 0;
        if (positions->FindSortedPosition(VeranlPosPosId, positionId, position))
            continue;
        insertAtSortedPlace(*positions, VeranlPosPosId, positionId);
        positions->SetAssessmentId(id);
        positions->SetPositionId(positionId);
        positions->Post();
    }
    // Each person list of the template is applied to every link in turn.
    for (const QList<int> &personIds : parsed->personLists)
        forEachPersonLink(
            [&](VxPersEStVeranlagung &link) { link.ApplyTemplatePositions(personIds); });
    // Household positions outside the template are deleted from the last row backwards, so earlier
    // indices stay valid.
    for (int row = positions->RecordCount() - 1; row >= 0; --row) {
        if (parsed->household.contains(rowInt(*positions, row, VeranlPosPosId)))
            continue;
        positions->SetRecNo(row + 1);
        positions->Delete();
    }
}

QString VxEStVeranlagung::PositionName(int positionId)
{
    // All names are loaded once per object on the first call. Without a connection, an empty map
    // is kept, and every name then reads empty.
    if (!m_positionNames) {
        auto loaded = std::make_unique<QHash<int, QString>>();
        CSqlConnection *connection = Connection();
        if (connection) {
            CStmt stmt(StmtKind::Select);
            stmt.SetTable(PositionTable, QStringLiteral("t1"));
            for (const QString &column : {PositionId, PositionBez})
                stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, QStringLiteral("t1"),
                                                   column);
            QSqlQuery query = CStmt::ExecBound(*connection, stmt.GetBoundSql());
            while (query.next())
                loaded->insert(query.value(0).toInt(), query.value(1).toString());
        }
        m_positionNames = std::move(loaded);
    }
    // An unknown id gives an empty string.
    return m_positionNames->value(positionId);
}

void VxEStVeranlagung::BuildStructure()
{
    // Nothing happens while building is switched off, as for helpers and readers, or while a build
    // runs; a call during a build returns at once.
    if (!m_buildsStructure || m_building)
        return;
    m_building = true;
    CDbTable *structure = GetStructure();
    CDbTable *personStructure = GetPersonStructure();
    DisableAllControls();
    // Each step of the end on its own: one that fails neither skips the others nor leaves the
    // build marked as running, which would keep the position tree from ever being built again.
    // The mark goes last, as before: what the controls set off once enabled starts no build.
    auto done = MakeCleanupGuard([&] {
        RunCleanup(QStringLiteral("closing the structure after its build"),
                   [&] { closeStructureAfterBuild(*structure, StructWert); });
        RunCleanup(QStringLiteral("closing the person structure after its build"),
                   [&] { closeStructureAfterBuild(*personStructure, PersStructWert); });
        EnableAllControls();
        m_building = false;
    });
    // Both structures are emptied before any early return. An inactive table, query mode, or a
    // missing template or structure therefore leaves them empty rather than showing another
    // record's rows.
    openStructureForBuild(*structure, StructWert);
    openStructureForBuild(*personStructure, PersStructWert);
    // An empty table still builds while a new row is being edited.
    if (!Active() || QueryMode() || (IsEmpty() && !IsEditing()))
        return;
    CDbTable *tmpl = GetTemplate();
    RefreshDetail(tmpl);
    // The same template conditions as ApplyTemplatePositions: no usable template means no rows.
    if (!tmpl->Active() || tmpl->IsEmpty() || GetTemplateId() <= 0)
        return;
    const std::shared_ptr<const EStStructureDoc> doc =
        EStTemplate::CachedStructure(FieldText(*tmpl, TmplStruct));
    if (!doc->present)
        return;
    VxEStVeranlagungPos *positions = GetPositions();
    const int id = GetId();
    if (positions->Active()) {
        // One pass indexes the household positions by position id. Items without a position are
        // skipped, and the rows follow the items' order, with 0 in the person link column.
        const QHash<int, int> rows = rowsByValue(*positions, VeranlPosPosId);
        const int keyField = positions->FieldIndex(VeranlPosId);
        const int valueField = positions->FieldIndex(VeranlPosWert);
        const int userField = positions->FieldIndex(VeranlPosWertBenutzer);
        for (const EStStructureItem &item : doc->household) {
            const auto found = rows.constFind(item.posId);
            if (found == rows.constEnd())
                continue;
            const int row = *found;
            // Rows straight into the store: the build fires no events per row.
            structure->AppendRawRow(
                {id, 0, positions->RecordValue(row, keyField),
                 item.Caption(PositionName(item.posId)),
                 Variant::fromValue(Var::toMoney(positions->RecordValue(row, valueField))),
                 Variant::fromValue(Var::toMoney(positions->RecordValue(row, userField)))});
        }
    }
    if (!doc->person.isEmpty())
        buildPersonStructure(doc->person);
    // Moves the cursors back to the first rows after the raw appends.
    structure->First();
    personStructure->First();
}

// The person rows of every link, in the order of the links. Outside a transaction the
// positions of all links are read in one statement instead of moving through the links (the
// rows are what the database holds: every change of them is posted at once); inside one the
// person positions table holds them all, with the changes not yet committed.
void VxEStVeranlagung::buildPersonStructure(const QList<EStStructureItem> &items)
{
    VxPersEStVeranlagung *links = GetPersonAssessments();
    if (!links->Active() || links->IsEmpty())
        return;
    VxPersEStVeranlagungPos *positions = links->GetPositions();
    const auto name = [this](int positionId) { return PositionName(positionId); };
    // While a transaction runs or a link is being edited, each link builds its rows from the table
    // data, which hold the uncommitted changes.
    if (positions->InTransaction() || links->IsEditing()) {
        forEachPersonLink([&](VxPersEStVeranlagung &link) { link.BuildStructure(items, name); });
        return;
    }
    positions->CheckBrowseMode();
    struct Row
    {
        int key;
        Money value;
        Money user;
    };
    QHash<int, QHash<int, Row>> byLink; // link -> position id -> row
    {
        const QString alias = QStringLiteral("t1");
        CStmt stmt(StmtKind::Select);
        stmt.SetTable(PersVeranlPosTable, alias);
        for (const QString &column :
             {PersVeranlPosId, PersVeranlPosPersVeranlId, PersVeranlPosEStPosId, PersVeranlPosWert,
              PersVeranlPosWertBenutzer})
            stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
        // The links' keys as a list: the index on the link column serves it on every server
        // (SQLite would scan all person positions for a correlated EXISTS).
        QVariantList ids;
        const int idField = links->FieldIndex(PersVeranlId);
        for (int row = 0; row < links->RecordCount(); ++row)
            ids << links->RecordValue(row, idField);
        CStmtAttribute *list = stmt.AddAttribute(ValLinkIds, true);
        list->AddItem(StmtItemKind::OpenBracket, QString());
        list->AddItem(StmtItemKind::Literal, QString(), ids);
        list->AddItem(StmtItemKind::CloseBracket, QString());
        stmt.AddAttribute(QStringLiteral("Cond_") + PersVeranlPosPersVeranlId, true)
            ->AddItem(StmtItemKind::Column, alias, PersVeranlPosPersVeranlId);
        stmt.AddCondition(QStringLiteral("Cond_") + PersVeranlPosPersVeranlId, QStringLiteral("IN"),
                          ValLinkIds);
        CSqlConnection *connection = Connection();
        if (!connection)
            throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
        QSqlQuery query = CStmt::ExecBound(*connection, stmt.GetBoundSql());
        // The query's columns follow the select order: 0 row key, 1 link, 2 position id, 3 value,
        // 4 user value.
        while (query.next())
            byLink[query.value(1).toInt()].insert(
                query.value(2).toInt(), Row{query.value(0).toInt(), Var::toMoney(query.value(3)),
                                            Var::toMoney(query.value(4))});
    }
    CDbTable *structure = GetPersonStructure();
    const int linkField = links->FieldIndex(PersVeranlId);
    // Output follows the links' table order, and within a link the items' order; a link without
    // rows adds nothing.
    for (int row = 0; row < links->RecordCount(); ++row) {
        const int linkId = links->RecordValue(row, linkField).toInt();
        const QHash<int, Row> rows = byLink.value(linkId);
        for (const EStStructureItem &item : items) {
            const auto found = rows.constFind(item.posId);
            if (found == rows.constEnd())
                continue;
            structure->AppendRawRow({linkId, found->key, item.Caption(name(item.posId)),
                                     Variant::fromValue(found->value),
                                     Variant::fromValue(found->user)});
        }
    }
}

// Nothing is stored before the household structure has been built. Pending edits in both grids are
// posted, then each household row of this assessment goes to the position row with its key. The
// links store their own rows afterwards.
void VxEStVeranlagung::StoreStructureValues()
{
    if (!m_buildsStructure || !m_structure)
        return;
    CDbTable &structure = *m_structure;
    structure.CheckBrowseMode();
    if (m_personStructure)
        m_personStructure->CheckBrowseMode();
    VxEStVeranlagungPos *positions = GetPositions();
    const int id = GetId();
    if (positions->Active()) {
        positions->CheckBrowseMode();
        for (int row = 0; row < structure.RecordCount(); ++row) {
            // Rows of another assessment (built before this row became current) stay out.
            if (rowInt(structure, row, StructEStVeranlId) != id)
                continue;
            if (!positions->Locate(VeranlPosId, rowInt(structure, row, StructEStPosId)))
                continue;
            storeValues(*positions, VeranlPosWert, VeranlPosWertBenutzer,
                        rowMoney(structure, row, StructWert),
                        rowMoney(structure, row, StructWertBenutzer));
        }
    }
    forEachPersonLink([](VxPersEStVeranlagung &link) { link.StoreStructureValues(); });
}

// Sets the computed and user value of every household and person position to zero, then rebuilds
// the structure to show it.
void VxEStVeranlagung::ResetUserValues()
{
    forEachPersonLink([](VxPersEStVeranlagung &link) { link.ResetValues(); });
    VxEStVeranlagungPos *positions = GetPositions();
    if (positions->Active()) {
        positions->CheckBrowseMode();
        for (int row = 0; row < positions->RecordCount(); ++row) {
            positions->SetRecNo(row + 1);
            storeValues(*positions, VeranlPosWert, VeranlPosWertBenutzer, Money(), Money());
        }
    }
    BuildStructure();
}

// Replaces the conditions with two: the assessment has a link to one of the persons (EXISTS over
// the links, joined on the assessment key), and its year equals year. One person compares with =,
// several with an IN list. The table is not reopened here.
void VxEStVeranlagung::RestrictToPersonsAndYear(const QList<int> &personIds, int year)
{
    ClearConditions();
    CStmt &stmt = *Stmt();
    stmt.RemoveAttribute(StmtPersVeranl);
    const QString alias = QStringLiteral("t1a");
    auto links = std::make_unique<CStmt>(StmtKind::Select);
    links->SetTable(PersVeranlTable, alias);
    links->AddAttribute(PersVeranlId)->AddItem(StmtItemKind::Column, alias, PersVeranlId);
    links->AddAttribute(PersVeranlPersId, true)
        ->AddItem(StmtItemKind::Column, alias, PersVeranlPersId);
    if (personIds.size() == 1) {
        links->SetLiteral(ValPersIds, personIds.first());
        links->AddCondition(PersVeranlPersId, QStringLiteral("="), ValPersIds);
    } else {
        QVariantList ids;
        for (int id : personIds)
            ids << id;
        CStmtAttribute *list = links->AddAttribute(ValPersIds, true);
        list->AddItem(StmtItemKind::OpenBracket, QString());
        list->AddItem(StmtItemKind::Literal, QString(), ids);
        list->AddItem(StmtItemKind::CloseBracket, QString());
        links->AddCondition(PersVeranlPersId, QStringLiteral("IN"), ValPersIds);
    }
    links->LinkTable(&stmt, alias, TableAlias(), PersVeranlVeranlId, VeranlId);
    stmt.AddAttribute(StmtPersVeranl, true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(links));
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), StmtPersVeranl);
    stmt.SetLiteral(ValYear, year);
    stmt.AddCondition(VeranlJahr, QStringLiteral("="), ValYear);
}

// Only the tables that exist: a related table is not created (and read) to switch off its
// controls. Each disable remembers its tables, so that the matching enable switches on the
// same ones, in reverse order.
void VxEStVeranlagung::DisableAllControls()
{
    // QPointer turns absent tables into null entries, which are dropped. The links' positions are
    // only reached when the links exist.
    std::vector<QPointer<CDbTable>> tables{this};
    tables.push_back(m_positions);
    tables.push_back(m_structure.get());
    tables.push_back(m_persons);
    if (m_persons)
        tables.push_back(m_persons->m_positions);
    tables.push_back(m_personStructure.get());
    std::erase_if(tables, [](const QPointer<CDbTable> &table) { return table.isNull(); });
    for (const QPointer<CDbTable> &table : tables)
        table->DisableControls();
    // Pushed as one entry, so nested disable and enable calls pair up like a stack.
    m_disabledTables.push_back(std::move(tables));
}

void VxEStVeranlagung::EnableAllControls()
{
    // An enable without a matching disable does nothing.
    if (m_disabledTables.empty())
        return;
    const std::vector<QPointer<CDbTable>> tables = std::move(m_disabledTables.back());
    m_disabledTables.pop_back();
    // Each table on its own: one whose controls fail to come back leaves the others enabled.
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
        if (CDbTable *table = *it)
            RunCleanup(QStringLiteral("enabling the controls of ") + table->TableName(),
                       [table] { table->EnableControls(); });
}

// --- copying ------------------------------------------------------------------------------------

void VxEStVeranlagung::MergePersonsInto(VxEStVeranlagung &target, bool replace, bool withValues,
                                        bool withPositions)
{
    // For each source link, the target link of the same person is located, or appended if there is
    // none. If the appended link still cannot be located, that person is skipped. Positions, when
    // wanted, go only into those the target link has.
    VxPersEStVeranlagung *links = target.GetPersonAssessments();
    forEachPersonLink([&](VxPersEStVeranlagung &link) {
        const int person = link.GetPersonId();
        if (!links->Locate(PersVeranlPersId, person)) {
            links->Append();
            links->SetAssessmentId(target.GetId());
            links->SetPersonId(person);
            links->Post();
            if (!links->Locate(PersVeranlPersId, person))
                return;
        }
        if (withPositions)
            link.MergePositionsInto(*links, replace, withValues);
    });
}

void VxEStVeranlagung::MergeInto(VxEStVeranlagung &target, bool replace, bool withValues)
{
    // Persons and their positions come first, then the household positions of the same id, under
    // the same replace and withValues rules as the link merge.
    MergePersonsInto(target, replace, withValues, true);
    VxEStVeranlagungPos *source = GetPositions();
    VxEStVeranlagungPos *into = target.GetPositions();
    if (!source->Active() || !into->Active())
        return;
    into->CheckBrowseMode();
    for (int row = 0; row < source->RecordCount(); ++row) {
        int position = 0;
        if (!into->FindSortedPosition(VeranlPosPosId, rowInt(*source, row, VeranlPosPosId),
                                      position))
            continue;
        into->SetRecNo(position);
        const Money user = rowMoney(*source, row, VeranlPosWertBenutzer);
        const Money value = rowMoney(*source, row, VeranlPosWert);
        storeValues(*into, VeranlPosWert, VeranlPosWertBenutzer,
                    !withValues ? into->GetComputedValue()
                    : replace   ? value
                                : into->GetComputedValue() + value,
                    replace ? user : into->GetUserValue() + user);
    }
}

namespace {

// A helper assessment for the copy: created by class name, it neither builds a structure nor
// selects templates or computes when a row becomes current.
std::unique_ptr<VxEStVeranlagung> helperAssessment()
{
    // Made by class name, so the class registered for the table is used.
    std::unique_ptr<CDbTable> created = CreateDbTableByClassName(VeranlTable);
    std::unique_ptr<VxEStVeranlagung> helper(dynamic_cast<VxEStVeranlagung *>(created.get()));
    // If the created object is not an assessment, a plain one is made, and created deletes its own
    // object. Otherwise both pointers hold the same object, and releasing created leaves helper as
    // the only owner.
    if (!helper)
        helper = std::make_unique<VxEStVeranlagung>();
    else
        (void)created.release();
    helper->SetBuildsStructure(false);
    helper->SetVisitActions(false);
    return helper;
}

// An id without a row, such as the -1 copyIntoYear passes when there is no target, opens an empty
// table.
void restrictToId(VxEStVeranlagung &table, int id)
{
    table.ClearConditions();
    CStmt &stmt = *table.Stmt();
    const QString value = QStringLiteral("Val_VxEStVeranlagungId");
    stmt.SetLiteral(value, id);
    stmt.AddCondition(VeranlId, QStringLiteral("="), value);
    table.Reopen();
}

} // namespace

void VxEStVeranlagung::CopyAssessment(int targetYear, bool withOptions, bool withUserValues)
{
    // Nothing is copied without a target year, with a closed table, or without a current row.
    if (targetYear <= 0 || !Active() || IsEmpty())
        return;
    CSqlConnection *connection = Connection();
    if (!connection)
        throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    // One year's copy is one transaction: merging the target year's other assessments,
    // deleting them and writing the target succeed or fail together.
    CDbServerTransaction transaction(*connection, Driver());
    // copyIntoYear reports whether the source is the target; only then does this object's own row
    // change.
    const bool ownYear = copyIntoYear(targetYear, withOptions, withUserValues);
    try {
        transaction.Commit();
    } catch (const VxSaveOutcomeUnknownError &) {
        // Its COMMIT gone without an answer, the copy's mark tells what is stored: a copy
        // stored goes on as after its answer, one not stored is a copy lost with its session.
        // While that cannot be read it stays unknown (a copy repeated merges the same rows
        // again and doubles nothing).
        switch (transaction.SettleLostCommit()) {
        case CDbRunMark::Outcome::Stored:
            break;
        case CDbRunMark::Outcome::NotStored:
            throw VxSessionLostError(CSqlConnection::SessionLostMessage());
        case CDbRunMark::Outcome::Unknown:
            throw;
        }
    }
    if (!ownYear)
        return;
    // The row changed through another object: read it and its details again. The copy is
    // stored: a re-read that fails is work after the commit.
    try {
        RefreshRecord(VeranlId, false);
        // Details with a pending edit or a transaction of their own are not reopened.
        for (CDbTable *detail :
             {static_cast<CDbTable *>(m_positions), static_cast<CDbTable *>(m_persons)})
            if (detail && !detail->IsEditing() && !detail->InTransaction())
                detail->Reopen();
    } catch (const VxError &error) {
        // Names nothing missing in the database: logged, not told.
        StoredIncompleteMessage({}, error.message());
    }
}

// Returns false and writes nothing when the source has no person links or when the chosen target
// is gone on rereading.
bool VxEStVeranlagung::copyIntoYear(int targetYear, bool withOptions, bool withUserValues)
{
    QList<int> personIds;
    forEachPersonLink([&](VxPersEStVeranlagung &link) { personIds << link.GetPersonId(); });
    if (personIds.isEmpty())
        return false;

    std::unique_ptr<VxEStVeranlagung> found = helperAssessment();
    // Finds every assessment of the target year with a link to any of the source's persons, in key
    // order.
    found->RestrictToPersonsAndYear(personIds, targetYear);
    found->Stmt()->AddSort(VeranlId);
    found->Reopen();
    QList<int> ids;
    for (int row = 0; row < found->RecordCount(); ++row)
        ids << rowInt(*found, row, VeranlId);
    // The lowest key becomes the target; in its own year the source is the target, so that
    // it is never merged away while its household is copied.
    const int sourceId = GetId();
    // With ids 12 and 15 in the target year and source 20 elsewhere, 12 is the target and 15 is
    // merged into it. With source 15 in that year, 15 is the target and 12 is merged into it. With
    // no ids, the target is 0 and a new row is appended.
    const int targetId = ids.contains(sourceId) ? sourceId : ids.isEmpty() ? 0 : ids.first();

    std::unique_ptr<VxEStVeranlagung> target = helperAssessment();
    restrictToId(*target, targetId > 0 ? targetId : -1);
    if (targetId > 0 && target->IsEmpty())
        return false;
    // The guard rolls the target's transaction back on any exit before the commit. Positions,
    // links and link positions join the transaction, so their changes commit or roll back with the
    // target.
    target->StartTransaction();
    auto rollback = MakeCleanupGuard([&] { target->RollbackTransaction(); });
    target->AddToTransaction(target->GetPositions());
    VxPersEStVeranlagung *targetLinks = target->GetPersonAssessments();
    target->AddToTransaction(targetLinks);
    target->AddToTransaction(targetLinks->GetPositions());

    // Each other assessment adds its children count to the target, merges its persons and
    // positions additively with values, and is then deleted.
    for (int id : std::as_const(ids)) {
        if (id == targetId || !found->Locate(VeranlId, id))
            continue;
        target->Edit();
        target->SetChildren(target->GetChildren() + found->GetChildren());
        target->Post();
        found->MergeInto(*target, false, true);
        found->Delete();
    }

    // An existing target is edited; otherwise a new row is appended.
    if (targetId > 0)
        target->Edit();
    else
        target->Append();
    target->SetYear(targetYear);
    // In its own year the source is the target: its options are the row's already (and this
    // object does not see what the merges added).
    if (withOptions && targetId != sourceId) {
        target->SetReducedProvision(GetReducedProvision());
        target->SetAutoCalc(GetAutoCalc());
        target->SetChildren(GetChildren());
    }
    // Marked changed, so the next visit selects a template or, with automatic computation,
    // computes the target.
    target->SetChanged(true);
    // withUserValues merges with replace and without values: the target keeps its computed parts
    // and takes the source's user values.
    if (targetId != sourceId) {
        // The target always gets the household's persons: the assessments are found through
        // their person links only.
        if (withUserValues)
            MergeInto(*target, true, false);
        else
            MergePersonsInto(*target, true, false, false);
    }
    target->BuildStructure();
    target->Post();
    // This commit becomes final only with the server transaction of CopyAssessment.
    target->CommitTransaction();
    rollback.dismiss();
    return targetId == sourceId;
}

// --- hooks
// ----------------------------------------------------------------------------------------

void VxEStVeranlagung::AfterInsertHook()
{
    // A new assessment gets a counter key, automatic computation on, and every other flag off.
    CDbTable::AfterInsertHook();
    SetFieldByName(*this, VeranlId, GetNextNumber(VeranlTable, false));
    SetReducedProvision(false);
    SetChanged(false);
    SetAutoCalc(true);
    SetChildAllowanceApplied(false);
    SetCapitalAtPersonalRate(false);
}

// The columns the program writes behind an assessment's record: the change mark, which the
// assets set when data of the household changes, and the results of a computation.
namespace {
// Built once and shared by the read and the adoption loop, so the indices of both line up.
const QStringList &derivedColumns()
{
    static const QStringList columns{VeranlGeaendert, VeranlSteuer,   VeranlSoli,       VeranlDS,
                                     VeranlGS,        VeranlKinderFB, VeranlKapPersSatz};
    return columns;
}
} // namespace

void VxEStVeranlagung::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // Structure edits reach the positions before the record posts. Only edits of stored rows adopt
    // the stored derived values.
    StoreStructureValues();
    if (State() == CDataSetState::Edit && !QueryMode())
        mergeDerivedColumns();
}

// Saving other data of the household marks the assessment changed, and a computation in
// another window writes its results, both behind this record: taken as stored, they do not
// make this save look like another user's change. A computation of this edit writes all its
// results (and clears the mark), and a value this edit set is written; otherwise the stored
// ones stay. The assessment's own data keeps detecting a change by another user.
void VxEStVeranlagung::mergeDerivedColumns()
{
    const int id = GetId();
    // A row without a positive key has nothing stored to compare with.
    if (id <= 0)
        return;
    QVariantList stored;
    // Reads this row's stored derived columns by its key, appending each value to stored in
    // derivedColumns order.
    VxPreparedRead::Run(
        QStringLiteral("VxEStVeranlagung.DerivedColumns"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            const QString alias = QStringLiteral("t1");
            stmt->SetTable(VeranlTable, alias);
            for (const QString &column : derivedColumns())
                VxPreparedRead::AddColumn(*stmt, column, alias);
            VxPreparedRead::AddCondition(*stmt, alias, VeranlId, QStringLiteral("="),
                                         QStringLiteral("Val_Id"), VxPreparedRead::Arg(0));
            return stmt;
        },
        {id},
        [&](const QSqlQuery &row) {
            for (int i = 0; i < derivedColumns().size(); ++i)
                stored << row.value(i);
        });
    // A row deleted meanwhile is left to the write, which reports it.
    if (stored.isEmpty())
        return;
    // Each column is passed with its stored value and with whether this edit has computed.
    for (int i = 0; i < derivedColumns().size(); ++i)
        AdoptStoredValue(derivedColumns().at(i), stored.at(i), m_computedInEdit);
}

void VxEStVeranlagung::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // Set by FieldChangedHook when a template is chosen on a new row outside a transaction. Now
    // that the row is stored, its positions are applied.
    if (m_applyAfterPost) {
        m_applyAfterPost = false;
        ApplyTemplatePositions();
        BuildStructure();
    }
}

void VxEStVeranlagung::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    // Only fields changed during an edit outside query mode count.
    if (!IsEditing() || QueryMode())
        return;
    const QString &name = field.FieldName();
    if (name.compare(VeranlJahr, Qt::CaseInsensitive) == 0) {
        // A new year may fall under another template, so the template is chosen again and the
        // structure rebuilt.
        SelectTemplate();
        BuildStructure();
    } else if (name.compare(VeranlTmplId, Qt::CaseInsensitive) == 0) {
        // A new row outside a transaction is not in the database yet: its positions follow
        // once it is.
        if (State() == CDataSetState::Insert && !InTransaction())
            m_applyAfterPost = true;
        else
            ApplyTemplatePositions();
    }
}

// A changed assessment without a template gets one at its first visit; posting it makes it
// the current record again, which must neither compute nor build a second time. The next
// visit computes it (when automatic). Opening a table reports its first row twice (open and
// scroll): one visit as well.
void VxEStVeranlagung::CurrentRecordChanged()
{
    CDbTable::CurrentRecordChanged();
    // Edit and Post inside a visit change the current record again; this flag keeps those calls
    // from starting a visit of their own.
    if (m_inVisit)
        return;
    const bool browsing = State() == CDataSetState::Browse && !IsEmpty() && !QueryMode();
    const int id = browsing ? GetId() : 0;
    // When opening reports row 7 twice, the first call records 7 and visits, and the second finds
    // the same id and returns, unless an edit since then asked for a rebuild. Non-browse states
    // use id 0, which never counts as the same visit.
    const bool sameVisit = id != 0 && id == m_visitedId;
    m_visitedId = id;
    if (sameVisit && !m_rebuildPending)
        return;
    m_inVisit = true;
    auto leave = MakeCleanupGuard([this] { m_inVisit = false; });
    // Acts only on the first visit of a changed, stored row with visit actions on. A row without a
    // template gets one chosen and posted; otherwise an automatic assessment computes.
    if (!sameVisit && m_visitActions && browsing && GetChanged()) {
        if (GetTemplateId() <= 0) {
            Edit();
            SelectTemplate();
            Post();
        } else if (GetAutoCalc()) {
            CalcAssessment();
        }
    }
    m_rebuildPending = false;
    BuildStructure();
}

void VxEStVeranlagung::BeforeOpenHook()
{
    CDbTable::BeforeOpenHook();
    // After an open, the first row counts as a new visit again.
    m_visitedId = 0;
}

void VxEStVeranlagung::AfterEditHook()
{
    CDbTable::AfterEditHook();
    // Posting or cancelling the edit shows the row again as it is then.
    m_rebuildPending = true;
    // A new edit has computed nothing yet; mergeDerivedColumns passes this flag on.
    m_computedInEdit = false;
}

void VxEStVeranlagung::DoInitQuery()
{
    // Query mode shows no structure rows of the previous record.
    if (m_structure)
        m_structure->EmptyDataSet();
    if (m_personStructure)
        m_personStructure->EmptyDataSet();
    CDbTable::DoInitQuery();
}

// --- columns ----------------------------------------------------------------------------------

int VxEStVeranlagung::GetId() const
{
    return FieldInt(*this, VeranlId);
}

int VxEStVeranlagung::GetYear() const
{
    return FieldInt(*this, VeranlJahr);
}

int VxEStVeranlagung::GetTemplateId() const
{
    return FieldInt(*this, VeranlTmplId);
}

// The children count is a double; null reads as 0.
double VxEStVeranlagung::GetChildren() const
{
    return fieldDouble(*this, VeranlAnzKinder);
}

bool VxEStVeranlagung::GetReducedProvision() const
{
    return FieldInt(*this, VeranlVPGekuerzt) != 0;
}

bool VxEStVeranlagung::GetAutoCalc() const
{
    return FieldInt(*this, VeranlAutoBerech) != 0;
}

bool VxEStVeranlagung::GetChanged() const
{
    return FieldInt(*this, VeranlGeaendert) != 0;
}

Money VxEStVeranlagung::GetTax() const
{
    return fieldMoney(*this, VeranlSteuer);
}

Money VxEStVeranlagung::GetSurcharge() const
{
    return fieldMoney(*this, VeranlSoli);
}

double VxEStVeranlagung::GetAverageRate() const
{
    return fieldDouble(*this, VeranlDS);
}

double VxEStVeranlagung::GetMarginalRate() const
{
    return fieldDouble(*this, VeranlGS);
}

bool VxEStVeranlagung::GetCapitalAtPersonalRate() const
{
    return FieldInt(*this, VeranlKapPersSatz) != 0;
}

bool VxEStVeranlagung::GetChildAllowanceApplied() const
{
    return FieldInt(*this, VeranlKinderFB) != 0;
}

void VxEStVeranlagung::SetYear(int year)
{
    SetFieldByName(*this, VeranlJahr, year);
}

void VxEStVeranlagung::SetTemplateId(const Variant &id)
{
    // A null or empty id stores a database null rather than 0.
    SetFieldByName(*this, VeranlTmplId, Var::isNullOrEmpty(id) ? Var::null() : id);
}

void VxEStVeranlagung::SetChildren(double children)
{
    SetFieldByName(*this, VeranlAnzKinder, children);
}

void VxEStVeranlagung::SetReducedProvision(bool on)
{
    SetFieldByName(*this, VeranlVPGekuerzt, on ? 1 : 0);
}

void VxEStVeranlagung::SetAutoCalc(bool on)
{
    SetFieldByName(*this, VeranlAutoBerech, on ? 1 : 0);
}

void VxEStVeranlagung::SetChanged(bool on)
{
    SetFieldByName(*this, VeranlGeaendert, on ? 1 : 0);
}

void VxEStVeranlagung::SetTax(Money tax)
{
    SetFieldByName(*this, VeranlSteuer, Variant::fromValue(tax));
}

void VxEStVeranlagung::SetSurcharge(Money surcharge)
{
    SetFieldByName(*this, VeranlSoli, Variant::fromValue(surcharge));
}

void VxEStVeranlagung::SetAverageRate(double rate)
{
    SetFieldByName(*this, VeranlDS, rate);
}

void VxEStVeranlagung::SetMarginalRate(double rate)
{
    SetFieldByName(*this, VeranlGS, rate);
}

void VxEStVeranlagung::SetCapitalAtPersonalRate(bool on)
{
    SetFieldByName(*this, VeranlKapPersSatz, on ? 1 : 0);
}

void VxEStVeranlagung::SetChildAllowanceApplied(bool on)
{
    SetFieldByName(*this, VeranlKinderFB, on ? 1 : 0);
}

// --- readers ------------------------------------------------------------------------------------

Money ReadPersonYearTax(int personId, int year)
{
    // A reader that neither builds nor acts on visits, restricted to the assessments linking the
    // person in that year; the first one read is used.
    VxEStVeranlagung reader(nullptr, QStringLiteral("t1"));
    reader.SetBuildsStructure(false);
    reader.SetVisitActions(false);
    reader.RestrictToPersonsAndYear({personId}, year);
    reader.Reopen();
    if (reader.IsEmpty())
        return Money();
    VxPersEStVeranlagung *links = reader.GetPersonAssessments();
    if (!links->Active() || links->IsEmpty())
        return Money();
    // Tax plus surcharge is split evenly over the links: 9000 and 500 with two persons give 4750
    // each.
    return (reader.GetTax() + reader.GetSurcharge()) / Money::fromInt(links->RecordCount());
}

void RegisterEStAssessmentTableClasses()
{
    // Registered under the table names, which AddRelatedTable and CreateDbTableByClassName use to
    // pick these classes; relatedOfClass throws when a class is missing.
    RegisterDbTableClass<VxEStVeranlagung>(VeranlTable);
    RegisterDbTableClass<VxEStVeranlagungPos>(VeranlPosTable);
    RegisterDbTableClass<VxPersEStVeranlagung>(PersVeranlTable);
    RegisterDbTableClass<VxPersEStVeranlagungPos>(PersVeranlPosTable);
}

void RegisterEvaluationsData()
{
    // Registers the schemas, then the table classes, for the assessments and for the evaluation
    // kinds and folders.
    RegisterEStAssessmentDbSchema();
    RegisterEStAssessmentTableClasses();
    RegisterEvaluationKindsDbSchema();
    RegisterEvaluationFolderTableClasses();
}
