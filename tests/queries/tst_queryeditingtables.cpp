/*
 * Drives a VxXMLAbfrageMgr through its three editing tables (attributes, an attribute's items and
 * condition items) and checks that each Append, Post, Cancel, Edit and Delete shows up at once in
 * the model's lists, which the tests read back with FindByNumber, At and Count. Definitions are
 * loaded from XML built by xmlWithConditions, so a short text such as "a1&(a2)|a3" stands for a
 * whole condition list. conditionText turns the list back into the same notation for comparison.
 * The grammar queries on the tables answer for the row being edited by looking at the row before
 * it, and deleting or cancelling a row also removes the condition items tied to it.
 */
#include "VxError.h"
#include "queries/VxObjAbfrage.h"
#include "queries/VxXMLAbfrageMgr.h"

#include <QTest>

// The editing tables of a query definition: every change of a row reaches the model's list,
// the grammar is asked for the row being edited, and removing an attribute or a condition item
// takes the condition items that depend on it.
class TestQueryEditingTables : public QObject
{
    Q_OBJECT

private slots:
    void attributeRowsNumberAndCancel();
    void numbersCannotBeTyped();
    void requiredColumnsKeepTheRowInEdit();
    void itemRowsFollowKindAndGroup();
    void grammarOfTheEditedRows();
    void deletingAnAttributeTakesItsConditions();
    void deletingABracketedConditionLeavesAWellFormedList();
    void valueSelectionNeedsALookup();
    void sortBySortNumber();
};

namespace {

using namespace VxAbfrageEditColumns;

// Builds one CONDITION per token, numbered from 1 in order. An a reads the next character as a
// single-digit attribute number (item type 0, type 0). A bracket gets item type 1, with type 1 for
// ( and 2 for ). Any other character becomes a link with item type 2, type 3 for & and 4
// otherwise. Worked example: "a1&a2" gives (id, item type, type, value) rows (1,0,0,1), (2,2,3,3)
// and (3,0,0,2).
QString xmlWithConditions(const QString &conditions)
{
    // Attributes 1 (column Ort, lookup), 2 (column Plz) and 3 (an expression); the conditions
    // written as "a1&(a2)|a3": aN attribute N, ( ) brackets, & AND, | OR.
    QString body;
    int number = 0;
    for (int i = 0; i < conditions.size(); ++i) {
        const QChar c = conditions.at(i);
        int type = 1, kind = 0, value = 0;
        if (c == u'a') {
            type = 0;
            // The pre-increment consumes the digit, so the loop resumes at the character after it.
            value = conditions.at(++i).digitValue();
        } else if (c == u'(' || c == u')') {
            kind = c == u'(' ? 1 : 2;
        } else {
            type = 2;
            kind = c == u'&' ? 3 : 4;
        }
        // Only brackets and links have a nonzero kind, and they store it as their value too; an
        // attribute keeps the number read above.
        if (kind)
            value = kind;
        body += QStringLiteral("<CONDITION><ID>%1</ID><ITEMTYPE>%2</ITEMTYPE><TYPE>%3</TYPE>"
                               "<VALUE>%4</VALUE><SELECT>0</SELECT></CONDITION>")
                    .arg(++number)
                    .arg(type)
                    .arg(kind)
                    .arg(value);
    }
    // Attributes 1 and 2 each get a single item of group 1, type 0, whose value is the column's
    // name. Attribute 3 gets three items in groups 1, 2, 1 (A, +, B).
    const QString column = QStringLiteral(
        "<ITEMS><ITEM><ID>1</ID><ITEMGRP>1</ITEMGRP><TYPE>0</TYPE><VALUE>%1</VALUE></ITEM>"
        "</ITEMS>");
    return QStringLiteral(
               "<QUERY><ATTRIBUTES>"
               "<ATTRIBUTE><ID>1</ID><NAME>Ort</NAME>%1</ATTRIBUTE>"
               "<ATTRIBUTE><ID>2</ID><NAME>Plz</NAME>%2</ATTRIBUTE>"
               "<ATTRIBUTE><ID>3</ID><NAME>Summe</NAME><ITEMS>"
               "<ITEM><ID>1</ID><ITEMGRP>1</ITEMGRP><TYPE>0</TYPE><VALUE>A</VALUE></ITEM>"
               "<ITEM><ID>2</ID><ITEMGRP>2</ITEMGRP><TYPE>1</TYPE><VALUE>+</VALUE></ITEM>"
               "<ITEM><ID>3</ID><ITEMGRP>1</ITEMGRP><TYPE>0</TYPE><VALUE>B</VALUE></ITEM>"
               "</ITEMS></ATTRIBUTE></ATTRIBUTES><CONDITIONS>%3</CONDITIONS></QUERY>")
        .arg(column.arg(QStringLiteral("Ort")), column.arg(QStringLiteral("Plz")), body);
}

// The condition list in the notation above.
QString conditionText(const VxXMLAbfrageConds &list)
{
    QString text;
    // Attributes print as a plus their value. Every other item prints the character at its Kind in
    // "?()&|", so kind 1 is (, 2 ), 3 & and 4 |, which reverses xmlWithConditions.
    for (const auto &item : list.Items()) {
        if (item->ItemType == 0)
            text += QStringLiteral("a%1").arg(item->Value);
        else
            text += QStringLiteral("?()&|").at(item->Kind);
    }
    return text;
}

// The condition table's CondValueDesc column, row by row.
QStringList shownConditions(CDbTable &table)
{
    QStringList shown;
    // Walks from First to Eof, so the table's current row is left at the end.
    for (table.First(); !table.Eof(); table.Next())
        shown << table.FieldByName(CondValueDesc).AsString();
    return shown;
}

} // namespace

