#pragma once

#include "Money.h"
#include "Variant.h"
#include "assets/VxAssetKinds.h"
#include "contracts/VxPersEASonstige.h"
#include "evaluations/VxPensionGapCalc.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class VxPersAssetBasis;
class VxPersAssetsLQ;
class VxWhrg;

// The summary of one phase of the pension gap, as the payment-plan dialog shows it ("Berechnung
// von:", "bis:", "Kapital neu:", "Kapitaleinsatz:", "Zinssatz (Durchschnitt):", "Zinsen:").
struct RPersRenteZhlg
{
    QDateTime DateFrom;
    QDateTime DateTo;
    double Cap = 0;    // capital at the end of the phase
    double CapAvg = 0; // capital employed
    double Rate = 0;   // percent a year
    double Interest = 0;
};

// The pension gap of one person: how far income, pension and assets carry through retirement
// and what must be saved each month to close the rest. An in-memory table with exactly one
// row, which the pension-gap form binds its edits to: input and results live in the same row.
// The row is appended on first use and then kept in edit; it is never posted.
//
// Two phases, each with a payment plan (an in-memory table of dated amounts with their rate
// and interest) and a summary: the savings phase projects every contract of the person (the
// kinds created by class name and asked only through the asset base; an absent class is
// skipped) from now to the retirement date; the pension phase projects the capital at
// retirement, the monthly pension, the monthly need and the assets' payouts to the end of the
// pension. The capital left then is the result, negative for a gap. The arithmetic is
// PensionGap's (VxPensionGapCalc.h).
//
// "Now" is the clock's moment; a date stands for midnight of its day.
// Created directly by its user; not registered by class name.
class VxPersRentenberechnung : public CDbTable
{
public:
    static inline const QString EinkommenAkt = QStringLiteral("VxPersEinkommenAkt");
    static inline const QString EinkommenStgrg = QStringLiteral("VxPersEinkommenStgrg");
    static inline const QString Einkommen = QStringLiteral("VxPersEinkommen");
    static inline const QString Rente = QStringLiteral("VxPersRente");
    static inline const QString RenteStgrg = QStringLiteral("VxPersRenteStgrg");
    static inline const QString Vermoegen = QStringLiteral("VxPersVermoegen");
    static inline const QString VermoegenEintrittRente =
        QStringLiteral("VxPersVermoegenEintrittRente");
    static inline const QString VerzinsungRente = QStringLiteral("VxPersVerzinsungRente");
    static inline const QString Verzinsung = QStringLiteral("VxPersVerzinsung");
    static inline const QString Beginn = QStringLiteral("VxPersBeginn");
    static inline const QString Ende = QStringLiteral("VxPersEnde");
    static inline const QString Luecke = QStringLiteral("VxPersLuecke");
    static inline const QString LueckeMtl = QStringLiteral("VxPersLueckeMtl");

    // The columns of the two payment plans.
    static inline const QString PlanDatum = QStringLiteral("VxPersAssetsLQDatum");
    static inline const QString PlanBetrag = QStringLiteral("VxPersAssetsLQBetrag");
    static inline const QString PlanZinssatz = QStringLiteral("VxPersAssetsLQZinssatz");
    static inline const QString PlanZins = QStringLiteral("VxPersAssetsLQZins");
    static inline const QString PlanBetTyp = QStringLiteral("VxPersAssetsLQBetTyp");
    static inline const QString PlanBetDesc = QStringLiteral("VxPersAssetsLQBetDesc");

    // The view with each person's retirement and pension end.
    static inline const QString PensionDatesView = QStringLiteral("VxVwPersRentendaten");

    static inline const QString NoIncomeText =
        QStringLiteral("Bitte geben Sie das aktuelle Einkommen ein");
    static inline const QString NoRetirementText =
        QStringLiteral("Bitte geben Sie das Renteneintrittsdatum ein");
    static inline const QString NoPensionEndText =
        QStringLiteral("Bitte geben Sie das Datum des Rentenendes ein");
    static inline const QString NoPensionText =
        QStringLiteral("Bitte geben Sie einen Rentenbetrag ein");

    // The type group whose kinds never count as current assets.
    static constexpr int GroupNotCounted = 3;
    // The income groups taken as earned income, and the group of pensions.
    static inline const QList<int> &IncomeGroups = VxPersEASonst::EarnedIncomeGroups;
    static constexpr int PensionGroup = 7;

    // The asset classes in the order they are asked.
    static const QStringList &ClassNames();

