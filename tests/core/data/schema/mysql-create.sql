CREATE TABLE `VxDemoKunde` (
  `VxDemoKundeId` INT NOT NULL,
  `VxDemoKundeName` VARCHAR(80) NOT NULL,
  `VxDemoKundeNummer` BIGINT,
  `VxDemoKundeNotiz` LONGTEXT,
  `VxDemoKundeSaldo` DECIMAL(19,4) NOT NULL DEFAULT 0,
  `VxDemoKundeZins` DECIMAL(7,3) DEFAULT 1.234,
  `VxDemoKundeFaktor` DOUBLE DEFAULT 0.5,
  `VxDemoKundeGeburt` DATE DEFAULT '1900-01-31',
  `VxDemoKundeGeaendert` DATETIME,
  `VxDemoKundeAktiv` TINYINT(1) NOT NULL DEFAULT 1,
  `VxDemoKundeLand` VARCHAR(40) DEFAULT 'Côte d''Ivoire',
  `VxDemoKundeFoto` LONGBLOB,
  `VxDemoKundeEmail` VARCHAR(120),
  `VxDemoKundeStatus` INT NOT NULL DEFAULT 1,
  CONSTRAINT `PK_VxDemoKunde` PRIMARY KEY (`VxDemoKundeId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxDemoKonto` (
  `VxDemoKontoKundeId` INT NOT NULL,
  `VxDemoKontoNr` VARCHAR(20) NOT NULL,
  `VxDemoKontoSaldo` DECIMAL(19,4),
  CONSTRAINT `PK_VxDemoKonto` PRIMARY KEY (`VxDemoKontoKundeId`, `VxDemoKontoNr`),
  CONSTRAINT `FK_VxDemoKonto_Kunde` FOREIGN KEY (`VxDemoKontoKundeId`) REFERENCES `VxDemoKunde` (`VxDemoKundeId`) ON UPDATE CASCADE ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxDemoBuchung` (
  `VxDemoBuchungId` BIGINT NOT NULL,
  `VxDemoBuchungKundeId` INT NOT NULL,
  `VxDemoBuchungKontoNr` VARCHAR(20) NOT NULL,
  `VxDemoBuchungBetrag` DECIMAL(19,4) NOT NULL,
  `VxDemoBuchungDatum` DATE NOT NULL,
  CONSTRAINT `PK_VxDemoBuchung` PRIMARY KEY (`VxDemoBuchungId`),
  CONSTRAINT `FK_VxDemoBuchung_Konto` FOREIGN KEY (`VxDemoBuchungKundeId`, `VxDemoBuchungKontoNr`) REFERENCES `VxDemoKonto` (`VxDemoKontoKundeId`, `VxDemoKontoNr`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `IX_VxDemoKunde_Name` ON `VxDemoKunde` (`VxDemoKundeName`, `VxDemoKundeGeburt`);

CREATE UNIQUE INDEX `UX_VxDemoKunde_Email` ON `VxDemoKunde` (`VxDemoKundeEmail`);

CREATE INDEX `IX_VxDemoBuchung_Datum` ON `VxDemoBuchung` (`VxDemoBuchungDatum`);

CREATE OR REPLACE SQL SECURITY INVOKER VIEW `VxVwDemoSaldo` (`KundeId`, `Name`, `Betrag`, `Status`) AS
SELECT k.VxDemoKundeId, k.VxDemoKundeName, COALESCE(SUM(o.VxDemoKontoSaldo), 0), k.VxDemoKundeStatus
FROM VxDemoKunde k
LEFT JOIN VxDemoKonto o ON o.VxDemoKontoKundeId = k.VxDemoKundeId
GROUP BY k.VxDemoKundeId, k.VxDemoKundeName, k.VxDemoKundeStatus;

CREATE OR REPLACE SQL SECURITY INVOKER VIEW `VxVwDemoGrossKunde` (`KundeId`, `Bezeichnung`, `Betrag`) AS
SELECT KundeId, CONCAT(Name, ' (', KundeId, ')'), Betrag FROM VxVwDemoSaldo WHERE Betrag >= 1000;

CREATE OR REPLACE SQL SECURITY INVOKER VIEW `VxVwDemoBuchungMonat` (`KundeId`, `Monat`, `Summe`) AS
SELECT VxDemoBuchungKundeId, DATE_FORMAT(VxDemoBuchungDatum, '%Y-%m'), SUM(VxDemoBuchungBetrag) FROM VxDemoBuchung GROUP BY VxDemoBuchungKundeId, DATE_FORMAT(VxDemoBuchungDatum, '%Y-%m');
