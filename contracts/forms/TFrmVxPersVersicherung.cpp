/*
 * Builds the form for a person's insurance contracts: the contract table with its payout,
 * loan-link, risk, surrender-value and additional-info detail tables, and the lookup lists they
 * use. Controls and grids are bound to data sources over these tables. Two handlers,
 * srcPersVersicherungStateChange and srcPersVersicherungDataChange, enable controls and tabs from
 * the contract's edit state and its kind's capital-funding flag. The After* hooks fill in the
 * holder, block risk inserts while the contract is edited, and delete payouts, loan links and
 * surrender values when a posted contract's kind has that flag at 0. Payout plans come from a
 * modal dialog. Loans, company, currency and beneficiary are handled through child forms, whose
 * choices come back in ChildFormClosed. The remaining overrides give the asset base form its
 * person list, id fields and commission proposal, and CalcFields fills the calculated columns.
 */
#include "contracts/forms/TFrmVxPersVersicherung.h"

#include "CCaptionPanel.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditKto.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxPayoutPlan.h"
#include "contracts/VxPersVersDetails.h"
#include "contracts/VxPersVersicherungen.h"
#include "contracts/VxVersicherungen.h"
#include "contracts/forms/TFrmVxPersVersZahlungplanGen.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"
#include "table/CDbRowBatch.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

using namespace InsuranceSchema;

namespace {

const QString PersonId = QStringLiteral("VxPersonId");
const QString TaxPositionTable = QStringLiteral("VxEStPosition");
const QString TaxPositionId = QStringLiteral("VxEStPosId");
const QString TaxPositionBez = QStringLiteral("VxEStPosBez");
const QString TaxPositionKind = QStringLiteral("VxEStPosArtId");
// Name of the bound literal that carries the kind value into the tax position filter.
const QString TaxPositionKindLiteral = QStringLiteral("Val_VxEStPosArtId");
const QString ZusatzBez = QStringLiteral("VxPersVersZusatzBez");
const QString ZusatzWert = QStringLiteral("VxPersVersZusatzWert");
// The tax position list is restricted to this kind value.
constexpr int ContributionPositionKind = 2;

// Creates a list table over all columns, sorted by the server when a sort column is given, and
// owned by parent; it is not read here, so the caller must Reopen it.
CDbTable *listTable(const QString &name, const QString &sort, QObject *parent)
{
    CDbTable *table = CDbTable::CreateForTable(name).release();
    table->setParent(parent);
    table->SelectAllColumns();
    if (!sort.isEmpty())
        table->Stmt()->AddSort(sort);
    return table;
}

// Uses the class registered for "VxPerson" when there is one, and a plain table over the same name
// otherwise; either way the table ends up owned by parent.
CDbTable *personList(QObject *parent)
{
    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(QStringLiteral("VxPerson"));
    if (!persons)
        persons = CDbTable::CreateForTable(QStringLiteral("VxPerson"), false, false);
    CDbTable *table = persons.release();
    table->setParent(parent);
    table->SelectAllColumns(false);
    return table;
}

// Returns true only for an open, non-empty table whose RecNo lies in 1..RecordCount. For example,
// RecNo 0 in a three-row table gives false, and so does a null table.
bool hasCurrentRow(const CDbTable *table)
{
    return table && table->Active() && !table->IsEmpty() && table->RecNo() > 0 &&
           table->RecNo() <= table->RecordCount();
}

// Returns 0 when the column is missing or null, so callers treat any id of 0 or less as "none".
int intOf(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

QString title()
{
    // Used as the caption of this form's message boxes.
    return QGuiApplication::applicationDisplayName();
}

} // namespace

TFrmVxPersVersicherung::TFrmVxPersVersicherung(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxPersVersicherung"));
    setWindowTitle(QStringLiteral("Versicherungen"));
    resize(827, 484);
    SetScaled(true);
    SetOverviewWanted(true);
    // Two semicolon-separated lists, field names and captions, nine entries each and matched by
    // position.
    SetOverviewColumns(
        QStringLiteral("Person;VxPersVersGesBez;VxPersVersNr;VxPersVersArtBez;"
                       "VxPersVersBeitragAkt;VxPersVersBeitragIntBez;VxPersVersSumme;"
                       "VxPersVersWert;VxPersVersKrediteAktStand"),
        QStringLiteral("Person;Gesellschaft;Versicherungsnr.;Versicherungsart;Akt.Beitrag;"
                       "Beitragsintervall;Versicherungsumme;Akt.Wert;Kreditsaldo"));
    SetCaptionField(VersNr);

    // The lists.
    m_holders = personList(this);
    // Holders and beneficiaries get separate person tables, and each yes/no and unit lookup below
    // gets its own list table too.
    m_beneficiaries = personList(this);
    m_currencies = listTable(CurrencySchema::WhrgTable, CurrencySchema::WhrgKuerzel, this);
    m_intervals =
        listTable(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallAnzMon, this);
    m_kinds = listTable(ArtTable, ArtBez, this);
    m_companies = listTable(GesTable, GesBez, this);
    // The risk class list is created with the default flags and no sort.
    m_riskClasses = CDbTable::CreateForTable(MasterDataSchema::RisikoTable).release();
    m_riskClasses->setParent(this);
    m_riskClasses->SelectAllColumns();
    m_taxPositions = listTable(TaxPositionTable, QString(), this);
    // The kind value is bound as a literal and compared with "=", so the server returns only the
    // positions of that kind, sorted by description.
    m_taxPositions->Stmt()->SetLiteral(TaxPositionKindLiteral, ContributionPositionKind);
    m_taxPositions->Stmt()->AddCondition(TaxPositionKind, QStringLiteral("="),
                                         TaxPositionKindLiteral, StmtCondKind::Compare, true);
    m_taxPositions->Stmt()->AddSort(TaxPositionBez);
    m_yesNo1 = listTable(CoreSchema::TrueFalseTable, CoreSchema::TrueFalseDesc, this);
    m_yesNo2 = listTable(CoreSchema::TrueFalseTable, CoreSchema::TrueFalseDesc, this);
    m_yesNo3 = listTable(CoreSchema::TrueFalseTable, CoreSchema::TrueFalseDesc, this);
    m_units1 = listTable(ValueUnitTable, QString(), this);
    m_units2 = listTable(ValueUnitTable, QString(), this);
    // Every list is read once here, before the contract and detail tables are given lookup columns
    // over them.
    for (CDbTable *list :
         {m_holders, m_beneficiaries, m_currencies, m_intervals, m_kinds, m_companies,
          m_riskClasses, m_taxPositions, m_yesNo1, m_yesNo2, m_yesNo3, m_units1, m_units2})
        list->Reopen();
    // The shown name is calculated, the server cannot sort by it: the person lists are sorted
    // here, and keep that order when they are read again.
    for (CDbTable *persons : {m_holders, m_beneficiaries})
        persons->SortLocally(VxPerson::ConcatedName);

    // The contract and its details.
    std::unique_ptr<CDbTable> contract = CreateDbTableByClassName(VersTable);
    // A missing registration or a class other than VxPersVersicherung throws, and the unique_ptr
    // still owns the table at that point, so the table is freed.
    m_contract = dynamic_cast<VxPersVersicherung *>(contract.get());
    if (!m_contract)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(VersTable));
    // Ownership moves to the form only after the type check has passed.
    contract.release()->setParent(this);
    m_contract->SelectAllColumns(true);
    // Each lookup column maps a key of the contract (here VersPersId) to a key of a list
    // (PersonId) and shows that list's column (ConcatedName) with the given width.
    m_contract->AddLookupColumn(HolderName, VersPersId, PersonId, VxPerson::ConcatedName,
                                CFieldType::Text, m_holders, 105);
    m_contract->AddLookupColumn(CompanyName, VersGesId, GesId, GesBez, CFieldType::Text,
                                m_companies, 50);
    m_contract->AddLookupColumn(KindName, VersArtId, ArtId, ArtBez, CFieldType::Text, m_kinds, 50);
    m_contract->AddLookupColumn(BeneficiaryName, VersPersIdBerechtigt, PersonId,
                                VxPerson::ConcatedName, CFieldType::Text, m_beneficiaries, 105);
    // Filled for each row by CalcFields from GetIntervalText.
    m_contract->AddCalcColumn(IntervalName, CFieldType::Text, 20);
    // Field definitions are loaded after all extra columns are declared; each detail table below
    // follows the same order.
    m_contract->LoadFieldDefs();

