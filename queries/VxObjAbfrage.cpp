/*
 * Keeps three editing tables (a query's attributes, the items of one attribute, and the condition
 * items) in step with the in-memory lists that a query definition is saved from. Each table is
 * refilled from its list while the list's loading flag is set, and every hook returns early while
 * that flag is set, so a refill never writes back. User edits flow the other way. Starting a row
 * takes the next number from the list and appends an element at once. Posting copies the row into
 * the element found by that number. A delete, or the cancel of an insert, removes the element by a
 * number remembered in the "before" hook. The number column can be written only through
 * writeNumber. The attribute and condition tables also back up their list when a transaction
 * starts and restore it when the transaction is canceled.
 */
#include "queries/VxObjAbfrage.h"

#include "VxCleanupGuard.h"
#include "VxError.h"
#include "queries/VxQueryNames.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "support/WindowMessages.h"
#include "table/CDbTableColumns.h"

#include <climits>
#include <utility>

using namespace VxAbfrageEditColumns;

namespace {

// Sets a list's loading flag for a scope and restores what it was.
class QueryListLoadingScope
{
public:
    // The old value is kept, not assumed false, so a scope opened while the list is already
    // loading leaves the flag set when it ends.
    explicit QueryListLoadingScope(bool &flag) : m_flag(flag), m_previous(flag) { flag = true; }
    ~QueryListLoadingScope() { m_flag = m_previous; }
    QueryListLoadingScope(const QueryListLoadingScope &) = delete;
    QueryListLoadingScope &operator=(const QueryListLoadingScope &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

// Replaces the rows of an editing table, one row per list element with its data columns in
// their declared order (description texts included), without hooks or notifications per row:
// the rows mirror the list, nothing goes back. A stored definition that lacks a required value
// (an attribute without name) is shown as it is rather than failing the load.
void refillEditingTable(CDbTable &table, const std::vector<QVariantList> &rows)
{
    // The guard re-enables controls even when appending a row throws, so a failed refill never
    // leaves bound controls frozen.
    table.EmptyTable();
    table.DisableControls();
    {
        auto enable = MakeCleanupGuard([&table] { table.EnableControls(); });
        for (const QVariantList &row : rows)
            table.AppendRawRow(row);
    }
    // The cursor starts on the first row, or on none when the list is empty.
    table.First();
}

void addColumn(CDbTable &table, const QString &name, CFieldType type, bool required = false)
{
    // Only text columns get a size (TextSize); every other type is added with size 0.
    table.AddColumn(name, type, type == CFieldType::Text ? TextSize : 0);
    if (required)
        table.DataColumns().Find(name)->Required = true;
}

// A null field reads as 0, so an empty flag or sort number is stored in the list as 0.
int intOf(const CDbTable &table, const QString &column)
{
    const CField &field = table.FieldByName(column);
    return field.IsNull() ? 0 : int(field.AsInteger());
}

// An empty text becomes null, so an empty description shows as no value rather than as an empty
// string.
Variant nullableText(const QString &text)
{
    return text.isEmpty() ? Var::null() : Variant(text);
}

// The user never changes a number: only the table itself writes it.
void writeNumber(CDbTable &table, const QString &column, int number, bool &internalWrite)
{
    // FieldValidateHook throws VxAbort for any write to the number column unless this flag is set;
    // the guard clears it even when SetValue throws.
    internalWrite = true;
    auto reset = MakeCleanupGuard([&internalWrite] { internalWrite = false; });
    table.FieldByName(column).SetValue(number);
}

// The row's number, -1 when it has none.
int rowNumber(const CDbTable &table, const QString &column)
{
    // An inactive table, or an empty one with no row being inserted, has no current row to read.
    if (!table.Active() || (table.IsEmpty() && !table.IsEditing()))
        return -1;
    const CField &field = table.FieldByName(column);
    return field.IsNull() ? -1 : int(field.AsInteger());
}

} // namespace

// --- the editing tables -------------------------------------------------------------------------

bool VxObjAbfrageTable::event(QEvent *e)
{
    // Only an executed insert action is taken over; every other event, and other actions, go to
    // the base table unchanged.
    if (e->type() == WindowMessageType(WM_DBACTION)) {
        auto *action = dynamic_cast<CDbActionEvent *>(e);
        if (action && action->Mode() == DbActionMode::Execute &&
            action->Code() == DbActionCode(cDbInsert)) {
            // Asked like any insert; carried out at the end.
            CDbActionEvent ask(DbActionMode::Ask, action->Code());
            // The ask goes through the base handler so that the usual checks for an insert decide
            // whether it may happen.
            CDbTable::event(&ask);
            if (ask.Allowed()) {
                try {
                    Append();
                } catch (const VxAbort &) {
                    // Refused by a hook: ends silently, as any data action does.
                }
            }
            // The event counts as handled whether the insert was allowed, refused or aborted, so
            // the base insert never runs as well.
            return true;
        }
    }
    return CDbTable::event(e);
}

// --- attributes ---------------------------------------------------------------------------------

VxObjAbfrageAttrs::VxObjAbfrageAttrs(VxXMLAbfrageAttrs *list) : m_list(list)
{
    // Refill builds each row in exactly this column order, because refillEditingTable appends raw
    // rows by position.
    setObjectName(QStringLiteral("VxObjAbfrageAttrs"));
    addColumn(*this, AttrNumber, CFieldType::Integer, true);
    addColumn(*this, AttrName, CFieldType::Text, true);
    addColumn(*this, AttrDesc, CFieldType::Text);
    addColumn(*this, AttrOnlyCond, CFieldType::Integer);
    addColumn(*this, AttrSortNr, CFieldType::Integer);
    addColumn(*this, AttrSummary, CFieldType::Integer);
    CreateDataSetFromColumns();
}

bool VxObjAbfrageAttrs::listLoading() const
{
    return m_list->Loading();
}

void VxObjAbfrageAttrs::Refill()
{
    // Any hook fired while refilling, such as the record change after First, sees the list loading
    // and leaves the list alone.
    QueryListLoadingScope loading(m_list->m_loading);
    std::vector<QVariantList> rows;
    rows.reserve(m_list->Items().size());
    for (const auto &attribute : m_list->Items())
        rows.push_back({attribute->Number, attribute->Name, nullableText(attribute->Description),
                        attribute->OnlyForSearch, attribute->SortNumber, attribute->Summary});
    refillEditingTable(*this, rows);
}

namespace {

// The number is not copied: it is the key the element was found by and stays as the table assigned
// it.
void takeAttributeRow(const CDbTable &table, VxXMLAbfrageAttr &attribute)
{
    attribute.Name = table.FieldByName(AttrName).AsString();
    attribute.Description = table.FieldByName(AttrDesc).AsString();
    attribute.OnlyForSearch = intOf(table, AttrOnlyCond);
    attribute.SortNumber = intOf(table, AttrSortNr);
    attribute.Summary = intOf(table, AttrSummary);
}

} // namespace

void VxObjAbfrageAttrs::OnNewRecordHook()
{
    // A row added by a refill or an internal update already has its element, so only a row the
    // user starts creates one.
    VxObjAbfrageTable::OnNewRecordHook();
    if (listLoading() || InternalUpdate())
        return;
    const int number = m_list->NextNumber();
    writeNumber(*this, AttrNumber, number, m_internalWrite);
    FieldByName(AttrOnlyCond).SetValue(0);
    // The sort number is the table's record count at the moment the row is started.
    FieldByName(AttrSortNr).SetValue(RecordCount());
    FieldByName(AttrSummary).SetValue(0);
    // The element exists from the start of the insert, so canceling the insert has to remove it
    // again (AfterCancelHook).
    VxXMLAbfrageAttr *attribute = m_list->Append();
    attribute->Number = number;
    takeAttributeRow(*this, *attribute);
}

void VxObjAbfrageAttrs::AfterPostHook()
{
    CDbTable::AfterPostHook();
    if (listLoading())
        return;
    // A row without a number gives -1, which finds no element, so the post changes nothing in the
    // list.
    const int number = rowNumber(*this, AttrNumber);
    VxXMLAbfrageAttr *attribute = m_list->FindByNumber(number);
    if (!attribute)
        return;
    takeAttributeRow(*this, *attribute);
    // Condition rows that name this attribute are refreshed so their text follows a renamed
    // attribute.
    m_list->Manager()->Conditions().RefreshConditionsOf(number);
}

void VxObjAbfrageAttrs::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    // The number is read before the delete, because afterwards the cursor stands on another row.
    m_rememberedNumber = rowNumber(*this, AttrNumber);
}

void VxObjAbfrageAttrs::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    // exchange also resets the remembered number, so a later delete without a matching before-hook
    // cannot remove the same element twice.
    const int number = std::exchange(m_rememberedNumber, -1);
    if (listLoading() || number < 0)
        return;
    m_list->Remove(number);
    // Conditions that compare this attribute are removed with it, so no condition keeps pointing
    // at a missing number.
    m_list->Manager()->Conditions().RemoveConditionsOf(number);
}

