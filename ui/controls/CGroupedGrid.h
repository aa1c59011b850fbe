#pragma once

#include "Money.h"
#include "Variant.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CClientDataSet;
class CField;
struct CPrintGrid;
struct CPrintGridLevel;
enum class CPrintWidths;

enum class CGridAlign : quint8 { Left = 0, Right = 1, Center = 2 };

// One column of a grid level: the field it shows and how. A column with a number format is a
// number column (exports write numbers, footers add up).
struct CGridColumn
{
    QString name; // the component name kept in saved layouts
    QString fieldName;
    QString caption;
    int width = 100;
    CGridAlign align = CGridAlign::Left;
    bool visible = true;
    int colIndex = -1;   // position among the level's columns (set when added)
    int groupIndex = -1; // grouped by this column at that depth; -1 not grouped
    int sortIndex = -1;  // sorted by this column at that rank; -1 not sorted
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QString format;           // display format of numbers ("#,##0.00"); empty: none
    bool footerSum = false;   // the level's footer shows the column's sum
    bool footerCount = false; // with footerSum: the number of values instead of their sum
    QString footerFormat;     // format of that sum; empty: the fallback of the reader
};

// One level of a grid: the rows of one data set with their columns. A detail level names its
// master level and the key pair that links a detail row to its master row; a key of several
// fields names them separated by ";" on both sides, paired by position.
struct CGridLevel
{
    QString name;
    QString caption;
    int master = -1;
    QString keyField;       // in this level's rows
    QString masterKeyField; // in the master level's rows
    bool footer = false;
    QList<CGridColumn> columns;
};

enum class CGridNodeKind : quint8 {
    Root,
    Data,  // a row of a level; its children are Level nodes of its detail levels
    Group, // a group of rows of a level; its children are groups or rows
    Level, // stands for a detail level under a master row; its children are groups or rows
};

struct CGridNode;

// A child of a node. The grid keeps all nodes of its tree in one store of its own; a node's
// children only point into it.
class CGridNodeRef
{
public:
    explicit CGridNodeRef(CGridNode *node) : m_node(node) {}
    CGridNode *get() const { return m_node; }
    CGridNode *operator->() const { return m_node; }
    CGridNode &operator*() const { return *m_node; }

private:
    CGridNode *m_node;
};

struct CGridNode
{
    CGridNodeKind kind = CGridNodeKind::Root;
    int level = 0;
    int row = -1;          // Data: the row of the level
    int column = -1;       // Group: the column grouped by
    int indexInParent = 0; // the position among the parent's children
    Variant value;         // Group: the common value
    CGridNode *parent = nullptr;
    std::vector<CGridNodeRef> children;

    bool HasChildren() const { return !children.empty(); }
    int IndexInParent() const { return indexInParent; }
};

