CREATE TABLE "VxGFondsArt" (
  "VxGFArtId" INTEGER NOT NULL,
  "VxGFArtBez" VARCHAR(50),
  CONSTRAINT "PK_VxGFondsArt" PRIMARY KEY ("VxGFArtId")
);

CREATE TABLE "VxGFondsInitiator" (
  "VxGFondsInitiatorId" INTEGER NOT NULL,
  "VxGFondsInitiatorBez" VARCHAR(100),
  "VxGFondsInitiatorStr" VARCHAR(100),
  "VxGFondsInitiatorPLZ" VARCHAR(10),
  "VxGFondsInitiatorOrt" VARCHAR(100),
  CONSTRAINT "PK_VxGFondsInitiator" PRIMARY KEY ("VxGFondsInitiatorId")
);

CREATE TABLE "VxGFonds" (
  "VxGFondsId" INTEGER NOT NULL,
  "VxGFondsBez" VARCHAR(100),
  "VxGFondsArtId" INTEGER,
  "VxGFondsAgio" DECIMAL(9,4),
  "VxGFondsStart" INTEGER,
  "VxGFondsEnde" INTEGER,
  "VxGFondsWhrgId" INTEGER,
  "VxGFondsRisikoklasseId" INTEGER,
  "VxGFondsInitiatorId" INTEGER,
  "VxGFondsTeilverkauf" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxGFonds" PRIMARY KEY ("VxGFondsId"),
  CONSTRAINT "FK_VxGFonds_Art" FOREIGN KEY ("VxGFondsArtId") REFERENCES "VxGFondsArt" ("VxGFArtId"),
  CONSTRAINT "FK_VxGFonds_Whrg" FOREIGN KEY ("VxGFondsWhrgId") REFERENCES "VxWhrg" ("VxWhrgId"),
  CONSTRAINT "FK_VxGFonds_Risiko" FOREIGN KEY ("VxGFondsRisikoklasseId") REFERENCES "VxRisikoklasse" ("VxRisikoklasseId"),
  CONSTRAINT "FK_VxGFonds_Initiator" FOREIGN KEY ("VxGFondsInitiatorId") REFERENCES "VxGFondsInitiator" ("VxGFondsInitiatorId")
);

CREATE TABLE "VxGFondsLQ" (
  "VxGFondsLQId" INTEGER NOT NULL,
  "VxGFondsLQGFId" INTEGER NOT NULL,
  "VxGFondsLQDatum" DATE,
  "VxGFondsLQSoll" DECIMAL(9,4),
  "VxGFondsLQIst" DECIMAL(9,4),
  "VxGFondsLQVerkauf" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxGFondsLQ" PRIMARY KEY ("VxGFondsLQId"),
  CONSTRAINT "FK_VxGFondsLQ_Fonds" FOREIGN KEY ("VxGFondsLQGFId") REFERENCES "VxGFonds" ("VxGFondsId") ON DELETE CASCADE
);

