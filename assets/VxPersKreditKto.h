#pragma once

#include "assets/VxPersAssetKto.h"
#include "persons/VxPersonAssets.h"

class VxPersKredit;

// The loan accounts of persons: VxPersKto rows of type 4, each holding its loans. The account
// shows the current balance and the payment and interest sums of its loan; the person record
// sums the loans it finds through GetLoans.
class VxPersKreditKto : public VxPersAssetKto, public VxPersonLoanAccount
{
public:
    explicit VxPersKreditKto(QObject *parent = nullptr);

    // The loans of the current account: the master when the account was opened as detail of a
    // loan, else a related VxPersKredit created on first use.
    CDbTable *GetLoans() override;
    VxPersKredit *GetLoanTable();

    void RefreshTaxYears(int oldPersonId) override;

protected:
    void AfterInsertHook() override;
    void OnCalcFieldsHook() override;

private:
    VxPersKredit *m_loans = nullptr; // owned as related table
};
