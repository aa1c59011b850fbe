#pragma once

#include "sql/CDbSchema.h"

// The person (VxPerson) and the tables around it: addresses, communication entries, identity
// documents, accounts, order characteristics, relations, typed extra data, notes with their
// attachments, with the lookup and catalogue tables they use (person types, salutations,
// titles, family status, property regimes, sources, kinds of addresses, communication
// entries, notes, identity documents and relations, countries, priorities, banks, the
// characteristics catalogue, the extra-data types) and the records of temporary copies of
// attachments.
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

inline const QString PersonTypTable = QStringLiteral("VxPersonTyp");
inline const QString PersTypId = QStringLiteral("VxPersTypId");
inline const QString PersTypBez = QStringLiteral("VxPersTypBez");

inline const QString AnredeTable = QStringLiteral("VxAnrede");
inline const QString AnredeId = QStringLiteral("VxAnredeId");
inline const QString AnredeBez = QStringLiteral("VxAnredeBez");

inline const QString TitelTable = QStringLiteral("VxTitel");
inline const QString TitelId = QStringLiteral("VxTitelId");
inline const QString TitelBez = QStringLiteral("VxTitelBez");

inline const QString FamStandTable = QStringLiteral("VxPersFamStand");
inline const QString FamStandId = QStringLiteral("VxPersFamStandId");
inline const QString FamStandBez = QStringLiteral("VxPersFamStandBez");

inline const QString GueterstandTable = QStringLiteral("VxPersGueterstand");
inline const QString GueterstandId = QStringLiteral("VxPersGueterstandId");
inline const QString GueterstandBez = QStringLiteral("VxPersGueterstandBez");

inline const QString QuelleTable = QStringLiteral("VxPersQuelle");
inline const QString QuelleId = QStringLiteral("VxPersQuelleId");
inline const QString QuelleBez = QStringLiteral("VxPersQuelleBez");

inline const QString NotizartTable = QStringLiteral("VxNotizart");
inline const QString NotizartId = QStringLiteral("VxNotizartId");
inline const QString NotizartBez = QStringLiteral("VxNotizartBez");

inline const QString AusweisArtTable = QStringLiteral("VxAusweisArt");
inline const QString AusweisArtId = QStringLiteral("VxAusweisArtId");
inline const QString AusweisArtBez = QStringLiteral("VxAusweisArtBez");

inline const QString BezTypTable = QStringLiteral("VxBezTyp");
inline const QString BezTypId = QStringLiteral("VxBezTypId");
inline const QString BezTypBez = QStringLiteral("VxBezTypBez");

// --- the person ---
inline const QString PersonTable = QStringLiteral("VxPerson");
inline const QString PersonId = QStringLiteral("VxPersonId");
inline const QString PersonTypId = QStringLiteral("VxPersonTypId");
inline const QString PersonAnredeId = QStringLiteral("VxPersonAnredeId");
inline const QString PersonTitelId = QStringLiteral("VxPersonTitelId");
inline const QString PersonName = QStringLiteral("VxPersonName");
inline const QString PersonVorname = QStringLiteral("VxPersonVorname");
inline const QString PersonGebName = QStringLiteral("VxPersonGebName");
inline const QString PersonGebTag = QStringLiteral("VxPersonGebTag");
inline const QString PersonGebOrt = QStringLiteral("VxPersonGebOrt");
inline const QString PersonBeruf = QStringLiteral("VxPersonBeruf");
inline const QString PersonLandId = QStringLiteral("VxPersonLandId");
inline const QString PersonFamStandId = QStringLiteral("VxPersonFamStandId");
inline const QString PersonGueterstandId = QStringLiteral("VxPersonGueterstandId");
inline const QString PersonHochzeitstag = QStringLiteral("VxPersonHochzeitstag");
inline const QString PersonMitarbId = QStringLiteral("VxPersonMitarbId");
inline const QString PersonPrioId = QStringLiteral("VxPersonPrioId");
inline const QString PersonQuelleId = QStringLiteral("VxPersonQuelleId");
inline const QString PersonKdNummer = QStringLiteral("VxPersonKdNummer");
inline const QString PersonErsterKontakt = QStringLiteral("VxPersonErsterKontakt");
inline const QString PersonLetzterKontakt = QStringLiteral("VxPersonLetzterKontakt");
inline const QString PersonKorrespondenz = QStringLiteral("VxPersonKorrespondenz");
inline const QString PersonMsWordConfigId = QStringLiteral("VxPersonMsWordConfigId");
inline const QString PersonAnsprache = QStringLiteral("VxPersonAnsprache");
inline const QString PersonHobbies = QStringLiteral("VxPersonHobbies");
inline const QString PersonNotizen = QStringLiteral("VxPersonNotizen");
inline const QString PersonInfoSonst = QStringLiteral("VxPersonInfoSonst");
inline const QString PersonFPIni = QStringLiteral("VxPersonFPIni");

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

