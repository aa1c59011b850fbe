/*
 * Lets a user browse and edit closed-end funds together with five detail tables (payments,
 * distributions, tax results, residual values, documents), each shown in a grid on its own tab
 * below the fund's fields. The constructor opens only the lookup lists; the fund and its details
 * are prepared, bound to data sources and handed to the base form. An edit of the fund runs inside
 * one transaction: BeforeInsert and BeforeEdit start it, AfterInsert and AfterEdit enlist the
 * details, BeforePost posts pending detail rows, AfterPost commits and AfterCancel rolls back.
 * Button actions that write rows go through runAsUnit, which either joins that transaction or
 * opens and commits one of its own, with m_unitOpen keeping AfterPost from committing in between.
 * Currency and issuer are picked in separate forms, and ChildFormClosed takes over the chosen row.
 */
#include "contracts/forms/TFrmVxGFonds.h"

#include "CCaptionPanel.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDocumentLauncher.h"
#include "CHourGlass.h"
#include "ErrorBoundary.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "contracts/FundsSchema.h"
#include "contracts/VxFundInstalments.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxPersGeschlFonds.h"
#include "contracts/forms/TFrmVxGFEinzGen.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxParam.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace FundsSchema;

namespace {

// Names of the tax position lookup table and its columns; the literal name is the placeholder that
// carries IncomePositionKind into that list's condition.
const QString TaxPositionTable = QStringLiteral("VxEStPosition");
const QString TaxPositionId = QStringLiteral("VxEStPosId");
const QString TaxPositionBez = QStringLiteral("VxEStPosBez");
const QString TaxPositionKind = QStringLiteral("VxEStPosArtId");
const QString TaxPositionKindLiteral = QStringLiteral("Val_VxEStPosArtId");
// The tax position list holds only rows whose kind column equals this value (see the condition set
// in the constructor).
constexpr int IncomePositionKind = 1;
// Parameter read once in the constructor into m_documentsInDb; when it is absent it counts as
// false.
const QString DocumentsInDbParam = QStringLiteral("PrmDokInDB");

// Title of the confirmation boxes: the application's display name.
QString title()
{
    return QGuiApplication::applicationDisplayName();
}

// A row counts as current only when RecNo lies in 1..RecordCount of an open, non-empty table; a
// null table, RecNo 0, or RecNo 5 with 4 rows all give false.
bool hasCurrentRow(const CDbTable *table)
{
    return table && table->Active() && !table->IsEmpty() && table->RecNo() > 0 &&
           table->RecNo() <= table->RecordCount();
}

// False for a null or closed table, whatever its edit state.
bool editing(const CDbTable *table)
{
    return table && table->Active() && table->IsEditing();
}

// Returns 0 for a column the table lacks and for a null value, so callers read 0 as "no id" and
// test ids with > 0.
int intOf(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

// Builds an unopened list over the named table with all columns and an optional sort; the
// constructor reopens it afterwards.
CDbTable *listTable(const QString &name, const QString &sort, QObject *parent)
{
    // The table leaves its unique_ptr here and from the next line is owned by parent, which frees
    // it.
    CDbTable *table = CDbTable::CreateForTable(name, false, false).release();
    table->setParent(parent);
    table->SelectAllColumns();
    if (!sort.isEmpty())
        table->Stmt()->AddSort(sort);
    return table;
}

// Restricts the picker's table to the one row and reopens it (its fixed conditions stay).
void restrictAndReopen(CDbTable *table, const QString &column, int value)
{
    // For a column named C the literal is "Val_C"; with a value of 7 the picker reopens on "C =
    // Val_C" with the literal set to 7.
    CStmt &stmt = *table->Stmt();
    stmt.ClearConditions(false);
    // Only when the statement has no attribute for the column and knows its table is the column
    // added, qualified by the table's alias, so that the condition below can refer to it.
    if (!stmt.FindAttribute(column) && stmt.Table())
        stmt.AddAttribute(column, true)
            ->AddItem(StmtItemKind::Column, stmt.Table()->Alias(), column);
    const QString literal = QStringLiteral("Val_") + column;
    stmt.SetLiteral(literal, value);
    stmt.AddCondition(column, QStringLiteral("="), literal);
    // Until this reopen the picker still shows the rows of its old statement.
    table->Reopen();
}

// The picker's table when it is a table object over the table.
CDbTable *pickerTable(TFrmBase *picker, const QString &tableName)
{
    // Null when there is no picker or current source, when the source's data set is not a
    // CDbTable, or when the table's name differs; names compare case-insensitively.
    CDataSource *current = picker ? picker->CurrentSource() : nullptr;
    auto *table = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    return table && table->TableName().compare(tableName, Qt::CaseInsensitive) == 0 ? table
                                                                                    : nullptr;
}

// The last part of a stored document name, after the last "/" or "\"; empty when that part
// names no file ("", "." or "..").
QString documentFileName(const QString &stored)
{
    // lastIndexOf gives -1 when a separator is missing, so cut + 1 is 0 and the whole string is
    // kept; "a/b\c.pdf" cuts after the backslash and gives "c.pdf", while "docs/" leaves "" and so
    // an empty result.
    const qsizetype cut = std::max(stored.lastIndexOf(u'/'), stored.lastIndexOf(u'\\'));
    const QString name = stored.mid(cut + 1);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QString();
    return name;
}

} // namespace

// Builds the lookup lists, the fund and detail tables, their data sources, the layout and the
// handlers in that order; the controls bind to the sources when they are created, so the sources
// must exist first.
TFrmVxGFonds::TFrmVxGFonds(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxGFonds"));
    setWindowTitle(QStringLiteral("Geschlossene Fonds"));
    resize(720, 520);
    SetScaled(true);
    SetOverviewWanted(true);
    // Both arguments are ';'-joined lists read by position: IssuerName goes with "Emittent" and
    // FondsEnde with "Endjahr".
    SetOverviewColumns(
        QStringList{IssuerName, FondsBez, KindName, FondsStart, FondsEnde}.join(u';'),
        QStringLiteral("Emittent;Fondsbezeichnung;FondsArt;Startjahr;Endjahr"));
    SetCaptionField(FondsBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    // Decides for every later document pick whether its bytes go into the database or only its
    // path is kept.
    m_documentsInDb = GetParamBool(DocumentsInDbParam, false);

    // The lookup tables.
    m_issuers = new VxGFondsInitiator(this);
    m_issuers->Stmt()->AddSort(InitiatorBez);
    // Unlike the other lists, the risk classes get no sort.
    m_riskClasses = CDbTable::CreateForTable(MasterDataSchema::RisikoTable, false, false).release();
    m_riskClasses->setParent(this);
    m_riskClasses->SelectAllColumns();
    m_currencies = listTable(CurrencySchema::WhrgTable, CurrencySchema::WhrgKuerzel, this);
    m_kinds = listTable(ArtTable, ArtBez, this);
    m_countries = listTable(PersonsSchema::LandTable, PersonsSchema::LandBez, this);
    m_taxPositions = listTable(TaxPositionTable, TaxPositionBez, this);
    // The kind condition is added on top of the sort, so only positions of IncomePositionKind
    // reach the tax results' lookup column.
    m_taxPositions->Stmt()->SetLiteral(TaxPositionKindLiteral, IncomePositionKind);
    m_taxPositions->Stmt()->AddCondition(TaxPositionKind, QStringLiteral("="),
                                         TaxPositionKindLiteral, StmtCondKind::Compare, true);
    m_yesNo = listTable(CoreSchema::TrueFalseTable, CoreSchema::TrueFalseDesc, this);
    // Only these lists are opened here; the fund and its details stay closed in the constructor.
    for (CDbTable *list : {static_cast<CDbTable *>(m_issuers), m_riskClasses, m_currencies, m_kinds,
                           m_countries, m_taxPositions, m_yesNo})
        list->Reopen();

    // The fund and its details, prepared but not opened.
    m_fund = new VxGFonds(this);
    // IssuerName shows InitiatorBez of the m_issuers row whose InitiatorId equals the fund's
    // FondsInitiatorId; KindName does the same over m_kinds. On the fund and on every detail
    // table, lookups and sorts are added before LoadFieldDefs.
    m_fund->AddLookupColumn(IssuerName, FondsInitiatorId, InitiatorId, InitiatorBez,
                            CFieldType::Text, m_issuers, 150);
    m_fund->AddLookupColumn(KindName, FondsArtId, ArtId, ArtBez, CFieldType::Text, m_kinds, 50);
    m_fund->LoadFieldDefs();
    // The detail tables come from the fund object itself, so they belong to the fund table created
    // just above.
    m_distributions = m_fund->GetDistributions();
    // SaleName shows the yes/no text that matches the distribution's LQVerkauf value.
    m_distributions->AddLookupColumn(SaleName, LQVerkauf, CoreSchema::TrueFalseId,
                                     CoreSchema::TrueFalseDesc, CFieldType::Text, m_yesNo, 5);
    m_distributions->Stmt()->AddSort(LQDatum);
    m_distributions->LoadFieldDefs();
    m_taxResults = m_fund->GetTaxResults();
    m_taxResults->AddLookupColumn(CountryName, StErgLand, PersonsSchema::LandId,
                                  PersonsSchema::LandBez, CFieldType::Text, m_countries, 50);
    m_taxResults->AddLookupColumn(TaxPositionName, StErgEstPos, TaxPositionId, TaxPositionBez,
                                  CFieldType::Text, m_taxPositions, 100);
    // Tax results sort by date first and by country within the same date; AfterPost re-sorts
    // posted rows in the same order.
    m_taxResults->Stmt()->AddSort(StErgDatum);
    m_taxResults->Stmt()->AddSort(StErgLand);
    m_taxResults->LoadFieldDefs();
    m_payments = m_fund->GetPayments();
    m_payments->Stmt()->AddSort(EinzDatum);
    m_payments->LoadFieldDefs();
    m_residualValues = m_fund->GetResidualValues();
    m_residualValues->Stmt()->AddSort(RWJahr);
    m_residualValues->LoadFieldDefs();
    m_documents = m_fund->GetDocuments();
    m_documents->LoadFieldDefs();

    // Each data source is parented to the form and given a fixed object name.
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        return src;
    };
    srcVxGFonds = source(m_fund, "srcVxGFonds");
    srcVxGFondsLQ = source(m_distributions, "srcVxGFondsLQ");
    srcVxGFondsStErg = source(m_taxResults, "srcVxGFondsStErg");
    srcVxGFondsEinzahlung = source(m_payments, "srcVxGFondsEinzahlung");
    srcVxGFondsRestwert = source(m_residualValues, "srcVxGFondsRestwert");
    srcVxGFondsDok = source(m_documents, "srcVxGFondsDok");
    srcGFondsInitiator = source(m_issuers, "srcGFondsInitiator");
    srcRisikoklasse = source(m_riskClasses, "srcRisikoklasse");
    srcWhrg = source(m_currencies, "srcWhrg");
    srcGFondsArt = source(m_kinds, "srcGFondsArt");

    // The layout.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Fondsdaten"), this));
    auto *data = new QWidget(this);
    auto *grid = new QGridLayout(data);
    // Fund field editors all bind to srcVxGFonds; data is the parent of every control made by
    // these helpers.
    const auto edit = [this, data](const char *name, const QString &field) {
        auto *control = new CDbEdit(data);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcVxGFonds);
        control->SetDataField(field);
        return control;
    };
    // A lookup combo box takes its choices from the list source by key and shown column, and
    // Delete is set as the key that clears it to null.
    const auto lookup = [this, data](const char *name, const QString &field, CDataSource *list,
                                     const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(data);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcVxGFonds);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    const auto button = [](QWidget *parent, const char *name, const QString &text,
                           const QString &hint) {
        auto *control = new QToolButton(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->setText(text);
        control->setToolTip(hint);
        return control;
    };
    // In a pair the first widget takes the spare width and the second keeps its own; zero margins
    // keep the pair aligned with single controls in the grid.
    const auto pair = [](QWidget *parent, QWidget *first, QWidget *second) {
        auto *box = new QWidget(parent);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(first, 1);
        row->addWidget(second, 0);
        return box;
    };
    const auto label = [data](const QString &text) { return new QLabel(text, data); };

    txtBez = edit("txtBez", FondsBez);
    cboGFondsArt = lookup("cboGFondsArt", FondsArtId, srcGFondsArt, ArtId, ArtBez);
    txtStart = edit("txtStart", FondsStart);
    txtEnde = edit("txtEnde", FondsEnde);
    txtAgio = edit("txtAgio", FondsAgio);
    cboRisikoklasse = lookup("cboRisikoklasse", FondsRisikoId, srcRisikoklasse,
                             MasterDataSchema::RisikoId, MasterDataSchema::RisikoBez);
    cboWhrg = lookup("cboWhrg", FondsWhrgId, srcWhrg, CurrencySchema::WhrgId,
                     CurrencySchema::WhrgKuerzel);
    cmdWhrgSuche =
        button(data, "cmdWhrgSuche", QStringLiteral("..."), QStringLiteral("Währung suchen"));
    cboGFondsInitiator = lookup("cboGFondsInitiator", FondsInitiatorId, srcGFondsInitiator,
                                InitiatorId, InitiatorBez);
    cmdGFInitiatorSuche = button(data, "cmdGFInitiatorSuche", QStringLiteral("..."),
                                 QStringLiteral("Emittent suchen"));
    // The check box stores "1" when checked and "0" when not.
    chkTeilverkauf = new CDbCheckBox(QStringLiteral("Teilverkauf"), data);
    chkTeilverkauf->setObjectName(QStringLiteral("chkTeilverkauf"));
    chkTeilverkauf->SetDataSource(srcVxGFonds);
    chkTeilverkauf->SetDataField(FondsTeilverkauf);
    chkTeilverkauf->SetValueChecked(QStringLiteral("1"));
    chkTeilverkauf->SetValueUnchecked(QStringLiteral("0"));
    cmdCopy = button(data, "cmdCopy", QStringLiteral("Kopieren"), QStringLiteral("Fonds kopieren"));
    cmdPersGFAkt = button(data, "cmdPersGFAkt", QStringLiteral("Aktualisieren"),
                          QStringLiteral("Beteiligungen aktualisieren"));

    // A four-column grid: labels in columns 0 and 2, controls in 1 and 3; Bezeichnung and Emittent
    // span columns 1 to 3.
    grid->addWidget(label(QStringLiteral("Bezeichnung:")), 0, 0);
    grid->addWidget(txtBez, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Fondsart:")), 1, 0);
    grid->addWidget(cboGFondsArt, 1, 1);
    grid->addWidget(label(QStringLiteral("Anlagerisiko:")), 1, 2);
    grid->addWidget(cboRisikoklasse, 1, 3);
    grid->addWidget(label(QStringLiteral("Startjahr:")), 2, 0);
    grid->addWidget(txtStart, 2, 1);
    grid->addWidget(label(QStringLiteral("Endjahr:")), 2, 2);
    grid->addWidget(txtEnde, 2, 3);
    grid->addWidget(label(QStringLiteral("Agio:")), 3, 0);
    grid->addWidget(pair(data, txtAgio, label(QStringLiteral("%"))), 3, 1);
    grid->addWidget(label(QStringLiteral("Währung:")), 3, 2);
    grid->addWidget(pair(data, cboWhrg, cmdWhrgSuche), 3, 3);
    grid->addWidget(label(QStringLiteral("Emittent:")), 4, 0);
    grid->addWidget(pair(data, cboGFondsInitiator, cmdGFInitiatorSuche), 4, 1, 1, 3);
    auto *actions = new QHBoxLayout;
    actions->addWidget(chkTeilverkauf);
    actions->addStretch(1);
    actions->addWidget(cmdCopy);
    actions->addWidget(cmdPersGFAkt);
    // The action row spans all four columns below the fields.
    grid->addLayout(actions, 5, 0, 1, 4);
    layout->addWidget(data);

    pgcGFonds = new QTabWidget(this);
    pgcGFonds->setObjectName(QStringLiteral("pgcGFonds"));
    // Each tab holds a grid over src with the given columns and a column of buttons to its right.
    // specs[i] creates the button written through buttons[i] into the member pointer, so buttons
    // needs at least as many entries as specs.
    const auto page = [this,
                       &button](const QString &caption, const char *gridName, CDataSource *src,
                                const QList<std::pair<QString, QString>> &columns,
                                QList<QToolButton **> buttons,
                                const QList<std::tuple<const char *, QString, QString>> &specs) {
        auto *tab = new QWidget(pgcGFonds);
        auto *row = new QHBoxLayout(tab);
        auto *detailGrid = new CDbGrid(tab);
        detailGrid->setObjectName(QString::fromLatin1(gridName));
        detailGrid->SetDataSource(src);
        for (const auto &[field, title] : columns)
            detailGrid->AddColumn(field, title);
        row->addWidget(detailGrid, 1);
        auto *column = new QVBoxLayout;
        for (qsizetype i = 0; i < specs.size(); ++i) {
            const auto &[name, text, hint] = specs[i];
            *buttons[i] = button(tab, name, text, hint);
            column->addWidget(*buttons[i]);
        }
        column->addStretch(1);
        row->addLayout(column);
        pgcGFonds->addTab(tab, caption);
        return detailGrid;
    };
    // Only the payments tab has two buttons: the generator and delete-all.
    grdVxGFondsEinzahlung =
        page(QStringLiteral("Einzahlungen"), "grdVxGFondsEinzahlung", srcVxGFondsEinzahlung,
             {{EinzDatum, QStringLiteral("Datum")}, {EinzWert, QStringLiteral("Wert in %")}},
             {&cmdGFEinzGen, &cmdGFEinzDelAll},
             {{"cmdGFEinzGen", QStringLiteral("Generieren"),
               QStringLiteral("Einzahlungsraten mit Assistenten generieren")},
              {"cmdGFEinzDelAll", QStringLiteral("Alle löschen"),
               QStringLiteral("Alle Einzahlungen löschen")}});
    grdVxGFondsLQ = page(QStringLiteral("Ausschüttungen"), "grdVxGFondsLQ", srcVxGFondsLQ,
                         {{LQDatum, QStringLiteral("Datum")},
                          {LQSoll, QStringLiteral("Soll-Ergebnis in  %")},
                          {LQIst, QStringLiteral("Ist-Ergebnis in  %")},
                          {SaleName, QStringLiteral("Verkauf j/n")}},
                         {&cmdGFLQDelAll},
                         {{"cmdGFLQDelAll", QStringLiteral("Alle löschen"),
                           QStringLiteral("Alle Ausschüttungen löschen")}});
    grdVxGFondsStErg =
        page(QStringLiteral("Steuerl. Ergebnisse"), "grdVxGFondsStErg", srcVxGFondsStErg,
             {{StErgDatum, QStringLiteral("Datum")},
              {StErgSoll, QStringLiteral("Soll-Ergebnis in  %")},
              {StErgIst, QStringLiteral("Ist-Ergebnis in  %")},
              {CountryName, QStringLiteral("Land")},
              {TaxPositionName, QStringLiteral("Einkunftsart")}},
             {&cmdGFStErgDelAll},
             {{"cmdGFStErgDelAll", QStringLiteral("Alle löschen"),
               QStringLiteral("Alle steuerl. Erg. löschen")}});
    grdVxGFondsRestwert =
        page(QStringLiteral("Restwerte"), "grdVxGFondsRestwert", srcVxGFondsRestwert,
             {{RWJahr, QStringLiteral("Jahr")},
              {RWWert, QStringLiteral("Wert in  %")},
              {RWErbschaft, QStringLiteral("Bei Vererbung")},
              {RWSchenkung, QStringLiteral("Bei Verschenkung")}},
             {&cmdGFRWDelAll},
             {{"cmdGFRWDelAll", QStringLiteral("Alle löschen"),
               QStringLiteral("Alle Restwerte löschen")}});
    grdVxGFondsDok =
        page(QStringLiteral("Dokumente"), "grdVxGFondsDok", srcVxGFondsDok,
             {{DokBez, QStringLiteral("Bezeichnung")}, {DokPfad, QStringLiteral("Pfad")}},
             {&cmdGFDokDelAll},
             {{"cmdGFDokDelAll", QStringLiteral("Alle löschen"),
               QStringLiteral("Alle Dokumente löschen")}});
    // On the documents tab column 1 (the path) cannot be typed in; its edit button, offered only
    // on column 1, leads to grdVxGFondsDokEditButtonClick.
    grdVxGFondsDok->SetColumnReadOnly(1, true);
    grdVxGFondsDok->SetEditButtonRule([](int column) { return column == 1; });
    layout->addWidget(pgcGFonds, 1);

    // The file dialog is created once and reused; it accepts only an existing file and starts in
    // the export dialog folder.
    dlgOpenDok = new QFileDialog(this, QStringLiteral("Dokument auswählen"));
    dlgOpenDok->setObjectName(QStringLiteral("dlgOpenDok"));
    dlgOpenDok->setFileMode(QFileDialog::ExistingFile);
    dlgOpenDok->setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpenDok->setDirectory(GetExportDialogFolder());

    // The handlers.
    connect(srcVxGFonds, &CDataSource::stateChanged, this, [this] {
        RunGuarded(
            this, [this] { srcVxGFondsStateChange(); }, ErrorDisplay::Deferred);
    });
    connect(srcVxGFonds, &CDataSource::dataChanged, this, [this] {
        RunGuarded(
            this, [this] { srcVxGFondsDataChange(); }, ErrorDisplay::Deferred);
    });
    // Connects a button's click to a member handler, run through RunGuarded on each click.
    const auto guarded = [this](QToolButton *control, void (TFrmVxGFonds::*handler)()) {
        connect(control, &QToolButton::clicked, this,
                [this, handler] { RunGuarded(this, [this, handler] { (this->*handler)(); }); });
    };
    guarded(cmdWhrgSuche, &TFrmVxGFonds::cmdWhrgSucheClick);
    guarded(cmdGFInitiatorSuche, &TFrmVxGFonds::cmdGFInitiatorSucheClick);
    guarded(cmdPersGFAkt, &TFrmVxGFonds::cmdPersGFAktClick);
    guarded(cmdCopy, &TFrmVxGFonds::cmdCopyClick);
    guarded(cmdGFEinzGen, &TFrmVxGFonds::cmdGFEinzGenClick);
    guarded(cmdGFEinzDelAll, &TFrmVxGFonds::cmdGFEinzDelAllClick);
    guarded(cmdGFLQDelAll, &TFrmVxGFonds::cmdGFLQDelAllClick);
    guarded(cmdGFStErgDelAll, &TFrmVxGFonds::cmdGFStErgDelAllClick);
    guarded(cmdGFRWDelAll, &TFrmVxGFonds::cmdGFRWDelAllClick);
    guarded(cmdGFDokDelAll, &TFrmVxGFonds::cmdGFDokDelAllClick);
    // The column index the grid passes is ignored; the handler works on the documents table's
    // current row.
    connect(grdVxGFondsDok, &CDbGrid::editButtonClick, this,
            [this](int) { RunGuarded(this, [this] { grdVxGFondsDokEditButtonClick(); }); });
    connect(grdVxGFondsDok, &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded(this, [this] { grdVxGFondsDokDblClick(); }); });

    // The fund source is the form's main source and the details are attached to it; the direct
    // call sets grids and buttons once before any stateChanged arrives.
    SetDataSource(srcVxGFonds);
    for (CDataSource *detail : {srcVxGFondsLQ, srcVxGFondsStErg, srcVxGFondsEinzahlung,
                                srcVxGFondsRestwert, srcVxGFondsDok})
        AttachDataSource(detail);
    srcVxGFondsStateChange();
}

TFrmVxGFonds::~TFrmVxGFonds()
{
    // Set before the children are closed with the form, so ChildFormClosed takes over no pick
    // during destruction.
    m_destroying = true;
}

// --- state -------------------------------------------------------------------------------------

bool TFrmVxGFonds::FundEditing() const
{
    return editing(m_fund);
}

bool TFrmVxGFonds::FundEditable() const
{
    // A fund in query mode is being searched, not edited; only an edit outside query mode counts.
    return FundEditing() && !m_fund->QueryMode();
}

QList<CDbTable *> TFrmVxGFonds::DetailTables() const
{
    // The five details in a fixed order; every loop of the editing unit walks this list.
    return {m_distributions, m_taxResults, m_payments, m_residualValues, m_documents};
}

void TFrmVxGFonds::srcVxGFondsStateChange()
{
    // Detail grids and their auto-edit follow FundEditable, so details can be changed only while
    // the fund itself is edited outside query mode.
    const bool editable = FundEditable();
    for (CDbGrid *detailGrid : {grdVxGFondsEinzahlung, grdVxGFondsLQ, grdVxGFondsStErg,
                                grdVxGFondsRestwert, grdVxGFondsDok})
        detailGrid->SetReadOnly(!editable);
    // Set again after the grid-wide switch, so the path column stays read-only whatever that
    // switch did to it.
    grdVxGFondsDok->SetColumnReadOnly(1, true);
    for (CDataSource *detail : {srcVxGFondsEinzahlung, srcVxGFondsLQ, srcVxGFondsStErg,
                                srcVxGFondsRestwert, srcVxGFondsDok})
        detail->SetAutoEdit(editable);
    // The action buttons are disabled only while searching; while merely browsing, or while
    // editing outside query mode, they stay enabled.
    const bool searching = FundEditing() && m_fund->QueryMode();
    for (QToolButton *control : {cmdGFEinzGen, cmdPersGFAkt, cmdGFEinzDelAll, cmdGFLQDelAll,
                                 cmdGFStErgDelAll, cmdGFRWDelAll, cmdGFDokDelAll})
        control->setEnabled(!searching);
    // Copy works only on a shown fund that has a row and is not being edited.
    cmdCopy->setEnabled(!FundEditing() && m_fund->Active() && !m_fund->IsEmpty());
}

void TFrmVxGFonds::srcVxGFondsDataChange()
{
    // While the fund is edited the state handler has already disabled copy, so data changes touch
    // the button only outside editing; with no rows left it goes off.
    if (!FundEditing())
        cmdCopy->setEnabled(m_fund->Active() && !m_fund->IsEmpty());
}

// --- picks -------------------------------------------------------------------------------------

void TFrmVxGFonds::cmdWhrgSucheClick()
{
    // The picker is opened once and reused while open; ChildFormClosed clears the pointer when it
    // closes, so the next click opens a new one. If opening fails, nothing else happens.
    if (!m_currencyForm) {
        m_currencyForm = OpenForm(CurrencyFormClass);
        if (!m_currencyForm)
            return;
    }
    // A fund being inserted counts as having a row even while the table still reports itself
    // empty.
    const bool hasRow = m_fund->Active() && (!m_fund->IsEmpty() || FundEditing());
    // With a current currency id above 0 the picker shows just that currency; with none, or with a
    // picker over another table, it keeps its rows.
    if (CDbTable *currencies = pickerTable(m_currencyForm, CurrencySchema::WhrgTable);
        currencies && hasRow && m_fund->GetCurrencyId() > 0)
        restrictAndReopen(currencies, CurrencySchema::WhrgId, m_fund->GetCurrencyId());
    m_currencyForm->BringToFront();
}

void TFrmVxGFonds::cmdGFInitiatorSucheClick()
{
    if (!m_issuerForm) {
        m_issuerForm = OpenForm(IssuerFormClass);
        if (!m_issuerForm)
            return;
    }
    const bool hasRow = m_fund->Active() && (!m_fund->IsEmpty() || FundEditing());
    // Same rule as for the currency: only a positive issuer id narrows the issuer picker to that
    // one row.
    if (CDbTable *issuers = pickerTable(m_issuerForm, InitiatorTable);
        issuers && hasRow && m_fund->GetIssuerId() > 0)
        restrictAndReopen(issuers, InitiatorId, m_fund->GetIssuerId());
    m_issuerForm->BringToFront();
}

void TFrmVxGFonds::ChildFormClosed(TFrmBase *child, int reason)
{
    // The base class handles the close first; then only the two pickers matter here.
    TFrmBase::ChildFormClosed(child, reason);
    if (!child)
        return;
    // A pick is taken over only when the child closes with reason 1, the fund is being edited and
    // the form is not being destroyed; any other close just forgets the picker.
    const bool picking = !m_destroying && reason == 1 && FundEditing();
    if (child == m_currencyForm) {
        CDbTable *table = pickerTable(child, CurrencySchema::WhrgTable);
        if (picking && hasCurrentRow(table)) {
            const int currencyId = intOf(*table, CurrencySchema::WhrgId);
            // Only a positive id that differs from the fund's current one changes it; the list is
            // reopened before the id is set, so the combo box reads the currency table as it
            // stands at that moment.
            if (currencyId > 0 && currencyId != m_fund->GetCurrencyId()) {
                m_currencies->Reopen();
                m_fund->SetCurrencyId(currencyId);
            }
        }
        // Cleared on every close of this picker, whether or not a pick was taken over.
        m_currencyForm = nullptr;
    } else if (child == m_issuerForm) {
        CDbTable *table = pickerTable(child, InitiatorTable);
        if (picking && hasCurrentRow(table)) {
            const int issuerId = intOf(*table, InitiatorId);
            if (issuerId > 0 && issuerId != m_fund->GetIssuerId()) {
                m_issuers->Reopen();
                m_fund->SetIssuerId(issuerId);
            }
        }
        m_issuerForm = nullptr;
    }
}

// --- holdings ----------------------------------------------------------------------------------

void TFrmVxGFonds::cmdPersGFAktClick()
{
    // Only a stored fund (id above 0) has holdings; an empty or closed fund returns at once.
    if (!m_fund->Active() || m_fund->IsEmpty() || m_fund->GetId() <= 0)
        return;
    const CHourGlass cursor;
    // A local holdings table, reopened on just the rows whose PersGFId equals the fund's id.
    VxPersGFonds holdings;
    const QString literal = QStringLiteral("Val_VxPersGFondsGFId");
    holdings.Stmt()->SetLiteral(literal, m_fund->GetId());
    holdings.Stmt()->AddCondition(PersGFId, QStringLiteral("="), literal);
    holdings.Reopen();
    // Walks each holding by RecNo from 1 to count and takes over payments, distributions, tax
    // results and residual values; documents are not taken over.
    const int count = holdings.RecordCount();
    for (int rec = 1; rec <= count; ++rec) {
        holdings.SetRecNo(rec);
        holdings.TakeOverPayments();
        holdings.TakeOverDistributions();
        holdings.TakeOverTaxResults();
        holdings.TakeOverResidualValues();
    }
    // Holding forms are notified only when at least one holding was updated.
    if (count > 0)
        NotifyForms(HoldingFormClass, HoldingsChangedCommand);
}

// --- payments generator ------------------------------------------------------------------------

void TFrmVxGFonds::cmdGFEinzGenClick()
{
    // A fund being inserted has its row, though the table counts it only once it is posted.
    if (!m_fund->Active() || (m_fund->IsEmpty() && !FundEditing()))
        return;
    // input is declared first so that it outlives the dialog, which is handed its pointer; the
    // inner block frees the dialog before input's row is read.
    std::unique_ptr<CDbTable> input = TFrmVxGFEinzGen::CreatePaymentTable();
    {
        auto dialog = std::make_unique<TFrmVxGFEinzGen>();
        dialog->SetPaymentTable(input.get());
        // The dialog edits this one appended row; the table held no row before.
        input->Append();
        // "Übernehmen" posts the row; any other result cancels the append, which leaves input with
        // no row, so the check below returns.
        if (dialog->Execute() == TFrmVxGFEinzGen::Accepted)
            input->Post();
        else
            input->Cancel();
    }
    if (input->IsEmpty())
        return;
    input->First();
    const CField &start = input->FieldByName(TFrmVxGFEinzGen::DatumAb);
    const CField &value = input->FieldByName(TFrmVxGFEinzGen::Wert);
    // Without a start date or a value no instalment is made; interval and count read as 0 when
    // they are empty.
    if (start.IsNull() || value.IsNull())
        return;
    // An interval of 0 (none chosen) or 1 leaves months empty; only larger ids are turned into a
    // number of months by GetIntervalMonths.
    const int interval = intOf(*input, TFrmVxGFEinzGen::Intervall);
    std::optional<int> months;
    if (interval > 1)
        months = GetIntervalMonths(interval);
    const QList<VxFundInstalment> instalments = FundInstalments(
        start.AsDate(), months, intOf(*input, TFrmVxGFEinzGen::AnzRaten), value.AsMoney());
    // The payments table joins the fund's transaction before the first append; when runAsUnit
    // opens the unit itself, a failure on the third row also takes back the first two.
    runAsUnit([&] {
        m_fund->AddToTransaction(m_payments);
        for (const VxFundInstalment &instalment : instalments) {
            m_payments->Append();
            m_payments->SetDate(instalment.date);
            // Each instalment's percentage is stored as a money value in EinzWert.
            m_payments->FieldByName(EinzWert).SetValue(Var::fromMoney(instalment.percent));
            m_payments->Post();
        }
    });
}

// During an edit of the fund or an open transaction the work simply joins it and is stored with
// the fund's own post, so nothing is committed here. Otherwise this method opens the transaction,
// runs the work and commits; m_unitOpen is true meanwhile so AfterPost does not commit a fund row
// posted by the work, as a copy does.
void TFrmVxGFonds::runAsUnit(const std::function<void()> &work)
{
    if (FundEditing() || m_fund->InTransaction()) {
        work();
        return;
    }
    // The rows join once the fund stands where the work needs it: a new fund's rows follow
    // its insert (AfterInsert), the rows of a shown fund join before they are written.
    m_fund->StartTransaction();
    m_unitOpen = true;
    // Undoes the unit in order: detail edits, then the fund's edit, then the rollback, then a
    // fresh read of the shown fund's details.
    const auto discard = [this] {
        m_unitOpen = false;
        // Rows left half-edited by the failure go with the rest of the unit.
        for (CDbTable *detail : DetailTables())
            if (detail->Active() && detail->IsEditing())
                detail->Cancel();
        if (m_fund->IsEditing())
            m_fund->Cancel();
        if (m_fund->InTransaction())
            m_fund->RollbackTransaction();
        // The rows restored are those the unit began with; a copy had moved on to its new
        // fund, so the rows of the fund shown again are read afresh.
        m_fund->RefreshDetails();
    };
    // Any exception from the work discards the unit and is passed on unchanged.
    try {
        work();
    } catch (...) {
        discard();
        throw;
    }
    // Cleared before the commit, so after the unit fund posts commit on their own again.
    m_unitOpen = false;
    try {
        m_fund->CommitTransaction();
    } catch (const VxStoredIncompleteError &) {
        throw; // stored: nothing to discard, the message says what is missing
    } catch (const VxError &error) {
        // For example "A\nEs wurde nichts gespeichert. Erneut?" becomes "A\nEs wurde nichts
        // gespeichert."; a text without that phrase keeps all of it with the line appended.
        discard();
        // The commit's text offers to save again, which a discarded unit cannot: what comes
        // before that offer names the cause (with the server's text after "Technischer
        // Grund:").
        const QString text = error.message();
        const qsizetype offer = text.indexOf(QStringLiteral("\nEs wurde nichts gespeichert"));
        throw VxError((offer >= 0 ? text.left(offer) : text) +
                      QStringLiteral("\nEs wurde nichts gespeichert."));
    }
}

// --- copy --------------------------------------------------------------------------------------

void TFrmVxGFonds::cmdCopyClick()
{
    // Only a fund that is shown, has a row and is not being edited can be copied.
    if (!m_fund->Active() || m_fund->IsEmpty() || FundEditing())
        return;
    const CHourGlass cursor;
    // In-memory copies of the fund (on its current row) and of its rows; freed on every way out.
    std::unique_ptr<CDbTable> fund = CDbTable::CloneTable(*m_fund, true, false);
    // The clone is set to the fund's current row, the row CopyFund is given.
    fund->SetRecNo(m_fund->RecNo());
    // The detail clones are taken before the unit: once CopyFund has moved the form to its new
    // fund, the detail tables no longer hold the old fund's rows.
    std::vector<std::pair<VxGFondsDetail *, std::unique_ptr<CDbTable>>> details;
    for (VxGFondsDetail *detail : std::initializer_list<VxGFondsDetail *>{
             m_payments, m_distributions, m_taxResults, m_residualValues, m_documents})
        details.emplace_back(detail, CDbTable::CloneTable(*detail, true, false));
    // The fund and all its rows are stored together or not at all.
    runAsUnit([&] {
        m_fund->CopyFund(fund.get());
        for (auto &[detail, rows] : details) {
            // A clone that is not open has no rows to copy and is skipped.
            if (!rows->Active())
                continue;
            // Each row of each clone goes into its live detail table, in the order payments,
            // distributions, tax results, residual values, documents.
            for (rows->First(); !rows->Eof(); rows->Next())
                detail->CopyRow(rows.get(), false);
        }
    });
}

// --- delete all --------------------------------------------------------------------------------

void TFrmVxGFonds::DeleteAllRows(CDbTable *table)
{
    // Deletes from the first row until none is left, e.g. 3 rows count down 3, 2, 1, 0; a null or
    // closed table is left alone.
    if (!table || !table->Active())
        return;
    table->First();
    while (!table->IsEmpty()) {
        const int before = table->RecordCount();
        // Delete removes the current row; the next one becomes current, so the walk never moves
        // the cursor itself.
        table->Delete();
        // A row that stays would keep the walk going forever.
        if (table->RecordCount() >= before)
            break;
    }
}

void TFrmVxGFonds::deleteAll(CDbTable *detail, const QString &question)
{
    // A fund being inserted has its row, though the table counts it only once it is posted.
    const bool hasFund = m_fund->Active() && (!m_fund->IsEmpty() || FundEditing());
    // Nothing to delete without a fund or with a closed or empty detail; the question comes before
    // anything is changed, and only Yes goes on.
    if (!hasFund || !detail->Active() || detail->IsEmpty())
        return;
    if (QMessageBox::information(this, title(), question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // The detail joins the transaction before its rows go; in a unit opened here all deletions are
    // committed together or none is.
    runAsUnit([&] {
        m_fund->AddToTransaction(detail);
        DeleteAllRows(detail);
    });
}

void TFrmVxGFonds::cmdGFEinzDelAllClick()
{
    // Each delete-all button passes its own detail table and question to deleteAll.
    deleteAll(m_payments, DeletePaymentsQuestion);
}

void TFrmVxGFonds::cmdGFLQDelAllClick()
{
    deleteAll(m_distributions, DeleteDistributionsQuestion);
}

void TFrmVxGFonds::cmdGFStErgDelAllClick()
{
    deleteAll(m_taxResults, DeleteTaxResultsQuestion);
}

void TFrmVxGFonds::cmdGFRWDelAllClick()
{
    deleteAll(m_residualValues, DeleteResidualValuesQuestion);
}

void TFrmVxGFonds::cmdGFDokDelAllClick()
{
    deleteAll(m_documents, DeleteDocumentsQuestion);
}

// --- documents ---------------------------------------------------------------------------------

void TFrmVxGFonds::grdVxGFondsDokEditButtonClick()
{
    // Outside editing the edit button opens the document, as a double click does; in query mode it
    // does nothing.
    if (!FundEditing()) {
        grdVxGFondsDokDblClick();
        return;
    }
    if (m_fund->QueryMode())
        return;
    // The row is put into edit, or a row is appended when none is current, before the file dialog
    // opens; a cancelled dialog leaves that row in its edit or insert state.
    if (!m_documents->IsEditing()) {
        if (!hasCurrentRow(m_documents))
            m_documents->Append();
        else
            m_documents->Edit();
    }
    if (dlgOpenDok->exec() != QDialog::Accepted)
        return;
    const QStringList files = dlgOpenDok->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return;
    const QFileInfo info(files.first());
    // The chosen file is checked against the embedded database files before anything is read.
    CheckNotEmbeddedDatabaseFile(info.absoluteFilePath());
    // With documents in the database the bytes are read whole and only the file name is kept as
    // path; otherwise the absolute path is kept and the data column is nulled, so no bytes from an
    // earlier pick remain.
    if (m_documentsInDb) {
        // The bytes as they are: every byte value survives.
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            throw VxError(
                QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                    .arg(QDir::toNativeSeparators(info.absoluteFilePath()), file.errorString()));
        const QByteArray content = file.readAll();
        // A failed readAll shows only through error() afterwards, so it is checked separately from
        // open.
        if (file.error() != QFileDevice::NoError)
            throw VxError(
                QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                    .arg(QDir::toNativeSeparators(info.absoluteFilePath()), file.errorString()));
        m_documents->SetData(content);
        m_documents->SetPath(info.fileName());
    } else {
        m_documents->SetPath(info.absoluteFilePath());
        m_documents->FieldByName(DokDaten).SetValue(Var::null());
    }
    // Each row records how it was stored, so opening it later follows the row's own flag, not the
    // parameter then in force.
    m_documents->SetStoredInDb(m_documentsInDb);
}

// Returns the path handed to the launcher, or an empty string when no row is current or a document
// held as a path has none. Stored bytes are first written to a file in the working folder; a
// document held as a path must name an existing file.
QString TFrmVxGFonds::grdVxGFondsDokDblClick()
{
    if (!hasCurrentRow(m_documents))
        return QString();
    QString path;
    if (m_documents->GetStoredInDb()) {
        // Only the last part of the stored name, inside the working folder: whatever the name
        // holds, nothing is written anywhere else.
        const QString name = documentFileName(m_documents->GetPath());
        // A stored name such as "docs/" or ".." leaves no file name and is refused.
        if (name.isEmpty()) {
            const QString stored = m_documents->GetPath();
            throw VxError(
                QStringLiteral("Das Dokument hat keinen gültigen Dateinamen%1 und kann nicht "
                               "geöffnet werden. Bitte wählen Sie die Datei neu aus.")
                    .arg(stored.isEmpty() ? QString() : QStringLiteral(" („%1“)").arg(stored)));
        }
        // No longer than a file system takes a name (a stored one may come from elsewhere).
        path = QDir(RequireWorkingDir()).filePath(ShortenFileName(name));
        // A working folder set to the database's folder must not give its name away.
        CheckNotEmbeddedDatabaseFile(path);
        // Written whole or not at all; a failed write opens nothing, not even an older copy.
        QSaveFile file(path);
        // commit replaces the file only when open and write both succeeded; on any failure the
        // target stays as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(m_documents->GetData()) < 0 ||
            !file.commit())
            throw VxError(QStringLiteral("Das Dokument kann nicht in die Datei „%1“ geschrieben "
                                         "werden: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
        // The written copy loses its execute bits before it is opened.
        CDocumentLauncher::RemoveExecuteBits(path);
    } else {
        path = m_documents->GetPath();
        if (path.isEmpty())
            return QString();
        // isFile is false both for a missing path and for a folder.
        if (!QFileInfo(path).isFile())
            throw VxError(QStringLiteral("Die Datei „%1“ wurde nicht gefunden.")
                              .arg(QDir::toNativeSeparators(path)));
    }
    CDocumentLauncher::OpenDocument(path, this);
    return path;
}

// --- the editing unit --------------------------------------------------------------------------

void TFrmVxGFonds::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    // Starting to insert or edit the fund outside query mode opens the transaction; AfterInsert
    // and AfterEdit enlist the details once the fund has entered that state.
    if (&dataSet == m_fund && !m_fund->QueryMode())
        m_fund->StartTransaction();
}

void TFrmVxGFonds::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == m_fund && !m_fund->QueryMode())
        m_fund->StartTransaction();
}

void TFrmVxGFonds::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    // When a fund insert has opened the transaction, every detail table joins it.
    if (&dataSet == m_fund) {
        if (m_fund->InTransaction())
            for (CDbTable *detail : DetailTables())
                m_fund->AddToTransaction(detail);
        return;
    }
    // A new detail row outside query mode gets the id of the fund currently shown.
    for (CDbTable *detail : DetailTables())
        if (&dataSet == detail && !m_fund->QueryMode())
            static_cast<VxGFondsDetail *>(detail)->SetFundId(m_fund->GetId());
}

