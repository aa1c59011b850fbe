/*
 * Implements the detail tables of a person's insurance contract: payouts, surrender values,
 * covered risks and loan links, all built on VxPersVersDetail. That base finds the contract either
 * as the master of a master-detail relation or as a related table created on first use through the
 * contract column named at construction. Payout and surrender-value hooks tell the contract which
 * tax year or date changed around posts and deletes, and loan links make the master contract
 * forget its loan values. The risk table keeps amount, yearly change and their units consistent
 * through validation, change and post hooks. It fills a calculated name column from a cached
 * lookup, and CoverAmountInForce derives the cover in force from the contract's dates.
 */
#include "contracts/VxPersVersDetails.h"

#include "Clock.h"
#include "VxError.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxPersVersicherungen.h"
#include "contracts/VxVersicherungen.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"
#include "support/TextUtils.h"
#include "table/CNumberCounter.h"

#include <QSqlQuery>

#include <algorithm>

using namespace InsuranceSchema;

namespace {

// Case-insensitive comparison of a field's name; the risk hooks use it to tell which column
// changed.
bool sameName(const CField &field, const QString &name)
{
    return field.FieldName().compare(name, Qt::CaseInsensitive) == 0;
}

// Ids of zero or below are written as null rather than as a number, e.g. nullOr(0) gives null and
// nullOr(5) gives 5.
Variant nullOr(int value)
{
    return value > 0 ? Variant(value) : Var::null();
}

// 100 as money: the upper bound of a percent amount and, negated, the lower bound of a yearly
// percent change.
const Money Hundred = Money::fromInt(100);

// Value and change share a column of four places with the percentages; as an amount the value
// keeps cents, as its cell shows it and as the cover analysis sums it.
void roundAmountToCents(CField &field, int unit)
{
    // Percent values keep all four places and a null stays null; an amount such as 12.3400 is left
    // alone, while 12.3456 is rewritten with two places.
    if (unit == UnitPercent || field.IsNull())
        return;
    const Money value = field.AsMoney();
    // Writes only when rounding changes the value, so an already rounded amount is not set again.
    if (value.rounded(2) != value)
        field.SetValue(Var::fromMoney(value.rounded(2)));
}

// Builds a SELECT of the given columns from one table, aliased by its own name; riskName runs it
// through prepared reads.
std::unique_ptr<CStmt> columnsStatement(const QString &table, const QStringList &columns)
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(table, table);
    for (const QString &column : columns)
        stmt->AddAttribute(column)->AddItem(StmtItemKind::Column, table, column);
    return stmt;
}

} // namespace

// ---- common ----

VxPersVersDetail::VxPersVersDetail(const QString &table, const QString &contractColumn,
                                   QObject *parent)
    : CDbTable(parent), m_contractColumn(contractColumn)
{
    SetTableName(table);
}

VxPersVersicherung *VxPersVersDetail::masterContract() const
{
    // Same lookup as GetContract but creates nothing, so it can return null when there is no
    // master and no related contract yet.
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *contract = dynamic_cast<VxPersVersicherung *>(relation->Master))
            return contract;
    return m_ownContract;
}

VxPersVersicherung *VxPersVersDetail::GetContract()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *contract = dynamic_cast<VxPersVersicherung *>(relation->Master))
            return contract;
    // The related contract is joined on the contract column given at construction; an unregistered
    // table class raises an error instead of returning null.
    if (!m_ownContract) {
        m_ownContract = dynamic_cast<VxPersVersicherung *>(
            AddRelatedTable(VersTable, VersId, m_contractColumn, VersTable));
        if (!m_ownContract)
            throw VxError(
                QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(VersTable));
    }
    // Refreshed on every call so the related contract follows the contract id of the current
    // detail row.
    RefreshDetail(m_ownContract);
    return m_ownContract;
}

void VxPersVersDetail::SetContractId(int id)
{
    SetFieldByName(*this, m_contractColumn, id);
}

