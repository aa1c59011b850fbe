// The exchange-rate import from the fund platform: 1,000 and 10,000 "Waehrung" records fetched
// from an HTTPS stub in the process and stored as new dated rates of 40 currencies. Goals per
// database: 10,000 records take at most 12 times as long as 1,000 (nothing grows with the
// rates already stored), and the import of 10,000 at most 2 times the same look-ups and writes
// run raw: per record the platform currency's ISO code, the currency of the code and the rate
// of that day read by prepared SELECTs, a key drawn from the counter in a transaction of its
// own and the rate inserted in its own commit, as the import commits every rate on its own.
// Prints the times and the statements of one record. SQLite always; MariaDB too when
// VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_rate_import
#include "../tests/common/MiniHttpServer.h"
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxSstNFWhrgMgr.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslKey>

namespace {

using Bench::check;
using Bench::out;

constexpr int Currencies = 40;
constexpr double GrowthLimit = 12.0;
constexpr double RawLimit = 2.0;
const QDate FirstDay(2020, 1, 1);

QString currencyCode(int i)
{
    return QStringLiteral("W%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Records for 40 currencies, day after day.
QByteArray answerOf(int records)
{
    QByteArray xml = "<Daten><XML>";
    for (int i = 0; i < records; ++i) {
        const QDate day = FirstDay.addDays(i / Currencies);
        xml += "<Waehrung><W_WaehrungID>" + QByteArray::number(100 + i % Currencies) +
               "</W_WaehrungID><W_Datum>" + day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() +
               "</W_Datum><W_Kurs>1." + QByteArray::number(1000 + i % 9000) +
               "</W_Kurs></Waehrung>";
    }
    return xml + "</XML></Daten>";
}

void fillCurrencies(QSqlDatabase db)
{
    QSqlQuery q(db);
    QStringList platform;
    QStringList currencies;
    for (int i = 0; i < Currencies; ++i) {
        platform << QStringLiteral("('%1', '%2')").arg(100 + i).arg(currencyCode(i));
        currencies << QStringLiteral("(%1, '%2')").arg(10 + i).arg(currencyCode(i));
    }
    check(q.exec(QStringLiteral("INSERT INTO VxNFWaehrungen (VxNFWhrgId, VxNFWhrgISO) VALUES ") +
                 platform.join(u',')),
          q);
    check(q.exec(QStringLiteral("INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel) VALUES ") +
                 currencies.join(u',')),
          q);
}

void clearRates(QSqlDatabase db)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("DELETE FROM VxWhrgKurs")), q);
    check(q.exec(QStringLiteral("DELETE FROM BsNumberInc WHERE BsNumberIncName = 'VxWhrgKurs'")),
          q);
}

