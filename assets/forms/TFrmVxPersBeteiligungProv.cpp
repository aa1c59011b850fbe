/*
 * Holds the commission form of a holding, with two small dialogs that read German-notation dates
 * and amounts into a plan of new payment dates or a change to the shown ones. The form builds the
 * commission table, its payment and employee-share detail tables and the lookup lists, then binds
 * them to the controls. A payment search is kept as typed values and applied as a predicate in
 * FilterRecord, and work that needs every payment lifts it for a while. Inserting or editing a
 * commission opens a cached transaction that takes in both detail tables. Posting commits it and
 * cancelling rolls it back. BeforeOpen limits the commissions to the persons the person list
 * selects.
 */
#include "assets/forms/TFrmVxPersBeteiligungProv.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "ErrorBoundary.h"
#include "FormatSettings.h"
#include "VxError.h"
#include "assets/AssetsSchema.h"
#include "assets/VxPersBetProvisionen.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFinancial.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtCondition.h"
#include "support/TextUtils.h"
#include "table/CDbTable.h"
#include "users/BsUser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AssetsSchema;

namespace {

// Names of the lookup columns added to the tables; the grids and the overview address them by
// these names.
const QString PersonConcatedName = QStringLiteral("VxPersonConcatedName");
const QString UserConcatedName = QStringLiteral("BsUserConcatedName");
const QString ProvArtName = QStringLiteral("VxPersBetProvArtBez");
const QString ProvWhrgName = QStringLiteral("VxPersBetProvWhrgBez");
const QString ZhlgStatusName = QStringLiteral("VxPersBetProvZhlgStatusBez");
const QString MAUserName = QStringLiteral("VxPersBetProvMAUserBez");
// Name of the statement attribute holding the person sub-statement; BeforeOpen also looks for it
// to see whether the link is already there.
const QString PersonStmtName = QStringLiteral("Stmt_VxPerson");
// Combo items for the search operators; "=" is first and so is the default, and compareDates
// treats it as its fallback case.
const QStringList Operators{QStringLiteral("="), QStringLiteral(">"), QStringLiteral(">="),
                            QStringLiteral("<"), QStringLiteral("<=")};

// Caption for the message boxes.
QString title()
{
    return QGuiApplication::applicationDisplayName();
}

// An invalid value never matches, so a row with no date fails any date criterion; an operator not
// listed falls through to equality.
bool compareDates(const QDate &value, const QString &op, const QDate &wanted)
{
    if (!value.isValid())
        return false;
    if (op == QLatin1String(">"))
        return value > wanted;
    if (op == QLatin1String(">="))
        return value >= wanted;
    if (op == QLatin1String("<"))
        return value < wanted;
    if (op == QLatin1String("<="))
        return value <= wanted;
    return value == wanted;
}

// A missing or null field gives an invalid date, which compareDates rejects.
QDate fieldDate(const CClientDataSet &dataSet, const QString &name)
{
    const CField *field = dataSet.FindField(name);
    return field && !field->IsNull() ? field->Value().toDate() : QDate();
}

// A missing or null field gives 0, which callers read as "none" because they test keys for > 0.
int fieldInt(const CClientDataSet &dataSet, const QString &name)
{
    const CField *field = dataSet.FindField(name);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// A date typed in German notation; none for empty text.
QDate parseDateText(const QString &text, const QString &caption)
{
    if (text.trimmed().isEmpty())
        return QDate();
    const std::optional<QDate> date = CFormatSettings::german().parseDate(text.trimmed());
    if (!date || !date->isValid())
        throw VxError(QStringLiteral("„%1“ ist kein gültiges Datum (%2).").arg(text, caption));
    return *date;
}

// An amount typed in German notation ("1.234,56"); none for empty text.
std::optional<Money> parseAmountText(const QString &text)
{
    QString plain = text.trimmed();
    if (plain.isEmpty())
        return std::nullopt;
    plain.remove(u'.').replace(u',', u'.');
    const std::optional<Money> amount = Money::fromString(plain);
    if (!amount)
        throw VxError(QStringLiteral("„%1“ ist kein gültiger Betrag.").arg(text));
    return RoundToMoney(amount->toDouble(), 2);
}

// Fills a combo box with the rows of a list: the name shown, the key as item data; a first
// empty entry stands for none.
void fillCombo(QComboBox *box, CDbTable *list, const QString &key, const QString &name)
{
    // The empty first entry has item data 0, which Plan, Change and the search read as no interval
    // or status.
    box->clear();
    box->addItem(QString(), 0);
    // An inactive list leaves only the empty entry.
    if (!list || !list->Active())
        return;
    for (int row = 0; row < list->RecordCount(); ++row) {
        // Records are 1-based; the walk moves the list's cursor and leaves it on the last row.
        list->SetRecNo(row + 1);
        box->addItem(list->FieldByName(name).AsString(), fieldInt(*list, key));
    }
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QComboBox *comboBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Only rejected is connected here; the caller handles accepted, so it can check the input before
// closing.
QDialogButtonBox *dialogButtons(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel)
{
    auto *buttons = new QDialogButtonBox(dialog);
    ok = buttons->addButton(QStringLiteral("Übernehmen"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    cancel = buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// Each criterion counts only when set (valid date, status > 0); all set criteria must hold.
bool VxPaymentSearch::Matches(const QDate &paymentDate, int paymentStatus,
                              const QDate &paymentReceipt) const
{
    if (date.isValid() && !compareDates(paymentDate, dateOperator, date))
        return false;
    if (statusId > 0 && paymentStatus != statusId)
        return false;
    if (receipt.isValid() && !compareDates(paymentReceipt, receiptOperator, receipt))
        return false;
    return true;
}

// --- the generator dialog ------------------------------------------------------------------

TFrmVxPersBetProvZhlgGen::TFrmVxPersBetProvZhlgGen(QWidget *parent, CDbTable *intervals,
                                                   CDbTable *statuses)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmVxPersBetProvZhlgGen"));
    setWindowTitle(QStringLiteral("Zahlungstermine erzeugen"));
    auto *form = new QFormLayout;
    edtDatumVon = lineEdit(this, "edtDatumVon");
    edtDatumBis = lineEdit(this, "edtDatumBis");
    cboIntervall = comboBox(this, "cboIntervall");
    fillCombo(cboIntervall, intervals, MasterDataSchema::IntervallId,
              MasterDataSchema::IntervallBez);
    cboStatus = comboBox(this, "cboStatus");
    fillCombo(cboStatus, statuses, ZhlgStatusId, ZhlgStatusBez);
    edtEingang = lineEdit(this, "edtEingang");
    edtBetrag = lineEdit(this, "edtBetrag");
    form->addRow(QStringLiteral("Datum von:"), edtDatumVon);
    form->addRow(QStringLiteral("bis:"), edtDatumBis);
    form->addRow(QStringLiteral("Intervall:"), cboIntervall);
    form->addRow(QStringLiteral("Status:"), cboStatus);
    form->addRow(QStringLiteral("Eingang:"), edtEingang);
    form->addRow(QStringLiteral("Zahlungsbetrag:"), edtBetrag);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    QDialogButtonBox *buttons = dialogButtons(this, cmdOK, cmdCancel);
    // A malformed entry keeps the dialog open with its message.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        RunGuarded(this, [this] {
            // Plan runs here only to surface a parse error; Ask reads the plan again after exec.
            Plan();
            accept();
        });
    });
    layout->addWidget(buttons);
}

// Empty fields give invalid dates, 0 ids and no amount, which GeneratePayments leaves unset on the
// new rows.
VxPaymentPlan TFrmVxPersBetProvZhlgGen::Plan() const
{
    VxPaymentPlan plan;
    plan.from = parseDateText(edtDatumVon->text(), QStringLiteral("Datum von"));
    plan.to = parseDateText(edtDatumBis->text(), QStringLiteral("bis"));
    plan.intervalId = cboIntervall->currentData().toInt();
    plan.statusId = cboStatus->currentData().toInt();
    plan.receipt = parseDateText(edtEingang->text(), QStringLiteral("Eingang"));
    plan.amount = parseAmountText(edtBetrag->text());
    return plan;
}

// The dialog lives on the stack; because the accept handler already parsed the same text, Plan
// does not throw here.
std::optional<VxPaymentPlan> TFrmVxPersBetProvZhlgGen::Ask(QWidget *parent, CDbTable *intervals,
                                                           CDbTable *statuses)
{
    TFrmVxPersBetProvZhlgGen dialog(parent, intervals, statuses);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Plan();
}

// --- the change dialog ---------------------------------------------------------------------

TFrmVxPersBetProvZhlgEdit::TFrmVxPersBetProvZhlgEdit(QWidget *parent, CDbTable *statuses)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmVxPersBetProvZhlgEdit"));
    setWindowTitle(QStringLiteral("Zahlungstermine ändern"));
    auto *form = new QFormLayout;
    cboStatus = comboBox(this, "cboStatus");
    fillCombo(cboStatus, statuses, ZhlgStatusId, ZhlgStatusBez);
    edtEingang = lineEdit(this, "edtEingang");
    edtBetrag = lineEdit(this, "edtBetrag");
    form->addRow(QStringLiteral("Status:"), cboStatus);
    form->addRow(QStringLiteral("Eingang:"), edtEingang);
    form->addRow(QStringLiteral("Zahlungsbetrag:"), edtBetrag);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    QDialogButtonBox *buttons = dialogButtons(this, cmdOK, cmdCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        RunGuarded(this, [this] {
            Change();
            accept();
        });
    });
    layout->addWidget(buttons);
}

