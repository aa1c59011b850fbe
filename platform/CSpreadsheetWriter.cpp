#include "CSpreadsheetWriter.h"

#include "VxError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QVector>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <locale.h>

QString SpreadsheetFileFormat(const QString &format, bool german)
{
    if (!german)
        return format;
    QString result = format;
    for (QChar &c : result) {
        if (c == u'.')
            c = u',';
        else if (c == u',')
            c = u'.';
    }
    return result;
}

namespace {

enum class CellStyle : quint8 { Text, Number, Header, Bold, Caption };

struct Cell
{
    int row = 0;
    int column = 0;
    CellStyle style = CellStyle::Text;
    QString text;
    double number = 0;
    QString format; // file notation
};

// Cells are kept until Save: the fitted widths need every text, and libxlsxwriter writes the
// whole sheet at close anyway.
class XlsxWriter final : public CSpreadsheetWriter
{
public:
    void SetGermanFormats(bool german) override { m_german = german; }
    void SetText(int row, int column, const QString &text) override
    {
        Put(row, column, {0, 0, CellStyle::Text, text, 0, QString()});
    }
    void SetNumber(int row, int column, double value, const QString &format) override
    {
        // The width of a number is taken from a rough rendering of its format.
        Put(row, column,
            {0, 0, CellStyle::Number, QString(), value, SpreadsheetFileFormat(format, m_german)});
    }
    void SetHeader(int row, int column, const QString &text) override
    {
        Put(row, column, {0, 0, CellStyle::Header, text, 0, QString()});
    }
    void SetBoldText(int row, int column, const QString &text) override
    {
        Put(row, column, {0, 0, CellStyle::Bold, text, 0, QString()});
    }
    void SetCaption(int row, int column, const QString &text) override
    {
        Put(row, column, {0, 0, CellStyle::Caption, text, 0, QString()});
    }
    bool HasCells() const override { return !m_cells.empty(); }
    void Save(const QString &fileName) override;

private:
    void Put(int row, int column, Cell cell)
    {
        if (row < 1 || column < 1)
            return;
        cell.row = row;
        cell.column = column;
        m_cells.push_back(std::move(cell));
    }

