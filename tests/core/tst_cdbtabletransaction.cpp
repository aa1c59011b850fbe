// Client-side transactions of table objects on every database of the run: the commit is all
// or nothing (a fault injected at each of its statements leaves the database untouched and
// the user's edits in place, and a retry saves everything once), dependants' rows are deleted
// before their master's, a rollback restores rows, position and field flags, and a search by
// example inside a transaction does not change what the rollback restores.
#include "CSqlConnection.h"
#include "VxError.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbTable.h"
#include "table/CDbTableInstanceMgr.h"

#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString Person = QStringLiteral("TstTxPerson");
const QString Adresse = QStringLiteral("TstTxAdresse");

CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("TransactionTests"), 1);
    schema.AddTable(Person)
        .Column({QStringLiteral("PId"), CDbType::Integer(), true})
        .Column({QStringLiteral("PName"), CDbType::Text(40), true})
        .Column({QStringLiteral("PNotiz"), CDbType::Memo()})
        .PrimaryKey({QStringLiteral("PId")});
    schema.AddTable(Adresse)
        .Column({QStringLiteral("AId"), CDbType::Integer(), true})
        .Column({QStringLiteral("APersId"), CDbType::Integer(), true})
        .Column({QStringLiteral("AOrt"), CDbType::Text(40)})
        .PrimaryKey({QStringLiteral("AId")})
        .ForeignKey({QStringLiteral("FK_TstTxAdresse_Person"),
                     {QStringLiteral("APersId")},
                     Person,
                     {QStringLiteral("PId")}});
    return schema;
}

// A person with two addresses, the state every test starts from.
bool seed(VxTestAppDatabase &app)
{
    return app.exec({"INSERT INTO TstTxPerson (PId, PName) VALUES (1, 'Alt')",
                     "INSERT INTO TstTxAdresse VALUES (10, 1, 'Bonn')",
                     "INSERT INTO TstTxAdresse VALUES (11, 1, 'Köln')"});
}

// Everything both tables hold, in key order.
QStringList dbState(VxTestAppDatabase &app)
{
    QStringList rows;
    QSqlQuery q(app.db());
    q.exec("SELECT PId, PName, PNotiz FROM TstTxPerson ORDER BY PId");
    while (q.next())
        rows << QStringLiteral("P%1|%2|%3")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    q.exec("SELECT AId, APersId, AOrt FROM TstTxAdresse ORDER BY AId");
    while (q.next())
        rows << QStringLiteral("A%1|%2|%3")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return rows;
}

std::unique_ptr<CDbTable> openTable(const QString &name)
{
    auto t = CDbTable::CreateForTable(name);
    t->SelectAllColumns(true);
    t->SortBy(name == Person ? QStringLiteral("PId") : QStringLiteral("AId"));
    t->Reopen();
    return t;
}

void appendAddress(CDbTable &t, int id, int person, const QString &ort)
{
    t.Append();
    t.FieldByName("AId").SetValue(id);
    t.FieldByName("APersId").SetValue(person);
    t.FieldByName("AOrt").SetValue(ort);
    t.Post();
}

// A trigger that refuses one statement, in the dialect of the database.
QString faultTrigger(bool mariaDb, const QString &timing, const QString &table,
                     const QString &condition)
{
    if (mariaDb)
        return QStringLiteral("CREATE TRIGGER tst_fault BEFORE %1 ON %2 FOR EACH ROW BEGIN "
                              "IF %3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                              "'eingebauter Fehler'; END IF; END")
            .arg(timing, table, condition);
    return QStringLiteral("CREATE TRIGGER tst_fault BEFORE %1 ON %2 WHEN %3 BEGIN "
                          "SELECT RAISE(ABORT, 'eingebauter Fehler'); END")
        .arg(timing, table, condition);
}

QStringList columnTexts(CDbTable &t, const QString &field)
{
    QStringList out;
    for (const QVariant &v : t.GetFieldValues(field).toList())
        out << v.toString();
    return out;
}

// A step after the commit that fails and names what it leaves undone (as an asset's tax years
// do), or names nothing (`missing` empty).
struct FailingStep : CDbTable
{
    static void run(const std::function<void()> &failure,
                    const QString &missing = QStringLiteral("Die Folgezeilen fehlen."))
    {
        RunAfterCommit(missing, failure);
    }
};

void refusedRows()
{
    throw VxError(QStringLiteral("Folgezeilen abgelehnt"));
}

} // namespace

