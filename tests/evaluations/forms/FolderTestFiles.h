#pragma once

// Files for the evaluation folder tests and benchmark: a small valid PDF of a given page size
// (optionally padded to a size), the page sizes of a PDF as qpdf reads them, and an evaluation
// form that prints one page through a style sheet of the test's own and writes 0, 1 or 3
// chart pictures.

#include "VxError.h"
#include "evaluations/forms/TFrmVxPersAuswBasis.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>

namespace FolderTestFiles {

// One page of width × height points; `padding` bytes of comment lines in its content stream.
inline bool WritePdf(const QString &fileName, int width, int height, qsizetype padding = 0)
{
    QByteArray content = "0 0 1 rg 10 10 50 50 re f\n";
    const QByteArray line = '%' + QByteArray(98, 'x') + '\n';
    while (content.size() < padding)
        content += line;
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray &body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + ' ' +
           QByteArray::number(height) + "] /Contents 4 0 R >>");
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

// The media box of every page, in order, rounded to points ("595x842"); empty when qpdf cannot
// read the file.
inline QStringList PageSizes(const QString &fileName)
{
    QProcess qpdf;
    qpdf.start(QStandardPaths::findExecutable(QStringLiteral("qpdf")),
               {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                QStringLiteral("--json-key=qpdf"), fileName});
    if (!qpdf.waitForFinished(30000))
        return {};
    const QJsonObject json = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    QStringList sizes;
    for (const QJsonValue &page : json.value(QStringLiteral("pages")).toArray()) {
        const QString ref = page.toObject().value(QStringLiteral("object")).toString();
        const QJsonArray box = objects.value(QStringLiteral("obj:") + ref)
                                   .toObject()
                                   .value(QStringLiteral("value"))
                                   .toObject()
                                   .value(QStringLiteral("/MediaBox"))
                                   .toArray();
        sizes << QStringLiteral("%1x%2")
                     .arg(qRound(box.at(2).toDouble() - box.at(0).toDouble()))
                     .arg(qRound(box.at(3).toDouble() - box.at(1).toDouble()));
    }
    return sizes;
}

// How many pictures the PDF holds (FOP leaves a page without its picture when it cannot find
// it, and still succeeds).
inline int PictureCount(const QString &fileName)
{
    QProcess qpdf;
    qpdf.start(QStandardPaths::findExecutable(QStringLiteral("qpdf")),
               {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), fileName});
    if (!qpdf.waitForFinished(30000))
        return -1;
    return int(qpdf.readAllStandardOutput().count("\"/Subtype\": \"/Image\""));
}

// A print style sheet for the test evaluation: a square page of 150 mm (425 points).
inline bool WriteEvaluationStyleSheet(const QString &printXslFolder, const QString &className)
{
    QFile file(QDir(printXslFolder).filePath(className + QStringLiteral(".xsl")));
    return file.open(QIODevice::WriteOnly) &&
           file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<xsl:stylesheet version=\"1.0\" "
                      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                      "xmlns:fo=\"http://www.w3.org/1999/XSL/Format\">\n"
                      "  <xsl:import href=\"generic-common.xsl\"/>\n"
                      "  <xsl:param name=\"page-width\" select=\"'150mm'\"/>\n"
                      "  <xsl:param name=\"page-height\" select=\"'150mm'\"/>\n"
                      "</xsl:stylesheet>\n") > 0;
}

// The test evaluation: parameter 1 is the number of charts it draws (0, 1 or 3; 1 gives a
// single name, not a list), parameter 2 = "nein" makes CanEvaluate false, parameter 3 = "fehler"
// makes Prepare raise. Every instance is counted while it lives.
class TestFolderEvaluation : public TFrmVxPersAuswBasis
{
public:
    static inline const QString ClassName = QStringLiteral("TFrmTestMappenAuswertung");
    static inline int alive = 0;
    static inline int created = 0;
    // What every instance was given: "<person>:<parameter>=<value>".
    static inline QStringList parameters;

    explicit TestFolderEvaluation(QWidget *owner) : TFrmVxPersAuswBasis(owner)
    {
        SetClassName(ClassName);
        ++alive;
        ++created;
    }
    ~TestFolderEvaluation() override { --alive; }

    CDbTable *GetPersonTable() override { return nullptr; }
    void SetParameter(int id, const Variant &value) override
    {
        m_values[id] = value.toString();
        parameters << QStringLiteral("%1=%2").arg(id).arg(value.toString());
    }
    // "<person>/<parameter>", so that rows show whose default they got.
    void GetParameterDefault(int personId, int parameterId, Variant &value) override
    {
        value = QStringLiteral("%1/%2").arg(personId).arg(parameterId);
    }
    bool CanEvaluate() override { return m_values.value(2) != QLatin1String("nein"); }
    void Prepare(int personId, int currencyId, const RPersAuswRelations &relations) override
    {
        TFrmVxPersAuswBasis::Prepare(personId, currencyId, relations);
        if (m_values.value(3) == QLatin1String("fehler"))
            throw VxError(QStringLiteral("Die Auswertung ist fehlgeschlagen."));
        m_person = personId;
    }
    void GetPrintXml(QString &xml) override
    {
        xml = QStringLiteral("<DRUCK><CAPTION>Testauswertung %1</CAPTION><BODY/></DRUCK>")
                  .arg(m_person);
    }
    void ExportGraphics(const QString &base, Variant &files) override
    {
        const int count = m_values.value(1).toInt();
        QVariantList names;
        for (int i = 1; i <= count; ++i) {
            QImage picture(160, 90, QImage::Format_RGB32);
            picture.fill(QColor(40 * i, 90, 160));
            const QString name = base + QString::number(i) + QStringLiteral(".jpg");
            picture.save(name, "JPG");
            names << name;
        }
        files = count == 0 ? Var::null() : count == 1 ? Variant(names[0]) : Variant(names);
    }

private:
    QHash<int, QString> m_values;
    int m_person = 0;
};

} // namespace FolderTestFiles
