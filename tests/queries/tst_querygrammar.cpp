/*
 * Checks VxQueryGrammar's pure functions with data-driven rows. It covers which item groups and
 * condition item types may come next, given the previous item and the counts of opened and closed
 * brackets. It also covers the bit mask of kinds a group allows, and which positions of a
 * condition list go with a removed one. The letters helpers turn a result into one character per
 * entry, flagging any entry whose text is not its standard text. conditions builds a grammar list
 * from a short notation, so each data row reads as one line of text.
 */
#include "queries/VxQueryGrammar.h"

#include <QTest>

// The grammar of query definitions as pure functions: which item groups and condition item
// types may follow, the kinds each offers, and the condition items that go with a removed one.
class TestQueryGrammar : public QObject
{
    Q_OBJECT

private slots:
    void itemGroups_data();
    void itemGroups();
    void itemMasks_data();
    void itemMasks();
    void conditionTypes_data();
    void conditionTypes();
    void conditionMasks_data();
    void conditionMasks();
    void dependents_data();
    void dependents();
};

namespace {

using Previous = std::optional<VxAbfrageGrammarItem>;

// Groups: A Aggregat, F Datenbankfeld, O Operator, K Klammer, W Wert. Condition item types:
// A Attribut, K Klammer, V Verknüpfung.
QString letters(const VxAbfragePossibleItemTypes &types)
{
    QString result;
    for (const auto &type : types) {
        // Groups 0 to 4 index "AFOKW". A ? after a letter marks an empty text or one that differs
        // from VxAbfrageItemGroupText, so a wrong text fails the comparison.
        result += QStringLiteral("AFOKW").at(type.Group);
        if (type.Text != VxAbfrageItemGroupText(type.Group) || type.Text.isEmpty())
            result += u'?';
    }
    return result;
}

QString letters(const VxAbfragePossibleCondTypes &types)
{
    QString result;
    for (const auto &type : types) {
        // Condition item types 0 to 2 index "AKV", with the same ? check against
        // VxAbfrageCondTypeText.
        result += QStringLiteral("AKV").at(type.ItemType);
        if (type.Text != VxAbfrageCondTypeText(type.ItemType) || type.Text.isEmpty())
            result += u'?';
    }
    return result;
}

// A condition list written as text: a attribute, ( ) brackets, & AND, | OR.
QList<VxAbfrageGrammarItem> conditions(const QString &text)
{
    // Each character becomes a condition type and a kind: attribute 0, ( 1, ) 2, & 3, | 4. Any
    // other character is skipped.
    QList<VxAbfrageGrammarItem> list;
    for (QChar c : text) {
        switch (c.unicode()) {
        case 'a':
            list.append({VxAbfrageCondType::Attribute, 0});
            break;
        case '(':
            list.append({VxAbfrageCondType::Bracket, 1});
            break;
        case ')':
            list.append({VxAbfrageCondType::Bracket, 2});
            break;
        case '&':
            list.append({VxAbfrageCondType::Link, 3});
            break;
        case '|':
            list.append({VxAbfrageCondType::Link, 4});
            break;
        default:
            break;
        }
    }
    return list;
}

} // namespace

void TestQueryGrammar::itemGroups_data()
{
    QTest::addColumn<Previous>("previous");
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("close");
    QTest::addColumn<QString>("groups");
    const Previous none;
    // open and close count the brackets opened and closed before the new item. Groups appear in
    // the order returned, so AFWK and FWAK differ.
    QTest::newRow("first item") << none << 0 << 0 << "AFWK";
    QTest::newRow("after aggregate") << Previous({0, 10}) << 0 << 0 << "K";
    // With open equal to close, a column is followed only by an operator; with more opened than
    // closed, the bracket joins it.
    QTest::newRow("after column, brackets closed") << Previous({1, 0}) << 1 << 1 << "O";
    QTest::newRow("after column, bracket open") << Previous({1, 0}) << 2 << 1 << "OK";
    QTest::newRow("after operator") << Previous({2, 1}) << 0 << 0 << "AFWK";
    QTest::newRow("after (") << Previous({3, 7}) << 1 << 0 << "FWAK";
    QTest::newRow("after )") << Previous({3, 8}) << 1 << 1 << "O";
    // Unlike a column, a value offers the bracket even when none is open.
    QTest::newRow("after value") << Previous({4, 6}) << 0 << 0 << "OK";
    // A group outside 0 to 4 allows nothing.
    QTest::newRow("after unknown group") << Previous({9, 0}) << 0 << 0 << "";
}

void TestQueryGrammar::itemGroups()
{
    QFETCH(Previous, previous);
    QFETCH(int, open);
    QFETCH(int, close);
    QFETCH(QString, groups);
    QCOMPARE(letters(VxQueryGrammar::PossibleItemTypes(previous, open, close)), groups);
}

void TestQueryGrammar::itemMasks_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<Previous>("previous");
    QTest::addColumn<quint32>("mask");
    const Previous none;
    // Each mask sets the bits of the kinds a group allows: 0x7C00 is bits 10 to 14 for aggregates,
    // 1 is bit 0 for a column, 30 is bits 1 to 4 for operators and 64 is bit 6 for a value.
    QTest::newRow("Aggregat") << 0 << none << quint32(0x7C00);
    QTest::newRow("Datenbankfeld") << 1 << Previous({2, 1}) << quint32(1);
    QTest::newRow("Operator") << 2 << Previous({1, 0}) << quint32(30);
    // A bracket offers only bit 7, the ( kind (128), except after a column or a value, where it
    // offers bit 8, the ) kind (256).
    QTest::newRow("Klammer first") << 3 << none << quint32(128);
    QTest::newRow("Klammer after aggregate") << 3 << Previous({0, 13}) << quint32(128);
    QTest::newRow("Klammer after operator") << 3 << Previous({2, 3}) << quint32(128);
    QTest::newRow("Klammer after (") << 3 << Previous({3, 7}) << quint32(128);
    QTest::newRow("Klammer after )") << 3 << Previous({3, 8}) << quint32(128);
    QTest::newRow("Klammer after column") << 3 << Previous({1, 0}) << quint32(256);
    QTest::newRow("Klammer after value") << 3 << Previous({4, 6}) << quint32(256);
    QTest::newRow("Wert") << 4 << none << quint32(64);
    QTest::newRow("unknown") << 5 << none << quint32(0);
}

