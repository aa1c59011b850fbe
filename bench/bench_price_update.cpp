// The web price update: one security type whose source page is served by an HTTP server in the
// process, run over 50 and over 500 securities marked for the update; each security fetches its
// page, parses it and writes today's price. Goal per database: the time per security at 500 is
// at most 1.2 times that at 50 (nothing grows with the number of securities or of prices
// already written). Prints both times. SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET
// names a running server.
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
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"

#include <QCoreApplication>

namespace {

using Bench::check;
using Bench::out;

constexpr double GrowthLimit = 1.2;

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
    QCoreApplication app(argc, argv);
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    const QByteArray page = pricePage();
    MiniHttpServer server([&page](const QByteArray &) {
        return MiniHttpServer::Answer(MiniHttpServer::response(200, "OK", page));
    });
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
    });
}
