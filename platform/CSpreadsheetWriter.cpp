#include "CSpreadsheetWriter.h"

#include "VxError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QVector>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <locale.h>

QString SpreadsheetFileFormat(const QString &format, bool german)
{
    if (!german)
        return format;
    QString result = format;
    for (QChar &c : result) {
        if (c == u'.')
            c = u',';
        else if (c == u',')
            c = u'.';
    }
    return result;
}

namespace {

struct Cell
{
    int row = 0;
    int column = 0;
    bool number = false;
    QString text;
    double value = 0;
    QString format; // file notation; "@" keeps a text a text
    bool bold = false;
    bool caption = false; // size 14
    int fill = -1;        // 0xRRGGBB
};

// Cells are kept until Save: the fitted widths need every text, and libxlsxwriter writes the
// whole sheet at close anyway.
class XlsxWriter final : public CSpreadsheetWriter
{
public:
    void SetGermanFormats(bool german) override { m_german = german; }
    void SetText(int row, int column, const QString &text) override
    {
        Cell cell;
        cell.text = text;
        cell.format = QStringLiteral("@");
        Put(row, column, std::move(cell));
    }
    void SetNumber(int row, int column, double value, const QString &format) override
    {
        Cell cell;
        cell.number = true;
        cell.value = value;
        cell.format = SpreadsheetFileFormat(format, m_german);
        Put(row, column, std::move(cell));
    }
    void SetDate(int row, int column, const QDateTime &value) override
    {
        if (!value.isValid())
            return;
        // Spreadsheets count days from 30 December 1899, the time of day as the day's fraction.
        const QTime time = value.time();
        Cell cell;
        cell.number = true;
        cell.value = double(QDate(1899, 12, 30).daysTo(value.date())) +
                     double(time.msecsSinceStartOfDay()) / 86400000.0;
        // The format is in the file's notation already: its points are no decimal marks.
        cell.format = time == QTime(0, 0) ? QStringLiteral("dd.mm.yyyy")
                                          : QStringLiteral("dd.mm.yyyy hh:mm:ss");
        Put(row, column, std::move(cell));
    }
    void SetHeader(int row, int column, const QString &text) override
    {
        Cell cell;
        cell.text = text;
        cell.fill = 0xC0C0C0;
        Put(row, column, std::move(cell));
    }
    void SetBoldText(int row, int column, const QString &text) override
    {
        Cell cell;
        cell.text = text;
        cell.bold = true;
        Put(row, column, std::move(cell));
    }
    void SetCaption(int row, int column, const QString &text) override
    {
        Cell cell;
        cell.text = text;
        cell.bold = true;
        cell.caption = true;
        Put(row, column, std::move(cell));
    }
    void SetCell(int row, int column, const CSpreadsheetCell &in) override
    {
        Cell cell;
        cell.number = in.number;
        cell.text = in.text;
        cell.value = in.value;
        cell.format = SpreadsheetFileFormat(in.format, m_german);
        cell.bold = in.bold;
        cell.fill = in.fill;
        Put(row, column, std::move(cell));
    }
    void AddChartSheet(const CSpreadsheetChart &chart) override { m_charts.append(chart); }
    bool HasCells() const override { return !m_cells.empty(); }
    void Save(const QString &fileName) override;

private:
    void Put(int row, int column, Cell cell)
    {
        if (row < 1 || column < 1)
            return;
        cell.row = row;
        cell.column = column;
        m_cells.push_back(std::move(cell));
    }

