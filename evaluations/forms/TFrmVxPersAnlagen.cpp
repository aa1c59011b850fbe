/*
 * Builds an asset overview for one chosen person and, optionally, the partner, children and other
 * related persons. It shows a two-level grouped grid with each person's totals above that person's
 * single assets, two bar charts, an export, a print XML and a column layout stored in the
 * evaluation kinds table. Choosing a person only restricts and reopens the person table. A refresh
 * or Prepare then runs RunOverview, which fills the asset table person by person, sums it into a
 * per-form hash and reopens the totals table so that CalcFields can read those sums. The charts,
 * the print and the asset button all read the grid rows of that run, and a change of display
 * currency reruns it once a result exists.
 */
#include "evaluations/forms/TFrmVxPersAnlagen.h"

#include "CFormRegistry.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/VxPersAnlagen.h"
#include "evaluations/forms/TFrmVxPersAuswFrame.h"
#include "evaluations/forms/VxCharts.h"
#include "persons/CurrencySchema.h"
#include "persons/VxPerson.h"
#include "persons/VxReadScope.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/PersonJoins.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString PersonId = QStringLiteral("VxPersonId");
const QString InvAmount = QStringLiteral("VxPersonInvAmount");
const QString CurrAmount = QStringLiteral("VxPersonCurrAmount");
const QString Depts = QStringLiteral("VxPersonDepts");
const QString Deposit = QStringLiteral("VxPersonDeposit");
const QString MoneyFormat = QStringLiteral("#,##0.00");

// The level and column names kept in saved layouts.
const QString LevelPersons = QStringLiteral("lvlPersonen");
const QString LevelAssets = QStringLiteral("lvlAnlagen");

// One asset-level grid column: its layout name, source field, caption, initial visibility,
// grouping position (-1 for none) and whether it gets the right-aligned money format.
struct ColumnSpec
{
    const char *name;
    const char *field;
    const char *caption;
    bool visible;
    int groupIndex;
    bool money;
};

// The two columns with a group index nest the assets under their type group and then their
// participation kind; colAnlId stays hidden but is read back to find the selected asset.
const ColumnSpec AssetColumns[] = {
    {"colAnlId", "VxPersAnlId", "", false, -1, false},
    {"colGruppe", "VxPersAnlInvTypeGrp", "Gruppe", false, 0, false},
    {"colBetArt", "VxPersAnlInvType", "Beteiligungsart", false, 1, false},
    {"colBez", "VxPersAnlDesc", "Bezeichnung", true, -1, false},
    {"colVertragsNr", "VxPersAnlContractNr", "Kto.-/Vertragsnr.", true, -1, false},
    {"colVertragsnehmer", "VxPersAnlInvPersName", "Vertragsnehmer", false, -1, false},
    {"colBerechtigter", "VxPersAnlPersName", "Berechtigter", false, -1, false},
    {"colAnlageart", "VxPersAnlInvKind", "Anlageart", true, -1, false},
    {"colFremd", "VxPersAnlForeign", "Fremd", false, -1, false},
    {"colStand", "VxPersAnlCurrAmount", "Stand", true, -1, true},
    {"colVolumen", "VxPersAnlInvVolume", "Volumen", false, -1, true},
    {"colAnlagesumme", "VxPersAnlInvAmount", "Anlagesumme", true, -1, true},
    {"colZinssatz", "VxPersAnlInvRate", "akt. Zinssatz", false, -1, false},
    {"colEroeffnung", "VxPersAnlInvBegin", "Eröffnung", true, -1, false},
    {"colFaellig", "VxPersAnlInvEnd", "Fällig", true, -1, false},
    {"colBeitrag", "VxPersAnlInvShare", "Beitrag", true, -1, true},
    {"colZahlweise", "VxPersAnlInvShareInt", "Zahlweise", true, -1, false},
    {"colBrutto", "VxPersAnlInvShareGross", "Bruttobeitrag", false, -1, true},
    {"colNetto", "VxPersAnlInvShareNet", "Nettobeitrag", false, -1, true},
    {"colAnnuitaet", "VxPersAnlCreditAnnuity", "Annuität p.a.", false, -1, true},
};

// The totals of one person in one run: invested and current amounts over all assets, plus the
// current amounts of type group 1 as deposit and of type group 2 as debts.
struct Sums
{
    Money invested, current, deposit, debts;
};

// Keeps the sums outside the class, keyed by form instance, so each open form has its own hash;
// the first call for a form creates an empty entry.
QHash<qint64, Sums> &SumsOf(const TFrmVxPersAnlagen *form)
{
    static QHash<const TFrmVxPersAnlagen *, QHash<qint64, Sums>> all;
    return all[form];
}

} // namespace

