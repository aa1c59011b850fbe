// Loading and saving saved-query definitions: a definition of 300 attributes (5 items each,
// 300 condition items) against one of 30, each loaded into the model (its editing tables
// refilled) and written back. Goal: 300 attributes take at most 12 times as long as 30, so the
// work grows with the definition's size and not faster.
//
// Running a saved query: 10 attributes and 6 conditions prepared and run over a view of
// 100,000 rows, against the same bound SELECT run raw and read into rows. Goal: at most 1.5
// times, on SQLite and MariaDB.
//
// Contact history from a result: the result form writes one note for each of 5,000 persons of
// a saved query's result (each note posted on its own, raising the person's last contact),
// against the same note rows, counter draws, last-contact updates and change-log rows written
// raw with prepared statements, one server transaction per note. Goal: at most 2 times, on
// SQLite and MariaDB.
#include "BenchSupport.h"
#include "CSqlConnection.h"
#include "ContactHistoryAnswers.h"
#include "HouseholdSchemas.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxPerson.h"
#include "queries/QueriesSchema.h"
#include "queries/VxAbfrage.h"
#include "queries/VxAbfrageRsltMgr.h"
#include "queries/VxObjAbfrage.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "sql/CoreSchema.h"
#include "table/CDbTable.h"

#include <QApplication>

