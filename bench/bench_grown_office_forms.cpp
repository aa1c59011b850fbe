// A person's form, a person's evaluations and the saved query over all persons in a grown office
// (bench/GrownOffice.h: 50,000 persons with their notes, follow-ups, deposits with 4.2 million
// transactions and assessments) beside the same in a small one of 2,000 persons, on SQLite and
// MariaDB. Goals: opening a person in the person form and each evaluation of a person with one
// deposit (asset forecast, liquidity preview, pension gap, cover, composition) within 1.5 times
// its time in the small office or under 0.5 s; the saved query "Alle Personen" (seven columns
// of the persons' data base), run and shown in the result form, within 2 times the server's own
// time for its SELECT (run raw, every value read into rows); the start of the program from the
// login's "OK" (connection, the modules' installation check, the run's mark, the main window
// shown with the adviser's due follow-ups) under 3 s. Over a link of 20 ms per answer (on
// MariaDB, in the grown office): the start from "OK" in at most 80 round trips (the commands the
// program sends that wait for an answer) and under 2 s, a person opened from the person form's
// list in at most 20 round trips, a changed field of the person saved in at most 10, a new person
// with an address and a phone saved in at most 20, the person window opened from the follow-up
// form ("Links" > "Person"), a query's result ("Person") and the tool bar in at most 40 each, each
// evaluation page opened in the chooser in at most 25 (the pension gap's 50) and run in at most
// 60 (the cover's 90); the time straight to the server printed beside each. The person window
// as the first window of a program run, on each of the three roads, in at most 35; 20 Down keys
// queued in the person overview followed within 500 ms.
//
//   bench_grown_office_forms [rounds]   (default 3)
#include "GrownOffice.h"
#include "RoundTrips.h"

#include "CDbGrid.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "CSideBar.h"
#include "Clock.h"
#include "TFrmVxMain.h"
#include "VexaroApp.h"
#include "VxError.h"
#include "app/CAuthRights.h"
#include "evaluations/VxPersAbsicherung.h"
#include "evaluations/VxPersAnlagen.h"
#include "evaluations/VxPersLiquiditaet.h"
#include "evaluations/VxPersRentenberechnungen.h"
#include "evaluations/VxPersVermoegenPrognosen.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "evaluations/forms/TFrmVxPersAuswFrame.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"
#include "evaluations/forms/TFrmVxPersLiquiditaet.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPerson.h"
#include "persons/forms/PersonsForms.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPerson.h"
#include "queries/VxAbfrageRsltMgr.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "queries/forms/QueriesForms.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "sql/CStmt.h"
#include "users/CLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <map>
#include <optional>

