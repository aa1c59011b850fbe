/*
 * Defines the module, table, column and view names of the building-society schema as shared string
 * constants, and declares the functions that build and register it. BuildingSocietyDbSchema uses
 * these names for both tables, their keys and indexes, the latest-transaction view and a version 2
 * upgrade step. RegisterBuildingSocietyDbSchema hands that schema to RegisterDbSchema. The view's
 * SQL spells the transaction columns out literally, so renaming one of them here also means
 * changing that SQL.
 */
#pragma once

#include "sql/CDbSchema.h"

// The building-society contracts of persons: the contracts on their building-society accounts
// (VxPersKto of type 5), their transactions, and the view of each contract's latest
// transaction.
namespace BuildingSocietySchema {

// Passed to CDbSchema together with schema version 2.
inline const QString Module = QStringLiteral("BuildingSociety");

// Deleting the owning account row also deletes its contracts, by cascade.
inline const QString BSVTable = QStringLiteral("VxPersBSV");
inline const QString Id = QStringLiteral("VxPersBSVId");
inline const QString KtoId = QStringLiteral("VxPersBSVKtoId");
inline const QString Whrg = QStringLiteral("VxPersBSVWhrg");
inline const QString Risikoklasse = QStringLiteral("VxPersBSVRisikoklasse");
inline const QString Summe = QStringLiteral("VxPersBSVSumme");
inline const QString Ansparsumme = QStringLiteral("VxPersBSVAnsparsumme");
inline const QString BesparungPrz = QStringLiteral("VxPersBSVBesparungPrz");
inline const QString Habensatz = QStringLiteral("VxPersBSVHabensatz");
inline const QString Sollsatz = QStringLiteral("VxPersBSVSollsatz");
inline const QString Tarif = QStringLiteral("VxPersBSVTarif");
inline const QString ZugeteiltAm = QStringLiteral("VxPersBSVZugeteiltAm");
// Deleting the loan sets this to null and keeps the contract.
inline const QString KreditId = QStringLiteral("VxPersBSVKreditId");
inline const QString Sparbetrag = QStringLiteral("VxPersBSVSparbetrag");
inline const QString SparIntervall = QStringLiteral("VxPersBSVSparIntervall");
inline const QString Spardatum = QStringLiteral("VxPersBSVSpardatum");
inline const QString SparTag = QStringLiteral("VxPersBSVSparTag");
inline const QString GenSparumsaetze = QStringLiteral("VxPersBSVGenSparumsaetze");
inline const QString GenZins = QStringLiteral("VxPersBSVGenZins");
inline const QString Zinsdatum = QStringLiteral("VxPersBSVZinsdatum");
// Calculated columns of the contract and of the building-society account.
inline const QString AktStand = QStringLiteral("VxPersBSVAktStand");
inline const QString SumEinz = QStringLiteral("VxPersBSVSumEinz");
// The column of the deposit-sum statement.
inline const QString PersBSVEinz = QStringLiteral("PersBSVEinz");

inline const QString UmsatzTable = QStringLiteral("VxPersBSVUmsatz");
inline const QString UmsatzId = QStringLiteral("VxPersBSVUmsatzId");
// Deleting the contract also deletes its transactions; together with date and key, this column
// leads the index the view reads backwards.
inline const QString UmsatzBSVId = QStringLiteral("VxPersBSVUmsatzBSVId");
// Not null, because the running balance and the view order rows by it.
inline const QString UmsatzDatum = QStringLiteral("VxPersBSVUmsatzDatum");
inline const QString UmsatzBez = QStringLiteral("VxPersBSVUmsatzBez");
inline const QString UmsatzBetrag = QStringLiteral("VxPersBSVUmsatzBetrag");
// The version 2 upgrade fills empty values from the amounts, in date then key order.
inline const QString UmsatzStand = QStringLiteral("VxPersBSVUmsatzStand");
inline const QString UmsatzIstSpar = QStringLiteral("VxPersBSVUmsatzIstSpar");
inline const QString UmsatzIstZins = QStringLiteral("VxPersBSVUmsatzIstZins");
inline const QString UmsatzBenutzerDef = QStringLiteral("VxPersBSVUmsatzBenutzerDef");

// Per contract its latest transaction: latest date, then highest key.
inline const QString AktUmsatzView = QStringLiteral("VxVwAktuellerPersBSVUmsatz");

} // namespace BuildingSocietySchema

CDbSchema BuildingSocietyDbSchema();
void RegisterBuildingSocietyDbSchema();
