// The pension gap and the asset overview over real kinds.
//
// Pension gap: one person with a monthly loan schedule, twelve rows of other income (one flow a
// month between them, in both phases) and an other asset; the whole gap (savings phase with
// the kinds' rates, income at retirement, pension phase) with both phases 10 and then 40 years
// long. Besides, the plain-row arithmetic alone with monthly flows of nine kinds in both
// phases. The time per plan row must stay flat (goal: 40 years at most 4.4 times 10).
//
// Overview: persons with 100 and with 1,000 contracts over the kinds (other assets, insurance
// with half of them for another beneficiary, other income, loans); the fill of the table
// after the person is set. The time per contract must stay flat (goal: 1,000 at most 11 times
// 100); the names of the other persons are looked up once per fill.
//
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_pension_gap [rounds]     (default 5)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "HouseholdSchemas.h"
#include "assets/AssetsModule.h"
#include "contracts/ContractsModule.h"
#include "evaluations/VxPensionGapCalc.h"
#include "evaluations/VxPersAnlagen.h"
#include "evaluations/VxPersRentenberechnungen.h"
#include "support/HeapSettings.h"

#include <QTemporaryDir>

namespace {

using Bench::check;
using Bench::out;

const QDate Today(2025, 6, 1);

using BenchUser = Bench::EmployeeUser;

void exec(QSqlQuery &q, const QString &sql)
{
    check(q.exec(sql), q);
}

QString day(const QDate &date)
{
    return u'\'' + date.toString(Qt::ISODate) + u'\'';
}

// Person 1 for the pension gap: a loan paid monthly for 80 years, twelve rows of other income,
// an other asset.
void fillPensionPerson(QSqlDatabase db)
{
    QSqlQuery q(db);
    db.transaction();
    exec(q,
         QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                        "VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (1, 1, 4, 0, '2020-01-01')"));
    exec(q, QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                           "VxPersKreditBetrag) VALUES (1, 1, 500000)"));
    check(q.prepare(QStringLiteral(
              "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
              "VxPersKrUmsatzDatum, VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, "
              "VxPersKrUmsatzRate, VxPersKrUmsatzRest) VALUES (?, 1, ?, 100, 400, 500, ?)")),
          q);
    for (int month = 0; month < 80 * 12; ++month) {
        q.bindValue(0, month + 1);
        q.bindValue(1, Today.addMonths(month).toString(Qt::ISODate));
        q.bindValue(2, 500000 - 400 * month);
        check(q.exec(), q);
    }
    for (int month = 1; month <= 12; ++month)
        exec(q, QStringLiteral("INSERT INTO VxPersEASonst (VxPersEASonstId, "
                               "VxPersEASonstPersId, VxPersEASonstGrpId, VxPersEASonstBez, "
                               "VxPersEASonstBetrag, VxPersEASonstBetragAnz, "
                               "VxPersEASonstVeraenderung, VxPersEASonstVon) VALUES (%1, 1, %2, "
                               "'Eintrag', 1000, 1, 1, %3)")
                    .arg(month)
                    .arg(month % 2 == 0 ? 1 : 7)
                    .arg(day(QDate(2020, month, 1))));
    exec(q, QStringLiteral("INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, "
                           "VxPersSonstAnlPersId, VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES "
                           "(1, 1, 'Depotwert', 100000)"));
    db.commit();
}

