// GLib's headers use "signals" as a member name, which Qt's precompiled headers define as a
// keyword macro; this file uses no Qt signals.
#undef signals
#include <gmime/gmime.h>

#include "MimeSupport.h"

#include "VxError.h"
#include "Windows1252.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSysInfo>

#include <cstring>
#include <mutex>

namespace {

void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one reference of a GObject.
template <typename T> class GRef
{
public:
    explicit GRef(T *object = nullptr) : m_object(object) {}
    ~GRef()
    {
        if (m_object)
            g_object_unref(m_object);
    }
    GRef(const GRef &) = delete;
    GRef &operator=(const GRef &) = delete;
    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T *m_object;
};

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Text is read as mail programs read it: 8-bit header text without a charset is UTF-8 when it is
// valid UTF-8, else Windows-1252 (never ISO-8859-1, whose 0x80..0x9F are control codes where
// Windows-1252 has "–", „ and “).
GMimeParserOptions *parserOptions()
{
    static GMimeParserOptions *options = [] {
        initGMime();
        GMimeParserOptions *created = g_mime_parser_options_new();
        const char *charsets[] = {"utf-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(created, charsets);
        return created;
    }();
    return options;
}

// The bytes an encoded word (RFC 2047) carries: Q ("_" a blank, "=XX" a byte) or base64.
QByteArray encodedWordBytes(QStringView encoding, QStringView payload)
{
    const QByteArray text = payload.toLatin1();
    if (encoding.compare(u"B", Qt::CaseInsensitive) == 0)
        return QByteArray::fromBase64(text);
    QByteArray underscoresAsBlanks = text;
    underscoresAsBlanks.replace('_', ' ');
    return QByteArray::fromPercentEncoding(underscoresAsBlanks, '=');
}

const QRegularExpression &encodedWordPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("=\\?([^?*\\s]+)(?:\\*[^?\\s]*)?\\?([QqBb])\\?([^?\\s]*)\\?="));
    return pattern;
}

// The text with the charsets of its encoded words (RFC 2047) named anew, decided per run of
// adjacent words with the same label (the words a reader joins before decoding, so that a
// character split between two of them stays whole): a run labelled ISO-8859-1 or US-ASCII
// names UTF-8 when what it carries is valid UTF-8 (a common mislabel), else Windows-1252; a run
// labelled Windows-1252 stays so; a run labelled UTF-8 that carries bytes which are no UTF-8
// (Latin-1 written by a program that did not convert it) becomes one UTF-8 word with those bytes
// read as Windows-1252. changed tells whether anything was named anew.
QString relabelledEncodedWords(const QString &text, bool &changed)
{
    struct Word
    {
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype labelStart = 0;
        qsizetype labelEnd = 0;
    };
    QString result;
    qsizetype copied = 0;
    QList<Word> run;
    QByteArray runLabel;
    QByteArray runBytes;
    const auto finishRun = [&] {
        if (run.isEmpty())
            return;
        const bool valid = QByteArrayView(runBytes).isValidUtf8();
        if (IsWindows1252Label(runLabel)) {
            const QString name = IsLatin1OrAsciiLabel(runLabel) && valid
                                     ? QStringLiteral("utf-8")
                                     : QStringLiteral("windows-1252");
            for (const Word &word : std::as_const(run)) {
                result += QStringView(text).sliced(copied, word.labelStart - copied);
                result += name;
                copied = word.labelEnd;
            }
            changed = true;
        } else if (IsUtf8Label(runLabel) && !valid) {
            result += QStringView(text).sliced(copied, run.first().start - copied);
            result += QStringLiteral("=?utf-8?B?") +
                      QString::fromLatin1(FromUtf8WithWindows1252(runBytes).toUtf8().toBase64()) +
                      QStringLiteral("?=");
            copied = run.last().end;
            changed = true;
        }
        run.clear();
        runBytes.clear();
    };
    for (auto it = encodedWordPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QByteArray label = match.captured(1).toLatin1();
        const bool joined = !run.isEmpty() && label.compare(runLabel, Qt::CaseInsensitive) == 0 &&
                            QStringView(text)
                                .sliced(run.last().end, match.capturedStart() - run.last().end)
                                .trimmed()
                                .isEmpty();
        if (!joined) {
            finishRun();
            runLabel = label;
        }
        run.append({match.capturedStart(), match.capturedEnd(), match.capturedStart(1),
                    match.capturedEnd(1)});
        runBytes += encodedWordBytes(match.capturedView(2), match.capturedView(3));
    }
    finishRun();
    result += QStringView(text).sliced(copied);
    return result;
}