TFrmVxPersAnlagen::TFrmVxPersAnlagen(QWidget *owner) : TFrmVxPersAuswBasis(owner)
{
    setWindowTitle(Caption);
    // The asset type groups RunOverview hands to the overview before filling; they are the same
    // two groups the sums split into deposit and debts.
    TypeGroups = QVariantList{1, 2};
    // No extra relation types until the user picks some through cmdOthersChooseClick.
    m_relationTypes = Var::null();
    SetRightFlags(24);
    SetOverviewColumns(QStringLiteral("VxPersonName;VxPersonVorname;VxPersonGebTag;VxPersAdrPLZ;"
                                      "VxPersAdrOrt;VxPersAdrStrasse"),
                       QStringLiteral("Name;Vorname;Geburtsdatum;PLZ;Ort;Straße"));

    m_persons = new VxPerson(this);
    // With the person's standard address (street, post code, city).
    JoinStandardAddress(*m_persons->Stmt(), m_persons->TableAlias(), false);
    m_persons->LoadFieldDefs();
    // A separate table feeds the person box and the chooser, so a search there does not move the
    // evaluated person until AfterOpen copies its id.
    m_lookup = new VxPerson(this);
    m_persons->ShareLookupTexts(*m_lookup);
    OpenPersonLookup(*m_lookup);
    // Reads the same persons as m_persons but adds four calculated money columns, which CalcFields
    // fills from the sums of the last run.
    m_totals = new VxPerson(this);
    m_totals->ShareLookupTexts(*m_persons);
    for (const QString &name : {InvAmount, CurrAmount, Depts, Deposit})
        m_totals->AddCalcColumn(name, CFieldType::Bcd, 18, 2);
    m_totals->LoadFieldDefs();
    m_currencies = TFrmVxPersAuswFrame::OpenCurrencies(this);
    m_overview = new VxPersAnlage(this);

    // Layout.
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Person:"), this), 0, 0);
    cboPerson = new QComboBox(this);
    cboPerson->setObjectName(QStringLiteral("cboPerson"));
    top->addWidget(cboPerson, 0, 1);
    cmdRefresh = new QPushButton(QStringLiteral("Auswertung starten / aktualisieren"), this);
    QFont bold = cmdRefresh->font();
    bold.setBold(true);
    cmdRefresh->setFont(bold);
    cmdRefresh->setToolTip(QStringLiteral("Aktualisieren"));
    top->addWidget(cmdRefresh, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Anzeigewährung:"), this), 1, 0);
    cboWhrg = new QComboBox(this);
    cboWhrg->setObjectName(QStringLiteral("cboWhrg"));
    top->addWidget(cboWhrg, 1, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](QPushButton *&target, const QString &hint, const QString &text) {
        target = new QPushButton(text, this);
        target->setToolTip(hint);
        buttons->addWidget(target);
    };
    button(cmdShowInv, QStringLiteral("Anlage anzeigen"), QStringLiteral("Anlage"));
    button(cmdShowGraph, QStringLiteral("Grafiken anzeigen"), QStringLiteral("Grafiken"));
    button(cmdConfigColumns, QStringLiteral("Spalten bearbeiten"), QStringLiteral("Spalten"));
    button(cmdSaveDef, QStringLiteral("Einstellungen speichern"), QStringLiteral("Speichern"));
    top->addLayout(buttons, 1, 2);
    top->addWidget(TFrmVxPersAuswFrame::BuildRelatedGroup(this,
                                                          QStringLiteral("Weitere hinzufügen"),
                                                          chkPartner, chkKinder, cmdOthersChoose),
                   0, 3, 2, 1);
    layout->addLayout(top);
    m_grid = new CGroupedGrid(this);
    BuildGrid();
    m_view = new CGroupedGridView(m_grid, this);
    layout->addWidget(m_view, 1);

    // The chart button depends on a spreadsheet being available; the asset button stays off until
    // an asset row gets the focus.
    cmdShowGraph->setEnabled(IsSpreadsheetAvailable());
    cmdShowInv->setEnabled(false);
    // Each button handler runs inside RunGuarded for this form; the outer lambda copies the work
    // into the slot so it lives as long as the connection.
    const auto guarded = [this](auto work) { return [this, work] { RunGuarded(this, work); }; };
    connect(cmdRefresh, &QPushButton::clicked, this, guarded([this] { cmdRefreshClick(); }));
    connect(cmdShowInv, &QPushButton::clicked, this, guarded([this] { cmdShowInvClick(); }));
    connect(cmdShowGraph, &QPushButton::clicked, this, guarded([this] { cmdShowGraphClick(); }));
    connect(cmdConfigColumns, &QPushButton::clicked, this,
            guarded([this] { cmdConfigColumnsClick(); }));
    connect(cmdSaveDef, &QPushButton::clicked, this, guarded([this] { cmdSaveDefClick(); }));
    connect(cmdOthersChoose, &QPushButton::clicked, this,
            guarded([this] { cmdOthersChooseClick(); }));
    connect(cboWhrg, &QComboBox::activated, this,
            [this](int index) { RunGuarded(this, [&] { cboWhrgChange(index); }); });
    // Choosing a name only restricts the person table to that id and reopens it; no evaluation
    // starts until a refresh.
    connect(cboPerson, &QComboBox::activated, this, [this](int index) {
        RunGuarded(this, [&] {
            const int id = cboPerson->itemData(index).toInt();
            CStmt &stmt = *m_persons->Stmt();
            m_persons->ClearConditions();
            stmt.SetLiteral(QStringLiteral("Val_VxPersonId"), id);
            AddAndCondition(stmt, PersonId, QStringLiteral("="), QStringLiteral("Val_VxPersonId"));
            m_persons->Reopen();
        });
    });
    connect(m_view, &CGroupedGridView::focusedNodeChanged, this,
            [this](const CGridNode *node) { grdAnlagenBeforeFocusNode(node); });

    // No person until one is searched or chosen.
    FillPersonBox();
    FillCurrencyList();
    // Needs the grid built above, since a stored layout is applied to its levels and columns.
    LoadColumnLayout();

    SetCaptionField(VxPerson::ConcatedName);
    m_personSource = new CDataSource(this);
    m_personSource->SetDataSet(m_persons);
    m_currencySource = new CDataSource(this);
    m_currencySource->SetDataSet(m_currencies);
    m_totalSource = new CDataSource(this);
    m_totalSource->SetDataSet(m_totals);
    auto *lookupSource = new CDataSource(this);
    lookupSource->SetDataSet(m_lookup);
    SetDataSource(m_personSource);
    AttachDataSource(m_currencySource);
    AttachDataSource(m_totalSource);
    AttachDataSource(lookupSource);
    SetExportEnabled(true);
}

QObject *TFrmVxPersAnlagen::OverviewObject() const
{
    return m_overview;
}

TFrmVxPersAnlagen::~TFrmVxPersAnlagen()
{
    SumsOf(this).clear();
}

void TFrmVxPersAnlagen::BuildGrid()
{
    // The person level shows a footer, and its money columns are marked footerSum so the grid
    // totals them over all persons.
    const int persons = m_grid->AddLevel(LevelPersons, QStringLiteral("Personen"));
    m_grid->SetLevelFooter(persons, true);
    const auto personColumn = [&](const char *name, const QString &field, const char *caption,
                                  bool money) {
        CGridColumn c;
        c.name = QLatin1String(name);
        c.fieldName = field;
        c.caption = QString::fromUtf8(caption);
        if (money) {
            c.align = CGridAlign::Right;
            c.format = MoneyFormat;
            c.footerSum = true;
            c.footerFormat = MoneyFormat;
        } else {
            c.width = 200;
        }
        m_grid->AddColumn(persons, c);
    };
    personColumn("colPerson", VxPerson::ConcatedName, "Person", false);
    personColumn("colVermoegen", Deposit, "Vermögen", true);
    personColumn("colVerbindlichkeiten", Depts, "Verbindlichkeiten", true);
    personColumn("colVermoegensstand", CurrAmount, "Vermögensstand", true);
    personColumn("colAnlagesummeP", InvAmount, "Anlagesumme", true);

    // Asset rows hang below the person row whose PersonId equals their VxPersAnlage::PersId.
    const int assets = m_grid->AddLevel(LevelAssets, QStringLiteral("Anlagen"), persons,
                                        VxPersAnlage::PersId, PersonId);
    for (const ColumnSpec &spec : AssetColumns) {
        CGridColumn c;
        c.name = QLatin1String(spec.name);
        c.fieldName = QLatin1String(spec.field);
        c.caption = QString::fromUtf8(spec.caption);
        c.visible = spec.visible;
        c.groupIndex = spec.groupIndex;
        if (spec.money) {
            c.align = CGridAlign::Right;
            c.format = MoneyFormat;
        }
        m_grid->AddColumn(assets, c);
    }
    m_grid->Rebuild();
}

void TFrmVxPersAnlagen::FillCurrencyList()
{
    TFrmVxPersAuswFrame::FillCurrencyBox(*cboWhrg, *m_currencies);
}

QString TFrmVxPersAnlagen::CurrencyCode() const
{
    // Without an open, non-empty currency table the code is empty, and the chart titles and the
    // print line then carry no currency.
    if (!m_currencies->Active() || m_currencies->IsEmpty())
        return QString();
    return m_currencies->FieldByName(CurrencySchema::WhrgKuerzel).AsString();
}

bool TFrmVxPersAnlagen::PersonsUsable() const
{
    // Query mode counts as unusable, so a half-entered search is never evaluated.
    return m_persons->Active() && !m_persons->IsEmpty() && !m_persons->QueryMode();
}

CDbTable *TFrmVxPersAnlagen::GetPersonTable()
{
    return m_lookup;
}

// Opens the form on a person, currency and set of relations given from outside and evaluates at
// once. An unknown currency id leaves the person table emptied and runs nothing. RecNo counts from
// 1 and the box from 0, hence the minus one.
void TFrmVxPersAnlagen::Prepare(int personId, int currencyId, const RPersAuswRelations &relations)
{
    m_persons->EmptyTable();
    if (!m_currencies->Locate(CurrencySchema::WhrgId, currencyId))
        return;
    cboWhrg->setCurrentIndex(m_currencies->RecNo() - 1);
    chkPartner->setChecked(relations.IncludeMate);
    chkKinder->setChecked(relations.IncludeChilds);
    m_relationTypes = relations.BezTypIds;
    CStmt &stmt = *m_persons->Stmt();
    m_persons->ClearConditions();
    stmt.SetLiteral(QStringLiteral("Val_VxPersonId"), personId);
    AddAndCondition(stmt, PersonId, QStringLiteral("="), QStringLiteral("Val_VxPersonId"));
    m_persons->Reopen();
    RunOverview();
}

// Null when no person is usable; otherwise the ids RelatedPersonIds derives from the current
// person row, the two checkboxes and the chosen relation types.
Variant TFrmVxPersAnlagen::GetPersonIds()
{
    if (!PersonsUsable())
        return Var::null();
    return TFrmVxPersAuswFrame::RelatedPersonIds(*m_persons, chkPartner->isChecked(),
                                                 chkKinder->isChecked(), m_relationTypes);
}

// Does nothing without a usable person and an open, non-empty currency table. The cleanup guard
// resets the running flag, the cursor and the controls on every exit, including a throw from a
// fill.
void TFrmVxPersAnlagen::RunOverview()
{
    if (!PersonsUsable() || !m_currencies->Active() || m_currencies->IsEmpty())
        return;
    // Each contract of every kind asks the same parameters: read once for the run.
    const VxReadScope reads;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_overview->DisableControls();
    m_running = true;
    // The plain resets first: controls that fail to come back leave no busy cursor.
    const auto done = MakeCleanupGuard([this] {
        m_running = false;
        QGuiApplication::restoreOverrideCursor();
        m_overview->EnableControls();
    });
    // The main person is filled first with Fill(false), the related persons after it with
    // Fill(true); the loop skips the main person's id so that person is not filled twice.
    const int person = m_persons->GetId();
    m_overview->SetTypeGroups(TypeGroups);
    m_overview->SetPerson(person);
    m_overview->SetDisplayCurrency(
        int(Var::toInt64(m_currencies->FieldByName(CurrencySchema::WhrgId).Value())));
    m_overview->Fill(false);
    const QVariantList ids = GetPersonIds().toList();
    for (const QVariant &id : ids) {
        if (id.toInt() == person)
            continue;
        m_overview->SetPerson(id.toInt());
        m_overview->Fill(true);
    }
    // The totals per person, read by the calculated columns of the person total table.
    QHash<qint64, Sums> &sums = SumsOf(this);
    sums.clear();
    const int persId = m_overview->FieldIndex(VxPersAnlage::PersId);
    const int group = m_overview->FieldIndex(VxPersAnlage::InvTypeGrpId);
    const int current = m_overview->FieldIndex(VxPersAnlage::CurrAmount);
    const int invested = m_overview->FieldIndex(VxPersAnlage::InvAmount);
    // One pass over all asset rows, summing per person id. For example, a group 1 asset at current
    // 1,000 and invested 800 plus a group 2 asset at current -300 and invested 0 give invested
    // 800, current 700, deposit 1,000 and debts -300.
    for (int r = 0; r < m_overview->RecordCount(); ++r) {
        Sums &s = sums[Var::toInt64(m_overview->RecordValue(r, persId))];
        const Money amount = Var::toMoney(m_overview->RecordValue(r, current));
        s.invested += Var::toMoney(m_overview->RecordValue(r, invested));
        s.current += amount;
        const qint64 g = Var::toInt64(m_overview->RecordValue(r, group));
        if (g == 1)
            s.deposit += amount;
        else if (g == 2)
            s.debts += amount;
    }
    // Reopening the totals table runs CalcFields for its rows, so the sums must be complete before
    // this step.
    m_totals->ClearConditions();
    CStmt &stmt = *m_totals->Stmt();
    SetListLiteral(stmt, QStringLiteral("Val_PersId"), ids);
    AddAndCondition(stmt, PersonId, QStringLiteral("IN"), QStringLiteral("Val_PersId"));
    m_totals->Reopen();
    // Sorted by person, type group and type, so the grid receives each person's assets together
    // and in group order.
    m_overview->SortBy(
        QVariantList{VxPersAnlage::PersId, VxPersAnlage::InvTypeGrp, VxPersAnlage::InvType});
    m_overview->First();
    FillGrid();
    // Lets a later currency change rerun the evaluation from AfterScroll.
    m_computed = true;
}

void TFrmVxPersAnlagen::FillGrid()
{
    // Level 0 takes the persons' totals and level 1 the assets; rows are joined by the person link
    // set in BuildGrid.
    m_grid->LoadRows(0, *m_totals);
    m_grid->LoadRows(1, *m_overview);
    m_grid->Rebuild();
}

void TFrmVxPersAnlagen::CalcFields(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::CalcFields(dataSet);
    // Only the totals table gets these values, and only while the asset table is open; a person
    // missing from the hash gets a default-constructed Sums.
    if (&dataSet != m_totals || !m_overview->Active())
        return;
    const Sums s = SumsOf(this).value(Var::toInt64(dataSet.FieldByName(PersonId).Value()));
    dataSet.FieldByName(InvAmount).SetValue(Var::fromMoney(s.invested));
    dataSet.FieldByName(CurrAmount).SetValue(Var::fromMoney(s.current));
    dataSet.FieldByName(Deposit).SetValue(Var::fromMoney(s.deposit));
    dataSet.FieldByName(Depts).SetValue(Var::fromMoney(s.debts));
}

void TFrmVxPersAnlagen::FillPersonBox()
{
    TFrmVxPersAuswBasis::FillPersonBox(*cboPerson, *m_lookup,
                                       PersonsUsable() ? m_persons->GetId() : 0);
}

void TFrmVxPersAnlagen::AfterOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::AfterOpen(dataSet);
    // A search that finds nobody leaves nobody chosen.
    if (&dataSet == m_persons && !PersonsUsable())
        cboPerson->setCurrentIndex(-1);
    // The chooser restricts the lookup table to its person: the box lists what it holds now,
    // and the main person table follows it on its next open.
    if (&dataSet != m_lookup)
        return;
    FillPersonBox();
    const CStmt &lookup = *m_lookup->Stmt();
    // Only a lookup restricted by Val_VxPersonId and holding a row moves the main table; the
    // condition is set here, and the table is not reopened.
    if (!lookup.FindAttribute(QStringLiteral("Val_VxPersonId")) || m_lookup->IsEmpty())
        return;
    CStmt &stmt = *m_persons->Stmt();
    m_persons->ClearConditions();
    stmt.SetLiteral(QStringLiteral("Val_VxPersonId"), m_lookup->GetId());
    AddAndCondition(stmt, PersonId, QStringLiteral("="), QStringLiteral("Val_VxPersonId"));
}

