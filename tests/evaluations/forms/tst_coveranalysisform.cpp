// The cover analysis form over the household: persons, their insured risks with the totals and
// the contracts' cover rows, the statement of the totals, the worksheet and charts, the print.

#include "../../persons/forms/PersonsFormsFixture.h"
#include "../HouseholdTestDatabase.h"
#include "CFormRegistry.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "CStmtTestHelpers.h"
#include "Clock.h"
#include "SourcePrintSheets.h"
#include "VxApplicationTestMain.h"
#include "VxGoldenFile.h"
#include "VxTestDatabases.h"
#include "XlsxReader.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "contracts/forms/ContractsForms.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/VxPersAbsicherung.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "evaluations/forms/TFrmVxPersAbsicherung.h"
#include "evaluations/forms/VxChartWorkbook.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QDomDocument>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

using CoverForm = TFrmVxPersAbsicherung;

// Anna (1) and her husband Bernd (2), their daughter Clara (3) and Dora (4) without contracts.
// Risks: 1 death (once), 2 disability (monthly), 3 care (no interval); kind 1 covers death and
// disability, kind 2 death and care. The contracts, on 13 December 2026:
//   13  Anna's for Clara (beneficiary), kind 1: death 100,000, disability 90 % (percent only)
//   31  Bernd's, dollars, kind 2: death 3,200 in euros, care not covered
//   32  Bernd's for Anna (beneficiary), kind 2: death 7,000
//   35  Anna's, kind 1: disability 1,000 a month
class CoverHousehold : public HouseholdTestDatabase
{
public:
    // Builds the household on the assessment and user schemas, then writes Dora, the marriage
    // between Anna and Bernd, one insurer, two contract kinds, three risks, the links from kinds
    // to risks, the contracts and their covered rows. Contract 13 is updated, not inserted, so it
    // must already be in the household's tables.
    explicit CoverHousehold(const QString &kind)
        : HouseholdTestDatabase(kind, true, {UserDbSchema(), EStAssessmentDbSchema()})
    {
        // The insurance form reads the assessment positions.
        RegisterEStAssessmentTableClasses();
        // The evaluation and contract forms are registered so the cover form and the insurance
        // form it opens can be created by class name.
        RegisterEvaluationsForms();
        RegisterContractsForms();
        // Every right is granted, so no check of rights hides a button or a page; the destructor
        // removes this provider again.
        SetRightsProvider(std::make_unique<FormsTestRights>(AuthRight::All));
        // The && chain stops at the first failure: if Dora can't be added, none of the statements
        // run and ok is false. In the risk rows, row 312 has 0 in VxPersVersRisikoAbgesichert;
        // that is Bernd's care row, which is not covered.
        const bool ok =
            addPerson(4, QStringLiteral("Null"), QStringLiteral("Dora")) &&
            exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmBezTypEhe'",
                  "INSERT INTO VxPersBez VALUES (1, 1, 2, 1, 1)",
                  "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (1, 'Alpha "
                  "Leben')",
                  "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt) "
                  "VALUES (1, 'Kapitalleben', 1), (2, 'Risikoleben', 0)",
                  "INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, "
                  "VxVersRisikoKatId, VxVersRisikoEinheitStd, VxVersRisikoIntervallId) VALUES "
                  "(1, 'Tod', 1, 1, 1), (2, 'Berufsunfähigkeit', 2, 1, 2), (3, 'Pflege', 5, 1, "
                  "NULL)",
                  "INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
                  "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId) VALUES (11, 1, 1), "
                  "(12, 1, 2), (21, 2, 1), (23, 2, 3)",
                  "UPDATE VxPersVersicherung SET VxPersVersGesId = 1, VxPersVersArtId = 1, "
                  "VxPersVersWhrgId = 1, VxPersVersNr = 'V-13' WHERE VxPersVersId = 13",
                  "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
                  "VxPersVersPersIdBerechtigt, VxPersVersGesId, VxPersVersArtId, "
                  "VxPersVersWhrgId, VxPersVersNr, VxPersVersBeginn) VALUES "
                  "(31, 2, NULL, 1, 2, 2, 'V-31', '2020-01-01'), "
                  "(32, 2, 1, 1, 2, 1, 'V-32', '2020-01-01'), "
                  "(35, 1, NULL, 1, 1, 1, 'V-35', '2020-01-01')",
                  "INSERT INTO VxPersVersicherungRisiko (VxPersVersRisikoId, "
                  "VxPersVersRisikoPersVersId, VxPersVersRisikoArtZuRisikoId, "
                  "VxPersVersRisikoAbgesichert, VxPersVersRisikoGesamt, "
                  "VxPersVersRisikoBetrag, VxPersVersRisikoEinheit, "
                  "VxPersVersRisikoVeraenderung, VxPersVersRisikoEinheitVeraend, "
                  "VxPersVersRisikoSB) VALUES "
                  "(131, 13, 11, 1, 1, 100000, 1, 0, 1, 500), "
                  "(132, 13, 12, 1, 0, 50, 2, 2.5, 2, NULL), "
                  "(311, 31, 21, 1, 0, 10000, 1, -1000, 1, NULL), "
                  "(312, 31, 23, 0, 0, 5000, 1, 0, 1, NULL), "
                  "(321, 32, 21, 1, 0, 1000, 1, 1000, 1, NULL), "
                  "(351, 35, 12, 1, 0, 1000, 1, 0, 1, NULL)"});
        // A constructor can't use QVERIFY, so a failed write ends the whole run with qFatal
        // instead of leaving one test on a half-built household.
        if (!ok)
            qFatal("household of the cover analysis not written");
    }
    // Clears the rights provider set in the constructor, so it doesn't outlive this database.
    ~CoverHousehold() { SetRightsProvider(nullptr); }
};

