#pragma once

// Compares generated text (schema scripts, documents) with its golden file. Empty when they are
// the same; otherwise a message naming the golden file and a copy of the generated text,
// written as "<name>.actual" into the temporary folder for comparing by eye.
//
//   const QString difference =
//       VxGoldenDifference(actual, QFINDTESTDATA("data/schema/sqlite-create.sql"));
//   QVERIFY2(difference.isEmpty(), qPrintable(difference));

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

inline QString VxGoldenDifference(const QString &actual, const QString &goldenPath)
{
    QFile golden(goldenPath);
    if (goldenPath.isEmpty() || !golden.open(QIODevice::ReadOnly))
        return QStringLiteral("golden file missing: %1").arg(goldenPath);
    if (actual == QString::fromUtf8(golden.readAll()))
        return QString();
    QFile out(QDir::temp().filePath(QFileInfo(goldenPath).fileName() + QStringLiteral(".actual")));
    if (out.open(QIODevice::WriteOnly))
        out.write(actual.toUtf8());
    return QStringLiteral("differs from %1, see %2").arg(goldenPath, out.fileName());
}