void TFrmVxGFonds::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    // An edit of the fund enlists the details just as an insert does.
    if (&dataSet == m_fund && m_fund->InTransaction())
        for (CDbTable *detail : DetailTables())
            m_fund->AddToTransaction(detail);
}

void TFrmVxGFonds::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // Posting the fund first posts every detail row still being edited, so they are written inside
    // the same transaction before it is committed.
    if (&dataSet == m_fund && m_fund->InTransaction())
        for (CDbTable *detail : DetailTables())
            if (detail->Active() && detail->IsEditing())
                detail->Post();
}

void TFrmVxGFonds::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet == m_fund) {
        // A posted fund commits its transaction, except while runAsUnit is running, which commits
        // at its end.
        if (m_fund->InTransaction() && !m_unitOpen)
            m_fund->CommitPostedRecord();
        return;
    }
    // A posted row goes to its place in the order of the grid and stays the current one.
    const auto resort = [](CDbTable *detail, const QString &idColumn, const QStringList &order) {
        // The id is read before sorting and the row is found again by it afterwards; e.g. a
        // payment dated before all others moves to the top and stays current.
        const int id = intOf(*detail, idColumn);
        QVariantList fields;
        for (const QString &field : order)
            fields << field;
        detail->SortLocally(Variant(fields));
        detail->Locate(idColumn, id);
    };
    // Documents are not re-sorted after a post.
    if (&dataSet == m_distributions)
        resort(m_distributions, LQId, {LQDatum});
    else if (&dataSet == m_payments)
        resort(m_payments, EinzId, {EinzDatum});
    else if (&dataSet == m_residualValues)
        resort(m_residualValues, RWId, {RWJahr});
    else if (&dataSet == m_taxResults)
        resort(m_taxResults, StErgId, {StErgDatum, StErgLand});
}

void TFrmVxGFonds::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    // Cancelling the fund's edit rolls back the transaction, and any detail changes made in it go
    // with it.
    if (&dataSet == m_fund && m_fund->InTransaction())
        m_fund->RollbackTransaction();
}
