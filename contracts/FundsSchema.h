/*
 * Holds the closed-end funds module's table and column names as inline QString constants, so every
 * translation unit shares one instance of each and spells each name one way. Each table constant
 * is followed by its key column and its data columns. The fund's detail tables carry their fund in
 * a column ending in GFId. The holding's detail tables, and the loan links, carry their holding in
 * a column ending in PersGFId, not the fund itself. The two functions declared at the end build
 * the schema from these names and register it.
 */
#pragma once

#include "sql/CDbSchema.h"

// Closed-end funds: the funds' master data (issuers, funds and, per fund, distributions, tax
// results, payments, residual values and documents, all in percent of a participation) and the
// holdings of persons in them (the same rows as amounts, each amount with its user-defined
// flag, plus the loans that finance a holding).
namespace FundsSchema {

// Module name of these tables. The insurance schema passes its own Module the same way, as the
// first argument of CDbSchema.
inline const QString Module = QStringLiteral("ClosedEndFunds");

// The kinds of funds (plain table).
inline const QString ArtTable = QStringLiteral("VxGFondsArt");
// The column names here begin with VxGFArt, not with the table's VxGFondsArt. Code must use these
// constants rather than build column names from the table name.
inline const QString ArtId = QStringLiteral("VxGFArtId");
inline const QString ArtBez = QStringLiteral("VxGFArtBez");

// Address fields are plain text columns of the row; nothing here links them to a person or to a
// master address table.
inline const QString InitiatorTable = QStringLiteral("VxGFondsInitiator");
inline const QString InitiatorId = QStringLiteral("VxGFondsInitiatorId");
inline const QString InitiatorBez = QStringLiteral("VxGFondsInitiatorBez");
inline const QString InitiatorStr = QStringLiteral("VxGFondsInitiatorStr");
inline const QString InitiatorPLZ = QStringLiteral("VxGFondsInitiatorPLZ");
inline const QString InitiatorOrt = QStringLiteral("VxGFondsInitiatorOrt");

inline const QString FondsTable = QStringLiteral("VxGFonds");
inline const QString FondsId = QStringLiteral("VxGFondsId");
inline const QString FondsBez = QStringLiteral("VxGFondsBez");
inline const QString FondsArtId = QStringLiteral("VxGFondsArtId");
inline const QString FondsAgio = QStringLiteral("VxGFondsAgio");
inline const QString FondsStart = QStringLiteral("VxGFondsStart");
inline const QString FondsEnde = QStringLiteral("VxGFondsEnde");
inline const QString FondsWhrgId = QStringLiteral("VxGFondsWhrgId");
inline const QString FondsRisikoId = QStringLiteral("VxGFondsRisikoklasseId");
// This holds the same text as InitiatorId. A query joining VxGFonds with VxGFondsInitiator must
// qualify it by table, and a natural join or USING would match the two tables on it.
inline const QString FondsInitiatorId = QStringLiteral("VxGFondsInitiatorId");
inline const QString FondsTeilverkauf = QStringLiteral("VxGFondsTeilverkauf");

// First of the per-fund tables. Each row names its fund in LQGFId, and rows of one fund differ by
// LQDatum. The same layout, with a key, a fund column and a date or year, repeats in StErg, Einz
// and RW below.
inline const QString LQTable = QStringLiteral("VxGFondsLQ");
inline const QString LQId = QStringLiteral("VxGFondsLQId");
inline const QString LQGFId = QStringLiteral("VxGFondsLQGFId");
inline const QString LQDatum = QStringLiteral("VxGFondsLQDatum");
inline const QString LQSoll = QStringLiteral("VxGFondsLQSoll");
inline const QString LQIst = QStringLiteral("VxGFondsLQIst");
inline const QString LQVerkauf = QStringLiteral("VxGFondsLQVerkauf");

inline const QString StErgTable = QStringLiteral("VxGFondsStErg");
inline const QString StErgId = QStringLiteral("VxGFondsStErgId");
inline const QString StErgGFId = QStringLiteral("VxGFondsStErgGFId");
inline const QString StErgDatum = QStringLiteral("VxGFondsStErgDatum");
inline const QString StErgSoll = QStringLiteral("VxGFondsStErgSoll");
inline const QString StErgIst = QStringLiteral("VxGFondsStErgIst");
// EstPos and Land have no counterpart among the amount columns of the fund row itself; they
// qualify each dated value.
inline const QString StErgEstPos = QStringLiteral("VxGFondsStErgEstPos");
inline const QString StErgLand = QStringLiteral("VxGFondsStErgLand");

inline const QString EinzTable = QStringLiteral("VxGFondsEinzahlung");
inline const QString EinzId = QStringLiteral("VxGFondsEinzId");
inline const QString EinzGFId = QStringLiteral("VxGFondsEinzGFId");
inline const QString EinzDatum = QStringLiteral("VxGFondsEinzDatum");
inline const QString EinzWert = QStringLiteral("VxGFondsEinzWert");

inline const QString RWTable = QStringLiteral("VxGFondsRestwert");
inline const QString RWId = QStringLiteral("VxGFondsRWId");
inline const QString RWGFId = QStringLiteral("VxGFondsRWGFId");
inline const QString RWJahr = QStringLiteral("VxGFondsRWJahr");
inline const QString RWWert = QStringLiteral("VxGFondsRWWert");
// Besides RWWert, a row holds two further values for the same year, RWErbschaft and RWSchenkung.
inline const QString RWErbschaft = QStringLiteral("VxGFondsRWErbschaft");
inline const QString RWSchenkung = QStringLiteral("VxGFondsRWSchenkung");

// A document row has both a path column and a data column, with DokInDB as a flag beside them.
inline const QString DokTable = QStringLiteral("VxGFondsDok");
inline const QString DokId = QStringLiteral("VxGFondsDokId");
inline const QString DokGFId = QStringLiteral("VxGFondsDokGFId");
inline const QString DokBez = QStringLiteral("VxGFondsDokBez");
inline const QString DokPfad = QStringLiteral("VxGFondsDokPfad");
inline const QString DokDaten = QStringLiteral("VxGFondsDokDaten");
inline const QString DokInDB = QStringLiteral("VxGFondsDokInDB");

// Holdings.
inline const QString PersTable = QStringLiteral("VxPersGFonds");
// A holding pairs a person (PersPersId) with a fund (PersGFId). Its PersId is the key that all the
// P-tables and ZuKrTable below refer to, so two holdings in one fund keep separate rows.
inline const QString PersId = QStringLiteral("VxPersGFondsId");
inline const QString PersPersId = QStringLiteral("VxPersGFondsPersId");
inline const QString PersGFId = QStringLiteral("VxPersGFondsGFId");
inline const QString PersBetSumme = QStringLiteral("VxPersGFondsBetSumme");
inline const QString PersBeitritt = QStringLiteral("VxPersGFondsBeitritt");
inline const QString PersFremd = QStringLiteral("VxPersGFondsFremd");
inline const QString PersBmrkg = QStringLiteral("VxPersGFondsBmrkg");

// Same columns as LQTable, but keyed to the holding through PLQPersGFId. Each of Soll and Ist is
// followed by its own Benutzerdef column, while PLQVerkauf has none.
inline const QString PLQTable = QStringLiteral("VxPersGFondsLQ");
inline const QString PLQId = QStringLiteral("VxPersGFLQId");
inline const QString PLQPersGFId = QStringLiteral("VxPersGFLQPersGFId");
inline const QString PLQDatum = QStringLiteral("VxPersGFLQDatum");
inline const QString PLQSoll = QStringLiteral("VxPersGFLQSoll");
inline const QString PLQIst = QStringLiteral("VxPersGFLQIst");
inline const QString PLQSollBd = QStringLiteral("VxPersGFLQSollBenutzerdef");
inline const QString PLQIstBd = QStringLiteral("VxPersGFLQIstBenutzerdef");
inline const QString PLQVerkauf = QStringLiteral("VxPersGFLQVerkauf");

// Only Soll and Ist get a Benutzerdef partner; EstPos and Land are carried over from StErgTable
// without one.
inline const QString PStErgTable = QStringLiteral("VxPersGFondsStErg");
inline const QString PStErgId = QStringLiteral("VxPersGFStErgId");
inline const QString PStErgPersGFId = QStringLiteral("VxPersGFStErgPersGFId");
inline const QString PStErgDatum = QStringLiteral("VxPersGFStErgDatum");
inline const QString PStErgSoll = QStringLiteral("VxPersGFStErgSoll");
inline const QString PStErgIst = QStringLiteral("VxPersGFStErgIst");
inline const QString PStErgSollBd = QStringLiteral("VxPersGFStErgSollBenutzerdef");
inline const QString PStErgIstBd = QStringLiteral("VxPersGFStErgIstBenutzerdef");
inline const QString PStErgEstPos = QStringLiteral("VxPersGFStErgEstPos");
inline const QString PStErgLand = QStringLiteral("VxPersGFStErgLand");

// A single value with a single Benutzerdef column.
inline const QString PEinzTable = QStringLiteral("VxPersGFondsEinzahlung");
inline const QString PEinzId = QStringLiteral("VxPersGFEinzId");
inline const QString PEinzPersGFId = QStringLiteral("VxPersGFEinzPersGFId");
inline const QString PEinzDatum = QStringLiteral("VxPersGFEinzDatum");
inline const QString PEinzWert = QStringLiteral("VxPersGFEinzWert");
inline const QString PEinzBd = QStringLiteral("VxPersGFEinzBenutzerdef");

// All three values get their own Benutzerdef column. The flag names shorten Erbschaft and
// Schenkung to Erb and Schenk, so they cannot be derived from the value names.
inline const QString PRWTable = QStringLiteral("VxPersGFondsRestwert");
inline const QString PRWId = QStringLiteral("VxPersGFRWId");
inline const QString PRWPersGFId = QStringLiteral("VxPersGFRWPersGFId");
inline const QString PRWJahr = QStringLiteral("VxPersGFRWJahr");
inline const QString PRWWert = QStringLiteral("VxPersGFRWWert");
inline const QString PRWErbschaft = QStringLiteral("VxPersGFRWErbschaft");
inline const QString PRWSchenkung = QStringLiteral("VxPersGFRWSchenkung");
inline const QString PRWWertBd = QStringLiteral("VxPersGFRWWertBenutzerdef");
inline const QString PRWErbBd = QStringLiteral("VxPersGFRWErbBenutzerdef");
inline const QString PRWSchenkBd = QStringLiteral("VxPersGFRWSchenkBenutzerdef");

// A link table with one holding key and one loan key per row. A holding can thus be linked to
// several loans, and a loan to several holdings.
inline const QString ZuKrTable = QStringLiteral("VxPersGFondsZuPersKredit");
inline const QString ZuKrId = QStringLiteral("VxPersGFondsZuKrId");
inline const QString ZuKrPersGFId = QStringLiteral("VxPersGFondsZuKrPersGFId");
inline const QString ZuKrPersKrId = QStringLiteral("VxPersGFondsZuKrPersKrId");

} // namespace FundsSchema

// FundsDbSchema returns the schema built from the names above, and RegisterFundsDbSchema registers
// it. They are paired as InsuranceDbSchema and RegisterInsuranceDbSchema are in the insurance
// module.
CDbSchema FundsDbSchema();
void RegisterFundsDbSchema();
