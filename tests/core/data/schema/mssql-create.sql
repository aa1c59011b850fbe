CREATE TABLE [VxDemoKunde] (
  [VxDemoKundeId] INT NOT NULL,
  [VxDemoKundeName] NVARCHAR(80) NOT NULL,
  [VxDemoKundeNummer] BIGINT,
  [VxDemoKundeNotiz] NVARCHAR(MAX),
  [VxDemoKundeSaldo] DECIMAL(19,4) NOT NULL DEFAULT 0,
  [VxDemoKundeZins] DECIMAL(7,3) DEFAULT 1.234,
  [VxDemoKundeFaktor] FLOAT DEFAULT 0.5,
  [VxDemoKundeGeburt] DATE DEFAULT '19000131',
  [VxDemoKundeGeaendert] DATETIME,
  [VxDemoKundeAktiv] BIT NOT NULL DEFAULT 1,
  [VxDemoKundeLand] NVARCHAR(40) DEFAULT N'Côte d''Ivoire',
  [VxDemoKundeFoto] VARBINARY(MAX),
  [VxDemoKundeEmail] NVARCHAR(120),
  [VxDemoKundeStatus] INT NOT NULL DEFAULT 1,
  CONSTRAINT [PK_VxDemoKunde] PRIMARY KEY ([VxDemoKundeId])
);

CREATE TABLE [VxDemoKonto] (
  [VxDemoKontoKundeId] INT NOT NULL,
  [VxDemoKontoNr] NVARCHAR(20) NOT NULL,
  [VxDemoKontoSaldo] DECIMAL(19,4),
  CONSTRAINT [PK_VxDemoKonto] PRIMARY KEY ([VxDemoKontoKundeId], [VxDemoKontoNr]),
  CONSTRAINT [FK_VxDemoKonto_Kunde] FOREIGN KEY ([VxDemoKontoKundeId]) REFERENCES [VxDemoKunde] ([VxDemoKundeId]) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE [VxDemoBuchung] (
  [VxDemoBuchungId] BIGINT NOT NULL,
  [VxDemoBuchungKundeId] INT NOT NULL,
  [VxDemoBuchungKontoNr] NVARCHAR(20) NOT NULL,
  [VxDemoBuchungBetrag] DECIMAL(19,4) NOT NULL,
  [VxDemoBuchungDatum] DATE NOT NULL,
  CONSTRAINT [PK_VxDemoBuchung] PRIMARY KEY ([VxDemoBuchungId]),
  CONSTRAINT [FK_VxDemoBuchung_Konto] FOREIGN KEY ([VxDemoBuchungKundeId], [VxDemoBuchungKontoNr]) REFERENCES [VxDemoKonto] ([VxDemoKontoKundeId], [VxDemoKontoNr])
);

CREATE INDEX [IX_VxDemoKunde_Name] ON [VxDemoKunde] ([VxDemoKundeName], [VxDemoKundeGeburt]);

CREATE UNIQUE INDEX [UX_VxDemoKunde_Email] ON [VxDemoKunde] ([VxDemoKundeEmail]) WHERE [VxDemoKundeEmail] IS NOT NULL;

CREATE INDEX [IX_VxDemoBuchung_Datum] ON [VxDemoBuchung] ([VxDemoBuchungDatum]);

CREATE VIEW [VxVwDemoSaldo] ([KundeId], [Name], [Betrag], [Status]) AS
SELECT k.VxDemoKundeId, k.VxDemoKundeName, COALESCE(SUM(o.VxDemoKontoSaldo), 0), k.VxDemoKundeStatus
FROM VxDemoKunde k
LEFT JOIN VxDemoKonto o ON o.VxDemoKontoKundeId = k.VxDemoKundeId
GROUP BY k.VxDemoKundeId, k.VxDemoKundeName, k.VxDemoKundeStatus;

CREATE VIEW [VxVwDemoGrossKunde] ([KundeId], [Bezeichnung], [Betrag]) AS
SELECT KundeId, Name + N' (' + CAST(KundeId AS NVARCHAR(11)) + N')', Betrag FROM VxVwDemoSaldo WHERE Betrag >= 1000;

CREATE VIEW [VxVwDemoBuchungMonat] ([KundeId], [Monat], [Summe]) AS
SELECT VxDemoBuchungKundeId, CONVERT(CHAR(7), VxDemoBuchungDatum, 126), SUM(VxDemoBuchungBetrag) FROM VxDemoBuchung GROUP BY VxDemoBuchungKundeId, CONVERT(CHAR(7), VxDemoBuchungDatum, 126);