namespace {

// Attributes of "column + literal * ( column )" (5 items), conditions "a1 AND a2 AND ...".
QString definition(int attributes)
{
    // Builds the definition in an in-memory model and returns its XML, so nothing carries over
    // between the 30- and 300-attribute calls. Each attribute gets the same five items except the
    // third, whose text is the attribute's number, so no two attributes serialize the same.
    VxXMLAbfrageMgr model;
    for (int n = 1; n <= attributes; ++n) {
        VxXMLAbfrageAttr *attribute = model.Attributes().Append();
        attribute->Number = n;
        attribute->Name = QStringLiteral("Attribut_%1").arg(n);
        attribute->Description = QStringLiteral("Spalte %1").arg(n);
        attribute->SortNumber = n - 1;
        const QList<VxXMLAbfrageAttrDef> items = {{1, 0, 1, QStringLiteral("Betrag")},
                                                  {2, 1, 2, QStringLiteral("+")},
                                                  {3, 6, 4, QStringLiteral("%1").arg(n)},
                                                  {4, 3, 2, QStringLiteral("*")},
                                                  {5, 0, 1, QStringLiteral("Menge")}};
        for (const VxXMLAbfrageAttrDef &item : items)
            *attribute->AppendItem() = item;
    }
    // The number counts conditions 1, 2, 3 … across the loop, one per attribute. Odd n gives item
    // type 0 with Value n, and even n gives item type 2 with Kind and Value 3. With 30 attributes
    // that is 30 conditions: items 1, 3, 5 … refer to attributes 1, 3, 5 …, and the 15 even items
    // sit between them.
    int number = 0;
    for (int n = 1; n <= attributes; ++n) {
        // Attribute items and the links between them: as many items as attributes.
        VxXMLAbfrageCond *condition = model.Conditions().Append();
        condition->Number = ++number;
        if (n % 2 == 1) {
            condition->ItemType = 0;
            condition->Value = n;
        } else {
            condition->ItemType = 2;
            condition->Kind = condition->Value = 3;
        }
    }
    // GetXml here returns the text, while loadAndSave uses the overload that writes into a string
    // it passes in.
    return model.GetXml();
}

// Times load alone, save alone, and then load followed by save. Only the combined figure is
// returned for the 12-times goal in main; the two separate figures are only printed.
qint64 loadAndSave(const QString &xml, int rounds)
{
    VxXMLAbfrageMgr model;
    QString written;
    const qint64 loadNs = Bench::best(rounds, [&] { model.LoadXml(xml); });
    // The load timed above leaves the model holding the definition, so each timed save writes the
    // whole definition rather than an empty model.
    const qint64 saveNs = Bench::best(rounds, [&] { model.GetXml(written); });
    Bench::out() << "  load " << loadNs / 1e6 << " ms, save " << saveNs / 1e6 << " ms" << Qt::endl;
    const qint64 ns = Bench::best(rounds, [&] {
        model.LoadXml(xml);
        model.GetXml(written);
    });
    // A sanity gate for the timing. The attributes' editing table must hold as many records as the
    // attribute list, and the written XML must be at least half the input's length (for an input
    // of 40,000 characters, at least 20,000). If either fails, the process exits with code 1 so
    // that an empty load cannot pass as a fast one.
    if (model.Attributes().Table()->RecordCount() != model.Attributes().Count() ||
        written.size() < xml.size() / 2) {
        Bench::out() << "the definition did not load" << Qt::endl;
        std::exit(1);
    }
    return ns;
}

// fillRunRows writes these rows in blocks of 1,000, so the count has to stay a multiple of 1,000.
constexpr int RunRows = 100000;
const QString RunView = QStringLiteral("BenchAbfrageView");
// Column names of the view, in view order. runDefinition names attribute n after RunColumns[n -
// 1], and runSchema pairs each entry with the type at the same index, so both lists must keep ten
// entries in the same order.
const QStringList RunColumns{"Nr",    "Name",   "Ort", "Betrag", "Anzahl",
                             "Datum", "Status", "Art", "Notiz",  "BenutzerId"};

// The data sits in BenchVorgang under Vg-prefixed column names. The view renames them to
// RunColumns, and the saved query runs against that view, never the table.
CDbSchema runSchema()
{
    CDbSchema schema(QStringLiteral("BenchAbfrageLauf"), 1);
    schema.AddTable(QStringLiteral("BenchVorgang"))
        .Column({.name = "VgId", .type = CDbType::Integer(), .notNull = true})
        .Column({.name = "VgName", .type = CDbType::Text(40)})
        .Column({.name = "VgOrt", .type = CDbType::Text(40)})
        .Column({.name = "VgBetrag", .type = CDbType::Decimal(15, 2)})
        .Column({.name = "VgAnzahl", .type = CDbType::Integer()})
        .Column({.name = "VgDatum", .type = CDbType::Date()})
        .Column({.name = "VgStatus", .type = CDbType::Integer()})
        .Column({.name = "VgArt", .type = CDbType::Text(20)})
        .Column({.name = "VgNotiz", .type = CDbType::Text(100)})
        .Column({.name = "VgBenutzer", .type = CDbType::Integer()})
        .PrimaryKey({"VgId"});
    CDbViewDef &view = schema.AddView(RunView);
    const QList<CDbType> types{CDbType::Integer(),      CDbType::Text(40),  CDbType::Text(40),
                               CDbType::Decimal(15, 2), CDbType::Integer(), CDbType::Date(),
                               CDbType::Integer(),      CDbType::Text(20),  CDbType::Text(100),
                               CDbType::Integer()};
    for (int i = 0; i < RunColumns.size(); ++i)
        view.Column(RunColumns[i], types[i]);
    view.DependsOn({"BenchVorgang"})
        .Select("SELECT VgId, VgName, VgOrt, VgBetrag, VgAnzahl, VgDatum, VgStatus, VgArt, "
                "VgNotiz, VgBenutzer FROM BenchVorgang");
    return schema;
}

// Fills BenchVorgang with RunRows rows inside one transaction: 100 INSERT statements of 1,000 rows
// each, which keeps the setup to few round trips.
void fillRunRows(QSqlDatabase db)
{
    QSqlQuery q(db);
    db.transaction();
    const QDate base(2000, 1, 1);
    for (int start = 0; start < RunRows; start += 1000) {
        QStringList values;
        // Row i = 0 becomes (1,'Kunde 0','Ort 0',0.00,0,'2000-01-01',0,'Art 0','Notiz 1',NULL),
        // and i = 1 becomes (2,'Kunde 1','Ort 1',1.25,1,'2000-01-02',1,'Art 1','Notiz 2',1). Every
        // third row has a NULL user. Anzahl cycles through 0–96, so the condition Anzahl < 90
        // drops rows whose value is 90 to 96, 7 of every 97.
        for (int i = start; i < start + 1000; ++i)
            values << QStringLiteral(
                          "(%1,'Kunde %2','Ort %3',%4,%5,'%6',%7,'Art %8','Notiz %1',%9)")
                          .arg(i + 1)
                          .arg(i)
                          .arg(i % 50)
                          .arg(QString::number((i % 1000) * 1.25, 'f', 2))
                          .arg(i % 97)
                          .arg(base.addDays(i % 9000).toString(Qt::ISODate))
                          .arg(i % 5)
                          .arg(i % 7)
                          .arg(i % 3 == 0 ? QStringLiteral("NULL") : QString::number(i % 4));
        // Each statement's success is passed to Bench::check together with the query, which holds
        // any error text.
        Bench::check(q.exec(QStringLiteral("INSERT INTO BenchVorgang VALUES ") + values.join(u',')),
                     q);
    }
    db.commit();
}

// Ten column attributes; conditions Betrag >= 0 AND Anzahl < 90 AND ( Status <> 9 OR Art ~
// "Art*" ) AND Name ~ "Kunde*" AND Nr > 0, which keep most rows.
QString runDefinition()
{
    // Ten attributes, each a single column item naming the view column, numbered 1 to 10 in
    // RunColumns order.
    VxXMLAbfrageMgr model;
    for (int n = 1; n <= RunColumns.size(); ++n) {
        VxXMLAbfrageAttr *attribute = model.Attributes().Append();
        attribute->Number = n;
        attribute->Name = RunColumns[n - 1];
        attribute->SortNumber = n;
        *attribute->AppendItem() = {1, 0, 1, RunColumns[n - 1]};
    }
    // (item type, kind, value): attributes by number, links 3 AND / 4 OR, brackets 1 / 2.
    const QList<std::tuple<int, int, int>> items{
        {0, 0, 4}, {2, 3, 3}, {0, 0, 5}, {2, 3, 3}, {1, 1, 1}, {0, 0, 7}, {2, 4, 4},
        {0, 0, 8}, {1, 2, 2}, {2, 3, 3}, {0, 0, 2}, {2, 3, 3}, {0, 0, 1}};
    // Condition numbers run 1 to 13 in list order. Read against RunColumns: item 1 is attribute 4
    // (Betrag), 3 is attribute 5 (Anzahl), 6 is attribute 7 (Status), 8 is attribute 8 (Art), 11
    // is attribute 2 (Name) and 13 is attribute 1 (Nr). setRunValues addresses its fields by
    // exactly these numbers.
    int number = 0;
    for (const auto &[type, kind, value] : items) {
        VxXMLAbfrageCond *condition = model.Conditions().Append();
        condition->Number = ++number;
        condition->ItemType = type;
        condition->Kind = kind;
        condition->Value = value;
    }
    return model.GetXml();
}

// Appends one search row and sets, for each condition item n, the operator field Op_n and the
// value field Fld_n. Matched against the conditions listed above runDefinition, the pairs are 4
// with Betrag >= 0, 5 with Anzahl < 90, 2 with Status <> 9, 7 with both ~ patterns, and 6 with Nr
// > 0.
void setRunValues(CDbTable &search)
{
    // Numbers of the attribute items above: 1 Betrag, 3 Anzahl, 6 Status, 8 Art, 11 Name, 13 Nr.
    const QList<std::tuple<int, int, QVariant>> values{
        {1, 4, 0}, {3, 5, 90}, {6, 2, 9}, {8, 7, "Art*"}, {11, 7, "Kunde*"}, {13, 6, 0}};
    search.Append();
    for (const auto &[n, op, value] : values) {
        search.FieldByName(QStringLiteral("Op_%1").arg(n)).SetValue(op);
        search.FieldByName(QStringLiteral("Fld_%1").arg(n)).SetValue(value);
    }
    // The values are posted before RunResult so that the run reads them from a stored search row.
    search.Post();
}

// Fills the view's rows, loads the ten-attribute definition, and compares a full prepare, search
// and run against the same bound SELECT executed raw.
void runQueryBench(const QString &label)
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    fillRunRows(db);
    VxXMLAbfrageMgr model;
    model.LoadXml(runDefinition());
    qint64 rows = 0;
    // One timed run repeats the whole sequence: prepare, fill the search table obtained from the
    // result manager after preparing, run, then count the result rows. The comparison with the raw
    // select therefore includes preparation.
    const auto run = [&] {
        model.PrepareResult(RunView, false, QString(), QStringLiteral("BenutzerId"));
        setRunValues(*model.ResultManager().SearchTable());
        model.RunResult(true, 1, QStringLiteral("BenutzerId"));
        rows = model.ResultManager().ResultTable()->RecordCount();
    };
    // The first run warms up and produces the statement whose bound SQL and values are captured
    // next. This makes the raw side run exactly the SELECT and parameters the result table used.
    run();
    const CStmtBoundSql bound = model.ResultManager().ResultTable()->Stmt()->GetBoundSql();
    qint64 rawRows = 0;
    const auto raw = [&] { rawRows = Bench::readBoundSelect(db, bound.sql, bound.values); };
    const qint64 prepareNs = Bench::best(
        3, [&] { model.PrepareResult(RunView, false, QString(), QStringLiteral("BenutzerId")); });
    // The prepare timings above leave the model prepared but not run. Running again gives the
    // result table a finished statement before its reopen is timed.
    run();
    // The result table reading its rows again with the conditions of the run.
    const qint64 reopenNs = Bench::best(3, [&] { model.ResultManager().ResultTable()->Reopen(); });
    Bench::out() << label << ": prepare " << prepareNs / 1e6 << " ms, reopen of the result "
                 << reopenNs / 1e6 << " ms" << Qt::endl;
    const qint64 rawNs = Bench::best(3, raw);
    const qint64 runNs = Bench::best(3, run);
    // Both sides must read the same, nonzero number of rows. Otherwise the ratio would compare
    // different work, or nothing if the conditions matched no row.
    if (rows != rawRows || rows == 0) {
        Bench::out() << "the query read " << rows << " rows, the raw select " << rawRows
                     << Qt::endl;
        std::exit(1);
    }
    Bench::out() << label << ": " << rows << " of " << RunRows << " rows, run " << runNs / 1e6
                 << " ms, raw " << rawNs / 1e6 << " ms" << Qt::endl;
    // The goal's name ends with the lowercased label, so SQLite and MariaDB results are reported
    // separately.
    Bench::ratioGoal(QStringLiteral("run-10-attributes-6-conditions-") + label.toLower(), runNs,
                     rawNs, 1.5);
}

