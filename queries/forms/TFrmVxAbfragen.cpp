/*
 * Shows the saved query groups and queries as a tree, with rename, delete, copy, cut, paste and a
 * mouse drag to move nodes, and starts a query's definition and its run. Each tree item carries a
 * "type;id;rights" text, and the item's rights are its own rights entry or those inherited from
 * its parent group. Before acting on an item, most methods call PositionOn, which walks the group
 * data sets level by level so that m_groups and m_queries stand on that item's rows. m_filling
 * mutes the tree's change signals while the code itself alters items. The definition and result
 * forms open as child forms, and while either is open the tree and buttons stay disabled until
 * ChildFormClosed clears them.
 */
#include "queries/forms/TFrmVxAbfragen.h"

#include "CDataSource.h"
#include "CDbEdit.h"
#include "CHourGlass.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "app/CAuthRights.h"
#include "persons/VxParam.h"
#include "queries/QueriesSchema.h"
#include "queries/VxAbfrage.h"
#include "queries/VxAbfrageRsltMgr.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "queries/forms/TFrmVxAbfrageDef.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "queries/forms/TFrmVxAbfrageSuche.h"
#include "table/CDbTable.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace QueriesSchema;

namespace {

// A function-local static holds the delete confirmation set through SetQuestion; while it is
// empty, DeleteNode asks with a message box.
TFrmVxAbfragen::Question &DeleteQuestion()
{
    static TFrmVxAbfragen::Question question;
    return question;
}

// The prefix plus an id gives the rights component of a node; group 7 is looked up as
// "TFrmVxAbfragen_Grp_7".
const QString GroupRightsKey = QStringLiteral("TFrmVxAbfragen_Grp_");
const QString QueryRightsKey = QStringLiteral("TFrmVxAbfragen_Abf_");
// Role under which each item stores its VxAbfragenNode text.
constexpr int NodeRole = Qt::UserRole + 1;

// Tree images; any unknown value falls back to the closed folder.
enum Image : int { ClosedGroup = 0, OpenGroup = 1, QueryImage = 2 };

QIcon ImageOf(int image)
{
    QStyle *style = QApplication::style();
    switch (image) {
    case OpenGroup:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    case QueryImage:
        return style->standardIcon(QStyle::SP_FileIcon);
    default:
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    }
}

// The rights a role grants on the component, or the inherited ones without an entry.
int RightsOf(const QString &component, int inherited)
{
    // Only an existing entry overrides; otherwise the rights passed down from the parent group
    // hold.
    const CAuthRight right = CurrentRights().GetAuthRight(component);
    return right.exists ? right.value : inherited;
}

bool Shows(int rights)
{
    // A node is shown when it has the read or the write bit; delete or archive alone hides it.
    return (rights & (AuthRight::Read | AuthRight::Write)) != 0;
}

} // namespace

// --- node data and rules ---

QString VxAbfragenNode::Text() const
{
    // Written as Type;Id;Rights, the form that Parse reads back.
    return QStringLiteral("%1;%2;%3").arg(Type).arg(Id).arg(Rights);
}

VxAbfragenNode VxAbfragenNode::Parse(const QString &text)
{
    // Any text that isn't exactly three parts, all integers, yields a default node; "1;42" and
    // "1;x;3" both do.
    const QStringList parts = text.split(u';');
    VxAbfragenNode node;
    if (parts.size() != 3)
        return node;
    bool ok[3];
    const int type = parts[0].toInt(&ok[0]);
    const int id = parts[1].toInt(&ok[1]);
    const int rights = parts[2].toInt(&ok[2]);
    if (ok[0] && ok[1] && ok[2])
        node = {type, id, rights};
    return node;
}

int VxAbfragenRules::DefaultRights(quint8 formFlags)
{
    // Read is always granted. Write needs both the Insert and the Edit flag, while Delete and
    // Archive map one to one.
    int rights = AuthRight::Read;
    if ((formFlags & DbTableAction::Insert) && (formFlags & DbTableAction::Edit))
        rights |= AuthRight::Write;
    if (formFlags & DbTableAction::Delete)
        rights |= AuthRight::Delete;
    if (formFlags & DbTableAction::Archive)
        rights |= AuthRight::Archive;
    return rights;
}

quint8 VxAbfragenRules::RightsToFlags(int rights)
{
    // Works the other way round from All by clearing flags: a missing Write clears Insert and Edit
    // together, and bits of All outside these four stay set.
    quint8 flags = DbTableAction::All;
    if (!(rights & AuthRight::Write))
        flags &= quint8(~(DbTableAction::Insert | DbTableAction::Edit));
    if (!(rights & AuthRight::Delete))
        flags &= quint8(~DbTableAction::Delete);
    if (!(rights & AuthRight::Archive))
        flags &= quint8(~DbTableAction::Archive);
    return flags;
}

