/*
 * Shows a person's securities depots as a two-level tree, with depot accounts above their
 * holdings, and the selected depot's master data beside it. The constructor builds the depot table
 * with bank lookups and the holdings table joined to the account table for its person, then wires
 * buttons and grid focus to handlers. Each time the depots open, AfterOpen reloads all their
 * holdings in one statement and rebuilds the tree. CalcDepot then sums depot totals from those
 * loaded holdings, converting each currency once through a rate cache that is cleared on every
 * open. Editing a holding opens a separate details form; while it is open the form's rights lose
 * HoldingWrites, and they come back from m_savedRights when it closes.
 */
#include "assets/forms/TFrmVxPersWertpapier.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDbToolButton.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "assets/forms/CMasterDetailView.h"
#include "assets/forms/TFrmVxPersWertpapierDtl.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/TFrmVxBankSuche.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtTable.h"
#include "table/CDbTable.h"
#include "table/DbTextUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SecuritiesSchema;
using PersonsSchema::PersKtoId;
using PersonsSchema::PersKtoPersId;

namespace {

// Shown in the person combo box and used as the person list's sort only when the person table has
// this column; otherwise VxPersonName is shown.
const QString ConcatedName = QStringLiteral("VxPersonConcatedName");

// Gives 0 for a null, closed or empty data set, a missing field or a null value. Callers treat 0
// as "no id" and test for > 0.
int intOf(const CClientDataSet *dataSet, const QString &name)
{
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return 0;
    const CField *field = dataSet->FindField(name);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// A missing or null field reads as a default Money, so print lines show a formatted zero rather
// than failing.
Money moneyOf(const CClientDataSet &dataSet, const QString &name)
{
    const CField *field = dataSet.FindField(name);
    return field && !field->IsNull() ? field->AsMoney() : Money();
}

QString textOf(const CClientDataSet &dataSet, const QString &name)
{
    const CField *field = dataSet.FindField(name);
    return field && !field->IsNull() ? field->AsString() : QString();
}

// Unlike the other form's helper, the sort column is always added; the list is owned by owner
// through its Qt parent.
CDbTable *openList(const QString &table, const QString &sortColumn, QObject *owner)
{
    CDbTable *list = CDbTable::CreateForTable(table, false, false).release();
    list->setParent(owner);
    list->SelectAllColumns();
    list->Stmt()->AddSort(sortColumn);
    list->Reopen();
    return list;
}

// German format with two places by default; the share count is printed with four.
QString money(Money value, int places = 2)
{
    return CFormatSettings::german().formatMoney(value, places, places == 2);
}

} // namespace

TFrmVxPersWertpapier::TFrmVxPersWertpapier(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxPersWertpapier"));
    setWindowTitle(QStringLiteral("Depots"));
    resize(980, 620);
    SetScaled(true);

    // The lists are opened first because the lookup columns below read from them.
    m_banks = openList(PersonsSchema::BankTable, PersonsSchema::BankBLZ, this);
    m_intervals =
        openList(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallAnzMon, this);
    m_kinds = openList(FAUmsatzArtTable, FAUmsatzArtBez, this);

    m_depot = new VxPersDepot(this);
    m_depot->SelectAllColumns(true);
    // Both lookups use PersKtoBLZ as the key into BankId, so that column holds the bank's id; bank
    // name and bank code both come from the same bank row.
    m_depot->AddLookupColumn(BankBez, PersonsSchema::PersKtoBLZ, PersonsSchema::BankId,
                             PersonsSchema::BankBez, CFieldType::Text, m_banks, 70);
    m_depot->AddLookupColumn(BankBLZ, PersonsSchema::PersKtoBLZ, PersonsSchema::BankId,
                             PersonsSchema::BankBLZ, CFieldType::Text, m_banks, 9);
    m_depot->LoadFieldDefs();
    // The totals are summed here from the holdings already loaded, not read again per depot.
    m_depot->SetComputeTotals(false);

    m_holdings = new VxPersWertpapier(this);
    m_holdings->SelectAllColumns(true);
    CStmt &holdingStmt = *m_holdings->Stmt();
    // The holdings are inner-joined to the account table as "t2" on their account id. A holding
    // whose account row is missing is not loaded.
    holdingStmt.AddJoin(PersonsSchema::PersKtoTable, StmtJoinType::Inner, m_holdings->TableAlias(),
                        QStringLiteral("t2"), PersWPKtoId, PersKtoId);
    // Each holding row carries its depot's person id, read from "t2".
    holdingStmt.AddAttribute(PersKtoPersId)
        ->AddItem(StmtItemKind::Column, QStringLiteral("t2"), PersKtoPersId);
    // Calculated columns that CalcHolding fills from the holding's security: type, name, buy and
    // sell price and the price date.
    m_holdings->AddCalcColumn(WPArtBez, CFieldType::Text, 70);
    m_holdings->AddCalcColumn(WPName, CFieldType::Text, 100);
    m_holdings->AddCalcColumn(KursAnkauf, CFieldType::Bcd, 19, 4);
    m_holdings->AddCalcColumn(KursVerkauf, CFieldType::Bcd, 19, 4);
    m_holdings->AddCalcColumn(KursDatum, CFieldType::Date);
    m_holdings->AddLookupColumn(IntervallBez, PersWPSparIntervall, MasterDataSchema::IntervallId,
                                MasterDataSchema::IntervallBez, CFieldType::Text, m_intervals, 50);
    m_holdings->LoadFieldDefs();

    // The transaction table is the holdings table's own; it gets the transaction kind description
    // by lookup.
    m_transactions = m_holdings->GetTransactions();
    m_transactions->SelectAllColumns(true);
    m_transactions->AddLookupColumn(UmsatzArtBez, UmsatzBez, FAUmsatzArtId, FAUmsatzArtBez,
                                    CFieldType::Text, m_kinds, 50);
    m_transactions->LoadFieldDefs();

    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(QStringLiteral("VxPerson"));
    // An unregistered VxPerson class falls back to a plain table on the same name, so this form
    // still opens.
    if (!persons)
        persons = CDbTable::CreateForTable(QStringLiteral("VxPerson"), false, false);
    m_persons = persons.release();
    m_persons->setParent(this);
    m_persons->SelectAllColumns(false);
    m_persons->Reopen();
    if (m_persons->FindField(ConcatedName))
        m_persons->SortBy(ConcatedName);
    // The cursor starts on the first person; AfterInsert presets a new depot's person from it.
    m_persons->First();

    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcVxPersKto = source(m_depot, "srcVxPersKto");
    srcVxPersWP = source(m_holdings, "srcVxPersWP");
    srcPerson = source(m_persons, "srcPerson");
    srcBank = source(m_banks, "srcBank");

    QWidget *content = ContentArea();
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, content);
    layout->addWidget(splitter);

