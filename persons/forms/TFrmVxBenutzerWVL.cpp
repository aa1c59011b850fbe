/*
 * Edits the follow-ups of VxBenutzerWVL and shows their dates in two in-memory lists, open and
 * done. AfterOpen builds these lists from the follow-ups read, and the post and delete handlers
 * update them without reading again. The row highlighted in the active tab's list drives the form:
 * SyncToListRow locates that follow-up, and m_syncing keeps the form's own list moves from
 * locating again. The two buttons write or delete a done date and then move the list row to the
 * other list. A search turns the typed from/to dates into a window that BeforeOpen adds to the
 * statement and AfterOpen uses for the lists, then clears.
 */
#include "persons/forms/TFrmVxBenutzerWVL.h"

#include "CCaptionPanel.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CField.h"
#include "CSideBar.h"
#include "Clock.h"
#include "ErrorBoundary.h"
#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/forms/ExistsRestriction.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "print/CPrintDocument.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "table/ReopenKeepingRows.h"
#include "users/BsUser.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

using namespace FollowUpSchema;

namespace {

// Column names of the occurrence lists; Person, User and Prio are the lookup columns that
// addListLookups adds.
const QString ListWVLId = QStringLiteral("WVLId");
const QString ListDatum = QStringLiteral("Datum");
const QString ListPerson = QStringLiteral("Person");
const QString ListUser = QStringLiteral("User");
const QString ListPrio = QStringLiteral("Prio");
// A lookup column of the follow-up table showing the user's name; the form's caption is read from
// it.
const QString FollowUpUser = QStringLiteral("VxBenutzerWVLUser");
const QString UserId = QStringLiteral("BsUserId");
const QString UserConcatedName = QStringLiteral("BsUserConcatedName");
const QString PersonFormClass = QStringLiteral("TFrmVxPerson");

// A missing column and a null value both give 0, so callers cannot tell them apart from an id of
// 0.
int intOf(const CClientDataSet &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// True only for an open, non-empty set whose cursor lies within 1 .. RecordCount.
bool hasCurrentRow(const CClientDataSet &table)
{
    return table.Active() && !table.IsEmpty() && table.RecNo() > 0 &&
           table.RecNo() <= table.RecordCount();
}

// The done row of the follow-up's date among the done dates, made current; false when there
// is none.
bool findDoneDate(CDbTable &doneDates, int id, const QDate &date)
{
    // The loop stops on the match, so a following Delete removes that row. Without a match, the
    // cursor is left at the end.
    for (doneDates.First(); !doneDates.Eof(); doneDates.Next())
        if (intOf(doneDates, ErlWVLId) == id &&
            doneDates.FieldByName(ErlDatum).AsDateTime().date() == date)
            return true;
    return false;
}

// Told after the done row of "als Offen kennzeichnen" was found deleted after its answer was
// lost: what it means for the follow-up, not for the row.
const QString OpenAgainAfterLostAnswerText =
    QStringLiteral("Der Termin ist wieder offen.\nDie Verbindung zur Datenbank wurde dabei "
                   "unterbrochen; die Datenbank hat die Kennzeichnung als erledigt aufgehoben.");

// The first condition of a statement takes no AND; each later one is joined to the earlier ones by
// AND.
void addAnd(CStmt &stmt)
{
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
}

// Opens a whole table with all columns, sorted by the given column, for use as the list of a
// drop-down.
std::unique_ptr<CDbTable> openList(const QString &table, const QString &sortColumn)
{
    std::unique_ptr<CDbTable> list = CDbTable::CreateForTable(table, true, true);
    list->SelectAllColumns(true);
    list->OpenSortedBy(sortColumn);
    return list;
}

// The three lookup columns of an occurrence list; the list is created anew with them.
void addListLookups(CDbTable &list, VxPerson *persons, BsUser *users, CDbTable *prios)
{
    // Each lookup maps a key column of the list to the source's key column and shows the source's
    // text column, at the width given last.
    list.AddLookupColumn(ListPerson, QStringLiteral("PersonId"), PersonsSchema::PersonId,
                         VxPerson::ConcatedName, CFieldType::Text, persons, 105);
    list.AddLookupColumn(ListUser, QStringLiteral("UserId"), UserId, UserConcatedName,
                         CFieldType::Text, users, 105);
    list.AddLookupColumn(ListPrio, QStringLiteral("PrioId"), QStringLiteral("VxPersPrioId"),
                         PersonsSchema::PrioBez, CFieldType::Text, prios, 50);
    list.CreateDataSetFromColumns();
}

// The storage indexes 0 .. count - 1, for a stable sort of the rows' order.
std::vector<qsizetype> storageOrder(qsizetype count)
{
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), qsizetype(0));
    return order;
}

// Puts an occurrence list into date order (the order it shows until the user sorts by a
// column), rows moved as they are: no row is read through the cursor, no value copied.
void sortByDate(CDbTable &list)
{
    // A date column that is missing, or not of the data kind, leaves the order as it is.
    const int column = list.FieldIndex(ListDatum);
    if (column < 0 || list.Field(column)->FieldKind() != CFieldKind::Data)
        return;
    const QVariantList values = list.ColumnValues(column, true);
    std::vector<qint64> days;
    days.reserve(size_t(values.size()));
    for (const QVariant &value : values)
        days.push_back(value.toDate().toJulianDay());
    std::vector<qsizetype> order = storageOrder(values.size());
    // The stable sort keeps rows of the same day in their storage order. For example, rows dated
    // day 5, day 3 and day 5 get the order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&days](qsizetype a, qsizetype b) {
        return days[size_t(a)] < days[size_t(b)];
    });
    list.ArrangeRows(order);
}

