#pragma once

#include "persons/VxMasterDataDefinition.h"
#include "sql/CDbSchema.h"

#include <QList>
#include <QString>

// The definitions of the master-data editor: one row per lookup table the editor offers, with
// the XML that says how it shows the table (VxMasterDataDefinition).
namespace MasterDataEditorSchema {

inline const QString Module = QStringLiteral("MasterDataEditor");

inline const QString ConfigTable = QStringLiteral("VxStammdatenConfig");
inline const QString ConfigId = QStringLiteral("VxSdConfigId");
inline const QString ConfigBez = QStringLiteral("VxSdConfigBez");
inline const QString ConfigDaten = QStringLiteral("VxSdConfigDaten");

} // namespace MasterDataEditorSchema

// One definition a new database starts with.
struct MasterDataDefinitionSeed
{
    int id;
    QString caption; // VxSdConfigBez, the side-bar item
    VxMasterDataDefinition definition;
};

// The definitions of the lookup tables that have no form of their own. Some name tables that
// later modules create; until a table exists, choosing its definition says so.
const QList<MasterDataDefinitionSeed> &MasterDataDefinitionSeeds();

CDbSchema MasterDataEditorDbSchema();
void RegisterMasterDataEditorDbSchema();
