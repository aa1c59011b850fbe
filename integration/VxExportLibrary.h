#pragma once

#include "Variant.h"
#include "integration/VxExportAbi.h"

#include <QHash>
#include <QLibrary>
#include <QString>

// An export library loaded for a template run: VxExportInit and VxExportFinish around the
// calls of its value getters under the protocol of VxExportAbi.h.
//
// Only a library of the program's own bin folder is loaded: the template names it by a bare
// file name ("planexport.dll" stands for "libplanexport.so"), and that name must be a regular
// file in that folder. A value export must be a function of the library file itself (not one
// of a library it uses, not one of the frame's). Every refusal and failure raises VxError with
// a German message naming the file or the export; a getter's own failure raises the message
// the library kept for it.
class VxExportLibrary
{
public:
    // The full path of the stored file name in the program's bin folder; raises for anything
    // else than a file name of a regular file there.
    static QString ResolvePath(const QString &storedName);
    // The key record of the run's key values: a person id, or an array of the person id and
    // the flag whether the calling program shows archived rows.
    static VxExportKey KeyRecord(const Variant &keyValues);

    // Loads the library of a path ResolvePath gave; raises when it cannot be loaded or lacks
    // VxExportInit or VxExportFinish.
    explicit VxExportLibrary(const QString &path);
    // Releases the library object; the process keeps the file mapped until it ends.
    ~VxExportLibrary();
    VxExportLibrary(const VxExportLibrary &) = delete;
    VxExportLibrary &operator=(const VxExportLibrary &) = delete;

    const QString &Path() const { return m_path; }

    void Init(const Variant &keyValues, int userId, int dbIndex);
    // Never raises (it runs when a run ends); a failure is logged.
    void Finish();
    // The value of the named export for the argument; empty for "no value".
    QString GetValue(const QString &exportName, const QString &arg);

private:
    QFunctionPointer resolveOwn(const QString &exportName);
    [[noreturn]] void raiseFailure(const QString &exportName);

    QString m_path;
    QString m_fileName;
    QLibrary m_library;
    TExportInitProc m_init = nullptr;
    TExportInitProc m_finish = nullptr;
    TExportLastErrorFunc m_lastError = nullptr;
    QHash<QString, TExportValueFunc> m_getters;
};
