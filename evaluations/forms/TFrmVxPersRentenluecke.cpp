/*
 * Works out a person's pension gap step by step on a single calculation row: income at retirement,
 * current assets, assets at retirement, and finally the gap, each step started by its own button
 * and run through RunStep. A person table narrowed to one person, by the combo box or by Prepare,
 * drives the calculation: AfterScroll hands the shown person to it and drops typed input when the
 * person changes. A currency table supplies the display currency and its abbreviation. The option
 * boxes shape the step options and whether the two rate edits take input, keeping typed rates
 * aside meanwhile. The last gap result is kept as a Figures snapshot, which printing and the
 * spreadsheet export prefer over the live row.
 */
#include "evaluations/forms/TFrmVxPersRentenluecke.h"

#include "CDbEdit.h"
#include "CFieldBinding.h"
#include "CSpreadsheetWriter.h"
#include "ErrorBoundary.h"
#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "evaluations/VxPersRentenberechnungen.h"
#include "evaluations/forms/TFrmVxPersAuswFrame.h"
#include "evaluations/forms/TFrmVxPersRentenlueckeZahlungsplan.h"
#include "persons/CurrencySchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/VxReadScope.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/PersonJoins.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include <memory>

namespace {

using Calc = VxPersRentenberechnung;

// The "Val_" names are literal placeholders: SetLiteral binds a value to them and the conditions
// refer to them by name.
const QString PersonIdColumn = QStringLiteral("VxPersonId");
const QString PersonIdValue = QStringLiteral("Val_VxPersonId");
const QString CurrencyIdValue = QStringLiteral("Val_VxWhrgId");
// Print patterns: amounts get two decimals and rates four, so a rate of 2.5 prints as "2.5000"
// before the " %" is appended.
const QString MoneyPattern = QStringLiteral("#0.00");
const QString RatePattern = QStringLiteral("#0.0000");

// An invalid date, which Figures::Date returns for a null or empty value, prints as an empty
// string instead of failing to format.
QString DateText(const QDate &date)
{
    return date.isValid() ? CFormatSettings::german().formatDate(date) : QString();
}

// A missing column and a null field both give an empty string, so a person without a birthday
// prints a blank.
QString FieldDateText(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? DateText(field->AsDate()) : QString();
}

// A column the table lacks gives an empty string.
QString FieldString(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field ? field->AsString() : QString();
}

// A separator line across the group, as the design draws one above a step's result.
QFrame *Separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// The calculation's one row in edit state, appended when there is none yet.
void EditCalculationRow(VxPersRentenberechnung &calc)
{
    if (calc.IsEditing())
        return;
    // An empty table has no row that Edit could act on, so the first row is appended instead.
    if (calc.IsEmpty())
        calc.Append();
    else
        calc.Edit();
}

} // namespace