void TFrmVxPersAnlagen::AfterScroll(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::AfterScroll(dataSet);
    // During RunOverview the tables move record by record, so their scroll events must neither
    // clear the result nor start another run.
    if (m_running)
        return;
    // Moving to another person invalidates the shown result: assets and totals are emptied, the
    // grid is cleared, and the box follows the new person or shows none.
    if (&dataSet == m_persons) {
        if (m_overview->Active())
            m_overview->EmptyTable();
        m_totals->Close();
        m_computed = false;
        m_grid->ClearRows();
        cboPerson->setCurrentIndex(PersonsUsable() ? cboPerson->findData(m_persons->GetId()) : -1);
    } else if (&dataSet == m_currencies && m_computed) {
        RunOverview();
    }
}

void TFrmVxPersAnlagen::cmdRefreshClick()
{
    // RunOverview sets the overview's person again from the person table before it fills.
    m_overview->SetPerson(0);
    RunOverview();
}

void TFrmVxPersAnlagen::cboWhrgChange(int index)
{
    // When this moves the currency table, the resulting scroll reruns an existing result through
    // AfterScroll.
    TFrmVxPersAuswFrame::MoveCurrency(*cboWhrg, *m_currencies, index, m_running);
}

void TFrmVxPersAnlagen::cmdOthersChooseClick()
{
    Variant result;
    // The chosen types replace the previous ones and apply from the next run on; no run starts
    // here.
    ChooseRelationTypes(m_relationTypes, result);
    m_relationTypes = result;
}

