// The chart workbook of the evaluations: ranges, chart descriptions, the charts drawn from the
// cells, JPEG pictures and the .xlsx file with its chart sheets, read back from the file.

#include "VxError.h"
#include "XlsxReader.h"
#include "evaluations/forms/VxChartWorkbook.h"

#include "VxApplicationTestMain.h"

#include <QChartView>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes each range as "firstRow,firstColumn-lastRow,lastColumn" and joins them with ';', so that
// a whole parsed list compares as one string. For example, "$B$2:$B$4;$E$2:$E$4" becomes
// "2,2-4,2;2,5-4,5", with columns counted from 1 (B=2, E=5).
QString rangesText(const QList<VxCellRange> &ranges)
{
    QStringList parts;
    for (const VxCellRange &r : ranges)
        parts << QStringLiteral("%1,%2-%3,%4")
                     .arg(r.firstRow)
                     .arg(r.firstColumn)
                     .arg(r.lastRow)
                     .arg(r.lastColumn);
    return parts.join(u';');
}

// Writes each series as "name=v1/v2/…" and joins the series with "; ". QString::number gives the
// shortest form, so 500.0 prints as "500" and 0.25 as "0.25".
QString seriesText(const VxChartData &data)
{
    QStringList parts;
    for (const VxChartSeries &s : data.series) {
        QStringList values;
        for (double v : s.values)
            values << QString::number(v);
        parts << s.name + u'=' + values.join(u'/');
    }
    return parts.join(QStringLiteral("; "));
}

// The cover workbook for three persons (rows 3 to 5), filled as the cover analysis does:
// loan balances reversed, income, expenses reversed, the risk columns; column 7 left to the
// description.
void fillCover(VxChartWorkbook &book)
{
    // Each row holds eleven values for columns 1 to 11: the name, then ten amounts. The seventh
    // entry (index 6) is only a placeholder, because the loop below never writes it.
    const QList<QVariantList> rows{
        {"Anders, Anna", 500.0, 30000.0, 24000.0, 100000.0, 12000.0, 0.0, 0.0, 50000.0, 6000.0,
         0.0},
        {"Anders, Bernd", 0.0, 20000.0, 18000.0, 0.0, 0.0, 0.0, 2400.0, 0.0, 0.0, 0.0},
        {"Anders, Clara", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}};
    // Row i goes to sheet row i+3 and entry c goes to column c+1. Skipping c == 6 leaves column 7
    // to the workbook, which fills it from columns 6 and 8. For Anna that is 12000 + 0 = 12000,
    // and for Bernd it is 0 + 2400 = 2400, which are the values chartsFromTheCells and
    // savedWorkbook expect.
    for (int i = 0; i < rows.size(); ++i)
        for (int c = 0; c < rows[i].size(); ++c)
            if (c != 6)
                book.SetValue(i + 3, c + 1, rows[i][c]);
}

} // namespace

// Each slot builds its own workbooks and temporary folders, so no state carries from one slot to
// the next.
class TestChartWorkbook : public QObject
{
    Q_OBJECT
private slots:
    void parseRanges_data();
    void parseRanges();
    void descriptions();
    void chartsFromTheCells();
    void picturePerChartSheet();
    void savedWorkbook_data();
    void savedWorkbook();
    void closedAndShown();
};

// An empty expected text marks input that ParseRanges must refuse with an error. Columns past Z
// count on from 26, so AA is 27 and AB is 28. Swapped corners come back with the top left corner
// first. Row 1048577 is one past the 1,048,576 rows of an .xlsx sheet.
void TestChartWorkbook::parseRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::newRow("column") << "$B$2:$B$5"
                            << "2,2-5,2";
    QTest::newRow("list") << "$B$2:$B$4;$E$2:$E$4"
                          << "2,2-4,2;2,5-4,5";
    QTest::newRow("block") << "$A$2:$K$4"
                           << "2,1-4,11";
    QTest::newRow("one cell, relative") << "b1"
                                        << "1,2-1,2";
    QTest::newRow("corners swapped") << "$K$4:$A$2"
                                     << "2,1-4,11";
    QTest::newRow("wide column") << "$AA$1:$AB$2"
                                 << "1,27-2,28";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no row") << "$B$"
                            << "";
    QTest::newRow("open end") << "$B$2:"
                              << "";
    QTest::newRow("row 0") << "$B$0"
                           << "";
    QTest::newRow("empty part") << "$B$2;;$C$3"
                                << "";
    QTest::newRow("sheet name") << "Tabelle1!$B$2"
                                << "";
    QTest::newRow("beyond the sheet") << "$B$2:$B$1048577"
                                      << "";
}