// The order matters: the tables and the calculation exist before the data sources bind to them,
// the widgets before the signals, and the option handlers run only once all widgets exist; the
// data sources are handed to the base last.
TFrmVxPersRentenluecke::TFrmVxPersRentenluecke(QWidget *owner) : TFrmVxPersAuswBasis(owner)
{
    setWindowTitle(Caption);
    SetGermanXlsFormat(IsGermanXlsFormat());
    // BrowsePersons returns two tables: the person table, later narrowed to one id, and the lookup
    // list that fills the person box.
    std::tie(m_persons, m_lookup) = BrowsePersons();
    auto currencies = CDbTable::CreateForTable(CurrencySchema::WhrgTable, false, false);
    // Ownership moves from the unique_ptr to the Qt parent, so the currency table is deleted
    // together with the form.
    m_currencies = currencies.release();
    m_currencies->setParent(this);
    m_currencies->SelectAllColumns(true);
    // With an index currency the table holds only that currency; without one it holds all
    // currencies, and RunStep uses whichever row is current.
    const Variant indexCurrency = GetIndexCurrencyId();
    if (!Var::isNullOrEmpty(indexCurrency)) {
        m_currencies->Stmt()->SetLiteral(CurrencyIdValue, indexCurrency);
        m_currencies->Stmt()->AddCondition(CurrencySchema::WhrgId, QStringLiteral("="),
                                           CurrencyIdValue, StmtCondKind::Compare, true);
    }
    m_currencies->Reopen();
    // The calculation row is a child of the form and lives as long as the form does.
    m_calc = new VxPersRentenberechnung(this);
    // The row is input and result of the steps and never stored: the form's rights are about
    // the persons.
    ExemptFromRights(m_calc);

    auto *personSource = new CDataSource(this);
    personSource->SetDataSet(m_persons);
    auto *lookupSource = new CDataSource(this);
    lookupSource->SetDataSet(m_lookup);
    auto *currencySource = new CDataSource(this);
    currencySource->SetDataSet(m_currencies);
    auto *calcSource = new CDataSource(this);
    calcSource->SetDataSet(m_calc);
    // Typing into an edit puts the calculation row into edit state, nothing else.
    for (CDataSource *source : {personSource, lookupSource, currencySource})
        source->SetAutoEdit(false);

    // --- layout ---
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Person:"), this), 0, 0);
    cboPerson = new QComboBox(this);
    cboPerson->setObjectName(QStringLiteral("cboPerson"));
    top->addWidget(cboPerson, 0, 1, 1, 3);
    // Only fields of the calculation row can be typed into; person, lookup and currency edits are
    // read-only. The edit is returned so that it can be placed inline in a row call.
    const auto edit = [&](CDbEdit *&target, const char *name, const QString &field,
                          CDataSource *source) {
        target = new CDbEdit(this);
        target->setObjectName(QString::fromLatin1(name));
        target->SetDataSource(source);
        target->SetDataField(field);
        if (source != calcSource)
            target->Binding()->SetReadOnly(true);
        return target;
    };
    top->addWidget(new QLabel(QStringLiteral("Rentenbeginn:"), this), 1, 0);
    top->addWidget(edit(txtBeginn, "txtBeginn", Calc::Beginn, calcSource), 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Rentenende:"), this), 1, 2);
    top->addWidget(edit(txtEnde, "txtEnde", Calc::Ende, calcSource), 1, 3);
    layout->addLayout(top);

    // All step buttons share the caption "Berechnen" and differ only by object name and by the
    // handler connected below.
    const auto stepButton = [&](QPushButton *&target, const char *name) {
        target = new QPushButton(QStringLiteral("Berechnen"), this);
        target->setObjectName(QString::fromLatin1(name));
        target->setToolTip(QStringLiteral("Berechnung"));
        return target;
    };
    const auto planButton = [&](QPushButton *&target, const char *name) {
        target = new QPushButton(QStringLiteral("..."), this);
        target->setObjectName(QString::fromLatin1(name));
        target->setToolTip(QStringLiteral("Zahlungsplan anzeigen"));
        return target;
    };
    // Each group box is appended to the main layout as it is created, so the order of the group
    // calls fixes the order on screen.
    const auto group = [&](const QString &title) {
        auto *box = new QGroupBox(title, this);
        layout->addWidget(box);
        return new QGridLayout(box);
    };
    // Caption in column 0, field in column 1, and an optional widget such as the currency
    // abbreviation or a step button in column 2.
    const auto row = [](QGridLayout *grid, int r, const QString &caption, QWidget *field,
                        QWidget *beside = nullptr) {
        grid->addWidget(new QLabel(caption, grid->parentWidget()), r, 0);
        grid->addWidget(field, r, 1);
        if (beside)
            grid->addWidget(beside, r, 2);
    };

    QGridLayout *income = group(QStringLiteral("Einkommen"));
    row(income, 0, QStringLiteral("Aktuell:"),
        edit(txtEinkommenAkt, "txtEinkommenAkt", Calc::EinkommenAkt, calcSource),
        edit(txtWhrgEinkommen, "txtWhrgEinkommen", CurrencySchema::WhrgKuerzel, currencySource));
    row(income, 1, QStringLiteral("Steigerung p. a.:"),
        edit(txtEinkommenStgrg, "txtEinkommenStgrg", Calc::EinkommenStgrg, calcSource));
    // The separator spans three columns here but four in the other groups, which also use column 3
    // for a currency or a payment-plan button.
    income->addWidget(Separator(this), 2, 0, 1, 3);
    row(income, 3, QStringLiteral("Bei Renteneintritt (Kaufkraft):"),
        edit(txtEinkommen, "txtEinkommen", Calc::Einkommen, calcSource),
        stepButton(cmdEinkommen, "cmdEinkommen"));

    QGridLayout *assets = group(QStringLiteral("Vermögen"));
    row(assets, 0, QStringLiteral("Aktuell:"),
        edit(txtVermoegen, "txtVermoegen", Calc::Vermoegen, calcSource),
        stepButton(cmdVermoegen, "cmdVermoegen"));
    // The asset currency goes to column 3 because column 2 of this row already holds the step
    // button.
    assets->addWidget(
        edit(txtWhrgVermoegen, "txtWhrgVermoegen", CurrencySchema::WhrgKuerzel, currencySource), 0,
        3);
    row(assets, 1, QStringLiteral("Verzinsung (Ansparphase):"),
        edit(txtVerzinsung, "txtVerzinsung", Calc::Verzinsung, calcSource));
    assets->addWidget(Separator(this), 2, 0, 1, 4);
    row(assets, 3, QStringLiteral("Bei Renteneintritt:"),
        edit(txtVermoegenEintrittRente, "txtVermoegenEintrittRente", Calc::VermoegenEintrittRente,
             calcSource),
        stepButton(cmdVermoegenEintritt, "cmdVermoegenEintritt"));
    assets->addWidget(planButton(cmdZahlungsplanVorher, "cmdZahlungsplanVorher"), 3, 3);

    QGridLayout *result = group(QStringLiteral("Ergebnis"));
    row(result, 0, QStringLiteral("Rente p. m.:"),
        edit(txtRente, "txtRente", Calc::Rente, calcSource));
    row(result, 1, QStringLiteral("Rentensteigerung p. a.:"),
        edit(txtRenteStgrg, "txtRenteStgrg", Calc::RenteStgrg, calcSource));
    row(result, 2, QStringLiteral("Verzinsung (Rentenphase):"),
        edit(txtVerzinsungRente, "txtVerzinsungRente", Calc::VerzinsungRente, calcSource));
    result->addWidget(Separator(this), 3, 0, 1, 4);
    row(result, 4, QStringLiteral("Deckungslücke/-überschuss:"),
        edit(txtLuecke, "txtLuecke", Calc::Luecke, calcSource),
        stepButton(cmdRenteLuecke, "cmdRenteLuecke"));
    result->addWidget(planButton(cmdZahlungsplanNachher, "cmdZahlungsplanNachher"), 4, 3);
    row(result, 5, QStringLiteral("Mtl. mit Verzinsung (Ansparphase):"),
        edit(txtLueckeMtl, "txtLueckeMtl", Calc::LueckeMtl, calcSource));

    auto *options = new QGroupBox(QStringLiteral("Optionen / Einstellungen"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    // Every option box starts checked; the toggled handlers are connected only later, so this
    // first state is not reported to them.
    const auto check = [&](QCheckBox *&target, const char *name, const QString &caption) {
        target = new QCheckBox(caption, options);
        target->setObjectName(QString::fromLatin1(name));
        target->setChecked(true);
        optionsLayout->addWidget(target);
    };
    check(chkFinanzanlagen, "chkFinanzanlagen",
          QStringLiteral("Werte aus den Finanzanlagen ermitteln"));
    check(chkZinsParameter, "chkZinsParameter",
          QStringLiteral("Zinssätze aus den Parametern zur Vermögensprognose"));
    check(chkRentenAusschliessen, "chkRentenAusschliessen",
          QStringLiteral("Rentenzahlungen in den Finanzanlagen nicht berücksichtigen"));
    layout->addWidget(options);
    layout->addStretch(1);

    // Each button handler is wrapped to run inside RunGuarded with this form.
    const auto guarded = [this](auto work) { return [this, work] { RunGuarded(this, work); }; };
    connect(cmdEinkommen, &QPushButton::clicked, this, guarded([this] { cmdEinkommenClick(); }));
    connect(cmdVermoegen, &QPushButton::clicked, this, guarded([this] { cmdVermoegenClick(); }));
    connect(cmdVermoegenEintritt, &QPushButton::clicked, this,
            guarded([this] { cmdVermoegenEintrittClick(); }));
    connect(cmdRenteLuecke, &QPushButton::clicked, this,
            guarded([this] { cmdRenteLueckeClick(); }));
    connect(cmdZahlungsplanVorher, &QPushButton::clicked, this,
            guarded([this] { cmdZahlungsplanVorherClick(); }));
    connect(cmdZahlungsplanNachher, &QPushButton::clicked, this,
            guarded([this] { cmdZahlungsplanNachherClick(); }));
    // Set in code or by the user alike, as the boxes stand the rules hold.
    connect(chkFinanzanlagen, &QCheckBox::toggled, this, [this] { chkFinanzanlagenClick(); });
    connect(chkZinsParameter, &QCheckBox::toggled, this, [this] { chkZinsParameterClick(); });
    // Only a user's choice emits activated: the person table is narrowed to the chosen id and
    // reopened, so it holds that one person.
    connect(cboPerson, &QComboBox::activated, this, [this](int index) {
        RunGuarded(this, [&] {
            m_persons->ClearConditions();
            CStmt &stmt = *m_persons->Stmt();
            stmt.SetLiteral(PersonIdValue, cboPerson->itemData(index));
            AddAndCondition(stmt, PersonIdColumn, QStringLiteral("="), PersonIdValue);
            m_persons->Reopen();
        });
    });

    // The user's own choice of the rates, when the parameter says one.
    chkZinsParameter->setChecked(GetParamBool(QStringLiteral("PrmVerzRenteProg"), true));
    // The boxes were checked before their handlers were connected, and setChecked above emits
    // toggled only when the state changes, so the enabling and rate rules are applied explicitly
    // here once.
    chkFinanzanlagenClick();
    // The box is filled only now, after all widgets exist.
    FillPersonBox();

    // The person source is the form's main source; the lookup, currency and calculation sources
    // are only attached.
    SetDataSource(personSource);
    AttachDataSource(lookupSource);
    AttachDataSource(currencySource);
    AttachDataSource(calcSource);
    SetExportEnabled(true);
}

TFrmVxPersRentenluecke::~TFrmVxPersRentenluecke() = default;

// Maps the host's parameter ids 1 to 8 to fields of the calculation row; ids 7 and 8 are the two
// rates. Any other id gives an empty name, which SetParameter then skips.
QString TFrmVxPersRentenluecke::ParameterField(int parameterId)
{
    switch (parameterId) {
    case 1:
        return Calc::Beginn;
    case 2:
        return Calc::Ende;
    case 3:
        return Calc::EinkommenAkt;
    case 4:
        return Calc::EinkommenStgrg;
    case 5:
        return Calc::Rente;
    case 6:
        return Calc::RenteStgrg;
    case 7:
        return Calc::Verzinsung;
    case 8:
        return Calc::VerzinsungRente;
    default:
        return QString();
    }
}

// With "Finanzanlagen" unchecked all three options are false, whatever the other two (then
// disabled) boxes show: unchecked with both others checked gives {false, false, false}.
TFrmVxPersRentenluecke::Options TFrmVxPersRentenluecke::StepOptions() const
{
    const bool assets = chkFinanzanlagen->isChecked();
    return {assets, assets && chkZinsParameter->isChecked(),
            assets && chkRentenAusschliessen->isChecked()};
}

// --- the person ---

void TFrmVxPersRentenluecke::FillPersonBox()
{
    // Without a shown person the box is filled with id 0, so no entry is selected.
    const bool shown = m_persons->Active() && !m_persons->IsEmpty() && !m_persons->QueryMode();
    TFrmVxPersAuswBasis::FillPersonBox(*cboPerson, *m_lookup, shown ? m_persons->GetId() : 0);
}

CDbTable *TFrmVxPersRentenluecke::GetPersonTable()
{
    // The lookup list, not the table narrowed to one person, is what the base works with as the
    // person table.
    return m_lookup;
}

void TFrmVxPersRentenluecke::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::BeforeOpen(dataSet);
    // The person table is linked to the lookup list before it opens.
    if (&dataSet == m_persons)
        TFrmVxPersAuswFrame::LinkToLookupList(*m_persons, *m_lookup);
}

void TFrmVxPersRentenluecke::AfterOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::AfterOpen(dataSet);
    // The chooser or a search filters the lookup list: the box lists what it holds now.
    if (&dataSet == m_lookup && cboPerson)
        FillPersonBox();
}

void TFrmVxPersRentenluecke::AfterScroll(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::AfterScroll(dataSet);
    // Only the person table matters here, and nothing happens before the calculation row exists.
    if (&dataSet != m_persons || !m_calc)
        return;
    // With no person shown the box is cleared and the calculation keeps its person.
    if (!m_persons->Active() || m_persons->IsEmpty() || m_persons->QueryMode()) {
        cboPerson->setCurrentIndex(-1);
        return;
    }
    const int person = m_persons->GetId();
    // A person the box does not list gives index -1, which clears the selection.
    cboPerson->setCurrentIndex(cboPerson->findData(person));
    // Only another person drops what was typed: the same person shown again (the table
    // reopened) keeps the row, which would otherwise be left empty, without the defaults that
    // only a change of person loads.
    if (m_cancelOnPersonChange && m_calc->IsEditing() && person != m_calc->Person()) {
        m_calc->Cancel();
        // The rates typed for the other person went with the rest of the input.
        if (m_typedRates)
            m_typedRates = TypedRates();
    }
    // The snapshot belongs to the old person, so printing falls back to the live row until the
    // next gap step.
    if (person != m_calc->Person())
        m_calculated.reset();
    // The wait cursor is restored by the guard whenever the method is left, even by an exception
    // out of SetPerson.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    m_calc->SetPerson(person);
}

// --- the steps ---

void TFrmVxPersRentenluecke::RunStep(const std::function<void()> &step)
{
    // Each contract of every kind asks the same parameters: read once for the step.
    const VxReadScope reads;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // What is still typed in an edit is part of the input.
    CFieldBinding::UpdateRecords(m_calc);
    // Without a currency row the step runs without the calculation being given a display currency.
    if (m_currencies->Active() && !m_currencies->IsEmpty())
        m_calc->SetDisplayCurrency(
            int(Var::toInt64(m_currencies->FieldByName(CurrencySchema::WhrgId).Value())));
    // The step runs only after typed input is in the row and the currency is set.
    step();
}

void TFrmVxPersRentenluecke::cmdEinkommenClick()
{
    RunStep([this] { m_calc->CalcIncomeAtRetirement(); });
}

void TFrmVxPersRentenluecke::cmdVermoegenClick()
{
    RunStep([this] { m_calc->CalcCurrentAssets(); });
}

void TFrmVxPersRentenluecke::cmdVermoegenEintrittClick()
{
    // The options are read once before the step; the lambda captures them by reference, which
    // holds because RunStep calls it before returning.
    const Options options = StepOptions();
    RunStep([&] { m_calc->CalcAssetsAtRetirement(options.withAssets, options.useKindRates); });
}

void TFrmVxPersRentenluecke::cmdRenteLueckeClick()
{
    const Options options = StepOptions();
    RunStep([&] {
        m_calc->CalcPensionGap(options.withAssets, options.useKindRates, options.excludePensions);
    });
    // The snapshot is taken after RunStep returns; if the step throws, the previous snapshot
    // remains.
    m_calculated = CurrentFigures();
}

void TFrmVxPersRentenluecke::UpdateRateEdits()
{
    // The rate edits are locked only when both boxes are checked: with "Finanzanlagen" unchecked
    // they take input even if "ZinsParameter" is still checked.
    const bool fromParameters = chkFinanzanlagen->isChecked() && chkZinsParameter->isChecked();
    txtVerzinsung->setEnabled(!fromParameters);
    txtVerzinsungRente->setEnabled(!fromParameters);
    // Without a calculation only the enabling of the edits changes.
    if (!m_calc)
        return;
    // The steps write the rates they used into the two fields; what the user typed is kept
    // aside meanwhile and comes back into the fields with the typed rates.
    if (fromParameters && !m_typedRates) {
        CFieldBinding::UpdateRecords(m_calc);
        TypedRates typed;
        // Without a row the kept rates stay empty.
        if (m_calc->IsEditing() || !m_calc->IsEmpty()) {
            typed.savings = m_calc->FieldByName(Calc::Verzinsung).Value();
            typed.payout = m_calc->FieldByName(Calc::VerzinsungRente).Value();
        }
        m_typedRates = typed;
    } else if (!fromParameters && m_typedRates) {
        // The rates are copied before the optional is reset, since the reset destroys the stored
        // value.
        const TypedRates typed = *m_typedRates;
        m_typedRates.reset();
        // Nothing was typed and there is no row: no row is appended only to hold two empty rates.
        if (!m_calc->IsEditing() && m_calc->IsEmpty() && Var::isNullOrEmpty(typed.savings) &&
            Var::isNullOrEmpty(typed.payout))
            return;
        // The row must be in edit state before the typed rates can be written back.
        EditCalculationRow(*m_calc);
        m_calc->FieldByName(Calc::Verzinsung).SetValue(typed.savings);
        m_calc->FieldByName(Calc::VerzinsungRente).SetValue(typed.payout);
    }
}

void TFrmVxPersRentenluecke::chkFinanzanlagenClick()
{
    const bool assets = chkFinanzanlagen->isChecked();
    chkZinsParameter->setEnabled(assets);
    chkRentenAusschliessen->setEnabled(assets);
    UpdateRateEdits();
}

void TFrmVxPersRentenluecke::chkZinsParameterClick()
{
    UpdateRateEdits();
}

// --- the payment plans ---

void TFrmVxPersRentenluecke::ShowPaymentPlan(const RPersRenteZhlg &phase, CDbTable *plan)
{
    // The QPointer turns null if the dialog is destroyed together with its parent, and deleting a
    // null pointer does nothing.
    QPointer<TFrmVxPersRentenlueckeZahlungsplan> dialog =
        new TFrmVxPersRentenlueckeZahlungsplan(MainForm());
    // The guard deletes the dialog when the method ends, also if SetData or Execute throws.
    const auto free = MakeCleanupGuard([&dialog] { delete dialog.data(); });
    dialog->SetData(phase, plan);
    dialog->Execute();
}

void TFrmVxPersRentenluecke::cmdZahlungsplanVorherClick()
{
    // The plan before retirement: the calculation's phase data and its capital table for that
    // phase.
    ShowPaymentPlan(m_calc->PhaseBeforePension(), m_calc->GetCapitalBeforePension());
}

void TFrmVxPersRentenluecke::cmdZahlungsplanNachherClick()
{
    // The plan after retirement, built the same way from the phase after pension.
    ShowPaymentPlan(m_calc->PhaseAfterPension(), m_calc->GetCapitalAfterPension());
}

// --- what hosts call ---

void TFrmVxPersRentenluecke::SetParameter(int parameterId, const Variant &value)
{
    // The base handles the parameter first; the calculation row is only touched once it exists.
    TFrmVxPersAuswBasis::SetParameter(parameterId, value);
    if (!m_calc)
        return;
    // The row is put into edit state, or appended, before a field is set, even for an id without a
    // field.
    EditCalculationRow(*m_calc);
    const QString field = ParameterField(parameterId);
    if (!field.isEmpty())
        m_calc->FieldByName(field).SetValue(value);
    // A rate set while the rates come from the parameters is the one to come back.
    if (m_typedRates && parameterId == 7)
        m_typedRates->savings = value;
    // The payout rate, id 8, is kept aside in the same way as the savings rate.
    if (m_typedRates && parameterId == 8)
        m_typedRates->payout = value;
    // The calculation's LoadDefaultsOnPersonChange flag is switched off after every parameter a
    // host sets, whatever its id.
    m_calc->LoadDefaultsOnPersonChange = false;
}

void TFrmVxPersRentenluecke::GetParameterDefault(int personId, int parameterId, Variant &value)
{
    TFrmVxPersAuswBasis::GetParameterDefault(personId, parameterId, value);
    // For a person id of 0 or less only the base's default is given.
    if (!m_calc || personId <= 0)
        return;
    // SetPerson is called only for another person, so the row of the current person stays as it
    // is.
    if (personId != m_calc->Person())
        m_calc->SetPerson(personId);
    // The rates of the two phases have no default: the steps find them.
    if (parameterId < 1 || parameterId > 6)
        return;
    // Without a row the base's default stays in value; with one, the row's field value replaces
    // it.
    if (m_calc->IsEditing() || !m_calc->IsEmpty())
        value = m_calc->FieldByName(ParameterField(parameterId)).Value();
}

bool TFrmVxPersRentenluecke::CanEvaluate()
{
    return m_calc && m_calc->CanCalculate();
}

void TFrmVxPersRentenluecke::Prepare(int personId, int currencyId,
                                     const RPersAuswRelations &relations)
{
    // The currency table is narrowed to the given currency, replacing any earlier condition such
    // as the index currency.
    TFrmVxPersAuswBasis::Prepare(personId, currencyId, relations);
    CStmt &currencies = *m_currencies->Stmt();
    currencies.ClearConditions(true);
    currencies.SetLiteral(CurrencyIdValue, currencyId);
    currencies.AddCondition(CurrencySchema::WhrgId, QStringLiteral("="), CurrencyIdValue,
                            StmtCondKind::Compare, true);
    m_currencies->Reopen();
    // For a currency the table does not hold, the person is neither shown nor calculated.
    if (m_currencies->IsEmpty())
        return;
    m_persons->ClearConditions();
    CStmt &persons = *m_persons->Stmt();
    persons.SetLiteral(PersonIdValue, personId);
    AddAndCondition(persons, PersonIdColumn, QStringLiteral("="), PersonIdValue);
    {
        // While the table reopens AfterScroll must not cancel the row a host filled through
        // SetParameter; the guard sets the flag back even if Reopen throws.
        m_cancelOnPersonChange = false;
        const auto restore = MakeCleanupGuard([this] { m_cancelOnPersonChange = true; });
        m_persons->Reopen();
    }
    // The full gap step runs at once, which also takes the snapshot that printing uses.
    cmdRenteLueckeClick();
}

// --- print and sheet ---

Money TFrmVxPersRentenluecke::Figures::Value(const QString &column) const
{
    // A column the snapshot lacks gives a null value, which goes through Var::toMoney like any
    // other.
    return Var::toMoney(values.value(column));
}

QDate TFrmVxPersRentenluecke::Figures::Date(const QString &column) const
{
    const Variant value = values.value(column);
    // A null or empty value gives an invalid date, which DateText turns into an empty string.
    return Var::isNullOrEmpty(value) ? QDate() : value.toDate();
}

TFrmVxPersRentenluecke::Figures TFrmVxPersRentenluecke::CurrentFigures() const
{
    Figures figures;
    // Without a row the snapshot holds only the currency abbreviation.
    if (m_calc->IsEditing() || !m_calc->IsEmpty()) {
        for (int i = 0; i < m_calc->FieldCount(); ++i) {
            const CField *field = m_calc->Field(i);
            figures.values.insert(field->FieldName(), field->Value());
        }
    }
    figures.currency = FieldString(*m_currencies, CurrencySchema::WhrgKuerzel);
    return figures;
}

TFrmVxPersRentenluecke::Figures TFrmVxPersRentenluecke::PrintedFigures() const
{
    // The snapshot of the last gap step wins, so print and sheet show what was calculated even if
    // the edits changed since; without one the live row is used.
    return m_calculated ? *m_calculated : CurrentFigures();
}

bool TFrmVxPersRentenluecke::Printable() const
{
    // Printing needs a shown person, a calculation row and a currency row; otherwise both print
    // and export produce nothing.
    return m_persons->Active() && !m_persons->IsEmpty() && !m_persons->QueryMode() &&
           (m_calc->IsEditing() || !m_calc->IsEmpty()) && m_currencies->Active() &&
           !m_currencies->IsEmpty();
}

void TFrmVxPersRentenluecke::GetPrintXml(QString &xml)
{
    // Cleared first, so a state that cannot be printed leaves empty XML.
    xml.clear();
    if (!Printable())
        return;
    const Figures figures = PrintedFigures();
    const auto money = [&figures](const QString &column) {
        return CField::FormatNumber(Var::fromMoney(figures.Value(column)), MoneyPattern);
    };
    // Rates are printed as stored, with " %" appended and no scaling: 2.5 prints as "2.5000 %".
    const auto rate = [&figures](const QString &column) {
        return CField::FormatNumber(Var::fromMoney(figures.Value(column)), RatePattern) +
               QStringLiteral(" %");
    };
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(PrintCaption);
    // The person's name and address go under PERSON, and the figures under DATEN inside it.
    const QDomElement person = CPrintDocument::AddElement(doc.Root(), QStringLiteral("PERSON"));
    const QList<std::pair<const char *, QString>> personValues{
        {"VORNAME", FieldString(*m_persons, QStringLiteral("VxPersonVorname"))},
        {"NAME", FieldString(*m_persons, QStringLiteral("VxPersonName"))},
        {"GEBURTSDATUM", FieldDateText(*m_persons, QStringLiteral("VxPersonGebTag"))},
        {"STRASSE", FieldString(*m_persons, QStringLiteral("VxPersAdrStrasse"))},
        {"PLZ", FieldString(*m_persons, QStringLiteral("VxPersAdrPLZ"))},
        {"ORT", FieldString(*m_persons, QStringLiteral("VxPersAdrOrt"))}};
    for (const auto &[name, value] : personValues)
        CPrintDocument::AddTextElement(person, QString::fromLatin1(name), value);

    const QDomElement data = CPrintDocument::AddElement(person, QStringLiteral("DATEN"));
    // Each date gets its own element with a label and a value child named after it, so "BEGINN"
    // yields BEGINNBEZ and BEGINNWERT.
    const auto dated = [&](const char *name, const QString &label, const QString &column) {
        const QString tag = QString::fromLatin1(name);
        const QDomElement e = CPrintDocument::AddElement(data, tag);
        CPrintDocument::AddTextElement(e, tag + QStringLiteral("BEZ"), label);
        CPrintDocument::AddTextElement(e, tag + QStringLiteral("WERT"),
                                       DateText(figures.Date(column)));
    };
    dated("BEGINN", QStringLiteral("Rentenbeginn"), Calc::Beginn);
    dated("ENDE", QStringLiteral("Rentenende"), Calc::Ende);
    CPrintDocument::AddTextElement(data, QStringLiteral("WHRG"), figures.currency);
    const auto section = [&](const char *name, const QString &title) {
        const QDomElement e = CPrintDocument::AddElement(data, QString::fromLatin1(name));
        CPrintDocument::AddTextElement(e, QStringLiteral("BESCHREIBUNG"), title);
        return e;
    };
    // Every figure becomes an element holding its label in BEZEICHNUNG and its formatted value in
    // WERT.
    const auto item = [](const QDomElement &parent, const char *name, const QString &label,
                         const QString &value) {
        const QDomElement e = CPrintDocument::AddElement(parent, QString::fromLatin1(name));
        CPrintDocument::AddTextElement(e, QStringLiteral("BEZEICHNUNG"), label);
        CPrintDocument::AddTextElement(e, QStringLiteral("WERT"), value);
    };
    const QDomElement income = section("EINKOMMEN", QStringLiteral("Einkommen"));
    item(income, "EINKAKT", QStringLiteral("Aktuell"), money(Calc::EinkommenAkt));
    item(income, "EINKSTGRG", QStringLiteral("Steigerung p. a."), rate(Calc::EinkommenStgrg));
    item(income, "EINKEINTRITT", QStringLiteral("Bei Renteneintritt (Kaufkraft)"),
         money(Calc::Einkommen));
    const QDomElement assets = section("VERMOEGEN", QStringLiteral("Vermögen"));
    item(assets, "VERMSTAND", QStringLiteral("Aktuell"), money(Calc::Vermoegen));
    item(assets, "VERMVERZINSUNG", QStringLiteral("Verzinsung (Ansparphase)"),
         rate(Calc::Verzinsung));
    item(assets, "VERMEINTRITT", QStringLiteral("Bei Renteneintritt"),
         money(Calc::VermoegenEintrittRente));
    const QDomElement result = section("ERGEBNIS", QStringLiteral("Ergebnis"));
    item(result, "ERGRENTE", QStringLiteral("Rente"), money(Calc::Rente));
    item(result, "ERGRENTESTGRG", QStringLiteral("Rentensteigerung p. a."), rate(Calc::RenteStgrg));
    item(result, "ERGVERZINSUNG", QStringLiteral("Verzinsung (Rentenphase)"),
         rate(Calc::VerzinsungRente));
    item(result, "ERGLUECKE", QStringLiteral("Deckungslücke -/überschuß"), money(Calc::Luecke));
    item(result, "ERGLUECKEMTL", QStringLiteral("Mtl. bei o. g. Verzinsung (s. Verm.)"),
         money(Calc::LueckeMtl));
    xml = doc.GetXml();
}

void TFrmVxPersRentenluecke::Export(const QString &fileName)
{
    if (!Printable())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // German formats swap the separators: "#.##0,00" uses the dot for thousands and the comma for
    // decimals.
    const bool german = GermanXlsFormat();
    const QString moneyFormat = german ? QStringLiteral("#.##0,00") : QStringLiteral("#,##0.00");
    const QString rateFormat =
        german ? QStringLiteral("#.##0,0000 %") : QStringLiteral("#,##0.0000 %");
    std::unique_ptr<CSpreadsheetWriter> sheet = CreateSpreadsheetWriter();
    sheet->SetGermanFormats(german);

    const QStringList heads{QStringLiteral("Vorname"),      QStringLiteral("Name"),
                            QStringLiteral("Geburtsdatum"), QStringLiteral("Straße"),
                            QStringLiteral("PLZ"),          QStringLiteral("Ort")};
    const QStringList values{FieldString(*m_persons, QStringLiteral("VxPersonVorname")),
                             FieldString(*m_persons, QStringLiteral("VxPersonName")),
                             FieldDateText(*m_persons, QStringLiteral("VxPersonGebTag")),
                             FieldString(*m_persons, QStringLiteral("VxPersAdrStrasse")),
                             FieldString(*m_persons, QStringLiteral("VxPersAdrPLZ")),
                             FieldString(*m_persons, QStringLiteral("VxPersAdrOrt"))};
    // Sheet rows and columns count from 1: the headers fill row 1 and the person's values row 2,
    // in columns 1 to 6.
    for (int c = 0; c < heads.size(); ++c) {
        sheet->SetHeader(1, c + 1, heads[c]);
        sheet->SetText(2, c + 1, values[c]);
    }

    const auto text = [&](int row, const QString &label, const QString &value) {
        sheet->SetText(row, 1, label);
        sheet->SetText(row, 2, value);
    };
    const Figures figures = PrintedFigures();
    const auto amount = [&](int row, const QString &label, const QString &column) {
        sheet->SetText(row, 1, label);
        sheet->SetNumber(row, 2, figures.Value(column).toDouble(), moneyFormat);
    };
    const auto percent = [&](int row, const QString &label, const QString &column) {
        sheet->SetText(row, 1, label);
        // A percent format in a spreadsheet multiplies by 100, so the stored rate is divided
        // first: 2.5 becomes 0.025 and shows as 2.5000 %.
        sheet->SetNumber(row, 2, figures.Value(column).toDouble() / 100.0, rateFormat);
    };
    // The blank rows 3, 6, 9, 13, 15, 19 and 21 separate the blocks; the currency stands alone in
    // column 2 of row 7.
    text(4, QStringLiteral("Rentenbeginn"), DateText(figures.Date(Calc::Beginn)));
    text(5, QStringLiteral("Rentenende"), DateText(figures.Date(Calc::Ende)));
    sheet->SetText(7, 2, figures.currency);
    sheet->SetBoldText(8, 1, QStringLiteral("Einkommen"));
    amount(10, QStringLiteral("Aktuell"), Calc::EinkommenAkt);
    percent(11, QStringLiteral("Steigerung p. a."), Calc::EinkommenStgrg);
    amount(12, QStringLiteral("Bei Renteneintritt"), Calc::Einkommen);
    sheet->SetBoldText(14, 1, QStringLiteral("Vermögen"));
    amount(16, QStringLiteral("Aktuell"), Calc::Vermoegen);
    percent(17, QStringLiteral("Verzinsung"), Calc::Verzinsung);
    amount(18, QStringLiteral("Bei Renteneintritt"), Calc::VermoegenEintrittRente);
    sheet->SetBoldText(20, 1, QStringLiteral("Ergebnis"));
    amount(22, QStringLiteral("Rente"), Calc::Rente);
    percent(23, QStringLiteral("Rentensteigerung p. a."), Calc::RenteStgrg);
    percent(24, QStringLiteral("Verzinsung d. Vermögens"), Calc::VerzinsungRente);
    amount(25, QStringLiteral("Deckungslücke -/überschuß"), Calc::Luecke);
    amount(26, QStringLiteral("Mtl. bei o. g. Verzinsung (s. Verm.)"), Calc::LueckeMtl);
    // The sheet is written only once all cells are set; with an unprintable state the method
    // returned before creating it.
    sheet->Save(fileName);
}
