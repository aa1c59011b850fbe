/*
 * Runs the income tax assessment form: an assessment table with its person links, positions and
 * two display structures (household and per person), edited as one unit and shown in a three-level
 * grouped grid. Which assessments open depends on an EXISTS chain: assessment, then person links,
 * then a copy of the host person statement, refreshed at every open from a container's selection
 * or a person named in a query. Scrolling and data changes only mark the grid dirty; one queued
 * refresh per event rebuilds it and keeps the selected row. Tool buttons run through an error
 * boundary that also returns the wait cursor set before a computation, and printing turns the grid
 * into XML.
 */
#include "evaluations/forms/TFrmVxPersEstVeranlagung.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EStCopyIntoYears.h"
#include "evaluations/forms/TFrmVxPersEStVeranlPosAendern.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

using namespace EStSchema;

namespace {

// The link sub-statement is stored under this attribute name; attachPersonRestriction finds it
// again by this name.
const QString LinkStmtName = QStringLiteral("Stmt_EStPersVeranl");
const QString LinkAlias = QStringLiteral("t1a");
const QString ConcatedName = QStringLiteral("VxPersonConcatedName");
// PrintRows matches columns by these two captions: a value column is printed with its user value
// added, and the user column is left out.
const QString WertCaption = QStringLiteral("Wert");
const QString UserCaption = QStringLiteral("+ Benutzerwert");

// One editor shared by every form instance for the process; empty by default, in which case
// tbtnBenutzerwertClick shows EditStructureUserValue.
TFrmVxPersEstVeranlagung::UserValueEditor &userValueEditor()
{
    static TFrmVxPersEstVeranlagung::UserValueEditor editor;
    return editor;
}

// Shared like the editor above; when empty, tbtnKopierenClick runs CopyAssessmentWithDialog
// itself.
TFrmVxPersEstVeranlagung::CopyRunner &copyRunner()
{
    static TFrmVxPersEstVeranlagung::CopyRunner runner;
    return runner;
}

// Null and inactive datasets count as not editing.
bool editing(const CClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && dataSet->IsEditing();
}

// False for a null, inactive or empty dataset, so callers need no separate null check.
bool hasRow(const CClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

} // namespace

TFrmVxPersEstVeranlagung::TFrmVxPersEstVeranlagung(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxPersEstVeranlagung"));
    setWindowTitle(QStringLiteral("Einkommensteuerveranlagung"));
    resize(760, 600);
    SetScaled(true);
    SetOverviewWanted(true);
    // Columns and captions are paired by position in the two semicolon lists: five fields, five
    // captions.
    SetOverviewColumns(QStringLiteral("VxEStVeranlagungJahr;VxEStVeranlagungSteuer;"
                                      "VxEStVeranlagungSoli;VxEStVeranlagungDS;"
                                      "VxEStVeranlagungGS"),
                       QStringLiteral("Jahr;Steuer;Solidaritätszuschlag;"
                                      "Durchschnittssteuersatz;Grenzsteuersatz"));
    SetCaptionField(VeranlJahr);
    SetExportEnabled(false);

    const auto personTable = [this] {
        // Created through the class registry; an unregistered class throws, which aborts the
        // form's construction. The form becomes the Qt parent and so owns each table made here.
        std::unique_ptr<CDbTable> created = CreateDbTableByClassName(PersonTable);
        if (!created)
            throw VxError(QStringLiteral("Die Tabellenklasse „VxPerson“ ist nicht registriert."));
        CDbTable *table = created.release();
        table->setParent(this);
        table->SelectAllColumns();
        return table;
    };
    // The list of the person box, sorted by the parts of the concatenated name.
    m_persons = personTable();
    m_persons->Stmt()->AddSort(PersonsSchema::PersonName);
    m_persons->Stmt()->AddSort(QStringLiteral("VxPersonVorname"));
    // Reopened after adding the sorts, so the list is opened sorted by surname, then first name.
    m_persons->Reopen();
    // The persons whose assessments are shown: the container's person, or the one a query
    // named; opened only by them.
    m_hostPersons = personTable();
    // Only the field definitions are loaded; this table is opened by RestrictAndReopen in
    // PostQuery or by the container, never here.
    m_hostPersons->LoadFieldDefs();

    m_assessment = new VxEStVeranlagung(this, QStringLiteral("t1"));
    CStmt &stmt = *m_assessment->Stmt();
    // A literal column of value 0, not a table column: it gives the query a field for the person
    // box to write into (bindPersonBox(true)), which PostQuery reads and then clears.
    stmt.AddAttribute(PersonRestrictField)->AddItem(StmtItemKind::Literal, QString(), Variant(0));
    stmt.AddSort(VeranlJahr);
    {
        // A sub-select over the person-link table (alias t1a) joined to the assessment (t1) by
        // PersVeranlVeranlId = VeranlId, attached as an attribute and tested with EXISTS;
        // attachPersonRestriction later nests the person restriction inside it.
        auto links = std::make_unique<CStmt>(StmtKind::Select);
        links->SetTable(PersVeranlTable, LinkAlias);
        links->AddAttribute(PersVeranlId)->AddItem(StmtItemKind::Column, LinkAlias, PersVeranlId);
        links->AddAttribute(PersVeranlPersId, true)
            ->AddItem(StmtItemKind::Column, LinkAlias, PersVeranlPersId);
        links->LinkTable(&stmt, LinkAlias, QStringLiteral("t1"), PersVeranlVeranlId, VeranlId);
        stmt.AddAttribute(LinkStmtName, true)
            ->AddItem(StmtItemKind::SubStmt, QString(), std::move(links));
        stmt.AddCondition(QString(), QStringLiteral("EXISTS"), LinkStmtName, StmtCondKind::Compare,
                          true);
    }
    m_assessment->LoadFieldDefs();
    // m_calcCursor keeps one computation from pushing the override cursor twice, since Qt stacks
    // override cursors and each restoreOverrideCursor removes only one.
    m_assessment->OnBeforeCalc = [this](VxEStVeranlagung &) {
        if (m_calcCursor)
            return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_calcCursor = true;
        // OnAfterCalc runs only after success: a computation that fails (also one started by
        // scrolling to a changed assessment) gives the cursor back when its event is over.
        QMetaObject::invokeMethod(
            this, [this] { resetCalcCursor(); }, Qt::QueuedConnection);
    };
    m_assessment->OnAfterCalc = [this](VxEStVeranlagung &) { resetCalcCursor(); };

    m_links = m_assessment->GetPersonAssessments();
    // The person's name from the person list. Calculated from the list's names read once: a
    // lookup column would search the whole list at every scroll.
    m_links->AddCalcColumn(PersonNameField, CFieldType::Text, 105);
    m_links->LoadFieldDefs();
    CDbTable *positions = m_assessment->GetPositions();
    CDbTable *personPositions = m_links->GetPositions();

    // When this parameter is set, a new assessment also gets a link for each spouse of its person
    // (AfterInsert).
    m_partner = GetParamBool(QStringLiteral("PrmEStPartner"));

    // Every source here has AutoEdit off: typing in a bound control does not put its dataset into
    // edit by itself.
    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcPerson = source(m_persons, "srcPerson");
    srcHostPerson = source(m_hostPersons, "srcHostPerson");
    srcEStVeranlagung = source(m_assessment, "srcEStVeranlagung");
    srcEStPersVeranl = source(m_links, "srcEStPersVeranl");
    srcEStVeranlStruct = source(m_assessment->GetStructure(), "srcEStVeranlStruct");
    srcEStPersVeranlStruct = source(m_assessment->GetPersonStructure(), "srcEStPersVeranlStruct");

    buildControls();
    buildGrid();

    SetDataSource(srcEStVeranlagung);
    AttachDataSource(srcEStPersVeranl);
    // The assessment is the unit's master; the positions, the links and the links' positions
    // follow it as details below.
    SetUnitMaster(m_assessment, srcEStVeranlagung);
    // Every detail joins the assessment's transaction; the tables give their new rows their
    // keys themselves.
    AddUnitDetail(positions, nullptr, QString(), QString());
    AddUnitDetail(m_links, nullptr, QString(), QString());
    AddUnitDetail(personPositions, nullptr, QString(), QString());

    // Any state or data change of the assessment recomputes which buttons and panels are enabled.
    connect(srcEStVeranlagung, &CDataSource::stateChanged, this, [this] { updateState(); });
    connect(srcEStVeranlagung, &CDataSource::dataChanged, this, [this] { updateState(); });
    // Changes in the structures or links only mark the grid dirty; the rebuild is queued, not done
    // per change.
    for (CDataSource *src : {srcEStVeranlStruct, srcEStPersVeranlStruct, srcEStPersVeranl}) {
        connect(src, &CDataSource::dataChanged, this, [this] { markGridDirty(); });
        connect(src, &CDataSource::recordChanged, this, [this] { markGridDirty(); });
    }
    // Sets the initial enabled states before anything is open.
    updateState();
}

TFrmVxPersEstVeranlagung::~TFrmVxPersEstVeranlagung()
{
    // The callbacks capture this; clearing them keeps a later computation of the table from
    // calling into a destroyed form.
    if (m_assessment) {
        m_assessment->OnBeforeCalc = nullptr;
        m_assessment->OnAfterCalc = nullptr;
    }
    // Gives back a cursor a computation left set, since the queued reset bound to this form no
    // longer runs once it is destroyed.
    resetCalcCursor();
}

void TFrmVxPersEstVeranlagung::guarded(QToolButton *button,
                                       void (TFrmVxPersEstVeranlagung::*handler)())
{
    // Connects a tool button to a member handler run inside RunGuarded. The guard lives inside the
    // guarded body, so the cursor is restored while an exception unwinds, before RunGuarded
    // handles it; after success resetCalcCursor finds the flag cleared and does nothing.
    connect(button, &QToolButton::clicked, this, [this, handler] {
        RunGuarded(this, [this, handler] {
            // A failed computation leaves its cursor behind: OnAfterCalc runs only after
            // success.
            auto cursor = MakeCleanupGuard([this] { resetCalcCursor(); });
            (this->*handler)();
        });
    });
}

void TFrmVxPersEstVeranlagung::buildControls()
{
    auto *content = new QVBoxLayout(ContentArea());
    content->setContentsMargins(0, 0, 0, 0);
    QWidget *area = ContentArea();

    const auto edit = [](QWidget *parent, const char *name, CDataSource *src,
                         const QString &field) {
        auto *control = new CDbEdit(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(src);
        control->SetDataField(field);
        return control;
    };
    // The bound field stores "1" when checked and "0" when unchecked.
    const auto check = [](QWidget *parent, const char *name, const QString &text, CDataSource *src,
                          const QString &field) {
        auto *control = new CDbCheckBox(text, parent);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(src);
        control->SetDataField(field);
        control->SetValueChecked(QStringLiteral("1"));
        control->SetValueUnchecked(QStringLiteral("0"));
        return control;
    };
    const auto button = [](QWidget *parent, const char *name, const QString &text,
                           const QString &hint) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };

    auto *top = new QWidget(area);
    auto *grid = new QGridLayout(top);
    content->addWidget(top);
    txtJahr = edit(top, "txtJahr", srcEStVeranlagung, VeranlJahr);
    // The box enables itself with its field; the panel around it follows the form's rule.
    m_personPanel = new QWidget(top);
    auto *panelLayout = new QHBoxLayout(m_personPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    cboPerson = new CDbLookupComboBox(m_personPanel);
    panelLayout->addWidget(cboPerson);
    cboPerson->setObjectName(QStringLiteral("cboPerson"));
    // Pressing Delete in the box sets its field to null.
    cboPerson->SetNullValueKey(QKeySequence(Qt::Key_Delete));
    // The box starts bound to the current person link; query mode rebinds it to the restriction
    // field.
    bindPersonBox(false);
    // Disabled until updateState decides from the assessment's state.
    m_personPanel->setEnabled(false);
    txtAnzKinder = edit(top, "txtAnzKinder", srcEStVeranlagung, VeranlAnzKinder);
    chkVPGekuerzt =
        check(top, "chkVPGekuerzt", QStringLiteral("gekürzte Vorsorgepauschale (f. Beamte)"),
              srcEStVeranlagung, VeranlVPGekuerzt);
    chkAutoBerech = check(top, "chkAutoBerech", QStringLiteral("Werte automatisch ermitteln"),
                          srcEStVeranlagung, VeranlAutoBerech);
    // Labels go in column 0 and their controls in column 1, rows 0 to 2; the two check boxes sit
    // in column 2 on rows 0 and 1.
    int line = 0;
    for (const auto &[text, control] : {std::pair<const char *, QWidget *>{"Jahr:", txtJahr},
                                        {"Person:", m_personPanel},
                                        {"Anz. Kinder:", txtAnzKinder}}) {
        auto *label = new QLabel(QString::fromUtf8(text), top);
        label->setBuddy(control);
        grid->addWidget(label, line, 0);
        grid->addWidget(control, line++, 1);
    }
    grid->addWidget(chkVPGekuerzt, 0, 2);
    grid->addWidget(chkAutoBerech, 1, 2);

    auto *caption = new QLabel(QStringLiteral(" Steuerdaten"), area);
    caption->setObjectName(QStringLiteral("lblSteuerdaten"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    content->addWidget(caption);

    auto *toolBar = new QHBoxLayout;
    tbtnPersonHinzufuegen =
        button(area, "tbtnPersonHinzufuegen", QStringLiteral("Person hinzufügen"),
               QStringLiteral("Person hinzufügen"));
    // A data-aware delete button on the link source: it removes the current person link and is not
    // wrapped by guarded.
    tbtnPersonLoeschen = new CDbToolButton(cDbDelete, srcEStPersVeranl, area);
    tbtnPersonLoeschen->setObjectName(QStringLiteral("tbtnPersonLoeschen"));
    tbtnPersonLoeschen->setText(QStringLiteral("Person löschen"));
    tbtnPersonLoeschen->setToolTip(QStringLiteral("Person löschen"));
    tbtnSteuerBerechnen = button(area, "tbtnSteuerBerechnen", QStringLiteral("Steuer berechnen"),
                                 QStringLiteral("Steuer berechnen"));
    tbtnWerteZuruecksetzen =
        button(area, "tbtnWerteZuruecksetzen", QStringLiteral("Werte zurücksetzen"),
               QStringLiteral("Werte zurücksetzen"));
    tbtnBenutzerwert = button(area, "tbtnBenutzerwert", QStringLiteral("Benutzerwert ändern"),
                              QStringLiteral("Benutzerwert ändern"));
    tbtnKopieren = button(area, "tbtnKopieren", QStringLiteral("Kopieren"), CopyHint);
    // The cast gives the initializer list one element type for the CDbToolButton.
    for (QToolButton *b :
         {tbtnPersonHinzufuegen, static_cast<QToolButton *>(tbtnPersonLoeschen),
          tbtnSteuerBerechnen, tbtnWerteZuruecksetzen, tbtnBenutzerwert, tbtnKopieren})
        toolBar->addWidget(b);
    toolBar->addStretch(1);
    content->addLayout(toolBar);
    guarded(tbtnPersonHinzufuegen, &TFrmVxPersEstVeranlagung::tbtnPersonHinzufuegenClick);
    guarded(tbtnSteuerBerechnen, &TFrmVxPersEstVeranlagung::tbtnSteuerBerechnenClick);
    guarded(tbtnWerteZuruecksetzen, &TFrmVxPersEstVeranlagung::tbtnWerteZuruecksetzenClick);
    guarded(tbtnBenutzerwert, &TFrmVxPersEstVeranlagung::tbtnBenutzerwertClick);
    guarded(tbtnKopieren, &TFrmVxPersEstVeranlagung::tbtnKopierenClick);

    // The grid model is owned by the form, the view by the content area.
    m_grid = new CGroupedGrid(this);
    m_view = new CGroupedGridView(m_grid, area);
    m_view->setObjectName(QStringLiteral("grdEStVeranlSteuerdaten"));
    content->addWidget(m_view, 1);
    auto *menu = new QMenu(m_view);
    mnuBenutzerwert = menu->addAction(QStringLiteral("Benutzerwert ändern"));
    mnuBenutzerwert->setObjectName(QStringLiteral("mnuBenutzerwert"));
    // The context menu runs the same handler as the tool button, inside RunGuarded.
    connect(mnuBenutzerwert, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { tbtnBenutzerwertClick(); }); });
    // The menu opens at the clicked point, mapped from tree coordinates to the screen.
    m_view->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view->Tree(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &pos) { menu->popup(m_view->Tree()->mapToGlobal(pos)); });

    auto *results = new QWidget(area);
    auto *resultGrid = new QGridLayout(results);
    content->addWidget(results);
    txtSteuer = edit(results, "txtSteuer", srcEStVeranlagung, VeranlSteuer);
    txtSoli = edit(results, "txtSoli", srcEStVeranlagung, VeranlSoli);
    txtDS = edit(results, "txtDS", srcEStVeranlagung, VeranlDS);
    txtGS = edit(results, "txtGS", srcEStVeranlagung, VeranlGS);
    line = 0;
    // The results are computed, so their fields are disabled; rates get a "%" unit label, amounts
    // an empty one.
    for (const auto &[text, control, unit] :
         {std::tuple<const char *, QWidget *, const char *>{"Steuer:", txtSteuer, ""},
          {"Solidaritätszuschlag:", txtSoli, ""},
          {"Durchschnittssteuersatz:", txtDS, "%"},
          {"Grenzsteuersatz:", txtGS, "%"}}) {
        control->setEnabled(false);
        auto *label = new QLabel(QString::fromUtf8(text), results);
        label->setBuddy(control);
        resultGrid->addWidget(label, line, 0);
        resultGrid->addWidget(control, line, 1);
        resultGrid->addWidget(new QLabel(QString::fromUtf8(unit), results), line++, 2);
    }
    chkKapPersSatz = check(results, "chkKapPersSatz",
                           QStringLiteral("Kapitaleink. mit pers. Steuersatz berechnet"),
                           srcEStVeranlagung, VeranlKapPersSatz);
    chkKinderFB = check(results, "chkKinderFB", QStringLiteral("Kinderfreibetrag wurde angesetzt"),
                        srcEStVeranlagung, VeranlKinderFB);
    // Both flags are outputs of the computation and cannot be changed by the user.
    chkKapPersSatz->setEnabled(false);
    chkKinderFB->setEnabled(false);
    resultGrid->addWidget(chkKapPersSatz, 0, 3);
    resultGrid->addWidget(chkKinderFB, 1, 3);
}

void TFrmVxPersEstVeranlagung::buildGrid()
{
    const auto column = [](const QString &name, const QString &field, const QString &caption,
                           int width, bool number) {
        CGridColumn c;
        c.name = name;
        c.fieldName = field;
        c.caption = caption;
        c.width = width;
        // Numbers are right-aligned with thousands separators and two decimals, e.g. 12345.5 shows
        // as 12,345.50.
        if (number) {
            c.align = CGridAlign::Right;
            c.format = QStringLiteral("#,##0.00");
        }
        return c;
    };
    // Two top levels: persons, with their structure rows as a child level joined by
    // PersStructPersEStVeranlId = PersVeranlId, and the household structure as its own level.
    const int persons = m_grid->AddLevel(LevelPersons, QStringLiteral("Person"));
    m_grid->AddColumn(persons, column(QStringLiteral("colPerson"), PersonNameField,
                                      QStringLiteral("Person"), 300, false));
    const int personRows = m_grid->AddLevel(LevelPersonRows, QStringLiteral("Personendaten"),
                                            persons, PersStructPersEStVeranlId, PersVeranlId);
    m_grid->AddColumn(personRows, column(QStringLiteral("colPersBez"), PersStructBez,
                                         QStringLiteral("Bezeichnung"), 300, false));
    m_grid->AddColumn(
        personRows, column(QStringLiteral("colPersWert"), PersStructWert, WertCaption, 100, true));
    m_grid->AddColumn(personRows, column(QStringLiteral("colPersWertBenutzer"),
                                         PersStructWertBenutzer, UserCaption, 100, true));
    // The keys of the structure rows, hidden: a selected row finds its structure row by them.
    CGridColumn key = column(QStringLiteral("colPersPosKey"), PersStructPersEStPosId,
                             QStringLiteral("Schlüssel"), 50, false);
    key.visible = false;
    m_grid->AddColumn(personRows, key);
    const int household = m_grid->AddLevel(LevelHousehold, QStringLiteral("Veranlagung"));
    m_grid->AddColumn(household, column(QStringLiteral("colBez"), StructBez,
                                        QStringLiteral("Bezeichnung"), 300, false));
    m_grid->AddColumn(household,
                      column(QStringLiteral("colWert"), StructWert, WertCaption, 100, true));
    m_grid->AddColumn(household, column(QStringLiteral("colWertBenutzer"), StructWertBenutzer,
                                        UserCaption, 100, true));
    // The hidden key column is reused for the household level with its own name and key field.
    key.name = QStringLiteral("colPosKey");
    key.fieldName = StructEStPosId;
    m_grid->AddColumn(household, key);
    m_grid->Rebuild();
}

// --- the person box and the person restriction --------------------------------------------------

void TFrmVxPersEstVeranlagung::bindPersonBox(bool toQuery)
{
    // In query mode the box writes the restriction field and lists only the host persons when
    // hosted, otherwise every person; outside query mode it writes the current link's person from
    // the whole list. Key and shown name are the same in both cases.
    if (toQuery) {
        cboPerson->SetDataSource(srcEStVeranlagung);
        cboPerson->SetDataField(PersonRestrictField);
        cboPerson->SetListSource(Hosted() ? srcHostPerson : srcPerson);
    } else {
        cboPerson->SetDataSource(srcEStPersVeranl);
        cboPerson->SetDataField(PersVeranlPersId);
        cboPerson->SetListSource(srcPerson);
    }
    cboPerson->SetKeyField(PersonId);
    cboPerson->SetListField(ConcatedName);
}

bool TFrmVxPersEstVeranlagung::Hosted() const
{
    // True only when a caller form exists and its class name equals ContainerFormClass, ignoring
    // case.
    TFrmBase *caller = CallerForm();
    return caller && caller->ClassName().compare(ContainerFormClass, Qt::CaseInsensitive) == 0;
}

// The person-link sub-statement gets an EXISTS over a copy of the host person table's statement
// once; later opens refresh the copy, so that the assessments follow the host's selection.
void TFrmVxPersEstVeranlagung::attachPersonRestriction()
{
    CStmt &stmt = *m_assessment->Stmt();
    CStmt *links = nullptr;
    // If several items carry a sub-statement, the last one is used; without one the method does
    // nothing.
    if (const CStmtAttribute *attribute = stmt.FindAttribute(LinkStmtName))
        for (const auto &item : attribute->Items())
            if (item->SubStmt())
                links = item->SubStmt();
    if (!links)
        return;
    const CStmt &personStmt = *m_hostPersons->Stmt();
    CStmt *copy = nullptr;
    // A copy attached at an earlier open is found under PersonStmtName; none exists before the
    // first open.
    if (const CStmtAttribute *attached = links->FindAttribute(PersonStmtName))
        for (const auto &item : attached->Items())
            if (item->SubStmt())
                copy = item->SubStmt();
    // The copy loses its sort and is joined to the link alias by PersonId = PersVeranlPersId.
    const auto link = [&](CStmt &target) {
        target.ClearSort();
        target.LinkTable(links, m_hostPersons->TableAlias(), LinkAlias, PersonId, PersVeranlPersId);
    };
    if (copy) {
        // The existing copy takes the host statement's current definition; that definition comes
        // from the host statement, which is never linked here, so the join is applied again.
        CStmt::CopyDefinition(copy, &personStmt, copy, true);
        link(*copy);
    } else {
        std::unique_ptr<CStmt> fresh = personStmt.Copy();
        link(*fresh);
        copy = fresh.get();
        links->AddAttribute(PersonStmtName, true)
            ->AddItem(StmtItemKind::SubStmt, QString(), std::move(fresh));
        links->AddCondition(QString(), QStringLiteral("EXISTS"), PersonStmtName,
                            StmtCondKind::Compare, true);
    }
    // Parameter values are passed down the chain: host statement to copy, copy to links, links to
    // the assessment statement, so the outer query carries every value the nested conditions use.
    copy->GetParams().AssignValues(const_cast<CStmt &>(personStmt).GetParams());
    links->GetParams().AssignValues(copy->GetParams());
    stmt.GetParams().AssignValues(links->GetParams());
}

// From the menu the form shows every assessment. The container restricts the host persons and
// opens the assessments itself right after showing the form: the open waits for that.
void TFrmVxPersEstVeranlagung::FormShow()
{
    TFrmVxPersAssetBasis::FormShow();
    // The queued open is skipped when the form is gone or when some open, by the container or
    // otherwise, already happened (BeforeOpen set m_opened).
    QPointer<TFrmVxPersEstVeranlagung> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && !self->m_opened)
                RunGuarded(self, [self] { self->m_assessment->Reopen(); });
        },
        Qt::QueuedConnection);
}

