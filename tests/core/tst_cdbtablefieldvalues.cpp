// Value lists: value types and empty values per field type, conversion on setting, lookups,
// and the comparison that change detection, local sorting and sorted search rely on (Null
// like the empty value of its type, German collation of texts).

#include "VxError.h"
#include "app/CAppManager.h"
#include "table/CDbTable.h"
#include "table/CDbTableFieldValues.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The value the tests expect both for a Null or empty date and for the date part of an empty time
// stamp.
const QDate DateZero(1899, 12, 30);

// The result of Money::fromString is dereferenced without a check, so every text passed here must
// parse. Every text passed here uses a dot decimal, unlike the German input text in
// setValueConverts.
Variant money(const char *text)
{
    return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
}

} // namespace

class TestCDbTableFieldValues : public QObject
{
    Q_OBJECT
private slots:
    void newEntryHoldsEmptyValue_data();
    void newEntryHoldsEmptyValue();
    void setValueConverts_data();
    void setValueConverts();
    void setValueRefusesWhatDoesNotFit();
    void findByNameAndPosition();
    void entriesFromValues();
    void compare_data();
    void compare();
    void compareOfLists();
    void quickSortAgreesWithCompare();
    void sortStoredRows_data();
    void sortStoredRows();
    void sortKeepsHiddenRowsAndFieldFlags();
    // Releases the application manager once, after all test functions have run.
    void cleanupTestCase() { FreeAppManager(); }
};

void TestCDbTableFieldValues::newEntryHoldsEmptyValue_data()
{
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<int>("valueType");
    QTest::addColumn<Variant>("empty");

    // Both enums are stored as int so the data columns need no extra metatype registration.
    auto row = [](const char *name, CFieldType f, CValueType v, const Variant &e) {
        QTest::newRow(name) << int(f) << int(v) << e;
    };
    row("text", CFieldType::Text, CValueType::Text, QString(""));
    row("memo is text", CFieldType::Memo, CValueType::Text, QString(""));
    row("wide text", CFieldType::WideText, CValueType::Text, QString(""));
    // Blob reports the Text value type, yet its empty value is a QByteArray; the metaType check in
    // the test tells it apart from an empty QString.
    row("blob holds bytes", CFieldType::Blob, CValueType::Text, QByteArray(""));
    row("GUID is text, not integer", CFieldType::Guid, CValueType::Text, QString(""));
    row("small integer", CFieldType::SmallInt, CValueType::SmallInt, qint64(0));
    row("integer", CFieldType::Integer, CValueType::Integer, qint64(0));
    row("auto-increment", CFieldType::AutoInc, CValueType::Integer, qint64(0));
    row("large integer", CFieldType::LargeInt, CValueType::Integer, qint64(0));
    // Word has no empty value, so a new entry holds null. The second branch of the check in the
    // test accepts this through plain ==.
    row("word has no empty value", CFieldType::Word, CValueType::Word, Var::null());
    row("boolean", CFieldType::Boolean, CValueType::Boolean, false);
    row("float", CFieldType::Float, CValueType::Double, 0.0);
    row("currency", CFieldType::Currency, CValueType::Currency, Var::fromMoney(Money()));
    row("fixed-point", CFieldType::Bcd, CValueType::Currency, Var::fromMoney(Money()));
    row("formatted fixed-point", CFieldType::FmtBcd, CValueType::Currency, Var::fromMoney(Money()));
    row("date is the date 0", CFieldType::Date, CValueType::Date, DateZero);
    row("time is midnight", CFieldType::Time, CValueType::Date, QTime(0, 0));
    row("time stamp is the date 0", CFieldType::TimeStamp, CValueType::Date,
        QDateTime(DateZero, QTime(0, 0)));
    row("unknown type is a general variant", CFieldType::Unknown, CValueType::Variant, Var::null());
}

void TestCDbTableFieldValues::newEntryHoldsEmptyValue()
{
    QFETCH(int, fieldType);
    QFETCH(int, valueType);
    QFETCH(Variant, empty);
    CDbTableFieldValues list;
    // The third argument marks the entry as required, which the test reads back through Required.
    const CDbTableFieldValue *entry = list.Add(QStringLiteral("F"), CFieldType(fieldType), true);
    QCOMPARE(int(entry->ValueType()), valueType);
    QVERIFY(entry->IsNull());
    QVERIFY(entry->Required());
    QCOMPARE(entry->Value().metaType(), empty.metaType());
    QVERIFY2(Var::equals(entry->Value(), empty) || (Var::isNull(empty) && entry->Value() == empty),
             qPrintable(entry->Value().toString()));
}

