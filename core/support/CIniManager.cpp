/*
 * Keeps an INI file in memory as an ordered list of section, key and value entries, and writes
 * changes back into the file's own text. Load and LoadFromStrings run each line through parseLine
 * and append entries, grouped by the first appearance of their section. Lookups walk the list from
 * the front. SetValue marks the manager dirty, and the destructor then calls Save. Save rereads
 * and decodes the file, replaces only the value spans of matching lines, inserts new keys after
 * their section's last line and appends new sections, keeping each line end and the file's
 * encoding.
 */
#include "support/CIniManager.h"

#include "VxError.h"
#include "Windows1252.h"
#include "support/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>
#include <utility>

namespace {

// The encoding found when reading; Save encodes the rewritten text in the same one.
enum class FileEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Cp1252 };

struct DecodedFile
{
    QString text;
    FileEncoding encoding = FileEncoding::Utf8;
};

// Tries a BOM first, then strict UTF-8, and takes Windows-1252 when neither fits. The Stateless
// flag makes an incomplete sequence at the end count as an error instead of being held back for a
// later call.
DecodedFile decodeFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = dec.decode(QByteArrayView(bytes).sliced(3));
        // A BOM followed by invalid UTF-8 falls through to Windows-1252 of all bytes, the BOM
        // bytes included.
        if (!dec.hasError())
            return {text, FileEncoding::Utf8Bom};
    } else if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringConverter::Utf16LE);
        // The two BOM bytes are sliced off before decoding and re-added by encodeFile.
        return {dec.decode(QByteArrayView(bytes).sliced(2)), FileEncoding::Utf16LE};
    } else if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringConverter::Utf16BE);
        return {dec.decode(QByteArrayView(bytes).sliced(2)), FileEncoding::Utf16BE};
    } else {
        QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // Without a BOM, any valid UTF-8 (plain ASCII included) is kept as Utf8.
        QString text = dec.decode(bytes);
        if (!dec.hasError())
            return {text, FileEncoding::Utf8};
    }
    return {FromWindows1252(bytes), FileEncoding::Cp1252};
}

// Mirrors decodeFile: each encoding gets back the BOM it was read with.
QByteArray encodeFile(const QString &text, FileEncoding encoding, const QString &fileName)
{
    switch (encoding) {
    case FileEncoding::Utf8:
        return text.toUtf8();
    case FileEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case FileEncoding::Utf16LE: {
        QStringEncoder enc(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc.encode(text));
    }
    case FileEncoding::Utf16BE: {
        QStringEncoder enc(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(enc.encode(text));
    }
    case FileEncoding::Cp1252:
        // When ToWindows1252 gives no bytes, the whole text goes out as UTF-8 and a warning is
        // logged; the next read then finds valid UTF-8 and keeps it.
        if (auto bytes = ToWindows1252(text))
            return *bytes;
        qCWarning(lcConfig) << "INI file" << fileName
                            << "gets a text Windows-1252 cannot hold; it is written as UTF-8";
        return text.toUtf8();
    }
    // Reached only for a value outside the enum, since every case returns.
    return text.toUtf8();
}

struct ParsedLine
{
    enum Kind { Other, Section, Key };
    Kind kind = Other;
    QString name; // section name or key
    QString value;
    qsizetype valueFrom = 0; // the value's span in the raw line, for rewriting it in place
    qsizetype valueTo = 0;
};

// Example: "  Host = a b  " has '=' at 7; the value span is 9..12 and the value is "a b", while
// the spaces around it stay in the raw line.
ParsedLine parseLine(const QString &raw)
{
    ParsedLine line;
    const QString t = raw.trimmed();
    // Blank lines and ';' comment lines stay Other and are never entries.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        // "[name]" as a whole, or "[name] trailing text" as the Windows reader takes it.
        const qsizetype close =
            t.endsWith(QLatin1Char(']')) ? t.size() - 1 : t.indexOf(QLatin1Char(']'));
        // Without any ']' the line is not a header and is tried as a key below, so "[a=b" becomes
        // key "[a".
        if (close > 0) {
            line.kind = ParsedLine::Section;
            line.name = t.mid(1, close - 1).trimmed();
            return line;
        }
    }
    // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c".
    const qsizetype eq = raw.indexOf(QLatin1Char('='));
    if (eq < 0)
        return line;
    line.name = raw.left(eq).trimmed();
    // A line such as "=value" has no key and is skipped.
    if (line.name.isEmpty())
        return line;
    line.kind = ParsedLine::Key;
    qsizetype from = eq + 1;
    qsizetype to = raw.size();
    // Trimmed by index rather than with trimmed() so that the offsets stay valid in the untrimmed
    // line; a trailing '\r' left by a split at '\n' counts as space here.
    while (from < to && raw.at(from).isSpace())
        ++from;
    while (to > from && raw.at(to - 1).isSpace())
        --to;
    line.valueFrom = from;
    line.valueTo = to;
    line.value = raw.mid(from, to - from);
    return line;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// A line break in a value would turn into a second line once saved.
void requireValue(const QString &key, const QString &value)
{
    if (hasLineBreak(value))
        throw VxError(QStringLiteral("Der Wert für \"%1\" in einer INI-Datei darf keinen "
                                     "Zeilenumbruch enthalten.")
                          .arg(key));
}

// Keeps every written line readable by parseLine as the same section and key: no surrounding
// spaces (read trimmed), no '=' (the split point), and no leading ';' or '[' (comment or header).
void requireWritable(const QString &section, const QString &key, const QString &value)
{
    if (section.isEmpty() || hasLineBreak(section) || section != section.trimmed())
        throw VxError(QStringLiteral("\"%1\" ist kein gültiger Abschnittsname einer INI-Datei.")
                          .arg(section));
    if (key.isEmpty() || hasLineBreak(key) || key != key.trimmed() ||
        key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char(';')) ||
        key.startsWith(QLatin1Char('[')))
        throw VxError(
            QStringLiteral("\"%1\" ist kein gültiger Schlüssel einer INI-Datei.").arg(key));
    requireValue(key, value);
}

