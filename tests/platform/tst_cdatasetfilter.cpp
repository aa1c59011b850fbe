/*
 * Checks CDataSetFilter from two sides: expressions it must accept, with the rows each one keeps,
 * and malformed expressions it must refuse with a German message. A fixed table of nine typed
 * fields and five rows stands in for a data set. The compile helper resolves field names against
 * that table and hands each FieldRef its position, so a row's values can be passed to Matches as a
 * plain array. matches() collects the labels of the kept rows in table order and compares them
 * with the expected list. A final slot checks the calculated-field and empty-expression flags.
 */
#include "CDataSetFilter.h"
#include "VxError.h"

#include <QTest>

namespace {

// One column of the test table; its position in fields() is the index the filter uses to read a
// row's value.
struct Field
{
    const char *name;
    CFieldType type;
    // Only Total sets this, which is what notesCalculatedFields relies on.
    bool calculated = false;
};

// The order here must match the order of values in every Row, because compile hands out the vector
// position as the field index.
const std::vector<Field> &fields()
{
    static const std::vector<Field> f{
        {"Name", CFieldType::Text},
        {"Qty", CFieldType::Integer},
        {"Amount", CFieldType::Bcd},
        {"Price", CFieldType::Float},
        {"Day", CFieldType::Date},
        {"Stamp", CFieldType::DateTime},
        {"Flag", CFieldType::Boolean},
        {"DbTableRowArchived", CFieldType::Integer},
        {"Total", CFieldType::Currency, true},
    };
    return f;
}

// Builds a Money Variant from a point-decimal text, e.g. money("10.5") for anna's Amount.
Variant money(const char *text)
{
    return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
}

// label is what matches() collects for a kept row; values are read by field index, so there are
// nine per row.
struct Row
{
    QString label;
    std::vector<Variant> values;
};

// One row per kind of value the comparisons have to tell apart; "dora" is all Null.
const std::vector<Row> &rows()
{
    // Only read while the static table below is built, which happens on the first call.
    const Variant null = Var::null();
    static const std::vector<Row> r{
        {"anna",
         {QStringLiteral("Anna"), 5, money("10.5"), 1.5, QDate(2005, 12, 31),
          QDateTime(QDate(2005, 12, 31), QTime(10, 0)), true, null, money("1")}},
        {"bernd",
         {QStringLiteral("O'Brien"), 0, money("0"), 0.1, QDate(2006, 1, 1), null, false, 0,
          money("2")}},
        {"carla",
         {QStringLiteral("carla"), -3, money("-2.25"), 2.5, QDate(2010, 6, 15),
          QDateTime(QDate(2010, 6, 15), QTime(0, 0)), null, 1, money("3")}},
        {"dora", {null, null, null, null, null, null, null, 2, null}},
        {"emil",
         {QStringLiteral("Anneliese"), 10, money("1000"), 1e10, QDate(2008, 2, 29), null, true, 0,
          money("4")}},
    };
    return r;
}

// The resolver lambda matches names case-insensitively and returns the field's index, type,
// calculated flag and spelling from the table. An unknown name yields nullopt, which the refusal
// test expects to surface as "unbekanntes Feld".
CDataSetFilter compile(const QString &expression, CFilterOptions options = {})
{
    return CDataSetFilter::Compile(
        expression,
        [](const QString &name) -> std::optional<CDataSetFilter::FieldRef> {
            for (size_t i = 0; i < fields().size(); ++i) {
                const Field &f = fields()[i];
                // Lets "qty" and "QTY" resolve to Qty, as the keyword-case row expects.
                if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
                    return CDataSetFilter::FieldRef{int(i), f.type, f.calculated,
                                                    QString::fromLatin1(f.name)};
            }
            return std::nullopt;
        },
        options);
}

} // namespace

class TestCDataSetFilter : public QObject
{
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void malformedExpressionsAreRefused_data();
    void malformedExpressionsAreRefused();
    void notesCalculatedFields();
};

