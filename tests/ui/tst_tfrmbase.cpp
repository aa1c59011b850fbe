// The base form over a fresh SQLite database: rights into right flags (on every table object
// the form shows) and into the data tool buttons, opening forms by class name, the save prompt,
// the reports to the owner, caption, hour-glass, required-field colour, overview pages and the
// fitting on the first show.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbMemo.h"
#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "TFrmBase.h"
#include "Translations.h"
#include "app/CAuthRights.h"
#include "table/CDbTable.h"

#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxTestAppDatabase.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Name under which init registers TFrmTestPerson and cleanup unregisters it. The fake rights are
// keyed by it, and it is the class part of the "class:command" strings the owner records.
const QString PersonFormClass = QStringLiteral("TFrmTestPerson");

// Rights provider installed fresh for each test. A class name with an entry yields
// CAuthRight{true, value}; a name without one yields a default-constructed CAuthRight. Tests fill
// values before a form is opened.
class FakeRights : public CRightsProvider
{
public:
    QHash<QString, int> values; // a class without entry has no right at all
    CAuthRight GetAuthRight(const QString &name) const override
    {
        const auto it = values.constFind(name);
        return it == values.constEnd() ? CAuthRight{} : CAuthRight{true, *it};
    }
};

// Records the window messages a form sends to its owner.
class FakeMainWindow : public QMainWindow
{
public:
    // The MDI area as central widget lets forms owned by this window become sub-windows, which
    // stateAndCommandsGoToTheOwner checks through mdiArea().
    FakeMainWindow() { setCentralWidget(area = new QMdiArea(this)); }

    QMdiArea *area;
    // Every recognised message is appended here in arrival order. Tests compare its size before
    // and after a step to show that nothing reached the window.
    QList<int> messages;
    // reportedSources and canAccept are appended together for each form-state message, so equal
    // indexes belong to one message. A null source is recorded as it comes.
    QList<CDataSource *> reportedSources;
    QList<bool> canAccept;
    QStringList commands; // "class:command"
    int centered = 0;

protected:
    // Each of the three custom types is recognised by WindowMessageType, recorded and consumed by
    // returning true, so QMainWindow never sees it. Every other event goes to the base class.
    bool event(QEvent *e) override
    {
        if (e->type() == WindowMessageType(WM_FORMSTATE)) {
            // The static_cast relies on the event type alone telling which notify class the event
            // is.
            auto *state = static_cast<CFormStateNotify *>(e);
            messages << WM_FORMSTATE;
            reportedSources << state->Source();
            canAccept << state->CanAccept();
            return true;
        }
        if (e->type() == WindowMessageType(WM_FORMSNOTIFY)) {
            auto *notify = static_cast<CFormsMapNotify *>(e);
            messages << WM_FORMSNOTIFY;
            commands << notify->ClassName() + u':' + notify->Command();
            return true;
        }
        if (e->type() == WindowMessageType(WM_CENTERCHILD)) {
            messages << WM_CENTERCHILD;
            ++centered;
            return true;
        }
        return QMainWindow::event(e);
    }
};

} // namespace

