/*
 * Exercises the query model held by VxXMLAbfrageMgr: attribute and condition lists loaded from and
 * saved to a QUERY XML document, and a selectable lookup list loaded from a SELECTABLES document.
 * Most checks flatten the model into one comparable string with describe, so an expected load
 * result reads like A5:b[]. Each test uses fresh managers, but loadCases first loads a prior model
 * to show that each LoadXml replaces it. The tests cover the document round trip, automatic
 * numbering, value lookups, summary flags, condition display text and the alias name rule with its
 * error message.
 */
#include "VxError.h"
#include "queries/VxObjAbfrage.h"
#include "queries/VxQueryNames.h"
#include "queries/VxXMLAbfrageMgr.h"

#include <QDomDocument>
#include <QTest>

// The query model and its QUERY document: loading, saving, numbering, the value lookups and
// the check of attribute names.
class TestQueryDefinition : public QObject
{
    Q_OBJECT

private slots:
    void loadCases_data();
    void loadCases();
    void emptyModelSavesBothLists();
    void roundTripKeepsEveryValue();
    void nonNumericElementFails_data();
    void nonNumericElementFails();
    void lookupsAndSummary();
    void displayTextAndCopy();
    void aliasNames_data();
    void aliasNames();
};

namespace {

// "number:name" of each attribute, "number:group/kind=value" of its items, and
// "number:type/kind=value" of each condition, all in list order.
QString describe(const VxXMLAbfrageMgr &model)
{
    QStringList parts;
    // Attributes and items appear in list order, not sorted by number, so a test can see that
    // loading and saving keep the document's order.
    for (const auto &attribute : model.Attributes().Items()) {
        QStringList items;
        // A Null item value prints as <null>, which keeps it apart from an empty text.
        for (const auto &item : attribute->Items())
            items << QStringLiteral("%1:%2/%3=%4")
                         .arg(item->Number)
                         .arg(item->Group)
                         .arg(item->Kind)
                         .arg(Var::isNull(item->Value) ? QStringLiteral("<null>")
                                                       : item->Value.toString());
        // The A and C prefixes keep the two lists apart in the joined string, e.g. A1:x[1:1/0=Col]
        // C3:0/0=2.
        parts << QStringLiteral("A%1:%2[%3]")
                     .arg(attribute->Number)
                     .arg(attribute->Name, items.join(u' '));
    }
    for (const auto &condition : model.Conditions().Items())
        parts << QStringLiteral("C%1:%2/%3=%4")
                     .arg(condition->Number)
                     .arg(condition->ItemType)
                     .arg(condition->Kind)
                     .arg(condition->Value);
    return parts.join(u' ');
}

// Puts the Latin-1 XML declaration in front of a body, the same declaration
// emptyModelSavesBothLists expects in saved text.
QString query(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + body;
}

} // namespace

