CREATE TABLE [VxAbfrageGruppe] (
  [VxAbfrageGrpId] INT NOT NULL,
  [VxAbfrageGrpName] NVARCHAR(100),
  [VxAbfrageGrpGrpId] INT,
  [VxAbfrageGrpIstStamm] INT NOT NULL DEFAULT 0,
  [VxAbfrageGrpBenutzer] INT NOT NULL DEFAULT 0,
  CONSTRAINT [PK_VxAbfrageGruppe] PRIMARY KEY ([VxAbfrageGrpId])
);

CREATE TABLE [VxAbfrageView] (
  [VxAbfrageViewId] INT NOT NULL,
  [VxAbfrageViewName] NVARCHAR(50),
  [VxAbfrageViewBez] NVARCHAR(100),
  [VxAbfrageViewAttrUId] NVARCHAR(50),
  [VxAbfrageViewAttrPId] NVARCHAR(50),
  [VxAbfrageViewLkpObj] NVARCHAR(MAX),
  CONSTRAINT [PK_VxAbfrageView] PRIMARY KEY ([VxAbfrageViewId])
);

CREATE TABLE [VxAbfrage] (
  [VxAbfrageId] INT NOT NULL,
  [VxAbfrageGrpId] INT NOT NULL,
  [VxAbfrageName] NVARCHAR(100),
  [VxAbfrageViewId] INT,
  [VxAbfrageDaten] NVARCHAR(MAX),
  [VxAbfrageBenutzer] INT NOT NULL DEFAULT 0,
  [VxAbfrageEingebettet] INT NOT NULL DEFAULT 0,
  [VxAbfrageAttrPrimaer] NVARCHAR(50),
  CONSTRAINT [PK_VxAbfrage] PRIMARY KEY ([VxAbfrageId]),
  CONSTRAINT [FK_VxAbfrage_Gruppe] FOREIGN KEY ([VxAbfrageGrpId]) REFERENCES [VxAbfrageGruppe] ([VxAbfrageGrpId]) ON DELETE CASCADE
);

CREATE INDEX [IX_VxAbfrageGruppe_GrpId] ON [VxAbfrageGruppe] ([VxAbfrageGrpGrpId]);
