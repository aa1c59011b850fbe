#pragma once

#include "sql/CDbSchema.h"

// The evaluation kinds (VxPersAuswArt): one row per evaluation with its name, the class name of
// its form, whether a folder page is made per person, and the stored settings of the
// evaluation (its saved column layout). Row 1 is the asset overview.
namespace EvaluationKindsSchema {

inline const QString Module = QStringLiteral("Auswertungsarten");

inline const QString AuswArtTable = QStringLiteral("VxPersAuswArt");
inline const QString AuswArtId = QStringLiteral("VxPersAuswArtId");
inline const QString AuswArtBez = QStringLiteral("VxPersAuswArtBez");
inline const QString AuswArtClsName = QStringLiteral("VxPersAuswArtClsName");
inline const QString AuswArtPersSpezifisch = QStringLiteral("VxPersAuswArtPersSpezifisch");
inline const QString AuswArtDef = QStringLiteral("VxPersAuswArtDef");

inline constexpr int OverviewKind = 1;

} // namespace EvaluationKindsSchema

CDbSchema EvaluationKindsDbSchema();
void RegisterEvaluationKindsDbSchema();
