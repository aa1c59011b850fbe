#pragma once

#include "Money.h"
#include "assets/VxAccountGeneration.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class VxPersAssetBasis;

// A stored date value as a date: null for Null or empty, the date part of a date-time, the
// first ten characters of a text in ISO form (SQLite answers date columns as text).
QDate VxAccountDate(const Variant &value);

// The column names of an account-based kind's transaction table.
struct VxAccountTxnColumns
{
    QString table;
    QString id;
    QString owner; // the asset the rows belong to
    QString date;
    QString kind;
    QString amount;
    QString balance;
    QString savings;
    QString interest;
    QString user;
};

// What the transaction rows ask of the asset they belong to.
class VxAccountTxnOwner
{
public:
    virtual ~VxAccountTxnOwner() = default;
    // Set while the asset generates rows: its hooks then leave days and tax years alone.
    virtual bool Generating() const = 0;
    virtual void SetGenerating(bool on) = 0;
    // Marks the year's income tax for the asset's person (not while generating).
    virtual void MarkTransactionYear(int year) = 0;
    // Interest must be computed again from the day on (the earliest day counts).
    virtual void NoteRegenerateFrom(const QDate &date) = 0;
};

// The transactions of an account-based asset (bank deposit, building-society contract) with
// their running balance: the balance after each row, in the order of date, then key. The table
// keeps it itself:
//  - a row whose amount changes takes the balance of the row before it (in the Snapshot taken
//    at the start of the edit) plus its amount; so does, when the user posts it, a new row
//    (its amount may have been typed before its date) and a row moved to another date whose
//    balance was worked out, unless the user typed the balance in the edit; a row with neither
//    an amount nor a balance (a new one, or a stored one whose amount the user removed: nor a
//    balance typed in the edit) is refused; a row with an amount stored without a balance
//    (the user cleared it) takes the one worked out for it;
//  - a row posted by the user (PostedByUser, modified) becomes the user's row; posting a user's
//    row (or any with RecalcAfterPost) and deleting one re-posts the balances of the rows after
//    it and lets interest be computed again from its date. The re-posting goes on through the
//    rows whose balance was the one worked out for them before the change (the row before
//    plus their amount), the user's rows among them, and stops at the first row whose balance
//    the user typed (a bank statement's), which keeps it, as do the rows after it. A row moved
//    to a later date re-posts from its old place, itself at the new one among the rows;
//  - the generation writes its own rows with Applying set: its balances are final.
class VxAccountTxnTable : public CDbTable
{
public:
    using Txn = VxAccountGeneration::Txn;

    VxAccountTxnTable(const VxAccountTxnColumns &columns, QObject *parent = nullptr);

    const VxAccountTxnColumns &Columns() const { return m_columns; }

    // The asset the rows belong to; nullptr when there is none.
    virtual VxAccountTxnOwner *GetOwner() = 0;
    // A new table of the same class on no master, for the rows of a change outside a cached
    // transaction.
    virtual std::unique_ptr<VxAccountTxnTable> CreateFresh() const = 0;

    // The loaded rows, sorted by date and key; the cursor does not move. A row stored without a
    // balance carries the one before it plus its amount (balanceEmpty set).
    std::vector<Txn> ReadRows() const;
    // The rows as they were at the start of the current edit or insert (taken anew each time;
    // on first use when asked earlier).
    const std::vector<Txn> &Snapshot();

    // The current row's amount plus the balance before it.
    Money CalcBalance(const QDate &date);
    // The balance of the row before the current one in the Snapshot; 0 without one.
    Money GetBalanceBefore(const QDate &date);
    // Re-posts the balances of the rows after the row (key; a deleted row's key finds the first
    // row of a later date) of the asset, from the date, up to the first row whose balance the
    // user typed.
    void RecalcBalancesFrom(int rowKey, int ownerKey, const QDate &date);

    bool PostedByUser() const { return m_postedByUser; }
    void SetPostedByUser(bool on) { m_postedByUser = on; }
    bool RecalcAfterPost() const { return m_recalcAfterPost; }
    void SetRecalcAfterPost(bool on) { m_recalcAfterPost = on; }
    bool KeepOpen() const { return m_keepOpen; }
    void SetKeepOpen(bool on) { m_keepOpen = on; }
    bool Recalculating() const { return m_recalculating; }
    void SetRecalculating(bool on) { m_recalculating = on; }
    bool Applying() const { return m_applying; }
    void SetApplying(bool on) { m_applying = on; }

