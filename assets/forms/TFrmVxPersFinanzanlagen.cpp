/*
 * Hosts a person's financial assets: a side bar of asset kinds, a read-only panel on the person
 * chosen in the person list, an action bar, and a scrolling panel where the chosen kind's form is
 * embedded. Clicking a kind runs ShowKind, which finds or opens that kind's form, hides the others
 * and shows it. ReopenForPerson then limits the form's person table to the selected person and
 * binds srcAssets to the form's current data set. Every action button works through srcAssets, and
 * Ctrl+letter keys from the panel or the side bar reach those buttons through FormShortCut.
 * Scrolling the person list calls AfterScroll, which reads the shown kind again for the new
 * person.
 */
#include "assets/forms/TFrmVxPersFinanzanlagen.h"

#include "CDbEdit.h"
#include "CDbToolButton.h"
#include "CSideBar.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "app/CAppManager.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtTable.h"
#include "table/CDbTable.h"
#include "users/BsUser.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString PersonTableName = QStringLiteral("VxPerson");
const QString PersAdrTable = QStringLiteral("VxPersAdr");
const QString MitarbBez = QStringLiteral("VxPersonMitarbBez");
const QString PersonAlias = QStringLiteral("t1");
// The alias of the standard-address sub-statement inside the persons statement; the address
// columns of the outer statement are read through it.
const QString AddressAlias = QStringLiteral("t2");

// The panel the kind forms live in: keys that its form leaves unhandled end here and become
// the container's shortcuts.
class CAssetPanel : public QWidget
{
public:
    // The container is not owned: the panel only hands keys on to it.
    CAssetPanel(TFrmVxPersFinanzanlagen *container, QWidget *parent)
        : QWidget(parent), m_container(container)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Stays false if the shortcut raises, so the key then takes the default path; RunGuarded
        // keeps the error from leaving the event handler.
        bool handled = false;
        RunGuarded(
            this, [&] { handled = m_container->FormShortCut(event); }, ErrorDisplay::Deferred);
        // QWidget's default ignores the key, so it travels on to the parent widgets.
        if (handled)
            event->accept();
        else
            QWidget::keyPressEvent(event);
    }

private:
    TFrmVxPersFinanzanlagen *m_container;
};

// The side bar that chooses the kind keeps the focus while the user works with the buttons
// (choosing a kind, "Ändern", a form opened from the kind and closed again): the action bar's
// keys act from there as from inside the kind's form.
class CSideBarKeys : public QObject
{
public:
    CSideBarKeys(TFrmVxPersFinanzanlagen *container, QObject *parent)
        : QObject(parent), m_container(container)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses are looked at; every other event reaches the side bar unchanged.
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        bool handled = false;
        RunGuarded(
            m_container, [&] { handled = m_container->FormShortCut(key); }, ErrorDisplay::Deferred);
        if (handled)
            key->accept();
        // True consumes the key so the side bar never sees it; false lets the side bar handle it
        // as usual.
        return handled;
    }

private:
    TFrmVxPersFinanzanlagen *m_container;
};

// Gives 0 for a null, closed or empty data set, a missing field or a null value. Callers take 0 as
// "no person", e.g. openPersonForm's check of selected <= 0.
int intValue(const CClientDataSet *dataSet, const QString &name)
{
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return 0;
    const CField *field = dataSet->FindField(name);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// Ends a search by example that the page began ("Filter" without "Ausführen"): its tables show
// the rows they showed before. A page left searching would keep its example row hidden, and
// reading it again for the person would empty it with every command grey.
void endSearch(TFrmBase *page)
{
    // A null page (no kind shown) needs nothing ended.
    if (!page)
        return;
    for (CDbTable *table : page->findChildren<CDbTable *>())
        if (table->QueryMode())
            table->CancelQuery();
}

// Replaces the statement's conditions with a single person-id equality whose value is bound
// through the named literal, then reads again. Example: personId 42 with "Val_VxPersonId" gives
// PersonId = Val_VxPersonId, which carries 42.
void restrictToPerson(CDbTable *table, int personId, const QString &literal)
{
    CStmt &stmt = *table->Stmt();
    stmt.ClearConditions(false);
    stmt.SetLiteral(literal, personId);
    stmt.AddCondition(PersonsSchema::PersonId, QStringLiteral("="), literal);
    table->Reopen();
}

} // namespace

