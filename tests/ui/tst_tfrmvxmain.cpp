/*
 * Exercises the main window against a test database holding core, user-menu, parameter and fixture
 * schemas plus one document table, with login skipped and archive enabled. Rights come from
 * FakeRights, set before each window is built. The person menu item opens TFrmTstPerson,
 * registered under the person form's class name. Message boxes are answered by VxMessageBoxAnswer,
 * which also records their texts. User commands never really start: the launcher is replaced by a
 * recording lambda, and file URLs go to DesktopFiles. Tests cover menu visibility per right,
 * opening forms with reduced flags, the toolbar following the active child, the window menu,
 * placement, close and save questions, archive buttons, notification, user commands, resources and
 * moving files into the database.
 */
#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "CUserAppCommand.h"
#include "TFrmBase.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxTestAppDatabase.h"
#include "app/CAuthRights.h"
#include "persons/ParamSchema.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"
#include "table/CDbTable.h"
#include "table/CObjectInfoMgr.h"
#include "users/UserMenuSchema.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace {

// Rights by component name; a component that is not listed has no right at all.
class FakeRights : public CRightsProvider
{
public:
    explicit FakeRights(QHash<QString, int> values) : m_values(std::move(values)) {}
    CAuthRight GetAuthRight(const QString &component) const override
    {
        // The key "*" grants its value to every component and wins over any other key.
        if (m_values.contains(QStringLiteral("*")))
            return {true, m_values.value(QStringLiteral("*"))};
        if (!m_values.contains(component))
            return {};
        return {true, m_values.value(component)};
    }

private:
    QHash<QString, int> m_values;
};

// Takes the desktop's place for file: URLs and keeps those it was asked to open.
class DesktopFiles : public QObject
{
    Q_OBJECT
public:
    // While an instance lives, QDesktopServices::openUrl hands file: URLs to open() instead of the
    // desktop. The destructor removes the handler again.
    DesktopFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~DesktopFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

using Rights = QHash<QString, int>;
constexpr int ReadOnly = AuthRight::Read;
constexpr int AllRights = AuthRight::All;

// A person form over the fixture's table, registered under the person form's class name.
class TFrmTstPerson : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmTstPerson(QWidget *owner = nullptr) : TFrmBase(owner)
    {
        setWindowTitle(QStringLiteral("Person"));
        // The fixture's table is opened with the form as parent. person and source stay public so
        // tests can edit records and compare the toolbar's data source with this form's.
        person = VxFormFixture::openTable(QStringLiteral("TstPerson"), this);
        source = new CDataSource(person, this);
        auto *layout = new QFormLayout(this);
        layout->addRow(QStringLiteral("Name"), new QLabel(this));
        SetDataSource(source);
    }
    CDbTable *person;
    CDataSource *source;
};

QAction *findItem(QWidget *window, const QString &name)
{
    // Searches all descendants by object name and returns null when no action has that name.
    return window->findChild<QAction *>(name);
}

} // namespace

class TestFrmVxMain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuVisibilityPerRole_data();
    void menuVisibilityPerRole();
    void unmappedItemIsHidden();
    void openingChecksRightsFirst_data();
    void openingChecksRightsFirst();
    void toolBarActsOnActiveChild();
    void stateOfInactiveChildIsIgnored();
    void lastChildClosedResetsCaption();
    void windowMenuListsEveryOpenForm();
    void largeChildPlacedTopLeft();
    void closeAsksFirst();
    void closeAsksToSaveEditedForms_data();
    void closeAsksToSaveEditedForms();
    void archiveToggleChangesOnce();
    void formsNotifyReachesClass();
    void userAppHint_data();
    void userAppHint();
    void userAppsOfThisComputer();
    void userAppConfirmedOncePerCommand();
    void resourceCaption_data();
    void resourceCaption();
    void filesMovedIntoDatabaseAsBytes();
    void resourcesOpenedAsDocuments();
    void userAppFileUrlOfAMissingFile();

