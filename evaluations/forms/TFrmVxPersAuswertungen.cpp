/*
 * Hosts the person evaluations in one window. A searchable person list with an adviser lookup sits
 * beside a side bar of evaluation class names. Choosing an item opens that evaluation form by
 * class name, once, embeds it in a scrolling panel and keeps it in m_hosted. Later clicks only
 * show the stored form again. After each choice and each move in the person list, SyncPerson
 * restricts the shown form's person table to the current person. Print and export go to the
 * visible form, and their enabling follows that form.
 */
#include "evaluations/forms/TFrmVxPersAuswertungen.h"

#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CSideBar.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "app/CAppManager.h"
#include "evaluations/forms/TFrmVxPersAuswBasis.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/VxReadScope.h"
#include "persons/forms/PersonJoins.h"
#include "sql/CStmt.h"
#include "users/UserSchema.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A side bar entry: its caption, and the class name kept as the item's data that
// OpenFormByClassName gets.
struct EvaluationItem
{
    const char *caption;
    const char *className;
};

// The order here is the order of the side bar.
const EvaluationItem Items[] = {
    {"Selbstauskunft", "TFrmVxPersSA"},
    {"Anlage- / Vertrags- übersicht", "TFrmVxPersAnlagen"},
    {"Rentenlücke ermitteln", "TFrmVxPersRentenluecke"},
    {"Liquidität", "TFrmVxPersLiquiditaet"},
    {"Liquiditätsvorschau", "TFrmVxPersLQVorschau"},
    {"Absicherung", "TFrmVxPersAbsicherung"},
    {"Vermögens- zusammensetzung", "TFrmVxPersVermoegen"},
    {"Vermögensvorschau", "TFrmVxPersVermPrognose"},
    {"Mappe generieren", "TFrmVxPersAuswMappeGen"},
};

} // namespace

