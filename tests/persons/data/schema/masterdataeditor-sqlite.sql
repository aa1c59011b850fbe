CREATE TABLE "VxStammdatenConfig" (
  "VxSdConfigId" INTEGER NOT NULL,
  "VxSdConfigBez" VARCHAR(50),
  "VxSdConfigDaten" TEXT,
  CONSTRAINT "PK_VxStammdatenConfig" PRIMARY KEY ("VxSdConfigId")
);
