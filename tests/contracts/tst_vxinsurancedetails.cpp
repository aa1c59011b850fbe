/*
 * Tests the pure helpers behind an insurance contract's additional details. SplitLabels parses a
 * semicolon list of labels, and BuildXml writes label/value pairs as a fixed-format XML text.
 * ReadValues reads values back by label. FieldElementText and SearchPattern give the text and LIKE
 * pattern that a search matches against the stored text. IsHolderView and HasOtherBeneficiary
 * decide from person ids whose view a contract is in. The round trip ties writer, reader and
 * search text together.
 */
#include "contracts/VxInsuranceDetails.h"

#include <QTest>

using namespace InsuranceDetails;

// The additional details as pure functions: label split, the stored document byte for byte,
// reading it back (CDATA, children, malformed text), the search pattern, and the holder and
// beneficiary view.
class TestVxInsuranceDetails : public QObject
{
    Q_OBJECT

private slots:
    void splitLabels_data();
    void splitLabels();
    void documentRoundTrip();
    void readValues_data();
    void readValues();
    void searchPattern_data();
    void searchPattern();
    void holderAndBeneficiary_data();
    void holderAndBeneficiary();
};

void TestVxInsuranceDetails::splitLabels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("labels");
    // Semicolons separate labels, and a quoted part may contain one. The quotes themselves are
    // dropped, so "Bank; Filiale" keeps its semicolon and space.
    QTest::newRow("three, the third quoted with ;")
        << R"(Tarifstufe;Überschuss;"Bank; Filiale")"
        << QStringList{"Tarifstufe", "Überschuss", "Bank; Filiale"};
    // Leading, doubled and trailing semicolons make empty pieces, which are left out rather than
    // returned.
    QTest::newRow("empty labels skipped") << ";A;;B;" << QStringList{"A", "B"};
    QTest::newRow("quotes dropped inside a label") << R"(a"b"c)" << QStringList{"abc"};
    // A label of only "" is empty once its quotes go, and it is dropped.
    QTest::newRow("empty quotes") << R"("";x)" << QStringList{"x"};
    QTest::newRow("empty") << "" << QStringList{};
    // An unclosed quote runs to the end of the text and takes the later semicolon with it.
    QTest::newRow("unclosed quote keeps the rest") << R"(a;"b;c)" << QStringList{"a", "b;c"};
}

void TestVxInsuranceDetails::splitLabels()
{
    QFETCH(QString, text);
    QFETCH(QStringList, labels);
    QCOMPARE(SplitLabels(text), labels);
}

// The document as stored, byte for byte: declaration, indentation, CR LF, order of the labels,
// umlauts and escaped characters; read back it gives the same values.
void TestVxInsuranceDetails::documentRoundTrip()
{
    const QList<LabelValue> rows{{QStringLiteral("Überschuss"), QStringLiteral("Größe & <Maß>")},
                                 {QStringLiteral("A\"B"), QString()},
                                 {QStringLiteral("Zahl"), QStringLiteral("42")}};
    const QString xml = BuildXml(rows);
    // Text escapes & and < but leaves >. The attribute escapes its quote, and an empty value
    // becomes a self-closing element.
    const QString expected =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<DATA>\r\n"
                       "  <FIELDS>\r\n"
                       "    <FIELD ID=\"Überschuss\">Größe &amp; &lt;Maß></FIELD>\r\n"
                       "    <FIELD ID=\"A&quot;B\"/>\r\n"
                       "    <FIELD ID=\"Zahl\">42</FIELD>\r\n"
                       "  </FIELDS>\r\n"
                       "</DATA>\r\n");
    QCOMPARE(xml, expected);
    QStringList values;
    // Values come back in the order the labels are asked. A label missing from the document,
    // "fehlt", gets an empty string in its place.
    QVERIFY(ReadValues(xml, {"Zahl", "A\"B", "Überschuss", "fehlt"}, values));
    QCOMPARE(values, (QStringList{"42", "", "Größe & <Maß>", ""}));
    QCOMPARE(BuildXml({}), QString());
    // Each element of the document is the text the search looks for.
    QVERIFY(xml.contains(FieldElementText(rows[0].first, rows[0].second)));
    QVERIFY(xml.contains(FieldElementText(rows[1].first, rows[1].second)));
}

