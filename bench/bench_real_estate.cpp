// Real estate. GenerateIncomeExpenses for objects with 20 and 80 years of rows (three rates,
// four parameter rows, two owners), run inside a cached transaction of the object so that the
// tax-year marks are queued: the time per row must stay flat (goal: at most 1.3 times), and
// one object at most 3 times the same sequence of row writes done raw in one transaction.
// GetTaxValue(6, year) for every year over ten shares: time per call flat from 20 to 80 years
// (goal: at most 1.3 times). SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a
// running server.
//
//   bench_real_estate [rounds]     (default 5)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxImmobilien.h"
#include "contracts/VxPersImmobilien.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"

#include <QTemporaryDir>

namespace {

using namespace RealEstateSchema;
using Bench::check;
using Bench::out;

// Every object's rows start in this year and cover FirstYear to FirstYear + years - 1, so 20 years
// means 2000 to 2019 and 80 years means 2000 to 2079.
constexpr int FirstYear = 2000;

using BenchUser = Bench::EmployeeUser;

// Rounds to two places before wrapping, so every rate, amount and growth is stored as a two-place
// money value, e.g. 5.0 becomes 5.00.
Variant money(double value)
{
    return Var::fromMoney(RoundToMoney(value, 2));
}

// Degressive 5 % for 3 years, then linear 2 % for 10 years, then linear to the end.
int addScenario(int years)
{
    // The third rate row runs for years - 13 years, so the three rows add up to the object's span:
    // 20 gives 3 + 10 + 7, and 80 gives 3 + 10 + 67.
    VxImmoAfaSzenario scenario;
    scenario.Reopen();
    scenario.Append();
    scenario.Post();
    // The id is read only after Post, and every rate row below is tied to it through SatzSzenId.
    const int id = FieldInt(scenario, SzenId);
    VxImmoAfaSatz &rates = *scenario.GetRates();
    const struct
    {
        int kind, years;
        double rate;
    } list[] = {{Degressive, 3, 5.0}, {Linear, 10, 2.0}, {Linear, years - 13, 1.0}};
    int position = 0;
    for (const auto &r : list) {
        rates.Append();
        rates.FieldByName(SatzSzenId).SetValue(id);
        // The pre-increment numbers the rows 1, 2 and 3 in the order of the list.
        rates.FieldByName(SatzPos).SetValue(++position);
        rates.FieldByName(SatzArtId).SetValue(r.kind);
        rates.FieldByName(SatzJahre).SetValue(r.years);
        rates.FieldByName(SatzSatz).SetValue(money(r.rate));
        rates.Post();
    }
    return id;
}

// An object whose rows cover `years` years, with four parameter rows and two owners.
int addObject(VxImmobilie &object, VxPersImmobilie &shares, int years, int owners = 2)
{
    // Each object gets a scenario of its own, built for its own span of years.
    const int scenario = addScenario(years);
    object.Reopen();
    object.Append();
    object.FieldByName(ImmoBez).SetValue(QStringLiteral("Objekt"));
    object.FieldByName(ImmoAfaGrundlage).SetValue(money(500000));
    object.FieldByName(ImmoAfaBeginn).SetValue(QDate(FirstYear, 1, 1));
    object.FieldByName(ImmoWert).SetValue(money(600000));
    object.SetDepreciationScenarioId(scenario);
    object.Post();
    const int id = object.GetId();
    const int last = FirstYear + years - 1;
    // Two of the parameter rows start from this year: for 20 years, the rows 2010 to 2019 get the
    // second rent and costs on top of the first pair.
    const int half = FirstYear + years / 2;
    VxImmoEAParam &params = *object.GetIncomeExpenseParams();
    const struct
    {
        int from, to, kind;
        double value, growth;
    } list[] = {{FirstYear, last, Rent, 12000, 2},
                {FirstYear, last, Costs, 2000, 1.5},
                {half, last, Rent, 15000, 2},
                {half, last, Costs, 2500, 1}};
    for (const auto &p : list) {
        params.Append();
        params.SetObjectId(id);
        params.FieldByName(ParamVon).SetValue(p.from);
        params.FieldByName(ParamBis).SetValue(p.to);
        params.FieldByName(ParamArt).SetValue(p.kind);
        params.FieldByName(ParamWert).SetValue(money(p.value));
        params.FieldByName(ParamStgrg).SetValue(money(p.growth));
        params.Post();
    }
    // The share table is opened only once, so passing the same table for several objects collects
    // all their shares in it.
    if (!shares.Active())
        shares.Reopen();
    for (int i = 0; i < owners; ++i) {
        shares.Append();
        // Owners alternate between persons 1 and 2, each holding 100 / owners percent. Two owners
        // hold 50 each; with one owner every share goes to person 1 at 100.
        shares.SetPersonId(1 + i % 2);
        shares.SetObjectId(id);
        shares.SetShare(100.0 / owners);
        shares.FieldByName(PersImmoDatum).SetValue(QDate(FirstYear, 1, 1));
        shares.Post();
    }
    return id;
}

qint64 generate(VxImmobilie &object, int rounds)
{
    return Bench::best(rounds, [&] {
        // The rows and owners are added to the transaction before generation starts, so their
        // changes are held and written together at CommitTransaction.
        object.StartTransaction();
        object.AddToTransaction(object.GetIncomeExpenses());
        object.AddToTransaction(object.GetOwners());
        object.GenerateIncomeExpenses();
        object.CommitTransaction();
    });
}

// The same writes raw: delete the rows, insert one row per year with its depreciation, then
// one update per parameter row and year.
qint64 rawWrites(QSqlDatabase db, int objectId, int years, int rounds)
{
    QSqlQuery del(db), ins(db), upd(db);
    check(del.prepare(QStringLiteral("DELETE FROM VxImmoEinnahmeAusgabe WHERE VxImmoEAImmoId = ?")),
          del);
    check(ins.prepare(QStringLiteral("INSERT INTO VxImmoEinnahmeAusgabe (VxImmoEAId, "
                                     "VxImmoEAImmoId, VxImmoEAJahr, VxImmoEAAfa) VALUES (?, ?, "
                                     "?, ?)")),
          ins);
    check(upd.prepare(QStringLiteral("UPDATE VxImmoEinnahmeAusgabe SET VxImmoEAMiete = ? WHERE "
                                     "VxImmoEAImmoId = ? AND VxImmoEAJahr = ?")),
          upd);
    // The key keeps growing across rounds, so no round inserts an id that an earlier round already
    // used.
    int key = 1000000;
    return Bench::best(rounds, [&] {
        db.transaction();
        del.bindValue(0, objectId);
        check(del.exec(), del);
        for (int y = 0; y < years; ++y) {
            ins.bindValue(0, ++key);
            ins.bindValue(1, objectId);
            ins.bindValue(2, FirstYear + y);
            ins.bindValue(3, 1000.0 + y);
            check(ins.exec(), ins);
        }
        // Parameter rows 0 and 1 touch every year, and rows 2 and 3 only the second half. For 80
        // years that is 80 + 80 + 40 + 40 = 240 updates after the 80 inserts.
        for (int p = 0; p < 4; ++p)
            for (int y = (p < 2 ? 0 : years / 2); y < years; ++y) {
                upd.bindValue(0, 100.0 + y);
                upd.bindValue(1, objectId);
                upd.bindValue(2, FirstYear + y);
                check(upd.exec(), upd);
            }
        db.commit();
    });
}

void run(const QString &label, int rounds)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1)")), q);
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (2)")), q);

    // Slot 0 holds the time per row at 20 years, slot 1 the time at 80.
    qint64 perRow[2] = {0, 0};
    int index = 0;
    for (int years : {20, 80}) {
        VxImmobilie object;
        VxPersImmobilie shares;
        const int id = addObject(object, shares, years);
        const qint64 ns = generate(object, rounds);
        perRow[index++] = ns / years;
        out() << label << ": generation of " << years << " years: " << ns / 1000 << " us ("
              << ns / years / 1000 << " us per row)" << Qt::endl;
        // The raw comparison runs only for the larger object, after its generation has been timed.
        if (years == 80) {
            const qint64 raw = rawWrites(db, id, years, rounds);
            out() << label << ": the same writes raw: " << raw / 1000 << " us" << Qt::endl;
            Bench::ratioGoal(QStringLiteral("generation-vs-raw-writes-") + label.toLower(), ns, raw,
                             3.0);
            object.GetIncomeExpenses()->Reopen(); // the raw writes replaced the rows
        }
    }
    // Compares the time per row at 80 years with that at 20; the limit is 1.3.
    Bench::ratioGoal(QStringLiteral("generation-per-row-80-vs-20-years-") + label.toLower(),
                     perRow[1], perRow[0], 1.3);

    // Ten shares of person 1 (one object each) with 20 and then 80 years of rows.
    qint64 perCall[2] = {0, 0};
    index = 0;
    for (int years : {20, 80}) {
        // Clears all shares so that OpenForPerson below sees only the ten created in this pass.
        check(q.exec(QStringLiteral("DELETE FROM VxPersImmobilie")), q);
        VxImmobilie object;
        VxPersImmobilie owners;
        for (int i = 0; i < 10; ++i) {
            // With one owner, every object gets a single share of person 1. Its rows are generated
            // outside any transaction and outside the timing.
            addObject(object, owners, years, 1);
            object.GenerateIncomeExpenses();
        }
        VxPersImmobilie shares;
        // Opens the ten shares of person 1 once, outside the timed loop, so only GetTaxValue is
        // measured.
        shares.OpenForPerson(1, false);
        Money total;
        const qint64 ns = Bench::best(rounds, [&] {
            // The total is reset each round, so it always holds the sum of one full pass over the
            // years.
            total = Money();
            for (int year = FirstYear; year < FirstYear + years; ++year)
                total += shares.GetTaxValue(6, year);
        });
        // GetTaxValue is called once per year, so dividing by the number of years gives the time
        // per call.
        perCall[index++] = ns / years;
        out() << label << ": tax values of ten shares over " << years << " years: " << ns / 1000
              << " us (" << ns / years << " ns per call)" << Qt::endl;
    }
    Bench::ratioGoal(QStringLiteral("tax-value-per-call-80-vs-20-years-") + label.toLower(),
                     perCall[1], perCall[0], 1.3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives 0 rounds, because toInt returns 0 when it fails.
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    QTemporaryDir home;
    // Settings and temporary files go into a fresh directory that is removed when home goes out of
    // scope; the tmp folder is created because TEMP points at it.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    // Fixes the current date, so any code that reads it sees the same day on every run.
    CFixedClock clock(QDate(2025, 6, 1));
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  LoansDbSchema(),
                                   RealEstateDbSchema()};
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        // The user is set and the table classes are registered anew for each database before its
        // run starts.
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterLoanTableClasses();
        RegisterRealEstateObjectClasses();
        RegisterRealEstateShareClasses();
        run(label, rounds);
    });
}
