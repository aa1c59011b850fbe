// Income-tax assessment computation: two-person households, each person with one asset of each
// of the seven kinds that feed positions (test kinds on one fixture table, opened per person as
// the real kinds are), computed with CalcAssessment.
//  - households: the assessments of one year for 100 and for 1,000 households; goal: the time
//    per assessment of 1,000 at most 1.2 times that of 100;
//  - years: 10 households computed for 10 years and for 30 years; goal: per assessment, 30
//    years at most 1.5 times 10 years (the assets hold the values of every year).
//  - real kinds: the same years with the kinds that exist (securities without holdings, other
//    income and expenses with one wage row per person); time and statements per assessment.
// Asset reads (opens of the test kinds) are printed with each figure. SQLite always; MariaDB too
// when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_estcalculation [households]     (default 1000)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "assets/AssetsModule.h"
#include "assets/VxPersWertpapiere.h"
#include "contracts/ContractsModule.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/VxPersEASonstige.h"
#include "evaluations/EStSchema.h"
#include "evaluations/EStTemplate.h"
#include "evaluations/VxEStVeranlagung.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsModule.h"
#include "table/CNumberCounter.h"
#include "tests/evaluations/EStTestKinds.h"

#include <QHash>

namespace {

using Bench::check;
using Bench::out;
using namespace EStSchema;

constexpr double HouseholdGoal = 1.2;
constexpr double YearGoal = 1.5;
constexpr int Year = 2010;

void insertRows(QSqlQuery &q, const QString &table, const QStringList &rows)
{
    for (qsizetype start = 0; start < rows.size(); start += 500)
        check(q.exec(QStringLiteral("INSERT INTO %1 VALUES ").arg(table) +
                     rows.mid(start, 500).join(u',')),
              q);
}

struct Template
{
    int id = 0;
    EStTemplatePositions positions;
};

// The seeded template covering the year.
Template templateFor(QSqlDatabase db, int year)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SELECT VxEStVeranlTmplId, VxEStVeranlTmplPos FROM "
                                "VxEStVeranlagungTmpl WHERE VxEStVeranlTmplVon <= %1 AND "
                                "(VxEStVeranlTmplBis IS NULL OR VxEStVeranlTmplBis >= %1) "
                                "ORDER BY VxEStVeranlTmplVon DESC")
                     .arg(year)),
          q);
    check(q.next(), q);
    return {q.value(0).toInt(), EStTemplate::ParsePositions(q.value(1).toString())};
}

// The value each kind contributes per person and year: capital income (position 5 up to 2008,
// 39 from 2009) of securities, deposits and building-society contracts, insurance
// contributions, profit of a fund, a rental loss and wages.
QList<std::pair<int, int>> kindValues(int year)
{
    const int capital = year >= 2009 ? 39 : 5;
    return {{capital, 800}, {capital, 300}, {capital, 50}, {26, 2000},
            {2, 1500},      {6, -2000},     {4, 40000}};
}