// Persons 2 (100 contracts) and 3 (1,000): a quarter each of other assets, insurance (every
// other one for person 4 as beneficiary), other income and loans.
void fillOverviewPersons(QSqlDatabase db)
{
    QSqlQuery q(db);
    db.transaction();
    int key = 1000;
    for (const auto &[person, contracts] : QList<std::pair<int, int>>{{2, 100}, {3, 1000}}) {
        for (int i = 0; i < contracts; ++i) {
            const int id = ++key;
            switch (i % 4) {
            case 0:
                exec(q, QStringLiteral("INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, "
                                       "VxPersSonstAnlPersId, VxPersSonstAnlBez, "
                                       "VxPersSonstAnlWert) VALUES (%1, %2, 'Anlage', %3)")
                            .arg(id)
                            .arg(person)
                            .arg(1000 + i));
                break;
            case 1:
                exec(q, QStringLiteral("INSERT INTO VxPersVersicherung (VxPersVersId, "
                                       "VxPersVersPersId, VxPersVersPersIdBerechtigt, "
                                       "VxPersVersBeginn, VxPersVersEnde) VALUES (%1, %2, %3, "
                                       "'2010-01-01', '2040-12-31')")
                            .arg(id)
                            .arg(person)
                            .arg(i % 8 == 1 ? QStringLiteral("4") : QStringLiteral("NULL")));
                break;
            case 2:
                exec(q, QStringLiteral("INSERT INTO VxPersEASonst (VxPersEASonstId, "
                                       "VxPersEASonstPersId, VxPersEASonstGrpId, "
                                       "VxPersEASonstBez, VxPersEASonstBetrag, "
                                       "VxPersEASonstBetragAnz, VxPersEASonstVon) VALUES (%1, %2, "
                                       "1, 'Einnahme', 100, 12, '2020-01-01')")
                            .arg(id)
                            .arg(person));
                break;
            default:
                exec(q, QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                       "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoEroeffnung) "
                                       "VALUES (%1, %2, 4, 0, '2020-01-01')")
                            .arg(id)
                            .arg(person));
                exec(q, QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, "
                                       "VxPersKreditKtoId, VxPersKreditBetrag) VALUES (%1, %1, "
                                       "10000)")
                            .arg(id));
            }
        }
    }
    db.commit();
}

void runPensionGap(const QString &label, int rounds)
{
    VxPersRentenberechnung calc;
    calc.SetPerson(1);
    int planRows[2] = {0, 0};
    qint64 times[2] = {0, 0};
    const int years[2] = {10, 40};
    for (int i = 0; i < 2; ++i) {
        times[i] = Bench::best(rounds, [&] {
            calc.SetValue(VxPersRentenberechnung::EinkommenAkt,
                          Var::fromMoney(Money::fromInt(3000)));
            calc.SetValue(VxPersRentenberechnung::EinkommenStgrg,
                          Var::fromMoney(Money::fromInt(2)));
            calc.SetValue(VxPersRentenberechnung::Rente, Var::fromMoney(Money::fromInt(1500)));
            calc.SetValue(VxPersRentenberechnung::RenteStgrg, Var::fromMoney(Money::fromInt(1)));
            calc.SetValue(VxPersRentenberechnung::Beginn, Today.addYears(years[i]));
            calc.SetValue(VxPersRentenberechnung::Ende, Today.addYears(2 * years[i]));
            calc.CalcPensionGap(true, true, false);
        });
        planRows[i] = calc.GetCapitalBeforePension()->RecordCount() +
                      calc.GetCapitalAfterPension()->RecordCount();
    }
    out() << label << ": pension gap, 10 years " << times[0] / 1000 << " us for " << planRows[0]
          << " plan rows (" << times[0] / planRows[0] << " ns per row), 40 years "
          << times[1] / 1000 << " us for " << planRows[1] << " plan rows ("
          << times[1] / planRows[1] << " ns per row)" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("gap-40-vs-10-years-") + label.toLower(), times[1], times[0],
                     4.4);
}