// Empty fields give 0, an invalid date or no amount, and ChangeShownPayments then leaves that
// column as it is.
VxPaymentChange TFrmVxPersBetProvZhlgEdit::Change() const
{
    VxPaymentChange change;
    change.statusId = cboStatus->currentData().toInt();
    change.receipt = parseDateText(edtEingang->text(), QStringLiteral("Eingang"));
    change.amount = parseAmountText(edtBetrag->text());
    return change;
}

std::optional<VxPaymentChange> TFrmVxPersBetProvZhlgEdit::Ask(QWidget *parent, CDbTable *statuses)
{
    TFrmVxPersBetProvZhlgEdit dialog(parent, statuses);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Change();
}

// --- the commission form -------------------------------------------------------------------

TFrmVxPersBeteiligungProv::TFrmVxPersBeteiligungProv(QWidget *owner) : TFrmBase(owner)
{
    // The overview lists name, kind, amount and currency; the name field is the caption.
    setObjectName(QStringLiteral("FrmVxPersBeteiligungProv"));
    setWindowTitle(QStringLiteral("Provisionen"));
    resize(720, 600);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("VxPersBetProvBez;VxPersBetProvArtBez;VxPersBetProvBetrag;"
                                      "VxPersBetProvWhrgBez"),
                       QStringLiteral("Bezeichnung;Provisionsart;Betrag;Währung"));
    SetCaptionField(ProvBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // Employees only (BsUserEmployee = 1), sorted by name and first name; this list backs the
    // share grid's employee lookup.
    m_users = new BsUser(this);
    m_users->SelectAllColumns();
    m_users->Stmt()->SetLiteral(QStringLiteral("Val_BsUserEmployee"), 1);
    m_users->Stmt()->AddCondition(QStringLiteral("BsUserEmployee"), QStringLiteral("="),
                                  QStringLiteral("Val_BsUserEmployee"));
    m_users->Stmt()->AddSort(QStringLiteral("BsUserName"));
    m_users->Stmt()->AddSort(QStringLiteral("BsUserFirstname"));
    m_users->Reopen();

    // A registered class for persons is used when there is one, else a generic table.
    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(QStringLiteral("VxPerson"));
    if (!persons)
        persons = CDbTable::CreateForTable(QStringLiteral("VxPerson"), false, false);
    // Ownership moves from the unique_ptr to the form as Qt parent.
    m_persons = persons.release();
    m_persons->setParent(this);
    m_persons->SelectAllColumns(false);
    m_persons->Stmt()->AddSort(QStringLiteral("VxPersonName"));
    m_persons->Stmt()->AddSort(QStringLiteral("VxPersonVorname"));
    m_persons->Reopen();

    // The lookup lists are opened before the commission table, which takes them as its lookup
    // sources; the interval list is sorted by its month count.
    m_kinds = openList(ProvArtTable, ProvArtBez);
    m_currencies = openList(CurrencySchema::WhrgTable, CurrencySchema::WhrgKuerzel);
    m_statuses = openList(ZhlgStatusTable, ZhlgStatusBez);
    m_intervals = openList(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallAnzMon);

    std::unique_ptr<CDbTable> commissions = CreateDbTableByClassName(ProvTable);
    // The form needs the commission class's own methods, so any other class is refused.
    m_prov = dynamic_cast<VxPersBeteiligungProv *>(commissions.get());
    if (!m_prov)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(ProvTable));
    // Released only after the check: on the throw above the unique_ptr still deletes the table.
    commissions.release()->setParent(this);
    m_prov->AddLookupColumn(ProvArtName, ProvArtIdColumn, ProvArtId, ProvArtBez, CFieldType::Text,
                            m_kinds, 50);
    m_prov->AddLookupColumn(ProvWhrgName, ProvWhrgId, CurrencySchema::WhrgId,
                            CurrencySchema::WhrgKuerzel, CFieldType::Text, m_currencies, 5);
    // Payments and shares are detail tables that the commission table hands out.
    m_payments = m_prov->GetPayments();
    m_payments->AddLookupColumn(ZhlgStatusName, ZhlgStatusIdColumn, ZhlgStatusId, ZhlgStatusBez,
                                CFieldType::Text, m_statuses, 50);
    m_payments->Stmt()->AddSort(ZhlgDatum);
    m_shares = m_prov->GetEmployeeShares();
    m_shares->AddLookupColumn(MAUserName, MAUserId, QStringLiteral("BsUserId"), UserConcatedName,
                              CFieldType::Text, m_users, 105);
    m_prov->LoadFieldDefs();
    m_payments->LoadFieldDefs();
    m_shares->LoadFieldDefs();

    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        return src;
    };
    srcPerson = source(m_persons, "srcPerson");
    srcBetProv = source(m_prov, "srcBetProv");
    // The commission does not enter edit mode by typing; srcBetProvStateChange switches auto-edit
    // on for the detail sources only while the commission is edited.
    srcBetProv->SetAutoEdit(false);
    srcBetProvZhlg = source(m_payments, "srcBetProvZhlg");
    srcBetProvMA = source(m_shares, "srcBetProvMA");
    srcBetProvArt = source(m_kinds, "srcBetProvArt");
    srcWhrg = source(m_currencies, "srcWhrg");
    srcUser = source(m_users, "srcUser");
    srcZhlgStatus = source(m_statuses, "srcZhlgStatus");

    auto *layout = new QVBoxLayout(this);
    auto *details = new QGroupBox(QStringLiteral(" Details"), this);
    details->setObjectName(QStringLiteral("pnlDetails"));
    auto *grid = new QGridLayout(details);
    // Every edit made by this helper is bound to the commission source.
    const auto edit = [this](QWidget *parent, const char *name, const QString &field) {
        auto *control = new CDbEdit(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcBetProv);
        control->SetDataField(field);
        return control;
    };
    const auto lookup = [this](QWidget *parent, const char *name, const QString &field,
                               CDataSource *list, const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcBetProv);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        // Delete sets the lookup field to null.
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    const auto label = [](QWidget *parent, const char *caption, QWidget *buddy) {
        auto *text = new QLabel(QString::fromUtf8(caption), parent);
        text->setBuddy(buddy);
        return text;
    };
    edtBez = edit(details, "edtBez", ProvBez);
    edtBetrag = edit(details, "edtBetrag", ProvBetrag);
    cmdBetProvCalcAmount = new QToolButton(details);
    cmdBetProvCalcAmount->setObjectName(QStringLiteral("cmdBetProvCalcAmount"));
    cmdBetProvCalcAmount->setText(QStringLiteral("Σ"));
    cmdBetProvCalcAmount->setToolTip(
        QStringLiteral("Gesamtbetrag anhand den Zahlungsterminen errechnen"));
    cboArt = lookup(details, "cboArt", ProvArtIdColumn, srcBetProvArt, ProvArtId, ProvArtBez);
    cboWhrg = lookup(details, "cboWhrg", ProvWhrgId, srcWhrg, CurrencySchema::WhrgId,
                     CurrencySchema::WhrgKuerzel);
    cmdBetProvWhrgSuche = new QToolButton(details);
    cmdBetProvWhrgSuche->setObjectName(QStringLiteral("cmdBetProvWhrgSuche"));
    cmdBetProvWhrgSuche->setText(QStringLiteral("..."));
    cmdBetProvWhrgSuche->setToolTip(QStringLiteral("Währung suchen/anzeigen"));
    memBmrkg = new CDbMemo(details);
    memBmrkg->setObjectName(QStringLiteral("memBmrkg"));
    memBmrkg->SetDataSource(srcBetProv);
    memBmrkg->SetDataField(ProvBmrkg);
    chkEingang = new CDbCheckBox(QStringLiteral("Provision vollständig eingegangen"), details);
    chkEingang->setObjectName(QStringLiteral("chkEingang"));
    chkEingang->SetDataSource(srcBetProv);
    chkEingang->SetDataField(ProvEingang);
    grid->addWidget(label(details, "Bezeichnung:", edtBez), 0, 0);
    grid->addWidget(edtBez, 0, 1, 1, 2);
    grid->addWidget(label(details, "Gesamtbetrag:", edtBetrag), 1, 0);
    grid->addWidget(edtBetrag, 1, 1);
    grid->addWidget(cmdBetProvCalcAmount, 1, 2);
    grid->addWidget(label(details, "Provisionsart:", cboArt), 2, 0);
    grid->addWidget(cboArt, 2, 1, 1, 2);
    grid->addWidget(label(details, "Währung:", cboWhrg), 3, 0);
    grid->addWidget(cboWhrg, 3, 1);
    grid->addWidget(cmdBetProvWhrgSuche, 3, 2);
    grid->addWidget(label(details, "Bemerkungen:", memBmrkg), 4, 0);
    grid->addWidget(memBmrkg, 4, 1, 1, 2);
    grid->addWidget(chkEingang, 5, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *contract = new QGroupBox(QStringLiteral(" Vertragsdaten"), this);
    contract->setObjectName(QStringLiteral("pnlVertragsdaten"));
    auto *contractGrid = new QGridLayout(contract);
    // Shows the concatenated person name when the person table has that field, else the surname.
    cboPerson = lookup(contract, "cboPerson", ProvPersId, srcPerson, PersonsSchema::PersonId,
                       m_persons->FindField(PersonConcatedName) ? PersonConcatedName
                                                                : QStringLiteral("VxPersonName"));
    contractGrid->addWidget(label(contract, "Person:", cboPerson), 0, 0);
    contractGrid->addWidget(cboPerson, 0, 1);
    int line = 1;
    for (const auto &[caption, field] :
         QList<std::pair<const char *, QString>>{{"Anlageart:", ProvAnlageArtBez},
                                                 {"Konto-/Vertragsnr.:", ProvAnlageNr},
                                                 {"Bezeichnung:", ProvAnlageBez},
                                                 {"Beginn:", ProvAnlageBeginn},
                                                 {"Ende:", ProvAnlageEnde},
                                                 {"Vertragssumme:", ProvAnlageVol}}) {
        CDbEdit *shown = edit(contract, "edtVertrag", field);
        // Each read-only contract field gets a unique name from its field, replacing the shared
        // one given above.
        shown->setObjectName(QStringLiteral("edt") + field);
        shown->setReadOnly(true);
        contractGrid->addWidget(label(contract, caption, shown), line, 0);
        contractGrid->addWidget(shown, line, 1);
        ++line;
    }
    auto *top = new QHBoxLayout;
    top->addWidget(details, 3);
    top->addWidget(contract, 2);
    layout->addLayout(top);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgcBetProv"));
    auto *paymentsPage = new QWidget(pages);
    auto *paymentsLayout = new QVBoxLayout(paymentsPage);
    grdBetProvZhlg = new CDbGrid(paymentsPage);
    grdBetProvZhlg->setObjectName(QStringLiteral("grdBetProvZhlg"));
    grdBetProvZhlg->SetDataSource(srcBetProvZhlg);
    grdBetProvZhlg->AddColumn(ZhlgDatum, QStringLiteral("Datum"));
    grdBetProvZhlg->AddColumn(ZhlgStatusName, QStringLiteral("Status"));
    grdBetProvZhlg->AddColumn(ZhlgBetrag, QStringLiteral("Zahlungsbetrag"));
    grdBetProvZhlg->AddColumn(ZhlgEingang, QStringLiteral("Eingangsdatum"));
    paymentsLayout->addWidget(grdBetProvZhlg, 1);
    auto *search = new QGroupBox(QStringLiteral("Zahlung suchen"), paymentsPage);
    auto *searchGrid = new QGridLayout(search);
    edtSucheDatum = lineEdit(search, "edtSucheDatum");
    cboSucheDatumOp = comboBox(search, "cboSucheDatumOp");
    cboSucheDatumOp->addItems(Operators);
    cboBetProvZhlgSucheStatus = comboBox(search, "cboBetProvZhlgSucheStatus");
    fillCombo(cboBetProvZhlgSucheStatus, m_statuses, ZhlgStatusId, ZhlgStatusBez);
    edtSucheEingang = lineEdit(search, "edtSucheEingang");
    cboSucheEingangOp = comboBox(search, "cboSucheEingangOp");
    cboSucheEingangOp->addItems(Operators);
    cmdBetProvZhlgSucheExec = new QPushButton(QStringLiteral("Suche ausführen"), search);
    cmdBetProvZhlgSucheExec->setObjectName(QStringLiteral("cmdBetProvZhlgSucheExec"));
    searchGrid->addWidget(new QLabel(QStringLiteral("Datum:"), search), 0, 0);
    searchGrid->addWidget(cboSucheDatumOp, 0, 1);
    searchGrid->addWidget(edtSucheDatum, 0, 2);
    searchGrid->addWidget(new QLabel(QStringLiteral("Status:"), search), 0, 3);
    searchGrid->addWidget(cboBetProvZhlgSucheStatus, 0, 4);
    searchGrid->addWidget(new QLabel(QStringLiteral("Eingangsdatum:"), search), 1, 0);
    searchGrid->addWidget(cboSucheEingangOp, 1, 1);
    searchGrid->addWidget(edtSucheEingang, 1, 2);
    searchGrid->addWidget(cmdBetProvZhlgSucheExec, 1, 4);
    paymentsLayout->addWidget(search);
    auto *paymentButtons = new QHBoxLayout;
    cmdBetProvZhlgGen = new QPushButton(QStringLiteral("Zahlungstermine generieren"), paymentsPage);
    cmdBetProvZhlgGen->setObjectName(QStringLiteral("cmdBetProvZhlgGen"));
    // The caption is the program's own, spelling included.
    cmdBetProvZhlgDel =
        new QPushButton(QStringLiteral("Alle angzeigten Zahlungstermine löschen"), paymentsPage);
    cmdBetProvZhlgDel->setObjectName(QStringLiteral("cmdBetProvZhlgDel"));
    cmdBetProvZhlgEdit =
        new QPushButton(QStringLiteral("Alle angezeigten Zahlungstermine ändern"), paymentsPage);
    cmdBetProvZhlgEdit->setObjectName(QStringLiteral("cmdBetProvZhlgEdit"));
    paymentButtons->addWidget(cmdBetProvZhlgGen);
    paymentButtons->addWidget(cmdBetProvZhlgDel);
    paymentButtons->addWidget(cmdBetProvZhlgEdit);
    paymentButtons->addStretch(1);
    paymentsLayout->addLayout(paymentButtons);
    pages->addTab(paymentsPage, QStringLiteral("Zahlungstermine"));

    auto *sharesPage = new QWidget(pages);
    auto *sharesLayout = new QVBoxLayout(sharesPage);
    grdBetProvMA = new CDbGrid(sharesPage);
    grdBetProvMA->setObjectName(QStringLiteral("grdBetProvMA"));
    grdBetProvMA->SetDataSource(srcBetProvMA);
    grdBetProvMA->AddColumn(MAUserName, QStringLiteral("Mitarbeiter"));
    grdBetProvMA->AddColumn(MABetrag, QStringLiteral("Betrag"));
    sharesLayout->addWidget(grdBetProvMA);
    pages->addTab(sharesPage, QStringLiteral("Provisionsaufteilung"));
    layout->addWidget(pages, 1);

    connect(srcBetProv, &CDataSource::stateChanged, this,
            &TFrmVxPersBeteiligungProv::srcBetProvStateChange);
    // The rate proposal runs through RunGuarded with deferred error display.
    connect(srcBetProv, &CDataSource::recordChanged, this, [this] {
        RunGuarded(
            this, [this] { srcBetProvDataChange(); }, ErrorDisplay::Deferred);
    });
    // Each button's slot runs inside RunGuarded, so a VxError, for instance from a bad search
    // date, shows as a message instead of escaping the click.
    const auto guarded = [this](QAbstractButton *button,
                                void (TFrmVxPersBeteiligungProv::*slot)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, slot] { RunGuarded(this, [this, slot] { (this->*slot)(); }); });
    };
    guarded(cmdBetProvCalcAmount, &TFrmVxPersBeteiligungProv::cmdBetProvCalcAmountClick);
    guarded(cmdBetProvWhrgSuche, &TFrmVxPersBeteiligungProv::cmdBetProvWhrgSucheClick);
    guarded(cmdBetProvZhlgGen, &TFrmVxPersBeteiligungProv::cmdBetProvZhlgGenClick);
    guarded(cmdBetProvZhlgDel, &TFrmVxPersBeteiligungProv::cmdBetProvZhlgDelClick);
    guarded(cmdBetProvZhlgEdit, &TFrmVxPersBeteiligungProv::cmdBetProvZhlgEditClick);
    guarded(cmdBetProvZhlgSucheExec, &TFrmVxPersBeteiligungProv::cmdBetProvZhlgSucheExecClick);
    connect(cboBetProvZhlgSucheStatus, &QComboBox::currentIndexChanged, this,
            [this] { cboBetProvZhlgSucheStatusChange(); });

    // The commission is the form's main source; the two detail sources are attached to it.
    SetDataSource(srcBetProv);
    AttachDataSource(srcBetProvZhlg);
    AttachDataSource(srcBetProvMA);
    // Called once by hand so grids and buttons match the initial state before any state change
    // signal.
    srcBetProvStateChange();
}