// Households first..first+count-1 (persons 2h-1, 2h) with their assessments of the years
// (automatic, unchanged, template and positions in place) and the persons' asset values.
void fill(QSqlDatabase db, int first, int count, const QList<int> &years)
{
    QHash<int, Template> templates;
    for (int year : years)
        templates.insert(year, templateFor(db, year));
    QSqlQuery q(db);
    auto maxOf = [&](const QString &sql) {
        check(q.exec(sql), q);
        check(q.next(), q);
        const int value = q.value(0).toInt();
        q.finish();
        return value;
    };
    int assessmentKey = maxOf(QStringLiteral("SELECT COALESCE(MAX(VxEStVeranlagungId), 0) FROM "
                                             "VxEStVeranlagung"));
    int householdKey = maxOf(QStringLiteral("SELECT COALESCE(MAX(VxEStVeranlPosId), 0) FROM "
                                            "VxEStVeranlagungPos"));
    int personKey = maxOf(QStringLiteral("SELECT COALESCE(MAX(VxPersEStVeranlPosId), 0) FROM "
                                         "VxPersEStVeranlagungPos"));
    int linkKey = maxOf(QStringLiteral("SELECT COALESCE(MAX(VxPersEStVeranlId), 0) FROM "
                                       "VxPersEStVeranlagung"));
    int valueKey = maxOf(QStringLiteral("SELECT COALESCE(MAX(TstEStWertId), 0) FROM TstEStWert"));
    db.transaction();
    QStringList persons, rows, links, household, personal, values;
    for (int h = first; h < first + count; ++h) {
        persons << QStringLiteral("(%1)").arg(2 * h - 1) << QStringLiteral("(%1)").arg(2 * h);
        for (int year : years) {
            const Template &t = templates[year];
            const int id = ++assessmentKey;
            rows << QStringLiteral("(%1, %2, %3, 1, 0, 1, 0)").arg(id).arg(year).arg(t.id);
            for (int position : t.positions.household)
                household << QStringLiteral("(%1, %2, %3, 0, 0)")
                                 .arg(++householdKey)
                                 .arg(id)
                                 .arg(position);
            for (int person = 2 * h - 1; person <= 2 * h; ++person) {
                const int link = ++linkKey;
                links << QStringLiteral("(%1, %2, %3)").arg(link).arg(id).arg(person);
                for (int position : t.positions.personLists.value(0))
                    personal << QStringLiteral("(%1, %2, %3, 0, 0)")
                                    .arg(++personKey)
                                    .arg(link)
                                    .arg(position);
                const auto kinds = kindValues(year);
                for (int kind = 0; kind < kinds.size(); ++kind)
                    values << QStringLiteral("(%1, '%2', %3, %4, %5, %6)")
                                  .arg(++valueKey)
                                  .arg(VxPersEstAssetManager::ClassNames().at(kind))
                                  .arg(person)
                                  .arg(kinds[kind].first)
                                  .arg(year)
                                  .arg(kinds[kind].second);
            }
        }
    }
    insertRows(q, QStringLiteral("VxPerson (VxPersonId)"), persons);
    insertRows(q,
               QStringLiteral("VxEStVeranlagung (VxEStVeranlagungId, VxEStVeranlagungJahr, "
                              "VxEStVeranlagungTmplId, VxEStVeranlagungAnzKinder, "
                              "VxEStVeranlagungVPGekuerzt, VxEStVeranlagungAutoBerech, "
                              "VxEStVeranlagungGeaendert)"),
               rows);
    insertRows(q,
               QStringLiteral("VxPersEStVeranlagung (VxPersEStVeranlId, VxPersEStVeranlVeranlId, "
                              "VxPersEStVeranlPersId)"),
               links);
    insertRows(q, QStringLiteral("VxEStVeranlagungPos"), household);
    insertRows(q, QStringLiteral("VxPersEStVeranlagungPos"), personal);
    insertRows(q, QStringLiteral("TstEStWert"), values);
    db.commit();
    SyncNumberCounters();
}

// The statements the server has run on this connection (MariaDB); -1 elsewhere.
qint64 statements()
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    if (!db.driverName().contains(QStringLiteral("MYSQL")))
        return -1;
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Questions'")), q);
    check(q.next(), q);
    return q.value(1).toLongLong();
}

struct Run
{
    int assessments = 0;
    qint64 ns = 0;
    int opens = 0;
    qint64 statements = -1;
    double perAssessmentMs() const { return ns / 1e6 / std::max(assessments, 1); }
};

// Computes every assessment of the persons firstPerson..lastPerson, in key order.
Run compute(int firstPerson, int lastPerson)
{
    // The households of the persons: their assessments have keys in the fill's order.
    VxEStVeranlagung table;
    table.Stmt()->AddSort(VeranlId);
    QSqlQuery q(GetAppManager()->Connection()->Database());
    check(q.exec(QStringLiteral("SELECT MIN(VxPersEStVeranlVeranlId), MAX(VxPersEStVeranlVeranlId) "
                                "FROM VxPersEStVeranlagung WHERE VxPersEStVeranlPersId BETWEEN "
                                "%1 AND %2")
                     .arg(firstPerson)
                     .arg(lastPerson)),
          q);
    check(q.next(), q);
    table.Stmt()->SetLiteral(QStringLiteral("Val_Min"), q.value(0).toInt());
    table.Stmt()->SetLiteral(QStringLiteral("Val_Max"), q.value(1).toInt());
    q.finish();
    table.Stmt()->AddCondition(VeranlId, QStringLiteral(">="), QStringLiteral("Val_Min"));
    table.Stmt()->AddCondition(VeranlId, QStringLiteral("<="), QStringLiteral("Val_Max"));
    table.Reopen();
    Run run;
    EStTest::KindState::opens = 0;
    const qint64 before = statements();
    QElapsedTimer timer;
    timer.start();
    for (table.First(); !table.Eof(); table.Next()) {
        table.CalcAssessment();
        ++run.assessments;
    }
    run.ns = timer.nsecsElapsed();
    if (before >= 0)
        run.statements = statements() - before - 1;
    run.opens = EStTest::KindState::opens;
    return run;
}

void print(const QString &what, const Run &run)
{
    out() << "  " << what << ": " << run.assessments << " assessments, " << run.ns / 1e6 << " ms, "
          << run.perAssessmentMs() << " ms each";
    if (run.opens > 0)
        out() << ", " << run.opens << " asset reads ("
              << double(run.opens) / std::max(run.assessments, 1) << " each)";
    if (run.statements >= 0)
        out() << ", " << double(run.statements) / std::max(run.assessments, 1)
              << " statements each";
    out() << Qt::endl;
}

