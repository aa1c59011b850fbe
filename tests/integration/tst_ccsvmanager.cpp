// The CSV rows of the export templates: reading separated text into named values, writing
// the rows back as ";"-separated lines, and joining a second text into rows held already.
#include "VxErrorText.h"
#include "integration/CCsvManager.h"

#include <QTest>

// Qt test class: each slot with a _data partner runs once per row that its partner adds, with the
// columns read back by QFETCH.
class TestCCsvManager : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void surplusFieldsNameTheLine();
    void write_data();
    void write();
    void writtenValuesReadBack();
    void mergeJoinsOnKeyColumns();
    void rowsAndCopies();
};

namespace {

// Every row as "name=value|name=value", the header names first as "#a|b".
QStringList csvContent(const CCsvManager &csv)
{
    // The header entry always comes first and starts with '#', so a manager without names shows a
    // lone "#", as in the headerless rows below.
    QStringList lines{u'#' + csv.HeaderNames().join(u'|')};
    for (const auto &row : csv.Rows()) {
        QStringList values;
        // Names and values are read by position, so a value read without a header name shows as
        // "=1".
        for (int i = 0; i < row->Count(); ++i)
            values << row->At(i).name + u'=' + row->At(i).value.toString();
        lines << values.join(u'|');
    }
    return lines;
}

} // namespace

void TestCCsvManager::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<QStringList>("content");

    QTest::newRow("header and one row") << "a;b\r\n1;2\r\n"
                                        << true << 1 << QStringList{"#a|b", "a=1|b=2"};
    // A line counts only once its line feed is read, so "1;2" at the very end never becomes a row.
    QTest::newRow("last line without line feed unread")
        << "a;b\r\n1;2" << true << 1 << QStringList{"#a|b"};
    QTest::newRow("line feed without carriage return")
        << "a;b\n1;2\n"
        << true << 1 << QStringList{"#a|b", "a=1|b=2"};
    QTest::newRow("header line only") << "x;y;z\r\n" << true << 1 << QStringList{"#x|y|z"};
    // Even the header line lacks its line feed here, so no names are read and the result is the
    // bare "#".
    QTest::newRow("no line feed at all") << "a;b" << true << 1 << QStringList{"#"};
    QTest::newRow("quoted separator stays one field")
        << "a;b\r\n\"x;y\";2\r\n"
        << true << 1 << QStringList{"#a|b", "a=x;y|b=2"};
    // "1;;3;" yields three fields: the doubled separator gives an empty b, and the closing ';'
    // ends c without opening a fourth field, just as "a;b;c;" yields three names.
    QTest::newRow("trailing separator gives no field, two in a row an empty one")
        << "a;b;c;\r\n1;;3;\r\n"
        << true << 1 << QStringList{"#a|b|c", "a=1|b=|c=3"};
    // A row holds only the fields that were present, so b and c are absent rather than empty.
    QTest::newRow("fewer fields than names") << "a;b;c\r\n1\r\n"
                                             << true << 1 << QStringList{"#a|b|c", "a=1"};
    QTest::newRow("empty lines are not counted") << "skip\r\n\r\na;b\r\n\r\n1;2\r\n"
                                                 << true << 2 << QStringList{"#a|b", "a=1|b=2"};
    // The second field, four quote characters, is an opening quote, one doubled quote and a
    // closing quote, which gives a single '"'.
    QTest::newRow("doubled quote inside quotes is one quote")
        << "a;b\r\n\"say \"\"hi\"\"; bye\";\"\"\"\"\r\n"
        << true << 1 << QStringList{"#a|b", "a=say \"hi\"; bye|b=\""};
    QTest::newRow("quoted line break stays in the value")
        << "a;b\r\n\"zwei\r\nZeilen\";2\r\n3;4\r\n"
        << true << 1 << QStringList{"#a|b", "a=zwei\r\nZeilen|b=2", "a=3|b=4"};
    // The open quote takes in every following line feed, so no later line ever ends and only the
    // header is kept.
    QTest::newRow("quote left open: the rest is no complete line")
        << "a;b\r\n\"offen;1\r\n2;3\r\n"
        << true << 1 << QStringList{"#a|b"};
    QTest::newRow("without header: unnamed values")
        << "1;2\r\n3\r\n"
        << false << 1 << QStringList{"#", "=1|=2", "=3"};
}

void TestCCsvManager::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, header);
    QFETCH(int, firstLine);
    QFETCH(QStringList, content);
    // The constructor's flag decides whether the first line read gives column names.
    CCsvManager csv(header);
    // Whatever was held before goes.
    csv.AppendRow().AddValue(QStringLiteral("alt"), QStringLiteral("x"));
    // The arguments are the text, the separator, the merge flag, the key of the held rows, the key
    // of the new rows, and the line at which reading starts.
    csv.ParseCsv(text, u';', false, Variant(), Variant(), firstLine);
    QCOMPARE(csvContent(csv), content);
}

