// The financial planner's values through the real planexport library, loaded from an install
// folder as the export engine loads it: one template run (init, the liquidity section
// VxSStFPIniGetSectLQ, the incomes VxSStFPXmlGetIncomeAll, finish) for a person with 20 and
// for one with 200 assets, spread evenly over the kinds the values sum (securities, bank
// deposits, building-society contracts, insurance, funds, real-estate shares, other income).
// Goal: the run for 200 assets takes at most 12 times that for 20, so the work grows with the
// assets and not faster.
//
// The statements of a run are counted in the trace, with each getter called once and called
// 30 times: a run reads what it needs once, so 30 calls send no more statements than one
// (goal: no extra statement).
//
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_planexport [rounds]     (default 5)
#include "../tests/libraries/ExportLibraryCaller.h"
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "HouseholdSchemas.h"
#include "assets/AssetsModule.h"
#include "contracts/ContractsModule.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "support/AppFolders.h"
#include "users/UserSchema.h"

#include <QTemporaryDir>

namespace {

using Bench::check;
using Bench::out;

const QDate Today(2026, 3, 10);
constexpr double GrowthLimit = 12.0;
constexpr int Kinds = 7;

void exec(QSqlQuery &q, const QString &sql)
{
    check(q.exec(sql), q);
}

// Runs the INSERT head with the value rows, a thousand rows per statement.
void insertRows(QSqlQuery &q, const QString &head, const QStringList &rows)
{
    for (qsizetype start = 0; start < rows.size(); start += 1000)
        exec(q, head + rows.mid(start, 1000).join(u','));
}

// The user 7 who calls the library, one security with a price, an insurance kind and the
// persons 1 and 2 with `small` and `large` assets; asset n is of kind n % 7. Fund and
// real-estate rows carry yearly flows; deposits, building-society contracts and securities
// savings plans; insurance runs to 2040; other income has one row per asset.
void fillHousehold(QSqlDatabase db, int small, int large)
{
    QSqlQuery q(db);
    db.transaction();
    exec(q, QStringLiteral("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive) "
                           "VALUES (7, 'anna', 'Anna Beraterin', 1)"));
    exec(q, QStringLiteral("INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, "
                           "VxWPKursupdate) VALUES (1, 'Fonds', 1, 0)"));
    exec(q, QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (1, 1, '2020-01-01', 10, 10, "
                           "NULL)"));
    exec(q, QStringLiteral("INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, "
                           "VxVersArtKapitalgedeckt) VALUES (1, 'Kapitalleben', 1)"));
    exec(q, QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, "
                           "VxPersonGebTag) VALUES (1, 'Anders', 'Anna', '1970-05-01'), (2, "
                           "'Berger', 'Bernd', '1968-07-15')"));
    QStringList accounts, securities, deposits, depositRows, bsv, insurance, funds, fundFlows,
        holdings, estates, shares, income;
    int key = 1000;
    int flowKey = 0;
    for (const auto &[person, count] : QList<std::pair<int, int>>{{1, small}, {2, large}}) {
        for (int n = 0; n < count; ++n) {
            const int id = ++key;
            switch (n % Kinds) {
            case 0:
                accounts << QStringLiteral("(%1, %2, 2, 0, '2018-01-01')").arg(id).arg(person);
                securities << QStringLiteral("(%1, %1, 1, 0, 0, 50, 2)").arg(id);
                break;
            case 1:
                accounts << QStringLiteral("(%1, %2, 3, 0, '2018-01-01')").arg(id).arg(person);
                deposits << QStringLiteral("(%1, %1, 100, 2, '2026-04-01', 1, 13000, 0, "
                                           "'2035-03-01')")
                                .arg(id);
                depositRows
                    << QStringLiteral("(%1, %1, '2024-01-02', 2, 1000, 1000, 0, 0, 1)").arg(id);
                break;
            case 2:
                accounts << QStringLiteral("(%1, %2, 5, 0, '2020-01-01')").arg(id).arg(person);
                bsv << QStringLiteral("(%1, %1, 0, 100, '2020-01-01', 2, 1, 0, 2, '2020-12-31')")
                           .arg(id);
                break;
            case 3:
                insurance << QStringLiteral("(%1, %2, 1, '2010-01-01', '2040-12-31')")
                                 .arg(id)
                                 .arg(person);
                break;
            case 4:
                funds << QStringLiteral("(%1, 'Fonds %1', 1, 2020, 2040, 0)").arg(id);
                for (int year = 2026; year <= 2030; ++year)
                    fundFlows << QStringLiteral("(%1, %2, '%3-12-31', 1.5, 1.25, 0)")
                                     .arg(++flowKey)
                                     .arg(id)
                                     .arg(year);
                holdings
                    << QStringLiteral("(%1, %2, %1, 10000, '2020-01-01', 0)").arg(id).arg(person);
                break;
            case 5:
                estates << QStringLiteral("(%1)").arg(id);
                shares << QStringLiteral("(%1, %2, %1, 100, 0, '2005-03-01')").arg(id).arg(person);
                break;
            default:
                income << QStringLiteral("(%1, %2, %3, 'Eintrag', %4, 12, 1, '2020-01-01')")
                              .arg(id)
                              .arg(person)
                              .arg(n % 14 + 1)
                              .arg(100 + n % 50);
            }
        }
    }
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                              "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoEroeffnung) VALUES "),
               accounts);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, "
                              "VxPersWPWPId, VxPersWPGenUmsaetze, VxPersWPKursgrenzen, "
                              "VxPersWPSparbetrag, VxPersWPSparIntervall) VALUES "),
               securities);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersBankanlage (VxPersBankAnlId, "
                              "VxPersBankAnlKtoId, VxPersBankAnlSparbetrag, "
                              "VxPersBankAnlSparIntervall, VxPersBankAnlSpardatum, "
                              "VxPersBankAnlSparTag, VxPersBankAnlZielsumme, "
                              "VxPersBankAnlGenUmsaetze, VxPersBankAnlFaellig) VALUES "),
               deposits);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, "
                              "VxPersBankAnlUmsatzAnlId, VxPersBankAnlUmsatzDatum, "
                              "VxPersBankAnlUmsatzBez, VxPersBankAnlUmsatzBetrag, "
                              "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzSpar, "
                              "VxPersBankAnlUmsatzZins, VxPersBankAnlUmsatzBenutzerDef) VALUES "),
               depositRows);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersBSV (VxPersBSVId, VxPersBSVKtoId, "
                              "VxPersBSVGenSparumsaetze, VxPersBSVSparbetrag, "
                              "VxPersBSVSpardatum, VxPersBSVSparIntervall, VxPersBSVSparTag, "
                              "VxPersBSVGenZins, VxPersBSVHabensatz, VxPersBSVZinsdatum) VALUES "),
               bsv);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
                              "VxPersVersArtId, VxPersVersBeginn, VxPersVersEnde) VALUES "),
               insurance);
    insertRows(q,
               QStringLiteral("INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsWhrgId, "
                              "VxGFondsStart, VxGFondsEnde, VxGFondsTeilverkauf) VALUES "),
               funds);
    insertRows(q,
               QStringLiteral("INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, "
                              "VxGFondsLQDatum, VxGFondsLQSoll, VxGFondsLQIst, "
                              "VxGFondsLQVerkauf) VALUES "),
               fundFlows);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, "
                              "VxPersGFondsGFId, VxPersGFondsBetSumme, VxPersGFondsBeitritt, "
                              "VxPersGFondsFremd) VALUES "),
               holdings);
    insertRows(q, QStringLiteral("INSERT INTO VxImmobilie (VxImmoId) VALUES "), estates);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, "
                              "VxPersImmoImmoId, VxPersImmoAnteil, VxPersImmoEigen, "
                              "VxPersImmoDatum) VALUES "),
               shares);
    insertRows(q,
               QStringLiteral("INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
                              "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstBetrag, "
                              "VxPersEASonstBetragAnz, VxPersEASonstVeraenderung, "
                              "VxPersEASonstVon) VALUES "),
               income);
    db.commit();
}

