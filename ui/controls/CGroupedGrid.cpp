/*
 * A tree item model over levels of rows, where each level keeps its column definitions and its
 * rows as one flat array of values per field slot, and a detail level links to its master level
 * through key fields. Rows come in through SetRows or LoadRows, which do not touch the tree;
 * Rebuild then sorts and groups the rows of each top level under the root, and hangs the matching
 * detail rows below each data row, found through an index keyed by the joined key values. Nodes
 * live in blocks that are reused from one rebuild to the next, and every QModelIndex carries its
 * node as the internal pointer. The column order, visibility, grouping and sort can be saved to
 * XML and loaded back, and the print description reads the same nodes.
 */
#include "CGroupedGrid.h"

#include "CClientDataSet.h"
#include "CField.h"
#include "print/CPrintDocument.h"
#include "support/GermanCollation.h"

#include <QCollator>
#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Right and Center map to their Qt flags, and every other value falls back to left.
Qt::Alignment AlignmentOf(CGridAlign align)
{
    return align == CGridAlign::Right    ? Qt::AlignRight
           : align == CGridAlign::Center ? Qt::AlignHCenter
                                         : Qt::AlignLeft;
}

// Null first, then numbers by value, dates and times, texts; mixed kinds by their text. Texts
// in the program's German order (umlauts beside their base letters), without regard to case.
int CompareValues(const Variant &a, const Variant &b)
{
    // Two nulls are equal, and a null sorts before any value that is not null, whatever its kind.
    const bool nullA = Var::isNullOrEmpty(a);
    const bool nullB = Var::isNullOrEmpty(b);
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    if (Var::isNumeric(a) && Var::isNumeric(b)) {
        // If either side is an integer or money, both sides are converted to Money and compared
        // there; only two numbers of neither kind are compared as doubles.
        if (Var::isMoney(a) || Var::isMoney(b) || Var::isInteger(a) || Var::isInteger(b)) {
            const Money ma = Var::toMoney(a);
            const Money mb = Var::toMoney(b);
            return ma < mb ? -1 : (mb < ma ? 1 : 0);
        }
        const double da = Var::toDouble(a);
        const double db = Var::toDouble(b);
        return da < db ? -1 : (db < da ? 1 : 0);
    }
    if (Var::isDateTime(a) && Var::isDateTime(b)) {
        // A plain date counts as the start of its day, so it equals a date-time at midnight of
        // that day and sorts before any later time on it.
        const QDateTime da =
            a.typeId() == QMetaType::QDate ? a.toDate().startOfDay() : a.toDateTime();
        const QDateTime db =
            b.typeId() == QMetaType::QDate ? b.toDate().startOfDay() : b.toDateTime();
        return da < db ? -1 : (db < da ? 1 : 0);
    }
    // Texts, and any mix of kinds such as a number against a date, are compared by their text in
    // German order without regard to case.
    return GermanCollation::CompareIgnoringCase(a.toString(), b.toString());
}

// The text key that matches master rows to detail rows. Null gives an empty key. Any number goes
// through a double with 17 significant digits, so an integer 5 and a double 5.0 both give "5" and
// find each other. Everything else gives its text.
QString KeyOf(const Variant &v)
{
    if (Var::isNullOrEmpty(v))
        return QString();
    if (Var::isNumeric(v))
        return QString::number(Var::toDouble(v), 'g', 17);
    return v.toString();
}

// The order key of a null value: below every number a slot's values order by.
constexpr qint64 NullOrderKey = std::numeric_limits<qint64>::min();

// Nodes are made in blocks of this many.
constexpr size_t NodeBlockSize = 4096;

const Variant &NullValue()
{
    // Static, so that ValueOf can hand out a reference to it that stays valid after the call.
    static const Variant null = Var::null();
    return null;
}

// The key fields of a link: one name, or several separated by ";".
QStringList KeyFields(const QString &keyFields)
{
    // Empty pieces are skipped, so "a;;b" gives two names and an empty string gives none.
    return keyFields.split(u';', Qt::SkipEmptyParts);
}

} // namespace

// The root node is made once and owned here. It holds no row and stands for the invalid model
// index.
CGroupedGrid::CGroupedGrid(QObject *parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<CGridNode>())
{
}

CGroupedGrid::~CGroupedGrid() = default;

// Appends a level and returns its index. A negative master makes it a top level, whose rows hang
// under the root. An empty detail index is added alongside, so m_detailIndex stays as long as
// m_levels. Nothing is rebuilt here.
int CGroupedGrid::AddLevel(const QString &name, const QString &caption, int master,
                           const QString &keyField, const QString &masterKeyField)
{
    LevelData data;
    data.def.name = name;
    data.def.caption = caption;
    data.def.master = master;
    data.def.keyField = keyField;
    data.def.masterKeyField = masterKeyField;
    m_levels.push_back(std::move(data));
    m_detailIndex.emplace_back();
    return int(m_levels.size()) - 1;
}

