// The result grid of the evaluations: grouping, sums and the walk of 10,000 and 100,000 rows;
// the print walks (master view and tree list) of 10,000 and 100,000 rows in two group levels
// (goal: 100,000 at most 15 times 10,000); the export of 20,000 rows in two group levels
// against libxlsxwriter writing the same cells directly; a chart workbook of 20,000 formatted
// cells and four chart sheets saved against libxlsxwriter writing the same raw (goal: at most
// 2 times).
#include "BenchSupport.h"
#include "CGroupedGrid.h"
#include "CSpreadsheetWriter.h"
#include "evaluations/forms/EvaluationGridPrint.h"
#include "evaluations/forms/TFrmVxPersAuswBasis.h"
#include "evaluations/forms/VxChartWorkbook.h"

#include <QApplication>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace {

// A minimal evaluation form, used only to call ExportTreeList on a prepared grid.
class BenchEvaluation : public TFrmVxPersAuswBasis
{
public:
    CDbTable *GetPersonTable() override { return nullptr; }
};

void fill(CGroupedGrid &grid, int rows)
{
    // The grid gets one level, 'Anlagen', with a footer row.
    const int l = grid.AddLevel(QStringLiteral("Anlagen"), QStringLiteral("Anlagen"));
    grid.SetLevelFooter(l, true);
    // A column's other settings follow from its arguments: group columns (index 0 or above) are
    // hidden, and only columns with a format get a footer sum.
    const auto column = [&](const char *field, int groupIndex, const QString &format) {
        CGridColumn c;
        c.name = QStringLiteral("col") + QLatin1String(field);
        c.fieldName = QLatin1String(field);
        c.caption = QLatin1String(field);
        c.groupIndex = groupIndex;
        c.visible = groupIndex < 0;
        c.format = format;
        c.footerSum = !format.isEmpty();
        grid.AddColumn(l, c);
    };
    column("Gruppe", 0, QString());
    column("Art", 1, QString());
    column("Bez", -1, QString());
    column("Nr", -1, QString());
    column("Stand", -1, QStringLiteral("#,##0.00"));
    std::vector<std::vector<Variant>> values;
    values.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        // Rows fall into 2 groups (i % 2) and 9 kinds (i % 9), giving 18 group combinations. Names
        // count down from rows, and numbers start at 100000. The amount is i * 12345 mod 99999999
        // units, computed in 64 bits: i = 3 gives 37,035.
        values.push_back({QStringLiteral("Gruppe %1").arg(i % 2),
                          QStringLiteral("Art %1").arg(i % 9),
                          QStringLiteral("Anlage %1").arg(rows - i), QString::number(100000 + i),
                          Var::fromMoney(Money::fromUnits(qint64(i) * 12345 % 99999999))});
    }
    // These field names must follow the order of each row's values.
    grid.SetRows(l, {"Gruppe", "Art", "Bez", "Nr", "Stand"}, std::move(values));
}

// Grouping, the footer sum and a walk over every node's texts.
qint64 groupSumWalk(int rows)
{
    CGroupedGrid grid;
    // The grid is filled once, outside the timing; each of the three rounds rebuilds the grouping
    // from the same rows.
    fill(grid, rows);
    return Bench::best(3, [&] {
        grid.Rebuild();
        // Sums column 4 (Stand) on level 0 over the whole tree.
        Money sum = grid.Summary(*grid.Root(), 0, 4);
        qint64 chars = 0;
        // The walk recurses through every node, but counts display characters only for data nodes
        // and their visible columns.
        std::function<void(const CGridNode &)> walk = [&](const CGridNode &node) {
            for (const auto &child : node.children) {
                if (child->kind == CGridNodeKind::Data) {
                    for (int c : grid.VisibleColumns(0))
                        chars += grid.DisplayText(*child, c).size();
                }
                walk(*child);
            }
        };
        walk(*grid.Root());
        // The results are checked, so the work has an observable use; an empty walk or a zero sum
        // prints a warning.
        if (chars == 0 || sum == Money())
            Bench::out() << "nothing walked\n";
    });
}

