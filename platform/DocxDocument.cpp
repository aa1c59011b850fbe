/*
 * Holds a .docx or .dotx package in memory as a list of named parts, lets callers queue texts to
 * go after named bookmarks, and writes the package back through libzip. The constructor unpacks
 * every part, refuses packages over MaxUnpackedSize or without word/document.xml, and collects
 * bookmark names from the main part, headers and footers. InsertAfter only queues text in
 * m_pending. ApplyInsertions streams each of those parts through insertAfterBookmarks and clears
 * the queue, and SaveAs, ToPackage and PartXml all call it first, so their bytes carry every
 * queued text. A .dotx gets a document content type and no path, so only SaveAs can store it.
 */
#include "DocxDocument.h"

#include "VxError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>

namespace {

const QString MainPart = QStringLiteral("word/document.xml");
const QString ContentTypesPart = QStringLiteral("[Content_Types].xml");
// The constructor swaps this for DocumentMainType inside [Content_Types].xml, so a package read
// from a .dotx is stored as a plain document.
const QByteArray TemplateMainType =
    QByteArrayLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template."
                      "main+xml");
const QByteArray DocumentMainType =
    QByteArrayLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document."
                      "main+xml");

QString unreadableMessage(const QString &path)
{
    return QStringLiteral("Die Vorlage „%1“ kann nicht gelesen werden: sie ist kein Dokument im "
                          "Format .docx oder .dotx. Ältere Vorlagen (.dot, .doc) müssen zuerst "
                          "in dieses Format umgewandelt werden.")
        .arg(QDir::toNativeSeparators(path));
}