void TestQueryEditingTables::attributeRowsNumberAndCancel()
{
    VxXMLAbfrageMgr model;
    VxObjAbfrageAttrs *table = model.Attributes().Table();
    // Append alone already adds an element to the model (Count is 1 before any Post), so Cancel of
    // an inserted row must take it out again.
    table->Append();
    QCOMPARE(table->FieldByName(AttrNumber).AsInteger(), 1);
    QCOMPARE(table->FieldByName(AttrSortNr).AsInteger(), 0);
    QCOMPARE(table->FieldByName(AttrOnlyCond).AsInteger(), 0);
    QCOMPARE(table->FieldByName(AttrSummary).AsInteger(), 0);
    QCOMPARE(model.Attributes().Count(), 1);
    table->Cancel();
    QCOMPARE(model.Attributes().Count(), 0);

    // With one stored attribute, the next appended row gets number 2 and sort number 1; the values
    // set before Post reach the stored element, as FindByNumber(2) shows.
    table->Append();
    table->FieldByName(AttrName).SetValue(QStringLiteral("Größe"));
    table->Post();
    table->Append();
    QCOMPARE(table->FieldByName(AttrNumber).AsInteger(), 2);
    QCOMPARE(table->FieldByName(AttrSortNr).AsInteger(), 1);
    table->FieldByName(AttrName).SetValue(QStringLiteral("Zweites"));
    table->FieldByName(AttrDesc).SetValue(QStringLiteral("Zweite Spalte"));
    table->FieldByName(AttrSummary).SetValue(1);
    table->Post();
    QCOMPARE(model.Attributes().Count(), 2);
    const VxXMLAbfrageAttr *second = model.Attributes().FindByNumber(2);
    QCOMPARE(second->Name, QStringLiteral("Zweites"));
    QCOMPARE(second->Description, QStringLiteral("Zweite Spalte"));
    QCOMPARE(second->Summary, 1);

    // Cancelling an edit of a stored row removes nothing.
    table->Edit();
    table->FieldByName(AttrName).SetValue(QStringLiteral("Anders"));
    table->Cancel();
    QCOMPARE(model.Attributes().Count(), 2);
    QCOMPARE(model.Attributes().FindByNumber(2)->Name, QStringLiteral("Zweites"));

    // An attribute name that cannot be a column name in the statement is refused as typed.
    table->Edit();
    // The refusal comes from SetValue itself, before any Post; the row stays in edit and Cancel
    // ends it.
    QVERIFY_THROWS_EXCEPTION(VxError, table->FieldByName(AttrName).SetValue(QStringLiteral("a b")));
    table->Cancel();
}

