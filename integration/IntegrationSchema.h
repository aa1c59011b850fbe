#pragma once

#include "sql/CDbSchema.h"

// The integration module's tables: the price sources of the web price update (a URL template
// with placeholders per source), the Word templates of the letters, (since version 2) the
// export templates with their parameters, value rows and sources, (since version 3) the
// documents of persons and their contracts with the stored contents and (since version 4) the
// bookkeeping of the data imports (which import types an origin offers, when each was last
// imported) with the fund platform's currency ids, (since version 5) the configuration of
// the letters, (since version 6) the positions of the values on a price source's page,
// (since version 7) the fund platform's categories and transaction modes and (since version 8)
// the configuration of the letter to a person.
namespace IntegrationSchema {

inline const QString Module = QStringLiteral("Integration");

inline const QString KursUpdateDefTable = QStringLiteral("VxKursUpdateDef");
inline const QString KUDefId = QStringLiteral("VxKUDefId");
inline const QString KUDefBez = QStringLiteral("VxKUDefBez");
inline const QString KUDefURL = QStringLiteral("VxKUDefURL");
inline const QString KUDefIstWhrg = QStringLiteral("VxKUDefIstWhrg");
inline const QString KUDefWhrgWPWhrg = QStringLiteral("VxKUDefWhrgWPWhrg");
inline const QString KUDefWhrg = QStringLiteral("VxKUDefWhrg");

// Since version 6: where a price source's page shows each kind of value (at most one position
// per source and kind): the location path of the element from the page's body
// (">i1>i2>...", child-element indexes).
inline constexpr int PriceSourcesVersion = 6;
inline const QString KursUpdatePosTable = QStringLiteral("VxKursUpdatePos");
inline const QString KUPosId = QStringLiteral("VxKUPosId");
inline const QString KUPosDefId = QStringLiteral("VxKUPosDefId");
inline const QString KUPosWertId = QStringLiteral("VxKUPosWertId");
inline const QString KUPosHTML = QStringLiteral("VxKUPosHTML");

// A Word template: description, path of the template file (may begin with a path
// placeholder), its group (kind of template) and the map of its bookmarks as XML.
inline const QString MsWordConfigTable = QStringLiteral("VxMsWordConfig");
inline const QString MsWordConfigId = QStringLiteral("VxMsWordConfigId");
inline const QString MsWordConfigBez = QStringLiteral("VxMsWordConfigBez");
inline const QString MsWordConfigDot = QStringLiteral("VxMsWordConfigDot");
inline const QString MsWordConfigGrpId = QStringLiteral("VxMsWordConfigGrpId");
inline const QString MsWordConfigXml = QStringLiteral("VxMsWordConfigXml");

// An export template: its type (1 INI, 2 XML, 3 CSV) and its text (the INI text, the XML
// skeleton or the CSV column line). The templates are installation content: no rows ship.
inline const QString ExportTmplTable = QStringLiteral("VxExportTmpl");
inline const QString ExportTmplId = QStringLiteral("VxExportTmplId");
inline const QString ExportTmplTypId = QStringLiteral("VxExportTmplTypId");
inline const QString ExportTmplVorlage = QStringLiteral("VxExportTmplVorlage");

// A place of a template to fill: its identifier, for XML the dotted path of its element, the
// INI refresh flag and the value row that gives the value. Rows are taken in key order.
inline const QString ExportTmplParamTable = QStringLiteral("VxExportTmplParam");
inline const QString ExportTmplParamId = QStringLiteral("VxExportTmplParamId");
inline const QString ExportTmplParamTmplId = QStringLiteral("VxExportTmplParamTmplId");
inline const QString ExportTmplParamIdent = QStringLiteral("VxExportTmplParamIdent");
inline const QString ExportTmplParamPfad = QStringLiteral("VxExportTmplParamPfad");
inline const QString ExportTmplParamRefresh = QStringLiteral("VxExportTmplParamRefresh");
inline const QString ExportTmplParamValId = QStringLiteral("VxExportTmplParamValId");

// A value: what to read from its source (a column, a library export or "<item>.<column>") and
// optionally a chained value whose result becomes its argument.
inline const QString ExportTmplValTable = QStringLiteral("VxExportTmplVal");
inline const QString ExportTmplValId = QStringLiteral("VxExportTmplValId");
inline const QString ExportTmplValWert = QStringLiteral("VxExportTmplValWert");
inline const QString ExportTmplValSrcId = QStringLiteral("VxExportTmplValSrcId");
inline const QString ExportTmplValExtValId = QStringLiteral("VxExportTmplValExtValId");

// A source: a table, an export library (its file name in the program's folder) or a tree of
// related tables described in XML, with the key columns the run's key values restrict.
inline const QString ExportTmplSrcTable = QStringLiteral("VxExportTmplSrc");
inline const QString ExportTmplSrcId = QStringLiteral("VxExportTmplSrcId");
inline const QString ExportTmplSrcTyp = QStringLiteral("VxExportTmplSrcTyp");
inline const QString ExportTmplSrcObj = QStringLiteral("VxExportTmplSrcObj");
inline const QString ExportTmplSrcRstrAttr = QStringLiteral("VxExportTmplSrcRstrAttr");
inline const QString ExportTmplSrcObjExt = QStringLiteral("VxExportTmplSrcObjExt");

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

// Since version 7: what the fund-platform import maps the platform's codes to. Both tables
// are the operator's content and start empty. A platform fund category (compared as text)
// gives a security's type, focus and region (0 or less leaves that property as it is); a
// platform transaction mode (compared as text) gives a transaction kind. The column names are
// spelled as the operator's rows have always named them.
inline constexpr int NetfondsImportVersion = 7;

inline const QString NFKat2WPPropsTable = QStringLiteral("VxNFKat2WPProps");
inline const QString NFKat2WPPropsNFKatId = QStringLiteral("VxNFKat2WPPropsNFKatId");
inline const QString NFKat2WPPropWPArtId = QStringLiteral("VxNFKat2WPPropWPArtId");
inline const QString NFKat2WPPropWPSwPId = QStringLiteral("VxNFKat2WPPropWPSwPId");
inline const QString NFKat2WPPropsWPRegId = QStringLiteral("VxNFKat2WPPropsWPRegId");

inline const QString FAUArtZuNFDtModeTable = QStringLiteral("VxFAUArtZuNFDtMode");
inline const QString FAUArtZuNFMdMdId = QStringLiteral("VxFAUArtZuNFMdMdId");
inline const QString FAUArtZuNFMdUArtId = QStringLiteral("VxFAUArtZuNFMdUArtId");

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

// The configuration of the letters (version 5): groups of templates with the attributes their
// bookmarks may show, the data objects a group's object tree offers (trees may extend other
// trees), and per object its values, the forms a value is picked from, lookup columns and
// restrictions. No form edits these rows.
inline constexpr int LettersVersion = 5;

inline const QString MsWordConfigGrpTable = QStringLiteral("VxMsWordConfigGrp");
inline const QString MsWordConfigGrpDesc = QStringLiteral("VxMsWordConfigGrpDesc");
inline const QString MsWordConfigGrpTreeId = QStringLiteral("VxMsWordConfigGrpTreeId");
inline const QString MsWordConfigGrp2AttrTable = QStringLiteral("VxMsWordConfigGrp2Attr");
inline const QString Grp2AttrGrpId = QStringLiteral("VxMsWordConfigGrp2AttrGrpId");
inline const QString Grp2AttrAttrId = QStringLiteral("VxMsWordConfigGrp2AttrAttrId");
inline const QString MsWordConfigAttrTable = QStringLiteral("VxMsWordConfigAttr");
inline const QString AttrId = QStringLiteral("VxMsWordConfigAttrId");
inline const QString AttrName = QStringLiteral("VxMsWordConfigAttrName");
inline const QString AttrDesc = QStringLiteral("VxMsWordConfigAttrDesc");
inline const QString AttrObjId = QStringLiteral("VxMsWordConfigAttrObjId");
inline const QString MsWordConfigAttrObjTable = QStringLiteral("VxMsWordConfigAttrObj");
inline const QString AttrObjDesc = QStringLiteral("VxMsWordConfigAttrObjDesc");
inline const QString CfgGrpTreeTable = QStringLiteral("VxMsWordCfgGrpTree");
inline const QString CfgGrpTreeId = QStringLiteral("VxMsWordCfgGrpTreeId");
inline const QString CfgGrpTreeExtTable = QStringLiteral("VxMsWordCfgGrpTreeExt");
inline const QString TreeExtTreeId = QStringLiteral("VxMsWordCfgGrpTreeExtTreeId");
inline const QString TreeExtFrom = QStringLiteral("VxMsWordCfgGrpTreeExtFrom");
inline const QString GrpObjTable = QStringLiteral("VxMsWordConfigGrpObj");
inline const QString GrpObjId = QStringLiteral("VxMsWordCfgGrpObjId");
inline const QString GrpObjTreeId = QStringLiteral("VxMsWordCfgGrpObjTreeId");
inline const QString GrpObjParent = QStringLiteral("VxMsWordCfgGrpObjParent");
inline const QString GrpObjClsType = QStringLiteral("VxMsWordCfgGrpObjClsType");
inline const QString GrpObjClsRef = QStringLiteral("VxMsWordCfgGrpObjClsRef");
inline const QString GrpObjParAttr = QStringLiteral("VxMsWordCfgGrpObjParAttr");
inline const QString GrpObjRelAttr = QStringLiteral("VxMsWordCfgGrpObjRelAttr");
inline const QString GrpObjDesc = QStringLiteral("VxMsWordCfgGrpObjDesc");
inline const QString GrpObjSel = QStringLiteral("VxMsWordCfgGrpObjSel");
inline const QString GrpObjCaption = QStringLiteral("VxMsWordCfgGrpObjCaption");
inline const QString GrpObjDispAttr = QStringLiteral("VxMsWordCfgGrpObjDispAttr");
inline const QString GrpObjGrdFld = QStringLiteral("VxMsWordCfgGrpObjGrdFld");
inline const QString GrpObjGrdDesc = QStringLiteral("VxMsWordCfgGrpObjGrdDesc");
inline const QString GrpObjValTable = QStringLiteral("VxMsWordConfigGrpObjVal");
inline const QString ValId = QStringLiteral("VxMsWrdCfgGrpObjValId");
inline const QString ValObjId = QStringLiteral("VxMsWrdCfgGrpObjValObjId");
inline const QString ValAttr = QStringLiteral("VxMsWrdCfgGrpObjValAttr");
inline const QString ValType = QStringLiteral("VxMsWrdCfgGrpObjValType");
inline const QString ValVarType = QStringLiteral("VxMsWrdCfgGrpObjValVarType");
inline const QString ValIsPId = QStringLiteral("VxMsWrdCfgGrpObjValIsPId");
inline const QString ValSrc = QStringLiteral("VxMsWrdCfgGrpObjValSrc");
inline const QString GrpObjSrcTable = QStringLiteral("VxMsWordConfigGrpObjSrc");
inline const QString SrcId = QStringLiteral("VxMsWrdGrpObjSrcId");
inline const QString SrcCls = QStringLiteral("VxMsWrdGrpObjSrcCls");
inline const QString SrcName = QStringLiteral("VxMsWrdGrpObjSrcName");
inline const QString SrcDesc = QStringLiteral("VxMsWrdGrpObjSrcDesc");
inline const QString SrcCaption = QStringLiteral("VxMsWrdGrpObjSrcCaption");
inline const QString GrpObjLkpTable = QStringLiteral("VxMsWordConfigGrpObjLkp");
inline const QString LkpObjId = QStringLiteral("VxMsWrdCfgGrpObjLkpObjId");
inline const QString LkpTable = QStringLiteral("VxMsWrdCfgGrpObjLkpTable");
inline const QString LkpSrc = QStringLiteral("VxMsWrdCfgGrpObjLkpSrc");
inline const QString LkpDest = QStringLiteral("VxMsWrdCfgGrpObjLkpDest");
inline const QString LkpAttr = QStringLiteral("VxMsWrdCfgGrpObjLkpAttr");
inline const QString LkpDesc = QStringLiteral("VxMsWrdCfgGrpObjLkpDesc");
inline const QString LkpType = QStringLiteral("VxMsWrdCfgGrpObjLkpType");
inline const QString LkpLen = QStringLiteral("VxMsWrdCfgGrpObjLkpLen");
inline const QString LkpDec = QStringLiteral("VxMsWrdCfgGrpObjLkpDec");
inline const QString GrpObjRestrTable = QStringLiteral("VxMsWordConfigGrpObjRestr");
inline const QString RstrId = QStringLiteral("VxMsWrdCfgGrpObjRstrId");
inline const QString RstrObjId = QStringLiteral("VxMsWrdCfgGrpObjRstrObjId");
inline const QString RstrAttr = QStringLiteral("VxMsWrdCfgGrpObjRstrAttr");
inline const QString RstrOp = QStringLiteral("VxMsWrdCfgGrpObjRstrOp");
inline const QString RstrValId = QStringLiteral("VxMsWrdCfgGrpObjRstrValId");

// Since version 8: the letter to a person the program is delivered with (seed rows of the
// configuration above; group 1 is the one the person form preselects) and the view of today's
// date that gives a letter its date.
inline constexpr int LetterSeedVersion = 8;
inline constexpr int PersonLetterGroupId = 1;
// The first key of the seeded trees, objects, values, sources, restrictions and attributes.
inline constexpr int PersonLetterFirstId = 9001;
inline const QString MsWordHeuteView = QStringLiteral("VxMsWordHeute");
inline const QString MsWordHeuteDatum = QStringLiteral("VxMsWordHeuteDatum");

} // namespace IntegrationSchema

CDbSchema IntegrationDbSchema();
void RegisterIntegrationDbSchema();
