#pragma once

// An install root for export libraries beside a test's application database, as a default
// installation has it: <root>/bin with a copy of the database's configuration files, the
// libraries copied in on request and the program's install root overridden to it, so that the
// engine loads from <root>/bin and a library, finding the configuration beside itself,
// connects to the test's database. No setting "InstallDir" is written.
//
//   VxTestAppDatabase app(dbKind, schemas);
//   VxExportInstall install(app);
//   const QString path = install.addLibrary(VX_TEST_EXPORT_LIBRARY);

#include "VxTestAppDatabase.h"
#include "support/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class VxExportInstall
{
public:
    explicit VxExportInstall(const VxTestAppDatabase &app)
    {
        const QDir config(QDir(app.baseDir()).filePath(QStringLiteral("config")));
        QDir().mkpath(configDir());
        for (const QString &file : config.entryList(QDir::Files))
            QFile::copy(config.filePath(file), QDir(configDir()).filePath(file));
        SetInstallRootOverride(rootDir());
    }
    ~VxExportInstall() { SetInstallRootOverride(QString()); }
    VxExportInstall(const VxExportInstall &) = delete;
    VxExportInstall &operator=(const VxExportInstall &) = delete;

    QString rootDir() const { return m_root.path(); }
    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QString configDir() const { return m_root.filePath(QStringLiteral("bin/config")); }

    // Copies the built library into the bin folder (under its own name unless one is given)
    // and returns the copy's path.
    QString addLibrary(const QString &builtPath, const QString &fileName = QString())
    {
        const QString target = QDir(binDir()).filePath(
            fileName.isEmpty() ? QFileInfo(builtPath).fileName() : fileName);
        QFile::remove(target);
        if (!QFile::copy(builtPath, target))
            qFatal("cannot copy %s", qPrintable(builtPath));
        return target;
    }

private:
    QTemporaryDir m_root;
};