void TestQueryEditingTables::numbersCannotBeTyped()
{
    VxXMLAbfrageMgr model;
    model.LoadXml(xmlWithConditions(QStringLiteral("a1&a2")));
    // Each case pairs a table with its number column: the attributes, the items of attribute 1,
    // and the condition items.
    struct Case
    {
        CDbTable *table;
        QString column;
    };
    VxObjAbfrageAttrDefs *items = model.Attributes().At(0)->GetItemTable();
    for (const Case &c : {Case{model.Attributes().Table(), AttrNumber}, Case{items, DefNumber},
                          Case{model.Conditions().Table(), CondNumber}}) {
        c.table->First();
        const qint64 before = c.table->FieldByName(c.column).AsInteger();
        c.table->Edit();
        // Typing 99 may either raise VxAbort, caught here, or be ignored. Either way the number
        // read before must still be there after Post.
        try {
            c.table->FieldByName(c.column).SetValue(99);
        } catch (const VxAbort &) {
        }
        // The test accepts both outcomes, so Post runs only while the row is still in edit.
        if (c.table->IsEditing())
            c.table->Post();
        QCOMPARE(c.table->FieldByName(c.column).AsInteger(), before);
    }
    // The model agrees: number 1 is still found in each list, and 99 in none of the attributes.
    QVERIFY(model.Attributes().FindByNumber(1));
    QVERIFY(!model.Attributes().FindByNumber(99));
    QVERIFY(model.Attributes().At(0)->FindItem(1));
    QVERIFY(model.Conditions().FindByNumber(1));
}

void TestQueryEditingTables::requiredColumnsKeepTheRowInEdit()
{
    VxXMLAbfrageMgr model;
    VxObjAbfrageAttrs *attributes = model.Attributes().Table();
    attributes->Append();
    attributes->FieldByName(AttrDesc).SetValue(QStringLiteral("ohne Namen"));
    // Posting without a name throws VxError and keeps the row in edit, so it can still be
    // completed.
    QVERIFY_THROWS_EXCEPTION(VxError, attributes->Post());
    QVERIFY(attributes->IsEditing());
    // The element was appended with the row's first values; what was typed since is not there.
    QCOMPARE(model.Attributes().Count(), 1);
    QCOMPARE(model.Attributes().At(0)->Description, QString());
    // Once the name is set, the same row posts.
    attributes->FieldByName(AttrName).SetValue(QStringLiteral("Name"));
    attributes->Post();

    VxObjAbfrageAttrDefs *items = model.Attributes().GetCurrentAttrDefs();
    QVERIFY(items);
    // An item row with a group but no kind is refused the same way; cancelling it leaves attribute
    // 1 with no items.
    items->Append();
    items->FieldByName(DefGrpType).SetValue(1);
    QVERIFY_THROWS_EXCEPTION(VxError, items->Post()); // no kind
    QVERIFY(items->IsEditing());
    items->Cancel();
    QCOMPARE(model.Attributes().At(0)->ItemCount(), 0);

    VxObjAbfrageConds *conditions = model.Conditions().Table();
    conditions->Append();
    conditions->FieldByName(CondGrpType).SetValue(0);
    QVERIFY_THROWS_EXCEPTION(VxError, conditions->Post()); // no kind
    QVERIFY(conditions->IsEditing());
    // The unposted condition item is already in the list, and Cancel removes it.
    QCOMPARE(model.Conditions().Count(), 1);
    conditions->Cancel();
    QCOMPARE(model.Conditions().Count(), 0);
}

