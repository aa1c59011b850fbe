#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "contracts/VxImmoPrint.h"

#include <QPointer>

class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CDbTable;
class CDbToolButton;
class CMasterDetailView;
class QTabWidget;
class QToolButton;
class VxImmobilie;
class VxImmoEAParam;
class VxImmoEinnahmeAusgabe;
class VxPersImmobilie;
class VxPersImmoZuPersKredit;

// "Immobilien": real-estate objects with their master data and depreciation settings, the
// owners' shares, the yearly income, expenses and depreciation with the parameters that
// generate them, and the loans assigned to each share.
//
// The object with its shares, yearly rows, loan links and parameters is one editing unit (the
// asset base form's). Only objects with at least one share of a person the form's person table
// selects are listed: the object statement holds EXISTS over a copy of the shares' statement
// ("Stmt_PersImmo"), which holds EXISTS over a copy of the person statement ("Stmt_VxPerson").
// Both copies are rebuilt before every open of the objects, so each appears once. Inside the
// asset container the form's person is the container's person; on its own the form shows every
// object that has shares, and a query can restrict it to one person.
class TFrmVxPersImmobilie : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersImmobilie");
    static inline const QString LoanFormClass = QStringLiteral("TFrmVxPersKredit");
    static inline const QString CurrencyFormClass = QStringLiteral("TFrmVxWhrg");
    static inline const QString ScenarioFormClass = QStringLiteral("TFrmVxImmoAfaSzen");
    static inline const QString OwnerName = QStringLiteral("VxPersImmoPersBez");
    static inline const QString OwnUseName = QStringLiteral("VxPersImmoEigenBez");
    static inline const QString ParamKindName = QStringLiteral("VxImmoEAParamArtBez");
    static inline const QString PersonRestrict = QStringLiteral("VxImmoPersRestrict");
    static inline const QString LoanName = QStringLiteral("VxPersImmoZuPersKreditKrBez");
    static inline const QString LoanBank = QStringLiteral("VxPersImmoZuPersKreditKrBank");
    static inline const QString LoanAccount = QStringLiteral("VxPersImmoZuPersKreditKrKto");
    static inline const QString LoanAmount = QStringLiteral("VxPersImmoZuPersKreditKrBetrag");
    static inline const QString LoanBalance = QStringLiteral("VxPersImmoZuPersKreditKrStand");
    static inline const QString SharesStmtName = QStringLiteral("Stmt_PersImmo");
    static inline const QString ObjectAlias = QStringLiteral("t1");
    static inline const QString SharesAlias = QStringLiteral("t1a");
    static inline const QString ShareIdsLiteral = QStringLiteral("Val_VxPersImmoId");
    static inline const QString LoanQuestion =
        QStringLiteral("Soll das Darlehen mit der Bezeichnung %1 der aktuellen "
                       "Immobilienbeteiligung zugeteilt werden?");
    // "Generieren / Aktualisieren" with parameter rows that lack a year: one line per row.
    static inline const QString ParamLeftOutText =
        QStringLiteral("Aus dieser Parameterzeile wurde nichts generiert, denn sie braucht "
                       "„Von“ und „Bis“:\n%1");
    static inline const QString ParamsLeftOutText =
        QStringLiteral("Aus diesen Parameterzeilen wurde nichts generiert, denn sie brauchen "
                       "„Von“ und „Bis“:\n%1");
    static inline const QString ParamRowText = QStringLiteral("%1, Von %2, Bis %3, Wert %4");

    explicit TFrmVxPersImmobilie(QWidget *owner = nullptr);
    ~TFrmVxPersImmobilie() override;

    VxImmobilie *ObjectTable() const { return m_object; }
    VxPersImmobilie *OwnerTable() const { return m_owners; }
    VxImmoEinnahmeAusgabe *YearTable() const { return m_years; }
    VxImmoEAParam *ParamTable() const { return m_params; }
    VxPersImmoZuPersKredit *LoanLinkTable() const { return m_links; }
    CDbTable *PersonTable() const { return m_person; }
    CDbTable *PersonList() const { return m_persons; }
    CDbTable *CurrencyList() const { return m_currencies; }
    CDbTable *ScenarioList() const { return m_scenarios; }
    TFrmBase *LoanForm() const { return m_loanForm.data(); }
    TFrmBase *CurrencyForm() const { return m_currencyForm.data(); }
    TFrmBase *ScenarioForm() const { return m_scenarioForm.data(); }
    bool AddLoanFlag() const { return m_addLoan; }
    bool PersonRestriction() const { return m_personRestricted; }
    // Not inside the asset container.
    bool Standalone() const;
    // The person new shares are given to; 0 when that table has no current row.
    int PersonForNewShares() const;

    CDataSource *srcImmo = nullptr;
    CDataSource *srcPersImmo = nullptr;
    CDataSource *srcImmoEA = nullptr;
    CDataSource *srcImmoEAParam = nullptr;
    CDataSource *srcPersImmoZuKr = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcWhrg = nullptr;
    CDataSource *srcImmoArt = nullptr;
    CDataSource *srcRisikoklasse = nullptr;
    CDataSource *srcImmoAfaSzenario = nullptr;

    CDbLookupComboBox *cboEigentuemer = nullptr;
    CDbEdit *txtBez = nullptr;
    CDbLookupComboBox *cboArt = nullptr;
    CDbEdit *txtBaujahr = nullptr;
    CDbLookupComboBox *cboWhrg = nullptr;
    QToolButton *cmdWhrgSuche = nullptr;
    CDbEdit *txtKaufpreis = nullptr;
    CDbEdit *txtWert = nullptr;
    CDbLookupComboBox *cboRisikoklasse = nullptr;
    CDbEdit *txtGrundstFlaeche = nullptr;
    CDbEdit *txtWohnflaeche = nullptr;
    CDbEdit *txtVermietFlaeche = nullptr;
    CDbMemo *memoBmrkg = nullptr;
    CDbLookupComboBox *cboSzenario = nullptr;
    QToolButton *cmdSzenSuche = nullptr;
    CDbEdit *txtAfaGrundlage = nullptr;
    CDbEdit *txtAfaBeginn = nullptr;
    CDbEdit *txtAfaEnde = nullptr;
    QTabWidget *pgcImmo = nullptr;
    CDbGrid *grdImmoEigentuemer = nullptr;
    CDbGrid *grdImmoEA = nullptr;
    QToolButton *cmdImmoEAAkt = nullptr;
    CDbGrid *grdImmoEAParam = nullptr;
    CMasterDetailView *grdVxPersImmoKredite = nullptr;
    QToolButton *tbtnKreditZufuegen = nullptr;
    CDbToolButton *tbtnKreditEntf = nullptr;
    QToolButton *tbtnKreditAnz = nullptr;

    enum Page : int { PageOwners = 0, PageIncomeExpenses, PageLoans };

    // The published handlers.
    void srcImmoStateChange();
    void srcPersImmoStateChange();
    // Whether the focus may move to the node; updates the loan buttons.
    bool grdVxPersImmoKrediteBeforeFocusNode(const QModelIndex &node);
    void grdImmoEigentuemerEditButtonClick();
    void cmdWhrgSucheClick();
    void cmdSzenSucheClick();
    void tbtnKreditZufuegenClick();
    void tbtnKreditAnzClick();
    void cmdImmoEAAktClick();
    // The line of the two texts above naming the parameter row (its record number).
    QString ParamRowDescription(int row) const;

    void ShowLoans();
    // The loan links of every loaded share: IN (their ids), or = 0 without shares; reopened.
    void RestrictLoanLinks();
    // The two sub-statements of the object statement, rebuilt from the shares' statement and
    // the form's person.
    void RebuildObjectRestriction();

    // --- the asset base form ---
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
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void CalcFields(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;
    void GetPrintXml(QString &xml) override;
    void InitQuery(CDbTable &table) override;
    void PostQuery(CDbTable &table) override;
    void AfterPostQuery(CDbTable &table) override;
    void AfterCancelQuery(CDbTable &table) override;

    // The print data of the current object and share; false when nothing is to be printed
    // (no object, the object being edited, or no shares).
    bool CollectPrintData(ImmoPrint::Data &data);

protected:
    void UnitDetailJoined(CDbTable &detail, bool masterInserted) override;
    void UnitCommitted() override;

private:
    bool ObjectEditing() const;
    bool HasShares() const;
    void setLinkRights(bool allowed);
    void updateLoanButtons();
    void bindOwnerCombo(bool query);
    void takePick(CDbTable *picked, const QString &key, CDbTable *list, const QString &column);

    VxImmobilie *m_object = nullptr;
    VxPersImmobilie *m_owners = nullptr;
    VxImmoEinnahmeAusgabe *m_years = nullptr;
    VxImmoEAParam *m_params = nullptr;
    VxPersImmoZuPersKredit *m_links = nullptr;
    CDbTable *m_person = nullptr;
    CDbTable *m_persons = nullptr;
    CDbTable *m_currencies = nullptr;
    CDbTable *m_kinds = nullptr;
    CDbTable *m_eaKinds = nullptr;
    CDbTable *m_riskClasses = nullptr;
    CDbTable *m_yesNo = nullptr;
    CDbTable *m_scenarios = nullptr;
    QPointer<TFrmBase> m_loanForm;
    QPointer<TFrmBase> m_currencyForm;
    QPointer<TFrmBase> m_scenarioForm;
    bool m_addLoan = false;
    bool m_personRestricted = false;
    bool m_linksEditable = false; // the unit is edited and has shares
    bool m_destroying = false;
};
