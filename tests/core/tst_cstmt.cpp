// The statement model: the exact SQL text in literal and bound form, conditions, parameters,
// copying and aliases.
#include "CStmtTestHelpers.h"
#include "VxError.h"
#include "sql/CStmt.h"

#include <QTest>

using namespace StmtTest;

namespace {

// One AddCondition call held as data, so that each conditionEntries row can replay a sequence of
// calls in order and compare the entries the statement ends up with.
struct CondCall
{
    QString left;
    QString op;
    QString right;
    int kind;
    // Passed as the last AddCondition argument. The clearConditions rows show that entries added
    // with it set survive ClearConditions(false).
    bool fixed;
};

// Returns an owning pointer because most callers move the result on into SetTable, AddJoin,
// AddUnion or subStatement, which take ownership of the whole statement.
std::unique_ptr<CStmt> select(const QString &table, const QString &alias)
{
    auto s = std::make_unique<CStmt>(StmtKind::Select);
    s->SetTable(table, alias);
    return s;
}

// Bound values are compared as the program compares values: numbers by value, but a date bound
// as text or a number bound as text is a different value.
bool sameValues(const QVariantList &actual, const QVariantList &expected)
{
    // The sizes are compared first so that the loop below never indexes past the end of expected
    // when actual is longer.
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // Values are compared position by position, because the bound values follow the order of
        // the ? marks in the text; the same values in another order are a failure.
        if (!Var::equals(actual[i], expected[i]))
            return false;
    }
    return true;
}

// Builds the failure message for QVERIFY2 from each value's type name and text, for example
// "int:12 | QString:x". A type mismatch then shows even when the two texts agree.
QString valuesText(const QVariantList &values)
{
    QStringList parts;
    for (const QVariant &v : values)
        parts << QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()), v.toString());
    return parts.join(QStringLiteral(" | "));
}

// A person table with an EXISTS restriction on the person's accounts of kind 2, the accounts
// related to the person by a shared join.
std::unique_ptr<CStmt> personWithAccountExists()
{
    // The outer statement selects only PersId from t1. Its alias t1 is what the sub-statement's
    // link below refers to.
    auto outer = select("Person", "t1");
    column(*outer, "PersId", "t1");
    auto sub = select("Konto", "t1a");
    column(*sub, "KontoId", "t1a");
    // Typ is passed with the true flag and so is absent from the sub-select list, which in the
    // expected text holds only KontoId. It is still usable in the condition below.
    column(*sub, "Typ", "t1a", true);
    literal(*sub, "Val_Typ", 2);
    sub->AddCondition("Typ", "=", "Val_Typ");
    // Links t1a.KtoPersId to the outer t1.PersId. The expected text writes this link at the front
    // of the sub-statement's WHERE, ahead of the Typ condition and with no AND between WHERE and
    // it.
    sub->LinkTable(outer.get(), "t1a", "t1", QStringLiteral("KtoPersId"), QStringLiteral("PersId"));
    subStatement(*outer, "Stmt_Konto", std::move(sub));
    // An empty left side is accepted only for EXISTS and NOT EXISTS (see conditionEntries). The
    // entry is fixed, which copyIsIndependent relies on when it checks HasFixedConditions on a
    // copy.
    outer->AddCondition("", "EXISTS", "Stmt_Konto", StmtCondKind::Compare, true);
    return outer;
}

// Shared by the statement rows, copyIsIndependent and copyRepointsLinkToCopiedOuterTable. Clause
// lines end in \r\n, and the sub-select stands in brackets on lines of its own after EXISTS.
const QString personWithAccountExistsSql =
    QStringLiteral("SELECT t1.PersId as PersId \r\nFROM Person t1\r\n"
                   "WHERE  EXISTS \r\n(SELECT t1a.KontoId as KontoId \r\nFROM Konto t1a\r\n"
                   "WHERE   t1a.KtoPersId=t1.PersId AND t1a.Typ = 2\r\n)\r\n");

