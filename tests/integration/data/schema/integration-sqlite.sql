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

CREATE TABLE "VxMsWordCfgGrpTree" (
  "VxMsWordCfgGrpTreeId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxMsWordCfgGrpTree" PRIMARY KEY ("VxMsWordCfgGrpTreeId")
);

CREATE TABLE "VxMsWordCfgGrpTreeExt" (
  "VxMsWordCfgGrpTreeExtTreeId" INTEGER NOT NULL,
  "VxMsWordCfgGrpTreeExtFrom" INTEGER NOT NULL,
  CONSTRAINT "PK_VxMsWordCfgGrpTreeExt" PRIMARY KEY ("VxMsWordCfgGrpTreeExtTreeId", "VxMsWordCfgGrpTreeExtFrom"),
  CONSTRAINT "FK_VxMsWordCfgGrpTreeExt_Tree" FOREIGN KEY ("VxMsWordCfgGrpTreeExtTreeId") REFERENCES "VxMsWordCfgGrpTree" ("VxMsWordCfgGrpTreeId"),
  CONSTRAINT "FK_VxMsWordCfgGrpTreeExt_From" FOREIGN KEY ("VxMsWordCfgGrpTreeExtFrom") REFERENCES "VxMsWordCfgGrpTree" ("VxMsWordCfgGrpTreeId")
);

CREATE TABLE "VxMsWordConfigGrp" (
  "VxMsWordConfigGrpId" INTEGER NOT NULL,
  "VxMsWordConfigGrpDesc" VARCHAR(100),
  "VxMsWordConfigGrpTreeId" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigGrp" PRIMARY KEY ("VxMsWordConfigGrpId"),
  CONSTRAINT "FK_VxMsWordConfigGrp_Tree" FOREIGN KEY ("VxMsWordConfigGrpTreeId") REFERENCES "VxMsWordCfgGrpTree" ("VxMsWordCfgGrpTreeId")
);

CREATE TABLE "VxMsWordConfigAttrObj" (
  "VxMsWordConfigAttrObjId" INTEGER NOT NULL,
  "VxMsWordConfigAttrObjDesc" VARCHAR(50),
  CONSTRAINT "PK_VxMsWordConfigAttrObj" PRIMARY KEY ("VxMsWordConfigAttrObjId")
);

CREATE TABLE "VxMsWordConfigAttr" (
  "VxMsWordConfigAttrId" INTEGER NOT NULL,
  "VxMsWordConfigAttrName" VARCHAR(100),
  "VxMsWordConfigAttrDesc" VARCHAR(50),
  "VxMsWordConfigAttrObjId" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigAttr" PRIMARY KEY ("VxMsWordConfigAttrId"),
  CONSTRAINT "FK_VxMsWordConfigAttr_Obj" FOREIGN KEY ("VxMsWordConfigAttrObjId") REFERENCES "VxMsWordConfigAttrObj" ("VxMsWordConfigAttrObjId")
);

CREATE TABLE "VxMsWordConfigGrp2Attr" (
  "VxMsWordConfigGrp2AttrGrpId" INTEGER NOT NULL,
  "VxMsWordConfigGrp2AttrAttrId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxMsWordConfigGrp2Attr" PRIMARY KEY ("VxMsWordConfigGrp2AttrGrpId", "VxMsWordConfigGrp2AttrAttrId"),
  CONSTRAINT "FK_VxMsWordConfigGrp2Attr_Grp" FOREIGN KEY ("VxMsWordConfigGrp2AttrGrpId") REFERENCES "VxMsWordConfigGrp" ("VxMsWordConfigGrpId"),
  CONSTRAINT "FK_VxMsWordConfigGrp2Attr_Attr" FOREIGN KEY ("VxMsWordConfigGrp2AttrAttrId") REFERENCES "VxMsWordConfigAttr" ("VxMsWordConfigAttrId")
);

CREATE TABLE "VxMsWordConfigGrpObj" (
  "VxMsWordCfgGrpObjId" INTEGER NOT NULL,
  "VxMsWordCfgGrpObjTreeId" INTEGER,
  "VxMsWordCfgGrpObjParent" INTEGER,
  "VxMsWordCfgGrpObjClsType" INTEGER,
  "VxMsWordCfgGrpObjClsRef" VARCHAR(100),
  "VxMsWordCfgGrpObjParAttr" VARCHAR(100),
  "VxMsWordCfgGrpObjRelAttr" VARCHAR(100),
  "VxMsWordCfgGrpObjDesc" VARCHAR(50),
  "VxMsWordCfgGrpObjSel" INTEGER,
  "VxMsWordCfgGrpObjCaption" VARCHAR(50),
  "VxMsWordCfgGrpObjDispAttr" VARCHAR(100),
  "VxMsWordCfgGrpObjGrdFld" VARCHAR(500),
  "VxMsWordCfgGrpObjGrdDesc" VARCHAR(500),
  CONSTRAINT "PK_VxMsWordConfigGrpObj" PRIMARY KEY ("VxMsWordCfgGrpObjId"),
  CONSTRAINT "FK_VxMsWordConfigGrpObj_Tree" FOREIGN KEY ("VxMsWordCfgGrpObjTreeId") REFERENCES "VxMsWordCfgGrpTree" ("VxMsWordCfgGrpTreeId")
);