// Either form of list is accepted as a {section, key} pair.
bool isKeyList(const Variant &key)
{
    return Var::isArray(key) || key.metaType() == QMetaType::fromType<QStringList>();
}

// Exactly two texts; {"A"} or three texts raise VxError.
QStringList keyList(const Variant &key)
{
    const QStringList list = key.toStringList();
    if (list.size() != 2)
        throw VxError(QStringLiteral("Ein INI-Schlüssel als Liste besteht aus genau zwei Texten: "
                                     "Abschnitt und Schlüssel."));
    return list;
}

// Callers test that the file exists first, so this throws only for a file that exists but cannot
// be opened.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw VxError(QStringLiteral("Die INI-Datei \"%1\" kann nicht gelesen werden: %2")
                          .arg(fileName, file.errorString()));
    return file.readAll();
}

using SectionKey = std::pair<QString, QString>;

} // namespace

CIniManager::CIniManager(const QString &fileName) : m_fileName(fileName)
{
    // An unreadable existing file makes the constructor throw.
    Load();
}

CIniManager::~CIniManager()
{
    if (!m_dirty)
        return;
    // Save can throw, and an exception leaving a destructor would end the program, so errors are
    // logged here.
    try {
        Save();
    } catch (const VxError &e) {
        qCWarning(lcConfig) << e.message();
    } catch (const std::exception &e) {
        qCWarning(lcConfig) << "INI file" << m_fileName << "not saved:" << e.what();
    }
}

const CIniValue &CIniManager::Entry(int index) const
{
    // The range check makes a bad index raise VxError instead of reading outside the vector.
    if (index < 0 || index >= Count())
        throw VxError(
            QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1).").arg(index));
    return *m_entries[size_t(index)];
}

void CIniManager::Load()
{
    // An empty name, a missing path or a directory loads nothing.
    if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile())
        return;
    // Appends, so a second call adds every entry again.
    appendFromText(decodeFile(readFile(m_fileName)).text.split(QLatin1Char('\n')));
}

void CIniManager::LoadFromStrings(const QStringList &lines)
{
    appendFromText(lines);
}

// Example: "[A] x=1", "[B] y=2", "[A] z=3" give A.x, A.z, B.y. The grouping spans only the lines
// of this call, not entries loaded earlier.
void CIniManager::appendFromText(const QStringList &lines)
{
    // A section that appears twice contributes its keys to its first appearance, so the
    // entries come section by section; within a section they keep the order of the text.
    QList<QString> order;
    QHash<QString, QList<CIniValue>> bySection;
    bool inSection = false;
    QString current;
    for (const QString &raw : lines) {
        ParsedLine line = parseLine(raw);
        if (line.kind == ParsedLine::Section) {
            current = line.name;
            inSection = true;
            if (!bySection.contains(current)) {
                order.append(current);
                bySection.insert(current, {});
            }
        } else if (line.kind == ParsedLine::Key && inSection) {
            bySection[current].append(
                CIniValue{current, std::move(line.name), std::move(line.value)});
        }
    }
    for (const QString &name : std::as_const(order)) {
        for (CIniValue &entry : bySection[name])
            m_entries.push_back(std::make_unique<CIniValue>(std::move(entry)));
    }
}