CREATE TABLE "VxGFondsStErg" (
  "VxGFondsStErgId" INTEGER NOT NULL,
  "VxGFondsStErgGFId" INTEGER NOT NULL,
  "VxGFondsStErgDatum" DATE,
  "VxGFondsStErgSoll" DECIMAL(9,4),
  "VxGFondsStErgIst" DECIMAL(9,4),
  "VxGFondsStErgEstPos" INTEGER,
  "VxGFondsStErgLand" INTEGER,
  CONSTRAINT "PK_VxGFondsStErg" PRIMARY KEY ("VxGFondsStErgId"),
  CONSTRAINT "FK_VxGFondsStErg_Fonds" FOREIGN KEY ("VxGFondsStErgGFId") REFERENCES "VxGFonds" ("VxGFondsId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxGFondsStErg_Land" FOREIGN KEY ("VxGFondsStErgLand") REFERENCES "VxLand" ("VxLandId")
);

CREATE TABLE "VxGFondsEinzahlung" (
  "VxGFondsEinzId" INTEGER NOT NULL,
  "VxGFondsEinzGFId" INTEGER NOT NULL,
  "VxGFondsEinzDatum" DATE,
  "VxGFondsEinzWert" DECIMAL(9,4),
  CONSTRAINT "PK_VxGFondsEinzahlung" PRIMARY KEY ("VxGFondsEinzId"),
  CONSTRAINT "FK_VxGFondsEinzahlung_Fonds" FOREIGN KEY ("VxGFondsEinzGFId") REFERENCES "VxGFonds" ("VxGFondsId") ON DELETE CASCADE
);

CREATE TABLE "VxGFondsRestwert" (
  "VxGFondsRWId" INTEGER NOT NULL,
  "VxGFondsRWGFId" INTEGER NOT NULL,
  "VxGFondsRWJahr" INTEGER,
  "VxGFondsRWWert" DECIMAL(9,4),
  "VxGFondsRWErbschaft" DECIMAL(9,4),
  "VxGFondsRWSchenkung" DECIMAL(9,4),
  CONSTRAINT "PK_VxGFondsRestwert" PRIMARY KEY ("VxGFondsRWId"),
  CONSTRAINT "FK_VxGFondsRestwert_Fonds" FOREIGN KEY ("VxGFondsRWGFId") REFERENCES "VxGFonds" ("VxGFondsId") ON DELETE CASCADE
);

CREATE TABLE "VxGFondsDok" (
  "VxGFondsDokId" INTEGER NOT NULL,
  "VxGFondsDokGFId" INTEGER NOT NULL,
  "VxGFondsDokBez" VARCHAR(100),
  "VxGFondsDokPfad" VARCHAR(255),
  "VxGFondsDokDaten" BLOB,
  "VxGFondsDokInDB" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxGFondsDok" PRIMARY KEY ("VxGFondsDokId"),
  CONSTRAINT "FK_VxGFondsDok_Fonds" FOREIGN KEY ("VxGFondsDokGFId") REFERENCES "VxGFonds" ("VxGFondsId") ON DELETE CASCADE
);

CREATE TABLE "VxPersGFonds" (
  "VxPersGFondsId" INTEGER NOT NULL,
  "VxPersGFondsPersId" INTEGER,
  "VxPersGFondsGFId" INTEGER,
  "VxPersGFondsBetSumme" DECIMAL(18,2),
  "VxPersGFondsBeitritt" DATE,
  "VxPersGFondsFremd" INTEGER NOT NULL DEFAULT 0,
  "VxPersGFondsBmrkg" TEXT,
  CONSTRAINT "PK_VxPersGFonds" PRIMARY KEY ("VxPersGFondsId"),
  CONSTRAINT "FK_VxPersGFonds_Person" FOREIGN KEY ("VxPersGFondsPersId") REFERENCES "VxPerson" ("VxPersonId"),
  CONSTRAINT "FK_VxPersGFonds_Fonds" FOREIGN KEY ("VxPersGFondsGFId") REFERENCES "VxGFonds" ("VxGFondsId")
);

CREATE TABLE "VxPersGFondsLQ" (
  "VxPersGFLQId" INTEGER NOT NULL,
  "VxPersGFLQPersGFId" INTEGER NOT NULL,
  "VxPersGFLQDatum" DATE,
  "VxPersGFLQSoll" DECIMAL(18,2),
  "VxPersGFLQIst" DECIMAL(18,2),
  "VxPersGFLQSollBenutzerdef" INTEGER NOT NULL DEFAULT 0,
  "VxPersGFLQIstBenutzerdef" INTEGER NOT NULL DEFAULT 0,
  "VxPersGFLQVerkauf" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxPersGFondsLQ" PRIMARY KEY ("VxPersGFLQId"),
  CONSTRAINT "FK_VxPersGFondsLQ_Beteiligung" FOREIGN KEY ("VxPersGFLQPersGFId") REFERENCES "VxPersGFonds" ("VxPersGFondsId") ON DELETE CASCADE
);

CREATE TABLE "VxPersGFondsStErg" (
  "VxPersGFStErgId" INTEGER NOT NULL,
  "VxPersGFStErgPersGFId" INTEGER NOT NULL,
  "VxPersGFStErgDatum" DATE,
  "VxPersGFStErgSoll" DECIMAL(18,2),
  "VxPersGFStErgIst" DECIMAL(18,2),
  "VxPersGFStErgSollBenutzerdef" INTEGER NOT NULL DEFAULT 0,
  "VxPersGFStErgIstBenutzerdef" INTEGER NOT NULL DEFAULT 0,
  "VxPersGFStErgEstPos" INTEGER,
  "VxPersGFStErgLand" INTEGER,
  CONSTRAINT "PK_VxPersGFondsStErg" PRIMARY KEY ("VxPersGFStErgId"),
  CONSTRAINT "FK_VxPersGFondsStErg_Beteiligung" FOREIGN KEY ("VxPersGFStErgPersGFId") REFERENCES "VxPersGFonds" ("VxPersGFondsId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersGFondsStErg_Land" FOREIGN KEY ("VxPersGFStErgLand") REFERENCES "VxLand" ("VxLandId")
);

CREATE TABLE "VxPersGFondsEinzahlung" (
  "VxPersGFEinzId" INTEGER NOT NULL,
  "VxPersGFEinzPersGFId" INTEGER NOT NULL,
  "VxPersGFEinzDatum" DATE,
  "VxPersGFEinzWert" DECIMAL(18,2),
  "VxPersGFEinzBenutzerdef" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxPersGFondsEinzahlung" PRIMARY KEY ("VxPersGFEinzId"),
  CONSTRAINT "FK_VxPersGFondsEinzahlung_Beteiligung" FOREIGN KEY ("VxPersGFEinzPersGFId") REFERENCES "VxPersGFonds" ("VxPersGFondsId") ON DELETE CASCADE
);

CREATE TABLE "VxPersGFondsRestwert" (
  "VxPersGFRWId" INTEGER NOT NULL,
  "VxPersGFRWPersGFId" INTEGER NOT NULL,
  "VxPersGFRWJahr" INTEGER,
  "VxPersGFRWWert" DECIMAL(18,2),
  "VxPersGFRWErbschaft" DECIMAL(18,2),
  "VxPersGFRWSchenkung" DECIMAL(18,2),
  "VxPersGFRWWertBenutzerdef" INTEGER NOT NULL DEFAULT 0,
  "VxPersGFRWErbBenutzerdef" INTEGER NOT NULL DEFAULT 0,
  "VxPersGFRWSchenkBenutzerdef" INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT "PK_VxPersGFondsRestwert" PRIMARY KEY ("VxPersGFRWId"),
  CONSTRAINT "FK_VxPersGFondsRestwert_Beteiligung" FOREIGN KEY ("VxPersGFRWPersGFId") REFERENCES "VxPersGFonds" ("VxPersGFondsId") ON DELETE CASCADE
);

CREATE TABLE "VxPersGFondsZuPersKredit" (
  "VxPersGFondsZuKrId" INTEGER NOT NULL,
  "VxPersGFondsZuKrPersGFId" INTEGER NOT NULL,
  "VxPersGFondsZuKrPersKrId" INTEGER NOT NULL,
  CONSTRAINT "PK_VxPersGFondsZuPersKredit" PRIMARY KEY ("VxPersGFondsZuKrId"),
  CONSTRAINT "FK_VxPersGFondsZuPersKredit_Beteiligung" FOREIGN KEY ("VxPersGFondsZuKrPersGFId") REFERENCES "VxPersGFonds" ("VxPersGFondsId") ON DELETE CASCADE,
  CONSTRAINT "FK_VxPersGFondsZuPersKredit_Kredit" FOREIGN KEY ("VxPersGFondsZuKrPersKrId") REFERENCES "VxPersKredit" ("VxPersKreditId") ON DELETE CASCADE
);

CREATE INDEX "VxGFondsLQ_GFId" ON "VxGFondsLQ" ("VxGFondsLQGFId", "VxGFondsLQDatum");

CREATE INDEX "VxGFondsStErg_GFId" ON "VxGFondsStErg" ("VxGFondsStErgGFId", "VxGFondsStErgDatum");

CREATE INDEX "VxGFondsEinzahlung_GFId" ON "VxGFondsEinzahlung" ("VxGFondsEinzGFId", "VxGFondsEinzDatum");

CREATE INDEX "VxGFondsRestwert_GFId" ON "VxGFondsRestwert" ("VxGFondsRWGFId", "VxGFondsRWJahr");

CREATE INDEX "VxGFondsDok_GFId" ON "VxGFondsDok" ("VxGFondsDokGFId");

CREATE INDEX "VxPersGFonds_PersId" ON "VxPersGFonds" ("VxPersGFondsPersId");

CREATE INDEX "VxPersGFonds_GFId" ON "VxPersGFonds" ("VxPersGFondsGFId");

CREATE INDEX "VxPersGFondsLQ_PersGFId" ON "VxPersGFondsLQ" ("VxPersGFLQPersGFId", "VxPersGFLQDatum");

CREATE INDEX "VxPersGFondsStErg_PersGFId" ON "VxPersGFondsStErg" ("VxPersGFStErgPersGFId", "VxPersGFStErgDatum");

CREATE INDEX "VxPersGFondsEinzahlung_PersGFId" ON "VxPersGFondsEinzahlung" ("VxPersGFEinzPersGFId", "VxPersGFEinzDatum");

CREATE INDEX "VxPersGFondsRestwert_PersGFId" ON "VxPersGFondsRestwert" ("VxPersGFRWPersGFId", "VxPersGFRWJahr");

CREATE INDEX "VxPersGFondsZuPersKredit_PersGFId" ON "VxPersGFondsZuPersKredit" ("VxPersGFondsZuKrPersGFId");

CREATE INDEX "VxPersGFondsZuPersKredit_PersKrId" ON "VxPersGFondsZuPersKredit" ("VxPersGFondsZuKrPersKrId");
