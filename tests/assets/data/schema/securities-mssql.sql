CREATE TABLE [VxWPArt] (
  [VxWPArtId] INT NOT NULL,
  [VxWPArtBez] NVARCHAR(50),
  [VxWPArtFestverz] INT NOT NULL DEFAULT 0,
  [VxWPArtRegion] INT NOT NULL DEFAULT 0,
  [VxWPArtLaufzeit] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxWPArt] PRIMARY KEY ([VxWPArtId])
);

CREATE TABLE [VxWPAnlageRegion] (
  [VxWPAnlageRegionId] INT NOT NULL,
  [VxWPAnlageRegionBez] NVARCHAR(50),
  CONSTRAINT [PK_VxWPAnlageRegion] PRIMARY KEY ([VxWPAnlageRegionId])
);

CREATE TABLE [VxWPSchwerpunkt] (
  [VxWPSchwerpunktId] INT NOT NULL,
  [VxWPSchwerpunktBez] NVARCHAR(50),
  CONSTRAINT [PK_VxWPSchwerpunkt] PRIMARY KEY ([VxWPSchwerpunktId])
);

CREATE TABLE [VxFAUmsatzArt] (
  [VxFAUmsatzArtId] INT NOT NULL,
  [VxFAUmsatzArtBez] NVARCHAR(50),
  CONSTRAINT [PK_VxFAUmsatzArt] PRIMARY KEY ([VxFAUmsatzArtId])
);

CREATE TABLE [VxWertpapier] (
  [VxWPId] INT NOT NULL,
  [VxWPWKN] NVARCHAR(20),
  [VxWPISIN] NVARCHAR(20),
  [VxWPSymbol] NVARCHAR(20),
  [VxWPBez] NVARCHAR(100),
  [VxWPFondsmanager] NVARCHAR(100),
  [VxWPKAG] NVARCHAR(100),
  [VxWPArtId] INT,
  [VxWPWhrgId] INT,
  [VxWPRisikoklasseId] INT,
  [VxWPRegionId] INT,
  [VxWPSchwerpunktId] INT,
  [VxWPZinssatz] DECIMAL(9,4),
  [VxWPAusgabeaufschlag] DECIMAL(9,4),
  [VxWPKursupdate] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxWertpapier] PRIMARY KEY ([VxWPId]),
  CONSTRAINT [FK_VxWertpapier_Art] FOREIGN KEY ([VxWPArtId]) REFERENCES [VxWPArt] ([VxWPArtId]),
  CONSTRAINT [FK_VxWertpapier_Whrg] FOREIGN KEY ([VxWPWhrgId]) REFERENCES [VxWhrg] ([VxWhrgId]),
  CONSTRAINT [FK_VxWertpapier_Risiko] FOREIGN KEY ([VxWPRisikoklasseId]) REFERENCES [VxRisikoklasse] ([VxRisikoklasseId]),
  CONSTRAINT [FK_VxWertpapier_Region] FOREIGN KEY ([VxWPRegionId]) REFERENCES [VxWPAnlageRegion] ([VxWPAnlageRegionId]),
  CONSTRAINT [FK_VxWertpapier_Schwerpunkt] FOREIGN KEY ([VxWPSchwerpunktId]) REFERENCES [VxWPSchwerpunkt] ([VxWPSchwerpunktId])
);

CREATE TABLE [VxWertpapierKurs] (
  [VxWPKursId] INT NOT NULL,
  [VxWPKursWPId] INT NOT NULL,
  [VxWPKursDatum] DATE NOT NULL,
  [VxWPKursAnkauf] DECIMAL(19,4),
  [VxWPKursVerkauf] DECIMAL(19,4),
  [VxWPKursWhrgId] INT,
  CONSTRAINT [PK_VxWertpapierKurs] PRIMARY KEY ([VxWPKursId]),
  CONSTRAINT [FK_VxWertpapierKurs_WP] FOREIGN KEY ([VxWPKursWPId]) REFERENCES [VxWertpapier] ([VxWPId]) ON DELETE CASCADE,
  CONSTRAINT [FK_VxWertpapierKurs_Whrg] FOREIGN KEY ([VxWPKursWhrgId]) REFERENCES [VxWhrg] ([VxWhrgId])
);

CREATE TABLE [VxPersWertpapier] (
  [VxPersWPId] INT NOT NULL,
  [VxPersWPKtoId] INT NOT NULL,
  [VxPersWPWPId] INT,
  [VxPersWPBeginn] DATE,
  [VxPersWPEnde] DATE,
  [VxPersWPAusgabeaufschlag] DECIMAL(9,4),
  [VxPersWPSparbetrag] DECIMAL(19,2),
  [VxPersWPSparIntervall] INT,
  [VxPersWPZahlungsdatum] DATE,
  [VxPersWPZahlungsTag] INT,
  [VxPersWPGenUmsaetze] INT NOT NULL DEFAULT 0,
  [VxPersWPKursgrenzen] INT NOT NULL DEFAULT 0,
  [VxPersWPKursuntergrenze] DECIMAL(19,4),
  [VxPersWPKursobergrenze] DECIMAL(19,4),
  [VxPersWPNotizen] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPersWertpapier] PRIMARY KEY ([VxPersWPId]),
  CONSTRAINT [FK_VxPersWertpapier_Kto] FOREIGN KEY ([VxPersWPKtoId]) REFERENCES [VxPersKto] ([VxPersKtoId]),
  CONSTRAINT [FK_VxPersWertpapier_WP] FOREIGN KEY ([VxPersWPWPId]) REFERENCES [VxWertpapier] ([VxWPId]),
  CONSTRAINT [FK_VxPersWertpapier_Intervall] FOREIGN KEY ([VxPersWPSparIntervall]) REFERENCES [VxIntervall] ([VxIntervallId])
);