// The import's look-ups and writes by hand, for the records of `records`.
void rawImport(QSqlDatabase db, int records)
{
    QSqlQuery iso(db);
    check(
        iso.prepare(QStringLiteral("SELECT VxNFWhrgISO FROM VxNFWaehrungen WHERE VxNFWhrgId = ?")),
        iso);
    QSqlQuery currency(db);
    check(currency.prepare(QStringLiteral("SELECT VxWhrgId FROM VxWhrg WHERE VxWhrgKuerzel = ? "
                                          "ORDER BY VxWhrgId")),
          currency);
    QSqlQuery rate(db);
    check(rate.prepare(QStringLiteral("SELECT VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
                                      "VxWhrgKursInIndex FROM VxWhrgKurs WHERE "
                                      "VxWhrgKursWhrgId = ? AND VxWhrgKursDatum = ?")),
          rate);
    QSqlQuery counterUp(db);
    check(counterUp.prepare(QStringLiteral("UPDATE BsNumberInc SET BsNumberIncValue = "
                                           "BsNumberIncValue + 1 WHERE BsNumberIncName = ? AND "
                                           "BsNumberIncSys = 0")),
          counterUp);
    QSqlQuery counter(db);
    check(counter.prepare(QStringLiteral("SELECT BsNumberIncValue FROM BsNumberInc WHERE "
                                         "BsNumberIncName = ? AND BsNumberIncSys = 0")),
          counter);
    QSqlQuery insert(db);
    check(insert.prepare(QStringLiteral("INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, "
                                        "VxWhrgKursDatum, VxWhrgKursInIndex) VALUES (?, ?, ?, ?)")),
          insert);
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                                "BsNumberIncValue) VALUES ('VxWhrgKurs', 0, 0)")),
          q);
    const QString name = QStringLiteral("VxWhrgKurs");
    for (int i = 0; i < records; ++i) {
        iso.bindValue(0, QString::number(100 + i % Currencies));
        check(iso.exec() && iso.next(), iso);
        currency.bindValue(0, iso.value(0).toString());
        check(currency.exec() && currency.next(), currency);
        const int currencyId = currency.value(0).toInt();
        const QDate day = FirstDay.addDays(i / Currencies);
        rate.bindValue(0, currencyId);
        rate.bindValue(1, day);
        check(rate.exec(), rate);
        while (rate.next()) {
        }
        db.transaction();
        counterUp.bindValue(0, name);
        check(counterUp.exec(), counterUp);
        counter.bindValue(0, name);
        check(counter.exec() && counter.next(), counter);
        const int id = counter.value(0).toInt();
        db.commit();
        insert.bindValue(0, id);
        insert.bindValue(1, currencyId);
        insert.bindValue(2, day);
        insert.bindValue(3, 1.1);
        check(insert.exec(), insert);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);

    // The stub with the certificate of the HTTP client tests; the settings point at it.
    const QString certDir = QStringLiteral(VX_TEST_HTTP_DATA);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QFile keyFile(certDir + QStringLiteral("/server.key"));
    const QList<QSslCertificate> chain =
        QSslCertificate::fromPath(certDir + QStringLiteral("/server.crt"));
    if (chain.size() != 1 || !keyFile.open(QIODevice::ReadOnly)) {
        out() << "test certificate missing in " << certDir << Qt::endl;
        return 1;
    }
    tls.setLocalCertificate(chain.first());
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    QByteArray answer;
    MiniHttpServer stub(
        [&answer](const QByteArray &) {
            return MiniHttpServer::Answer(MiniHttpServer::response(200, "OK", answer));
        },
        tls);
    QTemporaryDir settingsDir;
    qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", settingsDir.filePath(QStringLiteral("none")).toLocal8Bit());
    QDir(settingsDir.path()).mkpath(QStringLiteral("Halvenwerk"));
    Bench::writeLines(settingsDir.filePath(QStringLiteral("Halvenwerk/registry.ini")),
                      {QStringLiteral("[Software/Halvenwerk/Quorvel/Netfonds]"),
                       QStringLiteral("Host=127.0.0.1:%1").arg(stub.serverPort()),
                       QStringLiteral("CaCertificates=") + certDir + QStringLiteral("/ca.crt")});

    // The integration module's documents refer to persons, so the persons' tables come first.
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), IntegrationDbSchema()};
    return Bench::forEachAppDatabase(schemas, [&answer](const QString &label, bool mariaDb) {
        QSqlDatabase db = GetAppManager()->Connection()->Database();
        fillCurrencies(db);
        bool ok = true;
        const auto import = [&](int records) {
            answer = answerOf(records);
            return [&, records] {
                clearRates(db);
                VxSstNFWhrgMgr manager;
                manager.SetMessageSink([](const QString &m) {
                    out() << "import failed: " << m << Qt::endl;
                    std::exit(1);
                });
                ok = manager.ImportRates(QStringLiteral("bench"), QStringLiteral("pw")) && ok;
                QSqlQuery q(db);
                check(q.exec(QStringLiteral("SELECT COUNT(*) FROM VxWhrgKurs")) && q.next(), q);
                if (q.value(0).toInt() != records) {
                    out() << "stored " << q.value(0).toInt() << " of " << records << Qt::endl;
                    std::exit(1);
                }
            };
        };
        const int rounds = mariaDb ? 2 : 3;
        const qint64 smallNs = Bench::best(rounds, import(1000));
        const qint64 largeNs = Bench::best(rounds, import(10000));
        const qint64 rawNs = Bench::best(rounds, [&] {
            clearRates(db);
            rawImport(db, 10000);
        });
        out() << label << ": rate import from the stub\n"
              << "  1,000 records:            " << smallNs / 1e6 << " ms\n"
              << "  10,000 records:           " << largeNs / 1e6 << " ms\n"
              << "  10,000 raw:               " << rawNs / 1e6 << " ms\n"
              << "  raw statements per record: 3 SELECT, counter UPDATE + SELECT, INSERT"
              << Qt::endl;
        const QString suffix = mariaDb ? QStringLiteral("-mariadb") : QStringLiteral("-sqlite");
        Bench::ratioGoal(QStringLiteral("growth") + suffix, largeNs, smallNs, GrowthLimit);
        Bench::ratioGoal(QStringLiteral("import-vs-raw") + suffix, largeNs, rawNs, RawLimit);
        if (!ok)
            std::exit(1);
    });
}
