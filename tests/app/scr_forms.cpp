// Every form of the main menu, opened in the program's main window of 1600 x 1000 on a fresh
// database, for a look by eye. Nothing here decides pass or fail of the product.
#include "CFormRegistry.h"
#include "CMainMenuTable.h"
#include "TFrmBase.h"

#include "VxApplicationTestMain.h"
#include "VxProgramRun.h"
#include "VxScreenshot.h"

#include <QMdiSubWindow>
#include <QTest>

class ScreenshotForms : public QObject
{
    Q_OBJECT

private slots:
    void everyMenuForm();
};

void ScreenshotForms::everyMenuForm()
{
    VxProgramRun program;
    QVERIFY(program.run([](TFrmVxMain &main) {
        main.setWindowState(Qt::WindowNoState);
        main.resize(1600, 1000);
        QTest::qWait(50);
        for (const CMainMenuRow &row : MainMenuRows()) {
            if (row.formClass.isEmpty() || !IsFormClassRegistered(row.formClass))
                continue;
            auto *item = main.findChild<QAction *>(row.name);
            if (!item)
                continue;
            main.actMenuItemsExecute(item);
            QTest::qWait(100);
            TFrmBase *form = main.ActiveChild();
            VxSaveScreenshot(&main, QStringLiteral("form-") + row.formClass);
            if (form && form->SubWindow())
                form->SubWindow()->close();
            QTest::qWait(20);
        }
    }));
}

VX_APPLICATION_TEST_MAIN(ScreenshotForms)

#include "scr_forms.moc"
