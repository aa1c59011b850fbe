#pragma once

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

// The charts of the evaluations, drawn with Qt Charts: what one chart shows (VxChartData), the
// chart built from it, its picture file and the window that shows the charts of an evaluation.
// The chart workbook (VxChartWorkbook.h) and the asset overview draw through here.

enum class VxChartKind { Column, Line, Pie };

struct VxChartSeries
{
    QString name;
    QList<double> values;
};

struct VxChartData
{
    VxChartKind kind = VxChartKind::Column;
    QString title;
    QString xAxisTitle;
    QString yAxisTitle;
    // The labels of the values; numbered from 1 where there are fewer labels than values.
    QStringList categories;
    QList<VxChartSeries> series;
};

// The size of a chart in a picture file and in the chart window.
inline constexpr QSize VxChartPictureSize(640, 420);

// A chart of the data; the caller owns it. A pie shows the first series.
QChart *BuildChart(const VxChartData &data);

// A bar chart over columns of a table whose first row holds the headings (the series' names)
// and whose first column the categories.
VxChartData BarChartData(const QList<QVariantList> &table, const QList<int> &columns,
                         const QString &title);
QChart *BuildBarChart(const QList<QVariantList> &table, const QList<int> &columns,
                      const QString &title);

// Draws the chart offscreen and writes it as a JPEG picture; raises VxError naming the file
// when it cannot be written.
void SaveChartPicture(const VxChartData &data, const QString &fileName,
                      const QSize &size = VxChartPictureSize);

// "Grafiken": a window of its own showing charts side by side, two to a row; freed when it is
// closed.
class VxChartWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VxChartWindow(const QList<VxChartData> &charts, QWidget *parent = nullptr);

    int ChartCount() const { return int(m_views.size()); }
    QChartView *View(int index) const { return m_views.at(index); }

    // Shows a new window with the charts in place of the one the slot holds (that one is
    // closed); the slot then holds the new window.
    static VxChartWindow *Open(const QList<VxChartData> &charts, QPointer<QWidget> &slot);

private:
    QList<QChartView *> m_views;
};
