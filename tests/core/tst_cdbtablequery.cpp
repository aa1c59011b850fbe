// Query-by-example on every database of the run: exact and pattern searches, numbers and
// dates, texts that look like SQL (they only change the result), the search kept on later
// reopens, and cancelling back to the rows, position and field flags of before.
#include "VxError.h"
#include "table/CDbTable.h"

#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QTest>

#include <memory>

namespace {

// Only KId is marked required; the other columns may hold NULL, as seed uses.
CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("QueryTests"), 1);
    schema.AddTable(QStringLiteral("TstQKunde"))
        .Column({QStringLiteral("KId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KName"), CDbType::Text(40)})
        .Column({QStringLiteral("KBetrag"), CDbType::Decimal(18, 2)})
        .Column({QStringLiteral("KGeburt"), CDbType::Date()})
        .Column({QStringLiteral("KNotiz"), CDbType::Memo()})
        .PrimaryKey({QStringLiteral("KId")});
    return schema;
}

// Bound values reach the database unchanged; the columns not named stay NULL.
bool insertNote(VxTestAppDatabase &app, int id, const QString &note)
{
    QSqlQuery q(app.db());
    q.prepare(QStringLiteral("INSERT INTO TstQKunde (KId, KNotiz) VALUES (?, ?)"));
    q.addBindValue(id);
    q.addBindValue(note);
    return q.exec();
}

// Ids 1 to 14; the searches below are checked against these rows.
bool seed(VxTestAppDatabase &app)
{
    return app.exec(
               {"INSERT INTO TstQKunde VALUES (1, 'Müller', 10.50, '1970-03-01', 'ruft zurück')",
                "INSERT INTO TstQKunde VALUES (2, 'Mueller', 20.00, '1980-12-24', NULL)",
                "INSERT INTO TstQKunde VALUES (3, 'Meier', 10.50, '1970-03-01', 'Vorsicht')",
                "INSERT INTO TstQKunde VALUES (4, 'O''Brien', NULL, NULL, NULL)",
                "INSERT INTO TstQKunde VALUES (5, '50% Rabatt', NULL, NULL, NULL)",
                "INSERT INTO TstQKunde VALUES (6, 'a*b', NULL, NULL, NULL)",
                // Notes and a name holding what LIKE and the servers' string literals treat
                // specially.
                "INSERT INTO TstQKunde VALUES (7, NULL, NULL, NULL, '100%')",
                "INSERT INTO TstQKunde VALUES (8, NULL, NULL, NULL, '%')",
                "INSERT INTO TstQKunde VALUES (9, NULL, NULL, NULL, '_')",
                "INSERT INTO TstQKunde VALUES (12, 'M_ier', NULL, NULL, 'M_ier')",
                "INSERT INTO TstQKunde VALUES (13, NULL, NULL, NULL, 'Maier')",
                "INSERT INTO TstQKunde VALUES (14, NULL, NULL, NULL, '[x]')"}) &&
           // Backslashes bound: MariaDB's string literals would read them as escapes.
           insertNote(app, 10, QStringLiteral("\\")) && insertNote(app, 11, QStringLiteral("\\'"));
}

// A calculated column is added to check it is read-only in query mode; the sort by KId fixes the
// order ids() returns.
std::unique_ptr<CDbTable> openKunden()
{
    auto t = CDbTable::CreateForTable(QStringLiteral("TstQKunde"));
    t->SelectAllColumns(true);
    t->AddCalcColumn(QStringLiteral("KAnzeige"), CFieldType::Text, 60);
    t->Stmt()->AddSort(QStringLiteral("KId"));
    t->Reopen();
    return t;
}

// Converts each key to int so the list compares with the expected ints.
QVariantList ids(CDbTable &t)
{
    QVariantList out;
    for (const QVariant &v : t.GetFieldValues("KId").toList())
        out << v.toInt();
    return out;
}

} // namespace

class TestCDbTableQuery : public QObject
{
    Q_OBJECT
private slots:
    void searchByExample_data();
    void searchByExample();
    void longPatternRefusedNamingTheField_data() { VxTestDatabases::addRows(); }
    void longPatternRefusedNamingTheField();
    void cancelRestoresRowsAndFlags();
    void refusedWithoutQueryBit();
};

void TestCDbTableQuery::searchByExample_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("example");
    QTest::addColumn<QVariantList>("expected");
    // Every seeded id, for searches without a condition.
    const QVariantList all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    struct Case
    {
        const char *name;
        const char *field;
        QVariant example;
        QVariantList expected;
    };
    // Traces: "M*" finds Müller, Mueller, Meier, M_ier (1, 2, 3, 12); "*_*" on notes finds '_' and
    // 'M_ier' but not 'Maier', so "_" matches only itself; "M_ier*" finds 12 but not Meier.
    const QList<Case> cases{
        {"nothing filled finds every row", "KName", QVariant(), all},
        {"exact text", "KName", "Meier", {3}},
        {"star at the end is a pattern", "KName", "M*", {1, 2, 3, 12}},
        {"star in front is a pattern", "KName", "*ller", {1, 2}},
        {"star inside is compared as it is", "KName", "a*b", {6}},
        {"quote in the text", "KName", "O'Brien", {4}},
        {"percent sign inside an exact text", "KName", "50% Rabatt", {5}},
        {"text that looks like a condition", "KName", "x' OR '1'='1", {}},
        {"text that looks like a statement", "KName", "'; DROP TABLE TstQKunde; --", {}},
        {"pattern that looks like a condition", "KName", "*' OR 1=1 --", {}},
        {"number compares with equals", "KBetrag", 10.5, {1, 3}},
        {"date compares with equals", "KGeburt", QDate(1970, 3, 1), {1, 3}},
        {"memo always as a pattern", "KNotiz", "*zur*", {1}},
        // Only a "*" at either end is a wildcard; "%", "_", "[" and the backslash typed by the
        // user stand for themselves on every server.
        {"percent sign alone", "KNotiz", "%", {8}},
        {"underscore alone", "KNotiz", "_", {9}},
        {"backslash", "KNotiz", "\\", {10}},
        {"backslash and quote", "KNotiz", "\\'", {11}},
        {"percent sign inside stars", "KNotiz", "*%*", {7, 8}},
        {"underscore in a pattern", "KName", "M_ier*", {12}},
        {"percent sign at the end of a note", "KNotiz", "100%", {7}},
        {"quote inside stars", "KNotiz", "*'*", {11}},
        {"brackets", "KNotiz", "[x]", {14}},
        {"underscore in a note pattern", "KNotiz", "*_*", {9, 12}},
    };
    // One row per database kind and case.
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const Case &c : cases)
            QTest::newRow(qPrintable(kind + QStringLiteral(": ") + QLatin1String(c.name)))
                << kind << QString::fromLatin1(c.field) << c.example << c.expected;
}

