CREATE TABLE `VxStammdatenConfig` (
  `VxSdConfigId` INT NOT NULL,
  `VxSdConfigBez` VARCHAR(50),
  `VxSdConfigDaten` LONGTEXT,
  CONSTRAINT `PK_VxStammdatenConfig` PRIMARY KEY (`VxSdConfigId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
