/*
 * Keeps a loan's payment conditions consistent while they are edited, and turns each row into a
 * VxLoanSchedule::Condition for the schedule calculation. A new row takes the next number from the
 * counter and starts with repayment on and no fixed interest. The field hooks clamp percentages,
 * refuse repayment entries on an interest-only row and keep an annuity rate and a repayment rate
 * apart. The post hook checks the row as a whole. The helpers end an entry in one of two ways:
 * they put in a substitute value quietly and throw VxAbort, or they empty the field and throw
 * VxError with one of the static texts.
 */
#include "assets/VxPersKreditZhlgKond.h"

#include "assets/LoansSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "table/CNumberCounter.h"

using namespace LoansSchema;

namespace {

bool isCondition(const CField &field, const QString &column)
{
    // Field names are matched against the schema column without regard to case.
    return field.FieldName().compare(column, Qt::CaseInsensitive) == 0;
}

// A value "above 0": a positive number, a date that is set, an interval that is chosen.
bool isSet(const CField &field)
{
    if (field.IsNull())
        return false;
    if (field.DataType() == CFieldType::Date || field.DataType() == CFieldType::DateTime)
        return field.AsDate().isValid();
    // Any other field counts as set only when its value, read as money, is above zero. So 0 and
    // negative values read as not set.
    return field.AsMoney() > Money();
}

bool withRepayment(const CDbTable &table)
{
    const CField *field = table.FindField(ZhlgKondTilgung);
    // A new row is with repayment until the flag says otherwise.
    return !field || field->IsNull() || field->AsInteger() != 0;
}

// The entry is replaced by the value and goes no further, without a message.
[[noreturn]] void replaceSilently(CDbTable &table, CField &field, const Variant &value)
{
    table.SetFieldValueQuiet(field, value);
    // The throw ends the validation hook, so none of the later checks run on the value that was
    // put in its place.
    throw VxAbort();
}

// The entry is refused and the field emptied, with the message.
[[noreturn]] void refuse(CDbTable &table, CField &field, const QString &message)
{
    // The field is emptied before the throw, so the refused value does not stay in the row after
    // the message.
    table.SetFieldValueQuiet(field, Var::null());
    throw VxError(message);
}

void clearIfSet(CDbTable &table, const QString &column)
{
    CField &field = table.FieldByName(column);
    if (isSet(field))
        field.Clear();
}

} // namespace

VxPersKreditZhlgKond::VxPersKreditZhlgKond(QObject *parent) : CDbTable(parent)
{
    SetTableName(ZhlgKondTable);
    SelectAllColumns();
}

QString VxPersKreditZhlgKond::InterestOnlyNeedsEndText()
{
    return QStringLiteral("Bei tilgungsfreien Zeiträumen muß ein Bis-Datum angegeben werden");
}

QString VxPersKreditZhlgKond::RepaymentNeedsRateText()
{
    return QStringLiteral("Wenn die Option \"Tilgung\" gewählt wurde, muß ein Ratenbetrag "
                          "angegeben werden");
}

QString VxPersKreditZhlgKond::NotWithInterestOnlyText()
{
    return QStringLiteral("Angabe bei tilgungsfreier Berechnung nicht möglich.");
}

QString VxPersKreditZhlgKond::NotWithRepaymentRateText()
{
    return QStringLiteral("Angabe bei Berechnung mit einem festen Tilgungssatz nicht möglich.");
}

QString VxPersKreditZhlgKond::NotWithAnnuityText()
{
    return QStringLiteral("Angabe bei Berechnung mit einer Annuität nicht möglich.");
}

QString VxPersKreditZhlgKond::PaymentIntervalText()
{
    return QStringLiteral(
        "Bitte wählen Sie als Zahlweise ein Intervall von mindestens einem Monat.");
}

CDbTable *VxPersKreditZhlgKond::GetPaymentInterval()
{
    // The related interval table is added once and kept. Later calls return the same pointer.
    if (!m_paymentInterval)
        m_paymentInterval =
            AddRelatedTable(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallId,
                            ZhlgKondZahlweise, MasterDataSchema::IntervallTable);
    return m_paymentInterval;
}

CDbTable *VxPersKreditZhlgKond::GetInterestInterval()
{
    if (!m_interestInterval)
        m_interestInterval =
            AddRelatedTable(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallId,
                            ZhlgKondZinsberech, MasterDataSchema::IntervallTable);
    return m_interestInterval;
}

VxLoanSchedule::Condition VxPersKreditZhlgKond::CurrentCondition() const
{
    VxLoanSchedule::Condition c;
    c.von = FieldDate(*this, ZhlgKondVon);
    c.bis = FieldDate(*this, ZhlgKondBis);
    c.zins = FieldMoney(*this, ZhlgKondZins);
    const int interestId = FieldInt(*this, ZhlgKondZinsberech);
    // Without an interest interval (id 0 or less), interestMonths stays 0 and no interval is
    // looked up.
    c.interestMonths = interestId > 0 ? GetIntervalMonths(interestId) : 0;
    const int paymentId = FieldInt(*this, ZhlgKondZahlweise);
    // Stored rows of the "once" interval (0 months) count as monthly, as rows without one.
    c.paymentMonths =
        VxLoanSchedule::PaymentMonths(paymentId > 0 ? GetIntervalMonths(paymentId) : 0);
    c.withRepayment = withRepayment(*this);
    c.tilgSatz = FieldMoney(*this, ZhlgKondTilgSatz);
    c.rate = FieldMoney(*this, ZhlgKondRate);
    c.ersteZhlg = FieldDate(*this, ZhlgKondErsteZhlg);
    c.stErg = FieldMoney(*this, ZhlgKondStErg);
    return c;
}