    // The detail tables come from the contract object and get their own lookup and calculated
    // columns before their field definitions are loaded.
    m_payouts = m_contract->GetPayouts();
    m_payouts->AddLookupColumn(PayoutTaxFreeName, AuszSteuerfrei, CoreSchema::TrueFalseId,
                               CoreSchema::TrueFalseDesc, CFieldType::Text, m_yesNo3, 5);
    m_payouts->LoadFieldDefs();
    m_loans = m_contract->GetLoans();
    m_loans->AddCalcColumn(LoanName, CFieldType::Text, 50);
    m_loans->AddCalcColumn(LoanBank, CFieldType::Text, 70);
    m_loans->AddCalcColumn(LoanAccount, CFieldType::Text, 12);
    m_loans->AddCalcColumn(LoanAmount, CFieldType::Bcd, 16, 2);
    m_loans->AddCalcColumn(LoanBalance, CFieldType::Bcd, 16, 2);
    m_loans->LoadFieldDefs();
    m_risks = m_contract->GetRisks();
    m_risks->AddLookupColumn(RiskUnitName, VREinheit, ValueUnitId, ValueUnitShortDesc,
                             CFieldType::Text, m_units1, 50);
    m_risks->AddLookupColumn(RiskChangeUnitName, VREinheitVeraend, ValueUnitId, ValueUnitShortDesc,
                             CFieldType::Text, m_units2, 50);
    m_risks->AddLookupColumn(RiskUnlimitedName, VRGesamt, CoreSchema::TrueFalseId,
                             CoreSchema::TrueFalseDesc, CFieldType::Text, m_yesNo1, 5);
    m_risks->AddLookupColumn(RiskCoveredName, VRAbgesichert, CoreSchema::TrueFalseId,
                             CoreSchema::TrueFalseDesc, CFieldType::Text, m_yesNo2, 5);
    m_risks->AddCalcColumn(RiskIntervalName, CFieldType::Text, 50);
    m_risks->LoadFieldDefs();
    m_surrender = m_contract->GetSurrenderValues();
    m_additional = m_contract->GetAdditionalInfo();

    // Every source starts with AutoEdit off; only the additional-info source has it switched on,
    // and only while the contract is edited (srcPersVersicherungStateChange).
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcPersVersicherung = source(m_contract, "srcPersVersicherung");
    srcPersVersicherungAusz = source(m_payouts, "srcPersVersicherungAusz");
    srcPersVersicherungZusatz = source(m_additional, "srcPersVersicherungZusatz");
    srcPersVersZuKredit = source(m_loans, "srcPersVersZuKredit");
    srcPersVersRisiko = source(m_risks, "srcPersVersRisiko");
    srcPersVersRKW = source(m_surrender, "srcPersVersRKW");
    srcPerson = source(m_holders, "srcPerson");
    srcPersBerechtigt = source(m_beneficiaries, "srcPersBerechtigt");
    srcVersArt = source(m_kinds, "srcVersArt");
    srcVersGes = source(m_companies, "srcVersGes");
    srcWhrg = source(m_currencies, "srcWhrg");
    srcIntervall = source(m_intervals, "srcIntervall");
    srcRisikoklasse = source(m_riskClasses, "srcRisikoklasse");
    srcEstPos = source(m_taxPositions, "srcEstPos");

