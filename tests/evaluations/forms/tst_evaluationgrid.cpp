// The grouped grid of the evaluations (levels, grouping, sorting, sums, saved layouts) and its
// export into .xlsx files, read back from the file.

#include "../../common/VxGoldenFile.h"
#include "CGroupedGrid.h"
#include "CSpreadsheetWriter.h"
#include "VxError.h"
#include "XlsxReader.h"
#include "evaluations/forms/EvaluationGridPrint.h"
#include "evaluations/forms/TFrmVxPersAuswBasis.h"

#include "VxApplicationTestMain.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

class TestEvaluation : public TFrmVxPersAuswBasis
{
public:
    CDbTable *GetPersonTable() override { return nullptr; }
};

// Money::fromString's result is dereferenced without a check, so callers pass only texts that
// parse, such as "-80000" or "2.5"; the value comes back wrapped as a money Variant.
Variant money(const char *text)
{
    return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
}

// A tree list: assets grouped by group and kind, amounts with a footer sum.
void fillTreeList(CGroupedGrid &grid)
{
    // The level gets a footer, which the export and print show as the row holding the footer sums.
    const int l = grid.AddLevel(QStringLiteral("Anlagen"), QStringLiteral("Anlagen"));
    grid.SetLevelFooter(l, true);
    CGridColumn c;
    c.name = QStringLiteral("colGruppe");
    c.fieldName = QStringLiteral("Gruppe");
    c.caption = QStringLiteral("Gruppe");
    c.visible = false;
    // Group index 0 makes Gruppe the outer grouping and index 1 on Art nests under it, so the walk
    // reads "G Verbindlichkeiten" > "G Kredit" > "D Haus". Hidden, neither appears among the data
    // texts.
    c.groupIndex = 0;
    grid.AddColumn(l, c);
    // Resetting to a default column keeps the previous column's visible, groupIndex and format
    // from carrying over.
    c = {};
    c.name = QStringLiteral("colArt");
    c.fieldName = QStringLiteral("Art");
    c.caption = QStringLiteral("Art");
    c.visible = false;
    c.groupIndex = 1;
    grid.AddColumn(l, c);
    c = {};
    c.name = QStringLiteral("colBez");
    c.fieldName = QStringLiteral("Bez");
    c.caption = QStringLiteral("Bezeichnung");
    c.width = 150;
    grid.AddColumn(l, c);
    c = {};
    c.name = QStringLiteral("colBetrag");
    c.fieldName = QStringLiteral("Betrag");
    c.caption = QStringLiteral("Stand");
    c.width = 50;
    c.align = CGridAlign::Right;
    c.format = QStringLiteral("#,##0.00");
    c.footerSum = true;
    // The footer format differs from the cell format; the export test reads it back on the footer
    // cell only.
    c.footerFormat = QStringLiteral("#,##0.00 €");
    grid.AddColumn(l, c);
    // Each row's values follow the field names passed to SetRows, not the column order.
    std::vector<std::vector<Variant>> rows;
    rows.push_back({QStringLiteral("Vermögen"), QStringLiteral("Konto"), QStringLiteral("Giro"),
                    money("1200.50")});
    rows.push_back({QStringLiteral("Verbindlichkeiten"), QStringLiteral("Kredit"),
                    QStringLiteral("Haus"), money("-80000")});
    rows.push_back({QStringLiteral("Vermögen"), QStringLiteral("Depot"), QStringLiteral("Fonds"),
                    money("300")});
    rows.push_back({QStringLiteral("Vermögen"), QStringLiteral("Konto"), QStringLiteral("Sparbuch"),
                    Var::null()});
    grid.SetRows(l,
                 {QStringLiteral("Gruppe"), QStringLiteral("Art"), QStringLiteral("Bez"),
                  QStringLiteral("Betrag")},
                 std::move(rows));
    // The tree is rebuilt from the rows and the column settings only after all levels and rows are
    // set.
    grid.Rebuild();
}

// The walk as indented lines: "G text" for groups, "L caption" for levels, "D texts" for rows.
QStringList walk(const CGroupedGrid &grid, const CGridNode &node, int depth = 0)
{
    QStringList lines;
    for (const auto &child : node.children) {
        const QString indent(depth * 2, u' ');
        switch (child->kind) {
        case CGridNodeKind::Group:
            lines << indent + QStringLiteral("G ") + grid.GroupText(*child);
            break;
        case CGridNodeKind::Level:
            lines << indent + QStringLiteral("L ") + grid.Level(child->level).caption;
            break;
        default: {
            QStringList texts;
            // Only visible columns count, so hidden grouping columns never show in a "D" line, and
            // their order follows any MoveColumn.
            for (int c : grid.VisibleColumns(child->level))
                texts << grid.DisplayText(*child, c);
            lines << indent + QStringLiteral("D ") + texts.join(u'|');
        }
        }
        lines << walk(grid, *child, depth + 1);
    }
    return lines;
}

