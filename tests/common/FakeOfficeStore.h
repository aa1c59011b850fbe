/*
 * Provides an in-memory mail and contact store, a recording mail sender, and a scope that installs
 * both. FakeOfficeStore owns the top-level folders, and each FakeOfficeFolder holds its
 * sub-folders and an ordered list of entries. Mails are kept as shared FakeMailItem objects.
 * Contacts are kept as FakeContactRecord objects, which Items() wraps in a new FakeContactItem on
 * each call. Saving such an item writes back into its record, or for an item from CreateContact,
 * adds a record to the default contact folder. Generated ids come from one counter on the store,
 * and test flags make reads, saves or sends throw VxError.
 */
#pragma once

// An in-memory mail and contact store and a mail sender for tests. FakeOfficeScope puts them
// in place of the configured ones (OpenOfficeStore, OpenMailSender) for its lifetime:
//
//     FakeOfficeScope office;
//     auto inbox = office.store->addStore(QStringLiteral("Postfach"))
//                      ->addFolder(QStringLiteral("Posteingang"));
//     inbox->addMail(FakeMail{...});
//     auto contacts = office.store->addStore(QStringLiteral("Kontakte"), OfficeItemType::Contact);
//     office.store->setDefaultContactFolder(contacts);
//
// Filters go through the same code as on the real store (OfficeFolder::Restrict).

#include "MailSender.h"
#include "OfficeStore.h"
#include "VxError.h"

#include <QList>
#include <QString>

#include <memory>

class FakeOfficeStore;

// A mail to put into a fake folder.
struct FakeMail
{
    QString entryId; // generated when empty
    QDateTime receivedTime;
    QDateTime sentOn; // the received time when empty
    QString senderName;
    QString senderAddress;
    QList<MailRecipient> to;
    QList<MailRecipient> cc;
    QString subject;
    QString body;
    QList<MailAttachment> attachments;
};

// Keeps the properties and the attachment bytes apart. Only Info and AttachmentData check the
// failure flags; EntryID always answers.
class FakeMailItem : public MailItem
{
public:
    FakeMailItem(QString entryId, MailInfo info, QList<QByteArray> data)
        : m_entryId(std::move(entryId)), m_info(std::move(info)), m_data(std::move(data))
    {
    }

    QString EntryID() const override { return m_entryId; }
    const MailInfo &Info() const override
    {
        if (failReading)
            throw VxError(QStringLiteral("Die E-Mail kann nicht gelesen werden (Test)."));
        return m_info;
    }

    // Set by a test: reading the mail's properties, or its attachments' bytes, fails.
    bool failReading = false;
    bool failAttachments = false;

protected:
    QByteArray AttachmentData(int index) const override
    {
        if (failAttachments)
            throw VxError(QStringLiteral("Der Anhang kann nicht gelesen werden (Test)."));
        // The index is 1-based: index 1 reads m_data[0]. QList::value gives an empty QByteArray
        // for 0 or any index past the end.
        return m_data.value(index - 1);
    }

private:
    QString m_entryId;
    MailInfo m_info;
    QList<QByteArray> m_data;
};

// A contact as the fake keeps it; items opened on it see its values at the time of opening,
// and their Save() writes back here.
struct FakeContactRecord
{
    QString entryId;
    ContactValues values;
    // Counts the saves that passed; each save replaces values as a whole.
    int saves = 0;
};

class FakeOfficeFolder;

// Holds a copy of the record's values taken when it was opened. An item from CreateContact has no
// record and an empty EntryID until its first save.
class FakeContactItem : public ContactItem
{
public:
    FakeContactItem(FakeOfficeStore *store, FakeOfficeFolder *folder,
                    std::shared_ptr<FakeContactRecord> record, const ContactValues &values)
        : ContactItem(values), m_store(store), m_folder(folder), m_record(std::move(record))
    {
    }

    QString EntryID() const override;

protected:
    void WriteContact(const ContactValues &values, const QList<ContactField> &changed,
                      bool birthdayChanged) override;

private:
    FakeOfficeStore *m_store;
    FakeOfficeFolder *m_folder;
    std::shared_ptr<FakeContactRecord> m_record; // null until a new contact is saved
    QString m_newId;
};

// An item that is neither a mail nor a contact (a distribution list, a meeting request).
class FakeOtherItem : public OfficeItem
{
public:
    explicit FakeOtherItem(QString id) : m_id(std::move(id)) {}
    QString EntryID() const override { return m_id; }
    OfficeItemType ItemType() const override { return OfficeItemType::Other; }
    // Returns an invalid QVariant for every property name.
    QVariant FilterValue(const QString &) const override { return QVariant(); }

private:
    QString m_id;
};

class FakeOfficeFolder : public OfficeFolder, public std::enable_shared_from_this<FakeOfficeFolder>
{
public:
    FakeOfficeFolder(FakeOfficeStore *store, QString name, OfficeItemType type, QString storeId)
        : m_store(store), m_name(std::move(name)), m_type(type), m_storeId(std::move(storeId))
    {
    }