// Rows: a statement, its literal text after parameter replacement, and its bound form (an empty
// bound text means the literal text without any values).
void addStatementRows()
{
    // Each row's factory builds a fresh statement, so statementText and copyWritesTheSameText
    // never share state between rows.
    QTest::addColumn<StmtFactory>("factory");
    QTest::addColumn<QString>("literalText");
    QTest::addColumn<QString>("boundText");
    // An empty boundText is a null QString, tested with isNull in statementText. An empty list
    // means the statement binds nothing.
    QTest::addColumn<QVariantList>("boundValues");

    // The literal 12 is written into the text in the literal form and becomes one ? with the bound
    // value 12 in the bound form.
    QTest::newRow("select with literal condition and sort (the documented example)")
        << StmtFactory([] {
               auto s = select("VxPersKto", "t1");
               column(*s, "VxPersKtoId", "t1");
               column(*s, "VxPersKtoPersId", "t1");
               literal(*s, "Val_VxPersKtoPersId", 12);
               s->AddCondition("VxPersKtoPersId", "=", "Val_VxPersKtoPersId");
               s->AddSort("VxPersKtoId");
               return s;
           })
        << QStringLiteral("SELECT t1.VxPersKtoId as VxPersKtoId,t1.VxPersKtoPersId as "
                          "VxPersKtoPersId \r\nFROM VxPersKto t1\r\n"
                          "WHERE t1.VxPersKtoPersId = 12\r\nORDER BY t1.VxPersKtoId")
        << QStringLiteral("SELECT t1.VxPersKtoId as VxPersKtoId,t1.VxPersKtoPersId as "
                          "VxPersKtoPersId \r\nFROM VxPersKto t1\r\n"
                          "WHERE t1.VxPersKtoPersId = ?\r\nORDER BY t1.VxPersKtoId")
        << QVariantList{12};

    // The second call uses "val_a" in other case and still replaces the value of Val_A: the
    // condition gets 'zwei', and only one value is bound. Literal names therefore match without
    // regard to case.
    QTest::newRow("a literal set again replaces its value instead of adding a second one")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "A", "t1");
               literal(*s, "Val_A", 1);
               literal(*s, "val_a", QStringLiteral("zwei"));
               s->AddCondition("A", "=", "Val_A");
               return s;
           })
        << QStringLiteral("SELECT t1.A as A \r\nFROM T t1\r\nWHERE t1.A = 'zwei'\r\n")
        << QStringLiteral("SELECT t1.A as A \r\nFROM T t1\r\nWHERE t1.A = ?\r\n")
        << QVariantList{QStringLiteral("zwei")};

    // Traced: each leading or trailing * becomes %; %, _, [ and ! each get the escape character !
    // in front; the backslash and the quote stay. The bound value is this pattern as it stands,
    // while the literal form also doubles the quote inside the quotes.
    QTest::newRow("pattern typed by a user: literal parts escaped, explicit escape character")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "Name", "t1", true);
               literal(*s, "Val_Name", QStringLiteral("*50%_[x]!\\'*"));
               s->AddPatternCondition("Name", "~", "Val_Name");
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\n"
                          "WHERE t1.Name LIKE '%50!%!_![x]!!\\''%' ESCAPE '!'\r\n")
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.Name LIKE ? ESCAPE '!'\r\n")
        << QVariantList{QStringLiteral("%50!%!_![x]!!\\'%")};

    // A statement with no attributes at all still writes SELECT *, with the usual blank before the
    // line end.
    QTest::newRow("no attributes select all columns")
        << StmtFactory([] { return select("T", "t1"); })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\n") << QString() << QVariantList();

    // An attribute flagged as used only in conditions is not counted for the select list, so the
    // list falls back to *.
    QTest::newRow("only condition-only attributes select all columns")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "A", "t1", true);
               literal(*s, "Val_A", 1);
               s->AddCondition("A", "=", "Val_A");
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.A = 1\r\n")
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.A = ?\r\n") << QVariantList{1};

    // DISTINCT gets no select name and no comma. Only the real columns are separated by commas,
    // and the last one is followed by the blank.
    QTest::newRow("distinct is followed by a blank, columns by commas") << StmtFactory([] {
        auto s = select("T", "t1");
        s->AddAttribute("DISTINCT")->AddItem(StmtItemKind::Distinct, QString());
        column(*s, "A", "t1");
        column(*s, "B", "t1");
        return s;
    }) << QStringLiteral("SELECT DISTINCT t1.A as A,t1.B as B \r\nFROM T t1\r\n")
                                                                        << QString()
                                                                        << QVariantList();

    // A Distinct item inside an expression is dropped; only the column item and the attribute's
    // select name X are written.
    QTest::newRow("distinct inside an expression is not written") << StmtFactory([] {
        auto s = select("T", "t1");
        CStmtAttribute *a = s->AddAttribute("X");
        a->AddItem(StmtItemKind::Distinct, QString());
        a->AddItem(StmtItemKind::Column, "t1", "A");
        return s;
    }) << QStringLiteral("SELECT t1.A as X \r\nFROM T t1\r\n") << QString()
                                                                  << QVariantList();

    // An all-columns item writes alias.* with an alias and a bare * without one. In neither case
    // is an "as" name added, whatever the attribute is called.
    QTest::newRow("all-columns item has no select name and is followed by a comma")
        << StmtFactory([] {
               auto s = select("T", "t1");
               s->AddAttribute("DbTableSelectAll_t1")->AddItem(StmtItemKind::AllColumns, "t1");
               column(*s, "A", "t1");
               s->AddAttribute("All")->AddItem(StmtItemKind::AllColumns, QString());
               return s;
           })
        << QStringLiteral("SELECT t1.*,t1.A as A,* \r\nFROM T t1\r\n") << QString()
        << QVariantList();

    // The GROUP BY line lists only known attributes, so "Unknown" is dropped. The SUM item and the
    // brackets are written without blanks around the column.
    QTest::newRow("aggregate with group by written without select names")
        << StmtFactory([] {
               auto s = select("Konto", "t1");
               column(*s, "PersId", "t1");
               CStmtAttribute *sum = s->AddAttribute("Summe");
               sum->AddItem(StmtItemKind::Sum, QString());
               sum->AddItem(StmtItemKind::OpenBracket, QString());
               sum->AddItem(StmtItemKind::Column, "t1", "Betrag");
               sum->AddItem(StmtItemKind::CloseBracket, QString());
               s->AddGroup("PersId");
               // Grouping on a name no attribute has adds nothing to the text.
               s->AddGroup("Unknown");
               return s;
           })
        << QStringLiteral("SELECT t1.PersId as PersId,SUM(t1.Betrag) as Summe \r\n"
                          "FROM Konto t1\r\nGROUP BY t1.PersId\r\n")
        << QString() << QVariantList();

    // Minus joins the two columns with no blanks. A numeric value passed as a column item is
    // written as it stands. An attribute without a name gets no "as" part.
    QTest::newRow("arithmetic, a number as column and an unnamed expression")
        << StmtFactory([] {
               auto s = select("T", "t1");
               CStmtAttribute *net = s->AddAttribute("Netto");
               net->AddItem(StmtItemKind::Column, "t1", "Brutto");
               net->AddItem(StmtItemKind::Minus, QString());
               net->AddItem(StmtItemKind::Column, "t1", "Steuer");
               s->AddAttribute("Eins")->AddItem(StmtItemKind::Column, QString(), 1);
               s->AddAttribute(QString())->AddItem(StmtItemKind::Column, "t1", "C");
               return s;
           })
        << QStringLiteral("SELECT t1.Brutto-t1.Steuer as Netto,1 as Eins,t1.C \r\n"
                          "FROM T t1\r\n")
        << QString() << QVariantList();

    // One Literal item holding a list expands to one value per element: "1, 2, 3" in the literal
    // form, "?, ?, ?" with three bound values in the bound form. The brackets come from the
    // separate bracket items.
    QTest::newRow("in list keeps its brackets, each element its own value")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "Id", "t1", true);
               CStmtAttribute *list = s->AddAttribute("Val_Id", true);
               list->AddItem(StmtItemKind::OpenBracket, QString());
               list->AddItem(StmtItemKind::Literal, QString(), QVariantList{1, 2, 3});
               list->AddItem(StmtItemKind::CloseBracket, QString());
               s->AddCondition("Id", "IN", "Val_Id");
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.Id IN (1, 2, 3)\r\n")
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.Id IN (?, ?, ?)\r\n")
        << QVariantList{1, 2, 3};

    // Traced: i = 0 to 4 bind the numbers 0 to 4 and the rest bind the text "x%". ~ is written as
    // LIKE, !~ as NOT LIKE, and the other operators stand as given.
    QTest::newRow("operators are written as SQL")
        << StmtFactory([] {
               auto s = select("T", "t1");
               const QStringList ops{"<>", "<=", ">=", "<", ">", "~", "!~", "NOT IN", "LIKE"};
               for (int i = 0; i < ops.size(); ++i) {
                   const QString name = QStringLiteral("C%1").arg(i);
                   column(*s, name, "t1", true);
                   literal(*s, "Val_" + name, i < 5 ? Variant(i) : Variant(QStringLiteral("x%")));
                   s->AddCondition(name, ops[i], "Val_" + name);
               }
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.C0 <> 0 AND t1.C1 <= 1 AND "
                          "t1.C2 >= 2 AND t1.C3 < 3 AND t1.C4 > 4 AND t1.C5 LIKE 'x%' AND "
                          "t1.C6 NOT LIKE 'x%' AND t1.C7 NOT IN 'x%' AND t1.C8 LIKE 'x%'\r\n")
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.C0 <> ? AND t1.C1 <= ? AND "
                          "t1.C2 >= ? AND t1.C3 < ? AND t1.C4 > ? AND t1.C5 LIKE ? AND "
                          "t1.C6 NOT LIKE ? AND t1.C7 NOT IN ? AND t1.C8 LIKE ?\r\n")
        << QVariantList{0, 1, 2, 3, 4, "x%", "x%", "x%", "x%"};

    // The condition has no operator and no right side, so the empty operator place leaves two
    // blanks between the column and IS NULL.
    QTest::newRow("is null and is not null: column, two blanks, keyword")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "A", "t1", true);
               s->AddCondition("A", QString(), QString(), StmtCondKind::IsNull);
               s->AddCondition("A", QString(), QString(), StmtCondKind::IsNotNull);
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.A  IS NULL AND t1.A  IS NOT NULL"
                          "\r\n")
        << QString() << QVariantList();

    QTest::newRow("is null on an unknown attribute is still written") << StmtFactory([] {
        auto s = select("T", "t1");
        s->AddCondition("Nope", QString(), QString(), StmtCondKind::IsNull);
        return s;
    }) << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE   IS NULL\r\n")
                                                                      << QString()
                                                                      << QVariantList();

    // The expected text shows the AND placement: an AND is inserted after the first comparison
    // before (, but none follows ( or the explicit OR, and none comes before ).
    QTest::newRow("brackets and OR: no AND after ( or OR, none before )")
        << StmtFactory([] {
               auto s = select("T", "t1");
               for (const char *c : {"A", "B", "C"}) {
                   column(*s, c, "t1", true);
                   literal(*s, QStringLiteral("Val_") + c, QString::fromLatin1(c));
               }
               s->AddCondition("A", "=", "Val_A");
               s->AddCondition(QString(), QString(), QString(), StmtCondKind::Open);
               s->AddCondition("B", "=", "Val_B");
               s->AddCondition(QString(), QString(), QString(), StmtCondKind::Or);
               s->AddCondition("C", "=", "Val_C");
               s->AddCondition(QString(), QString(), QString(), StmtCondKind::Close);
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\n"
                          "WHERE t1.A = 'A' AND ( t1.B = 'B' OR t1.C = 'C' )\r\n")
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.A = ? AND ( t1.B = ? OR t1.C = ? )"
                          "\r\n")
        << QVariantList{"A", "B", "C"};

    // Only the literal 2 in the sub-statement is bound. The bound form is the shared text with its
    // single "= 2" replaced by "= ?".
    QTest::newRow("exists with a linked sub-statement: link first in its WHERE")
        << StmtFactory(personWithAccountExists) << personWithAccountExistsSql
        << QString(personWithAccountExistsSql).replace("= 2", "= ?") << QVariantList{2};

    // The sub-statement has no link to the outer table, so its text holds no WHERE. Only the NOT
    // EXISTS with its bracketed sub-select appears.
    QTest::newRow("not exists with an unlinked sub-statement")
        << StmtFactory([] {
               auto s = select("Person", "t1");
               subStatement(*s, "Stmt_Sperre", select("Sperre", "t2a"));
               s->AddCondition(QString(), "NOT EXISTS", "Stmt_Sperre");
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM Person t1\r\n"
                          "WHERE  NOT EXISTS \r\n(SELECT * \r\nFROM Sperre t2a\r\n)\r\n")
        << QString() << QVariantList();

    // Keys of several pairs are joined with AND. The child key "2|Mandant" has the kind prefix 2,
    // so the expected text writes that key without a table alias on the parent side
    // ("Mandant=t3.Mandant").
    QTest::newRow("sibling joins in order, unqualified key kind 2")
        << StmtFactory([] {
               auto s = select("Person", "t1");
               column(*s, "Name", "t1");
               s->AddJoin("Konto", StmtJoinType::Inner, "t1", "t2", QStringLiteral("PersId"),
                          QStringLiteral("KtoPersId"));
               s->AddJoin("Bank", StmtJoinType::LeftOuter, "t1", "t3",
                          QVariantList{"BankId", "2|Mandant"}, QVariantList{"BankId", "Mandant"});
               return s;
           })
        << QStringLiteral("SELECT t1.Name as Name \r\nFROM Person t1 INNER JOIN Konto t2 ON  "
                          "t1.PersId=t2.KtoPersId LEFT OUTER JOIN Bank t3 ON  "
                          "t1.BankId=t3.BankId AND Mandant=t3.Mandant\r\n")
        << QString() << QVariantList();

    // Bank is joined to the joined table t2, not to t1. Its join with its own ON therefore nests
    // inside Konto's join, before t1's ON.
    QTest::newRow("a join of a joined table is written inside its parent's join")
        << StmtFactory([] {
               auto s = select("Person", "t1");
               s->AddJoin("Konto", StmtJoinType::Inner, "t1", "t2", QStringLiteral("PersId"),
                          QStringLiteral("KtoPersId"));
               s->AddJoin("Bank", StmtJoinType::LeftOuter, "t2", "t3", QStringLiteral("BankId"),
                          QStringLiteral("BankId"));
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM Person t1 INNER JOIN Konto t2 LEFT OUTER JOIN "
                          "Bank t3 ON  t2.BankId=t3.BankId ON  t1.PersId=t2.KtoPersId\r\n")
        << QString() << QVariantList();

    // The union pair becomes the main table: it is written in brackets under the alias t1, with
    // UNION on a line of its own. A default-constructed CStmt writes a SELECT here.
    QTest::newRow("union as derived main table")
        << StmtFactory([] {
               auto first = select("Bez", "t1a");
               column(*first, "A", "t1a");
               auto second = select("Bez", "t1b");
               // The second branch selects column B under the name A, so both branches deliver a
               // column named A.
               second->AddAttribute("A")->AddItem(StmtItemKind::Column, "t1b", "B");
               first->AddUnion(std::move(second));
               auto s = std::make_unique<CStmt>();
               s->SetTable(std::move(first), "t1");
               column(*s, "A", "t1", true);
               literal(*s, "Val_A", 7);
               s->AddCondition("A", "=", "Val_A");
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM \r\n(SELECT t1a.A as A \r\nFROM Bez t1a\r\n\r\n"
                          "UNION\r\nSELECT t1b.B as A \r\nFROM Bez t1b\r\n) t1\r\n"
                          "WHERE t1.A = 7\r\n")
        << QStringLiteral("SELECT * \r\nFROM \r\n(SELECT t1a.A as A \r\nFROM Bez t1a\r\n\r\n"
                          "UNION\r\nSELECT t1b.B as A \r\nFROM Bez t1b\r\n) t1\r\n"
                          "WHERE t1.A = ?\r\n")
        << QVariantList{7};

    // The derived table's text comes before the outer WHERE, so its value 1 is bound before the
    // outer 'M%' even though the outer literal was set first.
    QTest::newRow("derived table joined with its values in text order")
        << StmtFactory([] {
               auto s = select("Person", "t1");
               column(*s, "Name", "t1");
               literal(*s, "Val_Name", QStringLiteral("M%"));
               auto adr = select("Adr", "t2a");
               column(*adr, "AdrPersId", "t2a");
               column(*adr, "Std", "t2a", true);
               literal(*adr, "Val_Std", 1);
               adr->AddCondition("Std", "=", "Val_Std");
               s->AddJoin(std::move(adr), StmtJoinType::LeftOuter, "t1", "t2",
                          QStringLiteral("PersId"), QStringLiteral("AdrPersId"));
               s->AddCondition("Name", "~", "Val_Name");
               return s;
           })
        << QStringLiteral("SELECT t1.Name as Name \r\nFROM Person t1 LEFT OUTER JOIN \r\n"
                          "(SELECT t2a.AdrPersId as AdrPersId \r\nFROM Adr t2a\r\n"
                          "WHERE t2a.Std = 1\r\n) t2 ON  t1.PersId=t2.AdrPersId\r\n"
                          "WHERE t1.Name LIKE 'M%'\r\n")
        << QStringLiteral("SELECT t1.Name as Name \r\nFROM Person t1 LEFT OUTER JOIN \r\n"
                          "(SELECT t2a.AdrPersId as AdrPersId \r\nFROM Adr t2a\r\n"
                          "WHERE t2a.Std = ?\r\n) t2 ON  t1.PersId=t2.AdrPersId\r\n"
                          "WHERE t1.Name LIKE ?\r\n")
        << QVariantList{1, "M%"};

    // Sorting on B works even though it is condition-only; "Unknown" is dropped. desc is lower
    // case after the entry, and entries are separated by a comma and a blank.
    QTest::newRow("sort entries: desc, separated by comma and blank") << StmtFactory([] {
        auto s = select("T", "t1");
        column(*s, "A", "t1");
        column(*s, "B", "t1", true);
        s->AddSort("A", true);
        s->AddSort("B");
        s->AddSort("Unknown");
        return s;
    }) << QStringLiteral("SELECT t1.A as A \r\nFROM T t1\r\nORDER BY t1.A desc, t1.B")
                                                                      << QString()
                                                                      << QVariantList();

    // The collation is written after the entry and before desc, and the expression AB is
    // bracketed. Index 3 lies past the three sort entries and changes nothing in the expected
    // text.
    QTest::newRow("collated sort entries: the clause after the entry, an expression bracketed")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "A", "t1");
               CStmtAttribute *sum = s->AddAttribute("AB");
               sum->AddItem(StmtItemKind::Column, "t1", "A");
               sum->AddItem(StmtItemKind::Plus, QString());
               sum->AddItem(StmtItemKind::Column, "t1", "B");
               column(*s, "N", "t1");
               s->AddSort("A", true);
               s->AddSort("AB");
               s->AddSort("N");
               s->SetSortCollation(0, "COLLATE X");
               s->SetSortCollation(1, "COLLATE X");
               s->SetSortCollation(3, "COLLATE X");
               return s;
           })
        << QStringLiteral("SELECT t1.A as A,t1.A+t1.B as AB,t1.N as N \r\nFROM T t1\r\n"
                          "ORDER BY t1.A COLLATE X desc, (t1.A+t1.B) COLLATE X, t1.N")
        << QString() << QVariantList();

    // The ORDER BY line has no line end of its own before the union. The union text follows on the
    // next line, after UNION.
    QTest::newRow("sort followed directly by the union")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "A", "t1");
               s->AddSort("A");
               auto next = select("U", "t2");
               column(*next, "A", "t2");
               s->AddUnion(std::move(next));
               return s;
           })
        << QStringLiteral("SELECT t1.A as A \r\nFROM T t1\r\nORDER BY t1.A\r\nUNION\r\n"
                          "SELECT t2.A as A \r\nFROM U t2\r\n")
        << QString() << QVariantList();

    // The count sub-statement stands in the select list in brackets, opened on a new line and
    // named with "as Anzahl". Its link to t1 appears as its WHERE.
    QTest::newRow("sub-select in the select list")
        << StmtFactory([] {
               auto s = select("Person", "t1");
               column(*s, "Name", "t1");
               auto count = select("Konto", "t2a");
               CStmtAttribute *n = count->AddAttribute("N");
               n->AddItem(StmtItemKind::Count, QString());
               n->AddItem(StmtItemKind::OpenBracket, QString());
               n->AddItem(StmtItemKind::AllColumns, QString());
               n->AddItem(StmtItemKind::CloseBracket, QString());
               count->LinkTable(s.get(), "t2a", "t1", QStringLiteral("PersId"),
                                QStringLiteral("PersId"));
               s->AddAttribute("Anzahl")->AddItem(StmtItemKind::SubStmt, QString(),
                                                  std::move(count));
               return s;
           })
        << QStringLiteral("SELECT t1.Name as Name,\r\n(SELECT COUNT(*) as N \r\n"
                          "FROM Konto t2a\r\nWHERE   t2a.PersId=t1.PersId\r\n) as Anzahl \r\n"
                          "FROM Person t1\r\n")
        << QString() << QVariantList();

    // The value is set after the condition was added. The literal form quotes it as text, and the
    // bound form binds it in place of the parameter.
    QTest::newRow("parameter replaced by its value")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "A", "t1", true);
               param(*s, "Prm_A");
               s->AddCondition("A", "=", "Prm_A");
               s->GetParams().ParamByName("Prm_A").Value = QStringLiteral("x");
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.A = 'x'\r\n")
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.A = ?\r\n") << QVariantList{"x"};

    // SetValue with a list gives the parameter two values, so the IN list expands to "4, 5" in the
    // literal form and to two bound marks.
    QTest::newRow("array parameter fills an IN list")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "A", "t1", true);
               CStmtAttribute *list = s->AddAttribute("Prm_A", true);
               list->AddItem(StmtItemKind::OpenBracket, QString());
               list->AddItem(StmtItemKind::Param, QString(), "Prm_A");
               list->AddItem(StmtItemKind::CloseBracket, QString());
               s->AddCondition("A", "NOT IN", "Prm_A");
               s->GetParams().SetValue("Prm_A", QVariantList{4, 5});
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.A NOT IN (4, 5)\r\n")
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.A NOT IN (?, ?)\r\n")
        << QVariantList{4, 5};

    // The literal form writes dates in day.month.year and date/times with the time added. The
    // bound form passes a QDate and a QDateTime, which sameValues does not treat as equal to their
    // text.
    QTest::newRow("dates in German text, bound as dates")
        << StmtFactory([] {
               auto s = select("T", "t1");
               column(*s, "D", "t1", true);
               column(*s, "TS", "t1", true);
               literal(*s, "Val_D", QDate(2005, 12, 31));
               literal(*s, "Val_TS", QDateTime(QDate(2005, 1, 2), QTime(10, 30, 5)));
               s->AddCondition("D", "<=", "Val_D");
               s->AddCondition("TS", ">", "Val_TS");
               return s;
           })
        << QStringLiteral("SELECT * \r\nFROM T t1\r\n"
                          "WHERE t1.D <= '31.12.2005' AND t1.TS > '02.01.2005 10:30:05'\r\n")
        << QStringLiteral("SELECT * \r\nFROM T t1\r\nWHERE t1.D <= ? AND t1.TS > ?\r\n")
        << QVariantList{QDate(2005, 12, 31), QDateTime(QDate(2005, 1, 2), QTime(10, 30, 5))};

    // Without an alias, columns are written unqualified. The set pair on "Unknown" is dropped. The
    // WHERE line of an UPDATE ends without \r\n, unlike a SELECT.
    QTest::newRow("update with set pairs and the old key as parameter")
        << StmtFactory([] {
               auto s = std::make_unique<CStmt>(StmtKind::Update);
               s->SetTable("T", QString());
               column(*s, "A", QString());
               column(*s, "B", QString());
               column(*s, "Id", QString(), true);
               literal(*s, "Val_A", QStringLiteral("x"));
               literal(*s, "Val_B", 2.5);
               param(*s, "PrmOld_Id");
               s->AddSetPair("A", "Val_A");
               s->AddSetPair("B", "Val_B");
               s->AddSetPair("Unknown", "Val_B");
               s->AddCondition("Id", "=", "PrmOld_Id");
               // The old key's value is set through the parameter collection, so it is written as
               // 5 and bound as the third value, after the two set values.
               s->GetParams().ParamByName("PrmOld_Id").Value = 5;
               return s;
           })
        << QStringLiteral("UPDATE T\r\nSET A = 'x', B = 2.5\r\nWHERE Id = 5")
        << QStringLiteral("UPDATE T\r\nSET A = ?, B = ?\r\nWHERE Id = ?")
        << QVariantList{"x", 2.5, 5};

    // Each value is written in column order. The quote in O'Neil is doubled in the literal form,
    // the null is written as NULL and bound as an empty QVariant, and the parameter's value 7 is
    // written in.
    QTest::newRow("insert values, parameters of values collected")
        << StmtFactory([] {
               auto s = std::make_unique<CStmt>(StmtKind::Insert);
               s->SetTable("T", QString());
               for (const char *c : {"A", "B", "C"})
                   column(*s, c, QString());
               s->AddValue("Val_A")->AddItem(StmtItemKind::Literal, QString(), "O'Neil");
               s->AddValue("Val_B")->AddItem(StmtItemKind::Literal, QString(), Var::null());
               s->AddValue("Prm_C")->AddItem(StmtItemKind::Param, QString(), "Prm_C");
               s->GetParams().ParamByName("Prm_C").Value = 7;
               return s;
           })
        << QStringLiteral("INSERT INTO T(A,B,C)\r\nVALUES( 'O''Neil',NULL,7)")
        << QStringLiteral("INSERT INTO T(A,B,C)\r\nVALUES( ?,?,?)")
        << QVariantList{"O'Neil", QVariant(), 7};

    // A sub-statement as the only value writes its SELECT directly after the column list, without
    // VALUES or brackets.
    QTest::newRow("insert from a sub-select: no VALUES, no brackets") << StmtFactory([] {
        auto s = std::make_unique<CStmt>(StmtKind::Insert);
        s->SetTable("T", QString());
        column(*s, "A", QString());
        auto src = select("S", "s1");
        column(*src, "A", "s1");
        s->AddValue("Stmt_S")->AddItem(StmtItemKind::SubStmt, QString(), std::move(src));
        return s;
    }) << QStringLiteral("INSERT INTO T(A)\r\n \r\nSELECT s1.A as A \r\nFROM S s1\r\n")
                                                                      << QString()
                                                                      << QVariantList();

    // The WHERE line of a DELETE ends without \r\n, as with UPDATE.
    QTest::newRow("delete with condition") << StmtFactory([] {
        auto s = std::make_unique<CStmt>(StmtKind::Delete);
        s->SetTable("T", QString());
        column(*s, "Id", QString(), true);
        literal(*s, "Val_Id", 3);
        s->AddCondition("Id", "=", "Val_Id");
        return s;
    }) << QStringLiteral("DELETE FROM T\r\nWHERE Id = 3")
                                           << QStringLiteral("DELETE FROM T\r\nWHERE Id = ?")
                                           << QVariantList{3};

    // With no condition the text ends after the FROM line's line end.
    QTest::newRow("delete without condition") << StmtFactory([] {
        auto s = std::make_unique<CStmt>(StmtKind::Delete);
        s->SetTable("T", QString());
        return s;
    }) << QStringLiteral("DELETE FROM T\r\n") << QString()
                                              << QVariantList();

    // 7 is not one of the StmtKind values used in this file. Both forms are expected to be empty,
    // and no value is bound.
    QTest::newRow("unknown kind gives no text") << StmtFactory([] {
        auto s = std::make_unique<CStmt>(7);
        s->SetTable("T", "t1");
        return s;
    }) << QString() << QString() << QVariantList();
}

} // namespace

