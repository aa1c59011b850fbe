// The liquidity preview form over a household of ten persons (the person, nine further related
// persons): one refresh fills the preview for every person, computes the per-person sums and
// loads the grid. Households with 100 and with 1,000 rows of other income and expenses per
// person, spread over all fourteen groups. The time per row must stay flat (goal: 1,000 at most
// 11 times 100). The asset composition form over the same households, the first two persons of
// each holding 100 and 1,000 other assets each: one run lists every asset with its share, sorts
// and loads the grouped grid; the time per row must stay flat as well (1,000 at most 11 times
// 100). The cover analysis form for one person beside each household, holding 100 and 1,000
// insurance contracts with five covered risks each: one run lists every risk row,
// builds the risk totals and loads the three-level grid; the time per risk row must stay flat
// (1,000 at most 15 times 100). SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a
// running server.
//
//   bench_evaluation_forms [rounds]     (default 3)
#include "BenchSupport.h"
#include "CGroupedGrid.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "HouseholdSchemas.h"
#include "assets/AssetsModule.h"
#include "contracts/ContractsModule.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/VxPersAbsicherung.h"
#include "evaluations/VxPersLiquiditaet.h"
#include "evaluations/VxPersVerm.h"
#include "evaluations/forms/TFrmVxPersAbsicherung.h"
#include "evaluations/forms/TFrmVxPersLQVorschau.h"
#include "evaluations/forms/TFrmVxPersVermoegen.h"
#include "persons/VxWaehrungen.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

using Bench::check;
using Bench::out;

constexpr int Persons = 10;
// The risks each contract of the cover analysis covers, and the id of the cover's person of a
// household (this plus the household's first person).
constexpr int CoverRisks = 5;
constexpr int CoverPersonOffset = 900;
// The first person of each household, and the rows each of its persons has.
const QList<std::pair<int, int>> Households{{1, 100}, {101, 1000}};

using BenchUser = Bench::EmployeeUser;

void exec(QSqlQuery &q, const QString &sql)
{
    check(q.exec(sql), q);
}

// Persons, their rows and the relations (type 9, "Sonstige") from the household's first person
// to the nine others, as multi-row INSERTs of a thousand rows each.
void fill(QSqlQuery &q)
{
    QStringList persons;
    QStringList relations;
    QStringList rows;
    QStringList assets;
    QStringList contracts;
    QStringList risks;
    int key = 0;
    int contract = 0;
    int risk = 0;
    int asset = 0;
    int relation = 0;
    for (const auto &[first, count] : Households) {
        for (int p = first; p < first + Persons; ++p) {
            persons << QStringLiteral("(%1, 'Person', '%1')").arg(p);
            for (int i = 0; p < first + 2 && i < count; ++i)
                assets << QStringLiteral("(%1, %2, 'Anlage', %3, %4)")
                              .arg(++asset)
                              .arg(p)
                              .arg(1000 + i % 700)
                              .arg(i % 3 + 1);
            if (p != first)
                relations << QStringLiteral("(%1, %2, %3, 9, 9)").arg(++relation).arg(first).arg(p);
            for (int i = 0; i < count; ++i)
                rows << QStringLiteral("(%1, %2, %3, 'Eintrag', %4, 12, 1, '2020-01-01', %5)")
                            .arg(++key)
                            .arg(p)
                            .arg(i % 14 + 1)
                            .arg(100 + i % 50)
                            .arg(i % 5 == 0 ? QStringLiteral("'2031-12-31'")
                                            : QStringLiteral("NULL"));
        }
    }
    // The cover's persons stand apart, so that their contracts reach no other evaluation.
    for (const auto &[first, count] : Households) {
        const int holder = CoverPersonOffset + first;
        persons << QStringLiteral("(%1, 'Versichert', '%1')").arg(holder);
        for (int i = 0; i < count; ++i) {
            contracts << QStringLiteral("(%1, %2, 1, 1, 'V-%1', '2020-01-01')")
                             .arg(++contract)
                             .arg(holder);
            for (int r = 1; r <= CoverRisks; ++r)
                risks << QStringLiteral("(%1, %2, %3, 1, 0, %4, 1, 0, 1)")
                             .arg(++risk)
                             .arg(contract)
                             .arg(r)
                             .arg(1000 * r + i % 100);
        }
    }
    const auto insert = [&](const QString &head, const QStringList &values) {
        for (qsizetype start = 0; start < values.size(); start += 1000)
            exec(q, head + values.mid(start, 1000).join(u','));
    };
    insert(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                          "VALUES "),
           persons);
    insert(QStringLiteral("INSERT INTO VxPersBez VALUES "), relations);
    insert(QStringLiteral("INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
                          "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstBetrag, "
                          "VxPersEASonstBetragAnz, VxPersEASonstVeraenderung, "
                          "VxPersEASonstVon, VxPersEASonstBis) VALUES "),
           rows);
    // One kind covering five risks, with the risks' intervals as the charts read them.
    exec(q, QStringLiteral("INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, "
                           "VxVersArtKapitalgedeckt) VALUES (1, 'Kapitalleben', 1)"));
    QStringList catalogue;
    QStringList links;
    for (int r = 1; r <= CoverRisks; ++r) {
        catalogue << QStringLiteral("(%1, 'Risiko %1', 1, 1, %2)").arg(r).arg(r % 2 ? 1 : 2);
        links << QStringLiteral("(%1, 1, %1)").arg(r);
    }
    insert(QStringLiteral("INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, "
                          "VxVersRisikoKatId, VxVersRisikoEinheitStd, VxVersRisikoIntervallId) "
                          "VALUES "),
           catalogue);
    insert(QStringLiteral("INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
                          "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId) VALUES "),
           links);
    insert(QStringLiteral("INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
                          "VxPersVersArtId, VxPersVersWhrgId, VxPersVersNr, VxPersVersBeginn) "
                          "VALUES "),
           contracts);
    insert(QStringLiteral("INSERT INTO VxPersVersicherungRisiko (VxPersVersRisikoId, "
                          "VxPersVersRisikoPersVersId, VxPersVersRisikoArtZuRisikoId, "
                          "VxPersVersRisikoAbgesichert, VxPersVersRisikoGesamt, "
                          "VxPersVersRisikoBetrag, VxPersVersRisikoEinheit, "
                          "VxPersVersRisikoVeraenderung, VxPersVersRisikoEinheitVeraend) VALUES "),
           risks);
    insert(QStringLiteral("INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, "
                          "VxPersSonstAnlPersId, VxPersSonstAnlBez, VxPersSonstAnlWert, "
                          "VxPersSonstAnlRisikoklasse) VALUES "),
           assets);
}

