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

CREATE TABLE "VxPersonTyp" (
  "VxPersTypId" INTEGER NOT NULL,
  "VxPersTypBez" VARCHAR(50),
  CONSTRAINT "PK_VxPersonTyp" PRIMARY KEY ("VxPersTypId")
);

CREATE TABLE "VxAnrede" (
  "VxAnredeId" INTEGER NOT NULL,
  "VxAnredeBez" VARCHAR(50),
  CONSTRAINT "PK_VxAnrede" PRIMARY KEY ("VxAnredeId")
);

CREATE TABLE "VxTitel" (
  "VxTitelId" INTEGER NOT NULL,
  "VxTitelBez" VARCHAR(50),
  CONSTRAINT "PK_VxTitel" PRIMARY KEY ("VxTitelId")
);

CREATE TABLE "VxPersFamStand" (
  "VxPersFamStandId" INTEGER NOT NULL,
  "VxPersFamStandBez" VARCHAR(50),
  CONSTRAINT "PK_VxPersFamStand" PRIMARY KEY ("VxPersFamStandId")
);

CREATE TABLE "VxPersGueterstand" (
  "VxPersGueterstandId" INTEGER NOT NULL,
  "VxPersGueterstandBez" VARCHAR(50),
  CONSTRAINT "PK_VxPersGueterstand" PRIMARY KEY ("VxPersGueterstandId")
);

CREATE TABLE "VxPersQuelle" (
  "VxPersQuelleId" INTEGER NOT NULL,
  "VxPersQuelleBez" VARCHAR(50),
  CONSTRAINT "PK_VxPersQuelle" PRIMARY KEY ("VxPersQuelleId")
);

CREATE TABLE "VxNotizart" (
  "VxNotizartId" INTEGER NOT NULL,
  "VxNotizartBez" VARCHAR(50),
  CONSTRAINT "PK_VxNotizart" PRIMARY KEY ("VxNotizartId")
);

CREATE TABLE "VxAusweisArt" (
  "VxAusweisArtId" INTEGER NOT NULL,
  "VxAusweisArtBez" VARCHAR(50),
  CONSTRAINT "PK_VxAusweisArt" PRIMARY KEY ("VxAusweisArtId")
);

CREATE TABLE "VxBezTyp" (
  "VxBezTypId" INTEGER NOT NULL,
  "VxBezTypBez" VARCHAR(50),
  CONSTRAINT "PK_VxBezTyp" PRIMARY KEY ("VxBezTypId")
);

CREATE TABLE "VxPerson" (
  "VxPersonId" INTEGER NOT NULL,
  "VxPersonTypId" INTEGER,
  "VxPersonAnredeId" INTEGER,
  "VxPersonTitelId" INTEGER,
  "VxPersonName" VARCHAR(100),
  "VxPersonVorname" VARCHAR(100),
  "VxPersonGebName" VARCHAR(100),
  "VxPersonGebTag" DATE,
  "VxPersonGebOrt" VARCHAR(100),
  "VxPersonBeruf" VARCHAR(100),
  "VxPersonLandId" INTEGER,
  "VxPersonFamStandId" INTEGER,
  "VxPersonGueterstandId" INTEGER,
  "VxPersonHochzeitstag" DATE,
  "VxPersonMitarbId" INTEGER,
  "VxPersonPrioId" INTEGER,
  "VxPersonQuelleId" INTEGER,
  "VxPersonKdNummer" VARCHAR(50),
  "VxPersonErsterKontakt" DATE,
  "VxPersonLetzterKontakt" DATE,
  "VxPersonKorrespondenz" VARCHAR(255),
  "VxPersonMsWordConfigId" INTEGER,
  "VxPersonAnsprache" INTEGER NOT NULL DEFAULT 1,
  "VxPersonHobbies" VARCHAR(255),
  "VxPersonNotizen" TEXT,
  "VxPersonInfoSonst" VARCHAR(255),
  "VxPersonFPIni" TEXT,
  CONSTRAINT "PK_VxPerson" PRIMARY KEY ("VxPersonId")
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
  CONSTRAINT "PK_VxPersAdr" PRIMARY KEY ("VxPersAdrId"),
  CONSTRAINT "FK_VxPersAdr_VxPersAdrPersId" FOREIGN KEY ("VxPersAdrPersId") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE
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
  CONSTRAINT "PK_VxPersKomm" PRIMARY KEY ("VxPersKommId"),
  CONSTRAINT "FK_VxPersKomm_VxPersKommPersId" FOREIGN KEY ("VxPersKommPersId") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE
);