// The caption of each asset kind and the form class that shows it, in side bar order. The class is
// stored as the item's data, so ShowKind receives it and markShownKind finds the item again by the
// form's ClassName.
const QList<TFrmVxPersFinanzanlagen::Kind> &TFrmVxPersFinanzanlagen::Kinds()
{
    static const QList<Kind> kinds{
        {QStringLiteral("Wertpapiere"), QStringLiteral("TFrmVxPersWertpapier")},
        {QStringLiteral("Kredite"), QStringLiteral("TFrmVxPersKredit")},
        {QStringLiteral("Bankanlagen"), QStringLiteral("TFrmVxPersBankanlage")},
        {QStringLiteral("Bausparverträge"), QStringLiteral("TFrmVxPersBSV")},
        {QStringLiteral("Versicherungen"), QStringLiteral("TFrmVxPersVersicherung")},
        {QStringLiteral("Geschlossene Fonds"), QStringLiteral("TFrmVxPersGFonds")},
        {QStringLiteral("Immobilien"), QStringLiteral("TFrmVxPersImmobilie")},
        {QStringLiteral("Freistellungsaufträge"), QStringLiteral("TFrmVxPersFreistellung")},
        {QStringLiteral("Sonstige Anlagen"), QStringLiteral("TFrmVxPersSonstAnlage")},
        {QStringLiteral("Sonstige Einnahmen / Ausgaben"), QStringLiteral("TFrmVxPersEASonstige")},
        {QStringLiteral("Einkommensteuer- veranlagung"),
         QStringLiteral("TFrmVxPersEstVeranlagung")},
    };
    return kinds;
}

