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

CREATE TABLE [VxHerkunftZuImportModul] (
  [VxHerkunftZuModulId] INT NOT NULL,
  [VxHerkunftZuModulHkId] INT NOT NULL,
  [VxHerkunftZuModulModId] INT NOT NULL,
  CONSTRAINT [PK_VxHerkunftZuImportModul] PRIMARY KEY ([VxHerkunftZuModulId])
);

CREATE TABLE [VxImportTyp] (
  [VxImportTypId] INT NOT NULL,
  [VxImportTypBez] NVARCHAR(50),
  [VxImportTypVermittler] INT,
  CONSTRAINT [PK_VxImportTyp] PRIMARY KEY ([VxImportTypId])
);

CREATE TABLE [VxHerkunftZuImportModulZuImportTyp] (
  [VxHK2ImpMod2ImpTypId] INT NOT NULL,
  [VxHK2ImpMod2ImpTypHKModId] INT NOT NULL,
  [VxHK2ImpMod2ImpTypImpId] INT NOT NULL,
  CONSTRAINT [PK_VxHerkunftZuImportModulZuImportTyp] PRIMARY KEY ([VxHK2ImpMod2ImpTypId]),
  CONSTRAINT [FK_VxHK2ImpMod2ImpTyp_HKMod] FOREIGN KEY ([VxHK2ImpMod2ImpTypHKModId]) REFERENCES [VxHerkunftZuImportModul] ([VxHerkunftZuModulId]) ON DELETE CASCADE
);

CREATE TABLE [VxVermittlerImport] (
  [VxVermittlerImportId] INT NOT NULL,
  [VxVermittlerImportImpId] INT NOT NULL,
  [VxVermittlerImportVermittler] NVARCHAR(50),
  [VxVermittlerImportDatum] DATETIME,
  CONSTRAINT [PK_VxVermittlerImport] PRIMARY KEY ([VxVermittlerImportId]),
  CONSTRAINT [FK_VxVermittlerImport_ImpTyp] FOREIGN KEY ([VxVermittlerImportImpId]) REFERENCES [VxHerkunftZuImportModulZuImportTyp] ([VxHK2ImpMod2ImpTypId]) ON DELETE CASCADE
);

CREATE TABLE [VxNFWaehrungen] (
  [VxNFWhrgId] NVARCHAR(20) NOT NULL,
  [VxNFWhrgISO] NVARCHAR(10),
  CONSTRAINT [PK_VxNFWaehrungen] PRIMARY KEY ([VxNFWhrgId])
);

CREATE INDEX [VxHerkunftZuImportModul_HkMod] ON [VxHerkunftZuImportModul] ([VxHerkunftZuModulHkId], [VxHerkunftZuModulModId]);

CREATE INDEX [VxHK2ImpMod2ImpTyp_HKMod] ON [VxHerkunftZuImportModulZuImportTyp] ([VxHK2ImpMod2ImpTypHKModId]);

CREATE INDEX [VxVermittlerImport_ImpVermittler] ON [VxVermittlerImport] ([VxVermittlerImportImpId], [VxVermittlerImportVermittler]);
