/*
 * Keeps per-person VxPersFreistellung rows, each naming either a bank or an insurance company by
 * its type, and shows that institute's name in the calculated column FsInstBez. OnCalcFieldsHook
 * picks the table by type and reads the name through instituteName. instituteName remembers the
 * last key it found for each institute kind and otherwise runs one prepared SELECT. Changing the
 * type or either key recalculates the name, and posting clears the key of the kind the type does
 * not use. New rows get a counter key and the bank type.
 */
#include "assets/VxPersFreistellungen.h"

#include "assets/OtherAssetsSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

#include <QSqlQuery>

using namespace OtherAssetsSchema;

VxPersFreistellung::VxPersFreistellung(QObject *parent) : CDbTable(parent)
{
    SetTableName(FsTable);
    // Declared before the columns are read: the fields of the table opened empty by reading
    // them carry it too.
    AddCalcColumn(FsInstBez, CFieldType::Text, 70);
    SelectAllColumns();
}

CDbTable *VxPersFreistellung::GetBank()
{
    using namespace PersonsSchema;
    if (!m_bank) {
        // The bank row is related through FsBLZ.
        m_bank = AddRelatedTable(BankTable, BankId, FsBLZ, BankTable);
        m_bank->SelectAllColumns();
    }
    // Refreshed on every call, so the related row follows the current row's key even after that
    // key changes.
    RefreshDetail(m_bank);
    return m_bank;
}

CDbTable *VxPersFreistellung::GetCompany()
{
    if (!m_company) {
        m_company = AddRelatedTable(VersGesTable, VersGesId, FsVersGesId, VersGesTable);
        m_company->SelectAllColumns();
    }
    RefreshDetail(m_company);
    return m_company;
}

int VxPersFreistellung::GetId() const
{
    return FieldInt(*this, FsId);
}

int VxPersFreistellung::GetBankCode() const
{
    return FieldInt(*this, FsBLZ);
}

int VxPersFreistellung::GetInstituteId() const
{
    return FieldInt(*this, FsVersGesId);
}

int VxPersFreistellung::GetType() const
{
    return FieldInt(*this, FsTyp);
}

void VxPersFreistellung::SetId(int id)
{
    SetFieldByName(*this, FsId, id);
}

void VxPersFreistellung::SetPersonId(int personId)
{
    SetFieldByName(*this, FsPersId, personId);
}

void VxPersFreistellung::SetBankCode(int bankId)
{
    SetFieldByName(*this, FsBLZ, bankId);
}

void VxPersFreistellung::SetInstituteId(int companyId)
{
    SetFieldByName(*this, FsVersGesId, companyId);
}

void VxPersFreistellung::SetType(int type)
{
    SetFieldByName(*this, FsTyp, type);
}

void VxPersFreistellung::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    // A fresh key from the counter; new rows start as bank type.
    SetId(GetNextNumber(FsTable, false));
    SetType(TypeBank);
}

void VxPersFreistellung::BeforePostHook()
{
    CDbTable::BeforePostHook();
    // Only the institute of the order's type is kept.
    const QString other = GetType() == TypeInsurer ? FsBLZ : FsVersGesId;
    CField &field = FieldByName(other);
    if (!field.IsNull())
        field.SetValue(Var::null());
}

void VxPersFreistellung::FieldChangedHook(CField &field)
{
    CDbTable::FieldChangedHook(field);
    const QString name = field.FieldName();
    // The shown name depends on these three columns, so a change to any of them recalculates it.
    for (const QString &column : {FsTyp, FsBLZ, FsVersGesId}) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            RecalcFields();
            return;
        }
    }
}

QString VxPersFreistellung::instituteName(NameLookup &lookup, const QString &tableName,
                                          const QString &keyColumn, int key,
                                          const QString &nameColumn)
{
    // A key of zero or below gives an empty name without a query.
    if (key <= 0)
        return QString();
    // The last key found for this institute kind is answered from the cache. Rows of one institute
    // in a row therefore cost one query.
    if (lookup.key == key)
        return lookup.name;
    QString name;
    bool found = false;
    // SELECT <name> FROM <table> WHERE <key> = argument 0, prepared once per connection.
    VxPreparedRead::Run(
        QStringLiteral("VxPersFreistellung.") + tableName,
        [&] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(tableName, tableName);
            stmt->AddAttribute(nameColumn)->AddItem(StmtItemKind::Column, tableName, nameColumn);
            stmt->AddAttribute(keyColumn, true)
                ->AddItem(StmtItemKind::Column, tableName, keyColumn);
            // The key is bound as argument 0, so one prepared statement per table name serves
            // every key.
            stmt->SetLiteral(QStringLiteral("Val_") + keyColumn, VxPreparedRead::Arg(0));
            stmt->AddCondition(keyColumn, QStringLiteral("="), QStringLiteral("Val_") + keyColumn);
            return stmt;
        },
        {key},
        [&](const QSqlQuery &row) {
            found = true;
            name = row.value(0).toString();
        });
    // A miss resets the cached key to 0, so the same key is queried again next time. The name is
    // empty in that case.
    lookup.key = found ? key : 0;
    lookup.name = name;
    return name;
}

void VxPersFreistellung::OnCalcFieldsHook()
{
    CDbTable::OnCalcFieldsHook();
    QString name;
    // Any other type leaves the name empty.
    switch (GetType()) {
    case TypeBank:
        name = instituteName(m_bankName, PersonsSchema::BankTable, PersonsSchema::BankId,
                             GetBankCode(), PersonsSchema::BankBez);
        break;
    case TypeInsurer:
        name = instituteName(m_companyName, VersGesTable, VersGesId, GetInstituteId(), VersGesBez);
        break;
    default:
        break;
    }
    // Stored as a string even when empty, not as Null.
    FieldByName(FsInstBez).SetValue(name);
}
