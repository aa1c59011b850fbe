#pragma once

#include <QString>

class CDbGrid;

// The spreadsheet export of a data grid: a real .xlsx file (CSpreadsheetWriter) with the
// captions of the columns the grid shows on a grey row, then one row per record of its data set
// in the order listed, each cell as the grid shows it (numbers as numbers). The data set's
// current record stays current. Raises VxError when the file cannot be written.
void ExportDbGridToSpreadsheet(const CDbGrid &grid, const QString &fileName);
