#include "CDbGrid.h"

#include "CDbToolButton.h"
#include "CField.h"
#include "CFieldBinding.h"
#include "CLookupList.h"
#include "CQueuedMoves.h"
#include "CSqlConnection.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbTable.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

// --- CDbGridModel ---

CDbGridModel::CDbGridModel(CDataSetModel *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // A change of rows the source ends as a reset has begun the grid's reset already.
        if (!std::exchange(m_resetting, false))
            beginResetModel();
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        Resolve();
        Regroup();
        endResetModel();
    });
    // While grouped, a record added or taken away moves the rows of its group and the headings
    // after it: the grid is told of a reset instead.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) {
                m_resetting = Grouped();
                if (m_resetting)
                    beginResetModel();
                else
                    beginInsertRows(QModelIndex(), first, last);
            });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!std::exchange(m_resetting, false)) {
            endInsertRows();
            return;
        }
        Regroup();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                m_resetting = Grouped();
                if (m_resetting)
                    beginResetModel();
                else
                    beginRemoveRows(QModelIndex(), first, last);
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!std::exchange(m_resetting, false)) {
            endRemoveRows();
            return;
        }
        Regroup();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                const int columns = columnCount();
                if (columns <= 0 || !topLeft.isValid() || !bottomRight.isValid())
                    return;
                if (!Grouped()) {
                    emit dataChanged(index(topLeft.row(), 0),
                                     index(bottomRight.row(), columns - 1));
                    return;
                }
                if (RegroupWhenMoved(topLeft.row(), bottomRight.row()))
                    return;
                for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
                    const int row = RowOfSource(r);
                    if (row >= 0)
                        emit dataChanged(index(row, 0), index(row, columns - 1));
                }
            });
    Resolve();
}

void CDbGridModel::Resolve()
{
    if (!m_customised) {
        m_columns.clear();
        for (int c = 0; c < m_source->columnCount(); ++c)
            m_columns.push_back({m_source->FieldOfColumn(c)->FieldName(), QString(), c});
        return;
    }
    for (Column &column : m_columns) {
        column.sourceColumn = m_source->ColumnOfField(column.fieldName);
        LabelField(column);
    }
}

void CDbGridModel::LabelField(const Column &column) const
{
    // A column's title names its field in messages unless a control beside the field does.
    CField *field = m_source->FieldOfColumn(column.sourceColumn);
    if (field && !column.title.isEmpty() && field->ControlLabel().isEmpty())
        field->SetControlLabel(column.title);
}

void CDbGridModel::SetDefaultColumns()
{
    beginResetModel();
    m_customised = false;
    Resolve();
    endResetModel();
}

void CDbGridModel::ClearColumns()
{
    beginResetModel();
    m_customised = true;
    m_columns.clear();
    endResetModel();
}

void CDbGridModel::AddColumn(const QString &fieldName, const QString &title, bool readOnly)
{
    if (!m_customised)
        ClearColumns();
    const int at = int(m_columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.push_back({fieldName, title, m_source->ColumnOfField(fieldName), readOnly});
    LabelField(m_columns.back());
    endInsertColumns();
}

bool CDbGridModel::ColumnReadOnly(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() && m_columns[size_t(column)].readOnly;
}

void CDbGridModel::SetColumnReadOnly(int column, bool on)
{
    if (column >= 0 && size_t(column) < m_columns.size())
        m_columns[size_t(column)].readOnly = on;
}

void CDbGridModel::SetColumnRowFormat(int column, RowFormat format)
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return;
    m_columns[size_t(column)].rowFormat = std::move(format);
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

QString CDbGridModel::ColumnFieldName(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() ? m_columns[size_t(column)].fieldName
                                                            : QString();
}

CField *CDbGridModel::FieldOfColumn(int column) const
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return nullptr;
    return m_source->FieldOfColumn(m_columns[size_t(column)].sourceColumn);
}

int CDbGridModel::ColumnOfField(const QString &fieldName) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

QModelIndex CDbGridModel::SourceIndex(const QModelIndex &index) const
{
    if (!index.isValid() || size_t(index.column()) >= m_columns.size())
        return QModelIndex();
    const int column = m_columns[size_t(index.column())].sourceColumn;
    const int row = SourceRow(index.row());
    return column < 0 || row < 0 ? QModelIndex() : m_source->index(row, column);
}

// --- groups ---

namespace {

// Empty values first, then numbers by value, dates and times, texts without regard to case.
int CompareGroupValues(const QVariant &a, const QVariant &b)
{
    const bool emptyA = Var::isNullOrEmpty(a);
    const bool emptyB = Var::isNullOrEmpty(b);
    if (emptyA || emptyB)
        return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
    if (a.typeId() != QMetaType::QString || b.typeId() != QMetaType::QString) {
        const QPartialOrdering order = QVariant::compare(a, b);
        if (order == QPartialOrdering::Less)
            return -1;
        if (order == QPartialOrdering::Greater)
            return 1;
        if (order == QPartialOrdering::Equivalent)
            return 0;
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

const QChar pathSeparator(0x1f);

} // namespace

void CDbGridModel::SetGroupFields(const QStringList &fieldNames, const QStringList &titles)
{
    beginResetModel();
    m_groupFields = fieldNames;
    m_groupTitles = titles;
    Regroup();
    endResetModel();
}

QVariant CDbGridModel::GroupValue(int sourceRow, int depth, int role) const
{
    const int column = m_source->ColumnOfField(m_groupFields[depth]);
    return column < 0 ? QVariant() : m_source->data(m_source->index(sourceRow, column), role);
}

QString CDbGridModel::GroupPath(int sourceRow, int depth) const
{
    // Texts group without regard to case, as they are ordered.
    QStringList values;
    for (int d = 0; d <= depth; ++d)
        values << GroupValue(sourceRow, d, Qt::DisplayRole).toString().toCaseFolded();
    return values.join(pathSeparator);
}

void CDbGridModel::Regroup()
{
    m_groupRows.clear();
    m_rowOfSource.clear();
    if (!Grouped())
        return;
    const int levels = int(m_groupFields.size());
    const int count = m_source->rowCount();
    std::vector<QVariant> values(size_t(count) * size_t(levels));
    for (int r = 0; r < count; ++r)
        for (int d = 0; d < levels; ++d)
            values[size_t(r * levels + d)] = GroupValue(r, d, CDataSetModel::RawValueRole);
    const auto compare = [&](int a, int b, int depth) {
        return CompareGroupValues(values[size_t(a * levels + depth)],
                                  values[size_t(b * levels + depth)]);
    };
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Inside a group the records keep the data set's order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int d = 0; d < levels; ++d)
            if (const int c = compare(a, b, d); c != 0)
                return c < 0;
        return false;
    });
    m_rowOfSource.assign(size_t(count), -1);
    std::vector<int> headings(size_t(levels), -1);
    int previous = -1;
    for (const int r : order) {
        int depth = 0;
        while (previous >= 0 && depth < levels && compare(previous, r, depth) == 0)
            ++depth;
        for (; depth < levels; ++depth) {
            GroupRow heading;
            heading.depth = depth;
            heading.parent = depth > 0 ? headings[size_t(depth - 1)] : -1;
            heading.path = GroupPath(r, depth);
            QString title = depth < m_groupTitles.size() ? m_groupTitles[depth] : QString();
            if (title.isEmpty()) {
                const int column = m_source->ColumnOfField(m_groupFields[depth]);
                const CField *field = m_source->FieldOfColumn(column);
                title = field ? field->DisplayLabel() : m_groupFields[depth];
            }
            heading.text =
                title + QStringLiteral(": ") + GroupValue(r, depth, Qt::DisplayRole).toString();
            headings[size_t(depth)] = int(m_groupRows.size());
            m_groupRows.push_back(std::move(heading));
        }
        GroupRow row;
        row.sourceRow = r;
        row.parent = headings.back();
        m_rowOfSource[size_t(r)] = int(m_groupRows.size());
        m_groupRows.push_back(std::move(row));
        previous = r;
    }
}

