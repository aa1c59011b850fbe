// Loading one side of the form that moves financial data between persons, for a person with
// 2,000 notes, 500 follow-ups and 50 accounts (25 depots, 25 loan accounts at 5 banks): the
// person, its detail tables with their name columns and the tree, against the same SELECTs run
// raw (the names joined); statements counted in the trace. Goal: under 2 times the raw reads.

#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/VxWertpapiere.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPersKto.h"
#include "persons/VxPerson.h"
#include "persons/VxWaehrungen.h"
#include "persons/forms/TFrmVxPersFAUmhaengen.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"

#include <QApplication>
#include <QSqlRecord>

namespace {

using Bench::check;
using Bench::out;

// The form's best load time may be at most twice the raw reads' best time.
constexpr double GoalRatio = 2.0;
constexpr int Notes = 2000;
constexpr int FollowUps = 500;
// Odd account numbers become depots and even ones loan accounts, so each kind gets 25.
constexpr int Accounts = 50;

using BenchUser = Bench::EmployeeUser;

// Inserts the person, 5 banks, 50 accounts, 2000 notes and 500 follow-ups, 2556 rows in all, so
// the form has large detail tables to load.
void fill(QSqlDatabase db)
{
    QSqlQuery q(db);
    // One transaction around all inserts, committed once at the end.
    db.transaction();
    check(q.exec("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                 "(1, 'Anders', 'Anna')"),
          q);
    for (int bank = 1; bank <= 5; ++bank)
        check(q.exec(QStringLiteral("INSERT INTO VxBank (VxBankId, VxBankBez) VALUES "
                                    "(%1, 'Bank %1')")
                         .arg(900 + bank)),
              q);
    QSqlQuery account(db), note(db), followUp(db);
    check(account.prepare("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                          "VxPersKtoBLZ, VxPersKtoNr, VxPersKtoFremd) VALUES (?, 1, ?, ?, ?, 0)"),
          account);
    for (int i = 1; i <= Accounts; ++i) {
        account.addBindValue(i);
        account.addBindValue(i % 2 ? VxPersKtoTyp::Depot : VxPersKtoTyp::Kredit);
        // Spreads the accounts over banks 901 to 905: i = 1 gives 902, i = 4 gives 905 and i = 5
        // gives 901.
        account.addBindValue(900 + 1 + i % 5);
        account.addBindValue(QStringLiteral("K-%1").arg(i));
        check(account.exec(), account);
    }
    check(note.prepare("INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                       "VxPersNotizArt, VxPersNotizBetreff, VxPersNotizDatum) "
                       "VALUES (?, 1, ?, ?, ?)"),
          note);
    for (int i = 1; i <= Notes; ++i) {
        note.addBindValue(i);
        note.addBindValue(1 + i % 3);
        note.addBindValue(QStringLiteral("Notiz %1").arg(i));
        // Note dates run from 2020-01-01 up to 1499 days later, at 10:00; the note kind cycles
        // through 1 to 3.
        note.addBindValue(QDateTime(QDate(2020, 1, 1).addDays(i % 1500), QTime(10, 0)));
        check(note.exec(), note);
    }
    check(followUp.prepare("INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLPersId, "
                           "VxBenutzerWVLDatumVon, VxBenutzerWVLArtId, VxBenutzerWVLBetreff) "
                           "VALUES (?, 1, ?, ?, ?)"),
          followUp);
    for (int i = 1; i <= FollowUps; ++i) {
        followUp.addBindValue(i);
        // Follow-up dates start at 2024-01-02; their kind cycles through 1 to 4.
        followUp.addBindValue(QDate(2024, 1, 1).addDays(i));
        followUp.addBindValue(1 + i % 4);
        followUp.addBindValue(QStringLiteral("Wiedervorlage %1").arg(i));
        check(followUp.exec(), followUp);
    }
    db.commit();
}

// Splits the trace on CRLF and counts the lines that begin with "SELECT ". A statement spread over
// several lines counts once, as long as only its first line starts that way.
int statementsInTrace()
{
    int statements = 0;
    for (const QString &line : ReadTextFile(GetTraceFileName()).split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1String("SELECT ")))
            ++statements;
    return statements;
}

// One side loaded on a fresh form (its name cache empty); the rows shown, for a checksum.
qint64 loadSide(qint64 &rows)
{
    // Built fresh on each call, so no load profits from an earlier one. Only ShowPerson is timed;
    // the row count is taken after the timer is read.
    TFrmVxPersFAUmhaengen form;
    QElapsedTimer t;
    t.start();
    form.ShowPerson(0, 1);
    const qint64 ns = t.nsecsElapsed();
    for (const QString &group : form.ShownGroups())
        rows += form.GroupTable(0, group)->RecordCount();
    return ns;
}

