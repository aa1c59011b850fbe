/*
 * Tests the part that turns a loaded query definition into a condition tree, a search table and a
 * result statement, through VxAbfrageRslt and VxAbfrageRsltMgr. Definitions are written with
 * QueryXml from Attr and Cond lists. PrepareResult comes before the search table is filled;
 * RunResult then builds the statement and fills the result table. Database tests run once per kind
 * from VxTestDatabases, each opening its own QueryRunTestDatabase in open() and releasing it in
 * cleanup. They check that values reach the statement only as bound values and that the test table
 * keeps its five rows.
 */
#include "QueryRunTestDatabase.h"
#include "VxError.h"
#include "VxGoldenFile.h"
#include "persons/VxDataIdentifiers.h"
#include "queries/VxAbfrageRsltMgr.h"
#include "queries/VxQueryNames.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "table/CDbTable.h"

#include <QRegularExpression>
#include <QTest>

using namespace QueryRunTest;

// The result builder: the condition tree and its pruning as tables of cases, the statements it
// builds (golden text, the same on every database), the rows they return with bound values,
// and the names it refuses.
class TestQueryResult : public QObject
{
    Q_OBJECT

private slots:
    // Releases the database opened by open(), so no connection outlives the test that opened it.
    void cleanup() { m_db.reset(); }

    void dropOpenConditions_data();
    void dropOpenConditions();
    void comparisonTextsAndMemoMapping();

    // The data functions supply the rows that open() reads its dbKind from, once per database
    // kind.
    void statementTexts_data() { VxTestDatabases::addRows(); }
    void statementTexts();
    void boundValuesSelectExactlyTheirRows_data() { VxTestDatabases::addRows(); }
    void boundValuesSelectExactlyTheirRows();
    void unconditionedRunLabelsAndSearchTable_data() { VxTestDatabases::addRows(); }
    void unconditionedRunLabelsAndSearchTable();
    void badNamesAreRefusedBeforeAnyStatement_data();
    void badNamesAreRefusedBeforeAnyStatement();

private:
    // Only callable from a test whose data has a dbKind column, since QFETCH reads it.
    void open()
    {
        QFETCH(QString, dbKind);
        m_db = std::make_unique<QueryRunTestDatabase>(dbKind);
    }

    std::unique_ptr<QueryRunTestDatabase> m_db;
};

