// Column definitions and the data packet built from them: the exact packet text, the type
// words, repeated names, and that a client data set creates the columns from the packet.

#include "CClientDataSet.h"
#include "table/CDbTableColumns.h"

#include <QTest>

namespace {

struct Col
{
    QString name;
    CFieldType type;
    int size = 0;
    int decimals = 0;
};
using Cols = QList<Col>;

// Wraps a FIELDS fragment in the fixed packet envelope. A CRLF follows the XML declaration and
// another ends the text. The expected strings are compared character for character, so any change
// to this envelope changes every row of buildPacket and rebuildReplacesFields.
QString packet(const QString &fields)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA>") +
           fields + QStringLiteral("<PARAMS/></METADATA><ROWDATA/></DATAPACKET>\r\n");
}

// Adds the columns in list order and passes repeated names through unchanged, so the tests see how
// Add itself handles them.
void fill(CDbTableColumns &columns, const Cols &cols)
{
    for (const Col &c : cols)
        columns.Add(c.name, c.type, c.size, c.decimals);
}

} // namespace

// QTest::addColumn<Cols> and QFETCH can carry the column list only once it is a registered
// metatype; the macro stands at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Cols)

class TestCDbTableColumns : public QObject
{
    Q_OBJECT
private slots:
    void buildPacket_data();
    void buildPacket();
    void typeWords_data();
    void typeWords();
    void rebuildReplacesFields();
    void packetCreatesDataSet();
    void findByExactName();
};

void TestCDbTableColumns::buildPacket_data()
{
    QTest::addColumn<Cols>("columns");
    QTest::addColumn<QString>("expected");

    // Traced: Text with size 50 gives String and WIDTH 50. Bcd 18,2 gives fixed with WIDTH 18 and
    // DECIMALS 2. Date keeps the default 0 and 0, so neither attribute is written.
    QTest::newRow("text, fixed and date: WIDTH and DECIMALS only where above 0")
        << Cols{{"Name", CFieldType::Text, 50},
                {"Betrag", CFieldType::Bcd, 18, 2},
                {"Datum", CFieldType::Date}}
        << packet(QStringLiteral(
               "<FIELDS><FIELD attrname=\"Name\" fieldtype=\"String\" WIDTH=\"50\"/>"
               "<FIELD attrname=\"Betrag\" fieldtype=\"fixed\" WIDTH=\"18\" DECIMALS=\"2\"/>"
               "<FIELD attrname=\"Datum\" fieldtype=\"Date\"/></FIELDS>"));
    QTest::newRow("memo is bin.hex with SUBTYPE Text")
        << Cols{{"Notiz", CFieldType::Memo}}
        << packet(QStringLiteral("<FIELDS><FIELD attrname=\"Notiz\" fieldtype=\"bin.hex\" "
                                 "SUBTYPE=\"Text\"/></FIELDS>"));
    QTest::newRow("blob is bin.hex with SUBTYPE Binary")
        << Cols{{"Daten", CFieldType::Blob, 0}}
        << packet(QStringLiteral("<FIELDS><FIELD attrname=\"Daten\" fieldtype=\"bin.hex\" "
                                 "SUBTYPE=\"Binary\"/></FIELDS>"));
    // The cast to 99 builds a value that names no enumerator; like the explicit Unknown it is
    // written as Unknown, and X keeps its WIDTH because its size 4 is above 0.
    QTest::newRow("type outside the list is Unknown")
        << Cols{{"X", CFieldType::Unknown, 4}, {"Y", static_cast<CFieldType>(99)}}
        << packet(QStringLiteral("<FIELDS><FIELD attrname=\"X\" fieldtype=\"Unknown\" "
                                 "WIDTH=\"4\"/><FIELD attrname=\"Y\" fieldtype=\"Unknown\"/>"
                                 "</FIELDS>"));
    // The second "A" overwrites the first FIELD's attributes; WIDTH of the first stays and
    // the new SUBTYPE comes after it.
    QTest::newRow("repeated name reuses the first FIELD")
        << Cols{{"A", CFieldType::Text, 50}, {"B", CFieldType::Integer}, {"A", CFieldType::Memo}}
        << packet(QStringLiteral("<FIELDS><FIELD attrname=\"A\" fieldtype=\"bin.hex\" "
                                 "WIDTH=\"50\" SUBTYPE=\"Text\"/>"
                                 "<FIELD attrname=\"B\" fieldtype=\"i4\"/></FIELDS>"));
    // An empty list still yields the full envelope, with a self-closing FIELDS element.
    QTest::newRow("no columns") << Cols{} << packet(QStringLiteral("<FIELDS/>"));
    // All four characters &, <, " and > are escaped inside the attribute value.
    QTest::newRow("name with XML characters is escaped")
        << Cols{{"A&B<\"C\">", CFieldType::Integer}}
        << packet(QStringLiteral("<FIELDS><FIELD attrname=\"A&amp;B&lt;&quot;C&quot;&gt;\" "
                                 "fieldtype=\"i4\"/></FIELDS>"));
}

