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
  CONSTRAINT `PK_VxPersAdr` PRIMARY KEY (`VxPersAdrId`)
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
  CONSTRAINT `PK_VxPersKomm` PRIMARY KEY (`VxPersKommId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersOrdMrkml` (
  `VxPersOrdMrkmlId` INT NOT NULL,
  `VxPersOrdMrkmlPersId` INT NOT NULL,
  `VxPersOrdMrkmlOMId` INT NOT NULL,
  CONSTRAINT `PK_VxPersOrdMrkml` PRIMARY KEY (`VxPersOrdMrkmlId`)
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
  CONSTRAINT `PK_VxPersKto` PRIMARY KEY (`VxPersKtoId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersSonst` (
  `VxPersSonstId` INT NOT NULL,
  `VxPersSonstPersId` INT NOT NULL,
  `VxPersSonstTypId` INT,
  `VxPersSonstDaten` LONGTEXT,
  CONSTRAINT `PK_VxPersSonst` PRIMARY KEY (`VxPersSonstId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxBank_VxBankBLZ` ON `VxBank` (`VxBankBLZ`);

CREATE INDEX `VxPersAdr_PersId` ON `VxPersAdr` (`VxPersAdrPersId`);

CREATE INDEX `VxPersKomm_PersId` ON `VxPersKomm` (`VxPersKommPersId`);

CREATE INDEX `VxPersOrdMrkml_PersId` ON `VxPersOrdMrkml` (`VxPersOrdMrkmlPersId`, `VxPersOrdMrkmlOMId`);

CREATE INDEX `VxPersKto_PersId` ON `VxPersKto` (`VxPersKtoPersId`, `VxPersKtoTypId`);

CREATE INDEX `VxPersSonst_PersId` ON `VxPersSonst` (`VxPersSonstPersId`);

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
  CONSTRAINT `PK_VxBenutzerWVL` PRIMARY KEY (`VxBenutzerWVLId`)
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

CREATE INDEX `VxBenutzerWVLErl_WVLId` ON `VxBenutzerWVLErl` (`VxBenutzerWVLErlWVLId`, `VxBenutzerWVLErlDatum`);
