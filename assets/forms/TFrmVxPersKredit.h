#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "persons/forms/TFrmVxBankSuche.h"

#include <QDomElement>
#include <QPointer>

#include <functional>
#include <optional>

class CDbCheckBox;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CDbToolButton;
class QTabWidget;
class QToolButton;
class VxPersKredit;
class VxPersKreditKto;
class VxPersKreditTilgung;
class VxPersKreditUmsatz;
class VxPersKreditZhlgKond;

// What the enabling rules of the loan form look at.
struct LoanFormState
{
    bool accountEditing = false; // the account row is in edit or insert state
    bool queryMode = false;      // the account table is searched by example
    int scheduleRecNo = 0;       // the schedule's current row number; 0 without one
    bool scheduleEditing = false;
};

// What they decide.
struct LoanFormEnabling
{
    bool detailsWritable = false; // grids of conditions, schedule and collaterals; "Hinzufügen"
                                  // and deleting repayment vehicles
    bool planButtons = false;     // generate and delete the payment plan
    bool planFromRow = false;     // generate from the marked schedule row
    bool loanFieldsOnAccount = false; // the seven loan controls search the account's columns

    bool operator==(const LoanFormEnabling &) const = default;
};

LoanFormEnabling LoanFormRules(const LoanFormState &state);

