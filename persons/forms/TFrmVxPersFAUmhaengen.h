#pragma once

#include "TFrmBase.h"
#include "Variant.h"

#include <QHash>

#include <QList>
#include <QModelIndex>
#include <QStringList>

class CDbTable;
class CCaptionPanel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

// "Finanzdaten umhängen": two persons side by side, each as a tree of the person, the groups of
// its financial records (accounts, contracts, notes, follow-ups) and the records; one record,
// a group or everything of a person moves to the other person with the arrow buttons. A move
// writes the other person's key into the record's person column and posts it through the
// record's own table class, so the class's rules apply (an account marks the income-tax years
// of both owners; the holdings, loans and transactions on an account go with it). A record
// that its class refuses (an archived one, a failed check) stays; the others still move, and
// the records not moved are listed afterwards.
//
// A group whose table class is not registered (the kinds of later modules), or whose plain
// table is not in the database, is left out of the trees until it is.
class TFrmVxPersFAUmhaengen : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersFAUmhaengen");
    static inline const QString NotMovedText =
        QStringLiteral("Folgende Datensätze wurden nicht umgehängt:");

    enum NodeKind : int { PersonNode = 0, GroupNode = 1, RecordNode = 2 };
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int GroupRole = Qt::UserRole + 2;
    static constexpr int KeyRole = Qt::UserRole + 3;

    // One group of records: its data source suffix, caption, table class (empty: a plain
    // table), table, key and person column, calculated name columns and the tree's columns.
    struct Group
    {
        QString suffix;
        QString caption;
        QString className;
        QString tableName;
        QString keyColumn;
        QString personColumn;
        QList<std::pair<QString, int>> calcColumns;
        QList<std::pair<QString, QString>> columns; // caption, field
    };
    static const QList<Group> &Groups();

    explicit TFrmVxPersFAUmhaengen(QWidget *owner = nullptr);
    ~TFrmVxPersFAUmhaengen() override;

    CDbTable *PersonTable(int side) const;
    // The detail table of the group (by suffix) on the side; none when the group is left out.
    CDbTable *GroupTable(int side, const QString &suffix) const;
    // The groups shown, by suffix, in their order.
    QStringList ShownGroups() const;
    QTreeView *Tree(int side) const;
    QStandardItemModel *Model(int side) const;
    // The tree's node of the person, of a group (by caption) and of a record (by key).
    QModelIndex PersonIndex(int side) const;
    QModelIndex GroupIndex(int side, const QString &caption) const;
    QModelIndex RecordIndex(int side, const QString &caption, const Variant &key) const;
    // The records named in the last move's message ("caption: text").
    const QStringList &NotMoved() const { return m_notMoved; }
    // Name look-ups run for the calculated columns since the form was created.
    int LookupQueries() const { return m_lookupQueries; }

    // Shows the person on the side, as choosing it in the search does.
    void ShowPerson(int side, int personId);
    // Makes the node the side's current one and updates the buttons.
    void FocusNode(int side, const QModelIndex &index);

    CCaptionPanel *pnlCaption = nullptr;
    QPushButton *cmdChoosePers1 = nullptr;
    QPushButton *cmdChoosePers2 = nullptr;
    QPushButton *cmdRefreshPers1 = nullptr;
    QPushButton *cmdRefreshPers2 = nullptr;
    QTreeView *grdPers1 = nullptr;
    QTreeView *grdPers2 = nullptr;
    QPushButton *cmdPers1ToPers2 = nullptr;
    QPushButton *cmdPers2ToPers1 = nullptr;
    QPushButton *cmdAllPers1ToPers2 = nullptr;
    QPushButton *cmdAllPers2ToPers1 = nullptr;

    // The published handlers.
    void cmdChoosePersClick(int side);
    void cmdRefreshPersClick(int side);
    void BeforeFocusNode(int side, const QModelIndex &index);
    void UpdateButtons();
    // ">" / "<" (from side 1 / 2) and ">>" / "<<".
    void MoveOne(int fromSide);
    void MoveAllFrom(int fromSide);

    void CalcFields(CClientDataSet &dataSet) override;

private:
    struct SideGroup
    {
        const Group *group = nullptr;
        CDbTable *table = nullptr;
    };
    struct Side
    {
        CDbTable *person = nullptr;
        QList<SideGroup> groups;
        QStandardItemModel *model = nullptr;
    };

    void BuildPersonSide(int side);
    void ReloadSide(int side);
    void RefreshTree(int side);
    bool HasMovableRecords(const QStandardItem *item) const;
    // Moves one record node; false, with the record listed, when its class refused.
    bool MoveNode(int fromSide, const QStandardItem *item);
    void MoveAll(int fromSide, const QStandardItem *item);
    void ShowNotMoved();
    bool SideHasPerson(int side) const;
    QString LookupName(const QString &table, const QString &keyColumn, const QString &result,
                       const Variant &key);

    Side m_sides[2];
    QStringList m_notMoved;
    struct ResolvedLookup
    {
        const void *lookup; // the name column's description
        int target;
        int source;
    };
    const QList<ResolvedLookup> &resolvedLookups(const CDbTable &table);

    // Names by look-up table and result column, then by key: one query per distinct key.
    QHash<QString, QHash<QString, QString>> m_names;
    QHash<const CDbTable *, QList<ResolvedLookup>> m_resolved;
    int m_lookupQueries = 0;
};