bool CDbGridModel::RegroupWhenMoved(int firstSourceRow, int lastSourceRow)
{
    const int innermost = int(m_groupFields.size()) - 1;
    for (int r = firstSourceRow; r <= lastSourceRow; ++r) {
        const int row = RowOfSource(r);
        if (row < 0)
            continue;
        const int heading = m_groupRows[size_t(row)].parent;
        if (heading >= 0 && m_groupRows[size_t(heading)].path == GroupPath(r, innermost))
            continue;
        beginResetModel();
        Regroup();
        endResetModel();
        return true;
    }
    return false;
}

int CDbGridModel::SourceRow(int row) const
{
    if (!Grouped())
        return row;
    return row >= 0 && size_t(row) < m_groupRows.size() ? m_groupRows[size_t(row)].sourceRow : -1;
}

int CDbGridModel::RowOfSource(int sourceRow) const
{
    if (!Grouped())
        return sourceRow;
    return sourceRow >= 0 && size_t(sourceRow) < m_rowOfSource.size()
               ? m_rowOfSource[size_t(sourceRow)]
               : -1;
}

int CDbGridModel::GroupDepth(int row) const
{
    return Grouped() && row >= 0 && size_t(row) < m_groupRows.size()
               ? m_groupRows[size_t(row)].depth
               : -1;
}

bool CDbGridModel::GroupExpanded(int row) const
{
    return GroupDepth(row) >= 0 && !m_collapsed.contains(m_groupRows[size_t(row)].path);
}

void CDbGridModel::SetGroupExpanded(int row, bool on)
{
    if (GroupDepth(row) < 0 || GroupExpanded(row) == on)
        return;
    if (on)
        m_collapsed.remove(m_groupRows[size_t(row)].path);
    else
        m_collapsed.insert(m_groupRows[size_t(row)].path);
    emit dataChanged(index(row, 0), index(row, 0));
    emit groupsExpandedChanged();
}

void CDbGridModel::ExpandAll()
{
    if (m_collapsed.isEmpty())
        return;
    m_collapsed.clear();
    if (!m_groupRows.empty() && columnCount() > 0)
        emit dataChanged(index(0, 0), index(int(m_groupRows.size()) - 1, 0));
    emit groupsExpandedChanged();
}

bool CDbGridModel::RowInCollapsedGroup(int row) const
{
    if (!Grouped() || row < 0 || size_t(row) >= m_groupRows.size())
        return false;
    for (int p = m_groupRows[size_t(row)].parent; p >= 0; p = m_groupRows[size_t(p)].parent)
        if (m_collapsed.contains(m_groupRows[size_t(p)].path))
            return true;
    return false;
}

void CDbGridModel::ExpandGroupsOf(int row)
{
    if (!RowInCollapsedGroup(row))
        return;
    for (int p = m_groupRows[size_t(row)].parent; p >= 0; p = m_groupRows[size_t(p)].parent)
        SetGroupExpanded(p, true);
}

int CDbGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return Grouped() ? int(m_groupRows.size()) : m_source->rowCount();
}

int CDbGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CDbGridModel::data(const QModelIndex &index, int role) const
{
    if (const int depth = GroupDepth(index.row()); depth >= 0) {
        if (index.column() != 0)
            return QVariant();
        if (role == Qt::DisplayRole) {
            const QString sign =
                GroupExpanded(index.row()) ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ");
            return QString(depth * 4, QLatin1Char(' ')) + sign +
                   m_groupRows[size_t(index.row())].text;
        }
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    }
    const QModelIndex source = SourceIndex(index);
    if (!source.isValid())
        return QVariant();
    if (role == Qt::DisplayRole && m_columns[size_t(index.column())].rowFormat) {
        const QString format = m_columns[size_t(index.column())].rowFormat(source.row());
        const CField *field = m_source->FieldOfColumn(source.column());
        if (!format.isEmpty() && field) {
            const Variant value = m_source->ValueAt(source.row(), field->Index());
            if (Var::isNumeric(value))
                return CField::FormatNumber(value, format);
        }
    }
    return m_source->data(source, role);
}

QVariant CDbGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && size_t(section) < m_columns.size()) {
        const Column &column = m_columns[size_t(section)];
        if (role == Qt::DisplayRole && !column.title.isEmpty())
            return column.title;
        if (column.sourceColumn >= 0)
            return m_source->headerData(column.sourceColumn, orientation, role);
        return role == Qt::DisplayRole ? QVariant(column.fieldName) : QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CDbGridModel::flags(const QModelIndex &index) const
{
    const QModelIndex source = SourceIndex(index);
    if (!source.isValid())
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    Qt::ItemFlags f = m_source->flags(source);
    // Read-only cells open a read-only editor too, so their text can be selected and copied.
    if (m_editable)
        f |= Qt::ItemIsEditable;
    else
        f &= ~Qt::ItemIsEditable;
    return f;
}

bool CDbGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QModelIndex source = SourceIndex(index);
    return source.isValid() && m_source->setData(source, value, role);
}

// --- CDBGridInplaceEdit ---

CDBGridInplaceEdit::CDBGridInplaceEdit(QWidget *parent) : COneLineEdit(parent) {}

void CDBGridInplaceEdit::LoadCell(const QString &text, bool readOnly)
{
    m_temporaryWritable = false;
    setReadOnly(readOnly);
    setText(text);
}

void CDBGridInplaceEdit::keyPressEvent(QKeyEvent *event)
{
    COneLineEdit::keyPressEvent(event);
    if (isReadOnly() && event->key() == Qt::Key_C &&
        event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        setReadOnly(false);
        m_temporaryWritable = true;
    }
}

void CDBGridInplaceEdit::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    if (m_temporaryWritable && !event->isAutoRepeat())
        setReadOnly(!isReadOnly());
}

// --- CDbGridDelegate ---

