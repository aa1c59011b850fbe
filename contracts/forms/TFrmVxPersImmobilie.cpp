/*
 * Builds the real-estate form: one object with its owners' shares, the yearly income and expense
 * rows, their parameters, and the loans linked to each share. The object table is the unit master.
 * Shares, years and parameters are details keyed by the object id, while loan links are details of
 * the shares. In query mode the owner box binds to a person column; when the object opens, that
 * person becomes EXISTS sub-statements over shares and persons. Search buttons open child forms
 * whose picks are taken back in ChildFormClosed, and the print path collects the current share's
 * data for ImmoPrint.
 */
#include "contracts/forms/TFrmVxPersImmobilie.h"

#include "CCaptionPanel.h"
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
#include "assets/forms/CMasterDetailView.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxImmobilien.h"
#include "contracts/VxPersImmobilien.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/ExistsRestriction.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace RealEstateSchema;

namespace {

const QString PersonId = QStringLiteral("VxPersonId");
const QString PersonTableName = QStringLiteral("VxPerson");
const QString LoanId = QStringLiteral("VxPersKreditId");
const QString LoanBez = QStringLiteral("VxPersKreditBez");
constexpr quint8 LinkActions = DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete;

// Creates a list table owned by the given parent through QObject, so it is destroyed with the
// form. An empty sort leaves the statement without a sort.
CDbTable *listTable(const QString &name, const QString &sort, QObject *parent)
{
    CDbTable *table = CDbTable::CreateForTable(name).release();
    table->setParent(parent);
    table->SelectAllColumns();
    if (!sort.isEmpty())
        table->Stmt()->AddSort(sort);
    return table;
}

// Prefers the class registered for the person table and otherwise creates a generic table. In both
// cases ownership passes to the parent.
CDbTable *personTable(QObject *parent)
{
    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(PersonTableName);
    if (!persons)
        persons = CDbTable::CreateForTable(PersonTableName, false, false);
    CDbTable *table = persons.release();
    table->setParent(parent);
    table->SelectAllColumns(false);
    return table;
}

// True only for a non-null, open, non-empty table whose record number lies in 1..RecordCount; for
// example, RecNo 0 gives false. Callers check it before reading fields so that they never read
// from no row.
bool hasCurrentRow(const CClientDataSet *table)
{
    return table && table->Active() && !table->IsEmpty() && table->RecNo() > 0 &&
           table->RecNo() <= table->RecordCount();
}

// A missing field and a null value both give 0. Callers treat 0 as "no id" by testing for values
// greater than 0.
int intOf(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

Variant valueOf(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field ? field->Value() : Variant();
}

QString textOf(const CClientDataSet &table, const QString &column)
{
    const Variant value = valueOf(table, column);
    return Var::isNullOrEmpty(value) ? QString() : value.toString();
}

QDate dateOf(const CClientDataSet &table, const QString &column)
{
    const Variant value = valueOf(table, column);
    if (Var::isNullOrEmpty(value))
        return QDate();
    // A value that does not convert to a valid date also becomes an invalid QDate.
    const QDate date = value.toDate();
    // Day 0 of the stored dates counts as no date.
    return date.isValid() && date > QDate(1899, 12, 30) ? date : QDate();
}

// Creates a table by its registered class name and checks that it really is a T. If not, the
// unique_ptr frees it and VxError is thrown, so the constructor stops instead of keeping a table
// of the wrong type. On success the parent takes ownership when the pointer is released.
template <typename T> T *created(const QString &className, QObject *parent)
{
    std::unique_ptr<CDbTable> table = CreateDbTableByClassName(className);
    auto *typed = dynamic_cast<T *>(table.get());
    if (!typed)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(className));
    table.release()->setParent(parent);
    return typed;
}

// Runs the work with the actions granted on the table, whatever its flags say meanwhile.
template <typename Work> void withActions(CDbTable &table, quint8 actions, Work work)
{
    const quint8 rights = table.AllowedActions();
    table.SetAllowedActions(rights | actions);
    // The guard restores the previous rights even if the work throws. For example, rights of Edit
    // alone plus Insert allow an Append, and the table then returns to Edit only.
    const auto restore = MakeCleanupGuard([&table, rights] { table.SetAllowedActions(rights); });
    work();
}

} // namespace

