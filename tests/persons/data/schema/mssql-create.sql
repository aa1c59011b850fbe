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
  CONSTRAINT [PK_VxPersAdr] PRIMARY KEY ([VxPersAdrId])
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
  CONSTRAINT [PK_VxPersKomm] PRIMARY KEY ([VxPersKommId])
);

CREATE TABLE [VxPersOrdMrkml] (
  [VxPersOrdMrkmlId] INT NOT NULL,
  [VxPersOrdMrkmlPersId] INT NOT NULL,
  [VxPersOrdMrkmlOMId] INT NOT NULL,
  CONSTRAINT [PK_VxPersOrdMrkml] PRIMARY KEY ([VxPersOrdMrkmlId])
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
  CONSTRAINT [PK_VxPersKto] PRIMARY KEY ([VxPersKtoId])
);

CREATE TABLE [VxPersSonst] (
  [VxPersSonstId] INT NOT NULL,
  [VxPersSonstPersId] INT NOT NULL,
  [VxPersSonstTypId] INT,
  [VxPersSonstDaten] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPersSonst] PRIMARY KEY ([VxPersSonstId])
);

CREATE INDEX [VxBank_VxBankBLZ] ON [VxBank] ([VxBankBLZ]);

CREATE INDEX [VxPersAdr_PersId] ON [VxPersAdr] ([VxPersAdrPersId]);

CREATE INDEX [VxPersKomm_PersId] ON [VxPersKomm] ([VxPersKommPersId]);

CREATE INDEX [VxPersOrdMrkml_PersId] ON [VxPersOrdMrkml] ([VxPersOrdMrkmlPersId], [VxPersOrdMrkmlOMId]);

CREATE INDEX [VxPersKto_PersId] ON [VxPersKto] ([VxPersKtoPersId], [VxPersKtoTypId]);

CREATE INDEX [VxPersSonst_PersId] ON [VxPersSonst] ([VxPersSonstPersId]);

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
  CONSTRAINT [PK_VxBenutzerWVL] PRIMARY KEY ([VxBenutzerWVLId])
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

CREATE INDEX [VxBenutzerWVLErl_WVLId] ON [VxBenutzerWVLErl] ([VxBenutzerWVLErlWVLId], [VxBenutzerWVLErlDatum]);