void TestQueryEditingTables::itemRowsFollowKindAndGroup()
{
    VxXMLAbfrageMgr model;
    model.LoadXml(xmlWithConditions(QString()));
    // Attribute 3 holds A, +, B; its first row is a column, shown with the group text
    // Datenbankfeld.
    model.Attributes().Table()->Locate(AttrNumber, 3);
    VxObjAbfrageAttrDefs *items = model.Attributes().GetCurrentAttrDefs();
    QCOMPARE(items->RecordCount(), 3);
    QCOMPARE(items->FieldByName(DefGrpTypeDesc).AsString(), QStringLiteral("Datenbankfeld"));

    // An operator item: its value is its kind's text, the group's text is shown.
    items->Append();
    // The new row is numbered one past the three stored items.
    QCOMPARE(items->FieldByName(DefNumber).AsInteger(), 4);
    // Group 2 with kind 3 fills DefValue by itself with the kind's text, *.
    items->FieldByName(DefGrpType).SetValue(2);
    items->FieldByName(DefType).SetValue(3);
    QCOMPARE(items->FieldByName(DefValue).AsString(), QStringLiteral("*"));
    QCOMPARE(items->FieldByName(DefGrpTypeDesc).AsString(), QStringLiteral("Operator"));
    items->Post();
    // A literal is typed: its kind gives no text.
    items->Append();
    // Group 4 with kind 6 leaves DefValue null, so the value has to be typed.
    items->FieldByName(DefGrpType).SetValue(4);
    items->FieldByName(DefType).SetValue(6);
    QVERIFY(items->FieldByName(DefValue).IsNull());
    items->FieldByName(DefValue).SetValue(QStringLiteral("2"));
    items->Post();
    // Both posted rows were appended to attribute 3, which now has five items; the typed one keeps
    // group 4.
    const VxXMLAbfrageAttr *attribute = model.Attributes().FindByNumber(3);
    QCOMPARE(attribute->ItemCount(), 5);
    QCOMPARE(attribute->Items()[3]->Value.toString(), QStringLiteral("*"));
    QCOMPARE(attribute->Items()[4]->Value.toString(), QStringLiteral("2"));
    QCOMPARE(attribute->Items()[4]->Group, 4);

    // A refill keeps the stored values (a column's name is no kind text).
    model.Attributes().Table()->First();
    VxObjAbfrageAttrDefs *first = model.Attributes().GetCurrentAttrDefs();
    QCOMPARE(first->FieldByName(DefValue).AsString(), QStringLiteral("Ort"));

    // Deleting an item removes it from the list.
    items->Last();
    items->Delete();
    QCOMPARE(attribute->ItemCount(), 4);
}