namespace {

using Bench::out;

constexpr double GrowthLimit = 1.5;
constexpr double FloorMs = 500.0;
constexpr double QueryLimit = 2.0;
constexpr double StartMs = 3000.0;
// The link of an adviser at home: the round trips of the start, of a person opened and saved.
constexpr int Latency = 20;
constexpr int StartTrips = 80;
constexpr double StartOverLinkMs = 2000.0;
constexpr int OpenTrips = 20;
constexpr int SaveTrips = 10;
constexpr int NewPersonSaveTrips = 20;
// The windows beyond a single record over that link: the person window opened from the due
// follow-ups, a query's result and the tool bar; each evaluation page opened in the chooser (the
// pension gap's with the person's figures it reads from every contract) and run.
const std::map<QString, int> WindowTrips{
    {QStringLiteral("person-from-follow-ups"), 40},
    {QStringLiteral("person-from-query-result"), 40},
    {QStringLiteral("person-from-tool-bar"), 40},
    {QStringLiteral("asset-forecast-page"), 25},
    {QStringLiteral("liquidity-page"), 25},
    {QStringLiteral("pension-gap-page"), 50},
    {QStringLiteral("cover-page"), 25},
    {QStringLiteral("composition-page"), 25},
    {QStringLiteral("asset-forecast-page-run"), 60},
    {QStringLiteral("liquidity-page-run"), 60},
    {QStringLiteral("cover-page-run"), 90},
    {QStringLiteral("composition-page-run"), 60},
};

// Down pressed that often in the person overview faster than it can follow: the details of
// the person where the cursor stops read within that time of the last key.
constexpr int QueuedDowns = 20;
constexpr double QueuedDownsMs = 500.0;
// The first person window of a program run, on each road, over the link.
constexpr int FirstWindowTrips = 35;

struct Timings
{
    std::map<QString, qint64> ns;
};

// The persons measured: spread over the office, each with one deposit.
QList<int> samplePersons(int persons)
{
    return {persons / 7 + 1, persons / 2 + 3, persons - 11};
}

// The best time of one thing over the sample persons, each the best of its rounds.
template <class F> qint64 worstOfBest(const QList<int> &persons, int rounds, F run)
{
    qint64 worst = 0;
    for (int person : persons)
        worst = std::max(worst, Bench::best(rounds, [&] { run(person); }));
    return worst;
}

// The adviser the office's persons and follow-ups belong to, as the program's user: the first
// administrator the first start on the office creates (user 1 of an office without users).
const QString AdviserLogin = QStringLiteral("berater");
const QString AdviserPassword = QStringLiteral("Kunden-2025!");

// What one start of the program showed.
struct StartSeen
{
    qint64 ns = -1;  // from the login's "OK" (or the start itself) to the main window shown
    int open = -1;   // the open follow-up dates the main window opened
    QString problem; // a message box of the start, or what was missing
    VxSessionCutter::Commands commands; // sent from "OK" to the main window, through a relay
    Bench::Trips window;                // the first window opened in the main window shown
};

// The roads to the first person window of a program run, measured there (below).
const QStringList FirstWindowRoads{QStringLiteral("person-from-follow-ups"),
                                   QStringLiteral("person-from-query-result"),
                                   QStringLiteral("person-from-tool-bar")};
Bench::Trips firstPersonWindow(const QString &road, VxSessionCutter &relay, TFrmVxMain &main,
                               int id);

// The program started on the office's database as an adviser starts it: the login dialog
// answered with the adviser's login and "OK" clicked, timed from that click until the main
// window is shown (with the due follow-ups it opens), then closed. With `first`, the login comes
// from the arguments and the office's first administrator from the environment, timed from the
// start. Through a relay, the commands the program sent meanwhile are counted.
StartSeen startProgram(const QString &baseDir, bool first, VxSessionCutter *relay = nullptr,
                       const std::function<Bench::Trips(TFrmVxMain &)> &firstWindow = {})
{
    StartSeen seen;
    QElapsedTimer clock;
    if (first)
        clock.start();
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (widget->objectName() == u"FrmLogin" && !clock.isValid()) {
                widget->findChild<QLineEdit *>(QStringLiteral("txtUsername"))
                    ->setText(AdviserLogin);
                widget->findChild<QLineEdit *>(QStringLiteral("txtPassword"))
                    ->setText(AdviserPassword);
                if (relay)
                    relay->resetCommands();
                clock.start();
                widget->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
                return;
            }
            if (auto *box = qobject_cast<QMessageBox *>(widget)) {
                seen.problem = box->text();
                box->done(QMessageBox::Cancel);
                return;
            }
            auto *window = qobject_cast<TFrmVxMain *>(widget);
            if (!window || seen.ns >= 0)
                continue;
            seen.ns = clock.nsecsElapsed();
            if (relay)
                seen.commands = relay->commands();
            if (const auto *followUps = window->findChild<TFrmVxBenutzerWVL *>();
                followUps && followUps->isVisible())
                seen.open = followUps->OpenList()->RecordCount();
            else
                seen.problem = QStringLiteral("the start opened no due follow-ups");
            if (firstWindow && seen.problem.isEmpty()) {
                poll.stop();
                seen.window = firstWindow(*window);
            }
            window->SetCloseConfirmation(false);
            window->close();
            return;
        }
    });
    poll.start();
    QStringList arguments{QStringLiteral("vexaro")};
    if (first) {
        arguments << QStringLiteral("usr=") + AdviserLogin
                  << QStringLiteral("pwd=") + AdviserPassword << QStringLiteral("db=1");
        qputenv(CLogin::AdminLoginVariable, AdviserLogin.toUtf8());
        qputenv(CLogin::AdminPasswordVariable, AdviserPassword.toUtf8());
    }
    // The program registers its own modules and rights; the benchmark's come back afterwards.
    ClearDbSchemas();
    std::unique_ptr<CRightsProvider> rights = SetRightsProvider(nullptr);
    VexaroApp program(*qApp, arguments, baseDir);
    const int code = program.Run();
    SetRightsProvider(std::move(rights));
    qunsetenv(CLogin::AdminLoginVariable);
    qunsetenv(CLogin::AdminPasswordVariable);
    if (code != 0 && seen.problem.isEmpty())
        seen.problem = QStringLiteral("the program ended with %1").arg(code);
    if (seen.ns < 0 && seen.problem.isEmpty())
        seen.problem = QStringLiteral("the program showed no main window");
    return seen;
}

// The starts measured on one office: the best time from "OK" to the main window; on MariaDB
// also the commands of a start over the link and its best time there (none elsewhere).
struct StartTimes
{
    qint64 ns = 0;
    std::optional<Bench::Trips> overLink;
    // The first person window of a program run over the link, by road.
    std::map<QString, Bench::Trips> firstWindows;
};