TFrmVxPersImmobilie::TFrmVxPersImmobilie(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxPersImmobilie"));
    setWindowTitle(QStringLiteral("Immobilien"));
    resize(827, 520);
    SetScaled(true);
    SetOverviewWanted(true);
    // The two semicolon lists match position by position: five columns and their five captions.
    SetOverviewColumns(QStringLiteral("VxImmoBez;VxImmoGrundstFlaeche;VxImmoWohnflaeche;"
                                      "VxImmoVermietFlaeche;VxImmoWert"),
                       QStringLiteral("Bezeichnung;Grundstücksfläche;Wohnfläche;"
                                      "Vermietete Fläche;Akt.Wert"));
    SetCaptionField(ImmoBez);

    // The lists.
    m_person = personTable(this);
    m_persons = personTable(this);
    m_currencies = listTable(CurrencySchema::WhrgTable, CurrencySchema::WhrgKuerzel, this);
    m_kinds = listTable(ArtTable, ArtBez, this);
    m_eaKinds = listTable(EAArtTable, QString(), this);
    m_riskClasses = listTable(MasterDataSchema::RisikoTable, QString(), this);
    m_yesNo = listTable(CoreSchema::TrueFalseTable, QString(), this);
    m_scenarios = listTable(SzenTable, SzenBez, this);
    // The lists are opened now so lookups and combo boxes have rows before the object opens.
    for (CDbTable *list :
         {m_persons, m_currencies, m_kinds, m_eaKinds, m_riskClasses, m_yesNo, m_scenarios})
        list->Reopen();
    // The owners' list by the shown name, which is calculated: sorted here, the server cannot.
    m_persons->SortLocally(VxPerson::ConcatedName);

    // The objects, statement alias "t1", with the constant the person restriction of a query
    // is chosen in.
    m_object = created<VxImmobilie>(ImmoTable, this);
    // The alias must equal ObjectAlias, which RebuildObjectRestriction uses when it adds the
    // EXISTS condition to this statement.
    m_object->SetTableAlias(ObjectAlias);
    m_object->ResetStatement();
    m_object->SelectAllColumns();
    // PersonRestrict is a literal column that starts at 0. In query mode the owner box binds to
    // it, and PostQuery reads the chosen person from it.
    m_object->Stmt()
        ->AddAttribute(PersonRestrict)
        ->AddItem(StmtItemKind::Literal, QString(), Variant(0));
    m_object->LoadFieldDefs();
    m_object->AddLookupColumn(ArtBez, ImmoArtId, ArtId, ArtBez, CFieldType::Text, m_kinds, 60);
    // The second load picks up the lookup column added by the line above.
    m_object->LoadFieldDefs();

    // Owners, years and parameters come from the object itself. The link table is created
    // separately and tied to the shares through AddUnitDetail below.
    m_owners = m_object->GetOwners();
    m_owners->AddLookupColumn(OwnerName, PersImmoPersId, PersonId, VxPerson::ConcatedName,
                              CFieldType::Text, m_persons, 105);
    m_owners->AddLookupColumn(OwnUseName, PersImmoEigen, CoreSchema::TrueFalseId,
                              CoreSchema::TrueFalseDesc, CFieldType::Text, m_yesNo, 5);
    m_owners->LoadFieldDefs();
    m_years = m_object->GetIncomeExpenses();
    m_years->Stmt()->AddSort(EAJahr);
    m_params = m_object->GetIncomeExpenseParams();
    // The parameters are sorted by from, to and kind, which is the same order AfterPost restores
    // locally after a post.
    m_params->Stmt()->AddSort(ParamVon);
    m_params->Stmt()->AddSort(ParamBis);
    m_params->Stmt()->AddSort(ParamArt);
    m_params->AddLookupColumn(ParamKindName, ParamArt, EAArtId, EAArtBez, CFieldType::Text,
                              m_eaKinds, 50);
    m_params->LoadFieldDefs();
    m_links = created<VxPersImmoZuPersKredit>(ZuKrTable, this);
    // These columns have no stored value; CalcFields fills them from the linked loan. The two
    // amounts are decimals with 16 digits and 2 places.
    m_links->AddCalcColumn(LoanName, CFieldType::Text, 50);
    m_links->AddCalcColumn(LoanBank, CFieldType::Text, 70);
    m_links->AddCalcColumn(LoanAccount, CFieldType::Text, 12);
    m_links->AddCalcColumn(LoanAmount, CFieldType::Bcd, 16, 2);
    m_links->AddCalcColumn(LoanBalance, CFieldType::Bcd, 16, 2);
    m_links->LoadFieldDefs();

    // Each source has auto-edit turned off, so data controls do not start an edit on their own.
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcImmo = source(m_object, "srcImmo");
    srcPersImmo = source(m_owners, "srcPersImmo");
    srcImmoEA = source(m_years, "srcImmoEA");
    srcImmoEAParam = source(m_params, "srcImmoEAParam");
    srcPersImmoZuKr = source(m_links, "srcPersImmoZuKr");
    srcPerson = source(m_persons, "srcPerson");
    srcWhrg = source(m_currencies, "srcWhrg");
    srcImmoArt = source(m_kinds, "srcImmoArt");
    srcRisikoklasse = source(m_riskClasses, "srcRisikoklasse");
    srcImmoAfaSzenario = source(m_scenarios, "srcImmoAfaSzenario");

    // The layout.
    QWidget *content = ContentArea();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Grunddaten"), content));
    auto *data = new QWidget(content);
    auto *grid = new QGridLayout(data);
    // Binds each edit to a column of the object through srcImmo.
    const auto edit = [this](QWidget *parent, const char *name, const QString &field) {
        auto *control = new CDbEdit(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcImmo);
        control->SetDataField(field);
        return control;
    };
    // Lookup boxes on object columns: key is the stored value, shown is the list text. The Delete
    // key sets the field to null.
    const auto lookup = [this](QWidget *parent, const char *name, const QString &field,
                               CDataSource *list, const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcImmo);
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
    const auto label = [](QWidget *parent, const char *text) {
        return new QLabel(QString::fromUtf8(text), parent);
    };
    const auto pair = [](QWidget *parent, QWidget *first, QWidget *second) {
        auto *box = new QWidget(parent);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(first, 1);
        row->addWidget(second, 0);
        return box;
    };

    // Created without a data field here. bindOwnerCombo attaches it to the current share's person
    // id, and query mode later rebinds it to PersonRestrict.
    cboEigentuemer = new CDbLookupComboBox(data);
    cboEigentuemer->setObjectName(QStringLiteral("cboEigentuemer"));
    cboEigentuemer->SetListSource(srcPerson);
    cboEigentuemer->SetKeyField(PersonId);
    cboEigentuemer->SetListField(VxPerson::ConcatedName);
    bindOwnerCombo(false);
    txtBez = edit(data, "txtBez", ImmoBez);
    cboArt = lookup(data, "cboArt", ImmoArtId, srcImmoArt, ArtId, ArtBez);
    txtBaujahr = edit(data, "txtBaujahr", ImmoBaujahr);
    cboWhrg = lookup(data, "cboWhrg", ImmoWhrg, srcWhrg, CurrencySchema::WhrgId,
                     CurrencySchema::WhrgKuerzel);
    cmdWhrgSuche = button(data, "cmdWhrgSuche", QStringLiteral("..."),
                          QStringLiteral("Währung suchen/aufrufen"));
    txtKaufpreis = edit(data, "txtKaufpreis", ImmoKaufpreis);
    txtWert = edit(data, "txtWert", ImmoWert);
    cboRisikoklasse = lookup(data, "cboRisikoklasse", ImmoRisikoklasse, srcRisikoklasse,
                             MasterDataSchema::RisikoId, MasterDataSchema::RisikoBez);
    txtGrundstFlaeche = edit(data, "txtGrundstFlaeche", ImmoGrundstFlaeche);
    txtWohnflaeche = edit(data, "txtWohnflaeche", ImmoWohnflaeche);
    txtVermietFlaeche = edit(data, "txtVermietFlaeche", ImmoVermietFlaeche);
    memoBmrkg = new CDbMemo(data);
    memoBmrkg->setObjectName(QStringLiteral("memoBmrkg"));
    memoBmrkg->SetDataSource(srcImmo);
    memoBmrkg->SetDataField(ImmoBmrkg);
    // Puts a "qm" unit label to the right of an area field, leaving the field the stretch.
    const auto withUnit = [&](QWidget *control) {
        auto *box = new QWidget(data);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(control, 1);
        row->addWidget(new QLabel(QStringLiteral("qm"), box));
        return box;
    };
    grid->addWidget(label(data, "Eigentümer:"), 0, 0);
    grid->addWidget(cboEigentuemer, 0, 1);
    grid->addWidget(label(data, "Bezeichnung:"), 1, 0);
    grid->addWidget(txtBez, 1, 1);
    grid->addWidget(label(data, "Art:"), 2, 0);
    grid->addWidget(cboArt, 2, 1);
    grid->addWidget(label(data, "Baujahr:"), 3, 0);
    grid->addWidget(txtBaujahr, 3, 1);
    grid->addWidget(label(data, "Währung:"), 4, 0);
    grid->addWidget(pair(data, cboWhrg, cmdWhrgSuche), 4, 1);
    grid->addWidget(label(data, "Kauf-/Erstellungspreis:"), 5, 0);
    grid->addWidget(txtKaufpreis, 5, 1);
    grid->addWidget(label(data, "Wert:"), 6, 0);
    grid->addWidget(txtWert, 6, 1);
    grid->addWidget(label(data, "Anlagerisiko:"), 0, 2);
    grid->addWidget(cboRisikoklasse, 0, 3);
    grid->addWidget(label(data, "Grundstücksfläche:"), 1, 2);
    grid->addWidget(withUnit(txtGrundstFlaeche), 1, 3);
    grid->addWidget(label(data, "Wohnfläche:"), 2, 2);
    grid->addWidget(withUnit(txtWohnflaeche), 2, 3);
    grid->addWidget(label(data, "Vermietete Fläche:"), 3, 2);
    grid->addWidget(withUnit(txtVermietFlaeche), 3, 3);
    grid->addWidget(label(data, "Bemerkungen:"), 4, 2);
    // The memo spans rows 4 to 6 of column 3, beside the price and value rows.
    grid->addWidget(memoBmrkg, 4, 3, 3, 1);
    auto *depreciation = new QGroupBox(QStringLiteral("Abschreibung"), data);
    {
        auto *form = new QGridLayout(depreciation);
        cboSzenario =
            lookup(depreciation, "cboSzenario", ImmoAfaSzenId, srcImmoAfaSzenario, SzenId, SzenBez);
        cmdSzenSuche = button(depreciation, "cmdSzenSuche", QStringLiteral("..."),
                              QStringLiteral("Szenario suchen/aufrufen"));
        txtAfaGrundlage = edit(depreciation, "txtAfaGrundlage", ImmoAfaGrundlage);
        txtAfaBeginn = edit(depreciation, "txtAfaBeginn", ImmoAfaBeginn);
        txtAfaEnde = edit(depreciation, "txtAfaEnde", ImmoAfaEnde);
        form->addWidget(label(depreciation, "Szenario:"), 0, 0);
        form->addWidget(pair(depreciation, cboSzenario, cmdSzenSuche), 0, 1);
        form->addWidget(label(depreciation, "Bemessungsgrundlage:"), 0, 2);
        form->addWidget(txtAfaGrundlage, 0, 3);
        form->addWidget(label(depreciation, "Beginn:"), 1, 0);
        form->addWidget(txtAfaBeginn, 1, 1);
        form->addWidget(label(depreciation, "Ende:"), 1, 2);
        form->addWidget(txtAfaEnde, 1, 3);
    }
    // The depreciation group fills the whole width on row 7 below both columns of fields.
    grid->addWidget(depreciation, 7, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(data);

    pgcImmo = new QTabWidget(content);
    pgcImmo->setObjectName(QStringLiteral("pgcImmo"));
    layout->addWidget(pgcImmo, 1);
    // The detail grids are read-only. Rows change through the grid's action popup, the buttons or
    // the edit button.
    const auto detailGrid = [](QWidget *parent, const char *name, CDataSource *src) {
        auto *g = new CDbGrid(parent);
        g->setObjectName(QString::fromLatin1(name));
        g->SetDataSource(src);
        g->SetReadOnly(true);
        g->SetAdjustColumnsOnResize(true);
        return g;
    };

    auto *ownersPage = new QWidget(pgcImmo);
    {
        auto *box = new QVBoxLayout(ownersPage);
        grdImmoEigentuemer = detailGrid(ownersPage, "grdImmoEigentuemer", srcPersImmo);
        grdImmoEigentuemer->SetDBActionAutoPopup(true);
        grdImmoEigentuemer->AddColumn(OwnerName, QStringLiteral("Person"));
        grdImmoEigentuemer->AddColumn(PersImmoAnteil, QStringLiteral("Anteil"));
        grdImmoEigentuemer->AddColumn(PersImmoDatum, QStringLiteral("Erwerbsdatum"));
        grdImmoEigentuemer->AddColumn(OwnUseName, QStringLiteral("Eigennutzung"));
        // The person column cannot be typed into; only column 0 shows an edit button, which runs
        // grdImmoEigentuemerEditButtonClick to pick or open a person.
        grdImmoEigentuemer->SetColumnReadOnly(0, true);
        grdImmoEigentuemer->SetEditButtonRule([](int column) { return column == 0; });
        box->addWidget(grdImmoEigentuemer, 1);
    }
    pgcImmo->addTab(ownersPage, QStringLiteral("Eigentümer"));

    auto *yearsPage = new QWidget(pgcImmo);
    {
        auto *box = new QHBoxLayout(yearsPage);
        auto *values = new QGroupBox(QStringLiteral("Werte"), yearsPage);
        auto *valuesBox = new QVBoxLayout(values);
        cmdImmoEAAkt = button(values, "cmdImmoEAAkt", QStringLiteral("Generieren / Aktualisieren"),
                              QStringLiteral("Generieren / Aktualisieren"));
        grdImmoEA = detailGrid(values, "grdImmoEA", srcImmoEA);
        grdImmoEA->SetDBActionAutoPopup(true);
        grdImmoEA->AddColumn(EAJahr, QStringLiteral("Jahr"));
        grdImmoEA->AddColumn(EAMiete, QStringLiteral("Mieteinnahmen"));
        grdImmoEA->AddColumn(EAKosten, QStringLiteral("Ausgaben"));
        grdImmoEA->AddColumn(EAAfa, QStringLiteral("Afa"));
        valuesBox->addWidget(cmdImmoEAAkt, 0, Qt::AlignLeft);
        valuesBox->addWidget(grdImmoEA, 1);
        auto *params = new QGroupBox(QStringLiteral("Parameter"), yearsPage);
        auto *paramsBox = new QVBoxLayout(params);
        grdImmoEAParam = detailGrid(params, "grdImmoEAParam", srcImmoEAParam);
        grdImmoEAParam->SetDBActionAutoPopup(true);
        grdImmoEAParam->AddColumn(ParamVon, QStringLiteral("Von"));
        grdImmoEAParam->AddColumn(ParamBis, QStringLiteral("Bis"));
        grdImmoEAParam->AddColumn(ParamKindName, QStringLiteral("Art"));
        grdImmoEAParam->AddColumn(ParamWert, QStringLiteral("Wert"));
        grdImmoEAParam->AddColumn(ParamStgrg, QStringLiteral("Erhöhung"));
        paramsBox->addWidget(grdImmoEAParam, 1);
        box->addWidget(values, 1);
        box->addWidget(params, 1);
    }
    pgcImmo->addTab(yearsPage, QStringLiteral("Einnahmen/Ausgaben"));

    auto *loansPage = new QWidget(pgcImmo);
    {
        auto *box = new QVBoxLayout(loansPage);
        auto *bar = new QHBoxLayout;
        tbtnKreditZufuegen =
            button(loansPage, "tbtnKreditZufuegen", QStringLiteral("Kredit hinzufügen"),
                   QStringLiteral("Kredit hinzufügen"));
        tbtnKreditEntf = new CDbToolButton(cDbDelete, srcPersImmoZuKr, loansPage);
        tbtnKreditEntf->setObjectName(QStringLiteral("tbtnKreditEntf"));
        tbtnKreditEntf->setText(QStringLiteral("Kredit entfernen"));
        tbtnKreditEntf->setToolTip(QStringLiteral("Kredit entfernen"));
        tbtnKreditAnz = button(loansPage, "tbtnKreditAnz", QStringLiteral("Kredit anzeigen"),
                               QStringLiteral("Kredit anzeigen"));
        bar->addWidget(tbtnKreditZufuegen);
        bar->addWidget(tbtnKreditEntf);
        bar->addWidget(tbtnKreditAnz);
        bar->addStretch(1);
        grdVxPersImmoKredite = new CMasterDetailView(loansPage);
        grdVxPersImmoKredite->setObjectName(QStringLiteral("grdVxPersImmoKredite"));
        // The loans have columns of their own: their captions head them under each share.
        grdVxPersImmoKredite->Model()->SetDetailHeadings(true);
        // Level 0 rows are shares keyed by PersImmoId. Level 1 rows are their links, grouped by
        // ZuKrPersImmoId and keyed by ZuKrId; the button logic tests for level 1.
        grdVxPersImmoKredite->Model()->SetMaster(m_owners, PersImmoId,
                                                 {{OwnerName, QStringLiteral("Person")}});
        grdVxPersImmoKredite->Model()->SetDetail(m_links, ZuKrPersImmoId, ZuKrId,
                                                 {{LoanName, QStringLiteral("Bezeichnung")},
                                                  {LoanBank, QStringLiteral("Bank")},
                                                  {LoanAccount, QStringLiteral("Konto")},
                                                  {LoanAmount, QStringLiteral("Betrag")},
                                                  {LoanBalance, QStringLiteral("Stand")}});
        // Sets the delete right for the node that is about to receive focus. It always returns
        // true, so focus is never refused.
        grdVxPersImmoKredite->BeforeFocus = [this](const QModelIndex &node) {
            return grdVxPersImmoKrediteBeforeFocusNode(node);
        };
        grdVxPersImmoKredite->FocusChanged = [this](const QModelIndex &, const QModelIndex &) {
            updateLoanButtons();
        };
        box->addLayout(bar);
        box->addWidget(grdVxPersImmoKredite, 1);
    }
    pgcImmo->addTab(loansPage, QStringLiteral("Kredite"));
    pgcImmo->setCurrentIndex(PageOwners);

    // The handlers.
    connect(srcImmo, &CDataSource::stateChanged, this, &TFrmVxPersImmobilie::srcImmoStateChange);
    connect(srcImmo, &CDataSource::recordChanged, this, &TFrmVxPersImmobilie::srcImmoStateChange);
    connect(srcPersImmo, &CDataSource::stateChanged, this,
            &TFrmVxPersImmobilie::srcPersImmoStateChange);
    connect(srcPersImmo, &CDataSource::recordChanged, this,
            &TFrmVxPersImmobilie::srcPersImmoStateChange);
    connect(srcPersImmo, &CDataSource::dataChanged, this,
            &TFrmVxPersImmobilie::srcPersImmoStateChange);
    // Each click runs inside RunGuarded, so an exception from a handler goes to that error
    // boundary instead of leaving the signal.
    const auto guarded = [this](QAbstractButton *control, void (TFrmVxPersImmobilie::*slot)()) {
        connect(control, &QAbstractButton::clicked, this,
                [this, slot] { RunGuarded(this, [this, slot] { (this->*slot)(); }); });
    };
    guarded(cmdWhrgSuche, &TFrmVxPersImmobilie::cmdWhrgSucheClick);
    guarded(cmdSzenSuche, &TFrmVxPersImmobilie::cmdSzenSucheClick);
    guarded(tbtnKreditZufuegen, &TFrmVxPersImmobilie::tbtnKreditZufuegenClick);
    guarded(tbtnKreditAnz, &TFrmVxPersImmobilie::tbtnKreditAnzClick);
    guarded(cmdImmoEAAkt, &TFrmVxPersImmobilie::cmdImmoEAAktClick);
    connect(grdImmoEigentuemer, &CDbGrid::editButtonClick, this,
            [this](int) { RunGuarded(this, [this] { grdImmoEigentuemerEditButtonClick(); }); });

    SetDataSource(srcImmo);
    for (CDataSource *detail : {srcPersImmo, srcImmoEA, srcImmoEAParam, srcPersImmoZuKr})
        AttachDataSource(detail);
    // The object is the unit master. The links take m_owners as their master and follow the share
    // id, while the other details follow the object id.
    SetUnitMaster(m_object, srcImmo);
    AddUnitDetail(m_owners, nullptr, PersImmoImmoId, ImmoId, grdImmoEigentuemer);
    AddUnitDetail(m_years, nullptr, EAImmoId, ImmoId, grdImmoEA);
    AddUnitDetail(m_links, m_owners, ZuKrPersImmoId, PersImmoId);
    AddUnitDetail(m_params, nullptr, ParamImmoId, ImmoId, grdImmoEAParam);
    // Sets the initial enablement before any data has been opened.
    srcImmoStateChange();
}

TFrmVxPersImmobilie::~TFrmVxPersImmobilie()
{
    // The flag stops ChildFormClosed, if it runs during teardown, from taking picks or scheduling
    // focus.
    m_destroying = true;
}

// --- state -------------------------------------------------------------------------------------

bool TFrmVxPersImmobilie::Standalone() const
{
    // There is no caller, or a caller that is not the container class; the names are compared
    // case-insensitively.
    const TFrmBase *caller = CallerForm();
    return !caller || caller->ClassName().compare(ContainerFormClass, Qt::CaseInsensitive) != 0;
}

int TFrmVxPersImmobilie::PersonForNewShares() const
{
    // Inside the container, or after a query restricted the person, the form's own person table
    // decides. Otherwise the owner list's current row decides. The result is 0 when the table has
    // no current row, and then new shares get no person.
    const CDbTable *persons = !Standalone() || m_personRestricted ? m_person : m_persons;
    return hasCurrentRow(persons) ? intOf(*persons, PersonId) : 0;
}

bool TFrmVxPersImmobilie::ObjectEditing() const
{
    return m_object->Active() && m_object->IsEditing();
}

bool TFrmVxPersImmobilie::HasShares() const
{
    return m_owners->Active() && !m_owners->IsEmpty();
}

// Insert and Edit are granted only to the extent RightFlags holds them. For example, RightFlags
// with Edit alone gives Edit and keeps the add button disabled. Delete is settled afterwards by
// updateLoanButtons.
void TFrmVxPersImmobilie::setLinkRights(bool allowed)
{
    m_linksEditable = allowed;
    const quint8 rights = m_links->AllowedActions();
    constexpr quint8 insertEdit = DbTableAction::Insert | DbTableAction::Edit;
    m_links->SetAllowedActions(allowed ? quint8(rights | (RightFlags() & insertEdit))
                                       : quint8(rights & ~insertEdit));
    tbtnKreditZufuegen->setEnabled(allowed && (RightFlags() & DbTableAction::Insert));
    updateLoanButtons();
}

// A link can be removed only while the unit is edited and a loan row has the focus.
void TFrmVxPersImmobilie::updateLoanButtons()
{
    // Level 1 is a loan link, and the link table must also have a current row.
    const bool onLoan = grdVxPersImmoKredite->FocusedLevel() == 1 && hasCurrentRow(m_links);
    const quint8 rights = m_links->AllowedActions();
    m_links->SetAllowedActions(onLoan && m_linksEditable
                                   ? quint8(rights | (RightFlags() & DbTableAction::Delete))
                                   : quint8(rights & ~DbTableAction::Delete));
    tbtnKreditAnz->setEnabled(onLoan);
    // The delete button re-reads its state after the rights above have changed.
    tbtnKreditEntf->UpdateState();
}

void TFrmVxPersImmobilie::srcImmoStateChange()
{
    // Links become editable only while an object is being edited outside query mode and has at
    // least one share. The person column is writable only in query mode. The owner box is enabled
    // outside editing and in query mode, and the generate button is disabled in query mode.
    const bool editing = ObjectEditing();
    const bool query = m_object->QueryMode();
    UpdateUnitGrids();
    setLinkRights(editing && !query && HasShares());
    if (CField *restrict = m_object->FindField(PersonRestrict))
        restrict->SetReadOnly(!query);
    cboEigentuemer->setEnabled(!editing || query);
    cmdImmoEAAkt->setEnabled(!query);
}

void TFrmVxPersImmobilie::srcPersImmoStateChange()
{
    // Recomputed for every share change because adding or removing the first share changes
    // HasShares.
    setLinkRights(ObjectEditing() && HasShares());
    // The owner box shows the current share's person, and the person list stands on it: the
    // loans offered and a standalone form's new shares go to that person.
    const int owner = hasCurrentRow(m_owners) ? intOf(*m_owners, PersImmoPersId) : 0;
    // Moves only when the box lists m_persons rather than the query's m_person, and only when the
    // person differs, so the list is not relocated without need.
    if (owner > 0 && srcPerson->DataSet() == m_persons && m_persons->Active() &&
        intOf(*m_persons, PersonId) != owner)
        m_persons->Locate(PersonId, owner);
}

bool TFrmVxPersImmobilie::grdVxPersImmoKrediteBeforeFocusNode(const QModelIndex &node)
{
    // Uses the node that is about to receive focus, because FocusedLevel still reports the old
    // node at this point.
    const bool onLoan = grdVxPersImmoKredite->Model()->Level(node) == 1;
    const quint8 rights = m_links->AllowedActions();
    m_links->SetAllowedActions(onLoan && m_linksEditable
                                   ? quint8(rights | (RightFlags() & DbTableAction::Delete))
                                   : quint8(rights & ~DbTableAction::Delete));
    tbtnKreditAnz->setEnabled(onLoan);
    return true;
}

// In query mode the box edits the object's PersonRestrict column; otherwise it edits the current
// share's person id.
void TFrmVxPersImmobilie::bindOwnerCombo(bool query)
{
    if (query) {
        cboEigentuemer->SetDataSource(srcImmo);
        cboEigentuemer->SetDataField(PersonRestrict);
    } else {
        cboEigentuemer->SetDataSource(srcPersImmo);
        cboEigentuemer->SetDataField(PersImmoPersId);
    }
}

// --- the statements ----------------------------------------------------------------------------

void TFrmVxPersImmobilie::RebuildObjectRestriction()
{
    // The shares of a person the form's person table selects, related to the object.
    std::unique_ptr<CStmt> shares = m_owners->Stmt()->Copy();
    // The shares statement is copied, stripped of conditions and sort, moved to SharesAlias and
    // reduced to the object id. This builds the chain: object, then a share with that object id,
    // then that share's person in m_person's statement.
    shares->ClearConditions(true);
    shares->ClearSort();
    shares->SetTable(PersImmoTable, SharesAlias);
    shares->RenameTableAlias(m_owners->TableAlias(), SharesAlias);
    KeepOnlyColumns(*shares, {PersImmoImmoId});
    AddExistsRestriction(*shares, SharesAlias, PersImmoPersId, *m_person->Stmt(),
                         m_person->TableAlias(), PersonId, PersonStmtName);
    // Called from BeforeOpen, so the condition uses m_person's statement as it stands when the
    // object opens.
    AddExistsRestriction(*m_object->Stmt(), ObjectAlias, ImmoId, *shares, SharesAlias,
                         PersImmoImmoId, SharesStmtName);
}

void TFrmVxPersImmobilie::RestrictLoanLinks()
{
    // Loads only the links of the shares that are open, using an IN list of their ids; shares 5
    // and 7, for example, give IN (5, 7). With no shares the condition is "= 0", which keeps only
    // links with share id 0.
    CStmt &stmt = *m_links->Stmt();
    m_links->ClearConditions();
    if (!stmt.FindAttribute(ZuKrPersImmoId))
        stmt.AddAttribute(ZuKrPersImmoId, true)
            ->AddItem(StmtItemKind::Column, m_links->TableAlias(), ZuKrPersImmoId);
    QVariantList ids;
    if (m_owners->Active()) {
        const Variant values = m_owners->GetFieldValues(PersImmoId);
        if (Var::isArray(values))
            for (const QVariant &id : values.toList())
                if (!Var::isNullOrEmpty(id))
                    ids << id;
    }
    // The previous id list is removed so the new one replaces it.
    stmt.RemoveAttribute(ShareIdsLiteral);
    if (ids.isEmpty()) {
        stmt.SetLiteral(ShareIdsLiteral, 0);
        stmt.AddCondition(ZuKrPersImmoId, QStringLiteral("="), ShareIdsLiteral);
    } else {
        CStmtAttribute *list = stmt.AddAttribute(ShareIdsLiteral, true);
        list->AddItem(StmtItemKind::OpenBracket, QString());
        list->AddItem(StmtItemKind::Literal, QString(), Variant(ids));
        list->AddItem(StmtItemKind::CloseBracket, QString());
        stmt.AddCondition(ZuKrPersImmoId, QStringLiteral("IN"), ShareIdsLiteral);
    }
    // Sorting by share keeps each share's links together for the master-detail view.
    stmt.ClearSort();
    stmt.AddSort(ZuKrPersImmoId);
    m_links->Reopen();
    // The tree is rebuilt from the reopened rows, and the buttons are updated because the focused
    // row may have changed.
    grdVxPersImmoKredite->Model()->Rebuild();
    updateLoanButtons();
}

// --- data-set events ---------------------------------------------------------------------------

void TFrmVxPersImmobilie::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::BeforeOpen(dataSet);
    // The restriction is rebuilt just before the object opens, so a person restriction set by
    // PostQuery takes effect on this open.
    if (&dataSet == m_object)
        RebuildObjectRestriction();
}

