// Other income and expenses of one person with 200 rows. The cash flows of every group over 10
// and over 40 years: the time per row and year must stay flat (goal: 40 years at most 4.4 times
// 10). The income-tax values of the 24 positions over 40 years through the table object,
// against one raw prepared SELECT of the person's rows per call evaluated by the same row
// functions (goal: at most 3 times). SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET
// names a running server.
//
//   bench_other_income [rounds]     (default 7)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/VxPersAssetsLQ.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/VxEASonstAmounts.h"
#include "contracts/VxPersEASonstige.h"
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

// Row count of the test person, used in fill and in the per-row-year figures.
constexpr int Rows = 200;
constexpr int FirstYear = 2025;
// The 24 income-tax positions; fill spreads the rows over them in turn, and both tax-value loops
// sum over them.
const QList<int> Positions{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 16, 17,
                           21, 23, 24, 25, 26, 35, 36, 37, 38, 39, 41, 43};

using BenchUser = Bench::EmployeeUser;

// Rows of every group 1 to 14, begins between 1995 and 2030, every third row with an end,
// every row on one of the 24 positions with a share of 10 to 100 %.
void fill(QSqlDatabase db)
{
    // The person is inserted before the transaction; only the 200 income rows share one commit.
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1)")), q);
    db.transaction();
    check(q.prepare(QStringLiteral(
              "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
              "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstVon, VxPersEASonstBis, "
              "VxPersEASonstBetrag, VxPersEASonstBetragAnz, VxPersEASonstVeraenderung, "
              "VxPersEASonstSteuerwirkung, VxPersEASonstEStPosId, VxPersEASonstWhrgId) "
              "VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)")),
          q);
    for (int i = 0; i < Rows; ++i) {
        // Begins cycle through 1995 to 2030 (i % 36). Days stay between 1 and 28, so every month
        // is valid; i = 37 gives 1996-02-10.
        const QDate from(1995 + i % 36, 1 + i % 12, 1 + i % 28);
        q.bindValue(0, i + 1);
        q.bindValue(1, 1 + i % 14);
        q.bindValue(2, QStringLiteral("Eintrag %1").arg(i));
        q.bindValue(3, from.toString(Qt::ISODate));
        // Every third row ends 5 to 24 years after its begin; the other rows get NULL, meaning
        // open-ended.
        q.bindValue(4, i % 3 == 0 ? QVariant(from.addYears(5 + i % 20).toString(Qt::ISODate))
                                  : QVariant());
        q.bindValue(5, 100 + i * 7.25);
        // Even rows are paid 12 times a year, odd rows once; the change runs 0 to 2 in steps of
        // 0.5, and the share runs 10 to 100.
        q.bindValue(6, i % 2 == 0 ? 12 : 1);
        q.bindValue(7, (i % 5) * 0.5);
        q.bindValue(8, 10 * (1 + i % 10));
        q.bindValue(9, Positions.at(i % Positions.size()));
        check(q.exec(), q);
    }
    db.commit();
}

// The list is cleared inside each timed call, so each round adds its flows to an empty list. The
// span is FirstYear to FirstYear + years - 1, e.g. 2025 to 2034 for 10 years.
qint64 cashFlows(VxPersEASonst &table, const QList<int> &groups, int years, int rounds)
{
    return Bench::best(rounds, [&] {
        table.GetCashFlowList()->Clear();
        table.AddCashFlows(FirstYear, FirstYear + years - 1, groups, false, true);
    });
}