    // The overview: tool bar and master view.
    auto *overview = new QWidget(splitter);
    auto *overviewLayout = new QVBoxLayout(overview);
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    auto *overviewCaption = new QLabel(QStringLiteral(" Übersicht Depots"), overview);
    overviewCaption->setObjectName(QStringLiteral("lblUebersicht"));
    overviewLayout->addWidget(overviewCaption);
    // Two rows of buttons: in one row their captions would make the overview so wide that the
    // depot details lie beyond the container's panel on a screen of 1366 pixels.
    auto *toolbar = new QGridLayout;
    // Buttons fill a grid three per row. The sixth, placed = 5, lands at row 5/3 = 1 and column
    // 5%3 = 2, so the six buttons take two rows. The stretch on column 3 keeps them packed to the
    // left.
    int placed = 0;
    const auto place = [toolbar, &placed](QWidget *b) {
        toolbar->addWidget(b, placed / 3, placed % 3);
        ++placed;
    };
    const auto button = [overview, place](CDbAction action, const char *name, const QString &hint) {
        // Created without a data source; BindHoldingButtons binds them later and unbinds them
        // while the details form is open.
        auto *b = new CDbToolButton(action, nullptr, overview);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setText(hint);
        place(b);
        return b;
    };
    tbtnWPInsert = button(cDbInsert, "tbtnWPInsert", QStringLiteral("Unterdepot anlegen"));
    tbtnWPEdit = button(cDbEdit, "tbtnWPEdit", QStringLiteral("Unterdepot ändern"));
    tbtnWPDelete = button(cDbDelete, "tbtnWPDelete", QStringLiteral("Unterdepot löschen"));
    tbtnWPArchive = button(cDbArchivate, "tbtnWPArchive", QStringLiteral("Unterdepot archivieren"));
    tbtnWPRestore = button(cDbRestore, "tbtnWPRestore",
                           QStringLiteral("Unterdepot wiederherstellen (aus Archiv)"));
    // A plain button not bound to any data source; the state and focus handlers switch it on and
    // off.
    tbtnWPAufruf = new QToolButton(overview);
    tbtnWPAufruf->setObjectName(QStringLiteral("tbtnWPAufruf"));
    tbtnWPAufruf->setText(QStringLiteral("..."));
    tbtnWPAufruf->setToolTip(QStringLiteral("Unterdepot anzeigen"));
    place(tbtnWPAufruf);
    toolbar->setColumnStretch(3, 1);
    overviewLayout->addLayout(toolbar);
    grdVxPersWPData = new CMasterDetailView(overview);
    grdVxPersWPData->setObjectName(QStringLiteral("grdVxPersWPData"));
    // The holdings have columns of their own: their captions head them under each depot.
    grdVxPersWPData->Model()->SetDetailHeadings(true);
    // Depots are keyed by PersKtoId. Holdings hang under the depot whose id equals their
    // PersWPKtoId and are keyed by PersWPId.
    grdVxPersWPData->Model()->SetMaster(m_depot, PersKtoId,
                                        {{BankBLZ, QStringLiteral("BLZ")},
                                         {BankBez, QStringLiteral("Bank")},
                                         {PersonsSchema::PersKtoNr, QStringLiteral("Kontonummer")},
                                         {VxPersDepot::SumEinz, QStringLiteral("Einzahlung")},
                                         {VxPersDepot::AktStand, QStringLiteral("Depotwert")},
                                         {VxPersDepot::Diff, QStringLiteral("Ergebnis")},
                                         {VxPersDepot::WhrgBez, QStringLiteral("Währung")}});
    grdVxPersWPData->Model()->SetDetail(m_holdings, PersWPKtoId, PersWPId,
                                        {{WPArtBez, QStringLiteral("Wertpapierart")},
                                         {WPName, QStringLiteral("Wertpapiername")},
                                         {VxPersWertpapier::SumEinz, QStringLiteral("Einzahlung")},
                                         {VxPersWertpapier::AktStand, QStringLiteral("akt. Wert")},
                                         {VxPersWertpapier::Diff, QStringLiteral("akt. Erg.")},
                                         {PersWPSparbetrag, QStringLiteral("Sparbetrag")},
                                         {IntervallBez, QStringLiteral("Zahlungsintervall")},
                                         {VxPersWertpapier::WhrgBez, QStringLiteral("Währung")}});
    overviewLayout->addWidget(grdVxPersWPData, 1);

