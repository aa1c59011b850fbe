CREATE TABLE "VxWPArt" (
  "VxWPArtId" INTEGER NOT NULL,
  "VxWPArtBez" VARCHAR(50),
  "VxWPArtFestverz" INTEGER NOT NULL DEFAULT 0,
  "VxWPArtRegion" INTEGER NOT NULL DEFAULT 0,
  "VxWPArtLaufzeit" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxWPArt" PRIMARY KEY ("VxWPArtId")
);

CREATE TABLE "VxWPAnlageRegion" (
  "VxWPAnlageRegionId" INTEGER NOT NULL,
  "VxWPAnlageRegionBez" VARCHAR(50),
  CONSTRAINT "PK_VxWPAnlageRegion" PRIMARY KEY ("VxWPAnlageRegionId")
);

CREATE TABLE "VxWPSchwerpunkt" (
  "VxWPSchwerpunktId" INTEGER NOT NULL,
  "VxWPSchwerpunktBez" VARCHAR(50),
  CONSTRAINT "PK_VxWPSchwerpunkt" PRIMARY KEY ("VxWPSchwerpunktId")
);

CREATE TABLE "VxFAUmsatzArt" (
  "VxFAUmsatzArtId" INTEGER NOT NULL,
  "VxFAUmsatzArtBez" VARCHAR(50),
  CONSTRAINT "PK_VxFAUmsatzArt" PRIMARY KEY ("VxFAUmsatzArtId")
);

CREATE TABLE "VxWertpapier" (
  "VxWPId" INTEGER NOT NULL,
  "VxWPWKN" VARCHAR(20),
  "VxWPISIN" VARCHAR(20),
  "VxWPSymbol" VARCHAR(20),
  "VxWPBez" VARCHAR(100),
  "VxWPFondsmanager" VARCHAR(100),
  "VxWPKAG" VARCHAR(100),
  "VxWPArtId" INTEGER,
  "VxWPWhrgId" INTEGER,
  "VxWPRisikoklasseId" INTEGER,
  "VxWPRegionId" INTEGER,
  "VxWPSchwerpunktId" INTEGER,
  "VxWPZinssatz" DECIMAL(9,4),
  "VxWPAusgabeaufschlag" DECIMAL(9,4),
  "VxWPKursupdate" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxWertpapier" PRIMARY KEY ("VxWPId"),
  CONSTRAINT "FK_VxWertpapier_Art" FOREIGN KEY ("VxWPArtId") REFERENCES "VxWPArt" ("VxWPArtId"),
  CONSTRAINT "FK_VxWertpapier_Whrg" FOREIGN KEY ("VxWPWhrgId") REFERENCES "VxWhrg" ("VxWhrgId"),
  CONSTRAINT "FK_VxWertpapier_Risiko" FOREIGN KEY ("VxWPRisikoklasseId") REFERENCES "VxRisikoklasse" ("VxRisikoklasseId"),
  CONSTRAINT "FK_VxWertpapier_Region" FOREIGN KEY ("VxWPRegionId") REFERENCES "VxWPAnlageRegion" ("VxWPAnlageRegionId"),
  CONSTRAINT "FK_VxWertpapier_Schwerpunkt" FOREIGN KEY ("VxWPSchwerpunktId") REFERENCES "VxWPSchwerpunkt" ("VxWPSchwerpunktId")
);

