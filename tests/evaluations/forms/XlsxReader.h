/*
 * Fills every table in one constructor pass, and the accessors afterwards only look things up. The
 * pass reads the shared strings first, then the styles into index-keyed tables of number formats,
 * fonts, fills and cell formats. It then reads the first sheet's cells, resolving each cell's
 * style index through those tables, so the styles must be read before the cells. Workbook sheet
 * names and the numbered chart parts come last. Every check appends to one problems list instead
 * of stopping, so a damaged file still yields whatever could be read.
 */
#pragma once

// Reads back what the spreadsheet writer stored in an .xlsx file (through Qt's zip reader:
// libxlsxwriter carries minizip's symbols, so no second minizip may share the process): the first
// worksheet's cells with their kind, value and the style parts the tests look at, the names of
// the sheets and the charts with their kind, title and the ranges of their series. It checks the
// format as spreadsheet programs do: every part must be well-formed XML, and every number of the
// sheet and the styles (cell values, column widths, row heights, margins, font sizes) must be an
// xsd:double ("463107.68", never "463107,68"); what does not hold is listed in problems() and
// makes ok() false.
//
//   XlsxReader xlsx(fileName);
//   QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join('\n')));
//   QCOMPARE(xlsx.cell("A1").text, QStringLiteral("Person"));

#include <QtGui/private/qzipreader_p.h>

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One chart series as readChart fills it: each field is the text of the first c:f under c:tx,
// c:val or c:cat of the c:ser, or empty when that element or its formula is absent.
struct XlsxSeries
{
    QString name;       // the formula of the name cell ("Sheet1!$B$2")
    QString values;     // "Sheet1!$B$3:$B$5"
    QString categories; // empty without categories
};

struct XlsxChart
{
    // The plot-area child whose tag ends in "Chart", without its two-character "c:" prefix; with
    // several such children the last one wins, with none it stays empty.
    QString kind; // "barChart", "lineChart", "pieChart"
    // All a:t runs inside c:title joined without separators; empty for a chart without title.
    QString title;
    QList<XlsxSeries> series;
};

// cell() returns a default-built value for an unknown reference, so exists tells a
// blank-but-written cell from one never stored.
struct XlsxCell
{
    bool exists = false;
    bool number = false;
    QString text;   // the string of a text cell, the stored value of a number cell
    QString format; // number format code ("General", "@", "#,##0.00")
    bool bold = false;
    // Same default as Font::size, kept when the cell's style index lies beyond the cellXfs list.
    double fontSize = 11;
    QString fill; // the fill's RGB ("FFC0C0C0"), empty without fill
};

class XlsxReader
{
public:
    explicit XlsxReader(const QString &fileName)
    {
        QZipReader zip(fileName);
        if (!zip.isReadable()) {
            m_problems << QStringLiteral("not a readable zip file");
            return;
        }
        // Optional part: without it every text cell's index misses and yields an empty string.
        const QDomDocument strings = read(zip, QStringLiteral("xl/sharedStrings.xml"), false);
        QStringList shared;
        for (QDomElement si = strings.documentElement().firstChildElement(QStringLiteral("si"));
             !si.isNull(); si = si.nextSiblingElement(QStringLiteral("si")))
            shared.append(si.text());
        readStyles(read(zip, QStringLiteral("xl/styles.xml")));
        const QDomDocument sheet = read(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
        checkNumbers(QStringLiteral("sheet1.xml"), sheet);
        // Searches the whole document, so the cells of every row come in document order.
        const QDomNodeList cells = sheet.elementsByTagName(QStringLiteral("c"));
        for (int i = 0; i < cells.size(); ++i) {
            const QDomElement c = cells.at(i).toElement();
            XlsxCell cell;
            cell.exists = true;
            const QString value = c.firstChildElement(QStringLiteral("v")).text();
            // For a shared-string cell the value is an index; an out-of-range or unparsable index
            // gives an empty text through value().
            if (c.attribute(QStringLiteral("t")) == QLatin1String("s"))
                cell.text = shared.value(value.toInt());
            else if (!c.firstChildElement(QStringLiteral("v")).isNull()) {
                // A cell without value is blank (an empty text).
                cell.number = true;
                cell.text = value;
                if (!isXsdDouble(value))
                    m_problems << QStringLiteral("cell %1: value \"%2\" is no xsd:double")
                                      .arg(c.attribute(QStringLiteral("r")), value);
            }
            // A cell without an s attribute uses cell format 0.
            const int style = c.attribute(QStringLiteral("s"), QStringLiteral("0")).toInt();
            // An out-of-range style leaves format empty (not "General"), bold false, size 11 and
            // no fill.
            if (style < m_xfs.size()) {
                const Xf &xf = m_xfs[style];
                // Example: an xf with numFmtId 4 and no custom numFmt gives "#,##0.00"; an id such
                // as 164 with no numFmt element falls back to "General".
                cell.format = m_numFmts.value(xf.numFmt, QStringLiteral("General"));
                cell.bold = m_fonts.value(xf.font).bold;
                cell.fontSize = m_fonts.value(xf.font).size;
                cell.fill = m_fills.value(xf.fill);
            }
            // Keyed by the r attribute; a repeated reference overwrites the earlier cell.
            m_cells.insert(c.attribute(QStringLiteral("r")), cell);
        }
        const QDomDocument workbook = read(zip, QStringLiteral("xl/workbook.xml"));
        const QDomNodeList sheets = workbook.elementsByTagName(QStringLiteral("sheet"));
        for (int i = 0; i < sheets.size(); ++i)
            m_sheets << sheets.at(i).toElement().attribute(QStringLiteral("name"));
        // Tries chart1.xml, chart2.xml and so on, stopping at the first part that is missing or
        // empty, so numbering after a gap is never read.
        for (int n = 1;; ++n) {
            const QString part = QStringLiteral("xl/charts/chart%1.xml").arg(n);
            if (zip.fileData(part).isEmpty())
                break;
            readChart(part, read(zip, part));
        }
    }

    bool ok() const { return m_problems.isEmpty(); }
    QStringList problems() const { return m_problems; }
    XlsxCell cell(const QString &ref) const { return m_cells.value(ref); }
    // The references of the cells in a row ("A3", "B3").
    QStringList row(int r) const
    {
        QStringList refs;
        for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
            QString digits = it.key();
            digits.remove(QRegularExpression(QStringLiteral("^[A-Z]+")));
            if (digits.toInt() == r)
                refs.append(it.key());
        }
        refs.sort();
        return refs;
    }
    qsizetype cellCount() const { return m_cells.size(); }
    // The sheets in workbook order, chart sheets included.
    QStringList sheetNames() const { return m_sheets; }
    // The charts in the order they were written.
    QList<XlsxChart> charts() const { return m_charts; }

private:
    struct Font
    {
        bool bold = false;
        double size = 11;
    };
    struct Xf
    {
        int numFmt = 0, font = 0, fill = 0;
    };

