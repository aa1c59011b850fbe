CREATE TABLE `BsNumberInc` (
  `BsNumberIncName` VARCHAR(100) NOT NULL,
  `BsNumberIncSys` INT NOT NULL DEFAULT 0,
  `BsNumberIncValue` INT NOT NULL DEFAULT 0,
  CONSTRAINT `PK_BsNumberInc` PRIMARY KEY (`BsNumberIncName`, `BsNumberIncSys`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `BsObjectInfo` (
  `BsObjectInfoObjName` VARCHAR(100) NOT NULL,
  `BsObjectInfoObjDesc` VARCHAR(255),
  `BsObjectInfoObjFlags` INT NOT NULL DEFAULT 0,
  `BsObjectInfoObjRelations` LONGTEXT,
  `BsObjectInfoObjRelationsPK` LONGTEXT,
  CONSTRAINT `PK_BsObjectInfo` PRIMARY KEY (`BsObjectInfoObjName`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `BsHtmlChr` (
  `BsHtmlChrChr` VARCHAR(1) NOT NULL,
  `BsHtmlChrHtml` VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `BsTrueFalse` (
  `BsTFId` INT NOT NULL,
  `BsTFDesc` VARCHAR(50),
  CONSTRAINT `PK_BsTrueFalse` PRIMARY KEY (`BsTFId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `BsChangeLog` (
  `BsChangeLogId` INT NOT NULL,
  `BsChangeLogTable` VARCHAR(100) NOT NULL,
  `BsChangeLogState` INT NOT NULL,
  `BsChangeLogTableId` VARCHAR(100) NOT NULL,
  CONSTRAINT `PK_BsChangeLog` PRIMARY KEY (`BsChangeLogId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `BsArchive` (
  `BsArchiveId` INT NOT NULL,
  `BsArchiveRootId` INT,
  `BsArchiveObjName` VARCHAR(100) NOT NULL,
  `BsArchiveObjId` INT NOT NULL,
  CONSTRAINT `PK_BsArchive` PRIMARY KEY (`BsArchiveId`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `BsRunMark` (
  `BsRunMarkRun` VARCHAR(32) NOT NULL,
  `BsRunMarkNumber` BIGINT NOT NULL DEFAULT 0,
  `BsRunMarkFence` BIGINT NOT NULL DEFAULT 0,
  `BsRunMarkTime` DATETIME,
  CONSTRAINT `PK_BsRunMark` PRIMARY KEY (`BsRunMarkRun`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE INDEX `IX_BsArchive_Obj` ON `BsArchive` (`BsArchiveObjName`, `BsArchiveObjId`);

CREATE INDEX `IX_BsArchive_Root` ON `BsArchive` (`BsArchiveRootId`);