// Persons with their assets below (a master view).
void fillMasterView(CGroupedGrid &grid)
{
    const int p = grid.AddLevel(QStringLiteral("lvlPersonen"), QStringLiteral("Personen"));
    grid.SetLevelFooter(p, true);
    CGridColumn c;
    c.name = QStringLiteral("colPerson");
    c.fieldName = QStringLiteral("Name");
    c.caption = QStringLiteral("Person");
    grid.AddColumn(p, c);
    c = {};
    c.name = QStringLiteral("colSumme");
    c.fieldName = QStringLiteral("Summe");
    c.caption = QStringLiteral("Vermögen");
    c.format = QStringLiteral("#,##0.00");
    c.footerSum = true;
    grid.AddColumn(p, c);
    // The detail level hangs below the persons: its PersId is matched to the master's Id, so each
    // asset row lands under the person with the same key.
    const int a = grid.AddLevel(QStringLiteral("lvlAnlagen"), QStringLiteral("Anlagen"), p,
                                QStringLiteral("PersId"), QStringLiteral("Id"));
    c = {};
    c.name = QStringLiteral("colArt");
    c.fieldName = QStringLiteral("Art");
    c.caption = QStringLiteral("Art");
    c.visible = false;
    c.groupIndex = 0;
    grid.AddColumn(a, c);
    c = {};
    c.name = QStringLiteral("colBez");
    c.fieldName = QStringLiteral("Bez");
    c.caption = QStringLiteral("Bezeichnung");
    grid.AddColumn(a, c);
    std::vector<std::vector<Variant>> persons;
    persons.push_back({1, QStringLiteral("Muster, Anna"), money("100")});
    persons.push_back({2, QStringLiteral("Muster, Ben"), money("50.25")});
    grid.SetRows(p, {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Summe")},
                 std::move(persons));
    std::vector<std::vector<Variant>> assets;
    // Only person 1 gets assets, so Ben's row has no level node below it in the walk.
    assets.push_back({1, QStringLiteral("Konto"), QStringLiteral("Giro")});
    assets.push_back({1, QStringLiteral("Depot"), QStringLiteral("Fonds")});
    grid.SetRows(a, {QStringLiteral("PersId"), QStringLiteral("Art"), QStringLiteral("Bez")},
                 std::move(assets));
    grid.Rebuild();
}

// Persons (the name 150 wide, the amount 250 wide with a footer sum) with their assets below,
// grouped by group and kind (both hidden): Anna with three assets, Ben with one, Carl and Dora
// without.
void fillPersonsWithAssets(CGroupedGrid &grid)
{
    const int p = grid.AddLevel(QStringLiteral("lvlPerson"), QStringLiteral("Personen"));
    grid.SetLevelFooter(p, true);
    CGridColumn c;
    c.name = QStringLiteral("colPerson");
    c.fieldName = QStringLiteral("Name");
    c.caption = QStringLiteral("Person");
    c.width = 150;
    grid.AddColumn(p, c);
    c = {};
    c.name = QStringLiteral("colSumme");
    c.fieldName = QStringLiteral("Summe");
    c.caption = QStringLiteral("Stand");
    c.width = 250;
    c.align = CGridAlign::Right;
    c.format = QStringLiteral("#,##0.00");
    c.footerSum = true;
    grid.AddColumn(p, c);
    const int a = grid.AddLevel(QStringLiteral("lvlDaten"), QStringLiteral("Anlagen"), p,
                                QStringLiteral("PersId"), QStringLiteral("Id"));
    // Adds a hidden column to the asset level that only groups, named "col" plus the field.
    const auto hiddenGroup = [&](const char *field, int groupIndex) {
        CGridColumn g;
        g.name = QStringLiteral("col") + QLatin1String(field);
        g.fieldName = QLatin1String(field);
        g.caption = QLatin1String(field);
        g.visible = false;
        g.groupIndex = groupIndex;
        grid.AddColumn(a, g);
    };
    hiddenGroup("Gruppe", 0);
    hiddenGroup("Art", 1);
    c = {};
    c.name = QStringLiteral("colBez");
    c.fieldName = QStringLiteral("Bez");
    c.caption = QStringLiteral("Bezeichnung");
    grid.AddColumn(a, c);
    c = {};
    c.name = QStringLiteral("colBetrag");
    c.fieldName = QStringLiteral("Betrag");
    c.caption = QStringLiteral("Betrag");
    c.align = CGridAlign::Right;
    c.format = QStringLiteral("#,##0.00");
    grid.AddColumn(a, c);
    std::vector<std::vector<Variant>> persons;
    persons.push_back({1, QStringLiteral("Muster, Anna"), money("1000")});
    persons.push_back({2, QStringLiteral("Muster, Ben"), money("234.50")});
    persons.push_back({3, QStringLiteral("Muster, Carl"), money("0")});
    persons.push_back({4, QStringLiteral("Muster, Dora"), Var::null()});
    grid.SetRows(p, {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Summe")},
                 std::move(persons));
    std::vector<std::vector<Variant>> assets;
    assets.push_back({1, QStringLiteral("Vermögen"), QStringLiteral("Konto"),
                      QStringLiteral("Giro"), money("900")});
    assets.push_back({1, QStringLiteral("Vermögen"), QStringLiteral("Depot"),
                      QStringLiteral("Fonds"), money("300")});
    assets.push_back({1, QStringLiteral("Verbindlichkeiten"), QStringLiteral("Kredit"),
                      QStringLiteral("Auto"), money("-200")});
    assets.push_back({2, QStringLiteral("Vermögen"), QStringLiteral("Konto"),
                      QStringLiteral("Tagesgeld"), money("234.50")});
    grid.SetRows(a,
                 {QStringLiteral("PersId"), QStringLiteral("Gruppe"), QStringLiteral("Art"),
                  QStringLiteral("Bez"), QStringLiteral("Betrag")},
                 std::move(assets));
    grid.Rebuild();
}

// Reformats XML with an indent of one so the golden files and the produced document compare line
// by line; text that does not parse is returned marked, cut to its first 200 characters, so the
// difference stays readable.
QString domText(const QString &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QStringLiteral("not XML: ") + xml.left(200);
    return doc.toString(1);
}

} // namespace

class TestEvaluationGrid : public QObject
{
    Q_OBJECT
private slots:
    void groupsSortsAndSums();
    void changesReachTheWalk_data();
    void changesReachTheWalk();
    void ordersByValueKind_data();
    void ordersByValueKind();
    void masterViewLinksByKey();
    void layoutRoundTrip();
    void brokenLayouts_data();
    void brokenLayouts();
    void treeListExport();
    void germanFormats();
    void masterViewExport();
    void nothingWrittenNoFile();
    void unwritableFileIsReported();
    void visibleWidths();
    void gridPrints_data();
    void gridPrints();
    void gridPrintEdges();
};

// Groups sort by text ascending at every depth (Verbindlichkeiten before Vermögen, Depot before
// Konto), and amounts show in German notation with the column's format.
void TestEvaluationGrid::groupsSortsAndSums()
{
    CGroupedGrid grid;
    fillTreeList(grid);
    QCOMPARE(walk(grid, *grid.Root()),
             QStringList({"G Verbindlichkeiten", "  G Kredit", "    D Haus|-80.000,00",
                          "G Vermögen", "  G Depot", "    D Fonds|300,00", "  G Konto",
                          "    D Giro|1.200,50", "    D Sparbuch|"}));
    // The second top group is Vermögen.
    const CGridNode &assets = *grid.Root()->children[1];
    // Summary over level 0, column 3 below the Vermögen group: 1200.50 + 300 with the null left
    // out gives 1500.50.
    QCOMPARE(grid.Summary(assets, 0, 3), Money::fromInt(1500) + *Money::fromString("0.5"));
    // Over the root: 1500.50 - 80000 = -78499.5.
    QCOMPARE(grid.Summary(*grid.Root(), 0, 3), *Money::fromString("-78499.5"));
    // Counts data rows only; the five group nodes are not included.
    QCOMPARE(grid.DataNodeCount(), 4);
}

// Each row names a change to level 0 of the tree list and the walk that must follow it.
void TestEvaluationGrid::changesReachTheWalk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("hide amount") << "hide"
                                 << QStringList({"G Verbindlichkeiten", "  G Kredit", "    D Haus",
                                                 "G Vermögen", "  G Depot", "    D Fonds",
                                                 "  G Konto", "    D Giro", "    D Sparbuch"});
    QTest::newRow("amount first") << "move"
                                  << QStringList({"G Verbindlichkeiten", "  G Kredit",
                                                  "    D -80.000,00|Haus", "G Vermögen",
                                                  "  G Depot", "    D 300,00|Fonds", "  G Konto",
                                                  "    D 1.200,50|Giro", "    D |Sparbuch"});
    // With Art ungrouped, rows sit directly under Gruppe; descending by amount puts 1200.50 before
    // 300, and the null, which sorts first ascending, comes last.
    QTest::newRow("kind ungrouped, sorted by amount descending")
        << "ungroup-sort"
        << QStringList({"G Verbindlichkeiten", "  D Haus|-80.000,00", "G Vermögen",
                        "  D Giro|1.200,50", "  D Fonds|300,00", "  D Sparbuch|"});
}