void TFrmVxPersEstVeranlagung::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::BeforeOpen(dataSet);
    // m_opened records the first open of the assessment; the person restriction is refreshed
    // before every open.
    if (&dataSet == m_assessment) {
        m_opened = true;
        attachPersonRestriction();
    }
}

void TFrmVxPersEstVeranlagung::AfterOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterOpen(dataSet);
    if (&dataSet == m_assessment) {
        // A scroll that failed half-way left the links' controls off.
        if (m_linksQuiet) {
            m_linksQuiet = false;
            m_links->EnableControls();
        }
        if (CField *restrict = m_assessment->FindField(PersonRestrictField))
            restrict->SetReadOnly(!m_assessment->QueryMode());
        // Tax and surcharge are amounts kept in columns of four places (the rates beside them
        // need them): shown in cents, as the print writes them.
        for (const QString &amount : {VeranlSteuer, VeranlSoli})
            if (CField *field = m_assessment->FindField(amount))
                field->SetDisplayFormat(QStringLiteral("#,##0.00"));
        markGridDirty();
        updateState();
    }
}

// The person links reopen with every assessment shown: their controls (the person box over the
// whole person list) catch up once per scroll instead of at every step of the reopen.
void TFrmVxPersEstVeranlagung::BeforeScroll(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::BeforeScroll(dataSet);
    // m_linksQuiet pairs each DisableControls with exactly one EnableControls, here in AfterScroll
    // or, after a scroll that failed, in AfterOpen.
    if (&dataSet == m_assessment && !m_linksQuiet) {
        m_links->DisableControls();
        m_linksQuiet = true;
    }
}

