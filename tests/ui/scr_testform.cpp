// Pictures of a data form for a look by eye: a person form (edits, memo, account grid) in an
// MDI main window with a data tool bar, in its detail layout and with overview pages, and the
// grid's action menu. Nothing here decides pass or fail of the product.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "TFrmBase.h"
#include "Translations.h"
#include "table/CDbTable.h"

#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxScreenshot.h"
#include "VxTestAppDatabase.h"

#include <QFormLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

// Person form for the pictures: three edits, a country lookup, a memo and an account grid, all
// over fixture tables opened under the form; the tables, the person source and the grid are public
// so the test functions can move records and open the grid's menu.
class TFrmScreenshotPerson : public TFrmBase
{
public:
    explicit TFrmScreenshotPerson(QWidget *owner) : TFrmBase(owner)
    {
        setWindowTitle(QStringLiteral("Personen"));
        person = VxFormFixture::openTable(QStringLiteral("TstPerson"), this);
        land = VxFormFixture::openTable(QStringLiteral("TstLand"), this);
        konto = VxFormFixture::openTable(QStringLiteral("TstKonto"), this);
        srcPerson = new CDataSource(person, this);
        auto *srcLand = new CDataSource(land, this);
        auto *srcKonto = new CDataSource(konto, this);
        new VxDbActionResponder(person, QStringLiteral("Person"));
        new VxDbActionResponder(konto, QStringLiteral("Konto"));

        auto *layout = new QFormLayout(this);
        // Generic over the control type, so edits, the lookup box and the memo share one binding
        // step; it returns the control so the call can sit directly inside addRow.
        auto bind = [this](auto *control, const char *field) {
            control->SetDataSource(srcPerson);
            control->SetDataField(QString::fromLatin1(field));
            return control;
        };
        layout->addRow(QStringLiteral("Name:"), bind(new CDbEdit, "PsName"));
        layout->addRow(QStringLiteral("Ort:"), bind(new CDbEdit, "PsOrt"));
        layout->addRow(QStringLiteral("Geburtsdatum:"), bind(new CDbEdit, "PsGeburt"));
        // Bound to PsLandId like the edits; its list comes from TstLand, matching LaId to the
        // field's value and showing LaName.
        auto *country = bind(new CDbLookupComboBox, "PsLandId");
        country->SetListSource(srcLand);
        country->SetKeyField(QStringLiteral("LaId"));
        country->SetListField(QStringLiteral("LaName"));
        layout->addRow(QStringLiteral("Land:"), country);
        layout->addRow(QStringLiteral("Notiz:"), bind(new CDbMemo, "PsNotiz"));
        // The grid shows TstKonto through its own source; nothing here links its rows to the
        // current person.
        grid = new CDbGrid;
        grid->SetDataSource(srcKonto);
        grid->SetDBActionAutoPopup(true);
        layout->addRow(grid);
        SetCaptionField(QStringLiteral("PsName"));
        // Set last, after every control is bound to srcPerson.
        SetDataSource(srcPerson);
    }

    CDbTable *person;
    CDbTable *land;
    CDbTable *konto;
    CDataSource *srcPerson;
    CDbGrid *grid;
};

} // namespace

class ScreenshotTestForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallGermanTranslations(*qApp); }
    void init();
    void cleanup();
    void detailLayoutInMainWindow();
    void overviewPages();
    void gridActionMenu();

private:
    // Rebuilt by init and torn down by cleanup for every test function, so each picture starts
    // from a freshly seeded database.
    std::unique_ptr<VxTestAppDatabase> m_app;
    std::unique_ptr<QMainWindow> m_main;
    // Owned by m_main as its central widget and tool bar; the plain pointers go stale once m_main
    // is reset.
    QMdiArea *m_area = nullptr;
    QToolBar *m_bar = nullptr;
};

