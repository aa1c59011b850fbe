// Opening the depot form offscreen for a person with 20 and with 200 holdings (ten holdings per
// depot, 1,000 prices per security, three transactions per holding), on SQLite and MariaDB:
// the form is created, its person list restricted to the person, the depots reopened and every
// cell of the master view read, as showing the whole expanded tree does. Prints the statements
// of one open (read from the trace) and the time per holding.
//
// Goals: time per holding at 200 at most 1.3 times that at 20; the statements grow by the same
// number per holding (statements at 200 minus at 20 = 180 times a whole constant), and 200
// holdings in 2 depots read as many statements as in 20 depots (no statement per depot).

#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "assets/forms/CMasterDetailView.h"
#include "assets/forms/TFrmVxPersWertpapier.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersKto.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"
#include "support/TextUtils.h"
#include "users/UserSchema.h"

#include <QApplication>

namespace {

using Bench::check;
using Bench::out;

constexpr int PricesPerSecurity = 1000;
constexpr int HoldingsPerDepot = 10;

using BenchUser = Bench::EmployeeUser;

// Person `person` with `holdings` holdings in depots of `perDepot`, each in a security of its
// own with its prices and three transactions.
void fillPerson(QSqlDatabase db, int person, int holdings, int perDepot, int &nextKey)
{
    QSqlQuery q(db);
    db.transaction();
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (%1, "
                                "'Person %1')")
                     .arg(person)),
          q);
    int depot = 0;
    for (int h = 0; h < holdings; ++h) {
        if (h % perDepot == 0) {
            depot = nextKey++;
            check(q.exec(QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                        "VxPersKtoTypId, VxPersKtoNr, VxPersKtoFremd) VALUES "
                                        "(%1, %2, 2, 'D-%1', 0)")
                             .arg(depot)
                             .arg(person)),
                  q);
        }
        const int security = nextKey++;
        const int holding = nextKey++;
        // Every other security in US dollars.
        check(q.exec(QStringLiteral("INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, "
                                    "VxWPArtId, VxWPWhrgId, VxWPKursupdate) VALUES (%1, 'Fonds "
                                    "%1', 'W%1', 1, %2, 0)")
                         .arg(security)
                         .arg(h % 2 == 0 ? 1 : 2)),
              q);
        QStringList prices;
        const QDate first(2020, 1, 1);
        for (int p = 0; p < PricesPerSecurity; ++p)
            prices << QStringLiteral("(%1, %2, '%3', %4, %4, NULL)")
                          .arg(nextKey++)
                          .arg(security)
                          .arg(first.addDays(p).toString(Qt::ISODate))
                          .arg(10 + p % 7);
        check(q.exec(QStringLiteral("INSERT INTO VxWertpapierKurs VALUES ") + prices.join(u',')),
              q);
        check(q.exec(QStringLiteral("INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, "
                                    "VxPersWPWPId, VxPersWPGenUmsaetze, VxPersWPKursgrenzen, "
                                    "VxPersWPSparbetrag, VxPersWPSparIntervall) VALUES (%1, %2, "
                                    "%3, 0, 0, 50, 2)")
                         .arg(holding)
                         .arg(depot)
                         .arg(security)),
              q);
        for (int t = 0; t < 3; ++t)
            check(q.exec(QStringLiteral("INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, "
                                        "VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum, "
                                        "VxPersWPUmsatzBez, VxPersWPUmsatzBetrag, "
                                        "VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, "
                                        "VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, "
                                        "VxPersWPUmsatzImportiert) VALUES (%1, %2, '%3', 1, 100, "
                                        "%4, %5, 0, 0, 0)")
                             .arg(nextKey++)
                             .arg(holding)
                             .arg(QDate(2021, 1 + t, 1).toString(Qt::ISODate))
                             .arg(t + 1)
                             .arg((t + 1) * 100)),
                  q);
    }
    db.commit();
}