// Rows of the list shown while building it are not drawn one by one.
class ListsSuspended
{
public:
    // Each list has its controls disabled on construction and enabled again on destruction, also
    // when an exception leaves the scope. Each enable runs through RunCleanup.
    explicit ListsSuspended(std::initializer_list<CClientDataSet *> lists) : m_lists(lists)
    {
        for (CClientDataSet *list : m_lists)
            list->DisableControls();
    }
    ~ListsSuspended()
    {
        for (CClientDataSet *list : m_lists)
            RunCleanup(QStringLiteral("enabling the controls"), [list] { list->EnableControls(); });
    }
    // The class is not copyable, so no copy can enable the controls a second time.
    ListsSuspended(const ListsSuspended &) = delete;
    ListsSuspended &operator=(const ListsSuspended &) = delete;

private:
    QList<CClientDataSet *> m_lists;
};

} // namespace

TFrmVxBenutzerWVL::TFrmVxBenutzerWVL(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxBenutzerWVL"));
    setWindowTitle(QStringLiteral("Wiedervorlagen"));
    resize(780, 600);
    // Typed search dates become the window only through PostQuery; a fresh form reads without
    // them.
    m_windowFromQuery = false;
    SetCaptionField(FollowUpUser);

    // PrmRestrictToUser, false when not set, narrows the user list below to the current employee.
    const bool restrict = GetParamBool(QStringLiteral("PrmRestrictToUser"), false);
    m_users = std::make_unique<BsUser>();
    CStmt &users = *m_users->Stmt();
    users.SetMadeLiteral(QStringLiteral("Val_BsUserEmployee"), 1);
    users.SetMadeLiteral(QStringLiteral("Val_BsUserActive"), 1);
    CAppCurrentUser *user = GetAppManager()->GetUser();
    // The user's own follow-ups are listed even when the user is no employee: the first
    // administrator is none, and in an office of one adviser every follow-up is that user's.
    const bool ownToo = user && user->UserId() > 0;
    // With an own id the conditions read ( ( BsUserEmployee = 1 AND BsUserActive = 1 ) OR BsUserId
    // = own id ). The first Open starts the outer group and the second starts the
    // employee-and-active group. Without an own id, only the two comparisons joined by AND are
    // added.
    if (ownToo) {
        users.SetMadeLiteral(QStringLiteral("Val_BsUserCurrent"), user->UserId());
        users.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
        users.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
    }
    users.AddCondition(QStringLiteral("BsUserEmployee"), QStringLiteral("="),
                       QStringLiteral("Val_BsUserEmployee"));
    addAnd(users);
    users.AddCondition(QStringLiteral("BsUserActive"), QStringLiteral("="),
                       QStringLiteral("Val_BsUserActive"));
    if (ownToo) {
        users.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
        users.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
        users.AddCondition(UserId, QStringLiteral("="), QStringLiteral("Val_BsUserCurrent"));
        users.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    }
    // Placed behind the closed group, this AND narrows the whole list to one user, for example (
    // ... ) AND BsUserId = 12 for user 12. It applies only to an employee with an id above 0.
    if (restrict && user && user->UserId() > 0 && user->UserEmployee() != 0) {
        users.SetMadeLiteral(QStringLiteral("Val_BsUserId"), user->UserId());
        addAnd(users);
        users.AddCondition(UserId, QStringLiteral("="), QStringLiteral("Val_BsUserId"));
    }
    m_users->Reopen();
    m_users->SortBy(UserConcatedName);

    m_wvl = std::make_unique<VxBenutzerWVL>();
    // The user lookup is added before LoadFieldDefs, so the follow-up table has FollowUpUser among
    // its fields, the column the caption is read from.
    m_wvl->AddLookupColumn(FollowUpUser, WVLUserId, UserId, UserConcatedName, CFieldType::Text,
                           m_users.get(), 105);
    m_wvl->LoadFieldDefs();

    // The person list shows the calculated name: only the columns it is made of are read.
    m_persons = std::make_unique<VxPerson>();
    {
        using namespace PersonsSchema;
        static const QStringList keep{PersonId,      PersonTypId, PersonAnredeId,
                                      PersonTitelId, PersonName,  PersonVorname};
        KeepOnlyColumns(*m_persons->Stmt(), keep);
        m_persons->LoadFieldDefs();
    }
    m_persons->Reopen();
    // Sorted in memory, so that the drop-down keeps the order when it reads the list again.
    m_persons->SortLocally(VxPerson::ConcatedName);
    // The cursor starts on the first person. AfterInsert presets a new follow-up's person from
    // whatever row m_persons is on.
    m_persons->First();
    // Kinds are listed by name, intervals by their number of months.
    m_kinds = openList(WVLArtTable, WVLArtBez);
    m_intervals = openList(MasterDataSchema::IntervallTable, MasterDataSchema::IntervallAnzMon);
    {
        // The lists show a follow-up saved here with its interval's months as read now: no
        // read after the save, which could fail once the follow-up is stored.
        using namespace MasterDataSchema;
        QHash<qint64, int> months;
        // A missing id or months column leaves the map empty; otherwise each row's interval id is
        // mapped to its months.
        const int idField = m_intervals->FieldIndex(IntervallId);
        const int monthsField = m_intervals->FieldIndex(IntervallAnzMon);
        for (int row = 0; idField >= 0 && monthsField >= 0 && row < m_intervals->RecordCount();
             ++row)
            months.insert(Var::toInt64(m_intervals->RecordValue(row, idField)),
                          int(Var::toInt64(m_intervals->RecordValue(row, monthsField))));
        m_wvl->SetIntervalMonths(std::move(months));
    }
    m_prios = openList(PersonsSchema::PrioTable, PersonsSchema::PrioBez);

    // The lists' person, user and priority texts come from m_persons, m_users and m_prios.
    addListLookups(*m_wvl->GetOpenList(), m_persons.get(), m_users.get(), m_prios.get());
    addListLookups(*m_wvl->GetDoneList(), m_persons.get(), m_users.get(), m_prios.get());

    // Each data source gets the form as its Qt parent, which deletes it. Auto edit is turned off
    // for all eight.
    auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcBenutzerWVL = source(m_wvl.get(), "srcBenutzerWVL");
    srcPerson = source(m_persons.get(), "srcPerson");
    srcUser = source(m_users.get(), "srcUser");
    srcWVLArt = source(m_kinds.get(), "srcWVLArt");
    srcIntervall = source(m_intervals.get(), "srcIntervall");
    srcPrio = source(m_prios.get(), "srcPrio");
    srcWVLOffen = source(m_wvl->GetOpenList(), "srcWVLOffen");
    srcWVLErledigt = source(m_wvl->GetDoneList(), "srcWVLErledigt");

    // The layout is built before the connections, since srcBenutzerWVLDataChange works on
    // lblDatumBis and edtDatumBis.
    BuildLayout();
    // Record, data and state changes all run the same handler, which shows or hides the end date.
    connect(srcBenutzerWVL, &CDataSource::recordChanged, this,
            &TFrmVxBenutzerWVL::srcBenutzerWVLDataChange);
    connect(srcBenutzerWVL, &CDataSource::dataChanged, this,
            &TFrmVxBenutzerWVL::srcBenutzerWVLDataChange);
    connect(srcBenutzerWVL, &CDataSource::stateChanged, this,
            &TFrmVxBenutzerWVL::srcBenutzerWVLDataChange);

    // m_wvl is the form's own source and the two lists are attached as well; the handlers below
    // tell the three data sets apart by address.
    SetDataSource(srcBenutzerWVL);
    AttachDataSource(srcWVLOffen);
    AttachDataSource(srcWVLErledigt);
}

