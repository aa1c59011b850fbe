#pragma once

#include "sql/CDbSchema.h"

// The integration module's tables: the price sources of the web price update (a URL template
// with placeholders per source) and the Word templates of the letters.
namespace IntegrationSchema {

inline const QString Module = QStringLiteral("Integration");

inline const QString KursUpdateDefTable = QStringLiteral("VxKursUpdateDef");
inline const QString KUDefId = QStringLiteral("VxKUDefId");
inline const QString KUDefBez = QStringLiteral("VxKUDefBez");
inline const QString KUDefURL = QStringLiteral("VxKUDefURL");
inline const QString KUDefIstWhrg = QStringLiteral("VxKUDefIstWhrg");
inline const QString KUDefWhrgWPWhrg = QStringLiteral("VxKUDefWhrgWPWhrg");
inline const QString KUDefWhrg = QStringLiteral("VxKUDefWhrg");

// A Word template: description, path of the template file (may begin with a path
// placeholder), its group (kind of template) and the map of its bookmarks as XML.
inline const QString MsWordConfigTable = QStringLiteral("VxMsWordConfig");
inline const QString MsWordConfigId = QStringLiteral("VxMsWordConfigId");
inline const QString MsWordConfigBez = QStringLiteral("VxMsWordConfigBez");
inline const QString MsWordConfigDot = QStringLiteral("VxMsWordConfigDot");
inline const QString MsWordConfigGrpId = QStringLiteral("VxMsWordConfigGrpId");
inline const QString MsWordConfigXml = QStringLiteral("VxMsWordConfigXml");

} // namespace IntegrationSchema

CDbSchema IntegrationDbSchema();
void RegisterIntegrationDbSchema();
