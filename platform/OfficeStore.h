#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The program's own mail and contact store: folders in a tree below top-level stores, items
// listed per folder and narrowed by a filter text, reopened later by their entry id.
//
// On this platform the mails are read, never changed, from the Maildir trees or folder trees of
// .eml files named in the settings store, and the contacts are vCard files, one folder of them
// per contact folder below a configured root (OfficeSettings). Tests put an in-memory store in
// place of it (SetOfficeStoreOverride).
//
// Every operation may raise VxError with a German message (a folder that cannot be read, a
// filter outside the syntax below, a contact that cannot be written).

// What a folder holds by default and what an item is. The numbers are those the callers
// compare with: 0 mail, 2 contact; calendar, task, journal and note folders exist in other
// stores only.
enum class OfficeItemType {
    Mail = 0,
    Appointment = 1,
    Contact = 2,
    Task = 3,
    Journal = 4,
    Note = 5,
    Other = 99, // an item that is neither a mail nor a contact (a distribution list)
};

class OfficeFolder;
class OfficeItem;
class MailItem;
class ContactItem;
using OfficeFolderPtr = std::shared_ptr<OfficeFolder>;
using OfficeFolderList = QList<OfficeFolderPtr>;
using OfficeItemPtr = std::shared_ptr<OfficeItem>;
using OfficeItemList = QList<OfficeItemPtr>;

// --- items ------------------------------------------------------------------------------------

class OfficeItem
{
public:
    virtual ~OfficeItem();

    // Identifies the item within its store for GetItemFromID: at most 100 characters for a
    // mail, the file name for a contact.
    virtual QString EntryID() const = 0;
    virtual OfficeItemType ItemType() const = 0;
    // The value a filter compares for the property of that name (OfficeFilter.h): a QString,
    // or a QDateTime for date properties. An invalid QVariant: the item has no such property,
    // and no condition on it matches.
    virtual QVariant FilterValue(const QString &property) const = 0;
};

// The item as a mail or a contact; null when it is something else.
std::shared_ptr<MailItem> AsMail(const OfficeItemPtr &item);
std::shared_ptr<ContactItem> AsContact(const OfficeItemPtr &item);

struct MailRecipient
{
    QString name; // display name, may be empty
    QString address;
};

struct MailAttachment
{
    QString fileName; // base name as the mail names it (AttachmentBaseName); "" when unnamed
    QByteArray data;
};

// Everything a mail shows except the bytes of its attachments.
struct MailInfo
{
    QDateTime receivedTime; // local time
    QDateTime sentOn;       // local time
    QString senderName;     // the sender's display name, its address when it has none
    QString senderAddress;
    QList<MailRecipient> to;
    QList<MailRecipient> cc;
    QList<MailRecipient> bcc;
    QString subject;
    QString body; // the text body, "\n" line breaks
    QStringList attachmentNames;
};

class MailItem : public OfficeItem
{
public:
    OfficeItemType ItemType() const override { return OfficeItemType::Mail; }
    QVariant FilterValue(const QString &property) const override;

    QDateTime ReceivedTime() const { return Info().receivedTime; }
    QDateTime SentOn() const { return Info().sentOn; }
    QString SenderName() const { return Info().senderName; }
    QString SenderEmailAddress() const { return Info().senderAddress; }
    // The display list of the "To" recipients: their names (the address for one without a
    // name), separated by "; ".
    QString To() const;
    // The addresses of every recipient: "To", then "Cc", then "Bcc".
    QStringList RecipientAddresses() const;
    QString Subject() const { return Info().subject; }
    QString Body() const { return Info().body; }

    int AttachmentCount() const { return int(Info().attachmentNames.size()); }
    // Attachments are numbered from 1; index outside 1..AttachmentCount() raises VxError.
    QString AttachmentFileName(int index) const;
    MailAttachment Attachment(int index) const;

    // Read lazily by the store; raises VxError when the mail cannot be read.
    virtual const MailInfo &Info() const = 0;

protected:
    // The bytes of attachment index (1-based, already checked).
    virtual QByteArray AttachmentData(int index) const = 0;
};

// The contact properties a contact folder keeps, by the names filters use (ContactFieldName).
enum class ContactField {
    Title,
    LastName,
    FirstName,
    CompanyName,
    Profession,
    Body,
    HomeAddressStreet,
    HomeAddressPostalCode,
    HomeAddressCity,
    HomeAddressCountry,
    BusinessAddressStreet,
    BusinessAddressPostalCode,
    BusinessAddressCity,
    BusinessAddressCountry,
    HomeTelephoneNumber,
    HomeFaxNumber,
    BusinessTelephoneNumber,
    BusinessFaxNumber,
    MobileTelephoneNumber,
    Email1Address,
    Email2Address,
    WebPage,
    BusinessHomePage,
};
inline constexpr int ContactFieldCount = int(ContactField::BusinessHomePage) + 1;
QString ContactFieldName(ContactField field);
QList<ContactField> AllContactFields();

