// The insurance contract form: a monthly payout plan over 10 and over 40 years generated inside
// the contract's edit and saved with it, and the contract's print with 50 and 500 payouts.
// Goals: the time per payout row at 40 years at most 1.3 times that at 10 years; the plan at
// 40 years at most 3 times the same rows written raw (per row the key drawn from its counter,
// the INSERT, the change log's key drawn and its INSERT, all in one server transaction); the
// print's time per payout at 500 at most 1.3 times that at 50. The statements per payout row
// are printed (counted in the trace). SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET
// names a running server.
//
//   bench_insurance_forms [rounds]     (default 5)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "Money.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersFreistellungen.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersSonstAnlagen.h"
#include "assets/forms/AssetsForms.h"
#include "contracts/InsuranceModule.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxPersVersDetails.h"
#include "contracts/VxPersVersicherungen.h"
#include "contracts/forms/ContractsForms.h"
#include "contracts/forms/TFrmVxPersVersicherung.h"
#include "evaluations/EStSchema.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"

#include <QApplication>
#include <QTemporaryDir>

#include <limits>

namespace {

using Bench::check;
using Bench::out;
using namespace InsuranceSchema;

// The key of the one contract that fill inserts, and that openForm finds and both plans write
// their payouts to.
constexpr int ContractId = 10;
// A month's last day: addMonths keeps the day where it can and clamps it where the month is
// shorter, so one month on is 2025-02-28.
const QDate Start(2025, 1, 31);

using BenchUser = Bench::EmployeeUser;

// One person, one company, one capital-funded kind and contract 10 are inserted; the payout rows
// come only from the timed code.
void fill(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const char *sql :
         {"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Meier')",
          "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (1, 'Alpha')",
          "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt) VALUES (1, "
          "'Kapitalleben', 1)",
          "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, VxPersVersGesId, "
          "VxPersVersArtId, VxPersVersWhrgId, VxPersVersNr, VxPersVersRentenvertrag, "
          "VxPersVersSteuerPausch, VxPersVersFremdvertrag) VALUES (10, 1, 1, 1, 1, 'V-10', 0, 0, "
          "0)"})
        check(q.exec(QString::fromUtf8(sql)), q);
    // Counter rows at 0 for the payout table and the change log; the form's save and runRaw both
    // draw their keys from these counters.
    for (const QString &name : {AuszTable, CoreSchema::ChangeLogTable})
        check(q.exec(QStringLiteral("INSERT INTO BsNumberInc (BsNumberIncName, BsNumberIncSys, "
                                    "BsNumberIncValue) VALUES ('%1', 0, 0)")
                         .arg(name)),
              q);
}

// Deletes every payout row straight in SQL, then reopens the form's payout table so that it no
// longer shows the deleted rows.
void clearPayouts(TFrmVxPersVersicherung &form)
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    check(q.exec(QStringLiteral("DELETE FROM VxPersVersicherungAusz")), q);
    form.PayoutTable()->Reopen();
}

// The day before the anniversary: endOf(10) is 2035-01-31 less one day, 2035-01-30.
QDate endOf(int years)
{
    return Start.addYears(years).addDays(-1);
}

// The plan generated in the contract's edit and saved with it; the number of rows.
qint64 generate(TFrmVxPersVersicherung &form, int years, int &rows)
{
    // The timer covers the edit, the plan's generation and the post that saves it.
    QElapsedTimer t;
    t.start();
    form.ContractTable()->Edit();
    // The number of rows the plan made comes back through rows; this call passes false as its last
    // argument, where the print setup passes true.
    rows =
        form.AddPayoutPlan(Start, endOf(years), 2, Money::fromInt(250), Money::fromInt(100), false);
    form.ContractTable()->Post();
    return t.nsecsElapsed();
}