// The start from the login's "OK" to the main window with the adviser's due follow-ups (up to
// today + 14 days), on the database the benchmark is connected to; the application manager is
// left freed. The first start installs the program's modules the office lacks and creates its
// adviser as the first administrator: told, not counted. On MariaDB the program then starts
// through a relay that counts its commands and adds the link's latency to every packet.
StartTimes measureStart(const QString &label, bool mariaDb, int rounds, int firstWindowPerson = 0)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    const QString database = db.databaseName();
    QSqlQuery q(db);
    // An adviser row of an earlier builder, without role or password, gives way to the
    // administrator the first start creates.
    Bench::check(q.exec(QStringLiteral("DELETE FROM BsUser WHERE BsUserLogin = '%1' AND "
                                       "BsUserRoleId IS NULL")
                            .arg(AdviserLogin)),
                 q);
    Bench::check(q.exec(QStringLiteral("SELECT COUNT(*) FROM BsUser")), q);
    const bool first = q.next() && q.value(0).toInt() == 0;
    q.finish();
    FreeAppManager();

    QTemporaryDir base;
    // As the README sets up an office: the database is chosen in the login dialog, so the
    // program connects once "OK" is clicked.
    const auto configure = [&](const Bench::TestServer &server) {
        QStringList config = mariaDb ? server.config(database) : Bench::sqliteConfig(database);
        config.replace(config.indexOf(QStringLiteral("[DB]")), QStringLiteral("[DB1]"));
        config = QStringList{QStringLiteral("[INFO]"), QStringLiteral("DBCOUNT=1")} + config +
                 QStringList{QStringLiteral("NAME=Kanzlei")};
        Bench::writeLines(base.filePath(QStringLiteral("config/hwConfig.ini")), config);
        Bench::writeLines(base.filePath(QStringLiteral("config/hwConnection.ini")),
                          mariaDb ? server.connections() : QStringList());
    };
    configure(Bench::TestServer());
    const auto failed = [&label](const StartSeen &seen) {
        if (seen.problem.isEmpty())
            return;
        out() << label << ": the start failed: " << seen.problem << Qt::endl;
        std::exit(1);
    };
    if (first) {
        const StartSeen seen = startProgram(base.path(), true);
        failed(seen);
        out() << label << ": first start (modules installed, administrator created) "
              << seen.ns / 1e6 << " ms" << Qt::endl;
    }
    StartTimes times;
    times.ns = std::numeric_limits<qint64>::max();
    QStringList shown;
    int open = 0;
    for (int round = 0; round < rounds; ++round) {
        const StartSeen seen = startProgram(base.path(), false);
        failed(seen);
        times.ns = std::min(times.ns, seen.ns);
        open = seen.open;
        shown << QString::number(seen.ns / 1e6, 'f', 0);
    }
    out() << label << ": starts from \"OK\" " << shown.join(QStringLiteral(", "))
          << " ms; the start lists " << open << " open follow-up dates" << Qt::endl;
    if (!mariaDb)
        return times;

    // The program's start opens its own connection from the configuration: the relay goes in
    // there, in front of the server's socket.
    VxSessionCutter relay;
    VxScopedEnv env;
    relay.connectTestsHere(env);
    configure(Bench::TestServer());
    relay.addLatency(Latency);
    Bench::Trips best;
    best.ns = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        const StartSeen seen = startProgram(base.path(), false, &relay);
        failed(seen);
        if (seen.ns < best.ns)
            best = {seen.commands, seen.ns};
    }
    out() << label << ": a start from \"OK\" over the link: " << best.text(Latency) << Qt::endl;
    times.overLink = best;
    // The first person window of a program run, each road in a run of its own: what the
    // program learns of the database at its first use (the tables' columns) counts there.
    if (firstWindowPerson > 0) {
        for (const QString &road : FirstWindowRoads) {
            const StartSeen seen = startProgram(base.path(), false, &relay, [&](TFrmVxMain &main) {
                return firstPersonWindow(road, relay, main, firstWindowPerson);
            });
            failed(seen);
            times.firstWindows[road] = seen.window;
        }
    }
    return times;
}

Timings measurePerson(int persons, int rounds)
{
    Timings t;
    const QList<int> ids = samplePersons(persons);
    {
        TFrmVxPerson form;
        t.ns["person-form"] = worstOfBest(ids, rounds, [&](int id) { form.OpenPerson(id); });
    }
    t.ns["asset-forecast"] = worstOfBest(ids, rounds, [](int id) {
        VxPersVermPrognose forecast;
        forecast.SetPerson(id);
        forecast.CalcAssetForecast(false);
    });
    t.ns["liquidity"] = worstOfBest(ids, rounds, [](int id) {
        VxPersLQVorschau preview;
        preview.SetPerson(id);
        preview.FillPreview(false);
    });
    t.ns["pension-gap"] = worstOfBest(ids, rounds, [](int id) {
        VxPersRentenberechnung calc;
        calc.SetPerson(id);
        calc.SetValue(VxPersRentenberechnung::EinkommenAkt, Var::fromMoney(Money::fromInt(3000)));
        calc.SetValue(VxPersRentenberechnung::Rente, Var::fromMoney(Money::fromInt(1500)));
        calc.SetValue(VxPersRentenberechnung::Beginn, GrownOffice::Today.addYears(15));
        calc.SetValue(VxPersRentenberechnung::Ende, GrownOffice::Today.addYears(35));
        calc.CalcPensionGap(true, true, false);
    });
    t.ns["cover"] = worstOfBest(ids, rounds, [](int id) {
        VxPersAbsicherung cover;
        cover.SetPerson(id);
        cover.Fill(false);
    });
    t.ns["composition"] = worstOfBest(ids, rounds, [](int id) {
        VxPersAnlage overview;
        overview.SetTypeGroups(QVariantList{1, 2, 3});
        overview.SetPerson(id);
        overview.Fill(false);
    });
    return t;
}

