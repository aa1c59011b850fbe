/*
 * Moves a person's financial records (accounts, insurances, funds, properties, other assets,
 * exemption orders, notes, follow-ups) to another person. Each of the two sides holds a person
 * table with one related table per group, and its tree is rebuilt from those tables: person node,
 * group captions, record rows. The arrow buttons rewrite the person column of the chosen record,
 * or of every record below a group or person, to the other side's person id and post it. Records
 * that could not be moved are collected in m_notMoved and listed afterwards. CalcFields fills the
 * name columns from cached look-ups.
 */
#include "persons/forms/TFrmVxPersFAUmhaengen.h"

#include "CCaptionPanel.h"
#include "CColumnFit.h"
#include "CSqlConnection.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersKto.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "sql/CStmt.h"
#include "sql/CStmtCondition.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// Key of the person table; each group table is related to the person by this column, and personOf
// reads it to tell whether a side has a person.
const QString PersonId = QStringLiteral("VxPersonId");
// Calculated bank name column shared by all four account groups and by the VxPersKto look-up
// below.
const QString KtoBankBez = QStringLiteral("VxPersKtoBankBez");

// A calculated name column: read from the look-up table by the key in the source column.
struct NameLookup
{
    // Matched case-insensitively against the table name in resolvedLookups; one table may have
    // several entries (VxPersVersicherung has two).
    QString table;
    QString column;
    // Column holding the key; if the table lacks it, the key is empty and LookupName yields an
    // empty name.
    QString sourceColumn;
    // Queried by lookupKey = key, and lookupResult is read from the first row found.
    QString lookupTable;
    QString lookupKey;
    QString lookupResult;
};

// Built once. VxBank appears twice, but LookupName caches by look-up table and result column
// ("VxBank|VxBankBez"), so accounts and exemption orders share one cache.
const QList<NameLookup> &nameLookups()
{
    static const QList<NameLookup> list{
        {"VxPersKto", KtoBankBez, "VxPersKtoBLZ", "VxBank", "VxBankId", "VxBankBez"},
        {"VxPersVersicherung", "VxPersVersGesBez", "VxPersVersGesId", "VxVersGesellschaft",
         "VxVersGesId", "VxVersGesBez"},
        {"VxPersVersicherung", "VxPersVersArtBez", "VxPersVersArtId", "VxVersArt", "VxVersArtId",
         "VxVersArtBez"},
        {"VxPersGFonds", "VxPersGFondsBez", "VxPersGFondsGFId", "VxGFonds", "VxGFondsId",
         "VxGFondsBez"},
        {"VxPersImmobilie", "VxPersImmoBez", "VxPersImmoImmoId", "VxImmobilie", "VxImmoId",
         "VxImmoBez"},
        {"VxPersSonstAnlage", "VxPersSonstAnlageArtBez", "VxPersSonstAnlArt", "VxSonstAnlageArt",
         "VxSonstAnlageArtId", "VxSonstAnlageArtBez"},
        {"VxPersFreistellung", "VxPersFreistellungBankBez", "VxPersFreistellungBLZ", "VxBank",
         "VxBankId", "VxBankBez"},
        {"VxPersNotiz", "VxPersNotizArtBez", "VxPersNotizArt", "VxNotizart", "VxNotizartId",
         "VxNotizartBez"},
        {"VxBenutzerWVL", "VxBenutzerWVLArtBez", "VxBenutzerWVLArtId", "VxWVLArt", "VxWVLArtId",
         "VxWVLArtBez"},
    };
    return list;
}

// The message boxes carry the application's display name as their title.
QString title()
{
    return QGuiApplication::applicationDisplayName();
}

