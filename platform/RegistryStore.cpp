/*
 * Answers registry-style look-ups from a stack of INI files. currentSnapshot stamps every file
 * that fileNames lists and reparses all of them into one process-wide cached Snapshot only when a
 * stamp differs. The merge lets the first-listed file win. Each RegistryStore keeps the snapshot
 * it took in openKey, so valueExists and readString see the files as they were at that moment
 * until closeKey or the next openKey. Key paths and value names are lower-cased with "/"
 * separators before any look-up, and a ClassesRoot store looks under "classes".
 */
#include "RegistryStore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace {

// Relative to each configuration folder; the maker's name, as in the key "Software/Halvenwerk".
const QString kStoreFile = QStringLiteral("Halvenwerk/registry.ini");
// Name that an empty value name is mapped to in valueExists and readString; it is also the INI
// entry name under which a key's default value is stored.
const QString kDefaultValueName = QStringLiteral("@");

// "\Software\Halvenwerk\" and "software/halvenwerk" name the same key.
QString normalizedPath(const QString &path)
{
    // Splitting with SkipEmptyParts drops leading, trailing and doubled separators, so "\A\\B\"
    // becomes "a/b". A path made only of separators, or an empty one, yields "", which callers
    // treat as the root.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/')).toLower();
}

QString joinPath(const QString &a, const QString &b)
{
    // An empty side adds no slash, so joinPath("", "@") is "@", the default value at the root, and
    // never "/@".
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QLatin1Char('/') + b;
}

} // namespace

// Read-only once published: the values merged from all files, the key paths derived from them, and
// the stamps of the files they came from, which decide whether the snapshot can be reused.
struct RegistryStore::Snapshot
{
    // A type of the snapshot's own rather than of the anonymous namespace: where a batch of the
    // library includes this file, a member of such a type would warn (-Wsubobject-linkage).
    struct FileStamp
    {
        QString fileName;
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;

        // Stamp of one file's presence, size and modification time. A missing file keeps size 0
        // and a null time, so two stamps of the same missing file compare equal.
        static FileStamp of(const QString &fileName);
        bool operator==(const FileStamp &o) const
        {
            // Any difference in name, presence, size or time counts as a change, so
            // currentSnapshot then rereads every file, not just the changed one.
            return fileName == o.fileName && exists == o.exists && size == o.size &&
                   modified == o.modified;
        }
    };

    // In the order of fileNames(), so the lists compare equal only when the same files, in the
    // same order, look unchanged.
    QList<FileStamp> stamps;
    QHash<QString, QString> values; // lower-case "key/path/valuename" -> text
    QSet<QString> keys;             // lower-case paths of every key that holds a value below it
};

RegistryStore::Snapshot::FileStamp RegistryStore::Snapshot::FileStamp::of(const QString &fileName)
{
    const QFileInfo info(fileName);
    FileStamp s;
    s.fileName = fileName;
    // A directory of that name counts as missing, because isFile() is false for it.
    s.exists = info.isFile();
    if (s.exists) {
        s.size = info.size();
        s.modified = info.lastModified();
    }
    return s;
}

