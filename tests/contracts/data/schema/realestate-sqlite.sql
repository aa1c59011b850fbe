CREATE TABLE "VxImmoArt" (
  "VxImmoArtId" INTEGER NOT NULL,
  "VxImmoArtBez" VARCHAR(60),
  CONSTRAINT "PK_VxImmoArt" PRIMARY KEY ("VxImmoArtId")
);

CREATE TABLE "VxImmoEAArt" (
  "VxImmoEAArtId" INTEGER NOT NULL,
  "VxImmoEAArtBez" VARCHAR(60),
  CONSTRAINT "PK_VxImmoEAArt" PRIMARY KEY ("VxImmoEAArtId")
);

CREATE TABLE "VxImmoAfaArt" (
  "VxImmoAfaArtId" INTEGER NOT NULL,
  "VxImmoAfaArtBez" VARCHAR(60),
  CONSTRAINT "PK_VxImmoAfaArt" PRIMARY KEY ("VxImmoAfaArtId")
);

CREATE TABLE "VxImmoAfaSzenario" (
  "VxImmoAfaSzenId" INTEGER NOT NULL,
  "VxImmoAfaSzenBez" VARCHAR(100),
  "VxImmoAfaSzenBeschreibung" TEXT,
  CONSTRAINT "PK_VxImmoAfaSzenario" PRIMARY KEY ("VxImmoAfaSzenId")
);

