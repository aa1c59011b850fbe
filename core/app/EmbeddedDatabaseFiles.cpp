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

// The path as the kernel finds it: links followed (a link whose target is missing as well),
// "." and ".." steps gone, the folder canonical where it exists.
QString resolvedPath(const QString &path)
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

bool sameInode(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

bool IsEmbeddedDatabaseFile(const QString &path)
{
    const QString database = databaseFile();
    if (database.isEmpty() || path.trimmed().isEmpty())
        return false;
    const QString candidate = resolvedPath(path);
    // SQLite names the companions after the database file's real place; the configured
    // name may be a link to it.
    const QString real = resolvedPath(database);
    for (const QString &suffix : companionSuffixes()) {
        if (candidate == real + suffix || candidate == resolvedPath(database + suffix))
            return true;
        if (sameInode(path, real + suffix))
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
    const QString folder = QFileInfo(resolvedPath(path)).absolutePath();
    // The configured file's folder as well as the real file's, when the name is a link.
    return folder == QFileInfo(resolvedPath(database)).absolutePath() ||
           folder == QFileInfo(QFileInfo(database).absolutePath()).canonicalFilePath();
}
