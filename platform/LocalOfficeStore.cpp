#include "LocalOfficeStore.h"

#include "MimeSupport.h"
#include "VCard.h"
#include "VxError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

// Where the mails listed so far lie, by entry id, so that reopening a mail needs no search.
struct MailFolderIndex
{
    QHash<QString, QString> paths;
};

namespace {

const QString MaildirFlagsMark = QStringLiteral(":2,");

bool isMaildir(const QString &dir)
{
    return QFileInfo(dir + QStringLiteral("/cur")).isDir() &&
           QFileInfo(dir + QStringLiteral("/new")).isDir();
}

// Maildir++ folder names are written in IMAP's modified UTF-7 ("Gel&APY-schte Objekte").
QString decodeModifiedUtf7(const QString &name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const qsizetype end = c == u'&' ? name.indexOf(u'-', i + 1) : -1;
        if (end < 0) {
            out += c;
            continue;
        }
        if (end == i + 1) {
            out += u'&';
        } else {
            QByteArray base64 = name.mid(i + 1, end - i - 1).toLatin1();
            base64.replace(',', '/');
            const QByteArray utf16 = QByteArray::fromBase64(base64);
            for (qsizetype k = 0; k + 1 < utf16.size(); k += 2)
                out += QChar(char16_t((uchar(utf16.at(k)) << 8) | uchar(utf16.at(k + 1))));
        }
        i = end;
    }
    return out;
}

QString mailId(const QString &storeRoot, const QString &relativeFolder, const QString &fileName)
{
    QString unique = fileName;
    const qsizetype flags = unique.indexOf(MaildirFlagsMark);
    if (flags >= 0)
        unique.truncate(flags);
    const QByteArray key = (storeRoot + u'\n' + relativeFolder + u'\n' + unique).toUtf8();
    return QLatin1Char('M') +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
}

QByteArray readMailFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw VxError(QStringLiteral("Die E-Mail „%1“ kann nicht gelesen werden: %2")
                          .arg(path, file.errorString()));
    }
    return file.readAll();
}

class LocalMailItem : public MailItem
{
public:
    LocalMailItem(QString path, QString id) : m_path(std::move(path)), m_id(std::move(id)) {}

    QString EntryID() const override { return m_id; }

    const MailInfo &Info() const override
    {
        if (!m_info) {
            const QFileInfo file(m_path);
            auto info =
                std::make_unique<MailInfo>(ParseMailInfo(readMailFile(m_path), deliveryTime(file)));
            // A file without a "Received" or "Date" header: the time it was written.
            if (!info->receivedTime.isValid())
                info->receivedTime = file.lastModified();
            if (!info->sentOn.isValid())
                info->sentOn = info->receivedTime;
            m_info = std::move(info);
        }
        return *m_info;
    }

protected:
    QByteArray AttachmentData(int index) const override
    {
        return ParseMailAttachment(readMailFile(m_path), index);
    }

private:
    // A Maildir file name starts with the second the file came into the folder: the time of a
    // mail that carries neither "Received" nor "Date". An .eml file has none.
    static QDateTime deliveryTime(const QFileInfo &file)
    {
        const QString dir = file.dir().dirName();
        if (dir != QLatin1String("cur") && dir != QLatin1String("new"))
            return QDateTime();
        bool ok = false;
        const qint64 seconds = file.fileName().section(u'.', 0, 0).toLongLong(&ok);
        return ok && seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds).toLocalTime()
                                 : QDateTime();
    }

    QString m_path;
    QString m_id;
    mutable std::unique_ptr<MailInfo> m_info;
};

// One mail folder. Its mails are the Maildir files in cur/ and new/ (when the folder is a
// Maildir) and the .eml files in it. Its sub-folders are the folders in it (except the
// Maildir's own cur, new and tmp) and, for a Maildir++ tree, the dot folders whose names
// continue its own: ".Archiv" holds ".Archiv.2009", shown as "2009" below "Archiv".
class MaildirFolder : public OfficeFolder
{
public:
    struct Place
    {
        QString storeRoot; // canonical path of the configured folder: the StoreID
        QString dir;       // the folder holding the mails; may not exist (Maildir++ parent)
        QString plusRoot;  // the Maildir++ root when this folder is one of its dot folders
        QString plusName;  // ".Archiv" below plusRoot
    };

