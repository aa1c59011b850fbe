/*
 * Checks DocxDocument, the .docx reader and writer: bookmark listing, insertion of text after a
 * bookmark, templates that turn into new documents, and refusal of files it cannot read. Each slot
 * writes its input into a shared temporary folder, mostly through WriteDocxFixture. One test
 * forges a ZIP size field to test the unpacked-size limit. The last test measures the process's
 * peak memory on Linux to check that a large package is held only once while it is read and
 * written.
 */
#include "DocxDocument.h"
#include "DocxFixture.h"
#include "VxError.h"
#include "VxErrorText.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// The .docx layer of the letters: bookmarks in document order over the main part, headers and
// footers; text written after a bookmark in the formatting of the run before; templates
// becoming new documents; older formats refused with the file's name.
class TestDocxDocument : public QObject
{
    Q_OBJECT

private slots:
    void bookmarksInDocumentOrder();
    void insertKeepsFormatting();
    void templateBecomesDocument();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void failedSaveNamesTheFile();
    void refusesOversizedPackage();
    void largeTemplateHeldOnce();

private:
    // Lives as long as the test object, so each slot uses its own file names inside it.
    QTemporaryDir m_dir;
};

// Hidden bookmarks ("_GoBack") are left out; headers follow the main part, footers the headers.
void TestDocxDocument::bookmarksInDocumentOrder()
{
    const QString path = m_dir.filePath("order.docx");
    WriteDocxFixture(path,
                     {.body = {DocxParagraph({DocxBookmark(1, "Name"), DocxBookmark(2, "_GoBack")}),
                               DocxParagraph({DocxBookmark(3, "Anrede")})},
                      .header = {DocxParagraph({DocxBookmark(4, "Kopf")})},
                      .footer = {DocxParagraph({DocxBookmark(5, "Fuss")})}});
    DocxDocument document(path);
    // "_GoBack" is left out, and header and footer bookmarks follow the body's.
    QCOMPARE(document.Bookmarks(), QStringList({"Name", "Anrede", "Kopf", "Fuss"}));
    QVERIFY(document.Saved());
    QCOMPARE(document.Name(), QStringLiteral("order.docx"));
    QCOMPARE(document.Folder(), QFileInfo(m_dir.path()).absoluteFilePath());
}

// The new run follows the bookmark's end with the properties of the run before it (or of the
// paragraph mark in an empty paragraph); line breaks become breaks; other text stays.
void TestDocxDocument::insertKeepsFormatting()
{
    const QString path = m_dir.filePath("format.docx");
    WriteDocxFixture(path,
                     {.body = {DocxParagraph({DocxRun("Sehr geehrter ", "<w:b/>"),
                                              DocxBookmark(1, "Anrede"), DocxRun(",")}),
                               DocxParagraph({DocxBookmark(2, "Adresse")}, "<w:i/>"),
                               DocxParagraph({DocxBookmark(3, "Leer")})},
                      .header = {DocxParagraph({DocxRun("Kunde: "), DocxBookmark(4, "Kopf")})}});
    {
        DocxDocument document(path);
        // The markup characters have to come out escaped in the XML, as checked below.
        QVERIFY(document.InsertAfter("Anrede", "Herr Müller & <Co>"));
        QVERIFY(document.InsertAfter("Adresse", "Hauptstr. 1\n12345 Ort"));
        QVERIFY(document.InsertAfter("Kopf", "4711"));
        // A bookmark that is not there returns false instead of throwing.
        QVERIFY(!document.InsertAfter("Fehlt", "x"));
        QVERIFY(!document.Saved());
        document.Save();
        QVERIFY(document.Saved());
    }
    DocxDocument reread(path);
    // Only the main part's paragraphs are joined with newlines, so the empty third paragraph
    // leaves a trailing "\n" and the header's "Kunde: 4711" does not appear.
    QCOMPARE(reread.Text(), QStringLiteral("Sehr geehrter Herr Müller & <Co>,\n"
                                           "Hauptstr. 1\n12345 Ort\n"));
    const QString body = QString::fromUtf8(reread.PartXml("word/document.xml"));
    // The inserted run copies <w:b/> from the run before the bookmark.
    QVERIFY2(body.contains("<w:bookmarkEnd w:id=\"1\"/><w:r><w:rPr><w:b/></w:rPr><w:t "
                           "xml:space=\"preserve\">Herr Müller &amp; &lt;Co&gt;</w:t></w:r>"),
             qPrintable(body));
    // In a paragraph with no run, the paragraph mark's <w:i/> is used, and the newline becomes
    // <w:br/>.
    QVERIFY2(body.contains("<w:bookmarkEnd w:id=\"2\"/><w:r><w:rPr><w:i/></w:rPr><w:t "
                           "xml:space=\"preserve\">Hauptstr. 1</w:t><w:br/>"),
             qPrintable(body));
    QVERIFY(QString::fromUtf8(reread.PartXml("word/header1.xml")).contains(">4711</w:t>"));
    // Inserting keeps the bookmarks themselves.
    QCOMPARE(reread.Bookmarks(), QStringList({"Anrede", "Adresse", "Leer", "Kopf"}));
}

