#pragma once

// Reads written files back as other programs do, through Python: spreadsheets with openpyxl
// (scripts/install-deps.sh installs it with the test dependencies).

#include <QProcess>
#include <QString>
#include <QStringList>

// What the Python script printed when run on the file (the first Python found that runs it
// without error); a null text when none does.
inline QString runPythonOn(const QString &script, const QString &file)
{
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess process;
        process.start(python, {QStringLiteral("-c"), script, file});
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            continue;
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    return QString();
}

// The cells of the first worksheet as openpyxl reads them, "A2=int:10" for each cell with a
// value (a date cell reads "A2=datetime:2024-03-05 00:00:00"); empty when no Python with
// openpyxl is found.
inline QStringList openpyxlCells(const QString &file)
{
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "for row in sheet.iter_rows():\n"
        "    for cell in row:\n"
        "        if cell.value is not None:\n"
        "            print(f'{cell.coordinate}={type(cell.value).__name__}:{cell.value}')\n");
    return runPythonOn(script, file).split(u'\n', Qt::SkipEmptyParts);
}

// The number formats of the cells of the first worksheet that hold a value, "B3=#,##0.00" for
// each, as openpyxl reads them; empty when no Python with openpyxl is found.
inline QStringList openpyxlFormats(const QString &file)
{
    const QString script =
        QStringLiteral("import sys, openpyxl\n"
                       "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                       "for row in sheet.iter_rows():\n"
                       "    for cell in row:\n"
                       "        if cell.value is not None:\n"
                       "            print(f'{cell.coordinate}={cell.number_format}')\n");
    return runPythonOn(script, file).split(u'\n', Qt::SkipEmptyParts);
}