CDbGridDelegate::CDbGridDelegate(CDbGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

namespace {

// The list of a lookup field's shown values: the lookup data set's result field, row by row.
QStringList lookupTexts(const CField &field)
{
    QStringList texts;
    CClientDataSet *list = field.Def().lookupDataSet.data();
    if (!list || !list->Active())
        return texts;
    const CField *result = list->FindField(field.Def().lookupResultField);
    if (!result)
        return texts;
    for (int row = 0; row < list->RecordCount(); ++row)
        texts << result->DisplayTextOf(list->RecordValue(row, result->Index()));
    return texts;
}

// The drop-down editor's properties: the entry the cell showed, whether the entry shown is the
// user's choice, whether the entry is being loaded; and, on either editor, whether its field
// refused the input handed over last.
const char *const LoadedIndexProperty = "vxLoadedIndex";
const char *const UserChoiceProperty = "vxUserChoice";
const char *const LoadingProperty = "vxLoading";
const char *const RefusedProperty = "vxRefused";

} // namespace

QWidget *CDbGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &index) const
{
    const CField *field = m_grid->GridModel()->FieldOfColumn(index.column());
    if (field && field->IsLookup() && m_grid->CellWritable(index.column())) {
        auto *list = new QComboBox(parent);
        list->setFrame(false);
        list->addItem(QString());
        ReadLookupListAgain(field->Def().lookupDataSet.data(), m_grid, m_grid->DataSet());
        list->addItems(lookupTexts(*field));
        connect(list, &QComboBox::currentIndexChanged, list, [grid = m_grid, list] {
            if (list->property(LoadingProperty).toBool())
                return;
            list->setProperty(UserChoiceProperty, true);
            grid->EditorChanged();
        });
        return list;
    }
    auto *editor = new CDBGridInplaceEdit(parent);
    editor->setFrame(false);
    connect(editor, &QLineEdit::textEdited, m_grid, &CDbGrid::EditorChanged);
    return editor;
}

void CDbGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Input of the user stays until it is handed to the field or dropped, whatever the record
    // shows meanwhile (it enters edit state on the first change).
    if (auto *list = qobject_cast<QComboBox *>(editor)) {
        if (list->property(UserChoiceProperty).toBool())
            return;
        const int found = list->findText(index.data(Qt::DisplayRole).toString());
        list->setProperty(LoadingProperty, true);
        list->setCurrentIndex(std::max(found, 0));
        list->setProperty(LoadingProperty, false);
        list->setProperty(LoadedIndexProperty, list->currentIndex());
        return;
    }
    auto *edit = qobject_cast<CDBGridInplaceEdit *>(editor);
    if (!edit || edit->isModified())
        return;
    edit->LoadCell(index.data(Qt::EditRole).toString(), !m_grid->CellWritable(index.column()));
}

void CDbGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    editor->setProperty(RefusedProperty, false);
    if (!m_grid->CellWritable(index.column()))
        return;
    bool taken = true;
    if (auto *list = qobject_cast<QComboBox *>(editor)) {
        if (list->currentIndex() == list->property(LoadedIndexProperty).toInt())
            return;
        // The empty entry clears the key; any other sets the key of the row showing the text.
        taken = model->setData(
            index, list->currentIndex() <= 0 ? QVariant() : QVariant(list->currentText()),
            Qt::EditRole);
        if (taken) {
            list->setProperty(LoadedIndexProperty, list->currentIndex());
            list->setProperty(UserChoiceProperty, false);
        }
    } else if (auto *edit = qobject_cast<CDBGridInplaceEdit *>(editor);
               edit && edit->isModified()) {
        taken = model->setData(index, edit->text(), Qt::EditRole);
        if (taken)
            edit->setModified(false);
    }
    editor->setProperty(RefusedProperty, !taken);
}

QSize CDbGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_grid->IsGroupRow(index.row()))
        size.setWidth(0);
    return size;
}

void CDbGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (m_grid->EditButtonShown() && index == m_grid->currentIndex()) {
        QRect area = editor->geometry();
        area.setRight(area.right() - m_grid->EditButton()->width());
        editor->setGeometry(area);
    }
}

namespace {

// Whether the event ends the input in the editor: the focus going elsewhere (not into a part of
// the editor, such as a drop-down's list), or Return, Enter, Tab and Backtab.
bool leavesEditor(const QWidget *editor, const QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        const Qt::KeyboardModifiers modifiers = static_cast<const QKeyEvent *>(event)->modifiers();
        return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                key == Qt::Key_Backtab) &&
               !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    }
    if (event->type() != QEvent::FocusOut)
        return false;
    for (const QWidget *focus = QApplication::focusWidget(); focus; focus = focus->parentWidget())
        if (focus == editor)
            return false;
    return true;
}

} // namespace

bool CDbGridDelegate::eventFilter(QObject *editor, QEvent *event)
{
    // A question or a menu opening over the grid leaves the editor open with its input, as an
    // edit field keeps its text then (CFieldBinding::LeftByUser).
    if (event->type() == QEvent::FocusOut &&
        !CFieldBinding::LeftByUser(static_cast<QFocusEvent *>(event)->reason()))
        return false;
    std::optional<CDbGrid::WidthsKept> widthsKept;
    if (event->type() == QEvent::FocusOut)
        widthsKept.emplace(m_grid);
    // Leaving the editor hands its input to the field first. Input the field refuses stays in
    // the open editor, as it does in an edit field: closing the editor dropped the text, and an
    // action whose click took the focus went ahead with the value the record had before (its
    // own hand-over found no editor open). Input already refused is not tried again when its
    // window closes or is no longer the active one (the refusal's message over it).
    if (auto *widget = qobject_cast<QWidget *>(editor); widget && leavesEditor(widget, event)) {
        if (event->type() == QEvent::FocusOut &&
            (!widget->isActiveWindow() || !widget->window()->isVisible()) &&
            widget->property(RefusedProperty).toBool())
            return true;
        emit commitData(widget);
        if (widget->property(RefusedProperty).toBool())
            return true;
    }
    // Ctrl+Return opens the cell's picker from inside the editor too, after taking the text.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::ControlModifier && m_grid->EditButtonShown()) {
            auto *widget = qobject_cast<QWidget *>(editor);
            emit commitData(widget);
            emit closeEditor(widget);
            QTimer::singleShot(0, m_grid, [grid = QPointer<CDbGrid>(m_grid)] {
                if (grid)
                    grid->ClickEditButton();
            });
            return true;
        }
        if (m_grid->EditorKeyPress(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

// --- CDbGrid ---

namespace {
struct MenuEntry
{
    CDbGrdActionItem item;
    const char *caption;
    CDbAction action;
};
const MenuEntry menuEntries[] = {
    {CDbGrdActionItemAppend, "Neu", cDbInsert},
    {CDbGrdActionItemEdit, "Ändern", cDbEdit},
    {CDbGrdActionItemDelete, "Löschen", cDbDelete},
    {CDbGrdActionItemArchivate, "Archivieren", cDbArchivate},
    {CDbGrdActionItemRestore, "Wiederherstellen", cDbRestore},
    {CDbGrdActionItemConfirm, "Speichern", cDbPost},
    {CDbGrdActionItemCancel, "Abbruch", cDbCancel},
};
const QKeySequence ctrlDelete(Qt::CTRL | Qt::Key_Delete);

// Every grid alive, for the data actions that hand over the input of open cell editors.
QList<CDbGrid *> &liveGrids()
{
    static QList<CDbGrid *> grids;
    return grids;
}
} // namespace

CDbGrid::CDbGrid(QWidget *parent)
    : QTableView(parent), m_dataModel(new CDataSetModel(nullptr, this)),
      m_gridModel(new CDbGridModel(m_dataModel, this))
{
    setModel(m_gridModel);
    setItemDelegate(new CDbGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setAlternatingRowColors(true);
    // One fixed row height: the view then never measures rows it does not show.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    // Narrow columns (a Boolean is 20 wide) are allowed.
    horizontalHeader()->setMinimumSectionSize(8);

    connect(m_dataModel, &CDataSetModel::currentRowChanged, this, &CDbGrid::SyncCurrentFromDataSet);
    connect(m_dataModel, &CDataSetModel::errorOccurred, this, &CDbGrid::ReportError);
    connect(m_gridModel, &QAbstractItemModel::modelAboutToBeReset, this,
            &CDbGrid::SaveColumnWidths);
    connect(m_gridModel, &QAbstractItemModel::modelReset, this, [this] {
        ApplyGroupLayout();
        RestoreColumnWidths();
        // Shown empty at first: the columns fit the first rows that come; later reloads
        // widen a column whose new values it would cut.
        if (m_shownOnce && m_gridModel->rowCount() > 0) {
            if (!m_fitted)
                FitColumnsToContent();
            else
                WidenColumns([this](int c) { return m_columnFit->ContentWidth(c); });
        }
        SyncCurrentFromDataSet();
        UpdateEditButton();
    });
    m_columnFit = new CColumnFit(this, horizontalHeader(), [this](int column) {
        m_userWidths.insert(ColumnFieldName(column).toLower());
    });
    // A row added or changed (a new rate typed in, a value posted) widens a column it would
    // not fit, also before the first fit (a type's width is no value's).
    const auto widenToRows = [this](int first, int last) {
        if (m_shownOnce && m_widthsKept == 0)
            WidenColumns([=, this](int c) { return m_columnFit->RowsWidth(c, first, last); });
    };
    connect(m_gridModel, &QAbstractItemModel::rowsInserted, this,
            [widenToRows](const QModelIndex &, int first, int last) { widenToRows(first, last); });
    connect(m_gridModel, &QAbstractItemModel::dataChanged, this,
            [widenToRows](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                widenToRows(topLeft.row(), bottomRight.row());
            });
    // The button follows the row's values (a picker for one kind of row only) and the layout.
    connect(m_gridModel, &QAbstractItemModel::dataChanged, this, &CDbGrid::UpdateEditButton);
    connect(m_gridModel, &QAbstractItemModel::rowsInserted, this, &CDbGrid::ShowInsertedRecord);
    connect(m_gridModel, &QAbstractItemModel::rowsInserted, this, &CDbGrid::UpdateEditButton);
    connect(m_gridModel, &QAbstractItemModel::rowsRemoved, this, &CDbGrid::UpdateEditButton);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &CDbGrid::UpdateEditButton);
    // Headings span the columns the grid has.
    connect(m_gridModel, &QAbstractItemModel::columnsInserted, this, &CDbGrid::ApplyGroupLayout);
    connect(m_gridModel, &CDbGridModel::groupsExpandedChanged, this, &CDbGrid::ApplyGroupsExpanded);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && IsGroupRow(index.row()))
            SetGroupExpanded(index.row(), !GroupExpanded(index.row()));
    });

    m_editButton = new QToolButton(viewport());
    m_editButton->setObjectName(QStringLiteral("btnEditButton"));
    m_editButton->setText(QStringLiteral("..."));
    m_editButton->setToolTip(QStringLiteral("Auswählen (Strg+Eingabe)"));
    // The keyboard reaches the picker through Ctrl+Return; the button never takes the focus.
    m_editButton->setFocusPolicy(Qt::NoFocus);
    m_editButton->hide();
    connect(m_editButton, &QToolButton::clicked, this, [this] { ClickEditButton(); });
    RememberWidth();
    liveGrids().append(this);
}