// The number in "word/header12.xml", for ordering the parts as the word processor numbers them.
int partNumber(const QString &name)
{
    // Numbers compare as integers, so header2 (2) sorts before header10 (10), where plain string
    // order would put header10 first. A name with no digits before ".xml", such as
    // "word/header.xml", counts as 0.
    static const QRegularExpression digits(QStringLiteral("(\\d+)\\.xml$"));
    const QRegularExpressionMatch match = digits.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// One token of a copied element (the run properties taken over by an inserted run).
struct XmlToken
{
    // Start tokens carry a name and attributes, End tokens carry nothing, and Text tokens carry
    // only text.
    enum Kind { Start, End, Text } kind;
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
};

// Each End closes whatever the writer opened last, so the list must be balanced the way it was
// captured, with every Start followed later by its End.
void writeTokens(QXmlStreamWriter &writer, const QList<XmlToken> &tokens)
{
    for (const XmlToken &token : tokens) {
        switch (token.kind) {
        case XmlToken::Start:
            writer.writeStartElement(token.name);
            for (const QXmlStreamAttribute &attribute : token.attributes)
                writer.writeAttribute(attribute.qualifiedName().toString(),
                                      attribute.value().toString());
            break;
        case XmlToken::End:
            writer.writeEndElement();
            break;
        case XmlToken::Text:
            writer.writeCharacters(token.text);
            break;
        }
    }
}

// The prefix the part gives the WordprocessingML namespace ("w" in every file seen so far).
QString mainPrefix(const QXmlStreamAttributes &rootAttributes)
{
    static const QString ns =
        QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    // Only a prefixed declaration whose value is the main namespace counts, and the prefix is the
    // part after the six characters of "xmlns:". With none found, "w" is assumed.
    for (const QXmlStreamAttribute &attribute : rootAttributes) {
        const QString name = attribute.qualifiedName().toString();
        if (name.startsWith(QLatin1String("xmlns:")) && attribute.value() == ns)
            return name.mid(6);
    }
    return QStringLiteral("w");
}

QString readerError(const QXmlStreamReader &reader, const QString &part)
{
    return QStringLiteral("Der Dokumentteil „%1“ ist kein gültiges XML (Zeile %2): %3")
        .arg(part)
        .arg(reader.lineNumber())
        .arg(reader.errorString());
}

// Copies a part and writes the pending texts after the bookmarks' ends: each text a run with
// the properties of the run before it in its paragraph (or of the paragraph mark when the
// paragraph has no run yet), wrapped in a paragraph of its own outside any paragraph.
QByteArray insertAfterBookmarks(const QByteArray &xml, const QString &partName,
                                const QHash<QString, QStringList> &pending)
{
    // Read through a device, so the reader decodes the part piece by piece instead of holding
    // all of it a second time as text.
    QBuffer input;
    input.setData(xml);
    input.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&input);
    // Namespace processing is off, so every element is matched by its qualified name string, which
    // is why the prefix has to be learnt from the root.
    reader.setNamespaceProcessing(false);
    // Room for the insertions, so that the copy is not moved while it is written.
    QByteArray out;
    // The reserve is the part's size plus a sixteenth of it plus 64 KiB. A 1,600,000-byte part
    // gets 1,765,536 bytes.
    out.reserve(xml.size() + xml.size() / 16 + 65536);
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&output);
    QString w = QStringLiteral("w");
    QString p, r, rPr, pPr, bookmarkStart, bookmarkEnd, t, br, nameAttr, idAttr;
    // The names are built once for "w" and rebuilt when the root element shows the prefix the part
    // really uses.
    const auto names = [&] {
        p = w + QStringLiteral(":p");
        r = w + QStringLiteral(":r");
        rPr = w + QStringLiteral(":rPr");
        pPr = w + QStringLiteral(":pPr");
        bookmarkStart = w + QStringLiteral(":bookmarkStart");
        bookmarkEnd = w + QStringLiteral(":bookmarkEnd");
        t = w + QStringLiteral(":t");
        br = w + QStringLiteral(":br");
        nameAttr = w + QStringLiteral(":name");
        idAttr = w + QStringLiteral(":id");
    };
    names();

    // stack holds the qualified names of the open elements. paragraphDepth counts the open
    // paragraphs, and zero means the reader is between paragraphs.
    QStringList stack;
    int paragraphDepth = 0;
    // A bookmark's end carries only its id. The texts are therefore looked up by name at the
    // start, filed under the id, and taken when the end with that id closes.
    QHash<QString, QStringList> textsById;
    // runProperties is the rPr of the last run in the current paragraph, markProperties is the rPr
    // inside pPr, and capture collects the tokens of the rPr being read.
    QList<XmlToken> runProperties, markProperties, capture;
    bool runSeen = false;
    // -1 means no rPr is being captured. Otherwise it holds the stack size just before the rPr
    // opened, so the capture ends when the stack shrinks back to it.
    int captureDepth = -1;
    bool captureForMark = false;
    QString endingId;

    const auto writeRun = [&](const QStringList &texts) {
        // A bookmark end between paragraphs would leave a bare run outside any paragraph, so the
        // runs get a paragraph of their own there.
        const bool wrap = paragraphDepth == 0;
        if (wrap)
            writer.writeStartElement(p);
        for (const QString &text : texts) {
            writer.writeStartElement(r);
            writeTokens(writer, runSeen ? runProperties : markProperties);
            // "\r\n" is turned into "\n" before splitting, so "a\r\nb" becomes two w:t elements
            // with one w:br between them and no stray carriage return.
            const QStringList lines = QString(text)
                                          .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                          .split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    writer.writeEmptyElement(br);
                writer.writeStartElement(t);
                // Without preserve, leading and trailing spaces of a line would be dropped by the
                // word processor.
                writer.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                writer.writeCharacters(lines[i]);
                writer.writeEndElement();
            }
            writer.writeEndElement();
        }
        if (wrap)
            writer.writeEndElement();
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument(reader.documentVersion().toString(),
                                      reader.isStandaloneDocument());
            break;
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            // Only the root element has an empty stack, so the prefix is read once from its
            // declarations.
            if (stack.isEmpty()) {
                w = mainPrefix(attributes);
                names();
            }
            const QString parent = stack.isEmpty() ? QString() : stack.last();
            // A new paragraph drops both property lists, so inserted text never takes formatting
            // from an earlier paragraph.
            if (name == p) {
                ++paragraphDepth;
                runSeen = false;
                runProperties.clear();
                markProperties.clear();
            } else if (name == r && captureDepth < 0) {
                runSeen = true;
                runProperties.clear();
            } else if (name == rPr && captureDepth < 0 && (parent == r || parent == pPr)) {
                captureDepth = int(stack.size());
                captureForMark = parent == pPr;
                capture.clear();
            } else if (name == bookmarkStart) {
                const QString bookmark = attributes.value(nameAttr).toString();
                const auto it = pending.constFind(bookmark);
                if (it != pending.cend())
                    textsById[attributes.value(idAttr).toString()] += it.value();
            }
            // The capture has just started for an rPr, so its own start tag is the first token
            // captured.
            if (captureDepth >= 0)
                capture.append({XmlToken::Start, name, attributes, {}});
            writer.writeStartElement(name);
            for (const QXmlStreamAttribute &attribute : attributes)
                writer.writeAttribute(attribute.qualifiedName().toString(),
                                      attribute.value().toString());
            stack.append(name);
            // bookmarkEnd is an empty element, so its id is kept here and used when its end token
            // arrives right after.
            if (name == bookmarkEnd)
                endingId = attributes.value(idAttr).toString();
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = stack.takeLast();
            // The end tag is written before the insertion, so the new run follows the closed
            // bookmarkEnd.
            writer.writeEndElement();
            if (captureDepth >= 0) {
                capture.append({XmlToken::End, {}, {}, {}});
                // When the stack is back at the rPr's opening depth, the rPr itself has just
                // closed. The finished capture replaces the mark or run properties.
                if (int(stack.size()) == captureDepth) {
                    captureDepth = -1;
                    (captureForMark ? markProperties : runProperties) = capture;
                }
            }
            if (name == p)
                --paragraphDepth;
            else if (name == bookmarkEnd && textsById.contains(endingId))
                writeRun(textsById.take(endingId));
            break;
        }
        case QXmlStreamReader::Characters:
            if (captureDepth >= 0)
                capture.append({XmlToken::Text, {}, {}, reader.text().toString()});
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                              reader.processingInstructionData().toString());
            break;
        // Other tokens, such as a DTD or entity references, are not copied.
        default:
            break;
        }
    }
    // On a parse error the partial copy is dropped and the part stays as it was.
    if (reader.hasError())
        throw VxError(readerError(reader, partName));
    writer.writeEndDocument();
    return out;
}