QStringList VxAbfragenRules::MenuCaptions()
{
    // The order matches the MenuItem indices used by MenuStates and the action list in the
    // constructor.
    return {QStringLiteral("Gruppe hinzufügen"),
            QStringLiteral("Gruppe umbenennen"),
            QStringLiteral("Gruppe löschen"),
            QStringLiteral("Abfrage hinzufügen"),
            QStringLiteral("Abfrage umbenennen"),
            QStringLiteral("Abfrage löschen"),
            QStringLiteral("Abfrage kopieren"),
            QStringLiteral("Ausschneiden"),
            QStringLiteral("Einfügen")};
}

QList<VxAbfragenRules::MenuState> VxAbfragenRules::MenuStates(const MenuContext &c)
{
    // The states are default-constructed, and that default is what an empty selection returns.
    QList<MenuState> states(MenuItemCount);
    if (!c.HasNode)
        return states; // every item disabled (and the group and query items hidden)
    const bool group = c.Type == VxAbfragenNode::Group;
    const bool query = c.Type == VxAbfragenNode::Query;
    const bool insert = c.Flags & DbTableAction::Insert;
    const bool edit = c.Flags & DbTableAction::Edit;
    const bool remove = c.Flags & DbTableAction::Delete;
    // Visibility follows the node type and enabling the flags. The root group can't be deleted, a
    // protected node can't be renamed, deleted or cut, and paste needs a group target with insert
    // rights, a cut node, and a target that isn't that node.
    states[AddGroup] = {group, insert};
    states[RenameGroup] = {group && !c.Protected, edit};
    states[DeleteGroup] = {group && !c.RootGroup && !c.Protected, remove};
    states[AddQuery] = {group, insert};
    states[RenameQuery] = {query && !c.Protected, edit};
    states[DeleteQuery] = {query && !c.Protected, remove};
    states[CopyQuery] = {query, insert};
    states[Cut] = {true, edit && !c.Protected};
    states[Paste] = {true, insert && group && c.CutExists && !c.SelectedIsCut};
    return states;
}

// --- the form ---

TFrmVxAbfragen::Question TFrmVxAbfragen::SetQuestion(Question question)
{
    // Swaps in the new question and hands back the old one, so a test can restore it.
    Question previous = std::move(DeleteQuestion());
    DeleteQuestion() = std::move(question);
    return previous;
}

