#pragma once

#include "sql/CDbSchema.h"

// The evaluation kinds (VxPersAuswArt): one row per evaluation with its name, the class name of
// its form, whether a folder page is made per person, and the stored settings of the
// evaluation (its saved column layout). Row 1 is the asset overview. Their parameters
// (VxPersAuswArtParam) are what a folder page may set on the form before it evaluates.
//
// The evaluation folders: a named list of pages (VxPersAuswMappe, VxPersAuswMappeSeite), each
// page an evaluation (type 1, the value is the kind's id as text) or a PDF file (type 2, the
// value is its path).
namespace EvaluationKindsSchema {

inline const QString Module = QStringLiteral("Auswertungsarten");
// 2: the parameters of the kinds, the evaluation folders and the kinds a folder can hold.
inline constexpr int FoldersVersion = 2;

inline const QString AuswArtTable = QStringLiteral("VxPersAuswArt");
inline const QString AuswArtId = QStringLiteral("VxPersAuswArtId");
inline const QString AuswArtBez = QStringLiteral("VxPersAuswArtBez");
inline const QString AuswArtClsName = QStringLiteral("VxPersAuswArtClsName");
inline const QString AuswArtPersSpezifisch = QStringLiteral("VxPersAuswArtPersSpezifisch");
inline const QString AuswArtDef = QStringLiteral("VxPersAuswArtDef");

inline const QString AuswArtParamTable = QStringLiteral("VxPersAuswArtParam");
inline const QString AuswArtPrmArtId = QStringLiteral("VxPersAuswArtPrmArtId");
inline const QString AuswArtPrmId = QStringLiteral("VxPersAuswArtPrmId");
inline const QString AuswArtPrmBez = QStringLiteral("VxPersAuswArtPrmBez");
inline const QString AuswArtPrmTyp = QStringLiteral("VxPersAuswArtPrmTyp");
inline const QString AuswArtPrmAuswahl = QStringLiteral("VxPersAuswArtPrmAuswahl");

inline const QString MappeTable = QStringLiteral("VxPersAuswMappe");
inline const QString MappeId = QStringLiteral("VxPersAuswMappeId");
inline const QString MappeBez = QStringLiteral("VxPersAuswMappeBez");

inline const QString SeiteTable = QStringLiteral("VxPersAuswMappeSeite");
inline const QString SeiteId = QStringLiteral("VxPersAuswMappeSeiteId");
inline const QString SeiteMappeId = QStringLiteral("VxPersAuswMappeSeiteMappeId");
inline const QString SeiteNr = QStringLiteral("VxPersAuswMappeSeiteNr");
inline const QString SeiteTypId = QStringLiteral("VxPersAuswMappeSeiteTypId");
inline const QString SeiteWert = QStringLiteral("VxPersAuswMappeSeiteWert");
inline const QString SeiteBez = QStringLiteral("VxPersAuswMappeSeiteBez");

inline const QString SeiteTypTable = QStringLiteral("VxPersAuswMappeSeiteTyp");
// Its key has the name of the page's column SeiteTypId.
inline const QString SeiteTypBez = QStringLiteral("VxPersAuswMappeSeiteTypBez");

// The page types the program knows.
namespace PageType {
inline constexpr int Evaluation = 1;
inline constexpr int PdfFile = 2;
} // namespace PageType

// The kinds seeded with the module.
inline constexpr int OverviewKind = 1;
inline constexpr int LiquidityKind = 2;
inline constexpr int LiquidityPreviewKind = 3;
inline constexpr int AssetForecastKind = 4;
inline constexpr int CoverKind = 5;
inline constexpr int AssetCompositionKind = 6;
inline constexpr int PensionGapKind = 7;

// Value types of the kinds' parameters (the type codes of CheckParamValue).
namespace ParamType {
inline constexpr int Text = 2;
inline constexpr int Date = 3;
inline constexpr int Float = 6;
} // namespace ParamType

} // namespace EvaluationKindsSchema

CDbSchema EvaluationKindsDbSchema();
void RegisterEvaluationKindsDbSchema();
