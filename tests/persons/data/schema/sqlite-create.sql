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

CREATE TABLE "VxAdrTyp" (
  "VxAdrTypId" INTEGER NOT NULL,
  "VxAdrTypBez" VARCHAR(50),
  CONSTRAINT "PK_VxAdrTyp" PRIMARY KEY ("VxAdrTypId")
);

CREATE TABLE "VxKommTyp" (
  "VxKommTypId" INTEGER NOT NULL,
  "VxKommTypBez" VARCHAR(50),
  CONSTRAINT "PK_VxKommTyp" PRIMARY KEY ("VxKommTypId")
);

CREATE TABLE "VxLand" (
  "VxLandId" INTEGER NOT NULL,
  "VxLandBez" VARCHAR(50),
  CONSTRAINT "PK_VxLand" PRIMARY KEY ("VxLandId")
);

CREATE TABLE "VxPersPrio" (
  "VxPersPrioId" INTEGER NOT NULL,
  "VxPersPrioBez" VARCHAR(50),
  CONSTRAINT "PK_VxPersPrio" PRIMARY KEY ("VxPersPrioId")
);

CREATE TABLE "VxBank" (
  "VxBankId" INTEGER NOT NULL,
  "VxBankBLZ" VARCHAR(12),
  "VxBankBez" VARCHAR(100),
  "VxBankStrPostfach" VARCHAR(100),
  "VxBankPLZ" VARCHAR(10),
  "VxBankOrt" VARCHAR(100),
  "VxBankTel" VARCHAR(50),
  "VxBankFax" VARCHAR(50),
  CONSTRAINT "PK_VxBank" PRIMARY KEY ("VxBankId")
);

CREATE TABLE "VxOrdMerkmale" (
  "VxOrdMrkmlId" INTEGER NOT NULL,
  "VxOrdMrkmlBez" VARCHAR(100),
  CONSTRAINT "PK_VxOrdMerkmale" PRIMARY KEY ("VxOrdMrkmlId")
);

CREATE TABLE "VxSonstTyp" (
  "VxSonstTypId" INTEGER NOT NULL,
  "VxSonstTypBez" VARCHAR(100),
  "VxSonstTypSpalten" VARCHAR(1000),
  CONSTRAINT "PK_VxSonstTyp" PRIMARY KEY ("VxSonstTypId")
);

CREATE TABLE "VxPersAdr" (
  "VxPersAdrId" INTEGER NOT NULL,
  "VxPersAdrPersId" INTEGER NOT NULL,
  "VxPersAdrTypId" INTEGER,
  "VxPersAdrStrasse" VARCHAR(100),
  "VxPersAdrZusatz" VARCHAR(100),
  "VxPersAdrPLZ" VARCHAR(10),
  "VxPersAdrOrt" VARCHAR(100),
  "VxPersAdrLand" INTEGER,
  "VxPersAdrStd" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxPersAdr" PRIMARY KEY ("VxPersAdrId")
);

CREATE TABLE "VxPersKomm" (
  "VxPersKommId" INTEGER NOT NULL,
  "VxPersKommPersId" INTEGER NOT NULL,
  "VxPersKommTypId" INTEGER,
  "VxPersKommTelefon" VARCHAR(50),
  "VxPersKommTelefax" VARCHAR(50),
  "VxPersKommMobil" VARCHAR(50),
  "VxPersKommEMail" VARCHAR(100),
  "VxPersKommURL" VARCHAR(255),
  "VxPersKommStd" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxPersKomm" PRIMARY KEY ("VxPersKommId")
);

CREATE TABLE "VxPersOrdMrkml" (
  "VxPersOrdMrkmlId" INTEGER NOT NULL,
  "VxPersOrdMrkmlPersId" INTEGER NOT NULL,
  "VxPersOrdMrkmlOMId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxPersOrdMrkml" PRIMARY KEY ("VxPersOrdMrkmlId")
);