// Opens the form on the person and reads every cell of the tree; returns the cells read.
int openForm(int person)
{
    auto form = std::make_unique<TFrmVxPersWertpapier>();
    form->SetRightsApplied(true);
    form->show();
    TFrmVxPersAssetBasis::RestrictAndReopen(form->PersonList(), QStringLiteral("VxPersonId"),
                                            person);
    form->DepotTable()->Reopen();
    CMasterDetailModel *model = form->grdVxPersWPData->Model();
    int cells = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex depot = model->index(row, 0);
        for (int column = 0; column < model->columnCount(); ++column)
            cells += model->index(row, column).data().isValid() ? 1 : 0;
        for (int child = 0; child < model->rowCount(depot); ++child)
            for (int column = 0; column < model->columnCount(); ++column)
                cells += model->index(child, column, depot).data().isValid() ? 1 : 0;
    }
    return cells;
}

int countStatements(int person)
{
    const QString traceFile = GetTraceFileName();
    QFile::remove(traceFile);
    openForm(person);
    const QString trace = ReadTextFile(traceFile);
    if (qEnvironmentVariableIsSet("VX_BENCH_KEEP_TRACE"))
        QFile::copy(traceFile, QStringLiteral("/tmp/depot_form_trace_%1.txt").arg(person));
    int statements = 0;
    for (const QString &line : trace.split(QStringLiteral("\r\n")))
        // A statement's text begins a line; its sub-statements stand inside or after brackets.
        if (line.startsWith(QLatin1String("SELECT ")))
            ++statements;
    return statements;
}

void run(const QString &label)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxWhrg VALUES (2, 'USD', '$', 'US-Dollar', 1)")), q);
    check(q.exec(QStringLiteral("INSERT INTO VxWhrgKurs VALUES (1, 2, '2019-01-01', 0.9)")), q);
    int nextKey = 1000;
    fillPerson(db, 1, 20, HoldingsPerDepot, nextKey);
    fillPerson(db, 2, 200, HoldingsPerDepot, nextKey);
    fillPerson(db, 3, 200, 100, nextKey);

    const QString registry =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvenwerk/registry.ini");
    Bench::writeLines(registry, {QStringLiteral("[Software/Halvenwerk/Quorvel]"),
                                 QStringLiteral("TraceLevel=1")});
    // The most of three opens: on MariaDB an open now and then writes a few statements fewer
    // to the trace.
    const auto most = [](int person) {
        int result = 0;
        for (int round = 0; round < 3; ++round)
            result = std::max(result, countStatements(person));
        return result;
    };
    const int small = most(1);
    const int large = most(2);
    const int fewDepots = most(3);
    QFile::remove(registry);

    openForm(1);
    const qint64 smallNs = Bench::best(3, [] { openForm(1); });
    const qint64 largeNs = Bench::best(3, [] { openForm(2); });
    const double perSmall = double(smallNs) / 20.0;
    const double perLarge = double(largeNs) / 200.0;
    const int growth = large - small;
    out() << label << ": depot form opened with its tree read\n"
          << "  20 holdings (2 depots):   " << small << " statements, " << perSmall / 1e6
          << " ms per holding\n"
          << "  200 holdings (20 depots): " << large << " statements, " << perLarge / 1e6
          << " ms per holding\n"
          << "  200 holdings (2 depots):  " << fewDepots << " statements\n"
          << "  statements per holding: " << double(growth) / 180.0 << Qt::flush;
    out() << Qt::endl;
    Bench::ratioGoal(label + QStringLiteral("_time_per_holding_200_vs_20"), qint64(perLarge),
                     qint64(perSmall), 1.3);
    // A whole number of statements per holding: the growth leaves no remainder over 180.
    Bench::goal(label + QStringLiteral("_statement_growth_remainder_of_180"), growth % 180,
                QStringLiteral("statements"), 0);
    Bench::goal(label + QStringLiteral("_statements_20_depots_minus_2_depots"), large - fewDepots,
                QStringLiteral("statements"), 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    QApplication app(argc, argv);
    CFixedClock clock(QDate(2024, 6, 1));
    const QList<CDbSchema> schemas{CoreDbSchema(),      UserDbSchema(),       ParamDbSchema(),
                                   CurrencyDbSchema(),  MasterDataDbSchema(), PersonsDbSchema(),
                                   FollowUpDbSchema(),  AssessmentDbSchema(), AssetsDbSchema(),
                                   SecuritiesDbSchema()};
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterPersKtoTableClasses();
        RegisterPersonTableClasses();
        RegisterSecuritiesTableClasses();
        RegisterPersSecuritiesTableClasses();
        run(label);
    });
}