// A template is read as a new document: no file until SaveAs, a document's content type.
void TestDocxDocument::templateBecomesDocument()
{
    const QString path = m_dir.filePath("Brief.dotx");
    WriteDocxFixture(path,
                     {.body = {DocxParagraph({DocxBookmark(1, "Name")})}, .asTemplate = true});
    DocxDocument document(path);
    // A template has no file path, and its name takes the .docx extension; a plain Save then has
    // to fail, naming that name.
    QVERIFY(document.FilePath().isEmpty());
    QCOMPARE(document.Name(), QStringLiteral("Brief.docx"));
    QVERIFY(!document.Saved());
    QVERIFY(VxErrorText([&] { document.Save(); }).contains("Brief.docx"));
    const QString target = m_dir.filePath("Brief1.docx");
    document.SaveAs(target);
    QCOMPARE(document.FilePath(), target);
    DocxDocument saved(target);
    const QByteArray types = saved.PartXml("[Content_Types].xml");
    QVERIFY(types.contains("wordprocessingml.document.main+xml"));
    QVERIFY(!types.contains("template.main"));
    // SaveAs writes the new file and leaves the template in place.
    QVERIFY(QFile::exists(path));
}

void TestDocxDocument::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Both legacy extensions and a file that is no package have to give the "umgewandelt" message
    // with the file's name.
    QTest::addRow("legacy template")
        << "Alt.dot" << QByteArray("\xD0\xCF\x11\xE0") << "umgewandelt";
    QTest::addRow("legacy document")
        << "Alt.DOC" << QByteArray("\xD0\xCF\x11\xE0") << "umgewandelt";
    QTest::addRow("no package") << "kaputt.docx" << QByteArray("kein zip") << "umgewandelt";
    QTest::addRow("missing") << "fehlt.docx" << QByteArray() << "nicht geöffnet";
}

void TestDocxDocument::refusesWhatItCannotRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString path = m_dir.filePath(name);
    // Empty bytes mean no file is written, which gives the "missing" case.
    if (!bytes.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString message = VxErrorText([&] { DocxDocument document(path); });
    QVERIFY2(message.contains(name) && message.contains(expected), qPrintable(message));
}

void TestDocxDocument::failedSaveNamesTheFile()
{
    const QString path = m_dir.filePath("save.docx");
    WriteDocxFixture(path, {.body = {DocxParagraph({DocxBookmark(1, "Name")})}});
    DocxDocument document(path);
    const QString target = m_dir.filePath("kein/Ordner/Brief.docx");
    const QString message = VxErrorText([&] { document.SaveAs(target); });
    QVERIFY2(message.contains("Brief.docx") && message.contains("nicht gespeichert"),
             qPrintable(message));
    QCOMPARE(document.FilePath(), QFileInfo(path).absoluteFilePath());
}

// A part whose declared unpacked size is beyond the limit is refused before its memory is
// reserved (the size is forged in the central directory, as a hostile package would).
void TestDocxDocument::refusesOversizedPackage()
{
    const QString path = m_dir.filePath("gross.docx");
    WriteDocxFixture(path, {.body = {DocxParagraph({DocxBookmark(1, "Name")})}});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The ZIP format's central-directory header signature.
    const QByteArray central("PK\x01\x02", 4);
    const QByteArray name("word/document.xml");
    qsizetype at = -1;
    // Walks every central-directory header. The file name begins 46 bytes into the header, and the
    // last header naming the main part is kept.
    for (qsizetype i = bytes.indexOf(central); i >= 0; i = bytes.indexOf(central, i + 4)) {
        if (bytes.mid(i + 46, name.size()) == name)
            at = i;
    }
    QVERIFY(at >= 0);
    // One byte above the limit, as the 32-bit value the size field holds.
    const quint32 forged = quint32(DocxDocument::MaxUnpackedSize + 1);
    // Writes the uncompressed-size field 24 bytes into the header, low byte first.
    for (int b = 0; b < 4; ++b)
        bytes[at + 24 + b] = char((forged >> (8 * b)) & 0xff);
    // Overwrites the file in place with the same number of bytes.
    QVERIFY(file.seek(0));
    file.write(bytes);
    file.close();
    const QString message = VxErrorText([&] { DocxDocument document(path); });
    QVERIFY2(message.contains("gross.docx") && message.contains("größer als 256 MB"),
             qPrintable(message));
}

