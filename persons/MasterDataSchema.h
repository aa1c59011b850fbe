/*
 * Holds the names of the MasterData module, its tables and its columns as shared constants. The
 * schema builder and any code that reads these tables use them, so each table and column name is
 * spelled in one place only. Two interval ids that the code depends on are also fixed here, and
 * they must match the rows that addIntervals seeds.
 */
#pragma once

#include "sql/CDbSchema.h"

// The coded master tables the calculations read (payment intervals, contract kinds and their
// groups, risk classes, income and expense kinds and groups, the values a price source reads)
// and the map between keys of outside sources and the program's own keys.
namespace MasterDataSchema {

// The module name under which the schema is registered.
inline const QString Module = QStringLiteral("MasterData");

inline const QString IntervallTable = QStringLiteral("VxIntervall");
inline const QString IntervallId = QStringLiteral("VxIntervallId");
inline const QString IntervallBez = QStringLiteral("VxIntervallBez");
inline const QString IntervallAnzMon = QStringLiteral("VxIntervallAnzMon");

inline const QString BetArtGrpTable = QStringLiteral("VxBeteiligungsArtGrp");
inline const QString BetTypGrpId = QStringLiteral("VxBetTypGrpId");
inline const QString BetTypGrpBez = QStringLiteral("VxBetTypGrpBez");

inline const QString BetArtTable = QStringLiteral("VxBeteiligungsArt");
inline const QString BetTypId = QStringLiteral("VxBetTypId");
inline const QString BetTypBez = QStringLiteral("VxBetTypBez");
// Holds the same string as BetTypGrpId, so the kind table's group column is named exactly like the
// group table's key.
inline const QString BetTypGrp = QStringLiteral("VxBetTypGrpId");
inline const QString BetTypClsName = QStringLiteral("VxBetTypClsName");
inline const QString BetTypFormCls = QStringLiteral("VxBetTypFormCls");

inline const QString RisikoTable = QStringLiteral("VxRisikoklasse");
inline const QString RisikoId = QStringLiteral("VxRisikoklasseId");
inline const QString RisikoBez = QStringLiteral("VxRisikoklasseBez");

inline const QString EAArtTable = QStringLiteral("VxEASonstArt");
inline const QString EAArtId = QStringLiteral("VxEASonstArtId");
inline const QString EAArtBez = QStringLiteral("VxEASonstArtBez");

inline const QString EAGrpTable = QStringLiteral("VxEASonstGruppe");
inline const QString EAGrpId = QStringLiteral("VxEASonstGrpId");
inline const QString EAGrpBez = QStringLiteral("VxEASonstGrpBez");
inline const QString EAGrpArt = QStringLiteral("VxEASonstGrpArt");
inline const QString EAGrpEingNetto = QStringLiteral("VxEASonstGrpEingNetto");
inline const QString EAGrpBUHV = QStringLiteral("VxEASonstGrpBUHV");
// Tells groups that users add (nonzero) from the seeded system groups, which are all stored with
// 0.
inline const QString EAGrpBenutzer = QStringLiteral("VxEASonstGrpBenutzer");

inline const QString KUWertTable = QStringLiteral("VxKursUpdateWert");
inline const QString KUWertId = QStringLiteral("VxKUWertId");
inline const QString KUWertKurzbez = QStringLiteral("VxKUWertKurzbez");
inline const QString KUWertBez = QStringLiteral("VxKUWertBez");

inline const QString FsTable = QStringLiteral("VxFremdschluessel");
inline const QString FsId = QStringLiteral("VxFsId");
inline const QString FsHKId = QStringLiteral("VxFsHKId");
inline const QString FsTabelleName = QStringLiteral("VxFsTabelleName");
inline const QString FsTabelleId = QStringLiteral("VxFsTabelleId");
inline const QString FsFremdId = QStringLiteral("VxFsFremdId");

// Payment intervals the code names.
inline constexpr int IntervallEinmalig = 1;
// Must match the seeded interval row with id 5, which is "jährlich" with 12 months.
inline constexpr int IntervallJaehrlich = 5;

} // namespace MasterDataSchema

// Returns the full schema, including its seed rows.
CDbSchema MasterDataDbSchema();
// Builds the schema and passes it to RegisterDbSchema.
void RegisterMasterDataDbSchema();
