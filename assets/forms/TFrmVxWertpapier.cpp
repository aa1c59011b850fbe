/*
 * Edits securities. The security table is created by its registered class name, together with
 * ordered lookup lists for types, currencies, risk classes, regions and focuses, and the
 * security's price rows are shown in a grid. Editing or inserting a security starts a transaction
 * that the price table joins. Posting the security first posts a pending price row and then
 * commits, and cancelling rolls both back. srcWPStateChange makes prices writable only while the
 * security is edited, and UpdateControls enables the interest and region boxes from the chosen
 * type's flags. The currency form opened from here can supply the security's currency when it
 * closes.
 */
#include "assets/forms/TFrmVxWertpapier.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "ErrorBoundary.h"
#include "VxError.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxWertpapiere.h"
#include "assets/forms/TFrmVxWPChart.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SecuritiesSchema;

namespace {

// Name of the literal that carries the currency key into the currency form's statement.
const QString ValWhrgId = QStringLiteral("Val_VxWhrgId");

// Brings a child form to the front: in the main window's area, or as a window of its own.
} // namespace

TFrmVxWertpapier::TFrmVxWertpapier(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxWertpapier"));
    setWindowTitle(QStringLiteral("Wertpapiere"));
    resize(640, 560);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("VxWPWKN;VxWPISIN;VxWPBez"),
                       QStringLiteral("WKN;ISIN;Bezeichnung"));
    SetCaptionField(WPBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // The security class is created by name, so that a later module may register its own.
    std::unique_ptr<CDbTable> security = CreateDbTableByClassName(WPTable);
    // A null result and a table of another class both end in the error, and the unique_ptr frees
    // the object before the throw.
    m_wp = dynamic_cast<VxWertpapier *>(security.get());
    if (!m_wp)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(WPTable));
    // Ownership passes to the form as Qt parent only once the class check has passed.
    security.release()->setParent(this);
    m_types = openList(WPArtTable);
    // Two separate currency lists opened the same way: this one is behind the currency box, the
    // next one behind the prices' currency-code lookup column.
    m_whrg = openList(CurrencySchema::WhrgTable, CurrencySchema::WhrgKuerzel);
    m_whrgPrices = openList(CurrencySchema::WhrgTable, CurrencySchema::WhrgKuerzel);
    m_risks = openList(MasterDataSchema::RisikoTable);
    m_regions = openList(RegionTable);
    m_focuses = openList(SchwerpunktTable);

    m_kurs = m_wp->GetPrices();
    // The lookup column is added before the field definitions are loaded, so the grid's "Währung"
    // column can refer to PriceCurrencyCode.
    m_kurs->AddLookupColumn(PriceCurrencyCode, KursWhrgId, CurrencySchema::WhrgId,
                            CurrencySchema::WhrgKuerzel, CFieldType::Text, m_whrgPrices, 10);
    m_kurs->LoadFieldDefs();

    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        return src;
    };
    srcWP = source(m_wp, "srcWP");
    // Typing into a control does not start editing the security. The prices' auto-edit is switched
    // later by srcWPStateChange.
    srcWP->SetAutoEdit(false);
    srcWPKurs = source(m_kurs, "srcWPKurs");
    srcWPKurs->SetAutoEdit(false);
    srcWPArt = source(m_types, "srcWPArt");
    srcWhrg = source(m_whrg, "srcWhrg");
    srcRisikoklasse = source(m_risks, "srcRisikoklasse");
    srcAnlageregion = source(m_regions, "srcAnlageregion");
    srcAnlageschwerpunkt = source(m_focuses, "srcAnlageschwerpunkt");

    auto *layout = new QVBoxLayout(this);
    auto *basics = new QGroupBox(QStringLiteral(" Grunddaten"), this);
    basics->setObjectName(QStringLiteral("pnlGrunddaten"));
    auto *grid = new QGridLayout(basics);
    const auto edit = [this, basics](const char *name, const QString &field) {
        auto *control = new CDbEdit(basics);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcWP);
        control->SetDataField(field);
        return control;
    };
    const auto lookup = [this, basics](const char *name, const QString &field, CDataSource *list,
                                       const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(basics);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcWP);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    // A row of the grid: label, control, and what follows it (a button, a unit).
    const auto row = [basics, grid](int line, int column, const char *caption, QWidget *control,
                                    QWidget *after = nullptr) {
        auto *label = new QLabel(QString::fromUtf8(caption), basics);
        label->setBuddy(control);
        // Each half of the grid takes three columns. For example, row(4, 1, "Währung:", cboWhrg,
        // cmdWhrgSuche) puts the label in column 3, the box in column 4 and the button in column
        // 5. Without a trailing widget the control spans columns 4 and 5.
        grid->addWidget(label, line, column * 3);
        grid->addWidget(control, line, column * 3 + 1, 1, after ? 1 : 2);
        if (after)
            grid->addWidget(after, line, column * 3 + 2);
    };
    const auto percent = [basics] { return new QLabel(QStringLiteral("%"), basics); };

    edtWKN = edit("edtWKN", WPWKN);
    edtISIN = edit("edtISIN", WPISIN);
    edtSymbol = edit("edtSymbol", WPSymbol);
    edtBez = edit("edtBez", WPBez);
    edtFondsmanager = edit("edtFondsmanager", WPFondsmanager);
    edtKAG = edit("edtKAG", WPKAG);
    cboWPArt = lookup("cboWPArt", WPArtIdColumn, srcWPArt, WPArtId, WPArtBez);
    cboWhrg =
        lookup("cboWhrg", WPWhrgId, srcWhrg, CurrencySchema::WhrgId, CurrencySchema::WhrgKuerzel);
    cmdWhrgSuche = new QToolButton(basics);
    cmdWhrgSuche->setObjectName(QStringLiteral("cmdWhrgSuche"));
    cmdWhrgSuche->setText(QStringLiteral("..."));
    cmdWhrgSuche->setToolTip(QStringLiteral("Wertpapier suchen/aufrufen"));
    cboRisikoklasse = lookup("cboRisikoklasse", WPRisikoklasseId, srcRisikoklasse,
                             MasterDataSchema::RisikoId, MasterDataSchema::RisikoBez);
    cboAnlageregion = lookup("cboAnlageregion", WPRegionId, srcAnlageregion, RegionId, RegionBez);
    edtAusgabeaufschlag = edit("edtAusgabeaufschlag", WPAusgabeaufschlag);
    cboAnlageschwerpunkt = lookup("cboAnlageschwerpunkt", WPSchwerpunktId, srcAnlageschwerpunkt,
                                  SchwerpunktId, SchwerpunktBez);
    edtZinssatz = edit("edtZinssatz", WPZinssatz);
    chkKursupdate = new CDbCheckBox(QStringLiteral("Kurs generell aktualisieren"), basics);
    chkKursupdate->setObjectName(QStringLiteral("chkKursupdate"));
    chkKursupdate->SetDataSource(srcWP);
    chkKursupdate->SetDataField(WPKursupdate);

    row(0, 0, "WKN:", edtWKN);
    row(0, 1, "ISIN:", edtISIN);
    row(1, 0, "Symbol:", edtSymbol);
    row(2, 0, "Bezeichnung:", edtBez);
    // Placed again, this time across columns 1 to 5, so that the name uses the whole row instead
    // of the left half.
    grid->addWidget(edtBez, 2, 1, 1, 5);
    row(3, 0, "Fondsmanager:", edtFondsmanager);
    row(3, 1, "KAG:", edtKAG);
    row(4, 0, "Art:", cboWPArt);
    row(4, 1, "Währung:", cboWhrg, cmdWhrgSuche);
    row(5, 0, "Anlagerisiko:", cboRisikoklasse);
    row(5, 1, "Anlageregion:", cboAnlageregion);
    row(6, 0, "Ausgabeaufschlag:", edtAusgabeaufschlag, percent());
    row(6, 1, "Anlageschwerpunkt:", cboAnlageschwerpunkt);
    row(7, 0, "Zinssatz:", edtZinssatz, percent());
    grid->addWidget(chkKursupdate, 8, 1, 1, 5);
    // Columns 1 and 4 hold the controls of the left and right halves and take the extra width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    layout->addWidget(basics);

    auto *prices = new QGroupBox(QStringLiteral(" Kurse"), this);
    prices->setObjectName(QStringLiteral("pnlKurse"));
    auto *pricesLayout = new QHBoxLayout(prices);
    grdWPKurs = new CDbGrid(prices);
    grdWPKurs->setObjectName(QStringLiteral("grdWPKurs"));
    grdWPKurs->SetDataSource(srcWPKurs);
    grdWPKurs->SetReadOnly(true);
    grdWPKurs->SetDBActionAutoPopup(true);
    grdWPKurs->AddColumn(KursDatum, QStringLiteral("Datum"));
    grdWPKurs->AddColumn(KursAnkauf, QStringLiteral("Ankaufskurs"));
    grdWPKurs->AddColumn(KursVerkauf, QStringLiteral("Verkaufskurs"));
    grdWPKurs->AddColumn(PriceCurrencyCode, QStringLiteral("Währung"));
    cmdShowChart = new QToolButton(prices);
    cmdShowChart->setObjectName(QStringLiteral("cmdShowChart"));
    cmdShowChart->setText(QStringLiteral("Chart"));
    cmdShowChart->setToolTip(QStringLiteral("Wertpapierchart anzeigen"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdShowChart);
    buttons->addStretch(1);
    pricesLayout->addWidget(grdWPKurs, 1);
    pricesLayout->addLayout(buttons);
    layout->addWidget(prices, 1);

    connect(srcWP, &CDataSource::stateChanged, this, &TFrmVxWertpapier::srcWPStateChange);
    connect(cboWPArt, &QComboBox::activated, this, &TFrmVxWertpapier::cboWPArtCloseUp);
    connect(cmdWhrgSuche, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdWhrgSucheClick(); }); });
    connect(cmdShowChart, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdShowChartClick(); }); });

    SetDataSource(srcWP);
    AttachDataSource(srcWPKurs);
    // A full date, prices with four places, a currency code.
    for (const auto &[column, width] : {std::pair{0, 90}, {1, 100}, {2, 100}, {3, 70}})
        grdWPKurs->setColumnWidth(column, width);
    // Called once at the start so that prices begin read-only and the type-dependent controls
    // match the initial state.
    srcWPStateChange();
}

