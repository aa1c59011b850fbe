// A commission list of 1,000 rows over 1,000 contracts of a test kind: opening the list and
// reading the calculated contract columns of every row (kind name, number, description, volume,
// begin, end), against the same number of raw prepared lookups of the contract rows. Prints both
// times and their ratio (goal: at most 3: one table object per kind and list, not one per row).
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server (user and password
// from VX_TEST_MYSQL_USER / VX_TEST_MYSQL_PASSWORD).
//
//   bench_commissions [rows]     (default 1000)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "assets/AssetsSchema.h"
#include "assets/VxPersBetProvisionen.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxParam.h"
#include "persons/VxWaehrungen.h"
#include "sql/CoreSchema.h"
#include "tests/assets/AssetTestKinds.h"

namespace {

using Bench::check;
using Bench::out;

// Upper bound for the list time divided by the raw lookup time, checked by Bench::ratioGoal at the
// end of run.
constexpr double GoalRatio = 3.0;

using BenchUser = Bench::EmployeeUser;

// Builds one person with rows contracts and rows commissions, all in one transaction. Commission
// i+1 points to contract rows - i, so with 1000 rows commission 1 points to contract 1000 and
// commission 1000 to contract 1. Contract i+1 begins on 2015-01-01 plus i days, ends ten years
// later plus i days, and has the amount 1000 + i.
void fill(QSqlDatabase db, int rows)
{
    QSqlQuery q(db);
    check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, "
                                "'Anders')")),
          q);
    // A single commit covers every batch statement instead of one commit per INSERT.
    db.transaction();
    const QDate base(2015, 1, 1);
    // Rows go in batches of 500 per multi-row INSERT. For 1000 rows, start takes the values 0 and
    // 500, giving two statements per table.
    for (int start = 0; start < rows; start += 500) {
        QStringList contracts;
        QStringList commissions;
        for (int i = start; i < std::min(rows, start + 500); ++i) {
            contracts << QStringLiteral("(%1, 1, 'N-%1', 'Vertrag %1', '%2', '%3', %4)")
                             .arg(i + 1)
                             .arg(base.addDays(i).toString(Qt::ISODate))
                             .arg(base.addYears(10).addDays(i).toString(Qt::ISODate))
                             .arg(1000 + i);
            commissions << QStringLiteral("(%1, 1, %2, %3, 'Provision %1', 1, 250, 0)")
                               .arg(i + 1)
                               .arg(AssetTest::VertragTyp)
                               .arg(rows - i);
        }
        check(q.exec(QStringLiteral("INSERT INTO TstVertrag (TstVertragId, TstVertragPersId, "
                                    "TstVertragNr, TstVertragBez, TstVertragBeginn, "
                                    "TstVertragEnde, TstVertragBetrag) VALUES ") +
                     contracts.join(u',')),
              q);
        check(q.exec(QStringLiteral("INSERT INTO VxPersBeteiligungProv (VxPersBetProvId, "
                                    "VxPersBetProvPersId, VxPersBetProvBetTyp, "
                                    "VxPersBetProvBetId, VxPersBetProvBez, VxPersBetProvWhrgId, "
                                    "VxPersBetProvBetrag, VxPersBetProvEingang) VALUES ") +
                     commissions.join(u',')),
              q);
    }
    db.commit();
}

void run(const QString &label, int rows)
{
    using namespace AssetsSchema;
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    fill(db, rows);

    qint64 checksum = 0;
    Money volumes;
    const QStringList columns{ProvAnlageArtBez, ProvAnlageNr, ProvAnlageBez, ProvAnlageBeginn,
                              ProvAnlageEnde};
    // Each call builds and opens a fresh commission table object, so every timed run includes the
    // open. The five text columns add their lengths to checksum and the volumes are summed; both
    // totals are printed, so every calculated value is read.
    const auto list = [&] {
        VxPersBeteiligungProv commissions;
        commissions.Reopen();
        for (commissions.First(); !commissions.Eof(); commissions.Next()) {
            for (const QString &column : columns)
                checksum += commissions.FieldByName(column).AsString().size();
            volumes += commissions.FieldByName(ProvAnlageVol).AsMoney();
        }
    };
    // Forward-only, because each lookup reads its single row once.
    QSqlQuery raw(db);
    raw.setForwardOnly(true);
    check(raw.prepare(QStringLiteral("SELECT TstVertragId, TstVertragPersId, TstVertragNr, "
                                     "TstVertragBez, TstVertragBeginn, TstVertragEnde, "
                                     "TstVertragBetrag, TstVertragWhrgId FROM TstVertrag WHERE "
                                     "TstVertragId = ?")),
          raw);
    double rawVolumes = 0;
    // Runs one lookup per contract id from 1 to rows, the same number of contracts the list
    // touches. Result columns 2 to 5 (number, description, begin, end) add their string lengths to
    // checksum, and column 6 (the amount) is summed as a double beside the list's money total.
    const auto rawLookups = [&] {
        for (int id = 1; id <= rows; ++id) {
            raw.bindValue(0, id);
            check(raw.exec(), raw);
            while (raw.next()) {
                for (int i = 2; i < 6; ++i)
                    checksum += raw.value(i).toString().size();
                rawVolumes += raw.value(6).toDouble();
            }
            // Releases the result of this execution before the statement is bound and run again
            // for the next id.
            raw.finish();
        }
    };
    // Kept outside the best-of-three timings below, so preparation cost stays out of listNs.
    list(); // first use prepares
    const qint64 listNs = Bench::best(3, list);
    const qint64 rawNs = Bench::best(3, rawLookups);
    // For example, a list at 30 ms against raw lookups at 12 ms gives 2.5, within GoalRatio.
    const double ratio = double(listNs) / double(rawNs);
    out() << label << ": " << rows << " commissions over " << rows << " contracts (checksum "
          << checksum << ", " << volumes.toString(2) << " / " << QString::number(rawVolumes, 'f', 2)
          << ")\n"
          << "  commission list with contract columns: " << listNs / 1e6 << " ms\n"
          << "  raw prepared lookups of the contracts: " << rawNs / 1e6 << " ms\n"
          << "  ratio list / raw:                      " << ratio << "\n"
          << Qt::flush;
    Bench::ratioGoal(QStringLiteral("list-vs-raw-") + label.toLower(), listNs, rawNs, GoalRatio);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The row count comes from the first argument and is at least 1; a non-numeric argument
    // converts to 0 and so becomes 1.
    const int rows = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    return Bench::forEachAppDatabase(CoreDbSchema(), [rows](const QString &label, bool) {
        // Every schema is registered before Connect below.
        for (const CDbSchema &schema :
             {ParamDbSchema(), CurrencyDbSchema(), MasterDataDbSchema(), PersonsDbSchema(),
              FollowUpDbSchema(), AssessmentDbSchema(), AssetsDbSchema(), AssetTest::Schema()})
            RegisterDbSchema(schema);
        GetAppManager()->Connect(true, 0);
        // The user and the table classes are set up after connecting and before run, which fills
        // and reads through them.
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterParamTableClasses();
        RegisterCurrencyTableClasses();
        RegisterFollowUpTableClasses();
        RegisterCommissionTableClasses();
        AssetTest::RegisterKinds();
        run(label, rows);
    });
}
