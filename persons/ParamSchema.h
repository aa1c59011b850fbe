#pragma once

#include "sql/CDbSchema.h"

#include <QList>
#include <QString>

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

// Keys 1 to ReservedIds belong to the global rows the installation brings; rows users add draw
// their keys from the table's counter, which starts above them.
inline constexpr int ReservedIds = 1000;

// Groups of the administration form (VxParamGruppe).
enum Group : int {
    GroupPerson = 1,
    GroupAssets = 2,
    GroupOther = 3,
    GroupEvaluations = 4,
    GroupInterfaces = 5,
    GroupSystem = 6,
};

// Ids of rows that the persons module's lookup tables bring with them; the parameters that
// name a default kind point at them.
inline constexpr int AdrTypPrivat = 1;        // VxAdrTyp "privat"
inline constexpr int KommTypPrivat = 1;       // VxKommTyp "privat"
inline constexpr int AusweisArtPerso = 1;     // VxAusweisArt "Personalausweis"
inline constexpr int BezTypEhepartner = 1;    // VxBezTyp "Ehepartner"
inline constexpr int BezTypKind = 2;          // VxBezTyp "Kind"
inline constexpr int NotizartSonstige = 1;    // VxNotizart "Sonstiges"
inline constexpr int NotizartAnschreiben = 2; // VxNotizart "Anschreiben"
inline constexpr int NotizartEMail = 3;       // VxNotizart "E-Mail"

} // namespace ParamSchema

// One global parameter row of a new database.
struct ParamSeed
{
    int id;
    QString name;
    QString description;
    int type;      // VxParam::Type
    int group;     // ParamSchema::Group
    QString value; // empty: not set (stored as Null)
    QString lookupTable;
    QString lookupKey;
    QString lookupResult;
};

// Every parameter the program reads, once, with its default value.
const QList<ParamSeed> &ParamSeeds();

CDbSchema ParamDbSchema();
void RegisterParamDbSchema();
