#pragma once

#include "table/CDbTable.h"

#include <memory>

// A person's addresses (table VxPersAdr), of which at most one is the person's standard
// address. A new address draws its key, is no standard address and takes the kind the
// parameter PrmStdAdrTyp names. Posting a standard address takes the flag from the same
// person's other standard addresses loaded in the table; a save is refused when another user
// stored a standard address for the person meanwhile.
class VxPersAdr : public CDbTable
{
public:
    explicit VxPersAdr(QObject *parent = nullptr);

    // The country of the current address (table VxLand), created on first use.
    CDbTable *GetCountryLookup();

    int GetId() const;
    int GetTypeId() const;
    QString GetStreet() const;
    QString GetAddition() const;
    QString GetPostCode() const;
    QString GetCity() const;
    int GetCountryId() const;
    bool GetStandard() const;
    void SetId(int id);
    void SetPersonId(int personId);
    void SetTypeId(int typeId);
    void SetStreet(const QString &street);
    void SetAddition(const QString &addition);
    void SetPostCode(const QString &postCode);
    void SetCity(const QString &city);
    void SetCountryId(int countryId);
    void SetStandard(bool standard);

protected:
    void AfterInsertHook() override;
    void AfterPostHook() override;

private:
    CDbTable *m_countries = nullptr; // owned as related table
};

// A person's communication entries (table VxPersKomm): telephone, fax, mobile, e-mail and web
// address, at most one of them the standard entry; the same rules as for addresses, with the
// kind from PrmStdKommTyp.
class VxPersKomm : public CDbTable
{
public:
    explicit VxPersKomm(QObject *parent = nullptr);

    int GetId() const;
    int GetTypeId() const;
    QString GetPhone() const;
    QString GetFax() const;
    QString GetMobile() const;
    QString GetEMail() const;
    QString GetUrl() const;
    bool GetStandard() const;
    void SetId(int id);
    void SetPersonId(int personId);
    void SetTypeId(int typeId);
    void SetPhone(const QString &phone);
    void SetFax(const QString &fax);
    void SetMobile(const QString &mobile);
    void SetEMail(const QString &eMail);
    void SetUrl(const QString &url);
    void SetStandard(bool standard);

protected:
    void AfterInsertHook() override;
    void AfterPostHook() override;
};

// The order characteristics assigned to a person (table VxPersOrdMrkml) from the catalogue
// VxOrdMerkmale. A second table lists the catalogue entries the person does not have yet; it
// follows every open, post and delete of the assignments.
class VxPersOrdMrkml : public CDbTable
{
public:
    explicit VxPersOrdMrkml(QObject *parent = nullptr);
    ~VxPersOrdMrkml() override;

    // The catalogue entries not assigned, created on first use.
    CDbTable *GetAvailableCharacteristics();
    // Restricts the catalogue anew and reopens it. Outside a transaction the assignments in
    // the database are left out (NOT EXISTS over a copy of this table's statement); inside one
    // the loaded assignments, which may exist only in the transaction (NOT IN their ids).
    void RefreshAvailable();

    int GetCharacteristicId() const;
    void SetId(int id);
    void SetPersonId(int personId);
    void SetCharacteristicId(int characteristicId);

protected:
    void AfterDeleteHook() override;
    void AfterInsertHook() override;
    void AfterOpenHook() override;
    void AfterPostHook() override;

private:
    std::unique_ptr<CDbTable> m_available;
};

// Registers VxPersAdr, VxPersKomm and VxPersOrdMrkml under their class names.
void RegisterPersAdrTableClasses();
