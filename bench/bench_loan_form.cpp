// The loan form on SQLite and MariaDB:
//  - the print document of a loan with 360 and with 1,440 payment-plan rows: the time per row
//    stays flat (1,440 rows at most 4.4 times 360), and the plan's grid gets no notification
//    while the rows are walked;
//  - reopening the loan accounts of a person with 50 and with 500 loans (each with a condition
//    and twelve plan rows), the person list restricted to the person: the time per loan stays
//    flat (500 at most 11 times 50).
//
//   bench_loan_form

#include "BenchSupport.h"
#include "CDbGrid.h"
#include "CSqlConnection.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditKto.h"
#include "assets/VxPersKreditUmsatz.h"
#include "assets/forms/TFrmVxPersKredit.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QApplication>

namespace {

// Number of repetitions handed to Bench::best for each timed step, both for the print and for the
// reopening.
constexpr int Rounds = 5;

// The statement is prepared once and returned, so each Filler member can bind and run it again for
// every row it inserts.
QSqlQuery prepared(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    Bench::check(q.prepare(sql), q);
    return q;
}

// Binds the values by position, the i-th value to the i-th '?', so the list must follow the order
// of the placeholders in the prepared statement.
void run(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    Bench::check(q.exec(), q);
}

// The queries are default member initializers that read db, and members are initialized in
// declaration order, so db must stay declared first or the statements would be prepared against an
// empty database.
struct Filler
{
    QSqlDatabase db;
    QSqlQuery account = prepared(db, "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                     "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoNr, "
                                     "VxPersKtoEroeffnung) VALUES (?, ?, 4, 0, ?, '2000-01-01')");
    QSqlQuery loan = prepared(db, "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                                  "VxPersKreditBez, VxPersKreditBetrag, VxPersKreditWhrgId) "
                                  "VALUES (?, ?, ?, 250000, 1)");
    QSqlQuery condition =
        prepared(db, "INSERT INTO VxPersKreditZhlgKond (VxPersKrZhlgKondId, VxPersKrZhlgKondKrId, "
                     "VxPersKrZhlgKondVon, VxPersKrZhlgKondBis, VxPersKrZhlgKondZins, "
                     "VxPersKrZhlgKondZinsberech, VxPersKrZhlgKondTilgung, "
                     "VxPersKrZhlgKondRate, VxPersKrZhlgKondZahlweise) "
                     "VALUES (?, ?, '2000-01-01', '2119-12-31', 3.5, 2, 1, 1200, 2)");
    QSqlQuery row = prepared(db, "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                                 "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzRate, "
                                 "VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, "
                                 "VxPersKrUmsatzRest, VxPersKrUmsatzStErg) "
                                 "VALUES (?, ?, ?, 1200, 700, 500, 0, ?, 0)");
    // Plan-row keys run on across loans, so VxPersKrUmsatzId stays unique over all 360 + 1,440 +
    // 50·12 + 500·12 rows.
    int nextRow = 1;

    // Account, loan and condition share one id, and the loan and condition point at it. Plan rows
    // are monthly from 2000-01-31, with the balance falling 500 per row: row 1 has 249,500 and row
    // 360 has 70,000. Because each date is derived from the previous one, addMonths clamps 31
    // January to 29 February 2000, and the day stays at 29 from then on.
    void addLoan(int id, int personId, int rows)
    {
        run(account, {id, personId, QStringLiteral("K-%1").arg(id)});
        run(loan, {id, id, QStringLiteral("Kredit %1").arg(id)});
        run(condition, {id, id});
        QDate date(2000, 1, 31);
        for (int i = 0; i < rows; ++i) {
            run(row, {nextRow++, id, date.toString(Qt::ISODate), 250000 - 500 * (i + 1)});
            date = date.addMonths(1);
        }
    }
};

// Persons 1 (two loans of 360 and 1,440 plan rows), 2 (50 loans) and 3 (500 loans).
void fill(QSqlDatabase db)
{
    // One transaction around all inserts keeps the fill from committing row by row; it is
    // committed at the end of fill.
    db.transaction();
    QSqlQuery q(db);
    for (int id : {1, 2, 3})
        Bench::check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                                           "VxPersonVorname) VALUES (%1, 'Person', '%1')")
                                .arg(id)),
                     q);
    // Aggregate initialization sets db, and the member initializers then prepare the four
    // statements. Loan ids 1–2, 100–149 and 1000–1499 never overlap.
    Filler filler{db};
    filler.addLoan(1, 1, 360);
    filler.addLoan(2, 1, 1440);
    for (int i = 0; i < 50; ++i)
        filler.addLoan(100 + i, 2, 12);
    for (int i = 0; i < 500; ++i)
        filler.addLoan(1000 + i, 3, 12);
    db.commit();
}

