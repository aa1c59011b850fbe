// One person with its sub-tables, birthday follow-up and relations, read through one VxPerson
// object reopened for each person, against the same indexed SELECTs run raw; 100 random persons
// of 50,000 with 100,000 relations, on SQLite and MariaDB.
//
//   bench_person_record [persons]   (default 50000; relations twice as many)

#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPerson.h"
#include "sql/CStmt.h"

#include <QRandomGenerator>
#include <QSqlRecord>

#include <vector>

namespace {

// The goal: the VxPerson p95 may be at most twice the p95 of the raw SELECTs.
constexpr double GoalRatio = 2.0;
// Unlike the sampling in main of the person form, these ids are not checked for uniqueness, so a
// person can be read twice.
constexpr int Samples = 100;
// The adviser fills VxPersonMitarbId and the follow-up user id. The raw follow-up SELECT binds it
// as the user.
constexpr int Adviser = 7;

void exec(QSqlQuery &q)
{
    Bench::check(q.exec(), q);
}

// Persons with an address, a communication entry, a birthday follow-up each and an identity
// document every second; relations between random persons. One transaction, prepared inserts.
void fill(QSqlDatabase db, int persons)
{
    // A fixed seed gives the same birthdays and relations in every run and on both databases.
    QRandomGenerator random(4711);
    QSqlQuery person(db), address(db), comm(db), ident(db), followUp(db), relation(db);
    db.transaction();
    Bench::check(person.prepare("INSERT INTO VxPerson (VxPersonId, VxPersonTypId, VxPersonName, "
                                "VxPersonVorname, VxPersonGebTag, VxPersonMitarbId, "
                                "VxPersonAnsprache) VALUES (?, 1, ?, ?, ?, ?, 1)"),
                 person);
    // Each person gets exactly one address and one communication entry, so their ids equal the
    // person id.
    Bench::check(address.prepare("INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, "
                                 "VxPersAdrTypId, VxPersAdrStrasse, VxPersAdrPLZ, VxPersAdrOrt, "
                                 "VxPersAdrStd) VALUES (?, ?, 1, ?, '50667', 'Köln', 1)"),
                 address);
    Bench::check(comm.prepare("INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, "
                              "VxPersKommTypId, VxPersKommTelefon, VxPersKommStd) "
                              "VALUES (?, ?, 1, '0221 123456', 1)"),
                 comm);
    Bench::check(ident.prepare("INSERT INTO VxPersIdent (VxPersIdentId, VxPersIdentPersId, "
                               "VxPersIdentArt, VxPersIdentNr, VxPersIdentGueltig) "
                               "VALUES (?, ?, 1, 'L01X00T47', ?)"),
                 ident);
    Bench::check(followUp.prepare("INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, "
                                  "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, "
                                  "VxBenutzerWVLPersId, VxBenutzerWVLUserId, VxBenutzerWVLArtId, "
                                  "VxBenutzerWVLBetreff) VALUES (?, ?, 5, ?, ?, 1, 'Geburtstag')"),
                 followUp);
    const QDate base(1940, 1, 1);
    for (int id = 1; id <= persons; ++id) {
        const QDate birth = base.addDays(random.bounded(25000));
        person.addBindValue(id);
        person.addBindValue(QStringLiteral("Name %1").arg(id));
        person.addBindValue(QStringLiteral("Vorname %1").arg(id % 997));
        person.addBindValue(birth);
        person.addBindValue(id % 3 == 0 ? QVariant() : QVariant(Adviser));
        exec(person);
        address.addBindValue(id);
        address.addBindValue(id);
        address.addBindValue(QStringLiteral("Straße %1").arg(id));
        exec(address);
        comm.addBindValue(id);
        comm.addBindValue(id);
        exec(comm);
        // Even ids get a document valid from 2030-01-01 plus id % 3000 days.
        if (id % 2 == 0) {
            ident.addBindValue(id);
            ident.addBindValue(id);
            ident.addBindValue(QDate(2030, 1, 1).addDays(id % 3000));
            exec(ident);
        }
        // A follow-up exists exactly for the persons with an adviser (id not a multiple of three).
        // Its date is what VxPerson::LastBirthday returns for the birth date and 2024-06-01.
        if (id % 3 != 0) {
            followUp.addBindValue(id);
            followUp.addBindValue(VxPerson::LastBirthday(birth, QDate(2024, 6, 1)));
            followUp.addBindValue(id);
            followUp.addBindValue(Adviser);
            exec(followUp);
        }
    }
    Bench::check(relation.prepare("INSERT INTO VxPersBez VALUES (?, ?, ?, ?, ?)"), relation);
    // There are twice as many relations as persons, each between two random persons.
    for (int id = 1; id <= persons * 2; ++id) {
        const int a = 1 + int(random.bounded(persons));
        int b = 1 + int(random.bounded(persons));
        // A self relation is replaced by the successor, wrapping to 1 at the last person. With at
        // least 10 persons, a and b then always differ.
        if (b == a)
            b = a % persons + 1;
        // The role runs from 1 to 3. The fourth value maps 2 to 3, so the two type columns are
        // (1,1), (3,2) or (3,3).
        const int role = 1 + int(random.bounded(3));
        relation.addBindValue(id);
        relation.addBindValue(a);
        relation.addBindValue(b);
        relation.addBindValue(role == 2 ? 3 : role);
        relation.addBindValue(role);
        exec(relation);
    }
    db.commit();
}

// The second branch swaps persons and types, so the outer filter on PersId1 finds a relation from
// either side. It drops rows that would be identical after the swap: the same person twice with
// equal types, or both types NULL. Such a relation then appears only once.
const char *UnionSql = "SELECT * FROM (SELECT t1a.VxPersBezId, t1a.VxPersBezPersId1, "
                       "t1a.VxPersBezPersId2, t1a.VxPersBezTyp1, t1a.VxPersBezTyp2 FROM VxPersBez "
                       "t1a UNION ALL SELECT t1b.VxPersBezId, t1b.VxPersBezPersId2, "
                       "t1b.VxPersBezPersId1, t1b.VxPersBezTyp2, t1b.VxPersBezTyp1 FROM "
                       "VxPersBez t1b WHERE (t1b.VxPersBezPersId1 <> t1b.VxPersBezPersId2 OR "
                       "t1b.VxPersBezTyp1 <> t1b.VxPersBezTyp2 OR (t1b.VxPersBezTyp1 IS NULL "
                       "AND t1b.VxPersBezTyp2 IS NOT NULL) OR (t1b.VxPersBezTyp1 IS NOT NULL "
                       "AND t1b.VxPersBezTyp2 IS NULL))) t1 WHERE t1.VxPersBezPersId1 = ?";

void printPlan(QSqlDatabase db, bool mariaDb)
{
    QSqlQuery q(db);
    // With the person's id as a literal: MariaDB plans a prepared EXPLAIN without the value.
    QString sql = QString::fromLatin1(UnionSql);
    sql.replace(u'?', QStringLiteral("1"));
    Bench::check(q.exec(QString::fromLatin1(mariaDb ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + sql),
                 q);
    Bench::out() << "  plan of the relations union:" << Qt::endl;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        Bench::out() << "    " << values.join(QStringLiteral(" | ")) << Qt::endl;
    }
}

// With 100 samples the index is floor(99 * 0.95) = 94.
qint64 percentile95(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times[size_t(double(times.size() - 1) * 0.95)];
}

void run(const QString &label, bool mariaDb, int persons)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QRandomGenerator random(42);
    std::vector<int> ids;
    for (int i = 0; i < Samples; ++i)
        ids.push_back(1 + int(random.bounded(persons)));

