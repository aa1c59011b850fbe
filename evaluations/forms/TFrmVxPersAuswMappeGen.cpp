/*
 * Lets the user pick a person, a currency, an evaluation folder and a target PDF file, and edit in
 * a grid the parameters of every evaluation page of that folder for the person and the related
 * persons, before the whole selection is handed to VxFolderGeneration. The constructor opens the
 * persons, folders and pages tables and wires the widgets. Scrolling the folders reloads the
 * pages, and scrolling either folders or persons rebuilds the in-memory parameter rows in
 * FillParameterRows, which asks hidden evaluation forms, cached per class name, for default
 * values. Edits to a parameter value pass through CheckParameterValue, and CollectRunInput copies
 * the form's whole state for the run. The flag m_quiet is shared state: while it is set, the value
 * check and the scroll reactions stand still, so code can fill rows or move records without
 * triggering them.
 */
#include "evaluations/forms/TFrmVxPersAuswMappeGen.h"

#include "CDataSource.h"
#include "CDbGrid.h"
#include "CFormRegistry.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "evaluations/EvaluationKindsSchema.h"
#include "evaluations/forms/TFrmVxPersAuswFrame.h"
#include "persons/CurrencySchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/forms/PersonJoins.h"
#include "persons/forms/TFrmVxParamAuswahl.h"
#include "sql/CStmt.h"
#include "support/TextUtils.h"
#include "support/WaitLoop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include <algorithm>

using namespace EvaluationKindsSchema;

