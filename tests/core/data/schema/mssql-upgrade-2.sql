CREATE TABLE [VxDemoBuchung] (
  [VxDemoBuchungId] BIGINT NOT NULL,
  [VxDemoBuchungKundeId] INT NOT NULL,
  [VxDemoBuchungKontoNr] NVARCHAR(20) NOT NULL,
  [VxDemoBuchungBetrag] DECIMAL(19,4) NOT NULL,
  [VxDemoBuchungDatum] DATE NOT NULL,
  CONSTRAINT [PK_VxDemoBuchung] PRIMARY KEY ([VxDemoBuchungId]),
  CONSTRAINT [FK_VxDemoBuchung_Konto] FOREIGN KEY ([VxDemoBuchungKundeId], [VxDemoBuchungKontoNr]) REFERENCES [VxDemoKonto] ([VxDemoKontoKundeId], [VxDemoKontoNr])
);

ALTER TABLE [VxDemoKunde] ADD [VxDemoKundeEmail] NVARCHAR(120);

ALTER TABLE [VxDemoKunde] ADD [VxDemoKundeStatus] INT NOT NULL DEFAULT 1;

CREATE UNIQUE INDEX [UX_VxDemoKunde_Email] ON [VxDemoKunde] ([VxDemoKundeEmail]) WHERE [VxDemoKundeEmail] IS NOT NULL;

CREATE INDEX [IX_VxDemoBuchung_Datum] ON [VxDemoBuchung] ([VxDemoBuchungDatum]);

IF OBJECT_ID(N'[VxVwDemoSaldo]', N'V') IS NOT NULL DROP VIEW [VxVwDemoSaldo];

CREATE VIEW [VxVwDemoSaldo] ([KundeId], [Name], [Betrag], [Status]) AS
SELECT k.VxDemoKundeId, k.VxDemoKundeName, COALESCE(SUM(o.VxDemoKontoSaldo), 0), k.VxDemoKundeStatus
FROM VxDemoKunde k
LEFT JOIN VxDemoKonto o ON o.VxDemoKontoKundeId = k.VxDemoKundeId
GROUP BY k.VxDemoKundeId, k.VxDemoKundeName, k.VxDemoKundeStatus;

IF OBJECT_ID(N'[VxVwDemoGrossKunde]', N'V') IS NOT NULL DROP VIEW [VxVwDemoGrossKunde];

CREATE VIEW [VxVwDemoGrossKunde] ([KundeId], [Bezeichnung], [Betrag]) AS
SELECT KundeId, Name + N' (' + CAST(KundeId AS NVARCHAR(11)) + N')', Betrag FROM VxVwDemoSaldo WHERE Betrag >= 1000;

IF OBJECT_ID(N'[VxVwDemoBuchungMonat]', N'V') IS NOT NULL DROP VIEW [VxVwDemoBuchungMonat];

CREATE VIEW [VxVwDemoBuchungMonat] ([KundeId], [Monat], [Summe]) AS
SELECT VxDemoBuchungKundeId, CONVERT(CHAR(7), VxDemoBuchungDatum, 126), SUM(VxDemoBuchungBetrag) FROM VxDemoBuchung GROUP BY VxDemoBuchungKundeId, CONVERT(CHAR(7), VxDemoBuchungDatum, 126);
