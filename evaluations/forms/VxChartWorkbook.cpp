/*
 * Holds a workbook for the evaluation charts in memory: a map of cells keyed by (row, column) and
 * a list of chart sheets. The constructor builds both from one of the named chart descriptions,
 * which also supply bold headings and computed columns. Callers write cells, then give each chart
 * its source and category ranges as spreadsheet addresses. EffectiveCells adds the computed values
 * on every read, and Series cuts the source ranges into named series. The result is shown in a
 * chart window, exported as a picture or written with its charts by the spreadsheet writer. After
 * Close, every cell and sheet access throws a VxError.
 */
#include "evaluations/forms/VxChartWorkbook.h"

#include "CSpreadsheetWriter.h"
#include "FormatSettings.h"
#include "VxError.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// These are the highest row and column a cell or range may use. CellAt and ParseRanges throw
// beyond them.
constexpr int MaxSheetRow = 1048576;
constexpr int MaxSheetColumn = 16384;

VxChartDescription Absicherung()
{
    // The cover of insured risks per person (row 3 on): the loan balance (B) against the
    // benefit on death (E) and on invalidity (I), the yearly expenses (D) against the yearly
    // pensions on occupational disability (G = F + H) and after an accident (J).
    VxChartDescription d;
    d.name = QStringLiteral("Absicherung");
    const auto sheet = [](const char *title) {
        VxChartSheetDescription s;
        s.kind = VxChartKind::Column;
        s.title = QString::fromUtf8(title);
        s.xAxisTitle = QStringLiteral("Person");
        s.yAxisTitle = QStringLiteral("Betrag");
        return s;
    };
    // There are four column charts, each with the persons along the x axis.
    d.sheets = {sheet("Kreditabsicherung im Todesfall"), sheet("Kreditabsicherung bei Invalidität"),
                sheet("Ausgaben und Berufsunfähigkeitsrenten"), sheet("Ausgaben und Unfallrenten")};
    const char *headings[] = {"Person",
                              "Kreditstand",
                              "Einnahmen p.a.",
                              "Ausgaben p.a.",
                              "Todesfallleistung",
                              "BU-Rente p.a.",
                              "BU-Renten gesamt p.a.",
                              "weitere BU-Rente p.a.",
                              "Invaliditätsleistung",
                              "Unfallrente p.a.",
                              "weitere Unfallrente p.a."};
    // The headings go into row 2, columns A to K. The pair is (row, column), as the constructor
    // reads it.
    for (int c = 0; c < int(std::size(headings)); ++c)
        d.headings.append({{2, c + 1}, QString::fromUtf8(headings[c])});
    // cell(n) gives the row's number in column n, or 0 when that cell is empty or not numeric (see
    // EffectiveCells). With F 1200 and H 600, the row gets 1800.
    d.computed.append(
        {7, 3, [](const std::function<double(int)> &cell) { return cell(6) + cell(8); }});
    return d;
}

VxChartDescription Vermoegensstruktur()
{
    // The shares per group (A2.., B2..) under the heading of B1.
    VxChartDescription d;
    d.name = QStringLiteral("Vermoegensstruktur");
    VxChartSheetDescription s;
    s.kind = VxChartKind::Pie;
    s.title = QStringLiteral("Vermögensstruktur");
    d.sheets = {s};
    // B1 holds text, so Series takes it as the name of a one-column source that starts at B1.
    d.headings.append({{1, 2}, QStringLiteral("Anteil")});
    return d;
}

// The persons' yearly totals (a row each from row 2, the years in row 1).
VxChartDescription YearlyTotals(const char *name, VxChartKind kind, const char *title,
                                const char *yAxis)
{
    VxChartDescription d;
    d.name = QLatin1String(name);
    VxChartSheetDescription s;
    s.kind = kind;
    s.title = QString::fromUtf8(title);
    s.xAxisTitle = QStringLiteral("Jahr");
    s.yAxisTitle = QString::fromUtf8(yAxis);
    // A source of several rows and columns is read as one series per row.
    s.seriesInRows = true;
    d.sheets = {s};
    return d;
}

const QList<VxChartDescription> &Descriptions()
{
    // The list is built once, on first use. FindDescription hands out pointers into it, and those
    // stay valid for the rest of the program.
    static const QList<VxChartDescription> all{
        Absicherung(), Vermoegensstruktur(),
        YearlyTotals("Vermoegensvorschau", VxChartKind::Line, "Vermögensvorschau", "Vermögen"),
        YearlyTotals("Liquiditaetsvorschau", VxChartKind::Column, "Liquiditätsvorschau",
                     "Überschuss")};
    return all;
}