    // Writes a generation's result as one batch of rows: the rows of each delete rule with one
    // statement, other deleted keys, the changed rows and the new rows (keys from the counter,
    // in booking order), each row once, with Applying set.
    void ApplyRun(const VxAccountGeneration::RunResult &result, int ownerKey);

protected:
    void ArrangeRowsBy(const Variant &fields, bool descending) override;
    void AfterInsertHook() override;
    void BeforeInsertHook() override;
    void BeforeEditHook() override;
    void FieldChangedHook(CField &field) override;
    void BeforePostHook() override;
    void AfterPostHook() override;
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;

private:
    // The row a post or delete changed, as it was before (none for a new row): the rows as they
    // were tell which balances were worked out.
    struct Change
    {
        std::optional<Txn> before;
        // Its balance was worked out by its post, not typed: re-posted where a walk meets it.
        bool reworked = false;
    };

    Txn currentRow() const;
    // The current row as it is stored: an empty balance as the one worked out for it.
    Txn storedRow() const;
    void setBalance(Money balance);
    // Whether the user's post of the current row works its balance out (see above).
    bool balanceToWorkOut(const QDate &date);
    // RecalcBalancesFrom after the change of the row (nullptr: the rows as they are stand for
    // the rows before).
    void recalcFrom(int rowKey, int ownerKey, const QDate &date, const Change *change);
    void propagateOn(CDbTable &table, int rowKey, const QDate &date, const Change *change);

    VxAccountTxnColumns m_columns;
    std::vector<Txn> m_snapshot;
    bool m_snapshotTaken = false;
    bool m_postedByUser = true;
    bool m_recalcAfterPost = false;
    bool m_keepOpen = false;
    bool m_recalculating = false;
    bool m_applying = false;
    // The row being edited as it was at the start of the edit; none while a row is inserted.
    std::optional<Txn> m_editedBefore;
    bool m_balanceTyped = false;   // by the user in the current edit or insert
    bool m_hadAmount = false;      // the row being edited had an amount at the start
    bool m_settingBalance = false; // the table sets it itself
    bool m_reworked = false;       // the last post worked the balance out
    // The row being deleted and its asset key, from before the delete to after it.
    std::optional<Txn> m_deleted;
    int m_deletedOwner = -1;
};

// The columns of the asset row a run writes.
struct VxAccountAssetColumns
{
    QString key;
    QString nextSavings;
    QString nextInterest;
};

// Runs the generation on memory over the asset's loaded transactions (the caller gives the
// plan, the rates and the steps; the rows and today are read here) and writes its result: the
// rows through the transaction table, the asset's new next dates by an edit and post of its row,
// and the income-tax years, with the owner's Generating set, in one server transaction unless a
// cached transaction is open. When a write fails the server rolls everything back and the rows
// and the asset's row are read again; the failure propagates.
VxAccountGeneration::RunResult
RunAccountGeneration(VxPersAssetBasis &asset, VxAccountTxnOwner &owner, VxAccountTxnTable &txns,
                     const VxAccountAssetColumns &columns, VxAccountGeneration::RunInput input,
                     const VxAccountGeneration::Rules &rules);

// Which stored rows of an asset a date is read from: all, the interest rows (entered or
// generated), or the generated rows of a kind; with `op` ("<", ">", ">="), only those dated so
// against `date`.
struct VxAccountRowFilter
{
    enum class Rows { All, Interest, GeneratedInterest, GeneratedSavings };
    Rows rows = Rows::All;
    QString op;
    QDate date;
};

// The latest (or else the earliest) date of the asset's stored rows that the filter keeps, read
// with one statement; null when there is none.
QDate ReadAccountRowDate(const VxAccountTxnColumns &columns, int ownerKey, bool latest,
                         const VxAccountRowFilter &filter);

// The first and last year of the table's dated rows (both 0 without any); a pending edit of a
// row is cancelled first, so only stored rows count.
void AccountTransactionYears(VxAccountTxnTable &txns, int &firstYear, int &lastYear);

// Restricts an account-based kind's table (its statement `stmt`, its alias `alias`) to the rows
// on the person's accounts of `accountType`: an EXISTS over the person's accounts linked to the
// kind's account column `accountColumn`, as the sub-statement "Stmt_VxPersKto".
void RestrictToPersonAccounts(CStmt &stmt, const QString &alias, const QString &accountColumn,
                              int personId, int accountType);
