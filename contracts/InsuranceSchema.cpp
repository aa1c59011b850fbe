/*
 * Builds the insurance module's schema description in one function and hands it to
 * RegisterDbSchema. Each table is declared through chained CDbSchema calls with its columns,
 * primary key, foreign keys and indexes, followed by one view and then the seed rows. Two local
 * helpers keep repeated parts in one place: percent fixes the type of rate columns, and reference
 * derives each foreign key's name from its table and a suffix. Within this module, every table
 * that a foreign key names is added before the table that names it.
 */
#include "contracts/InsuranceSchema.h"

#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

#include <functional>

using namespace InsuranceSchema;

using namespace SchemaColumns;

namespace {

// Rate columns get Decimal(9, 4), which under SQL's precision-and-scale reading allows five digits
// before the point and four after. A rate such as 19.5 is stored as 19.5000, and the largest value
// is 99999.9999.
CDbColumnDef percent(const QString &name)
{
    return {.name = name, .type = CDbType::Decimal(9, 4)};
}

// Every foreign key is named FK_<table>_<suffix>, e.g. FK_VxPersVersicherung_Ges for the
// contract's company. The suffix keeps names apart within a table, which is why the two keys to
// the person table use Person and Berechtigt. onDelete defaults to NoAction, so a referenced row
// is deleted along with its children only where a call passes Cascade; otherwise the deletion is
// refused while rows still refer to it.
CDbForeignKeyDef reference(const QString &table, const QString &column, const QString &suffix,
                           const QString &refTable, const QString &refColumn,
                           CDbFkRule onDelete = CDbFkRule::NoAction)
{
    return {.name = QStringLiteral("FK_%1_%2").arg(table, suffix),
            .columns = {column},
            .refTable = refTable,
            .refColumns = {refColumn},
            .onDelete = onDelete};
}

// Per contract, of the rows with an actual value: the latest dated on or before the server's
// date (of several on that date the one with the highest key); an undated row (the highest
// key) only when no dated row qualifies. `day` wraps a date column for comparing by day,
// `today` is the server's current date.
QString currentSurrenderValueSelect(const std::function<QString(const QString &)> &day,
                                    const QString &today)
{
    // r is the candidate row and n any competing row of the same contract. Both date columns pass
    // through day, so each dialect compares them the same way against today.
    const QString r = day(QStringLiteral("r.VxPersVersRKWDatum"));
    const QString n = day(QStringLiteral("n.VxPersVersRKWDatum"));
    // A dated row qualifies when its date is on or before today and no competing row with an
    // actual value, also dated on or before today, is later or equal with a higher key. For rows
    // (key 5, yesterday), (7, yesterday) and (9, tomorrow), key 9 fails the date test and key 5
    // loses to key 7, so key 7 is returned. An undated row makes the first test unknown, so it can
    // only pass the second branch. The .arg call fills %1, %2 and %3 in order with r, n and today.
    return QStringLiteral(
               "SELECT r.VxPersVersRKWVersId, r.VxPersVersRKWId, r.VxPersVersRKWDatum, "
               "r.VxPersVersRKWWertIst\n"
               "FROM VxPersVersicherungRKW r\n"
               "WHERE r.VxPersVersRKWWertIst IS NOT NULL\n"
               "AND ((%1 <= %3\n"
               "  AND NOT EXISTS (SELECT 1 FROM VxPersVersicherungRKW n\n"
               "    WHERE n.VxPersVersRKWVersId = r.VxPersVersRKWVersId\n"
               "    AND n.VxPersVersRKWWertIst IS NOT NULL AND %2 <= %3\n"
               "    AND (%2 > %1 OR (%2 = %1 AND n.VxPersVersRKWId > r.VxPersVersRKWId))))\n"
               "OR (r.VxPersVersRKWDatum IS NULL\n"
               "  AND NOT EXISTS (SELECT 1 FROM VxPersVersicherungRKW n\n"
               "    WHERE n.VxPersVersRKWVersId = r.VxPersVersRKWVersId\n"
               "    AND n.VxPersVersRKWWertIst IS NOT NULL\n"
               "    AND (%2 <= %3 OR (n.VxPersVersRKWDatum IS NULL\n"
               "      AND n.VxPersVersRKWId > r.VxPersVersRKWId)))))")
        .arg(r, n, today);
}

} // namespace