// Registration makes the condition-call list usable as a QTest data column in conditionEntries.
Q_DECLARE_METATYPE(QList<CondCall>)

class TestCStmt : public QObject
{
    Q_OBJECT
private slots:
    // The two tests share one row set, so every statement row is checked for its own text and for
    // its copy's.
    void statementText_data() { addStatementRows(); }
    void statementText();
    void copyWritesTheSameText_data() { addStatementRows(); }
    void copyWritesTheSameText();
    void missingOrJoinedTableIsRefused_data();
    void missingOrJoinedTableIsRefused();
    void conditionEntries_data();
    void conditionEntries();
    void clearConditions_data();
    void clearConditions();
    void joinKeyLists_data();
    void joinKeyLists();
    void formatValue_data();
    void formatValue();
    void formatValueRefusesNonFiniteNumbers();
    void replaceParams_data();
    void replaceParams();
    void convertWildcards_data();
    void convertWildcards();
    void likePatternOfTypedText_data();
    void likePatternOfTypedText();
    void parametersCollected();
    void parameterValuesSurviveRebuild();
    void uncollectedParameterIsReported();
    void madeValues_data();
    void madeValues();
    void copyIsIndependent();
    void copyRepointsLinkToCopiedOuterTable();
    void copyDropsLinkToMissingOuterAlias();
    void copyTablesOnly();
    void linkToFreedOuterTableIsCut();
    void removeAttribute();
    void setAliasRenamesItems();
    void attributeTableAlias_data();
    void attributeTableAlias();
    void tableNamesAndLookup();
    void statementFlags();
};

