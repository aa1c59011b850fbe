/*
 * Manages a person's holdings in funds (PersTable) and their detail tables of distributions, tax
 * results, payments, residual values and loan links. The four amount tables share
 * VxPersGFondsAmounts, which keeps a flag per amount column that is set once the user enters or
 * changes that amount. A take-over copies the fund's rows into the holding's rows, scaling each
 * fund percentage by the participation amount. It keeps flagged amounts, writes everything in one
 * batch and marks the tax years it touched. The evaluations of the asset base read the stored
 * detail rows without moving their cursors, convert from the fund's currency to the index currency
 * and walk every holding by moving the holding's own cursor.
 */
#include "contracts/VxPersGeschlFonds.h"

#include "Clock.h"
#include "VxError.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKredit.h"
#include "contracts/FundsSchema.h"
#include "contracts/VxGeschlFonds.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "table/CDbRowBatch.h"
#include "table/CNumberCounter.h"
#include "table/DbTextUtils.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <set>

using namespace FundsSchema;

namespace {

// A null or empty value reads as 0; any other value is read as a 64-bit integer and cut to int.
int intOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

// A null or empty value gives an invalid date, which yearOf turns into year 0.
QDate dateOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? QDate() : value.toDate();
}

// Year 0 stands for "no date". Range checks such as year >= fromYear or year > 0 therefore leave
// undated rows out.
int yearOf(const QDate &date)
{
    return date.isValid() ? date.year() : 0;
}

// Reads the stored rows of a table by column, without moving its cursor.
class Rows
{
public:
    // Holds only a reference, so the table must outlive the reader; an inactive table reads as
    // having no rows.
    explicit Rows(const CDbTable &table) : m_table(table) {}
    int count() const { return m_table.Active() ? m_table.RecordCount() : 0; }
    Variant value(int row, const QString &column) const
    {
        // A column the table does not have reads as a null Variant, so it becomes 0, an empty
        // amount or an invalid date rather than an error.
        const int field = m_table.FieldIndex(column);
        return field >= 0 ? m_table.RecordValue(row, field) : Variant();
    }
    QDate date(int row, const QString &column) const { return dateOf(value(row, column)); }
    Money money(int row, const QString &column) const { return Var::toMoney(value(row, column)); }
    int integer(int row, const QString &column) const { return intOf(value(row, column)); }

private:
    const CDbTable &m_table;
};

// The key that matches a fund row to a holding row: a date as its text, a year as its number,
// a tax result by date, position and country.
QString matchKey(const Rows &rows, int row, const QStringList &columns, bool byYear)
{
    // Only the first column is read as a date, and only when byYear is false; every other column
    // is read as an integer, so a null country reads as 0. Example: a tax result of 2023-06-30,
    // position 5 and no country gives "2023-06-30|5|0"; a residual value of 2021 gives "2021".
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i) {
        if (i == 0 && !byYear)
            parts << rows.date(row, columns[i]).toString(Qt::ISODate);
        else
            parts << QString::number(rows.integer(row, columns[i]));
    }
    return parts.join(QLatin1Char('|'));
}

void postPendingHolding(CDbTable &table)
{
    // A row still in edit or insert is posted first, so its values are stored before the take-over
    // reopens the table and matches the stored rows.
    if (table.State() == CDataSetState::Edit || table.State() == CDataSetState::Insert)
        table.Post();
}

} // namespace

// ---- amount tables ----

VxPersGFondsAmounts::VxPersGFondsAmounts(const QString &table, const QString &idColumn,
                                         const QString &holdingColumn, QList<AmountColumn> amounts,
                                         QObject *parent)
    : CDbTable(parent), m_table(table), m_idColumn(idColumn), m_holdingColumn(holdingColumn),
      m_amounts(std::move(amounts))
{
    // Every amount table reads all columns, so the column names in m_amounts and the take-over's
    // column lists can be looked up by name.
    SetTableName(table);
    SelectAllColumns();
}

int VxPersGFondsAmounts::GetId() const
{
    return FieldInt(*this, m_idColumn);
}

void VxPersGFondsAmounts::SetId(int id)
{
    SetFieldByName(*this, m_idColumn, id);
}

int VxPersGFondsAmounts::GetHoldingId() const
{
    return FieldInt(*this, m_holdingColumn);
}

void VxPersGFondsAmounts::SetHoldingId(int holdingId)
{
    SetFieldByName(*this, m_holdingColumn, holdingId);
}

void VxPersGFondsAmounts::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The id comes from the number counter of this table. Every override flag starts at 0, and the
    // remembered amounts are cleared so no values of an earlier edit are compared.
    SetId(GetNextNumber(m_table, false));
    for (const AmountColumn &column : m_amounts)
        SetFieldByName(*this, column.flag, 0);
    m_remembered.clear();
    // Opened as the detail of a holding, a new row belongs to the holding's current row.
    if (const CDbTableRelation *relation = MasterRelation()) {
        const auto *holding = dynamic_cast<const VxPersGFonds *>(relation->Master);
        if (holding && holding->Active() && !holding->IsEmpty() && holding->GetId() > 0)
            SetHoldingId(holding->GetId());
    }
}

void VxPersGFondsAmounts::AfterEditHook()
{
    CDbTable::AfterEditHook();
    m_remembered.clear();
    // Remembers each amount in the order of m_amounts as it was when the edit began;
    // BeforePostHook compares against these values.
    for (const AmountColumn &column : m_amounts)
        m_remembered.push_back(FieldMoney(*this, column.amount));
}

