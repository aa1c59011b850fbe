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

    // With the flag the person link recomputes its positions from the assets first (the asset
    // manager comes with the computation; without it the stored value is read).
    Money GetValue(bool recompute);
    // Edit, store as computed value, post.
    void SetValue(Money amount);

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
    // recompute (and RefreshAllowed) the values are recomputed from the assets first.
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
    // Recomputing the positions from the assets comes with the computation; nothing yet.
    virtual void RefreshFromAssets() {}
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
    // as changed. Runs as one transaction.
    void CopyAssessment(int targetYear, bool withOptions, bool withUserValues);
    void MergeInto(VxEStVeranlagung &target, bool replace, bool withValues);
    void MergePersonsInto(VxEStVeranlagung &target, bool replace, bool withValues,
                          bool withPositions);

    // The computation (start: structure values stored, OnBeforeCalc; end: OnAfterCalc,
    // structure built). The positions' computation comes with the tariff's assessment code.
    virtual void CalcAssessment();

    // Restricts the table to the assessments of the year that have a link to one of the
    // persons (a correlated EXISTS "Stmt_EStPersVeranl"); reopen to apply.
    void RestrictToPersonsAndYear(const QList<int> &personIds, int year);

    void DisableAllControls();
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
    bool m_buildsStructure = true;
    bool m_visitActions = true;
    bool m_inVisit = false;
    int m_visitedId = 0;           // the row of the current visit (0: none)
    bool m_rebuildPending = false; // the row was edited since the structure was built
    bool m_building = false;
    // A template chosen while a new row is inserted outside a transaction: its positions are
    // created once the row exists.
    bool m_applyAfterPost = false;
};

// The income tax of a person in a year as the liquidity and self-disclosure evaluations read
// it: (tax + surcharge) of the person's assessment of the year divided by its number of person
// links; 0 without an assessment.
Money ReadPersonYearTax(int personId, int year);

// Registers the assessment table classes under their class names.
void RegisterEStAssessmentTableClasses();
// The schema and the table classes of the evaluations module.
void RegisterEvaluationsData();
