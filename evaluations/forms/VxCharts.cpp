/*
 * Turns a VxChartData description into a Qt Charts chart, and from there into a picture file or a
 * window. BuildChart picks the series type by kind: one bar series holding a bar set per data
 * series, one line series per data series, or a pie of the first series. Column and line charts
 * then share a category axis and a value axis from AddAxes. BarChartData turns a table with a
 * heading row and a label column into VxChartData. SaveChartPicture and VxChartWindow both draw
 * through BuildChart at VxChartPictureSize.
 */
#include "evaluations/forms/VxCharts.h"

#include "VxError.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QGridLayout>
#include <QLineSeries>
#include <QPieSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The labels of the category axis: the given ones, numbered on where they run out.
QStringList CategoryLabels(const VxChartData &data)
{
    // The label count is the longest of the categories and of every series. With 3 labels and a
    // series of 5 values, the labels are the three given plus "4" and "5".
    qsizetype count = data.categories.size();
    for (const VxChartSeries &s : data.series)
        count = std::max(count, s.values.size());
    QStringList labels = data.categories.mid(0, count);
    for (qsizetype i = labels.size(); i < count; ++i)
        labels << QString::number(i + 1);
    return labels;
}

// The category axis below, the value axis left, both attached to every series. The value axis
// spans all values of all series (and 0, where the bars start).
void AddAxes(QChart *chart, const QList<QAbstractSeries *> &series, const VxChartData &data)
{
    auto *x = new QBarCategoryAxis(chart);
    x->append(CategoryLabels(data));
    if (!data.xAxisTitle.isEmpty())
        x->setTitleText(data.xAxisTitle);
    chart->addAxis(x, Qt::AlignBottom);
    auto *y = new QValueAxis(chart);
    if (!data.yAxisTitle.isEmpty())
        y->setTitleText(data.yAxisTitle);
    // Column charts start both bounds at 0 so that the bars' base stays in view. Other kinds start
    // from the extremes, so the first value sets both bounds; with no values at all, low stays
    // above high and no range is set.
    double low = data.kind == VxChartKind::Column ? 0.0 : std::numeric_limits<double>::max();
    double high = data.kind == VxChartKind::Column ? 0.0 : std::numeric_limits<double>::lowest();
    for (const VxChartSeries &s : data.series)
        for (double v : s.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    if (low <= high) {
        // When every value is equal, for example all 5, the range would be empty, so it is widened
        // to 4..6.
        if (low == high) {
            low -= 1;
            high += 1;
        }
        y->setRange(low, high);
        y->applyNiceNumbers();
        // Amounts read better without decimals; shares and rates keep them.
        if (std::max(std::abs(low), std::abs(high)) >= 10)
            y->setLabelFormat(QStringLiteral("%.0f"));
    }
    chart->addAxis(y, Qt::AlignLeft);
    // Qt attaches an axis only to a series the chart already holds, which is why callers add their
    // series before calling AddAxes.
    for (QAbstractSeries *s : series) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

} // namespace

QChart *BuildChart(const VxChartData &data)
{
    auto *chart = new QChart;
    chart->setTitle(data.title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    switch (data.kind) {
    case VxChartKind::Column: {
        // All data series share one QBarSeries, so their bars stand side by side within each
        // category.
        auto *series = new QBarSeries(chart);
        for (const VxChartSeries &s : data.series) {
            auto *set = new QBarSet(s.name);
            for (double v : s.values)
                *set << v;
            series->append(set);
        }
        chart->addSeries(series);
        AddAxes(chart, {series}, data);
        break;
    }
    case VxChartKind::Line: {
        QList<QAbstractSeries *> lines;
        for (const VxChartSeries &s : data.series) {
            auto *line = new QLineSeries(chart);
            line->setName(s.name);
            for (qsizetype i = 0; i < s.values.size(); ++i)
                line->append(double(i), s.values.at(i));
            chart->addSeries(line);
            lines << line;
        }
        AddAxes(chart, lines, data);
        break;
    }
    case VxChartKind::Pie: {
        auto *pie = new QPieSeries(chart);
        if (!data.series.isEmpty()) {
            const QStringList labels = CategoryLabels(data);
            const QList<double> &values = data.series.first().values;
            for (qsizetype i = 0; i < values.size(); ++i)
                pie->append(labels.value(i), values.at(i));
        }
        chart->addSeries(pie);
        break;
    }
    }
    return chart;
}

VxChartData BarChartData(const QList<QVariantList> &table, const QList<int> &columns,
                         const QString &title)
{
    VxChartData data;
    data.title = title;
    // Row 0 holds the headings, so categories and values start at row 1. A missing cell gives an
    // empty label or 0.
    for (qsizetype r = 1; r < table.size(); ++r)
        data.categories << table[r].value(0).toString();
    for (int c : columns) {
        VxChartSeries series;
        series.name = table.value(0).value(c).toString();
        for (qsizetype r = 1; r < table.size(); ++r)
            series.values << table[r].value(c).toDouble();
        data.series << series;
    }
    return data;
}

QChart *BuildBarChart(const QList<QVariantList> &table, const QList<int> &columns,
                      const QString &title)
{
    return BuildChart(BarChartData(table, columns, title));
}

void SaveChartPicture(const VxChartData &data, const QString &fileName, const QSize &size)
{
    // The view owns the chart and deletes it when the view goes out of scope.
    QChartView view(BuildChart(data));
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(size);
    if (!view.grab().save(fileName, "JPG"))
        throw VxError(QStringLiteral("Die Grafik „%1“ konnte nicht gespeichert werden.")
                          .arg(QDir::toNativeSeparators(fileName)));
}

VxChartWindow::VxChartWindow(const QList<VxChartData> &charts, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Grafiken"));
    // Deleting the window on close lets a QPointer slot fall back to null.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QGridLayout(this);
    const int perRow = 2;
    for (qsizetype i = 0; i < charts.size(); ++i) {
        auto *view = new QChartView(BuildChart(charts.at(i)), this);
        view->setRenderHint(QPainter::Antialiasing);
        view->resize(VxChartPictureSize);
        layout->addWidget(view, int(i / perRow), int(i % perRow));
        m_views << view;
    }
    // For 3 charts this gives 2 columns and 2 rows, so 1320 × 890 pixels. With no charts the
    // window is still sized for one cell.
    const int columns = int(std::min<qsizetype>(std::max<qsizetype>(charts.size(), 1), perRow));
    const int rows = int((std::max<qsizetype>(charts.size(), 1) + perRow - 1) / perRow);
    resize(columns * (VxChartPictureSize.width() + 10) + 20,
           rows * (VxChartPictureSize.height() + 10) + 30);
}

VxChartWindow *VxChartWindow::Open(const QList<VxChartData> &charts, QPointer<QWidget> &slot)
{
    // A slot whose window was already closed reads null and is skipped.
    if (slot)
        slot->close();
    auto *window = new VxChartWindow(charts);
    slot = window;
    window->show();
    return window;
}
