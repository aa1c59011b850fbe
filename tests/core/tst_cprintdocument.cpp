/*
 * Tests for CPrintDocument, which builds the XML handed to the print processor. buildDocument
 * turns a case's input.json into the same calls a form makes (logo, caption, body, entries with
 * attributes, lists, table sections, and an optional grid read through JsonTreeModel).
 * goldenDocuments writes the result through CPrintRunner and compares it byte for byte with
 * expected.xml. The other tests each probe one helper: FormatWidth, FormatSum, logo placement,
 * optional attributes, line splitting, where grid widths are written, empty grids, and the VxError
 * raised for bad input. SmallGrid supplies a fixed two-column grid, and texts reads elements back
 * by parent and tag name.
 */
#include "VxError.h"
#include "print/CPrintDocument.h"
#include "print/CPrintRunner.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// A tree of rows read from JSON, for the grid walk:
//   {"group": "text", "rows": [...]}            a group row
//   {"level": true, "rows": [...]}              a node standing for a detail level
//   {"cells": [cell, ...], "rows": [...]}       a data row, "rows" optional
// A cell is a text (shown as is, no value), a number (a double value shown "#,##0.00") or
// {"money": "1234.5"} (a Money value shown "#,##0.00").
class JsonTreeModel : public QAbstractItemModel
{
public:
    // The whole tree is built once here; columns is reported for every row, no matter how many
    // cells that row holds.
    JsonTreeModel(const QJsonArray &rows, int columns) : m_columns(columns)
    {
        m_root.kind = CPrintRowKind::Data;
        addRows(&m_root, rows);
    }

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        // Each index keeps a pointer to its Node; rows or columns out of range give an invalid
        // index.
        const Node *p = node(parent);
        if (row < 0 || row >= int(p->children.size()) || column < 0 || column >= m_columns)
            return QModelIndex();
        return createIndex(row, column, p->children[size_t(row)].get());
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        const Node *n = node(child);
        // Top-level rows have the root as parent, which a model shows as the invalid index; deeper
        // rows rebuild their parent's index from its stored row and column 0.
        if (!child.isValid() || n->parent == &m_root)
            return QModelIndex();
        return createIndex(n->parent->row, 0, n->parent);
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // Only column 0 has children, the usual rule for tree models.
        return parent.column() > 0 ? 0 : int(node(parent)->children.size());
    }
    int columnCount(const QModelIndex &) const override { return m_columns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const Node *n = node(index);
        if (role == CPrintDocument::RowKindRole)
            return n->kind == CPrintRowKind::Data ? QVariant() : QVariant(int(n->kind));
        if (role == Qt::DisplayRole)
            return n->display.value(index.column());
        if (role == Qt::UserRole)
            return n->values.value(index.column());
        return QVariant();
    }