// Built from the entries in memory, so comments and other lines of the file do not appear. An
// empty section argument takes every section.
void CIniManager::SaveToStrings(QStringList &lines, const QString &section) const
{
    lines.clear();
    QList<QString> order;
    QHash<QString, QStringList> bySection;
    for (const auto &entry : m_entries) {
        if (!section.isEmpty() && entry->section != section)
            continue;
        auto it = bySection.find(entry->section);
        if (it == bySection.end()) {
            order.append(entry->section);
            it = bySection.insert(entry->section, {});
        }
        it->append(entry->key + QLatin1Char('=') + entry->value);
    }
    for (const QString &name : std::as_const(order)) {
        lines.append(QLatin1Char('[') + name + QLatin1Char(']'));
        lines.append(bySection.value(name));
        lines.append(QString());
    }
}

QStringList CIniManager::SaveToStrings(const QString &section) const
{
    QStringList lines;
    SaveToStrings(lines, section);
    return lines;
}

void CIniManager::AddValue(const QString &section, const QString &key, const QString &value)
{
    // Validated before the push, so a rejected entry leaves the list unchanged.
    requireWritable(section, key, value);
    m_entries.push_back(std::make_unique<CIniValue>(CIniValue{section, key, value}));
}

CIniValue *CIniManager::FindEntry(const QString &section, const QString &key, int *index)
{
    // Shares the one search in the const overload.
    return const_cast<CIniValue *>(std::as_const(*this).FindEntry(section, key, index));
}

const CIniValue *CIniManager::FindEntry(const QString &section, const QString &key,
                                        int *index) const
{
    // Linear scan, first match wins; an empty section matches the key in any section.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const CIniValue &e = *m_entries[i];
        if (e.key == key && (section.isEmpty() || e.section == section)) {
            if (index)
                *index = int(i);
            return &e;
        }
    }
    // -1 when nothing matches, so callers can test the index alone.
    if (index)
        *index = -1;
    return nullptr;
}

CIniValue *CIniManager::FindValue(const Variant &key)
{
    return const_cast<CIniValue *>(std::as_const(*this).FindValue(key));
}

const CIniValue *CIniManager::FindValue(const Variant &key) const
{
    // Checked in this order: empty, {section, key} list, integer position, text. Any other type
    // raises VxError.
    if (Var::isNullOrEmpty(key))
        return nullptr;
    if (isKeyList(key)) {
        const QStringList list = keyList(key);
        return FindEntry(list.at(0), list.at(1));
    }
    if (Var::isInteger(key)) {
        const qint64 index = key.toLongLong();
        // A position outside the list throws, while an unknown text or pair just gives nullptr.
        if (index < 0 || index >= qint64(m_entries.size()))
            throw VxError(
                QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1).").arg(index));
        return m_entries[size_t(index)].get();
    }
    if (Var::isText(key))
        return FindEntry(QString(), key.toString());
    throw VxError(QStringLiteral("Ein INI-Schlüssel ist ein Text, eine Position oder eine Liste "
                                 "aus Abschnitt und Schlüssel."));
}

void CIniManager::GetValue(const Variant &key, QString &value) const
{
    const CIniValue *entry = FindValue(key);
    // A missing entry yields a null string.
    value = entry ? entry->value : QString();
}

QString CIniManager::GetValue(const Variant &key) const
{
    QString value;
    GetValue(key, value);
    return value;
}

void CIniManager::SetValue(const Variant &key, const QString &value)
{
    if (CIniValue *entry = FindValue(key)) {
        if (entry->value != value) {
            // Only the value is checked: the entry's section and key are already in the list.
            requireValue(entry->key, value);
            entry->value = value;
            m_dirty = true;
        }
        return;
    }
    // An unknown position or text cannot create an entry, since it names no section.
    if (!isKeyList(key))
        return;
    const QStringList list = keyList(key);
    AddValue(list.at(0), list.at(1), value);
    m_dirty = true;
}

void CIniManager::DeleteValue(const QString &section, const QString &key)
{
    int index = -1;
    // Only the first match is removed; the manager stays clean, so Save writes nothing for it.
    if (FindEntry(section, key, &index))
        m_entries.erase(m_entries.begin() + index);
}

void CIniManager::DeleteSection(const QString &section)
{
    // Removes every entry of the section, wherever it sits in the list.
    std::erase_if(m_entries, [&](const auto &e) { return e->section == section; });
}

