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

CREATE TABLE "VxExportTmpl" (
  "VxExportTmplId" INTEGER NOT NULL,
  "VxExportTmplTypId" INTEGER,
  "VxExportTmplVorlage" TEXT,
  CONSTRAINT "PK_VxExportTmpl" PRIMARY KEY ("VxExportTmplId")
);

CREATE TABLE "VxExportTmplSrc" (
  "VxExportTmplSrcId" INTEGER NOT NULL,
  "VxExportTmplSrcTyp" INTEGER,
  "VxExportTmplSrcObj" VARCHAR(255),
  "VxExportTmplSrcRstrAttr" VARCHAR(255),
  "VxExportTmplSrcObjExt" TEXT,
  CONSTRAINT "PK_VxExportTmplSrc" PRIMARY KEY ("VxExportTmplSrcId")
);

CREATE TABLE "VxExportTmplVal" (
  "VxExportTmplValId" INTEGER NOT NULL,
  "VxExportTmplValWert" VARCHAR(255),
  "VxExportTmplValSrcId" INTEGER,
  "VxExportTmplValExtValId" INTEGER,
  CONSTRAINT "PK_VxExportTmplVal" PRIMARY KEY ("VxExportTmplValId"),
  CONSTRAINT "FK_VxExportTmplVal_Src" FOREIGN KEY ("VxExportTmplValSrcId") REFERENCES "VxExportTmplSrc" ("VxExportTmplSrcId"),
  CONSTRAINT "FK_VxExportTmplVal_ExtVal" FOREIGN KEY ("VxExportTmplValExtValId") REFERENCES "VxExportTmplVal" ("VxExportTmplValId")
);

CREATE TABLE "VxExportTmplParam" (
  "VxExportTmplParamId" INTEGER NOT NULL,
  "VxExportTmplParamTmplId" INTEGER NOT NULL,
  "VxExportTmplParamIdent" VARCHAR(255),
  "VxExportTmplParamPfad" VARCHAR(255),
  "VxExportTmplParamRefresh" INTEGER NOT NULL DEFAULT 0,
  "VxExportTmplParamValId" INTEGER,
  CONSTRAINT "PK_VxExportTmplParam" PRIMARY KEY ("VxExportTmplParamId"),
  CONSTRAINT "FK_VxExportTmplParam_Tmpl" FOREIGN KEY ("VxExportTmplParamTmplId") REFERENCES "VxExportTmpl" ("VxExportTmplId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxExportTmplParam_Val" FOREIGN KEY ("VxExportTmplParamValId") REFERENCES "VxExportTmplVal" ("VxExportTmplValId")
);

CREATE INDEX "VxExportTmplParam_TmplId" ON "VxExportTmplParam" ("VxExportTmplParamTmplId");
