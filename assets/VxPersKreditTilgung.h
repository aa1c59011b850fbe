#pragma once

#include "table/CDbTable.h"

class VxPersKredit;

// The repayment vehicles of a loan (table VxPersKreditTilgung): other contracts of the person
// from which the loan is to be repaid, named by asset type and the contract's key. The
// calculated columns show the contract through its kind's asset class: description, number,
// current value and invested amount in the loan currency, begin and end.
class VxPersKreditTilgung : public CDbTable
{
public:
    explicit VxPersKreditTilgung(QObject *parent = nullptr);

    // The loan: the master when the vehicles are a detail of a VxPersKredit, else a related
    // VxPersKredit created on first use.
    VxPersKredit *GetLoan();

protected:
    void AfterInsertHook() override;
    void OnCalcFieldsHook() override;

private:
    VxPersKredit *m_relatedLoan = nullptr; // owned as related table
};
