#pragma once

#include "persons/VxPersKto.h"

#include <QDate>
#include <QString>

class VxPersAssetBasis;

// The accounts the account-based assets are booked on (loans, securities depots, bank
// deposits, building-society contracts keep their owner on an account of the person, table
// VxPersKto). Each account class derives from this one and names the asset table on it; the
// asset classes ask their account the operations below instead of their own columns.
//
// When an account changes its owner (VxPersKtoPersId), is deleted, archived or restored, the
// assets on it mark their income-tax years: after an owner change first those of the previous
// owner, then those of the new one.
class VxPersAssetKto : public VxPersKto
{
public:
    explicit VxPersAssetKto(QObject *parent = nullptr);

    // ---- the interface, in slot order ----

    // 1. Lets the assets on the account mark their income-tax years: for the previous owner
    //    oldPersonId, or with 0 for the account's current owner. Account classes call
    //    RefreshAssetTaxYears with their asset table. Default: nothing.
    virtual void RefreshTaxYears(int oldPersonId) {}
    // 2. "VxPersKtoId".
    virtual QString GetIdFieldName();
    // 3. "VxPersKtoPersId".
    virtual QString GetPersonFieldName();
    // 4. The account number (VxPersKtoNr).
    virtual QString GetAccountNumber();
    // 5. The name of the account's bank (VxBankBez of the VxBank row VxPersKtoBLZ names);
    //    empty without one.
    virtual QString GetBankName();
    // 6. The opening date (VxPersKtoEroeffnung); null when none.
    virtual QDate GetOpeningDate();
    // 7. The yes/no text of the foreign-contract flag (VxPersKtoFremd); empty when the table
    //    has no row.
    virtual QString GetThirdPartyText();
    // 8. The owner: the integer value of the column GetPersonFieldName() names when the table
    //    has it, else 0.
    virtual int GetPersonId();

    // Whether the table holds the account row its asset reads: a stored row, or the row being
    // inserted or edited. A new account is not counted among the rows while it is inserted,
    // yet the asset on it is posted before it: the first account of a person is there only as
    // the row being entered.
    bool HasAccountRow() const { return Active() && (RecordCount() > 0 || IsEditing()); }

protected:
    // Keeps the table to the accounts of the kind: a fixed condition VxPersKtoTypId = type that
    // stays when the user's conditions are cleared.
    void KeepToAccountType(int accountType);
    // Runs the asset table's RefreshTaxYears with its old person id set to oldPersonId, and
    // resets it to 0 afterwards, also when the call fails.
    static void RefreshAssetTaxYears(VxPersAssetBasis &assets, int oldPersonId);

    void BeforePostHook() override;
    void AfterPostHook() override;
    void BeforeDeleteHook() override;
    void DoBeforeArchivChange() override;

private:
    CDataSetState m_stateBeforePost = CDataSetState::Browse;
};