void TestCDbTableFieldValues::setValueConverts_data()
{
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<Variant>("input");
    QTest::addColumn<Variant>("stored");
    QTest::addColumn<bool>("isNull");

    auto row = [](const char *name, CFieldType f, const Variant &in, const Variant &out,
                  bool null) { QTest::newRow(name) << int(f) << in << out << null; };
    // Setting Null stores the empty value of the type, here a zero amount, while IsNull still
    // reports true.
    row("Null amount is stored as 0", CFieldType::Bcd, Var::null(), money("0"), true);
    row("Null text is stored as empty text", CFieldType::Text, Var::null(), QString(""), true);
    row("Null date is stored as the date 0", CFieldType::Date, Var::null(), DateZero, true);
    // A QVariant built from a metatype alone is a typed null. It must count as Null and store
    // qint64 0, not an int.
    row("typed null from a driver counts as Null", CFieldType::Integer,
        QVariant(QMetaType::fromType<int>()), qint64(0), true);
    row("int from a driver becomes qint64", CFieldType::Integer, 42, qint64(42), false);
    // German input: the dot groups thousands and the comma marks decimals, so 1.234,5 becomes
    // 1234.5.
    row("German amount text becomes Money", CFieldType::Currency, QString("1.234,5"),
        money("1234.5"), false);
    // The double 0.1 must equal the Money parsed from the text 0.1.
    row("double becomes Money", CFieldType::Bcd, 0.1, money("0.1"), false);
    row("German date text becomes a date", CFieldType::Date, QString("31.12.2005"),
        QDate(2005, 12, 31), false);
    row("number becomes text", CFieldType::Text, 12, QString("12"), false);
    row("GUID text stays text", CFieldType::Guid, QString("{8A2F3C44-0D1B-4E5F-9A6B-7C8D9E0F1A2B}"),
        QString("{8A2F3C44-0D1B-4E5F-9A6B-7C8D9E0F1A2B}"), false);
    row("bytes stay bytes", CFieldType::Blob, QByteArray("\x00\xff", 2), QByteArray("\x00\xff", 2),
        false);
    row("general variant keeps the value", CFieldType::Unknown, QString("x"), QString("x"), false);
}

void TestCDbTableFieldValues::setValueConverts()
{
    QFETCH(int, fieldType);
    QFETCH(Variant, input);
    QFETCH(Variant, stored);
    QFETCH(bool, isNull);
    CDbTableFieldValues list;
    list.Add(QStringLiteral("Wert"), CFieldType(fieldType));
    // The entry was added as Wert but is set through wert, so name lookup here ignores case.
    list.SetValue(QStringLiteral("wert"), input);
    const CDbTableFieldValue *entry = list.At(0);
    QCOMPARE(entry->IsNull(), isNull);
    QCOMPARE(entry->Value().metaType(), stored.metaType());
    QVERIFY2(Var::equals(entry->Value(), stored), qPrintable(entry->Value().toString()));

    // A value after Null clears the flag again, and Null sets it again.
    list.SetValue(0, Var::null());
    QVERIFY(entry->IsNull());
}

// A text that is no number makes SetValue throw VxError. The message names the field, and the
// earlier value 7 stays stored as qint64.
void TestCDbTableFieldValues::setValueRefusesWhatDoesNotFit()
{
    CDbTableFieldValues list;
    list.Add(QStringLiteral("Anzahl"), CFieldType::Integer);
    list.SetValue(0, 7);
    try {
        list.SetValue(0, QStringLiteral("sieben"));
        QFAIL("a text that is no number was stored in an integer entry");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Anzahl")), qPrintable(e.message()));
    }
    QCOMPARE(list.GetValue(0), Variant(qint64(7)));
}

