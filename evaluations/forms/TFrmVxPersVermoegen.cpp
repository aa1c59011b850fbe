/*
 * Shows the asset composition evaluation in a one-level grid whose rows come from a VxPersVerm
 * table, grouped by at most one column. The frame runs EvaluatePerson for each person. LoadGrid
 * then sorts the table by the grouping field and the row key and loads it into the grid. The
 * grouping column is the state everything else reads: the group filter refuses a second one,
 * SetParameter replaces it, and the chart workbook and the print both walk the grid's top-level
 * groups. "Anlage" maps the focused grid row back to the table through its VermId before it opens
 * the asset.
 */
#include "evaluations/forms/TFrmVxPersVermoegen.h"

#include "CField.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "ErrorBoundary.h"
#include "evaluations/VxPersVerm.h"
#include "evaluations/forms/VxChartWorkbook.h"
#include "persons/VxDomainSupport.h"
#include "print/CPrintDocument.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The level's name is also the prefix of every column name built in the constructor, so the amount
// column is named "grdVxPersVermoegenAmount".
const QString CompositionGrid = QStringLiteral("grdVxPersVermoegen");
// This money format is used for the amount footer and for the amount sum in the printed group
// headings.
const QString CompositionMoneyFormat = QStringLiteral("#,##0.00");

// amount and share are column indices of level 0, as ColumnOf returns them, not field names.
QString CompositionGroupText(const CGroupedGrid &grid, const CGridNode &node, int amount, int share)
{
    // The group summary: the sums of the amounts and of the shares, joined by ", ".
    return grid.GroupText(node) + QStringLiteral(" (") +
           CField::FormatNumber(Var::fromMoney(grid.Summary(node, 0, amount)),
                                CompositionMoneyFormat) +
           QStringLiteral(", ") +
           CField::FormatNumber(Var::fromMoney(grid.Summary(node, 0, share)),
                                QStringLiteral("#0.0000 %")) +
           u')';
}

} // namespace

