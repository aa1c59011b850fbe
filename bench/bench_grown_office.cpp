// A grown office against a small one: the office of GrownOffice.h with 50,000 persons
// ($VX_BENCH_OFFICE_PERSONS; 150,000 notes, 100,000 follow-ups, 50,000 savings plans with 4.2
// million transactions, 400,000 assessment rows) beside the same with 2,000 persons, on SQLite
// and MariaDB. The office's two long runs, measured on both:
//
//   expiry run         "Wiedervorlagen für Vertragsabläufe" over every contract: after a change
//                      of the lead days (every follow-up written anew), and once more with
//                      nothing to change
//   contact history    "Kontakthistorie" from the result of all persons: a note each
//
// (The person form, a person's evaluations, "Alle Personen" and the start from the login are
// measured by bench_grown_office_forms.)
//
// Goals (each per database): the expiry run for 50,000 deposits under 60 s (measured over the
// office's deposits, scaled to 50,000); the contact history at most 6 statements per entry on
// MariaDB, counted by the server (what the grown office's run adds over the small office's, per
// entry more), with the mark of the entry's transaction, and 50,000 entries under 3 minutes
// (scaled likewise); over a link of 20 ms per answer (MariaDB), an entry in at most 5 round
// trips (the runs over the first 10 and 40 persons, per entry more), with the time of 50,000
// entries at that latency beside it; and the expiry run over the same link (offices of 100 and
// 400 persons): at most 3 round trips per unchanged contract, and at most 2.05 per contract whose
// follow-up it writes with a new day and text (two for its UPDATE, the statements of its unit of
// 200 shared by them), their times printed beside; that writing run straight to the server, per
// contract, scaled to 50,000 contracts: under 60 s.
//
//   VX_BENCH_OFFICE_PERSONS=5000 bench_grown_office     (a smaller grown office)
//   VX_BENCH_OFFICE_SKIP=expiry,contacts,contact-trips  (parts left out)
#include "BenchSupport.h"
#include "Clock.h"
#include "ContactHistoryAnswers.h"
#include "GrownOffice.h"
#include "RoundTrips.h"
#include "persons/VxExpiryFollowUpRun.h"
#include "persons/VxPersNotiz.h"
#include "queries/QueriesSchema.h"
#include "queries/VxAbfrageRsltMgr.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"

#include <QApplication>

#include <map>

namespace {

using Bench::out;

constexpr int FullOffice = 50000;
// The link of an adviser working from home, and the two offices measured over it.
constexpr int LinkLatencyMs = 20;
constexpr int RelayedSmallOffice = 100;
constexpr int RelayedLargeOffice = 400;
constexpr double WrittenContractTrips = 2.05;
const QDateTime NoteDate(QDate(2025, 11, 20), QTime(10, 0));
// The link of an adviser at home, and the two runs whose difference is what an entry costs.
constexpr int Latency = 20;
constexpr int FewEntries = 10;
constexpr int ManyEntries = 40;
constexpr int EntryTrips = 5;

bool skipped(const char *part)
{
    return qEnvironmentVariable("VX_BENCH_OFFICE_SKIP")
        .split(QLatin1Char(','))
        .contains(QLatin1String(part));
}

// The figures of one office on one database: name -> nanoseconds (or a count).
using Figures = std::map<QString, double>;

QSqlDatabase db()
{
    return GetAppManager()->Connection()->Database();
}

// The server's own count of the statements of this session (MariaDB).
qint64 serverStatus(const QString &name)
{
    QSqlQuery q(db());
    Bench::check(q.exec(QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(name)), q);
    return q.next() ? q.value(1).toLongLong() : 0;
}

// "Alle Personen": seven columns of the persons data base, no conditions.
const QStringList AllPersonsColumns{QStringLiteral("Kundennummer"), QStringLiteral("Name"),
                                    QStringLiteral("Vorname"),      QStringLiteral("Geburtsdatum"),
                                    QStringLiteral("Strasse"),      QStringLiteral("PLZ"),
                                    QStringLiteral("Ort")};

void loadAllPersons(VxXMLAbfrageMgr &model, bool withPersonId)
{
    VxXMLAbfrageMgr definition;
    QStringList columns = AllPersonsColumns;
    if (withPersonId)
        columns << QueriesSchema::DataBasePersonColumn;
    int n = 0;
    for (const QString &column : columns) {
        VxXMLAbfrageAttr *attribute = definition.Attributes().Append();
        attribute->Number = ++n;
        attribute->Name = column;
        attribute->SortNumber = n;
        *attribute->AppendItem() = {1, 0, 1, column};
    }
    model.LoadXml(definition.GetXml());
}

void setLeadDays(const QString &days)
{
    GrownOffice::exec(db(), QStringLiteral("UPDATE VxParam SET VxParamWert = '%1' WHERE "
                                           "VxParamName = 'PrmWVLVertragDays' AND "
                                           "VxParamMitarbId IS NULL")
                                .arg(days));
}

// The run over every contract: once with the lead days changed and once changed back (each
// writes every follow-up anew), then once more with nothing to change.
void expiryRun(int persons, Figures &figures)
{
    const QString leadDays =
        GrownOffice::readParam(db(), QStringLiteral("PrmWVLVertragDays"), QStringLiteral("90"));
    VxExpiryRunResult result;
    const auto run = [&] { result = RunContractExpiryFollowUps({}, {}); };
    setLeadDays(QString::number(leadDays.toInt() + 30));
    qint64 written = Bench::best(1, run);
    setLeadDays(leadDays);
    written = std::min(written, Bench::best(1, run));
    figures["expiry run, all written"] = double(written);
    figures["expiry run, none changed"] = double(Bench::best(1, run));
    figures["expiry contracts"] = result.done;
    QSqlQuery q(db());
    Bench::check(q.exec(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL WHERE "
                                       "VxBenutzerWVLArtId = %1")
                            .arg(WVLArtAblauf)),
                 q);
    q.next();
    if (result.done < persons || q.value(0).toInt() != persons) {
        out() << "the expiry run went through " << result.done << " contracts, "
              << q.value(0).toInt() << " expiry follow-ups stored" << Qt::endl;
        std::exit(1);
    }
}

