#pragma once

#include "sql/CDbSchema.h"

// The saved queries' tables: query groups forming a tree, the queries with their definition
// (a QUERY document, see VxXMLAbfrageMgr), and the data bases a query selects from, each naming
// one database view with its user and person columns and the value lookups of its columns.
namespace QueriesSchema {

inline const QString Module = QStringLiteral("Abfragen");

inline const QString GruppeTable = QStringLiteral("VxAbfrageGruppe");
inline const QString GrpId = QStringLiteral("VxAbfrageGrpId");
inline const QString GrpName = QStringLiteral("VxAbfrageGrpName");
inline const QString GrpGrpId = QStringLiteral("VxAbfrageGrpGrpId");
inline const QString GrpIstStamm = QStringLiteral("VxAbfrageGrpIstStamm");
inline const QString GrpBenutzer = QStringLiteral("VxAbfrageGrpBenutzer");

inline const QString AbfrageTable = QStringLiteral("VxAbfrage");
inline const QString AbfrageId = QStringLiteral("VxAbfrageId");
inline const QString AbfrageGrpId = QStringLiteral("VxAbfrageGrpId");
inline const QString AbfrageName = QStringLiteral("VxAbfrageName");
inline const QString AbfrageViewId = QStringLiteral("VxAbfrageViewId");
inline const QString AbfrageDaten = QStringLiteral("VxAbfrageDaten");
inline const QString AbfrageBenutzer = QStringLiteral("VxAbfrageBenutzer");
inline const QString AbfrageEingebettet = QStringLiteral("VxAbfrageEingebettet");
inline const QString AbfrageAttrPrimaer = QStringLiteral("VxAbfrageAttrPrimaer");

inline const QString ViewTable = QStringLiteral("VxAbfrageView");
inline const QString ViewId = QStringLiteral("VxAbfrageViewId");
inline const QString ViewName = QStringLiteral("VxAbfrageViewName");
inline const QString ViewBez = QStringLiteral("VxAbfrageViewBez");
inline const QString ViewAttrUId = QStringLiteral("VxAbfrageViewAttrUId");
inline const QString ViewAttrPId = QStringLiteral("VxAbfrageViewAttrPId");
inline const QString ViewLkpObj = QStringLiteral("VxAbfrageViewLkpObj");

// Length of the names of views and of their columns.
inline constexpr int IdentifierSize = 50;

// The root group every installation starts with; the tree form never deletes it.
inline constexpr int RootGroupId = 1;
inline const QString RootGroupName = QStringLiteral("Abfragen");

// The data bases the program ships, so that a new installation can define queries at once: a
// view over the tables of the persons module each, listed in VxAbfrageView. They form a schema
// of their own, installed after the query tables (and the persons module).
inline const QString DataBasesModule = QStringLiteral("Abfrage-Datenbasen");
inline const QString PersonenView = QStringLiteral("VxVwAbfragePersonen");
inline const QString KontakteView = QStringLiteral("VxVwAbfrageKontakte");
inline constexpr int PersonenViewId = 1;
inline constexpr int KontakteViewId = 2;
// Their person and user columns.
inline const QString DataBasePersonColumn = QStringLiteral("PersonId");
inline const QString DataBaseUserColumn = QStringLiteral("BetreuerId");

} // namespace QueriesSchema

CDbSchema QueriesDbSchema();
// The shipped data bases: their views and VxAbfrageView rows. Needs QueriesDbSchema and the
// persons module's schema installed before it.
CDbSchema QueryDataBasesDbSchema();
// Registers both, the tables first.
void RegisterQueriesDbSchema();