TFrmVxBenutzerWVL::~TFrmVxBenutzerWVL()
{
    // The sources let go of their data sets first. Then m_wvl, whose own lookup and whose lists'
    // lookups use m_users and m_persons, is reset before those two.
    for (CDataSource *source : {srcBenutzerWVL, srcPerson, srcUser, srcWVLArt, srcIntervall,
                                srcPrio, srcWVLOffen, srcWVLErledigt})
        if (source)
            source->SetDataSet(nullptr);
    m_wvl.reset();
    m_persons.reset();
    m_users.reset();
}

CDbTable *TFrmVxBenutzerWVL::OpenList() const
{
    return m_wvl->GetOpenList();
}

CDbTable *TFrmVxBenutzerWVL::DoneList() const
{
    return m_wvl->GetDoneList();
}

void TFrmVxBenutzerWVL::BuildLayout()
{
    auto *outer = new QHBoxLayout(this);
    // The side bar has one group with one item, "Person", which sbrLinksItemClick handles.
    sbrLinks = new CSideBar(this);
    sbrLinks->setObjectName(QStringLiteral("sbrLinks"));
    const int group = sbrLinks->AddGroup(QStringLiteral("Links"));
    sbrLinks->AddItem(group, QStringLiteral("Person"), 0);
    sbrLinks->setMinimumWidth(120);
    ConnectSideBar(sbrLinks, [this](const CSideBarItem &item) { sbrLinksItemClick(item); });
    outer->addWidget(sbrLinks);

    auto *layout = new QVBoxLayout;
    auto *basics = new QGroupBox(QStringLiteral(" Grunddaten"), this);
    basics->setObjectName(QStringLiteral("pnlGrunddaten"));
    auto *form = new QFormLayout(basics);
    // Each combo writes its key into a field of the follow-up, picks from the list source and
    // shows the list's text column. The Delete key sets the field to null.
    auto combo = [this, basics](const char *name, const QString &field, CDataSource *list,
                                const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(basics);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcBenutzerWVL);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    auto edit = [this, basics](const char *name, const QString &field) {
        auto *control = new CDbEdit(basics);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcBenutzerWVL);
        control->SetDataField(field);
        return control;
    };
    cboUser = combo("cboUser", WVLUserId, srcUser, UserId, UserConcatedName);
    cboPerson =
        combo("cboPerson", WVLPersId, srcPerson, PersonsSchema::PersonId, VxPerson::ConcatedName);
    cboPrio = combo("cboPrio", WVLPrioId, srcPrio, QStringLiteral("VxPersPrioId"),
                    PersonsSchema::PrioBez);
    cboArt = combo("cboArt", WVLArtIdColumn, srcWVLArt, WVLArtId, WVLArtBez);
    cboIntervall = combo("cboIntervall", WVLIntervallId, srcIntervall,
                         MasterDataSchema::IntervallId, MasterDataSchema::IntervallBez);
    edtDatumVon = edit("edtDatumVon", WVLDatumVon);
    edtDatumBis = edit("edtDatumBis", WVLDatumBis);
    lblDatumBis = new QLabel(QStringLiteral("bis"), basics);
    lblDatumBis->setObjectName(QStringLiteral("lblDatumBis"));
    edtBetreff = edit("edtBetreff", WVLBetreff);
    memText = new CDbMemo(basics);
    memText->setObjectName(QStringLiteral("memText"));
    memText->SetDataSource(srcBenutzerWVL);
    memText->SetDataField(WVLText);
    auto *dates = new QHBoxLayout;
    dates->addWidget(edtDatumVon);
    dates->addWidget(lblDatumBis);
    dates->addWidget(edtDatumBis);
    form->addRow(QStringLiteral("Sachbearbeiter:"), cboUser);
    form->addRow(QStringLiteral("Person:"), cboPerson);
    form->addRow(QStringLiteral("Priorität:"), cboPrio);
    form->addRow(QStringLiteral("Wiedervorlageart:"), cboArt);
    form->addRow(QStringLiteral("Intervall:"), cboIntervall);
    form->addRow(QStringLiteral("Datum von / am:"), dates);
    form->addRow(QStringLiteral("Betreff:"), edtBetreff);
    form->addRow(QStringLiteral("Text:"), memText);
    layout->addWidget(basics);

    auto *overview = new QGroupBox(QStringLiteral(" Terminübersicht"), this);
    overview->setObjectName(QStringLiteral("pnlTerminuebersicht"));
    auto *overviewLayout = new QVBoxLayout(overview);
    pgcWvlUebersicht = new QTabWidget(overview);
    pgcWvlUebersicht->setObjectName(QStringLiteral("pgcWvlUebersicht"));
    pgcWvlUebersicht->setTabPosition(QTabWidget::West);
    auto page = [this](const char *gridName, CDataSource *list, const QString &button,
                       const char *buttonName, QPushButton *&command, CDbGrid *&grid) {
        auto *widget = new QWidget(pgcWvlUebersicht);
        auto *pageLayout = new QVBoxLayout(widget);
        grid = new CDbGrid(widget);
        grid->setObjectName(QString::fromLatin1(gridName));
        grid->SetDataSource(list);
        grid->SetReadOnly(true);
        grid->SetRowSelect(true);
        grid->AddColumn(ListDatum, QStringLiteral("Datum"));
        grid->AddColumn(QStringLiteral("Betreff"), QStringLiteral("Betreff"), 220);
        grid->AddColumn(ListPerson, QStringLiteral("Person"), 140);
        grid->AddColumn(ListUser, QStringLiteral("Sachbearbeiter"), 120);
        grid->AddColumn(ListPrio, QStringLiteral("Priorität"), 80);
        CDbGrid *shown = grid;
        // A click on a column title sorts that grid's list by the column's field. An empty field
        // name, or a list that is not open, is ignored.
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, shown](int column) {
                    RunGuarded(this, [shown, column] {
                        const QString field = shown->GridModel()->ColumnFieldName(column);
                        auto *table = qobject_cast<CDbTable *>(shown->DataSet());
                        if (table && table->Active() && !field.isEmpty())
                            table->SortBy(field);
                    });
                });
        pageLayout->addWidget(grid, 1);
        command = new QPushButton(button, widget);
        command->setObjectName(QString::fromLatin1(buttonName));
        pageLayout->addWidget(command);
        return widget;
    };
    // The open list is tab 0 and the done list tab 1; ActiveList takes tab 1 as the done list.
    pgcWvlUebersicht->addTab(
        page("grdWVLOffen", srcWVLOffen,
             QStringLiteral("Ausgewählten Wiedervorlagetermin als \"Erledigt\" kennzeichnen"),
             "cmdWVLOffenInErledigt", cmdWVLOffenInErledigt, grdWVLOffen),
        QStringLiteral("Offene Termine"));
    pgcWvlUebersicht->addTab(
        page("grdWVLErledigt", srcWVLErledigt,
             QStringLiteral("Ausgewählten Wiedervorlagetermin als \"Offen\" kennzeichnen"),
             "cmdWVLErledigtZurueck", cmdWVLErledigtZurueck, grdWVLErledigt),
        QStringLiteral("Erledigte Termine"));
    connect(cmdWVLOffenInErledigt, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdWVLOffenInErledigtClick(); }); });
    connect(cmdWVLErledigtZurueck, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdWVLErledigtZurueckClick(); }); });
    // Changing the tab moves the form to the follow-up that the newly shown list highlights.
    connect(pgcWvlUebersicht, &QTabWidget::currentChanged, this,
            [this] { RunGuarded(this, [this] { pgcWvlUebersichtChange(); }); });
    overviewLayout->addWidget(pgcWvlUebersicht);
    layout->addWidget(overview, 1);
    outer->addLayout(layout, 1);
}

