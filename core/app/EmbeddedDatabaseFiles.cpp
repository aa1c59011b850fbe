#include "app/EmbeddedDatabaseFiles.h"

#include "CSqlConnection.h"
#include "VxError.h"
#include "app/CAppManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUrl>

#include <sys/stat.h>

namespace {

const QStringList &companionSuffixes()
{
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal")};
    return suffixes;
}

// The connected embedded database's file; empty for a server or an in-memory database. The
// connection keeps its file name while it is closed (procwatch asking the user).
QString databaseFile()
{
    CAppManager *manager = ExistingAppManager();
    CSqlConnection *connection = manager ? manager->Connection() : nullptr;
    if (!connection)
        return QString();
    const QSqlDatabase db = connection->Database();
    if (db.driverName() != u"QSQLITE")
        return QString();
    QString name = db.databaseName().trimmed();
    if (name.startsWith(QStringLiteral("file:")))
        name = QUrl(name).path();
    if (name.isEmpty() || name == u":memory:")
        return QString();
    return name;
}

// The database's file and its companions as the kernel finds them, worked out once per
// database name: every file the user names is compared with them, so the names are not
// resolved again for each file of a folder that is read in.
const QStringList &databaseNames(const QString &database)
{
    struct Names
    {
        QString database;
        QStringList names;
    };
    static thread_local Names cache;
    if (cache.database != database) {
        cache.names.clear();
        // SQLite names the companions after the database file's real place; the configured
        // name may be a link to it.
        const QString real = ResolvedFilePath(database);
        for (const QString &suffix : companionSuffixes()) {
            cache.names << real + suffix;
            const QString own = ResolvedFilePath(database + suffix);
            if (own != real + suffix)
                cache.names << own;
        }
        cache.database = database;
    }
    return cache.names;
}

} // namespace

QString ResolvedFilePath(const QString &path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        const QString target = info.symLinkTarget();
        if (target.isEmpty())
            break;
        current = QDir::cleanPath(target);
    }
    const QFileInfo info(current);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

bool IsEmbeddedDatabaseFile(const QString &path)
{
    const QString database = databaseFile();
    if (database.isEmpty() || path.trimmed().isEmpty())
        return false;
    const QStringList &names = databaseNames(database);
    if (names.contains(ResolvedFilePath(path)))
        return true;
    // Another hard link of one of them: the same file under another name.
    struct stat candidate;
    if (::stat(QFile::encodeName(path).constData(), &candidate) != 0)
        return false;
    for (const QString &name : names) {
        struct stat own;
        if (::stat(QFile::encodeName(name).constData(), &own) == 0 &&
            own.st_dev == candidate.st_dev && own.st_ino == candidate.st_ino)
            return true;
    }
    return false;
}

QString EmbeddedDatabaseFileMessage(const QString &path)
{
    return QStringLiteral("Die Datei „%1“ gehört zur Datenbank des Programms („%2“) und kann "
                          "hier nicht verwendet werden: Nur die Datenbank selbst darf sie "
                          "öffnen. Würde das Programm sie lesen oder überschreiben, gingen "
                          "später gespeicherte Daten verloren. Bitte wählen Sie eine andere "
                          "Datei.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(databaseFile()));
}

void CheckNotEmbeddedDatabaseFile(const QString &path)
{
    if (IsEmbeddedDatabaseFile(path))
        throw VxError(EmbeddedDatabaseFileMessage(path));
}

bool IsInEmbeddedDatabaseFolder(const QString &path)
{
    const QString database = databaseFile();
    if (database.isEmpty() || path.trimmed().isEmpty())
        return false;
    const QString folder = QFileInfo(ResolvedFilePath(path)).absolutePath();
    // The configured file's folder as well as the real file's, when the name is a link.
    return folder == QFileInfo(ResolvedFilePath(database)).absolutePath() ||
           folder == QFileInfo(QFileInfo(database).absolutePath()).canonicalFilePath();
}
