// The web price update: one security type whose source page is served by an HTTP server in the
// process, run over 50 and over 500 securities marked for the update; each security fetches its
// page, parses it and writes today's price. Goal per database: the time per security at 500 is
// at most 1.2 times that at 50 (nothing grows with the number of securities or of prices
// already written). Prints both times. SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET
// names a running server.
//
// Listing a page's numbers: the value locator ("Werte suchen") opened on pages of a table with
// 1,000 and with 10,000 numeric cells (fetched from the same server, parsed, shown as a static
// copy and every number listed with its path). Goal: the time per cell at 10,000 is at most
// 1.3 times that at 1,000.
//
// Reading by path: the 10,000-cell page parsed and the value of each cell read by its path,
// against gumbo's bare parse of the same bytes (the tree freed, nothing read). Goal: at most 3
// times.
//
//   bench_price_update
#include "../tests/common/MiniHttpServer.h"
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxWertpapiere.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxKursUpdateDef.h"
#include "integration/VxSstBenutzer.h"
#include "integration/forms/TFrmVxKursUpdateAuswahl.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"

#include "HtmlDocument.h"
#include "table/CDbTable.h"

#include <QApplication>

#include <gumbo.h>

namespace {

using Bench::check;
using Bench::out;

constexpr double GrowthLimit = 1.2;
constexpr double ListingLimit = 1.3;
constexpr double PathReadLimit = 3.0;
constexpr int CellsPerRow = 10;

// A page of some size around the two prices, as price pages come.
QByteArray pricePage()
{
    QByteArray page = "<html><head><title>Kurs</title></head><body><div class=nav>";
    for (int i = 0; i < 40; ++i)
        page +=
            "<a href=\"/x" + QByteArray::number(i) + "\">Link " + QByteArray::number(i) + "</a> ";
    page += "</div><table><tr><td>Ausgabe</td><td>101,25</td></tr>"
            "<tr><td>R&uuml;cknahme</td><td>99,50</td></tr></table></body></html>";
    return page;
}

// A listing page: a heading, a navigation bar and a table of `cells` prices, ten a row, each
// row led by a name cell.
QByteArray listingPage(int cells)
{
    QByteArray page = "<html><head><title>Kursliste</title></head><body><h1>Kurse</h1>"
                      "<div class=nav><a href=\"/a\">Start</a> <a href=\"/b\">Fonds</a></div>"
                      "<table>";
    for (int row = 0; row < cells / CellsPerRow; ++row) {
        page += "<tr><td>Fonds " + QByteArray::number(row) + "</td>";
        for (int c = 0; c < CellsPerRow; ++c)
            page += "<td>" + QByteArray::number(row % 500 + 1) + ',' +
                    QByteArray::number(10 + c * 7) + "</td>";
        page += "</tr>";
    }
    return page + "</table></body></html>";
}

// The paths of the page's price cells: body > table (1) > tbody (0) > row > cell.
QStringList cellPaths(int cells)
{
    QStringList paths;
    for (int row = 0; row < cells / CellsPerRow; ++row)
        for (int c = 1; c <= CellsPerRow; ++c)
            paths << QStringLiteral(">2>0>%1>%2").arg(row).arg(c);
    return paths;
}

// The locator opened on the page: fetched, parsed, shown and its numbers listed.
qint64 listPage(const MiniHttpServer &server, int cells)
{
    TFrmVxKursUpdateAuswahl form;
    QElapsedTimer t;
    t.start();
    form.Init(server.url(QStringLiteral("/liste/%1").arg(cells)), false);
    const qint64 ns = t.nsecsElapsed();
    if (form.ValueList()->RecordCount() != cells) {
        out() << "listed " << form.ValueList()->RecordCount() << " of " << cells << " numbers"
              << Qt::endl;
        std::exit(1);
    }
    return ns;
}

void listingGoal(const MiniHttpServer &server)
{
    const int sizes[2] = {1000, 10000};
    qint64 times[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        times[i] = Bench::best(3, [&] { listPage(server, sizes[i]); });
    out() << "value locator on listing pages\n";
    for (int i = 0; i < 2; ++i)
        out() << "  " << sizes[i] << " cells: " << times[i] / 1e6 << " ms ("
              << times[i] / sizes[i] / 1e3 << " us per cell)\n";
    out().flush();
    Bench::ratioGoal(QStringLiteral("listing-per-cell-10000-vs-1000"), times[1] / sizes[1],
                     times[0] / sizes[0], ListingLimit);
}

void pathReadGoal()
{
    constexpr int cells = 10000;
    const QByteArray page = listingPage(cells);
    const QStringList paths = cellPaths(cells);
    int read = 0;
    const qint64 ours = Bench::best(5, [&] {
        const HtmlDocument document = HtmlDocument::Parse(page);
        read = 0;
        for (const QString &path : paths)
            read += VxSstBenutzerBase::ReadValueAtLocation(document, path).isNull() ? 0 : 1;
    });
    if (read != cells) {
        out() << "read " << read << " of " << cells << " cells" << Qt::endl;
        std::exit(1);
    }
    const qint64 gumbo = Bench::best(5, [&] {
        GumboOutput *output =
            gumbo_parse_with_options(&kGumboDefaultOptions, page.constData(), size_t(page.size()));
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    });
    out() << "page of " << page.size() / 1024 << " KiB with " << cells << " cells: parse and "
          << cells << " path reads " << ours / 1e6 << " ms, gumbo's parse " << gumbo / 1e6 << " ms"
          << Qt::endl;
    Bench::ratioGoal(QStringLiteral("parse-and-path-reads-vs-gumbo"), ours, gumbo, PathReadLimit);
}

void fillSecurities(QSqlDatabase db, int count)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("DELETE FROM VxWertpapierKurs")), q);
    check(q.exec(QStringLiteral("DELETE FROM VxWertpapier")), q);
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("(%1, 'WP %1', 'DE%1', 1, 1, 1)").arg(i);
    check(q.exec(QStringLiteral("INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPISIN, "
                                "VxWPArtId, VxWPWhrgId, VxWPKursupdate) VALUES ") +
                 rows.join(u',')),
          q);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    const QByteArray page = pricePage();
    const QByteArray smallList = listingPage(1000);
    const QByteArray largeList = listingPage(10000);
    MiniHttpServer server([&](const QByteArray &request) {
        const QByteArray &answer = request.contains("GET /liste/10000 ")  ? largeList
                                   : request.contains("GET /liste/1000 ") ? smallList
                                                                          : page;
        return MiniHttpServer::Answer(MiniHttpServer::response(200, "OK", answer));
    });
    pathReadGoal();
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  SecuritiesDbSchema(),
                                   IntegrationDbSchema()};
    RegisterParamTableClasses();
    RegisterCurrencyTableClasses();
    RegisterSecuritiesTableClasses();
    RegisterPriceSourceTableClasses();
    return Bench::forEachAppDatabase(schemas, [&server](const QString &label, bool mariaDb) {
        QSqlDatabase db = GetAppManager()->Connection()->Database();
        QSqlQuery q(db);
        check(q.exec(QStringLiteral("INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, "
                                    "VxKUDefURL, VxKUDefIstWhrg, VxKUDefWhrgWPWhrg) VALUES "
                                    "(1, 'Fonds', '%1', 0, 1)")
                         .arg(server.url(QStringLiteral("/kurs/{$ISIN}")))),
              q);
        check(q.exec(QStringLiteral(
                  "INSERT INTO VxKursUpdatePos (VxKUPosId, VxKUPosDefId, VxKUPosWertId, "
                  "VxKUPosHTML) VALUES (1, 1, 1, '>1>0>0>1'), (2, 1, 2, '>1>0>1>1')")),
              q);
        check(q.exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                                    "'PrmKUQAF' AND VxParamMitarbId IS NULL")),
              q);
        const auto run = [&db](int count) {
            return [&db, count] {
                fillSecurities(db, count);
                VxSstBenutzerWPKurs prices;
                prices.OnError = [](const QString &m) {
                    out() << "update failed: " << m << Qt::endl;
                    std::exit(1);
                };
                if (!prices.Run())
                    std::exit(1);
                QSqlQuery count_(db);
                check(count_.exec(QStringLiteral("SELECT COUNT(*) FROM VxWertpapierKurs")) &&
                          count_.next(),
                      count_);
                if (count_.value(0).toInt() != count) {
                    out() << "stored " << count_.value(0).toInt() << " of " << count << Qt::endl;
                    std::exit(1);
                }
            };
        };
        const int rounds = mariaDb ? 2 : 3;
        const qint64 smallNs = Bench::best(rounds, run(50));
        const qint64 largeNs = Bench::best(rounds, run(500));
        out() << label << ": price update from the local server\n"
              << "  50 securities:   " << smallNs / 1e6 << " ms (" << smallNs / 50 / 1e3
              << " us each)\n"
              << "  500 securities:  " << largeNs / 1e6 << " ms (" << largeNs / 500 / 1e3
              << " us each)" << Qt::endl;
        const QString suffix = mariaDb ? QStringLiteral("-mariadb") : QStringLiteral("-sqlite");
        Bench::ratioGoal(QStringLiteral("per-security") + suffix, largeNs / 500, smallNs / 50,
                         GrowthLimit);
        // The locator needs no database of its own: once is enough.
        if (!mariaDb)
            listingGoal(server);
    });
}
