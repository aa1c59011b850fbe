CREATE TABLE "VxKreditTyp" (
  "VxKreditTypId" INTEGER NOT NULL,
  "VxKreditTypBez" VARCHAR(50),
  CONSTRAINT "PK_VxKreditTyp" PRIMARY KEY ("VxKreditTypId")
);

CREATE TABLE "VxPersKredit" (
  "VxPersKreditId" INTEGER NOT NULL,
  "VxPersKreditKtoId" INTEGER NOT NULL,
  "VxPersKreditTypId" INTEGER,
  "VxPersKreditBez" VARCHAR(100),
  "VxPersKreditBetrag" DECIMAL(19,2),
  "VxPersKreditWhrgId" INTEGER,
  "VxPersKreditMaxSotiJahr" DECIMAL(19,2),
  "VxPersKreditDisagio" DECIMAL(19,4),
  "VxPersKreditBerater" VARCHAR(100),
  "VxPersKreditKNSonst" VARCHAR(255),
  CONSTRAINT "PK_VxPersKredit" PRIMARY KEY ("VxPersKreditId"),
  CONSTRAINT "FK_VxPersKredit_VxPersKto" FOREIGN KEY ("VxPersKreditKtoId") REFERENCES "VxPersKto" ("VxPersKtoId"),
  CONSTRAINT "FK_VxPersKredit_VxKreditTyp" FOREIGN KEY ("VxPersKreditTypId") REFERENCES "VxKreditTyp" ("VxKreditTypId"),
  CONSTRAINT "FK_VxPersKredit_VxWhrg" FOREIGN KEY ("VxPersKreditWhrgId") REFERENCES "VxWhrg" ("VxWhrgId")
);

