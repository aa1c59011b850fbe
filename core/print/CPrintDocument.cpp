/*
 * Builds the XML print document (root DRUCK) that style sheets render: static helpers append
 * validated elements, entries, attributes, sections and rows, and GridWriter turns an item model
 * into grouped blocks of header, data rows and footers. Each grid row is classed as a group, data
 * or level row by callback or model role, and its level index picks the column set and the cached
 * percentage widths. Sums add Money exactly and fall back to double once a double appears. The
 * logo comes from a parameter or from a process-wide provider and goes in as the root's first
 * child.
 */
#include "print/CPrintDocument.h"

#include "CField.h"
#include "FormatSettings.h"
#include "VxError.h"
#include "support/TextUtils.h"

#include <QDomDocument>

namespace {

// Child element names shared by header, data and footer cells: alignment, text, width and value.
const QString kAlign = QStringLiteral("AUSRICHTUNG");
const QString kContent = QStringLiteral("INHALT");
const QString kWidth = QStringLiteral("BREITE");
const QString kValue = QStringLiteral("WERT");

// A QDomDocument has no owner document, so when the parent is the document itself the elements are
// created by that document directly.
QDomDocument ownerOf(const QDomNode &node)
{
    return node.isDocument() ? node.toDocument() : node.ownerDocument();
}

// Alignment is written as the enum's integer value.
QString alignText(CPrintAlign align)
{
    return QString::number(int(align));
}

// Text variants are kept verbatim; every other variant goes through Var::toDisplayText.
QString cellText(const QVariant &v)
{
    return Var::isText(v) ? v.toString() : Var::toDisplayText(v);
}

// The grid walks with their defaults resolved once.
class GridWriter
{
public:
    explicit GridWriter(const CPrintGrid &grid);

    // The master-view walk.
    void walk(const QModelIndex &parent, const QDomElement &parentElement) const;
    // The tree-list walk of one node, and the footer after the top-level nodes.
    void walkTreeList(const QModelIndex &node, bool headerWanted,
                      const QDomElement &parentElement) const;
    void writeTreeListFooter(const QDomElement &parentElement) const;

private:
    CPrintRowKind kindOf(const QModelIndex &row) const;
    int levelIndexOf(const QModelIndex &row) const;
    const CPrintGridLevel &level(int index) const;
    int groupDepth(const QModelIndex &row) const;
    QString groupText(const QModelIndex &row) const;
    // The level's column widths as BREITE texts; empty texts when no width is to be written.
    QStringList widthTexts(const CPrintGridLevel &level) const;
    const QStringList &widthsOf(int levelIndex) const;
    QString alignOf(const CPrintGridColumn &column) const;
    void writeHeader(const QDomElement &block, const CPrintGridLevel &level,
                     const QStringList &widths) const;
    void writeRow(const QDomElement &row, const QModelIndex &index, const CPrintGridLevel &level,
                  const QStringList &widths) const;
    void writeFooter(const QDomElement &parentElement, const QModelIndex &parent) const;
    Variant sumOf(const QModelIndex &parent, int levelIndex, const CPrintGridColumn &column) const;

