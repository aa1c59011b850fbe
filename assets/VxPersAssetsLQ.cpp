/*
 * Implements the cash-flow list over an in-memory table of two columns: payments are appended and
 * posted one at a time, and the sum and the row reads go straight to the stored record values by
 * column index.
 */
#include "assets/VxPersAssetsLQ.h"

VxPersAssetsLQ::VxPersAssetsLQ(QObject *parent) : CDbTable(parent)
{
    AddColumn(Datum, CFieldType::Date);
    AddColumn(Betrag, CFieldType::Bcd, 18, 2);
    CreateDataSetFromColumns();
}

void VxPersAssetsLQ::Clear()
{
    EmptyTable();
}

void VxPersAssetsLQ::AddPayment(const QDate &date, Money amount)
{
    Append();
    // An invalid date is stored as null, and DateAt turns null back into an invalid date.
    FieldByName(Datum).SetValue(date.isValid() ? Variant(date) : Var::null());
    FieldByName(Betrag).SetValue(Var::fromMoney(amount.rounded(2)));
    Post();
}

Money VxPersAssetsLQ::Total() const
{
    Money total;
    const int field = FieldIndex(Betrag);
    for (int row = 0; row < RecordCount(); ++row)
        total += Var::toMoney(RecordValue(row, field));
    return total;
}

QDate VxPersAssetsLQ::DateAt(int row) const
{
    const Variant value = RecordValue(row, FieldIndex(Datum));
    return Var::isNullOrEmpty(value) ? QDate() : value.toDate();
}

Money VxPersAssetsLQ::AmountAt(int row) const
{
    return Var::toMoney(RecordValue(row, FieldIndex(Betrag)));
}