// False without a connection. Decides whether a group without a table class is shown; the name is
// compared case-insensitively with the database's table list.
bool databaseHasTable(const QString &name)
{
    const CSqlConnection *connection = GetAppManager()->Connection();
    if (!connection)
        return false;
    const QStringList tables = connection->Database().tables();
    return std::any_of(tables.begin(), tables.end(), [&name](const QString &table) {
        return table.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// 0 stands for "no person": a null, closed or empty table, a missing column or a null id all give
// 0, so callers test for a value above 0.
int personOf(const CDbTable *person)
{
    if (!person || !person->Active() || person->IsEmpty())
        return 0;
    const CField *field = person->FindField(PersonId);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// -1 for a null item; an item without KindRole data gives whatever toInt makes of an empty value.
int kindOf(const QStandardItem *item)
{
    return item ? item->data(TFrmVxPersFAUmhaengen::KindRole).toInt() : -1;
}

} // namespace

// Field order of each entry: suffix, caption, table class, table name, key column, person column,
// calculated columns (name, width), shown columns (title, field). The four account groups share
// the VxPersKto table and differ only by class.
const QList<TFrmVxPersFAUmhaengen::Group> &TFrmVxPersFAUmhaengen::Groups()
{
    const auto account = [](const char *suffix, const char *caption, const char *cls,
                            const char *number, const char *bank) {
        return Group{QString::fromUtf8(suffix),
                     QString::fromUtf8(caption),
                     QString::fromUtf8(cls),
                     QStringLiteral("VxPersKto"),
                     QStringLiteral("VxPersKtoId"),
                     QStringLiteral("VxPersKtoPersId"),
                     {{KtoBankBez, 70}},
                     {{QString::fromUtf8(number), QStringLiteral("VxPersKtoNr")},
                      {QString::fromUtf8(bank), KtoBankBez},
                      {QStringLiteral("Eröffnung"), QStringLiteral("VxPersKtoEroeffnung")}}};
    };
    // Static, so SideGroup keeps pointers into it; its order is the order of the group nodes in
    // the tree, and GroupRole holds the index into the shown groups.
    static const QList<Group> groups{
        account("Depot", "Depotkonten", "VxPersDepot", "Depotnr.", "Depotbank"),
        account("Kredit", "Kredite", "VxPersKreditKto", "Kontonr.", "Bank"),
        account("Bank", "Bankanlagen", "VxPersBankanlageKto", "Kontonr.", "Bank"),
        account("BSV", "Bausparverträge", "VxPersBSVKto", "Vertragsnr.", "Bausparkasse"),
        {"Vers",
         "Versicherungen",
         "VxPersVersicherung",
         "VxPersVersicherung",
         "VxPersVersId",
         "VxPersVersPersId",
         {{"VxPersVersGesBez", 50}, {"VxPersVersArtBez", 50}},
         {{"Versicherungsnr.", "VxPersVersNr"},
          {"Gesellschaft", "VxPersVersGesBez"},
          {"Versicherungsart", "VxPersVersArtBez"}}},
        {"GF",
         "Geschlossene Fonds",
         "VxPersGFonds",
         "VxPersGFonds",
         "VxPersGFondsId",
         "VxPersGFondsPersId",
         {{"VxPersGFondsBez", 50}},
         {{"Fondsname", "VxPersGFondsBez"},
          {"Beitritt", "VxPersGFondsBeitritt"},
          {"Beteiligungssumme", "VxPersGFondsBetSumme"}}},
        {"Immo",
         "Immobilien",
         "VxPersImmobilie",
         "VxPersImmobilie",
         "VxPersImmoId",
         "VxPersImmoPersId",
         {{"VxPersImmoBez", 50}, {"VxPersImmoArt", 50}},
         {{"Bezeichnung", "VxPersImmoBez"},
          {"Anteil %", "VxPersImmoAnteil"},
          {"Art", "VxPersImmoArt"}}},
        {"Sonst",
         "Sonstige Anlagen",
         "VxPersSonstAnlage",
         "VxPersSonstAnlage",
         "VxPersSonstAnlId",
         "VxPersSonstAnlPersId",
         {{"VxPersSonstAnlageArtBez", 50}},
         {{"Bezeichnung", "VxPersSonstAnlBez"}, {"Art", "VxPersSonstAnlageArtBez"}}},
        {"EASonst",
         "Sonstige Einnahmen/Ausgaben",
         "VxPersEASonst",
         "VxPersEASonst",
         "VxPersEASonstId",
         "VxPersEASonstPersId",
         {},
         {{"Datum von", "VxPersEASonstVon"},
          {"Datum bis", "VxPersEASonstBis"},
          {"Bezeichnung", "VxPersEASonstBez"}}},
        {"FSA",
         "Freistellungsaufträge",
         QString(),
         "VxPersFreistellung",
         "VxPersFreistellungId",
         "VxPersFreistellungPersId",
         {{"VxPersFreistellungBankBez", 70}},
         {{"Datum von", "VxPersFreistellungVon"},
          {"Datum bis", "VxPersFreistellungBis"},
          {"Bank", "VxPersFreistellungBankBez"}}},
        {"Notiz",
         "Notizen",
         QString(),
         "VxPersNotiz",
         "VxPersNotizId",
         "VxPersNotizPersId",
         {{"VxPersNotizArtBez", 50}},
         {{"Datum", "VxPersNotizDatum"},
          {"Art", "VxPersNotizArtBez"},
          {"Betreff", "VxPersNotizBetreff"}}},
        {"WVL",
         "Wiedervorlagen",
         QString(),
         "VxBenutzerWVL",
         "VxBenutzerWVLId",
         "VxBenutzerWVLPersId",
         {{"VxBenutzerWVLArtBez", 50}},
         {{"Datum von", "VxBenutzerWVLDatumVon"},
          {"Datum bis", "VxBenutzerWVLDatumBis"},
          {"Art", "VxBenutzerWVLArtBez"},
          {"Betreff", "VxBenutzerWVLBetreff"}}},
    };
    return groups;
}

TFrmVxPersFAUmhaengen::TFrmVxPersFAUmhaengen(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxPersFAUmhaengen"));
    setWindowTitle(QStringLiteral("Finanzdaten umhängen"));
    resize(980, 620);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // Caption panel on top, below it the two person boxes with the arrow buttons between them.
    auto *layout = new QVBoxLayout(this);
    pnlCaption = new CCaptionPanel(QStringLiteral(" Finanzdaten umhängen"), this);
    layout->addWidget(pnlCaption);
    auto *body = new QHBoxLayout;
    // Builds the box of one side (0 or 1) and hands its buttons and tree back through the
    // reference parameters; it also creates that side's model.
    const auto sideBox = [this](int side, QPushButton *&choose, QPushButton *&refresh,
                                QTreeView *&tree) {
        auto *box = new QGroupBox(QStringLiteral("Person%1").arg(side + 1), this);
        auto *grid = new QVBoxLayout(box);
        auto *buttons = new QHBoxLayout;
        choose = new QPushButton(QStringLiteral("Person auswählen/suchen"), box);
        choose->setObjectName(QStringLiteral("cmdChoosePers%1").arg(side + 1));
        refresh = new QPushButton(QStringLiteral("Person aktualisieren"), box);
        refresh->setObjectName(QStringLiteral("cmdRefreshPers%1").arg(side + 1));
        // Stays disabled until ShowPerson finds a person for this side.
        refresh->setEnabled(false);
        buttons->addWidget(choose);
        buttons->addWidget(refresh);
        buttons->addStretch(1);
        grid->addLayout(buttons);
        tree = new CFittedTreeView(box);
        tree->setObjectName(QStringLiteral("grdPers%1").arg(side + 1));
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        m_sides[side].model = new QStandardItemModel(this);
        // A person's records are read in one by one: the columns fit them as they come.
        tree->setModel(m_sides[side].model);
        grid->addWidget(tree, 1);
        return box;
    };
    QGroupBox *left = sideBox(0, cmdChoosePers1, cmdRefreshPers1, grdPers1);
    QGroupBox *right = sideBox(1, cmdChoosePers2, cmdRefreshPers2, grdPers2);
    auto *arrows = new QVBoxLayout;
    // All four arrows start disabled; BeforeFocusNode enables them by the current node of each
    // tree.
    const auto arrow = [this, arrows](const char *name, const char *text, const char *hint) {
        auto *button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromUtf8(hint));
        button->setEnabled(false);
        arrows->addWidget(button);
        return button;
    };
    arrows->addStretch(1);
    cmdPers1ToPers2 = arrow("cmdPers1ToPers2", ">", "Datensatz umhängen");
    cmdPers2ToPers1 = arrow("cmdPers2ToPers1", "<", "Datensatz umhängen");
    cmdAllPers1ToPers2 =
        arrow("cmdAllPers1ToPers2", ">>", "Alle Datensätze der markierten Gruppe/Person umhängen");
    cmdAllPers2ToPers1 =
        arrow("cmdAllPers2ToPers1", "<<", "Alle Datensätze der markierten Gruppe/Person umhängen");
    arrows->addStretch(1);
    body->addWidget(left, 1);
    body->addLayout(arrows);
    body->addWidget(right, 1);
    layout->addLayout(body, 1);

    // The data tables are built after the trees, whose models must exist before RefreshTree fills
    // them.
    BuildPersonSide(0);
    BuildPersonSide(1);

    // Each button click runs its work through RunGuarded with this form.
    const auto guarded = [this](QPushButton *button, std::function<void()> work) {
        connect(button, &QPushButton::clicked, this, [this, work] { RunGuarded(this, work); });
    };
    guarded(cmdChoosePers1, [this] { cmdChoosePersClick(0); });
    guarded(cmdChoosePers2, [this] { cmdChoosePersClick(1); });
    guarded(cmdRefreshPers1, [this] { cmdRefreshPersClick(0); });
    guarded(cmdRefreshPers2, [this] { cmdRefreshPersClick(1); });
    guarded(cmdPers1ToPers2, [this] { MoveOne(0); });
    guarded(cmdPers2ToPers1, [this] { MoveOne(1); });
    guarded(cmdAllPers1ToPers2, [this] { MoveAllFrom(0); });
    guarded(cmdAllPers2ToPers1, [this] { MoveAllFrom(1); });
    // The selection models exist since setModel above; RefreshTree clears the model but keeps it,
    // so these connections stay valid.
    for (int side = 0; side < 2; ++side)
        connect(Tree(side)->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, side](const QModelIndex &current) { BeforeFocusNode(side, current); });
}

TFrmVxPersFAUmhaengen::~TFrmVxPersFAUmhaengen() = default;

// The person table is released from its unique_ptr and owned by the form as Qt parent. Every group
// table is added as a related table of the person, linked from the group's person column to
// VxPersonId.
void TFrmVxPersFAUmhaengen::BuildPersonSide(int side)
{
    Side &s = m_sides[side];
    s.person = CDbTable::CreateForTable(QStringLiteral("VxPerson"), true, true).release();
    s.person->setParent(this);
    s.person->SelectAllColumns(false);
    auto *personSource = new CDataSource(s.person, this);
    personSource->setObjectName(QStringLiteral("srcPers%1").arg(side + 1));
    personSource->SetAutoEdit(false);
    AttachDataSource(personSource);
    // The same checks run for both sides, so both sides end up with the same groups in the same
    // order.
    for (const Group &group : Groups()) {
        // The kinds of later modules join once their classes are registered; a plain table
        // once it is in the database.
        if (group.className.isEmpty() ? !databaseHasTable(group.tableName)
                                      : !IsDbTableClassRegistered(group.className))
            continue;
        // A group whose related table cannot be created is left out of the side altogether.
        CDbTable *table = s.person->AddRelatedTable(group.className, group.personColumn, PersonId,
                                                    group.tableName);
        if (!table)
            continue;
        if (group.className.isEmpty())
            table->SelectAllColumns(false);
        // The tree shows the accounts, not their figures (a depot's totals).
        if (auto *account = dynamic_cast<VxPersKto *>(table))
            account->SetComputedColumns(false);
        // Only the follow-ups that belong to no contract move by themselves.
        if (group.tableName == FollowUpSchema::WVLTable)
            table->Stmt()->AddCondition(FollowUpSchema::WVLBetTyp, QString(), QString(),
                                        StmtCondKind::IsNull, true);
        // Calculated columns are added before LoadFieldDefs so they are part of the field
        // definitions; CalcFields fills them.
        for (const auto &[name, size] : group.calcColumns)
            table->AddCalcColumn(name, CFieldType::Text, size);
        table->LoadFieldDefs();
        auto *source = new CDataSource(table, this);
        source->setObjectName(QStringLiteral("srcPers%1%2").arg(side + 1).arg(group.suffix));
        source->SetAutoEdit(false);
        AttachDataSource(source);
        // The position in s.groups is the index that RefreshTree stores in GroupRole and MoveNode
        // reads back.
        s.groups.append({&group, table});
    }
}

CDbTable *TFrmVxPersFAUmhaengen::PersonTable(int side) const
{
    return m_sides[side].person;
}

// Null when the group was left out in BuildPersonSide.
CDbTable *TFrmVxPersFAUmhaengen::GroupTable(int side, const QString &suffix) const
{
    for (const SideGroup &group : m_sides[side].groups)
        if (group.group->suffix == suffix)
            return group.table;
    return nullptr;
}

// Reads side 0 only; both sides hold the same groups.
QStringList TFrmVxPersFAUmhaengen::ShownGroups() const
{
    QStringList list;
    for (const SideGroup &group : m_sides[0].groups)
        list << group.group->suffix;
    return list;
}

// Any side other than 0 gives the right tree.
QTreeView *TFrmVxPersFAUmhaengen::Tree(int side) const
{
    return side == 0 ? grdPers1 : grdPers2;
}

QStandardItemModel *TFrmVxPersFAUmhaengen::Model(int side) const
{
    return m_sides[side].model;
}

bool TFrmVxPersFAUmhaengen::SideHasPerson(int side) const
{
    return personOf(m_sides[side].person) > 0;
}

// The old conditions are dropped and the id is bound as the literal Val_VxPersonId; an id with no
// row leaves the table empty, so the refresh button is disabled and the tree shows headers only.
// UpdateButtons comes last because the arrows of both sides depend on whether the other side has a
// person.
void TFrmVxPersFAUmhaengen::ShowPerson(int side, int personId)
{
    CDbTable *person = m_sides[side].person;
    CStmt &stmt = *person->Stmt();
    stmt.ClearConditions(false);
    stmt.SetLiteral(QStringLiteral("Val_VxPersonId"), personId);
    stmt.AddCondition(PersonId, QStringLiteral("="), QStringLiteral("Val_VxPersonId"));
    person->Reopen();
    (side == 0 ? cmdRefreshPers1 : cmdRefreshPers2)->setEnabled(SideHasPerson(side));
    RefreshTree(side);
    UpdateButtons();
}

// The person search is the picker over the waiting main window; only the side it was opened
// for takes the person chosen.
void TFrmVxPersFAUmhaengen::cmdChoosePersClick(int side)
{
    // Nothing changes when the search is cancelled or returns an id of 0 or less.
    if (const std::optional<int> chosen = TFrmVxPersonSuchen::PickPerson(); chosen && *chosen > 0)
        ShowPerson(side, *chosen);
}

void TFrmVxPersFAUmhaengen::cmdRefreshPersClick(int side)
{
    ReloadSide(side);
    RefreshTree(side);
    UpdateButtons();
}

// Does nothing while no person has been opened; otherwise reopens each group table, then the
// person table.
void TFrmVxPersFAUmhaengen::ReloadSide(int side)
{
    Side &s = m_sides[side];
    if (!s.person->Active())
        return;
    for (const SideGroup &group : s.groups)
        group.table->Reopen();
    s.person->Reopen();
}

// Rebuilds the tree from scratch: a person row, one caption per group, one row per record. The
// fourth header is empty because some groups show four columns (the follow-ups). Captions are
// added even for empty or closed tables, which is why BeforeFocusNode checks a group's row count.
void TFrmVxPersFAUmhaengen::RefreshTree(int side)
{
    Side &s = m_sides[side];
    QStandardItemModel *model = s.model;
    model->clear();
    model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Vorname"),
                                      QStringLiteral("Geburtsdatum"), QString()});
    if (!SideHasPerson(side))
        return;
    const auto text = [](const CDbTable *table, const QString &field) {
        const CField *f = table->FindField(field);
        return f ? f->DisplayText() : QString();
    };
    QList<QStandardItem *> personRow{new QStandardItem(text(s.person, "VxPersonName")),
                                     new QStandardItem(text(s.person, "VxPersonVorname")),
                                     new QStandardItem(text(s.person, "VxPersonGebTag"))};
    QStandardItem *personItem = personRow.first();
    personItem->setData(PersonNode, KindRole);
    model->appendRow(personRow);
    for (int g = 0; g < s.groups.size(); ++g) {
        const SideGroup &group = s.groups.at(g);
        auto *caption = new QStandardItem(group.group->caption);
        caption->setData(GroupNode, KindRole);
        caption->setData(g, GroupRole);
        QStringList headers;
        for (const auto &[title, field] : group.group->columns)
            headers << title;
        // Example: an account group shows "Depotnr. | Depotbank | Eröffnung" as the tooltip of its
        // caption.
        caption->setToolTip(headers.join(QStringLiteral(" | ")));
        personItem->appendRow(caption);
        CDbTable *table = group.table;
        if (!table->Active())
            continue;
        // The rows are read where they are stored: no cursor move, no events, and the
        // details of each row (an account's holdings or loans) are not loaded for the tree.
        QList<const CField *> fields;
        for (const auto &[title, field] : group.group->columns)
            fields << table->FindField(field);
        const CField *key = table->FindField(group.group->keyColumn);
        // A shown column missing from the table gives an empty cell; the first cell carries the
        // node kind, the group index and the key used later by MoveNode.
        for (int row = 0; row < table->RecordCount(); ++row) {
            QList<QStandardItem *> cells;
            for (const CField *field : std::as_const(fields))
                cells << new QStandardItem(
                    field ? field->DisplayTextOf(table->RecordValue(row, field->Index()))
                          : QString());
            cells.first()->setData(RecordNode, KindRole);
            cells.first()->setData(g, GroupRole);
            cells.first()->setData(key ? table->RecordValue(row, key->Index()) : Variant(),
                                   KeyRole);
            caption->appendRow(cells);
        }
    }
    Tree(side)->expandAll();
}

