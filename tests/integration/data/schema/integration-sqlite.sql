CREATE TABLE "VxKursUpdateDef" (
  "VxKUDefId" INTEGER NOT NULL,
  "VxKUDefBez" VARCHAR(100),
  "VxKUDefURL" VARCHAR(1000),
  "VxKUDefIstWhrg" INTEGER NOT NULL DEFAULT 0,
  "VxKUDefWhrgWPWhrg" INTEGER NOT NULL DEFAULT 0,
  "VxKUDefWhrg" INTEGER,
  CONSTRAINT "PK_VxKursUpdateDef" PRIMARY KEY ("VxKUDefId"),
  CONSTRAINT "FK_VxKursUpdateDef_Whrg" FOREIGN KEY ("VxKUDefWhrg") REFERENCES "VxWhrg" ("VxWhrgId")
);

CREATE TABLE "VxKursUpdatePos" (
  "VxKUPosId" INTEGER NOT NULL,
  "VxKUPosDefId" INTEGER,
  "VxKUPosWertId" INTEGER,
  "VxKUPosHTML" VARCHAR(255),
  CONSTRAINT "PK_VxKursUpdatePos" PRIMARY KEY ("VxKUPosId"),
  CONSTRAINT "FK_VxKursUpdatePos_Def" FOREIGN KEY ("VxKUPosDefId") REFERENCES "VxKursUpdateDef" ("VxKUDefId") ON DELETE CASCADE
);

CREATE TABLE "VxMsWordConfig" (
  "VxMsWordConfigId" INTEGER NOT NULL,
  "VxMsWordConfigBez" VARCHAR(100),
  "VxMsWordConfigDot" VARCHAR(1000),
  "VxMsWordConfigGrpId" INTEGER,
  "VxMsWordConfigXml" TEXT,
  CONSTRAINT "PK_VxMsWordConfig" PRIMARY KEY ("VxMsWordConfigId")
);

CREATE TABLE "VxExportTmpl" (
  "VxExportTmplId" INTEGER NOT NULL,
  "VxExportTmplTypId" INTEGER,
  "VxExportTmplVorlage" TEXT,
  CONSTRAINT "PK_VxExportTmpl" PRIMARY KEY ("VxExportTmplId")
);

CREATE TABLE "VxExportTmplSrc" (
  "VxExportTmplSrcId" INTEGER NOT NULL,
  "VxExportTmplSrcTyp" INTEGER,
  "VxExportTmplSrcObj" VARCHAR(255),
  "VxExportTmplSrcRstrAttr" VARCHAR(255),
  "VxExportTmplSrcObjExt" TEXT,
  CONSTRAINT "PK_VxExportTmplSrc" PRIMARY KEY ("VxExportTmplSrcId")
);

CREATE TABLE "VxExportTmplVal" (
  "VxExportTmplValId" INTEGER NOT NULL,
  "VxExportTmplValWert" VARCHAR(255),
  "VxExportTmplValSrcId" INTEGER,
  "VxExportTmplValExtValId" INTEGER,
  CONSTRAINT "PK_VxExportTmplVal" PRIMARY KEY ("VxExportTmplValId"),
  CONSTRAINT "FK_VxExportTmplVal_Src" FOREIGN KEY ("VxExportTmplValSrcId") REFERENCES "VxExportTmplSrc" ("VxExportTmplSrcId"),
  CONSTRAINT "FK_VxExportTmplVal_ExtVal" FOREIGN KEY ("VxExportTmplValExtValId") REFERENCES "VxExportTmplVal" ("VxExportTmplValId")
);