    MaildirFolder(QString name, Place place, std::shared_ptr<MailFolderIndex> index)
        : m_name(std::move(name)), m_place(std::move(place)), m_index(std::move(index))
    {
    }

    QString Name() const override { return m_name; }
    OfficeItemType DefaultItemType() const override { return OfficeItemType::Mail; }
    QString StoreID() const override { return m_place.storeRoot; }

    OfficeFolderList Folders() const override
    {
        QList<std::pair<QString, OfficeFolderPtr>> folders;
        QHash<QString, int> plusNames;
        const bool maildir = isMaildir(m_place.dir);
        for (const QFileInfo &sub :
             QDir(m_place.dir)
                 .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            const QString name = sub.fileName();
            if (sub.isSymLink())
                continue; // read-only walk: no loops, nothing outside the tree
            if (maildir && (name == QLatin1String("cur") || name == QLatin1String("new") ||
                            name == QLatin1String("tmp")))
                continue;
            if (name.startsWith(u'.')) {
                // Maildir++ folders sit in the root Maildir only.
                if (maildir && m_place.plusName.isEmpty() && isMaildir(sub.filePath()))
                    addPlusChild(folders, plusNames, m_place.dir, name.mid(1).section(u'.', 0, 0));
                continue;
            }
            Place place;
            place.storeRoot = m_place.storeRoot;
            place.dir = sub.filePath();
            folders.append({name, std::make_shared<MaildirFolder>(name, place, m_index)});
        }
        if (!m_place.plusName.isEmpty()) {
            const QString prefix = m_place.plusName + u'.';
            for (const QFileInfo &sub :
                 QDir(m_place.plusRoot)
                     .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
                if (!sub.isSymLink() && sub.fileName().startsWith(prefix) &&
                    isMaildir(sub.filePath())) {
                    addPlusChild(folders, plusNames, m_place.plusRoot,
                                 sub.fileName().mid(prefix.size()).section(u'.', 0, 0));
                }
            }
        }
        std::sort(folders.begin(), folders.end(), [](const auto &a, const auto &b) {
            const int c = a.first.compare(b.first, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.first < b.first;
        });
        OfficeFolderList result;
        for (const auto &f : std::as_const(folders))
            result.append(f.second);
        return result;
    }

    OfficeItemList Items() const override
    {
        OfficeItemList items;
        const QString relative = QDir(m_place.storeRoot).relativeFilePath(m_place.dir);
        auto add = [&](const QFileInfo &file) {
            const QString id = mailId(m_place.storeRoot, relative, file.fileName());
            m_index->paths.insert(id, file.filePath());
            items.append(std::make_shared<LocalMailItem>(file.filePath(), id));
        };
        if (isMaildir(m_place.dir)) {
            QFileInfoList files;
            for (const char *sub : {"cur", "new"})
                files += QDir(m_place.dir + u'/' + QLatin1String(sub)).entryInfoList(QDir::Files);
            // Maildir names start with the delivery time: by name is the order of arrival.
            std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
                return a.fileName() < b.fileName();
            });
            for (const QFileInfo &file : std::as_const(files))
                add(file);
        }
        for (const QFileInfo &file :
             QDir(m_place.dir)
                 .entryInfoList({QStringLiteral("*.eml"), QStringLiteral("*.EML")}, QDir::Files,
                                QDir::Name))
            add(file);
        return items;
    }