private:
    // Each node owns its children; parent and row are back-links that parent() needs to rebuild an
    // index.
    struct Node
    {
        Node *parent = nullptr;
        int row = 0;
        CPrintRowKind kind = CPrintRowKind::Data;
        QVariantList display;
        QVariantList values;
        std::vector<std::unique_ptr<Node>> children;
    };

    // The invalid index stands for the root node.
    const Node *node(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<const Node *>(index.internalPointer()) : &m_root;
    }

    static void addRows(Node *parent, const QJsonArray &rows)
    {
        for (const QJsonValue &value : rows) {
            const QJsonObject o = value.toObject();
            auto n = std::make_unique<Node>();
            n->parent = parent;
            // The node's row is its position among the parent's children once it is pushed below.
            n->row = int(parent->children.size());
            // The keys are tested in the order group, level, cells; an object with both "group"
            // and "cells" becomes a group row and its cells are dropped.
            if (o.contains(QLatin1String("group"))) {
                n->kind = CPrintRowKind::Group;
                n->display << o.value(QLatin1String("group")).toString();
            } else if (o.contains(QLatin1String("level"))) {
                // A level node holds no display text and no values.
                n->kind = CPrintRowKind::Level;
            } else {
                for (const QJsonValue &cell : o.value(QLatin1String("cells")).toArray()) {
                    // A text cell leaves v empty; a number becomes a double; an object becomes
                    // Money parsed from its "money" string.
                    Variant v;
                    if (cell.isDouble())
                        v = cell.toDouble();
                    else if (cell.isObject())
                        v = Var::fromMoney(*Money::fromString(
                            cell.toObject().value(QLatin1String("money")).toString()));
                    // Text cells show as they are; other cells show FormatSum of their value, so
                    // 234.5 shows "234,50".
                    n->display << (cell.isString() ? cell.toString()
                                                   : CPrintDocument::FormatSum(v));
                    n->values << v;
                }
            }
            // Children are added before the node moves into its parent; moving the unique_ptr
            // leaves the Node itself where it was, so the parent pointers stay valid.
            addRows(n.get(), o.value(QLatin1String("rows")).toArray());
            parent->children.push_back(std::move(n));
        }
    }

    // The root owns the whole tree and is never shown as a row.
    Node m_root;
    // Column count reported by columnCount and used to bound index().
    int m_columns;
};

CPrintAlign alignOf(const QJsonObject &o)
{
    // The alignment is stored in JSON as an integer; a missing key gives 0.
    return CPrintAlign(o.value(QLatin1String("align")).toInt());
}

