#pragma once

#include <QString>
#include <QStringList>

// Deleting a file that a database row names, confined to folders the caller trusts: the file
// must be a regular file (no link, no folder) whose folder, with every link resolved, is one of
// the folders or lies below one. The folder is opened first and the file is deleted through
// that open folder, so a link swapped in for the folder meanwhile cannot redirect the delete.
enum class ConfinedRemoval {
    Deleted,
    Missing,  // no file of that name
    Outside,  // not below a permitted folder (or no folder permitted)
    NotAFile, // a link, a folder or anything else that is no regular file
    Failed,   // the system refused (still open elsewhere, no right)
};

ConfinedRemoval RemoveConfinedFile(const QString &path, const QStringList &permittedFolders);
// A German description of the result for traces.
QString ConfinedRemovalText(ConfinedRemoval result);