namespace {

// Conditions written as text: names a to d (attributes 1 to 4, x an attribute that is gone),
// "AND", "OR", "(" and ")", numbered in order.
QList<Cond> conditionsOf(const QString &text)
{
    // Each token gets the next number. AND and OR are item type 2 with kinds 3 and 4; ( and ) are
    // item type 1 with kinds 1 and 2. The last field repeats the kind, or for a name gives its
    // attribute number: a to d give 1 to 4, and x gives 9, which no definition here reaches.
    QList<Cond> list;
    int n = 0;
    for (const QString &token : text.split(u' ', Qt::SkipEmptyParts)) {
        ++n;
        if (token == QLatin1String("AND"))
            list.append({n, 2, 3, 3});
        else if (token == QLatin1String("OR"))
            list.append({n, 2, 4, 4});
        else if (token == QLatin1String("("))
            list.append({n, 1, 1, 1});
        else if (token == QLatin1String(")"))
            list.append({n, 1, 2, 2});
        else
            list.append({n, 0, 0, token == QLatin1String("x") ? 9 : token[0].unicode() - 'a' + 1});
    }
    return list;
}

QList<Attr> columnAttributes(const QStringList &names)
{
    QList<Attr> list;
    // Attribute i+1 is named names[i] and has a single item holding that same name.
    for (int i = 0; i < names.size(); ++i)
        list.append({i + 1, names[i], {{0, names[i]}}});
    return list;
}

void setComparisons(VxAbfrageRsltCond &node, const VxXMLAbfrageAttrs &attributes,
                    const QStringList &open, const QStringList &isNull)
{
    // Recurses into groups and gives every attribute leaf a comparison unless it is open or its
    // display text is empty. Names in isNull get IsNull without a value; all others get Equal with
    // run value 1.
    for (const auto &child : node.Children) {
        if (child->IsGroup()) {
            setComparisons(*child, attributes, open, isNull);
            continue;
        }
        if (!child->IsAttribute())
            continue;
        const QString name = child->DisplayText(attributes, false);
        if (name.isEmpty() || open.contains(name))
            continue;
        if (isNull.contains(name)) {
            child->Comparison = VxAbfrageComparison::IsNull;
        } else {
            child->Comparison = VxAbfrageComparison::Equal;
            child->RunValue = 1;
        }
    }
}

// The result's values of one field, sorted, as texts.
QStringList sortedValues(CDbTable &table, const QString &field)
{
    QStringList values;
    // Sorting makes the comparison independent of the order in which rows come back.
    for (const QVariant &v : table.GetFieldValues(field).toList())
        values << v.toString();
    values.sort();
    return values;
}

void setSearch(CDbTable &search, int number, int op, const QVariant &value = QVariant())
{
    // The search table holds one row: it is appended on first use and edited later, unless it is
    // already in insert or edit.
    if (search.State() != CDataSetState::Insert && search.State() != CDataSetState::Edit) {
        if (search.IsEmpty())
            search.Append();
        else
            search.Edit();
    }
    search.FieldByName(QStringLiteral("Op_%1").arg(number)).SetValue(op);
    // An invalid QVariant sets only the operator, as NULL and NOT NULL need.
    if (value.isValid())
        search.FieldByName(QStringLiteral("Fld_%1").arg(number)).SetValue(value);
    search.Post();
}

// Attributes over the test view: Name, Ort, Notiz, Betrag, Anzahl, PersonId as columns.
const QList<Attr> &ViewAttributes()
{
    // Built once and returned by reference; numbers 1 to 6 follow the list order.
    static const QList<Attr> list = columnAttributes(
        {QStringLiteral("Name"), QStringLiteral("Ort"), QStringLiteral("Notiz"),
         QStringLiteral("Betrag"), QStringLiteral("Anzahl"), QStringLiteral("PersonId")});
    return list;
}

// SUM of Betrag as four items: kind 10 SUM, then ( and ) with kinds 7 and 8 around the column
// Betrag.
const QList<Item> SumOfBetrag{{10, QStringLiteral("SUM"), 0},
                              {7, QStringLiteral("("), 3},
                              {0, QStringLiteral("Betrag")},
                              {8, QStringLiteral(")"), 3}};

} // namespace

void TestQueryResult::dropOpenConditions_data()
{
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QStringList>("isNull");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    // A dropped attribute takes one link with it, so a AND b OR c without b becomes a OR c. A
    // group left with one member loses its brackets, and an emptied group takes its link.
    QTest::newRow("middle of a AND b OR c")
        << "a AND b OR c" << QStringList{"b"} << none << "a OR c";
    QTest::newRow("first of a AND b OR c")
        << "a AND b OR c" << QStringList{"a"} << none << "b OR c";
    QTest::newRow("last of a AND b OR c")
        << "a AND b OR c" << QStringList{"c"} << none << "a AND b";
    QTest::newRow("OR before, AND after") << "a OR b AND c" << QStringList{"b"} << none << "a OR c";
    QTest::newRow("two in a row leave no link")
        << "a OR b AND c" << QStringList{"b", "c"} << none << "a";
    QTest::newRow("first two of three") << "a AND b AND c" << QStringList{"a", "b"} << none << "c";
    QTest::newRow("group with one left loses brackets")
        << "a AND ( b OR c )" << QStringList{"b"} << none << "a AND c";
    QTest::newRow("emptied group goes with its link")
        << "a AND ( b OR c )" << QStringList{"b", "c"} << none << "a";
    QTest::newRow("emptied first group")
        << "( a OR b ) AND c" << QStringList{"a", "b"} << none << "c";
    QTest::newRow("nested group") << "a AND ( b OR ( c AND d ) )" << QStringList{"d"} << none
                                  << "a AND ( b OR c )";
    QTest::newRow("all open") << "a AND ( b OR c )" << QStringList{"a", "b", "c"} << none << "";
    QTest::newRow("NULL needs no value") << "a AND b" << none << QStringList{"b"} << "a AND b";
    QTest::newRow("attribute gone") << "a AND x" << none << none << "a";
    QTest::newRow("link inside kept group")
        << "( a AND b ) OR c" << QStringList{"c"} << none << "( a AND b )";
}