void TestCDbTableColumns::buildPacket()
{
    QFETCH(Cols, columns);
    QFETCH(QString, expected);
    CDbTableColumns list;
    fill(list, columns);
    CDbTableColumnsXML xml;
    QString text;
    // The out-parameter overload is checked first; the loop below checks the overload that returns
    // the text.
    xml.BuildPacket(list, text);
    QCOMPARE(text, expected);
    // The text is the same on every run (the document model keeps attributes unordered).
    for (int i = 0; i < 5; ++i)
        QCOMPARE(CDbTableColumnsXML().BuildPacket(list), expected);
}

void TestCDbTableColumns::typeWords_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("subType");
    // A null QString is the expected sub-type for every row except blob and memo.
    const QString none;
    QTest::newRow("1 text") << 1 << "String" << none;
    QTest::newRow("2 small integer") << 2 << "i2" << none;
    QTest::newRow("3 integer") << 3 << "i4" << none;
    QTest::newRow("5 boolean") << 5 << "boolean" << none;
    QTest::newRow("6 floating point") << 6 << "r8" << none;
    QTest::newRow("7 currency") << 7 << "Float" << none;
    QTest::newRow("8 fixed-point decimal") << 8 << "fixed" << none;
    QTest::newRow("9 date") << 9 << "Date" << none;
    QTest::newRow("10 time") << 10 << "time" << none;
    QTest::newRow("11 date and time") << 11 << "DateTime" << none;
    QTest::newRow("15 blob") << 15 << "bin.hex"
                             << "Binary";
    QTest::newRow("16 memo") << 16 << "bin.hex"
                             << "Text";
    QTest::newRow("36 time stamp") << 36 << "SQLdateTime" << none;
    QTest::newRow("37 formatted fixed-point decimal") << 37 << "fixedFMT" << none;
    QTest::newRow("0 unknown") << 0 << "Unknown" << none;
    // Code 12 lies between known codes and must fall back to Unknown, just as 0 does.
    QTest::newRow("12 not a field type") << 12 << "Unknown" << none;
}

void TestCDbTableColumns::typeWords()
{
    QFETCH(int, code);
    QFETCH(QString, word);
    QFETCH(QString, subType);
    // The data column is a plain int so rows can hold codes with no enumerator, such as 12.
    const auto type = static_cast<CFieldType>(code);
    QCOMPARE(CDbTableColumnsXML::FieldTypeWord(type), word);
    QCOMPARE(CDbTableColumnsXML::SubTypeWord(type), subType);
}

void TestCDbTableColumns::rebuildReplacesFields()
{
    // The same builder is used twice. The second packet must hold only Neu, so nothing from the
    // first build (Alt, Weg, WIDTH 10) may remain in it.
    CDbTableColumnsXML xml;
    CDbTableColumns first;
    fill(first, {{"Alt", CFieldType::Text, 10}, {"Weg", CFieldType::Integer}});
    xml.BuildPacket(first);
    CDbTableColumns second;
    fill(second, {{"Neu", CFieldType::Boolean}});
    QCOMPARE(
        xml.BuildPacket(second),
        packet(QStringLiteral("<FIELDS><FIELD attrname=\"Neu\" fieldtype=\"boolean\"/></FIELDS>")));
}