void VxObjAbfrageAttrs::BeforeCancelHook()
{
    CDbTable::BeforeCancelHook();
    // Only canceling an insert removes the element; canceling an edit of an existing row keeps it,
    // hence -1.
    m_rememberedNumber = State() == CDataSetState::Insert ? rowNumber(*this, AttrNumber) : -1;
}

void VxObjAbfrageAttrs::AfterCancelHook()
{
    CDbTable::AfterCancelHook();
    const int number = std::exchange(m_rememberedNumber, -1);
    if (!listLoading() && number >= 0)
        m_list->Remove(number);
}

void VxObjAbfrageAttrs::CurrentRecordChanged()
{
    CDbTable::CurrentRecordChanged();
    // While a row is being edited the items view is not reloaded under it.
    if (listLoading() || IsEditing())
        return;
    // Moving to another attribute reloads the items table with that attribute's items.
    if (VxXMLAbfrageAttr *attribute = m_list->FindByNumber(rowNumber(*this, AttrNumber)))
        attribute->RefreshItemTable();
}

void VxObjAbfrageAttrs::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    // The number is the key shared with the list and the conditions, so a user edit to it is
    // aborted outright.
    if (&field == FindField(AttrNumber) && !m_internalWrite)
        throw VxAbort();
    // A name that cannot serve as the column's name in the statement is refused when it is
    // typed, not when the query runs.
    if (&field == FindField(AttrName) && !listLoading() && !field.IsNull())
        CheckQueryAlias(field.AsString());
}