TFrmVxWertpapier::~TFrmVxWertpapier() = default;

CDbTable *TFrmVxWertpapier::openList(const QString &table, const QString &sortColumn)
{
    CDbTable *list = CDbTable::CreateForTable(table, false, false).release();
    list->setParent(this);
    list->SelectAllColumns();
    // An empty sort column leaves the list unsorted. The list is owned by the form.
    if (!sortColumn.isEmpty())
        list->Stmt()->AddSort(sortColumn);
    list->Reopen();
    return list;
}

TFrmVxWPChart *TFrmVxWertpapier::ChartForm() const
{
    return qobject_cast<TFrmVxWPChart *>(m_chartForm.data());
}

bool TFrmVxWertpapier::SecurityEdited() const
{
    // Query mode (entering search criteria) does not count as editing the security.
    return m_wp->IsEditing() && !m_wp->QueryMode();
}

void TFrmVxWertpapier::UpdateControls()
{
    // Both controls are enabled by default. They are disabled only while editing, when the type
    // row is found and its flag is null or 0. When the security is not being edited, or its type
    // key is below 1 or not found, both stay enabled.
    cboAnlageregion->setEnabled(true);
    edtZinssatz->setEnabled(true);
    if (!m_wp->IsEditing() || m_types->IsEmpty())
        return;
    const int typeId = m_wp->GetTypeId();
    // Locate also moves the type list's current row, and flag() reads that row.
    if (typeId < 1 || !m_types->Locate(WPArtId, typeId))
        return;
    const auto flag = [this](const QString &column) {
        const CField *field = m_types->FindField(column);
        return field && !field->IsNull() && field->AsInteger() != 0;
    };
    edtZinssatz->setEnabled(flag(WPArtFestverz));
    cboAnlageregion->setEnabled(flag(WPArtRegion));
}