void TestQueryResult::dropOpenConditions()
{
    QFETCH(QString, conditions);
    QFETCH(QStringList, open);
    QFETCH(QStringList, isNull);
    QFETCH(QString, expected);

    VxXMLAbfrageMgr model;
    model.LoadXml(QueryXml(columnAttributes({"a", "b", "c", "d"}), conditionsOf(conditions)));
    std::unique_ptr<VxAbfrageRsltCond> root = VxAbfrageRslt::BuildConditionTree(model.Conditions());
    QVERIFY(root);
    // Before pruning, the tree prints as the input, with the vanished attribute x shown as ?.
    QCOMPARE(VxAbfrageRslt::TreeText(*root, model.Attributes()),
             QString(conditions).replace(QLatin1String(" x"), QLatin1String(" ?")));
    setComparisons(*root, model.Attributes(), open, isNull);
    // Only attributes without a comparison are dropped; IsNull counts as set although it carries
    // no value.
    VxAbfrageRslt::DropOpenConditions(*root);
    QCOMPARE(VxAbfrageRslt::TreeText(*root, model.Attributes()), expected);
}

void TestQueryResult::comparisonTextsAndMemoMapping()
{
    // Comparison codes 1 to 10 have the texts =, <>, <=, >=, <, >, ~, NULL, NOT NULL and !~; codes
    // 0 and 11 give an empty text.
    const QStringList texts{"", "=", "<>", "<=", ">=", "<", ">", "~", "NULL", "NOT NULL", "!~", ""};
    for (int code = 0; code < texts.size(); ++code)
        QCOMPARE(VxAbfrageRsltMgr::ComparisonText(code), texts[code]);
    // On a memo field, = (1) becomes ~ (7) and <> (2) becomes !~ (10). The ordering comparisons 3
    // to 6 become 0, and 7 to 10 stay.
    const QList<int> memo{0, 7, 10, 0, 0, 0, 0, 7, 8, 9, 10};
    for (int code = 0; code < memo.size(); ++code)
        QCOMPARE(VxAbfrageComparison::ForMemoField(code), memo[code]);
}

