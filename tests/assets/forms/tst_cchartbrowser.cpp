/*
 * Drives the chart browser against a local HTTP server that answers every request with one fixed
 * response, so each test sets up only the answer it needs. init swaps the browser's external
 * opener for a recording lambda, and cleanup puts back the one it replaced. Each test calls
 * Navigate and then checks the state right away, with no waiting. The state checked is whether the
 * document completed, the location, the image, the message text and what reached the opener.
 */
#include "MiniHttpServer.h"
#include "VxApplicationTestMain.h"
#include "VxError.h"
#include "VxModalDriver.h"
#include "assets/forms/CChartBrowser.h"

#include <QBuffer>
#include <QTest>
#include <QUrl>

// The chart browser of this platform against a local HTTP server: a picture is shown and
// print-previewed, another page goes to the desktop's browser, a failure is shown in the
// window, and other schemes are refused before anything is fetched.
class TestCChartBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pictureShownAndPreviewed();
    void otherPageOpensInTheDesktopBrowser_data();
    void otherPageOpensInTheDesktopBrowser();
    void failureShownInTheWindow();
    void otherSchemesRefused_data();
    void otherSchemesRefused();

private:
    // Every URL handed to the external opener lands here; the tests expect it empty whenever the
    // answer should stay inside the window.
    QList<QUrl> m_opened;
    // Return value of the recording opener; reset to true in init, and set to false only by the
    // "desktop browser fails" row, which then expects ExternalFailedText.
    bool m_openResult = true;
    // Opener that SetExternalOpener returned in init, kept so that cleanup can reinstall it.
    CChartBrowser::ExternalOpener m_previous;
};

namespace {

// Encodes a solid image as PNG in memory; its exact width and height let the test compare
// Image().size() against the served picture.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 200 answer whose only header is Content-Type, so a row can pair any type with any body, e.g.
// "image/png" with bytes that are no PNG.
QByteArray answer(const QByteArray &type, const QByteArray &body)
{
    return MiniHttpServer::response(200, "OK", body, "Content-Type: " + type + "\r\n");
}

} // namespace

void TestCChartBrowser::init()
{
    m_opened.clear();
    m_openResult = true;
    // The lambda captures this, so cleanup must reinstall m_previous before the test object is
    // gone.
    m_previous = CChartBrowser::SetExternalOpener([this](const QUrl &url) {
        m_opened << url;
        return m_openResult;
    });
}

void TestCChartBrowser::cleanup()
{
    CChartBrowser::SetExternalOpener(std::move(m_previous));
}

void TestCChartBrowser::pictureShownAndPreviewed()
{
    MiniHttpServer server(answer("image/png", png(40, 20)));
    CChartBrowser browser;
    browser.resize(200, 100);
    browser.show();
    int completions = 0;
    browser.OnDocumentComplete = [&completions] { ++completions; };
    const QString url = server.url(QStringLiteral("/chart?isin=DE0001"));
    browser.Navigate(url, 14);
    // Checked at once after Navigate, so the load and the completion callback both finish inside
    // the call.
    QCOMPARE(completions, 1);
    QVERIFY(browser.DocumentComplete());
    QCOMPARE(browser.LocationURL(), url);
    QCOMPARE(browser.Image().size(), QSize(40, 20));
    QVERIFY(browser.MessageText().isEmpty());
    QVERIFY(m_opened.isEmpty());
    // The server records the raw request line, so the path and query must reach it unchanged.
    QVERIFY(server.requests().first().startsWith("GET /chart?isin=DE0001 "));

    VxModalDriver driver;
    bool previewed = false;
    // The handler is matched by class name and closes the dialog, which lets the modal
    // PrintPreview call return.
    driver.add("QPrintPreviewDialog", [&previewed](QWidget *dialog) {
        previewed = true;
        dialog->close();
    });
    browser.PrintPreview();
    QVERIFY(previewed);
}

void TestCChartBrowser::otherPageOpensInTheDesktopBrowser_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("opens");
    QTest::newRow("page") << QByteArray("text/html") << QByteArray("<html></html>") << true;
    // A body that does not decode as a picture goes to the opener just like a page, whatever its
    // declared type.
    QTest::newRow("not a picture after all")
        << QByteArray("image/png") << QByteArray("kein Bild") << true;
    QTest::newRow("desktop browser fails")
        << QByteArray("text/html") << QByteArray("<html></html>") << false;
}

void TestCChartBrowser::otherPageOpensInTheDesktopBrowser()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    QFETCH(bool, opens);
    m_openResult = opens;
    MiniHttpServer server(answer(type, body));
    CChartBrowser browser;
    int completions = 0;
    browser.OnDocumentComplete = [&completions] { ++completions; };
    const QString url = server.url(QStringLiteral("/seite"));
    browser.Navigate(url, 14);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(url)});
    QVERIFY(!browser.DocumentComplete());
    QCOMPARE(completions, 0);
    // The message is the fixed text, a newline, then the address that was handed on.
    QCOMPARE(browser.MessageText(),
             (opens ? CChartBrowser::ExternalText : CChartBrowser::ExternalFailedText) + u'\n' +
                 url);
    // Nothing loaded: no preview.
    VxModalDriver driver;
    driver.add("QPrintPreviewDialog", [](QWidget *dialog) { dialog->close(); });
    browser.PrintPreview();
    // done() false means no preview dialog appeared at all.
    QVERIFY(!driver.done());
}

void TestCChartBrowser::failureShownInTheWindow()
{
    MiniHttpServer server(MiniHttpServer::response(404, "Not Found"));
    CChartBrowser browser;
    browser.Navigate(server.url(QStringLiteral("/fehlt")), 14);
    QVERIFY(!browser.DocumentComplete());
    QVERIFY(m_opened.isEmpty());
    QVERIFY2(browser.MessageText().startsWith(CChartBrowser::LoadFailedText + u'\n'),
             qPrintable(browser.MessageText()));
    // Something must follow the newline: the failure detail after the fixed text.
    QVERIFY(browser.MessageText().size() > CChartBrowser::LoadFailedText.size() + 1);
}

void TestCChartBrowser::otherSchemesRefused_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("program") << "mailto:info@example.de";
    // A scheme with no host is refused like a foreign scheme.
    QTest::newRow("no host") << "http://";
    QTest::newRow("relative") << "/chart.png";
}

void TestCChartBrowser::otherSchemesRefused()
{
    QFETCH(QString, url);
    CChartBrowser browser;
    try {
        browser.Navigate(url, 14);
        QFAIL("not refused");
    } catch (const VxError &error) {
        // The refusal is thrown as a VxError whose text names the address.
        QCOMPARE(error.message(), RefusedAddressText(url));
    }
    QVERIFY(m_opened.isEmpty());
    // A refused address is never recorded as the location.
    QVERIFY(browser.LocationURL().isEmpty());
    QVERIFY(!browser.DocumentComplete());
}

VX_APPLICATION_TEST_MAIN(TestCChartBrowser)

#include "tst_cchartbrowser.moc"
