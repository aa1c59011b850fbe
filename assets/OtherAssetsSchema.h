#pragma once

#include "sql/CDbSchema.h"

// Other assets (possessions valued by a single figure, with their kinds) and the tax
// exemption orders that customers give to banks and insurance companies.
namespace OtherAssetsSchema {

inline const QString Module = QStringLiteral("OtherAssets");

inline const QString ArtTable = QStringLiteral("VxSonstAnlageArt");
inline const QString ArtId = QStringLiteral("VxSonstAnlageArtId");
inline const QString ArtBez = QStringLiteral("VxSonstAnlageArtBez");

inline const QString AnlTable = QStringLiteral("VxPersSonstAnlage");
inline const QString AnlId = QStringLiteral("VxPersSonstAnlId");
inline const QString AnlPersId = QStringLiteral("VxPersSonstAnlPersId");
inline const QString AnlBez = QStringLiteral("VxPersSonstAnlBez");
inline const QString AnlArt = QStringLiteral("VxPersSonstAnlArt");
inline const QString AnlWert = QStringLiteral("VxPersSonstAnlWert");
inline const QString AnlRisikoklasse = QStringLiteral("VxPersSonstAnlRisikoklasse");
inline const QString AnlBmrkg = QStringLiteral("VxPersSonstAnlBmrkg");

inline const QString FsTable = QStringLiteral("VxPersFreistellung");
inline const QString FsId = QStringLiteral("VxPersFreistellungId");
inline const QString FsPersId = QStringLiteral("VxPersFreistellungPersId");
inline const QString FsTyp = QStringLiteral("VxPersFreistellungTyp");
inline const QString FsBLZ = QStringLiteral("VxPersFreistellungBLZ"); // holds a VxBankId
inline const QString FsVersGesId = QStringLiteral("VxPersFreistellungVersGesId");
inline const QString FsBetrag = QStringLiteral("VxPersFreistellungBetrag");
inline const QString FsVon = QStringLiteral("VxPersFreistellungVon");
inline const QString FsBis = QStringLiteral("VxPersFreistellungBis");
inline const QString FsBmrkg = QStringLiteral("VxPersFreistellungBmrkg");
// Calculated: the name of the bank or insurance company.
inline const QString FsInstBez = QStringLiteral("VxPersFreistellungInstBez");

// The insurance companies of the contracts module, read by table name (this module is
// installed before it and does not link it).
inline const QString VersGesTable = QStringLiteral("VxVersGesellschaft");
inline const QString VersGesId = QStringLiteral("VxVersGesId");
inline const QString VersGesBez = QStringLiteral("VxVersGesBez");

} // namespace OtherAssetsSchema

CDbSchema OtherAssetsDbSchema();
void RegisterOtherAssetsDbSchema();
