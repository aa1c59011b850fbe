#pragma once

#include "CClientDataSet.h"

#include <QList>
#include <QPointer>

#include <utility>
#include <vector>

class CDbTable;

// Reopens the table, but a reading that fails (a lost session, a server away) leaves the rows
// of before where they were, with the cursor, and raises the failure: a list the user sees does
// not turn empty with its commands grey until it is read again. A table that is closed or
// being edited is simply reopened.
void ReopenKeepingRows(CDbTable &table);

// The rows of tables as they are now, for a reading of them that may fail: RestoreClosed puts
// them back into every one of the tables that the failed reading left closed, without a
// statement (the fields of the last reading; a calculated field that needs the server stays
// empty until it is back).
class CKeptRows
{
public:
    explicit CKeptRows(const QList<CDbTable *> &tables);
    void RestoreClosed() const noexcept;

private:
    std::vector<std::pair<QPointer<CDbTable>, CDataSetRows>> m_rows;
};