TFrmVxAbfragen::TFrmVxAbfragen(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxAbfragen"));
    setWindowTitle(QStringLiteral("Abfragen"));
    resize(640, 420);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // The user's "PrmRestrictToUser" parameter, false when missing or unreadable; RunQuery passes
    // it to RunResult.
    m_restrict = ParamValueToBool(GetParamValue(QStringLiteral("PrmRestrictToUser"),
                                                GetAppManager()->GetUserId()))
                     .value_or(false);

    // The root data set holds the top groups; its three conditions read "GrpGrpId IS NULL OR
    // GrpGrpId = Val_ParentId", with the literal set to 0.
    m_root = std::make_unique<VxAbfrageGrp>();
    CStmt &stmt = *m_root->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_ParentId"), 0);
    stmt.AddCondition(GrpGrpId, QString(), QString(), StmtCondKind::IsNull, true);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or, true);
    stmt.AddCondition(GrpGrpId, QStringLiteral("="), QStringLiteral("Val_ParentId"),
                      StmtCondKind::Compare, true);
    m_root->Reopen();

    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral(" Abfragen definieren"), this);
    caption->setObjectName(QStringLiteral("pnlCaption"));
    layout->addWidget(caption);
    auto *body = new QHBoxLayout;
    tvSelection = new QTreeWidget(this);
    tvSelection->setObjectName(QStringLiteral("tvSelection"));
    tvSelection->setHeaderHidden(true);
    tvSelection->setContextMenuPolicy(Qt::CustomContextMenu);
    tvSelection->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The viewport's mouse events feed the drag handling in eventFilter.
    tvSelection->viewport()->installEventFilter(this);
    body->addWidget(tvSelection, 1);

    srcGruppe = new CDataSource(this);
    srcGruppe->setObjectName(QStringLiteral("srcGruppe"));
    srcAbfrage = new CDataSource(this);
    srcAbfrage->setObjectName(QStringLiteral("srcAbfrage"));
    auto *right = new QVBoxLayout;
    grpGruppe = new QGroupBox(QStringLiteral("Gruppe"), this);
    auto *groupForm = new QFormLayout(grpGruppe);
    edtGruppe = new CDbEdit(grpGruppe);
    edtGruppe->SetDataSource(srcGruppe);
    edtGruppe->SetDataField(GrpName);
    // The name edits only show the name; renaming goes through the tree item.
    edtGruppe->setEnabled(false);
    groupForm->addRow(QStringLiteral("Bezeichnung:"), edtGruppe);
    right->addWidget(grpGruppe);
    grpAbfrage = new QGroupBox(QStringLiteral("Abfrage"), this);
    auto *queryForm = new QFormLayout(grpAbfrage);
    edtAbfrage = new CDbEdit(grpAbfrage);
    edtAbfrage->SetDataSource(srcAbfrage);
    edtAbfrage->SetDataField(AbfrageName);
    edtAbfrage->setEnabled(false);
    queryForm->addRow(QStringLiteral("Bezeichnung:"), edtAbfrage);
    auto *buttons = new QHBoxLayout;
    cmdAbfrageAusf = new QPushButton(QStringLiteral("Ausführen"), grpAbfrage);
    cmdAbfrageAusf->setObjectName(QStringLiteral("cmdAbfrageAusf"));
    cmdAbfrageDef = new QPushButton(QStringLiteral("Definieren"), grpAbfrage);
    cmdAbfrageDef->setObjectName(QStringLiteral("cmdAbfrageDef"));
    cmdAbfrageDef->setEnabled(false);
    buttons->addWidget(cmdAbfrageAusf);
    buttons->addWidget(cmdAbfrageDef);
    queryForm->addRow(buttons);
    right->addWidget(grpAbfrage);
    right->addStretch(1);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    mnuTree = new QMenu(this);
    const QStringList captions = VxAbfragenRules::MenuCaptions();
    using Action = void (TFrmVxAbfragen::*)();
    // One slot per caption in the same order; rename and delete serve both groups and queries and
    // tell them apart by the node's type.
    const QList<Action> actions{
        &TFrmVxAbfragen::AddGroup,  &TFrmVxAbfragen::RenameNode, &TFrmVxAbfragen::DeleteNode,
        &TFrmVxAbfragen::AddQuery,  &TFrmVxAbfragen::RenameNode, &TFrmVxAbfragen::DeleteNode,
        &TFrmVxAbfragen::CopyQuery, &TFrmVxAbfragen::CutNode,    &TFrmVxAbfragen::PasteNode};
    for (int i = 0; i < captions.size(); ++i) {
        QAction *action = mnuTree->addAction(captions[i]);
        const Action slot = actions[i];
        // Every menu action runs under RunGuarded, so a thrown error is shown and doesn't escape
        // the slot.
        connect(action, &QAction::triggered, this,
                [this, slot] { RunGuarded(this, [this, slot] { (this->*slot)(); }); });
        m_actions << action;
    }

    connect(tvSelection, &QTreeWidget::currentItemChanged, this, [this] {
        // Ignored while m_filling is set; errors are shown deferred.
        if (!m_filling)
            RunGuarded(
                this, [this] { selectionChanged(); }, ErrorDisplay::Deferred);
    });
    // Right-clicking an item makes it current first, so UpdateMenu rates the item under the
    // cursor.
    connect(tvSelection, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (QTreeWidgetItem *item = tvSelection->itemAt(p))
            tvSelection->setCurrentItem(item);
        UpdateMenu();
        mnuTree->popup(tvSelection->viewport()->mapToGlobal(p));
    });
    connect(tvSelection, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_filling)
            RunGuarded(
                this, [this, item] { itemEdited(item); }, ErrorDisplay::Deferred);
    });
    connect(tvSelection, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *item) { item->setIcon(0, ImageOf(OpenGroup)); });
    connect(tvSelection, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem *item) { item->setIcon(0, ImageOf(ClosedGroup)); });
    connect(cmdAbfrageAusf, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { RunQuery(); }); });
    connect(cmdAbfrageDef, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { DefineQuery(); }); });

    BuildTree();
}

TFrmVxAbfragen::~TFrmVxAbfragen()
{
    // Set so that ChildFormClosed, when child forms close during destruction, no longer touches
    // this form's controls.
    m_destroying = true;
}

