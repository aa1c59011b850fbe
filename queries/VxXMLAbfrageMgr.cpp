/*
 * Holds a query definition in memory and reads and writes it as XML: attributes with their
 * expression items, a flat condition list, and the selectables used for value lookups. Each list
 * owns an editing table (VxObjAbfrage.h), which the list refills after bulk changes such as Clear
 * or a load. GetXml first posts any pending edit in those tables so that the text includes it.
 * Attributes, items and conditions are identified by numbers: a new number is the highest plus
 * one, and the loaders number elements without an ID the same way. SaveBackup and RestoreBackup
 * keep a copy of a list to return to. PrepareResult sorts the attributes and hands every list to
 * the result manager.
 */
#include "queries/VxXMLAbfrageMgr.h"

#include "VxError.h"
#include "queries/VxAbfrageRsltMgr.h"
#include "queries/VxObjAbfrage.h"
#include "queries/VxQueryGrammar.h"
#include "sql/CStmtAttribute.h"
#include "support/CXmlMgr.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>

#include <algorithm>

namespace {

// GetXml writes these names and LoadXml reads them, so changing one makes definitions saved before
// unreadable.
const QString QueryTag = QStringLiteral("QUERY");
const QString AttributesTag = QStringLiteral("ATTRIBUTES");
const QString AttributeTag = QStringLiteral("ATTRIBUTE");
const QString ConditionsTag = QStringLiteral("CONDITIONS");
const QString ConditionTag = QStringLiteral("CONDITION");
const QString ItemsTag = QStringLiteral("ITEMS");
const QString ItemTag = QStringLiteral("ITEM");
const QString IdTag = QStringLiteral("ID");
const QString NameTag = QStringLiteral("NAME");
const QString DescriptionTag = QStringLiteral("BESCHREIBUNG");
const QString OnlySearchTag = QStringLiteral("NURSUCHE");
const QString SortTag = QStringLiteral("SORTNR");
const QString SumTag = QStringLiteral("SUMMIEREN");
const QString ItemGroupTag = QStringLiteral("ITEMGRP");
const QString TypeTag = QStringLiteral("TYPE");
const QString ValueTag = QStringLiteral("VALUE");
const QString ItemTypeTag = QStringLiteral("ITEMTYPE");
const QString SelectTag = QStringLiteral("SELECT");
const QString SelectablesTag = QStringLiteral("SELECTABLES");
const QString SelectableTag = QStringLiteral("SELECTABLE");

// The element's whole number; a text that is none fails the whole load.
int wholeNumber(const QDomElement &element)
{
    // The text is trimmed and read in base 10, so " 7 " gives 7. Both "" and "7a" throw a VxError
    // that names the tag and the text, which aborts the load.
    const QString text = element.text().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw VxError(QStringLiteral("Die Abfragedefinition kann nicht gelesen werden: das "
                                     "Element %1 enthält „%2“ statt einer ganzen Zahl.")
                          .arg(element.tagName(), text));
    return value;
}

// The same where an empty element leaves the value as it is.
void readNumberUnlessEmpty(const QDomElement &element, int &value)
{
    // An empty element such as <TYPE/> keeps whatever default the caller has already set, for
    // example the number of highest + 1.
    if (!element.text().trimmed().isEmpty())
        value = wholeNumber(element);
}

template <class List> int nextNumber(const List &items)
{
    // One above the highest number present, and 1 for an empty list. Gaps are not reused: with
    // numbers 1 and 4 the next is 5. Since highest starts at 0, negative numbers never count.
    int highest = 0;
    for (const auto &item : items)
        highest = std::max(highest, item->Number);
    return highest + 1;
}

QDomElement appendElement(QDomDocument &doc, QDomNode &parent, const QString &name,
                          const QString &text)
{
    QDomElement element = doc.createElement(name);
    // An empty text leaves the element with no text node, so an empty name is written as <NAME/>,
    // and the loaders read it back as empty text.
    if (!text.isEmpty())
        element.appendChild(doc.createTextNode(text));
    parent.appendChild(element);
    return element;
}

QDomElement appendElement(QDomDocument &doc, QDomNode &parent, const QString &name, int number)
{
    // A number always gives a non-empty text, so 0 is written as "0" and not as an empty element.
    return appendElement(doc, parent, name, QString::number(number));
}

} // namespace

