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

CREATE INDEX `VxExportTmplParam_TmplId` ON `VxExportTmplParam` (`VxExportTmplParamTmplId`);
