CREATE TABLE `VxBeteiligungProvArt` (
  `VxBetProvArtId` INT NOT NULL,
  `VxBetProvArtBez` VARCHAR(50),
  CONSTRAINT `PK_VxBeteiligungProvArt` PRIMARY KEY (`VxBetProvArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxBeteiligungProvZhlgStatus` (
  `VxBetProvZhlgStatusId` INT NOT NULL,
  `VxBetProvZhlgStatusBez` VARCHAR(50),
  CONSTRAINT `PK_VxBeteiligungProvZhlgStatus` PRIMARY KEY (`VxBetProvZhlgStatusId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersBeteiligungProv` (
  `VxPersBetProvId` INT NOT NULL,
  `VxPersBetProvPersId` INT,
  `VxPersBetProvBetTyp` INT,
  `VxPersBetProvBetId` INT,
  `VxPersBetProvBez` VARCHAR(100),
  `VxPersBetProvArtId` INT,
  `VxPersBetProvBetrag` DECIMAL(18,2),
  `VxPersBetProvWhrgId` INT,
  `VxPersBetProvEingang` INT NOT NULL DEFAULT 0,
  `VxPersBetProvBmrkg` LONGTEXT,
  CONSTRAINT `PK_VxPersBeteiligungProv` PRIMARY KEY (`VxPersBetProvId`),
  CONSTRAINT `FK_VxPersBeteiligungProv_PersId` FOREIGN KEY (`VxPersBetProvPersId`) REFERENCES `VxPerson` (`VxPersonId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersBeteiligungProv_BetTyp` FOREIGN KEY (`VxPersBetProvBetTyp`) REFERENCES `VxBeteiligungsArt` (`VxBetTypId`),
  CONSTRAINT `FK_VxPersBeteiligungProv_Art` FOREIGN KEY (`VxPersBetProvArtId`) REFERENCES `VxBeteiligungProvArt` (`VxBetProvArtId`),
  CONSTRAINT `FK_VxPersBeteiligungProv_Whrg` FOREIGN KEY (`VxPersBetProvWhrgId`) REFERENCES `VxWhrg` (`VxWhrgId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersBeteilungProvZhlg` (
  `VxPersBetProvZhlgId` INT NOT NULL,
  `VxPersBetProvZhlgProvId` INT NOT NULL,
  `VxPersBetProvZhlgDatum` DATE,
  `VxPersBetProvZhlgStatusId` INT,
  `VxPersBetProvZhlgBetrag` DECIMAL(18,2),
  `VxPersBetProvZhlgEingang` DATE,
  CONSTRAINT `PK_VxPersBeteilungProvZhlg` PRIMARY KEY (`VxPersBetProvZhlgId`),
  CONSTRAINT `FK_VxPersBeteilungProvZhlg_Prov` FOREIGN KEY (`VxPersBetProvZhlgProvId`) REFERENCES `VxPersBeteiligungProv` (`VxPersBetProvId`) ON DELETE CASCADE,
  CONSTRAINT `FK_VxPersBeteilungProvZhlg_Status` FOREIGN KEY (`VxPersBetProvZhlgStatusId`) REFERENCES `VxBeteiligungProvZhlgStatus` (`VxBetProvZhlgStatusId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxPersBeteiligungProvMA` (
  `VxPersBetProvMAId` INT NOT NULL,
  `VxPersBetProvMAProvId` INT NOT NULL,
  `VxPersBetProvMAUserId` INT,
  `VxPersBetProvMABetrag` DECIMAL(18,2),
  CONSTRAINT `PK_VxPersBeteiligungProvMA` PRIMARY KEY (`VxPersBetProvMAId`),
  CONSTRAINT `FK_VxPersBeteiligungProvMA_Prov` FOREIGN KEY (`VxPersBetProvMAProvId`) REFERENCES `VxPersBeteiligungProv` (`VxPersBetProvId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxPersBeteiligungProv_PersId` ON `VxPersBeteiligungProv` (`VxPersBetProvPersId`);

CREATE INDEX `VxPersBeteiligungProv_Bet` ON `VxPersBeteiligungProv` (`VxPersBetProvBetTyp`, `VxPersBetProvBetId`);

CREATE INDEX `VxPersBeteilungProvZhlg_ProvId` ON `VxPersBeteilungProvZhlg` (`VxPersBetProvZhlgProvId`, `VxPersBetProvZhlgDatum`);

CREATE INDEX `VxPersBeteiligungProvMA_ProvId` ON `VxPersBeteiligungProvMA` (`VxPersBetProvMAProvId`);
