CREATE TABLE `VxKursUpdateDef` (
  `VxKUDefId` INT NOT NULL,
  `VxKUDefBez` VARCHAR(100),
  `VxKUDefURL` VARCHAR(1000),
  `VxKUDefIstWhrg` INT NOT NULL DEFAULT 0,
  `VxKUDefWhrgWPWhrg` INT NOT NULL DEFAULT 0,
  `VxKUDefWhrg` INT,
  CONSTRAINT `PK_VxKursUpdateDef` PRIMARY KEY (`VxKUDefId`),
  CONSTRAINT `FK_VxKursUpdateDef_Whrg` FOREIGN KEY (`VxKUDefWhrg`) REFERENCES `VxWhrg` (`VxWhrgId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxKursUpdatePos` (
  `VxKUPosId` INT NOT NULL,
  `VxKUPosDefId` INT,
  `VxKUPosWertId` INT,
  `VxKUPosHTML` VARCHAR(255),
  CONSTRAINT `PK_VxKursUpdatePos` PRIMARY KEY (`VxKUPosId`),
  CONSTRAINT `FK_VxKursUpdatePos_Def` FOREIGN KEY (`VxKUPosDefId`) REFERENCES `VxKursUpdateDef` (`VxKUDefId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfig` (
  `VxMsWordConfigId` INT NOT NULL,
  `VxMsWordConfigBez` VARCHAR(100),
  `VxMsWordConfigDot` VARCHAR(1000),
  `VxMsWordConfigGrpId` INT,
  `VxMsWordConfigXml` LONGTEXT,
  CONSTRAINT `PK_VxMsWordConfig` PRIMARY KEY (`VxMsWordConfigId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxExportTmpl` (
  `VxExportTmplId` INT NOT NULL,
  `VxExportTmplTypId` INT,
  `VxExportTmplVorlage` LONGTEXT,
  CONSTRAINT `PK_VxExportTmpl` PRIMARY KEY (`VxExportTmplId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxExportTmplSrc` (
  `VxExportTmplSrcId` INT NOT NULL,
  `VxExportTmplSrcTyp` INT,
  `VxExportTmplSrcObj` VARCHAR(255),
  `VxExportTmplSrcRstrAttr` VARCHAR(255),
  `VxExportTmplSrcObjExt` LONGTEXT,
  CONSTRAINT `PK_VxExportTmplSrc` PRIMARY KEY (`VxExportTmplSrcId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxExportTmplVal` (
  `VxExportTmplValId` INT NOT NULL,
  `VxExportTmplValWert` VARCHAR(255),
  `VxExportTmplValSrcId` INT,
  `VxExportTmplValExtValId` INT,
  CONSTRAINT `PK_VxExportTmplVal` PRIMARY KEY (`VxExportTmplValId`),
  CONSTRAINT `FK_VxExportTmplVal_Src` FOREIGN KEY (`VxExportTmplValSrcId`) REFERENCES `VxExportTmplSrc` (`VxExportTmplSrcId`),
  CONSTRAINT `FK_VxExportTmplVal_ExtVal` FOREIGN KEY (`VxExportTmplValExtValId`) REFERENCES `VxExportTmplVal` (`VxExportTmplValId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxExportTmplParam` (
  `VxExportTmplParamId` INT NOT NULL,
  `VxExportTmplParamTmplId` INT NOT NULL,
  `VxExportTmplParamIdent` VARCHAR(255),
  `VxExportTmplParamPfad` VARCHAR(255),
  `VxExportTmplParamRefresh` INT NOT NULL DEFAULT 0,
  `VxExportTmplParamValId` INT,
  CONSTRAINT `PK_VxExportTmplParam` PRIMARY KEY (`VxExportTmplParamId`),
  CONSTRAINT `FK_VxExportTmplParam_Tmpl` FOREIGN KEY (`VxExportTmplParamTmplId`) REFERENCES `VxExportTmpl` (`VxExportTmplId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxExportTmplParam_Val` FOREIGN KEY (`VxExportTmplParamValId`) REFERENCES `VxExportTmplVal` (`VxExportTmplValId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersBeteiligungDok` (
  `VxPersBetDokId` INT NOT NULL,
  `VxPersBetDokPersId` INT NOT NULL,
  `VxPersBetDokBetTyp` INT,
  `VxPersBetDokBetId` INT,
  `VxPersBetDokBez` VARCHAR(255),
  `VxPersBetDokDatum` DATE,
  `VxPersBetDokBmrkg` LONGTEXT,
  `VxPersBetDokPfad` VARCHAR(1000),
  `VxPersBetDokInDB` INT NOT NULL DEFAULT 0,
  `VxPersBetDokDaten` LONGBLOB,
  CONSTRAINT `PK_VxPersBeteiligungDok` PRIMARY KEY (`VxPersBetDokId`),
  CONSTRAINT `FK_VxPersBeteiligungDok_PersId` FOREIGN KEY (`VxPersBetDokPersId`) REFERENCES `VxPerson` (`VxPersonId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersBeteiligungDokDatei` (
  `VxPersBetDokDateiId` INT NOT NULL,
  `VxPersBetDokDateiDokId` INT NOT NULL,
  `VxPersBetDokDateiDaten` LONGBLOB,
  CONSTRAINT `PK_VxPersBeteiligungDokDatei` PRIMARY KEY (`VxPersBetDokDateiId`),
  CONSTRAINT `FK_VxPersBeteiligungDokDatei_Dok` FOREIGN KEY (`VxPersBetDokDateiDokId`) REFERENCES `VxPersBeteiligungDok` (`VxPersBetDokId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordCfgGrpTree` (
  `VxMsWordCfgGrpTreeId` INT NOT NULL,
  CONSTRAINT `PK_VxMsWordCfgGrpTree` PRIMARY KEY (`VxMsWordCfgGrpTreeId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordCfgGrpTreeExt` (
  `VxMsWordCfgGrpTreeExtTreeId` INT NOT NULL,
  `VxMsWordCfgGrpTreeExtFrom` INT NOT NULL,
  CONSTRAINT `PK_VxMsWordCfgGrpTreeExt` PRIMARY KEY (`VxMsWordCfgGrpTreeExtTreeId`, `VxMsWordCfgGrpTreeExtFrom`),
  CONSTRAINT `FK_VxMsWordCfgGrpTreeExt_Tree` FOREIGN KEY (`VxMsWordCfgGrpTreeExtTreeId`) REFERENCES `VxMsWordCfgGrpTree` (`VxMsWordCfgGrpTreeId`),
  CONSTRAINT `FK_VxMsWordCfgGrpTreeExt_From` FOREIGN KEY (`VxMsWordCfgGrpTreeExtFrom`) REFERENCES `VxMsWordCfgGrpTree` (`VxMsWordCfgGrpTreeId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfigGrp` (
  `VxMsWordConfigGrpId` INT NOT NULL,
  `VxMsWordConfigGrpDesc` VARCHAR(100),
  `VxMsWordConfigGrpTreeId` INT,
  CONSTRAINT `PK_VxMsWordConfigGrp` PRIMARY KEY (`VxMsWordConfigGrpId`),
  CONSTRAINT `FK_VxMsWordConfigGrp_Tree` FOREIGN KEY (`VxMsWordConfigGrpTreeId`) REFERENCES `VxMsWordCfgGrpTree` (`VxMsWordCfgGrpTreeId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfigAttrObj` (
  `VxMsWordConfigAttrObjId` INT NOT NULL,
  `VxMsWordConfigAttrObjDesc` VARCHAR(50),
  CONSTRAINT `PK_VxMsWordConfigAttrObj` PRIMARY KEY (`VxMsWordConfigAttrObjId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfigAttr` (
  `VxMsWordConfigAttrId` INT NOT NULL,
  `VxMsWordConfigAttrName` VARCHAR(100),
  `VxMsWordConfigAttrDesc` VARCHAR(50),
  `VxMsWordConfigAttrObjId` INT,
  CONSTRAINT `PK_VxMsWordConfigAttr` PRIMARY KEY (`VxMsWordConfigAttrId`),
  CONSTRAINT `FK_VxMsWordConfigAttr_Obj` FOREIGN KEY (`VxMsWordConfigAttrObjId`) REFERENCES `VxMsWordConfigAttrObj` (`VxMsWordConfigAttrObjId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfigGrp2Attr` (
  `VxMsWordConfigGrp2AttrGrpId` INT NOT NULL,
  `VxMsWordConfigGrp2AttrAttrId` INT NOT NULL,
  CONSTRAINT `PK_VxMsWordConfigGrp2Attr` PRIMARY KEY (`VxMsWordConfigGrp2AttrGrpId`, `VxMsWordConfigGrp2AttrAttrId`),
  CONSTRAINT `FK_VxMsWordConfigGrp2Attr_Grp` FOREIGN KEY (`VxMsWordConfigGrp2AttrGrpId`) REFERENCES `VxMsWordConfigGrp` (`VxMsWordConfigGrpId`),
  CONSTRAINT `FK_VxMsWordConfigGrp2Attr_Attr` FOREIGN KEY (`VxMsWordConfigGrp2AttrAttrId`) REFERENCES `VxMsWordConfigAttr` (`VxMsWordConfigAttrId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfigGrpObj` (
  `VxMsWordCfgGrpObjId` INT NOT NULL,
  `VxMsWordCfgGrpObjTreeId` INT,
  `VxMsWordCfgGrpObjParent` INT,
  `VxMsWordCfgGrpObjClsType` INT,
  `VxMsWordCfgGrpObjClsRef` VARCHAR(100),
  `VxMsWordCfgGrpObjParAttr` VARCHAR(100),
  `VxMsWordCfgGrpObjRelAttr` VARCHAR(100),
  `VxMsWordCfgGrpObjDesc` VARCHAR(50),
  `VxMsWordCfgGrpObjSel` INT,
  `VxMsWordCfgGrpObjCaption` VARCHAR(50),
  `VxMsWordCfgGrpObjDispAttr` VARCHAR(100),
  `VxMsWordCfgGrpObjGrdFld` VARCHAR(500),
  `VxMsWordCfgGrpObjGrdDesc` VARCHAR(500),
  CONSTRAINT `PK_VxMsWordConfigGrpObj` PRIMARY KEY (`VxMsWordCfgGrpObjId`),
  CONSTRAINT `FK_VxMsWordConfigGrpObj_Tree` FOREIGN KEY (`VxMsWordCfgGrpObjTreeId`) REFERENCES `VxMsWordCfgGrpTree` (`VxMsWordCfgGrpTreeId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfigGrpObjSrc` (
  `VxMsWrdGrpObjSrcId` INT NOT NULL,
  `VxMsWrdGrpObjSrcCls` VARCHAR(100),
  `VxMsWrdGrpObjSrcName` VARCHAR(100),
  `VxMsWrdGrpObjSrcDesc` VARCHAR(100),
  `VxMsWrdGrpObjSrcCaption` VARCHAR(50),
  CONSTRAINT `PK_VxMsWordConfigGrpObjSrc` PRIMARY KEY (`VxMsWrdGrpObjSrcId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfigGrpObjVal` (
  `VxMsWrdCfgGrpObjValId` INT NOT NULL,
  `VxMsWrdCfgGrpObjValObjId` INT,
  `VxMsWrdCfgGrpObjValAttr` VARCHAR(255),
  `VxMsWrdCfgGrpObjValType` INT,
  `VxMsWrdCfgGrpObjValVarType` INT,
  `VxMsWrdCfgGrpObjValIsPId` INT,
  `VxMsWrdCfgGrpObjValSrc` INT,
  CONSTRAINT `PK_VxMsWordConfigGrpObjVal` PRIMARY KEY (`VxMsWrdCfgGrpObjValId`),
  CONSTRAINT `FK_VxMsWordConfigGrpObjVal_Obj` FOREIGN KEY (`VxMsWrdCfgGrpObjValObjId`) REFERENCES `VxMsWordConfigGrpObj` (`VxMsWordCfgGrpObjId`),
  CONSTRAINT `FK_VxMsWordConfigGrpObjVal_Src` FOREIGN KEY (`VxMsWrdCfgGrpObjValSrc`) REFERENCES `VxMsWordConfigGrpObjSrc` (`VxMsWrdGrpObjSrcId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfigGrpObjLkp` (
  `VxMsWrdCfgGrpObjLkpObjId` INT NOT NULL,
  `VxMsWrdCfgGrpObjLkpTable` VARCHAR(100),
  `VxMsWrdCfgGrpObjLkpSrc` VARCHAR(100),
  `VxMsWrdCfgGrpObjLkpDest` VARCHAR(100),
  `VxMsWrdCfgGrpObjLkpAttr` VARCHAR(100),
  `VxMsWrdCfgGrpObjLkpDesc` VARCHAR(100) NOT NULL,
  `VxMsWrdCfgGrpObjLkpType` INT,
  `VxMsWrdCfgGrpObjLkpLen` INT,
  `VxMsWrdCfgGrpObjLkpDec` INT,
  CONSTRAINT `PK_VxMsWordConfigGrpObjLkp` PRIMARY KEY (`VxMsWrdCfgGrpObjLkpObjId`, `VxMsWrdCfgGrpObjLkpDesc`),
  CONSTRAINT `FK_VxMsWordConfigGrpObjLkp_Obj` FOREIGN KEY (`VxMsWrdCfgGrpObjLkpObjId`) REFERENCES `VxMsWordConfigGrpObj` (`VxMsWordCfgGrpObjId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxMsWordConfigGrpObjRestr` (
  `VxMsWrdCfgGrpObjRstrId` INT NOT NULL,
  `VxMsWrdCfgGrpObjRstrObjId` INT,
  `VxMsWrdCfgGrpObjRstrAttr` VARCHAR(100),
  `VxMsWrdCfgGrpObjRstrOp` VARCHAR(20),
  `VxMsWrdCfgGrpObjRstrValId` INT,
  CONSTRAINT `PK_VxMsWordConfigGrpObjRestr` PRIMARY KEY (`VxMsWrdCfgGrpObjRstrId`),
  CONSTRAINT `FK_VxMsWordConfigGrpObjRestr_Obj` FOREIGN KEY (`VxMsWrdCfgGrpObjRstrObjId`) REFERENCES `VxMsWordConfigGrpObj` (`VxMsWordCfgGrpObjId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxHerkunftZuImportModul` (
  `VxHerkunftZuModulId` INT NOT NULL,
  `VxHerkunftZuModulHkId` INT NOT NULL,
  `VxHerkunftZuModulModId` INT NOT NULL,
  CONSTRAINT `PK_VxHerkunftZuImportModul` PRIMARY KEY (`VxHerkunftZuModulId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxImportTyp` (
  `VxImportTypId` INT NOT NULL,
  `VxImportTypBez` VARCHAR(50),
  `VxImportTypVermittler` INT,
  CONSTRAINT `PK_VxImportTyp` PRIMARY KEY (`VxImportTypId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxHerkunftZuImportModulZuImportTyp` (
  `VxHK2ImpMod2ImpTypId` INT NOT NULL,
  `VxHK2ImpMod2ImpTypHKModId` INT NOT NULL,
  `VxHK2ImpMod2ImpTypImpId` INT NOT NULL,
  CONSTRAINT `PK_VxHerkunftZuImportModulZuImportTyp` PRIMARY KEY (`VxHK2ImpMod2ImpTypId`),
  CONSTRAINT `FK_VxHK2ImpMod2ImpTyp_HKMod` FOREIGN KEY (`VxHK2ImpMod2ImpTypHKModId`) REFERENCES `VxHerkunftZuImportModul` (`VxHerkunftZuModulId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxVermittlerImport` (
  `VxVermittlerImportId` INT NOT NULL,
  `VxVermittlerImportImpId` INT NOT NULL,
  `VxVermittlerImportVermittler` VARCHAR(50),
  `VxVermittlerImportDatum` DATETIME,
  CONSTRAINT `PK_VxVermittlerImport` PRIMARY KEY (`VxVermittlerImportId`),
  CONSTRAINT `FK_VxVermittlerImport_ImpTyp` FOREIGN KEY (`VxVermittlerImportImpId`) REFERENCES `VxHerkunftZuImportModulZuImportTyp` (`VxHK2ImpMod2ImpTypId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxNFWaehrungen` (
  `VxNFWhrgId` VARCHAR(20) NOT NULL,
  `VxNFWhrgISO` VARCHAR(10),
  CONSTRAINT `PK_VxNFWaehrungen` PRIMARY KEY (`VxNFWhrgId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxNFKat2WPProps` (
  `VxNFKat2WPPropsNFKatId` VARCHAR(20) NOT NULL,
  `VxNFKat2WPPropWPArtId` INT,
  `VxNFKat2WPPropWPSwPId` INT,
  `VxNFKat2WPPropsWPRegId` INT,
  CONSTRAINT `PK_VxNFKat2WPProps` PRIMARY KEY (`VxNFKat2WPPropsNFKatId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxFAUArtZuNFDtMode` (
  `VxFAUArtZuNFMdMdId` VARCHAR(20) NOT NULL,
  `VxFAUArtZuNFMdUArtId` INT,
  CONSTRAINT `PK_VxFAUArtZuNFDtMode` PRIMARY KEY (`VxFAUArtZuNFMdMdId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `IX_VxKursUpdatePos_Def` ON `VxKursUpdatePos` (`VxKUPosDefId`);

CREATE INDEX `VxExportTmplParam_TmplId` ON `VxExportTmplParam` (`VxExportTmplParamTmplId`);

CREATE INDEX `VxPersBeteiligungDok_PersId` ON `VxPersBeteiligungDok` (`VxPersBetDokPersId`);

CREATE INDEX `VxPersBeteiligungDok_Bet` ON `VxPersBeteiligungDok` (`VxPersBetDokBetTyp`, `VxPersBetDokBetId`);

CREATE INDEX `VxPersBeteiligungDokDatei_DokId` ON `VxPersBeteiligungDokDatei` (`VxPersBetDokDateiDokId`);

CREATE INDEX `IX_VxMsWordConfigGrpObj_Tree` ON `VxMsWordConfigGrpObj` (`VxMsWordCfgGrpObjTreeId`);

CREATE INDEX `IX_VxMsWordConfigGrpObjVal_Obj` ON `VxMsWordConfigGrpObjVal` (`VxMsWrdCfgGrpObjValObjId`);

CREATE INDEX `IX_VxMsWordConfigGrpObjRestr_Obj` ON `VxMsWordConfigGrpObjRestr` (`VxMsWrdCfgGrpObjRstrObjId`);

CREATE INDEX `VxHerkunftZuImportModul_HkMod` ON `VxHerkunftZuImportModul` (`VxHerkunftZuModulHkId`, `VxHerkunftZuModulModId`);

CREATE INDEX `VxHK2ImpMod2ImpTyp_HKMod` ON `VxHerkunftZuImportModulZuImportTyp` (`VxHK2ImpMod2ImpTypHKModId`);

CREATE INDEX `VxVermittlerImport_ImpVermittler` ON `VxVermittlerImport` (`VxVermittlerImportImpId`, `VxVermittlerImportVermittler`);

CREATE OR REPLACE SQL SECURITY INVOKER VIEW `VxMsWordHeute` (`VxMsWordHeuteDatum`) AS
SELECT CURDATE() AS VxMsWordHeuteDatum;
