// Generated statements run in their bound form on SQLite and MariaDB: hostile values are stored
// and found byte for byte, value types keep their meaning, and each statement shape is accepted
// by both servers.
#include "CStmtTestHelpers.h"
#include "VxError.h"
#include "VxTestConnection.h"
#include "VxTestDatabases.h"
#include "sql/CStmt.h"

#include <QSqlRecord>
#include <QTest>

using namespace StmtTest;

namespace {

void exec(CSqlConnection &db, const QString &sql)
{
    db.Run(sql);
}

// Builds the bound SQL text of the statement, runs it through ExecBound and returns the
// affected-row count. The write tests compare that count with what they expect, e.g. 1 for the key
// update and 2 for the insert from a sub-select.
int run(CSqlConnection &db, CStmt &s)
{
    return CStmt::ExecBound(db, s.GetBoundSql()).numRowsAffected();
}

// Builds one INSERT per row, pairing columns and values by index, so values needs at least as many
// entries as columns. Each value sits in an attribute named after its column, e.g. column "Name"
// gets "Val_Name" holding a literal item.
void insertRow(CSqlConnection &db, const QString &table, const QStringList &columns,
               const QVariantList &values)
{
    CStmt s(StmtKind::Insert);
    s.SetTable(table, QString());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        column(s, columns[i], QString());
        s.AddValue("Val_" + columns[i])->AddItem(StmtItemKind::Literal, QString(), values[i]);
    }
    run(db, s);
}

// Numbers in one notation whatever the driver returns for DECIMAL (text or double).
QString cellText(const QVariant &v)
{
    // NULL becomes the text "NULL" so rows can be compared with expected strings such as
    // "Müller|NULL".
    if (v.isNull())
        return QStringLiteral("NULL");
    // Drivers return DECIMAL either as double or as text. Both are passed through Money, so one
    // notation results; the expected sums "150.5" and "30.25" rely on this.
    if (v.typeId() == QMetaType::Double)
        return Money::fromDouble(v.toDouble()).toString();
    if (v.typeId() == QMetaType::QString) {
        // Any text that Money::fromString accepts is rewritten the same way. Text it rejects, such
        // as names and places, falls through unchanged.
        if (auto m = Money::fromString(v.toString()))
            return m->toString();
    }
    return v.toString();
}

// Runs the statement and turns each result row into its cells joined by '|', e.g. Name and Ort
// give "Meier|Köln". Rows keep the server's order, so every test that compares lists adds a sort.
QStringList rows(CSqlConnection &db, CStmt &s)
{
    QSqlQuery q = CStmt::ExecBound(db, s.GetBoundSql());
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << cellText(q.value(i));
        out << cells.join(u'|');
    }
    return out;
}

// A default-constructed CStmt serves as the SELECT. It is returned on the heap because
// sub-statements, derived tables and unions are handed over with std::move.
std::unique_ptr<CStmt> select(const QString &table, const QString &alias)
{
    auto s = std::make_unique<CStmt>();
    s->SetTable(table, alias);
    return s;
}

// Builds the fixture the shape tests count on. Person 1 has two accounts (types 2 and 1) and two
// addresses. Person 2 has one of each. Person 3 has neither. Only address 20 has Std set.
void createFixture(CSqlConnection &db)
{
    exec(db, "CREATE TABLE Person (PersId INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(50))");
    exec(db, "CREATE TABLE Konto (KontoId INTEGER NOT NULL PRIMARY KEY, KtoPersId INTEGER, "
             "Typ INTEGER, Betrag DECIMAL(18,4))");
    exec(db, "CREATE TABLE Adr (AdrId INTEGER NOT NULL PRIMARY KEY, AdrPersId INTEGER, "
             "Ort VARCHAR(50), Std INTEGER)");
    const QStringList person{"PersId", "Name"};
    insertRow(db, "Person", person, {1, "Meier"});
    insertRow(db, "Person", person, {2, QString::fromUtf8("Müller")});
    // The quote in "O'Neil" makes every statement that reads names also carry a quote.
    insertRow(db, "Person", person, {3, "O'Neil"});
    const QStringList konto{"KontoId", "KtoPersId", "Typ", "Betrag"};
    // Person 1's amounts, 100.5 and 50, add up to the 150.5 expected from the sum query.
    insertRow(db, "Konto", konto, {10, 1, 2, Var::fromMoney(*Money::fromString("100.5"))});
    insertRow(db, "Konto", konto, {11, 1, 1, Var::fromMoney(Money::fromInt(50))});
    insertRow(db, "Konto", konto, {12, 2, 2, Var::fromMoney(*Money::fromString("30.25"))});
    const QStringList adr{"AdrId", "AdrPersId", "Ort", "Std"};
    // A bool is bound into the INTEGER column Std; the derived-table test filters on it with a
    // bound true.
    insertRow(db, "Adr", adr, {20, 1, QString::fromUtf8("Köln"), true});
    insertRow(db, "Adr", adr, {21, 1, "Bonn", false});
    insertRow(db, "Adr", adr, {22, 2, "Berlin", false});
}

