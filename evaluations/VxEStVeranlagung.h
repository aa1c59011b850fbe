#pragma once

#include "Money.h"
#include "table/CDbTable.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class VxEStVeranlagung;
class VxPersEStVeranlagung;
class VxPersEstAssetManager;
struct EStStructureItem;

// Household positions of an assessment (VxEStVeranlagungPos): value = computed value + user
// value.
class VxEStVeranlagungPos : public CDbTable
{
public:
    explicit VxEStVeranlagungPos(QObject *parent = nullptr);

    int GetId() const;
    int GetAssessmentId() const;
    int GetPositionId() const;
    Money GetComputedValue() const;
    Money GetUserValue() const;
    Money GetValue() const { return GetComputedValue() + GetUserValue(); }
    void SetAssessmentId(int id);
    void SetPositionId(int id);
    void SetComputedValue(Money value);
    void SetUserValue(Money value);

protected:
    void AfterInsertHook() override;
};

// Person positions (VxPersEStVeranlagungPos). While a transaction runs on the table and its
// master is a person-link table, it holds the positions of every person link of the
// assessment, so that the links' positions can be changed together and committed at once.
class VxPersEStVeranlagungPos : public CDbTable
{
public:
    explicit VxPersEStVeranlagungPos(QObject *parent = nullptr);
    ~VxPersEStVeranlagungPos() override;

    // The computed value of the current position; with the flag (and the person link's
    // RefreshAllowed) recomputed from the assets first.
    Money GetValue(bool recompute);
    // Edit, store as computed value, post.
    void SetValue(Money amount);

    // Recomputes the current position from the assets of its link's person in the
    // assessment's year: the kinds' sum, made positive unless the position is of kind 1,
    // stored (and posted) as computed value when it differs. The user value stays.
    void RefreshFromAssets();
    // The asset kinds asked for the values, created on first use.
    VxPersEstAssetManager *GetAssetManager();
    // The kind of a position (VxEStPosArtId), read once per object; 0 when not known.
    int PositionKind(int positionId);

    int GetId() const;
    int GetPersonLinkId() const;
    int GetPositionId() const;
    Money GetComputedValue() const;
    Money GetUserValue() const;
    void SetPersonLinkId(int id);
    void SetPositionId(int id);
    void SetComputedValue(Money value);
    void SetUserValue(Money value);

    // Whether the table holds the positions of every link of the assessment now.
    bool Widened() const { return m_savedStmt != nullptr; }

protected:
    void AfterInsertHook() override;
    void DoTransactionStarted() override;
    void DoTransactionCommited() override;
    void DoTransactionCanceled() override;

private:
    void restoreStatement();

    std::unique_ptr<CStmt> m_savedStmt; // the statement before widening
    bool m_savedNoMaster = false;
    std::unique_ptr<VxPersEstAssetManager> m_assetManager;
    std::unique_ptr<QHash<int, int>> m_positionKinds;
};

// Person links (VxPersEStVeranlagung): which persons belong to an assessment.
class VxPersEStVeranlagung : public CDbTable
{
    friend class VxEStVeranlagung;

public:
    explicit VxPersEStVeranlagung(QObject *parent = nullptr);

    // The person positions of the current link, sorted by link and position id.
    VxPersEStVeranlagungPos *GetPositions();
    CDbTable *GetPerson();
    // The master when this table is an assessment's detail, otherwise an own related
    // assessment on the link's assessment id.
    VxEStVeranlagung *GetAssessment();
    // The person structure table: the master assessment's (one for all links of it), or an
    // own one.
    CDbTable *GetStructure();

    // Value (computed + user) of the current link's position; 0 when it has none. With
    // recompute (and RefreshAllowed) the position is recomputed from the assets first.
    Money GetValue(int positionId, bool recompute);
    // Stores the computed value of the position (lessUser: amount - user value, without a
    // floor); nothing when the link has no such position.
    void SetValue(int positionId, bool lessUser, Money amount);

    bool RefreshAllowed() const { return m_refreshAllowed; }
    void SetRefreshAllowed(bool on) { m_refreshAllowed = on; }

    // Gives the current link the positions of the "Pos" list, at their sorted place, and
    // deletes the link's positions that the list does not name.
    void ApplyTemplatePositions(const QList<int> &positionIds);
    void ClearPositions();
    // Appends the current link's rows to the person structure table.
    void BuildStructure(const QList<EStStructureItem> &items,
                        const std::function<QString(int)> &positionName);
    void StoreStructureValues();
    // Value and user value of every position of the current link 0.
    void ResetValues();
    // Recomputes every position of the current link from the assets of its person.
    virtual void RefreshFromAssets();

    // The sum of the current link's positions (values recomputed with the flag), wages (4)
    // less their work-related expenses (23) and deduction (27), other income (7) less its
    // expenses (37); with the flag the expenses are first held to their minimum and maximum
    // and stored.
    Money SumNetPositions(const QList<int> &positionIds, bool recompute);
    // Incomes 1 to 7 net, plus position 21, less position 22.
    Money GetIncome(bool recompute);
    // Profit incomes 1 to 3.
    Money GetProfitIncome(bool recompute);
    // Into the target's current link (the same person): for every position of the current link
    // whose id the target link has, its user value (and with values its value) replaced or
    // added.
    void MergePositionsInto(VxPersEStVeranlagung &target, bool replace, bool withValues);