// ---- payouts ----

VxPersVersicherungAusz::VxPersVersicherungAusz(QObject *parent)
    : VxPersVersDetail(AuszTable, AuszVersId, parent)
{
    SelectAllColumns();
}

QDate VxPersVersicherungAusz::GetDate() const
{
    return FieldDate(*this, AuszDatum);
}

void VxPersVersicherungAusz::SetDate(const QDate &date)
{
    // An invalid date is stored as null, which GetDate reads back as an invalid date.
    SetFieldByName(*this, AuszDatum, date.isValid() ? Variant(date) : Var::null());
}

Money VxPersVersicherungAusz::GetAmount() const
{
    return FieldMoney(*this, AuszBetrag);
}

void VxPersVersicherungAusz::SetAmount(Money amount)
{
    SetFieldByName(*this, AuszBetrag, Var::fromMoney(amount));
}

Money VxPersVersicherungAusz::GetTaxableAmount() const
{
    return FieldMoney(*this, AuszStl);
}

void VxPersVersicherungAusz::SetTaxableAmount(Money amount)
{
    SetFieldByName(*this, AuszStl, Var::fromMoney(amount));
}

bool VxPersVersicherungAusz::GetTaxFree() const
{
    return FieldInt(*this, AuszSteuerfrei) != 0;
}

void VxPersVersicherungAusz::SetTaxFree(bool on)
{
    SetFieldByName(*this, AuszSteuerfrei, on ? 1 : 0);
}

void VxPersVersicherungAusz::SetId(int id)
{
    SetFieldByName(*this, AuszId, id);
}

void VxPersVersicherungAusz::AfterInsertHook()
{
    VxPersVersDetail::AfterInsertHook();
    // A new payout takes the next number of its table's counter and starts as not tax free.
    SetId(GetNextNumber(AuszTable, false));
    SetTaxFree(false);
}

void VxPersVersicherungAusz::BeforePostHook()
{
    VxPersVersDetail::BeforePostHook();
    const bool inserted = State() == CDataSetState::Insert;
    // An existing row posted without changes does not touch the contract's tax years.
    if (!inserted && !IsRecordModified())
        return;
    VxPersVersicherung *contract = GetContract();
    const QDate date = GetDate();
    // Refreshes the payout's year on the contract; a payout without a date passes year 0.
    contract->RefreshTaxYearForPayout(date.isValid() ? date.year() : 0);
    // A payout moved to another year leaves the year it had.
    if (!inserted) {
        const Variant old = GetOldFieldValue(AuszDatum);
        const QDate oldDate = Var::isNullOrEmpty(old) ? QDate() : old.toDate();
        // A payout moved from 15 March 2020 to 1 February 2021 refreshes 2021 and then 2020; a
        // move within the same year refreshes only once.
        if (oldDate.isValid() && (!date.isValid() || oldDate.year() != date.year()))
            contract->RefreshTaxYearForPayout(oldDate.year());
    }
}

void VxPersVersicherungAusz::BeforeDeleteHook()
{
    VxPersVersDetail::BeforeDeleteHook();
    const QDate date = GetDate();
    // Refreshes the year the deleted payout leaves, read before the row is gone.
    GetContract()->RefreshTaxYearForPayout(date.isValid() ? date.year() : 0);
}

// ---- surrender values ----

VxPersVersicherungRKW::VxPersVersicherungRKW(QObject *parent)
    : VxPersVersDetail(RKWTable, RKWVersId, parent)
{
    SelectAllColumns();
}

QDate VxPersVersicherungRKW::GetDate() const
{
    return FieldDate(*this, RKWDatum);
}

Variant VxPersVersicherungRKW::GetTargetValue() const
{
    // A missing column yields null rather than an error; the same holds for the actual value.
    const CField *field = FindField(RKWWertSoll);
    return field ? field->Value() : Var::null();
}

Variant VxPersVersicherungRKW::GetActualValue() const
{
    const CField *field = FindField(RKWWertIst);
    return field ? field->Value() : Var::null();
}

