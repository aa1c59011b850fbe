#pragma once

#include "TFrmBase.h"

#include <QPointer>

#include <functional>

class CDbCheckBox;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbTable;
class QFileDialog;
class QTabWidget;
class QToolButton;
class VxGFonds;
class VxGFondsDok;
class VxGFondsEinzahlung;
class VxGFondsInitiator;
class VxGFondsLQ;
class VxGFondsRestwert;
class VxGFondsStErg;

// "Geschlossene Fonds": the master data of closed-end funds with, on tabs, their payments,
// distributions, tax results, residual values and documents, all in percent of a participation.
//
// A fund and its five detail tables are one editing unit: editing or inserting the fund opens a
// cached transaction that the details join; saving writes them together, cancelling discards
// them. The detail grids are writable only while the fund is edited and not searched. The fund
// table is prepared but not opened: rows come from the user's search or from the form that
// opened this one (the holding form uses it as its fund picker).
//
// "Beteiligungen aktualisieren" takes the fund's rows over into every holding of the fund and
// tells the open holding forms to reload. Documents are kept as a path, or with the parameter
// PrmDokInDB as their bytes in the database; a stored document is written into the working
// folder under the last part of its name to be opened.
class TFrmVxGFonds : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxGFonds");
    static inline const QString HoldingFormClass = QStringLiteral("TFrmVxPersGFonds");
    static inline const QString CurrencyFormClass = QStringLiteral("TFrmVxWhrg");
    static inline const QString IssuerFormClass = QStringLiteral("TFrmVxGFondsInitiator");
    // The command that makes the holding forms reload.
    static inline const QString HoldingsChangedCommand = QStringLiteral("2");
    static inline const QString IssuerName = QStringLiteral("VxGFFondsInitiatorBez");
    static inline const QString KindName = QStringLiteral("VxGFFondsArtBez");
    static inline const QString SaleName = QStringLiteral("VxGFFondsLQVerkBez");
    static inline const QString CountryName = QStringLiteral("VxLandBez");
    static inline const QString TaxPositionName = QStringLiteral("VxEstPosBez");

    static inline const QString DeletePaymentsQuestion =
        QStringLiteral("Wollen Sie wirklich alle Einzahlungen löschen?");
    static inline const QString DeleteDistributionsQuestion =
        QStringLiteral("Wollen Sie wirklich alle Ausschüttungen löschen?");
    static inline const QString DeleteTaxResultsQuestion =
        QStringLiteral("Wollen Sie wirklich alle steuerl. Ergebnisse löschen?");
    static inline const QString DeleteResidualValuesQuestion =
        QStringLiteral("Wollen Sie wirklich alle Restwerte löschen?");
    static inline const QString DeleteDocumentsQuestion =
        QStringLiteral("Wollen Sie wirklich alle Dokumente löschen?");

    // The tabs of the page control.
    enum Page : int {
        PagePayments,
        PageDistributions,
        PageTaxResults,
        PageResidualValues,
        PageDocuments
    };

    explicit TFrmVxGFonds(QWidget *owner = nullptr);
    ~TFrmVxGFonds() override;

    VxGFonds *FundTable() const { return m_fund; }
    VxGFondsLQ *DistributionTable() const { return m_distributions; }
    VxGFondsStErg *TaxResultTable() const { return m_taxResults; }
    VxGFondsEinzahlung *PaymentTable() const { return m_payments; }
    VxGFondsRestwert *ResidualValueTable() const { return m_residualValues; }
    VxGFondsDok *DocumentTable() const { return m_documents; }
    VxGFondsInitiator *IssuerList() const { return m_issuers; }
    CDbTable *CurrencyList() const { return m_currencies; }
    TFrmBase *CurrencyForm() const { return m_currencyForm.data(); }
    TFrmBase *IssuerForm() const { return m_issuerForm.data(); }
    bool DocumentsInDatabase() const { return m_documentsInDb; }

    CDataSource *srcVxGFonds = nullptr;
    CDataSource *srcVxGFondsLQ = nullptr;
    CDataSource *srcVxGFondsStErg = nullptr;
    CDataSource *srcVxGFondsEinzahlung = nullptr;
    CDataSource *srcVxGFondsRestwert = nullptr;
    CDataSource *srcVxGFondsDok = nullptr;
    CDataSource *srcGFondsInitiator = nullptr;
    CDataSource *srcRisikoklasse = nullptr;
    CDataSource *srcWhrg = nullptr;
    CDataSource *srcGFondsArt = nullptr;

    CDbEdit *txtBez = nullptr;
    CDbLookupComboBox *cboGFondsArt = nullptr;
    CDbEdit *txtStart = nullptr;
    CDbEdit *txtEnde = nullptr;
    CDbEdit *txtAgio = nullptr;
    CDbLookupComboBox *cboRisikoklasse = nullptr;
    CDbLookupComboBox *cboWhrg = nullptr;
    QToolButton *cmdWhrgSuche = nullptr;
    CDbLookupComboBox *cboGFondsInitiator = nullptr;
    QToolButton *cmdGFInitiatorSuche = nullptr;
    CDbCheckBox *chkTeilverkauf = nullptr;
    QToolButton *cmdCopy = nullptr;
    QToolButton *cmdPersGFAkt = nullptr;
    QTabWidget *pgcGFonds = nullptr;
    CDbGrid *grdVxGFondsEinzahlung = nullptr;
    CDbGrid *grdVxGFondsLQ = nullptr;
    CDbGrid *grdVxGFondsStErg = nullptr;
    CDbGrid *grdVxGFondsRestwert = nullptr;
    CDbGrid *grdVxGFondsDok = nullptr;
    QToolButton *cmdGFEinzGen = nullptr;
    QToolButton *cmdGFEinzDelAll = nullptr;
    QToolButton *cmdGFLQDelAll = nullptr;
    QToolButton *cmdGFStErgDelAll = nullptr;
    QToolButton *cmdGFRWDelAll = nullptr;
    QToolButton *cmdGFDokDelAll = nullptr;
    QFileDialog *dlgOpenDok = nullptr;

    // The published handlers.
    void srcVxGFondsStateChange();
    void srcVxGFondsDataChange();
    void cmdWhrgSucheClick();
    void cmdGFInitiatorSucheClick();
    void cmdPersGFAktClick();
    void cmdGFEinzGenClick();
    void cmdCopyClick();
    void cmdGFEinzDelAllClick();
    void cmdGFLQDelAllClick();
    void cmdGFStErgDelAllClick();
    void cmdGFRWDelAllClick();
    void cmdGFDokDelAllClick();
    void grdVxGFondsDokEditButtonClick();
    // Opens the current document; the file handed to the desktop, empty when none.
    QString grdVxGFondsDokDblClick();
    // Deletes every row of the table, from the first until it is empty.
    static void DeleteAllRows(CDbTable *table);

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;

