// The result grid of the evaluations: grouping, sums and the walk of 10,000 and 100,000 rows,
// and the export of 20,000 rows in two group levels against libxlsxwriter writing the same
// cells directly.
#include "BenchSupport.h"
#include "CGroupedGrid.h"
#include "CSpreadsheetWriter.h"
#include "evaluations/forms/TFrmVxPersAuswBasis.h"

#include <QApplication>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace {

class BenchEvaluation : public TFrmVxPersAuswBasis
{
public:
    CDbTable *GetPersonTable() override { return nullptr; }
};

void fill(CGroupedGrid &grid, int rows)
{
    const int l = grid.AddLevel(QStringLiteral("Anlagen"), QStringLiteral("Anlagen"));
    grid.SetLevelFooter(l, true);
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
        values.push_back({QStringLiteral("Gruppe %1").arg(i % 2),
                          QStringLiteral("Art %1").arg(i % 9),
                          QStringLiteral("Anlage %1").arg(rows - i), QString::number(100000 + i),
                          Var::fromMoney(Money::fromUnits(qint64(i) * 12345 % 99999999))});
    }
    grid.SetRows(l, {"Gruppe", "Art", "Bez", "Nr", "Stand"}, std::move(values));
}

// Grouping, the footer sum and a walk over every node's texts.
qint64 groupSumWalk(int rows)
{
    CGroupedGrid grid;
    fill(grid, rows);
    return Bench::best(3, [&] {
        grid.Rebuild();
        Money sum = grid.Summary(*grid.Root(), 0, 4);
        qint64 chars = 0;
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
        if (chars == 0 || sum == Money())
            Bench::out() << "nothing walked\n";
    });
}

// Records what the export writes, to write the same cells raw.
struct Recorded
{
    int row, column;
    bool number;
    QString text;
    double value;
};
class RecordingWriter : public CSpreadsheetWriter
{
public:
    void SetGermanFormats(bool) override {}
    void SetText(int r, int c, const QString &t) override { cells.push_back({r, c, false, t, 0}); }
    void SetNumber(int r, int c, double v, const QString &) override
    {
        cells.push_back({r, c, true, QString(), v});
    }
    void SetHeader(int r, int c, const QString &t) override { SetText(r, c, t); }
    void SetBoldText(int r, int c, const QString &t) override { SetText(r, c, t); }
    void SetCaption(int r, int c, const QString &t) override { SetText(r, c, t); }
    bool HasCells() const override { return !cells.empty(); }
    void Save(const QString &) override {}
    std::vector<Recorded> cells;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 small = groupSumWalk(10'000);
    const qint64 large = groupSumWalk(100'000);
    Bench::out() << "group, sum and walk: 10,000 rows " << small / 1e6 << " ms, 100,000 rows "
                 << large / 1e6 << " ms\n";
    Bench::ratioGoal(QStringLiteral("walk_100k_vs_10k"), large, small, 15);

    QTemporaryDir dir;
    CGroupedGrid grid;
    fill(grid, 20'000);
    grid.Rebuild();
    BenchEvaluation form;
    form.SetGermanXlsFormat(false);
    const QString file = dir.filePath(QStringLiteral("export.xlsx"));
    const qint64 exportNs = Bench::best(3, [&] {
        std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
        form.ExportTreeList(grid, *writer);
        writer->Save(file);
    });
    RecordingWriter recorder;
    form.ExportTreeList(grid, recorder);
    const QByteArray raw = QFile::encodeName(dir.filePath(QStringLiteral("raw.xlsx")));
    const qint64 rawNs = Bench::best(3, [&] {
        lxw_workbook *workbook = workbook_new(raw.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format *money = workbook_add_format(workbook);
        format_set_num_format(money, "#,##0.00");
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
    Bench::ratioGoal(QStringLiteral("export_vs_raw"), exportNs, rawNs, 2);
    return 0;
}