// --- window and opening ------------------------------------------------------------------------

void TFrmVxBenutzerWVL::SetDateWindow(const QDate &from, const QDate &to)
{
    // The window is read by AfterOpen, which builds the lists with it and then empties it.
    m_windowFrom = from;
    m_windowTo = to;
}

bool TFrmVxBenutzerWVL::OpenDueFollowUps(int days)
{
    // For days = 3, the statement reads follow-ups starting up to today + 3, and the lists are
    // built up to today + 4 exclusive, so dates on today + 3 are still listed.
    const QDate end = Clock::Today().addDays(days);
    m_wvl->AddDateWindow(QDate(), end);
    CAppCurrentUser *user = GetAppManager()->GetUser();
    // An employee sees their own follow-ups and those without a user: AND ( WVLUserId = own id OR
    // WVLUserId IS NULL ). A user who is no employee gets no such condition.
    if (user && user->UserEmployee() != 0) {
        CStmt &stmt = *m_wvl->Stmt();
        stmt.SetMadeLiteral(QStringLiteral("Val_VxBenutzerWVLUserId"), user->UserId());
        addAnd(stmt);
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
        stmt.AddCondition(WVLUserId, QStringLiteral("="),
                          QStringLiteral("Val_VxBenutzerWVLUserId"));
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
        stmt.AddCondition(WVLUserId, QString(), QString(), StmtCondKind::IsNull);
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
    }
    // The follow-ups are those starting up to and including the end date; their lists end
    // with it too (the lists' bound is exclusive).
    SetDateWindow(QDate(), end.addDays(1));
    m_wvl->Reopen();
    // True when at least one follow-up was read; the main window's filter returns this value.
    return !m_wvl->IsEmpty();
}