CREATE TABLE [VxPersWertpapierUmsatz] (
  [VxPersWPUmsatzId] INT NOT NULL,
  [VxPersWPUmsatzPersWPId] INT NOT NULL,
  [VxPersWPUmsatzDatum] DATE,
  [VxPersWPUmsatzBez] INT,
  [VxPersWPUmsatzAnteile] DECIMAL(19,4),
  [VxPersWPUmsatzBetrag] DECIMAL(19,2),
  [VxPersWPUmsatzSteuer] DECIMAL(19,2),
  [VxPersWPUmsatzAnteileNeu] DECIMAL(19,4),
  [VxPersWPUmsatzBetragNeu] DECIMAL(19,2),
  [VxPersWPUmsatzSparrate] INT NOT NULL DEFAULT 0,
  [VxPersWPUmsatzBenutzerDef] INT NOT NULL DEFAULT 0,
  [VxPersWPUmsatzImportiert] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxPersWertpapierUmsatz] PRIMARY KEY ([VxPersWPUmsatzId]),
  CONSTRAINT [FK_VxPersWertpapierUmsatz_PersWP] FOREIGN KEY ([VxPersWPUmsatzPersWPId]) REFERENCES [VxPersWertpapier] ([VxPersWPId]) ON DELETE CASCADE,
  CONSTRAINT [FK_VxPersWertpapierUmsatz_Art] FOREIGN KEY ([VxPersWPUmsatzBez]) REFERENCES [VxFAUmsatzArt] ([VxFAUmsatzArtId])
);

CREATE INDEX [VxWertpapier_WKN] ON [VxWertpapier] ([VxWPWKN]);

CREATE INDEX [VxWertpapier_ISIN] ON [VxWertpapier] ([VxWPISIN]);

CREATE INDEX [VxWertpapierKurs_WPDatum] ON [VxWertpapierKurs] ([VxWPKursWPId], [VxWPKursDatum], [VxWPKursId]);

CREATE INDEX [VxPersWertpapier_KtoId] ON [VxPersWertpapier] ([VxPersWPKtoId]);

CREATE INDEX [VxPersWertpapier_WPId] ON [VxPersWertpapier] ([VxPersWPWPId], [VxPersWPKursgrenzen]);

CREATE INDEX [VxPersWertpapierUmsatz_PersWPDatum] ON [VxPersWertpapierUmsatz] ([VxPersWPUmsatzPersWPId], [VxPersWPUmsatzDatum], [VxPersWPUmsatzId]);

CREATE VIEW [VxVwPersWPAktuellerStand] ([PersWPId], [Betrag], [Anteile]) AS
SELECT h.VxPersWPId AS PersWPId, CASE WHEN k.VxWPKursAnkauf IS NOT NULL AND (k.VxWPKursWhrgId IS NULL OR k.VxWPKursWhrgId = s.VxWPWhrgId) THEN u.VxPersWPUmsatzAnteileNeu * k.VxWPKursAnkauf ELSE u.VxPersWPUmsatzBetragNeu END AS Betrag, u.VxPersWPUmsatzAnteileNeu AS Anteile
FROM VxPersWertpapier h
INNER JOIN VxPersWertpapierUmsatz u ON u.VxPersWPUmsatzId = (SELECT MAX(u1.VxPersWPUmsatzId) FROM VxPersWertpapierUmsatz u1 WHERE u1.VxPersWPUmsatzPersWPId = h.VxPersWPId AND u1.VxPersWPUmsatzDatum = (SELECT MAX(u2.VxPersWPUmsatzDatum) FROM VxPersWertpapierUmsatz u2 WHERE u2.VxPersWPUmsatzPersWPId = h.VxPersWPId AND u2.VxPersWPUmsatzDatum <= CAST(GETDATE() AS date)))
LEFT JOIN VxWertpapier s ON s.VxWPId = h.VxPersWPWPId
LEFT JOIN VxWertpapierKurs k ON k.VxWPKursId = (SELECT MAX(k1.VxWPKursId) FROM VxWertpapierKurs k1 WHERE k1.VxWPKursWPId = h.VxPersWPWPId AND k1.VxWPKursDatum = (SELECT MAX(k2.VxWPKursDatum) FROM VxWertpapierKurs k2 WHERE k2.VxWPKursWPId = h.VxPersWPWPId AND k2.VxWPKursDatum <= CAST(GETDATE() AS date)));
