/*
 * Each slot gets a new SQLite fixture whose logged-in user is no employee, and cleanup drops it
 * after the slot. parameters puts the grid's cursor on the value cell of the row for
 * PrmNotizTypAnschreiben; currencies adds a rate row and photographs the currency table in edit
 * mode, cancelling afterwards so no open edit is left behind; masterData answers the message the
 * form shows when opened and selects side-bar item "17".
 */
#include "CDbGrid.h"
#include "CSideBar.h"
#include "PersonsFormsFixture.h"
#include "Translations.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxScreenshot.h"
#include "persons/forms/TFrmVxParameter.h"
#include "persons/forms/TFrmVxStammdatenConfig.h"
#include "persons/forms/TFrmVxWhrg.h"

#include <QApplication>
#include <QTest>

// Pictures of the parameter, currency and master-data forms for a look by eye; nothing here
// decides pass or fail of the product.
class ScreenshotPersonsForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallGermanTranslations(*qApp); }
    void init() { m_app = std::make_unique<PersonsFormsFixture>(VxTestDatabases::SQLite, false); }
    void cleanup() { m_app.reset(); }
    void parameters();
    void currencies();
    void masterData();

private:
    std::unique_ptr<PersonsFormsFixture> m_app;
};

void ScreenshotPersonsForms::parameters()
{
    TFrmVxParameter form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    VxParam *table = form.ParamTable();
    QVERIFY(table->Locate(ParamSchema::ParamName, QStringLiteral("PrmNotizTypAnschreiben")));
    // RecNo counts from 1 while model rows count from 0, so the third record maps to model row 2.
    form.grdUebersicht->setCurrentIndex(
        form.grdUebersicht->model()->index(table->RecNo() - 1, TFrmVxParameter::ColWert));
    QVERIFY(!VxSaveScreenshot(&form, QStringLiteral("persons-parameters")).isEmpty());
}

void ScreenshotPersonsForms::currencies()
{
    QVERIFY(m_app->exec({"INSERT INTO VxWhrgKurs VALUES (1, 1, '2024-01-02', 1.0)"}));
    TFrmVxWhrg form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.CurrencyTable()->Edit();
    QVERIFY(!VxSaveScreenshot(&form, QStringLiteral("persons-currencies")).isEmpty());
    form.CurrencyTable()->Cancel();
}

void ScreenshotPersonsForms::masterData()
{
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    TFrmVxStammdatenConfig form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The picture waits until the message box shown on opening has been answered with Ok.
    QTRY_VERIFY(ok.shown());
    const CSideBarItem risks = form.sbrSdConfig->FindItem(QStringLiteral("17"));
    form.sbrSdConfig->ClickItem(risks.group, risks.index);
    QVERIFY(!VxSaveScreenshot(&form, QStringLiteral("persons-master-data")).isEmpty());
}

VX_APPLICATION_TEST_MAIN(ScreenshotPersonsForms)
#include "scr_personsforms.moc"