TFrmVxPersBeteiligungProv::~TFrmVxPersBeteiligungProv() = default;

// Generic table, parented to the form; sorted only when a column is given.
CDbTable *TFrmVxPersBeteiligungProv::openList(const QString &table, const QString &sortColumn)
{
    CDbTable *list = CDbTable::CreateForTable(table, false, false).release();
    list->setParent(this);
    list->SelectAllColumns();
    if (!sortColumn.isEmpty())
        list->Stmt()->AddSort(sortColumn);
    list->Reopen();
    return list;
}

// Kept for AfterInsert, which stamps new commissions with type and contract, and for the rate
// proposal; the proposal form is held by a guarded pointer.
void TFrmVxPersBeteiligungProv::SetContract(int assetType, int contractId,
                                            TFrmVxPersAssetBasis *proposalForm)
{
    m_assetType = assetType;
    m_contractId = contractId;
    m_proposalForm = proposalForm;
}

// True only in insert or edit outside query mode.
bool TFrmVxPersBeteiligungProv::CommissionEdited() const
{
    return m_prov->IsEditing() && !m_prov->QueryMode();
}

// Runs work over all payment rows: the search is lifted and then restored, also when work throws.
// For example the Σ total includes payments the search hides.
template <class Work> void TFrmVxPersBeteiligungProv::withoutPaymentFilter(Work work)
{
    const std::optional<VxPaymentSearch> saved = m_search;
    if (!saved) {
        work();
        return;
    }
    applyPaymentSearch(std::nullopt);
    try {
        work();
    } catch (...) {
        applyPaymentSearch(saved);
        throw;
    }
    applyPaymentSearch(saved);
}