void VxPersVersicherungRKW::SetId(int id)
{
    SetFieldByName(*this, RKWId, id);
}

void VxPersVersicherungRKW::AfterInsertHook()
{
    VxPersVersDetail::AfterInsertHook();
    SetId(GetNextNumber(RKWTable, false));
}

// Passes the row's date so the contract can act on the changed surrender value.
void VxPersVersicherungRKW::tellContract()
{
    if (VxPersVersicherung *contract = GetContract())
        contract->NoteSurrenderValueChange(GetDate());
}

void VxPersVersicherungRKW::AfterPostHook()
{
    VxPersVersDetail::AfterPostHook();
    // Runs after the post so the contract sees the stored row.
    tellContract();
}

void VxPersVersicherungRKW::BeforeDeleteHook()
{
    VxPersVersDetail::BeforeDeleteHook();
    // Runs before the delete, while the row's date can still be read.
    tellContract();
}

// ---- covered risks ----

Money CoverAmountInForce(Money amount, int unit, Money change, int changeUnit, const QDate &begin,
                         const QDate &end, const QDate &today)
{
    // Without a begin date or with a zero yearly change, the entered amount is the cover, whatever
    // the contract dates.
    if (!begin.isValid() || change.isZero())
        return amount;
    // A contract that has not begun or has already ended covers nothing.
    if (begin > today || (end.isValid() && end < today))
        return Money();
    // Whole years counted from the day before the begin date up to today.
    const int years = WholeYearsBetween(today, begin.addDays(-1));
    if (unit == changeUnit) {
        // Same units add the change per year: 50 % with +10 % over 6 years gives 110, capped at
        // 100; 1000 with −300 over 4 years gives −200, raised to 0.
        Money value = amount + change * years;
        if (unit == UnitPercent)
            value = std::min(value, Hundred);
        return std::max(value, Money());
    }
    // An absolute amount with a percent change grows from the begin year over the counted years
    // and is rounded to two places.
    if (unit == UnitAbsolute && changeUnit == UnitPercent)
        return RoundToMoney(GrowValueByYears(begin.year(), begin.year() + years, amount.toDouble(),
                                             change.toDouble()),
                            2);
    // A percent amount with an absolute change, which validation rejects, yields zero.
    return Money();
}

VxPersVersicherungRisiko::VxPersVersicherungRisiko(QObject *parent)
    : VxPersVersDetail(VRTable, VRVersId, parent)
{
    // Text column of 50 characters holding the risk name, filled by OnCalcFieldsHook.
    AddCalcColumn(VRBez, CFieldType::Text, 50);
    SelectAllColumns();
}

Money VxPersVersicherungRisiko::GetAmount() const
{
    return FieldMoney(*this, VRBetrag);
}

Money VxPersVersicherungRisiko::GetYearlyChange() const
{
    return FieldMoney(*this, VRVeraenderung);
}

int VxPersVersicherungRisiko::GetUnit() const
{
    return FieldInt(*this, VREinheit);
}

void VxPersVersicherungRisiko::SetUnit(const Variant &unit)
{
    SetFieldByName(*this, VREinheit, unit);
}

int VxPersVersicherungRisiko::GetChangeUnit() const
{
    return FieldInt(*this, VREinheitVeraend);
}

void VxPersVersicherungRisiko::SetChangeUnit(const Variant &unit)
{
    SetFieldByName(*this, VREinheitVeraend, unit);
}

Money VxPersVersicherungRisiko::GetDeductible() const
{
    return FieldMoney(*this, VRSB);
}

bool VxPersVersicherungRisiko::GetUnlimited() const
{
    return FieldInt(*this, VRGesamt) != 0;
}

void VxPersVersicherungRisiko::SetUnlimited(bool on)
{
    SetFieldByName(*this, VRGesamt, on ? 1 : 0);
}