TFrmVxPersFinanzanlagen::TFrmVxPersFinanzanlagen(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxPersFinanzanlagen"));
    setWindowTitle(QStringLiteral("Finanzanlagen"));
    resize(1000, 700);
    SetScaled(true);
    SetOverviewWanted(true);
    SetOverviewColumns(QStringLiteral("VxPersonName;VxPersonVorname;VxPersonKdNummer;"
                                      "VxPersonGebTag;VxPersAdrStrasse;VxPersAdrPLZ;VxPersAdrOrt"),
                       QStringLiteral("Name;Vorname;Kundennummer;Geburtsdatum;Straße;PLZ;Ort"));
    SetCaptionField(QStringLiteral("VxPersonConcatedName"));
    SetRightFlags(ContainerRightFlags);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // The advisers: active employees; only oneself when persons are restricted to their
    // adviser and one is an employee.
    m_users = new BsUser(this);
    m_users->SelectAllColumns();
    CStmt &users = *m_users->Stmt();
    users.SetLiteral(QStringLiteral("Val_BsUserEmployee"), 1);
    users.AddCondition(QStringLiteral("BsUserEmployee"), QStringLiteral("="),
                       QStringLiteral("Val_BsUserEmployee"));
    users.SetLiteral(QStringLiteral("Val_BsUserActive"), 1);
    users.AddCondition(QStringLiteral("BsUserActive"), QStringLiteral("="),
                       QStringLiteral("Val_BsUserActive"));
    if (GetParamBool(QStringLiteral("PrmRestrictToUser")) &&
        GetAppManager()->IsUserEmployee() != 0) {
        users.SetLiteral(QStringLiteral("Val_BsUserId"), GetAppManager()->GetUserId());
        users.AddCondition(QStringLiteral("BsUserId"), QStringLiteral("="),
                           QStringLiteral("Val_BsUserId"));
    }
    users.AddSort(QStringLiteral("BsUserName"));
    users.AddSort(QStringLiteral("BsUserFirstname"));
    // Read only after every condition and sort is in place, so the adviser list already has its
    // final restriction.
    m_users->Reopen();

    // The persons with their standard address (a sub-statement joined on the person).
    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(PersonTableName);
    // No class is registered for the person table under that name, so a generic table on VxPerson
    // is used.
    if (!persons)
        persons = CDbTable::CreateForTable(PersonTableName, false, false);
    // Ownership passes from the unique_ptr to this form through setParent on the next line.
    m_persons = persons.release();
    m_persons->setParent(this);
    m_persons->SelectAllColumns(false);
    CStmt &stmt = *m_persons->Stmt();
    // The sub-statement keeps only standard addresses (VxPersAdrStd = 1). The left outer join
    // still lists a person without one, with empty address columns.
    auto address = std::make_unique<CStmt>(StmtKind::Select);
    address->SetTable(PersAdrTable, QStringLiteral("t2a"));
    for (const QString &column :
         {QStringLiteral("VxPersAdrPersId"), QStringLiteral("VxPersAdrStrasse"),
          QStringLiteral("VxPersAdrPLZ"), QStringLiteral("VxPersAdrOrt"),
          QStringLiteral("VxPersAdrStd")})
        address->AddAttribute(column)->AddItem(StmtItemKind::Column, QStringLiteral("t2a"), column);
    address->SetLiteral(QStringLiteral("Val_VxPersAdrStd"), 1);
    address->AddCondition(QStringLiteral("VxPersAdrStd"), QStringLiteral("="),
                          QStringLiteral("Val_VxPersAdrStd"));
    stmt.AddJoin(std::move(address), StmtJoinType::LeftOuter, m_persons->TableAlias(), AddressAlias,
                 PersonsSchema::PersonId, QStringLiteral("VxPersAdrPersId"));
    // These three columns lift the joined address into the person row, where the person panel and
    // the overview columns read them.
    for (const QString &column : {QStringLiteral("VxPersAdrStrasse"),
                                  QStringLiteral("VxPersAdrPLZ"), QStringLiteral("VxPersAdrOrt")})
        stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, AddressAlias, column);
    stmt.AddSort(QStringLiteral("VxPersonName"));
    stmt.AddSort(QStringLiteral("VxPersonVorname"));
    m_persons->AddLookupColumn(MitarbBez, QStringLiteral("VxPersonMitarbId"),
                               QStringLiteral("BsUserId"), QStringLiteral("BsUserConcatedName"),
                               CFieldType::Text, m_users, 105);
    // Loaded after the statement is built, so the field definitions can include the joined and
    // lookup columns.
    m_persons->LoadFieldDefs();

    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        return src;
    };
    srcPerson = source(m_persons, "srcPerson");
    srcPerson->SetAutoEdit(false);
    srcUser = source(m_users, "srcUser");
    // Starts with no data set. ReopenForPerson, UpdateDataSource and FormCommand bind it to the
    // shown kind's current data set, and every action button acts on whatever it holds.
    srcAssets = source(nullptr, "srcAssets");

    auto *layout = new QHBoxLayout(this);
    sbrAssets = new CSideBar(this);
    sbrAssets->setObjectName(QStringLiteral("sbrAssets"));
    const int group = sbrAssets->AddGroup(QStringLiteral("Finanzanlagen"));
    for (const Kind &kind : Kinds())
        sbrAssets->AddItem(group, kind.caption, kind.formClass);
    layout->addWidget(sbrAssets);
    // The filter is parented to the side bar and goes with it.
    sbrAssets->installEventFilter(new CSideBarKeys(this, sbrAssets));

    auto *right = new QVBoxLayout;
    auto *person = new QGroupBox(QStringLiteral(" Person"), this);
    pnlPerson = person;
    person->setObjectName(QStringLiteral("pnlPerson"));
    auto *grid = new QGridLayout(person);
    int column = 0;
    int line = 0;
    // The entries fill four label/edit pairs per row: label in column*2, edit in column*2+1. The
    // fifth entry, Strasse, lands in row 1, columns 0 and 1. The empty caption puts Ort right
    // after PLZ with a blank label.
    for (const auto &[caption, field] : QList<std::pair<const char *, QString>>{
             {"Sachbearbeiter:", MitarbBez},
             {"Name:", QStringLiteral("VxPersonName")},
             {"Vorname:", QStringLiteral("VxPersonVorname")},
             {"Geburtsdatum:", QStringLiteral("VxPersonGebTag")},
             {"Strasse:", QStringLiteral("VxPersAdrStrasse")},
             {"PLZ / Ort:", QStringLiteral("VxPersAdrPLZ")},
             {"", QStringLiteral("VxPersAdrOrt")},
             {"Kundennummer:", QStringLiteral("VxPersonKdNummer")}}) {
        auto *edit = new CDbEdit(person);
        edit->setObjectName(QStringLiteral("edt") + field);
        edit->SetDataSource(srcPerson);
        edit->SetDataField(field);
        edit->setReadOnly(true);
        grid->addWidget(new QLabel(QString::fromUtf8(caption), person), line, column * 2);
        grid->addWidget(edit, line, column * 2 + 1);
        if (++column == 4) {
            column = 0;
            ++line;
        }
    }
    right->addWidget(person);

    auto *actions = new QToolBar(this);
    actions->setObjectName(QStringLiteral("tbAssetActions"));
    // Each button acts on srcAssets and gets Ctrl plus its letter. The letters are all distinct,
    // and the pairs are kept in m_shortcuts for FormShortCut.
    for (const auto &[action, text, key] : QList<std::tuple<CDbAction, const char *, int>>{
             {cDbInsert, "Neu", Qt::Key_N},
             {cDbEdit, "Ändern", Qt::Key_A},
             {cDbPost, "Speichern", Qt::Key_S},
             {cDbCancel, "Abbruch", Qt::Key_C},
             {cDbDelete, "Löschen", Qt::Key_L},
             {cDbPrior, "Zurück", Qt::Key_Z},
             {cDbNext, "Vor", Qt::Key_V},
             {cDbFilter, "Filter", Qt::Key_F},
             {cDbQuery, "Ausführen", Qt::Key_E},
             {cDbArchivate, "Archivieren", Qt::Key_P},
             {cDbRestore, "Wiederherstellen (aus Archiv)", Qt::Key_W}}) {
        auto *button = new CDbToolButton(action, srcAssets, actions);
        button->setText(QString::fromUtf8(text));
        if (action == cDbFilter)
            button->setToolTip(QStringLiteral("Filter setzen"));
        const QKeySequence shortcut(QKeyCombination(Qt::ControlModifier, Qt::Key(key)));
        // A tooltip that is already set, as Filter's is, is kept. The others show their text with
        // the shortcut in native form, e.g. "Neu (Ctrl+N)".
        button->setToolTip(button->toolTip().isEmpty()
                               ? button->text() + QStringLiteral(" (") +
                                     shortcut.toString(QKeySequence::NativeText) + u')'
                               : button->toolTip());
        actions->addWidget(button);
        m_shortcuts.append({button, shortcut});
    }
    right->addWidget(actions);

    pnlAsset = new CAssetPanel(this, this);
    pnlAsset->setObjectName(QStringLiteral("pnlAsset"));
    auto *panelLayout = new QVBoxLayout(pnlAsset);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // A kind wider or higher than the window (the securities, the insurances) scrolls in its
    // panel; the side bar and the person panel stay where they are, and choosing a kind
    // neither moves nor resizes the window.
    right->addWidget(ScrollingPanel(pnlAsset, this), 1);
    layout->addLayout(right, 1);

    ConnectSideBar(sbrAssets, [this](const CSideBarItem &item) { sbrAssetsItemClick(item); });

    // The form's own navigation moves through the person list, so a move there reaches
    // AfterScroll.
    SetDataSource(srcPerson);
}

