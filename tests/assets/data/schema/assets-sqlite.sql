CREATE TABLE "VxBeteiligungProvArt" (
  "VxBetProvArtId" INTEGER NOT NULL,
  "VxBetProvArtBez" VARCHAR(50),
  CONSTRAINT "PK_VxBeteiligungProvArt" PRIMARY KEY ("VxBetProvArtId")
);

CREATE TABLE "VxBeteiligungProvZhlgStatus" (
  "VxBetProvZhlgStatusId" INTEGER NOT NULL,
  "VxBetProvZhlgStatusBez" VARCHAR(50),
  CONSTRAINT "PK_VxBeteiligungProvZhlgStatus" PRIMARY KEY ("VxBetProvZhlgStatusId")
);

CREATE TABLE "VxPersBeteiligungProv" (
  "VxPersBetProvId" INTEGER NOT NULL,
  "VxPersBetProvPersId" INTEGER,
  "VxPersBetProvBetTyp" INTEGER,
  "VxPersBetProvBetId" INTEGER,
  "VxPersBetProvBez" VARCHAR(100),
  "VxPersBetProvArtId" INTEGER,
  "VxPersBetProvBetrag" DECIMAL(18,2),
  "VxPersBetProvWhrgId" INTEGER,
  "VxPersBetProvEingang" INTEGER NOT NULL DEFAULT 0,
  "VxPersBetProvBmrkg" TEXT,
  CONSTRAINT "PK_VxPersBeteiligungProv" PRIMARY KEY ("VxPersBetProvId"),
  CONSTRAINT "FK_VxPersBeteiligungProv_PersId" FOREIGN KEY ("VxPersBetProvPersId") REFERENCES "VxPerson" ("VxPersonId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersBeteiligungProv_BetTyp" FOREIGN KEY ("VxPersBetProvBetTyp") REFERENCES "VxBeteiligungsArt" ("VxBetTypId"),
  CONSTRAINT "FK_VxPersBeteiligungProv_Art" FOREIGN KEY ("VxPersBetProvArtId") REFERENCES "VxBeteiligungProvArt" ("VxBetProvArtId"),
  CONSTRAINT "FK_VxPersBeteiligungProv_Whrg" FOREIGN KEY ("VxPersBetProvWhrgId") REFERENCES "VxWhrg" ("VxWhrgId")
);

CREATE TABLE "VxPersBeteilungProvZhlg" (
  "VxPersBetProvZhlgId" INTEGER NOT NULL,
  "VxPersBetProvZhlgProvId" INTEGER NOT NULL,
  "VxPersBetProvZhlgDatum" DATE,
  "VxPersBetProvZhlgStatusId" INTEGER,
  "VxPersBetProvZhlgBetrag" DECIMAL(18,2),
  "VxPersBetProvZhlgEingang" DATE,
  CONSTRAINT "PK_VxPersBeteilungProvZhlg" PRIMARY KEY ("VxPersBetProvZhlgId"),
  CONSTRAINT "FK_VxPersBeteilungProvZhlg_Prov" FOREIGN KEY ("VxPersBetProvZhlgProvId") REFERENCES "VxPersBeteiligungProv" ("VxPersBetProvId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersBeteilungProvZhlg_Status" FOREIGN KEY ("VxPersBetProvZhlgStatusId") REFERENCES "VxBeteiligungProvZhlgStatus" ("VxBetProvZhlgStatusId")
);

CREATE TABLE "VxPersBeteiligungProvMA" (
  "VxPersBetProvMAId" INTEGER NOT NULL,
  "VxPersBetProvMAProvId" INTEGER NOT NULL,
  "VxPersBetProvMAUserId" INTEGER,
  "VxPersBetProvMABetrag" DECIMAL(18,2),
  CONSTRAINT "PK_VxPersBeteiligungProvMA" PRIMARY KEY ("VxPersBetProvMAId"),
  CONSTRAINT "FK_VxPersBeteiligungProvMA_Prov" FOREIGN KEY ("VxPersBetProvMAProvId") REFERENCES "VxPersBeteiligungProv" ("VxPersBetProvId") ON DELETE CASCADE
);

CREATE INDEX "VxPersBeteiligungProv_PersId" ON "VxPersBeteiligungProv" ("VxPersBetProvPersId");

CREATE INDEX "VxPersBeteiligungProv_Bet" ON "VxPersBeteiligungProv" ("VxPersBetProvBetTyp", "VxPersBetProvBetId");

CREATE INDEX "VxPersBeteilungProvZhlg_ProvId" ON "VxPersBeteilungProvZhlg" ("VxPersBetProvZhlgProvId", "VxPersBetProvZhlgDatum");

CREATE INDEX "VxPersBeteiligungProvMA_ProvId" ON "VxPersBeteiligungProvMA" ("VxPersBetProvMAProvId");
