CREATE TABLE `VxPersBSV` (
  `VxPersBSVId` INT NOT NULL,
  `VxPersBSVKtoId` INT NOT NULL,
  `VxPersBSVWhrg` INT,
  `VxPersBSVRisikoklasse` INT,
  `VxPersBSVSumme` DECIMAL(19,2),
  `VxPersBSVAnsparsumme` DECIMAL(19,2),
  `VxPersBSVBesparungPrz` DECIMAL(19,4),
  `VxPersBSVHabensatz` DECIMAL(19,4),
  `VxPersBSVSollsatz` DECIMAL(19,4),
  `VxPersBSVTarif` VARCHAR(50),
  `VxPersBSVZugeteiltAm` DATE,
  `VxPersBSVKreditId` INT,
  `VxPersBSVSparbetrag` DECIMAL(19,2),
  `VxPersBSVSparIntervall` INT,
  `VxPersBSVSpardatum` DATE,
  `VxPersBSVSparTag` INT,
  `VxPersBSVGenSparumsaetze` INT NOT NULL DEFAULT 0,
  `VxPersBSVGenZins` INT NOT NULL DEFAULT 0,
  `VxPersBSVZinsdatum` DATE,
  CONSTRAINT `PK_VxPersBSV` PRIMARY KEY (`VxPersBSVId`),
  CONSTRAINT `FK_VxPersBSV_VxPersKto` FOREIGN KEY (`VxPersBSVKtoId`) REFERENCES `VxPersKto` (`VxPersKtoId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersBSV_VxWhrg` FOREIGN KEY (`VxPersBSVWhrg`) REFERENCES `VxWhrg` (`VxWhrgId`),
  CONSTRAINT `FK_VxPersBSV_Risikoklasse` FOREIGN KEY (`VxPersBSVRisikoklasse`) REFERENCES `VxRisikoklasse` (`VxRisikoklasseId`),
  CONSTRAINT `FK_VxPersBSV_VxPersKredit` FOREIGN KEY (`VxPersBSVKreditId`) REFERENCES `VxPersKredit` (`VxPersKreditId`) ON DELETE SET NULL,
  CONSTRAINT `FK_VxPersBSV_SparIntervall` FOREIGN KEY (`VxPersBSVSparIntervall`) REFERENCES `VxIntervall` (`VxIntervallId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersBSVUmsatz` (
  `VxPersBSVUmsatzId` INT NOT NULL,
  `VxPersBSVUmsatzBSVId` INT NOT NULL,
  `VxPersBSVUmsatzDatum` DATE NOT NULL,
  `VxPersBSVUmsatzBez` INT,
  `VxPersBSVUmsatzBetrag` DECIMAL(19,2),
  `VxPersBSVUmsatzStand` DECIMAL(19,2),
  `VxPersBSVUmsatzIstSpar` INT NOT NULL DEFAULT 0,
  `VxPersBSVUmsatzIstZins` INT NOT NULL DEFAULT 0,
  `VxPersBSVUmsatzBenutzerDef` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_VxPersBSVUmsatz` PRIMARY KEY (`VxPersBSVUmsatzId`),
  CONSTRAINT `FK_VxPersBSVUmsatz_VxPersBSV` FOREIGN KEY (`VxPersBSVUmsatzBSVId`) REFERENCES `VxPersBSV` (`VxPersBSVId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersBSVUmsatz_Art` FOREIGN KEY (`VxPersBSVUmsatzBez`) REFERENCES `VxFAUmsatzArt` (`VxFAUmsatzArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxPersBSV_KtoId` ON `VxPersBSV` (`VxPersBSVKtoId`);

CREATE INDEX `VxPersBSV_KreditId` ON `VxPersBSV` (`VxPersBSVKreditId`);

CREATE INDEX `VxPersBSVUmsatz_BSVDatum` ON `VxPersBSVUmsatz` (`VxPersBSVUmsatzBSVId`, `VxPersBSVUmsatzDatum`, `VxPersBSVUmsatzId`);

CREATE OR REPLACE SQL SECURITY INVOKER VIEW `VxVwAktuellerPersBSVUmsatz` (`VxPersBSVUmsatzBSVId`, `VxPersBSVUmsatzId`, `VxPersBSVUmsatzDatum`, `VxPersBSVUmsatzStand`) AS
SELECT u.VxPersBSVUmsatzBSVId, u.VxPersBSVUmsatzId, u.VxPersBSVUmsatzDatum, u.VxPersBSVUmsatzStand
FROM VxPersBSVUmsatz u
WHERE u.VxPersBSVUmsatzId = (SELECT n.VxPersBSVUmsatzId
  FROM VxPersBSVUmsatz n
  WHERE n.VxPersBSVUmsatzBSVId = u.VxPersBSVUmsatzBSVId
  ORDER BY n.VxPersBSVUmsatzDatum DESC, n.VxPersBSVUmsatzId DESC LIMIT 1);