void VxObjAbfrageAttrs::DoTransactionStarted()
{
    CDbTable::DoTransactionStarted();
    // The backup, restore and drop calls below keep the list at the state it had when the
    // transaction started, as the table rows are.
    m_list->SaveBackup();
}

void VxObjAbfrageAttrs::DoTransactionCommited()
{
    CDbTable::DoTransactionCommited();
    m_list->DropBackup();
}

void VxObjAbfrageAttrs::DoTransactionCanceled()
{
    CDbTable::DoTransactionCanceled();
    m_list->RestoreBackup();
}

// --- items of an attribute ----------------------------------------------------------------------

VxObjAbfrageAttrDefs::VxObjAbfrageAttrDefs(VxXMLAbfrageAttr *attribute) : m_attribute(attribute)
{
    setObjectName(QStringLiteral("VxObjAbfrageAttrDefs"));
    addColumn(*this, DefNumber, CFieldType::Integer);
    addColumn(*this, DefType, CFieldType::Integer, true);
    addColumn(*this, DefValue, CFieldType::Text);
    addColumn(*this, DefGrpType, CFieldType::Integer, true);
    addColumn(*this, DefGrpTypeDesc, CFieldType::Text);
    CreateDataSetFromColumns();
}

bool VxObjAbfrageAttrDefs::loading() const
{
    return m_attribute->Loading();
}