void TFrmVxPersEstVeranlagung::AfterScroll(CClientDataSet &dataSet)
{
    // The links' controls come back before the base class handles the scroll.
    if (&dataSet == m_assessment && m_linksQuiet) {
        m_linksQuiet = false;
        m_links->EnableControls();
    }
    TFrmVxPersAssetBasis::AfterScroll(dataSet);
    if (&dataSet != m_assessment)
        return;
    // The tree follows when the scrolling pauses: scrolling through many assessments rebuilds
    // it once instead of once per row.
    m_expandPending = true;
    markGridDirty();
    updateState();
}

void TFrmVxPersEstVeranlagung::InitQuery(CDbTable &table)
{
    TFrmVxPersAssetBasis::InitQuery(table);
    // Entering query on the assessment moves the person box to the restriction field.
    if (&table == m_assessment)
        bindPersonBox(true);
}

void TFrmVxPersEstVeranlagung::PostQuery(CDbTable &table)
{
    TFrmVxPersAssetBasis::PostQuery(table);
    if (&table != m_assessment)
        return;
    const CField *restrict = m_assessment->FindField(PersonRestrictField);
    // A missing or null field gives 0, meaning no person was named.
    const int personId = restrict && !restrict->IsNull() ? int(restrict->AsInteger()) : 0;
    bindPersonBox(false);
    // When hosted, the container owns the host persons' conditions and they are left alone.
    // Otherwise they are cleared, and a person id of 1 or more restricts them to that person and
    // reopens them; with 0, new links take their person from the whole list again (newLinkPerson).
    if (!Hosted()) {
        m_hostPersons->ClearConditions();
        m_restrictedToPerson = personId >= 1;
        if (m_restrictedToPerson)
            RestrictAndReopen(m_hostPersons, PersonId, personId);
    }
    // The person is no column of the assessment: it restricts through the host persons only.
    if (CField *field = m_assessment->FindField(PersonRestrictField))
        field->SetValue(Var::null());
}

