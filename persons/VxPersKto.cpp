/*
 * Table object for the accounts of persons. The constructor selects all columns, and the insert
 * hook gives each new row the next key from the counter with the third-party flag off.
 * RestrictToType narrows the rows to one account type through a bound literal. Deletes and
 * transaction events are passed on to a VxForeignKeyCleanup member. BeforeDeleteHook hands it the
 * id of the row going away and AfterDeleteHook the table. Start and cancel make it forget what it
 * gathered, and commit reports it after the base commit.
 */
#include "persons/VxPersKto.h"

#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

using namespace PersonsSchema;

VxPersKto::VxPersKto(QObject *parent) : CDbTable(parent)
{
    SetTableName(PersKtoTable);
    SelectAllColumns();
}

void VxPersKto::RestrictToType(int accountType, bool reopen)
{
    // Clearing first makes repeated calls replace the type condition rather than stack another on
    // it.
    ClearConditions();
    CStmt &stmt = *Stmt();
    // The type column is added to the statement when it is missing, so the condition has a column
    // to refer to.
    if (!stmt.FindAttribute(PersKtoTypId))
        stmt.AddAttribute(PersKtoTypId, true)
            ->AddItem(StmtItemKind::Column, TableAlias(), PersKtoTypId);
    const QString value = QStringLiteral("Val_VxPersKtoTypId");
    stmt.SetMadeLiteral(value, accountType);
    stmt.AddCondition(PersKtoTypId, QStringLiteral("="), value);
    if (reopen)
        Reopen();
}

CDbTable *VxPersKto::GetBank()
{
    if (!m_bank)
        m_bank = AddRelatedTable(BankTable, BankId, PersKtoBLZ, BankTable);
    return m_bank;
}

int VxPersKto::GetId() const
{
    return FieldInt(*this, PersKtoId);
}

int VxPersKto::GetPersonId() const
{
    return FieldInt(*this, PersKtoPersId);
}

QString VxPersKto::GetAccountNumber() const
{
    return FieldText(*this, PersKtoNr);
}

QDate VxPersKto::GetOpeningDate() const
{
    return FieldDate(*this, PersKtoEroeffnung);
}

bool VxPersKto::GetThirdPartyFlag() const
{
    return FieldInt(*this, PersKtoFremd) != 0;
}

QString VxPersKto::GetIban() const
{
    return FieldText(*this, PersKtoIBAN);
}

QString VxPersKto::GetBic() const
{
    return FieldText(*this, PersKtoBIC);
}

void VxPersKto::SetId(int id)
{
    SetFieldByName(*this, PersKtoId, id);
}

void VxPersKto::SetPersonId(int personId)
{
    SetFieldByName(*this, PersKtoPersId, personId);
}

void VxPersKto::SetTypeId(int typeId)
{
    SetFieldByName(*this, PersKtoTypId, typeId);
}

void VxPersKto::SetBankId(int bankId)
{
    SetFieldByName(*this, PersKtoBLZ, bankId);
}

void VxPersKto::SetAccountNumber(const QString &number)
{
    SetFieldByName(*this, PersKtoNr, number);
}

void VxPersKto::SetThirdPartyFlag(bool thirdParty)
{
    // Stored as 1 or 0; GetThirdPartyFlag reads any non-zero value as set.
    SetFieldByName(*this, PersKtoFremd, thirdParty ? 1 : 0);
}

void VxPersKto::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetId(GetNextNumber(PersKtoTable, false));
    SetThirdPartyFlag(false);
}

void VxPersKto::BeforeDeleteHook()
{
    CDbTable::BeforeDeleteHook();
    m_foreignKeys.Deleting(GetId());
}

void VxPersKto::AfterDeleteHook()
{
    CDbTable::AfterDeleteHook();
    m_foreignKeys.Deleted(*this);
}

void VxPersKto::DoTransactionStarted()
{
    m_foreignKeys.Forget();
    CDbTable::DoTransactionStarted();
}

void VxPersKto::DoTransactionCommited()
{
    CDbTable::DoTransactionCommited();
    // Runs after the base class has finished its commit handling.
    m_foreignKeys.Committed(*this);
}

void VxPersKto::DoTransactionCanceled()
{
    m_foreignKeys.Forget();
    CDbTable::DoTransactionCanceled();
}

void RegisterPersKtoTableClasses()
{
    RegisterDbTableClass<VxPersKto>(PersKtoTable);
}