    // Through the table object: one VxPerson, reopened for each person, its sub-tables
    // following it.
    VxPerson person;
    // A reference to the person's statement. The literal and the conditions are set on it
    // directly.
    CStmt &stmt = *person.Stmt();
    // The literal's name also serves as the condition's value, so the condition reads the id set
    // in SetLiteral.
    const QString value = QStringLiteral("Val_VxPersonId");
    CDbTable *details[] = {person.GetAddresses(), person.GetCommunications(),
                           person.GetIdentDocuments(), person.GetRelations()};
    qint64 rowsRead = 0;
    std::vector<qint64> tableTimes;
    for (int id : ids) {
        QElapsedTimer t;
        t.start();
        // A literal set again loses its conditions: the person's condition anew each time.
        person.ClearConditions();
        stmt.SetLiteral(value, id);
        // If conditions remain after clearing, an And connector is added first, so the person
        // condition joins them.
        if (stmt.HasConditions())
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt.AddCondition(PersonsSchema::PersonId, QStringLiteral("="), value);
        person.Reopen();

        // The record counts are read after Reopen, once the sub-tables have followed the person.
        for (CDbTable *detail : details)
            rowsRead += detail->RecordCount();
        rowsRead += person.GetBirthdayFollowUps()->RecordCount();
        rowsRead += person.RecordCount();
        tableTimes.push_back(t.nsecsElapsed());
    }

