// The asset composition form over the household: the grouped list, its print, the grouping
// parameter of evaluation folders and the chart of the shares per group.

#include "../../persons/forms/PersonsFormsFixture.h"
#include "../HouseholdTestDatabase.h"
#include "CFormRegistry.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "Clock.h"
#include "OtherAssetForm.h"
#include "SourcePrintSheets.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxOpenpyxl.h"
#include "VxTestDatabases.h"
#include "XlsxReader.h"
#include "evaluations/VxPersVerm.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "evaluations/forms/TFrmVxPersVermoegen.h"
#include "evaluations/forms/VxChartWorkbook.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QDomDocument>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Anna (1) and her husband Bernd (2): Anna's other asset of 25,000 (no risk class), Bernd's
// painting of 15,000 (class "hoch") and watch of 10,000 (class "gering").
class CompositionHousehold : public HouseholdTestDatabase
{
public:
    explicit CompositionHousehold(const QString &kind)
        : HouseholdTestDatabase(kind, false, {UserDbSchema()})
    {
        RegisterEvaluationsForms();
        SetRightsProvider(std::make_unique<FormsTestRights>(AuthRight::All));
        const bool ok =
            exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmBezTypEhe'",
                  "INSERT INTO VxPersBez VALUES (1, 1, 2, 1, 1)",
                  "INSERT INTO VxRisikoklasse (VxRisikoklasseId, VxRisikoklasseBez) VALUES "
                  "(91, 'gering'), (92, 'hoch')",
                  "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
                  "VxPersSonstAnlBez, VxPersSonstAnlWert, VxPersSonstAnlRisikoklasse) VALUES "
                  "(18, 1, 'Oldtimer', 25000, NULL), (21, 2, 'Gemälde', 15000, 92), "
                  "(22, 2, 'Uhr', 10000, 91)"});
        if (!ok)
            qFatal("household of the composition not written");
    }
    ~CompositionHousehold() { SetRightsProvider(nullptr); }
};

RPersAuswRelations withMate()
{
    RPersAuswRelations relations;
    relations.IncludeMate = true;
    return relations;
}

// The top-level nodes as "group text: description, description".
QStringList groups(const CGroupedGrid &grid)
{
    QStringList list;
    const int desc = grid.ColumnOfField(0, VxPersVerm::InvDesc);
    for (const auto &node : grid.Root()->children) {
        QStringList rows;
        for (const auto &child : node->children)
            rows << grid.DisplayText(*child, desc);
        list << grid.GroupText(*node) + QStringLiteral(": ") + rows.join(QStringLiteral(", "));
    }
    return list;
}

QStringList texts(const QDomElement &parent, const QString &row, const QString &cell)
{
    QStringList list;
    for (QDomElement c = parent.firstChildElement(row).firstChildElement(cell); !c.isNull();
         c = c.nextSiblingElement(cell))
        list << c.firstChildElement(QStringLiteral("INHALT")).text();
    return list;
}

} // namespace

class TestAssetCompositionForm : public QObject
{
    Q_OBJECT
private slots:
    void groupedListAndPrint_data() { VxTestDatabases::addRows(); }
    void groupedListAndPrint();
    void groupingParameterAndChart();
    void showAssetOpensItsForm();
    void holdingOnTodaysDate_data() { VxTestDatabases::addRows(); }
    void holdingOnTodaysDate();
    void printedThroughFop();
    void sharesInTheSpreadsheet_data();
    void sharesInTheSpreadsheet();
};

