#pragma once

#include "Variant.h"
#include "evaluations/forms/VxCharts.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <utility>

// A cell range of the worksheet as the evaluations name it, rows and columns from 1.
struct VxCellRange
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
};

// One chart sheet of a chart description: what a chart template would hold.
struct VxChartSheetDescription
{
    VxChartKind kind = VxChartKind::Column;
    QString title;
    QString xAxisTitle;
    QString yAxisTitle;
    // A block of several rows and columns gives one series per row (else one per column).
    bool seriesInRows = false;
};

// A chart description: the chart sheets in order and the cells the workbook starts with.
struct VxChartDescription
{
    QString name;
    QList<VxChartSheetDescription> sheets;
    // Cells given by the description (headings), bold.
    QList<std::pair<std::pair<int, int>, QString>> headings;
    // A column computed from the other cells of its row, from `firstRow` on, wherever column
    // A of the row holds a value and the caller wrote nothing into the cell.
    struct Computed
    {
        int column = 0;
        int firstRow = 0;
        std::function<double(const std::function<double(int column)> &cellOfRow)> value;
    };
    QList<Computed> computed;
};

// The charts an evaluation draws, in the shape a spreadsheet program's chart workbook has:
// blank, or made from a chart description of this program ("Absicherung",
// "Vermoegensstruktur", "Vermoegensvorschau", "Liquiditaetsvorschau"); one worksheet whose
// cells the evaluation fills (value, number format, bold, interior colour), and the chart
// sheets of the description, each drawing a range of the worksheet. The same cells give both
// outputs: the charts as JPEG pictures (Qt Charts) and the workbook as an .xlsx file with
// native chart sheets over the same ranges (CSpreadsheetWriter). Every failure raises VxError
// with a German message.
//
//   VxChartWorkbook book(QStringLiteral("Vermoegensvorschau"));
//   book.SetValue(1, 2, 2026);
//   book.SetValue(2, 1, QStringLiteral("Anders, Anna"));
//   book.SetChartTitle(1, book.ChartTitle(1) + QStringLiteral(" (alle Beträge in EUR)"));
//   book.SetSourceData(1, QStringLiteral("$A$2:$K$2"));
//   book.SetCategories(1, QStringLiteral("$B$1:$K$1"));
//   book.ExportChart(1, base + QStringLiteral(".jpg"));
class VxChartWorkbook
{
public:
    // A blank workbook: an empty worksheet, no chart sheets.
    VxChartWorkbook();
    // A workbook made from the description of that name (letter case does not count); an
    // unknown name raises VxError.
    explicit VxChartWorkbook(const QString &descriptionName);

    static QStringList DescriptionNames();
    static const VxChartDescription *FindDescription(const QString &name);

    // Number formats arrive in German notation ("#.##0,00") when set, else in English
    // ("#,##0.00"), as IsGermanXlsFormat chooses; the file stores its own notation.
    void SetGermanFormats(bool german) { m_german = german; }

    // --- the worksheet, rows and columns from 1 ---
    // Texts, numbers (Money, integers, floating point); a date is written as its German text;
    // Null empties the cell.
    void SetValue(int row, int column, const Variant &value);
    void SetNumberFormat(int row, int column, const QString &format);
    // "Bold" or "Regular".
    void SetFontStyle(int row, int column, const QString &style);
    // The colour as the spreadsheet program counts it: red + 256 × green + 65536 × blue
    // (12632256 is the grey C0C0C0).
    void SetInteriorColor(int row, int column, int color);
    // The cell's value (a computed cell of the description included); Null for an empty cell.
    Variant Value(int row, int column) const;

    // --- chart sheets, from 1 ---
    int ChartSheetCount() const { return int(m_sheets.size()); }
    QString ChartTitle(int index) const;
    void SetChartTitle(int index, const QString &title);
    // The source: an address in absolute notation ("$B$2:$B$5") or several separated by ";".
    void SetSourceData(int index, const QString &ranges);
    // The category labels of the first series (one range).
    void SetCategories(int index, const QString &range);
    // What the chart draws from the cells as they are now.
    VxChartData ChartData(int index) const;
    // The chart as a JPEG picture.
    void ExportChart(int index, const QString &fileName);

    // Writes the workbook as an .xlsx file: the worksheet, then the chart sheets with data.
    void SaveAs(const QString &fileName);
    // Closes the workbook without saving; any later use raises VxError.
    void Close();
    // Shows the chart sheets in the chart window the slot holds (a former window there is
    // closed); none without chart sheets.
    VxChartWindow *Show(QPointer<QWidget> &slot);

    // An address or a ";"-separated list of them; raises VxError for anything else.
    static QList<VxCellRange> ParseRanges(const QString &text);

private:
    struct Cell
    {
        Variant value;
        QString format;
        bool bold = false;
        int fill = -1; // 0xRRGGBB
    };
    struct Sheet
    {
        VxChartSheetDescription description;
        QList<VxCellRange> source;
        VxCellRange categories;
        bool hasCategories = false;
    };
    // One series as drawn: its name cell (row 0: none) and its values.
    struct SeriesRanges
    {
        VxCellRange name;
        VxCellRange values;
    };

    using Cells = std::map<std::pair<int, int>, Cell>;

    void CheckOpen() const;
    Cell &CellAt(int row, int column);
    Sheet &SheetAt(int index);
    const Sheet &SheetAt(int index) const;
    // The cells as the charts and the file see them: the caller's and the computed ones.
    Cells EffectiveCells() const;
    static QList<SeriesRanges> Series(const Sheet &sheet, const Cells &cells);
    static VxChartData ChartDataOf(const Sheet &sheet, const Cells &cells);

    QString m_name;
    const VxChartDescription *m_description = nullptr;
    Cells m_cells;
    QList<Sheet> m_sheets;
    bool m_german = false;
    bool m_closed = false;
};
