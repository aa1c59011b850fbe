// The ten-year asset forecast over real kinds: persons with 100 and with 1,000 bank deposits,
// each with an opening balance and a savings plan of 120 monthly instalments to come (the 108
// of them inside the ten years are the asset's flows; everything grows with 3 % a year), and
// the forecast of each person computed anew. The time per asset must stay flat (goal: 1,000 at
// most 11 times 100).
//
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_asset_forecast [rounds]     (default 3)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "HouseholdSchemas.h"
#include "assets/AssetsModule.h"
#include "contracts/ContractsModule.h"
#include "evaluations/VxPersVermoegenPrognosen.h"

#include <QTemporaryDir>

namespace {

using Bench::check;
using Bench::out;

const QDate Today(2026, 12, 13);

using BenchUser = Bench::EmployeeUser;

void exec(QSqlQuery &q, const QString &sql)
{
    check(q.exec(sql), q);
}

// Runs the INSERT head with the value rows, a thousand rows per statement.
void insertRows(QSqlQuery &q, const QString &head, const QStringList &rows)
{
    for (qsizetype start = 0; start < rows.size(); start += 1000)
        exec(q, head + rows.mid(start, 1000).join(u','));
}

// Person 2 holds deposits 1..100, person 3 deposits 101..1100: an account each, a balance of
// 1,000 from 2024 and a savings plan of 100 a month from next month, due after 120 instalments.
void fillDeposits(QSqlDatabase db)
{
    QSqlQuery q(db);
    db.transaction();
    const QDate firstInstalment = QDate(Today.year(), Today.month(), 1).addMonths(1);
    QStringList accounts;
    QStringList deposits;
    QStringList transactions;
    for (int id = 1; id <= 1100; ++id) {
        const int person = id <= 100 ? 2 : 3;
        accounts << QStringLiteral("(%1, %2, 3, 0, '2018-01-01', 'K-%1')").arg(id).arg(person);
        deposits << QStringLiteral("(%1, %1, 100, 2, '%2', 1, 13000, 0, '%3')")
                        .arg(id)
                        .arg(firstInstalment.toString(Qt::ISODate),
                             firstInstalment.addMonths(119).toString(Qt::ISODate));
        transactions << QStringLiteral("(%1, %1, '2024-01-02', 2, 1000, 1000, 0, 0, 1)").arg(id);
    }
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                              "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) "
                              "VALUES "),
               accounts);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersBankanlage (VxPersBankAnlId, "
                              "VxPersBankAnlKtoId, VxPersBankAnlSparbetrag, "
                              "VxPersBankAnlSparIntervall, VxPersBankAnlSpardatum, "
                              "VxPersBankAnlSparTag, VxPersBankAnlZielsumme, "
                              "VxPersBankAnlGenUmsaetze, VxPersBankAnlFaellig) VALUES "),
               deposits);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, "
                              "VxPersBankAnlUmsatzAnlId, VxPersBankAnlUmsatzDatum, "
                              "VxPersBankAnlUmsatzBez, VxPersBankAnlUmsatzBetrag, "
                              "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzSpar, "
                              "VxPersBankAnlUmsatzZins, VxPersBankAnlUmsatzBenutzerDef) VALUES "),
               transactions);
    db.commit();
}

void runForecast(const QString &label, int rounds)
{
    VxPersVermPrognose forecast;
    qint64 times[2] = {0, 0};
    int counts[2] = {0, 0};
    const int persons[2] = {2, 3};
    for (int i = 0; i < 2; ++i) {
        forecast.SetPerson(persons[i]);
        times[i] = Bench::best(rounds, [&] { forecast.CalcAssetForecast(false); });
        counts[i] = forecast.RecordCount();
        if (counts[i] == 0) {
            out() << label << ": no forecast rows" << Qt::endl;
            std::exit(1);
        }
    }
    forecast.Last();
    out() << label << ": forecast, " << counts[0] << " assets " << times[0] / 1000 << " us ("
          << times[0] / counts[0] / 1000 << " us per asset), " << counts[1] << " assets "
          << times[1] / 1000 << " us (" << times[1] / counts[1] / 1000
          << " us per asset); last year of the last asset "
          << forecast.FieldByName(VxPersVermPrognose::AmountColumn(VxPersVermPrognose::Years))
                 .AsMoney()
                 .toString(2)
          << Qt::endl;
    Bench::ratioGoal(QStringLiteral("forecast-1000-vs-100-assets-") + label.toLower(), times[1],
                     times[0], 11.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDateTime(Today, QTime(8, 0)));
    const QList<CDbSchema> schemas = Bench::householdSchemas();
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterAssetsData();
        RegisterContractsData();
        QSqlDatabase db = GetAppManager()->Connection()->Database();
        QSqlQuery q(db);
        for (int person = 1; person <= 3; ++person)
            exec(q, QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (%1, "
                                   "'Person %1')")
                        .arg(person));
        exec(q, QStringLiteral("UPDATE VxParam SET VxParamWert = '3' WHERE VxParamName = "
                               "'PrmProgRateBA' AND VxParamMitarbId IS NULL"));
        fillDeposits(db);
        runForecast(label, rounds);
    });
}
