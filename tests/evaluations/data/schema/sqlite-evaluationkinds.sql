CREATE TABLE "VxPersAuswArt" (
  "VxPersAuswArtId" INTEGER NOT NULL,
  "VxPersAuswArtBez" VARCHAR(100),
  "VxPersAuswArtClsName" VARCHAR(100),
  "VxPersAuswArtPersSpezifisch" INTEGER,
  "VxPersAuswArtDef" TEXT,
  CONSTRAINT "PK_VxPersAuswArt" PRIMARY KEY ("VxPersAuswArtId")
);
