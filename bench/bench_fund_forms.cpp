// The fund holding form: "Beteiligungen aktualisieren" of the fund form for a fund with 1,000
// holdings (one row of each kind, so every take-over writes one row) while two holding forms
// are open in the main window (each reloads), set against the table-level update of the same
// holdings (the four take-overs per holding, as bench_fund_takeover runs them); goal: at most
// 1.1 times. The holdings' rows are removed before each run, so both write the same rows; the
// two alternate twice and the best of each counts. And the print "JAHRESWERTE" of a holding whose
// fund runs 10 and 40 years with monthly payments, distributions and tax results, a yearly
// residual value and a loan with a monthly schedule; goal: 40 years at most 4.4 times 10.
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_fund_forms [rounds]     (default 5 prints per holding)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "TFrmVxMain.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersSonstAnlagen.h"
#include "assets/forms/AssetsForms.h"
#include "contracts/FundsSchema.h"
#include "contracts/InsuranceModule.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxPersGeschlFonds.h"
#include "contracts/forms/ContractsForms.h"
#include "contracts/forms/TFrmVxGFonds.h"
#include "contracts/forms/TFrmVxPersGFonds.h"
#include "evaluations/EStSchema.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataEditorSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/PersonsForms.h"
#include "sql/CStmt.h"
#include "sql/CoreSchema.h"
#include "users/BsUser.h"
#include "users/UserMenuSchema.h"
#include "users/UserSchema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>

#include <limits>

