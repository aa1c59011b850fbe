/*
 * Reads and edits vCard 3.0 and 4.0 files and offers folders of them as contact folders. ParseAll
 * unfolds lines as bytes, decodes them as UTF-8, splits them into properties and groups those into
 * cards, keeping each line's original bytes. Serialize writes those bytes back unchanged unless an
 * edit cleared them, so untouched lines keep their form. Read maps the card's properties to
 * contact fields; Apply writes changed fields back through setSingle, setComponent and the e-mail,
 * birthday and FN helpers. VCardFolder lists cards in files below a canonical root, and
 * VCardContact rereads its file before each save.
 */
#include "VCard.h"

#include "VxError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>

namespace {

// --- text values ------------------------------------------------------------------------------

QString unescapeText(const QString &value)
{
    // A backslash is dropped and the character after it is kept, except that \n and \N become a
    // line break: "a\,b" gives "a,b" and "c:\\x" gives "c:\x". A lone backslash at the very end is
    // kept.
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        out += next == u'n' || next == u'N' ? QChar(u'\n') : next;
    }
    return out;
}

QString escapeText(QString value)
{
    // Line ends are reduced to \n first, so CR LF yields one "\n" escape, not two. Backslash,
    // comma and semicolon are escaped, so "a;b" becomes "a\;b".
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    value.replace(u'\r', u'\n');
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : std::as_const(value)) {
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\\' || c == u',' || c == u';')
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// URIs carry no text escapes; a line break cannot be part of one.
QString cleanUri(QString value)
{
    value.remove(u'\r');
    value.replace(u'\n', u' ');
    return value.trimmed();
}

// The components of a structured value (N, ADR, ORG), escapes kept.
QStringList splitComponents(const QString &value)
{
    // An escaped character is copied with its backslash, so "\;" does not split. The last part is
    // always appended: "" gives one empty part and ";;" gives three.
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
        } else if (c == u';') {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

QString component(const QString &value, int index)
{
    const QStringList parts = splitComponents(value);
    // A missing component reads as "", so a short value such as "Roe" still answers every index.
    return index < parts.size() ? unescapeText(parts.at(index)) : QString();
}

// The words of a component as a name shows them: its values (separated by unescaped commas)
// unescaped and trimmed, joined by blanks.
QString componentWords(const QString &value, int index)
{
    const QStringList parts = splitComponents(value);
    if (index >= parts.size())
        return QString();
    QStringList words;
    QString current;
    const QString &part = parts.at(index);
    // Runs one step past the end so the last word is flushed. For example, the component "Ann,
    // Lee,," gives "Ann Lee", because empty words are dropped.
    for (qsizetype i = 0; i <= part.size(); ++i) {
        if (i == part.size() || part.at(i) == u',') {
            if (const QString word = unescapeText(current).simplified(); !word.isEmpty())
                words.append(word);
            current.clear();
        } else if (part.at(i) == u'\\' && i + 1 < part.size()) {
            current += part.at(i);
            current += part.at(++i);
        } else {
            current += part.at(i);
        }
    }
    return words.join(u' ');
}

// --- content lines ----------------------------------------------------------------------------

// Splits at separator outside double quotes.
QStringList splitOutsideQuotes(const QString &text, QChar separator)
{
    // A double quote toggles the state but stays in the part; parseLine strips the quotes from
    // parameter values afterwards.
    QStringList parts;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

// Only the first colon outside quotes ends the name and parameters, so colons in the value (URIs,
// times) and in a quoted parameter stay where they are.
qsizetype valueColon(const QString &line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == u'"')
            quoted = !quoted;
        else if (line.at(i) == u':' && !quoted)
            return i;
    }
    return -1;
}

bool parseLine(const QString &line, VCardDocument::Property &p)
{
    const qsizetype colon = valueColon(line);
    // A line with no colon, or starting with one, has no name and is rejected.
    if (colon <= 0)
        return false;
    p.value = line.mid(colon + 1);
    const QStringList head = splitOutsideQuotes(line.left(colon), u';');
    QString name = head.first().trimmed();
    // A group prefix such as "item1.TEL" is split off into p.group and put back in front of the
    // name when the line is rebuilt.
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        p.group = name.left(dot);
        name = name.mid(dot + 1);
    }
    // Names and parameter keys are upper-cased for comparison; parameter values keep their case.
    p.name = name.toUpper();
    if (p.name.isEmpty())
        return false;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QString &param = head.at(i);
        const qsizetype eq = param.indexOf(u'=');
        // vCard 2.1 style bare types ("TEL;HOME;VOICE") still turn up in 3.0 files.
        const QString key = eq < 0 ? QStringLiteral("TYPE") : param.left(eq).trimmed().toUpper();
        QStringList values;
        // A quoted value keeps its commas: TYPE="work,voice" stays the one value "work,voice",
        // which types() splits again.
        for (QString v : splitOutsideQuotes(eq < 0 ? param : param.mid(eq + 1), u',')) {
            v = v.trimmed();
            if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
                v = v.mid(1, v.size() - 2);
            values.append(v);
        }
        p.params.append({key, values});
    }
    return true;
}

QString paramValue(const QString &v)
{
    // Double quotes are dropped because a parameter value cannot escape them. A value holding , ;
    // or : is quoted so it is read back as one value.
    const bool needsQuotes = v.contains(u',') || v.contains(u';') || v.contains(u':');
    QString clean = v;
    clean.remove(u'"');
    return needsQuotes ? QLatin1Char('"') + clean + QLatin1Char('"') : clean;
}