void TestAssetCompositionForm::groupedListAndPrint()
{
    QFETCH(QString, dbKind);
    CompositionHousehold db(dbKind);
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxPersVermoegen form;
    form.Prepare(1, 1, withMate());
    QVERIFY(form.Evaluated());
    const CGroupedGrid &grid = *form.Grid();
    // Grouped by the hidden risk class, ascending; the shares refer to both persons' total.
    QCOMPARE(groups(grid), (QStringList{QStringLiteral(": Oldtimer"), QStringLiteral("gering: Uhr"),
                                        QStringLiteral("hoch: Gemälde")}));
    QCOMPARE(grid.FooterText(*grid.Root(), 0, form.ColumnOf(VxPersVerm::Amount)),
             QStringLiteral("50.000,00"));
    const CGridNode &high = *grid.Root()->children[2];
    QCOMPARE(grid.Summary(high, 0, form.ColumnOf(VxPersVerm::AmountPct)).toString(4),
             QStringLiteral("30.0000"));
    QCOMPARE(grid.DisplayText(*high.children[0], form.ColumnOf(VxPersVerm::InvPersName)),
             QStringLiteral("Anders, Bernd"));

    QString xml;
    form.GetPrintXml(xml);
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("DRUCK"));
    QCOMPARE(root.firstChildElement("CAPTION").text(), QStringLiteral("Vermögen"));
    QCOMPARE(root.firstChildElement("WHRG").text(), QStringLiteral("Währung: EUR"));
    const QDomElement body = root.firstChildElement("BODY");
    const QDomNodeList groupsPrinted = body.elementsByTagName("GROUP");
    QCOMPARE(groupsPrinted.size(), 3);
    const QDomElement first = groupsPrinted.at(0).toElement();
    const QDomElement last = groupsPrinted.at(2).toElement();
    QCOMPARE(last.firstChildElement("GRPBEZ").text(),
             QStringLiteral("hoch (15.000,00, 30,0000 %)"));
    // Column heads before each group's first row; seven visible columns.
    QCOMPARE(texts(first, "DATENKOPF", "SPALTENKOPF"),
             (QStringList{"Person", "Vertragsnehmer", "Anlageart", "Anlagebezeichnung",
                          "Kto.-/Vertragsnr.", "Vermögensstand", "in % des Gesamtverm."}));
    QCOMPARE(texts(last, "DATEN", "WERT").value(3), QStringLiteral("Gemälde"));
    QCOMPARE(body.elementsByTagName("DATENKOPF").size(), 3);
    const QStringList footer = texts(body, "FUSSZEILE", "WERT");
    QCOMPARE(footer.value(5), QStringLiteral("50.000,00"));
    QCOMPARE(footer.value(0), QString());
    // The widths add up to 100 over the visible columns (100 of 836).
    QCOMPARE(body.firstChildElement("FUSSZEILE")
                 .firstChildElement("WERT")
                 .firstChildElement("BREITE")
                 .text(),
             QStringLiteral("11.9617224880383"));

    // Another person empties the result; nothing is printed then.
    form.Persons()->Next();
    QVERIFY(!form.Evaluated());
    form.GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
}

