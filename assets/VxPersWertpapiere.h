#pragma once

#include "Money.h"
#include "VxError.h"
#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetKto.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <memory>

class VxPersWertpapier;
class VxPersWertpapierUmsatz;
class VxWertpapier;
class VxWhrg;

// A securities depot: an account of the person of type 2 (table VxPersKto). It shows the
// totals of its holdings (current value, payments, difference), each converted into the index
// currency at today's date. The selection stays restricted to depots whatever conditions are
// cleared.
class VxPersDepot : public VxPersAssetKto
{
public:
    static inline const QString AktStand = QStringLiteral("VxPersDepotAktStand");
    static inline const QString SumEinz = QStringLiteral("VxPersDepotSumEinz");
    static inline const QString Diff = QStringLiteral("VxPersDepotDiff");
    static inline const QString Whrg = QStringLiteral("VxPersDepotWhrg");
    static inline const QString WhrgBez = QStringLiteral("VxPersDepotWhrgBez");

    explicit VxPersDepot(QObject *parent = nullptr);

    // The holdings of the current depot, created on the first call.
    VxPersWertpapier *GetHoldings();
    // Reads the index currency's key and code (0 and empty without one).
    void LoadIndexCurrency();
    int IndexCurrencyId() const { return m_indexCurrencyId; }
    const QString &IndexCurrencyCode() const { return m_indexCurrencyCode; }

    // Off: the calculated columns stay empty (moving data between persons, imports).
    bool ComputeTotals() const { return m_computeTotals; }
    void SetComputeTotals(bool on) { m_computeTotals = on; }
    void SetComputedColumns(bool on) override { SetComputeTotals(on); }

    // Marks the tax years of every holding of the current depot; the old person is the one
    // the depot belonged to before an owner change (0: the current owner).
    void RefreshTaxYears(int oldPersonId) override;

protected:
    void AfterInsertHook() override;
    void OnCalcFieldsHook() override;

private:
    VxPersWertpapier *m_holdings = nullptr; // owned as related table
    int m_indexCurrencyId = 0;
    QString m_indexCurrencyCode;
    bool m_computeTotals = true;
};

// The holdings of securities in depots (table VxPersWertpapier, asset type 3). Calculated per
// row, in the security's currency: the current value and units (from the view
// VxVwPersWPAktuellerStand, read once per selection), the sum of payments (transactions of
// every kind but 3, 4 and 7), the difference and the currency's code.
class VxPersWertpapier : public VxPersAssetBasis
{
public:
    static inline const QString AktStand = QStringLiteral("VxPersWPAktStand");
    static inline const QString AktAnteile = QStringLiteral("VxPersWPAktAnteile");
    static inline const QString SumEinz = QStringLiteral("VxPersWPSumEinz");
    static inline const QString Diff = QStringLiteral("VxPersWPDiff");
    static inline const QString WhrgBez = QStringLiteral("VxPersWPWhrgBez");
    static constexpr int AssetType = 3;

    explicit VxPersWertpapier(QObject *parent = nullptr);
    ~VxPersWertpapier() override;

    // The related tables, created on the first call. GetDepot is the master depot when this
    // table is its detail.
    VxWertpapier *GetSecurity();
    CDbTable *GetTransactions();
    VxPersWertpapierUmsatz *GetTransactionTable();
    CDbTable *GetSavingsInterval();
    VxPersDepot *GetDepot();

    // The current state of the holdings of the selection by the program's clock, one row per
    // holding with a transaction by today (PersWPId, Anteile and what the value is worked out
    // from), read again only when the selection or the day changed or a holding was posted,
    // and kept while a cached transaction is open unless SetKeepViewInTransaction(false).
    CDbTable *GetCurrentStateView();
    // The sum of payments of the current holding (columns VxPersWPUmsatzPersWPId, PersWPEinz),
    // read for each other holding, and again for the same one after the holdings were opened
    // or their cached transaction committed, and after MarkViewStale.
    CDbTable *GetDepositSums();
    void SetKeepViewInTransaction(bool keep) { m_keepViewInTransaction = keep; }
    void SetComputeCalculatedColumns(bool on) { m_computeCalculated = on; }
    // The current state and the payment sums are read again at their next use.
    void MarkViewStale()
    {
        m_viewStale = true;
        m_sumsStale = true;
    }

    // Marks the year for the depot's person; nothing while the savings plan is generated.
    void MarkTaxYear(int year);

    // The first and last year of the current holding's transactions; 0 and 0 without any.
    void GetTransactionYears(int &first, int &last);

    // ---- the savings plan ----
    // Books the instalments of the current holding's plan that have fallen due (today, or its
    // end when that is earlier) as transactions of kind 1 and moves the next savings date on:
    // the generated rows from the next date on are deleted and booked again (user-defined
    // rows stay), the tax years from the next date's year to the new one's are marked. Only
    // with the flag VxPersWPGenUmsaetze, an interval row and a next date on or before the
    // limit; never inside an open cached transaction (runs from CurrentRecordChanged and
    // after each commit).
    void GenerateSavingsTransactions();
    // The latest date of the holding's generated (not user-defined) instalments on or after
    // the date; a null date when there is none.
    QDate GetLastGeneratedSavingsDate(const QDate &date);

