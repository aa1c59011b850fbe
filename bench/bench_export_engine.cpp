// The export-template engine over a table source: a CSV template of 10 columns over 2,000 and
// 20,000 records of one customer (goal: 20,000 take at most 12 times as long as 2,000), and
// an XML template with one repeated item of 10 values over 1,000 and 10,000 records (goal:
// 10,000 at most 12 times 1,000). Both hold only while a place to fill is found without a scan
// of the parameters and a record is reached without a walk from the first. SQLite always;
// MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxExportTmpl.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

namespace {

using Bench::check;
using Bench::out;

// The largest allowed ratio of the large run's time to the small run's; both pairs have ten times
// the records, so twelve leaves a margin of 1.2 over linear growth.
constexpr double GoalRatio = 12.0;
// Drives the text columns of the table, the template values, the CSV names and the XML <V>
// entries; every loop over columns runs 1..Columns, so all four stay the same length.
constexpr int Columns = 10;

// Builds one table with an id key, a customer integer and Columns text columns of width 40, plus
// an index on the customer column, so a source restricted to one customer can select its rows
// without reading the others.
CDbSchema benchSchema()
{
    using namespace SchemaColumns;
    CDbSchema schema(QStringLiteral("BenchExport"), 1);
    CDbTableDef &table = schema.AddTable(QStringLiteral("BenchExportRow"));
    table.Column(key(QStringLiteral("BenchExportRowId")))
        .Column(integer(QStringLiteral("BenchExportRowKunde")));
    for (int c = 1; c <= Columns; ++c)
        table.Column(text(QStringLiteral("BenchExportRowC%1").arg(c), 40));
    table.PrimaryKey({QStringLiteral("BenchExportRowId")})
        .Index(QStringLiteral("BenchExportRow_Kunde"), {QStringLiteral("BenchExportRowKunde")});
    return schema;
}

// Prepares, binds the values positionally in list order, then executes; the prepare and the exec
// each go through check with the query.
void exec(QSqlDatabase db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    check(q.prepare(sql), q);
    for (const QVariant &value : binds)
        q.addBindValue(value);
    check(q.exec(), q);
}

// Rows of customer `kunde`, ids from `firstId`.
void fillRows(QSqlDatabase db, int kunde, int firstId, int rows)
{
    // Writes all rows in one transaction, 1000 rows per INSERT; with rows = 2500 the batches cover
    // 0..999, 1000..1999 and 2000..2499.
    db.transaction();
    for (int start = 0; start < rows; start += 1000) {
        QStringList values;
        // std::min cuts the last batch short when rows is not a multiple of 1000.
        for (int i = start; i < std::min(rows, start + 1000); ++i) {
            // Ids are firstId + i, so the callers' ranges 1..2000, 10001..30000, 40001..41000 and
            // 50001..60000 never collide.
            QStringList row{QString::number(firstId + i), QString::number(kunde)};
            for (int c = 1; c <= Columns; ++c)
                row << QStringLiteral("'Wert %1-%2'").arg(i).arg(c);
            values << u'(' + row.join(u',') + u')';
        }
        exec(db, QStringLiteral("INSERT INTO BenchExportRow VALUES ") + values.join(u','));
    }
    db.commit();
}

// Template 1: CSV, template 2: XML; both over one table source restricted to the customer.
void fillTemplates(QSqlDatabase db)
{
    // Table source 1 reads BenchExportRow and is restricted by BenchExportRowKunde, the value
    // ExecuteTemplate is given as kunde.
    exec(db, QStringLiteral("INSERT INTO VxExportTmplSrc VALUES (1, 1, 'BenchExportRow', "
                            "'BenchExportRowKunde', NULL)"));
    QStringList names;
    QString values;
    // For each column c, value row c reads column C<c>, its CSV name is Spalte<c>, and its XML
    // entry is <V>W<c></V>.
    for (int c = 1; c <= Columns; ++c) {
        exec(db, QStringLiteral("INSERT INTO VxExportTmplVal VALUES (?, ?, 1, NULL)"),
             {c, QStringLiteral("BenchExportRowC%1").arg(c)});
        names << QStringLiteral("Spalte%1").arg(c);
        values += QStringLiteral("<V>W%1</V>").arg(c);
    }
    // The CSV template holds the ten names joined by ';'.
    exec(db, QStringLiteral("INSERT INTO VxExportTmpl VALUES (1, 3, ?)"), {names.join(u';')});
    // The XML template has item ZEILE under parent EXPORT, and ZEILE's VALUES holds the Columns
    // <V> entries built above.
    exec(db, QStringLiteral("INSERT INTO VxExportTmpl VALUES (2, 2, ?)"),
         {QStringLiteral("<T><ITEMS><I><PARENT/><NAME>EXPORT</NAME><VALUES/></I><I><PARENT>"
                         "EXPORT</PARENT><NAME>ZEILE</NAME><VALUES>%1</VALUES></I></ITEMS></T>")
              .arg(values)});
    // Parameter ids run on across both templates: 1–2 and 3–12 belong to template 1, 13–14 and
    // 15–24 to template 2.
    int param = 0;
    for (const QString &ident : {QStringLiteral("::0::master"), QStringLiteral("::1::master")})
        exec(db, QStringLiteral("INSERT INTO VxExportTmplParam VALUES (?, 1, ?, NULL, 1, 1)"),
             {++param, ident});
    // Each CSV name gets a parameter whose last value is its column number c.
    for (int c = 1; c <= Columns; ++c)
        exec(db, QStringLiteral("INSERT INTO VxExportTmplParam VALUES (?, 1, ?, NULL, 1, ?)"),
             {++param, names.at(c - 1), c});
    for (const QString &ident : {QStringLiteral("::0::ZEILE"), QStringLiteral("::1::ZEILE")})
        exec(db, QStringLiteral("INSERT INTO VxExportTmplParam VALUES (?, 2, ?, NULL, 1, 1)"),
             {++param, ident});
    // Each XML value ZEILE.W<c> gets a parameter whose last value is c, matching the CSV
    // parameters.
    for (int c = 1; c <= Columns; ++c)
        exec(db, QStringLiteral("INSERT INTO VxExportTmplParam VALUES (?, 2, ?, NULL, 1, ?)"),
             {++param, QStringLiteral("ZEILE.W%1").arg(c), c});
}

// Returns the best of three timings; every run opens the template afresh and runs it, and length
// is overwritten each time, so it holds the output size of the last run.
qint64 runTemplate(int templateId, int kunde, qsizetype &length)
{
    return Bench::best(3, [&] {
        VxExportTmpl tmpl;
        tmpl.OpenById(templateId);
        length = tmpl.ExecuteTemplate(kunde, QString(), false).size();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<CDbSchema> schemas{CoreDbSchema(),        ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(),  PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(),  AssetsDbSchema(),  SecuritiesDbSchema(),
                                   IntegrationDbSchema(), benchSchema()};
    RegisterExportTemplateTableClasses();
    return Bench::forEachAppDatabase(schemas, [](const QString &label, bool) {
        QSqlDatabase db = GetAppManager()->Connection()->Database();
        // Customers 1 and 2 feed the CSV pair (2,000 and 20,000 rows), customers 3 and 4 feed the
        // XML pair (1,000 and 10,000 rows).
        fillRows(db, 1, 1, 2000);
        fillRows(db, 2, 10001, 20000);
        fillRows(db, 3, 40001, 1000);
        fillRows(db, 4, 50001, 10000);
        fillTemplates(db);

        // The lowercased label makes the goal names distinct for each database.
        const QString db_ = label.toLower();
        qsizetype small = 0;
        qsizetype large = 0;
        // small and large are reused for the XML pair after the CSV line has been printed.
        const qint64 csvSmall = runTemplate(1, 1, small);
        const qint64 csvLarge = runTemplate(1, 2, large);
        out() << label << ": CSV 2,000 records " << csvSmall / 1000000 << " ms (" << small
              << " characters), 20,000 records " << csvLarge / 1000000 << " ms (" << large
              << " characters)" << Qt::endl;
        // Compares 20,000 against 2,000 records with GoalRatio; the printed times are divided by
        // 1,000,000 to give ms.
        Bench::ratioGoal(QStringLiteral("csv-20000-vs-2000-") + db_, csvLarge, csvSmall, GoalRatio);
        const qint64 xmlSmall = runTemplate(2, 3, small);
        const qint64 xmlLarge = runTemplate(2, 4, large);
        out() << label << ": XML 1,000 records " << xmlSmall / 1000000 << " ms (" << small
              << " characters), 10,000 records " << xmlLarge / 1000000 << " ms (" << large
              << " characters)" << Qt::endl;
        Bench::ratioGoal(QStringLiteral("xml-10000-vs-1000-") + db_, xmlLarge, xmlSmall, GoalRatio);
    });
}
