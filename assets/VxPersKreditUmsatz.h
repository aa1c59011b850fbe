#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QList>
#include <QSet>

#include <optional>

class VxPersKredit;

// The repayment schedule of a loan (table VxPersKreditUmsatz): one row per interest period,
// built by VxPersKredit::BuildLoanSchedule. The user may enter a special repayment on a row:
// it lowers the row's rest within the loan's yearly allowance, and posting the row rebuilds the
// rows after it from the new rest. Every written or deleted row marks its tax year.
//
// A row without a rest ("Kreditsaldo") is never a paid-off loan: its rest is the rest of the row
// before it in date and key order (the first row: the loan's amount) less its repayment and
// special repayment. A row is stored with that rest, and wherever stored rows are read an empty
// one is worked out so. A worked-out rest is no changed rest: it rebuilds nothing after it.
//
// A loan without payment conditions has no plan to rebuild: its rests are re-posted instead,
// as the running balances of deposits are. A post of a row (its repayment, special repayment,
// date or a typed rest changed), a deleted row and a changed loan amount each give the rows
// after it whose rest was the one worked out for them (before the change) the rest before them
// less their repayment and special repayment, up to the first rest the user typed, which stays
// with the rows after it; so does the posted row itself where its rest was worked out and the
// user typed none. Without a loan amount a row before the first rest the user typed has nothing
// to count from: it stays without a rest, and the loan's save asks for the amount.
class VxPersKreditUmsatz : public CDbTable
{
public:
    // A row of the in-memory copy of the schedule.
    struct Entry
    {
        int id = 0;
        QDate date;
        Money interest;
        Money repayment;
        Money specialRepayment;
        Money rest;
        Money taxResult;
        bool restEmpty = false; // stored without a rest: `rest` is worked out
    };

    // Sorts the rows of one loan by date (then key) and works out the rest of every row stored
    // without one, the first row's from the loan's amount.
    static void ArrangeAndWorkOutRests(QList<Entry> &rows, Money loanAmount);
    // The keys of the rows (arranged) whose rest is the one worked out for them: stored without
    // one, or the rest before it (the first row: any of the loan's amounts) less its repayment
    // and special repayment.
    static QSet<int> WorkedOutRests(const QList<Entry> &rows, const QList<Money> &loanAmounts);
    // Re-posts the rests of the arranged rows from index `first` on: each row whose rest is
    // worked out (`workedOut`) takes the rest before it (the first row: the loan's amount) less
    // its repayment and special repayment; the first row whose rest the user typed ends it.
    // Returns the rows whose rest changed (or was stored empty), with their new rest.
    static QList<Entry> RepostRests(QList<Entry> &rows, qsizetype first, const QSet<int> &workedOut,
                                    Money loanAmount);
    // The index of the first row after the place of a row of that date and key.
    static qsizetype FirstRowAfter(const QList<Entry> &rows, const QDate &date, int id);
    // Whether the arranged rows begin with a rest worked out from no amount: without a loan
    // amount (0 or less) the first row is stored without a rest, or with the one a missing
    // amount gave it (its repayments as a negative debt).
    static bool RestsWithoutAmount(const QList<Entry> &rows, Money loanAmount);
    // "Betrag" asked for before a loan whose rows have nothing to count from is saved.
    static QString AmountNeededText();

    explicit VxPersKreditUmsatz(QObject *parent = nullptr);

    // The loan of the rows: the master when the schedule is a detail of a VxPersKredit, else a
    // related VxPersKredit created on first use; nullptr without either.
    VxPersKredit *GetLoan();
    // The loaded rows sorted by date (then key), copied on first use and renewed at the start
    // of every edit of a row.
    const QList<Entry> &GetScheduleCopy();
    void DropScheduleCopy() { m_copyValid = false; }
    // The current row's rest; worked out when the row holds none.
    Money GetRowRest();
    // After the loan's amount changed from `before` (the amount the rows were last worked out
    // from): the rests of a loan without payment conditions re-posted from the first row.
    // Raises AmountNeededText() when the loan has no amount and its first row nothing to count
    // from.
    void RepostForLoanAmount(Money before, Money now);

    // Set while BuildLoanSchedule writes rows: the row hooks then only mark tax years.
    bool Building() const { return m_building; }
    void SetBuilding(bool on) { m_building = on; }

protected:
    void AfterOpenHook() override;
    void AfterCloseHook() override;
    void BeforeInsertHook() override;
    void AfterInsertHook() override;
    void BeforeEditHook() override;
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;
    void BeforePostHook() override;
    void AfterPostHook() override;
    void AfterCancelHook() override;
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;

private:
    // The rest of a row with these values stored without one: the rest of the stored row before
    // it (other than itself) less its repayment and special repayment. None when there is
    // nothing to count from: no row before it holds a rest and the loan has no amount.
    std::optional<Money> workedOutRest(int id, const QDate &date, Money repayment,
                                       Money specialRepayment);
    // Whether the rows are re-posted rather than rebuilt: the loan has no payment conditions.
    bool repostsRests();
    // The loan's amount now and as its edit began.
    QList<Money> loanAmounts();
    // Re-posts the loaded rows from the first one after the place of (date, id), the rows
    // before the change telling which rests were worked out; the row `id` itself (the posted
    // one, met again after a move to a later date) counts as worked out where its post worked
    // it out.
    void repostAfter(const QDate &date, int id, const QList<Entry> &rowsBefore, bool rowWorkedOut);
    // Writes the re-posted rests into the loaded rows, as one batch.
    void writeRests(const QList<Entry> &rows);
    // The current row as the copy holds it (its rest worked out when stored empty).
    std::optional<Entry> copiedRow(int id);

    VxPersKredit *m_relatedLoan = nullptr; // owned as related table
    QList<Entry> m_copy;
    bool m_copyValid = false;
    bool m_building = false;
    // The row's rest and special repayment at the start of the edit; 0 after an insert and
    // after each post.
    Money m_oldRest;
    Money m_oldSpecialRepayment;
    // The row being posted had no rest and was given the worked-out one.
    bool m_restWorkedOut = false;
    // The rows at the start of the edit or insert, the row being edited as it was then, and
    // whether the user typed its rest.
    QList<Entry> m_rowsBefore;
    std::optional<Entry> m_editedBefore;
    bool m_restTyped = false;
    bool m_settingRest = false;
    // The row being deleted, from before the delete to after it.
    std::optional<Entry> m_deleted;
};