// The search is stored even while payments are closed; FilterRecord reads it whenever the rows are
// filtered again.
void TFrmVxPersBeteiligungProv::applyPaymentSearch(const std::optional<VxPaymentSearch> &search)
{
    m_search = search;
    if (!m_payments->Active())
        return;
    // The search is a predicate over the typed values (FilterRecord): no filter text is built,
    // so nothing typed into the search can change what it compares.
    m_payments->UpdateFiltered(m_search.has_value());
    m_payments->Refilter();
}

// A row the base filter rejects stays rejected; only payment rows are checked against the search.
void TFrmVxPersBeteiligungProv::FilterRecord(CClientDataSet &dataSet, bool &accept)
{
    TFrmBase::FilterRecord(dataSet, accept);
    if (&dataSet != m_payments || !m_search || !accept)
        return;
    accept = m_search->Matches(fieldDate(dataSet, ZhlgDatum), fieldInt(dataSet, ZhlgStatusIdColumn),
                               fieldDate(dataSet, ZhlgEingang));
}

// The details follow the commission: writable in the grids exactly while it is edited.
void TFrmVxPersBeteiligungProv::srcBetProvStateChange()
{
    const bool editable = CommissionEdited();
    grdBetProvZhlg->SetReadOnly(!editable);
    grdBetProvMA->SetReadOnly(!editable);
    srcBetProvZhlg->SetAutoEdit(editable);
    srcBetProvMA->SetAutoEdit(editable);
    cmdBetProvCalcAmount->setEnabled(editable);
    // In query mode the payment buttons and the search are disabled.
    const bool query = m_prov->QueryMode();
    for (QPushButton *button :
         {cmdBetProvZhlgGen, cmdBetProvZhlgDel, cmdBetProvZhlgEdit, cmdBetProvZhlgSucheExec})
        button->setEnabled(!query);
    // Outside editing the current kind becomes the baseline, so starting an edit does not propose;
    // only a kind changed during the edit does.
    if (!m_prov->IsEditing())
        m_lastKindId =
            m_prov->Active() && !m_prov->IsEmpty() ? fieldInt(*m_prov, ProvArtIdColumn) : 0;
}