    bool m_german = false;
    // In writing order; a cell written twice keeps its last value (libxlsxwriter replaces).
    std::vector<Cell> m_cells;
    QList<CSpreadsheetChart> m_charts;
};

// libxlsxwriter prints every number of the file (cell values, column widths, margins) with the
// C library's printf, which follows LC_NUMERIC; QCoreApplication sets the process's locale from
// the environment, and on a German desktop the file would read "463107,68", which spreadsheet
// programs refuse. While it lives, this thread prints numbers as the "C" locale does; the
// process's locale and the other threads are left alone.
class CNumbersInCLocale
{
public:
    CNumbersInCLocale()
    {
        const locale_t current = duplocale(LC_GLOBAL_LOCALE);
        if (current == locale_t(nullptr))
            return;
        m_numeric = newlocale(LC_NUMERIC_MASK, "C", current);
        if (m_numeric == locale_t(nullptr)) {
            freelocale(current);
            return;
        }
        m_previous = uselocale(m_numeric);
    }
    ~CNumbersInCLocale()
    {
        if (m_numeric == locale_t(nullptr))
            return;
        uselocale(m_previous);
        freelocale(m_numeric);
    }
    CNumbersInCLocale(const CNumbersInCLocale &) = delete;
    CNumbersInCLocale &operator=(const CNumbersInCLocale &) = delete;

private:
    locale_t m_numeric = locale_t(nullptr);
    locale_t m_previous = locale_t(nullptr);
};

[[noreturn]] void WriteFailed(const QString &fileName)
{
    throw VxError(QStringLiteral("Die Datei „%1“ für die Tabellenkalkulation konnte nicht "
                                 "geschrieben werden.")
                      .arg(QDir::toNativeSeparators(fileName)));
}

// The chart kinds of libxlsxwriter.
uint8_t ChartType(CSpreadsheetChartKind kind)
{
    switch (kind) {
    case CSpreadsheetChartKind::Line:
        return LXW_CHART_LINE;
    case CSpreadsheetChartKind::Pie:
        return LXW_CHART_PIE;
    case CSpreadsheetChartKind::Column:
        break;
    }
    return LXW_CHART_COLUMN;
}

// Adds the charts as chart sheets over the worksheet's cells. Texts handed to libxlsxwriter
// stay alive in `texts` until the workbook is closed.
bool AddChartSheets(lxw_workbook *workbook, const lxw_worksheet *sheet,
                    const QList<CSpreadsheetChart> &charts, std::vector<QByteArray> &texts)
{
    const auto keep = [&](const QString &text) {
        texts.push_back(text.toUtf8());
        return texts.back().constData();
    };
    const char *sheetName = sheet->name;
    bool first = true;
    int number = 0;
    for (const CSpreadsheetChart &c : charts) {
        if (c.series.isEmpty())
            continue;
        lxw_chart *chart = workbook_add_chart(workbook, ChartType(c.kind));
        if (!chart)
            return false;
        for (const CSpreadsheetSeries &s : c.series) {
            lxw_chart_series *series = chart_add_series(chart, nullptr, nullptr);
            if (!series)
                return false;
            const CSpreadsheetRange &v = s.values;
            chart_series_set_values(series, sheetName, lxw_row_t(v.firstRow - 1),
                                    lxw_col_t(v.firstColumn - 1), lxw_row_t(v.lastRow - 1),
                                    lxw_col_t(v.lastColumn - 1));
            if (!s.categories.isEmpty()) {
                const CSpreadsheetRange &k = s.categories;
                chart_series_set_categories(series, sheetName, lxw_row_t(k.firstRow - 1),
                                            lxw_col_t(k.firstColumn - 1), lxw_row_t(k.lastRow - 1),
                                            lxw_col_t(k.lastColumn - 1));
            }
            if (!s.name.isEmpty())
                chart_series_set_name_range(series, sheetName, lxw_row_t(s.name.firstRow - 1),
                                            lxw_col_t(s.name.firstColumn - 1));
        }
        if (!c.title.isEmpty())
            chart_title_set_name(chart, keep(c.title));
        if (c.kind != CSpreadsheetChartKind::Pie) {
            if (!c.xAxisTitle.isEmpty())
                chart_axis_set_name(chart->x_axis, keep(c.xAxisTitle));
            if (!c.yAxisTitle.isEmpty())
                chart_axis_set_name(chart->y_axis, keep(c.yAxisTitle));
        }
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
        lxw_chartsheet *chartSheet =
            workbook_add_chartsheet(workbook, keep(QStringLiteral("Diagramm%1").arg(++number)));
        if (!chartSheet || chartsheet_set_chart(chartSheet, chart) != LXW_NO_ERROR)
            return false;
        if (first)
            chartsheet_activate(chartSheet);
        first = false;
    }
    return true;
}

void XlsxWriter::Save(const QString &fileName)
{
    const QFileInfo target(fileName);
    if (!target.absoluteDir().exists())
        WriteFailed(fileName);
    // Written beside the target under another name, then put in its place.
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral("vxXXXXXX.xlsx")));
    if (!temp.open())
        WriteFailed(fileName);
    temp.close();
    const QByteArray tempPath = QFile::encodeName(temp.fileName());

    const CNumbersInCLocale numbers;
    lxw_workbook *workbook = workbook_new(tempPath.constData());
    if (!workbook)
        WriteFailed(fileName);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);

    // One format per look: number format, weight, size and fill.
    QHash<QString, lxw_format *> formats;
    const auto formatOf = [&](const Cell &cell) {
        const QString key = QStringLiteral("%1|%2|%3|%4")
                                .arg(cell.format)
                                .arg(cell.bold ? 1 : 0)
                                .arg(cell.caption ? 1 : 0)
                                .arg(cell.fill);
        lxw_format *&format = formats[key];
        if (!format) {
            format = workbook_add_format(workbook);
            // The text format "@" keeps the cell a text when edited (what a leading apostrophe
            // does when typed); this libxlsxwriter has no quote-prefix attribute.
            if (!cell.format.isEmpty())
                format_set_num_format(format, cell.format.toUtf8().constData());
            if (cell.bold)
                format_set_bold(format);
            if (cell.caption)
                format_set_font_size(format, 14);
            if (cell.fill >= 0) {
                format_set_bg_color(format, lxw_color_t(cell.fill));
                format_set_pattern(format, LXW_PATTERN_SOLID);
            }
        }
        return format;
    };

    std::map<int, double> widths; // column (1-based) -> characters
    bool ok = sheet != nullptr;
    for (auto it = m_cells.begin(); ok && it != m_cells.end(); ++it) {
        const Cell &cell = *it;
        const lxw_row_t r = lxw_row_t(cell.row - 1);
        const lxw_col_t c = lxw_col_t(cell.column - 1);
        lxw_error rc = LXW_NO_ERROR;
        double width = cell.text.size();
        if (cell.number) {
            rc = worksheet_write_number(sheet, r, c, cell.value, formatOf(cell));
            // The width of a number is taken from a rough rendering of its format: digits
            // with grouping separators and decimals.
            width = std::max<double>(cell.format.size(),
                                     4 + std::log10(std::abs(cell.value) + 1) * 4 / 3);
        } else {
            rc =
                worksheet_write_string(sheet, r, c, cell.text.toUtf8().constData(), formatOf(cell));
            if (cell.caption)
                width *= 1.4;
        }
        ok = rc == LXW_NO_ERROR;
        double &w = widths[cell.column];
        w = std::max(w, width);
    }
    for (const auto &[column, chars] : widths) {
        if (ok)
            worksheet_set_column(sheet, lxw_col_t(column - 1), lxw_col_t(column - 1),
                                 std::clamp(chars + 2, 8.43, 255.0), nullptr);
    }
    std::vector<QByteArray> texts;
    texts.reserve(size_t(m_charts.size()) * 4);
    ok = ok && AddChartSheets(workbook, sheet, m_charts, texts);
    const lxw_error closed = workbook_close(workbook);
    if (!ok || closed != LXW_NO_ERROR)
        WriteFailed(fileName);
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        WriteFailed(fileName);
    if (!QFile::rename(temp.fileName(), fileName))
        WriteFailed(fileName);
    temp.setAutoRemove(false);
}

} // namespace

std::unique_ptr<CSpreadsheetWriter> CreateSpreadsheetWriter()
{
    return std::make_unique<XlsxWriter>();
}