// Row 0, column 0; invalid while the model is empty.
QModelIndex TFrmVxPersFAUmhaengen::PersonIndex(int side) const
{
    return m_sides[side].model->index(0, 0);
}

// Matches by displayed caption; an invalid index when no group has that caption.
QModelIndex TFrmVxPersFAUmhaengen::GroupIndex(int side, const QString &caption) const
{
    const QModelIndex person = PersonIndex(side);
    const QStandardItemModel *model = m_sides[side].model;
    for (int row = 0; row < model->rowCount(person); ++row) {
        const QModelIndex index = model->index(row, 0, person);
        if (index.data().toString() == caption)
            return index;
    }
    return {};
}

// Keys compare as text, so a key of 42 matches "42"; invalid when neither the group nor the record
// is found.
QModelIndex TFrmVxPersFAUmhaengen::RecordIndex(int side, const QString &caption,
                                               const Variant &key) const
{
    const QModelIndex group = GroupIndex(side, caption);
    const QStandardItemModel *model = m_sides[side].model;
    for (int row = 0; row < model->rowCount(group); ++row) {
        const QModelIndex index = model->index(row, 0, group);
        if (index.data(KeyRole).toString() == key.toString())
            return index;
    }
    return {};
}

// Calls BeforeFocusNode itself as well, since setting an index that is already current emits no
// currentChanged.
void TFrmVxPersFAUmhaengen::FocusNode(int side, const QModelIndex &index)
{
    Tree(side)->setCurrentIndex(index);
    BeforeFocusNode(side, index);
}