void TestChartWorkbook::parseRanges()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Valid input is compared through rangesText. Refused input must throw a VxError whose message
    // quotes the typed text exactly, even when that text is empty.
    if (!expected.isEmpty()) {
        QCOMPARE(rangesText(VxChartWorkbook::ParseRanges(text)), expected);
        return;
    }
    try {
        VxChartWorkbook::ParseRanges(text);
        QFAIL("no error");
    } catch (const VxError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("„%1“ ist kein gültiger Zellbereich der Tabelle.").arg(text));
    }
}

// The four template names are passed in lower case, so the template lookup must accept them
// whatever their case. DescriptionNames must list exactly these four.
void TestChartWorkbook::descriptions()
{
    // Chart sheets in order, each with the title a template would hold.
    const QList<std::pair<QString, int>> sheets{{"Absicherung", 4},
                                                {"Vermoegensstruktur", 1},
                                                {"Vermoegensvorschau", 1},
                                                {"Liquiditaetsvorschau", 1}};
    QCOMPARE(VxChartWorkbook::DescriptionNames().size(), sheets.size());
    for (const auto &[name, count] : sheets) {
        VxChartWorkbook book(name.toLower());
        QCOMPARE(book.ChartSheetCount(), count);
        for (int i = 1; i <= count; ++i)
            QVERIFY(!book.ChartTitle(i).isEmpty());
    }
    VxChartWorkbook forecast(QStringLiteral("Vermoegensvorschau"));
    QCOMPARE(forecast.ChartTitle(1), QStringLiteral("Vermögensvorschau"));
    // A changed title is the one ChartData reports. Asking for sheet 2 of a template with a single
    // chart sheet throws, and a workbook without a template has no chart sheets at all.
    forecast.SetChartTitle(1, forecast.ChartTitle(1) + QStringLiteral(" (alle Beträge in EUR)"));
    QCOMPARE(forecast.ChartData(1).title,
             QStringLiteral("Vermögensvorschau (alle Beträge in EUR)"));
    QVERIFY_THROWS_EXCEPTION(VxError, forecast.ChartTitle(2));
    QCOMPARE(VxChartWorkbook().ChartSheetCount(), 0);
    // The cells a template holds.
    QCOMPARE(VxChartWorkbook(QStringLiteral("Vermoegensstruktur")).Value(1, 2).toString(),
             QStringLiteral("Anteil"));
    QCOMPARE(VxChartWorkbook(QStringLiteral("Absicherung")).Value(2, 2).toString(),
             QStringLiteral("Kreditstand"));
    try {
        VxChartWorkbook unknown(QStringLiteral("Balken"));
        QFAIL("no error");
    } catch (const VxError &e) {
        QCOMPARE(e.message(), QStringLiteral("Die Diagrammvorlage „Balken“ gibt es nicht."));
    }
}

void TestChartWorkbook::chartsFromTheCells()
{
    // The cover: headings of row 2 name the series; column 7 is the disability pensions of the
    // row (columns 6 and 8), unless the caller wrote it.
    VxChartWorkbook cover(QStringLiteral("Absicherung"));
    fillCover(cover);
    // Each range starts at heading row 2, so B2 ("Kreditstand") names the series and B3:B5 give
    // its values, 500/0/0. In the same way, E gives Anna's 100000.
    cover.SetSourceData(1, QStringLiteral("$B$2:$B$5;$E$2:$E$5"));
    cover.SetCategories(1, QStringLiteral("$A$3:$A$5"));
    // Column G is filled from columns 6 and 8, which gives 12000/2400/0 for the three rows.
    cover.SetSourceData(3, QStringLiteral("$D$2:$D$5;$G$2:$G$5"));
    const VxChartData loans = cover.ChartData(1);
    QCOMPARE(loans.categories, QStringList({"Anders, Anna", "Anders, Bernd", "Anders, Clara"}));
    QCOMPARE(seriesText(loans),
             QStringLiteral("Kreditstand=500/0/0; Todesfallleistung=100000/0/0"));
    QCOMPARE(seriesText(cover.ChartData(3)),
             QStringLiteral("Ausgaben p.a.=24000/18000/0; BU-Renten gesamt p.a.=12000/2400/0"));
    // A value the caller writes into column 7 replaces the computed one: row 4 (Bernd) reads 99,
    // not 2400.
    cover.SetValue(4, 7, 99.0);
    QCOMPARE(cover.Value(4, 7).toDouble(), 99.0);
    QVERIFY(Var::isNull(cover.Value(6, 7))); // no person in row 6

    // The forecast: one series per person row, named from column A; the years as categories.
    VxChartWorkbook forecast(QStringLiteral("Vermoegensvorschau"));
    // The years 2026 to 2035 go into row 1, columns 2 to 11; B1:K1 later makes them the
    // categories.
    for (int n = 0; n < 10; ++n)
        forecast.SetValue(1, n + 2, 2026 + n);
    // Persons occupy rows 2 and 3 and hold the amounts (p+1)*100+n, so Person 2 starts at 200.
    // With $A$2:$K$3 each row becomes one series, named from column A, with ten values.
    for (int p = 0; p < 2; ++p) {
        forecast.SetValue(p + 2, 1, QStringLiteral("Person %1").arg(p + 1));
        for (int n = 0; n < 10; ++n)
            forecast.SetValue(p + 2, n + 2, Var::fromMoney(Money::fromInt((p + 1) * 100 + n)));
    }
    forecast.SetSourceData(1, QStringLiteral("$A$2:$K$3"));
    forecast.SetCategories(1, QStringLiteral("$B$1:$K$1"));
    const VxChartData years = forecast.ChartData(1);
    QCOMPARE(years.kind, VxChartKind::Line);
    QCOMPARE(years.categories.first(), QStringLiteral("2026"));
    QCOMPARE(years.categories.last(), QStringLiteral("2035"));
    QCOMPARE(years.series.size(), 2);
    QCOMPARE(years.series[1].name, QStringLiteral("Person 2"));
    QCOMPARE(years.series[1].values.first(), 200.0);
    QCOMPARE(years.series[1].values.size(), 10);

    // The composition: the heading of B1 names the one series of shares.
    VxChartWorkbook shares(QStringLiteral("Vermoegensstruktur"));
    shares.SetValue(1, 1, QStringLiteral("Risikoklasse"));
    shares.SetValue(2, 1, QStringLiteral("gering"));
    shares.SetValue(2, 2, 0.25);
    shares.SetValue(3, 1, QStringLiteral("hoch"));
    shares.SetValue(3, 2, 0.75);
    // Only A1 is written here. The series name "Anteil" comes from the template's own B1, and the
    // values come from B2:B3.
    shares.SetSourceData(1, QStringLiteral("$B$1:$B$3"));
    shares.SetCategories(1, QStringLiteral("$A$2:$A$3"));
    QCOMPARE(seriesText(shares.ChartData(1)), QStringLiteral("Anteil=0.25/0.75"));
}