CREATE TABLE "VxWertpapierKurs" (
  "VxWPKursId" INTEGER NOT NULL,
  "VxWPKursWPId" INTEGER NOT NULL,
  "VxWPKursDatum" DATE NOT NULL,
  "VxWPKursAnkauf" DECIMAL(19,4),
  "VxWPKursVerkauf" DECIMAL(19,4),
  "VxWPKursWhrgId" INTEGER,
  CONSTRAINT "PK_VxWertpapierKurs" PRIMARY KEY ("VxWPKursId"),
  CONSTRAINT "FK_VxWertpapierKurs_WP" FOREIGN KEY ("VxWPKursWPId") REFERENCES "VxWertpapier" ("VxWPId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxWertpapierKurs_Whrg" FOREIGN KEY ("VxWPKursWhrgId") REFERENCES "VxWhrg" ("VxWhrgId")
);

CREATE TABLE "VxPersWertpapier" (
  "VxPersWPId" INTEGER NOT NULL,
  "VxPersWPKtoId" INTEGER NOT NULL,
  "VxPersWPWPId" INTEGER,
  "VxPersWPBeginn" DATE,
  "VxPersWPEnde" DATE,
  "VxPersWPAusgabeaufschlag" DECIMAL(9,4),
  "VxPersWPSparbetrag" DECIMAL(19,2),
  "VxPersWPSparIntervall" INTEGER,
  "VxPersWPZahlungsdatum" DATE,
  "VxPersWPZahlungsTag" INTEGER,
  "VxPersWPGenUmsaetze" INTEGER NOT NULL DEFAULT 0,
  "VxPersWPKursgrenzen" INTEGER NOT NULL DEFAULT 0,
  "VxPersWPKursuntergrenze" DECIMAL(19,4),
  "VxPersWPKursobergrenze" DECIMAL(19,4),
  "VxPersWPNotizen" TEXT,
  CONSTRAINT "PK_VxPersWertpapier" PRIMARY KEY ("VxPersWPId"),
  CONSTRAINT "FK_VxPersWertpapier_Kto" FOREIGN KEY ("VxPersWPKtoId") REFERENCES "VxPersKto" ("VxPersKtoId"),
  CONSTRAINT "FK_VxPersWertpapier_WP" FOREIGN KEY ("VxPersWPWPId") REFERENCES "VxWertpapier" ("VxWPId"),
  CONSTRAINT "FK_VxPersWertpapier_Intervall" FOREIGN KEY ("VxPersWPSparIntervall") REFERENCES "VxIntervall" ("VxIntervallId")
);

CREATE TABLE "VxPersWertpapierUmsatz" (
  "VxPersWPUmsatzId" INTEGER NOT NULL,
  "VxPersWPUmsatzPersWPId" INTEGER NOT NULL,
  "VxPersWPUmsatzDatum" DATE,
  "VxPersWPUmsatzBez" INTEGER,
  "VxPersWPUmsatzAnteile" DECIMAL(19,4),
  "VxPersWPUmsatzBetrag" DECIMAL(19,2),
  "VxPersWPUmsatzSteuer" DECIMAL(19,2),
  "VxPersWPUmsatzAnteileNeu" DECIMAL(19,4),
  "VxPersWPUmsatzBetragNeu" DECIMAL(19,2),
  "VxPersWPUmsatzSparrate" INTEGER NOT NULL DEFAULT 0,
  "VxPersWPUmsatzBenutzerDef" INTEGER NOT NULL DEFAULT 0,
  "VxPersWPUmsatzImportiert" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxPersWertpapierUmsatz" PRIMARY KEY ("VxPersWPUmsatzId"),
  CONSTRAINT "FK_VxPersWertpapierUmsatz_PersWP" FOREIGN KEY ("VxPersWPUmsatzPersWPId") REFERENCES "VxPersWertpapier" ("VxPersWPId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersWertpapierUmsatz_Art" FOREIGN KEY ("VxPersWPUmsatzBez") REFERENCES "VxFAUmsatzArt" ("VxFAUmsatzArtId")
);

CREATE INDEX "VxWertpapier_WKN" ON "VxWertpapier" ("VxWPWKN");

CREATE INDEX "VxWertpapier_ISIN" ON "VxWertpapier" ("VxWPISIN");

CREATE INDEX "VxWertpapierKurs_WPDatum" ON "VxWertpapierKurs" ("VxWPKursWPId", "VxWPKursDatum", "VxWPKursId");

CREATE INDEX "VxPersWertpapier_KtoId" ON "VxPersWertpapier" ("VxPersWPKtoId");

CREATE INDEX "VxPersWertpapier_WPId" ON "VxPersWertpapier" ("VxPersWPWPId", "VxPersWPKursgrenzen");

CREATE INDEX "VxPersWertpapierUmsatz_PersWPDatum" ON "VxPersWertpapierUmsatz" ("VxPersWPUmsatzPersWPId", "VxPersWPUmsatzDatum", "VxPersWPUmsatzId");

CREATE VIEW "VxVwPersWPAktuellerStand" ("PersWPId", "Betrag", "Anteile") AS
SELECT h.VxPersWPId AS PersWPId, CASE WHEN k.VxWPKursAnkauf IS NOT NULL AND (k.VxWPKursWhrgId IS NULL OR k.VxWPKursWhrgId = s.VxWPWhrgId) THEN u.VxPersWPUmsatzAnteileNeu * k.VxWPKursAnkauf ELSE u.VxPersWPUmsatzBetragNeu END AS Betrag, u.VxPersWPUmsatzAnteileNeu AS Anteile
FROM VxPersWertpapier h
INNER JOIN VxPersWertpapierUmsatz u ON u.VxPersWPUmsatzId = (SELECT MAX(u1.VxPersWPUmsatzId) FROM VxPersWertpapierUmsatz u1 WHERE u1.VxPersWPUmsatzPersWPId = h.VxPersWPId AND u1.VxPersWPUmsatzDatum = (SELECT MAX(u2.VxPersWPUmsatzDatum) FROM VxPersWertpapierUmsatz u2 WHERE u2.VxPersWPUmsatzPersWPId = h.VxPersWPId AND u2.VxPersWPUmsatzDatum <= date('now', 'localtime')))
LEFT JOIN VxWertpapier s ON s.VxWPId = h.VxPersWPWPId
LEFT JOIN VxWertpapierKurs k ON k.VxWPKursId = (SELECT MAX(k1.VxWPKursId) FROM VxWertpapierKurs k1 WHERE k1.VxWPKursWPId = h.VxPersWPWPId AND k1.VxWPKursDatum = (SELECT MAX(k2.VxWPKursDatum) FROM VxWertpapierKurs k2 WHERE k2.VxWPKursWPId = h.VxPersWPWPId AND k2.VxWPKursDatum <= date('now', 'localtime')));
