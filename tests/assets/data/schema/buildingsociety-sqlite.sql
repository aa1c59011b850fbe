CREATE TABLE "VxPersBSV" (
  "VxPersBSVId" INTEGER NOT NULL,
  "VxPersBSVKtoId" INTEGER NOT NULL,
  "VxPersBSVWhrg" INTEGER,
  "VxPersBSVRisikoklasse" INTEGER,
  "VxPersBSVSumme" DECIMAL(19,2),
  "VxPersBSVAnsparsumme" DECIMAL(19,2),
  "VxPersBSVBesparungPrz" DECIMAL(19,4),
  "VxPersBSVHabensatz" DECIMAL(19,4),
  "VxPersBSVSollsatz" DECIMAL(19,4),
  "VxPersBSVTarif" VARCHAR(50),
  "VxPersBSVZugeteiltAm" DATE,
  "VxPersBSVKreditId" INTEGER,
  "VxPersBSVSparbetrag" DECIMAL(19,2),
  "VxPersBSVSparIntervall" INTEGER,
  "VxPersBSVSpardatum" DATE,
  "VxPersBSVSparTag" INTEGER,
  "VxPersBSVGenSparumsaetze" INTEGER NOT NULL DEFAULT 0,
  "VxPersBSVGenZins" INTEGER NOT NULL DEFAULT 0,
  "VxPersBSVZinsdatum" DATE,
  CONSTRAINT "PK_VxPersBSV" PRIMARY KEY ("VxPersBSVId"),
  CONSTRAINT "FK_VxPersBSV_VxPersKto" FOREIGN KEY ("VxPersBSVKtoId") REFERENCES "VxPersKto" ("VxPersKtoId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersBSV_VxWhrg" FOREIGN KEY ("VxPersBSVWhrg") REFERENCES "VxWhrg" ("VxWhrgId"),
  CONSTRAINT "FK_VxPersBSV_Risikoklasse" FOREIGN KEY ("VxPersBSVRisikoklasse") REFERENCES "VxRisikoklasse" ("VxRisikoklasseId"),
  CONSTRAINT "FK_VxPersBSV_VxPersKredit" FOREIGN KEY ("VxPersBSVKreditId") REFERENCES "VxPersKredit" ("VxPersKreditId") ON DELETE SET NULL,
  CONSTRAINT "FK_VxPersBSV_SparIntervall" FOREIGN KEY ("VxPersBSVSparIntervall") REFERENCES "VxIntervall" ("VxIntervallId")
);

CREATE TABLE "VxPersBSVUmsatz" (
  "VxPersBSVUmsatzId" INTEGER NOT NULL,
  "VxPersBSVUmsatzBSVId" INTEGER NOT NULL,
  "VxPersBSVUmsatzDatum" DATE NOT NULL,
  "VxPersBSVUmsatzBez" INTEGER,
  "VxPersBSVUmsatzBetrag" DECIMAL(19,2),
  "VxPersBSVUmsatzStand" DECIMAL(19,2),
  "VxPersBSVUmsatzIstSpar" INTEGER NOT NULL DEFAULT 0,
  "VxPersBSVUmsatzIstZins" INTEGER NOT NULL DEFAULT 0,
  "VxPersBSVUmsatzBenutzerDef" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxPersBSVUmsatz" PRIMARY KEY ("VxPersBSVUmsatzId"),
  CONSTRAINT "FK_VxPersBSVUmsatz_VxPersBSV" FOREIGN KEY ("VxPersBSVUmsatzBSVId") REFERENCES "VxPersBSV" ("VxPersBSVId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersBSVUmsatz_Art" FOREIGN KEY ("VxPersBSVUmsatzBez") REFERENCES "VxFAUmsatzArt" ("VxFAUmsatzArtId")
);

CREATE INDEX "VxPersBSV_KtoId" ON "VxPersBSV" ("VxPersBSVKtoId");

CREATE INDEX "VxPersBSV_KreditId" ON "VxPersBSV" ("VxPersBSVKreditId");

CREATE INDEX "VxPersBSVUmsatz_BSVDatum" ON "VxPersBSVUmsatz" ("VxPersBSVUmsatzBSVId", "VxPersBSVUmsatzDatum", "VxPersBSVUmsatzId");

CREATE VIEW "VxVwAktuellerPersBSVUmsatz" ("VxPersBSVUmsatzBSVId", "VxPersBSVUmsatzId", "VxPersBSVUmsatzDatum", "VxPersBSVUmsatzStand") AS
SELECT u.VxPersBSVUmsatzBSVId, u.VxPersBSVUmsatzId, u.VxPersBSVUmsatzDatum, u.VxPersBSVUmsatzStand
FROM VxPersBSVUmsatz u
WHERE u.VxPersBSVUmsatzId = (SELECT n.VxPersBSVUmsatzId
  FROM VxPersBSVUmsatz n
  WHERE n.VxPersBSVUmsatzBSVId = u.VxPersBSVUmsatzBSVId
  ORDER BY n.VxPersBSVUmsatzDatum DESC, n.VxPersBSVUmsatzId DESC LIMIT 1);