    bool m_german = false;
    // In writing order; a cell written twice keeps its last value (libxlsxwriter replaces).
    std::vector<Cell> m_cells;
};

// libxlsxwriter prints every number of the file (cell values, column widths, margins) with the
// C library's printf, which follows LC_NUMERIC; QCoreApplication sets the process's locale from
// the environment, and on a German desktop the file would read "463107,68", which spreadsheet
// programs refuse. While it lives, this thread prints numbers as the "C" locale does; the
// process's locale and the other threads are left alone.
class CNumbersInCLocale
{
public:
    CNumbersInCLocale()
    {
        const locale_t current = duplocale(LC_GLOBAL_LOCALE);
        if (current == locale_t(nullptr))
            return;
        m_numeric = newlocale(LC_NUMERIC_MASK, "C", current);
        if (m_numeric == locale_t(nullptr)) {
            freelocale(current);
            return;
        }
        m_previous = uselocale(m_numeric);
    }
    ~CNumbersInCLocale()
    {
        if (m_numeric == locale_t(nullptr))
            return;
        uselocale(m_previous);
        freelocale(m_numeric);
    }
    CNumbersInCLocale(const CNumbersInCLocale &) = delete;
    CNumbersInCLocale &operator=(const CNumbersInCLocale &) = delete;

private:
    locale_t m_numeric = locale_t(nullptr);
    locale_t m_previous = locale_t(nullptr);
};

[[noreturn]] void WriteFailed(const QString &fileName)
{
    throw VxError(QStringLiteral("Die Datei „%1“ für die Tabellenkalkulation konnte nicht "
                                 "geschrieben werden.")
                      .arg(QDir::toNativeSeparators(fileName)));
}

void XlsxWriter::Save(const QString &fileName)
{
    const QFileInfo target(fileName);
    if (!target.absoluteDir().exists())
        WriteFailed(fileName);
    // Written beside the target under another name, then put in its place.
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral("vxXXXXXX.xlsx")));
    if (!temp.open())
        WriteFailed(fileName);
    temp.close();
    const QByteArray tempPath = QFile::encodeName(temp.fileName());

    const CNumbersInCLocale numbers;
    lxw_workbook *workbook = workbook_new(tempPath.constData());
    if (!workbook)
        WriteFailed(fileName);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);

    lxw_format *textFormat = workbook_add_format(workbook);
    // The text format "@" keeps the cell a text when edited (what a leading apostrophe does
    // when typed); this libxlsxwriter has no quote-prefix attribute.
    format_set_num_format(textFormat, "@");
    lxw_format *headerFormat = workbook_add_format(workbook);
    format_set_bg_color(headerFormat, 0xC0C0C0);
    format_set_pattern(headerFormat, LXW_PATTERN_SOLID);
    lxw_format *boldFormat = workbook_add_format(workbook);
    format_set_bold(boldFormat);
    lxw_format *captionFormat = workbook_add_format(workbook);
    format_set_bold(captionFormat);
    format_set_font_size(captionFormat, 14);
    QHash<QString, lxw_format *> numberFormats;

    std::map<int, double> widths; // column (1-based) -> characters
    bool ok = sheet != nullptr;
    for (auto it = m_cells.begin(); ok && it != m_cells.end(); ++it) {
        const Cell &cell = *it;
        const lxw_row_t r = lxw_row_t(cell.row - 1);
        const lxw_col_t c = lxw_col_t(cell.column - 1);
        const QByteArray utf8 = cell.text.toUtf8();
        lxw_error rc = LXW_NO_ERROR;
        double width = cell.style == CellStyle::Number ? 12 : cell.text.size();
        switch (cell.style) {
        case CellStyle::Text:
            rc = worksheet_write_string(sheet, r, c, utf8.constData(), textFormat);
            break;
        case CellStyle::Header:
            rc = worksheet_write_string(sheet, r, c, utf8.constData(), headerFormat);
            break;
        case CellStyle::Bold:
            rc = worksheet_write_string(sheet, r, c, utf8.constData(), boldFormat);
            break;
        case CellStyle::Caption:
            rc = worksheet_write_string(sheet, r, c, utf8.constData(), captionFormat);
            width *= 1.4;
            break;
        case CellStyle::Number: {
            lxw_format *&format = numberFormats[cell.format];
            if (!format) {
                format = workbook_add_format(workbook);
                if (!cell.format.isEmpty())
                    format_set_num_format(format, cell.format.toUtf8().constData());
            }
            rc = worksheet_write_number(sheet, r, c, cell.number, format);
            // Digits with grouping separators and decimals.
            width = std::max<double>(cell.format.size(),
                                     4 + std::log10(std::abs(cell.number) + 1) * 4 / 3);
            break;
        }
        }
        ok = rc == LXW_NO_ERROR;
        double &w = widths[cell.column];
        w = std::max(w, width);
    }
    for (const auto &[column, chars] : widths) {
        if (ok)
            worksheet_set_column(sheet, lxw_col_t(column - 1), lxw_col_t(column - 1),
                                 std::clamp(chars + 2, 8.43, 255.0), nullptr);
    }
    const lxw_error closed = workbook_close(workbook);
    if (!ok || closed != LXW_NO_ERROR)
        WriteFailed(fileName);
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        WriteFailed(fileName);
    if (!QFile::rename(temp.fileName(), fileName))
        WriteFailed(fileName);
    temp.setAutoRemove(false);
}

} // namespace

std::unique_ptr<CSpreadsheetWriter> CreateSpreadsheetWriter()
{
    return std::make_unique<XlsxWriter>();
}
