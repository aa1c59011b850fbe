CREATE TABLE "VxDemoKunde" (
  "VxDemoKundeId" INTEGER NOT NULL,
  "VxDemoKundeName" VARCHAR(80) NOT NULL,
  "VxDemoKundeNummer" BIGINT,
  "VxDemoKundeNotiz" TEXT,
  "VxDemoKundeSaldo" DECIMAL(19,4) NOT NULL DEFAULT 0,
  "VxDemoKundeZins" DECIMAL(7,3) DEFAULT 1.234,
  "VxDemoKundeFaktor" DOUBLE PRECISION DEFAULT 0.5,
  "VxDemoKundeGeburt" DATE DEFAULT '1900-01-31',
  "VxDemoKundeGeaendert" TIMESTAMP,
  "VxDemoKundeAktiv" BOOLEAN NOT NULL DEFAULT 1,
  "VxDemoKundeLand" VARCHAR(40) DEFAULT 'Côte d''Ivoire',
  "VxDemoKundeFoto" BLOB,
  "VxDemoKundeEmail" VARCHAR(120),
  "VxDemoKundeStatus" INTEGER NOT NULL DEFAULT 1,
  CONSTRAINT "PK_VxDemoKunde" PRIMARY KEY ("VxDemoKundeId")
);

CREATE TABLE "VxDemoKonto" (
  "VxDemoKontoKundeId" INTEGER NOT NULL,
  "VxDemoKontoNr" VARCHAR(20) NOT NULL,
  "VxDemoKontoSaldo" DECIMAL(19,4),
  CONSTRAINT "PK_VxDemoKonto" PRIMARY KEY ("VxDemoKontoKundeId", "VxDemoKontoNr"),
  CONSTRAINT "FK_VxDemoKonto_Kunde" FOREIGN KEY ("VxDemoKontoKundeId") REFERENCES "VxDemoKunde" ("VxDemoKundeId") ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE "VxDemoBuchung" (
  "VxDemoBuchungId" BIGINT NOT NULL,
  "VxDemoBuchungKundeId" INTEGER NOT NULL,
  "VxDemoBuchungKontoNr" VARCHAR(20) NOT NULL,
  "VxDemoBuchungBetrag" DECIMAL(19,4) NOT NULL,
  "VxDemoBuchungDatum" DATE NOT NULL,
  CONSTRAINT "PK_VxDemoBuchung" PRIMARY KEY ("VxDemoBuchungId"),
  CONSTRAINT "FK_VxDemoBuchung_Konto" FOREIGN KEY ("VxDemoBuchungKundeId", "VxDemoBuchungKontoNr") REFERENCES "VxDemoKonto" ("VxDemoKontoKundeId", "VxDemoKontoNr")
);

CREATE INDEX "IX_VxDemoKunde_Name" ON "VxDemoKunde" ("VxDemoKundeName", "VxDemoKundeGeburt");

CREATE UNIQUE INDEX "UX_VxDemoKunde_Email" ON "VxDemoKunde" ("VxDemoKundeEmail");

CREATE INDEX "IX_VxDemoBuchung_Datum" ON "VxDemoBuchung" ("VxDemoBuchungDatum");

CREATE VIEW "VxVwDemoSaldo" ("KundeId", "Name", "Betrag", "Status") AS
SELECT k.VxDemoKundeId, k.VxDemoKundeName, COALESCE(SUM(o.VxDemoKontoSaldo), 0), k.VxDemoKundeStatus
FROM VxDemoKunde k
LEFT JOIN VxDemoKonto o ON o.VxDemoKontoKundeId = k.VxDemoKundeId
GROUP BY k.VxDemoKundeId, k.VxDemoKundeName, k.VxDemoKundeStatus;

CREATE VIEW "VxVwDemoGrossKunde" ("KundeId", "Bezeichnung", "Betrag") AS
SELECT KundeId, Name || ' (' || KundeId || ')', Betrag FROM VxVwDemoSaldo WHERE Betrag >= 1000;

CREATE VIEW "VxVwDemoBuchungMonat" ("KundeId", "Monat", "Summe") AS
SELECT VxDemoBuchungKundeId, strftime('%Y-%m', VxDemoBuchungDatum), SUM(VxDemoBuchungBetrag) FROM VxDemoBuchung GROUP BY VxDemoBuchungKundeId, strftime('%Y-%m', VxDemoBuchungDatum);