void VxObjAbfrageAttrDefs::Refresh()
{
    QueryListLoadingScope loading(m_attribute->m_loading);
    std::vector<QVariantList> rows;
    rows.reserve(m_attribute->Items().size());
    for (const auto &item : m_attribute->Items())
        rows.push_back({item->Number, item->Kind, item->Value, item->Group,
                        nullableText(VxAbfrageItemGroupText(item->Group))});
    refillEditingTable(*this, rows);
}

std::optional<VxAbfrageGrammarItem> VxObjAbfrageAttrDefs::previousItem() const
{
    const CField &numberField = FieldByName(DefNumber);
    // A row not yet numbered counts as after every item, so its previous item is the last one; for
    // items 1, 2 and 5, row 5 gets 2 and an unnumbered row gets 5.
    const int number = numberField.IsNull() ? INT_MAX : int(numberField.AsInteger());
    const VxXMLAbfrageAttrDef *previous = nullptr;
    for (const auto &item : m_attribute->Items())
        if (item->Number < number && (!previous || item->Number > previous->Number))
            previous = item.get();
    if (!previous)
        return std::nullopt;
    return VxAbfrageGrammarItem{previous->Group, previous->Kind};
}

void VxObjAbfrageAttrDefs::GetPossibleItemTypes(VxAbfragePossibleItemTypes &types) const
{
    types.clear();
    // With no current row and no insert in progress no item type is offered.
    if (!Active() || (IsEmpty() && State() != CDataSetState::Insert))
        return;
    // Brackets are counted over all items of the attribute, not only those before the current row.
    int open = 0, close = 0;
    for (const auto &item : m_attribute->Items()) {
        open += item->Kind == StmtItemKind::OpenBracket;
        close += item->Kind == StmtItemKind::CloseBracket;
    }
    types = VxQueryGrammar::PossibleItemTypes(previousItem(), open, close);
}

VxAbfragePossibleItemTypes VxObjAbfrageAttrDefs::GetPossibleItemTypes() const
{
    VxAbfragePossibleItemTypes types;
    GetPossibleItemTypes(types);
    return types;
}

quint32 VxObjAbfrageAttrDefs::GetItemTypeMask(int group) const
{
    // Without a current row the mask is computed as for a first item, with no previous one.
    if (!Active() || (IsEmpty() && State() != CDataSetState::Insert))
        return VxQueryGrammar::ItemTypeMask(group, std::nullopt);
    return VxQueryGrammar::ItemTypeMask(group, previousItem());
}

void VxObjAbfrageAttrDefs::removeItem(int number)
{
    // A negative number (nothing remembered) or one already gone from the attribute is ignored.
    if (number < 0 || !m_attribute->RemoveItem(number))
        return;
    // An attribute without an owning list has no conditions to refresh.
    if (VxXMLAbfrageAttrs *owner = m_attribute->Owner())
        owner->Manager()->Conditions().RefreshConditionsOf(m_attribute->Number);
}

void VxObjAbfrageAttrDefs::OnNewRecordHook()
{
    VxObjAbfrageTable::OnNewRecordHook();
    if (loading() || InternalUpdate())
        return;
    // The item takes whatever kind, value and group the new row holds now; AfterPostHook copies
    // them again when the row is posted.
    const int number = m_attribute->NextItemNumber();
    writeNumber(*this, DefNumber, number, m_internalWrite);
    VxXMLAbfrageAttrDef *item = m_attribute->AppendItem();
    item->Number = number;
    item->Kind = intOf(*this, DefType);
    item->Value = FieldByName(DefValue).Value();
    item->Group = intOf(*this, DefGrpType);
}