void TFrmVxPersAnlagen::grdAnlagenBeforeFocusNode(const CGridNode *node)
{
    // Only a single asset data row enables the button; person rows, group rows and a lost focus
    // disable it.
    cmdShowInv->setEnabled(node && node->kind == CGridNodeKind::Data &&
                           m_grid->Level(node->level).name == LevelAssets);
}

void TFrmVxPersAnlagen::cmdShowInvClick()
{
    if (!PersonsUsable() || !m_overview->Active() || m_overview->IsEmpty())
        return;
    m_overview->DisableControls();
    const auto done = MakeCleanupGuard([this] { m_overview->EnableControls(); });
    // With exactly one asset row selected, the overview moves to that asset by its AnlId;
    // otherwise the asset form opens on whatever record the overview is on.
    const QList<const CGridNode *> selected = m_view->SelectedNodes();
    if (selected.size() == 1 && selected.first()->kind == CGridNodeKind::Data &&
        m_grid->Level(selected.first()->level).name == LevelAssets) {
        const Variant id =
            m_grid->RowValue(selected.first()->level, selected.first()->row, VxPersAnlage::AnlId);
        m_overview->Locate(VxPersAnlage::AnlId, id);
    }
    // The asset form gets the type, the holder person and the asset id from the overview's current
    // record.
    TFrmVxPersAuswFrame::OpenAssetForm(*this,
                                       m_overview->FieldByName(VxPersAnlage::InvTypeId).Value(),
                                       m_overview->FieldByName(VxPersAnlage::InvPersId).Value(),
                                       m_overview->FieldByName(VxPersAnlage::InvId).Value());
}

