CREATE TABLE `VxParam` (
  `VxParamId` INT NOT NULL,
  `VxParamName` VARCHAR(50) NOT NULL,
  `VxParamBez` VARCHAR(255),
  `VxParamTyp` INT,
  `VxParamWert` VARCHAR(255),
  `VxParamMitarbId` INT,
  `VxParamGruppe` INT,
  `VxParamCanModify` INT,
  `VxParamLkpObj` VARCHAR(50),
  `VxParamLkpAttr` VARCHAR(50),
  `VxParamLkpRslt` VARCHAR(50),
  CONSTRAINT `PK_VxParam` PRIMARY KEY (`VxParamId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxParam_VxParamName` ON `VxParam` (`VxParamName`);

CREATE TABLE `VxWhrg` (
  `VxWhrgId` INT NOT NULL,
  `VxWhrgKuerzel` VARCHAR(10) NOT NULL,
  `VxWhrgZeichen` VARCHAR(10),
  `VxWhrgBez` VARCHAR(50),
  `VxWhrgAnzEinheiten` INT,
  CONSTRAINT `PK_VxWhrg` PRIMARY KEY (`VxWhrgId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxWhrgKurs` (
  `VxWhrgKursId` INT NOT NULL,
  `VxWhrgKursWhrgId` INT NOT NULL,
  `VxWhrgKursDatum` DATE NOT NULL,
  `VxWhrgKursInIndex` DOUBLE,
  CONSTRAINT `PK_VxWhrgKurs` PRIMARY KEY (`VxWhrgKursId`),
  CONSTRAINT `FK_VxWhrgKurs_VxWhrg` FOREIGN KEY (`VxWhrgKursWhrgId`) REFERENCES `VxWhrg` (`VxWhrgId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxWhrg_VxWhrgKuerzel` ON `VxWhrg` (`VxWhrgKuerzel`);

CREATE INDEX `VxWhrgKurs_WhrgDatum` ON `VxWhrgKurs` (`VxWhrgKursWhrgId`, `VxWhrgKursDatum`, `VxWhrgKursId`);

CREATE TABLE `VxIntervall` (
  `VxIntervallId` INT NOT NULL,
  `VxIntervallBez` VARCHAR(50),
  `VxIntervallAnzMon` INT,
  CONSTRAINT `PK_VxIntervall` PRIMARY KEY (`VxIntervallId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxBeteiligungsArtGrp` (
  `VxBetTypGrpId` INT NOT NULL,
  `VxBetTypGrpBez` VARCHAR(50),
  CONSTRAINT `PK_VxBeteiligungsArtGrp` PRIMARY KEY (`VxBetTypGrpId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxBeteiligungsArt` (
  `VxBetTypId` INT NOT NULL,
  `VxBetTypBez` VARCHAR(50),
  `VxBetTypGrpId` INT,
  `VxBetTypClsName` VARCHAR(50),
  `VxBetTypFormCls` VARCHAR(50),
  CONSTRAINT `PK_VxBeteiligungsArt` PRIMARY KEY (`VxBetTypId`),
  CONSTRAINT `FK_VxBeteiligungsArt_Grp` FOREIGN KEY (`VxBetTypGrpId`) REFERENCES `VxBeteiligungsArtGrp` (`VxBetTypGrpId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxRisikoklasse` (
  `VxRisikoklasseId` INT NOT NULL,
  `VxRisikoklasseBez` VARCHAR(50),
  CONSTRAINT `PK_VxRisikoklasse` PRIMARY KEY (`VxRisikoklasseId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxEASonstArt` (
  `VxEASonstArtId` INT NOT NULL,
  `VxEASonstArtBez` VARCHAR(50),
  CONSTRAINT `PK_VxEASonstArt` PRIMARY KEY (`VxEASonstArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxEASonstGruppe` (
  `VxEASonstGrpId` INT NOT NULL,
  `VxEASonstGrpBez` VARCHAR(50),
  `VxEASonstGrpArt` INT NOT NULL,
  `VxEASonstGrpEingNetto` INT NOT NULL DEFAULT 0,
  `VxEASonstGrpBUHV` INT NOT NULL DEFAULT 0,
  `VxEASonstGrpBenutzer` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_VxEASonstGruppe` PRIMARY KEY (`VxEASonstGrpId`),
  CONSTRAINT `FK_VxEASonstGruppe_Art` FOREIGN KEY (`VxEASonstGrpArt`) REFERENCES `VxEASonstArt` (`VxEASonstArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxKursUpdateWert` (
  `VxKUWertId` INT NOT NULL,
  `VxKUWertKurzbez` VARCHAR(10) NOT NULL,
  `VxKUWertBez` VARCHAR(50),
  CONSTRAINT `PK_VxKursUpdateWert` PRIMARY KEY (`VxKUWertId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxFremdschluessel` (
  `VxFsId` INT NOT NULL,
  `VxFsHKId` INT NOT NULL,
  `VxFsTabelleName` VARCHAR(50) NOT NULL,
  `VxFsTabelleId` INT NOT NULL,
  `VxFsFremdId` VARCHAR(100) NOT NULL,
  CONSTRAINT `PK_VxFremdschluessel` PRIMARY KEY (`VxFsId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE UNIQUE INDEX `VxFremdschluessel_Lokal` ON `VxFremdschluessel` (`VxFsTabelleName`, `VxFsHKId`, `VxFsTabelleId`);

CREATE INDEX `VxFremdschluessel_Fremd` ON `VxFremdschluessel` (`VxFsTabelleName`, `VxFsHKId`, `VxFsFremdId`);
