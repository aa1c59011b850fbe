/*
 * Shows and edits a person's holdings in closed funds, together with five details of each holding:
 * payments, distributions, tax results, residual values and links to the person's loans. The
 * constructor opens the lookup lists first, then prepares the holding and its details without
 * opening them. It registers the details as unit details keyed by the holding's id and links the
 * holdings to the person list. Four buttons call the holding's take-over methods and then re-sort
 * the affected detail locally. A fund picker and a loan form run as child forms; when one of them
 * closes with result 1, ChildFormClosed either sets the fund, reloads, or appends a loan link. The
 * state handler keeps the loan buttons and the loan delete right in step with whether the holding
 * is editable, and CalcFields fills the currency code and the loan columns.
 */
#include "contracts/forms/TFrmVxPersGFonds.h"

#include "CCaptionPanel.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDbToolButton.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditKto.h"
#include "contracts/FundsSchema.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxPersGeschlFonds.h"
#include "persons/CurrencySchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"
#include "table/ReopenKeepingRows.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace FundsSchema;

namespace {

// Table and column names used beside those brought in by FundsSchema, for the country, income-tax
// position and loan lists.
const QString PersonId = QStringLiteral("VxPersonId");
const QString LandTable = QStringLiteral("VxLand");
const QString LandId = QStringLiteral("VxLandId");
const QString LandBez = QStringLiteral("VxLandBez");
const QString PositionTable = QStringLiteral("VxEStPosition");
const QString PositionId = QStringLiteral("VxEStPosId");
const QString PositionBez = QStringLiteral("VxEStPosBez");
const QString PositionKind = QStringLiteral("VxEStPosArtId");
// Name of the statement literal that carries the position kind into m_positions' condition, so the
// value is bound rather than written into the condition text.
const QString PositionKindLiteral = QStringLiteral("Val_VxEStPosArtId");
const QString LoanId = QStringLiteral("VxPersKreditId");
const QString LoanBez = QStringLiteral("VxPersKreditBez");
// The only value of VxEStPosArtId that m_positions lists, so the tax results' position lookup
// offers only positions of this kind.
constexpr int HoldingIncomePositionKind = 1;

// Creates a plain table for the named database table with all columns and an optional sort.
// Ownership moves from the unique_ptr to parent, so Qt deletes the table with the form. The table
// is not opened here; callers reopen it.
CDbTable *holdingListTable(const QString &name, const QString &sort, QObject *parent)
{
    CDbTable *table = CDbTable::CreateForTable(name).release();
    table->setParent(parent);
    table->SelectAllColumns();
    if (!sort.isEmpty())
        table->Stmt()->AddSort(sort);
    return table;
}

// True only for an open, non-empty table whose RecNo lies within 1..RecordCount. A null pointer
// gives false. For example, RecNo 0 with 3 records gives false. Callers test this before reading
// fields of a row.
bool holdingHasCurrentRow(const CDbTable *table)
{
    return table && table->Active() && !table->IsEmpty() && table->RecNo() > 0 &&
           table->RecNo() <= table->RecordCount();
}

// Returns 0 for a missing column or a null value, so throughout the form 0 means no id, and
// callers compare ids with > 0.
int holdingIntOf(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

// The Variant overload follows the same rule: null or empty gives 0, anything else is read as 64
// bits and narrowed to int.
int holdingIntOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

// The table behind a child form's current data source. The result is null when the form, the
// source or the qobject_cast to CDbTable gives nothing, so callers must test it.
CDbTable *currentTable(TFrmBase *form)
{
    CDataSource *current = form ? form->CurrentSource() : nullptr;
    return current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
}

// Accepts the created table only if it is a T. A null table also fails the dynamic_cast and throws
// the VxError naming the class. On a throw, the unique_ptr still owns the table and deletes it;
// only on success is ownership handed to owner.
template <class T>
T *takeOwned(std::unique_ptr<CDbTable> table, const QString &name, QObject *owner)
{
    auto *typed = dynamic_cast<T *>(table.get());
    if (!typed)
        throw VxError(QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(name));
    table.release()->setParent(owner);
    return typed;
}

// The order of a detail's rows: distributions and payments by date, tax results by date and
// country, residual values by year.
struct DetailOrder
{
    // The sort columns in priority order; empty means the detail is never re-sorted.
    QStringList columns;
    // The id column whose value finds the current row again after the local sort.
    QString key;
};

} // namespace

TFrmVxPersGFonds::TFrmVxPersGFonds(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxPersGFonds"));
    setWindowTitle(QStringLiteral("Geschlossene Fonds"));
    resize(760, 470);
    SetScaled(true);
    SetOverviewWanted(true);
    // Column names and captions are paired by position, both lists separated by semicolons, so the
    // four entries must stay in step.
    SetOverviewColumns(QStringLiteral("VxPersonBez;VxGFondsBez;VxPersGFondsBeitritt;"
                                      "VxPersGFondsBetSumme"),
                       QStringLiteral("Person;Fondsbezeichnung;Beitritt;Beteiligungssumme"));
    SetCaptionField(PersonName);

    // The lists, opened at creation.
    {
        // A class registered for VxPerson is preferred; without one, a generic table for VxPerson
        // is created instead.
        std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(QStringLiteral("VxPerson"));
        if (!persons)
            persons = CDbTable::CreateForTable(QStringLiteral("VxPerson"), false, false);
        m_persons = persons.release();
        m_persons->setParent(this);
        m_persons->SelectAllColumns(false);
        m_persons->Reopen();
        // Sorted after Reopen, by the concatenated name that the person lookups show.
        m_persons->SortBy(VxPerson::ConcatedName);
    }
    m_funds = holdingListTable(FondsTable, FondsBez, this);
    m_countries = holdingListTable(LandTable, LandBez, this);
    m_positions = holdingListTable(PositionTable, QString(), this);
    // The literal is set before the condition that refers to it is added, and the sort by name is
    // added after both.
    m_positions->Stmt()->SetLiteral(PositionKindLiteral, HoldingIncomePositionKind);
    m_positions->Stmt()->AddCondition(PositionKind, QStringLiteral("="), PositionKindLiteral,
                                      StmtCondKind::Compare, true);
    m_positions->Stmt()->AddSort(PositionBez);
    m_currencies = holdingListTable(CurrencySchema::WhrgTable, CurrencySchema::WhrgKuerzel, this);
    m_yesNo = holdingListTable(CoreSchema::TrueFalseTable, CoreSchema::TrueFalseDesc, this);
    // The lists open before the holding does, because the holding's and the details' lookup
    // columns read from them.
    for (CDbTable *list : {m_funds, m_countries, m_positions, m_currencies, m_yesNo})
        list->Reopen();

    // The holding and its details, prepared but not opened.
    m_holding = takeOwned<VxPersGFonds>(CreateDbTableByClassName(PersTable), PersTable, this);
    m_holding->SelectAllColumns(true);
    // A calculated three-character column, filled in CalcFields with the code of the fund's
    // currency.
    m_holding->AddCalcColumn(CurrencyName, CFieldType::Text, 3);
    // The fund's name, end year and partial-sale flag come through the holding's fund id from
    // m_funds; these back the disabled controls txtEnde and chkTeilverkauf.
    m_holding->AddLookupColumn(FundName, PersGFId, FondsId, FondsBez, CFieldType::Text, m_funds,
                               50);
    m_holding->AddLookupColumn(FundEnd, PersGFId, FondsId, FondsEnde, CFieldType::Integer, m_funds);
    m_holding->AddLookupColumn(FundPartialSale, PersGFId, FondsId, FondsTeilverkauf,
                               CFieldType::Integer, m_funds);
    m_holding->AddLookupColumn(PersonName, PersPersId, PersonId, VxPerson::ConcatedName,
                               CFieldType::Text, m_persons, 105);
    m_holding->LoadFieldDefs();

    // Each detail is taken from the holding. Lookups and sorts are added before LoadFieldDefs for
    // the tables that call it.
    m_distributions = m_holding->GetDistributions();
    // Shows the sale flag of a distribution as the yes/no list's description.
    m_distributions->AddLookupColumn(SaleName, PLQVerkauf, CoreSchema::TrueFalseId,
                                     CoreSchema::TrueFalseDesc, CFieldType::Text, m_yesNo, 5);
    m_distributions->Stmt()->AddSort(PLQDatum);
    m_distributions->LoadFieldDefs();
    m_taxResults = m_holding->GetTaxResults();
    // A tax result shows its country name and its position name. Only positions of kind 1 are in
    // m_positions, so a result pointing at another kind shows no name.
    m_taxResults->AddLookupColumn(CountryName, PStErgLand, LandId, LandBez, CFieldType::Text,
                                  m_countries, 50);
    m_taxResults->AddLookupColumn(PositionName, PStErgEstPos, PositionId, PositionBez,
                                  CFieldType::Text, m_positions, 100);
    m_taxResults->Stmt()->AddSort(PStErgDatum);
    m_taxResults->Stmt()->AddSort(PStErgLand);
    m_taxResults->LoadFieldDefs();
    m_payments = m_holding->GetPayments();
    m_payments->Stmt()->AddSort(PEinzDatum);
    m_residuals = m_holding->GetResidualValues();
    m_residuals->Stmt()->AddSort(PRWJahr);
    m_loans = m_holding->GetLoans();
    // The link rows carry no loan data of their own here; these five calculated columns are filled
    // from the linked loan in CalcFields.
    m_loans->AddCalcColumn(LoanName, CFieldType::Text, 50);
    m_loans->AddCalcColumn(LoanBank, CFieldType::Text, 70);
    m_loans->AddCalcColumn(LoanAccount, CFieldType::Text, 12);
    m_loans->AddCalcColumn(LoanAmount, CFieldType::Bcd, 16, 2);
    m_loans->AddCalcColumn(LoanBalance, CFieldType::Bcd, 16, 2);
    m_loans->LoadFieldDefs();

    // Every data source is owned by the form and has auto-edit switched off.
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcVxPersGFonds = source(m_holding, "srcVxPersGFonds");
    srcVxPersGFondsLQ = source(m_distributions, "srcVxPersGFondsLQ");
    srcVxPersGFondsStErg = source(m_taxResults, "srcVxPersGFondsStErg");
    srcVxPersGFondsEinzahlung = source(m_payments, "srcVxPersGFondsEinzahlung");
    srcVxPersGFondsRestwert = source(m_residuals, "srcVxPersGFondsRestwert");
    srcVxPersGFondsZuPersKredit = source(m_loans, "srcVxPersGFondsZuPersKredit");
    srcPerson = source(m_persons, "srcPerson");
    srcGFonds = source(m_funds, "srcGFonds");

    // The layout.
    QWidget *content = ContentArea();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Beteiligungsdaten"), content));
    auto *data = new QWidget(content);
    auto *grid = new QGridLayout(data);
    // Builds an edit bound to one column of the holding.
    const auto edit = [this](QWidget *parent, const char *name, const QString &field) {
        auto *control = new CDbEdit(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcVxPersGFonds);
        control->SetDataField(field);
        return control;
    };
    // Builds a lookup combo bound to a column of the holding. Its choices come from list, matched
    // by key and shown by shown.
    const auto lookup = [this](QWidget *parent, const char *name, const QString &field,
                               CDataSource *list, const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcVxPersGFonds);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        return control;
    };
    const auto check = [this](QWidget *parent, const char *name, const QString &text,
                              const QString &field) {
        auto *control = new CDbCheckBox(text, parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcVxPersGFonds);
        control->SetDataField(field);
        return control;
    };
    // Tool buttons are not bound to data; their clicks are wired further down.
    const auto button = [](QWidget *parent, const char *name, const QString &text,
                           const QString &hint) {
        auto *control = new QToolButton(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->setText(text);
        control->setToolTip(hint);
        return control;
    };
    // Captions are read as UTF-8 so the umlauts in them show correctly.
    const auto label = [](QWidget *parent, const char *text) {
        return new QLabel(QString::fromUtf8(text), parent);
    };

    chkFremd = check(data, "chkFremd", QStringLiteral("Fremdvertrag"), PersFremd);
    cboPerson = lookup(data, "cboPerson", PersPersId, srcPerson, PersonId, VxPerson::ConcatedName);
    cboGFonds = lookup(data, "cboGFonds", PersGFId, srcGFonds, FondsId, FondsBez);
    cmdGFondsSuche =
        button(data, "cmdGFondsSuche", QStringLiteral("..."), QStringLiteral("Fonds suchen"));
    txtEnde = edit(data, "txtEnde", FundEnd);
    // txtEnde, chkTeilverkauf and txtWhrg show values looked up or calculated from the fund, so
    // they are display only.
    txtEnde->setEnabled(false);
    chkTeilverkauf = check(data, "chkTeilverkauf", QStringLiteral("Teilverkauf"), FundPartialSale);
    chkTeilverkauf->setEnabled(false);
    txtBeitritt = edit(data, "txtBeitritt", PersBeitritt);
    txtBetSumme = edit(data, "txtBetSumme", PersBetSumme);
    txtWhrg = edit(data, "txtWhrg", CurrencyName);
    txtWhrg->setEnabled(false);
    memoBmrkg = new CDbMemo(data);
    memoBmrkg->setObjectName(QStringLiteral("memoBmrkg"));
    memoBmrkg->SetDataSource(srcVxPersGFonds);
    memoBmrkg->SetDataField(PersBmrkg);
    memoBmrkg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The fund combo takes the spare width, with the search button at its right.
    auto *fundRow = new QWidget(data);
    {
        auto *row = new QHBoxLayout(fundRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(cboGFonds, 1);
        row->addWidget(cmdGFondsSuche);
    }
    // Grid columns 0 and 1 hold the left labels and fields, columns 2 and 3 the right ones; the
    // memo spans rows 3 and 4.
    grid->addWidget(chkFremd, 0, 1);
    grid->addWidget(label(data, "Person:"), 1, 0);
    grid->addWidget(cboPerson, 1, 1);
    grid->addWidget(label(data, "Fonds:"), 2, 0);
    grid->addWidget(fundRow, 2, 1);
    grid->addWidget(label(data, "Endjahr:"), 3, 0);
    grid->addWidget(txtEnde, 3, 1);
    grid->addWidget(chkTeilverkauf, 4, 1);
    grid->addWidget(label(data, "Beitritt:"), 0, 2);
    grid->addWidget(txtBeitritt, 0, 3);
    grid->addWidget(label(data, "Beteiligungssumme:"), 1, 2);
    grid->addWidget(txtBetSumme, 1, 3);
    grid->addWidget(label(data, "Währung:"), 2, 2);
    grid->addWidget(txtWhrg, 2, 3);
    grid->addWidget(label(data, "Bemerkungen:"), 3, 2);
    grid->addWidget(memoBmrkg, 3, 3, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(data);

    pgcPersGFonds = new QTabWidget(content);
    pgcPersGFonds->setObjectName(QStringLiteral("pgcPersGFonds"));
    layout->addWidget(pgcPersGFonds, 1);
    // Detail grids are read-only and fit their columns to the width on resize.
    const auto detailGrid = [](QWidget *parent, const char *name, CDataSource *src) {
        auto *control = new CDbGrid(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(src);
        control->SetReadOnly(true);
        control->SetAdjustColumnsOnResize(true);
        return control;
    };
    // A tab with its grid and the take-over button beside it.
    const auto detailPage = [&](const char *gridName, CDataSource *src, const char *buttonName,
                                QToolButton *&takeOver, const QString &caption) {
        auto *page = new QWidget(pgcPersGFonds);
        auto *row = new QHBoxLayout(page);
        CDbGrid *control = detailGrid(page, gridName, src);
        control->SetDBActionAutoPopup(true);
        takeOver = button(page, buttonName, QStringLiteral("Generieren"),
                          QStringLiteral("Generieren / Aktualisieren"));
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(takeOver);
        buttons->addStretch(1);
        row->addWidget(control, 1);
        row->addLayout(buttons);
        pgcPersGFonds->addTab(page, caption);
        return control;
    };
    grdEinzahlungen = detailPage("grdEinzahlungen", srcVxPersGFondsEinzahlung, "cmdGFEinzHolen",
                                 cmdGFEinzHolen, QStringLiteral("Einzahlungen"));
    grdEinzahlungen->AddColumn(PEinzDatum, QStringLiteral("Datum"));
    grdEinzahlungen->AddColumn(PEinzWert, QStringLiteral("Betrag"));
    grdAusschuettungen = detailPage("grdAusschuettungen", srcVxPersGFondsLQ, "cmdGFLQHolen",
                                    cmdGFLQHolen, QStringLiteral("Ausschüttungen"));
    grdAusschuettungen->AddColumn(PLQDatum, QStringLiteral("Datum"));
    grdAusschuettungen->AddColumn(PLQSoll, QStringLiteral("Soll-Ergebnis"));
    grdAusschuettungen->AddColumn(PLQIst, QStringLiteral("Ist-Ergebnis"));
    grdAusschuettungen->AddColumn(SaleName, QStringLiteral("Verkauf j/n"));
    // Column 3 (zero-based) is the looked-up sale description, which cannot be typed into.
    grdAusschuettungen->SetColumnReadOnly(3, true);
    grdStErg = detailPage("grdStErg", srcVxPersGFondsStErg, "cmdGFStErgHolen", cmdGFStErgHolen,
                          QStringLiteral("Steuerl. Ergebnisse"));
    grdStErg->AddColumn(PStErgDatum, QStringLiteral("Datum"));
    grdStErg->AddColumn(PStErgSoll, QStringLiteral("Soll-Ergebnis"));
    grdStErg->AddColumn(PStErgIst, QStringLiteral("Ist-Ergebnis"));
    grdStErg->AddColumn(CountryName, QStringLiteral("Land"));
    grdStErg->AddColumn(PositionName, QStringLiteral("Einkunftsart"));
    // Columns 3 and 4 are the looked-up country and position names.
    grdStErg->SetColumnReadOnly(3, true);
    grdStErg->SetColumnReadOnly(4, true);
    grdRestwerte = detailPage("grdRestwerte", srcVxPersGFondsRestwert, "cmdGFRWHolen", cmdGFRWHolen,
                              QStringLiteral("Restwerte"));
    grdRestwerte->AddColumn(PRWJahr, QStringLiteral("Jahr"));
    grdRestwerte->AddColumn(PRWWert, QStringLiteral("Restwert"));
    grdRestwerte->AddColumn(PRWErbschaft, QStringLiteral("Bei Vererbung"));
    grdRestwerte->AddColumn(PRWSchenkung, QStringLiteral("Bei Verschenkung"));

    // The loan tab has add, remove and show buttons above its grid instead of a take-over button.
    auto *loansPage = new QWidget(pgcPersGFonds);
    {
        auto *box = new QVBoxLayout(loansPage);
        auto *bar = new QHBoxLayout;
        tbtnKreditZufuegen =
            button(loansPage, "tbtnKreditZufuegen", QStringLiteral("Kredit hinzufügen"),
                   QStringLiteral("Kredit hinzufügen"));
        tbtnKreditEntf = button(loansPage, "tbtnKreditEntf", QStringLiteral("Kredit entfernen"),
                                QStringLiteral("Kredit entfernen"));
        tbtnKreditAnz = button(loansPage, "tbtnKreditAnz", QStringLiteral("Kredit anzeigen"),
                               QStringLiteral("Kredit anzeigen"));
        bar->addWidget(tbtnKreditZufuegen);
        bar->addWidget(tbtnKreditEntf);
        bar->addWidget(tbtnKreditAnz);
        bar->addStretch(1);
        grdKredite = detailGrid(loansPage, "grdKredite", srcVxPersGFondsZuPersKredit);
        grdKredite->AddColumn(LoanName, QStringLiteral("Kreditbezeichnung"));
        grdKredite->AddColumn(LoanBank, QStringLiteral("Bank"));
        grdKredite->AddColumn(LoanAccount, QStringLiteral("Kontonummer"));
        grdKredite->AddColumn(LoanAmount, QStringLiteral("Kreditbetrag"));
        grdKredite->AddColumn(LoanBalance, QStringLiteral("Aktueller Stand"));
        box->addLayout(bar);
        box->addWidget(grdKredite, 1);
    }
    pgcPersGFonds->addTab(loansPage, QStringLiteral("Kreditübersicht"));
    pgcPersGFonds->setCurrentIndex(PagePayments);

    // The handlers; every slot that can throw runs guarded.
    connect(srcVxPersGFonds, &CDataSource::stateChanged, this,
            &TFrmVxPersGFonds::srcVxPersGFondsStateChange);
    connect(srcVxPersGFondsZuPersKredit, &CDataSource::recordChanged, this,
            &TFrmVxPersGFonds::srcVxPersGFondsStateChange);
    // The slot is passed as a member pointer and called through this inside RunGuarded.
    const auto guarded = [this](QAbstractButton *control, void (TFrmVxPersGFonds::*slot)()) {
        connect(control, &QAbstractButton::clicked, this,
                [this, slot] { RunGuarded(this, [this, slot] { (this->*slot)(); }); });
    };
    guarded(cmdGFEinzHolen, &TFrmVxPersGFonds::cmdGFEinzHolenClick);
    guarded(cmdGFLQHolen, &TFrmVxPersGFonds::cmdGFLQHolenClick);
    guarded(cmdGFStErgHolen, &TFrmVxPersGFonds::cmdGFStErgHolenClick);
    guarded(cmdGFRWHolen, &TFrmVxPersGFonds::cmdGFRWHolenClick);
    guarded(cmdGFondsSuche, &TFrmVxPersGFonds::cmdGFondsSucheClick);
    guarded(tbtnKreditZufuegen, &TFrmVxPersGFonds::tbtnKreditZufuegenClick);
    guarded(tbtnKreditAnz, &TFrmVxPersGFonds::tbtnKreditAnzClick);
    guarded(tbtnKreditEntf, &TFrmVxPersGFonds::tbtnKreditEntfClick);

    SetDataSource(srcVxPersGFonds);
    for (CDataSource *detail : {srcVxPersGFondsLQ, srcVxPersGFondsStErg, srcVxPersGFondsEinzahlung,
                                srcVxPersGFondsRestwert, srcVxPersGFondsZuPersKredit})
        AttachDataSource(detail);
    // Every detail is linked to the holding's PersId through its own holding-id column. The loans
    // are registered without a grid.
    SetUnitMaster(m_holding, srcVxPersGFonds);
    AddUnitDetail(m_distributions, nullptr, PLQPersGFId, PersId, grdAusschuettungen);
    AddUnitDetail(m_taxResults, nullptr, PStErgPersGFId, PersId, grdStErg);
    AddUnitDetail(m_payments, nullptr, PEinzPersGFId, PersId, grdEinzahlungen);
    AddUnitDetail(m_residuals, nullptr, PRWPersGFId, PersId, grdRestwerte);
    AddUnitDetail(m_loans, nullptr, ZuKrPersGFId, PersId);
    LinkContractsToPersonList(m_holding, PersPersId);
    // Called once at the end of construction. The holding is not open yet, so the add and remove
    // buttons start disabled and the loans lose the delete right.
    srcVxPersGFondsStateChange();
}

TFrmVxPersGFonds::~TFrmVxPersGFonds()
{
    // Marks the form as going away, so child forms that close from now on are not treated as
    // accepted in ChildFormClosed.
    m_destroying = true;
}

// --- state -------------------------------------------------------------------------------------

bool TFrmVxPersGFonds::HoldingEditing() const
{
    // Active is tested first, so a closed holding counts as not editing.
    return m_holding->Active() && m_holding->IsEditing();
}

bool TFrmVxPersGFonds::HoldingEditable() const
{
    // A holding in query mode is editing but not editable, so the loan buttons stay off there.
    return HoldingEditing() && !m_holding->QueryMode();
}

// The loans get the delete right only while the holding is editable, and only if RightFlags grants
// it; otherwise the bit is cleared from the current rights. Removing a loan also needs a current
// link row and the delete right.
void TFrmVxPersGFonds::srcVxPersGFondsStateChange()
{
    UpdateUnitGrids();
    const bool editable = HoldingEditable();
    tbtnKreditZufuegen->setEnabled(editable);
    const quint8 loanRights = m_loans->AllowedActions();
    m_loans->SetAllowedActions(editable
                                   ? quint8(loanRights | (RightFlags() & DbTableAction::Delete))
                                   : quint8(loanRights & ~DbTableAction::Delete));
    tbtnKreditEntf->setEnabled(editable && holdingHasCurrentRow(m_loans) &&
                               m_loans->IsAllowed(DbTableAction::Delete));
}

// --- take-over from the fund -------------------------------------------------------------------

namespace {

// Table names are compared case-insensitively. Any other detail, such as the loan links, gets an
// empty order and is left unsorted.
DetailOrder orderOf(const CDbTable &detail)
{
    const QString table = detail.TableName();
    if (table.compare(PLQTable, Qt::CaseInsensitive) == 0)
        return {{PLQDatum}, PLQId};
    if (table.compare(PStErgTable, Qt::CaseInsensitive) == 0)
        return {{PStErgDatum, PStErgLand}, PStErgId};
    if (table.compare(PEinzTable, Qt::CaseInsensitive) == 0)
        return {{PEinzDatum}, PEinzId};
    if (table.compare(PRWTable, Qt::CaseInsensitive) == 0)
        return {{PRWJahr}, PRWId};
    return {};
}

// One column is passed as a string and several as a list; for example, the tax results give date
// then country.
Variant fieldList(const QStringList &columns)
{
    if (columns.size() == 1)
        return Variant(columns.first());
    QVariantList list;
    for (const QString &column : columns)
        list << column;
    return Variant(list);
}

} // namespace

// Does nothing while the detail is editing, so a row being typed is not moved. The current row's
// key is read before the local sort and located again afterwards; without a current row, the
// cursor stays where the sort leaves it.
void TFrmVxPersGFonds::resortDetail(CDbTable &detail)
{
    const DetailOrder order = orderOf(detail);
    if (order.columns.isEmpty() || !detail.Active() || detail.IsEditing())
        return;
    const Variant key =
        holdingHasCurrentRow(&detail) ? detail.FieldByName(order.key).Value() : Variant();
    detail.SortLocally(fieldList(order.columns));
    if (!Var::isNullOrEmpty(key))
        detail.Locate(order.key, key);
}

// Pending input is committed first, so the fund typed last is the one taken over. A holding being
// inserted qualifies even before it has been posted.
bool TFrmVxPersGFonds::canTakeOver() const
{
    if (!m_holding->Active())
        return false;
    // A new holding takes the fund's values too; what the user typed last counts.
    CommitPendingInput(m_holding);
    return m_holding->State() == CDataSetState::Insert || !m_holding->IsEmpty();
}

// Each take-over button takes over, sorts once, and then shows the detail's first row. The other
// three buttons follow the same pattern.
void TFrmVxPersGFonds::cmdGFEinzHolenClick()
{
    if (!canTakeOver())
        return;
    m_holding->TakeOverPayments();
    resortDetail(*m_payments);
    m_payments->First();
}

void TFrmVxPersGFonds::cmdGFLQHolenClick()
{
    if (!canTakeOver())
        return;
    m_holding->TakeOverDistributions();
    resortDetail(*m_distributions);
    m_distributions->First();
}

void TFrmVxPersGFonds::cmdGFStErgHolenClick()
{
    if (!canTakeOver())
        return;
    m_holding->TakeOverTaxResults();
    resortDetail(*m_taxResults);
    m_taxResults->First();
}

void TFrmVxPersGFonds::cmdGFRWHolenClick()
{
    if (!canTakeOver())
        return;
    m_holding->TakeOverResidualValues();
    resortDetail(*m_residuals);
    m_residuals->First();
}

// --- fund picker -------------------------------------------------------------------------------

void TFrmVxPersGFonds::cmdGFondsSucheClick()
{
    // One fund picker is kept while it is open; ChildFormClosed clears the pointer, and the next
    // click opens a new one.
    if (!m_fundForm) {
        m_fundForm = OpenForm(FundFormClass);
        if (!m_fundForm)
            return;
    }
    CDbTable *funds = currentTable(m_fundForm);
    QString missing;
    // The picker is set up only when its current table is the fund table. Otherwise it is only
    // brought to the front.
    if (funds && funds->TableName().compare(FondsTable, Qt::CaseInsensitive) == 0) {
        // A holding being inserted counts as having a row even though the table may still be
        // empty.
        const bool hasRow = m_holding->Active() && (!m_holding->IsEmpty() || HoldingEditing());
        const int fundId = hasRow ? m_holding->GetFundId() : 0;
        if (fundId > 0) {
            // The picker is narrowed to the holding's fund. If that fund is no longer there, the
            // message is shown after the picker has come to the front.
            RestrictAndReopen(funds, FondsId, fundId);
            if (funds->IsEmpty())
                missing = FundMissingMessage;
        } else if (!funds->IsEditing()) {
            // No fund chosen yet: every fund is offered to be picked, instead of a form that
            // waits for a search.
            funds->ClearConditions();
            funds->Reopen();
        }
        // Updating all holdings of a fund would pass over a holding in edit.
        if (auto *update = m_fundForm->findChild<QAbstractButton *>(FundUpdateButton))
            update->setEnabled(!HoldingEditing());
    }
    m_fundForm->BringToFront();
    if (!missing.isEmpty())
        QMessageBox::information(m_fundForm, QGuiApplication::applicationDisplayName(), missing);
}

// --- loans -------------------------------------------------------------------------------------

void TFrmVxPersGFonds::tbtnKreditZufuegenClick()
{
    // Add mode makes ChildFormClosed offer to link the loan chosen in the loan form.
    m_addLoanMode = true;
    OpenLoanForm();
}

void TFrmVxPersGFonds::tbtnKreditAnzClick()
{
    // Show mode only displays the loan form and links nothing when it closes.
    m_addLoanMode = false;
    OpenLoanForm();
}

void TFrmVxPersGFonds::tbtnKreditEntfClick()
{
    // The conditions behind the remove button's enabled state are checked again, so a click that
    // arrives after the state changed does nothing.
    if (!HoldingEditable() || !holdingHasCurrentRow(m_loans) ||
        !m_loans->IsAllowed(DbTableAction::Delete))
        return;
    m_loans->Delete();
}

void TFrmVxPersGFonds::OpenLoanForm()
{
    // Without a row in the person list, the loan form has no person to show; show mode also needs
    // at least one link.
    if (!m_persons->Active() || m_persons->IsEmpty())
        return;
    const bool hasLinks = m_loans->Active() && !m_loans->IsEmpty();
    if (!m_addLoanMode && !hasLinks)
        return;
    if (!m_loanForm) {
        m_loanForm = OpenForm(LoanFormClass);
        if (!m_loanForm)
            return;
    }
    auto *loanForm = qobject_cast<TFrmVxPersAssetBasis *>(m_loanForm.data());
    if (!loanForm)
        return;
    // The person's loans; showing the links, only the current link's loan.
    const int loanId =
        !m_addLoanMode && hasLinks && holdingHasCurrentRow(m_loans) ? m_loans->GetLoanId() : 0;
    // The holding's own person is preferred; without one, the current row of the person list is
    // used.
    const int personId = holdingHasCurrentRow(m_holding) ? holdingIntOf(*m_holding, PersPersId) : 0;
    loanForm->ShowPersonContracts(personId > 0 ? personId : holdingIntOf(*m_persons, PersonId),
                                  loanId);
    // With no single loan to show, the loan form's current table is read again after it has been
    // given the person.
    if (loanId <= 0)
        if (CDbTable *loans = currentTable(loanForm))
            loans->Reopen();
    loanForm->BringToFront();
}

// --- closing of the forms this form opened -----------------------------------------------------

void TFrmVxPersGFonds::ChildFormClosed(TFrmBase *child, int reason)
{
    // The base class handles the close first. Only result 1 counts as accepted, and never while
    // this form is being destroyed.
    TFrmVxPersAssetBasis::ChildFormClosed(child, reason);
    if (!child)
        return;
    CDbTable *table = currentTable(child);
    const bool accepted = !m_destroying && reason == 1;
    if (child == m_fundForm) {
        // The guard clears m_fundForm on every way out, including the early return and any
        // exception.
        const auto clear = MakeCleanupGuard([this] { m_fundForm = nullptr; });
        if (!accepted || !table || !table->Active() || table->IsEmpty())
            return;
        const int fundId = holdingIntOf(*table, FondsId);
        // While editing, a different fund chosen in the picker is set on the holding after the
        // fund and currency lists are read again, so its lookups and currency code can find it.
        // Otherwise the lists are reread and the holding and its details are reloaded.
        if (HoldingEditing() && fundId > 0 && fundId != m_holding->GetFundId()) {
            m_funds->Reopen();
            m_currencies->Reopen();
            m_holding->SetFundId(fundId);
        } else {
            m_funds->Reopen();
            m_currencies->Reopen();
            FormCommand(this, ReloadCommand);
        }
    } else if (child == m_loanForm) {
        // Clears the form pointer and add mode on every way out.
        const auto clear = MakeCleanupGuard([this] {
            m_loanForm = nullptr;
            m_addLoanMode = false;
        });
        if (!accepted || !m_addLoanMode || !m_holding->Active() || m_holding->IsEmpty() ||
            !holdingHasCurrentRow(table))
            return;
        const int loanId = holdingIntOf(*table, LoanId);
        const Variant linked =
            m_loans->Active() ? m_loans->GetFieldValues(ZuKrPersKrId) : Variant();
        // The ids of all linked loans come back as an array. If the chosen loan is already linked,
        // nothing is added and nothing is said.
        if (Var::isArray(linked))
            for (const QVariant &id : linked.toList())
                if (!Var::isNullOrEmpty(id) && Var::toInt64(id) == loanId)
                    return;
        if (loanId <= 0)
            return;
        const QString name = table->FieldByName(LoanBez).AsString();
        if (QMessageBox::question(this, QGuiApplication::applicationDisplayName(),
                                  LoanQuestion.arg(name),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // A link row being edited is cancelled before the new row is appended.
        if (m_loans->IsEditing())
            m_loans->Cancel();
        const quint8 rights = m_loans->AllowedActions();
        // Insert is granted only for this append. The guard restores the old rights even if Append
        // or Post throws.
        m_loans->SetAllowedActions(rights | DbTableAction::Insert);
        const auto restore =
            MakeCleanupGuard([this, rights] { m_loans->SetAllowedActions(rights); });
        m_loans->Append();
        m_loans->SetLoanId(loanId);
        m_loans->Post();
    }
}

void TFrmVxPersGFonds::FormCommand(TFrmBase *sender, const QString &command)
{
    TFrmVxPersAssetBasis::FormCommand(sender, command);
    // Acts only on a reload of an open, non-empty holding that is not being edited, so typed input
    // is never discarded by a reload.
    if (command != ReloadCommand || !m_holding->Active() || HoldingEditing() ||
        m_holding->IsEmpty())
        return;
    // The id is taken before reopening, so Locate can return to the same holding afterwards.
    const int holdingId = m_holding->GetId();
    const QList<CDbTable *> details{m_distributions, m_taxResults, m_payments, m_residuals};
    // A reading that fails keeps the holdings and their rows listed as they were, with their
    // commands, and the next command reads them again.
    const CKeptRows kept(QList<CDbTable *>{m_holding} + details);
    try {
        m_holding->Reopen();
        m_holding->Locate(PersId, holdingId);
        for (CDbTable *detail : details)
            detail->Reopen();
    } catch (...) {
        kept.RestoreClosed();
        throw;
    }
    // The page is switched only after every reopen has succeeded.
    SetActivePage(1);
}

// --- data-set events ---------------------------------------------------------------------------

void TFrmVxPersGFonds::AfterInsert(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterInsert(dataSet);
    // A new holding outside query mode gets the person of the current person-list row, provided
    // its id is positive.
    if (&dataSet == m_holding && !m_holding->QueryMode() && holdingHasCurrentRow(m_persons)) {
        const int personId = holdingIntOf(*m_persons, PersonId);
        if (personId > 0)
            m_holding->SetPersonId(personId);
    }
}

void TFrmVxPersGFonds::AfterPost(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterPost(dataSet);
    // A row the user posted moves into its place; a take-over sorts once at its end.
    if (auto *amounts = dynamic_cast<VxPersGFondsAmounts *>(&dataSet);
        amounts && !amounts->TakeOverRunning &&
        (amounts == m_distributions || amounts == m_taxResults || amounts == m_payments ||
         amounts == m_residuals))
        resortDetail(*amounts);
}

int TFrmVxPersGFonds::fundCurrencyId()
{
    // 0 means no fund and therefore no currency.
    const int fundId = m_holding->GetFundId();
    if (fundId <= 0)
        return 0;
    // The fund list is tried first. If it has no value for the fund, the holding's own fund table
    // answers, or 0 when that table is empty.
    const Variant listed =
        m_funds->Active() ? m_funds->Lookup(FondsId, fundId, FondsWhrgId) : Variant();
    if (!Var::isNullOrEmpty(listed))
        return holdingIntOf(listed);
    VxGFonds *fund = m_holding->GetFund();
    return fund->Active() && !fund->IsEmpty() ? fund->GetCurrencyId() : 0;
}

void TFrmVxPersGFonds::CalcFields(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::CalcFields(dataSet);
    if (&dataSet == m_holding) {
        const int currencyId = fundCurrencyId();
        // An unknown currency gives an empty string rather than null in the calculated column.
        const Variant code = currencyId > 0 && m_currencies->Active()
                                 ? m_currencies->Lookup(CurrencySchema::WhrgId, currencyId,
                                                        CurrencySchema::WhrgKuerzel)
                                 : Variant();
        SetFieldByName(*m_holding, CurrencyName,
                       Var::isNullOrEmpty(code) ? Variant(QString()) : code);
    } else if (&dataSet == m_loans && !m_loans->IsEditing()) {
        VxPersKredit *loan = m_loans->GetLoan();
        if (!loan || !loan->Active() || loan->IsEmpty())
            return;
        SetFieldByName(*m_loans, LoanName, loan->GetLoanDescription());
        // Bank and account number are set only when the loan has an account row; otherwise those
        // columns are left unset.
        if (VxPersKreditKto *account = loan->GetAccount();
            account && account->Active() && !account->IsEmpty()) {
            SetFieldByName(*m_loans, LoanBank, account->GetBankName());
            SetFieldByName(*m_loans, LoanAccount, account->GetAccountNumber());
        }
        // Loans answer in the index currency; the columns show the fund's currency.
        Money invested = loan->GetInvestedAmount();
        Money balance = loan->GetCurrentValue();
        // The amounts are converted at today's rate only when the holding's fund and its currency
        // are both available; otherwise they stay in the index currency. Both amounts are rounded
        // to two decimals.
        if (m_holding->Active() && !m_holding->IsEmpty() && m_holding->GetFundId() > 0) {
            VxGFonds *fund = m_holding->GetFund();
            if (fund->Active() && !fund->IsEmpty()) {
                VxWhrg *currency = fund->GetCurrency();
                if (currency && currency->Active() && !currency->IsEmpty()) {
                    const QDate today = Clock::Today();
                    invested = currency->FromIndexCurrency(today, invested);
                    balance = currency->FromIndexCurrency(today, balance);
                }
            }
        }
        SetFieldByName(*m_loans, LoanAmount, Var::fromMoney(invested.rounded(2)));
        SetFieldByName(*m_loans, LoanBalance, Var::fromMoney(balance.rounded(2)));
    }
}

// --- the asset base form -----------------------------------------------------------------------

void TFrmVxPersGFonds::GetLetterObjectTypes(Variant &groups)
{
    groups = Variant(QVariantList{7, 18});
}

CClientDataSet *TFrmVxPersGFonds::GetPersonDataSet()
{
    // The same person list that the person lookup and AfterInsert read.
    return m_persons;
}

void TFrmVxPersGFonds::GetPersonIdFieldName(QString &name)
{
    // The holding's person column, the same one the holdings are linked to the person list
    // through.
    name = PersPersId;
}

void TFrmVxPersGFonds::GetContractIdFieldName(QString &name)
{
    // Taken from the holding table, so it follows that class's id column.
    name = m_holding->GetIdFieldName();
}

int TFrmVxPersGFonds::GetAssetTypeId()
{
    // The flag filled by GetAssetType is not used; only the type id is returned.
    bool countsAsAsset = false;
    return m_holding->GetAssetType(countsAsAsset);
}