// A content line folded after at most 75 octets, never inside a UTF-8 sequence.
QByteArray foldLine(const QString &line, const QByteArray &lineEnd)
{
    // Counts UTF-8 bytes: the first chunk takes up to 75, each later one 74, because its leading
    // blank counts. A 160-byte ASCII line becomes chunks of 75, 74 and 11.
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    qsizetype start = 0;
    qsizetype limit = 75;
    while (utf8.size() - start > limit) {
        qsizetype end = start + limit;
        // If the cut falls on a continuation byte (10xxxxxx), it moves back to that sequence's
        // lead byte, so a multi-byte character is never split.
        while (end > start && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        out += utf8.mid(start, end - start) + lineEnd + ' ';
        start = end;
        limit = 74; // the leading blank counts
    }
    out += utf8.mid(start) + lineEnd;
    return out;
}

QByteArray serialize(const VCardDocument::Property &p, const QByteArray &lineEnd)
{
    // A property with raw bytes is written exactly as read, with its folding and line end; only
    // new or changed properties are rebuilt here.
    if (!p.raw.isEmpty())
        return p.raw;
    QString line = p.group.isEmpty() ? p.name : p.group + QLatin1Char('.') + p.name;
    for (const auto &[key, values] : p.params) {
        QStringList quoted;
        for (const QString &v : values)
            quoted.append(paramValue(v));
        // A rebuilt line always writes KEY=values, so a bare type read as "TEL;HOME" comes back as
        // "TEL;TYPE=HOME".
        line += QLatin1Char(';') + key + QLatin1Char('=') + quoted.join(u',');
    }
    return foldLine(line + QLatin1Char(':') + p.value, lineEnd);
}

QDate parseDate(QString text)
{
    text = text.trimmed();
    const qsizetype t = text.indexOf(u'T');
    // A time part is cut off: "1980-03-02T00:00:00Z" reads as 1980-03-02.
    if (t >= 0)
        text.truncate(t);
    for (const char *format : {"yyyy-MM-dd", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return QDate(); // a date without year ("--0302") or text: no birthday the contact can hold
}

// --- the telephone kinds ----------------------------------------------------------------------

struct TelKind
{
    ContactField field;
    const char *place; // "home", "work" or nullptr
    bool fax;
    bool cell;
};

// Read fills the telephone fields in this order, each from the first TEL line that telMatches
// accepts for it.
const TelKind TelKinds[] = {
    {ContactField::HomeTelephoneNumber, "home", false, false},
    {ContactField::HomeFaxNumber, "home", true, false},
    {ContactField::BusinessTelephoneNumber, "work", false, false},
    {ContactField::BusinessFaxNumber, "work", true, false},
    {ContactField::MobileTelephoneNumber, nullptr, false, true},
};

const TelKind *telKind(ContactField field)
{
    for (const TelKind &k : TelKinds) {
        if (k.field == field)
            return &k;
    }
    return nullptr;
}

// The types must be lower case, as types() returns them. "cell" alone makes a mobile number
// whatever its place. Otherwise the place must match: home,fax matches only HomeFaxNumber, while
// home and home,voice match HomeTelephoneNumber.
bool telMatches(const QStringList &types, const TelKind &kind)
{
    if (kind.cell)
        return types.contains(QLatin1String("cell"));
    if (!types.contains(QLatin1String(kind.place)))
        return false;
    if (kind.fax)
        return types.contains(QLatin1String("fax"));
    static const QStringList notVoice = {QStringLiteral("fax"),   QStringLiteral("cell"),
                                         QStringLiteral("pager"), QStringLiteral("video"),
                                         QStringLiteral("text"),  QStringLiteral("textphone"),
                                         QStringLiteral("modem"), QStringLiteral("bbs")};
    return std::none_of(notVoice.cbegin(), notVoice.cend(),
                        [&](const QString &t) { return types.contains(t); });
}

QString telNumber(const QString &value)
{
    const QString v = unescapeText(value).trimmed();
    // The tel: scheme is dropped: "tel:+1-555-0100" reads as "+1-555-0100".
    return v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ? v.mid(4) : v;
}

struct AddressMap
{
    const char *type;
    ContactField street, postalCode, city, country;
};

// Only home and work addresses map to contact fields; ADR lines of other types are neither read
// nor changed.
const AddressMap Addresses[] = {
    {"home", ContactField::HomeAddressStreet, ContactField::HomeAddressPostalCode,
     ContactField::HomeAddressCity, ContactField::HomeAddressCountry},
    {"work", ContactField::BusinessAddressStreet, ContactField::BusinessAddressPostalCode,
     ContactField::BusinessAddressCity, ContactField::BusinessAddressCountry},
};

// ADR components: post office box, extended address, street, locality, region, postal code,
// country.
enum { AdrStreet = 2, AdrCity = 3, AdrPostalCode = 5, AdrCountry = 6, AdrCount = 7 };
// N components: family name, given name, additional names, prefixes, suffixes.
enum { NFamily = 0, NGiven = 1, NAdditional = 2, NPrefix = 3, NSuffix = 4, NCount = 5 };

// The title that marks a company contact: no part of a name.
const QString CompanyTitle = QStringLiteral("Firma");

} // namespace

QStringList VCardDocument::Property::types() const
{
    // Values are lower-cased and split again at commas, so TYPE="HOME,VOICE" and
    // TYPE=HOME;TYPE=VOICE give the same list ["home", "voice"].
    QStringList result;
    for (const auto &[key, values] : params) {
        if (key != QLatin1String("TYPE"))
            continue;
        for (const QString &v : values) {
            for (const QString &t : v.split(u',', Qt::SkipEmptyParts))
                result.append(t.trimmed().toLower());
        }
    }
    return result;
}

// --- reading ----------------------------------------------------------------------------------

std::optional<VCardDocument> VCardDocument::Parse(const QByteArray &data, QString *error)
{
    std::optional<QList<VCardDocument>> cards = ParseAll(data, error);
    if (!cards)
        return std::nullopt;
    // Any count other than one is refused, so a file of several cards cannot be read as one.
    if (cards->size() != 1) {
        if (error)
            *error = QStringLiteral("Die Datei enthält mehr als eine vCard.");
        return std::nullopt;
    }
    return cards->first();
}

std::optional<QList<VCardDocument>> VCardDocument::ParseAll(const QByteArray &data, QString *error)
{
    auto fail = [&](const QString &reason) -> std::optional<QList<VCardDocument>> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // Logical lines with their original bytes: a line starting with a blank or tab continues
    // the one before (folding). A fold counts octets and may split a UTF-8 sequence, so the
    // parts are joined as bytes and the whole line decoded once.
    struct Folded
    {
        QByteArray content;
        QByteArray raw;
        int lineNumber = 0; // of its first physical line
    };
    QList<Folded> folded;
    // Skips the byte order mark.
    qsizetype pos = data.startsWith("\xEF\xBB\xBF") ? 3 : 0; // a byte order mark
    // Splits at LF. Line numbers count physical lines, so error messages name the line a person
    // sees in the file.
    for (int lineNumber = 1; pos < data.size(); ++lineNumber) {
        qsizetype end = data.indexOf('\n', pos);
        end = end < 0 ? data.size() : end + 1;
        const QByteArray physical = data.mid(pos, end - pos);
        pos = end;
        QByteArray content = physical;
        while (content.endsWith('\n') || content.endsWith('\r'))
            content.chop(1);
        // One leading blank or tab is removed from a continuation. Blank lines before the first
        // content are dropped. A blank line after it becomes an entry of its own, which the card
        // loop then skips, so it is not written back.
        if (!folded.isEmpty() && (content.startsWith(' ') || content.startsWith('\t'))) {
            folded.last().content += content.mid(1);
            folded.last().raw += physical;
        } else if (!content.trimmed().isEmpty() || !folded.isEmpty()) {
            folded.append({content, physical, lineNumber});
        }
    }
    QList<QPair<QString, QByteArray>> lines;
    for (const Folded &line : std::as_const(folded)) {
        // A fresh stateless decoder per line, so hasError reports only that line.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(line.content);
        // Read anyway, the line would reach the person with replacement characters.
        if (utf8.hasError())
            return fail(QStringLiteral("Die Zeile %1 der Datei ist nicht in UTF-8 geschrieben; "
                                       "gelesen werden vCards 3.0 und 4.0 in UTF-8.")
                            .arg(line.lineNumber));
        lines.append({text, line.raw});
    }
    if (lines.isEmpty() ||
        lines.first().first.trimmed().compare(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive))
        return fail(QStringLiteral("Die Datei ist keine vCard."));
    // One card after the other (blank lines between them are harmless); a card ends where the
    // END of its BEGIN stands.
    QList<VCardDocument> cards;
    VCardDocument doc;
    int depth = 0;
    for (const auto &[text, raw] : std::as_const(lines)) {
        if (text.trimmed().isEmpty())
            continue;
        Property p;
        if (!parseLine(text, p))
            return fail(QStringLiteral("Die Zeile „%1“ ist keine vCard-Eigenschaft.").arg(text));
        // Upper-cased so that "begin:vcard" and "End:VCard" are recognized too.
        const QString v = p.value.trimmed().toUpper();
        const bool begin = p.name == QLatin1String("BEGIN") && v == QLatin1String("VCARD");
        if (depth == 0 && !begin)
            return fail(QStringLiteral("Die Zeile „%1“ steht außerhalb einer vCard.").arg(text));
        // The raw bytes include every folded physical line and their line ends.
        p.raw = raw;
        // Changed and new lines end like the card's first line.
        if (doc.m_properties.isEmpty() && !raw.endsWith("\r\n") && raw.endsWith('\n'))
            doc.m_lineEnd = "\n";
        // A last line without a line end gets one, so a card serialized after it does not run onto
        // the same line.
        if (!raw.endsWith('\n'))
            p.raw += doc.m_lineEnd;
        // depth counts BEGIN and END pairs, so a card nested inside another stays among the outer
        // card's properties; a card is complete when depth returns to 0.
        if (begin)
            ++depth;
        else if (p.name == QLatin1String("END") && v == QLatin1String("VCARD"))
            --depth;
        // Only the outer card's VERSION counts.
        if (p.name == QLatin1String("VERSION") && depth == 1)
            doc.m_version = p.value.trimmed();
        doc.m_properties.append(p);
        if (depth > 0)
            continue;
        // A card with no VERSION line has an empty version and is refused here.
        if (doc.m_version != QLatin1String("3.0") && doc.m_version != QLatin1String("4.0")) {
            return fail(
                QStringLiteral("Die vCard hat die Version „%1“; gelesen werden 3.0 und 4.0.")
                    .arg(doc.m_version));
        }
        cards.append(std::move(doc));
        // A fresh document also resets the line end, so each card takes its own from its first
        // line.
        doc = VCardDocument();
    }
    if (depth != 0)
        return fail(QStringLiteral("Der vCard fehlt „END:VCARD“."));
    return cards;
}

QByteArray VCardDocument::SerializeAll(const QList<VCardDocument> &cards)
{
    QByteArray out;
    for (const VCardDocument &card : cards)
        out += card.Serialize();
    return out;
}

QString VCardDocument::Uid() const
{
    // The first UID only; "" when the card has none.
    const int index = find(QStringLiteral("UID"));
    return index >= 0 ? m_properties.at(index).value.trimmed() : QString();
}

VCardDocument VCardDocument::Create()
{
    // Built as text and parsed, so a new card goes through the same path as a read one and carries
    // raw bytes for its fixed lines. This fixed text always parses as one 3.0 card, so the
    // optional is dereferenced.
    const QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() +
                            "\r\nN:;;;;\r\nFN:\r\nEND:VCARD\r\n";
    return *Parse(text);
}

QByteArray VCardDocument::Serialize() const
{
    QByteArray out;
    for (const Property &p : m_properties)
        out += serialize(p, m_lineEnd);
    return out;
}

int VCardDocument::find(const QString &name, int from) const
{
    // Exact match on the upper-case name, searched from index from; -1 when none follows.
    for (int i = from; i < m_properties.size(); ++i) {
        if (m_properties.at(i).name == name)
            return i;
    }
    return -1;
}

QList<int> VCardDocument::findAll(const QString &name) const
{
    QList<int> result;
    for (int i = find(name); i >= 0; i = find(name, i + 1))
        result.append(i);
    return result;
}

int VCardDocument::findTyped(const QString &name, const QString &type) const
{
    // type must be given in lower case, as types() returns it.
    for (int i = find(name); i >= 0; i = find(name, i + 1)) {
        if (m_properties.at(i).types().contains(type))
            return i;
    }
    return -1;
}

int VCardDocument::findTel(ContactField field) const
{
    // field must be one of TelKinds; the kind is dereferenced without a check.
    const TelKind *kind = telKind(field);
    for (int i = find(QStringLiteral("TEL")); i >= 0; i = find(QStringLiteral("TEL"), i + 1)) {
        if (telMatches(m_properties.at(i).types(), *kind))
            return i;
    }
    return -1;
}

ContactValues VCardDocument::Read() const
{
    ContactValues v;
    auto valueOf = [this](int index) {
        return index >= 0 ? m_properties.at(index).value : QString();
    };
    // Only the first property of each name is read. N supplies the family name, given name and
    // title; additional names and the suffix map to no field.
    const QString n = valueOf(find(QStringLiteral("N")));
    v.setValue(ContactField::LastName, component(n, NFamily));
    v.setValue(ContactField::FirstName, component(n, NGiven));
    v.setValue(ContactField::Title, component(n, NPrefix));
    // Only the first ORG component is the company: "Firm;Sales" reads as "Firm".
    v.setValue(ContactField::CompanyName, component(valueOf(find(QStringLiteral("ORG"))), 0));
    v.setValue(ContactField::Profession, unescapeText(valueOf(find(QStringLiteral("ROLE")))));
    v.setValue(ContactField::Body, unescapeText(valueOf(find(QStringLiteral("NOTE")))));
    const QDate birthday = parseDate(valueOf(find(QStringLiteral("BDAY"))));
    // A date the contact cannot hold (no year, free text, or no BDAY at all) reads as
    // NoBirthday().
    v.birthday = birthday.isValid() ? birthday : NoBirthday();
    for (const AddressMap &a : Addresses) {
        const QString adr = valueOf(findTyped(QStringLiteral("ADR"), QLatin1String(a.type)));
        v.setValue(a.street, component(adr, AdrStreet));
        v.setValue(a.postalCode, component(adr, AdrPostalCode));
        v.setValue(a.city, component(adr, AdrCity));
        v.setValue(a.country, component(adr, AdrCountry));
    }
    for (const TelKind &k : TelKinds) {
        const int i = findTel(k.field);
        v.setValue(k.field, i >= 0 ? telNumber(m_properties.at(i).value) : QString());
    }
    const QList<int> emails = findAll(QStringLiteral("EMAIL"));
    // Only the first two EMAIL lines map to fields; any further ones are ignored.
    if (emails.size() > 0)
        v.setValue(ContactField::Email1Address, unescapeText(valueOf(emails.at(0))).trimmed());
    if (emails.size() > 1)
        v.setValue(ContactField::Email2Address, unescapeText(valueOf(emails.at(1))).trimmed());
    v.setValue(ContactField::WebPage,
               unescapeText(valueOf(findTyped(QStringLiteral("URL"), QStringLiteral("home")))));
    v.setValue(ContactField::BusinessHomePage,
               unescapeText(valueOf(findTyped(QStringLiteral("URL"), QStringLiteral("work")))));
    return v;
}

// --- writing ----------------------------------------------------------------------------------

int VCardDocument::append(Property property)
{
    // A new property goes after the last one of its name, else before END:VCARD.
    int at = int(m_properties.size()) - 1;
    // Starts at the last property and walks back to the last END. The search for the same name
    // skips index 0 (BEGIN). For example, adding TEL to [BEGIN, VERSION, N, FN, END] inserts at 4,
    // before END. The returned index, and every index after it, changes, so callers holding older
    // indices must find them again.
    while (at > 0 && m_properties.at(at).name != QLatin1String("END"))
        --at;
    for (int i = at - 1; i > 0; --i) {
        if (m_properties.at(i).name == property.name) {
            at = i + 1;
            break;
        }
    }
    m_properties.insert(at, std::move(property));
    return at;
}

void VCardDocument::remove(int index)
{
    // Shifts every later property down by one index.
    m_properties.removeAt(index);
}

// Sets the value of a property that holds one value: the one at index, or a new one with the
// given types; an empty value removes it.
void VCardDocument::setSingle(int index, const QString &name, const QStringList &types,
                              const QString &value, bool text)
{
    // An empty value removes an existing property and creates none.
    if (value.isEmpty()) {
        if (index >= 0)
            remove(index);
        return;
    }
    if (index < 0) {
        Property p;
        p.name = name;
        if (!types.isEmpty())
            p.params.append({QStringLiteral("TYPE"), types});
        index = append(p);
    }
    Property &p = m_properties[index];
    // Text is escaped; a URI or date gets only its line breaks removed and is trimmed. Clearing
    // raw makes Serialize rebuild the line.
    p.value = text ? escapeText(value) : cleanUri(value);
    p.raw.clear();
}

void VCardDocument::setComponent(const QString &name, int index, int componentIndex,
                                 const QString &value, int componentCount, const QStringList &types)
{
    // A missing property is created only for a non-empty value. It starts as componentCount - 1
    // semicolons, e.g. ";;;;;;" for the 7 ADR components.
    if (index < 0) {
        if (value.isEmpty())
            return;
        Property p;
        p.name = name;
        if (!types.isEmpty())
            p.params.append({QStringLiteral("TYPE"), types});
        p.value = QString(componentCount - 1, u';');
        index = append(p);
    }
    Property &p = m_properties[index];
    // A short value is padded with empty components so componentIndex exists. Components past
    // componentCount are kept. An empty value only empties its own component; it does not remove
    // the property.
    QStringList parts = splitComponents(p.value);
    while (parts.size() < componentCount)
        parts.append(QString());
    parts[componentIndex] = escapeText(value);
    p.value = parts.join(u';');
    p.raw.clear();
}

void VCardDocument::applyEmails(const ContactValues &values)
{
    const QString e1 = values.value(ContactField::Email1Address).trimmed();
    const QString e2 = values.value(ContactField::Email2Address).trimmed();
    // TYPE=INTERNET is added to new EMAIL lines only in 3.0 cards.
    const QStringList types =
        m_version == QLatin1String("3.0") ? QStringList{QStringLiteral("INTERNET")} : QStringList();
    QList<int> emails = findAll(QStringLiteral("EMAIL"));
    // The second address is the second EMAIL line: with a second but no first address, the
    // first line stays, empty, so that the second keeps its place.
    const int needed = !e2.isEmpty() ? 2 : (!e1.isEmpty() ? 1 : 0);
    while (emails.size() < needed) {
        Property p;
        p.name = QStringLiteral("EMAIL");
        if (!types.isEmpty())
            p.params.append({QStringLiteral("TYPE"), types});
        append(p);
        // Searched again after each append, because the insertion can shift the indices found
        // before.
        emails = findAll(QStringLiteral("EMAIL"));
    }
    auto set = [this](int index, const QString &value) {
        Property &p = m_properties[index];
        // Writes only when the address really differs, so an unchanged line keeps its original
        // bytes.
        if (unescapeText(p.value).trimmed() != value) {
            p.value = escapeText(value);
            p.raw.clear();
        }
    };
    // The second line is handled before the first: removing the first would shift the second one's
    // index. Third and later EMAIL lines are left as they are.
    if (emails.size() > 1) {
        if (e2.isEmpty())
            remove(emails.at(1));
        else
            set(emails.at(1), e2);
    }
    if (!emails.isEmpty()) {
        if (e1.isEmpty() && needed < 2)
            remove(emails.at(0));
        else
            set(emails.at(0), e1);
    }
}

void VCardDocument::applyBirthday(const QDate &date)
{
    const int index = find(QStringLiteral("BDAY"));
    if (!date.isValid() || date == NoBirthday()) {
        // Only a date the contact could show goes; a yearless or text birthday stays.
        if (index >= 0 && parseDate(m_properties.at(index).value).isValid())
            remove(index);
        return;
    }
    const QString text =
        date.toString(m_version == QLatin1String("3.0") ? QStringLiteral("yyyy-MM-dd")
                                                        : QStringLiteral("yyyyMMdd"));
    if (index >= 0) {
        Property &p = m_properties[index];
        // Any VALUE parameter, such as VALUE=text from a text birthday, is dropped because the new
        // value is a plain date.
        p.params.erase(
            std::remove_if(p.params.begin(), p.params.end(),
                           [](const auto &param) { return param.first == QLatin1String("VALUE"); }),
            p.params.end());
    }
    setSingle(index, QStringLiteral("BDAY"), {}, text, false);
}

void VCardDocument::updateFormattedName(const ContactValues &values)
{
    // The name as the card holds it after the change: given, additional and family names
    // (with the title in front and the suffix behind them), so that a middle name or a suffix
    // the contact does not map stays in the name shown. "Firma" marks a company, no name.
    const int nIndex = find(QStringLiteral("N"));
    const QString n = nIndex >= 0 ? m_properties.at(nIndex).value : QString();
    QStringList parts;
    // For example, N "Roe;Ann;Lee;Dr.;Jr." gives "Dr. Ann Lee Roe Jr.". A title or suffix is added
    // only when some name part exists, and the title "Firma" never is.
    for (int part : {NGiven, NAdditional, NFamily}) {
        if (const QString words = componentWords(n, part); !words.isEmpty())
            parts.append(words);
    }
    if (!parts.isEmpty()) {
        if (const QString title = componentWords(n, NPrefix);
            !title.isEmpty() && title != CompanyTitle)
            parts.prepend(title);
        if (const QString suffix = componentWords(n, NSuffix); !suffix.isEmpty())
            parts.append(suffix);
    }
    QString fn = parts.join(u' ');
    if (fn.isEmpty())
        fn = values.value(ContactField::CompanyName).trimmed();
    const int index = find(QStringLiteral("FN"));
    if (fn.isEmpty() && index >= 0)
        return; // keep what the card shows when there is nothing better
    if (index < 0) {
        Property p;
        p.name = QStringLiteral("FN");
        append(p);
    }
    // Searched again because the append above may have placed FN anywhere.
    Property &p = m_properties[find(QStringLiteral("FN"))];
    p.value = escapeText(fn);
    p.raw.clear();
}

void VCardDocument::Apply(const ContactValues &values, const QList<ContactField> &changed,
                          bool birthdayChanged)
{
    const bool v3 = m_version == QLatin1String("3.0");
    auto typeName = [v3](const char *type) {
        // 3.0 cards get upper-case types (HOME, CELL), 4.0 cards lower-case ones.
        return v3 ? QString::fromLatin1(type).toUpper() : QString::fromLatin1(type);
    };
    // A card without FN counts as name-changed, so an FN line is created even when no name field
    // is in changed.
    bool namesChanged = find(QStringLiteral("FN")) < 0;
    bool emailsChanged = false;
    for (ContactField field : changed) {
        const QString value = values.value(field);
        switch (field) {
        case ContactField::Title:
        case ContactField::LastName:
        case ContactField::FirstName: {
            const int part = field == ContactField::Title
                                 ? NPrefix
                                 : (field == ContactField::LastName ? NFamily : NGiven);
            int index = find(QStringLiteral("N"));
            // A missing N is created with five empty components before the one being set is filled
            // in.
            if (index < 0) {
                Property p;
                p.name = QStringLiteral("N");
                p.value = QStringLiteral(";;;;");
                index = append(p);
            }
            setComponent(QStringLiteral("N"), index, part, value, NCount, {});
            namesChanged = true;
            break;
        }
        case ContactField::CompanyName: {
            const int index = find(QStringLiteral("ORG"));
            // ORG is removed only when the company is cleared and no further component (such as a
            // department) holds text; otherwise only the first component is replaced.
            if (value.isEmpty() && index >= 0 &&
                splitComponents(m_properties.at(index).value).mid(1).join(QString()).isEmpty()) {
                remove(index);
            } else {
                setComponent(QStringLiteral("ORG"), index, 0, value, 1, {});
            }
            namesChanged = true;
            break;
        }
        case ContactField::Profession:
            setSingle(find(QStringLiteral("ROLE")), QStringLiteral("ROLE"), {}, value, true);
            break;
        case ContactField::Body:
            setSingle(find(QStringLiteral("NOTE")), QStringLiteral("NOTE"), {}, value, true);
            break;
        case ContactField::Email1Address:
        case ContactField::Email2Address:
            // Both addresses are written together once, after the loop.
            emailsChanged = true;
            break;
        case ContactField::WebPage:
        case ContactField::BusinessHomePage: {
            const char *type = field == ContactField::WebPage ? "home" : "work";
            // findTyped looks for the lower-case type, while a new URL line gets the version's
            // spelling through typeName.
            setSingle(findTyped(QStringLiteral("URL"), QLatin1String(type)), QStringLiteral("URL"),
                      {typeName(type)}, value, false);
            break;
        }
        default:
            break;
        }
        for (const AddressMap &a : Addresses) {
            int part = -1;
            if (field == a.street)
                part = AdrStreet;
            else if (field == a.postalCode)
                part = AdrPostalCode;
            else if (field == a.city)
                part = AdrCity;
            else if (field == a.country)
                part = AdrCountry;
            if (part < 0)
                continue;
            // May be -1; setComponent then creates an ADR line with the type for a non-empty
            // value.
            const int index = findTyped(QStringLiteral("ADR"), QLatin1String(a.type));
            setComponent(QStringLiteral("ADR"), index, part, value, AdrCount, {typeName(a.type)});
            // Searched again because setComponent may have appended a new line or left none.
            const int now = findTyped(QStringLiteral("ADR"), QLatin1String(a.type));
            if (now < 0)
                continue;
            Property &p = m_properties[now];
            // A printed label would still show the old address.
            p.params.erase(std::remove_if(p.params.begin(), p.params.end(),
                                          [](const auto &param) {
                                              return param.first == QLatin1String("LABEL");
                                          }),
                           p.params.end());
            // When all components are empty, the address is gone, so the line is removed.
            if (splitComponents(p.value).join(QString()).isEmpty())
                remove(now);
        }
        if (const TelKind *kind = telKind(field)) {
            QStringList types;
            if (kind->cell)
                types = {typeName("cell")};
            else
                types = {typeName(kind->place), typeName(kind->fax ? "fax" : "voice")};
            const int index = findTel(field);
            // Only a new number in a 4.0 card is written this way; a new number in a 3.0 card goes
            // through setSingle below.
            if (!v3 && index < 0 && !value.isEmpty()) {
                // vCard 4.0 takes a URI by default; the number is written as the user typed it.
                Property p;
                p.name = QStringLiteral("TEL");
                p.params.append({QStringLiteral("VALUE"), {QStringLiteral("text")}});
                p.params.append({QStringLiteral("TYPE"), types});
                p.value = escapeText(value);
                append(p);
            } else if (index >= 0 && !value.isEmpty()) {
                Property &p = m_properties[index];
                // An old tel: URI is being replaced by typed text, so any VALUE parameter is
                // switched to text, and a 4.0 card without one gets VALUE=text in front.
                const bool uri =
                    p.value.trimmed().startsWith(QLatin1String("tel:"), Qt::CaseInsensitive);
                if (uri) {
                    for (auto &param : p.params) {
                        if (param.first == QLatin1String("VALUE"))
                            param.second = {QStringLiteral("text")};
                    }
                    if (!v3 &&
                        std::none_of(p.params.cbegin(), p.params.cend(), [](const auto &param) {
                            return param.first == QLatin1String("VALUE");
                        }))
                        p.params.prepend({QStringLiteral("VALUE"), {QStringLiteral("text")}});
                }
                p.value = escapeText(value);
                p.raw.clear();
            } else {
                // Reached when the value is empty (an existing line is removed) or when a 3.0 card
                // gets a new number.
                setSingle(index, QStringLiteral("TEL"), types, value, true);
            }
        }
    }
    // FN comes last so it sees the final N and ORG values.
    if (emailsChanged)
        applyEmails(values);
    if (birthdayChanged)
        applyBirthday(values.birthday);
    if (namesChanged)
        updateFormattedName(values);
}

// --- contact folders --------------------------------------------------------------------------

namespace {

bool isInside(const QString &canonical, const QString &root)
{
    // Comparing with root + "/" keeps "/data/contacts2" from counting as inside "/data/contacts".
    // An empty canonical path, as for a path that does not exist, is never inside.
    return !canonical.isEmpty() &&
           (canonical == root || canonical.startsWith(root + QLatin1Char('/')));
}

bool isVCardName(const QString &name)
{
    // Hidden files such as ".x.vcf" are not contacts.
    return name.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive) && !name.startsWith(u'.');
}

std::optional<QList<VCardDocument>> readCards(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return VCardDocument::ParseAll(file.readAll(), error);
}

// The entry id of the card at index (from 0) of the file: the file name, then "#2", "#3" ...
QString cardEntryId(const QString &fileName, int index)
{
    // For example, "a.vcf" at index 2 gives "a.vcf#3"; the first card is the bare file name.
    return index == 0 ? fileName : fileName + QStringLiteral("#%1").arg(index + 1);
}

// The file name and card index of an entry id; false for anything else.
bool splitEntryId(const QString &entryId, QString &fileName, int &index)
{
    fileName = entryId;
    index = 0;
    const qsizetype hash = entryId.lastIndexOf(u'#');
    // A name that itself ends in ".vcf" is taken whole, even if it contains "#". Only numbers from
    // 2 up, written without leading zeros, are accepted, so "a.vcf#1" and "a.vcf#02" are refused.
    if (hash > 0 && !isVCardName(entryId)) {
        bool ok = false;
        const int number = QStringView(entryId).mid(hash + 1).toInt(&ok);
        if (!ok || number < 2 || QString::number(number) != entryId.mid(hash + 1))
            return false;
        fileName = entryId.left(hash);
        index = number - 1;
    }
    return isVCardName(fileName);
}

class VCardContact : public ContactItem
{
public:
    // The values are read once at construction; the UID is remembered to find the card again when
    // saving.
    VCardContact(QString path, const VCardDocument &doc, int index, bool isNew)
        : ContactItem(doc.Read()), m_path(std::move(path)), m_index(index), m_uid(doc.Uid()),
          m_isNew(isNew)
    {
    }

    QString EntryID() const override { return cardEntryId(QFileInfo(m_path).fileName(), m_index); }

protected:
    void WriteContact(const ContactValues &values, const QList<ContactField> &changed,
                      bool birthdayChanged) override
    {
        QList<VCardDocument> cards;
        int index = 0;
        QList<ContactField> fields = changed;
        bool birthday = birthdayChanged;
        // A new contact writes every field and the birthday into a fresh card.
        if (m_isNew) {
            cards.append(VCardDocument::Create());
            fields = AllContactFields();
            birthday = true;
        } else {
            // Read again: what another program changed in the meantime is kept, and so are the
            // file's other cards. The card is found by its UID, else by its place.
            QString error;
            std::optional<QList<VCardDocument>> read = readCards(m_path, &error);
            if (!read) {
                throw VxError(QStringLiteral("Der Kontakt „%1“ kann nicht gespeichert werden, "
                                             "weil die Datei nicht mehr gelesen werden kann: %2")
                                  .arg(m_path, error));
            }
            cards = *read;
            auto isThisCard = [this](const VCardDocument &card) {
                // A card without a UID is accepted at its remembered place.
                return m_uid.isEmpty() || card.Uid() == m_uid;
            };
            index = m_index < cards.size() && isThisCard(cards.at(m_index)) ? m_index : -1;
            // Otherwise the card is searched by UID, in case other cards were added to or removed
            // from the file.
            for (int i = 0; index < 0 && !m_uid.isEmpty() && i < cards.size(); ++i)
                if (cards.at(i).Uid() == m_uid)
                    index = i;
            if (index < 0) {
                throw VxError(QStringLiteral("Der Kontakt „%1“ kann nicht gespeichert werden, "
                                             "weil er in der Datei nicht mehr steht.")
                                  .arg(m_path));
            }
        }
        cards[index].Apply(values, fields, birthday);
        // The whole file, with all its cards, is rewritten through a temporary file that replaces
        // it only on commit.
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(VCardDocument::SerializeAll(cards)) < 0 || !file.commit()) {
            throw VxError(QStringLiteral("Der Kontakt „%1“ kann nicht gespeichert werden: %2")
                              .arg(m_path, file.errorString()));
        }
        // From now on the contact is saved by rereading the file it was just written to.
        m_isNew = false;
        m_index = index;
        m_uid = cards.at(index).Uid();
    }

private:
    QString m_path;
    int m_index; // the card's place in the file, from 0
    QString m_uid;
    bool m_isNew;
};

class VCardFolder : public OfficeFolder
{
public:
    VCardFolder(QString path, QString name, QString root)
        : m_path(std::move(path)), m_name(std::move(name)), m_root(std::move(root))
    {
    }

    QString Name() const override { return m_name; }
    OfficeItemType DefaultItemType() const override { return OfficeItemType::Contact; }
    QString StoreID() const override { return m_path; }

    OfficeFolderList Folders() const override
    {
        OfficeFolderList folders;
        const QFileInfoList dirs =
            QDir(m_path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &dir : dirs) {
            const QString canonical = dir.canonicalFilePath();
            // A link out of the root, or back up into it, is no folder of its own.
            if (dir.isSymLink() || !isInside(canonical, m_root))
                continue;
            folders.append(std::make_shared<VCardFolder>(canonical, dir.fileName(), m_root));
        }
        return folders;
    }

    OfficeItemList Items() const override
    {
        OfficeItemList items;
        // Reset on each call, so UnreadableItems names only the files of the last listing.
        m_unreadable.clear();
        const QFileInfoList files = QDir(m_path).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!isVCardName(file.fileName()) || !isInside(file.canonicalFilePath(), m_root))
                continue;
            // A file that is not made of vCards 3.0 or 4.0 holds no contact: passed over, and
            // named to the caller.
            QString error;
            const std::optional<QList<VCardDocument>> cards = readCards(file.filePath(), &error);
            if (!cards) {
                m_unreadable << QStringLiteral("%1: %2").arg(file.filePath(), error);
                continue;
            }
            // One contact per card, each with its place in the file.
            for (int i = 0; i < cards->size(); ++i)
                items.append(
                    std::make_shared<VCardContact>(file.filePath(), cards->at(i), i, false));
        }
        return items;
    }

    QStringList UnreadableItems() const override { return m_unreadable; }