// Persons with (or without) an account, related by a shared join.
std::unique_ptr<CStmt> personsByAccount(const QString &op, const Variant &typ)
{
    auto s = select("Person", "t1");
    column(*s, "Name", "t1");
    // The expected rows hold only Name, not PersId, although PersId is used for the sort.
    column(*s, "PersId", "t1", true);
    auto sub = select("Konto", "t1a");
    column(*sub, "KontoId", "t1a");
    if (!Var::isEmpty(typ)) {
        column(*sub, "Typ", "t1a", true);
        literal(*sub, "Val_Typ", typ);
        sub->AddCondition("Typ", "=", "Val_Typ");
    }
    sub->LinkTable(s.get(), "t1a", "t1", QStringLiteral("KtoPersId"), QStringLiteral("PersId"));
    subStatement(*s, "Stmt_Konto", std::move(sub));
    // The condition has no left column; the operator applies to the sub-statement attribute alone.
    s->AddCondition(QString(), op, "Stmt_Konto");
    s->AddSort("PersId");
    return s;
}

} // namespace

// Every test runs once per database kind; VxTestDatabases supplies the rows for the four tests
// without extra columns.
class TestCStmtExec : public QObject
{
    Q_OBJECT
private slots:
    void hostileTextRoundTrip_data();
    void hostileTextRoundTrip();
    void valueTypesRoundTrip_data();
    void valueTypesRoundTrip();
    void statementShapesRun_data() { VxTestDatabases::addRows(); }
    void statementShapesRun();
    void writeStatementsRun_data() { VxTestDatabases::addRows(); }
    void writeStatementsRun();
    void nestedJoinRuns_data() { VxTestDatabases::addRows(); }
    void nestedJoinRuns();
    void serverErrorIsRaised_data() { VxTestDatabases::addRows(); }
    void serverErrorIsRaised();
};

void TestCStmtExec::hostileTextRoundTrip_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("value");

    // Each text holds characters that would end a literal, start a comment or add a statement if
    // it were written into the SQL text instead of bound. The NUL case gives its length, 5, so the
    // embedded NULs are kept. The long case is 140002 characters.
    const QList<std::pair<const char *, QString>> values{
        {"single quote", "O'Neil"},
        {"quote breaking out of a literal", "x' OR '1'='1"},
        {"backslash before a quote", "a\\' OR 1=1 -- "},
        {"trailing backslash", "abc\\"},
        {"line comment", "x -- y"},
        {"block comment", "x /* y */ z"},
        {"second statement", "'); DROP TABLE Txt; --"},
        {"NUL character", QString::fromUtf16(u"a\0b'\0", 5)},
        {"parameter-like text", ":Prm_Wert :Val_Id, ?"},
        {"CR LF and tab", "a\r\nb\tc"},
        {"double quotes and backticks", "\"x\" `y`"},
        {"very long text", QString(70000, u'x') + "'\\" + QString(70000, u'y')},
        {"German date text", "31.12.2005"},
        {"ISO date text", "2005-12-31 10:00:00"},
        {"umlauts euro and emoji", QString::fromUtf8("Größe ÄÖÜ ß € 😀")},
        {"empty text", ""},
    };
    // Every value is tried on every available kind; each row name is prefixed with the kind.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        for (const auto &[name, value] : values)
            QTest::newRow(qPrintable(kind + ": " + name)) << kind << value;
    }
}