// A changed field of the person shown saved as the save button saves it: edited, the first name
// changed (a trailing "x" added or taken away again, so that the kept office stays as built),
// posted.
void saveChangedFirstName(CClientDataSet &persons)
{
    persons.Edit();
    CField &first = persons.FieldByName(QStringLiteral("VxPersonVorname"));
    const QString name = first.AsString();
    first.SetValue(name.endsWith(u'x') ? name.chopped(1) : name + u'x');
    persons.Post();
}

// The person form shown with the list of all persons, once it has read the list and the
// details of its first person.
void showPersonForm(TFrmVxPerson &form)
{
    form.show();
    CClientDataSet &list = *form.PersonTable();
    Bench::waitFor([&] { return list.Active() && !list.IsEmpty(); }, "the person list");
    Bench::waitFor([&] { return form.Addresses()->ReadForCurrentMaster(); },
                   "the first person's details");
    // Whatever else the form's showing queued runs before the measures.
    QCoreApplication::processEvents();
}

// A new person as the adviser enters it in the person form: "Neu", the name and first name, the
// street, post code and city of the standard address and the phone typed into the form's
// fields (each written into the record as its field is left), then "Speichern". The commands of
// the entering and of the save apart, and the save's time straight to the server.
struct NewPerson
{
    Bench::Trips entered;
    Bench::Trips saved;
    qint64 straightNs = 0;
};

void enterNewPerson(CClientDataSet &persons, int number)
{
    persons.Insert();
    const auto type = [&](const QString &column, const QString &text) {
        persons.FieldByName(column).SetValue(text);
    };
    type(QStringLiteral("VxPersonName"), QStringLiteral("Neumann"));
    type(QStringLiteral("VxPersonVorname"), QStringLiteral("Nora %1").arg(number));
    type(QStringLiteral("VxPersAdrStrasse"), QStringLiteral("Lindenweg %1").arg(number));
    type(QStringLiteral("VxPersAdrPLZ"), QStringLiteral("50667"));
    type(QStringLiteral("VxPersAdrOrt"), QStringLiteral("Köln"));
    type(QStringLiteral("VxPersKommTelefon"), QStringLiteral("0221 %1").arg(100000 + number));
}

// The rows of the new persons go again, so that the kept office stays as built.
void removeNewPersons(int persons)
{
    GrownOffice::removeAbove(QStringLiteral("VxPersKomm"), QStringLiteral("VxPersKommId"), 0);
    GrownOffice::removeAbove(QStringLiteral("VxPersAdr"), QStringLiteral("VxPersAdrId"), persons);
    GrownOffice::removeAbove(QStringLiteral("VxPerson"), QStringLiteral("VxPersonId"), persons);
}

NewPerson measureNewPerson(int persons)
{
    NewPerson measured;
    {
        Bench::RelayedConnection relay(Latency);
        TFrmVxPerson form;
        showPersonForm(form);
        CClientDataSet &list = *form.PersonTable();
        measured.entered = relay.measure([&] { enterNewPerson(list, 1); });
        measured.saved = relay.measure([&] { list.Post(); });
    }
    {
        TFrmVxPerson form;
        showPersonForm(form);
        CClientDataSet &list = *form.PersonTable();
        enterNewPerson(list, 2);
        QElapsedTimer t;
        t.start();
        list.Post();
        measured.straightNs = t.nsecsElapsed();
    }
    removeNewPersons(persons);
    return measured;
}

// Over a link that costs `Latency` per answer (RoundTrips.h), on MariaDB: a person opened from
// the person form's list of all persons (the row chosen, the person's sub-tables read), and a
// changed field of the person saved in a person window just opened on a new session (the
// window's first save, as an adviser opens a person, changes one field and saves once), the
// worst of the sample persons. Printed beside it: a later save in the same window. Told apart,
// not counted: each person's first save in the window that went over the list (the office is
// built without done dates; a save leaves a birthday reminder still open as it is).
void measureRoundTrips(int persons)
{
    const QList<int> ids = samplePersons(persons);
    Bench::Trips open;
    Bench::Trips firstInListSave;
    Bench::Trips laterSave;
    Bench::Trips firstSave;
    {
        Bench::RelayedConnection relay(Latency);
        TFrmVxPerson form;
        showPersonForm(form);
        CClientDataSet &list = *form.PersonTable();
        for (int id : ids) {
            const Bench::Trips opened =
                relay.measure([&] { list.Locate(QStringLiteral("VxPersonId"), id); });
            if (list.FieldByName(QStringLiteral("VxPersonId")).AsInteger() != id) {
                out() << "person " << id << " not found in the list" << Qt::endl;
                std::exit(1);
            }
            if (opened.roundTrips() > open.roundTrips())
                open = opened;
            const Bench::Trips firstInList = relay.measure([&] { saveChangedFirstName(list); });
            if (firstInList.roundTrips() > firstInListSave.roundTrips())
                firstInListSave = firstInList;
            const Bench::Trips saved = relay.measure([&] { saveChangedFirstName(list); });
            if (saved.roundTrips() > laterSave.roundTrips())
                laterSave = saved;
        }
    }
    for (int id : ids) {
        Bench::RelayedConnection relay(Latency);
        TFrmVxPerson form;
        showPersonForm(form);
        CClientDataSet &list = *form.PersonTable();
        list.Locate(QStringLiteral("VxPersonId"), id);
        const Bench::Trips saved = relay.measure([&] { saveChangedFirstName(list); });
        if (saved.roundTrips() > firstSave.roundTrips())
            firstSave = saved;
    }
    out() << "  a person's first save: " << firstInListSave.text(Latency) << Qt::endl
          << "  a later save in the window: " << laterSave.text(Latency) << Qt::endl;
    Bench::tripsGoal(QStringLiteral("person-open-round-trips"), open, Latency, OpenTrips);
    Bench::tripsGoal(QStringLiteral("person-save-round-trips"), firstSave, Latency, SaveTrips);

    const NewPerson added = measureNewPerson(persons);
    out() << "  a new person with an address and a phone entered (\"Neu\" and the fields): "
          << added.entered.text(Latency) << Qt::endl
          << "  from \"Neu\" to saved: " << added.entered.roundTrips() + added.saved.roundTrips()
          << " round trips, " << (added.entered.ns + added.saved.ns) / 1e6 << " ms at " << Latency
          << " ms; the save straight to the server " << added.straightNs / 1e6 << " ms" << Qt::endl;
    Bench::tripsGoal(QStringLiteral("new-person-save-round-trips"), added.saved, Latency,
                     NewPersonSaveTrips);
}