    // The depot's master data.
    auto *details = new QGroupBox(QStringLiteral(" Depotdetails"), splitter);
    details->setObjectName(QStringLiteral("pnlDepotdetails"));
    auto *grid = new QGridLayout(details);
    const auto edit = [this, details](const char *name, const QString &field) {
        auto *control = new CDbEdit(details);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcVxPersKto);
        control->SetDataField(field);
        return control;
    };
    const auto label = [details](const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption, details);
        l->setBuddy(buddy);
        return l;
    };
    cboBLZ = new CDbLookupComboBox(details);
    cboBLZ->setObjectName(QStringLiteral("cboBLZ"));
    cboBLZ->SetDataSource(srcVxPersKto);
    cboBLZ->SetDataField(PersonsSchema::PersKtoBLZ);
    cboBLZ->SetListSource(srcBank);
    cboBLZ->SetKeyField(PersonsSchema::BankId);
    // The drop-down lists the bank code and the bank name, joined with ';'.
    cboBLZ->SetListField(PersonsSchema::BankBLZ + u';' + PersonsSchema::BankBez);
    cboBLZ->view()->setMinimumWidth(250);
    edtBankBez = edit("edtBankBez", BankBez);
    // Shows the looked-up bank name read-only; the bank is changed through the combo box or the
    // search button.
    edtBankBez->setEnabled(false);
    cmdSucheBank = new QToolButton(details);
    cmdSucheBank->setObjectName(QStringLiteral("cmdSucheBank"));
    cmdSucheBank->setText(QStringLiteral("..."));
    cmdSucheBank->setToolTip(QStringLiteral("Bank suchen"));
    edtKtoNr = edit("edtKtoNr", PersonsSchema::PersKtoNr);
    cboPerson = new CDbLookupComboBox(details);
    cboPerson->setObjectName(QStringLiteral("cboPerson"));
    cboPerson->SetDataSource(srcVxPersKto);
    cboPerson->SetDataField(PersKtoPersId);
    cboPerson->SetListSource(srcPerson);
    cboPerson->SetKeyField(PersonsSchema::PersonId);
    cboPerson->SetListField(m_persons->FindField(ConcatedName) ? ConcatedName
                                                               : QStringLiteral("VxPersonName"));
    edtEroeffnung = edit("edtEroeffnung", PersonsSchema::PersKtoEroeffnung);
    memBemerkungen = new CDbMemo(details);
    memBemerkungen->setObjectName(QStringLiteral("memBemerkungen"));
    memBemerkungen->SetDataSource(srcVxPersKto);
    memBemerkungen->SetDataField(PersonsSchema::PersKtoBmrkg);
    chkFremd = new CDbCheckBox(QStringLiteral("Fremdvertrag"), details);
    chkFremd->setObjectName(QStringLiteral("chkFremd"));
    chkFremd->SetDataSource(srcVxPersKto);
    chkFremd->SetDataField(PersonsSchema::PersKtoFremd);

    grid->addWidget(label(QStringLiteral("Bankleitzahl:"), cboBLZ), 0, 0);
    auto *bank = new QHBoxLayout;
    bank->addWidget(cboBLZ);
    bank->addWidget(edtBankBez, 1);
    bank->addWidget(cmdSucheBank);
    grid->addLayout(bank, 0, 1);
    grid->addWidget(label(QStringLiteral("Kontonummer:"), edtKtoNr), 1, 0);
    grid->addWidget(edtKtoNr, 1, 1);
    grid->addWidget(label(QStringLiteral("Person:"), cboPerson), 2, 0);
    grid->addWidget(cboPerson, 2, 1);
    grid->addWidget(label(QStringLiteral("Eröffnung:"), edtEroeffnung), 3, 0);
    grid->addWidget(edtEroeffnung, 3, 1);
    grid->addWidget(label(QStringLiteral("Bemerkungen:"), memBemerkungen), 4, 0, Qt::AlignTop);
    grid->addWidget(memBemerkungen, 4, 1);
    grid->addWidget(chkFremd, 5, 1);
    grid->setRowStretch(4, 1);
    splitter->addWidget(overview);
    splitter->addWidget(details);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    // Each handler runs inside RunGuarded; the state and focus handlers ask for deferred error
    // display.
    connect(cmdSucheBank, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdSucheBankClick(); }); });
    connect(tbtnWPAufruf, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { tbtnWPAufrufClick(); }); });
    connect(srcVxPersKto, &CDataSource::stateChanged, this, [this] {
        RunGuarded(
            this, [this] { srcVxPersKtoStateChange(); }, ErrorDisplay::Deferred);
    });
    // The view asks this handler before it moves focus, and its answer decides.
    grdVxPersWPData->BeforeFocus = [this](const QModelIndex &node) {
        return grdVxPersWPDataBeforeFocusNode(node);
    };
    grdVxPersWPData->FocusChanged = [this](const QModelIndex &previous,
                                           const QModelIndex &current) {
        RunGuarded(
            this, [&] { grdVxPersWPDataFocusNode(previous, current); }, ErrorDisplay::Deferred);
    };

    // Only the depots of the persons in the person list (the container restricts it).
    LinkContractsToPersonList(m_depot, PersKtoPersId);
    // The depot source is the form's own; the holdings source is attached beside it.
    SetDataSource(srcVxPersKto);
    AttachDataSource(srcVxPersWP);
    // Called once by hand so that actions and buttons match the initial state before any state
    // change has been signalled.
    srcVxPersKtoStateChange();
}

