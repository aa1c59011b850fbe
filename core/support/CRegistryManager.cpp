/*
 * Reads values below the key formed by VX_COMPANY_NAME through a RegistryStore opened in the
 * constructor and closed in the destructor, and tells the user in a German message which settings
 * file, section and key holds a value.
 */
#include "support/CRegistryManager.h"

#include "RegistryStore.h"

#include <QDir>

QString CRegistryManager::MakerKey()
{
    return QStringLiteral("\\Software\\" VX_COMPANY_NAME);
}

QString CRegistryManager::SettingPlace(const QString &subKey, const QString &name)
{
    QString file = RegistryStore::fileNames().value(0);
    const QString home = QDir::homePath() + u'/';
    // Example: "/home/u/.config/r.ini" becomes "~/.config/r.ini". The size check skips an empty
    // home path, where home would be just "/" and match every absolute path.
    if (home.size() > 1 && file.startsWith(home))
        file = QStringLiteral("~/") + file.mid(home.size());
    QString section = MakerKey() + subKey;
    // "\Software\X\Sub" becomes "Software/X/Sub", the form of the section in the file.
    section.replace(u'\\', u'/');
    while (section.startsWith(u'/'))
        section.remove(0, 1);
    return QStringLiteral("in der Datei „%1“ im Abschnitt „[%2]“ unter dem Schlüssel „%3“")
        .arg(file, section, name);
}

CRegistryManager::CRegistryManager(const QString &subKey, bool canCreate, bool readOnly)
    : m_registry(std::make_unique<RegistryStore>(RegistryStore::Root::LocalMachine))
{
    const QString key = MakerKey() + subKey;
    m_opened = readOnly ? m_registry->openKeyReadOnly(key) : m_registry->openKey(key, canCreate);
}

CRegistryManager::~CRegistryManager()
{
    m_registry->closeKey();
}

Variant CRegistryManager::ReadValue(const QString &name) const
{
    // Always a text, never Empty or Null: callers test for "" to mean "not set".
    QString text = m_opened ? m_registry->readString(name) : QString();
    // A missing value comes back null; it is turned into an empty, non-null text.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

QString CRegistryManager::ReadInstallDir() const
{
    return ReadValue(QStringLiteral("InstallDir")).toString();
}