TFrmVxPersVermoegen::TFrmVxPersVermoegen(QWidget *owner)
    : TFrmVxPersAuswFrame(owner, {}, VxPersVerm::PersId)
{
    setWindowTitle(Caption);
    m_composition = new VxPersVerm(this);
    // The frame evaluates into this table. EvaluatePerson, ForgetPerson and LoadGrid below all
    // work on the same object.
    SetEvaluationTable(m_composition);

    // The chart button is enabled only if IsSpreadsheetAvailable() holds at construction, and this
    // file never checks it again.
    cmdShowGraph = AddTopButton(QStringLiteral("cmdShowGraph"), QStringLiteral("Grafik"),
                                QStringLiteral("Grafik anzeigen"), 1, IsSpreadsheetAvailable(),
                                [this] { cmdShowGraphClick(); });
    // The button starts disabled. grdVxPersVermoegenChangeNode enables it once a data row has the
    // focus.
    cmdShowInv =
        AddTopButton(QStringLiteral("cmdShowInv"), QStringLiteral("Anlage"),
                     QStringLiteral("Anlage anzeigen"), 2, false, [this] { cmdShowInvClick(); });
    // Every focus change, including one to no node (null), decides again whether "Anlage" is
    // enabled.
    connect(GridView(), &CGroupedGridView::focusedNodeChanged, this,
            [this](const CGridNode *node) { grdVxPersVermoegenChangeNode(node); });
    // The filter's first argument is ignored. Only the column count matters, and the check happens
    // before a grouping column is added.
    GridView()->SetGroupFilter(
        [this](int, int column) { return grdVxPersVermoegenAddGroupColumn(column); });

    CGroupedGrid &grid = *Grid();
    // Keyed by the row number, which "Anlage" finds the chosen row by (no column shows it).
    const int level = grid.AddLevel(CompositionGrid, Caption, -1, VxPersVerm::VermId);
    grid.SetLevelFooter(level, true);
    struct Spec
    {
        const char *name;
        QString field;
        const char *caption;
        int width;
        const char *format;
    };
    // The order of this table is the grid's column order, which is also the order of the printed
    // columns. A non-empty format also right-aligns the column.
    const Spec columns[] = {
        {"PersName", VxPersVerm::PersName, "Person", 100, ""},
        {"InvPersName", VxPersVerm::InvPersName, "Vertragsnehmer", 100, ""},
        {"InvType", VxPersVerm::InvType, "Anlageart", 120, ""},
        {"Risk", VxPersVerm::Risk, "Risikoklasse", 99, ""},
        {"InvDesc", VxPersVerm::InvDesc, "Anlagebezeichnung", 200, ""},
        {"InvNr", VxPersVerm::InvNr, "Kto.-/Vertragsnr.", 110, ""},
        {"Amount", VxPersVerm::Amount, "Vermögensstand", 95, "#,##0.00"},
        {"AmountPct", VxPersVerm::AmountPct, "in % des Gesamtverm.", 111, ",0.0000 %;-,0.0000 %"},
    };
    for (const Spec &spec : columns) {
        CGridColumn c;
        c.name = CompositionGrid + QLatin1String(spec.name);
        c.fieldName = spec.field;
        c.caption = QString::fromUtf8(spec.caption);
        c.width = spec.width;
        c.format = QString::fromUtf8(spec.format);
        if (!c.format.isEmpty())
            c.align = CGridAlign::Right;
        // Only the amount has a footer sum.
        c.footerSum = spec.field == VxPersVerm::Amount;
        // A column without a footer sum keeps an empty footer format.
        c.footerFormat = c.footerSum ? CompositionMoneyFormat : QString();
        grid.AddColumn(level, c);
    }
    // The risk class: hidden and grouped at start, ascending.
    const int risk = ColumnOf(VxPersVerm::Risk);
    grid.SetColumnVisible(level, risk, false);
    grid.SetGroupIndex(level, risk, 0);
    // Rebuild applies the hidden column and the start grouping to the grid.
    grid.Rebuild();
}

TFrmVxPersVermoegen::~TFrmVxPersVermoegen() = default;

Variant TFrmVxPersVermoegen::ParameterChoices()
{
    // These are column captions. SetParameter matches the chosen value against the captions of
    // level 0, so they must stay equal to the captions given in the constructor.
    return QVariantList{QStringLiteral("Person"), QStringLiteral("Anlageart"),
                        QStringLiteral("Risikoklasse"), QStringLiteral("Anlagebezeichnung")};
}

int TFrmVxPersVermoegen::ColumnOf(const QString &fieldName) const
{
    return Grid()->ColumnOfField(0, fieldName);
}

int TFrmVxPersVermoegen::GroupingColumn() const
{
    const QList<int> groups = Grid()->GroupColumns(0);
    // Only the first grouped column counts. The group filter keeps a user from adding a second
    // one.
    return groups.isEmpty() ? -1 : groups.first();
}

void TFrmVxPersVermoegen::EvaluatePerson(int personId, bool first)
{
    m_composition->SetPerson(personId);
    // The display currency is set once, for the first person. CalcAssetComposition gets false for
    // the first person and true for every later one.
    if (first)
        m_composition->SetDisplayCurrency(CurrencyId());
    m_composition->CalcAssetComposition(!first);
}

void TFrmVxPersVermoegen::ForgetPerson()
{
    m_composition->SetPerson(0);
}

QVariantList TFrmVxPersVermoegen::EvaluationSort() const
{
    QVariantList fields;
    // The fields are returned in group order. With the start grouping this is just the Risk field.
    for (int column : Grid()->GroupColumns(0))
        fields.append(Grid()->Level(0).columns[column].fieldName);
    return fields;
}