TFrmVxPersAuswertungen::TFrmVxPersAuswertungen(QWidget *owner) : TFrmBase(owner)
{
    setWindowTitle(Caption);
    // The export writes .xlsx files (the save dialog appends the suffix).
    setProperty("vxExportSuffix", QStringLiteral("xlsx"));
    // Field names and captions are paired by position in the two semicolon-separated lists.
    SetOverviewColumns(QStringLiteral("VxPersonName;VxPersonVorname;VxPersonKdNummer;"
                                      "VxPersonGebTag;VxPersAdrStrasse;VxPersAdrPLZ;VxPersAdrOrt"),
                       QStringLiteral("Name;Vorname;Kundennummer;Geburtsdatum;Straße;PLZ;Ort"));

    // The person table: all columns, rows only on search.
    m_persons = new VxPerson(this);
    // With the person's standard address (street, post code, city).
    JoinStandardAddress(*m_persons->Stmt(), m_persons->TableAlias(), false);
    m_persons->LoadFieldDefs();
    m_persons->Stmt()->AddSort(QStringLiteral("VxPersonName"));
    m_persons->Stmt()->AddSort(QStringLiteral("VxPersonVorname"));

    // The advisers: active employees; with PrmRestrictToUser an employee sees only himself.
    auto advisers = CreateDbTableByClassName(QStringLiteral("BsUser"));
    if (!advisers)
        advisers = CDbTable::CreateForTable(UserSchema::UserTable);
    // After release, the Qt parent owns the table.
    m_advisers = advisers.release();
    m_advisers->setParent(this);
    m_advisers->SelectAllColumns(true);
    CStmt &stmt = *m_advisers->Stmt();
    // Each condition compares a column with a named literal: employee = 1 and active = 1.
    stmt.SetLiteral(QStringLiteral("Val_BsUserEmployee"), 1);
    stmt.AddCondition(UserSchema::UserEmployee, QStringLiteral("="),
                      QStringLiteral("Val_BsUserEmployee"));
    stmt.SetLiteral(QStringLiteral("Val_BsUserActive"), 1);
    stmt.AddCondition(UserSchema::UserActive, QStringLiteral("="),
                      QStringLiteral("Val_BsUserActive"));
    CAppManager *manager = GetAppManager();
    const bool employee = manager->IsUserEmployee() != 0;
    if (GetParamBool(QStringLiteral("PrmRestrictToUser")) && employee) {
        stmt.SetLiteral(QStringLiteral("Val_BsUserId"), manager->GetUserId());
        stmt.AddCondition(UserSchema::UserId, QStringLiteral("="), QStringLiteral("Val_BsUserId"));
    }
    // Reopened only after all conditions are set, so the list holds just the filtered advisers.
    m_advisers->Reopen();
    // Sorts locally only when the combined name column exists, which is also the lookup's list
    // field.
    if (m_advisers->FindField(QStringLiteral("BsUserConcatedName")))
        m_advisers->SortLocally(QStringLiteral("BsUserConcatedName"));

    // Openers find the person table by this name and restrict it to their person.
    m_personSource = new CDataSource(this);
    m_personSource->setObjectName(QStringLiteral("srcPerson"));
    m_personSource->SetDataSet(m_persons);
    m_adviserSource = new CDataSource(this);
    m_adviserSource->SetDataSet(m_advisers);

    auto *layout = new QHBoxLayout(this);
    sbrAusw = new CSideBar(this);
    sbrAusw->setObjectName(QStringLiteral("sbrAusw"));
    const int group = sbrAusw->AddGroup(Caption);
    // Captions are read as UTF-8 because of their umlauts. The class name is the item data that
    // sbrAuswItemClick reads back.
    for (const EvaluationItem &item : Items)
        sbrAusw->AddItem(group, QString::fromUtf8(item.caption),
                         QString::fromLatin1(item.className));
    sbrAusw->SetGroupCaptionsVisible(false);
    sbrAusw->setMinimumWidth(170);
    layout->addWidget(sbrAusw);
    auto *right = new QVBoxLayout;
    auto *personPanel = new QGroupBox(QStringLiteral(" Person"), this);
    BuildPersonPanel(personPanel);
    right->addWidget(personPanel);
    pnlAuswForm = new QWidget(this);
    pnlAuswForm->setObjectName(QStringLiteral("pnlAuswForm"));
    auto *host = new QVBoxLayout(pnlAuswForm);
    host->setContentsMargins(0, 0, 0, 0);
    // An evaluation wider or higher than the window (the pension gap, the forecast) scrolls in
    // its panel; the list of evaluations and the person panel stay where they are, and
    // choosing an evaluation neither moves nor widens the window.
    right->addWidget(ScrollingPanel(pnlAuswForm, this), 1);
    layout->addLayout(right, 1);
    ConnectSideBar(sbrAusw, [this](const CSideBarItem &item) { sbrAuswItemClick(item); });

    SetCaptionField(VxPerson::ConcatedName);
    // Searching and moving between records only.
    SetRightFlags(24);
    SetDataSource(m_personSource);
    // Both stay off until an evaluation is shown; sbrAuswItemClick then sets them from the form's
    // CanPrint and CanExport.
    SetPrintEnabled(false);
    SetExportEnabled(false);
}

TFrmVxPersAuswertungen::~TFrmVxPersAuswertungen() = default;