// Name and NAME differ only in case. SetValue and FindByName both land on the first entry, so
// entry 1 stays unset.
void TestCDbTableFieldValues::findByNameAndPosition()
{
    CDbTableFieldValues list;
    list.Add(QStringLiteral("Name"), CFieldType::Text);
    list.Add(QStringLiteral("NAME"), CFieldType::Integer);
    list.SetValue(QStringLiteral("name"), QStringLiteral("Meier"));

    QCOMPARE(list.FindByName(QStringLiteral("nAmE")), list.At(0));
    QCOMPARE(list.Find(1), list.At(1));
    // Find treats int and qint64 alike as a position. Out-of-range positions (2 and -1) and a null
    // key all give nullptr.
    QCOMPARE(list.Find(qint64(0)), list.At(0));
    QCOMPARE(list.Find(2), nullptr);
    QCOMPARE(list.Find(-1), nullptr);
    QCOMPARE(list.Find(Var::null()), nullptr);
    QCOMPARE(list.GetValue(QStringLiteral("Name")), Variant(QStringLiteral("Meier")));
    // GetValue on a missing name returns null rather than throwing.
    QVERIFY(Var::isNull(list.GetValue(QStringLiteral("Vorname"))));

    list.SetValue(QStringLiteral("Vorname"), QStringLiteral("Eva")); // nothing happens
    // SetValue on an unknown name adds no entry, so Count stays at 2.
    QCOMPARE(list.Count(), 2);
}

// AddValue infers the value type from the variant: int gives Integer, QString Text, QDate Date,
// Money Currency, and null gives Variant with IsNull set.
void TestCDbTableFieldValues::entriesFromValues()
{
    CDbTableFieldValues list;
    list.AddValue(QStringLiteral("A"), 5);
    list.AddValue(QStringLiteral("B"), QStringLiteral("x"));
    list.AddValue(QStringLiteral("C"), QDate(2020, 1, 2));
    list.AddValue(QStringLiteral("D"), money("2.5"));
    list.AddValue(QStringLiteral("E"), Var::null());
    QCOMPARE(list.At(0)->ValueType(), CValueType::Integer);
    QCOMPARE(list.At(1)->ValueType(), CValueType::Text);
    QCOMPARE(list.At(2)->ValueType(), CValueType::Date);
    QCOMPARE(list.At(3)->ValueType(), CValueType::Currency);
    QCOMPARE(list.At(4)->ValueType(), CValueType::Variant);
    QVERIFY(!list.At(0)->IsNull());
    QVERIFY(list.At(4)->IsNull());
    QCOMPARE(list.GetValue(2), Variant(QDate(2020, 1, 2)));
}

void TestCDbTableFieldValues::compare_data()
{
    QTest::addColumn<int>("typeA");
    QTest::addColumn<Variant>("a");
    QTest::addColumn<int>("typeB");
    QTest::addColumn<Variant>("b");
    QTest::addColumn<int>("expected");

    // The three results are kept as plain ints so the test can also compute the reversed answer.
    const int less = CDbTableFieldValues::Less;
    const int greater = CDbTableFieldValues::Greater;
    const int same = CDbTableFieldValues::NoDifference;
    const int text = int(CFieldType::Text);
    const int amount = int(CFieldType::Bcd);
    const int integer = int(CFieldType::Integer);
    const int date = int(CFieldType::Date);
    auto row = [](const char *name, int ta, const Variant &a, int tb, const Variant &b, int e) {
        QTest::newRow(name) << ta << a << tb << b << e;
    };

    // Null amounts compare as 0: equal to 0, below 0.01 and above -1.
    row("Null amount sorts together with 0", amount, Var::null(), amount, money("0"), same);
    row("Null amount before a positive amount", amount, Var::null(), amount, money("0.01"), less);
    row("Null amount after a negative amount", amount, Var::null(), amount, money("-1"), greater);
    row("Null text sorts together with empty text", text, Var::null(), text, QString(""), same);
    row("Null text before any other text", text, Var::null(), text, QString(" "), less);
    row("Null date sorts with the date 0", date, Var::null(), date, DateZero, same);
    row("Null date before a real date", date, Var::null(), date, QDate(1900, 1, 1), less);
    // Letters decide first and umlauts sit beside their base letter, so Äpfel still comes before
    // Bahn.
    row("umlaut beside its base letter, before the next letter", text, QString("Äpfel"), text,
        QString("Bahn"), less);
    row("umlaut after its base letter", text, QString("Apfel"), text, QString("Äpfel"), less);
    row("ä before b", text, QString("ä"), text, QString("b"), less);
    row("ß beside s, before t", text, QString("Straße"), text, QString("Strasze"), less);
    // Case only breaks ties between otherwise equal letters, with lower before upper. So meier
    // comes before Meier, yet Zahl comes after apfel.
    row("lower case before upper case", text, QString("meier"), text, QString("Meier"), less);
    row("case is no difference of letters", text, QString("Zahl"), text, QString("apfel"), greater);
    row("texts are compared case-sensitively", text, QString("Meier"), text, QString("meier"),
        greater);
    row("equal texts", text, QString("Müller"), text, QString("Müller"), same);
    row("integers by value, not as text", integer, 2, integer, 10, less);
    // Amount and integer compare exactly: 1.9999 stays below 2 and is not rounded up to it.
    row("amount against integer exactly", amount, money("1.9999"), integer, 2, less);
    row("amount against float", amount, money("2.5"), int(CFieldType::Float), 2.25, greater);
    row("dates by time", date, QDate(2005, 12, 31), date, QDate(2006, 1, 1), less);
    // A plain date counts as midnight, so it comes before 08:00 on the same day.
    row("date against time stamp of the same day", date, QDate(2006, 1, 1),
        int(CFieldType::DateTime), QDateTime(QDate(2006, 1, 1), QTime(8, 0)), less);
    row("false before true", int(CFieldType::Boolean), false, int(CFieldType::Boolean), true, less);
}