private:
    TFrmVxMain *createMain(const Rights &rights);
    TFrmBase *openPerson(TFrmVxMain *main);

    std::unique_ptr<VxTestAppDatabase> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestFrmVxMain::init()
{
    // A one-table schema for the documents moved by filesMovedIntoDatabaseAsBytes. It holds an id,
    // a path, the file's bytes and a flag for data held in the database.
    CDbSchema documents(QStringLiteral("Docs"), 1);
    documents.AddTable(QStringLiteral("VxPersBeteiligungDok"))
        .Column({QStringLiteral("VxPersBetDokId"), CDbType::Integer(), true})
        .Column({QStringLiteral("VxPersBetDokPfad"), CDbType::Text(255)})
        .Column({QStringLiteral("VxPersBetDokDaten"), CDbType::Blob()})
        .Column({QStringLiteral("VxPersBetDokInDB"), CDbType::Integer()})
        .PrimaryKey({QStringLiteral("VxPersBetDokId")});
    // init runs before every test function, so each test starts on a fresh database.
    m_app = std::make_unique<VxTestAppDatabase>(
        VxTestDatabases::SQLite,
        QList<CDbSchema>{CoreDbSchema(), UserMenuDbSchema(), ParamDbSchema(),
                         VxFormFixture::schema(), documents},
        AppOptNoLogin | AppOptArchive);
    QVERIFY(VxFormFixture::seed(m_app->db()));
    QCoreApplication::setOrganizationName(QStringLiteral("Halvenwerk"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorvelTest"));
    // Makes mnuPerson open this test form. cleanup removes the registration, and
    // formsNotifyReachesClass replaces it for its own run.
    RegisterFormClass<TFrmTstPerson>(QStringLiteral("TFrmVxPerson"));
}

void TestFrmVxMain::cleanup()
{
    // The window goes first, while the registration, rights provider, launcher and database it
    // used still exist. QPointer is null if a test already closed and deleted it.
    delete m_main.data();
    UnregisterFormClass(QStringLiteral("TFrmVxPerson"));
    SetRightsProvider(nullptr);
    CUserAppCommand::SetLauncher({});
    m_app.reset();
}

TFrmVxMain *TestFrmVxMain::createMain(const Rights &rights)
{
    SetRightsProvider(std::make_unique<FakeRights>(rights));
    m_main = new TFrmVxMain;
    // Closing asks nothing unless a test turns the question back on. FormCreate then builds menus
    // and toolbar under the provider set just before.
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    return m_main;
}

TFrmBase *TestFrmVxMain::openPerson(TFrmVxMain *main)
{
    // Runs the form action as the menu would, then returns the active child, which is the form
    // just opened.
    main->actMenuItemsExecute(findItem(main, QStringLiteral("mnuPerson")));
    return main->ActiveChild();
}

void TestFrmVxMain::menuVisibilityPerRole_data()
{
    QTest::addColumn<Rights>("rights");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QStringList>("hidden");
    // Every form item in the test. Each row lists the items it must show and those it must hide.
    const QStringList all{"mnuUserManagement", "mnuPerson",     "mnuStammdaten",    "mnuAbfragen",
                          "mnuBenutzerMenue",  "mnuPersKredit", "mnuWiedervorlagen"};
    QTest::newRow("administrator sees every form")
        << Rights{{"*", AllRights}} << all << QStringList();
    QTest::newRow("role without rights sees no form") << Rights{} << QStringList() << all;
    QTest::newRow("read right alone shows the item")
        << Rights{{"TFrmBsUser", ReadOnly}} << QStringList{"mnuUserManagement"}
        << QStringList{"mnuPerson", "mnuStammdaten", "mnuAbfragen"};
    QTest::newRow("write right alone shows the item")
        << Rights{{"TFrmVxPerson", AuthRight::Write}} << QStringList{"mnuPerson"}
        << QStringList{"mnuUserManagement", "mnuPersKredit"};
    // Delete and archive without read or write do not count as access to the form.
    QTest::newRow("delete right alone does not show it")
        << Rights{{"TFrmVxPerson", AuthRight::Delete | AuthRight::Archive}} << QStringList()
        << QStringList{"mnuPerson"};
}

void TestFrmVxMain::menuVisibilityPerRole()
{
    QFETCH(Rights, rights);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, hidden);
    TFrmVxMain *main = createMain(rights);
    const QHash<QString, QString> buttons{{"mnuUserManagement", "tbtnUser"},
                                          {"mnuPerson", "tbtnPerson"},
                                          {"mnuStammdaten", "tbtnStammdaten"},
                                          {"mnuAbfragen", "tbtnAbfragen"},
                                          {"mnuWiedervorlagen", "tbtnWiedervorlagen"}};
    // QVERIFY inside the lambda returns only from the lambda, so a failure is recorded and the
    // loops go on. Items that have a toolbar button must show or hide that button the same way.
    auto check = [&](const QString &name, bool shown) {
        QAction *item = findItem(main, name);
        QVERIFY2(item, qPrintable(name));
        QVERIFY2(item->isVisible() == shown, qPrintable(name));
        if (buttons.contains(name)) {
            auto *button = main->findChild<QToolButton *>(buttons.value(name));
            QVERIFY(button);
            QVERIFY2(main->ToolButtonShown(button) == shown, qPrintable(buttons.value(name)));
        }
    };
    for (const QString &name : visible)
        check(name, true);
    for (const QString &name : hidden)
        check(name, false);
    // Items that are no forms are not subject to the rights.
    QVERIFY(findItem(main, QStringLiteral("mnuClose"))->isVisible());
    // The item's form class is mapped even though no form of that class is registered here.
    QCOMPARE(main->FormClassOf(QStringLiteral("mnuPersKredit")),
             QStringLiteral("TFrmVxPersKredit"));
}

// A framework window whose item is bound to the form action but mapped by nobody.
void TestFrmVxMain::unmappedItemIsHidden()
{
    // Adds one form item in the constructor, before FormCreate applies the rights.
    class Unmapped : public TFrmMain
    {
    public:
        Unmapped()
        {
            item = AddFormItem(mnuAppData, QStringLiteral("mnuUnmapped"),
                               QStringLiteral("Ohne Formular"));
        }
        QAction *item;
    };
    SetRightsProvider(std::make_unique<FakeRights>(Rights{{"*", AllRights}}));
    Unmapped main;
    main.SetCloseConfirmation(false);
    main.FormCreate();
    // Even the "*" right leaves the item hidden, because its permission entry has an empty rights
    // key.
    QVERIFY(!main.item->isVisible());
    QVERIFY(main.mnuUserManagement->isVisible());
    QVERIFY(main.FindMenuPerm(main.item));
    QVERIFY(main.FindMenuPerm(main.item)->rightsKey.isEmpty());
}

void TestFrmVxMain::openingChecksRightsFirst_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<Rights>("rights");
    QTest::addColumn<QString>("message"); // expected message box text, empty: none
    QTest::addColumn<int>("flags");       // right flags of the opened form, -1: none opened
    QTest::newRow("hidden item reached by shortcut does nothing")
        << "mnuPerson" << Rights{} << QString() << -1;
    QTest::newRow("hidden item of a missing form shows no message either")
        << "mnuPersKredit" << Rights{} << QString() << -1;
    // The right is there but TFrmVxPersKredit is not registered, so a message is shown instead of
    // nothing.
    QTest::newRow("form of a later version is reported")
        << "mnuPersKredit" << Rights{{"TFrmVxPersKredit", AllRights}} << FormNotAvailableText << -1;
    // Expected flags start from the full 63 and clear bits. 63 & ~(1|2|4|32) is 24 here, and 63 &
    // ~(4|32) in the next row is 27.
    QTest::newRow("read right keeps navigation only")
        << "mnuPerson" << Rights{{"TFrmVxPerson", ReadOnly}} << QString()
        << (63 & ~(1 | 2 | 4 | 32));
    QTest::newRow("write without delete and archive")
        << "mnuPerson" << Rights{{"TFrmVxPerson", AuthRight::Write}} << QString()
        << (63 & ~(4 | 32));
    QTest::newRow("all rights keep every flag")
        << "mnuPerson" << Rights{{"TFrmVxPerson", AllRights}} << QString() << 63;
}

