#include "assets/VxPersKreditKto.h"

#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxPersKto.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "sql/CStmtCondition.h"

using namespace LoansSchema;

VxPersKreditKto::VxPersKreditKto(QObject *parent) : VxPersAssetKto(parent)
{
    KeepToAccountType(VxPersKtoTyp::Kredit);
    AddCalcColumn(KreditAktStand, CFieldType::Bcd, 18, 2);
    AddCalcColumn(KreditSumZhlg, CFieldType::Bcd, 18, 2);
    AddCalcColumn(KreditSumZins, CFieldType::Bcd, 18, 2);
}

CDbTable *VxPersKreditKto::GetLoans()
{
    return GetLoanTable();
}

VxPersKredit *VxPersKreditKto::GetLoanTable()
{
    if (CDbTableRelation *relation = MasterRelation())
        if (auto *loans = dynamic_cast<VxPersKredit *>(relation->Master))
            return loans;
    if (!m_loans)
        m_loans = static_cast<VxPersKredit *>(
            AddRelatedTable(KreditTable, KreditKtoId, PersonsSchema::PersKtoId, KreditTable));
    RefreshDetail(m_loans);
    return m_loans;
}

void VxPersKreditKto::RefreshTaxYears(int oldPersonId)
{
    RefreshAssetTaxYears(*GetLoanTable(), oldPersonId);
}

void VxPersKreditKto::AfterInsertHook()
{
    VxPersAssetKto::AfterInsertHook();
    SetTypeId(VxPersKtoTyp::Kredit);
}

// The values of the account's loan (its first one), read by key: the row being calculated
// need not be the current one. Without a schedule row on or before today the balance is the
// loan's amount, as the asset overview counts it.
void VxPersKreditKto::OnCalcFieldsHook()
{
    VxPersAssetKto::OnCalcFieldsHook();
    const int loanId = FirstLoanOfAccount(FieldInt(*this, PersonsSchema::PersKtoId));
    if (loanId <= 0)
        return;
    const LoanScheduleValues values = ReadLoanScheduleValues(loanId);
    FieldByName(KreditAktStand).SetValue(Var::fromMoney(ShownLoanBalance(loanId, values)));
    FieldByName(KreditSumZhlg).SetValue(Var::fromMoney(values.paymentSum));
    FieldByName(KreditSumZins).SetValue(Var::fromMoney(values.interestSum));
}
