#pragma once

#include "sql/CDbSchema.h"

// The commissions earned on contracts of customers: the commission, its payment dates and its
// split to the firm's employees, with the kinds of commissions and the payment statuses. A
// commission refers to any contract by asset type (VxBeteiligungsArt) and the contract's key.
namespace AssetsSchema {

inline const QString Module = QStringLiteral("Assets");

inline const QString ProvArtTable = QStringLiteral("VxBeteiligungProvArt");
inline const QString ProvArtId = QStringLiteral("VxBetProvArtId");
inline const QString ProvArtBez = QStringLiteral("VxBetProvArtBez");

inline const QString ZhlgStatusTable = QStringLiteral("VxBeteiligungProvZhlgStatus");
inline const QString ZhlgStatusId = QStringLiteral("VxBetProvZhlgStatusId");
inline const QString ZhlgStatusBez = QStringLiteral("VxBetProvZhlgStatusBez");

inline const QString ProvTable = QStringLiteral("VxPersBeteiligungProv");
inline const QString ProvId = QStringLiteral("VxPersBetProvId");
inline const QString ProvPersId = QStringLiteral("VxPersBetProvPersId");
inline const QString ProvBetTyp = QStringLiteral("VxPersBetProvBetTyp");
inline const QString ProvBetId = QStringLiteral("VxPersBetProvBetId");
inline const QString ProvBez = QStringLiteral("VxPersBetProvBez");
inline const QString ProvArtIdColumn = QStringLiteral("VxPersBetProvArtId");
inline const QString ProvBetrag = QStringLiteral("VxPersBetProvBetrag");
inline const QString ProvWhrgId = QStringLiteral("VxPersBetProvWhrgId");
inline const QString ProvEingang = QStringLiteral("VxPersBetProvEingang");
inline const QString ProvBmrkg = QStringLiteral("VxPersBetProvBmrkg");
// Calculated columns: the contract's data read through its kind.
inline const QString ProvAnlageArtBez = QStringLiteral("VxPersBetProvAnlageArtBez");
inline const QString ProvAnlageNr = QStringLiteral("VxPersBetProvAnlageNr");
inline const QString ProvAnlageBez = QStringLiteral("VxPersBetProvAnlageBez");
inline const QString ProvAnlageVol = QStringLiteral("VxPersBetProvAnlageVol");
inline const QString ProvAnlageBeginn = QStringLiteral("VxPersBetProvAnlageBeginn");
inline const QString ProvAnlageEnde = QStringLiteral("VxPersBetProvAnlageEnde");

// The payment dates; the table's name is spelled so.
inline const QString ZhlgTable = QStringLiteral("VxPersBeteilungProvZhlg");
inline const QString ZhlgId = QStringLiteral("VxPersBetProvZhlgId");
inline const QString ZhlgProvId = QStringLiteral("VxPersBetProvZhlgProvId");
inline const QString ZhlgDatum = QStringLiteral("VxPersBetProvZhlgDatum");
inline const QString ZhlgStatusIdColumn = QStringLiteral("VxPersBetProvZhlgStatusId");
inline const QString ZhlgBetrag = QStringLiteral("VxPersBetProvZhlgBetrag");
inline const QString ZhlgEingang = QStringLiteral("VxPersBetProvZhlgEingang");

inline const QString MATable = QStringLiteral("VxPersBeteiligungProvMA");
inline const QString MAId = QStringLiteral("VxPersBetProvMAId");
inline const QString MAProvId = QStringLiteral("VxPersBetProvMAProvId");
inline const QString MAUserId = QStringLiteral("VxPersBetProvMAUserId");
inline const QString MABetrag = QStringLiteral("VxPersBetProvMABetrag");

} // namespace AssetsSchema

CDbSchema AssetsDbSchema();
void RegisterAssetsDbSchema();