void TFrmVxPersImmobilie::AfterOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterOpen(dataSet);
    // The links of an edited unit stay as they are until it is saved or discarded.
    if (&dataSet == m_owners && !m_links->InTransaction())
        RestrictLoanLinks();
}

void TFrmVxPersImmobilie::UnitDetailJoined(CDbTable &detail, bool masterInserted)
{
    TFrmVxPersAssetBasis::UnitDetailJoined(detail, masterInserted);
    // Runs only for the shares of a newly inserted object, and only when a person for new shares
    // is known.
    if (&detail != m_owners || !masterInserted || PersonForNewShares() <= 0)
        return;
    // A new object belongs to the person for new shares at once, wholly.
    withActions(*m_owners, DbTableAction::Insert, [this] {
        m_owners->Append();
        // 100 gives the whole object to that single person.
        m_owners->SetShare(100);
        m_owners->Post();
    });
}

void TFrmVxPersImmobilie::AfterInsert(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterInsert(dataSet);
    // Query-mode inserts of shares get no person filled in, so the example row stays empty.
    if (&dataSet == m_owners && !m_object->QueryMode()) {
        if (const int person = PersonForNewShares(); person > 0)
            m_owners->SetPersonId(person);
    } else if (&dataSet == m_links) {
        // The share the loans page has focused, or the owners' current one.
        if (hasCurrentRow(m_owners))
            m_links->SetShareId(m_owners->GetId());
    }
}