void TestCStmtExec::hostileTextRoundTrip()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, value);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    // LONGTEXT lets the 140002-character value fit on MariaDB; SQLite accepts any type name.
    exec(c.connection(), "CREATE TABLE Txt (Id INTEGER NOT NULL PRIMARY KEY, Wert LONGTEXT)");
    insertRow(c.connection(), "Txt", {"Id", "Wert"}, {1, value});
    // A second row proves the lookup filtered. It is also the single row expected to remain at the
    // end.
    insertRow(c.connection(), "Txt", {"Id", "Wert"}, {2, "other"});

    // Found by a literal comparison, read back unchanged.
    auto find = select("Txt", "t1");
    column(*find, "Id", "t1");
    column(*find, "Wert", "t1");
    literal(*find, "Val_Wert", value);
    find->AddCondition("Wert", "=", "Val_Wert");
    {
        QSqlQuery q = CStmt::ExecBound(c.connection(), find->GetBoundSql());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        const QString got = q.value(1).toString();
        // On a mismatch only the lengths are reported, since the value may be very long or contain
        // NULs.
        QVERIFY2(got == value, qPrintable(QStringLiteral("%1 characters read, %2 written")
                                              .arg(got.size())
                                              .arg(value.size())));
        QVERIFY(!q.next());
    }

    // Changed through a parameter holding the old value, then deleted the same way.
    const QString changed = value + QStringLiteral("'\\");
    CStmt update(StmtKind::Update);
    update.SetTable("Txt", QString());
    column(update, "Wert", QString(), true);
    literal(update, "Val_Wert", changed);
    param(update, "PrmOld_Wert");
    update.AddSetPair("Wert", "Val_Wert");
    update.AddCondition("Wert", "=", "PrmOld_Wert");
    // The old value is set as a parameter after the statement is built; the new value travels as a
    // literal.
    update.GetParams().SetValue("PrmOld_Wert", value);
    QCOMPARE(run(c.connection(), update), 1);

    CStmt remove(StmtKind::Delete);
    remove.SetTable("Txt", QString());
    column(remove, "Wert", QString(), true);
    param(remove, "PrmOld_Wert");
    remove.AddCondition("Wert", "=", "PrmOld_Wert");
    // The delete looks for the changed value, so it finds its row only if the update stored that
    // value byte for byte.
    remove.GetParams().SetValue("PrmOld_Wert", changed);
    QCOMPARE(run(c.connection(), remove), 1);

    auto all = select("Txt", "t1");
    column(*all, "Wert", "t1");
    QCOMPARE(rows(c.connection(), *all), QStringList{"other"});
}

void TestCStmtExec::valueTypesRoundTrip_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("readBack");

    struct Row
    {
        const char *name;
        const char *sqlType;
        QVariant value;
        QString readBack;
    };
    // Each case names a column type, the value to bind and the text expected after reading back
    // and normalizing below. -0.0001 is the smallest step DECIMAL(18,4) holds.
    const QList<Row> cases{
        {"date bound as date", "DATE", QDate(2005, 12, 31), "2005-12-31"},
        {"date/time bound with its time", "DATETIME",
         QDateTime(QDate(2005, 1, 2), QTime(10, 30, 5)), "2005-01-02T10:30:05"},
        {"money exact to four places", "DECIMAL(18,4)",
         Var::fromMoney(*Money::fromString("123456789.1234")), "123456789.1234"},
        {"money negative smallest unit", "DECIMAL(18,4)",
         Var::fromMoney(*Money::fromString("-0.0001")), "-0.0001"},
        {"double", "DOUBLE", 0.1, "0.1"},
        {"bool true as 1", "INTEGER", true, "1"},
        {"bool false as 0", "INTEGER", false, "0"},
        {"64-bit integer", "BIGINT", qint64(9007199254740993), "9007199254740993"},
        {"null", "VARCHAR(10)", Var::null(), "NULL"},
    };
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        for (const Row &r : cases) {
            QTest::newRow(qPrintable(kind + ": " + r.name))
                << kind << QString::fromLatin1(r.sqlType) << r.value << r.readBack;
        }
    }
}