void TFrmVxAbfragen::RightsApplied(bool applied)
{
    // Rights decide which nodes are shown and with what rights, so the tree is rebuilt once they
    // are applied.
    TFrmBase::RightsApplied(applied);
    if (applied)
        BuildTree();
}

void TFrmVxAbfragen::BuildTree()
{
    // Signals stay muted while the tree is cleared and refilled. The cut node is dropped because
    // its item is deleted, and the form's right flags give the rights the top groups inherit.
    m_filling = true;
    tvSelection->clear();
    m_cutNode = nullptr;
    m_defaultRights = VxAbfragenRules::DefaultRights(RightFlags());
    m_root->Reopen();
    buildTree(nullptr, *m_root, m_defaultRights);
    m_filling = false;
    // Selects the first top-level item and updates the frames for it.
    if (tvSelection->topLevelItemCount() > 0) {
        tvSelection->setCurrentItem(tvSelection->topLevelItem(0));
        RunGuarded(
            this, [this] { selectionChanged(); }, ErrorDisplay::Deferred);
    }
}

QTreeWidgetItem *TFrmVxAbfragen::addNode(QTreeWidgetItem *parent, const QString &name, int type,
                                         int id, int rights)
{
    // Keeps the caller's m_filling and restores it through the guard, so a node made during
    // BuildTree leaves the flag set; the itemChanged signals from setText and setData are ignored
    // either way.
    const bool filling = m_filling;
    m_filling = true; // no edit handling while the node is made
    const auto restore = MakeCleanupGuard([this, filling] { m_filling = filling; });
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvSelection);
    item->setText(0, name);
    item->setData(0, NodeRole, VxAbfragenNode{type, id, rights}.Text());
    item->setIcon(0, ImageOf(type == VxAbfragenNode::Group ? ClosedGroup : QueryImage));
    // Editable so that editItem can start a rename; the new text arrives in itemEdited.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

void TFrmVxAbfragen::buildTree(QTreeWidgetItem *parent, VxAbfrageGrp &groups, int rights)
{
    // A hidden group skips its whole subtree. Its sub-groups inherit groupRights, and so do its
    // queries, which are then each checked on their own.
    for (groups.First(); !groups.Eof(); groups.Next()) {
        const int id = groups.GetId();
        const int groupRights = RightsOf(GroupRightsKey + QString::number(id), rights);
        if (!Shows(groupRights))
            continue;
        QTreeWidgetItem *node =
            addNode(parent, groups.GetName(), VxAbfragenNode::Group, id, groupRights);
        VxAbfrageGrp *subGroups = groups.GetSubGroups();
        // RefreshDetail makes the detail set follow the current group row, and the set is reopened
        // if it isn't active yet.
        groups.RefreshDetail(subGroups);
        if (!subGroups->Active())
            subGroups->Reopen();
        if (!subGroups->IsEmpty())
            buildTree(node, *subGroups, groupRights);
        VxAbfrage *queries = groups.GetQueries();
        groups.RefreshDetail(queries);
        if (!queries->Active())
            queries->Reopen();
        for (queries->First(); !queries->Eof(); queries->Next()) {
            const int queryId = queries->GetId();
            const int queryRights =
                RightsOf(QueryRightsKey + QString::number(queryId), groupRights);
            if (Shows(queryRights))
                addNode(node, queries->GetName(), VxAbfragenNode::Query, queryId, queryRights);
        }
    }
}

VxAbfragenNode TFrmVxAbfragen::NodeOf(const QTreeWidgetItem *item)
{
    return item ? VxAbfragenNode::Parse(item->data(0, NodeRole).toString()) : VxAbfragenNode();
}

