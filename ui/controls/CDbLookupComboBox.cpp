/*
 * Shows the rows of a lookup list in a combo box and writes the key of the chosen row into a bound
 * field. Resolve decides where the list, its key and its shown field come from. RebuildList puts
 * the list data set into the model and lays out its columns. ShowValue finds the row whose key
 * equals the bound field's value through FindKeyRow, which keeps a hash of the keys until the list
 * changes, and OnActivated writes the chosen key back. m_loading marks index changes made by the
 * code itself, and long lists get a sampled size hint.
 */
#include "CDbLookupComboBox.h"

#include "CField.h"
#include "CLookupList.h"
#include "ErrorBoundary.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QtMath>

#include <algorithm>

#include <utility>

CDbLookupComboBox::CDbLookupComboBox(QWidget *parent)
    : QComboBox(parent), m_binding(new CFieldBinding(this)),
      m_listModel(new CDataSetModel(nullptr, this))
{
    setEditable(false);
    setModel(m_listModel);
    // A lookup field brings its own list, so the list follows the bound field and is rebuilt
    // before the value is shown.
    m_binding->ShowValue = [this](CField *) {
        RebuildList();
        ShowValue();
    };
    connect(m_binding, &CFieldBinding::editableChanged, this,
            [this] { setEnabled(m_binding->CanModify()); });
    connect(this, &QComboBox::activated, this, &CDbLookupComboBox::OnActivated);
    // Any change of the list's rows makes the key search build its rows anew.
    const auto listChanged = [this] {
        m_keyRowsValid = false;
        // With AdjustToContentsOnFirstShow the width measured at the first show is kept; only
        // before that show, or with AdjustToContents, is it measured again.
        if (!m_shownOnce || sizeAdjustPolicy() == AdjustToContents)
            m_sampledHint = QSize();
    };
    connect(m_listModel, &QAbstractItemModel::modelReset, this, listChanged);
    connect(m_listModel, &QAbstractItemModel::layoutChanged, this, listChanged);
    connect(m_listModel, &QAbstractItemModel::rowsInserted, this, listChanged);
    connect(m_listModel, &QAbstractItemModel::rowsRemoved, this, listChanged);
    connect(m_listModel, &QAbstractItemModel::rowsMoved, this, listChanged);
    connect(m_listModel, &QAbstractItemModel::dataChanged, this, listChanged);
    // A reset of the list (reopened, refiltered) loses the shown row.
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &CDbLookupComboBox::ShowValue);
}

QColor CDbLookupComboBox::Color() const
{
    return palette().color(QPalette::Base);
}

void CDbLookupComboBox::SetColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    setPalette(p);
}

void CDbLookupComboBox::SetListSource(CDataSource *source)
{
    if (m_listSource == source)
        return;
    // Drops every connection from the old source to this box, the dataSetReplaced one included.
    if (m_listSource)
        m_listSource->disconnect(this);
    m_listSource = source;
    if (source)
        connect(source, &CDataSource::dataSetReplaced, this, [this] {
            RebuildList();
            ShowValue();
        });
    RebuildList();
    ShowValue();
}

void CDbLookupComboBox::SetKeyField(const QString &name)
{
    m_keyField = name;
    // The shown columns do not depend on the key, so only the shown row is searched again;
    // FindKeyRow notices a different key column by its index.
    ShowValue();
}

void CDbLookupComboBox::SetListField(const QString &name)
{
    m_listField = name;
    RebuildList();
    ShowValue();
}

CDbLookupComboBox::Lookup CDbLookupComboBox::Resolve() const
{
    Lookup l;
    // An explicit list source wins over a lookup field's definition, and its key goes into the
    // bound field itself. When neither applies, the Lookup has a null list.
    if (m_listSource) {
        l.list = m_listSource->DataSet();
        l.listKey = m_keyField;
        l.listResult = m_listField;
        l.dataKey = m_binding->DataField();
        return l;
    }
    if (const CField *field = m_binding->Field(); field && field->IsLookup()) {
        l.list = field->Def().lookupDataSet.data();
        l.listKey = field->Def().lookupKeyFields;
        l.listResult = field->Def().lookupResultField;
        l.dataKey = field->Def().keyFields;
    }
    return l;
}

CField *CDbLookupComboBox::KeyTarget() const
{
    const Lookup l = Resolve();
    CClientDataSet *ds = m_binding->DataSet();
    // Null while the bound data set is closed or no key field is known; FindField may also find
    // none.
    if (!ds || !ds->Active() || l.dataKey.isEmpty())
        return nullptr;
    return ds->FindField(l.dataKey);
}