void TFrmVxPersEstVeranlagung::CancelQuery(CDbTable &table)
{
    TFrmVxPersAssetBasis::CancelQuery(table);
    // Leaving query without running it binds the box back to the person link.
    if (&table == m_assessment)
        bindPersonBox(false);
}

QString TFrmVxPersEstVeranlagung::personName(int personId)
{
    // The cache is filled once from the whole person list, only while it is empty and the list is
    // open; tbtnPersonHinzufuegenClick clears it after reopening the list. A repeated id keeps its
    // later name, and an unknown id gives an empty string.
    if (m_personNames.isEmpty() && m_persons->Active()) {
        const int idField = m_persons->FieldIndex(PersonId);
        const int nameField = m_persons->FieldIndex(ConcatedName);
        for (int row = 0; row < m_persons->RecordCount(); ++row)
            m_personNames.insert(m_persons->RecordValue(row, idField).toInt(),
                                 m_persons->RecordValue(row, nameField).toString());
    }
    return m_personNames.value(personId);
}

void TFrmVxPersEstVeranlagung::CalcFields(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::CalcFields(dataSet);
    if (&dataSet != m_links)
        return;
    // The calculated name column of a link row is filled from the cache, keyed by the row's person
    // id.
    if (CField *name = m_links->FindField(PersonNameField))
        name->SetValue(personName(FieldInt(*m_links, PersVeranlPersId)));
}