void run(const QString &label, int rounds)
{
    TFrmVxPersLQVorschau form;
    RPersAuswRelations relations;
    relations.BezTypIds = QVariantList{9};
    qint64 times[2] = {0, 0};
    for (int h = 0; h < 2; ++h) {
        const int first = Households[h].first;
        // Each run reads every person again: the preview moves from person to person.
        times[h] = Bench::best(rounds, [&] { form.Prepare(first, 1, relations); });
        out() << label << ": household of " << Persons << " persons with " << Households[h].second
              << " rows each: " << times[h] / 1000 << " us, " << form.Preview()->RecordCount()
              << " preview rows, " << form.Grid()->Root()->children.size() << " persons in the grid"
              << Qt::endl;
        if (form.Grid()->Root()->children.size() != size_t(Persons)) {
            out() << "not every person evaluated" << Qt::endl;
            std::exit(1);
        }
    }
    Bench::ratioGoal(QStringLiteral("preview-form-1000-vs-100-rows-") + label.toLower(), times[1],
                     times[0], 11.0);

    TFrmVxPersVermoegen composition;
    for (int h = 0; h < 2; ++h) {
        const int first = Households[h].first;
        times[h] = Bench::best(rounds, [&] { composition.Prepare(first, 1, relations); });
        const int listed = composition.Composition()->RecordCount();
        out() << label << ": composition of two persons with " << Households[h].second
              << " assets each: " << times[h] / 1000 << " us, " << listed << " rows" << Qt::endl;
        if (listed != 2 * Households[h].second) {
            out() << "not every asset listed" << Qt::endl;
            std::exit(1);
        }
    }
    Bench::ratioGoal(QStringLiteral("composition-form-1000-vs-100-assets-") + label.toLower(),
                     times[1], times[0], 11.0);

    TFrmVxPersAbsicherung cover;
    for (int h = 0; h < 2; ++h) {
        const int first = Households[h].first;
        times[h] = Bench::best(
            rounds, [&] { cover.Prepare(CoverPersonOffset + first, 1, RPersAuswRelations()); });
        const int listed = cover.Cover()->RecordCount();
        out() << label << ": cover of one person with " << Households[h].second << " contracts of "
              << CoverRisks << " risks: " << times[h] / 1000 << " us, " << listed << " risk rows, "
              << cover.Grid()->RowCount(cover.RiskLevel()) << " risk totals" << Qt::endl;
        if (listed != CoverRisks * Households[h].second ||
            cover.Grid()->RowCount(cover.RiskLevel()) != CoverRisks) {
            out() << "not every risk row listed" << Qt::endl;
            std::exit(1);
        }
    }
    Bench::ratioGoal(QStringLiteral("cover-form-1000-vs-100-contracts-") + label.toLower(),
                     times[1], times[0], 15.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    CFixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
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
        fill(q);
        db.commit();
        run(label, rounds);
    });
}