    // The same SELECTs raw, prepared once.
    QSqlQuery qPerson(db), qAdr(db), qKomm(db), qIdent(db), qBez(db), qWvl(db);
    // These are the same filters as on the table side: the person, its sub-tables, the relations
    // union, and the follow-ups of the adviser with kind 1.
    Bench::check(qPerson.prepare("SELECT * FROM VxPerson WHERE VxPersonId = ?"), qPerson);
    Bench::check(qAdr.prepare("SELECT * FROM VxPersAdr WHERE VxPersAdrPersId = ?"), qAdr);
    Bench::check(qKomm.prepare("SELECT * FROM VxPersKomm WHERE VxPersKommPersId = ?"), qKomm);
    Bench::check(qIdent.prepare("SELECT * FROM VxPersIdent WHERE VxPersIdentPersId = ?"), qIdent);
    Bench::check(qBez.prepare(QString::fromLatin1(UnionSql)), qBez);
    Bench::check(qWvl.prepare("SELECT * FROM VxBenutzerWVL WHERE VxBenutzerWVLPersId = ? AND "
                              "VxBenutzerWVLUserId = ? AND VxBenutzerWVLArtId = 1"),
                 qWvl);
    qint64 rawRows = 0;
    std::vector<qint64> rawTimes;
    for (int id : ids) {
        QElapsedTimer t;
        t.start();
        for (QSqlQuery *q : {&qPerson, &qAdr, &qKomm, &qIdent, &qBez, &qWvl}) {
            // Forward-only is set again before each run of a reused query.
            q->setForwardOnly(true);
            q->bindValue(0, id);
            // Only the follow-up query has a second placeholder, the user id.
            if (q == &qWvl)
                q->bindValue(1, Adviser);
            exec(*q);
            while (q->next())
                for (int i = 0; i < q->record().count(); ++i)
                    rawRows += q->value(i).isNull() ? 0 : 1;
        }
        rawTimes.push_back(t.nsecsElapsed());
    }

    const qint64 tableP95 = percentile95(tableTimes);
    const qint64 rawP95 = percentile95(rawTimes);
    Bench::out() << label << ": " << persons << " persons, " << persons * 2 << " relations, "
                 << Samples << " random persons (" << rowsRead << " rows through the table, "
                 << rawRows << " values raw)\n"
                 << "  95th percentile per person, VxPerson:  " << tableP95 / 1e6 << " ms\n"
                 << "  95th percentile per person, raw:       " << rawP95 / 1e6 << " ms"
                 << Qt::endl;
    // The plan uses the literal id 1. It does not depend on the sampled ids.
    printPlan(db, mariaDb);
    Bench::ratioGoal(label + QStringLiteral("_person_record_p95"), tableP95, rawP95, GoalRatio);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A given count is raised to at least 10, and text that is not a number gives 10.
    const int persons = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    return Bench::forEachAppDatabase(ParamDbSchema(), [persons](const QString &label,
                                                                bool mariaDb) {
        for (const CDbSchema &schema : {CurrencyDbSchema(), MasterDataDbSchema(), PersonsDbSchema(),
                                        FollowUpDbSchema(), AssessmentDbSchema()})
            RegisterDbSchema(schema);
        // The connection is opened before the table classes are registered.
        GetAppManager()->Connect(true, 0);
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        QElapsedTimer t;
        t.start();
        fill(GetAppManager()->Connection()->Database(), persons);
        Bench::out() << label << ": filled in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
        run(label, mariaDb, persons);
    });
}
