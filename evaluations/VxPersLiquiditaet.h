#pragma once

#include "Money.h"
#include "Variant.h"
#include "evaluations/VxLiquidityRows.h"
#include "table/CDbTable.h"

#include <QString>

#include <memory>

class VxDisplayCurrency;
class VxEvaluationAssets;

// The liquidity: an in-memory table of the yearly cash flows of every kind of asset and
// contract of one or several persons, summed per income/expense group (VxEASonstGruppe), in a
// display currency, plus one row per person for the income tax. It asks the kinds only through
// the asset base (GetLiquidityAmount, planned and unplanned payments of all rows) and converts
// each amount of a year at 31 December of that year. The kinds are created by class name; an
// absent class is skipped.
//
// VxPersLQ holds one value column ("VxPersLQWert", the sum of the years filled); the preview
// VxPersLQVorschau ten, one per year from next year on. Value columns are read and written
// through the virtual GetValue and SetValue, which the preview maps to the year's column.
//
//   VxPersLQVorschau preview;
//   preview.SetDisplayCurrency(currencyId);
//   preview.SetPerson(mainPerson);
//   preview.FillPreview(false);
//   preview.SetPerson(spouse);         // and every further person
//   preview.FillPreview(true);
//
// Created directly by its user; not registered by class name.
class VxPersLQ : public CDbTable
{
public:
    explicit VxPersLQ(QObject *parent = nullptr);
    ~VxPersLQ() override;

    // Opens every kind for the person (contracts held, without those of which the person is
    // only beneficiary). Nothing when the person is the current one; 0 makes the next call
    // load again.
    void SetPerson(int personId);
    int Person() const { return m_personId; }
    // The currency the amounts are shown in; nothing when unchanged.
    void SetDisplayCurrency(int currencyId);
    int DisplayCurrency() const;

    // Appends the current person's rows for the years firstYear..lastYear: one per group with
    // an amount in one of the years (0 in the others), the income-tax row after the expense
    // groups. Without keepRows the table is emptied first; with it the ids go on after the
    // largest one. A missing exchange rate raises the currency's message; the rows before
    // stay.
    void Fill(int firstYear, int lastYear, bool keepRows);

    // ---- in slot order ----
    // The largest row id; 0 for an empty table.
    virtual int GetMaxId() const;
    // Declares the value columns, before the table is created from its columns.
    virtual void CreateValueFields();
    // On a row in edit or insert state: the value into the column of that name, when there is
    // one. The year names nothing here.
    virtual void SetValue(const QString &column, int year, const Variant &value);
    // The column's amount (0 for an empty cell); Null when there is no such column.
    virtual Variant GetValue(const QString &column, int year) const;

    // Declares the value column "VxPersLQWert" + suffix (fixed-point, 18 digits, 2 decimals).
    void AddValueColumn(const QString &suffix);
    // Whether the name begins with "VxPersLQWert" (letter case counts).
    static bool IsValueColumn(const QString &name);
    // A value column through SetValue, any other existing column directly; only in edit or
    // insert state.
    void WriteColumn(const QString &name, int year, const Variant &value);
    // A value column through GetValue, any other existing column directly; Null for none.
    Variant ReadColumn(const QString &name, int year) const;

    // The current person's income tax of the year (ReadPersonYearTax) in the display currency
    // at 31 December of the year; 0 without a person or year or assessment.
    Money GetIncomeTax(int year);

    const VxEvaluationAssets &Assets() const { return *m_assets; }

protected:
    // For a derived table that declares its own value columns: the columns, the owned tables
    // and the currency, without the value columns and the data set. The derived constructor
    // then calls createValueColumnsAndDataSet().
    struct DeferValueColumns
    {
    };
    VxPersLQ(QObject *parent, DeferValueColumns);
    void createValueColumnsAndDataSet();

private:
    std::unique_ptr<VxIncomeExpenseKinds> m_kinds;
    std::unique_ptr<VxDisplayCurrency> m_currency;
    std::unique_ptr<VxEvaluationAssets> m_assets;
    int m_personId = 0;
};

// The ten-year liquidity preview: value column n ("VxPersLQWert" + n) holds year first year +
// n - 1, the first year being next calendar year (Clock::Today()). A year outside the ten
// names no column: nothing is written, Null is read.
class VxPersLQVorschau : public VxPersLQ
{
public:
    explicit VxPersLQVorschau(QObject *parent = nullptr);

    void CreateValueFields() override;
    void SetValue(const QString &column, int year, const Variant &value) override;
    Variant GetValue(const QString &column, int year) const override;

    static int GetFirstYear();
    static int GetLastYear();
    static QString GetColumnSuffix(int year);
    // Fill from the first to the last preview year.
    void FillPreview(bool keepRows);
};