void TestCStmt::statementText()
{
    QFETCH(StmtFactory, factory);
    QFETCH(QString, literalText);
    QFETCH(QString, boundText);
    QFETCH(QVariantList, boundValues);

    // The factory builds a new statement each time, so the literal and bound forms are taken from
    // one untouched statement.
    auto s = factory();
    QCOMPARE(literalSql(*s), literalText);
    const CStmtBoundSql bound = s->GetBoundSql();
    // A null boundText stands for the literal text, so rows without bound values only need one
    // expected text.
    QCOMPARE(bound.sql, boundText.isNull() ? literalText : boundText);
    QVERIFY2(sameValues(bound.values, boundValues), qPrintable(valuesText(bound.values)));
}

void TestCStmt::copyWritesTheSameText()
{
    QFETCH(StmtFactory, factory);
    QFETCH(QString, literalText);

    auto original = factory();
    auto copy = original->Copy();
    // Parameter values are assigned from the original before the copy writes its text. Rows that
    // set parameter values therefore expect exactly the original's literal text.
    copy->GetParams().AssignValues(original->GetParams());
    QCOMPARE(literalSql(*copy), literalText);
    QCOMPARE(copy->Kind(), original->Kind());
}

void TestCStmt::missingOrJoinedTableIsRefused_data()
{
    // kind is an int column so that rows can give StmtKind values; withJoin adds a table and a
    // join to one statement, which UPDATE, INSERT and DELETE refuse.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withJoin");
    QTest::addColumn<QString>("message");
    const QString update = QStringLiteral(
        "NO OR MORE THAN ONE TABLE - IF THE STATEMENT SHOULD HAVE MORE TABLES USE A VIEW");
    const QString other = QStringLiteral("NO OR MORE THAN ONE TABLE");
    QTest::newRow("select without table")
        << int(StmtKind::Select) << false
        << QStringLiteral("NO TABLE IN STATEMENT - ADD A TABLE BEFORE EXECUTE");
    QTest::newRow("update without table") << int(StmtKind::Update) << false << update;
    QTest::newRow("update with join") << int(StmtKind::Update) << true << update;
    QTest::newRow("insert without table") << int(StmtKind::Insert) << false << other;
    QTest::newRow("insert with join") << int(StmtKind::Insert) << true << other;
    QTest::newRow("delete without table") << int(StmtKind::Delete) << false << other;
    QTest::newRow("delete with join") << int(StmtKind::Delete) << true << other;
}

void TestCStmt::missingOrJoinedTableIsRefused()
{
    QFETCH(int, kind);
    QFETCH(bool, withJoin);
    QFETCH(QString, message);

    // Without withJoin the statement has no table at all.
    CStmt s(kind);
    if (withJoin) {
        s.SetTable("T", "t1");
        s.AddJoin("U", StmtJoinType::Inner, "t1", "t2", QStringLiteral("Id"), QStringLiteral("Id"));
    }
    try {
        // GetSQL must throw a VxError with the row's exact message. The bound form must refuse the
        // same statement as well.
        s.GetSQL();
        QFAIL("no error raised");
    } catch (const VxError &e) {
        QCOMPARE(e.message(), message);
    }
    QVERIFY_THROWS_EXCEPTION(VxError, s.GetBoundSql());
}