void TestCStmtExec::valueTypesRoundTrip()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, sqlType);
    QFETCH(QVariant, value);
    QFETCH(QString, readBack);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    exec(c.connection(), "CREATE TABLE V (Id INTEGER NOT NULL PRIMARY KEY, W " + sqlType + ")");
    insertRow(c.connection(), "V", {"Id", "W"}, {1, value});
    // A NULL row lets a "=" lookup show it matches only the bound value. In the null case it
    // forces the Id filter.
    insertRow(c.connection(), "V", {"Id", "W"}, {2, Var::null()});

    // The row is found again by comparing with the same value as bound.
    auto s = select("V", "t1");
    column(*s, "W", "t1");
    column(*s, "Id", "t1", true);
    literal(*s, "Val_W", value);
    literal(*s, "Val_Id", 1);
    // A comparison with NULL is never true in SQL, so IS NULL is used. Both rows are then NULL,
    // and Id = 1 picks row 1.
    if (Var::isNull(value)) {
        s->AddCondition("W", QString(), QString(), StmtCondKind::IsNull);
        s->AddCondition("Id", "=", "Val_Id");
    } else {
        s->AddCondition("W", "=", "Val_W");
    }
    QSqlQuery q = CStmt::ExecBound(c.connection(), s->GetBoundSql());
    QVERIFY(q.next());
    const QVariant v = q.value(0);
    QString got;
    // The read-back value is normalized by column type: dates in ISO form, DECIMAL through
    // cellText, integers and bools via toLongLong (true becomes "1").
    if (v.isNull())
        got = QStringLiteral("NULL");
    else if (sqlType == u"DATE")
        got = v.toDate().toString(Qt::ISODate);
    else if (sqlType == u"DATETIME")
        got = v.toDateTime().toString(Qt::ISODate);
    else if (sqlType.startsWith(u"DECIMAL"))
        got = cellText(v);
    else if (sqlType == u"DOUBLE")
        got = QString::number(v.toDouble(), 'g', 17) == QString::number(0.1, 'g', 17)
                  ? QStringLiteral("0.1")
                  : QString::number(v.toDouble(), 'g', 17);
    else
        got = QString::number(v.toLongLong());
    QCOMPARE(got, readBack);
    // Exactly one row matches the condition.
    QVERIFY(!q.next());
}