// "Alle Personen": seven columns of the persons' data base, no condition.
QString allPersonsDefinition()
{
    VxXMLAbfrageMgr model;
    const QStringList columns{"PersonId", "Name", "Vorname", "Strasse", "PLZ", "Ort", "Telefon"};
    for (int n = 1; n <= columns.size(); ++n) {
        VxXMLAbfrageAttr *attribute = model.Attributes().Append();
        attribute->Number = n;
        attribute->Name = columns[n - 1];
        attribute->SortNumber = n;
        *attribute->AppendItem() = {1, 0, 1, columns[n - 1]};
    }
    return model.GetXml();
}

void measureQuery(const QString &label, int rounds)
{
    const QString view = QStringLiteral("VxVwAbfragePersonen");
    const QString userColumn = QStringLiteral("BetreuerId");
    VxXMLAbfrageMgr model;
    model.LoadXml(allPersonsDefinition());
    int rows = 0;
    const qint64 clientNs = Bench::best(rounds, [&] {
        model.PrepareResult(view, false, QString(), userColumn);
        model.RunResult(true, GrownOffice::AdviserId, userColumn);
        // As the query tree shows a result (TFrmVxAbfragen).
        TFrmVxAbfrageErgebnis form;
        form.SetTitle(QStringLiteral("Alle Personen"));
        form.SetResult(model.ResultManager().ResultTable());
        form.SetSummaryColumns(Variant());
        form.SetPersonIdAttribute(QStringLiteral("PersonId"));
        rows = model.ResultManager().ResultTable()->RecordCount();
    });
    const CStmtBoundSql bound = model.ResultManager().ResultTable()->Stmt()->GetBoundSql();
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    qint64 rawRows = 0;
    const qint64 serverNs =
        Bench::best(rounds, [&] { rawRows = Bench::readBoundSelect(db, bound.sql, bound.values); });
    if (rows != rawRows || rows == 0) {
        out() << "the query read " << rows << " rows, the raw SELECT " << rawRows << Qt::endl;
        std::exit(1);
    }
    out() << label << ": saved query over " << rows << " persons, run and shown " << clientNs / 1e6
          << " ms, its SELECT raw " << serverNs / 1e6 << " ms" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("all-persons-query-vs-server-") + label.toLower(), clientNs,
                     serverNs, QueryLimit);
}

// --- windows opened over the link ---------------------------------------------------------------

// A road measured either through a relay (its round trips and its time at the relay's latency)
// or straight on the benchmark's own connection (its time only).
class Meter
{
public:
    explicit Meter(Bench::RelayedConnection *relay) : m_relay(relay) {}
    // The relay a program run connects through (its first window).
    explicit Meter(VxSessionCutter *programRelay) : m_programRelay(programRelay) {}
    Bench::Trips measure(const std::function<void()> &road)
    {
        if (m_relay)
            return m_relay->measure(road);
        if (m_programRelay)
            m_programRelay->resetCommands();
        QElapsedTimer t;
        t.start();
        road();
        Bench::Trips trips;
        trips.ns = t.nsecsElapsed();
        if (m_programRelay)
            trips.commands = m_programRelay->commands();
        return trips;
    }

private:
    Bench::RelayedConnection *m_relay = nullptr;
    VxSessionCutter *m_programRelay = nullptr;
};

// The program's main window, its menus built and shown, closing without asking; its forms go
// with it.
std::unique_ptr<TFrmVxMain> showMainWindow()
{
    auto main = std::make_unique<TFrmVxMain>();
    main->SetCloseConfirmation(false);
    main->FormCreate();
    main->show();
    QCoreApplication::processEvents();
    return main;
}

