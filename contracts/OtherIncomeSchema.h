#pragma once

#include "sql/CDbSchema.h"

// Other income and expenses of customers: recurring amounts that no other contract kind
// covers, each in one of the income and expense groups (VxEASonstGruppe, a master table of
// the persons module, with its kinds VxEASonstArt 1 income and 2 expense).
namespace OtherIncomeSchema {

inline const QString Module = QStringLiteral("OtherIncome");

inline const QString Table = QStringLiteral("VxPersEASonst");
inline const QString Id = QStringLiteral("VxPersEASonstId");
inline const QString PersId = QStringLiteral("VxPersEASonstPersId");
inline const QString GrpId = QStringLiteral("VxPersEASonstGrpId");
inline const QString Bez = QStringLiteral("VxPersEASonstBez");
inline const QString Von = QStringLiteral("VxPersEASonstVon");
inline const QString Bis = QStringLiteral("VxPersEASonstBis");
inline const QString Betrag = QStringLiteral("VxPersEASonstBetrag");
inline const QString BetragNetto = QStringLiteral("VxPersEASonstBetragNetto");
inline const QString BetragAnz = QStringLiteral("VxPersEASonstBetragAnz");
inline const QString Veraenderung = QStringLiteral("VxPersEASonstVeraenderung");
inline const QString VeraenderungNetto = QStringLiteral("VxPersEASonstVeraenderungNetto");
inline const QString Steuerwirkung = QStringLiteral("VxPersEASonstSteuerwirkung");
inline const QString EStPosId = QStringLiteral("VxPersEASonstEStPosId");
inline const QString WhrgId = QStringLiteral("VxPersEASonstWhrgId");
inline const QString Bmrkg = QStringLiteral("VxPersEASonstBmrkg");
// Calculated: payments per year times the amount per payment.
inline const QString BetragJahr = QStringLiteral("VxPersEASonstBetragJahr");
inline const QString BetragNettoJahr = QStringLiteral("VxPersEASonstBetragNettoJahr");

} // namespace OtherIncomeSchema

CDbSchema OtherIncomeDbSchema();
void RegisterOtherIncomeDbSchema();