void ScreenshotTestForm::init()
{
    // Only the fixture schema is needed here, unlike the full application schemas of the
    // main-window pictures.
    m_app = std::make_unique<VxTestAppDatabase>(VxTestDatabases::SQLite,
                                                QList<CDbSchema>{VxFormFixture::schema()});
    QVERIFY(VxFormFixture::seed(m_app->db()));
    m_main = std::make_unique<QMainWindow>();
    m_main->setWindowTitle(QStringLiteral("Quorvel"));
    m_main->resize(900, 640);
    m_area = new QMdiArea;
    m_main->setCentralWidget(m_area);
    m_bar = m_main->addToolBar(QStringLiteral("Daten"));
    // Set before any form is created in a test function, and cleared in cleanup only after the
    // window is gone.
    TFrmBase::SetMainForm(m_main.get());
}

void ScreenshotTestForm::cleanup()
{
    // Destroying the main window also destroys the forms parented to it; deferred deletions are
    // then run at once, so no deleteLater object still refers to the database when it is dropped
    // last.
    m_main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TFrmBase::SetMainForm(nullptr);
    m_app.reset();
}

void ScreenshotTestForm::detailLayoutInMainWindow()
{
    // Owned by m_main, so cleanup frees it with the window.
    auto *form = new TFrmScreenshotPerson(m_main.get());
    form->resize(560, 460);
    form->ShowForm();
    // One tool button per data action, each tied to the form's person source; the captions are
    // what appear on the tool bar in the picture.
    const QList<QPair<CDbAction, QString>> actions{
        {cDbPrior, QStringLiteral("◀")},        {cDbNext, QStringLiteral("▶")},
        {cDbInsert, QStringLiteral("Neu")},     {cDbEdit, QStringLiteral("Ändern")},
        {cDbPost, QStringLiteral("Speichern")}, {cDbCancel, QStringLiteral("Abbruch")},
        {cDbDelete, QStringLiteral("Löschen")}};
    for (const auto &[action, text] : actions) {
        auto *button = new CDbToolButton(action, form->srcPerson);
        button->setText(text);
        m_bar->addWidget(button);
    }
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // The record is moved only after the window is exposed, so the picture shows the controls
    // after a record change.
    form->person->Next();
    QVERIFY(!VxSaveScreenshot(m_main.get(), QStringLiteral("testform-detail")).isEmpty());
}

void ScreenshotTestForm::overviewPages()
{
    auto *form = new TFrmScreenshotPerson(m_main.get());
    // Overview pages are requested and their columns set before ShowForm; the two semicolon lists
    // pair up by position, PsName with Name and so on.
    form->SetOverviewWanted(true);
    form->SetOverviewColumns(QStringLiteral("PsName;PsOrt;PsGeburt"),
                             QStringLiteral("Name;Ort;Geburtsdatum"));
    form->resize(560, 460);
    form->ShowForm();
    form->person->Reopen();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // Checks that an overview page control exists before it is pictured.
    QVERIFY(form->OverviewPageControl());
    QVERIFY(!VxSaveScreenshot(form, QStringLiteral("testform-overview")).isEmpty());
    // The second page, pictured as the overview's detail.
    form->SetActivePage(1);
    QVERIFY(!VxSaveScreenshot(form, QStringLiteral("testform-overview-detail")).isEmpty());
}

void ScreenshotTestForm::gridActionMenu()
{
    auto *form = new TFrmScreenshotPerson(m_main.get());
    form->ShowForm();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // The menu object is fetched first, ActionMenuPopup runs, and the same object is then popped
    // up 40 pixels into the grid and pictured alone.
    QMenu *menu = form->grid->ActionMenu();
    form->grid->ActionMenuPopup();
    menu->popup(form->grid->mapToGlobal(QPoint(40, 40)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QVERIFY(!VxSaveScreenshot(menu, QStringLiteral("testform-grid-menu")).isEmpty());
    // Hidden before cleanup destroys the grid that owns it.
    menu->hide();
}

VX_APPLICATION_TEST_MAIN(ScreenshotTestForm)
#include "scr_testform.moc"