void VxObjAbfrageAttrDefs::AfterPostHook()
{
    CDbTable::AfterPostHook();
    if (loading())
        return;
    VxXMLAbfrageAttrDef *item = m_attribute->FindItem(rowNumber(*this, DefNumber));
    if (!item)
        return;
    item->Kind = intOf(*this, DefType);
    item->Value = FieldByName(DefValue).Value();
    item->Group = intOf(*this, DefGrpType);
    // Condition rows showing this attribute are refreshed, since their text depends on its items.
    if (VxXMLAbfrageAttrs *owner = m_attribute->Owner())
        owner->Manager()->Conditions().RefreshConditionsOf(m_attribute->Number);
}

void VxObjAbfrageAttrDefs::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    m_rememberedNumber = rowNumber(*this, DefNumber);
}

void VxObjAbfrageAttrDefs::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    const int number = std::exchange(m_rememberedNumber, -1);
    // removeItem skips -1, so deleting a row without a number removes nothing.
    if (!loading())
        removeItem(number);
}

void VxObjAbfrageAttrDefs::BeforeCancelHook()
{
    CDbTable::BeforeCancelHook();
    m_rememberedNumber = State() == CDataSetState::Insert ? rowNumber(*this, DefNumber) : -1;
}

void VxObjAbfrageAttrDefs::AfterCancelHook()
{
    CDbTable::AfterCancelHook();
    const int number = std::exchange(m_rememberedNumber, -1);
    if (!loading())
        removeItem(number);
}

void VxObjAbfrageAttrDefs::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    if (&field == FindField(DefNumber) && !m_internalWrite)
        throw VxAbort();
}

void VxObjAbfrageAttrDefs::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    // Dependent columns are filled only while the user edits a row, not while rows are being
    // loaded or browsed.
    if (!IsEditing())
        return;
    if (&field == FindField(DefGrpType)) {
        // The group's description column follows the group, becoming null when the group is
        // cleared.
        FieldByName(DefGrpTypeDesc)
            .SetValue(field.IsNull()
                          ? Var::null()
                          : nullableText(VxAbfrageItemGroupText(int(field.AsInteger()))));
    } else if (&field == FindField(DefType)) {
        // Operators, brackets and aggregates are their text; a column or a literal is picked or
        // typed afterwards.
        FieldByName(DefValue).SetValue(
            field.IsNull() ? Var::null()
                           : nullableText(VxAbfrageItemKindText(int(field.AsInteger()))));
    }
}

// --- condition items ----------------------------------------------------------------------------

VxObjAbfrageConds::VxObjAbfrageConds(VxXMLAbfrageConds *list) : m_list(list)
{
    setObjectName(QStringLiteral("VxObjAbfrageConds"));
    addColumn(*this, CondNumber, CFieldType::Integer, true);
    addColumn(*this, CondGrpType, CFieldType::Integer, true);
    addColumn(*this, CondType, CFieldType::Integer, true);
    addColumn(*this, CondValue, CFieldType::Integer);
    addColumn(*this, CondValueDesc, CFieldType::Text);
    addColumn(*this, CondGrpTypeDesc, CFieldType::Text);
    addColumn(*this, CondValueSel, CFieldType::Integer);
    CreateDataSetFromColumns();
}

bool VxObjAbfrageConds::listLoading() const
{
    return m_list->Loading();
}

void VxObjAbfrageConds::Refill()
{
    // Rows are built with the manager's attributes, so the value descriptions name the attributes
    // as they are now.
    QueryListLoadingScope loading(m_list->m_loading);
    const VxXMLAbfrageAttrs &attributes = m_list->Manager()->Attributes();
    std::vector<QVariantList> rows;
    rows.reserve(m_list->Items().size());
    for (const auto &item : m_list->Items())
        rows.push_back({item->Number, item->ItemType, item->Kind, item->Value,
                        nullableText(item->DisplayText(attributes, false)),
                        nullableText(VxAbfrageCondTypeText(item->ItemType)), item->Select});
    refillEditingTable(*this, rows);
}

