#pragma once

#include "Money.h"
#include "TFrmBase.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <optional>

class BsUser;
class CDbCheckBox;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CDbTable;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class VxPersBeteiligungProv;

// What the payment-date generator asks: the dates from .. to, the interval (VxIntervallId) and
// the values each generated payment gets (a status of 0, an empty amount or receipt: none).
struct VxPaymentPlan
{
    QDate from;
    QDate to;
    int intervalId = 0;
    int statusId = 0;
    std::optional<Money> amount;
    QDate receipt;
};

// What "Alle angezeigten Zahlungstermine ändern" writes into each shown payment date.
struct VxPaymentChange
{
    int statusId = 0;
    std::optional<Money> amount;
    QDate receipt;
};

// The payment search: each part that is set must hold; dates compare with their operator
// ("=", ">", ">=", "<", "<=").
struct VxPaymentSearch
{
    QDate date;
    QString dateOperator = QStringLiteral("=");
    int statusId = 0;
    QDate receipt;
    QString receiptOperator = QStringLiteral("=");

    bool IsEmpty() const { return !date.isValid() && statusId <= 0 && !receipt.isValid(); }
    bool Matches(const QDate &paymentDate, int paymentStatus, const QDate &paymentReceipt) const;
};

// "Zahlungstermine erzeugen": dates, interval, status, receipt and amount of the payment dates
// to generate. Ask returns the plan, nothing on "Abbruch".
class TFrmVxPersBetProvZhlgGen : public QDialog
{
    Q_OBJECT
public:
    TFrmVxPersBetProvZhlgGen(QWidget *parent, CDbTable *intervals, CDbTable *statuses);
    static std::optional<VxPaymentPlan> Ask(QWidget *parent, CDbTable *intervals,
                                            CDbTable *statuses);

    QLineEdit *edtDatumVon = nullptr;
    QLineEdit *edtDatumBis = nullptr;
    QComboBox *cboIntervall = nullptr;
    QComboBox *cboStatus = nullptr;
    QLineEdit *edtEingang = nullptr;
    QLineEdit *edtBetrag = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The plan the fields hold; raises a German VxError on a malformed date or amount.
    VxPaymentPlan Plan() const;
};

// "Zahlungstermine ändern": status, receipt and amount written into every shown payment date.
class TFrmVxPersBetProvZhlgEdit : public QDialog
{
    Q_OBJECT
public:
    TFrmVxPersBetProvZhlgEdit(QWidget *parent, CDbTable *statuses);
    static std::optional<VxPaymentChange> Ask(QWidget *parent, CDbTable *statuses);

    QComboBox *cboStatus = nullptr;
    QLineEdit *edtEingang = nullptr;
    QLineEdit *edtBetrag = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    VxPaymentChange Change() const;
};