    int GetId() const;
    int GetAssessmentId() const;
    int GetPersonId() const;
    void SetAssessmentId(int id);
    void SetPersonId(int id);

protected:
    void AfterInsertHook() override;
    void BeforeInsertHook() override;
    void AfterPostHook() override;
    void AfterDeleteHook() override;

private:
    VxEStVeranlagung *masterAssessment() const;

    VxPersEStVeranlagungPos *m_positions = nullptr; // owned as related tables
    CDbTable *m_person = nullptr;
    VxEStVeranlagung *m_ownAssessment = nullptr;
    std::unique_ptr<CDbTable> m_ownStructure;
    bool m_refreshAllowed = true;
};

// The household assessment of a year (VxEStVeranlagung) with its positions, person links,
// template and display structure.
class VxEStVeranlagung : public CDbTable
{
public:
    using CalcEvent = std::function<void(VxEStVeranlagung &)>;

    // The alias of the table in its statement: the table's name unless given.
    explicit VxEStVeranlagung(QObject *parent = nullptr, const QString &alias = QString());
    ~VxEStVeranlagung() override;

    // Related tables, created on first use and owned.
    VxEStVeranlagungPos *GetPositions();
    VxPersEStVeranlagung *GetPersonAssessments();
    CDbTable *GetTemplate();
    CDbTable *GetStructure();
    CDbTable *GetPersonStructure();

    Money GetValue(int positionId);
    // Stores the computed value (lessUser: max(amount - user value, 0)); nothing when the
    // position is missing.
    void SetValue(int positionId, bool lessUser, Money amount);
    // With recompute the household position first becomes the sum of the persons' values.
    Money SumPersonValues(int positionId, bool recompute);
    bool IsJoint();

    // --- templates and display structure ---
    // The template covering the year: of several the one starting latest, then the highest id;
    // Null when none covers it.
    Variant FindTemplateForYear();
    void SelectTemplate();
    bool IsTemplateCurrent();
    void ApplyTemplatePositions();
    void ClearPositions();
    void BuildStructure();
    void StoreStructureValues();
    void ResetUserValues();

    // --- copying ---
    // Copies this assessment's household into the year (nothing for a year not above 0): one
    // assessment of that year with the household's persons, options and user values, marked
    // as changed. Runs as one transaction; its COMMIT gone without an answer is settled by its
    // mark: stored, the copy ends as after its answer; not stored, VxSessionLostError;
    // not known, VxSaveOutcomeUnknownError.
    void CopyAssessment(int targetYear, bool withOptions, bool withUserValues);
    void MergeInto(VxEStVeranlagung &target, bool replace, bool withValues);
    void MergePersonsInto(VxEStVeranlagung &target, bool replace, bool withValues,
                          bool withPositions);

    // Computes the current row: collects the persons' positions from their assets (when the
    // row computes automatically), runs the chain up to the taxable income, applies the
    // tariff with the child-allowance check and the flat tax on capital income, and stores
    // tax, surcharge, average and marginal rate and the two flags. Controls stay off
    // throughout; the person links' RefreshAllowed is restored also after an error; an error
    // passes to the caller without OnAfterCalc.
    virtual void CalcAssessment();

    // --- steps of the computation; with recompute each stores its position, without it
    // returns the stored value (value + user value) ---
    // Position 31.
    Money CalcSumOfIncome(bool recompute);
    // The provision deduction (34) and the minimum of other special expenses (9): 34 + 9.
    Money CalcSpecialExpenses(bool recompute);
    // Extraordinary burdens (10) above the reasonable burden (28), not below 0.
    Money CalcExtraordinaryBurden(bool recompute);
    // Position 32.
    Money CalcTotalIncome(bool recompute);
    // Position 33.
    Money CalcTaxableIncome(bool recompute);
    // Position 42 from 2009 (0 before).
    Money CalcFlatRateCapitalIncome(bool recompute);
    // The sum of the persons' profit incomes (stored values).
    Money CalcProfitIncome();
    // Position 18: number of children times the allowance of the year.
    Money CalcChildAllowance();

    struct TaxResult
    {
        double tax = 0;       // index currency
        double surcharge = 0; // index currency
        double averageRate = 0;
        bool allowanceApplied = true;
    };
    // The tax on the taxable income p with or without the child allowance (position 18),
    // whichever saves more than the child benefit (position 38); without it p grows by the
    // allowance. progression: income under the progression clause (position 8).
    TaxResult ChildAllowanceCheck(double &taxableIncome, double progressionIncome);

    // Restricts the table to the assessments of the year that have a link to one of the
    // persons (a correlated EXISTS "Stmt_EStPersVeranl"); reopen to apply.
    void RestrictToPersonsAndYear(const QList<int> &personIds, int year);

    void DisableAllControls();
    // Never raises: a table whose controls fail to come back is logged (a cleanup step).
    void EnableAllControls();