void TestVxInsuranceDetails::readValues_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("CDATA")
        << R"(<DATA><FIELDS><FIELD ID="L"><![CDATA[a <b> & c]]></FIELD></FIELDS></DATA>)"
        << "a <b> & c" << true;
    QTest::newRow("element with children")
        << R"(<DATA><FIELDS><FIELD ID="L">x<B>y</B></FIELD></FIELDS></DATA>)"
        << "" << true;
    // The first matching FIELD in document order wins, even one outside FIELDS.
    QTest::newRow("first match depth first")
        << R"(<DATA><X><FIELD ID="L">eins</FIELD></X><FIELDS><FIELD ID="L">zwei</FIELD></FIELDS></DATA>)"
        << "eins" << true;
    QTest::newRow("no such label") << R"(<DATA><FIELDS><FIELD ID="M">m</FIELD></FIELDS></DATA>)"
                                   << "" << true;
    // Blank text counts as well formed and yields an empty value.
    QTest::newRow("blank text") << "   "
                                << "" << true;
    QTest::newRow("malformed") << R"(<DATA><FIELDS><FIELD ID="L">x</FIELDS>)"
                               << "" << false;
}

void TestVxInsuranceDetails::readValues()
{
    QFETCH(QString, xml);
    QFETCH(QString, value);
    QFETCH(bool, wellFormed);
    // The stale entry shows that ReadValues replaces the list with one value per label, even on
    // malformed input.
    QStringList values{"stale"};
    QString error;
    QCOMPARE(ReadValues(xml, {"L"}, values, &error), wellFormed);
    QCOMPARE(values, QStringList{value});
    // The error text is filled exactly when the document is not well formed.
    QCOMPARE(error.isEmpty(), wellFormed);
}

void TestVxInsuranceDetails::searchPattern_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("pattern");
    // The escaped element for the label is wrapped in %, the LIKE wildcard, at both ends.
    QTest::newRow("plain") << "rot"
                           << R"(%<FIELD ID="Farbe">rot</FIELD>%)";
    // A * at either end of the value becomes %.
    QTest::newRow("wildcards both ends") << "*ro*"
                                         << R"(%<FIELD ID="Farbe">%ro%</FIELD>%)";
    QTest::newRow("escaped as the writer") << "A & <B>"
                                           << R"(%<FIELD ID="Farbe">A &amp; &lt;B></FIELD>%)";
}

void TestVxInsuranceDetails::searchPattern()
{
    QFETCH(QString, value);
    QFETCH(QString, pattern);
    QCOMPARE(SearchPattern(QStringLiteral("Farbe"), value), pattern);
}

void TestVxInsuranceDetails::holderAndBeneficiary_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("beneficiary");
    QTest::addColumn<int>("openedFor");
    QTest::addColumn<bool>("holderView");
    QTest::addColumn<bool>("other");
    // The holder is person 1 throughout.
    QTest::newRow("holder, no beneficiary") << false << 1 << 0 << 1 << true << false;
    QTest::newRow("holder, beneficiary is holder") << false << 1 << 1 << 1 << true << false;
    QTest::newRow("holder paying for 2") << false << 2 << 2 << 1 << true << true;
    QTest::newRow("seen by beneficiary 2") << false << 1 << 2 << 2 << false << true;
    QTest::newRow("no current row") << false << 0 << 2 << 1 << false << false;
    QTest::newRow("empty table") << true << 1 << 2 << 1 << false << false;
}

void TestVxInsuranceDetails::holderAndBeneficiary()
{
    QFETCH(bool, empty);
    QFETCH(int, row);
    QFETCH(int, beneficiary);
    QFETCH(int, openedFor);
    QFETCH(bool, holderView);
    QFETCH(bool, other);
    // A holder view needs a non-empty table, a non-zero row and the table opened for holder 1.
    // Another beneficiary must be set and differ from the holder, whoever opened the table.
    QCOMPARE(IsHolderView(empty, row, 1, openedFor), holderView);
    QCOMPARE(HasOtherBeneficiary(empty, row, 1, beneficiary), other);
}

QTEST_GUILESS_MAIN(TestVxInsuranceDetails)
#include "tst_vxinsurancedetails.moc"
