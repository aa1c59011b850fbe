#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"

#include <QPointer>

class CDbEdit;
class CDbLookupComboBox;
class CDbMemo;
class CGroupedGrid;
class CGroupedGridView;
class QLabel;
class QRadioButton;
class QToolButton;
class VxPersEASonst;

// "Sonstige Einnahmen/Ausgaben": a customer's other income and expenses. An overview grouped
// into income and expenses (by the kind's name, descending, groups expanded) and a detail panel
// for the current row. The kind chosen with "Einnahme" / "Ausgabe" narrows the groups and the
// income-tax positions offered; a row switched to the other kind loses a group and a position
// of the kind it left. Net amounts are shown only for groups that keep them apart from gross
// ones. Neither letters nor commissions, printing nor export are offered.
//
// The rows are those of the persons in the person list (the container restricts it to its
// person); the grouped overview follows the table's rows and drives its cursor.
class TFrmVxPersEASonstige : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersEASonstige");
    static inline const QString CurrencyFormClass = QStringLiteral("TFrmVxWhrg");
    static inline const QString PersonLookup = QStringLiteral("Person");
    static inline const QString RowAlias = QStringLiteral("t1");
    static inline const QString GroupAlias = QStringLiteral("t2");
    static inline const QString KindAlias = QStringLiteral("t3");
    static inline const QString KindId = QStringLiteral("VxEASonstArtId");
    static inline const QString KindName = QStringLiteral("VxEASonstArtBez");
    static inline const QString GroupMissingText =
        QStringLiteral("Bitte wählen Sie eine Gruppe aus.");
    // Said after saving income that counts for income tax but has no tax position (%1: its
    // name): the group does not say which position it is, so the assessment cannot take it.
    static inline const QString TaxPositionMissingText = QStringLiteral(
        "„%1“ ist gespeichert, geht aber ohne Steuerposition nicht in die "
        "Einkommensteuerveranlagung ein. Bitte wählen Sie eine Steuerposition, damit der "
        "Betrag dort berücksichtigt wird.");
    // The kinds of VxEASonstArt.
    static constexpr int Income = 1;
    static constexpr int Expense = 2;

    explicit TFrmVxPersEASonstige(QWidget *owner = nullptr);
    ~TFrmVxPersEASonstige() override;

    VxPersEASonst *RowTable() const { return m_rows; }
    CDbTable *PersonList() const { return m_persons; }
    CDbTable *GroupList() const { return m_groups; }
    CDbTable *TaxPositionList() const { return m_positions; }
    CDbTable *CurrencyList() const { return m_whrg; }
    TFrmBase *CurrencyForm() const { return m_currencyForm.data(); }
    CGroupedGrid *Overview() const { return m_overview; }
    // The kind the radio buttons choose.
    int ChosenKind() const;

    CDataSource *srcPersEASonst = nullptr;
    CDataSource *srcPersEASonstGrd = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcEASonstGrp = nullptr;
    CDataSource *srcEStPos = nullptr;
    CDataSource *srcWhrg = nullptr;

    CGroupedGridView *grdUebersicht = nullptr;
    CDbEdit *txtBez = nullptr;
    QRadioButton *rdbEinnahme = nullptr;
    QRadioButton *rdbAusgabe = nullptr;
    CDbLookupComboBox *cboGruppe = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    CDbEdit *txtVon = nullptr;
    QToolButton *cmdVonCalcRententeintritt = nullptr;
    CDbEdit *txtBis = nullptr;
    QToolButton *cmdBisCalcRententeintritt = nullptr;
    QLabel *lblBetrag = nullptr;
    CDbEdit *txtBetrag = nullptr;
    CDbEdit *txtBetragNetto = nullptr;
    CDbEdit *txtBetragAnz = nullptr;
    QLabel *lblBetragJahr = nullptr;
    CDbEdit *txtBetragJahr = nullptr;
    CDbEdit *txtBetragNettoJahr = nullptr;
    QLabel *lblVeraenderung = nullptr;
    CDbEdit *txtVeraenderung = nullptr;
    CDbEdit *txtVeraenderungNetto = nullptr;
    QLabel *lblVeraenderungNettoProzent = nullptr;
    CDbLookupComboBox *cboWhrg = nullptr;
    QToolButton *cmdWhrgSuche = nullptr;
    CDbEdit *txtSteuerwirkung = nullptr;
    CDbLookupComboBox *cboEStPos = nullptr;
    CDbMemo *memoBmrkg = nullptr;

    // The published handlers.
    void ApplyKindFilter();
    void rdbEinnahmeClick();
    void rdbAusgabeClick();
    void srcPersEASonstStateChange();
    void srcPersEASonstDataChange();
    void cmdVonCalcRententeintrittClick();
    void cmdBisCalcRententeintrittClick();
    void cmdWhrgSucheClick();
    // The overview read again from the table's rows, its groups expanded and the current row
    // focused.
    void RefreshOverview();

    // --- answers to the asset base form ---
    CClientDataSet *GetPersonDataSet() override;
    void GetPersonIdFieldName(QString &name) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override;

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterDelete(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;

private:
    void buildControls();
    void buildOverview();
    bool rowEditing() const;
    void setRetirementDate(const QString &column);
    void takeOverCurrency(TFrmBase *child);
    void focusCurrentRow();
    void overviewFocused(const struct CGridNode *node);

    VxPersEASonst *m_rows = nullptr;
    CDbTable *m_persons = nullptr;
    CDbTable *m_groups = nullptr;
    CDbTable *m_positions = nullptr;
    CDbTable *m_whrg = nullptr;
    CGroupedGrid *m_overview = nullptr;
    QPointer<TFrmBase> m_currencyForm;
    int m_shownGroupId = -1;
    bool m_syncingOverview = false;
    bool m_reopeningAfterPost = false;
    // The row being posted is income for the assessment without a tax position.
    bool m_postWithoutTaxPosition = false;
    bool m_destroying = false;
};