// One template run for the person: init, each getter called `calls` times (the liquidity
// section and the incomes in turn), finish. Stops the benchmark when the library fails or
// gives no value.
void templateRun(FrameCaller &library, int person, int calls)
{
    const VxExportKey key{2, person, 1};
    if (library.init(&key, 7) != 0) {
        out() << "init failed: " << library.lastError() << Qt::endl;
        std::exit(1);
    }
    for (int call = 0; call < calls; ++call) {
        for (const char *getter : {"VxSStFPIniGetSectLQ", "VxSStFPXmlGetIncomeAll"}) {
            if (library.call(getter).first <= 0) {
                out() << getter << " failed: " << library.lastError() << Qt::endl;
                std::exit(1);
            }
        }
    }
    if (library.finish() != 0) {
        out() << "finish failed: " << library.lastError() << Qt::endl;
        std::exit(1);
    }
}

// The library in an install folder: bin holds it and the configuration of the bench's
// database; the machine's settings name the folder.
class Install
{
public:
    explicit Install(const QString &machineConfigDir)
    {
        const QDir bin(m_root.filePath(QStringLiteral("bin")));
        QDir().mkpath(bin.filePath(QStringLiteral("config")));
        const QDir config(QDir(GetAppManager()->BaseDir()).filePath(QStringLiteral("config")));
        for (const QString &file : config.entryList(QDir::Files))
            QFile::copy(config.filePath(file), bin.filePath(QStringLiteral("config/") + file));
        m_library = bin.filePath(QFileInfo(QStringLiteral(VX_PLANEXPORT_LIBRARY)).fileName());
        if (!QFile::copy(QStringLiteral(VX_PLANEXPORT_LIBRARY), m_library)) {
            out() << "cannot copy " << VX_PLANEXPORT_LIBRARY << Qt::endl;
            std::exit(1);
        }
        Bench::writeLines(machineConfigDir + QStringLiteral("/Halvenwerk/registry.ini"),
                          {QStringLiteral("[Software/Halvenwerk/Quorvel]"),
                           QStringLiteral("InstallDir=") + m_root.path() + u'/'});
        SetInstallRootOverride(m_root.path());
    }
    ~Install() { SetInstallRootOverride(QString()); }
    const QString &library() const { return m_library; }

private:
    QTemporaryDir m_root;
    QString m_library;
};