CREATE TABLE "VxExportTmplParam" (
  "VxExportTmplParamId" INTEGER NOT NULL,
  "VxExportTmplParamTmplId" INTEGER NOT NULL,
  "VxExportTmplParamIdent" VARCHAR(255),
  "VxExportTmplParamPfad" VARCHAR(255),
  "VxExportTmplParamRefresh" INTEGER NOT NULL DEFAULT 0,
  "VxExportTmplParamValId" INTEGER,
  CONSTRAINT "PK_VxExportTmplParam" PRIMARY KEY ("VxExportTmplParamId"),
  CONSTRAINT "FK_VxExportTmplParam_Tmpl" FOREIGN KEY ("VxExportTmplParamTmplId") REFERENCES "VxExportTmpl" ("VxExportTmplId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxExportTmplParam_Val" FOREIGN KEY ("VxExportTmplParamValId") REFERENCES "VxExportTmplVal" ("VxExportTmplValId")
);

CREATE TABLE "VxPersBeteiligungDok" (
  "VxPersBetDokId" INTEGER NOT NULL,
  "VxPersBetDokPersId" INTEGER NOT NULL,
  "VxPersBetDokBetTyp" INTEGER,
  "VxPersBetDokBetId" INTEGER,
  "VxPersBetDokBez" VARCHAR(255),
  "VxPersBetDokDatum" DATE,
  "VxPersBetDokBmrkg" TEXT,
  "VxPersBetDokPfad" VARCHAR(1000),
  "VxPersBetDokInDB" INTEGER NOT NULL DEFAULT 0,
  "VxPersBetDokDaten" BLOB,
  CONSTRAINT "PK_VxPersBeteiligungDok" PRIMARY KEY ("VxPersBetDokId"),
  CONSTRAINT "FK_VxPersBeteiligungDok_PersId" FOREIGN KEY ("VxPersBetDokPersId") REFERENCES "VxPerson" ("VxPersonId")
);

CREATE TABLE "VxPersBeteiligungDokDatei" (
  "VxPersBetDokDateiId" INTEGER NOT NULL,
  "VxPersBetDokDateiDokId" INTEGER NOT NULL,
  "VxPersBetDokDateiDaten" BLOB,
  CONSTRAINT "PK_VxPersBeteiligungDokDatei" PRIMARY KEY ("VxPersBetDokDateiId"),
  CONSTRAINT "FK_VxPersBeteiligungDokDatei_Dok" FOREIGN KEY ("VxPersBetDokDateiDokId") REFERENCES "VxPersBeteiligungDok" ("VxPersBetDokId") ON DELETE CASCADE
);

CREATE TABLE "VxMsWordCfgGrpTree" (
  "VxMsWordCfgGrpTreeId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxMsWordCfgGrpTree" PRIMARY KEY ("VxMsWordCfgGrpTreeId")
);

CREATE TABLE "VxMsWordCfgGrpTreeExt" (
  "VxMsWordCfgGrpTreeExtTreeId" INTEGER NOT NULL,
  "VxMsWordCfgGrpTreeExtFrom" INTEGER NOT NULL,
  CONSTRAINT "PK_VxMsWordCfgGrpTreeExt" PRIMARY KEY ("VxMsWordCfgGrpTreeExtTreeId", "VxMsWordCfgGrpTreeExtFrom"),
  CONSTRAINT "FK_VxMsWordCfgGrpTreeExt_Tree" FOREIGN KEY ("VxMsWordCfgGrpTreeExtTreeId") REFERENCES "VxMsWordCfgGrpTree" ("VxMsWordCfgGrpTreeId"),
  CONSTRAINT "FK_VxMsWordCfgGrpTreeExt_From" FOREIGN KEY ("VxMsWordCfgGrpTreeExtFrom") REFERENCES "VxMsWordCfgGrpTree" ("VxMsWordCfgGrpTreeId")
);

CREATE TABLE "VxMsWordConfigGrp" (
  "VxMsWordConfigGrpId" INTEGER NOT NULL,
  "VxMsWordConfigGrpDesc" VARCHAR(100),
  "VxMsWordConfigGrpTreeId" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigGrp" PRIMARY KEY ("VxMsWordConfigGrpId"),
  CONSTRAINT "FK_VxMsWordConfigGrp_Tree" FOREIGN KEY ("VxMsWordConfigGrpTreeId") REFERENCES "VxMsWordCfgGrpTree" ("VxMsWordCfgGrpTreeId")
);

CREATE TABLE "VxMsWordConfigAttrObj" (
  "VxMsWordConfigAttrObjId" INTEGER NOT NULL,
  "VxMsWordConfigAttrObjDesc" VARCHAR(50),
  CONSTRAINT "PK_VxMsWordConfigAttrObj" PRIMARY KEY ("VxMsWordConfigAttrObjId")
);

CREATE TABLE "VxMsWordConfigAttr" (
  "VxMsWordConfigAttrId" INTEGER NOT NULL,
  "VxMsWordConfigAttrName" VARCHAR(100),
  "VxMsWordConfigAttrDesc" VARCHAR(50),
  "VxMsWordConfigAttrObjId" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigAttr" PRIMARY KEY ("VxMsWordConfigAttrId"),
  CONSTRAINT "FK_VxMsWordConfigAttr_Obj" FOREIGN KEY ("VxMsWordConfigAttrObjId") REFERENCES "VxMsWordConfigAttrObj" ("VxMsWordConfigAttrObjId")
);

CREATE TABLE "VxMsWordConfigGrp2Attr" (
  "VxMsWordConfigGrp2AttrGrpId" INTEGER NOT NULL,
  "VxMsWordConfigGrp2AttrAttrId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxMsWordConfigGrp2Attr" PRIMARY KEY ("VxMsWordConfigGrp2AttrGrpId", "VxMsWordConfigGrp2AttrAttrId"),
  CONSTRAINT "FK_VxMsWordConfigGrp2Attr_Grp" FOREIGN KEY ("VxMsWordConfigGrp2AttrGrpId") REFERENCES "VxMsWordConfigGrp" ("VxMsWordConfigGrpId"),
  CONSTRAINT "FK_VxMsWordConfigGrp2Attr_Attr" FOREIGN KEY ("VxMsWordConfigGrp2AttrAttrId") REFERENCES "VxMsWordConfigAttr" ("VxMsWordConfigAttrId")
);

CREATE TABLE "VxMsWordConfigGrpObj" (
  "VxMsWordCfgGrpObjId" INTEGER NOT NULL,
  "VxMsWordCfgGrpObjTreeId" INTEGER,
  "VxMsWordCfgGrpObjParent" INTEGER,
  "VxMsWordCfgGrpObjClsType" INTEGER,
  "VxMsWordCfgGrpObjClsRef" VARCHAR(100),
  "VxMsWordCfgGrpObjParAttr" VARCHAR(100),
  "VxMsWordCfgGrpObjRelAttr" VARCHAR(100),
  "VxMsWordCfgGrpObjDesc" VARCHAR(50),
  "VxMsWordCfgGrpObjSel" INTEGER,
  "VxMsWordCfgGrpObjCaption" VARCHAR(50),
  "VxMsWordCfgGrpObjDispAttr" VARCHAR(100),
  "VxMsWordCfgGrpObjGrdFld" VARCHAR(500),
  "VxMsWordCfgGrpObjGrdDesc" VARCHAR(500),
  CONSTRAINT "PK_VxMsWordConfigGrpObj" PRIMARY KEY ("VxMsWordCfgGrpObjId"),
  CONSTRAINT "FK_VxMsWordConfigGrpObj_Tree" FOREIGN KEY ("VxMsWordCfgGrpObjTreeId") REFERENCES "VxMsWordCfgGrpTree" ("VxMsWordCfgGrpTreeId")
);

CREATE TABLE "VxMsWordConfigGrpObjSrc" (
  "VxMsWrdGrpObjSrcId" INTEGER NOT NULL,
  "VxMsWrdGrpObjSrcCls" VARCHAR(100),
  "VxMsWrdGrpObjSrcName" VARCHAR(100),
  "VxMsWrdGrpObjSrcDesc" VARCHAR(100),
  "VxMsWrdGrpObjSrcCaption" VARCHAR(50),
  CONSTRAINT "PK_VxMsWordConfigGrpObjSrc" PRIMARY KEY ("VxMsWrdGrpObjSrcId")
);

CREATE TABLE "VxMsWordConfigGrpObjVal" (
  "VxMsWrdCfgGrpObjValId" INTEGER NOT NULL,
  "VxMsWrdCfgGrpObjValObjId" INTEGER,
  "VxMsWrdCfgGrpObjValAttr" VARCHAR(255),
  "VxMsWrdCfgGrpObjValType" INTEGER,
  "VxMsWrdCfgGrpObjValVarType" INTEGER,
  "VxMsWrdCfgGrpObjValIsPId" INTEGER,
  "VxMsWrdCfgGrpObjValSrc" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigGrpObjVal" PRIMARY KEY ("VxMsWrdCfgGrpObjValId"),
  CONSTRAINT "FK_VxMsWordConfigGrpObjVal_Obj" FOREIGN KEY ("VxMsWrdCfgGrpObjValObjId") REFERENCES "VxMsWordConfigGrpObj" ("VxMsWordCfgGrpObjId"),
  CONSTRAINT "FK_VxMsWordConfigGrpObjVal_Src" FOREIGN KEY ("VxMsWrdCfgGrpObjValSrc") REFERENCES "VxMsWordConfigGrpObjSrc" ("VxMsWrdGrpObjSrcId")
);

CREATE TABLE "VxMsWordConfigGrpObjLkp" (
  "VxMsWrdCfgGrpObjLkpObjId" INTEGER NOT NULL,
  "VxMsWrdCfgGrpObjLkpTable" VARCHAR(100),
  "VxMsWrdCfgGrpObjLkpSrc" VARCHAR(100),
  "VxMsWrdCfgGrpObjLkpDest" VARCHAR(100),
  "VxMsWrdCfgGrpObjLkpAttr" VARCHAR(100),
  "VxMsWrdCfgGrpObjLkpDesc" VARCHAR(100) NOT NULL,
  "VxMsWrdCfgGrpObjLkpType" INTEGER,
  "VxMsWrdCfgGrpObjLkpLen" INTEGER,
  "VxMsWrdCfgGrpObjLkpDec" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigGrpObjLkp" PRIMARY KEY ("VxMsWrdCfgGrpObjLkpObjId", "VxMsWrdCfgGrpObjLkpDesc"),
  CONSTRAINT "FK_VxMsWordConfigGrpObjLkp_Obj" FOREIGN KEY ("VxMsWrdCfgGrpObjLkpObjId") REFERENCES "VxMsWordConfigGrpObj" ("VxMsWordCfgGrpObjId")
);

CREATE TABLE "VxMsWordConfigGrpObjRestr" (
  "VxMsWrdCfgGrpObjRstrId" INTEGER NOT NULL,
  "VxMsWrdCfgGrpObjRstrObjId" INTEGER,
  "VxMsWrdCfgGrpObjRstrAttr" VARCHAR(100),
  "VxMsWrdCfgGrpObjRstrOp" VARCHAR(20),
  "VxMsWrdCfgGrpObjRstrValId" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigGrpObjRestr" PRIMARY KEY ("VxMsWrdCfgGrpObjRstrId"),
  CONSTRAINT "FK_VxMsWordConfigGrpObjRestr_Obj" FOREIGN KEY ("VxMsWrdCfgGrpObjRstrObjId") REFERENCES "VxMsWordConfigGrpObj" ("VxMsWordCfgGrpObjId")
);

CREATE TABLE "VxHerkunftZuImportModul" (
  "VxHerkunftZuModulId" INTEGER NOT NULL,
  "VxHerkunftZuModulHkId" INTEGER NOT NULL,
  "VxHerkunftZuModulModId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxHerkunftZuImportModul" PRIMARY KEY ("VxHerkunftZuModulId")
);

CREATE TABLE "VxImportTyp" (
  "VxImportTypId" INTEGER NOT NULL,
  "VxImportTypBez" VARCHAR(50),
  "VxImportTypVermittler" INTEGER,
  CONSTRAINT "PK_VxImportTyp" PRIMARY KEY ("VxImportTypId")
);

CREATE TABLE "VxHerkunftZuImportModulZuImportTyp" (
  "VxHK2ImpMod2ImpTypId" INTEGER NOT NULL,
  "VxHK2ImpMod2ImpTypHKModId" INTEGER NOT NULL,
  "VxHK2ImpMod2ImpTypImpId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxHerkunftZuImportModulZuImportTyp" PRIMARY KEY ("VxHK2ImpMod2ImpTypId"),
  CONSTRAINT "FK_VxHK2ImpMod2ImpTyp_HKMod" FOREIGN KEY ("VxHK2ImpMod2ImpTypHKModId") REFERENCES "VxHerkunftZuImportModul" ("VxHerkunftZuModulId") ON DELETE CASCADE
);

CREATE TABLE "VxVermittlerImport" (
  "VxVermittlerImportId" INTEGER NOT NULL,
  "VxVermittlerImportImpId" INTEGER NOT NULL,
  "VxVermittlerImportVermittler" VARCHAR(50),
  "VxVermittlerImportDatum" TIMESTAMP,
  CONSTRAINT "PK_VxVermittlerImport" PRIMARY KEY ("VxVermittlerImportId"),
  CONSTRAINT "FK_VxVermittlerImport_ImpTyp" FOREIGN KEY ("VxVermittlerImportImpId") REFERENCES "VxHerkunftZuImportModulZuImportTyp" ("VxHK2ImpMod2ImpTypId") ON DELETE CASCADE
);

CREATE TABLE "VxNFWaehrungen" (
  "VxNFWhrgId" VARCHAR(20) NOT NULL,
  "VxNFWhrgISO" VARCHAR(10),
  CONSTRAINT "PK_VxNFWaehrungen" PRIMARY KEY ("VxNFWhrgId")
);

CREATE TABLE "VxNFKat2WPProps" (
  "VxNFKat2WPPropsNFKatId" VARCHAR(20) NOT NULL,
  "VxNFKat2WPPropWPArtId" INTEGER,
  "VxNFKat2WPPropWPSwPId" INTEGER,
  "VxNFKat2WPPropsWPRegId" INTEGER,
  CONSTRAINT "PK_VxNFKat2WPProps" PRIMARY KEY ("VxNFKat2WPPropsNFKatId")
);

CREATE TABLE "VxFAUArtZuNFDtMode" (
  "VxFAUArtZuNFMdMdId" VARCHAR(20) NOT NULL,
  "VxFAUArtZuNFMdUArtId" INTEGER,
  CONSTRAINT "PK_VxFAUArtZuNFDtMode" PRIMARY KEY ("VxFAUArtZuNFMdMdId")
);

CREATE INDEX "IX_VxKursUpdatePos_Def" ON "VxKursUpdatePos" ("VxKUPosDefId");

CREATE INDEX "VxExportTmplParam_TmplId" ON "VxExportTmplParam" ("VxExportTmplParamTmplId");

CREATE INDEX "VxPersBeteiligungDok_PersId" ON "VxPersBeteiligungDok" ("VxPersBetDokPersId");

CREATE INDEX "VxPersBeteiligungDok_Bet" ON "VxPersBeteiligungDok" ("VxPersBetDokBetTyp", "VxPersBetDokBetId");

CREATE INDEX "VxPersBeteiligungDokDatei_DokId" ON "VxPersBeteiligungDokDatei" ("VxPersBetDokDateiDokId");

CREATE INDEX "IX_VxMsWordConfigGrpObj_Tree" ON "VxMsWordConfigGrpObj" ("VxMsWordCfgGrpObjTreeId");

CREATE INDEX "IX_VxMsWordConfigGrpObjVal_Obj" ON "VxMsWordConfigGrpObjVal" ("VxMsWrdCfgGrpObjValObjId");

CREATE INDEX "IX_VxMsWordConfigGrpObjRestr_Obj" ON "VxMsWordConfigGrpObjRestr" ("VxMsWrdCfgGrpObjRstrObjId");

CREATE INDEX "VxHerkunftZuImportModul_HkMod" ON "VxHerkunftZuImportModul" ("VxHerkunftZuModulHkId", "VxHerkunftZuModulModId");

CREATE INDEX "VxHK2ImpMod2ImpTyp_HKMod" ON "VxHerkunftZuImportModulZuImportTyp" ("VxHK2ImpMod2ImpTypHKModId");

CREATE INDEX "VxVermittlerImport_ImpVermittler" ON "VxVermittlerImport" ("VxVermittlerImportImpId", "VxVermittlerImportVermittler");

CREATE VIEW "VxMsWordHeute" ("VxMsWordHeuteDatum") AS
SELECT date('now', 'localtime') AS VxMsWordHeuteDatum;
