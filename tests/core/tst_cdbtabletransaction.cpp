// Client-side transactions of table objects on every database of the run: the commit is all
// or nothing (a fault injected at each of its statements leaves the database untouched and
// the user's edits in place, and a retry saves everything once), dependants' rows are deleted
// before their master's, a rollback restores rows, position and field flags, and a search by
// example inside a transaction does not change what the rollback restores.
#include "VxError.h"
#include "table/CDbTable.h"
#include "table/CDbTableInstanceMgr.h"

#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QTest>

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
};

void TestCDbTableTransaction::commitIsAllOrNothing_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("timing");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    // The statements of the save, in the order the commit runs them.
    struct Step
    {
        const char *name;
        const char *timing;
        const char *table;
        const char *condition;
    };
    const Step steps[] = {
        {"1 insert of the main row", "INSERT", "TstTxPerson", "NEW.PId = 2"},
        {"2 memo write of the main row", "UPDATE", "TstTxPerson", "NEW.PId = 2"},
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
                                   : faultTrigger(app.isMariaDb(), "UPDATE", Person,
                                                  "NEW.PNotiz = 'neue Notiz'")}));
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