void TestQueryResult::statementTexts()
{
    open();
    struct Case
    {
        QString name;
        QList<Attr> attributes;
        QList<Cond> conditions;
        bool embedded;
        QString key;
        QList<std::tuple<int, int, QVariant>> search; // number, comparison, value
        bool restrict;
    };
    const Attr name{1, QStringLiteral("Name"), {{0, QStringLiteral("Name")}}};
    const Attr ortSearch{2, QStringLiteral("Ort"), {{0, QStringLiteral("Ort")}}, 1};
    const Attr sum{3, QStringLiteral("Summe"), SumOfBetrag};
    const Attr notiz{4, QStringLiteral("Notiz"), {{0, QStringLiteral("Notiz")}}};
    const Attr betrag{5, QStringLiteral("Betrag"), {{0, QStringLiteral("Betrag")}}};
    // Conditions are (number, item type, kind, value) as in conditionsOf. Each search entry sets
    // Op_n and Fld_n of the search table for condition n, and restrict adds the user restriction
    // for user id 4.
    const QList<Case> cases{
        {"only for search", {name, ortSearch}, {{1, 0, 0, 2}}, false, "", {{1, 1, "Bonn"}}, false},
        {"aggregate with grouping", {name, sum}, {}, false, "", {}, false},
        {"embedded with key attribute",
         {name, sum},
         {{1, 0, 0, 1}},
         true,
         "PersonId",
         {{1, 5, "M"}},
         true},
        {"wildcards", {name}, {{1, 0, 0, 1}}, false, "", {{1, 7, "*10%_*"}}, false},
        {"memo equal as LIKE, less dropped",
         {name, notiz},
         {{1, 0, 0, 4}, {2, 2, 3, 3}, {3, 0, 0, 4}},
         false,
         "",
         {{1, 1, QStringLiteral("Müller*")}, {3, 5, "x"}},
         false},
        {"NULL and NOT NULL without value",
         {name, betrag},
         {{1, 0, 0, 5}, {2, 2, 4, 4}, {3, 0, 0, 1}},
         false,
         "",
         {{1, 8, {}}, {3, 9, {}}},
         false},
        {"user restriction last",
         {name},
         {{1, 1, 1, 1}, {2, 0, 0, 1}, {3, 2, 4, 4}, {4, 0, 0, 1}, {5, 1, 2, 2}},
         false,
         "",
         {{2, 1, "a"}, {4, 2, "b"}},
         true},
    };
    QString text;
    for (const Case &c : cases) {
        VxXMLAbfrageMgr model;
        model.LoadXml(QueryXml(c.attributes, c.conditions));
        // The view, the embedded flag with its key column and the user column are given here,
        // before the search table exists to be filled.
        model.PrepareResult(View, c.embedded, c.key, QStringLiteral("BenutzerId"));
        VxAbfrageRsltMgr &result = model.ResultManager();
        for (const auto &[number, op, value] : c.search)
            setSearch(*result.SearchTable(), number, op, value);
        model.RunResult(c.restrict, 4, QStringLiteral("BenutzerId"));
        // What runs holds no value: the "Val_" values and the user id are bound.
        const CStmtBoundSql bound = result.ResultTable()->Stmt()->GetBoundSql();
        // Neither a quote nor the user id 4 may appear in the SQL text.
        QVERIFY2(!bound.sql.contains(u'\'') && !bound.sql.contains(QLatin1String("= 4")),
                 qPrintable(bound.sql));
        // Expects one bound value per search entry, plus one for the user id. The memo case loses
        // one because < on a memo becomes 0 and is dropped; the NULL case loses two because NULL
        // and NOT NULL carry no value.
        QCOMPARE(bound.values.size(), qsizetype(c.search.size() + (c.restrict ? 1 : 0)) -
                                          (c.name.startsWith(QLatin1String("memo")) ? 1 : 0) -
                                          (c.name.startsWith(QLatin1String("NULL")) ? 2 : 0));
        // Each statement goes under a -- header with line ends made \n, so one text holds all
        // cases.
        text += QStringLiteral("-- ") + c.name + u'\n' +
                result.ResultTable()->Stmt()->GetSelectSQL().replace(QLatin1String("\r\n"),
                                                                     QLatin1String("\n")) +
                u'\n';
    }
    // Every a followed by 32 hex digits is written as a<id>, so such names need not match the
    // golden text literally.
    text.replace(QRegularExpression(QStringLiteral("a[0-9A-Fa-f]{32}")), QStringLiteral("a<id>"));
    // The builder takes nothing from the connection but the dialect's order of texts: SQLite's
    // text sorts name the program's comparison, MariaDB runs the text a SQL Server database
    // gets (kept apart, as the schema's files are).
    const QList<const char *> goldens =
        m_db->isMariaDb()
            ? QList<const char *>{"data/run/statements.sql", "data/run/statements-mssql.sql"}
            : QList<const char *>{"data/run/statements-sqlite.sql"};
    // Each listed golden file must match the whole text, and the difference is printed on failure.
    for (const char *golden : goldens) {
        const QString difference = VxGoldenDifference(text, QFINDTESTDATA(golden));
        QVERIFY2(difference.isEmpty(), qPrintable(QString::fromUtf8(golden) + u'\n' + difference));
    }
}