// Records what the export writes, to write the same cells raw.
struct Recorded
{
    // Rows and columns are kept as the export passes them; the raw writer subtracts one from each
    // because libxlsxwriter counts from zero.
    int row, column;
    bool number;
    QString text;
    double value;
};
// Collects every cell the export writes instead of building a file. Headers, bold text and
// captions become plain text, and dates become numbers with value 0.
class RecordingWriter : public CSpreadsheetWriter
{
public:
    void SetGermanFormats(bool) override {}
    void SetText(int r, int c, const QString &t) override { cells.push_back({r, c, false, t, 0}); }
    void SetNumber(int r, int c, double v, const QString &) override
    {
        cells.push_back({r, c, true, QString(), v});
    }
    void SetDate(int r, int c, const QDateTime &) override { cells.push_back({r, c, true, {}, 0}); }
    void SetHeader(int r, int c, const QString &t) override { SetText(r, c, t); }
    void SetBoldText(int r, int c, const QString &t) override { SetText(r, c, t); }
    void SetCaption(int r, int c, const QString &t) override { SetText(r, c, t); }
    void SetCell(int r, int c, const CSpreadsheetCell &cell) override
    {
        cells.push_back({r, c, cell.number, cell.text, cell.value});
    }
    // Chart sheets and saving are ignored; only the cells are needed for the raw comparison.
    void AddChartSheet(const CSpreadsheetChart &) override {}
    bool HasCells() const override { return !cells.empty(); }
    void Save(const QString &) override {}
    std::vector<Recorded> cells;
};

// Both print documents of the grid, as the forecast and the query result print it.
qint64 printWalks(int rows)
{
    CGroupedGrid grid;
    fill(grid, rows);
    // Rebuilt once, so the timing covers only producing the two print documents.
    grid.Rebuild();
    qint64 size = 0;
    const qint64 ns = Bench::best(3, [&] {
        // The two documents' lengths are summed; the total is printed and keeps both results in
        // use.
        size = EvaluationGridPrintXml(grid, EvaluationGridPrintKind::AssetForecast,
                                      QStringLiteral("Vermögensvorschau"), QStringLiteral("EUR"))
                   .size() +
               EvaluationGridPrintXml(grid, EvaluationGridPrintKind::QueryResult,
                                      QStringLiteral("Abfrage"))
                   .size();
    });
    Bench::out() << "print walks of " << rows << " rows: " << ns / 1e6 << " ms, " << size
                 << " characters\n";
    return ns;
}

// 2,000 rows of ten cells: a name in column A, nine amounts with a number format, every tenth
// row bold on grey; four column charts over columns B to E.
constexpr int ChartRows = 2000;
// 2,000 rows × 10 columns give the 20,000 cells the output reports.
constexpr int ChartColumns = 10;

double chartValue(int row, int column)
{
    // Both workbooks get the same deterministic values: row 3, column 2 gives (23,757 + 209,458) %
    // 1,000,000 / 100 = 2332.15.
    return double((row * 7919 + column * 104729) % 1000000) / 100.0;
}

qint64 chartWorkbook(const QString &file)
{
    return Bench::best(3, [&] {
        VxChartWorkbook book(QStringLiteral("Absicherung"));
        // Data occupies rows 3 to 2002; row 2 above it is where the chart ranges begin.
        for (int r = 3; r < 3 + ChartRows; ++r) {
            book.SetValue(r, 1, QStringLiteral("Person %1").arg(r));
            for (int c = 2; c <= ChartColumns; ++c) {
                book.SetValue(r, c, chartValue(r, c));
                book.SetNumberFormat(r, c, QStringLiteral("#,##0.00"));
            }
            if (r % 10 == 0) {
                book.SetFontStyle(r, 1, QStringLiteral("Bold"));
                // 12632256 is 0xC0C0C0, the same grey the raw workbook uses for its marked rows.
                book.SetInteriorColor(r, 1, 12632256);
            }
        }
        const QString last = QString::number(2 + ChartRows);
        for (int k = 1; k <= 4; ++k) {
            // k = 1 to 4 picks columns B to E.
            const QString column = QString(QChar(u'A' + k));
            // For k = 1 the range is "$B$2:$B$2002", from row 2 down to the last data row.
            book.SetSourceData(k, QStringLiteral("$%1$2:$%1$%2").arg(column, last));
            book.SetCategories(k, QStringLiteral("$A$3:$A$") + last);
        }
        book.SaveAs(file);
    });
}

