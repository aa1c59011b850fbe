#pragma once

#include "sql/CDbSchema.h"

// The income-tax assessments of households (VxEStVeranlagung, one row per household and year)
// and the persons they belong to (VxPersEStVeranlagung). The person record deletes or marks
// them when a person is deleted or archived; the assets create and mark years; the
// evaluations module computes them and extends this schema with the positions and templates.
namespace AssessmentSchema {

inline const QString Module = QStringLiteral("Veranlagung");

inline const QString VeranlTable = QStringLiteral("VxEStVeranlagung");
inline const QString VeranlId = QStringLiteral("VxEStVeranlagungId");
inline const QString VeranlJahr = QStringLiteral("VxEStVeranlagungJahr");
inline const QString VeranlTmplId = QStringLiteral("VxEStVeranlagungTmplId");
inline const QString VeranlAnzKinder = QStringLiteral("VxEStVeranlagungAnzKinder");
inline const QString VeranlVPGekuerzt = QStringLiteral("VxEStVeranlagungVPGekuerzt");
inline const QString VeranlAutoBerech = QStringLiteral("VxEStVeranlagungAutoBerech");
inline const QString VeranlGeaendert = QStringLiteral("VxEStVeranlagungGeaendert");
inline const QString VeranlSteuer = QStringLiteral("VxEStVeranlagungSteuer");
inline const QString VeranlSoli = QStringLiteral("VxEStVeranlagungSoli");
inline const QString VeranlDS = QStringLiteral("VxEStVeranlagungDS");
inline const QString VeranlGS = QStringLiteral("VxEStVeranlagungGS");
inline const QString VeranlKapPersSatz = QStringLiteral("VxEStVeranlagungKapPersSatz");
inline const QString VeranlKinderFB = QStringLiteral("VxEStVeranlagungKinderFB");

inline const QString PersVeranlTable = QStringLiteral("VxPersEStVeranlagung");
inline const QString PersVeranlId = QStringLiteral("VxPersEStVeranlId");
inline const QString PersVeranlVeranlId = QStringLiteral("VxPersEStVeranlVeranlId");
inline const QString PersVeranlPersId = QStringLiteral("VxPersEStVeranlPersId");

} // namespace AssessmentSchema

CDbSchema AssessmentDbSchema();
// After the persons schema: the person links refer to VxPerson.
void RegisterAssessmentDbSchema();