// --- Contact history from a result --------------------------------------------------------------

constexpr int NotePersons = 5000;
// The form path may take at most twice the raw path's time.
constexpr double NotesLimit = 2.0;
const QString NotesView = QStringLiteral("BenchNotizPersonen");
// The same fixed date is used as the note date and the last contact on both paths, so both write
// identical values.
const QDateTime NoteDate(QDate(2026, 3, 2), QTime(10, 0));

// A view over the persons that exposes the two columns the definition in contactHistoryBench names
// as attributes.
CDbSchema notesSchema()
{
    CDbSchema schema(QStringLiteral("BenchAbfrageNotizen"), 1);
    schema.AddView(NotesView)
        .Column(QStringLiteral("PersonId"), CDbType::Integer())
        .Column(QStringLiteral("Name"), CDbType::Text(40))
        .DependsOn({PersonsSchema::PersonTable})
        .Select(QStringLiteral("SELECT VxPersonId, VxPersonName FROM VxPerson"));
    return schema;
}

void execSql(const QString &sql)
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    Bench::check(q.exec(sql), q);
}

// The argument is pasted after FROM unquoted, which lets a caller append a WHERE clause, as the
// count of raised persons does.
qint64 countRows(const QString &table)
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    Bench::check(q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table), q);
    q.next();
    return q.value(0).toLongLong();
}