CDbSchema InsuranceDbSchema()
{
    CDbSchema schema(Module, 1);

    // The value units come first: RisikoTable and VRTable refer to them, and the seed rows below
    // fill in UnitAbsolute and UnitPercent.
    schema.AddTable(ValueUnitTable)
        .Column(key(ValueUnitId))
        .Column(text(ValueUnitDesc, 50))
        .Column(text(ValueUnitShortDesc, 20))
        .PrimaryKey({ValueUnitId});

    // RisikoKatId refers to this table; its keys 1 to 8 come from the seed loop at the end.
    schema.AddTable(KatTable).Column(key(KatId)).Column(text(KatBez, 50)).PrimaryKey({KatId});

    // GesSonstiges is the only memo column of the company; all its other fields are text of the
    // stated lengths.
    schema.AddTable(GesTable)
        .Column(key(GesId))
        .Column(text(GesBez, 100))
        .Column(text(GesStrasse, 100))
        .Column(text(GesPLZ, 10))
        .Column(text(GesOrt, 100))
        .Column(text(GesTel, 50))
        .Column(text(GesFax, 50))
        .Column(text(GesAnsprechpartner, 100))
        .Column({.name = GesSonstiges, .type = CDbType::Memo()})
        .PrimaryKey({GesId});

    // The commission rates go with their company.
    schema.AddTable(GesProvTable)
        .Column(key(GesProvId))
        .Column(key(GesProvGesId))
        .Column(integer(GesProvArtId))
        .Column(percent(GesProvSatz))
        .PrimaryKey({GesProvId})
        .ForeignKey(reference(GesProvTable, GesProvGesId, QStringLiteral("Ges"), GesTable, GesId,
                              CDbFkRule::Cascade))
        .ForeignKey(reference(GesProvTable, GesProvArtId, QStringLiteral("ProvArt"),
                              AssetsSchema::ProvArtTable, AssetsSchema::ProvArtId))
        .Index(QStringLiteral("VxVersGesZuBetProvArt_GesId"), {GesProvGesId, GesProvId});

    schema.AddTable(ArtTable)
        .Column(key(ArtId))
        .Column(text(ArtBez, 100))
        .Column(flag(ArtKapitalgedeckt))
        .Column(text(ArtZusatz, 255))
        .PrimaryKey({ArtId});

    // All three references keep NoAction, so a category, unit or interval still used by a risk
    // cannot be deleted. No index is declared on these columns.
    schema.AddTable(RisikoTable)
        .Column(key(RisikoId))
        .Column(text(RisikoBez, 50))
        .Column(integer(RisikoKatId))
        .Column(integer(RisikoEinheitStd))
        .Column(integer(RisikoIntervallId))
        .Column(flag(RisikoBenutzer))
        .PrimaryKey({RisikoId})
        .ForeignKey(reference(RisikoTable, RisikoKatId, QStringLiteral("Kat"), KatTable, KatId))
        .ForeignKey(reference(RisikoTable, RisikoEinheitStd, QStringLiteral("Einheit"),
                              ValueUnitTable, ValueUnitId))
        .ForeignKey(reference(RisikoTable, RisikoIntervallId, QStringLiteral("Intervall"),
                              MasterDataSchema::IntervallTable, MasterDataSchema::IntervallId));

    // The risk links go with their kind; a risk in use by a kind stays.
    schema.AddTable(ArtRisikoTable)
        .Column(key(ArtRisikoId))
        .Column(key(ArtRisikoArtId))
        .Column(key(ArtRisikoRisikoId))
        .Column(flag(ArtRisikoPflicht))
        .PrimaryKey({ArtRisikoId})
        .ForeignKey(reference(ArtRisikoTable, ArtRisikoArtId, QStringLiteral("Art"), ArtTable,
                              ArtId, CDbFkRule::Cascade))
        .ForeignKey(reference(ArtRisikoTable, ArtRisikoRisikoId, QStringLiteral("Risiko"),
                              RisikoTable, RisikoId))
        .Index(QStringLiteral("VxVersArtZuVersRisiko_ArtId"), {ArtRisikoArtId, ArtRisikoId});

    // A contract keeps its persons, company, kind, currency and interval from being deleted.
    // The income-tax position (VxEStPosition) lies in the evaluations module, installed later:
    // no foreign key can name it.
    const QString person = PersonsSchema::PersonTable;
    const QString personId = PersonsSchema::PersonId;
    // VersPersId and VersPersIdBerechtigt each get an index, so a person's contracts can be found
    // under either column without a table scan. The other references are not indexed.
    schema.AddTable(VersTable)
        .Column(key(VersId))
        .Column(key(VersPersId))
        .Column(integer(VersPersIdBerechtigt))
        .Column(integer(VersGesId))
        .Column(integer(VersArtId))
        .Column(integer(VersWhrgId))
        .Column(text(VersNr, 50))
        .Column(text(VersTarif, 100))
        .Column(date(VersBeginn))
        .Column(date(VersEnde))
        .Column(money(VersSumme))
        .Column(integer(VersRisikoklasse))
        .Column(flag(VersFremdvertrag))
        .Column({.name = VersBmrkg, .type = CDbType::Memo()})
        .Column(money(VersBeitrag))
        .Column(money(VersBeitragSpar))
        .Column(percent(VersBeitragDyn))
        .Column(percent(VersBeitragSparDyn))
        .Column(integer(VersBeitragIntervall))
        .Column(date(VersBeitragBis))
        .Column(money(VersBeitragNetto))
        .Column(money(VersBeitragBrutto))
        .Column(percent(VersBeitragStl))
        .Column(integer(VersEstPosBeitrag))
        .Column(flag(VersRentenvertrag))
        .Column(flag(VersSteuerPausch))
        .Column(percent(VersSteuerPauschSatz))
        .Column({.name = VersZusatz, .type = CDbType::Memo()})
        .PrimaryKey({VersId})
        .ForeignKey(reference(VersTable, VersPersId, QStringLiteral("Person"), person, personId))
        .ForeignKey(reference(VersTable, VersPersIdBerechtigt, QStringLiteral("Berechtigt"), person,
                              personId))
        .ForeignKey(reference(VersTable, VersGesId, QStringLiteral("Ges"), GesTable, GesId))
        .ForeignKey(reference(VersTable, VersArtId, QStringLiteral("Art"), ArtTable, ArtId))
        .ForeignKey(reference(VersTable, VersWhrgId, QStringLiteral("Whrg"),
                              CurrencySchema::WhrgTable, CurrencySchema::WhrgId))
        .ForeignKey(reference(VersTable, VersBeitragIntervall, QStringLiteral("Intervall"),
                              MasterDataSchema::IntervallTable, MasterDataSchema::IntervallId))
        .Index(QStringLiteral("VxPersVersicherung_PersId"), {VersPersId})
        .Index(QStringLiteral("VxPersVersicherung_Berechtigt"), {VersPersIdBerechtigt});

    // The four detail tables go with their contract.
    schema.AddTable(AuszTable)
        .Column(key(AuszId))
        .Column(key(AuszVersId))
        .Column(date(AuszDatum))
        .Column(money(AuszBetrag))
        .Column(money(AuszStl))
        .Column(flag(AuszSteuerfrei))
        .PrimaryKey({AuszId})
        .ForeignKey(reference(AuszTable, AuszVersId, QStringLiteral("Vers"), VersTable, VersId,
                              CDbFkRule::Cascade))
        .Index(QStringLiteral("VxPersVersicherungAusz_VersId"), {AuszVersId, AuszDatum});

    // The index runs over contract, date and key, the same order in which the view below picks a
    // contract's current row.
    schema.AddTable(RKWTable)
        .Column(key(RKWId))
        .Column(key(RKWVersId))
        .Column(date(RKWDatum))
        .Column(money(RKWWertSoll))
        .Column(money(RKWWertIst))
        .PrimaryKey({RKWId})
        .ForeignKey(reference(RKWTable, RKWVersId, QStringLiteral("Vers"), VersTable, VersId,
                              CDbFkRule::Cascade))
        .Index(QStringLiteral("VxPersVersicherungRKW_VersId"), {RKWVersId, RKWDatum, RKWId});

    // A covered risk also goes with the risk link of the kind it answers (the kind's risk list
    // is what the rows follow).
    schema.AddTable(VRTable)
        .Column(key(VRId))
        .Column(key(VRVersId))
        .Column(integer(VRArtZuRisikoId))
        .Column(flag(VRAbgesichert))
        .Column(flag(VRGesamt))
        // Value and change are amounts or percentages, as their units say: four places.
        .Column(fourPlaces(VRBetrag))
        .Column(integer(VREinheit))
        .Column(fourPlaces(VRVeraenderung))
        .Column(integer(VREinheitVeraend))
        .Column(money(VRSB))
        .PrimaryKey({VRId})
        .ForeignKey(reference(VRTable, VRVersId, QStringLiteral("Vers"), VersTable, VersId,
                              CDbFkRule::Cascade))
        .ForeignKey(reference(VRTable, VRArtZuRisikoId, QStringLiteral("ArtRisiko"), ArtRisikoTable,
                              ArtRisikoId, CDbFkRule::Cascade))
        .ForeignKey(
            reference(VRTable, VREinheit, QStringLiteral("Einheit"), ValueUnitTable, ValueUnitId))
        .ForeignKey(reference(VRTable, VREinheitVeraend, QStringLiteral("EinheitVeraend"),
                              ValueUnitTable, ValueUnitId))
        .Index(QStringLiteral("VxPersVersicherungRisiko_VersId"), {VRVersId})
        .Index(QStringLiteral("VxPersVersicherungRisiko_ArtRisiko"), {VRArtZuRisikoId});

    // A link goes with its contract and with its loan.
    schema.AddTable(KrTable)
        .Column(key(KrId))
        .Column(key(KrVersId))
        .Column(key(KrKrId))
        .PrimaryKey({KrId})
        .ForeignKey(reference(KrTable, KrVersId, QStringLiteral("Vers"), VersTable, VersId,
                              CDbFkRule::Cascade))
        .ForeignKey(reference(KrTable, KrKrId, QStringLiteral("Kredit"), LoansSchema::KreditTable,
                              LoansSchema::KreditId, CDbFkRule::Cascade))
        .Index(QStringLiteral("VxPersVersZuPersKredit_VersId"), {KrVersId})
        .Index(QStringLiteral("VxPersVersZuPersKredit_KrId"), {KrKrId});

    // Dates compare by day: SQLite keeps them as text, with or without a time.
    schema.AddView(RKWView)
        .Column(RKWVersId, CDbType::Integer())
        .Column(RKWId, CDbType::Integer())
        .Column(RKWDatum, CDbType::Date())
        .Column(RKWWertIst, CDbType::Amount())
        .DependsOn({RKWTable})
        .Select(currentSurrenderValueSelect([](const QString &c) { return c; },
                                            QStringLiteral("CURRENT_DATE")))
        .Select(CDbDialect::SQLite,
                currentSurrenderValueSelect(
                    [](const QString &c) { return QStringLiteral("date(%1)").arg(c); },
                    QStringLiteral("date('now', 'localtime')")))
        .Select(CDbDialect::MySQL, currentSurrenderValueSelect([](const QString &c) { return c; },
                                                               QStringLiteral("CURDATE()")))
        .Select(CDbDialect::MSSQL,
                currentSurrenderValueSelect([](const QString &c) { return c; },
                                            QStringLiteral("CAST(GETDATE() AS DATE)")));

    // The seed keys are the header's UnitAbsolute and UnitPercent, so code that compares a unit id
    // with those constants matches these two rows.
    schema.AddSeedRow(ValueUnitTable, {{ValueUnitId, UnitAbsolute},
                                       {ValueUnitDesc, QStringLiteral("Absoluter Betrag")},
                                       {ValueUnitShortDesc, QStringLiteral("Betrag")}});
    schema.AddSeedRow(ValueUnitTable, {{ValueUnitId, UnitPercent},
                                       {ValueUnitDesc, QStringLiteral("Prozent")},
                                       {ValueUnitShortDesc, QStringLiteral("%")}});
    // Each category's key is its position plus one, so Tod gets 1 and Alter gets 8. Reordering or
    // inserting into the list changes which name each key gets.
    const QStringList categories = {
        QStringLiteral("Tod"),         QStringLiteral("Berufsunfähigkeit"),
        QStringLiteral("Krankheit"),   QStringLiteral("Unfall"),
        QStringLiteral("Haftpflicht"), QStringLiteral("Sachschäden"),
        QStringLiteral("Pflege"),      QStringLiteral("Alter")};
    for (int i = 0; i < categories.size(); ++i)
        schema.AddSeedRow(KatTable, {{KatId, i + 1}, {KatBez, categories[i]}});

    // Gives a German name to ten of the module's twelve tables through AddObjectInfoSeedRows;
    // ValueUnitTable and KatTable get none.
    AddObjectInfoSeedRows(schema, {{GesTable, QStringLiteral("Versicherungsgesellschaft")},
                                   {GesProvTable, QStringLiteral("Provisionssatz")},
                                   {ArtTable, QStringLiteral("Versicherungsart")},
                                   {RisikoTable, QStringLiteral("Versicherungsrisiko")},
                                   {ArtRisikoTable, QStringLiteral("Risiko der Versicherungsart")},
                                   {VersTable, QStringLiteral("Versicherung")},
                                   {AuszTable, QStringLiteral("Auszahlung")},
                                   {RKWTable, QStringLiteral("Rückkaufswert")},
                                   {VRTable, QStringLiteral("Abgesichertes Risiko")},
                                   {KrTable, QStringLiteral("Kredit zur Versicherung")}});
    return schema;
}

// Builds a fresh schema on each call and registers it. RegisterInsuranceData calls this before it
// registers the table classes.
void RegisterInsuranceDbSchema()
{
    RegisterDbSchema(InsuranceDbSchema());
}
