#pragma once

#include "sql/CDbSchema.h"

// Currencies and their dated exchange rates against the index currency.
namespace CurrencySchema {

inline const QString Module = QStringLiteral("Currencies");

inline const QString WhrgTable = QStringLiteral("VxWhrg");
inline const QString WhrgId = QStringLiteral("VxWhrgId");
inline const QString WhrgKuerzel = QStringLiteral("VxWhrgKuerzel");
inline const QString WhrgZeichen = QStringLiteral("VxWhrgZeichen");
inline const QString WhrgBez = QStringLiteral("VxWhrgBez");
inline const QString WhrgAnzEinheiten = QStringLiteral("VxWhrgAnzEinheiten");

inline const QString KursTable = QStringLiteral("VxWhrgKurs");
inline const QString KursId = QStringLiteral("VxWhrgKursId");
inline const QString KursWhrgId = QStringLiteral("VxWhrgKursWhrgId");
inline const QString KursDatum = QStringLiteral("VxWhrgKursDatum");
inline const QString KursInIndex = QStringLiteral("VxWhrgKursInIndex");

// The euro row every database starts with (the default index currency).
inline constexpr int EuroId = 1;
inline const QString EuroCode = QStringLiteral("EUR");

} // namespace CurrencySchema

CDbSchema CurrencyDbSchema();
void RegisterCurrencyDbSchema();