private:
    bool FundEditing() const;
    bool FundEditable() const;
    QList<CDbTable *> DetailTables() const;
    void deleteAll(CDbTable *detail, const QString &question);
    // Runs work that writes the fund or its rows as one unit: inside the edit's transaction
    // while the fund is edited, else in a transaction of the fund of its own (the work joins
    // the rows it writes), committed after the work or, when anything fails, rolled back as a
    // whole.
    void runAsUnit(const std::function<void()> &work);

    VxGFonds *m_fund = nullptr;
    VxGFondsLQ *m_distributions = nullptr; // the fund's related tables
    VxGFondsStErg *m_taxResults = nullptr;
    VxGFondsEinzahlung *m_payments = nullptr;
    VxGFondsRestwert *m_residualValues = nullptr;
    VxGFondsDok *m_documents = nullptr;
    VxGFondsInitiator *m_issuers = nullptr;
    CDbTable *m_riskClasses = nullptr;
    CDbTable *m_currencies = nullptr;
    CDbTable *m_kinds = nullptr;
    CDbTable *m_countries = nullptr;
    CDbTable *m_taxPositions = nullptr;
    CDbTable *m_yesNo = nullptr;
    bool m_documentsInDb = false;
    bool m_destroying = false;
    // A unit of runAsUnit is open: posting the fund does not commit it.
    bool m_unitOpen = false;
    QPointer<TFrmBase> m_currencyForm;
    QPointer<TFrmBase> m_issuerForm;
};
