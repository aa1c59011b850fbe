CREATE TABLE [VxEStPosition] (
  [VxEStPosId] INT NOT NULL,
  [VxEStPosBez] NVARCHAR(100),
  [VxEStPosArtId] INT NOT NULL DEFAULT 2,
  CONSTRAINT [PK_VxEStPosition] PRIMARY KEY ([VxEStPosId])
);

CREATE TABLE [VxEStVeranlagungTmpl] (
  [VxEStVeranlTmplId] INT NOT NULL,
  [VxEStVeranlTmplVon] INT NOT NULL,
  [VxEStVeranlTmplBis] INT,
  [VxEStVeranlTmplPos] NVARCHAR(MAX),
  [VxEStVeranlTmplStruct] NVARCHAR(MAX),
  CONSTRAINT [PK_VxEStVeranlagungTmpl] PRIMARY KEY ([VxEStVeranlTmplId])
);

CREATE TABLE [VxEStVeranlagungPos] (
  [VxEStVeranlPosId] INT NOT NULL,
  [VxEStVeranlPosVeranlId] INT NOT NULL,
  [VxEStVeranlPosPosId] INT NOT NULL,
  [VxEStVeranlPosWert] DECIMAL(19,4),
  [VxEStVeranlPosWertBenutzer] DECIMAL(19,4),
  CONSTRAINT [PK_VxEStVeranlagungPos] PRIMARY KEY ([VxEStVeranlPosId]),
  CONSTRAINT [FK_VxEStVeranlagungPos_Veranl] FOREIGN KEY ([VxEStVeranlPosVeranlId]) REFERENCES [VxEStVeranlagung] ([VxEStVeranlagungId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersEStVeranlagungPos] (
  [VxPersEStVeranlPosId] INT NOT NULL,
  [VxPersEStVeranlPosPersVeranlId] INT NOT NULL,
  [VxPersEStVeranlPosEStPosId] INT NOT NULL,
  [VxPersEStVeranlPosWert] DECIMAL(19,4),
  [VxPersEStVeranlPosWertBenutzer] DECIMAL(19,4),
  CONSTRAINT [PK_VxPersEStVeranlagungPos] PRIMARY KEY ([VxPersEStVeranlPosId]),
  CONSTRAINT [FK_VxPersEStVeranlagungPos_Pers] FOREIGN KEY ([VxPersEStVeranlPosPersVeranlId]) REFERENCES [VxPersEStVeranlagung] ([VxPersEStVeranlId]) ON DELETE CASCADE
);

CREATE INDEX [VxEStVeranlagungTmpl_Von] ON [VxEStVeranlagungTmpl] ([VxEStVeranlTmplVon]);

CREATE INDEX [VxEStVeranlagungPos_VeranlId] ON [VxEStVeranlagungPos] ([VxEStVeranlPosVeranlId], [VxEStVeranlPosPosId]);

CREATE INDEX [VxPersEStVeranlagungPos_PersId] ON [VxPersEStVeranlagungPos] ([VxPersEStVeranlPosPersVeranlId], [VxPersEStVeranlPosEStPosId]);
