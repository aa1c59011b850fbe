#include "evaluations/forms/VxGridSpreadsheetExport.h"

#include "CGroupedGrid.h"
#include "CSpreadsheetWriter.h"
#include "persons/VxDomainSupport.h"

#include <QDateTime>

#include <memory>

namespace {

const QString FooterFallback = QStringLiteral("#,##0.00");

// A "%" in a spreadsheet's number format multiplies the cell by 100, where the grid's display
// format only appends the sign to the value as it stands (a share of 20.1342 shows as
// "20,1342 %"). A "%" between double quotes or after a backslash is a literal in both.
bool FormatShowsPercent(const QString &format)
{
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'\\' && !quoted)
            ++i;
        else if (c == u'%' && !quoted)
            return true;
    }
    return false;
}

// The value the cell holds for the spreadsheet to show what the grid shows with the format.
double SheetValue(double value, const QString &format)
{
    return FormatShowsPercent(format) ? value / 100.0 : value;
}

// A grid format in the spreadsheet's own notation. The grid reads a "," in front of the digits
// as "group the thousands" (",0.0000 %"); the spreadsheet wants the groups written out
// ("#,##0.0000 %"). A negative section that only repeats the positive one behind a minus is
// what the spreadsheet does by itself and is left out.
QString SheetFormat(const QString &format)
{
    QStringList sections = format.split(u';');
    for (QString &section : sections) {
        const qsizetype start = section.startsWith(u'-') ? 1 : 0;
        if (section.mid(start).startsWith(QLatin1String(",0")))
            section.replace(start, 1, QStringLiteral("#,##"));
    }
    if (sections.size() == 2 && sections[1] == u'-' + sections[0])
        sections.removeLast();
    return sections.join(u';');
}

QString NumberFormatOf(const CGroupedGrid &grid, int level, int column)
{
    const CGridColumn &c = grid.Level(level).columns[column];
    return SheetFormat(c.format.isEmpty() ? grid.FieldDisplayFormat(level, column) : c.format);
}

// A date, or a date with its time of day, as the grid holds it; invalid for anything else.
QDateTime SheetDate(const Variant &value)
{
    switch (Var::typeIdOf(value)) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return value.toDateTime();
    default:
        return QDateTime();
    }
}

} // namespace

void VxGridSpreadsheetExport::ExportGridToExcel(const CGroupedGrid *grid, const QString &fileName)
{
    if (!grid || grid->LevelCount() == 0 || !grid->Root()->HasChildren())
        return;
    m_germanXls = IsGermanXlsFormat();
    std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
    writer->SetGermanFormats(m_germanXls);
    const CGridNode &root = *grid->Root();
    bool masterView = false;
    for (int l = 0; l < grid->LevelCount(); ++l)
        masterView = masterView || grid->Level(l).master >= 0;
    if (masterView) {
        if (root.HasChildren()) {
            int row = 1;
            ExportMasterViewNode(*grid, root, row, 1, *writer);
        }
    } else if (root.HasChildren()) {
        ExportTreeList(*grid, *writer);
    }
    if (!writer->HasCells())
        return;
    writer->Save(fileName);
}

void VxGridSpreadsheetExport::WriteDataRow(const CGroupedGrid &grid, const CGridNode &node, int row,
                                           int column, CSpreadsheetWriter &writer)
{
    int c = column;
    for (int col : grid.VisibleColumns(node.level)) {
        const Variant value = grid.Value(node, col);
        const QString format = NumberFormatOf(grid, node.level, col);
        if (grid.IsNumberColumn(node.level, col) && !format.isEmpty() &&
            !Var::isNullOrEmpty(value) && Var::isNumeric(value)) {
            writer.SetNumber(row, c, SheetValue(Var::toDouble(value), format),
                             m_germanXls ? SpreadsheetFileFormat(format, true) : format);
        } else if (const QDateTime date = m_dateCells ? SheetDate(value) : QDateTime();
                   date.isValid()) {
            writer.SetDate(row, c, date);
        } else if (Var::isNumeric(value)) {
            // A number without a format of its own (a key, a year, a count) is still a
            // number: the spreadsheet adds and sorts it as one, in the general format.
            writer.SetNumber(row, c, Var::toDouble(value), QString());
        } else {
            writer.SetText(row, c, grid.DisplayText(node, col));
        }
        ++c;
    }
}

