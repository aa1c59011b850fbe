// A bank deposit opened for the first time after 10 and after 30 years of monthly savings and
// monthly interest: the generation of its rows through the table objects, per generated row
// (time and the statements of the trace, where the key counters do not show; goal: 30 years at
// most 1.3 times 10 per row, no rows re-posted per period), and against the same rows inserted raw
// with one prepared INSERT each in one server transaction, as the run commits them (goal: at most 3
// times). Then every generated row of a deposit with 10 and with 40 years booked anew
// (AccountRegeneration.h: 40 years at most 4.4 times 10; no statement besides the rows' INSERTs
// grows with the rows). On MariaDB, over a link of 20 ms per answer: "Speichern" of a new
// deposit in the deposit form whose savings plan books 30 years costs at most 10 round trips
// more than the same save of a deposit that books nothing (the times straight to the server
// beside it). SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_deposit_generation [rounds]     (default 3)
#include "AccountRegeneration.h"
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "RoundTrips.h"
#include "assets/AssetsSchema.h"
#include "assets/DepositsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersBankanlagen.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPersKto.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"

#include <QApplication>
#include <QTemporaryDir>

#include <limits>

namespace {

using Bench::check;
using Bench::out;
using namespace DepositsSchema;

const QDate Today(2025, 1, 15);

using BenchUser = Bench::EmployeeUser;

int g_nextDeposit = 1;

// A deposit whose plan starts `years` before today: savings of 100.00 on the 1st and interest at
// each month end, 3 % throughout. Its key.
int addDeposit(QSqlDatabase db, int years)
{
    const int id = g_nextDeposit++;
    const QDate start(Today.year() - years, 1, 1);
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                "VxPersKtoTypId, VxPersKtoFremd) VALUES (%1, 1, 3, 0)")
                     .arg(id)),
          q);
    check(q.exec(QStringLiteral(
                     "INSERT INTO VxPersBankanlage (VxPersBankAnlId, VxPersBankAnlKtoId, "
                     "VxPersBankAnlGenUmsaetze, VxPersBankAnlSparbetrag, VxPersBankAnlSpardatum, "
                     "VxPersBankAnlSparIntervall, VxPersBankAnlSparTag, VxPersBankAnlZinsdatum, "
                     "VxPersBankAnlZinszhlg, VxPersBankAnlZinsTag) VALUES (%1, %1, 1, 100, '%2', "
                     "2, 1, '%3', 2, 31)")
                     .arg(id)
                     .arg(start.toString(Qt::ISODate),
                          QDate(start.year(), 1, 31).toString(Qt::ISODate))),
          q);
    check(q.exec(QStringLiteral("INSERT INTO VxPersBankanlageKond (VxPersBankAnlKondId, "
                                "VxPersBankAnlKondAnlId, VxPersBankAnlKondVon, "
                                "VxPersBankAnlKondSatz) VALUES (%1, %1, '%2', 3)")
                     .arg(id)
                     .arg(start.toString(Qt::ISODate))),
          q);
    return id;
}

int rowCount(QSqlDatabase db, int depositId)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageUmsatz WHERE "
                                "VxPersBankAnlUmsatzAnlId = %1")
                     .arg(depositId)),
          q);
    q.next();
    return q.value(0).toInt();
}

// The deposit table restricted to the one deposit, not yet open.
std::unique_ptr<VxPersBankanlage> depositTable(int depositId)
{
    auto deposits = std::make_unique<VxPersBankanlage>();
    CStmt &stmt = *deposits->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_VxPersBankAnlId"), depositId);
    stmt.AddCondition(AnlId, QStringLiteral("="), QStringLiteral("Val_VxPersBankAnlId"));
    return deposits;
}

// Opens the one deposit: becoming the current row, it generates. Nanoseconds.
qint64 generate(int depositId)
{
    std::unique_ptr<VxPersBankanlage> deposits = depositTable(depositId);
    QElapsedTimer t;
    t.start();
    deposits->Reopen();
    return t.nsecsElapsed();
}

struct Figures
{
    double nsPerRow = std::numeric_limits<double>::max();
    qint64 bestNs = std::numeric_limits<qint64>::max();
    int rows = 0;
    double statementsPerRow = 0;
    int lastDeposit = 0;
};

Figures measure(QSqlDatabase db, int years, int rounds)
{
    Figures f;
    for (int round = 0; round < rounds; ++round) {
        const int id = addDeposit(db, years);
        const qint64 ns = generate(id);
        f.rows = rowCount(db, id);
        f.bestNs = std::min(f.bestNs, ns);
        f.nsPerRow = std::min(f.nsPerRow, double(ns) / f.rows);
        f.lastDeposit = id;
    }
    return f;
}

// Statements of one more run, counted in the trace (written only for this run, after every
// timed one: the trace costs time of its own).
double statementsPerRow(QSqlDatabase db, int years)
{
    const int id = addDeposit(db, years);
    return double(Bench::tracedStatements([&] { generate(id); }).size()) / rowCount(db, id);
}