// Searches all levels below the item and stops at the first record node.
bool TFrmVxPersFAUmhaengen::HasMovableRecords(const QStandardItem *item) const
{
    if (!item)
        return false;
    for (int row = 0; row < item->rowCount(); ++row) {
        const QStandardItem *child = item->child(row);
        if (kindOf(child) == RecordNode || HasMovableRecords(child))
            return true;
    }
    return false;
}

// The roles live in column 0, so a click in any column is mapped there first. Nothing can move
// while the other side has no person. Example: a selected "Notizen" caption with no rows leaves
// both arrows of this side disabled.
void TFrmVxPersFAUmhaengen::BeforeFocusNode(int side, const QModelIndex &index)
{
    const QModelIndex node = index.siblingAtColumn(0);
    const QStandardItem *item = m_sides[side].model->itemFromIndex(node);
    const bool otherHasPerson = SideHasPerson(1 - side);
    const int kind = kindOf(item);
    const bool single = item && otherHasPerson && kind == RecordNode;
    const bool all = item && otherHasPerson &&
                     ((kind == GroupNode && item->rowCount() > 0) ||
                      (kind == PersonNode && HasMovableRecords(item)));
    (side == 0 ? cmdPers1ToPers2 : cmdPers2ToPers1)->setEnabled(single);
    (side == 0 ? cmdAllPers1ToPers2 : cmdAllPers2ToPers1)->setEnabled(all);
}

