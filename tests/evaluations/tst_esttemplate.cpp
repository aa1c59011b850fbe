/*
 * Checks EStTemplate's parsers for two documents: the positions document, a Veranlagung element
 * with household Pos numbers and per-Person lists, and the structure document, Pos entries with
 * PosId and Op. It also checks the writers and the cache. Data-driven rows feed positions and
 * errors, while structure and the round trip are single cases. Bad numbers or malformed XML are
 * expected to throw VxError, with a message that quotes the offending text for a bad number. Blank
 * input or a missing root element yields present false without throwing.
 */
#include "VxErrorText.h"
#include "evaluations/EStTemplate.h"

#include <QTest>

// The two XML documents of an assessment template: what is read from them, what is ignored,
// and how malformed ones fail.
class TestEStTemplate : public QObject
{
    Q_OBJECT

private slots:
    void positions_data();
    void positions();
    void structure();
    void errors_data();
    void errors();
    void writtenDocumentsReadBack();
};

void TestEStTemplate::positions_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QList<int>>("household");
    QTest::addColumn<QList<QList<int>>>("persons");

    // Whitespace around a number is trimmed, so " 4 " gives 4. The Pos after Person still joins
    // the household list, so the result is {33, 4, 12} with one person list {4, 1}.
    QTest::newRow("household and person lists in document order")
        << "<Veranlagung><Pos>33</Pos><Pos> 4 </Pos><Person><Pos>4</Pos><Pos>1</Pos></Person>"
           "<Pos>12</Pos></Veranlagung>"
        << true << QList<int>{33, 4, 12} << QList<QList<int>>{{4, 1}};
    QTest::newRow("other elements and attributes are ignored")
        << "<?xml version=\"1.0\"?><Vorlage><Hinweis>x</Hinweis><Veranlagung a=\"1\"><Pos>5</Pos>"
           "<Bemerkung>7</Bemerkung><Person><Pos>9</Pos><Name>x</Name></Person></Veranlagung>"
           "</Vorlage>"
        << true << QList<int>{5} << QList<QList<int>>{{9}};
    // The second Veranlagung, with Pos 2, is dropped entirely, so household is {1}.
    QTest::newRow("the first Veranlagung element counts")
        << "<a><Veranlagung><Pos>1</Pos></Veranlagung><Veranlagung><Pos>2</Pos></Veranlagung></a>"
        << true << QList<int>{1} << QList<QList<int>>{};
    // Blank or null text is not an error: present is false and both lists stay empty.
    QTest::newRow("empty text") << "  \r\n " << false << QList<int>{} << QList<QList<int>>{};
    QTest::newRow("null text") << QString() << false << QList<int>{} << QList<QList<int>>{};
    QTest::newRow("no Veranlagung element")
        << "<Structure><Pos>1</Pos></Structure>" << false << QList<int>{} << QList<QList<int>>{};
    // present reports that the element was found, not that it had Pos children.
    QTest::newRow("empty root") << "<Veranlagung/>" << true << QList<int>{} << QList<QList<int>>{};
}

void TestEStTemplate::positions()
{
    QFETCH(QString, xml);
    QFETCH(bool, present);
    QFETCH(QList<int>, household);
    QFETCH(QList<QList<int>>, persons);
    const EStTemplatePositions parsed = EStTemplate::ParsePositions(xml);
    QCOMPARE(parsed.present, present);
    QCOMPARE(parsed.household, household);
    QCOMPARE(parsed.personLists, persons);
}