// Builds a document from the case's input.json the way a form would.
QString buildDocument(const QJsonObject &in)
{
    CPrintDocument doc;
    const QJsonValue logo = in.value(QLatin1String("logo"));
    // An explicit null becomes Var::null, which the logo test shows writes no LOGO element; any
    // other value goes through toVariant.
    doc.AddLogo(logo.isNull() ? Var::null() : logo.toVariant());
    doc.AddCaption(in.value(QLatin1String("caption")).toString());
    // The currency goes straight under the root as a WHRG text element, with "Währung: " before
    // the value.
    if (in.contains(QLatin1String("currency")))
        CPrintDocument::AddTextElement(doc.Root(), QStringLiteral("WHRG"),
                                       QStringLiteral("Währung: ") +
                                           in.value(QLatin1String("currency")).toString());
    const QDomElement body =
        doc.AddBody(in.value(QLatin1String("container")).toString(QStringLiteral("BODY")));

    // Each element of "entries" is an array of items that together form one entry.
    for (const QJsonValue &entryValue : in.value(QLatin1String("entries")).toArray()) {
        const QDomElement entry = CPrintDocument::AddEntry(body);
        for (const QJsonValue &itemValue : entryValue.toArray()) {
            const QJsonObject item = itemValue.toObject();
            // The item kind is chosen by the first key found in the order attribute, text, list,
            // section; an item with none of them is skipped.
            if (item.contains(QLatin1String("attribute"))) {
                const QString label = item.value(QLatin1String("attribute")).toString();
                const QJsonValue value = item.value(QLatin1String("value"));
                // A null value goes to AddOptionalAttribute, which writes only the label, as
                // optionalAttributeWithoutValue checks.
                if (value.isNull())
                    CPrintDocument::AddOptionalAttribute(entry, label, Var::null());
                else
                    CPrintDocument::AddAttribute(entry, label, value.toString());
            } else if (item.contains(QLatin1String("text"))) {
                CPrintDocument::AddTextAttribute(entry,
                                                 item.value(QLatin1String("text")).toString(),
                                                 item.value(QLatin1String("value")).toString());
            } else if (item.contains(QLatin1String("list"))) {
                QStringList items;
                for (const QJsonValue &v : item.value(QLatin1String("items")).toArray())
                    items << v.toString();
                CPrintDocument::AddListAttribute(
                    entry, item.value(QLatin1String("list")).toString(), items);
            } else if (item.contains(QLatin1String("section"))) {
                // A column without "width" passes -1 as its width.
                QList<CPrintColumn> columns;
                for (const QJsonValue &c : item.value(QLatin1String("columns")).toArray()) {
                    const QJsonObject co = c.toObject();
                    columns.append({co.value(QLatin1String("caption")).toString(), alignOf(co),
                                    co.value(QLatin1String("width")).toDouble(-1)});
                }
                const QDomElement section = CPrintDocument::AddSection(
                    entry, item.value(QLatin1String("section")).toString(),
                    item.value(QLatin1String("title")).toString(), columns);
                for (const QJsonValue &r : item.value(QLatin1String("rows")).toArray()) {
                    QStringList values;
                    for (const QJsonValue &v : r.toArray())
                        values << v.toString();
                    // Each row's texts are matched to the section's column list.
                    CPrintDocument::AddRow(section, columns, values);
                }
            }
        }
    }

    // Without a "grid" key this is an empty object and no grid is added.
    const QJsonObject grid = in.value(QLatin1String("grid")).toObject();
    // g.model is a plain pointer, so the model is held here past AddGrid until the function
    // returns.
    std::unique_ptr<JsonTreeModel> model;
    if (!grid.isEmpty()) {
        CPrintGrid g;
        int modelColumns = 0;
        for (const QJsonValue &l : grid.value(QLatin1String("levels")).toArray()) {
            CPrintGridLevel level;
            level.footer = l.toObject().value(QLatin1String("footer")).toBool();
            for (const QJsonValue &c : l.toObject().value(QLatin1String("columns")).toArray()) {
                const QJsonObject co = c.toObject();
                CPrintGridColumn column;
                column.column = co.value(QLatin1String("column")).toInt();
                column.caption = co.value(QLatin1String("caption")).toString();
                column.align = alignOf(co);
                column.width = co.value(QLatin1String("width")).toInt();
                column.summary = co.value(QLatin1String("summary")).toBool();
                // The model must reach the highest column any level shows; columns 0 and 2 give 3.
                modelColumns = std::max(modelColumns, column.column + 1);
                level.columns.append(column);
            }
            g.levels.append(level);
        }
        const QString widths = grid.value(QLatin1String("widths")).toString();
        // Any other text, or a missing key, gives Cells.
        g.widths = widths == QLatin1String("none")     ? CPrintWidths::None
                   : widths == QLatin1String("footer") ? CPrintWidths::CellsAndFooter
                                                       : CPrintWidths::Cells;
        model = std::make_unique<JsonTreeModel>(
            grid.value(QLatin1String("rows")).toArray(),
            std::max(modelColumns, grid.value(QLatin1String("modelColumns")).toInt()));
        g.model = model.get();
        CPrintDocument::AddGrid(body, g);
    }
    return doc.GetXml();
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    // An unreadable file gives an empty array, so a missing expected.xml is compared as empty text
    // and the case fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One small grid: a level of two columns, the second with a footer sum.
struct SmallGrid
{
    // Widths 150 and 250 make 400 in all, so the columns get shares of 37.5 and 62.5 percent.
    explicit SmallGrid(const QJsonArray &rows, CPrintWidths widths = CPrintWidths::Cells)
        : model(rows, 2)
    {
        CPrintGridLevel level;
        level.footer = true;
        level.columns = {{0, QStringLiteral("Art"), CPrintAlign::Left, 150, false},
                         {1, QStringLiteral("Betrag"), CPrintAlign::Right, 250, true}};
        grid.levels = {level};
        grid.model = &model;
        grid.widths = widths;
    }
    // Each call builds a new document, adds the grid to the default body and reads the XML back
    // into a DOM.
    QDomDocument print()
    {
        CPrintDocument doc;
        CPrintDocument::AddGrid(doc.AddBody(), grid);
        QDomDocument dom;
        dom.setContent(doc.GetXml());
        return dom;
    }
    // grid.model points at this member, so a copy of a SmallGrid would still point at the first
    // object's model.
    JsonTreeModel model;
    CPrintGrid grid;
};

QJsonArray jsonArray(const char *json)
{
    // Text that is not a JSON array, or not JSON at all, gives an empty array.
    return QJsonDocument::fromJson(json).array();
}

QStringList texts(const QDomDocument &dom, const QString &path)
{
    // path "A/B": every B element whose parent is an A element, in document order.
    const QStringList parts = path.split(QLatin1Char('/'));
    QStringList out;
    const QDomNodeList nodes = dom.elementsByTagName(parts.last());
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement e = nodes.at(i).toElement();
        // A path of one name matches that tag wherever it stands; otherwise only the first and
        // last parts are compared.
        if (parts.size() == 1 || e.parentNode().nodeName() == parts.first())
            out << e.text();
    }
    return out;
}

} // namespace