// Person form over two tables. The three editors are bound to the person source and the grid to
// the account source. SetDataSource runs only after all controls are bound, so the form starts
// with the person source current and its editors attached.
class TFrmTestPerson : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmTestPerson(QWidget *owner = nullptr) : TFrmBase(owner)
    {
        setWindowTitle(QStringLiteral("Personen"));
        // Both tables are children of the form, so deleting the form removes them, which cleanup
        // needs before the database goes.
        person = VxFormFixture::openTable(QStringLiteral("TstPerson"), this);
        konto = VxFormFixture::openTable(QStringLiteral("TstKonto"), this);
        srcPerson = new CDataSource(person, this);
        srcKonto = new CDataSource(konto, this);
        auto *layout = new QFormLayout(this);
        edtName = new CDbEdit(this);
        edtName->SetDataSource(srcPerson);
        edtName->SetDataField(QStringLiteral("PsName"));
        edtOrt = new CDbEdit(this);
        edtOrt->SetDataSource(srcPerson);
        edtOrt->SetDataField(QStringLiteral("PsOrt"));
        memNotiz = new CDbMemo(this);
        memNotiz->SetDataSource(srcPerson);
        memNotiz->SetDataField(QStringLiteral("PsNotiz"));
        // The accounts are shown in a grid only: the form does not attach their source.
        grdKonto = new CDbGrid(this);
        grdKonto->SetDataSource(srcKonto);
        // The auto popup gives the grid the action menu that rightsBecomeFlagsOnEveryTable reads
        // after ActionMenuPopup.
        grdKonto->SetDBActionAutoPopup(true);
        layout->addRow(QStringLiteral("Name"), edtName);
        layout->addRow(QStringLiteral("Ort"), edtOrt);
        layout->addRow(QStringLiteral("Notiz"), memNotiz);
        layout->addRow(grdKonto);
        SetDataSource(srcPerson);
    }

    // Records each closed child with its reason. childFormsAreTrackedUntilClosed expects the
    // reason given to CloseChildForm, and 0 when a child is simply deleted.
    void ChildFormClosed(TFrmBase *child, int reason) override
    {
        closed << qMakePair(child, reason);
    }

    CDbTable *person;
    CDbTable *konto;
    CDataSource *srcPerson;
    CDataSource *srcKonto;
    CDbEdit *edtName;
    CDbEdit *edtOrt;
    CDbMemo *memNotiz;
    CDbGrid *grdKonto;
    QList<QPair<TFrmBase *, int>> closed;
};

// Each test gets a fresh seeded database, a registered person class and a new fake rights provider
// in init. The forms it creates are tracked and deleted in cleanup before the database is
// released.
class TestFrmBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rightsBecomeFlagsOnEveryTable_data();
    void rightsBecomeFlagsOnEveryTable();
    void openingNeedsViewRightAndARegisteredClass_data();
    void openingNeedsViewRightAndARegisteredClass();
    void refusedActionsEndSilently();
    void leavingAnEditedRecordAsksToSave_data();
    void leavingAnEditedRecordAsksToSave();
    void leavingASearchByExampleEndsIt();
    void stateAndCommandsGoToTheOwner();
    void minimisingKeepsTheRecordAndReportsNoSource();
    void childFormsAreTrackedUntilClosed();
    void captionFollowsTheCurrentRecord();
    void nestedHourGlassRestoresTheCursor();
    void requiredFieldsAreColoured();
    void overviewPages_data();
    void overviewPages();
    void firstShowRescalesOnce();

private:
    TFrmTestPerson *openPersonForm(int rights);
    // Stores the form as a QPointer, so a form that is already deleted becomes null and cleanup's
    // delete on it does nothing.
    template <class T> T *track(T *form)
    {
        m_forms << form;
        return form;
    }

    std::unique_ptr<VxTestAppDatabase> m_app;
    FakeRights *m_rights = nullptr;
    QList<QPointer<QWidget>> m_forms;
    // True only when initTestCase could install the German translations. Button texts are compared
    // only then.
    bool m_germanButtons = false;
};

void TestFrmBase::initTestCase()
{
    m_germanButtons = InstallGermanTranslations(*qApp);
}

void TestFrmBase::init()
{
    // A new SQLite database for every test, so one test's edits and the table dropped in
    // nestedHourGlassRestoresTheCursor never reach another.
    m_app = std::make_unique<VxTestAppDatabase>(VxTestDatabases::SQLite,
                                                QList<CDbSchema>{VxFormFixture::schema()});
    QVERIFY(VxFormFixture::seed(m_app->db()));
    // Registration lets OpenFormByClassName and OpenForm build the person form from its name.
    RegisterFormClass<TFrmTestPerson>(PersonFormClass);
    auto rights = std::make_unique<FakeRights>();
    // The raw pointer is kept to fill values after ownership has moved to SetRightsProvider.
    // Cleanup clears both together.
    m_rights = rights.get();
    SetRightsProvider(std::move(rights));
}