private:
    void addPlusChild(QList<std::pair<QString, OfficeFolderPtr>> &folders,
                      QHash<QString, int> &plusNames, const QString &plusRoot,
                      const QString &segment) const
    {
        if (segment.isEmpty() || plusNames.contains(segment))
            return;
        plusNames.insert(segment, 1);
        Place place;
        place.storeRoot = m_place.storeRoot;
        place.plusRoot = plusRoot;
        place.plusName = m_place.plusName + u'.' + segment;
        place.dir = plusRoot + u'/' + place.plusName;
        const QString name = decodeModifiedUtf7(segment);
        folders.append({name, std::make_shared<MaildirFolder>(name, place, m_index)});
    }

    QString m_name;
    Place m_place;
    std::shared_ptr<MailFolderIndex> m_index;
};

// Searches the folder tree for the mail; the listing fills the index on the way.
OfficeItemPtr findMail(const OfficeFolderPtr &folder, const QString &entryId)
{
    for (const OfficeItemPtr &item : folder->Items()) {
        if (item->EntryID() == entryId)
            return item;
    }
    for (const OfficeFolderPtr &sub : folder->Folders()) {
        if (auto item = findMail(sub, entryId))
            return item;
    }
    return nullptr;
}

QString uniqueName(const QString &wanted, QStringList &used)
{
    QString name = wanted;
    for (int n = 2; used.contains(name, Qt::CaseInsensitive); ++n)
        name = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
    used.append(name);
    return name;
}

} // namespace

LocalOfficeStore::LocalOfficeStore(const OfficeSettings &settings)
    : m_index(std::make_shared<MailFolderIndex>())
{
    QStringList names;
    for (const QString &folder : settings.mailFolders) {
        const QFileInfo info(folder);
        if (!info.isDir()) {
            throw VxError(
                QStringLiteral("Der E-Mail-Ordner „%1“ ist nicht vorhanden (Einstellungen "
                               "unter „%2“).")
                    .arg(folder, OfficeSettings::Key()));
        }
        MaildirFolder::Place place;
        place.storeRoot = info.canonicalFilePath();
        place.dir = place.storeRoot;
        const QString base = info.canonicalFilePath().section(u'/', -1);
        const QString name = uniqueName(base.isEmpty() ? place.storeRoot : base, names);
        m_mailRoots.append(std::make_shared<MaildirFolder>(name, place, m_index));
    }
    if (!settings.contactFolder.isEmpty()) {
        m_contacts = std::make_unique<VCardContactRoot>(
            settings.contactFolder, uniqueName(QStringLiteral("Kontakte"), names),
            settings.contactNewFolder);
    }
}

LocalOfficeStore::~LocalOfficeStore() = default;

OfficeFolderList LocalOfficeStore::Folders() const
{
    OfficeFolderList folders = m_mailRoots;
    if (m_contacts)
        folders.append(m_contacts->RootFolder());
    return folders;
}

OfficeItemPtr LocalOfficeStore::GetItemFromID(const QString &entryId, const QString &storeId) const
{
    if (m_contacts && m_contacts->Contains(storeId))
        return m_contacts->Open(entryId, storeId);
    if (entryId.size() != 41 || !entryId.startsWith(u'M'))
        return nullptr;
    // A listed mail is found at once, unless its file was renamed since (its flags changed):
    // then the folders are listed again until it turns up.
    const QString known = m_index->paths.value(entryId);
    if (!known.isEmpty() && QFileInfo(known).isFile())
        return std::make_shared<LocalMailItem>(known, entryId);
    for (const OfficeFolderPtr &root : m_mailRoots) {
        if (auto item = findMail(root, entryId))
            return item;
    }
    return nullptr;
}

std::shared_ptr<ContactItem> LocalOfficeStore::CreateContact()
{
    if (!m_contacts) {
        throw VxError(QStringLiteral("Es ist kein Kontakte-Ordner eingerichtet (Einstellung "
                                     "„ContactFolder“ unter „%1“).")
                          .arg(OfficeSettings::Key()));
    }
    return m_contacts->Create();
}

bool LocalOfficeStore::HasMailFolders() const
{
    return !m_mailRoots.isEmpty();
}

bool LocalOfficeStore::HasContactFolders() const
{
    return m_contacts != nullptr;
}