// The rate proposal: a new commission kind chosen while editing asks the opening form.
void TFrmVxPersBeteiligungProv::srcBetProvDataChange()
{
    // m_proposing stops re-entry: the modal question and SetAmount can emit recordChanged again.
    if (m_proposing || !m_prov->Active())
        return;
    // A commission being inserted into an empty list is the only row, though not counted.
    const int kindId =
        m_prov->IsEmpty() && !m_prov->IsEditing() ? 0 : fieldInt(*m_prov, ProvArtIdColumn);
    const int previous = m_lastKindId;
    m_lastKindId = kindId;
    // No proposal when the kind is unchanged, cleared, not being edited, or no contract is set.
    if (kindId == previous || kindId <= 0 || !CommissionEdited() || m_contractId <= 0)
        return;
    // The opening form may have closed meanwhile: then there is no proposal.
    TFrmVxPersAssetBasis *proposer = m_proposalForm.data();
    if (!proposer)
        return;
    Money base;
    double rate = 0.0;
    proposer->GetCommissionProposal(m_contractId, kindId, base, rate);
    // Both base and rate must be positive. The amount is base × rate / 100 rounded to cents: base
    // 10000.00 at rate 2.5 gives 250.00.
    if (base <= Money() || rate <= 0.0)
        return;
    m_proposing = true;
    const auto answer =
        QMessageBox::question(this, title(), ProposalText, QMessageBox::Yes | QMessageBox::No);
    // Checked again because the modal box runs the event loop and the edit may have ended
    // meanwhile.
    if (answer == QMessageBox::Yes && CommissionEdited())
        m_prov->SetAmount(RoundToMoney(base.toDouble() * rate / 100.0, 2));
    m_proposing = false;
}

