/*
 * Binds the collateral table with all its columns and gives each inserted row its key from the
 * table's number counter, after the base hook.
 */
#include "assets/VxPersKreditSicherheit.h"

#include "assets/LoansSchema.h"
#include "persons/VxFieldAccess.h"
#include "table/CNumberCounter.h"

using namespace LoansSchema;

VxPersKreditSicherheit::VxPersKreditSicherheit(QObject *parent) : CDbTable(parent)
{
    SetTableName(SicherheitTable);
    SelectAllColumns();
}

void VxPersKreditSicherheit::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetFieldByName(*this, SichId, GetNextNumber(SicherheitTable, false));
}
