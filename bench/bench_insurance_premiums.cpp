// Premium cash flows of insurance contracts: 1,000 monthly contracts of one person (begin days
// spread over the month, a yearly increase).
//  - Group 13 (premiums) of every year of a 10-year and of a 40-year range: the time per
//    contract-year stays flat (40 years at most 4.4 times 10 years).
//  - The premium rows of 40 years of all contracts through the table (open and
//    FillPremiumCashFlows) against a raw SELECT of the same contracts whose rows the premium
//    functions compute and append to a cash-flow list directly: at most 3 times.
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_insurance_premiums [rounds]     (default 3)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKredit.h"
#include "contracts/InsuranceModule.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxInsurancePremiums.h"
#include "contracts/VxPersVersicherungen.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"

#include <QTemporaryDir>

namespace {

using Bench::check;
using Bench::out;

// The contracts of person 1, the divisor of the times per contract-year.
constexpr int Contracts = 1000;
// The first year of each range: 10 years run to 2034, 40 years to 2064.
constexpr int FirstYear = 2025;

using BenchUser = Bench::EmployeeUser;

// One person, one company, one capital-funded kind, and then the contracts in one transaction.
void fill(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const char *sql :
         {"INSERT INTO VxPerson (VxPersonId) VALUES (1)",
          "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (1, 'Alpha')",
          "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt) VALUES (1, "
          "'Kapitalleben', 1)"})
        check(q.exec(QString::fromUtf8(sql)), q);
    db.transaction();
    // Begins spread over months and days: month 1 + i % 12, day 1 + i % 31 % 28, so i = 30 begins
    // on 2015-07-03 and the day never passes 28; the premium is 50 + i % 100, from 50 to 149.
    for (int i = 1; i <= Contracts; ++i)
        check(q.exec(QStringLiteral(
                         "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
                         "VxPersVersGesId, VxPersVersArtId, VxPersVersWhrgId, VxPersVersBeginn, "
                         "VxPersVersBeitrag, VxPersVersBeitragDyn, VxPersVersBeitragIntervall, "
                         "VxPersVersFremdvertrag, VxPersVersRentenvertrag, "
                         "VxPersVersSteuerPausch) VALUES (%1, 1, 1, 1, 1, '%2', %3, 2, 2, 0, 0, "
                         "0)")
                         .arg(i)
                         .arg(QDate(2015, 1 + i % 12, 1 + i % 31 % 28).toString(Qt::ISODate))
                         .arg(50 + i % 100)),
              q);
    db.commit();
}

// GetLiquidityAmount of group 13 for every year of the range, on an opened table: the best of
// the rounds for each year, summed (one slow round on a busy machine does not count twice).
qint64 groupYears(VxPersVersicherung &table, int years, int rounds, Money &sum)
{
    // total adds up one best time per year; sum adds up the amount each year gave in its last
    // round.
    qint64 total = 0;
    sum = Money();
    for (int year = FirstYear; year < FirstYear + years; ++year) {
        Money amount;
        total += Bench::best(rounds, [&] {
            // Group 13 of the opened table for one year; each round computes the amount again and
            // overwrites it.
            amount = table.GetLiquidityAmount(year, VxPersVersicherung::PremiumGroup, false, false);
        });
        sum += amount;
    }
    return total;
}

// Opens the table for person 1, empties its cash-flow list and fills the premium rows of the range
// into it, with the list's total as the result of the last round.
qint64 tableFlows(int years, int rounds, Money &total)
{
    VxPersVersicherung table;
    return Bench::best(rounds, [&] {
        table.OpenForPerson(1, false);
        VxPersAssetsLQ *list = table.GetCashFlowList();
        // Emptied each round, so the total holds one round's rows and not all rounds' rows.
        list->Clear();
        // Both years count, so 40 years from 2025 run to 2064.
        table.FillPremiumCashFlows(FirstYear, FirstYear + years - 1, false, false,
                                   InsurancePremiums::PartWhole);
        total = list->Total();
    });
}