private:
    QString m_path; // canonical
    QString m_name;
    QString m_root;
    mutable QStringList m_unreadable; // of the last Items()
};

} // namespace

VCardContactRoot::VCardContactRoot(const QString &path, const QString &name,
                                   const QString &newContactFolder)
    : m_name(name)
{
    const QFileInfo info(path);
    if (!info.isDir()) {
        throw VxError(QStringLiteral("Der Kontakte-Ordner „%1“ ist nicht vorhanden.").arg(path));
    }
    // Stored canonical, so every isInside check compares resolved paths.
    m_root = info.canonicalFilePath();
    m_newFolder = m_root;
    if (!newContactFolder.trimmed().isEmpty()) {
        // A relative name is resolved below the root. A folder that does not exist has an empty
        // canonical path and is refused below.
        const QString folder =
            QFileInfo(QDir(m_root).filePath(newContactFolder.trimmed())).canonicalFilePath();
        if (!isInside(folder, m_root) || !QFileInfo(folder).isDir()) {
            throw VxError(QStringLiteral("Der Ordner „%1“ für neue Kontakte ist kein Ordner "
                                         "unter „%2“.")
                              .arg(newContactFolder, m_root));
        }
        m_newFolder = folder;
    }
}

OfficeFolderPtr VCardContactRoot::RootFolder() const
{
    return std::make_shared<VCardFolder>(m_root, m_name, m_root);
}