// The column letters of a 1-based column ("A", "Z", "AA").
int ColumnOfLetters(const QString &letters)
{
    // Letters count in base 26 without a zero: "A" is 1, "Z" 26, "AA" 1·26+1 = 27, "XFD"
    // 24·676+6·26+4 = 16384. Lower case counts as upper case, and an empty text gives 0.
    int column = 0;
    for (QChar c : letters)
        column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
    return column;
}

QString CellText(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return QString();
    if (Var::isText(value))
        return value.toString();
    // Numbers keep up to 15 significant digits, so 0.1 + 0.2 becomes "0.3" and not a long binary
    // tail.
    if (Var::isNumeric(value))
        return QString::number(Var::toDouble(value), 'g', 15);
    return Var::toDisplayText(value);
}

CSpreadsheetRange ToSheetRange(const VxCellRange &r)
{
    return {r.firstRow, r.firstColumn, r.lastRow, r.lastColumn};
}

CSpreadsheetChartKind ToSheetKind(VxChartKind kind)
{
    // Column, and any value not listed here, fall back to a column chart.
    switch (kind) {
    case VxChartKind::Line:
        return CSpreadsheetChartKind::Line;
    case VxChartKind::Pie:
        return CSpreadsheetChartKind::Pie;
    case VxChartKind::Column:
        break;
    }
    return CSpreadsheetChartKind::Column;
}

} // namespace

// A workbook built this way has no description, no sheets and no computed columns.
VxChartWorkbook::VxChartWorkbook() = default;

VxChartWorkbook::VxChartWorkbook(const QString &descriptionName)
{
    // The name is matched ignoring case. An unknown name throws before anything is set.
    m_description = FindDescription(descriptionName);
    if (!m_description)
        throw VxError(
            QStringLiteral("Die Diagrammvorlage „%1“ gibt es nicht.").arg(descriptionName));
    m_name = m_description->name;
    for (const VxChartSheetDescription &s : m_description->sheets) {
        Sheet sheet;
        sheet.description = s;
        m_sheets.append(sheet);
    }
    // Headings are bold cells with the given text, and callers may overwrite them like any other
    // cell.
    for (const auto &[cell, text] : m_description->headings) {
        Cell &c = CellAt(cell.first, cell.second);
        c.value = text;
        c.bold = true;
    }
}

QStringList VxChartWorkbook::DescriptionNames()
{
    QStringList names;
    for (const VxChartDescription &d : Descriptions())
        names << d.name;
    return names;
}

