#pragma once

#include "sql/CDbSchema.h"

// The framework's own tables, which every deliverable needs whatever modules it carries:
// the number counters (BsNumberInc), the object information (BsObjectInfo), the HTML character
// replacements (BsHtmlChr), the yes/no texts (BsTrueFalse), the change log (BsChangeLog), the
// archive records (BsArchive) and the marks of the program runs (BsRunMark).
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

// Since version 2: the character replacements of HTML and spreadsheet export and the display
// texts of yes/no values.
inline const QString HtmlChrTable = QStringLiteral("BsHtmlChr");
inline const QString HtmlChrChr = QStringLiteral("BsHtmlChrChr");
inline const QString HtmlChrHtml = QStringLiteral("BsHtmlChrHtml");

inline const QString TrueFalseTable = QStringLiteral("BsTrueFalse");
inline const QString TrueFalseId = QStringLiteral("BsTFId");
inline const QString TrueFalseDesc = QStringLiteral("BsTFDesc");

// Since version 3: the change log and the archive records.
inline const QString ChangeLogTable = QStringLiteral("BsChangeLog");
inline const QString ChangeLogId = QStringLiteral("BsChangeLogId");
inline const QString ChangeLogTableName = QStringLiteral("BsChangeLogTable");
inline const QString ChangeLogState = QStringLiteral("BsChangeLogState");
inline const QString ChangeLogTableId = QStringLiteral("BsChangeLogTableId");

inline const QString ArchiveTable = QStringLiteral("BsArchive");
inline const QString ArchiveId = QStringLiteral("BsArchiveId");
inline const QString ArchiveRootId = QStringLiteral("BsArchiveRootId");
inline const QString ArchiveObjName = QStringLiteral("BsArchiveObjName");
inline const QString ArchiveObjId = QStringLiteral("BsArchiveObjId");

// Since version 5: one row per program run on a server whose answers can be lost (MariaDB),
// holding the number of that run's last writing transaction (CDbRunMark). Every writing
// transaction of the run sets it inside itself; after a lost answer the row tells whether that
// transaction is stored. The fence column is counted up by the settling transaction only, so
// that it always changes the row. Rows of runs not seen for a few days are removed at login.
inline const QString RunMarkTable = QStringLiteral("BsRunMark");
inline const QString RunMarkRun = QStringLiteral("BsRunMarkRun");
inline const QString RunMarkNumber = QStringLiteral("BsRunMarkNumber");
inline const QString RunMarkFence = QStringLiteral("BsRunMarkFence");
inline const QString RunMarkTime = QStringLiteral("BsRunMarkTime");

} // namespace CoreSchema

// The description of the framework tables.
CDbSchema CoreDbSchema();

// Seed rows of BsObjectInfo: the record description of each table (table, description), with
// no flags. A module adds them for its own tables.
void AddObjectInfoSeedRows(CDbSchema &schema, const QList<QPair<QString, QString>> &descriptions);

// Registers the framework tables with the schema registry. Call it before any module's own
// registration: other modules refer to these tables.
void RegisterCoreDbSchema();
