#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "contracts/forms/VxFundHoldingPrint.h"

#include <QDomElement>
#include <QPointer>

class CDbCheckBox;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CDbTable;
class QTabWidget;
class QToolButton;
class VxPersGFonds;
class VxPersGFondsEinzahlung;
class VxPersGFondsLQ;
class VxPersGFondsRestwert;
class VxPersGFondsStErg;
class VxPersGFondsZuPersKredit;

// "Geschlossene Fonds": a customer's holdings in closed-end funds with the fund, participation
// and joining date, on tabs the payments, distributions, tax results and residual values taken
// over from the fund ("Generieren / Aktualisieren", amounts the user changed stay), and the
// loans that finance the holding.
//
// A holding with its five detail tables is one editing unit (the asset base form's). The fund
// form serves as picker: a fund picked while the holding is edited becomes its fund (the
// amounts stay until they are generated again); otherwise the pick only reloads. The fund
// form's update of all holdings reloads every holding form that is not being edited (command
// "2"). The form shows only holdings of the persons in its person list.
//
// Printing first asks which document (TFrmVxPersGFondsDruckauswahl): "Abbruch" prints and
// exports nothing.
class TFrmVxPersGFonds : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersGFonds");
    static inline const QString FundFormClass = QStringLiteral("TFrmVxGFonds");
    static inline const QString LoanFormClass = QStringLiteral("TFrmVxPersKredit");
    // The fund form's button "Beteiligungen aktualisieren", found by its name.
    static inline const QString FundUpdateButton = QStringLiteral("cmdPersGFAkt");
    // Told when "..." finds the holding's fund no more (deleted meanwhile).
    static inline const QString FundMissingMessage =
        QStringLiteral("Der Fonds der Beteiligung ist nicht mehr vorhanden.");
    static inline const QString ReloadCommand = QStringLiteral("2");
    static inline const QString CurrencyName = QStringLiteral("VxGFondsWhrgBez");
    static inline const QString FundName = QStringLiteral("VxGFondsBez");
    static inline const QString FundEnd = QStringLiteral("VxGFondsEnde");
    static inline const QString FundPartialSale = QStringLiteral("VxGFondsTeilverkauf");
    static inline const QString PersonName = QStringLiteral("VxPersonBez");

    static inline const QString SaleName = QStringLiteral("VxPersGFLQVerkaufBez");
    static inline const QString CountryName = QStringLiteral("VxLandBez");
    static inline const QString PositionName = QStringLiteral("VxEstPosBez");
    static inline const QString LoanName = QStringLiteral("VxPersGFZuPersKreditKrBez");
    static inline const QString LoanBank = QStringLiteral("VxPersGFZuPersKreditKrBank");
    static inline const QString LoanAccount = QStringLiteral("VxPersGFZuPersKreditKrKto");
    static inline const QString LoanAmount = QStringLiteral("VxPersGFZuPersKreditKrBetrag");
    static inline const QString LoanBalance = QStringLiteral("VxPersGFZuPersKreditKrStand");
    static inline const QString LoanQuestion = QStringLiteral(
        "Soll das Darlehen mit der Bezeichnung %1 der aktuellen Beteiligung zugeteilt werden?");

    explicit TFrmVxPersGFonds(QWidget *owner = nullptr);
    ~TFrmVxPersGFonds() override;

    VxPersGFonds *HoldingTable() const { return m_holding; }
    VxPersGFondsLQ *DistributionTable() const { return m_distributions; }
    VxPersGFondsStErg *TaxResultTable() const { return m_taxResults; }
    VxPersGFondsEinzahlung *PaymentTable() const { return m_payments; }
    VxPersGFondsRestwert *ResidualValueTable() const { return m_residuals; }
    VxPersGFondsZuPersKredit *LoanLinkTable() const { return m_loans; }
    CDbTable *PersonList() const { return m_persons; }
    CDbTable *FundList() const { return m_funds; }
    CDbTable *CurrencyList() const { return m_currencies; }
    TFrmBase *FundForm() const { return m_fundForm.data(); }
    TFrmBase *LoanForm() const { return m_loanForm.data(); }
    bool AddLoanMode() const { return m_addLoanMode; }
    int PrintKind() const { return m_printKind; }

    CDataSource *srcVxPersGFonds = nullptr;
    CDataSource *srcVxPersGFondsLQ = nullptr;
    CDataSource *srcVxPersGFondsStErg = nullptr;
    CDataSource *srcVxPersGFondsEinzahlung = nullptr;
    CDataSource *srcVxPersGFondsRestwert = nullptr;
    CDataSource *srcVxPersGFondsZuPersKredit = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcGFonds = nullptr;

    CDbCheckBox *chkFremd = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    CDbLookupComboBox *cboGFonds = nullptr;
    QToolButton *cmdGFondsSuche = nullptr;
    CDbEdit *txtEnde = nullptr;
    CDbCheckBox *chkTeilverkauf = nullptr;
    CDbEdit *txtBeitritt = nullptr;
    CDbEdit *txtBetSumme = nullptr;
    CDbEdit *txtWhrg = nullptr;
    CDbMemo *memoBmrkg = nullptr;
    QTabWidget *pgcPersGFonds = nullptr;
    CDbGrid *grdEinzahlungen = nullptr;
    CDbGrid *grdAusschuettungen = nullptr;
    CDbGrid *grdStErg = nullptr;
    CDbGrid *grdRestwerte = nullptr;
    CDbGrid *grdKredite = nullptr;
    QToolButton *cmdGFEinzHolen = nullptr;
    QToolButton *cmdGFLQHolen = nullptr;
    QToolButton *cmdGFStErgHolen = nullptr;
    QToolButton *cmdGFRWHolen = nullptr;
    QToolButton *tbtnKreditZufuegen = nullptr;
    QToolButton *tbtnKreditEntf = nullptr;
    QToolButton *tbtnKreditAnz = nullptr;

    enum Page : int {
        PagePayments = 0,
        PageDistributions,
        PageTaxResults,
        PageResidualValues,
        PageLoans
    };

    // The published handlers.
    void srcVxPersGFondsStateChange();
    void cmdGFEinzHolenClick();
    void cmdGFLQHolenClick();
    void cmdGFStErgHolenClick();
    void cmdGFRWHolenClick();
    void cmdGFondsSucheClick();
    void tbtnKreditZufuegenClick();
    void tbtnKreditAnzClick();
    void tbtnKreditEntfClick();
    void OpenLoanForm();

    // --- the asset base form ---
    bool OffersLetters() override { return true; }
    bool OffersCommissions() override { return true; }
    void GetLetterObjectTypes(Variant &groups) override;
    CClientDataSet *GetPersonDataSet() override;
    void GetPersonIdFieldName(QString &name) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override;

    // --- the base form ---
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void CalcFields(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;
    void FormCommand(TFrmBase *sender, const QString &command) override;
    // The choice of the document comes first: "Abbruch" leaves nothing to print or export.
    void Print() override;
    void Export(const QString &fileName) override;
    void GetXslName(QString &name) override;
    void GetPrintXml(QString &xml) override;
    void SetPrintKind(int kind) { m_printKind = kind; }

    // The document of the current holding for the print kind; empty while it is edited,
    // without a holding or with nothing to print.
    QString BuildPrintXml();
    VxFundHoldingPrint::Document CollectPrintData();
    void AddLoansSection(const QDomElement &entry);
    void AddYearValuesSection(const QDomElement &entry);
    void AddDistributionsSection(const QDomElement &entry);

private:
    bool HoldingEditing() const;
    // Whether a take-over can run on the current holding, a new one included; the input still
    // pending in the holding's controls is handed to its fields first.
    bool canTakeOver() const;
    bool HoldingEditable() const;
    // Re-sorts a detail by its order columns and keeps the row of the key.
    void resortDetail(CDbTable &detail);
    QList<VxFundHoldingPrint::Loan> collectLoans();
    QList<VxFundHoldingPrint::Distribution> collectDistributions();
    int fundCurrencyId();

    VxPersGFonds *m_holding = nullptr;
    VxPersGFondsLQ *m_distributions = nullptr;
    VxPersGFondsStErg *m_taxResults = nullptr;
    VxPersGFondsEinzahlung *m_payments = nullptr;
    VxPersGFondsRestwert *m_residuals = nullptr;
    VxPersGFondsZuPersKredit *m_loans = nullptr;
    CDbTable *m_persons = nullptr;
    CDbTable *m_funds = nullptr;
    CDbTable *m_countries = nullptr;
    CDbTable *m_positions = nullptr;
    CDbTable *m_currencies = nullptr;
    CDbTable *m_yesNo = nullptr;
    QPointer<TFrmBase> m_fundForm;
    QPointer<TFrmBase> m_loanForm;
    bool m_addLoanMode = false;
    int m_printKind = VxFundHoldingPrint::Nothing;
    bool m_destroying = false;
};