const VxChartDescription *VxChartWorkbook::FindDescription(const QString &name)
{
    // The first description whose name matches, ignoring case, is returned.
    for (const VxChartDescription &d : Descriptions())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

void VxChartWorkbook::CheckOpen() const
{
    // Cell and sheet access goes through here, so after Close those calls throw.
    if (m_closed)
        throw VxError(QStringLiteral("Die Arbeitsmappe der Grafiken ist bereits geschlossen."));
}

VxChartWorkbook::Cell &VxChartWorkbook::CellAt(int row, int column)
{
    CheckOpen();
    // Rows and columns are 1-based, so row 0 or column 0 is refused.
    if (row < 1 || column < 1 || row > MaxSheetRow || column > MaxSheetColumn)
        throw VxError(QStringLiteral("Die Zelle in Zeile %1, Spalte %2 gibt es in der Tabelle "
                                     "nicht.")
                          .arg(row)
                          .arg(column));
    // operator[] adds a default cell when none exists, so each access by row and column leaves a
    // cell in the map.
    return m_cells[{row, column}];
}

void VxChartWorkbook::SetValue(int row, int column, const Variant &value)
{
    Cell &cell = CellAt(row, column);
    // A date is stored as German-formatted text, not as a number, and the time of day is dropped.
    // An invalid date leaves the cell null.
    if (Var::isDateTime(value)) {
        const QDate date = value.toDate();
        cell.value =
            date.isValid() ? Variant(CFormatSettings::german().formatDate(date)) : Var::null();
    } else {
        cell.value = value;
    }
}

void VxChartWorkbook::SetNumberFormat(int row, int column, const QString &format)
{
    CellAt(row, column).format = format;
}

void VxChartWorkbook::SetFontStyle(int row, int column, const QString &style)
{
    Cell &cell = CellAt(row, column);
    // Only "Bold" and "Regular", in any case, are known. Any other style throws.
    if (style.compare(QLatin1String("Bold"), Qt::CaseInsensitive) == 0)
        cell.bold = true;
    else if (style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0)
        cell.bold = false;
    else
        throw VxError(QStringLiteral("Den Schriftschnitt „%1“ gibt es nicht.").arg(style));
}

void VxChartWorkbook::SetInteriorColor(int row, int column, int color)
{
    // Only 0 to 0xFFFFFF is accepted, and this is checked before the cell is touched. The red and
    // blue bytes then swap, so 0x112233 is stored as 0x332211.
    if (color < 0 || color > 0xFFFFFF)
        throw VxError(QStringLiteral("%1 ist keine Farbe.").arg(color));
    // Red is the lowest byte of the colour, as the spreadsheet program counts it.
    CellAt(row, column).fill = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

VxChartWorkbook::Cells VxChartWorkbook::EffectiveCells() const
{
    // This is a copy, and computed values never enter m_cells. They therefore follow later changes
    // of their inputs.
    Cells cells = m_cells;
    if (!m_description || m_description->computed.isEmpty())
        return cells;
    // The rows that name something in column A.
    QList<int> rows;
    // Only rows with a value in column A get computed values.
    for (const auto &[key, cell] : m_cells)
        if (key.second == 1 && !Var::isNullOrEmpty(cell.value))
            rows << key.first;
    for (const VxChartDescription::Computed &computed : m_description->computed) {
        for (int row : std::as_const(rows)) {
            // Rows above the entry's first row are left out, such as the heading row 2 of
            // "Absicherung".
            if (row < computed.firstRow)
                continue;
            const auto found = m_cells.find({row, computed.column});
            // A value written into the computed column wins over the computed one.
            if (found != m_cells.end() && !Var::isNullOrEmpty(found->second.value))
                continue;
            const auto cellOfRow = [&](int column) {
                const auto it = m_cells.find({row, column});
                // Inputs are read from m_cells, so one computed value never feeds another computed
                // entry.
                return it == m_cells.end() || !Var::isNumeric(it->second.value)
                           ? 0.0
                           : Var::toDouble(it->second.value);
            };
            cells[{row, computed.column}].value = Variant(computed.value(cellOfRow));
        }
    }
    return cells;
}

namespace {

template <class CellMap> Variant ValueIn(const CellMap &cells, int row, int column)
{
    const auto found = cells.find({row, column});
    // A missing cell reads as null.
    return found == cells.end() ? Var::null() : found->second.value;
}

template <class CellMap> bool HoldsTextIn(const CellMap &cells, int row, int column)
{
    const Variant value = ValueIn(cells, row, column);
    return !Var::isNullOrEmpty(value) && !Var::isNumeric(value);
}

} // namespace

Variant VxChartWorkbook::Value(int row, int column) const
{
    CheckOpen();
    // Reading through EffectiveCells makes computed values visible here, although they are never
    // stored.
    return ValueIn(EffectiveCells(), row, column);
}

VxChartWorkbook::Sheet &VxChartWorkbook::SheetAt(int index)
{
    CheckOpen();
    // Sheets are 1-based: index 1 is the first chart.
    if (index < 1 || index > m_sheets.size())
        throw VxError(
            QStringLiteral("Die Arbeitsmappe der Grafiken hat kein Diagramm Nr. %1.").arg(index));
    return m_sheets[index - 1];
}

const VxChartWorkbook::Sheet &VxChartWorkbook::SheetAt(int index) const
{
    // This overload shares the bounds check and the closed check with the non-const one. Nothing
    // is changed through the cast.
    return const_cast<VxChartWorkbook *>(this)->SheetAt(index);
}

QString VxChartWorkbook::ChartTitle(int index) const
{
    return SheetAt(index).description.title;
}

void VxChartWorkbook::SetChartTitle(int index, const QString &title)
{
    SheetAt(index).description.title = title;
}

void VxChartWorkbook::SetSourceData(int index, const QString &ranges)
{
    Sheet &sheet = SheetAt(index);
    // Several ranges are separated by ';', and each range gives its own series.
    sheet.source = ParseRanges(ranges);
}

void VxChartWorkbook::SetCategories(int index, const QString &range)
{
    Sheet &sheet = SheetAt(index);
    const QList<VxCellRange> ranges = ParseRanges(range);
    // Categories must be one range, so a list with ';' throws.
    if (ranges.size() != 1)
        throw VxError(QStringLiteral("„%1“ ist kein einzelner Zellbereich.").arg(range));
    sheet.categories = ranges.first();
    sheet.hasCategories = true;
}

QList<VxChartWorkbook::SeriesRanges> VxChartWorkbook::Series(const Sheet &sheet, const Cells &cells)
{
    QList<SeriesRanges> series;
    for (const VxCellRange &area : sheet.source) {
        const bool oneColumn = area.firstColumn == area.lastColumn;
        const bool oneRow = area.firstRow == area.lastRow;
        // One row always gives a row series, and one column of several rows always gives a column
        // series. A block with several of both goes by seriesInRows.
        const bool byRows = oneRow || (!oneColumn && sheet.description.seriesInRows);
        if (byRows) {
            // A text in the first column of the area names the rows.
            bool named = !oneColumn;
            if (named) {
                named = false;
                for (int r = area.firstRow; r <= area.lastRow && !named; ++r)
                    named = HoldsTextIn(cells, r, area.firstColumn);
            }
            // Example: A2:D3 read by rows, with "Anna" in A2, gives two series named by A2 and A3,
            // with values B2:D2 and B3:D3.
            const int first = named ? area.firstColumn + 1 : area.firstColumn;
            for (int r = area.firstRow; r <= area.lastRow; ++r)
                series.append(
                    {named ? VxCellRange{r, area.firstColumn, r, area.firstColumn} : VxCellRange{},
                     {r, first, r, area.lastColumn}});
        } else {
            // A text in the first row of the area names the columns.
            bool named = !oneRow;
            if (named) {
                named = false;
                for (int c = area.firstColumn; c <= area.lastColumn && !named; ++c)
                    named = HoldsTextIn(cells, area.firstRow, c);
            }
            // Example: B1:B4 with "Anteil" in B1 gives one series named by B1, with values B2:B4.
            const int first = named ? area.firstRow + 1 : area.firstRow;
            for (int c = area.firstColumn; c <= area.lastColumn; ++c)
                series.append(
                    {named ? VxCellRange{area.firstRow, c, area.firstRow, c} : VxCellRange{},
                     {first, c, area.lastRow, c}});
        }
    }
    return series;
}

VxChartData VxChartWorkbook::ChartData(int index) const
{
    return ChartDataOf(SheetAt(index), EffectiveCells());
}

VxChartData VxChartWorkbook::ChartDataOf(const Sheet &sheet, const Cells &cells)
{
    const auto text = [&](int row, int column) { return CellText(ValueIn(cells, row, column)); };
    const auto number = [&](int row, int column) {
        const Variant value = ValueIn(cells, row, column);
        // Empty and non-numeric cells count as 0 in a series.
        return Var::isNumeric(value) ? Var::toDouble(value) : 0.0;
    };
    VxChartData data;
    data.kind = sheet.description.kind;
    data.title = sheet.description.title;
    data.xAxisTitle = sheet.description.xAxisTitle;
    data.yAxisTitle = sheet.description.yAxisTitle;
    if (sheet.hasCategories) {
        const VxCellRange &k = sheet.categories;
        // Categories are read as texts, row by row and, within a row, column by column.
        for (int r = k.firstRow; r <= k.lastRow; ++r)
            for (int c = k.firstColumn; c <= k.lastColumn; ++c)
                data.categories << text(r, c);
    }
    for (const SeriesRanges &ranges : Series(sheet, cells)) {
        VxChartSeries series;
        if (ranges.name.firstRow > 0)
            series.name = text(ranges.name.firstRow, ranges.name.firstColumn);
        const VxCellRange &v = ranges.values;
        for (int r = v.firstRow; r <= v.lastRow; ++r)
            for (int c = v.firstColumn; c <= v.lastColumn; ++c)
                series.values << number(r, c);
        data.series << series;
    }
    return data;
}

void VxChartWorkbook::ExportChart(int index, const QString &fileName)
{
    // The picture is drawn from the current cells, computed values included.
    SaveChartPicture(ChartData(index), fileName);
}

void VxChartWorkbook::SaveAs(const QString &fileName)
{
    CheckOpen();
    std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
    writer->SetGermanFormats(m_german);
    const Cells cells = EffectiveCells();
    for (const auto &[key, cell] : cells) {
        CSpreadsheetCell out;
        // Numeric cells are written as numbers and everything else as text through CellText.
        // Computed values are written as plain values, without a formula.
        out.number = Var::isNumeric(cell.value);
        if (out.number)
            out.value = Var::toDouble(cell.value);
        else
            out.text = CellText(cell.value);
        out.format = cell.format;
        out.bold = cell.bold;
        out.fill = cell.fill;
        writer->SetCell(key.first, key.second, out);
    }
    for (const Sheet &sheet : std::as_const(m_sheets)) {
        CSpreadsheetChart chart;
        chart.kind = ToSheetKind(sheet.description.kind);
        chart.title = sheet.description.title;
        chart.xAxisTitle = sheet.description.xAxisTitle;
        chart.yAxisTitle = sheet.description.yAxisTitle;
        // The series ranges point at the cells written above, so the saved charts read the same
        // values that Show displays.
        for (const SeriesRanges &ranges : Series(sheet, cells)) {
            CSpreadsheetSeries series;
            if (ranges.name.firstRow > 0)
                series.name = ToSheetRange(ranges.name);
            series.values = ToSheetRange(ranges.values);
            // Every series gets the categories the first one has: what the chart shows.
            if (sheet.hasCategories)
                series.categories = ToSheetRange(sheet.categories);
            chart.series << series;
        }
        writer->AddChartSheet(chart);
    }
    writer->Save(fileName);
}

void VxChartWorkbook::Close()
{
    // Close frees the cells and sheets. m_closed makes later checked calls throw.
    m_cells.clear();
    m_sheets.clear();
    m_closed = true;
}

VxChartWindow *VxChartWorkbook::Show(QPointer<QWidget> &slot)
{
    CheckOpen();
    // A workbook without sheets, such as a default-constructed one, shows nothing and returns
    // null.
    if (m_sheets.isEmpty())
        return nullptr;
    // One snapshot of the effective cells serves all the charts.
    const Cells cells = EffectiveCells();
    QList<VxChartData> charts;
    for (const Sheet &sheet : std::as_const(m_sheets))
        charts << ChartDataOf(sheet, cells);
    return VxChartWindow::Open(charts, slot);
}

QList<VxCellRange> VxChartWorkbook::ParseRanges(const QString &text)
{
    // The pattern accepts A1-style addresses with optional '$', 1 to 3 letters and 1 to 7 digits,
    // either alone or as "first:last".
    static const QRegularExpression address(QStringLiteral(
        R"(^\$?([A-Za-z]{1,3})\$?([0-9]{1,7})(?::\$?([A-Za-z]{1,3})\$?([0-9]{1,7}))?$)"));
    const auto bad = [&] {
        return VxError(QStringLiteral("„%1“ ist kein gültiger Zellbereich der Tabelle.").arg(text));
    };
    QList<VxCellRange> ranges;
    // A text without ';' is one range. An empty part, such as the one after a trailing ';', fails
    // the pattern and throws.
    const QStringList parts = text.split(u';');
    for (const QString &part : parts) {
        const QRegularExpressionMatch m = address.match(part.trimmed());
        if (!m.hasMatch())
            throw bad();
        VxCellRange r;
        r.firstColumn = ColumnOfLetters(m.captured(1));
        r.firstRow = m.captured(2).toInt();
        // A single address is a range of one cell.
        r.lastColumn = m.captured(3).isEmpty() ? r.firstColumn : ColumnOfLetters(m.captured(3));
        r.lastRow = m.captured(4).isEmpty() ? r.firstRow : m.captured(4).toInt();
        // Reversed ends are swapped, so "C5:A2" becomes rows 2 to 5 and columns 1 to 3.
        if (r.firstRow > r.lastRow)
            std::swap(r.firstRow, r.lastRow);
        if (r.firstColumn > r.lastColumn)
            std::swap(r.firstColumn, r.lastColumn);
        // Row 0, a row above 1048576 or a column beyond XFD throws. Letters always give a column
        // of at least 1.
        if (r.firstRow < 1 || r.lastRow > MaxSheetRow || r.lastColumn > MaxSheetColumn)
            throw bad();
        ranges << r;
    }
    return ranges;
}
