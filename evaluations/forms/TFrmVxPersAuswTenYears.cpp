/*
 * Builds the ten-year person evaluations on the evaluation frame: a person level with ten yearly
 * amount columns and their footer sums, further year columns on other levels, captions that turn
 * the column numbers into years, the grid print and a yearly chart. The constructor passes the
 * frame ten pairs that map the person sums "VxPersonAmount<n>" to the evaluation columns
 * "<evaluationPrefix><n>". When the evaluation has been filled, EvaluationFilled calls
 * SetYearCaptions. ShowCharts is shared by the "Grafiken" button, which opens the chart window,
 * and by ExportGraphics, which only writes the picture.
 */
#include "evaluations/forms/TFrmVxPersAuswTenYears.h"

#include "CGroupedGrid.h"
#include "ErrorBoundary.h"
#include "evaluations/forms/VxChartWorkbook.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxPerson.h"

#include <QGridLayout>
#include <QPushButton>

namespace {

const QString TenYearsMoneyFormat = QStringLiteral("#,##0.00");

// Yields ten pairs for n = 1..10. With the prefix "X", n = 3 pairs "VxPersonAmount3" with "X3".
QList<TFrmVxPersAuswFrame::PersonSum> TenYearSums(const QString &evaluationPrefix)
{
    QList<TFrmVxPersAuswFrame::PersonSum> sums;
    for (int n = 1; n <= TFrmVxPersAuswTenYears::Years; ++n)
        sums.append({TFrmVxPersAuswTenYears::AmountPrefix + QString::number(n),
                     evaluationPrefix + QString::number(n)});
    return sums;
}

} // namespace

TFrmVxPersAuswTenYears::TFrmVxPersAuswTenYears(QWidget *owner, const Layout &layout,
                                               const QString &evaluationPrefix,
                                               const QString &evaluationPersonColumn)
    : TFrmVxPersAuswFrame(owner, TenYearSums(evaluationPrefix), evaluationPersonColumn),
      m_layout(layout)
{
    // The button's enabling gets IsSpreadsheetAvailable(), and a click leads to cmdShowGraphClick.
    cmdShowGraph = AddTopButton(QStringLiteral("cmdShowGraph"), QStringLiteral("Grafiken"),
                                QStringLiteral("Grafiken anzeigen"), 1, IsSpreadsheetAvailable(),
                                [this] { cmdShowGraphClick(); });
}

void TFrmVxPersAuswTenYears::AddPersonLevel()
{
    CGroupedGrid &grid = *Grid();
    const int level =
        grid.AddLevel(m_layout.gridName + QStringLiteral("LvlPerson"), QStringLiteral("Personen"));
    // The footer row of this level carries the sums of the ten amount columns.
    grid.SetLevelFooter(level, true);
    CGridColumn person;
    person.name = m_layout.gridName + QStringLiteral("LvlPersonName");
    person.fieldName = VxPerson::ConcatedName;
    person.caption = QStringLiteral("Person");
    person.width = m_layout.personWidth;
    grid.AddColumn(level, person);
    // Column n shows "VxPersonAmount<n>" and is named "<gridName>LvlPersonStand<n>".
    // SetYearCaptions finds it again by that name.
    for (int n = 1; n <= Years; ++n) {
        CGridColumn c;
        c.name = m_layout.gridName + QStringLiteral("LvlPersonStand") + QString::number(n);
        c.fieldName = AmountPrefix + QString::number(n);
        c.width = 65;
        c.align = CGridAlign::Right;
        c.format = TenYearsMoneyFormat;
        c.footerSum = true;
        c.footerFormat = TenYearsMoneyFormat;
        grid.AddColumn(level, c);
    }
}

void TFrmVxPersAuswTenYears::AddYearColumns(int level, const QString &fieldPrefix)
{
    // These columns have no footer sums, unlike those of the person level.
    for (int n = 1; n <= Years; ++n) {
        CGridColumn c;
        c.name = m_layout.gridName + QStringLiteral("LvlDatenStand") + QString::number(n);
        c.fieldName = fieldPrefix + QString::number(n);
        c.width = 65;
        c.align = CGridAlign::Right;
        c.format = TenYearsMoneyFormat;
        Grid()->AddColumn(level, c);
    }
}

void TFrmVxPersAuswTenYears::SetYearCaptions()
{
    CGroupedGrid &grid = *Grid();
    const int first = FirstYear();
    // Each level is searched for both name kinds, so year columns on any level get captioned.
    // Column "Stand<n>" gets FirstYear() + n - 1: with first year F, Stand1 shows F and Stand10
    // shows F + 9. A name that the level lacks (FindColumn below 0) is skipped.
    for (int level = 0; level < grid.LevelCount(); ++level) {
        for (int n = 1; n <= Years; ++n) {
            const QString suffix = QStringLiteral("Stand") + QString::number(n);
            for (const QString &kind : {QStringLiteral("LvlPerson"), QStringLiteral("LvlDaten")}) {
                const int column = grid.FindColumn(level, m_layout.gridName + kind + suffix);
                if (column >= 0)
                    grid.SetColumnCaption(level, column, QString::number(first + n - 1));
            }
        }
    }
}

// --- charts ---

void TFrmVxPersAuswTenYears::FillChartSheet(VxChartWorkbook &book) const
{
    FillYearChartSheet(book, *Grid(), FirstYear(), AmountPrefix);
}

void TFrmVxPersAuswTenYears::BuildChart(VxChartWorkbook &book, const QString &baseName) const
{
    BuildYearChart(book, *Grid(), CurrencyCode(), baseName);
}

void TFrmVxPersAuswTenYears::ShowCharts(bool exportOnly, const QString &baseName)
{
    VxChartWorkbook book(m_layout.chartName);
    book.SetGermanFormats(IsGermanXlsFormat());
    FillChartSheet(book);
    BuildChart(book, baseName);
    // Exporting closes the workbook without showing it; otherwise the chart window opens.
    if (exportOnly)
        book.Close();
    else
        ShowChartWindow(book);
}

void TFrmVxPersAuswTenYears::cmdShowGraphClick()
{
    ShowCharts(false, QString());
}

void TFrmVxPersAuswTenYears::ExportGraphics(const QString &baseName, Variant &files)
{
    ShowCharts(true, baseName);
    // The file list is always the single name base + ".jpg".
    files = baseName + QStringLiteral(".jpg");
}

void TFrmVxPersAuswTenYears::GetPrintXml(QString &xml)
{
    // Clearing xml first means every early return below hands back an empty print.
    xml.clear();
    if (!PersonsUsable() || !EvaluationTable()->Active() || EvaluationTable()->IsEmpty() ||
        Currencies()->IsEmpty() || !Grid()->Root()->HasChildren())
        return;
    xml =
        EvaluationGridPrintXml(*Grid(), m_layout.printKind, m_layout.printCaption, CurrencyCode());
}