    QString Name() const override
    {
        // Only Name and DefaultItemType check this flag; StoreID, Folders and Items still work.
        if (failReading)
            throw VxError(QStringLiteral("Der Ordner kann nicht gelesen werden (Test)."));
        return m_name;
    }
    OfficeItemType DefaultItemType() const override
    {
        if (failReading)
            throw VxError(QStringLiteral("Der Ordner kann nicht gelesen werden (Test)."));
        return m_type;
    }
    QString StoreID() const override { return m_storeId; }
    OfficeFolderList Folders() const override
    {
        OfficeFolderList list;
        for (const auto &f : m_folders)
            list.append(f);
        return list;
    }
    OfficeItemList Items() const override;

    // A sub-folder; its StoreID is this folder's path with "/" and the name.
    std::shared_ptr<FakeOfficeFolder> addFolder(const QString &name,
                                                OfficeItemType type = OfficeItemType::Mail)
    {
        // A folder "Posteingang" under the store "Postfach" gets StoreID "Postfach/Posteingang".
        auto folder = std::make_shared<FakeOfficeFolder>(m_store, name, type,
                                                         m_storeId + QLatin1Char('/') + name);
        m_folders.append(folder);
        return folder;
    }
    std::shared_ptr<FakeMailItem> addMail(const FakeMail &mail);
    std::shared_ptr<FakeContactRecord> addContact(const ContactValues &values,
                                                  const QString &entryId = QString());
    void addOtherItem();

    // Holds the records of this folder in the order added, including those created by saving new
    // contacts.
    const QList<std::shared_ptr<FakeContactRecord>> &contacts() const { return m_contacts; }
    QList<std::shared_ptr<FakeOfficeFolder>> subFolders() const { return m_folders; }

    // Set by a test: reading the folder's name or type fails.
    bool failReading = false;

private:
    friend class FakeContactItem;
    // Exactly one member is used. Items() checks mail first, then contact, and otherwise treats
    // the entry as another item.
    struct Entry
    {
        std::shared_ptr<FakeMailItem> mail;
        std::shared_ptr<FakeContactRecord> contact;
        QString otherId;
    };

    // Not owned. It is used for nextId and is handed to contact items for the failure flag.
    FakeOfficeStore *m_store;
    QString m_name;
    OfficeItemType m_type;
    QString m_storeId;
    QList<std::shared_ptr<FakeOfficeFolder>> m_folders;
    QList<Entry> m_entries;
    QList<std::shared_ptr<FakeContactRecord>> m_contacts;
};

class FakeOfficeStore : public OfficeStore
{
public:
    // Lists only the top-level stores; sub-folders are reached through each folder's Folders().
    OfficeFolderList Folders() const override
    {
        OfficeFolderList list;
        for (const auto &f : m_stores)
            list.append(f);
        return list;
    }

    // Searches the stores in the order added and returns the first match.
    OfficeItemPtr GetItemFromID(const QString &entryId, const QString &storeId) const override
    {
        for (const auto &root : m_stores) {
            if (auto item = find(root, entryId, storeId))
                return item;
        }
        return nullptr;
    }

    std::shared_ptr<ContactItem> CreateContact() override
    {
        // Throws when no default folder is set. The new item gets its record only when it is first
        // saved into that folder.
        if (!m_defaultContacts)
            throw VxError(QStringLiteral("Es ist kein Kontakte-Ordner eingerichtet (Test)."));
        return std::make_shared<FakeContactItem>(this, m_defaultContacts.get(), nullptr,
                                                 ContactValues());
    }

    bool HasMailFolders() const override { return hasMail; }
    bool HasContactFolders() const override { return hasContacts; }

    // A top-level folder (a store); its StoreID is its name.
    std::shared_ptr<FakeOfficeFolder> addStore(const QString &name,
                                               OfficeItemType type = OfficeItemType::Mail)
    {
        auto folder = std::make_shared<FakeOfficeFolder>(this, name, type, name);
        m_stores.append(folder);
        return folder;
    }
    void setDefaultContactFolder(std::shared_ptr<FakeOfficeFolder> folder)
    {
        m_defaultContacts = std::move(folder);
    }
    // The counter is shared by all prefixes and pre-incremented. A first mail gets "mail-1", and a
    // contact added next gets "contact-2".
    QString nextId(const QString &prefix) { return prefix + QString::number(++m_lastId); }

    bool hasMail = true;
    bool hasContacts = true;
    // Set by a test: saving a contact fails and changes nothing.
    bool failContactSaves = false;

private:
    static OfficeItemPtr find(const std::shared_ptr<FakeOfficeFolder> &folder,
                              const QString &entryId, const QString &storeId)
    {
        // Checks a folder's own items before its sub-folders, depth first. A contact in store
        // "Kontakte" is found only with storeId "Kontakte"; a mail is found with any storeId.
        for (const OfficeItemPtr &item : folder->Items()) {
            if (item->EntryID() != entryId)
                continue;
            // Contacts need their folder's id, as on the real store; mails do not.
            if (item->ItemType() != OfficeItemType::Contact || storeId == folder->StoreID())
                return item;
        }
        for (const auto &sub : folder->subFolders()) {
            if (auto item = find(sub, entryId, storeId))
                return item;
        }
        return nullptr;
    }