void TFrmVxBenutzerWVL::BeforeOpen(CClientDataSet &dataSet)
{
    TFrmBase::BeforeOpen(dataSet);
    // Only the follow-up table is handled here; the lists and the other data sets pass through.
    if (&dataSet != m_wvl.get())
        return;
    CStmt &stmt = *m_wvl->Stmt();
    // The typed dates are added only for an open that follows a search; AfterOpen clears the flag
    // again.
    if (m_windowFromQuery)
        m_wvl->AddDateWindow(m_windowFrom, m_windowTo);
    // The follow-ups are tied to the person and user statements only where those carry conditions.
    // The user statement always does, since the constructor adds the employee and active
    // conditions.
    if (m_persons->Stmt()->HasConditions())
        AddExistsRestriction(stmt, m_wvl->TableAlias(), WVLPersId, *m_persons->Stmt(),
                             m_persons->TableAlias(), PersonsSchema::PersonId, PersonRestriction);
    if (m_users->Stmt()->HasConditions())
        AddExistsRestriction(stmt, m_wvl->TableAlias(), WVLUserId, *m_users->Stmt(),
                             m_users->TableAlias(), UserId, UserRestriction, true);
}

void TFrmVxBenutzerWVL::AfterOpen(CClientDataSet &dataSet)
{
    TFrmBase::AfterOpen(dataSet);
    if (&dataSet != m_wvl.get())
        return;
    {
        // Drawing is suspended while both lists are rebuilt and resorted, and it resumes when the
        // block ends.
        ListsSuspended suspended{OpenList(), DoneList()};
        // Built in date order: sorted again only where the user sorted by a column.
        m_wvl->BuildOccurrenceLists(m_windowFrom, m_windowTo);
        for (CDbTable *list : {OpenList(), DoneList()}) {
            if (list->Sorted())
                list->SortBy(list->SortFields());
            // Each list starts on its first row, which SyncToListRow then shows for the active
            // tab.
            list->First();
        }
    }
    SyncToListRow(ActiveList());
    // The window serves this one open only. A later reopen reads without the search dates and
    // builds the lists with empty bounds.
    m_windowFromQuery = false;
    m_windowFrom = QDate();
    m_windowTo = QDate();
    RefreshDataSource();
}

CDbTable *TFrmVxBenutzerWVL::ActiveList() const
{
    // Before BuildLayout the tab widget is null, and the open list is taken.
    return pgcWvlUebersicht && pgcWvlUebersicht->currentIndex() == 1 ? DoneList() : OpenList();
}

bool TFrmVxBenutzerWVL::LocateFollowUp(int id)
{
    // Locate needs the Navigate action. It is granted for this call only, and the guard restores
    // the earlier set even when Locate throws.
    const quint8 allowed = m_wvl->AllowedActions();
    m_wvl->SetAllowedActions(allowed | DbTableAction::Navigate);
    const auto restore = MakeCleanupGuard([this, allowed] { m_wvl->SetAllowedActions(allowed); });
    return m_wvl->Locate(WVLId, id);
}

void TFrmVxBenutzerWVL::SyncToListRow(CDbTable *list)
{
    // Nothing is located in these cases: while the lists are built; while a sync is under way,
    // since the locate's own scroll would start another; without a list row; or while the
    // follow-up table is closed or being edited, so a change in progress keeps its follow-up.
    if (!list || m_wvl->IsBuilding() || m_syncing || !hasCurrentRow(*list) || !m_wvl->Active() ||
        m_wvl->IsEditing())
        return;
    const int id = intOf(*list, ListWVLId);
    // A list row of the follow-up already shown needs no locate, so moving between dates of one
    // follow-up leaves m_wvl where it is.
    if (hasCurrentRow(*m_wvl) && m_wvl->FieldByName(WVLId).AsInteger() == id)
        return;
    // The guard resets m_syncing, also when the locate throws.
    m_syncing = true;
    const auto done = MakeCleanupGuard([this] { m_syncing = false; });
    LocateFollowUp(id);
    RefreshDataSource();
}

void TFrmVxBenutzerWVL::AfterScroll(CClientDataSet &dataSet)
{
    TFrmBase::AfterScroll(dataSet);
    // Only scrolls of the two lists are followed, not scrolls of the follow-up table itself.
    if (&dataSet == OpenList() || &dataSet == DoneList())
        SyncToListRow(static_cast<CDbTable *>(&dataSet));
}

void TFrmVxBenutzerWVL::pgcWvlUebersichtChange()
{
    SyncToListRow(ActiveList());
}

// --- marking -----------------------------------------------------------------------------------

void TFrmVxBenutzerWVL::cmdWVLOffenInErledigtClick()
{
    CDbTable *open = OpenList();
    if (!hasCurrentRow(*open))
        return;
    // The form is moved to the row's follow-up first; the row's id and date are read from the list
    // itself below.
    SyncToListRow(open);
    // The date as the list shows it may be gone from the follow-up as stored: another adviser
    // moved it. It is checked against the stored follow-up, as a changed row is on its save.
    if (const QDate due = open->FieldByName(ListDatum).AsDateTime().date();
        !VxBenutzerWVL::IsStoredOccurrence(intOf(*open, ListWVLId), due))
        throw VxError(DateNoLongerDueText.arg(CFormatSettings::german().formatDate(due)));
    // Done dates are rows of their own, matched by follow-up id and date.
    CDbTable *doneDates = m_wvl->GetDoneDates();
    // A done date of an earlier click whose answer was lost is settled first: stored, the date
    // is done already and nothing is written a second time.
    doneDates->SettleEarlierWrite([this] { ReadListsAgain(); });
    // A date already among the done dates is not written again; only the list row moves.
    if (findDoneDate(*doneDates, intOf(*open, ListWVLId),
                     open->FieldByName(ListDatum).AsDateTime().date())) {
        MoveListRow(open, DoneList());
        return;
    }
    doneDates->Append();
    // A done date told stored after its post (its answer lost) is stored: the date moves to
    // "Erledigte Termine" before that is told, so that it is not marked done a second time.
    WriteThen(
        [&] {
            try {
                doneDates->FieldByName(ErlWVLId).SetValue(intOf(*open, ListWVLId));
                doneDates->FieldByName(ErlDatum).SetValue(
                    open->FieldByName(ListDatum).AsDateTime().date());
                doneDates->Post();
            } catch (...) {
                // A failing fill or post cancels the appended row before the error is passed on,
                // so doneDates does not stay in insert state for the next click.
                if (doneDates->IsEditing())
                    doneDates->Cancel();
                throw;
            }
        },
        [&] { MoveListRow(open, DoneList()); });
}