// --- selectables --------------------------------------------------------------------------------

bool VxXMLAbfrageSelectables::FindByAttrName(const QString &name,
                                             const VxXMLAbfrageSelectable *&selectable) const
{
    // Same search as the pointer form; returns whether a match was found and hands the match or
    // nullptr back through the out-parameter.
    selectable = FindByAttrName(name);
    return selectable != nullptr;
}

const VxXMLAbfrageSelectable *VxXMLAbfrageSelectables::FindByAttrName(const QString &name) const
{
    // The first selectable whose AttrName equals the name wins; QString comparison is
    // case-sensitive.
    for (const auto &item : m_items)
        if (item->AttrName == name)
            return item.get();
    return nullptr;
}

void VxXMLAbfrageSelectables::Append(const VxXMLAbfrageSelectable &selectable)
{
    // The list stores its own copy, so the argument may go away after the call.
    m_items.push_back(std::make_unique<VxXMLAbfrageSelectable>(selectable));
}

// --- condition items ----------------------------------------------------------------------------

void VxXMLAbfrageCond::Assign(const VxXMLAbfrageCond &source)
{
    // All five fields are copied; SaveBackup builds its condition copies with this.
    Number = source.Number;
    ItemType = source.ItemType;
    Kind = source.Kind;
    Value = source.Value;
    Select = source.Select;
}

void VxXMLAbfrageCond::GetDisplayText(const VxXMLAbfrageAttrs &attributes, bool useDescription,
                                      QString &text) const
{
    text.clear();
    // A non-zero kind is a bracket or a link and shows its kind text. Kind 0 is an attribute item,
    // whose Value holds the number of an attribute.
    if (Kind != 0) {
        text = VxAbfrageCondKindText(Kind);
        return;
    }
    const VxXMLAbfrageAttr *attribute = attributes.FindByNumber(Value);
    // An attribute number that no longer exists leaves the text empty.
    if (!attribute)
        return;
    // The description is used only when it is asked for and not empty. Example: attribute 3 named
    // "Total" with an empty description shows "Total" even when useDescription is true.
    text = useDescription && !attribute->Description.isEmpty() ? attribute->Description
                                                               : attribute->Name;
}

QString VxXMLAbfrageCond::DisplayText(const VxXMLAbfrageAttrs &attributes,
                                      bool useDescription) const
{
    QString text;
    GetDisplayText(attributes, useDescription, text);
    return text;
}

// --- attributes ---------------------------------------------------------------------------------

VxXMLAbfrageAttr::VxXMLAbfrageAttr(VxXMLAbfrageAttrs *owner) : m_owner(owner) {}

VxXMLAbfrageAttr::~VxXMLAbfrageAttr() = default;

std::unique_ptr<VxXMLAbfrageAttr> VxXMLAbfrageAttr::Copy(VxXMLAbfrageAttrs *owner) const
{
    // A deep copy: each item is copied on its own, so the copy shares no item with this attribute.
    // The copy starts without an item table and builds one on its first GetItemTable.
    auto copy = std::make_unique<VxXMLAbfrageAttr>(owner);
    copy->Number = Number;
    copy->Name = Name;
    copy->Description = Description;
    copy->OnlyForSearch = OnlyForSearch;
    copy->SortNumber = SortNumber;
    copy->Summary = Summary;
    for (const auto &item : m_items)
        copy->m_items.push_back(std::make_unique<VxXMLAbfrageAttrDef>(*item));
    return copy;
}

VxXMLAbfrageAttrDef *VxXMLAbfrageAttr::FindItem(int number) const
{
    for (const auto &item : m_items)
        if (item->Number == number)
            return item.get();
    return nullptr;
}

int VxXMLAbfrageAttr::NextItemNumber() const
{
    return nextNumber(m_items);
}

VxXMLAbfrageAttrDef *VxXMLAbfrageAttr::AppendItem()
{
    // The new item keeps its default values, so its number and the rest are for the caller to set.
    m_items.push_back(std::make_unique<VxXMLAbfrageAttrDef>());
    return m_items.back().get();
}

