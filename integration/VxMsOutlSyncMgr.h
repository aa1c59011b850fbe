#pragma once

#include "OfficeStore.h"
#include "persons/VxContactComparison.h"

#include <QList>
#include <QString>

#include <memory>

class CDbTable;
class VxPerson;

// One top-level folder of the contact store and, below it, its contact folders.
struct VxContactFolderEntry
{
    QString name;
    QList<VxContactFolderEntry> children; // contact folders only
};

// Keeps a person (with its addresses and communication entries) and a contact of the contact
// store in step: lists the contact folders, builds the filter that finds a person's contacts,
// compares, writes a contact from a person, overwrites a person from a contact and imports a
// contact as a new person.
//
// The person's address and communication rows of the types "privat" and "geschäftlich" map
// onto the contact's home and business properties; a type missing from the type table skips
// its group. Without a private or business communication row, the e-mail, web address and
// mobile number of another row (untyped or of another type) map onto the contact's first e-mail,
// web page and mobile. Writing a contact and comparing one use the same rows, so a contact written
// from a person compares as identical to it. Overwriting a person is one transaction with its rows:
// any error leaves the person and its rows as they were and raises a German message.
class VxMsOutlSyncMgr : public VxContactComparison
{
public:
    // Opens the configured store; raises VxError when it cannot be opened.
    VxMsOutlSyncMgr();
    explicit VxMsOutlSyncMgr(std::shared_ptr<OfficeStore> store);
    ~VxMsOutlSyncMgr() override;

    // Registers the manager as the person form's contact comparison.
    static void Register();

    // The top-level folders, last first, each with its contact folders below it.
    QList<VxContactFolderEntry> GetFolderList() const;
    Variant GetContactFolders() override;
    OfficeFolderPtr FindFolder(const Variant &path) override;
    QString BuildContactFilter(VxPerson &person) override;
    bool ContactDiffersFromPerson(VxPerson &person, const Variant &entryId,
                                  const Variant &storeId) override;
    void CreateContactFromPerson(VxPerson &person) override;
    void UpdateContactFromPerson(VxPerson &person, const Variant &entryId,
                                 const Variant &storeId) override;
    void UpdatePersonFromContact(VxPerson &person, const Variant &entryId,
                                 const Variant &storeId) override;
    // Imports the contact as a new person unless a person with its name, first name and
    // birthday exists.
    void ImportContact(const Variant &entryId, const Variant &storeId);

    // The key of the row whose text column equals the text; 0 when there is none.
    static int FindSalutationId(const QString &text);
    static int FindCountryId(const QString &text);
    static int FindAddressTypeId(const QString &text);
    static int FindCommTypeId(const QString &text);
    // The text without blanks and double quotes.
    static QString RemoveBlanks(const QString &text);

private:
    std::shared_ptr<ContactItem> OpenContact(const Variant &entryId, const Variant &storeId) const;
    void FillContactFromPerson(ContactItem &contact, VxPerson &person);
    void FillPersonFromContact(const ContactItem &contact, VxPerson &person);

    std::shared_ptr<OfficeStore> m_store;
};