class TestCPrintDocument : public QObject
{
    Q_OBJECT
private slots:
    void goldenDocuments_data();
    void goldenDocuments();
    void formatWidth_data();
    void formatWidth();
    void formatSum_data();
    void formatSum();
    void logo_data();
    void logo();
    void optionalAttributeWithoutValue();
    void textLinesSplitAtLineFeed_data();
    void textLinesSplitAtLineFeed();
    void gridWidthsWhereWritten_data();
    void gridWidthsWhereWritten();
    void gridWithoutRowsHasEmptyBody();
    void gridLevelWithoutColumnsRaises();
    void invalidElementNameRaises();
};

void TestCPrintDocument::goldenDocuments_data()
{
    // Each case name is a folder under data/print holding input.json and expected.xml.
    QTest::addColumn<QString>("caseName");
    // Record shape: DATEN container, note without date, long text with CR LF and an empty
    // line, list, table section with widths and alignments, "€" and umlauts.
    QTest::newRow("record-note") << QStringLiteral("record-note");
    // Grid shape: nested groups GROUP0 > GROUP1, master rows with detail rows (the row after
    // one with children opens a new EINTRAG), hidden model column, footers with Money and
    // double sums at both levels.
    QTest::newRow("grid-master-detail") << QStringLiteral("grid-master-detail");
}

