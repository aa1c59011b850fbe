#pragma once

#include "sql/CDbSchema.h"

// The integration module's tables: the price sources of the web price update (a URL template
// with placeholders per source).
namespace IntegrationSchema {

inline const QString Module = QStringLiteral("Integration");

inline const QString KursUpdateDefTable = QStringLiteral("VxKursUpdateDef");
inline const QString KUDefId = QStringLiteral("VxKUDefId");
inline const QString KUDefBez = QStringLiteral("VxKUDefBez");
inline const QString KUDefURL = QStringLiteral("VxKUDefURL");
inline const QString KUDefIstWhrg = QStringLiteral("VxKUDefIstWhrg");
inline const QString KUDefWhrgWPWhrg = QStringLiteral("VxKUDefWhrgWPWhrg");
inline const QString KUDefWhrg = QStringLiteral("VxKUDefWhrg");

} // namespace IntegrationSchema

CDbSchema IntegrationDbSchema();
void RegisterIntegrationDbSchema();