void TestFrmVxMain::openingChecksRightsFirst()
{
    QFETCH(QString, item);
    QFETCH(Rights, rights);
    QFETCH(QString, message);
    QFETCH(int, flags);
    TFrmVxMain *main = createMain(rights);
    // Answers any message box with Ok and records its text for the comparison below.
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    main->actMenuItemsExecute(findItem(main, item));
    QCOMPARE(answer.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // With flags -1 no form may have been opened, whatever the message was.
    const QList<TFrmBase *> children = main->MdiChildren();
    if (flags < 0) {
        QVERIFY(children.isEmpty());
        return;
    }
    QCOMPARE(children.size(), 1);
    // The opened form carries the flags derived from the right, marks them applied and sits in
    // this window's own MDI area.
    QCOMPARE(int(children.first()->RightFlags()), flags);
    QVERIFY(children.first()->RightsAppliedFlag());
    QCOMPARE(children.first()->SubWindow()->mdiArea(), main->MdiArea());
}

void TestFrmVxMain::toolBarActsOnActiveChild()
{
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    // With no child open, the record buttons start disabled.
    QVERIFY(!main->tbtnNew->isEnabled());
    auto *form = qobject_cast<TFrmTstPerson *>(openPerson(main));
    QVERIFY(form);
    // Records every database action code sent to the person table.
    VxDbActionResponder responder(form->person);
    // The toolbar takes up the new child's state only once events have been processed, hence the
    // wait.
    QTRY_VERIFY(main->tbtnNext->isEnabled());
    QCOMPARE(main->tbtnNext->DataSource(), form->source);
    QVERIFY(main->tbtnPrint->isEnabled());
    // The caption becomes the base caption, " - ", and the active child's title.
    QVERIFY(main->windowTitle().endsWith(QStringLiteral(" - Person")));
    main->tbtnNext->click();
    QCOMPARE(responder.executed, QList<int>{DbActionCode(cDbNext)});
    // The menu item runs the same action as its button.
    findItem(main, QStringLiteral("mnuNew"))->trigger();
    QCOMPARE(responder.executed.last(), DbActionCode(cDbInsert));
}

void TestFrmVxMain::stateOfInactiveChildIsIgnored()
{
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    auto *first = qobject_cast<TFrmTstPerson *>(openPerson(main));
    auto *second = qobject_cast<TFrmTstPerson *>(openPerson(main));
    QVERIFY(first && second && first != second);
    QCOMPARE(main->ActiveChild(), second);
    QTRY_COMPARE(main->tbtnNew->DataSource(), second->source);
    // A state sent by the inactive first form must not reach the toolbar. The same call from the
    // active second form clears its data source.
    first->SendFormState(nullptr);
    QCOMPARE(main->tbtnNew->DataSource(), second->source);
    second->SendFormState(nullptr);
    QCOMPARE(main->tbtnNew->DataSource(), nullptr);
    // The window list names the active child first.
    main->RebuildWindowMenu();
    QCOMPARE(main->mnuWindow->actions().size(), 2);
    QCOMPARE(main->mnuWindow->actions().first()->objectName(), QStringLiteral("mnuWindow_0"));
    // Entry 1 is the inactive first form, and clicking it activates that form.
    main->WindowMenuItemClick(main->mnuWindow->actions().at(1));
    QCOMPARE(main->ActiveChild(), first);
}

void TestFrmVxMain::lastChildClosedResetsCaption()
{
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    const QString base = main->BaseCaption();
    QVERIFY(base.contains(QStringLiteral(" Version ")));
    QPointer<TFrmBase> form = openPerson(main);
    QTRY_VERIFY(main->tbtnPrint->isEnabled());
    QVERIFY(main->windowTitle() != base);
    // Closing the sub-window deletes the form, which the QPointer turning null shows.
    form->SubWindow()->close();
    QTRY_VERIFY(!form);
    // With no child left, the caption, the form buttons and the window list all return to their
    // empty state.
    QTRY_COMPARE(main->windowTitle(), base);
    QVERIFY(!main->tbtnPrint->isEnabled());
    QVERIFY(!main->tbtnXls->isEnabled());
    QVERIFY(!main->tbtnAccept->isEnabled());
    QVERIFY(!main->tbtnNew->isEnabled());
    QVERIFY(main->mnuWindow->actions().isEmpty());
}

// "Fenster" names every open form, the active one first, however it was opened: from the menu,
// from another form, or by the program (the due follow-ups at start).
void TestFrmVxMain::windowMenuListsEveryOpenForm()
{
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    // Lists each window-menu entry as object name, '=', caption, for example mnuWindow_0=Zweite.
    const auto names = [main] {
        QStringList list;
        for (QAction *item : main->mnuWindow->actions())
            list << item->objectName() + u'=' + item->text();
        return list;
    };
    TFrmBase *fromMenu = openPerson(main);
    QVERIFY(fromMenu);
    fromMenu->setWindowTitle(QStringLiteral("Erste"));
    // Opened by another form rather than by the menu. It still becomes the active child and heads
    // the list.
    TFrmBase *linked = fromMenu->OpenFormByClassName(QStringLiteral("TFrmVxPerson"));
    QVERIFY(linked);
    linked->setWindowTitle(QStringLiteral("Zweite"));
    QTRY_COMPARE(main->ActiveChild(), linked);
    QTRY_COMPARE(names(), QStringList({"mnuWindow_0=Zweite", "mnuWindow_1=Erste"}));

    // Created by code without any menu action, then shown as a separate step.
    TFrmBase *byProgram = main->CreateChildByClassName(QStringLiteral("TFrmVxPerson"));
    byProgram->setWindowTitle(QStringLiteral("Dritte"));
    byProgram->ShowForm();
    // All three forms must be counted both as MDI children and as menu entries.
    QTRY_COMPARE(main->MdiChildren().size(), 3);
    QTRY_COMPARE(names().size(), 3);
    // Opening the menu shows the forms as they are now, captions included.
    main->MdiArea()->setActiveSubWindow(fromMenu->SubWindow());
    fromMenu->setWindowTitle(QStringLiteral("Erste - Meier"));
    // The form activated just above now heads the list, and the rebuild keeps three entries.
    emit main->mnuWindow->aboutToShow();
    QCOMPARE(names().first(), QStringLiteral("mnuWindow_0=Erste - Meier"));
    QCOMPARE(names().size(), 3);
    // Entry 2 is one of the two other forms. Only that the active child changes is checked.
    main->WindowMenuItemClick(main->mnuWindow->actions().at(2));
    QTRY_VERIFY(main->ActiveChild() != fromMenu);
}

void TestFrmVxMain::largeChildPlacedTopLeft()
{
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    main->resize(800, 600);
    TFrmBase *form = openPerson(main);
    // The child is larger than the 800 by 600 window, so it cannot be centred and goes to the top
    // left.
    form->SubWindow()->resize(3000, 3000);
    CCenterChildEvent large(form);
    QCoreApplication::sendEvent(main, &large);
    QTRY_COMPARE(form->SubWindow()->pos(), QPoint(0, 0));
    form->SubWindow()->resize(200, 100);
    const QSize small = form->SubWindow()->size(); // the frame may ask for a little more
    CCenterChildEvent center(form);
    QCoreApplication::sendEvent(main, &center);
    const QSize area = main->MdiArea()->contentsRect().size();
    // Centring uses integer halves of the free space. An area of 780 by 520 with a child of 200 by
    // 100 gives (290, 210).
    QTRY_COMPARE(form->SubWindow()->pos(),
                 QPoint((area.width() - small.width()) / 2, (area.height() - small.height()) / 2));
}

void TestFrmVxMain::closeAsksFirst()
{
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    main->SetCloseConfirmation(true);
    {
        VxMessageBoxAnswer answer(QMessageBox::No);
        QVERIFY(!main->close());
        // The question text is built by TFrmMain::CloseQuestion from the application's display
        // name.
        QCOMPARE(answer.texts(), QStringList{TFrmMain::CloseQuestion(QStringLiteral("Quorvel"))});
        QCOMPARE(answer.texts().first(), QStringLiteral("Wollen Sie Quorvel wirklich schließen?"));
    }
    QVERIFY(main->isVisible());
    {
        VxMessageBoxAnswer answer(QMessageBox::Yes);
        // Yes through the menu item closes and deletes the window, so m_main turns null.
        main->mnuClose->trigger();
        QCOMPARE(answer.texts().size(), 1);
    }
    QTRY_VERIFY(!m_main);
}

void TestFrmVxMain::closeAsksToSaveEditedForms_data()
{
    using Buttons = QList<QMessageBox::StandardButton>;
    QTest::addColumn<bool>("throughMenu");
    QTest::addColumn<Buttons>("answers");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored"); // the name in the database afterwards
    // Each of the four cases runs once through window close and once through the menu item, eight
    // rows in all.
    for (const bool menu : {false, true}) {
        const char *way = menu ? "Beenden" : "window closed";
        // The first answer is for the close question and the second for the edited form's save
        // question.
        QTest::addRow("%s, Ja: saved", way)
            << menu << Buttons{QMessageBox::Yes, QMessageBox::Yes} << true << "Geändert";
        QTest::addRow("%s, Nein: dropped", way)
            << menu << Buttons{QMessageBox::Yes, QMessageBox::No} << true << "Meier";
        QTest::addRow("%s, Abbrechen: the program stays", way)
            << menu << Buttons{QMessageBox::Yes, QMessageBox::Cancel} << false << "Meier";
        // Refusing to close never reaches the save question.
        QTest::addRow("%s, not closing at all asks nothing more", way)
            << menu << Buttons{QMessageBox::No} << false << "Meier";
    }
}

// A changed record in an open form gets the form's save question before the program ends.
void TestFrmVxMain::closeAsksToSaveEditedForms()
{
    QFETCH(bool, throughMenu);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    main->SetCloseConfirmation(true);
    auto *edited = qobject_cast<TFrmTstPerson *>(openPerson(main));
    // Only the first form edits a record. This second one stays unchanged and must ask nothing.
    QPointer<TFrmBase> other = openPerson(main);
    QVERIFY(edited && other);
    QVERIFY(edited->person->Locate(QStringLiteral("PsId"), 1));
    edited->person->Edit();
    edited->person->FieldByName(QStringLiteral("PsName")).SetValue(QStringLiteral("Geändert"));

    {
        VxMessageBoxAnswer answer(answers);
        if (throughMenu)
            main->mnuClose->trigger();
        else
            main->close();
        // Waits until every given answer has been used, since the questions may come only after
        // events are processed.
        QTRY_COMPARE(answer.count(), int(answers.size()));
        QCOMPARE(answer.texts().first(), TFrmMain::CloseQuestion(QStringLiteral("Quorvel")));
        if (answers.size() > 1)
            QCOMPARE(answer.texts().at(1), TFrmBase::SaveQuestion);
    }
    // Yes stores the new name. No drops it. Cancel and the refused close leave the seeded name.
    const QString name =
        m_app->value(QStringLiteral("SELECT PsName FROM TstPerson WHERE PsId = 1")).toString();
    QCOMPARE(name, stored);
    if (closed) {
        QTRY_VERIFY(!m_main);
        return;
    }
    QVERIFY(main->isVisible());
    QVERIFY(other);
    QCOMPARE(main->MdiChildren().size(), 2);
    // Cancel keeps the program, both forms and the pending edit as they were.
    QVERIFY(edited->person->IsEditing());
    QCOMPARE(edited->person->FieldByName(QStringLiteral("PsName")).AsString(),
             QStringLiteral("Geändert"));
    // Ends the edit before cleanup deletes the window.
    edited->person->Cancel();
}

void TestFrmVxMain::archiveToggleChangesOnce()
{
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    CObjectInfoMgr *info = GetAppManager()->GetObjectInfoMgr();
    // Starts from archived records hidden, so the state of both buttons is known.
    info->ClearOption(CObjectInfoMgr::OptShowArchived);
    main->RefreshArchiveView();
    QVERIFY(main->tbtnArchiveOff->isEnabled());
    QVERIFY(!main->tbtnArchiveOn->isEnabled());
    main->tbtnArchiveOffClick();
    QVERIFY(info->HasOption(CObjectInfoMgr::OptShowArchived));
    // A second click on the same button changes nothing: the option stays set and the enabled
    // buttons have swapped.
    main->tbtnArchiveOffClick();
    QVERIFY(info->HasOption(CObjectInfoMgr::OptShowArchived));
    QVERIFY(!main->tbtnArchiveOff->isEnabled());
    QVERIFY(main->tbtnArchiveOn->isEnabled());
    main->tbtnArchiveOnClick();
    // The other button clears the option again.
    QVERIFY(!info->HasOption(CObjectInfoMgr::OptShowArchived));
}

void TestFrmVxMain::formsNotifyReachesClass()
{
    class Listener : public TFrmTstPerson
    {
    public:
        using TFrmTstPerson::TFrmTstPerson;
        void FormCommand(TFrmBase *sender, const QString &command) override { commands << command; }
        QStringList commands;
    };
    // Replaces the registration from init, so both opened forms are Listeners and the static_cast
    // below holds.
    RegisterFormClass<Listener>(QStringLiteral("TFrmVxPerson"));
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    auto *first = static_cast<Listener *>(openPerson(main));
    auto *second = static_cast<Listener *>(openPerson(main));
    // Notifying by class name reaches every open form of that class, the sender included. Another
    // class name reaches none of them.
    first->NotifyForms(QStringLiteral("TFrmVxPerson"), QStringLiteral("3"));
    QCOMPARE(first->commands, QStringList{"3"});
    QCOMPARE(second->commands, QStringList{"3"});
    first->NotifyForms(QStringLiteral("TFrmVxPersNotizen"), QStringLiteral("4"));
    QCOMPARE(second->commands, QStringList{"3"});
}

void TestFrmVxMain::userAppHint_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("arguments");
    // Hints take the form path[parameters]. Parameters split at spaces unless quoted, and the
    // quotes are removed.
    QTest::newRow("quoted parameter stays one argument")
        << "/usr/bin/prog[-x \"a b\"]"
        << "/usr/bin/prog" << QStringList{"-x", "a b"};
    QTest::newRow("bracket inside quotes belongs to the path")
        << "\"/opt/my [tools]/run\"[-v]"
        << "/opt/my [tools]/run" << QStringList{"-v"};
    // No shell is involved: ;, | and ~ are passed on as they stand.
    QTest::newRow("shell characters are plain arguments")
        << "/usr/bin/prog[a; rm -rf ~ | cat]"
        << "/usr/bin/prog" << QStringList{"a;", "rm", "-rf", "~", "|", "cat"};
    // Without brackets, the whole hint is the path.
    QTest::newRow("web address without parameters") << "https://example.org/a?b=c"
                                                    << "https://example.org/a?b=c" << QStringList();
}

