CREATE TABLE `VxPersAuswArt` (
  `VxPersAuswArtId` INT NOT NULL,
  `VxPersAuswArtBez` VARCHAR(100),
  `VxPersAuswArtClsName` VARCHAR(100),
  `VxPersAuswArtPersSpezifisch` INT,
  `VxPersAuswArtDef` LONGTEXT,
  CONSTRAINT `PK_VxPersAuswArt` PRIMARY KEY (`VxPersAuswArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersAuswArtParam` (
  `VxPersAuswArtPrmArtId` INT NOT NULL,
  `VxPersAuswArtPrmId` INT NOT NULL,
  `VxPersAuswArtPrmBez` VARCHAR(50),
  `VxPersAuswArtPrmTyp` INT,
  `VxPersAuswArtPrmAuswahl` INT,
  CONSTRAINT `PK_VxPersAuswArtParam` PRIMARY KEY (`VxPersAuswArtPrmArtId`, `VxPersAuswArtPrmId`),
  CONSTRAINT `FK_VxPersAuswArtParam_Art` FOREIGN KEY (`VxPersAuswArtPrmArtId`) REFERENCES `VxPersAuswArt` (`VxPersAuswArtId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersAuswMappeSeiteTyp` (
  `VxPersAuswMappeSeiteTypId` INT NOT NULL,
  `VxPersAuswMappeSeiteTypBez` VARCHAR(50),
  CONSTRAINT `PK_VxPersAuswMappeSeiteTyp` PRIMARY KEY (`VxPersAuswMappeSeiteTypId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersAuswMappe` (
  `VxPersAuswMappeId` INT NOT NULL,
  `VxPersAuswMappeBez` VARCHAR(100),
  CONSTRAINT `PK_VxPersAuswMappe` PRIMARY KEY (`VxPersAuswMappeId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersAuswMappeSeite` (
  `VxPersAuswMappeSeiteId` INT NOT NULL,
  `VxPersAuswMappeSeiteMappeId` INT NOT NULL,
  `VxPersAuswMappeSeiteNr` INT,
  `VxPersAuswMappeSeiteTypId` INT,
  `VxPersAuswMappeSeiteWert` VARCHAR(255),
  `VxPersAuswMappeSeiteBez` VARCHAR(255),
  CONSTRAINT `PK_VxPersAuswMappeSeite` PRIMARY KEY (`VxPersAuswMappeSeiteId`),
  CONSTRAINT `FK_VxPersAuswMappeSeite_Mappe` FOREIGN KEY (`VxPersAuswMappeSeiteMappeId`) REFERENCES `VxPersAuswMappe` (`VxPersAuswMappeId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersAuswMappeSeite_Typ` FOREIGN KEY (`VxPersAuswMappeSeiteTypId`) REFERENCES `VxPersAuswMappeSeiteTyp` (`VxPersAuswMappeSeiteTypId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `IX_VxPersAuswMappeSeite_Mappe` ON `VxPersAuswMappeSeite` (`VxPersAuswMappeSeiteMappeId`);