    // The layout.
    QWidget *content = ContentArea();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Versicherungsdaten"), content));
    auto *data = new QWidget(content);
    auto *grid = new QGridLayout(data);
    const auto edit = [this](QWidget *parent, const char *name, const QString &field) {
        auto *control = new CDbEdit(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersVersicherung);
        control->SetDataField(field);
        return control;
    };
    const auto lookup = [this](QWidget *parent, const char *name, const QString &field,
                               CDataSource *list, const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersVersicherung);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        // In these boxes the Delete key sets the bound field to null.
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    const auto check = [this](QWidget *parent, const char *name, const QString &text,
                              const QString &field) {
        auto *control = new CDbCheckBox(text, parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersVersicherung);
        control->SetDataField(field);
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
    const auto label = [](QWidget *parent, const char *text) {
        return new QLabel(QString::fromUtf8(text), parent);
    };

    chkPersVersFremdvertrag =
        check(data, "chkPersVersFremdvertrag", QStringLiteral("Fremdvertrag"), VersFremdvertrag);
    cboPerson = lookup(data, "cboPerson", VersPersId, srcPerson, PersonId, VxPerson::ConcatedName);
    cmdPersVersBerechtigtSuche = button(data, "cmdPersVersBerechtigtSuche", QStringLiteral("..."),
                                        QStringLiteral("Vertragsberechtigten suchen"));
    cboPersBerechtigt = lookup(data, "cboPersBerechtigt", VersPersIdBerechtigt, srcPersBerechtigt,
                               PersonId, VxPerson::ConcatedName);
    cmdVersGesSuche = button(data, "cmdVersGesSuche", QStringLiteral("..."),
                             QStringLiteral("Gesellschaft suchen"));
    cboVersGes = lookup(data, "cboVersGes", VersGesId, srcVersGes, GesId, GesBez);
    cboVersArt = lookup(data, "cboVersArt", VersArtId, srcVersArt, ArtId, ArtBez);
    txtVersNr = edit(data, "txtVersNr", VersNr);
    memoVersBmrkg = new CDbMemo(data);
    memoVersBmrkg->setObjectName(QStringLiteral("memoVersBmrkg"));
    memoVersBmrkg->SetDataSource(srcPersVersicherung);
    memoVersBmrkg->SetDataField(VersBmrkg);
    txtBeginn = edit(data, "txtBeginn", VersBeginn);
    txtEnde = edit(data, "txtEnde", VersEnde);
    cmdWhrgSuche =
        button(data, "cmdWhrgSuche", QStringLiteral("..."), QStringLiteral("Währung suchen"));
    cboWhrg = lookup(data, "cboWhrg", VersWhrgId, srcWhrg, CurrencySchema::WhrgId,
                     CurrencySchema::WhrgKuerzel);
    txtVersSumme = edit(data, "txtVersSumme", VersSumme);
    txtWert = edit(data, "txtWert", VersWert);
    // The current value and its date are shown but cannot be edited on this form.
    txtWert->setEnabled(false);
    txtWertVom = edit(data, "txtWertVom", VersWertVom);
    txtWertVom->setEnabled(false);
    txtTarif = edit(data, "txtTarif", VersTarif);
    cboRisikoklasse = lookup(data, "cboRisikoklasse", VersRisikoklasse, srcRisikoklasse,
                             MasterDataSchema::RisikoId, MasterDataSchema::RisikoBez);

    // Puts two widgets in one grid cell. A tool button keeps its natural width (stretch 0); two
    // other widgets share the width equally.
    const auto pair = [](QWidget *parent, QWidget *first, QWidget *second) {
        auto *box = new QWidget(parent);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(first, 1);
        row->addWidget(second, second->inherits("QToolButton") ? 0 : 1);
        return box;
    };
    grid->addWidget(chkPersVersFremdvertrag, 0, 1);
    grid->addWidget(label(data, "Person (Vertragsnehmer):"), 1, 0);
    grid->addWidget(cboPerson, 1, 1);
    grid->addWidget(label(data, "Vertragsberechtigte(r):"), 2, 0);
    grid->addWidget(pair(data, cboPersBerechtigt, cmdPersVersBerechtigtSuche), 2, 1);
    grid->addWidget(label(data, "Gesellschaft:"), 3, 0);
    grid->addWidget(pair(data, cboVersGes, cmdVersGesSuche), 3, 1);
    grid->addWidget(label(data, "Versicherungsart:"), 4, 0);
    grid->addWidget(cboVersArt, 4, 1);
    grid->addWidget(label(data, "Versicherungsnr.:"), 5, 0);
    grid->addWidget(txtVersNr, 5, 1);
    grid->addWidget(label(data, "Bemerkungen:"), 6, 0);
    // The remarks memo spans two grid rows.
    grid->addWidget(memoVersBmrkg, 6, 1, 2, 1);
    grid->addWidget(label(data, "Beginn / Ende:"), 0, 2);
    grid->addWidget(pair(data, txtBeginn, txtEnde), 0, 3);
    grid->addWidget(label(data, "Währung:"), 1, 2);
    grid->addWidget(pair(data, cboWhrg, cmdWhrgSuche), 1, 3);
    grid->addWidget(label(data, "Versicherungssumme:"), 2, 2);
    grid->addWidget(txtVersSumme, 2, 3);
    grid->addWidget(label(data, "Aktueller Wert / per:"), 3, 2);
    grid->addWidget(pair(data, txtWert, txtWertVom), 3, 3);
    grid->addWidget(label(data, "Tarif:"), 4, 2);
    grid->addWidget(txtTarif, 4, 3);
    grid->addWidget(label(data, "Anlagerisiko:"), 5, 2);
    grid->addWidget(cboRisikoklasse, 5, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(data);

    // The tabs are added in a fixed order, and srcPersVersicherungDataChange enables pages by
    // index through PagePayouts, PageSurrenderValues and PageLoans, so any reordering must keep
    // those indices in step.
    pgcPersVersicherung = new QTabWidget(content);
    pgcPersVersicherung->setObjectName(QStringLiteral("pgcPersVersicherung"));
    layout->addWidget(pgcPersVersicherung, 1);

    auto *premiums = new QWidget(pgcPersVersicherung);
    {
        auto *form = new QGridLayout(premiums);
        txtBeitrag = edit(premiums, "txtBeitrag", VersBeitrag);
        txtBeitragSpar = edit(premiums, "txtBeitragSpar", VersBeitragSpar);
        txtBeitragBrutto = edit(premiums, "txtBeitragBrutto", VersBeitragBrutto);
        txtBeitragNetto = edit(premiums, "txtBeitragNetto", VersBeitragNetto);
        txtBeitragDyn = edit(premiums, "txtBeitragDyn", VersBeitragDyn);
        txtBeitragSparDyn = edit(premiums, "txtBeitragSparDyn", VersBeitragSparDyn);
        txtBeitragBis = edit(premiums, "txtBeitragBis", VersBeitragBis);
        // The premium interval uses the same interval list as the calculated interval columns.
        cboBetragIntervall =
            lookup(premiums, "cboBetragIntervall", VersBeitragIntervall, srcIntervall,
                   MasterDataSchema::IntervallId, MasterDataSchema::IntervallBez);
        form->addWidget(label(premiums, "Zahlbeitrag:"), 0, 0);
        form->addWidget(txtBeitrag, 0, 1);
        form->addWidget(label(premiums, "- hiervon Ansparung:"), 1, 0);
        form->addWidget(txtBeitragSpar, 1, 1);
        form->addWidget(label(premiums, "Bruttobeitrag:"), 2, 0);
        form->addWidget(txtBeitragBrutto, 2, 1);
        form->addWidget(label(premiums, "Nettobeitrag:"), 3, 0);
        form->addWidget(txtBeitragNetto, 3, 1);
        form->addWidget(label(premiums, "Dynamik in %:"), 0, 2);
        form->addWidget(txtBeitragDyn, 0, 3);
        form->addWidget(label(premiums, "- hiervon Ansparung in %:"), 1, 2);
        form->addWidget(txtBeitragSparDyn, 1, 3);
        form->addWidget(label(premiums, "Beitragszahlung bis:"), 2, 2);
        form->addWidget(txtBeitragBis, 2, 3);
        form->addWidget(label(premiums, "Beitragsintervall:"), 3, 2);
        form->addWidget(cboBetragIntervall, 3, 3);
        form->setRowStretch(4, 1);
    }
    pgcPersVersicherung->addTab(premiums, QStringLiteral("Prämien / Beitragszahlung"));

    auto *taxation = new QWidget(pgcPersVersicherung);
    {
        auto *form = new QGridLayout(taxation);
        chkRentenvertrag = check(taxation, "chkRentenvertrag",
                                 QStringLiteral("Rentenvertrag mit nachgelagerter Besteuerung"),
                                 VersRentenvertrag);
        txtBeitragStl = edit(taxation, "txtBeitragStl", VersBeitragStl);
        cboEstPosBeitrag = lookup(taxation, "cboEstPosBeitrag", VersEstPosBeitrag, srcEstPos,
                                  TaxPositionId, TaxPositionBez);
        // Only the popup list is widened; the closed box keeps its layout width.
        cboEstPosBeitrag->view()->setMinimumWidth(350);
        auto *flat = new QGroupBox(QStringLiteral("Entgeltumwandlung/Pauschalierung"), taxation);
        auto *flatLayout = new QGridLayout(flat);
        chkSteuerPausch =
            check(flat, "chkSteuerPausch", QStringLiteral("Beiträge werden pauschal versteuert"),
                  VersSteuerPausch);
        txtPauschalsatz = edit(flat, "txtPauschalsatz", VersSteuerPauschSatz);
        txtPauschGrenze = edit(flat, "txtPauschGrenze", VersPauschGrenze);
        // The flat-rate limit is display-only and stays disabled.
        txtPauschGrenze->setEnabled(false);
        flatLayout->addWidget(chkSteuerPausch, 0, 0, 1, 2);
        flatLayout->addWidget(label(flat, "Pauschalsteuersatz in %:"), 1, 0);
        flatLayout->addWidget(txtPauschalsatz, 1, 1);
        flatLayout->addWidget(label(flat, "Pauschalgrenze:"), 2, 0);
        flatLayout->addWidget(txtPauschGrenze, 2, 1);
        form->addWidget(chkRentenvertrag, 0, 0, 1, 2);
        form->addWidget(label(taxation, "Beitrag steuerl. absetzbar in %:"), 1, 0);
        form->addWidget(txtBeitragStl, 1, 1);
        form->addWidget(label(taxation, "- unter ESt-Position.:"), 2, 0);
        form->addWidget(cboEstPosBeitrag, 2, 1);
        form->addWidget(flat, 0, 2, 4, 1);
        form->setRowStretch(3, 1);
    }
    pgcPersVersicherung->addTab(taxation, QStringLiteral("Besteuerung"));

    // Every detail grid is read-only and resizes its columns along with the grid.
    const auto detailGrid = [](QWidget *parent, const char *name, CDataSource *src) {
        auto *grid = new CDbGrid(parent);
        grid->setObjectName(QString::fromLatin1(name));
        grid->SetDataSource(src);
        grid->SetReadOnly(true);
        grid->SetAdjustColumnsOnResize(true);
        return grid;
    };
    auto *risksPage = new QWidget(pgcPersVersicherung);
    {
        auto *box = new QVBoxLayout(risksPage);
        cmdPersVersRisikoRefresh =
            button(risksPage, "cmdPersVersRisikoRefresh", QStringLiteral("Risiken aktualisieren"),
                   QStringLiteral("Risiken aktualisieren bzw. neu holen"));
        grdPersVersRisiko = detailGrid(risksPage, "grdPersVersRisiko", srcPersVersRisiko);
        grdPersVersRisiko->AddColumn(VRBez, QStringLiteral("Bezeichnung"));
        grdPersVersRisiko->AddColumn(RiskIntervalName, QStringLiteral("Leistungszyklus"));
        grdPersVersRisiko->AddColumn(RiskCoveredName, QStringLiteral("Abges."));
        grdPersVersRisiko->AddColumn(RiskUnlimitedName, QStringLiteral("Unbegr."));
        grdPersVersRisiko->AddColumn(RiskUnitName, QStringLiteral("Art (Wert)"));
        grdPersVersRisiko->AddColumn(VRBetrag, QStringLiteral("Wert"));
        grdPersVersRisiko->AddColumn(RiskChangeUnitName, QStringLiteral("Art (Ändrng.)"));
        grdPersVersRisiko->AddColumn(VRVeraenderung, QStringLiteral("Ändrng. p. a."));
        grdPersVersRisiko->AddColumn(VRSB, QStringLiteral("Selbstbet."));
        // A value in percent keeps its column's four places; an amount shows cents.
        const auto unitFormat = [this](const QString &unitColumn) {
            // The format is chosen per row from the grid model's own row, not from the risk
            // table's current record, so each row is judged by its own unit. A row whose unit
            // equals UnitPercent gets an empty format; any other row gets two decimal places.
            return [this, unitColumn](int row) {
                const CField *unit = m_risks->FindField(unitColumn);
                const CDataSetModel *rows = grdPersVersRisiko->GridModel()->Source();
                const bool percent =
                    unit && Var::toInt64(rows->ValueAt(row, unit->Index())) == UnitPercent;
                return percent ? QString() : CDbTable::BcdDisplayFormat(2);
            };
        };
        // Indices follow the AddColumn order above: 5 is "Wert" (unit in VREinheit) and 7 is
        // "Ändrng. p. a." (unit in VREinheitVeraend). Adding a column before them shifts these
        // indices.
        grdPersVersRisiko->SetColumnRowFormat(5, unitFormat(VREinheit));
        grdPersVersRisiko->SetColumnRowFormat(7, unitFormat(VREinheitVeraend));
        // Description (0) and cycle (1) are read-only.
        grdPersVersRisiko->SetColumnReadOnly(0, true);
        grdPersVersRisiko->SetColumnReadOnly(1, true);
        box->addWidget(cmdPersVersRisikoRefresh, 0, Qt::AlignLeft);
        box->addWidget(grdPersVersRisiko, 1);
    }
    pgcPersVersicherung->addTab(risksPage, QStringLiteral("Abges. Risiken"));

    auto *payoutsPage = new QWidget(pgcPersVersicherung);
    {
        auto *box = new QVBoxLayout(payoutsPage);
        cmdPersVersAuszGen =
            button(payoutsPage, "cmdPersVersAuszGen", QStringLiteral("Zahlungsplan generieren"),
                   QStringLiteral("Zahlungsplan generieren"));
        grdVersAusz = detailGrid(payoutsPage, "grdVersAusz", srcPersVersicherungAusz);
        // The payout and surrender-value grids have SetDBActionAutoPopup enabled; the risk, loan
        // and additional-info grids do not.
        grdVersAusz->SetDBActionAutoPopup(true);
        grdVersAusz->AddColumn(AuszDatum, QStringLiteral("Datum"));
        grdVersAusz->AddColumn(AuszBetrag, QStringLiteral("Betrag"));
        grdVersAusz->AddColumn(AuszStl, QStringLiteral("Steuerl. Betrag"));
        grdVersAusz->AddColumn(PayoutTaxFreeName, QStringLiteral("Halbeinkünfteverfahren"));
        box->addWidget(cmdPersVersAuszGen, 0, Qt::AlignLeft);
        box->addWidget(grdVersAusz, 1);
    }
    pgcPersVersicherung->addTab(payoutsPage, QStringLiteral("Auszahlungen"));

    auto *surrenderPage = new QWidget(pgcPersVersicherung);
    {
        auto *box = new QVBoxLayout(surrenderPage);
        grdVersRKW = detailGrid(surrenderPage, "grdVersRKW", srcPersVersRKW);
        grdVersRKW->SetDBActionAutoPopup(true);
        grdVersRKW->AddColumn(RKWDatum, QStringLiteral("Datum"));
        grdVersRKW->AddColumn(RKWWertSoll, QStringLiteral("Betrag Soll"));
        grdVersRKW->AddColumn(RKWWertIst, QStringLiteral("Betrag Ist"));
        box->addWidget(grdVersRKW, 1);
    }
    pgcPersVersicherung->addTab(surrenderPage, QStringLiteral("Rückkaufswerte"));

    auto *loansPage = new QWidget(pgcPersVersicherung);
    {
        auto *box = new QVBoxLayout(loansPage);
        auto *bar = new QHBoxLayout;
        tbtnKreditZufuegen =
            button(loansPage, "tbtnKreditZufuegen", QStringLiteral("Kredit hinzufügen"),
                   QStringLiteral("Kredit hinzufügen"));
        tbtnKreditEntf = button(loansPage, "tbtnKreditEntf", QStringLiteral("Kredit entfernen"),
                                QStringLiteral("Kredit entfernen"));
        // Starts disabled; the state and data handlers enable it once a removable link is current.
        tbtnKreditEntf->setEnabled(false);
        tbtnKreditAnz = button(loansPage, "tbtnKreditAnz", QStringLiteral("Kredit anzeigen"),
                               QStringLiteral("Kredit anzeigen"));
        bar->addWidget(tbtnKreditZufuegen);
        bar->addWidget(tbtnKreditEntf);
        bar->addWidget(tbtnKreditAnz);
        bar->addStretch(1);
        grdPersVersicherungKredite =
            detailGrid(loansPage, "grdPersVersicherungKredite", srcPersVersZuKredit);
        grdPersVersicherungKredite->AddColumn(LoanName, QStringLiteral("Kreditbezeichnung"));
        grdPersVersicherungKredite->AddColumn(LoanBank, QStringLiteral("Bank"));
        grdPersVersicherungKredite->AddColumn(LoanAccount, QStringLiteral("Kontonummer"));
        grdPersVersicherungKredite->AddColumn(LoanAmount, QStringLiteral("Kreditbetrag"));
        grdPersVersicherungKredite->AddColumn(LoanBalance, QStringLiteral("Aktueller Stand"));
        box->addLayout(bar);
        box->addWidget(grdPersVersicherungKredite, 1);
    }
    pgcPersVersicherung->addTab(loansPage, QStringLiteral("Kreditübersicht"));

    auto *additionalPage = new QWidget(pgcPersVersicherung);
    {
        auto *box = new QVBoxLayout(additionalPage);
        grdVersZusatz = detailGrid(additionalPage, "grdVersZusatz", srcPersVersicherungZusatz);
        // Rows are deleted without a confirmation question, and only column 1 (the value) is
        // editable, never the field name.
        grdVersZusatz->SetConfirmDelete(false);
        grdVersZusatz->AddColumn(ZusatzBez, QStringLiteral("Feldbezeichnung"));
        grdVersZusatz->AddColumn(ZusatzWert, QStringLiteral("Feldwert"));
        grdVersZusatz->SetColumnReadOnly(0, true);
        box->addWidget(grdVersZusatz, 1);
    }
    pgcPersVersicherung->addTab(additionalPage, QStringLiteral("Zusatzinformationen"));
    // The form opens on the premiums tab.
    pgcPersVersicherung->setCurrentIndex(0);

    // The handlers.
    connect(srcPersVersicherung, &CDataSource::stateChanged, this,
            &TFrmVxPersVersicherung::srcPersVersicherungStateChange);
    // A change of data and a move to another record both run the same handler.
    connect(srcPersVersicherung, &CDataSource::dataChanged, this,
            &TFrmVxPersVersicherung::srcPersVersicherungDataChange);
    connect(srcPersVersicherung, &CDataSource::recordChanged, this,
            &TFrmVxPersVersicherung::srcPersVersicherungDataChange);
    // Each button's slot runs inside RunGuarded rather than being called directly by the signal.
    const auto guarded = [this](QAbstractButton *control, void (TFrmVxPersVersicherung::*slot)()) {
        connect(control, &QAbstractButton::clicked, this,
                [this, slot] { RunGuarded(this, [this, slot] { (this->*slot)(); }); });
    };
    guarded(chkSteuerPausch, &TFrmVxPersVersicherung::chkSteuerPauschClick);
    guarded(cmdPersVersAuszGen, &TFrmVxPersVersicherung::cmdPersVersAuszGenClick);
    guarded(tbtnKreditZufuegen, &TFrmVxPersVersicherung::tbtnKreditZufuegenClick);
    guarded(tbtnKreditAnz, &TFrmVxPersVersicherung::tbtnKreditAnzClick);
    guarded(tbtnKreditEntf, &TFrmVxPersVersicherung::tbtnKreditEntfClick);
    guarded(cmdVersGesSuche, &TFrmVxPersVersicherung::cmdVersGesSucheClick);
    guarded(cmdWhrgSuche, &TFrmVxPersVersicherung::cmdWhrgSucheClick);
    guarded(cmdPersVersBerechtigtSuche, &TFrmVxPersVersicherung::cmdPersVersBerechtigtSucheClick);
    guarded(cmdPersVersRisikoRefresh, &TFrmVxPersVersicherung::cmdPersVersRisikoRefreshClick);

    SetDataSource(srcPersVersicherung);
    // The additional-info source is not attached here.
    for (CDataSource *detail :
         {srcPersVersicherungAusz, srcPersVersZuKredit, srcPersVersRisiko, srcPersVersRKW})
        AttachDataSource(detail);
    SetUnitMaster(m_contract, srcPersVersicherung);
    // Each detail is linked by its contract-id column to the contract's VersId; the loan links are
    // given no grid.
    AddUnitDetail(m_payouts, nullptr, AuszVersId, VersId, grdVersAusz);
    AddUnitDetail(m_loans, nullptr, KrVersId, VersId);
    AddUnitDetail(m_risks, nullptr, VRVersId, VersId, grdPersVersRisiko);
    AddUnitDetail(m_surrender, nullptr, RKWVersId, VersId, grdVersRKW);
    LinkContractsToPersonList(m_contract, VersPersId);
    // Both handlers run once so that the controls match the initial state before the first signal
    // arrives.
    srcPersVersicherungStateChange();
    srcPersVersicherungDataChange();
}

TFrmVxPersVersicherung::~TFrmVxPersVersicherung()
{
    // Child forms that close while the form is being destroyed are then never taken as a choice
    // (see chosen in ChildFormClosed).
    m_destroying = true;
}

// --- state -------------------------------------------------------------------------------------

bool TFrmVxPersVersicherung::ContractEditing() const
{
    return m_contract->Active() && m_contract->IsEditing();
}

bool TFrmVxPersVersicherung::ContractEditable() const
{
    // Query mode counts as editing but not as editable, because search criteria are not real data.
    return ContractEditing() && !m_contract->QueryMode();
}

bool TFrmVxPersVersicherung::ContractCapitalFunded() const
{
    // In query mode, without an open table, without a row or without a kind, the answer is true,
    // so nothing gets disabled.
    if (m_contract->QueryMode() || !m_contract->Active())
        return true;
    // A row that is being inserted counts even when the table has no stored row.
    const bool hasRow = !m_contract->IsEmpty() || m_contract->IsEditing();
    const int kindId = hasRow ? m_contract->GetKindId() : 0;
    if (kindId <= 0)
        return true;
    const Variant flag = m_kinds->Lookup(ArtId, kindId, ArtKapitalgedeckt);
    // Only an explicit 0 gives false. For example, a kind whose flag is 0 disables the payout,
    // surrender-value and loan tabs, while a null flag keeps them enabled.
    return Var::isNullOrEmpty(flag) || Var::toInt64(flag) != 0;
}

void TFrmVxPersVersicherung::srcPersVersicherungStateChange()
{
    const bool editing = ContractEditing();
    const bool editable = ContractEditable();
    // Additional info can be typed into only while the contract is edited, and then typing starts
    // editing by itself.
    grdVersZusatz->SetReadOnly(!editing);
    srcPersVersicherungZusatz->SetAutoEdit(editing);
    UpdateUnitGrids();
    tbtnKreditZufuegen->setEnabled(editable);
    const quint8 loanRights = m_loans->AllowedActions();
    // While the contract is editable, Delete is added to the loan links only if RightFlags()
    // contains it; otherwise Delete is removed.
    m_loans->SetAllowedActions(editable
                                   ? quint8(loanRights | (RightFlags() & DbTableAction::Delete))
                                   : quint8(loanRights & ~DbTableAction::Delete));
    tbtnKreditEntf->setEnabled(editable && hasCurrentRow(m_loans) &&
                               m_loans->IsAllowed(DbTableAction::Delete));
    // During a search (query mode with an edit open), risk refresh and plan generation are
    // disabled.
    const bool searching = m_contract->QueryMode() && editing;
    cmdPersVersRisikoRefresh->setEnabled(!searching);
    cmdPersVersAuszGen->setEnabled(!searching);
    // The data-dependent enables are worked out again so they agree with the new state.
    srcPersVersicherungDataChange();
}

void TFrmVxPersVersicherung::srcPersVersicherungDataChange()
{
    const bool funded = ContractCapitalFunded();
    for (int page : {PagePayouts, PageSurrenderValues, PageLoans})
        pgcPersVersicherung->setTabEnabled(page, funded);
    txtBeitragSpar->setEnabled(funded);
    txtBeitragSparDyn->setEnabled(funded);
    const bool hasRow = m_contract->Active() && (!m_contract->IsEmpty() || m_contract->IsEditing());
    // The rate field is always enabled in query mode; otherwise it is enabled only for a row that
    // has flat-rate tax set.
    txtPauschalsatz->setEnabled(m_contract->QueryMode() ||
                                (hasRow && m_contract->GetFlatRateTax()));
    // Repeated here because a move to another record can change the current loan link.
    tbtnKreditEntf->setEnabled(ContractEditable() && hasCurrentRow(m_loans) &&
                               m_loans->IsAllowed(DbTableAction::Delete));
}

void TFrmVxPersVersicherung::chkSteuerPauschClick()
{
    // Follows the checkbox at once, but only while the contract is editable; the data handler
    // later recomputes the state from the field.
    if (ContractEditable())
        txtPauschalsatz->setEnabled(chkSteuerPausch->isChecked());
}

void TFrmVxPersVersicherung::setRiskInsertAllowed(bool allowed)
{
    // The rights are saved only on the first call that takes Insert away. A second call would
    // otherwise save rights that already lack Insert, and a later restore could never bring it
    // back.
    if (!allowed) {
        if (!m_riskInsertTaken) {
            m_riskRightsBeforeUnit = m_risks->AllowedActions();
            m_riskInsertTaken = true;
        }
        m_risks->SetAllowedActions(m_risks->AllowedActions() & ~quint8(DbTableAction::Insert));
    } else if (m_riskInsertTaken) {
        m_riskInsertTaken = false;
        // Only the Insert bit of the saved rights is put back; any other bits changed in the
        // meantime stay as they are.
        m_risks->SetAllowedActions(m_risks->AllowedActions() |
                                   (m_riskRightsBeforeUnit & DbTableAction::Insert));
    }
}

// The holder box shows the row of the holder list that belongs to the contract. A new contract
// (or one without holder) takes the list's current person; an edited contract keeps its holder
// unless the user picks another in the box: the list's row may be another person's when the
// contract's holder is not in the list, and taking it would move the contract to that person.
void TFrmVxPersVersicherung::takeHolderFromList(bool inserted)
{
    if (!hasCurrentRow(m_holders))
        return;
    // An edited contract that already has a holder keeps that holder.
    if (!inserted && m_contract->GetHolderId() > 0)
        return;
    const int personId = intOf(*m_holders, PersonId);
    // The field is written only when the id changes, so an unchanged holder does not modify the
    // row.
    if (personId > 0 && personId != m_contract->GetHolderId())
        m_contract->SetHolderId(personId);
}

void TFrmVxPersVersicherung::AfterInsert(CClientDataSet &dataSet)
{
    // The base hook runs first; for the contract outside query mode, the holder is filled in and
    // new risks are blocked until the row is posted or cancelled.
    TFrmVxPersAssetBasis::AfterInsert(dataSet);
    if (&dataSet == m_contract && !m_contract->QueryMode()) {
        takeHolderFromList(true);
        setRiskInsertAllowed(false);
    }
}

void TFrmVxPersVersicherung::AfterEdit(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterEdit(dataSet);
    if (&dataSet == m_contract && !m_contract->QueryMode()) {
        // The same as after insert, except that an existing holder is kept.
        takeHolderFromList(false);
        setRiskInsertAllowed(false);
    }
}

// Whether the contract's payouts, loan links and surrender values go is decided by the
// contract's own kind (its flag 0 deletes them; 1 or no flag keeps them), not by the row the
// kind list's cursor happens to stand on.
void TFrmVxPersVersicherung::AfterPost(CClientDataSet &dataSet)
{
    // Runs only for a real contract post inside a transaction; in query mode nothing is deleted.
    if (&dataSet == m_contract && m_contract->InTransaction() && !m_contract->QueryMode()) {
        // The risk Insert right is restored on every way out of this block, including when one of
        // the deletes throws.
        const auto restore = MakeCleanupGuard([this] { setRiskInsertAllowed(true); });
        bool keep = true;
        if (VxVersArt *kind = m_contract->GetInsuranceKind();
            kind && kind->Active() && !kind->IsEmpty()) {
            const CField *flag = kind->FindField(ArtKapitalgedeckt);
            // An open, non-empty kind with a non-null flag of 0 is the only case that deletes; a
            // missing flag or any other value keeps the rows.
            keep = !flag || flag->IsNull() || flag->AsInteger() != 0;
        }
        if (!keep) {
            DeletePayouts();
            DeleteLoanLinks();
            DeleteSurrenderValues();
        }
    }
    // The base post hook runs after the dependent rows are deleted.
    TFrmVxPersAssetBasis::AfterPost(dataSet);
}

void TFrmVxPersVersicherung::AfterCancel(CClientDataSet &dataSet)
{
    // Restores the risk Insert right taken away when the contract edit started.
    if (&dataSet == m_contract)
        setRiskInsertAllowed(true);
    TFrmVxPersAssetBasis::AfterCancel(dataSet);
}

namespace {

void deleteAll(CDbTable *table)
{
    // A table that is not open is left alone.
    if (!table->Active())
        return;
    // A pending edit is discarded first, so that only stored rows are deleted.
    if (table->IsEditing())
        table->Cancel();
    const quint8 rights = table->AllowedActions();
    // Delete is granted for the duration of the loop, and the guard puts back the former rights
    // even if a delete throws.
    table->SetAllowedActions(rights | DbTableAction::Delete);
    const auto restore = MakeCleanupGuard([table, rights] { table->SetAllowedActions(rights); });
    table->First();
    // Each Delete removes the current row; the loop ends when no row is left.
    while (!table->IsEmpty())
        table->Delete();
}

} // namespace

void TFrmVxPersVersicherung::DeletePayouts()
{
    deleteAll(m_payouts);
}

void TFrmVxPersVersicherung::DeleteLoanLinks()
{
    deleteAll(m_loans);
}

void TFrmVxPersVersicherung::DeleteSurrenderValues()
{
    deleteAll(m_surrender);
}

// --- payout plan -------------------------------------------------------------------------------

int TFrmVxPersVersicherung::AddPayoutPlan(const QDate &from, const QDate &to, int intervalId,
                                          Money amount, Money taxableAmount, bool halfIncome)
{
    // Without a valid start date, or with an amount of zero or less, nothing is written and 0 is
    // returned.
    if (!from.isValid() || amount <= Money())
        return 0;
    // A single payment (interval 1) or none pays once; an interval without months would never
    // move on and pays once as well.
    const int months = intervalId > 1 ? GetIntervalMonths(intervalId) : 0;
    // The start date's day of the month is passed along with the range and the step in months.
    const QList<QDate> dates = PayoutPlanDates(from, to, months, from.day());
    if (dates.isEmpty())
        return 0;
    // One batch of rows for the plan: inside the contract's edit they join its transaction,
    // outside it they are written together or not at all; each year is marked once.
    CDbRowBatch batch(*m_payouts);
    // The column order must match the order of the values in each Insert below.
    batch.SetInsertColumns({AuszVersId, AuszDatum, AuszBetrag, AuszStl, AuszSteuerfrei});
    std::set<int> years;
    for (const QDate &date : dates) {
        // Each row carries the contract id, the date, both amounts, and the half-income flag as 1
        // or 0.
        batch.Insert({m_contract->GetId(), date, Var::fromMoney(amount),
                      Var::fromMoney(taxableAmount), halfIncome ? 1 : 0});
        // The set keeps each year only once. For example, 24 monthly dates that start in January
        // cover two years, and the refresh below is called once with both.
        years.insert(date.year());
    }
    // All rows are written in one call, after every row has been queued.
    batch.Write();
    m_contract->RefreshTaxYearsForPayouts(years);
    // The number of dates is returned; the click handler ignores it.
    return int(dates.size());
}

void TFrmVxPersVersicherung::cmdPersVersAuszGenClick()
{
    // Requires a contract row, either stored or being inserted.
    if (!m_contract->Active() || (m_contract->IsEmpty() && !m_contract->IsEditing()))
        return;
    using Dialog = TFrmVxPersVersZahlungplanGen;
    // The plan table outlives the dialog, which is destroyed at the end of the inner block before
    // the plan is read.
    std::unique_ptr<CDbTable> plan = Dialog::CreatePayoutTable();
    {
        std::unique_ptr<Dialog> dialog = std::make_unique<Dialog>();
        // The table is bound first, then a blank row is appended for the controls to fill.
        dialog->SetPayoutTable(plan.get());
        plan->Append();
        const int result = dialog->Execute();
        // Accepting posts the row; any other result cancels it, which leaves the table empty, and
        // the method then returns below.
        if (result == Dialog::Accepted)
            plan->Post();
        else
            plan->Cancel();
    }
    if (plan->IsEmpty())
        return;
    plan->First();
    const CField &from = plan->FieldByName(Dialog::DatumVon);
    const CField &amount = plan->FieldByName(Dialog::Betrag);
    // Start date and amount are required. A missing end becomes an invalid date, a missing
    // interval becomes 0 (one payment), a missing taxable amount becomes zero, and half-income
    // holds only for a non-null, non-zero value.
    if (from.IsNull() || amount.IsNull())
        return;
    const CField &to = plan->FieldByName(Dialog::DatumBis);
    const CField &interval = plan->FieldByName(Dialog::Intervall);
    const CField &taxable = plan->FieldByName(Dialog::Steuerbetrag);
    const CField &halfIncome = plan->FieldByName(Dialog::Halbeinkuenfte);
    AddPayoutPlan(from.AsDate(), to.IsNull() ? QDate() : to.AsDate(),
                  interval.IsNull() ? 0 : interval.AsInteger(), Var::toMoney(amount.Value()),
                  taxable.IsNull() ? Money() : Var::toMoney(taxable.Value()),
                  !halfIncome.IsNull() && halfIncome.AsInteger() != 0);
}

// --- loans ------------------------------------------------------------------------------------

void TFrmVxPersVersicherung::tbtnKreditZufuegenClick()
{
    // The flag tells ShowLoans and ChildFormClosed that a chosen loan is to be linked, not only
    // shown.
    m_addLoan = true;
    ShowLoans();
}

void TFrmVxPersVersicherung::tbtnKreditAnzClick()
{
    m_addLoan = false;
    ShowLoans();
}

void TFrmVxPersVersicherung::tbtnKreditEntfClick()
{
    // The same conditions as the enable state, checked again at click time.
    if (!ContractEditable() || !hasCurrentRow(m_loans) ||
        !m_loans->IsAllowed(DbTableAction::Delete))
        return;
    m_loans->Delete();
}

void TFrmVxPersVersicherung::ShowLoans()
{
    // The loans shown always belong to the holder list's current person, so without one nothing
    // happens.
    if (!m_holders->Active() || m_holders->IsEmpty())
        return;
    const bool hasLinks = m_loans->Active() && !m_loans->IsEmpty();
    // Viewing needs at least one link; adding does not.
    if (!m_addLoan && !hasLinks)
        return;
    // An open loan form is reused; when OpenForm fails, nothing more happens.
    if (!m_loanForm) {
        m_loanForm = OpenForm(LoanFormClass);
        if (!m_loanForm)
            return;
    }
    auto *loanForm = qobject_cast<TFrmVxPersAssetBasis *>(m_loanForm.data());
    if (!loanForm)
        return;
    // The holder's loans; showing the links, only the current link's loan.
    const int loanId = !m_addLoan && hasLinks && hasCurrentRow(m_loans) ? m_loans->GetLoanId() : 0;
    loanForm->ShowPersonContracts(intOf(*m_holders, PersonId), loanId);
    // When no single loan is picked, the loan form's current table is read again.
    if (loanId <= 0) {
        CDataSource *current = loanForm->CurrentSource();
        if (auto *loans = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr)
            loans->Reopen();
    }
    loanForm->BringToFront();
}

// --- company, currency, beneficiary ------------------------------------------------------------

void TFrmVxPersVersicherung::cmdVersGesSucheClick()
{
    // An open company form is reused.
    if (!m_companyForm) {
        m_companyForm = OpenForm(CompanyFormClass);
        if (!m_companyForm)
            return;
    }
    CDataSource *current = m_companyForm->CurrentSource();
    auto *companies = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    const bool hasRow = m_contract->Active() && (!m_contract->IsEmpty() || ContractEditing());
    // The company form's list is narrowed to the contract's company only when that list is the
    // company table (names compared case-insensitively) and the contract has a row with a company
    // id above 0.
    if (companies && companies->TableName().compare(GesTable, Qt::CaseInsensitive) == 0 && hasRow &&
        m_contract->GetCompanyId() > 0)
        RestrictAndReopen(companies, GesId, m_contract->GetCompanyId());
    m_companyForm->BringToFront();
}

void TFrmVxPersVersicherung::cmdWhrgSucheClick()
{
    if (!m_currencyForm) {
        m_currencyForm = OpenForm(CurrencyFormClass);
        if (!m_currencyForm)
            return;
    }
    CDataSource *current = m_currencyForm->CurrentSource();
    auto *currencies = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    const bool hasRow = m_contract->Active() && (!m_contract->IsEmpty() || ContractEditing());
    // The same restriction as for the company, applied to the currency table and the contract's
    // currency id.
    if (currencies &&
        currencies->TableName().compare(CurrencySchema::WhrgTable, Qt::CaseInsensitive) == 0 &&
        hasRow && m_contract->GetCurrencyId() > 0)
        RestrictAndReopen(currencies, CurrencySchema::WhrgId, m_contract->GetCurrencyId());
    m_currencyForm->BringToFront();
}

void TFrmVxPersVersicherung::cmdPersVersBerechtigtSucheClick()
{
    // While editing, a person is picked in the search dialog. Editing is checked again after the
    // dialog, since the edit may have ended while the dialog was open.
    if (ContractEditing()) {
        if (const std::optional<int> person = TFrmVxPersonSuchen::PickPerson();
            person && *person > 0 && ContractEditing())
            m_contract->SetBeneficiaryId(*person);
        return;
    }
    // Outside an edit, the person form is opened for the stored beneficiary, which requires a
    // stored row and an id above 0.
    if (!m_contract->Active() || m_contract->IsEmpty() || m_contract->GetBeneficiaryId() <= 0)
        return;
    TFrmBase *personForm = OpenForm(PersonFormClass);
    if (!personForm)
        return;
    CDataSource *current = personForm->CurrentSource();
    if (auto *persons = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr) {
        const QString literal = QStringLiteral("Val_PersonId");
        CStmt &stmt = *persons->Stmt();
        // The person form's own conditions are cleared and replaced by one equality on the
        // beneficiary id.
        stmt.ClearConditions(false);
        stmt.SetLiteral(literal, m_contract->GetBeneficiaryId());
        stmt.AddCondition(PersonId, QStringLiteral("="), literal);
        persons->Reopen();
    }
}

void TFrmVxPersVersicherung::cmdPersVersRisikoRefreshClick()
{
    // Requires a stored contract row.
    if (!m_contract->Active() || m_contract->IsEmpty())
        return;
    m_contract->SyncRisks(false);
}

void TFrmVxPersVersicherung::ChildFormClosed(TFrmBase *child, int reason)
{
    // The base hook runs first; a null child ends here.
    TFrmVxPersAssetBasis::ChildFormClosed(child, reason);
    if (!child)
        return;
    CDataSource *current = child->CurrentSource();
    auto *table = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    // A choice counts only when the form is not being destroyed, reason is 1, and the child's
    // table has a current row.
    const bool chosen = !m_destroying && reason == 1 && hasCurrentRow(table);
    if (child == m_loanForm) {
        if (chosen && m_addLoan && m_contract->Active() && !m_contract->IsEmpty()) {
            const int loanId = intOf(*table, QStringLiteral("VxPersKreditId"));
            // GetFieldValues returns the loan ids of all links as an array. For example, links to
            // loans 3 and 7 with loan 7 chosen set already to true, and no question is asked.
            const Variant linked = m_loans->Active() ? m_loans->GetFieldValues(KrKrId) : Variant();
            bool already = false;
            if (Var::isArray(linked))
                for (const QVariant &id : linked.toList())
                    already = already || (!Var::isNullOrEmpty(id) && Var::toInt64(id) == loanId);
            if (loanId > 0 && !already) {
                const QString name =
                    table->FieldByName(QStringLiteral("VxPersKreditBez")).AsString();
                if (QMessageBox::question(this, title(), LoanQuestion.arg(name),
                                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
                    // A pending link edit is discarded before the new link is appended.
                    if (m_loans->IsEditing())
                        m_loans->Cancel();
                    const quint8 rights = m_loans->AllowedActions();
                    // Insert is granted only for this append, and the guard restores the former
                    // rights when the block ends, including when Post throws.
                    m_loans->SetAllowedActions(rights | DbTableAction::Insert);
                    const auto restore =
                        MakeCleanupGuard([this, rights] { m_loans->SetAllowedActions(rights); });
                    m_loans->Append();
                    m_loans->SetLoanId(loanId);
                    m_loans->Post();
                }
            }
        }
        // The pointer and the add flag are cleared whatever the outcome, so the next click opens a
        // new form in view mode.
        m_loanForm = nullptr;
        m_addLoan = false;
    } else if (child == m_companyForm) {
        if (chosen && ContractEditing()) {
            const int companyId = intOf(*table, GesId);
            // Only a different, positive id is taken; the company list is read again before the id
            // is set, so the box looks the new id up in freshly read rows.
            if (companyId > 0 && companyId != m_contract->GetCompanyId()) {
                m_companies->Reopen();
                m_contract->SetCompanyId(companyId);
            }
        }
        m_companyForm = nullptr;
    } else if (child == m_currencyForm) {
        if (chosen && ContractEditing()) {
            const int currencyId = intOf(*table, CurrencySchema::WhrgId);
            // The same as for the company: only a changed, positive id is taken, after the
            // currency list is read again.
            if (currencyId > 0 && currencyId != m_contract->GetCurrencyId()) {
                m_currencies->Reopen();
                m_contract->SetCurrencyId(currencyId);
            }
        }
        m_currencyForm = nullptr;
    }
}

// --- the asset base form -----------------------------------------------------------------------

void TFrmVxPersVersicherung::GetLetterObjectTypes(Variant &groups)
{
    // A fixed list of two group numbers.
    groups = Variant(QVariantList{8, 19});
}

void TFrmVxPersVersicherung::GetCommissionProposal(int contractId, int commissionKind,
                                                   Money &baseAmount, double &rate)
{
    // Both outputs start at zero, so a contract that cannot be found yields no amount and no rate.
    baseAmount = Money();
    rate = 0;
    const auto propose = [&](VxPersVersicherung &contract) {
        baseAmount = contract.GetSumInsured();
        // The rate is set only when the contract has a company; otherwise it stays 0.
        if (VxVersGesellschaft *company = contract.GetCompany())
            rate = company->GetCommissionRate(commissionKind).toDouble();
    };
    // The form's own contract is used when it is the one asked for; any other id is read into a
    // temporary table filtered by that id.
    if (m_contract->Active() && !m_contract->IsEmpty() && m_contract->GetId() == contractId) {
        propose(*m_contract);
        return;
    }
    VxPersVersicherung other;
    other.SelectAllColumns();
    const QString literal = QStringLiteral("Val_VxPersVersId");
    other.Stmt()->SetLiteral(literal, contractId);
    other.Stmt()->AddCondition(VersId, QStringLiteral("="), literal);
    other.Reopen();
    if (!other.IsEmpty())
        propose(other);
}

CClientDataSet *TFrmVxPersVersicherung::GetPersonDataSet()
{
    // The base form's person list is the holder list.
    return m_holders;
}

void TFrmVxPersVersicherung::GetPersonIdFieldName(QString &name)
{
    name = VersPersId;
}

void TFrmVxPersVersicherung::GetContractIdFieldName(QString &name)
{
    name = m_contract->GetIdFieldName();
}

int TFrmVxPersVersicherung::GetAssetTypeId()
{
    bool countsAsAsset = false;
    // The flag that GetAssetType fills in is not used.
    return m_contract->GetAssetType(countsAsAsset);
}

// --- calculated columns ------------------------------------------------------------------------

void TFrmVxPersVersicherung::CalcFields(CClientDataSet &dataSet)
{
    // The base calculation runs first, then the columns of whichever of the three tables is being
    // calculated.
    TFrmVxPersAssetBasis::CalcFields(dataSet);
    if (&dataSet == m_contract) {
        if (CField *interval = m_contract->FindField(IntervalName))
            interval->SetValue(m_contract->GetIntervalText());
    } else if (&dataSet == m_loans) {
        VxPersKredit *loan = m_loans->GetLoan();
        // Without a loan, all loan columns of the row are left unset.
        if (!loan || !loan->Active() || loan->IsEmpty())
            return;
        SetFieldByName(*m_loans, LoanName, loan->GetLoanDescription());
        // Bank and account number are set only when the loan has an account row.
        if (VxPersKreditKto *account = loan->GetAccount();
            account && account->Active() && !account->IsEmpty()) {
            SetFieldByName(*m_loans, LoanBank, account->GetBankName());
            SetFieldByName(*m_loans, LoanAccount, account->GetAccountNumber());
        }
        Money invested = loan->GetInvestedAmount();
        Money balance = loan->GetCurrentValue();
        // When the contract has a currency, both amounts are converted from the index currency at
        // today's date; otherwise they are shown unconverted.
        if (VxWhrg *currency = m_contract->GetCurrency();
            currency && currency->Active() && !currency->IsEmpty()) {
            const QDate today = Clock::Today();
            invested = currency->FromIndexCurrency(today, invested);
            balance = currency->FromIndexCurrency(today, balance);
        }
        SetFieldByName(*m_loans, LoanAmount, Var::fromMoney(invested));
        SetFieldByName(*m_loans, LoanBalance, Var::fromMoney(balance));
    } else if (&dataSet == m_risks) {
        // The risk's interval name is reached through link, risk, interval id and the interval
        // list; a missing step at any point leaves the column unset.
        VxVersArtZuVersRisiko *link = m_risks->GetKindRisk();
        if (!link || !link->Active() || link->IsEmpty())
            return;
        CDbTable *risk = link->GetRisk();
        if (!risk || !risk->Active() || risk->IsEmpty())
            return;
        const int intervalId = intOf(*risk, RisikoIntervallId);
        if (intervalId <= 0)
            return;
        const Variant name = m_intervals->Lookup(MasterDataSchema::IntervallId, intervalId,
                                                 MasterDataSchema::IntervallBez);
        if (!Var::isNullOrEmpty(name))
            SetFieldByName(*m_risks, RiskIntervalName, name);
    }
}
