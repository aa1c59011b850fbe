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
