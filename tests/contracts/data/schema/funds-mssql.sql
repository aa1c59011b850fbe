CREATE TABLE [VxGFondsArt] (
  [VxGFArtId] INT NOT NULL,
  [VxGFArtBez] NVARCHAR(50),
  CONSTRAINT [PK_VxGFondsArt] PRIMARY KEY ([VxGFArtId])
);

CREATE TABLE [VxGFondsInitiator] (
  [VxGFondsInitiatorId] INT NOT NULL,
  [VxGFondsInitiatorBez] NVARCHAR(100),
  [VxGFondsInitiatorStr] NVARCHAR(100),
  [VxGFondsInitiatorPLZ] NVARCHAR(10),
  [VxGFondsInitiatorOrt] NVARCHAR(100),
  CONSTRAINT [PK_VxGFondsInitiator] PRIMARY KEY ([VxGFondsInitiatorId])
);

CREATE TABLE [VxGFonds] (
  [VxGFondsId] INT NOT NULL,
  [VxGFondsBez] NVARCHAR(100),
  [VxGFondsArtId] INT,
  [VxGFondsAgio] DECIMAL(9,4),
  [VxGFondsStart] INT,
  [VxGFondsEnde] INT,
  [VxGFondsWhrgId] INT,
  [VxGFondsRisikoklasseId] INT,
  [VxGFondsInitiatorId] INT,
  [VxGFondsTeilverkauf] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxGFonds] PRIMARY KEY ([VxGFondsId]),
  CONSTRAINT [FK_VxGFonds_Art] FOREIGN KEY ([VxGFondsArtId]) REFERENCES [VxGFondsArt] ([VxGFArtId]),
  CONSTRAINT [FK_VxGFonds_Whrg] FOREIGN KEY ([VxGFondsWhrgId]) REFERENCES [VxWhrg] ([VxWhrgId]),
  CONSTRAINT [FK_VxGFonds_Risiko] FOREIGN KEY ([VxGFondsRisikoklasseId]) REFERENCES [VxRisikoklasse] ([VxRisikoklasseId]),
  CONSTRAINT [FK_VxGFonds_Initiator] FOREIGN KEY ([VxGFondsInitiatorId]) REFERENCES [VxGFondsInitiator] ([VxGFondsInitiatorId])
);

CREATE TABLE [VxGFondsLQ] (
  [VxGFondsLQId] INT NOT NULL,
  [VxGFondsLQGFId] INT NOT NULL,
  [VxGFondsLQDatum] DATE,
  [VxGFondsLQSoll] DECIMAL(9,4),
  [VxGFondsLQIst] DECIMAL(9,4),
  [VxGFondsLQVerkauf] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxGFondsLQ] PRIMARY KEY ([VxGFondsLQId]),
  CONSTRAINT [FK_VxGFondsLQ_Fonds] FOREIGN KEY ([VxGFondsLQGFId]) REFERENCES [VxGFonds] ([VxGFondsId]) ON DELETE CASCADE
);

CREATE TABLE [VxGFondsStErg] (
  [VxGFondsStErgId] INT NOT NULL,
  [VxGFondsStErgGFId] INT NOT NULL,
  [VxGFondsStErgDatum] DATE,
  [VxGFondsStErgSoll] DECIMAL(9,4),
  [VxGFondsStErgIst] DECIMAL(9,4),
  [VxGFondsStErgEstPos] INT,
  [VxGFondsStErgLand] INT,
  CONSTRAINT [PK_VxGFondsStErg] PRIMARY KEY ([VxGFondsStErgId]),
  CONSTRAINT [FK_VxGFondsStErg_Fonds] FOREIGN KEY ([VxGFondsStErgGFId]) REFERENCES [VxGFonds] ([VxGFondsId]) ON DELETE CASCADE,
  CONSTRAINT [FK_VxGFondsStErg_Land] FOREIGN KEY ([VxGFondsStErgLand]) REFERENCES [VxLand] ([VxLandId])
);

CREATE TABLE [VxGFondsEinzahlung] (
  [VxGFondsEinzId] INT NOT NULL,
  [VxGFondsEinzGFId] INT NOT NULL,
  [VxGFondsEinzDatum] DATE,
  [VxGFondsEinzWert] DECIMAL(9,4),
  CONSTRAINT [PK_VxGFondsEinzahlung] PRIMARY KEY ([VxGFondsEinzId]),
  CONSTRAINT [FK_VxGFondsEinzahlung_Fonds] FOREIGN KEY ([VxGFondsEinzGFId]) REFERENCES [VxGFonds] ([VxGFondsId]) ON DELETE CASCADE
);