bool VxXMLAbfrageAttr::RemoveItem(int number)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [number](const auto &item) { return item->Number == number; });
    // When no item has the number, the list stays unchanged and the result is false. The item
    // table is not refilled here.
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

bool VxXMLAbfrageAttr::HasAggregate() const
{
    // A single item in the aggregate group is enough to count.
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &item) {
        return item->Group == VxAbfrageItemGroup::Aggregate;
    });
}

const VxXMLAbfrageSelectable *VxXMLAbfrageAttr::GetValueLookup() const
{
    // A lookup exists only for an attribute of exactly one item, of kind 0, that belongs to a
    // list. That item's Value is the name searched among the manager's selectables by AttrName.
    if (m_items.size() != 1 || m_items.front()->Kind != 0 || !m_owner)
        return nullptr;
    const Variant &column = m_items.front()->Value;
    if (Var::isNullOrEmpty(column))
        return nullptr;
    return m_owner->Manager()->Selectables().FindByAttrName(column.toString());
}

VxObjAbfrageAttrDefs *VxXMLAbfrageAttr::GetItemTable()
{
    // The table is built and filled on the first request, and later calls return the same table.
    // Until then RefreshItemTable has nothing to refill.
    if (!m_itemTable) {
        m_itemTable = std::make_unique<VxObjAbfrageAttrDefs>(this);
        m_itemTable->Refresh();
    }
    return m_itemTable.get();
}

void VxXMLAbfrageAttr::RefreshItemTable()
{
    if (m_itemTable)
        m_itemTable->Refresh();
}

VxXMLAbfrageAttrs::VxXMLAbfrageAttrs(VxXMLAbfrageMgr *manager)
    : m_manager(manager), m_table(std::make_unique<VxObjAbfrageAttrs>(this))
{
}

VxXMLAbfrageAttrs::~VxXMLAbfrageAttrs()
{
    // The table goes first: freeing it must not find a half-freed list.
    m_table.reset();
}

VxXMLAbfrageAttr *VxXMLAbfrageAttrs::FindByNumber(int number) const
{
    for (const auto &attribute : m_items)
        if (attribute->Number == number)
            return attribute.get();
    return nullptr;
}

void VxXMLAbfrageAttrs::CheckEveryAttributeCanRun() const
{
    // The attributes are checked in list order and the first failure throws. An attribute without
    // items fails first; otherwise a column item whose value is blank after trimming fails, and "
    // " counts as missing.
    for (const auto &attribute : m_items) {
        if (attribute->ItemCount() == 0)
            throw VxError(EmptyAttributeText.arg(attribute->Name));
        for (const auto &item : attribute->Items())
            if (item->Kind == StmtItemKind::Column && item->Value.toString().trimmed().isEmpty())
                throw VxError(ColumnMissingText.arg(attribute->Name));
    }
}

int VxXMLAbfrageAttrs::NextNumber() const
{
    return nextNumber(m_items);
}

VxXMLAbfrageAttr *VxXMLAbfrageAttrs::Append()
{
    m_items.push_back(std::make_unique<VxXMLAbfrageAttr>(this));
    return m_items.back().get();
}

bool VxXMLAbfrageAttrs::Remove(int number)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [number](const auto &attribute) {
        return attribute->Number == number;
    });
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

void VxXMLAbfrageAttrs::Clear()
{
    // The tables are not refilled here; VxXMLAbfrageMgr::Clear and LoadXml call Refresh
    // afterwards.
    for (const auto &attribute : m_items)
        attribute->ClearItems();
    m_items.clear();
}

void VxXMLAbfrageAttrs::GetSummaryAttrNames(Variant &names) const
{
    QVariantList list;
    for (const auto &attribute : m_items)
        if (attribute->SumsUp())
            list.append(attribute->Name);
    // When no attribute sums up the result is Null rather than an empty list. Otherwise the names
    // follow the list order.
    names = list.isEmpty() ? Var::null() : Variant(list);
}

void VxXMLAbfrageAttrs::Refresh()
{
    m_table->Refill();
}