void VxPersGFondsAmounts::BeforePostHook()
{
    CDbTable::BeforePostHook();
    const bool inserting = State() == CDataSetState::Insert;
    // With TrackOverrides off, or when an edited row was not modified, no flag is touched.
    if (!TrackOverrides || !(inserting || IsRecordModified()))
        return;
    // A flag becomes 1 when the row is being inserted, when it was already 1, or when its amount
    // differs from the remembered one; this hook never resets a flag to 0. Example: a target
    // amount remembered as 1000 and posted as 1200 gets flag 1, and later take-overs leave the
    // 1200.
    for (int i = 0; i < m_amounts.size(); ++i) {
        const AmountColumn &column = m_amounts[i];
        // An amount with no remembered value, as when the row was posted without going through the
        // edit hook, counts as changed.
        const bool changed = i >= int(m_remembered.size()) ||
                             FieldMoney(*this, column.amount) != m_remembered[size_t(i)];
        const bool flagged = inserting || FieldInt(*this, column.flag) == 1 || changed;
        // The flag field is written only when its value would differ, so an unchanged flag does
        // not modify the row.
        if (FieldInt(*this, column.flag) != int(flagged))
            SetFieldByName(*this, column.flag, flagged ? 1 : 0);
    }
}

void VxPersGFondsAmounts::AfterPostHook()
{
    CDbTable::AfterPostHook();
    // Tracking is switched back on after every post and the remembered amounts are dropped, so the
    // next edit starts from fresh values.
    TrackOverrides = true;
    m_remembered.clear();
}

// Distributions.

VxPersGFondsLQ::VxPersGFondsLQ(QObject *parent)
    : VxPersGFondsAmounts(PLQTable, PLQId, PLQPersGFId, {{PLQSoll, PLQSollBd}, {PLQIst, PLQIstBd}},
                          parent)
{
}

QDate VxPersGFondsLQ::GetDate() const
{
    return FieldDate(*this, PLQDatum);
}

Money VxPersGFondsLQ::GetTargetAmount() const
{
    return FieldMoney(*this, PLQSoll);
}

Money VxPersGFondsLQ::GetActualAmount() const
{
    return FieldMoney(*this, PLQIst);
}

bool VxPersGFondsLQ::GetSaleFlag() const
{
    return FieldInt(*this, PLQVerkauf) != 0;
}

void VxPersGFondsLQ::SetDate(const QDate &date)
{
    SetFieldByName(*this, PLQDatum, date);
}

void VxPersGFondsLQ::SetTargetAmount(Money amount)
{
    SetFieldByName(*this, PLQSoll, Var::fromMoney(amount));
}

void VxPersGFondsLQ::SetActualAmount(Money amount)
{
    SetFieldByName(*this, PLQIst, Var::fromMoney(amount));
}

void VxPersGFondsLQ::SetSaleFlag(bool sale)
{
    SetFieldByName(*this, PLQVerkauf, sale ? 1 : 0);
}

void VxPersGFondsLQ::AfterInsertHook()
{
    VxPersGFondsAmounts::AfterInsertHook();
    // A new distribution is never a sale until the user or a take-over says so.
    SetSaleFlag(false);
}

// Tax results.

VxPersGFondsStErg::VxPersGFondsStErg(QObject *parent)
    : VxPersGFondsAmounts(PStErgTable, PStErgId, PStErgPersGFId,
                          {{PStErgSoll, PStErgSollBd}, {PStErgIst, PStErgIstBd}}, parent)
{
}

QDate VxPersGFondsStErg::GetDate() const
{
    return FieldDate(*this, PStErgDatum);
}

Money VxPersGFondsStErg::GetTargetAmount() const
{
    return FieldMoney(*this, PStErgSoll);
}

Money VxPersGFondsStErg::GetActualAmount() const
{
    return FieldMoney(*this, PStErgIst);
}

int VxPersGFondsStErg::GetTaxPositionId() const
{
    return FieldInt(*this, PStErgEstPos);
}

int VxPersGFondsStErg::GetCountryId() const
{
    return FieldInt(*this, PStErgLand);
}

void VxPersGFondsStErg::SetDate(const QDate &date)
{
    SetFieldByName(*this, PStErgDatum, date);
}

void VxPersGFondsStErg::SetTargetAmount(Money amount)
{
    SetFieldByName(*this, PStErgSoll, Var::fromMoney(amount));
}

void VxPersGFondsStErg::SetActualAmount(Money amount)
{
    SetFieldByName(*this, PStErgIst, Var::fromMoney(amount));
}

void VxPersGFondsStErg::SetTaxPositionId(int positionId)
{
    SetFieldByName(*this, PStErgEstPos, positionId);
}

void VxPersGFondsStErg::SetCountryId(int countryId)
{
    // A country id of 0 or less is stored as null; matchKey reads null as 0, so such a row still
    // matches a fund row keyed with country 0.
    SetFieldByName(*this, PStErgLand, countryId > 0 ? Variant(countryId) : Var::null());
}

VxPersGFonds *VxPersGFondsStErg::GetHolding()
{
    // When the table is opened as the detail of a holding, that master is used directly. Otherwise
    // a related holding table is created on first use, keyed by PStErgPersGFId.
    if (const CDbTableRelation *relation = MasterRelation())
        if (auto *holding = dynamic_cast<VxPersGFonds *>(relation->Master))
            return holding;
    if (!m_holding) {
        m_holding = dynamic_cast<VxPersGFonds *>(
            AddRelatedTable(PersTable, PersId, PStErgPersGFId, PersTable));
        if (!m_holding)
            throw VxError(
                QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(PersTable));
    }
    // The related holding is refreshed to the tax result's current row on every call, so it
    // follows the cursor.
    RefreshDetail(m_holding);
    return m_holding;
}

void VxPersGFondsStErg::BeforePostHook()
{
    VxPersGFondsAmounts::BeforePostHook();
    // A new or changed row marks the year of its date; a row without a date gives year 0, which
    // MarkTaxYear ignores.
    if (State() == CDataSetState::Insert || IsRecordModified())
        GetHolding()->MarkTaxYear(yearOf(GetDate()));
}

void VxPersGFondsStErg::BeforeDeleteHook()
{
    VxPersGFondsAmounts::BeforeDeleteHook();
    // Deleting a row marks the year of the date it had, so the evaluation of that year is redone.
    GetHolding()->MarkTaxYear(yearOf(GetDate()));
}

// Payments.