CREATE TABLE "VxPersKto" (
  "VxPersKtoId" INTEGER NOT NULL,
  "VxPersKtoPersId" INTEGER NOT NULL,
  "VxPersKtoTypId" INTEGER,
  "VxPersKtoBLZ" INTEGER,
  "VxPersKtoNr" VARCHAR(50),
  "VxPersKtoEroeffnung" DATE,
  "VxPersKtoFremd" INTEGER NOT NULL DEFAULT 0,
  "VxPersKtoIBAN" VARCHAR(34),
  "VxPersKtoBIC" VARCHAR(11),
  "VxPersKtoBmrkg" TEXT,
  CONSTRAINT "PK_VxPersKto" PRIMARY KEY ("VxPersKtoId")
);

CREATE TABLE "VxPersSonst" (
  "VxPersSonstId" INTEGER NOT NULL,
  "VxPersSonstPersId" INTEGER NOT NULL,
  "VxPersSonstTypId" INTEGER,
  "VxPersSonstDaten" TEXT,
  CONSTRAINT "PK_VxPersSonst" PRIMARY KEY ("VxPersSonstId")
);

CREATE INDEX "VxBank_VxBankBLZ" ON "VxBank" ("VxBankBLZ");

CREATE INDEX "VxPersAdr_PersId" ON "VxPersAdr" ("VxPersAdrPersId");

CREATE INDEX "VxPersKomm_PersId" ON "VxPersKomm" ("VxPersKommPersId");

CREATE INDEX "VxPersOrdMrkml_PersId" ON "VxPersOrdMrkml" ("VxPersOrdMrkmlPersId", "VxPersOrdMrkmlOMId");

CREATE INDEX "VxPersKto_PersId" ON "VxPersKto" ("VxPersKtoPersId", "VxPersKtoTypId");

CREATE INDEX "VxPersSonst_PersId" ON "VxPersSonst" ("VxPersSonstPersId");

CREATE TABLE "VxWVLArt" (
  "VxWVLArtId" INTEGER NOT NULL,
  "VxWVLArtBez" VARCHAR(50),
  CONSTRAINT "PK_VxWVLArt" PRIMARY KEY ("VxWVLArtId")
);

CREATE TABLE "VxBenutzerWVL" (
  "VxBenutzerWVLId" INTEGER NOT NULL,
  "VxBenutzerWVLDatumVon" DATE NOT NULL,
  "VxBenutzerWVLDatumBis" DATE,
  "VxBenutzerWVLIntervallId" INTEGER,
  "VxBenutzerWVLPersId" INTEGER,
  "VxBenutzerWVLUserId" INTEGER,
  "VxBenutzerWVLPrioId" INTEGER,
  "VxBenutzerWVLArtId" INTEGER,
  "VxBenutzerWVLBetreff" VARCHAR(255),
  "VxBenutzerWVLText" TEXT,
  "VxBenutzerWVLBetTyp" INTEGER,
  "VxBenutzerWVLBetId" INTEGER,
  CONSTRAINT "PK_VxBenutzerWVL" PRIMARY KEY ("VxBenutzerWVLId")
);

CREATE TABLE "VxBenutzerWVLErl" (
  "VxBenutzerWVLErlId" INTEGER NOT NULL,
  "VxBenutzerWVLErlWVLId" INTEGER NOT NULL,
  "VxBenutzerWVLErlDatum" DATE NOT NULL,
  CONSTRAINT "PK_VxBenutzerWVLErl" PRIMARY KEY ("VxBenutzerWVLErlId"),
  CONSTRAINT "FK_VxBenutzerWVLErl_WVL" FOREIGN KEY ("VxBenutzerWVLErlWVLId") REFERENCES "VxBenutzerWVL" ("VxBenutzerWVLId") ON DELETE CASCADE
);

CREATE INDEX "VxBenutzerWVL_DatumVon" ON "VxBenutzerWVL" ("VxBenutzerWVLDatumVon");

CREATE INDEX "VxBenutzerWVL_PersId" ON "VxBenutzerWVL" ("VxBenutzerWVLPersId");

CREATE INDEX "VxBenutzerWVL_UserId" ON "VxBenutzerWVL" ("VxBenutzerWVLUserId");

CREATE INDEX "VxBenutzerWVLErl_WVLId" ON "VxBenutzerWVLErl" ("VxBenutzerWVLErlWVLId", "VxBenutzerWVLErlDatum");