// Matches names without regard to case and gives the first match, or -1.
int CGroupedGrid::FindLevel(const QString &name) const
{
    for (size_t i = 0; i < m_levels.size(); ++i) {
        if (m_levels[i].def.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// The new column's colIndex is its position in the list, so among the visible columns it shows
// last. Group indexes are renumbered in case the column arrives with one. The tree is not rebuilt
// here.
int CGroupedGrid::AddColumn(int level, const CGridColumn &column)
{
    auto &columns = m_levels[level].def.columns;
    columns.append(column);
    columns.last().colIndex = int(columns.size()) - 1;
    NormaliseGroupIndexes(level);
    Invalidate(level);
    return int(columns.size()) - 1;
}

// Matches column names without regard to case and gives the first match, or -1.
int CGroupedGrid::FindColumn(int level, const QString &name) const
{
    const auto &columns = m_levels[level].def.columns;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Matches by field name rather than by column name, without regard to case; -1 when no column
// shows the field.
int CGroupedGrid::ColumnOfField(int level, const QString &fieldName) const
{
    const auto &columns = m_levels[level].def.columns;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Rebuilt on first use after cacheValid was cleared, for example by SetRows. columnSlot maps each
// column to the slot of its field in the level's rows, -1 when the rows lack that field. visible
// lists the visible columns by colIndex, and the stable sort keeps definition order where colIndex
// values tie. It changes the level inside a const call, so these members have to be mutable.
const CGroupedGrid::LevelData &CGroupedGrid::Cached(int level) const
{
    const LevelData &data = m_levels[size_t(level)];
    if (!data.cacheValid) {
        const auto &columns = data.def.columns;
        data.columnSlot.assign(size_t(columns.size()), -1);
        for (int i = 0; i < columns.size(); ++i)
            data.columnSlot[size_t(i)] = data.fieldSlot.value(columns[i].fieldName.toLower(), -1);
        data.visible.clear();
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].visible)
                data.visible.append(i);
        }
        std::stable_sort(data.visible.begin(), data.visible.end(),
                         [&](int a, int b) { return columns[a].colIndex < columns[b].colIndex; });
        data.cacheValid = true;
    }
    return data;
}

QList<int> CGroupedGrid::VisibleColumns(int level) const
{
    return Cached(level).visible;
}

// Adds up the widths of the visible columns only; hidden columns count nothing.
int CGroupedGrid::VisibleColumnsWidth(int level) const
{
    int sum = 0;
    for (int c : VisibleColumns(level))
        sum += m_levels[level].def.columns[c].width;
    return sum;
}

// The columns that have a groupIndex of 0 or more, ordered by that index. Equal indexes keep their
// definition order.
QList<int> CGroupedGrid::GroupColumns(int level) const
{
    const auto &columns = m_levels[level].def.columns;
    QList<int> result;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].groupIndex >= 0)
            result.append(i);
    }
    std::stable_sort(result.begin(), result.end(),
                     [&](int a, int b) { return columns[a].groupIndex < columns[b].groupIndex; });
    return result;
}

// The set of visible columns changes the column count, so the whole model is reset.
void CGroupedGrid::SetColumnVisible(int level, int column, bool on)
{
    m_levels[level].def.columns[column].visible = on;
    Invalidate(level);
    Rebuild();
}

void CGroupedGrid::SetColumnWidth(int level, int column, int width)
{
    // A negative width is stored as 0. No signal is sent and nothing is rebuilt.
    m_levels[level].def.columns[column].width = std::max(width, 0);
}

// The position of the column among the visible ones is its header section. It is -1 when the
// column is hidden or belongs to a detail level, and then no signal goes out.
void CGroupedGrid::SetColumnCaption(int level, int column, const QString &caption)
{
    m_levels[level].def.columns[column].caption = caption;
    // The header shows the top level's captions.
    const int section = level == 0 ? Cached(level).visible.indexOf(column) : -1;
    if (section >= 0)
        emit headerDataChanged(Qt::Horizontal, section, section);
}

void CGroupedGrid::SetColumnFooter(int level, int column, bool sum, const QString &format,
                                   bool count)
{
    CGridColumn &c = m_levels[level].def.columns[column];
    c.footerSum = sum;
    c.footerFormat = format;
    // Counting is kept only together with a sum, so count without sum never takes effect.
    c.footerCount = sum && count;
}

// Orders all columns by colIndex, hidden ones included, takes the column out and puts it back at
// the position, which is clamped to the remaining count, then numbers every column 0..n-1.
// Example: A, B, C with colIndex 0, 1, 2 and C moved to 0 become C 0, A 1, B 2.
void CGroupedGrid::MoveColumn(int level, int column, int position)
{
    auto &columns = m_levels[level].def.columns;
    QList<int> order;
    for (int i = 0; i < columns.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return columns[a].colIndex < columns[b].colIndex; });
    order.removeOne(column);
    order.insert(std::clamp(position, 0, int(order.size())), column);
    for (int i = 0; i < order.size(); ++i)
        columns[order[i]].colIndex = i;
    Invalidate(level);
    Rebuild();
}

// Takes the column out of the group order and inserts it at groupIndex, clamped to the end; a
// negative index only takes it out. The others are then numbered without gaps. Example: groups [A,
// B] and C set to 5 become A 0, B 1, C 2.
void CGroupedGrid::SetGroupIndex(int level, int column, int groupIndex)
{
    auto &columns = m_levels[level].def.columns;
    QList<int> groups = GroupColumns(level);
    groups.removeOne(column);
    if (groupIndex >= 0)
        groups.insert(std::min(groupIndex, int(groups.size())), column);
    for (auto &c : columns)
        c.groupIndex = -1;
    for (int i = 0; i < groups.size(); ++i)
        columns[groups[i]].groupIndex = i;
    Rebuild();
}

// Leaves exactly one sort column. Grouped columns still sort ahead of it, because BuildRows puts
// the group keys first.
void CGroupedGrid::SortBy(int level, int column, Qt::SortOrder order)
{
    for (auto &c : m_levels[level].def.columns)
        c.sortIndex = -1;
    auto &c = m_levels[level].def.columns[column];
    c.sortIndex = 0;
    c.sortOrder = order;
    Rebuild();
}

void CGroupedGrid::ClearSort(int level)
{
    for (auto &c : m_levels[level].def.columns)
        c.sortIndex = -1;
    Rebuild();
}

// Numbers the colIndex values 0..n-1 while keeping their order, so gaps and duplicates, such as a
// loaded layout may bring, disappear. Duplicates keep their definition order.
void CGroupedGrid::NormaliseColIndexes(int level)
{
    auto &columns = m_levels[level].def.columns;
    QList<int> order;
    for (int i = 0; i < columns.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return columns[a].colIndex < columns[b].colIndex; });
    for (int i = 0; i < order.size(); ++i)
        columns[order[i]].colIndex = i;
    Invalidate(level);
}

// Closes the gaps between group indexes, for example 0, 2, 5 become 0, 1, 2.
void CGroupedGrid::NormaliseGroupIndexes(int level)
{
    const QList<int> groups = GroupColumns(level);
    for (int i = 0; i < groups.size(); ++i)
        m_levels[level].def.columns[groups[i]].groupIndex = i;
}

