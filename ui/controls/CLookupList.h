#pragma once

class CClientDataSet;
class QWidget;

// The rows of a drop-down list of master data (funds, securities, banks, currencies, ...) are
// read again from the database as the list opens, so that what was created since the form read
// them (in another form of the program, by another adviser) can be picked at once. Only a table
// object over its database table is read again, and only while it is browsed, outside a search
// and a transaction; it keeps the order it was sorted into, and its current row stays current
// while it is still there. A read that fails is shown over `parent` (after the list has opened)
// and leaves the list as the read left it. The lookup fields of `shownIn` that show values of
// the list look them up afresh.
void ReadLookupListAgain(CClientDataSet *list, QWidget *parent, CClientDataSet *shownIn);