namespace {

using Bench::check;
using Bench::out;

// Update holdings get ids 1..Holdings; all belong to person 1 and fund UpdateFund.
constexpr int Holdings = 1000;
// Differs from the print funds 10 and 40, so the update and print data do not overlap.
constexpr int UpdateFund = 1;

using BenchUser = Bench::EmployeeUser;

// Prints what failed and ends the process with exit code 1.
void require(bool ok, const char *what)
{
    if (!ok) {
        out() << "failed: " << what << Qt::endl;
        std::exit(1);
    }
}

void exec(QSqlQuery &q, const QString &sql)
{
    check(q.exec(sql), q);
}

// Fund 1 with one payment, distribution, tax result and residual value, and its holdings 1..
// of person 1: each take-over of a holding writes one row.
void fillUpdateFund(QSqlDatabase db)
{
    // The fund runs 2020–2021 and has one row of each of the four kinds, while every holding joins
    // on 2020-01-01, so each take-over writes exactly one row per holding.
    QSqlQuery q(db);
    db.transaction();
    exec(q, QStringLiteral("INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsWhrgId, "
                           "VxGFondsStart, VxGFondsEnde, VxGFondsTeilverkauf) VALUES (%1, "
                           "'Fonds %1', 1, 2020, 2021, 0)")
                .arg(UpdateFund));
    exec(q, QStringLiteral("INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, VxGFondsLQDatum, "
                           "VxGFondsLQSoll, VxGFondsLQIst, VxGFondsLQVerkauf) VALUES (1, %1, "
                           "'2020-12-31', 1.5, 1.25, 0)")
                .arg(UpdateFund));
    exec(q, QStringLiteral("INSERT INTO VxGFondsStErg (VxGFondsStErgId, VxGFondsStErgGFId, "
                           "VxGFondsStErgDatum, VxGFondsStErgSoll, VxGFondsStErgEstPos) VALUES (1, "
                           "%1, '2020-12-31', -2.5, 21)")
                .arg(UpdateFund));
    exec(q, QStringLiteral("INSERT INTO VxGFondsEinzahlung (VxGFondsEinzId, VxGFondsEinzGFId, "
                           "VxGFondsEinzDatum, VxGFondsEinzWert) VALUES (1, %1, '2020-01-15', 100)")
                .arg(UpdateFund));
    exec(q, QStringLiteral("INSERT INTO VxGFondsRestwert (VxGFondsRWId, VxGFondsRWGFId, "
                           "VxGFondsRWJahr, VxGFondsRWWert, VxGFondsRWErbschaft, "
                           "VxGFondsRWSchenkung) VALUES (1, %1, 2021, 90, 80, 70)")
                .arg(UpdateFund));
    // One INSERT per holding, all inside the single transaction.
    for (int i = 1; i <= Holdings; ++i)
        exec(q, QStringLiteral("INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, "
                               "VxPersGFondsGFId, VxPersGFondsBetSumme, VxPersGFondsBeitritt, "
                               "VxPersGFondsFremd) VALUES (%1, 1, %2, 10000, '2020-01-01', 0)")
                    .arg(i)
                    .arg(UpdateFund));
    db.commit();
}

// Deletes every row of the four holding-row tables, not just fund 1's; this runs only before the
// print funds are filled, so at that point only the update rows exist.
void clearHoldingRows(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const char *table :
         {"VxPersGFondsLQ", "VxPersGFondsStErg", "VxPersGFondsEinzahlung", "VxPersGFondsRestwert"})
        exec(q, QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
}

// The timing covers opening the restricted table as well as the take-overs, as the form's update
// would have to.
qint64 tableUpdate()
{
    QElapsedTimer timer;
    timer.start();
    VxPersGFonds holdings;
    const QString value = QStringLiteral("Val_VxPersGFondsGFId");
    // The literal named by value carries the fund id, and the condition compares PersGFId with it,
    // so only fund 1's holdings are loaded.
    holdings.Stmt()->SetLiteral(value, UpdateFund);
    holdings.Stmt()->AddCondition(FundsSchema::PersGFId, QStringLiteral("="), value);
    holdings.Reopen();
    // Records are 1-based; RecordCount is read again on every pass and bounds the walk.
    for (int rec = 1; rec <= holdings.RecordCount(); ++rec) {
        holdings.SetRecNo(rec);
        holdings.TakeOverPayments();
        holdings.TakeOverDistributions();
        holdings.TakeOverTaxResults();
        holdings.TakeOverResidualValues();
    }
    return timer.nsecsElapsed();
}

// Two holding forms on person 1's holdings and the fund form on fund 1, in the main window.
TFrmVxGFonds *openForms(TFrmVxMain &main)
{
    // Each holding form shows person 1's contracts and locates on PersId with i + 1, the same
    // field fillPrintFund locates a holding id on, so the forms sit on holdings 1 and 2.
    for (int i = 0; i < 2; ++i) {
        auto *form = qobject_cast<TFrmVxPersGFonds *>(
            main.CreateChildByClassName(TFrmVxPersGFonds::FormClass));
        require(form != nullptr, "holding form");
        form->SetRightsApplied(true);
        form->ShowForm();
        form->ShowPersonContracts(1);
        form->HoldingTable()->Reopen();
        form->HoldingTable()->Locate(FundsSchema::PersId, i + 1);
    }
    auto *fundForm =
        qobject_cast<TFrmVxGFonds *>(main.CreateChildByClassName(TFrmVxGFonds::FormClass));
    require(fundForm != nullptr, "fund form");
    fundForm->SetRightsApplied(true);
    fundForm->ShowForm();
    // The fund form must stand on fund 1, because its button updates the holdings of the current
    // fund.
    fundForm->FundTable()->Reopen();
    fundForm->FundTable()->Locate(FundsSchema::FondsId, UpdateFund);
    return fundForm;
}

// Only the click is timed; the reload check comes after the timer has been read.
qint64 formUpdate(TFrmVxMain &main, TFrmVxGFonds &fundForm)
{
    QElapsedTimer timer;
    timer.start();
    // click() emits its signal synchronously, so the time covers whatever its handlers run
    // directly, including the reloads of the two open holding forms.
    fundForm.cmdPersGFAkt->click();
    const qint64 ns = timer.nsecsElapsed();
    // Both forms reloaded and show the new row.
    int reloaded = 0;
    for (TFrmBase *child : main.MdiChildren())
        if (auto *form = qobject_cast<TFrmVxPersGFonds *>(child))
            reloaded += form->PaymentTable()->RecordCount() == 1 ? 1 : 0;
    require(reloaded == 2, "holding forms reloaded");
    return ns;
}

// A fund of `years` years from 2000 with monthly rows, one holding of person 2 with the rows
// taken over, and a loan with a monthly schedule linked to it.
int fillPrintFund(QSqlDatabase db, int fundId, int years, int &nextId)
{
    QSqlQuery q(db);
    db.transaction();
    exec(q, QStringLiteral("INSERT INTO VxGFonds (VxGFondsId, VxGFondsBez, VxGFondsWhrgId, "
                           "VxGFondsStart, VxGFondsEnde, VxGFondsTeilverkauf) VALUES (%1, "
                           "'Fonds %1', 1, 2000, %2, 0)")
                .arg(fundId)
                .arg(2000 + years - 1));
    const int holdingId = 100000 + fundId;
    const int loanId = 100000 + fundId;
    exec(q, QStringLiteral("INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, "
                           "VxPersGFondsGFId, VxPersGFondsBetSumme, VxPersGFondsBeitritt, "
                           "VxPersGFondsFremd) VALUES (%1, 2, %2, 10000, '2000-01-01', 0)")
                .arg(holdingId)
                .arg(fundId));
    exec(q, QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                           "VxPersKtoFremd, VxPersKtoEroeffnung) VALUES (%1, 2, 4, 0, "
                           "'2000-01-01')")
                .arg(loanId));
    // The loan amount is years * 12 * 100, e.g. 12,000 for 10 years, and the schedule takes 100 a
    // month, so rest reaches 0 in the last month.
    exec(q, QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                           "VxPersKreditBez, VxPersKreditBetrag) VALUES (%1, %1, 'Kredit', %2)")
                .arg(loanId)
                .arg(years * 12 * 100));
    exec(q, QStringLiteral("INSERT INTO VxPersGFondsZuPersKredit (VxPersGFondsZuKrId, "
                           "VxPersGFondsZuKrPersGFId, VxPersGFondsZuKrPersKrId) VALUES (%1, %2, "
                           "%3)")
                .arg(++nextId)
                .arg(holdingId)
                .arg(loanId));
    int rest = years * 12 * 100;
    for (int month = 0; month < years * 12; ++month) {
        // Day 28 exists in every month, so addMonths never moves it to a different day.
        const QString day = QDate(2000, 1, 28).addMonths(month).toString(Qt::ISODate);
        // One id per month is shared by the four per-month tables; nextId advances once per month.
        const int id = ++nextId;
        exec(q, QStringLiteral("INSERT INTO VxGFondsLQ (VxGFondsLQId, VxGFondsLQGFId, "
                               "VxGFondsLQDatum, VxGFondsLQSoll, VxGFondsLQIst, "
                               "VxGFondsLQVerkauf) VALUES (%1, %2, '%3', 0.5, 0.25, 0)")
                    .arg(id)
                    .arg(fundId)
                    .arg(day));
        exec(q, QStringLiteral("INSERT INTO VxGFondsStErg (VxGFondsStErgId, VxGFondsStErgGFId, "
                               "VxGFondsStErgDatum, VxGFondsStErgSoll, VxGFondsStErgEstPos) "
                               "VALUES (%1, %2, '%3', -0.5, 21)")
                    .arg(id)
                    .arg(fundId)
                    .arg(day));
        exec(q, QStringLiteral("INSERT INTO VxGFondsEinzahlung (VxGFondsEinzId, VxGFondsEinzGFId, "
                               "VxGFondsEinzDatum, VxGFondsEinzWert) VALUES (%1, %2, '%3', 0.1)")
                    .arg(id)
                    .arg(fundId)
                    .arg(day));
        rest -= 100;
        exec(q, QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                               "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzZins, "
                               "VxPersKrUmsatzTilgung, VxPersKrUmsatzRate, VxPersKrUmsatzRest, "
                               "VxPersKrUmsatzStErg) VALUES (%1, %2, '%3', 10, 100, 110, %4, 10)")
                    .arg(id)
                    .arg(loanId)
                    .arg(day)
                    .arg(rest));
    }
    // One residual value per fund year, e.g. 2000..2009 for 10 years.
    for (int year = 2000; year < 2000 + years; ++year)
        exec(q, QStringLiteral("INSERT INTO VxGFondsRestwert (VxGFondsRWId, VxGFondsRWGFId, "
                               "VxGFondsRWJahr, VxGFondsRWWert, VxGFondsRWErbschaft, "
                               "VxGFondsRWSchenkung) VALUES (%1, %2, %3, 90, 80, 70)")
                    .arg(++nextId)
                    .arg(fundId)
                    .arg(year));
    db.commit();
    // After commit, the table-level take-overs copy the fund's rows to the holding, so the print
    // reads monthly rows of the holding.
    VxPersGFonds holding;
    holding.OpenForPerson(2, false);
    require(holding.Locate(FundsSchema::PersId, holdingId), "print holding");
    holding.TakeOverPayments();
    holding.TakeOverDistributions();
    holding.TakeOverTaxResults();
    holding.TakeOverResidualValues();
    return holdingId;
}