bool VCardContactRoot::Contains(const QString &storeId) const
{
    return !storeId.isEmpty() && isInside(QFileInfo(storeId).canonicalFilePath(), m_root);
}

std::shared_ptr<ContactItem> VCardContactRoot::Open(const QString &entryId,
                                                    const QString &storeId) const
{
    // The entry id is a bare file name (with the card's number after "#"); the store id a
    // folder inside the root. Anything else ("../x", an absolute path, a link leading out)
    // opens nothing.
    QString fileName;
    int index = 0;
    // Entry ids with "/" or a NUL character are refused, so only a file name directly inside the
    // folder can be named.
    if (!Contains(storeId) || entryId.isEmpty() || entryId.contains(u'/') ||
        entryId.contains(QChar(0)) || !splitEntryId(entryId, fileName, index))
        return nullptr;
    const QString folder = QFileInfo(storeId).canonicalFilePath();
    const QFileInfo file(QDir(folder).filePath(fileName));
    // Checked on the file's canonical path, so a link inside the folder that points out of the
    // root opens nothing.
    if (!file.isFile() || !isInside(file.canonicalFilePath(), m_root))
        return nullptr;
    // An unreadable file or a card number past the end opens nothing; the error text is not
    // collected.
    const std::optional<QList<VCardDocument>> cards = readCards(file.filePath(), nullptr);
    if (!cards || index >= cards->size())
        return nullptr;
    return std::make_shared<VCardContact>(file.filePath(), cards->at(index), index, false);
}

std::shared_ptr<ContactItem> VCardContactRoot::Create() const
{
    QString path;
    do {
        // A random UUID name is drawn again while a file of that name exists. Nothing is written
        // until the contact's first save.
        path = QDir(m_newFolder)
                   .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                             QStringLiteral(".vcf"));
    } while (QFileInfo::exists(path));
    return std::make_shared<VCardContact>(path, VCardDocument::Create(), 0, true);
}
