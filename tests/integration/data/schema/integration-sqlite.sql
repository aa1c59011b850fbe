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
