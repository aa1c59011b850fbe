#pragma once

#include "CColumnFit.h"
#include "CDataSetModel.h"
#include "CDataSource.h"
#include "COneLineEdit.h"
#include "support/WindowMessages.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <vector>

class QMenu;
class QToolButton;

// The actions a grid's pop-up menu can offer (set bit = ordinal).
enum CDbGrdActionItem : quint8 {
    CDbGrdActionItemAppend,
    CDbGrdActionItemEdit,
    CDbGrdActionItemDelete,
    CDbGrdActionItemArchivate,
    CDbGrdActionItemRestore,
    CDbGrdActionItemConfirm,
    CDbGrdActionItemCancel,
};
using CDbGrdActionItems = quint8;

constexpr CDbGrdActionItems DbGrdActionItemBit(CDbGrdActionItem item)
{
    return CDbGrdActionItems(1u << item);
}

// Append, Edit, Delete, Confirm and Cancel.
constexpr CDbGrdActionItems DefaultDbGrdActionItems = 103;

// The grid's columns over the item model of its data set: by default every visible field;
// after ClearColumns/AddColumn exactly the listed fields with their titles. Maps columns only,
// so the rows stay those of the data set (no copy).
class CDbGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CDbGridModel(CDataSetModel *source, QObject *parent = nullptr);

    CDataSetModel *Source() const { return m_source; }
    bool Customised() const { return m_customised; }
    // Back to one column per visible field.
    void SetDefaultColumns();
    void ClearColumns();
    void AddColumn(const QString &fieldName, const QString &title = QString(),
                   bool readOnly = false);
    QString ColumnFieldName(int column) const;
    CField *FieldOfColumn(int column) const;
    // A read-only column shows its field but never writes it, whatever the field allows.
    bool ColumnReadOnly(int column) const;
    void SetColumnReadOnly(int column, bool on);
    // A column whose numbers take their display format from their own row (given the data set
    // model's row); an empty format leaves the field's own.
    using RowFormat = std::function<QString(int sourceRow)>;
    void SetColumnRowFormat(int column, RowFormat format);
    int ColumnOfField(const QString &fieldName) const;
    void SetEditable(bool on) { m_editable = on; }

    // --- groups ---
    // Groups the rows by the fields, outermost first (visible fields of the data set; they need
    // not be columns): the rows are ordered by the fields' values ascending, each group opens
    // with a heading row "<title>: <value>" spanning the row. The title defaults to the field's
    // display label. No fields: the rows in the data set's order, one grid row per data set row.
    void SetGroupFields(const QStringList &fieldNames, const QStringList &titles = {});
    bool Grouped() const { return !m_groupFields.isEmpty(); }
    // The data set model's row a grid row shows; -1 for a heading row.
    int SourceRow(int row) const;
    // The grid row showing a data set model row; -1 without one.
    int RowOfSource(int sourceRow) const;
    // The depth of a heading row (0 the outermost); -1 for a row of a record.
    int GroupDepth(int row) const;
    bool GroupExpanded(int row) const;
    void SetGroupExpanded(int row, bool on);
    void ExpandAll();
    // Whether a group around the row is collapsed (the row is then hidden).
    bool RowInCollapsedGroup(int row) const;
    // Expands every group around the row.
    void ExpandGroupsOf(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // Groups were collapsed or expanded: the grid hides or shows their rows.
    void groupsExpandedChanged();

private:
    struct Column
    {
        QString fieldName;
        QString title;
        int sourceColumn = -1;
        bool readOnly = false;
        RowFormat rowFormat = {};
    };
    void Resolve();
    void LabelField(const Column &column) const;
    QModelIndex SourceIndex(const QModelIndex &index) const;
    // A grid row while grouped: a heading (depth >= 0) or a record's row.
    struct GroupRow
    {
        int sourceRow = -1;
        int depth = -1;
        int parent = -1; // the heading row of the innermost group around it
        QString path;    // a heading's group values from the outermost, its identity
        QString text;
    };
    QString GroupPath(int sourceRow, int depth) const;
    QVariant GroupValue(int sourceRow, int depth, int role) const;
    void Regroup();
    // Rebuilds the groups when a record moved to another group; false when none did.
    bool RegroupWhenMoved(int firstSourceRow, int lastSourceRow);

    CDataSetModel *m_source;
    std::vector<Column> m_columns;
    bool m_customised = false;
    bool m_editable = true;
    QStringList m_groupFields;
    QStringList m_groupTitles;
    std::vector<GroupRow> m_groupRows;
    std::vector<int> m_rowOfSource;
    QSet<QString> m_collapsed; // paths of the collapsed groups, kept across rebuilds
    bool m_resetting = false;  // a change of rows shown as a reset while grouped
};

