/*
 * Builds small WordprocessingML packages on disk for tests. DocxRun, DocxBookmark and
 * DocxParagraph return XML fragments as strings, which the caller collects in a DocxFixtureParts.
 * WriteDocxFixture wraps the body, header and footer into parts, adds the content types and
 * relationships, and hands the list of entries to DocxDocument::WritePackage. A header or footer
 * part, its override, its relationship and its section reference are written only when its
 * paragraph list is not empty. asTemplate changes only the main part's content type; the part
 * stays word/document.xml.
 */
#pragma once

// Small .docx and .dotx files for the tests of the letters: a package with the main part (the
// given body), optional header and footer parts, and the content types of a document or a
// template.
//
//   WriteDocxFixture(path, {Paragraph({Run("Sehr geehrte "), Bookmark(1, "Anrede")})});

#include "DocxDocument.h"

#include <QString>
#include <QStringList>

inline QString DocxNamespaces()
{
    // The string starts with a space so it can follow an element name directly. The r prefix is
    // needed for the r:id attributes of the section references.
    return QStringLiteral(
        " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"");
}

// A run with optional properties ("<w:b/>").
inline QString DocxRun(const QString &text, const QString &properties = QString())
{
    // Properties are raw XML and are wrapped only when given. DocxRun("A & B", "<w:b/>") gives
    // <w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">A &amp; B</w:t></w:r>.
    const QString rPr = properties.isEmpty() ? QString() : "<w:rPr>" + properties + "</w:rPr>";
    // xml:space="preserve" keeps leading and trailing spaces of the text. Only the text is
    // escaped.
    return "<w:r>" + rPr + "<w:t xml:space=\"preserve\">" + text.toHtmlEscaped() + "</w:t></w:r>";
}

// A bookmark around nothing (the usual placeholder of a template).
inline QString DocxBookmark(int id, const QString &name)
{
    // QString::arg replaces every %1 first, so the start and the end both get the id and are
    // paired. DocxBookmark(1, "Anrede") yields a start with w:id="1" w:name="Anrede" and an end
    // with w:id="1".
    return QStringLiteral(
               "<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/><w:bookmarkEnd w:id=\"%1\"/>")
        .arg(id)
        .arg(name);
}

inline QString DocxParagraph(const QStringList &content, const QString &markProperties = {})
{
    // The properties go into the paragraph mark's run properties inside w:pPr, not into the runs
    // of the content.
    const QString pPr = markProperties.isEmpty()
                            ? QString()
                            : "<w:pPr><w:rPr>" + markProperties + "</w:rPr></w:pPr>";
    return "<w:p>" + pPr + content.join(QString()) + "</w:p>";
}

struct DocxFixtureParts
{
    QStringList body = {};   // paragraphs of the main part
    QStringList header = {}; // paragraphs of header1.xml; none: no header part
    QStringList footer = {}; // paragraphs of footer1.xml; none: no footer part
    // When true, the main part is declared as template.main+xml instead of document.main+xml.
    bool asTemplate = false;
};

inline void WriteDocxFixture(const QString &path, const DocxFixtureParts &parts)
{
    // This XML declaration is prepended to every part.
    const QString head =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    const QString mainType =
        parts.asTemplate
            ? QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml."
                             "template.main+xml")
            : QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml."
                             "document.main+xml");
    // Starts with the defaults for rels and xml and the override of the main part. Header and
    // footer overrides are appended below, and the element is closed only after them.
    QString types = head +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                    "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                    "vnd.openxmlformats-package.relationships+xml\"/><Default "
                    "Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"" +
                    mainType + "\"/>";
    // Header and footer entries are appended here first. The four core entries are prepended later
    // in reverse, so the package begins with [Content_Types].xml, _rels/.rels, word/document.xml
    // and word/_rels/document.xml.rels.
    QList<QPair<QString, QByteArray>> files;
    // Wraps paragraphs in a root element such as w:hdr, with the namespaces, encoded as UTF-8.
    const auto part = [&](const QString &root, const QStringList &paragraphs) {
        return (head + "<w:" + root + DocxNamespaces() + ">" + paragraphs.join(QString()) +
                "</w:" + root + ">")
            .toUtf8();
    };
    // The ids are fixed: rId1 for the header and rId2 for the footer. They must match the r:id
    // values in sectPr below.
    QString relations;
    if (!parts.header.isEmpty()) {
        types += "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
        relations += "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>";
        files.append({QStringLiteral("word/header1.xml"), part("hdr", parts.header)});
    }
    if (!parts.footer.isEmpty()) {
        types += "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
        relations += "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>";
        files.append({QStringLiteral("word/footer1.xml"), part("ftr", parts.footer)});
    }
    types += "</Types>";
    // sectPr is always written; with neither header nor footer it is empty.
    const QString sectPr =
        QStringLiteral("<w:sectPr>%1%2</w:sectPr>")
            .arg(parts.header.isEmpty()
                     ? QString()
                     : QStringLiteral("<w:headerReference w:type=\"default\" r:id=\"rId1\"/>"),
                 parts.footer.isEmpty()
                     ? QString()
                     : QStringLiteral("<w:footerReference w:type=\"default\" r:id=\"rId2\"/>"));
    const QByteArray document = (head + "<w:document" + DocxNamespaces() + "><w:body>" +
                                 parts.body.join(QString()) + sectPr + "</w:body></w:document>")
                                    .toUtf8();
    // The package relationship that points to word/document.xml as the main part.
    const QByteArray rootRelations =
        (head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
                "org/officeDocument/2006/relationships/officeDocument\" "
                "Target=\"word/document.xml\"/></Relationships>")
            .toUtf8();
    // Written even when empty, as an empty Relationships element.
    const QByteArray documentRelations =
        (head +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "relationships\">" +
         relations + "</Relationships>")
            .toUtf8();
    files.prepend({QStringLiteral("word/_rels/document.xml.rels"), documentRelations});
    files.prepend({QStringLiteral("word/document.xml"), document});
    files.prepend({QStringLiteral("_rels/.rels"), rootRelations});
    files.prepend({QStringLiteral("[Content_Types].xml"), types.toUtf8()});
    DocxDocument::WritePackage(path, files);
}