// --- new assessments and links ------------------------------------------------------------------

CDbTable *TFrmVxPersEstVeranlagung::newLinkPerson() const
{
    // Hosted or restricted to a person, new links take the current host person, otherwise the
    // current row of the whole list; null when that table has no current row.
    CDbTable *persons = Hosted() || m_restrictedToPerson ? m_hostPersons : m_persons;
    return hasRow(persons) ? persons : nullptr;
}

int TFrmVxPersEstVeranlagung::personIdOf(const CDbTable *persons) const
{
    return persons ? FieldInt(*persons, PersonId) : 0;
}

void TFrmVxPersEstVeranlagung::AfterInsert(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterInsert(dataSet);
    if (&dataSet == m_links) {
        // A new link gets the assessment's id when the assessment is in edit or has a current row.
        if (m_assessment->IsEditing() || hasRow(m_assessment))
            m_links->SetAssessmentId(m_assessment->GetId());
        // A spouse set by linkSpouses takes precedence over the current person of newLinkPerson.
        if (m_linkPersonOverride > 0)
            m_links->SetPersonId(m_linkPersonOverride);
        else if (CDbTable *person = newLinkPerson())
            m_links->SetPersonId(personIdOf(person));
        return;
    }
    // A new assessment (not a query row) immediately gets one posted link to the current person,
    // and spouses after it when the partner parameter is on; with no current person it gets no
    // link.
    if (&dataSet != m_assessment || m_assessment->QueryMode())
        return;
    CDbTable *person = newLinkPerson();
    if (!person)
        return;
    const int personId = personIdOf(person);
    m_links->Append();
    m_links->Post();
    if (m_partner)
        linkSpouses(personId);
    updateState();
}