// The notes a run wrote are removed again and, on MariaDB, the persons' last contacts put back:
// the office is kept between runs (the SQLite office is a copy).
class ContactHistoryUndo
{
public:
    ContactHistoryUndo(int persons, bool mariaDb) : m_persons(persons), m_mariaDb(mariaDb)
    {
        if (!mariaDb)
            return;
        GrownOffice::exec(db(), QStringLiteral("DROP TABLE IF EXISTS BenchLastContact"));
        // Keyed, so that putting them back is one look-up per person, not a scan.
        GrownOffice::exec(db(), QStringLiteral("CREATE TABLE BenchLastContact "
                                               "(PRIMARY KEY (VxPersonId)) AS SELECT "
                                               "VxPersonId, VxPersonLetzterKontakt FROM "
                                               "VxPerson"));
    }
    ~ContactHistoryUndo()
    {
        if (!m_mariaDb)
            return;
        GrownOffice::removeAbove(QStringLiteral("VxPersNotiz"), QStringLiteral("VxPersNotizId"),
                                 GrownOffice::NotesPerPerson * qint64(m_persons));
        GrownOffice::exec(db(), QStringLiteral("UPDATE VxPerson SET VxPersonLetzterKontakt = "
                                               "(SELECT b.VxPersonLetzterKontakt FROM "
                                               "BenchLastContact b WHERE b.VxPersonId = "
                                               "VxPerson.VxPersonId)"));
        GrownOffice::exec(db(), QStringLiteral("DROP TABLE BenchLastContact"));
    }
    Q_DISABLE_COPY_MOVE(ContactHistoryUndo)

    // The notes written since the office was built.
    int written() const
    {
        QSqlQuery q(db());
        Bench::check(q.exec(QStringLiteral("SELECT COUNT(*) FROM VxPersNotiz WHERE VxPersNotizId "
                                           "> %1")
                                .arg(GrownOffice::NotesPerPerson * qint64(m_persons))),
                     q);
        return q.next() ? q.value(0).toInt() : -1;
    }

private:
    int m_persons;
    bool m_mariaDb;
};

