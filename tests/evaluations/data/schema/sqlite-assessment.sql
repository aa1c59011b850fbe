CREATE TABLE "VxEStPosition" (
  "VxEStPosId" INTEGER NOT NULL,
  "VxEStPosBez" VARCHAR(100),
  "VxEStPosArtId" INTEGER NOT NULL DEFAULT 2,
  CONSTRAINT "PK_VxEStPosition" PRIMARY KEY ("VxEStPosId")
);

CREATE TABLE "VxEStVeranlagungTmpl" (
  "VxEStVeranlTmplId" INTEGER NOT NULL,
  "VxEStVeranlTmplVon" INTEGER NOT NULL,
  "VxEStVeranlTmplBis" INTEGER,
  "VxEStVeranlTmplPos" TEXT,
  "VxEStVeranlTmplStruct" TEXT,
  CONSTRAINT "PK_VxEStVeranlagungTmpl" PRIMARY KEY ("VxEStVeranlTmplId")
);

CREATE TABLE "VxEStVeranlagungPos" (
  "VxEStVeranlPosId" INTEGER NOT NULL,
  "VxEStVeranlPosVeranlId" INTEGER NOT NULL,
  "VxEStVeranlPosPosId" INTEGER NOT NULL,
  "VxEStVeranlPosWert" DECIMAL(19,4),
  "VxEStVeranlPosWertBenutzer" DECIMAL(19,4),
  CONSTRAINT "PK_VxEStVeranlagungPos" PRIMARY KEY ("VxEStVeranlPosId"),
  CONSTRAINT "FK_VxEStVeranlagungPos_Veranl" FOREIGN KEY ("VxEStVeranlPosVeranlId") REFERENCES "VxEStVeranlagung" ("VxEStVeranlagungId") ON DELETE CASCADE
);

CREATE TABLE "VxPersEStVeranlagungPos" (
  "VxPersEStVeranlPosId" INTEGER NOT NULL,
  "VxPersEStVeranlPosPersVeranlId" INTEGER NOT NULL,
  "VxPersEStVeranlPosEStPosId" INTEGER NOT NULL,
  "VxPersEStVeranlPosWert" DECIMAL(19,4),
  "VxPersEStVeranlPosWertBenutzer" DECIMAL(19,4),
  CONSTRAINT "PK_VxPersEStVeranlagungPos" PRIMARY KEY ("VxPersEStVeranlPosId"),
  CONSTRAINT "FK_VxPersEStVeranlagungPos_Pers" FOREIGN KEY ("VxPersEStVeranlPosPersVeranlId") REFERENCES "VxPersEStVeranlagung" ("VxPersEStVeranlId") ON DELETE CASCADE
);

CREATE INDEX "VxEStVeranlagungTmpl_Von" ON "VxEStVeranlagungTmpl" ("VxEStVeranlTmplVon");

CREATE INDEX "VxEStVeranlagungPos_VeranlId" ON "VxEStVeranlagungPos" ("VxEStVeranlPosVeranlId", "VxEStVeranlPosPosId");

CREATE INDEX "VxPersEStVeranlagungPos_PersId" ON "VxPersEStVeranlagungPos" ("VxPersEStVeranlPosPersVeranlId", "VxPersEStVeranlPosEStPosId");
