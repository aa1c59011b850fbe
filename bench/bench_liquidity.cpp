// The liquidity, the self-disclosure's asset list and the cover analysis over real kinds.
//
// Liquidity: persons with 100 and with 1,000 rows of other income and expenses spread over all
// fourteen groups; the ten-year preview after the person is set. The time per row must stay
// flat (goal: 1,000 at most 11 times 100). The same 1,000 rows for one year against the ten
// years of the preview: the time per year must stay flat (goal: ten years at most 11 times
// one).
//
// Self-disclosure: persons with 100 and 1,000 contracts that count as assets (other assets,
// loans, insurance of a capital-funded kind, half of it for another beneficiary); the asset
// list's fill. Cover: persons with 100 and 1,000 covered risk rows, two per contract, every
// other contract in dollars; the table's fill. The time per row must stay flat (goal each:
// 1,000 at most 11 times 100).
//
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_liquidity [rounds]     (default 5)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "HouseholdSchemas.h"
#include "assets/AssetsModule.h"
#include "contracts/ContractsModule.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/VxPersAbsicherung.h"
#include "evaluations/VxPersLiquiditaet.h"
#include "evaluations/VxPersSA.h"
#include "persons/VxWaehrungen.h"

#include <QTemporaryDir>

namespace {

using Bench::check;
using Bench::out;

const QDate Today(2026, 6, 1);

using BenchUser = Bench::EmployeeUser;

void exec(QSqlQuery &q, const QString &sql)
{
    check(q.exec(sql), q);
}

// Runs the statements in blocks of one multi-row INSERT per thousand rows.
void insertRows(QSqlQuery &q, const QString &head, const QStringList &values)
{
    for (qsizetype start = 0; start < values.size(); start += 1000)
        exec(q, head + values.mid(start, 1000).join(u','));
}

// Persons 1 (100) and 2 (1,000): other income and expenses, one group after the other, every
// fifth row ending before the preview's last year.
void fillLiquidityPersons(QSqlQuery &q)
{
    QStringList rows;
    int key = 0;
    for (const auto &[person, count] : QList<std::pair<int, int>>{{1, 100}, {2, 1000}})
        for (int i = 0; i < count; ++i)
            rows << QStringLiteral("(%1, %2, %3, 'Eintrag', %4, 12, 1, '2020-01-01', %5)")
                        .arg(++key)
                        .arg(person)
                        .arg(i % 14 + 1)
                        .arg(100 + i % 50)
                        .arg(i % 5 == 0 ? QStringLiteral("'2031-12-31'") : QStringLiteral("NULL"));
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
                              "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstBetrag, "
                              "VxPersEASonstBetragAnz, VxPersEASonstVeraenderung, "
                              "VxPersEASonstVon, VxPersEASonstBis) VALUES "),
               rows);
}

// Persons 3 (100) and 4 (1,000): a third each of other assets, loans with a year of monthly
// instalments, and insurance of a capital-funded kind (every other one for person 9).
void fillAssetPersons(QSqlQuery &q)
{
    exec(q, QStringLiteral("INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, "
                           "VxVersArtKapitalgedeckt) VALUES (1, 'Kapitalleben', 1)"));
    QStringList others;
    QStringList accounts;
    QStringList loans;
    QStringList schedule;
    QStringList insurances;
    int key = 10000;
    int scheduleKey = 0;
    for (const auto &[person, count] : QList<std::pair<int, int>>{{3, 100}, {4, 1000}}) {
        for (int i = 0; i < count; ++i) {
            const int id = ++key;
            switch (i % 3) {
            case 0:
                others
                    << QStringLiteral("(%1, %2, 'Anlage', %3)").arg(id).arg(person).arg(1000 + i);
                break;
            case 1:
                accounts << QStringLiteral("(%1, %2, 4, 0, '2020-01-01')").arg(id).arg(person);
                loans << QStringLiteral("(%1, %1, 10000)").arg(id);
                for (int month = 1; month <= 12; ++month)
                    schedule << QStringLiteral("(%1, %2, '%3', 300, 50, 250, 0, %4)")
                                    .arg(++scheduleKey)
                                    .arg(id)
                                    .arg(QDate(2026, month, 28).toString(Qt::ISODate))
                                    .arg(10000 - 250 * month);
                break;
            default:
                insurances << QStringLiteral("(%1, %2, %3, 1, '2010-01-01', '2040-12-31')")
                                  .arg(id)
                                  .arg(person)
                                  .arg(i % 2 == 0 ? QStringLiteral("9") : QStringLiteral("NULL"));
            }
        }
    }
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, "
                              "VxPersSonstAnlPersId, VxPersSonstAnlBez, VxPersSonstAnlWert) "
                              "VALUES "),
               others);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                              "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoEroeffnung) VALUES "),
               accounts);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                              "VxPersKreditBetrag) VALUES "),
               loans);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                              "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzRate, "
                              "VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, "
                              "VxPersKrUmsatzRest) VALUES "),
               schedule);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
                              "VxPersVersPersIdBerechtigt, VxPersVersArtId, VxPersVersBeginn, "
                              "VxPersVersEnde) VALUES "),
               insurances);
}

