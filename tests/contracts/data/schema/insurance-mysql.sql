CREATE TABLE `BsValueUnit` (
  `BsValueUnitId` INT NOT NULL,
  `BsValueUnitDesc` VARCHAR(50),
  `BsValueUnitShortDesc` VARCHAR(20),
  CONSTRAINT `PK_BsValueUnit` PRIMARY KEY (`BsValueUnitId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxVersRisikoKategorie` (
  `VxVersRisikoKatId` INT NOT NULL,
  `VxVersRisikoKatBez` VARCHAR(50),
  CONSTRAINT `PK_VxVersRisikoKategorie` PRIMARY KEY (`VxVersRisikoKatId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxVersGesellschaft` (
  `VxVersGesId` INT NOT NULL,
  `VxVersGesBez` VARCHAR(100),
  `VxVersGesStrasse` VARCHAR(100),
  `VxVersGesPLZ` VARCHAR(10),
  `VxVersGesOrt` VARCHAR(100),
  `VxVersGesTel` VARCHAR(50),
  `VxVersGesFax` VARCHAR(50),
  `VxVersGesAnsprechpartner` VARCHAR(100),
  `VxVersGesSonstiges` LONGTEXT,
  CONSTRAINT `PK_VxVersGesellschaft` PRIMARY KEY (`VxVersGesId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxVersGesZuBetProvArt` (
  `VxVersGesZuBetProvArtId` INT NOT NULL,
  `VxVersGesZuBetProvArtGesId` INT NOT NULL,
  `VxVersGesZuBetProvArtProvArtId` INT,
  `VxVersGesZuBetProvArtSatz` DECIMAL(9,4),
  CONSTRAINT `PK_VxVersGesZuBetProvArt` PRIMARY KEY (`VxVersGesZuBetProvArtId`),
  CONSTRAINT `FK_VxVersGesZuBetProvArt_Ges` FOREIGN KEY (`VxVersGesZuBetProvArtGesId`) REFERENCES `VxVersGesellschaft` (`VxVersGesId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxVersGesZuBetProvArt_ProvArt` FOREIGN KEY (`VxVersGesZuBetProvArtProvArtId`) REFERENCES `VxBeteiligungProvArt` (`VxBetProvArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxVersArt` (
  `VxVersArtId` INT NOT NULL,
  `VxVersArtBez` VARCHAR(100),
  `VxVersArtKapitalgedeckt` INT NOT NULL DEFAULT 0,
  `VxVersArtZusatz` VARCHAR(255),
  CONSTRAINT `PK_VxVersArt` PRIMARY KEY (`VxVersArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxVersRisiko` (
  `VxVersRisikoId` INT NOT NULL,
  `VxVersRisikoBez` VARCHAR(50),
  `VxVersRisikoKatId` INT,
  `VxVersRisikoEinheitStd` INT,
  `VxVersRisikoIntervallId` INT,
  `VxVersRisikoBenutzer` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_VxVersRisiko` PRIMARY KEY (`VxVersRisikoId`),
  CONSTRAINT `FK_VxVersRisiko_Kat` FOREIGN KEY (`VxVersRisikoKatId`) REFERENCES `VxVersRisikoKategorie` (`VxVersRisikoKatId`),
  CONSTRAINT `FK_VxVersRisiko_Einheit` FOREIGN KEY (`VxVersRisikoEinheitStd`) REFERENCES `BsValueUnit` (`BsValueUnitId`),
  CONSTRAINT `FK_VxVersRisiko_Intervall` FOREIGN KEY (`VxVersRisikoIntervallId`) REFERENCES `VxIntervall` (`VxIntervallId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxVersArtZuVersRisiko` (
  `VxVersArtZuVersRisikoId` INT NOT NULL,
  `VxVersArtZuVersRisikoArtId` INT NOT NULL,
  `VxVersArtZuVersRisikoRisikoId` INT NOT NULL,
  `VxVersArtZuVersRisikoPflicht` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_VxVersArtZuVersRisiko` PRIMARY KEY (`VxVersArtZuVersRisikoId`),
  CONSTRAINT `FK_VxVersArtZuVersRisiko_Art` FOREIGN KEY (`VxVersArtZuVersRisikoArtId`) REFERENCES `VxVersArt` (`VxVersArtId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxVersArtZuVersRisiko_Risiko` FOREIGN KEY (`VxVersArtZuVersRisikoRisikoId`) REFERENCES `VxVersRisiko` (`VxVersRisikoId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersVersicherung` (
  `VxPersVersId` INT NOT NULL,
  `VxPersVersPersId` INT NOT NULL,
  `VxPersVersPersIdBerechtigt` INT,
  `VxPersVersGesId` INT,
  `VxPersVersArtId` INT,
  `VxPersVersWhrgId` INT,
  `VxPersVersNr` VARCHAR(50),
  `VxPersVersTarif` VARCHAR(100),
  `VxPersVersBeginn` DATE,
  `VxPersVersEnde` DATE,
  `VxPersVersSumme` DECIMAL(19,2),
  `VxPersVersRisikoklasse` INT,
  `VxPersVersFremdvertrag` INT NOT NULL DEFAULT 0,
  `VxPersVersBmrkg` LONGTEXT,
  `VxPersVersBeitrag` DECIMAL(19,2),
  `VxPersVersBeitragSpar` DECIMAL(19,2),
  `VxPersVersBeitragDyn` DECIMAL(9,4),
  `VxPersVersBeitragSparDyn` DECIMAL(9,4),
  `VxPersVersBeitragIntervall` INT,
  `VxPersVersBeitragBis` DATE,
  `VxPersVersBeitragNetto` DECIMAL(19,2),
  `VxPersVersBeitragBrutto` DECIMAL(19,2),
  `VxPersVersBeitragStl` DECIMAL(9,4),
  `VxPersVersEstPosBeitrag` INT,
  `VxPersVersRentenvertrag` INT NOT NULL DEFAULT 0,
  `VxPersVersSteuerPausch` INT NOT NULL DEFAULT 0,
  `VxPersVersSteuerPauschSatz` DECIMAL(9,4),
  `VxPersVersZusatz` LONGTEXT,
  CONSTRAINT `PK_VxPersVersicherung` PRIMARY KEY (`VxPersVersId`),
  CONSTRAINT `FK_VxPersVersicherung_Person` FOREIGN KEY (`VxPersVersPersId`) REFERENCES `VxPerson` (`VxPersonId`),
  CONSTRAINT `FK_VxPersVersicherung_Berechtigt` FOREIGN KEY (`VxPersVersPersIdBerechtigt`) REFERENCES `VxPerson` (`VxPersonId`),
  CONSTRAINT `FK_VxPersVersicherung_Ges` FOREIGN KEY (`VxPersVersGesId`) REFERENCES `VxVersGesellschaft` (`VxVersGesId`),
  CONSTRAINT `FK_VxPersVersicherung_Art` FOREIGN KEY (`VxPersVersArtId`) REFERENCES `VxVersArt` (`VxVersArtId`),
  CONSTRAINT `FK_VxPersVersicherung_Whrg` FOREIGN KEY (`VxPersVersWhrgId`) REFERENCES `VxWhrg` (`VxWhrgId`),
  CONSTRAINT `FK_VxPersVersicherung_Intervall` FOREIGN KEY (`VxPersVersBeitragIntervall`) REFERENCES `VxIntervall` (`VxIntervallId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersVersicherungAusz` (
  `VxPersVersAuszId` INT NOT NULL,
  `VxPersVersAuszVersId` INT NOT NULL,
  `VxPersVersAuszDatum` DATE,
  `VxPersVersAuszBetrag` DECIMAL(19,2),
  `VxPersVersAuszStl` DECIMAL(19,2),
  `VxPersVersAuszSteuerfrei` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_VxPersVersicherungAusz` PRIMARY KEY (`VxPersVersAuszId`),
  CONSTRAINT `FK_VxPersVersicherungAusz_Vers` FOREIGN KEY (`VxPersVersAuszVersId`) REFERENCES `VxPersVersicherung` (`VxPersVersId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersVersicherungRKW` (
  `VxPersVersRKWId` INT NOT NULL,
  `VxPersVersRKWVersId` INT NOT NULL,
  `VxPersVersRKWDatum` DATE,
  `VxPersVersRKWWertSoll` DECIMAL(19,2),
  `VxPersVersRKWWertIst` DECIMAL(19,2),
  CONSTRAINT `PK_VxPersVersicherungRKW` PRIMARY KEY (`VxPersVersRKWId`),
  CONSTRAINT `FK_VxPersVersicherungRKW_Vers` FOREIGN KEY (`VxPersVersRKWVersId`) REFERENCES `VxPersVersicherung` (`VxPersVersId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersVersicherungRisiko` (
  `VxPersVersRisikoId` INT NOT NULL,
  `VxPersVersRisikoPersVersId` INT NOT NULL,
  `VxPersVersRisikoArtZuRisikoId` INT,
  `VxPersVersRisikoAbgesichert` INT NOT NULL DEFAULT 0,
  `VxPersVersRisikoGesamt` INT NOT NULL DEFAULT 0,
  `VxPersVersRisikoBetrag` DECIMAL(19,4),
  `VxPersVersRisikoEinheit` INT,
  `VxPersVersRisikoVeraenderung` DECIMAL(19,4),
  `VxPersVersRisikoEinheitVeraend` INT,
  `VxPersVersRisikoSB` DECIMAL(19,2),
  CONSTRAINT `PK_VxPersVersicherungRisiko` PRIMARY KEY (`VxPersVersRisikoId`),
  CONSTRAINT `FK_VxPersVersicherungRisiko_Vers` FOREIGN KEY (`VxPersVersRisikoPersVersId`) REFERENCES `VxPersVersicherung` (`VxPersVersId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersVersicherungRisiko_ArtRisiko` FOREIGN KEY (`VxPersVersRisikoArtZuRisikoId`) REFERENCES `VxVersArtZuVersRisiko` (`VxVersArtZuVersRisikoId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersVersicherungRisiko_Einheit` FOREIGN KEY (`VxPersVersRisikoEinheit`) REFERENCES `BsValueUnit` (`BsValueUnitId`),
  CONSTRAINT `FK_VxPersVersicherungRisiko_EinheitVeraend` FOREIGN KEY (`VxPersVersRisikoEinheitVeraend`) REFERENCES `BsValueUnit` (`BsValueUnitId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersVersZuPersKredit` (
  `VxPersVersZuPersKrId` INT NOT NULL,
  `VxPersVersZuPersKrVersId` INT NOT NULL,
  `VxPersVersZuPersKrKrId` INT NOT NULL,
  CONSTRAINT `PK_VxPersVersZuPersKredit` PRIMARY KEY (`VxPersVersZuPersKrId`),
  CONSTRAINT `FK_VxPersVersZuPersKredit_Vers` FOREIGN KEY (`VxPersVersZuPersKrVersId`) REFERENCES `VxPersVersicherung` (`VxPersVersId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersVersZuPersKredit_Kredit` FOREIGN KEY (`VxPersVersZuPersKrKrId`) REFERENCES `VxPersKredit` (`VxPersKreditId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxVersGesZuBetProvArt_GesId` ON `VxVersGesZuBetProvArt` (`VxVersGesZuBetProvArtGesId`, `VxVersGesZuBetProvArtId`);

CREATE INDEX `VxVersArtZuVersRisiko_ArtId` ON `VxVersArtZuVersRisiko` (`VxVersArtZuVersRisikoArtId`, `VxVersArtZuVersRisikoId`);

CREATE INDEX `VxPersVersicherung_PersId` ON `VxPersVersicherung` (`VxPersVersPersId`);

CREATE INDEX `VxPersVersicherung_Berechtigt` ON `VxPersVersicherung` (`VxPersVersPersIdBerechtigt`);

CREATE INDEX `VxPersVersicherungAusz_VersId` ON `VxPersVersicherungAusz` (`VxPersVersAuszVersId`, `VxPersVersAuszDatum`);

CREATE INDEX `VxPersVersicherungRKW_VersId` ON `VxPersVersicherungRKW` (`VxPersVersRKWVersId`, `VxPersVersRKWDatum`, `VxPersVersRKWId`);

CREATE INDEX `VxPersVersicherungRisiko_VersId` ON `VxPersVersicherungRisiko` (`VxPersVersRisikoPersVersId`);

CREATE INDEX `VxPersVersicherungRisiko_ArtRisiko` ON `VxPersVersicherungRisiko` (`VxPersVersRisikoArtZuRisikoId`);

CREATE INDEX `VxPersVersZuPersKredit_VersId` ON `VxPersVersZuPersKredit` (`VxPersVersZuPersKrVersId`);

CREATE INDEX `VxPersVersZuPersKredit_KrId` ON `VxPersVersZuPersKredit` (`VxPersVersZuPersKrKrId`);

CREATE OR REPLACE SQL SECURITY INVOKER VIEW `VxVwAktuellerPersVersRKWIstStand` (`VxPersVersRKWVersId`, `VxPersVersRKWId`, `VxPersVersRKWDatum`, `VxPersVersRKWWertIst`) AS
SELECT r.VxPersVersRKWVersId, r.VxPersVersRKWId, r.VxPersVersRKWDatum, r.VxPersVersRKWWertIst
FROM VxPersVersicherungRKW r
WHERE r.VxPersVersRKWWertIst IS NOT NULL
AND ((r.VxPersVersRKWDatum <= CURDATE()
  AND NOT EXISTS (SELECT 1 FROM VxPersVersicherungRKW n
    WHERE n.VxPersVersRKWVersId = r.VxPersVersRKWVersId
    AND n.VxPersVersRKWWertIst IS NOT NULL AND n.VxPersVersRKWDatum <= CURDATE()
    AND (n.VxPersVersRKWDatum > r.VxPersVersRKWDatum OR (n.VxPersVersRKWDatum = r.VxPersVersRKWDatum AND n.VxPersVersRKWId > r.VxPersVersRKWId))))
OR (r.VxPersVersRKWDatum IS NULL
  AND NOT EXISTS (SELECT 1 FROM VxPersVersicherungRKW n
    WHERE n.VxPersVersRKWVersId = r.VxPersVersRKWVersId
    AND n.VxPersVersRKWWertIst IS NOT NULL
    AND (n.VxPersVersRKWDatum <= CURDATE() OR (n.VxPersVersRKWDatum IS NULL
      AND n.VxPersVersRKWId > r.VxPersVersRKWId)))));
