#pragma once

#include "Variant.h"
#include "support/CXmlMgr.h"

#include <QAbstractItemModel>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Alignment codes written as AUSRICHTUNG.
enum class CPrintAlign { Left = 0, Right = 1, Center = 2 };

// One column of a table section of a record print: its share of the line width is given in
// percent by the form (BREITE); a negative share writes no BREITE.
struct CPrintColumn
{
    QString caption;
    CPrintAlign align = CPrintAlign::Left;
    double width = -1;
};

// One visible column of a grid print. The width is the column's width on screen; BREITE is its
// share of the sum of the widths of the level's visible columns.
struct CPrintGridColumn
{
    int column = 0; // model column of the cell; negative for a column that is always empty
    QString caption;
    CPrintAlign align = CPrintAlign::Left;
    int width = 0;
    bool summary = false; // the level's footer shows the column's sum
};

// The visible columns, in display order, of one grid level (the rows of one master or detail
// view) and whether the level shows a footer.
struct CPrintGridLevel
{
    QList<CPrintGridColumn> columns;
    bool footer = false;
};

enum class CPrintRowKind {
    Data,  // a data row; its children, if any, are the rows of a detail level
    Group, // a group row; its children are the rows (or groups) of the group
    Level, // a node that only stands for a detail level; its children belong to its parent row
};

// Where BREITE is written in a grid print.
enum class CPrintWidths {
    None,
    Cells,          // SPALTENKOPF and WERT of the data rows
    CellsAndFooter, // also every footer cell, a cell without summary holding BREITE alone
};

// How a grid print reads the tree of an item model. Only `model` and `levels` are required.
// The walks read the model alone: a grid that is never shown prints as a shown one.
struct CPrintGrid
{
    const QAbstractItemModel *model = nullptr;
    QList<CPrintGridLevel> levels;
    CPrintWidths widths = CPrintWidths::Cells;
    // Tree list: AUSRICHTUNG is always 0 (left), whatever the columns say.
    bool alignLeft = false;
    // Tree list: FUSSZEILE begins with GRPCOUNT holding this number (the grid's grouping
    // columns); none when negative.
    int groupCount = -1;
    // The role of the values that footers add up (CDataSetModel::RawValueRole by default).
    int valueRole = Qt::UserRole;
    // The kind of a row; by default the value of CPrintDocument::RowKindRole in column 0,
    // Data when it is not set.
    std::function<CPrintRowKind(const QModelIndex &row)> rowKind;
    // Index into `levels` of a row; by default the number of data rows above it (the rows of a
    // master view are level 0, their detail rows level 1 and so on).
    std::function<int(const QModelIndex &row)> levelOf;
    // The footer value of a column over the level's rows below `parent` (an invalid index for
    // the top). By default the sum of the data rows of that level below `parent`, groups
    // included, detail levels not.
    std::function<Variant(const QModelIndex &parent, const CPrintGridColumn &column)> summary;
    // Tree list: the footer text of a column as the grid shows it. By default the sum of the
    // data rows formatted "#,##0.00" for a column with summary, else empty.
    std::function<QString(const CPrintGridColumn &column)> footerText;
};

// Builds the print document "DRUCK" that forms hand to printing and export. The document is
// created through CXmlMgr (version "1.0", encoding "ISO-8859-1", lines ended by CR LF); all
// data is element text, no element carries attributes.
//
// Record prints (detail forms):
//     CPrintDocument doc;
//     doc.AddLogo();
//     doc.AddCaption(QStringLiteral("Notiz"));
//     QDomElement entry = CPrintDocument::AddEntry(doc.AddBody());
//     CPrintDocument::AddAttribute(entry, QStringLiteral("Betreff:"), subject);
// Grid prints walk an item model into BODY with AddGrid.
class CPrintDocument
{
public:
    // Marks group rows and detail-level nodes for the default row kind (a CPrintRowKind as int).
    static constexpr int RowKindRole = Qt::UserRole + 0x7E1;
    // A group row's value as text (GRPBEZ); a model without it gives the row's display text.
    static constexpr int GroupTextRole = Qt::UserRole + 0x7E2;

    CPrintDocument();

    CXmlMgr &Xml() { return m_xml; }
    const CXmlMgr &Xml() const { return m_xml; }
    QDomElement Root() const { return m_root; }
    // The document text, every line ended by CR LF.
    QString GetXml() const { return m_xml.GetXml(); }