CREATE TABLE "VxMsWordConfigGrpObjSrc" (
  "VxMsWrdGrpObjSrcId" INTEGER NOT NULL,
  "VxMsWrdGrpObjSrcCls" VARCHAR(100),
  "VxMsWrdGrpObjSrcName" VARCHAR(100),
  "VxMsWrdGrpObjSrcDesc" VARCHAR(100),
  "VxMsWrdGrpObjSrcCaption" VARCHAR(50),
  CONSTRAINT "PK_VxMsWordConfigGrpObjSrc" PRIMARY KEY ("VxMsWrdGrpObjSrcId")
);

CREATE TABLE "VxMsWordConfigGrpObjVal" (
  "VxMsWrdCfgGrpObjValId" INTEGER NOT NULL,
  "VxMsWrdCfgGrpObjValObjId" INTEGER,
  "VxMsWrdCfgGrpObjValAttr" VARCHAR(255),
  "VxMsWrdCfgGrpObjValType" INTEGER,
  "VxMsWrdCfgGrpObjValVarType" INTEGER,
  "VxMsWrdCfgGrpObjValIsPId" INTEGER,
  "VxMsWrdCfgGrpObjValSrc" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigGrpObjVal" PRIMARY KEY ("VxMsWrdCfgGrpObjValId"),
  CONSTRAINT "FK_VxMsWordConfigGrpObjVal_Obj" FOREIGN KEY ("VxMsWrdCfgGrpObjValObjId") REFERENCES "VxMsWordConfigGrpObj" ("VxMsWordCfgGrpObjId"),
  CONSTRAINT "FK_VxMsWordConfigGrpObjVal_Src" FOREIGN KEY ("VxMsWrdCfgGrpObjValSrc") REFERENCES "VxMsWordConfigGrpObjSrc" ("VxMsWrdGrpObjSrcId")
);

CREATE TABLE "VxMsWordConfigGrpObjLkp" (
  "VxMsWrdCfgGrpObjLkpObjId" INTEGER NOT NULL,
  "VxMsWrdCfgGrpObjLkpTable" VARCHAR(100),
  "VxMsWrdCfgGrpObjLkpSrc" VARCHAR(100),
  "VxMsWrdCfgGrpObjLkpDest" VARCHAR(100),
  "VxMsWrdCfgGrpObjLkpAttr" VARCHAR(100),
  "VxMsWrdCfgGrpObjLkpDesc" VARCHAR(100) NOT NULL,
  "VxMsWrdCfgGrpObjLkpType" INTEGER,
  "VxMsWrdCfgGrpObjLkpLen" INTEGER,
  "VxMsWrdCfgGrpObjLkpDec" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigGrpObjLkp" PRIMARY KEY ("VxMsWrdCfgGrpObjLkpObjId", "VxMsWrdCfgGrpObjLkpDesc"),
  CONSTRAINT "FK_VxMsWordConfigGrpObjLkp_Obj" FOREIGN KEY ("VxMsWrdCfgGrpObjLkpObjId") REFERENCES "VxMsWordConfigGrpObj" ("VxMsWordCfgGrpObjId")
);

CREATE TABLE "VxMsWordConfigGrpObjRestr" (
  "VxMsWrdCfgGrpObjRstrId" INTEGER NOT NULL,
  "VxMsWrdCfgGrpObjRstrObjId" INTEGER,
  "VxMsWrdCfgGrpObjRstrAttr" VARCHAR(100),
  "VxMsWrdCfgGrpObjRstrOp" VARCHAR(20),
  "VxMsWrdCfgGrpObjRstrValId" INTEGER,
  CONSTRAINT "PK_VxMsWordConfigGrpObjRestr" PRIMARY KEY ("VxMsWrdCfgGrpObjRstrId"),
  CONSTRAINT "FK_VxMsWordConfigGrpObjRestr_Obj" FOREIGN KEY ("VxMsWrdCfgGrpObjRstrObjId") REFERENCES "VxMsWordConfigGrpObj" ("VxMsWordCfgGrpObjId")
);

CREATE INDEX "IX_VxMsWordConfigGrpObj_Tree" ON "VxMsWordConfigGrpObj" ("VxMsWordCfgGrpObjTreeId");

CREATE INDEX "IX_VxMsWordConfigGrpObjVal_Obj" ON "VxMsWordConfigGrpObjVal" ("VxMsWrdCfgGrpObjValObjId");

CREATE INDEX "IX_VxMsWordConfigGrpObjRestr_Obj" ON "VxMsWordConfigGrpObjRestr" ("VxMsWrdCfgGrpObjRstrObjId");
