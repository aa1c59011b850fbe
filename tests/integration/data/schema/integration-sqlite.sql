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

CREATE TABLE "VxHerkunftZuImportModul" (
  "VxHerkunftZuModulId" INTEGER NOT NULL,
  "VxHerkunftZuModulHkId" INTEGER NOT NULL,
  "VxHerkunftZuModulModId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxHerkunftZuImportModul" PRIMARY KEY ("VxHerkunftZuModulId")
);

CREATE TABLE "VxImportTyp" (
  "VxImportTypId" INTEGER NOT NULL,
  "VxImportTypBez" VARCHAR(50),
  "VxImportTypVermittler" INTEGER,
  CONSTRAINT "PK_VxImportTyp" PRIMARY KEY ("VxImportTypId")
);

CREATE TABLE "VxHerkunftZuImportModulZuImportTyp" (
  "VxHK2ImpMod2ImpTypId" INTEGER NOT NULL,
  "VxHK2ImpMod2ImpTypHKModId" INTEGER NOT NULL,
  "VxHK2ImpMod2ImpTypImpId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxHerkunftZuImportModulZuImportTyp" PRIMARY KEY ("VxHK2ImpMod2ImpTypId"),
  CONSTRAINT "FK_VxHK2ImpMod2ImpTyp_HKMod" FOREIGN KEY ("VxHK2ImpMod2ImpTypHKModId") REFERENCES "VxHerkunftZuImportModul" ("VxHerkunftZuModulId") ON DELETE CASCADE
);

CREATE TABLE "VxVermittlerImport" (
  "VxVermittlerImportId" INTEGER NOT NULL,
  "VxVermittlerImportImpId" INTEGER NOT NULL,
  "VxVermittlerImportVermittler" VARCHAR(50),
  "VxVermittlerImportDatum" TIMESTAMP,
  CONSTRAINT "PK_VxVermittlerImport" PRIMARY KEY ("VxVermittlerImportId"),
  CONSTRAINT "FK_VxVermittlerImport_ImpTyp" FOREIGN KEY ("VxVermittlerImportImpId") REFERENCES "VxHerkunftZuImportModulZuImportTyp" ("VxHK2ImpMod2ImpTypId") ON DELETE CASCADE
);

CREATE TABLE "VxNFWaehrungen" (
  "VxNFWhrgId" VARCHAR(20) NOT NULL,
  "VxNFWhrgISO" VARCHAR(10),
  CONSTRAINT "PK_VxNFWaehrungen" PRIMARY KEY ("VxNFWhrgId")
);

CREATE INDEX "VxHerkunftZuImportModul_HkMod" ON "VxHerkunftZuImportModul" ("VxHerkunftZuModulHkId", "VxHerkunftZuModulModId");

CREATE INDEX "VxHK2ImpMod2ImpTyp_HKMod" ON "VxHerkunftZuImportModulZuImportTyp" ("VxHK2ImpMod2ImpTypHKModId");

CREATE INDEX "VxVermittlerImport_ImpVermittler" ON "VxVermittlerImport" ("VxVermittlerImportImpId", "VxVermittlerImportVermittler");
