/*
 * An in-memory liquidity table, filled per person and year. Construction declares the fixed
 * columns, then the value columns, then the data set. The preview takes the deferring constructor
 * so that its own CreateValueFields declares its ten columns. Fill hands row building to
 * AppendLiquidityRows with callbacks that convert currency, fetch income tax, and write value
 * cells. Those writes go through the virtual SetValue and GetValue, which the preview maps from a
 * year to a column.
 */
#include "evaluations/VxPersLiquiditaet.h"

#include "Clock.h"
#include "evaluations/VxEvaluationSupport.h"

using namespace VxLiquidityColumns;

VxPersLQ::VxPersLQ(QObject *parent) : VxPersLQ(parent, DeferValueColumns{})
{
    // Inside a constructor a virtual call reaches only the class being built, so here the base's
    // single column is declared; the preview repeats this step in its own constructor.
    createValueColumnsAndDataSet();
}

VxPersLQ::VxPersLQ(QObject *parent, DeferValueColumns)
    : CDbTable(parent), m_kinds(std::make_unique<VxIncomeExpenseKinds>()),
      m_currency(std::make_unique<VxDisplayCurrency>()),
      m_assets(std::make_unique<VxEvaluationAssets>())
{
    DeclareLiquidityColumns(*this);
}

VxPersLQ::~VxPersLQ() = default;

void VxPersLQ::createValueColumnsAndDataSet()
{
    // Value columns must exist before the data set is created from the column list.
    CreateValueFields();
    CreateDataSetFromColumns();
}

void VxPersLQ::SetPerson(int personId)
{
    if (personId == m_personId)
        return;
    m_assets->OpenForPerson(personId);
    m_personId = personId;
}

void VxPersLQ::SetDisplayCurrency(int currencyId)
{
    m_currency->Set(currencyId);
}

int VxPersLQ::DisplayCurrency() const
{
    return m_currency->Id();
}

void VxPersLQ::Fill(int firstYear, int lastYear, bool keepRows)
{
    if (!keepRows)
        EmptyTable();
    // This is 0 for an empty table, so after EmptyTable the new ids start from scratch; with
    // keepRows they continue after the largest one.
    int lastId = GetMaxId();
    VxLiquidityFill fill;
    fill.personId = m_personId;
    fill.firstYear = firstYear;
    fill.lastYear = lastYear;
    fill.planMode = false;
    // Each year's index amount is converted at that year's 31 December.
    fill.display = [this](int year, Money amount) {
        return m_currency->FromIndex(QDate(year, 12, 31), amount);
    };
    fill.incomeTax = [this](int year) { return GetIncomeTax(year); };
    // The cell is read back through the virtual GetValue and added to; an empty cell counts as 0.
    // In the base table every year lands in the one column, so 100 in one year and 50 in the next
    // give 150.
    fill.addValue = [this](int year, Money amount) {
        SetValue(Wert, year, Var::fromMoney(Var::toMoney(GetValue(Wert, year)) + amount));
    };
    fill.setValue = [this](int year, Money amount) {
        SetValue(Wert, year, Var::fromMoney(amount));
    };
    AppendLiquidityRows(*this, m_kinds->Read(), *m_assets, fill, lastId);
}

int VxPersLQ::GetMaxId() const
{
    return MaxColumnValue(*this, Id);
}

void VxPersLQ::CreateValueFields()
{
    AddValueColumn(QString());
}

void VxPersLQ::SetValue(const QString &column, int year, const Variant &value)
{
    Q_UNUSED(year);
    // Outside edit or insert state the write is dropped without notice.
    if (!IsEditing())
        return;
    if (CField *field = FindField(column))
        field->SetValue(Var::fromMoney(Var::toMoney(value)));
}

Variant VxPersLQ::GetValue(const QString &column, int year) const
{
    Q_UNUSED(year);
    const CField *field = FindField(column);
    if (!field)
        return Var::null();
    return Var::fromMoney(field->AsMoney());
}

void VxPersLQ::AddValueColumn(const QString &suffix)
{
    AddColumn(Wert + suffix, CFieldType::Bcd, 18, 2);
}

bool VxPersLQ::IsValueColumn(const QString &name)
{
    // For example, "VxPersLQWert3" counts as a value column, but "vxperslqwert3" does not.
    return name.startsWith(Wert, Qt::CaseSensitive);
}

void VxPersLQ::WriteColumn(const QString &name, int year, const Variant &value)
{
    if (!IsEditing())
        return;
    if (IsValueColumn(name))
        SetValue(name, year, value);
    else if (CField *field = FindField(name))
        field->SetValue(value);
}

Variant VxPersLQ::ReadColumn(const QString &name, int year) const
{
    if (IsValueColumn(name))
        return GetValue(name, year);
    const CField *field = FindField(name);
    return field ? field->Value() : Var::null();
}

Money VxPersLQ::GetIncomeTax(int year)
{
    return LiquidityIncomeTax(*m_currency, m_personId, year);
}

// --- the preview --------------------------------------------------------------------------------

VxPersLQVorschau::VxPersLQVorschau(QObject *parent) : VxPersLQ(parent, DeferValueColumns{})
{
    createValueColumnsAndDataSet();
}

void VxPersLQVorschau::CreateValueFields()
{
    for (int column = 1; column <= 10; ++column)
        AddValueColumn(QString::number(column));
}

void VxPersLQVorschau::SetValue(const QString &column, int year, const Variant &value)
{
    VxPersLQ::SetValue(column + GetColumnSuffix(year), year, value);
}

Variant VxPersLQVorschau::GetValue(const QString &column, int year) const
{
    return VxPersLQ::GetValue(column + GetColumnSuffix(year), year);
}

int VxPersLQVorschau::GetFirstYear()
{
    // The preview starts with next calendar year and spans ten years through GetLastYear.
    return Clock::Today().year() + 1;
}

int VxPersLQVorschau::GetLastYear()
{
    return GetFirstYear() + 9;
}

QString VxPersLQVorschau::GetColumnSuffix(int year)
{
    // For first year Y, year Y+2 gives "3". Years before Y give "0" or less, and years after Y+9
    // give "11" or more; neither names a column, so writes are skipped and reads return Null.
    return QString::number(year - GetFirstYear() + 1);
}

void VxPersLQVorschau::FillPreview(bool keepRows)
{
    Fill(GetFirstYear(), GetLastYear(), keepRows);
}
