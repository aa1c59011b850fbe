#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"

#include <QDomElement>
#include <QPointer>

#include <functional>

class CDbCheckBox;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CDbTable;
class QTabWidget;
class QToolButton;
class VxPersVersicherung;
class VxPersVersicherungAusz;
class VxPersVersicherungRKW;
class VxPersVersicherungRisiko;
class VxPersVersZuPersKredit;

// "Versicherungen": a customer's insurance contracts with holder and beneficiary, company,
// kind, policy data, premiums and taxation, and on tabs the covered risks, payouts, surrender
// values, linked loans and the kind's additional details.
//
// A contract with its payouts, loan links, risks and surrender values is one editing unit (the
// asset base form's): saved or discarded together by posting or cancelling the contract. While
// it is edited the risks are not inserted by hand (they come from the kind, "Risiken
// aktualisieren"). Saving a contract whose kind is not capital-funded deletes its payouts, loan
// links and surrender values in the same transaction. The form shows only contracts of the
// persons in its holder list.
//
// The kind, currency, interval and tax position a contract shows are looked up by the
// contract's own keys, never taken from a list's cursor.
class TFrmVxPersVersicherung : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersVersicherung");
    static inline const QString LoanFormClass = QStringLiteral("TFrmVxPersKredit");
    static inline const QString CompanyFormClass = QStringLiteral("TFrmVxVersGes");
    static inline const QString CurrencyFormClass = QStringLiteral("TFrmVxWhrg");
    static inline const QString PersonFormClass = QStringLiteral("TFrmVxPerson");
    static inline const QString HolderName = QStringLiteral("Person");
    static inline const QString BeneficiaryName = QStringLiteral("PersonBerechtigt");
    static inline const QString CompanyName = QStringLiteral("VxPersVersGesBez");
    static inline const QString KindName = QStringLiteral("VxPersVersArtBez");
    static inline const QString IntervalName = QStringLiteral("VxPersVersBeitragIntBez");
    static inline const QString PayoutTaxFreeName = QStringLiteral("VxPersVersAuszSteuerfreiBez");
    static inline const QString LoanName = QStringLiteral("VxPersVersZuPersKreditKrBez");
    static inline const QString LoanBank = QStringLiteral("VxPersVersZuPersKreditKrBank");
    static inline const QString LoanAccount = QStringLiteral("VxPersVersZuPersKreditKrKto");
    static inline const QString LoanAmount = QStringLiteral("VxPersVersZuPersKreditKrBetrag");
    static inline const QString LoanBalance = QStringLiteral("VxPersVersZuPersKreditKrStand");
    static inline const QString RiskUnitName = QStringLiteral("VxPersVersRisikoEinheitBez");
    static inline const QString RiskChangeUnitName =
        QStringLiteral("VxPersVersRisikoEinheitAendBez");
    static inline const QString RiskUnlimitedName = QStringLiteral("VxPersVersRisikoGesamtBez");
    static inline const QString RiskCoveredName = QStringLiteral("VxPersVersRisikoAbgesichertBez");
    static inline const QString RiskIntervalName = QStringLiteral("VxVersRiskoIntervallBez");
    static inline const QString LoanQuestion = QStringLiteral(
        "Soll das Darlehen mit der Bezeichnung %1 der aktuellen Versicherung zugeteilt werden?");
    static inline const QString PrintCaption = QStringLiteral("Versicherung");

    explicit TFrmVxPersVersicherung(QWidget *owner = nullptr);
    ~TFrmVxPersVersicherung() override;

    VxPersVersicherung *ContractTable() const { return m_contract; }
    VxPersVersicherungAusz *PayoutTable() const { return m_payouts; }
    VxPersVersZuPersKredit *LoanLinkTable() const { return m_loans; }
    VxPersVersicherungRisiko *RiskTable() const { return m_risks; }
    VxPersVersicherungRKW *SurrenderValueTable() const { return m_surrender; }
    CDbTable *AdditionalInfoTable() const { return m_additional; }
    CDbTable *HolderList() const { return m_holders; }
    CDbTable *BeneficiaryList() const { return m_beneficiaries; }
    CDbTable *CurrencyList() const { return m_currencies; }
    CDbTable *KindList() const { return m_kinds; }
    CDbTable *CompanyList() const { return m_companies; }
    TFrmBase *LoanForm() const { return m_loanForm.data(); }
    TFrmBase *CompanyForm() const { return m_companyForm.data(); }
    TFrmBase *CurrencyForm() const { return m_currencyForm.data(); }
    bool AddLoanFlag() const { return m_addLoan; }

    CDataSource *srcPersVersicherung = nullptr;
    CDataSource *srcPersVersicherungAusz = nullptr;
    CDataSource *srcPersVersicherungZusatz = nullptr;
    CDataSource *srcPersVersZuKredit = nullptr;
    CDataSource *srcPersVersRisiko = nullptr;
    CDataSource *srcPersVersRKW = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcPersBerechtigt = nullptr;
    CDataSource *srcVersArt = nullptr;
    CDataSource *srcVersGes = nullptr;
    CDataSource *srcWhrg = nullptr;
    CDataSource *srcIntervall = nullptr;
    CDataSource *srcRisikoklasse = nullptr;
    CDataSource *srcEstPos = nullptr;

    CDbCheckBox *chkPersVersFremdvertrag = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    QToolButton *cmdPersVersBerechtigtSuche = nullptr;
    CDbLookupComboBox *cboPersBerechtigt = nullptr;
    QToolButton *cmdVersGesSuche = nullptr;
    CDbLookupComboBox *cboVersGes = nullptr;
    CDbLookupComboBox *cboVersArt = nullptr;
    CDbEdit *txtVersNr = nullptr;
    CDbMemo *memoVersBmrkg = nullptr;
    CDbEdit *txtBeginn = nullptr;
    CDbEdit *txtEnde = nullptr;
    QToolButton *cmdWhrgSuche = nullptr;
    CDbLookupComboBox *cboWhrg = nullptr;
    CDbEdit *txtVersSumme = nullptr;
    CDbEdit *txtWert = nullptr;
    CDbEdit *txtWertVom = nullptr;
    CDbEdit *txtTarif = nullptr;
    CDbLookupComboBox *cboRisikoklasse = nullptr;
    QTabWidget *pgcPersVersicherung = nullptr;
    CDbEdit *txtBeitrag = nullptr;
    CDbEdit *txtBeitragSpar = nullptr;
    CDbEdit *txtBeitragBrutto = nullptr;
    CDbEdit *txtBeitragNetto = nullptr;
    CDbEdit *txtBeitragDyn = nullptr;
    CDbEdit *txtBeitragSparDyn = nullptr;
    CDbEdit *txtBeitragBis = nullptr;
    CDbLookupComboBox *cboBetragIntervall = nullptr;
    CDbCheckBox *chkRentenvertrag = nullptr;
    CDbEdit *txtBeitragStl = nullptr;
    CDbLookupComboBox *cboEstPosBeitrag = nullptr;
    CDbCheckBox *chkSteuerPausch = nullptr;
    CDbEdit *txtPauschalsatz = nullptr;
    CDbEdit *txtPauschGrenze = nullptr;
    QToolButton *cmdPersVersRisikoRefresh = nullptr;
    CDbGrid *grdPersVersRisiko = nullptr;
    QToolButton *cmdPersVersAuszGen = nullptr;
    CDbGrid *grdVersAusz = nullptr;
    CDbGrid *grdVersRKW = nullptr;
    QToolButton *tbtnKreditZufuegen = nullptr;
    QToolButton *tbtnKreditEntf = nullptr;
    QToolButton *tbtnKreditAnz = nullptr;
    CDbGrid *grdPersVersicherungKredite = nullptr;
    CDbGrid *grdVersZusatz = nullptr;

    // Tab indexes of the page control.
    enum Page : int {
        PagePremiums = 0,
        PageTaxation,
        PageRisks,
        PagePayouts,
        PageSurrenderValues,
        PageLoans,
        PageAdditional
    };

    // Whether the contract counts as capital-funded for the tabs (its kind's flag; no kind row,
    // a flag not set, or query mode: yes).
    bool ContractCapitalFunded() const;

    // The published handlers.
    void srcPersVersicherungStateChange();
    void srcPersVersicherungDataChange();
    void chkSteuerPauschClick();
    void cmdPersVersAuszGenClick();
    void tbtnKreditZufuegenClick();
    void tbtnKreditAnzClick();
    void tbtnKreditEntfClick();
    void cmdVersGesSucheClick();
    void cmdWhrgSucheClick();
    void cmdPersVersBerechtigtSucheClick();
    void cmdPersVersRisikoRefreshClick();

    void ShowLoans();
    void DeletePayouts();
    void DeleteLoanLinks();
    void DeleteSurrenderValues();
    // Appends the payouts of a plan to the current contract (see PayoutPlanDates); inside the
    // contract's edit they are saved with it, otherwise each at once. The number appended.
    int AddPayoutPlan(const QDate &from, const QDate &to, int intervalId, Money amount,
                      Money taxableAmount, bool halfIncome);

    // --- the asset base form ---
    bool OffersLetters() override { return true; }
    bool OffersCommissions() override { return true; }
    void GetLetterObjectTypes(Variant &groups) override;
    void GetCommissionProposal(int contractId, int commissionKind, Money &baseAmount,
                               double &rate) override;
    CClientDataSet *GetPersonDataSet() override;
    void GetPersonIdFieldName(QString &name) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override;

    // --- the base form ---
    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void CalcFields(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;
    void GetPrintXml(QString &xml) override;

    // The print document of the current contract; empty while it is edited or without one.
    QString BuildPrintXml();
    void AddRisksSection(const QDomElement &entry);
    void AddPayoutsSection(const QDomElement &entry);
    void AddSurrenderValuesSection(const QDomElement &entry);
    void AddLoansSection(const QDomElement &entry);
    void AddAdditionalInfoSection(const QDomElement &entry);

private:
    bool ContractEditing() const;
    bool ContractEditable() const;
    void setRiskInsertAllowed(bool allowed);
    void takeHolderFromList(bool inserted);
    // The contract's currency code when it has a currency the list knows; empty otherwise.
    QString currencyCode() const;
    QString withCurrency(const QString &amount) const;
    // A table's rows walked for a print section: the current row restored and the controls
    // enabled again afterwards, also when writing fails.
    void walkRows(CDbTable &table, const std::function<void()> &row);

    VxPersVersicherung *m_contract = nullptr;
    VxPersVersicherungAusz *m_payouts = nullptr;
    VxPersVersZuPersKredit *m_loans = nullptr;
    VxPersVersicherungRisiko *m_risks = nullptr;
    VxPersVersicherungRKW *m_surrender = nullptr;
    CDbTable *m_additional = nullptr;
    CDbTable *m_holders = nullptr;
    CDbTable *m_beneficiaries = nullptr;
    CDbTable *m_currencies = nullptr;
    CDbTable *m_intervals = nullptr;
    CDbTable *m_kinds = nullptr;
    CDbTable *m_companies = nullptr;
    CDbTable *m_riskClasses = nullptr;
    CDbTable *m_taxPositions = nullptr;
    CDbTable *m_yesNo1 = nullptr;
    CDbTable *m_yesNo2 = nullptr;
    CDbTable *m_yesNo3 = nullptr;
    CDbTable *m_units1 = nullptr;
    CDbTable *m_units2 = nullptr;
    QPointer<TFrmBase> m_loanForm;
    QPointer<TFrmBase> m_companyForm;
    QPointer<TFrmBase> m_currencyForm;
    bool m_addLoan = false;
    bool m_destroying = false;
    quint8 m_riskRightsBeforeUnit = 0;
    bool m_riskInsertTaken = false;
};