TFrmVxPersFinanzanlagen::~TFrmVxPersFinanzanlagen() = default;

CDbTable *TFrmVxPersFinanzanlagen::UserList() const
{
    return m_users;
}

QList<CDbToolButton *> TFrmVxPersFinanzanlagen::ActionButtons() const
{
    // Same order as the buttons in the action bar.
    QList<CDbToolButton *> buttons;
    for (const auto &[button, shortcut] : m_shortcuts)
        buttons << button;
    return buttons;
}

QList<TFrmBase *> TFrmVxPersFinanzanlagen::EmbeddedForms() const
{
    // Only forms placed in pnlAsset count as kinds; other child forms, such as a person form
    // opened from here, are left out.
    QList<TFrmBase *> forms;
    for (TFrmBase *child : ChildForms())
        if (child && child->parentWidget() == pnlAsset)
            forms << child;
    return forms;
}

TFrmBase *TFrmVxPersFinanzanlagen::VisibleForm() const
{
    // ShowKind hides the other kinds before showing one, so the first form not hidden is the kind
    // on screen.
    for (TFrmBase *form : EmbeddedForms())
        if (!form->isHidden())
            return form;
    return nullptr;
}

void TFrmVxPersFinanzanlagen::hideEmbedded()
{
    // Leaving a page ends its search.
    for (TFrmBase *form : EmbeddedForms()) {
        // Only the shown page can have a search left open; every embedded form is hidden
        // afterwards.
        if (!form->isHidden())
            endSearch(form);
        form->hide();
    }
}

void TFrmVxPersFinanzanlagen::sbrAssetsItemClick(const CSideBarItem &item)
{
    // A click that hits no item does nothing.
    if (item.IsValid())
        ShowKind(item.data.toString());
}