CREATE TABLE "VxPersOrdMrkml" (
  "VxPersOrdMrkmlId" INTEGER NOT NULL,
  "VxPersOrdMrkmlPersId" INTEGER NOT NULL,
  "VxPersOrdMrkmlOMId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxPersOrdMrkml" PRIMARY KEY ("VxPersOrdMrkmlId"),
  CONSTRAINT "FK_VxPersOrdMrkml_VxPersOrdMrkmlPersId" FOREIGN KEY ("VxPersOrdMrkmlPersId") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE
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
  CONSTRAINT "PK_VxPersKto" PRIMARY KEY ("VxPersKtoId"),
  CONSTRAINT "FK_VxPersKto_VxPersKtoPersId" FOREIGN KEY ("VxPersKtoPersId") REFERENCES "VxPerson" ("VxPersonId")
);

CREATE TABLE "VxPersIdent" (
  "VxPersIdentId" INTEGER NOT NULL,
  "VxPersIdentPersId" INTEGER NOT NULL,
  "VxPersIdentArt" INTEGER,
  "VxPersIdentNr" VARCHAR(50),
  "VxPersIdentAmt" VARCHAR(100),
  "VxPersIdentOrt" VARCHAR(100),
  "VxPersIdentDatum" DATE,
  "VxPersIdentGueltig" DATE,
  CONSTRAINT "PK_VxPersIdent" PRIMARY KEY ("VxPersIdentId"),
  CONSTRAINT "FK_VxPersIdent_VxPersIdentPersId" FOREIGN KEY ("VxPersIdentPersId") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE
);

CREATE TABLE "VxPersBez" (
  "VxPersBezId" INTEGER NOT NULL,
  "VxPersBezPersId1" INTEGER NOT NULL,
  "VxPersBezPersId2" INTEGER NOT NULL,
  "VxPersBezTyp1" INTEGER,
  "VxPersBezTyp2" INTEGER,
  CONSTRAINT "PK_VxPersBez" PRIMARY KEY ("VxPersBezId"),
  CONSTRAINT "FK_VxPersBez_VxPersBezPersId1" FOREIGN KEY ("VxPersBezPersId1") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersBez_VxPersBezPersId2" FOREIGN KEY ("VxPersBezPersId2") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE
);

CREATE TABLE "VxPersNotiz" (
  "VxPersNotizId" INTEGER NOT NULL,
  "VxPersNotizPersId" INTEGER NOT NULL,
  "VxPersNotizArt" INTEGER,
  "VxPersNotizBetreff" VARCHAR(255),
  "VxPersNotizText" TEXT,
  "VxPersNotizDatum" TIMESTAMP,
  CONSTRAINT "PK_VxPersNotiz" PRIMARY KEY ("VxPersNotizId"),
  CONSTRAINT "FK_VxPersNotiz_VxPersNotizPersId" FOREIGN KEY ("VxPersNotizPersId") REFERENCES "VxPerson" ("VxPersonId")
);