    // A workbook without texts has no shared strings.
    QDomDocument read(QZipReader &zip, const QString &name, bool required = true)
    {
        QDomDocument doc;
        const QByteArray data = zip.fileData(name);
        if (data.isEmpty() && !required)
            return doc;
        QString error;
        if (!doc.setContent(data, &error))
            m_problems << QStringLiteral("%1: %2").arg(name, error.isEmpty() ? "missing" : error);
        return doc;
    }

    // Accepts "1", "1.", ".5", "-2E3", "INF", "-INF" and "NaN". Rejects "463107,68", "+NaN" and
    // the empty string.
    static bool isXsdDouble(const QString &text)
    {
        static const QRegularExpression number(
            QStringLiteral(R"(^[+-]?(([0-9]+(\.[0-9]*)?|\.[0-9]+)([Ee][+-]?[0-9]+)?|INF)$|^NaN$)"));
        return number.match(text).hasMatch();
    }

    // The numeric attributes of the parts read here, as element and attribute names.
    void checkNumbers(const QString &part, const QDomDocument &doc)
    {
        // Built once; element names are matched anywhere in the document.
        static const QList<QPair<QString, QStringList>> numeric{
            {QStringLiteral("col"), {"min", "max", "width"}},
            {QStringLiteral("row"), {"r", "ht"}},
            {QStringLiteral("sheetFormatPr"),
             {"baseColWidth", "defaultColWidth", "defaultRowHeight"}},
            {QStringLiteral("pageMargins"), {"left", "right", "top", "bottom", "header", "footer"}},
            {QStringLiteral("sz"), {"val"}},
        };
        for (const auto &[element, attributes] : numeric) {
            const QDomNodeList nodes = doc.elementsByTagName(element);
            for (int i = 0; i < nodes.size(); ++i) {
                const QDomElement e = nodes.at(i).toElement();
                for (const QString &attribute : attributes) {
                    // Absent attributes are skipped; only present ones must parse.
                    if (e.hasAttribute(attribute) && !isXsdDouble(e.attribute(attribute)))
                        m_problems << QStringLiteral("%1: %2 %3=\"%4\" is no xsd:double")
                                          .arg(part, element, attribute, e.attribute(attribute));
                }
            }
        }
    }