void TFrmVxPersAuswertungen::BuildPersonPanel(QWidget *panel)
{
    // Every edit is bound to the person source, so it follows the row of the person list.
    auto *form = new QFormLayout(panel);
    const auto edit = [&](const QString &label, const QString &field) {
        auto *e = new CDbEdit(panel);
        e->SetDataSource(m_personSource);
        e->SetDataField(field);
        form->addRow(label, e);
    };
    edit(QStringLiteral("Name:"), QStringLiteral("VxPersonName"));
    edit(QStringLiteral("Vorname:"), QStringLiteral("VxPersonVorname"));
    edit(QStringLiteral("Kundennummer:"), QStringLiteral("VxPersonKdNummer"));
    edit(QStringLiteral("Geburtsdatum:"), QStringLiteral("VxPersonGebTag"));
    edit(QStringLiteral("Strasse:"), QStringLiteral("VxPersAdrStrasse"));
    auto *place = new QHBoxLayout;
    for (const QString &field : {QStringLiteral("VxPersAdrPLZ"), QStringLiteral("VxPersAdrOrt")}) {
        auto *e = new CDbEdit(panel);
        e->SetDataSource(m_personSource);
        e->SetDataField(field);
        // Post code and city share one row, with the city three times as wide.
        place->addWidget(e, field.endsWith(QLatin1String("Ort")) ? 3 : 1);
    }
    form->addRow(QStringLiteral("PLZ / Ort:"), place);
    // Stores the adviser's user id in VxPersonMitarbId and shows the adviser's combined name from
    // the adviser list.
    auto *adviser = new CDbLookupComboBox(panel);
    adviser->SetDataSource(m_personSource);
    adviser->SetDataField(QStringLiteral("VxPersonMitarbId"));
    adviser->SetListSource(m_adviserSource);
    adviser->SetKeyField(UserSchema::UserId);
    adviser->SetListField(QStringLiteral("BsUserConcatedName"));
    form->addRow(QStringLiteral("Sachbearbeiter:"), adviser);
}

QList<TFrmBase *> TFrmVxPersAuswertungen::EvaluationForms() const
{
    // Skips the hosted entries that are null.
    QList<TFrmBase *> forms;
    for (const auto &form : m_hosted) {
        if (form)
            forms.append(form);
    }
    return forms;
}

TFrmBase *TFrmVxPersAuswertungen::FindEvaluationForm(const QString &className) const
{
    for (TFrmBase *form : EvaluationForms()) {
        if (form->ClassName() == className)
            return form;
    }
    return nullptr;
}

void TFrmVxPersAuswertungen::HideEvaluationForms()
{
    for (TFrmBase *form : EvaluationForms())
        form->hide();
}

TFrmBase *TFrmVxPersAuswertungen::GetVisibleEvaluationForm() const
{
    for (TFrmBase *form : EvaluationForms()) {
        // A form that was not hidden explicitly also counts, even when its window is not visible
        // yet.
        if (form->isVisible() || !form->isHidden())
            return form;
    }
    return nullptr;
}

void TFrmVxPersAuswertungen::ShowEvaluation(const QString &className)
{
    // A class name missing from the side bar still opens, through an item that carries only the
    // name as data.
    const CSideBarItem item = sbrAusw->FindItem(className);
    CSideBarItem chosen = item;
    if (!chosen.IsValid())
        chosen.data = className;
    sbrAuswItemClick(chosen);
}

void TFrmVxPersAuswertungen::sbrAuswItemClick(const CSideBarItem &item)
{
    // A search of the person list that could not be read ends, a list that a failed reading
    // left closed is read again: the evaluation chosen is made for the person shown before.
    if (auto *shown = qobject_cast<TFrmVxPersAuswBasis *>(GetVisibleEvaluationForm()))
        if (CDbTable *persons = shown->GetPersonTable();
            persons && persons->Active() && !persons->IsEmpty())
            ReadClosedListAgain(
                *m_persons, PersonsSchema::PersonId,
                Var::toInt64(persons->FieldByName(PersonsSchema::PersonId).Value()));
    // Without a readable, non-empty person list that is not in search mode, no evaluation opens.
    // The side bar goes back to the shown one.
    if (!m_persons->Active() || m_persons->IsEmpty() || m_persons->QueryMode()) {
        QMessageBox::information(this, Caption, NoPersonText, QMessageBox::Ok);
        markShownEvaluation();
        return;
    }
    const QString className = item.data.toString();
    // The page made, shown and pointed at the person asks its parameters once each.
    const VxReadScope reads;
    TFrmBase *form = FindEvaluationForm(className);
    if (!form) {
        // Layout stays suspended while the form is created. The guard restores the previous state
        // on every way out, the early return included.
        const bool suspended = LayoutSuspended();
        SetLayoutSuspended(true);
        const auto restore = MakeCleanupGuard([suspended] { SetLayoutSuspended(suspended); });
        // An unknown class gives the message that the function is not available, and none.
        // The shown evaluation stays as it is then. The form's person list is read for the
        // person shown here (SyncPerson), not for every person before.
        {
            const TFrmVxPersAuswBasis::HostedCreation hosted;
            form = OpenFormByClassName(className, true, CFormStyle::Normal);
        }
        if (!form) {
            markShownEvaluation();
            return;
        }
        // The new form is hidden before embedding, so it appears only through the show below,
        // after it has been refitted to the panel.
        HideEvaluationForms();
        form->hide();
        EmbedForm(form, pnlAuswForm);
        form->RefitControls();
        m_hosted.append(form);
    } else if (form->isHidden()) {
        HideEvaluationForms();
    }
    form->show();
    SetPrintEnabled(form->CanPrint());
    SetExportEnabled(form->CanExport());
    // Pending events (showing and layout) are handled before SyncPerson reads the person list.
    QCoreApplication::processEvents();
    SyncPerson();
}

