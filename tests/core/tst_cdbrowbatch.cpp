// Generated rows written many at a time, on every database of the run: what a post of each row
// gives it (keys from the counter, values rounded to their columns, change-log rows, the table
// object's rows that a later edit finds on the server), outside and inside a cached
// transaction; nothing kept after a rollback or a failing row.
#include "VxError.h"
#include "app/CAppManager.h"
#include "table/CDbRowBatch.h"
#include "table/CDbTable.h"
#include "table/CDbTableLog.h"

#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QTest>

#include <memory>
#include <optional>

namespace {

const QByteArray LogActive = "[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n";

CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("BatchTests"), 1);
    schema.AddTable(QStringLiteral("TstPosten"))
        .Column({QStringLiteral("PId"), CDbType::Integer(), true})
        .Column({QStringLiteral("PName"), CDbType::Text(40), true})
        .Column({QStringLiteral("PBetrag"), CDbType::Decimal(12, 2), false})
        .Column({QStringLiteral("PDatum"), CDbType::Date(), false})
        .PrimaryKey({QStringLiteral("PId")});
    // The rows of a plan: every value one the program works out.
    schema.AddTable(QStringLiteral("TstPlan"))
        .Column({QStringLiteral("PlId"), CDbType::Integer(), true})
        .Column({QStringLiteral("PlNr"), CDbType::Integer(), true})
        .Column({QStringLiteral("PlDatum"), CDbType::Date(), false})
        .Column({QStringLiteral("PlBetrag"), CDbType::Decimal(12, 2), false})
        .PrimaryKey({QStringLiteral("PlId")});
    return schema;
}

Money amount(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

Variant money(const char *text)
{
    return Var::fromMoney(amount(text));
}

// "key:name:amount:date" per stored row in key order.
QStringList storedRows(const VxTestAppDatabase &app)
{
    QStringList out;
    QSqlQuery q(app.db());
    q.exec("SELECT PId, PName, PBetrag, PDatum FROM TstPosten ORDER BY PId");
    while (q.next())
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toString())
                   .arg(q.value(2).isNull() ? QString() : Var::toMoney(q.value(2)).toString(2))
                   .arg(q.value(3).toDate().toString(Qt::ISODate));
    return out;
}

// "state:key" per log row in id order.
QStringList logRows(const VxTestAppDatabase &app)
{
    QStringList out;
    QSqlQuery q(app.db());
    q.exec("SELECT BsChangeLogState, BsChangeLogTableId FROM BsChangeLog ORDER BY BsChangeLogId");
    while (q.next())
        out << q.value(0).toString() + u':' + q.value(1).toString();
    return out;
}

QList<int> loadedKeys(const CDbTable &t)
{
    QList<int> keys;
    for (const QVariant &v : t.GetFieldValues(QStringLiteral("PId")).toList())
        keys << v.toInt();
    std::sort(keys.begin(), keys.end());
    return keys;
}

CBookmark rowOf(CDbTable &t, int key)
{
    if (!t.Locate(QStringLiteral("PId"), key))
        qFatal("row %d not loaded", key);
    return t.GetBookmark();
}

// Rows 1 ("weg"), 2 and 3 stored; the table object on them.
std::unique_ptr<CDbTable> openThree(const VxTestAppDatabase &app)
{
    if (!app.exec({"INSERT INTO TstPosten VALUES (1, 'weg', NULL, NULL)",
                   "INSERT INTO TstPosten VALUES (2, 'zwei', 2.00, NULL)",
                   "INSERT INTO TstPosten VALUES (3, 'drei', 3.00, NULL)"}))
        qFatal("set-up failed");
    auto t = CDbTable::CreateForTable(QStringLiteral("TstPosten"));
    t->Reopen();
    return t;
}