CREATE TABLE [VxGFondsRestwert] (
  [VxGFondsRWId] INT NOT NULL,
  [VxGFondsRWGFId] INT NOT NULL,
  [VxGFondsRWJahr] INT,
  [VxGFondsRWWert] DECIMAL(9,4),
  [VxGFondsRWErbschaft] DECIMAL(9,4),
  [VxGFondsRWSchenkung] DECIMAL(9,4),
  CONSTRAINT [PK_VxGFondsRestwert] PRIMARY KEY ([VxGFondsRWId]),
  CONSTRAINT [FK_VxGFondsRestwert_Fonds] FOREIGN KEY ([VxGFondsRWGFId]) REFERENCES [VxGFonds] ([VxGFondsId]) ON DELETE CASCADE
);

CREATE TABLE [VxGFondsDok] (
  [VxGFondsDokId] INT NOT NULL,
  [VxGFondsDokGFId] INT NOT NULL,
  [VxGFondsDokBez] NVARCHAR(100),
  [VxGFondsDokPfad] NVARCHAR(255),
  [VxGFondsDokDaten] VARBINARY(MAX),
  [VxGFondsDokInDB] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxGFondsDok] PRIMARY KEY ([VxGFondsDokId]),
  CONSTRAINT [FK_VxGFondsDok_Fonds] FOREIGN KEY ([VxGFondsDokGFId]) REFERENCES [VxGFonds] ([VxGFondsId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersGFonds] (
  [VxPersGFondsId] INT NOT NULL,
  [VxPersGFondsPersId] INT,
  [VxPersGFondsGFId] INT,
  [VxPersGFondsBetSumme] DECIMAL(18,2),
  [VxPersGFondsBeitritt] DATE,
  [VxPersGFondsFremd] INT NOT NULL DEFAULT 0,
  [VxPersGFondsBmrkg] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPersGFonds] PRIMARY KEY ([VxPersGFondsId]),
  CONSTRAINT [FK_VxPersGFonds_Person] FOREIGN KEY ([VxPersGFondsPersId]) REFERENCES [VxPerson] ([VxPersonId]),
  CONSTRAINT [FK_VxPersGFonds_Fonds] FOREIGN KEY ([VxPersGFondsGFId]) REFERENCES [VxGFonds] ([VxGFondsId])
);