TFrmVxPersWertpapier::~TFrmVxPersWertpapier()
{
    // Set first, so that ChildFormClosed and HoldingDetailsClosed, if reached during teardown,
    // skip their refresh.
    m_destroying = true;
    // The details form works on this form's tables: it goes first.
    if (TFrmVxPersWertpapierDtl *details = m_details.data()) {
        // The callbacks are cleared before the delete, so the closing details form cannot call
        // back into this half-destroyed form.
        details->OnClosed = nullptr;
        details->OnSecurityChanged = nullptr;
        delete details;
    }
}

bool TFrmVxPersWertpapier::HasValidRow(const CClientDataSet *dataSet) const
{
    // RecNo 0 counts as no current row, as do a null, closed or empty data set.
    return dataSet && dataSet->Active() && !dataSet->IsEmpty() && dataSet->RecNo() != 0;
}

int TFrmVxPersWertpapier::FocusedLevel() const
{
    return grdVxPersWPData->FocusedLevel();
}

// The result is (current & ~take) | (give & m_savedRights), so no bit outside the saved rights is
// ever granted. Example: current 7, take 1, give 38 and saved 7 give (7 & ~1) | (38 & 7) = 6 | 6 =
// 6.
void TFrmVxPersWertpapier::SetHoldingActions(quint8 give, quint8 take)
{
    const quint8 current = m_holdings->AllowedActions();
    m_holdings->SetAllowedActions(quint8((current & ~take) | (give & m_savedRights)));
}

// Rebinds the five data buttons and updates their state; a null source unbinds them.
void TFrmVxPersWertpapier::BindHoldingButtons(CDataSource *source)
{
    for (CDbToolButton *b :
         {tbtnWPInsert, tbtnWPEdit, tbtnWPDelete, tbtnWPArchive, tbtnWPRestore}) {
        b->SetDataSource(source);
        b->UpdateState();
    }
}

void TFrmVxPersWertpapier::RefreshFocusedRow()
{
    grdVxPersWPData->RefreshFocusedRow();
}

// --- published handlers ---

void TFrmVxPersWertpapier::cmdSucheBankClick()
{
    // The search acts only while the depot is being edited; a cancelled search changes nothing.
    if (!m_depot->IsEditing())
        return;
    const std::optional<VxBankChoice> bank = TFrmVxBankSuche::PickBank(true);
    if (!bank)
        return;
    int position = 0;
    const Variant names(QVariantList{PersonsSchema::BankBLZ, PersonsSchema::BankId});
    const Variant values(QVariantList{bank->blz, bank->id});
    // When the chosen bank is not in the sorted list, the list is read again and sorted by code
    // and id, so the combo box and the name field can show it before the id is set.
    if (!m_banks->FindSortedPosition(names, values, position)) {
        // A bank the list does not hold yet: the boxes show it at once.
        m_banks->Reopen();
        m_banks->SortBy(names);
    }
    m_depot->SetBankId(bank->id);
}

void TFrmVxPersWertpapier::tbtnWPAufrufClick()
{
    if (FocusedLevel() == 1 && HasValidRow(m_holdings))
        ShowHoldingDetails();
}

void TFrmVxPersWertpapier::srcVxPersKtoStateChange()
{
    // While the depot is edited, closed or empty, the holdings lose HoldingWrites. Otherwise they
    // get them back, bounded by the saved rights, but only while no details form is open.
    const bool blocked = m_depot->IsEditing() || !m_depot->Active() || m_depot->IsEmpty();
    if (blocked)
        SetHoldingActions(0, HoldingWrites);
    else if (!DetailsOpen())
        SetHoldingActions(HoldingWrites, 0);
    tbtnWPAufruf->setEnabled(!blocked && !DetailsOpen());
    // While the details form is open the buttons stay unbound; ShowHoldingDetails unbinds them and
    // ChildFormClosed rebinds them.
    if (!DetailsOpen())
        BindHoldingButtons(srcVxPersWP);
}

void TFrmVxPersWertpapier::grdVxPersWPDataFocusNode(const QModelIndex &, const QModelIndex &current)
{
    const int level = grdVxPersWPData->Model()->Level(current);
    // A focus change without a node, or any change while the details form is open, leaves actions
    // and buttons as they are.
    if (level < 0 || DetailsOpen())
        return;
    // On the holding level these three bits are given and bit 1 is taken; on the depot level the
    // same bits go the other way round.
    const quint8 changes = 2 | 4 | 32;
    if (level == 1) {
        SetHoldingActions(changes, 1);
        tbtnWPAufruf->setEnabled(true);
    } else {
        SetHoldingActions(1, changes);
        tbtnWPAufruf->setEnabled(false);
    }
    BindHoldingButtons(srcVxPersWP);
}

bool TFrmVxPersWertpapier::grdVxPersWPDataBeforeFocusNode(const QModelIndex &)
{
    // Refuses to move focus while the details form is open and focus lies inside this form.
    return !(DetailsOpen() && IsFocusInside(this));
}

// --- the holding-details form ---