    // Held by reference: the writer lives only for one AddGrid or AddTreeList call and must not
    // outlive the grid.
    const CPrintGrid &m_grid;
    const QAbstractItemModel *m_model;
    // Per level, computed once: the BREITE texts of its columns.
    QList<QStringList> m_widths;
};

// m_grid is declared before m_widths, so widthTexts can read the grid's width mode while the
// constructor fills the cache, one entry per level in level order.
GridWriter::GridWriter(const CPrintGrid &grid) : m_grid(grid), m_model(grid.model)
{
    m_widths.reserve(grid.levels.size());
    for (const CPrintGridLevel &lv : grid.levels)
        m_widths.append(widthTexts(lv));
}

// Calling level first turns an out-of-range index into the VxError that names the level, instead
// of an out-of-range access on the cache.
const QStringList &GridWriter::widthsOf(int levelIndex) const
{
    level(levelIndex); // raises for a level without columns
    return m_widths.at(levelIndex);
}

// The grid-wide alignLeft flag overrides each column's own alignment in headers, rows and
// tree-list footers; the master-view footer keeps the column's own.
QString GridWriter::alignOf(const CPrintGridColumn &column) const
{
    return alignText(m_grid.alignLeft ? CPrintAlign::Left : column.align);
}

// GroupTextRole lets a model label a group differently from its displayed cell; without it the
// display data is used.
QString GridWriter::groupText(const QModelIndex &row) const
{
    const QVariant text = row.data(CPrintDocument::GroupTextRole);
    return cellText(text.isValid() ? text : row.data());
}

// A rowKind callback takes precedence; otherwise the kind is read from RowKindRole of column 0 of
// the same row, and a row without that role counts as data.
CPrintRowKind GridWriter::kindOf(const QModelIndex &row) const
{
    if (m_grid.rowKind)
        return m_grid.rowKind(row);
    const QVariant kind =
        m_model->index(row.row(), 0, row.parent()).data(CPrintDocument::RowKindRole);
    return kind.isValid() ? CPrintRowKind(kind.toInt()) : CPrintRowKind::Data;
}

// Without a levelOf callback the level is the number of data ancestors; group and level rows do
// not deepen it. Example: a data row under a group under a data row gets level 1.
int GridWriter::levelIndexOf(const QModelIndex &row) const
{
    if (m_grid.levelOf)
        return m_grid.levelOf(row);
    int levelIndex = 0;
    for (QModelIndex p = row.parent(); p.isValid(); p = p.parent()) {
        if (kindOf(p) == CPrintRowKind::Data)
            ++levelIndex;
    }
    return levelIndex;
}

// Levels are indexed by their position in grid.levels; a model nested deeper than the configured
// levels raises here with the index in the message.
const CPrintGridLevel &GridWriter::level(int index) const
{
    if (index < 0 || index >= m_grid.levels.size()) {
        throw VxError(QStringLiteral("Für die Ebene %1 der Tabelle sind keine Druckspalten "
                                     "festgelegt.")
                          .arg(index));
    }
    return m_grid.levels.at(index);
}

// Counts consecutive group ancestors only, stopping at the first non-group one; a group directly
// under two groups gets depth 2 and is written as GROUP2.
int GridWriter::groupDepth(const QModelIndex &row) const
{
    int depth = 0;
    for (QModelIndex p = row.parent(); p.isValid() && kindOf(p) == CPrintRowKind::Group;
         p = p.parent())
        ++depth;
    return depth;
}

// Widths become percentages of the level's total, summed in qint64. Example: widths 1, 1 and 2 sum
// to 4 and give 25, 25 and 50.
QStringList GridWriter::widthTexts(const CPrintGridLevel &level) const
{
    QStringList texts;
    texts.reserve(level.columns.size());
    qint64 sum = 0;
    for (const CPrintGridColumn &c : level.columns)
        sum += c.width;
    for (const CPrintGridColumn &c : level.columns) {
        // Without any width there is no share to give; a style sheet then splits evenly.
        if (m_grid.widths == CPrintWidths::None || sum <= 0)
            texts << QString();
        else
            texts << CPrintDocument::FormatWidth(double(c.width) * 100.0 / double(sum));
    }
    return texts;
}

// The widths list holds one entry per column of the level, which the cache built from the same
// level guarantees.
void GridWriter::writeHeader(const QDomElement &block, const CPrintGridLevel &level,
                             const QStringList &widths) const
{
    const QDomElement header = CPrintDocument::AddElement(block, QStringLiteral("DATENKOPF"));
    for (qsizetype i = 0; i < level.columns.size(); ++i) {
        const CPrintGridColumn &c = level.columns.at(i);
        const QDomElement head = CPrintDocument::AddElement(header, QStringLiteral("SPALTENKOPF"));
        CPrintDocument::AddTextElement(head, kAlign, alignOf(c));
        CPrintDocument::AddTextElement(head, kContent, c.caption);
        if (!widths.at(i).isEmpty())
            CPrintDocument::AddTextElement(head, kWidth, widths.at(i));
    }
}

// Each cell is read from the same row and parent at the column's model column; a negative model
// column gives an empty INHALT.
void GridWriter::writeRow(const QDomElement &row, const QModelIndex &index,
                          const CPrintGridLevel &level, const QStringList &widths) const
{
    for (qsizetype i = 0; i < level.columns.size(); ++i) {
        const CPrintGridColumn &c = level.columns.at(i);
        const QString text =
            c.column < 0 ? QString()
                         : cellText(m_model->index(index.row(), c.column, index.parent()).data());
        const QDomElement cell = CPrintDocument::AddElement(row, kValue);
        CPrintDocument::AddTextElement(cell, kAlign, alignOf(c));
        CPrintDocument::AddTextElement(cell, kContent, text);
        if (!widths.at(i).isEmpty())
            CPrintDocument::AddTextElement(cell, kWidth, widths.at(i));
    }
}

// Only data rows of the given level count; group rows are entered recursively, while level rows
// and the children of data rows are not. Example: Money 1.10, integer 2 and double 0.5 give the
// double 3.6; without the double the result stays the Money 3.10.
Variant GridWriter::sumOf(const QModelIndex &parent, int levelIndex,
                          const CPrintGridColumn &column) const
{
    // Amounts are Money and add up exactly; a double among them makes the sum a double.
    Money exact;
    double inexact = 0;
    bool anyDouble = false;
    // Held in a std::function so the lambda can call itself for nested groups.
    const std::function<void(const QModelIndex &)> add = [&](const QModelIndex &p) {
        const int rows = m_model->rowCount(p);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex child = m_model->index(r, 0, p);
            const CPrintRowKind kind = kindOf(child);
            if (kind == CPrintRowKind::Group) {
                add(child);
                continue;
            }
            if (kind != CPrintRowKind::Data || levelIndexOf(child) != levelIndex)
                continue;
            const QVariant v = m_model->index(r, column.column, p).data(m_grid.valueRole);
            if (Var::isMoney(v) || Var::isInteger(v)) {
                exact += Var::toMoney(v);
            } else if (Var::isNumeric(v)) {
                inexact += v.toDouble();
                anyDouble = true;
            }
        }
    };
    // A negative model column has nothing to read, so the sum stays a zero Money.
    if (column.column >= 0)
        add(parent);
    if (anyDouble)
        return QVariant(exact.toDouble() + inexact);
    return Var::fromMoney(exact);
}

