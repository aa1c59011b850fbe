CREATE TABLE [VxKursUpdateDef] (
  [VxKUDefId] INT NOT NULL,
  [VxKUDefBez] NVARCHAR(100),
  [VxKUDefURL] NVARCHAR(1000),
  [VxKUDefIstWhrg] INT NOT NULL DEFAULT 0,
  [VxKUDefWhrgWPWhrg] INT NOT NULL DEFAULT 0,
  [VxKUDefWhrg] INT,
  CONSTRAINT [PK_VxKursUpdateDef] PRIMARY KEY ([VxKUDefId]),
  CONSTRAINT [FK_VxKursUpdateDef_Whrg] FOREIGN KEY ([VxKUDefWhrg]) REFERENCES [VxWhrg] ([VxWhrgId])
);

CREATE TABLE [VxMsWordConfig] (
  [VxMsWordConfigId] INT NOT NULL,
  [VxMsWordConfigBez] NVARCHAR(100),
  [VxMsWordConfigDot] NVARCHAR(1000),
  [VxMsWordConfigGrpId] INT,
  [VxMsWordConfigXml] NVARCHAR(MAX),
  CONSTRAINT [PK_VxMsWordConfig] PRIMARY KEY ([VxMsWordConfigId])
);
