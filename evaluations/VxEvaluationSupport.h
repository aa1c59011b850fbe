#pragma once

#include "Money.h"
#include "Variant.h"
#include "assets/VxAssetKinds.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class VxPersAssetBasis;
class VxPersKredit;
class VxWhrg;

// The parts the in-memory evaluations (asset overview, self-disclosure, liquidity, cover) are
// built from: the asset kinds asked through the asset base, the display currency, the
// asset-type table chosen by groups, the names of the persons met and the rule which contracts
// run now; and, for the forecasts (asset forecast, pension gap), which loans count by their
// plan.

// The asset classes the evaluations ask, in the order they ask them (and list their rows).
const QStringList &EvaluationAssetClassNames();

// One table object per class of EvaluationAssetClassNames, created by class name. An absent
// class, or one that is no asset base, stays an empty entry and is skipped.
class VxEvaluationAssets
{
public:
    VxEvaluationAssets();
    ~VxEvaluationAssets();

    // Opens every kind for the person (all columns; OpenForPerson without the beneficiary
    // flag). A kind whose asset type `takesPart` refuses is emptied instead, so that it
    // contributes nothing.
    void OpenForPerson(int personId, const std::function<bool(int typeId)> &takesPart = {});

    const std::vector<VxAssetKind> &Kinds() const { return m_kinds; }
    // The asset bases that are open and hold rows, in list order.
    std::vector<VxPersAssetBasis *> Loaded() const;

private:
    std::vector<VxAssetKind> m_kinds;
};

// The currency amounts are shown in: a VxWhrg restricted to one currency, the index currency
// to start with when there is one.
class VxDisplayCurrency
{
public:
    VxDisplayCurrency();
    ~VxDisplayCurrency();

    // Restricts the currency table to the id ("Val_VxWhrgId") and reopens it; nothing when
    // unchanged.
    void Set(int currencyId);
    int Id() const { return m_id; }
    VxWhrg &Table() const { return *m_currency; }

    // The index-currency amount in the display currency at the date, rounded once to cents.
    // 0 stays 0 without a rate being asked for; any other amount raises the currency's
    // message when it has no rate at or before the date.
    Money FromIndex(const QDate &date, Money amount);

private:
    std::unique_ptr<VxWhrg> m_currency;
    int m_id = 0;
};

// The asset types (VxBeteiligungsArt, all columns) of the selected type groups, with the
// group (VxBeteiligungsArtGrp) of the current type as related table. Empty until groups are
// set.
class VxAssetTypeTable
{
public:
    VxAssetTypeTable();
    ~VxAssetTypeTable();

    // The type groups (VxBetTypGrpId): Null empties the table (no type takes part), an array
    // restricts it with "IN", a single id with "=" ("Val_VxBetTypGrpId"); then it is reopened.
    void SetGroups(const Variant &groups);
    const Variant &Groups() const { return m_groups; }
    CDbTable *Types() const { return m_types.get(); }

    bool Contains(int typeId) const;

    // The names of a type, from its located row: all Null when the table does not hold it;
    // the group's when the type has a group row.
    struct Names
    {
        bool found = false;
        Variant type = Var::null();
        Variant group = Var::null();
        Variant groupId = Var::null();
    };
    // Moves the table to the type (only when another type is current).
    Names Locate(int typeId);

private:
    std::unique_ptr<CDbTable> m_types;
    CDbTable *m_typeGroups = nullptr; // owned by m_types
    Variant m_groups;
};

// The names of the persons an evaluation meets (VxPerson::GetNameById), each read once until
// the current person changes.
class VxEvaluationNames
{
public:
    // Makes the person current and reads its name; forgets the other names.
    void SetPerson(int personId);
    int Person() const { return m_personId; }
    const QString &PersonName() const { return m_personName; }
    QString Name(int personId);

    // The holder's name and the name of the person a contract counts for, as the current
    // person's lists show them: both the current person's name when the holder is the person
    // counted; the other person's name beside the current one's otherwise.
    struct ContractNames
    {
        QString holder;
        QString counted;
    };
    ContractNames ForContract(int holderId, int countedId);

private:
    int m_personId = 0;
    QString m_personName;
    QHash<int, QString> m_names;
};

// Whether a contract runs at the moment: begun (none, or not after it) and not ended (none, or
// not before it). Dates are midnight of their day: a contract beginning today has begun, one
// ending today has ended.
bool ContractRunsAt(const QDate &begin, const QDate &end, const QDateTime &now);

// A contract row the evaluations list: the asset standing on it, its type with the type
// table's names, its dates.
struct VxRunningContract
{
    VxPersAssetBasis *asset = nullptr;
    int typeId = 0;
    VxAssetTypeTable::Names type;
    // The row's key (the column GetIdFieldName names); Null when the kind names none.
    Variant key = Var::null();
    QDate begin;
    QDate end;
};

// Which rows ForEachRunningContract hands on.
struct VxRunningContractRule
{
    // The end date is the end of the fixed rate (the overview) instead of the contract's end.
    bool fixedRateEnd = false;
    // Only rows of kinds that count as assets.
    bool assetsOnly = false;
    // Only rows whose type the type table holds.
    bool listedTypesOnly = false;
};

// Calls `visit` for every row of the open kinds, in list and row order, that runs at `now`
// and passes the rule. The asset stands on the row while `visit` runs.
void ForEachRunningContract(const VxEvaluationAssets &assets, VxAssetTypeTable &types,
                            const QDateTime &now, const VxRunningContractRule &rule,
                            const std::function<void(const VxRunningContract &)> &visit);

// The largest integer in the column over all rows; 0 for an empty table. The cursor stays.
int MaxColumnValue(const CDbTable &table, const QString &column);

// The loan the asset stands on when its schedule has rows, else nullptr (any other kind, a
// loan without rows). Such a loan's plan holds its interest: the forecasts take its value at a
// day as the plan's balance then (VxPersKredit::GetBalanceAt), never grown by a rate.
VxPersKredit *LoanWithPlan(VxPersAssetBasis &asset);