class TestCDbTableTransaction : public QObject
{
    Q_OBJECT
private slots:
    void commitIsAllOrNothing_data();
    void commitIsAllOrNothing();
    void postIsAllOrNothing_data();
    void postIsAllOrNothing();
    void dependantsDeletedBeforeTheirMaster_data() { VxTestDatabases::addRows(); }
    void dependantsDeletedBeforeTheirMaster();
    void eventsOfOwnerAndJoinedTables();
    void rollbackRestoresRowsPositionAndFlags_data() { VxTestDatabases::addRows(); }
    void rollbackRestoresRowsPositionAndFlags();
    void searchInsideTransactionKeepsItsCopy();
    void storedSaidOnlyByTheServersCommit_data();
    void storedSaidOnlyByTheServersCommit();
    void storedMessageNeverAsksToSaveAgain_data();
    void storedMessageNeverAsksToSaveAgain();
    void laterEditsOfANewRowGoWithItsInsert_data();
    void laterEditsOfANewRowGoWithItsInsert();
};

void TestCDbTableTransaction::storedMessageNeverAsksToSaveAgain_data()
{
    QTest::addColumn<std::function<void()>>("failure");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message"); // empty: none
    const QString stored =
        QStringLiteral("Der Datensatz ist gespeichert.\nDie Folgezeilen fehlen.");
    QTest::newRow("lost session") << std::function<void()>([] {
        throw VxError(CSqlConnection::SessionLostMessage());
    }) << QStringLiteral("Die Folgezeilen fehlen.")
                                  << stored + QStringLiteral("\nTechnischer Grund: Die Verbindung "
                                                             "zur Datenbank wurde unterbrochen.");
    QTest::newRow("conflict") << std::function<void()>([] {
        throw VxConflictError(CSqlConnection::ConflictMessage());
    }) << QStringLiteral("Die Folgezeilen fehlen.")
                              << stored + QStringLiteral("\nTechnischer Grund: Ein anderer "
                                                         "Benutzer hat zur selben Zeit dieselben "
                                                         "Daten bearbeitet.");
    QTest::newRow("refused save") << std::function<void()>([] {
        throw VxError(CDbTable::RefusedSaveMessage(QStringLiteral("Folgezeilen abgelehnt")));
    }) << QStringLiteral("Die Folgezeilen fehlen.")
                                  << stored + QStringLiteral("\nTechnischer Grund: Folgezeilen "
                                                             "abgelehnt");
    QTest::newRow("silent abort") << std::function<void()>([] { throw VxAbort(); })
                                  << QStringLiteral("Die Folgezeilen fehlen.") << stored;
    QTest::newRow("nothing missing")
        << std::function<void()>(refusedRows) << QString() << QString();
}

// The message of a stored record with something after it missing says what is missing and
// never asks for the save again (that would store the record twice), whatever the failure's
// own text asks; a failure that leaves nothing missing is not told at all.
void TestCDbTableTransaction::storedMessageNeverAsksToSaveAgain()
{
    QFETCH(std::function<void()>, failure);
    QFETCH(QString, missing);
    QFETCH(QString, message);
    VxTestAppDatabase app(VxTestDatabases::availableKinds().first(), {testSchema()});
    QVERIFY(seed(app));
    auto person = openTable(Person);
    person->OnTransactionCommited = [&](CDbTable &) { FailingStep::run(failure, missing); };
    person->StartTransaction();
    QVERIFY(person->Locate("PId", 1));
    person->Edit();
    person->FieldByName("PName").SetValue("Neu");
    person->Post();
    QString told;
    try {
        person->CommitTransaction();
    } catch (const VxStoredIncompleteError &error) {
        told = error.message();
    }
    QCOMPARE(told, message);
    QCOMPARE(app.value("SELECT PName FROM TstTxPerson WHERE PId = 1").toString(),
             QStringLiteral("Neu"));
}