QStringList bookmarksOf(const QByteArray &xml, const QString &partName)
{
    QBuffer input;
    input.setData(xml);
    input.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&input);
    reader.setNamespaceProcessing(false);
    QStringList result;
    QString start = QStringLiteral("w:bookmarkStart");
    QString nameAttr = QStringLiteral("w:name");
    bool root = true;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (root) {
            const QString w = mainPrefix(reader.attributes());
            start = w + QStringLiteral(":bookmarkStart");
            nameAttr = w + QStringLiteral(":name");
            root = false;
        }
        if (reader.qualifiedName() != start)
            continue;
        const QString name = reader.attributes().value(nameAttr).toString();
        // Empty names and names starting with an underscore are left out, so InsertAfter rejects
        // them.
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('_')))
            result.append(name);
    }
    if (reader.hasError())
        throw VxError(readerError(reader, partName));
    return result;
}

} // namespace

DocxDocument::DocxDocument(const QString &path)
{
    if (!IsReadableName(path))
        throw VxError(unreadableMessage(path));
    // Opening the file here gives a readable reason, such as a missing file or no permission,
    // before libzip is asked.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VxError(QStringLiteral("Die Vorlage „%1“ kann nicht geöffnet werden: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    file.close();

    // The package is read from the file as its parts are unpacked: only the parts are held.
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        throw VxError(unreadableMessage(path));
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    bool ok = true;
    bool tooLarge = false;
    zip_uint64_t unpacked = 0;
    // The loop stops at the first failed entry, because ok becomes false.
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_file_t *entry = nullptr;
        ok =
            zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
        // Each part is read whole in the size the package declares for it: a package that
        // claims more than a letter template can hold is refused before anything is reserved.
        if (ok && stat.size > MaxUnpackedSize - unpacked) {
            tooLarge = true;
            break;
        }
        ok = ok && (entry = zip_fopen_index(archive, zip_uint64_t(i), 0)) != nullptr;
        if (!ok)
            break;
        unpacked += stat.size;
        // The buffer is not cleared, because the read that follows must fill every byte, or ok
        // turns false and the constructor throws.
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        ok = zip_fread(entry, data.data(), stat.size) == zip_int64_t(stat.size);
        zip_fclose(entry);
        m_entries.append({QString::fromUtf8(stat.name), data});
    }
    // zip_discard closes the archive without writing anything back to the template file.
    zip_discard(archive);
    // The size error is reported before the general one, because the loop left ok true when it
    // stopped for size.
    if (tooLarge)
        throw VxError(QStringLiteral("Die Vorlage „%1“ ist entpackt größer als %2 MB und wird "
                                     "nicht gelesen.")
                          .arg(QDir::toNativeSeparators(path))
                          .arg(MaxUnpackedSize / (1024 * 1024)));
    const bool hasMain = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                     [](const Entry &e) { return e.name == MainPart; });
    if (!ok || !hasMain)
        throw VxError(unreadableMessage(path));

    // A template gets no path, so Save throws and Folder is empty until SaveAs. Its name becomes
    // the base name with ".docx", and m_saved is false.
    if (QFileInfo(path).suffix().compare(QLatin1String("dotx"), Qt::CaseInsensitive) == 0) {
        m_templateName = QFileInfo(path).completeBaseName() + QStringLiteral(".docx");
        for (Entry &entry : m_entries)
            if (entry.name == ContentTypesPart)
                entry.data.replace(TemplateMainType, DocumentMainType);
        m_saved = false;
    } else {
        m_path = QFileInfo(path).absoluteFilePath();
    }
    // Bookmarks are gathered in TextParts order: main part, then headers, then footers.
    for (int index : TextParts())
        m_bookmarks += bookmarksOf(m_entries[index].data, m_entries[index].name);
}

