// The data-action message of table objects: the answer of the ask mode for every action code
// in every state of the table, carrying actions out, the modes left to the default handling,
// and the record description.
#include "VxError.h"
#include "table/CDbTable.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace {

std::unique_ptr<CDbTable> rowsTable(int rows)
{
    auto t = std::make_unique<CDbTable>();
    t->AddColumn(QStringLiteral("Id"), CFieldType::Integer);
    t->AddColumn(QStringLiteral("Name"), CFieldType::Text, 20);
    t->CreateDataSetFromColumns();
    for (int i = 1; i <= rows; ++i) {
        t->Append();
        t->FieldByName("Id").SetValue(i);
        t->FieldByName("Name").SetValue(QStringLiteral("Zeile %1").arg(i));
        t->Post();
    }
    t->First();
    return t;
}

bool ask(CDbTable &t, int code)
{
    CDbActionEvent message(DbActionMode::Ask, code);
    QCoreApplication::sendEvent(&t, &message);
    return message.Allowed();
}

void execute(CDbTable &t, CDbAction action)
{
    CDbActionEvent message(DbActionMode::Execute, DbActionCode(action));
    QCoreApplication::sendEvent(&t, &message);
}

enum class Setup {
    Empty,
    FirstRow,
    MiddleRow,
    LastRow,
    Editing,
    Inserting,
    QueryMode,
    ReadOnly,
    NoNavigate,
    NoWriteRights,
    Closed,
};

// The answers for codes 1 to 12 as a string of 0 and 1.
QString answers(CDbTable &t)
{
    QString out;
    for (int code = 1; code <= 12; ++code)
        out += ask(t, code) ? u'1' : u'0';
    return out;
}

} // namespace

class TestCDbTableActions : public QObject
{
    Q_OBJECT
private slots:
    void askAnswers_data();
    void askAnswers();
    void executeActions();
    void otherModesAndDescription();
};

void TestCDbTableActions::askAnswers_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("expected");
    // Codes:             prior next insert delete edit post cancel filter query none arch restore
    QTest::newRow("empty table refuses delete and edit") << int(Setup::Empty) << "001000010000";
    QTest::newRow("first row: no prior") << int(Setup::FirstRow) << "011110010000";
    QTest::newRow("middle row") << int(Setup::MiddleRow) << "111110010000";
    QTest::newRow("last row: no next") << int(Setup::LastRow) << "101110010000";
    QTest::newRow("editing: only post and cancel") << int(Setup::Editing) << "000001100000";
    QTest::newRow("inserting: only post and cancel") << int(Setup::Inserting) << "000001100000";
    QTest::newRow("query mode: only cancel and run") << int(Setup::QueryMode) << "000000101000";
    QTest::newRow("read-only data set: no changes") << int(Setup::ReadOnly) << "010000000000";
    QTest::newRow("navigate bit cleared: no prior or next")
        << int(Setup::NoNavigate) << "001110010000";
    QTest::newRow("no write rights") << int(Setup::NoWriteRights) << "010000000000";
    QTest::newRow("closed table: nothing") << int(Setup::Closed) << "000000000000";
}

void TestCDbTableActions::askAnswers()
{
    QFETCH(int, setup);
    QFETCH(QString, expected);
    auto t = rowsTable(setup == int(Setup::Empty) ? 0 : 3);
    switch (Setup(setup)) {
    case Setup::MiddleRow:
        t->SetRecNo(2);
        break;
    case Setup::LastRow:
        t->Last();
        break;
    case Setup::Editing:
        t->Edit();
        break;
    case Setup::Inserting:
        t->Insert();
        break;
    case Setup::QueryMode:
        t->InitQuery();
        break;
    case Setup::ReadOnly:
        t->SetReadOnly(true);
        break;
    case Setup::NoNavigate:
        t->SetAllowedActions(DbTableAction::All & ~DbTableAction::Navigate);
        break;
    case Setup::NoWriteRights:
        t->SetAllowedActions(DbTableAction::Navigate);
        break;
    case Setup::Closed:
        t->Close();
        break;
    default:
        break;
    }
    // The middle row has a row before and after it: Bof and Eof are clear once it moved.
    if (Setup(setup) == Setup::MiddleRow || Setup(setup) == Setup::LastRow)
        QVERIFY(!t->Bof());
    QCOMPARE(answers(*t), expected);
}

void TestCDbTableActions::executeActions()
{
    auto t = rowsTable(3);
    execute(*t, cDbNext);
    QCOMPARE(t->RecNo(), 2);
    execute(*t, cDbPrior);
    QCOMPARE(t->RecNo(), 1);

    execute(*t, cDbEdit);
    QCOMPARE(t->State(), CDataSetState::Edit);
    execute(*t, cDbNext); // not while editing
    QCOMPARE(t->RecNo(), 1);
    t->FieldByName("Name").SetValue("geändert");
    execute(*t, cDbPost);
    QCOMPARE(t->State(), CDataSetState::Browse);
    QCOMPARE(t->FieldByName("Name").AsString(), QStringLiteral("geändert"));

    execute(*t, cDbInsert);
    QCOMPARE(t->State(), CDataSetState::Insert);
    execute(*t, cDbCancel);
    QCOMPARE(t->RecordCount(), 3);

    execute(*t, cDbDelete);
    QCOMPARE(t->RecordCount(), 2);

    // A refused action ends silently.
    t->SetAllowedActions(DbTableAction::Navigate);
    execute(*t, cDbDelete);
    execute(*t, cDbInsert);
    QCOMPARE(t->RecordCount(), 2);
    QCOMPARE(t->State(), CDataSetState::Browse);
    t->SetAllowedActions(DbTableAction::All);

    // Filter starts the search, cancel leaves it with the rows of before.
    execute(*t, cDbFilter);
    QVERIFY(t->QueryMode());
    execute(*t, cDbPost); // not in query mode
    QVERIFY(t->QueryMode());
    execute(*t, cDbCancel);
    QVERIFY(!t->QueryMode());
    QCOMPARE(t->RecordCount(), 2);

    // Archiving needs key columns: nothing on a table without them.
    execute(*t, cDbArchivate);
    execute(*t, cDbRestore);
    execute(*t, cDbNone);
    QCOMPARE(t->RecordCount(), 2);

    auto empty = rowsTable(0);
    execute(*empty, cDbDelete);
    execute(*empty, cDbEdit);
    QCOMPARE(empty->State(), CDataSetState::Browse);
}

void TestCDbTableActions::otherModesAndDescription()
{
    auto t = rowsTable(2);
    CDbActionEvent third(3, DbActionCode(cDbInsert));
    QCoreApplication::sendEvent(t.get(), &third);
    QCOMPARE(third.LParam(), 0u);
    QCOMPARE(t->State(), CDataSetState::Browse);

    t->SetDescription(QStringLiteral("Kunde Müller"));
    CDbDescriptionEvent description;
    QCoreApplication::sendEvent(t.get(), &description);
    QVERIFY(description.Answered());
    QCOMPARE(description.Result(), QStringLiteral("Kunde Müller"));
}

QTEST_GUILESS_MAIN(TestCDbTableActions)

#include "tst_cdbtableactions.moc"
