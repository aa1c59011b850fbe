/*
 * Writes a spreadsheet from a data grid. Visible columns that are bound to a field give the
 * captions in row 1. Each record of the grid's data set then fills one row from row 2, with the
 * cell kind chosen by the field type. The cursor is walked from first to last with controls
 * disabled and is put back afterwards. The file is saved even when the data set is closed or
 * empty, and then holds only the captions.
 */
#include "CDbGridSpreadsheet.h"

#include "CClientDataSet.h"
#include "CDbGrid.h"
#include "CField.h"
#include "CSpreadsheetWriter.h"
#include "VxCleanupGuard.h"

void ExportDbGridToSpreadsheet(const CDbGrid &grid, const QString &fileName)
{
    std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
    // Grid column numbers of the exported columns. A column's position in this list plus one is
    // its spreadsheet column: with grid column 1 hidden, grid columns 0, 2 and 4 land in
    // spreadsheet columns 1, 2 and 3.
    QList<int> columns;
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        if (grid.isColumnHidden(c) || grid.ColumnFieldName(c).isEmpty())
            continue;
        columns << c;
        writer->SetHeader(
            1, int(columns.size()),
            grid.GridModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    CClientDataSet *rows = grid.DataSet();
    if (rows && rows->Active() && !rows->IsEmpty()) {
        const CBookmark current = rows->GetBookmark();
        rows->DisableControls();
        // Controls come back in a guard of their own, even when the cursor's restore fails.
        const auto enableControls = MakeCleanupGuard([rows, current] { rows->EnableControls(); });
        // Declared after enableControls, so it runs first when the block is left: the cursor is
        // back on its record before controls are enabled again.
        const auto restore = MakeCleanupGuard([rows, current] {
            if (rows->BookmarkValid(current))
                rows->GotoBookmark(current);
        });
        int row = 1;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            ++row;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const CField *field = rows->FindField(grid.ColumnFieldName(columns[i]));
                // A field the data set lacks, or a Null value, leaves its cell empty.
                if (!field || field->IsNull())
                    continue;
                const CFieldType type = field->DataType();
                if (type == CFieldType::Date || type == CFieldType::DateTime ||
                    type == CFieldType::TimeStamp)
                    writer->SetDate(row, int(i) + 1, field->AsDateTime());
                else if (FieldTypes::isNumeric(type))
                    writer->SetNumber(row, int(i) + 1, field->AsFloat(),
                                      FieldTypes::isFixedPoint(type) ? QStringLiteral("#,##0.00")
                                                                     : QString());
                else
                    writer->SetText(row, int(i) + 1, field->DisplayText());
            }
        }
    }
    writer->Save(fileName);
}