void TFrmVxPersImmobilie::AfterPost(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterPost(dataSet);
    // Internal row updates are skipped. After a user's post, the years are re-sorted by year and
    // the cursor follows the posted row by id. For example, 2019 posted after 2021 moves before
    // 2021 and stays current.
    if (&dataSet == m_years && !m_years->InternalRowUpdate()) {
        const int id = m_years->GetId();
        m_years->SortLocally(EAJahr);
        m_years->Locate(EAId, id);
    } else if (&dataSet == m_params) {
        const int id = m_params->GetId();
        // The parameters are re-sorted by the statement's three keys, and the cursor is kept on
        // the posted row.
        m_params->SortLocally(Variant(QVariantList{ParamVon, ParamBis, ParamArt}));
        m_params->Locate(ParamId, id);
    }
}

void TFrmVxPersImmobilie::UnitCommitted()
{
    TFrmVxPersAssetBasis::UnitCommitted();
    // After saving, the links are reloaded for the saved shares; the AfterOpen rule held this back
    // until now.
    RestrictLoanLinks();
}

void TFrmVxPersImmobilie::CalcFields(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::CalcFields(dataSet);
    // Calculated values are filled only for links not being edited. When the loan is missing,
    // closed or empty, the columns are left as they are.
    if (&dataSet != m_links || m_links->IsEditing())
        return;
    VxPersKredit *loan = m_links->GetLoan();
    if (!loan || !loan->Active() || loan->IsEmpty())
        return;
    SetFieldByName(*m_links, LoanName, loan->GetLoanDescription());
    if (VxPersKreditKto *account = loan->GetAccount();
        account && account->Active() && !account->IsEmpty()) {
        SetFieldByName(*m_links, LoanBank, account->GetBankName());
        SetFieldByName(*m_links, LoanAccount, account->GetAccountNumber());
    }
    Money invested = loan->GetInvestedAmount();
    Money balance = loan->GetCurrentValue();
    // The amounts are converted from the index currency into the object's currency at today's
    // date. Without a currency on the object they are used as the loan gives them.
    if (hasCurrentRow(m_object) && m_object->GetCurrencyId() > 0) {
        if (VxWhrg *currency = m_object->GetCurrency();
            currency && currency->Active() && !currency->IsEmpty()) {
            const QDate today = Clock::Today();
            invested = currency->FromIndexCurrency(today, invested);
            balance = currency->FromIndexCurrency(today, balance);
        }
    }
    SetFieldByName(*m_links, LoanAmount, Var::fromMoney(invested));
    SetFieldByName(*m_links, LoanBalance, Var::fromMoney(balance));
}