// Prices follow their security: writable exactly while the security is edited, in the grid
// and for the table object itself, so that no price is written outside the security's
// transaction.
void TFrmVxWertpapier::srcWPStateChange()
{
    const bool editable = SecurityEdited();
    srcWPKurs->SetAutoEdit(editable);
    grdWPKurs->SetReadOnly(!editable);
    const quint8 writes = DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete;
    // While not editing, the price table keeps the user's other rights but loses insert, edit and
    // delete.
    m_kurs->SetAllowedActions(editable ? RightFlags() : quint8(RightFlags() & ~writes));
    UpdateControls();
}

void TFrmVxWertpapier::cboWPArtCloseUp()
{
    UpdateControls();
}

void TFrmVxWertpapier::cmdWhrgSucheClick()
{
    // The currency form is opened once and reused. The remembered table belonged to the previous
    // form, so it is cleared.
    if (!m_currencyForm) {
        m_currencyForm = OpenForm(CurrencyFormClass);
        m_currencyFormTable = nullptr;
        if (!m_currencyForm)
            return;
    }
    CDataSource *current = m_currencyForm->CurrentSource();
    auto *currencies = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    // The currency is preselected only when the form's current source is a table of the currency
    // table (name compared case-insensitively). Any other form is just brought to the front.
    if (currencies &&
        currencies->TableName().compare(CurrencySchema::WhrgTable, Qt::CaseInsensitive) == 0) {
        m_currencyFormTable = currencies;
        const int currencyId = m_wp->Active() ? m_wp->GetCurrencyId() : 0;
        // With no currency on the security (key 0 or table closed), the currency form's filter
        // stays as it is.
        if (currencyId > 0) {
            CStmt &stmt = *currencies->Stmt();
            stmt.ClearConditions(false);
            stmt.SetLiteral(ValWhrgId, currencyId);
            stmt.AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), ValWhrgId);
            currencies->Reopen();
        }
    }
    m_currencyForm->BringToFront();
}

