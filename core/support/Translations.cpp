/*
 * Installs Qt's German catalogue with one translator object that tries each folder in turn. The
 * translator carries a fixed object name, so a second call finds it among the application's direct
 * children and returns at once.
 */
#include "support/Translations.h"

#include "support/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const char kTranslatorName[] = "vxQtBaseGerman";

} // namespace

bool InstallGermanTranslations(QCoreApplication &app)
{
    // Only a translator that loaded is kept. A failed one is deleted below, so a later call
    // searches again.
    if (app.findChild<QTranslator *>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly))
        return true;

    const QStringList folders{
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
    };
    // Parented to the application, so once installed the translator lives as long as the
    // application.
    auto *translator = new QTranslator(&app);
    translator->setObjectName(QLatin1String(kTranslatorName));
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_de"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    qCWarning(lcCore) << "Qt's German translation qtbase_de was not found in" << folders;
    return false;
}