    explicit VxPersRentenberechnung(QObject *parent = nullptr);
    ~VxPersRentenberechnung() override;

    // Opens every kind for the person (with the contracts of which the person is the
    // beneficiary); then, unless LoadDefaultsOnPersonChange was cleared, loads the pension
    // dates and the income defaults. Nothing when the person is the current one.
    void SetPerson(int personId);
    int Person() const { return m_personId; }
    // Cleared by a caller that has put values into the row, so that the next person change
    // keeps them; set again by every person change.
    bool LoadDefaultsOnPersonChange = true;
    void SetDisplayCurrency(int currencyId);
    int DisplayCurrency() const { return m_currencyId; }

    // Retirement date and pension end from the view (only with a person).
    void LoadPensionDates();
    // Current income, income at retirement, its increase, pension and pension increase from
    // the person's other income (only with a person).
    void LoadIncomeDefaults();

    // The steps; each may run alone. They raise the four messages above (values written before
    // the check stay) and a currency's missing rate. A step that uses the contracts opens the
    // kinds for the person again first, so it counts them as stored now: a contract deleted,
    // changed or added since the person was chosen (in a form open beside the calculation) is
    // counted as it is, while the row keeps the income and dates it holds.
    void CalcIncomeAtRetirement();
    void CalcCurrentAssets();
    void CalcAssetsAtRetirement(bool withAssets, bool useKindRates);
    void CalcPensionGap(bool withAssets, bool useKindRates, bool excludePensions);
    void CalcPensionPhase(bool withAssets, bool useKindRates, bool excludePensions);
    void CalcMonthlySaving();
    bool CanCalculate() const;

    // The current value of the asset's running contracts, in the index currency; 0 for kinds
    // of type group 3.
    Money SumCurrentValues(VxPersAssetBasis &asset);
    // The rate of the pension phase from the savings plan's mix of kinds.
    double GetWeightedKindRate();

    CDbTable *GetCapitalBeforePension();
    CDbTable *GetCapitalAfterPension();
    const RPersRenteZhlg &PhaseBeforePension() const { return m_beforeSummary; }
    const RPersRenteZhlg &PhaseAfterPension() const { return m_afterSummary; }

    const std::vector<VxAssetKind> &Kinds() const { return m_assets; }

    // The values of the row (0 or no date when it does not exist or the cell is empty).
    Money Value(const QString &column) const;
    QDate Date(const QString &column) const;
    // Writes a value into the row, appending it first when needed.
    void SetValue(const QString &column, const Variant &value);

private:
    // Opens every kind for the person again (with the contracts of which the person is the
    // beneficiary).
    void reopenAssets();
    // The steps on the kinds as they are open.
    void sumCurrentAssets();
    void savingsPhase(bool withAssets, bool useKindRates);
    // The savings phase's rows of the loans. A loan with schedule rows holds its interest in
    // its plan: it counts with the plan's balance at the retirement date and no rate, as its
    // value today (its current value where it is one of the current assets) and, on each later
    // day of its plan up to the retirement date, the change of that balance, rate 0. A loan
    // without rows gives its flows to `addFlows`. Answers the current values taken so, which
    // leave the kind's row of current values (grown with the kind's rate).
    Money loanRows(VxPersAssetBasis &loans, bool countsAsCurrent, const QDate &retirement,
                   const PensionGap::PlanRow &kindRow, PensionGap::Plan &flows,
                   const std::function<void(VxPersAssetsLQ *)> &addFlows);
    void pensionPhase(bool withAssets, bool useKindRates, bool excludePensions);
    void ensureRow();
    bool hasRow() const;
    // Locates the kind row (and with it its group); false when the type or group is missing.
    bool locateKind(int typeId);
    int kindGroupId() const;
    QString kindName() const;
    Money display(const QDate &date, Money amount);
    static std::unique_ptr<CDbTable> createPlan();
    static PensionGap::Plan readPlan(CDbTable &table);
    static void writePlan(CDbTable &table, const PensionGap::Plan &plan);

    std::vector<VxAssetKind> m_assets;
    std::unique_ptr<CDbTable> m_kinds;
    CDbTable *m_kindGroups = nullptr; // owned by m_kinds
    std::unique_ptr<VxWhrg> m_currency;
    std::unique_ptr<CDbTable> m_before;
    std::unique_ptr<CDbTable> m_after;
    RPersRenteZhlg m_beforeSummary;
    RPersRenteZhlg m_afterSummary;
    int m_personId = 0;
    int m_currencyId = 0;
    // The last savings phase's weighted capital and interest.
    double m_weighted = 0;
};