// Relations with IncludeMate set: prepared on Anna, the form also takes in Bernd, her husband
// through the PrmBezTypEhe relation written above.
RPersAuswRelations coverWithMate()
{
    RPersAuswRelations relations;
    relations.IncludeMate = true;
    return relations;
}

// Depth-first, in pre-order: returns the first Data node at the given level, searching each
// child's subtree before its next sibling. Returns nullptr when the tree has no such row.
const CGridNode *coverFirstDataRow(const CGridNode &node, int level)
{
    for (const auto &child : node.children) {
        if (child->kind == CGridNodeKind::Data && child->level == level)
            return child.get();
        if (const CGridNode *found = coverFirstDataRow(*child, level))
            return found;
    }
    return nullptr;
}

// The tree as lines: persons, then " risk|cycle|total|percent", then "  number|holder|amount|%".
QStringList coverTree(const CoverForm &form)
{
    // The lines name fields, not columns: each field is looked up per level, because person, risk
    // and contract rows have different columns.
    const CGroupedGrid &grid = *form.Grid();
    // Looks up the field's column at the node's own level, so the same helper serves all three
    // levels.
    const auto text = [&](const CGridNode &node, const QString &field) {
        return grid.DisplayText(node, grid.ColumnOfField(node.level, field));
    };
    QStringList lines;
    // A std::function is used because the lambda must call itself to walk the tree.
    const std::function<void(const CGridNode &)> walk = [&](const CGridNode &node) {
        for (const auto &child : node.children) {
            // Only data rows give lines. Nodes of other kinds give none, but they are still
            // walked, so their children are kept.
            if (child->kind == CGridNodeKind::Data) {
                if (child->level == form.PersonLevel())
                    lines << text(*child, VxPerson::ConcatedName);
                else if (child->level == form.RiskLevel())
                    lines << u' ' + QStringList{text(*child, InsuranceSchema::RisikoBez),
                                                text(*child, CoverForm::RisikoIntervallBez),
                                                text(*child, CoverForm::RisikoGes),
                                                text(*child, CoverForm::RisikoGesPrz)}
                                        .join(u'|');
                else
                    lines << QStringLiteral("  ") +
                                 QStringList{text(*child, VxPersAbsicherung::VersNr),
                                             text(*child, VxPersAbsicherung::InvPersName),
                                             text(*child, VxPersAbsicherung::Amount),
                                             text(*child, VxPersAbsicherung::AmountPct)}
                                     .join(u'|');
            }
            // Recursion after the line is written keeps pre-order: a person comes before its
            // risks, and a risk before its contracts.
            walk(*child);
        }
    };
    // Walks from the grid's root, whose children are the person rows.
    walk(*grid.Root());
    return lines;
}