void TestChartWorkbook::picturePerChartSheet()
{
    QTemporaryDir dir;
    VxChartWorkbook cover(QStringLiteral("Absicherung"));
    fillCover(cover);
    const QStringList sources{"$B$2:$B$5;$E$2:$E$5", "$B$2:$B$5;$I$2:$I$5", "$D$2:$D$5;$G$2:$G$5",
                              "$D$2:$D$5;$J$2:$J$5"};
    // Each of the four chart sheets gets its own pair of columns. Every JPEG is read back and must
    // decode at VxChartPictureSize.
    for (int k = 1; k <= 4; ++k) {
        cover.SetSourceData(k, sources[k - 1]);
        cover.SetCategories(k, QStringLiteral("$A$3:$A$5"));
        cover.ExportChart(k, dir.filePath(QStringLiteral("P1_Grph%1.jpg").arg(k)));
    }
    for (int k = 1; k <= 4; ++k) {
        const QImage picture(dir.filePath(QStringLiteral("P1_Grph%1.jpg").arg(k)));
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), VxChartPictureSize);
    }
    // A picture that cannot be written names its file.
    try {
        cover.ExportChart(1, QStringLiteral("/nonexistent-folder/Grafik.jpg"));
        QFAIL("no error");
    } catch (const VxError &e) {
        QVERIFY(e.message().contains(QStringLiteral("Grafik.jpg")));
    }
}

// The formats are given in the caller's notation. savedWorkbook expects the file to hold the
// English form, "#,##0.00" and "#,##0.0000 %", in both rows.
void TestChartWorkbook::savedWorkbook_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("percent");
    QTest::newRow("German notation") << true << "#.##0,00"
                                     << "#.##0,0000 %";
    QTest::newRow("English notation") << false << "#,##0.00"
                                      << "#,##0.0000 %";
}