// --- charts ---

QList<QVariantList> TFrmVxPersAnlagen::WriteChartData() const
{
    // Row 0 holds the series captions, and each later row holds one person; ShowCharts reads
    // columns 1 to 4 by index.
    QList<QVariantList> rows;
    rows.append({QStringLiteral("Person"), QStringLiteral("Verbindlichkeiten"),
                 QStringLiteral("Vermögen"), QStringLiteral("Anlagesumme"),
                 QStringLiteral("Vermögensstand")});
    const CGridNode &root = *m_grid->Root();
    for (const auto &node : root.children) {
        // Only person data rows directly under the root count; group nodes and asset nodes are
        // skipped.
        if (node->kind != CGridNodeKind::Data || node->level != 0)
            continue;
        const auto value = [&](const QString &field) {
            return Var::toMoney(m_grid->RowValue(0, node->row, field)).toDouble();
        };
        // Liabilities go in with reversed sign; for example, Depts of -250 is charted as 250.
        rows.append({m_grid->RowValue(0, node->row, VxPerson::ConcatedName).toString(),
                     -value(Depts), value(Deposit), value(InvAmount), value(CurrAmount)});
    }
    return rows;
}

void TFrmVxPersAnlagen::ShowCharts(bool close, const QString &baseName)
{
    const QList<QVariantList> data = WriteChartData();
    // With currency code X, each title ends in " (alle Beträge in X)".
    const QString suffix = QStringLiteral(" (alle Beträge in ") + CurrencyCode() + u')';
    // Liabilities and assets; invested amount and current value.
    const QList<VxChartData> charts{
        BarChartData(data, {1, 2}, QStringLiteral("Vermögen und Verbindlichkeiten") + suffix),
        BarChartData(data, {3, 4}, QStringLiteral("Anlagesumme und Vermögensstand") + suffix)};
    // An empty base name saves nothing; otherwise chart i is written to the base name plus i+1 and
    // ".jpg".
    if (!baseName.isEmpty()) {
        for (int i = 0; i < charts.size(); ++i)
            SaveChartPicture(charts[i], baseName + QString::number(i + 1) + QStringLiteral(".jpg"));
    }
    // close suppresses the window, so an export writes the pictures without showing them.
    if (!close)
        VxChartWindow::Open(charts, m_chartWindow);
}

