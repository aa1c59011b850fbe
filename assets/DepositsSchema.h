#pragma once

#include "sql/CDbSchema.h"

// The bank deposits of persons: the deposits on their deposit accounts (VxPersKto of type 3),
// their transactions and dated interest rates, the deposit kinds, and the view of each
// deposit's latest transaction.
namespace DepositsSchema {

inline const QString Module = QStringLiteral("Deposits");

inline const QString ArtTable = QStringLiteral("VxPersBankanlageArt");
inline const QString ArtId = QStringLiteral("VxPersBankAnlArtId");
inline const QString ArtBez = QStringLiteral("VxPersBankAnlArtBez");

inline const QString AnlageTable = QStringLiteral("VxPersBankanlage");
inline const QString AnlId = QStringLiteral("VxPersBankAnlId");
inline const QString AnlKtoId = QStringLiteral("VxPersBankAnlKtoId");
inline const QString AnlArt = QStringLiteral("VxPersBankAnlArt");
inline const QString AnlRisikoklasse = QStringLiteral("VxPersBankAnlRisikoklasse");
inline const QString AnlWhrg = QStringLiteral("VxPersBankAnlWhrg");
inline const QString AnlFaellig = QStringLiteral("VxPersBankAnlFaellig");
inline const QString AnlGenUmsaetze = QStringLiteral("VxPersBankAnlGenUmsaetze");
inline const QString AnlSparbetrag = QStringLiteral("VxPersBankAnlSparbetrag");
inline const QString AnlSpardatum = QStringLiteral("VxPersBankAnlSpardatum");
inline const QString AnlSparIntervall = QStringLiteral("VxPersBankAnlSparIntervall");
inline const QString AnlSparTag = QStringLiteral("VxPersBankAnlSparTag");
inline const QString AnlZielsumme = QStringLiteral("VxPersBankAnlZielsumme");
inline const QString AnlZinsdatum = QStringLiteral("VxPersBankAnlZinsdatum");
inline const QString AnlZinszhlg = QStringLiteral("VxPersBankAnlZinszhlg");
inline const QString AnlZinsTag = QStringLiteral("VxPersBankAnlZinsTag");
// Calculated columns of the deposit and of the deposit account.
inline const QString AktStand = QStringLiteral("VxPersBaAktStand");
inline const QString SumEinz = QStringLiteral("VxPersBaSumEinz");
// The column of the deposit-sum statement.
inline const QString PersBAEinz = QStringLiteral("PersBAEinz");

inline const QString UmsatzTable = QStringLiteral("VxPersBankanlageUmsatz");
inline const QString UmsatzId = QStringLiteral("VxPersBankAnlUmsatzId");
inline const QString UmsatzAnlId = QStringLiteral("VxPersBankAnlUmsatzAnlId");
inline const QString UmsatzDatum = QStringLiteral("VxPersBankAnlUmsatzDatum");
inline const QString UmsatzBez = QStringLiteral("VxPersBankAnlUmsatzBez");
inline const QString UmsatzBetrag = QStringLiteral("VxPersBankAnlUmsatzBetrag");
inline const QString UmsatzStand = QStringLiteral("VxPersBankAnlUmsatzStand");
inline const QString UmsatzSpar = QStringLiteral("VxPersBankAnlUmsatzSpar");
inline const QString UmsatzZins = QStringLiteral("VxPersBankAnlUmsatzZins");
inline const QString UmsatzBenutzerDef = QStringLiteral("VxPersBankAnlUmsatzBenutzerDef");

inline const QString KondTable = QStringLiteral("VxPersBankanlageKond");
inline const QString KondId = QStringLiteral("VxPersBankAnlKondId");
inline const QString KondAnlId = QStringLiteral("VxPersBankAnlKondAnlId");
inline const QString KondVon = QStringLiteral("VxPersBankAnlKondVon");
inline const QString KondBis = QStringLiteral("VxPersBankAnlKondBis");
inline const QString KondSatz = QStringLiteral("VxPersBankAnlKondSatz");

// Per deposit its latest transaction: latest date, then highest key.
inline const QString AktUmsatzView = QStringLiteral("VxVwAktuellerPersBaUmsatz");

// The deposit kinds of a fresh database.
inline constexpr int ArtFestgeld = 1;
inline constexpr int ArtTagesgeld = 2;
inline constexpr int ArtSparbuch = 3;
inline constexpr int ArtSparplan = 4;

} // namespace DepositsSchema

CDbSchema DepositsDbSchema();
void RegisterDepositsDbSchema();
