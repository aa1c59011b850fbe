#pragma once

// The text of a file that left the program (a print, an export): a PDF as pdftotext reads it,
// else the file as written, read as UTF-8. Empty where it cannot be read.

#include <QFile>
#include <QProcess>
#include <QString>

inline QString VxFileText(const QString &path)
{
    if (!path.endsWith(QStringLiteral(".pdf"))) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    return process.waitForFinished(60000) ? QString::fromUtf8(process.readAllStandardOutput())
                                          : QString();
}