// Tag names of the direct child elements, in document order; grandchildren are not included.
QStringList coverChildNames(const QDomElement &parent)
{
    QStringList names;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

// For each child named cell, the text of its INHALT child. A cell without INHALT adds an empty
// string, because the null element's text is empty.
QStringList coverContents(const QDomElement &parent, const QString &cell)
{
    QStringList list;
    for (QDomElement c = parent.firstChildElement(cell); !c.isNull();
         c = c.nextSiblingElement(cell))
        list << c.firstChildElement(QStringLiteral("INHALT")).text();
    return list;
}

} // namespace

// Four tests of the cover form. Only the first runs on every database kind; the others run on
// SQLite alone.
class TestCoverAnalysisForm : public QObject
{
    Q_OBJECT
private slots:
    // Adds one data row per database kind, so the test runs once for each kind.
    void risksAndContractsPerPerson_data() { VxTestDatabases::addRows(); }
    void risksAndContractsPerPerson();
    void worksheetAndCharts();
    void printWithLevelPrefixes();
    void printedThroughFop();
};

// The beneficiary's contract under the beneficiary only, percent-only totals, a person without
// contracts; the statement of the totals on every database.
void TestCoverAnalysisForm::risksAndContractsPerPerson()
{
    QFETCH(QString, dbKind);
    CoverHousehold db(dbKind);
    // The clock is fixed on the household's date, 13 December 2026, so the amounts and the year in
    // the statement don't depend on the day the test runs.
    const CFixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    CoverForm form;
    QCOMPARE(form.cmdShowInv->toolTip(), QStringLiteral("Versicherung anzeigen"));
    // Prepares on person 1, Anna, with her mate, so the tree holds Anna and Bernd.
    form.Prepare(1, 1, coverWithMate());
    QVERIFY(form.Evaluated());
    // Bernd's contract for Anna is hers alone; care of Bernd's uncovered row sums to 0, care of
    // Anna's kind without a row of hers stays empty.
    QCOMPARE(coverTree(form), (QStringList{
                                  "Anders, Anna",
                                  " Berufsunfähigkeit|monatlich|1.000,00|0,0000",
                                  "  V-35|Anders, Anna|1.000,00|",
                                  " Pflege|||",
                                  " Tod|einmalig|7.000,00|0,0000",
                                  "  V-32|Anders, Bernd|7.000,00|",
                                  "Anders, Bernd",
                                  " Pflege||0,00|0,0000",
                                  "  V-31|Anders, Bernd||",
                                  " Tod|einmalig|3.200,00|0,0000",
                                  "  V-31|Anders, Bernd|3.200,00|",
                              }));
    // The list begins with 0, and holds only 0 for Dora below. The contract ids follow in
    // ascending order, without repeats, although contract 31 appears twice in the tree.
    QCOMPARE(form.ContractList(), (QVariantList{0, 31, 32, 35}));
    // SQLite's text sort names the program's order of texts.
    const QString difference = VxGoldenDifference(
        StmtTest::literalSql(*form.RiskTotals()->Stmt()),
        dbKind == VxTestDatabases::SQLite ? QFINDTESTDATA("data/sql/cover-risk-totals-sqlite.sql")
                                          : QFINDTESTDATA("data/sql/cover-risk-totals.sql"));
    // The statement for the risk totals is compared with its values written in. The difference is
    // empty on a match; otherwise it is the message shown on failure.
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The contract button only on a contract row.
    const CGroupedGrid &grid = *form.Grid();
    // The focus handler is called directly with a node, instead of moving the focus in the view.
    // The first contract row enables the button.
    form.grdPersAbsicherungBeforeFocusNode(coverFirstDataRow(*grid.Root(), form.ContractLevel()));
    QVERIFY(form.cmdShowInv->isEnabled());
    // A risk row disables the button again, so the state follows the row's level and doesn't just
    // stay on.
    form.grdPersAbsicherungBeforeFocusNode(coverFirstDataRow(*grid.Root(), form.RiskLevel()));
    QVERIFY(!form.cmdShowInv->isEnabled());
    // Bernd's contract for Anna opens in the insurance form on its holder.
    const CGridNode *v32 = nullptr;
    // Walks the whole tree and keeps the contract row whose number is V-32. Only Anna's branch
    // holds that number.
    const std::function<void(const CGridNode &)> find = [&](const CGridNode &node) {
        for (const auto &child : node.children) {
            if (child->kind == CGridNodeKind::Data && child->level == form.ContractLevel() &&
                grid.RowValue(child->level, child->row, VxPersAbsicherung::VersNr).toString() ==
                    QLatin1String("V-32"))
                v32 = child.get();
            find(*child);
        }
    };
    find(*grid.Root());
    QVERIFY(v32);
    // The node is selected before the click, so the click acts on V-32 and not on the row tested
    // above.
    form.GridView()->SelectNode(v32);
    QVERIFY(form.cmdShowInv->isEnabled());
    // The click opens the insurance form as a child of the cover form; exactly one child must
    // follow.
    form.cmdShowInvClick();
    QCOMPARE(form.ChildForms().size(), 1);
    auto *insurance = qobject_cast<TFrmVxPersAssetBasis *>(form.ChildForms().first());
    QVERIFY(insurance);
    QCOMPARE(insurance->metaObject()->className(), "TFrmVxPersVersicherung");
    auto *holder = qobject_cast<CDbTable *>(insurance->GetPersonDataSet());
    QVERIFY(holder);
    // The form opens on Bernd, the holder (2), although the grid shows the contract under Anna,
    // its beneficiary.
    QCOMPARE(holder->FieldByName(QStringLiteral("VxPersonId")).AsInteger(), 2);
    // The opened form's contract data set stands on contract 32, the row that was selected.
    QCOMPARE(insurance->GetContractDataSet()->FieldByName(InsuranceSchema::VersId).AsInteger(), 32);
    delete insurance;

    // Clara: the percentages alone give a total of 0 beside their sum.
    form.Prepare(3, 1, RPersAuswRelations());
    QCOMPARE(coverTree(form),
             (QStringList{"Anders, Clara", " Berufsunfähigkeit|monatlich|0,00|90,0000",
                          "  V-13|Anders, Anna||90,0000", " Tod|einmalig|100.000,00|0,0000",
                          "  V-13|Anders, Anna|100.000,00|"}));

    // Dora: her row with the yearly sums, no risks; the contract list holds only 0.
    form.Prepare(4, 1, RPersAuswRelations());
    // A person without contracts still gets her own row, with no risk rows below it.
    QCOMPARE(coverTree(form), QStringList{"Null, Dora"});
    QCOMPARE(form.ContractList(), QVariantList{0});
    // Dora's person row is the root's first child. Her loans column at level 0 shows 0,00 and not
    // an empty cell.
    const CGridNode &dora = *grid.Root()->children.front();
    QCOMPARE(grid.DisplayText(dora, grid.ColumnOfField(0, CoverForm::KreditStand)),
             QStringLiteral("0,00"));
}