// The same contracts and range without the table: a forward-only SELECT of begin, premium and
// increase, and for each row the premium functions' flows appended to a list of its own.
qint64 rawFlows(QSqlDatabase db, int years, int rounds, Money &total)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    check(q.prepare(QStringLiteral(
              "SELECT VxPersVersBeginn, VxPersVersBeitrag, VxPersVersBeitragDyn FROM "
              "VxPersVersicherung WHERE VxPersVersPersId = ? OR VxPersVersPersIdBerechtigt = ?")),
          q);
    VxPersAssetsLQ list;
    return Bench::best(rounds, [&] {
        q.bindValue(0, 1);
        q.bindValue(1, 1);
        check(q.exec(), q);
        list.Clear();
        while (q.next()) {
            // Interval, months, kind and capital funding are set here for every row and not read
            // from the database; only begin, premium and increase come from the row.
            InsurancePremiums::Terms terms;
            terms.begin = q.value(0).toDate();
            // The money columns are read as text and turned into Money through a Variant.
            terms.premium = Var::toMoney(Variant(q.value(1).toString()));
            terms.premiumIncrease = Var::toMoney(Variant(q.value(2).toString()));
            terms.interval = InsurancePremiums::Interval::Periodic;
            terms.months = 1;
            terms.hasKind = true;
            terms.capitalFunded = true;
            for (const InsurancePremiums::Flow &flow : InsurancePremiums::PremiumFlows(
                     terms, FirstYear, FirstYear + years - 1, InsurancePremiums::PartWhole))
                list.AddPayment(flow.date, flow.amount);
        }
        // The list is cleared each round, so this is one round's total, compared with the table's
        // below.
        total = list.Total();
    });
}

// Fills the database; one table opened here serves both ranges of group 13.
void run(const QString &label, int rounds)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    fill(db);
    VxPersVersicherung table;
    table.OpenForPerson(1, false);
    Money sum10;
    Money sum40;
    const qint64 ten = groupYears(table, 10, rounds, sum10);
    const qint64 forty = groupYears(table, 40, rounds, sum40);
    // Per contract-year the time is divided by years times contracts: 10 years of 1,000 contracts
    // divide by 10,000.
    out() << label << ": group 13 of " << Contracts << " contracts, 10 years " << ten / 1000000
          << " ms (" << ten / (10 * Contracts) << " ns per contract-year), 40 years "
          << forty / 1000000 << " ms (" << forty / (40 * Contracts)
          << " ns per contract-year); sums " << sum10.toString(2) << " / " << sum40.toString(2)
          << Qt::endl;
    // Four times the years at most 4.4 times the time, that is at most 1.1 times per
    // contract-year.
    Bench::ratioGoal(QStringLiteral("group13-40-vs-10-years-") + label.toLower(), forty, ten, 4.4);

    Money tableTotal;
    Money rawTotal;
    const qint64 viaTable = tableFlows(40, rounds, tableTotal);
    const qint64 raw = rawFlows(db, 40, rounds, rawTotal);
    // Differing totals are only printed; the goal below is still checked.
    if (tableTotal != rawTotal)
        out() << label << ": totals differ: " << tableTotal.toString(2) << " / "
              << rawTotal.toString(2) << Qt::endl;
    out() << label << ": premium rows of 40 years, table " << viaTable / 1000000
          << " ms, raw SELECT with the premium functions " << raw / 1000000 << " ms; ratio "
          << QString::number(double(viaTable) / double(std::max<qint64>(raw, 1)), 'f', 2)
          << Qt::endl;
    // The table path, open included, at most 3 times the raw SELECT with the premium functions.
    Bench::ratioGoal(QStringLiteral("premium-flows-vs-raw-") + label.toLower(), viaTable, raw, 3.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument each timing takes the best of 3 rounds.
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDate(2025, 6, 1));
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  LoansDbSchema(),
                                   InsuranceDbSchema()};
    // Each database starts with the bench user and the table classes registered, then runs the
    // timings; the program's result is what forEachAppDatabase returns.
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterLoanTableClasses();
        RegisterInsuranceTableClasses();
        run(label, rounds);
    });
}
