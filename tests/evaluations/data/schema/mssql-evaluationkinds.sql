CREATE TABLE [VxPersAuswArt] (
  [VxPersAuswArtId] INT NOT NULL,
  [VxPersAuswArtBez] NVARCHAR(100),
  [VxPersAuswArtClsName] NVARCHAR(100),
  [VxPersAuswArtPersSpezifisch] INT,
  [VxPersAuswArtDef] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPersAuswArt] PRIMARY KEY ([VxPersAuswArtId])
);

CREATE TABLE [VxPersAuswArtParam] (
  [VxPersAuswArtPrmArtId] INT NOT NULL,
  [VxPersAuswArtPrmId] INT NOT NULL,
  [VxPersAuswArtPrmBez] NVARCHAR(50),
  [VxPersAuswArtPrmTyp] INT,
  [VxPersAuswArtPrmAuswahl] INT,
  CONSTRAINT [PK_VxPersAuswArtParam] PRIMARY KEY ([VxPersAuswArtPrmArtId], [VxPersAuswArtPrmId]),
  CONSTRAINT [FK_VxPersAuswArtParam_Art] FOREIGN KEY ([VxPersAuswArtPrmArtId]) REFERENCES [VxPersAuswArt] ([VxPersAuswArtId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersAuswMappeSeiteTyp] (
  [VxPersAuswMappeSeiteTypId] INT NOT NULL,
  [VxPersAuswMappeSeiteTypBez] NVARCHAR(50),
  CONSTRAINT [PK_VxPersAuswMappeSeiteTyp] PRIMARY KEY ([VxPersAuswMappeSeiteTypId])
);

CREATE TABLE [VxPersAuswMappe] (
  [VxPersAuswMappeId] INT NOT NULL,
  [VxPersAuswMappeBez] NVARCHAR(100),
  CONSTRAINT [PK_VxPersAuswMappe] PRIMARY KEY ([VxPersAuswMappeId])
);

CREATE TABLE [VxPersAuswMappeSeite] (
  [VxPersAuswMappeSeiteId] INT NOT NULL,
  [VxPersAuswMappeSeiteMappeId] INT NOT NULL,
  [VxPersAuswMappeSeiteNr] INT,
  [VxPersAuswMappeSeiteTypId] INT,
  [VxPersAuswMappeSeiteWert] NVARCHAR(255),
  [VxPersAuswMappeSeiteBez] NVARCHAR(255),
  CONSTRAINT [PK_VxPersAuswMappeSeite] PRIMARY KEY ([VxPersAuswMappeSeiteId]),
  CONSTRAINT [FK_VxPersAuswMappeSeite_Mappe] FOREIGN KEY ([VxPersAuswMappeSeiteMappeId]) REFERENCES [VxPersAuswMappe] ([VxPersAuswMappeId]) ON DELETE CASCADE,
  CONSTRAINT [FK_VxPersAuswMappeSeite_Typ] FOREIGN KEY ([VxPersAuswMappeSeiteTypId]) REFERENCES [VxPersAuswMappeSeiteTyp] ([VxPersAuswMappeSeiteTypId])
);

CREATE INDEX [IX_VxPersAuswMappeSeite_Mappe] ON [VxPersAuswMappeSeite] ([VxPersAuswMappeSeiteMappeId]);