// Cells, formats, weight and fill, and the chart sheets over the same ranges, read back from
// the file; the file stores its own notation whichever the caller wrote.
void TestChartWorkbook::savedWorkbook()
{
    QFETCH(bool, german);
    QFETCH(QString, money);
    QFETCH(QString, percent);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Absicherung.xlsx"));
    VxChartWorkbook book(QStringLiteral("Absicherung"));
    book.SetGermanFormats(german);
    fillCover(book);
    book.SetNumberFormat(3, 2, money);
    book.SetValue(1, 1, QStringLiteral("Stand"));
    book.SetFontStyle(1, 1, QStringLiteral("Bold"));
    // The integer colour is read with red in its low byte: 12632256 is written to the file as
    // "FFC0C0C0", and 255 as "FFFF0000".
    book.SetInteriorColor(1, 1, 12632256);
    book.SetValue(1, 2, QDate(2026, 12, 31));
    book.SetInteriorColor(1, 2, 255); // red
    book.SetValue(1, 3, 0.025);
    book.SetNumberFormat(1, 3, percent);
    // Setting "Regular" on B2 clears the bold that the template's heading row gives it; C2 stays
    // bold. "Kursiv" is refused with a VxError.
    book.SetFontStyle(2, 2, QStringLiteral("Regular"));
    QVERIFY_THROWS_EXCEPTION(VxError, book.SetFontStyle(1, 1, QStringLiteral("Kursiv")));
    for (int k = 1; k <= 4; ++k) {
        book.SetSourceData(k, QStringLiteral("$B$2:$B$5;$E$2:$E$5"));
        book.SetCategories(k, QStringLiteral("$A$3:$A$5"));
    }
    book.SetChartTitle(2, QStringLiteral("Invalidität (alle Beträge in EUR)"));
    book.SaveAs(file);

    const XlsxReader xlsx(file);
    // If the file cannot be read back, the reader's problems are shown as the failure text.
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
    QCOMPARE(xlsx.cell("A1").text, QStringLiteral("Stand"));
    QVERIFY(xlsx.cell("A1").bold);
    QCOMPARE(xlsx.cell("A1").fill, QStringLiteral("FFC0C0C0"));
    QCOMPARE(xlsx.cell("B1").text, QStringLiteral("31.12.2026"));
    QCOMPARE(xlsx.cell("B1").fill, QStringLiteral("FFFF0000"));
    QVERIFY(xlsx.cell("C1").number);
    QCOMPARE(xlsx.cell("C1").text.toDouble(), 0.025);
    QCOMPARE(xlsx.cell("C1").format, QStringLiteral("#,##0.0000 %"));
    QCOMPARE(xlsx.cell("B3").text.toDouble(), 500.0);
    QCOMPARE(xlsx.cell("B3").format, QStringLiteral("#,##0.00"));
    QCOMPARE(xlsx.cell("B2").text, QStringLiteral("Kreditstand"));
    QVERIFY(!xlsx.cell("B2").bold);
    QVERIFY(xlsx.cell("C2").bold);
    // The computed column is a number in the file.
    QVERIFY(xlsx.cell("G4").number);
    QCOMPARE(xlsx.cell("G4").text.toDouble(), 2400.0);

    // The data sheet comes first, followed by one chart sheet for each chart. In each chart the
    // series name points at the heading cell (E2), and the values and categories point at the rows
    // below it.
    QCOMPARE(xlsx.sheetNames(),
             QStringList({"Sheet1", "Diagramm1", "Diagramm2", "Diagramm3", "Diagramm4"}));
    const QList<XlsxChart> charts = xlsx.charts();
    QCOMPARE(charts.size(), 4);
    QCOMPARE(charts[0].kind, QStringLiteral("barChart"));
    QCOMPARE(charts[0].title, QStringLiteral("Kreditabsicherung im Todesfall"));
    QCOMPARE(charts[1].title, QStringLiteral("Invalidität (alle Beträge in EUR)"));
    QCOMPARE(charts[3].series.size(), 2);
    QCOMPARE(charts[3].series[1].name, QStringLiteral("Sheet1!$E$2"));
    QCOMPARE(charts[3].series[1].values, QStringLiteral("Sheet1!$E$3:$E$5"));
    QCOMPARE(charts[3].series[1].categories, QStringLiteral("Sheet1!$A$3:$A$5"));
}

void TestChartWorkbook::closedAndShown()
{
    VxChartWorkbook book(QStringLiteral("Absicherung"));
    fillCover(book);
    QPointer<QWidget> slot;
    // Show stores the window it opens in slot and returns it; this template opens four charts.
    VxChartWindow *window = book.Show(slot);
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->ChartCount(), 4);
    QCOMPARE(window->View(2)->chart()->title(),
             QStringLiteral("Ausgaben und Berufsunfähigkeitsrenten"));
    // Showing again replaces the window.
    const QPointer<VxChartWindow> first = window;
    // A second Show returns the new window, now held in slot, while the first window disappears
    // only later, so QTRY waits for its pointer to become null. The last window is deleted by
    // hand.
    QVERIFY(book.Show(slot) == slot.data());
    QVERIFY(slot.data() != first.data());
    QTRY_VERIFY(first.isNull());
    delete slot.data();
    // A blank workbook has no charts to show.
    QVERIFY(!VxChartWorkbook().Show(slot));

    // After Close, both writing a cell and saving throw a VxError.
    book.Close();
    QVERIFY_THROWS_EXCEPTION(VxError, book.SetValue(1, 1, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(VxError, book.SaveAs(QStringLiteral("x.xlsx")));
}

VX_APPLICATION_TEST_MAIN(TestChartWorkbook)
#include "tst_chartworkbook.moc"