void TestAssetCompositionForm::groupingParameterAndChart()
{
    CompositionHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    Variant choices;
    TFrmVxPersAuswBasis::GetParameterChoices(TFrmVxPersVermoegen::FormClass, choices);
    QCOMPARE(choices.toStringList(),
             (QStringList{"Person", "Anlageart", "Risikoklasse", "Anlagebezeichnung"}));

    TFrmVxPersVermoegen form;
    form.SetParameter(9, QStringLiteral("Person"));
    form.Prepare(1, 1, withMate());
    QCOMPARE(groups(*form.Grid()), (QStringList{QStringLiteral("Anders, Anna: Oldtimer"),
                                                QStringLiteral("Anders, Bernd: Gemälde, Uhr")}));
    // One grouping column at most: a second one is refused with the reason.
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QVERIFY(!form.GridView()->AddGroupColumn(0, form.ColumnOf(VxPersVerm::InvType)));
        QCOMPARE(answer.text(), TFrmVxPersVermoegen::OneGroupingText.arg("Person"));
    }
    QCOMPARE(form.Grid()->GroupColumns(0).size(), 1);

    VxChartWorkbook book(TFrmVxPersVermoegen::ChartName);
    form.FillWorksheet(book);
    form.BuildChart(book, QString());
    QCOMPARE(book.Value(1, 1).toString(), QStringLiteral("Person"));
    QCOMPARE(book.Value(2, 1).toString(), QStringLiteral("Anders, Anna"));
    QCOMPARE(Var::toMoney(book.Value(2, 2)).toString(4), QStringLiteral("0.5000"));
    QCOMPARE(book.Value(3, 1).toString(), QStringLiteral("Anders, Bernd"));
    QCOMPARE(Var::toMoney(book.Value(3, 2)).toString(4), QStringLiteral("0.5000"));
    const VxChartData data = book.ChartData(1);
    QCOMPARE(data.title, QStringLiteral("Vermögensstruktur nach Person"));
    QCOMPARE(data.categories, (QStringList{"Anders, Anna", "Anders, Bernd"}));
    // The same cells and chart in the workbook file.
    QTemporaryDir sheetDir;
    const QString sheet = sheetDir.filePath(QStringLiteral("Vermoegensstruktur.xlsx"));
    book.SaveAs(sheet);
    const XlsxReader xlsx(sheet);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
    QCOMPARE(xlsx.cell("A1").text, QStringLiteral("Person"));
    QCOMPARE(xlsx.cell("B1").text, QStringLiteral("Anteil"));
    QCOMPARE(xlsx.cell("A3").text, QStringLiteral("Anders, Bernd"));
    QVERIFY(xlsx.cell("B2").number);
    QCOMPARE(xlsx.cell("B2").text.toDouble(), 0.5);
    QCOMPARE(xlsx.cell("B3").text.toDouble(), 0.5);
    QVERIFY(!xlsx.cell("A4").exists);
    const QList<XlsxChart> charts = xlsx.charts();
    QCOMPARE(charts.size(), 1);
    QCOMPARE(charts[0].kind, QStringLiteral("pieChart"));
    QCOMPARE(charts[0].title, QStringLiteral("Vermögensstruktur nach Person"));
    QCOMPARE(charts[0].series.size(), 1);
    QCOMPARE(charts[0].series[0].values, QStringLiteral("Sheet1!$B$2:$B$3"));
    QCOMPARE(charts[0].series[0].categories, QStringLiteral("Sheet1!$A$2:$A$3"));

    QTemporaryDir dir;
    Variant files;
    const QString base = dir.filePath(QStringLiteral("P1_Grph"));
    form.ExportGraphics(base, files);
    QCOMPARE(files.toString(), base + QStringLiteral(".jpg"));
    QVERIFY(QFileInfo(files.toString()).size() > 0);

    // Shares with four places of a percent reach the chart in full, as the grid shows them:
    // Anna's 12,500 of 37,500 are 33,3333 %, not 33,33 %.
    QVERIFY(db.exec({"UPDATE VxPersSonstAnlage SET VxPersSonstAnlWert = 12500 WHERE "
                     "VxPersSonstAnlId = 18"}));
    form.cmdRefresh->click();
    QCOMPARE(
        form.Grid()
            ->Summary(*form.Grid()->Root()->children[0], 0, form.ColumnOf(VxPersVerm::AmountPct))
            .toString(4),
        QStringLiteral("33.3333"));
    VxChartWorkbook thirds(TFrmVxPersVermoegen::ChartName);
    form.FillWorksheet(thirds);
    QCOMPARE(QString::number(Var::toDouble(thirds.Value(2, 2)), 'f', 6),
             QStringLiteral("0.333333"));
    QCOMPARE(QString::number(Var::toDouble(thirds.Value(3, 2)), 'f', 6),
             QStringLiteral("0.666667"));
    const QString thirdsFile = sheetDir.filePath(QStringLiteral("Drittel.xlsx"));
    thirds.SaveAs(thirdsFile);
    const XlsxReader thirdsSheet(thirdsFile);
    QCOMPARE(thirdsSheet.cell("B2").text.toDouble(), 0.333333);

    // A caption no column has: ungrouped, no chart, Null.
    form.SetParameter(9, QStringLiteral("Farbe"));
    form.Prepare(1, 1, withMate());
    QVERIFY(form.Grid()->GroupColumns(0).isEmpty());
    files = Var::null();
    form.ExportGraphics(dir.filePath(QStringLiteral("P2_Grph")), files);
    QVERIFY(Var::isNullOrEmpty(files));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("P2_Grph.jpg"))));
    // Without grouping a first grouping column is allowed again.
    QVERIFY(form.GridView()->AddGroupColumn(0, form.ColumnOf(VxPersVerm::InvType)));
}

