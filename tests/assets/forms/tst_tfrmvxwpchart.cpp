/*
 * Tests the chart window that the securities form opens, with a fake browser that records each
 * address, its navigation flags and each print preview. Before each test, init installs the fake
 * browser factory. open then writes the securities and the price-source parameter into a fresh
 * fixture database and shows the form. The tests reload the security table, click the chart button
 * through showChart and check the log. cleanup tears this down in reverse order and puts back the
 * factory that was there before.
 */
#include "AssetsFormsFixture.h"
#include "FakeWebBrowser.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "assets/forms/TFrmVxWPChart.h"
#include "assets/forms/TFrmVxWertpapier.h"

#include <QTest>
#include <QToolButton>

using namespace SecuritiesSchema;

// The chart window opened from the securities form, through a fake browser control: the
// address filled in from the price source of the security's type, what happens without a
// source, printing, and addresses that are not opened.
class TestFrmVxWPChart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chartAddress_data();
    void chartAddress();
    void noSourceLeavesTheWindowEmpty_data();
    void noSourceLeavesTheWindowEmpty();
    void printOnlyOnceLoaded();
    void onlyWebAddressesOpened_data();
    void onlyWebAddressesOpened();
    void nothingWithoutARow();

private:
    TFrmVxWertpapier *open(const QString &dbKind, const QStringList &rows = {});
    TFrmVxWPChart *showChart();

    std::unique_ptr<AssetsFormsFixture> m_app;
    QPointer<TFrmVxWertpapier> m_form;
    FakeWebBrowser::Log m_log;
    TFrmVxWPChart::BrowserFactory m_previousFactory;
};

void TestFrmVxWPChart::init()
{
    // The log is cleared for each data row; the tests compare exact URL lists, so entries from an
    // earlier row would break them.
    m_log = {};
    // The factory returned here is kept so that cleanup can restore it and later tests do not open
    // the fake browser.
    m_previousFactory = TFrmVxWPChart::SetBrowserFactory(FakeWebBrowser::Factory(m_log));
}

void TestFrmVxWPChart::cleanup()
{
    // The chart form can only be reached through the form, so it is deleted before the form.
    // m_form is a QPointer and is null if open was never called.
    if (m_form && m_form->ChartForm())
        delete m_form->ChartForm();
    delete m_form.data();
    m_app.reset();
    TFrmVxWPChart::SetBrowserFactory(std::move(m_previousFactory));
}

// Securities 10 (shares, type 11, in USD) and 11 (shares without currency); shares read their
// prices from source 5, whose URL the test gives.
TFrmVxWertpapier *TestFrmVxWPChart::open(const QString &dbKind, const QStringList &rows)
{
    m_app = std::make_unique<AssetsFormsFixture>(dbKind);
    // Type 11 points through PrmKUQAktien to source 5. The source row itself is written only by
    // the caller's rows, so the "source missing" case simply passes none.
    if (!m_app->addSecurity(10, QStringLiteral("Beispiel AG"), 11, AssetsFormsFixture::UsdId,
                            QStringLiteral("US0000000010")) ||
        !m_app->addSecurity(11, QStringLiteral("Ohne Währung"), 11, 0,
                            QStringLiteral("DE0000000011")) ||
        !m_app->exec({"UPDATE VxParam SET VxParamWert = '5' WHERE VxParamName = 'PrmKUQAktien'"}))
        qFatal("rows not written");
    // qFatal stops the whole run, because without these rows every later check would be
    // meaningless.
    if (!rows.isEmpty() && !m_app->exec(rows))
        qFatal("test rows not written");
    m_form = new TFrmVxWertpapier;
    m_form->SetRightsApplied(true);
    m_form->show();
    return m_form;
}

TFrmVxWPChart *TestFrmVxWPChart::showChart()
{
    // This returns whatever chart form the securities form holds, which is null when the click
    // created none.
    m_form->cmdShowChart->click();
    return m_form->ChartForm();
}

QString sourceRow(const QString &url)
{
    // The URL goes unchanged between the quotes of the SQL literal, so an empty string stores a
    // source with an empty URL.
    return QStringLiteral("INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL) "
                          "VALUES (5, 'Charts', '%1')")
        .arg(url);
}

void TestFrmVxWPChart::chartAddress_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("url");
    // The address is traced from the template of the test: {$ISIN} becomes US0000000010, {$WKN}
    // becomes W10, {$SYM} becomes S10, {$WHRG} becomes USD, and {$IDXWHRG} becomes nothing.
    const QString usd = "https://charts.example/US0000000010?w=W10&s=S10&c=USD&i=";
    const QString none = "https://charts.example/DE0000000011?w=W11&s=S11&c=&i=";
    for (const QString &kind : VxTestDatabases::availableKinds())
        QTest::addRow("%s, currency", qPrintable(kind)) << kind << 10 << usd;
    // Security 11 has currency id 0, so {$WHRG} is left empty; this case runs only on SQLite.
    QTest::newRow("SQLite, no currency") << VxTestDatabases::SQLite << 11 << none;
}

// Every placeholder filled in; the index currency is not among them and stays empty.
void TestFrmVxWPChart::chartAddress()
{
    QFETCH(QString, dbKind);
    QFETCH(int, security);
    QFETCH(QString, url);
    open(dbKind, {sourceRow("https://charts.example/{$ISIN}?w={$WKN}&s={$SYM}&c={$WHRG}"
                            "&i={$IDXWHRG}")});
    // The table must be reopened to show a row, since the button does nothing without one.
    m_form->SecurityTable()->Reopen();
    QVERIFY(m_form->SecurityTable()->Locate(WPId, security));
    TFrmVxWPChart *chart = showChart();
    QVERIFY(chart);
    QCOMPARE(chart->windowTitle(), QStringLiteral("Wertpapierchart"));
    QCOMPARE(chart->CallerForm(), m_form.data());
    QCOMPARE(m_log.urls, QStringList{url});
    QCOMPARE(m_log.flags, QList<int>{TFrmVxWPChart::ChartNavigationFlags});
    // The window is reused for the next chart.
    showChart();
    QCOMPARE(m_form->ChartForm(), chart);
    // The reused window loads the address again, so the log now holds two entries.
    QCOMPARE(m_log.urls.size(), 2);
}