void TestCDbTableTransaction::storedSaidOnlyByTheServersCommit_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("callersUnit"); // the caller holds a server transaction open
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s/own commit", qPrintable(kind)) << kind << false;
        QTest::addRow("%s/in the caller's unit", qPrintable(kind)) << kind << true;
    }
}

// A table's commit whose step after the commit fails: when its COMMIT reached the server, the
// record is stored and the user is told so, with what is missing; when it only joined a
// server transaction that its caller holds (an import's position), nothing is stored yet: it
// never says "gespeichert", it raises the step's failure, and the caller's rollback leaves
// nothing behind.
void TestCDbTableTransaction::storedSaidOnlyByTheServersCommit()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, callersUnit);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(seed(app));
    auto person = openTable(Person);
    person->OnTransactionCommited = [](CDbTable &) { FailingStep::run(refusedRows); };
    const auto save = [&] {
        person->StartTransaction();
        person->Append();
        person->FieldByName("PId").SetValue(2);
        person->FieldByName("PName").SetValue("Neu");
        person->Post();
        person->CommitTransaction();
    };
    QString message;
    bool storedError = false;
    try {
        if (callersUnit) {
            CDbServerTransaction unit(app.connection());
            save();
            unit.Commit();
        } else {
            save();
        }
    } catch (const VxStoredIncompleteError &error) {
        storedError = true;
        message = error.message();
    } catch (const VxError &error) {
        message = error.message();
    }
    const int stored = app.value("SELECT COUNT(*) FROM TstTxPerson WHERE PId = 2").toInt();
    if (callersUnit) {
        QVERIFY2(!storedError && !message.contains(QStringLiteral("gespeichert")),
                 qPrintable(message));
        QCOMPARE(message, QStringLiteral("Folgezeilen abgelehnt"));
        QCOMPARE(stored, 0);
    } else {
        QVERIFY(storedError);
        QVERIFY2(message.startsWith(QStringLiteral("Der Datensatz ist gespeichert.\nDie "
                                                   "Folgezeilen fehlen.")),
                 qPrintable(message));
        QCOMPARE(stored, 1);
    }
}

void TestCDbTableTransaction::commitIsAllOrNothing_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("timing");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    // The statements of the save, in the order the commit runs them (the main row's text memo
    // goes with its INSERT).
    struct Step
    {
        const char *name;
        const char *timing;
        const char *table;
        const char *condition;
    };
    const Step steps[] = {
        {"1 insert of the main row", "INSERT", "TstTxPerson", "NEW.PId = 2"},
        {"3 insert of the first address", "INSERT", "TstTxAdresse", "NEW.AId = 20"},
        {"4 insert of the second address", "INSERT", "TstTxAdresse", "NEW.AId = 21"},
        {"5 insert of the third address", "INSERT", "TstTxAdresse", "NEW.AId = 22"},
        {"6 update of an address", "UPDATE", "TstTxAdresse", "OLD.AId = 10"},
        {"7 delete of an address", "DELETE", "TstTxAdresse", "OLD.AId = 11"},
    };
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const Step &s : steps)
            QTest::newRow(qPrintable(kind + QStringLiteral(": ") + QLatin1String(s.name)))
                << kind << s.timing << s.table << s.condition;
}