// "Anlage" on a data row opens the asset's form on its holder and contract. The rows carry no
// column of their number, by which the button finds the chosen row, so it opened nothing.
void TestAssetCompositionForm::showAssetOpensItsForm()
{
    CompositionHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    RegisterFormClass(QStringLiteral("TFrmVxPersSonstAnlage"),
                      [](QWidget *owner) -> TFrmBase * { return new OtherAssetForm(owner); });
    const auto unregister =
        qScopeGuard([] { UnregisterFormClass(QStringLiteral("TFrmVxPersSonstAnlage")); });
    TFrmVxPersVermoegen form;
    form.show();
    form.Prepare(1, 1, withMate());
    const CGroupedGrid &grid = *form.Grid();
    const int desc = form.ColumnOf(VxPersVerm::InvDesc);
    const CGridNode *watch = nullptr;
    for (const auto &group : grid.Root()->children)
        for (const auto &row : group->children)
            if (grid.DisplayText(*row, desc) == QStringLiteral("Uhr"))
                watch = row.get();
    QVERIFY(watch);
    QVERIFY(!form.cmdShowInv->isEnabled());
    form.GridView()->SelectNode(watch);
    QVERIFY(form.cmdShowInv->isEnabled());
    QTest::mouseClick(form.cmdShowInv, Qt::LeftButton);
    QCOMPARE(form.ChildForms().size(), 1);
    auto *opened = static_cast<OtherAssetForm *>(form.ChildForms().first());
    QCOMPARE(opened->persons->GetId(), 2);
    QCOMPARE(opened->contracts->RecordCount(), 1);
    QCOMPARE(opened->contracts->FieldByName(QStringLiteral("VxPersSonstAnlId")).AsInteger(), 22);
    delete opened;
}

// A securities holding counts with its value on today's real date: 100 units at the latest
// price of 95,20 (a price with cents, which SQLite reported as a text "95,2" that counted as
// 0, so the holding was listed with 0,00).
void TestAssetCompositionForm::holdingOnTodaysDate()
{
    QFETCH(QString, dbKind);
    CompositionHousehold db(dbKind);
    const QString recent = Clock::Today().addDays(-13).toString(Qt::ISODate);
    QVERIFY(db.exec(
        {"INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWhrgId, VxWPKursupdate) VALUES "
         "(10, 'Cent-Fonds', 1, 0)",
         "INSERT INTO VxWertpapierKurs VALUES (1, 10, '2024-01-02', 80.5, NULL, 1)",
         QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (2, 10, '%1', 95.2, NULL, 1)")
             .arg(recent),
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
         "VxPersKtoNr) VALUES (100, 1, 2, 0, 'D-100')",
         "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
         "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (11, 100, 10, 0, 0)",
         "INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
         "VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzBetrag, "
         "VxPersWPUmsatzAnteile, VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, "
         "VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, VxPersWPUmsatzImportiert) VALUES "
         "(1, 11, '2024-01-15', 5, 8050, 100, 100, 8050, 0, 1, 0)"}));
    TFrmVxPersVermoegen form;
    form.Prepare(1, 1, RPersAuswRelations{});
    const CGroupedGrid &grid = *form.Grid();
    const int desc = form.ColumnOf(VxPersVerm::InvDesc);
    const int amount = form.ColumnOf(VxPersVerm::Amount);
    QString shown;
    for (const auto &group : grid.Root()->children)
        for (const auto &row : group->children)
            if (grid.DisplayText(*row, desc) == QStringLiteral("Cent-Fonds"))
                shown = grid.DisplayText(*row, amount);
    QCOMPARE(shown, QStringLiteral("9.520,00"));
    // With Anna's other asset of 25,000.
    QCOMPARE(grid.FooterText(*grid.Root(), 0, amount), QStringLiteral("34.520,00"));
}