void TestFrmVxWPChart::noSourceLeavesTheWindowEmpty_data()
{
    QTest::addColumn<QStringList>("rows");
    // There are five ways to have no source: the parameter is NULL, source 5 does not exist, its
    // URL is empty, type 3 leads to no source, or the security has no type.
    QTest::newRow("parameter not set")
        << QStringList{sourceRow("https://charts.example/{$ISIN}"),
                       "UPDATE VxParam SET VxParamWert = NULL WHERE VxParamName = 'PrmKUQAktien'"};
    QTest::newRow("source missing") << QStringList{};
    QTest::newRow("source without URL") << QStringList{sourceRow("")};
    QTest::newRow("type without source") << QStringList{sourceRow("https://charts.example/{$ISIN}"),
                                                        "UPDATE VxWertpapier SET VxWPArtId = 3"};
    QTest::newRow("no type") << QStringList{sourceRow("https://charts.example/{$ISIN}"),
                                            "UPDATE VxWertpapier SET VxWPArtId = NULL"};
}

void TestFrmVxWPChart::noSourceLeavesTheWindowEmpty()
{
    QFETCH(QStringList, rows);
    open(VxTestDatabases::SQLite, rows);
    m_form->SecurityTable()->Reopen();
    TFrmVxWPChart *chart = showChart();
    QVERIFY(chart);
    QVERIFY(m_log.urls.isEmpty());
    // Nothing was loaded, so the document is not complete.
    QVERIFY(!chart->DocumentCompleteFlag());
}

void TestFrmVxWPChart::printOnlyOnceLoaded()
{
    open(VxTestDatabases::SQLite, {sourceRow("https://charts.example/{$ISIN}")});
    m_form->SecurityTable()->Reopen();
    TFrmVxWPChart *chart = showChart();
    QVERIFY(chart);
    // Printing before the page has finished loading opens no preview.
    PrintForm(chart);
    QCOMPARE(m_log.previews, 0);
    // FinishLoading on the most recent fake browser marks the document as complete, and only then
    // does printing open a preview.
    m_log.last()->FinishLoading();
    QVERIFY(chart->DocumentCompleteFlag());
    PrintForm(chart);
    QCOMPARE(m_log.previews, 1);
    // A new chart is not loaded until its page is.
    showChart();
    // Showing a new chart resets the completion flag until the new page loads.
    QVERIFY(!chart->DocumentCompleteFlag());
    PrintForm(chart);
    QCOMPARE(m_log.previews, 1);
}

void TestFrmVxWPChart::onlyWebAddressesOpened_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("isin");
    // An empty isin leaves the stored ISIN unchanged; only the template decides the address.
    QTest::newRow("file") << "file:///etc/passwd?{$ISIN}"
                          << "";
    QTest::newRow("no scheme") << "charts.example/{$ISIN}"
                               << "";
    QTest::newRow("script") << "javascript:alert({$ISIN})"
                            << "";
    QTest::newRow("ftp") << "ftp://charts.example/{$ISIN}"
                         << "";
    // A stored value that makes the address.
    QTest::newRow("from the ISIN") << "{$ISIN}"
                                   << "file:///home";
}

void TestFrmVxWPChart::onlyWebAddressesOpened()
{
    QFETCH(QString, templateText);
    QFETCH(QString, isin);
    open(VxTestDatabases::SQLite, {sourceRow(templateText)});
    if (!isin.isEmpty())
        QVERIFY(m_app->exec({"UPDATE VxWertpapier SET VxWPISIN = '" + isin + "'"}));
    m_form->SecurityTable()->Reopen();
    // Message boxes are answered with Ok and their texts recorded; exactly one warning is
    // expected, and the window still exists but is empty.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    showChart();
    QVERIFY(m_log.urls.isEmpty());
    QCOMPARE(ok.texts().size(), 1);
    QVERIFY2(ok.texts().first().contains(QStringLiteral("nur http- und https-Adressen")),
             qPrintable(ok.texts().first()));
    QVERIFY(m_form->ChartForm());
    QVERIFY(!m_form->ChartForm()->DocumentCompleteFlag());
}

// No row shown, or the search being entered: the button does nothing.
void TestFrmVxWPChart::nothingWithoutARow()
{
    open(VxTestDatabases::SQLite, {sourceRow("https://charts.example/{$ISIN}")});
    // Before Reopen no row is shown, so no chart form is created.
    QVERIFY(!showChart());
    VxWertpapier *security = m_form->SecurityTable();
    security->Reopen();
    // Query mode, in which a search is entered, also keeps the button from opening a chart.
    security->InitQuery();
    QVERIFY(security->QueryMode());
    QVERIFY(!showChart());
    security->CancelQuery();
    QVERIFY(m_log.urls.isEmpty());
    // Once the query is cancelled, the row is shown again and the chart loads its one address.
    QVERIFY(showChart());
    QCOMPARE(m_log.urls.size(), 1);
}

VX_APPLICATION_TEST_MAIN(TestFrmVxWPChart)

#include "tst_tfrmvxwpchart.moc"
