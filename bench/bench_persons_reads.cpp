// Typed parameter reads and conversions into the index currency against the same SELECTs
// prepared once and run raw: 10,000 reads of parameters for the logged-in user, and 10,000
// conversions at random dates over 20,000 rates of one currency. Prints both times, their ratio
// (goal: at most 3) and the plan of the rate query. For comparison it also times a parameter
// read through a new table object per call. SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET
// names a running server (user and password from VX_TEST_MYSQL_USER / VX_TEST_MYSQL_PASSWORD).
//
//   bench_persons_reads [calls]     (default 10000)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "persons/CurrencySchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/VxParam.h"
#include "persons/VxPreparedRead.h"
#include "persons/VxWaehrungen.h"

#include <QRandomGenerator>
#include <QSqlRecord>

#include <limits>

namespace {

using Bench::check;
using Bench::out;

// Each of the 20,000 rates gets its own day, counting from FirstRateDay. So the last rate falls on
// day 19,999 and every later date has no rate on or after it.
constexpr int RateCount = 20000;
constexpr double GoalRatio = 3.0;
const QDate FirstRateDay(1970, 1, 1);

using BenchUser = Bench::EmployeeUser;

// One rate a day from 1970 on for the US dollar (key 2), the index currency the euro.
void fillRates(QSqlDatabase db)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxWhrg VALUES (2, 'USD', '$', 'US-Dollar', 1)")), q);
    db.transaction();
    // Splits the rows into multi-row INSERTs of 1000 each; the last batch is start 19000 up to
    // min(20000, 20000). The rate cycles every 400 days from 0.8 to 1.199, and row keys run from 1
    // to 20000.
    for (int start = 0; start < RateCount; start += 1000) {
        QStringList values;
        for (int i = start; i < std::min(RateCount, start + 1000); ++i)
            values << QStringLiteral("(%1, 2, '%2', %3)")
                          .arg(i + 1)
                          .arg(FirstRateDay.addDays(i).toString(Qt::ISODate))
                          .arg(0.8 + (i % 400) / 1000.0);
        // Batching by the thousand keeps each statement to 1000 value tuples, and the surrounding
        // transaction commits all 20 batches at once.
        check(q.exec(QStringLiteral("INSERT INTO VxWhrgKurs VALUES ") + values.join(u',')), q);
    }
    db.commit();
    // An own row of the user for some parameters, as users have them.
    check(q.exec(QStringLiteral("INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, "
                                "VxParamWert, VxParamMitarbId) VALUES "
                                "(1001, 'PrmWVLDays', 0, '3', 7), "
                                "(1002, 'PrmProgRateWP', 6, '4,5', 7)")),
          q);
}

