#pragma once

#include "sql/CDbSchema.h"

// The framework's own tables, which every deliverable needs whatever modules it carries:
// the number counters (BsNumberInc), the object information (BsObjectInfo), the HTML character
// replacements (BsHtmlChr), the yes/no texts (BsTrueFalse), the change log (BsChangeLog) and
// the archive records (BsArchive).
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

} // namespace CoreSchema

// The description of the framework tables.
CDbSchema CoreDbSchema();

// Seed rows of BsObjectInfo: the record description of each table (table, description), with
// no flags. A module adds them for its own tables.
void AddObjectInfoSeedRows(CDbSchema &schema, const QList<QPair<QString, QString>> &descriptions);

// Registers the framework tables with the schema registry. Call it before any module's own
// registration: other modules refer to these tables.
void RegisterCoreDbSchema();
