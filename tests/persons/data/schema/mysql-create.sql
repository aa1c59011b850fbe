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

CREATE TABLE `VxAdrTyp` (
  `VxAdrTypId` INT NOT NULL,
  `VxAdrTypBez` VARCHAR(50),
  CONSTRAINT `PK_VxAdrTyp` PRIMARY KEY (`VxAdrTypId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxKommTyp` (
  `VxKommTypId` INT NOT NULL,
  `VxKommTypBez` VARCHAR(50),
  CONSTRAINT `PK_VxKommTyp` PRIMARY KEY (`VxKommTypId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxLand` (
  `VxLandId` INT NOT NULL,
  `VxLandBez` VARCHAR(50),
  CONSTRAINT `PK_VxLand` PRIMARY KEY (`VxLandId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersPrio` (
  `VxPersPrioId` INT NOT NULL,
  `VxPersPrioBez` VARCHAR(50),
  CONSTRAINT `PK_VxPersPrio` PRIMARY KEY (`VxPersPrioId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersonTyp` (
  `VxPersTypId` INT NOT NULL,
  `VxPersTypBez` VARCHAR(50),
  CONSTRAINT `PK_VxPersonTyp` PRIMARY KEY (`VxPersTypId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxAnrede` (
  `VxAnredeId` INT NOT NULL,
  `VxAnredeBez` VARCHAR(50),
  CONSTRAINT `PK_VxAnrede` PRIMARY KEY (`VxAnredeId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxTitel` (
  `VxTitelId` INT NOT NULL,
  `VxTitelBez` VARCHAR(50),
  CONSTRAINT `PK_VxTitel` PRIMARY KEY (`VxTitelId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersFamStand` (
  `VxPersFamStandId` INT NOT NULL,
  `VxPersFamStandBez` VARCHAR(50),
  CONSTRAINT `PK_VxPersFamStand` PRIMARY KEY (`VxPersFamStandId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersGueterstand` (
  `VxPersGueterstandId` INT NOT NULL,
  `VxPersGueterstandBez` VARCHAR(50),
  CONSTRAINT `PK_VxPersGueterstand` PRIMARY KEY (`VxPersGueterstandId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersQuelle` (
  `VxPersQuelleId` INT NOT NULL,
  `VxPersQuelleBez` VARCHAR(50),
  CONSTRAINT `PK_VxPersQuelle` PRIMARY KEY (`VxPersQuelleId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxNotizart` (
  `VxNotizartId` INT NOT NULL,
  `VxNotizartBez` VARCHAR(50),
  CONSTRAINT `PK_VxNotizart` PRIMARY KEY (`VxNotizartId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxAusweisArt` (
  `VxAusweisArtId` INT NOT NULL,
  `VxAusweisArtBez` VARCHAR(50),
  CONSTRAINT `PK_VxAusweisArt` PRIMARY KEY (`VxAusweisArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxBezTyp` (
  `VxBezTypId` INT NOT NULL,
  `VxBezTypBez` VARCHAR(50),
  CONSTRAINT `PK_VxBezTyp` PRIMARY KEY (`VxBezTypId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPerson` (
  `VxPersonId` INT NOT NULL,
  `VxPersonTypId` INT,
  `VxPersonAnredeId` INT,
  `VxPersonTitelId` INT,
  `VxPersonName` VARCHAR(100),
  `VxPersonVorname` VARCHAR(100),
  `VxPersonGebName` VARCHAR(100),
  `VxPersonGebTag` DATE,
  `VxPersonGebOrt` VARCHAR(100),
  `VxPersonBeruf` VARCHAR(100),
  `VxPersonLandId` INT,
  `VxPersonFamStandId` INT,
  `VxPersonGueterstandId` INT,
  `VxPersonHochzeitstag` DATE,
  `VxPersonMitarbId` INT,
  `VxPersonPrioId` INT,
  `VxPersonQuelleId` INT,
  `VxPersonKdNummer` VARCHAR(50),
  `VxPersonErsterKontakt` DATE,
  `VxPersonLetzterKontakt` DATE,
  `VxPersonKorrespondenz` VARCHAR(255),
  `VxPersonMsWordConfigId` INT,
  `VxPersonAnsprache` INT NOT NULL DEFAULT 1,
  `VxPersonHobbies` VARCHAR(255),
  `VxPersonNotizen` LONGTEXT,
  `VxPersonInfoSonst` VARCHAR(255),
  `VxPersonFPIni` LONGTEXT,
  CONSTRAINT `PK_VxPerson` PRIMARY KEY (`VxPersonId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxBank` (
  `VxBankId` INT NOT NULL,
  `VxBankBLZ` VARCHAR(12),
  `VxBankBez` VARCHAR(100),
  `VxBankStrPostfach` VARCHAR(100),
  `VxBankPLZ` VARCHAR(10),
  `VxBankOrt` VARCHAR(100),
  `VxBankTel` VARCHAR(50),
  `VxBankFax` VARCHAR(50),
  CONSTRAINT `PK_VxBank` PRIMARY KEY (`VxBankId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxOrdMerkmale` (
  `VxOrdMrkmlId` INT NOT NULL,
  `VxOrdMrkmlBez` VARCHAR(100),
  CONSTRAINT `PK_VxOrdMerkmale` PRIMARY KEY (`VxOrdMrkmlId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxSonstTyp` (
  `VxSonstTypId` INT NOT NULL,
  `VxSonstTypBez` VARCHAR(100),
  `VxSonstTypSpalten` VARCHAR(1000),
  CONSTRAINT `PK_VxSonstTyp` PRIMARY KEY (`VxSonstTypId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersAdr` (
  `VxPersAdrId` INT NOT NULL,
  `VxPersAdrPersId` INT NOT NULL,
  `VxPersAdrTypId` INT,
  `VxPersAdrStrasse` VARCHAR(100),
  `VxPersAdrZusatz` VARCHAR(100),
  `VxPersAdrPLZ` VARCHAR(10),
  `VxPersAdrOrt` VARCHAR(100),
  `VxPersAdrLand` INT,
  `VxPersAdrStd` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_VxPersAdr` PRIMARY KEY (`VxPersAdrId`),
  CONSTRAINT `FK_VxPersAdr_VxPersAdrPersId` FOREIGN KEY (`VxPersAdrPersId`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersKomm` (
  `VxPersKommId` INT NOT NULL,
  `VxPersKommPersId` INT NOT NULL,
  `VxPersKommTypId` INT,
  `VxPersKommTelefon` VARCHAR(50),
  `VxPersKommTelefax` VARCHAR(50),
  `VxPersKommMobil` VARCHAR(50),
  `VxPersKommEMail` VARCHAR(100),
  `VxPersKommURL` VARCHAR(255),
  `VxPersKommStd` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_VxPersKomm` PRIMARY KEY (`VxPersKommId`),
  CONSTRAINT `FK_VxPersKomm_VxPersKommPersId` FOREIGN KEY (`VxPersKommPersId`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersOrdMrkml` (
  `VxPersOrdMrkmlId` INT NOT NULL,
  `VxPersOrdMrkmlPersId` INT NOT NULL,
  `VxPersOrdMrkmlOMId` INT NOT NULL,
  CONSTRAINT `PK_VxPersOrdMrkml` PRIMARY KEY (`VxPersOrdMrkmlId`),
  CONSTRAINT `FK_VxPersOrdMrkml_VxPersOrdMrkmlPersId` FOREIGN KEY (`VxPersOrdMrkmlPersId`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersKto` (
  `VxPersKtoId` INT NOT NULL,
  `VxPersKtoPersId` INT NOT NULL,
  `VxPersKtoTypId` INT,
  `VxPersKtoBLZ` INT,
  `VxPersKtoNr` VARCHAR(50),
  `VxPersKtoEroeffnung` DATE,
  `VxPersKtoFremd` INT NOT NULL DEFAULT 0,
  `VxPersKtoIBAN` VARCHAR(34),
  `VxPersKtoBIC` VARCHAR(11),
  `VxPersKtoBmrkg` LONGTEXT,
  CONSTRAINT `PK_VxPersKto` PRIMARY KEY (`VxPersKtoId`),
  CONSTRAINT `FK_VxPersKto_VxPersKtoPersId` FOREIGN KEY (`VxPersKtoPersId`) REFERENCES `VxPerson` (`VxPersonId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersIdent` (
  `VxPersIdentId` INT NOT NULL,
  `VxPersIdentPersId` INT NOT NULL,
  `VxPersIdentArt` INT,
  `VxPersIdentNr` VARCHAR(50),
  `VxPersIdentAmt` VARCHAR(100),
  `VxPersIdentOrt` VARCHAR(100),
  `VxPersIdentDatum` DATE,
  `VxPersIdentGueltig` DATE,
  CONSTRAINT `PK_VxPersIdent` PRIMARY KEY (`VxPersIdentId`),
  CONSTRAINT `FK_VxPersIdent_VxPersIdentPersId` FOREIGN KEY (`VxPersIdentPersId`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersBez` (
  `VxPersBezId` INT NOT NULL,
  `VxPersBezPersId1` INT NOT NULL,
  `VxPersBezPersId2` INT NOT NULL,
  `VxPersBezTyp1` INT,
  `VxPersBezTyp2` INT,
  CONSTRAINT `PK_VxPersBez` PRIMARY KEY (`VxPersBezId`),
  CONSTRAINT `FK_VxPersBez_VxPersBezPersId1` FOREIGN KEY (`VxPersBezPersId1`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersBez_VxPersBezPersId2` FOREIGN KEY (`VxPersBezPersId2`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersNotiz` (
  `VxPersNotizId` INT NOT NULL,
  `VxPersNotizPersId` INT NOT NULL,
  `VxPersNotizArt` INT,
  `VxPersNotizBetreff` VARCHAR(255),
  `VxPersNotizText` LONGTEXT,
  `VxPersNotizDatum` DATETIME,
  CONSTRAINT `PK_VxPersNotiz` PRIMARY KEY (`VxPersNotizId`),
  CONSTRAINT `FK_VxPersNotiz_VxPersNotizPersId` FOREIGN KEY (`VxPersNotizPersId`) REFERENCES `VxPerson` (`VxPersonId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersNotizAnhang` (
  `VxPersNotizAnhangId` INT NOT NULL,
  `VxPersNotizAnhangNotizId` INT NOT NULL,
  `VxPersNotizAnhangIstDatei` INT NOT NULL DEFAULT 1,
  `VxPersNotizAnhangPfad` VARCHAR(1000),
  `VxPersNotizAnhangDaten` LONGBLOB,
  CONSTRAINT `PK_VxPersNotizAnhang` PRIMARY KEY (`VxPersNotizAnhangId`),
  CONSTRAINT `FK_VxPersNotizAnhang_Notiz` FOREIGN KEY (`VxPersNotizAnhangNotizId`) REFERENCES `VxPersNotiz` (`VxPersNotizId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersNotizAnhangTemp` (
  `VxPersNotizAnhangTempId` INT NOT NULL,
  `VxPersNotizAnhangTempPfad` VARCHAR(1000),
  `VxPersNotizAnhangTempComp` VARCHAR(255),
  CONSTRAINT `PK_VxPersNotizAnhangTemp` PRIMARY KEY (`VxPersNotizAnhangTempId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersSonst` (
  `VxPersSonstId` INT NOT NULL,
  `VxPersSonstPersId` INT NOT NULL,
  `VxPersSonstTypId` INT,
  `VxPersSonstDaten` LONGTEXT,
  CONSTRAINT `PK_VxPersSonst` PRIMARY KEY (`VxPersSonstId`),
  CONSTRAINT `FK_VxPersSonst_VxPersSonstPersId` FOREIGN KEY (`VxPersSonstPersId`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxPerson_Name` ON `VxPerson` (`VxPersonName`, `VxPersonVorname`);

CREATE INDEX `VxPerson_MitarbId` ON `VxPerson` (`VxPersonMitarbId`);

CREATE INDEX `VxPerson_KdNummer` ON `VxPerson` (`VxPersonKdNummer`);

CREATE INDEX `VxBank_VxBankBLZ` ON `VxBank` (`VxBankBLZ`);

CREATE INDEX `VxPersAdr_PersId` ON `VxPersAdr` (`VxPersAdrPersId`);

CREATE INDEX `VxPersKomm_PersId` ON `VxPersKomm` (`VxPersKommPersId`);

CREATE INDEX `VxPersOrdMrkml_PersId` ON `VxPersOrdMrkml` (`VxPersOrdMrkmlPersId`, `VxPersOrdMrkmlOMId`);

CREATE INDEX `VxPersKto_PersId` ON `VxPersKto` (`VxPersKtoPersId`, `VxPersKtoTypId`);

CREATE INDEX `VxPersIdent_PersId` ON `VxPersIdent` (`VxPersIdentPersId`);

CREATE INDEX `VxPersBez_PersId1` ON `VxPersBez` (`VxPersBezPersId1`, `VxPersBezTyp2`);

CREATE INDEX `VxPersBez_PersId2` ON `VxPersBez` (`VxPersBezPersId2`, `VxPersBezTyp1`);

CREATE INDEX `VxPersNotiz_PersId` ON `VxPersNotiz` (`VxPersNotizPersId`, `VxPersNotizBetreff`);

CREATE INDEX `VxPersNotiz_Datum` ON `VxPersNotiz` (`VxPersNotizPersId`, `VxPersNotizDatum`);

CREATE INDEX `VxPersNotizAnhang_NotizId` ON `VxPersNotizAnhang` (`VxPersNotizAnhangNotizId`);

CREATE INDEX `VxPersNotizAnhangTemp_Comp` ON `VxPersNotizAnhangTemp` (`VxPersNotizAnhangTempComp`);

CREATE INDEX `VxPersSonst_PersId` ON `VxPersSonst` (`VxPersSonstPersId`);

CREATE OR REPLACE SQL SECURITY INVOKER VIEW `VxVwPersRentendaten` (`VxPersonId`, `VxPersRenteneintritt`, `VxPersRentenende`) AS
SELECT VxPersonId, DATE_ADD(DATE_SUB(VxPersonGebTag, INTERVAL DAYOFMONTH(VxPersonGebTag) - 1 DAY), INTERVAL (CASE WHEN YEAR(VxPersonGebTag) <= 1946 THEN 780 WHEN YEAR(VxPersonGebTag) <= 1958 THEN 780 + (YEAR(VxPersonGebTag) - 1946) WHEN YEAR(VxPersonGebTag) <= 1963 THEN 792 + 2 * (YEAR(VxPersonGebTag) - 1958) ELSE 804 END + CASE WHEN DAYOFMONTH(VxPersonGebTag) > 1 THEN 1 ELSE 0 END) MONTH), DATE_ADD(DATE_SUB(VxPersonGebTag, INTERVAL DAYOFMONTH(VxPersonGebTag) - 1 DAY), INTERVAL ((CASE WHEN YEAR(VxPersonGebTag) <= 1946 THEN 780 WHEN YEAR(VxPersonGebTag) <= 1958 THEN 780 + (YEAR(VxPersonGebTag) - 1946) WHEN YEAR(VxPersonGebTag) <= 1963 THEN 792 + 2 * (YEAR(VxPersonGebTag) - 1958) ELSE 804 END + CASE WHEN DAYOFMONTH(VxPersonGebTag) > 1 THEN 1 ELSE 0 END) + 240) MONTH) FROM VxPerson;

CREATE TABLE `VxWVLArt` (
  `VxWVLArtId` INT NOT NULL,
  `VxWVLArtBez` VARCHAR(50),
  CONSTRAINT `PK_VxWVLArt` PRIMARY KEY (`VxWVLArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxBenutzerWVL` (
  `VxBenutzerWVLId` INT NOT NULL,
  `VxBenutzerWVLDatumVon` DATE NOT NULL,
  `VxBenutzerWVLDatumBis` DATE,
  `VxBenutzerWVLIntervallId` INT,
  `VxBenutzerWVLPersId` INT,
  `VxBenutzerWVLUserId` INT,
  `VxBenutzerWVLPrioId` INT,
  `VxBenutzerWVLArtId` INT,
  `VxBenutzerWVLBetreff` VARCHAR(255),
  `VxBenutzerWVLText` LONGTEXT,
  `VxBenutzerWVLBetTyp` INT,
  `VxBenutzerWVLBetId` INT,
  CONSTRAINT `PK_VxBenutzerWVL` PRIMARY KEY (`VxBenutzerWVLId`),
  CONSTRAINT `FK_VxBenutzerWVL_Person` FOREIGN KEY (`VxBenutzerWVLPersId`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxBenutzerWVLErl` (
  `VxBenutzerWVLErlId` INT NOT NULL,
  `VxBenutzerWVLErlWVLId` INT NOT NULL,
  `VxBenutzerWVLErlDatum` DATE NOT NULL,
  CONSTRAINT `PK_VxBenutzerWVLErl` PRIMARY KEY (`VxBenutzerWVLErlId`),
  CONSTRAINT `FK_VxBenutzerWVLErl_WVL` FOREIGN KEY (`VxBenutzerWVLErlWVLId`) REFERENCES `VxBenutzerWVL` (`VxBenutzerWVLId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxBenutzerWVL_DatumVon` ON `VxBenutzerWVL` (`VxBenutzerWVLDatumVon`);

CREATE INDEX `VxBenutzerWVL_PersId` ON `VxBenutzerWVL` (`VxBenutzerWVLPersId`);

CREATE INDEX `VxBenutzerWVL_UserId` ON `VxBenutzerWVL` (`VxBenutzerWVLUserId`);

CREATE INDEX `VxBenutzerWVL_Bet` ON `VxBenutzerWVL` (`VxBenutzerWVLBetTyp`, `VxBenutzerWVLBetId`);

CREATE INDEX `VxBenutzerWVLErl_WVLId` ON `VxBenutzerWVLErl` (`VxBenutzerWVLErlWVLId`, `VxBenutzerWVLErlDatum`);

CREATE TABLE `VxEStVeranlagung` (
  `VxEStVeranlagungId` INT NOT NULL,
  `VxEStVeranlagungJahr` INT NOT NULL,
  `VxEStVeranlagungTmplId` INT,
  `VxEStVeranlagungAnzKinder` DECIMAL(9,2),
  `VxEStVeranlagungVPGekuerzt` INT NOT NULL DEFAULT 0,
  `VxEStVeranlagungAutoBerech` INT NOT NULL DEFAULT 1,
  `VxEStVeranlagungGeaendert` INT NOT NULL DEFAULT 0,
  `VxEStVeranlagungSteuer` DECIMAL(19,4),
  `VxEStVeranlagungSoli` DECIMAL(19,4),
  `VxEStVeranlagungDS` DECIMAL(9,4),
  `VxEStVeranlagungGS` DECIMAL(9,4),
  `VxEStVeranlagungKapPersSatz` INT NOT NULL DEFAULT 0,
  `VxEStVeranlagungKinderFB` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_VxEStVeranlagung` PRIMARY KEY (`VxEStVeranlagungId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersEStVeranlagung` (
  `VxPersEStVeranlId` INT NOT NULL,
  `VxPersEStVeranlVeranlId` INT NOT NULL,
  `VxPersEStVeranlPersId` INT NOT NULL,
  CONSTRAINT `PK_VxPersEStVeranlagung` PRIMARY KEY (`VxPersEStVeranlId`),
  CONSTRAINT `FK_VxPersEStVeranlagung_Veranl` FOREIGN KEY (`VxPersEStVeranlVeranlId`) REFERENCES `VxEStVeranlagung` (`VxEStVeranlagungId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersEStVeranlagung_Person` FOREIGN KEY (`VxPersEStVeranlPersId`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxEStVeranlagung_Jahr` ON `VxEStVeranlagung` (`VxEStVeranlagungJahr`);

CREATE INDEX `VxPersEStVeranlagung_PersId` ON `VxPersEStVeranlagung` (`VxPersEStVeranlPersId`, `VxPersEStVeranlVeranlId`);

CREATE INDEX `VxPersEStVeranlagung_VeranlId` ON `VxPersEStVeranlagung` (`VxPersEStVeranlVeranlId`);