// 01.01.4501: the birthday of a contact that has none.
QDate NoBirthday();

// The mapped values of a contact; what the store keeps beyond them stays untouched.
struct ContactValues
{
    QString text[ContactFieldCount];
    QDate birthday = NoBirthday();

    QString value(ContactField field) const { return text[int(field)]; }
    void setValue(ContactField field, const QString &v) { text[int(field)] = v; }
};

class ContactItem : public OfficeItem
{
public:
    OfficeItemType ItemType() const override { return OfficeItemType::Contact; }
    QVariant FilterValue(const QString &property) const override;

    QString Text(ContactField field) const { return m_values.value(field); }
    void SetText(ContactField field, const QString &value);
    // NoBirthday() when the contact has none.
    QDate Birthday() const { return m_values.birthday; }
    // A null date or NoBirthday() removes the birthday.
    void SetBirthday(const QDate &date);
    const ContactValues &Values() const { return m_values; }

    // Writes the changed properties; raises VxError and leaves the stored contact as it was
    // when writing fails. A new contact gets its entry id here.
    void Save();

protected:
    explicit ContactItem(const ContactValues &values = {});
    // Stores the properties marked in changed (and the birthday when birthdayChanged).
    virtual void WriteContact(const ContactValues &values, const QList<ContactField> &changed,
                              bool birthdayChanged) = 0;

private:
    ContactValues m_values;
    QList<ContactField> m_changed;
    bool m_birthdayChanged = false;
};

// --- folders and stores ----------------------------------------------------------------------

class OfficeFolder
{
public:
    virtual ~OfficeFolder();

    virtual QString Name() const = 0;
    virtual OfficeItemType DefaultItemType() const = 0;
    // Identifies the folder's store (mail) or the folder itself (contacts) for GetItemFromID.
    virtual QString StoreID() const = 0;
    // The sub-folders, sorted by name.
    virtual OfficeFolderList Folders() const = 0;
    // The items of this folder (not of its sub-folders).
    virtual OfficeItemList Items() const = 0;
    // What the last Items() (or Restrict) found but could not read, and so left out: one line
    // each, "<file>: <reason>".
    virtual QStringList UnreadableItems() const { return {}; }
    // The items matching the filter (OfficeFilter.h), in the order of Items(); every item for
    // an empty filter. Raises VxError for a filter outside the syntax.
    OfficeItemList Restrict(const QString &filter) const;
};

class OfficeStore
{
public:
    virtual ~OfficeStore();

    // The top-level folders (stores) in their order.
    virtual OfficeFolderList Folders() const = 0;
    // Reopens an item by the ids its folder gave it: a contact needs the StoreID of its
    // folder, a mail only its entry id. Null when no such item exists or the ids point outside
    // the store's folders.
    virtual OfficeItemPtr GetItemFromID(const QString &entryId,
                                        const QString &storeId = QString()) const = 0;
    // A new, empty contact in the default contact folder; it is written by its Save().
    // Raises VxError when the store has no contacts.
    virtual std::shared_ptr<ContactItem> CreateContact() = 0;

    virtual bool HasMailFolders() const = 0;
    virtual bool HasContactFolders() const = 0;
};

// --- settings and access ---------------------------------------------------------------------

// The settings store's values (RegistryStore) below the key OfficeSettings::Key().
struct OfficeSettings
{
    QStringList mailFolders;  // "MailFolder", then "MailFolder1", "MailFolder2", ...
    QString contactFolder;    // "ContactFolder": root of the vCard folders
    QString contactNewFolder; // "ContactNewFolder": where new contacts go, below the root
    QString sendmailProgram;  // "SendmailProgram": sendmail-compatible program
    QString senderAddress;    // "MailFrom": the "From" of sent mails; empty: the program's

    // "Software/<maker>/<product>/Office"
    static QString Key();
    // Reads the current values; a leading "~/" in a folder or program is the home folder.
    static OfficeSettings Read();
};

// The store the program works with: the test's override when one is set, else the folders
// named in the settings. Raises VxError when a configured folder does not exist.
std::shared_ptr<OfficeStore> OpenOfficeStore();
// Tests: every OpenOfficeStore() returns this store and the availability questions ask it;
// null restores the configured store.
void SetOfficeStoreOverride(std::shared_ptr<OfficeStore> store);

// Configured means available: the menus offer the mail import only when mail folders are
// named, the contact comparison only when a contact folder is.
bool IsMailImportAvailable();
bool AreContactsAvailable();

// The last part of a file name, whichever separator the sender's system used, without NUL
// characters; "" for a name without one ("", "dir/", ".", "..").
QString AttachmentBaseName(const QString &fileName);