    void readChart(const QString &part, const QDomDocument &doc)
    {
        XlsxChart chart;
        // A chart without c:chart or c:plotArea gives null elements, and the loop below then
        // leaves kind empty.
        const QDomElement plot = doc.documentElement()
                                     .firstChildElement(QStringLiteral("c:chart"))
                                     .firstChildElement(QStringLiteral("c:plotArea"));
        for (QDomElement e = plot.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName().endsWith(QLatin1String("Chart")))
                chart.kind = e.tagName().mid(2);
        }
        const QDomElement title = doc.documentElement()
                                      .firstChildElement(QStringLiteral("c:chart"))
                                      .firstChildElement(QStringLiteral("c:title"));
        const QDomNodeList texts = title.elementsByTagName(QStringLiteral("a:t"));
        for (int i = 0; i < texts.size(); ++i)
            chart.title += texts.at(i).toElement().text();
        // Searches descendants, so a formula nested under c:strRef or c:numRef is found; a null
        // element yields an empty string.
        const auto formula = [](const QDomElement &e) {
            const QDomNodeList f = e.elementsByTagName(QStringLiteral("c:f"));
            return f.isEmpty() ? QString() : f.at(0).toElement().text();
        };
        // Every series of the part in document order, across all plot types of a combined chart.
        const QDomNodeList series = doc.elementsByTagName(QStringLiteral("c:ser"));
        for (int i = 0; i < series.size(); ++i) {
            const QDomElement ser = series.at(i).toElement();
            chart.series.append({formula(ser.firstChildElement(QStringLiteral("c:tx"))),
                                 formula(ser.firstChildElement(QStringLiteral("c:val"))),
                                 formula(ser.firstChildElement(QStringLiteral("c:cat")))});
        }
        // The cached values are numbers as well.
        const QDomNodeList caches = doc.elementsByTagName(QStringLiteral("c:numCache"));
        // Only c:numCache values are checked; text caches are not.
        for (int i = 0; i < caches.size(); ++i) {
            const QDomNodeList values = caches.at(i).toElement().elementsByTagName("c:v");
            for (int v = 0; v < values.size(); ++v)
                if (!isXsdDouble(values.at(v).toElement().text()))
                    m_problems << QStringLiteral("%1: cached value \"%2\" is no xsd:double")
                                      .arg(part, values.at(v).toElement().text());
        }
        // Appended even when nothing was found, so charts() keeps one entry per part read.
        m_charts.append(chart);
    }

    void readStyles(const QDomDocument &styles)
    {
        // The built-in number formats 0, 4 and 49 are preset; a numFmt element with the same id
        // replaces them.
        checkNumbers(QStringLiteral("styles.xml"), styles);
        m_numFmts.insert(0, QStringLiteral("General"));
        m_numFmts.insert(49, QStringLiteral("@"));
        m_numFmts.insert(4, QStringLiteral("#,##0.00"));
        const QDomNodeList fmts = styles.elementsByTagName(QStringLiteral("numFmt"));
        for (int i = 0; i < fmts.size(); ++i) {
            const QDomElement e = fmts.at(i).toElement();
            m_numFmts.insert(e.attribute(QStringLiteral("numFmtId")).toInt(),
                             e.attribute(QStringLiteral("formatCode")));
        }
        const QDomElement fonts =
            styles.documentElement().firstChildElement(QStringLiteral("fonts"));
        // Fonts are numbered by position, which is what an xf's fontId refers to.
        int f = 0;
        for (QDomElement e = fonts.firstChildElement(QStringLiteral("font")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("font")), ++f) {
            Font font;
            font.bold = !e.firstChildElement(QStringLiteral("b")).isNull();
            // A font without sz keeps size 11.
            font.size = e.firstChildElement(QStringLiteral("sz"))
                            .attribute(QStringLiteral("val"), QStringLiteral("11"))
                            .toDouble();
            m_fonts.insert(f, font);
        }
        const QDomElement fills =
            styles.documentElement().firstChildElement(QStringLiteral("fills"));
        int g = 0;
        for (QDomElement e = fills.firstChildElement(QStringLiteral("fill")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("fill")), ++g) {
            // Looks at the first child (the pattern fill) for its foreground colour. Fills without
            // fgColor get no entry, so their lookup yields an empty fill. An fgColor without rgb
            // stores an empty text.
            const QDomElement fg =
                e.firstChildElement().firstChildElement(QStringLiteral("fgColor"));
            if (!fg.isNull())
                m_fills.insert(g, fg.attribute(QStringLiteral("rgb")));
        }
        // Only cellXfs is used: its position in this list is the s index a cell refers to.
        const QDomElement xfs =
            styles.documentElement().firstChildElement(QStringLiteral("cellXfs"));
        for (QDomElement e = xfs.firstChildElement(QStringLiteral("xf")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("xf"))) {
            // A missing attribute parses as 0, pointing at the first format, font or fill.
            m_xfs.append({e.attribute(QStringLiteral("numFmtId")).toInt(),
                          e.attribute(QStringLiteral("fontId")).toInt(),
                          e.attribute(QStringLiteral("fillId")).toInt()});
        }
    }

    // Shared by every reading step; ok() is true only while it stays empty.
    QStringList m_problems;
    // Keyed by the cell reference such as "B3".
    QHash<QString, XlsxCell> m_cells;
    QHash<int, QString> m_numFmts;
    QHash<int, Font> m_fonts;
    QHash<int, QString> m_fills;
    QList<Xf> m_xfs;
    QStringList m_sheets;
    QList<XlsxChart> m_charts;
};
