// The section "EA" of the real-estate print: for an owner share with two linked 30-year
// monthly loans, the share's yearly rent, costs, loan payments, liquid and tax results and loan
// balance over 10 and over 50 years, read from a freshly opened share each round, and the
// section written. Goal: 50 years at most 5.5 times 10 years (the loans' schedules are read
// once, not again for every year and figure). SQLite always; MariaDB too when
// VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_real_estate_print [rounds]     (default 5)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "contracts/RealEstateSchema.h"
#include "contracts/VxImmoPrint.h"
#include "contracts/VxImmobilien.h"
#include "contracts/VxPersImmobilien.h"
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
using namespace RealEstateSchema;

constexpr int FirstYear = 2000;
constexpr double RatioLimit = 5.5;

using BenchUser = Bench::EmployeeUser;

// Person 1 owning object 1 wholly (share 1) with 50 years of rows, and two monthly loans of
// 30 years from 2000 linked to the share.
void prepare(QSqlDatabase db)
{
    QSqlQuery q(db);
    QStringList sql{
        QStringLiteral("INSERT INTO VxPerson (VxPersonId) VALUES (1)"),
        QStringLiteral("INSERT INTO VxImmobilie (VxImmoId, VxImmoBez) VALUES (1, 'Objekt')"),
        QStringLiteral("INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, "
                       "VxPersImmoImmoId, VxPersImmoAnteil, VxPersImmoDatum, VxPersImmoEigen) "
                       "VALUES (1, 1, 1, 100, '2000-01-01', 0)"),
    };
    const struct
    {
        int id;
        int amount;
        int rate;
    } loans[] = {{1, 200000, 955}, {2, 100000, 478}};
    for (const auto &l : loans) {
        sql << QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                              "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (%1, "
                              "1, 4, 0, '2000-01-01')")
                   .arg(l.id)
            << QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                              "VxPersKreditBetrag) VALUES (%1, %1, %2)")
                   .arg(l.id)
                   .arg(l.amount)
            << QStringLiteral("INSERT INTO VxPersKreditZhlgKond (VxPersKrZhlgKondId, "
                              "VxPersKrZhlgKondKrId, VxPersKrZhlgKondVon, VxPersKrZhlgKondZins, "
                              "VxPersKrZhlgKondZinsberech, VxPersKrZhlgKondZinsBindg, "
                              "VxPersKrZhlgKondTilgung, VxPersKrZhlgKondRate, "
                              "VxPersKrZhlgKondZahlweise) VALUES (%1, %1, '2000-01-01', 4, 2, 0, "
                              "1, %2, 2)")
                   .arg(l.id)
                   .arg(l.rate)
            << QStringLiteral("INSERT INTO VxPersImmoZuPersKredit (VxPersImmoZuKrId, "
                              "VxPersImmoZuKrPersImmoId, VxPersImmoZuKrPersKrId) VALUES (%1, 1, "
                              "%1)")
                   .arg(l.id);
    }
    for (int year = FirstYear; year < FirstYear + 50; ++year)
        sql << QStringLiteral("INSERT INTO VxImmoEinnahmeAusgabe (VxImmoEAId, VxImmoEAImmoId, "
                              "VxImmoEAJahr, VxImmoEAMiete, VxImmoEAKosten, VxImmoEAAfa) VALUES "
                              "(%1, 1, %2, %3, 2000, 5000)")
                   .arg(year - FirstYear + 1)
                   .arg(year)
                   .arg(12000 + 100 * (year - FirstYear));
    for (const QString &statement : sql)
        check(q.exec(statement), q);
    // The schedules, built as the loan form builds them.
    VxPersKredit loan;
    loan.Reopen();
    for (loan.First(); !loan.Eof(); loan.Next()) {
        loan.StartTransaction();
        loan.BuildLoanSchedule({}, Money::fromInt(-1));
        loan.CommitTransaction();
    }
}

qint64 section(int years, int rounds, int &rows)
{
    return Bench::best(rounds, [&] {
        VxPersImmobilie share;
        share.OpenForPerson(1, false);
        ImmoPrint::Data data;
        data.yearSection = true;
        data.years = ImmoPrint::CollectYears(share, FirstYear, FirstYear + years - 1);
        rows = int(data.years.size());
        const QString xml = ImmoPrint::Build(data);
        if (xml.isEmpty())
            std::exit(1);
    });
}

void run(const QString &label, int rounds)
{
    prepare(GetAppManager()->Connection()->Database());
    int rows10 = 0;
    int rows50 = 0;
    // Once untimed: the server's and the driver's first preparation of each statement.
    section(50, 1, rows50);
    const qint64 ten = section(10, rounds, rows10);
    const qint64 fifty = section(50, rounds, rows50);
    out() << label << ": section EA over " << rows10 << " years: " << ten / 1000 << " us, over "
          << rows50 << " years: " << fifty / 1000 << " us" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("ea-50-vs-10-years-") + label.toLower(), fifty, ten,
                     RatioLimit);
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
    CFixedClock clock(QDate(2025, 6, 1));
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  LoansDbSchema(),
                                   RealEstateDbSchema()};
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterLoanTableClasses();
        RegisterRealEstateObjectClasses();
        RegisterRealEstateShareClasses();
        run(label, rounds);
    });
}