// A line with more fields than names is refused; the rows before it stay read.
void TestCCsvManager::surplusFieldsNameTheLine()
{
    CCsvManager csv(true);
    // VxErrorText runs the lambda and gives back the text of the error that the call raises.
    const QString error = VxErrorText([&] {
        csv.ParseCsv(QStringLiteral("a;b\r\n1;2\r\n1;2;3\r\n"), u';', false, Variant(), Variant(),
                     1);
    });
    QCOMPARE(error, QStringLiteral("Listenindex außerhalb des gültigen Bereichs: die Zeile 3 hat "
                                   "3 Felder, aber nur 2 Spaltennamen."));
    // The "1;2" row, read before the refused line, is kept.
    QCOMPARE(csv.RowCount(), 1);
}

void TestCCsvManager::write_data()
{
    QTest::addColumn<QStringList>("header");
    // Per row: "name=value" entries; a value "<null>" is a Null value.
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("withHeader");
    QTest::addColumn<QString>("text");

    // Every field is closed by ';', so the set a=1 and the absent b give "1;" + "" + ";".
    QTest::newRow("missing value written as nothing")
        << QStringList{"a", "b"} << QList<QStringList>{{"a=1"}} << false << "1;;\r\n";
    // Values are written in header order, not in the order they were added, and a Null value is
    // written as an empty field.
    QTest::newRow("with header line")
        << QStringList{"a", "b"} << QList<QStringList>{{"b=2", "a=1"}, {"a=<null>"}} << true
        << "a;b;\r\n1;2;\r\n;;\r\n";
    // Without header names, values follow the order in which they were added.
    QTest::newRow("values in their order without names")
        << QStringList{} << QList<QStringList>{{"=1", "=2"}} << false << "1;2;\r\n";
    // With no rows and no header line, nothing at all is written, not even a line break.
    QTest::newRow("no rows") << QStringList{"x", "y"} << QList<QStringList>{} << false << "";
    // A value that would split or end its line goes between quotes, its quotes doubled;
    // anything else stays byte for byte.
    QTest::newRow("values quoted where needed")
        << QStringList{"a", "b", "c", "d", "e"}
        << QList<QStringList>{{"a=x;y", "b=sag \"ja\"", "c=zwei\r\nZeilen", "d=Müller, Ä's",
                               "e= Leer "}}
        << false << "\"x;y\";\"sag \"\"ja\"\"\";\"zwei\r\nZeilen\";Müller, Ä's; Leer ;\r\n";
}

void TestCCsvManager::write()
{
    QFETCH(QStringList, header);
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, withHeader);
    QFETCH(QString, text);
    CCsvManager csv(true);
    // The column names are set by parsing a one-line header text.
    if (!header.isEmpty())
        csv.ParseCsv(header.join(u';') + QStringLiteral("\r\n"), u';', false, Variant(), Variant(),
                     1);
    for (const QStringList &entries : rows) {
        CCsvRow &row = csv.AppendRow();
        for (const QString &entry : entries) {
            // The entry is split at its first '=', so "a=x;y" gives name "a" and value "x;y", and
            // "=1" gives an empty name.
            const qsizetype equals = entry.indexOf(u'=');
            const QString value = entry.mid(equals + 1);
            row.AddValue(entry.left(equals), value == u"<null>" ? Var::null() : Variant(value));
        }
    }
    // The flag decides whether the names are written as the first line.
    QCOMPARE(csv.WriteCsv(withHeader), text);
}

// What the writer writes, the reader reads back unchanged: separators, quotes, line breaks,
// blanks and empty values.
void TestCCsvManager::writtenValuesReadBack()
{
    const QStringList header{"a", "b", "c", "d", "e", "f"};
    const QList<QStringList> values{
        {"say \"hi\"; bye", "zwei\r\nZeilen", "nur\nLF", "\"", " Leer ", ""},
        {"\"\"", ";", "x\"y", "\r\n", "Müller", "\"a;b\"\r\n\"c\""}};
    CCsvManager written(true);
    written.ParseCsv(header.join(u';') + QStringLiteral("\r\n"), u';', false, Variant(), Variant(),
                     1);
    for (const QStringList &line : values) {
        CCsvRow &row = written.AppendRow();
        for (int i = 0; i < header.size(); ++i)
            row.AddValue(header.at(i), line.at(i));
    }
    CCsvManager read(true);
    // Reading with a header turns the first written line back into the six names.
    read.ParseCsv(written.WriteCsv(true), u';', false, Variant(), Variant(), 1);
    QCOMPARE(read.HeaderNames(), header);
    QCOMPARE(read.RowCount(), int(values.size()));
    for (int r = 0; r < values.size(); ++r)
        for (int i = 0; i < header.size(); ++i)
            QCOMPARE(read.GetRow(r)->GetValue(header.at(i)).toString(), values.at(r).at(i));
}