DocxDocument::~DocxDocument() = default;

bool DocxDocument::IsReadableName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("docx") || suffix == QLatin1String("dotx");
}

QList<int> DocxDocument::TextParts() const
{
    QList<int> headers, footers;
    int main = -1;
    // The constructor refuses packages without the main part, so main is a valid index when this
    // is called from members.
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString &name = m_entries[i].name;
        if (name == MainPart)
            main = i;
        else if (name.startsWith(QLatin1String("word/header")) && name.endsWith(".xml"))
            headers.append(i);
        else if (name.startsWith(QLatin1String("word/footer")) && name.endsWith(".xml"))
            footers.append(i);
    }
    const auto byNumber = [this](int a, int b) {
        return partNumber(m_entries[a].name) < partNumber(m_entries[b].name);
    };
    std::sort(headers.begin(), headers.end(), byNumber);
    std::sort(footers.begin(), footers.end(), byNumber);
    // The main part comes first, then the headers and then the footers, each in the numeric order
    // of their names.
    return QList<int>{main} + headers + footers;
}

QStringList DocxDocument::Bookmarks() const
{
    return m_bookmarks;
}

bool DocxDocument::InsertAfter(const QString &bookmark, const QString &text)
{
    // An unknown bookmark queues nothing and returns false, and that includes names bookmarksOf
    // left out.
    if (!m_bookmarks.contains(bookmark))
        return false;
    m_pending[bookmark].append(text);
    m_saved = false;
    return true;
}

void DocxDocument::ApplyInsertions()
{
    if (m_pending.isEmpty())
        return;
    // Every text part is passed the whole queue, because the queue is keyed by bookmark name and
    // not by part. Parts without those bookmarks come out as plain copies.
    for (int index : TextParts())
        m_entries[index].data =
            insertAfterBookmarks(m_entries[index].data, m_entries[index].name, m_pending);
    // Once the queue is cleared, further calls do nothing until InsertAfter queues more.
    m_pending.clear();
}

QString DocxDocument::Name() const
{
    // The path is empty only for a document read from a .dotx and not yet stored with SaveAs.
    return m_path.isEmpty() ? m_templateName : QFileInfo(m_path).fileName();
}

QString DocxDocument::Folder() const
{
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
}