void TestCDbTableTransaction::commitIsAllOrNothing()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, timing);
    QFETCH(QString, table);
    QFETCH(QString, condition);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(seed(app));
    const QStringList before = dbState(app);
    {
        auto person = openTable(Person);
        auto address = openTable(Adresse);
        int committed = 0;
        person->OnTransactionCommited = [&committed](CDbTable &) { ++committed; };

        person->StartTransaction();
        person->AddToTransaction(address.get());
        person->Append();
        person->FieldByName("PId").SetValue(2);
        person->FieldByName("PName").SetValue("Neu");
        person->FieldByName("PNotiz").SetValue("Notiz zur Person");
        person->Post();
        appendAddress(*address, 20, 2, "Berlin");
        appendAddress(*address, 21, 2, "Hamburg");
        appendAddress(*address, 22, 2, "München");
        QVERIFY(address->Locate("AId", 10));
        address->Edit();
        address->FieldByName("AOrt").SetValue("Bad Godesberg");
        address->Post();
        QVERIFY(address->Locate("AId", 11));
        address->Delete();
        QCOMPARE(dbState(app), before); // nothing reaches the server before the commit

        QVERIFY(app.exec({faultTrigger(app.isMariaDb(), timing, table, condition)}));
        QString message;
        try {
            person->CommitTransaction();
        } catch (const VxError &error) {
            message = error.message();
        }
        QVERIFY2(message.contains("eingebauter Fehler"), qPrintable(message));
        QVERIFY2(message.contains("Es wurde nichts gespeichert"), qPrintable(message));

        // The database as before, the user's edits still in the tables and in the
        // transaction.
        QCOMPARE(dbState(app), before);
        QVERIFY(person->InTransaction());
        QVERIFY(address->InTransaction());
        QCOMPARE(committed, 0);
        QCOMPARE(columnTexts(*person, "PName"), QStringList({"Alt", "Neu"}));
        QCOMPARE(columnTexts(*address, "AOrt"),
                 QStringList({"Bad Godesberg", "Berlin", "Hamburg", "München"}));

        // Fault removed: the same commit saves everything, once.
        QVERIFY(app.exec({QStringLiteral("DROP TRIGGER tst_fault")}));
        person->CommitTransaction();
        QVERIFY(!person->InTransaction());
        QVERIFY(!address->InTransaction());
        QCOMPARE(committed, 1);
        QCOMPARE(dbState(app),
                 QStringList({"P1|Alt|", "P2|Neu|Notiz zur Person", "A10|1|Bad Godesberg",
                              "A20|2|Berlin", "A21|2|Hamburg", "A22|2|München"}));
        // Nothing is left to run a second time.
        person->CommitTransaction();
        QCOMPARE(app.value("SELECT COUNT(*) FROM TstTxAdresse").toInt(), 4);
    }
}

void TestCDbTableTransaction::laterEditsOfANewRowGoWithItsInsert_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("insertRefused");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s", qPrintable(kind)) << kind << false;
        QTest::addRow("%s, the new row refused", qPrintable(kind)) << kind << true;
    }
}

// A row new in the unit and edited again before the save (an address typed into a form field
// by field) reaches the server once, as it stands at the end: its INSERT carries the edits, and
// no UPDATE of it is sent (the server here refuses every UPDATE of the new rows). A stored row
// edited in the unit is updated as always. The commit stays all or nothing: the new row
// refused, nothing is stored and the edits stay for the next commit.
void TestCDbTableTransaction::laterEditsOfANewRowGoWithItsInsert()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, insertRefused);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(seed(app));
    const QStringList before = dbState(app);
    auto person = openTable(Person);
    auto address = openTable(Adresse);
    person->StartTransaction();
    person->AddToTransaction(address.get());
    appendAddress(*address, 20, 1, "Berlin");
    appendAddress(*address, 21, 1, "Hamburg");
    QVERIFY(address->Locate("AId", 20));
    for (const char *city : {"Berlin-Mitte", "Berlin-Pankow"}) {
        address->Edit();
        address->FieldByName("AOrt").SetValue(city);
        address->Post();
    }
    QVERIFY(address->Locate("AId", 10));
    address->Edit();
    address->FieldByName("AOrt").SetValue("Bad Godesberg");
    address->Post();
    QVERIFY(address->Locate("AId", 21));
    address->Edit();
    address->FieldByName("APersId").SetValue(1);
    address->FieldByName("AOrt").SetValue(QVariant());
    address->Post();

    QVERIFY(app.exec({faultTrigger(app.isMariaDb(), "UPDATE", Adresse, "OLD.AId >= 20")}));
    if (insertRefused) {
        QVERIFY(app.exec(
            {QStringLiteral("DROP TRIGGER tst_fault"),
             faultTrigger(app.isMariaDb(), "INSERT", Adresse, "NEW.AOrt = 'Berlin-Pankow'")}));
        QString message;
        try {
            person->CommitTransaction();
        } catch (const VxError &error) {
            message = error.message();
        }
        QVERIFY2(message.contains("Es wurde nichts gespeichert"), qPrintable(message));
        QCOMPARE(dbState(app), before);
        QVERIFY(person->InTransaction());
        QVERIFY(app.exec({QStringLiteral("DROP TRIGGER tst_fault"),
                          faultTrigger(app.isMariaDb(), "UPDATE", Adresse, "OLD.AId >= 20")}));
    }
    person->CommitTransaction();
    QVERIFY(!person->InTransaction());
    QCOMPARE(dbState(app), QStringList({"P1|Alt|", "A10|1|Bad Godesberg", "A11|1|Köln",
                                        "A20|1|Berlin-Pankow", "A21|1|"}));
}