// Persons without a last contact, so that every note raises it; no notes, no log rows.
void resetNotes()
{
    // The change log is emptied as well, so the log count taken after the form's run holds only
    // the form's rows.
    execSql(QStringLiteral("DELETE FROM VxPersNotiz"));
    execSql(QStringLiteral("DELETE FROM BsChangeLog"));
    execSql(QStringLiteral("UPDATE VxPerson SET VxPersonLetzterKontakt = NULL"));
}

// Inserts persons 1 to 5,000 in five statements of 1,000 rows each, within one transaction on the
// same connection that execSql uses.
void fillNotePersons()
{
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    db.transaction();
    for (int start = 1; start <= NotePersons; start += 1000) {
        QStringList values;
        for (int id = start; id < start + 1000; ++id)
            values << QStringLiteral("(%1, 'Kunde %1')").arg(id);
        execSql(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES ") +
                values.join(u','));
    }
    db.commit();
}

// The result form over the query's result, writing the notes as its tool button does with the
// entry dialog answered.
qint64 notesByForm(VxXMLAbfrageMgr &model)
{
    // Preparing and running the query and setting up the form are not timed. The timer covers only
    // WriteContactHistory.
    model.PrepareResult(NotesView, false, QString(), QString());
    model.RunResult(false, 0, QString());
    TFrmVxAbfrageErgebnis form;
    form.SetResult(model.ResultManager().ResultTable());
    form.SetPersonIdAttribute(QStringLiteral("PersonId"));
    // The answers object is created before the timed call and stays in scope until the function
    // returns, so it exists throughout WriteContactHistory.
    const Bench::ContactHistoryAnswers answers(NoteDate);
    QElapsedTimer t;
    t.start();
    form.WriteContactHistory();
    return t.nsecsElapsed();
}