void CIniManager::Save()
{
    // A missing file is never created.
    if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile())
        return;
    // The file as it is now, not as loaded, is the base for the rewrite.
    DecodedFile file = decodeFile(readFile(m_fileName));

    struct Line
    {
        QString content;
        QString eol;
    };
    std::vector<Line> lines;
    {
        // Example: "a\r\nb\n" gives {"a", "\r\n"}, {"b", "\n"}; the empty piece after the final
        // '\n' is dropped, and a last line without a break keeps an empty eol.
        const QStringList parts = file.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const bool last = i == parts.size() - 1;
            if (last && parts[i].isEmpty())
                break;
            QString content = parts[i];
            QString eol;
            if (!last) {
                eol = QStringLiteral("\n");
                if (content.endsWith(QLatin1Char('\r'))) {
                    content.chop(1);
                    eol = QStringLiteral("\r\n");
                }
            }
            lines.push_back({std::move(content), std::move(eol)});
        }
    }
    // One CR LF anywhere makes every inserted line end with CR LF.
    const QString newline =
        file.text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");

    // Where every section and key lives in the file as it is now.
    QHash<SectionKey, QList<int>> keyLines;
    // insert overwrites, so a section that appears twice ends up pointing at the last line of its
    // last block.
    QHash<QString, int> lastLineOfSection; // last key (or header) line of its last block
    {
        QString current;
        bool inSection = false;
        for (int i = 0; i < int(lines.size()); ++i) {
            const ParsedLine p = parseLine(lines[size_t(i)].content);
            if (p.kind == ParsedLine::Section) {
                current = p.name;
                inSection = true;
                lastLineOfSection.insert(current, i);
            } else if (p.kind == ParsedLine::Key && inSection) {
                // Keys before the first header are not indexed, as in appendFromText.
                keyLines[SectionKey(current, p.name)].append(i);
                lastLineOfSection.insert(current, i);
            }
        }
    }

    // The n-th entry of a section and key writes the n-th line of them, so that duplicates
    // keep their own lines instead of overwriting the first one in turn.
    QHash<SectionKey, int> seen;
    QHash<int, QStringList> insertAfter;
    QList<QString> newSections;
    QHash<QString, QStringList> newSectionLines;
    bool changed = false;
    for (const auto &entry : m_entries) {
        const SectionKey id(entry->section, entry->key);
        // Example: two entries A.x and one A.x line in the file give n = 0, which rewrites that
        // line, then n = 1, which is inserted after A's last line.
        const int n = seen[id]++;
        const QList<int> found = keyLines.value(id);
        if (n < found.size()) {
            Line &line = lines[size_t(found[n])];
            const ParsedLine p = parseLine(line.content);
            if (p.value != entry->value) {
                // Only the value span changes: "x = 1  " set to "22" becomes "x = 22  ".
                line.content.replace(p.valueFrom, p.valueTo - p.valueFrom, entry->value);
                changed = true;
            }
            continue;
        }
        const QString text = entry->key + QLatin1Char('=') + entry->value;
        // Every inserted entry counts as a change.
        changed = true;
        const auto block = lastLineOfSection.constFind(entry->section);
        if (block != lastLineOfSection.cend()) {
            insertAfter[*block].append(text);
        } else {
            if (!newSectionLines.contains(entry->section))
                newSections.append(entry->section);
            newSectionLines[entry->section].append(text);
        }
    }
    // Nothing differs: the file is left untouched, and the manager counts as saved.
    if (!changed) {
        m_dirty = false;
        return;
    }

    QString out;
    out.reserve(file.text.size() + 256);
    for (int i = 0; i < int(lines.size()); ++i) {
        const Line &line = lines[size_t(i)];
        out += line.content;
        const auto added = insertAfter.constFind(i);
        if (added == insertAfter.cend()) {
            out += line.eol;
            continue;
        }
        // A last line without a break gets one before the inserted lines follow it.
        out += line.eol.isEmpty() ? newline : line.eol;
        for (const QString &text : *added)
            out += text + newline;
    }
    // Keeps a new header from being glued onto a last line that has no break.
    if (!newSections.isEmpty() && !out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
        out += newline;
    for (const QString &section : std::as_const(newSections)) {
        out += QLatin1Char('[') + section + QLatin1Char(']') + newline;
        for (const QString &text : newSectionLines.value(section))
            out += text + newline;
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile target(m_fileName);
    const QByteArray bytes = encodeFile(out, file.encoding, m_fileName);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() ||
        !target.commit())
        throw VxError(QStringLiteral("Die INI-Datei \"%1\" kann nicht geschrieben werden: %2")
                          .arg(m_fileName, target.errorString()));
    m_dirty = false;
}
