#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "assets/forms/TFrmVxPersWertpapierDtl.h"

#include <QModelIndex>
#include <QPointer>

#include <map>
#include <memory>

class CDbCheckBox;
class CDbEdit;
class CDbLookupComboBox;
class CDbMemo;
class CDbToolButton;
class CMasterDetailView;
class QToolButton;
class VxPersDepot;
class VxPersWertpapier;
class VxWhrg;

// "Depots": a person's securities depots with their holdings ("Unterdepots", one per security)
// in a two-level master view, the depot's master data beside it and a depot overview as print.
// Holdings are loaded for all shown depots at once (a table of their own, restricted by the
// depots' statement) and are changed only in the holding-details form, which works on this
// form's holding table: meanwhile this form withholds its insert, edit, delete and archive
// rights and keeps the focused row. The focused level decides what the holding buttons offer
// (a depot row: a new holding; a holding row: change, delete, archive) and which record the
// side-bar links refer to.
class TFrmVxPersWertpapier : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersWertpapier");
    static inline const QString BankBez = QStringLiteral("BankBez");
    static inline const QString BankBLZ = QStringLiteral("BankBLZ");
    static inline const QString WPArtBez = QStringLiteral("VxWPArtBez");
    static inline const QString WPName = QStringLiteral("VxWPName");
    static inline const QString KursAnkauf = QStringLiteral("VxWPKursAnkauf");
    static inline const QString KursVerkauf = QStringLiteral("VxWPKursVerkauf");
    static inline const QString KursDatum = QStringLiteral("VxWPKursDatum");
    static inline const QString IntervallBez = QStringLiteral("IntervallBez");
    static inline const QString UmsatzArtBez = QStringLiteral("VxWPUmsatzArtBez");
    static inline const QString PersonStmt = QStringLiteral("Stmt_VxPerson");
    static inline const QString DepotStmt = QStringLiteral("Stmt_VxPersKto");
    static constexpr int DepotAssetType = 13;
    // What the holdings lose while a depot is edited or the details form is open.
    static constexpr quint8 HoldingWrites = 1 | 2 | 4 | 32;

    explicit TFrmVxPersWertpapier(QWidget *owner = nullptr);
    ~TFrmVxPersWertpapier() override;

    VxPersDepot *DepotTable() const { return m_depot; }
    VxPersWertpapier *HoldingTable() const { return m_holdings; }
    CDbTable *TransactionTable() const { return m_transactions; }
    CDbTable *PersonList() const { return m_persons; }
    CDbTable *BankList() const { return m_banks; }
    TFrmVxPersWertpapierDtl *DetailsForm() const { return m_details.data(); }
    quint8 SavedRightFlags() const { return m_savedRights; }

    CDataSource *srcVxPersKto = nullptr;
    CDataSource *srcVxPersWP = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcBank = nullptr;

    CDbLookupComboBox *cboBLZ = nullptr;
    CDbEdit *edtBankBez = nullptr;
    QToolButton *cmdSucheBank = nullptr;
    CDbEdit *edtKtoNr = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    CDbEdit *edtEroeffnung = nullptr;
    CDbMemo *memBemerkungen = nullptr;
    CDbCheckBox *chkFremd = nullptr;
    CMasterDetailView *grdVxPersWPData = nullptr;
    CDbToolButton *tbtnWPInsert = nullptr;
    CDbToolButton *tbtnWPEdit = nullptr;
    CDbToolButton *tbtnWPDelete = nullptr;
    CDbToolButton *tbtnWPArchive = nullptr;
    CDbToolButton *tbtnWPRestore = nullptr;
    QToolButton *tbtnWPAufruf = nullptr;

    // The published handlers.
    void cmdSucheBankClick();
    void tbtnWPAufrufClick();
    void srcVxPersKtoStateChange();
    void grdVxPersWPDataFocusNode(const QModelIndex &previous, const QModelIndex &current);
    bool grdVxPersWPDataBeforeFocusNode(const QModelIndex &node);

    void ShowHoldingDetails();
    void HoldingSecurityChanged(TFrmVxPersWertpapierDtl *sender);
    void HoldingDetailsClosed(TFrmVxPersWertpapierDtl *sender);
    void BindHoldingButtons(CDataSource *source);
    // The level the master view focuses: 0 depot, 1 holding, -1 none.
    int FocusedLevel() const;

    // --- the asset base ---
    void GetLetterFieldValue(const QString &fieldName, Variant &value) override;
    bool OffersLetters() override { return true; }
    bool OffersCommissions() override { return true; }
    void GetLetterObjectTypes(Variant &groups) override;
    CClientDataSet *GetPersonDataSet() override;
    void GetPersonIdFieldName(QString &name) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override;
    CClientDataSet *GetContractDataSet() override;

    // --- the base form ---
    void RightsApplied(bool applied) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterDelete(CClientDataSet &dataSet) override;
    void TransactionCommited(CDbTable &table) override;
    void CalcFields(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;
    void GetPrintXml(QString &xml) override;

private:
    bool DetailsOpen() const { return !m_details.isNull(); }
    bool HasValidRow(const CClientDataSet *dataSet) const;
    void SetHoldingActions(quint8 give, quint8 take);
    void RefreshFocusedRow();
    void CalcHolding();
    void CalcDepot();
    Money ToIndexCurrency(const QString &code, Money amount);

    VxPersDepot *m_depot = nullptr;
    VxPersWertpapier *m_holdings = nullptr;
    CDbTable *m_transactions = nullptr; // the holdings' related table
    CDbTable *m_banks = nullptr;
    CDbTable *m_intervals = nullptr;
    CDbTable *m_kinds = nullptr;
    CDbTable *m_persons = nullptr;
    struct CurrencyRate
    {
        bool convert = false; // not the index currency
        double rate = 0.0;    // at today
        int units = 1;
    };
    std::map<QString, CurrencyRate> m_rates; // by currency code, for the depot totals
    QPointer<TFrmVxPersWertpapierDtl> m_details;
    quint8 m_savedRights = AllRightFlags;
    bool m_destroying = false;
};
