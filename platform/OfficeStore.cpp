/*
 * Holds the store's shared parts: what mail and contact items derive and answer to filters, a
 * folder's Restrict through OfficeFilter, the reading of settings, and the process-wide override.
 * A contact's edits are collected in its changed list and birthday flag until Save passes them to
 * WriteContact. OpenOfficeStore and the availability questions ask the override first, under a
 * mutex, and otherwise go by the settings.
 */
#include "OfficeStore.h"

#include "LocalOfficeStore.h"
#include "OfficeFilter.h"
#include "RegistryStore.h"
#include "VxError.h"

#include <QDir>
#include <QMutex>

#include <array>

OfficeItem::~OfficeItem() = default;
OfficeFolder::~OfficeFolder() = default;
OfficeStore::~OfficeStore() = default;

// Shares ownership with item; null when the item is of another type.
std::shared_ptr<MailItem> AsMail(const OfficeItemPtr &item)
{
    return std::dynamic_pointer_cast<MailItem>(item);
}

std::shared_ptr<ContactItem> AsContact(const OfficeItemPtr &item)
{
    return std::dynamic_pointer_cast<ContactItem>(item);
}

// --- mails ------------------------------------------------------------------------------------

namespace {

QString recipientDisplay(const MailRecipient &r)
{
    return r.name.isEmpty() ? r.address : r.name;
}

} // namespace

QString MailItem::To() const
{
    QStringList names;
    for (const MailRecipient &r : Info().to)
        names.append(recipientDisplay(r));
    return names.join(QStringLiteral("; "));
}

QStringList MailItem::RecipientAddresses() const
{
    const MailInfo &info = Info();
    QStringList addresses;
    // To, then Cc, then Bcc; repeated addresses are kept.
    for (const auto *list : {&info.to, &info.cc, &info.bcc}) {
        for (const MailRecipient &r : *list)
            addresses.append(r.address);
    }
    return addresses;
}

QString MailItem::AttachmentFileName(int index) const
{
    const QStringList &names = Info().attachmentNames;
    // Index 0 or anything past the count raises VxError.
    if (index < 1 || index > names.size()) {
        throw VxError(QStringLiteral("Die E-Mail „%1“ hat keinen Anhang Nummer %2.")
                          .arg(Subject())
                          .arg(index));
    }
    return names.at(index - 1);
}

MailAttachment MailItem::Attachment(int index) const
{
    MailAttachment attachment;
    // The name is fetched first so an invalid index throws before AttachmentData, which expects an
    // index already checked.
    attachment.fileName = AttachmentFileName(index);
    attachment.data = AttachmentData(index);
    return attachment;
}

// The names are compared exactly, matching the spellings knownProperty returns; any other name
// gives an invalid QVariant, which fails the condition.
QVariant MailItem::FilterValue(const QString &property) const
{
    if (property == QLatin1String("ReceivedTime"))
        return ReceivedTime();
    if (property == QLatin1String("SentOn"))
        return SentOn();
    if (property == QLatin1String("SenderName"))
        return SenderName();
    if (property == QLatin1String("SenderEmailAddress"))
        return SenderEmailAddress();
    if (property == QLatin1String("To"))
        return To();
    if (property == QLatin1String("Subject"))
        return Subject();
    if (property == QLatin1String("Body"))
        return Body();
    return QVariant();
}

// --- contacts ---------------------------------------------------------------------------------

namespace {

// Indexed by int(ContactField), so the order must follow the enum.
const std::array<const char *, ContactFieldCount> ContactFieldNames = {
    "Title",
    "LastName",
    "FirstName",
    "CompanyName",
    "Profession",
    "Body",
    "HomeAddressStreet",
    "HomeAddressPostalCode",
    "HomeAddressCity",
    "HomeAddressCountry",
    "BusinessAddressStreet",
    "BusinessAddressPostalCode",
    "BusinessAddressCity",
    "BusinessAddressCountry",
    "HomeTelephoneNumber",
    "HomeFaxNumber",
    "BusinessTelephoneNumber",
    "BusinessFaxNumber",
    "MobileTelephoneNumber",
    "Email1Address",
    "Email2Address",
    "WebPage",
    "BusinessHomePage",
};

} // namespace

QString ContactFieldName(ContactField field)
{
    return QLatin1String(ContactFieldNames.at(size_t(field)));
}

QList<ContactField> AllContactFields()
{
    QList<ContactField> fields;
    for (int i = 0; i < ContactFieldCount; ++i)
        fields.append(ContactField(i));
    return fields;
}

QDate NoBirthday()
{
    return QDate(4501, 1, 1);
}

ContactItem::ContactItem(const ContactValues &values) : m_values(values) {}

// An unchanged value marks nothing; each field is listed once, in the order of its first change.
void ContactItem::SetText(ContactField field, const QString &value)
{
    if (m_values.value(field) == value)
        return;
    m_values.setValue(field, value);
    if (!m_changed.contains(field))
        m_changed.append(field);
}