void TestCStmt::conditionEntries_data()
{
    // kinds and fixedFlags list the resulting entries as numbers separated by blanks, including
    // the ANDs the statement inserts on its own.
    QTest::addColumn<QList<CondCall>>("calls");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("fixedFlags");

    const int cmp = StmtCondKind::Compare;
    const CondCall a{"A", "=", "Val_A", cmp, false};
    const CondCall aFixed{"A", "=", "Val_A", cmp, true};
    // Traced: a, Open, a, Close give "0 3 1 0 2". The inserted AND between the first comparison
    // and the bracket shows as 3, and none follows the bracket or precedes the close.
    QTest::newRow("no AND after ( and none before )")
        << QList<CondCall>{a,
                           {"", "", "", StmtCondKind::Open, false},
                           a,
                           {"", "", "", StmtCondKind::Close, false}}
        << "0 3 1 0 2"
        << "0 0 0 0 0";
    // An AND is inserted before each IS NULL and IS NOT NULL entry, giving five entries for three
    // calls.
    QTest::newRow("AND before IS NULL and IS NOT NULL")
        << QList<CondCall>{a,
                           {"A", "", "", StmtCondKind::IsNull, false},
                           {"A", "", "", StmtCondKind::IsNotNull, false}}
        << "0 3 5 3 6"
        << "0 0 0 0 0";
    QTest::newRow("no AND after an explicit OR")
        << QList<CondCall>{a, {"", "", "", StmtCondKind::Or, false}, a} << "0 4 0"
        << "0 0 0";
    QTest::newRow("AND after ) before the next comparison")
        << QList<CondCall>{{"", "", "", StmtCondKind::Open, false},
                           a,
                           {"", "", "", StmtCondKind::Close, false},
                           a}
        << "1 0 2 3 0"
        << "0 0 0 0 0";
    // These rows expect no entry at all: a call that names an unknown right side, a lower-case
    // operator or no operator is dropped without an exception.
    QTest::newRow("unknown right attribute: nothing added, nothing raised")
        << QList<CondCall>{{"A", "=", "Nope", cmp, false}} << ""
        << "";
    QTest::newRow("operator texts are exact: lower case is unknown")
        << QList<CondCall>{{"A", "like", "Val_A", cmp, false}} << ""
        << "";
    QTest::newRow("missing operator makes no comparison")
        << QList<CondCall>{{"A", "", "Val_A", cmp, false}} << ""
        << "";
    // The first call, with an empty left side and =, adds nothing. EXISTS and NOT EXISTS are added
    // with an AND between them.
    QTest::newRow("missing left side only allowed for EXISTS")
        << QList<CondCall>{{"", "=", "Val_A", cmp, false},
                           {"", "EXISTS", "Val_A", cmp, false},
                           {"", "NOT EXISTS", "Val_A", cmp, false}}
        << "0 3 0"
        << "0 0 0";
    // Unlike a comparison, IS NULL is added even when its attribute is unknown.
    QTest::newRow("IS NULL on an unknown attribute is added")
        << QList<CondCall>{{"Nope", "", "", StmtCondKind::IsNull, false}} << "5"
        << "0";
    // An inserted AND takes the fixed flag only when the entries on both sides are fixed, as these
    // three rows show.
    QTest::newRow("AND between fixed entries is fixed")
        << QList<CondCall>{aFixed, aFixed} << "0 3 0"
        << "1 1 1";
    QTest::newRow("AND before a loose entry is loose") << QList<CondCall>{aFixed, a} << "0 3 0"
                                                       << "1 0 0";
    QTest::newRow("AND before the first fixed entry is loose")
        << QList<CondCall>{a, aFixed} << "0 3 0"
        << "0 0 1";
}

// All rows use the same statement on T with a condition-only column A and the literal Val_A = 1.
// The calls differ per row.
void TestCStmt::conditionEntries()
{
    QFETCH(QList<CondCall>, calls);
    QFETCH(QString, kinds);
    QFETCH(QString, fixedFlags);

    auto s = select("T", "t1");
    column(*s, "A", "t1", true);
    literal(*s, "Val_A", 1);
    for (const CondCall &c : calls)
        s->AddCondition(c.left, c.op, c.right, c.kind, c.fixed);
    QStringList gotKinds, gotFixed;
    // Conditions() also holds the AND entries the statement inserted, so both strings count them.
    for (const auto &c : s->Conditions()) {
        gotKinds << QString::number(c->ConditionKind());
        gotFixed << (c->Fixed() ? "1" : "0");
    }
    QCOMPARE(gotKinds.join(' '), kinds);
    QCOMPARE(gotFixed.join(' '), fixedFlags);
}

void TestCStmt::clearConditions_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("remaining");

    // After ClearConditions(false) only the fixed B and S comparisons remain, and Val_C, used only
    // by the loose entry, is gone.
    QTest::newRow("loose entries go, fixed ones and their operands stay")
        << false
        << QStringLiteral("SELECT t1.A as A \r\nFROM T t1\r\nWHERE t1.B = 1 AND t1.S = 2\r\n"
                          "ORDER BY t1.S")
        << QStringList{"A", "B", "Val_B", "S", "Val_S"};
    // ClearConditions(true) removes every condition together with the attributes used only by
    // them. S stays because the sort still uses it.
    QTest::newRow("all entries go; attributes still sorted on stay")
        << true << QStringLiteral("SELECT t1.A as A \r\nFROM T t1\r\nORDER BY t1.S")
        << QStringList{"A", "S"};
}

void TestCStmt::clearConditions()
{
    QFETCH(bool, all);
    QFETCH(QString, text);
    QFETCH(QStringList, remaining);

    // A is a visible column and B a condition-only one with a fixed condition on it.
    auto s = select("T", "t1");
    column(*s, "A", "t1");
    column(*s, "B", "t1", true);
    literal(*s, "Val_B", 1);
    s->AddCondition("B", "=", "Val_B", StmtCondKind::Compare, true);
    // S is used by a fixed condition and later by a loose one, which clears its fixed flag;
    // it must not be removed under the fixed condition.
    column(*s, "S", "t1", true);
    literal(*s, "Val_S", 2);
    s->AddCondition("S", "=", "Val_S", StmtCondKind::Compare, true);
    // Val_C is used only by the loose condition on S.
    literal(*s, "Val_C", 3);
    s->AddCondition("S", "<>", "Val_C");
    s->AddSort("S");
    // Val_X serves only as the set pair's value; the empty SetPairs check shows that clearing
    // removes set pairs as well.
    s->AddAttribute("Val_X", true);
    s->AddSetPair("A", "Val_X");
    param(*s, "Prm_C");
    // The parameter collection is built before clearing, so the IsEmpty check at the end shows
    // that ClearConditions empties it.
    s->GetParams();

    // all chooses between dropping only loose entries and dropping every entry.
    s->ClearConditions(all);
    QCOMPARE(s->GetSelectSQL(), text);
    QVERIFY(s->SetPairs().empty());
    QStringList names;
    for (const auto &a : s->Attributes())
        names << a->Name();
    QCOMPARE(names, remaining);
    QVERIFY(s->GetParams().IsEmpty());
}

// Keys may be one text or a list. A "kind|name" prefix of 2 writes that key unqualified. Pairs are
// made only from a text with a text or from lists of equal length.
void TestCStmt::joinKeyLists_data()
{
    QTest::addColumn<QVariant>("parentKeys");
    QTest::addColumn<QVariant>("childKeys");
    QTest::addColumn<QString>("fromLine");

    QTest::newRow("two texts") << QVariant("A") << QVariant("B")
                               << "FROM T t1 INNER JOIN U t2 ON  t1.A=t2.B";
    QTest::newRow("two arrays of equal length")
        << QVariant(QVariantList{"A", "C"}) << QVariant(QVariantList{"B", "2|D"})
        << "FROM T t1 INNER JOIN U t2 ON  t1.A=t2.B AND t1.C=D";
    QTest::newRow("arrays of different length give no pair")
        << QVariant(QVariantList{"A", "C"}) << QVariant(QVariantList{"B"})
        << "FROM T t1 INNER JOIN U t2 ON ";
    QTest::newRow("text and array give no pair")
        << QVariant("A") << QVariant(QVariantList{"B"}) << "FROM T t1 INNER JOIN U t2 ON ";
    QTest::newRow("empty text gives no pair")
        << QVariant("") << QVariant("B") << "FROM T t1 INNER JOIN U t2 ON ";
    QTest::newRow("non-text element skipped")
        << QVariant(QVariantList{1, "C"}) << QVariant(QVariantList{"B", "D"})
        << "FROM T t1 INNER JOIN U t2 ON  t1.C=t2.D";
    // A prefix that is not a number ("x") keeps the key qualified. The child key with prefix 2 is
    // written unqualified.
    QTest::newRow("kind that is no number counts as qualified")
        << QVariant("x|A") << QVariant("2|B") << "FROM T t1 INNER JOIN U t2 ON  t1.A=B";
}

void TestCStmt::joinKeyLists()
{
    QFETCH(QVariant, parentKeys);
    QFETCH(QVariant, childKeys);
    QFETCH(QString, fromLine);

    auto s = select("T", "t1");
    // The join to the known alias t1 must succeed. The join naming the unknown parent alias "nope"
    // must fail and add nothing to the text.
    QVERIFY(s->AddJoin("U", StmtJoinType::Inner, "t1", "t2", parentKeys, childKeys));
    QVERIFY(!s->AddJoin("V", StmtJoinType::Inner, "nope", "t3", parentKeys, childKeys));
    QCOMPARE(s->GetSelectSQL().split("\r\n").at(1), fromLine);
}