void TestCDbTableTransaction::postIsAllOrNothing_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("logFails"); // else the memo write fails
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (bool insert : {true, false})
            for (bool logFails : {false, true})
                QTest::newRow(qPrintable(
                    kind + (insert ? QStringLiteral(": new row, ") : QStringLiteral(": edit, ")) +
                    (logFails ? QStringLiteral("change-log row refused")
                              : QStringLiteral("memo write refused"))))
                    << kind << insert << logFails;
}

// A post outside a client transaction writes the row, its memo and its change-log row: all
// of them or nothing, whichever of them the server refuses.
void TestCDbTableTransaction::postIsAllOrNothing()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, insert);
    QFETCH(bool, logFails);
    ResetChangeLogSettings();
    VxTestAppDatabase app(dbKind, {testSchema()});
    app.writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n");
    QVERIFY(seed(app));
    QVERIFY(app.exec({"UPDATE TstTxPerson SET PNotiz = 'alte Notiz' WHERE PId = 1"}));
    const QStringList before = dbState(app);
    {
        auto person = openTable(Person);
        QVERIFY(app.exec({logFails ? faultTrigger(app.isMariaDb(), "INSERT", "BsChangeLog", "1 = 1")
                                   // A new row's text memo goes with its INSERT.
                                   : faultTrigger(app.isMariaDb(), insert ? "INSERT" : "UPDATE",
                                                  Person, "NEW.PNotiz = 'neue Notiz'")}));
        if (insert) {
            person->Append();
            person->FieldByName("PId").SetValue(2);
        } else {
            QVERIFY(person->Locate("PId", 1));
            person->Edit();
        }
        person->FieldByName("PName").SetValue("Neu");
        person->FieldByName("PNotiz").SetValue("neue Notiz");
        QString message;
        try {
            person->Post();
        } catch (const VxError &error) {
            message = error.message();
        }
        QVERIFY2(message.contains("eingebauter Fehler"), qPrintable(message));
        QCOMPARE(dbState(app), before);
        QCOMPARE(app.value("SELECT COUNT(*) FROM BsChangeLog").toInt(), 0);
        QCOMPARE(person->State(), insert ? CDataSetState::Insert : CDataSetState::Edit);
        QCOMPARE(person->FieldByName("PNotiz").AsString(), QStringLiteral("neue Notiz"));

        QVERIFY(app.exec({QStringLiteral("DROP TRIGGER tst_fault")}));
        person->Post();
        QCOMPARE(app.value(QStringLiteral("SELECT PNotiz FROM TstTxPerson WHERE PId = %1")
                               .arg(insert ? 2 : 1))
                     .toString(),
                 QStringLiteral("neue Notiz"));
        QCOMPARE(app.value("SELECT COUNT(*) FROM BsChangeLog").toInt(), 1);
    }
    ResetChangeLogSettings();
}

void TestCDbTableTransaction::dependantsDeletedBeforeTheirMaster()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(seed(app));
    auto person = openTable(Person);
    auto address = openTable(Adresse);
    person->StartTransaction();
    person->AddToTransaction(address.get());
    // The form deletes the master first and its addresses afterwards; the foreign key must
    // not see the addresses without their person.
    QVERIFY(person->Locate("PId", 1));
    person->Delete();
    while (!address->IsEmpty())
        address->Delete();
    person->CommitTransaction();
    QCOMPARE(dbState(app), QStringList());
}