void TestEvaluationGrid::changesReachTheWalk()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    CGroupedGrid grid;
    fillTreeList(grid);
    if (change == QLatin1String("hide"))
        grid.SetColumnVisible(0, 3, false);
    else if (change == QLatin1String("move"))
        grid.MoveColumn(0, 3, 0);
    else {
        grid.SetGroupIndex(0, 1, -1);
        grid.SortBy(0, 3, Qt::DescendingOrder);
    }
    QCOMPARE(walk(grid, *grid.Root()), expected);
}

// Sorting and grouping by one column of values: nulls first, texts in German order without
// regard to case (the group shows its first row's text), integers and money by amount, texts and
// numbers mixed by their text; equal values keep the order of their rows.
void TestEvaluationGrid::ordersByValueKind_data()
{
    // Each row's value goes into column 1 of a row named r0, r1 and so on after its position.
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("sorted"); // the rows' names, sorted by value
    QTest::addColumn<QStringList>("descending");
    QTest::addColumn<QStringList>("groups"); // grouped by value: the groups' texts
    // Ascending: null (r2), then "" (r5), then A/a, then b/B, each pair in row order. Descending
    // puts "" (r5) before null (r2), so the two are different values. The null and "" groups both
    // show empty text; the A group shows "A" from r1, its first row.
    QTest::newRow("texts") << QVariantList({QStringLiteral("b"), QStringLiteral("A"), Var::null(),
                                            QStringLiteral("a"), QStringLiteral("B"), QString()})
                           << QStringList({"r2", "r5", "r1", "r3", "r0", "r4"})
                           << QStringList({"r0", "r4", "r1", "r3", "r5", "r2"})
                           << QStringList({"", "", "A", "b"});
    // Integers and money compare by amount, so 2 and money 2 sit in one group shown "2,00", as do
    // -3 and money -3.
    QTest::newRow("integers and money")
        << QVariantList({money("2.5"), 2, qint64(-3), Var::null(), money("2"), money("-3")})
        << QStringList({"r3", "r2", "r5", "r1", "r4", "r0"})
        << QStringList({"r0", "r1", "r4", "r2", "r5", "r3"})
        << QStringList({"", "-3,00", "2,00", "2,50"});
    // German order: umlauts beside their base letters, a lower-case initial among the others;
    // "Straße" beside "Strasse", in a group of its own.
    QTest::newRow("texts in German order")
        << QVariantList({QStringLiteral("Zander"), QStringLiteral("Übel"), QStringLiteral("ärger"),
                         QStringLiteral("Straße"), QStringLiteral("Brandt"), QStringLiteral("Böhm"),
                         QStringLiteral("strasse"), QStringLiteral("Strasse")})
        << QStringList({"r2", "r5", "r4", "r6", "r7", "r3", "r1", "r0"})
        << QStringList({"r0", "r1", "r3", "r6", "r7", "r4", "r5", "r2"})
        << QStringList({"ärger", "Böhm", "Brandt", "strasse", "Straße", "Übel", "Zander"});
    // The number 10 sorts before every text here and its group shows it with the column's format.
    QTest::newRow("texts in German order beside a number")
        << QVariantList(
               {QStringLiteral("Übel"), 10, QStringLiteral("ärger"), QStringLiteral("Zander")})
        << QStringList({"r1", "r2", "r0", "r3"}) << QStringList({"r3", "r0", "r2", "r1"})
        << QStringList({"10,00", "ärger", "Übel", "Zander"});
    // Null first, 9 before 10, and both numbers before the text "b"; descending gives the exact
    // reverse.
    QTest::newRow("texts and numbers")
        << QVariantList({QStringLiteral("b"), 10, 9, Var::null()})
        << QStringList({"r3", "r2", "r1", "r0"}) << QStringList({"r0", "r1", "r2", "r3"})
        << QStringList({"", "9,00", "10,00", "b"});
}