// --- query by example --------------------------------------------------------------------------

void TFrmVxPersImmobilie::InitQuery(CDbTable &table)
{
    // For the object's query only: the owner box switches to the person column, and inside the
    // container the person list becomes the form's own person table.
    TFrmVxPersAssetBasis::InitQuery(table);
    if (&table != m_object)
        return;
    bindOwnerCombo(true);
    if (!Standalone())
        srcPerson->SetDataSet(m_person);
}

void TFrmVxPersImmobilie::PostQuery(CDbTable &table)
{
    TFrmVxPersAssetBasis::PostQuery(table);
    if (&table != m_object)
        return;
    // The person chosen is no column of the objects: it restricts the form's person, and the
    // objects follow through their sub-statements when they open.
    CField *restrict = m_object->FindField(PersonRestrict);
    // The value is read before the field is cleared; after the clear the chosen person would be
    // lost.
    const int person = restrict && !restrict->IsNull() ? restrict->AsInteger() : 0;
    if (restrict)
        m_object->SetFieldValueQuiet(*restrict, Variant());
    // Inside the container the container's person restriction is left untouched.
    if (!Standalone())
        return;
    // The restriction is replaced, not added to. For example, person 42 reopens m_person on
    // VxPersonId = 42 and marks it restricted, so new shares get person 42; no person leaves
    // m_person unrestricted.
    m_person->ClearConditions();
    m_personRestricted = person > 0;
    if (m_personRestricted)
        RestrictAndReopen(m_person, PersonId, person);
}