bool VxPersVersicherungRisiko::GetCovered() const
{
    return FieldInt(*this, VRAbgesichert) != 0;
}

void VxPersVersicherungRisiko::SetCovered(bool on)
{
    SetFieldByName(*this, VRAbgesichert, on ? 1 : 0);
}

int VxPersVersicherungRisiko::GetKindRiskId() const
{
    return FieldInt(*this, VRArtZuRisikoId);
}

void VxPersVersicherungRisiko::SetKindRiskId(int id)
{
    SetFieldByName(*this, VRArtZuRisikoId, nullOr(id));
}

void VxPersVersicherungRisiko::SetId(int id)
{
    SetFieldByName(*this, VRId, id);
}

VxVersArtZuVersRisiko *VxPersVersicherungRisiko::GetKindRisk()
{
    // Created on first use and joined on the kind-risk link column; an unregistered class raises
    // an error.
    if (!m_kindRisk) {
        m_kindRisk = dynamic_cast<VxVersArtZuVersRisiko *>(
            AddRelatedTable(ArtRisikoTable, ArtRisikoId, VRArtZuRisikoId, ArtRisikoTable));
        if (!m_kindRisk)
            throw VxError(QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.")
                              .arg(ArtRisikoTable));
    }
    RefreshDetail(m_kindRisk);
    return m_kindRisk;
}

// The default unit of the linked risk, or null when the link or the risk row is absent or the unit
// is not positive.
Variant VxPersVersicherungRisiko::standardUnit()
{
    VxVersArtZuVersRisiko *link = GetKindRisk();
    if (!link->Active() || link->IsEmpty())
        return Var::null();
    CDbTable *risk = link->GetRisk();
    if (!risk->Active() || risk->IsEmpty())
        return Var::null();
    return nullOr(FieldInt(*risk, RisikoEinheitStd));
}

Money VxPersVersicherungRisiko::GetCurrentAmount()
{
    VxPersVersicherung *contract = GetContract();
    // Without an open, non-empty contract row the current cover is zero.
    if (!contract || !contract->Active() || contract->IsEmpty())
        return Money();
    return CoverAmountInForce(GetAmount(), GetUnit(), GetYearlyChange(), GetChangeUnit(),
                              contract->GetBeginDate(), contract->GetEndDate(), Clock::Today());
}

void VxPersVersicherungRisiko::AfterInsertHook()
{
    VxPersVersDetail::AfterInsertHook();
    SetId(GetNextNumber(VRTable, false));
    // A new risk gets the next number and starts uncovered and not unlimited.
    SetCovered(false);
    SetUnlimited(false);
}

void VxPersVersicherungRisiko::BeforeOpenHook()
{
    VxPersVersDetail::BeforeOpenHook();
    // Each open marks the cached names stale, so the next calculated field rereads them.
    m_riskNamesStale = true;
}

QString VxPersVersicherungRisiko::riskName(int linkId)
{
    if (linkId <= 0)
        return QString();
    // Rebuilds the whole map from two reads, link id to risk id and risk id to name; a link whose
    // risk has no row maps to an empty name.
    if (m_riskNamesStale || !m_riskNames.contains(linkId)) {
        m_riskNames.clear();
        QHash<int, int> risks;
        VxPreparedRead::Run(
            QStringLiteral("VxPersVersicherungRisiko.Links"),
            [] {
                return columnsStatement(ArtRisikoTable, {ArtRisikoId, ArtRisikoRisikoId});
            },
            {},
            [&](const QSqlQuery &row) {
                risks.insert(row.value(0).toInt(), row.value(1).toInt());
            });
        QHash<int, QString> names;
        VxPreparedRead::Run(
            QStringLiteral("VxPersVersicherungRisiko.Risks"),
            [] {
                return columnsStatement(RisikoTable, {RisikoId, RisikoBez});
            },
            {},
            [&](const QSqlQuery &row) {
                names.insert(row.value(0).toInt(), row.value(1).toString());
            });
        for (auto it = risks.constBegin(); it != risks.constEnd(); ++it)
            m_riskNames.insert(it.key(), names.value(it.value()));
        m_riskNamesStale = false;
    }
    return m_riskNames.value(linkId);
}