void TFrmVxBenutzerWVL::cmdWVLErledigtZurueckClick()
{
    CDbTable *done = DoneList();
    if (!hasCurrentRow(*done))
        return;
    SyncToListRow(done);
    CDbTable *doneDates = m_wvl->GetDoneDates();
    // The date and id are read before the settling step, whose callback can read the lists again
    // and put their cursors elsewhere.
    const QDate date = done->FieldByName(ListDatum).AsDateTime().date();
    const int id = intOf(*done, ListWVLId);
    // A done date of an earlier "Erledigt" whose answer was lost is settled first: stored, it is
    // listed among the done dates and deleted here.
    doneDates->SettleEarlierWrite([this] { ReadListsAgain(); });
    WriteThen(
        [&] {
            try {
                // Without a stored done date, nothing is deleted and no error is raised here.
                if (findDoneDate(*doneDates, id, date))
                    doneDates->Delete();
            } catch (const VxStoredIncompleteError &) {
                // The lost-answer error is raised again with the follow-up's text in place of the
                // row's; the error type stays the same.
                throw VxStoredIncompleteError(OpenAgainAfterLostAnswerText);
            }
        },
        [&] { MoveListRow(done, OpenList()); });
}

// The lists are built from the follow-ups and their done dates as read (AfterOpen): read again,
// they show what the database holds.
void TFrmVxBenutzerWVL::ReadListsAgain()
{
    // Skipped when the follow-up table is closed, being edited or in search mode.
    if (m_wvl->Active() && !m_wvl->IsEditing() && !m_wvl->QueryMode())
        ReopenKeepingRows(*m_wvl);
}

void TFrmVxBenutzerWVL::MoveListRow(CDbTable *source, CDbTable *target)
{
    if (!hasCurrentRow(*source))
        return;
    QList<Variant> values;
    // Values are copied by field index, which works because both lists have the same columns from
    // the same addListLookups call.
    for (int i = 0; i < source->FieldCount(); ++i)
        values << source->Field(i)->Value();
    // Position 0 means append, so an empty or closed target takes the row at its end.
    int position = 0;
    if (target->Active() && !target->IsEmpty()) {
        // A list the user did not sort is in date order.
        const Variant fields = target->Sorted() ? target->SortFields() : Variant(ListDatum);
        // Several sort fields come as an array and are matched with an array of the row's values;
        // a single field is matched with its single value.
        if (Var::isArray(fields)) {
            QVariantList keyValues;
            for (const QVariant &name : fields.toList())
                keyValues << source->FieldByName(name.toString()).Value();
            target->FindSortedPosition(fields, Variant(keyValues), position);
        } else {
            target->FindSortedPosition(fields, source->FieldByName(fields.toString()).Value(),
                                       position);
        }
    }
    {
        // m_syncing keeps the insert, post and delete from moving the form through AfterScroll.
        m_syncing = true;
        const auto done = MakeCleanupGuard([this] { m_syncing = false; });
        if (position <= 0 || position > target->RecordCount()) {
            target->Append();
        } else {
            target->SetRecNo(position);
            target->Insert();
        }
        // Only data fields are written; lookup and calculated fields are left to the target.
        for (int i = 0; i < values.size() && i < target->FieldCount(); ++i)
            if (!target->Field(i)->IsCalculated() && !target->Field(i)->IsLookup())
                target->Field(i)->SetValue(values.at(i));
        target->Post();
        // The source row is deleted only after the target row is posted, so a failing post leaves
        // the row in its own list.
        source->Delete();
    }
    // Both lists moved while the form did not follow them: the form shows the row the active
    // list highlights now, which the next "Ändern" or "Erledigt" acts on.
    SyncToListRow(ActiveList());
}

// --- editing -----------------------------------------------------------------------------------

// While a follow-up is changed the form keeps it, also where its list moves meanwhile (a click on
// a row or on a column's title); once the change is given up, the form shows the follow-up the
// list highlights, as after any move.
void TFrmVxBenutzerWVL::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    // In search mode nothing is followed.
    if (&dataSet == m_wvl.get() && !m_wvl->QueryMode())
        SyncToListRow(ActiveList());
}

void TFrmVxBenutzerWVL::AfterInsert(CClientDataSet &dataSet)
{
    TFrmBase::AfterInsert(dataSet);
    if (&dataSet != m_wvl.get())
        return;
    // The person comes from the row m_persons is on, and the user is the current one. The other
    // presets come from the form's dynamic properties BetTyp, BetId, PresetText and PresetSubject;
    // each is set only when it is above 0 or not empty.
    if (hasCurrentRow(*m_persons))
        m_wvl->FieldByName(WVLPersId).SetValue(m_persons->GetId());
    CAppCurrentUser *user = GetAppManager()->GetUser();
    if (user && user->UserId() > 0)
        m_wvl->FieldByName(WVLUserId).SetValue(user->UserId());
    const int type = property("BetTyp").toInt();
    const int id = property("BetId").toInt();
    if (type > 0)
        m_wvl->FieldByName(WVLBetTyp).SetValue(type);
    if (id > 0)
        m_wvl->FieldByName(WVLBetId).SetValue(id);
    const QString text = property("PresetText").toString();
    const QString subject = property("PresetSubject").toString();
    if (!text.isEmpty())
        m_wvl->FieldByName(WVLText).SetValue(text);
    if (!subject.isEmpty())
        m_wvl->FieldByName(WVLBetreff).SetValue(subject);
}