void TestCStmt::formatValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("literal");

    // An explicit null and an empty QVariant are both written as NULL.
    QTest::newRow("null") << Var::null() << "NULL";
    QTest::newRow("empty") << QVariant() << "NULL";
    // Floats always use a decimal point, even where a German locale would write a comma.
    QTest::newRow("float with decimal point, not the German comma") << QVariant(1234.5) << "1234.5";
    // The float text keeps 15 significant digits, so the binary remainder of 0.1 + 0.2 vanishes
    // and 0.3 is written.
    QTest::newRow("float binary noise beyond 15 digits hidden") << QVariant(0.1 + 0.2) << "0.3";
    QTest::newRow("float negative") << QVariant(-2.5) << "-2.5";
    QTest::newRow("float 15 integral digits fixed")
        << QVariant(123456789012345.0) << "123456789012345";
    // The switch to an exponent depends on magnitude: 15 integral digits stay fixed, while 1e15,
    // with 16, is written as "1E15".
    QTest::newRow("float 16 integral digits exponent") << QVariant(1e15) << "1E15";
    QTest::newRow("float large exponent") << QVariant(1e20) << "1E20";
    // On the small side 0.00001 still stays fixed, while 1.5e-6 switches to the exponent form.
    QTest::newRow("float smallest fixed") << QVariant(0.00001) << "0.00001";
    QTest::newRow("float small exponent") << QVariant(1.5e-6) << "1.5E-6";
    // Money values are written with a point, no thousands separators and up to four decimal
    // places.
    QTest::newRow("money with point, no thousands separators")
        << QVariant::fromValue(*Money::fromString("1234567.89")) << "1234567.89";
    QTest::newRow("money negative fraction")
        << QVariant::fromValue(*Money::fromString("-0.5")) << "-0.5";
    QTest::newRow("money four places")
        << QVariant::fromValue(*Money::fromString("0.0001")) << "0.0001";
    // 64-bit integers are written exactly. This value cannot be held exactly by a double, so it
    // shows that it is not converted through one.
    QTest::newRow("integer beyond double precision")
        << QVariant(qint64(9007199254740993)) << "9007199254740993";
    QTest::newRow("unsigned integer")
        << QVariant(quint64(18446744073709551615ULL)) << "18446744073709551615";
    // Booleans are written as 1 and 0.
    QTest::newRow("bool true") << QVariant(true) << "1";
    QTest::newRow("bool false") << QVariant(false) << "0";
    QTest::newRow("text quote doubled") << QVariant("O'Neil") << "'O''Neil'";
    // A backslash has no special meaning in the written text; only the quote is doubled.
    QTest::newRow("text backslash kept, quote doubled") << QVariant("a\\'b") << "'a\\''b'";
    QTest::newRow("text empty") << QVariant("") << "''";
    QTest::newRow("text umlauts and euro")
        << QVariant(QString::fromUtf8("Größe €")) << QString::fromUtf8("'Größe €'");
    QTest::newRow("date in German short format") << QVariant(QDate(2005, 12, 31)) << "'31.12.2005'";
    // A date/time at midnight is written as the date alone. Any other time adds the time with
    // seconds.
    QTest::newRow("date/time at midnight is the date")
        << QVariant(QDateTime(QDate(2005, 12, 31), QTime(0, 0))) << "'31.12.2005'";
    QTest::newRow("date/time with long time")
        << QVariant(QDateTime(QDate(2005, 3, 1), QTime(9, 5, 7))) << "'01.03.2005 09:05:07'";
    // An invalid date is written as NULL rather than as an empty quoted text.
    QTest::newRow("invalid date is NULL, not an empty text") << QVariant(QDate()) << "NULL";
    QTest::newRow("array joined by comma and blank") << QVariant(QVariantList{1, 2}) << "1, 2";
    QTest::newRow("array of texts") << QVariant(QVariantList{"a", "b'c"}) << "'a', 'b''c'";
    QTest::newRow("array empty") << QVariant(QVariantList{}) << "";
    // Nested lists are flattened into one comma-separated list, and the null element is written as
    // NULL.
    QTest::newRow("array nested with null")
        << QVariant(QVariantList{1, QVariantList{2, Var::null()}}) << "1, 2, NULL";
    // Types with no rule of their own are written as quoted text, with the quote doubled.
    QTest::newRow("other types are quoted text") << QVariant(QByteArray("x'y")) << "'x''y'";
}

void TestCStmt::formatValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, literal);
    QCOMPARE(CStmt::FormatValue(value), literal);
}

void TestCStmt::formatValueRefusesNonFiniteNumbers()
{
    // NaN and both infinities make both the literal form and the bound form throw a VxError
    // instead of writing a value.
    for (double v : {qQNaN(), qInf(), -qInf()}) {
        QVERIFY_THROWS_EXCEPTION(VxError, CStmt::FormatValue(v));
        QVERIFY_THROWS_EXCEPTION(VxError, CStmt::BindValue(v));
    }
}

void TestCStmt::replaceParams_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Val_AB begins with the whole of Val_A, so these rows show that a name is replaced only where
    // the name ends at a delimiter.
    const QStringList ab{"Val_A", "Val_AB"};
    const QVariantList v12{1, 2};
    // Traced: ":Val_AB" is not followed by a delimiter after Val_A, so it is taken as Val_AB and
    // gets 2; ":Val_A" at the end of the text gets 1.
    QTest::newRow("longer name not eaten by a shorter one") << ab << v12 << ":Val_AB = :Val_A"
                                                            << "2 = 1";
    QTest::newRow("name ending the text") << ab << v12 << "x = :Val_A"
                                          << "x = 1";
    QTest::newRow("delimiters blank comma semicolon bracket line end")
        << ab << v12 << "(:Val_A,:Val_A;:Val_A)\r\n:Val_A\n"
        << "(1,1;1)\r\n1\n";
    // + and * also end a name, so ":Val_A+" is replaced by 1.
    QTest::newRow("name followed by an operator is still a whole name")
        << ab << v12 << ":Val_A+:Val_AB*2"
        << "1+2*2";
    // The letter C and the underscore continue the identifier, so neither text matches a known
    // name and both stay as they are.
    QTest::newRow("name inside a longer identifier is not replaced")
        << ab << v12 << ":Val_ABC :Val_A_"
        << ":Val_ABC :Val_A_";
    // Text between quotes is copied unchanged, including a ':Val_A' inside it, and a doubled quote
    // does not end the quoted part.
    QTest::newRow("quoted literal is not rewritten") << ab << v12 << "'a :Val_A b' = :Val_A"
                                                     << "'a :Val_A b' = 1";
    QTest::newRow("doubled quote inside a literal") << ab << v12 << "'it''s :Val_A ', :Val_A"
                                                    << "'it''s :Val_A ', 1";
    // When no closing quote follows, the rest of the text is copied without replacement.
    QTest::newRow("unterminated quote copied as it stands") << ab << v12 << "'abc :Val_A"
                                                            << "'abc :Val_A";
    QTest::newRow("names are case-sensitive") << ab << v12 << ":val_a"
                                              << ":val_a";
    QTest::newRow("unknown name kept") << ab << v12 << ":Nope, :"
                                       << ":Nope, :";
    // The value of Val_A is formatted and inserted as quoted text, and scanning goes on after it,
    // so the ":Val_B" inside the value is not replaced.
    QTest::newRow("inserted value is not searched again")
        << QStringList{"Val_A", "Val_B"} << QVariantList{"x :Val_B y", 2} << ":Val_A"
        << "'x :Val_B y'";
    // With two parameters of the same name, the first one's value is used.
    QTest::newRow("first of repeated names wins")
        << QStringList{"Val_A", "Val_A"} << QVariantList{1, 9} << ":Val_A"
        << "1";
    // A parameter without a value is written as NULL, as FormatValue writes an empty QVariant.
    QTest::newRow("unset value written as NULL")
        << QStringList{"Val_A"} << QVariantList{QVariant()} << "x = :Val_A"
        << "x = NULL";
}

void TestCStmt::replaceParams()
{
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    CStmtParams params;
    // Parameters are added in row order; this order is what decides "first of repeated names
    // wins".
    for (qsizetype i = 0; i < names.size(); ++i)
        params.Add(names[i], values[i]);
    // The text is changed in place, which is why the comparison reads text afterwards.
    CStmt::ReplaceParams(params, text);
    QCOMPARE(text, expected);
}

void TestCStmt::convertWildcards_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only a star at the start or end becomes %. A star inside, as in "a*b", stays. A single star
    // is both first and last and becomes one %.
    QTest::newRow("both ends") << "*Mei*"
                               << "%Mei%";
    QTest::newRow("lone star") << "*"
                               << "%";
    QTest::newRow("two stars") << "**"
                               << "%%";
    QTest::newRow("inner star kept") << "a*b"
                                     << "a*b";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCStmt::convertWildcards()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    CStmt::ConvertWildcards(text);
    QCOMPARE(text, expected);
}

// LikePattern escapes %, _, [ and ! with ! and turns leading and trailing stars into %. A
// backslash and a quote pass through unchanged.
void TestCStmt::likePatternOfTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pattern");
    const QList<std::pair<QString, QString>> cases{
        {"%", "!%"},        {"_", "!_"},
        {"\\", "\\"},       {"\\'", "\\'"},
        {"*%*", "%!%%"},    {"M_ier*", "M!_ier%"},
        {"100%", "100!%"},  {"[abc]", "![abc]"},
        {"!", "!!"},        {"*", "%"},
        {"**", "%%"},       {"a*b", "a*b"},
        {"*Mei*", "%Mei%"}, {"", ""},
    };
    // Each typed text names its row; the empty text gets a name of its own, so that no row has an
    // empty name.
    for (const auto &[typed, pattern] : cases)
        QTest::newRow(qPrintable(typed.isEmpty() ? QStringLiteral("(empty)") : typed))
            << typed << pattern;
}

void TestCStmt::likePatternOfTypedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, pattern);
    QCOMPARE(CStmt::LikePattern(typed), pattern);
}

void TestCStmt::parametersCollected()
{
    // Attribute items first (sub-statements recursively), then derived tables joined to the
    // main table; not the derived main table nor deeper joins.
    auto derivedMain = select("M", "m1");
    // Prm_Main lies in the derived main table, which the collection does not visit.
    param(*derivedMain, "Prm_Main");
    auto s = std::make_unique<CStmt>();
    s->SetTable(std::move(derivedMain), "t1");
    param(*s, "Prm_A");
    auto sub = select("S", "s1");
    param(*sub, "Prm_B");
    auto subSub = select("SS", "s2");
    param(*subSub, "Prm_C");
    subStatement(*sub, "Stmt_SS", std::move(subSub));
    subStatement(*s, "Stmt_S", std::move(sub));
    auto joined = select("J", "j1");
    param(*joined, "Prm_D");
    CStmtTable *j = s->AddJoin(std::move(joined), StmtJoinType::Inner, "t1", "t2",
                               QStringLiteral("Id"), QStringLiteral("Id"));
    QVERIFY(j);
    auto deeper = select("K", "k1");
    param(*deeper, "Prm_Deep");
    s->AddJoin(std::move(deeper), StmtJoinType::Inner, "t2", "t3", QStringLiteral("Id"),
               QStringLiteral("Id"));
    // Adding Prm_A a second time keeps both entries; the collection does not merge duplicate
    // names.
    param(*s, "Prm_A");
    // A value's parameter is not collected for a SELECT; the INSERT below shows that it is
    // collected there.
    s->AddValue("Prm_V")->AddItem(StmtItemKind::Param, QString(), "Prm_V");

    QStringList names;
    for (const CStmtParam &p : s->GetParams())
        names << p.Name;
    // The order follows the existing comment: the two Prm_A attributes, then Prm_B with Prm_C from
    // its nested sub-statement, then Prm_D of the joined derived table. Prm_Main and Prm_Deep are
    // absent.
    QCOMPARE(names, (QStringList{"Prm_A", "Prm_A", "Prm_B", "Prm_C", "Prm_D"}));

    // A parameter added inside an embedded sub-statement reaches the outer collection.
    param(*s->FindAttribute("Stmt_S")->Item(0)->SubStmt(), "Prm_Later");
    // The lower-case lookup finds Prm_Later, so FindParam ignores case, and the collection picks
    // up a parameter added after it was first built.
    QVERIFY(s->GetParams().FindParam("prm_later"));

    CStmt insert(StmtKind::Insert);
    insert.SetTable("T", QString());
    insert.AddValue("Prm_V")->AddItem(StmtItemKind::Param, QString(), "Prm_V");
    // For an INSERT the value's parameter is collected, and it is the only entry.
    QCOMPARE(insert.GetParams().Count(), 1);
    QCOMPARE(insert.GetParams()[0].Name, QStringLiteral("Prm_V"));
}

