/*
 * Converts between bytes and text in Windows-1252, sorts charset labels, and reads UTF-8 mixed
 * with Windows-1252 bytes. Only 0x80..0x9F differ from Latin-1; the table maps those 32 bytes both
 * ways, so conversion is one character per byte. FromUtf8WithWindows1252 walks the bytes with
 * utf8SequenceLength and uses the table only for bytes that begin no valid sequence.
 */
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
    // Blanks around the label are trimmed and case is ignored before comparing with each known
    // label.
    const QByteArrayView trimmed = label.trimmed();
    return std::any_of(labels.begin(), labels.end(), [trimmed](const char *known) {
        return trimmed.compare(QByteArrayView(known), Qt::CaseInsensitive) == 0;
    });
}

// The length of the valid UTF-8 sequence that starts at the byte, 0 when none does (a stray
// continuation byte, a lead byte without its continuation, an overlong form, a surrogate or a
// code point beyond U+10FFFF).
qsizetype utf8SequenceLength(QByteArrayView bytes, qsizetype at)
{
    // Bytes are read as uchar so that comparisons with 0x80 and above work where char is signed.
    const auto byte = [&bytes](qsizetype i) { return static_cast<uchar>(bytes.at(i)); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    uchar low = 0x80; // the range of the second byte
    uchar high = 0xBF;
    // C0 and C1 can only start overlong two-byte forms, and F5 and above lie beyond U+10FFFF, so
    // both fall to the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte range narrows: after E0 at least A0 (lower is overlong), after ED at
        // most 9F (higher encodes surrogates), after F0 at least 90, after F4 at most 8F; E0 80 80
        // gives 0.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data counts as invalid, so its lead byte is read as
    // Windows-1252.
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    return length;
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

bool IsUtf8Label(QByteArrayView label)
{
    return isLabelIn(label, {"utf-8", "utf8"});
}

QString FromWindows1252(QByteArrayView bytes)
{
    // Exactly one character per byte; bytes outside 0x80..0x9F keep their own code point.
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
        // Code points 0x81, 0x8D, 0x8F, 0x90 and 0x9D are found in the table at their own index
        // and written back as the same byte; U+0080 or a surrogate half finds nothing.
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
    // One error anywhere makes the whole input Windows-1252, not only the bad bytes.
    return utf8.hasError() ? FromWindows1252(bytes) : text;
}

QString FromUtf8WithWindows1252(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QString text;
    text.reserve(bytes.size());
    // A bad byte flushes the pending valid run as UTF-8, then adds itself as Windows-1252: "caf"
    // E9 "!" flushes "caf" at E9 (a lead byte whose sequence is cut short), gives "é", and "!"
    // joins the final run.
    qsizetype valid = 0; // where the UTF-8 not yet added begins
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = utf8SequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(valid, at - valid));
        text += FromWindows1252(bytes.sliced(at, 1));
        valid = ++at;
    }
    text += QString::fromUtf8(bytes.sliced(valid));
    return text;
}