void TestCDbTableFieldValues::compare()
{
    QFETCH(int, typeA);
    QFETCH(Variant, a);
    QFETCH(int, typeB);
    QFETCH(Variant, b);
    QFETCH(int, expected);
    CDbTableFieldValues x, y;
    // Add returns the new entry, so its value can be set in the same statement.
    x.Add(QStringLiteral("K"), CFieldType(typeA))->SetValue(a);
    y.Add(QStringLiteral("K"), CFieldType(typeB))->SetValue(b);
    QCOMPARE(x.Compare(y), expected);
    // The opposite question has the opposite answer.
    const int reversed = expected == CDbTableFieldValues::NoDifference ? expected : 1 - expected;
    // The pointer overload is used here, the reference overload above; both must agree.
    QCOMPARE(y.Compare(&x), reversed);
}

void TestCDbTableFieldValues::compareOfLists()
{
    // Builds a list of Integer entries from name and value pairs; unique_ptr lets the temporaries
    // below be used inline.
    auto make = [](const QList<QPair<QString, int>> &entries) {
        auto list = std::make_unique<CDbTableFieldValues>();
        for (const auto &e : entries)
            list->Add(e.first, CFieldType::Integer)->SetValue(e.second);
        return list;
    };
    const auto ab11 = make({{"A", 1}, {"B", 1}});
    // Comparing against nullptr gives NoDifference.
    QCOMPARE(ab11->Compare(nullptr), CDbTableFieldValues::NoDifference);
    // A list of another length gives NoDifference, even though A holds 1 on one side and 0 on the
    // other.
    QCOMPARE(ab11->Compare(*make({{"A", 0}})), CDbTableFieldValues::NoDifference);
    // Same names and length: A ties at 1 and B decides, 1 against 2, so the result is Less.
    QCOMPARE(ab11->Compare(*make({{"A", 1}, {"B", 2}})), CDbTableFieldValues::Less);
    // The first difference decides.
    QCOMPARE(make({{"A", 2}, {"B", 1}})->Compare(*make({{"A", 1}, {"B", 9}})),
             CDbTableFieldValues::Greater);
    // Positions whose names differ are skipped; names are matched without regard to case.
    QCOMPARE(make({{"A", 1}, {"B", 2}})->Compare(*make({{"X", 5}, {"b", 1}})),
             CDbTableFieldValues::Greater);
    // With every position skipped, nothing is left to decide, so the result is NoDifference.
    QCOMPARE(make({{"A", 1}})->Compare(*make({{"X", 5}})), CDbTableFieldValues::NoDifference);
}