// Writes one payout row for each date in a single transaction, drawing a key from the counter for
// each row and another for its change log row, and returns the nanoseconds from the transaction's
// begin to its commit.
qint64 runRaw(QSqlDatabase db, bool mariaDb, const QList<QDate> &dates)
{
    using namespace CoreSchema;
    // Five statements, each prepared once before the timer starts, so the prepares are not part of
    // the time.
    QSqlQuery begin(db), row(db), counter(db), log(db), commit(db);
    check(row.prepare(QStringLiteral("INSERT INTO VxPersVersicherungAusz (VxPersVersAuszId, "
                                     "VxPersVersAuszVersId, VxPersVersAuszDatum, "
                                     "VxPersVersAuszBetrag, VxPersVersAuszStl, "
                                     "VxPersVersAuszSteuerfrei) VALUES (?, ?, ?, ?, ?, ?)")),
          row);
    check(counter.prepare(Bench::counterDrawStatement(mariaDb)), counter);
    check(log.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                          .arg(ChangeLogTable, ChangeLogId, ChangeLogTableName, ChangeLogState,
                               ChangeLogTableId)),
          log);
    // MariaDB opens the transaction with START TRANSACTION, SQLite with BEGIN IMMEDIATE.
    check(begin.prepare(mariaDb ? QStringLiteral("START TRANSACTION")
                                : QStringLiteral("BEGIN IMMEDIATE")),
          begin);
    check(commit.prepare(QStringLiteral("COMMIT")), commit);
    // Every draw goes through the one prepared counter statement, with the counter named by its
    // table.
    const auto next = [&](const QString &name) {
        return Bench::drawCounter(counter, name, mariaDb);
    };
    QElapsedTimer t;
    t.start();
    check(begin.exec(), begin);
    for (const QDate &date : dates) {
        // The row's key is drawn before the row is inserted, so the change log row below can name
        // it.
        const qint64 id = next(AuszTable);
        row.bindValue(0, id);
        row.bindValue(1, ContractId);
        row.bindValue(2, date);
        // Both amounts are bound as decimal text, 250.00 and 100.00.
        row.bindValue(3, QStringLiteral("250.00"));
        row.bindValue(4, QStringLiteral("100.00"));
        row.bindValue(5, 0);
        check(row.exec(), row);
        // The change log row gets its own key from its own counter, the payout table's name, state
        // 1 and the payout row's key as text.
        log.bindValue(0, next(ChangeLogTable));
        log.bindValue(1, AuszTable);
        log.bindValue(2, 1);
        log.bindValue(3, QString::number(id));
        check(log.exec(), log);
    }
    check(commit.exec(), commit);
    return t.nsecsElapsed();
}

// The best time of the rounds for building the form's print XML; an empty result is only reported,
// the time still counts.
qint64 printTime(TFrmVxPersVersicherung &form, int rounds)
{
    return Bench::best(rounds, [&form] {
        QString xml;
        form.GetPrintXml(xml);
        if (xml.isEmpty())
            out() << "(nothing printed)" << Qt::endl;
    });
}

// A form with rights applied, showing the contracts of person 1 and positioned on contract 10; the
// program ends with 1 if the contract is not found.
std::unique_ptr<TFrmVxPersVersicherung> openForm()
{
    auto form = std::make_unique<TFrmVxPersVersicherung>();
    form->SetRightsApplied(true);
    form->ShowPersonContracts(1);
    form->ContractTable()->Reopen();
    if (!form->ContractTable()->Locate(VersId, ContractId)) {
        out() << "contract not found" << Qt::endl;
        std::exit(1);
    }
    return form;
}

// Fills the database and opens the form once; the same form serves all rounds of both plans and
// the prints.
void run(const QString &label, bool mariaDb, int rounds)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    fill(db);
    std::unique_ptr<TFrmVxPersVersicherung> form = openForm();
    // Each best starts at the largest value, so the first round's time always replaces it.
    qint64 best10 = std::numeric_limits<qint64>::max();
    qint64 best40 = std::numeric_limits<qint64>::max();
    qint64 bestRaw = std::numeric_limits<qint64>::max();
    int rows10 = 0;
    int rows40 = 0;
    QList<QDate> dates;
    // 480 monthly dates, 40 years from Start, clamped the same way as Start.addMonths is in the
    // plan.
    for (int m = 0; m < 480; ++m)
        dates << Start.addMonths(m);
    // Before each plan and before the raw run the payout table is cleared, so each of them writes
    // into an empty table and the counters keep rising across rounds.
    for (int round = 0; round < rounds; ++round) {
        clearPayouts(*form);
        best10 = std::min(best10, generate(*form, 10, rows10));
        clearPayouts(*form);
        best40 = std::min(best40, generate(*form, 40, rows40));
        clearPayouts(*form);
        bestRaw = std::min(bestRaw, runRaw(db, mariaDb, dates));
    }
    // Time per row is the best time divided by the rows of that plan; the 40-year plan at ten
    // times the nanoseconds per row would show as a ratio of 10.
    const double per10 = double(best10) / rows10;
    const double per40 = double(best40) / rows40;
    out() << label << ": payout plan of " << rows10 << " rows " << best10 / 1000 << " us ("
          << qint64(per10) << " ns per row), of " << rows40 << " rows " << best40 / 1000 << " us ("
          << qint64(per40) << " ns per row); the same " << dates.size() << " rows raw "
          << bestRaw / 1000 << " us" << Qt::endl;
    const QString name = label.toLower();
    // If 10 years take 100 us per row, 40 years may take up to 130 us per row.
    Bench::goal(QStringLiteral("payout-row-40-vs-10-years-") + name, per40 / per10,
                QStringLiteral("times"), 1.3);
    // The whole 40-year plan, edit and save included, against the 480 raw rows: at most 3 times.
    Bench::ratioGoal(QStringLiteral("payout-plan-vs-raw-") + name, best40, bestRaw, 3.0);

    // The print of 50 and of 500 payouts.
    double perRow[2] = {0, 0};
    int index = 0;
    // First 50 payouts, then 500.
    for (int payouts : {50, 500}) {
        clearPayouts(*form);
        // Payouts from Start to the month payouts - 1 after it, so 50 payouts end 49 months on;
        // unlike generate, there is no Edit or Post around this call and it is not timed.
        form->AddPayoutPlan(Start, Start.addMonths(payouts - 1), 2, Money::fromInt(250),
                            Money::fromInt(100), true);
        const qint64 ns = printTime(*form, rounds);
        // The print's best time divided by the payouts, kept for the goal below.
        perRow[index++] = double(ns) / payouts;
        out() << label << ": print with " << payouts << " payouts " << ns / 1000 << " us ("
              << qint64(double(ns) / payouts) << " ns per payout)" << Qt::endl;
    }
    // The time per payout at 500 against 50, at most 1.3 times.
    Bench::goal(QStringLiteral("print-row-500-vs-50-") + name, perRow[1] / perRow[0],
                QStringLiteral("times"), 1.3);
    // Leaves the payout table empty when the run ends.
    clearPayouts(*form);
}

