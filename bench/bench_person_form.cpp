// Opening a person in the person form: the person row with its joined standard address and
// communication entry, the seven sub-tables, the available characteristics and the extra
// data, with every list table loaded once when the form is created. 100 random persons of
// 50,000, each of them with rows in every sub-table and 200 notes, on SQLite and MariaDB;
// against the same SELECTs run raw (forward-only, bound values). Prints p50 and p95, the
// statements one open runs (read from the trace) and the plans of the sub-table SELECTs.
//
//   bench_person_form [persons]   (default 50000)

#include "BenchSupport.h"
#include "CSqlConnection.h"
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
#include "persons/VxPersKto.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPerson.h"
#include "support/AppFolders.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlRecord>

#include <algorithm>
#include <vector>

namespace {

constexpr double GoalRatio = 2.0;
constexpr int Samples = 100;
constexpr int Adviser = 7;
constexpr int NotesPerSample = 200;

void exec(QSqlQuery &q)
{
    // Runs the prepared query with the values bound so far and hands the result to Bench::check
    // together with the query.
    Bench::check(q.exec(), q);
}

// Binds by position from 0, so the list must follow the order of the placeholders in the prepared
// SQL.
void run(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    exec(q);
}

// A failed prepare goes to Bench::check before the query is returned, so callers only bind and
// run.
QSqlQuery prepared(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    Bench::check(q.prepare(sql), q);
    return q;
}

// Every person has a standard address and communication entry and an account; every third a
// characteristic, every fifth extra data; relations between random persons. The sampled
// persons have rows in every sub-table (two addresses, two entries, a document, two accounts,
// two characteristics, two relations, extra data) and 200 notes each.
void fill(QSqlDatabase db, int persons, const std::vector<int> &samples)
{
    // A fixed seed gives the same birthdays, banks and relations in every run and on both
    // databases. The sampled ids come from the separate seed 42 in main.
    QRandomGenerator random(4711);
    // Everything is filled in one transaction, which is committed at the end of fill.
    db.transaction();
    QSqlQuery person =
        prepared(db, "INSERT INTO VxPerson (VxPersonId, VxPersonTypId, "
                     "VxPersonName, VxPersonVorname, VxPersonGebTag, "
                     "VxPersonMitarbId, VxPersonAnsprache) VALUES (?, 1, ?, ?, ?, ?, 1)");
    QSqlQuery address = prepared(db, "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, "
                                     "VxPersAdrTypId, VxPersAdrStrasse, VxPersAdrPLZ, "
                                     "VxPersAdrOrt, VxPersAdrLand, VxPersAdrStd) "
                                     "VALUES (?, ?, 1, ?, '50667', 'Köln', 1, ?)");
    QSqlQuery comm = prepared(db, "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, "
                                  "VxPersKommTypId, VxPersKommTelefon, VxPersKommStd) "
                                  "VALUES (?, ?, 1, '0221 123456', ?)");
    QSqlQuery ident = prepared(db, "INSERT INTO VxPersIdent (VxPersIdentId, VxPersIdentPersId, "
                                   "VxPersIdentArt, VxPersIdentNr, VxPersIdentGueltig) "
                                   "VALUES (?, ?, 1, 'L01X00T47', '2031-01-01')");
    QSqlQuery account = prepared(db, "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                     "VxPersKtoTypId, VxPersKtoBLZ, VxPersKtoNr, VxPersKtoFremd) "
                                     "VALUES (?, ?, ?, ?, ?, 0)");
    QSqlQuery mark = prepared(db, "INSERT INTO VxPersOrdMrkml (VxPersOrdMrkmlId, "
                                  "VxPersOrdMrkmlPersId, VxPersOrdMrkmlOMId) VALUES (?, ?, ?)");
    // There is no column list, so the five values follow the table's column order: the id, the two
    // person ids, and 1 for each of the last two columns.
    QSqlQuery relation = prepared(db, "INSERT INTO VxPersBez VALUES (?, ?, ?, 1, 1)");
    QSqlQuery extra = prepared(db, "INSERT INTO VxPersSonst (VxPersSonstId, VxPersSonstPersId, "
                                   "VxPersSonstTypId, VxPersSonstDaten) VALUES (?, ?, 1, ?)");
    QSqlQuery note = prepared(db, "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                                  "VxPersNotizArt, VxPersNotizBetreff, VxPersNotizDatum) "
                                  "VALUES (?, ?, 4, ?, ?)");
    QSqlQuery other(db);
    // There are 200 banks with ids 1 to 200. Each account row gets one of these ids, 1 +
    // bounded(200), in VxPersKtoBLZ.
    for (int bank = 1; bank <= 200; ++bank)
        Bench::check(other.exec(QStringLiteral("INSERT INTO VxBank (VxBankId, VxBankBLZ, "
                                               "VxBankBez) VALUES (%1, '%2', 'Bank %1')")
                                    .arg(bank)
                                    .arg(10000000 + bank)),
                     other);
    // The number is padded to two digits, so 3 gives 'Merkmal 03'. The ORDER BY on the name then
    // sorts the characteristics in numeric order.
    for (int m = 1; m <= 20; ++m)
        Bench::check(other.exec(QStringLiteral("INSERT INTO VxOrdMerkmale VALUES (%1, 'Merkmal "
                                               "%2')")
                                    .arg(m)
                                    .arg(m, 2, 10, QLatin1Char('0'))),
                     other);
    // Two extra-data types are added. All rows use type 1, whose field list names the same two
    // fields as the FIELD ids in the XML below.
    Bench::check(other.exec("INSERT INTO VxSonstTyp VALUES (1, 'Fahrzeug', 'Marke;Kennzeichen'), "
                            "(2, 'Verein', 'Name')"),
                 other);
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?><DATA><FIELDS><FIELD ID=\"Marke\">"
                                       "Opel</FIELD><FIELD ID=\"Kennzeichen\">K-AB 1</FIELD>"
                                       "</FIELDS></DATA>");
    // The sorted copy exists only for the binary search in sampled(). The caller's samples keep
    // their draw order, and measure opens the persons in that order.
    const std::vector<int> sorted = [&samples] {
        std::vector<int> s = samples;
        std::sort(s.begin(), s.end());
        return s;
    }();
    auto sampled = [&sorted](int id) {
        return std::binary_search(sorted.begin(), sorted.end(), id);
    };
    // Each sub-table gets its own running id, starting at 1 and independent of the person id.
    int adrId = 0, commId = 0, identId = 0, ktoId = 0, markId = 0, extraId = 0, noteId = 0;
    const QDate base(1940, 1, 1);
    for (int id = 1; id <= persons; ++id) {
        const bool full = sampled(id);
        // Persons whose id is a multiple of three get a NULL adviser. First names repeat modulo
        // 997. Birthdays fall between 1940 and 1940 plus 24,999 days.
        run(person,
            {id, QStringLiteral("Name %1").arg(id), QStringLiteral("Vorname %1").arg(id % 997),
             base.addDays(random.bounded(25000)), id % 3 == 0 ? QVariant() : QVariant(Adviser)});
        // Sampled persons get two addresses and two communication entries, and only the first of
        // each (i == 0) is the standard one. Every other person gets exactly one of each, and it
        // is standard. So every person has one standard row, and the person SELECT returns one
        // row.
        for (int i = 0; i < (full ? 2 : 1); ++i) {
            run(address, {++adrId, id, QStringLiteral("Straße %1").arg(id), i == 0 ? 1 : 0});
            run(comm, {++commId, id, i == 0 ? 1 : 0});
        }
        // Even ids and sampled persons get an identity document.
        if (full || id % 2 == 0)
            run(ident, {++identId, id});
        // Type 1 accounts: two for sampled persons, one for the others. The account number is the
        // account's own id as text.
        for (int i = 0; i < (full ? 2 : 1); ++i)
            run(account, {++ktoId, id, 1, 1 + int(random.bounded(200)), QString::number(ktoId)});
        // Every person also gets one type 2 account. The accounts SELECT filters on type 1, so
        // this row is stored but that SELECT does not return it.
        run(account, {++ktoId, id, 2, 1 + int(random.bounded(200)), QString::number(ktoId)});
        // The characteristic is 1 + (id + 7i) % 20. For id 30 this gives 11 and then 18. The two
        // values differ because 7 is not a multiple of 20.
        if (full || id % 3 == 0)
            for (int i = 0; i < (full ? 2 : 1); ++i)
                run(mark, {++markId, id, 1 + (id + i * 7) % 20});
        if (full || id % 5 == 0)
            run(extra, {++extraId, id, xml});
        // The 200 notes get dates one day apart from 2020-01-01, each at 10:00.
        if (full)
            for (int n = 0; n < NotesPerSample; ++n)
                run(note, {++noteId, id, QStringLiteral("Notiz %1").arg(n),
                           QDateTime(QDate(2020, 1, 1).addDays(n), QTime(10, 0))});
    }
    int relationId = 0;
    // Each random person a is related to its successor, wrapping around: a = persons gives b = 1.
    // Since persons is at least 200, a and b always differ.
    for (int i = 0; i < persons; ++i) {
        const int a = 1 + int(random.bounded(persons));
        const int b = a % persons + 1;
        run(relation, {++relationId, a, b});
    }
    // Each sampled person gets two more relations as the first person, to (id + 13) % persons + 1
    // and (id + 26) % persons + 1.
    for (int id : samples)
        for (int i = 1; i <= 2; ++i)
            run(relation, {++relationId, id, (id + i * 13) % persons + 1});
    db.commit();
}

