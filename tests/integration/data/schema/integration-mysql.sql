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

CREATE INDEX `VxPersBeteiligungDok_PersId` ON `VxPersBeteiligungDok` (`VxPersBetDokPersId`);

CREATE INDEX `VxPersBeteiligungDok_Bet` ON `VxPersBeteiligungDok` (`VxPersBetDokBetTyp`, `VxPersBetDokBetId`);

CREATE INDEX `VxPersBeteiligungDokDatei_DokId` ON `VxPersBeteiligungDokDatei` (`VxPersBetDokDateiDokId`);
