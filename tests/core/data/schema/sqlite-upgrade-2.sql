CREATE TABLE "VxDemoBuchung" (
  "VxDemoBuchungId" BIGINT NOT NULL,
  "VxDemoBuchungKundeId" INTEGER NOT NULL,
  "VxDemoBuchungKontoNr" VARCHAR(20) NOT NULL,
  "VxDemoBuchungBetrag" DECIMAL(19,4) NOT NULL,
  "VxDemoBuchungDatum" DATE NOT NULL,
  CONSTRAINT "PK_VxDemoBuchung" PRIMARY KEY ("VxDemoBuchungId"),
  CONSTRAINT "FK_VxDemoBuchung_Konto" FOREIGN KEY ("VxDemoBuchungKundeId", "VxDemoBuchungKontoNr") REFERENCES "VxDemoKonto" ("VxDemoKontoKundeId", "VxDemoKontoNr")
);

ALTER TABLE "VxDemoKunde" ADD COLUMN "VxDemoKundeEmail" VARCHAR(120);

ALTER TABLE "VxDemoKunde" ADD COLUMN "VxDemoKundeStatus" INTEGER NOT NULL DEFAULT 1;

CREATE UNIQUE INDEX "UX_VxDemoKunde_Email" ON "VxDemoKunde" ("VxDemoKundeEmail");

CREATE INDEX "IX_VxDemoBuchung_Datum" ON "VxDemoBuchung" ("VxDemoBuchungDatum");

DROP VIEW IF EXISTS "VxVwDemoSaldo";

CREATE VIEW "VxVwDemoSaldo" ("KundeId", "Name", "Betrag", "Status") AS
SELECT k.VxDemoKundeId, k.VxDemoKundeName, COALESCE(SUM(o.VxDemoKontoSaldo), 0), k.VxDemoKundeStatus
FROM VxDemoKunde k
LEFT JOIN VxDemoKonto o ON o.VxDemoKontoKundeId = k.VxDemoKundeId
GROUP BY k.VxDemoKundeId, k.VxDemoKundeName, k.VxDemoKundeStatus;

DROP VIEW IF EXISTS "VxVwDemoGrossKunde";

CREATE VIEW "VxVwDemoGrossKunde" ("KundeId", "Bezeichnung", "Betrag") AS
SELECT KundeId, Name || ' (' || KundeId || ')', Betrag FROM VxVwDemoSaldo WHERE Betrag >= 1000;

DROP VIEW IF EXISTS "VxVwDemoBuchungMonat";

CREATE VIEW "VxVwDemoBuchungMonat" ("KundeId", "Monat", "Summe") AS
SELECT VxDemoBuchungKundeId, strftime('%Y-%m', VxDemoBuchungDatum), SUM(VxDemoBuchungBetrag) FROM VxDemoBuchung GROUP BY VxDemoBuchungKundeId, strftime('%Y-%m', VxDemoBuchungDatum);