VxObjAbfrageAttrDefs *VxXMLAbfrageAttrs::GetCurrentAttrDefs()
{
    // The result is null for an inactive table, for an empty table with no row being inserted, for
    // a row without a number, or for a number that names no attribute. A new row already has its
    // number and its element, so its items are available.
    if (!m_table->Active() || (m_table->IsEmpty() && !m_table->IsEditing()))
        return nullptr;
    const CField &number = m_table->FieldByName(VxAbfrageEditColumns::AttrNumber);
    if (number.IsNull())
        return nullptr;
    VxXMLAbfrageAttr *attribute = FindByNumber(int(number.AsInteger()));
    return attribute ? attribute->GetItemTable() : nullptr;
}

void VxXMLAbfrageAttrs::SortBySortNumber()
{
    // An inactive or empty table, or a row still being edited, leaves the order unchanged.
    if (!m_table->Active() || m_table->IsEmpty() || m_table->IsEditing())
        return;
    // Only the clone is sorted, so the rows and the current row of the editing table stay as they
    // are.
    std::unique_ptr<CDbTable> sorted = CDbTable::CloneTable(*m_table, true, false);
    sorted->SortLocally(
        QVariantList{VxAbfrageEditColumns::AttrSortNr, VxAbfrageEditColumns::AttrNumber});
    // Every attribute in the order of the sorted rows; any the table lacks keeps its place
    // behind them.
    QHash<int, int> rank;
    int position = 0;
    const int numberField = sorted->FieldIndex(VxAbfrageEditColumns::AttrNumber);
    for (sorted->First(); !sorted->Eof(); sorted->Next()) {
        const CField *field = sorted->Field(numberField);
        // Rows without a number are skipped, and a repeated number keeps the rank of its first
        // row.
        if (!field->IsNull() && !rank.contains(int(field->AsInteger())))
            rank.insert(int(field->AsInteger()), position++);
    }
    // Example: the sorted rows give the numbers 3 and 1, so 3 ranks 0 and 1 ranks 1. The list [1,
    // 2, 3] becomes [3, 1, 2], because 2 has no row and gets INT_MAX. The sort is stable, so
    // attributes without a row keep their relative order.
    std::stable_sort(m_items.begin(), m_items.end(), [&rank](const auto &a, const auto &b) {
        return rank.value(a->Number, INT_MAX) < rank.value(b->Number, INT_MAX);
    });
}

void VxXMLAbfrageAttrs::SaveBackup()
{
    // Only one backup exists: a new one discards the old one. The copies take this list as their
    // owner.
    m_backup.clear();
    for (const auto &attribute : m_items)
        m_backup.push_back(attribute->Copy(this));
}

void VxXMLAbfrageAttrs::RestoreBackup()
{
    std::vector<std::unique_ptr<VxXMLAbfrageAttr>> restored;
    // The list gets fresh copies, and the backup is then dropped. Every attribute, and any item
    // table it had built, is replaced by a new object that has no table yet. The editing table is
    // not refilled here.
    for (const auto &attribute : m_backup)
        restored.push_back(attribute->Copy(this));
    m_items = std::move(restored);
    m_backup.clear();
}

// --- conditions ---------------------------------------------------------------------------------

VxXMLAbfrageConds::VxXMLAbfrageConds(VxXMLAbfrageMgr *manager)
    : m_manager(manager), m_table(std::make_unique<VxObjAbfrageConds>(this))
{
}

VxXMLAbfrageConds::~VxXMLAbfrageConds()
{
    m_table.reset();
}

VxXMLAbfrageCond *VxXMLAbfrageConds::FindByNumber(int number) const
{
    const int index = IndexOf(number);
    return index < 0 ? nullptr : m_items[size_t(index)].get();
}

int VxXMLAbfrageConds::IndexOf(int number) const
{
    // A linear search for the number; -1 when it is absent.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Number == number)
            return int(i);
    return -1;
}

int VxXMLAbfrageConds::NextNumber() const
{
    return nextNumber(m_items);
}

VxXMLAbfrageCond *VxXMLAbfrageConds::Append()
{
    m_items.push_back(std::make_unique<VxXMLAbfrageCond>());
    return m_items.back().get();
}