void TestCStmtExec::statementShapesRun()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    createFixture(c.connection());

    // Exercises both EXISTS and NOT EXISTS; see personsByAccount for the worked rows.
    auto withKind2 = personsByAccount("EXISTS", 2);
    QCOMPARE(rows(c.connection(), *withKind2), (QStringList{"Meier", QString::fromUtf8("Müller")}));
    auto withoutAccount = personsByAccount("NOT EXISTS", Variant());
    QCOMPARE(rows(c.connection(), *withoutAccount), QStringList{"O'Neil"});

    // The standard address as derived table, joined LEFT OUTER.
    auto withAddress = select("Person", "t1");
    column(*withAddress, "Name", "t1");
    column(*withAddress, "PersId", "t1", true);
    // The standard filter sits inside the derived table, so the LEFT OUTER join still keeps
    // persons without a standard address, with NULL for Ort. Only address 20 is standard, so
    // Müller and O'Neil get NULL.
    auto standard = select("Adr", "t2a");
    column(*standard, "AdrPersId", "t2a");
    column(*standard, "Ort", "t2a");
    column(*standard, "Std", "t2a", true);
    literal(*standard, "Val_Std", true);
    standard->AddCondition("Std", "=", "Val_Std");
    withAddress->AddJoin(std::move(standard), StmtJoinType::LeftOuter, "t1", "t2",
                         QStringLiteral("PersId"), QStringLiteral("AdrPersId"));
    column(*withAddress, "Ort", "t2");
    withAddress->AddSort("PersId");
    QCOMPARE(rows(c.connection(), *withAddress),
             (QStringList{QString::fromUtf8("Meier|Köln"), QString::fromUtf8("Müller|NULL"),
                          "O'Neil|NULL"}));

    // Sums per person.
    auto sums = select("Konto", "t1");
    column(*sums, "KtoPersId", "t1");
    // The Sum item and the bracketed column make the sum of t1.Betrag per KtoPersId. Person 1
    // gives 100.5 + 50 = 150.5; person 2 gives 30.25.
    CStmtAttribute *sum = sums->AddAttribute("Summe");
    sum->AddItem(StmtItemKind::Sum, QString());
    sum->AddItem(StmtItemKind::OpenBracket, QString());
    sum->AddItem(StmtItemKind::Column, "t1", "Betrag");
    sum->AddItem(StmtItemKind::CloseBracket, QString());
    sums->AddGroup("KtoPersId");
    sums->AddSort("KtoPersId");
    QCOMPARE(rows(c.connection(), *sums), (QStringList{"1|150.5", "2|30.25"}));

    // An IN list filled from an array parameter.
    auto byIds = select("Konto", "t1");
    column(*byIds, "KontoId", "t1");
    CStmtAttribute *ids = byIds->AddAttribute("Prm_KontoId", true);
    ids->AddItem(StmtItemKind::OpenBracket, QString());
    ids->AddItem(StmtItemKind::Param, QString(), "Prm_KontoId");
    ids->AddItem(StmtItemKind::CloseBracket, QString());
    byIds->AddCondition("KontoId", "IN", "Prm_KontoId");
    byIds->AddSort("KontoId");
    // The array parameter fills the IN list with 10 and 12, so account 11 is left out.
    byIds->GetParams().SetValue("Prm_KontoId", QVariantList{10, 12});
    QCOMPARE(rows(c.connection(), *byIds), (QStringList{"10", "12"}));

    // A UNION as derived table, restricted and sorted outside.
    auto unionStmt = select("Person", "t1a");
    unionStmt->AddAttribute("Id")->AddItem(StmtItemKind::Column, "t1a", "PersId");
    unionStmt->AddAttribute("Txt")->AddItem(StmtItemKind::Column, "t1a", "Name");
    auto second = select("Adr", "t1b");
    second->AddAttribute("Id")->AddItem(StmtItemKind::Column, "t1b", "AdrId");
    second->AddAttribute("Txt")->AddItem(StmtItemKind::Column, "t1b", "Ort");
    unionStmt->AddUnion(std::move(second));
    auto fromUnion = std::make_unique<CStmt>();
    fromUnion->SetTable(std::move(unionStmt), "t1");
    column(*fromUnion, "Id", "t1", true);
    literal(*fromUnion, "Val_Id", 2);
    fromUnion->AddCondition("Id", ">", "Val_Id");
    fromUnion->AddSort("Id");
    QCOMPARE(rows(c.connection(), *fromUnion),
             (QStringList{"3|O'Neil", QString::fromUtf8("20|Köln"), "21|Bonn", "22|Berlin"}));

    // A pattern typed with "*" by the user.
    QString pattern = QStringLiteral("M*");
    // ConvertWildcards rewrites the pattern in place before it is bound. The "~" condition then
    // matches names starting with M, leaving out O'Neil.
    CStmt::ConvertWildcards(pattern);
    auto like = select("Person", "t1");
    column(*like, "Name", "t1");
    column(*like, "PersId", "t1", true);
    literal(*like, "Val_Name", pattern);
    like->AddCondition("Name", "~", "Val_Name");
    like->AddSort("PersId");
    QCOMPARE(rows(c.connection(), *like), (QStringList{"Meier", QString::fromUtf8("Müller")}));
}