// The text with the charsets of its extended parameter values (RFC 2231) that mail programs read
// as Windows-1252 named anew: ISO-8859-1 and US-ASCII name UTF-8 when what all those values carry
// is valid UTF-8, else Windows-1252.
QString relabelledParameters(const QString &text, bool &changed)
{
    static const QRegularExpression parameterValue(
        QStringLiteral("\\*(?:0\\*)?\\s*=\\s*\"?([A-Za-z0-9_.:\\-]+)(?=')"));
    // The percent-encoded values of all extended parameters, continuations included.
    static const QRegularExpression extendedValue(
        QStringLiteral("\\*\\s*=\\s*\"?(?:[^'\";\\s]*'[^'\";\\s]*')?([^\";\\s]*)"));
    bool latin1Parameter = false;
    for (auto it = parameterValue.globalMatch(text); it.hasNext();)
        latin1Parameter = latin1Parameter || IsLatin1OrAsciiLabel(it.next().captured(1).toLatin1());
    QByteArray carried;
    if (latin1Parameter) {
        for (auto it = extendedValue.globalMatch(text); it.hasNext();)
            carried += QByteArray::fromPercentEncoding(it.next().captured(1).toLatin1());
    }
    const QString latin1Name = QByteArrayView(carried).isValidUtf8()
                                   ? QStringLiteral("utf-8")
                                   : QStringLiteral("windows-1252");
    QString result;
    qsizetype last = 0;
    for (auto it = parameterValue.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QByteArray label = match.captured(1).toLatin1();
        if (!IsWindows1252Label(label))
            continue;
        result += QStringView(text).sliced(last, match.capturedStart(1) - last);
        result += IsLatin1OrAsciiLabel(label) ? latin1Name : QStringLiteral("windows-1252");
        last = match.capturedEnd(1);
        changed = true;
    }
    result += QStringView(text).sliced(last);
    return result;
}

// The raw header value with its charsets named anew as mail programs read them
// (relabelledEncodedWords, relabelledParameters); empty when nothing is named anew.
QByteArray relabelled(const char *raw)
{
    if (!raw)
        return QByteArray();
    bool changed = false;
    const QString text =
        relabelledParameters(relabelledEncodedWords(QString::fromLatin1(raw), changed), changed);
    return changed ? text.toLatin1() : QByteArray();
}

// The raw values of the object's headers of that name, each relabelled where it names a charset
// anew; empty when none does.
QList<QByteArray> relabelledHeaders(GMimeObject *object, const char *name)
{
    QList<QByteArray> values;
    bool changed = false;
    GMimeHeaderList *headers = g_mime_object_get_header_list(object);
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader *header = g_mime_header_list_get_header_at(headers, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(header), name) != 0)
            continue;
        const char *raw = g_mime_header_get_raw_value(header);
        QByteArray named = relabelled(raw);
        changed = changed || !named.isEmpty();
        values.append(named.isEmpty() ? QByteArray(raw) : named);
    }
    return changed ? values : QList<QByteArray>();
}

// An unstructured header (the subject) as the message shows it.
QString headerText(GMimeObject *object, const char *name, const char *shown)
{
    const QList<QByteArray> raw = relabelledHeaders(object, name);
    if (raw.isEmpty())
        return fromUtf8(shown);
    char *unfolded = g_mime_utils_header_unfold(raw.first().constData());
    char *decoded = g_mime_utils_header_decode_text(parserOptions(), unfolded);
    const QString text = fromUtf8(decoded);
    g_free(decoded);
    g_free(unfolded);
    return text;
}

QString subjectOf(GMimeMessage *message)
{
    return headerText(GMIME_OBJECT(message), "Subject", g_mime_message_get_subject(message));
}

QDateTime toLocal(GDateTime *dt)
{
    if (!dt)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(dt)).toLocalTime();
}

// The mailboxes of an address list; groups give their members.
void collectMailboxes(InternetAddressList *list, QList<MailRecipient> &out)
{
    if (!list)
        return;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress *ia = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(ia)) {
            collectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(ia)) {
            MailRecipient r;
            r.name = fromUtf8(internet_address_get_name(ia)).trimmed();
            r.address =
                fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia))).trimmed();
            out.append(r);
        }
    }
}

// The mailboxes of the message's address header (From, To, Cc, Bcc); list is what the message
// parsed from it.
void collectAddressHeader(GMimeMessage *message, const char *name, InternetAddressList *list,
                          QList<MailRecipient> &out)
{
    const QList<QByteArray> raw = relabelledHeaders(GMIME_OBJECT(message), name);
    if (raw.isEmpty()) {
        collectMailboxes(list, out);
        return;
    }
    for (const QByteArray &value : raw) {
        InternetAddressList *parsed =
            internet_address_list_parse(parserOptions(), value.constData());
        if (!parsed)
            continue;
        collectMailboxes(parsed, out);
        g_object_unref(parsed);
    }
}

