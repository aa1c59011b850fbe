#pragma once

#include "Money.h"
#include "Variant.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxExpiryFollowUpRun.h"
#include "persons/VxPersonAssets.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QList>
#include <QString>

#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class VxPersAssetsLQ;

// The income-tax position ids (VxEStPosition, 0..255) an asset can contribute to.
using VxTaxPositions = std::bitset<256>;

// The asset base: every table class that holds assets or contracts of a person derives from
// it (and through it from the person record's VxPersonAsset). It is the contract through which
// the asset overview, the evaluations, the income-tax assessment, the forecasts, the person's
// yearly group sums and the exports read any kind in the same way: they create the kind by
// class name (VxAssetKinds.h), open it for one person with OpenForPerson and then call only
// the operations below, never the kind's own columns.
//
// Conventions of every operation:
//  - Amounts are fixed-point Money in the index currency (the parameter PrmIdxWhrg, which
//    need not be EUR): a kind converts its own currency once, through VxWhrg::ToIndexCurrency
//    at the date the operation names, and never on into EUR. Callers take the answers as index
//    currency; only the income-tax assessment converts into EUR (for its allowances and tariff,
//    at 31 December of the year). Liabilities are negative: a loan's current value, invested
//    amount and liquidity amounts are below zero.
//  - Dates are QDate; an invalid (null) date means "none".
//  - Unless an operation says otherwise it reads the table's current row.
//  - "Default" is what the base answers; an operation without a default is pure virtual and
//    every kind supplies it.
//
// Besides the interface the base
//  - keeps the income-tax assessment years (VxEStVeranlagung, VxPersEStVeranlagung) in step
//    with the assets: MarkTaxYears creates or marks the years an asset touches, at once, or
//    at the commit of the table's cached transaction (nothing after a rollback);
//  - marks the years of the previous and then of the new owner when a post changes the
//    column GetTaxPersonFieldName names, and the years of an asset deleted or archived
//    (through RefreshTaxYears);
//  - keeps one contract-expiry follow-up (VxBenutzerWVL of kind 5) per asset: rewritten on
//    every post, deleted with the asset (in the same transaction) and when the asset has no
//    expiry date or holder any more;
//  - owns the asset's cash-flow list (GetCashFlowList).
//
// The parameters PrmEstAutoGen, PrmWVLVertragEnde and PrmWVLVertragDays are read once, when
// the object is created; PrmEStPartner and PrmBezTypEhe, together, when years are created.
class VxPersAssetBasis : public CDbTable, public VxPersonAsset, public VxExpiryFollowUpSource
{
public:
    // Text of the expiry follow-up.
    static inline const QString ExpirySubject = QStringLiteral("Fälligkeit / Ablauf Zinsbindung");

    explicit VxPersAssetBasis(QObject *parent = nullptr);
    ~VxPersAssetBasis() override;

    // ---- the interface, in slot order ----