void TFrmVxPersVermoegen::LoadGrid()
{
    QVariantList sort = EvaluationSort();
    // Without grouping the table is not sorted at all and keeps its computed order.
    if (!sort.isEmpty()) {
        // Within a group the rows keep the order they were computed in.
        sort.append(VxPersVerm::VermId);
        // For example, when grouped by risk class the table is sorted by Risk, then by VermId.
        m_composition->SortBy(sort);
    }
    m_composition->First();
    Grid()->LoadRows(0, *m_composition);
    Grid()->Rebuild();
}

void TFrmVxPersVermoegen::cmdRefreshClick()
{
    // This is the same reset that ForgetPerson does, done before the evaluation runs again.
    m_composition->SetPerson(0);
    RunEvaluation();
}

void TFrmVxPersVermoegen::grdVxPersVermoegenChangeNode(const CGridNode *node)
{
    // The button is enabled only for a leaf data row. Group rows and no focus disable it, because
    // cmdShowInvClick needs a row that has a VermId.
    cmdShowInv->setEnabled(node && !node->HasChildren() && node->kind == CGridNodeKind::Data);
}

bool TFrmVxPersVermoegen::grdVxPersVermoegenAddGroupColumn(int)
{
    const int grouped = GroupingColumn();
    if (grouped < 0)
        return true;
    // The chart and the print show the shares of one grouping.
    QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                             OneGroupingText.arg(Grid()->Level(0).columns[grouped].caption));
    return false;
}

void TFrmVxPersVermoegen::cmdShowInvClick()
{
    // The click returns silently when the persons are not usable or the table is inactive or
    // empty.
    if (!PersonsUsable() || !m_composition->Active() || m_composition->IsEmpty())
        return;
    const CGridNode *node = GridView()->FocusedNode();
    if (!node || node->kind != CGridNodeKind::Data)
        return;
    // The grid row's VermId is the key back to the table record. Locate makes that record current,
    // and its fields are read below.
    const Variant id = Grid()->RowValue(0, node->row, VxPersVerm::VermId);
    // A VermId that is no longer in the table does nothing.
    if (!m_composition->Locate(VxPersVerm::VermId, id))
        return;
    OpenAssetForm(*this, m_composition->FieldByName(VxPersVerm::InvTypeId).Value(),
                  m_composition->FieldByName(VxPersVerm::InvPersId).Value(),
                  m_composition->FieldByName(VxPersVerm::InvId).Value());
}

void TFrmVxPersVermoegen::cmdShowGraphClick()
{
    // This opens the chart window. Without a grouping column RunExcel does nothing.
    RunExcel(false, QString());
}

void TFrmVxPersVermoegen::SetParameter(int parameterId, const Variant &value)
{
    TFrmVxPersAuswFrame::SetParameter(parameterId, value);
    CGroupedGrid &grid = *Grid();
    // Every call, whatever the parameter id, first removes all grouping. Only the grouping
    // parameter with a non-empty value groups again.
    for (int column : grid.GroupColumns(0))
        grid.SetGroupIndex(0, column, -1);
    if (parameterId == GroupingParameter && !Var::isNullOrEmpty(value)) {
        const QString caption = value.toString();
        const auto &columns = grid.Level(0).columns;
        for (int c = 0; c < columns.size(); ++c) {
            // Captions are compared exactly. A matching column is appended after the columns
            // already grouped, so "Anlageart" gets group index 0. An unknown caption leaves the
            // grid ungrouped.
            if (columns[c].caption == caption)
                grid.SetGroupIndex(0, c, int(grid.GroupColumns(0).size()));
        }
    }
    grid.Rebuild();
}

void TFrmVxPersVermoegen::ExportGraphics(const QString &baseName, Variant &files)
{
    TFrmVxPersAuswFrame::ExportGraphics(baseName, files);
    RunExcel(true, baseName);
    // files names the picture only when RunExcel wrote one. Otherwise it keeps what the base set.
    if (GroupingColumn() >= 0)
        files = baseName + QStringLiteral(".jpg");
}

