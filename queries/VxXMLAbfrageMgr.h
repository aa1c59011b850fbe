#pragma once

#include "Variant.h"

#include <QString>

#include <memory>
#include <vector>

class VxAbfrageRsltMgr;
class VxObjAbfrageAttrDefs;
class VxObjAbfrageAttrs;
class VxObjAbfrageConds;
class VxXMLAbfrageAttrs;
class VxXMLAbfrageMgr;

// The in-memory model of one saved query: its attributes (result columns, each an expression
// of items over the columns of a database view), its flat list of condition items and the value
// lookups of its view's columns. Stored as a QUERY document in VxAbfrage.VxAbfrageDaten:
//
//   <QUERY>
//     <ATTRIBUTES>
//       <ATTRIBUTE><ID/><NAME/><BESCHREIBUNG/><NURSUCHE/><SORTNR/><SUMMIEREN/>
//         <ITEMS><ITEM><ID/><ITEMGRP/><TYPE/><VALUE/></ITEM>...</ITEMS>
//       </ATTRIBUTE>...
//     </ATTRIBUTES>
//     <CONDITIONS>
//       <CONDITION><ID/><ITEMTYPE/><TYPE/><VALUE/><SELECT/></CONDITION>...
//     </CONDITIONS>
//   </QUERY>
//
// Element text only, numbers in decimal. The document declares "ISO-8859-1" but is kept as
// text from end to end (a text column), so names outside Latin-1 survive.
//
// The lists are the authority. Each has an editing table (VxObjAbfrage.h) that mirrors it for
// the definition form: the table's hooks carry every change into the list, and whenever a list
// is replaced its table is filled again from it. While a table is being filled, the list's
// loading flag is set and no hook carries anything back.

// One item of an attribute's expression.
struct VxXMLAbfrageAttrDef
{
    int Number = 0;
    // The statement item kind it becomes (StmtItemKind): 0 column, 1-4 operators, 6 literal,
    // 7 and 8 brackets, 10-14 aggregates.
    int Kind = 0;
    // The group the definition form offers it in (VxAbfrageItemGroup).
    int Group = 0;
    // The view's column name, the literal as text, or the kind's text.
    Variant Value = Var::null();
};

// A value lookup of a column of the query's view: the values come from DestIdField of the
// table DestObject, and the list shows DestDescField (one field or several separated by ";").
struct VxXMLAbfrageSelectable
{
    QString AttrName;
    QString DestObject;
    QString DestIdField;
    QString DestDescField;
};

class VxXMLAbfrageSelectables
{
public:
    int Count() const { return int(m_items.size()); }
    const VxXMLAbfrageSelectable &At(int index) const { return *m_items[size_t(index)]; }
    // The first selectable of the attribute name (compared exactly); none when there is none.
    bool FindByAttrName(const QString &name, const VxXMLAbfrageSelectable *&selectable) const;
    const VxXMLAbfrageSelectable *FindByAttrName(const QString &name) const;
    void Append(const VxXMLAbfrageSelectable &selectable);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<VxXMLAbfrageSelectable>> m_items;
};

// One condition item: an attribute comparison (its operator and value are asked when the query
// runs), a bracket or a link. Nesting is expressed by bracket items.
class VxXMLAbfrageCond
{
public:
    virtual ~VxXMLAbfrageCond() = default;

    // Copies number, item type, kind, value and select flag.
    void Assign(const VxXMLAbfrageCond &source);

    // A bracket or link gives its kind's text; an attribute item its attribute's name, or with
    // useDescription its description when that is not empty; empty when the attribute does
    // not exist.
    void GetDisplayText(const VxXMLAbfrageAttrs &attributes, bool useDescription,
                        QString &text) const;
    QString DisplayText(const VxXMLAbfrageAttrs &attributes, bool useDescription) const;

    int Number = 0;
    int ItemType = 0; // VxAbfrageCondType
    int Kind = 0;     // StmtCondKind: 0 comparison, 1 "(", 2 ")", 3 AND, 4 OR
    int Value = 0;    // the attribute's number, or the kind of a bracket or link
    int Select = 0;   // 1: the run-time value is picked from the attribute's value lookup
};

// One attribute: a result column (or, only for search, a value for conditions) computed by its
// items.
class VxXMLAbfrageAttr
{
public:
    explicit VxXMLAbfrageAttr(VxXMLAbfrageAttrs *owner);
    ~VxXMLAbfrageAttr();
    VxXMLAbfrageAttr(const VxXMLAbfrageAttr &) = delete;
    VxXMLAbfrageAttr &operator=(const VxXMLAbfrageAttr &) = delete;