int TFrmVxAbfragen::LevelOf(const QTreeWidgetItem *item)
{
    int level = 0;
    // Counts the ancestors, so a top-level item is level 0.
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

VxAbfrageGrp *TFrmVxAbfragen::groupsAt(int level)
{
    // Each step takes the sub-groups of the current row one level up, which relies on PositionOn
    // having already placed those rows.
    VxAbfrageGrp *groups = m_root.get();
    for (int i = 0; i < level; ++i) {
        VxAbfrageGrp *sub = groups->GetSubGroups();
        groups->RefreshDetail(sub);
        if (!sub->Active())
            sub->Reopen();
        groups = sub;
    }
    return groups;
}

bool TFrmVxAbfragen::PositionOn(QTreeWidgetItem *item)
{
    if (!item)
        return false;
    // Ancestors are placed first so that each level's detail set follows the right row. For a
    // query in group B under top group A, A is located at level 0, then B at level 1, then the
    // query in B's queries.
    if (item->parent() && !PositionOn(item->parent()))
        return false;
    const VxAbfragenNode node = NodeOf(item);
    const int level = LevelOf(item);
    if (node.Type == VxAbfragenNode::Group) {
        VxAbfrageGrp *groups = groupsAt(level);
        if (!groups->Locate(GrpId, node.Id))
            return false;
        m_groups = groups;
        m_queries = groups->GetQueries();
        groups->RefreshDetail(m_queries);
        if (!m_queries->Active())
            m_queries->Reopen();
        return true;
    }
    // A query needs a group above it; a top-level query can't be placed.
    if (level == 0)
        return false;
    VxAbfrageGrp *groups = groupsAt(level - 1);
    VxAbfrage *queries = groups->GetQueries();
    groups->RefreshDetail(queries);
    if (!queries->Active())
        queries->Reopen();
    m_groups = groups;
    m_queries = queries;
    // m_groups and m_queries are set even when the query's row isn't found.
    return queries->Locate(AbfrageId, node.Id);
}

bool TFrmVxAbfragen::IsProtected(QTreeWidgetItem *item)
{
    // Only employee users meet protection: for them a node whose employee flag is 0 is protected.
    // Other users, and a node that can't be placed, are never protected.
    if (!item || GetAppManager()->IsUserEmployee() == 0 || !PositionOn(item))
        return false;
    const VxAbfragenNode node = NodeOf(item);
    return node.Type == VxAbfragenNode::Group ? m_groups->GetEmployeeFlag() == 0
                                              : m_queries->GetEmployeeFlag() == 0;
}

void TFrmVxAbfragen::selectionChanged()
{
    QTreeWidgetItem *item = tvSelection->currentItem();
    if (!item)
        return;
    // An item whose row is gone throws NodeNotFoundText.
    if (!PositionOn(item))
        throw VxError(NodeNotFoundText);
    const VxAbfragenNode node = NodeOf(item);
    srcGruppe->SetDataSet(m_groups);
    srcAbfrage->SetDataSet(node.Type == VxAbfragenNode::Query ? m_queries : nullptr);
    const bool query = node.Type == VxAbfragenNode::Query;
    grpAbfrage->setVisible(query);
    // Whether the node may be edited comes from the rights stored on the item.
    const bool canEdit = VxAbfragenRules::RightsToFlags(node.Rights) & DbTableAction::Edit;
    // "Definieren" is enabled only for an editable, unprotected query while neither the definition
    // form nor the result form is open.
    cmdAbfrageDef->setEnabled(query && canEdit && !IsProtected(item) && !m_definitionForm &&
                              !m_resultForm);
    if (m_queries)
        srcAbfrage->SetDataSet(query ? m_queries : nullptr);
    // A definition that cannot be read is told once the frames show its query; "Definieren"
    // and "Ausführen" refuse it with the same words.
    if (query)
        m_queries->CheckDefinitionReadable();
}

void TFrmVxAbfragen::UpdateMenu()
{
    QTreeWidgetItem *item = tvSelection->currentItem();
    VxAbfragenRules::MenuContext context;
    if (item) {
        const VxAbfragenNode node = NodeOf(item);
        context.HasNode = true;
        context.Type = node.Type;
        context.Flags = VxAbfragenRules::RightsToFlags(node.Rights);
        context.Protected = IsProtected(item);
        // Placed again because the root-group check reads m_groups, and IsProtected skips placing
        // for users who aren't employees.
        PositionOn(item);
        context.RootGroup = node.Type == VxAbfragenNode::Group && m_groups->GetIsRootGroup() != 0;
        context.CutExists = m_cutNode != nullptr;
        context.SelectedIsCut = m_cutNode == item;
    }
    const QList<VxAbfragenRules::MenuState> states = VxAbfragenRules::MenuStates(context);
    for (int i = 0; i < m_actions.size(); ++i) {
        // With no node every action is shown but disabled.
        m_actions[i]->setVisible(!context.HasNode || states[i].Visible);
        m_actions[i]->setEnabled(states[i].Enabled);
    }
}

void TFrmVxAbfragen::AddGroup()
{
    QTreeWidgetItem *item = tvSelection->currentItem();
    if (!item || NodeOf(item).Type != VxAbfragenNode::Group || !PositionOn(item))
        return;
    // The new sub-group's row is appended under the group the item stands for, with its parent id
    // set to that group's id.
    const int parentId = m_groups->GetId();
    VxAbfrageGrp *sub = m_groups->GetSubGroups();
    m_groups->RefreshDetail(sub);
    if (!sub->Active())
        sub->Reopen();
    sub->Append();
    sub->SetParentId(parentId);
    sub->SetName(NewGroupName);
    // Stored, also where that is told after the post: the tree shows the group.
    WriteThen([sub] { sub->Post(); },
              [&] {
                  // The new item takes the parent group's rights without a lookup, and editItem
                  // starts renaming it at once.
                  QTreeWidgetItem *node = addNode(item, NewGroupName, VxAbfragenNode::Group,
                                                  sub->GetId(), NodeOf(item).Rights);
                  tvSelection->setCurrentItem(node);
                  tvSelection->editItem(node);
              });
}

void TFrmVxAbfragen::AddQuery()
{
    QTreeWidgetItem *item = tvSelection->currentItem();
    if (!item || NodeOf(item).Type != VxAbfragenNode::Group || !PositionOn(item))
        return;
    const int groupId = m_groups->GetId();
    // m_queries is the group's query detail that PositionOn just placed.
    m_queries->Append();
    m_queries->SetGroupId(groupId);
    m_queries->SetName(NewQueryName);
    WriteThen([this] { m_queries->Post(); },
              [&] {
                  QTreeWidgetItem *node = addNode(item, NewQueryName, VxAbfragenNode::Query,
                                                  m_queries->GetId(), NodeOf(item).Rights);
                  tvSelection->setCurrentItem(node);
                  tvSelection->editItem(node);
              });
}

void TFrmVxAbfragen::CopyQuery()
{
    QTreeWidgetItem *item = tvSelection->currentItem();
    // Needs a query inside a group and a current query row.
    if (!item || !item->parent() || NodeOf(item).Type != VxAbfragenNode::Query ||
        !PositionOn(item) || m_queries->IsEmpty())
        return;
    // The wait cursor is restored by the guard even when the copy throws.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = MakeCleanupGuard([] { QApplication::restoreOverrideCursor(); });
    // The clone serves as the copy's source, placed on the chosen query; the new item then takes
    // m_queries' name and id as they stand after CopyQuery.
    std::unique_ptr<CDbTable> source = CDbTable::CloneTable(*m_queries, true, false);
    source->Locate(AbfrageId, m_queries->GetId());
    m_queries->CopyQuery(*source);
    QTreeWidgetItem *group = item->parent();
    QTreeWidgetItem *node = addNode(group, m_queries->GetName(), VxAbfragenNode::Query,
                                    m_queries->GetId(), NodeOf(group).Rights);
    tvSelection->setCurrentItem(node);
    tvSelection->editItem(node);
}

void TFrmVxAbfragen::DeleteNode()
{
    QTreeWidgetItem *item = tvSelection->currentItem();
    if (!item || !PositionOn(item))
        return;
    const VxAbfragenNode node = NodeOf(item);
    // A group goes with its sub-groups and every query below them: never without asking.
    const QString question = item->text(0) + QStringLiteral(" - Datensatz löschen?");
    // The set question is asked if there is one, else a Yes/No box whose default is No.
    const bool yes = DeleteQuestion() ? DeleteQuestion()(this, question)
                                      : QMessageBox::question(this, windowTitle(), question,
                                                              QMessageBox::Yes | QMessageBox::No,
                                                              QMessageBox::No) == QMessageBox::Yes;
    if (!yes)
        return;
    if (node.Type == VxAbfragenNode::Group)
        m_groups->Delete();
    else
        m_queries->Delete();
    // The tree item goes only after its row is deleted.
    removeNode(item);
}

void TFrmVxAbfragen::removeNode(QTreeWidgetItem *item)
{
    QTreeWidgetItem *parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : tvSelection->indexOfTopLevelItem(item);
    const int count = parent ? parent->childCount() : tvSelection->topLevelItemCount();
    auto sibling = [&](int i) { return parent ? parent->child(i) : tvSelection->topLevelItem(i); };
    QTreeWidgetItem *next = nullptr;
    // The next current item is the parent when the item has no siblings, else the previous
    // sibling, else the next one; deleting the first of three selects the new first, the former
    // second.
    if (count == 1)
        next = parent;
    else if (index > 0)
        next = sibling(index - 1);
    else
        next = sibling(index + 1);
    // The cut mark is dropped when it is the removed item or one of its direct children.
    if (m_cutNode && (m_cutNode == item || item->indexOfChild(m_cutNode) >= 0))
        m_cutNode = nullptr;
    // Signals are muted so the deletion's change of current item isn't handled before next is set.
    m_filling = true;
    delete item;
    m_filling = false;
    if (next) {
        tvSelection->setCurrentItem(next);
        selectionChanged();
    }
}

void TFrmVxAbfragen::RenameNode()
{
    if (QTreeWidgetItem *item = tvSelection->currentItem())
        tvSelection->editItem(item);
}

void TFrmVxAbfragen::itemEdited(QTreeWidgetItem *item)
{
    const VxAbfragenNode node = NodeOf(item);
    // Without edit rights, or for a protected node, the stored name is put back with signals
    // muted.
    if (!(VxAbfragenRules::RightsToFlags(node.Rights) & DbTableAction::Edit) || IsProtected(item) ||
        !PositionOn(item)) {
        // Not allowed: the node shows the stored name again.
        m_filling = true;
        item->setText(0, node.Type == VxAbfragenNode::Group ? m_groups->GetName()
                                                            : m_queries->GetName());
        m_filling = false;
        return;
    }
    // The new name is written to the row at once.
    if (node.Type == VxAbfragenNode::Group) {
        m_groups->Edit();
        m_groups->SetName(item->text(0));
        m_groups->Post();
    } else {
        m_queries->Edit();
        m_queries->SetName(item->text(0));
        m_queries->Post();
    }
}

void TFrmVxAbfragen::CutNode()
{
    // Cutting only marks the item; nothing moves until PasteNode.
    m_cutNode = tvSelection->currentItem();
}

void TFrmVxAbfragen::PasteNode()
{
    QTreeWidgetItem *target = tvSelection->currentItem();
    QTreeWidgetItem *node = m_cutNode;
    // The cut node's rows are placed first, since MoveNode works on m_groups or m_queries.
    if (!node || !PositionOn(node))
        return;
    MoveNode(node, target);
    m_cutNode = nullptr;
}

bool TFrmVxAbfragen::MoveNode(QTreeWidgetItem *node, QTreeWidgetItem *target)
{
    // Refused: a missing item, a target that isn't a group, a move into the current parent, and
    // (in the loop below) a group moved into itself or below itself.
    if (!node || !target || node->parent() == target ||
        NodeOf(target).Type != VxAbfragenNode::Group)
        return false;
    for (QTreeWidgetItem *p = target; p; p = p->parent())
        if (p == node)
            return false; // inside the moved group
    if (!PositionOn(node))
        throw VxError(NodeNotFoundText);
    const VxAbfragenNode moved = NodeOf(node);
    const int targetId = NodeOf(target).Id;
    // The data set holding the moved row: a group gets a new parent id, a query a new group id.
    CDbTable *table = moved.Type == VxAbfragenNode::Group ? static_cast<CDbTable *>(m_groups)
                                                          : static_cast<CDbTable *>(m_queries);
    // Stored, also where that is told after the post: the tree shows the node where it is.
    WriteThen(
        [&] {
            table->Edit();
            if (moved.Type == VxAbfragenNode::Group)
                m_groups->SetParentId(targetId);
            else
                m_queries->SetGroupId(targetId);
            table->Post();
        },
        [&] {
            // After the post the tree item moves with its children under the target while signals
            // are muted, and the target's detail sets are reopened so they hold the moved row.
            table->Reopen();
            m_filling = true;
            QTreeWidgetItem *parent = node->parent();
            if (parent)
                parent->removeChild(node);
            else
                tvSelection->takeTopLevelItem(tvSelection->indexOfTopLevelItem(node));
            target->addChild(node);
            m_filling = false;
            if (PositionOn(target)) {
                VxAbfrageGrp *sub = m_groups->GetSubGroups();
                sub->Reopen();
                m_queries->Reopen();
            }
            tvSelection->setCurrentItem(node);
            selectionChanged();
        });
    return true;
}

bool TFrmVxAbfragen::CanDrag(QTreeWidgetItem *item)
{
    return item && (VxAbfragenRules::RightsToFlags(NodeOf(item).Rights) & DbTableAction::Edit) &&
           !IsProtected(item);
}

bool TFrmVxAbfragen::CanDrop(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    return dragged && target && target != dragged && NodeOf(target).Type == VxAbfragenNode::Group &&
           (VxAbfragenRules::RightsToFlags(NodeOf(target).Rights) & DbTableAction::Insert);
}

bool TFrmVxAbfragen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvSelection->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            QTreeWidgetItem *item = tvSelection->itemAt(mouse->position().toPoint());
            // A drag can only start with the left button on the item that is already current; the
            // press position is kept for the distance check.
            m_pressItem =
                mouse->button() == Qt::LeftButton && item && item == tvSelection->currentItem()
                    ? item
                    : nullptr;
            m_pressPos = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease && m_pressItem) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            QTreeWidgetItem *dragged = m_pressItem;
            m_pressItem = nullptr;
            const QPoint pos = mouse->position().toPoint();
            // A release at least DragDistance away in Manhattan length counts as a drop and is
            // consumed even when the move is refused.
            if ((pos - m_pressPos).manhattanLength() >= DragDistance) {
                QTreeWidgetItem *target = tvSelection->itemAt(pos);
                RunGuarded(this, [&] {
                    if (CanDrag(dragged) && CanDrop(dragged, target))
                        MoveNode(dragged, target);
                });
                return true;
            }
        }
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmVxAbfragen::enableControls()
{
    // free means that no definition form and no result form is open.
    const bool free = !m_definitionForm && !m_resultForm;
    tvSelection->setEnabled(free);
    cmdAbfrageAusf->setEnabled(free);
    if (!free)
        cmdAbfrageDef->setEnabled(false);
    else if (tvSelection->currentItem())
        selectionChanged();
}