void ContactItem::SetBirthday(const QDate &date)
{
    // A null date is turned into NoBirthday() first, so both ways of removing the birthday compare
    // equal and set the flag only once.
    const QDate value = date.isValid() ? date : NoBirthday();
    if (value == m_values.birthday)
        return;
    m_values.birthday = value;
    m_birthdayChanged = true;
}

// The marks are cleared only after WriteContact returns; when it throws they remain, and the next
// Save writes the same changes.
void ContactItem::Save()
{
    WriteContact(m_values, m_changed, m_birthdayChanged);
    m_changed.clear();
    m_birthdayChanged = false;
}

QVariant ContactItem::FilterValue(const QString &property) const
{
    // Midnight, like a day value in a filter. A contact without a birthday answers with
    // NoBirthday()'s day, which is later than ordinary dates, so "[Birthday] > ..." includes it.
    if (property == QLatin1String("Birthday"))
        return QDateTime(m_values.birthday, QTime(0, 0));
    for (int i = 0; i < ContactFieldCount; ++i) {
        if (property == QLatin1String(ContactFieldNames.at(size_t(i))))
            return m_values.text[i];
    }
    return QVariant();
}

// --- folders ----------------------------------------------------------------------------------

OfficeItemList OfficeFolder::Restrict(const QString &filter) const
{
    // Parsed before the items are read, so a bad filter fails at once, even on an empty folder.
    const OfficeFilter parsed(filter);
    OfficeItemList items = Items();
    if (parsed.IsEmpty())
        return items;
    OfficeItemList matching;
    // std::as_const keeps the loop from detaching the QList.
    for (const OfficeItemPtr &item : std::as_const(items)) {
        if (parsed.Matches(*item))
            matching.append(item);
    }
    return matching;
}

// --- settings and access ----------------------------------------------------------------------

QString OfficeSettings::Key()
{
    return QStringLiteral("Software/" VX_COMPANY_NAME "/" VX_PRODUCT_NAME "/Office");
}

namespace {

// "~" gives the home folder and "~/Mail" the home folder followed by "/Mail"; any other text is
// only trimmed.
QString expandHome(const QString &path)
{
    const QString p = path.trimmed();
    if (p == QLatin1String("~"))
        return QDir::homePath();
    if (p.startsWith(QLatin1String("~/")))
        return QDir::homePath() + p.mid(1);
    return p;
}

} // namespace

OfficeSettings OfficeSettings::Read()
{
    OfficeSettings settings;
    RegistryStore registry;
    // Without the key every value stays empty, so neither mail nor contacts are available.
    if (!registry.openKeyReadOnly(Key()))
        return settings;
    const QString single = expandHome(registry.readString(QStringLiteral("MailFolder")));
    if (!single.isEmpty())
        settings.mailFolders.append(single);
    // Numbered from 1; the first number missing ends the list.
    for (int n = 1; registry.valueExists(QStringLiteral("MailFolder%1").arg(n)); ++n) {
        const QString folder =
            expandHome(registry.readString(QStringLiteral("MailFolder%1").arg(n)));
        // An empty numbered entry is skipped but does not end the list; only a missing number
        // does.
        if (!folder.isEmpty())
            settings.mailFolders.append(folder);
    }
    settings.contactFolder = expandHome(registry.readString(QStringLiteral("ContactFolder")));
    settings.contactNewFolder = registry.readString(QStringLiteral("ContactNewFolder")).trimmed();
    settings.sendmailProgram = expandHome(registry.readString(QStringLiteral("SendmailProgram")));
    settings.senderAddress = registry.readString(QStringLiteral("MailFrom")).trimmed();
    return settings;
}

namespace {

// Guards storeOverride; currentOverride hands back a copy, which keeps the store alive even if the
// override is reset meanwhile.
QMutex overrideMutex;
std::shared_ptr<OfficeStore> storeOverride;

std::shared_ptr<OfficeStore> currentOverride()
{
    QMutexLocker lock(&overrideMutex);
    return storeOverride;
}

} // namespace

void SetOfficeStoreOverride(std::shared_ptr<OfficeStore> store)
{
    QMutexLocker lock(&overrideMutex);
    storeOverride = std::move(store);
}

std::shared_ptr<OfficeStore> OpenOfficeStore()
{
    if (auto store = currentOverride())
        return store;
    // Each call reads the settings anew and builds a new LocalOfficeStore.
    return std::make_shared<LocalOfficeStore>(OfficeSettings::Read());
}

bool IsMailImportAvailable()
{
    if (auto store = currentOverride())
        return store->HasMailFolders();
    // Only the settings are asked; no folder is opened.
    return !OfficeSettings::Read().mailFolders.isEmpty();
}

bool AreContactsAvailable()
{
    if (auto store = currentOverride())
        return store->HasContactFolders();
    return !OfficeSettings::Read().contactFolder.isEmpty();
}

QString AttachmentBaseName(const QString &fileName)
{
    // Backslashes are turned into slashes first, so "C:\\tmp\\a.pdf" gives "a.pdf", and a name
    // ending in a separator leaves an empty last part.
    QString name = QString(fileName).replace(u'\\', u'/').section(u'/', -1);
    name.remove(QChar(0));
    // Blank names and "." or ".." give "", so the result never names a directory step.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}
