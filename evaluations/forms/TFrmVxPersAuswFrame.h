#pragma once

#include "Money.h"
#include "evaluations/forms/TFrmVxPersAuswBasis.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class CGroupedGrid;
class CGroupedGridView;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QPushButton;
class VxChartWorkbook;
class VxPerson;
struct CGridNode;

// The frame of the evaluation forms that evaluate a person together with related persons in a
// display currency (liquidity, liquidity preview, asset forecast and the later person
// evaluations): the four person and currency tables, the controls to choose person, related
// persons and currency, and the rules every such form follows.
//
//  - Person table "t1" with the standard address (the form's current source: search and browse
//    only, rights 24, an overview page when a search finds several), the lookup list "t1a" of
//    the person box (what GetPersonTable returns: the chooser restricts it), the grid person
//    table (the top level of the result grid, restricted to the evaluated persons at each run,
//    with the form's calculated per-person sums) and the currencies by code.
//  - While the lookup list is filtered, the person table walks only its persons: an EXISTS over
//    a copy of the lookup statement ("Stmt_VxPerson"), kept and re-synced while the filter
//    lasts, left as it is when the filter is gone.
//  - Choosing another person empties the result and clears the evaluated flag; choosing another
//    currency runs the evaluation again when it has run. A currency the run refuses moves the
//    table and the box back and raises the same message.
//  - The related persons: own id first, then partners, children and persons of the further
//    relation types, each once.
//  - The run: the evaluation filled for the person and each related person, the per-person
//    sums computed once, the grid person table restricted and reopened, the result grid
//    loaded from both tables.
//
// A derived form gives the evaluation table (SetEvaluationTable), builds the levels of Grid()
// (level 0 on the grid person table, level 1 on the evaluation table), adds its own controls to
// TopLayout() and answers the hooks: EvaluatePerson, ForgetPerson, and optionally CanRun and
// EvaluationFilled.
class TFrmVxPersAuswFrame : public TFrmVxPersAuswBasis
{
    Q_OBJECT
public:
    // A calculated per-person sum of the grid person table: its column and the column of the
    // evaluation table it sums; without the latter the form computes the value itself.
    using PersonSum = std::pair<QString, QString>;

    static inline const QString PersonLinkStmt = QStringLiteral("Stmt_VxPerson");
    static inline const QString LookupAlias = QStringLiteral("t1a");

    TFrmVxPersAuswFrame(QWidget *owner, const QList<PersonSum> &personSums,
                        const QString &evaluationPersonColumn);
    ~TFrmVxPersAuswFrame() override;

    VxPerson *Persons() const { return m_persons; }
    VxPerson *LookupPersons() const { return m_lookup; }
    VxPerson *GridPersons() const { return m_gridPersons; }
    CDbTable *Currencies() const { return m_currencies; }
    CDbTable *EvaluationTable() const { return m_evaluation; }
    CGroupedGrid *Grid() const { return m_grid; }
    CGroupedGridView *GridView() const { return m_view; }
    bool Evaluated() const { return m_evaluated; }
    const Variant &FurtherRelationTypes() const { return m_relationTypes; }
    void SetFurtherRelationTypes(const Variant &types) { m_relationTypes = types; }

    QComboBox *cboPerson = nullptr;
    QComboBox *cboWhrg = nullptr;
    QCheckBox *chkMate = nullptr;
    QCheckBox *chkChilds = nullptr;
    QPushButton *cmdOthersChoose = nullptr;
    QPushButton *cmdRefresh = nullptr;

    // --- what hosts call ---
    CDbTable *GetPersonTable() override;
    // Empties the person table; stops when the currency is not there; takes the relations,
    // restricts the person table to the person and runs.
    void Prepare(int personId, int currencyId, const RPersAuswRelations &relations) override;

    // The person, then (each once) partners, children and persons of the further relation
    // types; Null in search mode or without person.
    Variant GetRelatedPersons();
    // The same for any person table (the asset overview asks it for its own).
    static Variant RelatedPersonIds(VxPerson &person, bool mates, bool childs,
                                    const Variant &relationTypes);

    // The run, when the person table holds a person outside search mode and CanRun agrees.
    void RunEvaluation();

    // --- handlers ---
    virtual void cmdRefreshClick();
    void cmdOthersChooseClick();
    void cboWhrgChange(int index);

