/*
 * Reads semicolon-style text into rows of named values and writes them back. ParseCsv pulls
 * records one by one with readRecord, takes the first record as the column names when the manager
 * has a header, and appends one owned row per further record. With merge and both key columns
 * given, it keeps a copy of the earlier rows, parses, restores them, and adds each new row's
 * values to every earlier row whose key matches. WriteCsv quotes each field with QuoteCsvField,
 * ends every field with ";" and every line with CR LF.
 */
#include "integration/CCsvManager.h"

#include "CountWords.h"
#include "VxError.h"
#include "support/TextUtils.h"

namespace {

// Null or empty gives empty text; text stays as it is, any other value takes its display text.
QString csvValueText(const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return QString();
    return Var::isText(value) ? value.toString() : Var::toDisplayText(value);
}

QString csvField(const QString &text)
{
    return QuoteCsvField(text, u';');
}

// Reads the next record from the position on (0-based): its fields split at the separator
// outside double quotes. A record ends at a line feed outside quotes (a carriage return
// outside quotes is dropped), so a quoted value keeps its line breaks; inside quotes a doubled
// quote is one quote character, the way the writer writes it; any other quote only opens or
// closes the quoting. Only a record ended by a line feed counts, and empty lines are passed
// over. False when no further record is there.
bool readRecord(const QString &text, QChar separator, qsizetype &position, QStringList &fields)
{
    const qsizetype size = text.size();
    while (position < size) {
        fields.clear();
        QString field;
        bool quoted = false;
        bool anything = false;
        bool afterSeparator = false;
        qsizetype i = position;
        for (; i < size; ++i) {
            const QChar c = text.at(i);
            if (c == u'"') {
                anything = true;
                afterSeparator = false;
                // Outside quotes a quote only toggles quoting, even in mid-field: a"b;c"d reads as
                // the single field ab;cd.
                if (quoted && i + 1 < size && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (quoted) {
                field += c;
            } else if (c == u'\n') {
                break;
            } else if (c == u'\r') {
                continue;
            } else if (c == separator) {
                // "a;b;" gives the fields a and b, while "a;;b" gives a, an empty field and b, so
                // a line written by WriteCsv reads back with its field count.
                anything = afterSeparator = true;
                fields << field;
                field.clear();
            } else {
                anything = true;
                afterSeparator = false;
                field += c;
            }
        }
        if (i >= size)
            return false; // the last record has no line feed: it is not read
        // The break left i on the line feed; the next call starts just after it.
        position = i + 1;
        // A line of only carriage returns counts as empty, but "" alone gives a record with one
        // empty field.
        if (!anything)
            continue;
        // A record ending in the separator has no empty field after it.
        if (!afterSeparator)
            fields << field;
        return true;
    }
    return false;
}

} // namespace

void CCsvRow::AddValue(const QString &name, const Variant &value)
{
    m_values.push_back({name, value});
}

std::unique_ptr<CCsvRow> CCsvRow::Clone() const
{
    auto copy = std::make_unique<CCsvRow>();
    copy->m_values = m_values;
    return copy;
}

// An integer key is a 0-based position and raises when out of range; any other key returns the
// first value with that name, or null when none has it.
Variant CCsvRow::GetValue(const Variant &key) const
{
    if (Var::isNullOrEmpty(key))
        return Var::null();
    if (Var::isInteger(key)) {
        const qint64 index = Var::toInt64(key);
        if (index < 0 || index >= qint64(m_values.size()))
            throw VxError(CCsvManager::ListIndexText(index, qsizetype(m_values.size())));
        return m_values[size_t(index)].value;
    }
    const QString name = key.toString();
    for (const CCsvRowValue &entry : m_values) {
        if (entry.name == name)
            return entry.value;
    }
    return Var::null();
}

CCsvManager::CCsvManager(bool hasHeader) : m_hasHeader(hasHeader) {}

CCsvManager::~CCsvManager() = default;

QString CCsvManager::ListIndexText(qsizetype index, qsizetype size)
{
    return QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1, die Liste hat %2).")
        .arg(QString::number(index),
             CountWords(size, QStringLiteral("Eintrag"), QStringLiteral("Einträge")));
}

void CCsvManager::ParseCsv(const QString &text, QChar separator, bool merge,
                           const Variant &heldKeyColumn, const Variant &newKeyColumn, int firstLine)
{
    // Without both key columns the merge flag has no effect and the earlier rows are replaced.
    const bool joining =
        merge && !Var::isNullOrEmpty(heldKeyColumn) && !Var::isNullOrEmpty(newKeyColumn);
    std::unique_ptr<CCsvManager> held;
    // The earlier rows must be copied before ClearRows below removes them.
    if (joining)
        held = Clone();

    m_headerNames.clear();
    ClearRows();

    bool headerTaken = false;
    int lineNumber = 0;
    qsizetype position = 0;
    QStringList fields;
    while (readRecord(text, separator, position, fields)) {
        ++lineNumber;
        // Records count from 1 and empty lines are not counted, so firstLine 3 skips two records,
        // the header included; 0 or 1 skips none.
        if (lineNumber < firstLine)
            continue;
        if (m_hasHeader && !headerTaken) {
            m_headerNames = fields;
            headerTaken = true;
            continue;
        }
        // Only too many fields raise; a shorter record gives a row whose missing names read as
        // null.
        if (m_hasHeader && fields.size() > m_headerNames.size())
            throw VxError(
                QStringLiteral("Listenindex außerhalb des gültigen Bereichs: die Zeile %1 "
                               "hat %2 Felder, aber nur %3 Spaltennamen.")
                    .arg(lineNumber)
                    .arg(fields.size())
                    .arg(m_headerNames.size()));
        CCsvRow &row = AppendRow();
        for (qsizetype i = 0; i < fields.size(); ++i)
            row.AddValue(m_hasHeader ? m_headerNames.at(i) : QString(), fields.at(i));
    }

    // The rows just parsed are copied off, the earlier rows restored, and the new values added to
    // them; header names become the earlier names followed by the new ones. New rows whose key
    // matches no earlier row are dropped.
    if (joining) {
        std::unique_ptr<CCsvManager> parsed = Clone();
        CopyRows(held.get(), this);
        MergeRows(parsed.get(), this, newKeyColumn, heldKeyColumn);
    }
}

QString CCsvManager::WriteCsv(bool withHeaderLine) const
{
    static const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    if (withHeaderLine) {
        for (const QString &name : m_headerNames)
            text += csvField(name) + u';';
        text += lineEnd;
    }
    for (const auto &row : m_rows) {
        // Rows are written by position only when there are no column names; otherwise by name, so
        // values under names not in the header are left out, and a name held twice writes its
        // first value.
        if (!withHeaderLine && m_headerNames.isEmpty()) {
            for (int i = 0; i < row->Count(); ++i)
                text += csvField(csvValueText(row->At(i).value)) + u';';
        } else {
            for (const QString &name : m_headerNames)
                text += csvField(csvValueText(row->GetValue(name))) + u';';
        }
        text += lineEnd;
    }
    return text;
}

CCsvRow *CCsvManager::GetRow(int index) const
{
    if (index < 0 || index >= RowCount())
        throw VxError(ListIndexText(index, RowCount()));
    return m_rows[size_t(index)].get();
}

CCsvRow &CCsvManager::AppendRow()
{
    m_rows.push_back(std::make_unique<CCsvRow>());
    return *m_rows.back();
}

void CCsvManager::ClearRows()
{
    m_rows.clear();
}

std::unique_ptr<CCsvManager> CCsvManager::Clone() const
{
    auto copy = std::make_unique<CCsvManager>(m_hasHeader);
    copy->m_headerNames = m_headerNames;
    for (const auto &row : m_rows)
        copy->m_rows.push_back(row->Clone());
    return copy;
}

// Copying an object onto itself returns at once, since clearing the target would also clear the
// source.
void CCsvManager::CopyRows(const CCsvManager *source, CCsvManager *target)
{
    if (!source || !target || source == target)
        return;
    target->m_headerNames = source->m_headerNames;
    target->ClearRows();
    for (const auto &row : source->m_rows)
        target->m_rows.push_back(row->Clone());
}

void CCsvManager::MergeRows(const CCsvManager *newContent, CCsvManager *target,
                            const Variant &newKeyColumn, const Variant &heldKeyColumn)
{
    if (!newContent || !target)
        return;
    target->m_headerNames += newContent->m_headerNames;
    for (const auto &newRow : newContent->m_rows) {
        const Variant key = newRow->GetValue(newKeyColumn);
        int position = 0;
        // FindRow leaves position on the match, and the increment starts the next search after it,
        // so each matching row receives the values once.
        while (CCsvRow *held = FindRow(target->m_rows, heldKeyColumn, position, key)) {
            for (int i = 0; i < newRow->Count(); ++i)
                held->AddValue(newRow->At(i).name, newRow->At(i).value);
            ++position;
        }
    }
}

// An empty key value matches nothing and moves position to the end; rows whose own key is empty
// never match.
CCsvRow *FindRow(const CCsvRows &rows, const Variant &keyColumn, int &position,
                 const Variant &keyValue)
{
    if (position < 0)
        position = 0;
    if (Var::isNullOrEmpty(keyValue)) {
        position = int(rows.size());
        return nullptr;
    }
    for (; position < int(rows.size()); ++position) {
        const Variant value = rows[size_t(position)]->GetValue(keyColumn);
        if (!Var::isNullOrEmpty(value) && Var::equals(value, keyValue))
            return rows[size_t(position)].get();
    }
    return nullptr;
}
