#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Machine-wide program switches kept the way the program's settings were designed around: keys
// forming a tree of paths ("Software/Halvenwerk/Quorvel") with string values, read-mostly.
//
// The store is a set of INI files read with QSettings:
//  - machine-wide defaults: <dir>/Halvenwerk/registry.ini for every dir of $XDG_CONFIG_DIRS
//    (default /etc/xdg); a folder named earlier in the list wins over a later one;
//  - the user's file: $XDG_CONFIG_HOME/Halvenwerk/registry.ini (default ~/.config), which
//    overrides every machine-wide value.
//
// An INI section is a key path, its entries are the values:
//
//     [Software/Halvenwerk/Quorvel]
//     TraceLevel=1
//
//     [Classes/Outlook.Application/CurVer]
//     @=Outlook.Application.16
//
// "@" names a key's default (unnamed) value, as in exported registry files. Key paths may be
// written with "/" or "\" and, like registry keys, are compared without regard to letter case;
// so are value names. A key exists when it or a key below it holds at least one value: an INI
// file cannot keep an empty section. Values containing a comma must be written in double
// quotes, otherwise QSettings reads them as a list (which is joined again with ", ").
class RegistryStore
{
public:
    enum class Root {
        LocalMachine, // the tree of program switches ("Software/...")
        ClassesRoot,  // registered automation classes, kept in the section tree "Classes/..."
    };

    explicit RegistryStore(Root root = Root::LocalMachine);
    ~RegistryStore();
    RegistryStore(const RegistryStore &) = delete;
    RegistryStore &operator=(const RegistryStore &) = delete;

    // Opens a key for reading and writing. A missing key is only opened when canCreate is set;
    // it then reads as empty until a value is stored in one of the files.
    bool openKey(const QString &key, bool canCreate);
    bool openKeyReadOnly(const QString &key);
    void closeKey();
    bool isKeyOpen() const;
    QString currentKey() const;

    bool keyExists(const QString &key) const;
    // Value names are those of the opened key; "" or "@" name its default value.
    bool valueExists(const QString &name) const;
    // The value's text, "" when no key is open or the value is missing.
    QString readString(const QString &name) const;

    // The files read, most important first (the user's file, then the machine-wide ones).
    static QStringList fileNames();

private:
    struct Snapshot;
    static std::shared_ptr<const Snapshot> currentSnapshot();
    QString fullPath(const QString &key) const;

    Root m_root;
    std::shared_ptr<const Snapshot> m_snapshot;
    QString m_openKey; // lower-case full path of the open key, without leading "/"
    QString m_openKeyDisplay;
    bool m_open = false;
};
