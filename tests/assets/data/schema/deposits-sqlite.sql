CREATE TABLE "VxPersBankanlageArt" (
  "VxPersBankAnlArtId" INTEGER NOT NULL,
  "VxPersBankAnlArtBez" VARCHAR(50),
  CONSTRAINT "PK_VxPersBankanlageArt" PRIMARY KEY ("VxPersBankAnlArtId")
);

CREATE TABLE "VxPersBankanlage" (
  "VxPersBankAnlId" INTEGER NOT NULL,
  "VxPersBankAnlKtoId" INTEGER NOT NULL,
  "VxPersBankAnlArt" INTEGER,
  "VxPersBankAnlRisikoklasse" INTEGER,
  "VxPersBankAnlWhrg" INTEGER,
  "VxPersBankAnlFaellig" DATE,
  "VxPersBankAnlGenUmsaetze" INTEGER NOT NULL DEFAULT 0,
  "VxPersBankAnlSparbetrag" DECIMAL(19,2),
  "VxPersBankAnlSpardatum" DATE,
  "VxPersBankAnlSparIntervall" INTEGER,
  "VxPersBankAnlSparTag" INTEGER,
  "VxPersBankAnlZielsumme" DECIMAL(19,2),
  "VxPersBankAnlZinsdatum" DATE,
  "VxPersBankAnlZinszhlg" INTEGER,
  "VxPersBankAnlZinsTag" INTEGER,
  CONSTRAINT "PK_VxPersBankanlage" PRIMARY KEY ("VxPersBankAnlId"),
  CONSTRAINT "FK_VxPersBankanlage_VxPersKto" FOREIGN KEY ("VxPersBankAnlKtoId") REFERENCES "VxPersKto" ("VxPersKtoId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersBankanlage_Art" FOREIGN KEY ("VxPersBankAnlArt") REFERENCES "VxPersBankanlageArt" ("VxPersBankAnlArtId"),
  CONSTRAINT "FK_VxPersBankanlage_Risikoklasse" FOREIGN KEY ("VxPersBankAnlRisikoklasse") REFERENCES "VxRisikoklasse" ("VxRisikoklasseId"),
  CONSTRAINT "FK_VxPersBankanlage_VxWhrg" FOREIGN KEY ("VxPersBankAnlWhrg") REFERENCES "VxWhrg" ("VxWhrgId"),
  CONSTRAINT "FK_VxPersBankanlage_SparIntervall" FOREIGN KEY ("VxPersBankAnlSparIntervall") REFERENCES "VxIntervall" ("VxIntervallId"),
  CONSTRAINT "FK_VxPersBankanlage_Zinszhlg" FOREIGN KEY ("VxPersBankAnlZinszhlg") REFERENCES "VxIntervall" ("VxIntervallId")
);

CREATE TABLE "VxPersBankanlageUmsatz" (
  "VxPersBankAnlUmsatzId" INTEGER NOT NULL,
  "VxPersBankAnlUmsatzAnlId" INTEGER NOT NULL,
  "VxPersBankAnlUmsatzDatum" DATE NOT NULL,
  "VxPersBankAnlUmsatzBez" INTEGER,
  "VxPersBankAnlUmsatzBetrag" DECIMAL(19,2),
  "VxPersBankAnlUmsatzStand" DECIMAL(19,2),
  "VxPersBankAnlUmsatzSpar" INTEGER NOT NULL DEFAULT 0,
  "VxPersBankAnlUmsatzZins" INTEGER NOT NULL DEFAULT 0,
  "VxPersBankAnlUmsatzBenutzerDef" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxPersBankanlageUmsatz" PRIMARY KEY ("VxPersBankAnlUmsatzId"),
  CONSTRAINT "FK_VxPersBankanlageUmsatz_VxPersBankanlage" FOREIGN KEY ("VxPersBankAnlUmsatzAnlId") REFERENCES "VxPersBankanlage" ("VxPersBankAnlId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersBankanlageUmsatz_Art" FOREIGN KEY ("VxPersBankAnlUmsatzBez") REFERENCES "VxFAUmsatzArt" ("VxFAUmsatzArtId")
);

CREATE TABLE "VxPersBankanlageKond" (
  "VxPersBankAnlKondId" INTEGER NOT NULL,
  "VxPersBankAnlKondAnlId" INTEGER NOT NULL,
  "VxPersBankAnlKondVon" DATE,
  "VxPersBankAnlKondBis" DATE,
  "VxPersBankAnlKondSatz" DECIMAL(19,4),
  CONSTRAINT "PK_VxPersBankanlageKond" PRIMARY KEY ("VxPersBankAnlKondId"),
  CONSTRAINT "FK_VxPersBankanlageKond_VxPersBankanlage" FOREIGN KEY ("VxPersBankAnlKondAnlId") REFERENCES "VxPersBankanlage" ("VxPersBankAnlId") ON DELETE CASCADE
);

CREATE INDEX "VxPersBankanlage_KtoId" ON "VxPersBankanlage" ("VxPersBankAnlKtoId");

CREATE INDEX "VxPersBankanlageUmsatz_AnlDatum" ON "VxPersBankanlageUmsatz" ("VxPersBankAnlUmsatzAnlId", "VxPersBankAnlUmsatzDatum", "VxPersBankAnlUmsatzId");

CREATE INDEX "VxPersBankanlageKond_AnlId" ON "VxPersBankanlageKond" ("VxPersBankAnlKondAnlId", "VxPersBankAnlKondVon");

CREATE VIEW "VxVwAktuellerPersBaUmsatz" ("VxPersBankAnlUmsatzAnlId", "VxPersBankAnlUmsatzId", "VxPersBankAnlUmsatzDatum", "VxPersBankAnlUmsatzStand") AS
SELECT u.VxPersBankAnlUmsatzAnlId, u.VxPersBankAnlUmsatzId, u.VxPersBankAnlUmsatzDatum, u.VxPersBankAnlUmsatzStand
FROM VxPersBankanlageUmsatz u
WHERE u.VxPersBankAnlUmsatzId = (SELECT n.VxPersBankAnlUmsatzId
  FROM VxPersBankanlageUmsatz n
  WHERE n.VxPersBankAnlUmsatzAnlId = u.VxPersBankAnlUmsatzAnlId
  ORDER BY n.VxPersBankAnlUmsatzDatum DESC, n.VxPersBankAnlUmsatzId DESC LIMIT 1);
