/*
 * Builds and registers two schemas. The queries module has three tables (groups, data bases,
 * queries), with a seeded root group and object-info rows. The data-bases module has two SQL views
 * over the persons tables and seeds one row per view into the queries module's view table. Each
 * seeded row carries an XML text that pairs the view's looked-up text columns with their lookup
 * table and text column. The persons view gets one SELECT per dialect because its year-of-birth
 * expression differs. The contacts view has a single SELECT.
 */
#include "queries/QueriesSchema.h"

#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

#include <functional>

using namespace QueriesSchema;
using namespace SchemaColumns;

CDbSchema QueriesDbSchema()
{
    CDbSchema schema(Module, 1);

    // A group below its parent group (none or 0 for a top-level group). Sub-groups go with
    // their group through the group table's delete (VxAbfrageGrp), not through the schema:
    // top-level groups carry 0 as parent as well as NULL.
    schema.AddTable(GruppeTable)
        .Column(key(GrpId))
        .Column(text(GrpName, 100))
        .Column(integer(GrpGrpId))
        .Column(flag(GrpIstStamm))
        .Column(flag(GrpBenutzer))
        .PrimaryKey({GrpId})
        .Index(QStringLiteral("IX_VxAbfrageGruppe_GrpId"), {GrpGrpId});

    // The data bases: rows and views of the installation, read only by the program.
    schema.AddTable(ViewTable)
        .Column(key(ViewId))
        .Column(text(ViewName, IdentifierSize))
        .Column(text(ViewBez, 100))
        .Column(text(ViewAttrUId, IdentifierSize))
        .Column(text(ViewAttrPId, IdentifierSize))
        .Column({.name = ViewLkpObj, .type = CDbType::Memo()})
        .PrimaryKey({ViewId});

    // A query goes with its group, in the statement that deletes the group. Its data base is
    // a plain reference: a query whose data-base row is missing shows no view.
    schema.AddTable(AbfrageTable)
        .Column(key(AbfrageId))
        .Column(key(AbfrageGrpId))
        .Column(text(AbfrageName, 100))
        .Column(integer(AbfrageViewId))
        .Column({.name = AbfrageDaten, .type = CDbType::Memo()})
        .Column(flag(AbfrageBenutzer))
        .Column(flag(AbfrageEingebettet))
        .Column(text(AbfrageAttrPrimaer, IdentifierSize))
        .PrimaryKey({AbfrageId})
        .ForeignKey({.name = QStringLiteral("FK_VxAbfrage_Gruppe"),
                     .columns = {AbfrageGrpId},
                     .refTable = GruppeTable,
                     .refColumns = {GrpId},
                     .onDelete = CDbFkRule::Cascade});

    // The root group has no GrpGrpId, so by the rule above it is a top-level group; both
    // GrpIstStamm and GrpBenutzer are set to 1.
    schema.AddSeedRow(
        GruppeTable,
        {{GrpId, RootGroupId}, {GrpName, RootGroupName}, {GrpIstStamm, 1}, {GrpBenutzer, 1}});
    // Pairs each of the three tables with a German label.
    AddObjectInfoSeedRows(schema, {{GruppeTable, QStringLiteral("Abfragegruppe")},
                                   {AbfrageTable, QStringLiteral("Abfrage")},
                                   {ViewTable, QStringLiteral("Datenbasis")}});
    return schema;
}

