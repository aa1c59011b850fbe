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