    QList<std::shared_ptr<FakeOfficeFolder>> m_stores;
    std::shared_ptr<FakeOfficeFolder> m_defaultContacts;
    int m_lastId = 0;
};

// Mails are returned as the same object on each call, so flags set on it stay. Each contact gets a
// new item with a copy of the record's current values, so unsaved edits on one item are not seen
// by another.
inline OfficeItemList FakeOfficeFolder::Items() const
{
    OfficeItemList items;
    for (const Entry &e : m_entries) {
        if (e.mail)
            items.append(e.mail);
        else if (e.contact)
            items.append(std::make_shared<FakeContactItem>(
                m_store, const_cast<FakeOfficeFolder *>(this), e.contact, e.contact->values));
        else
            items.append(std::make_shared<FakeOtherItem>(e.otherId));
    }
    return items;
}

inline std::shared_ptr<FakeMailItem> FakeOfficeFolder::addMail(const FakeMail &mail)
{
    MailInfo info;
    info.receivedTime = mail.receivedTime;
    // Defaults the sent time to the received time, and the sender name to the address.
    info.sentOn = mail.sentOn.isValid() ? mail.sentOn : mail.receivedTime;
    info.senderName = mail.senderName.isEmpty() ? mail.senderAddress : mail.senderName;
    info.senderAddress = mail.senderAddress;
    info.to = mail.to;
    info.cc = mail.cc;
    info.subject = mail.subject;
    info.body = mail.body;
    QList<QByteArray> data;
    // Names and bytes go into parallel lists, so attachment n has attachmentNames[n-1] and its
    // bytes at index n.
    for (const MailAttachment &a : mail.attachments) {
        info.attachmentNames.append(a.fileName);
        data.append(a.data);
    }
    // A given id is used as it stands; duplicates are not checked.
    const QString id =
        mail.entryId.isEmpty() ? m_store->nextId(QStringLiteral("mail-")) : mail.entryId;
    auto item = std::make_shared<FakeMailItem>(id, info, data);
    m_entries.append({item, nullptr, QString()});
    return item;
}

inline std::shared_ptr<FakeContactRecord> FakeOfficeFolder::addContact(const ContactValues &values,
                                                                       const QString &entryId)
{
    // The same record goes into m_entries for Items() and into m_contacts for inspection by the
    // test.
    auto record = std::make_shared<FakeContactRecord>();
    record->entryId = entryId.isEmpty() ? m_store->nextId(QStringLiteral("contact-")) : entryId;
    record->values = values;
    m_entries.append({nullptr, record, QString()});
    m_contacts.append(record);
    return record;
}

inline void FakeOfficeFolder::addOtherItem()
{
    m_entries.append({nullptr, nullptr, m_store->nextId(QStringLiteral("other-"))});
}

inline QString FakeContactItem::EntryID() const
{
    // Empty for a new contact that has not been saved yet.
    return m_record ? m_record->entryId : m_newId;
}

// Ignores the changed-field list and the birthday flag and replaces all values. A first save of a
// new contact adds a record to the folder, so afterwards that record has saves equal to 1.
inline void FakeContactItem::WriteContact(const ContactValues &values, const QList<ContactField> &,
                                          bool)
{
    // Throws before any change, so neither the record nor its save count changes.
    if (m_store->failContactSaves)
        throw VxError(QStringLiteral("Der Kontakt kann nicht gespeichert werden (Test)."));
    if (!m_record) {
        m_record = m_folder->addContact(values);
        m_newId = m_record->entryId;
    }
    m_record->values = values;
    ++m_record->saves;
}

// Records what it sends; with failWith set, every Send fails with that message.
class FakeMailSender : public MailSender
{
public:
    void Send(const OutgoingMail &mail) override
    {
        // Throws before recording, so a failed mail is not added to sent.
        if (!failWith.isEmpty())
            throw VxError(failWith);
        sent.append(mail);
    }

    QList<OutgoingMail> sent;
    QString failWith;
};

// Puts a fresh fake store and sender in place for its lifetime.
class FakeOfficeScope
{
public:
    FakeOfficeScope()
        : store(std::make_shared<FakeOfficeStore>()), sender(std::make_shared<FakeMailSender>())
    {
        // Both overrides are set in the constructor and cleared with null in the destructor.
        SetOfficeStoreOverride(store);
        SetMailSenderOverride(sender);
    }
    ~FakeOfficeScope()
    {
        SetOfficeStoreOverride(nullptr);
        SetMailSenderOverride(nullptr);
    }
    // Copying is deleted, so only one destructor clears the overrides.
    FakeOfficeScope(const FakeOfficeScope &) = delete;
    FakeOfficeScope &operator=(const FakeOfficeScope &) = delete;

    std::shared_ptr<FakeOfficeStore> store;
    std::shared_ptr<FakeMailSender> sender;
};
