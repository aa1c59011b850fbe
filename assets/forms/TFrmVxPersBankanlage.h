/*
 * Declares the bank-deposit form on top of the account-asset form. Four table objects (deposit
 * account, deposit, rate periods, transactions) are held in private fields and handed out
 * read-only through the accessors; four more lists feed the lookup combos. Public data sources
 * bind those tables and lists to the public controls. Every pointer field starts out null. The
 * overrides answer the asset base form's questions about letters, commissions, contract id field
 * and asset type, and read or write the contract currency.
 */
#pragma once

#include "assets/forms/TFrmVxPersKtoAnlage.h"

class CDbGrid;
class CDbMemo;
class QToolButton;
class VxPersBankanlage;
class VxPersBankanlageKond;
class VxPersBankanlageKto;
class VxPersBankanlageUmsatz;

// "Bankanlagen": a person's bank deposits. One record is a deposit account carrying its deposit's
// columns; the deposit, its interest-rate periods and its transactions are edited with it as one
// unit. The deposit books its due rows whenever it becomes current and after the commit.
class TFrmVxPersBankanlage : public TFrmVxPersKtoAnlage
{
    Q_OBJECT
public:
    // The class name as a string constant.
    static inline const QString FormClass = QStringLiteral("TFrmVxPersBankanlage");

    explicit TFrmVxPersBankanlage(QWidget *owner = nullptr);
    ~TFrmVxPersBankanlage() override;

    // Each accessor returns the matching private table pointer and is null while that field is
    // unset.
    VxPersBankanlageKto *DepositAccountTable() const { return m_account; }
    VxPersBankanlage *DepositTable() const { return m_deposit; }
    VxPersBankanlageUmsatz *DepositTransactionTable() const { return m_txns; }
    VxPersBankanlageKond *RateTable() const { return m_rates; }

    // Each source binds one table or lookup list below to the controls that show it.
    CDataSource *srcPerson = nullptr;
    CDataSource *srcBankanlageArt = nullptr;
    CDataSource *srcBank = nullptr;
    CDataSource *srcRisikoklasse = nullptr;
    CDataSource *srcWhrg = nullptr;
    CDataSource *srcIntervallSpar = nullptr;
    CDataSource *srcIntervallZins = nullptr;
    CDataSource *srcBankanlageKto = nullptr;
    CDataSource *srcBankanlage = nullptr;
    CDataSource *srcBankanlageUmsatz = nullptr;
    CDataSource *srcBankanlageKond = nullptr;

    // Data-aware controls: each one is bound to a field of one of the sources above.
    CDbLookupComboBox *cboPerson = nullptr;
    CDbEdit *txtKtoNr = nullptr;
    CDbLookupComboBox *cboBLZ = nullptr;
    CDbEdit *txtBankBez = nullptr;
    QToolButton *cmdBankSuche = nullptr;
    CDbEdit *txtEroeffnung = nullptr;
    CDbEdit *txtFaellig = nullptr;
    CDbLookupComboBox *cboRisikoklasse = nullptr;
    CDbLookupComboBox *cboArt = nullptr;
    CDbLookupComboBox *cboWhrg = nullptr;
    QToolButton *cmdWhrgSuche = nullptr;
    CDbMemo *memoBmrkg = nullptr;
    CDbCheckBox *chkFremdvertrag = nullptr;
    CDbEdit *txtSpardatum = nullptr;
    CDbEdit *txtSparbetrag = nullptr;
    CDbLookupComboBox *cboSparIntervall = nullptr;
    CDbEdit *txtZielsumme = nullptr;
    CDbCheckBox *chkGenUmsaetze = nullptr;
    CDbEdit *txtZinsdatum = nullptr;
    CDbLookupComboBox *cboZinszhlg = nullptr;
    CDbGrid *grdKond = nullptr;
    CDbGrid *grdUmsatz = nullptr;

    void srcBankanlageKtoStateChange();

    // --- answers to the asset base form ---
    bool OffersLetters() override { return true; }
    bool OffersCommissions() override { return true; }
    void GetLetterObjectTypes(Variant &groups) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override;

    void AfterPost(CClientDataSet &dataSet) override;

protected:
    // Lets the asset base form read and set the currency of the deposit contract.
    int ContractCurrencyId() const override;
    void SetContractCurrencyId(int currencyId) override;

private:
    void buildControls();

    // The four edited tables, returned by the public accessors.
    VxPersBankanlageKto *m_account = nullptr;
    VxPersBankanlage *m_deposit = nullptr;
    VxPersBankanlageUmsatz *m_txns = nullptr;
    VxPersBankanlageKond *m_rates = nullptr;
    // Lookup lists behind the kind, risk-class and interval combos.
    CDbTable *m_kinds = nullptr;
    CDbTable *m_risks = nullptr;
    CDbTable *m_savingsIntervals = nullptr;
    CDbTable *m_interestIntervals = nullptr;
};