// The yardstick: per call one prepared SELECT of the person's rows with their group's kind,
// each row evaluated by the row functions.
Money rawTaxValue(QSqlQuery &q, int positionId, int year)
{
    // The query is executed again on every call: 24 positions × 40 years = 960 SELECTs per round.
    q.bindValue(0, 1);
    check(q.exec(), q);
    EASonstAmounts::TaxValueSum sum(year);
    while (q.next()) {
        VxEASonstRow row;
        row.amount = Var::toMoney(q.value(0));
        row.paymentsPerYear = q.value(1).toInt();
        row.changeRate = q.value(2).toDouble();
        row.from = q.value(3).toDate();
        row.to = q.value(4).isNull() ? QDate() : q.value(4).toDate();
        row.taxPositionId = q.value(5).toInt();
        row.taxShare = Var::toMoney(q.value(6));
        row.groupKind = q.value(7).toInt();
        // Skips rows on other positions and rows whose share is not above zero.
        if (row.taxPositionId != positionId || !(row.taxShare > Money()))
            continue;
        // Skips rows not running in the year: begun after it, or ended before it. An invalid end
        // date means no end.
        if (row.from.year() > year || (row.to.isValid() && row.to.year() < year))
            continue;
        sum.Add(row.taxShare, EASonstAmounts::GetProRataParts(row, year), row.isExpense());
    }
    return sum.Total();
}

void run(const QString &label, int rounds)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    fill(db);
    VxPersEASonst table;
    table.OpenForPerson(1, false);
    QList<int> groups;
    for (int id = 1; id <= 14; ++id)
        groups << id;

    // Forty years is four times the work of ten, so the limit of 4.4 allows 10 % more time per
    // row-year.
    const qint64 ten = cashFlows(table, groups, 10, rounds);
    const qint64 forty = cashFlows(table, groups, 40, rounds);
    // Time per row-year, e.g. ten / (200 × 10) for the 10-year case.
    out() << label << ": cash flows of " << Rows << " rows: 10 years " << ten / 1000 << " us ("
          << ten / (Rows * 10) << " ns per row-year), 40 years " << forty / 1000 << " us ("
          << forty / (Rows * 40) << " ns per row-year)" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("cash-flows-40-vs-10-years-") + label.toLower(), forty, ten,
                     4.4);

    // Both sides sum every value they compute, so their totals can be compared and the work cannot
    // be skipped.
    Money checkTable;
    const qint64 tableNs = Bench::best(rounds, [&] {
        checkTable = Money();
        for (int year = FirstYear; year < FirstYear + 40; ++year)
            for (int position : Positions)
                checkTable += table.GetTaxValue(position, year);
    });
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Prepared once, outside the timed part; each rawTaxValue call only binds and executes.
    check(q.prepare(QStringLiteral(
              "SELECT e.VxPersEASonstBetrag, e.VxPersEASonstBetragAnz, "
              "e.VxPersEASonstVeraenderung, e.VxPersEASonstVon, e.VxPersEASonstBis, "
              "e.VxPersEASonstEStPosId, e.VxPersEASonstSteuerwirkung, g.VxEASonstGrpArt "
              "FROM VxPersEASonst e LEFT JOIN VxEASonstGruppe g ON g.VxEASonstGrpId = "
              "e.VxPersEASonstGrpId WHERE e.VxPersEASonstPersId = ?")),
          q);
    Money checkRaw;
    const qint64 rawNs = Bench::best(rounds, [&] {
        checkRaw = Money();
        for (int year = FirstYear; year < FirstYear + 40; ++year)
            for (int position : Positions)
                checkRaw += rawTaxValue(q, position, year);
    });
    // The totals are printed to 4 decimals only when they differ.
    if (checkTable != checkRaw)
        out() << "tax values differ: " << checkTable.toString(4) << " vs " << checkRaw.toString(4)
              << Qt::endl;
    out() << label << ": tax values of 24 positions over 40 years: table " << tableNs / 1000
          << " us, raw SELECT per call " << rawNs / 1000 << " us" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("tax-values-vs-raw-select-") + label.toLower(), tableNs, rawNs,
                     3.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    // Holds the clock at 2025-06-01 while every database runs.
    CFixedClock clock(QDate(2025, 6, 1));
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),      CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(),    FollowUpDbSchema(),
                                   AssessmentDbSchema(), OtherIncomeDbSchema()};
    // For each database, the bench user is set and the currency and other-income table classes are
    // registered before run.
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterOtherIncomeTableClasses();
        run(label, rounds);
    });
}