void TestFrmVxMain::userAppHint()
{
    QFETCH(QString, hint);
    QFETCH(QString, path);
    QFETCH(QStringList, arguments);
    const CUserAppCommand command = CUserAppCommand::FromHint(hint);
    QCOMPARE(command.path, path);
    QCOMPARE(command.arguments, arguments);
}

void TestFrmVxMain::userAppsOfThisComputer()
{
    const QString host = GetLocalHostName();
    // Entry 1 is for all computers, entry 2 for this computer and entry 3 for another computer.
    QVERIFY(m_app->exec(
        {"INSERT INTO VxBenutzerMenue VALUES (1, 'Zeta', '/bin/true', NULL, NULL, 1)",
         "INSERT INTO VxBenutzerMenue VALUES (2, 'Alpha', '/bin/echo', '-n x', '" + host + "', 0)",
         "INSERT INTO VxBenutzerMenue VALUES (3, 'Fremd', '/bin/false', NULL, 'anderer-pc', 0)"}));
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    QStringList captions;
    for (QAction *item : main->mnuUserApps->actions())
        captions << item->text();
    // The other computer's entry is left out, and the rest are sorted by caption.
    QCOMPARE(captions, (QStringList{"Alpha", "Zeta"}));
    QAction *alpha = main->mnuUserApps->actions().first();
    // The object name carries the database id, and the tooltip rebuilds the hint from path and
    // parameters.
    QCOMPARE(alpha->objectName(), QStringLiteral("mnuBenutzerApp_2"));
    QCOMPARE(alpha->toolTip(), QStringLiteral("/bin/echo[-n x]"));
}