CREATE TABLE "VxPersKreditZhlgKond" (
  "VxPersKrZhlgKondId" INTEGER NOT NULL,
  "VxPersKrZhlgKondKrId" INTEGER NOT NULL,
  "VxPersKrZhlgKondVon" DATE NOT NULL,
  "VxPersKrZhlgKondBis" DATE,
  "VxPersKrZhlgKondZins" DECIMAL(19,4),
  "VxPersKrZhlgKondZinsberech" INTEGER,
  "VxPersKrZhlgKondZinsBindg" INTEGER NOT NULL DEFAULT 0,
  "VxPersKrZhlgKondTilgung" INTEGER NOT NULL DEFAULT 1,
  "VxPersKrZhlgKondTilgSatz" DECIMAL(19,4),
  "VxPersKrZhlgKondRate" DECIMAL(19,2),
  "VxPersKrZhlgKondErsteZhlg" DATE,
  "VxPersKrZhlgKondZahlweise" INTEGER,
  "VxPersKrZhlgKondStErg" DECIMAL(19,4),
  CONSTRAINT "PK_VxPersKreditZhlgKond" PRIMARY KEY ("VxPersKrZhlgKondId"),
  CONSTRAINT "FK_VxPersKreditZhlgKond_VxPersKredit" FOREIGN KEY ("VxPersKrZhlgKondKrId") REFERENCES "VxPersKredit" ("VxPersKreditId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersKreditZhlgKond_Zinsberech" FOREIGN KEY ("VxPersKrZhlgKondZinsberech") REFERENCES "VxIntervall" ("VxIntervallId"),
  CONSTRAINT "FK_VxPersKreditZhlgKond_Zahlweise" FOREIGN KEY ("VxPersKrZhlgKondZahlweise") REFERENCES "VxIntervall" ("VxIntervallId")
);

CREATE TABLE "VxPersKreditUmsatz" (
  "VxPersKrUmsatzId" INTEGER NOT NULL,
  "VxPersKrUmsatzKrId" INTEGER NOT NULL,
  "VxPersKrUmsatzDatum" DATE,
  "VxPersKrUmsatzZins" DECIMAL(19,2),
  "VxPersKrUmsatzTilgung" DECIMAL(19,2),
  "VxPersKrUmsatzSoTi" DECIMAL(19,2),
  "VxPersKrUmsatzRate" DECIMAL(19,2),
  "VxPersKrUmsatzRest" DECIMAL(19,2),
  "VxPersKrUmsatzStErg" DECIMAL(19,2),
  CONSTRAINT "PK_VxPersKreditUmsatz" PRIMARY KEY ("VxPersKrUmsatzId"),
  CONSTRAINT "FK_VxPersKreditUmsatz_VxPersKredit" FOREIGN KEY ("VxPersKrUmsatzKrId") REFERENCES "VxPersKredit" ("VxPersKreditId") ON DELETE CASCADE
);

CREATE TABLE "VxPersKreditTilgung" (
  "VxPersKrTilgId" INTEGER NOT NULL,
  "VxPersKrTilgKrId" INTEGER NOT NULL,
  "VxPersKrTilgBetArtId" INTEGER,
  "VxPersKrTilgAnlageId" INTEGER,
  CONSTRAINT "PK_VxPersKreditTilgung" PRIMARY KEY ("VxPersKrTilgId"),
  CONSTRAINT "FK_VxPersKreditTilgung_VxPersKredit" FOREIGN KEY ("VxPersKrTilgKrId") REFERENCES "VxPersKredit" ("VxPersKreditId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersKreditTilgung_BetArt" FOREIGN KEY ("VxPersKrTilgBetArtId") REFERENCES "VxBeteiligungsArt" ("VxBetTypId")
);

CREATE TABLE "VxPersKreditSicherheit" (
  "VxPersKrSichId" INTEGER NOT NULL,
  "VxPersKrSichKrId" INTEGER NOT NULL,
  "VxPersKrSichBez" VARCHAR(255),
  "VxPersKrSichWert" DECIMAL(19,2),
  CONSTRAINT "PK_VxPersKreditSicherheit" PRIMARY KEY ("VxPersKrSichId"),
  CONSTRAINT "FK_VxPersKreditSicherheit_VxPersKredit" FOREIGN KEY ("VxPersKrSichKrId") REFERENCES "VxPersKredit" ("VxPersKreditId") ON DELETE CASCADE
);

CREATE INDEX "VxPersKredit_KtoId" ON "VxPersKredit" ("VxPersKreditKtoId");

CREATE INDEX "VxPersKreditZhlgKond_KrId" ON "VxPersKreditZhlgKond" ("VxPersKrZhlgKondKrId", "VxPersKrZhlgKondVon");

CREATE INDEX "VxPersKreditUmsatz_KrDatum" ON "VxPersKreditUmsatz" ("VxPersKrUmsatzKrId", "VxPersKrUmsatzDatum", "VxPersKrUmsatzId");

CREATE INDEX "VxPersKreditTilgung_KrId" ON "VxPersKreditTilgung" ("VxPersKrTilgKrId");

CREATE INDEX "VxPersKreditSicherheit_KrId" ON "VxPersKreditSicherheit" ("VxPersKrSichKrId");

CREATE VIEW "VxVwAktuellerPersKrUmsatz" ("VxPersKrUmsatzKrId", "VxPersKrUmsatzId", "VxPersKrUmsatzDatum", "VxPersKrUmsatzRest") AS
SELECT u.VxPersKrUmsatzKrId, u.VxPersKrUmsatzId, u.VxPersKrUmsatzDatum, u.VxPersKrUmsatzRest
FROM VxPersKreditUmsatz u
WHERE date(u.VxPersKrUmsatzDatum) <= date('now', 'localtime')
AND NOT EXISTS (SELECT 1 FROM VxPersKreditUmsatz n
  WHERE n.VxPersKrUmsatzKrId = u.VxPersKrUmsatzKrId AND date(n.VxPersKrUmsatzDatum) <= date('now', 'localtime')
  AND (date(n.VxPersKrUmsatzDatum) > date(u.VxPersKrUmsatzDatum) OR (date(n.VxPersKrUmsatzDatum) = date(u.VxPersKrUmsatzDatum) AND n.VxPersKrUmsatzId > u.VxPersKrUmsatzId)));
