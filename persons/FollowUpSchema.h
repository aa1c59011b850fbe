#pragma once

#include "sql/CDbSchema.h"

// Follow-ups (reminders) with their kinds and the occurrences marked done.
namespace FollowUpSchema {

inline const QString Module = QStringLiteral("FollowUps");

inline const QString WVLArtTable = QStringLiteral("VxWVLArt");
inline const QString WVLArtId = QStringLiteral("VxWVLArtId");
inline const QString WVLArtBez = QStringLiteral("VxWVLArtBez");

inline const QString WVLTable = QStringLiteral("VxBenutzerWVL");
inline const QString WVLId = QStringLiteral("VxBenutzerWVLId");
inline const QString WVLDatumVon = QStringLiteral("VxBenutzerWVLDatumVon");
inline const QString WVLDatumBis = QStringLiteral("VxBenutzerWVLDatumBis");
inline const QString WVLIntervallId = QStringLiteral("VxBenutzerWVLIntervallId");
inline const QString WVLPersId = QStringLiteral("VxBenutzerWVLPersId");
inline const QString WVLUserId = QStringLiteral("VxBenutzerWVLUserId");
inline const QString WVLPrioId = QStringLiteral("VxBenutzerWVLPrioId");
inline const QString WVLArtIdColumn = QStringLiteral("VxBenutzerWVLArtId");
inline const QString WVLBetreff = QStringLiteral("VxBenutzerWVLBetreff");
inline const QString WVLText = QStringLiteral("VxBenutzerWVLText");
inline const QString WVLBetTyp = QStringLiteral("VxBenutzerWVLBetTyp");
inline const QString WVLBetId = QStringLiteral("VxBenutzerWVLBetId");

inline const QString ErlTable = QStringLiteral("VxBenutzerWVLErl");
inline const QString ErlId = QStringLiteral("VxBenutzerWVLErlId");
inline const QString ErlWVLId = QStringLiteral("VxBenutzerWVLErlWVLId");
inline const QString ErlDatum = QStringLiteral("VxBenutzerWVLErlDatum");

} // namespace FollowUpSchema

// Kinds of follow-ups that program code writes (VxWVLArt keys).
inline constexpr int WVLArtGebTag = 1;      // birthday, written with the person
inline constexpr int WVLArtAblauf = 5;      // expiry of a contract or an identity document
inline constexpr int WVLArtKursgrenzen = 7; // a security's price crossed one of its limits

CDbSchema FollowUpDbSchema();
void RegisterFollowUpDbSchema();
