/*
 * Gives the table, column and view names of the loans module as shared string constants, so that
 * the schema and the code reading the data spell each identifier the same way. The loan names its
 * account and its type. Payment conditions, schedule rows, repayment contracts and collaterals
 * each point back at their loan through a column ending in KrId. Two functions at the end build
 * the module's schema and register it.
 */
#pragma once

#include "sql/CDbSchema.h"

// The loans of persons: the loans on their loan accounts (VxPersKto of type 4), their payment
// conditions and repayment schedules, the contracts they are repaid from, their collaterals,
// the loan types, and the view of each loan's current schedule row.
namespace LoansSchema {

// The module name of the loans schema, matching the Module constants that the other modules pass
// to CDbSchema.
inline const QString Module = QStringLiteral("Loans");

// Lookup of loan types, referred to from each loan through KreditTypIdCol.
inline const QString KreditTypTable = QStringLiteral("VxKreditTyp");
inline const QString KreditTypId = QStringLiteral("VxKreditTypId");
inline const QString KreditTypBez = QStringLiteral("VxKreditTypBez");

// The loans themselves; KreditId is the key that the four child tables below refer to.
inline const QString KreditTable = QStringLiteral("VxPersKredit");
inline const QString KreditId = QStringLiteral("VxPersKreditId");
// Links the loan to its loan account.
inline const QString KreditKtoId = QStringLiteral("VxPersKreditKtoId");
// The Col suffix keeps this C++ name apart from KreditTypId, the key of the type table; the column
// string has its own loan-table prefix.
inline const QString KreditTypIdCol = QStringLiteral("VxPersKreditTypId");
inline const QString KreditBez = QStringLiteral("VxPersKreditBez");
inline const QString KreditBetrag = QStringLiteral("VxPersKreditBetrag");
inline const QString KreditWhrgId = QStringLiteral("VxPersKreditWhrgId");
inline const QString KreditMaxSotiJahr = QStringLiteral("VxPersKreditMaxSotiJahr");
inline const QString KreditDisagio = QStringLiteral("VxPersKreditDisagio");
inline const QString KreditBerater = QStringLiteral("VxPersKreditBerater");
inline const QString KreditKNSonst = QStringLiteral("VxPersKreditKNSonst");
// Calculated columns of the loan and of the loan account.
inline const QString KreditAktStand = QStringLiteral("VxPersKreditAktStand");
inline const QString KreditSumZhlg = QStringLiteral("VxPersKreditSumZhlg");
inline const QString KreditSumZins = QStringLiteral("VxPersKreditSumZins");

// Payment conditions of a loan. Their columns use the shorter VxPersKr prefix instead of the
// table's VxPersKredit, and so do the three tables below.
inline const QString ZhlgKondTable = QStringLiteral("VxPersKreditZhlgKond");
inline const QString ZhlgKondId = QStringLiteral("VxPersKrZhlgKondId");
// Links each payment condition to its loan.
inline const QString ZhlgKondKrId = QStringLiteral("VxPersKrZhlgKondKrId");
inline const QString ZhlgKondVon = QStringLiteral("VxPersKrZhlgKondVon");
inline const QString ZhlgKondBis = QStringLiteral("VxPersKrZhlgKondBis");
inline const QString ZhlgKondZins = QStringLiteral("VxPersKrZhlgKondZins");
inline const QString ZhlgKondZinsberech = QStringLiteral("VxPersKrZhlgKondZinsberech");
inline const QString ZhlgKondZinsBindg = QStringLiteral("VxPersKrZhlgKondZinsBindg");
inline const QString ZhlgKondTilgung = QStringLiteral("VxPersKrZhlgKondTilgung");
inline const QString ZhlgKondTilgSatz = QStringLiteral("VxPersKrZhlgKondTilgSatz");
inline const QString ZhlgKondRate = QStringLiteral("VxPersKrZhlgKondRate");
inline const QString ZhlgKondErsteZhlg = QStringLiteral("VxPersKrZhlgKondErsteZhlg");
inline const QString ZhlgKondZahlweise = QStringLiteral("VxPersKrZhlgKondZahlweise");
inline const QString ZhlgKondStErg = QStringLiteral("VxPersKrZhlgKondStErg");

// Schedule rows of a loan, each dated, with amounts per row; AktUmsatzView picks one of them per
// loan for the server's date.
inline const QString UmsatzTable = QStringLiteral("VxPersKreditUmsatz");
inline const QString UmsatzId = QStringLiteral("VxPersKrUmsatzId");
// Links each schedule row to its loan.
inline const QString UmsatzKrId = QStringLiteral("VxPersKrUmsatzKrId");
inline const QString UmsatzDatum = QStringLiteral("VxPersKrUmsatzDatum");
inline const QString UmsatzZins = QStringLiteral("VxPersKrUmsatzZins");
inline const QString UmsatzTilgung = QStringLiteral("VxPersKrUmsatzTilgung");
inline const QString UmsatzSoTi = QStringLiteral("VxPersKrUmsatzSoTi");
inline const QString UmsatzRate = QStringLiteral("VxPersKrUmsatzRate");
inline const QString UmsatzRest = QStringLiteral("VxPersKrUmsatzRest");
inline const QString UmsatzStErg = QStringLiteral("VxPersKrUmsatzStErg");

// Links a loan, through TilgKrId, to the contracts it is repaid from, through TilgAnlageId.
inline const QString TilgungTable = QStringLiteral("VxPersKreditTilgung");
inline const QString TilgId = QStringLiteral("VxPersKrTilgId");
inline const QString TilgKrId = QStringLiteral("VxPersKrTilgKrId");
inline const QString TilgBetArtId = QStringLiteral("VxPersKrTilgBetArtId");
inline const QString TilgAnlageId = QStringLiteral("VxPersKrTilgAnlageId");
inline const QString TilgBetArtBez = QStringLiteral("VxPersKrTilgBetArtBez");
inline const QString TilgAnlageBez = QStringLiteral("VxPersKrTilgAnlageBez");
inline const QString TilgAnlageNr = QStringLiteral("VxPersKrTilgAnlageNr");
inline const QString TilgAnlageStand = QStringLiteral("VxPersKrTilgAnlageStand");
inline const QString TilgAnlageEinz = QStringLiteral("VxPersKrTilgAnlageEinz");
inline const QString TilgAnlageBeginn = QStringLiteral("VxPersKrTilgAnlageBeginn");
inline const QString TilgAnlageEnde = QStringLiteral("VxPersKrTilgAnlageEnde");

// Collaterals of a loan, each with a description and a value.
inline const QString SicherheitTable = QStringLiteral("VxPersKreditSicherheit");
inline const QString SichId = QStringLiteral("VxPersKrSichId");
inline const QString SichKrId = QStringLiteral("VxPersKrSichKrId");
inline const QString SichBez = QStringLiteral("VxPersKrSichBez");
inline const QString SichWert = QStringLiteral("VxPersKrSichWert");

// Per loan the schedule row that is current on the server's date.
inline const QString AktUmsatzView = QStringLiteral("VxVwAktuellerPersKrUmsatz");

} // namespace LoansSchema

// Builds the loans module's schema from the names above. The other modules' register functions
// pass such a schema to RegisterDbSchema.
CDbSchema LoansDbSchema();
void RegisterLoansDbSchema();
