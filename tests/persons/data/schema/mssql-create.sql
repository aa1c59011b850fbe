CREATE TABLE [VxParam] (
  [VxParamId] INT NOT NULL,
  [VxParamName] NVARCHAR(50) COLLATE Latin1_General_CI_AS NOT NULL,
  [VxParamBez] NVARCHAR(255),
  [VxParamTyp] INT,
  [VxParamWert] NVARCHAR(255),
  [VxParamMitarbId] INT,
  [VxParamGruppe] INT,
  [VxParamCanModify] INT,
  [VxParamLkpObj] NVARCHAR(50),
  [VxParamLkpAttr] NVARCHAR(50),
  [VxParamLkpRslt] NVARCHAR(50),
  CONSTRAINT [PK_VxParam] PRIMARY KEY ([VxParamId])
);

CREATE INDEX [VxParam_VxParamName] ON [VxParam] ([VxParamName]);

CREATE TABLE [VxWhrg] (
  [VxWhrgId] INT NOT NULL,
  [VxWhrgKuerzel] NVARCHAR(10) COLLATE Latin1_General_CI_AS NOT NULL,
  [VxWhrgZeichen] NVARCHAR(10),
  [VxWhrgBez] NVARCHAR(50),
  [VxWhrgAnzEinheiten] INT,
  CONSTRAINT [PK_VxWhrg] PRIMARY KEY ([VxWhrgId])
);

CREATE TABLE [VxWhrgKurs] (
  [VxWhrgKursId] INT NOT NULL,
  [VxWhrgKursWhrgId] INT NOT NULL,
  [VxWhrgKursDatum] DATE NOT NULL,
  [VxWhrgKursInIndex] FLOAT,
  CONSTRAINT [PK_VxWhrgKurs] PRIMARY KEY ([VxWhrgKursId]),
  CONSTRAINT [FK_VxWhrgKurs_VxWhrg] FOREIGN KEY ([VxWhrgKursWhrgId]) REFERENCES [VxWhrg] ([VxWhrgId]) ON DELETE CASCADE
);

CREATE INDEX [VxWhrg_VxWhrgKuerzel] ON [VxWhrg] ([VxWhrgKuerzel]);

CREATE INDEX [VxWhrgKurs_WhrgDatum] ON [VxWhrgKurs] ([VxWhrgKursWhrgId], [VxWhrgKursDatum], [VxWhrgKursId]);

CREATE TABLE [VxIntervall] (
  [VxIntervallId] INT NOT NULL,
  [VxIntervallBez] NVARCHAR(50),
  [VxIntervallAnzMon] INT,
  CONSTRAINT [PK_VxIntervall] PRIMARY KEY ([VxIntervallId])
);

CREATE TABLE [VxBeteiligungsArtGrp] (
  [VxBetTypGrpId] INT NOT NULL,
  [VxBetTypGrpBez] NVARCHAR(50),
  CONSTRAINT [PK_VxBeteiligungsArtGrp] PRIMARY KEY ([VxBetTypGrpId])
);

CREATE TABLE [VxBeteiligungsArt] (
  [VxBetTypId] INT NOT NULL,
  [VxBetTypBez] NVARCHAR(50),
  [VxBetTypGrpId] INT,
  [VxBetTypClsName] NVARCHAR(50),
  [VxBetTypFormCls] NVARCHAR(50),
  CONSTRAINT [PK_VxBeteiligungsArt] PRIMARY KEY ([VxBetTypId]),
  CONSTRAINT [FK_VxBeteiligungsArt_Grp] FOREIGN KEY ([VxBetTypGrpId]) REFERENCES [VxBeteiligungsArtGrp] ([VxBetTypGrpId])
);

CREATE TABLE [VxRisikoklasse] (
  [VxRisikoklasseId] INT NOT NULL,
  [VxRisikoklasseBez] NVARCHAR(50),
  CONSTRAINT [PK_VxRisikoklasse] PRIMARY KEY ([VxRisikoklasseId])
);