// The vector is taken by value, so sorting leaves the caller's order alone. The index is floor((n
// - 1) * p): with 100 times, p = 0.95 gives 94.05, so index 94, and p = 0.5 gives index 49. The
// vector must not be empty.
qint64 percentile(std::vector<qint64> times, double p)
{
    std::sort(times.begin(), times.end());
    return times[size_t(double(times.size() - 1) * p)];
}

// The raw SELECTs the form runs to open a person, with the person's id bound.
struct RawSelect
{
    // The label is printed with the plans, and measure compares it with "relations".
    const char *what;
    // Each ? stands for the opened person's id. The relations SELECT has two of them.
    QString sql;
};

QList<RawSelect> rawSelects()
{
    // Only rows with Std = 1 are joined. Fill gives each person exactly one standard address and
    // one standard entry, so this returns a single row.
    const QString standard = QStringLiteral(
        "SELECT t1.*, t2.VxPersAdrStrasse, t2.VxPersAdrPLZ, t2.VxPersAdrOrt, t2.VxPersAdrLand, "
        "t2.VxPersAdrPersId, t3.VxPersKommTelefon, t3.VxPersKommTelefax, t3.VxPersKommMobil, "
        "t3.VxPersKommEMail, t3.VxPersKommURL, t3.VxPersKommPersId FROM VxPerson t1 "
        "LEFT OUTER JOIN (SELECT * FROM VxPersAdr t2a WHERE t2a.VxPersAdrStd = 1) t2 ON "
        "t2.VxPersAdrPersId = t1.VxPersonId LEFT OUTER JOIN (SELECT * FROM VxPersKomm t3a WHERE "
        "t3a.VxPersKommStd = 1) t3 ON t3.VxPersKommPersId = t1.VxPersonId WHERE t1.VxPersonId = ?");
    // The order matters: measure indexes rawSelects() with the same position as its prepared
    // queries.
    return {
        {"person", standard},
        {"addresses", "SELECT * FROM VxPersAdr WHERE VxPersAdrPersId = ?"},
        {"communication", "SELECT * FROM VxPersKomm WHERE VxPersKommPersId = ?"},
        {"documents", "SELECT * FROM VxPersIdent WHERE VxPersIdentPersId = ?"},
        {"accounts", "SELECT * FROM VxPersKto WHERE VxPersKtoPersId = ? AND VxPersKtoTypId = 1"},
        {"characteristics",
         "SELECT p.*, o.VxOrdMrkmlBez FROM VxPersOrdMrkml p INNER JOIN VxOrdMerkmale o ON "
         "o.VxOrdMrkmlId = p.VxPersOrdMrkmlOMId WHERE p.VxPersOrdMrkmlPersId = ? ORDER BY "
         "o.VxOrdMrkmlBez"},
        {"available characteristics",
         "SELECT * FROM VxOrdMerkmale c WHERE NOT EXISTS (SELECT 1 FROM VxPersOrdMrkml p WHERE "
         "p.VxPersOrdMrkmlOMId = c.VxOrdMrkmlId AND p.VxPersOrdMrkmlPersId = ?) ORDER BY "
         "c.VxOrdMrkmlBez"},
        {"relations",
         "SELECT * FROM (SELECT t1a.VxPersBezId, t1a.VxPersBezPersId1, t1a.VxPersBezPersId2, "
         "t1a.VxPersBezTyp1, t1a.VxPersBezTyp2 FROM VxPersBez t1a WHERE t1a.VxPersBezPersId1 = ? "
         "UNION ALL SELECT t1b.VxPersBezId, t1b.VxPersBezPersId2, t1b.VxPersBezPersId1, "
         "t1b.VxPersBezTyp2, t1b.VxPersBezTyp1 FROM VxPersBez t1b WHERE t1b.VxPersBezPersId2 = ?) "
         "t1"},
        {"extra data", "SELECT * FROM VxPersSonst WHERE VxPersSonstPersId = ?"},
    };
}

