/*
 * Declares the RealEstate schema's table and column names as shared string constants, the two
 * enums whose values are also the seeded ids of two lookup tables, and the functions that build
 * and register the schema. The schema builder takes all of this module's own table and column
 * names from here, so renaming a constant renames that table or column in the built schema.
 */
#pragma once

#include "sql/CDbSchema.h"

// Real estate: the objects (stored once, whoever owns them) with their yearly rent, costs and
// depreciation, the parameter rows that generate rent and costs, the depreciation scenarios
// with their ordered rates, and the persons' owner shares with the loans assigned to them.
namespace RealEstateSchema {

// The module name that CDbSchema is constructed with.
inline const QString Module = QStringLiteral("RealEstate");

// Kinds of object, of parameter row and of depreciation rate (lookup tables).
inline const QString ArtTable = QStringLiteral("VxImmoArt");
// The same string as ImmoArtId, the object's kind column.
inline const QString ArtId = QStringLiteral("VxImmoArtId");
inline const QString ArtBez = QStringLiteral("VxImmoArtBez");
inline const QString EAArtTable = QStringLiteral("VxImmoEAArt");
// Seeded with the values of EAKind.
inline const QString EAArtId = QStringLiteral("VxImmoEAArtId");
inline const QString EAArtBez = QStringLiteral("VxImmoEAArtBez");
inline const QString AfaArtTable = QStringLiteral("VxImmoAfaArt");
// Seeded with the values of AfaKind.
inline const QString AfaArtId = QStringLiteral("VxImmoAfaArtId");
inline const QString AfaArtBez = QStringLiteral("VxImmoAfaArtBez");

// The kinds the code knows.
enum EAKind { Rent = 1, Costs = 2 };
// Stored in SatzArtId of each rate row.
enum AfaKind { Linear = 1, Degressive = 2 };

inline const QString SzenTable = QStringLiteral("VxImmoAfaSzenario");
// Referenced by SatzSzenId with cascade; ImmoAfaSzenId holds a value but has no key.
inline const QString SzenId = QStringLiteral("VxImmoAfaSzenId");
inline const QString SzenBez = QStringLiteral("VxImmoAfaSzenBez");
inline const QString SzenBeschreibung = QStringLiteral("VxImmoAfaSzenBeschreibung");

inline const QString SatzTable = QStringLiteral("VxImmoAfaSatz");
inline const QString SatzId = QStringLiteral("VxImmoAfaSatzId");
inline const QString SatzSzenId = QStringLiteral("VxImmoAfaSatzSzenId");
// The order of a rate within its scenario, indexed together with SatzSzenId.
inline const QString SatzPos = QStringLiteral("VxImmoAfaSatzPos");
inline const QString SatzArtId = QStringLiteral("VxImmoAfaSatzArtId");
inline const QString SatzJahre = QStringLiteral("VxImmoAfaSatzJahre");
inline const QString SatzSatz = QStringLiteral("VxImmoAfaSatzSatz");

inline const QString ImmoTable = QStringLiteral("VxImmobilie");
// The object key, referenced by EAImmoId, ParamImmoId and PersImmoImmoId.
inline const QString ImmoId = QStringLiteral("VxImmoId");
inline const QString ImmoBez = QStringLiteral("VxImmoBez");
// Holds a kind id from ArtTable, or 0 for none, so the column has no foreign key.
inline const QString ImmoArtId = QStringLiteral("VxImmoArtId");
inline const QString ImmoBaujahr = QStringLiteral("VxImmoBaujahr");
inline const QString ImmoKaufpreis = QStringLiteral("VxImmoKaufpreis");
inline const QString ImmoWert = QStringLiteral("VxImmoWert");
inline const QString ImmoGrundstFlaeche = QStringLiteral("VxImmoGrundstFlaeche");
inline const QString ImmoWohnflaeche = QStringLiteral("VxImmoWohnflaeche");
inline const QString ImmoVermietFlaeche = QStringLiteral("VxImmoVermietFlaeche");
inline const QString ImmoRisikoklasse = QStringLiteral("VxImmoRisikoklasse");
// A currency id checked against CurrencySchema::WhrgTable.
inline const QString ImmoWhrg = QStringLiteral("VxImmoWhrg");
// May be 0, or may name a scenario that has since been deleted.
inline const QString ImmoAfaSzenId = QStringLiteral("VxImmoAfaSzenId");
inline const QString ImmoAfaGrundlage = QStringLiteral("VxImmoAfaGrundlage");
inline const QString ImmoAfaBeginn = QStringLiteral("VxImmoAfaBeginn");
inline const QString ImmoAfaEnde = QStringLiteral("VxImmoAfaEnde");
inline const QString ImmoBmrkg = QStringLiteral("VxImmoBmrkg");
// Calculated: the construction year.
inline const QString ImmoKaufdatum = QStringLiteral("VxImmoKaufdatum");

inline const QString EATable = QStringLiteral("VxImmoEinnahmeAusgabe");
inline const QString EAId = QStringLiteral("VxImmoEAId");
inline const QString EAImmoId = QStringLiteral("VxImmoEAImmoId");
// Unique together with EAImmoId: one row per object and year.
inline const QString EAJahr = QStringLiteral("VxImmoEAJahr");
inline const QString EAMiete = QStringLiteral("VxImmoEAMiete");
inline const QString EAKosten = QStringLiteral("VxImmoEAKosten");
inline const QString EAAfa = QStringLiteral("VxImmoEAAfa");

inline const QString ParamTable = QStringLiteral("VxImmoEAParam");
inline const QString ParamId = QStringLiteral("VxImmoEAParamId");
inline const QString ParamImmoId = QStringLiteral("VxImmoEAParamImmoId");
inline const QString ParamVon = QStringLiteral("VxImmoEAParamVon");
inline const QString ParamBis = QStringLiteral("VxImmoEAParamBis");
inline const QString ParamArt = QStringLiteral("VxImmoEAParamArt");
inline const QString ParamWert = QStringLiteral("VxImmoEAParamWert");
inline const QString ParamStgrg = QStringLiteral("VxImmoEAParamStgrg");

inline const QString PersImmoTable = QStringLiteral("VxPersImmobilie");
inline const QString PersImmoId = QStringLiteral("VxPersImmoId");
inline const QString PersImmoPersId = QStringLiteral("VxPersImmoPersId");
inline const QString PersImmoImmoId = QStringLiteral("VxPersImmoImmoId");
// A percentage, stored as Decimal(9, 4).
inline const QString PersImmoAnteil = QStringLiteral("VxPersImmoAnteil");
inline const QString PersImmoDatum = QStringLiteral("VxPersImmoDatum");
inline const QString PersImmoEigen = QStringLiteral("VxPersImmoEigen");

inline const QString ZuKrTable = QStringLiteral("VxPersImmoZuPersKredit");
inline const QString ZuKrId = QStringLiteral("VxPersImmoZuKrId");
inline const QString ZuKrPersImmoId = QStringLiteral("VxPersImmoZuKrPersImmoId");
// A loan id, referenced against LoansSchema::KreditTable with cascade.
inline const QString ZuKrPersKrId = QStringLiteral("VxPersImmoZuKrPersKrId");

} // namespace RealEstateSchema

// Returns the schema without registering it.
CDbSchema RealEstateDbSchema();
// Registers the value that RealEstateDbSchema returns.
void RegisterRealEstateDbSchema();