// Five forward-only SELECTs, with the two account kinds read separately. Every column of every row
// is read into values, so the raw side fetches as much as it returns.
qint64 rawReads(QSqlDatabase db, qint64 &values)
{
    const QStringList selects{
        "SELECT * FROM VxPerson WHERE VxPersonId = 1",
        "SELECT k.*, b.VxBankBez FROM VxPersKto k LEFT JOIN VxBank b ON b.VxBankId = "
        "k.VxPersKtoBLZ WHERE k.VxPersKtoPersId = 1 AND k.VxPersKtoTypId = 2",
        "SELECT k.*, b.VxBankBez FROM VxPersKto k LEFT JOIN VxBank b ON b.VxBankId = "
        "k.VxPersKtoBLZ WHERE k.VxPersKtoPersId = 1 AND k.VxPersKtoTypId = 4",
        "SELECT n.*, a.VxNotizartBez FROM VxPersNotiz n LEFT JOIN VxNotizart a ON "
        "a.VxNotizartId = n.VxPersNotizArt WHERE n.VxPersNotizPersId = 1",
        "SELECT w.*, a.VxWVLArtBez FROM VxBenutzerWVL w LEFT JOIN VxWVLArt a ON a.VxWVLArtId = "
        "w.VxBenutzerWVLArtId WHERE w.VxBenutzerWVLPersId = 1 AND w.VxBenutzerWVLBetTyp IS NULL"};
    QElapsedTimer t;
    t.start();
    for (const QString &sql : selects) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        check(q.exec(sql), q);
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values += q.value(i).isNull() ? 0 : 1;
    }
    return t.nsecsElapsed();
}

void run(const QString &label)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    fill(db);
    qint64 rows = 0;
    // The warm-up's time is thrown away.
    loadSide(rows); // warm-up: field definitions, the driver's caches
    const qint64 formNs = Bench::best(5, [&rows] { loadSide(rows); });

    // The statements of one load, from the trace (level 1 while it is written).
    const QString registry =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvenwerk/registry.ini");
    // Tracing is switched on only after the timed loads, so they run without trace output.
    Bench::writeLines(registry, {QStringLiteral("[Software/Halvenwerk/Quorvel]"),
                                 QStringLiteral("TraceLevel=1")});
    int formStatements = 0;
    {
        TFrmVxPersFAUmhaengen form;
        // The old trace is removed first, so the count covers this one load only.
        QFile::remove(GetTraceFileName());
        form.ShowPerson(0, 1);
        formStatements = statementsInTrace();
        if (qEnvironmentVariableIsSet("VX_BENCH_DUMP"))
            out() << ReadTextFile(GetTraceFileName()) << Qt::endl;
    }
    // The trace setting is removed again before the raw reads.
    QFile::remove(registry);

    qint64 values = 0;
    // An untimed raw pass, as the form side has its own warm-up.
    rawReads(db, values);
    const qint64 rawNs = Bench::best(5, [&] { rawReads(db, values); });
    out() << label << ": " << Notes << " notes, " << FollowUps << " follow-ups, " << Accounts
          << " accounts: form " << formNs / 1e6 << " ms, " << formStatements << " statements; raw "
          << rawNs / 1e6 << " ms, 5 statements" << Qt::endl;
    Bench::ratioGoal(label + QStringLiteral("_move_form_side"), formNs, rawNs, GoalRatio);
}

} // namespace

int main(int argc, char **argv)
{
    // Without a platform set, Qt runs offscreen, so QApplication needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A temporary home: the user config folder and TEMP point inside it, and the tmp folder is
    // created because TEMP names it.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    // A CFixedClock at 2024-06-01 stays alive while every database runs.
    CFixedClock clock(QDate(2024, 6, 1));
    const QList<CDbSchema> schemas{CoreDbSchema(),       ParamDbSchema(),   CurrencyDbSchema(),
                                   MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                                   AssessmentDbSchema(), AssetsDbSchema(),  LoansDbSchema(),
                                   SecuritiesDbSchema()};
    // For each database, the bench user is set and the table classes are registered before run.
    // The MariaDB flag is not needed here.
    return Bench::forEachAppDatabase(schemas, [&](const QString &label, bool) {
        GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
        RegisterCurrencyTableClasses();
        RegisterPersKtoTableClasses();
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        RegisterSecuritiesTableClasses();
        RegisterPersSecuritiesTableClasses();
        RegisterLoanTableClasses();
        run(label);
    });
}