// The grid's cell editor. On a read-only cell Ctrl+Shift+C makes it writable for the moment
// (to select and copy parts of the text); from then on every key release turns the read-only
// state over, so the editor falls back to read-only after the shortcut. Text typed meanwhile is
// never written into a read-only field. Pasted text is taken as one line (COneLineEdit).
class CDBGridInplaceEdit : public COneLineEdit
{
    Q_OBJECT
public:
    explicit CDBGridInplaceEdit(QWidget *parent = nullptr);
    bool TemporaryWritable() const { return m_temporaryWritable; }
    // Loading a cell's content ends the temporary state.
    void LoadCell(const QString &text, bool readOnly);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool m_temporaryWritable = false;
};

// A table view over the data set of a data source: the view's current row is the data set's
// current record, edits in cells go through the fields, and column widths follow the field
// types and the grid's width. With DBActionAutoPopup it offers the data actions of ActionItems
// in its own pop-up menu (and on their shortcuts while it has the focus); its "Speichern" saves
// the row and then the record of the form the rows belong to (DbFormRecord), as the tool bar's
// save does. A new record becomes the current row from its first writable cell. Ctrl+Del
// deletes the current record, or the marked rows together, after a confirmation. In a grid of
// detail rows (DbFormRecord), Down on the last row leaves it as a move to another row does (the
// row is posted into the form's record, which stays unsaved) and appends the next new row; "Neu"
// (Ctrl+N, the menu) on a row still being edited leaves it the same way and starts the next new
// row as on a posted one.
class CQueuedMoves;