void TFrmVxPersImmobilie::AfterPostQuery(CDbTable &table)
{
    TFrmVxPersAssetBasis::AfterPostQuery(table);
    if (&table != m_object)
        return;
    // Undoes InitQuery's rebinding and refreshes the enablement that query mode changed.
    srcPerson->SetDataSet(m_persons);
    bindOwnerCombo(false);
    srcImmoStateChange();
}

void TFrmVxPersImmobilie::AfterCancelQuery(CDbTable &table)
{
    TFrmVxPersAssetBasis::AfterCancelQuery(table);
    if (&table != m_object)
        return;
    // Cancelling a query undoes the same rebinding as finishing one.
    srcPerson->SetDataSet(m_persons);
    bindOwnerCombo(false);
    srcImmoStateChange();
}

// --- handlers ----------------------------------------------------------------------------------

void TFrmVxPersImmobilie::grdImmoEigentuemerEditButtonClick()
{
    // Outside editing, or in query mode, the button opens the person form on the share's person.
    // While the object is being edited, it picks a person for the current share instead.
    if (!ObjectEditing() || m_object->QueryMode()) {
        if (!hasCurrentRow(m_owners))
            return;
        const int personId = intOf(*m_owners, PersImmoPersId);
        if (personId <= 0)
            return;
        TFrmBase *form = OpenForm(PersonFormClass);
        if (!form || !form->CurrentSource())
            return;
        if (auto *persons = qobject_cast<CDbTable *>(form->CurrentSource()->DataSet())) {
            // The person form's table is restricted through a named literal and reopened, so it
            // shows only this person.
            const QString literal = QStringLiteral("Val_PersonId_Parent");
            CStmt &stmt = *persons->Stmt();
            stmt.ClearConditions(false);
            stmt.SetLiteral(literal, personId);
            stmt.AddCondition(PersonId, QStringLiteral("="), literal);
            persons->Reopen();
        }
        return;
    }
    // With no share, one is appended; otherwise the current share is put into edit before the
    // search opens.
    if (m_owners->IsEmpty())
        m_owners->Append();
    else if (!m_owners->IsEditing())
        m_owners->Edit();
    const std::optional<int> person = TFrmVxPersonSuchen::PickPerson();
    // Nothing is set when the search is cancelled, returns a non-positive id, or the share has
    // left edit in the meantime.
    if (!person || *person <= 0 || !m_owners->IsEditing())
        return;
    // The owner column looks the name up in the person list.
    if (!m_persons->Locate(PersonId, *person)) {
        // A person not found in the list is sought again after a reopen. The in-memory sort is
        // redone because the name order is kept locally, not by the server.
        m_persons->Reopen();
        m_persons->SortAgainInMemory();
        m_persons->Locate(PersonId, *person);
    }
    m_owners->SetPersonId(*person);
}

void TFrmVxPersImmobilie::cmdWhrgSucheClick()
{
    // Only one currency form is kept, and it is reused while open. ChildFormClosed clears the
    // pointer when it closes.
    if (!m_currencyForm) {
        m_currencyForm = OpenForm(CurrencyFormClass);
        if (!m_currencyForm)
            return;
    }
    CDataSource *current = m_currencyForm->CurrentSource();
    auto *currencies = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    // A newly inserted object counts as having a row even though the table is still empty.
    const bool hasRow = m_object->Active() && (!m_object->IsEmpty() || ObjectEditing());
    if (currencies && hasRow && m_object->GetCurrencyId() > 0)
        RestrictAndReopen(currencies, CurrencySchema::WhrgId, m_object->GetCurrencyId());
    m_currencyForm->BringToFront();
}

void TFrmVxPersImmobilie::cmdSzenSucheClick()
{
    if (!m_scenarioForm) {
        m_scenarioForm = OpenForm(ScenarioFormClass);
        if (!m_scenarioForm)
            return;
    }
    CDataSource *current = m_scenarioForm->CurrentSource();
    auto *scenarios = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    const bool hasRow = m_object->Active() && (!m_object->IsEmpty() || ObjectEditing());
    // The scenario form shows only the object's scenario, using a named literal in its statement.
    if (scenarios && hasRow && m_object->GetDepreciationScenarioId() > 0) {
        CStmt &stmt = *scenarios->Stmt();
        stmt.ClearConditions(false);
        const QString literal = QStringLiteral("Val_VxAfaSzenId");
        stmt.SetLiteral(literal, m_object->GetDepreciationScenarioId());
        stmt.AddCondition(SzenId, QStringLiteral("="), literal);
        scenarios->Reopen();
    }
    m_scenarioForm->BringToFront();
}