// The person window the road opened, showing the person with the details of the person read,
// and whatever its showing queued run.
void waitForPersonWindow(TFrmVxMain &main, int id)
{
    TFrmVxPerson *form = nullptr;
    Bench::waitFor(
        [&] {
            form = main.findChild<TFrmVxPerson *>();
            CClientDataSet *persons = form ? form->PersonTable() : nullptr;
            return persons && persons->Active() && !persons->IsEmpty() &&
                   (id <= 0 ||
                    persons->FieldByName(QStringLiteral("VxPersonId")).AsInteger() == id) &&
                   form->Addresses()->ReadForCurrentMaster();
        },
        "the person window");
    QCoreApplication::processEvents();
}

// "Links" > "Person" in the follow-up form ("Wiedervorlagen") on a follow-up of the person (its
// birthday's: the saves measured before write it anew), the form listing the person's
// follow-ups.
Bench::Trips personFromFollowUps(Meter &meter, TFrmVxMain *main, int id)
{
    auto *followUps = qobject_cast<TFrmVxBenutzerWVL *>(
        main->CreateChildByClassName(TFrmVxBenutzerWVL::FormClass));
    followUps->SetRightsApplied(true);
    followUps->ShowForm();
    VxBenutzerWVL &table = *followUps->FollowUpTable();
    CStmt &stmt = *table.Stmt();
    stmt.SetLiteral(QStringLiteral("Val_VxBenutzerWVLPersId"), id);
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    stmt.AddCondition(QStringLiteral("VxBenutzerWVLPersId"), QStringLiteral("="),
                      QStringLiteral("Val_VxBenutzerWVLPersId"));
    table.Reopen();
    QCoreApplication::processEvents();
    if (table.IsEmpty()) {
        out() << "no follow-up of person " << id << " is listed" << Qt::endl;
        std::exit(1);
    }
    return meter.measure([&] {
        followUps->sbrLinks->ClickItem(0, 0);
        waitForPersonWindow(*main, id);
    });
}

// "Person" on the person's row of the saved query "Alle Personen", shown in the result form.
Bench::Trips personFromQueryResult(Meter &meter, TFrmVxMain *main, int id)
{
    VxXMLAbfrageMgr model;
    model.LoadXml(allPersonsDefinition());
    const QString userColumn = QStringLiteral("BetreuerId");
    model.PrepareResult(QStringLiteral("VxVwAbfragePersonen"), false, QString(), userColumn);
    model.RunResult(true, GrownOffice::AdviserId, userColumn);
    auto *form = qobject_cast<TFrmVxAbfrageErgebnis *>(
        main->CreateChildByClassName(TFrmVxAbfrageErgebnis::FormClass));
    form->SetRightsApplied(true);
    form->ShowForm();
    form->SetTitle(QStringLiteral("Alle Personen"));
    form->SetResult(model.ResultManager().ResultTable());
    form->SetSummaryColumns(Variant());
    form->SetPersonIdAttribute(QStringLiteral("PersonId"));
    const CGridNode *row = nullptr;
    for (const auto &node : form->Grid()->Root()->children)
        if (form->Grid()->RowValue(0, node->row, QStringLiteral("PersonId")).toInt() == id)
            row = node.get();
    if (!row) {
        out() << "person " << id << " is not in the query's result" << Qt::endl;
        std::exit(1);
    }
    form->GridView()->SelectNode(row);
    QCoreApplication::processEvents();
    return meter.measure([&] {
        form->cmdPerson->click();
        waitForPersonWindow(*main, id);
    });
}

// The tool bar's "Person": the person window over all persons, the first one's details read.
Bench::Trips personFromToolBar(Meter &meter, TFrmVxMain *main)
{
    auto *button = main->findChild<QToolButton *>(QStringLiteral("tbtnPerson"));
    return meter.measure([&] {
        button->click();
        waitForPersonWindow(*main, 0);
    });
}

// The tool bar's person window over all persons with its overview page shown: Down pressed
// `QueuedDowns` times faster than the window can follow (the keys queued at once, as the
// window system queues a held key), timed from the keys until the details of the person where
// the cursor stops are read.
Bench::Trips overviewQueuedDowns(Meter &meter, TFrmVxMain *main)
{
    main->findChild<QToolButton *>(QStringLiteral("tbtnPerson"))->click();
    waitForPersonWindow(*main, 0);
    auto *form = main->findChild<TFrmVxPerson *>();
    CDbGrid *grid = form->OverviewGrid();
    if (!grid || !form->OverviewPageActive()) {
        out() << "the person window shows no overview" << Qt::endl;
        std::exit(1);
    }
    grid->setFocus();
    QCoreApplication::processEvents();
    VxPerson &persons = *form->PersonTable();
    const int from = persons.RecNo();
    QWindow *window = main->windowHandle();
    using Queued = QWindowSystemInterface::AsynchronousDelivery;
    return meter.measure([&] {
        for (int i = 0; i < QueuedDowns; ++i) {
            QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyPress, Qt::Key_Down,
                                                           Qt::NoModifier);
            QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyRelease, Qt::Key_Down,
                                                           Qt::NoModifier);
        }
        Bench::waitFor(
            [&] {
                return persons.RecNo() == from + QueuedDowns && !persons.FollowDue() &&
                       form->Addresses()->ReadForCurrentMaster();
            },
            "the details after the queued keys");
    });
}