// Worksheet cells by hand: placement from row 3, monthly covers times 12, reversed signs; the
// four chart ranges and titles, in the workbook file too; four pictures for one person.
void TestCoverAnalysisForm::worksheetAndCharts()
{
    // Fixed on SQLite: the cells checked don't depend on the database kind.
    CoverHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    CoverForm form;
    form.Prepare(1, 1, coverWithMate());
    const CGroupedGrid &grid = *form.Grid();
    // Level 0, row 0 is Anna's person row; her loans and expenses are read from the grid for
    // comparison with the sheet.
    const Money loans = Var::toMoney(grid.RowValue(0, 0, CoverForm::KreditStand));
    const Money expenses = Var::toMoney(grid.RowValue(0, 0, CoverForm::AusgabenLfd));
    // Anna's dollar loan: 10,000 at 0.80.
    QCOMPARE(loans.toString(), QStringLiteral("-8000"));

    VxChartWorkbook book(CoverForm::ChartName);
    form.FillWorksheet(book);
    form.BuildCharts(book, QString());
    // Cells read as Money, so a comparison doesn't depend on how the number is stored in the cell.
    const auto cell = [&](int row, int column) { return Var::toMoney(book.Value(row, column)); };
    QCOMPARE(book.Value(3, 1).toString(), QStringLiteral("Anders, Anna"));
    // The worksheet turns the sign around: the grid's -8000 becomes 8000 in B3.
    QCOMPARE(cell(3, 2).toString(), QStringLiteral("8000"));
    QCOMPARE(cell(3, 4), expenses * -1);
    QCOMPARE(cell(3, 5).toString(), QStringLiteral("7000"));
    // Anna's disability cover: contract V-35's 1,000 a month times 12 gives 12,000 a year.
    QCOMPARE(cell(3, 6).toString(), QStringLiteral("12000"));
    QCOMPARE(book.Value(4, 1).toString(), QStringLiteral("Anders, Bernd"));
    QCOMPARE(cell(4, 5).toString(), QStringLiteral("3200"));
    // Bernd has no disability or other cover in these columns, so each one holds 0, not an empty
    // cell.
    for (int column : {6, 8, 9, 10, 11})
        QCOMPARE(cell(4, column).toString(), QStringLiteral("0"));
    // Row 5 stays empty: two persons fill rows 3 and 4.
    QVERIFY(Var::isNullOrEmpty(book.Value(5, 1)));
    const VxChartData data = book.ChartData(1);
    QCOMPARE(data.title, QStringLiteral("Kreditabsicherung im Todesfall (alle Beträge in EUR)"));
    QCOMPARE(data.categories, (QStringList{"Anders, Anna", "Anders, Bernd"}));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Absicherung.xlsx"));
    // Saved and read back, so the check covers what lands in the file, not just the workbook in
    // memory.
    book.SaveAs(file);
    const XlsxReader xlsx(file);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
    QCOMPARE(xlsx.cell("A3").text, QStringLiteral("Anders, Anna"));
    QCOMPARE(xlsx.cell("B3").text.toDouble(), 8000.0);
    QCOMPARE(xlsx.cell("F3").text.toDouble(), 12000.0);
    // The template's column: F + H.
    QCOMPARE(xlsx.cell("G3").text.toDouble(), 12000.0);
    QCOMPARE(xlsx.cell("E4").text.toDouble(), 3200.0);
    const QList<XlsxChart> charts = xlsx.charts();
    QCOMPARE(charts.size(), 4);
    // For chart k, the first series comes from column firsts[k] and the second from sources[k].
    // Both span rows 3 to 4, the two persons, and column A names the categories.
    const QStringList sources{"E", "I", "G", "J"};
    const QStringList firsts{"B", "B", "D", "D"};
    for (int k = 0; k < 4; ++k) {
        QVERIFY(charts[k].title.endsWith(QStringLiteral(" (alle Beträge in EUR)")));
        QCOMPARE(charts[k].series.size(), 2);
        QCOMPARE(charts[k].series[0].values, QStringLiteral("Sheet1!$%1$3:$%1$4").arg(firsts[k]));
        QCOMPARE(charts[k].series[1].values, QStringLiteral("Sheet1!$%1$3:$%1$4").arg(sources[k]));
        QCOMPARE(charts[k].series[0].categories, QStringLiteral("Sheet1!$A$3:$A$4"));
    }

    // The grid's own export: the persons with their sums, the levels below them.
    const QString gridFile = dir.filePath(QStringLiteral("Raster.xlsx"));
    // The grid's own export keeps the grid's signs and layout. The header is in row 1 and Anna's
    // loans are in B2 as -8000, not as the sheet's 8000.
    form.Export(gridFile);
    const XlsxReader exported(gridFile);
    QVERIFY2(exported.ok(), qPrintable(exported.problems().join(QLatin1Char('\n'))));
    QCOMPARE(exported.cell("A1").text, QStringLiteral("Person"));
    QCOMPARE(exported.cell("A2").text, QStringLiteral("Anders, Anna"));
    QCOMPARE(exported.cell("B2").text.toDouble(), -8000.0);

    // Shown: the chart window with the four charts.
    form.cmdShowChartClick();
    // The click must leave a chart window holding the four charts.
    auto *window = qobject_cast<VxChartWindow *>(form.ChartWindow());
    QVERIFY(window);
    QCOMPARE(window->ChartCount(), 4);
    delete window;

    // One person: still four pictures, over row 3 alone.
    form.Prepare(4, 1, RPersAuswRelations());
    Variant files;
    const QString base = dir.filePath(QStringLiteral("P4_Grph"));
    // Writes base plus k plus .jpg for k from 1 to 4, and returns those names in files in that
    // order.
    form.ExportGraphics(base, files);
    QStringList names;
    for (int k = 1; k <= 4; ++k)
        names << base + QString::number(k) + QStringLiteral(".jpg");
    QCOMPARE(files.toStringList(), names);
    // Each file must load as an image, not merely exist.
    for (const QString &name : names)
        QVERIFY2(!QImage(name).isNull(), qPrintable(name));
}