void TestCStmt::parameterValuesSurviveRebuild()
{
    auto s = select("T", "t1");
    param(*s, "Prm_A");
    column(*s, "A", "t1", true);
    s->AddCondition("A", "=", "Prm_A");
    // The value is set on the collection before it is rebuilt by the next condition.
    s->GetParams().ParamByName("Prm_A").Value = 5;
    // A restriction added after the value was set rebuilds the collection.
    param(*s, "Prm_B");
    s->AddCondition("A", "<>", "Prm_B");
    // The rebuilt collection holds both parameters; Prm_A keeps the value 5 set earlier.
    QCOMPARE(s->GetParams().Count(), 2);
    QCOMPARE(s->GetParams().ParamByName("Prm_A").Value, QVariant(5));
    QVERIFY(Var::isEmpty(s->GetParams().ParamByName("Prm_B").Value));
    // The parameter without a value is written as NULL, even after a comparison operator.
    QCOMPARE(literalSql(*s), QStringLiteral("SELECT * \r\nFROM T t1\r\n"
                                            "WHERE t1.A = 5 AND t1.A <> NULL\r\n"));
    // Looking up a name that is not in the collection throws a VxError.
    QVERIFY_THROWS_EXCEPTION(VxError, s->GetParams().ParamByName("Prm_Missing"));
}

void TestCStmt::uncollectedParameterIsReported()
{
    // A parameter inside a derived main table is not in the statement's collection: the
    // literal text keeps its name (and fails at the server), the bound form refuses at once.
    auto inner = select("M", "m1");
    column(*inner, "A", "m1", true);
    param(*inner, "Prm_A");
    inner->AddCondition("A", "=", "Prm_A");
    CStmt s;
    s.SetTable(std::move(inner), "t1");
    QVERIFY(literalSql(s).contains(":Prm_A"));
    try {
        s.GetBoundSql();
        QFAIL("no error raised");
    } catch (const VxError &e) {
        // The message must name the parameter between the quotation marks „ and “.
        QVERIFY2(e.message().contains(QStringLiteral("„Prm_A“")), qPrintable(e.message()));
    }
}

// A statement goes with its values written in only when every value is one the program made:
// made literals and parameters, also in a sub-statement and in a copy; a literal of SetLiteral,
// a parameter set with SetValue or overwritten after it was made, a list and a typed pattern
// keep the whole statement bound.
void TestCStmt::madeValues_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("allMade");
    // The same enum is repeated in madeValues. Both must list the cases in the same order, since
    // rows pass them as int.
    enum How { Made, Plain, ParamMade, ParamPlain, ParamOverwritten, List, Pattern, MadeList };
    QTest::newRow("made literal") << "Val_B" << int(Made) << true;
    QTest::newRow("made list") << "Val_B" << int(MadeList) << true;
    QTest::newRow("plain literal") << "Val_B" << int(Plain) << false;
    QTest::newRow("made parameter") << "Prm_B" << int(ParamMade) << true;
    QTest::newRow("parameter set as value") << "Prm_B" << int(ParamPlain) << false;
    QTest::newRow("parameter overwritten") << "Prm_B" << int(ParamOverwritten) << false;
    QTest::newRow("list") << "Val_B" << int(List) << false;
    QTest::newRow("typed pattern") << "Val_B" << int(Pattern) << false;
}

// One outer statement on Person with a made date literal and an EXISTS over a linked
// sub-statement. Only the sub-statement's value on B varies by row; every row checks the original
// and its copy alike.
void TestCStmt::madeValues()
{
    QFETCH(QString, right);
    QFETCH(int, how);
    QFETCH(bool, allMade);
    enum How { Made, Plain, ParamMade, ParamPlain, ParamOverwritten, List, Pattern, MadeList };
    auto outer = select("Person", "t1");
    column(*outer, "A", "t1", true);
    outer->SetMadeLiteral("Val_A", QDate(2025, 1, 31));
    outer->AddCondition("A", "<", "Val_A");
    auto sub = select("Konto", "t1a");
    column(*sub, "B", "t1a", true);
    if (how == Made)
        sub->SetMadeLiteral(right, 7);
    else if (how == Plain)
        sub->SetLiteral(right, 7);
    else if (how == List)
        sub->SetLiteral(right, QVariantList{7, 8});
    else if (how == MadeList)
        sub->SetMadeList(right, {7, 8});
    else if (how == Pattern)
        sub->SetLiteral(right, QStringLiteral("Kto*"));
    else
        param(*sub, right);
    // The typed pattern goes through AddPatternCondition; the two list cases use IN; all other
    // cases use =.
    if (how == Pattern)
        sub->AddPatternCondition("B", "~", right);
    else
        sub->AddCondition("B", how == List || how == MadeList ? "IN" : "=", right);
    sub->LinkTable(outer.get(), "t1a", "t1", QStringLiteral("KtoPersId"), QStringLiteral("PersId"));
    subStatement(*outer, "Stmt_Konto", std::move(sub));
    outer->AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    outer->AddCondition("", "EXISTS", "Stmt_Konto", StmtCondKind::Compare, true);
    CStmtParams &params = outer->GetParams();
    // ParamOverwritten first sets a made value and then overwrites it with 8 below, which rows
    // expect to make the statement not all made.
    if (how == ParamMade || how == ParamOverwritten)
        QVERIFY(params.SetMadeValue(right, 7));
    if (how == ParamPlain)
        QVERIFY(params.SetValue(right, 7));
    if (how == ParamOverwritten)
        params.ParamByName(right).Value = 8;

    const std::unique_ptr<CStmt> copy = outer->Copy();
    // The copy gets its parameter values from the original, so both statements must give the same
    // AllMade result.
    copy->GetParams().AssignValues(params);
    for (CStmt *stmt : {outer.get(), copy.get()}) {
        const CStmtBoundSql bound = stmt->GetBoundSql();
        QCOMPARE(bound.AllMade(), allMade);
        if (!allMade)
            continue;
        // The outer date is bound first and the sub-statement's values after it; the made list
        // adds its second element, giving three values.
        QCOMPARE(bound.values.size(), how == MadeList ? 3 : 2);
        // Each bound value has a made value at the same position, so index 1 is the
        // sub-statement's 7 in every all-made row.
        QCOMPARE(bound.madeValues.size(), bound.values.size());
        QCOMPARE(bound.madeValues[0].Date(), QDate(2025, 1, 31));
        QCOMPARE(bound.madeValues[1].Integer(), 7);
        // What is bound is what the made values say.
        QCOMPARE(bound.values[1], QVariant(qint64(7)));
        if (how == MadeList)
            QVERIFY2(bound.sql.contains(QStringLiteral("t1a.B IN (?, ?)")), qPrintable(bound.sql));
    }
    // Written by hand, a statement is never taken for made.
    const CStmtBoundSql byHand{QStringLiteral("SELECT 1 WHERE 1 = ?"), {1}, {}};
    QVERIFY(!byHand.AllMade());
}

void TestCStmt::copyIsIndependent()
{
    // Every change below is made to the copy only. The original's text must stay exactly the
    // shared expected text.
    auto original = personWithAccountExists();
    auto copy = original->Copy();
    literal(*copy, "Val_PersId", 3);
    copy->AddCondition("PersId", "=", "Val_PersId");
    // Renaming the copy's main alias to p also reaches the sub-statement's link, which writes
    // p.PersId.
    copy->Table()->SetAlias("p");
    // Clearing all conditions of the copied sub-statement removes its Typ condition, but its link
    // to the outer table stays in its WHERE.
    copy->FindAttribute("Stmt_Konto")->Item(0)->SubStmt()->ClearConditions(true);
    QCOMPARE(original->GetSQL(), personWithAccountExistsSql);
    // The EXISTS condition was added as fixed, so the copy still reports fixed conditions.
    QVERIFY(copy->HasFixedConditions());
    // The new PersId condition follows the EXISTS with an inserted AND.
    QCOMPARE(copy->GetSQL(), QStringLiteral("SELECT p.PersId as PersId \r\nFROM Person p\r\n"
                                            "WHERE  EXISTS \r\n(SELECT t1a.KontoId as KontoId "
                                            "\r\nFROM Konto t1a\r\nWHERE   t1a.KtoPersId=p.PersId"
                                            "\r\n) AND p.PersId = 3\r\n"));
}