void TestCPrintDocument::goldenDocuments()
{
    QFETCH(QString, caseName);
    const QString dir = QFINDTESTDATA(QStringLiteral("data/print/") + caseName);
    // QFINDTESTDATA gives an empty string when the folder is not found.
    QVERIFY2(!dir.isEmpty(), qPrintable(caseName));

    QJsonParseError error;
    const QJsonDocument input =
        QJsonDocument::fromJson(readAll(dir + QStringLiteral("/input.json")), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    // The expected document is the file handed to the processor.
    QTemporaryDir tmp;
    const QString written = tmp.filePath(QStringLiteral("actual.xml"));
    // Writing through CPrintRunner makes the test compare the exact file the processor would
    // receive, not just the XML string.
    CPrintRunner::WritePrintDocument(buildDocument(input.object()), written);
    const QByteArray actual = readAll(written);
    const QString expectedFile = dir + QStringLiteral("/expected.xml");
    // With VX_UPDATE_GOLDEN set, expected.xml is first overwritten with the new output, so the
    // comparison passes and that output becomes the reference.
    if (qEnvironmentVariableIsSet("VX_UPDATE_GOLDEN")) {
        QFile out(expectedFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(actual);
    }
    // Both sides are compared as text, so a failure shows readable XML.
    QCOMPARE(QString::fromUtf8(actual), QString::fromUtf8(readAll(expectedFile)));
}

void TestCPrintDocument::formatWidth_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("expected");
    // Widths are written with a decimal point and without trailing zeros.
    QTest::newRow("whole number without decimals") << 10.0 << QStringLiteral("10");
    QTest::newRow("decimal point, not comma") << 7.5 << QStringLiteral("7.5");
    QTest::newRow("two decimals") << 12.25 << QStringLiteral("12.25");
    // 100/3 is written with 15 significant digits.
    QTest::newRow("third cut at 15 digits") << 100.0 / 3 << QStringLiteral("33.3333333333333");
    // The same share SmallGrid gives its first column.
    QTest::newRow("150 of 400") << 150.0 * 100 / 400 << QStringLiteral("37.5");
    // 0.1 * 3 * 100 is not exactly 30 in binary doubles, yet the text must read "30".
    QTest::newRow("no binary noise") << 0.1 * 3 * 100 << QStringLiteral("30");
}

void TestCPrintDocument::formatWidth()
{
    QFETCH(double, percent);
    QFETCH(QString, expected);
    QCOMPARE(CPrintDocument::FormatWidth(percent), expected);
}

void TestCPrintDocument::formatSum_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<QString>("expected");
    // Sums use a dot for thousands and a comma for decimals, always with two places.
    QTest::newRow("thousands and two places") << Variant(1234.5) << QStringLiteral("1.234,50");
    // A Money of 0.005 rounds up to 0,01.
    QTest::newRow("money exact") << Var::fromMoney(*Money::fromString(QStringLiteral("0.005")))
                                 << QStringLiteral("0,01");
    // 2.675 as a double lies just below 2.675, yet the sum must still show 2,68.
    QTest::newRow("double decimal half rounds up") << Variant(2.675) << QStringLiteral("2,68");
    QTest::newRow("negative millions") << Variant(-1234567.891) << QStringLiteral("-1.234.567,89");
    // -0.001 rounds to zero and must not show a minus sign.
    QTest::newRow("no sign on rounded zero") << Variant(-0.001) << QStringLiteral("0,00");
    QTest::newRow("integer") << Variant(qint64(42)) << QStringLiteral("42,00");
    QTest::newRow("nothing is zero") << Var::null() << QStringLiteral("0,00");
}

void TestCPrintDocument::formatSum()
{
    QFETCH(Variant, value);
    QFETCH(QString, expected);
    QCOMPARE(CPrintDocument::FormatSum(value), expected);
}

void TestCPrintDocument::logo_data()
{
    QTest::addColumn<Variant>("parameter");
    QTest::addColumn<QString>("expected"); // null: no LOGO element
    // The LOGO text is the path with "///" put before it, so a Unix path starting with "/" ends up
    // with four slashes.
    QTest::newRow("picture path kept exactly")
        << Variant(QStringLiteral("C:\\Bilder\\Logo Müller.bmp"))
        << QStringLiteral("///C:\\Bilder\\Logo Müller.bmp");
    QTest::newRow("unix path") << Variant(QStringLiteral("/srv/logo.png"))
                               << QStringLiteral("////srv/logo.png");
    // Null, empty and empty-text parameters all leave out the LOGO element.
    QTest::newRow("null parameter") << Var::null() << QString();
    QTest::newRow("empty parameter") << Var::empty() << QString();
    QTest::newRow("empty text") << Variant(QString(QLatin1String(""))) << QString();
}

void TestCPrintDocument::logo()
{
    QFETCH(Variant, parameter);
    QFETCH(QString, expected);
    CPrintDocument doc;
    doc.AddCaption(QStringLiteral("Notiz"));
    // Added late on purpose: the logo still becomes the first child.
    doc.AddLogo(parameter);
    // With no logo the caption stays the first child.
    const QDomElement first = doc.Root().firstChildElement();
    if (expected.isNull()) {
        QCOMPARE(first.tagName(), QStringLiteral("CAPTION"));
        // With no logo, no LOGO element may be left among the root's children either.
        QVERIFY(doc.Root().firstChildElement(QStringLiteral("LOGO")).isNull());
    } else {
        QCOMPARE(first.tagName(), QStringLiteral("LOGO"));
        QCOMPARE(first.text(), expected);
    }
}

