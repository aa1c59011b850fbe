CREATE TABLE "VxParam" (
  "VxParamId" INTEGER NOT NULL,
  "VxParamName" VARCHAR(50) COLLATE NOCASE NOT NULL,
  "VxParamBez" VARCHAR(255),
  "VxParamTyp" INTEGER,
  "VxParamWert" VARCHAR(255),
  "VxParamMitarbId" INTEGER,
  "VxParamGruppe" INTEGER,
  "VxParamCanModify" INTEGER,
  "VxParamLkpObj" VARCHAR(50),
  "VxParamLkpAttr" VARCHAR(50),
  "VxParamLkpRslt" VARCHAR(50),
  CONSTRAINT "PK_VxParam" PRIMARY KEY ("VxParamId")
);

CREATE INDEX "VxParam_VxParamName" ON "VxParam" ("VxParamName");

CREATE TABLE "VxWhrg" (
  "VxWhrgId" INTEGER NOT NULL,
  "VxWhrgKuerzel" VARCHAR(10) COLLATE NOCASE NOT NULL,
  "VxWhrgZeichen" VARCHAR(10),
  "VxWhrgBez" VARCHAR(50),
  "VxWhrgAnzEinheiten" INTEGER,
  CONSTRAINT "PK_VxWhrg" PRIMARY KEY ("VxWhrgId")
);

CREATE TABLE "VxWhrgKurs" (
  "VxWhrgKursId" INTEGER NOT NULL,
  "VxWhrgKursWhrgId" INTEGER NOT NULL,
  "VxWhrgKursDatum" DATE NOT NULL,
  "VxWhrgKursInIndex" DOUBLE PRECISION,
  CONSTRAINT "PK_VxWhrgKurs" PRIMARY KEY ("VxWhrgKursId"),
  CONSTRAINT "FK_VxWhrgKurs_VxWhrg" FOREIGN KEY ("VxWhrgKursWhrgId") REFERENCES "VxWhrg" ("VxWhrgId") ON DELETE CASCADE
);

CREATE INDEX "VxWhrg_VxWhrgKuerzel" ON "VxWhrg" ("VxWhrgKuerzel");

CREATE INDEX "VxWhrgKurs_WhrgDatum" ON "VxWhrgKurs" ("VxWhrgKursWhrgId", "VxWhrgKursDatum", "VxWhrgKursId");

CREATE TABLE "VxIntervall" (
  "VxIntervallId" INTEGER NOT NULL,
  "VxIntervallBez" VARCHAR(50),
  "VxIntervallAnzMon" INTEGER,
  CONSTRAINT "PK_VxIntervall" PRIMARY KEY ("VxIntervallId")
);

CREATE TABLE "VxBeteiligungsArtGrp" (
  "VxBetTypGrpId" INTEGER NOT NULL,
  "VxBetTypGrpBez" VARCHAR(50),
  CONSTRAINT "PK_VxBeteiligungsArtGrp" PRIMARY KEY ("VxBetTypGrpId")
);

CREATE TABLE "VxBeteiligungsArt" (
  "VxBetTypId" INTEGER NOT NULL,
  "VxBetTypBez" VARCHAR(50),
  "VxBetTypGrpId" INTEGER,
  "VxBetTypClsName" VARCHAR(50),
  "VxBetTypFormCls" VARCHAR(50),
  CONSTRAINT "PK_VxBeteiligungsArt" PRIMARY KEY ("VxBetTypId"),
  CONSTRAINT "FK_VxBeteiligungsArt_Grp" FOREIGN KEY ("VxBetTypGrpId") REFERENCES "VxBeteiligungsArtGrp" ("VxBetTypGrpId")
);

CREATE TABLE "VxRisikoklasse" (
  "VxRisikoklasseId" INTEGER NOT NULL,
  "VxRisikoklasseBez" VARCHAR(50),
  CONSTRAINT "PK_VxRisikoklasse" PRIMARY KEY ("VxRisikoklasseId")
);

CREATE TABLE "VxEASonstArt" (
  "VxEASonstArtId" INTEGER NOT NULL,
  "VxEASonstArtBez" VARCHAR(50),
  CONSTRAINT "PK_VxEASonstArt" PRIMARY KEY ("VxEASonstArtId")
);

CREATE TABLE "VxEASonstGruppe" (
  "VxEASonstGrpId" INTEGER NOT NULL,
  "VxEASonstGrpBez" VARCHAR(50),
  "VxEASonstGrpArt" INTEGER NOT NULL,
  "VxEASonstGrpEingNetto" INTEGER NOT NULL DEFAULT 0,
  "VxEASonstGrpBUHV" INTEGER NOT NULL DEFAULT 0,
  "VxEASonstGrpBenutzer" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxEASonstGruppe" PRIMARY KEY ("VxEASonstGrpId"),
  CONSTRAINT "FK_VxEASonstGruppe_Art" FOREIGN KEY ("VxEASonstGrpArt") REFERENCES "VxEASonstArt" ("VxEASonstArtId")
);

CREATE TABLE "VxKursUpdateWert" (
  "VxKUWertId" INTEGER NOT NULL,
  "VxKUWertKurzbez" VARCHAR(10) COLLATE NOCASE NOT NULL,
  "VxKUWertBez" VARCHAR(50),
  CONSTRAINT "PK_VxKursUpdateWert" PRIMARY KEY ("VxKUWertId")
);

CREATE TABLE "VxFremdschluessel" (
  "VxFsId" INTEGER NOT NULL,
  "VxFsHKId" INTEGER NOT NULL,
  "VxFsTabelleName" VARCHAR(50) NOT NULL,
  "VxFsTabelleId" INTEGER NOT NULL,
  "VxFsFremdId" VARCHAR(100) NOT NULL,
  CONSTRAINT "PK_VxFremdschluessel" PRIMARY KEY ("VxFsId")
);

CREATE UNIQUE INDEX "VxFremdschluessel_Lokal" ON "VxFremdschluessel" ("VxFsTabelleName", "VxFsHKId", "VxFsTabelleId");

CREATE INDEX "VxFremdschluessel_Fremd" ON "VxFremdschluessel" ("VxFsTabelleName", "VxFsHKId", "VxFsFremdId");
