#include "support/CRegistryManager.h"

#include "RegistryStore.h"

QString CRegistryManager::MakerKey()
{
    return QStringLiteral("\\Software\\" VX_COMPANY_NAME);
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
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

QString CRegistryManager::ReadInstallDir() const
{
    return ReadValue(QStringLiteral("InstallDir")).toString();
}