// The batch of the tests: the rows named "weg" by one DELETE, 2 changed, 3 deleted, two new
// rows whose keys are drawn (the first amount half a cent over: stored rounded, the half to the
// even cent).
void fillBatch(CDbRowBatch &batch, CDbTable &t)
{
    batch.DeleteWhere({{QStringLiteral("PName"), QStringLiteral("="), QStringLiteral("weg")}},
                      {rowOf(t, 1)});
    batch.Update(rowOf(t, 2), {QStringLiteral("PBetrag")}, {money("7.5")});
    batch.Delete(rowOf(t, 3));
    batch.SetInsertColumns(
        {QStringLiteral("PName"), QStringLiteral("PBetrag"), QStringLiteral("PDatum")});
    batch.Insert({QStringLiteral("neu a"), money("1.005"), QDate(2024, 2, 29)});
    batch.Insert({QStringLiteral("neu b"), Var::null(), QDate(2024, 3, 1)});
}

} // namespace

class TestCDbRowBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RegisterDbTableLog(); }
    void init() { ResetChangeLogSettings(); }
    void cleanup() { ResetChangeLogSettings(); }
    void writesWhatPostsWould_data();
    void writesWhatPostsWould();
    void keepsNothingOnFailure_data();
    void keepsNothingOnFailure();
    void manyRowsInFewStatements_data() { VxTestDatabases::addRows(); }
    void manyRowsInFewStatements();
    void placedRowsArrangedAsRead_data();
    void placedRowsArrangedAsRead();
};

void TestCDbRowBatch::writesWhatPostsWould_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("cached");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s/at once", qPrintable(kind)) << kind << false;
        QTest::addRow("%s/at the commit", qPrintable(kind)) << kind << true;
    }
}

void TestCDbRowBatch::writesWhatPostsWould()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, cached);
    VxTestAppDatabase app(dbKind, {testSchema()});
    app.writeMachineSettings(LogActive);
    auto t = openThree(app);
    const QStringList before = storedRows(app);

    if (cached)
        t->StartTransaction();
    CDbRowBatch batch(*t);
    fillBatch(batch, *t);
    batch.Write();
    QVERIFY(batch.IsEmpty());
    // Keys from the table's counter, which starts above the largest stored key.
    QCOMPARE(batch.InsertedKeys(), QList<Variant>({Variant(4), Variant(5)}));
    QCOMPARE(loadedKeys(*t), QList<int>({2, 4, 5}));
    if (cached) {
        QCOMPARE(storedRows(app), before);
        QCOMPARE(logRows(app), QStringList());
        t->CommitTransaction();
    }
    QCOMPARE(storedRows(app),
             QStringList({"2:zwei:7.50:", "4:neu a:1.00:2024-02-29", "5:neu b::2024-03-01"}));
    QCOMPARE(logRows(app), QStringList({"2:1", "1:2", "2:3", "0:4", "0:5"}));

    // The loaded rows hold what the server holds: an edit of a written row finds it.
    QVERIFY(t->Locate(QStringLiteral("PId"), 4));
    QCOMPARE(Var::toMoney(t->FieldByName(QStringLiteral("PBetrag")).Value()), amount("1.00"));
    t->Edit();
    t->FieldByName(QStringLiteral("PBetrag")).SetValue(money("4"));
    t->Post();
    QVERIFY(t->Locate(QStringLiteral("PId"), 2));
    t->Edit();
    t->FieldByName(QStringLiteral("PBetrag")).SetValue(money("8"));
    t->Post();
    QCOMPARE(storedRows(app),
             QStringList({"2:zwei:8.00:", "4:neu a:4.00:2024-02-29", "5:neu b::2024-03-01"}));
    // A new row posted afterwards takes the next key.
    t->Append();
    t->FieldByName(QStringLiteral("PId")).SetValue(GetNextNumber(QStringLiteral("TstPosten")));
    t->FieldByName(QStringLiteral("PName")).SetValue(QStringLiteral("danach"));
    t->Post();
    QCOMPARE(app.value("SELECT MAX(PId) FROM TstPosten").toInt(), 6);
}

// A rollback of the cached transaction, and a row the server refuses outside one (a key that
// is taken), leave the server, the log, the counter and the loaded rows as they were.
void TestCDbRowBatch::keepsNothingOnFailure_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("cached");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s/refused row", qPrintable(kind)) << kind << false;
        QTest::addRow("%s/rollback", qPrintable(kind)) << kind << true;
    }
}