void TFrmVxPersImmobilie::tbtnKreditZufuegenClick()
{
    // m_addLoan tells ShowLoans and ChildFormClosed whether the loan form was opened to add a link
    // or to view one.
    m_addLoan = true;
    ShowLoans();
}

void TFrmVxPersImmobilie::tbtnKreditAnzClick()
{
    m_addLoan = false;
    ShowLoans();
}

void TFrmVxPersImmobilie::ShowLoans()
{
    // A current person is needed, and viewing also needs at least one link.
    if (!m_persons->Active() || m_persons->IsEmpty())
        return;
    const bool hasLinks = m_links->Active() && !m_links->IsEmpty();
    if (!m_addLoan && !hasLinks)
        return;
    if (!m_loanForm) {
        m_loanForm = OpenForm(LoanFormClass);
        if (!m_loanForm)
            return;
    }
    auto *loanForm = qobject_cast<TFrmVxPersAssetBasis *>(m_loanForm.data());
    if (!loanForm)
        return;
    // When viewing with a current link, that link's loan is passed. Adding, or having no current
    // link, passes 0, and the loan list is then reopened.
    const int loanId = !m_addLoan && hasCurrentRow(m_links) ? m_links->GetLoanId() : 0;
    // The person list stands on the current share's person, as kept by srcPersImmoStateChange.
    loanForm->ShowPersonContracts(intOf(*m_persons, PersonId), loanId);
    if (loanId <= 0) {
        CDataSource *current = loanForm->CurrentSource();
        if (auto *loans = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr)
            loans->Reopen();
    }
    loanForm->BringToFront();
}

void TFrmVxPersImmobilie::cmdImmoEAAktClick()
{
    // A new object is not among the stored rows: the person's first one leaves them empty.
    if (!m_object->Active() || (m_object->IsEmpty() && !ObjectEditing()))
        return;
    // A parameter row still being edited is posted first so the generation works with it.
    if (m_params->Active() && m_params->IsEditing())
        m_params->Post();
    // Returns the numbers of the parameter rows that were left out. ParamRowDescription uses them
    // as record indexes.
    const QList<int> leftOut = m_object->GenerateIncomeExpenses();
    m_years->SortLocally(EAJahr);
    m_years->First();
    if (leftOut.isEmpty())
        return;
    // An open-ended rent gives no yearly row, and then no rent in any evaluation: say which
    // rows were left out rather than let the click pass in silence.
    QStringList rows;
    for (int row : leftOut)
        rows << ParamRowDescription(row);
    // One row uses the singular text and several use the plural text, with one row description per
    // line.
    QMessageBox::information(
        this, QGuiApplication::applicationDisplayName(),
        (rows.size() == 1 ? ParamLeftOutText : ParamsLeftOutText).arg(rows.join(u'\n')),
        QMessageBox::Ok);
}

// Builds one line per left-out parameter row. For example, kind "Miete", from 2020, an empty
// to-year and 1200 give the quoted kind, "2020", "leer" and 1200 formatted with grouping and two
// decimals. A missing column or a year of 0 or less also shows "leer".
QString TFrmVxPersImmobilie::ParamRowDescription(int row) const
{
    const auto value = [&](const QString &column) {
        const int field = m_params->FieldIndex(column);
        return field >= 0 ? m_params->RecordValue(row, field) : Var::null();
    };
    const auto year = [&](const QString &column) {
        const Variant v = value(column);
        const qint64 number = Var::isNullOrEmpty(v) ? 0 : Var::toInt64(v);
        return number > 0 ? QString::number(number) : QStringLiteral("leer");
    };
    const Variant kind = value(ParamArt);
    const Variant kindName =
        Var::isNullOrEmpty(kind) ? Var::null() : m_eaKinds->Lookup(EAArtId, kind, EAArtBez);
    const Variant amount = value(ParamWert);
    const QString named = Var::isNullOrEmpty(kindName) ? QString() : kindName.toString();
    return ParamRowText.arg(named.isEmpty() ? QStringLiteral("Art leer") : u'„' + named + u'“',
                            year(ParamVon), year(ParamBis),
                            Var::isNullOrEmpty(amount)
                                ? QStringLiteral("leer")
                                : CField::FormatNumber(amount, QStringLiteral("#,##0.00")));
}

void TFrmVxPersImmobilie::takePick(CDbTable *picked, const QString &key, CDbTable *list,
                                   const QString &column)
{
    const int id = intOf(*picked, key);
    // A non-positive id, or the id already stored, leaves the object unchanged.
    if (id <= 0 || id == intOf(*m_object, column))
        return;
    // The list is reopened before the field is set, so the lookup list has current rows when the
    // value changes.
    list->Reopen();
    SetFieldByName(*m_object, column, id);
}

void TFrmVxPersImmobilie::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmVxPersAssetBasis::ChildFormClosed(child, reason);
    if (!child)
        return;
    CDataSource *current = child->CurrentSource();
    auto *table = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    // A close reason of 1 with a current row in the child's table counts as a choice, but never
    // while this form is being destroyed. Picks are written only while the object is being edited
    // outside query mode.
    const bool chosen = !m_destroying && reason == 1 && hasCurrentRow(table);
    const bool editable = ObjectEditing() && !m_object->QueryMode();
    if (child == m_currencyForm) {
        if (chosen && editable)
            takePick(table, CurrencySchema::WhrgId, m_currencies, ImmoWhrg);
        m_currencyForm = nullptr;
    } else if (child == m_scenarioForm) {
        if (chosen && editable)
            takePick(table, SzenId, m_scenarios, ImmoAfaSzenId);
        m_scenarioForm = nullptr;
    } else if (child == m_loanForm) {
        // A link is added only in add mode and only when at least one share exists. AfterInsert
        // fills in the current share.
        if (chosen && m_addLoan && HasShares()) {
            const int loanId = intOf(*table, LoanId);
            const Variant linked =
                m_links->Active() ? m_links->GetFieldValues(ZuKrPersKrId) : Variant();
            bool already = false;
            // m_links holds the links of all shares, so a loan already linked to any share is not
            // offered again. For example, with loans 3 and 8 linked, picking 8 asks nothing.
            if (Var::isArray(linked))
                for (const QVariant &id : linked.toList())
                    already = already || (!Var::isNullOrEmpty(id) && Var::toInt64(id) == loanId);
            if (loanId > 0 && !already &&
                QMessageBox::question(this, QGuiApplication::applicationDisplayName(),
                                      LoanQuestion.arg(textOf(*table, LoanBez)),
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
                // A link row still being edited is discarded before the new one is appended.
                if (m_links->IsEditing())
                    m_links->Cancel();
                withActions(*m_links, DbTableAction::Insert, [this, loanId] {
                    m_links->Append();
                    m_links->SetLoanId(loanId);
                    m_links->Post();
                });
                grdVxPersImmoKredite->Model()->Rebuild();
                updateLoanButtons();
            }
        }
        // The user goes on in the loans that asked for the loan. The workspace would give the
        // focus to the first field of the window (in the container: its person panel, where
        // the container's keys do not act, so Ctrl+S would not save the link). Given once the
        // loan form's window and the question are gone and this window is active again.
        if (chosen && m_addLoan && !m_destroying)
            QTimer::singleShot(0, grdVxPersImmoKredite, [grid = grdVxPersImmoKredite] {
                // The grid may have been hidden by the time the timer fires; it then does not take
                // the focus.
                if (grid->isVisible())
                    grid->setFocus(Qt::OtherFocusReason);
            });
        // The form pointer and the mode are reset after every close of the loan form, whether or
        // not a loan was chosen.
        m_loanForm = nullptr;
        m_addLoan = false;
    }
}