void VxPersVersicherungRisiko::OnCalcFieldsHook()
{
    VxPersVersDetail::OnCalcFieldsHook();
    SetFieldByName(*this, VRBez, riskName(GetKindRiskId()));
}

void VxPersVersicherungRisiko::FieldValidateHook(CField &field)
{
    VxPersVersDetail::FieldValidateHook(field);
    // In query mode field values are search criteria, so no rules apply.
    if (QueryMode())
        return;
    if (sameName(field, VRAbgesichert)) {
        // Only unticking the covered flag on a row with a kind-risk link is checked; a mandatory
        // link sets it back to 1 quietly and refuses the change.
        if (field.IsNull() || field.AsInteger() != 0 || GetKindRiskId() <= 0)
            return;
        VxVersArtZuVersRisiko *link = GetKindRisk();
        if (link->Active() && !link->IsEmpty() && link->GetMandatory()) {
            SetFieldValueQuiet(field, 1);
            throw VxError(QStringLiteral("Dieses Risiko muss abgesichert sein!"));
        }
    } else if (sameName(field, VREinheitVeraend)) {
        // An absolute yearly change on a percent amount is refused and the change unit reset to
        // percent.
        if (!field.IsNull() && field.AsInteger() == UnitAbsolute && GetUnit() == UnitPercent) {
            SetFieldValueQuiet(field, UnitPercent);
            throw VxError(QStringLiteral("Die Einheit der jährl. Veränderung ist nicht mit der "
                                         "Einheit der Absicherungssumme vereinbar!"));
        }
    }
}

void VxPersVersicherungRisiko::BeforePostHook()
{
    VxPersVersDetail::BeforePostHook();
    if (QueryMode())
        return;
    // Also a value that came in while its unit was still open.
    roundAmountToCents(FieldByName(VRBetrag), GetUnit());
    // Rounds the yearly change to cents unless its unit is percent.
    roundAmountToCents(FieldByName(VRVeraenderung), GetChangeUnit());
}

void VxPersVersicherungRisiko::FieldChangedHook(CField &field)
{
    VxPersVersDetail::FieldChangedHook(field);
    if (QueryMode())
        return;
    // Toggling covered clears unlimited and the change unit; the unit becomes the risk's default
    // when covered, else null.
    if (sameName(field, VRAbgesichert)) {
        const bool covered = !field.IsNull() && field.AsInteger() != 0;
        SetUnlimited(false);
        SetUnit(covered ? standardUnit() : Var::null());
        SetChangeUnit(Var::null());
    } else if (sameName(field, VRGesamt)) {
        if (!field.IsNull() && field.AsInteger() != 0) {
            SetUnit(Var::null());
            SetChangeUnit(Var::null());
        } else if (GetCovered()) {
            SetUnit(standardUnit());
            SetChangeUnit(Var::null());
        }
    } else if (sameName(field, VREinheit)) {
        // A new unit clears the amount, and a percent unit turns an absolute change unit into
        // percent.
        SetFieldByName(*this, VRBetrag, Var::null());
        if (GetUnit() == UnitPercent && GetChangeUnit() == UnitAbsolute)
            SetChangeUnit(UnitPercent);
    } else if (sameName(field, VRBetrag)) {
        if (field.IsNull())
            return;
        const Money value = field.AsMoney();
        if (GetUnit() == UnitPercent) {
            // A percent amount is held between 0 and 100, e.g. 120 becomes 100 and −5 becomes 0.
            const Money bounded = std::clamp(value, Money(), Hundred);
            if (bounded != value)
                field.SetValue(Var::fromMoney(bounded));
        } else if (!value.isZero() && FieldByName(VREinheit).IsNull()) {
            // Setting the unit clears the amount: the entered value is written back.
            SetUnit(UnitAbsolute);
            field.SetValue(Var::fromMoney(value));
        } else {
            roundAmountToCents(field, GetUnit());
        }
    } else if (sameName(field, VRVeraenderung)) {
        if (field.IsNull())
            return;
        const Money value = field.AsMoney();
        // A change entered before its unit gets percent; since a new change unit clears the
        // change, the entered value is written back.
        if (!value.isZero() && FieldByName(VREinheitVeraend).IsNull()) {
            SetChangeUnit(UnitPercent);
            field.SetValue(Var::fromMoney(value));
        } else if (GetChangeUnit() == UnitPercent && value < -Hundred) {
            // A percent change below −100, e.g. −150, is raised to −100.
            field.SetValue(Var::fromMoney(-Hundred));
        } else {
            roundAmountToCents(field, GetChangeUnit());
        }
    } else if (sameName(field, VREinheitVeraend)) {
        // A new change unit clears the yearly change.
        SetFieldByName(*this, VRVeraenderung, Var::null());
    } else if (sameName(field, VRArtZuRisikoId)) {
        if (GetKindRiskId() <= 0)
            return;
        VxVersArtZuVersRisiko *link = GetKindRisk();
        // Choosing a kind-risk link sets covered to the link's mandatory flag when the link row is
        // found.
        if (link->Active() && !link->IsEmpty())
            SetCovered(link->GetMandatory());
    }
}

