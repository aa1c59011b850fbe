#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"

#include <QPointer>

class CDbEdit;
class CDbLookupComboBox;
class CDbMemo;
class CDbTable;
class QButtonGroup;
class QLabel;
class QRadioButton;
class QToolButton;
class VxPersFreistellung;

// "Freistellungsaufträge": a person's tax exemption orders, each with a financial institution
// (type 0, a bank) or an insurance company (type 1). The type decides which institute box is
// shown; "..." searches a bank for a bank order being edited, or opens the insurance-company
// form for an insurance order (in any state), whose company is taken over when that form is
// accepted while the order is edited. Counts as asset type 6 for the side-bar links; no letters
// and no commissions.
class TFrmVxPersFreistellung : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersFreistellung");
    static inline const QString CompanyFormClass = QStringLiteral("TFrmVxVersGes");
    static inline const QString PersonBez = QStringLiteral("PersonBez");
    static constexpr int AssetType = 6;

    explicit TFrmVxPersFreistellung(QWidget *owner = nullptr);
    ~TFrmVxPersFreistellung() override;

    VxPersFreistellung *OrderTable() const { return m_orders; }
    CDbTable *PersonTable() const { return m_persons; }
    CDbTable *BankTable() const { return m_banks; }
    CDbTable *CompanyTable() const { return m_companies; }
    TFrmBase *CompanyForm() const { return m_companyForm.data(); }

    CDataSource *srcPerson = nullptr;
    CDataSource *srcBank = nullptr;
    CDataSource *srcVersGes = nullptr;
    CDataSource *srcFreistellung = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    QButtonGroup *rdbFreistellungTyp = nullptr;
    QRadioButton *rdbFinanzinstitut = nullptr;
    QRadioButton *rdbVersicherung = nullptr;
    CDbLookupComboBox *cboBank = nullptr;
    CDbEdit *txtInstBez = nullptr;
    QToolButton *cmdBankSuchen = nullptr;
    CDbLookupComboBox *cboVersGes = nullptr;
    QLabel *lblBetrag = nullptr;
    CDbEdit *txtBetrag = nullptr;
    CDbEdit *txtVon = nullptr;
    CDbEdit *txtBis = nullptr;
    CDbMemo *memoBmrkg = nullptr;

    void srcFreistellungDataChange();
    void rdbFreistellungTypChange(int type);
    void cmdBankSuchenClick();

    CClientDataSet *GetPersonDataSet() override;
    void GetPersonIdFieldName(QString &name) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override { return AssetType; }

    void AfterInsert(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;

private:
    bool OrderEdited() const;
    void showType();

    VxPersFreistellung *m_orders = nullptr;
    CDbTable *m_persons = nullptr;
    CDbTable *m_banks = nullptr;
    CDbTable *m_companies = nullptr;
    QPointer<TFrmBase> m_companyForm;
    bool m_destroying = false;
};