CREATE TABLE "VxPersNotizAnhang" (
  "VxPersNotizAnhangId" INTEGER NOT NULL,
  "VxPersNotizAnhangNotizId" INTEGER NOT NULL,
  "VxPersNotizAnhangIstDatei" INTEGER NOT NULL DEFAULT 1,
  "VxPersNotizAnhangPfad" VARCHAR(1000),
  "VxPersNotizAnhangDaten" BLOB,
  CONSTRAINT "PK_VxPersNotizAnhang" PRIMARY KEY ("VxPersNotizAnhangId"),
  CONSTRAINT "FK_VxPersNotizAnhang_Notiz" FOREIGN KEY ("VxPersNotizAnhangNotizId") REFERENCES "VxPersNotiz" ("VxPersNotizId") ON DELETE CASCADE
);

CREATE TABLE "VxPersNotizAnhangTemp" (
  "VxPersNotizAnhangTempId" INTEGER NOT NULL,
  "VxPersNotizAnhangTempPfad" VARCHAR(1000),
  "VxPersNotizAnhangTempComp" VARCHAR(255),
  CONSTRAINT "PK_VxPersNotizAnhangTemp" PRIMARY KEY ("VxPersNotizAnhangTempId")
);

CREATE TABLE "VxPersSonst" (
  "VxPersSonstId" INTEGER NOT NULL,
  "VxPersSonstPersId" INTEGER NOT NULL,
  "VxPersSonstTypId" INTEGER,
  "VxPersSonstDaten" TEXT,
  CONSTRAINT "PK_VxPersSonst" PRIMARY KEY ("VxPersSonstId"),
  CONSTRAINT "FK_VxPersSonst_VxPersSonstPersId" FOREIGN KEY ("VxPersSonstPersId") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE
);

CREATE INDEX "VxPerson_Name" ON "VxPerson" ("VxPersonName", "VxPersonVorname");

CREATE INDEX "VxPerson_MitarbId" ON "VxPerson" ("VxPersonMitarbId");

CREATE INDEX "VxPerson_KdNummer" ON "VxPerson" ("VxPersonKdNummer");

CREATE INDEX "VxBank_VxBankBLZ" ON "VxBank" ("VxBankBLZ");

CREATE INDEX "VxPersAdr_PersId" ON "VxPersAdr" ("VxPersAdrPersId");

CREATE INDEX "VxPersKomm_PersId" ON "VxPersKomm" ("VxPersKommPersId");

CREATE INDEX "VxPersOrdMrkml_PersId" ON "VxPersOrdMrkml" ("VxPersOrdMrkmlPersId", "VxPersOrdMrkmlOMId");

CREATE INDEX "VxPersKto_PersId" ON "VxPersKto" ("VxPersKtoPersId", "VxPersKtoTypId");

CREATE INDEX "VxPersIdent_PersId" ON "VxPersIdent" ("VxPersIdentPersId");

CREATE INDEX "VxPersBez_PersId1" ON "VxPersBez" ("VxPersBezPersId1", "VxPersBezTyp2");

CREATE INDEX "VxPersBez_PersId2" ON "VxPersBez" ("VxPersBezPersId2", "VxPersBezTyp1");

CREATE INDEX "VxPersNotiz_PersId" ON "VxPersNotiz" ("VxPersNotizPersId", "VxPersNotizBetreff");

CREATE INDEX "VxPersNotiz_Datum" ON "VxPersNotiz" ("VxPersNotizPersId", "VxPersNotizDatum");

CREATE INDEX "VxPersNotizAnhang_NotizId" ON "VxPersNotizAnhang" ("VxPersNotizAnhangNotizId");

CREATE INDEX "VxPersNotizAnhangTemp_Comp" ON "VxPersNotizAnhangTemp" ("VxPersNotizAnhangTempComp");

CREATE INDEX "VxPersSonst_PersId" ON "VxPersSonst" ("VxPersSonstPersId");