// A link for every spouse of the person, outside the person list's events.
void TFrmVxPersEstVeranlagung::linkSpouses(int personId)
{
    // Spouse relations come from VxPerson only, so another table class or no current person links
    // no spouse.
    auto *person = dynamic_cast<VxPerson *>(newLinkPerson());
    if (!person)
        return;
    CDbTable *relations = person->GetSpouseRelations();
    QList<int> spouses;
    // Distinct spouse ids from PersBezPersId2, skipping zero, negatives and the person itself:
    // rows 7, 0, 7, 5 for person 5 give just 7.
    if (relations && relations->Active()) {
        const int other = relations->FieldIndex(PersonsSchema::PersBezPersId2);
        for (int row = 0; row < relations->RecordCount(); ++row) {
            const int spouse = relations->RecordValue(row, other).toInt();
            if (spouse > 0 && spouse != personId && !spouses.contains(spouse))
                spouses << spouse;
        }
    }
    // The person list's controls stay off while the spouse links are appended and posted.
    m_persons->DisableControls();
    // The spouse is no longer the person of a new link even when the list's controls fail to
    // come back (a later "Neu" takes the person of the list again).
    const auto restore = MakeCleanupGuard([this] {
        m_linkPersonOverride = 0;
        m_persons->EnableControls();
    });
    for (int spouse : std::as_const(spouses)) {
        // AfterInsert takes this id as the person of the link being appended.
        m_linkPersonOverride = spouse;
        m_links->Append();
        m_links->Post();
    }
}

bool TFrmVxPersEstVeranlagung::personLinkedElsewhere(int personId) const
{
    const int personField = m_links->FieldIndex(PersVeranlPersId);
    // RecNo is 1-based, so the current row's index is one less.
    const int current = m_links->RecNo() - 1;
    // While editing, the current link's own row is skipped so it may keep its person; while
    // inserting, every stored row counts. With rows for persons 3 and 8 and row 8 in edit, picking
    // 8 is allowed and picking 3 is refused.
    const bool inserting = m_links->State() == CDataSetState::Insert;
    for (int row = 0; row < m_links->RecordCount(); ++row) {
        if (!inserting && row == current)
            continue;
        if (m_links->RecordValue(row, personField).toInt() == personId)
            return true;
    }
    return false;
}

void TFrmVxPersEstVeranlagung::tbtnPersonHinzufuegenClick()
{
    // Links can be added only while the assessment is in edit and not a query.
    if (!editing(m_assessment) || m_assessment->QueryMode())
        return;
    // A link already in edit is reused, so a pick replaces its person instead of appending a
    // second row.
    if (!m_links->IsEditing())
        m_links->Append();
    const std::optional<int> found = TFrmVxPersonSuchen::PickPerson();
    // "Abbruch" leaves no link behind either: a pending link would be posted without a person
    // with the assessment.
    if (!found || *found <= 0) {
        m_links->Cancel();
        return;
    }
    // A second link of one person would make a single person a joint assessment.
    if (personLinkedElsewhere(*found)) {
        m_links->Cancel();
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(), AlreadyLinkedText,
                                 QMessageBox::Ok);
        return;
    }
    // Locate also moves the person list to the picked person; one not in the list makes the list
    // reopen and drops the name cache, so the box and the names can show it.
    if (!m_persons->Locate(PersonId, *found)) {
        m_persons->Reopen();
        m_personNames.clear();
    }
    m_links->SetPersonId(*found);
    m_links->Post();
}

// --- computation, values, copy --------------------------------------------------------------

void TFrmVxPersEstVeranlagung::resetCalcCursor()
{
    if (!m_calcCursor)
        return;
    // Only a cursor pushed by OnBeforeCalc is popped; a second call does nothing.
    m_calcCursor = false;
    QGuiApplication::restoreOverrideCursor();
}

void TFrmVxPersEstVeranlagung::tbtnSteuerBerechnenClick()
{
    // A computation needs an open assessment with either a current row or a row in edit.
    if (!m_assessment->Active() || (m_assessment->IsEmpty() && !m_assessment->IsEditing()))
        return;
    if (m_assessment->IsEditing())
        emit srcEStVeranlagung->checkBrowseMode();
    // After computing, the grid is rebuilt at once rather than queued, and its first node is
    // expanded.
    m_assessment->CalcAssessment();
    markGridDirty();
    refreshGrid();
    expandFirstNode();
}

void TFrmVxPersEstVeranlagung::tbtnWerteZuruecksetzenClick()
{
    if (!editing(m_assessment) || m_assessment->QueryMode())
        return;
    // Only the structures change; the grid is rebuilt from them at once.
    m_assessment->ResetUserValues();
    markGridDirty();
    refreshGrid();
}