void TFrmVxPersWertpapier::ShowHoldingDetails()
{
    // A form that is already open is only brought to the front; the set-up below runs once per
    // opening.
    if (!m_details) {
        BindHoldingButtons(nullptr);
        TFrmVxPersWertpapierDtl *details = nullptr;
        try {
            details = qobject_cast<TFrmVxPersWertpapierDtl *>(
                OpenForm(TFrmVxPersWertpapierDtl::FormClass));
        } catch (...) {
            // No right on the details form: the message was shown, the buttons stay as they were.
            BindHoldingButtons(srcVxPersWP);
            // The buttons are rebound before the error goes on to the caller.
            throw;
        }
        // A result that is no details form ends the opening quietly, with the buttons rebound.
        if (!details) {
            BindHoldingButtons(srcVxPersWP);
            return;
        }
        m_details = details;
        // The details form works on this form's depot and holdings tables; the destructor deletes
        // it first for that reason.
        details->SetDepotAccount(m_depot);
        details->SetHolding(m_holdings);
        details->OnSecurityChanged = [this](TFrmVxPersWertpapierDtl *sender) {
            HoldingSecurityChanged(sender);
        };
        details->OnClosed = [this](TFrmVxPersWertpapierDtl *sender) {
            HoldingDetailsClosed(sender);
        };
        // Holding writes are withdrawn from the form's rights while the details form is open;
        // ChildFormClosed restores m_savedRights.
        SetRightFlags(quint8(m_savedRights & ~HoldingWrites));
        RefreshDataSource();
        tbtnWPAufruf->setEnabled(false);
        RefreshFocusedRow();
    }
    m_details->BringToFront();
}

void TFrmVxPersWertpapier::HoldingSecurityChanged(TFrmVxPersWertpapierDtl *)
{
    m_holdings->MarkViewStale();
    // The security is read again only when a holding row exists.
    if (!m_holdings->IsEmpty())
        m_holdings->GetSecurity()->Reopen();
    // Prices and currencies of the security may have changed: every row is valued again.
    m_holdings->InvalidateCalcFields();
    m_depot->InvalidateCalcFields();
    // The depot is recalculated only with a current row that is not being edited, since its totals
    // depend on the holdings' values.
    if (m_depot->Active() && !m_depot->IsEmpty() && !m_depot->IsEditing())
        m_depot->RecalcCurrent();
    // The flag is false only for the holdings' recalculation; the guard sets it back to true even
    // when RecalcCurrent throws.
    m_holdings->SetKeepViewInTransaction(false);
    const auto keep = MakeCleanupGuard([this] { m_holdings->SetKeepViewInTransaction(true); });
    if (m_holdings->Active() && !m_holdings->IsEmpty())
        m_holdings->RecalcCurrent();
    if (!m_holdings->IsEditing())
        RefreshFocusedRow();
}

void TFrmVxPersWertpapier::HoldingDetailsClosed(TFrmVxPersWertpapierDtl *)
{
    // Skipped during destruction, when the tree may already be going away.
    if (!m_destroying)
        RefreshFocusedRow();
}

// --- the asset base ---

void TFrmVxPersWertpapier::GetLetterFieldValue(const QString &fieldName, Variant &value)
{
    // Values the base form finds take precedence. An empty value is looked for in the other table:
    // in the holdings when the depot is the contract, otherwise in the depot.
    TFrmVxPersAssetBasis::GetLetterFieldValue(fieldName, value);
    if (!Var::isNullOrEmpty(value))
        return;
    CClientDataSet *other =
        GetContractDataSet() == m_depot ? static_cast<CClientDataSet *>(m_holdings) : m_depot;
    if (!HasValidRow(other))
        return;
    if (const CField *field = other->FindField(fieldName))
        value = field->Value();
}

void TFrmVxPersWertpapier::GetLetterObjectTypes(Variant &groups)
{
    // A fixed pair of letter object groups, whatever level is focused.
    groups = Variant(QVariantList{4, 16});
}

CClientDataSet *TFrmVxPersWertpapier::GetPersonDataSet()
{
    return m_persons;
}

void TFrmVxPersWertpapier::GetPersonIdFieldName(QString &name)
{
    name = PersKtoPersId;
}

void TFrmVxPersWertpapier::GetContractIdFieldName(QString &name)
{
    // Focus on level 0 names the depot's id column; any other level, including none, names the
    // holding's.
    name = FocusedLevel() == 0 ? m_depot->GetIdFieldName() : m_holdings->GetIdFieldName();
}

int TFrmVxPersWertpapier::GetAssetTypeId()
{
    // The depot level has a fixed asset type; the holding level asks the holdings table, and the
    // flag it fills goes unused.
    if (FocusedLevel() == 0)
        return DepotAssetType;
    bool countsAsAsset = false;
    return m_holdings->GetAssetType(countsAsAsset);
}

CClientDataSet *TFrmVxPersWertpapier::GetContractDataSet()
{
    // Any level other than 0 makes the holdings the contract, which matches the two methods above.
    if (FocusedLevel() == 0)
        return m_depot;
    return m_holdings;
}

// --- the base form ---

void TFrmVxPersWertpapier::RightsApplied(bool applied)
{
    TFrmVxPersAssetBasis::RightsApplied(applied);
    // Rights are saved only when they were applied. They serve as the ceiling in SetHoldingActions
    // and are restored when the details form closes.
    if (applied)
        m_savedRights = RightFlags();
}

void TFrmVxPersWertpapier::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::BeforeOpen(dataSet);
    if (&dataSet != m_depot)
        return;
    // The caption field is cleared while the depots reopen; AfterOpen sets it to the bank name
    // again.
    SetCaptionField(QString());
    m_holdings->MarkViewStale();
}