std::optional<VxAbfrageGrammarItem> VxObjAbfrageConds::previousItem() const
{
    const CField &numberField = FieldByName(CondNumber);
    // As for attribute items: an unnumbered row's previous item is the last condition item.
    const int number = numberField.IsNull() ? INT_MAX : int(numberField.AsInteger());
    const VxXMLAbfrageCond *previous = nullptr;
    for (const auto &item : m_list->Items())
        if (item->Number < number && (!previous || item->Number > previous->Number))
            previous = item.get();
    if (!previous)
        return std::nullopt;
    return VxAbfrageGrammarItem{previous->ItemType, previous->Kind};
}

void VxObjAbfrageConds::GetPossibleCondTypes(VxAbfragePossibleCondTypes &types) const
{
    types.clear();
    // With no current row and no insert in progress no condition type is offered.
    if (!Active() || (IsEmpty() && State() != CDataSetState::Insert))
        return;
    int open = 0, close = 0;
    for (const auto &item : m_list->Items()) {
        open += item->Kind == StmtCondKind::Open;
        close += item->Kind == StmtCondKind::Close;
    }
    types = VxQueryGrammar::PossibleCondTypes(previousItem(), open, close);
}

VxAbfragePossibleCondTypes VxObjAbfrageConds::GetPossibleCondTypes() const
{
    VxAbfragePossibleCondTypes types;
    GetPossibleCondTypes(types);
    return types;
}

quint32 VxObjAbfrageConds::GetCondTypeMask(int itemType) const
{
    if (!Active() || (IsEmpty() && State() != CDataSetState::Insert))
        return VxQueryGrammar::CondTypeMask(itemType, std::nullopt);
    return VxQueryGrammar::CondTypeMask(itemType, previousItem());
}

bool VxObjAbfrageConds::HasValueLookup() const
{
    if (!Active() || (IsEmpty() && !IsEditing()))
        return false;
    const CField &kind = FieldByName(CondType);
    // Only rows of kind 0 compare an attribute; for those the value holds the attribute's number.
    if (kind.IsNull() || kind.AsInteger() != 0)
        return false;
    const VxXMLAbfrageAttr *attribute =
        m_list->Manager()->Attributes().FindByNumber(intOf(*this, CondValue));
    // A number naming no attribute gives false, so the lookup flag cannot be kept for a dangling
    // row.
    return attribute && attribute->HasValueLookup();
}

QString VxObjAbfrageConds::displayText() const
{
    // A temporary item built from the current row gives the same text Refill would show for it.
    VxXMLAbfrageCond row;
    row.Kind = intOf(*this, CondType);
    row.Value = intOf(*this, CondValue);
    return row.DisplayText(m_list->Manager()->Attributes(), false);
}

void VxObjAbfrageConds::RewriteAttributeRows(const QList<int> &conditionNumbers,
                                             int attributeNumber)
{
    if (!Active() || IsEmpty())
        return;
    CheckBrowseMode();
    // The cursor is put back on its row afterwards, if that row still exists.
    const CBookmark at = GetBookmark();
    for (int number : conditionNumbers) {
        // Numbers that no longer have a row are skipped.
        if (!Locate(CondNumber, number))
            continue;
        Edit();
        FieldByName(CondValue).SetValue(attributeNumber);
        FieldByName(CondValueDesc).SetValue(nullableText(displayText()));
        // A lookup selection is kept only if the new attribute offers a lookup; otherwise it is
        // cleared.
        if (intOf(*this, CondValueSel) == 1)
            FieldByName(CondValueSel).SetValue(HasValueLookup() ? 1 : 0);
        // Posting fires AfterPostHook, which copies the rewritten row into its list element.
        Post();
    }
    if (at.IsValid() && BookmarkValid(at))
        GotoBookmark(at);
}

void VxObjAbfrageConds::removeItem(int number)
{
    // -1 and numbers already removed both give index -1 and change nothing.
    const int index = m_list->IndexOf(number);
    if (index < 0)
        return;
    // The list is what is saved; the table shows the dependents gone as well.
    if (m_list->RemoveWithDependents(index) > 0)
        Refill();
}