void TestQueryDefinition::loadCases_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("model");

    // With the prior model loaded first, these two rows check that empty text and a document
    // without QUERY both leave an empty model instead of throwing.
    QTest::newRow("empty text") << QString() << QString();
    QTest::newRow("no QUERY element") << query("<OTHER><ATTRIBUTES/></OTHER>") << QString();
    // An attribute without ID is numbered one above the attribute before it: a gets 1, b keeps 5,
    // c gets 6 and d gets 7.
    QTest::newRow("attributes without ID are numbered on")
        << query("<QUERY><ATTRIBUTES><ATTRIBUTE><NAME>a</NAME></ATTRIBUTE>"
                 "<ATTRIBUTE><ID>5</ID><NAME>b</NAME></ATTRIBUTE>"
                 "<ATTRIBUTE><NAME>c</NAME></ATTRIBUTE><ATTRIBUTE><NAME>d</NAME></ATTRIBUTE>"
                 "</ATTRIBUTES></QUERY>")
        << "A1:a[] A5:b[] A6:c[] A7:d[]";
    // Items are numbered the same way within their attribute (1, then 4, then 5). TYPE becomes the
    // kind and ITEMGRP the group, and the empty VALUE reads as empty text, so no <null> appears.
    QTest::newRow("items without ID, empty VALUE is an empty text")
        << query("<QUERY><ATTRIBUTES><ATTRIBUTE><ID>1</ID><NAME>x</NAME><ITEMS>"
                 "<ITEM><ITEMGRP>1</ITEMGRP><TYPE>0</TYPE><VALUE>Col</VALUE></ITEM>"
                 "<ITEM><ID>4</ID><ITEMGRP>2</ITEMGRP><TYPE>1</TYPE><VALUE>+</VALUE></ITEM>"
                 "<ITEM><ITEMGRP>4</ITEMGRP><TYPE>6</TYPE><VALUE/></ITEM>"
                 "</ITEMS></ATTRIBUTE></ATTRIBUTES></QUERY>")
        << "A1:x[1:1/0=Col 4:2/1=+ 5:4/6=]";
    QTest::newRow("elements of other names are ignored at every level")
        << query("<QUERY><X/><ATTRIBUTES><Y/><ATTRIBUTE><ID>2</ID><Z>1</Z><NAME>n</NAME>"
                 "<ITEMS><W/><ITEM><ID>1</ID><V>9</V><ITEMGRP>1</ITEMGRP><TYPE>0</TYPE>"
                 "<VALUE>C</VALUE></ITEM></ITEMS></ATTRIBUTE></ATTRIBUTES>"
                 "<CONDITIONS><U/><CONDITION><ID>3</ID><ITEMTYPE>0</ITEMTYPE><TYPE>0</TYPE>"
                 "<VALUE>2</VALUE><T>7</T></CONDITION></CONDITIONS></QUERY>")
        << "A2:n[1:1/0=C] C3:0/0=2";
    // QUERY is found at any depth, not only as the root element.
    QTest::newRow("nested QUERY is found")
        << query("<ROOT><INNER><QUERY><ATTRIBUTES><ATTRIBUTE><NAME>q</NAME></ATTRIBUTE>"
                 "</ATTRIBUTES></QUERY></INNER></ROOT>")
        << "A1:q[]";
    // The second ATTRIBUTES list discards the first and numbering restarts, so new gets 1.
    QTest::newRow("a later list replaces an earlier one")
        << query("<QUERY><ATTRIBUTES><ATTRIBUTE><NAME>old</NAME></ATTRIBUTE></ATTRIBUTES>"
                 "<ATTRIBUTES><ATTRIBUTE><NAME>new</NAME></ATTRIBUTE></ATTRIBUTES></QUERY>")
        << "A1:new[]";
    // An empty ID is numbered like a missing one and an empty VALUE leaves 0, unlike the empty
    // SORTNR that nonNumericElementFails expects to throw.
    QTest::newRow("empty condition elements keep their defaults")
        << query("<QUERY><CONDITIONS><CONDITION><ID/><ITEMTYPE>1</ITEMTYPE><TYPE>1</TYPE>"
                 "<VALUE/></CONDITION><CONDITION><ITEMTYPE>2</ITEMTYPE><TYPE>3</TYPE>"
                 "<VALUE>3</VALUE></CONDITION></CONDITIONS></QUERY>")
        << "C1:1/1=0 C2:2/3=3";
}

void TestQueryDefinition::loadCases()
{
    QFETCH(QString, xml);
    QFETCH(QString, model);
    VxXMLAbfrageMgr manager;
    // Whatever stood in the model before goes.
    manager.LoadXml(query("<QUERY><ATTRIBUTES><ATTRIBUTE><NAME>prior</NAME></ATTRIBUTE>"
                          "</ATTRIBUTES></QUERY>"));
    // No row expects prior to remain, so every row also proves that LoadXml clears the lists
    // before reading.
    manager.LoadXml(xml);
    QCOMPARE(describe(manager), model);
    // The editing tables show the lists.
    QCOMPARE(manager.Attributes().Table()->RecordCount(), manager.Attributes().Count());
    QCOMPARE(manager.Conditions().Table()->RecordCount(), manager.Conditions().Count());
}

void TestQueryDefinition::emptyModelSavesBothLists()
{
    VxXMLAbfrageMgr manager;
    const QString xml = manager.GetXml();
    QVERIFY2(xml.contains(QStringLiteral("encoding=\"ISO-8859-1\"")), qPrintable(xml));
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("QUERY"));
    // Exactly two children, ATTRIBUTES then CONDITIONS, both childless: an empty list is still
    // written as an empty element.
    QCOMPARE(root.childNodes().count(), 2);
    QCOMPARE(root.firstChildElement().tagName(), QStringLiteral("ATTRIBUTES"));
    QCOMPARE(root.lastChildElement().tagName(), QStringLiteral("CONDITIONS"));
    QVERIFY(!root.firstChildElement().hasChildNodes());
    QVERIFY(!root.lastChildElement().hasChildNodes());
}

