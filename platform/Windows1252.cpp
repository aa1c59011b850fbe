#include "Windows1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace {

// 0x80..0x9F.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isLabelIn(QByteArrayView label, std::initializer_list<const char *> labels)
{
    const QByteArrayView trimmed = label.trimmed();
    return std::any_of(labels.begin(), labels.end(), [trimmed](const char *known) {
        return trimmed.compare(QByteArrayView(known), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

bool IsLatin1OrAsciiLabel(QByteArrayView label)
{
    return isLabelIn(label, {"ansi_x3.4-1968", "ascii", "cp819", "csisolatin1", "ibm819",
                             "iso-8859-1", "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1",
                             "iso_8859-1:1987", "l1", "latin1", "latin-1", "us-ascii"});
}

bool IsWindows1252Label(QByteArrayView label)
{
    return IsLatin1OrAsciiLabel(label) || isLabelIn(label, {"cp1252", "windows-1252", "x-cp1252"});
}

QString FromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<uchar>(ch);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(Windows1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

std::optional<QByteArray> ToWindows1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *out++ = char(u);
            continue;
        }
        const auto found = std::find(std::begin(Windows1252High), std::end(Windows1252High), u);
        if (found == std::end(Windows1252High))
            return std::nullopt;
        *out++ = char(0x80 + (found - std::begin(Windows1252High)));
    }
    return bytes;
}

QString FromUtf8OrWindows1252(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? FromWindows1252(bytes) : text;
}