void TestCDbTableTransaction::eventsOfOwnerAndJoinedTables()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
    QVERIFY(seed(app));
    auto person = openTable(Person);
    auto address = openTable(Adresse);
    QStringList log;
    auto record = [&log](const QString &tag) {
        return [&log, tag](CDbTable &t) {
            log << tag + (t.InTransaction() ? QStringLiteral(" offen") : QString());
        };
    };
    person->OnTransactionStarted = record("P gestartet");
    person->OnTransactionCommited = record("P gespeichert");
    person->OnTransactionCanceled = record("P verworfen");
    address->OnTransactionStarted = record("A gestartet");
    address->OnTransactionCommited = record("A gespeichert");
    address->OnTransactionCanceled = record("A verworfen");

    // Without a transaction: nothing happens, no event.
    person->CommitTransaction();
    person->RollbackTransaction();
    QVERIFY(log.isEmpty());

    person->StartTransaction();
    person->StartTransaction(); // no nesting
    person->AddToTransaction(address.get());
    appendAddress(*address, 30, 1, "Trier");
    person->CommitTransaction();
    // Joined tables are told once, by their owner, after all tables were committed.
    QCOMPARE(log, QStringList({"P gestartet offen", "A gestartet offen", "A gespeichert",
                               "P gespeichert"}));
    QCOMPARE(app.value("SELECT AOrt FROM TstTxAdresse WHERE AId = 30").toString(), "Trier");

    log.clear();
    person->StartTransaction();
    person->AddToTransaction(address.get());
    person->RollbackTransaction();
    const QStringList canceled{"P gestartet offen", "A gestartet offen", "A verworfen",
                               "P verworfen"};
    QCOMPARE(log, canceled);
}

void TestCDbTableTransaction::rollbackRestoresRowsPositionAndFlags()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(seed(app));
    QVERIFY(app.exec({"INSERT INTO TstTxAdresse VALUES (12, 1, 'Aachen')"}));
    auto address = openTable(Adresse);
    address->SetRecNo(2);
    address->FieldByName("AOrt").SetRequired(true);
    address->FieldByName("APersId").SetReadOnly(true);
    const QStringList rows = columnTexts(*address, "AOrt");

    address->StartTransaction();
    address->FieldByName("AOrt").SetRequired(false);
    address->FieldByName("APersId").SetReadOnly(false);
    appendAddress(*address, 40, 1, "Neu");
    address->First();
    address->Edit();
    address->FieldByName("AOrt").SetValue("Geändert");
    address->Post();
    address->Last();
    address->Delete();
    address->FieldByName("AId").SetReadOnly(true);
    address->RollbackTransaction();

    QCOMPARE(columnTexts(*address, "AOrt"), rows);
    QCOMPARE(address->RecNo(), 2);
    QVERIFY(address->FieldByName("AOrt").Required());
    QVERIFY(address->FieldByName("APersId").ReadOnly());
    QVERIFY(!address->FieldByName("AId").ReadOnly());
    QVERIFY(!address->InTransaction());
    // Nothing was written, and nothing is left to write.
    address->CommitTransaction();
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstTxAdresse").toInt(), 3);
}

void TestCDbTableTransaction::searchInsideTransactionKeepsItsCopy()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
    QVERIFY(seed(app));
    auto address = openTable(Adresse);
    address->StartTransaction();
    appendAddress(*address, 50, 1, "Neu im Vorgang");

    address->InitQuery();
    address->FieldByName("AOrt").SetValue("Bonn");
    address->PostQuery();
    QCOMPARE(columnTexts(*address, "AOrt"), QStringList{"Bonn"});

    address->RollbackTransaction();
    QCOMPARE(columnTexts(*address, "AOrt"), QStringList({"Bonn", "Köln"}));
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstTxAdresse").toInt(), 2);
}

QTEST_GUILESS_MAIN(TestCDbTableTransaction)

#include "tst_cdbtabletransaction.moc"