QList<VxLoanSchedule::Condition> VxPersKreditZhlgKond::AllConditions()
{
    QList<VxLoanSchedule::Condition> conditions;
    if (!Active())
        return conditions;
    // The bookmark lets the scan return to the row that was current before it.
    const CBookmark mark = GetBookmark();
    // Controls stay disabled while the scan moves the cursor through every row. The catch turns
    // them back on before it rethrows, so a failing row does not leave them disabled.
    DisableControls();
    try {
        for (First(); !Eof(); Next())
            conditions.append(CurrentCondition());
    } catch (...) {
        EnableControls();
        throw;
    }
    // A loan without conditions has no current row to go back to.
    if (mark.IsValid())
        GotoBookmark(mark);
    EnableControls();
    return conditions;
}

void VxPersKreditZhlgKond::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // The id comes from the counter before the defaults are set. Tilgung 1 makes a new row one
    // with repayment, and ZinsBindg 0 gives it no fixed interest.
    SetFieldByName(*this, ZhlgKondId, GetNextNumber(ZhlgKondTable, false));
    SetFieldByName(*this, ZhlgKondTilgung, 1);
    SetFieldByName(*this, ZhlgKondZinsBindg, 0);
}

void VxPersKreditZhlgKond::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // An interest-only row needs only an end date. The return skips the rate and interval checks
    // below.
    if (!withRepayment(*this)) {
        if (!FieldDate(*this, ZhlgKondBis).isValid())
            throw VxError(InterestOnlyNeedsEndText());
        return;
    }
    // A row with repayment needs a positive annuity rate or a positive repayment rate. For
    // example, rate 0 with a repayment rate of 2 passes.
    if (!(FieldMoney(*this, ZhlgKondRate) > Money()) &&
        !(FieldMoney(*this, ZhlgKondTilgSatz) > Money()))
        throw VxError(RepaymentNeedsRateText());
    // The "once" interval has no months: payments per year and the annuity's yearly sum
    // would divide by them.
    const int paymentId = FieldInt(*this, ZhlgKondZahlweise);
    // A payment interval id of 0 means none was chosen and passes here. Only a chosen interval
    // with 0 or fewer months is refused.
    if (paymentId > 0 && GetIntervalMonths(paymentId) <= 0)
        throw VxError(PaymentIntervalText());
}

void VxPersKreditZhlgKond::FieldValidateHook(CField &field)
{
    CDbTable::FieldValidateHook(field);
    if (!IsEditing())
        return;
    // Interest rate, tax result and repayment rate are percentages. A value of 120 becomes 100 and
    // a value of -5 becomes 0, each without a message.
    const bool percent = isCondition(field, ZhlgKondZins) || isCondition(field, ZhlgKondStErg) ||
                         isCondition(field, ZhlgKondTilgSatz);
    if (percent && !field.IsNull()) {
        const Money value = field.AsMoney();
        if (value > Money::fromInt(100))
            replaceSilently(*this, field, Var::fromMoney(Money::fromInt(100)));
        if (value < Money())
            replaceSilently(*this, field, Var::fromMoney(Money()));
    }
    const bool repaymentField =
        isCondition(field, ZhlgKondTilgSatz) || isCondition(field, ZhlgKondRate) ||
        isCondition(field, ZhlgKondErsteZhlg) || isCondition(field, ZhlgKondZahlweise);
    // Only a set value is refused on an interest-only row, so the user can still empty these
    // fields.
    if (repaymentField && !withRepayment(*this) && isSet(field))
        refuse(*this, field, NotWithInterestOnlyText());
    if (isCondition(field, ZhlgKondRate) && !field.IsNull()) {
        // A positive annuity rate is refused while a repayment rate is set. A negative rate is
        // quietly replaced by 0.
        if (field.AsMoney() > Money() && FieldMoney(*this, ZhlgKondTilgSatz) > Money())
            refuse(*this, field, NotWithRepaymentRateText());
        if (field.AsMoney() < Money())
            replaceSilently(*this, field, Var::fromMoney(Money()));
    }
    // This mirrors the rate check: a positive repayment rate is refused while an annuity rate is
    // positive.
    if (isCondition(field, ZhlgKondTilgSatz) && field.AsMoney() > Money() &&
        FieldMoney(*this, ZhlgKondRate) > Money())
        refuse(*this, field, NotWithAnnuityText());
}

void VxPersKreditZhlgKond::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    if (!IsEditing())
        return;
    // Turning repayment off clears all four repayment fields. The return skips the exclusivity
    // step below.
    if (isCondition(field, ZhlgKondTilgung) && !field.IsNull() && field.AsInteger() == 0) {
        for (const QString &column :
             {ZhlgKondRate, ZhlgKondTilgSatz, ZhlgKondErsteZhlg, ZhlgKondZahlweise})
            FieldByName(column).Clear();
        return;
    }
    // A positive rate clears a set repayment rate, and a positive repayment rate clears a set
    // annuity rate. This keeps at most one of them positive.
    if (isCondition(field, ZhlgKondRate) && field.AsMoney() > Money())
        clearIfSet(*this, ZhlgKondTilgSatz);
    else if (isCondition(field, ZhlgKondTilgSatz) && field.AsMoney() > Money())
        clearIfSet(*this, ZhlgKondRate);
}