void TestQueryEditingTables::grammarOfTheEditedRows()
{
    VxXMLAbfrageMgr model;
    // Without rows the arrays are empty.
    QVERIFY(model.Conditions().Table()->GetPossibleCondTypes().isEmpty());
    VxObjAbfrageAttrs *attributes = model.Attributes().Table();
    attributes->Append();
    attributes->FieldByName(AttrName).SetValue(QStringLiteral("x"));
    attributes->Post();
    // The new attribute has no item rows yet, so its item table offers no types.
    VxObjAbfrageAttrDefs *items = model.Attributes().GetCurrentAttrDefs();
    QVERIFY(items->GetPossibleItemTypes().isEmpty());

    // add posts one item of the given group and kind. groupsOfNewRow opens a new last row, reads
    // the groups allowed there and the bracket mask, then cancels, so nothing is stored.
    auto add = [items](int group, int kind) {
        items->Append();
        items->FieldByName(DefGrpType).SetValue(group);
        items->FieldByName(DefType).SetValue(kind);
        items->Post();
    };
    auto groupsOfNewRow = [items] {
        items->Append();
        QList<int> groups;
        for (const auto &type : items->GetPossibleItemTypes())
            groups << type.Group;
        const quint32 bracket = items->GetItemTypeMask(VxAbfrageItemGroup::Bracket);
        items->Cancel();
        return std::pair(groups, bracket);
    };
    // The bracket mask 128 has only bit 7 set, the kind of (; 256 has only bit 8, the kind of ). A
    // first row may open a bracket.
    QCOMPARE(groupsOfNewRow(), std::pair(QList<int>{0, 1, 4, 3}, quint32(128)));
    add(3, 7); // (
    QCOMPARE(groupsOfNewRow(), std::pair(QList<int>{1, 4, 0, 3}, quint32(128)));
    add(1, 0); // column
    // Inside an open bracket a column allows an operator (2) or a bracket (3), and the bracket may
    // only close, hence 256.
    QCOMPARE(groupsOfNewRow(), std::pair(QList<int>{2, 3}, quint32(256)));
    add(3, 8); // )
    // After ) only an operator follows, yet the bracket mask answers 128 again.
    QCOMPARE(groupsOfNewRow(), std::pair(QList<int>{2}, quint32(128)));
    add(2, 1); // +
    add(1, 0); // column, no bracket open
    // The brackets now balance, so the column allows only an operator, though its bracket mask is
    // 256.
    QCOMPARE(groupsOfNewRow(), std::pair(QList<int>{2}, quint32(256)));
    // A row in the middle looks at the item before it, not at the last one.
    items->First();
    items->Next();
    // The second row follows (, so it gets the same four groups and mask as a new row after (
    // above.
    QCOMPARE(items->GetPossibleItemTypes().size(), 4);
    QCOMPARE(items->GetItemTypeMask(VxAbfrageItemGroup::Bracket), quint32(128));

    VxObjAbfrageConds *conditions = model.Conditions().Table();
    conditions->Append();
    // A first condition item may be an attribute or a bracket.
    QCOMPARE(conditions->GetPossibleCondTypes().size(), 2);
    conditions->FieldByName(CondGrpType).SetValue(1);
    conditions->FieldByName(CondType).SetValue(1);
    // Bracket kind 1 sets the value to 1, shows (, and shows the group text Klammer.
    QCOMPARE(conditions->FieldByName(CondValue).AsInteger(), 1);
    QCOMPARE(conditions->FieldByName(CondValueDesc).AsString(), QStringLiteral("("));
    QCOMPARE(conditions->FieldByName(CondGrpTypeDesc).AsString(), QStringLiteral("Klammer"));
    conditions->Post();
    conditions->Append();
    conditions->FieldByName(CondGrpType).SetValue(0);
    conditions->FieldByName(CondType).SetValue(0);
    // An attribute item's value is the attribute number, and its description is that attribute's
    // name.
    conditions->FieldByName(CondValue).SetValue(1);
    QCOMPARE(conditions->FieldByName(CondValueDesc).AsString(), QStringLiteral("x"));
    conditions->Post();
    conditions->Append();
    QList<int> types;
    for (const auto &type : conditions->GetPossibleCondTypes())
        types << type.ItemType;
    // With a bracket open, an attribute may be followed by a link (2) or a bracket (1). The
    // bracket may only be ) (mask 4, bit 2), and the link AND or OR (24, bits 3 and 4).
    QCOMPARE(types, (QList<int>{2, 1}));
    QCOMPARE(conditions->GetCondTypeMask(VxAbfrageCondType::Bracket), quint32(4));
    QCOMPARE(conditions->GetCondTypeMask(VxAbfrageCondType::Link), quint32(24));
    conditions->Cancel();
    // After Cancel only the two posted items remain.
    QCOMPARE(conditionText(model.Conditions()), QStringLiteral("(a1"));
}