void households(const QString &label, int many)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    const int few = std::max(1, many / 10);
    fill(db, 1, few, {Year});
    fill(db, few + 1, many, {Year});
    compute(1, 2 * std::min(few, 5)); // counters, prepared statements, templates
    const Run small = compute(1, 2 * few);
    const Run large = compute(2 * few + 1, 2 * (few + many));
    out() << label << ": one year of two-person households, one asset of each kind per person\n";
    print(QString::number(few) + QStringLiteral(" households"), small);
    print(QString::number(many) + QStringLiteral(" households"), large);
    Bench::goal(QStringLiteral("households-") + label.toLower(),
                large.perAssessmentMs() / small.perAssessmentMs(), QStringLiteral("times"),
                HouseholdGoal);
}

void years(const QString &label, int firstHousehold)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    constexpr int Households = 10;
    QList<int> ten, thirty;
    for (int year = 2017; year <= 2026; ++year)
        ten << year;
    for (int year = 1997; year <= 2026; ++year)
        thirty << year;
    fill(db, firstHousehold, Households, ten);
    fill(db, firstHousehold + Households, Households, thirty);
    const int p = 2 * firstHousehold - 1;
    const Run tenRun = compute(p, p + 2 * Households - 1);
    const Run thirtyRun = compute(p + 2 * Households, p + 4 * Households - 1);
    out() << label << ": " << Households << " households, every year\n";
    print(QStringLiteral("10 years"), tenRun);
    print(QStringLiteral("30 years"), thirtyRun);
    Bench::goal(QStringLiteral("years-") + label.toLower(),
                thirtyRun.perAssessmentMs() / tenRun.perAssessmentMs(), QStringLiteral("times"),
                YearGoal);
}

// The years again with the real kinds in place of the test kinds: one row of other income
// (wages, 3000 a month from 1997) per person; the securities kind finds no holdings.
void realKinds(const QString &label, int firstHousehold)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    EStTest::UnregisterKinds();
    for (int place = 0; place < 7; ++place)
        UnregisterDbTableClass(VxPersEstAssetManager::ClassNames().at(place));
    RegisterPersSecuritiesTableClasses();
    RegisterOtherIncomeTableClasses();
    constexpr int Households = 10;
    QList<int> ten, thirty;
    for (int year = 2017; year <= 2026; ++year)
        ten << year;
    for (int year = 1997; year <= 2026; ++year)
        thirty << year;
    fill(db, firstHousehold, Households, ten);
    fill(db, firstHousehold + Households, Households, thirty);
    {
        QSqlQuery q(db);
        check(q.exec(QStringLiteral("UPDATE VxParam SET VxParamWert = '0' WHERE VxParamName = "
                                    "'PrmEstAutoGen'")),
              q);
    }
    using namespace OtherIncomeSchema;
    VxPersEASonst income;
    income.Reopen();
    const int first = 2 * firstHousehold - 1;
    for (int person = first; person < first + 4 * Households; ++person) {
        income.Append();
        income.SetPersonId(person);
        income.FieldByName(GrpId).SetValue(1);
        income.FieldByName(Bez).SetValue(QStringLiteral("Gehalt"));
        income.FieldByName(Betrag).SetValue(Var::fromMoney(Money::fromInt(3000)));
        income.SetPaymentsPerYear(12);
        income.FieldByName(Veraenderung).SetValue(Var::fromMoney(Money()));
        income.FieldByName(Von).SetValue(QDate(1997, 1, 1));
        income.FieldByName(EStPosId).SetValue(4);
        income.FieldByName(Steuerwirkung).SetValue(Var::fromMoney(Money::fromInt(100)));
        income.Post();
    }
    const Run tenRun = compute(first, first + 2 * Households - 1);
    const Run thirtyRun = compute(first + 2 * Households, first + 4 * Households - 1);
    out() << label << ": real kinds (securities, other income), " << Households
          << " households, every year\n";
    print(QStringLiteral("10 years"), tenRun);
    print(QStringLiteral("30 years"), thirtyRun);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int many = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    const auto run = [many](const QString &label, bool) {
        RegisterPersonsData();
        RegisterAssetsData();
        RegisterContractsData();
        RegisterEvaluationsData();
        EStTest::RegisterAllKinds();
        GetAppManager()->Connect(true, 0);
        households(label, many);
        const int next = 1 + std::max(1, many / 10) + many;
        years(label, next);
        realKinds(label, next + 20);
    };
    return Bench::forEachAppDatabase(QList<CDbSchema>{ParamDbSchema(), EStTest::Schema()}, run);
}
