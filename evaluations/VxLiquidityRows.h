#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class VxDisplayCurrency;
class VxEvaluationAssets;

// The liquidity rows the liquidity table and the self-disclosure's income/expense list share:
// per person one row for every income/expense group with a cash flow in the years asked, and
// one row for the person's income tax, after the expense groups.
namespace VxLiquidityColumns {

inline const QString Id = QStringLiteral("VxPersLQId");
inline const QString PersId = QStringLiteral("VxPersLQPersId");
inline const QString GrpArtId = QStringLiteral("VxPersLQGrpArtId");
inline const QString GrpArt = QStringLiteral("VxPersLQGrpArt");
inline const QString GrpId = QStringLiteral("VxPersLQGrpId");
inline const QString Grp = QStringLiteral("VxPersLQGrp");
// The value column, or the beginning of the names of the value columns.
inline const QString Wert = QStringLiteral("VxPersLQWert");

// The group text of the income-tax row.
inline const QString IncomeTaxText = QStringLiteral("Einkommensteuer");
// The kind (VxEASonstArtId) of the expense groups, after which the income-tax row comes.
inline constexpr int ExpenseKind = 2;

} // namespace VxLiquidityColumns

// Declares the six columns before the values: id, person, kind id and text, group id and text.
void DeclareLiquidityColumns(CDbTable &table);

// The income/expense kinds (VxEASonstArt) with their groups (VxEASonstGruppe) as related table,
// both in key order, so that every database numbers the rows alike.
class VxIncomeExpenseKinds
{
public:
    struct Group
    {
        int id = 0;
        QString name;
    };
    struct Kind
    {
        int id = 0;
        QString name;
        std::vector<Group> groups;
    };

    // Creates and opens the kinds table and its groups.
    VxIncomeExpenseKinds();
    ~VxIncomeExpenseKinds();

    // The kinds with their groups as the tables hold them now.
    std::vector<Kind> Read();

private:
    std::unique_ptr<CDbTable> m_kinds;
    CDbTable *m_groups = nullptr; // owned by m_kinds
};

// The person's income tax of the year (ReadPersonYearTax: the share of the person's assessment
// of the year) in the display currency at 31 December of the year; 0 without a person, a year
// or an assessment.
Money LiquidityIncomeTax(VxDisplayCurrency &currency, int personId, int year);

// What the liquidity rows of one person are made of.
struct VxLiquidityFill
{
    int personId = 0;
    int firstYear = 0;
    int lastYear = 0;
    // Passed to GetLiquidityAmount: leave out unplanned payments.
    bool planMode = false;
    // An amount of the year in the index currency, in the display currency (rounded to cents).
    std::function<Money(int year, Money amount)> display;
    // The person's income tax of the year in the display currency; 0 for none.
    std::function<Money(int year)> incomeTax;
    // On the row being written: adds the amount to the year's value, or sets it (the tax).
    std::function<void(int year, Money amount)> addValue;
    std::function<void(int year, Money amount)> setValue;
};

// Appends the person's rows: for every kind and group (key order) whose amounts are not all 0
// in the years, one row with the sum of every asset's amount (each converted and rounded
// alone) in each year, 0 in the years without; after the expense groups the income-tax row,
// minus the tax, when it is not 0 in some year. Rows are numbered on from lastId, which ends
// on the last number given. Every row is posted whole once its amounts are known: a failure
// (a missing rate) leaves the rows before it and no part of the row being summed.
void AppendLiquidityRows(CDbTable &rows, const std::vector<VxIncomeExpenseKinds::Kind> &kinds,
                         const VxEvaluationAssets &assets, const VxLiquidityFill &fill,
                         int &lastId);
