#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A word-processing document in the Office Open XML format (.docx), or a new document made
// from such a template (.dotx): the layer the letters write through in place of a word
// processor. It reads the package with libzip and its XML parts with Qt's stream reader.
//
// Bookmarks are those of the main part, then of the headers and the footers, each part in
// document order; names beginning with "_" are the word processor's hidden ones and are left
// out. Text inserted after a bookmark becomes a run right behind the bookmark's end, formatted
// like the run before it. Nothing is written until Save or SaveAs.
//
// The binary formats of older templates (".dot", ".doc") cannot be read: they raise a German
// VxError naming the file and asking for a conversion, as does any file that is no readable
// package.
class DocxDocument
{
public:
    // Opens a document or a template. A template becomes a new, unnamed document: its
    // content type is that of a document, and Save needs a name first (SaveAs).
    explicit DocxDocument(const QString &path);
    ~DocxDocument();
    DocxDocument(const DocxDocument &) = delete;
    DocxDocument &operator=(const DocxDocument &) = delete;

    // Whether the file name is that of a template or document this layer reads.
    static bool IsReadableName(const QString &path);
    // The most a package may unpack to (all parts together); a larger one is refused.
    static constexpr quint64 MaxUnpackedSize = 256ull * 1024 * 1024;

    QStringList Bookmarks() const;
    // Writes text after the bookmark's end; several texts after one bookmark follow each other.
    // A line break in the text becomes a line break of the run. Unknown names do nothing and
    // answer false.
    bool InsertAfter(const QString &bookmark, const QString &text);

    // The file the document was read from or last saved to; empty for a new document.
    QString FilePath() const { return m_path; }
    // The file name without folder; a new document's proposed name ("Dokument1.docx" style).
    QString Name() const;
    // The folder without a trailing separator; empty for a new document.
    QString Folder() const;
    bool Saved() const { return m_saved; }

    // Writes the document to its file; raises VxError for a new document or a failed write.
    void Save();
    // Writes the document to the file (replacing it whole, never half-written) and keeps that
    // name. Raises VxError naming the file when it cannot be written.
    void SaveAs(const QString &path);

    // The package as it would be saved (the pending insertions applied).
    QByteArray ToPackage();
    // Writes the bytes to the file, replacing it whole; raises VxError naming the file.
    static void WriteFile(const QString &path, const QByteArray &bytes);
    // Writes a package of the named parts (in that order) to the file, replacing it whole.
    static void WritePackage(const QString &path, const QList<QPair<QString, QByteArray>> &parts);

    // The XML of a part with the pending insertions applied ("word/document.xml").
    QByteArray PartXml(const QString &name);
    // The paragraphs' texts of the main part, one line each.
    QString Text();

private:
    // Writes the parts as a package to the file (replacing it whole); `name` names the
    // document in messages.
    static void writePackage(const QString &path, const QList<QPair<QString, QByteArray>> &parts,
                             const QString &name);
    QList<QPair<QString, QByteArray>> partList() const;
    struct Entry
    {
        QString name;
        QByteArray data;
    };
    void ApplyInsertions();
    QList<int> TextParts() const;

    QString m_path;
    QString m_templateName;
    bool m_saved = true;
    QList<Entry> m_entries;
    QStringList m_bookmarks;
    QHash<QString, QStringList> m_pending;
};