// The footer's level comes from the parent's first row, so all rows under one parent are taken to
// share its columns. Widths appear only in the CellsAndFooter mode; otherwise a list of empty
// texts keeps the indexing below valid.
void GridWriter::writeFooter(const QDomElement &parentElement, const QModelIndex &parent) const
{
    const QModelIndex first = m_model->index(0, 0, parent);
    const int levelIndex = levelIndexOf(first);
    const CPrintGridLevel &lv = level(levelIndex);
    const QStringList widths = m_grid.widths == CPrintWidths::CellsAndFooter
                                   ? widthsOf(levelIndex)
                                   : QStringList(lv.columns.size(), QString());
    const QDomElement footer =
        CPrintDocument::AddElement(parentElement, QStringLiteral("FUSSZEILE"));
    for (qsizetype i = 0; i < lv.columns.size(); ++i) {
        const CPrintGridColumn &c = lv.columns.at(i);
        const QDomElement cell = CPrintDocument::AddElement(footer, kValue);
        // Only summary columns get alignment and content, so the footer still keeps one WERT per
        // column; a summary callback replaces the built-in sum.
        if (c.summary) {
            const Variant sum =
                m_grid.summary ? m_grid.summary(parent, c) : sumOf(parent, levelIndex, c);
            CPrintDocument::AddTextElement(cell, kAlign, alignText(c.align));
            CPrintDocument::AddTextElement(cell, kContent, CPrintDocument::FormatSum(sum));
        }
        if (!widths.at(i).isEmpty())
            CPrintDocument::AddTextElement(cell, kWidth, widths.at(i));
    }
}

