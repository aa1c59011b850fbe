/*
 * Builds a test database in which saved queries can be run: Schema() declares the TstVorgang and
 * TstOrt tables and the typed view, QueryXml turns attribute and condition lists into the XML that
 * a query definition holds, and AddNameList stores one such definition as a VxAbfrage row.
 * QueryRunTestDatabase opens the database with the core, queries, caller's and run schemas, in
 * that order. It then registers the queries' table classes and sets an employee user. Last,
 * installRows fills it, so the tables from Schema() must already exist when installRows is called.
 */
#pragma once

// A database for running saved queries: the queries' tables, a table of cases TstVorgang
// (person, name, memo note, decimal amount, integer count, responsible user) and its view
// VxTstVorgangView with declared column types, listed as data base 3 "Vorgänge" with a value
// lookup of its column Ort over TstOrt (two description fields). Definitions are written with
// QueryXml.
//
//   QueryRunTestDatabase db(dbKind);
//   model.LoadXml(QueryXml({{1, "Name", {{0, "Name"}}}}, {{1, 0, 0, 1}}));

#include "QueriesTestDatabase.h"
#include "sql/CDbSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <initializer_list>

namespace QueryRunTest {

// Must match the view name and the VxAbfrageViewId 3 in the data base row that installRows
// inserts.
inline const QString View = QStringLiteral("VxTstVorgangView");
inline constexpr int ViewId = 3;

inline CDbSchema Schema()
{
    CDbSchema schema(QStringLiteral("TstAbfrageLauf"), 1);
    schema.AddTable(QStringLiteral("TstVorgang"))
        .Column({.name = QStringLiteral("VgId"), .type = CDbType::Integer(), .notNull = true})
        .Column({.name = QStringLiteral("VgPersId"), .type = CDbType::Integer()})
        .Column({.name = QStringLiteral("VgName"), .type = CDbType::Text(40)})
        .Column({.name = QStringLiteral("VgOrt"), .type = CDbType::Text(40)})
        .Column({.name = QStringLiteral("VgNotiz"), .type = CDbType::Memo()})
        .Column({.name = QStringLiteral("VgBetrag"), .type = CDbType::Decimal(15, 2)})
        .Column({.name = QStringLiteral("VgAnzahl"), .type = CDbType::Integer()})
        .Column({.name = QStringLiteral("VgBenutzer"), .type = CDbType::Integer()})
        .PrimaryKey({QStringLiteral("VgId")});
    schema.AddTable(QStringLiteral("TstOrt"))
        .Column({.name = QStringLiteral("OrtId"), .type = CDbType::Integer(), .notNull = true})
        .Column({.name = QStringLiteral("OrtName"), .type = CDbType::Text(40)})
        .Column({.name = QStringLiteral("OrtLand"), .type = CDbType::Text(40)})
        .PrimaryKey({QStringLiteral("OrtId")});
    // The seven declared columns follow the order of the SELECT's seven columns, so VgPersId
    // appears as PersonId and VgBenutzer as BenutzerId; VgId is not part of the view.
    schema.AddView(View)
        .Column(QStringLiteral("PersonId"), CDbType::Integer())
        .Column(QStringLiteral("Name"), CDbType::Text(40))
        .Column(QStringLiteral("Ort"), CDbType::Text(40))
        .Column(QStringLiteral("Notiz"), CDbType::Memo())
        .Column(QStringLiteral("Betrag"), CDbType::Decimal(15, 2))
        .Column(QStringLiteral("Anzahl"), CDbType::Integer())
        .Column(QStringLiteral("BenutzerId"), CDbType::Integer())
        .DependsOn({QStringLiteral("TstVorgang")})
        .Select(QStringLiteral("SELECT VgPersId, VgName, VgOrt, VgNotiz, VgBetrag, VgAnzahl, "
                               "VgBenutzer FROM TstVorgang"));
    return schema;
}

// One attribute item: statement item kind and value (a column's name, a literal, ...).
struct Item
{
    // Written as the ITEM's TYPE; value is HTML-escaped into VALUE and group goes to ITEMGRP.
    int kind;
    QString value;
    int group = 1;
};

// One attribute: onlyForSearch is written as NURSUCHE, sum as SUMMIEREN and description as
// BESCHREIBUNG, all defaulting to 0 or empty.
struct Attr
{
    int id;
    QString name;
    QList<Item> items;
    int onlyForSearch = 0;
    int sum = 0;
    QString description = QString();
};

// One condition item: item type (0 attribute, 1 bracket, 2 link), kind, value, select flag.
struct Cond
{
    int id;
    int itemType;
    int kind;
    int value;
    int select = 0;
};

// Each attribute's id fills both ID and SORTNR (both are %1). For example, QueryXml({{1, "Name",
// {{0, "Name"}}}}, {{1, 0, 0, 1}}) gives one ATTRIBUTE with ID 1 and SORTNR 1, one ITEM with ID 1,
// ITEMGRP 1, TYPE 0 and VALUE Name, and one CONDITION with ID 1, ITEMTYPE 0, TYPE 0, VALUE 1 and
// SELECT 0.
inline QString QueryXml(const QList<Attr> &attributes, const QList<Cond> &conditions)
{
    QString xml = QStringLiteral("<QUERY><ATTRIBUTES>");
    for (const Attr &a : attributes) {
        // Name and description are given in one multi-argument arg call, so a "%3" typed into a
        // name is not substituted again by a later arg.
        xml += QStringLiteral("<ATTRIBUTE><ID>%1</ID><NAME>%2</NAME><BESCHREIBUNG>%3"
                              "</BESCHREIBUNG><NURSUCHE>%4</NURSUCHE><SORTNR>%1</SORTNR>"
                              "<SUMMIEREN>%5</SUMMIEREN><ITEMS>")
                   .arg(a.id)
                   .arg(a.name.toHtmlEscaped(), a.description.toHtmlEscaped())
                   .arg(a.onlyForSearch)
                   .arg(a.sum);
        // Item IDs start again at 1 for each attribute.
        int n = 0;
        for (const Item &i : a.items)
            xml += QStringLiteral("<ITEM><ID>%1</ID><ITEMGRP>%2</ITEMGRP><TYPE>%3</TYPE>"
                                  "<VALUE>%4</VALUE></ITEM>")
                       .arg(++n)
                       .arg(i.group)
                       .arg(i.kind)
                       .arg(i.value.toHtmlEscaped());
        xml += QStringLiteral("</ITEMS></ATTRIBUTE>");
    }
    xml += QStringLiteral("</ATTRIBUTES><CONDITIONS>");
    // Condition fields are integers, so they are written without escaping.
    for (const Cond &c : conditions)
        xml += QStringLiteral("<CONDITION><ID>%1</ID><ITEMTYPE>%2</ITEMTYPE><TYPE>%3</TYPE>"
                              "<VALUE>%4</VALUE><SELECT>%5</SELECT></CONDITION>")
                   .arg(c.id)
                   .arg(c.itemType)
                   .arg(c.kind)
                   .arg(c.value)
                   .arg(c.select);
    return xml + QStringLiteral("</CONDITIONS></QUERY>");
}

// The query "Namensliste" (50) over the shipped data base "Personen": the persons' names. The
// error's text when it was not written.
inline QString AddNameList(const QSqlDatabase &db)
{
    QSqlQuery add(db);
    // The values are bound by position, so the eight values must follow the column order of
    // VxAbfrage.
    add.prepare(QStringLiteral("INSERT INTO VxAbfrage VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &v :
         QVariantList{50, 1, QStringLiteral("Namensliste"), QueriesSchema::PersonenViewId,
                      QueryXml({{1, QStringLiteral("Name"), {{0, "Name"}}}}, {}), 1, 0, QVariant()})
        add.addBindValue(v);
    // An empty string means the row was written.
    return add.exec() ? QString() : add.lastError().text();
}

} // namespace QueryRunTest

class QueryRunTestDatabase : public VxTestAppDatabase
{
public:
    explicit QueryRunTestDatabase(const QString &kind, const QList<CDbSchema> &more = {})
        : VxTestAppDatabase(kind, QList<CDbSchema>{CoreDbSchema(), QueriesDbSchema()} + more +
                                      QList<CDbSchema>{QueryRunTest::Schema()})
    {
        RegisterQueriesTableClasses();
        // A user employee flag of 1 makes the user an employee, as QueriesTestUser reports it.
        GetAppManager()->SetCurrentUser(std::make_unique<QueriesTestUser>(1));
        installRows(*this);
    }