CREATE VIEW "VxVwPersRentendaten" ("VxPersonId", "VxPersRenteneintritt", "VxPersRentenende") AS
SELECT VxPersonId, date(VxPersonGebTag, 'start of month', '+' || (CASE WHEN CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) <= 1946 THEN 780 WHEN CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) <= 1958 THEN 780 + (CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) - 1946) WHEN CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) <= 1963 THEN 792 + 2 * (CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) - 1958) ELSE 804 END + CASE WHEN CAST(strftime('%d', VxPersonGebTag) AS INTEGER) > 1 THEN 1 ELSE 0 END) || ' months'), date(VxPersonGebTag, 'start of month', '+' || ((CASE WHEN CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) <= 1946 THEN 780 WHEN CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) <= 1958 THEN 780 + (CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) - 1946) WHEN CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) <= 1963 THEN 792 + 2 * (CAST(strftime('%Y', VxPersonGebTag) AS INTEGER) - 1958) ELSE 804 END + CASE WHEN CAST(strftime('%d', VxPersonGebTag) AS INTEGER) > 1 THEN 1 ELSE 0 END) + 240) || ' months') FROM VxPerson;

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
  CONSTRAINT "PK_VxBenutzerWVL" PRIMARY KEY ("VxBenutzerWVLId"),
  CONSTRAINT "FK_VxBenutzerWVL_Person" FOREIGN KEY ("VxBenutzerWVLPersId") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE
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

CREATE INDEX "VxBenutzerWVL_Bet" ON "VxBenutzerWVL" ("VxBenutzerWVLBetTyp", "VxBenutzerWVLBetId");

CREATE INDEX "VxBenutzerWVLErl_WVLId" ON "VxBenutzerWVLErl" ("VxBenutzerWVLErlWVLId", "VxBenutzerWVLErlDatum");

CREATE TABLE "VxEStVeranlagung" (
  "VxEStVeranlagungId" INTEGER NOT NULL,
  "VxEStVeranlagungJahr" INTEGER NOT NULL,
  "VxEStVeranlagungTmplId" INTEGER,
  "VxEStVeranlagungAnzKinder" DECIMAL(9,2),
  "VxEStVeranlagungVPGekuerzt" INTEGER NOT NULL DEFAULT 0,
  "VxEStVeranlagungAutoBerech" INTEGER NOT NULL DEFAULT 1,
  "VxEStVeranlagungGeaendert" INTEGER NOT NULL DEFAULT 0,
  "VxEStVeranlagungSteuer" DECIMAL(19,4),
  "VxEStVeranlagungSoli" DECIMAL(19,4),
  "VxEStVeranlagungDS" DECIMAL(9,4),
  "VxEStVeranlagungGS" DECIMAL(9,4),
  "VxEStVeranlagungKapPersSatz" INTEGER NOT NULL DEFAULT 0,
  "VxEStVeranlagungKinderFB" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxEStVeranlagung" PRIMARY KEY ("VxEStVeranlagungId")
);

CREATE TABLE "VxPersEStVeranlagung" (
  "VxPersEStVeranlId" INTEGER NOT NULL,
  "VxPersEStVeranlVeranlId" INTEGER NOT NULL,
  "VxPersEStVeranlPersId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxPersEStVeranlagung" PRIMARY KEY ("VxPersEStVeranlId"),
  CONSTRAINT "FK_VxPersEStVeranlagung_Veranl" FOREIGN KEY ("VxPersEStVeranlVeranlId") REFERENCES "VxEStVeranlagung" ("VxEStVeranlagungId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersEStVeranlagung_Person" FOREIGN KEY ("VxPersEStVeranlPersId") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE
);

CREATE INDEX "VxEStVeranlagung_Jahr" ON "VxEStVeranlagung" ("VxEStVeranlagungJahr");

CREATE INDEX "VxPersEStVeranlagung_PersId" ON "VxPersEStVeranlagung" ("VxPersEStVeranlPersId", "VxPersEStVeranlVeranlId");

CREATE INDEX "VxPersEStVeranlagung_VeranlId" ON "VxPersEStVeranlagung" ("VxPersEStVeranlVeranlId");
