#include "assets/VxPersKreditUmsatz.h"

#include "Clock.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "persons/VxFieldAccess.h"
#include "table/CNumberCounter.h"

#include <algorithm>

using namespace LoansSchema;

namespace {

bool is(const CField &field, const QString &column)
{
    return field.FieldName().compare(column, Qt::CaseInsensitive) == 0;
}

// The rest after a row stored without one.
Money restAfter(Money before, Money repayment, Money specialRepayment)
{
    return before - repayment - specialRepayment;
}

bool before(const QDate &date, int id, const VxPersKreditUmsatz::Entry &e)
{
    return date != e.date ? date < e.date : id < e.id;
}

} // namespace

VxPersKreditUmsatz::VxPersKreditUmsatz(QObject *parent) : CDbTable(parent)
{
    SetTableName(UmsatzTable);
    SelectAllColumns();
}

VxPersKredit *VxPersKreditUmsatz::GetLoan()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *loan = dynamic_cast<VxPersKredit *>(relation->Master))
            return loan;
    if (!m_relatedLoan)
        m_relatedLoan = static_cast<VxPersKredit *>(
            AddRelatedTable(KreditTable, KreditId, UmsatzKrId, KreditTable));
    RefreshDetail(m_relatedLoan);
    return m_relatedLoan;
}

const QList<VxPersKreditUmsatz::Entry> &VxPersKreditUmsatz::GetScheduleCopy()
{
    if (m_copyValid)
        return m_copy;
    m_copy.clear();
    if (Active()) {
        // Column by column over the stored rows: the cursor does not move.
        const auto column = [&](const QString &name) { return GetFieldValues(name).toList(); };
        const QVariantList ids = column(UmsatzId);
        const QVariantList dates = column(UmsatzDatum);
        const QVariantList interest = column(UmsatzZins);
        const QVariantList repayment = column(UmsatzTilgung);
        const QVariantList special = column(UmsatzSoTi);
        const QVariantList rest = column(UmsatzRest);
        const QVariantList tax = column(UmsatzStErg);
        const auto money = [](const QVariantList &list, qsizetype i) {
            return i < list.size() && !Var::isNullOrEmpty(list.at(i)) ? Var::toMoney(list.at(i))
                                                                      : Money();
        };
        for (qsizetype i = 0; i < ids.size(); ++i) {
            Entry e;
            e.id = int(Var::toInt64(ids.at(i)));
            const Variant d = i < dates.size() ? dates.at(i) : Variant();
            e.date = d.metaType().id() == QMetaType::QDateTime ? d.toDateTime().date() : d.toDate();
            e.interest = money(interest, i);
            e.repayment = money(repayment, i);
            e.specialRepayment = money(special, i);
            e.rest = money(rest, i);
            e.restEmpty = i >= rest.size() || Var::isNullOrEmpty(rest.at(i));
            e.taxResult = money(tax, i);
            m_copy.append(e);
        }
    }
    // The loan is looked at only for a row without a rest.
    VxPersKredit *loan =
        std::any_of(m_copy.cbegin(), m_copy.cend(), [](const Entry &e) { return e.restEmpty; })
            ? GetLoan()
            : nullptr;
    ArrangeAndWorkOutRests(m_copy, loan && loan->Active() ? loan->GetLoanAmount() : Money());
    m_copyValid = true;
    return m_copy;
}

void VxPersKreditUmsatz::ArrangeAndWorkOutRests(QList<Entry> &rows, Money loanAmount)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Entry &a, const Entry &b) { return before(a.date, a.id, b); });
    Money rest = loanAmount;
    for (Entry &e : rows) {
        if (e.restEmpty)
            e.rest = restAfter(rest, e.repayment, e.specialRepayment);
        rest = e.rest;
    }
}

Money VxPersKreditUmsatz::workedOutRest(int id, const QDate &date, Money repayment,
                                        Money specialRepayment)
{
    Money rest;
    if (VxPersKredit *loan = GetLoan(); loan && loan->Active())
        rest = loan->GetLoanAmount();
    for (const Entry &e : GetScheduleCopy()) {
        if (e.id == id)
            continue;
        if (before(date, id, e))
            break;
        rest = e.rest;
    }
    return restAfter(rest, repayment, specialRepayment);
}

Money VxPersKreditUmsatz::GetRowRest()
{
    if (!Var::isNullOrEmpty(FieldByName(UmsatzRest).Value()))
        return FieldMoney(*this, UmsatzRest);
    return workedOutRest(FieldInt(*this, UmsatzId), FieldDate(*this, UmsatzDatum),
                         FieldMoney(*this, UmsatzTilgung), FieldMoney(*this, UmsatzSoTi));
}

// Opened again (for another loan as detail of the loans): the copy is of the old rows.
void VxPersKreditUmsatz::AfterOpenHook()
{
    CDbTable::AfterOpenHook();
    m_copyValid = false;
}

void VxPersKreditUmsatz::AfterCloseHook()
{
    CDbTable::AfterCloseHook();
    m_copyValid = false;
}