// "Kredite": a person's loans. One record is a loan account (VxPersKreditKto, alias "t1") that
// carries the columns of its loan (VxPersKredit, inner join "t2"), so the overview, the print
// and the search work on account rows; the loan itself is edited in its own table and the
// account row is read again after the post. Account, loan, payment conditions, payment plan,
// repayment vehicles and collaterals are one editing unit of the asset base form.
//
// Other forms pick a loan through it: they open it by class name, restrict it with
// ShowPersonContracts (person, loan), and read VxPersKreditId and VxPersKreditBez of the current
// row of its current data set when it is accepted.
class TFrmVxPersKredit : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersKredit");
    static inline const QString CurrencyFormClass = QStringLiteral("TFrmVxWhrg");
    static inline const QString OverviewFormClass = QStringLiteral("TFrmVxPersAnlagen");
    static inline const QString AccountAlias = QStringLiteral("t1");
    static inline const QString LoanAlias = QStringLiteral("t2");

    explicit TFrmVxPersKredit(QWidget *owner = nullptr);
    ~TFrmVxPersKredit() override;

    // The bank search the "..." button runs; tests put their own answer in its place.
    using BankPicker = std::function<std::optional<VxBankChoice>()>;
    static void SetBankPicker(BankPicker picker);

    VxPersKreditKto *AccountTable() const { return m_account; }
    VxPersKredit *LoanTable() const { return m_loan; }
    VxPersKreditZhlgKond *ConditionTable() const { return m_conditions; }
    VxPersKreditUmsatz *ScheduleTable() const { return m_schedule; }
    VxPersKreditTilgung *VehicleTable() const { return m_vehicles; }
    CDbTable *CollateralTable() const { return m_collaterals; }
    CDbTable *PersonList() const { return m_persons; }
    CDbTable *CurrencyList() const { return m_whrg; }
    CDbTable *LoanTypeList() const { return m_types; }
    CDbTable *BankList() const { return m_banks; }
    TFrmBase *CurrencyForm() const { return m_currencyForm.data(); }
    TFrmBase *OverviewForm() const { return m_overviewForm.data(); }

    CDataSource *srcPersKreditKto = nullptr;
    CDataSource *srcPersKredit = nullptr;
    CDataSource *srcPersKreditUmsatz = nullptr;
    CDataSource *srcPersKreditZhlgKond = nullptr;
    CDataSource *srcKreditTilgung = nullptr;
    CDataSource *srcPersKreditSich = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcKreditTyp = nullptr;
    CDataSource *srcBank = nullptr;
    CDataSource *srcWhrg = nullptr;
    CDataSource *srcIntervallZins = nullptr;
    CDataSource *srcIntervallZahlweise = nullptr;
    CDataSource *srcTrueFalse = nullptr;

    CDbCheckBox *chkFremdvertrag = nullptr;
    CDbLookupComboBox *cboPersKreditKtoPerson = nullptr;
    CDbEdit *txtPersKreditKNSonst = nullptr;
    CDbEdit *txtPersKreditBez = nullptr;
    CDbLookupComboBox *cboPersKreditArt = nullptr;
    CDbEdit *txtPersKreditBerater = nullptr;
    CDbLookupComboBox *cboPersKreditKtoBLZ = nullptr;
    QToolButton *cmdBankSuche = nullptr;
    CDbEdit *txtPersKreditKtoBankBez = nullptr;
    CDbMemo *memoPersKreditBmrkg = nullptr;
    CDbEdit *txtPersKreditKtoNr = nullptr;
    CDbEdit *txtPersKreditKtoBeginn = nullptr;
    QToolButton *cmdWhrgSuche = nullptr;
    CDbLookupComboBox *cboPersKreditWhrg = nullptr;
    CDbEdit *txtPersKreditBetrag = nullptr;
    CDbEdit *txtAktSaldo = nullptr;
    CDbEdit *txtSumZhlg = nullptr;
    CDbEdit *txtSumZins = nullptr;
    CDbEdit *txtPersKreditDisagio = nullptr;
    CDbEdit *txtPersKreditMaxSoTi = nullptr;
    QTabWidget *pgPersKreditZhlgDaten = nullptr;
    CDbGrid *grdPersKreditZhlgKond = nullptr;
    QToolButton *cmdPersWPUmsatzAkt = nullptr;
    QToolButton *cmdPersWPUmsatzDel = nullptr;
    QToolButton *cmdPersWPUmsatzAktCurrent = nullptr;
    CDbGrid *grdPersKreditUmsatz = nullptr;
    QToolButton *tbtnKreditTilgZufuegen = nullptr;
    CDbToolButton *tbtnKreditTilgEntf = nullptr;
    QToolButton *cmdKreditTilgAnzeige = nullptr;
    CDbGrid *grdKreditTilgung = nullptr;
    CDbGrid *grdPersKrSich = nullptr;

    void CreateLoanTables();
    // Binds the seven loan controls that a search may fill to the source.
    void SetLoanFieldsSource(CDataSource *source);
    LoanFormState CurrentState() const;
    // The enabling rules applied to the controls.
    void ApplyRules();

    // The published handlers.
    void srcPersKreditKtoStateChange();
    void srcPersKreditUmsatzStateChange();
    void srcPersKreditUmsatzDataChange();
    void cmdPersWPUmsatzAktClick();
    void cmdPersWPUmsatzDelClick();
    void cmdPersWPUmsatzAktCurrentClick();
    void cmdBankSucheClick();
    void cmdWhrgSucheClick();
    void tbtnKreditTilgZufuegenClick();
    void cmdKreditTilgAnzeigeClick();

    // The print document's table sections, each under the entry.
    void AddConditionsSection(QDomElement &entry);
    void AddRepaymentSection(QDomElement &entry);
    void AddCollateralSection(QDomElement &entry);
    void AddScheduleSection(QDomElement &entry);
    // Runs `eachRow` on every row from the first to the last with the table's controls
    // disabled; the current row and the controls come back also when an exception passes.
    static void WalkRows(CClientDataSet &table, const std::function<void()> &eachRow);

    // --- answers to the asset base form ---
    bool OffersLetters() override { return true; }
    bool OffersCommissions() override { return true; }
    void GetLetterObjectTypes(Variant &groups) override;
    CClientDataSet *GetPersonDataSet() override;
    void GetPersonIdFieldName(QString &name) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override;

    void BeforePost(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;
    void GetPrintXml(QString &xml) override;

protected:
    void UnitDetailJoined(CDbTable &detail, bool masterInserted) override;
    void UnitCommitted() override;

private:
    CDbTable *openList(const QString &table, const QString &sortColumn);
    void buildControls();
    // Step 1.4 of the plan buttons: the account's sums read again outside a pending edit.
    void refreshSums();
    void prepareLoanForPlan();
    int accountPersonId() const;
    bool loanEdited() const;
    void takeOverCurrency(TFrmBase *child);
    void takeOverVehicle(TFrmBase *child);

    VxPersKreditKto *m_account = nullptr;
    VxPersKredit *m_loan = nullptr;
    VxPersKreditZhlgKond *m_conditions = nullptr;
    VxPersKreditUmsatz *m_schedule = nullptr;
    VxPersKreditTilgung *m_vehicles = nullptr;
    CDbTable *m_collaterals = nullptr;
    CDbTable *m_persons = nullptr;
    CDbTable *m_whrg = nullptr;
    CDbTable *m_types = nullptr;
    CDbTable *m_banks = nullptr;
    CDbTable *m_interestIntervals = nullptr;
    CDbTable *m_paymentIntervals = nullptr;
    CDbTable *m_yesNo = nullptr;
    QPointer<TFrmBase> m_currencyForm;
    QPointer<TFrmBase> m_overviewForm;
    bool m_destroying = false;
};