CDbGrid::~CDbGrid()
{
    liveGrids().removeAll(this);
}

void CDbGrid::SetDataSource(CDataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    if (source) {
        connect(source, &CDataSource::dataSetReplaced, this,
                [this] { m_dataModel->SetDataSet(m_source ? m_source->DataSet() : nullptr); });
        // A post or scroll started elsewhere receives the input of the open editor too, as it
        // does that of the edits; a refusal is shown afterwards.
        connect(source, &CDataSource::checkBrowseMode, this, [this] {
            if (EditorModified() &&
                m_gridModel->SourceRow(currentIndex().row()) == m_dataModel->CurrentRow())
                CommitEditor();
        });
    }
    m_dataModel->SetDataSet(source ? source->DataSet() : nullptr);
}

CClientDataSet *CDbGrid::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void CDbGrid::SetDBActionAutoPopup(bool on)
{
    m_autoPopup = on;
    BuildActionMenu();
}

void CDbGrid::SetActionItems(CDbGrdActionItems items)
{
    m_actionItems = items;
    BuildActionMenu();
}

void CDbGrid::SetReadOnly(bool on)
{
    m_readOnly = on;
    m_gridModel->SetEditable(!on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

bool CDbGrid::MultiSelect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

void CDbGrid::SetMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
    if (on)
        SetRowSelect(true);
}

void CDbGrid::SetRowSelect(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

// --- columns ---

void CDbGrid::ClearColumns()
{
    m_gridModel->ClearColumns();
}

void CDbGrid::AddColumn(const QString &fieldName, const QString &title, bool readOnly)
{
    m_gridModel->AddColumn(fieldName, title, readOnly);
}

bool CDbGrid::CellWritable(int column) const
{
    const CField *field = m_gridModel->FieldOfColumn(column);
    return !m_readOnly && !ColumnReadOnly(column) && field && field->CanModify();
}

void CDbGrid::SetDefaultColumns()
{
    m_gridModel->SetDefaultColumns();
}

int CDbGrid::DefaultColumnWidth(CFieldType type)
{
    switch (type) {
    case CFieldType::Text:
    case CFieldType::WideText:
    case CFieldType::FixedText:
        return 150;
    case CFieldType::SmallInt:
    case CFieldType::Integer:
        return 70;
    case CFieldType::Boolean:
        return 20;
    case CFieldType::Float:
    case CFieldType::Currency:
    case CFieldType::Bcd:
    case CFieldType::FmtBcd:
        return 80;
    case CFieldType::Date:
    case CFieldType::Time:
    case CFieldType::DateTime:
    case CFieldType::TimeStamp:
        return 70;
    default:
        return 0;
    }
}

void CDbGrid::AutoSizeColumns(bool useTypeWidths)
{
    for (int c = 0; c < ColumnCount(); ++c) {
        // The heading whole, with the header's margins and sort mark.
        const int titleWidth = horizontalHeader()->sectionSizeHint(c);
        const CField *field = m_gridModel->FieldOfColumn(c);
        const int typeWidth = useTypeWidths && field ? DefaultColumnWidth(field->DataType()) : 0;
        setColumnWidth(c, std::max(titleWidth, typeWidth));
    }
    // Columns set anew for rows already shown still show their values whole.
    if (m_shownOnce && m_gridModel->rowCount() > 0)
        WidenColumns([this](int c) { return m_columnFit->ContentWidth(c); });
}

void CDbGrid::FitColumnsToContent()
{
    m_columnFit->Fit(false, [this](int c) { return ColumnWidthSetByUser(c); });
    ColumnsFitted();
    for (int c = 0; c < ColumnCount(); ++c)
        m_fittedWidths.insert(ColumnFieldName(c).toLower(), columnWidth(c));
    m_fitted = m_gridModel->rowCount() > 0;
}

void CDbGrid::WidenColumns(const std::function<int(int column)> &need)
{
    bool widened = false;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (isColumnHidden(c) || ColumnWidthSetByUser(c))
            continue;
        const int width = need(c);
        int &fitted = m_fittedWidths[ColumnFieldName(c).toLower()];
        fitted = std::max(fitted, width);
        if (width > columnWidth(c)) {
            setColumnWidth(c, width);
            widened = true;
        }
    }
    if (widened)
        ColumnsFitted();
}

QSize CDbGrid::sizeHint() const
{
    QSize hint = QTableView::sizeHint();
    hint.setWidth(std::max(hint.width(), m_columnFit->ViewWidth()));
    return hint;
}

int CDbGrid::ContentWidth(int column) const
{
    return m_columnFit->ContentWidth(column);
}

bool CDbGrid::ColumnWidthSetByUser(int column) const
{
    return m_userWidths.contains(ColumnFieldName(column).toLower());
}

int CDbGrid::ClientWidth() const
{
    return width() - 2 * frameWidth();
}

void CDbGrid::RememberWidth()
{
    m_settling = false;
    if (parentWidget())
        m_rememberedWidth = std::max(ClientWidth(), ColumnsClientWidth());
}

int CDbGrid::ColumnsClientWidth() const
{
    return m_columnFit->ViewWidth() > 0 ? m_columnFit->ViewWidth() - 2 * frameWidth() : 0;
}

void CDbGrid::SetColumnsWithinWidth(bool on)
{
    m_columnsWithinWidth = on;
    KeepColumnsWithinWidth();
}

void CDbGrid::KeepColumnsWithinWidth()
{
    if (!m_columnsWithinWidth || !m_shownOnce)
        return;
    // Room for a vertical scroll bar, which more rows bring, is kept free.
    const int room = ClientWidth() -
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    QList<int> widths;
    int total = 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        widths << columnWidth(c);
        total += columnWidth(c);
    }
    if (total <= room || widths.isEmpty())
        return;
    // The common width: the narrower columns keep theirs, the rest share what is left.
    std::sort(widths.begin(), widths.end());
    int left = room;
    int cap = 0;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const int share = std::max(0, left) / int(widths.size() - i);
        if (widths.at(i) > share) {
            cap = share;
            break;
        }
        left -= widths.at(i);
    }
    const int least = horizontalHeader()->minimumSectionSize();
    for (int c = 0; c < ColumnCount(); ++c)
        if (!isColumnHidden(c) && columnWidth(c) > cap)
            setColumnWidth(c, std::max(least, cap));
}