void TFrmVxPersWertpapier::AfterOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterOpen(dataSet);
    if (&dataSet != m_depot)
        return;
    // With at least one depot, the holding actions get bits 1 and 2 within the saved rights; the
    // focus handler at the end then adjusts them to the focused level.
    if (!m_depot->IsEmpty()) {
        SetHoldingActions(1 | 2, 0);
        tbtnWPAufruf->setEnabled(!DetailsOpen());
    }
    // The holdings of every loaded depot in one statement: the depots' own selection as an
    // EXISTS condition, never one read per depot.
    CStmt &holdings = *m_holdings->Stmt();
    holdings.ClearConditions(false);
    holdings.ClearSort();
    // The copy keeps the depots' own conditions. Blob attributes and the sort are dropped, and the
    // copy is correlated to the holdings through PersKtoId = PersWPKtoId.
    std::unique_ptr<CStmt> depots = m_depot->Stmt()->Copy();
    for (int i = 0; i < m_depot->FieldCount(); ++i)
        if (m_depot->Field(i)->IsBlob())
            depots->RemoveAttribute(m_depot->Field(i)->FieldName());
    depots->ClearSort();
    depots->LinkTable(&holdings, m_depot->TableAlias(), m_holdings->TableAlias(), PersKtoId,
                      PersWPKtoId);
    // The parameters are taken before the copy is moved into the attribute, after which depots is
    // empty.
    const CStmtParams values = depots->GetParams();
    // The old sub-statement is removed first, so that each open replaces the EXISTS condition
    // instead of adding another.
    holdings.RemoveAttribute(DepotStmt);
    holdings.AddAttribute(DepotStmt, true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(depots));
    holdings.AddCondition(QString(), QStringLiteral("EXISTS"), DepotStmt);
    holdings.AddSort(PersWPKtoId);
    holdings.GetParams().AssignValues(values);
    m_holdings->MarkViewStale();
    // Rates are read again on every open of the depots.
    m_rates.clear();
    m_holdings->Reopen();
    // The totals were computed before the holdings were there.
    m_depot->InvalidateCalcFields();
    grdVxPersWPData->Model()->Rebuild();
    SetCaptionField(BankBez);
    grdVxPersWPData->expandAll();
    const QModelIndex focused = grdVxPersWPData->FocusedRow();
    // Running the focus handler on the focused row sets the actions and the "..." button for its
    // level.
    grdVxPersWPDataFocusNode(focused, focused);
}

void TFrmVxPersWertpapier::AfterInsert(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterInsert(dataSet);
    if (&dataSet == m_depot) {
        // A new depot gets the person under the person list's cursor, unless the list gives no id
        // above 0.
        if (const int personId = intOf(m_persons, PersonsSchema::PersonId); personId > 0)
            m_depot->SetPersonId(personId);
    } else if (&dataSet == m_holdings) {
        // A new holding belongs to the depot under the cursor, and only when the depot has a valid
        // row.
        if (HasValidRow(m_depot))
            m_holdings->SetAccountId(m_depot->GetId());
    }
}

void TFrmVxPersWertpapier::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::BeforeInsert(dataSet);
    if (&dataSet != m_holdings)
        return;
    // Inserting a holding opens the details form. The call is passed to it only when it was opened
    // just now.
    const bool wasOpen = DetailsOpen();
    ShowHoldingDetails();
    if (!wasOpen && m_details)
        m_details->BeforeInsert(dataSet);
}

void TFrmVxPersWertpapier::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::BeforeEdit(dataSet);
    if (&dataSet != m_holdings)
        return;
    const bool wasOpen = DetailsOpen();
    ShowHoldingDetails();
    if (!wasOpen && m_details)
        m_details->BeforeEdit(dataSet);
}

void TFrmVxPersWertpapier::AfterPost(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterPost(dataSet);
    if (&dataSet != m_holdings)
        return;
    // The tree row shows the posted values, and the holdings view is marked stale.
    RefreshFocusedRow();
    m_holdings->MarkViewStale();
}

void TFrmVxPersWertpapier::AfterDelete(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterDelete(dataSet);
    if (&dataSet == m_holdings) {
        // The depot's totals are summed from the holdings, so a deleted holding invalidates them.
        m_depot->InvalidateCalcFields();
        RefreshFocusedRow();
    }
}

void TFrmVxPersWertpapier::TransactionCommited(CDbTable &table)
{
    TFrmVxPersAssetBasis::TransactionCommited(table);
    if (&table != m_holdings || m_holdings->IsEmpty())
        return;
    // After the commit the holding row is read again by PersWPId. Holdings and depot are valued
    // again, and the depot is recalculated only with a valid row that is not being edited.
    m_holdings->RefreshRecord(PersWPId);
    m_holdings->MarkViewStale();
    m_holdings->InvalidateCalcFields();
    m_depot->InvalidateCalcFields();
    if (HasValidRow(m_depot) && !m_depot->IsEditing())
        m_depot->RecalcCurrent();
    RefreshFocusedRow();
}

void TFrmVxPersWertpapier::CalcFields(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::CalcFields(dataSet);
    if (&dataSet == m_holdings)
        CalcHolding();
    else if (&dataSet == m_depot)
        CalcDepot();
}