void TestEvaluationGrid::ordersByValueKind()
{
    QFETCH(QVariantList, values);
    QFETCH(QStringList, sorted);
    QFETCH(QStringList, descending);
    QFETCH(QStringList, groups);
    CGroupedGrid grid;
    const int l = grid.AddLevel(QStringLiteral("Werte"), QStringLiteral("Werte"));
    // The column is not reset between the two AddColumn calls, so only the value column gets the
    // format.
    CGridColumn c;
    c.name = QStringLiteral("colName");
    c.fieldName = QStringLiteral("Name");
    grid.AddColumn(l, c);
    c.name = QStringLiteral("colWert");
    c.fieldName = QStringLiteral("Wert");
    c.format = QStringLiteral("#,##0.00");
    grid.AddColumn(l, c);
    std::vector<std::vector<Variant>> rows;
    for (int r = 0; r < values.size(); ++r)
        rows.push_back({QStringLiteral("r%1").arg(r), values[r]});
    grid.SetRows(l, {QStringLiteral("Name"), QStringLiteral("Wert")}, std::move(rows));
    // Reads column 0 of the root's children, which are data rows only while the grid is ungrouped.
    const auto names = [&] {
        QStringList result;
        for (const auto &row : grid.Root()->children)
            result << grid.DisplayText(*row, 0);
        return result;
    };
    // Groups by the value column first; the group texts are read off the root's children.
    grid.SetGroupIndex(l, 1, 0);
    QStringList texts;
    for (const auto &group : grid.Root()->children)
        texts << grid.GroupText(*group);
    QCOMPARE(texts, groups);
    // The grouping is removed before sorting, so the root's children are rows again for names().
    grid.SetGroupIndex(l, 1, -1);
    grid.SortBy(l, 1, Qt::AscendingOrder);
    QCOMPARE(names(), sorted);
    grid.SortBy(l, 1, Qt::DescendingOrder);
    QCOMPARE(names(), descending);
}