void CDbGrid::ColumnsFitted()
{
    KeepColumnsWithinWidth();
    m_columnFit->ColumnsFitted();
    // The form grows to give the columns their room: growing up to it scales none of them.
    if (m_shownOnce && !m_settling && parentWidget())
        m_rememberedWidth = std::max(ClientWidth(), ColumnsClientWidth());
}

void CDbGrid::ScaleColumnsToWidth()
{
    if (!parentWidget() || !m_adjustColumns)
        return;
    const int client = ClientWidth();
    double factor = m_rememberedWidth > 0 ? double(client) / m_rememberedWidth : 0.0;
    // A wider grid widens its columns no further than to fill it: columns wider than the grid
    // already (fitted to long values) stay as they are.
    if (factor > 1) {
        int total = 0;
        for (int c = 0; c < ColumnCount(); ++c)
            if (!isColumnHidden(c))
                total += columnWidth(c);
        factor = total > 0 ? std::min(factor, double(viewport()->width()) / total) : 1.0;
        if (factor <= 1)
            factor = 0;
    }
    if (factor > 0 && client != m_rememberedWidth) {
        // A narrower grid never narrows a column below what its values need (as fitted), nor
        // one the user made narrower still.
        for (int c = 0; c < ColumnCount(); ++c) {
            if (isColumnHidden(c))
                continue;
            const int least =
                std::min(columnWidth(c), m_fittedWidths.value(ColumnFieldName(c).toLower(), 0));
            // Rounded down when widening: the sum stays within the grid.
            const double scaled = columnWidth(c) * factor;
            setColumnWidth(c, std::max(least, int(factor > 1 ? scaled : std::lround(scaled))));
        }
    }
    m_rememberedWidth = client;
}

void CDbGrid::SaveColumnWidths()
{
    m_savedFields.clear();
    for (int c = 0; c < ColumnCount(); ++c) {
        const QString name = ColumnFieldName(c);
        m_savedFields << name;
        m_savedWidths.insert(name.toLower(), columnWidth(c));
    }
}

// A reload keeps the widths the columns had; new fields start at the width of their type.
void CDbGrid::RestoreColumnWidths()
{
    const QFontMetrics metrics(font());
    for (int c = 0; c < ColumnCount(); ++c) {
        const auto saved = m_savedWidths.constFind(ColumnFieldName(c).toLower());
        if (saved != m_savedWidths.constEnd()) {
            setColumnWidth(c, *saved);
            continue;
        }
        const int titleWidth =
            metrics.horizontalAdvance(m_gridModel->headerData(c, Qt::Horizontal).toString());
        const CField *field = m_gridModel->FieldOfColumn(c);
        const int typeWidth = field ? DefaultColumnWidth(field->DataType()) : 0;
        setColumnWidth(c, std::max(typeWidth, titleWidth + 4));
    }
}

// --- groups ---

void CDbGrid::SetGroupFields(const QStringList &fieldNames, const QStringList &titles)
{
    m_gridModel->SetGroupFields(fieldNames, titles);
}

void CDbGrid::ApplyGroupLayout()
{
    if (!Grouped()) {
        if (std::exchange(m_spanned, false))
            clearSpans();
        return;
    }
    clearSpans();
    m_spanned = true;
    const int columns = ColumnCount();
    for (int row = 0; row < m_gridModel->rowCount(); ++row) {
        if (IsGroupRow(row) && columns > 1)
            setSpan(row, 0, 1, columns);
    }
    ApplyGroupsExpanded();
}

void CDbGrid::ApplyGroupsExpanded()
{
    if (!Grouped())
        return;
    for (int row = 0; row < m_gridModel->rowCount(); ++row)
        setRowHidden(row, m_gridModel->RowInCollapsedGroup(row));
    // A current row that went into a collapsed group gives way to the group's heading.
    const QModelIndex current = currentIndex();
    if (current.isValid() && isRowHidden(current.row())) {
        int heading = current.row();
        while (heading > 0 && (isRowHidden(heading) || !IsGroupRow(heading)))
            --heading;
        setCurrentIndex(m_gridModel->index(heading, 0));
    }
    UpdateEditButton();
}

void CDbGrid::FocusFirstRow()
{
    for (int row = 0; row < m_gridModel->rowCount(); ++row) {
        if (m_gridModel->SourceRow(row) < 0 || isRowHidden(row))
            continue;
        const QModelIndex current = currentIndex();
        const QModelIndex target =
            m_gridModel->index(row, current.isValid() ? current.column() : 0);
        setCurrentIndex(target);
        if (isVisible())
            scrollTo(target);
        return;
    }
}

// --- the edit button ---

void CDbGrid::SetEditButtonRule(EditButtonRule rule)
{
    m_editButtonRule = std::move(rule);
    UpdateEditButton();
}

bool CDbGrid::EditButtonShown() const
{
    return m_editButton && !m_editButton->isHidden();
}