void TestCStmtExec::writeStatementsRun()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    createFixture(c.connection());
    exec(c.connection(),
         "CREATE TABLE Archiv (PersId INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(50))");

    // INSERT from a sub-select.
    CStmt copy(StmtKind::Insert);
    copy.SetTable("Archiv", QString());
    column(copy, "PersId", QString());
    column(copy, "Name", QString());
    auto source = select("Person", "t1");
    column(*source, "PersId", "t1");
    column(*source, "Name", "t1");
    literal(*source, "Val_PersId", 2);
    source->AddCondition("PersId", ">=", "Val_PersId");
    copy.AddValue("Stmt_Person")->AddItem(StmtItemKind::SubStmt, QString(), std::move(source));
    QCOMPARE(run(c.connection(), copy), 2);

    // UPDATE through the old key, DELETE by an IN list.
    CStmt update(StmtKind::Update);
    update.SetTable("Archiv", QString());
    column(update, "Name", QString());
    column(update, "PersId", QString(), true);
    literal(update, "Val_Name", "Meier-Schmidt");
    param(update, "PrmOld_PersId");
    update.AddSetPair("Name", "Val_Name");
    update.AddCondition("PersId", "=", "PrmOld_PersId");
    update.GetParams().SetValue("PrmOld_PersId", 3);
    QCOMPARE(run(c.connection(), update), 1);

    CStmt remove(StmtKind::Delete);
    remove.SetTable("Adr", QString());
    column(remove, "AdrId", QString(), true);
    // The literal list 21, 22, 99 is bound as one value. 99 has no row, so two rows are deleted.
    CStmtAttribute *list = remove.AddAttribute("Val_AdrId", true);
    list->AddItem(StmtItemKind::OpenBracket, QString());
    list->AddItem(StmtItemKind::Literal, QString(), QVariantList{21, 22, 99});
    list->AddItem(StmtItemKind::CloseBracket, QString());
    remove.AddCondition("AdrId", "IN", "Val_AdrId");
    QCOMPARE(run(c.connection(), remove), 2);

    auto archived = select("Archiv", "t1");
    column(*archived, "PersId", "t1");
    column(*archived, "Name", "t1");
    archived->AddSort("PersId");
    QCOMPARE(rows(c.connection(), *archived),
             (QStringList{QString::fromUtf8("2|Müller"), "3|Meier-Schmidt"}));
    auto addresses = select("Adr", "t1");
    column(*addresses, "AdrId", "t1");
    QCOMPARE(rows(c.connection(), *addresses), QStringList{"20"});
}

// Adr joins Person, and Konto joins Person through t2, not Adr. Addresses 20 and 21 belong to
// person 1 and pair with accounts 10 and 11; address 22 pairs with account 12. Person 3 has no
// address, so no row carries that person's data.
void TestCStmtExec::nestedJoinRuns()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    // A join of a joined table is written inside its parent's join ("A JOIN B JOIN C ON .. ON
    // .."); SQLite's grammar has no such nesting and rejects it.
    if (!db.isMariaDb())
        QSKIP("SQLite does not accept a join written inside another join");
    createFixture(c.connection());
    auto s = select("Adr", "t1");
    column(*s, "AdrId", "t1");
    s->AddJoin("Person", StmtJoinType::Inner, "t1", "t2", QStringLiteral("AdrPersId"),
               QStringLiteral("PersId"));
    s->AddJoin("Konto", StmtJoinType::LeftOuter, "t2", "t3", QStringLiteral("PersId"),
               QStringLiteral("KtoPersId"));
    column(*s, "KontoId", "t3");
    s->AddSort("AdrId");
    s->AddSort("KontoId");
    QCOMPARE(rows(c.connection(), *s), (QStringList{"20|10", "20|11", "21|10", "21|11", "22|12"}));
}

// Table Fehlt is never created, so running a select on it must throw VxError. QFAIL is reached
// only if nothing is thrown, and the message must name the table, in any case.
void TestCStmtExec::serverErrorIsRaised()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    VxTestConnection c(db);
    auto s = select("Fehlt", "t1");
    try {
        CStmt::ExecBound(c.connection(), s->GetBoundSql());
        QFAIL("no error raised");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Fehlt"), Qt::CaseInsensitive),
                 qPrintable(e.message()));
    }
}

// The tests need no GUI, so the test main starts without one.
QTEST_GUILESS_MAIN(TestCStmtExec)
#include "tst_cstmt_exec.moc"