// Group rows become GROUPn elements directly under the parent element; consecutive data rows share
// one EINTRAG block that the first of them opens with a header; level rows add no element, so
// their children land in the parent element.
void GridWriter::walk(const QModelIndex &parent, const QDomElement &parentElement) const
{
    QDomElement block;
    bool headerWritten = false;
    bool footerWanted = false;
    const int rows = m_model->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = m_model->index(r, 0, parent);
        QDomElement content;
        switch (kindOf(child)) {
        case CPrintRowKind::Group: {
            footerWanted = footerWanted || level(levelIndexOf(child)).footer;
            content = CPrintDocument::AddElement(
                parentElement, QStringLiteral("GROUP") + QString::number(groupDepth(child)));
            CPrintDocument::AddTextElement(content, QStringLiteral("GRPBEZ"), groupText(child));
            break;
        }
        case CPrintRowKind::Data: {
            const int levelIndex = levelIndexOf(child);
            const CPrintGridLevel &lv = level(levelIndex);
            footerWanted = footerWanted || lv.footer;
            const QStringList &widths = widthsOf(levelIndex);
            // block is always set here before its first use, since headerWritten starts false.
            if (!headerWritten) {
                block = CPrintDocument::AddEntry(parentElement);
                writeHeader(block, lv, widths);
                headerWritten = true;
            }
            content = CPrintDocument::AddElement(block, QStringLiteral("DATEN"));
            writeRow(content, child, lv, widths);
            break;
        }
        case CPrintRowKind::Level:
            content = parentElement;
            break;
        }
        // The children of a data row nest inside its DATEN element; those of a group inside its
        // GROUPn.
        if (m_model->rowCount(child) > 0) {
            walk(child, content);
            // The rows after a row with children start a block of their own.
            headerWritten = false;
        }
    }
    // Written once after all rows of this parent when any group or data row among them belongs to
    // a level with footer set; level rows never request it.
    if (footerWanted && rows > 0)
        writeFooter(parentElement, parent);
}

// Every node with children becomes a plain GROUP without depth suffix, and leaves become DATEN
// rows of level 0 written into the enclosing element. A header precedes a leaf only when that leaf
// is its parent's first child.
void GridWriter::walkTreeList(const QModelIndex &node, bool headerWanted,
                              const QDomElement &parentElement) const
{
    const int children = m_model->rowCount(node);
    if (children > 0) {
        const QDomElement group =
            CPrintDocument::AddElement(parentElement, QStringLiteral("GROUP"));
        const QVariant value = node.data(CPrintDocument::GroupTextRole).isValid()
                                   ? node.data(CPrintDocument::GroupTextRole)
                                   : node.data();
        // An invalid label leaves the group without GRPBEZ.
        if (value.isValid())
            CPrintDocument::AddTextElement(group, QStringLiteral("GRPBEZ"), cellText(value));
        for (int r = 0; r < children; ++r)
            walkTreeList(m_model->index(r, 0, node), r == 0, group);
        return;
    }
    const CPrintGridLevel &lv = level(0);
    const QStringList &widths = widthsOf(0);
    if (headerWanted)
        writeHeader(parentElement, lv, widths);
    writeRow(CPrintDocument::AddElement(parentElement, QStringLiteral("DATEN")), node, lv, widths);
}

// GRPCOUNT appears only for a non-negative groupCount. A footerText callback answers every column;
// otherwise summary columns get the sum over the model's top-level rows at level 0 and other
// columns an empty INHALT. Widths are written whenever the level has them, whatever the width
// mode.
void GridWriter::writeTreeListFooter(const QDomElement &parentElement) const
{
    const CPrintGridLevel &lv = level(0);
    const QStringList &widths = widthsOf(0);
    const QDomElement footer =
        CPrintDocument::AddElement(parentElement, QStringLiteral("FUSSZEILE"));
    if (m_grid.groupCount >= 0)
        CPrintDocument::AddTextElement(footer, QStringLiteral("GRPCOUNT"),
                                       QString::number(m_grid.groupCount));
    for (qsizetype i = 0; i < lv.columns.size(); ++i) {
        const CPrintGridColumn &c = lv.columns.at(i);
        QString text;
        if (m_grid.footerText)
            text = m_grid.footerText(c);
        else if (c.summary)
            text = CPrintDocument::FormatSum(sumOf(QModelIndex(), 0, c));
        const QDomElement cell = CPrintDocument::AddElement(footer, kValue);
        CPrintDocument::AddTextElement(cell, kAlign, alignOf(c));
        CPrintDocument::AddTextElement(cell, kContent, text);
        if (!widths.at(i).isEmpty())
            CPrintDocument::AddTextElement(cell, kWidth, widths.at(i));
    }
}

} // namespace

