#pragma once

#include "CClientDataSet.h"
#include "CColumnFit.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTreeView>

#include <functional>
#include <vector>

// One column of a level of the master view: the field shown and its caption.
struct CMasterViewColumn
{
    QString field;
    QString caption;
};

// A two-level tree over two data sets without copying their rows: the master rows at the top
// (every visible row of the master data set, in its order) and below each the detail rows whose
// detail key equals the master's key (the detail data set holds the details of all masters,
// loaded at once). Each level has its own columns; the header shows the master's captions, a
// detail cell names its column in its tool tip. With detail headings on, the details of a
// master start with a heading row of their own captions, which cannot be focused.
//
// Rows are the data sets' visible rows; a record being inserted is not shown until it is
// posted. A changed row is refreshed in place (the tree keeps its expansion); added, removed or
// reloaded rows rebuild the tree, which the view restores as it was.
class CMasterDetailModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int RawValueRole = Qt::UserRole;

    explicit CMasterDetailModel(QObject *parent = nullptr);

    void SetMaster(CClientDataSet *master, const QString &keyField,
                   const QList<CMasterViewColumn> &columns);
    void SetDetail(CClientDataSet *detail, const QString &masterKeyField,
                   const QString &detailKeyField, const QList<CMasterViewColumn> &columns);
    // A heading row with the detail captions above the details of each master.
    void SetDetailHeadings(bool on);
    bool IsHeading(const QModelIndex &index) const;
    CClientDataSet *Master() const { return m_master.data(); }
    CClientDataSet *Detail() const { return m_detail.data(); }
    const QList<CMasterViewColumn> &Columns(int level) const;

    // 0 master, 1 detail, -1 none (and a heading row).
    int Level(const QModelIndex &index) const;
    // The row (0-based, visible rows) of the index's data set.
    int DataRow(const QModelIndex &index) const;
    QModelIndex MasterIndex(int masterRow, int column = 0) const;
    QModelIndex DetailIndex(int detailRow, int column = 0) const;
    // The master row of a detail row; -1 when it has none.
    int MasterRowOfDetail(int detailRow) const;
    // The key of the row the index stands for (master key or detail key field of its level).
    Variant RowKey(const QModelIndex &index) const;

    // Reads the rows again (a reset).
    void Rebuild();
    // Tells the views that the shown values of the row changed.
    void RefreshRow(const QModelIndex &index);

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // The current row of a level's data set moved (0 master, 1 detail).
    void currentRowMoved(int level);

private:
    struct LevelDef
    {
        QPointer<CClientDataSet> dataSet;
        QList<CMasterViewColumn> columns;
        std::vector<int> fields; // field index per column, -1 when missing
    };
    void Watch(CClientDataSet *dataSet);
    void ResolveFields(LevelDef &level);
    Variant ValueAt(CClientDataSet &dataSet, int row, int field) const;
    void RowChanged(CClientDataSet *dataSet, int row);
    // 1 when the master's details start with a heading row, else 0.
    int headingRows(size_t master) const;
    QVariant headingData(const QModelIndex &index, int role) const;

    QPointer<CClientDataSet> m_master;
    QPointer<CClientDataSet> m_detail;
    QString m_masterKey;
    QString m_detailMasterKey;
    QString m_detailKey;
    LevelDef m_levels[2];
    std::vector<std::vector<int>> m_children; // detail rows per master row
    std::vector<int> m_parentOfDetail;        // master row per detail row, -1 for none
    std::vector<int> m_positionOfDetail;      // position among its master's children
    bool m_rebuildPending = false;
    bool m_detailHeadings = false;
};

// The tree view of a master view. Focusing a row makes its row current in its data set (and
// for a detail row its master row in the master data set); the data sets' cursors move the
// focus back. BeforeFocus may keep the focus where it is; FocusChanged reports every change.
// Ctrl+Del deletes the focused row after the question, when its data set allows it.
class CMasterDetailView : public QTreeView
{
    Q_OBJECT
public:
    static inline const QString DeleteQuestion = QStringLiteral("Datensatz löschen?");

    explicit CMasterDetailView(QWidget *parent = nullptr);

    CMasterDetailModel *Model() const { return m_model; }
    // The level of the focused row: 0 master, 1 detail, -1 none.
    int FocusedLevel() const;
    QModelIndex FocusedRow() const;
    // Focuses a row of the master (level 0) or the detail (level 1) data set.
    void FocusRow(int level, int dataRow);
    // Refreshes the values of the focused row and of its master row, keeping the tree as it is.
    void RefreshFocusedRow();

    std::function<bool(const QModelIndex &node)> BeforeFocus;
    std::function<void(const QModelIndex &previous, const QModelIndex &current)> FocusChanged;

    // As wide as its fitted columns, so that its form makes room for them.
    QSize sizeHint() const override;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The columns fit their content at the first show with rows; reloads keep their widths,
    // the user's included, and widen a column whose new values it would cut.
    void showEvent(QShowEvent *event) override;

private:
    struct NodeKey
    {
        int level = -1;
        Variant key;
    };
    void SaveState();
    void RestoreState();
    // Fits the columns except those the user sized; with growOnly a column only widens.
    void FitColumns(bool growOnly);
    void DataSetMoved(int level);
    void DeleteFocused();

    CMasterDetailModel *m_model;
    CColumnFit *m_columnFit;
    QSet<int> m_userWidths; // columns the user sized
    QList<int> m_widths;    // across a reload
    bool m_shownOnce = false;
    bool m_fitted = false; // fitted while showing rows
    QList<Variant> m_expanded;
    NodeKey m_focused;
    bool m_syncing = false;
};