namespace {

// A value lookup of a text column: its values are picked from the texts of a lookup table.
QString textLookup(const QString &column, const QString &table, const QString &textColumn)
{
    // %3 appears twice, so the text column fills both DESTFIELDID and DESTFIELDDESC. For example,
    // textLookup("Anrede", AnredeTable, AnredeBez) gives ATTRNAME Anrede, DESTOBJ the table name,
    // and AnredeBez in both field elements.
    return QStringLiteral("<SELECTABLE><ATTRNAME>%1</ATTRNAME><DESTOBJ>%2</DESTOBJ><DESTFIELDID>"
                          "%3</DESTFIELDID><DESTFIELDDESC>%3</DESTFIELDDESC></SELECTABLE>")
        .arg(column, table, textColumn);
}

QString selectables(const QStringList &lookups)
{
    // The entries are concatenated with no separator; an empty list gives a SELECTABLES element
    // with no children.
    return QStringLiteral("<SELECTABLES>") + lookups.join(QString()) +
           QStringLiteral("</SELECTABLES>");
}

// The persons with the texts of their lookups, their standard address and communication (the
// first of them, should there be several) and the year of birth in the dialect's words.
QString personsSelect(const QString &yearOfBirth)
{
    using namespace PersonsSchema;
    // The one standard row of a person's sub-table: the lowest key among the standard rows.
    const auto standardRow = [](const QString &table, const QString &alias, const QString &key,
                                const QString &personColumn, const QString &flag) {
        // The ON clause matches only the row whose key equals the smallest key among that person's
        // rows flagged 1. With standard addresses keyed 7 and 4, only row 4 joins. With no flagged
        // row, MIN is NULL, the alias's columns are NULL and the person still appears.
        return QStringLiteral("LEFT JOIN %1 %2 ON %2.%3 = (SELECT MIN(s.%3) FROM %1 s WHERE "
                              "s.%4 = p.%5 AND s.%6 = 1)")
            .arg(table, alias, key, personColumn, PersonId, flag);
    };
    const auto text = [](const QString &table, const QString &alias, const QString &key,
                         const QString &reference) {
        // LEFT JOIN keeps a person whose reference is NULL or unmatched, with a NULL text. The
        // reference comes already qualified: "a." plus the country column ties the country to the
        // standard address, so the country is NULL whenever that address is missing.
        return QStringLiteral("LEFT JOIN %1 %2 ON %2.%3 = %4").arg(table, alias, key, reference);
    };
    // Each chained arg call fills the lowest placeholders still open: nine values go to %1–%9,
    // nine to %10–%18 and six to %19–%24. These 24 values must keep the order of the 24 columns
    // declared in addPersonsView. yearOfBirth is a whole expression, so it has no "p." prefix.
    return QStringList{
        QStringLiteral("SELECT p.%1, p.%2, an.%3, ti.%4, p.%5, p.%6, p.%7, %8, p.%9, a.%10, a.%11, "
                       "a.%12, la.%13, k.%14, k.%15, k.%16, pt.%17, pr.%18, qu.%19, fs.%20, p.%21, "
                       "p.%22, p.%23, p.%24")
            .arg(PersonId, PersonKdNummer, AnredeBez, TitelBez, PersonName, PersonVorname,
                 PersonGebTag, yearOfBirth, PersonBeruf)
            .arg(PersAdrStrasse, PersAdrPLZ, PersAdrOrt, LandBez, PersKommTelefon, PersKommMobil,
                 PersKommEMail, PersTypBez, PrioBez)
            .arg(QuelleBez, FamStandBez, PersonMitarbId, PersonErsterKontakt, PersonLetzterKontakt,
                 PersonNotizen),
        QStringLiteral("FROM %1 p").arg(PersonTable),
        standardRow(PersAdrTable, QStringLiteral("a"), PersAdrId, PersAdrPersId, PersAdrStd),
        standardRow(PersKommTable, QStringLiteral("k"), PersKommId, PersKommPersId, PersKommStd),
        text(AnredeTable, QStringLiteral("an"), AnredeId, QStringLiteral("p.") + PersonAnredeId),
        text(TitelTable, QStringLiteral("ti"), TitelId, QStringLiteral("p.") + PersonTitelId),
        text(LandTable, QStringLiteral("la"), LandId, QStringLiteral("a.") + PersAdrLand),
        text(PersonTypTable, QStringLiteral("pt"), PersTypId, QStringLiteral("p.") + PersonTypId),
        text(PrioTable, QStringLiteral("pr"), PrioId, QStringLiteral("p.") + PersonPrioId),
        text(QuelleTable, QStringLiteral("qu"), QuelleId, QStringLiteral("p.") + PersonQuelleId),
        text(FamStandTable, QStringLiteral("fs"), FamStandId,
             QStringLiteral("p.") + PersonFamStandId),
    }
        .join(u' ');
}

void addPersonsView(CDbSchema &schema)
{
    using namespace PersonsSchema;
    // Gives YEAR(p.<birthday column>) for MySQL and MSSQL. SQLite has no YEAR function, so it gets
    // strftime with a CAST that turns its text result into the Integer Jahrgang column. '%Y' is
    // left alone by arg because Y is not a digit.
    const auto year = [](const char *function) {
        return QStringLiteral("%1(p.%2)").arg(QLatin1String(function), PersonGebTag);
    };
    schema.AddView(PersonenView)
        .Column(DataBasePersonColumn, CDbType::Integer())
        .Column(QStringLiteral("Kundennummer"), CDbType::Text(50))
        .Column(QStringLiteral("Anrede"), CDbType::Text(100))
        .Column(QStringLiteral("Titel"), CDbType::Text(100))
        .Column(QStringLiteral("Name"), CDbType::Text(100))
        .Column(QStringLiteral("Vorname"), CDbType::Text(100))
        .Column(QStringLiteral("Geburtsdatum"), CDbType::Date())
        .Column(QStringLiteral("Jahrgang"), CDbType::Integer())
        .Column(QStringLiteral("Beruf"), CDbType::Text(100))
        .Column(QStringLiteral("Strasse"), CDbType::Text(100))
        .Column(QStringLiteral("PLZ"), CDbType::Text(10))
        .Column(QStringLiteral("Ort"), CDbType::Text(100))
        .Column(QStringLiteral("Land"), CDbType::Text(100))
        .Column(QStringLiteral("Telefon"), CDbType::Text(50))
        .Column(QStringLiteral("Mobil"), CDbType::Text(50))
        .Column(QStringLiteral("EMail"), CDbType::Text(100))
        .Column(QStringLiteral("Personentyp"), CDbType::Text(100))
        .Column(QStringLiteral("Prioritaet"), CDbType::Text(100))
        .Column(QStringLiteral("Quelle"), CDbType::Text(100))
        .Column(QStringLiteral("Familienstand"), CDbType::Text(100))
        .Column(DataBaseUserColumn, CDbType::Integer())
        .Column(QStringLiteral("ErsterKontakt"), CDbType::Date())
        .Column(QStringLiteral("LetzterKontakt"), CDbType::Date())
        .Column(QStringLiteral("Notizen"), CDbType::Memo())
        .DependsOn({PersonTable, PersAdrTable, PersKommTable, AnredeTable, TitelTable, LandTable,
                    PersonTypTable, PrioTable, QuelleTable, FamStandTable})
        .Select(CDbDialect::SQLite,
                personsSelect(
                    QStringLiteral("CAST(strftime('%Y', p.%1) AS INTEGER)").arg(PersonGebTag)))
        .Select(CDbDialect::MySQL, personsSelect(year("YEAR")))
        .Select(CDbDialect::MSSQL, personsSelect(year("YEAR")));
}

// Every note of the contact history with its person.
void addContactsView(CDbSchema &schema)
{
    using namespace PersonsSchema;
    // INNER JOIN drops notes whose person row is missing. LEFT JOIN keeps notes with no or an
    // unknown note kind, giving them a NULL Notizart. %1 is used twice: as a selected column and
    // as the join key.
    schema.AddView(KontakteView)
        .Column(DataBasePersonColumn, CDbType::Integer())
        .Column(QStringLiteral("Name"), CDbType::Text(100))
        .Column(QStringLiteral("Vorname"), CDbType::Text(100))
        .Column(QStringLiteral("Kundennummer"), CDbType::Text(50))
        .Column(DataBaseUserColumn, CDbType::Integer())
        .Column(QStringLiteral("Datum"), CDbType::DateTime())
        .Column(QStringLiteral("Notizart"), CDbType::Text(100))
        .Column(QStringLiteral("Betreff"), CDbType::Text(255))
        .Column(QStringLiteral("Text"), CDbType::Memo())
        .DependsOn({PersNotizTable, PersonTable, NotizartTable})
        .Select(QStringLiteral("SELECT p.%1, p.%2, p.%3, p.%4, p.%5, n.%6, na.%7, n.%8, n.%9 "
                               "FROM %10 n INNER JOIN %11 p ON p.%1 = n.%12 LEFT JOIN %13 na ON "
                               "na.%14 = n.%15")
                    .arg(PersonId, PersonName, PersonVorname, PersonKdNummer, PersonMitarbId,
                         PersNotizDatum, NotizartBez, PersNotizBetreff, PersNotizText)
                    .arg(PersNotizTable, PersonTable, PersNotizPersId, NotizartTable, NotizartId,
                         PersNotizArt));
}

} // namespace