// --- rows ---

void CGroupedGrid::SetRows(int level, const QStringList &fields,
                           std::vector<std::vector<Variant>> rows)
{
    // Values are stored row by row in one flat vector with fields.size() values per row, which is
    // why At finds row r, slot s at r * fields.size() + s.
    LevelData &data = m_levels[level];
    data.fields = fields;
    data.fieldSlot.clear();
    // Slot keys are lowercase so that lookups by field name ignore case. Of two names that differ
    // only in case, the later one keeps the key.
    for (int i = 0; i < fields.size(); ++i)
        data.fieldSlot.insert(fields[i].toLower(), i);
    data.values.clear();
    data.values.reserve(rows.size() * size_t(fields.size()));
    for (auto &row : rows) {
        // Each row is padded with default values or cut to the field count, so the stride holds
        // for every row; a row of 2 values over 3 fields gets a third, default value.
        row.resize(size_t(fields.size()));
        for (auto &v : row)
            data.values.push_back(std::move(v));
    }
    data.rowCount = int(rows.size());
    // Rows given directly have no data set and no fields, so display falls back to
    // Var::toDisplayText. LoadRows fills both in after this call.
    data.dataSet = nullptr;
    data.slotFields.assign(size_t(fields.size()), nullptr);
    // Only the column cache is dropped; the tree keeps the old rows until Rebuild.
    data.cacheValid = false;
}

// Copies from the data set only the fields the level needs: each column's field, the level's own
// key fields, and the master key fields that its detail levels look up in it. Each name is taken
// once, without regard to case, and only when the data set has that field. Field pointers and the
// data set are kept for formatting, so the data set has to outlive the rows shown here.
void CGroupedGrid::LoadRows(int level, const CClientDataSet &dataSet)
{
    LevelData &data = m_levels[level];
    QStringList fields;
    auto want = [&](const QString &name) {
        if (!name.isEmpty() && !fields.contains(name, Qt::CaseInsensitive) &&
            dataSet.FindField(name))
            fields.append(name);
    };
    for (const auto &c : data.def.columns)
        want(c.fieldName);
    for (const QString &key : KeyFields(data.def.keyField))
        want(key);
    for (const auto &other : m_levels) {
        if (other.def.master == level)
            for (const QString &key : KeyFields(other.def.masterKeyField))
                want(key);
    }
    std::vector<int> indexes;
    std::vector<const CField *> slotFields;
    for (const QString &f : fields) {
        const CField *field = dataSet.FindField(f);
        // FindField cannot fail here, because want added only names it had found.
        indexes.push_back(field->Index());
        slotFields.push_back(field);
    }
    // A closed data set gives no rows, and std::max keeps a negative count from sizing the vector.
    const int count = dataSet.Active() ? dataSet.RecordCount() : 0;
    std::vector<std::vector<Variant>> rows(size_t(std::max(count, 0)));
    for (int r = 0; r < count; ++r) {
        auto &row = rows[size_t(r)];
        row.reserve(indexes.size());
        for (int index : indexes)
            row.push_back(dataSet.RecordValue(r, index));
    }
    // SetRows clears the data set and the field pointers, so they are set after it.
    SetRows(level, fields, std::move(rows));
    data.dataSet = &dataSet;
    data.slotFields = std::move(slotFields);
}

void CGroupedGrid::ClearRows()
{
    // Each level keeps its field list and loses its rows, then the tree is rebuilt empty.
    for (size_t i = 0; i < m_levels.size(); ++i)
        SetRows(int(i), m_levels[i].fields, {});
    Rebuild();
}

int CGroupedGrid::Slot(int level, const QString &fieldName) const
{
    // -1 when the level's rows lack the field. The name is matched without regard to case.
    return m_levels[level].fieldSlot.value(fieldName.toLower(), -1);
}

// If any key field is missing from the rows, the result is empty and the link is unusable; Rebuild
// and BuildGroups skip such levels.
std::vector<int> CGroupedGrid::KeySlots(int level, const QString &keyFields) const
{
    std::vector<int> keySlots;
    for (const QString &key : KeyFields(keyFields)) {
        const int slot = Slot(level, key);
        if (slot < 0)
            return {};
        keySlots.push_back(slot);
    }
    return keySlots;
}

// A single field gives its value's key alone. Several fields give each value's key followed by the
// unit separator 0x1f, so ("1", "23") gives "1\x1f23\x1f" and ("12", "3") gives "12\x1f3\x1f",
// which keeps the two apart. Master and detail keys match only when both sides name the same
// number of fields.
QString CGroupedGrid::KeyOf(int level, int row, const std::vector<int> &keySlots) const
{
    if (keySlots.size() == 1)
        return ::KeyOf(At(level, row, keySlots.front()));
    QString key;
    for (int slot : keySlots) {
        key += ::KeyOf(At(level, row, slot));
        key += u'\x1f';
    }
    return key;
}

const Variant &CGroupedGrid::At(int level, int row, int slot) const
{
    // No bounds are checked: callers keep row below rowCount and slot below the field count.
    const LevelData &data = m_levels[level];
    return data.values[size_t(row) * size_t(data.fields.size()) + size_t(slot)];
}

Variant CGroupedGrid::RowValue(int level, int row, const QString &fieldName) const
{
    // Unlike At, an unknown field or a row out of range gives null.
    const int slot = Slot(level, fieldName);
    if (slot < 0 || row < 0 || row >= m_levels[level].rowCount)
        return Var::null();
    return At(level, row, slot);
}

// --- the tree ---