QRect CDbGrid::EditButtonCellRect() const
{
    if (!EditButtonShown())
        return QRect();
    const QRect cell = visualRect(currentIndex());
    return QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

void CDbGrid::UpdateEditButton()
{
    if (!m_editButton)
        return; // called while the view is being set up
    const QModelIndex current = currentIndex();
    bool shown = false;
    if (m_editButtonRule && current.isValid() && m_gridModel->SourceRow(current.row()) >= 0 &&
        DataSet() && DataSet()->Active()) {
        try {
            shown = m_editButtonRule(current.column());
        } catch (const VxError &) {
            shown = false; // a row that cannot be read offers no picker
        } catch (const VxAbort &) {
            shown = false;
        }
    }
    const QRect cell = shown ? visualRect(current) : QRect();
    if (!shown || !cell.isValid() || !viewport()->rect().intersects(cell)) {
        m_editButton->hide();
        return;
    }
    const int side = cell.height();
    m_editButton->setGeometry(cell.right() - side + 1, cell.top(), side, side);
    m_editButton->show();
    m_editButton->raise();
}

bool CDbGrid::ClickEditButton()
{
    UpdateEditButton();
    if (!EditButtonShown())
        return false;
    emit editButtonClick(currentIndex().column());
    return true;
}

// --- the open cell editor ---

QWidget *CDbGrid::OpenEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    const QModelIndex current = currentIndex();
    return current.isValid() ? indexWidget(current) : nullptr;
}

bool CDbGrid::EditorModified() const
{
    QWidget *editor = OpenEditor();
    if (!editor || !CellWritable(currentIndex().column()))
        return false;
    if (auto *list = qobject_cast<QComboBox *>(editor))
        return list->property(UserChoiceProperty).toBool() &&
               list->currentIndex() != list->property(LoadedIndexProperty).toInt();
    auto *edit = qobject_cast<CDBGridInplaceEdit *>(editor);
    return edit && edit->isModified();
}

bool CDbGrid::CommitEditor()
{
    QWidget *editor = OpenEditor();
    if (!editor)
        return true;
    editor->setProperty(RefusedProperty, false);
    commitData(editor);
    if (editor->property(RefusedProperty).toBool())
        return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void CDbGrid::DiscardEditor()
{
    if (QWidget *editor = OpenEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

QList<QPointer<CDbGrid>> CDbGrid::GridsWithEditorFor(const CClientDataSet *dataSet)
{
    // Guarded: handing input over may free grids (a form reacting to the change).
    QList<QPointer<CDbGrid>> grids;
    QWidget *focus = QApplication::focusWidget();
    for (CDbGrid *grid : std::as_const(liveGrids()))
        if (grid->OpenEditor() &&
            ((dataSet && grid->DataSet() == dataSet) || (focus && grid->isAncestorOf(focus))))
            grids << grid;
    return grids;
}

void CDbGrid::CommitEditors(const CClientDataSet *dataSet)
{
    CommitEditors(GridsWithEditorFor(dataSet));
}

void CDbGrid::CommitEditors(const QList<QPointer<CDbGrid>> &grids)
{
    for (const QPointer<CDbGrid> &grid : grids)
        if (grid && !grid->CommitEditor())
            throw VxAbort(); // the refusal is shown; the input stays in the editor
}

bool CDbGrid::HasModifiedEditor(const CClientDataSet *dataSet)
{
    const QList<QPointer<CDbGrid>> grids = GridsWithEditorFor(dataSet);
    return std::any_of(grids.begin(), grids.end(),
                       [](const QPointer<CDbGrid> &grid) { return grid->EditorModified(); });
}

void CDbGrid::DiscardEditors(const CClientDataSet *dataSet)
{
    DiscardEditors(GridsWithEditorFor(dataSet));
}

void CDbGrid::DiscardEditors(const QList<QPointer<CDbGrid>> &grids)
{
    for (const QPointer<CDbGrid> &grid : grids)
        if (grid)
            grid->DiscardEditor();
}

void CDbGrid::EditorChanged()
{
    CClientDataSet *ds = DataSet();
    const QModelIndex current = currentIndex();
    if (!ds || !m_source || !ds->Active() || ds->IsEditing() || !m_source->AutoEdit() ||
        !current.isValid() || !CellWritable(current.column()))
        return;
    bool editing = false;
    RunGuarded(
        this, [this, &editing] { editing = m_source->Edit(); }, ErrorDisplay::Deferred);
    // A record that cannot be changed drops the input, as an edit field does.
    if (!editing)
        DiscardEditor();
}

void CDbGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    UpdateEditButton();
}

// --- cursor ---

namespace {

// Moves to the record at `row` (0-based, the rows as they stand before the move) once a
// pending edit or insert has been posted, or dropped when untouched. By identity: posting a
// pending insert moves the rows behind it, and a form may sort the rows again after each post
// (transactions by date), which renews every bookmark: the record is then found again by its
// table's key. Without a key, the cursor stays where the post left it.
void GotoRecordAfterPost(CClientDataSet &ds, int row)
{
    const CBookmark target = ds.RecordBookmark(row);
    QString keyNames;
    QVariantList keyValues;
    if (const auto *table = qobject_cast<const CDbTable *>(&ds)) {
        for (const QString &name : table->PrimaryKeys()) {
            const int field = ds.FieldIndex(name);
            const Variant value = field >= 0 ? ds.RecordValue(row, field) : Variant();
            if (field < 0 || Var::isNullOrEmpty(value)) {
                keyValues.clear();
                break;
            }
            keyNames += (keyNames.isEmpty() ? QString() : QStringLiteral(";")) + name;
            keyValues << value;
        }
    }
    ds.CheckBrowseMode();
    if (ds.BookmarkValid(target)) {
        if (ds.GetBookmark() != target)
            ds.GotoBookmark(target);
        return;
    }
    if (!keyValues.isEmpty())
        ds.Locate(keyNames,
                  keyValues.size() == 1 ? Variant(keyValues.first()) : Variant(keyValues));
}

// A click or a key of the user moving to `row` starts a command: where the table's rows are due
// to be read again, the read goes to that row's record as read again and the move ends there.
bool ReadAgainBeforeMove(CClientDataSet &ds, int row)
{
    auto *table = qobject_cast<CDbTable *>(&ds);
    return table && table->ReadAgainDue() && table->IsAllowed(DbTableAction::Navigate) &&
           table->ReadAgainBeforeUse(row);
}

} // namespace

void CDbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    UpdateEditButton();
    CClientDataSet *ds = DataSet();
    if (m_syncing || !ds || !ds->Active() || !current.isValid() || m_dataModel->RemovingRow())
        return;
    const int insertRow = ds->InsertRow();
    int row = m_gridModel->SourceRow(current.row());
    if (row < 0 || row == insertRow)
        return;
    if (insertRow >= 0 && row > insertRow)
        --row;
    if (row >= ds->RecordCount() || (insertRow < 0 && row + 1 == ds->RecNo()))
        return;
    m_syncing = true;
    const auto move = [ds, row] { GotoRecordAfterPost(*ds, row); };
    RunGuarded(
        this,
        [this, ds, row, &move] {
            if (ReadAgainBeforeMove(*ds, row))
                return;
            if (m_queuedMoves)
                m_queuedMoves->Move(qobject_cast<CDbTable *>(ds), move);
            else
                move();
        },
        ErrorDisplay::Deferred);
    m_syncing = false;
    SyncCurrentFromDataSet();
    // The button's rule reads the record the data set moved to.
    UpdateEditButton();
}

void CDbGrid::SetMovesTakenTogether(bool on)
{
    if (!on) {
        FollowQueuedMoves();
        delete std::exchange(m_queuedMoves, nullptr);
    } else if (!m_queuedMoves) {
        m_queuedMoves = new CQueuedMoves(this);
    }
}

void CDbGrid::FollowQueuedMoves()
{
    if (m_queuedMoves)
        m_queuedMoves->FollowNow();
}

void CDbGrid::SyncCurrentFromDataSet()
{
    if (m_syncing)
        return;
    const int row = m_gridModel->RowOfSource(m_dataModel->CurrentRow());
    if (row < 0 || row >= m_gridModel->rowCount() || ColumnCount() == 0)
        return;
    // The current record is shown: its groups open.
    m_gridModel->ExpandGroupsOf(row);
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    MakeCurrent(row, current.isValid() ? current.column() : 0);
}

// A new record is typed in from its first cell the user can fill in. The view itself keeps
// its current cell on the row it was on, which the inserted row pushed down (or none in an
// empty grid): typing went into the record before, or nowhere.
void CDbGrid::ShowInsertedRecord()
{
    CClientDataSet *ds = DataSet();
    if (m_syncing || !ds || ds->State() != CDataSetState::Insert)
        return;
    const int row = m_gridModel->RowOfSource(m_dataModel->CurrentRow());
    if (row < 0 || row >= m_gridModel->rowCount() || ColumnCount() == 0)
        return;
    int column = 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!isColumnHidden(c) && CellWritable(c)) {
            column = c;
            break;
        }
    }
    m_gridModel->ExpandGroupsOf(row);
    MakeCurrent(row, column);
}