void TFrmVxPersWertpapier::CalcHolding()
{
    VxWertpapier *security = m_holdings->GetSecurity();
    // Without a security the calculated columns are left as they are.
    if (security->IsEmpty())
        return;
    QDate date = Clock::Today();
    Money sell;
    // The buy price is the return value and the sell price comes back through sell; the price date
    // column takes date as it is after the call.
    const Money buy = security->FindPrice(date, sell);
    m_holdings->FieldByName(KursAnkauf).SetValue(Var::fromMoney(buy));
    m_holdings->FieldByName(KursVerkauf).SetValue(Var::fromMoney(sell));
    m_holdings->FieldByName(KursDatum).SetValue(date);
    m_holdings->FieldByName(WPName).SetValue(security->GetName());
    CDbTable *type = security->GetSecurityType();
    // The type name is copied only when the security has a type row.
    if (!type->IsEmpty())
        m_holdings->FieldByName(WPArtBez).SetValue(type->FieldByName(WPArtBez).Value());
}

// The currency's rate at today is read once per currency and open; the conversion is the
// currency table's own (amount times rate over units, rounded once).
Money TFrmVxPersWertpapier::ToIndexCurrency(const QString &code, Money amount)
{
    // Empty codes, zero amounts and the index currency's code come back unchanged without any
    // lookup.
    if (code.isEmpty() || amount.isZero() || code == m_depot->IndexCurrencyCode())
        return amount;
    auto it = m_rates.find(code);
    if (it == m_rates.end()) {
        VxWhrg currency;
        const QString value = QStringLiteral("Val_VxWhrgKuerzel");
        currency.Stmt()->SetLiteral(value, code);
        currency.Stmt()->AddCondition(CurrencySchema::WhrgKuerzel, QStringLiteral("="), value);
        currency.Reopen();
        CurrencyRate rate;
        // Unknown codes and the index currency itself are cached as no conversion, so their
        // amounts come back unchanged and the table is not read again for them.
        if (!currency.IsEmpty() &&
            !(currency.IndexCurrencyId() > 0 && currency.GetId() == currency.IndexCurrencyId())) {
            rate.convert = true;
            rate.rate = currency.GetRateAt(Clock::Today());
            rate.units = currency.GetUnits();
        }
        it = m_rates.emplace(code, rate).first;
    }
    const CurrencyRate &rate = it->second;
    if (!rate.convert)
        return amount;
    // The negated test also throws when the rate is NaN, besides rates at or below zero.
    if (!(rate.rate > 0.0))
        throw VxError(VxWhrg::MissingRateText.arg(
            code, CFormatSettings::german().formatDate(Clock::Today())));
    // Example: 100.00 at rate 2.5 per 100 units gives 100 × 2.5 / 100 = 2.50; at rate 1.25 per
    // unit it gives 125.00.
    return RoundToMoney(amount.toDouble() * rate.rate / double(rate.units), Money::Places);
}

// The depot's totals from the holdings the form has loaded: each currency's sums converted
// once into the index currency at today.
void TFrmVxPersWertpapier::CalcDepot()
{
    const int indexId = m_depot->IndexCurrencyId();
    // The depot is always shown in the index currency; an id at or below 0 leaves its currency
    // null.
    m_depot->FieldByName(VxPersDepot::Whrg).SetValue(indexId > 0 ? Variant(indexId) : Variant());
    m_depot->FieldByName(VxPersDepot::WhrgBez).SetValue(m_depot->IndexCurrencyCode());
    struct Sums
    {
        Money current, paid, difference;
    };
    std::map<QString, Sums> byCurrency;
    if (m_holdings->Active()) {
        const int depotId = intOf(m_depot, PersKtoId);
        const int link = m_holdings->FieldIndex(PersWPKtoId);
        const int current = m_holdings->FieldIndex(VxPersWertpapier::AktStand);
        const int paid = m_holdings->FieldIndex(VxPersWertpapier::SumEinz);
        const int difference = m_holdings->FieldIndex(VxPersWertpapier::Diff);
        const int code = m_holdings->FieldIndex(VxPersWertpapier::WhrgBez);
        // Rows are read by index, without First or Next. A depot without an id above 0 sums
        // nothing, and rows whose link is null or points to another depot are skipped.
        for (int row = 0; depotId > 0 && row < m_holdings->RecordCount(); ++row) {
            const Variant key = m_holdings->RecordValue(row, link);
            if (Var::isNullOrEmpty(key) || key.toInt() != depotId)
                continue;
            // Sums are kept per currency code, so USD holdings of 100 and 50 are converted once as
            // 150.
            Sums &sums = byCurrency[m_holdings->RecordValue(row, code).toString()];
            sums.current += Var::toMoney(m_holdings->RecordValue(row, current));
            sums.paid += Var::toMoney(m_holdings->RecordValue(row, paid));
            sums.difference += Var::toMoney(m_holdings->RecordValue(row, difference));
        }
    }
    Money current, paid, difference;
    for (const auto &[code, sums] : byCurrency) {
        current += ToIndexCurrency(code, sums.current);
        paid += ToIndexCurrency(code, sums.paid);
        difference += ToIndexCurrency(code, sums.difference);
    }
    // Each total is rounded to two places only after all currencies have been added.
    m_depot->FieldByName(VxPersDepot::AktStand).SetValue(Var::fromMoney(current.rounded(2)));
    m_depot->FieldByName(VxPersDepot::SumEinz).SetValue(Var::fromMoney(paid.rounded(2)));
    m_depot->FieldByName(VxPersDepot::Diff).SetValue(Var::fromMoney(difference.rounded(2)));
}