void TFrmVxPersFinanzanlagen::ShowKind(const QString &formClass)
{
    // A search of the person list that could not be read ends, a list that a failed reading
    // left closed is read again: the page chosen lists the contracts of the person it showed,
    // as they are stored.
    if (auto *shown = dynamic_cast<TFrmVxPersAssetBasis *>(VisibleForm()))
        ReadClosedListAgain(*m_persons, PersonsSchema::PersonId,
                            intValue(shown->GetPersonDataSet(), PersonsSchema::PersonId));
    // With no person to show, or while the person list holds a search example, nothing is opened
    // or switched and the message is shown instead.
    if (!m_persons->Active() || m_persons->IsEmpty() || m_persons->QueryMode()) {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(), NoPersonText,
                                 QMessageBox::Ok);
        return;
    }
    // The kind's form lies on the detail page.
    if (OverviewPageActive())
        SetActivePage(1);
    TFrmBase *form = nullptr;
    // A form of that class already embedded is reused (the match ignores case) instead of opening
    // a second one.
    FindHostedForm(formClass, form);
    if (!form) {
        // The kind's form is placed by the panel's layout: no scaling or fitting while it is
        // created. A kind refused (no right, not available) leaves the kind shown before as it
        // was, with the action bar on its record: hidden, that record would stay the target of
        // "Löschen" unseen.
        SetLayoutSuspended(true);
        // On an exception the layout is resumed and the side bar is set back to the kind still
        // shown, then the error is passed on.
        try {
            form = OpenFormByClassName(formClass, true, CFormStyle::Normal);
        } catch (...) {
            SetLayoutSuspended(false);
            markShownKind();
            throw;
        }
        SetLayoutSuspended(false);
        if (!form) {
            markShownKind();
            return;
        }
        // The other kinds are hidden only after the new form exists, so a refused or failed
        // opening leaves the old kind visible.
        hideEmbedded();
        form->hide();
        EmbedForm(form, pnlAsset);
        form->RefitControls();
    } else if (form->isHidden()) {
        hideEmbedded();
    }
    form->show();
    // Print and export follow the shown kind; Print and Export pass it to PrintForm and
    // ExportForm.
    SetPrintEnabled(form->CanPrint());
    SetExportEnabled(form->CanExport());
    ReopenForPerson();
    SendFormState(srcAssets);
}

void TFrmVxPersFinanzanlagen::markShownKind()
{
    // The click moved the side bar to the refused kind; this sets it back to the kind on screen.
    // With no kind shown, the selection stays as it is.
    const TFrmBase *shown = VisibleForm();
    const CSideBarItem item = shown ? sbrAssets->FindItem(shown->ClassName()) : CSideBarItem();
    if (item.IsValid())
        sbrAssets->SetCurrentItem(item.group, item.index);
}

void TFrmVxPersFinanzanlagen::ReopenForPerson()
{
    // Blocks re-entry while tables are read here. The cleanup guard clears the flag on every
    // return and on an exception.
    if (m_reopening)
        return;
    m_reopening = true;
    const auto done = MakeCleanupGuard([this] { m_reopening = false; });
    // Unbound first, so every early return leaves the action bar acting on nothing.
    srcAssets->SetDataSet(nullptr);
    auto *asset = dynamic_cast<TFrmVxPersAssetBasis *>(VisibleForm());
    if (!asset || !m_persons->Active() || m_persons->IsEmpty())
        return;
    // The page is read for the person: a search it was left in ends first.
    endSearch(asset);
    CClientDataSet *personData = asset->GetPersonDataSet();
    if (!personData)
        return;
    CClientDataSet *current = asset->CurrentSource() ? asset->CurrentSource()->DataSet() : nullptr;
    srcAssets->SetDataSet(current);
    const int selected = intValue(m_persons, PersonsSchema::PersonId);
    // No reading is needed when the page already has rows for the selected person. Example: person
    // 42 selected and the page's person data set also on 42 with rows shown, so it is only
    // rebound.
    if (current && current->Active() && !current->IsEmpty() &&
        intValue(personData, PersonsSchema::PersonId) == selected)
        return;
    if (auto *personTable = qobject_cast<CDbTable *>(personData))
        restrictToPerson(personTable, selected, QStringLiteral("Val_VxPersonId"));
    // restrictToPerson has already read the person table again, so the current data set is
    // reopened only when it is a different table.
    if (auto *currentTable = qobject_cast<CDbTable *>(current);
        currentTable && currentTable != personData)
        currentTable->Reopen();
}

