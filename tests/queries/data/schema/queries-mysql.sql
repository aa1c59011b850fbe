CREATE TABLE `VxAbfrageGruppe` (
  `VxAbfrageGrpId` INT NOT NULL,
  `VxAbfrageGrpName` VARCHAR(100),
  `VxAbfrageGrpGrpId` INT,
  `VxAbfrageGrpIstStamm` INT NOT NULL DEFAULT 0,
  `VxAbfrageGrpBenutzer` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_VxAbfrageGruppe` PRIMARY KEY (`VxAbfrageGrpId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxAbfrageView` (
  `VxAbfrageViewId` INT NOT NULL,
  `VxAbfrageViewName` VARCHAR(50),
  `VxAbfrageViewBez` VARCHAR(100),
  `VxAbfrageViewAttrUId` VARCHAR(50),
  `VxAbfrageViewAttrPId` VARCHAR(50),
  `VxAbfrageViewLkpObj` LONGTEXT,
  CONSTRAINT `PK_VxAbfrageView` PRIMARY KEY (`VxAbfrageViewId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `VxAbfrage` (
  `VxAbfrageId` INT NOT NULL,
  `VxAbfrageGrpId` INT NOT NULL,
  `VxAbfrageName` VARCHAR(100),
  `VxAbfrageViewId` INT,
  `VxAbfrageDaten` LONGTEXT,
  `VxAbfrageBenutzer` INT NOT NULL DEFAULT 0,
  `VxAbfrageEingebettet` INT NOT NULL DEFAULT 0,
  `VxAbfrageAttrPrimaer` VARCHAR(50),
  CONSTRAINT `PK_VxAbfrage` PRIMARY KEY (`VxAbfrageId`),
  CONSTRAINT `FK_VxAbfrage_Gruppe` FOREIGN KEY (`VxAbfrageGrpId`) REFERENCES `VxAbfrageGruppe` (`VxAbfrageGrpId`) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `IX_VxAbfrageGruppe_GrpId` ON `VxAbfrageGruppe` (`VxAbfrageGrpGrpId`);
