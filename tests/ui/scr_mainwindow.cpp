// The main window for a look by eye: menus, data tool bar and status bar with a person form
// open, and the person-data menu unfolded. Nothing here decides pass or fail of the product.
#include "CFormRegistry.h"
#include "TFrmBase.h"
#include "TFrmVxMain.h"
#include "Translations.h"
#include "app/CAuthRights.h"
#include "persons/ParamSchema.h"
#include "sql/CoreSchema.h"
#include "table/CDbTable.h"
#include "users/UserMenuSchema.h"

#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxScreenshot.h"
#include "VxTestAppDatabase.h"

#include <QFormLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Minimal person form: two fixed labels instead of bound edits, with the TstPerson fixture table
// opened under the form and wrapped in a data source that the form also owns.
class TFrmShotPerson : public TFrmBase
{
public:
    explicit TFrmShotPerson(QWidget *owner) : TFrmBase(owner)
    {
        setWindowTitle(QStringLiteral("Person"));
        auto *person = VxFormFixture::openTable(QStringLiteral("TstPerson"), this);
        auto *source = new CDataSource(person, this);
        auto *layout = new QFormLayout(this);
        layout->addRow(QStringLiteral("Name:"), new QLabel(QStringLiteral("Meier"), this));
        layout->addRow(QStringLiteral("Ort:"), new QLabel(QStringLiteral("Köln"), this));
        // The data source is handed over only after the layout is built, so the form is complete
        // when it gets its data.
        SetDataSource(source);
        resize(360, 200);
    }
};

} // namespace

class ScreenshotMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void mainWindow();
};

void ScreenshotMainWindow::mainWindow()
{
    // SQLite database with the core, user-menu, parameter and fixture schemas; AppOptNoLogin means
    // no login step stands between start-up and the main window.
    VxTestAppDatabase app(
        VxTestDatabases::SQLite,
        {CoreDbSchema(), UserMenuDbSchema(), ParamDbSchema(), VxFormFixture::schema()},
        AppOptNoLogin | AppOptArchive);
    // The seed must succeed before any form opens TstPerson; otherwise the picture would show an
    // empty table.
    QVERIFY(VxFormFixture::seed(app.db()));
    InstallGermanTranslations(*qApp);
    // Registered under this name for the duration of the test only; the matching
    // UnregisterFormClass at the end removes it again for later tests in the same process.
    RegisterFormClass<TFrmShotPerson>(QStringLiteral("TFrmVxPerson"));
    SetRightsProvider(nullptr);

    TFrmVxMain main;
    // The window is closed when it goes out of scope at the end of the function, so no
    // confirmation may be asked for then.
    main.SetCloseConfirmation(false);
    main.FormCreate();
    main.resize(1100, 700);
    main.show();
    // A picture taken before the window is exposed would be blank.
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Runs the mnuPerson menu item as if clicked, found by object name among the window's
    // children.
    main.actMenuItemsExecute(main.findChild<QAction *>(QStringLiteral("mnuPerson")));
    // A short wait lets the opened form lay out and paint before the picture is grabbed.
    QTest::qWait(50);
    QVERIFY(!VxSaveScreenshot(&main, QStringLiteral("mainwindow")).isEmpty());

    // The point is in window coordinates, mapped to the screen because popup expects global
    // coordinates; the menu is its own top-level widget and is pictured alone.
    main.mnuAppData->popup(main.mapToGlobal(QPoint(80, 20)));
    QTest::qWait(50);
    QVERIFY(!VxSaveScreenshot(main.mnuAppData, QStringLiteral("mainwindow-menu")).isEmpty());
    // Hidden before the main window goes away with the end of the scope.
    main.mnuAppData->hide();
    UnregisterFormClass(QStringLiteral("TFrmVxPerson"));
}

VX_APPLICATION_TEST_MAIN(ScreenshotMainWindow)

#include "scr_mainwindow.moc"