QByteArray streamBytes(GMimeStream *stream)
{
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return bytes ? QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len))
                 : QByteArray();
}

GMimeMessage *parseMessage(const QByteArray &message)
{
    GMimeParserOptions *options = parserOptions();
    GRef<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(message.constData(), size_t(message.size())));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GMimeMessage *parsed = g_mime_parser_construct_message(parser.get(), options);
    if (!parsed)
        throw VxError(QStringLiteral("Die E-Mail kann nicht gelesen werden: sie ist keine "
                                     "gültige Internet-Nachricht."));
    return parsed;
}

// One leaf of the message as the store shows it: inline text makes the body, everything else
// is an attachment.
struct Leaf
{
    GMimeObject *object = nullptr;
    bool attachment = false;
    bool html = false;
};

bool isInlineText(GMimeObject *object)
{
    if (!GMIME_IS_TEXT_PART(object))
        return false;
    GMimeContentType *type = g_mime_object_get_content_type(object);
    const bool plainOrHtml = g_mime_content_type_is_type(type, "text", "plain") ||
                             g_mime_content_type_is_type(type, "text", "html");
    const char *disposition = g_mime_object_get_disposition(object);
    const bool markedAttachment = disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
    return plainOrHtml && !markedAttachment && !g_mime_part_get_filename(GMIME_PART(object));
}

void collectLeaves(GMimeObject *object, QList<Leaf> &leaves)
{
    if (!object)
        return;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            collectLeaves(g_mime_multipart_get_part(multipart, i), leaves);
        return;
    }
    Leaf leaf;
    leaf.object = object;
    if (GMIME_IS_MESSAGE_PART(object)) {
        leaf.attachment = true; // a forwarded mail travels as a file of its own
    } else if (isInlineText(object)) {
        GMimeContentType *type = g_mime_object_get_content_type(object);
        leaf.html = g_mime_content_type_is_type(type, "text", "html");
    } else {
        leaf.attachment = true;
    }
    leaves.append(leaf);
}

// The file name of the part: the disposition's "filename", else (for a part) the content
// type's "name".
QString partFileName(GMimeObject *object)
{
    const QList<QByteArray> disposition = relabelledHeaders(object, "Content-Disposition");
    const QList<QByteArray> type = relabelledHeaders(object, "Content-Type");
    if (disposition.isEmpty() && type.isEmpty()) {
        return fromUtf8(GMIME_IS_PART(object)
                            ? g_mime_part_get_filename(GMIME_PART(object))
                            : g_mime_object_get_content_disposition_parameter(object, "filename"));
    }
    QString name;
    if (!disposition.isEmpty()) {
        if (GMimeContentDisposition *parsed = g_mime_content_disposition_parse(
                parserOptions(), disposition.first().constData())) {
            name = fromUtf8(g_mime_content_disposition_get_parameter(parsed, "filename"));
            g_object_unref(parsed);
        }
    } else {
        name = fromUtf8(g_mime_object_get_content_disposition_parameter(object, "filename"));
    }
    if (!name.isEmpty() || !GMIME_IS_PART(object))
        return name;
    if (type.isEmpty())
        return fromUtf8(g_mime_object_get_content_type_parameter(object, "name"));
    if (GMimeContentType *parsed =
            g_mime_content_type_parse(parserOptions(), type.first().constData())) {
        name = fromUtf8(g_mime_content_type_get_parameter(parsed, "name"));
        g_object_unref(parsed);
    }
    return name;
}

QString attachmentName(GMimeObject *object)
{
    const QString name = AttachmentBaseName(partFileName(object));
    if (!name.isEmpty() || !GMIME_IS_MESSAGE_PART(object))
        return name;
    // An attached mail without a file name is named after its subject.
    GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    const QString subject = inner ? subjectOf(inner).trimmed() : QString();
    if (subject.isEmpty())
        return QString();
    QString safe = subject;
    safe.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")),
                 QStringLiteral("_"));
    return safe + QStringLiteral(".eml");
}

QByteArray leafBytes(GMimeObject *object)
{
    GRef<GMimeStream> out(g_mime_stream_mem_new());
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner)
            g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out.get());
    } else if (GMIME_IS_PART(object)) {
        GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(object));
        if (content)
            g_mime_data_wrapper_write_to_stream(content, out.get());
    }
    return streamBytes(out.get());
}

