#pragma once

#include <QString>

class CGroupedGrid;
class CSpreadsheetWriter;
struct CGridNode;

// The spreadsheet export of a result grid: one level as a tree list, with detail levels as a
// master view, number cells with their formats in the notation PrmXlsFormatDeutsch chooses.
// The evaluation forms inherit it; other forms with a result grid (the query result) use an
// object of their own.
class VxGridSpreadsheetExport
{
public:
    virtual ~VxGridSpreadsheetExport() = default;

    // Exports the grid into the file (one level: as a tree list, with detail levels: as a
    // master view). Nothing written: no file. Raises VxError when the file cannot be written.
    void ExportGridToExcel(const CGroupedGrid *grid, const QString &fileName);
    bool GermanXlsFormat() const { return m_germanXls; }
    // Dates and times of day as date cells the spreadsheet sorts by date; off: as the grid
    // shows them, in text cells (the evaluations' sheets).
    void SetDateCells(bool on) { m_dateCells = on; }
    void SetGermanXlsFormat(bool on) { m_germanXls = on; }
    // The steps of the export (rows and columns from 1).
    void ExportTreeList(const CGroupedGrid &grid, CSpreadsheetWriter &writer);
    void ExportTreeListNode(const CGroupedGrid &grid, const CGridNode &node, int &row, int column,
                            bool header, CSpreadsheetWriter &writer);
    void ExportMasterViewNode(const CGroupedGrid &grid, const CGridNode &parent, int &row,
                              int column, CSpreadsheetWriter &writer);

private:
    void WriteDataRow(const CGroupedGrid &grid, const CGridNode &node, int row, int column,
                      CSpreadsheetWriter &writer);
    void WriteHeaderRow(const CGroupedGrid &grid, int level, int row, int column,
                        CSpreadsheetWriter &writer);
    void WriteFooterRow(const CGroupedGrid &grid, const CGridNode &parent, int level, int row,
                        int column, CSpreadsheetWriter &writer);

    bool m_germanXls = false;
    bool m_dateCells = false;
};