CDbSchema QueryDataBasesDbSchema()
{
    using namespace PersonsSchema;
    CDbSchema schema(DataBasesModule, 1);
    addPersonsView(schema);
    addContactsView(schema);
    // Rows an installation changed or replaced stay as they are.
    schema.AddSeedRow(
        ViewTable,
        {{ViewId, PersonenViewId},
         {ViewName, PersonenView},
         {ViewBez, QStringLiteral("Personen")},
         {ViewAttrUId, DataBaseUserColumn},
         {ViewAttrPId, DataBasePersonColumn},
         {ViewLkpObj,
          selectables({textLookup(QStringLiteral("Anrede"), AnredeTable, AnredeBez),
                       textLookup(QStringLiteral("Titel"), TitelTable, TitelBez),
                       textLookup(QStringLiteral("Land"), LandTable, LandBez),
                       textLookup(QStringLiteral("Personentyp"), PersonTypTable, PersTypBez),
                       textLookup(QStringLiteral("Prioritaet"), PrioTable, PrioBez),
                       textLookup(QStringLiteral("Quelle"), QuelleTable, QuelleBez),
                       textLookup(QStringLiteral("Familienstand"), FamStandTable, FamStandBez)})}});
    // Only Notizart is a looked-up text column here; the other text columns carry no lookup entry.
    schema.AddSeedRow(ViewTable,
                      {{ViewId, KontakteViewId},
                       {ViewName, KontakteView},
                       {ViewBez, QStringLiteral("Kontakthistorie")},
                       {ViewAttrUId, DataBaseUserColumn},
                       {ViewAttrPId, DataBasePersonColumn},
                       {ViewLkpObj, selectables({textLookup(QStringLiteral("Notizart"),
                                                            NotizartTable, NotizartBez)})}});
    return schema;
}

void RegisterQueriesDbSchema()
{
    // The second schema's seed rows go into the view table that the first schema defines.
    RegisterDbSchema(QueriesDbSchema());
    RegisterDbSchema(QueryDataBasesDbSchema());
}