void TestFrmBase::cleanup()
{
    // Forms hold table objects on the fixture's connection: they go first.
    for (const QPointer<QWidget> &w : std::as_const(m_forms))
        delete w.data();
    m_forms.clear();
    // Flushes forms queued with deleteLater, so no form outlives the database reset below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Resets the process-wide settings that single tests change: main form and screen density.
    TFrmBase::SetMainForm(nullptr);
    TFrmBase::SetScreenPixelsPerInchOverride(0);
    UnregisterFormClass(PersonFormClass);
    SetRightsProvider(nullptr);
    m_rights = nullptr;
    // The database goes last, after every form and table object on its connection.
    m_app.reset();
}

// A person form opened by an opener form under the given rights on its class.
TFrmTestPerson *TestFrmBase::openPersonForm(int rights)
{
    // The rights go in before the open, because the open is what checks them.
    m_rights->values.insert(PersonFormClass, rights);
    // The opener is a plain TFrmBase. It is tracked as well, so it is deleted even when the open
    // fails.
    auto *opener = track(new TFrmBase);
    // qobject_cast gives null if the open produced no form, and then only the opener is tracked.
    auto *form = qobject_cast<TFrmTestPerson *>(opener->OpenFormByClassName(PersonFormClass));
    if (form)
        track(form);
    return form;
}

void TestFrmBase::rightsBecomeFlagsOnEveryTable_data()
{
    // Rights are given as AuthRight bits. The expected flags are the integer sum of DbTableAction
    // bits, compared bit by bit with the buttons and menu below.
    QTest::addColumn<int>("rights");
    QTest::addColumn<int>("flags");
    QTest::newRow("read only: query and navigation") << int(AuthRight::Read) << 24;
    // Write alone expects the same flags as read and write together.
    QTest::newRow("write alone grants viewing, insert and edit") << int(AuthRight::Write) << 27;
    QTest::newRow("read and write") << int(AuthRight::Read | AuthRight::Write) << 27;
    QTest::newRow("read, write, archive without delete")
        << int(AuthRight::Read | AuthRight::Write | AuthRight::Archive) << 59;
    QTest::newRow("read, write, delete")
        << int(AuthRight::Read | AuthRight::Write | AuthRight::Delete) << 31;
    // Delete without write expects flags different from read alone: 28 against 24.
    QTest::newRow("read and delete without write")
        << int(AuthRight::Read | AuthRight::Delete) << 28;
    QTest::newRow("all rights") << int(AuthRight::All) << 63;
}

// The flags reach the current table and the account table that only a grid shows; the tool
// buttons of the current source and the grid's menu follow them.
void TestFrmBase::rightsBecomeFlagsOnEveryTable()
{
    QFETCH(int, rights);
    QFETCH(int, flags);
    TFrmTestPerson *form = openPersonForm(rights);
    QVERIFY(form);
    // The form's flags, the current table and the account table, which is only shown in a grid,
    // must all carry the same value.
    QCOMPARE(int(form->RightFlags()), flags);
    QCOMPARE(int(form->person->AllowedActions()), flags);
    QCOMPARE(int(form->konto->AllowedActions()), flags);

    new VxDbActionResponder(form->person);
    new VxDbActionResponder(form->konto);
    // bar is declared before the buttons, so the buttons are destroyed first and leave their
    // parent. bar then does not delete them a second time.
    QWidget bar;
    CDbToolButton insert(cDbInsert, form->CurrentSource(), &bar);
    CDbToolButton edit(cDbEdit, form->CurrentSource(), &bar);
    CDbToolButton remove(cDbDelete, form->CurrentSource(), &bar);
    CDbToolButton next(cDbNext, form->CurrentSource(), &bar);
    CDbToolButton post(cDbPost, form->CurrentSource(), &bar);
    QCOMPARE(insert.isEnabled(), bool(flags & DbTableAction::Insert));
    QCOMPARE(edit.isEnabled(), bool(flags & DbTableAction::Edit));
    QCOMPARE(remove.isEnabled(), bool(flags & DbTableAction::Delete));
    // Next is expected enabled and Post disabled in every row, whatever the flags.
    QVERIFY(next.isEnabled());
    QVERIFY(!post.isEnabled());

    // Builds the grid's action menu. Its first three items are expected to be insert, edit and
    // delete, in that order.
    form->grdKonto->ActionMenuPopup();
    const QList<QAction *> items = form->grdKonto->ActionMenu()->actions();
    QCOMPARE(items.at(0)->text(), QStringLiteral("Neu"));
    QCOMPARE(items.at(0)->isEnabled(), bool(flags & DbTableAction::Insert));
    QCOMPARE(items.at(1)->isEnabled(), bool(flags & DbTableAction::Edit));
    QCOMPARE(items.at(2)->isEnabled(), bool(flags & DbTableAction::Delete));
}