void TestCDataSetFilter::matches_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("options");
    QTest::addColumn<QStringList>("expected");
    // The option flags travel through the data table as int and are turned back into
    // CFilterOptions in matches().
    const int ci = int(CFilterOption::CaseInsensitive);
    const int noPartial = int(CFilterOption::NoPartialCompare);
    // In the order of rows(), because matches() builds its list in that order and QCOMPARE checks
    // the order too.
    const QStringList all{"anna", "bernd", "carla", "dora", "emil"};

    // anna has Null and bernd and emil have 0, so they stay; carla with 1 and dora with 2 drop
    // out.
    QTest::newRow("archive restriction keeps Null and 0")
        << "(DbTableRowArchived = NULL OR DbTableRowArchived = 0)" << 0
        << QStringList{"anna", "bernd", "emil"};
    QTest::newRow("blank expression keeps everything") << "  " << 0 << all;
    QTest::newRow("integer equality") << "Qty = 5" << 0 << QStringList{"anna"};
    QTest::newRow("negative literal") << "Qty = -3" << 0 << QStringList{"carla"};
    QTest::newRow("keywords and field names in any case")
        << "qty >= 0 and QTY < 10" << 0 << QStringList{"anna", "bernd"};
    // Excludes anna (5) and also dora, whose Null Qty fails the <> comparison.
    QTest::newRow("Null is never unequal either")
        << "Qty <> 5" << 0 << QStringList{"bernd", "carla", "emil"};
    // anna (5) and emil (10) are excluded, while dora's Null Qty is kept, so NOT turns the failed
    // comparison with Null into true.
    QTest::newRow("NOT of a comparison with Null is true")
        << "NOT (Qty > 0)" << 0 << QStringList{"bernd", "carla", "dora"};
    // Read as carla OR (Anna AND Qty = 0); anna has Qty 5, so only carla is left.
    QTest::newRow("AND binds tighter than OR")
        << "Name = 'carla' OR Name = 'Anna' AND Qty = 0" << 0 << QStringList{"carla"};
    QTest::newRow("parentheses") << "(Name = 'carla' OR Name = 'Anna') AND Qty = 5" << 0
                                 << QStringList{"anna"};
    QTest::newRow("doubled quote in a text") << "Name = 'O''Brien'" << 0 << QStringList{"bernd"};
    QTest::newRow("texts compare case-sensitively") << "Name = 'anna'" << 0 << QStringList{};
    QTest::newRow("case-insensitive option") << "Name = 'anna'" << ci << QStringList{"anna"};
    // "Anna" and "Anneliese" both start with "Ann"; dora's Null name does not match.
    QTest::newRow("trailing star matches a prefix")
        << "Name = 'Ann*'" << 0 << QStringList{"anna", "emil"};
    // The prefix rows and dora's Null name are excluded, which leaves O'Brien and carla.
    QTest::newRow("prefix with <>") << "Name <> 'Ann*'" << 0 << QStringList{"bernd", "carla"};
    QTest::newRow("star is literal without partial compare")
        << "Name = 'Ann*'" << noPartial << QStringList{};
    QTest::newRow("text ordering") << "Name > 'B'" << 0 << QStringList{"bernd", "carla"};
    QTest::newRow("bracketed field name") << "[Name] = 'carla'" << 0 << QStringList{"carla"};
    QTest::newRow("quoted field name") << "\"Name\" = 'carla'" << 0 << QStringList{"carla"};
    QTest::newRow("decimal with point against a fixed-point field")
        << "Amount = 10.5" << 0 << QStringList{"anna"};
    // carla's -2.25 equals the bound and is excluded; dora's Null is excluded too.
    QTest::newRow("negative decimal bound")
        << "Amount > -2.25" << 0 << QStringList{"anna", "bernd", "emil"};
    QTest::newRow("German number text") << "Amount = '10,50'" << 0 << QStringList{"anna"};
    QTest::newRow("double field against a decimal") << "Price = 0.1" << 0 << QStringList{"bernd"};
    QTest::newRow("large double") << "Price > 1000000" << 0 << QStringList{"emil"};
    QTest::newRow("German date") << "Day = '31.12.2005'" << 0 << QStringList{"anna"};
    QTest::newRow("ISO date") << "Day < '2006-01-01'" << 0 << QStringList{"anna"};
    // '1.1.06' has to mean 2006-01-01 for bernd's day to pass >=, while anna's 2005 date fails.
    QTest::newRow("two-digit year")
        << "Day >= '1.1.06'" << 0 << QStringList{"bernd", "carla", "emil"};
    QTest::newRow("date text against a date-time field")
        << "Stamp = '15.06.2010'" << 0 << QStringList{"carla"};
    // anna's 10:00 on the same day is later than 09:59; emil and bernd have no stamp.
    QTest::newRow("date-time text")
        << "Stamp > '31.12.2005 09:59'" << 0 << QStringList{"anna", "carla"};
    QTest::newRow("boolean keyword") << "Flag = TRUE" << 0 << QStringList{"anna", "emil"};
    // Only bernd's false equals 0; carla's Null flag fails.
    QTest::newRow("boolean as number") << "Flag = 0" << 0 << QStringList{"bernd"};
    // Behaves like IS NOT NULL: carla and dora have Null flags.
    QTest::newRow("<> NULL means not null")
        << "Flag <> NULL" << 0 << QStringList{"anna", "bernd", "emil"};
    QTest::newRow("IS NULL") << "Name IS NULL" << 0 << QStringList{"dora"};
    QTest::newRow("IS NOT NULL") << "DbTableRowArchived is not null" << 0
                                 << QStringList{"bernd", "carla", "dora", "emil"};
    QTest::newRow("NULL on the left") << "NULL = Qty" << 0 << QStringList{"dora"};
    // bernd has 0 on both sides; anna is compared with Null and carla has -3 against 1.
    QTest::newRow("field against field") << "Qty = DbTableRowArchived" << 0 << QStringList{"bernd"};
    // Read as Qty > 3, which holds for anna (5) and emil (10).
    QTest::newRow("literal on the left is mirrored")
        << "3 < Qty" << 0 << QStringList{"anna", "emil"};
    QTest::newRow("constant true") << "1 = 1" << 0 << all;
    QTest::newRow("constant false") << "'a' = 'b'" << 0 << QStringList{};
    // Unlike a field compared with NULL, this constant holds for every row.
    QTest::newRow("NULL equals NULL") << "NULL = NULL" << 0 << all;
    // Total is 1, 2, 3, Null and 4, so carla and emil pass >= 3.
    QTest::newRow("calculated field") << "Total >= 3" << 0 << QStringList{"carla", "emil"};
}

