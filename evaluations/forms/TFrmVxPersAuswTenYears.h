#pragma once

#include "evaluations/forms/EvaluationGridPrint.h"
#include "evaluations/forms/TFrmVxPersAuswFrame.h"

class QPushButton;
class VxChartWorkbook;

// The ten-year person evaluations (liquidity preview, asset forecast) on the evaluation form
// frame: the persons' level with ten yearly sums ("VxPersonAmount1".."10") captioned with the
// years, the grid print, and the chart of the persons' yearly sums through a chart workbook
// (years in B1:K1, a row per person from row 2, the currency in the title), shown in the chart
// window or exported as one picture base + ".jpg".
class TFrmVxPersAuswTenYears : public TFrmVxPersAuswFrame
{
    Q_OBJECT
public:
    static constexpr int Years = 10;
    static inline const QString AmountPrefix = QStringLiteral("VxPersonAmount");

    struct Layout
    {
        QString gridName;      // the level names begin with it ("grdLQProg")
        int personWidth = 150; // of the "Person" column
        QString chartName;     // the chart description ("Liquiditaetsvorschau")
        QString printCaption;  // CAPTION of the print
        EvaluationGridPrintKind printKind = EvaluationGridPrintKind::LiquidityPreview;
    };

    TFrmVxPersAuswTenYears(QWidget *owner, const Layout &layout, const QString &evaluationPrefix,
                           const QString &evaluationPersonColumn);

    QPushButton *cmdShowGraph = nullptr;

    // The first of the ten years.
    virtual int FirstYear() const = 0;
    void SetYearCaptions();

    // --- charts ---
    void FillChartSheet(VxChartWorkbook &book) const;
    void BuildChart(VxChartWorkbook &book, const QString &baseName) const;
    // Draws the chart: with export only the picture (base + ".jpg"), else the chart window.
    void ShowCharts(bool exportOnly, const QString &baseName);
    void cmdShowGraphClick();
    void ExportGraphics(const QString &baseName, Variant &files) override;

    void GetPrintXml(QString &xml) override;

protected:
    // The level of the persons (level 0).
    void AddPersonLevel();
    // The ten yearly columns "<grid>LvlDatenStand<n>" on "<fieldPrefix><n>" of the level.
    void AddYearColumns(int level, const QString &fieldPrefix);
    void EvaluationFilled() override { SetYearCaptions(); }

private:
    Layout m_layout;
};