    // A copy of the values and items for another (or the same) list, without editing table.
    std::unique_ptr<VxXMLAbfrageAttr> Copy(VxXMLAbfrageAttrs *owner) const;

    int Number = 0;
    QString Name;        // the result column's name (its alias in the statement)
    QString Description; // its label; empty: the name
    int OnlyForSearch = 0;
    int SortNumber = 0;
    int Summary = 0; // only its low byte counts
    bool SumsUp() const { return (Summary & 0xFF) != 0; }

    const std::vector<std::unique_ptr<VxXMLAbfrageAttrDef>> &Items() const { return m_items; }
    int ItemCount() const { return int(m_items.size()); }
    VxXMLAbfrageAttrDef *FindItem(int number) const;
    // The highest item number + 1, 1 without items.
    int NextItemNumber() const;
    // A new item at the end; the caller sets its number.
    VxXMLAbfrageAttrDef *AppendItem();
    bool RemoveItem(int number);
    void ClearItems() { m_items.clear(); }

    // Whether an item belongs to the group Aggregat.
    bool HasAggregate() const;
    // The lookup of the view column that is the attribute's only item; none otherwise.
    const VxXMLAbfrageSelectable *GetValueLookup() const;
    bool HasValueLookup() const { return GetValueLookup() != nullptr; }

    // The editing table of the items, created and filled on first use.
    VxObjAbfrageAttrDefs *GetItemTable();
    VxObjAbfrageAttrDefs *ItemTableIfCreated() const { return m_itemTable.get(); }
    // Fills the item table from the items when it exists.
    void RefreshItemTable();

    VxXMLAbfrageAttrs *Owner() const { return m_owner; }
    bool Loading() const { return m_loading; }

private:
    friend class VxObjAbfrageAttrDefs;

    std::vector<std::unique_ptr<VxXMLAbfrageAttrDef>> m_items;
    std::unique_ptr<VxObjAbfrageAttrDefs> m_itemTable;
    VxXMLAbfrageAttrs *m_owner;
    bool m_loading = false;
};

class VxXMLAbfrageAttrs
{
public:
    explicit VxXMLAbfrageAttrs(VxXMLAbfrageMgr *manager);
    ~VxXMLAbfrageAttrs();
    VxXMLAbfrageAttrs(const VxXMLAbfrageAttrs &) = delete;
    VxXMLAbfrageAttrs &operator=(const VxXMLAbfrageAttrs &) = delete;

    VxXMLAbfrageMgr *Manager() const { return m_manager; }

    const std::vector<std::unique_ptr<VxXMLAbfrageAttr>> &Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    VxXMLAbfrageAttr *At(int index) const { return m_items[size_t(index)].get(); }
    VxXMLAbfrageAttr *FindByNumber(int number) const;
    // The highest number + 1, 1 for an empty list.
    int NextNumber() const;
    // A new attribute at the end; the caller sets its number.
    VxXMLAbfrageAttr *Append();
    // Removes the attribute with its items; false when there is none of the number.
    bool Remove(int number);
    void Clear();

    // The names of the attributes whose sum flag is set, in list order, as an array; Null when
    // none is set.
    void GetSummaryAttrNames(Variant &names) const;

    // An attribute without items would select nothing ("SELECT DISTINCT , ..."), a column item
    // without its column names no column: a definition holding one is neither saved by the
    // definition form nor run. Raises EmptyAttributeText or ColumnMissingText for the first
    // such attribute in list order.
    void CheckEveryAttributeCanRun() const;
    static inline const QString EmptyAttributeText =
        QStringLiteral("Das Attribut „%1“ hat keine Elemente. Bitte legen Sie mindestens ein "
                       "Element an oder löschen Sie das Attribut.");
    static inline const QString ColumnMissingText =
        QStringLiteral("Das Attribut „%1“ enthält ein Datenbankfeld ohne Feldnamen. Bitte wählen "
                       "Sie das Feld aus oder löschen Sie das Element.");

    VxObjAbfrageAttrs *Table() const { return m_table.get(); }
    // Fills the attribute table from the list.
    void Refresh();
    // The item table of the attribute in the attribute table's current row; none when the table
    // is empty or the attribute does not exist.
    VxObjAbfrageAttrDefs *GetCurrentAttrDefs();
    // Puts the list into the order of the attribute table sorted by AttrSortNr, AttrNumber;
    // nothing while the table is empty or edited.
    void SortBySortNumber();

