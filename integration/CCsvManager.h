#pragma once

#include "Variant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One value of a CSV row: its column name (empty when the text had no header line) and its
// value (a text in every use of the program).
struct CCsvRowValue
{
    QString name;
    Variant value;
};

// A row of named values in column order.
class CCsvRow
{
public:
    void AddValue(const QString &name, const Variant &value);
    std::unique_ptr<CCsvRow> Clone() const;
    // An integer key gives the value at that position (from 0; beyond the values raises the
    // list-index error), a text key the value of the first entry of exactly that name. Null
    // for a name no entry has and for a Null key.
    Variant GetValue(const Variant &key) const;

    int Count() const { return int(m_values.size()); }
    const CCsvRowValue &At(int index) const { return m_values[size_t(index)]; }

private:
    std::vector<CCsvRowValue> m_values;
};

using CCsvRows = std::vector<std::unique_ptr<CCsvRow>>;

// A table of text rows with named values, read from and written as separated text: the CSV
// templates of the export engine (the column line and the filled rows) and the merge of a
// second text into rows held already, joined on a key column.
//
// Reading: a line ends at a line feed outside double quotes (carriage returns there dropped);
// only non-empty lines that end with a line feed count, so a last line without one is not
// read. Fields are split at the separator outside double quotes, the quotes dropped; inside
// quotes a doubled quote stands for one and line breaks are kept, so whatever the writer
// wrote reads back unchanged. A line with more fields than there are header names raises the
// list-index error naming the line.
//
// Writing: ";" after every value, CR LF after every line. A value holding ";", a double quote
// or a line break is written between double quotes with its quotes doubled, so that it stays
// one field; every other value is written as it stands.
class CCsvManager
{
public:
    // With the header flag the first line read gives the column names.
    explicit CCsvManager(bool hasHeader);
    ~CCsvManager();
    CCsvManager(const CCsvManager &) = delete;
    CCsvManager &operator=(const CCsvManager &) = delete;

    bool HasHeader() const { return m_hasHeader; }
    const QStringList &HeaderNames() const { return m_headerNames; }
    int RowCount() const { return int(m_rows.size()); }
    const CCsvRows &Rows() const { return m_rows; }

    // Replaces the content by the rows of the text, skipping the lines counted before
    // firstLine (counted from 1). With merge and both key columns given (a position or a
    // name, see CCsvRow::GetValue), the new rows are joined into the rows held instead.
    void ParseCsv(const QString &text, QChar separator, bool merge, const Variant &heldKeyColumn,
                  const Variant &newKeyColumn, int firstLine);
    QString WriteCsv(bool withHeaderLine) const;

    // Raises the list-index error for an index outside the rows.
    CCsvRow *GetRow(int index) const;
    // A new empty row at the end.
    CCsvRow &AppendRow();
    void ClearRows();
    std::unique_ptr<CCsvManager> Clone() const;

    // Empties the target, then copies the source's header names and clones of its rows into
    // it; nothing when either is missing.
    static void CopyRows(const CCsvManager *source, CCsvManager *target);
    // Appends the new content's header names to the target's (duplicates kept) and the values
    // of every new row to each held row whose value in the held key column equals the new
    // row's value in the new key column; new rows without such a row are dropped.
    static void MergeRows(const CCsvManager *newContent, CCsvManager *target,
                          const Variant &newKeyColumn, const Variant &heldKeyColumn);

    // The list-index error of a position outside a list of that size.
    static QString ListIndexText(qsizetype index, qsizetype size);

private:
    bool m_hasHeader;
    QStringList m_headerNames;
    CCsvRows m_rows;
};

// From the position onward, the first row whose value in the key column is not Null and equals
// the key value; the position is left on that row, or after the last row (none found). A Null
// key value matches nothing.
CCsvRow *FindRow(const CCsvRows &rows, const Variant &keyColumn, int &position,
                 const Variant &keyValue);
