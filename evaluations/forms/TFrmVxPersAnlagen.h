#pragma once

#include "evaluations/forms/TFrmVxPersAuswBasis.h"

#include <QDomElement>
#include <QList>
#include <QPointer>

class CGroupedGrid;
class CGroupedGridView;
class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;
class VxPerson;
class VxPersAnlage;
struct CGridNode;

// "Übersicht Anlagen, Verträge, etc.": every asset and contract running today of a person and,
// on request, of the partner, the children and persons of further relation types, grouped by
// person, asset-type group and asset type, with each person's assets ("Vermögen"), liabilities
// ("Verbindlichkeiten"), current value and invested amount. Opened as a window, hosted by the
// evaluation chooser or printed hidden as a folder page. The loan form opens it as a picker:
// it sets TypeGroups before the run and reads the current row of Overview when accepted.
class TFrmVxPersAnlagen : public TFrmVxPersAuswBasis
{
    Q_OBJECT
    // An opener in another module reaches both through Qt alone (the loan form does).
    Q_PROPERTY(QVariant TypeGroups MEMBER TypeGroups)
    Q_PROPERTY(QObject *Overview READ OverviewObject CONSTANT)
public:
    static inline const QString Caption = QStringLiteral("Übersicht Anlagen, Verträge, etc.");
    static inline const QString PrintCaption = QStringLiteral("Anlage-/Vertragsübersicht");

    explicit TFrmVxPersAnlagen(QWidget *owner = nullptr);
    ~TFrmVxPersAnlagen() override;

    // --- open to openers ---
    Variant TypeGroups;
    VxPersAnlage *Overview() const { return m_overview; }
    QObject *OverviewObject() const;

    VxPerson *MainPersons() const { return m_persons; }
    VxPerson *LookupPersons() const { return m_lookup; }
    VxPerson *PersonTotals() const { return m_totals; }
    CDbTable *Currencies() const { return m_currencies; }
    CGroupedGrid *Grid() const { return m_grid; }
    CGroupedGridView *GridView() const { return m_view; }
    bool OverviewComputed() const { return m_computed; }
    const Variant &FurtherRelationTypes() const { return m_relationTypes; }
    void SetFurtherRelationTypes(const Variant &types) { m_relationTypes = types; }

    QComboBox *cboPerson = nullptr;
    QComboBox *cboWhrg = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *cmdShowInv = nullptr;
    QPushButton *cmdShowGraph = nullptr;
    QPushButton *cmdConfigColumns = nullptr;
    QPushButton *cmdSaveDef = nullptr;
    QCheckBox *chkPartner = nullptr;
    QCheckBox *chkKinder = nullptr;
    QPushButton *cmdOthersChoose = nullptr;

    // --- the evaluation ---
    void Prepare(int personId, int currencyId, const RPersAuswRelations &relations) override;
    void ExportGraphics(const QString &baseName, Variant &files) override;
    CDbTable *GetPersonTable() override;

    void RunOverview();
    // The current person, then (each once) partners, children and persons of the further
    // relation types; Null without a current person.
    Variant GetPersonIds();

    // --- handlers ---
    void cmdRefreshClick();
    void cboWhrgChange(int index);
    void grdAnlagenBeforeFocusNode(const CGridNode *node);
    void cmdShowInvClick();
    void cmdShowGraphClick();
    void cmdConfigColumnsClick();
    void cmdSaveDefClick();
    void cmdOthersChooseClick();

    // --- charts ---
    // The chart data: row 1 the headings, from row 2 one row per person (name, liabilities
    // with reversed sign, assets, invested amount, current value).
    QList<QVariantList> WriteChartData() const;
    // The two bar charts rendered to base + "1.jpg" and base + "2.jpg" when a base is given;
    // without close a window shows them.
    void ShowCharts(bool close, const QString &baseName);
    QWidget *ChartWindow() const { return m_chartWindow.data(); }

    // --- column layout (VxPersAuswArt row 1) ---
    void SaveColumnLayout();
    void LoadColumnLayout();

    // --- overrides of the form ---
    void Export(const QString &fileName) override;
    void GetPrintXml(QString &xml) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void CalcFields(CClientDataSet &dataSet) override;

private:
    void BuildGrid();
    void FillGrid();
    // The person box lists the look-up table's persons, the person shown chosen.
    void FillPersonBox();
    void FillCurrencyList();
    QString CurrencyCode() const;
    void WriteOverviewNodes(QDomElement &body, const CGridNode &parent, int level);
    bool PersonsUsable() const;

    VxPerson *m_persons = nullptr;
    VxPerson *m_lookup = nullptr;
    VxPerson *m_totals = nullptr;
    CDbTable *m_currencies = nullptr;
    VxPersAnlage *m_overview = nullptr;
    CDataSource *m_personSource = nullptr;
    CDataSource *m_currencySource = nullptr;
    CDataSource *m_totalSource = nullptr;
    CGroupedGrid *m_grid = nullptr;
    CGroupedGridView *m_view = nullptr;
    Variant m_relationTypes;
    bool m_computed = false;
    bool m_running = false;
    QPointer<QWidget> m_chartWindow;
};