Bench::Trips firstPersonWindow(const QString &road, VxSessionCutter &relay, TFrmVxMain &main,
                               int id)
{
    Meter meter(&relay);
    if (road == FirstWindowRoads[0])
        return personFromFollowUps(meter, &main, id);
    if (road == FirstWindowRoads[1])
        return personFromQueryResult(meter, &main, id);
    return personFromToolBar(meter, &main);
}

// The evaluation pages of the chooser ("Auswertungen") measured, by their captions.
const QList<std::pair<QString, QString>> EvaluationPages{
    {QStringLiteral("asset-forecast-page"), QStringLiteral("TFrmVxPersVermPrognose")},
    {QStringLiteral("liquidity-page"), QStringLiteral("TFrmVxPersLiquiditaet")},
    {QStringLiteral("pension-gap-page"), QStringLiteral("TFrmVxPersRentenluecke")},
    {QStringLiteral("cover-page"), QStringLiteral("TFrmVxPersAbsicherung")},
    {QStringLiteral("composition-page"), QStringLiteral("TFrmVxPersVermoegen")},
};

// Each evaluation page opened in the chooser of the person (as the person window's link
// "Auswertungen" opens it), one after the other, and then run: "Auswertung
// starten/aktualisieren" (the liquidity for this year).
std::map<QString, Bench::Trips> evaluationPages(Meter &meter, int id)
{
    std::map<QString, Bench::Trips> trips;
    const std::unique_ptr<TFrmVxMain> main = showMainWindow();
    auto *chooser = qobject_cast<TFrmVxPersAuswertungen *>(
        main->CreateChildByClassName(QStringLiteral("TFrmVxPersAuswertungen")));
    chooser->SetRightsApplied(true);
    chooser->ShowForm();
    VxPerson &persons = *chooser->PersonTable();
    persons.Stmt()->SetLiteral(QStringLiteral("Val_VxPersonId"), id);
    persons.Stmt()->AddCondition(QStringLiteral("VxPersonId"), QStringLiteral("="),
                                 QStringLiteral("Val_VxPersonId"));
    persons.Reopen();
    QCoreApplication::processEvents();
    for (const auto &[name, className] : EvaluationPages) {
        const CSideBarItem item = chooser->sbrAusw->FindItem(className);
        trips[name] = meter.measure([&] {
            chooser->sbrAusw->ClickItem(item.group, item.index);
            QCoreApplication::processEvents();
        });
        TFrmBase *page = chooser->GetVisibleEvaluationForm();
        if (!page || page->ClassName() != className) {
            out() << "the chooser shows no " << className << Qt::endl;
            std::exit(1);
        }
        if (auto *liquidity = qobject_cast<TFrmVxPersLiquiditaet *>(page))
            liquidity->txtJahr->setText(QString::number(GrownOffice::Today.year()));
        if (auto *frame = qobject_cast<TFrmVxPersAuswFrame *>(page)) {
            trips[name + QStringLiteral("-run")] = meter.measure([&] {
                frame->cmdRefresh->click();
                QCoreApplication::processEvents();
            });
            if (!frame->Evaluated()) {
                out() << className << " did not run" << Qt::endl;
                std::exit(1);
            }
        }
    }
    return trips;
}