int VxXMLAbfrageConds::RemoveWithDependents(int position)
{
    // An out-of-range position removes nothing and returns 0. Otherwise the result counts only the
    // items removed besides the one at position.
    if (position < 0 || position >= Count())
        return 0;
    QList<VxAbfrageGrammarItem> grammar;
    grammar.reserve(Count());
    for (const auto &item : m_items)
        grammar.append({item->ItemType, item->Kind});
    QList<int> positions = VxQueryGrammar::Dependents(grammar, position);
    const int dependents = int(positions.size());
    positions.append(position);
    // Erasing from the highest position down keeps the lower positions valid. Example: for "a OR x
    // AND b" at position 2, 3 is erased before 2 and the result is 1.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    for (int at : positions)
        m_items.erase(m_items.begin() + at);
    return dependents;
}

void VxXMLAbfrageConds::RemoveConditionsOf(int attributeNumber)
{
    bool removed = false;
    // The search restarts from the front after each removal, because a removal shifts positions
    // and may take neighbours with it. Each pass removes the item it found, so the loop ends.
    for (;;) {
        const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto &item) {
            return item->Kind == 0 && item->Value == attributeNumber;
        });
        if (it == m_items.end())
            break;
        RemoveWithDependents(int(it - m_items.begin()));
        removed = true;
    }
    // The table is refilled once, and only when something went.
    if (removed)
        Refresh();
}

void VxXMLAbfrageConds::RefreshConditionsOf(int attributeNumber)
{
    QList<int> numbers;
    for (const auto &item : m_items)
        if (item->Kind == 0 && item->Value == attributeNumber)
            numbers.append(item->Number);
    // Only the numbers of the attribute items that refer to this attribute are passed on, and
    // nothing is called when there are none.
    if (!numbers.isEmpty())
        m_table->RewriteAttributeRows(numbers, attributeNumber);
}

void VxXMLAbfrageConds::Refresh()
{
    m_table->Refill();
}

void VxXMLAbfrageConds::SaveBackup()
{
    m_backup.clear();
    for (const auto &item : m_items) {
        auto copy = std::make_unique<VxXMLAbfrageCond>();
        copy->Assign(*item);
        m_backup.push_back(std::move(copy));
    }
}

void VxXMLAbfrageConds::RestoreBackup()
{
    // The backup itself becomes the list, and every element appended since SaveBackup is gone. The
    // editing table is not refilled here.
    m_items = std::move(m_backup);
    m_backup.clear();
}

// --- the manager --------------------------------------------------------------------------------

VxXMLAbfrageMgr::VxXMLAbfrageMgr()
    : m_attributes(std::make_unique<VxXMLAbfrageAttrs>(this)),
      m_conditions(std::make_unique<VxXMLAbfrageConds>(this)),
      m_selectables(std::make_unique<VxXMLAbfrageSelectables>()),
      m_result(std::make_unique<VxAbfrageRsltMgr>())
{
}

VxXMLAbfrageMgr::~VxXMLAbfrageMgr()
{
    // The explicit resets fix the order of destruction, whatever order the members are declared
    // in: the result manager goes first and the attributes last.
    m_result.reset();
    m_selectables.reset();
    m_conditions.reset();
    m_attributes.reset();
}

void VxXMLAbfrageMgr::Clear()
{
    // Both lists are emptied before either table is refilled.
    m_attributes->Clear();
    m_conditions->Clear();
    m_attributes->Refresh();
    m_conditions->Refresh();
}

namespace {

void loadItems(VxXMLAbfrageAttr &attribute, const QDomElement &items)
{
    attribute.ClearItems();
    int highest = 0;
    for (QDomElement element = items.firstChildElement(ItemTag); !element.isNull();
         element = element.nextSiblingElement(ItemTag)) {
        VxXMLAbfrageAttrDef *item = attribute.AppendItem();
        // An item without an ID takes the highest number read so far plus one. Example: items with
        // IDs 5, none and 2 get the numbers 5, 6 and 2.
        item->Number = highest + 1;
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            const QString tag = child.tagName();
            if (tag == TypeTag)
                readNumberUnlessEmpty(child, item->Kind);
            else if (tag == ItemGroupTag)
                readNumberUnlessEmpty(child, item->Group);
            else if (tag == ValueTag)
                item->Value = child.text(); // an empty element is an empty text, not Null
            else if (tag == IdTag)
                readNumberUnlessEmpty(child, item->Number);
        }
        highest = std::max(highest, item->Number);
    }
    // This only refills a table that already exists.
    attribute.RefreshItemTable();
}

} // namespace