inline const QString PersIdentTable = QStringLiteral("VxPersIdent");
inline const QString PersIdentId = QStringLiteral("VxPersIdentId");
inline const QString PersIdentPersId = QStringLiteral("VxPersIdentPersId");
inline const QString PersIdentArt = QStringLiteral("VxPersIdentArt");
inline const QString PersIdentNr = QStringLiteral("VxPersIdentNr");
inline const QString PersIdentAmt = QStringLiteral("VxPersIdentAmt");
inline const QString PersIdentOrt = QStringLiteral("VxPersIdentOrt");
inline const QString PersIdentDatum = QStringLiteral("VxPersIdentDatum");
inline const QString PersIdentGueltig = QStringLiteral("VxPersIdentGueltig");

// A relation is stored once, from either side; readers see it from both (VxPersBez).
inline const QString PersBezTable = QStringLiteral("VxPersBez");
inline const QString PersBezId = QStringLiteral("VxPersBezId");
inline const QString PersBezPersId1 = QStringLiteral("VxPersBezPersId1");
inline const QString PersBezPersId2 = QStringLiteral("VxPersBezPersId2");
inline const QString PersBezTyp1 = QStringLiteral("VxPersBezTyp1");
inline const QString PersBezTyp2 = QStringLiteral("VxPersBezTyp2");

inline const QString PersNotizTable = QStringLiteral("VxPersNotiz");
inline const QString PersNotizId = QStringLiteral("VxPersNotizId");
inline const QString PersNotizPersId = QStringLiteral("VxPersNotizPersId");
inline const QString PersNotizArt = QStringLiteral("VxPersNotizArt");
inline const QString PersNotizBetreff = QStringLiteral("VxPersNotizBetreff");
inline const QString PersNotizText = QStringLiteral("VxPersNotizText");
inline const QString PersNotizDatum = QStringLiteral("VxPersNotizDatum");

inline const QString PersNotizAnhangTable = QStringLiteral("VxPersNotizAnhang");
inline const QString PersNotizAnhangId = QStringLiteral("VxPersNotizAnhangId");
inline const QString PersNotizAnhangNotizId = QStringLiteral("VxPersNotizAnhangNotizId");
inline const QString PersNotizAnhangIstDatei = QStringLiteral("VxPersNotizAnhangIstDatei");
inline const QString PersNotizAnhangPfad = QStringLiteral("VxPersNotizAnhangPfad");
inline const QString PersNotizAnhangDaten = QStringLiteral("VxPersNotizAnhangDaten");

inline const QString PersNotizAnhangTempTable = QStringLiteral("VxPersNotizAnhangTemp");
inline const QString PersNotizAnhangTempId = QStringLiteral("VxPersNotizAnhangTempId");
inline const QString PersNotizAnhangTempPfad = QStringLiteral("VxPersNotizAnhangTempPfad");
inline const QString PersNotizAnhangTempComp = QStringLiteral("VxPersNotizAnhangTempComp");

inline const QString PersSonstTable = QStringLiteral("VxPersSonst");
inline const QString PersSonstId = QStringLiteral("VxPersSonstId");
inline const QString PersSonstPersId = QStringLiteral("VxPersSonstPersId");
inline const QString PersSonstTypId = QStringLiteral("VxPersSonstTypId");
inline const QString PersSonstDaten = QStringLiteral("VxPersSonstDaten");

// --- views ---
// One row per person with the retirement date and the end of the pension (the pension gap's
// defaults): retirement on the first of the month after the statutory age of §235 SGB VI is
// reached (65 for those born up to 1946, a month more per year up to 66 for 1958, two months
// more per year up to 67 from 1964; the age is reached at the end of the day before the
// birthday), the pension end 20 years later on the first of the month, taken as exclusive.
// Both empty without a birth date.
inline const QString RentendatenView = QStringLiteral("VxVwPersRentendaten");
inline const QString Renteneintritt = QStringLiteral("VxPersRenteneintritt");
inline const QString Rentenende = QStringLiteral("VxPersRentenende");
inline constexpr int PensionYears = 20;

// Rows the lookup tables bring with them. "privat" keeps the id the parameters PrmStdAdrTyp
// and PrmStdKommTyp name (ParamSchema::AdrTypPrivat, ParamSchema::KommTypPrivat).
inline constexpr int AdrTypGeschaeftlich = 2;
inline constexpr int KommTypGeschaeftlich = 2;
inline constexpr int LandDeutschland = 1;
inline constexpr int PrioHoch = 1;
inline constexpr int PrioNormal = 2;
inline constexpr int PrioNiedrig = 3;

// Person types: 2 is a company, every other value a natural person.
inline constexpr int PersonTypPerson = 1;
inline constexpr int PersonTypFirma = 2;

// Roles of relations besides the spouse and child roles the parameters PrmBezTypEhe and
// PrmBezTypKind name (ParamSchema::BezTypEhepartner, ParamSchema::BezTypKind).
inline constexpr int BezTypElternteil = 3;

// The flag of BsObjectInfo that makes a table take part in archiving: the person and the rows
// that go with it.
inline constexpr int ObjectInfoArchivable = 2;

} // namespace PersonsSchema

CDbSchema PersonsDbSchema();
void RegisterPersonsDbSchema();