void TestEvaluationGrid::masterViewLinksByKey()
{
    CGroupedGrid grid;
    fillMasterView(grid);
    // Anna's assets sit under a level node "Anlagen" and are grouped by Art; Ben has no assets, so
    // no level node follows him.
    QCOMPARE(walk(grid, *grid.Root()),
             QStringList({"D Muster, Anna|100,00", "  L Anlagen", "    G Depot", "      D Fonds",
                          "    G Konto", "      D Giro", "D Muster, Ben|50,25"}));
    // The item model shows the same tree.
    QCOMPARE(grid.rowCount(), 2);
    const QModelIndex anna = grid.index(0, 0);
    QCOMPARE(grid.rowCount(anna), 1);
    QCOMPARE(grid.index(0, 0, anna).data().toString(), QStringLiteral("Anlagen"));
    // The level node reports kind 2 through the node kind role.
    QCOMPARE(grid.index(0, 0, anna).data(CGroupedGrid::NodeKindRole).toInt(), 2);
    QCOMPARE(grid.parent(grid.index(0, 0, anna)), anna);

    // A key of two fields: a detail row belongs to the master row equal in both.
    CGroupedGrid pairs;
    const int m = pairs.AddLevel(QStringLiteral("lvlRisiken"), QStringLiteral("Risiken"));
    CGridColumn c;
    c.name = QStringLiteral("colRisiko");
    c.fieldName = QStringLiteral("Name");
    pairs.AddColumn(m, c);
    // Both key lists are split at ";" and compared in pairs: the detail's RisikoId with the
    // master's Id, and PersId with PersId.
    const int d = pairs.AddLevel(QStringLiteral("lvlVertraege"), QStringLiteral("Verträge"), m,
                                 QStringLiteral("RisikoId;PersId"), QStringLiteral("Id;PersId"));
    c.name = QStringLiteral("colVertrag");
    c.fieldName = QStringLiteral("Nr");
    pairs.AddColumn(d, c);
    std::vector<std::vector<Variant>> masters;
    masters.push_back({1, 1, QStringLiteral("Tod/Anna")});
    masters.push_back({1, 2, QStringLiteral("Tod/Ben")});
    masters.push_back({2, 1, QStringLiteral("Pflege/Anna")});
    pairs.SetRows(m, {QStringLiteral("Id"), QStringLiteral("PersId"), QStringLiteral("Name")},
                  std::move(masters));
    std::vector<std::vector<Variant>> details;
    // (1,2) belongs to Tod/Ben and (1,1) to Tod/Anna. (2,2) matches no master, so V-9 shows
    // nowhere, and Pflege/Anna gets no level node.
    details.push_back({1, 2, QStringLiteral("V-2")});
    details.push_back({1, 1, QStringLiteral("V-1")});
    details.push_back({2, 2, QStringLiteral("V-9")});
    pairs.SetRows(d, {QStringLiteral("RisikoId"), QStringLiteral("PersId"), QStringLiteral("Nr")},
                  std::move(details));
    pairs.Rebuild();
    QCOMPARE(walk(pairs, *pairs.Root()),
             QStringList({"D Tod/Anna", "  L Verträge", "    D V-1", "D Tod/Ben", "  L Verträge",
                          "    D V-2", "D Pflege/Anna"}));
}