// Re-evaluates both sides, since a change on one side also changes what the other side may move.
void TFrmVxPersFAUmhaengen::UpdateButtons()
{
    for (int side = 0; side < 2; ++side)
        BeforeFocusNode(side, Tree(side)->currentIndex());
}

// Returns whether the record was moved. An out-of-range group index returns false without an entry
// in the list; every other failure adds the node's name, e.g. "Depotkonten: " plus the first
// cell's text. The record is found by its key in the group table, then its person column is set to
// the other side's person and posted.
bool TFrmVxPersFAUmhaengen::MoveNode(int fromSide, const QStandardItem *item)
{
    const Side &source = m_sides[fromSide];
    const int group = item->data(GroupRole).toInt();
    if (group < 0 || group >= source.groups.size())
        return false;
    const SideGroup &entry = source.groups.at(group);
    CDbTable *table = entry.table;
    // Id of the person on the other side; 0 when that side has none.
    const int newPerson = personOf(m_sides[1 - fromSide].person);
    const Variant key = item->data(KeyRole);
    const QString name = entry.group->caption + QStringLiteral(": ") + item->text();
    if (newPerson <= 0 || !table->Locate(entry.group->keyColumn, key)) {
        m_notMoved << name;
        return false;
    }
    QString reason;
    try {
        table->Edit();
        // Edit may leave the table unchanged without throwing; then the record counts as not
        // moved.
        if (!table->IsEditing()) {
            m_notMoved << name;
            return false;
        }
        table->FieldByName(entry.group->personColumn).SetValue(newPerson);
        table->Post();
        return true;
    } catch (const VxAbort &) {
        // An archived record, or an action the class does not allow: refused without a word.
    } catch (const VxError &error) {
        // The error message is appended in brackets to the name in the list.
        reason = error.message();
    }
    // A failed edit is cancelled so the table is not left in edit mode for the next record.
    if (table->IsEditing())
        table->Cancel();
    m_notMoved << (reason.isEmpty() ? name : name + QStringLiteral(" (") + reason + u')');
    return false;
}