    bool BuildsStructure() const { return m_buildsStructure; }
    void SetBuildsStructure(bool on) { m_buildsStructure = on; }
    // Off: becoming the current record neither selects a template nor computes (helper objects
    // of the copy and of readers).
    bool VisitActions() const { return m_visitActions; }
    void SetVisitActions(bool on) { m_visitActions = on; }

    CalcEvent OnBeforeCalc;
    CalcEvent OnAfterCalc;

    int GetId() const;
    int GetYear() const;
    int GetTemplateId() const;
    double GetChildren() const;
    bool GetReducedProvision() const;
    bool GetAutoCalc() const;
    bool GetChanged() const;
    Money GetTax() const;
    Money GetSurcharge() const;
    double GetAverageRate() const;
    double GetMarginalRate() const;
    bool GetCapitalAtPersonalRate() const;
    bool GetChildAllowanceApplied() const;
    void SetYear(int year);
    void SetTemplateId(const Variant &id);
    void SetChildren(double children);
    void SetReducedProvision(bool on);
    void SetAutoCalc(bool on);
    void SetChanged(bool on);
    void SetTax(Money tax);
    void SetSurcharge(Money surcharge);
    void SetAverageRate(double rate);
    void SetMarginalRate(double rate);
    void SetCapitalAtPersonalRate(bool on);
    void SetChildAllowanceApplied(bool on);

    // The name of a position (VxEStPosBez), read once per object.
    QString PositionName(int positionId);

protected:
    void AfterInsertHook() override;
    void AfterPostHook() override;
    void BeforePostHook() override;
    void FieldChangedHook(CField &field) override;
    void CurrentRecordChanged() override;
    void BeforeOpenHook() override;
    void AfterEditHook() override;
    void DoInitQuery() override;

private:
    friend class VxPersEStVeranlagung;
    template <class F> void forEachPersonLink(F work);
    // The body of CalcAssessment, inside its server transaction.
    void calculate();
    void reloadAfterRollback();
    void mergeDerivedColumns();
    struct CalcContext
    {
        int year = 0;
        bool joint = false;
        double children = 0;
        bool reduced = false;
        // The conversion of the index currency into EUR and back at 31 December of the year
        // (1 when the index currency is EUR or no EUR row exists).
        double eurPerIndex = 1;
        double indexPerEur = 1;
        // The persons' profit income in EUR (the top zone of 2007 reads it); read once.
        double profitIncome = 0;
        bool profitKnown = false;
        double toEur(Money amount) const { return amount.toDouble() * eurPerIndex; }
        Money toIndex(double eur) const;
    };
    // The year's amounts and conversions; kept for the whole of CalcAssessment, else built
    // for each step.
    CalcContext &calcContext();
    Money sumOverPersons(int positionId, bool recompute);
    Money userValue(int positionId);
    // Stores the position so that its value (computed + user) is the amount.
    void setShownValue(int positionId, Money amount);
    void buildPersonStructure(const QList<EStStructureItem> &items);
    // Returns whether the target was this assessment's own row.
    bool copyIntoYear(int targetYear, bool withOptions, bool withUserValues);

    VxEStVeranlagungPos *m_positions = nullptr; // owned as related tables
    VxPersEStVeranlagung *m_persons = nullptr;
    CDbTable *m_template = nullptr;
    std::unique_ptr<CDbTable> m_structure;
    std::unique_ptr<CDbTable> m_personStructure;
    std::unique_ptr<QHash<int, QString>> m_positionNames;
    std::vector<std::vector<QPointer<CDbTable>>> m_disabledTables; // per DisableAllControls
    std::unique_ptr<CalcContext> m_calc;
    int m_calcDepth = 0;
    bool m_buildsStructure = true;
    bool m_visitActions = true;
    bool m_inVisit = false;
    int m_visitedId = 0;           // the row of the current visit (0: none)
    bool m_rebuildPending = false; // the row was edited since the structure was built
    bool m_building = false;
    // A template chosen while a new row is inserted outside a transaction: its positions are
    // created once the row exists.
    bool m_applyAfterPost = false;
    // The results of a computation were set in the current edit.
    bool m_computedInEdit = false;
};

// Runs the work on every person link of the assessment, in order; the current link is kept.
template <class F> void VxEStVeranlagung::forEachPersonLink(F work)
{
    VxPersEStVeranlagung *links = GetPersonAssessments();
    if (!links->Active() || links->IsEmpty())
        return;
    links->CheckBrowseMode();
    const CBookmark current = links->GetBookmark();
    links->First();
    while (!links->Eof()) {
        work(*links);
        links->Next();
    }
    if (links->BookmarkValid(current))
        links->GotoBookmark(current);
}

// The income tax of a person in a year as the liquidity and self-disclosure evaluations read
// it: (tax + surcharge) of the person's assessment of the year divided by its number of person
// links; 0 without an assessment.
Money ReadPersonYearTax(int personId, int year);

// Registers the assessment table classes under their class names.
void RegisterEStAssessmentTableClasses();
// The schema and the table classes of the evaluations module.
void RegisterEvaluationsData();
