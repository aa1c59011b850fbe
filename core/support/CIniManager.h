#pragma once

#include "Variant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct CIniValue
{
    QString section;
    QString key;
    QString value;
};

// An INI file loaded once into an ordered list of entries (duplicates kept), answered from
// memory and written back when freed, but only when something changed and only into a file
// that exists already.
//
// Reading follows the Windows profile files: "[section]" lines, "key=value" split at the first
// "=", key and value trimmed, ";" starts a comment line, keys before the first section and
// lines without "=" are skipped. Lookups are exact, letter case included.
//
// A key to look up (a Variant) is a list of two texts {section, key}, an integer position in
// the list (from 0; outside the list raises VxError) or a text: the key in any section.
//
// Files are read as UTF-8 when they are valid UTF-8 (with or without BOM), as UTF-16 with a BOM,
// and otherwise as Windows-1252, the code page of older Windows files; they are written back in
// the same encoding. Only when a new text cannot be held by Windows-1252 is the file rewritten
// as UTF-8, so that nothing is lost.
class CIniManager
{
public:
    explicit CIniManager(const QString &fileName = QString());
    // Saves when dirty; errors are logged, since a destructor cannot report them.
    ~CIniManager();
    CIniManager(const CIniManager &) = delete;
    CIniManager &operator=(const CIniManager &) = delete;

    const QString &FileName() const { return m_fileName; }
    bool IsDirty() const { return m_dirty; }
    int Count() const { return int(m_entries.size()); }
    const CIniValue &Entry(int index) const;

    // Appends the entries of the file when it exists. An existing file that cannot be read
    // raises VxError.
    void Load();
    void LoadFromStrings(const QStringList &lines);
    // The entries, or those of one section, as INI text: a "[section]" line followed by its
    // keys and an empty line per section, sections in order of first appearance.
    void SaveToStrings(QStringList &lines, const QString &section = QString()) const;
    QStringList SaveToStrings(const QString &section = QString()) const;

    // Appends an entry without making the manager dirty. Texts that the file could not hold as
    // one line (line breaks, "=" in a key, "]" in a section...) raise VxError.
    void AddValue(const QString &section, const QString &key, const QString &value);

    // First entry with the key and, when section is not empty, the section.
    CIniValue *FindEntry(const QString &section, const QString &key, int *index = nullptr);
    const CIniValue *FindEntry(const QString &section, const QString &key,
                               int *index = nullptr) const;
    CIniValue *FindValue(const Variant &key);
    const CIniValue *FindValue(const Variant &key) const;

    void GetValue(const Variant &key, QString &value) const;
    QString GetValue(const Variant &key) const;
    // Changes an existing entry (dirty when the value differs) or, for a {section, key} key,
    // appends a new one (dirty); any other unknown key does nothing.
    void SetValue(const Variant &key, const QString &value);

    // Remove entries without making the manager dirty; the file keeps their lines.
    void DeleteValue(const QString &section, const QString &key);
    void DeleteSection(const QString &section);

    // Writes every entry into the existing file: the n-th entry of a section and key goes to
    // the n-th line of that section and key, or is appended to the section (a new section goes
    // to the end). Lines of other content stay exactly as they were; the file is not written
    // when no value differs. A missing file is not created.
    void Save();

private:
    void appendFromText(const QStringList &lines);

    QString m_fileName;
    std::vector<std::unique_ptr<CIniValue>> m_entries;
    bool m_dirty = false;
};
