#pragma once

#include "sql/CDbSchema.h"

// The integration module's tables: the price sources of the web price update (a URL template
// with placeholders per source), the Word templates of the letters and the documents of
// persons and their contracts with the stored contents.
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

// A document of a person or of one of its contracts (kind and id empty for the person's own):
// a referenced file (InDB 0, the full path) or a stored one (InDB 1, the file name only, the
// bytes in VxPersBeteiligungDokDatei). The main window's transfer of referenced files into the
// database keeps the bytes in Daten instead.
inline const QString BetDokTable = QStringLiteral("VxPersBeteiligungDok");
inline const QString BetDokId = QStringLiteral("VxPersBetDokId");
inline const QString BetDokPersId = QStringLiteral("VxPersBetDokPersId");
inline const QString BetDokBetTyp = QStringLiteral("VxPersBetDokBetTyp");
inline const QString BetDokBetId = QStringLiteral("VxPersBetDokBetId");
inline const QString BetDokBez = QStringLiteral("VxPersBetDokBez");
inline const QString BetDokDatum = QStringLiteral("VxPersBetDokDatum");
inline const QString BetDokBmrkg = QStringLiteral("VxPersBetDokBmrkg");
inline const QString BetDokPfad = QStringLiteral("VxPersBetDokPfad");
inline const QString BetDokInDB = QStringLiteral("VxPersBetDokInDB");
inline const QString BetDokDaten = QStringLiteral("VxPersBetDokDaten");

// The stored content of a document (one row per document).
inline const QString BetDokDateiTable = QStringLiteral("VxPersBeteiligungDokDatei");
inline const QString BetDokDateiId = QStringLiteral("VxPersBetDokDateiId");
inline const QString BetDokDateiDokId = QStringLiteral("VxPersBetDokDateiDokId");
inline const QString BetDokDateiDaten = QStringLiteral("VxPersBetDokDateiDaten");

// The version that brought the documents.
inline constexpr int DocumentsVersion = 3;

} // namespace IntegrationSchema

CDbSchema IntegrationDbSchema();
void RegisterIntegrationDbSchema();