VxPersGFondsEinzahlung::VxPersGFondsEinzahlung(QObject *parent)
    : VxPersGFondsAmounts(PEinzTable, PEinzId, PEinzPersGFId, {{PEinzWert, PEinzBd}}, parent)
{
}

QDate VxPersGFondsEinzahlung::GetDate() const
{
    return FieldDate(*this, PEinzDatum);
}

Money VxPersGFondsEinzahlung::GetAmount() const
{
    return FieldMoney(*this, PEinzWert);
}

void VxPersGFondsEinzahlung::SetDate(const QDate &date)
{
    SetFieldByName(*this, PEinzDatum, date);
}

void VxPersGFondsEinzahlung::SetAmount(Money amount)
{
    SetFieldByName(*this, PEinzWert, Var::fromMoney(amount));
}

// Residual values.

VxPersGFondsRestwert::VxPersGFondsRestwert(QObject *parent)
    : VxPersGFondsAmounts(
          PRWTable, PRWId, PRWPersGFId,
          {{PRWWert, PRWWertBd}, {PRWErbschaft, PRWErbBd}, {PRWSchenkung, PRWSchenkBd}}, parent)
{
}

int VxPersGFondsRestwert::GetYear() const
{
    return FieldInt(*this, PRWJahr);
}

Money VxPersGFondsRestwert::GetValue() const
{
    return FieldMoney(*this, PRWWert);
}

Money VxPersGFondsRestwert::GetInheritanceValue() const
{
    return FieldMoney(*this, PRWErbschaft);
}

Money VxPersGFondsRestwert::GetGiftValue() const
{
    return FieldMoney(*this, PRWSchenkung);
}

void VxPersGFondsRestwert::SetYear(int year)
{
    SetFieldByName(*this, PRWJahr, year);
}

void VxPersGFondsRestwert::SetValue(Money amount)
{
    SetFieldByName(*this, PRWWert, Var::fromMoney(amount));
}

void VxPersGFondsRestwert::SetInheritanceValue(Money amount)
{
    SetFieldByName(*this, PRWErbschaft, Var::fromMoney(amount));
}

void VxPersGFondsRestwert::SetGiftValue(Money amount)
{
    SetFieldByName(*this, PRWSchenkung, Var::fromMoney(amount));
}

// Loan links.

VxPersGFondsZuPersKredit::VxPersGFondsZuPersKredit(QObject *parent) : CDbTable(parent)
{
    SetTableName(ZuKrTable);
    SelectAllColumns();
}

int VxPersGFondsZuPersKredit::GetLoanId() const
{
    return FieldInt(*this, ZuKrPersKrId);
}

void VxPersGFondsZuPersKredit::SetHoldingId(int holdingId)
{
    SetFieldByName(*this, ZuKrPersGFId, holdingId);
}

void VxPersGFondsZuPersKredit::SetLoanId(int loanId)
{
    SetFieldByName(*this, ZuKrPersKrId, loanId);
}

VxPersKredit *VxPersGFondsZuPersKredit::GetLoan()
{
    using LoansSchema::KreditTable;
    if (!m_loan) {
        // The loan table is created on first use, related through ZuKrPersKrId to the loan id; an
        // unregistered class throws VxError.
        m_loan = dynamic_cast<VxPersKredit *>(
            AddRelatedTable(KreditTable, LoansSchema::KreditId, ZuKrPersKrId, KreditTable));
        if (!m_loan)
            throw VxError(
                QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(KreditTable));
    }
    // Refreshed on every call, so the loan follows the link table's current row, as sumOverLoans
    // relies on.
    RefreshDetail(m_loan);
    return m_loan;
}

void VxPersGFondsZuPersKredit::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The link id comes from the link table's number counter; the holding id is set only from a
    // master holding with an active, non-empty current row and an id above 0.
    SetFieldByName(*this, ZuKrId, GetNextNumber(ZuKrTable, false));
    if (const CDbTableRelation *relation = MasterRelation()) {
        const auto *holding = dynamic_cast<const VxPersGFonds *>(relation->Master);
        if (holding && holding->Active() && !holding->IsEmpty() && holding->GetId() > 0)
            SetHoldingId(holding->GetId());
    }
}

// ---- holdings ----

VxPersGFonds::VxPersGFonds(QObject *parent) : VxPersAssetBasis(parent)
{
    SetTableName(PersTable);
    SelectAllColumns();
}

VxPersGFonds::~VxPersGFonds() = default;

namespace {

template <class T>
T *relatedOf(CDbTable &master, T *&member, const QString &className, const QString &detailKey,
             const QString &masterKey)
{
    // Creates the detail on first use and caches it in the member; a class name not registered as
    // a table class throws VxError.
    if (!member) {
        member =
            dynamic_cast<T *>(master.AddRelatedTable(className, detailKey, masterKey, className));
        if (!member)
            throw VxError(
                QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(className));
    }
    // Every getter refreshes the detail so it shows the rows of the master's current row. A walk
    // that moves the holding's cursor therefore reads the right rows through the getters.
    master.RefreshDetail(member);
    return member;
}

} // namespace

VxPersGFondsLQ *VxPersGFonds::GetDistributions()
{
    return relatedOf(*this, m_distributions, PLQTable, PLQPersGFId, PersId);
}

VxPersGFondsStErg *VxPersGFonds::GetTaxResults()
{
    return relatedOf(*this, m_taxResults, PStErgTable, PStErgPersGFId, PersId);
}

VxPersGFondsEinzahlung *VxPersGFonds::GetPayments()
{
    return relatedOf(*this, m_payments, PEinzTable, PEinzPersGFId, PersId);
}

VxPersGFondsRestwert *VxPersGFonds::GetResidualValues()
{
    return relatedOf(*this, m_residualValues, PRWTable, PRWPersGFId, PersId);
}

VxGFonds *VxPersGFonds::GetFund()
{
    // The relation runs the other way from the details: the fund table's FondsId is matched to the
    // holding's PersGFId, giving the fund row of the holding.
    return relatedOf(*this, m_fund, FondsTable, FondsId, PersGFId);
}