void TestFrmBase::openingNeedsViewRightAndARegisteredClass_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("rights"); // -1: no entry for the class
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("aborts");
    // Missing or insufficient rights end with VxAbort after the no-right box. An unknown class
    // shows its box and returns null without aborting.
    QTest::newRow("no entry for the class")
        << PersonFormClass << -1 << TFrmBase::NoRightText << true;
    QTest::newRow("delete and archive without read or write")
        << PersonFormClass << int(AuthRight::Delete | AuthRight::Archive) << TFrmBase::NoRightText
        << true;
    QTest::newRow("class not in this version")
        << QStringLiteral("TFrmVxGibtEsNicht") << int(AuthRight::All) << FormNotAvailableText
        << false;
}

void TestFrmBase::openingNeedsViewRightAndARegisteredClass()
{
    QFETCH(QString, className);
    QFETCH(int, rights);
    QFETCH(QString, message);
    QFETCH(bool, aborts);
    // -1 leaves the provider without an entry, so the lookup yields a default CAuthRight.
    if (rights >= 0)
        m_rights->values.insert(className, rights);
    auto *opener = track(new TFrmBase);
    // Answers any message box with Ok and records whether one was shown, with its text and
    // buttons.
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    bool aborted = false;
    TFrmBase *form = nullptr;
    // The abort is caught so that the row can compare whether it happened.
    try {
        form = opener->OpenFormByClassName(className);
    } catch (const VxAbort &) {
        aborted = true;
    }
    QVERIFY(!form);
    QCOMPARE(aborted, aborts);
    QVERIFY(answer.shown());
    QCOMPARE(answer.text(), message);
    QCOMPARE(answer.buttons().size(), 1);
    // A refused open must leave no child registered and no change to the opener's leave prompt.
    QVERIFY(opener->ChildForms().isEmpty());
    QVERIFY(opener->AskOnLeave());
    QVERIFY(QApplication::topLevelWidgets().size() < 10); // nothing half-built left over
}