void TestQueryDefinition::roundTripKeepsEveryValue()
{
    VxXMLAbfrageMgr manager;
    // Attributes are appended out of number order (3, then 1), so the reload can show that list
    // order is kept.
    VxXMLAbfrageAttr *first = manager.Attributes().Append();
    first->Number = 3;
    // The name and description hold characters outside Latin-1 although the saved text declares
    // ISO-8859-1; the reload expects them back unchanged.
    first->Name = QStringLiteral("Größe_Δ名");
    first->Description = QStringLiteral("Kürzel € ✓");
    first->OnlyForSearch = 1;
    first->SortNumber = 2;
    first->Summary = 1;
    // The braces fill Number, Kind, Group and Value in that order: {1, 0, 1, ...} describes as
    // 1:1/0 and {2, 6, 4, Null} as 2:4/6.
    VxXMLAbfrageAttrDef *column = first->AppendItem();
    *column = {1, 0, 1, QStringLiteral("VxPersName")};
    VxXMLAbfrageAttrDef *literal = first->AppendItem();
    *literal = {2, 6, 4, Var::null()};
    VxXMLAbfrageAttr *second = manager.Attributes().Append();
    second->Number = 1;
    second->Name = QStringLiteral("b");
    VxXMLAbfrageCond *condition = manager.Conditions().Append();
    condition->Number = 4;
    condition->ItemType = 0;
    condition->Kind = 0;
    condition->Value = 3;
    condition->Select = 1;

    const QString xml = manager.GetXml();
    // The element order of the format.
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    QStringList order;
    // Walks the child elements of the first saved ATTRIBUTE to check their fixed order.
    for (QDomElement e = document.documentElement()
                             .firstChildElement(QStringLiteral("ATTRIBUTES"))
                             .firstChildElement()
                             .firstChildElement();
         !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    QCOMPARE(order.join(u','), QStringLiteral("ID,NAME,BESCHREIBUNG,NURSUCHE,SORTNR,SUMMIEREN,"
                                              "ITEMS"));
    // The Null item value is saved as an empty VALUE element.
    QVERIFY2(xml.contains(QStringLiteral("<VALUE/>")), qPrintable(xml));

    VxXMLAbfrageMgr loaded;
    loaded.LoadXml(xml);
    QCOMPARE(describe(loaded), QStringLiteral("A3:Größe_Δ名[1:1/0=VxPersName 2:4/6=] A1:b[] "
                                              "C4:0/0=3"));
    const VxXMLAbfrageAttr *back = loaded.Attributes().FindByNumber(3);
    // describe leaves out the description and the search, sort and sum flags, so these are
    // compared one by one.
    QCOMPARE(back->Description, first->Description);
    QCOMPARE(back->OnlyForSearch, 1);
    QCOMPARE(back->SortNumber, 2);
    QCOMPARE(back->Summary, 1);
    // A Null value is written as an empty element and reads back as an empty text.
    QVERIFY(!Var::isNull(back->Items()[1]->Value));
    QCOMPARE(back->Items()[1]->Value.toString(), QString());
    QCOMPARE(loaded.Conditions().At(0)->Select, 1);
    // Saved again, the text is the same.
    QCOMPARE(loaded.GetXml(), xml);
}

void TestQueryDefinition::nonNumericElementFails_data()
{
    QTest::addColumn<QString>("xml");
    // Each row puts a non-integer text, or none, in a numeric element; even 1.5 fails, so only
    // whole numbers are accepted.
    QTest::newRow("attribute ID") << query(
        "<QUERY><ATTRIBUTES><ATTRIBUTE><ID>x1</ID></ATTRIBUTE></ATTRIBUTES></QUERY>");
    QTest::newRow("empty SORTNR") << query(
        "<QUERY><ATTRIBUTES><ATTRIBUTE><SORTNR/></ATTRIBUTE></ATTRIBUTES></QUERY>");
    QTest::newRow("item ID") << query("<QUERY><ATTRIBUTES><ATTRIBUTE><ITEMS><ITEM><ID>1.5</ID>"
                                      "</ITEM></ITEMS></ATTRIBUTE></ATTRIBUTES></QUERY>");
    QTest::newRow("condition VALUE")
        << query("<QUERY><CONDITIONS><CONDITION><VALUE>abc</VALUE></CONDITION></CONDITIONS>"
                 "</QUERY>");
    // Badly nested XML also throws VxError rather than leaving an empty model.
    QTest::newRow("malformed") << QStringLiteral("<QUERY><ATTRIBUTES></QUERY>");
}

void TestQueryDefinition::nonNumericElementFails()
{
    QFETCH(QString, xml);
    VxXMLAbfrageMgr manager;
    QVERIFY_THROWS_EXCEPTION(VxError, manager.LoadXml(xml));
}

void TestQueryDefinition::lookupsAndSummary()
{
    VxXMLAbfrageMgr manager;
    // The unknown EXTRA element is skipped, and both entries are kept although they share an
    // ATTRNAME, giving a count of 2.
    manager.LoadSelectables(QStringLiteral(
        "<SELECTABLES><SELECTABLE><ATTRNAME>VxPersAnrede</ATTRNAME><DESTOBJ>VxAnrede</DESTOBJ>"
        "<DESTFIELDID>VxAnredeId</DESTFIELDID><DESTFIELDDESC>VxAnredeBez;VxAnredeKurz"
        "</DESTFIELDDESC><EXTRA/></SELECTABLE><SELECTABLE><ATTRNAME>VxPersAnrede</ATTRNAME>"
        "<DESTOBJ>Second</DESTOBJ></SELECTABLE></SELECTABLES>"));
    QCOMPARE(manager.Selectables().Count(), 2);
    const VxXMLAbfrageSelectable *found = nullptr;
    // When two entries share the name, the first is returned, which is why DestObject is VxAnrede
    // and not Second.
    QVERIFY(manager.Selectables().FindByAttrName(QStringLiteral("VxPersAnrede"), found));
    QCOMPARE(found->DestObject, QStringLiteral("VxAnrede"));
    QCOMPARE(found->DestDescField, QStringLiteral("VxAnredeBez;VxAnredeKurz"));
    // The name match is case-sensitive, and a failed search sets found back to nullptr.
    QVERIFY(!manager.Selectables().FindByAttrName(QStringLiteral("vxpersanrede"), found));
    QVERIFY(found == nullptr);

    // Only an attribute that is one column item has the column's lookup.
    struct Case
    {
        const char *name;
        QList<VxXMLAbfrageAttrDef> items;
        bool lookup;
    };
    // Only the first case gets a lookup: one kind 0 item whose value equals an ATTRNAME exactly. A
    // different letter case, a kind 6 item, a second item or no item gives none.
    const QList<Case> cases = {
        {"column", {{1, 0, 1, QStringLiteral("VxPersAnrede")}}, true},
        {"other case", {{1, 0, 1, QStringLiteral("VXPERSANREDE")}}, false},
        {"literal", {{1, 6, 4, QStringLiteral("VxPersAnrede")}}, false},
        {"expression",
         {{1, 0, 1, QStringLiteral("VxPersAnrede")}, {2, 1, 2, QStringLiteral("+")}},
         false},
        {"no items", {}, false},
    };
    int number = 0;
    for (const Case &c : cases) {
        VxXMLAbfrageAttr *attribute = manager.Attributes().Append();
        attribute->Number = ++number;
        // Blanks become underscores, giving names such as other_case that the summary list below
        // expects.
        attribute->Name = QString::fromLatin1(c.name).replace(u' ', u'_');
        for (const VxXMLAbfrageAttrDef &item : c.items)
            *attribute->AppendItem() = item;
        QVERIFY2(attribute->HasValueLookup() == c.lookup, c.name);
        if (c.lookup)
            QCOMPARE(attribute->GetValueLookup()->DestObject, QStringLiteral("VxAnrede"));
    }
    // An empty selectables text clears the list, so the column attribute loses its lookup.
    manager.LoadSelectables(QString());
    QVERIFY(!manager.Attributes().At(0)->HasValueLookup());

    // The sum flag counts by its low byte; no flag set gives nothing to sum.
    Variant names;
    // With no Summary flag set, the result is Null rather than an empty list.
    manager.Attributes().GetSummaryAttrNames(names);
    QVERIFY(Var::isNull(names));
    manager.Attributes().At(1)->Summary = 1;
    // 256 has a low byte of 0 and is not counted, while 257 has a low byte of 1 and is, so
    // other_case and expression are named, in list order.
    manager.Attributes().At(2)->Summary = 256;
    manager.Attributes().At(3)->Summary = 257;
    manager.Attributes().GetSummaryAttrNames(names);
    QCOMPARE(names.toList(),
             (QVariantList{QStringLiteral("other_case"), QStringLiteral("expression")}));

    QVERIFY(!manager.Attributes().At(0)->HasAggregate());
    *manager.Attributes().At(0)->AppendItem() = {2, 10, 0, QStringLiteral("SUM")};
    // Appending an item of kind 10 with the value SUM makes the attribute report an aggregate.
    QVERIFY(manager.Attributes().At(0)->HasAggregate());
    // Five attributes numbered 1 to 5 make 6 the next number, while an attribute without items and
    // an empty condition list both start at 1.
    QCOMPARE(manager.Attributes().NextNumber(), 6);
    QCOMPARE(manager.Attributes().At(4)->NextItemNumber(), 1);
    QCOMPARE(manager.Conditions().NextNumber(), 1);
}

void TestQueryDefinition::displayTextAndCopy()
{
    VxXMLAbfrageMgr manager;
    VxXMLAbfrageAttr *attribute = manager.Attributes().Append();
    attribute->Number = 2;
    attribute->Name = QStringLiteral("Ort");
    attribute->Description = QStringLiteral("Wohnort");
    VxXMLAbfrageAttr *plain = manager.Attributes().Append();
    plain->Number = 3;
    plain->Name = QStringLiteral("Plz");

    struct Case
    {
        int kind, value;
        bool description;
        QString text;
    };
    // For kind 0 the value is an attribute number, shown by name, or by description when asked and
    // one is set (Plz has none). Kinds 1 to 4 give bracket or operator text whatever the flag.
    const QList<Case> cases = {
        {0, 2, false, QStringLiteral("Ort")}, {0, 2, true, QStringLiteral("Wohnort")},
        {0, 3, true, QStringLiteral("Plz")},  {0, 9, false, QString()},
        {1, 1, false, QStringLiteral("(")},   {2, 2, false, QStringLiteral(")")},
        {3, 3, true, QStringLiteral("AND")},  {4, 4, false, QStringLiteral("OR")},
    };
    for (const Case &c : cases) {
        VxXMLAbfrageCond condition;
        condition.Kind = c.kind;
        condition.Value = c.value;
        // Starting from stale text shows that GetDisplayText always overwrites it, even with empty
        // text for the unknown attribute 9.
        QString text = QStringLiteral("stale");
        condition.GetDisplayText(manager.Attributes(), c.description, text);
        QCOMPARE(text, c.text);
    }

    VxXMLAbfrageCond source;
    source.Number = 7;
    source.ItemType = 2;
    source.Kind = 4;
    source.Value = 4;
    source.Select = 1;
    VxXMLAbfrageCond copy;
    // Assign copies all five fields, Number and Select included.
    copy.Assign(source);
    QCOMPARE(std::tuple(copy.Number, copy.ItemType, copy.Kind, copy.Value, copy.Select),
             std::tuple(7, 2, 4, 4, 1));
}

void TestQueryDefinition::aliasNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    // Letters of any script pass; the first character must be a letter or underscore and the rest
    // letters, digits or underscores.
    QTest::newRow("umlauts") << QStringLiteral("Größe_Übersicht") << true;
    QTest::newRow("underscore first, digits") << QStringLiteral("_a1") << true;
    QTest::newRow("other script") << QStringLiteral("名前") << true;
    QTest::newRow("quote") << QStringLiteral("a\"b") << false;
    QTest::newRow("back quote") << QStringLiteral("a`b") << false;
    QTest::newRow("bracket") << QStringLiteral("a]b") << false;
    QTest::newRow("blank") << QStringLiteral("Vor name") << false;
    QTest::newRow("leading digit") << QStringLiteral("1a") << false;
    // A trailing line break is rejected, so the rule applies to the whole text.
    QTest::newRow("trailing line break") << QStringLiteral("a\n") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestQueryDefinition::aliasNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    // Only invalid names go on to check that CheckQueryAlias throws.
    QCOMPARE(IsQueryAlias(name), valid);
    if (valid)
        return;
    try {
        CheckQueryAlias(name);
        QFAIL("no error");
    } catch (const VxError &error) {
        // The message quotes the rejected name and restates the rule.
        QCOMPARE(error.message(),
                 QStringLiteral("Der Name „%1“ ist in einer Abfrage nicht zulässig: Er beginnt "
                                "mit einem Buchstaben oder „_“, danach folgen nur Buchstaben, "
                                "Ziffern und „_“.")
                     .arg(name));
    }
}

QTEST_MAIN(TestQueryDefinition)
#include "tst_querydefinition.moc"
