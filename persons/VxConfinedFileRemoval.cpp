/*
 * Deletes a file only when its folder, once opened and resolved by the system, is a permitted
 * folder or lies below one, and only when the entry is a regular file. The type check and the
 * delete both go through the open folder's descriptor rather than the path. ConfinedRemovalText
 * turns each result into its German trace text.
 */
#include "persons/VxConfinedFileRemoval.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor at the end of the scope.
struct ConfinedOpenFolder
{
    int fd = -1;
    ~ConfinedOpenFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The path of an open folder as the system resolved it.
QString confinedFolderPath(int fd)
{
    // The link that names the descriptor points to the folder's resolved path; when it cannot be
    // read the result is empty and no permitted folder matches.
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

bool confinedBelow(const QString &folder, const QString &root)
{
    // The separator keeps a sibling with a longer name out: root "/data/a" admits "/data/a/x" but
    // not "/data/ab".
    return folder == root || folder.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

} // namespace

ConfinedRemoval RemoveConfinedFile(const QString &path, const QStringList &permittedFolders)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return ConfinedRemoval::Outside;
    // cleanPath folds ".." before the name is taken, so "/x/y/../f" is checked as "f" in "/x"; the
    // root path "/" has an empty name.
    const QFileInfo info(QDir::cleanPath(path));
    const QString name = info.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return ConfinedRemoval::NotAFile;
    ConfinedOpenFolder folder;
    folder.fd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // errno is read straight after the failed call, before anything can overwrite it.
    if (folder.fd < 0)
        return errno == ENOENT ? ConfinedRemoval::Missing : ConfinedRemoval::Failed;
    const QString resolved = confinedFolderPath(folder.fd);
    bool permitted = false;
    for (const QString &root : permittedFolders) {
        // A permitted folder that does not exist has an empty canonical path and is skipped.
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty() && !resolved.isEmpty() && confinedBelow(resolved, canonical)) {
            permitted = true;
            break;
        }
    }
    if (!permitted)
        return ConfinedRemoval::Outside;
    const QByteArray entry = QFile::encodeName(name);
    struct stat status
    {
    };
    // Without following links a link reports itself, so the regular-file test below refuses it.
    if (::fstatat(folder.fd, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? ConfinedRemoval::Missing : ConfinedRemoval::Failed;
    if (!S_ISREG(status.st_mode))
        return ConfinedRemoval::NotAFile;
    // Without AT_REMOVEDIR a folder put there meanwhile is refused; a link is removed itself,
    // never what it points to.
    if (::unlinkat(folder.fd, entry.constData(), 0) != 0)
        return errno == ENOENT ? ConfinedRemoval::Missing : ConfinedRemoval::Failed;
    return ConfinedRemoval::Deleted;
}

QString ConfinedRemovalText(ConfinedRemoval result)
{
    switch (result) {
    case ConfinedRemoval::Deleted:
        return QStringLiteral("gelöscht");
    case ConfinedRemoval::Missing:
        return QStringLiteral("Datei nicht vorhanden");
    case ConfinedRemoval::Outside:
        return QStringLiteral("liegt nicht in einem freigegebenen Ordner");
    case ConfinedRemoval::NotAFile:
        return QStringLiteral("ist keine gewöhnliche Datei");
    case ConfinedRemoval::Failed:
        return QStringLiteral("konnte nicht gelöscht werden");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}