// Sorting uses prepared collation keys for speed; the order must be the one Compare gives.
void TestCDbTableFieldValues::quickSortAgreesWithCompare()
{
    // The pool mixes null and empty text, case pairs, umlauts and ß spellings, so the prepared
    // keys meet every rule that Compare tests singly.
    const QStringList pool{QString(), "",     "a",      "A",       "ä",      "Ä",      "b",
                           "Bahn",    "bahn", "Äpfel",  "Apfel",   "apfel",  "Straße", "Strasse",
                           "Zürich",  "zahl", "Müller", "Mueller", "Muller", " ",      "1"};
    // A fixed seed makes every run draw the same 1500 rows.
    QRandomGenerator rng(4711);
    CDbTableSortBuffers buffers;
    for (int i = 0; i < 1500; ++i) {
        CDbTableSortBuffer *b = buffers.Add();
        // Position records each buffer's origin; the set of positions later shows that sorting
        // dropped or duplicated nothing.
        b->Position = i;
        const QString t = pool.at(int(rng.bounded(pool.size())));
        b->Keys.Add(QStringLiteral("Name"), CFieldType::Text)
            ->SetValue(t.isNull() ? Var::null() : Variant(t));
        b->Keys.Add(QStringLiteral("Nr"), CFieldType::Integer)->SetValue(int(rng.bounded(5)));
    }
    buffers.QuickSort();
    QCOMPARE(buffers.Count(), 1500);
    QSet<int> positions;
    for (int i = 0; i < buffers.Count(); ++i) {
        positions.insert(buffers.At(i)->Position);
        // Each adjacent pair must not be Greater; equal keys may stay in any order.
        if (i > 0)
            QVERIFY2(buffers.At(i - 1)->Keys.Compare(buffers.At(i)->Keys) !=
                         CDbTableFieldValues::Greater,
                     qPrintable(QStringLiteral("out of order at %1").arg(i)));
    }
    QCOMPARE(positions.size(), 1500);

    // The German order of a few words, as a reader expects it.
    CDbTableSortBuffers words;
    // The empty text is included and must come first, ahead of every word.
    const QStringList shuffled{"Bahn", "äpfel", "Apfel", "bahn", "apfel", "Äpfel", ""};
    for (const QString &w : shuffled)
        words.Add()->Keys.Add(QStringLiteral("W"), CFieldType::Text)->SetValue(w);
    words.QuickSort();
    QStringList sorted;
    for (int i = 0; i < words.Count(); ++i)
        sorted << words.At(i)->Keys.GetValue(0).toString();
    QCOMPARE(sorted, QStringList({"", "apfel", "Apfel", "äpfel", "Äpfel", "bahn", "Bahn"}));
}

namespace {

// Nr, Name, Betrag, Daten: Null texts and amounts, umlauts, case, and bytes that must survive.
std::unique_ptr<CDbTable> sortFixture()
{
    auto table = std::make_unique<CDbTable>();
    table->AddColumn(QStringLiteral("Nr"), CFieldType::Integer);
    table->AddColumn(QStringLiteral("Name"), CFieldType::Text, 30);
    table->AddColumn(QStringLiteral("Betrag"), CFieldType::Bcd, 18, 2);
    table->AddColumn(QStringLiteral("Daten"), CFieldType::Blob);
    table->CreateDataSetFromColumns();
    // Row 3 has a Null amount, row 2 a Null name and row 5 an empty name; these are the cases the
    // sort rows trace.
    const QList<QVariantList> rows{{1, "Bahn", money("5")},
                                   {3, "Äpfel", Var::null()},
                                   {2, Var::null(), money("0")},
                                   {4, "apfel", money("-1")},
                                   {5, "", money("2")}};
    for (const QVariantList &r : rows) {
        table->Append();
        table->FieldByName(QStringLiteral("Nr")).SetValue(r[0]);
        table->FieldByName(QStringLiteral("Name")).SetValue(r[1]);
        table->FieldByName(QStringLiteral("Betrag")).SetValue(r[2]);
        table->FieldByName(QStringLiteral("Daten"))
            .SetValue(QByteArray(1, char(r[0].toInt())) + QByteArray("\0\xff", 2));
        table->Post();
    }
    return table;
}

// Walks from First to Eof, so afterwards the cursor stands past the last row.
QList<int> numbersInOrder(CDbTable &table)
{
    QList<int> numbers;
    for (table.First(); !table.Eof(); table.Next())
        numbers << table.FieldByName(QStringLiteral("Nr")).Value().toInt();
    return numbers;
}

} // namespace