    // 1. Marks the income-tax years the asset touches, for its tax person, through MarkTaxYears
    //    (which the old person id redirects to the previous owner). Called by the base after an
    //    owner change, before a delete and before archiving or restoring; kinds also call it
    //    after their own posts. Default: nothing.
    virtual void RefreshTaxYears() {}
    // 2. The income-tax positions the kind can contribute to; constant per kind (a loan's set
    //    is empty).
    virtual VxTaxPositions GetTaxPositions() = 0;
    // 3. Whether an expiry follow-up is kept for the asset. Default: PrmWVLVertragEnde.
    virtual bool HasExpiryFollowUp();
    // 4. The column holding the person whose tax years the asset feeds. Default:
    //    GetPersonFieldName().
    virtual QString GetTaxPersonFieldName();
    // 5. (VxPersonAsset) Kinds close, restrict their statement to the person's contracts (with
    //    includeBeneficiary also those of which the person is the beneficiary), reopen and then
    //    call the base. Default: remembers the person as the current person.
    void OpenForPerson(int personId, bool includeBeneficiary) override;
    // 6. What the asset contributes to the income-tax position in the year, in the index
    //    currency.
    virtual Money GetTaxValue(int positionId, int year) = 0;
    // 7. (VxPersonAsset) The signed sum of the asset's cash flows of the income/expense group
    //    (VxEASonstGrpId) in the year; planMode leaves out unplanned payments; currentRowOnly
    //    counts the current row only, else every loaded row. Leaves the cash-flow list filled
    //    with the payments that make up the sum.
    Money GetLiquidityAmount(int year, int groupId, bool planMode,
                             bool currentRowOnly) override = 0;
    // 8. (VxPersonAsset) The current value in the index currency at today (Clock::Today());
    //    liabilities negative; 0 when the asset has none.
    Money GetCurrentValue() override = 0;
    // 9. The asset type id (VxBetTypId of VxBeteiligungsArt); countsAsAsset says whether the
    //    kind counts as an asset (a loan: yes; other income: no).
    virtual int GetAssetType(bool &countsAsAsset) = 0;
    // 10. The risk class id (VxRisikoklasse); 0 for none.
    virtual int GetRiskClass() = 0;
    // 11. The name of the key column; "Val_" + it finds a contract by id, and the column is
    //     the contract reference (BetId) of follow-ups, documents and commissions.
    virtual QString GetIdFieldName() = 0;
    // 12. The name of the owner column. Default: empty (account-based kinds keep the owner on
    //     the account).
    virtual QString GetPersonFieldName() { return QString(); }
    // 13. The display name (bank, company, object or fund).
    virtual QString GetDescription() = 0;
    // 14. The contract number. Default: empty.
    virtual QString GetContractNumber() { return QString(); }
    // 15. The begin date.
    virtual QDate GetBeginDate() = 0;
    // 16. The end date; null when none.
    virtual QDate GetEndDate() = 0;
    // 17. The end of the fixed interest rate. Default: GetEndDate().
    virtual QDate GetFixedRateEndDate() { return GetEndDate(); }
    // 18. The date the expiry follow-up refers to. Default: GetEndDate().
    virtual QDate GetExpiryDate() { return GetEndDate(); }
    // 19. The invested amount in the index currency (a loan's amount negative).
    virtual Money GetInvestedAmount() = 0;
    // 20. The contract volume in the index currency. Default: GetInvestedAmount().
    virtual Money GetVolume() { return GetInvestedAmount(); }
    // 21. The kind's own classification text.
    virtual QString GetKindText() = 0;
    // 22. The periodic contribution in the index currency.
    virtual Money GetContribution() = 0;
    // 23. The gross contribution in the index currency. Default: GetContribution().
    virtual Money GetGrossContribution() { return GetContribution(); }
    // 24. The net contribution in the index currency. Default: 0.
    virtual Money GetNetContribution() { return Money(); }
    // 25. The yearly annuity in the index currency. Default: 0.
    virtual Money GetAnnuity() { return Money(); }
    // 26. The name of the payment interval.
    virtual QString GetIntervalText() = 0;
    // 27. The cash-flow list, emptied and filled with the payments into the asset in the years
    //     fromYear..toYear; currentRowOnly as in 7. The list is the asset's own.
    virtual VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) = 0;
    // 28. The cash-flow list, emptied and filled with the payouts in the years fromYear..toYear
    //     (a loan: empty).
    virtual VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) = 0;
    // 29. The yes/no text of the foreign-contract flag. Default: empty.
    virtual QString GetThirdPartyText() { return QString(); }
    // 30. The current interest rate in percent. Default: 0.
    virtual double GetCurrentRate() { return 0.0; }
    // 31. Sets a calculation option of the kind. Default: ignored.
    virtual void SetCalcOption(int optionId, const Variant &value) {}
    // 32. The contract holder's person id. Default: the integer value of the column
    //     GetPersonFieldName() names when the table has it, else 0.
    virtual int GetHolderPersonId();
    // 33. The person the asset is counted for in evaluations. Default: GetHolderPersonId().
    virtual int GetPersonId() { return GetHolderPersonId(); }

    // The asset type (GetAssetType) without the flag.
    int AssetTypeId();

    // ---- income-tax years ----

    // Creates or marks the years firstYear..lastYear of the person's assessments, when
    // PrmEstAutoGen is on: a person id of 0 or less or a first year of 0 or less marks nothing;
    // a last year of 0 or less becomes the later of the person's latest assessment year and
    // firstYear + 10. While the old person id is set it replaces the person. Inside a cached
    // transaction of this table the years wait for its commit (QueueTaxYears); else at once.
    void MarkTaxYears(int personId, int firstYear, int lastYear);
    // The same for a set of years, each run of consecutive years at once (the years that rows
    // written many at a time touch).
    void MarkTaxYears(int personId, const std::set<int> &years);
    // Adds the years to the queue of the person, each year once.
    void QueueTaxYears(int personId, int firstYear, int lastYear);
    // Marks the existing assessments of the years as changed (VxEStVeranlagungGeaendert = 1;
    // one already marked is not written) and creates the missing ones, linked to the person
    // and, with PrmEStPartner, to each spouse; a person or spouse without an assessment of a
    // year joins the household's. Each year is written as one unit. With markChanged off only
    // what is missing is written (the year, a link), the assessment it touches marked changed.
    // Nothing when PrmEstAutoGen is off, the list is empty or the person id is 0 or less.
    void EnsureTaxYears(int personId, const QList<int> &years, bool markChanged = true);
    // After a save of the current row: the years its RefreshTaxYears names are completed
    // (EnsureTaxYears without marking), so that years and links a run cut short left out
    // are there after the next save; inside a cached transaction at its commit.
    void CompleteTaxYears();
    // Test hook: called inside a year's unit after each row written (person 0: the
    // assessment, else the person linked) and once the unit is committed (person -1).
    static inline std::function<void(int year, int person)> TaxYearWritten;
    // The latest assessment year of the person; 0 when none.
    int GetMaxTaxYear(int personId);
    // The years waiting for the commit, per person in the order queued.
    const QList<std::pair<int, QList<int>>> &PendingTaxYears() const { return m_pendingTaxYears; }

    // The previous owner while its years are marked after an owner change (see MarkTaxYears);
    // the account classes set it around the call of RefreshTaxYears. 0 otherwise.
    int OldPersonId() const { return m_oldPersonId; }
    void SetOldPersonId(int personId) { m_oldPersonId = personId; }
    // The person of the last OpenForPerson.
    int CurrentPersonId() const { return m_currentPersonId; }

    // ---- cash flows and expiry follow-up ----

    // The asset's cash-flow list, created on first use.
    VxPersAssetsLQ *GetCashFlowList();
    // The same list emptied: the answer of a kind without such flows.
    VxPersAssetsLQ *EmptiedCashFlowList();
    // The expiry follow-up of the current asset (VxBenutzerWVL related on the key, kind 5 and
    // this asset type), created and opened on first use; none when the kind names no key
    // column or asset type.
    CDbTable *GetExpiryFollowUpTable();
    // Writes the expiry follow-up of the current asset (when HasExpiryFollowUp): due
    // PrmWVLVertragDays before GetExpiryDate, for the holder and the adviser in charge of the
    // holder; deleted instead when the asset has no expiry date or holder. Joins the table's
    // cached transaction.
    void UpdateExpiryFollowUp();

    // (VxExpiryFollowUpSource) Every contract of the kind, and each one's expiry follow-up
    // written anew as its save writes it.
    int OpenForExpiryRun() override;
    void WriteExpiryFollowUps(const std::function<bool()> &step, VxExpiryRunCount &stored) override;

    bool AutoTaxYears() const { return m_autoTaxYears; }
    int ExpiryLeadDays() const { return m_leadDays; }

