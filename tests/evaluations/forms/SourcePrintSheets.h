#pragma once

// While it lives, the program's install root is the source tree, so that prints find their
// style sheets in print/xsl/ as the installed program finds them in its print folder.
//
//   const SourcePrintSheets sheets;
//   TFrmVxPersAuswBasis::PrintEvaluationToPdf(form, ...);

#include "support/AppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

class SourcePrintSheets
{
public:
    SourcePrintSheets()
    {
        SetInstallRootOverride(QFileInfo(QFINDTESTDATA("../../../print/xsl/generic-common.xsl"))
                                   .absoluteDir()
                                   .absoluteFilePath(QStringLiteral("../..")));
    }
    ~SourcePrintSheets() { SetInstallRootOverride(QString()); }
    SourcePrintSheets(const SourcePrintSheets &) = delete;
    SourcePrintSheets &operator=(const SourcePrintSheets &) = delete;
};