VxPersGFondsZuPersKredit *VxPersGFonds::GetLoans()
{
    return relatedOf(*this, m_loans, ZuKrTable, ZuKrPersGFId, PersId);
}

int VxPersGFonds::GetId() const
{
    return FieldInt(*this, PersId);
}

int VxPersGFonds::GetFundId() const
{
    return FieldInt(*this, PersGFId);
}

Money VxPersGFonds::GetParticipationAmount() const
{
    return FieldMoney(*this, PersBetSumme);
}

QDate VxPersGFonds::GetJoiningDate() const
{
    return FieldDate(*this, PersBeitritt);
}

void VxPersGFonds::SetFundId(int fundId)
{
    SetFieldByName(*this, PersGFId, fundId);
}

void VxPersGFonds::SetPersonId(int personId)
{
    SetFieldByName(*this, PersPersId, personId);
}

void VxPersGFonds::SetParticipationAmount(Money amount)
{
    SetFieldByName(*this, PersBetSumme, Var::fromMoney(amount));
}

void VxPersGFonds::SetJoiningDate(const QDate &date)
{
    SetFieldByName(*this, PersBeitritt, date);
}

// ---- take-over ----

// What one take-over reads and writes: the fund's rows, the holding's rows, the columns that
// match them (the first a date, or a year), the columns copied as they are and the amounts
// (fund percentage, holding amount, override flag).
// Given by designated initializers that leave out what a kind does not use.
struct VxPersGFonds::TakeOverKind
{
    std::function<CDbTable *(VxGFonds &)> fundRows{};
    std::function<VxPersGFondsAmounts *(VxPersGFonds &)> holdingRows{};
    QStringList fundKey{};
    QStringList holdingKey{};
    bool byYear = false;
    QList<std::pair<QString, QString>> copied{};
    QList<std::tuple<QString, QString, QString>> amounts{};
    // The holding rows' date whose year a written row marks (tax results); empty: none.
    QString taxYearDate{};
};

void VxPersGFonds::takeOver(const TakeOverKind &kind)
{
    // Nothing is taken over without a current or new holding row, a participation above 0 and a
    // valid joining date.
    if (!Active() || (IsEmpty() && State() != CDataSetState::Insert))
        return;
    const Money participation = GetParticipationAmount();
    const QDate joining = GetJoiningDate();
    if (participation <= Money() || !joining.isValid())
        return;
    VxPersGFondsAmounts *target = kind.holdingRows(*this);
    // The guard resets TakeOverRunning and turns TrackOverrides on again on every way out,
    // including an exception from the batch.
    target->TakeOverRunning = true;
    struct Clear
    {
        VxPersGFondsAmounts *table;
        ~Clear()
        {
            table->TakeOverRunning = false;
            table->TrackOverrides = true;
        }
    } clear{target};
    postPendingHolding(*target);

    VxGFonds *fund = GetFund();
    // The fund, its detail rows and the holding's rows are reopened so the matching works on the
    // stored state, including the row posted just before.
    fund->Reopen();
    CDbTable *source = kind.fundRows(*fund);
    source->Reopen();
    target->Reopen();

    const Rows fundRows(*source);
    const Rows holdingRows(*target);
    // Holding rows by key, built once; later rows of one key are reached through the first.
    QHash<QString, int> holdingByKey;
    // QHash::insert replaces an existing entry, so a key shared by several holding rows maps to
    // the index of the last of them.
    for (int row = 0; row < holdingRows.count(); ++row)
        holdingByKey.insert(matchKey(holdingRows, row, kind.holdingKey, kind.byYear), row);

    // The columns a take-over writes: the holding, the copied ones, then the amounts; a new
    // row has every amount and its flags 0.
    QStringList columns{target->HoldingColumn()};
    for (const auto &[from, to] : kind.copied)
        columns << to;
    QStringList newColumns = columns;
    for (const auto &[percentColumn, amountColumn, flagColumn] : kind.amounts)
        newColumns << amountColumn << flagColumn;

    // The rows written as one batch; a new row of a key met again takes the later values.
    CDbRowBatch batch(*target);
    QList<QVariantList> newRows;
    QHash<QString, qsizetype> newByKey;
    QList<std::pair<int, QDate>> written; // step and date, for the tax years
    QSet<QString> fundKeys;
    // Every amount is a percentage of this participation amount.
    const double base = participation.toDouble();
    for (int row = 0; row < fundRows.count(); ++row) {
        const QString key = matchKey(fundRows, row, kind.fundKey, kind.byYear);
        // The key is recorded before the joining check, so a holding row whose key lies before
        // joining still counts as known to the fund and is not deleted below.
        fundKeys.insert(key);
        // Fund rows dated before the joining date are skipped; rows kept by year compare the year
        // with the joining date's year. Example: joining 2019-07-01 skips a residual value of 2018
        // but keeps 2019.
        const bool before = kind.byYear ? fundRows.integer(row, kind.fundKey[0]) < joining.year()
                                        : fundRows.date(row, kind.fundKey[0]) < joining;
        if (before)
            continue;
        QVariantList values{GetId()};
        for (const auto &[from, to] : kind.copied)
            values << fundRows.value(row, from);
        // Example: a fund percentage of 7.5 on a participation of 20000 gives 7.5 * 20000 / 100 =
        // 1500.00, rounded to 2 places.
        const auto amountOf = [&](const QString &percentColumn) {
            const double percent = fundRows.money(row, percentColumn).toDouble();
            return Var::fromMoney(RoundToMoney(percent * base / 100.0, 2));
        };
        const auto found = holdingByKey.constFind(key);
        if (found == holdingByKey.constEnd()) {
            // A row the holding does not have yet gets every amount with its flag 0, so later
            // take-overs may still overwrite it.
            for (const auto &[percentColumn, amountColumn, flagColumn] : kind.amounts)
                values << amountOf(percentColumn) << 0;
            const auto known = newByKey.constFind(key);
            if (known == newByKey.constEnd()) {
                newByKey.insert(key, newRows.size());
                newRows << values;
            } else {
                newRows[known.value()] = values;
            }
            continue;
        }
        // The amounts the user set stay.
        QStringList updated = columns;
        for (const auto &[percentColumn, amountColumn, flagColumn] : kind.amounts) {
            if (holdingRows.integer(found.value(), flagColumn) != 0)
                continue;
            updated << amountColumn;
            values << amountOf(percentColumn);
        }
        // The batch returns a step number for each operation; batch.Wrote(step) later tells
        // whether that step was actually written.
        const int step = batch.Update(target->RecordBookmark(found.value()), updated, values);
        if (!kind.taxYearDate.isEmpty())
            written.append({step, holdingRows.date(found.value(), kind.taxYearDate)});
    }
    batch.SetInsertColumns(newColumns);
    // The position of the tax-year date among the insert values; it is used only when taxYearDate
    // is set.
    const qsizetype dateIndex = columns.indexOf(kind.taxYearDate);
    for (const QVariantList &values : std::as_const(newRows)) {
        const int step = batch.Insert(values);
        if (!kind.taxYearDate.isEmpty())
            written.append({step, dateOf(values.value(dateIndex))});
    }

    // Rows whose key the fund no longer has go, unless the user defined an amount of theirs.
    for (int row = holdingRows.count() - 1; row >= 0; --row) {
        if (fundKeys.contains(matchKey(holdingRows, row, kind.holdingKey, kind.byYear)))
            continue;
        bool flagged = false;
        for (const auto &amount : kind.amounts)
            flagged = flagged || holdingRows.integer(row, std::get<2>(amount)) != 0;
        if (flagged)
            continue;
        const int step = batch.Delete(target->RecordBookmark(row));
        if (!kind.taxYearDate.isEmpty())
            written.append({step, holdingRows.date(row, kind.taxYearDate)});
    }
    // The updates, inserts and deletes are written together only here; nothing before this line
    // changes the stored holding rows.
    batch.Write();
    // Each year whose rows changed is marked once, as the posts of the rows would mark it.
    std::set<int> years;
    for (const auto &[step, date] : std::as_const(written))
        if (batch.Wrote(step) && yearOf(date) > 0)
            years.insert(yearOf(date));
    MarkTaxYears(FieldInt(*this, PersPersId), years);
}