// The same rows written raw: per note a transaction with the note's counter draw, the note,
// the person's last contact and, with the change log on, a log row each for note and person.
qint64 notesRaw(bool mariaDb, bool logged)
{
    using namespace CoreSchema;
    QSqlDatabase db = GetAppManager()->Connection()->Database();
    QSqlQuery begin(db), commit(db), counter(db), log(db), note(db), person(db), persons(db);
    // On SQLite, BEGIN IMMEDIATE takes the write lock when the transaction begins; MariaDB uses
    // START TRANSACTION.
    Bench::check(begin.prepare(mariaDb ? QStringLiteral("START TRANSACTION")
                                       : QStringLiteral("BEGIN IMMEDIATE")),
                 begin);
    Bench::check(commit.prepare(QStringLiteral("COMMIT")), commit);
    Bench::check(counter.prepare(Bench::counterDrawStatement(mariaDb)), counter);
    Bench::check(log.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                                 .arg(ChangeLogTable, ChangeLogId, ChangeLogTableName,
                                      ChangeLogState, ChangeLogTableId)),
                 log);
    Bench::check(note.prepare(QStringLiteral("INSERT INTO VxPersNotiz (VxPersNotizId, "
                                             "VxPersNotizPersId, VxPersNotizArt, "
                                             "VxPersNotizBetreff, VxPersNotizText, "
                                             "VxPersNotizDatum) VALUES (?, ?, ?, ?, ?, ?)")),
                 note);
    Bench::check(person.prepare(QStringLiteral("UPDATE VxPerson SET VxPersonLetzterKontakt = ? "
                                               "WHERE VxPersonId = ?")),
                 person);
    // Each log row draws its own id from the change log's counter, inside the current note's
    // transaction, and stores the row id as text.
    const auto writeLog = [&](const QString &table, int state, qint64 id) {
        log.bindValue(0, Bench::drawCounter(counter, ChangeLogTable, mariaDb));
        log.bindValue(1, table);
        log.bindValue(2, state);
        log.bindValue(3, QString::number(id));
        Bench::check(log.exec(), log);
    };
    QElapsedTimer t;
    t.start();
    // All ids are read into a list before any write, so no cursor is still open while the notes
    // are inserted and committed.
    persons.setForwardOnly(true);
    Bench::check(persons.exec(QStringLiteral("SELECT VxPersonId FROM VxPerson ORDER BY "
                                             "VxPersonId")),
                 persons);
    QList<qint64> ids;
    while (persons.next())
        ids << persons.value(0).toLongLong();
    // Each person gets its own transaction, 5,000 commits in all. Within it come the note's
    // counter draw, the note, the last-contact update and, if logged, two log rows.
    for (qint64 id : ids) {
        Bench::check(begin.exec(), begin);
        const qint64 noteId = Bench::drawCounter(counter, PersonsSchema::PersNotizTable, mariaDb);
        note.bindValue(0, noteId);
        note.bindValue(1, id);
        note.bindValue(2, 1);
        note.bindValue(3, QStringLiteral("Rundschreiben"));
        note.bindValue(4, QStringLiteral("Einladung zum Kundenabend"));
        note.bindValue(5, NoteDate);
        Bench::check(note.exec(), note);
        person.bindValue(0, NoteDate);
        person.bindValue(1, id);
        Bench::check(person.exec(), person);
        // The caller sets logged from the form's own output, so the raw path writes log rows only
        // when the form did.
        if (logged) {
            writeLog(PersonsSchema::PersNotizTable, 0, noteId);
            writeLog(PersonsSchema::PersonTable, 1, id);
        }
        Bench::check(commit.exec(), commit);
    }
    return t.nsecsElapsed();
}