// Walks the subtree of the item. Records directly below a person item are skipped, while records
// below group nodes are moved; starting at a person therefore moves the records of every group.
// The tree is not rebuilt during the walk, so the items stay valid.
void TFrmVxPersFAUmhaengen::MoveAll(int fromSide, const QStandardItem *item)
{
    if (!item)
        return;
    const bool personLevel = kindOf(item) == PersonNode;
    for (int row = 0; row < item->rowCount(); ++row) {
        const QStandardItem *child = item->child(row);
        if (kindOf(child) == RecordNode && !personLevel)
            MoveNode(fromSide, child);
        if (child->rowCount() > 0)
            MoveAll(fromSide, child);
    }
}

// Shows NotMovedText followed by one line per record that stayed; silent when every record moved.
void TFrmVxPersFAUmhaengen::ShowNotMoved()
{
    if (m_notMoved.isEmpty())
        return;
    QMessageBox::information(
        this, title(), NotMovedText + QStringLiteral("\n\n") + m_notMoved.join(QLatin1Char('\n')),
        QMessageBox::Ok);
}

// Acts only on a record node. The group index is read before the move because the trees are
// rebuilt afterwards and the item is gone. The wait cursor is restored by the guard even if an
// exception leaves the method.
void TFrmVxPersFAUmhaengen::MoveOne(int fromSide)
{
    const QModelIndex current = Tree(fromSide)->currentIndex().siblingAtColumn(0);
    const QStandardItem *item = m_sides[fromSide].model->itemFromIndex(current);
    if (!item || kindOf(item) != RecordNode)
        return;
    m_notMoved.clear();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    const int group = item->data(GroupRole).toInt();
    const bool moved = MoveNode(fromSide, item);
    // After a move only the table of that group is reopened on both sides; the person tables stay
    // as they are.
    if (moved) {
        // The group's table on both sides; the groups are the same on both.
        for (int side = 0; side < 2; ++side)
            if (group < m_sides[side].groups.size())
                m_sides[side].groups.at(group).table->Reopen();
    }
    RefreshTree(0);
    RefreshTree(1);
    UpdateButtons();
    ShowNotMoved();
}