// The order of a slot's values as CompareValues orders them, as one number per row, where that
// order is the order of numbers: every value that is not null a number of exact kind (integer or
// money: compared as money, so the key is the money's units) or every one a text (compared in
// the German order without regard to case, so the key is the rank of the text among the slot's
// distinct texts).
// Null values come first. Empty for any other mix: those values are compared one by one.
std::vector<qint64> CGroupedGrid::OrderKeys(int level, int slot) const
{
    enum class Kind { None, Number, Text };
    const int rows = m_levels[size_t(level)].rowCount;
    Kind kind = Kind::None;
    // The first pass settles the kind. Any value that is neither integer, money nor text, or a mix
    // of numbers and texts, returns empty at once, so doubles are always compared value by value.
    // A slot holding only nulls keeps Kind::None, and every row then gets the same key.
    for (int r = 0; r < rows; ++r) {
        const Variant &v = At(level, r, slot);
        if (Var::isNullOrEmpty(v))
            continue;
        const Kind k = Var::isInteger(v) || Var::isMoney(v) ? Kind::Number
                       : Var::isText(v)                     ? Kind::Text
                                                            : Kind::None;
        if (k == Kind::None || (kind != Kind::None && k != kind))
            return {};
        kind = k;
    }
    // Every row starts at NullOrderKey, so a null stays below every key filled in later.
    std::vector<qint64> keys(size_t(rows), NullOrderKey);
    if (kind == Kind::Number) {
        for (int r = 0; r < rows; ++r) {
            const Variant &v = At(level, r, slot);
            if (Var::isNullOrEmpty(v))
                continue;
            keys[size_t(r)] = Var::toMoney(v).units();
            // A money whose units equal that minimum would be taken for a null, so the slot falls
            // back to comparing values.
            if (keys[size_t(r)] == NullOrderKey)
                return {};
        }
    } else if (kind == Kind::Text) {
        // Distinct texts by their first row, then ranked; texts equal but for case share a rank.
        QHash<QString, int> distinct;
        std::vector<const QString *> texts;
        std::vector<int> textOfRow(size_t(rows), -1);
        for (int r = 0; r < rows; ++r) {
            const Variant &v = At(level, r, slot);
            if (Var::isNullOrEmpty(v))
                continue;
            // texts keeps pointers into the level's stored values rather than copies, and these
            // stay in place while the keys are made.
            const QString &text = *static_cast<const QString *>(v.constData());
            // distinct is keyed by exact text, so "Ab" and "ab" are separate entries here and only
            // share a rank later.
            const auto found = distinct.constFind(text);
            if (found != distinct.constEnd()) {
                textOfRow[size_t(r)] = *found;
            } else {
                textOfRow[size_t(r)] = int(texts.size());
                distinct.insert(text, int(texts.size()));
                texts.push_back(&text);
            }
        }
        // Ranked by their sort keys, and texts of equal keys as CompareValues tells them apart
        // beyond case.
        const QCollator &collator = GermanCollation::CollatorIgnoringCase();
        std::vector<QCollatorSortKey> sortKeys;
        sortKeys.reserve(texts.size());
        for (const QString *text : texts)
            sortKeys.push_back(collator.sortKey(*text));
        const auto compare = [&](int a, int b) {
            const int c = sortKeys[size_t(a)].compare(sortKeys[size_t(b)]);
            return c != 0 ? c : texts[size_t(a)]->compare(*texts[size_t(b)], Qt::CaseInsensitive);
        };
        std::vector<int> byText(texts.size());
        std::iota(byText.begin(), byText.end(), 0);
        std::sort(byText.begin(), byText.end(), [&](int a, int b) { return compare(a, b) < 0; });
        std::vector<qint64> rank(texts.size());
        qint64 current = 0;
        // Neighbours that compare equal share a rank, so ranks are dense. Example: rows "b", "a",
        // "A" sort as a, A, b and get 1, 0, 0.
        for (size_t i = 0; i < byText.size(); ++i) {
            if (i > 0 && compare(byText[i - 1], byText[i]) != 0)
                ++current;
            rank[size_t(byText[i])] = current;
        }
        for (int r = 0; r < rows; ++r) {
            if (textOfRow[size_t(r)] >= 0)
                keys[size_t(r)] = rank[size_t(textOfRow[size_t(r)])];
        }
    }
    return keys;
}

const qint64 *CGroupedGrid::OrderKeysOf(int level, int slot) const
{
    // Null when the slot was not prepared or its keys came out empty; the caller then compares
    // values. The pointer is valid until the next Rebuild clears orderKeys.
    for (const auto &[s, keys] : m_levels[size_t(level)].orderKeys) {
        if (s == slot)
            return keys.empty() ? nullptr : keys.data();
    }
    return nullptr;
}

CGridNode *CGroupedGrid::NewNode(CGridNodeKind kind, int level, CGridNode *parent)
{
    // Skips full blocks and opens a new block of NodeBlockSize capacity when none is left. A node
    // is placed only while its block has room, so emplace_back never reallocates, and node
    // addresses, which are held as parent pointers and in model indexes, stay fixed.
    while (m_nodeBlock < m_nodeBlocks.size() &&
           m_nodeBlocks[m_nodeBlock].size() == m_nodeBlocks[m_nodeBlock].capacity())
        ++m_nodeBlock;
    if (m_nodeBlock == m_nodeBlocks.size()) {
        m_nodeBlocks.emplace_back();
        m_nodeBlocks.back().reserve(NodeBlockSize);
    }
    CGridNode &node = m_nodeBlocks[m_nodeBlock].emplace_back();
    node.kind = kind;
    node.level = level;
    node.parent = parent;
    // indexInParent is the position the node takes among its parent's children, which is the row
    // its model index reports.
    node.indexInParent = int(parent->children.size());
    parent->children.emplace_back(&node);
    return &node;
}

