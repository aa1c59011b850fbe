/*
 * Reads the sweeper's INI file into a SweeperSettings, after first checking that the file is
 * readable and parses. An empty ConfigDir becomes the program's folder. The folders are collected
 * from the numbered keys, and the three waits are read as seconds, each falling back to its
 * default when absent or blank.
 */
#include "SweeperSettings.h"

#include "VxError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

double readSeconds(const QSettings &ini, const QString &key, double fallback,
                   const QString &fileName)
{
    const QVariant value = ini.value(QStringLiteral("Sweeper/") + key);
    if (!value.isValid() || value.toString().trimmed().isEmpty())
        return fallback;
    bool ok = false;
    const double seconds = value.toString().trimmed().toDouble(&ok);
    if (!ok || seconds < 0 || seconds > 86400)
        throw VxError(QStringLiteral("Die Einstellung %1 in %2 ist keine Anzahl Sekunden: %3")
                          .arg(key, fileName, value.toString()));
    return seconds;
}

} // namespace

SweeperSettings SweeperSettings::Load(const QString &fileName)
{
    if (!QFileInfo(fileName).isReadable())
        throw VxError(
            QStringLiteral("Die Einstellungen %1 können nicht gelesen werden.").arg(fileName));
    QSettings ini(fileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw VxError(QStringLiteral("Die Einstellungen %1 sind fehlerhaft.").arg(fileName));
    SweeperSettings settings;
    settings.fileName = fileName;
    settings.configDir = ini.value(QStringLiteral("Sweeper/ConfigDir")).toString();
    // Installed beside the program, the sweeper reads the program's own configuration.
    if (settings.configDir.isEmpty())
        settings.configDir = QCoreApplication::applicationDirPath();
    // Numbering starts at 1 and stops at the first missing or blank key: with Folder1, Folder2 and
    // Folder4 set, only the first two are read.
    for (int i = 1;; ++i) {
        const QString folder =
            ini.value(QStringLiteral("Sweeper/Folder%1").arg(i)).toString().trimmed();
        if (folder.isEmpty())
            break;
        settings.folders << folder;
    }
    settings.initialWait = readSeconds(ini, QStringLiteral("InitialWait"), 5, fileName);
    settings.passWait = readSeconds(ini, QStringLiteral("PassWait"), 60, fileName);
    settings.rowWait = readSeconds(ini, QStringLiteral("RowWait"), 2, fileName);
    return settings;
}
