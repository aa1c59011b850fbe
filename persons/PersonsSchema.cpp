#include "persons/PersonsSchema.h"

#include "persons/ParamSchema.h"
#include "sql/CoreSchema.h"

#include <functional>

using namespace PersonsSchema;

// What goes with a person when it is deleted is decided here, by the foreign keys to
// VxPerson.VxPersonId; the person record deletes no sub-rows itself:
//  - cascade: addresses, communication entries, identity documents, order characteristics,
//    relations on either side (VxPersBezPersId1 and VxPersBezPersId2), typed extra data; in
//    later schemas the follow-ups of the person (with their done dates) and its links to
//    income-tax assessments (VxPersEStVeranlagung);
//  - refused: accounts (they carry the contracts) and notes (the contact history). The keys
//    have no action, so the database refuses the delete; the person record checks first and
//    refuses with a German message.
// A note's attachments go with the note (cascade).
// Every column that names a person is indexed.

using namespace SchemaColumns;

namespace {

void addLookup(CDbSchema &schema, const QString &table, const QString &id, const QString &bez)
{
    schema.AddTable(table).Column(key(id)).Column(text(bez, 50)).PrimaryKey({id});
}

CDbForeignKeyDef toPerson(const QString &table, const QString &column, bool cascade)
{
    return {.name = QStringLiteral("FK_") + table + u'_' + column,
            .columns = {column},
            .refTable = PersonTable,
            .refColumns = {PersonId},
            .onDelete = cascade ? CDbFkRule::Cascade : CDbFkRule::NoAction};
}

void addNamedRows(CDbSchema &schema, const QString &table, const QString &id, const QString &bez,
                  const QList<std::pair<int, const char *>> &rows)
{
    for (const auto &[rowId, name] : rows)
        schema.AddSeedRow(table, {{id, rowId}, {bez, QString::fromUtf8(name)}});
}

// Countries by their German names: the countries of Europe and those an adviser's customers
// otherwise come from, live or hold assets in most often. Keys stay with their names; users
// add further countries above them.
const QList<std::pair<int, const char *>> &countries()
{
    static const QList<std::pair<int, const char *>> rows{
        {LandDeutschland, "Deutschland"},
        {2, "Österreich"},
        {3, "Schweiz"},
        {4, "Ägypten"},
        {5, "Albanien"},
        {6, "Algerien"},
        {7, "Andorra"},
        {8, "Argentinien"},
        {9, "Australien"},
        {10, "Belgien"},
        {11, "Bosnien und Herzegowina"},
        {12, "Brasilien"},
        {13, "Bulgarien"},
        {14, "Chile"},
        {15, "China"},
        {16, "Dänemark"},
        {17, "Estland"},
        {18, "Finnland"},
        {19, "Frankreich"},
        {20, "Georgien"},
        {21, "Griechenland"},
        {22, "Indien"},
        {23, "Indonesien"},
        {24, "Irak"},
        {25, "Iran"},
        {26, "Irland"},
        {27, "Island"},
        {28, "Israel"},
        {29, "Italien"},
        {30, "Japan"},
        {31, "Kanada"},
        {32, "Kasachstan"},
        {33, "Kosovo"},
        {34, "Kroatien"},
        {35, "Lettland"},
        {36, "Libanon"},
        {37, "Liechtenstein"},
        {38, "Litauen"},
        {39, "Luxemburg"},
        {40, "Malta"},
        {41, "Marokko"},
        {42, "Mexiko"},
        {43, "Moldau"},
        {44, "Monaco"},
        {45, "Montenegro"},
        {46, "Neuseeland"},
        {47, "Niederlande"},
        {48, "Nordmazedonien"},
        {49, "Norwegen"},
        {50, "Pakistan"},
        {51, "Philippinen"},
        {52, "Polen"},
        {53, "Portugal"},
        {54, "Rumänien"},
        {55, "Russland"},
        {56, "San Marino"},
        {57, "Saudi-Arabien"},
        {58, "Schweden"},
        {59, "Serbien"},
        {60, "Singapur"},
        {61, "Slowakei"},
        {62, "Slowenien"},
        {63, "Spanien"},
        {64, "Südafrika"},
        {65, "Südkorea"},
        {66, "Syrien"},
        {67, "Thailand"},
        {68, "Tschechien"},
        {69, "Tunesien"},
        {70, "Türkei"},
        {71, "Ukraine"},
        {72, "Ungarn"},
        {73, "Vereinigte Arabische Emirate"},
        {74, "Vereinigtes Königreich"},
        {75, "Vereinigte Staaten"},
        {76, "Vietnam"},
        {77, "Belarus"},
        {78, "Zypern"},
        {79, "Afghanistan"},
        {80, "Armenien"},
        {81, "Aserbaidschan"},
        {82, "Eritrea"},
        {83, "Nigeria"},
        {84, "Ghana"},
        {85, "Kamerun"},
        {86, "Kenia"},
        {87, "Äthiopien"},
        {88, "Somalia"},
        {89, "Sri Lanka"},
        {90, "Kolumbien"},
        {91, "Peru"},
        {92, "Venezuela"},
        {93, "Kuba"},
        {94, "Dominikanische Republik"},
        {95, "Katar"},
        {96, "Kuwait"},
        {97, "Jordanien"},
        {98, "Malaysia"},
        {99, "Hongkong"},
        {100, "Taiwan"},
    };
    return rows;
}

// The SELECT of the pension dates for a dialect: the year and day of the birth date, and a
// number of months added to the first of the birth month.
QString
pensionDatesSelect(const std::function<QString(const QString &)> &yearOf,
                   const std::function<QString(const QString &)> &dayOf,
                   const std::function<QString(const QString &, const QString &)> &addMonths)
{
    const QString year = yearOf(PersonGebTag);
    // The statutory age in months, plus the step to the next month unless the birthday is the
    // first (then the day before it is the last of the previous month).
    const QString months =
        QStringLiteral("(CASE WHEN %1 <= 1946 THEN 780 WHEN %1 <= 1958 THEN 780 + (%1 - 1946) "
                       "WHEN %1 <= 1963 THEN 792 + 2 * (%1 - 1958) ELSE 804 END + CASE WHEN %2 "
                       "> 1 THEN 1 ELSE 0 END)")
            .arg(year, dayOf(PersonGebTag));
    return QStringLiteral("SELECT %1, %2, %3 FROM %4")
        .arg(
            PersonId, addMonths(PersonGebTag, months),
            addMonths(PersonGebTag, QStringLiteral("(%1 + %2)").arg(months).arg(PensionYears * 12)),
            PersonTable);
}

void addPensionDatesView(CDbSchema &schema, int since)
{
    const auto plain = [](const char *function) {
        return [function](const QString &column) {
            return QStringLiteral("%1(%2)").arg(QLatin1String(function), column);
        };
    };
    schema.AddView(RentendatenView, since)
        .Column(PersonId, CDbType::Integer())
        .Column(Renteneintritt, CDbType::Date())
        .Column(Rentenende, CDbType::Date())
        .DependsOn({PersonTable})
        .Select(CDbDialect::SQLite,
                pensionDatesSelect(
                    [](const QString &c) {
                        return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(c);
                    },
                    [](const QString &c) {
                        return QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)").arg(c);
                    },
                    [](const QString &c, const QString &months) {
                        return QStringLiteral("date(%1, 'start of month', '+' || %2 || ' months')")
                            .arg(c, months);
                    }))
        .Select(CDbDialect::MySQL,
                pensionDatesSelect(plain("YEAR"), plain("DAYOFMONTH"),
                                   [](const QString &c, const QString &months) {
                                       return QStringLiteral(
                                                  "DATE_ADD(DATE_SUB(%1, INTERVAL DAYOFMONTH(%1) "
                                                  "- 1 DAY), INTERVAL %2 MONTH)")
                                           .arg(c, months);
                                   }))
        .Select(CDbDialect::MSSQL,
                pensionDatesSelect(
                    plain("YEAR"), plain("DAY"), [](const QString &c, const QString &months) {
                        return QStringLiteral("DATEADD(month, %2, DATEFROMPARTS(YEAR(%1), "
                                              "MONTH(%1), 1))")
                            .arg(c, months);
                    }));
}

} // namespace