void VxXMLAbfrageMgr::LoadXml(const QString &xml)
{
    // Clearing comes first, so an empty text or a document without QUERY leaves an empty
    // definition. A VxError from a bad number aborts the load and leaves the elements read before
    // it in the lists.
    Clear();
    if (xml.isEmpty())
        return;
    CXmlMgr document;
    document.LoadXml(xml);
    QDomNode query;
    if (!document.FindNode(QDomNode(), QueryTag, query))
        return;
    for (QDomElement list = query.firstChildElement(); !list.isNull();
         list = list.nextSiblingElement()) {
        if (list.tagName() == AttributesTag) {
            // Each ATTRIBUTES or CONDITIONS element replaces its list, so a later duplicate
            // element wins.
            m_attributes->Clear();
            int highest = 0;
            for (QDomElement element = list.firstChildElement(AttributeTag); !element.isNull();
                 element = element.nextSiblingElement(AttributeTag)) {
                VxXMLAbfrageAttr *attribute = m_attributes->Append();
                attribute->Number = highest + 1;
                for (QDomElement child = element.firstChildElement(); !child.isNull();
                     child = child.nextSiblingElement()) {
                    const QString tag = child.tagName();
                    if (tag == ItemsTag)
                        loadItems(*attribute, child);
                    else if (tag == NameTag)
                        attribute->Name = child.text();
                    else if (tag == IdTag)
                        attribute->Number = wholeNumber(child);
                    else if (tag == DescriptionTag)
                        attribute->Description = child.text();
                    else if (tag == OnlySearchTag)
                        attribute->OnlyForSearch = wholeNumber(child);
                    else if (tag == SortTag)
                        attribute->SortNumber = wholeNumber(child);
                    else if (tag == SumTag)
                        attribute->Summary = wholeNumber(child);
                }
                highest = std::max(highest, attribute->Number);
            }
            // The table is refilled once, after every attribute has been read.
            m_attributes->Refresh();
        } else if (list.tagName() == ConditionsTag) {
            m_conditions->Clear();
            int highest = 0;
            for (QDomElement element = list.firstChildElement(ConditionTag); !element.isNull();
                 element = element.nextSiblingElement(ConditionTag)) {
                VxXMLAbfrageCond *condition = m_conditions->Append();
                condition->Number = highest + 1;
                for (QDomElement child = element.firstChildElement(); !child.isNull();
                     child = child.nextSiblingElement()) {
                    const QString tag = child.tagName();
                    if (tag == TypeTag)
                        readNumberUnlessEmpty(child, condition->Kind);
                    else if (tag == IdTag)
                        readNumberUnlessEmpty(child, condition->Number);
                    else if (tag == ItemTypeTag)
                        readNumberUnlessEmpty(child, condition->ItemType);
                    else if (tag == ValueTag)
                        readNumberUnlessEmpty(child, condition->Value);
                    else if (tag == SelectTag)
                        readNumberUnlessEmpty(child, condition->Select);
                }
                highest = std::max(highest, condition->Number);
            }
            m_conditions->Refresh();
        }
    }
}

