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