void TestCDataSetFilter::matches()
{
    QFETCH(QString, expression);
    QFETCH(int, options);
    QFETCH(QStringList, expected);
    // Compiled once and then used for every row.
    const CDataSetFilter filter = compile(expression, CFilterOptions(options));
    QStringList matched;
    for (const Row &r : rows())
        if (filter.Matches(r.values.data()))
            matched << r.label;
    QCOMPARE(matched, expected);
}

// reason is a fragment of the message. The positions count from 1: in "Name = 'A" the quote is the
// eighth character, and in "(Name = 'A'" the unclosed parenthesis is the first.
void TestCDataSetFilter::malformedExpressionsAreRefused_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing closing parenthesis") << "(Name = 'A'"
                                                 << "Position 1: schließende";
    QTest::newRow("unterminated text") << "Name = 'A"
                                       << "Position 8: Text ohne";
    QTest::newRow("missing value") << "Name = "
                                   << "unerwartetes Ende";
    QTest::newRow("missing operator") << "Name 'A'"
                                      << "Position 6: Vergleichsoperator";
    QTest::newRow("dangling AND") << "Name = 'A' AND"
                                  << "unerwartetes Ende";
    QTest::newRow("surplus parenthesis") << "Name = 'A')"
                                         << "unerwartetes ')'";
    QTest::newRow("doubled OR") << "Name = 'A' OR OR"
                                << "Feldname oder Wert erwartet";
    QTest::newRow("unknown character") << "Name # 'A'"
                                       << "unerwartetes Zeichen '#'";
    QTest::newRow("unknown field") << "Gibtsnicht = 1"
                                   << "unbekanntes Feld 'Gibtsnicht'";
    QTest::newRow("impossible date") << "Day = '31.13.2005'"
                                     << "kein gültiges Datum";
    QTest::newRow("number expected") << "Qty = 'zwölf'"
                                     << "keine gültige Zahl";
    QTest::newRow("number with two points") << "Qty = 1.2.3"
                                            << "ungültige Zahl";
    QTest::newRow("ordering against NULL") << "Qty < NULL"
                                           << "NULL kann nur";
    QTest::newRow("no boolean") << "Flag = 'vielleicht'"
                                << "Wahrheitswert";
    QTest::newRow("boolean against text") << "Name = TRUE"
                                          << "Text";
    QTest::newRow("fields of different kinds") << "Name = Day"
                                               << "nicht vergleichbar";
    QTest::newRow("unterminated bracket") << "[Name = 'A'"
                                          << "Feldname ohne";
    QTest::newRow("IS without NULL") << "Name IS 'A'"
                                     << "NULL erwartet";
    QTest::newRow("only an operand") << "Name"
                                     << "Vergleichsoperator fehlt";
}

// Each expression has to throw VxError; the message must begin with the common prefix and contain
// the row's fragment.
void TestCDataSetFilter::malformedExpressionsAreRefused()
{
    QFETCH(QString, expression);
    QFETCH(QString, reason);
    try {
        compile(expression);
        // Reached only if compile returned instead of throwing.
        QFAIL("accepted");
    } catch (const VxError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Ungültiger Filterausdruck")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

// One reference to the calculated Total is enough to set the flag, even inside an OR with IS NULL;
// a null string compiles to an empty filter.
void TestCDataSetFilter::notesCalculatedFields()
{
    QVERIFY(!compile(QStringLiteral("Qty = 1")).UsesCalculatedFields());
    QVERIFY(compile(QStringLiteral("Qty = 1 OR Total IS NULL")).UsesCalculatedFields());
    QVERIFY(compile(QString()).IsEmpty());
}

QTEST_GUILESS_MAIN(TestCDataSetFilter)
#include "tst_cdatasetfilter.moc"