    // ---- cash flows ----
    // Appends to the cash-flow list, for the current holding (currentRowOnly) or every loaded
    // holding (the table is left after its last row), the transactions of the kinds whose year
    // lies in lowerYear..upperYear (amount + tax value in the index currency at the
    // transaction date) and, with withForecast, the forecast instalments after the holding's
    // last transaction.
    void AddTransactionCashFlows(int upperYear, int lowerYear, bool currentRowOnly,
                                 bool withForecast, const QList<int> &kinds);
    // Appends the projected instalments of the current holding's plan for the years
    // firstYear..lastYear after the date (null: from January of firstYear), from the next
    // savings date on when fromNextDate (VxSecuritiesCalc::ForecastDates), each in the index
    // currency at its date.
    void AddForecastInstalments(int firstYear, int lastYear, const QDate &after, bool fromNextDate);

    // True while the savings plan's transactions are generated.
    bool Generating() const { return m_generating; }
    void SetGenerating(bool on) { m_generating = on; }

    int GetId() const;
    int GetSecurityId() const;
    int GetSavingsIntervalId() const;
    QDate GetBegin() const;
    QDate GetEnd() const;
    QDate GetNextSavingsDate() const;
    bool GetGenerateTransactions() const;
    Money GetFrontEndLoad() const;
    Money GetSavingsAmount() const;
    int GetPaymentDay() const;
    void SetId(int id);
    void SetSecurityId(int securityId);
    void SetAccountId(int accountId);
    void SetNextSavingsDate(const QDate &date);
    void SetGenerateTransactions(bool on);
    void SetFrontEndLoad(Money load);
    void SetPaymentDay(int day);
    void SetPriceLimitWatch(bool on);

    // ---- the asset base ----
    // The years of the holding's transactions for the depot's person.
    void RefreshTaxYears() override;
    VxTaxPositions GetTaxPositions() override;
    // The holdings of the person's depots (accounts of type 2 only).
    void OpenForPerson(int personId, bool includeBeneficiary) override;
    // Position 5 up to 2008, 39 from 2009: income (kinds 4, 7: amount + tax value) and sales
    // (2, 6: tax value) of the year, of every loaded holding, in the index currency at each
    // date.
    Money GetTaxValue(int positionId, int year) override;
    // Group 12 (payments in, kinds 1 and 5, with the forecast; in plan mode the forecast
    // only) and 8 (sales, 2 and 6) with a minus sign; in plan mode 5 (income, 4 and 7) and 14
    // (kind 3) with a plus sign, of the year or, while it is not over, of the year before.
    Money GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly) override;
    // Amounts of the current holding in the index currency at today's date. Every non-zero
    // amount is converted (a negative one as well: net sales make the payments negative).
    Money GetCurrentValue() override;
    int GetAssetType(bool &countsAsAsset) override;
    int GetRiskClass() override;
    QString GetIdFieldName() override;
    QString GetDescription() override;
    QString GetContractNumber() override;
    QDate GetBeginDate() override;
    QDate GetEndDate() override;
    Money GetInvestedAmount() override;
    QString GetKindText() override;
    Money GetContribution() override;
    QString GetIntervalText() override;
    // Every kind but 4 and 7 with the forecast. The years go to AddTransactionCashFlows as
    // (upper = fromYear, lower = toYear): for fromYear < toYear (the pension calculation passes
    // the current and the retirement year) the list holds the forecast instalments only.
    VxPersAssetsLQ *GetSavingsCashFlows(int fromYear, int toYear, bool currentRowOnly) override;
    // Holdings have no payout phase: always empty.
    VxPersAssetsLQ *GetPayoutCashFlows(int fromYear, int toYear) override;
    QString GetThirdPartyText() override;
    double GetCurrentRate() override;
    int GetHolderPersonId() override;

protected:
    void AfterInsertHook() override;
    void AfterPostHook() override;
    void BeforeOpenHook() override;
    void OnCalcFieldsHook() override;
    void FieldChangedHook(CField &field) override;
    void CurrentRecordChanged() override;
    void DoTransactionCommited() override;
    void WorkAfterCommit() override;

private:
    // The code of the currency, read once per currency while the holdings are open (the
    // security's related currency follows the holding and was read again for every holding
    // whose currency differed from the one before, as many times as the order of the rows
    // made it).
    QString currencyCode(int currencyId);
    // The amount in the security's currency in the index currency at the date.
    Money toIndexCurrencyAt(const QDate &date, Money amount);
    // The amount of the current holding's security currency in the index currency today.
    Money toIndexCurrency(Money amount);
    // The holding statement restricted as an open restricts it, for the view's EXISTS.
    std::unique_ptr<CStmt> selectionCopy(bool &restricted) const;

    std::unique_ptr<CDbTable> m_view;
    std::unique_ptr<CDbTable> m_depositSums;
    VxWertpapier *m_security = nullptr;               // owned as related table
    VxPersWertpapierUmsatz *m_transactions = nullptr; // owned as related table
    std::unique_ptr<CDbTable> m_savingsInterval;
    VxPersDepot *m_depot = nullptr; // owned as related table
    bool m_generating = false;
    bool m_computeCalculated = true;
    bool m_viewStale = true;
    bool m_sumsStale = false; // the sums table is opened by its first use
    bool m_keepViewInTransaction = true;
    QString m_viewSelection;             // the selection the view was read for
    QHash<int, QString> m_currencyCodes; // by currency key, emptied by every open
    std::unique_ptr<VxWhrg> m_currency;  // reads the codes
};

// Registers VxPersDepot and VxPersWertpapier under their class names.
void RegisterPersSecuritiesTableClasses();
