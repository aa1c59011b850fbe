/*
 * Table class of the user-defined menu. It reads every column sorted by entry name. While a row is
 * edited or inserted, it keeps the host in step with the all-computers flag: flag 1 clears the
 * host, any other value or null sets the local host name. It refuses to post an entry for all
 * computers unless the user has write right on the menu form.
 */
#include "users/VxBenutzerMenue.h"

#include "VxError.h"
#include "app/CAuthRights.h"
#include "support/AppFolders.h"
#include "users/UserMenuSchema.h"

using namespace UserMenuSchema;

VxBenutzerMenue::VxBenutzerMenue(QObject *parent) : CDbTable(parent)
{
    InitForTable(MenuTable, true, true);
    SelectAllColumns(true);
    Stmt()->AddSort(MenuBez);
}

bool VxBenutzerMenue::MayDefineForAllComputers()
{
    return CurrentRights().GetAuthRight(FormClass).CanWrite();
}

void VxBenutzerMenue::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    if (State() != CDataSetState::Edit && State() != CDataSetState::Insert)
        return;
    if (field.FieldName().compare(MenuIstAllg, Qt::CaseInsensitive) != 0)
        return;
    CField &host = FieldByName(MenuHost);
    if (!field.IsNull() && field.AsInteger() == 1)
        host.SetValue(Var::null());
    else
        host.SetValue(GetLocalHostName());
}

void VxBenutzerMenue::BeforePostHook()
{
    CDbTable::BeforePostHook();
    const CField &all = FieldByName(MenuIstAllg);
    // A null host counts as an entry for all computers even when the flag is 0.
    const bool forAll = (!all.IsNull() && all.AsInteger() == 1) || FieldByName(MenuHost).IsNull();
    if (forAll && !MayDefineForAllComputers())
        throw VxError(AllComputersNeedsWriteRight);
}
