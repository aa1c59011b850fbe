CREATE TABLE "VxAbfrageGruppe" (
  "VxAbfrageGrpId" INTEGER NOT NULL,
  "VxAbfrageGrpName" VARCHAR(100),
  "VxAbfrageGrpGrpId" INTEGER,
  "VxAbfrageGrpIstStamm" INTEGER NOT NULL DEFAULT 0,
  "VxAbfrageGrpBenutzer" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxAbfrageGruppe" PRIMARY KEY ("VxAbfrageGrpId")
);

CREATE TABLE "VxAbfrageView" (
  "VxAbfrageViewId" INTEGER NOT NULL,
  "VxAbfrageViewName" VARCHAR(50),
  "VxAbfrageViewBez" VARCHAR(100),
  "VxAbfrageViewAttrUId" VARCHAR(50),
  "VxAbfrageViewAttrPId" VARCHAR(50),
  "VxAbfrageViewLkpObj" TEXT,
  CONSTRAINT "PK_VxAbfrageView" PRIMARY KEY ("VxAbfrageViewId")
);

CREATE TABLE "VxAbfrage" (
  "VxAbfrageId" INTEGER NOT NULL,
  "VxAbfrageGrpId" INTEGER NOT NULL,
  "VxAbfrageName" VARCHAR(100),
  "VxAbfrageViewId" INTEGER,
  "VxAbfrageDaten" TEXT,
  "VxAbfrageBenutzer" INTEGER NOT NULL DEFAULT 0,
  "VxAbfrageEingebettet" INTEGER NOT NULL DEFAULT 0,
  "VxAbfrageAttrPrimaer" VARCHAR(50),
  CONSTRAINT "PK_VxAbfrage" PRIMARY KEY ("VxAbfrageId"),
  CONSTRAINT "FK_VxAbfrage_Gruppe" FOREIGN KEY ("VxAbfrageGrpId") REFERENCES "VxAbfrageGruppe" ("VxAbfrageGrpId") ON DELETE CASCADE
);

CREATE INDEX "IX_VxAbfrageGruppe_GrpId" ON "VxAbfrageGruppe" ("VxAbfrageGrpGrpId");
