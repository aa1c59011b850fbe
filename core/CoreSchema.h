#pragma once

#include "CDbSchema.h"

// The framework's own tables, which every deliverable needs whatever modules it carries:
// the number counters (BsNumberInc) and the object information (BsObjectInfo).
namespace CoreSchema {

inline const QString Module = QStringLiteral("Core");

inline const QString NumberIncTable = QStringLiteral("BsNumberInc");
inline const QString NumberIncName = QStringLiteral("BsNumberIncName");
inline const QString NumberIncSys = QStringLiteral("BsNumberIncSys");
inline const QString NumberIncValue = QStringLiteral("BsNumberIncValue");

inline const QString ObjectInfoTable = QStringLiteral("BsObjectInfo");
inline const QString ObjectInfoName = QStringLiteral("BsObjectInfoObjName");
inline const QString ObjectInfoDesc = QStringLiteral("BsObjectInfoObjDesc");
inline const QString ObjectInfoFlags = QStringLiteral("BsObjectInfoObjFlags");
inline const QString ObjectInfoRelations = QStringLiteral("BsObjectInfoObjRelations");
inline const QString ObjectInfoRelationsPK = QStringLiteral("BsObjectInfoObjRelationsPK");

} // namespace CoreSchema

// The description of the framework tables.
CDbSchema CoreDbSchema();

// Registers the framework tables with the schema registry. Call it before any module's own
// registration: other modules refer to these tables.
void RegisterCoreDbSchema();
