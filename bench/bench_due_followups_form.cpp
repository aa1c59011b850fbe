// The due follow-ups as the main window opens them at start: creating the follow-up form (its
// person list loads every person, sorted by the calculated name; users, kinds, intervals and
// priorities), restricting it to the follow-ups due up to today + 14 days for the logged-in
// employee, opening it and building its lists, over 50,000 persons with a yearly birthday
// follow-up each. The p95 of that against the raw SELECTs of the same rows (persons, users,
// the three small lists, the due follow-ups and their done dates), both read value by value.
// SQLite always; MariaDB too when VX_TEST_MYSQL_SOCKET names a running server.
//
//   bench_due_followups_form [persons]     (default 50000)
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "app/CAppManager.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxParam.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

using Bench::check;
using Bench::out;

// The goal passed to Bench::goal: the form's p95 may be at most twice the p95 of the raw SELECTs
// that read the same rows.
constexpr double GoalRatio = 2.0;
// Each timing loop runs Rounds + 1 times and drops the first round, so p95 sorts 9 values and
// takes index size_t(8 * 0.95) = 7, the second largest.
constexpr int Rounds = 9;
constexpr int Days = 14;
// Matches the BsUser row inserted for 'max' and the user of every follow-up whose id % 3 == 1; the
// raw follow-up query binds this same id.
constexpr int AdviserId = 7;
// The one date that fill, the fixed clock in run and the raw queries' bound `end` all derive from,
// so the form and the SELECTs select the same window.
const QDate Today(2025, 6, 1);

// Installed as the current user before fill and run; its UserId is AdviserId, the same id the raw
// follow-up query binds.
class BenchUser : public CAppCurrentUser
{
public:
    int UserId() const override { return AdviserId; }
    int UserEmployee() const override { return 1; }
    void PrepareFieldDefs() override {}
};

// Inserts the two users, then persons and follow-ups in batches of 1000 rows per INSERT, all
// inside one transaction that is committed at the end.
void fill(QSqlDatabase db, int persons)
{
    QSqlQuery q(db);
    db.transaction();
    check(q.exec(QStringLiteral("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, "
                                "BsUserFirstname, BsUserActive, BsUserEmployee) VALUES "
                                "(7, 'max', 'Muster', 'Max', 1, 1), (8, 'eva', 'Berg', 'Eva', 1, "
                                "1)")),
          q);
    // With 50,000 persons this makes 50 batches; the inner bound min(persons + 1, start + 1000)
    // shortens the last batch when persons is not a multiple of 1000.
    for (int start = 1; start <= persons; start += 1000) {
        QStringList people;
        QStringList followUps;
        for (int id = start; id < std::min(persons + 1, start + 1000); ++id) {
            // Spreads birthdays over about 55 years: id 1 gives 37 days after 1950-01-01, that is
            // 1950-02-07; the given name repeats every 997 ids.
            const QDate birth = QDate(1950, 1, 1).addDays((id * 37) % 20000);
            people << QStringLiteral("(%1, 'Name %1', 'Vorname %2', '%3')")
                          .arg(id)
                          .arg(id % 997)
                          .arg(birth.toString(Qt::ISODate));
            // The last birthday before today: the start of the yearly follow-up.
            QDate last(Today.year(), birth.month(), birth.day());
            // A birthday after Today, or 29 February in 2025, falls back to the previous year with
            // the day capped at 28: 1950-08-31 becomes 2024-08-28, while 1950-02-07 stays
            // 2025-02-07.
            if (!last.isValid() || last > Today)
                last = QDate(Today.year() - 1, birth.month(), std::min(birth.day(), 28));
            // A third of the follow-ups have no user, a third belong to AdviserId and a third to
            // user 8; the raw query keeps those of AdviserId and those with NULL, two thirds.
            const QString user =
                id % 3 == 0 ? QStringLiteral("NULL") : QString::number(id % 3 == 1 ? AdviserId : 8);
            // Values are positional, so they follow the column order of VxBenutzerWVL; the
            // follow-up id equals the person id and its start date is the last birthday.
            followUps << QStringLiteral("(%1, '%2', NULL, 5, %1, %3, NULL, 1, 'Geburtstag', "
                                        "'Geburtstag von Person %1', NULL, NULL)")
                             .arg(id)
                             .arg(last.toString(Qt::ISODate), user);
        }
        check(q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                                    "VxPersonVorname, VxPersonGebTag) VALUES ") +
                     people.join(u',')),
              q);
        check(q.exec(QStringLiteral("INSERT INTO VxBenutzerWVL VALUES ") + followUps.join(u',')),
              q);
    }
    db.commit();
}

// Reads every column of every row and counts the non-null values, so the raw side pays for
// fetching values as the form does; returns the number of rows.
qint64 readAll(QSqlQuery &q)
{
    qint64 rows = 0;
    const int columns = q.record().count();
    qint64 values = 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            values += q.value(i).isNull() ? 0 : 1;
        ++rows;
    }
    return values >= 0 ? rows : 0;
}

// Takes the vector by value, so sorting leaves the caller's samples in their order.
qint64 p95(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times[size_t(double(times.size() - 1) * 0.95)];
}