CREATE TABLE [VxEASonstArt] (
  [VxEASonstArtId] INT NOT NULL,
  [VxEASonstArtBez] NVARCHAR(50),
  CONSTRAINT [PK_VxEASonstArt] PRIMARY KEY ([VxEASonstArtId])
);

CREATE TABLE [VxEASonstGruppe] (
  [VxEASonstGrpId] INT NOT NULL,
  [VxEASonstGrpBez] NVARCHAR(50),
  [VxEASonstGrpArt] INT NOT NULL,
  [VxEASonstGrpEingNetto] INT NOT NULL DEFAULT 0,
  [VxEASonstGrpBUHV] INT NOT NULL DEFAULT 0,
  [VxEASonstGrpBenutzer] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxEASonstGruppe] PRIMARY KEY ([VxEASonstGrpId]),
  CONSTRAINT [FK_VxEASonstGruppe_Art] FOREIGN KEY ([VxEASonstGrpArt]) REFERENCES [VxEASonstArt] ([VxEASonstArtId])
);

CREATE TABLE [VxKursUpdateWert] (
  [VxKUWertId] INT NOT NULL,
  [VxKUWertKurzbez] NVARCHAR(10) COLLATE Latin1_General_CI_AS NOT NULL,
  [VxKUWertBez] NVARCHAR(50),
  CONSTRAINT [PK_VxKursUpdateWert] PRIMARY KEY ([VxKUWertId])
);

CREATE TABLE [VxFremdschluessel] (
  [VxFsId] INT NOT NULL,
  [VxFsHKId] INT NOT NULL,
  [VxFsTabelleName] NVARCHAR(50) NOT NULL,
  [VxFsTabelleId] INT NOT NULL,
  [VxFsFremdId] NVARCHAR(100) NOT NULL,
  CONSTRAINT [PK_VxFremdschluessel] PRIMARY KEY ([VxFsId])
);

CREATE UNIQUE INDEX [VxFremdschluessel_Lokal] ON [VxFremdschluessel] ([VxFsTabelleName], [VxFsHKId], [VxFsTabelleId]);

CREATE INDEX [VxFremdschluessel_Fremd] ON [VxFremdschluessel] ([VxFsTabelleName], [VxFsHKId], [VxFsFremdId]);

CREATE TABLE [VxAdrTyp] (
  [VxAdrTypId] INT NOT NULL,
  [VxAdrTypBez] NVARCHAR(50),
  CONSTRAINT [PK_VxAdrTyp] PRIMARY KEY ([VxAdrTypId])
);

CREATE TABLE [VxKommTyp] (
  [VxKommTypId] INT NOT NULL,
  [VxKommTypBez] NVARCHAR(50),
  CONSTRAINT [PK_VxKommTyp] PRIMARY KEY ([VxKommTypId])
);

CREATE TABLE [VxLand] (
  [VxLandId] INT NOT NULL,
  [VxLandBez] NVARCHAR(50),
  CONSTRAINT [PK_VxLand] PRIMARY KEY ([VxLandId])
);

CREATE TABLE [VxPersPrio] (
  [VxPersPrioId] INT NOT NULL,
  [VxPersPrioBez] NVARCHAR(50),
  CONSTRAINT [PK_VxPersPrio] PRIMARY KEY ([VxPersPrioId])
);

CREATE TABLE [VxPersonTyp] (
  [VxPersTypId] INT NOT NULL,
  [VxPersTypBez] NVARCHAR(50),
  CONSTRAINT [PK_VxPersonTyp] PRIMARY KEY ([VxPersTypId])
);

CREATE TABLE [VxAnrede] (
  [VxAnredeId] INT NOT NULL,
  [VxAnredeBez] NVARCHAR(50),
  CONSTRAINT [PK_VxAnrede] PRIMARY KEY ([VxAnredeId])
);

CREATE TABLE [VxTitel] (
  [VxTitelId] INT NOT NULL,
  [VxTitelBez] NVARCHAR(50),
  CONSTRAINT [PK_VxTitel] PRIMARY KEY ([VxTitelId])
);