void CDbGrid::MakeCurrent(int row, int column)
{
    m_syncing = true;
    const QModelIndex target = m_gridModel->index(row, column);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
    if (!MultiSelect())
        flags = QItemSelectionModel::ClearAndSelect |
                (RowSelect() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    // The first move of the data set scrolls the view at once; further moves before the next
    // events (a loop through the rows) leave it to the scroll queued by the first: each would
    // move the window's picture by a row.
    const bool scrollQueued = m_scrollQueued && isVisible();
    const bool autoScrolls = hasAutoScroll();
    if (scrollQueued)
        setAutoScroll(false);
    selectionModel()->setCurrentIndex(target, flags);
    if (scrollQueued)
        setAutoScroll(autoScrolls);
    m_syncing = false;
    if (!isVisible() || scrollQueued)
        return;
    scrollTo(target);
    m_scrollQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollQueued = false;
            if (isVisible() && currentIndex().isValid())
                scrollTo(currentIndex());
        },
        Qt::QueuedConnection);
}

void CDbGrid::ReportError(const QString &message)
{
    // The action whose click left a cell with refused input tries the input again: the user is
    // told once, not once more before the first message has come up.
    if (m_waitingErrors.contains(message))
        return;
    m_waitingErrors.insert(message);
    QTimer::singleShot(0, this, [this, message] { m_waitingErrors.remove(message); });
    ShowErrorMessage(this, message, ErrorDisplay::Deferred);
}

// --- data actions ---

void CDbGrid::BuildActionMenu()
{
    if (m_menu) {
        m_menu->deleteLater();
        m_menu = nullptr;
    }
    if (!m_autoPopup || m_actionItems == 0)
        return;
    m_menu = new QMenu(this);
    for (const MenuEntry &entry : menuEntries) {
        if (!(m_actionItems & DbGrdActionItemBit(entry.item)))
            continue;
        QAction *action = m_menu->addAction(QString::fromUtf8(entry.caption));
        action->setData(DbActionCode(entry.action));
        action->setShortcut(DbActionShortcut(entry.action));
        // The grid handles the keys itself while it has the focus (see event()).
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, [this, action] { ActionMenuClick(action); });
    }
    connect(m_menu, &QMenu::aboutToShow, this, &CDbGrid::ActionMenuPopup);
}

void CDbGrid::ActionMenuPopup()
{
    if (!m_menu)
        return;
    CClientDataSet *ds = DataSet();
    if (!ds)
        return;
    const bool modifiable = !m_readOnly && ds->CanModify();
    for (QAction *action : m_menu->actions()) {
        const int code = action->data().toInt();
        action->setEnabled(modifiable &&
                           (DbActionAllowed(ds, code) ||
                            (code == DbActionCode(cDbInsert) && NewLeavesEditedRow())));
    }
}