void TFrmVxPersBeteiligungProv::cmdBetProvCalcAmountClick()
{
    if (!CommissionEdited())
        return;
    // The total covers every payment, not just the ones the search shows.
    withoutPaymentFilter([this] { m_prov->SetAmount(m_prov->GetPaymentsTotal()); });
}

QList<QDate> TFrmVxPersBeteiligungProv::PaymentDates(const QDate &from, const QDate &to,
                                                     int intervalId, int intervalMonths)
{
    // No start date gives no dates.
    if (!from.isValid())
        return {};
    // Once, no interval, and an interval of no months (which would never advance): one date.
    if (intervalId <= 1 || intervalMonths <= 0)
        return {from};
    // A repeating plan needs an end date; it throws without one.
    if (!to.isValid())
        throw VxError(MissingToDateText);
    QList<QDate> dates;
    // Each date is counted from the start (step × months, start's day), not from the previous
    // date. With 3 months the steps give the start plus 0, 3, 6 months until one passes the end.
    // An end before the start gives an empty list.
    for (int step = 0;; ++step) {
        const QDate date = IncMonthToDay(step * intervalMonths, from.day(), from);
        if (date > to)
            break;
        dates << date;
    }
    return dates;
}

void TFrmVxPersBeteiligungProv::cmdBetProvZhlgGenClick()
{
    // Payments need a commission row to belong to.
    if (!m_prov->Active() || m_prov->IsEmpty())
        return;
    const std::optional<VxPaymentPlan> plan =
        TFrmVxPersBetProvZhlgGen::Ask(this, m_intervals, m_statuses);
    if (plan)
        GeneratePayments(*plan);
}

