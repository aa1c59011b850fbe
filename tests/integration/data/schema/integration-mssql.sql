CREATE TABLE [VxKursUpdateDef] (
  [VxKUDefId] INT NOT NULL,
  [VxKUDefBez] NVARCHAR(100),
  [VxKUDefURL] NVARCHAR(1000),
  [VxKUDefIstWhrg] INT NOT NULL DEFAULT 0,
  [VxKUDefWhrgWPWhrg] INT NOT NULL DEFAULT 0,
  [VxKUDefWhrg] INT,
  CONSTRAINT [PK_VxKursUpdateDef] PRIMARY KEY ([VxKUDefId]),
  CONSTRAINT [FK_VxKursUpdateDef_Whrg] FOREIGN KEY ([VxKUDefWhrg]) REFERENCES [VxWhrg] ([VxWhrgId])
);

CREATE TABLE [VxMsWordConfig] (
  [VxMsWordConfigId] INT NOT NULL,
  [VxMsWordConfigBez] NVARCHAR(100),
  [VxMsWordConfigDot] NVARCHAR(1000),
  [VxMsWordConfigGrpId] INT,
  [VxMsWordConfigXml] NVARCHAR(MAX),
  CONSTRAINT [PK_VxMsWordConfig] PRIMARY KEY ([VxMsWordConfigId])
);

CREATE TABLE [VxExportTmpl] (
  [VxExportTmplId] INT NOT NULL,
  [VxExportTmplTypId] INT,
  [VxExportTmplVorlage] NVARCHAR(MAX),
  CONSTRAINT [PK_VxExportTmpl] PRIMARY KEY ([VxExportTmplId])
);

CREATE TABLE [VxExportTmplSrc] (
  [VxExportTmplSrcId] INT NOT NULL,
  [VxExportTmplSrcTyp] INT,
  [VxExportTmplSrcObj] NVARCHAR(255),
  [VxExportTmplSrcRstrAttr] NVARCHAR(255),
  [VxExportTmplSrcObjExt] NVARCHAR(MAX),
  CONSTRAINT [PK_VxExportTmplSrc] PRIMARY KEY ([VxExportTmplSrcId])
);

CREATE TABLE [VxExportTmplVal] (
  [VxExportTmplValId] INT NOT NULL,
  [VxExportTmplValWert] NVARCHAR(255),
  [VxExportTmplValSrcId] INT,
  [VxExportTmplValExtValId] INT,
  CONSTRAINT [PK_VxExportTmplVal] PRIMARY KEY ([VxExportTmplValId]),
  CONSTRAINT [FK_VxExportTmplVal_Src] FOREIGN KEY ([VxExportTmplValSrcId]) REFERENCES [VxExportTmplSrc] ([VxExportTmplSrcId]),
  CONSTRAINT [FK_VxExportTmplVal_ExtVal] FOREIGN KEY ([VxExportTmplValExtValId]) REFERENCES [VxExportTmplVal] ([VxExportTmplValId])
);

CREATE TABLE [VxExportTmplParam] (
  [VxExportTmplParamId] INT NOT NULL,
  [VxExportTmplParamTmplId] INT NOT NULL,
  [VxExportTmplParamIdent] NVARCHAR(255),
  [VxExportTmplParamPfad] NVARCHAR(255),
  [VxExportTmplParamRefresh] INT NOT NULL DEFAULT 0,
  [VxExportTmplParamValId] INT,
  CONSTRAINT [PK_VxExportTmplParam] PRIMARY KEY ([VxExportTmplParamId]),
  CONSTRAINT [FK_VxExportTmplParam_Tmpl] FOREIGN KEY ([VxExportTmplParamTmplId]) REFERENCES [VxExportTmpl] ([VxExportTmplId]) ON DELETE CASCADE,
  CONSTRAINT [FK_VxExportTmplParam_Val] FOREIGN KEY ([VxExportTmplParamValId]) REFERENCES [VxExportTmplVal] ([VxExportTmplValId])
);

CREATE INDEX [VxExportTmplParam_TmplId] ON [VxExportTmplParam] ([VxExportTmplParamTmplId]);