void TestCPrintDocument::optionalAttributeWithoutValue()
{
    CPrintDocument doc;
    const QDomElement entry = CPrintDocument::AddEntry(doc.AddBody(QStringLiteral("DATEN")));
    // A null value gives only the BESCHREIBUNG label and no ATTRWERT.
    const QDomElement noDate =
        CPrintDocument::AddOptionalAttribute(entry, QStringLiteral("Datum:"), Var::null());
    // A date is written day first with dots; 29 February 2024 exists because 2024 is a leap year.
    const QDomElement date = CPrintDocument::AddOptionalAttribute(entry, QStringLiteral("Datum:"),
                                                                  Variant(QDate(2024, 2, 29)));
    const QDomElement empty =
        CPrintDocument::AddAttribute(entry, QStringLiteral("Betreff:"), QString());

    QCOMPARE(noDate.firstChildElement().tagName(), QStringLiteral("BESCHREIBUNG"));
    QCOMPARE(noDate.firstChildElement().text(), QStringLiteral("Datum:"));
    QVERIFY(noDate.firstChildElement(QStringLiteral("ATTRWERT")).isNull());
    QCOMPARE(date.firstChildElement(QStringLiteral("ATTRWERT")).text(),
             QStringLiteral("29.02.2024"));
    QVERIFY(!empty.firstChildElement(QStringLiteral("ATTRWERT")).isNull());
}

void TestCPrintDocument::textLinesSplitAtLineFeed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Each line of the text becomes one TEXTWERT element; carriage returns are dropped.
    QTest::newRow("carriage returns dropped")
        << QStringLiteral("a\r\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("empty line kept")
        << QStringLiteral("a\n\nb")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    // A final line feed adds no empty line, and an empty text writes no TEXTWERT at all.
    QTest::newRow("final line feed adds no line")
        << QStringLiteral("a\n") << QStringList{QStringLiteral("a")};
    QTest::newRow("empty text has no line") << QString() << QStringList();
}

void TestCPrintDocument::textLinesSplitAtLineFeed()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    CPrintDocument doc;
    const QDomElement attribute = CPrintDocument::AddTextAttribute(
        CPrintDocument::AddEntry(doc.AddBody()), QStringLiteral("Text:"), text);
    QStringList actual;
    // Only TEXTWERT siblings are walked, so the label element is skipped.
    for (QDomElement e = attribute.firstChildElement(QStringLiteral("TEXTWERT")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("TEXTWERT")))
        actual << e.text();
    QCOMPARE(actual, lines);
}

void TestCPrintDocument::gridWidthsWhereWritten_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("headWidths");
    QTest::addColumn<QStringList>("rowWidths");
    // Child elements of each footer cell.
    QTest::addColumn<QStringList>("footerCells");
    // 150 and 250 of 400 make 37.5 and 62.5 percent.
    const QStringList shares{QStringLiteral("37.5"), QStringLiteral("62.5")};
    // A summed footer cell holds AUSRICHTUNG then INHALT.
    const QString summed = QStringLiteral("AUSRICHTUNG,INHALT");
    // None writes no BREITE anywhere; the footer cell of the column without a summary stays empty.
    QTest::newRow("none") << int(CPrintWidths::None) << QStringList() << QStringList()
                          << QStringList{QString(), summed};
    // Cells writes widths in the column heads and in each of the two data rows, so the row list
    // holds the shares twice.
    QTest::newRow("cells") << int(CPrintWidths::Cells) << shares << (shares + shares)
                           << QStringList{QString(), summed};
    // The footer cell of the column without summary then holds BREITE alone.
    QTest::newRow("cells and footer")
        << int(CPrintWidths::CellsAndFooter) << shares << (shares + shares)
        << QStringList{QStringLiteral("BREITE"), summed + QStringLiteral(",BREITE")};
}