void TFrmVxPersBeteiligungProv::GeneratePayments(const VxPaymentPlan &plan)
{
    if (!m_prov->Active() || m_prov->IsEmpty() || !plan.from.isValid())
        return;
    // The month count is looked up only for real intervals; PaymentDates turns 0 into a single
    // date.
    const int months = plan.intervalId > 1 ? GetIntervalMonths(plan.intervalId) : 0;
    const QList<QDate> dates = PaymentDates(plan.from, plan.to, plan.intervalId, months);
    // Each row is appended and posted on its own; AfterInsert stamps it with the commission id.
    // Status, amount and receipt are set only when the plan gives them.
    for (const QDate &date : dates) {
        m_payments->Append();
        m_payments->FieldByName(ZhlgDatum).SetValue(date);
        if (plan.statusId > 0)
            m_payments->FieldByName(ZhlgStatusIdColumn).SetValue(plan.statusId);
        if (plan.amount)
            m_payments->FieldByName(ZhlgBetrag).SetValue(Var::fromMoney(*plan.amount));
        if (plan.receipt.isValid())
            m_payments->FieldByName(ZhlgEingang).SetValue(plan.receipt);
        m_payments->Post();
    }
}

void TFrmVxPersBeteiligungProv::cmdBetProvZhlgDelClick()
{
    if (!m_prov->Active() || m_prov->IsEmpty() || !m_payments->Active() || m_payments->IsEmpty())
        return;
    if (QMessageBox::information(this, title(), DeleteAllText,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Only what the search shows: the filter hides the others from the walk.
    while (!m_payments->IsEmpty()) {
        m_payments->First();
        m_payments->Delete();
    }
}

void TFrmVxPersBeteiligungProv::cmdBetProvZhlgEditClick()
{
    if (!m_prov->Active() || m_prov->IsEmpty() || !m_payments->Active() || m_payments->IsEmpty())
        return;
    const std::optional<VxPaymentChange> change = TFrmVxPersBetProvZhlgEdit::Ask(this, m_statuses);
    if (change)
        ChangeShownPayments(*change);
}

// Walks the view the search shows and sets only what the change gives.
void TFrmVxPersBeteiligungProv::ChangeShownPayments(const VxPaymentChange &change)
{
    if (!m_payments->Active())
        return;
    m_payments->First();
    // IsEmpty is checked too, as posting can empty the filtered view.
    while (!m_payments->Eof() && !m_payments->IsEmpty()) {
        const int before = m_payments->RecordCount();
        const int recNo = m_payments->RecNo();
        m_payments->Edit();
        if (change.statusId > 0)
            m_payments->FieldByName(ZhlgStatusIdColumn).SetValue(change.statusId);
        if (change.amount)
            m_payments->FieldByName(ZhlgBetrag).SetValue(Var::fromMoney(*change.amount));
        if (change.receipt.isValid())
            m_payments->FieldByName(ZhlgEingang).SetValue(change.receipt);
        m_payments->Post();
        // A row that left the filtered view makes the next row the current one.
        if (m_payments->RecordCount() < before) {
            if (recNo > m_payments->RecordCount())
                break;
            m_payments->SetRecNo(recNo);
            continue;
        }
        m_payments->Next();
    }
}

void TFrmVxPersBeteiligungProv::cboBetProvZhlgSucheStatusChange()
{
    // The status list carries the status keys as item data; nothing is looked up by name.
}

// A bad date throws before anything is applied, so the previous search stays in force.
void TFrmVxPersBeteiligungProv::cmdBetProvZhlgSucheExecClick()
{
    VxPaymentSearch search;
    search.date = parseDateText(edtSucheDatum->text(), QStringLiteral("Datum"));
    search.dateOperator = cboSucheDatumOp->currentText();
    search.statusId = cboBetProvZhlgSucheStatus->currentData().toInt();
    search.receipt = parseDateText(edtSucheEingang->text(), QStringLiteral("Eingangsdatum"));
    search.receiptOperator = cboSucheEingangOp->currentText();
    // A search with no criteria lifts the filter.
    if (search.IsEmpty())
        applyPaymentSearch(std::nullopt);
    else
        applyPaymentSearch(search);
}

void TFrmVxPersBeteiligungProv::cmdBetProvWhrgSucheClick()
{
    // The currency form is opened once and reused until it closes; if it cannot be opened, nothing
    // happens.
    if (!m_currencyForm) {
        m_currencyForm = OpenForm(CurrencyFormClass);
        m_currencyFormTable = nullptr;
        if (!m_currencyForm)
            return;
    }
    CDataSource *current = m_currencyForm->CurrentSource();
    auto *currencies = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    // Only a form whose current table is the currency table is remembered and narrowed to the
    // commission's currency.
    if (currencies &&
        currencies->TableName().compare(CurrencySchema::WhrgTable, Qt::CaseInsensitive) == 0) {
        m_currencyFormTable = currencies;
        const int currencyId = m_prov->Active() && !m_prov->IsEmpty() ? m_prov->GetCurrencyId() : 0;
        if (currencyId > 0) {
            CStmt &stmt = *currencies->Stmt();
            stmt.ClearConditions(false);
            stmt.SetLiteral(QStringLiteral("Val_VxWhrgId"), currencyId);
            stmt.AddCondition(CurrencySchema::WhrgId, QStringLiteral("="),
                              QStringLiteral("Val_VxWhrgId"));
            currencies->Reopen();
        }
    }
    m_currencyForm->BringToFront();
}

// Only the currency form is handled here; the pointers are cleared in any case, so the next click
// opens a fresh form.
void TFrmVxPersBeteiligungProv::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmBase::ChildFormClosed(child, reason);
    if (!child || child != m_currencyForm)
        return;
    CDbTable *currencies = m_currencyFormTable.data();
    // A chosen currency is taken over only for a nonzero close reason, while the commission is
    // edited, and when it differs from the current one.
    if (reason != 0 && CommissionEdited() && currencies && currencies->Active() &&
        !currencies->IsEmpty()) {
        const int chosen = fieldInt(*currencies, CurrencySchema::WhrgId);
        if (chosen > 0 && chosen != m_prov->GetCurrencyId()) {
            m_currencies->Reopen();
            m_prov->SetCurrencyId(chosen);
        }
    }
    m_currencyForm = nullptr;
    m_currencyFormTable = nullptr;
}

// --- the cached transaction ----------------------------------------------------------------

void TFrmVxPersBeteiligungProv::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    if (&dataSet == m_prov && !m_prov->QueryMode())
        m_prov->StartTransaction();
}