void runPlanExport(const QString &label, int rounds, const QString &machineConfigDir)
{
    const int sizes[2] = {20, 200};
    fillHousehold(GetAppManager()->Connection()->Database(), sizes[0], sizes[1]);
    Install install(machineConfigDir);
    FrameCaller library(install.library());
    qint64 times[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        templateRun(library, i + 1, 1);
        times[i] = Bench::best(rounds, [&] { templateRun(library, i + 1, 1); });
    }
    out() << label << ": one run with both getters\n";
    for (int i = 0; i < 2; ++i)
        out() << "  " << sizes[i] << " assets: " << times[i] / 1e6 << " ms ("
              << times[i] / sizes[i] / 1e3 << " us per asset)\n";
    out() << "  statements per run (trace):";
    qsizetype extra = 0;
    for (int i = 0; i < 2; ++i) {
        const qsizetype one =
            Bench::tracedStatements([&] { templateRun(library, i + 1, 1); }).size();
        const qsizetype thirty =
            Bench::tracedStatements([&] { templateRun(library, i + 1, 30); }).size();
        out() << (i ? "," : "") << ' ' << sizes[i] << " assets " << one << " with 1 call, "
              << thirty << " with 30";
        extra = std::max(extra, thirty - one);
    }
    out() << Qt::endl;
    const QString suffix = u'-' + label.toLower();
    Bench::ratioGoal(QStringLiteral("run-200-vs-20-assets") + suffix, times[1], times[0],
                     GrowthLimit);
    Bench::goal(QStringLiteral("statements-30-vs-1-call") + suffix, double(extra),
                QStringLiteral("statements more"), 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    // The trace switch and the install folder go into settings of this run only.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.filePath(QStringLiteral("user")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", settings.filePath(QStringLiteral("machine")).toLocal8Bit());
    qputenv("TEMP", settings.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(settings.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDateTime(Today, QTime(9, 0)));
    QList<CDbSchema> schemas = Bench::householdSchemas();
    schemas << UserDbSchema();
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        RegisterParamTableClasses();
        RegisterCurrencyTableClasses();
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        RegisterAssetsData();
        RegisterContractsData();
        runPlanExport(label, rounds, settings.filePath(QStringLiteral("machine")));
    });
}