// "Provisionen": the commissions on a customer's contracts with their payment dates and their
// split to employees. A commission, its payment dates and its split are edited in one cached
// transaction: started when the commission is edited or inserted, committed after it is saved
// (the split must match the total exactly), rolled back on cancel.
//
// Opened from an asset form's side bar, the form knows the contract (asset type and id) and
// the opening form, which may propose a commission from a rate; the proposal is asked only
// while that form is open.
class TFrmVxPersBeteiligungProv : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersBeteiligungProv");
    static inline const QString CurrencyFormClass = QStringLiteral("TFrmVxWhrg");
    static inline const QString SplitMismatchText =
        QStringLiteral("Der, an Mitarbeiter, verteilte Betrag stimmt nicht mit dem "
                       "Gesamtbetrag überein");
    static inline const QString PaymentsExceedText =
        QStringLiteral("Die Summe der Zahlungen übersteigt den Gesamtbetrag.\nSoll der "
                       "Gesamtbetrag angepasst werden?");
    static inline const QString ProposalText =
        QStringLiteral("Für diese Provisionsart ist ein Provisionssatz verfügbar.\nWollen Sie "
                       "diesen anwenden?");
    static inline const QString DeleteAllText =
        QStringLiteral("Wollen Sie wirklich alle Zahlungstermine löschen?");
    static inline const QString MissingToDateText =
        QStringLiteral("Für ein wiederkehrendes Intervall muss das Datum „bis:“ angegeben "
                       "werden.");

    explicit TFrmVxPersBeteiligungProv(QWidget *owner = nullptr);
    ~TFrmVxPersBeteiligungProv() override;

    // The contract the commissions belong to and the form that may propose an amount.
    void SetContract(int assetType, int contractId, TFrmVxPersAssetBasis *proposalForm);
    int AssetType() const { return m_assetType; }
    int ContractId() const { return m_contractId; }
    TFrmVxPersAssetBasis *ProposalForm() const { return m_proposalForm.data(); }

    VxPersBeteiligungProv *CommissionTable() const { return m_prov; }
    CDbTable *PaymentTable() const { return m_payments; }
    CDbTable *ShareTable() const { return m_shares; }
    CDbTable *PersonTable() const { return m_persons; }
    CDbTable *StatusTable() const { return m_statuses; }
    TFrmBase *CurrencyForm() const { return m_currencyForm.data(); }

    // The dates a plan generates: from .. to by the interval's months keeping the day of
    // from; one date for "once" (id 1 or none) and for an interval of no months. A repeating
    // interval without "to" raises MissingToDateText.
    static QList<QDate> PaymentDates(const QDate &from, const QDate &to, int intervalId,
                                     int intervalMonths);

    CDataSource *srcPerson = nullptr;
    CDataSource *srcBetProv = nullptr;
    CDataSource *srcBetProvZhlg = nullptr;
    CDataSource *srcBetProvMA = nullptr;
    CDataSource *srcBetProvArt = nullptr;
    CDataSource *srcWhrg = nullptr;
    CDataSource *srcUser = nullptr;
    CDataSource *srcZhlgStatus = nullptr;

    CDbEdit *edtBez = nullptr;
    CDbEdit *edtBetrag = nullptr;
    QToolButton *cmdBetProvCalcAmount = nullptr;
    CDbLookupComboBox *cboArt = nullptr;
    CDbLookupComboBox *cboWhrg = nullptr;
    QToolButton *cmdBetProvWhrgSuche = nullptr;
    CDbMemo *memBmrkg = nullptr;
    CDbCheckBox *chkEingang = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    CDbGrid *grdBetProvZhlg = nullptr;
    CDbGrid *grdBetProvMA = nullptr;
    QLineEdit *edtSucheDatum = nullptr;
    QComboBox *cboSucheDatumOp = nullptr;
    QComboBox *cboBetProvZhlgSucheStatus = nullptr;
    QLineEdit *edtSucheEingang = nullptr;
    QComboBox *cboSucheEingangOp = nullptr;
    QPushButton *cmdBetProvZhlgSucheExec = nullptr;
    QPushButton *cmdBetProvZhlgGen = nullptr;
    QPushButton *cmdBetProvZhlgDel = nullptr;
    QPushButton *cmdBetProvZhlgEdit = nullptr;

    // The search the payment dates are filtered by (none while empty).
    const std::optional<VxPaymentSearch> &PaymentSearch() const { return m_search; }

    // The published handlers.
    void srcBetProvStateChange();
    void srcBetProvDataChange();
    void cmdBetProvCalcAmountClick();
    void cmdBetProvZhlgGenClick();
    void cmdBetProvZhlgDelClick();
    void cmdBetProvZhlgEditClick();
    void cboBetProvZhlgSucheStatusChange();
    void cmdBetProvZhlgSucheExecClick();
    void cmdBetProvWhrgSucheClick();
    // The generator and the change without their dialogs.
    void GeneratePayments(const VxPaymentPlan &plan);
    void ChangeShownPayments(const VxPaymentChange &change);

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void FilterRecord(CClientDataSet &dataSet, bool &accept) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;

private:
    bool CommissionEdited() const;
    CDbTable *openList(const QString &table, const QString &sortColumn);
    // Runs the work with the payment search switched off and switches it back on.
    template <class Work> void withoutPaymentFilter(Work work);
    void applyPaymentSearch(const std::optional<VxPaymentSearch> &search);

    int m_assetType = 0;
    int m_contractId = 0;
    // The opening form, guarded: once it has closed it proposes nothing.
    QPointer<TFrmVxPersAssetBasis> m_proposalForm;
    int m_lastKindId = 0;
    bool m_proposing = false;

    BsUser *m_users = nullptr;
    CDbTable *m_persons = nullptr;
    CDbTable *m_kinds = nullptr;
    CDbTable *m_currencies = nullptr;
    CDbTable *m_statuses = nullptr;
    CDbTable *m_intervals = nullptr;
    VxPersBeteiligungProv *m_prov = nullptr;
    CDbTable *m_payments = nullptr;
    CDbTable *m_shares = nullptr;
    QPointer<TFrmBase> m_currencyForm;
    QPointer<CDbTable> m_currencyFormTable;
    std::optional<VxPaymentSearch> m_search;
};