    // --- shared by the person evaluations ---
    // Lists the currency codes in table order and selects the index currency when the table
    // has it.
    static void FillCurrencyBox(QComboBox &box, CDbTable &currencies);
    // The currency table the evaluations offer, owned by `owner`, sorted by code and open.
    static CDbTable *OpenCurrencies(QObject *owner);
    // The group "bezogene Personen": the boxes for partner and children (unchecked) and the
    // button for further persons with the caption given.
    static QGroupBox *BuildRelatedGroup(QWidget *parent, const QString &othersCaption,
                                        QCheckBox *&mate, QCheckBox *&childs, QPushButton *&others);
    // Moves the currency table to the box's index; when the move raises, the table and the box
    // go back (`quiet` is set meanwhile) and the same message is raised again.
    static void MoveCurrency(QComboBox &box, CDbTable &currencies, int index, bool &quiet);
    // Opens the form of the asset type with the rights check, on the holder and the contract.
    // Nothing without type row or form; a form that is no asset form is closed again.
    static void OpenAssetForm(TFrmBase &opener, const Variant &typeId, const Variant &holderId,
                              const Variant &contractId);
    // The same for a form named by its class.
    static void OpenContractForm(TFrmBase &opener, const QString &formClass,
                                 const Variant &holderId, const Variant &contractId);
    // The restriction of a person table to the persons of a filtered lookup list (the EXISTS
    // link above); nothing while the lookup list has no conditions.
    static void LinkToLookupList(CDbTable &persons, const CDbTable &lookup);

    // --- the year charts of the ten-year evaluations ---
    // Row 1 from B: the ten years from firstYear; from row 2 per person row of the grid's top
    // level the name and the ten sums.
    static void FillYearChartSheet(VxChartWorkbook &book, const CGroupedGrid &grid, int firstYear,
                                   const QString &amountPrefix);
    // The first chart over the persons' rows, the years as categories, the currency in the
    // title; exported as base + ".jpg" when a base is given.
    static void BuildYearChart(VxChartWorkbook &book, const CGroupedGrid &grid,
                               const QString &currencyCode, const QString &baseName);
    QWidget *ChartWindow() const { return m_chartWindow.data(); }

    QString CurrencyCode() const;
    int CurrencyId() const;
    bool PersonsUsable() const;

    // --- overrides of the form ---
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void CalcFields(CClientDataSet &dataSet) override;
    void Export(const QString &fileName) override;

protected:
    // The evaluation for the person: with `first` the currency is set and the table emptied,
    // else the rows are kept.
    virtual void EvaluatePerson(int personId, bool first) = 0;
    // Forgets the evaluated person, so that the next run reads the assets again.
    virtual void ForgetPerson() = 0;
    // Further conditions of a run (the liquidity's year).
    virtual bool CanRun() const { return true; }
    // After the evaluation is filled, before the grid person table opens.
    virtual void EvaluationFilled() {}
    // The sort of the evaluation table after a run.
    virtual QVariantList EvaluationSort() const = 0;
    // In Prepare, after the relations are taken and before the person table opens.
    virtual void PrepareRun() {}
    // The end of a run: the evaluation sorted, the grid person table as level 0 and the
    // evaluation as level 1 loaded, the grid rebuilt. A grid of one level overrides it.
    virtual void LoadGrid();

    void SetEvaluationTable(CDbTable *table) { m_evaluation = table; }
    QGridLayout *TopLayout() const { return m_top; }
    // A button of the top area in column 2 of the row; its click runs guarded (an error is
    // shown, never passed on to the event loop).
    QPushButton *AddTopButton(const QString &objectName, const QString &text,
                              const QString &toolTip, int row, bool enabled,
                              std::function<void()> onClick);
    // Shows the workbook's charts in the form's chart window.
    void ShowChartWindow(VxChartWorkbook &book);

private:
    void ComputePersonSums();
    void FillPersonBox();
    // Empties the evaluation, closes the grid person table, clears the grid and the flag.
    void ClearResult();

    VxPerson *m_persons = nullptr;
    VxPerson *m_lookup = nullptr;
    VxPerson *m_gridPersons = nullptr;
    CDbTable *m_currencies = nullptr;
    CDbTable *m_evaluation = nullptr;
    CDataSource *m_personSource = nullptr;
    CGroupedGrid *m_grid = nullptr;
    CGroupedGridView *m_view = nullptr;
    QGridLayout *m_top = nullptr;
    QList<PersonSum> m_personSums;
    QString m_evaluationPersonColumn;
    QHash<qint64, QList<Money>> m_sums;
    Variant m_relationTypes;
    bool m_evaluated = false;
    bool m_quiet = false;
    QPointer<QWidget> m_chartWindow;
};
