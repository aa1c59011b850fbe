CREATE TABLE [VxSonstAnlageArt] (
  [VxSonstAnlageArtId] INT NOT NULL,
  [VxSonstAnlageArtBez] NVARCHAR(50),
  CONSTRAINT [PK_VxSonstAnlageArt] PRIMARY KEY ([VxSonstAnlageArtId])
);

CREATE TABLE [VxPersSonstAnlage] (
  [VxPersSonstAnlId] INT NOT NULL,
  [VxPersSonstAnlPersId] INT,
  [VxPersSonstAnlBez] NVARCHAR(100),
  [VxPersSonstAnlArt] INT,
  [VxPersSonstAnlWert] DECIMAL(18,2),
  [VxPersSonstAnlRisikoklasse] INT,
  [VxPersSonstAnlBmrkg] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPersSonstAnlage] PRIMARY KEY ([VxPersSonstAnlId]),
  CONSTRAINT [FK_VxPersSonstAnlage_VxPersSonstAnlPersId] FOREIGN KEY ([VxPersSonstAnlPersId]) REFERENCES [VxPerson] ([VxPersonId]),
  CONSTRAINT [FK_VxPersSonstAnlage_VxPersSonstAnlArt] FOREIGN KEY ([VxPersSonstAnlArt]) REFERENCES [VxSonstAnlageArt] ([VxSonstAnlageArtId]),
  CONSTRAINT [FK_VxPersSonstAnlage_VxPersSonstAnlRisikoklasse] FOREIGN KEY ([VxPersSonstAnlRisikoklasse]) REFERENCES [VxRisikoklasse] ([VxRisikoklasseId])
);

CREATE TABLE [VxPersFreistellung] (
  [VxPersFreistellungId] INT NOT NULL,
  [VxPersFreistellungPersId] INT,
  [VxPersFreistellungTyp] INT NOT NULL DEFAULT 0,
  [VxPersFreistellungBLZ] INT,
  [VxPersFreistellungVersGesId] INT,
  [VxPersFreistellungBetrag] DECIMAL(18,2),
  [VxPersFreistellungVon] DATE,
  [VxPersFreistellungBis] DATE,
  [VxPersFreistellungBmrkg] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPersFreistellung] PRIMARY KEY ([VxPersFreistellungId]),
  CONSTRAINT [FK_VxPersFreistellung_VxPersFreistellungPersId] FOREIGN KEY ([VxPersFreistellungPersId]) REFERENCES [VxPerson] ([VxPersonId]),
  CONSTRAINT [FK_VxPersFreistellung_VxPersFreistellungBLZ] FOREIGN KEY ([VxPersFreistellungBLZ]) REFERENCES [VxBank] ([VxBankId])
);

CREATE INDEX [VxPersSonstAnlage_PersId] ON [VxPersSonstAnlage] ([VxPersSonstAnlPersId]);

CREATE INDEX [VxPersFreistellung_PersId] ON [VxPersFreistellung] ([VxPersFreistellungPersId]);