void VxXMLAbfrageMgr::GetXml(QString &xml)
{
    // What the user typed last belongs to the definition.
    if (m_attributes->Table()->IsEditing())
        m_attributes->Table()->Post();
    // Only item tables that were built can hold an edit; the other attributes are posted nowhere.
    for (const auto &attribute : m_attributes->Items()) {
        VxObjAbfrageAttrDefs *items = attribute->ItemTableIfCreated();
        if (items && items->IsEditing())
            items->Post();
    }
    if (m_conditions->Table()->IsEditing())
        m_conditions->Table()->Post();

    CXmlMgr document;
    document.CreateDocument();
    QDomDocument doc = document.Document();
    QDomNode query, attributes, conditions;
    document.AddNode(QDomNode(), Var::null(), query, {}, QueryTag);
    document.AddNode(query, Var::null(), attributes, {}, AttributesTag);
    for (const auto &attribute : m_attributes->Items()) {
        QDomElement element = appendElement(doc, attributes, AttributeTag, QString());
        // The ID is written so that a reload keeps the numbers that the condition items hold in
        // their VALUE. Every field is written even when it is empty or zero.
        appendElement(doc, element, IdTag, attribute->Number);
        appendElement(doc, element, NameTag, attribute->Name);
        appendElement(doc, element, DescriptionTag, attribute->Description);
        appendElement(doc, element, OnlySearchTag, attribute->OnlyForSearch);
        appendElement(doc, element, SortTag, attribute->SortNumber);
        appendElement(doc, element, SumTag, attribute->Summary);
        QDomElement items = appendElement(doc, element, ItemsTag, QString());
        for (const auto &item : attribute->Items()) {
            QDomElement itemElement = appendElement(doc, items, ItemTag, QString());
            appendElement(doc, itemElement, IdTag, item->Number);
            appendElement(doc, itemElement, ItemGroupTag, item->Group);
            appendElement(doc, itemElement, TypeTag, item->Kind);
            // A Null or empty value becomes an empty VALUE element, which loadItems reads back as
            // an empty text and not as Null.
            appendElement(doc, itemElement, ValueTag,
                          Var::isNullOrEmpty(item->Value) ? QString() : item->Value.toString());
        }
    }
    document.AddNode(query, Var::null(), conditions, {}, ConditionsTag);
    for (const auto &condition : m_conditions->Items()) {
        QDomElement element = appendElement(doc, conditions, ConditionTag, QString());
        appendElement(doc, element, IdTag, condition->Number);
        appendElement(doc, element, ItemTypeTag, condition->ItemType);
        appendElement(doc, element, TypeTag, condition->Kind);
        appendElement(doc, element, ValueTag, condition->Value);
        appendElement(doc, element, SelectTag, condition->Select);
    }
    document.GetXml(xml);
}

QString VxXMLAbfrageMgr::GetXml()
{
    QString xml;
    GetXml(xml);
    return xml;
}

void VxXMLAbfrageMgr::LoadSelectables(const QString &xml)
{
    // The selectables are replaced even when the text is empty or has no SELECTABLES element.
    m_selectables->Clear();
    if (xml.isEmpty())
        return;
    CXmlMgr document;
    document.LoadXml(xml);
    QDomNode list;
    if (!document.FindNode(QDomNode(), SelectablesTag, list))
        return;
    for (QDomElement element = list.firstChildElement(SelectableTag); !element.isNull();
         element = element.nextSiblingElement(SelectableTag)) {
        // A child that is missing leaves its field at the default, and unknown children are
        // ignored.
        VxXMLAbfrageSelectable selectable;
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            const QString tag = child.tagName();
            if (tag == QLatin1String("ATTRNAME"))
                selectable.AttrName = child.text();
            else if (tag == QLatin1String("DESTOBJ"))
                selectable.DestObject = child.text();
            else if (tag == QLatin1String("DESTFIELDID"))
                selectable.DestIdField = child.text();
            else if (tag == QLatin1String("DESTFIELDDESC"))
                selectable.DestDescField = child.text();
        }
        m_selectables->Append(selectable);
    }
}

void VxXMLAbfrageMgr::PrepareResult(const QString &viewName, bool embedded,
                                    const QString &keyAttribute, const QString &userColumn)
{
    // The result columns follow the sort numbers. While the attributes table is being edited the
    // sort is skipped and the list order stays.
    m_attributes->SortBySortNumber();
    m_result->PrepareResult(*m_attributes, *m_conditions, viewName, embedded, keyAttribute,
                            userColumn, *m_selectables);
}

void VxXMLAbfrageMgr::RunResult(bool restrictToUser, int userId, const QString &userColumn)
{
    m_result->RunResult(restrictToUser, userId, userColumn);
}