// Resets the whole model, so views must read every index again afterwards. In order: the old tree
// is cleared, order keys are made for each slot used by a group or sort column, every detail level
// is indexed by its key, the top levels are built under the root, and blocks left unused are
// freed.
void CGroupedGrid::Rebuild()
{
    beginResetModel();
    // The blocks keep their memory for the new tree; blocks it no longer needs are freed after.
    m_root->children.clear();
    for (auto &block : m_nodeBlocks)
        block.clear();
    m_nodeBlock = 0;
    m_dataNodes = 0;
    for (size_t l = 0; l < m_levels.size(); ++l) {
        LevelData &data = m_levels[l];
        data.orderKeys.clear();
        for (const CGridColumn &c : data.def.columns) {
            if (c.groupIndex < 0 && c.sortIndex < 0)
                continue;
            const int slot = Slot(int(l), c.fieldName);
            // Slots missing from the rows are skipped, and two columns on the same field share one
            // key vector.
            if (slot < 0 || std::any_of(data.orderKeys.begin(), data.orderKeys.end(),
                                        [&](const auto &keys) { return keys.first == slot; }))
                continue;
            data.orderKeys.emplace_back(slot, OrderKeys(int(l), slot));
        }
    }
    for (size_t l = 0; l < m_levels.size(); ++l) {
        auto &index = m_detailIndex[l];
        index.clear();
        const LevelData &data = m_levels[l];
        if (data.def.master < 0)
            continue;
        const std::vector<int> keySlots = KeySlots(int(l), data.def.keyField);
        if (keySlots.empty())
            continue;
        // Detail rows with the same key go into one list in row order, which is the order
        // BuildRows starts from.
        for (int r = 0; r < data.rowCount; ++r)
            index[KeyOf(int(l), r, keySlots)].push_back(r);
    }
    for (size_t l = 0; l < m_levels.size(); ++l) {
        if (m_levels[l].def.master >= 0)
            continue;
        // builtRows records how many rows went into the tree, so Summary can tell whether the rows
        // still match it.
        m_levels[l].builtRows = m_levels[l].rowCount;
        std::vector<int> rows(size_t(m_levels[l].rowCount));
        for (size_t r = 0; r < rows.size(); ++r)
            rows[r] = int(r);
        BuildRows(m_root.get(), int(l), rows);
    }
    // m_nodeBlock is the last block written, and everything after it goes. Example: 10000 nodes
    // fill blocks 0 and 1 and part of block 2, so a fourth block would be freed.
    if (m_nodeBlocks.size() > m_nodeBlock + 1)
        m_nodeBlocks.resize(m_nodeBlock + 1);
    endResetModel();
}

void CGroupedGrid::BuildRows(CGridNode *parent, int level, std::vector<int> &rows)
{
    // The sort keys are the group columns by groupIndex, then the sort columns by sortIndex. A
    // grouped column also sorts by its own sortOrder, so groups come ascending unless that column
    // is set to descending.
    const auto &columns = m_levels[level].def.columns;
    const QList<int> groups = GroupColumns(level);
    QList<int> sorts;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].sortIndex >= 0)
            sorts.append(i);
    }
    std::stable_sort(sorts.begin(), sorts.end(),
                     [&](int a, int b) { return columns[a].sortIndex < columns[b].sortIndex; });
    struct Key
    {
        int slot;
        bool descending;
        const qint64 *order; // null: compare the values
    };
    std::vector<Key> keys;
    for (int c : groups + sorts) {
        const int slot = Slot(level, columns[c].fieldName);
        if (slot >= 0)
            keys.push_back(
                {slot, columns[c].sortOrder == Qt::DescendingOrder, OrderKeysOf(level, slot)});
    }
    if (!keys.empty()) {
        // The stable sort keeps ties in their incoming order: row order for top levels, detail
        // index order for detail rows.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            for (const Key &k : keys) {
                int cmp;
                // The order keys are indexed by row number, because OrderKeys made one key per row
                // of the level.
                if (k.order) {
                    const qint64 ka = k.order[a];
                    const qint64 kb = k.order[b];
                    cmp = ka < kb ? -1 : (kb < ka ? 1 : 0);
                } else {
                    cmp = CompareValues(At(level, a, k.slot), At(level, b, k.slot));
                }
                if (cmp != 0)
                    return k.descending ? cmp > 0 : cmp < 0;
            }
            return false;
        });
    }
    // The rows are sorted by the group columns first, so equal group values are adjacent, which is
    // what BuildGroups needs.
    BuildGroups(parent, level, groups, 0, rows.begin(), rows.end());
}

void CGroupedGrid::BuildGroups(CGridNode *parent, int level, const QList<int> &groups, int depth,
                               std::vector<int>::iterator begin, std::vector<int>::iterator end)
{
    // At each depth the range is split into runs of equal values of the group column, with one
    // group node per run whose children come from the next depth. Past the last group column, data
    // nodes are added. Example: grouped by country, rows AT, DE, DE make two groups holding one
    // row and two rows.
    if (depth < groups.size()) {
        const int column = groups[depth];
        const int slot = Slot(level, m_levels[level].def.columns[column].fieldName);
        if (slot >= 0) {
            const qint64 *order = OrderKeysOf(level, slot);
            auto it = begin;
            while (it != end) {
                // A group shows the value of its run's first row; with text order keys, texts that
                // differ only in case fall into one run under the first spelling.
                const Variant &value = At(level, *it, slot);
                auto runEnd = it + 1;
                if (order) {
                    const qint64 key = order[*it];
                    while (runEnd != end && order[*runEnd] == key)
                        ++runEnd;
                } else {
                    while (runEnd != end && CompareValues(At(level, *runEnd, slot), value) == 0)
                        ++runEnd;
                }
                CGridNode *group = NewNode(CGridNodeKind::Group, level, parent);
                group->column = column;
                group->value = value;
                BuildGroups(group, level, groups, depth + 1, it, runEnd);
                it = runEnd;
            }
            return;
        }
        // A group column whose field is missing from the rows adds no group level; the same range
        // goes on to the next depth.
        BuildGroups(parent, level, groups, depth + 1, begin, end);
        return;
    }
    // Detail levels of this level, with the slots of their master keys in this level's rows.
    std::vector<std::pair<int, std::vector<int>>> details;
    for (size_t l = 0; l < m_levels.size(); ++l) {
        if (m_levels[l].def.master != level)
            continue;
        // The master key fields are looked up among this level's slots. A detail level whose
        // master keys are missing gets no level nodes.
        std::vector<int> keySlots = KeySlots(level, m_levels[l].def.masterKeyField);
        if (!keySlots.empty())
            details.emplace_back(int(l), std::move(keySlots));
    }
    // Reserves room for this run's data nodes up front.
    parent->children.reserve(parent->children.size() + size_t(end - begin));
    for (auto it = begin; it != end; ++it) {
        CGridNode *node = NewNode(CGridNodeKind::Data, level, parent);
        node->row = *it;
        ++m_dataNodes;
        for (const auto &[d, keySlots] : details) {
            // For each detail level with rows under this row's key, one level node goes below the
            // data row. The detail rows below it are sorted and grouped by their own level's
            // columns.
            const auto found = m_detailIndex[d].constFind(KeyOf(level, *it, keySlots));
            if (found == m_detailIndex[d].constEnd() || found->empty())
                continue;
            CGridNode *levelNode = NewNode(CGridNodeKind::Level, d, node);
            // A copy, because BuildRows sorts it in place and the index must stay intact for other
            // master rows with the same key.
            std::vector<int> rows = *found;
            BuildRows(levelNode, d, rows);
        }
    }
}

