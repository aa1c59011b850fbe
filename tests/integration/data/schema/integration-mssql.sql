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

CREATE TABLE [VxMsWordCfgGrpTree] (
  [VxMsWordCfgGrpTreeId] INT NOT NULL,
  CONSTRAINT [PK_VxMsWordCfgGrpTree] PRIMARY KEY ([VxMsWordCfgGrpTreeId])
);

CREATE TABLE [VxMsWordCfgGrpTreeExt] (
  [VxMsWordCfgGrpTreeExtTreeId] INT NOT NULL,
  [VxMsWordCfgGrpTreeExtFrom] INT NOT NULL,
  CONSTRAINT [PK_VxMsWordCfgGrpTreeExt] PRIMARY KEY ([VxMsWordCfgGrpTreeExtTreeId], [VxMsWordCfgGrpTreeExtFrom]),
  CONSTRAINT [FK_VxMsWordCfgGrpTreeExt_Tree] FOREIGN KEY ([VxMsWordCfgGrpTreeExtTreeId]) REFERENCES [VxMsWordCfgGrpTree] ([VxMsWordCfgGrpTreeId]),
  CONSTRAINT [FK_VxMsWordCfgGrpTreeExt_From] FOREIGN KEY ([VxMsWordCfgGrpTreeExtFrom]) REFERENCES [VxMsWordCfgGrpTree] ([VxMsWordCfgGrpTreeId])
);

CREATE TABLE [VxMsWordConfigGrp] (
  [VxMsWordConfigGrpId] INT NOT NULL,
  [VxMsWordConfigGrpDesc] NVARCHAR(100),
  [VxMsWordConfigGrpTreeId] INT,
  CONSTRAINT [PK_VxMsWordConfigGrp] PRIMARY KEY ([VxMsWordConfigGrpId]),
  CONSTRAINT [FK_VxMsWordConfigGrp_Tree] FOREIGN KEY ([VxMsWordConfigGrpTreeId]) REFERENCES [VxMsWordCfgGrpTree] ([VxMsWordCfgGrpTreeId])
);

CREATE TABLE [VxMsWordConfigAttrObj] (
  [VxMsWordConfigAttrObjId] INT NOT NULL,
  [VxMsWordConfigAttrObjDesc] NVARCHAR(50),
  CONSTRAINT [PK_VxMsWordConfigAttrObj] PRIMARY KEY ([VxMsWordConfigAttrObjId])
);

CREATE TABLE [VxMsWordConfigAttr] (
  [VxMsWordConfigAttrId] INT NOT NULL,
  [VxMsWordConfigAttrName] NVARCHAR(100),
  [VxMsWordConfigAttrDesc] NVARCHAR(50),
  [VxMsWordConfigAttrObjId] INT,
  CONSTRAINT [PK_VxMsWordConfigAttr] PRIMARY KEY ([VxMsWordConfigAttrId]),
  CONSTRAINT [FK_VxMsWordConfigAttr_Obj] FOREIGN KEY ([VxMsWordConfigAttrObjId]) REFERENCES [VxMsWordConfigAttrObj] ([VxMsWordConfigAttrObjId])
);

CREATE TABLE [VxMsWordConfigGrp2Attr] (
  [VxMsWordConfigGrp2AttrGrpId] INT NOT NULL,
  [VxMsWordConfigGrp2AttrAttrId] INT NOT NULL,
  CONSTRAINT [PK_VxMsWordConfigGrp2Attr] PRIMARY KEY ([VxMsWordConfigGrp2AttrGrpId], [VxMsWordConfigGrp2AttrAttrId]),
  CONSTRAINT [FK_VxMsWordConfigGrp2Attr_Grp] FOREIGN KEY ([VxMsWordConfigGrp2AttrGrpId]) REFERENCES [VxMsWordConfigGrp] ([VxMsWordConfigGrpId]),
  CONSTRAINT [FK_VxMsWordConfigGrp2Attr_Attr] FOREIGN KEY ([VxMsWordConfigGrp2AttrAttrId]) REFERENCES [VxMsWordConfigAttr] ([VxMsWordConfigAttrId])
);

CREATE TABLE [VxMsWordConfigGrpObj] (
  [VxMsWordCfgGrpObjId] INT NOT NULL,
  [VxMsWordCfgGrpObjTreeId] INT,
  [VxMsWordCfgGrpObjParent] INT,
  [VxMsWordCfgGrpObjClsType] INT,
  [VxMsWordCfgGrpObjClsRef] NVARCHAR(100),
  [VxMsWordCfgGrpObjParAttr] NVARCHAR(100),
  [VxMsWordCfgGrpObjRelAttr] NVARCHAR(100),
  [VxMsWordCfgGrpObjDesc] NVARCHAR(50),
  [VxMsWordCfgGrpObjSel] INT,
  [VxMsWordCfgGrpObjCaption] NVARCHAR(50),
  [VxMsWordCfgGrpObjDispAttr] NVARCHAR(100),
  [VxMsWordCfgGrpObjGrdFld] NVARCHAR(500),
  [VxMsWordCfgGrpObjGrdDesc] NVARCHAR(500),
  CONSTRAINT [PK_VxMsWordConfigGrpObj] PRIMARY KEY ([VxMsWordCfgGrpObjId]),
  CONSTRAINT [FK_VxMsWordConfigGrpObj_Tree] FOREIGN KEY ([VxMsWordCfgGrpObjTreeId]) REFERENCES [VxMsWordCfgGrpTree] ([VxMsWordCfgGrpTreeId])
);