void TestQueryEditingTables::deletingAnAttributeTakesItsConditions()
{
    struct Case
    {
        QString before;
        int attribute;
        QString after;
    };
    // In a1&a2|a1 the first a1 takes the & after it and the last a1 takes the | before it, leaving
    // a2. In a2&a3 attribute 1 is never used, so nothing changes.
    const QList<Case> cases = {
        {QStringLiteral("a1&a2|a1"), 1, QStringLiteral("a2")},
        // The pair with the AND before it, then in "a2 OR a1 AND a3" the AND after it.
        {QStringLiteral("a2&(a1)|a1&a3"), 1, QStringLiteral("a2|a3")},
        {QStringLiteral("a1|a1"), 1, QString()},
        {QStringLiteral("a2&a3"), 1, QStringLiteral("a2&a3")},
    };
    for (const Case &c : cases) {
        VxXMLAbfrageMgr model;
        model.LoadXml(xmlWithConditions(c.before));
        VxObjAbfrageAttrs *attributes = model.Attributes().Table();
        QVERIFY(attributes->Locate(AttrNumber, c.attribute));
        attributes->Delete();
        QVERIFY(!model.Attributes().FindByNumber(c.attribute));
        QCOMPARE(conditionText(model.Conditions()), c.after);
        // After the cascade, the table and the model's list must hold the same number of rows.
        QCOMPARE(model.Conditions().Table()->RecordCount(), model.Conditions().Count());
    }
    // The table shows what is left.
    VxXMLAbfrageMgr model;
    model.LoadXml(xmlWithConditions(QStringLiteral("a1&a2|a1")));
    // First is attribute 1; deleting it leaves only the condition on attribute 2, shown by its
    // name Plz.
    model.Attributes().Table()->First();
    model.Attributes().Table()->Delete();
    QCOMPARE(shownConditions(*model.Conditions().Table()), QStringList{QStringLiteral("Plz")});
}

void TestQueryEditingTables::deletingABracketedConditionLeavesAWellFormedList()
{
    struct Case
    {
        QString before;
        int row; // 0-based row of the condition table deleted
        QString after;
    };
    // Rows count from 0 with one row per aN, bracket or link. In a1&(a2)|a3, row 3 is a2, which
    // takes the & before it and its brackets. In (a1&a2), row 1 is a1, which takes the & after it
    // and keeps the brackets around a2.
    const QList<Case> cases = {
        {QStringLiteral("a1&(a2)|a3"), 3, QStringLiteral("a1|a3")},
        {QStringLiteral("a1|a2&a3"), 2, QStringLiteral("a1|a3")},
        {QStringLiteral("a1&a2"), 0, QStringLiteral("a2")},
        {QStringLiteral("(a1)&a2"), 1, QStringLiteral("a2")},
        {QStringLiteral("(a1&a2)"), 1, QStringLiteral("(a2)")},
        {QStringLiteral("a1"), 0, QString()},
    };
    for (const Case &c : cases) {
        VxXMLAbfrageMgr model;
        model.LoadXml(xmlWithConditions(c.before));
        VxObjAbfrageConds *table = model.Conditions().Table();
        table->First();
        for (int i = 0; i < c.row; ++i)
            table->Next();
        table->Delete();
        QCOMPARE(conditionText(model.Conditions()), c.after);
        // The table must shrink exactly as the list does.
        QCOMPARE(table->RecordCount(), model.Conditions().Count());
    }
    // A cancelled new row goes with its dependents, like a deleted one.
    for (const auto &[before, after] : {std::pair{QStringLiteral("a1"), QStringLiteral("a1")},
                                        std::pair{QStringLiteral("a1&"), QStringLiteral("a1")}}) {
        VxXMLAbfrageMgr model;
        model.LoadXml(xmlWithConditions(before));
        VxObjAbfrageConds *table = model.Conditions().Table();
        const int count = model.Conditions().Count();
        table->Append();
        table->FieldByName(CondGrpType).SetValue(0);
        table->FieldByName(CondType).SetValue(0);
        // The appended row is in the list before any Post.
        QCOMPARE(model.Conditions().Count(), count + 1);
        table->Cancel();
        QCOMPARE(conditionText(model.Conditions()), after);
    }
}

