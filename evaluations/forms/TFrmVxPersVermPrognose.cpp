/*
 * Sets up the asset-forecast form on top of the ten-year evaluation base. A fixed layout names the
 * grid, the chart and the print, and the constructor adds the person level, a data level of assets
 * grouped by investment group and type, and the year amount columns that share a common name
 * prefix. EvaluatePerson runs VxPersVermPrognose once per person and sets the display currency
 * only for the first. The "Anlage" button, enabled only on data rows of level 1, moves the
 * forecast table to the selected row and opens the asset form for it.
 */
#include "evaluations/forms/TFrmVxPersVermPrognose.h"

#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "evaluations/VxPersVermoegenPrognosen.h"

#include <QGridLayout>
#include <QPushButton>

namespace {

// Grid and chart names, the person column width and the print caption and kind used by the
// ten-year base for this form.
TFrmVxPersAuswTenYears::Layout ForecastLayout()
{
    TFrmVxPersAuswTenYears::Layout layout;
    layout.gridName = QStringLiteral("grdVermProg");
    layout.personWidth = 160;
    layout.chartName = QStringLiteral("Vermoegensvorschau");
    layout.printCaption = TFrmVxPersVermPrognose::Caption;
    layout.printKind = EvaluationGridPrintKind::AssetForecast;
    return layout;
}

// The forecast's amount columns without their number.
const QString ForecastAmountPrefix = QStringLiteral("VxPersVermProgAmount");

} // namespace

TFrmVxPersVermPrognose::TFrmVxPersVermPrognose(QWidget *owner)
    : TFrmVxPersAuswTenYears(owner, ForecastLayout(), ForecastAmountPrefix,
                             VxPersVermPrognose::PersId)
{
    setWindowTitle(Caption);
    m_forecast = new VxPersVermPrognose(this);
    // The forecast itself is the evaluation table whose rows the data level shows.
    SetEvaluationTable(m_forecast);

    cmdShowInv =
        AddTopButton(QStringLiteral("cmdShowInv"), QStringLiteral("Anlage"),
                     QStringLiteral("Anlage anzeigen"), 2, false, [this] { cmdShowInvClick(); });
    connect(GridView(), &CGroupedGridView::focusedNodeChanged, this,
            [this](const CGridNode *node) { grdVermProgBeforeFocusNode(node); });

    // The person level comes first, so the asset level becomes level 1, which is the level the
    // focus and click handlers test for.
    AddPersonLevel();
    CGroupedGrid &grid = *Grid();
    // The asset level hangs below level 0 and links its PersId to the person rows' VxPersonId.
    const int rows = grid.AddLevel(QStringLiteral("grdVermProgLvlDaten"), QStringLiteral("Anlagen"),
                                   0, VxPersVermPrognose::PersId, QStringLiteral("VxPersonId"));
    struct Spec
    {
        const char *name;
        QString field;
        const char *caption;
        bool visible;
        int group;
    };
    // Id is hidden and used only to find the row again. Gruppe and BetArt are hidden grouping
    // columns 0 and 1, in the same order as EvaluationSort.
    const Spec columns[] = {
        {"Id", VxPersVermPrognose::ProgId, "", false, -1},
        {"Gruppe", VxPersVermPrognose::InvTypeGrp, "Gruppe", false, 0},
        {"BetArt", VxPersVermPrognose::InvType, "Beteiligungsart", false, 1},
        {"Bez", VxPersVermPrognose::Desc, "Bezeichnung", true, -1},
        {"Nr", VxPersVermPrognose::Nr, "Kto.-/Vertragsnr.", true, -1},
        {"Vertragsnehmer", VxPersVermPrognose::InvPersName, "Vertragsnehmer", true, -1},
        {"Anlageart", VxPersVermPrognose::InvKind, "Anlageart", true, -1},
    };
    for (const Spec &spec : columns) {
        CGridColumn c;
        c.name = QStringLiteral("grdVermProgLvlDaten") + QLatin1String(spec.name);
        c.fieldName = spec.field;
        c.caption = QString::fromUtf8(spec.caption);
        c.visible = spec.visible;
        c.groupIndex = spec.group;
        grid.AddColumn(rows, c);
    }
    // The year amount columns follow the fixed columns, and their captions are set before the grid
    // is rebuilt.
    AddYearColumns(rows, ForecastAmountPrefix);
    SetYearCaptions();
    grid.Rebuild();
}

TFrmVxPersVermPrognose::~TFrmVxPersVermPrognose() = default;

int TFrmVxPersVermPrognose::FirstYear() const
{
    // The first year is taken from the forecast class rather than from the form.
    return VxPersVermPrognose::GetFirstYear();
}

void TFrmVxPersVermPrognose::EvaluatePerson(int personId, bool first)
{
    m_forecast->SetPerson(personId);
    if (first)
        m_forecast->SetDisplayCurrency(CurrencyId());
    // The display currency is set only for the first person of a run; CalcAssetForecast receives
    // !first.
    m_forecast->CalcAssetForecast(!first);
}

void TFrmVxPersVermPrognose::ForgetPerson()
{
    m_forecast->SetPerson(0);
}

QVariantList TFrmVxPersVermPrognose::EvaluationSort() const
{
    return {VxPersVermPrognose::PersId, VxPersVermPrognose::InvTypeGrp,
            VxPersVermPrognose::InvType};
}

void TFrmVxPersVermPrognose::grdVermProgBeforeFocusNode(const CGridNode *node)
{
    // Only data rows of level 1 (assets) enable the button; person rows and group nodes disable
    // it.
    cmdShowInv->setEnabled(node && node->kind == CGridNodeKind::Data && node->level == 1);
}

void TFrmVxPersVermPrognose::cmdShowInvClick()
{
    // Nothing is opened without usable persons or without an open, non-empty forecast.
    if (!PersonsUsable() || !m_forecast->Active() || m_forecast->IsEmpty())
        return;
    // Controls are disabled while the table may be moved, and the guard enables them again on
    // every way out of the method.
    m_forecast->DisableControls();
    const auto done = MakeCleanupGuard([this] { m_forecast->EnableControls(); });
    const QList<const CGridNode *> selected = GridView()->SelectedNodes();
    // Only a single selected asset row moves the table. With several rows or none selected, the
    // current row is opened.
    if (selected.size() == 1 && selected.first()->kind == CGridNodeKind::Data &&
        selected.first()->level == 1) {
        const Variant id = Grid()->RowValue(1, selected.first()->row, VxPersVermPrognose::ProgId);
        // Locate runs only when the current row has a different forecast id.
        if (!Var::equals(m_forecast->FieldByName(VxPersVermPrognose::ProgId).Value(), id))
            m_forecast->Locate(VxPersVermPrognose::ProgId, id);
    }
    // The asset form is chosen by investment type and opened for the investment person and the
    // investment id of the current forecast row.
    OpenAssetForm(*this, m_forecast->FieldByName(VxPersVermPrognose::InvTypeId).Value(),
                  m_forecast->FieldByName(VxPersVermPrognose::InvPersId).Value(),
                  m_forecast->FieldByName(VxPersVermPrognose::InvId).Value());
}