namespace {

// A later call overwrites entries of the same normalized name, which gives currentSnapshot its
// precedence order. A read error only warns; whatever QSettings did read is still merged.
void readFileInto(const QString &fileName, QHash<QString, QString> &values)
{
    QSettings ini(fileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        qWarning("Die Einstellungsdatei %s kann nicht vollständig gelesen werden.",
                 qUtf8Printable(fileName));
    // Each key QSettings reports is a slash-separated path ending in the entry name, so after
    // normalizing it matches what joinPath(m_openKey, valueName) builds in readString.
    const QStringList keys = ini.allKeys();
    for (const QString &key : keys) {
        const QVariant v = ini.value(key);
        // For example, an unquoted "A=x,y" comes back from QSettings as a list and is stored as
        // "x, y".
        const QString text = v.typeId() == QMetaType::QStringList
                                 ? v.toStringList().join(QStringLiteral(", "))
                                 : v.toString();
        values.insert(normalizedPath(key), text);
    }
}

} // namespace

// The files are parsed only when one of them changed (size or time stamp), so the frequent
// look-ups of the trace level cost one stat() per file.
std::shared_ptr<const RegistryStore::Snapshot> RegistryStore::currentSnapshot()
{
    // One cache for the whole process, guarded by the mutex. A published snapshot is never
    // modified, so a store holding one reads it without locking.
    static QMutex mutex;
    static std::shared_ptr<const Snapshot> cached;

    // Stamping runs before the lock, so callers stat in parallel. If two see the same change, the
    // second one to lock finds the cache already matching its stamps and reuses it.
    const QStringList files = RegistryStore::fileNames();
    QList<Snapshot::FileStamp> stamps;
    stamps.reserve(files.size());
    for (const QString &f : files)
        stamps.append(Snapshot::FileStamp::of(f));

    QMutexLocker lock(&mutex);
    if (cached && cached->stamps == stamps)
        return cached;

    auto snap = std::make_shared<Snapshot>();
    snap->stamps = stamps;
    // Least important first, so that more important files overwrite.
    for (auto it = stamps.crbegin(); it != stamps.crend(); ++it) {
        // A missing file is not read, but its stamp stays in the list, so the file appearing later
        // forces a reread.
        if (it->exists)
            readFileInto(it->fileName, snap->values);
    }
    // Builds the key set from every proper prefix of each value path: "software/x/level" adds
    // "software/x" and "software". The walk stops at the first prefix already present, because
    // that prefix's parents were added with it. A value at the root ("@") has no slash and adds
    // nothing.
    for (auto it = snap->values.cbegin(); it != snap->values.cend(); ++it) {
        QString key = it.key();
        for (qsizetype slash = key.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = key.lastIndexOf(QLatin1Char('/'))) {
            key.truncate(slash);
            if (snap->keys.contains(key))
                break;
            snap->keys.insert(key);
        }
    }
    cached = std::move(snap);
    return cached;
}

RegistryStore::RegistryStore(Root root) : m_root(root) {}

RegistryStore::~RegistryStore() = default;

QStringList RegistryStore::fileNames()
{
    // standardLocations() lists the writable (user) folder first, then $XDG_CONFIG_DIRS in order.
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The user's folder is removed wherever it appears and put in front, so it stands first
    // exactly once whatever order standardLocations returns.
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    dirs.removeAll(user);
    dirs.prepend(user);
    QStringList files;
    for (const QString &d : std::as_const(dirs)) {
        // An empty folder is skipped, so a path starting with "/" directly followed by the store
        // file's name is never produced.
        if (!d.isEmpty())
            files.append(d + QLatin1Char('/') + kStoreFile);
    }
    // A folder listed twice in $XDG_CONFIG_DIRS would otherwise be stamped and read twice.
    files.removeDuplicates();
    return files;
}

QString RegistryStore::fullPath(const QString &key) const
{
    const QString path = normalizedPath(key);
    // For example, ClassesRoot with "X.Y\CurVer" gives "classes/x.y/curver". An empty key gives
    // the root itself ("" or "classes").
    return m_root == Root::ClassesRoot ? joinPath(QStringLiteral("classes"), path) : path;
}

bool RegistryStore::openKey(const QString &key, bool canCreate)
{
    // Closing first means a refused open leaves the store closed, not still on the previous key.
    closeKey();
    auto snap = currentSnapshot();
    const QString path = fullPath(key);
    // The root (empty path) always opens. A missing key opens only with canCreate, and it then
    // reads nothing, because no value path of the kept snapshot starts with it.
    if (!path.isEmpty() && !snap->keys.contains(path) && !canCreate)
        return false;
    m_snapshot = std::move(snap);
    m_openKey = path;
    // Kept as the caller spelled it, so currentKey returns the same text that was passed to
    // openKey.
    m_openKeyDisplay = key;
    m_open = true;
    return true;
}

bool RegistryStore::openKeyReadOnly(const QString &key)
{
    return openKey(key, false);
}

void RegistryStore::closeKey()
{
    m_snapshot.reset();
    m_openKey.clear();
    m_openKeyDisplay.clear();
    m_open = false;
}

bool RegistryStore::isKeyOpen() const
{
    return m_open;
}

QString RegistryStore::currentKey() const
{
    return m_openKeyDisplay;
}

bool RegistryStore::keyExists(const QString &key) const
{
    const QString path = fullPath(key);
    // Uses a fresh snapshot, not the one held for the open key, so it can see a key that appeared
    // after openKey. An empty path is the root and always exists.
    return path.isEmpty() || currentSnapshot()->keys.contains(path);
}

bool RegistryStore::valueExists(const QString &name) const
{
    if (!m_open)
        return false;
    // Only the name is lower-cased; m_openKey is already normalized. Both "" and "@" end on the
    // default value.
    const QString valueName = name.isEmpty() ? kDefaultValueName : name.toLower();
    return m_snapshot->values.contains(joinPath(m_openKey, valueName));
}

QString RegistryStore::readString(const QString &name) const
{
    if (!m_open)
        return QString();
    const QString valueName = name.isEmpty() ? kDefaultValueName : name.toLower();
    // A missing entry and a present empty one both read as ""; valueExists tells them apart.
    return m_snapshot->values.value(joinPath(m_openKey, valueName));
}