CDbSchema PersonsDbSchema()
{
    // Version 2: the view of the pension dates.
    CDbSchema schema(Module, 2);

    addLookup(schema, AdrTypTable, AdrTypId, AdrTypBez);
    addLookup(schema, KommTypTable, KommTypId, KommTypBez);
    addLookup(schema, LandTable, LandId, LandBez);
    addLookup(schema, PrioTable, PrioId, PrioBez);
    addLookup(schema, PersonTypTable, PersTypId, PersTypBez);
    addLookup(schema, AnredeTable, AnredeId, AnredeBez);
    addLookup(schema, TitelTable, TitelId, TitelBez);
    addLookup(schema, FamStandTable, FamStandId, FamStandBez);
    addLookup(schema, GueterstandTable, GueterstandId, GueterstandBez);
    addLookup(schema, QuelleTable, QuelleId, QuelleBez);
    addLookup(schema, NotizartTable, NotizartId, NotizartBez);
    addLookup(schema, AusweisArtTable, AusweisArtId, AusweisArtBez);
    addLookup(schema, BezTypTable, BezTypId, BezTypBez);

    // The lookups of the person are plain references: an unknown id leaves the text empty.
    // The adviser (a BsUser id, null for none) carries the restriction of employees to their
    // own persons; names and the customer number are searched.
    schema.AddTable(PersonTable)
        .Column(key(PersonId))
        .Column(integer(PersonTypId))
        .Column(integer(PersonAnredeId))
        .Column(integer(PersonTitelId))
        .Column(text(PersonName, 100))
        .Column(text(PersonVorname, 100))
        .Column(text(PersonGebName, 100))
        .Column({.name = PersonGebTag, .type = CDbType::Date()})
        .Column(text(PersonGebOrt, 100))
        .Column(text(PersonBeruf, 100))
        .Column(integer(PersonLandId))
        .Column(integer(PersonFamStandId))
        .Column(integer(PersonGueterstandId))
        .Column({.name = PersonHochzeitstag, .type = CDbType::Date()})
        .Column(integer(PersonMitarbId))
        .Column(integer(PersonPrioId))
        .Column(integer(PersonQuelleId))
        .Column(text(PersonKdNummer, 50))
        .Column({.name = PersonErsterKontakt, .type = CDbType::Date()})
        .Column({.name = PersonLetzterKontakt, .type = CDbType::Date()})
        .Column(text(PersonKorrespondenz, 255))
        .Column(integer(PersonMsWordConfigId))
        .Column({.name = PersonAnsprache,
                 .type = CDbType::Integer(),
                 .notNull = true,
                 .defaultValue = 1})
        .Column(text(PersonHobbies, 255))
        .Column({.name = PersonNotizen, .type = CDbType::Memo()})
        .Column(text(PersonInfoSonst, 255))
        .Column({.name = PersonFPIni, .type = CDbType::Memo()})
        .PrimaryKey({PersonId})
        .Index(QStringLiteral("VxPerson_Name"), {PersonName, PersonVorname})
        .Index(QStringLiteral("VxPerson_MitarbId"), {PersonMitarbId})
        .Index(QStringLiteral("VxPerson_KdNummer"), {PersonKdNummer});

    // The bank code may be missing (banks abroad, banks kept only by name); the account's
    // VxPersKtoBLZ refers to the key, never to the code.
    schema.AddTable(BankTable)
        .Column(key(BankId))
        .Column(text(BankBLZ, 12))
        .Column(text(BankBez, 100))
        .Column(text(BankStrPostfach, 100))
        .Column(text(BankPLZ, 10))
        .Column(text(BankOrt, 100))
        .Column(text(BankTel, 50))
        .Column(text(BankFax, 50))
        .PrimaryKey({BankId})
        .Index(QStringLiteral("VxBank_VxBankBLZ"), {BankBLZ});

    schema.AddTable(OrdMerkmaleTable)
        .Column(key(OrdMrkmlId))
        .Column(text(OrdMrkmlBez, 100))
        .PrimaryKey({OrdMrkmlId});

    // The column names of a type, ";"-separated; a name in double quotes may hold a ";".
    schema.AddTable(SonstTypTable)
        .Column(key(SonstTypId))
        .Column(text(SonstTypBez, 100))
        .Column(text(SonstTypSpalten, 1000))
        .PrimaryKey({SonstTypId});

    schema.AddTable(PersAdrTable)
        .Column(key(PersAdrId))
        .Column(key(PersAdrPersId))
        .Column(integer(PersAdrTypId))
        .Column(text(PersAdrStrasse, 100))
        .Column(text(PersAdrZusatz, 100))
        .Column(text(PersAdrPLZ, 10))
        .Column(text(PersAdrOrt, 100))
        .Column(integer(PersAdrLand))
        .Column(flag(PersAdrStd))
        .PrimaryKey({PersAdrId})
        .ForeignKey(toPerson(PersAdrTable, PersAdrPersId, true))
        .Index(QStringLiteral("VxPersAdr_PersId"), {PersAdrPersId});

    schema.AddTable(PersKommTable)
        .Column(key(PersKommId))
        .Column(key(PersKommPersId))
        .Column(integer(PersKommTypId))
        .Column(text(PersKommTelefon, 50))
        .Column(text(PersKommTelefax, 50))
        .Column(text(PersKommMobil, 50))
        .Column(text(PersKommEMail, 100))
        .Column(text(PersKommURL, 255))
        .Column(flag(PersKommStd))
        .PrimaryKey({PersKommId})
        .ForeignKey(toPerson(PersKommTable, PersKommPersId, true))
        .Index(QStringLiteral("VxPersKomm_PersId"), {PersKommPersId});

    // The index serves the person's assignments and the catalogue's "not assigned yet" test.
    schema.AddTable(PersOrdMrkmlTable)
        .Column(key(PersOrdMrkmlId))
        .Column(key(PersOrdMrkmlPersId))
        .Column(key(PersOrdMrkmlOMId))
        .PrimaryKey({PersOrdMrkmlId})
        .ForeignKey(toPerson(PersOrdMrkmlTable, PersOrdMrkmlPersId, true))
        .Index(QStringLiteral("VxPersOrdMrkml_PersId"), {PersOrdMrkmlPersId, PersOrdMrkmlOMId});

    // One table for the ordinary accounts (type 1) and the accounts the account-based assets
    // are booked on; the type stays empty until the caller sets it.
    schema.AddTable(PersKtoTable)
        .Column(key(PersKtoId))
        .Column(key(PersKtoPersId))
        .Column(integer(PersKtoTypId))
        .Column(integer(PersKtoBLZ))
        .Column(text(PersKtoNr, 50))
        .Column({.name = PersKtoEroeffnung, .type = CDbType::Date()})
        .Column(flag(PersKtoFremd))
        .Column(text(PersKtoIBAN, 34))
        .Column(text(PersKtoBIC, 11))
        .Column({.name = PersKtoBmrkg, .type = CDbType::Memo()})
        .PrimaryKey({PersKtoId})
        .ForeignKey(toPerson(PersKtoTable, PersKtoPersId, false))
        .Index(QStringLiteral("VxPersKto_PersId"), {PersKtoPersId, PersKtoTypId});

    schema.AddTable(PersIdentTable)
        .Column(key(PersIdentId))
        .Column(key(PersIdentPersId))
        .Column(integer(PersIdentArt))
        .Column(text(PersIdentNr, 50))
        .Column(text(PersIdentAmt, 100))
        .Column(text(PersIdentOrt, 100))
        .Column({.name = PersIdentDatum, .type = CDbType::Date()})
        .Column({.name = PersIdentGueltig, .type = CDbType::Date()})
        .PrimaryKey({PersIdentId})
        .ForeignKey(toPerson(PersIdentTable, PersIdentPersId, true))
        .Index(QStringLiteral("VxPersIdent_PersId"), {PersIdentPersId});

    // Both persons of a relation are indexed with the role of the other side, so that each
    // half of the union that reads a person's relations (and its spouses or children) finds
    // its rows by index.
    schema.AddTable(PersBezTable)
        .Column(key(PersBezId))
        .Column(key(PersBezPersId1))
        .Column(key(PersBezPersId2))
        .Column(integer(PersBezTyp1))
        .Column(integer(PersBezTyp2))
        .PrimaryKey({PersBezId})
        .ForeignKey(toPerson(PersBezTable, PersBezPersId1, true))
        .ForeignKey(toPerson(PersBezTable, PersBezPersId2, true))
        .Index(QStringLiteral("VxPersBez_PersId1"), {PersBezPersId1, PersBezTyp2})
        .Index(QStringLiteral("VxPersBez_PersId2"), {PersBezPersId2, PersBezTyp1});

    // The subject index serves the duplicate check of filed correspondence.
    schema.AddTable(PersNotizTable)
        .Column(key(PersNotizId))
        .Column(key(PersNotizPersId))
        .Column(integer(PersNotizArt))
        .Column(text(PersNotizBetreff, 255))
        .Column({.name = PersNotizText, .type = CDbType::Memo()})
        .Column({.name = PersNotizDatum, .type = CDbType::DateTime()})
        .PrimaryKey({PersNotizId})
        .ForeignKey(toPerson(PersNotizTable, PersNotizPersId, false))
        .Index(QStringLiteral("VxPersNotiz_PersId"), {PersNotizPersId, PersNotizBetreff})
        .Index(QStringLiteral("VxPersNotiz_Datum"), {PersNotizPersId, PersNotizDatum});

    // A file reference (IstDatei 1, the full path) or the file's bytes (IstDatei 0, the file
    // name only); attachments go with their note.
    schema.AddTable(PersNotizAnhangTable)
        .Column(key(PersNotizAnhangId))
        .Column(key(PersNotizAnhangNotizId))
        .Column({.name = PersNotizAnhangIstDatei,
                 .type = CDbType::Integer(),
                 .notNull = true,
                 .defaultValue = 1})
        .Column(text(PersNotizAnhangPfad, 1000))
        .Column({.name = PersNotizAnhangDaten, .type = CDbType::Blob()})
        .PrimaryKey({PersNotizAnhangId})
        .ForeignKey({.name = QStringLiteral("FK_VxPersNotizAnhang_Notiz"),
                     .columns = {PersNotizAnhangNotizId},
                     .refTable = PersNotizTable,
                     .refColumns = {PersNotizId},
                     .onDelete = CDbFkRule::Cascade})
        .Index(QStringLiteral("VxPersNotizAnhang_NotizId"), {PersNotizAnhangNotizId});

    // Temporary copies of attachments in a working folder, per computer, for the sweeper.
    schema.AddTable(PersNotizAnhangTempTable)
        .Column(key(PersNotizAnhangTempId))
        .Column(text(PersNotizAnhangTempPfad, 1000))
        .Column(text(PersNotizAnhangTempComp, 255))
        .PrimaryKey({PersNotizAnhangTempId})
        .Index(QStringLiteral("VxPersNotizAnhangTemp_Comp"), {PersNotizAnhangTempComp});

    schema.AddTable(PersSonstTable)
        .Column(key(PersSonstId))
        .Column(key(PersSonstPersId))
        .Column(integer(PersSonstTypId))
        .Column({.name = PersSonstDaten, .type = CDbType::Memo()})
        .PrimaryKey({PersSonstId})
        .ForeignKey(toPerson(PersSonstTable, PersSonstPersId, true))
        .Index(QStringLiteral("VxPersSonst_PersId"), {PersSonstPersId});

    addNamedRows(schema, AdrTypTable, AdrTypId, AdrTypBez,
                 {{ParamSchema::AdrTypPrivat, "privat"}, {AdrTypGeschaeftlich, "geschäftlich"}});
    addNamedRows(schema, KommTypTable, KommTypId, KommTypBez,
                 {{ParamSchema::KommTypPrivat, "privat"}, {KommTypGeschaeftlich, "geschäftlich"}});
    addNamedRows(schema, PrioTable, PrioId, PrioBez,
                 {{PrioHoch, "hoch"}, {PrioNormal, "normal"}, {PrioNiedrig, "niedrig"}});
    addNamedRows(schema, LandTable, LandId, LandBez, countries());
    addNamedRows(schema, PersonTypTable, PersTypId, PersTypBez,
                 {{PersonTypPerson, "Privatperson"}, {PersonTypFirma, "Firma"}});
    addNamedRows(schema, AnredeTable, AnredeId, AnredeBez,
                 {{1, "Herr"}, {2, "Frau"}, {3, "Familie"}, {4, "Eheleute"}, {5, "Firma"}});
    addNamedRows(schema, TitelTable, TitelId, TitelBez,
                 {{1, "Dr."}, {2, "Prof."}, {3, "Prof. Dr."}, {4, "Dipl.-Ing."}});
    addNamedRows(schema, FamStandTable, FamStandId, FamStandBez,
                 {{1, "ledig"},
                  {2, "verheiratet"},
                  {3, "getrennt lebend"},
                  {4, "geschieden"},
                  {5, "verwitwet"},
                  {6, "eingetragene Lebenspartnerschaft"}});
    addNamedRows(schema, GueterstandTable, GueterstandId, GueterstandBez,
                 {{1, "Zugewinngemeinschaft"}, {2, "Gütertrennung"}, {3, "Gütergemeinschaft"}});
    addNamedRows(schema, QuelleTable, QuelleId, QuelleBez,
                 {{1, "Empfehlung"},
                  {2, "Eigene Akquise"},
                  {3, "Internet"},
                  {4, "Veranstaltung"},
                  {5, "Sonstige"}});
    addNamedRows(schema, NotizartTable, NotizartId, NotizartBez,
                 {{ParamSchema::NotizartSonstige, "Sonstiges"},
                  {ParamSchema::NotizartAnschreiben, "Anschreiben"},
                  {ParamSchema::NotizartEMail, "E-Mail"},
                  {4, "Telefonat"},
                  {5, "Termin"}});
    addNamedRows(schema, AusweisArtTable, AusweisArtId, AusweisArtBez,
                 {{ParamSchema::AusweisArtPerso, "Personalausweis"},
                  {2, "Reisepass"},
                  {3, "Führerschein"},
                  {4, "Aufenthaltstitel"}});
    addNamedRows(schema, BezTypTable, BezTypId, BezTypBez,
                 {{ParamSchema::BezTypEhepartner, "Ehepartner"},
                  {ParamSchema::BezTypKind, "Kind"},
                  {BezTypElternteil, "Elternteil"},
                  {4, "Lebenspartner"},
                  {5, "Geschwister"},
                  {6, "Geschäftsführer"},
                  {7, "Gesellschafter"},
                  {8, "Firma"},
                  {9, "Sonstige"}});

    AddObjectInfoSeedRows(schema,
                          {{AdrTypTable, QStringLiteral("Adressart")},
                           {KommTypTable, QStringLiteral("Kommunikationsart")},
                           {LandTable, QStringLiteral("Land")},
                           {PrioTable, QStringLiteral("Priorität")},
                           {PersonTypTable, QStringLiteral("Personentyp")},
                           {AnredeTable, QStringLiteral("Anrede")},
                           {TitelTable, QStringLiteral("Titel")},
                           {FamStandTable, QStringLiteral("Familienstand")},
                           {GueterstandTable, QStringLiteral("Güterstand")},
                           {QuelleTable, QStringLiteral("Quelle")},
                           {NotizartTable, QStringLiteral("Notizart")},
                           {AusweisArtTable, QStringLiteral("Ausweisart")},
                           {BezTypTable, QStringLiteral("Beziehungsart")},
                           {BankTable, QStringLiteral("Bank")},
                           {OrdMerkmaleTable, QStringLiteral("Ordnungsmerkmal")},
                           {SonstTypTable, QStringLiteral("Art sonstiger Daten")},
                           {PersKtoTable, QStringLiteral("Konto")},
                           {PersBezTable, QStringLiteral("Beziehung")},
                           {PersNotizTable, QStringLiteral("Notiz")},
                           {PersNotizAnhangTable, QStringLiteral("Anhang")},
                           {PersNotizAnhangTempTable, QStringLiteral("Temporäre Anhangskopie")}});
    // The person is archived with the rows that go with it (the cascading foreign keys above):
    // archiving records them too, and their table objects hide them with the person. Relations
    // stay out: they are read through a union of both sides, and the related person of an
    // archived person is hidden by the person table anyway.
    for (const auto &[table, description] : QList<QPair<QString, QString>>{
             {PersonTable, QStringLiteral("Person")},
             {PersAdrTable, QStringLiteral("Adresse")},
             {PersKommTable, QStringLiteral("Kommunikation")},
             {PersIdentTable, QStringLiteral("Ausweis")},
             {PersOrdMrkmlTable, QStringLiteral("Ordnungsmerkmal der Person")},
             {PersSonstTable, QStringLiteral("Sonstige Daten der Person")}})
        schema.AddSeedRow(CoreSchema::ObjectInfoTable,
                          {{CoreSchema::ObjectInfoName, table},
                           {CoreSchema::ObjectInfoDesc, description},
                           {CoreSchema::ObjectInfoFlags, ObjectInfoArchivable}});
    addPensionDatesView(schema, 2);
    return schema;
}

void RegisterPersonsDbSchema()
{
    RegisterDbSchema(PersonsDbSchema());
}
