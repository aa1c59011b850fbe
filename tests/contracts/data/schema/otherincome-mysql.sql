CREATE TABLE `VxPersEASonst` (
  `VxPersEASonstId` INT NOT NULL,
  `VxPersEASonstPersId` INT,
  `VxPersEASonstGrpId` INT,
  `VxPersEASonstBez` VARCHAR(100),
  `VxPersEASonstVon` DATE,
  `VxPersEASonstBis` DATE,
  `VxPersEASonstBetrag` DECIMAL(18,2),
  `VxPersEASonstBetragNetto` DECIMAL(18,2),
  `VxPersEASonstBetragAnz` INT,
  `VxPersEASonstVeraenderung` DECIMAL(9,4),
  `VxPersEASonstVeraenderungNetto` DECIMAL(9,4),
  `VxPersEASonstSteuerwirkung` DECIMAL(9,4),
  `VxPersEASonstEStPosId` INT,
  `VxPersEASonstWhrgId` INT,
  `VxPersEASonstBmrkg` LONGTEXT,
  CONSTRAINT `PK_VxPersEASonst` PRIMARY KEY (`VxPersEASonstId`),
  CONSTRAINT `FK_VxPersEASonst_Person` FOREIGN KEY (`VxPersEASonstPersId`) REFERENCES `VxPerson` (`VxPersonId`),
  CONSTRAINT `FK_VxPersEASonst_Gruppe` FOREIGN KEY (`VxPersEASonstGrpId`) REFERENCES `VxEASonstGruppe` (`VxEASonstGrpId`),
  CONSTRAINT `FK_VxPersEASonst_Whrg` FOREIGN KEY (`VxPersEASonstWhrgId`) REFERENCES `VxWhrg` (`VxWhrgId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `VxPersEASonst_PersId` ON `VxPersEASonst` (`VxPersEASonstPersId`, `VxPersEASonstGrpId`);