// The result form over all persons (the first `upTo` of them where given) writing a note each,
// as its tool button does with the entry dialog answered. Returns the time it took.
qint64 writeContactHistory(int upTo = 0)
{
    VxXMLAbfrageMgr model;
    loadAllPersons(model, true);
    model.PrepareResult(QueriesSchema::PersonenView, false, QString(), QString());
    model.RunResult(false, 0, QString());
    CDbTable *result = model.ResultManager().ResultTable();
    if (upTo > 0) {
        // The result's own statement restricts the persons the run finds.
        CStmt &stmt = *result->Stmt();
        stmt.SetMadeLiteral(QStringLiteral("Val_BenchUpTo"), upTo);
        if (stmt.HasConditions())
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt.AddCondition(QueriesSchema::DataBasePersonColumn, QStringLiteral("<="),
                          QStringLiteral("Val_BenchUpTo"));
    }
    TFrmVxAbfrageErgebnis form;
    form.SetResult(result);
    form.SetPersonIdAttribute(QueriesSchema::DataBasePersonColumn);
    const Bench::ContactHistoryAnswers answers(NoteDate);
    QElapsedTimer t;
    t.start();
    form.WriteContactHistory();
    return t.nsecsElapsed();
}

void checkWritten(const ContactHistoryUndo &undo, int expected)
{
    const int written = undo.written();
    if (written == expected)
        return;
    out() << "the contact history wrote " << written << " notes for " << expected << " persons"
          << Qt::endl;
    std::exit(1);
}

// The result form over all persons writing a note each.
void contactHistory(int persons, bool mariaDb, Figures &figures)
{
    const ContactHistoryUndo undo(persons, mariaDb);
    const qint64 questionsBefore = mariaDb ? serverStatus(QStringLiteral("Questions")) : 0;
    const qint64 preparesBefore = mariaDb ? serverStatus(QStringLiteral("Com_stmt_prepare")) : 0;
    figures["contact history"] = double(writeContactHistory());
    if (mariaDb) {
        // The whole run, its own reads before the first entry included; what one entry costs is
        // told by the two offices' runs together (report).
        figures["statements of the run"] =
            double(serverStatus(QStringLiteral("Questions")) - questionsBefore - 2);
        figures["statements per entry"] = figures["statements of the run"] / persons;
        figures["prepares per entry"] =
            double(serverStatus(QStringLiteral("Com_stmt_prepare")) - preparesBefore) / persons;
    }
    checkWritten(undo, persons);
}

// Over a link that costs Latency per answer (RoundTrips.h), on MariaDB: the contact history of
// the first FewEntries and of the first ManyEntries persons; what the second costs more, per
// entry more, is what an entry costs, without the run's reads before its first entry.
void contactHistoryRoundTrips(int persons, Figures &figures)
{
    Bench::Trips few;
    Bench::Trips many;
    {
        Bench::RelayedConnection relay(Latency);
        for (const auto &[entries, trips] : {std::pair{FewEntries, &few}, {ManyEntries, &many}}) {
            const ContactHistoryUndo undo(persons, true);
            *trips = relay.measure([entries] { writeContactHistory(entries); });
            checkWritten(undo, entries);
        }
    }
    const int more = ManyEntries - FewEntries;
    figures["round trips per entry"] = double(many.roundTrips() - few.roundTrips()) / more;
    figures["per entry at 20 ms"] = double(many.ns - few.ns) / more;
    out() << "contact history at " << Latency << " ms: " << FewEntries
          << " entries: " << few.text(Latency) << Qt::endl
          << "contact history at " << Latency << " ms: " << ManyEntries
          << " entries: " << many.text(Latency) << Qt::endl;
}

// The expiry run over a link where every answer comes 20 ms late (the relay of the test support
// adds the latency and counts the commands the program sends), for an office of `persons` on
// MariaDB: once with nothing to change, once after a change of the lead days with every
// follow-up's text out of date (every follow-up's day and text written anew), with their round
// trips and times; and the same writing run straight to the server, for its time. The office is
// built and the follow-ups brought up to date without the latency.
struct RelayedRun
{
    int contracts = 0;
    int roundTrips = 0;
    double seconds = 0;
};

struct RelayedRuns
{
    RelayedRun unchanged;
    RelayedRun written;
    double writtenStraightSeconds = 0;
};

// Every expiry follow-up's text out of date, so that the next run writes each follow-up's day
// and text anew, as after a change of the contracts' expiry dates.
void outdateTexts()
{
    GrownOffice::exec(db(), QStringLiteral("UPDATE VxBenutzerWVL SET VxBenutzerWVLText = "
                                           "'Ablaufdatum: bisher' WHERE VxBenutzerWVLArtId = %1")
                                .arg(WVLArtAblauf));
}

