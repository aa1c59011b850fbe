CREATE TABLE "VxSonstAnlageArt" (
  "VxSonstAnlageArtId" INTEGER NOT NULL,
  "VxSonstAnlageArtBez" VARCHAR(50),
  CONSTRAINT "PK_VxSonstAnlageArt" PRIMARY KEY ("VxSonstAnlageArtId")
);

CREATE TABLE "VxPersSonstAnlage" (
  "VxPersSonstAnlId" INTEGER NOT NULL,
  "VxPersSonstAnlPersId" INTEGER,
  "VxPersSonstAnlBez" VARCHAR(100),
  "VxPersSonstAnlArt" INTEGER,
  "VxPersSonstAnlWert" DECIMAL(18,2),
  "VxPersSonstAnlRisikoklasse" INTEGER,
  "VxPersSonstAnlBmrkg" TEXT,
  CONSTRAINT "PK_VxPersSonstAnlage" PRIMARY KEY ("VxPersSonstAnlId"),
  CONSTRAINT "FK_VxPersSonstAnlage_VxPersSonstAnlPersId" FOREIGN KEY ("VxPersSonstAnlPersId") REFERENCES "VxPerson" ("VxPersonId"),
  CONSTRAINT "FK_VxPersSonstAnlage_VxPersSonstAnlArt" FOREIGN KEY ("VxPersSonstAnlArt") REFERENCES "VxSonstAnlageArt" ("VxSonstAnlageArtId"),
  CONSTRAINT "FK_VxPersSonstAnlage_VxPersSonstAnlRisikoklasse" FOREIGN KEY ("VxPersSonstAnlRisikoklasse") REFERENCES "VxRisikoklasse" ("VxRisikoklasseId")
);

CREATE TABLE "VxPersFreistellung" (
  "VxPersFreistellungId" INTEGER NOT NULL,
  "VxPersFreistellungPersId" INTEGER,
  "VxPersFreistellungTyp" INTEGER NOT NULL DEFAULT 0,
  "VxPersFreistellungBLZ" INTEGER,
  "VxPersFreistellungVersGesId" INTEGER,
  "VxPersFreistellungBetrag" DECIMAL(18,2),
  "VxPersFreistellungVon" DATE,
  "VxPersFreistellungBis" DATE,
  "VxPersFreistellungBmrkg" TEXT,
  CONSTRAINT "PK_VxPersFreistellung" PRIMARY KEY ("VxPersFreistellungId"),
  CONSTRAINT "FK_VxPersFreistellung_VxPersFreistellungPersId" FOREIGN KEY ("VxPersFreistellungPersId") REFERENCES "VxPerson" ("VxPersonId"),
  CONSTRAINT "FK_VxPersFreistellung_VxPersFreistellungBLZ" FOREIGN KEY ("VxPersFreistellungBLZ") REFERENCES "VxBank" ("VxBankId")
);

CREATE INDEX "VxPersSonstAnlage_PersId" ON "VxPersSonstAnlage" ("VxPersSonstAnlPersId");

CREATE INDEX "VxPersFreistellung_PersId" ON "VxPersFreistellung" ("VxPersFreistellungPersId");