// The print XML uses a tag prefix per level: P_ for persons, VR_ for risks and VS_ for contracts.
// Each level has body, header, data and footer elements.
void TestCoverAnalysisForm::printWithLevelPrefixes()
{
    CoverHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    CoverForm form;
    QString xml;
    // Before Prepare there is nothing to print, and the XML stays empty.
    form.GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    form.Prepare(1, 1, coverWithMate());
    form.GetPrintXml(xml);
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.firstChildElement("CAPTION").text(), QStringLiteral("Absicherung"));
    QCOMPARE(root.firstChildElement("WHRG").text(), QStringLiteral("Währung: EUR"));
    const QDomElement body = root.firstChildElement("BODY");
    // Each person has rows below it, so each opens a block with its own header.
    QCOMPARE(coverChildNames(body), (QStringList{"P_BODY", "P_BODY", "P_FUSSZEILE"}));
    const QDomElement anna = body.firstChildElement("P_BODY");
    QCOMPARE(coverContents(anna.firstChildElement("P_DATENKOPF"), "P_SPALTENKOPF"),
             (QStringList{"Person", "Kreditstand", "lfd. Einnahmen p. a.", "lfd. Ausgaben p. a."}));
    const QDomElement annaRow = anna.firstChildElement("P_DATEN");
    // value(1) is the second column, Kreditstand. It returns an empty string instead of failing if
    // the column is missing.
    QCOMPARE(coverContents(annaRow, "P_WERT").value(1), QStringLiteral("-8.000,00"));
    // Disability has contracts below it: a block of its own; care and death share the next.
    QCOMPARE(coverChildNames(annaRow).mid(4), (QStringList{"VR_BODY", "VR_BODY"}));
    const QDomElement disability = annaRow.firstChildElement("VR_BODY");
    QCOMPARE(coverContents(disability.firstChildElement("VR_DATENKOPF"), "VR_SPALTENKOPF"),
             (QStringList{"Leistung/Risiko", "Leistungszyklus", "Gesamtbetrag", "Gesamt %"}));
    const QDomElement disabilityRow = disability.firstChildElement("VR_DATEN");
    // The disability row holds one contract block, followed by the footer of its contracts.
    QCOMPARE(coverChildNames(disabilityRow).mid(4), (QStringList{"VS_BODY", "VS_FUSSZEILE"}));
    const QDomElement contract = disabilityRow.firstChildElement("VS_BODY");
    QCOMPARE(coverContents(contract.firstChildElement("VS_DATEN"), "VS_WERT"),
             (QStringList{"Alpha Leben", "Kapitalleben", "V-35", "Anders, Anna", "Ja", "Nein",
                          "1.000,00", "", "0,00", "0,00"}));
    // Footer: sums where the column has one, else the width alone.
    const QDomElement footer = disabilityRow.firstChildElement("VS_FUSSZEILE");
    // Columns 6 to 8 of the footer: one without a sum, then the amount 1.000,00 and the percent
    // 0,0000.
    QCOMPARE(coverContents(footer, "VS_WERT").mid(5, 3), (QStringList{"", "1.000,00", "0,0000"}));
    const QDomElement empty = footer.firstChildElement("VS_WERT");
    // A footer cell without a sum holds only its width, not an empty INHALT.
    QCOMPARE(coverChildNames(empty), QStringList{"BREITE"});
    // The disability block holds only one risk row. The missing sibling is a null element, whose
    // tag name is empty.
    QCOMPARE(disabilityRow.nextSiblingElement("VR_DATEN").tagName(), QString());
    const QDomElement shared = disability.nextSiblingElement("VR_BODY");
    // Care and death, which have no blocks of their own, share the next risk block as two rows.
    QCOMPARE(shared.elementsByTagName("VR_DATEN").size(), 2);
    // The person footer's loans repeat Anna's -8.000,00.
    QCOMPARE(coverContents(body.firstChildElement("P_FUSSZEILE"), "P_WERT").value(1),
             QStringLiteral("-8.000,00"));
}

