/*
 * Declares the names of the insurance module's tables, columns and one view as inline QString
 * constants, so the schema builder and any code querying these tables share one spelling. Each
 * table constant is followed by its key and data columns. Detail tables carry their contract's key
 * in a column of their own, and master tables are referred to through their Id columns. A few
 * constants name calculated columns that the schema builder never adds to any table. The file ends
 * with the declarations of the function that builds the schema and the one that registers it.
 */
#pragma once

#include "sql/CDbSchema.h"

// Insurance: the master data (companies with their commission rates, kinds with the risks they
// cover, the catalogue of risks with categories and value units) and the contracts of persons
// with their payouts, surrender values, covered risks and linked loans, and the view of each
// contract's current actual surrender value.
namespace InsuranceSchema {

// The schema builder passes this name as the first argument of CDbSchema.
inline const QString Module = QStringLiteral("Insurance");

// Unlike every other name here, this table and its columns use the Bs prefix, not Vx.
inline const QString ValueUnitTable = QStringLiteral("BsValueUnit");
inline const QString ValueUnitId = QStringLiteral("BsValueUnitId");
inline const QString ValueUnitDesc = QStringLiteral("BsValueUnitDesc");
inline const QString ValueUnitShortDesc = QStringLiteral("BsValueUnitShortDesc");
// The two units the program knows.
constexpr int UnitAbsolute = 1;
// The schema seeds rows with exactly these keys. RisikoEinheitStd, VREinheit and VREinheitVeraend
// refer to this table, so code tells amount from percentage by comparing a unit key with these
// constants.
constexpr int UnitPercent = 2;

// The schema seeds keys 1 to 8, and RisikoKatId refers to this table.
inline const QString KatTable = QStringLiteral("VxVersRisikoKategorie");
inline const QString KatId = QStringLiteral("VxVersRisikoKatId");
inline const QString KatBez = QStringLiteral("VxVersRisikoKatBez");

inline const QString GesTable = QStringLiteral("VxVersGesellschaft");
inline const QString GesId = QStringLiteral("VxVersGesId");
inline const QString GesBez = QStringLiteral("VxVersGesBez");
inline const QString GesStrasse = QStringLiteral("VxVersGesStrasse");
inline const QString GesPLZ = QStringLiteral("VxVersGesPLZ");
inline const QString GesOrt = QStringLiteral("VxVersGesOrt");
inline const QString GesTel = QStringLiteral("VxVersGesTel");
inline const QString GesFax = QStringLiteral("VxVersGesFax");
inline const QString GesAnsprechpartner = QStringLiteral("VxVersGesAnsprechpartner");
inline const QString GesSonstiges = QStringLiteral("VxVersGesSonstiges");

// Each row pairs a company (GesProvGesId) with a kind from the assets module's ProvArt table
// (GesProvArtId). The rate sits in GesProvSatz, a Decimal(9, 4) column, and the rows are deleted
// along with their company.
inline const QString GesProvTable = QStringLiteral("VxVersGesZuBetProvArt");
inline const QString GesProvId = QStringLiteral("VxVersGesZuBetProvArtId");
inline const QString GesProvGesId = QStringLiteral("VxVersGesZuBetProvArtGesId");
inline const QString GesProvArtId = QStringLiteral("VxVersGesZuBetProvArtProvArtId");
inline const QString GesProvSatz = QStringLiteral("VxVersGesZuBetProvArtSatz");

inline const QString ArtTable = QStringLiteral("VxVersArt");
inline const QString ArtId = QStringLiteral("VxVersArtId");
inline const QString ArtBez = QStringLiteral("VxVersArtBez");
inline const QString ArtKapitalgedeckt = QStringLiteral("VxVersArtKapitalgedeckt");
inline const QString ArtZusatz = QStringLiteral("VxVersArtZusatz");

// RisikoEinheitStd refers to ValueUnitTable, and RisikoIntervallId to the interval table of
// MasterDataSchema.
inline const QString RisikoTable = QStringLiteral("VxVersRisiko");
inline const QString RisikoId = QStringLiteral("VxVersRisikoId");
inline const QString RisikoBez = QStringLiteral("VxVersRisikoBez");
inline const QString RisikoKatId = QStringLiteral("VxVersRisikoKatId");
inline const QString RisikoEinheitStd = QStringLiteral("VxVersRisikoEinheitStd");
inline const QString RisikoIntervallId = QStringLiteral("VxVersRisikoIntervallId");
inline const QString RisikoBenutzer = QStringLiteral("VxVersRisikoBenutzer");

// VRArtZuRisikoId points at these rows, not at RisikoTable. Deleting a link, or the kind that owns
// it, therefore also deletes every covered-risk row built on it.
inline const QString ArtRisikoTable = QStringLiteral("VxVersArtZuVersRisiko");
inline const QString ArtRisikoId = QStringLiteral("VxVersArtZuVersRisikoId");
inline const QString ArtRisikoArtId = QStringLiteral("VxVersArtZuVersRisikoArtId");
inline const QString ArtRisikoRisikoId = QStringLiteral("VxVersArtZuVersRisikoRisikoId");
inline const QString ArtRisikoPflicht = QStringLiteral("VxVersArtZuVersRisikoPflicht");

// VersEstPosBeitrag holds a key of a table in another module and has no foreign key.
// VersBeitragIntervall refers to the same interval table as RisikoIntervallId.
inline const QString VersTable = QStringLiteral("VxPersVersicherung");
inline const QString VersId = QStringLiteral("VxPersVersId");
inline const QString VersPersId = QStringLiteral("VxPersVersPersId");
inline const QString VersPersIdBerechtigt = QStringLiteral("VxPersVersPersIdBerechtigt");
inline const QString VersGesId = QStringLiteral("VxPersVersGesId");
inline const QString VersArtId = QStringLiteral("VxPersVersArtId");
inline const QString VersWhrgId = QStringLiteral("VxPersVersWhrgId");
inline const QString VersNr = QStringLiteral("VxPersVersNr");
inline const QString VersTarif = QStringLiteral("VxPersVersTarif");
inline const QString VersBeginn = QStringLiteral("VxPersVersBeginn");
inline const QString VersEnde = QStringLiteral("VxPersVersEnde");
inline const QString VersSumme = QStringLiteral("VxPersVersSumme");
inline const QString VersRisikoklasse = QStringLiteral("VxPersVersRisikoklasse");
inline const QString VersFremdvertrag = QStringLiteral("VxPersVersFremdvertrag");
inline const QString VersBmrkg = QStringLiteral("VxPersVersBmrkg");
inline const QString VersBeitrag = QStringLiteral("VxPersVersBeitrag");
inline const QString VersBeitragSpar = QStringLiteral("VxPersVersBeitragSpar");
inline const QString VersBeitragDyn = QStringLiteral("VxPersVersBeitragDyn");
inline const QString VersBeitragSparDyn = QStringLiteral("VxPersVersBeitragSparDyn");
inline const QString VersBeitragIntervall = QStringLiteral("VxPersVersBeitragIntervall");
inline const QString VersBeitragBis = QStringLiteral("VxPersVersBeitragBis");
inline const QString VersBeitragNetto = QStringLiteral("VxPersVersBeitragNetto");
inline const QString VersBeitragBrutto = QStringLiteral("VxPersVersBeitragBrutto");
inline const QString VersBeitragStl = QStringLiteral("VxPersVersBeitragStl");
inline const QString VersEstPosBeitrag = QStringLiteral("VxPersVersEstPosBeitrag");
inline const QString VersRentenvertrag = QStringLiteral("VxPersVersRentenvertrag");
inline const QString VersSteuerPausch = QStringLiteral("VxPersVersSteuerPausch");
inline const QString VersSteuerPauschSatz = QStringLiteral("VxPersVersSteuerPauschSatz");
inline const QString VersZusatz = QStringLiteral("VxPersVersZusatz");
// Calculated columns of the contract.
inline const QString VersKrediteAktStand = QStringLiteral("VxPersVersKrediteAktStand");
// Like VersKrediteAktStand, none of these is declared in VersTable by the schema.
inline const QString VersWert = QStringLiteral("VxPersVersWert");
inline const QString VersWertVom = QStringLiteral("VxPersVersWertVom");
inline const QString VersBeitragEnde = QStringLiteral("VxPersVersBeitragEnde");
inline const QString VersPauschGrenze = QStringLiteral("VxPersVersPauschGrenze");
inline const QString VersEStPersId = QStringLiteral("VxPersVersEStPersId");
inline const QString VersBeitragAkt = QStringLiteral("VxPersVersBeitragAkt");

inline const QString AuszTable = QStringLiteral("VxPersVersicherungAusz");
inline const QString AuszId = QStringLiteral("VxPersVersAuszId");
inline const QString AuszVersId = QStringLiteral("VxPersVersAuszVersId");
inline const QString AuszDatum = QStringLiteral("VxPersVersAuszDatum");
inline const QString AuszBetrag = QStringLiteral("VxPersVersAuszBetrag");
inline const QString AuszStl = QStringLiteral("VxPersVersAuszStl");
inline const QString AuszSteuerfrei = QStringLiteral("VxPersVersAuszSteuerfrei");

// Soll and Ist are separate money columns. Only rows with RKWWertIst set are considered by
// RKWView, whichever dated or undated row the view picks.
inline const QString RKWTable = QStringLiteral("VxPersVersicherungRKW");
inline const QString RKWId = QStringLiteral("VxPersVersRKWId");
inline const QString RKWVersId = QStringLiteral("VxPersVersRKWVersId");
inline const QString RKWDatum = QStringLiteral("VxPersVersRKWDatum");
inline const QString RKWWertSoll = QStringLiteral("VxPersVersRKWWertSoll");
inline const QString RKWWertIst = QStringLiteral("VxPersVersRKWWertIst");
// Per contract the current actual surrender value (see the schema for the rule).
inline const QString RKWView = QStringLiteral("VxVwAktuellerPersVersRKWIstStand");

// VRBetrag and VRVeraenderung have four decimal places, while VRSB is a money column. VREinheit
// and VREinheitVeraend give the unit of each of the first two.
inline const QString VRTable = QStringLiteral("VxPersVersicherungRisiko");
inline const QString VRId = QStringLiteral("VxPersVersRisikoId");
inline const QString VRVersId = QStringLiteral("VxPersVersRisikoPersVersId");
inline const QString VRArtZuRisikoId = QStringLiteral("VxPersVersRisikoArtZuRisikoId");
inline const QString VRAbgesichert = QStringLiteral("VxPersVersRisikoAbgesichert");
inline const QString VRGesamt = QStringLiteral("VxPersVersRisikoGesamt");
inline const QString VRBetrag = QStringLiteral("VxPersVersRisikoBetrag");
inline const QString VREinheit = QStringLiteral("VxPersVersRisikoEinheit");
inline const QString VRVeraenderung = QStringLiteral("VxPersVersRisikoVeraenderung");
inline const QString VREinheitVeraend = QStringLiteral("VxPersVersRisikoEinheitVeraend");
inline const QString VRSB = QStringLiteral("VxPersVersRisikoSB");
// Calculated: the risk's name.
inline const QString VRBez = QStringLiteral("VxPersVersRisikoBez");

// A link row is deleted when either its contract or its loan is deleted. KrKrId holds a key of
// LoansSchema's KreditTable.
inline const QString KrTable = QStringLiteral("VxPersVersZuPersKredit");
inline const QString KrId = QStringLiteral("VxPersVersZuPersKrId");
inline const QString KrVersId = QStringLiteral("VxPersVersZuPersKrVersId");
inline const QString KrKrId = QStringLiteral("VxPersVersZuPersKrKrId");

} // namespace InsuranceSchema

// InsuranceDbSchema returns a new schema on each call, and RegisterInsuranceDbSchema registers one
// such result.
CDbSchema InsuranceDbSchema();
void RegisterInsuranceDbSchema();