// A layout saved after moving, sorting, ungrouping and showing a column must rebuild the same walk
// in a fresh grid and save back to the same text.
void TestEvaluationGrid::layoutRoundTrip()
{
    CGroupedGrid grid;
    fillTreeList(grid);
    grid.MoveColumn(0, 3, 0);
    grid.SortBy(0, 2, Qt::DescendingOrder);
    grid.SetGroupIndex(0, 1, -1);
    // Art, no longer grouping, is made visible so it shows as a data column.
    grid.SetColumnVisible(0, 1, true);
    const QString saved = grid.SaveLayout();
    const QStringList before = walk(grid, *grid.Root());

    CGroupedGrid other;
    fillTreeList(other);
    // A level and a column that this grid does not have are passed over.
    QString xml = saved;
    // Inserts an unknown level first. The next replace hits every "<COLUMNS>", including the one
    // just inserted, so each column list starts with the unknown "colWeg".
    xml.replace(QStringLiteral("<LEVELS>"),
                QStringLiteral("<LEVELS><LEVEL Name=\"lvlAlt\"><COLUMNS><COLUMN Name=\"x\">"
                               "<VISIBLE>0</VISIBLE><GROUPINDEX>0</GROUPINDEX></COLUMN>"
                               "</COLUMNS></LEVEL>"));
    xml.replace(QStringLiteral("<COLUMNS>"),
                QStringLiteral("<COLUMNS><COLUMN Name=\"colWeg\"><VISIBLE>1</VISIBLE>"
                               "<GROUPINDEX>-1</GROUPINDEX></COLUMN>"));
    QString error;
    // Leading whitespace before the XML is accepted.
    QVERIFY2(other.LoadLayout(QStringLiteral("  \n") + xml, &error), qPrintable(error));
    QCOMPARE(walk(other, *other.Root()), before);
    // Equality with the saved text shows the unknown level and columns are not kept.
    QCOMPARE(other.SaveLayout(), saved);
}

void TestEvaluationGrid::brokenLayouts_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("parses");
    // An unclosed element and a root other than XMLDEF both fail. The error text must be set and
    // the layout stay as before.
    QTest::newRow("not XML") << "<XMLDEF><LEVELS>" << false;
    QTest::newRow("other root") << "<LAYOUT/>" << false;
    // The amount column's values are no numbers: it keeps its settings, the text column's
    // are applied.
    QTest::newRow("bad values skip their column")
        << "<XMLDEF><LEVELS><LEVEL Name=\"Anlagen\"><COLUMNS>"
           "<COLUMN Name=\"colBetrag\"><VISIBLE>ja</VISIBLE><GROUPINDEX>-1</GROUPINDEX></COLUMN>"
           "<COLUMN Name=\"colBez\"><VISIBLE>0</VISIBLE><GROUPINDEX>-1</GROUPINDEX></COLUMN>"
           "</COLUMNS></LEVEL></LEVELS></XMLDEF>"
        << true;
}

// After a load, a failure must leave the saved layout unchanged; a load that parses is checked on
// columns 2 and 3.
void TestEvaluationGrid::brokenLayouts()
{
    QFETCH(QString, xml);
    QFETCH(bool, parses);
    CGroupedGrid grid;
    fillTreeList(grid);
    const QString before = grid.SaveLayout();
    QString error;
    QCOMPARE(grid.LoadLayout(xml, &error), parses);
    if (!parses) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(grid.SaveLayout(), before);
        return;
    }
    // colBetrag (index 3) keeps its visible setting because "ja" is no number, while colBez (index
    // 2) takes the hidden setting.
    QVERIFY(grid.Level(0).columns[3].visible);
    QVERIFY(!grid.Level(0).columns[2].visible);
}

void TestEvaluationGrid::treeListExport()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
    CGroupedGrid grid;
    fillTreeList(grid);
    TestEvaluation form;
    std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
    // Formats go to the file in "#,##0.00" notation as the column states them.
    form.SetGermanXlsFormat(false);
    form.ExportTreeList(grid, *writer);
    writer->Save(file);
    XlsxReader xlsx(file);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
    // Group texts bold, the first rows of a group with a grey header row.
    QCOMPARE(xlsx.cell("A1").text, QStringLiteral("Verbindlichkeiten"));
    QVERIFY(xlsx.cell("A1").bold);
    QCOMPARE(xlsx.cell("A2").text, QStringLiteral("Kredit"));
    QCOMPARE(xlsx.cell("A3").text, QStringLiteral("Bezeichnung"));
    // The grey fill is read as an ARGB text.
    QCOMPARE(xlsx.cell("B3").fill, QStringLiteral("FFC0C0C0"));
    // Text as text, numbers with their format.
    QCOMPARE(xlsx.cell("A4").text, QStringLiteral("Haus"));
    QVERIFY(!xlsx.cell("A4").number);
    // Text cells carry the text format "@", so a spreadsheet does not reinterpret them.
    QCOMPARE(xlsx.cell("A4").format, QStringLiteral("@"));
    QVERIFY(xlsx.cell("B4").number);
    QCOMPARE(xlsx.cell("B4").text.toDouble(), -80000.0);
    QCOMPARE(xlsx.cell("B4").format, QStringLiteral("#,##0.00"));
    // An empty row after the top node, then the next.
    QVERIFY(xlsx.row(5).isEmpty());
    QCOMPARE(xlsx.cell("A6").text, QStringLiteral("Vermögen"));
    // A Null amount is an empty text.
    QCOMPARE(xlsx.cell("A13").text, QStringLiteral("Sparbuch"));
    QVERIFY(xlsx.cell("B13").exists);
    QVERIFY(!xlsx.cell("B13").number);
    QCOMPARE(xlsx.cell("B13").text, QString());
    QCOMPARE(xlsx.cell("B13").format, QStringLiteral("@"));
    // The footer after the empty row: the column's sum in its footer format.
    QVERIFY(xlsx.row(14).isEmpty());
    // The footer row holds only the amount cell, no label, and sums the whole list: -78499.5.
    QCOMPARE(xlsx.row(15), QStringList({"B15"}));
    QCOMPARE(xlsx.cell("B15").text.toDouble(), -78499.5);
    QCOMPARE(xlsx.cell("B15").format, QStringLiteral("#,##0.00 €"));
}