void TestQueryEditingTables::valueSelectionNeedsALookup()
{
    VxXMLAbfrageMgr model;
    // Only the attribute name Ort is declared selectable, so only a condition on attribute 1 has a
    // value lookup.
    model.LoadSelectables(QStringLiteral("<SELECTABLES><SELECTABLE><ATTRNAME>Ort</ATTRNAME>"
                                         "<DESTOBJ>VxOrt</DESTOBJ></SELECTABLE></SELECTABLES>"));
    model.LoadXml(xmlWithConditions(QStringLiteral("a1&a3")));
    VxObjAbfrageConds *table = model.Conditions().Table();
    struct Case
    {
        int row;
        bool lookup;
    };
    // Row 0 is a1, row 1 the & and row 2 a3, the expression. CondValueSel 1 is stored only where a
    // lookup exists.
    for (const Case &c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        table->First();
        table->MoveBy(c.row);
        QCOMPARE(table->HasValueLookup(), c.lookup);
        table->Edit();
        table->FieldByName(CondValueSel).SetValue(1);
        table->Post();
        QCOMPARE(model.Conditions().At(c.row)->Select, c.lookup ? 1 : 0);
    }

    // The attribute becomes an expression: its condition loses the selection and shows the
    // attribute's new name.
    VxObjAbfrageAttrs *attributes = model.Attributes().Table();
    attributes->First();
    attributes->Edit();
    attributes->FieldByName(AttrName).SetValue(QStringLiteral("Wohnort"));
    attributes->Post();
    // The rename shows in the condition table, while the stored selection stays 1.
    QCOMPARE(shownConditions(*table).first(), QStringLiteral("Wohnort"));
    QCOMPARE(model.Conditions().At(0)->Select, 1);
    VxObjAbfrageAttrDefs *items = model.Attributes().GetCurrentAttrDefs();
    // An operator item, group 2 kind 1 (+), added to attribute 1.
    items->Append();
    items->FieldByName(DefGrpType).SetValue(2);
    items->FieldByName(DefType).SetValue(1);
    items->Post();
    QCOMPARE(model.Conditions().At(0)->Select, 0);
    // The table is refilled as well: its first row reads 0 once it is visited again.
    table->First();
    QCOMPARE(table->FieldByName(CondValueSel).AsInteger(), 0);
}

void TestQueryEditingTables::sortBySortNumber()
{
    VxXMLAbfrageMgr model;
    model.LoadXml(xmlWithConditions(QString()));
    VxObjAbfrageAttrs *table = model.Attributes().Table();
    // Sort numbers 5, 0 and 5 for attributes 1, 2 and 3.
    const QList<std::pair<int, int>> sortNumbers = {{1, 5}, {2, 0}, {3, 5}};
    for (const auto &[number, sort] : sortNumbers) {
        QVERIFY(table->Locate(AttrNumber, number));
        table->Edit();
        table->FieldByName(AttrSortNr).SetValue(sort);
        table->Post();
    }
    // Not while a row is edited.
    table->Edit();
    model.Attributes().SortBySortNumber();
    QCOMPARE(model.Attributes().At(0)->Number, 1);
    table->Cancel();
    // After Cancel the sort runs. Sort number 0 puts attribute 2 first, and the tie at 5 keeps 1
    // before 3 in their earlier order.
    model.Attributes().SortBySortNumber();
    QList<int> order;
    for (const auto &attribute : model.Attributes().Items())
        order << attribute->Number;
    QCOMPARE(order, (QList<int>{2, 1, 3}));
}

// QTEST_MAIN generates main with an application object for these table tests.
QTEST_MAIN(TestQueryEditingTables)
#include "tst_queryeditingtables.moc"