// A grouped tree of rows in levels, as a result grid of an evaluation shows it, without any
// painting: levels linked by key, each with named columns (field, caption, width, alignment,
// visibility, column, group and sort index and order, format, footer sum). Rebuild groups and
// sorts the rows into nodes: Data nodes for rows, Group nodes per group value and Level nodes
// for the detail levels of a master row. Export, print and charts walk these nodes, so a form
// that is never shown gives the same output as a shown one.
//
// Rows are copied in (SetRows, LoadRows): a later change of the data set needs LoadRows and
// Rebuild again. The tree is also an item model (one tree row per node; the columns are the
// visible columns of the node's level) for CGroupedGridView and the print document.
class CGroupedGrid : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int NodeKindRole = Qt::UserRole + 0x7E1;  // CPrintDocument::RowKindRole
    static constexpr int GroupTextRole = Qt::UserRole + 0x7E2; // CPrintDocument::GroupTextRole
    static constexpr int RawValueRole = Qt::UserRole;

    explicit CGroupedGrid(QObject *parent = nullptr);
    ~CGroupedGrid() override;

    // --- levels and columns ---
    int AddLevel(const QString &name, const QString &caption, int master = -1,
                 const QString &keyField = QString(), const QString &masterKeyField = QString());
    int LevelCount() const { return int(m_levels.size()); }
    const CGridLevel &Level(int level) const { return m_levels[level].def; }
    int FindLevel(const QString &name) const;
    void SetLevelFooter(int level, bool on) { m_levels[level].def.footer = on; }
    // Appends a column; its colIndex is its position. Returns its index in the level.
    int AddColumn(int level, const CGridColumn &column);
    int FindColumn(int level, const QString &name) const;
    int ColumnOfField(int level, const QString &fieldName) const;
    // The visible columns in display order (column indexes of the level).
    QList<int> VisibleColumns(int level) const;
    // The sum of the widths of the level's visible columns.
    int VisibleColumnsWidth(int level) const;
    // The grouped columns by group index.
    QList<int> GroupColumns(int level) const;

    // Changes that regroup or resort rebuild the tree.
    void SetColumnVisible(int level, int column, bool on);
    void SetColumnWidth(int level, int column, int width);
    void SetColumnCaption(int level, int column, const QString &caption);
    // The column's footer: its sum (or with count the number of its values) in the format.
    void SetColumnFooter(int level, int column, bool sum, const QString &format = QString(),
                         bool count = false);
    // Moves the column to that display position among all columns of the level.
    void MoveColumn(int level, int column, int position);
    // Groups by the column at that depth (-1 ungroups); other grouped columns keep their order.
    void SetGroupIndex(int level, int column, int groupIndex);
    // Sorts by this column alone.
    void SortBy(int level, int column, Qt::SortOrder order);
    void ClearSort(int level);

    // --- rows ---
    // The values of the level's rows, one entry per field of `fields` in each row.
    void SetRows(int level, const QStringList &fields, std::vector<std::vector<Variant>> rows);
    // The visible rows of the data set (its fields give display texts and number formats).
    void LoadRows(int level, const CClientDataSet &dataSet);
    void ClearRows();
    int RowCount(int level) const { return m_levels[level].rowCount; }
    Variant RowValue(int level, int row, const QString &fieldName) const;

    // --- the tree ---
    void Rebuild();
    const CGridNode *Root() const { return m_root.get(); }
    Variant Value(const CGridNode &node, int column) const;
    QString DisplayText(const CGridNode &node, int column) const;
    // The first visible column's text of a group: the group value as text.
    QString GroupText(const CGridNode &node) const;
    bool IsNumberColumn(int level, int column) const;
    // The display format of the column's field (loaded from a data set); empty without one.
    QString FieldDisplayFormat(int level, int column) const;
    // The sum of the column over the data rows of the level below the node (through groups
    // and master rows).
    Money Summary(const CGridNode &parent, int level, int column) const;
    int DataNodeCount() const { return m_dataNodes; }
    // The footer text of a column as the grid shows it: the sum over the level's rows below the
    // node in the column's footer format ("#,##0.00" without one); empty without footer sum.
    QString FooterText(const CGridNode &parent, int level, int column) const;

    // --- print (CPrintDocument::AddGrid, AddTreeList) ---
    // The level's visible columns in display order: caption, alignment, width, footer sum;
    // each reads the model column of its display position.
    CPrintGridLevel PrintLevel(int level) const;
    // This grid as the walks read it: every level, the kinds and levels of the nodes, the
    // sums and footer texts of the grid itself.
    CPrintGrid PrintGrid(CPrintWidths widths) const;

    // --- saved layout ("XMLDEF") ---
    QString SaveLayout() const;
    // Applies a saved layout: unknown levels and columns are skipped, a column with a value
    // that is not a number keeps its settings. False with the reason for a text that does not
    // parse (nothing is changed).
    bool LoadLayout(const QString &xml, QString *error = nullptr);

    // --- item model ---
    const CGridNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const CGridNode *node, int column = 0) const;
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct LevelData
    {
        CGridLevel def;
        QStringList fields;
        QHash<QString, int> fieldSlot; // lower-case field name -> slot
        std::vector<Variant> values;   // row-major
        int rowCount = 0;
        QPointer<const CClientDataSet> dataSet;
        std::vector<const CField *> slotFields; // per slot; may be null
        // Derived from the columns, rebuilt when they change.
        mutable bool cacheValid = false;
        mutable std::vector<int> columnSlot; // per column: its field's slot or -1
        mutable QList<int> visible;
        // Per slot a grouped or sorted column reads, set by Rebuild: the values' order as
        // numbers, or empty where the values are compared one by one (see OrderKeys).
        std::vector<std::pair<int, std::vector<qint64>>> orderKeys;
        int builtRows = -1; // the rows of a top level when the tree was built
    };
    const LevelData &Cached(int level) const;
    void Invalidate(int level) { m_levels[size_t(level)].cacheValid = false; }

    int Slot(int level, const QString &fieldName) const;
    // The slots of a key's fields; none when a field is missing.
    std::vector<int> KeySlots(int level, const QString &keyFields) const;
    QString KeyOf(int level, int row, const std::vector<int> &keySlots) const;
    const Variant &At(int level, int row, int slot) const;
    // Value without a copy.
    const Variant &ValueOf(const CGridNode &node, int column) const;
    std::vector<qint64> OrderKeys(int level, int slot) const;
    const qint64 *OrderKeysOf(int level, int slot) const;
    CGridNode *NewNode(CGridNodeKind kind, int level, CGridNode *parent);
    void BuildRows(CGridNode *parent, int level, std::vector<int> &rows);
    void BuildGroups(CGridNode *parent, int level, const QList<int> &groups, int depth,
                     std::vector<int>::iterator begin, std::vector<int>::iterator end);
    void NormaliseColIndexes(int level);
    void NormaliseGroupIndexes(int level);
    void SumInto(const CGridNode &node, int level, int slot, bool count, Money &sum) const;

    std::vector<LevelData> m_levels;
    std::unique_ptr<CGridNode> m_root;
    // The nodes below the root, in blocks that keep their place; a rebuild empties them and
    // fills them again in the order the tree is walked.
    std::vector<std::vector<CGridNode>> m_nodeBlocks;
    size_t m_nodeBlock = 0;                                      // the block new nodes go into
    std::vector<QHash<QString, std::vector<int>>> m_detailIndex; // per level: master key -> rows
    int m_dataNodes = 0;
};