void VxPersKreditUmsatz::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetFieldByName(*this, UmsatzId, GetNextNumber(UmsatzTable, false));
    m_oldRest = Money();
    m_oldSpecialRepayment = Money();
    m_restWorkedOut = false;
}

void VxPersKreditUmsatz::BeforeEditHook()
{
    CDbTable::BeforeEditHook();
    m_copyValid = false;
    GetScheduleCopy();
    m_oldRest = GetRowRest();
    m_oldSpecialRepayment = FieldMoney(*this, UmsatzSoTi);
    m_restWorkedOut = false;
}

void VxPersKreditUmsatz::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    if (State() != CDataSetState::Edit || m_building || !is(field, UmsatzSoTi))
        return;
    VxPersKredit *loan = GetLoan();
    if (!loan || field.IsNull())
        return;
    const QDate date = FieldDate(*this, UmsatzDatum);
    const Money limit =
        std::min(loan->GetRemainingSpecialRepayment(date.year()) + m_oldSpecialRepayment,
                 m_oldSpecialRepayment + m_oldRest);
    if (field.AsMoney() > limit) {
        // The limit takes the entry's place, and the rest follows it as for a typed value.
        SetFieldValueQuiet(field, Var::fromMoney(limit));
        SetFieldValueQuiet(FieldByName(UmsatzRest),
                           Var::fromMoney(m_oldRest + m_oldSpecialRepayment - limit));
        throw VxAbort();
    }
}

void VxPersKreditUmsatz::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    if (State() != CDataSetState::Edit || m_building || !is(field, UmsatzSoTi))
        return;
    SetFieldByName(
        *this, UmsatzRest,
        Var::fromMoney(m_oldRest + m_oldSpecialRepayment - FieldMoney(*this, UmsatzSoTi)));
}

void VxPersKreditUmsatz::BeforePostHook()
{
    CDbTable::BeforePostHook();
    if (State() == CDataSetState::Insert || IsRecordModified())
        if (VxPersKredit *loan = GetLoan()) {
            const QDate date = FieldDate(*this, UmsatzDatum);
            if (date.isValid())
                loan->MarkScheduleYear(date.year());
        }
    if (m_building)
        return;
    for (const QString &column : {UmsatzSoTi, UmsatzRate, UmsatzZins}) {
        CField &field = FieldByName(column);
        if (field.IsNull())
            SetFieldValueQuiet(field, Var::fromMoney(Money()));
    }
    // A row without a rest is stored with the one worked out for it, from the stored rows.
    m_restWorkedOut = Var::isNullOrEmpty(FieldByName(UmsatzRest).Value());
    if (m_restWorkedOut) {
        m_copyValid = false;
        SetFieldValueQuiet(FieldByName(UmsatzRest),
                           Var::fromMoney(workedOutRest(
                               FieldInt(*this, UmsatzId), FieldDate(*this, UmsatzDatum),
                               FieldMoney(*this, UmsatzTilgung), FieldMoney(*this, UmsatzSoTi))));
    }
}

void VxPersKreditUmsatz::AfterPostHook()
{
    CDbTable::AfterPostHook();
    const Money oldRest = m_oldRest;
    const bool restWorkedOut = m_restWorkedOut;
    m_oldRest = Money();
    m_oldSpecialRepayment = Money();
    m_restWorkedOut = false;
    m_copyValid = false;
    VxPersKredit *loan = GetLoan();
    const bool loanRow = loan && loan->Active() && loan->RecordCount() > 0;
    if (!loanRow || m_building)
        return;
    const QDate date = FieldDate(*this, UmsatzDatum);
    const Money rest = FieldMoney(*this, UmsatzRest);
    const bool notFuture = date.isValid() && date <= Clock::Today();
    // Only a rest the user gave rebuilds the plan after the row: a worked-out one may differ by
    // a cent of rounding from the rest the plan was built with.
    if (oldRest > Money() && rest != oldRest && !restWorkedOut) {
        const int id = FieldInt(*this, UmsatzId);
        if (notFuture)
            loan->MarkBalanceViewStale();
        loan->BuildLoanSchedule(date.addDays(1), rest);
        if (loan->GetSchedule() != this)
            Reopen();
        Locate(UmsatzId, id);
        return;
    }
    if ((oldRest.isZero() || restWorkedOut) && notFuture)
        loan->MarkBalanceViewStale();
    loan->MarkSumsStale();
}

void VxPersKreditUmsatz::AfterCancelHook()
{
    CDbTable::AfterCancelHook();
    m_oldRest = Money();
    m_oldSpecialRepayment = Money();
    m_restWorkedOut = false;
}

void VxPersKreditUmsatz::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    m_copyValid = false;
    VxPersKredit *loan = GetLoan();
    if (!loan)
        return;
    const QDate date = FieldDate(*this, UmsatzDatum);
    if (!m_building && loan->Active() && loan->RecordCount() > 0) {
        if (date.isValid() && date <= Clock::Today())
            loan->MarkBalanceViewStale();
        loan->MarkSumsStale();
    }
    if (date.isValid())
        loan->MarkScheduleYear(date.year());
}