// With the trace on from the start: the statements written by one 10-year plan, per row.
void count(const QString &label)
{
    // Fill and form open come before the trace file is removed, so only the plan's statements are
    // counted.
    fill(GetAppManager()->Connection()->Database());
    std::unique_ptr<TFrmVxPersVersicherung> form = openForm();
    const QString traceFile = GetTraceFileName();
    QFile::remove(traceFile);
    int rows = 0;
    // Only the 10-year plan is traced, and its rows give the divisor of the count.
    generate(*form, 10, rows);
    int statements = 0;
    for (const QString &line : ReadTextFile(traceFile).split(QStringLiteral("\r\n"))) {
        // The first word of each line; lines starting with SELECT, INSERT, UPDATE or DELETE count,
        // each as one statement.
        const QString head = line.section(u' ', 0, 0);
        statements += head == QLatin1String("SELECT") || head == QLatin1String("INSERT") ||
                      head == QLatin1String("UPDATE") || head == QLatin1String("DELETE");
    }
    out() << label << ": statements for a plan of " << rows << " payouts: " << statements << " ("
          << QString::number(double(statements) / rows, 'f', 2) << " per row)" << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    // Unless a platform is already set, the widgets run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 1 round: a zero or unreadable argument gives 1, with no argument 5.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir home;
    // A machine-wide setting, read through XDG_CONFIG_DIRS below, turns the change log on, so the
    // form's saves write log rows as runRaw does.
    Bench::writeLines(
        home.filePath(QStringLiteral("machine/Halvenwerk/registry.ini")),
        {QStringLiteral("[Software/Halvenwerk/Quorvel]"), QStringLiteral("ChangeLogActive=1")});
    qputenv("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("machine")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDate(2025, 6, 1));
    const QList<CDbSchema> schemas{
        CoreDbSchema(),    ParamDbSchema(),       CurrencyDbSchema(),   MasterDataDbSchema(),
        PersonsDbSchema(), FollowUpDbSchema(),    AssessmentDbSchema(), AssetsDbSchema(),
        LoansDbSchema(),   OtherAssetsDbSchema(), InsuranceDbSchema(),  EStAssessmentDbSchema()};
    // Run at the start of each database's pass: the bench user, the table classes of all modules
    // the form uses and the forms are registered.
    const auto setUp = [] {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterParamTableClasses();
        RegisterCurrencyTableClasses();
        RegisterPersonTableClasses();
        RegisterLoanTableClasses();
        RegisterOtherAssetTableClasses();
        RegisterInsuranceTableClasses();
        RegisterAssetsForms();
        RegisterContractsForms();
    };
    // The timing pass runs before the trace is turned on.
    int result = Bench::forEachAppDatabase(schemas, [&](const QString &label, bool mariaDb) {
        setUp();
        run(label, mariaDb, rounds);
    });
    // The user setting TraceLevel=1 goes under XDG_CONFIG_HOME and applies only to the second
    // pass.
    const QString registry =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvenwerk/registry.ini");
    Bench::writeLines(registry, {QStringLiteral("[Software/Halvenwerk/Quorvel]"),
                                 QStringLiteral("TraceLevel=1")});
    // Counts statements on fresh databases, with the result OR-ed into the timing pass.
    result |= Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        setUp();
        count(label);
    });
    // Removing the trace setting again once both passes are done.
    QFile::remove(registry);
    return result;
}