    // The data bases of QueriesTestDatabase and 3 "Vorgänge" with the rows of TstVorgang and
    // TstOrt, in a database that has QueryRunTest::Schema().
    static void installRows(const VxTestAppDatabase &db)
    {
        // Creates TstKunde, VxTstAbfrageView and the data base rows 1 and 2 first; a failure there
        // ends the run through qFatal.
        QueriesTestDatabase::installDataBase(db);
        const QVariant null;
        // The names hold a quote, a backslash, SQL comment markers and LIKE wildcards. Because
        // they are bound, these characters reach the table unchanged. Row 4 has a null memo and a
        // null amount, and row 2 has a null user.
        const QList<QVariantList> rows{
            {1, 10, QStringLiteral("O'Brien"), QStringLiteral("Bonn"), QStringLiteral("Müller kam"),
             QStringLiteral("100.50"), 1, 4},
            {2, 10, QStringLiteral("Back\\slash"), QStringLiteral("Köln"), QStringLiteral("nichts"),
             QStringLiteral("20.00"), 2, null},
            {3, 11, QStringLiteral("a--b /*c*/"), QStringLiteral("Bonn"),
             QStringLiteral("Müller ging"), QStringLiteral("5.25"), 3, 5},
            {4, 12, QStringLiteral("100%_x"), QStringLiteral("Aachen"), null, null, 4, 4},
            {5, 12, QStringLiteral("100ab"), QStringLiteral("Köln"), QStringLiteral("x"),
             QStringLiteral("1.00"), 5, 5},
        };
        for (const QVariantList &row : rows) {
            // One prepared statement per row; qFatal ends the run at the first row that fails.
            QSqlQuery q(db.db());
            q.prepare(QStringLiteral("INSERT INTO TstVorgang VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const QVariant &v : row)
                q.addBindValue(v);
            if (!q.exec())
                qFatal("query run rows not installed");
        }
        // Data base 3's lookup shows two fields, OrtLand;OrtName, where data base 1 shows OrtName
        // alone.
        const bool ok = db.exec({
            QStringLiteral("INSERT INTO TstOrt VALUES (1, 'Köln', 'NRW')"),
            QStringLiteral("INSERT INTO TstOrt VALUES (2, 'Bonn', 'NRW')"),
            QStringLiteral("INSERT INTO TstOrt VALUES (3, 'Aachen', 'AC')"),
            QStringLiteral("INSERT INTO VxAbfrageView (VxAbfrageViewId, VxAbfrageViewName, "
                           "VxAbfrageViewBez, VxAbfrageViewAttrUId, VxAbfrageViewAttrPId, "
                           "VxAbfrageViewLkpObj) VALUES (3, 'VxTstVorgangView', 'Vorgänge', "
                           "'BenutzerId', 'PersonId', '<SELECTABLES><SELECTABLE><ATTRNAME>Ort"
                           "</ATTRNAME><DESTOBJ>TstOrt</DESTOBJ><DESTFIELDID>OrtName"
                           "</DESTFIELDID><DESTFIELDDESC>OrtLand;OrtName</DESTFIELDDESC>"
                           "</SELECTABLE></SELECTABLES>')"),
        });
        if (!ok)
            qFatal("query run data not installed");
    }
};