// A folder page on a hidden form: the print through its style sheet and the four charts.
void TestCoverAnalysisForm::printedThroughFop()
{
    CoverHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    // Skipped where no XSL-FO processor is found, since the PDF can't be made without one.
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor");
    const SourcePrintSheets sheets;
    // Created by class name and kept hidden, the way a folder page is made. The unique_ptr deletes
    // the form at the end of the test.
    auto *form = qobject_cast<TFrmVxPersAuswBasis *>(
        CreateFormByClassName(CoverForm::FormClass, nullptr, CFormStyle::Normal));
    QVERIFY(form);
    const std::unique_ptr<TFrmBase> owned(form);
    form->hide();
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("P1"));
    Variant charts;
    // Prints person 1 with her mate to base.pdf and fills charts with the pictures' file names.
    // The intermediate XML must not be left behind.
    TFrmVxPersAuswBasis::PrintEvaluationToPdf(form, 1, 1, charts, base, coverWithMate());
    QVERIFY(QFileInfo(base + QStringLiteral(".pdf")).size() > 0);
    QVERIFY(!QFile::exists(base + QStringLiteral(".xml")));
    QCOMPARE(charts.toStringList().size(), 4);
    for (const QString &name : charts.toStringList())
        QVERIFY2(QFile::exists(name), qPrintable(name));
}

// Runs the test class inside the program's application setup.
VX_APPLICATION_TEST_MAIN(TestCoverAnalysisForm)
#include "tst_coveranalysisform.moc"