void TFrmVxPersAnlagen::cmdShowGraphClick()
{
    ShowCharts(false, QString());
}

void TFrmVxPersAnlagen::ExportGraphics(const QString &baseName, Variant &files)
{
    ShowCharts(true, baseName);
    // Names both files in the order ShowCharts writes them.
    files = QVariantList{baseName + QStringLiteral("1.jpg"), baseName + QStringLiteral("2.jpg")};
}

void TFrmVxPersAnlagen::cmdConfigColumnsClick()
{
    m_view->ShowColumnWindow();
}

// --- column layout ---

namespace {

// Opens the evaluation kinds row of the overview kind with all its columns; the table is empty
// when that row does not exist.
std::unique_ptr<CDbTable> OpenOverviewKind()
{
    auto kinds = CDbTable::CreateForTable(EvaluationKindsSchema::AuswArtTable, false, false);
    kinds->SelectAllColumns(true);
    kinds->Stmt()->SetLiteral(QStringLiteral("Val_VxPersAuswArtId"),
                              EvaluationKindsSchema::OverviewKind);
    kinds->Stmt()->AddCondition(EvaluationKindsSchema::AuswArtId, QStringLiteral("="),
                                QStringLiteral("Val_VxPersAuswArtId"));
    kinds->Reopen();
    return kinds;
}

} // namespace

