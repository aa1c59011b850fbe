#pragma once

#include <QString>

class CDriverInfo;
class CSqlConnection;

// The columns of an account-based kind's transaction table the repair reads and writes.
struct AccountBalanceColumns
{
    QString table;
    QString id;
    QString owner;
    QString date;
    QString amount;
    QString balance;
};

// Gives every row stored without a running balance the one worked out for it, per asset in
// the order of date and key: the balance of the row before plus the row's amount (Null counts
// as 0), the first row of its asset its amount. Older versions stored a payment without an
// amount so, and an empty balance counted as 0 where the program showed or counted on from it.
// Rows with a balance keep it. An upgrade step: raises VxError when a statement is refused.
void FillEmptyAccountBalances(CSqlConnection &connection, const CDriverInfo &driver,
                              const AccountBalanceColumns &columns);