// The inner block restores the wait cursor before the list of records that stayed is shown. Both
// sides are reloaded completely, since records of several groups may have moved.
void TFrmVxPersFAUmhaengen::MoveAllFrom(int fromSide)
{
    const QModelIndex current = Tree(fromSide)->currentIndex().siblingAtColumn(0);
    const QStandardItem *item = m_sides[fromSide].model->itemFromIndex(current);
    if (!item)
        return;
    m_notMoved.clear();
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
        MoveAll(fromSide, item);
        ReloadSide(0);
        ReloadSide(1);
        RefreshTree(0);
        RefreshTree(1);
        UpdateButtons();
    }
    ShowNotMoved();
}

// Returns an empty name for a null, invalid or empty key without a query. Names are cached per
// look-up table and result column, keyed by the key's text; a key without a row is cached as an
// empty name, so it is not queried again. Example: the first "VxBank|VxBankBez" call for key 100
// runs a query and counts it in m_lookupQueries, the second reads the cache.
QString TFrmVxPersFAUmhaengen::LookupName(const QString &table, const QString &keyColumn,
                                          const QString &result, const Variant &key)
{
    if (key.isNull() || !key.isValid())
        return QString();
    const QString keyText = key.toString();
    if (keyText.isEmpty())
        return QString();
    QHash<QString, QString> &names = m_names[table + u'|' + result];
    if (const auto found = names.constFind(keyText); found != names.cend())
        return *found;
    ++m_lookupQueries;
    std::unique_ptr<CDbTable> lookup = CDbTable::CreateForTable(table, false, false);
    lookup->SelectAllColumns(false);
    const QString literal = QStringLiteral("Val_") + keyColumn;
    lookup->Stmt()->SetLiteral(literal, key);
    lookup->Stmt()->AddCondition(keyColumn, QStringLiteral("="), literal);
    lookup->Reopen();
    QString name;
    if (!lookup->IsEmpty())
        if (const CField *field = lookup->FindField(result))
            name = field->AsString();
    names.insert(keyText, name);
    return name;
}