    bool Loading() const { return m_loading; }

    // The transaction of the attribute table: the list is saved at its start, the copy dropped
    // at its commit and put back at its rollback.
    void SaveBackup();
    void DropBackup() { m_backup.clear(); }
    void RestoreBackup();

private:
    friend class VxObjAbfrageAttrs;

    VxXMLAbfrageMgr *m_manager;
    std::vector<std::unique_ptr<VxXMLAbfrageAttr>> m_items;
    std::vector<std::unique_ptr<VxXMLAbfrageAttr>> m_backup;
    bool m_loading = false;
    std::unique_ptr<VxObjAbfrageAttrs> m_table;
};

class VxXMLAbfrageConds
{
public:
    explicit VxXMLAbfrageConds(VxXMLAbfrageMgr *manager);
    ~VxXMLAbfrageConds();
    VxXMLAbfrageConds(const VxXMLAbfrageConds &) = delete;
    VxXMLAbfrageConds &operator=(const VxXMLAbfrageConds &) = delete;

    VxXMLAbfrageMgr *Manager() const { return m_manager; }

    const std::vector<std::unique_ptr<VxXMLAbfrageCond>> &Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    VxXMLAbfrageCond *At(int index) const { return m_items[size_t(index)].get(); }
    VxXMLAbfrageCond *FindByNumber(int number) const;
    int IndexOf(int number) const;
    int NextNumber() const;
    VxXMLAbfrageCond *Append();
    void Clear() { m_items.clear(); }

    // Removes the item at the position and the items that must go with it (its dependents);
    // returns how many dependents went.
    int RemoveWithDependents(int position);
    // An attribute was deleted: its attribute items go with their dependents, and the
    // condition table is filled again when any went.
    void RemoveConditionsOf(int attributeNumber);
    // An attribute changed: each row of its attribute items is written again, so that its
    // shown name follows the attribute and its select flag stays only while the attribute has
    // a value lookup.
    void RefreshConditionsOf(int attributeNumber);

    VxObjAbfrageConds *Table() const { return m_table.get(); }
    void Refresh();
    bool Loading() const { return m_loading; }

    void SaveBackup();
    void DropBackup() { m_backup.clear(); }
    void RestoreBackup();

private:
    friend class VxObjAbfrageConds;

    VxXMLAbfrageMgr *m_manager;
    std::vector<std::unique_ptr<VxXMLAbfrageCond>> m_items;
    std::vector<std::unique_ptr<VxXMLAbfrageCond>> m_backup;
    bool m_loading = false;
    std::unique_ptr<VxObjAbfrageConds> m_table;
};

// The query model: owned by each VxAbfrage table object, which loads it from the current row
// and writes it back before every post.
class VxXMLAbfrageMgr
{
public:
    VxXMLAbfrageMgr();
    ~VxXMLAbfrageMgr();
    VxXMLAbfrageMgr(const VxXMLAbfrageMgr &) = delete;
    VxXMLAbfrageMgr &operator=(const VxXMLAbfrageMgr &) = delete;

    VxXMLAbfrageAttrs &Attributes() const { return *m_attributes; }
    VxXMLAbfrageConds &Conditions() const { return *m_conditions; }
    VxXMLAbfrageSelectables &Selectables() const { return *m_selectables; }
    VxAbfrageRsltMgr &ResultManager() const { return *m_result; }

    // Empties attributes and conditions and their editing tables.
    void Clear();
    // Replaces the model by a QUERY document; an empty text leaves it empty. Malformed XML and
    // a numeric element that holds no whole number raise VxError, leaving the model partial.
    void LoadXml(const QString &xml);
    // The model as a QUERY document, after posting what the editing tables hold pending.
    void GetXml(QString &xml);
    QString GetXml();
    // Replaces the value lookups by a SELECTABLES document (empty text: none).
    void LoadSelectables(const QString &xml);

    // Puts the attributes into the order of their sort numbers, then has the result manager
    // build the result definition.
    void PrepareResult(const QString &viewName, bool embedded, const QString &keyAttribute,
                       const QString &userColumn);
    void RunResult(bool restrictToUser, int userId, const QString &userColumn);

private:
    // Created in this order, freed in the reverse one.
    std::unique_ptr<VxXMLAbfrageAttrs> m_attributes;
    std::unique_ptr<VxXMLAbfrageConds> m_conditions;
    std::unique_ptr<VxXMLAbfrageSelectables> m_selectables;
    std::unique_ptr<VxAbfrageRsltMgr> m_result;
};
