CREATE TABLE "BsNumberInc" (
  "BsNumberIncName" VARCHAR(100) NOT NULL,
  "BsNumberIncSys" INTEGER NOT NULL DEFAULT 0,
  "BsNumberIncValue" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_BsNumberInc" PRIMARY KEY ("BsNumberIncName", "BsNumberIncSys")
);

CREATE TABLE "BsObjectInfo" (
  "BsObjectInfoObjName" VARCHAR(100) NOT NULL,
  "BsObjectInfoObjDesc" VARCHAR(255),
  "BsObjectInfoObjFlags" INTEGER NOT NULL DEFAULT 0,
  "BsObjectInfoObjRelations" TEXT,
  "BsObjectInfoObjRelationsPK" TEXT,
  CONSTRAINT "PK_BsObjectInfo" PRIMARY KEY ("BsObjectInfoObjName")
);

CREATE TABLE "BsHtmlChr" (
  "BsHtmlChrChr" VARCHAR(1) NOT NULL,
  "BsHtmlChrHtml" VARCHAR(50)
);

CREATE TABLE "BsTrueFalse" (
  "BsTFId" INTEGER NOT NULL,
  "BsTFDesc" VARCHAR(50),
  CONSTRAINT "PK_BsTrueFalse" PRIMARY KEY ("BsTFId")
);

CREATE TABLE "BsChangeLog" (
  "BsChangeLogId" INTEGER NOT NULL,
  "BsChangeLogTable" VARCHAR(100) NOT NULL,
  "BsChangeLogState" INTEGER NOT NULL,
  "BsChangeLogTableId" VARCHAR(100) NOT NULL,
  CONSTRAINT "PK_BsChangeLog" PRIMARY KEY ("BsChangeLogId")
);

CREATE TABLE "BsArchive" (
  "BsArchiveId" INTEGER NOT NULL,
  "BsArchiveRootId" INTEGER,
  "BsArchiveObjName" VARCHAR(100) NOT NULL,
  "BsArchiveObjId" INTEGER NOT NULL,
  CONSTRAINT "PK_BsArchive" PRIMARY KEY ("BsArchiveId")
);

CREATE TABLE "BsRunMark" (
  "BsRunMarkRun" VARCHAR(32) NOT NULL,
  "BsRunMarkNumber" BIGINT NOT NULL DEFAULT 0,
  "BsRunMarkFence" BIGINT NOT NULL DEFAULT 0,
  "BsRunMarkTime" TIMESTAMP,
  CONSTRAINT "PK_BsRunMark" PRIMARY KEY ("BsRunMarkRun")
);

CREATE INDEX "IX_BsArchive_Obj" ON "BsArchive" ("BsArchiveObjName", "BsArchiveObjId");

CREATE INDEX "IX_BsArchive_Root" ON "BsArchive" ("BsArchiveRootId");