void TestQueryGrammar::itemMasks()
{
    QFETCH(int, group);
    QFETCH(Previous, previous);
    QFETCH(quint32, mask);
    QCOMPARE(VxQueryGrammar::ItemTypeMask(group, previous), mask);
}

void TestQueryGrammar::conditionTypes_data()
{
    QTest::addColumn<Previous>("previous");
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("close");
    QTest::addColumn<QString>("types");
    QTest::newRow("first") << Previous() << 0 << 0 << "AK";
    // As with items, an attribute allows the bracket only while open exceeds close.
    QTest::newRow("after attribute, closed") << Previous({0, 0}) << 1 << 1 << "V";
    QTest::newRow("after attribute, open") << Previous({0, 0}) << 1 << 0 << "VK";
    QTest::newRow("after (") << Previous({1, 1}) << 1 << 0 << "AK";
    QTest::newRow("after )") << Previous({1, 2}) << 1 << 1 << "V";
    QTest::newRow("after link") << Previous({2, 3}) << 0 << 0 << "AK";
}

void TestQueryGrammar::conditionTypes()
{
    QFETCH(Previous, previous);
    QFETCH(int, open);
    QFETCH(int, close);
    QFETCH(QString, types);
    QCOMPARE(letters(VxQueryGrammar::PossibleCondTypes(previous, open, close)), types);
}

void TestQueryGrammar::conditionMasks_data()
{
    QTest::addColumn<int>("itemType");
    QTest::addColumn<Previous>("previous");
    QTest::addColumn<quint32>("mask");
    // Mask 1 is bit 0 for an attribute, and 24 is bits 3 and 4 for AND and OR. A bracket gives 4
    // (bit 2, the ) kind) after an attribute and 2 (bit 1, the ( kind) elsewhere.
    QTest::newRow("Attribut") << 0 << Previous() << quint32(1);
    QTest::newRow("Verknüpfung") << 2 << Previous({0, 0}) << quint32(24);
    QTest::newRow("Klammer after attribute") << 1 << Previous({0, 0}) << quint32(4);
    QTest::newRow("Klammer first") << 1 << Previous() << quint32(2);
    QTest::newRow("Klammer after link") << 1 << Previous({2, 4}) << quint32(2);
    QTest::newRow("Klammer after (") << 1 << Previous({1, 1}) << quint32(2);
    QTest::newRow("unknown") << 3 << Previous() << quint32(0);
}

void TestQueryGrammar::conditionMasks()
{
    QFETCH(int, itemType);
    QFETCH(Previous, previous);
    QFETCH(quint32, mask);
    QCOMPARE(VxQueryGrammar::CondTypeMask(itemType, previous), mask);
}

void TestQueryGrammar::dependents_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<int>>("dependents");
    // Positions index the characters of the list, and the expected dependents are ascending
    // positions without the removed one. A link goes with its neighbour: usually the one before,
    // but in a OR x AND b the AND after, and a first item takes the link after it.
    QTest::newRow("link before") << "a&a" << 2 << QList<int>{1};
    QTest::newRow("a OR x AND b takes the AND") << "a|a&a" << 2 << QList<int>{3};
    QTest::newRow("a AND x OR b takes the AND") << "a&a|a" << 2 << QList<int>{1};
    QTest::newRow("first item takes the link after") << "a|a" << 0 << QList<int>{1};
    QTest::newRow("only item") << "a" << 0 << QList<int>{};
    QTest::newRow("last of a list without links") << "(a)" << 1 << QList<int>{0, 2};
    // An item alone in brackets also takes the pair: in a&(a)|a, position 3 takes the & at 1 and
    // the brackets at 2 and 4.
    QTest::newRow("a AND (x) OR b") << "a&(a)|a" << 3 << QList<int>{1, 2, 4};
    QTest::newRow("a OR (x) AND b") << "a|(a)&a" << 3 << QList<int>{2, 4, 5};
    QTest::newRow("pair opening the list") << "(a)&a" << 1 << QList<int>{0, 2, 3};
    QTest::newRow("pair opening the list, no link after") << "(a)" << 1 << QList<int>{0, 2};
    QTest::newRow("link before the bracket item") << "(a&a)" << 3 << QList<int>{2};
    QTest::newRow("first inside a bracket takes the link after") << "(a&a)" << 1 << QList<int>{2};
    QTest::newRow("pair inside a pair") << "((a)&a)" << 2 << QList<int>{1, 3, 4};
    // A position past the end yields no dependents.
    QTest::newRow("out of range") << "a&a" << 3 << QList<int>{};
}

void TestQueryGrammar::dependents()
{
    QFETCH(QString, list);
    QFETCH(int, position);
    QFETCH(QList<int>, dependents);
    QCOMPARE(VxQueryGrammar::Dependents(conditions(list), position), dependents);
}

// QTEST_APPLESS_MAIN runs these tests without an application object.
QTEST_APPLESS_MAIN(TestQueryGrammar)
#include "tst_querygrammar.moc"