// Persons 5 (100 risk rows) and 6 (1,000): contracts with two covered risks each (an amount
// growing by a percentage, a percentage growing by points), every other one in dollars.
void fillCoverPersons(QSqlQuery &q)
{
    exec(q, QStringLiteral("INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES "
                           "(1, 'Alpha Leben')"));
    exec(q, QStringLiteral("INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, "
                           "VxVersRisikoKatId, VxVersRisikoEinheitStd) VALUES (1, 'Tod', 1, 1), "
                           "(2, 'Berufsunfähigkeit', 2, 2)"));
    exec(q, QStringLiteral("INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
                           "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId) VALUES "
                           "(11, 1, 1), (12, 1, 2)"));
    QStringList contracts;
    QStringList risks;
    int key = 50000;
    int riskKey = 0;
    for (const auto &[person, count] : QList<std::pair<int, int>>{{5, 100}, {6, 1000}}) {
        for (int i = 0; i < count / 2; ++i) {
            const int id = ++key;
            contracts << QStringLiteral("(%1, %2, 1, 1, %3, 'V-%1', '2015-01-01')")
                             .arg(id)
                             .arg(person)
                             .arg(i % 2 == 0 ? 2 : 1);
            risks << QStringLiteral("(%1, %2, 11, 1, 0, %3, 1, 2, 2, 100)")
                         .arg(++riskKey)
                         .arg(id)
                         .arg(100000 + i);
            risks
                << QStringLiteral("(%1, %2, 12, 1, 0, 50, 2, 1.5, 2, NULL)").arg(++riskKey).arg(id);
        }
    }
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
                              "VxPersVersGesId, VxPersVersArtId, VxPersVersWhrgId, VxPersVersNr, "
                              "VxPersVersBeginn) VALUES "),
               contracts);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersVersicherungRisiko (VxPersVersRisikoId, "
                              "VxPersVersRisikoPersVersId, VxPersVersRisikoArtZuRisikoId, "
                              "VxPersVersRisikoAbgesichert, VxPersVersRisikoGesamt, "
                              "VxPersVersRisikoBetrag, VxPersVersRisikoEinheit, "
                              "VxPersVersRisikoVeraenderung, VxPersVersRisikoEinheitVeraend, "
                              "VxPersVersRisikoSB) VALUES "),
               risks);
}

// Time of one step per size, and the rows it produced, as "label: n rows t us (per row)".
void report(const QString &what, const int sizes[2], const qint64 times[2], const char *unit)
{
    out() << what;
    for (int i = 0; i < 2; ++i)
        out() << (i ? ", " : ": ") << sizes[i] << ' ' << unit << ' ' << times[i] / 1000 << " us ("
              << times[i] / sizes[i] / 1000 << " us per " << unit << ')';
    out() << Qt::endl;
}