void TFrmVxAbfragen::DefineQuery()
{
    QTreeWidgetItem *item = tvSelection->currentItem();
    // Only one definition form at a time.
    if (m_definitionForm || !item || NodeOf(item).Type != VxAbfragenNode::Query)
        return;
    if (!PositionOn(item))
        throw VxError(NodeNotFoundText);
    // Edits of a model read only in part would be dropped when the row is saved.
    m_queries->CheckDefinitionReadable();
    TFrmBase *form = OpenFormByClassName(TFrmVxAbfrageDef::FormClass);
    auto *definition = qobject_cast<TFrmVxAbfrageDef *>(form);
    if (!definition)
        return;
    m_definitionForm = definition;
    // The query row is placed in edit after the form is given it.
    definition->SetQuery(m_queries);
    m_queries->Edit();
    enableControls();
}

void TFrmVxAbfragen::RunQuery()
{
    QTreeWidgetItem *item = tvSelection->currentItem();
    if (!item || NodeOf(item).Type != VxAbfragenNode::Query || m_resultForm || m_definitionForm)
        return;
    if (!PositionOn(item))
        throw VxError(NodeNotFoundText);
    // The result's reads open no data set of this form, whose opening would show the hour-glass:
    // from home a query over all persons waits seconds for the server. Not over the conditions'
    // dialog, where the user types.
    {
        // The hour-glass covers only PrepareResult and ends before the conditions dialog.
        const CHourGlass wait;
        m_queries->PrepareResult();
    }
    VxAbfrageRsltMgr &result = m_queries->Manager().ResultManager();
    if (result.HasRunTimeConditions()) {
        // The dialog lives on the stack; Finish posts or cancels the search row, and any answer
        // but Accepted stops the run.
        TFrmVxAbfrageSuche conditions(MainForm() ? MainForm() : this, &result);
        const int answer = TFrmVxAbfrageErgebnis::RunDialog(conditions);
        conditions.Finish(answer);
        if (answer != TFrmModalDialog::Accepted)
            return;
    }
    const CHourGlass wait;
    // The run takes the user restriction and the user's id.
    m_queries->RunResult(m_restrict, GetAppManager()->GetUserId());
    auto *form = qobject_cast<TFrmVxAbfrageErgebnis *>(
        OpenFormByClassName(TFrmVxAbfrageErgebnis::FormClass));
    if (!form)
        return;
    // Remembered so the controls stay disabled until the result form closes.
    m_resultForm = form;
    // The title before the result: a title builds the grid over the result the form holds (a
    // query run again in its form, whose result the next call finds unchanged), so that a new
    // result's rows, 50,000 for all persons, are taken into the grid once and not twice.
    form->SetTitle(m_queries->GetName());
    form->SetResult(result.ResultTable());
    Variant sums;
    m_queries->Manager().Attributes().GetSummaryAttrNames(sums);
    form->SetSummaryColumns(sums);
    form->SetPersonIdAttribute(m_queries->GetViewPersonColumn());
    enableControls();
}

void TFrmVxAbfragen::ChildFormClosed(TFrmBase *child, int reason)
{
    TFrmBase::ChildFormClosed(child, reason);
    // Closing any other child form changes nothing here.
    if (!child || (child != m_definitionForm && child != m_resultForm))
        return;
    if (child == m_definitionForm)
        m_definitionForm = nullptr;
    if (child == m_resultForm)
        m_resultForm = nullptr;
    if (!m_destroying)
        enableControls();
}