// The rows of the deposit deleted and written again raw: one prepared INSERT each, in one
// server transaction. Nanoseconds.
qint64 rawInsert(QSqlDatabase db, int depositId, bool mariaDb)
{
    QSqlQuery read(db);
    check(read.exec(QStringLiteral("SELECT VxPersBankAnlUmsatzId, VxPersBankAnlUmsatzDatum, "
                                   "VxPersBankAnlUmsatzBez, VxPersBankAnlUmsatzBetrag, "
                                   "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzSpar, "
                                   "VxPersBankAnlUmsatzZins FROM VxPersBankanlageUmsatz WHERE "
                                   "VxPersBankAnlUmsatzAnlId = %1")
                        .arg(depositId)),
          read);
    QList<QVariantList> rows;
    while (read.next())
        rows << QVariantList{read.value(0), read.value(1), read.value(2), read.value(3),
                             read.value(4), read.value(5), read.value(6)};
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("DELETE FROM VxPersBankanlageUmsatz WHERE "
                                "VxPersBankAnlUmsatzAnlId = %1")
                     .arg(depositId)),
          q);
    QSqlQuery begin(db), insert(db), commit(db);
    check(insert.prepare(QStringLiteral(
              "INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, "
              "VxPersBankAnlUmsatzAnlId, VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzBez, "
              "VxPersBankAnlUmsatzBetrag, VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzSpar, "
              "VxPersBankAnlUmsatzZins, VxPersBankAnlUmsatzBenutzerDef) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)")),
          insert);
    check(begin.prepare(mariaDb ? QStringLiteral("START TRANSACTION")
                                : QStringLiteral("BEGIN IMMEDIATE")),
          begin);
    check(commit.prepare(QStringLiteral("COMMIT")), commit);
    QElapsedTimer t;
    t.start();
    check(begin.exec(), begin);
    for (const QVariantList &r : std::as_const(rows)) {
        insert.bindValue(0, r.at(0));
        insert.bindValue(1, depositId);
        for (int i = 1; i < 7; ++i)
            insert.bindValue(i + 1, r.at(i));
        check(insert.exec(), insert);
    }
    check(commit.exec(), commit);
    return t.nsecsElapsed();
}

// "Speichern" of a new deposit in the deposit form ("Bankanlagen") of a new person: the account
// with its savings plan of 100.00 a month from January `years` before today and yearly interest at
// 3 %, entered as the adviser does ("Neu", the fields, a rate row) and saved; the plan books
// its rows at the save. Without `generates` the same deposit books nothing. The save's time,
// and through a relay (MariaDB) its commands.
struct FormSave
{
    Bench::Trips trips;
    int rows = 0;
};

void enterDeposit(TFrmVxPersBankanlage &form, int years, bool generates)
{
    VxPersBankanlageKto &account = *form.DepositAccountTable();
    VxPersBankanlage &deposit = *form.DepositTable();
    const QDate start(Today.year() - years, 1, 1);
    account.Insert();
    account.FieldByName(PersonsSchema::PersKtoNr).SetValue(QStringLiteral("SP-%1").arg(years));
    deposit.FieldByName(AnlArt).SetValue(ArtSparplan);
    deposit.FieldByName(AnlWhrg).SetValue(1);
    deposit.FieldByName(AnlGenUmsaetze).SetValue(generates ? 1 : 0);
    deposit.FieldByName(AnlSparbetrag).SetValue(Var::fromMoney(Money::fromInt(100)));
    deposit.FieldByName(AnlSparIntervall).SetValue(2);
    deposit.FieldByName(AnlSpardatum).SetValue(start);
    deposit.FieldByName(AnlSparTag).SetValue(1);
    deposit.FieldByName(AnlZinsdatum).SetValue(QDate(start.year(), 12, 31));
    deposit.FieldByName(AnlZinszhlg).SetValue(MasterDataSchema::IntervallJaehrlich);
    deposit.FieldByName(AnlZinsTag).SetValue(31);
    VxPersBankanlageKond &rates = *form.RateTable();
    rates.Append();
    rates.FieldByName(KondVon).SetValue(start);
    rates.FieldByName(KondSatz).SetValue(3.0);
}

int g_nextPerson = 100;

FormSave saveDeposit(QSqlDatabase db, int years, bool generates, Bench::RelayedConnection *relay,
                     int plans = 1)
{
    // A person of its own, whose income-tax years the plan's rows create.
    const int person = g_nextPerson++;
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (%1, "
                                "'Sparer')")
                     .arg(person)),
          q);
    TFrmVxPersBankanlage form;
    form.SetRightsApplied(true);
    form.ShowForm();
    form.ShowPersonContracts(person);
    FormSave save;
    for (int plan = 0; plan < plans; ++plan) {
        enterDeposit(form, years, generates);
        VxPersBankanlageKto &account = *form.DepositAccountTable();
        const auto post = [&] { account.Post(); };
        if (relay) {
            save.trips = relay->measure(post);
        } else {
            QElapsedTimer t;
            t.start();
            post();
            save.trips.ns = t.nsecsElapsed();
        }
        save.rows = rowCount(db, form.DepositTable()->GetId());
    }
    return save;
}

