#pragma once

#include "persons/VxDomainSupport.h"
#include "table/CDbTable.h"

#include <QDate>

// The account types of VxPersKtoTypId.
namespace VxPersKtoTyp {
enum : int {
    Konto = 1,      // ordinary bank account of the person (person form)
    Depot = 2,      // securities depot
    Bankanlage = 3, // bank deposit account
    Kredit = 4,     // loan account
    Bausparen = 5,  // building-society account
};
}

// The accounts a person holds at a bank (table VxPersKto): the ordinary accounts of the person
// form and the accounts the account-based assets are booked on, told apart by the type. The
// bank column VxPersKtoBLZ holds the key of a VxBank row, not the bank code.
//
// The asset account classes derive from this class: they run its constructor and its new-row
// hook (key, "Fremdvertrag" off) and then set their own type; this class sets no type.
class VxPersKto : public CDbTable
{
public:
    explicit VxPersKto(QObject *parent = nullptr);

    // Replaces the table's non-fixed conditions by VxPersKtoTypId = type; reopens on request.
    void RestrictToType(int accountType, bool reopen);
    // The bank of the current account (table VxBank), created on first use; empty when the
    // account names no bank row.
    CDbTable *GetBank();

    int GetId() const;
    int GetPersonId() const;
    QString GetAccountNumber() const;
    QDate GetOpeningDate() const;
    bool GetThirdPartyFlag() const;
    QString GetIban() const;
    QString GetBic() const;
    void SetId(int id);
    // Also moves the account, with every contract booked on it, to another person.
    void SetPersonId(int personId);
    void SetTypeId(int typeId);
    void SetBankId(int bankId);
    void SetAccountNumber(const QString &number);
    void SetThirdPartyFlag(bool thirdParty);

    // Lists that show the accounts only (moving data between persons) switch off what an
    // account kind computes per row (a depot's totals). Default: nothing to switch.
    virtual void SetComputedColumns(bool on) {}

protected:
    void AfterInsertHook() override;
    // A deleted account's mappings to outside sources (imported depots) go with it.
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;
    void DoTransactionStarted() override;
    void DoTransactionCommited() override;
    void DoTransactionCanceled() override;

private:
    CDbTable *m_bank = nullptr; // owned as related table
    VxForeignKeyCleanup m_foreignKeys;
};

// Registers VxPersKto under its class name.
void RegisterPersKtoTableClasses();