const Variant &CGroupedGrid::ValueOf(const CGridNode &node, int column) const
{
    // A group node has a value only in its own column. A level node has none.
    if (node.kind == CGridNodeKind::Group)
        return column == node.column ? node.value : NullValue();
    if (node.kind != CGridNodeKind::Data)
        return NullValue();
    // Data nodes read through the cached column slot. The reference points into the stored values
    // or at the static null.
    const int slot = Cached(node.level).columnSlot[size_t(column)];
    return slot < 0 ? NullValue() : At(node.level, node.row, slot);
}

Variant CGroupedGrid::Value(const CGridNode &node, int column) const
{
    // The same value as ValueOf, returned as a copy.
    return ValueOf(node, column);
}

bool CGroupedGrid::IsNumberColumn(int level, int column) const
{
    const LevelData &data = m_levels[level];
    const CGridColumn &c = data.def.columns[column];
    // A column's own format makes it a number column whatever its field.
    if (!c.format.isEmpty())
        return true;
    const int slot = Cached(level).columnSlot[size_t(column)];
    // Rows given through SetRows have no fields, so without a column format they are never number
    // columns.
    if (slot < 0 || !data.slotFields[size_t(slot)])
        return false;
    const CField *field = data.slotFields[size_t(slot)];
    return FieldTypes::isNumeric(field->DataType()) && !field->DisplayFormat().isEmpty();
}

QString CGroupedGrid::FieldDisplayFormat(int level, int column) const
{
    const LevelData &data = m_levels[size_t(level)];
    const int slot = Cached(level).columnSlot[size_t(column)];
    // Empty when the level has no data set or the column has no field in the rows.
    if (slot < 0 || !data.dataSet || !data.slotFields[size_t(slot)])
        return QString();
    return data.slotFields[size_t(slot)]->DisplayFormat();
}

QString CGroupedGrid::DisplayText(const CGridNode &node, int column) const
{
    const Variant &value = ValueOf(node, column);
    // Checked in order: null shows nothing; a column format wins for numbers, even over the
    // field's own format; then the field's display text; then the plain display text of the value.
    if (Var::isNullOrEmpty(value))
        return QString();
    const LevelData &data = m_levels[node.level];
    const CGridColumn &c = data.def.columns[column];
    if (!c.format.isEmpty() && Var::isNumeric(value))
        return CField::FormatNumber(value, c.format);
    const int slot = Cached(node.level).columnSlot[size_t(column)];
    if (slot >= 0 && data.dataSet && data.slotFields[size_t(slot)])
        return data.slotFields[size_t(slot)]->DisplayTextOf(value);
    return Var::toDisplayText(value);
}

QString CGroupedGrid::GroupText(const CGridNode &node) const
{
    // Only group nodes have a text, and it is that of their own column's value.
    if (node.kind != CGridNodeKind::Group)
        return QString();
    return DisplayText(node, node.column);
}

namespace {

// Adds a value to a footer: its amount, or with count one for a value that is not null.
void AddToSum(const Variant &v, bool count, Money &sum)
{
    // In sum mode a text value is skipped, not converted.
    if (count && !Var::isNullOrEmpty(v))
        sum += Money::fromInt(1);
    else if (!count && Var::isNumeric(v))
        sum += Var::toMoney(v);
}

} // namespace

void CGroupedGrid::SumInto(const CGridNode &node, int level, int slot, bool count, Money &sum) const
{
    // Walks every descendant. Data nodes of the level add their value. Other nodes with children
    // are walked further: groups, and the level nodes below data rows of a master level. So
    // summing a detail level under the root covers the detail rows of every master row.
    for (const auto &child : node.children) {
        if (child->kind == CGridNodeKind::Data && child->level == level) {
            AddToSum(At(level, child->row, slot), count, sum);
        } else if (child->HasChildren()) {
            SumInto(*child, level, slot, count, sum);
        }
    }
}

Money CGroupedGrid::Summary(const CGridNode &parent, int level, int column) const
{
    Money sum;
    const CGridColumn &c = m_levels[level].def.columns[column];
    const int slot = Slot(level, c.fieldName);
    // A column whose field is missing from the rows sums to an empty Money.
    if (slot < 0)
        return sum;
    const LevelData &data = m_levels[size_t(level)];
    // The shortcut holds only while builtRows equals rowCount. Rows set after the last Rebuild
    // change rowCount, and then the tree is walked instead.
    if (&parent == m_root.get() && data.def.master < 0 && data.builtRows == data.rowCount) {
        // Below the root lies every row of a top level once: their sum, read in row order.
        for (int r = 0; r < data.rowCount; ++r)
            AddToSum(At(level, r, slot), c.footerCount, sum);
        return sum;
    }
    SumInto(parent, level, slot, c.footerCount, sum);
    return sum;
}

QString CGroupedGrid::FooterText(const CGridNode &parent, int level, int column) const
{
    const CGridColumn &c = m_levels[size_t(level)].def.columns[column];
    if (!c.footerSum)
        return QString();
    // Without a format of its own, a footer uses "#,##0.00", count footers included.
    const QString format = c.footerFormat.isEmpty() ? QStringLiteral("#,##0.00") : c.footerFormat;
    return CField::FormatNumber(Var::fromMoney(Summary(parent, level, column)), format);
}

// --- print ---