void TestCDbTableQuery::searchByExample()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, field);
    QFETCH(QVariant, example);
    QFETCH(QVariantList, expected);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(seed(app));
    auto t = openKunden();

    // A search before: the next one replaces its conditions.
    t->InitQuery();
    t->FieldByName("KName").SetValue("Meier");
    t->PostQuery();
    QCOMPARE(ids(*t), QVariantList{3});

    t->InitQuery();
    QVERIFY(t->QueryMode());
    // Query mode shows the example row as a row being inserted.
    QCOMPARE(t->State(), CDataSetState::Insert);
    QVERIFY(t->FieldByName("KAnzeige").ReadOnly());
    // An invalid example leaves every field empty: no condition, all rows.
    if (example.isValid())
        t->FieldByName(field).SetValue(example);
    t->PostQuery();
    QVERIFY(!t->QueryMode());
    QCOMPARE(ids(*t), expected);
    // The search stays on the statement for later reopens.
    t->Reopen();
    QCOMPARE(ids(*t), expected);
    // Hostile texts changed nothing in the database.
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstQKunde").toInt(), 14);
}

// SQLite refuses LIKE patterns above 50,000 bytes with a message of its own that names no
// field; MariaDB searches them.
void TestCDbTableQuery::longPatternRefusedNamingTheField()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QVERIFY(seed(app));
    // A stored note of 60,000 characters, for the MariaDB branch to find.
    QVERIFY(insertNote(app, 20, QString(60000, u'x')));
    auto t = openKunden();
    t->InitQuery();
    // A memo is always searched as a pattern, so this passes SQLite's LIKE length limit.
    t->FieldByName("KNotiz").SetValue(QString(60000, u'y'));
    // Named as the form's control beside the field names it.
    t->FieldByName("KNotiz").SetControlLabel(QStringLiteral("Notiz"));
    QString message;
    try {
        t->PostQuery();
    } catch (const VxError &error) {
        message = error.message();
    }
    // MariaDB searches the long pattern: no error, no y row, and the x pattern finds 20.
    if (app.isMariaDb()) {
        QCOMPARE(message, QString());
        QCOMPARE(ids(*t), QVariantList());
        t->InitQuery();
        t->FieldByName("KNotiz").SetValue(QString(60000, u'x'));
        t->PostQuery();
        QCOMPARE(ids(*t), QVariantList{20});
        return;
    }
    // The message names the label "Notiz" and the limit.
    QCOMPARE(message, QStringLiteral("Der Suchtext im Feld „Notiz“ ist zu lang: die Datenbank "
                                     "sucht nach höchstens 50000 Zeichen. Bitte kürzen Sie den "
                                     "Suchtext."));
    // Nothing changed: the example row can be shortened and the search run.
    QVERIFY(t->QueryMode());
    t->FieldByName("KNotiz").SetValue("*zur*");
    t->PostQuery();
    QCOMPARE(ids(*t), QVariantList{1});
}

void TestCDbTableQuery::cancelRestoresRowsAndFlags()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
    QVERIFY(seed(app));
    auto t = openKunden();
    // Position, required and read-only flags set before the search, to be checked after
    // cancelling.
    t->SetRecNo(4);
    t->FieldByName("KName").SetRequired(true);
    t->FieldByName("KBetrag").SetReadOnly(true);

    t->InitQuery();
    QVERIFY(!t->FieldByName("KBetrag").ReadOnly()); // every column can be searched
    t->FieldByName("KName").SetValue("Meier");
    // Cancelling must bring back the rows, position and flags of before.
    t->CancelQuery();

    QVERIFY(!t->QueryMode());
    QCOMPARE(ids(*t), QVariantList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    QCOMPARE(t->RecNo(), 4);
    QVERIFY(t->FieldByName("KName").Required());
    QVERIFY(t->FieldByName("KBetrag").ReadOnly());
    QVERIFY(t->FieldByName("KAnzeige").ReadOnly());
}

void TestCDbTableQuery::refusedWithoutQueryBit()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
    QVERIFY(seed(app));
    auto t = openKunden();
    // Every action allowed except Query.
    t->SetAllowedActions(DbTableAction::All & ~DbTableAction::Query);
    // Refused silently: no query mode, rows unchanged.
    t->InitQuery();
    QVERIFY(!t->QueryMode());
    QCOMPARE(t->RecordCount(), 14);
    t->PostQuery(); // not in query mode: nothing
    t->CancelQuery();
    QCOMPARE(t->RecordCount(), 14);
}

QTEST_GUILESS_MAIN(TestCDbTableQuery)

#include "tst_cdbtablequery.moc"
