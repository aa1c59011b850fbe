CREATE TABLE `VxDemoBuchung` (
  `VxDemoBuchungId` BIGINT NOT NULL,
  `VxDemoBuchungKundeId` INT NOT NULL,
  `VxDemoBuchungKontoNr` VARCHAR(20) NOT NULL,
  `VxDemoBuchungBetrag` DECIMAL(19,4) NOT NULL,
  `VxDemoBuchungDatum` DATE NOT NULL,
  CONSTRAINT `PK_VxDemoBuchung` PRIMARY KEY (`VxDemoBuchungId`),
  CONSTRAINT `FK_VxDemoBuchung_Konto` FOREIGN KEY (`VxDemoBuchungKundeId`, `VxDemoBuchungKontoNr`) REFERENCES `VxDemoKonto` (`VxDemoKontoKundeId`, `VxDemoKontoNr`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

ALTER TABLE `VxDemoKunde` ADD COLUMN `VxDemoKundeEmail` VARCHAR(120);

ALTER TABLE `VxDemoKunde` ADD COLUMN `VxDemoKundeStatus` INT NOT NULL DEFAULT 1;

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