    // AddPrintLogo on the root.
    void AddLogo(const Variant &logoParameter);
    // AddPrintLogo with what the installed logo provider answers.
    void AddLogo();

    // Where every print document gets its logo: the program installs a provider at start that
    // reads the print-logo parameter of the logged-in user; none prints without logo.
    using LogoProvider = std::function<Variant()>;
    static void SetLogoProvider(LogoProvider provider);
    static Variant CurrentLogo();
    QDomElement AddCaption(const QString &caption);
    // "BODY", or "DATEN" for the prints that hold their entries there.
    QDomElement AddBody(const QString &name = QStringLiteral("BODY"));

    // A new last child element; an invalid name raises VxError.
    static QDomElement AddElement(const QDomNode &parent, const QString &name);
    static QDomElement AddTextElement(const QDomNode &parent, const QString &name,
                                      const QString &text);

    static QDomElement AddEntry(const QDomNode &parent);
    // ATTRIBUT with BESCHREIBUNG and ATTRWERT, also for an empty value.
    static QDomElement AddAttribute(const QDomNode &entry, const QString &label,
                                    const QString &value);
    // ATTRIBUT with BESCHREIBUNG, and ATTRWERT with the value's display text only when the value
    // is neither Null nor Empty (a note without date keeps its label but shows no value).
    static QDomElement AddOptionalAttribute(const QDomNode &entry, const QString &label,
                                            const Variant &value);
    // ATTRIBUT with TEXTBESCHREIBUNG and one TEXTWERT per line of the text (split at LF,
    // CR dropped).
    static QDomElement AddTextAttribute(const QDomNode &entry, const QString &label,
                                        const QString &text);
    // ATTRIBUT with TEXTBESCHREIBUNG and one TEXTWERT per item.
    static QDomElement AddListAttribute(const QDomNode &entry, const QString &label,
                                        const QStringList &items);

    // A table section: the element `name` with BEZEICHNUNG and the DATENKOPF of the columns.
    static QDomElement AddSection(const QDomNode &entry, const QString &name, const QString &title,
                                  const QList<CPrintColumn> &columns);
    static QDomElement AddHeader(const QDomNode &parent, const QList<CPrintColumn> &columns);
    // DATEN with one WERT per column; missing values are empty.
    static QDomElement AddRow(const QDomNode &section, const QList<CPrintColumn> &columns,
                              const QStringList &values);

    // Walks the model's rows below `root` into `parent` (see CPrintGrid). Rows are written in
    // model order: a group row becomes "GROUP" + n (n = the number of group rows directly
    // above it, 0 for the outermost grouping) with GRPBEZ and its rows inside; a run of data
    // rows becomes one EINTRAG with a DATENKOPF and one DATEN per row, a data row's detail rows
    // going inside its DATEN; the row after one with children opens a new EINTRAG. A level
    // that shows a footer ends with FUSSZEILE, sums formatted "#,##0.00".
    static void AddGrid(const QDomNode &parent, const CPrintGrid &grid,
                        const QModelIndex &root = QModelIndex());
    // Walks the rows below `root` into `parent` as a tree list, after the columns of the first
    // level: a row with children is a group, "GROUP" with GRPBEZ (its value as text) and its
    // rows inside; every row without children is a DATEN of its own, the first row of each
    // group (and the first top-level row) preceded by a DATENKOPF. BREITE is each column's
    // share of the level's width (unless the widths are None). After the rows FUSSZEILE with
    // one WERT per column holding the footer text (see CPrintGrid); nothing without rows.
    static void AddTreeList(const QDomNode &parent, const CPrintGrid &grid,
                            const QModelIndex &root = QModelIndex());

    // A width share as BREITE: the shortest text of up to 15 significant digits, "." as decimal
    // mark ("12.5", "33.3333333333333").
    static QString FormatWidth(double percent);
    // A footer sum: "#,##0.00" in German notation ("1.234,50").
    static QString FormatSum(const Variant &value);

private:
    CXmlMgr m_xml;
    QDomElement m_root;
};

// Adds LOGO with "///" followed by the logo parameter's value (a picture path) as the first
// child of the node, unless the value is Null, Empty or an empty text.
void AddPrintLogo(const QDomNode &node, const Variant &logoParameter);