// A folder page on a hidden form: the print through its style sheet and the chart.
void TestAssetCompositionForm::printedThroughFop()
{
    CompositionHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor");
    const SourcePrintSheets sheets;
    auto *form = qobject_cast<TFrmVxPersAuswBasis *>(
        CreateFormByClassName(TFrmVxPersVermoegen::FormClass, nullptr, CFormStyle::Normal));
    QVERIFY(form);
    const std::unique_ptr<TFrmBase> owned(form);
    form->hide();
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("P1"));
    Variant charts;
    TFrmVxPersAuswBasis::PrintEvaluationToPdf(form, 1, 1, charts, base, withMate());
    QVERIFY(QFileInfo(base + QStringLiteral(".pdf")).size() > 0);
    QVERIFY(!QFile::exists(base + QStringLiteral(".xml")));
    // Grouped by risk class from the start: one chart picture.
    QCOMPARE(charts.toString(), base + QStringLiteral("_Grph.jpg"));
    QVERIFY(QFile::exists(charts.toString()));
}

// The share column's format holds "%", which makes a spreadsheet show the cell times 100: the
// cell holds the share as a fraction, so that the sheet shows the 30,0000 % the form shows
// (before, the sheet showed 3.000,0000 %), in the format the spreadsheet reads as grouped
// thousands with four decimals. Both notations of the formats.
void TestAssetCompositionForm::sharesInTheSpreadsheet_data()
{
    QTest::addColumn<QString>("germanFormats");
    QTest::newRow("German formats") << QStringLiteral("1");
    QTest::newRow("English formats") << QStringLiteral("0");
}

void TestAssetCompositionForm::sharesInTheSpreadsheet()
{
    QFETCH(QString, germanFormats);
    CompositionHousehold db(VxTestDatabases::SQLite);
    QVERIFY(db.exec({QStringLiteral("UPDATE VxParam SET VxParamWert = '%1' WHERE VxParamName = "
                                    "'PrmXlsFormatDeutsch'")
                         .arg(germanFormats)}));
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxPersVermoegen form;
    form.Prepare(1, 1, withMate());
    QVERIFY(form.Evaluated());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Vermoegen.xlsx"));
    form.Export(file);
    const XlsxReader xlsx(file);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
    const QStringList cells = openpyxlCells(file);
    if (cells.isEmpty())
        QSKIP("no Python with openpyxl (scripts/install-deps.sh --tests installs it)");
    const auto cellAt = [&cells](const QString &value) {
        for (const QString &cell : cells)
            if (cell.section(u'=', 1) == value)
                return cell.section(u'=', 0, 0);
        return QString();
    };
    const QString header = cellAt(QStringLiteral("str:in % des Gesamtverm."));
    QVERIFY2(!header.isEmpty(), qPrintable(cells.join(u'\n')));
    const QString column = header.left(1);
    // Each asset's share: the painting 15,000 and the watch 10,000 of 50,000, the car 25,000.
    for (const auto &[asset, share] :
         {std::pair{"Gemälde", 0.3}, std::pair{"Uhr", 0.2}, std::pair{"Oldtimer", 0.5}}) {
        const QString at = cellAt(QStringLiteral("str:") + QString::fromUtf8(asset));
        QVERIFY2(!at.isEmpty(), asset);
        const QString cell = column + at.mid(1);
        QVERIFY2(cells.contains(cell + QStringLiteral("=float:") + QString::number(share)),
                 qPrintable(cell + u'\n' + cells.join(u'\n')));
        QVERIFY2(xlsx.cell(cell).format.contains(u'%'), qPrintable(xlsx.cell(cell).format));
        // One well-formed percent format, as the pension gap's sheet writes it.
        QVERIFY2(openpyxlFormats(file).contains(cell + QStringLiteral("=#,##0.0000 %")),
                 qPrintable(openpyxlFormats(file).join(u'\n')));
    }
}

VX_APPLICATION_TEST_MAIN(TestAssetCompositionForm)
#include "tst_assetcompositionform.moc"
