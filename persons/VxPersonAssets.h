#pragma once

#include "Money.h"

class CDbTable;

// What the person record asks of the asset and contract kinds, which live in later modules
// (assets/, contracts/) and are created by registered class name. A kind's table class derives
// from CDbTable and from this interface; the person record reaches it by dynamic_cast and
// never includes the asset modules.
class VxPersonAsset
{
public:
    virtual ~VxPersonAsset();

    // Restricts the table to the person's contracts and reopens it; with includeBeneficiary
    // an insurance also finds the contracts of which the person is the beneficiary.
    virtual void OpenForPerson(int personId, bool includeBeneficiary) = 0;
    // The signed sum of the contracts' cash flows of the income or expense group
    // (VxEASonstGrpId) in the year; planMode leaves out unplanned payments (special
    // repayments of loans); currentRowOnly counts only the current row, else every loaded row.
    virtual Money GetLiquidityAmount(int year, int groupId, bool planMode, bool currentRowOnly) = 0;
    // The current value of the current row in the index currency at today; liabilities
    // negative, 0 when the contract has none.
    virtual Money GetCurrentValue() = 0;
};

// A loan account (an account of type 4): the loans booked on it.
class VxPersonLoanAccount
{
public:
    virtual ~VxPersonLoanAccount();

    // The loans of the current account row, a table object whose class is a VxPersonAsset;
    // owned by the account.
    virtual CDbTable *GetLoans() = 0;
};