void run(const QString &label, int persons)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    // Lives for the whole run, covering both the form rounds and the raw SELECTs.
    CFixedClock clock(Today);
    const QDate end = Today.addDays(Days);

    qint64 loaded = 0;
    qint64 open = 0;
    std::vector<qint64> formTimes;
    std::vector<qint64> createTimes;
    for (int i = 0; i < Rounds + 1; ++i) {
        QElapsedTimer t;
        t.start();
        // The timer spans constructing the form, OpenDueFollowUps, both record counts and the
        // reset, so destruction is part of each round's time.
        auto form = std::make_unique<TFrmVxBenutzerWVL>();
        const qint64 created = t.nsecsElapsed();
        // A round that finds nothing due is still timed and kept; only the message shows it.
        if (!form->OpenDueFollowUps(Days))
            out() << "nothing due" << Qt::endl;
        // Overwritten each round, so the printed counts are those of the last round.
        loaded = form->FollowUpTable()->RecordCount();
        open = form->OpenList()->RecordCount();
        form.reset();
        if (i > 0) { // the first round prepares the connection's caches
            formTimes.push_back(t.nsecsElapsed());
            createTimes.push_back(created);
        }
    }

    const QStringList sql{
        QStringLiteral("SELECT * FROM VxPerson"),
        QStringLiteral("SELECT * FROM BsUser WHERE BsUserEmployee = 1 AND BsUserActive = 1"),
        QStringLiteral("SELECT * FROM VxWVLArt"),
        QStringLiteral("SELECT * FROM VxIntervall"),
        QStringLiteral("SELECT * FROM VxPersPrio"),
        QStringLiteral("SELECT w.* FROM VxBenutzerWVL w WHERE w.VxBenutzerWVLDatumVon <= ? AND "
                       "(w.VxBenutzerWVLUserId = ? OR w.VxBenutzerWVLUserId IS NULL)"),
        QStringLiteral("SELECT e.VxBenutzerWVLErlWVLId, e.VxBenutzerWVLErlDatum FROM "
                       "VxBenutzerWVLErl e WHERE e.VxBenutzerWVLErlDatum <= ?"),
    };
    std::vector<qint64> rawTimes;
    qint64 rawRows = 0;
    for (int i = 0; i < Rounds + 1; ++i) {
        QElapsedTimer t;
        t.start();
        rawRows = 0;
        for (const QString &text : sql) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            check(q.prepare(text), q);
            // The follow-ups query has two placeholders, bound in order to end and AdviserId; the
            // done-dates query has one, bound to end; the other statements take none.
            if (text.contains(QStringLiteral("DatumVon")))
                q.addBindValue(end), q.addBindValue(AdviserId);
            else if (text.contains(u'?'))
                q.addBindValue(end);
            check(q.exec(), q);
            // rawRows is reset at the start of each round, so the printed total is that of one
            // round.
            rawRows += readAll(q);
        }
        if (i > 0)
            rawTimes.push_back(t.nsecsElapsed());
    }
    // Above 1 the form is slower: 30 ms against 15 ms gives 2.0, exactly GoalRatio.
    const double ratio = double(p95(formTimes)) / double(p95(rawTimes));
    out() << label << ": " << persons << " persons, each with a birthday follow-up; due up to "
          << end.toString(Qt::ISODate) << "\n"
          << "  loaded follow-ups: " << loaded << ", open occurrences: " << open << "\n"
          << "  create the form, filter, open, lists (p95): " << p95(formTimes) / 1e6 << " ms\n"
          << "    of it creating the form (p95):            " << p95(createTimes) / 1e6 << " ms\n"
          << "  raw SELECTs of those rows (p95, " << rawRows << " rows): " << p95(rawTimes) / 1e6
          << " ms\n"
          << "  ratio: " << ratio << Qt::endl;
    Bench::goal(label + QStringLiteral("_due_followups_at_start"), ratio, QStringLiteral("times"),
                GoalRatio);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Pointing XDG_CONFIG_DIRS and TEMP into a temporary directory keeps the run off the machine's
    // configuration and temp files; the directory is removed when settings is destroyed.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_DIRS", settings.path().toLocal8Bit());
    qputenv("TEMP", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    // At least 100 persons; an argument that is not a number yields 0 from toInt and so becomes
    // 100.
    const int persons = argc > 1 ? std::max(100, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    // Calls the callback once per available database with a fresh connection; the schemas, table
    // classes and current user are registered again inside it for each one.
    return Bench::forEachAppDatabase(
        {UserDbSchema(), ParamDbSchema()}, [persons](const QString &label, bool) {
            for (const CDbSchema &schema :
                 {CurrencyDbSchema(), MasterDataDbSchema(), PersonsDbSchema(), FollowUpDbSchema(),
                  AssessmentDbSchema()})
                RegisterDbSchema(schema);
            GetAppManager()->Connect(true, 0);
            RegisterUserTableClasses();
            RegisterParamTableClasses();
            RegisterPersonTableClasses();
            RegisterPersAdrTableClasses();
            RegisterPersBezTableClasses();
            RegisterPersNotizTableClasses();
            RegisterFollowUpTableClasses();
            GetAppManager()->SetCurrentUser(std::make_unique<BenchUser>());
            QElapsedTimer t;
            t.start();
            // Only the fill is timed here; its duration is printed, not compared against any goal.
            fill(GetAppManager()->Connection()->Database(), persons);
            out() << label << ": filled in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
            run(label, persons);
        });
}
