/*
 * Builds the print XML of an evaluation grid. AddEvaluationPrintFrame writes the common frame and
 * returns the body, and EvaluationGridPrintXml fills that body with the grid's PrintGrid data,
 * choosing the widths, extra column, alignment and walk the kind requires.
 */
#include "evaluations/forms/EvaluationGridPrint.h"

#include "CGroupedGrid.h"
#include "print/CPrintDocument.h"

QDomElement AddEvaluationPrintFrame(CPrintDocument &doc, EvaluationGridPrintKind kind,
                                    const QString &caption, const QString &currencyCode,
                                    const QString &year)
{
    doc.AddLogo();
    doc.AddCaption(caption);
    if (kind != EvaluationGridPrintKind::QueryResult)
        CPrintDocument::AddTextElement(doc.Root(), QStringLiteral("WHRG"),
                                       QStringLiteral("Währung: ") + currencyCode);
    if (kind == EvaluationGridPrintKind::Liquidity)
        CPrintDocument::AddTextElement(doc.Root(), QStringLiteral("JAHR"),
                                       QStringLiteral("Jahr: ") + year);
    return doc.AddBody();
}

QString EvaluationGridPrintXml(const CGroupedGrid &grid, EvaluationGridPrintKind kind,
                               const QString &caption, const QString &currencyCode,
                               const QString &year)
{
    CPrintDocument doc;
    const QDomElement body = AddEvaluationPrintFrame(doc, kind, caption, currencyCode, year);
    switch (kind) {
    case EvaluationGridPrintKind::Liquidity:
        CPrintDocument::AddGrid(body, grid.PrintGrid(CPrintWidths::None));
        break;
    case EvaluationGridPrintKind::LiquidityPreview:
        CPrintDocument::AddGrid(body, grid.PrintGrid(CPrintWidths::CellsAndFooter));
        break;
    case EvaluationGridPrintKind::AssetForecast: {
        CPrintGrid print = grid.PrintGrid(CPrintWidths::CellsAndFooter);
        // The guard skips the extra column for a grid without levels or with an empty first level.
        // Otherwise the column goes in at index 1, right after the first column.
        if (!print.levels.isEmpty() && !print.levels.first().columns.isEmpty()) {
            CPrintGridColumn empty;
            empty.column = -1; // always empty, of no width
            print.levels.first().columns.insert(1, empty);
        }
        CPrintDocument::AddGrid(body, print);
        break;
    }
    case EvaluationGridPrintKind::QueryResult: {
        CPrintGrid print = grid.PrintGrid(CPrintWidths::Cells);
        print.alignLeft = true;
        // The group count comes from the first level's group columns; a grid without levels gives
        // 0.
        print.groupCount = grid.LevelCount() > 0 ? int(grid.GroupColumns(0).size()) : 0;
        CPrintDocument::AddTreeList(body, print);
        break;
    }
    }
    return doc.GetXml();
}