// Every type of the list, and the ones the data set holds beyond it, come back as the same
// field type with size and scale.
void TestCDbTableColumns::packetCreatesDataSet()
{
    // The name A&B is escaped in the packet and must come back unescaped as the field name.
    const Cols cols{{"Txt", CFieldType::Text, 40},       {"Klein", CFieldType::SmallInt},
                    {"Ganz", CFieldType::Integer},       {"JaNein", CFieldType::Boolean},
                    {"Gleit", CFieldType::Float},        {"Waehrung", CFieldType::Currency},
                    {"Betrag", CFieldType::Bcd, 18, 2},  {"Datum", CFieldType::Date},
                    {"Zeit", CFieldType::Time},          {"DatumZeit", CFieldType::DateTime},
                    {"Daten", CFieldType::Blob},         {"Notiz", CFieldType::Memo},
                    {"Stempel", CFieldType::TimeStamp},  {"BetragFmt", CFieldType::FmtBcd, 19, 4},
                    {"Breit", CFieldType::WideText, 30}, {"Gross", CFieldType::LargeInt},
                    {"A&B", CFieldType::Integer}};
    CDbTableColumns list;
    fill(list, cols);
    CClientDataSet dataSet;
    // The packet goes straight from the builder into the data set; the only link between the two
    // classes is this text.
    dataSet.CreateDataSetFromPacket(CDbTableColumnsXML().BuildPacket(list));
    QVERIFY(dataSet.Active());
    QVERIFY(dataSet.IsEmpty());
    QCOMPARE(dataSet.FieldCount(), int(cols.size()));
    for (int i = 0; i < cols.size(); ++i) {
        const CField *field = dataSet.Field(i);
        QCOMPARE(field->FieldName(), cols[i].name);
        // Comparing type names rather than raw enum values makes a mismatch print readable names.
        QCOMPARE(FieldTypes::name(field->DataType()), FieldTypes::name(cols[i].type));
        QCOMPARE(field->Size(), cols[i].size);
        QCOMPARE(field->Scale(), cols[i].decimals);
    }
    // The table takes rows.
    dataSet.Append();
    // A comma-decimal text goes into the Bcd 18,2 field; Post must accept it for RecordCount to
    // reach 1.
    dataSet.FieldByName(QStringLiteral("Betrag")).SetValue(QStringLiteral("12,34"));
    dataSet.Post();
    QCOMPARE(dataSet.RecordCount(), 1);
}

// Lookup is case-sensitive and returns the first of repeated names: Name sits at 0, name at 1, and
// NAME matches nothing.
void TestCDbTableColumns::findByExactName()
{
    CDbTableColumns list;
    fill(list, {{"Name", CFieldType::Text, 10},
                {"name", CFieldType::Integer},
                {"Name", CFieldType::Date}});
    QCOMPARE(list.IndexOf(QStringLiteral("Name")), 0);
    QCOMPARE(list.IndexOf(QStringLiteral("name")), 1);
    QCOMPARE(list.IndexOf(QStringLiteral("NAME")), -1);
    QVERIFY(CDbTableColumns::Contains(&list, QStringLiteral("name")));
    // The static Contains answers false for a null list instead of dereferencing it.
    QVERIFY(!CDbTableColumns::Contains(nullptr, QStringLiteral("name")));

    // Remove drops only the first Name. The remaining Name is the Date column, which Find now
    // returns, and the count falls from 3 to 2.
    QVERIFY(list.Remove(QStringLiteral("Name")));
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Find(QStringLiteral("Name"))->FieldType, CFieldType::Date);
    // Removing a name that is not in the list returns false.
    QVERIFY(!list.Remove(QStringLiteral("Fehlt")));
}

QTEST_GUILESS_MAIN(TestCDbTableColumns)
#include "tst_cdbtablecolumns.moc"
