CREATE TABLE "VxPersAuswArt" (
  "VxPersAuswArtId" INTEGER NOT NULL,
  "VxPersAuswArtBez" VARCHAR(100),
  "VxPersAuswArtClsName" VARCHAR(100),
  "VxPersAuswArtPersSpezifisch" INTEGER,
  "VxPersAuswArtDef" TEXT,
  CONSTRAINT "PK_VxPersAuswArt" PRIMARY KEY ("VxPersAuswArtId")
);

CREATE TABLE "VxPersAuswArtParam" (
  "VxPersAuswArtPrmArtId" INTEGER NOT NULL,
  "VxPersAuswArtPrmId" INTEGER NOT NULL,
  "VxPersAuswArtPrmBez" VARCHAR(50),
  "VxPersAuswArtPrmTyp" INTEGER,
  "VxPersAuswArtPrmAuswahl" INTEGER,
  CONSTRAINT "PK_VxPersAuswArtParam" PRIMARY KEY ("VxPersAuswArtPrmArtId", "VxPersAuswArtPrmId"),
  CONSTRAINT "FK_VxPersAuswArtParam_Art" FOREIGN KEY ("VxPersAuswArtPrmArtId") REFERENCES "VxPersAuswArt" ("VxPersAuswArtId") ON DELETE CASCADE
);

CREATE TABLE "VxPersAuswMappeSeiteTyp" (
  "VxPersAuswMappeSeiteTypId" INTEGER NOT NULL,
  "VxPersAuswMappeSeiteTypBez" VARCHAR(50),
  CONSTRAINT "PK_VxPersAuswMappeSeiteTyp" PRIMARY KEY ("VxPersAuswMappeSeiteTypId")
);

CREATE TABLE "VxPersAuswMappe" (
  "VxPersAuswMappeId" INTEGER NOT NULL,
  "VxPersAuswMappeBez" VARCHAR(100),
  CONSTRAINT "PK_VxPersAuswMappe" PRIMARY KEY ("VxPersAuswMappeId")
);

CREATE TABLE "VxPersAuswMappeSeite" (
  "VxPersAuswMappeSeiteId" INTEGER NOT NULL,
  "VxPersAuswMappeSeiteMappeId" INTEGER NOT NULL,
  "VxPersAuswMappeSeiteNr" INTEGER,
  "VxPersAuswMappeSeiteTypId" INTEGER,
  "VxPersAuswMappeSeiteWert" VARCHAR(255),
  "VxPersAuswMappeSeiteBez" VARCHAR(255),
  CONSTRAINT "PK_VxPersAuswMappeSeite" PRIMARY KEY ("VxPersAuswMappeSeiteId"),
  CONSTRAINT "FK_VxPersAuswMappeSeite_Mappe" FOREIGN KEY ("VxPersAuswMappeSeiteMappeId") REFERENCES "VxPersAuswMappe" ("VxPersAuswMappeId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersAuswMappeSeite_Typ" FOREIGN KEY ("VxPersAuswMappeSeiteTypId") REFERENCES "VxPersAuswMappeSeiteTyp" ("VxPersAuswMappeSeiteTypId")
);

CREATE INDEX "IX_VxPersAuswMappeSeite_Mappe" ON "VxPersAuswMappeSeite" ("VxPersAuswMappeSeiteMappeId");