// The id replaces each ? as a literal text. SQLite gets EXPLAIN QUERY PLAN and MariaDB gets
// EXPLAIN. Each plan row is printed with its columns joined by " | ".
void printPlans(QSqlDatabase db, bool mariaDb, int id)
{
    Bench::out() << "  plans (person " << id << "):" << Qt::endl;
    for (const RawSelect &select : rawSelects()) {
        QString sql = select.sql;
        sql.replace(u'?', QString::number(id));
        QSqlQuery q(db);
        Bench::check(
            q.exec(QString::fromLatin1(mariaDb ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + sql), q);
        Bench::out() << "    " << select.what << ":" << Qt::endl;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            Bench::out() << "      " << values.join(QStringLiteral(" | ")) << Qt::endl;
        }
    }
}

// Counts the lines whose trimmed text starts with the prefix. A file that cannot be opened counts
// 0, so a before/after difference is then 0.
int countLines(const QString &file, const QString &prefix)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.trimmed().startsWith(prefix.toUtf8()))
            ++n;
    return n;
}

void measure(const QString &label, bool mariaDb, int persons, const std::vector<int> &ids,
             const QString &machineSettings)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();

    // The form, created once: its list tables are loaded then.
    auto form = std::make_unique<TFrmVxPerson>();
    // Nanoseconds per OpenPerson call, one entry for each sampled id, in draw order.
    std::vector<qint64> formTimes;
    qint64 rowsRead = 0;
    for (int id : ids) {
        QElapsedTimer t;
        t.start();
        form->OpenPerson(id);
        formTimes.push_back(t.nsecsElapsed());
        // The rows counted are the records of the eight tables the form filled. A table that is
        // not active adds nothing.
        const std::initializer_list<CClientDataSet *> tables{
            form->PersonTable(),    form->Addresses(),      form->Communications(),
            form->IdentDocuments(), form->Accounts(),       form->Characteristics(),
            form->Relations(),      form->ExtraDataValues()};
        for (CClientDataSet *table : tables)
            rowsRead += table->Active() ? table->RecordCount() : 0;
    }
    // The form is destroyed before the raw SELECTs run.
    form.reset();

    // The same SELECTs raw; the relations' related persons are read once per relation.
    QList<QSqlQuery> queries;
    for (const RawSelect &select : rawSelects())
        queries << prepared(db, select.sql);
    QSqlQuery relatedPerson = prepared(db, "SELECT * FROM VxPerson WHERE VxPersonId = ?");
    std::vector<qint64> rawTimes;
    qint64 rawRows = 0;
    for (int id : ids) {
        QElapsedTimer t;
        t.start();
        QList<int> related;
        for (qsizetype s = 0; s < queries.size(); ++s) {
            QSqlQuery &q = queries[s];
            // Forward-only is set again before each run of a reused query.
            q.setForwardOnly(true);
            // The relations SELECT has two placeholders and both get the id. Every other SELECT
            // has one.
            const int placeholders = int(rawSelects()[s].sql.count(u'?'));
            for (int i = 0; i < placeholders; ++i)
                q.bindValue(i, id);
            exec(q);
            // In the relations union, column 2 is always the other person. The first branch
            // returns PersId2 where PersId1 is the id. The second branch swaps the columns and
            // returns PersId1 where PersId2 is the id.
            const bool relations = qstrcmp(rawSelects()[s].what, "relations") == 0;
            while (q.next()) {
                ++rawRows;
                // Every value is fetched, so the driver converts the whole row, as the form has
                // to.
                for (int i = 0; i < q.record().count(); ++i)
                    (void)q.value(i);
                if (relations)
                    related << q.value(2).toInt();
            }
        }
        for (int other : related) {
            relatedPerson.setForwardOnly(true);
            relatedPerson.bindValue(0, other);
            exec(relatedPerson);
            while (relatedPerson.next())
                for (int i = 0; i < relatedPerson.record().count(); ++i)
                    (void)relatedPerson.value(i);
        }
        // The raw time includes the lookups of the related persons.
        rawTimes.push_back(t.nsecsElapsed());
    }

    // Statements per open, read from the trace of a form created with tracing on.
    QStringList counts;
    {
        // The settings file is written before the traced form is created. It is removed
        // afterwards, so the run on the next database starts without tracing.
        Bench::writeLines(machineSettings, {QStringLiteral("[Software/Halvenwerk/Quorvel]"),
                                            QStringLiteral("TraceLevel=1")});
        auto traced = std::make_unique<TFrmVxPerson>();
        const QString trace = GetTraceFileName();
        for (int i = 0; i < 3; ++i) {
            // Lines starting with "Time=" are counted before and after each open of the first
            // three sampled ids. The difference is reported as the statements of that open.
            const int before = countLines(trace, QStringLiteral("Time="));
            traced->OpenPerson(ids[size_t(i)]);
            counts << QString::number(countLines(trace, QStringLiteral("Time=")) - before);
            // With VX_BENCH_TRACE set, the last 20,000 bytes of the trace are printed after the
            // second open.
            if (i == 1 && qEnvironmentVariableIsSet("VX_BENCH_TRACE")) {
                QFile f(trace);
                if (f.open(QIODevice::ReadOnly))
                    Bench::out() << f.readAll().right(20000) << Qt::endl;
            }
        }
        traced.reset();
        QFile::remove(machineSettings);
    }

    // With 100 samples, p95 is the 95th smallest time (index 94).
    const qint64 formP95 = percentile(formTimes, 0.95);
    const qint64 rawP95 = percentile(rawTimes, 0.95);
    Bench::out() << label << ": " << persons << " persons, " << Samples << " random persons ("
                 << rowsRead << " rows in the form, " << rawRows << " rows raw)\n"
                 << "  open in the form: p50 " << percentile(formTimes, 0.5) / 1e6 << " ms, p95 "
                 << formP95 / 1e6 << " ms\n"
                 << "  raw SELECTs:      p50 " << percentile(rawTimes, 0.5) / 1e6 << " ms, p95 "
                 << rawP95 / 1e6 << " ms\n"
                 << "  statements per open (traced): " << counts.join(QStringLiteral(", "))
                 << Qt::endl;
    // The plans are shown for the first sampled id.
    printPlans(db, mariaDb, ids.front());
    // The goal: the form's p95 may be at most GoalRatio times the raw p95.
    Bench::ratioGoal(label + QStringLiteral("_open_person_p95"), formP95, rawP95, GoalRatio);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is used unless one is set, so the widget form can be created without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, TEMP and the machine settings file all live in this temporary directory, which is
    // removed when main returns.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_DIRS", settings.path().toLocal8Bit());
    qputenv("TEMP", settings.path().toLocal8Bit());
    const QString machineSettings = settings.filePath(QStringLiteral("Halvenwerk/registry.ini"));
    QDir().mkpath(settings.filePath(QStringLiteral("Halvenwerk")));
    // A QApplication is needed here, not a QCoreApplication, because TFrmVxPerson is a form.
    QApplication app(argc, argv);
    // A given count is raised to at least 200, and text that is not a number also gives 200. This
    // keeps 100 distinct ids possible.
    const int persons = argc > 1 ? std::max(200, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    // Ids are drawn with seed 42 until 100 distinct ones exist, so the same persons are measured
    // on both databases.
    QRandomGenerator random(42);
    std::vector<int> ids;
    while (int(ids.size()) < Samples) {
        const int id = 1 + int(random.bounded(persons));
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return Bench::forEachAppDatabase(
        {UserDbSchema(), ParamDbSchema()},
        [persons, &ids, &machineSettings](const QString &label, bool mariaDb) {
            // The other schemas are registered inside the callback, before Connect, for each
            // database in turn.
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
            QElapsedTimer t;
            t.start();
            // The fill time is measured in milliseconds and printed in seconds.
            fill(GetAppManager()->Connection()->Database(), persons, ids);
            Bench::out() << label << ": filled in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
            measure(label, mariaDb, persons, ids, machineSettings);
        });
}