void TestCPrintDocument::gridWidthsWhereWritten()
{
    QFETCH(int, mode);
    QFETCH(QStringList, headWidths);
    QFETCH(QStringList, rowWidths);
    QFETCH(QStringList, footerCells);
    // One row holds Money 1000, the other the double 234.5.
    SmallGrid small(jsonArray(R"([{"cells": ["Gehalt", {"money": "1000"}]},
                                  {"cells": ["Miete", 234.5]}])"),
                    CPrintWidths(mode));
    const QDomDocument dom = small.print();
    QCOMPARE(texts(dom, QStringLiteral("SPALTENKOPF/BREITE")), headWidths);
    // Two rows of two cells give four WERT elements under DATEN.
    QCOMPARE(texts(dom, QStringLiteral("DATEN/WERT")).size(), 4);
    QStringList rows;
    const QDomNodeList cells = dom.elementsByTagName(QStringLiteral("WERT"));
    for (int i = 0; i < cells.size(); ++i) {
        const QDomElement w = cells.at(i).toElement();
        // Only data cells count here; footer cells are checked below.
        if (w.parentNode().nodeName() == QLatin1String("DATEN") &&
            !w.firstChildElement(QStringLiteral("BREITE")).isNull())
            rows << w.firstChildElement(QStringLiteral("BREITE")).text();
    }
    QCOMPARE(rows, rowWidths);

    QStringList footer;
    // Each child of the first FUSSZEILE is one footer cell; the tag names of its children are
    // joined with commas.
    const QDomElement foot = dom.elementsByTagName(QStringLiteral("FUSSZEILE")).at(0).toElement();
    for (QDomElement w = foot.firstChildElement(); !w.isNull(); w = w.nextSiblingElement()) {
        QStringList names;
        for (QDomElement c = w.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            names << c.tagName();
        footer << names.join(QLatin1Char(','));
    }
    QCOMPARE(footer, footerCells);
    // Money and double values add up to one sum.
    QCOMPARE(texts(dom, QStringLiteral("WERT/INHALT")).last(), QStringLiteral("1.234,50"));
}

void TestCPrintDocument::gridWithoutRowsHasEmptyBody()
{
    // Braces are needed: with parentheses, SmallGrid small(QJsonArray()) would declare a function.
    SmallGrid small{QJsonArray()};
    const QDomDocument dom = small.print();
    const QDomElement body = dom.documentElement().firstChildElement(QStringLiteral("BODY"));
    QVERIFY(!body.isNull());
    // Without rows the body is still written, but with no header, rows or footer.
    QVERIFY(!body.hasChildNodes());
}

void TestCPrintDocument::gridLevelWithoutColumnsRaises()
{
    // A detail row on a level the form gave no columns for is a mistake of the form.
    SmallGrid small(jsonArray(R"([{"cells": ["Person"], "rows": [{"cells": ["Konto"]}]}])"));
    // The "Person" row has a child on level 1, but SmallGrid defines columns for level 0 only, so
    // print must throw a VxError naming "Ebene 1"; QFAIL runs only if nothing was thrown.
    try {
        small.print();
        QFAIL("no error");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Ebene 1")), qPrintable(e.message()));
    }
}

void TestCPrintDocument::invalidElementNameRaises()
{
    CPrintDocument doc;
    const QDomElement entry = CPrintDocument::AddEntry(doc.AddBody());
    // An XML element name cannot hold a space, so AddSection must raise a VxError instead of
    // writing "KONTEN LISTE".
    QVERIFY_THROWS_EXCEPTION(VxError,
                             CPrintDocument::AddSection(entry, QStringLiteral("KONTEN LISTE"),
                                                        QStringLiteral("Konten"), {}));
}

QTEST_GUILESS_MAIN(TestCPrintDocument)
#include "tst_cprintdocument.moc"