void TFrmVxPersVermoegen::RunExcel(bool exportOnly, const QString &baseName)
{
    // Without grouping there are no shares per group, so no workbook is made.
    if (GroupingColumn() < 0)
        return;
    // The description named ChartName supplies the pie chart and the "Anteil" heading in B1. An
    // unknown name would throw here.
    VxChartWorkbook book(ChartName);
    book.SetGermanFormats(IsGermanXlsFormat());
    FillWorksheet(book);
    BuildChart(book, baseName);
    // For an export the workbook is closed after BuildChart has written the picture. Otherwise the
    // chart window shows it.
    if (exportOnly)
        book.Close();
    else
        ShowChartWindow(book);
}

void TFrmVxPersVermoegen::FillWorksheet(VxChartWorkbook &book) const
{
    const int grouping = GroupingColumn();
    if (grouping < 0)
        return;
    const CGroupedGrid &grid = *Grid();
    // A1 gets the grouping caption, next to the B1 heading that the chart description set.
    book.SetValue(1, 1, grid.Level(0).columns[grouping].caption);
    const int share = ColumnOf(VxPersVerm::AmountPct);
    int row = 2;
    // The loop writes one row per top-level group from row 2 on, in grid order.
    for (const auto &node : grid.Root()->children) {
        book.SetValue(row, 1, grid.GroupText(*node));
        // A top-level node without children writes 0. Example: a share sum of 25.5 (percent) has
        // 25.5 × Scale units and is written as 0.255.
        const Money sum = node->HasChildren() ? grid.Summary(*node, 0, share) : Money();
        // The share has four places of a percent, so its fraction has six: more than Money
        // keeps, which cut the chart's share to two places of a percent. The cell is a
        // number of the sheet, which holds it in binary floating point anyway.
        book.SetValue(row, 2, Variant(double(sum.units()) / double(Money::Scale * 100)));
        ++row;
    }
}

void TFrmVxPersVermoegen::BuildChart(VxChartWorkbook &book, const QString &baseName) const
{
    const int grouping = GroupingColumn();
    // last is the sheet row of the last group. With three groups, rows 2 to 4 are filled and last
    // is "4".
    const QString last = QString::number(int(Grid()->Root()->children.size()) + 1);
    // The title gets " nach " and the grouping caption appended.
    book.SetChartTitle(
        1, book.ChartTitle(1) + QStringLiteral(" nach ") +
               (grouping >= 0 ? Grid()->Level(0).columns[grouping].caption : QString()));
    // In the three-group example the source is B1:B4. Series sees one column whose first cell
    // holds the text "Anteil", so B1 names the single series and B2:B4 are its values. The
    // categories A2:A4 are the group texts.
    book.SetSourceData(1, QStringLiteral("$B$1:$B$") + last);
    book.SetCategories(1, QStringLiteral("$A$2:$A$") + last);
    // An empty base name writes no picture.
    if (!baseName.isEmpty())
        book.ExportChart(1, baseName + QStringLiteral(".jpg"));
}

// --- print ---

