CREATE TABLE `VxPersAuswArt` (
  `VxPersAuswArtId` INT NOT NULL,
  `VxPersAuswArtBez` VARCHAR(100),
  `VxPersAuswArtClsName` VARCHAR(100),
  `VxPersAuswArtPersSpezifisch` INT,
  `VxPersAuswArtDef` LONGTEXT,
  CONSTRAINT `PK_VxPersAuswArt` PRIMARY KEY (`VxPersAuswArtId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