void TFrmVxPersWertpapier::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmVxPersAssetBasis::ChildFormClosed(child, reason);
    // Only the closing of this form's details form is handled here; the pointer is cleared first.
    if (!child || child != m_details.data())
        return;
    m_details = nullptr;
    if (m_destroying)
        return;
    // Rights are restored, then the state handler runs before the focus handler, so the actions of
    // the focused level have the last word.
    SetRightFlags(m_savedRights);
    RefreshDataSource();
    const QModelIndex focused = grdVxPersWPData->FocusedRow();
    srcVxPersKtoStateChange();
    grdVxPersWPDataFocusNode(focused, focused);
}

// --- print ---

void TFrmVxPersWertpapier::GetPrintXml(QString &xml)
{
    xml.clear();
    // Returns empty XML unless the depots are open with a current row and neither depot nor
    // holding is being edited.
    if (!m_depot->Active() || m_depot->IsEmpty() || m_depot->IsEditing() || m_holdings->IsEditing())
        return;
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(QStringLiteral("Depotübersicht"));
    const QDomElement entry = CPrintDocument::AddEntry(doc.AddBody());
    CPrintDocument::AddAttribute(
        entry, QStringLiteral("Fremdvertrag:"),
        GetYesNoText(m_depot->FieldByName(PersonsSchema::PersKtoFremd).Value()));
    // The depot's own person, whichever person the list's cursor is on.
    CPrintDocument::AddAttribute(entry, QStringLiteral("Person:"),
                                 VxPerson::GetNameById(m_depot->GetPersonId()));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Bank:"), textOf(*m_depot, BankBez));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Kontonummer:"),
                                 m_depot->GetAccountNumber());
    const QDate opened = m_depot->GetOpeningDate();
    CPrintDocument::AddOptionalAttribute(
        entry, QStringLiteral("Eröffnung:"),
        opened.isValid() ? Variant(CFormatSettings::german().formatDate(opened)) : Variant());
    CPrintDocument::AddAttribute(entry, QStringLiteral("Einzahlung:"),
                                 money(moneyOf(*m_depot, VxPersDepot::SumEinz)));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Depotwert:"),
                                 money(moneyOf(*m_depot, VxPersDepot::AktStand)));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Ergebnis:"),
                                 money(moneyOf(*m_depot, VxPersDepot::Diff)));
    CPrintDocument::AddAttribute(entry, QStringLiteral("Währung:"),
                                 textOf(*m_depot, VxPersDepot::WhrgBez));
    CPrintDocument::AddTextAttribute(entry, QStringLiteral("Bemerkungen:"),
                                     textOf(*m_depot, PersonsSchema::PersKtoBmrkg));

    const QList<CPrintColumn> columns{
        {QStringLiteral("WKN"), CPrintAlign::Left, 10},
        {QStringLiteral("Wertpapiername"), CPrintAlign::Left, 20},
        {QStringLiteral("Wertpapierart"), CPrintAlign::Left, 15},
        {QStringLiteral("Währung"), CPrintAlign::Left, 5},
        {QStringLiteral("Einzahlung"), CPrintAlign::Right, 7.5},
        {QStringLiteral("Anteile"), CPrintAlign::Right, 7.5},
        {QStringLiteral("akt. Wert"), CPrintAlign::Right, 7.5},
        {QStringLiteral("akt. Erg."), CPrintAlign::Right, 7.5},
        {QStringLiteral("Sparbetrag"), CPrintAlign::Right, 7.5},
        {QStringLiteral("Zahlungsintervall"), CPrintAlign::Right, 12.5},
    };
    const QDomElement section = CPrintDocument::AddSection(entry, QStringLiteral("BESTAENDE"),
                                                           QStringLiteral("Bestände"), columns);
    // The rows' own alignment: the interval is centred under its right-aligned header.
    QList<CPrintColumn> rowColumns = columns;
    rowColumns.last().align = CPrintAlign::Center;
    VxPersWertpapier *holdings = m_depot->GetHoldings();
    // The rows come from the depot's own holdings detail, refreshed for the current depot, not
    // from the overview's holdings table, which holds the holdings of every depot.
    m_depot->RefreshDetail(holdings);
    for (holdings->First(); !holdings->Eof(); holdings->Next()) {
        VxWertpapier *security = holdings->GetSecurity();
        // A holding without a security prints blank WKN, name and type; an empty interval prints
        // blank as well.
        const bool hasSecurity = !security->IsEmpty();
        QString kind;
        if (hasSecurity) {
            CDbTable *type = security->GetSecurityType();
            if (!type->IsEmpty())
                kind = textOf(*type, WPArtBez);
        }
        CDbTable *interval = holdings->GetSavingsInterval();
        CPrintDocument::AddRow(
            section, rowColumns,
            {hasSecurity ? security->GetWkn() : QString(),
             hasSecurity ? security->GetName() : QString(), kind,
             textOf(*holdings, VxPersWertpapier::WhrgBez),
             money(moneyOf(*holdings, VxPersWertpapier::SumEinz)),
             money(moneyOf(*holdings, VxPersWertpapier::AktAnteile), 4),
             money(moneyOf(*holdings, VxPersWertpapier::AktStand)),
             money(moneyOf(*holdings, VxPersWertpapier::Diff)), money(holdings->GetSavingsAmount()),
             interval->IsEmpty() ? QString() : textOf(*interval, MasterDataSchema::IntervallBez)});
    }
    // The XML is set only at the end, so xml stays empty if building the document throws.
    xml = doc.GetXml();
}
