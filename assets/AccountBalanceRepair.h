#pragma once

#include <QString>
#include <QStringList>

class CDriverInfo;
class CSqlConnection;

// The columns of a table of running balances the repair reads and writes: an account-based
// kind's transactions (the amount added), a loan's schedule (the repayments subtracted, from the
// loan's amount).
struct AccountBalanceColumns
{
    QString table;
    QString id;
    QString owner;
    QString date;
    QString amount{}; // added to the balance before; may be empty
    QString balance;
    QStringList subtracted{}; // taken from the balance before
    // The balance before an owner's first row: the column `start` of the owner's row in
    // `startTable`, found by its key `startKey`; 0 without them.
    QString startTable{};
    QString startKey{};
    QString start{};
    // The message when a statement is refused; empty: the one for account balances.
    QString refused{};
};

// Gives every row stored without a running balance the one worked out for it, per owner in the
// order of date and key: the balance of the row before (the first row: the start, else 0) plus
// the row's amount and less the subtracted columns (Null counts as 0). Older versions stored a
// row without a balance so, and an empty balance counted as 0 where the program showed or
// counted on from it. Rows with a balance keep it. An upgrade step: raises VxError when a
// statement is refused.
void FillEmptyAccountBalances(CSqlConnection &connection, const CDriverInfo &driver,
                              const AccountBalanceColumns &columns);