void TestFrmVxMain::userAppConfirmedOncePerCommand()
{
    QVERIFY(m_app->exec(
        {"INSERT INTO VxBenutzerMenue VALUES (7, 'Rechner', '/bin/echo', '\"a b\"', NULL, 1)"}));
    QList<CUserAppCommand> started;
    // Records commands instead of starting them. Returning true reports a successful start.
    CUserAppCommand::SetLauncher([&started](const CUserAppCommand &command) {
        started << command;
        return true;
    });
    // Clears a confirmation kept under this key from an earlier run, so the first click must ask.
    UserAppConfirmation::Forget(QStringLiteral("Test/7"));
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    QAction *item = main->mnuUserApps->actions().first();
    {
        VxMessageBoxAnswer answer(QMessageBox::No);
        main->UserAppClick(item);
        QCOMPARE(answer.texts().size(), 1);
        // The question shows the full command with its quotes. No starts nothing.
        QVERIFY(answer.texts().first().contains(QStringLiteral("/bin/echo \"a b\"")));
    }
    QVERIFY(started.isEmpty());
    {
        VxMessageBoxAnswer answer(QMessageBox::Yes);
        main->UserAppClick(item);
        QCOMPARE(answer.texts().size(), 1);
    }
    QCOMPARE(started.size(), 1);
    // The started argument has lost its quotes.
    QCOMPARE(started.first().arguments, QStringList{"a b"});
    {
        // After one Yes the same command starts without asking, even though this box would answer
        // No.
        VxMessageBoxAnswer answer(QMessageBox::No);
        main->UserAppClick(item);
        QVERIFY2(answer.texts().isEmpty(), "asked again for the same command");
    }
    QCOMPARE(started.size(), 2);
    // A changed command is a new question.
    item->setToolTip(QStringLiteral("/bin/echo[b]"));
    {
        VxMessageBoxAnswer answer(QMessageBox::No);
        main->UserAppClick(item);
        QCOMPARE(answer.texts().size(), 1);
    }
    QCOMPARE(started.size(), 2);
}

