#pragma once

#include "sql/CDbSchema.h"

// The integration module's tables: the price sources of the web price update (a URL template
// with placeholders per source), the Word templates of the letters, and the bookkeeping of the
// data imports (which import types an origin offers, when each was last imported) with the
// fund platform's currency ids.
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

// Data imports: pairs of data origin (1 fund platform, 3 user-defined web pages) and import
// module (1 fund-platform import, 3 web price update), the import types each pair offers, the
// types themselves, and the date of each type's last successful import (per broker for types
// kept per broker, else one row with no broker for all).
inline constexpr int DataImportVersion = 4;

inline const QString HerkunftZuImportModulTable = QStringLiteral("VxHerkunftZuImportModul");
inline const QString HerkunftZuModulId = QStringLiteral("VxHerkunftZuModulId");
inline const QString HerkunftZuModulHkId = QStringLiteral("VxHerkunftZuModulHkId");
inline const QString HerkunftZuModulModId = QStringLiteral("VxHerkunftZuModulModId");

inline const QString HK2ImpMod2ImpTypTable = QStringLiteral("VxHerkunftZuImportModulZuImportTyp");
inline const QString HK2ImpMod2ImpTypId = QStringLiteral("VxHK2ImpMod2ImpTypId");
inline const QString HK2ImpMod2ImpTypHKModId = QStringLiteral("VxHK2ImpMod2ImpTypHKModId");
inline const QString HK2ImpMod2ImpTypImpId = QStringLiteral("VxHK2ImpMod2ImpTypImpId");

inline const QString ImportTypTable = QStringLiteral("VxImportTyp");
inline const QString ImportTypId = QStringLiteral("VxImportTypId");
inline const QString ImportTypBez = QStringLiteral("VxImportTypBez");
inline const QString ImportTypVermittler = QStringLiteral("VxImportTypVermittler");

inline const QString VermittlerImportTable = QStringLiteral("VxVermittlerImport");
inline const QString VermittlerImportId = QStringLiteral("VxVermittlerImportId");
inline const QString VermittlerImportImpId = QStringLiteral("VxVermittlerImportImpId");
inline const QString VermittlerImportVermittler = QStringLiteral("VxVermittlerImportVermittler");
inline const QString VermittlerImportDatum = QStringLiteral("VxVermittlerImportDatum");

// The fund platform's currency ids (compared as text) and their ISO codes; rows are the
// operator's, the table starts empty.
inline const QString NFWaehrungenTable = QStringLiteral("VxNFWaehrungen");
inline const QString NFWhrgId = QStringLiteral("VxNFWhrgId");
inline const QString NFWhrgISO = QStringLiteral("VxNFWhrgISO");

// The ids the program knows.
namespace ImportOrigin {
inline constexpr int FundPlatform = 1;
inline constexpr int WebPages = 3;
} // namespace ImportOrigin
namespace ImportModule {
inline constexpr int FundPlatformImport = 1;
inline constexpr int WebPriceUpdate = 3;
} // namespace ImportModule
namespace ImportType {
inline constexpr int ExchangeRates = 1;
inline constexpr int FundMasterData = 2;
inline constexpr int FundPrices = 3;
inline constexpr int CustomersAndDepots = 4;
inline constexpr int WebSecurityPrices = 6;
} // namespace ImportType

} // namespace IntegrationSchema

CDbSchema IntegrationDbSchema();
void RegisterIntegrationDbSchema();