void TestCDbRowBatch::keepsNothingOnFailure()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, cached);
    VxTestAppDatabase app(dbKind, {testSchema()});
    app.writeMachineSettings(LogActive);
    auto t = openThree(app);
    const QStringList before = storedRows(app);
    GetNextNumber(QStringLiteral("TstPosten")); // the counter stands at 4

    CDbRowBatch batch(*t);
    if (cached) {
        t->StartTransaction();
        fillBatch(batch, *t);
        batch.Write();
        t->RollbackTransaction();
    } else {
        fillBatch(batch, *t);
        batch.SetInsertColumns({QStringLiteral("PId"), QStringLiteral("PName")});
        batch.Insert({2, QStringLiteral("doppelt")});
        QVERIFY_THROWS_EXCEPTION(VxError, batch.Write());
        QVERIFY(!app.connection().InTransaction());
        QVERIFY(!batch.IsEmpty());
        QCOMPARE(app.value("SELECT BsNumberIncValue FROM BsNumberInc WHERE "
                           "BsNumberIncName = 'TstPosten'")
                     .toInt(),
                 4);
    }
    QCOMPARE(storedRows(app), before);
    QCOMPARE(logRows(app), QStringList());
    QCOMPARE(loadedKeys(*t), QList<int>({1, 2, 3}));
    QVERIFY(t->Locate(QStringLiteral("PId"), 2));
    QCOMPARE(Var::toMoney(t->FieldByName(QStringLiteral("PBetrag")).Value()), Money::fromInt(2));
}

// A plan of 400 rows written at once, its change-log rows with it: the rows go several to an
// INSERT and so do their log rows, so that a server far away is not asked once per row. On
// MariaDB, where a statement of the program's own values goes as one text, the write is the
// unit's begin, the rows' key draw, an INSERT of the rows with an amount and one of those
// without (a Null leaves the column to its default), the log rows' draw and INSERT, the mark and
// the COMMIT. The values arrive as a post of each row would write them: keys in the rows' order,
// amounts rounded to the column's cents (halves to the even cent), days, Null.
void TestCDbRowBatch::manyRowsInFewStatements()
{
    QFETCH(QString, dbKind);
    constexpr int Rows = 400;
    VxScopedEnv env;
    std::optional<VxSessionCutter> relay;
    if (dbKind == VxTestDatabases::MariaDB) {
        relay.emplace();
        relay->connectTestsHere(env);
    }
    VxTestAppDatabase app(dbKind, {testSchema()});
    app.writeMachineSettings(LogActive);
    auto t = CDbTable::CreateForTable(QStringLiteral("TstPlan"));
    t->Reopen();
    const QStringList columns{QStringLiteral("PlNr"), QStringLiteral("PlDatum"),
                              QStringLiteral("PlBetrag")};
    {
        // The counters made and the statements' texts known before what is counted.
        CDbRowBatch first(*t);
        first.SetInsertColumns(columns);
        first.Insert({0, QDate(2000, 1, 1), money("1")});
        first.Write();
    }

    CDbRowBatch batch(*t);
    batch.SetInsertColumns(columns);
    for (int i = 1; i <= Rows; ++i)
        batch.Insert({i, QDate(2001, 1, 1).addMonths(i - 1),
                      i % 10 == 0 ? Var::null() : Var::fromMoney(amount("0.005") * i)});
    if (relay)
        relay->resetCommands();
    batch.Write();
    if (relay)
        QVERIFY2(relay->commands().roundTrips() == 8, qPrintable(relay->commands().text()));

    QCOMPARE(batch.InsertedKeys().size(), Rows);
    QCOMPARE(batch.InsertedKeys().first(), Variant(2));
    QCOMPARE(batch.InsertedKeys().last(), Variant(Rows + 1));
    QCOMPARE(t->RecordCount(), Rows + 1);
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstPlan").toInt(), Rows + 1);
    QSqlQuery q(app.db());
    QVERIFY(q.exec("SELECT PlId, PlNr, PlDatum, PlBetrag FROM TstPlan WHERE PlNr IN (1, 3, 10, "
                   "399) ORDER BY PlNr"));
    QStringList stored;
    while (q.next())
        stored << QStringLiteral("%1:%2:%3:%4")
                      .arg(q.value(0).toInt())
                      .arg(q.value(1).toInt())
                      .arg(q.value(2).toDate().toString(Qt::ISODate))
                      .arg(q.value(3).isNull() ? QString() : Var::toMoney(q.value(3)).toString(2));
    QCOMPARE(stored, QStringList({"2:1:2001-01-01:0.00", "4:3:2001-03-01:0.02",
                                  "11:10:2001-10-01:", "400:399:2034-03-01:2.00"}));
    QCOMPARE(app.value("SELECT COUNT(*) FROM BsChangeLog WHERE BsChangeLogTable = 'TstPlan' "
                       "AND BsChangeLogState = 0")
                 .toInt(),
             Rows + 1);
    QCOMPARE(app.value("SELECT MAX(BsChangeLogTableId) FROM BsChangeLog WHERE "
                       "BsChangeLogTableId = '401'")
                 .toString(),
             QStringLiteral("401"));
}

