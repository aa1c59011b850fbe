/*
 * Reopens the lookup table, sorts it again in memory and seeks its former current row by primary
 * key, all inside a guarded call; then every lookup field of the showing data set that reads from
 * this list refreshes.
 */
#include "CLookupList.h"

#include "ErrorBoundary.h"
#include "table/CDbTable.h"

void ReadLookupListAgain(CClientDataSet *list, QWidget *parent, CClientDataSet *shownIn)
{
    auto *table = qobject_cast<CDbTable *>(list);
    if (!table || !table->Active() || table->TableName().isEmpty() ||
        table->State() != CDataSetState::Browse || table->QueryMode() || table->InTransaction() ||
        table->InternalUpdate())
        return;
    // The key names are joined by ";" as Locate takes them; the values are read before the reopen
    // so that the row can be found again afterwards.
    const QString keyNames = table->PrimaryKeys().join(u';');
    QVariantList key;
    if (!keyNames.isEmpty() && !table->IsEmpty())
        for (const QString &name : table->PrimaryKeys())
            key << table->FieldByName(name).Value();
    RunGuarded(
        parent,
        [table, &keyNames, &key] {
            table->Reopen();
            // A list sorted in memory (persons by their calculated name) comes back in the
            // server's order.
            table->SortAgainInMemory();
            if (!key.isEmpty() && !table->IsEmpty())
                table->Locate(keyNames, key.size() == 1 ? key.first() : Variant(key));
        },
        ErrorDisplay::Deferred);
    if (!shownIn)
        return;
    for (int i = 0; i < shownIn->FieldCount(); ++i)
        if (CField *field = shownIn->Field(i);
            field->IsLookup() && field->Def().lookupDataSet.data() == list)
            field->RefreshLookupList();
}
