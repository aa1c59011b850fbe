#pragma once

#include <QString>

// The files of the embedded database that nothing but its connection may open.
//
// SQLite holds its locks on the database as POSIX record locks, which the kernel drops for the
// whole process as soon as the process closes any descriptor of the file, whoever opened it:
// reading the database or its "-wal", "-shm" or "-journal" to type, hash, size or copy it, or
// writing over it, would release them, and the next program to close the database would
// checkpoint and delete the write-ahead log under this one. Every road by which a file the user
// names is opened, read or written asks here first.

// Whether the path names the connected embedded database or one of its "-wal", "-shm" and
// "-journal" files: through symbolic links and "." or ".." steps (a link whose target does not
// exist yet included, since writing through it would create the file) and through another hard
// link of an existing one. False without an embedded database and for an empty path.
bool IsEmbeddedDatabaseFile(const QString &path);
// Raises VxError with the German reason when IsEmbeddedDatabaseFile holds for the path.
void CheckNotEmbeddedDatabaseFile(const QString &path);
// The German reason why the path may not be used.
QString EmbeddedDatabaseFileMessage(const QString &path);
// Whether the file, or the file a symbolic link leads to, lies directly in the embedded
// database's folder (links of the folders resolved), where a file is judged by its name and
// never by its content.
bool IsInEmbeddedDatabaseFolder(const QString &path);
// The path as the kernel finds it: symbolic links of the file followed (a link whose target is
// missing as well), "." and ".." steps gone, the folder canonical where it exists. What the
// checks of this file judge, and what any rule on where a file lies should judge.
QString ResolvedFilePath(const QString &path);