QString leafText(GMimeObject *object)
{
    // Text without a charset, and text in one that mail programs read as Windows-1252, is
    // decoded here; gmime would give unlabelled bytes as they are and ISO-8859-1's control codes.
    // Text labelled ISO-8859-1 or US-ASCII is often UTF-8 under a wrong label; text labelled
    // UTF-8 may hold Latin-1 that gmime would drop.
    const char *charset = g_mime_object_get_content_type_parameter(object, "charset");
    QString result;
    if (!charset || !*charset || IsLatin1OrAsciiLabel(charset)) {
        result = FromUtf8OrWindows1252(leafBytes(object));
    } else if (IsUtf8Label(charset)) {
        result = FromUtf8WithWindows1252(leafBytes(object));
    } else if (IsWindows1252Label(charset)) {
        result = FromWindows1252(leafBytes(object));
    } else {
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
        result = fromUtf8(text);
        g_free(text);
    }
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

// Enough of HTML to read the text of a mail that has no plain-text part.
QString htmlToText(QString html)
{
    static const QRegularExpression hidden(QStringLiteral("<(style|script|head)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(QStringLiteral("<(br|/p|/div|/tr|/li|/h[1-6])\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blankRuns(QStringLiteral("[ \\t\\r\\n]+"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    html.remove(hidden);
    html.replace(blankRuns, QStringLiteral(" "));
    html.replace(breaks, QStringLiteral("\n"));
    html.remove(tags);
    QString text;
    qsizetype last = 0;
    for (auto it = numeric.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        text += html.mid(last, m.capturedStart() - last);
        bool ok = false;
        const char32_t code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        text += ok && code > 0 && code <= 0x10FFFF ? QString::fromUcs4(&code, 1) : m.captured(0);
        last = m.capturedEnd();
    }
    text += html.mid(last);
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = line.trimmed();
    return lines.join(u'\n').trimmed();
}

QDateTime receivedTime(GMimeMessage *message)
{
    // The topmost "Received" header is the one our own mail server added on delivery; its
    // date follows the last semicolon.
    const char *received = g_mime_object_get_header(GMIME_OBJECT(message), "Received");
    if (!received)
        return QDateTime();
    const QByteArray value(received);
    const qsizetype semicolon = value.lastIndexOf(';');
    if (semicolon < 0)
        return QDateTime();
    GDateTime *dt = g_mime_utils_header_decode_date(value.mid(semicolon + 1).trimmed().constData());
    const QDateTime result = toLocal(dt);
    if (dt)
        g_date_time_unref(dt);
    return result;
}

} // namespace

MailInfo ParseMailInfo(const QByteArray &message, const QDateTime &receivedFallback)
{
    GRef<GMimeMessage> parsed(parseMessage(message));
    GMimeMessage *msg = parsed.get();
    MailInfo info;

    QList<MailRecipient> from;
    collectAddressHeader(msg, "From", g_mime_message_get_from(msg), from);
    if (!from.isEmpty()) {
        info.senderAddress = from.first().address;
        info.senderName = from.first().name.isEmpty() ? from.first().address : from.first().name;
    }
    collectAddressHeader(msg, "To", g_mime_message_get_to(msg), info.to);
    collectAddressHeader(msg, "Cc", g_mime_message_get_cc(msg), info.cc);
    collectAddressHeader(msg, "Bcc", g_mime_message_get_bcc(msg), info.bcc);
    info.subject = subjectOf(msg);

    info.sentOn = toLocal(g_mime_message_get_date(msg));
    // Without a "Received" header (a sent mail, a draft, a mail a program wrote) the mail's own
    // "Date" says when it was written; the caller's time (when a file came into a folder) is
    // no more than a guess and tells the day of a copy or a synchronisation.
    info.receivedTime = receivedTime(msg);
    if (!info.receivedTime.isValid())
        info.receivedTime = info.sentOn.isValid() ? info.sentOn : receivedFallback;
    if (!info.sentOn.isValid())
        info.sentOn = info.receivedTime;

    QList<Leaf> leaves;
    collectLeaves(g_mime_message_get_mime_part(msg), leaves);
    QStringList plain;
    QString firstHtml;
    for (const Leaf &leaf : std::as_const(leaves)) {
        if (leaf.attachment) {
            info.attachmentNames.append(attachmentName(leaf.object));
        } else if (!leaf.html) {
            plain.append(leafText(leaf.object));
        } else if (firstHtml.isNull()) {
            firstHtml = leafText(leaf.object);
        }
    }
    info.body = !plain.isEmpty() ? plain.join(u'\n') : htmlToText(firstHtml);
    return info;
}

QByteArray ParseMailAttachment(const QByteArray &message, int index)
{
    GRef<GMimeMessage> parsed(parseMessage(message));
    QList<Leaf> leaves;
    collectLeaves(g_mime_message_get_mime_part(parsed.get()), leaves);
    int number = 0;
    for (const Leaf &leaf : std::as_const(leaves)) {
        if (leaf.attachment && ++number == index)
            return leafBytes(leaf.object);
    }
    throw VxError(QStringLiteral("Die E-Mail hat keinen Anhang Nummer %1.").arg(index));
}

// --- building ---------------------------------------------------------------------------------

namespace {

// One plain address ("name@example.org" or "Name <name@example.org>"), nothing that could add
// a header or a second recipient.
InternetAddressList *parseSingleAddress(const QString &text, const QString &what)
{
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    const QString trimmed = text.trimmed();
    auto refuse = [&] {
        return VxError(
            QStringLiteral("„%1“ ist keine gültige E-Mail-Adresse (%2).").arg(trimmed, what));
    };
    if (trimmed.isEmpty() || trimmed.contains(control))
        throw refuse();
    InternetAddressList *list = internet_address_list_parse(nullptr, trimmed.toUtf8().constData());
    if (!list)
        throw refuse();
    InternetAddress *ia = internet_address_list_length(list) == 1
                              ? internet_address_list_get_address(list, 0)
                              : nullptr;
    const char *addr = ia && INTERNET_ADDRESS_IS_MAILBOX(ia)
                           ? internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia))
                           : nullptr;
    if (!addr || !std::strchr(addr, '@')) {
        g_object_unref(list);
        throw refuse();
    }
    return list;
}

GMimeObject *attachmentPart(const MailAttachment &attachment)
{
    QString name = AttachmentBaseName(attachment.fileName);
    if (name.isEmpty())
        name = QStringLiteral("Anhang");
    const QString mimeType =
        QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    const QByteArray type = mimeType.section(u'/', 0, 0).toUtf8();
    const QByteArray subtype = mimeType.section(u'/', 1).toUtf8();
    GMimePart *part =
        g_mime_part_new_with_type(type.isEmpty() ? "application" : type.constData(),
                                  subtype.isEmpty() ? "octet-stream" : subtype.constData());
    g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
    g_mime_part_set_filename(part, name.toUtf8().constData());
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(attachment.data.constData(),
                                                               size_t(attachment.data.size())));
    GRef<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

} // namespace

QByteArray BuildMailMessage(const OutgoingMail &mail, const QString &from)
{
    initGMime();
    GRef<GMimeMessage> message(g_mime_message_new(TRUE));
    GMimeMessage *msg = message.get();

    if (!from.trimmed().isEmpty()) {
        GRef<InternetAddressList> sender(
            parseSingleAddress(from, QStringLiteral("Absender, Einstellung MailFrom")));
        internet_address_list_append(g_mime_message_get_from(msg), sender.get());
    }
    if (mail.to.isEmpty())
        throw VxError(QStringLiteral("Die E-Mail hat keinen Empfänger."));
    for (const QString &to : mail.to) {
        GRef<InternetAddressList> recipient(parseSingleAddress(to, QStringLiteral("Empfänger")));
        internet_address_list_append(g_mime_message_get_to(msg), recipient.get());
    }
    // A line break in the subject would start a header of its own.
    QString subject = mail.subject;
    subject.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    g_mime_message_set_subject(msg, subject.toUtf8().constData(), "utf-8");

    GDateTime *now = g_date_time_new_now_local();
    g_mime_message_set_date(msg, now);
    g_date_time_unref(now);
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    char *messageId = g_mime_utils_generate_message_id(host.toUtf8().constData());
    g_mime_message_set_message_id(msg, messageId);
    g_free(messageId);

    GRef<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_text(text.get(), mail.body.toUtf8().constData());
    g_mime_part_set_content_encoding(GMIME_PART(text.get()),
                                     g_mime_part_get_best_content_encoding(
                                         GMIME_PART(text.get()), GMIME_ENCODING_CONSTRAINT_7BIT));
    if (mail.attachments.isEmpty()) {
        g_mime_message_set_mime_part(msg, GMIME_OBJECT(text.get()));
    } else {
        GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));
        for (const MailAttachment &attachment : mail.attachments) {
            GRef<GMimeObject> part(attachmentPart(attachment));
            g_mime_multipart_add(mixed.get(), part.get());
        }
        g_mime_message_set_mime_part(msg, GMIME_OBJECT(mixed.get()));
    }

    GRef<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(msg), nullptr, out.get());
    return streamBytes(out.get());
}
