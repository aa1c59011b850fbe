/*
 * Checks that ParseTemplate lists each {$name} placeholder of a template once, in the order each
 * name first appears, that GetNames returns those names as an array or a null Variant when there
 * are none, and that Expand puts in the values given with SetValue, with unset names becoming
 * empty. findAndReparse checks that FindParam matches names exactly and that a second
 * ParseTemplate drops the earlier names and their values.
 */
#include "assets/VxURLParamManager.h"

#include <QTest>

// The placeholders of price-source URL templates: found once each in order, set by exact
// name, replaced everywhere, unset ones empty.
class TestVxURLParamManager : public QObject
{
    Q_OBJECT

private slots:
    void parseAndExpand_data();
    void parseAndExpand();
    void findAndReparse();
};

void TestVxURLParamManager::parseAndExpand_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QStringList>("names");
    // "name=value" pairs set before expanding.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expanded");

    // WKN appears twice but is listed once, and both places get A0B1C2; ISIN is never set, so i=
    // stays empty.
    QTest::newRow("repeated name listed once, replaced everywhere")
        << "https://k.example/c?w={$WKN}&i={$ISIN}&w2={$WKN}" << QStringList{"WKN", "ISIN"}
        << QStringList{"WKN=A0B1C2"} << "https://k.example/c?w=A0B1C2&i=&w2=A0B1C2";
    QTest::newRow("no placeholder") << "https://k.example/plain" << QStringList{}
                                    << QStringList{"WKN=1"} << "https://k.example/plain";
    QTest::newRow("unset names empty")
        << "a{$SYM}b{$WHRG}c" << QStringList{"SYM", "WHRG"} << QStringList{} << "abc";
    // The scan stops at the {$ that has no closing brace. WKN is never listed, so the WKN=9 set
    // for it has no effect and the text stays as written.
    QTest::newRow("no closing brace ends the scan")
        << "x={$ISIN}&w={$WKN" << QStringList{"ISIN"} << QStringList{"ISIN=DE0001", "WKN=9"}
        << "x=DE0001&w={$WKN";
    // A } that comes before any {$ is plain text, as is the one after the placeholder.
    QTest::newRow("closing brace before the first placeholder")
        << "}a{$WKN}b}" << QStringList{"WKN"} << QStringList{"WKN=7"} << "}a7b}";
    QTest::newRow("exact case") << "{$WKN}/{$wkn}" << QStringList{"WKN", "wkn"}
                                << QStringList{"wkn=lower"} << "/lower";
    // WHRG is not a name of this template, so setting it changes nothing, and it does not match
    // inside IDXWHRG either.
    QTest::newRow("name setting unknown is ignored")
        << "{$IDXWHRG}" << QStringList{"IDXWHRG"} << QStringList{"WHRG=USD", "IDXWHRG=EUR"}
        << "EUR";
    QTest::newRow("any name, empty name")
        << "{$Boerse}-{$}-{$Boerse}" << QStringList{"Boerse", ""}
        << QStringList{"Boerse=XETRA", "=leer"} << "XETRA-leer-XETRA";
    // A name runs from {$ to the next }, so the second {$ becomes part of the name A{$B, and the
    // following {$B} is a placeholder of its own.
    QTest::newRow("opening inside a name")
        << "{$A{$B}|{$B}" << QStringList{"A{$B", "B"} << QStringList{"A{$B=1", "B=2"} << "1|2";
    // Values are put in after the scan, so the {$ISIN} given to WKN stays in the output as literal
    // text.
    QTest::newRow("values are not scanned again")
        << "{$WKN}/{$ISIN}" << QStringList{"WKN", "ISIN"} << QStringList{"WKN={$ISIN}", "ISIN=DE01"}
        << "{$ISIN}/DE01";
    QTest::newRow("umlauts and spaces kept")
        << "https://k.example/Kurs?n={$WKN} ä" << QStringList{"WKN"}
        << QStringList{"WKN=Müller & Co"} << "https://k.example/Kurs?n=Müller & Co ä";
}

void TestVxURLParamManager::parseAndExpand()
{
    QFETCH(QString, templateText);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    QFETCH(QString, expanded);

    VxURLParamManager params;
    params.ParseTemplate(templateText);
    QStringList found;
    // Count and At(i) give the parsed placeholders in order.
    for (int i = 0; i < params.Count(); ++i)
        found << params.At(i).Name;
    QCOMPARE(found, names);

    const Variant list = params.GetNames();
    if (names.isEmpty()) {
        QVERIFY(Var::isNull(list));
    } else {
        QVERIFY(Var::isArray(list));
        QCOMPARE(list.toStringList(), names);
    }

    // Each pair is split at its first '=': "=leer" sets the empty name, and "A{$B=1" sets the name
    // A{$B.
    for (const QString &pair : values) {
        const qsizetype eq = pair.indexOf(u'=');
        params.SetValue(pair.left(eq), pair.mid(eq + 1));
    }
    // Expand is handed the template text again.
    QCOMPARE(params.Expand(templateText), expanded);
}

void TestVxURLParamManager::findAndReparse()
{
    VxURLParamManager params;
    // Before any parse there are no names, so FindParam returns null.
    QVERIFY(!params.FindParam("WKN"));
    params.ParseTemplate("{$WKN}{$ISIN}");
    params.SetValue("ISIN", "DE01");
    QVERIFY(params.FindParam("WKN"));
    QVERIFY(!params.FindParam("Wkn"));
    QCOMPARE(params.FindParam("ISIN")->Value, QStringLiteral("DE01"));
    // Parsing again replaces the list and forgets the values.
    params.ParseTemplate("{$ISIN}");
    QCOMPARE(params.Count(), 1);
    QVERIFY(params.FindParam("ISIN")->Value.isEmpty());
    QVERIFY(!params.FindParam("WKN"));
    // After an empty template no name is known, so Expand leaves {$ISIN} unchanged; only parsed
    // names are replaced.
    params.ParseTemplate(QString());
    QCOMPARE(params.Count(), 0);
    QCOMPARE(params.Expand("{$ISIN}"), QStringLiteral("{$ISIN}"));
}

QTEST_GUILESS_MAIN(TestVxURLParamManager)
#include "tst_vxurlparammanager.moc"
