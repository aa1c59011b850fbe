/*
 * Lists the contracts from which a loan is to be repaid and fills calculated columns that describe
 * each one. Each row names a contract by its kind id and its key. OnCalcFieldsHook resolves the
 * kind's name and creates that kind's asset class. It then narrows the asset's statement to the
 * contract's key, reopens it, and copies the description, number, current value and invested
 * amount (converted into the loan currency), and the begin and end dates. New rows get their key
 * from the number counter.
 */
#include "assets/VxPersKreditTilgung.h"

#include "Clock.h"
#include "assets/LoansSchema.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersKredit.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "table/CNumberCounter.h"

using namespace LoansSchema;

VxPersKreditTilgung::VxPersKreditTilgung(QObject *parent) : CDbTable(parent)
{
    SetTableName(TilgungTable);
    SelectAllColumns();
    AddCalcColumn(TilgBetArtBez, CFieldType::Text, 50);
    AddCalcColumn(TilgAnlageBez, CFieldType::Text, 170);
    AddCalcColumn(TilgAnlageNr, CFieldType::Text, 30);
    AddCalcColumn(TilgAnlageStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(TilgAnlageEinz, CFieldType::Bcd, 18, 2);
    AddCalcColumn(TilgAnlageBeginn, CFieldType::Date);
    AddCalcColumn(TilgAnlageEnde, CFieldType::Date);
}

// The master loan when these rows are its detail; otherwise a related loan table, added once and
// refreshed for the current row on every call.
VxPersKredit *VxPersKreditTilgung::GetLoan()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *loan = dynamic_cast<VxPersKredit *>(relation->Master))
            return loan;
    if (!m_relatedLoan)
        m_relatedLoan = static_cast<VxPersKredit *>(
            AddRelatedTable(KreditTable, KreditId, TilgKrId, KreditTable));
    RefreshDetail(m_relatedLoan);
    return m_relatedLoan;
}

void VxPersKreditTilgung::AfterInsertHook()
{
    CDbTable::AfterInsertHook();
    SetFieldByName(*this, TilgId, GetNextNumber(TilgungTable, false));
}

void VxPersKreditTilgung::OnCalcFieldsHook()
{
    CDbTable::OnCalcFieldsHook();
    const int kindId = FieldInt(*this, TilgBetArtId);
    const QString kindName = kindId > 0 ? GetContractKindName(kindId) : QString();
    // Without a kind id or a kind name, no calculated column is set.
    if (kindName.isEmpty())
        return;
    FieldByName(TilgBetArtBez).SetValue(kindName);
    const int contractId = FieldInt(*this, TilgAnlageId);
    if (contractId <= 0)
        return;
    // A kind without an asset class leaves the contract columns empty.
    VxAssetKind kind = CreateAssetKindByTypeId(kindId);
    if (!kind.asset)
        return;
    VxPersAssetBasis &asset = *kind.asset;
    const QString idField = asset.GetIdFieldName();
    CStmt &stmt = *asset.Stmt();
    // The key column is added to the statement once, then compared with a literal that holds the
    // contract key.
    if (!stmt.FindAttribute(idField))
        stmt.AddAttribute(idField, true)
            ->AddItem(StmtItemKind::Column, asset.TableAlias(), idField);
    const QString value = QStringLiteral("Val_") + idField;
    stmt.SetLiteral(value, contractId);
    stmt.AddCondition(idField, QStringLiteral("="), value);
    asset.Reopen();
    // A contract that is not found leaves only the kind name set.
    if (asset.RecordCount() == 0)
        return;
    FieldByName(TilgAnlageBez).SetValue(asset.GetDescription());
    FieldByName(TilgAnlageNr).SetValue(asset.GetContractNumber());
    const QDate today = Clock::Today();
    VxPersKredit *loan = GetLoan();
    // The asset's amounts from the index currency into the loan currency at today; none when
    // not above 0.
    const auto inLoanCurrency = [&](Money amount) -> Variant {
        // A value of 0 or below shows as empty. Without an active currency that has rows, the
        // index-currency amount is shown unconverted.
        if (!(amount > Money()))
            return Var::null();
        VxWhrg *currency = loan ? loan->GetCurrency() : nullptr;
        if (currency && currency->Active() && currency->RecordCount() > 0)
            amount = currency->FromIndexCurrency(today, amount);
        return Var::fromMoney(amount);
    };
    FieldByName(TilgAnlageStand).SetValue(inLoanCurrency(asset.GetCurrentValue()));
    FieldByName(TilgAnlageEinz).SetValue(inLoanCurrency(asset.GetInvestedAmount()));
    const QDate begin = asset.GetBeginDate();
    const QDate end = asset.GetEndDate();
    // Invalid dates show as empty.
    FieldByName(TilgAnlageBeginn).SetValue(begin.isValid() ? Variant(begin) : Var::null());
    FieldByName(TilgAnlageEnde).SetValue(end.isValid() ? Variant(end) : Var::null());
}