void TFrmVxPersAnlagen::SaveColumnLayout()
{
    std::unique_ptr<CDbTable> kinds = OpenOverviewKind();
    // Without that row nothing is saved; no row is created.
    if (kinds->IsEmpty())
        return;
    kinds->Edit();
    kinds->FieldByName(EvaluationKindsSchema::AuswArtDef).SetValue(m_grid->SaveLayout());
    kinds->Post();
}

void TFrmVxPersAnlagen::cmdSaveDefClick()
{
    SaveColumnLayout();
}

void TFrmVxPersAnlagen::LoadColumnLayout()
{
    // A stored layout that cannot be read must not keep the overview from opening.
    try {
        std::unique_ptr<CDbTable> kinds = OpenOverviewKind();
        if (kinds->IsEmpty())
            return;
        const QString xml =
            kinds->FieldByName(EvaluationKindsSchema::AuswArtDef).AsString().trimmed();
        if (xml.isEmpty())
            return;
        QString error;
        // A layout text the grid rejects is only traced, with the grid's own error message.
        if (!m_grid->LoadLayout(xml, &error))
            WriteTrace(QStringLiteral("Gespeicherte Spalteneinstellungen der Anlagenübersicht "
                                      "nicht lesbar: ") +
                       error);
    } catch (const VxError &e) {
        // Tracing may itself throw; that error is dropped so that opening the form can finish.
        try {
            WriteTrace(QStringLiteral("Spalteneinstellungen der Anlagenübersicht nicht geladen: ") +
                       e.message());
        } catch (const VxError &) {
        }
    }
}

// --- export and print ---

void TFrmVxPersAnlagen::Export(const QString &fileName)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    ExportGridToExcel(m_grid, fileName);
}

void TFrmVxPersAnlagen::GetPrintXml(QString &xml)
{
    // The output stays empty unless a person, assets, a currency and grid rows all exist.
    xml.clear();
    if (!PersonsUsable() || !m_overview->Active() || m_overview->IsEmpty() ||
        m_currencies->IsEmpty() || !m_grid->Root()->HasChildren())
        return;
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(PrintCaption);
    CPrintDocument::AddTextElement(doc.Root(), QStringLiteral("WHRG"),
                                   QStringLiteral("Währung: ") + CurrencyCode());
    QDomElement body = doc.AddBody();
    // The nesting level written to each entry starts at 0 for the children of the grid root.
    WriteOverviewNodes(body, *m_grid->Root(), 0);
    xml = doc.GetXml();
}