void VxGridSpreadsheetExport::WriteHeaderRow(const CGroupedGrid &grid, int level, int row,
                                             int column, CSpreadsheetWriter &writer)
{
    int c = column;
    for (int col : grid.VisibleColumns(level))
        writer.SetHeader(row, c++, grid.Level(level).columns[col].caption);
}

void VxGridSpreadsheetExport::WriteFooterRow(const CGroupedGrid &grid, const CGridNode &parent,
                                             int level, int row, int column,
                                             CSpreadsheetWriter &writer)
{
    int c = column;
    for (int col : grid.VisibleColumns(level)) {
        const CGridColumn &def = grid.Level(level).columns[col];
        if (def.footerSum) {
            const QString format =
                SheetFormat(def.footerFormat.isEmpty() ? FooterFallback : def.footerFormat);
            writer.SetNumber(row, c,
                             SheetValue(grid.Summary(parent, level, col).toDouble(), format),
                             m_germanXls ? SpreadsheetFileFormat(format, true) : format);
        }
        ++c;
    }
}

void VxGridSpreadsheetExport::ExportTreeList(const CGroupedGrid &grid, CSpreadsheetWriter &writer)
{
    int row = 1;
    const CGridNode &root = *grid.Root();
    for (size_t i = 0; i < root.children.size(); ++i) {
        const CGridNode &node = *root.children[i];
        ExportTreeListNode(grid, node, row, 1, i == 0, writer);
        // An empty row after a group parts it from the next; the rows of an ungrouped grid
        // follow each other as the grid shows them.
        if (node.HasChildren())
            ++row;
    }
    WriteFooterRow(grid, root, 0, row, 1, writer);
}

void VxGridSpreadsheetExport::ExportTreeListNode(const CGroupedGrid &grid, const CGridNode &node,
                                                 int &row, int column, bool header,
                                                 CSpreadsheetWriter &writer)
{
    if (node.HasChildren()) {
        if (!grid.VisibleColumns(node.level).isEmpty() ||
            !grid.Level(node.level).columns.isEmpty()) {
            writer.SetBoldText(row, column,
                               node.kind == CGridNodeKind::Group ? grid.GroupText(node)
                                                                 : grid.DisplayText(node, 0));
            ++row;
        }
        for (size_t j = 0; j < node.children.size(); ++j)
            ExportTreeListNode(grid, *node.children[j], row, column, j == 0, writer);
        return;
    }
    if (header) {
        WriteHeaderRow(grid, node.level, row, column, writer);
        ++row;
    }
    WriteDataRow(grid, node, row, column, writer);
    ++row;
}

void VxGridSpreadsheetExport::ExportMasterViewNode(const CGroupedGrid &grid,
                                                   const CGridNode &parent, int &row, int column,
                                                   CSpreadsheetWriter &writer)
{
    bool newHeader = true;
    for (const auto &child : parent.children) {
        switch (child->kind) {
        case CGridNodeKind::Data:
            if (newHeader) {
                if (parent.kind == CGridNodeKind::Group) {
                    // Directly under the group's text.
                    WriteHeaderRow(grid, child->level, row - 1, column, writer);
                } else {
                    WriteHeaderRow(grid, child->level, row, column, writer);
                    ++row;
                }
                newHeader = false;
            }
            WriteDataRow(grid, *child, row, column, writer);
            ++row;
            break;
        case CGridNodeKind::Group:
            writer.SetBoldText(row, column, grid.GroupText(*child));
            ++row;
            newHeader = true;
            break;
        case CGridNodeKind::Level:
            writer.SetCaption(row, column, grid.Level(child->level).caption);
            ++row;
            newHeader = true;
            break;
        case CGridNodeKind::Root:
            break;
        }
        if (child->HasChildren()) {
            ++row;
            ExportMasterViewNode(grid, *child, row, column, writer);
            newHeader = true;
        }
    }
    if (!parent.children.empty()) {
        const CGridNode &first = *parent.children.front();
        if (first.kind == CGridNodeKind::Data && grid.Level(first.level).footer) {
            WriteFooterRow(grid, parent, first.level, row, column, writer);
            ++row;
        }
    }
}