// Cached by table address, so the columns of a table are searched only once. A look-up whose
// target column is missing is dropped; a missing source column is stored as -1 and makes the name
// empty.
const QList<TFrmVxPersFAUmhaengen::ResolvedLookup> &
TFrmVxPersFAUmhaengen::resolvedLookups(const CDbTable &table)
{
    auto found = m_resolved.find(&table);
    if (found != m_resolved.end())
        return *found;
    QList<ResolvedLookup> list;
    for (const NameLookup &lookup : nameLookups()) {
        if (lookup.table.compare(table.TableName(), Qt::CaseInsensitive) != 0)
            continue;
        const CField *target = table.FindField(lookup.column);
        const CField *source = table.FindField(lookup.sourceColumn);
        if (target)
            list.append({&lookup, target->Index(), source ? source->Index() : -1});
    }
    return *m_resolved.insert(&table, list);
}

// The base class runs first; data sets that are not CDbTable get no names.
void TFrmVxPersFAUmhaengen::CalcFields(CClientDataSet &dataSet)
{
    TFrmBase::CalcFields(dataSet);
    auto *table = qobject_cast<CDbTable *>(&dataSet);
    if (!table)
        return;
    // The columns of each table are found once; the names come from the cache.
    for (const ResolvedLookup &entry : resolvedLookups(*table)) {
        // The stored look-up pointer is cast back to its entry in nameLookups.
        const NameLookup &lookup = *static_cast<const NameLookup *>(entry.lookup);
        const Variant key = entry.source >= 0 ? table->Field(entry.source)->Value() : Variant();
        table->Field(entry.target)
            ->SetValue(LookupName(lookup.lookupTable, lookup.lookupKey, lookup.lookupResult, key));
    }
    // The kind of a property is a second step: the property's kind, then its name.
    if (table->TableName().compare(QStringLiteral("VxPersImmobilie"), Qt::CaseInsensitive) == 0) {
        CField *kind = table->FindField(QStringLiteral("VxPersImmoArt"));
        const CField *property = table->FindField(QStringLiteral("VxPersImmoImmoId"));
        if (kind) {
            const QString kindId =
                property ? LookupName(QStringLiteral("VxImmobilie"), QStringLiteral("VxImmoId"),
                                      QStringLiteral("VxImmoArtId"), property->Value())
                         : QString();
            kind->SetValue(kindId.isEmpty() ? QString()
                                            : LookupName(QStringLiteral("VxImmoArt"),
                                                         QStringLiteral("VxImmoArtId"),
                                                         QStringLiteral("VxImmoArtBez"), kindId));
        }
    }
}
