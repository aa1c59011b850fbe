#pragma once

#include "sql/CDbSchema.h"

// The tables around a person: addresses, communication entries, accounts, order
// characteristics and typed extra data, with the lookup and catalogue tables they use (kinds of
// addresses and communication entries, countries, priorities, banks, the characteristics
// catalogue, the extra-data types).
namespace PersonsSchema {

inline const QString Module = QStringLiteral("Persons");

// --- lookup and catalogue tables ---
inline const QString AdrTypTable = QStringLiteral("VxAdrTyp");
inline const QString AdrTypId = QStringLiteral("VxAdrTypId");
inline const QString AdrTypBez = QStringLiteral("VxAdrTypBez");

inline const QString KommTypTable = QStringLiteral("VxKommTyp");
inline const QString KommTypId = QStringLiteral("VxKommTypId");
inline const QString KommTypBez = QStringLiteral("VxKommTypBez");

inline const QString LandTable = QStringLiteral("VxLand");
inline const QString LandId = QStringLiteral("VxLandId");
inline const QString LandBez = QStringLiteral("VxLandBez");

inline const QString PrioTable = QStringLiteral("VxPersPrio");
inline const QString PrioId = QStringLiteral("VxPersPrioId");
inline const QString PrioBez = QStringLiteral("VxPersPrioBez");

inline const QString BankTable = QStringLiteral("VxBank");
inline const QString BankId = QStringLiteral("VxBankId");
inline const QString BankBLZ = QStringLiteral("VxBankBLZ");
inline const QString BankBez = QStringLiteral("VxBankBez");
inline const QString BankStrPostfach = QStringLiteral("VxBankStrPostfach");
inline const QString BankPLZ = QStringLiteral("VxBankPLZ");
inline const QString BankOrt = QStringLiteral("VxBankOrt");
inline const QString BankTel = QStringLiteral("VxBankTel");
inline const QString BankFax = QStringLiteral("VxBankFax");

inline const QString OrdMerkmaleTable = QStringLiteral("VxOrdMerkmale");
inline const QString OrdMrkmlId = QStringLiteral("VxOrdMrkmlId");
inline const QString OrdMrkmlBez = QStringLiteral("VxOrdMrkmlBez");

inline const QString SonstTypTable = QStringLiteral("VxSonstTyp");
inline const QString SonstTypId = QStringLiteral("VxSonstTypId");
inline const QString SonstTypBez = QStringLiteral("VxSonstTypBez");
inline const QString SonstTypSpalten = QStringLiteral("VxSonstTypSpalten");

// --- sub-tables of the person ---
inline const QString PersAdrTable = QStringLiteral("VxPersAdr");
inline const QString PersAdrId = QStringLiteral("VxPersAdrId");
inline const QString PersAdrPersId = QStringLiteral("VxPersAdrPersId");
inline const QString PersAdrTypId = QStringLiteral("VxPersAdrTypId");
inline const QString PersAdrStrasse = QStringLiteral("VxPersAdrStrasse");
inline const QString PersAdrZusatz = QStringLiteral("VxPersAdrZusatz");
inline const QString PersAdrPLZ = QStringLiteral("VxPersAdrPLZ");
inline const QString PersAdrOrt = QStringLiteral("VxPersAdrOrt");
inline const QString PersAdrLand = QStringLiteral("VxPersAdrLand");
inline const QString PersAdrStd = QStringLiteral("VxPersAdrStd");

inline const QString PersKommTable = QStringLiteral("VxPersKomm");
inline const QString PersKommId = QStringLiteral("VxPersKommId");
inline const QString PersKommPersId = QStringLiteral("VxPersKommPersId");
inline const QString PersKommTypId = QStringLiteral("VxPersKommTypId");
inline const QString PersKommTelefon = QStringLiteral("VxPersKommTelefon");
inline const QString PersKommTelefax = QStringLiteral("VxPersKommTelefax");
inline const QString PersKommMobil = QStringLiteral("VxPersKommMobil");
inline const QString PersKommEMail = QStringLiteral("VxPersKommEMail");
inline const QString PersKommURL = QStringLiteral("VxPersKommURL");
inline const QString PersKommStd = QStringLiteral("VxPersKommStd");

inline const QString PersOrdMrkmlTable = QStringLiteral("VxPersOrdMrkml");
inline const QString PersOrdMrkmlId = QStringLiteral("VxPersOrdMrkmlId");
inline const QString PersOrdMrkmlPersId = QStringLiteral("VxPersOrdMrkmlPersId");
inline const QString PersOrdMrkmlOMId = QStringLiteral("VxPersOrdMrkmlOMId");

inline const QString PersKtoTable = QStringLiteral("VxPersKto");
inline const QString PersKtoId = QStringLiteral("VxPersKtoId");
inline const QString PersKtoPersId = QStringLiteral("VxPersKtoPersId");
inline const QString PersKtoTypId = QStringLiteral("VxPersKtoTypId");
inline const QString PersKtoBLZ = QStringLiteral("VxPersKtoBLZ"); // holds a VxBankId
inline const QString PersKtoNr = QStringLiteral("VxPersKtoNr");
inline const QString PersKtoEroeffnung = QStringLiteral("VxPersKtoEroeffnung");
inline const QString PersKtoFremd = QStringLiteral("VxPersKtoFremd");
inline const QString PersKtoIBAN = QStringLiteral("VxPersKtoIBAN");
inline const QString PersKtoBIC = QStringLiteral("VxPersKtoBIC");
inline const QString PersKtoBmrkg = QStringLiteral("VxPersKtoBmrkg");

inline const QString PersSonstTable = QStringLiteral("VxPersSonst");
inline const QString PersSonstId = QStringLiteral("VxPersSonstId");
inline const QString PersSonstPersId = QStringLiteral("VxPersSonstPersId");
inline const QString PersSonstTypId = QStringLiteral("VxPersSonstTypId");
inline const QString PersSonstDaten = QStringLiteral("VxPersSonstDaten");

// Rows the lookup tables bring with them. "privat" keeps the id the parameters PrmStdAdrTyp
// and PrmStdKommTyp name (ParamSchema::AdrTypPrivat, ParamSchema::KommTypPrivat).
inline constexpr int AdrTypGeschaeftlich = 2;
inline constexpr int KommTypGeschaeftlich = 2;
inline constexpr int LandDeutschland = 1;
inline constexpr int PrioHoch = 1;
inline constexpr int PrioNormal = 2;
inline constexpr int PrioNiedrig = 3;

} // namespace PersonsSchema

CDbSchema PersonsDbSchema();
void RegisterPersonsDbSchema();