void VxPersGFonds::TakeOverPayments()
{
    // Payments match by date and take one amount, the fund's payment percentage, with its override
    // flag.
    takeOver(
        {.fundRows = [](VxGFonds &f) -> CDbTable * { return f.GetPayments(); },
         .holdingRows = [](VxPersGFonds &h) -> VxPersGFondsAmounts * { return h.GetPayments(); },
         .fundKey = {EinzDatum},
         .holdingKey = {PEinzDatum},
         .copied = {{EinzDatum, PEinzDatum}},
         .amounts = {{EinzWert, PEinzWert, PEinzBd}}});
}

void VxPersGFonds::TakeOverDistributions()
{
    // Distributions match by date and copy the sale flag; the actual and the planned amount are
    // each scaled and flagged separately.
    takeOver({.fundRows = [](VxGFonds &f) -> CDbTable * { return f.GetDistributions(); },
              .holdingRows = [](VxPersGFonds &h) -> VxPersGFondsAmounts * {
                  return h.GetDistributions();
              },
              .fundKey = {LQDatum},
              .holdingKey = {PLQDatum},
              .copied = {{LQDatum, PLQDatum}, {LQVerkauf, PLQVerkauf}},
              .amounts = {{LQIst, PLQIst, PLQIstBd}, {LQSoll, PLQSoll, PLQSollBd}}});
}

void VxPersGFonds::TakeOverTaxResults()
{
    // Results of one date for different positions or countries are rows of their own.
    takeOver(
        {.fundRows = [](VxGFonds &f) -> CDbTable * { return f.GetTaxResults(); },
         .holdingRows = [](VxPersGFonds &h) -> VxPersGFondsAmounts * { return h.GetTaxResults(); },
         .fundKey = {StErgDatum, StErgEstPos, StErgLand},
         .holdingKey = {PStErgDatum, PStErgEstPos, PStErgLand},
         .copied = {{StErgDatum, PStErgDatum},
                    {StErgLand, PStErgLand},
                    {StErgEstPos, PStErgEstPos}},
         .amounts = {{StErgIst, PStErgIst, PStErgIstBd}, {StErgSoll, PStErgSoll, PStErgSollBd}},
         .taxYearDate = PStErgDatum});
}

void VxPersGFonds::TakeOverResidualValues()
{
    // Residual values match by year, with byYear set so the year column is read as a number; their
    // three amounts are scaled independently.
    takeOver({.fundRows = [](VxGFonds &f) -> CDbTable * { return f.GetResidualValues(); },
              .holdingRows = [](VxPersGFonds &h) -> VxPersGFondsAmounts * {
                  return h.GetResidualValues();
              },
              .fundKey = {RWJahr},
              .holdingKey = {PRWJahr},
              .byYear = true,
              .copied = {{RWJahr, PRWJahr}},
              .amounts = {{RWWert, PRWWert, PRWWertBd},
                          {RWErbschaft, PRWErbschaft, PRWErbBd},
                          {RWSchenkung, PRWSchenkung, PRWSchenkBd}}});
}

// ---- conversions and walks ----

Money VxPersGFonds::toIndex(const QDate &date, Money amount)
{
    // A zero amount is returned without looking up the fund or its currency; any other amount is
    // converted from the fund's currency at the date.
    if (amount.isZero())
        return amount;
    return GetFund()->GetCurrency()->ToIndexCurrency(date, amount);
}

Money VxPersGFonds::fromIndex(const QDate &date, Money amount)
{
    if (amount.isZero())
        return amount;
    return GetFund()->GetCurrency()->FromIndexCurrency(date, amount);
}