void VxObjAbfrageConds::OnNewRecordHook()
{
    VxObjAbfrageTable::OnNewRecordHook();
    if (listLoading() || InternalUpdate())
        return;
    const int number = m_list->NextNumber();
    writeNumber(*this, CondNumber, number, m_internalWrite);
    // A new condition starts without a lookup selection.
    FieldByName(CondValueSel).SetValue(0);
    VxXMLAbfrageCond *item = m_list->Append();
    item->Number = number;
    item->ItemType = intOf(*this, CondGrpType);
    item->Kind = intOf(*this, CondType);
    item->Value = intOf(*this, CondValue);
    item->Select = intOf(*this, CondValueSel);
}

void VxObjAbfrageConds::AfterPostHook()
{
    CDbTable::AfterPostHook();
    if (listLoading())
        return;
    VxXMLAbfrageCond *item = m_list->FindByNumber(rowNumber(*this, CondNumber));
    if (!item)
        return;
    item->ItemType = intOf(*this, CondGrpType);
    item->Kind = intOf(*this, CondType);
    item->Value = intOf(*this, CondValue);
    item->Select = intOf(*this, CondValueSel);
}

void VxObjAbfrageConds::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    m_rememberedNumber = rowNumber(*this, CondNumber);
}

void VxObjAbfrageConds::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    const int number = std::exchange(m_rememberedNumber, -1);
    if (!listLoading())
        removeItem(number);
}

void VxObjAbfrageConds::BeforeCancelHook()
{
    CDbTable::BeforeCancelHook();
    // Only canceling an insert removes the element; removeItem skips the -1 of a canceled edit.
    m_rememberedNumber = State() == CDataSetState::Insert ? rowNumber(*this, CondNumber) : -1;
}

void VxObjAbfrageConds::AfterCancelHook()
{
    CDbTable::AfterCancelHook();
    const int number = std::exchange(m_rememberedNumber, -1);
    if (!listLoading())
        removeItem(number);
}

void VxObjAbfrageConds::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    if (&field == FindField(CondNumber) && !m_internalWrite)
        throw VxAbort();
}

void VxObjAbfrageConds::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    if (!IsEditing())
        return;
    // The item type's description column follows the item type, becoming null when it is cleared.
    if (&field == FindField(CondGrpType)) {
        FieldByName(CondGrpTypeDesc)
            .SetValue(field.IsNull() ? Var::null()
                                     : nullableText(VxAbfrageCondTypeText(int(field.AsInteger()))));
    } else if (&field == FindField(CondType)) {
        // A bracket's or link's value is its kind.
        if (!field.IsNull() && field.AsInteger() != 0)
            FieldByName(CondValue).SetValue(field.AsInteger());
    } else if (&field == FindField(CondValue)) {
        if (!listLoading()) {
            // The list element takes the new kind and value at once, before the row is posted.
            if (VxXMLAbfrageCond *item = m_list->FindByNumber(rowNumber(*this, CondNumber))) {
                item->Kind = intOf(*this, CondType);
                item->Value = intOf(*this, CondValue);
            }
        }
        // The description is rewritten from the row whatever the loading state.
        FieldByName(CondValueDesc).SetValue(nullableText(displayText()));
    } else if (&field == FindField(CondValueSel)) {
        // The lookup flag can be set only where HasValueLookup allows it; otherwise it falls back
        // to 0.
        if (intOf(*this, CondValueSel) == 1 && !HasValueLookup())
            field.SetValue(0);
    }
}

void VxObjAbfrageConds::DoTransactionStarted()
{
    CDbTable::DoTransactionStarted();
    // As for attributes, the backup taken at the start is dropped on commit and restored on
    // cancel.
    m_list->SaveBackup();
}

void VxObjAbfrageConds::DoTransactionCommited()
{
    CDbTable::DoTransactionCommited();
    m_list->DropBackup();
}

void VxObjAbfrageConds::DoTransactionCanceled()
{
    CDbTable::DoTransactionCanceled();
    m_list->RestoreBackup();
}