void TFrmVxBenutzerWVL::BeforePost(CClientDataSet &dataSet)
{
    TFrmBase::BeforePost(dataSet);
    // After the post the state is no longer Insert, so AfterPost reads the kind of save from this
    // flag.
    if (&dataSet == m_wvl.get())
        m_postingInsert = m_wvl->State() == CDataSetState::Insert;
}

void TFrmVxBenutzerWVL::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    if (&dataSet != m_wvl.get())
        return;
    CDbTable *lists[] = {OpenList(), DoneList()};
    struct Keep
    {
        Variant sort;
        bool sorted = false;
        QDate date;
    } keep[2];
    const bool insert = m_postingInsert;
    // A changed schedule counts only for an edit; a new follow-up gets its dates added in either
    // case.
    const bool scheduleChanged = !insert && m_wvl->IsScheduleChanged();
    const int id = int(m_wvl->FieldByName(WVLId).AsInteger());
    for (int i = 0; i < 2; ++i) {
        keep[i].sorted = lists[i]->Sorted();
        keep[i].sort = lists[i]->SortFields();
        // A plain edit of the follow-up a list is on keeps that row's date, so the same date is
        // found again for a follow-up listed on several dates. For example, with rows on three
        // dates and the second current, the locate by id and date returns to the second, where a
        // locate by id alone could land on another.
        if (!insert && !scheduleChanged && hasCurrentRow(*lists[i]) &&
            intOf(*lists[i], ListWVLId) == id)
            keep[i].date = lists[i]->FieldByName(ListDatum).AsDateTime().date();
    }
    {
        ListsSuspended suspended{lists[0], lists[1]};
        m_syncing = true;
        const auto done = MakeCleanupGuard([this] { m_syncing = false; });
        // A new follow-up only gets its dates added, and a changed schedule drops its dates and
        // adds them anew.
        if (insert) {
            m_wvl->AddOccurrences(QDate(), QDate(), true);
        } else if (scheduleChanged) {
            m_wvl->RemoveOccurrences();
            m_wvl->AddOccurrences(QDate(), QDate());
        } else if (m_wvl->IsListDataChanged()) {
            // The same dates, done or open as listed: nothing to read after the save.
            m_wvl->RenewListedOccurrences();
        }
        for (int i = 0; i < 2; ++i) {
            // The user's sort is applied again; an unsorted list is put back into date order.
            if (keep[i].sorted)
                lists[i]->SortBy(keep[i].sort);
            else
                sortByDate(*lists[i]);
            // With no kept date, the locate by id finds a row of the follow-up in the list's
            // current order.
            if (keep[i].date.isValid())
                lists[i]->Locate(ListWVLId + u';' + ListDatum,
                                 Variant(QVariantList{id, Variant(keep[i].date)}));
            else
                lists[i]->Locate(ListWVLId, id);
        }
    }
}

// The lists lose a follow-up's dates once the database has deleted it: a delete it refused
// leaves them where they were.
void TFrmVxBenutzerWVL::BeforeDelete(CClientDataSet &dataSet)
{
    TFrmBase::BeforeDelete(dataSet);
    // The ids collect in m_deleting until AfterDelete takes them.
    if (&dataSet == m_wvl.get() && hasCurrentRow(*m_wvl))
        m_deleting << m_wvl->FieldByName(WVLId).AsInteger();
}

void TFrmVxBenutzerWVL::AfterDelete(CClientDataSet &dataSet)
{
    TFrmBase::AfterDelete(dataSet);
    if (&dataSet != m_wvl.get())
        return;
    // m_deleting is emptied at once, so a later delete starts with only its own id.
    const QList<qint64> deleted = std::exchange(m_deleting, {});
    {
        ListsSuspended suspended{OpenList(), DoneList()};
        m_syncing = true;
        const auto done = MakeCleanupGuard([this] { m_syncing = false; });
        // Only the follow-ups gone from the table: one whose delete was refused before keeps its
        // dates.
        for (const qint64 id : deleted)
            if (Var::isNullOrEmpty(m_wvl->Lookup(WVLId, id, WVLId)))
                m_wvl->RemoveOccurrences(id);
    }
    // The table went on to its next row and the lists to theirs, each by its own order: the
    // form follows the row the active list highlights.
    SyncToListRow(ActiveList());
}

void TFrmVxBenutzerWVL::srcBenutzerWVLDataChange()
{
    // Before BuildLayout the label does not exist yet.
    if (!lblDatumBis)
        return;
    // The end date is hidden only for a follow-up whose interval is IntervalOnce. In search mode,
    // without a row, or with the table closed, it shows.
    const bool once = m_wvl->Active() && !m_wvl->QueryMode() && hasCurrentRow(*m_wvl) &&
                      intOf(*m_wvl, WVLIntervallId) == VxBenutzerWVL::IntervalOnce;
    lblDatumBis->setVisible(!once);
    edtDatumBis->setVisible(!once);
}

// --- search ------------------------------------------------------------------------------------

void TFrmVxBenutzerWVL::BindLists(bool bind)
{
    // Binding or unbinding only changes which data set the two list sources point at.
    srcWVLOffen->SetDataSet(bind ? OpenList() : nullptr);
    srcWVLErledigt->SetDataSet(bind ? DoneList() : nullptr);
}

void TFrmVxBenutzerWVL::InitQuery(CDbTable &table)
{
    TFrmBase::InitQuery(table);
    if (&table == m_wvl.get()) {
        // In search mode the lists are taken off their grids, and the end date's visibility is
        // worked out again.
        BindLists(false);
        srcBenutzerWVLDataChange();
    }
}