CPrintGridLevel CGroupedGrid::PrintLevel(int level) const
{
    // A print column's index is its position among the visible columns, not its index in the
    // level, and its alignment passes by its numeric value.
    CPrintGridLevel print;
    const CGridLevel &def = m_levels[size_t(level)].def;
    print.footer = def.footer;
    const QList<int> visible = VisibleColumns(level);
    for (int i = 0; i < visible.size(); ++i) {
        const CGridColumn &c = def.columns[visible[i]];
        print.columns.append({i, c.caption, CPrintAlign(int(c.align)), c.width, c.footerSum});
    }
    return print;
}

CPrintGrid CGroupedGrid::PrintGrid(CPrintWidths widths) const
{
    // The callbacks capture this model, so the print grid must not outlive it.
    CPrintGrid print;
    print.model = this;
    print.widths = widths;
    print.valueRole = RawValueRole;
    for (int l = 0; l < LevelCount(); ++l)
        print.levels.append(PrintLevel(l));
    // The nodes answer directly; the model would find a row's parents one by one.
    print.rowKind = [this](const QModelIndex &row) {
        // The rows come from this model, so every index carries a node.
        switch (NodeOf(row)->kind) {
        case CGridNodeKind::Group:
            return CPrintRowKind::Group;
        case CGridNodeKind::Level:
            return CPrintRowKind::Level;
        default:
            return CPrintRowKind::Data;
        }
    };
    print.levelOf = [this](const QModelIndex &row) { return NodeOf(row)->level; };
    // A footer sums the rows of the level of the node's first child.
    const auto levelBelow = [this](const CGridNode &node) {
        // A node without children reports level 0.
        return node.children.empty() ? 0 : node.children.front()->level;
    };
    print.summary = [this, levelBelow](const QModelIndex &parent, const CPrintGridColumn &c) {
        const CGridNode &node = *NodeOf(parent);
        const int level = levelBelow(node);
        const QList<int> visible = VisibleColumns(level);
        // c.column counts the visible columns of the level below; outside them the sum is zero.
        if (c.column < 0 || c.column >= visible.size())
            return Var::fromMoney(Money());
        return Var::fromMoney(Summary(node, level, visible[c.column]));
    };
    print.footerText = [this](const CPrintGridColumn &c) {
        // The closing footer sums level 0's visible columns over the whole tree from the root.
        const QList<int> visible = LevelCount() > 0 ? VisibleColumns(0) : QList<int>();
        if (c.column < 0 || c.column >= visible.size())
            return QString();
        return FooterText(*Root(), 0, visible[c.column]);
    };
    return print;
}

// --- layout ---

namespace {

// The layout's SORTORDER codes: 0 not sorted, 1 ascending, 2 descending.
int SortOrderCode(const CGridColumn &c)
{
    if (c.sortIndex < 0)
        return 0;
    return c.sortOrder == Qt::DescendingOrder ? 2 : 1;
}

} // namespace

// Saves only the visibility, the group, column and sort indexes, and the sort order of each
// column. Widths, captions and footers are not saved, and levels without columns are left out.
// toString(-1) adds no whitespace, so the XML comes out on one line.
QString CGroupedGrid::SaveLayout() const
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("XMLDEF"));
    doc.appendChild(root);
    QDomElement levels = doc.createElement(QStringLiteral("LEVELS"));
    root.appendChild(levels);
    auto add = [&](QDomElement &parent, const QString &name, int value) {
        QDomElement e = doc.createElement(name);
        e.appendChild(doc.createTextNode(QString::number(value)));
        parent.appendChild(e);
    };
    for (const LevelData &data : m_levels) {
        if (data.def.columns.isEmpty())
            continue;
        QDomElement level = doc.createElement(QStringLiteral("LEVEL"));
        level.setAttribute(QStringLiteral("Name"), data.def.name);
        levels.appendChild(level);
        QDomElement columns = doc.createElement(QStringLiteral("COLUMNS"));
        level.appendChild(columns);
        for (const CGridColumn &c : data.def.columns) {
            QDomElement column = doc.createElement(QStringLiteral("COLUMN"));
            column.setAttribute(QStringLiteral("Name"), c.name);
            columns.appendChild(column);
            add(column, QStringLiteral("VISIBLE"), c.visible ? 1 : 0);
            add(column, QStringLiteral("GROUPINDEX"), c.groupIndex);
            add(column, QStringLiteral("COLINDEX"), c.colIndex);
            add(column, QStringLiteral("SORTINDEX"), c.sortIndex);
            add(column, QStringLiteral("SORTORDER"), SortOrderCode(c));
        }
    }
    return doc.toString(-1);
}