qint64 chartWorkbookRaw(const QByteArray &file)
{
    return Bench::best(3, [&] {
        // Each round builds the same workbook directly with libxlsxwriter, which counts rows and
        // columns from zero, hence r - 1 and c - 1.
        lxw_workbook *workbook = workbook_new(file.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format *money = workbook_add_format(workbook);
        format_set_num_format(money, "#,##0.00");
        lxw_format *heading = workbook_add_format(workbook);
        format_set_bold(heading);
        lxw_format *marked = workbook_add_format(workbook);
        format_set_bold(marked);
        format_set_bg_color(marked, 0xC0C0C0);
        format_set_pattern(marked, LXW_PATTERN_SOLID);
        // Headings go to zero-based row 1 (sheet row 2), columns A to K; this is the row the
        // series names are taken from.
        for (int c = 1; c <= 11; ++c)
            worksheet_write_string(sheet, 1, lxw_col_t(c - 1), "Spalte", heading);
        for (int r = 3; r < 3 + ChartRows; ++r) {
            const QByteArray name = QStringLiteral("Person %1").arg(r).toUtf8();
            worksheet_write_string(sheet, lxw_row_t(r - 1), 0, name.constData(),
                                   r % 10 == 0 ? marked : nullptr);
            for (int c = 2; c <= ChartColumns; ++c)
                worksheet_write_number(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), chartValue(r, c),
                                       money);
        }
        for (int k = 1; k <= 4; ++k) {
            lxw_chart *chart = workbook_add_chart(workbook, LXW_CHART_COLUMN);
            lxw_chart_series *series = chart_add_series(chart, nullptr, nullptr);
            // Zero-based rows 2 to ChartRows + 1 are sheet rows 3 to 2002 in column k, so they
            // match the ranges set on the chart workbook.
            chart_series_set_values(series, "Sheet1", 2, lxw_col_t(k), ChartRows + 1, lxw_col_t(k));
            chart_series_set_categories(series, "Sheet1", 2, 0, ChartRows + 1, 0);
            chart_series_set_name_range(series, "Sheet1", 1, lxw_col_t(k));
            chart_title_set_name(chart, "Diagramm");
            lxw_chartsheet *chartSheet = workbook_add_chartsheet(workbook, nullptr);
            chartsheet_set_chart(chartSheet, chart);
        }
        // workbook_close writes the file and frees the workbook, so each round starts fresh.
        workbook_close(workbook);
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Unlike the other benchmarks, this one forces offscreen even when a platform is already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 small = groupSumWalk(10'000);
    const qint64 large = groupSumWalk(100'000);
    Bench::out() << "group, sum and walk: 10,000 rows " << small / 1e6 << " ms, 100,000 rows "
                 << large / 1e6 << " ms\n";
    // Ten times the rows may take at most 15 times as long.
    Bench::ratioGoal(QStringLiteral("walk_100k_vs_10k"), large, small, 15);
    const qint64 printSmall = printWalks(10'000);
    const qint64 printLarge = printWalks(100'000);
    Bench::ratioGoal(QStringLiteral("print_walk_100k_vs_10k"), printLarge, printSmall, 15);

    QTemporaryDir dir;
    CGroupedGrid grid;
    fill(grid, 20'000);
    // The export grid is built and grouped once; only export and save are timed.
    grid.Rebuild();
    BenchEvaluation form;
    form.SetGermanXlsFormat(false);
    const QString file = dir.filePath(QStringLiteral("export.xlsx"));
    const qint64 exportNs = Bench::best(3, [&] {
        // Each round creates a new writer, exports into it and saves to the same file.
        std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
        form.ExportTreeList(grid, *writer);
        writer->Save(file);
    });
    RecordingWriter recorder;
    // Recorded once, outside the timing, so the raw side writes exactly the cells the export
    // produced.
    form.ExportTreeList(grid, recorder);
    const QByteArray raw = QFile::encodeName(dir.filePath(QStringLiteral("raw.xlsx")));
    const qint64 rawNs = Bench::best(3, [&] {
        lxw_workbook *workbook = workbook_new(raw.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format *money = workbook_add_format(workbook);
        format_set_num_format(money, "#,##0.00");
        // Every number gets the money format and every text is written unformatted, with no bold,
        // headers or dates.
        for (const Recorded &cell : recorder.cells) {
            if (cell.number)
                worksheet_write_number(sheet, lxw_row_t(cell.row - 1), lxw_col_t(cell.column - 1),
                                       cell.value, money);
            else
                worksheet_write_string(sheet, lxw_row_t(cell.row - 1), lxw_col_t(cell.column - 1),
                                       cell.text.toUtf8().constData(), nullptr);
        }
        workbook_close(workbook);
    });
    Bench::out() << "export of 20,000 rows (" << recorder.cells.size()
                 << " cells): " << exportNs / 1e6 << " ms, raw " << rawNs / 1e6 << " ms\n";
    // The export with its real writer may take at most twice as long as writing the recorded cells
    // raw.
    Bench::ratioGoal(QStringLiteral("export_vs_raw"), exportNs, rawNs, 2);

    const qint64 chartNs = chartWorkbook(dir.filePath(QStringLiteral("charts.xlsx")));
    const qint64 chartRawNs =
        chartWorkbookRaw(QFile::encodeName(dir.filePath(QStringLiteral("charts-raw.xlsx"))));
    Bench::out() << "chart workbook of " << ChartRows * ChartColumns
                 << " formatted cells and four chart sheets: " << chartNs / 1e6 << " ms, raw "
                 << chartRawNs / 1e6 << " ms\n";
    // The chart workbook may take at most twice the raw libxlsxwriter build of the same cells and
    // charts.
    Bench::ratioGoal(QStringLiteral("chart_workbook_vs_raw"), chartNs, chartRawNs, 2);
    return 0;
}
