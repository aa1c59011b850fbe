CREATE TABLE [VxStammdatenConfig] (
  [VxSdConfigId] INT NOT NULL,
  [VxSdConfigBez] NVARCHAR(50),
  [VxSdConfigDaten] NVARCHAR(MAX),
  CONSTRAINT [PK_VxStammdatenConfig] PRIMARY KEY ([VxSdConfigId])
);
