/*
 * Builds the liquidity preview on top of the ten-year evaluation base: the constructor hands over
 * a layout, attaches a VxPersLQVorschau as the evaluation table and adds a data level below the
 * person level, with one column per year. The base calls EvaluatePerson for each person,
 * ForgetPerson afterwards, and sorts the rows by person id, then by kind.
 */
#include "evaluations/forms/TFrmVxPersLQVorschau.h"

#include "CGroupedGrid.h"
#include "evaluations/VxPersLiquiditaet.h"

namespace {

// The layout names the grid, the chart and the print caption and kind, and sets the width of the
// person column.
TFrmVxPersAuswTenYears::Layout PreviewLayout()
{
    TFrmVxPersAuswTenYears::Layout layout;
    layout.gridName = QStringLiteral("grdLQProg");
    layout.personWidth = 150;
    layout.chartName = QStringLiteral("Liquiditaetsvorschau");
    layout.printCaption = TFrmVxPersLQVorschau::Caption;
    layout.printKind = EvaluationGridPrintKind::LiquidityPreview;
    return layout;
}

} // namespace

TFrmVxPersLQVorschau::TFrmVxPersLQVorschau(QWidget *owner)
    : TFrmVxPersAuswTenYears(owner, PreviewLayout(), VxLiquidityColumns::Wert,
                             VxLiquidityColumns::PersId)
{
    setWindowTitle(Caption);
    m_preview = new VxPersLQVorschau(this);
    SetEvaluationTable(m_preview);

    AddPersonLevel();
    CGroupedGrid &grid = *Grid();
    // Parent level 0 is the person level added just before; a data row is shown under the person
    // whose VxPersonId equals its PersId.
    const int rows =
        grid.AddLevel(QStringLiteral("grdLQProgLvlDaten"), QStringLiteral("Liquidität"), 0,
                      VxLiquidityColumns::PersId, QStringLiteral("VxPersonId"));
    CGridColumn id;
    id.name = QStringLiteral("grdLQProgLvlDatenId");
    id.fieldName = VxLiquidityColumns::Id;
    id.visible = false;
    grid.AddColumn(rows, id);
    CGridColumn kind;
    kind.name = QStringLiteral("grdLQProgLvlDatenArt");
    kind.fieldName = VxLiquidityColumns::GrpArt;
    kind.caption = QStringLiteral("Art");
    // Hidden but with group index 0, the kind splits each person's rows into groups.
    kind.visible = false;
    kind.groupIndex = 0;
    grid.AddColumn(rows, kind);
    CGridColumn text;
    text.name = QStringLiteral("grdLQProgLvlDatenBez");
    text.fieldName = VxLiquidityColumns::Grp;
    text.caption = QStringLiteral("Bezeichnung");
    text.width = 150;
    grid.AddColumn(rows, text);
    // The year columns follow the fixed columns; the grid is rebuilt only once every column
    // exists.
    AddYearColumns(rows, VxLiquidityColumns::Wert);
    SetYearCaptions();
    grid.Rebuild();
}

TFrmVxPersLQVorschau::~TFrmVxPersLQVorschau() = default;

int TFrmVxPersLQVorschau::FirstYear() const
{
    return VxPersLQVorschau::GetFirstYear();
}

void TFrmVxPersLQVorschau::EvaluatePerson(int personId, bool first)
{
    m_preview->SetPerson(personId);
    // Only the first person sets the display currency, and only that person's fill gets false,
    // since the flag passed is !first.
    if (first)
        m_preview->SetDisplayCurrency(CurrencyId());
    m_preview->FillPreview(!first);
}

void TFrmVxPersLQVorschau::ForgetPerson()
{
    m_preview->SetPerson(0);
}

QVariantList TFrmVxPersLQVorschau::EvaluationSort() const
{
    return {VxLiquidityColumns::PersId, VxLiquidityColumns::GrpArt};
}