RelayedRuns relayedExpiryRuns(int persons)
{
    RelayedRuns measured;
    const int code = GrownOffice::forEachOffice({persons}, [&](const QString &, bool mariaDb) {
        if (!mariaDb)
            return;
        RunContractExpiryFollowUps({}, {});
        const QString leadDays =
            GrownOffice::readParam(db(), QStringLiteral("PrmWVLVertragDays"), QStringLiteral("90"));
        const auto relayedRun = [](Bench::RelayedConnection &relay, RelayedRun &run) {
            VxExpiryRunResult result;
            const Bench::Trips trips =
                relay.measure([&] { result = RunContractExpiryFollowUps({}, {}); });
            run.seconds = double(trips.ns) / 1e9;
            run.roundTrips = trips.roundTrips();
            run.contracts = result.total;
            return result;
        };
        {
            Bench::RelayedConnection relay(LinkLatencyMs);
            relayedRun(relay, measured.unchanged);
            setLeadDays(QString::number(leadDays.toInt() + 30));
            outdateTexts();
            const VxExpiryRunResult result = relayedRun(relay, measured.written);
            if (result.written != result.total) {
                out() << "the relayed expiry run wrote " << result.written << " of " << result.total
                      << " contracts" << Qt::endl;
                std::exit(1);
            }
        }
        setLeadDays(leadDays);
        outdateTexts();
        QElapsedTimer t;
        t.start();
        RunContractExpiryFollowUps({}, {});
        measured.writtenStraightSeconds = double(t.nsecsElapsed()) / 1e9;
    });
    if (code != 0)
        std::exit(code);
    return measured;
}

// Two offices through the relay: what the larger one's run has more, per contract more, is what
// a contract costs, without the run's reads before its first contract.
void expiryOverTheLink()
{
    if (skipped("expiry") || qEnvironmentVariableIsEmpty("VX_TEST_MYSQL_SOCKET"))
        return;
    const RelayedRuns small = relayedExpiryRuns(RelayedSmallOffice);
    const RelayedRuns large = relayedExpiryRuns(RelayedLargeOffice);
    const int more = large.unchanged.contracts - small.unchanged.contracts;
    if (more <= 0) {
        out() << "the relayed offices hold " << small.unchanged.contracts << " and "
              << large.unchanged.contracts << " contracts" << Qt::endl;
        std::exit(1);
    }
    const auto perContract = [&](const char *what, const RelayedRun &a, const RelayedRun &b) {
        const double trips = double(b.roundTrips - a.roundTrips) / more;
        const double seconds = (b.seconds - a.seconds) / more;
        out() << "expiry run " << what << ", " << LinkLatencyMs << " ms per answer: " << a.contracts
              << " contracts " << a.roundTrips << " round trips "
              << QString::number(a.seconds, 'f', 1) << " s | " << b.contracts << " contracts "
              << b.roundTrips << " round trips " << QString::number(b.seconds, 'f', 1)
              << " s; per contract " << QString::number(trips, 'f', 2) << " round trips, "
              << QString::number(seconds * 1000, 'f', 1) << " ms; 50,000 contracts "
              << QString::number(seconds * FullOffice / 60, 'f', 1) << " min" << Qt::endl;
        return trips;
    };
    const double unchangedTrips =
        perContract("with nothing to change", small.unchanged, large.unchanged);
    const double writtenTrips =
        perContract("writing every follow-up", small.written, large.written);
    const double straightPerContract =
        (large.writtenStraightSeconds - small.writtenStraightSeconds) / more;
    out() << "expiry run writing every follow-up, straight: " << small.unchanged.contracts
          << " contracts " << QString::number(small.writtenStraightSeconds * 1000, 'f', 0)
          << " ms | " << large.unchanged.contracts << " contracts "
          << QString::number(large.writtenStraightSeconds * 1000, 'f', 0) << " ms; per contract "
          << QString::number(straightPerContract * 1000, 'f', 2) << " ms" << Qt::endl;
    Bench::goal(QStringLiteral("expiry-written-straight-50000-mariadb"),
                straightPerContract * FullOffice, QStringLiteral("s"), 60);
    Bench::goal(QStringLiteral("expiry-round-trips-per-unchanged-contract-mariadb"), unchangedTrips,
                QStringLiteral("round trips"), 3);
    // Two per contract (its UPDATE's run and the reset before it), and the statements of its
    // unit of 200 contracts shared by them (the begin, the reads ahead, the mark, the commit).
    Bench::goal(QStringLiteral("expiry-round-trips-per-written-contract-mariadb"), writtenTrips,
                QStringLiteral("round trips"), WrittenContractTrips);
}