void TestCDbTableFieldValues::sortStoredRows_data()
{
    QTest::addColumn<Variant>("fields");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("order");

    // The fields argument is either a single name or a list of names, taken in order.
    const Variant nameThenNr = QVariantList{"Name", "Nr"};
    QTest::newRow("ascending by number") << Variant("Nr") << false << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("descending by number") << Variant("Nr") << true << QList<int>{5, 4, 3, 2, 1};
    // Traced: Null name (row 2) and empty name (row 5) tie, so Nr puts 2 first. Then come apfel
    // (4), Äpfel (3) and Bahn (1).
    QTest::newRow("Null text with empty text, then German order")
        << nameThenNr << false << QList<int>{2, 5, 4, 3, 1};
    // The ties flip as well, so 5 now precedes 2.
    QTest::newRow("descending reverses the whole key")
        << nameThenNr << true << QList<int>{1, 3, 4, 5, 2};
    // Traced: -1 comes first (row 4). The Null amount (row 2) ties with 0 (row 3), so Nr puts 2
    // first. Then come 2 (row 5) and 5 (row 1).
    QTest::newRow("Null amount together with 0")
        << Variant(QVariantList{"Betrag", "Nr"}) << false << QList<int>{4, 2, 3, 5, 1};
}

void TestCDbTableFieldValues::sortStoredRows()
{
    QFETCH(Variant, fields);
    QFETCH(bool, descending);
    QFETCH(QList<int>, order);
    auto table = sortFixture();
    // The cursor is moved to the last row before sorting; after the sort First must still give
    // RecNo 1 and the first row of the expected order.
    table->Last();
    CDbTableSortBuffers().Sort(*table, fields, descending);
    QCOMPARE(numbersInOrder(*table), order);
    table->First();
    QCOMPARE(table->RecNo(), 1);
    QCOMPARE(table->FieldByName(QStringLiteral("Nr")).Value().toInt(), order.first());
    // Each row moved as a whole, its bytes included.
    for (table->First(); !table->Eof(); table->Next()) {
        const int nr = table->FieldByName(QStringLiteral("Nr")).Value().toInt();
        QCOMPARE(table->FieldByName(QStringLiteral("Daten")).Value().toByteArray(),
                 QByteArray(1, char(nr)) + QByteArray("\0\xff", 2));
    }
}

void TestCDbTableFieldValues::sortKeepsHiddenRowsAndFieldFlags()
{
    auto table = sortFixture();
    table->FieldByName(QStringLiteral("Name")).SetRequired(true);
    table->FieldByName(QStringLiteral("Betrag")).SetReadOnly(true);
    // With the filter on, only 5, 4 and 3 are visible during the sort. The unfiltered list then
    // shows that the hidden rows 2 and 1 were sorted as well.
    table->SetFilter(QStringLiteral("Nr > 2"));
    table->SetFiltered(true);

    CDbTableSortBuffers().Sort(*table, Variant("Nr"), true);
    QCOMPARE(numbersInOrder(*table), (QList<int>{5, 4, 3}));
    table->SetFiltered(false);
    QCOMPARE(numbersInOrder(*table), (QList<int>{5, 4, 3, 2, 1}));
    // Required and ReadOnly stay with their own fields, Name and Betrag; they do not move to other
    // fields.
    QVERIFY(table->FieldByName(QStringLiteral("Name")).Required());
    QVERIFY(!table->FieldByName(QStringLiteral("Name")).ReadOnly());
    QVERIFY(table->FieldByName(QStringLiteral("Betrag")).ReadOnly());
    QVERIFY(!table->FieldByName(QStringLiteral("Nr")).Required());

    // A record being edited is not dropped by a sort.
    table->First();
    // After the descending sort First is row 5, which becomes 9 in the edit buffer. The expected
    // 9, 4, 3, 2, 1 shows that the ascending sort left the order untouched while the record was in
    // edit.
    table->Edit();
    table->FieldByName(QStringLiteral("Nr")).SetValue(9);
    CDbTableSortBuffers().Sort(*table, Variant("Nr"), false);
    QVERIFY(table->IsEditing());
    table->Post();
    QCOMPARE(numbersInOrder(*table), (QList<int>{9, 4, 3, 2, 1}));

    // A single row is left alone.
    auto single = std::make_unique<CDbTable>();
    single->AddColumn(QStringLiteral("Nr"), CFieldType::Integer);
    single->CreateDataSetFromColumns();
    single->Append();
    single->FieldByName(QStringLiteral("Nr")).SetValue(1);
    single->Post();
    CDbTableSortBuffers().Sort(*single, Variant("Nr"), true);
    QCOMPARE(numbersInOrder(*single), QList<int>{1});
}

QTEST_GUILESS_MAIN(TestCDbTableFieldValues)
#include "tst_cdbtablefieldvalues.moc"