void TestFrmVxMain::resourceCaption_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    // Captions drop everything from the first point on and turn ue, ae and oe into umlauts.
    QTest::newRow("extension dropped") << "Beratungsprotokoll.pdf"
                                       << "Beratungsprotokoll";
    QTest::newRow("name ends at the first point, ue as umlaut")
        << "Erstinformation_Kuendigung.alt.pdf"
        << "Erstinformation_Kündigung";
    QTest::newRow("ae and oe as umlauts") << "Haendler_Hoehe.doc"
                                          << "Händler_Höhe";
}

void TestFrmVxMain::resourceCaption()
{
    QFETCH(QString, file);
    QFETCH(QString, caption);
    QCOMPARE(TFrmVxMain::ResourceCaption(file), caption);
}

void TestFrmVxMain::filesMovedIntoDatabaseAsBytes()
{
    QTemporaryDir files;
    QByteArray binary;
    // Every byte value followed by CR, LF, NUL, FF and FE, 261 bytes in all, so any text
    // conversion on the way would show.
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    // The explicit length 5 is needed because the literal's NUL would otherwise end the appended
    // string.
    binary.append("\r\n\x00\xff\xfe", 5);
    const QString path = files.filePath(QStringLiteral("scan.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(binary);
    file.close();
    // The rows hold an existing file, a missing file and no path at all.
    QVERIFY(m_app->exec({"INSERT INTO VxPersBeteiligungDok VALUES (1, '" + path + "', NULL, 0)",
                         "INSERT INTO VxPersBeteiligungDok VALUES (2, '" +
                             files.filePath("missing.pdf") + "', NULL, 0)",
                         "INSERT INTO VxPersBeteiligungDok VALUES (3, NULL, NULL, 0)"}));
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    // The return value counts moved files, and only the existing file counts.
    QCOMPARE(main->mnuItmTransferFilesToDBClick(), 1);
    QSqlQuery q(m_app->db());
    QVERIFY(q.exec("SELECT VxPersBetDokId, VxPersBetDokPfad, VxPersBetDokDaten, VxPersBetDokInDB "
                   "FROM VxPersBeteiligungDok ORDER BY VxPersBetDokId"));
    QVERIFY(q.next());
    // Once the bytes are in the database, the stored path keeps only the file name.
    QCOMPARE(q.value(1).toString(), QStringLiteral("scan.pdf"));
    QCOMPARE(q.value(2).toByteArray(), binary);
    QCOMPARE(q.value(3).toInt(), 1);
    QVERIFY(q.next());
    // The missing file's row stays outside the database and has no data.
    QCOMPARE(q.value(3).toInt(), 0);
    QVERIFY(q.value(2).isNull());
}

// A resource file is read, never run, even when the file system marks it executable.
void TestFrmVxMain::resourcesOpenedAsDocuments()
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Beispiele/Ressourcen_VVG"));
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/Beratungsprotokoll.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4");
    file.close();
    // Adds the owner's execute bit to the file's current permissions.
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    // The resource menu is built during createMain, so the install root points at the temporary
    // folder only until then.
    SetInstallRootOverride(root.path());
    QList<CUserAppCommand> opened;
    CUserAppCommand::SetLauncher([&opened](const CUserAppCommand &command) {
        opened << command;
        return true;
    });
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    SetInstallRootOverride(QString());
    QCOMPARE(main->mnuResources->actions().size(), 1);
    QAction *item = main->mnuResources->actions().first();
    // One file gives one entry, captioned by the rules tested in resourceCaption.
    QCOMPARE(item->objectName(), QStringLiteral("mnuVVGRes_0"));
    QCOMPARE(item->text(), QStringLiteral("Beratungsprotokoll"));
    VxMessageBoxAnswer answer(QMessageBox::No);
    // A resource opens without a question and reaches the launcher as a document.
    main->UserAppClick(item);
    QVERIFY2(answer.texts().isEmpty(), "a resource asked for confirmation");
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().GetKind(), CUserAppCommand::Kind::Document);
    // The same file named by a user entry is a program.
    QCOMPARE(CUserAppCommand::FromHint(file.fileName()).GetKind(), CUserAppCommand::Kind::Program);
}

