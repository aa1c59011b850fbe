#pragma once

#include <QObject>

class QAbstractFileIconProvider;

// Keeps the file lists of the program's dialogs from opening the files they list.
//
// The embedded database holds its locks as POSIX record locks, which the kernel drops for the
// whole process as soon as the process closes any descriptor of the file: a file dialog or a
// folder chooser that shows the database's folder (the working folder's parent) and reads each
// file's first bytes to find its type would release them, and the next program to close the
// database would take the write-ahead log from under this one. Installed on the application,
// the guard gives every file-system model (file dialogs, their completers, the folder chooser)
// an icon provider that tells a file's type by its name alone, before the model asks for the
// first icon.
class CFileListingGuard : public QObject
{
public:
    using QObject::QObject;

    // The provider the guard gives the models; it lives as long as the process, so a model
    // that outlives the guard keeps a valid one.
    static QAbstractFileIconProvider *IconProvider();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