void TestCStmt::copyRepointsLinkToCopiedOuterTable()
{
    auto original = personWithAccountExists();
    auto copy = original->Copy();
    CStmt *subCopy = copy->FindAttribute("Stmt_Konto")->Item(0)->SubStmt();
    // The copied sub-statement's first join is the link. It must point at the copy's main table,
    // not at the original's.
    const CStmtTableJoin *link = subCopy->Table()->Joins().front().get();
    QVERIFY(link->Shared());
    QCOMPARE(link->ChildTable(), copy->Table());
    // Freeing the original leaves the copy whole.
    original.reset();
    QCOMPARE(copy->GetSQL(), personWithAccountExistsSql);
}

void TestCStmt::copyDropsLinkToMissingOuterAlias()
{
    auto outer = select("Person", "t1");
    auto sub = select("Konto", "t1a");
    sub->LinkTable(outer.get(), "t1a", "t1", QStringLiteral("KtoPersId"), QStringLiteral("PersId"));
    QVERIFY(sub->GetSQL().contains("t1a.KtoPersId=t1.PersId"));

    auto otherOuter = select("Firma", "f1");
    // The other outer statement has no table with the alias t1, so the copy is made without the
    // link.
    auto copy = sub->Copy(otherOuter.get());
    QCOMPARE(copy->GetSQL(), QStringLiteral("SELECT * \r\nFROM Konto t1a\r\n"));
    QVERIFY(copy->Table()->Joins().empty());
}

void TestCStmt::copyTablesOnly()
{
    auto s = personWithAccountExists();
    s->AddJoin("Konto", StmtJoinType::LeftOuter, "t1", "t2", QStringLiteral("PersId"),
               QStringLiteral("KtoPersId"));
    // The second and third arguments choose what is copied: with true, false the copy has the
    // tables and joins but no attributes or conditions, so it selects *.
    auto tablesOnly = s->Copy(nullptr, true, false);
    QCOMPARE(tablesOnly->GetSQL(),
             QStringLiteral("SELECT * \r\nFROM Person t1 LEFT OUTER JOIN Konto t2 ON  "
                            "t1.PersId=t2.KtoPersId\r\n"));
    // The copied joined table must belong to the new statement.
    QCOMPARE(tablesOnly->Table()->Joins().front()->ChildTable()->Statement(), tablesOnly.get());
    // With both false the copy has no table, and writing its text then throws.
    auto empty = s->Copy(nullptr, false, false);
    QVERIFY(!empty->Table());
    QVERIFY_THROWS_EXCEPTION(VxError, empty->GetSQL());
}

void TestCStmt::linkToFreedOuterTableIsCut()
{
    auto outer = select("Person", "t1");
    auto sub = select("Konto", "t1a");
    QVERIFY(sub->LinkTable(outer.get(), "t1a", "t1", QStringLiteral("KtoPersId"),
                           QStringLiteral("PersId")));
    // Replacing the outer statement's table cuts the link even though the alias t1 is the same.
    outer->SetTable("Firma", "t1");
    QCOMPARE(sub->GetSQL(), QStringLiteral("SELECT * \r\nFROM Konto t1a\r\n"));
    // Freeing the outer statement afterwards must leave the sub-statement's text unchanged.
    outer.reset();
    QCOMPARE(sub->GetSQL(), QStringLiteral("SELECT * \r\nFROM Konto t1a\r\n"));
    // Linking to no outer statement fails.
    QVERIFY(!sub->LinkTable(nullptr, "t1a", "t1", QStringLiteral("A"), QStringLiteral("B")));
}

void TestCStmt::removeAttribute()
{
    auto s = select("T", "t1");
    column(*s, "A", "t1");
    column(*s, "Notizen", "t1");
    s->AddSort("Notizen");
    s->AddGroup("Notizen");
    // The name is matched without regard to case. Removing the attribute also removes its sort and
    // group entries, since the text afterwards has neither clause.
    QVERIFY(s->RemoveAttribute("notizen"));
    // A second removal finds nothing and reports false.
    QVERIFY(!s->RemoveAttribute("notizen"));
    QCOMPARE(s->GetSQL(), QStringLiteral("SELECT t1.A as A \r\nFROM T t1\r\n"));
}

void TestCStmt::setAliasRenamesItems()
{
    auto s = select("T", "t1");
    column(*s, "A", "t1");
    s->AddAttribute("All")->AddItem(StmtItemKind::AllColumns, "t1");
    column(*s, "B", "other");
    s->AddValue("V")->AddItem(StmtItemKind::Column, "t1", "V");
    // Renaming the main alias rewrites the items that used t1 in the attributes, including t1.*.
    // The item with the alias "other" and the value's item keep their alias.
    s->Table()->SetAlias("p");
    QCOMPARE(s->GetSQL(), QStringLiteral("SELECT p.A as A,p.*,other.B as B \r\nFROM T p\r\n"));
    QCOMPARE(s->Values().front()->Item(0)->TableAlias(), QStringLiteral("t1"));

    // A table given its first alias renames nothing.
    CStmt fresh;
    column(fresh, "A", QString());
    // The table had no alias before, so setting x renames nothing, and A stays unqualified.
    fresh.SetTable("T", QString())->SetAlias("x");
    QCOMPARE(fresh.GetSQL(), QStringLiteral("SELECT A as A \r\nFROM T x\r\n"));
}

void TestCStmt::attributeTableAlias_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alias");
    // A with its single column item gives t1. Expr has two items and gives no alias.
    QTest::newRow("single item") << "A"
                                 << "t1";
    QTest::newRow("several items give no alias") << "Expr"
                                                 << "";
    // "a" and "Unknown" match no attribute exactly, and both rows expect the main alias t1.
    QTest::newRow("names compared exactly") << "a"
                                            << "t1";
    // V is not an attribute, so the values are searched next; they give the value item's alias v.
    QTest::newRow("value searched after attributes") << "V"
                                                     << "v";
    // Ort is found in the derived table Adr, joined as t2 to the joined table t3, so nested joins
    // are searched as well.
    QTest::newRow("joined derived table that has the attribute") << "Ort"
                                                                 << "t2";
    QTest::newRow("derived table without it does not capture the name") << "Unknown"
                                                                        << "t1";
}

void TestCStmt::attributeTableAlias()
{
    QFETCH(QString, name);
    QFETCH(QString, alias);

    auto s = select("Person", "t1");
    column(*s, "A", "t1");
    CStmtAttribute *expr = s->AddAttribute("Expr");
    expr->AddItem(StmtItemKind::Column, "t1", "A");
    expr->AddItem(StmtItemKind::Plus, QString());
    s->AddValue("V")->AddItem(StmtItemKind::Column, "v", "V");
    s->AddJoin("Konto", StmtJoinType::Inner, "t1", "t3", QStringLiteral("Id"),
               QStringLiteral("Id"));
    auto adr = select("Adr", "t2a");
    column(*adr, "Ort", "t2a");
    s->AddJoin(std::move(adr), StmtJoinType::LeftOuter, "t3", "t2", QStringLiteral("Id"),
               QStringLiteral("Id"));
    // GetAttributeTableAlias answers with the alias of the table the named attribute's item comes
    // from.
    QCOMPARE(s->GetAttributeTableAlias(name), alias);
}

void TestCStmt::tableNamesAndLookup()
{
    auto outer = select("Person", "t1");
    auto s = select("Konto", "k1");
    s->AddJoin("A", StmtJoinType::Inner, "k1", "k2", QStringLiteral("Id"), QStringLiteral("Id"));
    s->AddJoin("B", StmtJoinType::Inner, "k2", "k3", QStringLiteral("Id"), QStringLiteral("Id"));
    s->AddJoin(select("C", "c1"), StmtJoinType::Inner, "k1", "k4", QStringLiteral("Id"),
               QStringLiteral("Id"));
    s->LinkTable(outer.get(), "k1", "t1", QStringLiteral("PersId"), QStringLiteral("PersId"));
    subStatement(*s, "Stmt_X", select("X", "x1"));
    // The names cover the main table and every joined table, nested and derived ones included, but
    // not the linked outer t1, the derived table's inner c1 or the sub-statement's x1.
    QCOMPARE(s->GetTableNames(), (QStringList{"k1", "k2", "k3", "k4"}));

    QCOMPARE(s->FindTable("k3")->TableName(), QStringLiteral("B"));
    // The linked outer table t1 is not found even with the second argument set to true.
    QVERIFY(!s->FindTable("t1", true));
    // c1 lies inside the derived table and is found only when the second argument is true, as is
    // x1 inside the sub-statement.
    QVERIFY(!s->FindTable("c1"));
    QCOMPARE(s->FindTable("c1", true)->TableName(), QStringLiteral("C"));
    QCOMPARE(s->FindTable("x1", true)->TableName(), QStringLiteral("X"));

    CStmt noAlias;
    noAlias.SetTable("T", QString());
    // A table without an alias adds no name, and a statement without a table gives an empty list.
    QVERIFY(noAlias.GetTableNames().isEmpty());
    QVERIFY(CStmt().GetTableNames().isEmpty());
}

void TestCStmt::statementFlags()
{
    auto s = select("T", "t1");
    QVERIFY(!s->HasVisibleAttributes());
    // A hidden attribute, whose items include an aggregate, counts neither as visible nor as an
    // aggregate.
    CStmtAttribute *hidden = s->AddAttribute("Max", true);
    hidden->AddItem(StmtItemKind::Max, QString());
    QVERIFY(!s->HasAggregates());
    QVERIFY(!s->HasVisibleAttributes());
    // Adding "Max" again with false leaves one attribute, as the size check shows. The existing
    // attribute is reused and now counts as visible and as an aggregate.
    s->AddAttribute("Max", false);
    QVERIFY(s->HasAggregates());
    QVERIFY(s->HasVisibleAttributes());
    QCOMPARE(s->Attributes().size(), size_t(1));
}

// QTEST_GUILESS_MAIN runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestCStmt)
#include "tst_cstmt.moc"