void TFrmVxPersEstVeranlagung::tbtnBenutzerwertClick()
{
    if (!editing(m_assessment) || m_assessment->QueryMode())
        return;
    // The selection is the user's: the tree is not rebuilt before it is read.
    const QList<const CGridNode *> selected = m_view->SelectedNodes();
    // Exactly one data node must be selected; group and level nodes and multiple selections do
    // nothing.
    if (selected.size() != 1 || selected.first()->kind != CGridNodeKind::Data)
        return;
    const CGridNode &node = *selected.first();
    const QString level = m_grid->Level(node.level).name;
    CDbTable *structure = nullptr;
    QString nameField;
    QString valueField;
    // A person row is found by its link id and position key together, a household row by its
    // position key alone; a row no longer present in the table ends the action.
    if (level == LevelPersonRows) {
        structure = m_assessment->GetPersonStructure();
        const Variant link = m_grid->RowValue(node.level, node.row, PersStructPersEStVeranlId);
        const Variant key = m_grid->RowValue(node.level, node.row, PersStructPersEStPosId);
        if (!structure->Locate(PersStructPersEStVeranlId + u';' + PersStructPersEStPosId,
                               Variant(QVariantList{link, key})))
            return;
        nameField = PersStructBez;
        valueField = PersStructWertBenutzer;
    } else if (level == LevelHousehold) {
        structure = m_assessment->GetStructure();
        if (!structure->Locate(StructEStPosId,
                               m_grid->RowValue(node.level, node.row, StructEStPosId)))
            return;
        nameField = StructBez;
        valueField = StructWertBenutzer;
    } else {
        // A person row has no value of its own.
        return;
    }
    const UserValueEditor &editor = userValueEditor();
    structure->Edit();
    bool accepted = false;
    // The row is cancelled unless accepted, also when the editor throws.
    auto cancel = MakeCleanupGuard([&] {
        if (!accepted && structure->IsEditing())
            structure->Cancel();
    });
    accepted = editor ? editor(*structure, nameField, valueField)
                      : EditStructureUserValue(*structure, this);
    // EditStructureUserValue posts the row itself; a replaced editor may leave it in edit, and
    // then it is posted here.
    if (accepted && structure->IsEditing())
        structure->Post();
    markGridDirty();
    refreshGrid();
}

void TFrmVxPersEstVeranlagung::tbtnKopierenClick()
{
    // Copying needs a stored current assessment that is not in edit.
    if (!hasRow(m_assessment) || m_assessment->IsEditing())
        return;
    const CopyRunner &runner = copyRunner();
    // A runner set through SetCopyRunner replaces the dialog entirely, including the reopen below.
    if (runner) {
        runner(*this);
        return;
    }
    // The id is kept so the same assessment is current again after the reopen.
    const int id = m_assessment->GetId();
    // A copy into the assessment's own year or one merging others changes rows shown here.
    if (CopyAssessmentWithDialog(*m_assessment, this) > 0) {
        m_assessment->Reopen();
        m_assessment->Locate(VeranlId, id);
    }
}

void TFrmVxPersEstVeranlagung::SetUserValueEditor(UserValueEditor editor)
{
    // Applies to every instance of the form, not only this one.
    userValueEditor() = std::move(editor);
}

void TFrmVxPersEstVeranlagung::SetCopyRunner(CopyRunner runner)
{
    copyRunner() = std::move(runner);
}

// --- state ------------------------------------------------------------------------------------

void TFrmVxPersEstVeranlagung::updateState()
{
    const bool query = m_assessment->QueryMode();
    const bool edited = editing(m_assessment);
    const bool editable = edited && !query;
    const quint8 linkRights = DbTableAction::Insert | DbTableAction::Edit | DbTableAction::Delete;
    // Insert, edit and delete of links are added while the assessment is editable and removed
    // otherwise; other allowed actions keep their state.
    m_links->SetAllowedActions(editable ? m_links->AllowedActions() | linkRights
                                        : m_links->AllowedActions() & ~linkRights);
    tbtnPersonHinzufuegen->setEnabled(editable);
    if (CField *restrict = m_assessment->FindField(PersonRestrictField))
        restrict->SetReadOnly(!query);
    // The person box can be used while browsing or in query, but not while an assessment is being
    // edited or inserted.
    m_personPanel->setEnabled(!edited || query);
    // Editing a non-query row enables add person and compute and disables copy; browsing a stored
    // row enables compute and copy; an empty browse disables both.
    const bool browsedRow = !edited && !query && hasRow(m_assessment);
    tbtnSteuerBerechnen->setEnabled(editable || browsedRow);
    tbtnKopieren->setEnabled(browsedRow);
    updateStructureButtons();
}

// Reset and user value need positions to work on.
void TFrmVxPersEstVeranlagung::updateStructureButtons()
{
    const bool editable = editing(m_assessment) && !m_assessment->QueryMode();
    // Positions exist when the assessment has any, or when the current link has any of its own.
    const bool positions = hasRow(m_assessment->GetPositions()) ||
                           (hasRow(m_links) && hasRow(m_links->GetPositions()));
    const bool on = editable && positions;
    tbtnWerteZuruecksetzen->setEnabled(on);
    tbtnBenutzerwert->setEnabled(on);
    mnuBenutzerwert->setEnabled(on);
}

// --- the grid ---------------------------------------------------------------------------------

void TFrmVxPersEstVeranlagung::markGridDirty()
{
    // Many marks within one event lead to a single queued refresh; m_refreshQueued stops further
    // posts until it runs.
    m_gridDirty = true;
    updateStructureButtons();
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            refreshGrid();
            // A scroll asked for the expansion; it happens once, after the queued rebuild.
            if (m_expandPending) {
                m_expandPending = false;
                expandFirstNode();
            }
        },
        Qt::QueuedConnection);
}

void TFrmVxPersEstVeranlagung::refreshGrid()
{
    // Nothing is done unless marked dirty; Grid and PrintRows call this to catch up before
    // reading.
    if (!m_gridDirty)
        return;
    m_gridDirty = false;
    // The grid is emptied when the assessment is closed, in query mode, or has neither a row nor
    // one in edit.
    const bool shown = m_assessment->Active() && !m_assessment->QueryMode() &&
                       (hasRow(m_assessment) || m_assessment->IsEditing());
    if (!shown) {
        m_grid->ClearRows();
        return;
    }
    // The selected row stays selected when its row is still there.
    const auto keyOf = [this](const CGridNode &node) {
        const QString level = m_grid->Level(node.level).name;
        // The key is the level name plus the integer id of that level's key column: link id for
        // persons, person position key for person rows, position key for household rows.
        const QString field = level == LevelPersons      ? PersVeranlId
                              : level == LevelPersonRows ? PersStructPersEStPosId
                                                         : StructEStPosId;
        return std::pair(level, m_grid->RowValue(node.level, node.row, field).toInt());
    };
    std::optional<std::pair<QString, int>> selected;
    const QList<const CGridNode *> nodes = m_view->SelectedNodes();
    if (nodes.size() == 1 && nodes.first()->kind == CGridNodeKind::Data)
        selected = keyOf(*nodes.first());
    // Person rows are built from the link table with names from the cache, in the column order
    // given to SetRows.
    std::vector<std::vector<Variant>> personRows;
    if (m_links->Active()) {
        const int idField = m_links->FieldIndex(PersVeranlId);
        const int personField = m_links->FieldIndex(PersVeranlPersId);
        personRows.reserve(size_t(m_links->RecordCount()));
        for (int row = 0; row < m_links->RecordCount(); ++row) {
            const Variant person = m_links->RecordValue(row, personField);
            personRows.push_back(
                {m_links->RecordValue(row, idField), person, Variant(personName(person.toInt()))});
        }
    }
    m_grid->SetRows(m_grid->FindLevel(LevelPersons),
                    {PersVeranlId, PersVeranlPersId, PersonNameField}, std::move(personRows));
    m_grid->LoadRows(m_grid->FindLevel(LevelPersonRows), *m_assessment->GetPersonStructure());
    m_grid->LoadRows(m_grid->FindLevel(LevelHousehold), *m_assessment->GetStructure());
    m_grid->Rebuild();
    if (!selected)
        return;
    // Depth-first search for the first data node with the same level and key; when none is found,
    // no row is selected.
    const std::function<const CGridNode *(const CGridNode &)> find =
        [&](const CGridNode &parent) -> const CGridNode * {
        for (const auto &child : parent.children) {
            if (child->kind == CGridNodeKind::Data && keyOf(*child) == *selected)
                return child.get();
            if (const CGridNode *found = find(*child))
                return found;
        }
        return nullptr;
    };
    if (const CGridNode *node = find(*m_grid->Root()))
        m_view->SelectNode(node);
}