// The best of `rounds` prints of the overall view with the yearly values.
qint64 printYearValues(TFrmVxPersGFonds &form, int holdingId, int years, int rounds)
{
    // SetPrintKind comes after the locate, so every round prints the located holding.
    require(form.HoldingTable()->Locate(FundsSchema::PersId, holdingId), "holding shown");
    form.SetPrintKind(VxFundHoldingPrint::Overview);
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QString xml;
        form.GetPrintXml(xml);
        best = std::min(best, timer.nsecsElapsed());
        // Each print must contain years + 1 <DATEN> elements, e.g. 11 for 10 years: one per year
        // and one for the loan.
        require(xml.count(QStringLiteral("<DATEN>")) == years + 1, "yearly rows and the loan");
    }
    return best;
}

// Person 1 owns the update holdings and person 2 the print holdings.
void run(const QString &label, int rounds)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery q(db);
    exec(q, QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Eins')"));
    exec(q, QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (2, 'Zwei')"));
    fillUpdateFund(db);

    qint64 table = std::numeric_limits<qint64>::max();
    qint64 form = std::numeric_limits<qint64>::max();
    {
        TFrmVxMain main;
        main.SetCloseConfirmation(false);
        main.FormCreate();
        main.show();
        TFrmVxGFonds *fundForm = openForms(main);
        // Alternating, the best of each; every run writes the same rows.
        for (int round = 0; round < 2; ++round) {
            clearHoldingRows(db);
            table = std::min(table, tableUpdate());
            clearHoldingRows(db);
            form = std::min(form, formUpdate(main, *fundForm));
        }
    }
    out() << label << ": \"Beteiligungen aktualisieren\" for " << Holdings
          << " holdings with two holding forms open " << form / 1'000'000
          << " ms, table-level update " << table / 1'000'000 << " ms" << Qt::endl;
    // The form update may take at most 1.1 times as long as the table update.
    Bench::ratioGoal(QStringLiteral("update-form-vs-table-") + label.toLower(), form, table, 1.1);

    // Ids drawn from nextId are shared across tables and start above every other id here; the
    // 10-year fund uses 1 + 120 + 10 = 131 of them.
    int nextId = 1'000'000;
    const int holding10 = fillPrintFund(db, 10, 10, nextId);
    const int holding40 = fillPrintFund(db, 40, 40, nextId);
    // This holding form is created on its own, outside the main window, after that window is gone.
    TFrmVxPersGFonds holdingForm;
    holdingForm.SetRightsApplied(true);
    holdingForm.ShowPersonContracts(2);
    holdingForm.HoldingTable()->Reopen();
    // The ten- and forty-year prints are timed in us, divided by 1,000 from ns.
    const qint64 ten = printYearValues(holdingForm, holding10, 10, rounds);
    const qint64 forty = printYearValues(holdingForm, holding40, 40, rounds);
    out() << label << ": print with \"JAHRESWERTE\", monthly rows: 10 years " << ten / 1000
          << " us, 40 years " << forty / 1000 << " us" << Qt::endl;
    // Four times the years may take at most 4.4 times as long.
    Bench::ratioGoal(QStringLiteral("year-values-40-vs-10-") + label.toLower(), forty, ten, 4.4);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is only set when QT_QPA_PLATFORM is empty, so the widgets can be
    // created without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    // Config and temp paths point into a temporary directory that is removed on exit; tmp is
    // created because the directory starts empty.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDate(2025, 6, 1));
    // Schemas are listed in order, and the funds schema comes last.
    const QList<CDbSchema> schemas{
        CoreDbSchema(),        UserDbSchema(),       UserMenuDbSchema(),         ParamDbSchema(),
        CurrencyDbSchema(),    MasterDataDbSchema(), MasterDataEditorDbSchema(), PersonsDbSchema(),
        FollowUpDbSchema(),    AssessmentDbSchema(), AssetsDbSchema(),           LoansDbSchema(),
        OtherAssetsDbSchema(), InsuranceDbSchema(),  EStAssessmentDbSchema(),    FundsDbSchema()};
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        // The current user is set before the table and form classes are registered, and
        // registration happens again for each database.
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterUserTableClasses();
        RegisterParamTableClasses();
        RegisterCurrencyTableClasses();
        RegisterPersonTableClasses();
        RegisterLoanTableClasses();
        RegisterOtherAssetTableClasses();
        RegisterInsuranceTableClasses();
        RegisterFundTableClasses();
        RegisterFundHoldingTableClasses();
        RegisterPersonsForms();
        RegisterAssetsForms();
        RegisterContractsForms();
        run(label, rounds);
    });
}
