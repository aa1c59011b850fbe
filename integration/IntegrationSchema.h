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

// The configuration of the letters (version 5): groups of templates with the attributes their
// bookmarks may show, the data objects a group's object tree offers (trees may extend other
// trees), and per object its values, the forms a value is picked from, lookup columns and
// restrictions. No form edits these rows.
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

} // namespace IntegrationSchema

CDbSchema IntegrationDbSchema();
void RegisterIntegrationDbSchema();