CGroupedGrid *TFrmVxPersEstVeranlagung::Grid()
{
    // Pending changes are applied first, so callers always get the current rows.
    refreshGrid();
    return m_grid;
}

void TFrmVxPersEstVeranlagung::expandFirstNode()
{
    // Only the first top-level node is expanded; an empty grid is left alone.
    if (m_grid->rowCount() > 0)
        m_view->Tree()->expand(m_grid->index(0, 0));
}

// --- answers to the asset base form -----------------------------------------------------------

CClientDataSet *TFrmVxPersEstVeranlagung::GetPersonDataSet()
{
    // The host persons answer the base form as the person table, the links as the contract table
    // with their person and link id columns.
    return m_hostPersons;
}

void TFrmVxPersEstVeranlagung::GetPersonIdFieldName(QString &name)
{
    name = PersVeranlPersId;
}

void TFrmVxPersEstVeranlagung::GetContractIdFieldName(QString &name)
{
    name = PersVeranlId;
}

int TFrmVxPersEstVeranlagung::GetAssetTypeId()
{
    return 12;
}

CClientDataSet *TFrmVxPersEstVeranlagung::GetContractDataSet()
{
    return m_links;
}

// --- print ------------------------------------------------------------------------------------

std::vector<EStAssessmentPrint::Row> TFrmVxPersEstVeranlagung::PrintRows()
{
    using namespace EStAssessmentPrint;
    // The grid is brought up to date first. Level and group nodes are flattened into the list they
    // sit in; each data node becomes a row whose children become its details.
    refreshGrid();
    std::vector<Row> rows;
    const std::function<void(const CGridNode &, std::vector<Row> &)> walk =
        [&](const CGridNode &parent, std::vector<Row> &into) {
            for (const auto &child : parent.children) {
                if (child->kind == CGridNodeKind::Level || child->kind == CGridNodeKind::Group) {
                    walk(*child, into);
                    continue;
                }
                const CGridLevel &level = m_grid->Level(child->level);
                Row row;
                row.kind = level.name == LevelPersons      ? RowKind::Person
                           : level.name == LevelPersonRows ? RowKind::PersonPosition
                                                           : RowKind::HouseholdPosition;
                // The person level has no user column, so this is negative there and no user value
                // is added.
                const int userColumn =
                    m_grid->FindColumn(child->level, level.name == LevelHousehold
                                                         ? QStringLiteral("colWertBenutzer")
                                                         : QStringLiteral("colPersWertBenutzer"));
                // Only visible columns are printed, so the hidden key columns never appear.
                for (int c : m_grid->VisibleColumns(child->level)) {
                    const CGridColumn &column = level.columns[c];
                    if (column.caption == UserCaption)
                        continue;
                    Cell cell;
                    cell.caption = column.caption;
                    if (column.caption == WertCaption) {
                        // The value is printed with the user value added: 1,000.00 and a user
                        // value of 250.00 print as 1,250.00.
                        Money sum = Var::toMoney(m_grid->Value(*child, c));
                        if (userColumn >= 0)
                            sum += Var::toMoney(m_grid->Value(*child, userColumn));
                        cell.text = FormatMoney(Var::fromMoney(sum));
                        cell.value = true;
                    } else {
                        cell.text = m_grid->DisplayText(*child, c);
                    }
                    row.cells.append(cell);
                }
                walk(*child, row.details);
                into.push_back(std::move(row));
            }
        };
    walk(*m_grid->Root(), rows);
    return rows;
}

void TFrmVxPersEstVeranlagung::GetPrintXml(QString &xml)
{
    // The output is empty whenever there is nothing to print.
    xml.clear();
    // Values not stored (an edit, or a save the database refused, whose changes are kept) are
    // never printed as the assessment's.
    if (!hasRow(m_assessment) || m_assessment->IsEditing() || m_assessment->InTransaction() ||
        m_assessment->QueryMode())
        return;
    EStAssessmentPrint::Header header;
    header.year = m_assessment->GetYear();
    header.tax = m_assessment->FieldByName(VeranlSteuer).Value();
    header.surcharge = m_assessment->FieldByName(VeranlSoli).Value();
    header.averageRate = m_assessment->FieldByName(VeranlDS).Value();
    header.marginalRate = m_assessment->FieldByName(VeranlGS).Value();
    header.capitalAtPersonalRate = m_assessment->GetCapitalAtPersonalRate();
    header.childAllowanceApplied = m_assessment->GetChildAllowanceApplied();
    // A currency code is written only when an index currency is set.
    if (!Var::isNullOrEmpty(GetIndexCurrencyId()))
        header.currencyCode =
            GetParamValue(QStringLiteral("PrmIdxWhrg"), GetAppManager()->GetUserId()).toString();
    xml = EStAssessmentPrint::BuildXml(header, PrintRows(), CPrintDocument::CurrentLogo());
}

void TFrmVxPersEstVeranlagung::GetXslName(QString &name)
{
    // The stylesheet is named after the form class.
    name = FormClass;
}