// Moves the holding's own cursor over records 1 to RecordCount and leaves it on the last one. The
// work reads the current row, and the detail getters refresh to it.
template <class Work> void VxPersGFonds::forEachHolding(Work work)
{
    if (!Active() || IsEmpty())
        return;
    for (int rec = 1; rec <= RecordCount(); ++rec) {
        SetRecNo(rec);
        work();
    }
}

namespace {

// Whether the fund's row of each key has an actual percentage.
QHash<QString, bool> actualByKey(const CDbTable &fundRows, const QStringList &key,
                                 const QString &actual)
{
    // Keys are built with byYear false, so the first key column is read as a date. With several
    // fund rows of one key, the last one decides.
    QHash<QString, bool> map;
    const Rows rows(fundRows);
    for (int row = 0; row < rows.count(); ++row)
        map.insert(matchKey(rows, row, key, false), !Var::isNullOrEmpty(rows.value(row, actual)));
    return map;
}

// The actual amount when the fund's row has an actual percentage, or, without a fund row,
// when the holding's actual amount is not 0; else the planned amount.
Money chosenAmount(const QHash<QString, bool> &fundActual, const QString &key, Money actual,
                   Money planned)
{
    // Example: a fund row of 2023-06-30 with an empty actual percentage gives the planned amount
    // even when the holding's actual amount is 250. Without a fund row of that date, an actual
    // amount of 250 is taken.
    const auto found = fundActual.constFind(key);
    const bool useActual = found != fundActual.constEnd() ? found.value() : !actual.isZero();
    return useActual ? actual : planned;
}

} // namespace

// ---- yearly sums ----

Money VxPersGFonds::GetYearPayments(int year)
{
    // Sums the current holding's payments dated in the year, in the fund's currency and
    // unconverted.
    Money sum;
    const Rows rows(*GetPayments());
    for (int row = 0; row < rows.count(); ++row)
        if (yearOf(rows.date(row, PEinzDatum)) == year)
            sum += rows.money(row, PEinzWert);
    return sum;
}

Money VxPersGFonds::GetYearDistributions(int year, bool actual)
{
    Money sum;
    const Rows rows(*GetDistributions());
    for (int row = 0; row < rows.count(); ++row)
        if (yearOf(rows.date(row, PLQDatum)) == year)
            sum += rows.money(row, actual ? PLQIst : PLQSoll);
    return sum;
}

Money VxPersGFonds::GetYearTaxResults(int year, bool actual)
{
    Money sum;
    const Rows rows(*GetTaxResults());
    for (int row = 0; row < rows.count(); ++row)
        if (yearOf(rows.date(row, PStErgDatum)) == year)
            sum += rows.money(row, actual ? PStErgIst : PStErgSoll);
    return sum;
}

Money VxPersGFonds::GetYearResidualValue(int year)
{
    // Returns the value of the first row of the year; with no row of the year, an empty amount.
    const Rows rows(*GetResidualValues());
    for (int row = 0; row < rows.count(); ++row)
        if (rows.integer(row, PRWJahr) == year)
            return rows.money(row, PRWWert);
    return Money();
}

namespace {

// Sums a loan operation over the holding's links (index currency).
Money sumOverLoans(VxPersGFondsZuPersKredit &links, const std::function<Money(VxPersKredit &)> &f)
{
    Money sum;
    // Moves the link table's cursor over every link. A loan that is not active or has no row adds
    // nothing.
    if (!links.Active() || links.IsEmpty())
        return sum;
    for (int rec = 1; rec <= links.RecordCount(); ++rec) {
        links.SetRecNo(rec);
        VxPersKredit *loan = links.GetLoan();
        if (loan->Active() && !loan->IsEmpty())
            sum += f(*loan);
    }
    return sum;
}

} // namespace

Money VxPersGFonds::GetYearLoanPayments(int year)
{
    // Takes the loan-group liquidity amounts of each linked loan's current row for the year. The
    // total is converted back into the fund's currency at 31 December.
    const Money sum = sumOverLoans(*GetLoans(), [&](VxPersKredit &loan) {
        return loan.GetLiquidityAmount(year, LoanGroup, false, true);
    });
    return fromIndex(QDate(year, 12, 31), sum);
}

Money VxPersGFonds::GetYearLoanTaxValue(int year)
{
    // The loans' tax values over every position (0), negated, converted into the fund's currency
    // at 31 December.
    const Money sum =
        sumOverLoans(*GetLoans(), [&](VxPersKredit &loan) { return loan.GetTaxValue(0, year); });
    return fromIndex(QDate(year, 12, 31), -sum);
}

Money VxPersGFonds::GetYearLoanBalance(int year)
{
    const Money sum = sumOverLoans(
        *GetLoans(), [&](VxPersKredit &loan) { return loan.GetBalanceAtYearEnd(year, true); });
    return fromIndex(QDate(year, 12, 31), sum);
}

// ---- tax years ----

void VxPersGFonds::MarkTaxYear(int year)
{
    // Year 0, which stands for a missing date, marks nothing.
    if (year > 0)
        MarkTaxYears(FieldInt(*this, PersPersId), year, year);
}

void VxPersGFonds::GetTaxResultYears(int &firstYear, int &lastYear)
{
    firstYear = 0;
    lastYear = 0;
    VxPersGFondsStErg *results = GetTaxResults();
    // A pending change of the tax results is discarded, not posted, before the stored rows are
    // read.
    if (results->State() == CDataSetState::Edit || results->State() == CDataSetState::Insert)
        results->Cancel();
    const Rows rows(*results);
    // Both years stay 0 when no row has a date. Example: results of 2019, 2017 and 2021 give 2017
    // to 2021.
    for (int row = 0; row < rows.count(); ++row) {
        const int year = yearOf(rows.date(row, PStErgDatum));
        if (year <= 0)
            continue;
        firstYear = firstYear == 0 ? year : std::min(firstYear, year);
        lastYear = std::max(lastYear, year);
    }
}