void TestCDbRowBatch::placedRowsArrangedAsRead_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QStringList>("sorts"); // a name, "-" before it for descending
    QTest::addColumn<bool>("bySortBy");     // the sort given to SortBy rather than the statement
    QTest::addColumn<bool>("arranged");
    const QStringList kinds = VxTestDatabases::availableKinds();
    for (const QString &kind : kinds) {
        const auto row = [&](const char *name, QStringList sorts, bool bySortBy, bool arranged) {
            QTest::addRow("%s %s", qPrintable(kind), name) << kind << sorts << bySortBy << arranged;
        };
        row("date and key descending", {"-PDatum", "-PId"}, false, true);
        row("amount and key", {"PBetrag", "PId"}, false, true);
        row("text collated by the server", {"PName"}, false, false);
        row("text sorted for SortBy", {"PName"}, true, true);
        row("mixed directions", {"PDatum", "-PId"}, false, false);
    }
}

// Rows a batch placed take the order a reading of the table would give them, without a read,
// where that order is the program's to give; elsewhere the rows stay and the caller reads them.
void TestCDbRowBatch::placedRowsArrangedAsRead()
{
    QFETCH(QString, dbKind);
    QFETCH(QStringList, sorts);
    QFETCH(bool, bySortBy);
    QFETCH(bool, arranged);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(app.exec({"INSERT INTO TstPosten VALUES (1, 'b', 5.00, '2024-01-01')",
                      "INSERT INTO TstPosten VALUES (2, 'A', 1.00, '2024-03-01')",
                      "INSERT INTO TstPosten VALUES (3, 'c', 3.00, '2024-03-01')"}));
    const auto open = [&] {
        auto t = CDbTable::CreateForTable(QStringLiteral("TstPosten"));
        t->SelectAllColumns();
        QVariantList names;
        for (const QString &sort : sorts) {
            const bool descending = sort.startsWith(u'-');
            const QString name = descending ? sort.mid(1) : sort;
            t->Stmt()->AddSort(name, descending);
            names << name;
        }
        t->Reopen();
        if (bySortBy)
            t->SortBy(Variant(names), sorts.first().startsWith(u'-'));
        return t;
    };
    const auto keys = [](CDbTable &t) {
        QList<int> out;
        const int key = t.FieldIndex(QStringLiteral("PId"));
        for (int row = 0; row < t.RecordCount(); ++row)
            out << t.RecordValue(row, key).toInt();
        return out;
    };
    auto t = open();
    t->Last();
    CDbRowBatch batch(*t);
    batch.SetInsertColumns(
        {QStringLiteral("PName"), QStringLiteral("PBetrag"), QStringLiteral("PDatum")});
    batch.Insert({QStringLiteral("a"), money("4"), QDate(2024, 2, 1)});
    batch.Insert({QStringLiteral("B"), money("2"), QDate(2024, 3, 1)});
    batch.Insert({QStringLiteral("d"), money("0.5"), QDate(2023, 12, 31)});
    batch.Write();
    const QList<int> placed = keys(*t);

    QCOMPARE(t->ArrangeAsRead(), arranged);
    auto read = open();
    QVERIFY(placed != keys(*read));
    if (arranged) {
        QCOMPARE(keys(*t), keys(*read));
        QCOMPARE(t->RecNo(), 1);
    } else {
        QCOMPARE(keys(*t), placed);
    }
}

QTEST_GUILESS_MAIN(TestCDbRowBatch)
#include "tst_cdbrowbatch.moc"