// Each document starts with the single root element DRUCK; everything else is added below m_root.
CPrintDocument::CPrintDocument()
{
    m_xml.CreateDocument();
    QDomNode root;
    m_xml.AddNode(QDomNode(), Var::null(), root, {}, QStringLiteral("DRUCK"));
    m_root = root.toElement();
}

void CPrintDocument::AddLogo(const Variant &logoParameter)
{
    AddPrintLogo(m_root, logoParameter);
}

namespace {
// One provider for the process, kept as a function-local static.
CPrintDocument::LogoProvider &logoProvider()
{
    static CPrintDocument::LogoProvider provider;
    return provider;
}
} // namespace

void CPrintDocument::AddLogo()
{
    AddPrintLogo(m_root, CurrentLogo());
}

// An empty provider makes CurrentLogo return null, and AddLogo() then adds nothing.
void CPrintDocument::SetLogoProvider(LogoProvider provider)
{
    logoProvider() = std::move(provider);
}

Variant CPrintDocument::CurrentLogo()
{
    const LogoProvider &provider = logoProvider();
    return provider ? provider() : Var::null();
}

QDomElement CPrintDocument::AddCaption(const QString &caption)
{
    return AddTextElement(m_root, QStringLiteral("CAPTION"), caption);
}

QDomElement CPrintDocument::AddBody(const QString &name)
{
    return AddElement(m_root, name);
}

// Each element name is checked, so a name that is not a valid XML name raises VxError. A QDomNode
// copy is a handle to the same node, so appending through it changes the caller's tree.
QDomElement CPrintDocument::AddElement(const QDomNode &parent, const QString &name)
{
    if (!CXmlMgr::IsValidXmlName(name))
        throw VxError(QStringLiteral("\"%1\" ist kein gültiger Name für ein Element des "
                                     "Druckdokuments.")
                          .arg(name));
    QDomNode p = parent;
    return p.appendChild(ownerOf(parent).createElement(name)).toElement();
}

// An empty text leaves the element without a text node.
QDomElement CPrintDocument::AddTextElement(const QDomNode &parent, const QString &name,
                                           const QString &text)
{
    QDomElement element = AddElement(parent, name);
    if (!text.isEmpty())
        element.appendChild(ownerOf(parent).createTextNode(text));
    return element;
}

QDomElement CPrintDocument::AddEntry(const QDomNode &parent)
{
    return AddElement(parent, QStringLiteral("EINTRAG"));
}

QDomElement CPrintDocument::AddAttribute(const QDomNode &entry, const QString &label,
                                         const QString &value)
{
    const QDomElement attribute = AddElement(entry, QStringLiteral("ATTRIBUT"));
    AddTextElement(attribute, QStringLiteral("BESCHREIBUNG"), label);
    AddTextElement(attribute, QStringLiteral("ATTRWERT"), value);
    return attribute;
}

// Unlike AddAttribute, ATTRWERT is left out for a null or empty value, and non-text values pass
// through cellText.
QDomElement CPrintDocument::AddOptionalAttribute(const QDomNode &entry, const QString &label,
                                                 const Variant &value)
{
    const QDomElement attribute = AddElement(entry, QStringLiteral("ATTRIBUT"));
    AddTextElement(attribute, QStringLiteral("BESCHREIBUNG"), label);
    if (!Var::isNullOrEmpty(value))
        AddTextElement(attribute, QStringLiteral("ATTRWERT"), cellText(value));
    return attribute;
}

// The position starts at 1 and the loop stops once it passes the text's length, so an empty text
// gives an attribute holding only its TEXTBESCHREIBUNG.
QDomElement CPrintDocument::AddTextAttribute(const QDomNode &entry, const QString &label,
                                             const QString &text)
{
    QStringList lines;
    qsizetype pos = 1;
    while (pos <= text.size()) {
        lines << ReadTextLine(text, pos);
        ++pos;
    }
    return AddListAttribute(entry, label, lines);
}