void VxPersGFonds::RefreshTaxYears()
{
    if (!Active() || IsEmpty())
        return;
    int first = 0;
    int last = 0;
    GetTaxResultYears(first, last);
    // Marks every year from the first to the last year of a tax result, inclusive, for the
    // holding's person.
    if (first > 0)
        MarkTaxYears(FieldInt(*this, PersPersId), first, last);
}

// ---- cash flows ----

void VxPersGFonds::AddPaymentFlows(int fromYear, int toYear)
{
    // Each payment of the current holding in the range becomes a positive flow on its own date,
    // converted at that date.
    const Rows rows(*GetPayments());
    for (int row = 0; row < rows.count(); ++row) {
        const QDate date = rows.date(row, PEinzDatum);
        if (yearOf(date) >= fromYear && yearOf(date) <= toYear)
            GetCashFlowList()->AddPayment(date, toIndex(date, rows.money(row, PEinzWert)));
    }
}

void VxPersGFonds::AddAllPaymentFlows(int fromYear, int toYear)
{
    forEachHolding([&] { AddPaymentFlows(fromYear, toYear); });
}

void VxPersGFonds::AddDistributionFlows(int fromYear, int toYear, int filter)
{
    // A holding without distributions skips the lookup of the fund's distributions.
    const Rows rows(*GetDistributions());
    if (rows.count() == 0)
        return;
    const QHash<QString, bool> fundActual =
        actualByKey(*GetFund()->GetDistributions(), {LQDatum}, LQIst);
    for (int row = 0; row < rows.count(); ++row) {
        const bool sale = rows.integer(row, PLQVerkauf) != 0;
        // RegularDistributions keeps only non-sale rows and SaleDistributions only sale rows; any
        // other filter keeps both.
        if ((filter == RegularDistributions && sale) || (filter == SaleDistributions && !sale))
            continue;
        const QDate date = rows.date(row, PLQDatum);
        if (yearOf(date) < fromYear || yearOf(date) > toYear)
            continue;
        const Money amount = chosenAmount(fundActual, matchKey(rows, row, {PLQDatum}, false),
                                          rows.money(row, PLQIst), rows.money(row, PLQSoll));
        GetCashFlowList()->AddPayment(date, toIndex(date, amount));
    }
}

void VxPersGFonds::AddAllDistributionFlows(int fromYear, int toYear, int filter)
{
    forEachHolding([&] { AddDistributionFlows(fromYear, toYear, filter); });
}

// The participation is one flow on the joining date, added only when it is above 0 and the joining
// year lies in the range.
void VxPersGFonds::AddParticipationFlow(int fromYear, int toYear)
{
    const Money participation = GetParticipationAmount();
    const QDate joining = GetJoiningDate();
    if (participation > Money() && yearOf(joining) >= fromYear && yearOf(joining) <= toYear)
        GetCashFlowList()->AddPayment(joining, toIndex(joining, participation));
}

void VxPersGFonds::AddAllParticipationFlows(int fromYear, int toYear)
{
    forEachHolding([&] { AddParticipationFlow(fromYear, toYear); });
}

// ---- the asset base ----

VxTaxPositions VxPersGFonds::GetTaxPositions()
{
    // Every holding reports the same fixed set of tax position ids, whatever its rows contain.
    VxTaxPositions positions;
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 17, 21, 38, 39})
        positions.set(size_t(id));
    return positions;
}

void VxPersGFonds::OpenForPerson(int personId, bool includeBeneficiary)
{
    // The person condition replaces any earlier conditions; the person column is added to the
    // statement only when it is not there yet.
    Close();
    ClearConditions();
    CStmt &stmt = *Stmt();
    if (!stmt.FindAttribute(PersPersId))
        stmt.AddAttribute(PersPersId, true)
            ->AddItem(StmtItemKind::Column, TableAlias(), PersPersId);
    const QString value = QStringLiteral("Val_VxPersGFondsPersId");
    // The person id is bound as a literal of the statement, not written into the condition text.
    stmt.SetLiteral(value, personId);
    stmt.AddCondition(PersPersId, QStringLiteral("="), value);
    Reopen();
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

// Sums over every holding the year's tax results of the position, each chosen as actual or planned
// by the fund's matching result and converted at its own date.
Money VxPersGFonds::GetTaxValue(int positionId, int year)
{
    Money result;
    const QStringList fundKey = {StErgDatum, StErgEstPos, StErgLand};
    const QStringList holdingKey = {PStErgDatum, PStErgEstPos, PStErgLand};
    forEachHolding([&] {
        const Rows rows(*GetTaxResults());
        if (rows.count() == 0)
            return;
        // The fund's result of the same date, position and country decides actual or planned.
        const QHash<QString, bool> fundActual =
            actualByKey(*GetFund()->GetTaxResults(), fundKey, StErgIst);
        Money positionSum;
        Money allSum;
        for (int row = 0; row < rows.count(); ++row) {
            const QDate date = rows.date(row, PStErgDatum);
            if (yearOf(date) != year)
                continue;
            const Money amount = toIndex(
                date, chosenAmount(fundActual, matchKey(rows, row, holdingKey, false),
                                   rows.money(row, PStErgIst), rows.money(row, PStErgSoll)));
            allSum += amount;
            if (rows.integer(row, PStErgEstPos) == positionId) {
                positionSum += amount;
                result += amount;
            }
        }
        // Without an amount of the position or any amount in the year, no loan share is taken off,
        // which also keeps the division below from dividing by 0.
        if (positionSum.isZero() || allSum.isZero())
            return;
        const Money loanTax = sumOverLoans(
            *GetLoans(), [&](VxPersKredit &loan) { return loan.GetTaxValue(positionId, year); });
        // Only a loan tax value above 0 is shared out, in the ratio of the position to all
        // results. Example: a position sum of 600, all results 1000 and loan tax 200 take 200 *
        // 600 / 1000 = 120 off.
        if (loanTax > Money())
            result -= RoundToMoney(loanTax.toDouble() * positionSum.toDouble() / allSum.toDouble(),
                                   Money::Places);
    });
    return result;
}

Money VxPersGFonds::GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly)
{
    // Clears the cash-flow list and gives 0 for any group but LiquidityGroup.
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    if (groupId != LiquidityGroup)
        return Money();
    // Outside plan mode, payments count as money going out (negated). In plan mode they are left
    // out and only regular distributions count; otherwise sales count too. Example: a payment of
    // 10000 and distributions of 800 give -9200.
    if (!planMode) {
        if (currentRowOnly)
            AddPaymentFlows(year, year);
        else
            AddAllPaymentFlows(year, year);
    }
    Money result = -list->Total();
    list->Clear();
    const int filter = planMode ? RegularDistributions : AllDistributions;
    if (currentRowOnly)
        AddDistributionFlows(year, year, filter);
    else
        AddAllDistributionFlows(year, year, filter);
    // The list keeps the distribution flows after this call.
    result += list->Total();
    return result;
}