CREATE TABLE [VxMsWordConfigGrpObjSrc] (
  [VxMsWrdGrpObjSrcId] INT NOT NULL,
  [VxMsWrdGrpObjSrcCls] NVARCHAR(100),
  [VxMsWrdGrpObjSrcName] NVARCHAR(100),
  [VxMsWrdGrpObjSrcDesc] NVARCHAR(100),
  [VxMsWrdGrpObjSrcCaption] NVARCHAR(50),
  CONSTRAINT [PK_VxMsWordConfigGrpObjSrc] PRIMARY KEY ([VxMsWrdGrpObjSrcId])
);

CREATE TABLE [VxMsWordConfigGrpObjVal] (
  [VxMsWrdCfgGrpObjValId] INT NOT NULL,
  [VxMsWrdCfgGrpObjValObjId] INT,
  [VxMsWrdCfgGrpObjValAttr] NVARCHAR(255),
  [VxMsWrdCfgGrpObjValType] INT,
  [VxMsWrdCfgGrpObjValVarType] INT,
  [VxMsWrdCfgGrpObjValIsPId] INT,
  [VxMsWrdCfgGrpObjValSrc] INT,
  CONSTRAINT [PK_VxMsWordConfigGrpObjVal] PRIMARY KEY ([VxMsWrdCfgGrpObjValId]),
  CONSTRAINT [FK_VxMsWordConfigGrpObjVal_Obj] FOREIGN KEY ([VxMsWrdCfgGrpObjValObjId]) REFERENCES [VxMsWordConfigGrpObj] ([VxMsWordCfgGrpObjId]),
  CONSTRAINT [FK_VxMsWordConfigGrpObjVal_Src] FOREIGN KEY ([VxMsWrdCfgGrpObjValSrc]) REFERENCES [VxMsWordConfigGrpObjSrc] ([VxMsWrdGrpObjSrcId])
);

CREATE TABLE [VxMsWordConfigGrpObjLkp] (
  [VxMsWrdCfgGrpObjLkpObjId] INT NOT NULL,
  [VxMsWrdCfgGrpObjLkpTable] NVARCHAR(100),
  [VxMsWrdCfgGrpObjLkpSrc] NVARCHAR(100),
  [VxMsWrdCfgGrpObjLkpDest] NVARCHAR(100),
  [VxMsWrdCfgGrpObjLkpAttr] NVARCHAR(100),
  [VxMsWrdCfgGrpObjLkpDesc] NVARCHAR(100) NOT NULL,
  [VxMsWrdCfgGrpObjLkpType] INT,
  [VxMsWrdCfgGrpObjLkpLen] INT,
  [VxMsWrdCfgGrpObjLkpDec] INT,
  CONSTRAINT [PK_VxMsWordConfigGrpObjLkp] PRIMARY KEY ([VxMsWrdCfgGrpObjLkpObjId], [VxMsWrdCfgGrpObjLkpDesc]),
  CONSTRAINT [FK_VxMsWordConfigGrpObjLkp_Obj] FOREIGN KEY ([VxMsWrdCfgGrpObjLkpObjId]) REFERENCES [VxMsWordConfigGrpObj] ([VxMsWordCfgGrpObjId])
);

CREATE TABLE [VxMsWordConfigGrpObjRestr] (
  [VxMsWrdCfgGrpObjRstrId] INT NOT NULL,
  [VxMsWrdCfgGrpObjRstrObjId] INT,
  [VxMsWrdCfgGrpObjRstrAttr] NVARCHAR(100),
  [VxMsWrdCfgGrpObjRstrOp] NVARCHAR(20),
  [VxMsWrdCfgGrpObjRstrValId] INT,
  CONSTRAINT [PK_VxMsWordConfigGrpObjRestr] PRIMARY KEY ([VxMsWrdCfgGrpObjRstrId]),
  CONSTRAINT [FK_VxMsWordConfigGrpObjRestr_Obj] FOREIGN KEY ([VxMsWrdCfgGrpObjRstrObjId]) REFERENCES [VxMsWordConfigGrpObj] ([VxMsWordCfgGrpObjId])
);

CREATE INDEX [IX_VxMsWordConfigGrpObj_Tree] ON [VxMsWordConfigGrpObj] ([VxMsWordCfgGrpObjTreeId]);

CREATE INDEX [IX_VxMsWordConfigGrpObjVal_Obj] ON [VxMsWordConfigGrpObjVal] ([VxMsWrdCfgGrpObjValObjId]);

CREATE INDEX [IX_VxMsWordConfigGrpObjRestr_Obj] ON [VxMsWordConfigGrpObjRestr] ([VxMsWrdCfgGrpObjRstrObjId]);
