#include "assets/VxPersKreditUmsatz.h"

#include "Clock.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "persons/VxFieldAccess.h"
#include "table/CNumberCounter.h"

#include <algorithm>

using namespace LoansSchema;

namespace {

Money fieldMoney(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsMoney() : Money();
}

bool is(const CField &field, const QString &column)
{
    return field.FieldName().compare(column, Qt::CaseInsensitive) == 0;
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
        const CField &id = FieldByName(UmsatzId);
        const CField &date = FieldByName(UmsatzDatum);
        const CField &soti = FieldByName(UmsatzSoTi);
        const CField &rest = FieldByName(UmsatzRest);
        const Variant ids = GetFieldValues(id.FieldName());
        const Variant dates = GetFieldValues(date.FieldName());
        const Variant sotis = GetFieldValues(soti.FieldName());
        const Variant rests = GetFieldValues(rest.FieldName());
        const QVariantList idList = ids.toList();
        const QVariantList dateList = dates.toList();
        const QVariantList sotiList = sotis.toList();
        const QVariantList restList = rests.toList();
        for (qsizetype i = 0; i < idList.size(); ++i) {
            Entry e;
            e.id = int(Var::toInt64(idList.at(i)));
            const Variant d = dateList.at(i);
            e.date = d.metaType().id() == QMetaType::QDateTime ? d.toDateTime().date() : d.toDate();
            e.specialRepayment =
                Var::isNullOrEmpty(sotiList.at(i)) ? Money() : Var::toMoney(sotiList.at(i));
            e.rest = Var::isNullOrEmpty(restList.at(i)) ? Money() : Var::toMoney(restList.at(i));
            m_copy.append(e);
        }
    }
    std::stable_sort(m_copy.begin(), m_copy.end(), [](const Entry &a, const Entry &b) {
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    });
    m_copyValid = true;
    return m_copy;
}

void VxPersKreditUmsatz::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetFieldByName(*this, UmsatzId, GetNextNumber(UmsatzTable, false));
    m_oldRest = Money();
    m_oldSpecialRepayment = Money();
}

void VxPersKreditUmsatz::BeforeEditHook()
{
    CDbTable::BeforeEditHook();
    m_oldRest = fieldMoney(*this, UmsatzRest);
    m_oldSpecialRepayment = fieldMoney(*this, UmsatzSoTi);
    m_copyValid = false;
    GetScheduleCopy();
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
        Var::fromMoney(m_oldRest + m_oldSpecialRepayment - fieldMoney(*this, UmsatzSoTi)));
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
}

void VxPersKreditUmsatz::AfterPostHook()
{
    CDbTable::AfterPostHook();
    const Money oldRest = m_oldRest;
    m_oldRest = Money();
    m_oldSpecialRepayment = Money();
    m_copyValid = false;
    VxPersKredit *loan = GetLoan();
    const bool loanRow = loan && loan->Active() && loan->RecordCount() > 0;
    if (!loanRow || m_building)
        return;
    const QDate date = FieldDate(*this, UmsatzDatum);
    const Money rest = fieldMoney(*this, UmsatzRest);
    const bool notFuture = date.isValid() && date <= Clock::Today();
    if (oldRest > Money() && rest != oldRest) {
        const int id = FieldInt(*this, UmsatzId);
        if (notFuture)
            loan->MarkBalanceViewStale();
        loan->BuildLoanSchedule(date.addDays(1), rest);
        if (loan->GetSchedule() != this)
            Reopen();
        Locate(UmsatzId, id);
        return;
    }
    if (oldRest.isZero() && notFuture)
        loan->MarkBalanceViewStale();
    loan->MarkSumsStale();
}

void VxPersKreditUmsatz::AfterCancelHook()
{
    CDbTable::AfterCancelHook();
    m_oldRest = Money();
    m_oldSpecialRepayment = Money();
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