QDomElement CPrintDocument::AddListAttribute(const QDomNode &entry, const QString &label,
                                             const QStringList &items)
{
    const QDomElement attribute = AddElement(entry, QStringLiteral("ATTRIBUT"));
    AddTextElement(attribute, QStringLiteral("TEXTBESCHREIBUNG"), label);
    for (const QString &item : items)
        AddTextElement(attribute, QStringLiteral("TEXTWERT"), item);
    return attribute;
}

QDomElement CPrintDocument::AddSection(const QDomNode &entry, const QString &name,
                                       const QString &title, const QList<CPrintColumn> &columns)
{
    const QDomElement section = AddElement(entry, name);
    AddTextElement(section, QStringLiteral("BEZEICHNUNG"), title);
    AddHeader(section, columns);
    return section;
}

// A negative width means no BREITE element.
QDomElement CPrintDocument::AddHeader(const QDomNode &parent, const QList<CPrintColumn> &columns)
{
    const QDomElement header = AddElement(parent, QStringLiteral("DATENKOPF"));
    for (const CPrintColumn &c : columns) {
        const QDomElement head = AddElement(header, QStringLiteral("SPALTENKOPF"));
        AddTextElement(head, kAlign, alignText(c.align));
        AddTextElement(head, kContent, c.caption);
        if (c.width >= 0)
            AddTextElement(head, kWidth, FormatWidth(c.width));
    }
    return header;
}

// values.value(i) yields an empty string for a missing entry, so fewer values than columns give
// empty cells; extra values are ignored.
QDomElement CPrintDocument::AddRow(const QDomNode &section, const QList<CPrintColumn> &columns,
                                   const QStringList &values)
{
    const QDomElement row = AddElement(section, QStringLiteral("DATEN"));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const CPrintColumn &c = columns.at(i);
        const QDomElement cell = AddElement(row, kValue);
        AddTextElement(cell, kAlign, alignText(c.align));
        AddTextElement(cell, kContent, values.value(i));
        if (c.width >= 0)
            AddTextElement(cell, kWidth, FormatWidth(c.width));
    }
    return row;
}

// Without a model nothing is written; the root index selects the subtree whose rows are printed.
void CPrintDocument::AddGrid(const QDomNode &parent, const CPrintGrid &grid,
                             const QModelIndex &root)
{
    if (!grid.model)
        return;
    GridWriter(grid).walk(root, parent.toElement());
}

// Without a model or without rows under root nothing is written, not even the footer.
void CPrintDocument::AddTreeList(const QDomNode &parent, const CPrintGrid &grid,
                                 const QModelIndex &root)
{
    if (!grid.model)
        return;
    const int rows = grid.model->rowCount(root);
    if (rows == 0)
        return;
    const GridWriter writer(grid);
    const QDomElement element = parent.toElement();
    for (int r = 0; r < rows; ++r)
        writer.walkTreeList(grid.model->index(r, 0, root), r == 0, element);
    writer.writeTreeListFooter(element);
}

// Formats with the German settings, then swaps their decimal separator for a point in the width
// text.
QString CPrintDocument::FormatWidth(double percent)
{
    const CFormatSettings &fs = CFormatSettings::german();
    return fs.formatFloat(percent).replace(fs.decimalSeparator, QLatin1Char('.'));
}

// A value that is not numeric, such as a null from a summary callback, prints as a zero Money in
// the same pattern.
QString CPrintDocument::FormatSum(const Variant &value)
{
    if (!Var::isNumeric(value))
        return CField::FormatNumber(Var::fromMoney(Money()), QStringLiteral("#,##0.00"));
    return CField::FormatNumber(value, QStringLiteral("#,##0.00"));
}

// A null or empty parameter, or one whose text is empty, adds no logo.
void AddPrintLogo(const QDomNode &node, const Variant &logoParameter)
{
    if (Var::isNullOrEmpty(logoParameter))
        return;
    const QString path = cellText(logoParameter);
    if (path.isEmpty())
        return;
    QDomNode parent = node;
    const QDomElement logo = ownerOf(node).createElement(QStringLiteral("LOGO"));
    // The style sheets find the logo as the document's first child.
    parent.insertBefore(logo, parent.firstChild());
    QDomNode added = logo;
    added.appendChild(ownerOf(node).createTextNode(QStringLiteral("///") + path));
}