void CDbGrid::ActionMenuClick(QAction *item)
{
    CClientDataSet *ds = DataSet();
    if (!item || !ds)
        return;
    const int code = item->data().toInt();
    RunGuarded(window(), [this, ds, code] {
        if (code == DbActionCode(cDbDelete) || code == DbActionCode(cDbArchivate)) {
            const QString question = DbConfirmationText(
                ds, code == DbActionCode(cDbDelete) ? DeleteQuestion : ArchiveQuestion);
            const auto answer =
                QMessageBox::question(window(), QGuiApplication::applicationDisplayName(), question,
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return;
        }
        // A typed detail row is posted first, as leaving it for another row does; refused, "Neu"
        // would leave the next input to overwrite the row still open.
        if (code == DbActionCode(cDbInsert) && NewLeavesEditedRow() && !LeaveEditedRow())
            return;
        if (code != 0)
            DbActionExecute(ds, code, window());
        // A detail row appended here is the user's to fill in: left untouched, it goes again.
        if (code == DbActionCode(cDbInsert) && DbFormRecord(this, ds))
            ds->MarkInsertForInput();
        // The rows of a detail grid belong to the form's record (a currency's rates, a
        // person's relations): saving in the grid saves that record, as the tool bar's save
        // does; the row alone would wait in the record's transaction.
        if (code == DbActionCode(cDbPost))
            if (CClientDataSet *record = DbFormRecord(this, ds);
                record && DbActionAllowed(record, code))
                DbActionExecute(record, code, window());
    });
}

QAction *CDbGrid::ActionForKey(const QKeySequence &key) const
{
    if (!m_menu)
        return nullptr;
    for (QAction *action : m_menu->actions())
        if (!action->shortcut().isEmpty() && action->shortcut() == key)
            return action;
    return nullptr;
}

QList<CBookmark> CDbGrid::MarkedRows() const
{
    QList<CBookmark> marked;
    CClientDataSet *ds = DataSet();
    if (!ds || !ds->Active() || !MultiSelect())
        return marked;
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        if (const int row = m_gridModel->SourceRow(index.row()); row >= 0)
            rows << row;
    std::sort(rows.begin(), rows.end());
    const int insertRow = ds->InsertRow();
    for (int row : std::as_const(rows)) {
        if (row == insertRow)
            continue;
        const int record = insertRow >= 0 && row > insertRow ? row - 1 : row;
        if (record < ds->RecordCount())
            marked << ds->RecordBookmark(record);
    }
    return marked;
}

void CDbGrid::DeleteRows(const QList<CBookmark> &rows)
{
    CClientDataSet *ds = DataSet();
    if (!ds || !ds->Active() || rows.isEmpty())
        return;
    // Pending input in the record's edits first, as before any other data action.
    CommitPendingInput(ds);
    auto *table = qobject_cast<CDbTable *>(ds);
    // Inside a transaction the form already runs, the deletes simply join it.
    const bool ownTransaction = table && !table->InTransaction();
    CSqlConnection *connection = ownTransaction ? table->Connection() : nullptr;
    // The table's own transaction only caches the statements and runs them one by one at
    // commit; the server transaction around it makes the commit all or nothing. It is the
    // same scope a save uses, so it begins the way the driver says (SQLite: BEGIN IMMEDIATE,
    // which takes the write lock at once instead of failing half-way when another program
    // wrote meanwhile).
    const bool ownServerTransaction =
        connection && connection->IsConnected() && !connection->InTransaction();
    const CDataSetRows before = ds->CopyRows();

    ds->DisableControls();
    const auto enable = MakeCleanupGuard([ds] { ds->EnableControls(); });
    std::optional<CDbServerTransaction> server;
    try {
        if (ownServerTransaction)
            server.emplace(*connection, table->Driver());
        if (ownTransaction)
            table->StartTransaction();
        // In one pass: row by row, each delete would search and shift all rows of the data
        // set, which grows with the marked rows times all rows.
        ds->DeleteRows(rows);
        if (ownTransaction)
            table->CommitTransaction();
        if (server)
            server->Commit();
    } catch (...) {
        if (server)
            server->Rollback();
        if (ownTransaction && table->InTransaction())
            table->RollbackTransaction();
        // A commit that failed half-way leaves the table without its saved rows; the server
        // has them all again, so the grid shows them all again.
        if (ownServerTransaction || !table) {
            if (ds->StoredRowCount() != int(before.rows.size())) {
                if (table) {
                    CDbTableInternalUpdate internal(*table);
                    ds->RestoreRows(before);
                } else {
                    ds->RestoreRows(before);
                }
            }
        }
        throw;
    }
}

void CDbGrid::CtrlDelete()
{
    CClientDataSet *ds = DataSet();
    if (!ds || !ds->Active() || m_readOnly || ds->IsEmpty() || !ds->CanModify())
        return;
    // A delete the table refuses ends silently, without a question first.
    if (auto *table = qobject_cast<CDbTable *>(ds);
        table && !table->IsAllowed(DbTableAction::Delete))
        return;
    const QList<CBookmark> marked = MarkedRows();
    const QString question =
        DbConfirmationText(ds, marked.size() < 2 ? DeleteQuestion : DeleteMarkedQuestion);
    // Asked whatever ConfirmDelete says: a stray Ctrl+Del must never delete unasked.
    if (QMessageBox::question(window(), QGuiApplication::applicationDisplayName(), question,
                              QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    if (marked.isEmpty())
        ds->Delete();
    else
        DeleteRows(marked);
}

bool CDbGrid::event(QEvent *event)
{
    // While the grid has the focus, the keys of its own actions beat the window's shortcuts
    // (the data tool bar): they act on the grid's data set. A key whose action is not possible
    // now is left to the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence sequence(key->keyCombination());
        CClientDataSet *ds = DataSet();
        bool mine = sequence == ctrlDelete && ds && ds->Active();
        // Ctrl+Return opens the cell's picker before any window shortcut on those keys.
        if (EditButtonShown() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::ControlModifier)
            mine = true;
        if (QAction *action = mine ? nullptr : ActionForKey(sequence)) {
            ActionMenuPopup();
            mine = action->isEnabled();
        }
        // Claimed while a cell editor has the focus, the key press goes to the editor, which
        // may use it for itself (a drop-down searches its entries): the editor hands it over.
        m_editorKey = QKeySequence();
        if (QWidget *editor = OpenEditor(); mine && editor) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && (focus == editor || editor->isAncestorOf(focus)))
                m_editorKey = sequence;
        }
        if (mine) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void CDbGrid::keyPressEvent(QKeyEvent *event)
{
    const QKeySequence sequence(event->keyCombination());
    // On a heading, Left and Right collapse and expand its group.
    if (const int row = currentIndex().row();
        IsGroupRow(row) && event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        SetGroupExpanded(row, event->key() == Qt::Key_Right);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::ControlModifier && ClickEditButton()) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && DownLeavesLastRow()) {
        RunGuarded(window(), [this] { LeaveLastRowDownwards(); });
        event->accept();
        return;
    }
    KeyUse use = KeyUse::None;
    const bool ok = RunGuarded(window(), [this, &sequence, &use] { use = RunOwnKey(sequence); });
    if (use != KeyUse::None || !ok)
        event->accept();
    // F2 also opens the cell editor, as it does without the menu.
    if (ok && use != KeyUse::Taken)
        QTableView::keyPressEvent(event);
}

CDbGrid::KeyUse CDbGrid::RunOwnKey(const QKeySequence &sequence)
{
    if (sequence == ctrlDelete && DataSet()) {
        CtrlDelete();
        return KeyUse::Taken;
    }
    if (QAction *action = ActionForKey(sequence)) {
        ActionMenuPopup();
        if (action->isEnabled()) {
            ActionMenuClick(action);
            return action->data().toInt() == DbActionCode(cDbEdit) ? KeyUse::Edit : KeyUse::Taken;
        }
    }
    return KeyUse::None;
}

// The rows of a detail grid (a currency's rates, a folder's pages) are entered one after the
// other: Down on the last row posts it into the form's record, as leaving it for another row
// does, and starts the next one at the end. A new row the user has not touched stays as it is
// (it goes again when it is left, saved or cancelled: MarkInsertForInput), and a row its table
// refuses stays with the refusal's message. The form's record itself is saved only by its own
// save.
bool CDbGrid::DownLeavesLastRow() const
{
    CClientDataSet *ds = DataSet();
    if (!ds || !ds->Active() || m_readOnly || Grouped() || !DbFormRecord(this, ds))
        return false;
    const int rows = m_gridModel->rowCount();
    const QModelIndex current = currentIndex();
    return rows == 0 || (current.isValid() && current.row() == rows - 1 &&
                         m_gridModel->SourceRow(current.row()) == m_dataModel->CurrentRow());
}

void CDbGrid::LeaveLastRowDownwards()
{
    CClientDataSet *ds = DataSet();
    if (LeaveEditedRow() && DbActionAllowed(ds, DbActionCode(cDbInsert))) {
        ds->Append();
        ds->MarkInsertForInput();
    }
}

bool CDbGrid::NewLeavesEditedRow() const
{
    CClientDataSet *ds = DataSet();
    const auto *table = qobject_cast<const CDbTable *>(ds);
    return table && !m_readOnly && DbFormRecord(this, ds) && table->InsertAllowedOncePosted();
}

bool CDbGrid::LeaveEditedRow()
{
    CClientDataSet *ds = DataSet();
    CommitPendingInput(ds);
    // What the table and the form filled in (keys, defaults) is no input of the user's.
    if (ds->State() == CDataSetState::Insert && !ds->RecordChangedSinceStart())
        return false;
    ds->CheckBrowseMode();
    return !ds->IsEditing();
}

bool CDbGrid::EditorKeyPress(QKeyEvent *event)
{
    const QKeySequence sequence(event->keyCombination());
    if (m_editorKey.isEmpty() || std::exchange(m_editorKey, QKeySequence()) != sequence)
        return false;
    RunGuarded(window(), [this, &sequence] { RunOwnKey(sequence); });
    return true;
}

void CDbGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_menu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    m_menu->popup(event->globalPos());
    event->accept();
}

void CDbGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (m_shownOnce && !m_settling)
        ScaleColumnsToWidth();
    KeepColumnsWithinWidth();
    UpdateEditButton();
}

void CDbGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // Sizes up to the first show, and the layout's first pass right after it, are not chosen
    // by the user: the columns are fitted to their content and the settled width is
    // remembered.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_settling = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_fitted)
                FitColumnsToContent();
            if (m_settling)
                RememberWidth();
        });
    }
}
