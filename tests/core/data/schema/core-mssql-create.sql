CREATE TABLE [BsNumberInc] (
  [BsNumberIncName] NVARCHAR(100) NOT NULL,
  [BsNumberIncSys] INT NOT NULL DEFAULT 0,
  [BsNumberIncValue] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_BsNumberInc] PRIMARY KEY ([BsNumberIncName], [BsNumberIncSys])
);

CREATE TABLE [BsObjectInfo] (
  [BsObjectInfoObjName] NVARCHAR(100) NOT NULL,
  [BsObjectInfoObjDesc] NVARCHAR(255),
  [BsObjectInfoObjFlags] INT NOT NULL DEFAULT 0,
  [BsObjectInfoObjRelations] NVARCHAR(MAX),
  [BsObjectInfoObjRelationsPK] NVARCHAR(MAX),
  CONSTRAINT [PK_BsObjectInfo] PRIMARY KEY ([BsObjectInfoObjName])
);

CREATE TABLE [BsHtmlChr] (
  [BsHtmlChrChr] NVARCHAR(1) NOT NULL,
  [BsHtmlChrHtml] NVARCHAR(50)
);

CREATE TABLE [BsTrueFalse] (
  [BsTFId] INT NOT NULL,
  [BsTFDesc] NVARCHAR(50),
  CONSTRAINT [PK_BsTrueFalse] PRIMARY KEY ([BsTFId])
);

CREATE TABLE [BsChangeLog] (
  [BsChangeLogId] INT NOT NULL,
  [BsChangeLogTable] NVARCHAR(100) NOT NULL,
  [BsChangeLogState] INT NOT NULL,
  [BsChangeLogTableId] NVARCHAR(100) NOT NULL,
  CONSTRAINT [PK_BsChangeLog] PRIMARY KEY ([BsChangeLogId])
);

CREATE TABLE [BsArchive] (
  [BsArchiveId] INT NOT NULL,
  [BsArchiveRootId] INT,
  [BsArchiveObjName] NVARCHAR(100) NOT NULL,
  [BsArchiveObjId] INT NOT NULL,
  CONSTRAINT [PK_BsArchive] PRIMARY KEY ([BsArchiveId])
);

CREATE TABLE [BsRunMark] (
  [BsRunMarkRun] NVARCHAR(32) NOT NULL,
  [BsRunMarkNumber] BIGINT NOT NULL DEFAULT 0,
  [BsRunMarkFence] BIGINT NOT NULL DEFAULT 0,
  [BsRunMarkTime] DATETIME,
  CONSTRAINT [PK_BsRunMark] PRIMARY KEY ([BsRunMarkRun])
);

CREATE INDEX [IX_BsArchive_Obj] ON [BsArchive] ([BsArchiveObjName], [BsArchiveObjId]);

CREATE INDEX [IX_BsArchive_Root] ON [BsArchive] ([BsArchiveRootId]);
