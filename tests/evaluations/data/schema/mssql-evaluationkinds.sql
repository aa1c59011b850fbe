CREATE TABLE [VxPersAuswArt] (
  [VxPersAuswArtId] INT NOT NULL,
  [VxPersAuswArtBez] NVARCHAR(100),
  [VxPersAuswArtClsName] NVARCHAR(100),
  [VxPersAuswArtPersSpezifisch] INT,
  [VxPersAuswArtDef] NVARCHAR(MAX),
  CONSTRAINT [PK_VxPersAuswArt] PRIMARY KEY ([VxPersAuswArtId])
);