// Returns false, with a message when error is given, only for XML that fails to parse or has the
// wrong root. Levels and columns whose names are not found are skipped, a missing LEVELS element
// changes nothing, and every other case ends in a rebuild and true.
bool CGroupedGrid::LoadLayout(const QString &xml, QString *error)
{
    QDomDocument doc;
    QString message;
    int line = 0;
    if (!doc.setContent(xml.trimmed(), &message, &line)) {
        if (error)
            *error = QStringLiteral("Zeile %1: %2").arg(line).arg(message);
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("XMLDEF")) {
        if (error)
            *error = QStringLiteral("Wurzelelement „%1“ statt „XMLDEF“").arg(root.tagName());
        return false;
    }
    const QDomElement levels = root.firstChildElement(QStringLiteral("LEVELS"));
    for (QDomElement level = levels.firstChildElement(QStringLiteral("LEVEL")); !level.isNull();
         level = level.nextSiblingElement(QStringLiteral("LEVEL"))) {
        const int l = FindLevel(level.attribute(QStringLiteral("Name")));
        if (l < 0)
            continue;
        const QDomElement columns = level.firstChildElement(QStringLiteral("COLUMNS"));
        for (QDomElement column = columns.firstChildElement(QStringLiteral("COLUMN"));
             !column.isNull(); column = column.nextSiblingElement(QStringLiteral("COLUMN"))) {
            const int c = FindColumn(l, column.attribute(QStringLiteral("Name")));
            if (c < 0)
                continue;
            // Every value must read, or the column keeps what it has.
            bool ok = true;
            // A missing element gives the fallback and fails only where it is required; an element
            // whose text is not an integer always fails.
            auto read = [&](const QString &name, bool required, int fallback) {
                const QDomElement e = column.firstChildElement(name);
                if (e.isNull()) {
                    ok = ok && !required;
                    return fallback;
                }
                bool number = false;
                const int value = e.text().trimmed().toInt(&number);
                ok = ok && number;
                return value;
            };
            CGridColumn &target = m_levels[size_t(l)].def.columns[c];
            const int visible = read(QStringLiteral("VISIBLE"), true, 1);
            const int groupIndex = read(QStringLiteral("GROUPINDEX"), true, -1);
            const int colIndex = read(QStringLiteral("COLINDEX"), false, target.colIndex);
            const int sortIndex = read(QStringLiteral("SORTINDEX"), false, target.sortIndex);
            const int sortOrder = read(QStringLiteral("SORTORDER"), false, SortOrderCode(target));
            if (!ok)
                continue;
            target.visible = visible != 0;
            // Any negative group index becomes -1, and gaps are closed by NormaliseGroupIndexes
            // below.
            target.groupIndex = groupIndex < 0 ? -1 : groupIndex;
            // Written after the columns that come before it keep their place.
            target.colIndex = colIndex;
            // SORTORDER 0 clears the sort whatever SORTINDEX says, and every code but 2 sorts
            // ascending. Example: SORTINDEX 3 with SORTORDER 2 gives sortIndex 3, descending. Sort
            // indexes are not renumbered, since BuildRows uses only their relative order.
            target.sortIndex = sortOrder == 0 ? -1 : sortIndex;
            target.sortOrder = sortOrder == 2 ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
        // Duplicate or gapped colIndex values from the file become 0..n-1, and only for the levels
        // loaded.
        NormaliseColIndexes(l);
        NormaliseGroupIndexes(l);
    }
    Rebuild();
    return true;
}

// --- item model ---

const CGridNode *CGroupedGrid::NodeOf(const QModelIndex &index) const
{
    // The invalid index stands for the root; any other index carries its node as the internal
    // pointer.
    if (!index.isValid())
        return m_root.get();
    return static_cast<const CGridNode *>(index.internalPointer());
}

QModelIndex CGroupedGrid::IndexOf(const CGridNode *node, int column) const
{
    // A null node and the root both give the invalid index, as Qt expects for top-level rows.
    if (!node || node == m_root.get())
        return QModelIndex();
    return createIndex(node->IndexInParent(), column, const_cast<CGridNode *>(node));
}

QModelIndex CGroupedGrid::index(int row, int column, const QModelIndex &parent) const
{
    const CGridNode *p = NodeOf(parent);
    // Rows and columns outside the parent's children or the column count give an invalid index.
    if (!p || row < 0 || size_t(row) >= p->children.size() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex CGroupedGrid::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    const CGridNode *node = NodeOf(child);
    return IndexOf(node->parent);
}

int CGroupedGrid::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as tree views expect.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const CGridNode *node = NodeOf(parent);
    return node ? int(node->children.size()) : 0;
}

int CGroupedGrid::columnCount(const QModelIndex &) const
{
    // The widest visible column count over all levels, at least 1, so detail rows with more
    // columns than the top level still fit. The count is the same under every parent.
    int count = 1;
    for (size_t l = 0; l < m_levels.size(); ++l)
        count = std::max(count, int(VisibleColumns(int(l)).size()));
    return count;
}

QVariant CGroupedGrid::data(const QModelIndex &index, int role) const
{
    const CGridNode *node = NodeOf(index);
    if (!node || !index.isValid())
        return {};
    // The custom roles are answered before the node kinds are told apart.
    if (role == GroupTextRole)
        return node->kind == CGridNodeKind::Group ? QVariant(GroupText(*node)) : QVariant();
    if (role == NodeKindRole) {
        // The print document's row kinds: 0 data, 1 group, 2 level.
        switch (node->kind) {
        case CGridNodeKind::Group:
            return 1;
        case CGridNodeKind::Level:
            return 2;
        default:
            return 0;
        }
    }
    if (node->kind == CGridNodeKind::Group) {
        if (role == Qt::DisplayRole && index.column() == 0) {
            const CGridColumn &c = m_levels[size_t(node->level)].def.columns[node->column];
            // A group row fills column 0 only, as "caption: value", for example "Ort: Bonn".
            return c.caption + QStringLiteral(": ") + GroupText(*node);
        }
        return {};
    }
    if (node->kind == CGridNodeKind::Level) {
        // A level row shows the level's caption in column 0 and its visible columns' captions in
        // the columns after it, so the caption of the first visible column does not show.
        if (role == Qt::DisplayRole && index.column() == 0)
            return m_levels[size_t(node->level)].def.caption;
        if (role == Qt::DisplayRole) {
            // The detail level's column captions, as its header.
            const QList<int> visible = VisibleColumns(node->level);
            if (index.column() < visible.size())
                return m_levels[size_t(node->level)].def.columns[visible[index.column()]].caption;
        }
        return {};
    }
    // For a data row, a view column maps through the visible columns of the row's own level; past
    // them it shows nothing.
    const QList<int> visible = VisibleColumns(node->level);
    if (index.column() >= visible.size())
        return {};
    const int column = visible[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(*node, column);
    case RawValueRole:
        return Value(*node, column);
    case Qt::TextAlignmentRole:
        return int(AlignmentOf(m_levels[size_t(node->level)].def.columns[column].align) |
                   Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CGroupedGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal headers exist, and they show the top level's columns.
    if (orientation != Qt::Horizontal || m_levels.empty())
        return {};
    const QList<int> visible = VisibleColumns(0);
    if (section >= visible.size())
        return {};
    const CGridColumn &column = m_levels[0].def.columns[visible[section]];
    switch (role) {
    case Qt::DisplayRole:
        return column.caption;
    case Qt::TextAlignmentRole:
        // A heading stands over its values.
        return int(AlignmentOf(column.align) | Qt::AlignVCenter);
    default:
        return {};
    }
}