// A user-menu entry naming a file by a file: URL (as pasting from a file manager gives it) whose
// file is not there: a click says so, as a document does, and hands nothing to the desktop.
// The desktop was given the URL and only noted in its log that the file is missing.
void TestFrmVxMain::userAppFileUrlOfAMissingFile()
{
    QTemporaryDir files;
    const QString missing = files.filePath(QStringLiteral("Preisliste 2025.pdf"));
    const QString url = QUrl::fromLocalFile(missing).toString(QUrl::FullyEncoded);
    // The space in the name becomes %20, and the message checked below must show the decoded local
    // path.
    QVERIFY(url.contains(QStringLiteral("%20")));
    QVERIFY(m_app->exec(
        {QStringLiteral("INSERT INTO VxBenutzerMenue VALUES (8, 'Preisliste', '%1', NULL, NULL, 1)")
             .arg(url)}));
    // Clears any stored confirmation so that the click starts from the question.
    UserAppConfirmation::Forget(QStringLiteral("Test/8"));
    DesktopFiles desktop;
    TFrmVxMain *main = createMain(Rights{{"*", AllRights}});
    QCOMPARE(main->mnuUserApps->actions().size(), 1);
    QAction *item = main->mnuUserApps->actions().first();
    {
        // Yes and Ok answer the boxes that may appear. The recorded texts must hold the
        // missing-file notice alone.
        VxMessageBoxAnswer answer({QMessageBox::Yes, QMessageBox::Ok});
        item->trigger();
        QTRY_VERIFY(answer.shown());
        QCOMPARE(answer.texts(), QStringList{CUserAppCommand::FileMissingText.arg(missing)});
    }
    QCOMPARE(desktop.opened, QList<QUrl>());
    // Leaves no confirmation behind for later runs.
    UserAppConfirmation::Forget(QStringLiteral("Test/8"));
}

VX_APPLICATION_TEST_MAIN(TestFrmVxMain)

#include "tst_tfrmvxmain.moc"