// Writes one entry per run of consecutive data rows, with a header of the visible captions, and
// one entry per group caption. It recurses into children with level + 1 and ends with a footer
// entry for the rows under parent when their grid level has a footer. TYPE 0 marks data, 1 a group
// caption and 2 a footer.
void TFrmVxPersAnlagen::WriteOverviewNodes(QDomElement &body, const CGridNode &parent, int level)
{
    QDomElement entry;
    bool newEntry = true;
    const auto alignCode = [](CGridAlign a) { return QString::number(int(a)); };
    // Each column's width is its percentage of the level's visible width; for example, widths 200,
    // 100 and 100 give 50, 25 and 25, and a zero total gives 0.
    const auto widthText = [this](int levelIndex, int column) {
        const int sum = GetVisibleColumnsWidth(*m_grid, levelIndex);
        const double share =
            sum > 0 ? m_grid->Level(levelIndex).columns[column].width * 100.0 / sum : 0;
        return CPrintDocument::FormatWidth(share);
    };
    for (const auto &child : parent.children) {
        if (child->kind == CGridNodeKind::Data) {
            const int l = child->level;
            const QList<int> visible = m_grid->VisibleColumns(l);
            // Consecutive data rows share one entry and one header; a group node or a descent into
            // children makes the next data row start a new entry.
            if (newEntry) {
                entry = CPrintDocument::AddEntry(body);
                CPrintDocument::AddTextElement(entry, QStringLiteral("LEVEL"),
                                               QString::number(level));
                CPrintDocument::AddTextElement(entry, QStringLiteral("TYPE"), QStringLiteral("0"));
                QDomElement head = CPrintDocument::AddElement(entry, QStringLiteral("DATENKOPF"));
                for (int c : visible) {
                    QDomElement col =
                        CPrintDocument::AddElement(head, QStringLiteral("SPALTENKOPF"));
                    CPrintDocument::AddTextElement(col, QStringLiteral("AUSRICHTUNG"),
                                                   alignCode(m_grid->Level(l).columns[c].align));
                    CPrintDocument::AddTextElement(col, QStringLiteral("INHALT"),
                                                   m_grid->Level(l).columns[c].caption);
                    CPrintDocument::AddTextElement(col, QStringLiteral("BREITE"), widthText(l, c));
                }
                newEntry = false;
            }
            QDomElement row = CPrintDocument::AddElement(entry, QStringLiteral("DATEN"));
            for (int c : visible) {
                QDomElement value = CPrintDocument::AddElement(row, QStringLiteral("WERT"));
                CPrintDocument::AddTextElement(value, QStringLiteral("AUSRICHTUNG"),
                                               alignCode(m_grid->Level(l).columns[c].align));
                CPrintDocument::AddTextElement(value, QStringLiteral("INHALT"),
                                               m_grid->DisplayText(*child, c));
                CPrintDocument::AddTextElement(value, QStringLiteral("BREITE"), widthText(l, c));
            }
        } else if (child->kind == CGridNodeKind::Group) {
            QDomElement group = CPrintDocument::AddEntry(body);
            CPrintDocument::AddTextElement(group, QStringLiteral("GRPBEZ"),
                                           m_grid->GroupText(*child));
            CPrintDocument::AddTextElement(group, QStringLiteral("LEVEL"), QString::number(level));
            CPrintDocument::AddTextElement(group, QStringLiteral("TYPE"), QStringLiteral("1"));
            newEntry = true;
        }
        if (child->HasChildren()) {
            WriteOverviewNodes(body, *child, level + 1);
            newEntry = true;
        }
    }
    // A footer follows only when the first child is a data row of a level with a footer, which in
    // this grid is the persons level.
    if (parent.children.empty())
        return;
    const CGridNode &first = *parent.children.front();
    if (first.kind != CGridNodeKind::Data || !m_grid->Level(first.level).footer)
        return;
    const int l = first.level;
    const bool persons = m_grid->Level(l).name == LevelPersons;
    const QList<int> visible = m_grid->VisibleColumns(l);
    QDomElement footer = CPrintDocument::AddEntry(body);
    CPrintDocument::AddTextElement(footer, QStringLiteral("LEVEL"), QString::number(level));
    CPrintDocument::AddTextElement(footer, QStringLiteral("TYPE"), QStringLiteral("2"));
    // The persons footer repeats the column captions but leaves the first one blank, since that
    // column carries the word "Gesamt".
    if (persons) {
        QDomElement head = CPrintDocument::AddElement(footer, QStringLiteral("DATENKOPF"));
        for (int i = 0; i < visible.size(); ++i) {
            QDomElement col = CPrintDocument::AddElement(head, QStringLiteral("SPALTENKOPF"));
            CPrintDocument::AddTextElement(col, QStringLiteral("AUSRICHTUNG"),
                                           alignCode(m_grid->Level(l).columns[visible[i]].align));
            CPrintDocument::AddTextElement(col, QStringLiteral("INHALT"),
                                           i == 0 ? QString()
                                                  : m_grid->Level(l).columns[visible[i]].caption);
            CPrintDocument::AddTextElement(col, QStringLiteral("BREITE"), widthText(l, visible[i]));
        }
    }
    QDomElement row = CPrintDocument::AddElement(footer, QStringLiteral("DATEN"));
    for (int i = 0; i < visible.size(); ++i) {
        const CGridColumn &c = m_grid->Level(l).columns[visible[i]];
        QDomElement value = CPrintDocument::AddElement(row, QStringLiteral("WERT"));
        // The first person column shows "Gesamt", columns marked footerSum show the grid's sum
        // over parent's rows, and any other column gets an empty value element so the columns stay
        // aligned.
        if (persons && i == 0) {
            CPrintDocument::AddTextElement(value, QStringLiteral("AUSRICHTUNG"),
                                           QStringLiteral("0"));
            CPrintDocument::AddTextElement(value, QStringLiteral("INHALT"),
                                           QStringLiteral("Gesamt"));
        } else if (c.footerSum) {
            CPrintDocument::AddTextElement(value, QStringLiteral("AUSRICHTUNG"),
                                           alignCode(c.align));
            CPrintDocument::AddTextElement(
                value, QStringLiteral("INHALT"),
                CPrintDocument::FormatSum(Var::fromMoney(m_grid->Summary(parent, l, visible[i]))));
        }
    }
}
