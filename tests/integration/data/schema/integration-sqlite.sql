CREATE TABLE "VxKursUpdateDef" (
  "VxKUDefId" INTEGER NOT NULL,
  "VxKUDefBez" VARCHAR(100),
  "VxKUDefURL" VARCHAR(1000),
  "VxKUDefIstWhrg" INTEGER NOT NULL DEFAULT 0,
  "VxKUDefWhrgWPWhrg" INTEGER NOT NULL DEFAULT 0,
  "VxKUDefWhrg" INTEGER,
  CONSTRAINT "PK_VxKursUpdateDef" PRIMARY KEY ("VxKUDefId"),
  CONSTRAINT "FK_VxKursUpdateDef_Whrg" FOREIGN KEY ("VxKUDefWhrg") REFERENCES "VxWhrg" ("VxWhrgId")
);

CREATE TABLE "VxMsWordConfig" (
  "VxMsWordConfigId" INTEGER NOT NULL,
  "VxMsWordConfigBez" VARCHAR(100),
  "VxMsWordConfigDot" VARCHAR(1000),
  "VxMsWordConfigGrpId" INTEGER,
  "VxMsWordConfigXml" TEXT,
  CONSTRAINT "PK_VxMsWordConfig" PRIMARY KEY ("VxMsWordConfigId")
);

CREATE TABLE "VxPersBeteiligungDok" (
  "VxPersBetDokId" INTEGER NOT NULL,
  "VxPersBetDokPersId" INTEGER NOT NULL,
  "VxPersBetDokBetTyp" INTEGER,
  "VxPersBetDokBetId" INTEGER,
  "VxPersBetDokBez" VARCHAR(255),
  "VxPersBetDokDatum" DATE,
  "VxPersBetDokBmrkg" TEXT,
  "VxPersBetDokPfad" VARCHAR(1000),
  "VxPersBetDokInDB" INTEGER NOT NULL DEFAULT 0,
  "VxPersBetDokDaten" BLOB,
  CONSTRAINT "PK_VxPersBeteiligungDok" PRIMARY KEY ("VxPersBetDokId"),
  CONSTRAINT "FK_VxPersBeteiligungDok_PersId" FOREIGN KEY ("VxPersBetDokPersId") REFERENCES "VxPerson" ("VxPersonId")
);

CREATE TABLE "VxPersBeteiligungDokDatei" (
  "VxPersBetDokDateiId" INTEGER NOT NULL,
  "VxPersBetDokDateiDokId" INTEGER NOT NULL,
  "VxPersBetDokDateiDaten" BLOB,
  CONSTRAINT "PK_VxPersBeteiligungDokDatei" PRIMARY KEY ("VxPersBetDokDateiId"),
  CONSTRAINT "FK_VxPersBeteiligungDokDatei_Dok" FOREIGN KEY ("VxPersBetDokDateiDokId") REFERENCES "VxPersBeteiligungDok" ("VxPersBetDokId") ON DELETE CASCADE
);

CREATE INDEX "VxPersBeteiligungDok_PersId" ON "VxPersBeteiligungDok" ("VxPersBetDokPersId");

CREATE INDEX "VxPersBeteiligungDok_Bet" ON "VxPersBeteiligungDok" ("VxPersBetDokBetTyp", "VxPersBetDokBetId");

CREATE INDEX "VxPersBeteiligungDokDatei_DokId" ON "VxPersBeteiligungDokDatei" ("VxPersBetDokDateiDokId");