Money VxPersGFonds::GetCurrentValue()
{
    if (!Active() || IsEmpty())
        return Money();
    // The value is the residual value of the latest year not after today's year.
    const QDate today = Clock::Today();
    const Rows rows(*GetResidualValues());
    int bestYear = 0;
    Money value;
    for (int row = 0; row < rows.count(); ++row) {
        const int year = rows.integer(row, PRWJahr);
        // The strict comparison keeps the first row when two rows share the best year.
        if (year > 0 && year <= today.year() && year > bestYear) {
            bestYear = year;
            value = rows.money(row, PRWWert);
        }
    }
    if (bestYear > 0)
        return value > Money() ? toIndex(today, value) : value;
    const Money participation = GetParticipationAmount();
    return participation > Money() ? toIndex(today, participation) : Money();
}

int VxPersGFonds::GetAssetType(bool &countsAsAsset)
{
    countsAsAsset = true;
    return AssetType;
}

int VxPersGFonds::GetRiskClass()
{
    // The risk class is the fund's; an empty holding gives 0.
    return IsEmpty() ? 0 : GetFund()->GetRiskClassId();
}

QString VxPersGFonds::GetIdFieldName()
{
    return PersId;
}

QString VxPersGFonds::GetPersonFieldName()
{
    return PersPersId;
}

QString VxPersGFonds::GetDescription()
{
    return IsEmpty() ? QString() : GetFund()->GetName();
}

QDate VxPersGFonds::GetBeginDate()
{
    return GetJoiningDate();
}

QDate VxPersGFonds::GetEndDate()
{
    if (IsEmpty())
        return QDate();
    // 31 December of the fund's end year; a fund without an end year gives an invalid date.
    const int end = GetFund()->GetEndYear();
    return end > 0 ? QDate(end, 12, 31) : QDate();
}

Money VxPersGFonds::GetInvestedAmount()
{
    const Money participation = GetParticipationAmount();
    // The participation converted at the joining date; an amount of 0 or less is returned as it
    // is.
    return participation > Money() ? toIndex(GetJoiningDate(), participation) : participation;
}

QString VxPersGFonds::GetKindText()
{
    if (IsEmpty())
        return QString();
    CDbTable *kind = GetFund()->GetFundKind();
    // The name of the fund's kind, or empty when the fund has no kind row.
    return kind->Active() && !kind->IsEmpty() ? FieldText(*kind, ArtBez) : QString();
}

VxPersAssetsLQ *VxPersGFonds::GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly)
{
    // Only sale distributions are gathered here; the regular ones are given by GetPayoutCashFlows.
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    if (currentRowOnly)
        AddDistributionFlows(fromYear, toYear, SaleDistributions);
    else
        AddAllDistributionFlows(fromYear, toYear, SaleDistributions);
    // Sale proceeds flow out of the holding: negated.
    QList<std::pair<QDate, Money>> sales;
    // The sale flows are copied out and added back negated. Example: a sale of 5000 becomes -5000,
    // while a participation of 20000 added afterwards stays positive.
    for (int row = 0; row < list->RecordCount(); ++row)
        sales.append({list->DateAt(row), list->AmountAt(row)});
    list->Clear();
    for (const auto &[date, amount] : sales)
        list->AddPayment(date, -amount);
    if (currentRowOnly)
        AddParticipationFlow(fromYear, toYear);
    else
        AddAllParticipationFlows(fromYear, toYear);
    return list;
}

VxPersAssetsLQ *VxPersGFonds::GetPayoutCashFlows(int fromYear, int toYear)
{
    // Every holding's regular distributions, positive and converted at their dates.
    VxPersAssetsLQ *list = GetCashFlowList();
    list->Clear();
    AddAllDistributionFlows(fromYear, toYear, RegularDistributions);
    return list;
}

QString VxPersGFonds::GetThirdPartyText()
{
    // Without a holding row the base class text is returned; otherwise the yes/no text of the
    // holding's PersFremd value.
    const QString base = VxPersAssetBasis::GetThirdPartyText();
    if (!Active() || IsEmpty())
        return base;
    return GetYesNoText(FieldByName(PersFremd).Value());
}

void VxPersGFonds::AfterInsertHook()
{
    VxPersAssetBasis::AfterInsertHook();
    // A new holding takes its id from the number counter of PersTable and starts with PersFremd 0.
    SetFieldByName(*this, PersId, GetNextNumber(PersTable, false));
    SetFieldByName(*this, PersFremd, 0);
}

void RegisterFundHoldingTableClasses()
{
    // Each class is registered under its table name, the name relatedOf and AddRelatedTable use to
    // create the details.
    RegisterDbTableClass<VxPersGFonds>(PersTable);
    RegisterDbTableClass<VxPersGFondsLQ>(PLQTable);
    RegisterDbTableClass<VxPersGFondsStErg>(PStErgTable);
    RegisterDbTableClass<VxPersGFondsEinzahlung>(PEinzTable);
    RegisterDbTableClass<VxPersGFondsRestwert>(PRWTable);
    RegisterDbTableClass<VxPersGFondsZuPersKredit>(ZuKrTable);
}