void run(const QString &label, int calls)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    // Lists the names per type; the typed loop picks GetParamInt, GetParamBool or GetParamFloat by
    // which list holds the name, and anything not in the first two goes to the float getter.
    const QStringList intNames{"PrmWVLDays", "PrmWVAusweisDays", "PrmWVLVertragDays"};
    const QStringList boolNames{"PrmGebTagIstWVL", "PrmDokInDB", "PrmEStPartner"};
    const QStringList floatNames{"PrmProgRateWP", "PrmVersPauschGrenze"};
    QStringList names = intNames + boolNames + floatNames;
    QList<QString> sequence;
    QList<QDate> dates;
    // The fixed seed makes every run and every database draw the same names and dates, so timings
    // stay comparable.
    QRandomGenerator random(4711);
    for (int i = 0; i < calls; ++i) {
        sequence << names.at(int(random.bounded(names.size())));
        // bounded(RateCount + 30) yields day offsets 0 to 20029, so roughly the last 30 of 20030
        // possible days lie past the final rate row.
        dates << FirstRateDay.addDays(random.bounded(RateCount + 30));
    }

    // --- parameters ---
    qint64 checksum = 0;
    // Every result is added to checksum, which is printed later, so the reads have a visible
    // effect.
    const auto typed = [&] {
        for (const QString &name : sequence) {
            if (intNames.contains(name))
                checksum += GetParamInt(name);
            else if (boolNames.contains(name))
                checksum += GetParamBool(name) ? 1 : 0;
            else
                checksum += qint64(GetParamFloat(name));
        }
    };
    QSqlQuery raw(db);
    raw.setForwardOnly(true);
    // The OR with IS NULL can return two rows per name: the user's own row and the general one.
    // For PrmWVLDays and PrmProgRateWP, user 7 has own rows from fillRates.
    check(raw.prepare(QStringLiteral("SELECT VxParamName, VxParamMitarbId, VxParamWert FROM "
                                     "VxParam WHERE VxParamName = ? AND (VxParamMitarbId = ? OR "
                                     "VxParamMitarbId IS NULL)")),
          raw);
    const auto rawParams = [&] {
        for (const QString &name : sequence) {
            raw.bindValue(0, name);
            // 7 is the user key of the own parameter rows inserted by fillRates.
            raw.bindValue(1, 7);
            check(raw.exec(), raw);
            while (raw.next())
                checksum += raw.value(2).toString().size();
            // finish releases the active result so the same prepared statement can be bound and
            // executed again on the next name.
            raw.finish();
        }
    };
    // The untimed first pass keeps preparation cost out of the measured best of three.
    typed(); // first use prepares
    const qint64 typedNs = Bench::best(3, typed);
    const qint64 rawParamNs = Bench::best(3, rawParams);
    // The table-object path runs on a tenth of the calls, at least one, and only once; 10000 calls
    // give 1000 reads.
    const int tableCalls = std::max(1, calls / 10);
    const qint64 tableNs = Bench::best(1, [&] {
        for (int i = 0; i < tableCalls; ++i) {
            VxParam param;
            // A fresh VxParam is built for every read; this per-call construction cost is what the
            // comparison shows.
            checksum += param.ReadValue(sequence.at(i), 7).toString().size();
        }
    });

    // --- conversions ---
    VxWhrg usd;
    usd.Reopen();
    // Positions on the USD row with key 2 that fillRates inserted.
    usd.Locate(CurrencySchema::WhrgKuerzel, QStringLiteral("USD"));
    Money total;
    const auto convert = [&] {
        for (const QDate &date : dates)
            total += usd.ToIndexCurrency(date, Money::fromInt(100));
    };
    convert();
    // Takes the statement text registered under VxWhrg.GetRateAt, so the raw loop runs exactly the
    // SQL the conversions use.
    const QString rateSql = VxPreparedRead::PreparedSql(QStringLiteral("VxWhrg.GetRateAt"));
    QSqlQuery rawRate(db);
    rawRate.setForwardOnly(true);
    check(rawRate.prepare(rateSql), rawRate);
    double rawTotal = 0;
    const auto rawConvert = [&] {
        for (const QDate &date : dates) {
            rawRate.bindValue(0, 2);
            rawRate.bindValue(1, 2);
            rawRate.bindValue(2, date);
            check(rawRate.exec(), rawRate);
            // Dates with no matching row add nothing to rawTotal, and column 3 of the row is used
            // as the rate.
            if (rawRate.next())
                rawTotal += 100.0 * rawRate.value(3).toDouble();
            rawRate.finish();
        }
    };
    const qint64 convertNs = Bench::best(3, convert);
    const qint64 rawConvertNs = Bench::best(3, rawConvert);

    QSqlQuery plan(db);
    QString planText;
    // The dialect is chosen by label alone: only the label SQLite gets EXPLAIN QUERY PLAN, and
    // every other label gets plain EXPLAIN.
    const QString explain = label == QStringLiteral("SQLite")
                                ? QStringLiteral("EXPLAIN QUERY PLAN ")
                                : QStringLiteral("EXPLAIN ");
    check(plan.prepare(explain + rateSql), plan);
    plan.bindValue(0, 2);
    plan.bindValue(1, 2);
    // The plan uses one fixed sample date, since the binding is needed before EXPLAIN can run.
    plan.bindValue(2, QDate(2000, 1, 1));
    check(plan.exec(), plan);
    while (plan.next()) {
        QStringList columns;
        // Each plan row is printed as name=value pairs because the column sets differ between the
        // two databases.
        for (int i = 0; i < plan.record().count(); ++i)
            columns << plan.record().fieldName(i) + u'=' + plan.value(i).toString();
        planText += QStringLiteral("    ") + columns.join(QStringLiteral(", ")) + u'\n';
    }

    // Above 1 means the typed path is slower; for example 30 ms typed against 12 ms raw gives 2.5.
    const double paramRatio = double(typedNs) / double(rawParamNs);
    const double rateRatio = double(convertNs) / double(rawConvertNs);
    out() << label << ": " << calls << " calls, " << RateCount << " rates (checksum " << checksum
          << ", " << total.toString(2) << " / " << QString::number(rawTotal, 'f', 2) << ")\n"
          << "  typed parameter reads:               " << typedNs / 1e6 << " ms\n"
          << "  the same SELECT prepared once, raw:  " << rawParamNs / 1e6 << " ms\n"
          << "  ratio typed reads / raw:             " << paramRatio << "\n"
          << "  a table object per read (" << tableCalls << " reads):   " << tableNs / 1e6
          << " ms, ratio per read " << (double(tableNs) / tableCalls) / (double(rawParamNs) / calls)
          << "\n"
          << "  ToIndexCurrency:                     " << convertNs / 1e6 << " ms\n"
          << "  the rate SELECT prepared once, raw:  " << rawConvertNs / 1e6 << " ms\n"
          << "  ratio conversions / raw:             " << rateRatio << "\n"
          << "  rate query: " << rateSql.simplified() << "\n"
          << "  plan:\n"
          << planText << Qt::flush;
    Bench::goal(label + QStringLiteral("_param_reads"), paramRatio, QStringLiteral("times"),
                GoalRatio);
    Bench::goal(label + QStringLiteral("_to_index_currency"), rateRatio, QStringLiteral("times"),
                GoalRatio);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument converts to 0 and is raised to 1.
    const int calls = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    return Bench::forEachAppDatabase(ParamDbSchema(), [calls](const QString &label, bool) {
        // The currency and master tables join the parameters on a second connect.
        RegisterDbSchema(CurrencyDbSchema());
        RegisterDbSchema(MasterDataDbSchema());
        GetAppManager()->Connect(true, 0);
        // The user is set before the table classes are registered and the rows are filled, so
        // parameter reads resolve against this user.
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterParamTableClasses();
        RegisterCurrencyTableClasses();
        fillRates(GetAppManager()->Connection()->Database());
        run(label, calls);
    });
}