void TFrmVxPersAuswertungen::markShownEvaluation()
{
    // A click the chooser did not follow leaves the side bar on the evaluation still shown.
    const TFrmBase *shown = GetVisibleEvaluationForm();
    // With no shown evaluation, or one missing from the side bar, the side bar selection is
    // cleared.
    const CSideBarItem item = shown ? sbrAusw->FindItem(shown->ClassName()) : CSideBarItem();
    if (item.IsValid())
        sbrAusw->SetCurrentItem(item.group, item.index);
    else
        sbrAusw->List()->setCurrentItem(nullptr);
}

void TFrmVxPersAuswertungen::SyncPerson()
{
    auto *form = qobject_cast<TFrmVxPersAuswBasis *>(GetVisibleEvaluationForm());
    // Needs an evaluation form and a person list positioned on a row (RecNo from 1 to
    // RecordCount).
    if (!form || !m_persons->Active() || m_persons->RecNo() < 1 ||
        m_persons->RecNo() > m_persons->RecordCount())
        return;
    CDbTable *persons = form->GetPersonTable();
    if (!persons)
        return;
    const int person = m_persons->GetId();
    CClientDataSet *current = form->CurrentSource() ? form->CurrentSource()->DataSet() : nullptr;
    // Nothing is read when the form already shows data for this person. For example, with person
    // 17 shown and the form's person table on 17, the method returns here.
    if (current && current->Active() && !current->IsEmpty() && persons->Active() &&
        !persons->IsEmpty() &&
        Var::toInt64(persons->FieldByName(PersonsSchema::PersonId).Value()) == person)
        return;
    // The old conditions go first, so only the current person's id restricts the table.
    persons->ClearConditions();
    CStmt &stmt = *persons->Stmt();
    stmt.SetMadeLiteral(QStringLiteral("Val_VxPersonId"), person);
    TFrmVxPersAuswBasis::AddAndCondition(stmt, PersonsSchema::PersonId, QStringLiteral("="),
                                         QStringLiteral("Val_VxPersonId"));
    persons->Reopen();
    // The form's current dataset is read again for the new person: a table by Reopen, any other
    // dataset by Open. It is skipped when it is the person table itself.
    if (current && current != persons) {
        if (auto *table = qobject_cast<CDbTable *>(current))
            table->Reopen();
        else
            current->Open();
    }
}

void TFrmVxPersAuswertungen::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    // Only moves in the own person list sync the evaluation, and they do so after the base
    // handling.
    if (&dataSet == m_persons)
        SyncPerson();
}

void TFrmVxPersAuswertungen::Print()
{
    // Print and export go to whichever evaluation is visible, which may be none.
    PrintForm(GetVisibleEvaluationForm());
}

void TFrmVxPersAuswertungen::Export(const QString &fileName)
{
    ExportForm(GetVisibleEvaluationForm(), fileName);
}