CREATE TABLE [VxPersGFondsLQ] (
  [VxPersGFLQId] INT NOT NULL,
  [VxPersGFLQPersGFId] INT NOT NULL,
  [VxPersGFLQDatum] DATE,
  [VxPersGFLQSoll] DECIMAL(18,2),
  [VxPersGFLQIst] DECIMAL(18,2),
  [VxPersGFLQSollBenutzerdef] INT NOT NULL DEFAULT 0,
  [VxPersGFLQIstBenutzerdef] INT NOT NULL DEFAULT 0,
  [VxPersGFLQVerkauf] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxPersGFondsLQ] PRIMARY KEY ([VxPersGFLQId]),
  CONSTRAINT [FK_VxPersGFondsLQ_Beteiligung] FOREIGN KEY ([VxPersGFLQPersGFId]) REFERENCES [VxPersGFonds] ([VxPersGFondsId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersGFondsStErg] (
  [VxPersGFStErgId] INT NOT NULL,
  [VxPersGFStErgPersGFId] INT NOT NULL,
  [VxPersGFStErgDatum] DATE,
  [VxPersGFStErgSoll] DECIMAL(18,2),
  [VxPersGFStErgIst] DECIMAL(18,2),
  [VxPersGFStErgSollBenutzerdef] INT NOT NULL DEFAULT 0,
  [VxPersGFStErgIstBenutzerdef] INT NOT NULL DEFAULT 0,
  [VxPersGFStErgEstPos] INT,
  [VxPersGFStErgLand] INT,
  CONSTRAINT [PK_VxPersGFondsStErg] PRIMARY KEY ([VxPersGFStErgId]),
  CONSTRAINT [FK_VxPersGFondsStErg_Beteiligung] FOREIGN KEY ([VxPersGFStErgPersGFId]) REFERENCES [VxPersGFonds] ([VxPersGFondsId]) ON DELETE CASCADE,
  CONSTRAINT [FK_VxPersGFondsStErg_Land] FOREIGN KEY ([VxPersGFStErgLand]) REFERENCES [VxLand] ([VxLandId])
);

CREATE TABLE [VxPersGFondsEinzahlung] (
  [VxPersGFEinzId] INT NOT NULL,
  [VxPersGFEinzPersGFId] INT NOT NULL,
  [VxPersGFEinzDatum] DATE,
  [VxPersGFEinzWert] DECIMAL(18,2),
  [VxPersGFEinzBenutzerdef] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxPersGFondsEinzahlung] PRIMARY KEY ([VxPersGFEinzId]),
  CONSTRAINT [FK_VxPersGFondsEinzahlung_Beteiligung] FOREIGN KEY ([VxPersGFEinzPersGFId]) REFERENCES [VxPersGFonds] ([VxPersGFondsId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersGFondsRestwert] (
  [VxPersGFRWId] INT NOT NULL,
  [VxPersGFRWPersGFId] INT NOT NULL,
  [VxPersGFRWJahr] INT,
  [VxPersGFRWWert] DECIMAL(18,2),
  [VxPersGFRWErbschaft] DECIMAL(18,2),
  [VxPersGFRWSchenkung] DECIMAL(18,2),
  [VxPersGFRWWertBenutzerdef] INT NOT NULL DEFAULT 0,
  [VxPersGFRWErbBenutzerdef] INT NOT NULL DEFAULT 0,
  [VxPersGFRWSchenkBenutzerdef] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxPersGFondsRestwert] PRIMARY KEY ([VxPersGFRWId]),
  CONSTRAINT [FK_VxPersGFondsRestwert_Beteiligung] FOREIGN KEY ([VxPersGFRWPersGFId]) REFERENCES [VxPersGFonds] ([VxPersGFondsId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersGFondsZuPersKredit] (
  [VxPersGFondsZuKrId] INT NOT NULL,
  [VxPersGFondsZuKrPersGFId] INT NOT NULL,
  [VxPersGFondsZuKrPersKrId] INT NOT NULL,
  CONSTRAINT [PK_VxPersGFondsZuPersKredit] PRIMARY KEY ([VxPersGFondsZuKrId]),
  CONSTRAINT [FK_VxPersGFondsZuPersKredit_Beteiligung] FOREIGN KEY ([VxPersGFondsZuKrPersGFId]) REFERENCES [VxPersGFonds] ([VxPersGFondsId]) ON DELETE CASCADE,
  CONSTRAINT [FK_VxPersGFondsZuPersKredit_Kredit] FOREIGN KEY ([VxPersGFondsZuKrPersKrId]) REFERENCES [VxPersKredit] ([VxPersKreditId]) ON DELETE CASCADE
);

CREATE INDEX [VxGFondsLQ_GFId] ON [VxGFondsLQ] ([VxGFondsLQGFId], [VxGFondsLQDatum]);

CREATE INDEX [VxGFondsStErg_GFId] ON [VxGFondsStErg] ([VxGFondsStErgGFId], [VxGFondsStErgDatum]);

CREATE INDEX [VxGFondsEinzahlung_GFId] ON [VxGFondsEinzahlung] ([VxGFondsEinzGFId], [VxGFondsEinzDatum]);

CREATE INDEX [VxGFondsRestwert_GFId] ON [VxGFondsRestwert] ([VxGFondsRWGFId], [VxGFondsRWJahr]);

CREATE INDEX [VxGFondsDok_GFId] ON [VxGFondsDok] ([VxGFondsDokGFId]);

CREATE INDEX [VxPersGFonds_PersId] ON [VxPersGFonds] ([VxPersGFondsPersId]);

CREATE INDEX [VxPersGFonds_GFId] ON [VxPersGFonds] ([VxPersGFondsGFId]);

CREATE INDEX [VxPersGFondsLQ_PersGFId] ON [VxPersGFondsLQ] ([VxPersGFLQPersGFId], [VxPersGFLQDatum]);

CREATE INDEX [VxPersGFondsStErg_PersGFId] ON [VxPersGFondsStErg] ([VxPersGFStErgPersGFId], [VxPersGFStErgDatum]);

CREATE INDEX [VxPersGFondsEinzahlung_PersGFId] ON [VxPersGFondsEinzahlung] ([VxPersGFEinzPersGFId], [VxPersGFEinzDatum]);

CREATE INDEX [VxPersGFondsRestwert_PersGFId] ON [VxPersGFondsRestwert] ([VxPersGFRWPersGFId], [VxPersGFRWJahr]);

CREATE INDEX [VxPersGFondsZuPersKredit_PersGFId] ON [VxPersGFondsZuPersKredit] ([VxPersGFondsZuKrPersGFId]);

CREATE INDEX [VxPersGFondsZuPersKredit_PersKrId] ON [VxPersGFondsZuPersKredit] ([VxPersGFondsZuKrPersKrId]);