void TFrmVxPersVermoegen::GetPrintXml(QString &xml)
{
    TFrmVxPersAuswFrame::GetPrintXml(xml);
    // Whatever the base wrote is cleared, so an empty result means there is nothing to print.
    xml.clear();
    const CGroupedGrid &grid = *Grid();
    // An inactive or empty table, or a grid without rows, leaves xml empty.
    if (!m_composition->Active() || m_composition->IsEmpty() || !grid.Root()->HasChildren())
        return;
    CPrintDocument doc;
    doc.AddLogo();
    doc.AddCaption(Caption);
    CPrintDocument::AddTextElement(doc.Root(), QStringLiteral("WHRG"),
                                   QStringLiteral("Währung: ") + CurrencyCode());
    QDomElement body = doc.AddBody();
    // Each column's BREITE is its width as a percentage of this total.
    const int total = GetVisibleTreeListColumnsWidth(grid);
    bool first = true;
    // Only the first top-level node gets firstRow. Inside groups, WritePrintNode sets it again for
    // each group's first child, so every group prints its own column heads.
    for (const auto &node : grid.Root()->children) {
        WritePrintNode(node.get(), first, body, total);
        first = false;
    }
    // The footer comes after all groups: one value per visible column with the root's footer text,
    // which holds a sum only for the amount column.
    QDomElement footer = CPrintDocument::AddElement(body, QStringLiteral("FUSSZEILE"));
    for (int column : grid.VisibleColumns(0)) {
        const CGridColumn &c = grid.Level(0).columns[column];
        QDomElement value = CPrintDocument::AddElement(footer, QStringLiteral("WERT"));
        CPrintDocument::AddTextElement(value, QStringLiteral("AUSRICHTUNG"),
                                       QString::number(int(c.align)));
        CPrintDocument::AddTextElement(value, QStringLiteral("INHALT"),
                                       grid.FooterText(*grid.Root(), 0, column));
        CPrintDocument::AddTextElement(value, QStringLiteral("BREITE"),
                                       CPrintDocument::FormatWidth(c.width * 100.0 / total));
    }
    xml = doc.GetXml();
}

void TFrmVxPersVermoegen::WritePrintNode(const CGridNode *node, bool firstRow,
                                         const QDomElement &parent, int total) const
{
    // A null node or a null parent element adds nothing.
    if (!node || parent.isNull())
        return;
    const CGroupedGrid &grid = *Grid();
    const auto cell = [&](QDomElement &row, const CGridColumn &c, const QString &text) {
        QDomElement value = CPrintDocument::AddElement(row, QStringLiteral("WERT"));
        CPrintDocument::AddTextElement(value, QStringLiteral("AUSRICHTUNG"),
                                       QString::number(int(c.align)));
        CPrintDocument::AddTextElement(value, QStringLiteral("INHALT"), text);
        CPrintDocument::AddTextElement(value, QStringLiteral("BREITE"),
                                       CPrintDocument::FormatWidth(c.width * 100.0 / total));
    };
    // A group node ignores firstRow. Its heading shows the group's sums, and its children are
    // written inside it, recursively for nested groups.
    if (node->HasChildren()) {
        QDomElement group = CPrintDocument::AddElement(parent, QStringLiteral("GROUP"));
        CPrintDocument::AddTextElement(group, QStringLiteral("GRPBEZ"),
                                       CompositionGroupText(grid, *node,
                                                            ColumnOf(VxPersVerm::Amount),
                                                            ColumnOf(VxPersVerm::AmountPct)));
        bool first = true;
        for (const auto &child : node->children) {
            WritePrintNode(child.get(), first, group, total);
            first = false;
        }
        return;
    }
    const QList<int> visible = grid.VisibleColumns(0);
    // Column heads come before the first data row of each group, or of the whole list when it is
    // ungrouped.
    if (firstRow) {
        QDomElement head = CPrintDocument::AddElement(parent, QStringLiteral("DATENKOPF"));
        for (int column : visible) {
            const CGridColumn &c = grid.Level(0).columns[column];
            QDomElement value = CPrintDocument::AddElement(head, QStringLiteral("SPALTENKOPF"));
            CPrintDocument::AddTextElement(value, QStringLiteral("AUSRICHTUNG"),
                                           QString::number(int(c.align)));
            CPrintDocument::AddTextElement(value, QStringLiteral("INHALT"), c.caption);
            CPrintDocument::AddTextElement(value, QStringLiteral("BREITE"),
                                           CPrintDocument::FormatWidth(c.width * 100.0 / total));
        }
    }
    QDomElement data = CPrintDocument::AddElement(parent, QStringLiteral("DATEN"));
    // The cells use the grid's display texts, so they carry the grid's column formats.
    for (int column : visible)
        cell(data, grid.Level(0).columns[column], grid.DisplayText(*node, column));
}