// Two rounds, each resetting the tables before the form run and again before the raw run. The best
// time of each path is kept.
void contactHistoryBench(const QString &label, bool mariaDb)
{
    fillNotePersons();
    VxXMLAbfrageMgr model;
    {
        VxXMLAbfrageMgr definition;
        int n = 0;
        for (const QString &column : {QStringLiteral("Name"), QStringLiteral("PersonId")}) {
            VxXMLAbfrageAttr *attribute = definition.Attributes().Append();
            attribute->Number = ++n;
            attribute->Name = column;
            attribute->SortNumber = n;
            *attribute->AppendItem() = {1, 0, 1, column};
        }
        model.LoadXml(definition.GetXml());
    }
    qint64 formNs = std::numeric_limits<qint64>::max();
    qint64 rawNs = std::numeric_limits<qint64>::max();
    bool logged = false;
    qint64 logPerNote = 0;
    for (int round = 0; round < 2; ++round) {
        resetNotes();
        formNs = std::min(formNs, notesByForm(model));
        const qint64 notes = countRows(QStringLiteral("VxPersNotiz"));
        const qint64 raised = countRows(QStringLiteral("VxPerson WHERE VxPersonLetzterKontakt "
                                                       "IS NOT NULL"));
        // Every one of the 5,000 persons must have received a note and a raised last contact.
        // Otherwise the form did different work from the raw path, and the run exits with code 1.
        if (notes != NotePersons || raised != NotePersons) {
            Bench::out() << "the form wrote " << notes << " notes and raised " << raised
                         << " persons" << Qt::endl;
            std::exit(1);
        }
        // Integer division: 10,000 log rows give 2 per note, and fewer than 5,000 give 0, in which
        // case the raw path writes no log rows.
        logPerNote = countRows(CoreSchema::ChangeLogTable) / NotePersons;
        logged = logPerNote > 0;
        resetNotes();
        rawNs = std::min(rawNs, notesRaw(mariaDb, logged));
    }
    // Per-note times are nanoseconds divided by 1,000 and by 5,000; for example, 2,500,000,000 ns
    // gives 500 µs per note.
    Bench::out() << label << ": contact history for " << NotePersons << " persons"
                 << (logged ? QStringLiteral(" (change log on, %1 rows per note)").arg(logPerNote)
                            : QString())
                 << "\n  result form per note (best): " << formNs / 1e3 / NotePersons << " us"
                 << "\n  raw statements per note (best): " << rawNs / 1e3 / NotePersons << " us"
                 << Qt::endl;
    Bench::ratioGoal(QStringLiteral("contact-history-5000-") + label.toLower(), formNs, rawNs,
                     NotesLimit);
}

} // namespace

// Three phases in order. The query run is measured against each database, then the contact history
// against each database, and finally the XML load and save, which needs no database. The first
// phase to return a nonzero code ends the program with it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Table classes are registered inside the callback, so every database the helper sets up has
    // them before the bench runs.
    int code = Bench::forEachAppDatabase({CoreDbSchema(), QueriesDbSchema(), runSchema()},
                                         [](const QString &label, bool) {
                                             RegisterQueriesTableClasses();
                                             runQueryBench(label);
                                         });
    if (code != 0)
        return code;
    QList<CDbSchema> noteSchemas = Bench::householdSchemas();
    noteSchemas << QueriesDbSchema() << notesSchema();
    code = Bench::forEachAppDatabase(noteSchemas, [](const QString &label, bool mariaDb) {
        RegisterQueriesTableClasses();
        RegisterPersonTableClasses();
        RegisterPersNotizTableClasses();
        contactHistoryBench(label, mariaDb);
    });
    if (code != 0)
        return code;
    // The larger definition has ten times the attributes, and the goal allows 12 times the time,
    // leaving slack over linear growth.
    const QString small = definition(30);
    const QString large = definition(300);
    const qint64 smallNs = loadAndSave(small, 20);
    const qint64 largeNs = loadAndSave(large, 20);
    Bench::out() << "30 attributes (" << small.size() / 1024 << " KiB): " << smallNs / 1e6
                 << " ms per load and save" << Qt::endl
                 << "300 attributes (" << large.size() / 1024 << " KiB): " << largeNs / 1e6
                 << " ms per load and save" << Qt::endl;
    Bench::ratioGoal(QStringLiteral("load-save-300-vs-30"), largeNs, smallNs, 12);
    return 0;
}