CREATE TABLE [VxPersFamStand] (
  [VxPersFamStandId] INT NOT NULL,
  [VxPersFamStandBez] NVARCHAR(50),
  CONSTRAINT [PK_VxPersFamStand] PRIMARY KEY ([VxPersFamStandId])
);

CREATE TABLE [VxPersGueterstand] (
  [VxPersGueterstandId] INT NOT NULL,
  [VxPersGueterstandBez] NVARCHAR(50),
  CONSTRAINT [PK_VxPersGueterstand] PRIMARY KEY ([VxPersGueterstandId])
);

CREATE TABLE [VxPersQuelle] (
  [VxPersQuelleId] INT NOT NULL,
  [VxPersQuelleBez] NVARCHAR(50),
  CONSTRAINT [PK_VxPersQuelle] PRIMARY KEY ([VxPersQuelleId])
);

CREATE TABLE [VxNotizart] (
  [VxNotizartId] INT NOT NULL,
  [VxNotizartBez] NVARCHAR(50),
  CONSTRAINT [PK_VxNotizart] PRIMARY KEY ([VxNotizartId])
);

CREATE TABLE [VxAusweisArt] (
  [VxAusweisArtId] INT NOT NULL,
  [VxAusweisArtBez] NVARCHAR(50),
  CONSTRAINT [PK_VxAusweisArt] PRIMARY KEY ([VxAusweisArtId])
);

CREATE TABLE [VxBezTyp] (
  [VxBezTypId] INT NOT NULL,
  [VxBezTypBez] NVARCHAR(50),
  CONSTRAINT [PK_VxBezTyp] PRIMARY KEY ([VxBezTypId])
);

CREATE TABLE [VxPerson] (
  [VxPersonId] INT NOT NULL,
  [VxPersonTypId] INT,
  [VxPersonAnredeId] INT,
  [VxPersonTitelId] INT,
  [VxPersonName] NVARCHAR(100),
  [VxPersonVorname] NVARCHAR(100),
  [VxPersonGebName] NVARCHAR(100),
  [VxPersonGebTag] DATE,
  [VxPersonGebOrt] NVARCHAR(100),
  [VxPersonBeruf] NVARCHAR(100),
  [VxPersonLandId] INT,
  [VxPersonFamStandId] INT,
  [VxPersonGueterstandId] INT,
  [VxPersonHochzeitstag] DATE,
  [VxPersonMitarbId] INT,
  [VxPersonPrioId] INT,
  [VxPersonQuelleId] INT,
  [VxPersonKdNummer] NVARCHAR(50),
  [VxPersonErsterKontakt] DATE,
  [VxPersonLetzterKontakt] DATE,
  [VxPersonKorrespondenz] NVARCHAR(255),
  [VxPersonMsWordConfigId] INT,
  [VxPersonAnsprache] INT NOT NULL DEFAULT 1,
  [VxPersonHobbies] NVARCHAR(255),
  [VxPersonNotizen] NVARCHAR(MAX),
  [VxPersonInfoSonst] NVARCHAR(255),
  [VxPersonFPIni] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPerson] PRIMARY KEY ([VxPersonId])
);

CREATE TABLE [VxBank] (
  [VxBankId] INT NOT NULL,
  [VxBankBLZ] NVARCHAR(12),
  [VxBankBez] NVARCHAR(100),
  [VxBankStrPostfach] NVARCHAR(100),
  [VxBankPLZ] NVARCHAR(10),
  [VxBankOrt] NVARCHAR(100),
  [VxBankTel] NVARCHAR(50),
  [VxBankFax] NVARCHAR(50),
  CONSTRAINT [PK_VxBank] PRIMARY KEY ([VxBankId])
);

CREATE TABLE [VxOrdMerkmale] (
  [VxOrdMrkmlId] INT NOT NULL,
  [VxOrdMrkmlBez] NVARCHAR(100),
  CONSTRAINT [PK_VxOrdMerkmale] PRIMARY KEY ([VxOrdMrkmlId])
);