protected:
    // The first and last income-tax year the current row touches (as RefreshTaxYears marks
    // them): with asLoaded as the row was before the edit now being posted (the values at the
    // start of the edit, GetOldFieldValue), else as it is now. Asked before each post of an
    // edit: when the years as loaded differ from those now, the base marks the years as loaded
    // after the post too (for the tax person as loaded), so the assessments of the years an
    // edit moved the asset out of are computed again. Default: false (the kind does not tell,
    // nothing more is marked).
    virtual bool GetRowTaxYears(bool asLoaded, int &firstYear, int &lastYear) { return false; }
    // The kind's own work once a unit of this table is stored (the rows it generates). It runs
    // after the queued income-tax years are created, as a step of its own (RunAfterCommit):
    // years that met a lost session are tried once more after it, then named. Default:
    // nothing.
    virtual void WorkAfterCommit() {}

    void BeforePostHook() override;
    void AfterPostHook() override;
    // The expiry follow-up and the tax years come from the contract's record.
    bool WorksFromRecordInUnit() const override { return true; }
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;
    void DoTransactionStarted() override;
    void DoTransactionCommited() override;
    void DoTransactionCanceled() override;
    void DoBeforeArchivChange() override;

private:
    // What the expiry follow-up of the current asset holds.
    struct ExpiryFollowUpValues
    {
        QDate from;
        int holder = 0;
        Variant assetId;
        int assetType = 0;
        int adviser = 0;
        QString text;
    };
    ExpiryFollowUpValues expiryFollowUpValues(const QDate &expiry, int holder, int adviser);
    static void fillExpiryFollowUp(CDbTable &followUps, const ExpiryFollowUpValues &values);
    static bool expiryFollowUpHolds(const CDbTable &followUps, const ExpiryFollowUpValues &values);

    int taxPersonOfLoadedRow();
    void ensureTaxYears(int personId, const QList<int> &years, bool markChanged, qsizetype &next);
    // What a year needs written: its assessment (0: a new one) and whether it is to be marked
    // changed, and the persons to link to it; `index` is the year's place in the list asked for.
    struct TaxYearWrite
    {
        qsizetype index = 0;
        int year = 0;
        int assessment = 0;
        bool mark = false;
        QList<int> unlinked;
    };
    void writeTaxYears(const std::vector<TaxYearWrite> &writes);
    CDbTable *currentExpiryFollowUp();
    void deleteCurrentExpiryFollowUp();
    std::unique_ptr<CDbTable> openExpiryFollowUpsOf(const Variant &assetId);
    void deleteExpiryFollowUpOf(const Variant &assetId);

    QList<std::pair<int, QList<int>>> m_pendingTaxYears;
    // The years whose creation failed after a commit: tried again after the next one.
    QList<std::pair<int, QList<int>>> m_missedTaxYears;
    // While the work after a commit runs: the years EnsureTaxYears could not write (from the
    // year that failed on, or all of them inside a unit of its caller), and how many of its
    // calls failed.
    bool m_recordRefusedTaxYears = false;
    QList<std::pair<int, QList<int>>> m_refusedTaxYears;
    int m_taxYearFailures = 0;
    std::unique_ptr<VxPersAssetsLQ> m_cashFlows;
    CDataSetState m_stateBeforePost = CDataSetState::Browse;
    int m_oldPersonId = 0;
    bool m_autoTaxYears = false;
    bool m_completingTaxYears = false;
    bool m_completeTaxYearsAtCommit = false;
    int m_currentPersonId = 0;
    CDbTable *m_expiryFollowUps = nullptr; // owned as related table
    bool m_expiryFollowUpsOn = false;
    int m_leadDays = 0;
    // Of the edit being posted: the years and person the row touched as loaded.
    int m_loadedFirstYear = 0;
    int m_loadedLastYear = 0;
    int m_loadedPersonId = 0;
    // Of the row being deleted outside a transaction: its key, for its follow-up.
    Variant m_deletedAssetId;
    VxForeignKeyCleanup m_foreignKeys;
    // The expiry follow-ups written in the open transaction, by asset key.
    std::map<QString, std::unique_ptr<CDbTable>> m_transactionFollowUps;
};

// Calls `each` for every run of consecutive years of the set (first, last), in order.
void ForEachYearRun(const std::set<int> &years, const std::function<void(int, int)> &each);