namespace {

// The process's resident size and its peak since the last reset, in bytes (Linux).
qint64 statusBytes(const char *field)
{
    // Returns -1 where the status file cannot be read or has no such field.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() *
                   1024;
    }
    return -1;
}

bool resetPeak()
{
    // Writing to clear_refs resets the peak that statusBytes reads as VmHWM; false means it could
    // not be reset.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

// A large template is read holding each part once, not the file, the parts and the main part
// again as text; the letter is written out part by part. The peak memory of reading and of
// writing is measured against the package's unpacked size.
void TestDocxDocument::largeTemplateHeldOnce()
{
    // 16 MiB for each of the two large parts.
    constexpr qsizetype part = 16 * 1024 * 1024;
    const QString path = m_dir.filePath("gross.dotx");
    {
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        const QByteArray paragraph = "<w:p><w:r><w:t>Zeile der Vorlage</w:t></w:r></w:p>";
        QByteArray body = head + "<w:document" + DocxNamespaces().toUtf8() + "><w:body>";
        body.reserve(part + 4096);
        body += "<w:p>" + DocxBookmark(1, "Anrede").toUtf8() + "</w:p>";
        // Appends whole paragraphs until the main part reaches the part size.
        while (body.size() < part)
            body += paragraph;
        body += "</w:body></w:document>";
        // Seeded random bytes, so the run repeats and compression cannot shrink this part much.
        QByteArray media(part, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(media.data()), part / 4);
        // Declares the template content type, so the package is read as a template.
        const QByteArray types =
            head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
                   "PartName=\"/word/document.xml\" ContentType=\"application/vnd."
                   "openxmlformats-officedocument.wordprocessingml.template.main+xml\"/></Types>";
        DocxDocument::WritePackage(path, {{QStringLiteral("[Content_Types].xml"), types},
                                          {QStringLiteral("word/document.xml"), body},
                                          {QStringLiteral("word/media/bild.bin"), media}});
    }
    // The two large parts make 32 MiB; the content types are too small to count.
    const qint64 unpacked = 2 * part;
    // Skips where the peak cannot be reset or read, e.g. outside Linux.
    if (!resetPeak() || statusBytes("VmHWM:") < 0)
        QSKIP("the peak memory of the process cannot be measured here");

    const qint64 before = statusBytes("VmRSS:");
    DocxDocument document(path);
    QCOMPARE(document.Bookmarks(), QStringList{"Anrede"});
    // Peak growth while opening, measured from the resident size before.
    const qint64 reading = statusBytes("VmHWM:") - before;
    QVERIFY(document.InsertAfter(QStringLiteral("Anrede"), QStringLiteral("Herr Muster")));
    // Reset again so the write is measured on its own, from what the open document already holds.
    QVERIFY(resetPeak());
    const qint64 held = statusBytes("VmRSS:");
    const QString letter = m_dir.filePath("Brief.docx");
    document.SaveAs(letter);
    const qint64 writing = statusBytes("VmHWM:") - held;
    qInfo("unpacked %lld MB, reading %lld MB, writing %lld MB more", unpacked >> 20, reading >> 20,
          writing >> 20);
    // With 32 MiB unpacked, reading may add under 40 MiB and writing under 24 MiB.
    QVERIFY2(reading < unpacked * 5 / 4, qPrintable(QString::number(reading >> 20)));
    QVERIFY2(writing < unpacked * 3 / 4, qPrintable(QString::number(writing >> 20)));
    // The random media cannot be packed below the part size, so a smaller file means the part was
    // lost.
    QVERIFY(QFileInfo(letter).size() > part);
}

QTEST_GUILESS_MAIN(TestDocxDocument)
#include "tst_docxdocument.moc"