void TFrmVxBenutzerWVL::PostQuery(CDbTable &table)
{
    TFrmBase::PostQuery(table);
    if (&table != m_wvl.get())
        return;
    // The typed dates are the window of the search, not conditions of their own: taken out of
    // the example row before it becomes the statement's conditions.
    CField &from = m_wvl->FieldByName(WVLDatumVon);
    CField &to = m_wvl->FieldByName(WVLDatumBis);
    m_windowFromQuery = true;
    // A date left empty leaves that side of the window open.
    m_windowFrom = from.IsNull() ? QDate() : from.AsDateTime().date();
    m_windowTo = to.IsNull() ? QDate() : to.AsDateTime().date();
    from.SetValue(Variant());
    to.SetValue(Variant());
    // The lists are bound again, and the next open builds them with this window.
    BindLists(true);
}

void TFrmVxBenutzerWVL::CancelQuery(CDbTable &table)
{
    TFrmBase::CancelQuery(table);
    // A cancelled search binds the lists again, and no window is taken.
    if (&table == m_wvl.get())
        BindLists(true);
}

// --- links and printing ------------------------------------------------------------------------

void TFrmVxBenutzerWVL::sbrLinksItemClick(const CSideBarItem &item)
{
    if (!item.IsValid())
        return;
    RunGuarded(this, [this] {
        // Without a current follow-up the person id is 0. In that case a person-form caller comes
        // to the front, and nothing else is opened.
        const int personId = hasCurrentRow(*m_wvl) ? intOf(*m_wvl, WVLPersId) : 0;
        TFrmBase *caller = CallerForm();
        if (caller && caller->ClassName().compare(PersonFormClass, Qt::CaseInsensitive) == 0) {
            const CClientDataSet *persons =
                caller->CurrentSource() ? caller->CurrentSource()->DataSet() : nullptr;
            // The caller comes forward when no follow-up is shown or when its current person is
            // the follow-up's person.
            if (!hasCurrentRow(*m_wvl) || (persons && hasCurrentRow(*persons) &&
                                           intOf(*persons, PersonsSchema::PersonId) == personId)) {
                if (QMdiSubWindow *window = caller->SubWindow())
                    window->raise();
                caller->raise();
                caller->activateWindow();
                return;
            }
        }
        if (personId <= 0)
            return;
        TFrmBase *form = OpenForm(PersonFormClass);
        if (!form || !form->CurrentSource())
            return;
        auto *persons = dynamic_cast<VxPerson *>(form->CurrentSource()->DataSet());
        if (!persons)
            return;
        // The opened form's conditions are cleared and replaced by person id = the follow-up's
        // person, joined by AND to any conditions left after the clearing.
        persons->ClearConditions();
        CStmt &stmt = *persons->Stmt();
        stmt.SetMadeLiteral(QStringLiteral("Val_PersonId"), personId);
        addAnd(stmt);
        stmt.AddCondition(PersonsSchema::PersonId, QStringLiteral("="),
                          QStringLiteral("Val_PersonId"));
        persons->Reopen();
    });
}

QString TFrmVxBenutzerWVL::GetKindName(int kindId)
{
    // Ids of 0 and below give an empty name without a query, and an id with no row also gives an
    // empty name.
    if (kindId <= 0)
        return QString();
    // Each call reads the kind table anew, with one condition on the kind's id.
    auto kinds = CDbTable::CreateForTable(WVLArtTable, false, false);
    kinds->SelectAllColumns(false);
    CStmt &stmt = *kinds->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_Id"), kindId);
    stmt.AddCondition(WVLArtId, QStringLiteral("="), QStringLiteral("Val_Id"));
    kinds->Reopen();
    return kinds->IsEmpty() ? QString() : kinds->FieldByName(WVLArtBez).AsString();
}

void TFrmVxBenutzerWVL::GetPrintXml(QString &xml)
{
    // xml is emptied first, so an early return hands back an empty document.
    xml.clear();
    CDbTable *list = ActiveList();
    // Nothing is printed from a closed or empty list, or while the follow-up is edited, since
    // SyncToListRow does not move an edited form to the listed rows.
    if (!list->Active() || list->IsEmpty() || m_wvl->IsEditing())
        return;
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(list == OpenList() ? QStringLiteral("Offene Wiedervorlagen")
                                      : QStringLiteral("Erledigte Wiedervorlagen"));
    QDomElement body = doc.AddBody(QStringLiteral("DATEN"));
    const int position = list->RecNo();
    // The guard puts the list back on its row after the loop, also after an error.
    const auto restore = MakeCleanupGuard([list, position] {
        if (position > 0 && position <= list->RecordCount())
            list->SetRecNo(position);
    });
    for (list->First(); !list->Eof(); list->Next()) {
        // Date, user and priority come from the list row. Subject, kind, person and text come from
        // the follow-up that the sync moves the form to.
        SyncToListRow(list);
        QDomElement entry = CPrintDocument::AddEntry(body);
        const QDate date = list->FieldByName(ListDatum).AsDateTime().date();
        CPrintDocument::AddOptionalAttribute(entry, QStringLiteral("Datum:"),
                                             date.isValid() ? Variant(date) : Variant());
        CPrintDocument::AddAttribute(entry, QStringLiteral("Betreff:"),
                                     m_wvl->FieldByName(WVLBetreff).AsString());
        CPrintDocument::AddAttribute(entry, QStringLiteral("Sachbearbeiter:"),
                                     list->FieldByName(ListUser).AsString());
        CPrintDocument::AddAttribute(entry, QStringLiteral("Prio:"),
                                     list->FieldByName(ListPrio).AsString());
        CPrintDocument::AddAttribute(entry, QStringLiteral("Wiedervorlageart:"),
                                     GetKindName(intOf(*m_wvl, WVLArtIdColumn)));
        TFrmVxPersNotizen::AddPrintPerson(intOf(*m_wvl, WVLPersId), entry);
        CPrintDocument::AddTextAttribute(entry, QStringLiteral("Text:"),
                                         m_wvl->FieldByName(WVLText).AsString());
    }
    xml = doc.GetXml();
}
