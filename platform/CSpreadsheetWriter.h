#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// One cell with its own look: a text or a number, a number format in the caller's notation
// (empty: the general format), bold or not, and an interior fill.
struct CSpreadsheetCell
{
    bool number = false;
    QString text;
    double value = 0;
    QString format;
    bool bold = false;
    int fill = -1; // RGB as 0xRRGGBB; negative: no fill
};

// A block of cells of the worksheet, rows and columns from 1, both ends included; a row of 0
// stands for no range.
struct CSpreadsheetRange
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
    bool isEmpty() const { return firstRow <= 0; }
};

enum class CSpreadsheetChartKind { Column, Line, Pie };

// One series of a chart: its values, the cell holding its name and the cells of its category
// labels (both may be empty).
struct CSpreadsheetSeries
{
    CSpreadsheetRange name;
    CSpreadsheetRange values;
    CSpreadsheetRange categories;
};

// A chart on a chart sheet of its own, drawing cells of the worksheet.
struct CSpreadsheetChart
{
    CSpreadsheetChartKind kind = CSpreadsheetChartKind::Column;
    QString title;
    QString xAxisTitle;
    QString yAxisTitle;
    QList<CSpreadsheetSeries> series;
};

// Writes one worksheet of a spreadsheet file (.xlsx) cell by cell, in any order, and saves it
// once, with chart sheets after it. This is the layer through which evaluations export their grids
// to the user's spreadsheet program ("Tabellenkalkulation"); nothing here starts or drives such a
// program.
//
// Rows and columns count from 1, as the evaluations address cells. Number formats arrive in
// the notation the caller computed: with SetGermanFormats(true) "#.##0,00", otherwise
// "#,##0.00"; the file always stores its own notation ("#,##0.00"), which the spreadsheet
// program shows in the user's regional notation. Columns are fitted to their widest text once,
// when the file is saved.
class CSpreadsheetWriter
{
public:
    virtual ~CSpreadsheetWriter() = default;

    // Whether the formats handed to SetNumber are in German notation.
    virtual void SetGermanFormats(bool german) = 0;
    // Text kept as text: a string cell in the text format "@" (no apostrophe is stored).
    virtual void SetText(int row, int column, const QString &text) = 0;
    // A number with a number format (empty: the general format).
    virtual void SetNumber(int row, int column, double value, const QString &format) = 0;
    // A date, or a date with its time of day, as a date cell ("dd.mm.yyyy", with a time of day
    // other than midnight "dd.mm.yyyy hh:mm:ss"), which the spreadsheet sorts and computes with
    // as a date. An invalid date writes nothing.
    virtual void SetDate(int row, int column, const QDateTime &value) = 0;
    // A column caption: the text on a light grey fill (C0C0C0).
    virtual void SetHeader(int row, int column, const QString &text) = 0;
    // A bold text (a group's text).
    virtual void SetBoldText(int row, int column, const QString &text) = 0;
    // A caption: bold text of size 14.
    virtual void SetCaption(int row, int column, const QString &text) = 0;
    // A cell with format, weight and fill of its own.
    virtual void SetCell(int row, int column, const CSpreadsheetCell &cell) = 0;
    // Appends a chart sheet (the sheets follow the worksheet in the order added; the first is
    // the one shown when the file is opened). A chart without series is left out.
    virtual void AddChartSheet(const CSpreadsheetChart &chart) = 0;
    // Whether any cell was written.
    virtual bool HasCells() const = 0;
    // Fits the columns and writes the file. Raises VxError with a German message naming the
    // file when it cannot be written; an existing file is replaced only by a complete one.
    virtual void Save(const QString &fileName) = 0;
};

// The writer of this platform (libxlsxwriter).
std::unique_ptr<CSpreadsheetWriter> CreateSpreadsheetWriter();

// The format in the file's notation: "." and "," exchanged when the format is German.
QString SpreadsheetFileFormat(const QString &format, bool german);
