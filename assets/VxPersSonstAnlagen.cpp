/*
 * Implements a person's other assets on the asset base. The table's query is narrowed to one
 * person through a condition on the person column with a named literal. The kind is a related
 * table, refreshed each time it is fetched, so it follows the current asset row. New rows take
 * their id from the number counter. Both cash-flow queries return the emptied list for any years.
 */
#include "assets/VxPersSonstAnlagen.h"

#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersFreistellungen.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

using namespace OtherAssetsSchema;

VxPersSonstAnlage::VxPersSonstAnlage(QObject *parent) : VxPersAssetBasis(parent)
{
    SetTableName(AnlTable);
    SelectAllColumns();
}

CDbTable *VxPersSonstAnlage::GetKind()
{
    if (!m_kind) {
        m_kind = AddRelatedTable(ArtTable, ArtId, AnlArt, ArtTable);
        m_kind->SelectAllColumns();
    }
    // The refresh runs on every call, not only on creation, so the kind row matches the asset row
    // that is current now.
    RefreshDetail(m_kind);
    return m_kind;
}

int VxPersSonstAnlage::GetId() const
{
    return FieldInt(*this, AnlId);
}

Money VxPersSonstAnlage::GetValue() const
{
    return FieldMoney(*this, AnlWert);
}

void VxPersSonstAnlage::SetId(int id)
{
    SetFieldByName(*this, AnlId, id);
}

void VxPersSonstAnlage::SetPersonId(int personId)
{
    SetFieldByName(*this, AnlPersId, personId);
}

void VxPersSonstAnlage::OpenForPerson(int personId, bool includeBeneficiary)
{
    // Closing and clearing the conditions first keeps a previous person's condition from adding to
    // the new one.
    Close();
    ClearConditions();
    CStmt &stmt = *Stmt();
    // The person column is added to the statement only once. Later calls reuse the attribute and
    // rebind its literal.
    if (!stmt.FindAttribute(AnlPersId))
        stmt.AddAttribute(AnlPersId, true)->AddItem(StmtItemKind::Column, TableAlias(), AnlPersId);
    const QString value = QStringLiteral("Val_VxPersSonstAnlPersId");
    stmt.SetMadeLiteral(value, personId);
    stmt.AddCondition(AnlPersId, QStringLiteral("="), value);
    Reopen();
    // The base class is called only after the table has been reopened for the person.
    VxPersAssetBasis::OpenForPerson(personId, includeBeneficiary);
}

int VxPersSonstAnlage::GetAssetType(bool &countsAsAsset)
{
    countsAsAsset = true;
    return AssetType;
}

int VxPersSonstAnlage::GetRiskClass()
{
    return FieldInt(*this, AnlRisikoklasse);
}

QString VxPersSonstAnlage::GetIdFieldName()
{
    return AnlId;
}

QString VxPersSonstAnlage::GetPersonFieldName()
{
    return AnlPersId;
}

QString VxPersSonstAnlage::GetDescription()
{
    return FieldText(*this, AnlBez);
}

QString VxPersSonstAnlage::GetKindText()
{
    // A closed or empty table returns an empty text before GetKind, so no related table is created
    // for it.
    if (!Active() || IsEmpty())
        return QString();
    CDbTable *kind = GetKind();
    return kind->IsEmpty() ? QString() : FieldText(*kind, ArtBez);
}

VxPersAssetsLQ *VxPersSonstAnlage::GetSavingsCashFlows(int fromYear, int toYear,
                                                       bool currentRowOnly)
{
    return EmptiedCashFlowList();
}

VxPersAssetsLQ *VxPersSonstAnlage::GetPayoutCashFlows(int fromYear, int toYear)
{
    return EmptiedCashFlowList();
}

void VxPersSonstAnlage::AfterInsertHook()
{
    VxPersAssetBasis::AfterInsertHook();
    // The id is drawn from the counter after the base class's insert hook has run.
    SetId(GetNextNumber(AnlTable, false));
}

void RegisterOtherAssetTableClasses()
{
    RegisterDbTableClass<VxPersSonstAnlage>(AnlTable);
    RegisterDbTableClass<VxPersFreistellung>(FsTable);
}