class CDbGrid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(CDataSource *dataSource READ DataSource WRITE SetDataSource)
public:
    static inline const QString DeleteQuestion = QStringLiteral("Datensatz löschen?");
    static inline const QString DeleteMarkedQuestion =
        QStringLiteral("Alle markierten Datensätze löschen?");
    static inline const QString ArchiveQuestion = QStringLiteral("Datensatz archivieren?");

    explicit CDbGrid(QWidget *parent = nullptr);
    ~CDbGrid() override;

    CDataSource *DataSource() const { return m_source.data(); }
    void SetDataSource(CDataSource *source);
    CClientDataSet *DataSet() const;
    CDataSetModel *DataModel() const { return m_dataModel; }
    CDbGridModel *GridModel() const { return m_gridModel; }

    bool DBActionAutoPopup() const { return m_autoPopup; }
    void SetDBActionAutoPopup(bool on);
    bool AdjustColumnsOnResize() const { return m_adjustColumns; }
    void SetAdjustColumnsOnResize(bool on) { m_adjustColumns = on; }
    // The visible columns always fit the grid's width (a grid of a fixed-size form): where
    // their widths add up to more, the widest are narrowed to one common width, their values
    // cut, so that no column lies out of view beside a long value.
    bool ColumnsWithinWidth() const { return m_columnsWithinWidth; }
    void SetColumnsWithinWidth(bool on);
    CDbGrdActionItems ActionItems() const { return m_actionItems; }
    void SetActionItems(CDbGrdActionItems items);

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    // Several rows can be marked (Ctrl and Shift with the mouse or the keys).
    bool MultiSelect() const;
    void SetMultiSelect(bool on);
    // The whole row is selected instead of one cell.
    bool RowSelect() const { return selectionBehavior() == QAbstractItemView::SelectRows; }
    void SetRowSelect(bool on);
    // Kept for designs that switch it off; deleting is confirmed either way.
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool on) { m_confirmDelete = on; }

    // --- columns ---
    void ClearColumns();
    void AddColumn(const QString &fieldName, const QString &title = QString(),
                   bool readOnly = false);
    bool ColumnReadOnly(int column) const { return m_gridModel->ColumnReadOnly(column); }
    void SetColumnReadOnly(int column, bool on) { m_gridModel->SetColumnReadOnly(column, on); }
    void SetColumnRowFormat(int column, CDbGridModel::RowFormat format)
    {
        m_gridModel->SetColumnRowFormat(column, std::move(format));
    }
    // Whether the cell takes input now: grid, column and field are writable.
    bool CellWritable(int column) const;
    bool ColumnsCustomised() const { return m_gridModel->Customised(); }
    void SetDefaultColumns();
    int ColumnCount() const { return m_gridModel->columnCount(); }
    QString ColumnFieldName(int column) const { return m_gridModel->ColumnFieldName(column); }
    static int DefaultColumnWidth(CFieldType type);
    // Each column as wide as its title plus 4, or the width of its field type when that is
    // larger and useTypeWidths is set.
    void AutoSizeColumns(bool useTypeWidths);
    // Fits the visible columns to their content (CColumnFit), except a column whose width the
    // user set. Done once by itself when the grid is first shown with rows; reloads keep the
    // widths after that, widening a column only where new or changed rows need more.
    void FitColumnsToContent();
    bool ColumnWidthSetByUser(int column) const;
    // The width that shows the column's heading and the values in view whole.
    int ContentWidth(int column) const;
    // Scales the visible columns by the change of the grid's width since it was remembered,
    // never below the width that fits a column's values.
    void ScaleColumnsToWidth();
    void RememberWidth();
    int RememberedWidth() const { return m_rememberedWidth; }
    // The width inside the frame.
    int ClientWidth() const;
    // As wide as its fitted columns, so that its form makes room for them.
    QSize sizeHint() const override;

    // --- groups (CDbGridModel::SetGroupFields) ---
    // Heading rows can be collapsed and expanded by a click on them or with Left and Right;
    // the current record's groups open when the data set moves to it.
    void SetGroupFields(const QStringList &fieldNames, const QStringList &titles = {});
    bool Grouped() const { return m_gridModel->Grouped(); }
    bool IsGroupRow(int row) const { return m_gridModel->GroupDepth(row) >= 0; }
    bool GroupExpanded(int row) const { return m_gridModel->GroupExpanded(row); }
    void SetGroupExpanded(int row, bool on) { m_gridModel->SetGroupExpanded(row, on); }
    void ExpandAll() { m_gridModel->ExpandAll(); }
    // Makes the first shown row of a record the current one; the data set follows.
    void FocusFirstRow();

    // --- data actions ---
    QMenu *ActionMenu() const { return m_menu; }
    void BuildActionMenu();
    // Enables each menu item as the data set answers for its action.
    void ActionMenuPopup();
    void ActionMenuClick(QAction *item);
    // The rows marked in the grid (empty unless several rows can be marked).
    QList<CBookmark> MarkedRows() const;
    // Deletes the rows as one unit: all of them or, when one fails, none.
    void DeleteRows(const QList<CBookmark> &rows);

    // --- the edit button ("...") of the current cell ---
    // Asked for the current cell's column whenever the current cell, its row or the layout
    // changes: true shows an edit button at the cell's right edge (a picker for the value).
    using EditButtonRule = std::function<bool(int column)>;
    void SetEditButtonRule(EditButtonRule rule);
    QToolButton *EditButton() const { return m_editButton; }
    bool EditButtonShown() const;
    // The rectangle of the cell the button belongs to, in global coordinates (a picker opens
    // there); empty while no button is shown.
    QRect EditButtonCellRect() const;
    // Places or hides the button as the rule says for the current cell.
    void UpdateEditButton();
    // Clicks the button of the current cell when it is shown (also Ctrl+Return); whether it was.
    bool ClickEditButton();

    // --- the open cell editor ---
    // Typing into a cell is input like typing into an edit field: the first change puts the
    // record into edit state, and saving (or any other data action) hands the open editor's
    // input to the field first, whether or not the cell was left.
    // Whether a cell editor is open with input its field has not received yet.
    bool EditorModified() const;
    // Hands the open editor's input to its field and closes the editor. False when the field
    // refused the input: the error is shown and the editor stays open with it.
    bool CommitEditor();
    // Closes the open editor without handing its input over.
    void DiscardEditor();
    // The grids over the data set and the grid holding the focus, each with its open editor:
    // committed (VxAbort when a field refused its input), asked for input, discarded.
    static void CommitEditors(const CClientDataSet *dataSet);
    static bool HasModifiedEditor(const CClientDataSet *dataSet);
    static void DiscardEditors(const CClientDataSet *dataSet);
    // Those grids as they are now: a question about the record takes the focus away from the
    // editor it asks about, which stays open (CFieldBinding::LeftByUser); its answer commits
    // or discards the editors noted before it.
    static QList<QPointer<CDbGrid>> GridsWithEditorFor(const CClientDataSet *dataSet);
    static void CommitEditors(const QList<QPointer<CDbGrid>> &grids);
    static void DiscardEditors(const QList<QPointer<CDbGrid>> &grids);
    // The user changed the text or choice of the open editor.
    void EditorChanged();
    // While one lives, the values its grid's rows take widen no column. The cell editor hands
    // its input over under one as the focus leaves it: that is mostly a click, which picks its
    // cell by where the columns stand, so a column widened for the value would move the cells
    // under the pointer before the click is taken. The columns widen for the row when it is
    // posted or left, or when a later value of it is handed over with a key.
    class WidthsKept
    {
    public:
        explicit WidthsKept(CDbGrid *grid) : m_grid(grid) { ++grid->m_widthsKept; }
        ~WidthsKept()
        {
            if (m_grid)
                --m_grid->m_widthsKept;
        }
        Q_DISABLE_COPY_MOVE(WidthsKept)

    private:
        QPointer<CDbGrid> m_grid;
    };
    // A key pressed in the open editor that the grid claimed for one of its actions: carried
    // out here; false for any other key.
    bool EditorKeyPress(QKeyEvent *event);
    // Moves the user queued faster than the details of the data set can follow them are taken
    // together, the details read once for the row where the cursor stops (CQueuedMoves).
    void SetMovesTakenTogether(bool on);
    // Follows the moves taken together now (the page of the details shown).
    void FollowQueuedMoves();