// ---- loan links ----

VxPersVersZuPersKredit::VxPersVersZuPersKredit(QObject *parent)
    : VxPersVersDetail(KrTable, KrVersId, parent)
{
    SelectAllColumns();
}

int VxPersVersZuPersKredit::GetLoanId() const
{
    return FieldInt(*this, KrKrId);
}

void VxPersVersZuPersKredit::SetLoanId(int id)
{
    SetFieldByName(*this, KrKrId, id);
}

void VxPersVersZuPersKredit::SetId(int id)
{
    SetFieldByName(*this, KrId, id);
}

VxPersKredit *VxPersVersZuPersKredit::GetLoan()
{
    if (!m_loan) {
        // Created on first use and joined on the loan id column; an unregistered class raises an
        // error.
        m_loan = dynamic_cast<VxPersKredit *>(AddRelatedTable(
            LoansSchema::KreditTable, LoansSchema::KreditId, KrKrId, LoansSchema::KreditTable));
        if (!m_loan)
            throw VxError(QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.")
                              .arg(LoansSchema::KreditTable));
    }
    RefreshDetail(m_loan);
    return m_loan;
}

void VxPersVersZuPersKredit::AfterInsertHook()
{
    VxPersVersDetail::AfterInsertHook();
    SetId(GetNextNumber(KrTable, false));
}

void VxPersVersZuPersKredit::AfterPostHook()
{
    VxPersVersDetail::AfterPostHook();
    // After a link is stored the contract forgets its loan values and, when it is browsing a
    // non-empty row, recalculates its calculated fields.
    if (VxPersVersicherung *contract = masterContract()) {
        contract->ForgetLoanValues();
        if (contract->State() == CDataSetState::Browse && !contract->IsEmpty())
            contract->RecalcFields();
    }
}

void VxPersVersZuPersKredit::AfterDeleteHook()
{
    VxPersVersDetail::AfterDeleteHook();
    // After a delete the contract only forgets its loan values.
    if (VxPersVersicherung *contract = masterContract())
        contract->ForgetLoanValues();
}

void RegisterInsuranceDetailTableClasses()
{
    // Each class is registered under the name of its table.
    RegisterDbTableClass<VxPersVersicherungAusz>(AuszTable);
    RegisterDbTableClass<VxPersVersicherungRKW>(RKWTable);
    RegisterDbTableClass<VxPersVersicherungRisiko>(VRTable);
    RegisterDbTableClass<VxPersVersZuPersKredit>(KrTable);
}