CREATE TABLE "VxImmoAfaSatz" (
  "VxImmoAfaSatzId" INTEGER NOT NULL,
  "VxImmoAfaSatzSzenId" INTEGER NOT NULL,
  "VxImmoAfaSatzPos" INTEGER,
  "VxImmoAfaSatzArtId" INTEGER,
  "VxImmoAfaSatzJahre" INTEGER,
  "VxImmoAfaSatzSatz" DECIMAL(9,4),
  CONSTRAINT "PK_VxImmoAfaSatz" PRIMARY KEY ("VxImmoAfaSatzId"),
  CONSTRAINT "FK_VxImmoAfaSatz_VxImmoAfaSatzSzenId" FOREIGN KEY ("VxImmoAfaSatzSzenId") REFERENCES "VxImmoAfaSzenario" ("VxImmoAfaSzenId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxImmoAfaSatz_VxImmoAfaSatzArtId" FOREIGN KEY ("VxImmoAfaSatzArtId") REFERENCES "VxImmoAfaArt" ("VxImmoAfaArtId")
);

CREATE TABLE "VxImmobilie" (
  "VxImmoId" INTEGER NOT NULL,
  "VxImmoBez" VARCHAR(100),
  "VxImmoArtId" INTEGER,
  "VxImmoBaujahr" INTEGER,
  "VxImmoKaufpreis" DECIMAL(18,2),
  "VxImmoWert" DECIMAL(18,2),
  "VxImmoGrundstFlaeche" DECIMAL(12,2),
  "VxImmoWohnflaeche" DECIMAL(12,2),
  "VxImmoVermietFlaeche" DECIMAL(12,2),
  "VxImmoRisikoklasse" INTEGER,
  "VxImmoWhrg" INTEGER,
  "VxImmoAfaSzenId" INTEGER,
  "VxImmoAfaGrundlage" DECIMAL(18,2),
  "VxImmoAfaBeginn" DATE,
  "VxImmoAfaEnde" DATE,
  "VxImmoBmrkg" TEXT,
  CONSTRAINT "PK_VxImmobilie" PRIMARY KEY ("VxImmoId"),
  CONSTRAINT "FK_VxImmobilie_VxImmoWhrg" FOREIGN KEY ("VxImmoWhrg") REFERENCES "VxWhrg" ("VxWhrgId")
);

CREATE TABLE "VxImmoEinnahmeAusgabe" (
  "VxImmoEAId" INTEGER NOT NULL,
  "VxImmoEAImmoId" INTEGER NOT NULL,
  "VxImmoEAJahr" INTEGER NOT NULL,
  "VxImmoEAMiete" DECIMAL(18,2),
  "VxImmoEAKosten" DECIMAL(18,2),
  "VxImmoEAAfa" DECIMAL(18,2),
  CONSTRAINT "PK_VxImmoEinnahmeAusgabe" PRIMARY KEY ("VxImmoEAId"),
  CONSTRAINT "FK_VxImmoEinnahmeAusgabe_VxImmoEAImmoId" FOREIGN KEY ("VxImmoEAImmoId") REFERENCES "VxImmobilie" ("VxImmoId") ON DELETE CASCADE
);

CREATE TABLE "VxImmoEAParam" (
  "VxImmoEAParamId" INTEGER NOT NULL,
  "VxImmoEAParamImmoId" INTEGER NOT NULL,
  "VxImmoEAParamVon" INTEGER,
  "VxImmoEAParamBis" INTEGER,
  "VxImmoEAParamArt" INTEGER,
  "VxImmoEAParamWert" DECIMAL(18,2),
  "VxImmoEAParamStgrg" DECIMAL(9,4),
  CONSTRAINT "PK_VxImmoEAParam" PRIMARY KEY ("VxImmoEAParamId"),
  CONSTRAINT "FK_VxImmoEAParam_VxImmoEAParamImmoId" FOREIGN KEY ("VxImmoEAParamImmoId") REFERENCES "VxImmobilie" ("VxImmoId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxImmoEAParam_VxImmoEAParamArt" FOREIGN KEY ("VxImmoEAParamArt") REFERENCES "VxImmoEAArt" ("VxImmoEAArtId")
);

CREATE TABLE "VxPersImmobilie" (
  "VxPersImmoId" INTEGER NOT NULL,
  "VxPersImmoPersId" INTEGER,
  "VxPersImmoImmoId" INTEGER,
  "VxPersImmoAnteil" DECIMAL(9,4),
  "VxPersImmoDatum" DATE,
  "VxPersImmoEigen" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxPersImmobilie" PRIMARY KEY ("VxPersImmoId"),
  CONSTRAINT "FK_VxPersImmobilie_VxPersImmoPersId" FOREIGN KEY ("VxPersImmoPersId") REFERENCES "VxPerson" ("VxPersonId"),
  CONSTRAINT "FK_VxPersImmobilie_VxPersImmoImmoId" FOREIGN KEY ("VxPersImmoImmoId") REFERENCES "VxImmobilie" ("VxImmoId")
);

CREATE TABLE "VxPersImmoZuPersKredit" (
  "VxPersImmoZuKrId" INTEGER NOT NULL,
  "VxPersImmoZuKrPersImmoId" INTEGER NOT NULL,
  "VxPersImmoZuKrPersKrId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxPersImmoZuPersKredit" PRIMARY KEY ("VxPersImmoZuKrId"),
  CONSTRAINT "FK_VxPersImmoZuPersKredit_VxPersImmoZuKrPersImmoId" FOREIGN KEY ("VxPersImmoZuKrPersImmoId") REFERENCES "VxPersImmobilie" ("VxPersImmoId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersImmoZuPersKredit_VxPersImmoZuKrPersKrId" FOREIGN KEY ("VxPersImmoZuKrPersKrId") REFERENCES "VxPersKredit" ("VxPersKreditId") ON DELETE CASCADE
);

CREATE INDEX "VxImmoAfaSatz_SzenId" ON "VxImmoAfaSatz" ("VxImmoAfaSatzSzenId", "VxImmoAfaSatzPos");

CREATE UNIQUE INDEX "VxImmoEinnahmeAusgabe_Jahr" ON "VxImmoEinnahmeAusgabe" ("VxImmoEAImmoId", "VxImmoEAJahr");

CREATE INDEX "VxImmoEAParam_ImmoId" ON "VxImmoEAParam" ("VxImmoEAParamImmoId");

CREATE INDEX "VxPersImmobilie_PersId" ON "VxPersImmobilie" ("VxPersImmoPersId");

CREATE INDEX "VxPersImmobilie_ImmoId" ON "VxPersImmobilie" ("VxPersImmoImmoId");

CREATE INDEX "VxPersImmoZuPersKredit_PersImmoId" ON "VxPersImmoZuPersKredit" ("VxPersImmoZuKrPersImmoId");
