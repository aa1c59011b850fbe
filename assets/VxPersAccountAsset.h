#pragma once

#include "Money.h"
#include "assets/VxAccountGeneration.h"
#include "assets/VxAccountTransactions.h"
#include "assets/VxPersAssetBasis.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class VxPersAssetKto;
class VxWhrg;

// An account-based asset that books its own savings instalments and interest: the bank deposit
// (VxPersBankanlage) and the building-society contract (VxPersBSV). What both do alike lives
// here: the generation around the calculation of VxAccountGeneration (whenever a row becomes
// current, after its post and after its cached transaction commits; written through
// RunAccountGeneration), the dates of the stored rows (each read with one statement), the
// cash flows of the booked rows and of the instalments still to come, and the asset answers
// both give alike. A kind supplies its tables, its plan, rates and rules, and the columns that
// hold them.
class VxPersAccountAsset : public VxPersAssetBasis, public VxAccountTxnOwner
{
public:
    // ---- what a kind supplies ----

    virtual VxAccountTxnTable *TransactionTable() = 0;
    // The columns of the transaction table (statements use them without opening the table).
    virtual const VxAccountTxnColumns &TransactionColumns() const = 0;
    virtual VxPersAssetKto *AccountTable() = 0;
    virtual VxWhrg *GetCurrency() = 0;
    virtual CDbTable *GetSavingsInterval() = 0;
    virtual int SavingsIntervalId() const = 0;
    // The savings and interest plan of the current row.
    virtual VxAccountGeneration::Plan GetPlan() = 0;
    // The dated rates and the rules the generation runs with.
    virtual QList<VxAccountGeneration::RatePeriod> GenerationRates() = 0;
    virtual std::unique_ptr<VxAccountGeneration::Rules> GenerationRules() = 0;

    // ---- generation ----

    // Books the due savings instalments and the interest of the elapsed periods up to today
    // (or the plan's end), when the table browses, has no cached transaction open, is no detail
    // of a transaction table and is not generating already. The kind's notifications fire
    // around it, the closing one also on failure; a failed run keeps RegenerateFrom.
    void Generate();
    // The savings step alone (not while Generating); the next savings date before the run, null
    // when nothing ran.
    QDate GenerateSavingsTransactions();
    // The interest step alone, recomputing from the last interest date before `from`.
    void GenerateInterestTransactions(const QDate &from);
    // The interest of the current row for the days first..last, unrounded.
    double InterestForPeriod(const QDate &first, const QDate &last);
    bool IsInterestDate(const QDate &date);

    // The dates of the current row's stored transactions, one statement each.
    // The latest interest row's date before the date; without one the first row's date.
    QDate GetLastInterestDateBefore(const QDate &date);
    // The earliest interest row's date after the date; without one the plan's next interest
    // date when the date is not after it, else the first interest date of the plan on or
    // after the date.
    QDate GetNextInterestDateAfter(const QDate &date);
    QDate GetFirstTransactionDate();
    QDate GetLastGeneratedInterestDateFrom(const QDate &date);
    QDate GetLastGeneratedSavingsDateFrom(const QDate &date);
    // Deletes the generated interest rows dated on or after the date with one statement; their
    // latest date, read before.
    QDate DeleteGeneratedInterestFrom(const QDate &date);

    bool Generating() const override { return m_generating; }
    void SetGenerating(bool on) override { m_generating = on; }
    // Marks the year for the holder, unless Generating.
    void MarkTransactionYear(int year) override;
    void NoteRegenerateFrom(const QDate &date) override;
    QDate RegenerateFrom() const { return m_regenerateFrom; }
    void SetRegenerateFrom(const QDate &date) { m_regenerateFrom = date; }

    // ---- cash flows ----

    // The sum of the deposits: the amounts of every kind but 4, 7 and 3, one statement (within
    // a VxReadScope once per asset).
    Money GetDepositSum();
    // Appends the cash flows of the transactions of the kinds dated in the years y2..y1 (y1 the
    // later), of the current row or every one; with projection then the instalments still to
    // come. With listYear > 0 the projection lists only the instalments of that year.
    void FillCashFlows(int y1, int y2, bool currentRowOnly, bool withProjection,
                       const QList<int> &kinds, int listYear = 0);
    // Appends the planned instalments from the year to the year, counting from the balance (a
    // target sum stops them). From booked rows they follow the last date (or the next savings
    // date) and end with the last one on or before the plan's end (maturity or allocation).
    // With listYear > 0 only those of that year.
    void ProjectInstalments(int fromYear, int toYear, const QDate &lastDate, bool fromBookedRows,
                            Money balance, int listYear = 0);
    // The amount of the row's currency in the index currency at the date and back; 0 stays 0.
    Money ToIndexCurrency(const QDate &date, Money amount);
    Money FromIndexCurrency(const QDate &date, Money amount);
    // The first and last year of the current row's transactions; 0 and 0 without.
    void GetTransactionYears(int &firstYear, int &lastYear);

    // ---- the asset base ----
    void RefreshTaxYears() override;
    VxTaxPositions GetTaxPositions() override;
    void OpenForPerson(int personId, bool includeBeneficiary) override;
    Money GetTaxValue(int positionId, int year) override;
    Money GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly) override;
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override;
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override;
    QString GetDescription() override;
    QString GetContractNumber() override;
    QString GetIntervalText() override;
    QString GetThirdPartyText() override;

protected:
    // The columns of the asset row: the key, the next savings and interest dates, the plan's
    // end (the maturity, the allocation date) and the account. keepsEmptyOldEnd: an empty end
    // at the start of the first edit since the last run counts as the old end (otherwise a
    // later edit takes the end as it then is).
    struct Kind
    {
        VxAccountAssetColumns columns;
        QString end;
        QString account;
        // The calculated balance, of the same name in the account's row.
        QString balance;
        int accountType = 0;
        bool keepsEmptyOldEnd = false;
    };
    VxPersAccountAsset(const Kind &kind, QObject *parent);

    // The kind's notifications around a run.
    virtual void GenerationStarting() {}
    virtual void GenerationEnded() {}
    // A changed end of the plan (maturity, allocation) notes the date from which interest is
    // due again: the old end when the end moved later or went, else the new one.
    void NoteEndChange(const CField &field);

    void BeforeInsertHook() override;
    void BeforeEditHook() override;
    void BeforePostHook() override;
    void AfterPostHook() override;
    void OnPostErrorHook(const VxError &error, CDataAction &action) override;
    void CurrentRecordChanged() override;
    void WorkAfterCommit() override;

private:
    static Money readDepositSum(const VxAccountTxnColumns &columns, int id);
    VxAccountGeneration::RunResult runAndApply(VxAccountGeneration::RunInput input);
    // After a run that wrote rows (and the next dates): the balance of the current row and of
    // its account's row.
    void balanceWritten(bool datesWritten);
    QDate rowDate(bool latest, const VxAccountRowFilter &filter);
    // Runs `each` on the current row, or on every loaded one (cursor restored afterwards).
    void forEachRow(bool currentRowOnly, const std::function<void()> &each);

    Kind m_kind;
    bool m_generating = false;
    bool m_running = false; // re-entry: a run posts the row, which makes it current again
    // From before a post to after its hooks: the row generates after the asset base has
    // finished its post, not in the middle of it.
    bool m_inPost = false;
    QDate m_regenerateFrom;
    // The plan's end at the start of the user's first edit since the last run, until a run has
    // used it.
    QDate m_oldEnd;
    bool m_oldEndTaken = false;
};
