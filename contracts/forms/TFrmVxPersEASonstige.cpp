/*
 * Builds the form for a person's other income and expenses: each row belongs to a group whose kind
 * is income or expense, and the rows are listed by kind in a grouped overview above a detail
 * panel. The constructor creates the person, group, tax-position and currency lists and the rows
 * table, whose statement joins the group and its kind; the answer methods give the asset base form
 * the person list and the field names. The income/expense radio buttons restrict the group and
 * position lists to the chosen kind and clear a value of the other kind from an edited row. The
 * overview and the row cursor follow each other, with m_syncingOverview stopping the echo. After a
 * post the rows reopen in sort order, the cursor returns to the saved row, and a missing tax
 * position is reported.
 */
#include "contracts/forms/TFrmVxPersEASonstige.h"

#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/VxPersEASonstige.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "sql/CStmtTable.h"
#include "table/CDbTable.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <utility>

using namespace OtherIncomeSchema;

namespace {

const QString PersonId = QStringLiteral("VxPersonId");
const QString PersonConcatedName = QStringLiteral("VxPersonConcatedName");
// The income-tax positions and their kinds lie in the evaluations module: read by table name.
const QString PositionTable = QStringLiteral("VxEStPosition");
const QString PositionId = QStringLiteral("VxEStPosId");
const QString PositionBez = QStringLiteral("VxEStPosBez");
const QString PositionArtId = QStringLiteral("VxEStPosArtId");
const QString ValGroupKind = QStringLiteral("Val_VxEASonstGrpArt");
const QString ValPositionKind = QStringLiteral("Val_VxEStPosArtId");
const QString ValPerson = QStringLiteral("Val_PersId");
const QString NetSuffix = QStringLiteral(" (brutto/netto)");

// A missing column or a null value gives 0, which every caller reads as "no value", for example no
// group or no person.
int intOf(const CClientDataSet &dataSet, const QString &column)
{
    const CField *field = dataSet.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// Applies the same rule to an overview cell: a null or empty value gives 0, otherwise the value is
// cut to int.
int keyOf(const Variant &value)
{
    return Var::isNullOrEmpty(value) ? 0 : int(Var::toInt64(value));
}

// True only for a non-null, open data set with at least one row; a null pointer is accepted, so a
// lookup result can be passed straight in.
bool hasRow(const CClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// Yields null when the form, its current source, or a CDbTable behind that source is missing;
// callers check the result.
CDbTable *currentTable(TFrmBase *form)
{
    CDataSource *source = form ? form->CurrentSource() : nullptr;
    return source ? qobject_cast<CDbTable *>(source->DataSet()) : nullptr;
}

} // namespace

TFrmVxPersEASonstige::TFrmVxPersEASonstige(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxPersEASonstige"));
    setWindowTitle(QStringLiteral("Sonstige Einnahmen/Ausgaben"));
    resize(760, 560);
    SetScaled(true);
    SetCaptionField(Bez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // An unregistered person class throws here, before anything else is created.
    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(QStringLiteral("VxPerson"));
    if (!persons)
        throw VxError(QStringLiteral("Die Tabellenklasse „VxPerson“ ist nicht registriert."));
    m_persons = persons.release();
    m_persons->setParent(this);
    m_persons->SelectAllColumns(false);
    // The concatenated name is "Name, Vorname": sorted by its parts on the server.
    m_persons->Stmt()->AddSort(PersonsSchema::PersonName);
    m_persons->Stmt()->AddSort(QStringLiteral("VxPersonVorname"));
    m_persons->Reopen();

    using namespace MasterDataSchema;
    // The group and position lists are prepared but not opened: ApplyKindFilter at the end of the
    // constructor lays their kind condition and opens them.
    m_groups = CDbTable::CreateForTable(EAGrpTable, false, false).release();
    m_groups->setParent(this);
    m_groups->SelectAllColumns();
    m_groups->Stmt()->AddSort(EAGrpBez);
    m_positions = CDbTable::CreateForTable(PositionTable, false, false).release();
    m_positions->setParent(this);
    m_positions->SelectAllColumns();
    m_positions->Stmt()->AddSort(PositionBez);
    // The currency list is not filtered by kind, so it is opened at once.
    m_whrg = CDbTable::CreateForTable(CurrencySchema::WhrgTable, false, false).release();
    m_whrg->setParent(this);
    m_whrg->SelectAllColumns();
    m_whrg->Stmt()->AddSort(CurrencySchema::WhrgKuerzel);
    m_whrg->Reopen();

    // The registered class must be the rows table type; otherwise the constructor throws and the
    // unique_ptr deletes the object.
    std::unique_ptr<CDbTable> rows = CreateDbTableByClassName(Table);
    m_rows = dynamic_cast<VxPersEASonst *>(rows.get());
    if (!m_rows)
        throw VxError(QStringLiteral("Die Tabellenklasse „VxPersEASonst“ ist nicht registriert."));
    rows.release()->setParent(this);
    {
        CStmt &stmt = *m_rows->Stmt();
        // The alias names the rows table in the join below and in the outer attributes.
        stmt.Table()->SetAlias(RowAlias);
        m_rows->SelectAllColumns(true);
        // A row shows with its group ("t2") and the group's kind ("t3", income or expense).
        // The kind is joined inside a derived table of the groups: SQLite does not read the
        // nested form "t1 JOIN t2 JOIN t3 ON .. ON .." that a join below a join gives.
        auto groups = std::make_unique<CStmt>(StmtKind::Select);
        groups->SetTable(EAGrpTable, GroupAlias);
        groups->AddAttribute(EAGrpId)->AddItem(StmtItemKind::Column, GroupAlias, EAGrpId);
        groups->AddJoin(EAArtTable, StmtJoinType::Inner, GroupAlias, KindAlias, EAGrpArt, EAArtId);
        groups->AddAttribute(KindId)->AddItem(StmtItemKind::Column, KindAlias, EAArtId);
        groups->AddAttribute(KindName)->AddItem(StmtItemKind::Column, KindAlias, EAArtBez);
        // The derived table joins on the row's group id under GroupAlias, so KindId and KindName
        // are read from its output columns; the kind alias is visible only inside it.
        stmt.AddJoin(std::move(groups), StmtJoinType::Inner, RowAlias, GroupAlias, GrpId, EAGrpId);
        stmt.AddAttribute(KindId)->AddItem(StmtItemKind::Column, GroupAlias, KindId);
        stmt.AddAttribute(KindName)->AddItem(StmtItemKind::Column, GroupAlias, KindName);
        // Sorted by kind name first, then start, end and name, so the rows of one kind stay
        // together in the cursor order.
        stmt.AddSort(KindName, true);
        stmt.AddSort(Von);
        stmt.AddSort(Bis);
        stmt.AddSort(Bez);
    }
    // Adds the person's concatenated name as the PersonLookup column, which the overview's
    // "Person" column shows.
    m_rows->AddLookupColumn(PersonLookup, PersId, PersonId, PersonConcatedName, CFieldType::Text,
                            m_persons, 105);
    m_rows->LoadFieldDefs();

    // Every source is created with auto-edit switched off.
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcPersEASonst = source(m_rows, "srcPersEASonst");
    srcPersEASonstGrd = source(m_rows, "srcPersEASonstGrd");
    srcPerson = source(m_persons, "srcPerson");
    srcEASonstGrp = source(m_groups, "srcEASonstGrp");
    srcEStPos = source(m_positions, "srcEStPos");
    srcWhrg = source(m_whrg, "srcWhrg");

    buildControls();
    SetDataSource(srcPersEASonst);
    // Ties the rows to the base form's person list through the PersId column.
    LinkContractsToPersonList(m_rows, PersId);

    connect(srcPersEASonst, &CDataSource::stateChanged, this,
            &TFrmVxPersEASonstige::srcPersEASonstStateChange);
    // The handler runs under RunGuarded with deferred error display, so an exception from it is
    // caught and does not pass back through the signal.
    connect(srcPersEASonst, &CDataSource::dataChanged, this, [this] {
        RunGuarded(
            this, [this] { srcPersEASonstDataChange(); }, ErrorDisplay::Deferred);
    });
    // A changed group changes which amounts are shown.
    connect(srcPersEASonst, &CDataSource::recordChanged, this, [this] {
        // m_shownGroupId is the group last handled by srcPersEASonstDataChange, so moving between
        // rows of the same group skips the refresh.
        if (m_rows->Active() && intOf(*m_rows, GrpId) != m_shownGroupId)
            RunGuarded(
                this, [this] { srcPersEASonstDataChange(); }, ErrorDisplay::Deferred);
    });
    // One helper connects every button: the member pointer picks the handler, and RunGuarded
    // catches what it throws.
    const auto guarded = [this](QAbstractButton *button, void (TFrmVxPersEASonstige::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { RunGuarded(this, [this, handler] { (this->*handler)(); }); });
    };
    guarded(rdbEinnahme, &TFrmVxPersEASonstige::rdbEinnahmeClick);
    guarded(rdbAusgabe, &TFrmVxPersEASonstige::rdbAusgabeClick);
    guarded(cmdVonCalcRententeintritt, &TFrmVxPersEASonstige::cmdVonCalcRententeintrittClick);
    guarded(cmdBisCalcRententeintritt, &TFrmVxPersEASonstige::cmdBisCalcRententeintrittClick);
    guarded(cmdWhrgSuche, &TFrmVxPersEASonstige::cmdWhrgSucheClick);

    // These calls set the list filters, the enabled state of the buttons and the visibility of the
    // net fields before any data signal has fired.
    ApplyKindFilter();
    srcPersEASonstStateChange();
    srcPersEASonstDataChange();
}

TFrmVxPersEASonstige::~TFrmVxPersEASonstige()
{
    // Set while destruction runs, so that ChildFormClosed does not write a currency into the rows
    // during teardown.
    m_destroying = true;
}

void TFrmVxPersEASonstige::buildOverview()
{
    m_overview = new CGroupedGrid(this);
    // Only one level is built, and the rest of the code addresses it as level 0 in LoadRows,
    // SetRows and RowValue.
    const int level =
        m_overview->AddLevel(QStringLiteral("Uebersicht"), QStringLiteral("Übersicht"));
    const auto column = [this, level](const QString &field, const QString &caption, int width,
                                      const QString &format = QString()) {
        CGridColumn c;
        c.name = field;
        c.fieldName = field;
        c.caption = caption;
        c.width = width;
        c.format = format;
        // Only the amount and change columns get a format, so exactly those are right-aligned.
        if (!format.isEmpty())
            c.align = CGridAlign::Right;
        return m_overview->AddColumn(level, c);
    };
    const int kind = column(KindName, QStringLiteral("Art"), 90);
    column(PersonLookup, QStringLiteral("Person"), 150);
    column(Bez, QStringLiteral("Bezeichnung"), 180);
    column(Von, QStringLiteral("Gültig ab"), 80);
    column(Bis, QStringLiteral("Gültig bis"), 80);
    column(Betrag, QStringLiteral("Betrag"), 90, QStringLiteral(",0.00;-,0.00"));
    column(Veraenderung, QStringLiteral("jährl. Veränd."), 80, QStringLiteral(",0.00 %;-,0.00 %"));
    // The key finds the row a node stands for.
    const int key = column(Id, QStringLiteral("Nr."), 50);
    m_overview->SetColumnVisible(level, key, false);
    // Income before expenses: the kinds' names descending.
    m_overview->SetGroupIndex(level, kind, 0);
    m_overview->SortBy(level, kind, Qt::DescendingOrder);
}

void TFrmVxPersEASonstige::buildControls()
{
    // The layout is installed on the base form's content area with zero margins, so the captions
    // and grid sit flush with it.
    auto *content = new QVBoxLayout(ContentArea());
    content->setContentsMargins(0, 0, 0, 0);
    QWidget *area = ContentArea();
    const auto caption = [area, content](const char *name, const QString &text) {
        auto *label = new QLabel(text, area);
        label->setObjectName(QString::fromLatin1(name));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        content->addWidget(label);
    };

    caption("lblUebersicht", QStringLiteral(" Übersicht"));
    buildOverview();
    grdUebersicht = new CGroupedGridView(m_overview, area);
    grdUebersicht->setObjectName(QStringLiteral("grdUebersicht"));
    grdUebersicht->Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUebersicht->Tree()->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grdUebersicht, &CGroupedGridView::focusedNodeChanged, this,
            [this](const CGridNode *node) { overviewFocused(node); });
    content->addWidget(grdUebersicht, 1);

    caption("lblDetails", QStringLiteral(" Details"));
    auto *detail = new QWidget(area);
    detail->setObjectName(QStringLiteral("pnlDetails"));
    auto *grid = new QGridLayout(detail);
    content->addWidget(detail);

    const auto edit = [this, detail](const char *name, const QString &field) {
        auto *control = new CDbEdit(detail);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersEASonst);
        control->SetDataField(field);
        return control;
    };
    const auto lookup = [this, detail](const char *name, const QString &field, CDataSource *list,
                                       const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(detail);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcPersEASonst);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        // The Delete key sets the lookup field to null.
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    const auto button = [detail](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(detail);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    const auto label = [detail](const char *name, const QString &text) {
        auto *l = new QLabel(text, detail);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    txtBez = edit("txtBez", Bez);
    rdbEinnahme = new QRadioButton(QStringLiteral("Einnahme"), detail);
    rdbEinnahme->setObjectName(QStringLiteral("rdbEinnahme"));
    // Income is checked from the start, so ChosenKind gives income before any row is shown.
    rdbEinnahme->setChecked(true);
    rdbAusgabe = new QRadioButton(QStringLiteral("Ausgabe"), detail);
    rdbAusgabe->setObjectName(QStringLiteral("rdbAusgabe"));
    cboGruppe = lookup("cboGruppe", GrpId, srcEASonstGrp, MasterDataSchema::EAGrpId,
                       MasterDataSchema::EAGrpBez);
    cboPerson = lookup("cboPerson", PersId, srcPerson, PersonId, PersonConcatedName);
    const QString retirementHint = QStringLiteral("Datum des Renteneintritts einfügen");
    txtVon = edit("txtVon", Von);
    cmdVonCalcRententeintritt =
        button("cmdVonCalcRententeintritt", QStringLiteral("R"), retirementHint);
    txtBis = edit("txtBis", Bis);
    cmdBisCalcRententeintritt =
        button("cmdBisCalcRententeintritt", QStringLiteral("R"), retirementHint);
    lblBetrag = label("lblBetrag", QStringLiteral("Betrag"));
    txtBetrag = edit("txtBetrag", Betrag);
    txtBetragNetto = edit("txtBetragNetto", BetragNetto);
    txtBetragAnz = edit("txtBetragAnz", BetragAnz);
    lblBetragJahr = label("lblBetragJahr", QStringLiteral("Betrag p. a."));
    txtBetragJahr = edit("txtBetragJahr", BetragJahr);
    // The yearly amounts cannot be typed into.
    txtBetragJahr->setReadOnly(true);
    txtBetragNettoJahr = edit("txtBetragNettoJahr", BetragNettoJahr);
    txtBetragNettoJahr->setReadOnly(true);
    lblVeraenderung = label("lblVeraenderung", QStringLiteral("jhrl. Veränderung"));
    txtVeraenderung = edit("txtVeraenderung", Veraenderung);
    txtVeraenderungNetto = edit("txtVeraenderungNetto", VeraenderungNetto);
    lblVeraenderungNettoProzent = label("lblVeraenderungNettoProzent", QStringLiteral("%"));
    cboWhrg =
        lookup("cboWhrg", WhrgId, srcWhrg, CurrencySchema::WhrgId, CurrencySchema::WhrgKuerzel);
    cmdWhrgSuche = button("cmdWhrgSuche", QStringLiteral("..."), QStringLiteral("Währung suchen"));
    txtSteuerwirkung = edit("txtSteuerwirkung", Steuerwirkung);
    cboEStPos = lookup("cboEStPos", EStPosId, srcEStPos, PositionId, PositionBez);
    memoBmrkg = new CDbMemo(detail);
    memoBmrkg->setObjectName(QStringLiteral("memoBmrkg"));
    memoBmrkg->SetDataSource(srcPersEASonst);
    memoBmrkg->SetDataField(Bmrkg);

    int line = 0;
    // Places a caption, as buddy of the first control, and up to three controls in the current
    // grid line, then moves to the next line.
    const auto row = [&](const QString &text, QWidget *first, QWidget *second = nullptr,
                         QWidget *third = nullptr) {
        auto *caption = new QLabel(text, detail);
        caption->setBuddy(first);
        grid->addWidget(caption, line, 0);
        grid->addWidget(first, line, 1);
        if (second)
            grid->addWidget(second, line, 2);
        if (third)
            grid->addWidget(third, line, 3);
        ++line;
    };
    row(QStringLiteral("Bezeichnung:"), txtBez);
    auto *kinds = new QWidget(detail);
    auto *kindsLayout = new QHBoxLayout(kinds);
    kindsLayout->setContentsMargins(0, 0, 0, 0);
    kindsLayout->addWidget(rdbEinnahme);
    kindsLayout->addWidget(rdbAusgabe);
    kindsLayout->addStretch(1);
    // The radio buttons have no caption and span columns 1 to 3.
    grid->addWidget(kinds, line++, 1, 1, 3);
    row(QStringLiteral("Gruppe:"), cboGruppe);
    row(QStringLiteral("Person:"), cboPerson);
    row(QStringLiteral("Gültig von:"), txtVon, cmdVonCalcRententeintritt);
    row(QStringLiteral("Gültig bis:"), txtBis, cmdBisCalcRententeintritt);
    // The amount, yearly and change lines are placed directly rather than through row(), because
    // their labels are kept in members that srcPersEASonstDataChange renames.
    grid->addWidget(lblBetrag, line, 0);
    grid->addWidget(txtBetrag, line, 1);
    grid->addWidget(txtBetragNetto, line++, 2);
    row(QStringLiteral("Anz. Zahlungen p. a.:"), txtBetragAnz);
    grid->addWidget(lblBetragJahr, line, 0);
    grid->addWidget(txtBetragJahr, line, 1);
    grid->addWidget(txtBetragNettoJahr, line++, 2);
    grid->addWidget(lblVeraenderung, line, 0);
    grid->addWidget(txtVeraenderung, line, 1);
    grid->addWidget(txtVeraenderungNetto, line, 2);
    grid->addWidget(lblVeraenderungNettoProzent, line++, 3);
    row(QStringLiteral("Währung:"), cboWhrg, cmdWhrgSuche);
    row(QStringLiteral("Steuerl. ansetzbar:"), txtSteuerwirkung,
        new QLabel(QStringLiteral("%"), detail));
    row(QStringLiteral("Steuerposition:"), cboEStPos);
    row(QStringLiteral("Bemerkungen:"), memoBmrkg);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
}

// --- answers to the asset base form ------------------------------------------------------------

CClientDataSet *TFrmVxPersEASonstige::GetPersonDataSet()
{
    // The base form reads the person list from here.
    return m_persons;
}

void TFrmVxPersEASonstige::GetPersonIdFieldName(QString &name)
{
    name = PersId;
}

void TFrmVxPersEASonstige::GetContractIdFieldName(QString &name)
{
    name = m_rows->GetIdFieldName();
}

int TFrmVxPersEASonstige::GetAssetTypeId()
{
    // GetAssetType also reports whether the type counts as an asset; only the type id is passed
    // on.
    bool countsAsAsset = false;
    return m_rows->GetAssetType(countsAsAsset);
}

// --- the kind filter --------------------------------------------------------------------------

int TFrmVxPersEASonstige::ChosenKind() const
{
    // Any state other than expense being checked counts as income.
    return rdbAusgabe->isChecked() ? Expense : Income;
}

bool TFrmVxPersEASonstige::rowEditing() const
{
    return m_rows->Active() && m_rows->IsEditing();
}

void TFrmVxPersEASonstige::ApplyKindFilter()
{
    const int kind = ChosenKind();
    // A literal set again is a new attribute: the condition on it is laid anew as well.
    const auto restrict = [kind](CDbTable *list, const QString &column, const QString &literal) {
        CStmt &stmt = *list->Stmt();
        // Earlier conditions are cleared first, so switching the kind replaces the filter instead
        // of narrowing it to nothing.
        stmt.ClearConditions(false);
        stmt.SetLiteral(literal, kind);
        stmt.AddCondition(column, QStringLiteral("="), literal);
        list->Reopen();
    };
    restrict(m_groups, MasterDataSchema::EAGrpArt, ValGroupKind);
    restrict(m_positions, PositionArtId, ValPositionKind);
    // Outside an edit only the lists are filtered; the row's values are changed only while it is
    // edited and not searched.
    if (!rowEditing() || m_rows->QueryMode())
        return;
    // A group or a position of the other kind is no longer offered: the row loses it.
    const auto dropForeign = [this](CDbTable *list, const QString &listKey, const QString &column) {
        const int value = intOf(*m_rows, column);
        // Locate runs on the freshly reopened list and fails for a value of the other kind. For
        // example, group 7 of kind expense is not found after switching to income, so the row's
        // group becomes null.
        if (value != 0 && !list->Locate(listKey, value))
            m_rows->FieldByName(column).SetValue(Var::null());
    };
    dropForeign(m_positions, PositionId, EStPosId);
    dropForeign(m_groups, MasterDataSchema::EAGrpId, GrpId);
}

void TFrmVxPersEASonstige::rdbEinnahmeClick()
{
    ApplyKindFilter();
}

void TFrmVxPersEASonstige::rdbAusgabeClick()
{
    ApplyKindFilter();
}

// --- state and shown fields -------------------------------------------------------------------

void TFrmVxPersEASonstige::srcPersEASonstStateChange()
{
    // The kind buttons and both retirement buttons act on the row's values, so they are enabled
    // only during an edit outside query mode.
    const bool editable = rowEditing() && !m_rows->QueryMode();
    for (QWidget *control :
         {static_cast<QWidget *>(rdbEinnahme), static_cast<QWidget *>(rdbAusgabe),
          static_cast<QWidget *>(cmdVonCalcRententeintritt),
          static_cast<QWidget *>(cmdBisCalcRententeintritt)})
        control->setEnabled(editable);
}

void TFrmVxPersEASonstige::srcPersEASonstDataChange()
{
    // A row counts as current when the set is open and either has rows or is being edited, which
    // covers an insert into an empty set.
    const bool current = m_rows->Active() && (hasRow(m_rows) || rowEditing());
    // With no current row the group is 0, so net stays false and the net fields are hidden.
    m_shownGroupId = current ? intOf(*m_rows, GrpId) : 0;
    bool net = false;
    if (current && !m_rows->QueryMode() && m_shownGroupId != 0) {
        // The net fields show only when the row's group has its net flag set.
        CDbTable *group = m_rows->GetGroup();
        if (hasRow(group))
            net = intOf(*group, MasterDataSchema::EAGrpEingNetto) != 0;
    }
    for (QWidget *control :
         {static_cast<QWidget *>(txtBetragNetto), static_cast<QWidget *>(txtBetragNettoJahr),
          static_cast<QWidget *>(txtVeraenderungNetto),
          static_cast<QWidget *>(lblVeraenderungNettoProzent)})
        control->setVisible(net);
    // In net mode all three labels get the same suffix, because each line then shows a gross and a
    // net field.
    const QString suffix = net ? NetSuffix : QString();
    lblBetrag->setText(QStringLiteral("Betrag") + suffix);
    lblBetragJahr->setText(QStringLiteral("Betrag p. a.") + suffix);
    lblVeraenderung->setText(QStringLiteral("jhrl. Veränderung") + suffix);
}

// --- retirement dates and the currency ---------------------------------------------------------

void TFrmVxPersEASonstige::setRetirementDate(const QString &column)
{
    // A date is written only into an edited row outside query mode.
    if (!rowEditing() || m_rows->QueryMode())
        return;
    const int personId = intOf(*m_rows, PersId);
    // Without a person there is no retirement date to look up, so the click does nothing.
    if (personId <= 0)
        return;
    // A temporary query over the retirement view, restricted to the person by the literal, which
    // is freed when the method returns.
    std::unique_ptr<CDbTable> dates =
        CDbTable::CreateForTable(PersonsSchema::RentendatenView, false, false);
    dates->SelectAllColumns(true);
    dates->Stmt()->SetLiteral(ValPerson, personId);
    dates->Stmt()->AddCondition(PersonsSchema::PersonId, QStringLiteral("="), ValPerson);
    dates->Reopen();
    // An empty result or an invalid date leaves the row's field unchanged.
    if (dates->IsEmpty())
        return;
    const QDate retirement = FieldDate(*dates, PersonsSchema::Renteneintritt);
    if (retirement.isValid())
        m_rows->FieldByName(column).SetValue(retirement);
}

void TFrmVxPersEASonstige::cmdVonCalcRententeintrittClick()
{
    setRetirementDate(Von);
}

void TFrmVxPersEASonstige::cmdBisCalcRententeintrittClick()
{
    setRetirementDate(Bis);
}

void TFrmVxPersEASonstige::cmdWhrgSucheClick()
{
    // An open currency form is reused; the QPointer turns null once that form is deleted, and a
    // new one is opened then.
    if (!m_currencyForm) {
        m_currencyForm = OpenForm(CurrencyFormClass);
        if (!m_currencyForm)
            return;
    }
    CDbTable *currencies = currentTable(m_currencyForm);
    const int currencyId = hasRow(m_rows) || rowEditing() ? m_rows->GetCurrencyId() : 0;
    // The currency form is restricted to the row's currency only when its table is the currency
    // table (name compared without case) and the row has a currency.
    if (currencies &&
        currencies->TableName().compare(CurrencySchema::WhrgTable, Qt::CaseInsensitive) == 0 &&
        currencyId > 0)
        RestrictAndReopen(currencies, CurrencySchema::WhrgId, currencyId);
    m_currencyForm->BringToFront();
}

void TFrmVxPersEASonstige::takeOverCurrency(TFrmBase *child)
{
    CDbTable *currencies = currentTable(child);
    // Nothing is taken over unless an edited row waits for it and the child form still shows a
    // currency.
    if (!rowEditing() || m_rows->QueryMode() || !hasRow(currencies))
        return;
    const int chosen = intOf(*currencies, CurrencySchema::WhrgId);
    // A missing id, or the currency the row already has, leaves the row untouched.
    if (chosen <= 0 || chosen == m_rows->GetCurrencyId())
        return;
    // The currency list is reopened before the id is set, so the combo box reads the current
    // currency rows.
    m_whrg->Reopen();
    m_rows->SetCurrencyId(chosen);
}

void TFrmVxPersEASonstige::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmVxPersAssetBasis::ChildFormClosed(child, reason);
    if (child && child == m_currencyForm.data()) {
        // Only a close with reason 1, and not during destruction, takes over the chosen currency;
        // the pointer is cleared in every case, so the next search opens a new form.
        if (reason == 1 && !m_destroying)
            takeOverCurrency(child);
        m_currencyForm = nullptr;
    }
}

// --- the overview -----------------------------------------------------------------------------

void TFrmVxPersEASonstige::RefreshOverview()
{
    if (!m_overview)
        return;
    // The flag stays set during the rebuild, so focus changes from the view do not move the row
    // cursor; the guard clears it even when loading throws.
    m_syncingOverview = true;
    const auto done = MakeCleanupGuard([this] { m_syncingOverview = false; });
    // While a row is edited the overview keeps its old rows; a closed set empties it.
    if (m_rows->Active() && !m_rows->IsEditing())
        m_overview->LoadRows(0, *m_rows);
    else if (!m_rows->Active())
        m_overview->SetRows(0, {}, {});
    // The view expands every group when the model is reset.
    m_overview->Rebuild();
    // After the rebuild, the node of the row under the cursor is selected again.
    focusCurrentRow();
}

void TFrmVxPersEASonstige::focusCurrentRow()
{
    // Nothing is focused without a row or while the row is being edited.
    if (!m_overview || !grdUebersicht || !hasRow(m_rows) || m_rows->IsEditing())
        return;
    const int id = intOf(*m_rows, Id);
    // Searches the tree depth-first for the data node whose hidden Id value equals the current
    // row's id, descending through the group nodes.
    const std::function<const CGridNode *(const CGridNode &)> find =
        [&](const CGridNode &node) -> const CGridNode * {
        for (const auto &child : node.children) {
            if (child->kind == CGridNodeKind::Data &&
                keyOf(m_overview->RowValue(0, child->row, Id)) == id)
                return child.get();
            if (const CGridNode *found = find(*child))
                return found;
        }
        return nullptr;
    };
    const CGridNode *node = m_overview->Root() ? find(*m_overview->Root()) : nullptr;
    // A node that is not found, or that is already focused, is left alone.
    if (!node || node == grdUebersicht->FocusedNode())
        return;
    // The earlier value of the flag is restored rather than cleared, because RefreshOverview calls
    // this with the flag already set and resets it itself.
    const bool syncing = m_syncingOverview;
    m_syncingOverview = true;
    const auto done = MakeCleanupGuard([this, syncing] { m_syncingOverview = syncing; });
    grdUebersicht->SelectNode(node);
}

void TFrmVxPersEASonstige::overviewFocused(const CGridNode *node)
{
    // Ignored while the form itself moves the focus, for group nodes, and when there is no row to
    // move.
    if (m_syncingOverview || !node || node->kind != CGridNodeKind::Data || !hasRow(m_rows))
        return;
    const int id = keyOf(m_overview->RowValue(0, node->row, Id));
    // Focusing the node of the row that is already current does nothing.
    if (id == 0 || intOf(*m_rows, Id) == id)
        return;
    RunGuarded(this, [this, id] {
        // Leaving an edited row asks first, as the data tool bar would.
        if (rowEditing())
            AskToSaveEdit();
        // AfterScroll follows and calls focusCurrentRow, which stops because this node is already
        // focused.
        m_rows->Locate(Id, id);
    });
}

// --- data-set events --------------------------------------------------------------------------

void TFrmVxPersEASonstige::AfterInsert(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterInsert(dataSet);
    if (&dataSet != m_rows)
        return;
    // A new row takes the person at the person list's cursor, if that list has one.
    if (hasRow(m_persons) && m_persons->RecNo() >= 1)
        m_rows->SetPersonId(intOf(*m_persons, PersonId));
    // A new row starts as income, and the filter then offers only income groups and positions.
    rdbEinnahme->setChecked(true);
    ApplyKindFilter();
}

void TFrmVxPersEASonstige::AfterScroll(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterScroll(dataSet);
    // Only scrolls in browse state set the buttons, so a kind chosen during an insert or edit is
    // kept.
    if (&dataSet != m_rows || m_rows->State() != CDataSetState::Browse)
        return;
    // An expense row checks expense; every other kind, including 0 for a row without a kind,
    // checks income.
    if (intOf(*m_rows, KindId) == Expense)
        rdbAusgabe->setChecked(true);
    else
        rdbEinnahme->setChecked(true);
    ApplyKindFilter();
    // While the overview itself moves the cursor, its focus already matches the row.
    if (!m_syncingOverview)
        focusCurrentRow();
}

void TFrmVxPersEASonstige::BeforeOpen(CClientDataSet &dataSet)
{
    // The caption field is cleared while the rows open and set again in AfterOpen.
    if (&dataSet == m_rows)
        SetCaptionField(QString());
    // The base links the rows to the person list (the sub-statement "Stmt_VxPerson").
    TFrmVxPersAssetBasis::BeforeOpen(dataSet);
}

void TFrmVxPersEASonstige::AfterOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterOpen(dataSet);
    if (&dataSet != m_rows)
        return;
    // During the reopen in AfterPost the refresh is skipped, because AfterPost refreshes once
    // after the cursor is back on the saved row.
    if (!m_reopeningAfterPost)
        RefreshOverview();
    SetCaptionField(Bez);
}

// A row without a group would be saved but never shown again: the form lists rows with their
// group only, and no sum by group counts it.
void TFrmVxPersEASonstige::BeforePost(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::BeforePost(dataSet);
    if (&dataSet != m_rows || m_rows->QueryMode())
        return;
    // A row with group 0 throws and the post stops. The flag is set, for example, for an income
    // row with a tax effect of 50 and no position; an expense row never sets it. AfterPost reads
    // the flag only after a successful post.
    if (intOf(*m_rows, GrpId) == 0)
        throw VxError(GroupMissingText);
    // No group names a single tax position (wages may be taxed in full or under the
    // progression clause, pensions in part): the user chooses it, and is told when it is
    // missing, since the field lies below the amounts.
    m_postWithoutTaxPosition =
        ChosenKind() == Income && m_rows->GetTaxEffect() > 0.0 && m_rows->GetTaxPositionId() == 0;
}

void TFrmVxPersEASonstige::AfterPost(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterPost(dataSet);
    if (&dataSet != m_rows || m_rows->QueryMode())
        return;
    // The row takes its place among the others (and its kind's name); the cursor stays on it.
    const int id = intOf(*m_rows, Id);
    {
        // The flag keeps AfterOpen from refreshing during the reopen; the guard clears it even
        // when the reopen or the locate throws.
        m_reopeningAfterPost = true;
        const auto done = MakeCleanupGuard([this] { m_reopeningAfterPost = false; });
        m_rows->Reopen();
        // With id 0 nothing is located, and the cursor stays where the reopen left it.
        if (id != 0)
            m_rows->Locate(Id, id);
    }
    RefreshOverview();
    SetCaptionField(Bez);
    // std::exchange reads the flag and resets it, so the notice shows once for each post.
    if (std::exchange(m_postWithoutTaxPosition, false))
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 TaxPositionMissingText.arg(m_rows->GetName()), QMessageBox::Ok);
}

void TFrmVxPersEASonstige::AfterDelete(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterDelete(dataSet);
    // A deleted row disappears from the overview, and the view refocuses on the row the cursor
    // moved to.
    if (&dataSet == m_rows)
        RefreshOverview();
}

void TFrmVxPersEASonstige::AfterCancel(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterCancel(dataSet);
    // RefreshOverview kept the old rows during the edit; after a cancel it reloads them from the
    // browsing rows.
    if (&dataSet == m_rows)
        RefreshOverview();
}