// --- the asset base form -----------------------------------------------------------------------

void TFrmVxPersImmobilie::GetLetterFieldValue(const QString &fieldName, Variant &value)
{
    // The person list is tried first, then the current share. The first table with a current row
    // and the named field supplies the value; otherwise the base class answers.
    for (CClientDataSet *dataSet :
         {static_cast<CClientDataSet *>(m_persons), static_cast<CClientDataSet *>(m_owners)}) {
        if (!hasCurrentRow(dataSet))
            continue;
        if (const CField *field = dataSet->FindField(fieldName)) {
            value = field->Value();
            return;
        }
    }
    TFrmVxPersAssetBasis::GetLetterFieldValue(fieldName, value);
}

void TFrmVxPersImmobilie::GetLetterObjectTypes(Variant &groups)
{
    groups = Variant(QVariantList{2, 14});
}

CClientDataSet *TFrmVxPersImmobilie::GetPersonDataSet()
{
    return m_person;
}

void TFrmVxPersImmobilie::GetPersonIdFieldName(QString &name)
{
    name = PersImmoPersId;
}

void TFrmVxPersImmobilie::GetContractIdFieldName(QString &name)
{
    name = m_owners->GetIdFieldName();
}

int TFrmVxPersImmobilie::GetAssetTypeId()
{
    bool countsAsAsset = false;
    // Only the returned type id is used; the flag that comes back is ignored.
    return m_owners->GetAssetType(countsAsAsset);
}

CClientDataSet *TFrmVxPersImmobilie::GetContractDataSet()
{
    return m_owners;
}

// --- print -------------------------------------------------------------------------------------

void TFrmVxPersImmobilie::GetPrintXml(QString &xml)
{
    TFrmVxPersAssetBasis::GetPrintXml(xml);
    ImmoPrint::Data data;
    // The document is empty when CollectPrintData refuses, and the caller then prints nothing.
    xml = CollectPrintData(data) ? ImmoPrint::Build(data) : QString();
}

bool TFrmVxPersImmobilie::CollectPrintData(ImmoPrint::Data &data)
{
    // Requires a saved, current object with at least one share. The person and the share values
    // come from the owners' current row.
    if (!m_object->Active() || m_object->IsEmpty() || m_object->IsEditing() || !HasShares())
        return false;
    const CDbTable &o = *m_object;
    data.person = textOf(*m_owners, OwnerName);
    data.name = textOf(o, ImmoBez);
    data.kind = textOf(o, ArtBez);
    data.plotArea = valueOf(o, ImmoGrundstFlaeche);
    data.livingSpace = valueOf(o, ImmoWohnflaeche);
    data.rentedArea = valueOf(o, ImmoVermietFlaeche);
    // An empty construction year becomes 0.
    data.constructionYear = intOf(o, ImmoBaujahr);
    data.purchasePrice = valueOf(o, ImmoKaufpreis);
    data.value = valueOf(o, ImmoWert);
    if (const int currency = intOf(o, ImmoWhrg); currency > 0) {
        const Variant code =
            m_currencies->Lookup(CurrencySchema::WhrgId, currency, CurrencySchema::WhrgKuerzel);
        data.currency = Var::isNullOrEmpty(code) ? QString() : code.toString();
    }
    data.share = valueOf(*m_owners, PersImmoAnteil);
    data.acquired = dateOf(*m_owners, PersImmoDatum);
    data.remarks = textOf(o, ImmoBmrkg);
    data.depreciationBasis = valueOf(o, ImmoAfaGrundlage);
    data.depreciationStart = dateOf(o, ImmoAfaBeginn);
    data.depreciationEnd = dateOf(o, ImmoAfaEnde);

    if (m_object->GetDepreciationScenarioId() > 0) {
        VxImmoAfaSzenario *scenario = m_object->GetDepreciationScenario();
        if (scenario->Active() && !scenario->IsEmpty()) {
            VxImmoAfaSatz &rates = *scenario->GetRates();
            // Rates are collected with their position and stable-sorted by it, so equal positions
            // keep table order; for example, positions 2, 1, 2 become 1, 2, 2. An empty rate
            // becomes 0.0.
            std::vector<std::pair<int, ImmoPrint::Rate>> ordered;
            const CBookmark mark = rates.GetBookmark();
            rates.DisableControls();
            // Controls come back in a guard of their own, even when the cursor's restore fails.
            const auto enableControls =
                MakeCleanupGuard([&rates, mark] { rates.EnableControls(); });
            const auto restore = MakeCleanupGuard([&rates, mark] {
                if (rates.BookmarkValid(mark))
                    rates.GotoBookmark(mark);
            });
            for (rates.First(); !rates.Eof(); rates.Next()) {
                const Variant rate = valueOf(rates, SatzSatz);
                ordered.push_back(
                    {intOf(rates, SatzPos),
                     {rates.GetKindName(), intOf(rates, SatzJahre),
                      Var::isNullOrEmpty(rate) ? 0.0 : Var::toMoney(rate).toDouble()}});
            }
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &entry : ordered)
                data.rates.append(entry.second);
        }
    }

    if (m_links->Active() && !m_links->IsEmpty()) {
        // m_links holds the links of all shares, so only those of the current share are printed.
        const int shareId = m_owners->GetId();
        const CBookmark mark = m_links->GetBookmark();
        m_links->DisableControls();
        // Controls come back in a guard of their own, even when the cursor's restore fails.
        const auto enableControls = MakeCleanupGuard([this, mark] { m_links->EnableControls(); });
        const auto restore = MakeCleanupGuard([this, mark] {
            if (m_links->BookmarkValid(mark))
                m_links->GotoBookmark(mark);
        });
        for (m_links->First(); !m_links->Eof(); m_links->Next())
            if (intOf(*m_links, ZuKrPersImmoId) == shareId)
                data.loans.append({textOf(*m_links, LoanName), textOf(*m_links, LoanBank),
                                   textOf(*m_links, LoanAccount),
                                   Var::toMoney(valueOf(*m_links, LoanAmount)),
                                   Var::toMoney(valueOf(*m_links, LoanBalance))});
    }

    // The year section is marked even when CollectYears finds no rows.
    if (m_years->Active() && !m_years->IsEmpty()) {
        data.yearSection = true;
        int first = 0;
        int last = 0;
        // The links are also switched off because collecting the years reads through the share,
        // which the years and links depend on.
        m_years->DisableControls();
        m_links->DisableControls();
        // A guard for each: the loans' controls come back when the years' fail to.
        const auto resumeLinks = MakeCleanupGuard([this] { m_links->EnableControls(); });
        const auto resumeYears = MakeCleanupGuard([this] { m_years->EnableControls(); });
        // The object decides the first and last year of the range that is printed.
        m_object->GetYearRange(first, last);
        // The share keeps the yearly rows it read when it opened; "Generieren" or an edit
        // since then changed them.
        m_owners->ForgetObjects();
        data.years = ImmoPrint::CollectYears(*m_owners, first, last);
    }
    // Succeeds even without loans, rates or years; those parts are simply left empty.
    return true;
}