namespace {

QStringList listFieldNames(const QString &listField)
{
    QStringList names;
    // Names are trimmed and blanks dropped, so "A; ;B;" gives A and B.
    for (const QString &name : listField.split(u';', Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    return names;
}

} // namespace

void CDbLookupComboBox::RebuildList()
{
    const Lookup l = Resolve();
    const QStringList fields = listFieldNames(l.listResult);
    // Replacing the model's data set resets it, and that reset calls ShowValue on a half-built
    // list; m_loading makes that call return, and the callers show the value afterwards.
    m_loading = true;
    m_listModel->SetDataSet(l.list);
    const int column = fields.isEmpty() ? -1 : m_listModel->ColumnOfField(fields.first());
    setModelColumn(column >= 0 ? column : 0);
    ShowListColumns(fields);
    m_loading = false;
}

void CDbLookupComboBox::ShowListColumns(const QStringList &fields)
{
    auto *table = qobject_cast<QTableView *>(view());
    // Fewer than two fields use a plain list view. It replaces a table left from an earlier layout
    // and keeps that table's minimum width.
    if (fields.size() < 2) {
        if (table) {
            auto *list = new QListView;
            list->setMinimumWidth(table->minimumWidth());
            setView(list);
        }
        return;
    }
    if (!table) {
        table = new QTableView;
        table->setMinimumWidth(view()->minimumWidth());
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->setMinimumSectionSize(0);
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setShowGrid(false);
        table->setWordWrap(false);
        setView(table);
    }
    // Only the list fields, in their order.
    QHeaderView *header = table->horizontalHeader();
    // All columns are hidden first. Each named column is then shown and moved to the next visual
    // position, so "B;A" puts B at 0 and A at 1; unknown names are skipped.
    for (int column = 0; column < m_listModel->columnCount(); ++column)
        table->setColumnHidden(column, true);
    int position = 0;
    for (const QString &name : fields) {
        const int column = m_listModel->ColumnOfField(name);
        if (column < 0)
            continue;
        table->setColumnHidden(column, false);
        header->moveSection(header->visualIndex(column), position++);
    }
    table->resizeColumnsToContents();
}

Variant CDbLookupComboBox::KeyValue() const
{
    const Lookup l = Resolve();
    // The combo row and the record number are the same index, so the key is read without moving
    // the list's cursor.
    const int row = currentIndex();
    if (!l.list || !l.list->Active() || row < 0 || row >= l.list->RecordCount())
        return Var::null();
    const int keyIndex = l.list->FieldIndex(l.listKey);
    return keyIndex < 0 ? Var::null() : l.list->RecordValue(row, keyIndex);
}

void CDbLookupComboBox::ShowValue()
{
    if (m_loading)
        return;
    const Lookup l = Resolve();
    const CField *target = KeyTarget();
    int found = -1;
    // A Null field value or an unknown key column leaves found at -1, which shows no row.
    if (target && l.list && l.list->Active() && !target->IsNull()) {
        const int keyIndex = l.list->FieldIndex(l.listKey);
        if (keyIndex >= 0)
            found = FindKeyRow(*l.list, keyIndex, target->Value());
    }
    m_loading = true;
    setCurrentIndex(found);
    m_loading = false;
}

int CDbLookupComboBox::FindKeyRow(const CClientDataSet &list, int keyIndex, const Variant &key)
{
    const int rows = list.RecordCount();
    // The hash is built again when it is marked invalid, or when the list, key column or record
    // count differ from those it was built for.
    if (!m_keyRowsValid || m_keyRowsList != &list || m_keyRowsIndex != keyIndex ||
        m_keyRowsCount != rows) {
        m_keyRows.clear();
        m_keyRowsList = &list;
        m_keyRowsIndex = keyIndex;
        m_keyRowsCount = rows;
        m_keyRowsValid = true;
        bool wholeNumbers = true;
        // The build stops at the first key that is neither a whole number nor null.
        for (int row = 0; row < rows && wholeNumbers; ++row) {
            const Variant value = list.RecordValue(row, keyIndex);
            if (Var::isInteger(value)) {
                const qint64 number = value.toLongLong();
                // Only the first row of a repeated key is kept: keys 5, 7, 5 give 5→0 and 7→1.
                if (!m_keyRows.contains(number))
                    m_keyRows.insert(number, row);
            } else
                wholeNumbers = Var::isNull(value) || Var::isEmpty(value);
        }
        // A list with any other key has no hash, so every search uses the full scan below.
        if (!wholeNumbers)
            m_keyRows.clear();
    }
    // A whole number equals exactly the whole numbers of its value; the row found is checked
    // against the list as it is now.
    if (Var::isInteger(key) && (rows == 0 || !m_keyRows.isEmpty())) {
        const int row = m_keyRows.value(key.toLongLong(), -1);
        // If the hashed row's value no longer equals the key, the search falls through to the full
        // scan; a key missing from the hash returns -1 at once.
        if (row < 0 || Var::equals(list.RecordValue(row, keyIndex), key))
            return row;
    }
    for (int row = 0; row < rows; ++row)
        if (Var::equals(list.RecordValue(row, keyIndex), key))
            return row;
    return -1;
}

void CDbLookupComboBox::OnActivated(int row)
{
    if (m_loading)
        return;
    // The row argument is not used, because KeyValue reads the current index. Without a key
    // target, or when the record cannot enter edit state, the box goes back to the field's value.
    // An error, shown later, has the same effect.
    const bool ok = RunGuarded(
        this,
        [this] {
            const Variant key = KeyValue();
            CField *target = KeyTarget();
            if (!target || !m_binding->Edit()) {
                ShowValue();
                return;
            }
            target->SetValue(key);
        },
        ErrorDisplay::Deferred);
    if (!ok)
        ShowValue();
}

void CDbLookupComboBox::showPopup()
{
    // The list is read again first, so its row count is checked only after that.
    ReadLookupListAgain(Resolve().list, this, m_binding->DataSet());
    if (count() == 0) {
        m_emptyListOpen = true;
        return;
    }
    // The list's rows may have changed since it was laid out (a reset forgets hidden columns).
    ShowListColumns(listFieldNames(Resolve().listResult));
    QComboBox::showPopup();
}

// QComboBox sizes a box to its contents by asking every row for its text and measuring it: for
// a list of all persons that is tens of thousands of calculated names, shaped one by one, each
// time a form with such a box is shown. A list longer than MeasuredRows is measured by that
// many rows spread evenly over it and the row shown, in the way QComboBox measures; a shorter
// list is left to QComboBox.
bool CDbLookupComboBox::MeasuresSample() const
{
    const SizeAdjustPolicy policy = sizeAdjustPolicy();
    return (policy == AdjustToContents || policy == AdjustToContentsOnFirstShow) &&
           count() > MeasuredRows;
}

QSize CDbLookupComboBox::SampledSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const int rows = count();
    bool hasIcon = false;
    int width = 0;
    const auto measure = [&](int row) {
        const int text = fm.boundingRect(itemText(row)).width();
        if (itemIcon(row).isNull()) {
            width = std::max(width, text);
        } else {
            hasIcon = true;
            width = std::max(width, text + iconSize().width() + 4);
        }
    };
    // Sample rows are spread evenly: with 25000 rows, i*25000/1000 picks 0, 25, 50 … 24975. The
    // product is taken in 64 bits so that it cannot overflow int.
    for (int i = 0; i < MeasuredRows; ++i)
        measure(int(qint64(i) * rows / MeasuredRows));
    // The shown row is measured as well, so the box is at least as wide as the text it shows.
    if (currentIndex() >= 0)
        measure(currentIndex());
    if (!placeholderText().isEmpty())
        width = std::max(width, fm.boundingRect(placeholderText()).width());
    if (minimumContentsLength() > 0)
        width = std::max(width, minimumContentsLength() * fm.horizontalAdvance(u'X') +
                                    (hasIcon ? iconSize().width() + 4 : 0));
    // The text height is at least 14 pixels, plus 2, and an icon may raise it; sizeFromContents
    // then adds the style's frame and arrow.
    int height = std::max(qCeil(QFontMetricsF(fm).height()), 14) + 2;
    if (hasIcon)
        height = std::max(height, iconSize().height() + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(width, height), this);
}

QSize CDbLookupComboBox::sizeHint() const
{
    if (!MeasuresSample())
        return QComboBox::sizeHint();
    if (!m_sampledHint.isValid())
        m_sampledHint = SampledSizeHint();
    return m_sampledHint;
}

QSize CDbLookupComboBox::minimumSizeHint() const
{
    // With a minimum length QComboBox measures no row for the minimum.
    if (!MeasuresSample() || minimumContentsLength() > 0)
        return QComboBox::minimumSizeHint();
    return sizeHint();
}

bool CDbLookupComboBox::event(QEvent *event)
{
    // std::exchange returns the old flag, so only the first Show clears the hint.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        (event->type() == QEvent::Show && !std::exchange(m_shownOnce, true)))
        m_sampledHint = QSize();
    // Esc arrives first as a ShortcutOverride. Accepting it keeps the window's Cancel shortcut
    // from taking the key, so it reaches keyPressEvent.
    if (event->type() == QEvent::ShortcutOverride && m_emptyListOpen &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
        event->accept();
        return true;
    }
    return QComboBox::event(event);
}

void CDbLookupComboBox::focusOutEvent(QFocusEvent *event)
{
    // Leaving the box ends the empty-list state, so a later Esc goes its usual way.
    m_emptyListOpen = false;
    QComboBox::focusOutEvent(event);
}

void CDbLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    if (std::exchange(m_emptyListOpen, false) && event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    // The pressed key combination is compared with the whole sequence, so only a NullValueKey of
    // one key can match.
    if (!m_nullValueKey.isEmpty() && m_binding->CanModify() &&
        QKeySequence(event->keyCombination()) == m_nullValueKey) {
        event->accept();
        RunGuarded(
            this,
            [this] {
                if (m_binding->Edit())
                    if (CField *target = KeyTarget())
                        target->Clear();
            },
            ErrorDisplay::Deferred);
        // The box is shown again whatever happened: blank when the field was cleared, or back on
        // the old value when the guarded code did not clear it.
        ShowValue();
        return;
    }
    QComboBox::keyPressEvent(event);
}
