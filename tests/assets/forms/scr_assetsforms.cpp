/*
 * Saves screenshots of two windows for a look by eye: the securities form in edit state with two
 * stored prices, and the chart window showing a picture from a local HTTP server. Each test gets a
 * fresh SQLite fixture in init, which cleanup drops, and German translations are installed once
 * for the run. A test fails only if a window or its data does not come up, or if the screenshot's
 * returned path is empty.
 */
#include "AssetsFormsFixture.h"
#include "MiniHttpServer.h"
#include "Translations.h"
#include "VxApplicationTestMain.h"
#include "VxScreenshot.h"
#include "assets/forms/TFrmVxWPChart.h"
#include "assets/forms/TFrmVxWertpapier.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QTest>
#include <QToolButton>

// Pictures of the securities form and the chart window for a look by eye; nothing here
// decides pass or fail of the product.
class ScreenshotAssetsForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallGermanTranslations(*qApp); }
    // A fresh fixture per test lets both tests add security 10 without clashing.
    void init() { m_app = std::make_unique<AssetsFormsFixture>(VxTestDatabases::SQLite); }
    void cleanup() { m_app.reset(); }
    void securities();
    void chart();

private:
    std::unique_ptr<AssetsFormsFixture> m_app;
};

void ScreenshotAssetsForms::securities()
{
    QVERIFY(m_app->addSecurity(10, QStringLiteral("Beispiel Aktienfonds"), 1, 1,
                               QStringLiteral("DE0000000010")));
    QVERIFY(m_app->exec({"INSERT INTO VxWertpapierKurs VALUES (1, 10, '2024-05-02', 101.5, "
                         "98.25, NULL)",
                         "INSERT INTO VxWertpapierKurs VALUES (2, 10, '2024-05-03', 102.25, "
                         "99.5, 2)"}));
    TFrmVxWertpapier form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SecurityTable()->Reopen();
    // The record is put into edit before the picture and cancelled after it.
    form.SecurityTable()->Edit();
    QVERIFY(!VxSaveScreenshot(&form, QStringLiteral("assets-securities")).isEmpty());
    form.SecurityTable()->Cancel();
}

void ScreenshotAssetsForms::chart()
{
    // A 480×260 white picture with a blue line through five points is encoded as PNG into a byte
    // array, which becomes the body of the server's only response.
    QImage picture(480, 260, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::darkBlue, 3));
        const QPoint points[] = {{10, 200}, {120, 150}, {220, 170}, {330, 90}, {470, 40}};
        painter.drawPolyline(points, 5);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    MiniHttpServer server(MiniHttpServer::response(200, "OK", png, "Content-Type: image/png\r\n"));
    QVERIFY(m_app->addSecurity(10, QStringLiteral("Beispiel AG"), 11, 1,
                               QStringLiteral("DE0000000010")));
    // Parameter PrmKUQAktien is set to 5, the key of the added definition, whose URL is the
    // server's /chart/ path with the {$ISIN} placeholder.
    QVERIFY(m_app->exec(
        {"UPDATE VxParam SET VxParamWert = '5' WHERE VxParamName = 'PrmKUQAktien'",
         "INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL) VALUES (5, 'Charts', '" +
             server.url(QStringLiteral("/chart/{$ISIN}")) + "')"}));
    TFrmVxWertpapier form;
    form.show();
    form.SecurityTable()->Reopen();
    form.cmdShowChart->click();
    TFrmVxWPChart *chart = form.ChartForm();
    QVERIFY(chart);
    // The page must have finished loading before its picture is taken.
    QVERIFY(chart->DocumentCompleteFlag());
    QVERIFY(!VxSaveScreenshot(chart, QStringLiteral("assets-chart")).isEmpty());
    delete chart;
}

VX_APPLICATION_TEST_MAIN(ScreenshotAssetsForms)
#include "scr_assetsforms.moc"