void TFrmVxWertpapier::cmdShowChartClick()
{
    // No chart for a closed or empty security table or while entering search criteria.
    if (!m_wp->Active() || m_wp->IsEmpty() || m_wp->QueryMode())
        return;
    if (!m_chartForm) {
        m_chartForm = OpenForm(TFrmVxWPChart::FormClass);
        if (!m_chartForm)
            return;
    }
    TFrmVxWPChart *chart = ChartForm();
    // ChartForm casts the opened form, so a form of another type leaves the click without effect.
    if (!chart)
        return;
    // Passes the security table itself, and the chart reads its current row.
    chart->SetSecurityTable(m_wp);
    chart->BringToFront();
    chart->ShowSecurityChart();
}

void TFrmVxWertpapier::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmBase::ChildFormClosed(child, reason);
    if (child && child == m_currencyForm) {
        CDbTable *currencies = m_currencyFormTable.data();
        // The currency form's current row is taken only for a non-zero close reason, while the
        // security is being edited, and when that table is open and not empty.
        if (reason != 0 && SecurityEdited() && currencies && currencies->Active() &&
            !currencies->IsEmpty()) {
            const CField *id = currencies->FindField(CurrencySchema::WhrgId);
            const int chosen = id && !id->IsNull() ? id->AsInteger() : 0;
            if (chosen > 0 && chosen != m_wp->GetCurrencyId()) {
                // The currency list is reopened before the key is set, so that a currency added in
                // the currency form is in the box's list.
                m_whrg->Reopen();
                m_wp->SetCurrencyId(chosen);
            }
        }
        // Cleared on every close, so the next click opens a fresh form.
        m_currencyForm = nullptr;
        m_currencyFormTable = nullptr;
    } else if (child && child == m_chartForm) {
        m_chartForm = nullptr;
    }
}

void TFrmVxWertpapier::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    // Only the security itself starts the transaction, and not in query mode. Price rows join it
    // in AfterInsert and AfterEdit.
    if (&dataSet == m_wp && !m_wp->QueryMode())
        m_wp->StartTransaction();
}

void TFrmVxWertpapier::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == m_wp && !m_wp->QueryMode())
        m_wp->StartTransaction();
}

void TFrmVxWertpapier::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet == m_wp) {
        if (m_wp->InTransaction())
            m_wp->AddToTransaction(m_kurs);
    } else if (&dataSet == m_kurs) {
        // A new price row is tied to the current security and takes the security's currency as its
        // default.
        m_kurs->SetSecurityId(m_wp->GetId());
        m_kurs->SetCurrencyId(m_wp->GetCurrencyId());
    }
}

void TFrmVxWertpapier::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    if (&dataSet == m_wp && m_wp->InTransaction())
        m_wp->AddToTransaction(m_kurs);
}

void TFrmVxWertpapier::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // A pending price row is posted first, so it is written inside the security's transaction
    // before the commit in AfterPost.
    if (&dataSet == m_wp && m_wp->InTransaction() && m_kurs->IsEditing())
        m_kurs->Post();
}

void TFrmVxWertpapier::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet == m_wp && m_wp->InTransaction())
        m_wp->CommitPostedRecord();
}

void TFrmVxWertpapier::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    // Discards the security's changes together with every price change made under its transaction.
    if (&dataSet == m_wp && m_wp->InTransaction())
        m_wp->RollbackTransaction();
}

void TFrmVxWertpapier::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    // After moving to another security, the type-dependent controls follow that security's type.
    if (&dataSet == m_wp)
        UpdateControls();
}
