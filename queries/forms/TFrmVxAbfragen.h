#pragma once

#include "TFrmBase.h"

#include <QPointer>

#include <functional>
#include <memory>

class CDbEdit;
class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class VxAbfrage;
class VxAbfrageGrp;

// What a node of the queries tree stands for: its text is "type;id;rights" (1 group, 2 query;
// the row's key; the right bits read 2, write 4, delete 8, archive 16).
struct VxAbfragenNode
{
    enum : int { Group = 1, Query = 2 };
    int Type = 0;
    int Id = 0;
    int Rights = 0;

    QString Text() const;
    // Zero fields for a text that is not three numbers.
    static VxAbfragenNode Parse(const QString &text);
};

// The pure rules of the queries tree.
namespace VxAbfragenRules {

// The rights a node inherits at the top: read always, write when the flags allow inserting
// and editing, delete and archive when they allow them.
int DefaultRights(quint8 formFlags);
// The action flags (DbTableAction) a node's rights allow.
quint8 RightsToFlags(int rights);

enum MenuItem : int {
    AddGroup,
    RenameGroup,
    DeleteGroup,
    AddQuery,
    RenameQuery,
    DeleteQuery,
    CopyQuery,
    Cut,
    Paste,
    MenuItemCount,
};
// The menu's captions in MenuItem order.
QStringList MenuCaptions();

struct MenuContext
{
    bool HasNode = false;
    int Type = 0;     // VxAbfragenNode::Group or Query
    quint8 Flags = 0; // the node's action flags
    bool Protected = false;
    bool RootGroup = false;
    bool CutExists = false; // a node was cut
    bool SelectedIsCut = false;
};
struct MenuState
{
    bool Visible = false;
    bool Enabled = false;
    bool operator==(const MenuState &) const = default;
};
QList<MenuState> MenuStates(const MenuContext &context);

} // namespace VxAbfragenRules

// "Abfragen": the query groups and queries as a tree. Groups and queries are added, renamed,
// copied, deleted (after a question), cut and pasted or dragged; single groups and queries are
// protected by rights keys of their own ("TFrmVxAbfragen_Grp_" + id, "TFrmVxAbfragen_Abf_" +
// id; without one a node has its parent's rights), and rows made by users who are no
// employees cannot be renamed, moved, deleted or defined by an employee. "Definieren" opens
// the definition form, "Ausführen" asks the run-time conditions and shows the result form;
// while one of them is open the tree and the buttons wait.
class TFrmVxAbfragen : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxAbfragen");
    static inline const QString NewGroupName = QStringLiteral("Neue Gruppe");
    static inline const QString NewQueryName = QStringLiteral("Neue Abfrage");
    static inline const QString NodeNotFoundText =
        QStringLiteral("Keine Entsprechung des Knotens in der Datenmenge");
    static constexpr int DragDistance = 16;

    explicit TFrmVxAbfragen(QWidget *owner = nullptr);
    ~TFrmVxAbfragen() override;

    QTreeWidget *tvSelection = nullptr;
    QMenu *mnuTree = nullptr;
    QPushButton *cmdAbfrageAusf = nullptr;
    QPushButton *cmdAbfrageDef = nullptr;
    QGroupBox *grpGruppe = nullptr;
    QGroupBox *grpAbfrage = nullptr;
    QList<QAction *> MenuActions() const { return m_actions; }

    VxAbfrageGrp *RootGroups() const { return m_root.get(); }
    VxAbfrageGrp *CurrentGroups() const { return m_groups; }
    VxAbfrage *CurrentQueries() const { return m_queries; }
    TFrmBase *DefinitionForm() const { return m_definitionForm.data(); }
    TFrmBase *ResultForm() const { return m_resultForm.data(); }
    bool RestrictToUser() const { return m_restrict; }

    static VxAbfragenNode NodeOf(const QTreeWidgetItem *item);
    // Positions the tables on the node; false when its row is not found.
    bool PositionOn(QTreeWidgetItem *item);
    // Whether the node's row was made by a user who is no employee while the current user is.
    bool IsProtected(QTreeWidgetItem *item);
    // Recomputes the pop-up menu for the selected node.
    void UpdateMenu();

    // The menu actions and the buttons.
    void AddGroup();
    void AddQuery();
    void CopyQuery();
    void DeleteNode();
    void RenameNode();
    void CutNode();
    void PasteNode();
    void DefineQuery();
    void RunQuery();
    // Moves the node under the target group node by the move rules; false when nothing moved.
    bool MoveNode(QTreeWidgetItem *node, QTreeWidgetItem *target);
    // Whether the node may be dragged, and dropped on the target.
    bool CanDrag(QTreeWidgetItem *item);
    bool CanDrop(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

    void ChildFormClosed(TFrmBase *child, int reason) override;
    void RightsApplied(bool applied) override;
    // Builds the tree anew from the groups and queries with the form's rights.
    void BuildTree();

    // Tests: the question before a delete, the wait for the conditions form. None restores the
    // real ones; each returns the previous one.
    using Question = std::function<bool(QWidget *parent, const QString &text)>;
    static Question SetQuestion(Question question);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTree(QTreeWidgetItem *parent, VxAbfrageGrp &groups, int rights);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &name, int type, int id,
                             int rights);
    void selectionChanged();
    void itemEdited(QTreeWidgetItem *item);
    void removeNode(QTreeWidgetItem *item);
    void enableControls();
    VxAbfrageGrp *groupsAt(int level);
    static int LevelOf(const QTreeWidgetItem *item);

    std::unique_ptr<VxAbfrageGrp> m_root;
    VxAbfrageGrp *m_groups = nullptr;
    VxAbfrage *m_queries = nullptr;
    QPointer<TFrmBase> m_definitionForm;
    QPointer<TFrmBase> m_resultForm;
    QTreeWidgetItem *m_cutNode = nullptr;
    bool m_restrict = false;
    int m_defaultRights = 0;
    bool m_filling = false;
    bool m_destroying = false;
    QList<QAction *> m_actions;
    CDataSource *srcGruppe = nullptr;
    CDataSource *srcAbfrage = nullptr;
    CDbEdit *edtGruppe = nullptr;
    CDbEdit *edtAbfrage = nullptr;
    QPoint m_pressPos;
    QTreeWidgetItem *m_pressItem = nullptr;
};