// The windows an adviser opens beyond a single record, over a link of `Latency` per answer and
// straight to the server: the person window from the follow-up form, from a query's result and
// from the tool bar, and each evaluation page of the chooser; the worst of the sample persons
// (the tool bar's once).
void measureWindowRoads(int persons)
{
    const QList<int> ids = samplePersons(persons);
    // The follow-up form lists the follow-ups of the users it knows: the adviser's row, as a
    // builder's without role or password, which the first start replaces by its administrator.
    QSqlQuery q(GetAppManager()->Connection()->Database());
    Bench::check(q.exec(QStringLiteral("DELETE FROM BsUser WHERE BsUserLogin = '%1' AND "
                                       "BsUserRoleId IS NULL")
                            .arg(AdviserLogin)),
                 q);
    Bench::check(q.exec(QStringLiteral("INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, "
                                       "BsUserActive, BsUserEmployee) SELECT %1, '%2', "
                                       "'Berater', 1, 1 FROM DUAL WHERE NOT EXISTS (SELECT 1 "
                                       "FROM BsUser WHERE BsUserId = %1)")
                            .arg(GrownOffice::AdviserId)
                            .arg(AdviserLogin)),
                 q);
    q.finish();
    std::map<QString, Bench::Trips> linked;
    std::map<QString, Bench::Trips> straight;
    const auto keepWorst = [](std::map<QString, Bench::Trips> &into, const QString &name,
                              const Bench::Trips &trips) {
        auto it = into.find(name);
        if (it == into.end() || trips.roundTrips() > it->second.roundTrips() ||
            (trips.roundTrips() == it->second.roundTrips() && trips.ns > it->second.ns))
            into[name] = trips;
    };
    const auto run = [&](bool overLink) {
        std::map<QString, Bench::Trips> &into = overLink ? linked : straight;
        // Each road on a session of its own, as a window opened anew.
        const auto measured = [overLink](const std::function<Bench::Trips(Meter &)> &road) {
            std::optional<Bench::RelayedConnection> relay;
            if (overLink)
                relay.emplace(Latency);
            Meter meter(relay ? &*relay : nullptr);
            return road(meter);
        };
        for (int id : ids) {
            keepWorst(into, QStringLiteral("person-from-follow-ups"), measured([id](Meter &m) {
                          const std::unique_ptr<TFrmVxMain> main = showMainWindow();
                          return personFromFollowUps(m, main.get(), id);
                      }));
            keepWorst(into, QStringLiteral("person-from-query-result"), measured([id](Meter &m) {
                          const std::unique_ptr<TFrmVxMain> main = showMainWindow();
                          return personFromQueryResult(m, main.get(), id);
                      }));
            std::map<QString, Bench::Trips> pages;
            measured([&pages, id](Meter &m) {
                pages = evaluationPages(m, id);
                return Bench::Trips();
            });
            for (const auto &[name, trips] : pages)
                keepWorst(into, name, trips);
        }
        keepWorst(into, QStringLiteral("person-from-tool-bar"), measured([](Meter &m) {
                      const std::unique_ptr<TFrmVxMain> main = showMainWindow();
                      return personFromToolBar(m, main.get());
                  }));
    };
    run(false);
    run(true);
    {
        Bench::RelayedConnection relay(Latency);
        Meter meter(&relay);
        const std::unique_ptr<TFrmVxMain> main = showMainWindow();
        const Bench::Trips downs = overviewQueuedDowns(meter, main.get());
        out() << "  " << QueuedDowns << " Down keys queued in the overview: " << downs.text(Latency)
              << Qt::endl;
        Bench::goal(QStringLiteral("overview-queued-downs-over-link"), downs.ns / 1e6,
                    QStringLiteral("ms"), QueuedDownsMs);
    }
    for (const auto &[name, trips] : linked) {
        out() << "  " << name << " straight to the server: " << straight[name].ns / 1e6 << " ms"
              << Qt::endl;
        Bench::tripsGoal(name + QStringLiteral("-round-trips"), trips, Latency,
                         WindowTrips.at(name));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDateTime(GrownOffice::Today, QTime(8, 0)));
    // The follow-up form the main window opens at start.
    RegisterPersonsForms();
    // The windows opened beyond a single record: the chooser's evaluation pages, a query's
    // result.
    RegisterEvaluationsForms();
    RegisterQueriesForms();

    std::map<QString, Timings> small;
    const GrownOffice::Size smallSize = GrownOffice::smallOffice();
    int code = GrownOffice::forEachOffice(smallSize, [&](const QString &label, bool mariaDb) {
        small[label] = measurePerson(smallSize.persons, rounds);
        small[label].ns["start"] = measureStart(label, mariaDb, rounds).ns;
    });
    if (code != 0)
        return code;
    const GrownOffice::Size grownSize = GrownOffice::grownOffice();
    return GrownOffice::forEachOffice(grownSize, [&](const QString &label, bool mariaDb) {
        Timings grown = measurePerson(grownSize.persons, rounds);
        try {
            measureQuery(label, rounds);
        } catch (const VxError &error) {
            out() << label << ": the saved query failed: " << error.message() << Qt::endl;
            std::exit(1);
        }
        // On the benchmark's connection, before the starts: each start ends with the program's
        // application manager freed.
        if (mariaDb) {
            measureRoundTrips(grownSize.persons);
            measureWindowRoads(grownSize.persons);
        }
        const StartTimes start =
            measureStart(label, mariaDb, rounds, samplePersons(grownSize.persons)[1]);
        grown.ns["start"] = start.ns;
        for (const auto &[what, ns] : grown.ns) {
            const double smallMs = small[label].ns[what] / 1e6;
            const double grownMs = ns / 1e6;
            out() << label << ": " << what << " " << smallMs << " ms at " << smallSize.persons
                  << " persons, " << grownMs << " ms at " << grownSize.persons << Qt::endl;
            Bench::goal(what + QStringLiteral("-") + label.toLower(), grownMs, QStringLiteral("ms"),
                        what == QStringLiteral("start") ? StartMs
                                                        : std::max(GrowthLimit * smallMs, FloorMs));
        }
        if (start.overLink) {
            Bench::tripsGoal(QStringLiteral("start-round-trips"), *start.overLink, Latency,
                             StartTrips);
            Bench::goal(QStringLiteral("start-over-link"), start.overLink->ns / 1e6,
                        QStringLiteral("ms"), StartOverLinkMs);
        }
        for (const auto &[road, trips] : start.firstWindows)
            Bench::tripsGoal(road + QStringLiteral("-first-window-round-trips"), trips, Latency,
                             FirstWindowTrips);
    });
}