void TestEvaluationGrid::germanFormats()
{
    // Formats computed in German notation are stored in the file's own; a footer without
    // format falls back to "#.##0,00".
    QCOMPARE(SpreadsheetFileFormat(QStringLiteral("#,##0.00"), true), QStringLiteral("#.##0,00"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("de.xlsx"));
    TestEvaluation form;
    form.SetGermanXlsFormat(true);
    std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
    writer->SetGermanFormats(true);
    CGroupedGrid noFooterFormat;
    fillTreeList(noFooterFormat);
    // Level() hands out a const level, so the cast clears the amount column's footer format in
    // place, so the footer takes the fallback.
    const_cast<CGridColumn &>(noFooterFormat.Level(0).columns[3]).footerFormat.clear();
    form.ExportTreeList(noFooterFormat, *writer);
    writer->Save(file);
    XlsxReader xlsx(file);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
    // With German notation switched on for both form and writer, the file still holds "#,##0.00",
    // for the cells and for the fallback footer alike.
    QCOMPARE(xlsx.cell("B4").format, QStringLiteral("#,##0.00"));
    QCOMPARE(xlsx.cell("B15").format, QStringLiteral("#,##0.00"));
    QCOMPARE(xlsx.cell("B15").text.toDouble(), -78499.5);
}

void TestEvaluationGrid::masterViewExport()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("master.xlsx"));
    CGroupedGrid grid;
    fillMasterView(grid);
    TestEvaluation form;
    std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
    // The export advances the row passed by reference, so after it, row - 1 is the last row
    // written, the footer.
    int row = 1;
    form.ExportMasterViewNode(grid, *grid.Root(), row, 1, *writer);
    writer->Save(file);
    XlsxReader xlsx(file);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
    // The master level's header comes first, filled grey, then Anna's row.
    QCOMPARE(xlsx.cell("A1").text, QStringLiteral("Person"));
    QCOMPARE(xlsx.cell("A1").fill, QStringLiteral("FFC0C0C0"));
    QCOMPARE(xlsx.cell("A2").text, QStringLiteral("Muster, Anna"));
    // The detail level's caption, large and bold, after an empty row.
    QCOMPARE(xlsx.cell("A4").text, QStringLiteral("Anlagen"));
    QVERIFY(xlsx.cell("A4").bold);
    QCOMPARE(xlsx.cell("A4").fontSize, 14.0);
    QCOMPARE(xlsx.cell("A6").text, QStringLiteral("Depot"));
    QVERIFY(xlsx.cell("A6").bold);
    // The header directly under the group's text.
    QCOMPARE(xlsx.cell("A7").text, QStringLiteral("Bezeichnung"));
    QCOMPARE(xlsx.cell("A8").text, QStringLiteral("Fonds"));
    // After the persons, their footer with the sum of both.
    const int footer = row - 1;
    // The persons' footer sums 100 + 50.25 = 150.25 in the column's format.
    QCOMPARE(xlsx.cell(QStringLiteral("B%1").arg(footer)).text.toDouble(), 150.25);
    QCOMPARE(xlsx.cell(QStringLiteral("B%1").arg(footer)).format, QStringLiteral("#,##0.00"));
}

void TestEvaluationGrid::nothingWrittenNoFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("leer.xlsx"));
    CGroupedGrid grid;
    fillMasterView(grid);
    // With the rows gone, exporting to the file writes nothing and creates no file.
    grid.ClearRows();
    TestEvaluation form;
    form.ExportGridToExcel(&grid, file);
    QVERIFY(!QFile::exists(file));
    std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
    // A fresh writer has no cells, so HasCells alone can tell that nothing was written.
    QVERIFY(!writer->HasCells());
}

void TestEvaluationGrid::unwritableFileIsReported()
{
    std::unique_ptr<CSpreadsheetWriter> writer = CreateSpreadsheetWriter();
    // One cell is enough for Save to try to write the file.
    writer->SetText(1, 1, QStringLiteral("x"));
    const QString file = QStringLiteral("/nonexistent-folder/liste.xlsx");
    // Save must throw a VxError for a folder that does not exist; returning normally fails the
    // test.
    try {
        writer->Save(file);
        QFAIL("no error");
    } catch (const VxError &e) {
        // The message names the spreadsheet and the file so the user can tell which save failed.
        QVERIFY(e.message().contains(QStringLiteral("Tabellenkalkulation")));
        QVERIFY(e.message().contains(QStringLiteral("liste.xlsx")));
    }
}