void TFrmVxPersBeteiligungProv::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmBase::BeforeEdit(dataSet);
    if (&dataSet == m_prov && !m_prov->QueryMode())
        m_prov->StartTransaction();
}

void TFrmVxPersBeteiligungProv::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet == m_prov) {
        if (m_prov->QueryMode())
            return;
        // The detail tables join the transaction, so their rows are committed or rolled back with
        // the commission.
        if (m_prov->InTransaction()) {
            m_prov->AddToTransaction(m_payments);
            m_prov->AddToTransaction(m_shares);
        }
        // A new commission takes the current person, the asset type and the contract set by
        // SetContract, each only when present.
        if (m_persons->Active() && !m_persons->IsEmpty())
            m_prov->FieldByName(ProvPersId).SetValue(fieldInt(*m_persons, PersonsSchema::PersonId));
        if (m_assetType > 0)
            m_prov->FieldByName(ProvBetTyp).SetValue(m_assetType);
        if (m_contractId > 0)
            m_prov->FieldByName(ProvBetId).SetValue(m_contractId);
    } else if (&dataSet == m_payments) {
        // New payment and share rows are linked to the current commission's id.
        m_payments->FieldByName(ZhlgProvId).SetValue(m_prov->GetId());
    } else if (&dataSet == m_shares) {
        m_shares->FieldByName(MAProvId).SetValue(m_prov->GetId());
    }
}

void TFrmVxPersBeteiligungProv::AfterEdit(CClientDataSet &dataSet)
{
    TFrmBase::AfterEdit(dataSet);
    if (&dataSet == m_prov && m_prov->InTransaction()) {
        m_prov->AddToTransaction(m_payments);
        m_prov->AddToTransaction(m_shares);
    }
}

void TFrmVxPersBeteiligungProv::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    if (&dataSet != m_prov || m_prov->QueryMode())
        return;
    // A payment or share still being entered counts: it is saved with the commission.
    if (m_payments->IsEditing())
        m_payments->Post();
    if (m_shares->IsEditing())
        m_shares->Post();
    // The shares must split the amount fully; the throw stops the post.
    if (!m_prov->IsFullySplit())
        throw VxError(SplitMismatchText);
    // The paid check runs over all payments; on Yes the amount becomes the payments total.
    withoutPaymentFilter([this] {
        if (m_prov->IsFullyPaid())
            return;
        if (QMessageBox::question(this, title(), PaymentsExceedText,
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            m_prov->SetAmount(m_prov->GetPaymentsTotal());
    });
}

void TFrmVxPersBeteiligungProv::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet != m_prov)
        return;
    // Pending detail rows are posted before the commit so they are part of it.
    if (m_payments->IsEditing())
        m_payments->Post();
    if (m_shares->IsEditing())
        m_shares->Post();
    if (m_prov->InTransaction())
        m_prov->CommitPostedRecord();
}

void TFrmVxPersBeteiligungProv::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    // The rollback also drops the detail rows changed since the transaction began.
    if (&dataSet == m_prov && m_prov->InTransaction())
        m_prov->RollbackTransaction();
}

// The commissions of the persons the person list holds: EXISTS over a copy of its statement.
void TFrmVxPersBeteiligungProv::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmBase::BeforeOpen(dataSet);
    if (&dataSet != m_prov)
        return;
    CStmt &stmt = *m_prov->Stmt();
    const auto &conditions = stmt.Conditions();
    // If a condition already refers to the sub-statement, the link is in place and nothing is
    // rebuilt.
    const bool linked = std::any_of(conditions.begin(), conditions.end(), [](const auto &c) {
        return c->RightAttribute() && c->RightAttribute()->Name() == PersonStmtName;
    });
    if (linked)
        return;
    // A leftover attribute without a condition is removed before it is rebuilt.
    if (stmt.FindAttribute(PersonStmtName))
        stmt.RemoveAttribute(PersonStmtName);
    CStmt &personStmt = *m_persons->Stmt();
    // With no person conditions there is no restriction: all commissions are loaded.
    if (!personStmt.HasConditions())
        return;
    // The copy keeps the person conditions and parameter values without the sort and is joined on
    // person id = commission person.
    std::unique_ptr<CStmt> copy = personStmt.Copy();
    copy->ClearSort();
    copy->GetParams().AssignValues(personStmt.GetParams());
    copy->LinkTable(&stmt, m_persons->TableAlias(), m_prov->TableAlias(), PersonsSchema::PersonId,
                    ProvPersId);
    // The parameters are read before the copy is moved into the attribute item.
    const CStmtParams values = copy->GetParams();
    stmt.AddAttribute(PersonStmtName, true)
        ->AddItem(StmtItemKind::SubStmt, QString(), std::move(copy));
    stmt.AddCondition(QString(), QStringLiteral("EXISTS"), PersonStmtName);
    // The commission statement gets the sub-statement's parameter values so its placeholders are
    // bound.
    stmt.GetParams().AssignValues(values);
}