void measure(const GrownOffice::Size &size, bool mariaDb, Figures &figures)
{
    if (!skipped("expiry"))
        expiryRun(size.persons, figures);
    if (!skipped("contacts"))
        contactHistory(size.persons, mariaDb, figures);
    if (!skipped("contact-trips") && mariaDb)
        contactHistoryRoundTrips(size.persons, figures);
}

void report(const QString &label, int smallPersons, const Figures &small, int grownPersons,
            const Figures &grown)
{
    out() << label << ": " << smallPersons << " persons | " << grownPersons << " persons"
          << Qt::endl;
    for (const auto &[name, value] : grown) {
        const bool time = !name.contains(QLatin1String("per entry")) &&
                          !name.contains(QLatin1String("contracts")) &&
                          !name.contains(QLatin1String("statements"));
        const bool perEntryTime = name == QLatin1String("per entry at 20 ms");
        const auto shown = [time, perEntryTime](double v) {
            return time || perEntryTime ? QStringLiteral("%1 ms").arg(v / 1e6, 0, 'f', 1)
                                        : QString::number(v, 'f', 2);
        };
        const auto it = small.find(name);
        out() << "  " << name << ": " << (it != small.end() ? shown(it->second) : QString("-"))
              << " | " << shown(value) << Qt::endl;
    }
    const QString db = label.toLower();
    const double scale = double(FullOffice) / grownPersons;
    if (grown.count("expiry run, all written"))
        Bench::goal(QStringLiteral("expiry-run-50000-") + db,
                    grown.at("expiry run, all written") / 1e9 * scale, QStringLiteral("s"), 60);
    if (grown.count("contact history"))
        Bench::goal(QStringLiteral("contact-history-50000-") + db,
                    grown.at("contact history") / 1e9 * scale, QStringLiteral("s"), 180);
    // Round trips do not depend on the office's size: the small office's run, where the grown
    // office's is left out.
    const Figures &relayed = grown.count("round trips per entry") ? grown : small;
    if (relayed.count("round trips per entry")) {
        const double hours = relayed.at("per entry at 20 ms") * FullOffice / 1e9 / 3600;
        out() << "  contact history of " << FullOffice << " entries at " << Latency
              << " ms: " << QString::number(hours, 'f', 2) << " h" << Qt::endl;
        Bench::goal(QStringLiteral("contact-history-round-trips-per-entry-") + db,
                    relayed.at("round trips per entry"), QStringLiteral("round trips"), EntryTrips);
    }
    if (grown.count("statements of the run") && small.count("statements of the run")) {
        // Counted by the server, the mark of the entry's transaction included: what the entries
        // the grown office has more add, without the run's reads before its first entry.
        const double perEntry =
            grownPersons > smallPersons
                ? (grown.at("statements of the run") - small.at("statements of the run")) /
                      (grownPersons - smallPersons)
                : grown.at("statements per entry");
        Bench::goal(QStringLiteral("contact-history-statements-per-entry-") + db, perEntry,
                    QStringLiteral("statements"), 6);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("TEMP", home.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    CFixedClock clock(QDateTime(GrownOffice::Today, QTime(8, 0)));
    const GrownOffice::Size sizes[2] = {GrownOffice::smallOffice(), GrownOffice::grownOffice()};
    std::map<QString, Figures> figures[2];
    for (int i = 0; i < 2; ++i) {
        const int code =
            GrownOffice::forEachOffice(sizes[i], [&](const QString &label, bool mariaDb) {
                measure(sizes[i], mariaDb, figures[i][label]);
            });
        if (code != 0)
            return code;
    }
    for (const auto &[label, grown] : figures[1])
        report(label, sizes[0].persons, figures[0][label], sizes[1].persons, grown);
    expiryOverTheLink();
    return 0;
}