CREATE TABLE [VxSonstTyp] (
  [VxSonstTypId] INT NOT NULL,
  [VxSonstTypBez] NVARCHAR(100),
  [VxSonstTypSpalten] NVARCHAR(1000),
  CONSTRAINT [PK_VxSonstTyp] PRIMARY KEY ([VxSonstTypId])
);

CREATE TABLE [VxPersAdr] (
  [VxPersAdrId] INT NOT NULL,
  [VxPersAdrPersId] INT NOT NULL,
  [VxPersAdrTypId] INT,
  [VxPersAdrStrasse] NVARCHAR(100),
  [VxPersAdrZusatz] NVARCHAR(100),
  [VxPersAdrPLZ] NVARCHAR(10),
  [VxPersAdrOrt] NVARCHAR(100),
  [VxPersAdrLand] INT,
  [VxPersAdrStd] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxPersAdr] PRIMARY KEY ([VxPersAdrId]),
  CONSTRAINT [FK_VxPersAdr_VxPersAdrPersId] FOREIGN KEY ([VxPersAdrPersId]) REFERENCES [VxPerson] ([VxPersonId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersKomm] (
  [VxPersKommId] INT NOT NULL,
  [VxPersKommPersId] INT NOT NULL,
  [VxPersKommTypId] INT,
  [VxPersKommTelefon] NVARCHAR(50),
  [VxPersKommTelefax] NVARCHAR(50),
  [VxPersKommMobil] NVARCHAR(50),
  [VxPersKommEMail] NVARCHAR(100),
  [VxPersKommURL] NVARCHAR(255),
  [VxPersKommStd] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxPersKomm] PRIMARY KEY ([VxPersKommId]),
  CONSTRAINT [FK_VxPersKomm_VxPersKommPersId] FOREIGN KEY ([VxPersKommPersId]) REFERENCES [VxPerson] ([VxPersonId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersOrdMrkml] (
  [VxPersOrdMrkmlId] INT NOT NULL,
  [VxPersOrdMrkmlPersId] INT NOT NULL,
  [VxPersOrdMrkmlOMId] INT NOT NULL,
  CONSTRAINT [PK_VxPersOrdMrkml] PRIMARY KEY ([VxPersOrdMrkmlId]),
  CONSTRAINT [FK_VxPersOrdMrkml_VxPersOrdMrkmlPersId] FOREIGN KEY ([VxPersOrdMrkmlPersId]) REFERENCES [VxPerson] ([VxPersonId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersKto] (
  [VxPersKtoId] INT NOT NULL,
  [VxPersKtoPersId] INT NOT NULL,
  [VxPersKtoTypId] INT,
  [VxPersKtoBLZ] INT,
  [VxPersKtoNr] NVARCHAR(50),
  [VxPersKtoEroeffnung] DATE,
  [VxPersKtoFremd] INT NOT NULL DEFAULT 0,
  [VxPersKtoIBAN] NVARCHAR(34),
  [VxPersKtoBIC] NVARCHAR(11),
  [VxPersKtoBmrkg] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPersKto] PRIMARY KEY ([VxPersKtoId]),
  CONSTRAINT [FK_VxPersKto_VxPersKtoPersId] FOREIGN KEY ([VxPersKtoPersId]) REFERENCES [VxPerson] ([VxPersonId])
);

CREATE TABLE [VxPersIdent] (
  [VxPersIdentId] INT NOT NULL,
  [VxPersIdentPersId] INT NOT NULL,
  [VxPersIdentArt] INT,
  [VxPersIdentNr] NVARCHAR(50),
  [VxPersIdentAmt] NVARCHAR(100),
  [VxPersIdentOrt] NVARCHAR(100),
  [VxPersIdentDatum] DATE,
  [VxPersIdentGueltig] DATE,
  CONSTRAINT [PK_VxPersIdent] PRIMARY KEY ([VxPersIdentId]),
  CONSTRAINT [FK_VxPersIdent_VxPersIdentPersId] FOREIGN KEY ([VxPersIdentPersId]) REFERENCES [VxPerson] ([VxPersonId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersBez] (
  [VxPersBezId] INT NOT NULL,
  [VxPersBezPersId1] INT NOT NULL,
  [VxPersBezPersId2] INT NOT NULL,
  [VxPersBezTyp1] INT,
  [VxPersBezTyp2] INT,
  CONSTRAINT [PK_VxPersBez] PRIMARY KEY ([VxPersBezId]),
  CONSTRAINT [FK_VxPersBez_VxPersBezPersId1] FOREIGN KEY ([VxPersBezPersId1]) REFERENCES [VxPerson] ([VxPersonId]) ON DELETE CASCADE,
  CONSTRAINT [FK_VxPersBez_VxPersBezPersId2] FOREIGN KEY ([VxPersBezPersId2]) REFERENCES [VxPerson] ([VxPersonId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersNotiz] (
  [VxPersNotizId] INT NOT NULL,
  [VxPersNotizPersId] INT NOT NULL,
  [VxPersNotizArt] INT,
  [VxPersNotizBetreff] NVARCHAR(255),
  [VxPersNotizText] NVARCHAR(MAX),
  [VxPersNotizDatum] DATETIME,
  CONSTRAINT [PK_VxPersNotiz] PRIMARY KEY ([VxPersNotizId]),
  CONSTRAINT [FK_VxPersNotiz_VxPersNotizPersId] FOREIGN KEY ([VxPersNotizPersId]) REFERENCES [VxPerson] ([VxPersonId])
);

CREATE TABLE [VxPersNotizAnhang] (
  [VxPersNotizAnhangId] INT NOT NULL,
  [VxPersNotizAnhangNotizId] INT NOT NULL,
  [VxPersNotizAnhangIstDatei] INT NOT NULL DEFAULT 1,
  [VxPersNotizAnhangPfad] NVARCHAR(1000),
  [VxPersNotizAnhangDaten] VARBINARY(MAX),
  CONSTRAINT [PK_VxPersNotizAnhang] PRIMARY KEY ([VxPersNotizAnhangId]),
  CONSTRAINT [FK_VxPersNotizAnhang_Notiz] FOREIGN KEY ([VxPersNotizAnhangNotizId]) REFERENCES [VxPersNotiz] ([VxPersNotizId]) ON DELETE CASCADE
);

CREATE TABLE [VxPersNotizAnhangTemp] (
  [VxPersNotizAnhangTempId] INT NOT NULL,
  [VxPersNotizAnhangTempPfad] NVARCHAR(1000),
  [VxPersNotizAnhangTempComp] NVARCHAR(255),
  CONSTRAINT [PK_VxPersNotizAnhangTemp] PRIMARY KEY ([VxPersNotizAnhangTempId])
);

CREATE TABLE [VxPersSonst] (
  [VxPersSonstId] INT NOT NULL,
  [VxPersSonstPersId] INT NOT NULL,
  [VxPersSonstTypId] INT,
  [VxPersSonstDaten] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPersSonst] PRIMARY KEY ([VxPersSonstId]),
  CONSTRAINT [FK_VxPersSonst_VxPersSonstPersId] FOREIGN KEY ([VxPersSonstPersId]) REFERENCES [VxPerson] ([VxPersonId]) ON DELETE CASCADE
);

CREATE INDEX [VxPerson_Name] ON [VxPerson] ([VxPersonName], [VxPersonVorname]);

CREATE INDEX [VxPerson_MitarbId] ON [VxPerson] ([VxPersonMitarbId]);

CREATE INDEX [VxPerson_KdNummer] ON [VxPerson] ([VxPersonKdNummer]);

CREATE INDEX [VxBank_VxBankBLZ] ON [VxBank] ([VxBankBLZ]);

CREATE INDEX [VxPersAdr_PersId] ON [VxPersAdr] ([VxPersAdrPersId]);

CREATE INDEX [VxPersKomm_PersId] ON [VxPersKomm] ([VxPersKommPersId]);

CREATE INDEX [VxPersOrdMrkml_PersId] ON [VxPersOrdMrkml] ([VxPersOrdMrkmlPersId], [VxPersOrdMrkmlOMId]);

CREATE INDEX [VxPersKto_PersId] ON [VxPersKto] ([VxPersKtoPersId], [VxPersKtoTypId]);

CREATE INDEX [VxPersIdent_PersId] ON [VxPersIdent] ([VxPersIdentPersId]);

CREATE INDEX [VxPersBez_PersId1] ON [VxPersBez] ([VxPersBezPersId1], [VxPersBezTyp2]);

CREATE INDEX [VxPersBez_PersId2] ON [VxPersBez] ([VxPersBezPersId2], [VxPersBezTyp1]);

CREATE INDEX [VxPersNotiz_PersId] ON [VxPersNotiz] ([VxPersNotizPersId], [VxPersNotizBetreff]);

CREATE INDEX [VxPersNotiz_Datum] ON [VxPersNotiz] ([VxPersNotizPersId], [VxPersNotizDatum]);

CREATE INDEX [VxPersNotizAnhang_NotizId] ON [VxPersNotizAnhang] ([VxPersNotizAnhangNotizId]);

CREATE INDEX [VxPersNotizAnhangTemp_Comp] ON [VxPersNotizAnhangTemp] ([VxPersNotizAnhangTempComp]);

CREATE INDEX [VxPersSonst_PersId] ON [VxPersSonst] ([VxPersSonstPersId]);

CREATE VIEW [VxVwPersRentendaten] ([VxPersonId], [VxPersRenteneintritt], [VxPersRentenende]) AS
SELECT VxPersonId, DATEADD(month, (CASE WHEN YEAR(VxPersonGebTag) <= 1946 THEN 780 WHEN YEAR(VxPersonGebTag) <= 1958 THEN 780 + (YEAR(VxPersonGebTag) - 1946) WHEN YEAR(VxPersonGebTag) <= 1963 THEN 792 + 2 * (YEAR(VxPersonGebTag) - 1958) ELSE 804 END + CASE WHEN DAY(VxPersonGebTag) > 1 THEN 1 ELSE 0 END), DATEFROMPARTS(YEAR(VxPersonGebTag), MONTH(VxPersonGebTag), 1)), DATEADD(month, ((CASE WHEN YEAR(VxPersonGebTag) <= 1946 THEN 780 WHEN YEAR(VxPersonGebTag) <= 1958 THEN 780 + (YEAR(VxPersonGebTag) - 1946) WHEN YEAR(VxPersonGebTag) <= 1963 THEN 792 + 2 * (YEAR(VxPersonGebTag) - 1958) ELSE 804 END + CASE WHEN DAY(VxPersonGebTag) > 1 THEN 1 ELSE 0 END) + 240), DATEFROMPARTS(YEAR(VxPersonGebTag), MONTH(VxPersonGebTag), 1)) FROM VxPerson;

CREATE TABLE [VxWVLArt] (
  [VxWVLArtId] INT NOT NULL,
  [VxWVLArtBez] NVARCHAR(50),
  CONSTRAINT [PK_VxWVLArt] PRIMARY KEY ([VxWVLArtId])
);

CREATE TABLE [VxBenutzerWVL] (
  [VxBenutzerWVLId] INT NOT NULL,
  [VxBenutzerWVLDatumVon] DATE NOT NULL,
  [VxBenutzerWVLDatumBis] DATE,
  [VxBenutzerWVLIntervallId] INT,
  [VxBenutzerWVLPersId] INT,
  [VxBenutzerWVLUserId] INT,
  [VxBenutzerWVLPrioId] INT,
  [VxBenutzerWVLArtId] INT,
  [VxBenutzerWVLBetreff] NVARCHAR(255),
  [VxBenutzerWVLText] NVARCHAR(MAX),
  [VxBenutzerWVLBetTyp] INT,
  [VxBenutzerWVLBetId] INT,
  CONSTRAINT [PK_VxBenutzerWVL] PRIMARY KEY ([VxBenutzerWVLId]),
  CONSTRAINT [FK_VxBenutzerWVL_Person] FOREIGN KEY ([VxBenutzerWVLPersId]) REFERENCES [VxPerson] ([VxPersonId]) ON DELETE CASCADE
);

CREATE TABLE [VxBenutzerWVLErl] (
  [VxBenutzerWVLErlId] INT NOT NULL,
  [VxBenutzerWVLErlWVLId] INT NOT NULL,
  [VxBenutzerWVLErlDatum] DATE NOT NULL,
  CONSTRAINT [PK_VxBenutzerWVLErl] PRIMARY KEY ([VxBenutzerWVLErlId]),
  CONSTRAINT [FK_VxBenutzerWVLErl_WVL] FOREIGN KEY ([VxBenutzerWVLErlWVLId]) REFERENCES [VxBenutzerWVL] ([VxBenutzerWVLId]) ON DELETE CASCADE
);

CREATE INDEX [VxBenutzerWVL_DatumVon] ON [VxBenutzerWVL] ([VxBenutzerWVLDatumVon]);

CREATE INDEX [VxBenutzerWVL_PersId] ON [VxBenutzerWVL] ([VxBenutzerWVLPersId]);

CREATE INDEX [VxBenutzerWVL_UserId] ON [VxBenutzerWVL] ([VxBenutzerWVLUserId]);

CREATE INDEX [VxBenutzerWVL_Bet] ON [VxBenutzerWVL] ([VxBenutzerWVLBetTyp], [VxBenutzerWVLBetId]);

CREATE INDEX [VxBenutzerWVLErl_WVLId] ON [VxBenutzerWVLErl] ([VxBenutzerWVLErlWVLId], [VxBenutzerWVLErlDatum]);

CREATE TABLE [VxEStVeranlagung] (
  [VxEStVeranlagungId] INT NOT NULL,
  [VxEStVeranlagungJahr] INT NOT NULL,
  [VxEStVeranlagungTmplId] INT,
  [VxEStVeranlagungAnzKinder] DECIMAL(9,2),
  [VxEStVeranlagungVPGekuerzt] INT NOT NULL DEFAULT 0,
  [VxEStVeranlagungAutoBerech] INT NOT NULL DEFAULT 1,
  [VxEStVeranlagungGeaendert] INT NOT NULL DEFAULT 0,
  [VxEStVeranlagungSteuer] DECIMAL(19,4),
  [VxEStVeranlagungSoli] DECIMAL(19,4),
  [VxEStVeranlagungDS] DECIMAL(9,4),
  [VxEStVeranlagungGS] DECIMAL(9,4),
  [VxEStVeranlagungKapPersSatz] INT NOT NULL DEFAULT 0,
  [VxEStVeranlagungKinderFB] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxEStVeranlagung] PRIMARY KEY ([VxEStVeranlagungId])
);

CREATE TABLE [VxPersEStVeranlagung] (
  [VxPersEStVeranlId] INT NOT NULL,
  [VxPersEStVeranlVeranlId] INT NOT NULL,
  [VxPersEStVeranlPersId] INT NOT NULL,
  CONSTRAINT [PK_VxPersEStVeranlagung] PRIMARY KEY ([VxPersEStVeranlId]),
  CONSTRAINT [FK_VxPersEStVeranlagung_Veranl] FOREIGN KEY ([VxPersEStVeranlVeranlId]) REFERENCES [VxEStVeranlagung] ([VxEStVeranlagungId]) ON DELETE CASCADE,
  CONSTRAINT [FK_VxPersEStVeranlagung_Person] FOREIGN KEY ([VxPersEStVeranlPersId]) REFERENCES [VxPerson] ([VxPersonId]) ON DELETE CASCADE
);

CREATE INDEX [VxEStVeranlagung_Jahr] ON [VxEStVeranlagung] ([VxEStVeranlagungJahr]);

CREATE INDEX [VxPersEStVeranlagung_PersId] ON [VxPersEStVeranlagung] ([VxPersEStVeranlPersId], [VxPersEStVeranlVeranlId]);

CREATE INDEX [VxPersEStVeranlagung_VeranlId] ON [VxPersEStVeranlagung] ([VxPersEStVeranlVeranlId]);