// Over a link of 20 ms per answer (MariaDB), "Speichern" of a deposit whose plan books 30 years
// costs at most `SaveTripsBeyond` round trips more than the same save of a deposit that books
// nothing, the first save in a window just opened each; a second plan saved in the same window
// and the times straight to the server are printed beside it.
constexpr int Latency = 20;
constexpr int SaveTripsBeyond = 10;

void formSaveGoals(QSqlDatabase db)
{
    FormSave plain;
    FormSave thirty;
    FormSave second;
    {
        Bench::RelayedConnection relay(Latency);
        plain = saveDeposit(db, 30, false, &relay);
    }
    {
        Bench::RelayedConnection relay(Latency);
        thirty = saveDeposit(db, 30, true, &relay);
    }
    {
        Bench::RelayedConnection relay(Latency);
        second = saveDeposit(db, 30, true, &relay, 2);
    }
    const FormSave straight = saveDeposit(db, 30, true, nullptr);
    const FormSave straightPlain = saveDeposit(db, 30, false, nullptr);
    out() << "MariaDB: \"Speichern\" of a new deposit in the deposit form\n"
          << "  booking nothing: " << plain.trips.text(Latency) << ", straight "
          << straightPlain.trips.ns / 1e6 << " ms\n"
          << "  booking 30 years (" << thirty.rows << " rows): " << thirty.trips.text(Latency)
          << ", straight " << straight.trips.ns / 1e6 << " ms\n"
          << "  a second plan of 30 years in the same window: " << second.trips.text(Latency)
          << Qt::endl;
    Bench::goal(QStringLiteral("form-save-30-years-round-trips-beyond-plain-mariadb"),
                thirty.trips.roundTrips() - plain.trips.roundTrips(), QStringLiteral("round trips"),
                SaveTripsBeyond);
}

void run(const QString &label, bool mariaDb, int rounds)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1)")), q);
    // Warm up: the statements are prepared once per connection.
    generate(addDeposit(db, 1));
    Figures ten = measure(db, 10, rounds);
    Figures thirty = measure(db, 30, rounds);
    qint64 raw = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round)
        raw = std::min(raw, rawInsert(db, thirty.lastDeposit, mariaDb));
    ten.statementsPerRow = statementsPerRow(db, 10);
    thirty.statementsPerRow = statementsPerRow(db, 30);
    out() << label << ": first generation of a deposit\n"
          << "  10 years: " << ten.rows << " rows, " << ten.nsPerRow / 1e3 << " us and "
          << ten.statementsPerRow << " statements per row\n"
          << "  30 years: " << thirty.rows << " rows, " << thirty.nsPerRow / 1e3 << " us and "
          << thirty.statementsPerRow << " statements per row\n"
          << "  30 years raw inserts: " << raw / 1e6 << " ms, table objects " << thirty.bestNs / 1e6
          << " ms" << Qt::endl;
    const QString name = label.toLower();
    Bench::goal(QStringLiteral("time-per-row-30-vs-10-years-") + name,
                thirty.nsPerRow / ten.nsPerRow, QStringLiteral("times"), 1.3);
    Bench::goal(QStringLiteral("statements-per-row-30-vs-10-years-") + name,
                thirty.statementsPerRow / ten.statementsPerRow, QStringLiteral("times"), 1.3);
    Bench::ratioGoal(QStringLiteral("tables-vs-raw-30-years-") + name, thirty.bestNs, raw, 3.0);

    const Bench::AccountPlan plan{
        .open =
            [](int id) {
                std::unique_ptr<CDbTable> deposit = depositTable(id);
                deposit->Reopen();
                return deposit;
            },
        .add = [&db](int years) { return addDeposit(db, years); },
        .rowTable = UmsatzTable,
        .nextSavings = AnlSpardatum,
        .nextInterest = AnlZinsdatum,
        .firstSavings = [](int years) { return QDate(Today.year() - years, 1, 1); },
        .firstInterest = [](int years) { return QDate(Today.year() - years, 1, 31); }};
    Bench::regenerationGoals(QString(), label, plan, rounds);
    if (mariaDb)
        formSaveGoals(db);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(Today);
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  SecuritiesDbSchema(),
                                   DepositsDbSchema()};
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool mariaDb) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterPersKtoTableClasses();
        RegisterDepositsData();
        // The deposit form's person list and the expiry follow-ups of its saves.
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        run(label, mariaDb, rounds);
    });
}