void TestEStTemplate::structure()
{
    const EStStructureDoc doc = EStTemplate::ParseStructure(
        "<Structure><Pos><PosId>31</PosId></Pos><Pos><Op>=</Op><PosId>32</PosId></Pos>"
        "<Pos><Op/></Pos><Fremd><PosId>9</PosId></Fremd>"
        "<Person><Pos><PosId>4</PosId><Op>+</Op></Pos><Pos><PosId>23</PosId><Op>-</Op></Pos>"
        "</Person></Structure>");
    QVERIFY(doc.present);
    QCOMPARE(doc.household.size(), 2); // a Pos without PosId and other elements are skipped
    QCOMPARE(doc.household[0].posId, 31);
    // Caption puts a non-empty Op and a space before the given text, so "=" with "Gesamtbetrag"
    // gives "= Gesamtbetrag". Without an Op the text is unchanged.
    QCOMPARE(doc.household[0].Caption("Summe der Einkünfte"), QString("Summe der Einkünfte"));
    QCOMPARE(doc.household[1].Caption("Gesamtbetrag"), QString("= Gesamtbetrag"));
    QCOMPARE(doc.person.size(), 2);
    QCOMPARE(doc.person[1].posId, 23);
    QCOMPARE(doc.person[1].Caption("Werbungskosten"), QString("- Werbungskosten"));

    QVERIFY(!EStTemplate::ParseStructure("  ").present);
    // A Veranlagung document is not a structure document, so present is false here.
    QVERIFY(!EStTemplate::ParseStructure("<Veranlagung><Pos>1</Pos></Veranlagung>").present);
}

void TestEStTemplate::errors_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("structure");
    QTest::addColumn<QString>("message");
    QTest::newRow("Pos that is no integer")
        << "<Veranlagung><Pos>4</Pos><Pos>4a</Pos></Veranlagung>" << false
        << "'4a' ist kein gültiger Integerwert.";
    QTest::newRow("empty person Pos") << "<Veranlagung><Person><Pos/></Person></Veranlagung>"
                                      << false << "'' ist kein gültiger Integerwert.";
    // Parsing is strict: "4.0" is rejected rather than truncated, and the message quotes the raw
    // text.
    QTest::newRow("decimal Pos") << "<Veranlagung><Pos>4.0</Pos></Veranlagung>" << false
                                 << "'4.0' ist kein gültiger Integerwert.";
    QTest::newRow("PosId that is no integer")
        << "<Structure><Pos><PosId>x</PosId></Pos></Structure>" << true
        << "'x' ist kein gültiger Integerwert.";
    // An empty expected message means only that some non-empty message must come with the error.
    QTest::newRow("malformed XML") << "<Veranlagung><Pos>4</Veranlagung>" << false << QString();
}

void TestEStTemplate::errors()
{
    QFETCH(QString, xml);
    QFETCH(bool, structure);
    QFETCH(QString, message);
    try {
        if (structure)
            EStTemplate::ParseStructure(xml);
        else
            EStTemplate::ParsePositions(xml);
        // QFAIL returns from the test instead of throwing, so the catch below does not swallow it.
        QFAIL("no error");
    } catch (const VxError &error) {
        if (!message.isEmpty())
            QCOMPARE(error.message(), message);
        else
            QVERIFY(!error.message().isEmpty());
    }
}

void TestEStTemplate::writtenDocumentsReadBack()
{
    const QString positions = EStTemplate::WritePositions({31, 4}, {4, 23});
    const EStTemplatePositions parsed = EStTemplate::ParsePositions(positions);
    QCOMPARE(parsed.household, QList<int>({31, 4}));
    QCOMPARE(parsed.personLists, QList<QList<int>>({{4, 23}}));

    // Each pair is a PosId and an Op. An empty Op is written so that it reads back empty.
    const QString text = EStTemplate::WriteStructure({{31, {}}, {32, "="}}, {{4, "+"}});
    const EStStructureDoc doc = EStTemplate::ParseStructure(text);
    QCOMPARE(doc.household.size(), 2);
    QCOMPARE(doc.household[1].op, QString("="));
    QVERIFY(doc.household[0].op.isEmpty());
    QCOMPARE(doc.person.size(), 1);
    QCOMPARE(doc.person[0].op, QString("+"));
    // Parsed once per text: the same object comes back.
    QCOMPARE(EStTemplate::CachedStructure(text).get(), EStTemplate::CachedStructure(text).get());
}

QTEST_GUILESS_MAIN(TestEStTemplate)

#include "tst_esttemplate.moc"