// Person 1 is shown first, so the account table holds loans 1 and 2, whose account ids equal their
// loan ids.
void measure(const QString &label)
{
    TFrmVxPersKredit form;
    form.ShowPersonContracts(1);
    VxPersKreditKto &accounts = *form.AccountTable();
    int notifications = 0;
    // Every notification the plan's grid can give, whether a data change, a model reset or a
    // change of the current cell, raises the one counter that the zero goal checks.
    QAbstractItemModel *model = form.grdPersKreditUmsatz->model();
    for (auto signal : {&QAbstractItemModel::dataChanged})
        QObject::connect(model, signal, [&notifications] { ++notifications; });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&notifications] { ++notifications; });
    QObject::connect(form.grdPersKreditUmsatz->selectionModel(),
                     &QItemSelectionModel::currentChanged, [&notifications] { ++notifications; });

    qint64 printNs[2] = {0, 0};
    const int rows[2] = {360, 1440};
    for (int i = 0; i < 2; ++i) {
        // Reopen and then Locate selects loan 1 and then loan 2. The plan-size check below stops
        // with exit code 1 rather than time a plan of the wrong length.
        accounts.Reopen();
        accounts.Locate(QStringLiteral("VxPersKtoId"), i + 1);
        if (form.ScheduleTable()->RecordCount() != rows[i]) {
            Bench::out() << "plan of loan " << i + 1 << " has "
                         << form.ScheduleTable()->RecordCount() << " rows" << Qt::endl;
            std::exit(1);
        }
        // The counter is cleared after Locate, so notifications caused by moving to the loan do
        // not count; only those raised while printing do.
        notifications = 0;
        QString xml;
        printNs[i] = Bench::best(Rounds, [&] { form.GetPrintXml(xml); });
        // The per-row figure divides the nanoseconds by the rows first. For example, 36,000,000 ns
        // over 360 rows gives 100,000 ns, printed as 100 us.
        Bench::out() << label << ": print of " << rows[i] << " plan rows " << printNs[i] / 1e6
                     << " ms, " << printNs[i] / rows[i] / 1000.0 << " us per row, "
                     << xml.size() / 1024 << " KiB" << Qt::endl;
        Bench::goal(label + QStringLiteral("_print_grid_notifications_%1").arg(rows[i]),
                    notifications, QStringLiteral("notifications"), 0);
    }
    // The limit of 4.4 leaves a tenth above the fourfold row count (1,440 / 360 = 4); likewise, 11
    // below is ten times the loans plus a tenth.
    Bench::ratioGoal(label + QStringLiteral("_print_1440_vs_360_rows"), printNs[1], printNs[0],
                     4.4);

    qint64 openNs[2] = {0, 0};
    const int loans[2] = {50, 500};
    for (int i = 0; i < 2; ++i) {
        const int personId = i + 2;
        // Each round both switches the form to the person and reopens the accounts, so the time
        // covers the restricted person list as well as the account load.
        openNs[i] = Bench::best(Rounds, [&] {
            form.ShowPersonContracts(personId);
            accounts.Reopen();
        });
        // The count is read after the last timed round and must be exactly 50 or 500.
        if (accounts.RecordCount() != loans[i]) {
            Bench::out() << "person " << personId << " shows " << accounts.RecordCount() << " loans"
                         << Qt::endl;
            std::exit(1);
        }
        Bench::out() << label << ": reopening " << loans[i] << " loans " << openNs[i] / 1e6
                     << " ms, " << openNs[i] / loans[i] / 1000.0 << " us per loan" << Qt::endl;
    }
    Bench::ratioGoal(label + QStringLiteral("_reopen_500_vs_50_loans"), openNs[1], openNs[0], 11);
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display platform set, the offscreen one lets the form be created headless; an
    // existing setting is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Configuration and temporary files go into a temporary directory, which is removed when
    // settings is destroyed. The variables are set before QApplication is constructed.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_DIRS", settings.path().toLocal8Bit());
    qputenv("TEMP", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    return Bench::forEachAppDatabase(
        {UserDbSchema(), ParamDbSchema()}, [](const QString &label, bool) {
            // The remaining schemas are registered inside the callback, once for each database,
            // before Connect.
            for (const CDbSchema &schema :
                 {CurrencyDbSchema(), MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                  AssessmentDbSchema(), AssetsDbSchema(), LoansDbSchema()})
                RegisterDbSchema(schema);
            GetAppManager()->Connect(true, 0);
            RegisterUserTableClasses();
            RegisterParamTableClasses();
            RegisterCurrencyTableClasses();
            RegisterPersonTableClasses();
            RegisterFollowUpTableClasses();
            RegisterLoanTableClasses();
            // Measures only the fill, and reports it in seconds separately from the measurements.
            QElapsedTimer t;
            t.start();
            fill(GetAppManager()->Connection()->Database());
            Bench::out() << label << ": filled in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
            measure(label);
        });
}
