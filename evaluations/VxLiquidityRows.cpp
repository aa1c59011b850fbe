/*
 * Builds the liquidity evaluation rows. There is one row per income/expense group that has a
 * nonzero amount in the year range, and an income-tax row after the groups of the expense kind.
 * VxIncomeExpenseKinds reads the kinds sorted by id, each with its groups sorted by id.
 * AppendLiquidityRows sums each group's amounts over the loaded asset kinds per year, converted
 * through fill.display. It appends the row, hands the yearly values to fill, then posts. Row ids
 * continue from lastId, which the caller carries across calls. The table must have the columns
 * DeclareLiquidityColumns adds.
 */
#include "evaluations/VxLiquidityRows.h"

#include "Variant.h"
#include "assets/VxPersAssetBasis.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/VxEvaluationSupport.h"
#include "persons/MasterDataSchema.h"

#include <algorithm>

void DeclareLiquidityColumns(CDbTable &table)
{
    using namespace VxLiquidityColumns;
    table.AddColumn(Id, CFieldType::Integer);
    table.AddColumn(PersId, CFieldType::Integer);
    table.AddColumn(GrpArtId, CFieldType::Integer);
    // The 50-character text widths match the left(50) truncation in appendLiquidityRow.
    table.AddColumn(GrpArt, CFieldType::Text, 50);
    table.AddColumn(GrpId, CFieldType::Integer);
    table.AddColumn(Grp, CFieldType::Text, 50);
}

// --- kinds and groups ---------------------------------------------------------------------------

VxIncomeExpenseKinds::VxIncomeExpenseKinds()
{
    using namespace MasterDataSchema;
    m_kinds = CDbTable::CreateForTable(EAArtTable, false, false);
    m_kinds->SelectAllColumns(true);
    m_kinds->Stmt()->AddSort(EAArtId);
    // The groups are related by EAGrpArt to the kind's EAArtId; only the kind table is reopened
    // here.
    m_groups = m_kinds->AddRelatedTable(QString(), EAGrpArt, EAArtId, EAGrpTable);
    m_groups->SelectAllColumns(true);
    m_groups->Stmt()->AddSort(EAGrpId);
    m_kinds->Reopen();
}

VxIncomeExpenseKinds::~VxIncomeExpenseKinds() = default;

std::vector<VxIncomeExpenseKinds::Kind> VxIncomeExpenseKinds::Read()
{
    using namespace MasterDataSchema;
    std::vector<Kind> kinds;
    for (m_kinds->First(); !m_kinds->Eof(); m_kinds->Next()) {
        Kind kind{int(m_kinds->FieldByName(EAArtId).AsInteger()),
                  m_kinds->FieldByName(EAArtBez).AsString(),
                  {}};
        // The group detail is refreshed for each kind before it is read. An inactive group table
        // leaves the kind with no groups, so only the tax row can come from it.
        m_kinds->RefreshDetail(m_groups);
        if (m_groups->Active())
            for (m_groups->First(); !m_groups->Eof(); m_groups->Next())
                kind.groups.push_back({int(m_groups->FieldByName(EAGrpId).AsInteger()),
                                       m_groups->FieldByName(EAGrpBez).AsString()});
        kinds.push_back(std::move(kind));
    }
    return kinds;
}

Money LiquidityIncomeTax(VxDisplayCurrency &currency, int personId, int year)
{
    // A non-positive person or year gives zero Money without reading the tax.
    if (personId <= 0 || year <= 0)
        return Money();
    // The year's tax is converted at 31 December of that year.
    return currency.FromIndex(QDate(year, 12, 31), ReadPersonYearTax(personId, year));
}

// --- the rows -----------------------------------------------------------------------------------

namespace {

// Appends a row of the person and kind, numbered on; the group's id Null for the tax row.
void appendLiquidityRow(CDbTable &rows, const VxLiquidityFill &fill,
                        const VxIncomeExpenseKinds::Kind &kind, const Variant &groupId,
                        const QString &groupName, int &lastId)
{
    using namespace VxLiquidityColumns;
    rows.Append();
    // The id is pre-incremented: with lastId 7 the row gets 8, and lastId stays 8 for the next
    // row.
    rows.FieldByName(Id).SetValue(++lastId);
    rows.FieldByName(PersId).SetValue(fill.personId);
    rows.FieldByName(GrpArtId).SetValue(kind.id);
    rows.FieldByName(GrpArt).SetValue(kind.name.left(50));
    rows.FieldByName(GrpId).SetValue(groupId);
    rows.FieldByName(Grp).SetValue(groupName.left(50));
}

} // namespace

void AppendLiquidityRows(CDbTable &rows, const std::vector<VxIncomeExpenseKinds::Kind> &kinds,
                         const VxEvaluationAssets &assets, const VxLiquidityFill &fill, int &lastId)
{
    // The range is inclusive, so firstYear equal to lastYear gives 1. A lastYear below firstYear
    // gives 0, and then no group or tax row is appended.
    const int years = std::max(0, fill.lastYear - fill.firstYear + 1);
    const std::vector<VxPersAssetBasis *> loaded = assets.Loaded();
    std::vector<Money> values(static_cast<size_t>(years));
    for (const VxIncomeExpenseKinds::Kind &kind : kinds) {
        for (const VxIncomeExpenseKinds::Group &group : kind.groups) {
            // The buffer is shared by all groups and the tax row, so it is reset for each group.
            std::fill(values.begin(), values.end(), Money());
            bool anyAmount = false;
            for (int i = 0; i < years; ++i) {
                const int year = fill.firstYear + i;
                for (VxPersAssetBasis *asset : loaded) {
                    const Money amount =
                        asset->GetLiquidityAmount(year, group.id, fill.planMode, false);
                    // Zero amounts are skipped, so a group whose every amount is zero gets no row.
                    if (amount.isZero())
                        continue;
                    anyAmount = true;
                    values[size_t(i)] += fill.display(year, amount);
                }
            }
            if (!anyAmount)
                continue;
            appendLiquidityRow(rows, fill, kind, group.id, group.name, lastId);
            // The yearly values are handed on between Append and Post.
            for (int i = 0; i < years; ++i)
                fill.addValue(fill.firstYear + i, values[size_t(i)]);
            rows.Post();
        }
        // Only the expense kind gets the tax row, and it follows that kind's groups.
        if (kind.id != VxLiquidityColumns::ExpenseKind)
            continue;
        bool anyTax = false;
        for (int i = 0; i < years; ++i) {
            // The tax is negated as an expense, e.g. a tax of 1000 becomes -1000. The row is added
            // when any year is nonzero.
            values[size_t(i)] = -fill.incomeTax(fill.firstYear + i);
            anyTax = anyTax || !values[size_t(i)].isZero();
        }
        if (!anyTax)
            continue;
        appendLiquidityRow(rows, fill, kind, Var::null(), VxLiquidityColumns::IncomeTaxText,
                           lastId);
        for (int i = 0; i < years; ++i)
            fill.setValue(fill.firstYear + i, values[size_t(i)]);
        rows.Post();
    }
}
