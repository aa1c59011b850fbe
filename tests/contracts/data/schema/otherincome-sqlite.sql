CREATE TABLE "VxPersEASonst" (
  "VxPersEASonstId" INTEGER NOT NULL,
  "VxPersEASonstPersId" INTEGER,
  "VxPersEASonstGrpId" INTEGER,
  "VxPersEASonstBez" VARCHAR(100),
  "VxPersEASonstVon" DATE,
  "VxPersEASonstBis" DATE,
  "VxPersEASonstBetrag" DECIMAL(18,2),
  "VxPersEASonstBetragNetto" DECIMAL(18,2),
  "VxPersEASonstBetragAnz" INTEGER,
  "VxPersEASonstVeraenderung" DECIMAL(9,4),
  "VxPersEASonstVeraenderungNetto" DECIMAL(9,4),
  "VxPersEASonstSteuerwirkung" DECIMAL(9,4),
  "VxPersEASonstEStPosId" INTEGER,
  "VxPersEASonstWhrgId" INTEGER,
  "VxPersEASonstBmrkg" TEXT,
  CONSTRAINT "PK_VxPersEASonst" PRIMARY KEY ("VxPersEASonstId"),
  CONSTRAINT "FK_VxPersEASonst_Person" FOREIGN KEY ("VxPersEASonstPersId") REFERENCES "VxPerson" ("VxPersonId"),
  CONSTRAINT "FK_VxPersEASonst_Gruppe" FOREIGN KEY ("VxPersEASonstGrpId") REFERENCES "VxEASonstGruppe" ("VxEASonstGrpId"),
  CONSTRAINT "FK_VxPersEASonst_Whrg" FOREIGN KEY ("VxPersEASonstWhrgId") REFERENCES "VxWhrg" ("VxWhrgId")
);

CREATE INDEX "VxPersEASonst_PersId" ON "VxPersEASonst" ("VxPersEASonstPersId", "VxPersEASonstGrpId");