void TestQueryResult::boundValuesSelectExactlyTheirRows()
{
    open();
    struct Case
    {
        int attribute;
        int op;
        QVariant value;
        QStringList names;
    };
    // The five Name values of the test view, containing quotes, a backslash, comment marks, % and
    // _.
    const QStringList all{"100%_x", "100ab", "Back\\slash", "O'Brien", "a--b /*c*/"};
    // The quote-laden value under <> equals no name, so all five rows return. % and _ act as
    // wildcards under ~ (100% finds 100ab, 1_0ab finds 100ab). On the memo Notiz, = behaves as ~
    // and < is dropped, so every row returns.
    const QList<Case> cases{
        {1, 1, QStringLiteral("O'Brien"), {"O'Brien"}},
        {1, 1, QStringLiteral("Back\\slash"), {"Back\\slash"}},
        {1, 1, QStringLiteral("a--b /*c*/"), {"a--b /*c*/"}},
        {1, 2, QStringLiteral("O'Brien' OR '1'='1"), all},
        {1, 7, QStringLiteral("100%"), {"100%_x", "100ab"}},
        {1, 7, QStringLiteral("1_0ab"), {"100ab"}},
        {1, 10, QStringLiteral("*_*"), {}},
        {3, 1, QStringLiteral("Müller*"), {"O'Brien", "a--b /*c*/"}},
        {3, 5, QStringLiteral("x"), all},
        {4, 8, QVariant(), {"100%_x"}},
        {4, 4, 20, {"Back\\slash", "O'Brien"}},
        {5, 6, 3, {"100%_x", "100ab"}},
    };
    for (const Case &c : cases) {
        VxXMLAbfrageMgr model;
        model.LoadXml(QueryXml(ViewAttributes(), {{1, 0, 0, c.attribute}}));
        model.PrepareResult(View, false, QString(), QStringLiteral("BenutzerId"));
        setSearch(*model.ResultManager().SearchTable(), 1, c.op, c.value);
        model.RunResult(false, 4, QStringLiteral("BenutzerId"));
        QCOMPARE(sortedValues(*model.ResultManager().ResultTable(), "Name"), c.names);
    }
    // The user restriction keeps the user's rows and those without user.
    VxXMLAbfrageMgr model;
    model.LoadXml(QueryXml(ViewAttributes(), {}));
    model.PrepareResult(View, false, QString(), QStringLiteral("BenutzerId"));
    // restrict with user 4 and no conditions at all.
    model.RunResult(true, 4, QStringLiteral("BenutzerId"));
    QCOMPARE(sortedValues(*model.ResultManager().ResultTable(), "Name"),
             QStringList({"100%_x", "Back\\slash", "O'Brien"}));
    // The source table still has five rows after all these runs.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM TstVorgang").toInt(), 5);
}

void TestQueryResult::unconditionedRunLabelsAndSearchTable()
{
    open();
    QList<Attr> attributes = ViewAttributes();
    // A description becomes the result column's label, and Ort is marked only for search.
    attributes[0].description = QStringLiteral("Kundenname");
    attributes[1].onlyForSearch = 1;
    VxXMLAbfrageMgr model;
    // Condition 1 on Name, 2 on an attribute that is gone, 3 on the memo Notiz.
    model.LoadXml(QueryXml(attributes, {{1, 0, 0, 1}, {2, 2, 3, 3}, {3, 0, 0, 9}}));
    model.PrepareResult(View, false, QString(), QStringLiteral("BenutzerId"));
    VxAbfrageRsltMgr &result = model.ResultManager();
    // Only condition 1 gets search fields: condition 2 is a link, and condition 3 refers to
    // attribute 9, which this six-attribute definition lacks.
    QVERIFY(result.HasRunTimeConditions());
    CDbTable &search = *result.SearchTable();
    QVERIFY(search.FindField("Fld_1") && search.FindField("Op_1"));
    QVERIFY(!search.FindField("Fld_3") && !search.FindField("Op_3"));
    // Fld_1 takes the type of the Name column, while Op_1 holds the integer comparison code.
    QCOMPARE(search.FieldByName("Fld_1").DataType(),
             result.ResultTable()->FieldByName("Name").DataType());
    QCOMPARE(search.FieldByName("Op_1").DataType(), CFieldType::Integer);

    // Nothing entered: every row, numbered by the implicit key.
    search.Append();
    model.RunResult(false, 4, QStringLiteral("BenutzerId"));
    CDbTable &table = *result.ResultTable();
    QCOMPARE(table.RecordCount(), 5);
    // The implicit key counts the rows from 1 as 64-bit integers.
    QCOMPARE(table.GetFieldValues("Fld_ImplPrimary").toList(),
             QVariantList({1LL, 2LL, 3LL, 4LL, 5LL}));
    QCOMPARE(table.FieldByName("Name").DisplayLabel(), QStringLiteral("Kundenname"));
    QCOMPARE(table.FieldByName("Betrag").DisplayLabel(), QStringLiteral("Betrag"));
    // Ort, being only for search, is either absent or hidden.
    QVERIFY(!table.FindField("Ort") || !table.FieldByName("Ort").Visible());
    QCOMPARE(table.FieldByName("Notiz").DataType(), CFieldType::Memo);

    // A definition without conditions asks nothing.
    VxXMLAbfrageMgr plain;
    plain.LoadXml(QueryXml(ViewAttributes(), {}));
    // No conditions and an empty user column.
    plain.PrepareResult(View, false, QString(), QString());
    QVERIFY(!plain.ResultManager().HasRunTimeConditions());
}