// A read-only user: Ctrl+Del in the account grid asks nothing and deletes nothing; typing
// into an edit changes nothing and leaves the record unedited.
void TestFrmBase::refusedActionsEndSilently()
{
    TFrmTestPerson *form = openPersonForm(AuthRight::Read);
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The account count is taken before the keys, then compared both on the table and straight in
    // the database.
    const int accounts = form->konto->RecordCount();
    {
        // A box answered with Cancel fails the test if it appears, and its text becomes the
        // failure message.
        VxMessageBoxAnswer unexpected(QMessageBox::Cancel);
        QTest::keyClick(form->grdKonto, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClicks(form->edtName, QStringLiteral("X"));
        // Gives queued handling of the keys time to run before the checks.
        QTest::qWait(20);
        QVERIFY2(!unexpected.shown(), qPrintable(unexpected.text()));
    }
    QCOMPARE(form->konto->RecordCount(), accounts);
    QCOMPARE(form->person->State(), CDataSetState::Browse);
    QCOMPARE(form->edtName->text(), QStringLiteral("Meier"));
    QCOMPARE(m_app->value(QStringLiteral("SELECT COUNT(*) FROM TstKonto")).toInt(), accounts);
}

void TestFrmBase::leavingAnEditedRecordAsksToSave_data()
{
    QTest::addColumn<QString>("leave"); // "close" the form or "switch" to the account source
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("stays");
    // Yes posts the typed suffix, No drops the edit and the form closes, Cancel keeps the form on
    // the edited record. Switching has no No row.
    QTest::newRow("closing, Yes posts") << "close" << int(QMessageBox::Yes) << "Meierhof" << false;
    QTest::newRow("closing, No cancels") << "close" << int(QMessageBox::No) << "Meier" << false;
    QTest::newRow("closing, Cancel stays on the record")
        << "close" << int(QMessageBox::Cancel) << "Meier" << true;
    QTest::newRow("switching source, Yes posts")
        << "switch" << int(QMessageBox::Yes) << "Meierhof" << false;
    QTest::newRow("switching source, Cancel stays on the record")
        << "switch" << int(QMessageBox::Cancel) << "Meier" << true;
}

void TestFrmBase::leavingAnEditedRecordAsksToSave()
{
    QFETCH(QString, leave);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    QFETCH(bool, stays);
    auto *form = track(new TFrmTestPerson);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->edtName->setFocus();
    // Moves the cursor to the end so the typed "hof" is appended to the seeded name, giving the
    // stored value of the Yes rows.
    form->edtName->end(false);
    QTest::keyClicks(form->edtName, QStringLiteral("hof"));
    QCOMPARE(form->person->State(), CDataSetState::Edit);

    // Closing with Yes or No deletes the form, so only the guard can tell afterwards whether it
    // still exists.
    QPointer<TFrmTestPerson> guard(form);
    VxMessageBoxAnswer box{QMessageBox::StandardButton(answer)};
    if (leave == QLatin1String("close")) {
        form->close();
    } else {
        // A Cancel answer may end the switch with VxAbort. It is swallowed so that the state after
        // it can be checked.
        try {
            form->SetDataSource(form->srcKonto);
        } catch (const VxAbort &) {
        }
    }
    // Runs the deferred deletion of a closed form, so the guard is already null at the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(box.shown());
    QCOMPARE(box.text(), TFrmBase::SaveQuestion);
    if (m_germanButtons) {
        QStringList buttons = box.buttons();
        // Ampersands are mnemonic markers, and sorting makes the check independent of the button
        // order.
        for (QString &b : buttons)
            b.remove(u'&');
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Abbrechen", "Ja", "Nein"}));
    }
    // Reads the first person straight from the database, bypassing the form's table.
    const QString sql = QStringLiteral("SELECT PsName FROM TstPerson WHERE PsId = 1");
    QCOMPARE(m_app->value(sql).toString(), stored);
    if (stays) {
        QVERIFY(guard);
        QCOMPARE(form->CurrentSource(), form->srcPerson);
        QCOMPARE(form->person->State(), CDataSetState::Edit);
        QCOMPARE(form->edtName->text(), QStringLiteral("Meierhof"));
        QVERIFY(form->isVisible());
    } else if (leave == QLatin1String("close")) {
        QVERIFY(!guard);
    } else {
        QCOMPARE(form->CurrentSource(), form->srcKonto);
        QCOMPARE(form->person->State(), CDataSetState::Browse);
    }
}

// A search by example begun on one source and left for another ends without a question and
// gives the rows back (not an empty table left in search mode).
void TestFrmBase::leavingASearchByExampleEndsIt()
{
    auto *form = track(new TFrmTestPerson);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const int rows = form->person->RecordCount();
    QVERIFY(rows > 0);
    const QString name = form->person->FieldByName(QStringLiteral("PsName")).AsString();

    // Starts a search by example on the person table while it is the current source.
    form->person->InitQuery();
    QVERIFY(form->person->QueryMode());
    // Yes would post if a question came. The test expects no question at all.
    VxMessageBoxAnswer box{QMessageBox::Yes};
    form->SetDataSource(form->srcKonto);

    QVERIFY(!box.shown());
    QCOMPARE(form->CurrentSource(), form->srcKonto);
    QVERIFY(!form->person->QueryMode());
    QCOMPARE(form->person->State(), CDataSetState::Browse);
    // The row count and the current name taken before the search must be back, not an empty search
    // table.
    QCOMPARE(form->person->RecordCount(), rows);
    QCOMPARE(form->person->FieldByName(QStringLiteral("PsName")).AsString(), name);
}

void TestFrmBase::stateAndCommandsGoToTheOwner()
{
    auto *main = track(new FakeMainWindow);
    TFrmBase::SetMainForm(main);
    // Constructing with main as owner is expected to send one center request and a state report
    // with canAccept false, since this form has no caller.
    auto *caller = track(new TFrmTestPerson(main));
    QCOMPARE(main->centered, 1);
    QCOMPARE(main->reportedSources.last(), caller->srcPerson);
    QCOMPARE(main->canAccept.last(), false);

    m_rights->values.insert(PersonFormClass, AuthRight::All);
    // Opened from caller, the new form is placed in main's MDI area and reports its source with
    // canAccept true.
    auto *form = qobject_cast<TFrmTestPerson *>(caller->OpenFormByClassName(PersonFormClass));
    QVERIFY(form);
    track(form);
    QVERIFY(form->SubWindow());
    QCOMPARE(form->SubWindow()->mdiArea(), main->area);
    QCOMPARE(main->reportedSources.last(), form->srcPerson);
    QCOMPARE(main->canAccept.last(), true); // a form with a caller offers accepting

    form->SetNotifyCaller(true);
    // With notify-caller set, activating the source sends the command CMSG_1, recorded as
    // "TFrmTestPerson:CMSG_1".
    form->ActivateSource(form->srcPerson);
    QCOMPARE(main->commands.last(), PersonFormClass + QStringLiteral(":CMSG_1"));
    main->commands.clear();
    // An empty class name is expected to send no command at all.
    form->NotifyForms(QString(), QStringLiteral("3"));
    QVERIFY(main->commands.isEmpty());

    // A form without owner reports to nobody; nothing reaches the main window.
    const qsizetype before = main->messages.size();
    auto *loner = track(new TFrmTestPerson);
    loner->NotifyForms(PersonFormClass, QStringLiteral("4"));
    loner->SetPrintEnabled(false);
    QCOMPARE(main->messages.size(), before);
}

void TestFrmBase::minimisingKeepsTheRecordAndReportsNoSource()
{
    auto *main = track(new FakeMainWindow);
    main->show();
    auto *form = track(new TFrmTestPerson(main));
    // MdiChild style puts the form in the owner's MDI area, so SubWindow() exists for the minimise
    // below.
    form->SetFormStyle(CFormStyle::MdiChild);
    form->ShowForm();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QTest::keyClicks(form->edtName, QStringLiteral("X"));
    QCOMPARE(form->person->State(), CDataSetState::Edit);

    VxMessageBoxAnswer unexpected(QMessageBox::Cancel);
    // Minimising must not ask to save. It reports a null source, keeps the edit and leaves the
    // leave prompt switched on afterwards.
    form->SubWindow()->showMinimized();
    QTest::qWait(20);
    QVERIFY(!unexpected.shown());
    QCOMPARE(form->person->State(), CDataSetState::Edit);
    QCOMPARE(main->reportedSources.last(), nullptr);
    QVERIFY(form->AskOnLeave()); // set aside only while minimising

    form->SubWindow()->showNormal();
    QCOMPARE(main->reportedSources.last(), form->srcPerson);
    // Cancels the edit the test began, so the form is deleted with its table in browse state.
    form->person->Cancel();
}

void TestFrmBase::childFormsAreTrackedUntilClosed()
{
    m_rights->values.insert(PersonFormClass, AuthRight::All);
    auto *opener = track(new TFrmTestPerson);
    // Both children come from the same registered class, so GetChildForms by that class finds two.
    auto *first = track(opener->OpenForm(PersonFormClass));
    auto *second = track(opener->OpenForm(PersonFormClass));
    QCOMPARE(opener->ChildForms(), (QList<TFrmBase *>{first, second}));
    QVERIFY(!opener->AskOnLeave()); // the opener does not prompt while its children are open
    QList<TFrmBase *> byClass;
    opener->GetChildForms(PersonFormClass, byClass);
    QCOMPARE(byClass.size(), 2);

    // Reason 1 is passed through to ChildFormClosed. The opener asks on leave again while one
    // child remains open.
    opener->CloseChildForm(first, 1);
    QCOMPARE(opener->closed.size(), 1);
    QCOMPARE(opener->closed.last(), qMakePair(first, 1));
    QVERIFY(opener->AskOnLeave());

    // Switched off by hand; losing the last child switches the prompt on again, as the check after
    // the delete expects.
    opener->SetAskOnLeave(false);
    delete second; // gone another way: the opener is told, with reason 0
    QCOMPARE(opener->closed.last().second, 0);
    QVERIFY(opener->ChildForms().isEmpty());
    QVERIFY(opener->AskOnLeave());
}

void TestFrmBase::captionFollowsTheCurrentRecord()
{
    auto *form = track(new TFrmTestPerson);
    QCOMPARE(form->windowTitle(), QStringLiteral("Personen"));
    // The title becomes the design caption, " - ", then the field value of the current record, and
    // follows Next.
    form->SetCaptionField(QStringLiteral("PsName"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Personen - Meier"));
    form->person->Next();
    QCOMPARE(form->windowTitle(), QStringLiteral("Personen - Schulz"));
    // With no record left, UpdateCaption falls back to the design caption alone.
    form->person->EmptyTable();
    form->UpdateCaption();
    QCOMPARE(form->windowTitle(), QStringLiteral("Personen"));
    QCOMPARE(form->DesignCaption(), QStringLiteral("Personen"));
}

void TestFrmBase::nestedHourGlassRestoresTheCursor()
{
    // Begin and end change a depth counter. The wait cursor stays set while the depth is above 0
    // and goes when it is back at 0.
    auto *form = track(new TFrmTestPerson);
    QVERIFY(!QGuiApplication::overrideCursor());
    form->BeginHourGlass(TFrmBase::HourGlass::Open);
    form->BeginHourGlass(TFrmBase::HourGlass::Open);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    form->EndHourGlass(TFrmBase::HourGlass::Open);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    form->EndHourGlass(TFrmBase::HourGlass::Open);
    QVERIFY(!QGuiApplication::overrideCursor());

    // An unmatched end leaves the depth below 0; the next begin starts again at 1.
    form->EndHourGlass(TFrmBase::HourGlass::Archive);
    QCOMPARE(form->HourGlassDepth(), -1);
    form->BeginHourGlass(TFrmBase::HourGlass::Archive);
    QCOMPARE(form->HourGlassDepth(), 1);
    form->EndHourGlass(TFrmBase::HourGlass::Archive);
    QVERIFY(!QGuiApplication::overrideCursor());

    // Reopening the current table runs the open pair once.
    form->person->Reopen();
    QCOMPARE(form->HourGlassDepth(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());

    // An open that fails ends its hour-glass too, once the event loop runs again.
    QVERIFY(m_app->exec({QStringLiteral("DROP TABLE TstPerson")}));
    QVERIFY_THROWS_EXCEPTION(VxError, form->person->Reopen());
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(form->HourGlassDepth(), 0);
}

namespace {
// A bound control without a colour of its own.
class BoundLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(CDataSource *dataSource MEMBER source)
    Q_PROPERTY(QString dataField MEMBER field)
public:
    using QLabel::QLabel;
    CDataSource *source = nullptr;
    QString field;
};
} // namespace

void TestFrmBase::requiredFieldsAreColoured()
{
    auto *form = track(new TFrmTestPerson);
    // Bound only through its properties. MarkRequiredFields must leave its palette untouched.
    auto *label = new BoundLabel(form);
    label->source = form->srcPerson;
    label->field = QStringLiteral("PsName");
    const QPalette labelPalette = label->palette();
    form->MarkRequiredFields(form);

    // Only PsName is required, so only its editor gets RequiredFieldColor; the other two editors
    // keep a different colour.
    QVERIFY(form->person->FieldByName(QStringLiteral("PsName")).Required());
    QCOMPARE(form->edtName->Color(), QColor(0xFF, 0xFF, 0x95));
    QVERIFY(form->edtOrt->Color() != TFrmBase::RequiredFieldColor());
    QVERIFY(form->memNotiz->Color() != TFrmBase::RequiredFieldColor());
    QCOMPARE(label->palette(), labelPalette);
}

void TestFrmBase::overviewPages_data()
{
    QTest::addColumn<int>("persons");
    QTest::addColumn<bool>("pages");
    // persons is the highest PsId kept by the DELETE, so 2 keeps the rows with PsId 1 and 2.
    QTest::newRow("one record keeps the plain layout") << 1 << false;
    QTest::newRow("two records get overview and detail") << 2 << true;
    QTest::newRow("three records, sorted by a title click") << 3 << true;
}

void TestFrmBase::overviewPages()
{
    QFETCH(int, persons);
    QFETCH(bool, pages);
    auto *form = track(new TFrmTestPerson);
    form->SetOverviewWanted(true);
    form->SetOverviewColumns(QStringLiteral("PsName;PsOrt"), QStringLiteral("Name;Ort"));
    QVERIFY(m_app->exec({QStringLiteral("DELETE FROM TstPerson WHERE PsId > %1").arg(persons)}));
    // The page decision is made when the table opens, so it is reopened after the rows were
    // deleted.
    form->person->Reopen();
    QCOMPARE(form->OverviewPageControl() != nullptr, pages);
    if (!pages) {
        // Without pages the editor stays a direct child of the form.
        QCOMPARE(form->edtName->parentWidget(), form);
        return;
    }
    QTabWidget *tabs = form->OverviewPageControl();
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Übersicht"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Detail"));
    // The tabs sit at the bottom, overview first and current, and the detail page holds the
    // editors and the account grid.
    QCOMPARE(tabs->tabPosition(), QTabWidget::South);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(tabs->widget(1)->isAncestorOf(form->edtName));
    QVERIFY(tabs->widget(1)->isAncestorOf(form->grdKonto));

    CDbGrid *grid = form->OverviewGrid();
    QVERIFY(grid && grid->ReadOnly() && grid->RowSelect());
    QCOMPARE(grid->DataSet(), form->person);
    QCOMPARE(grid->ColumnCount(), 2);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ort"));
    QCOMPARE(grid->columnWidth(0), 150); // text field: the width of its type

    // Return in the overview grid switches to the detail page. So does a double click after going
    // back to the overview with SetActivePage(0).
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(tabs->currentIndex(), 1);
    form->SetActivePage(0);
    emit grid->doubleClicked(grid->model()->index(0, 0));
    QCOMPARE(tabs->currentIndex(), 1);

    // Opening again keeps the pages and shows the overview.
    form->person->Reopen();
    QCOMPARE(form->OverviewPageControl(), tabs);
    QCOMPARE(tabs->currentIndex(), 0);

    // Sorting is checked only with three rows, where first and last row can both be compared.
    if (persons < 3)
        return;
    // A click on a column title sorts by that column's field.
    emit grid->horizontalHeader()->sectionClicked(0);
    // Ascending by the name column: the first and third row hold the alphabetically first and last
    // names.
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("Bauer"));
    QCOMPARE(grid->model()->index(2, 0).data().toString(), QStringLiteral("Schulz"));
}

void TestFrmBase::firstShowRescalesOnce()
{
    // A fixed density makes the first-show scaling independent of the real screen.
    TFrmBase::SetScreenPixelsPerInchOverride(120);
    auto *form = track(new TFrmBase);
    // Placed so that its scaled right edge would pass the form. Moved to x 500 on show, it is cut
    // to 598 − 500 − 5 = 93 pixels.
    auto *free = new QLabel(QStringLiteral("frei"), form);
    free->setGeometry(400, 10, 200, 20);
    QCOMPARE(form->width(), 479);
    form->show();
    QCOMPARE(form->width(), 598);
    QCOMPARE(form->height(), 450);
    QVERIFY(!form->FirstShowPending());
    // The label moved right (500) and was cut to the form's width less 5.
    QCOMPARE(free->x(), 500);
    QCOMPARE(free->width(), 598 - 500 - 5);
    // Hiding and showing again keeps 598: the rescale happens on the first show only.
    form->hide();
    form->show();
    QCOMPARE(form->width(), 598);
}

VX_APPLICATION_TEST_MAIN(TestFrmBase)
#include "tst_tfrmbase.moc"