void DocxDocument::Save()
{
    // A document read from a .dotx has no path yet and must go through SaveAs first.
    if (m_path.isEmpty())
        throw VxError(QStringLiteral("Das Dokument „%1“ hat noch keinen Dateinamen.").arg(Name()));
    SaveAs(m_path);
}

void DocxDocument::SaveAs(const QString &path)
{
    ApplyInsertions();
    // The path also names the document in error messages. m_path and m_saved change only if
    // writePackage did not throw.
    writePackage(path, partList(), path);
    m_path = QFileInfo(path).absoluteFilePath();
    m_saved = true;
}

QList<QPair<QString, QByteArray>> DocxDocument::partList() const
{
    QList<QPair<QString, QByteArray>> parts;
    parts.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        parts.append({entry.name, entry.data}); // shared, not copied
    return parts;
}

QByteArray DocxDocument::ToPackage()
{
    ApplyInsertions();
    // Written to a file first: the archive goes out part by part, and only the finished
    // package is held, once.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw VxError(QStringLiteral("Das Dokument „%1“ kann nicht gespeichert werden: %2")
                          .arg(Name(), dir.errorString()));
    const QString file = dir.filePath(QStringLiteral("package.docx"));
    // The document's name, not the temporary path, appears in any error message.
    writePackage(file, partList(), Name());
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly))
        throw VxError(QStringLiteral("Das Dokument „%1“ kann nicht gespeichert werden: %2")
                          .arg(Name(), written.errorString()));
    return written.readAll();
}

void DocxDocument::WritePackage(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    writePackage(path, parts, path);
}

void DocxDocument::WriteFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw VxError(QStringLiteral("Das Dokument „%1“ kann nicht gespeichert werden: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
}

void DocxDocument::writePackage(const QString &path, const QList<QPair<QString, QByteArray>> &parts,
                                const QString &name)
{
    // name is used only in messages, so ToPackage can report the document's name while writing to
    // a temporary path.
    const auto failed = [&name](const QString &reason) {
        return VxError(QStringLiteral("Das Dokument „%1“ kann nicht gespeichert werden: %2")
                           .arg(QDir::toNativeSeparators(name), reason));
    };
    // libzip writes beside the file and puts the finished package in its place on closing, so
    // the file is replaced whole or not at all.
    int code = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw failed(reason);
    }
    for (const auto &[part, bytes] : parts) {
        // The source points at the part's bytes without copying them, and libzip reads them when
        // the archive closes. The parts list passed in therefore has to keep them alive until
        // zip_close returns.
        zip_source_t *data =
            zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!data || zip_file_add(archive, part.toUtf8().constData(), data,
                                  ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // A source that zip_file_add did not accept is freed here before the archive is
            // dropped.
            if (data)
                zip_source_free(data);
            zip_discard(archive);
            throw failed(QStringLiteral("der Teil „%1“ kann nicht geschrieben werden").arg(part));
        }
    }
    if (zip_close(archive) != 0) {
        // The message is read before zip_discard, because the archive handle is released by that
        // call.
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        throw failed(reason);
    }
}

QByteArray DocxDocument::PartXml(const QString &name)
{
    // Queued texts are applied first, so the bytes returned include them. An unknown part name
    // gives an empty array.
    ApplyInsertions();
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.name == name)
            return entry.data;
    return {};
}

QString DocxDocument::Text()
{
    // The text is built from the main part only, and elements are matched with the literal "w"
    // prefix.
    QBuffer input;
    input.setData(PartXml(MainPart));
    input.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&input);
    reader.setNamespaceProcessing(false);
    QStringList lines;
    QString line;
    bool inText = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (reader.qualifiedName() == QLatin1String("w:t"))
                inText = true;
            else if (reader.qualifiedName() == QLatin1String("w:br"))
                line += QLatin1Char('\n');
            break;
        case QXmlStreamReader::EndElement:
            if (reader.qualifiedName() == QLatin1String("w:t"))
                inText = false;
            else if (reader.qualifiedName() == QLatin1String("w:p")) {
                // Each closed paragraph becomes one line and each w:br adds a newline inside it. A
                // paragraph "a" followed by one holding "b", a break and "c" gives "a\nb\nc".
                lines.append(line);
                line.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (inText)
                line += reader.text();
            break;
        default:
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}