bool TFrmVxPersFinanzanlagen::FormShortCut(QKeyEvent *event)
{
    // Only Ctrl keys can be shortcuts.
    if (!event || !(event->modifiers() & Qt::ControlModifier))
        return false;
    TFrmBase *form = VisibleForm();
    // Keys count only while the focus is inside the shown kind or the side bar; with no kind shown
    // nothing is handled.
    if (!form || !(IsFocusInside(form) || IsFocusInside(sbrAssets)))
        return false;
    // Built from Ctrl and the key alone, so other modifiers are dropped and Ctrl+Shift+N matches
    // Ctrl+N.
    const QKeySequence pressed(QKeyCombination(Qt::ControlModifier, Qt::Key(event->key())));
    bool handled = false;
    // Disabled buttons are skipped; since the letters are distinct, at most one button is clicked.
    for (const auto &[button, shortcut] : m_shortcuts) {
        if (shortcut != pressed || !button->isEnabled())
            continue;
        button->click();
        handled = true;
    }
    return handled;
}

void TFrmVxPersFinanzanlagen::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    // Another person reads the shown kind again. While the list holds a search-by-example row, the
    // kind is left as it is.
    if (&dataSet == m_persons && !m_persons->QueryMode())
        ReopenForPerson();
}

void TFrmVxPersFinanzanlagen::FormCommand(TFrmBase *sender, const QString &command)
{
    TFrmBase::FormCommand(sender, command);
    // A kind asks for the person form; the caller command rebinds the action bar to the shown
    // kind's current data set.
    if (command == TFrmVxPersAssetBasis::ContainerPersonCommand) {
        openPersonForm();
    } else if (command == CallerCommand) {
        TFrmBase *form = VisibleForm();
        srcAssets->SetDataSet(form && form->CurrentSource() ? form->CurrentSource()->DataSet()
                                                            : nullptr);
    }
}

void TFrmVxPersFinanzanlagen::openPersonForm()
{
    const int selected = intValue(m_persons, PersonsSchema::PersonId);
    if (TFrmBase *caller = CallerForm();
        caller && caller->ClassName().compare(PersonFormClass, Qt::CaseInsensitive) == 0) {
        CClientDataSet *callerPersons =
            caller->CurrentSource() ? caller->CurrentSource()->DataSet() : nullptr;
        // A calling person form that already shows the selected person, or no selection at all, is
        // brought forward instead of opening another.
        if (selected <= 0 || intValue(callerPersons, PersonsSchema::PersonId) == selected) {
            caller->BringToFront();
            return;
        }
    }
    if (selected <= 0)
        return;
    TFrmBase *form = OpenForm(PersonFormClass);
    if (!form || !form->CurrentSource())
        return;
    auto *persons = qobject_cast<CDbTable *>(form->CurrentSource()->DataSet());
    // The restriction applies only if the opened form's data set is the VxPerson table; it uses
    // the literal name "Val_PersonId".
    if (persons && persons->TableName().compare(PersonTableName, Qt::CaseInsensitive) == 0)
        restrictToPerson(persons, selected, QStringLiteral("Val_PersonId"));
}

void TFrmVxPersFinanzanlagen::Print()
{
    if (TFrmBase *form = VisibleForm())
        PrintForm(form);
}

void TFrmVxPersFinanzanlagen::Export(const QString &fileName)
{
    if (TFrmBase *form = VisibleForm())
        ExportForm(form, fileName);
}

void TFrmVxPersFinanzanlagen::UpdateDataSource()
{
    // The base updates first; srcAssets then follows the shown kind's current data set, or none.
    TFrmBase::UpdateDataSource();
    TFrmBase *form = VisibleForm();
    srcAssets->SetDataSet(form && form->CurrentSource() ? form->CurrentSource()->DataSet()
                                                        : nullptr);
}

bool TFrmVxPersFinanzanlagen::FindHostedForm(const QString &className, TFrmBase *&form)
{
    // Stays null and returns false when no embedded form has the class name, compared without
    // case.
    form = nullptr;
    for (TFrmBase *embedded : EmbeddedForms()) {
        if (embedded->ClassName().compare(className, Qt::CaseInsensitive) == 0) {
            form = embedded;
            return true;
        }
    }
    return false;
}
