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

CREATE INDEX `IX_VxMsWordConfigGrpObj_Tree` ON `VxMsWordConfigGrpObj` (`VxMsWordCfgGrpObjTreeId`);

CREATE INDEX `IX_VxMsWordConfigGrpObjVal_Obj` ON `VxMsWordConfigGrpObjVal` (`VxMsWrdCfgGrpObjValObjId`);

CREATE INDEX `IX_VxMsWordConfigGrpObjRestr_Obj` ON `VxMsWordConfigGrpObjRestr` (`VxMsWrdCfgGrpObjRstrObjId`);
