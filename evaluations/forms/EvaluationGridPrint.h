#pragma once

#include <QDomElement>
#include <QString>

class CGroupedGrid;
class CPrintDocument;

// The print document of a result grid ("DRUCK"), as the liquidity, liquidity preview, asset
// forecast and query result print what their grid shows: the frame LOGO, CAPTION, WHRG, JAHR,
// BODY, and in BODY the master-view walk (CPrintDocument::AddGrid) or the tree-list walk
// (CPrintDocument::AddTreeList) over the grid's nodes. The walks read the grid alone, so a
// form that is never shown prints as a shown one, with the widths the grid keeps.
enum class EvaluationGridPrintKind {
    Liquidity,        // master view; WHRG and JAHR; no BREITE anywhere
    LiquidityPreview, // master view; WHRG; BREITE in every cell, footer cells included
    // as the preview, and the person level (the top level) has an empty cell after its first
    // column: in the header, in every row and in the footer
    AssetForecast,
    QueryResult, // tree list; no WHRG; AUSRICHTUNG always 0; FUSSZEILE begins with GRPCOUNT
};

// LOGO (the logged-in user's print logo), CAPTION, then WHRG "Währung: " + the currency code
// and JAHR "Jahr: " + the year where the variant has them; returns BODY.
QDomElement AddEvaluationPrintFrame(CPrintDocument &doc, EvaluationGridPrintKind kind,
                                    const QString &caption, const QString &currencyCode,
                                    const QString &year = QString());

// The whole document of the grid in the variant; a grid without rows gives an empty BODY.
QString EvaluationGridPrintXml(const CGroupedGrid &grid, EvaluationGridPrintKind kind,
                               const QString &caption, const QString &currencyCode = QString(),
                               const QString &year = QString());