void runLiquidity(const QString &label, int rounds)
{
    const int rows[2] = {100, 1000};
    qint64 times[2] = {0, 0};
    VxPersLQVorschau preview;
    for (int i = 0; i < 2; ++i) {
        preview.SetPerson(i + 1);
        times[i] = Bench::best(rounds, [&] { preview.FillPreview(false); });
    }
    out() << label << ": preview rows " << preview.RecordCount() << Qt::endl;
    report(label + QStringLiteral(": liquidity preview"), rows, times, "rows");
    Bench::ratioGoal(QStringLiteral("preview-1000-vs-100-rows-") + label.toLower(), times[1],
                     times[0], 11.0);

    // One year against ten, the same 1,000 rows.
    VxPersLQ single;
    single.SetPerson(2);
    const qint64 oneYear = Bench::best(rounds, [&] {
        single.Fill(VxPersLQVorschau::GetFirstYear(), VxPersLQVorschau::GetFirstYear(), false);
    });
    out() << label << ": one year " << oneYear / 1000 << " us, ten years " << times[1] / 1000
          << " us" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("ten-vs-one-year-") + label.toLower(), times[1], oneYear, 11.0);
}

void runSelfDisclosure(const QString &label, int rounds)
{
    qint64 times[2] = {0, 0};
    int counts[2] = {0, 0};
    VxPersSA data;
    for (int i = 0; i < 2; ++i) {
        data.SetPerson(i + 3);
        times[i] = Bench::best(rounds, [&] { data.FillAssetList(false); });
        counts[i] = data.GetAssetList()->RecordCount();
    }
    report(label + QStringLiteral(": self-disclosure asset list"), counts, times, "contracts");
    Bench::ratioGoal(QStringLiteral("asset-list-1000-vs-100-contracts-") + label.toLower(),
                     times[1], times[0], 11.0);
}

void runCover(const QString &label, int rounds)
{
    qint64 times[2] = {0, 0};
    int counts[2] = {0, 0};
    VxPersAbsicherung cover;
    for (int i = 0; i < 2; ++i) {
        cover.SetPerson(i + 5);
        times[i] = Bench::best(rounds, [&] { cover.Fill(false); });
        counts[i] = cover.RecordCount();
    }
    report(label + QStringLiteral(": cover table"), counts, times, "risk rows");
    Bench::ratioGoal(QStringLiteral("cover-1000-vs-100-risk-rows-") + label.toLower(), times[1],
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
    QList<CDbSchema> schemas = Bench::householdSchemas();
    schemas << EStAssessmentDbSchema();
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterAssetsData();
        RegisterContractsData();
        RegisterEStAssessmentTableClasses();
        QSqlDatabase db = GetAppManager()->Connection()->Database();
        QSqlQuery q(db);
        db.transaction();
        for (int person = 1; person <= 9; ++person)
            exec(q, QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (%1, "
                                   "'Person %1')")
                        .arg(person));
        exec(q, QStringLiteral("INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) "
                               "VALUES (2, 'USD', 1)"));
        exec(q, QStringLiteral("INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, "
                               "VxWhrgKursDatum, VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', "
                               "0.8)"));
        // A joint assessment of persons 1 and 2 in the preview's first year.
        exec(q, QStringLiteral("INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, "
                               "VxEStVeranlagungJahr, VxEStVeranlagungAnzKinder, "
                               "VxEStVeranlagungVPGekuerzt, VxEStVeranlagungAutoBerech, "
                               "VxEStVeranlagungGeaendert, VxEStVeranlagungSteuer, "
                               "VxEStVeranlagungSoli) VALUES (1, 2027, 0, 0, 1, 0, 1000, 55)"));
        exec(q, QStringLiteral("INSERT INTO VxPersEStVeranlagung (VxPersEStVeranlId, "
                               "VxPersEStVeranlVeranlId, VxPersEStVeranlPersId) VALUES (11, 1, "
                               "1), (12, 1, 2)"));
        fillLiquidityPersons(q);
        fillAssetPersons(q);
        fillCoverPersons(q);
        db.commit();
        runLiquidity(label, rounds);
        runSelfDisclosure(label, rounds);
        runCover(label, rounds);
    });
}
