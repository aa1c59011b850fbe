/*
 * Declares the building-society contract form, derived from the account-asset base form. It
 * exposes its four tables through read-only accessors and publishes its data sources and editor
 * controls as public members. It answers the base form's questions about letters, commissions, the
 * contract id field, asset type and contract currency. It reacts to dataset events and to a child
 * form closing, and holds the loan form it opened in a guarded pointer together with an account
 * id.
 */
#pragma once

#include "assets/forms/TFrmVxPersKtoAnlage.h"

class CDbGrid;
class CDbMemo;
class QTabWidget;
class QToolButton;
class VxPersBSV;
class VxPersBSVKto;
class VxPersBSVUmsatz;
class VxPersKredit;

// "Bausparverträge": a person's building-society contracts. One record is a contract account
// carrying its contract's columns; the contract and its transactions are edited with it as one
// unit. A loan of the person can be marked as the contract's building-society loan: it is picked
// through the loan form and shown converted into the contract's currency.
class TFrmVxPersBSV : public TFrmVxPersKtoAnlage
{
    Q_OBJECT
public:
    // A static inline const member has one definition shared by every translation unit that
    // includes this header, so no separate out-of-class definition is needed for any of these six
    // strings.
    static inline const QString FormClass = QStringLiteral("TFrmVxPersBSV");
    static inline const QString LoanFormClass = QStringLiteral("TFrmVxPersKredit");
    static inline const QString LoanBank = QStringLiteral("VxPersBSVKreditBank");
    static inline const QString LoanAccountNumber = QStringLiteral("VxPersBSVKreditKto");
    static inline const QString LoanAmount = QStringLiteral("VxPersBSVKreditBetragWhrg");
    static inline const QString LoanBalance = QStringLiteral("VxPersBSVKreditStandWhrg");

    explicit TFrmVxPersBSV(QWidget *owner = nullptr);
    ~TFrmVxPersBSV() override;

    VxPersBSVKto *ContractAccountTable() const { return m_account; }
    VxPersBSV *BSVTable() const { return m_contract; }
    VxPersBSVUmsatz *BSVTransactionTable() const { return m_txns; }
    VxPersKredit *LoanTable() const { return m_loan; }
    // data() on a QPointer yields null once the loan form has been destroyed, so callers get null
    // rather than a dangling pointer after that form goes away.
    TFrmBase *LoanForm() const { return m_loanForm.data(); }

    // Every data source starts as null and stays so until the form's constructor creates it, so
    // nothing may touch these members earlier.
    CDataSource *srcPerson = nullptr;
    CDataSource *srcBank = nullptr;
    CDataSource *srcRisikoklasse = nullptr;
    CDataSource *srcWhrg = nullptr;
    CDataSource *srcIntervall = nullptr;
    CDataSource *srcBSVKto = nullptr;
    CDataSource *srcBSV = nullptr;
    CDataSource *srcBSVUmsatz = nullptr;
    CDataSource *srcBSVKredit = nullptr;

    // Editor controls are null until the form builds them, and code that uses them must run after
    // that point.
    CDbLookupComboBox *cboPerson = nullptr;
    CDbEdit *txtKtoNr = nullptr;
    CDbLookupComboBox *cboBLZ = nullptr;
    CDbEdit *txtBankBez = nullptr;
    QToolButton *cmdBankSuche = nullptr;
    CDbEdit *txtEroeffnung = nullptr;
    CDbLookupComboBox *cboRisikoklasse = nullptr;
    CDbLookupComboBox *cboWhrg = nullptr;
    QToolButton *cmdWhrgSuche = nullptr;
    CDbEdit *txtZugeteiltAm = nullptr;
    CDbEdit *txtHabensatz = nullptr;
    CDbEdit *txtSollsatz = nullptr;
    CDbEdit *txtSumme = nullptr;
    CDbEdit *txtAnsparsumme = nullptr;
    CDbEdit *txtBesparungPrz = nullptr;
    CDbEdit *txtTarif = nullptr;
    CDbMemo *memoBmrkg = nullptr;
    CDbCheckBox *chkGenZins = nullptr;
    CDbCheckBox *chkFremdvertrag = nullptr;
    CDbCheckBox *chkGenSparumsaetze = nullptr;
    CDbEdit *txtSpardatum = nullptr;
    CDbEdit *txtSparbetrag = nullptr;
    CDbLookupComboBox *cboSparIntervall = nullptr;
    QTabWidget *pgBSV = nullptr;
    CDbGrid *grdUmsatz = nullptr;
    QToolButton *tbtnBSVKreditZufuegen = nullptr;
    QToolButton *tbtnBSVKreditEntf = nullptr;
    QToolButton *tbtnBSVKreditAnz = nullptr;
    CDbGrid *grdKredit = nullptr;

    // Handlers for the source's state change and the three loan tool buttons; they are public
    // members, so the form can connect them directly.
    void srcBSVKtoStateChange();
    void UpdateLoanButtons();
    void tbtnBSVKreditZufuegenClick();
    void tbtnBSVKreditEntfClick();
    void tbtnBSVKreditAnzClick();

    // --- answers to the asset base form ---
    bool OffersLetters() override { return true; }
    // Both answers are constant and do not depend on the current record.
    bool OffersCommissions() override { return true; }
    void GetLetterObjectTypes(Variant &groups) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override;

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void CalcFields(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;

protected:
    // The contract's currency id is read and written here for the base form, which decides when
    // these are called.
    int ContractCurrencyId() const override;
    void SetContractCurrencyId(int currencyId) override;

private:
    void buildControls();
    int currentPersonId() const;
    int accountId() const;
    void refreshLoan();
    void takeOverLoan(TFrmBase *child);

    VxPersBSVKto *m_account = nullptr;
    VxPersBSV *m_contract = nullptr;
    VxPersBSVUmsatz *m_txns = nullptr;
    VxPersKredit *m_loan = nullptr;
    CDbTable *m_risks = nullptr;
    CDbTable *m_intervals = nullptr;
    // A QPointer clears itself when the referenced form is deleted, so a loan form closed by the
    // user never leaves a dangling pointer here.
    QPointer<TFrmBase> m_loanForm;
    // Starts at 0 until a value is stored.
    int m_pickAccountId = 0;
};
