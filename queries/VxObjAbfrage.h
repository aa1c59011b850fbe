#pragma once

#include "queries/VxQueryGrammar.h"
#include "table/CDbTable.h"

#include <optional>

class VxXMLAbfrageAttr;
class VxXMLAbfrageAttrs;
class VxXMLAbfrageConds;

// The editing tables of a query definition: in-memory table objects that mirror the model's
// lists (VxXMLAbfrageMgr.h) for the definition form. Their hooks carry every change of a row
// into the list: a new row appends an element at once (its number drawn here; the user cannot
// change a number), a post copies the row's values, a delete or a cancelled insert removes the
// element again. A list that is replaced fills its table anew without any hook carrying
// something back.
namespace VxAbfrageEditColumns {

inline const QString AttrNumber = QStringLiteral("AttrNumber");
inline const QString AttrName = QStringLiteral("AttrName");
inline const QString AttrDesc = QStringLiteral("AttrDesc");
inline const QString AttrOnlyCond = QStringLiteral("AttrOnlyCond");
inline const QString AttrSortNr = QStringLiteral("AttrSortNr");
inline const QString AttrSummary = QStringLiteral("AttrSummary");

inline const QString DefNumber = QStringLiteral("DefNumber");
inline const QString DefType = QStringLiteral("DefType");
inline const QString DefValue = QStringLiteral("DefValue");
inline const QString DefGrpType = QStringLiteral("DefGrpType");
inline const QString DefGrpTypeDesc = QStringLiteral("DefGrpTypeDesc");

inline const QString CondNumber = QStringLiteral("CondNumber");
inline const QString CondGrpType = QStringLiteral("CondGrpType");
inline const QString CondType = QStringLiteral("CondType");
inline const QString CondValue = QStringLiteral("CondValue");
inline const QString CondValueDesc = QStringLiteral("CondValueDesc");
inline const QString CondGrpTypeDesc = QStringLiteral("CondGrpTypeDesc");
inline const QString CondValueSel = QStringLiteral("CondValueSel");

inline constexpr int TextSize = 50;

} // namespace VxAbfrageEditColumns

// What the three editing tables share. Their lists only ever append, and a new element is
// kept and shown again after its last sibling: the data action "Neu" adds the row at the end
// (Append), where it stays, instead of in front of the current row. The values a new row
// starts with are set when the row is created (OnNewRecordHook), so a new row the user left
// untouched counts as unchanged: moving to another row drops it without asking or refusing.
class VxObjAbfrageTable : public CDbTable
{
    Q_OBJECT
protected:
    bool event(QEvent *e) override;
};

// The attributes: AttrNumber, AttrName (both required), AttrDesc, AttrOnlyCond, AttrSortNr,
// AttrSummary. While its transaction is open the list keeps a copy of itself to return to.
class VxObjAbfrageAttrs : public VxObjAbfrageTable
{
    Q_OBJECT
public:
    explicit VxObjAbfrageAttrs(VxXMLAbfrageAttrs *list);

    VxXMLAbfrageAttrs *List() const { return m_list; }
    // Fills the table from the list (under the list's loading flag).
    void Refill();

protected:
    void OnNewRecordHook() override;
    void AfterPostHook() override;
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;
    void BeforeCancelHook() override;
    void AfterCancelHook() override;
    void CurrentRecordChanged() override;
    void FieldValidateHook(CField &field) override;
    void DoTransactionStarted() override;
    void DoTransactionCommited() override;
    void DoTransactionCanceled() override;

private:
    bool listLoading() const;

    VxXMLAbfrageAttrs *m_list;
    bool m_internalWrite = false;
    int m_rememberedNumber = -1;
};

// The items of one attribute: DefNumber, DefType, DefValue, DefGrpType, DefGrpTypeDesc (kind
// and group required). It takes part in no transaction: the attributes' copy holds the items.
class VxObjAbfrageAttrDefs : public VxObjAbfrageTable
{
    Q_OBJECT
public:
    explicit VxObjAbfrageAttrDefs(VxXMLAbfrageAttr *attribute);

    VxXMLAbfrageAttr *Attribute() const { return m_attribute; }
    // Fills the table from the attribute's items (under the attribute's loading flag).
    void Refresh();

    // The groups that may follow the item before the current row (empty without any row).
    void GetPossibleItemTypes(VxAbfragePossibleItemTypes &types) const;
    VxAbfragePossibleItemTypes GetPossibleItemTypes() const;
    // The kinds of a group after the item before the current row, as a bit set.
    quint32 GetItemTypeMask(int group) const;

protected:
    void OnNewRecordHook() override;
    void AfterPostHook() override;
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;
    void BeforeCancelHook() override;
    void AfterCancelHook() override;
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;

private:
    bool loading() const;
    // The item with the highest number below the current row's.
    std::optional<VxAbfrageGrammarItem> previousItem() const;
    void removeItem(int number);

    VxXMLAbfrageAttr *m_attribute;
    bool m_internalWrite = false;
    int m_rememberedNumber = -1;
};

// The condition items: CondNumber, CondGrpType, CondType (required), CondValue, CondValueDesc,
// CondGrpTypeDesc, CondValueSel.
class VxObjAbfrageConds : public VxObjAbfrageTable
{
    Q_OBJECT
public:
    explicit VxObjAbfrageConds(VxXMLAbfrageConds *list);

    VxXMLAbfrageConds *List() const { return m_list; }
    void Refill();

    void GetPossibleCondTypes(VxAbfragePossibleCondTypes &types) const;
    VxAbfragePossibleCondTypes GetPossibleCondTypes() const;
    quint32 GetCondTypeMask(int itemType) const;
    // Whether the current row may pick its value from a lookup: an attribute item whose
    // attribute has a value lookup.
    bool HasValueLookup() const;

    // Writes the attribute item rows of the attribute again (see
    // VxXMLAbfrageConds::RefreshConditionsOf).
    void RewriteAttributeRows(const QList<int> &conditionNumbers, int attributeNumber);

protected:
    void OnNewRecordHook() override;
    void AfterPostHook() override;
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;
    void BeforeCancelHook() override;
    void AfterCancelHook() override;
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;
    void DoTransactionStarted() override;
    void DoTransactionCommited() override;
    void DoTransactionCanceled() override;

private:
    bool listLoading() const;
    std::optional<VxAbfrageGrammarItem> previousItem() const;
    // Removes the item with its dependents; the table is filled again when dependents went.
    void removeItem(int number);
    QString displayText() const;

    VxXMLAbfrageConds *m_list;
    bool m_internalWrite = false;
    int m_rememberedNumber = -1;
};
