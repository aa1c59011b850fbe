/*
 * Table, column and module names for the income-tax assessment, kept as string constants so that
 * every query and schema definition spells them the same way. The using declarations pull the
 * persons module's household, link and person names into this namespace, so callers can reach
 * every name through EStSchema alone. The household and person position tables each have an id, an
 * owner link, a position id and a value pair. The two structure tables hold the rows of the
 * display structure. The two functions at the end declare and register this module's database
 * schema.
 */
#pragma once

#include "persons/AssessmentSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CDbSchema.h"

// Table and column names of the income-tax assessment. The household assessment, the person
// links and the person table are created by the persons module (schema "Veranlagung"); the
// positions, the position master and the templates by this module (schema "EStVeranlagung"),
// installed after it.
namespace EStSchema {

// The names are the ones used in the database, so changing a string here without changing the
// stored schema breaks reading existing data.
inline const QString Module = QStringLiteral("EStVeranlagung");

// Household assessment of a year, person links and persons (persons module).
using AssessmentSchema::PersVeranlId;
using AssessmentSchema::PersVeranlPersId;
using AssessmentSchema::PersVeranlTable;
using AssessmentSchema::PersVeranlVeranlId;
using AssessmentSchema::VeranlAnzKinder;
using AssessmentSchema::VeranlAutoBerech;
using AssessmentSchema::VeranlDS;
using AssessmentSchema::VeranlGeaendert;
using AssessmentSchema::VeranlGS;
using AssessmentSchema::VeranlId;
using AssessmentSchema::VeranlJahr;
using AssessmentSchema::VeranlKapPersSatz;
using AssessmentSchema::VeranlKinderFB;
using AssessmentSchema::VeranlSoli;
using AssessmentSchema::VeranlSteuer;
using AssessmentSchema::VeranlTable;
using AssessmentSchema::VeranlTmplId;
using AssessmentSchema::VeranlVPGekuerzt;
using PersonsSchema::PersonId;
using PersonsSchema::PersonTable;

// Household positions.
inline const QString VeranlPosTable = QStringLiteral("VxEStVeranlagungPos");
inline const QString VeranlPosId = QStringLiteral("VxEStVeranlPosId");
inline const QString VeranlPosVeranlId = QStringLiteral("VxEStVeranlPosVeranlId");
inline const QString VeranlPosPosId = QStringLiteral("VxEStVeranlPosPosId");
// The value and the user value sit side by side, and the same pair recurs in the person positions
// and in both structure tables.
inline const QString VeranlPosWert = QStringLiteral("VxEStVeranlPosWert");
inline const QString VeranlPosWertBenutzer = QStringLiteral("VxEStVeranlPosWertBenutzer");

// Person positions.
inline const QString PersVeranlPosTable = QStringLiteral("VxPersEStVeranlagungPos");
inline const QString PersVeranlPosId = QStringLiteral("VxPersEStVeranlPosId");
// A person position hangs off a person link (PersVeranlId), not off a person directly.
inline const QString PersVeranlPosPersVeranlId = QStringLiteral("VxPersEStVeranlPosPersVeranlId");
inline const QString PersVeranlPosEStPosId = QStringLiteral("VxPersEStVeranlPosEStPosId");
inline const QString PersVeranlPosWert = QStringLiteral("VxPersEStVeranlPosWert");
inline const QString PersVeranlPosWertBenutzer = QStringLiteral("VxPersEStVeranlPosWertBenutzer");

// Position master.
inline const QString PositionTable = QStringLiteral("VxEStPosition");
inline const QString PositionId = QStringLiteral("VxEStPosId");
inline const QString PositionBez = QStringLiteral("VxEStPosBez");
inline const QString PositionArtId = QStringLiteral("VxEStPosArtId");

// Templates.
inline const QString TmplTable = QStringLiteral("VxEStVeranlagungTmpl");
inline const QString TmplId = QStringLiteral("VxEStVeranlTmplId");
inline const QString TmplVon = QStringLiteral("VxEStVeranlTmplVon");
inline const QString TmplBis = QStringLiteral("VxEStVeranlTmplBis");
inline const QString TmplPos = QStringLiteral("VxEStVeranlTmplPos");
inline const QString TmplStruct = QStringLiteral("VxEStVeranlTmplStruct");

// In-memory structure tables.
inline const QString StructTable = QStringLiteral("VxEStStructure");
// The household structure table has both a household and a person link column, while the person
// structure table below has only the person columns.
inline const QString StructEStVeranlId = QStringLiteral("VxEStStructEStVeranlId");
inline const QString StructPersEStVeranlId = QStringLiteral("VxEStStructPersEStVeranlId");
inline const QString StructEStPosId = QStringLiteral("VxEStStructEStPosId");
inline const QString StructBez = QStringLiteral("VxEStStructBez");
inline const QString StructWert = QStringLiteral("VxEStStructWert");
inline const QString StructWertBenutzer = QStringLiteral("VxEStStructWertBenutzer");

// Its column names use the prefix "VxPersStruct", not the table's "VxPersEStStructure", so take
// them from these constants rather than building them from the table name.
inline const QString PersStructTable = QStringLiteral("VxPersEStStructure");
inline const QString PersStructPersEStVeranlId = QStringLiteral("VxPersStructPersEStVeranlId");
inline const QString PersStructPersEStPosId = QStringLiteral("VxPersStructPersEStPosId");
inline const QString PersStructBez = QStringLiteral("VxPersStructBez");
inline const QString PersStructWert = QStringLiteral("VxPersStructWert");
inline const QString PersStructWertBenutzer = QStringLiteral("VxPersStructWertBenutzer");

} // namespace EStSchema

CDbSchema EStAssessmentDbSchema();
void RegisterEStAssessmentDbSchema();
