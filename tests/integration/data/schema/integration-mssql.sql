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

CREATE TABLE [VxPersBeteiligungDok] (
  [VxPersBetDokId] INT NOT NULL,
  [VxPersBetDokPersId] INT NOT NULL,
  [VxPersBetDokBetTyp] INT,
  [VxPersBetDokBetId] INT,
  [VxPersBetDokBez] NVARCHAR(255),
  [VxPersBetDokDatum] DATE,
  [VxPersBetDokBmrkg] NVARCHAR(MAX),
  [VxPersBetDokPfad] NVARCHAR(1000),
  [VxPersBetDokInDB] INT NOT NULL DEFAULT 0,
  [VxPersBetDokDaten] VARBINARY(MAX),
  CONSTRAINT [PK_VxPersBeteiligungDok] PRIMARY KEY ([VxPersBetDokId]),
  CONSTRAINT [FK_VxPersBeteiligungDok_PersId] FOREIGN KEY ([VxPersBetDokPersId]) REFERENCES [VxPerson] ([VxPersonId])
);

CREATE TABLE [VxPersBeteiligungDokDatei] (
  [VxPersBetDokDateiId] INT NOT NULL,
  [VxPersBetDokDateiDokId] INT NOT NULL,
  [VxPersBetDokDateiDaten] VARBINARY(MAX),
  CONSTRAINT [PK_VxPersBeteiligungDokDatei] PRIMARY KEY ([VxPersBetDokDateiId]),
  CONSTRAINT [FK_VxPersBeteiligungDokDatei_Dok] FOREIGN KEY ([VxPersBetDokDateiDokId]) REFERENCES [VxPersBeteiligungDok] ([VxPersBetDokId]) ON DELETE CASCADE
);

CREATE INDEX [VxPersBeteiligungDok_PersId] ON [VxPersBeteiligungDok] ([VxPersBetDokPersId]);

CREATE INDEX [VxPersBeteiligungDok_Bet] ON [VxPersBeteiligungDok] ([VxPersBetDokBetTyp], [VxPersBetDokBetId]);

CREATE INDEX [VxPersBeteiligungDokDatei_DokId] ON [VxPersBeteiligungDokDatei] ([VxPersBetDokDateiDokId]);