void TestQueryResult::badNamesAreRefusedBeforeAnyStatement_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("attrName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("message");

    for (const QString &db : VxTestDatabases::availableKinds()) {
        // row starts a data row named after the database kind and the case and fills its dbKind
        // column; the seven remaining columns follow.
        const auto row = [&](const char *name) {
            return &(QTest::newRow(qPrintable(db + u' ' + QLatin1String(name))) << db);
        };
        *row("alias") << "Name FROM BsUser --" << 0 << "Name" << View << ""
                      << "" << VxQueryNames::InvalidAliasText.arg("Name FROM BsUser --");
        *row("column") << "Name" << 0 << "Name, (SELECT 1)" << View << ""
                       << "" << DataIdentifiers::InvalidNameText.arg("Name, (SELECT 1)");
        *row("unknown column") << "Name" << 0 << "BsUserPw" << View << ""
                               << "" << DataIdentifiers::UnknownColumnText.arg("BsUserPw", View);
        *row("text item") << "Name" << 16 << "1); DELETE FROM TstVorgang; --" << View << ""
                          << ""
                          << QStringLiteral("Das Attribut „Name“ enthält ein Element, das in "
                                            "einer Abfrage nicht zulässig ist.");
        *row("view") << "Name" << 0 << "Name"
                     << "TstVorgang t, BsUser"
                     << ""
                     << "" << DataIdentifiers::InvalidNameText.arg("TstVorgang t, BsUser");
        *row("framework table") << "Name" << 0 << "Name"
                                << "BsChangeLog"
                                << ""
                                << "" << DataIdentifiers::ProtectedLookupText.arg("BsChangeLog");
        *row("key attribute") << "Name" << 0 << "Name" << View << "PersonId OR 1=1"
                              << "" << DataIdentifiers::InvalidNameText.arg("PersonId OR 1=1");
        *row("user column") << "Name" << 0 << "Name" << View << ""
                            << "BenutzerId--"
                            << DataIdentifiers::InvalidNameText.arg("BenutzerId--");
    }
}

void TestQueryResult::badNamesAreRefusedBeforeAnyStatement()
{
    open();
    QFETCH(QString, attrName);
    QFETCH(int, kind);
    QFETCH(QString, column);
    QFETCH(QString, view);
    QFETCH(QString, key);
    QFETCH(QString, user);
    QFETCH(QString, message);

    VxXMLAbfrageMgr model;
    // One attribute with a single item of the given kind and text.
    model.LoadXml(QueryXml({{1, attrName, {{kind, column}}}}, {}));
    try {
        // A non-empty key also switches on embedded mode, so the key column is checked.
        model.PrepareResult(view, !key.isEmpty(), key, user);
        QFAIL("the definition was not refused");
    } catch (const VxError &error) {
        QCOMPARE(error.message(), message);
    }
    // After the refusal there is no result table, and the test table still has five rows.
    QVERIFY(!model.ResultManager().ResultTable());
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM TstVorgang").toInt(), 5);
}

// QTEST_GUILESS_MAIN generates main with a core application and no GUI.
QTEST_GUILESS_MAIN(TestQueryResult)
#include "tst_queryresult.moc"