// The arithmetic alone: monthly flows of nine kinds in the savings phase, monthly payouts of
// nine kinds beside pension and need in the pension phase.
void runPlainRows(int rounds)
{
    using namespace PensionGap;
    const int kinds[9] = {3, 4, 7, 8, 11, 9, 10, 2, 5};
    qint64 times[2] = {0, 0};
    size_t rows[2] = {0, 0};
    const int years[2] = {10, 40};
    for (int i = 0; i < 2; ++i) {
        const QDate retirement = Today.addYears(years[i]);
        const QDate end = retirement.addYears(years[i]);
        // The short plan runs four times per round, so that both measure alike long stretches
        // (a short run alone gets more of the quiet moments of a busy machine).
        const int repeat = years[1] / years[i];
        times[i] =
            Bench::best(
                rounds,
                [&] {
                    for (int r = 0; r < repeat; ++r) {
                        Plan savings;
                        savings.reserve(size_t(years[i]) * 12 * 9);
                        for (int month = 1; month <= years[i] * 12; ++month)
                            for (int kind : kinds)
                                savings.push_back(
                                    {Today.addMonths(month), Money::fromInt(100 + kind),
                                     Money::fromInt(kind % 5), std::nullopt, kind, QString()});
                        const Projection before = Project(savings, Today, retirement);
                        const double rate =
                            WeightedKindRate(savings, [](int kind) { return double(kind % 5); });
                        Plan pension;
                        pension.reserve(size_t(years[i]) * 12 * 11 + 1);
                        for (int month = 1; month < years[i] * 12; ++month)
                            for (int kind : kinds)
                                pension.push_back({retirement.addMonths(month), Money::fromInt(50),
                                                   RoundRate(rate), std::nullopt, kind, QString()});
                        AppendPensionRows(pension, retirement, retirement, end,
                                          Money::fromInt(1500), Money::fromInt(1),
                                          Money::fromInt(3000), RoundRate(rate));
                        pension.push_back({retirement, before.endValue, RoundRate(rate),
                                           std::nullopt, 0, CapitalText});
                        const Projection after = Project(pension, retirement, end);
                        rows[i] = savings.size() + pension.size();
                        if (after.endValue == Money::fromInt(-1))
                            out() << "";
                    }
                }) /
            repeat;
    }
    out() << "plain rows: 10 years " << times[0] / 1000 << " us for " << rows[0] << " rows ("
          << times[0] / qint64(rows[0]) << " ns per row), 40 years " << times[1] / 1000
          << " us for " << rows[1] << " rows (" << times[1] / qint64(rows[1]) << " ns per row)"
          << Qt::endl;
    Bench::ratioGoal(QStringLiteral("plain-rows-40-vs-10-years"), times[1], times[0], 4.4);
}

void runOverview(const QString &label, int rounds)
{
    VxPersAnlage overview;
    overview.SetTypeGroups(QVariantList{1, 2, 3});
    qint64 times[2] = {0, 0};
    int counts[2] = {0, 0};
    const int persons[2] = {2, 3};
    for (int i = 0; i < 2; ++i) {
        overview.SetPerson(persons[i]);
        times[i] = Bench::best(rounds, [&] { overview.Fill(false); });
        counts[i] = overview.RecordCount();
    }
    out() << label << ": overview fill, " << counts[0] << " contracts " << times[0] / 1000
          << " us (" << times[0] / counts[0] / 1000 << " us per contract), " << counts[1]
          << " contracts " << times[1] / 1000 << " us (" << times[1] / counts[1] / 1000
          << " us per contract)" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("overview-1000-vs-100-contracts-") + label.toLower(), times[1],
                     times[0], 11.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDateTime(Today, QTime(8, 0)));
    // The calculation runs with the heap as the program sets it up when it starts; the plain
    // rows are measured before the application manager here, which would do it otherwise.
    KeepFreedHeapMemory();
    runPlainRows(rounds);
    const QList<CDbSchema> schemas = Bench::householdSchemas();
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterAssetsData();
        RegisterContractsData();
        QSqlDatabase db = GetAppManager()->Connection()->Database();
        QSqlQuery q(db);
        for (int person = 1; person <= 4; ++person)
            exec(q, QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (%1, "
                                   "'Person %1')")
                        .arg(person));
        // Growth in the savings phase.
        exec(q, QStringLiteral("UPDATE VxParam SET VxParamWert = '5' WHERE VxParamName IN "
                               "('PrmProgRateKredit', 'PrmProgRateSonst') AND VxParamMitarbId IS "
                               "NULL"));
        fillPensionPerson(db);
        fillOverviewPersons(db);
        runPensionGap(label, rounds);
        runOverview(label, rounds);
    });
}