namespace {

// Page type whose page value holds an evaluation kind id; only pages of this type get parameter
// rows.
constexpr int EvaluationPage = PageType::Evaluation;
// Parameter type whose entered text is normalized as date text before it is checked.
constexpr int DateType = ParamType::Date;
// The interest rates of the pension-gap calculation, which come from the forecast rates when
// PrmVerzRenteProg is set.
constexpr int RateParameters[] = {7, 8};

// Narrows the 64-bit integer from Var::toInt64 to int; used for ids, flags and page numbers.
int ToInt(const Variant &value)
{
    return int(Var::toInt64(value));
}

// The page value of an evaluation page: the kind's id; none for a text that is no number.
std::optional<int> KindOfPage(const QString &value)
{
    // Surrounding blanks are ignored: " 12 " gives 12, while "" or "abc" gives no kind.
    bool ok = false;
    const int id = value.trimmed().toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

// The evaluation kinds by id, read once.
QHash<int, VxFolderKind> ReadKinds(QHash<int, QString> *names = nullptr)
{
    // Reads every kind row. A kind is person-specific when its flag column is not 0. When two rows
    // share an id, QHash::insert keeps the later one. The optional names map receives each kind's
    // designation.
    auto kinds = CDbTable::CreateForTable(AuswArtTable, false, false);
    kinds->SelectAllColumns(true);
    kinds->Reopen();
    QHash<int, VxFolderKind> result;
    const int id = kinds->FieldIndex(AuswArtId);
    const int cls = kinds->FieldIndex(AuswArtClsName);
    const int spec = kinds->FieldIndex(AuswArtPersSpezifisch);
    const int bez = kinds->FieldIndex(AuswArtBez);
    for (int r = 0; r < kinds->RecordCount(); ++r) {
        const int kind = ToInt(kinds->RecordValue(r, id));
        result.insert(
            kind, {kinds->RecordValue(r, cls).toString(), ToInt(kinds->RecordValue(r, spec)) != 0});
        if (names)
            names->insert(kind, kinds->RecordValue(r, bez).toString());
    }
    return result;
}

} // namespace

// Everything is built in one fixed order: data sets first, then widgets, then data sources and
// signal wiring, and last the first fill. The sources need the data sets to exist, and the fill
// needs the widgets.
TFrmVxPersAuswMappeGen::TFrmVxPersAuswMappeGen(QWidget *owner) : TFrmVxPersAuswBasis(owner)
{
    setWindowTitle(Caption);
    SetClassName(FormClass);
    // Stays null until cmdOthersChooseClick stores a choice. It is passed as is to
    // RelatedPersonIds and into the run input.
    m_relationTypes = Var::null();
    std::tie(m_persons, m_lookup) = BrowsePersons();
    SetPrintEnabled(false);
    SetExportEnabled(false);
    m_currencies = TFrmVxPersAuswFrame::OpenCurrencies(this);
    auto folders = CDbTable::CreateForTable(MappeTable, false, false);
    // Ownership moves from the unique_ptr to the form as Qt parent, so the table lives as long as
    // the form does; the same holds for the pages table below.
    m_folders = folders.release();
    m_folders->setParent(this);
    m_folders->SelectAllColumns(true);
    m_folders->Stmt()->AddSort(MappeBez);
    auto pages = CDbTable::CreateForTable(SeiteTable, false, false);
    m_pages = pages.release();
    m_pages->setParent(this);
    m_pages->SelectAllColumns(true);
    m_pages->Stmt()->AddSort(SeiteNr);
    // Read once here. It decides in FillParameterRows whether the rate parameters get rows at all.
    m_ratesFromForecast = GetParamBool(QStringLiteral("PrmVerzRenteProg"), false);
    // Must run before srcPersAuswGenPrm is bound to m_params, because m_params is created here.
    CreateParameterTable();

    // Layout.
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Person:"), this), 0, 0);
    cboPerson = new QComboBox(this);
    cboPerson->setObjectName(QStringLiteral("cboPerson"));
    top->addWidget(cboPerson, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Währung:"), this), 1, 0);
    cboWhrg = new QComboBox(this);
    cboWhrg->setObjectName(QStringLiteral("cboWhrg"));
    top->addWidget(cboWhrg, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Mappe:"), this), 2, 0);
    auto *folderRow = new QHBoxLayout;
    cboMappe = new QComboBox(this);
    cboMappe->setObjectName(QStringLiteral("cboMappe"));
    cmdShowMappeDef = new QPushButton(QStringLiteral("..."), this);
    cmdShowMappeDef->setToolTip(QStringLiteral("Auswertungsmappen definieren"));
    folderRow->addWidget(cboMappe, 1);
    folderRow->addWidget(cmdShowMappeDef);
    top->addLayout(folderRow, 2, 1);
    top->addWidget(new QLabel(QStringLiteral("Dateiname:"), this), 3, 0);
    auto *fileRow = new QHBoxLayout;
    txtDateiName = new QLineEdit(this);
    txtDateiName->setObjectName(QStringLiteral("txtDateiName"));
    // Read-only: the name comes only through cmdDateiAuswahlClick, which adds ".pdf" and checks
    // the name first.
    txtDateiName->setReadOnly(true);
    cmdDateiAuswahl = new QPushButton(QStringLiteral("..."), this);
    fileRow->addWidget(txtDateiName, 1);
    fileRow->addWidget(cmdDateiAuswahl);
    top->addLayout(fileRow, 3, 1);
    dlgDateiSuche = new QFileDialog(this);
    dlgDateiSuche->setNameFilter(QStringLiteral("pdf-Dateien (*.pdf)"));
    dlgDateiSuche->setAcceptMode(QFileDialog::AcceptSave);
    dlgDateiSuche->setDirectory(GetExportDialogFolder());
    QGroupBox *related = TFrmVxPersAuswFrame::BuildRelatedGroup(
        this, QStringLiteral("Weitere"), chkMate, chkChilds, cmdOthersChoose);
    // Both checked from the start, so mate and children count as related persons until the user
    // unticks them.
    chkMate->setChecked(true);
    chkChilds->setChecked(true);
    top->addWidget(related, 0, 2, 2, 1);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral(" Seiten - Parameter"), this));
    grdVxPersAuswMappeGen = new CDbGrid(this);
    grdVxPersAuswMappeGen->setObjectName(QStringLiteral("grdVxPersAuswMappeGen"));
    layout->addWidget(grdVxPersAuswMappeGen, 1);
    cmdUebernehmen = new QPushButton(QStringLiteral("Übernehmen / Ausführen"), this);
    // Stays disabled until UpdateControls finds a usable current person.
    cmdUebernehmen->setEnabled(false);
    layout->addWidget(cmdUebernehmen, 0, Qt::AlignRight);

    // These seams go with every CollectRunInput result into the VxFolderGeneration run.
    m_runSeams = VxFolderRunSeams::Defaults(this);

    srcPerson = new CDataSource(this);
    srcPerson->SetDataSet(m_persons);
    auto *srcPersonLookup = new CDataSource(this);
    srcPersonLookup->SetDataSet(m_lookup);
    auto *srcWhrg = new CDataSource(this);
    srcWhrg->SetDataSet(m_currencies);
    srcMappe = new CDataSource(this);
    srcMappe->SetDataSet(m_folders);
    auto *srcPages = new CDataSource(this);
    srcPages->SetDataSet(m_pages);
    srcPersAuswGenPrm = new CDataSource(this);
    srcPersAuswGenPrm->SetDataSet(m_params);
    // srcPerson is the form's main source. The others are attached so that the AfterOpen,
    // AfterScroll and BeforeOpen hooks below, which compare against m_lookup, m_folders and
    // m_persons, get to react to them.
    SetDataSource(srcPerson);
    AttachDataSource(srcPersonLookup);
    AttachDataSource(srcWhrg);
    AttachDataSource(srcMappe);
    AttachDataSource(srcPages);

    grdVxPersAuswMappeGen->SetDataSource(srcPersAuswGenPrm);
    grdVxPersAuswMappeGen->ClearColumns();
    grdVxPersAuswMappeGen->AddColumn(PrmBez, QStringLiteral("Parameterbez."), true);
    grdVxPersAuswMappeGen->AddColumn(PrmWert, QStringLiteral("Parameterwert"));
    // The parameters under their person and, within it, their page.
    grdVxPersAuswMappeGen->SetGroupFields({PrmPerson, PrmSeite},
                                          {QStringLiteral("Person"), QStringLiteral("Seite")});
    // The picker button on the value of a parameter that offers a list of values.
    grdVxPersAuswMappeGen->SetEditButtonRule([this](int column) {
        // Offers the button only in the value column, and only while the current row's PrmAuswahl
        // is 1.
        return column == grdVxPersAuswMappeGen->GridModel()->ColumnOfField(PrmWert) &&
               m_params->Active() && !m_params->IsEmpty() &&
               ToInt(m_params->FieldByName(PrmAuswahl).Value()) == 1;
    });

    // Wraps a handler so that it runs inside RunGuarded with this form, instead of the button slot
    // calling it bare.
    const auto guarded = [this](auto work) { return [this, work] { RunGuarded(this, work); }; };
    connect(cmdUebernehmen, &QPushButton::clicked, this,
            guarded([this] { cmdUebernehmenClick(); }));
    connect(cmdDateiAuswahl, &QPushButton::clicked, this,
            guarded([this] { cmdDateiAuswahlClick(); }));
    connect(cmdShowMappeDef, &QPushButton::clicked, this,
            guarded([this] { cmdShowMappeDefClick(); }));
    connect(cmdOthersChoose, &QPushButton::clicked, this,
            guarded([this] { cmdOthersChooseClick(); }));
    // Ticking or unticking changes the set of related persons, so all parameter rows are rebuilt.
    connect(chkMate, &QCheckBox::clicked, this, guarded([this] { FillParameters(); }));
    connect(chkChilds, &QCheckBox::clicked, this, guarded([this] { FillParameters(); }));
    connect(cboWhrg, &QComboBox::activated, this,
            [this](int index) { RunGuarded(this, [&] { cboWhrgChange(index); }); });
    connect(cboMappe, &QComboBox::activated, this,
            [this](int index) { RunGuarded(this, [&] { cboMappeChange(index); }); });
    // Restricts m_persons to the chosen id and reopens it. The AfterScroll hook then reacts to
    // m_persons by refilling the parameters.
    connect(cboPerson, &QComboBox::activated, this, [this](int index) {
        RunGuarded(this, [&] {
            CStmt &stmt = *m_persons->Stmt();
            m_persons->ClearConditions();
            stmt.SetLiteral(QStringLiteral("Val_VxPersonId"), cboPerson->itemData(index));
            AddAndCondition(stmt, PersonsSchema::PersonId, QStringLiteral("="),
                            QStringLiteral("Val_VxPersonId"));
            m_persons->Reopen();
        });
    });
    connect(grdVxPersAuswMappeGen, &CDbGrid::editButtonClick, this, [this](int) {
        RunGuarded(this, [this] { grdVxPersAuswMappeGenPrmWertEditButtonClick(); });
    });
    // Editing or query mode on the persons changes whether the grid may auto-edit and whether the
    // run may start.
    connect(srcPerson, &CDataSource::stateChanged, this, [this] { UpdateControls(); });

    // The folders are reopened before FillFolderBox, because the box is filled from their records.
    // ReloadPages then filters the pages by the folder that is current at that point.
    FillPersonBox();
    TFrmVxPersAuswFrame::FillCurrencyBox(*cboWhrg, *m_currencies);
    m_folders->Reopen();
    FillFolderBox();
    ReloadPages();
    UpdateControls();
}

// m_destroying is set first, so that a child form closing during teardown does not reload folders.
// The hidden default forms are deleted here.
TFrmVxPersAuswMappeGen::~TFrmVxPersAuswMappeGen()
{
    m_destroying = true;
    ClearFormCache();
}

// Hands out the lookup list, not m_persons.
CDbTable *TFrmVxPersAuswMappeGen::GetPersonTable()
{
    return m_lookup;
}

// Walks up the parent chain to the top-level widget; PickValue centres the picker on it.
QWidget *TFrmVxPersAuswMappeGen::GetTopParent()
{
    QWidget *top = this;
    while (top->parentWidget())
        top = top->parentWidget();
    return top;
}

// The extension test ignores case: "report" gives "report.pdf", "Report.PDF" stays as it is, and
// an empty name stays empty.
QString TFrmVxPersAuswMappeGen::FolderFileName(const QString &chosen)
{
    if (chosen.isEmpty() || chosen.right(4).toUpper() == QLatin1String(".PDF"))
        return chosen;
    return chosen + QStringLiteral(".pdf");
}

// False in query mode as well as when the persons are closed or empty.
bool TFrmVxPersAuswMappeGen::PersonsUsable() const
{
    return m_persons->Active() && !m_persons->IsEmpty() && !m_persons->QueryMode();
}

void TFrmVxPersAuswMappeGen::FillPersonBox()
{
    // Passes 0 as the person to select when there is no usable current person.
    TFrmVxPersAuswBasis::FillPersonBox(*cboPerson, *m_lookup,
                                       PersonsUsable() ? m_persons->GetId() : 0);
}

// Item r of the box is record r, so the 1-based RecNo maps to index RecNo - 1: record 3 selects
// item 2, and an empty table selects -1.
void TFrmVxPersAuswMappeGen::FillFolderBox()
{
    cboMappe->clear();
    const int name = m_folders->FieldIndex(MappeBez);
    const int id = m_folders->FieldIndex(MappeId);
    for (int r = 0; r < m_folders->RecordCount(); ++r)
        cboMappe->addItem(m_folders->RecordValue(r, name).toString(),
                          m_folders->RecordValue(r, id));
    cboMappe->setCurrentIndex(m_folders->IsEmpty() ? -1 : m_folders->RecNo() - 1);
}

// Conditions are cleared first so that the previous folder's filter does not stack up. Without a
// current folder, 0 is bound in place of a folder id.
void TFrmVxPersAuswMappeGen::ReloadPages()
{
    CStmt &stmt = *m_pages->Stmt();
    m_pages->ClearConditions();
    const Variant folder = m_folders->Active() && !m_folders->IsEmpty()
                               ? m_folders->FieldByName(MappeId).Value()
                               : Variant(0);
    stmt.SetLiteral(QStringLiteral("Val_VxPersAuswMappeId"), folder);
    stmt.AddCondition(SeiteMappeId, QStringLiteral("="), QStringLiteral("Val_VxPersAuswMappeId"));
    m_pages->Reopen();
}

// --- the parameter table ---

void TFrmVxPersAuswMappeGen::CreateParameterTable()
{
    // A second call leaves the existing data set and its rows alone.
    if (m_params)
        return;
    // A plain data set, not a table object: the form's rights (search and browse only) are
    // those of the persons, while the parameter values are the user's to edit.
    m_params = new CClientDataSet(this);
    // PrmKey holds the running row number as text. The person, page, type and page value are
    // copied into each row so that the run and the grouping need no further lookups.
    CFieldDefs defs;
    defs.Add(PrmKey, CFieldType::Text, 105);
    defs.Add(PrmPerson, CFieldType::Text, 105);
    defs.Add(PrmPersId, CFieldType::Integer);
    defs.Add(PrmSeite, CFieldType::Text, 250);
    defs.Add(PrmSeiteNr, CFieldType::Integer);
    defs.Add(PrmSeiteTyp, CFieldType::Integer);
    defs.Add(PrmSeiteWert, CFieldType::Text, 250);
    defs.Add(PrmId, CFieldType::Integer);
    defs.Add(PrmBez, CFieldType::Text, 50);
    defs.Add(PrmWert, CFieldType::Text, 50);
    defs.Add(PrmTyp, CFieldType::Integer);
    defs.Add(PrmAuswahl, CFieldType::Integer);
    m_params->SetFieldDefs(defs);
    m_params->CreateDataSet();
    // Every write to PrmWert goes through this check, the form's own writes included; that is why
    // FillParameterRows sets m_quiet around its writes.
    m_params->FieldByName(PrmWert).OnValidate = [this](CField &field) {
        CheckParameterValue(field);
    };
}

// Each call scans all loaded page records again.
int TFrmVxPersAuswMappeGen::GetMinPageNumber()
{
    return pageNumberRange().first;
}

int TFrmVxPersAuswMappeGen::GetMaxPageNumber()
{
    return pageNumberRange().second;
}

// The lowest and highest page number of the folder's pages; 0 and 0 without pages.
std::pair<int, int> TFrmVxPersAuswMappeGen::pageNumberRange() const
{
    // With page numbers 3, 1, 7, the first record seeds (3, 3), the next gives (1, 3) and the last
    // (1, 7).
    if (!m_folders->Active() || m_folders->IsEmpty() || !m_pages->Active())
        return {0, 0};
    const int nr = m_pages->FieldIndex(SeiteNr);
    std::pair<int, int> range{0, 0};
    for (int r = 0; r < m_pages->RecordCount(); ++r) {
        const int n = ToInt(m_pages->RecordValue(r, nr));
        range = r == 0 ? std::pair{n, n}
                       : std::pair{std::min(range.first, n), std::max(range.second, n)};
    }
    return range;
}

// Stricter than PersonsUsable, because a person record being edited also blocks the grid's
// auto-edit and the run.
void TFrmVxPersAuswMappeGen::UpdateControls()
{
    const bool usable = m_persons->Active() && !m_persons->IsEditing() && !m_persons->QueryMode() &&
                        !m_persons->IsEmpty();
    srcPersAuswGenPrm->SetAutoEdit(usable);
    cmdUebernehmen->setEnabled(usable);
}

// Null without a current person. Otherwise the ids come from RelatedPersonIds, driven by both
// check boxes and the chosen relation types.
Variant TFrmVxPersAuswMappeGen::GetRelatedPersons()
{
    if (!m_persons->Active() || m_persons->IsEmpty())
        return Var::null();
    return TFrmVxPersAuswFrame::RelatedPersonIds(*m_persons, chkMate->isChecked(),
                                                 chkChilds->isChecked(), m_relationTypes);
}

// The cache owns these hidden forms, so they are deleted here rather than only forgotten.
void TFrmVxPersAuswMappeGen::ClearFormCache()
{
    for (TFrmVxPersAuswBasis *form : std::as_const(m_formCache))
        delete form;
    m_formCache.clear();
}

// value becomes null when no kind has this id. Otherwise the kind's class name is looked up and
// the work goes to ParameterDefault.
void TFrmVxPersAuswMappeGen::GetParameterDefaultFor(int kindId, int personId, Variant &value,
                                                    int parameterId)
{
    value = Var::null();
    auto kinds = CDbTable::CreateForTable(AuswArtTable, false, false);
    kinds->SelectAllColumns(true);
    kinds->Stmt()->SetLiteral(QStringLiteral("Val_AuswArt"), kindId);
    kinds->Stmt()->AddCondition(AuswArtId, QStringLiteral("="), QStringLiteral("Val_AuswArt"));
    kinds->Reopen();
    if (kinds->IsEmpty())
        return;
    ParameterDefault(kinds->FieldByName(AuswArtClsName).AsString(), personId, value, parameterId);
}

// The cache key is lowercased, so "TFrmX" and "tfrmx" share one form. A created form that is not a
// TFrmVxPersAuswBasis is deleted and never cached, so its class is created again on every call and
// value stays null.
void TFrmVxPersAuswMappeGen::ParameterDefault(const QString &className, int personId,
                                              Variant &value, int parameterId)
{
    value = Var::null();
    const QString key = className.toLower();
    TFrmVxPersAuswBasis *form = m_formCache.value(key);
    if (!form) {
        TFrmBase *created = CreateFormByClassName(className, MainForm(), CFormStyle::Normal);
        form = qobject_cast<TFrmVxPersAuswBasis *>(created);
        if (form) {
            // Hidden, because the form is used only to answer default values.
            form->hide();
            m_formCache.insert(key, form);
        } else {
            delete created;
        }
    }
    if (form)
        form->GetParameterDefault(personId, parameterId, value);
}

// After the rows are rebuilt, the grid opens every person and page group and focuses the first
// row; the null check on the grid guards these two calls.
void TFrmVxPersAuswMappeGen::FillParameters()
{
    FillParameterRows();
    if (grdVxPersAuswMappeGen) {
        grdVxPersAuswMappeGen->ExpandAll();
        grdVxPersAuswMappeGen->FocusFirstRow();
    }
}

void TFrmVxPersAuswMappeGen::FillParameterRows()
{
    // Without a usable person or a current folder, the cache and the rows are emptied and no wait
    // cursor is shown.
    if (!m_persons->Active() || m_persons->QueryMode() || m_persons->IsEmpty() ||
        !m_folders->Active() || m_folders->IsEmpty()) {
        ClearFormCache();
        m_params->EmptyDataSet();
        UpdateControls();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_params->DisableControls();
    // The cursor first: controls that fail to come back leave no busy cursor.
    const auto done = MakeCleanupGuard([this] {
        QGuiApplication::restoreOverrideCursor();
        m_params->EnableControls();
    });
    // The cached forms are thrown away, so defaults for the new set of persons come from fresh
    // forms.
    ClearFormCache();
    m_params->EmptyDataSet();

    // The kinds, their parameters and the persons, each read once.
    const QHash<int, VxFolderKind> kinds = ReadKinds();
    auto kindParams = CDbTable::CreateForTable(AuswArtParamTable, false, false);
    kindParams->SelectAllColumns(true);
    kindParams->Stmt()->AddSort(AuswArtPrmId);
    kindParams->Reopen();
    // Maps a kind id to its parameter row indices. The query sorts by parameter id, so after
    // sorting these indices ascending the parameters come in ascending id order.
    QMultiHash<int, int> paramRows;
    {
        const int art = kindParams->FieldIndex(AuswArtPrmArtId);
        for (int r = kindParams->RecordCount() - 1; r >= 0; --r)
            paramRows.insert(ToInt(kindParams->RecordValue(r, art)), r);
    }
    // The order of these ids decides the order of the persons in the rows.
    const QVariantList ids = GetRelatedPersons().toList();
    auto persons = std::make_unique<VxPerson>();
    SetListLiteral(*persons->Stmt(), QStringLiteral("Val_PersId"), ids);
    AddAndCondition(*persons->Stmt(), PersonsSchema::PersonId, QStringLiteral("IN"),
                    QStringLiteral("Val_PersId"));
    persons->Reopen();
    QHash<int, QString> names;
    // An id without a person record gets no name, and for it the check below adds no rows.
    for (int r = 0; r < persons->RecordCount(); ++r) {
        names.insert(
            ToInt(persons->RecordValue(r, persons->FieldIndex(PersonsSchema::PersonId))),
            persons->RecordValue(r, persons->FieldIndex(VxPerson::ConcatedName)).toString());
    }

    const int pageNr = m_pages->FieldIndex(SeiteNr);
    const int pageTyp = m_pages->FieldIndex(SeiteTypId);
    const int pageWert = m_pages->FieldIndex(SeiteWert);
    const int pageBez = m_pages->FieldIndex(SeiteBez);
    // A running number across all rows of all pages and persons, starting at 1.
    int key = 1;
    for (int p = 0; p < m_pages->RecordCount(); ++p) {
        // Skipped: pages of any other type, a page value that is not a number, and a number that
        // is not a known kind.
        if (ToInt(m_pages->RecordValue(p, pageTyp)) != EvaluationPage)
            continue;
        const QString value = m_pages->RecordValue(p, pageWert).toString();
        const std::optional<int> kind = KindOfPage(value);
        if (!kind || !kinds.contains(*kind))
            continue;
        const bool personSpecific = kinds.value(*kind).personSpecific;
        QList<int> rows = paramRows.values(*kind);
        std::sort(rows.begin(), rows.end());
        // For a kind that is not person-specific, the break below leaves the loop after the first
        // id, so such a page gets only one person's rows.
        for (const QVariant &id : ids) {
            const int person = id.toInt();
            if (names.contains(person)) {
                for (int r : std::as_const(rows)) {
                    const int prm =
                        ToInt(kindParams->RecordValue(r, kindParams->FieldIndex(AuswArtPrmId)));
                    // With forecast rates switched on, the listed parameter ids get no row.
                    if (m_ratesFromForecast &&
                        std::find(std::begin(RateParameters), std::end(RateParameters), prm) !=
                            std::end(RateParameters))
                        continue;
                    // The kinds are read above: the default is asked without reading the kind's
                    // row again for every parameter.
                    Variant def;
                    // The first call for a class creates its form; later calls for the same class,
                    // person after person, reuse it from the cache.
                    ParameterDefault(kinds.value(*kind).className, person, def, prm);
                    m_params->Append();
                    m_params->FieldByName(PrmKey).SetValue(QString::number(key));
                    m_params->FieldByName(PrmPerson).SetValue(names.value(person));
                    m_params->FieldByName(PrmPersId).SetValue(person);
                    m_params->FieldByName(PrmSeite).SetValue(m_pages->RecordValue(p, pageBez));
                    m_params->FieldByName(PrmSeiteNr).SetValue(m_pages->RecordValue(p, pageNr));
                    m_params->FieldByName(PrmSeiteTyp).SetValue(EvaluationPage);
                    m_params->FieldByName(PrmSeiteWert).SetValue(value);
                    m_params->FieldByName(PrmId).SetValue(prm);
                    m_params->FieldByName(PrmBez).SetValue(
                        kindParams->RecordValue(r, kindParams->FieldIndex(AuswArtPrmBez)));
                    m_params->FieldByName(PrmTyp).SetValue(
                        kindParams->RecordValue(r, kindParams->FieldIndex(AuswArtPrmTyp)));
                    m_params->FieldByName(PrmAuswahl)
                        .SetValue(
                            kindParams->RecordValue(r, kindParams->FieldIndex(AuswArtPrmAuswahl)));
                    // The default is the form's; it is not checked like a typed value.
                    m_quiet = true;
                    const auto loud = MakeCleanupGuard([this] { m_quiet = false; });
                    // A null default stays null; anything else is stored as its display text,
                    // since PrmWert is a text field.
                    m_params->FieldByName(PrmWert).SetValue(
                        Var::isNull(def) ? def : Variant(Var::toDisplayText(def)));
                    m_params->Post();
                    ++key;
                }
            }
            if (!personSpecific)
                break;
        }
    }
    UpdateControls();
    // Leaves the cursor on the first row for the grid.
    m_params->First();
}

// Order of the check: rows without a parameter are refused, dates are normalized, empty values are
// accepted, and any other value is checked and written back in checked form. Every error message
// names the row's parameter, person and page.
void TFrmVxPersAuswMappeGen::CheckParameterValue(CField &field)
{
    if (m_quiet)
        return;
    // A row without parameter takes no value.
    if (ToInt(m_params->FieldByName(PrmId).Value()) < 1)
        throw VxAbort();
    const int type = ToInt(m_params->FieldByName(PrmTyp).Value());
    const Variant value = field.Value();
    // The rows of several persons and pages look alike: a refused value says whose it is.
    const auto check = [this](const Variant &checked, int checkedType) {
        try {
            CheckParamValue(checked, checkedType);
        } catch (const VxError &error) {
            throw VxError(error.message() +
                          QStringLiteral("\nParameter \"%1\" für %2 (Seite \"%3\")")
                              .arg(m_params->FieldByName(PrmBez).AsString(),
                                   m_params->FieldByName(PrmPerson).AsString(),
                                   m_params->FieldByName(PrmSeite).AsString()));
        }
    };
    // When normalizing changes the text, the normalized text is checked and stored. Storing it
    // runs this check again, and on that pass the text equals its normalized form, so it goes on
    // to the general check.
    if (type == DateType && !Var::isNullOrEmpty(value)) {
        const QString entered = Var::toDisplayText(value);
        const QString normalized = NormalizeDateTimeText(entered);
        if (normalized != entered) {
            // Checked before it takes the entered text's place: a value set from inside the
            // check is stored at once, and a refused one must not stay in the row.
            check(normalized, type);
            field.SetValue(normalized);
            return;
        }
    }
    // A null or empty value is accepted without any check.
    if (Var::isNullOrEmpty(value))
        return;
    // The evaluation reads the value as its own field takes a text, which tries the database's
    // notation first: a number accepted in German notation ("1.500") is handed over without
    // its thousands separators, so that it means there what it meant here.
    check(value, type);
    // Writing the checked value back runs this check once more on the new value.
    const Variant checked = CheckedParamValue(value, type);
    if (!Var::equals(checked, value))
        field.SetValue(checked);
}

// --- handlers ---

void TFrmVxPersAuswMappeGen::cboWhrgChange(int index)
{
    // m_quiet is passed along into the currency move.
    TFrmVxPersAuswFrame::MoveCurrency(*cboWhrg, *m_currencies, index, m_quiet);
}

void TFrmVxPersAuswMappeGen::cboMappeChange(int index)
{
    // Box index i selects record i + 1; -1 or an index past the end changes nothing. Moving the
    // folder fires AfterScroll, which reloads the pages and the parameters.
    if (index >= 0 && index < m_folders->RecordCount())
        m_folders->SetRecNo(index + 1);
}

void TFrmVxPersAuswMappeGen::cmdOthersChooseClick()
{
    Variant result;
    // When the choice holds the same elements as before, nothing is stored and the rows are not
    // rebuilt.
    ChooseRelationTypes(m_relationTypes, result);
    if (VarArraysSameElements(result, m_relationTypes))
        return;
    m_relationTypes = result;
    ProcessEventsWithoutInput();
    FillParameters();
}

void TFrmVxPersAuswMappeGen::cmdDateiAuswahlClick()
{
    // Cancelling leaves the current file name as it is.
    if (dlgDateiSuche->exec() != QDialog::Accepted)
        return;
    const QStringList files = dlgDateiSuche->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return;
    // Told at once, not only when the folder is generated.
    CheckNotEmbeddedDatabaseFile(FolderFileName(files.first()));
    txtDateiName->setText(FolderFileName(files.first()));
}

void TFrmVxPersAuswMappeGen::cmdShowMappeDefClick()
{
    // The definition form is opened once and reused until ChildFormClosed clears it; if it cannot
    // be opened, the handler stops.
    if (!m_definitionForm) {
        m_definitionForm = OpenFormByClassName(QStringLiteral("TFrmVxAuswMappeDef"));
        if (!m_definitionForm)
            return;
    }
    CDataSource *source = m_definitionForm->CurrentSource();
    auto *table = source ? qobject_cast<CDbTable *>(source->DataSet()) : nullptr;
    // Only when the definition form's current source is a table over the folders table and a
    // folder is current: that table is narrowed to this folder. The id column is added to the
    // statement if it is missing, so that the condition can refer to it.
    if (table && table->TableName().compare(MappeTable, Qt::CaseInsensitive) == 0 &&
        m_folders->Active() && !m_folders->IsEmpty() &&
        !Var::isNull(m_folders->FieldByName(MappeId).Value())) {
        table->ClearConditions();
        CStmt &stmt = *table->Stmt();
        if (!stmt.FindAttribute(MappeId))
            stmt.AddAttribute(MappeId, true)
                ->AddItem(StmtItemKind::Column, table->TableAlias(), MappeId);
        stmt.SetLiteral(QStringLiteral("Val_VxPersAuswMappeId"),
                        m_folders->FieldByName(MappeId).Value());
        AddAndCondition(stmt, MappeId, QStringLiteral("="),
                        QStringLiteral("Val_VxPersAuswMappeId"));
        table->Reopen();
    }
    m_definitionForm->BringToFront();
}

// The base class handles every closed child first. Only the definition form is followed further,
// and it is forgotten after the reload, so the next click opens a new one.
void TFrmVxPersAuswMappeGen::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmVxPersAuswBasis::ChildFormClosed(child, reason);
    if (child != m_definitionForm.data())
        return;
    // A close with reason 0 reloads nothing.
    if (reason != 0 && !m_destroying)
        ReloadFolders();
    m_definitionForm.clear();
}

// Runs while m_definitionForm still points to the closing form, so its tables can still be
// searched for the folder it shows.
void TFrmVxPersAuswMappeGen::ReloadFolders()
{
    const Variant remembered = m_folders->Active() && !m_folders->IsEmpty()
                                   ? m_folders->FieldByName(MappeId).Value()
                                   : Var::null();
    // The folder the definition form stands on (its source is already let go when it closes).
    Variant shown = Var::null();
    if (m_definitionForm) {
        for (CDbTable *table : m_definitionForm->findChildren<CDbTable *>()) {
            if (table->TableName().compare(MappeTable, Qt::CaseInsensitive) == 0 &&
                table->Active() && !table->IsEmpty() && table->FindField(MappeId)) {
                shown = table->FieldByName(MappeId).Value();
                break;
            }
        }
    }
    {
        // m_quiet stops AfterScroll from reloading pages and parameters on every move; the reload
        // follows once, after the guard.
        m_quiet = true;
        const auto loud = MakeCleanupGuard([this] { m_quiet = false; });
        m_folders->Reopen();
        FillFolderBox();
        // The folder the definition form shows when it is another, else the one before.
        if (Var::isNull(shown) || Var::toInt64(shown) == Var::toInt64(remembered) ||
            !m_folders->Locate(MappeId, shown)) {
            if (!Var::isNull(remembered))
                m_folders->Locate(MappeId, remembered);
        }
    }
    ReloadPages();
    FillParameters();
    // Set again, because FillFolderBox picked its index before Locate moved the table.
    cboMappe->setCurrentIndex(m_folders->IsEmpty() ? -1 : m_folders->RecNo() - 1);
}

// Only rows of evaluation pages with a numeric page value get choices. The kind is read anew to
// find its class.
void TFrmVxPersAuswMappeGen::grdVxPersAuswMappeGenPrmWertEditButtonClick()
{
    if (!m_params->Active() || m_params->IsEmpty() ||
        ToInt(m_params->FieldByName(PrmSeiteTyp).Value()) != EvaluationPage)
        return;
    const std::optional<int> kind = KindOfPage(m_params->FieldByName(PrmSeiteWert).AsString());
    if (!kind)
        return;
    auto kinds = CDbTable::CreateForTable(AuswArtTable, false, false);
    kinds->SelectAllColumns(true);
    kinds->Stmt()->SetLiteral(QStringLiteral("Val_AuswArt"), *kind);
    kinds->Stmt()->AddCondition(AuswArtId, QStringLiteral("="), QStringLiteral("Val_AuswArt"));
    kinds->Reopen();
    if (kinds->IsEmpty())
        return;
    const QString className = kinds->FieldByName(AuswArtClsName).AsString();
    // The class is asked without a form: only an evaluation form registers choices.
    Variant choices = Var::null();
    // A class that is not registered gives null choices, and ChooseValue then does nothing.
    if (IsFormClassRegistered(className))
        GetParameterChoices(className, choices);
    ChooseValue(choices);
}

// An array offers each element, and a single value offers a one-entry list. The list is sorted,
// then m_valuePicker picks when it is set and PickValue otherwise.
void TFrmVxPersAuswMappeGen::ChooseValue(const Variant &choices)
{
    if (!m_params->Active() || m_params->IsEmpty() || Var::isNull(choices))
        return;
    QStringList values;
    if (Var::isArray(choices)) {
        for (const QVariant &v : choices.toList())
            values << v.toString();
    } else {
        values << Var::toDisplayText(choices);
    }
    values.sort();
    const std::optional<QString> chosen = m_valuePicker ? m_valuePicker(values) : PickValue(values);
    if (!chosen)
        return;
    // The chosen value goes through CheckParameterValue like a typed one, and is then posted.
    if (!m_params->IsEditing())
        m_params->Edit();
    m_params->FieldByName(PrmWert).SetValue(*chosen);
    m_params->Post();
}

// Builds a one-column in-memory table of the values for the picker. The answer is the row the
// table stands on once the picker closes.
std::optional<QString> TFrmVxPersAuswMappeGen::PickValue(const QStringList &values)
{
    CDbTable table;
    table.AddColumn(QStringLiteral("Wert"), CFieldType::Text, 50);
    table.CreateDataSetFromColumns();
    for (const QString &v : values) {
        table.Append();
        table.FieldByName(QStringLiteral("Wert")).SetValue(v);
        table.Post();
    }
    table.First();
    auto *picker = new TFrmVxParamAuswahl(MainForm());
    // The picker goes before the table it shows, whatever happens meanwhile.
    const std::unique_ptr<TFrmVxParamAuswahl, void (*)(TFrmVxParamAuswahl *)> owned(
        picker, [](TFrmVxParamAuswahl *form) {
            form->srcPrmAuswahl->SetDataSet(nullptr);
            form->hide();
            form->deleteLater();
        });
    picker->srcPrmAuswahl->SetDataSet(&table);
    const QWidget *parent = GetTopParent();
    const QRect area = parent->geometry();
    // Centres the picker on the top-level widget: with left 100, width 1000 and a picker 400 wide,
    // x = 100 + 300 = 400.
    picker->move(area.left() + qRound((area.width() - picker->width()) / 2.0),
                 area.top() + qRound((area.height() - picker->height()) / 2.0));
    const int result = picker->Execute();
    if (QWidget *main = MainForm()) {
        main->raise();
        main->activateWindow();
    }
    // Cancel, or an empty list, gives no value.
    if (result != TFrmVxParamAuswahl::Accepted || table.IsEmpty())
        return std::nullopt;
    return table.FieldByName(QStringLiteral("Wert")).AsString();
}

// --- the run ---

VxFolderRunInput TFrmVxPersAuswMappeGen::CollectRunInput()
{
    // Copies the form's state into a plain input, so the run does not read the widgets or tables
    // itself.
    VxFolderRunInput input;
    input.targetFile = txtDateiName->text();
    input.contents = GetParamBool(QStringLiteral("PrmKdMappeInhalt"), false);
    input.relations.IncludeMate = chkMate->isChecked();
    input.relations.IncludeChilds = chkChilds->isChecked();
    input.relations.BezTypIds = m_relationTypes;
    // 0 when no currency is current.
    input.currencyId = m_currencies->Active() && !m_currencies->IsEmpty()
                           ? ToInt(m_currencies->FieldByName(CurrencySchema::WhrgId).Value())
                           : 0;
    QString xslName;
    GetXslName(xslName);
    input.contentsXslName = xslName;
    if (m_folders->Active() && !m_folders->IsEmpty())
        input.folderName = m_folders->FieldByName(MappeBez).AsString();
    // Every page of the folder goes into the input, of any type.
    for (int p = 0; m_pages->Active() && p < m_pages->RecordCount(); ++p) {
        input.pages.append({ToInt(m_pages->RecordValue(p, m_pages->FieldIndex(SeiteNr))),
                            ToInt(m_pages->RecordValue(p, m_pages->FieldIndex(SeiteTypId))),
                            m_pages->RecordValue(p, m_pages->FieldIndex(SeiteWert)).toString(),
                            m_pages->RecordValue(p, m_pages->FieldIndex(SeiteBez)).toString()});
    }
    input.kinds = ReadKinds();
    const QVariantList ids = GetRelatedPersons().toList();
    if (!ids.isEmpty()) {
        auto persons = std::make_unique<VxPerson>();
        SetListLiteral(*persons->Stmt(), QStringLiteral("Val_PersId"), ids);
        AddAndCondition(*persons->Stmt(), PersonsSchema::PersonId, QStringLiteral("IN"),
                        QStringLiteral("Val_PersId"));
        persons->Reopen();
        // Persons are added in the order of the related ids; an id without a record is left out.
        for (const QVariant &id : ids) {
            if (persons->Locate(PersonsSchema::PersonId, id.toInt()))
                input.persons.append(
                    {id.toInt(), persons->FieldByName(VxPerson::ConcatedName).AsString()});
        }
    }
    const int nr = m_params->FieldIndex(PrmSeiteNr);
    const int person = m_params->FieldIndex(PrmPersId);
    const int prm = m_params->FieldIndex(PrmId);
    const int value = m_params->FieldIndex(PrmWert);
    // Every parameter row goes into the input with its value as stored, a text or null.
    for (int r = 0; r < m_params->RecordCount(); ++r) {
        input.parameters.append(
            {ToInt(m_params->RecordValue(r, nr)), ToInt(m_params->RecordValue(r, person)),
             ToInt(m_params->RecordValue(r, prm)), m_params->RecordValue(r, value)});
    }
    return input;
}

// Posts a pending grid edit so that its value passes the check, requires a file name, and restores
// the grid's row after the run, even when the run throws.
void TFrmVxPersAuswMappeGen::cmdUebernehmenClick()
{
    // A value still being typed in the grid is part of the run.
    CDbGrid::CommitEditors(m_params);
    if (m_params->IsEditing())
        m_params->Post();
    if (txtDateiName->text().isEmpty())
        throw VxError(VxFolderGeneration::NoFileNameText);
    // RecNo is 1-based, so 0 here means there is no row to return to.
    const int position = m_params->IsEmpty() ? 0 : m_params->RecNo();
    m_params->DisableControls();
    // Controls come back in a guard of their own, even when the cursor's restore fails.
    const auto enableControls = MakeCleanupGuard([this, position] { m_params->EnableControls(); });
    // Declared after the first guard, so it runs first: the row is restored while the grid's
    // controls are still disabled, and then they come back.
    const auto restore = MakeCleanupGuard([this, position] {
        if (position > 0 && position <= m_params->RecordCount())
            m_params->SetRecNo(position);
    });
    VxFolderGeneration run(CollectRunInput(), m_runSeams);
    run.Run();
}

// --- overrides ---

void TFrmVxPersAuswMappeGen::AfterOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::AfterOpen(dataSet);
    // The chooser or a search filters the lookup list: the box lists what it holds now.
    if (&dataSet == m_lookup && cboPerson)
        FillPersonBox();
}

void TFrmVxPersAuswMappeGen::AfterScroll(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::AfterScroll(dataSet);
    // While m_quiet is set, the form's own moves of folders or persons do not reload pages or
    // rebuild rows.
    if (m_quiet)
        return;
    if (&dataSet == m_folders) {
        ReloadPages();
        if (cboMappe)
            cboMappe->setCurrentIndex(m_folders->IsEmpty() ? -1 : m_folders->RecNo() - 1);
        FillParameters();
    } else if (&dataSet == m_persons) {
        if (cboPerson)
            cboPerson->setCurrentIndex(PersonsUsable() ? cboPerson->findData(m_persons->GetId())
                                                       : -1);
        FillParameters();
    }
}

void TFrmVxPersAuswMappeGen::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmVxPersAuswBasis::BeforeOpen(dataSet);
    // Before every opening of the persons, they are linked to the lookup list again.
    if (&dataSet == m_persons)
        TFrmVxPersAuswFrame::LinkToLookupList(*m_persons, *m_lookup);
}