signals:
    // The edit button of the current cell was clicked.
    void editButtonClick(int column);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // How the grid used a key: not at all, for its action, for the edit action (after which
    // the view opens the cell editor as well).
    enum class KeyUse : quint8 { None, Taken, Edit };
    KeyUse RunOwnKey(const QKeySequence &sequence);
    // Whether Down is the grid's own key now: on the last row of a grid of detail rows.
    bool DownLeavesLastRow() const;
    void LeaveLastRowDownwards();
    // Whether "Neu" leaves the detail row being edited before it starts the new one.
    bool NewLeavesEditedRow() const;
    // Posts the detail row being edited into the form's record, as a move to another row does;
    // false when it stays: a new row nobody typed into, or one refused (its error passes on).
    bool LeaveEditedRow();
    QWidget *OpenEditor() const;
    void CtrlDelete();
    QAction *ActionForKey(const QKeySequence &key) const;
    void SyncCurrentFromDataSet();
    void ShowInsertedRecord();
    // The cell becomes the view's current one without moving the data set.
    void MakeCurrent(int row, int column);
    // Spans the heading rows and hides the rows of collapsed groups.
    void ApplyGroupLayout();
    void ApplyGroupsExpanded();
    void SaveColumnWidths();
    void RestoreColumnWidths();
    // The width inside the frame that shows the fitted columns whole; 0 before the first fit.
    int ColumnsClientWidth() const;
    // After the widths changed by fitting: the form is asked for their room.
    void ColumnsFitted();
    // With ColumnsWithinWidth: narrows the widest visible columns until all fit the width.
    void KeepColumnsWithinWidth();
    // Widens the columns (except those the user sized) whose values need more.
    void WidenColumns(const std::function<int(int column)> &need);
    void ReportError(const QString &message);

    QPointer<CDataSource> m_source;
    CDataSetModel *m_dataModel;
    CDbGridModel *m_gridModel;
    QMenu *m_menu = nullptr;
    bool m_autoPopup = false;
    bool m_adjustColumns = true;
    bool m_columnsWithinWidth = false;
    CDbGrdActionItems m_actionItems = DefaultDbGrdActionItems;
    bool m_readOnly = false;
    bool m_confirmDelete = true;
    int m_rememberedWidth = 0;
    bool m_shownOnce = false;
    bool m_settling = false;
    bool m_fitted = false; // fitted to its content while showing rows
    int m_widthsKept = 0;  // WidthsKept alive
    CColumnFit *m_columnFit = nullptr;
    CQueuedMoves *m_queuedMoves = nullptr;
    QSet<QString> m_userWidths;         // field names (lower case) of the columns the user sized
    QHash<QString, int> m_fittedWidths; // by field name: what the values need
    bool m_syncing = false;
    bool m_scrollQueued = false;       // the view scrolls to the current row with the next events
    bool m_spanned = false;            // heading rows were spanned
    QHash<QString, int> m_savedWidths; // by field name, across reloads
    QStringList m_savedFields;
    EditButtonRule m_editButtonRule;
    QKeySequence m_editorKey; // claimed by the grid while the focus was in the cell editor
    QToolButton *m_editButton = nullptr;
    QSet<QString> m_waitingErrors; // reported, their message not up yet
};

// The delegate that gives the grid its editors: a CDBGridInplaceEdit, or for a writable lookup
// field a drop-down list of the lookup's shown values (an empty entry first, which clears it).
class CDbGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CDbGridDelegate(CDbGrid *grid);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    // The editor leaves room for the cell's edit button.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // A heading row's text spans the row and sets no column's width.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;

private:
    CDbGrid *m_grid;
};
