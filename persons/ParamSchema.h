#pragma once

#include "sql/CDbSchema.h"

// The program parameters (VxParam): one row per parameter name, global (no employee) or
// belonging to one user.
namespace ParamSchema {

inline const QString Module = QStringLiteral("Parameters");

inline const QString ParamTable = QStringLiteral("VxParam");
inline const QString ParamId = QStringLiteral("VxParamId");
inline const QString ParamName = QStringLiteral("VxParamName");
inline const QString ParamBez = QStringLiteral("VxParamBez");
inline const QString ParamTyp = QStringLiteral("VxParamTyp");
inline const QString ParamWert = QStringLiteral("VxParamWert");
inline const QString ParamMitarbId = QStringLiteral("VxParamMitarbId");
inline const QString ParamGruppe = QStringLiteral("VxParamGruppe");
inline const QString ParamCanModify = QStringLiteral("VxParamCanModify");
inline const QString ParamLkpObj = QStringLiteral("VxParamLkpObj");
inline const QString ParamLkpAttr = QStringLiteral("VxParamLkpAttr");
inline const QString ParamLkpRslt = QStringLiteral("VxParamLkpRslt");
// Calculated: the description of the value from the lookup table.
inline const QString ParamWertBez = QStringLiteral("VxParamWertBez");

} // namespace ParamSchema

CDbSchema ParamDbSchema();
void RegisterParamDbSchema();
