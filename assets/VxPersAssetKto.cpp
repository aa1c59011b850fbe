/*
 * Implements the account base: the shared operations answer from the account's own columns or from
 * its bank, and the post, delete and archive hooks make the assets on the account mark their
 * income-tax years. BeforePostHook records the dataset state so that AfterPostHook can tell an
 * edit from an insert. After an edit that changed the owner column, the years of the previous
 * owner are refreshed and then those of the current one. RefreshAssetTaxYears sets the asset
 * table's old person id around its RefreshTaxYears, and MarkTaxYears uses that id in place of the
 * person.
 */
#include "assets/VxPersAssetKto.h"

#include "VxCleanupGuard.h"
#include "assets/VxPersAssetBasis.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtCondition.h"
#include "table/DbTextUtils.h"

using namespace PersonsSchema;

VxPersAssetKto::VxPersAssetKto(QObject *parent) : VxPersKto(parent) {}

void VxPersAssetKto::KeepToAccountType(int accountType)
{
    using namespace PersonsSchema;
    CStmt &stmt = *Stmt();
    // The type column is added only when the statement lacks it, so a second call keeps a single
    // attribute.
    if (!stmt.FindAttribute(PersKtoTypId))
        stmt.AddAttribute(PersKtoTypId, true)
            ->AddItem(StmtItemKind::Column, TableAlias(), PersKtoTypId);
    const QString value = QStringLiteral("Val_VxPersKtoTypId");
    // The type travels as the named literal that the condition refers to, so it is set before the
    // condition is added.
    stmt.SetLiteral(value, accountType);
    stmt.AddCondition(PersKtoTypId, QStringLiteral("="), value, StmtCondKind::Compare, true);
}

QString VxPersAssetKto::GetIdFieldName()
{
    return PersKtoId;
}

QString VxPersAssetKto::GetPersonFieldName()
{
    return PersKtoPersId;
}

QString VxPersAssetKto::GetAccountNumber()
{
    return VxPersKto::GetAccountNumber();
}

QString VxPersAssetKto::GetBankName()
{
    CDbTable *bank = GetBank();
    // A missing bank table, a closed one or one without a row gives an empty name instead of a
    // field read.
    if (!bank || !bank->Active() || bank->IsEmpty())
        return QString();
    return FieldText(*bank, BankBez);
}

QDate VxPersAssetKto::GetOpeningDate()
{
    return VxPersKto::GetOpeningDate();
}

QString VxPersAssetKto::GetThirdPartyText()
{
    if (!Active() || IsEmpty())
        return QString();
    return GetYesNoText(FieldByName(PersKtoFremd).Value());
}

int VxPersAssetKto::GetPersonId()
{
    const QString column = GetPersonFieldName();
    return FindField(column) ? FieldInt(*this, column) : 0;
}

void VxPersAssetKto::RefreshAssetTaxYears(VxPersAssetBasis &assets, int oldPersonId)
{
    assets.SetOldPersonId(oldPersonId);
    // The guard puts the old person id back to 0 when the scope ends, also when RefreshTaxYears
    // throws, so no later MarkTaxYears is redirected to this owner.
    auto reset = MakeCleanupGuard([&assets] { assets.SetOldPersonId(0); });
    assets.RefreshTaxYears();
}

void VxPersAssetKto::BeforePostHook()
{
    VxPersKto::BeforePostHook();
    m_stateBeforePost = State();
}

void VxPersAssetKto::AfterPostHook()
{
    VxPersKto::AfterPostHook();
    const QString column = GetPersonFieldName();
    // Only an edit has old field values to compare; an insert has no previous owner.
    if (m_stateBeforePost == CDataSetState::Edit && FindField(column)) {
        const Variant now = FieldByName(column).Value();
        const Variant before = GetOldFieldValue(column);
        const bool nowNull = Var::isNullOrEmpty(now);
        const bool beforeNull = Var::isNullOrEmpty(before);
        // Null and empty count alike. Example: 12 to 15 marks the years of 12, then those of 15;
        // null to 15 calls twice with 0, both for the current owner 15; 12 to null marks 12, then
        // the current owner, which is none.
        if (nowNull != beforeNull || (!nowNull && Var::toInt64(now) != Var::toInt64(before))) {
            RefreshTaxYears(beforeNull ? 0 : int(Var::toInt64(before)));
            RefreshTaxYears(0);
        }
    }
    // Overwritten with the state after the post, so this post's Edit is not seen by a later
    // AfterPostHook.
    m_stateBeforePost = State();
}

void VxPersAssetKto::BeforeDeleteHook()
{
    VxPersKto::BeforeDeleteHook();
    // Marked before the delete, while the account row and its owner can still be read.
    RefreshTaxYears(0);
}

void VxPersAssetKto::DoBeforeArchivChange()
{
    VxPersKto::DoBeforeArchivChange();
    RefreshTaxYears(0);
}