void TestEvaluationGrid::visibleWidths()
{
    CGroupedGrid grid;
    fillTreeList(grid);
    // Visible columns are Bez 150 and Betrag 50, giving 200.
    QCOMPARE(TFrmVxPersAuswBasis::GetVisibleTreeListColumnsWidth(grid), 200);
    grid.SetColumnVisible(0, 0, true);
    // Showing Gruppe adds 100, the width it counts without a set width, so level 0 totals 300.
    QCOMPARE(TFrmVxPersAuswBasis::GetVisibleColumnsWidth(grid, 0), 300);
}

// The print documents of the variants, read back as XML and compared with golden files:
// master views of persons whose assets are grouped twice (GROUP0 > GROUP1 > EINTRAG), a
// person after one with assets opening an EINTRAG of its own, the hidden grouping columns
// left out, BREITE 37.5 and 62.5 from the widths 150 and 250, the footer sum 1.234,50; the
// tree list with a DATENKOPF before the first row of each group.
void TestEvaluationGrid::gridPrints_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("golden");
    QTest::newRow("liquidity") << int(EvaluationGridPrintKind::Liquidity)
                               << QStringLiteral("Liquidität") << QStringLiteral("liquidity");
    QTest::newRow("preview") << int(EvaluationGridPrintKind::LiquidityPreview)
                             << QStringLiteral("Liquiditätsvorschau") << QStringLiteral("preview");
    QTest::newRow("forecast") << int(EvaluationGridPrintKind::AssetForecast)
                              << QStringLiteral("Vermögensvorschau") << QStringLiteral("forecast");
    QTest::newRow("query result") << int(EvaluationGridPrintKind::QueryResult)
                                  << QStringLiteral("Abfrage") << QStringLiteral("query");
}

void TestEvaluationGrid::gridPrints()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, golden);
    CGroupedGrid grid;
    // The query result prints the tree list; the other three kinds print the persons with their
    // grouped assets.
    if (EvaluationGridPrintKind(kind) == EvaluationGridPrintKind::QueryResult)
        fillTreeList(grid);
    else
        fillPersonsWithAssets(grid);
    const QString xml = EvaluationGridPrintXml(grid, EvaluationGridPrintKind(kind), caption,
                                               QStringLiteral("EUR"), QStringLiteral("2026"));
    const QString path = QFINDTESTDATA("data/gridprint/" + golden + ".xml");
    // With VX_WRITE_GOLDEN set, the golden file is first rewritten from the current output, so the
    // comparison that follows passes.
    if (qEnvironmentVariableIsSet("VX_WRITE_GOLDEN")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(domText(xml).toUtf8());
    }
    // Both sides go through the same reformatting; an empty difference means the output matches.
    const QString difference = VxGoldenDifference(domText(xml), path);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestEvaluationGrid::gridPrintEdges()
{
    // Returns the BODY element below the document's root, or a null element when there is none.
    const auto body = [](const QString &xml) {
        QDomDocument doc;
        doc.setContent(xml);
        return doc.documentElement().firstChildElement(QStringLiteral("BODY"));
    };
    // Without rows: an empty BODY, no footer.
    CGroupedGrid empty;
    fillPersonsWithAssets(empty);
    // ClearRows empties the rows but keeps levels and columns, so the print has structure yet no
    // data.
    empty.ClearRows();
    QVERIFY(
        !body(EvaluationGridPrintXml(empty, EvaluationGridPrintKind::AssetForecast,
                                     QStringLiteral("Vermögensvorschau"), QStringLiteral("EUR")))
             .hasChildNodes());
    // An ungrouped tree list: one header before the first row only, no group count.
    CGroupedGrid list;
    fillTreeList(list);
    // Both grouping columns are ungrouped, so the four rows print in one run below a single
    // header.
    list.SetGroupIndex(0, 0, -1);
    list.SetGroupIndex(0, 1, -1);
    const QDomElement rows = body(EvaluationGridPrintXml(list, EvaluationGridPrintKind::QueryResult,
                                                         QStringLiteral("Abfrage")));
    QCOMPARE(rows.elementsByTagName(QStringLiteral("DATENKOPF")).size(), 1);
    QCOMPARE(rows.elementsByTagName(QStringLiteral("DATEN")).size(), 4);
    // The header comes before the first row.
    QCOMPARE(rows.firstChildElement().tagName(), QStringLiteral("DATENKOPF"));
    // With no groups the footer's group count is "0".
    QCOMPARE(rows.firstChildElement(QStringLiteral("FUSSZEILE"))
                 .firstChildElement(QStringLiteral("GRPCOUNT"))
                 .text(),
             QStringLiteral("0"));
}

VX_APPLICATION_TEST_MAIN(TestEvaluationGrid)
#include "tst_evaluationgrid.moc"
