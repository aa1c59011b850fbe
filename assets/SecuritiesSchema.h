#pragma once

#include "sql/CDbSchema.h"

// Securities: the master data of securities with their price history and lookups, the holdings
// of customers in their depots (accounts of type 2), the holdings' transactions, and the view
// of each holding's current value.
namespace SecuritiesSchema {

inline const QString Module = QStringLiteral("Securities");

inline const QString WPArtTable = QStringLiteral("VxWPArt");
inline const QString WPArtId = QStringLiteral("VxWPArtId");
inline const QString WPArtBez = QStringLiteral("VxWPArtBez");
inline const QString WPArtFestverz = QStringLiteral("VxWPArtFestverz");
inline const QString WPArtRegion = QStringLiteral("VxWPArtRegion");
inline const QString WPArtLaufzeit = QStringLiteral("VxWPArtLaufzeit");

inline const QString RegionTable = QStringLiteral("VxWPAnlageRegion");
inline const QString RegionId = QStringLiteral("VxWPAnlageRegionId");
inline const QString RegionBez = QStringLiteral("VxWPAnlageRegionBez");

inline const QString SchwerpunktTable = QStringLiteral("VxWPSchwerpunkt");
inline const QString SchwerpunktId = QStringLiteral("VxWPSchwerpunktId");
inline const QString SchwerpunktBez = QStringLiteral("VxWPSchwerpunktBez");

inline const QString WPTable = QStringLiteral("VxWertpapier");
inline const QString WPId = QStringLiteral("VxWPId");
inline const QString WPWKN = QStringLiteral("VxWPWKN");
inline const QString WPISIN = QStringLiteral("VxWPISIN");
inline const QString WPSymbol = QStringLiteral("VxWPSymbol");
inline const QString WPBez = QStringLiteral("VxWPBez");
inline const QString WPFondsmanager = QStringLiteral("VxWPFondsmanager");
inline const QString WPKAG = QStringLiteral("VxWPKAG");
inline const QString WPArtIdColumn = QStringLiteral("VxWPArtId");
inline const QString WPWhrgId = QStringLiteral("VxWPWhrgId");
inline const QString WPRisikoklasseId = QStringLiteral("VxWPRisikoklasseId");
inline const QString WPRegionId = QStringLiteral("VxWPRegionId");
inline const QString WPSchwerpunktId = QStringLiteral("VxWPSchwerpunktId");
inline const QString WPZinssatz = QStringLiteral("VxWPZinssatz");
inline const QString WPAusgabeaufschlag = QStringLiteral("VxWPAusgabeaufschlag");
inline const QString WPKursupdate = QStringLiteral("VxWPKursupdate");

inline const QString KursTable = QStringLiteral("VxWertpapierKurs");
inline const QString KursId = QStringLiteral("VxWPKursId");
inline const QString KursWPId = QStringLiteral("VxWPKursWPId");
inline const QString KursDatum = QStringLiteral("VxWPKursDatum");
inline const QString KursAnkauf = QStringLiteral("VxWPKursAnkauf");
inline const QString KursVerkauf = QStringLiteral("VxWPKursVerkauf");
inline const QString KursWhrgId = QStringLiteral("VxWPKursWhrgId");

inline const QString PersWPTable = QStringLiteral("VxPersWertpapier");
inline const QString PersWPId = QStringLiteral("VxPersWPId");
inline const QString PersWPKtoId = QStringLiteral("VxPersWPKtoId");
inline const QString PersWPWPId = QStringLiteral("VxPersWPWPId");
inline const QString PersWPBeginn = QStringLiteral("VxPersWPBeginn");
inline const QString PersWPEnde = QStringLiteral("VxPersWPEnde");
inline const QString PersWPAusgabeaufschlag = QStringLiteral("VxPersWPAusgabeaufschlag");
inline const QString PersWPSparbetrag = QStringLiteral("VxPersWPSparbetrag");
inline const QString PersWPSparIntervall = QStringLiteral("VxPersWPSparIntervall");
inline const QString PersWPZahlungsdatum = QStringLiteral("VxPersWPZahlungsdatum");
inline const QString PersWPZahlungsTag = QStringLiteral("VxPersWPZahlungsTag");
inline const QString PersWPGenUmsaetze = QStringLiteral("VxPersWPGenUmsaetze");
inline const QString PersWPKursgrenzen = QStringLiteral("VxPersWPKursgrenzen");
inline const QString PersWPKursuntergrenze = QStringLiteral("VxPersWPKursuntergrenze");
inline const QString PersWPKursobergrenze = QStringLiteral("VxPersWPKursobergrenze");
inline const QString PersWPNotizen = QStringLiteral("VxPersWPNotizen");

inline const QString UmsatzTable = QStringLiteral("VxPersWertpapierUmsatz");
inline const QString UmsatzId = QStringLiteral("VxPersWPUmsatzId");
inline const QString UmsatzPersWPId = QStringLiteral("VxPersWPUmsatzPersWPId");
inline const QString UmsatzDatum = QStringLiteral("VxPersWPUmsatzDatum");
inline const QString UmsatzBez = QStringLiteral("VxPersWPUmsatzBez");
inline const QString UmsatzAnteile = QStringLiteral("VxPersWPUmsatzAnteile");
inline const QString UmsatzBetrag = QStringLiteral("VxPersWPUmsatzBetrag");
inline const QString UmsatzSteuer = QStringLiteral("VxPersWPUmsatzSteuer");
inline const QString UmsatzAnteileNeu = QStringLiteral("VxPersWPUmsatzAnteileNeu");
inline const QString UmsatzBetragNeu = QStringLiteral("VxPersWPUmsatzBetragNeu");
inline const QString UmsatzSparrate = QStringLiteral("VxPersWPUmsatzSparrate");
inline const QString UmsatzBenutzerDef = QStringLiteral("VxPersWPUmsatzBenutzerDef");
inline const QString UmsatzImportiert = QStringLiteral("VxPersWPUmsatzImportiert");

// The kinds of securities, bank-deposit and building-society transactions. The program knows
// the ids 1 to 8 (FAUmsatzArt below); their names are data.
inline const QString FAUmsatzArtTable = QStringLiteral("VxFAUmsatzArt");
inline const QString FAUmsatzArtId = QStringLiteral("VxFAUmsatzArtId");
inline const QString FAUmsatzArtBez = QStringLiteral("VxFAUmsatzArtBez");

// The ids of the transaction kinds by their roles.
namespace FAUmsatzArt {
constexpr int Savings = 1;    // savings instalment booked by the generator; payment in
constexpr int Sale = 2;       // sale, negative amount; carries a tax value
constexpr int Costs = 3;      // costs, counted in their own liquidity group
constexpr int Interest = 4;   // income; amount and tax value are taxable
constexpr int PaymentIn = 5;  // payment in
constexpr int Withdrawal = 6; // withdrawal, negative amount; carries a tax value
constexpr int Dividend = 7;   // income; amount and tax value are taxable
constexpr int Other = 8;      // no role of its own
} // namespace FAUmsatzArt

inline const QString StandView = QStringLiteral("VxVwPersWPAktuellerStand");
inline const QString StandPersWPId = QStringLiteral("PersWPId");
inline const QString StandBetrag = QStringLiteral("Betrag");
inline const QString StandAnteile = QStringLiteral("Anteile");

} // namespace SecuritiesSchema

CDbSchema SecuritiesDbSchema();
void RegisterSecuritiesDbSchema();