// A new row's values go to every held row with its key, a new row without one is dropped,
// and the new names follow the held ones (duplicates kept).
void TestCCsvManager::mergeJoinsOnKeyColumns()
{
    CCsvManager csv(true);
    csv.ParseCsv(QStringLiteral("id;name\r\n1;A\r\n2;B\r\n1;C\r\n"), u';', false, Variant(),
                 Variant(), 1);
    // "1;X" matches both held rows with id 1 (A and C), so each gets pid=1 and name=X appended;
    // "3;Y" matches no held row and is dropped; row 2 is left unchanged.
    csv.ParseCsv(QStringLiteral("pid;name\r\n1;X\r\n3;Y\r\n"), u';', true, QStringLiteral("id"),
                 QStringLiteral("pid"), 1);
    QCOMPARE(csvContent(csv), (QStringList{"#id|name|pid|name", "id=1|name=A|pid=1|name=X",
                                           "id=2|name=B", "id=1|name=C|pid=1|name=X"}));

    // Keys by position; without both keys the text replaces the rows.
    CCsvManager byPosition(false);
    byPosition.ParseCsv(QStringLiteral("7;a\r\n8;b\r\n"), u';', false, Variant(), Variant(), 1);
    // The held key is column 0 and the new key is column 1: the key of "x;8" is "8", which matches
    // the held row "8;b" only.
    byPosition.ParseCsv(QStringLiteral("x;8\r\n"), u';', true, 0, 1, 1);
    QCOMPARE(csvContent(byPosition), (QStringList{"#", "=7|=a", "=8|=b|=x|=8"}));
    // Without a key for the new rows there is no join, and the text replaces the held rows.
    byPosition.ParseCsv(QStringLiteral("x;8\r\n"), u';', true, 0, Variant(), 1);
    QCOMPARE(csvContent(byPosition), (QStringList{"#", "=x|=8"}));
}

// Positions beyond the values or rows raise the list-index error; clones are deep.
void TestCCsvManager::rowsAndCopies()
{
    CCsvManager csv(true);
    csv.ParseCsv(QStringLiteral("a;b\r\n1;2\r\n3;4\r\n"), u';', false, Variant(), Variant(), 1);
    // Rows are counted from 0, so row 1 is "3;4".
    CCsvRow *row = csv.GetRow(1);
    QCOMPARE(row->GetValue(1).toString(), QStringLiteral("4"));
    QCOMPARE(row->GetValue(QStringLiteral("a")).toString(), QStringLiteral("3"));
    // Lookup by name is case-sensitive; an unknown name or a Null name gives Null instead of an
    // error.
    QVERIFY(Var::isNull(row->GetValue(QStringLiteral("A"))));
    QVERIFY(Var::isNull(row->GetValue(Var::null())));
    // Position 2 lies beyond the row's two values, so the lookup raises an error instead of
    // returning Null.
    QVERIFY(!VxErrorText([&] { row->GetValue(2); }).isEmpty());
    QVERIFY(!VxErrorText([&] { csv.GetRow(2); }).isEmpty());

    int position = 0;
    // FindRow searches from the given position and leaves it at the position of the match: "b"="4"
    // is found at row 1.
    QCOMPARE(FindRow(csv.Rows(), QStringLiteral("b"), position, QStringLiteral("4")), row);
    QCOMPARE(position, 1);
    position = 0;
    // When no row matches, the position runs on to the row count (2) and the result is nullptr.
    QCOMPARE(FindRow(csv.Rows(), QStringLiteral("b"), position, Var::null()), nullptr);
    QCOMPARE(position, 2);

    std::unique_ptr<CCsvManager> clone = csv.Clone();
    // The value is added after cloning, and the clone still lacks "c", so the clone shares no row
    // with the original.
    csv.GetRow(0)->AddValue(QStringLiteral("c"), QStringLiteral("5"));
    QCOMPARE(clone->HasHeader(), true);
    QCOMPARE(csvContent(*clone), (QStringList{"#a|b", "a=1|b=2", "a=3|b=4"}));

    CCsvManager target(false);
    target.ParseCsv(QStringLiteral("z\r\n"), u';', false, Variant(), Variant(), 1);
    // The target's "z" row and its lack of names are replaced: both the rows and the header names
    // match the clone's afterwards.
    CCsvManager::CopyRows(clone.get(), &target);
    QCOMPARE(csvContent(target), csvContent(*clone));
    // A null source leaves the target as it was, with two rows.
    CCsvManager::CopyRows(nullptr, &target);
    QCOMPARE(target.RowCount(), 2);
    csv.ClearRows();
    QCOMPARE(csv.RowCount(), 0);
}

QTEST_GUILESS_MAIN(TestCCsvManager)
#include "tst_ccsvmanager.moc"
