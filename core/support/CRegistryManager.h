#pragma once

#include "Variant.h"

#include <QString>

#include <memory>

class RegistryStore;

// Read access to the program's machine-wide switches below the maker's key
// "\Software\Halvenwerk" (trace level, change-log switches, the install folder). Callers create
// one, read one or two values and drop it again.
class CRegistryManager
{
public:
    // Opens "\Software\Halvenwerk" + subKey; an empty sub-key names the maker's key itself.
    // Failing to open raises nothing: every read then gives an empty text.
    explicit CRegistryManager(const QString &subKey, bool canCreate = false, bool readOnly = false);
    ~CRegistryManager();
    CRegistryManager(const CRegistryManager &) = delete;
    CRegistryManager &operator=(const CRegistryManager &) = delete;

    // The value's text; an empty text when the value or the key is missing.
    Variant ReadValue(const QString &name) const;
    // The install folder the setup wrote below the product's key (value "InstallDir"), as
    // the export libraries find the program they were loaded by; empty when missing.
    QString ReadInstallDir() const;
    bool IsOpened() const { return m_opened; }

    static QString MakerKey();
    // Where the user sets a value below "\Software\Halvenwerk" + subKey on this system, as a
    // message names it: "in der Datei „~/.config/Halvenwerk/registry.ini“ im Abschnitt
    // „[Software/Halvenwerk/Quorvel/Netfonds]“ unter dem Schlüssel „Host“" (the user's settings
    // file, the home folder written as "~").
    static QString SettingPlace(const QString &subKey, const QString &name);

private:
    std::unique_ptr<RegistryStore> m_registry;
    bool m_opened = false;
};
