/*
 * Tests the asset container form, which embeds one form per asset kind for the person selected in
 * its person table. Each test calls open(), which writes a fixture database with two persons and
 * three contracts, registers TstAssetForm and TstPersonForm under the class names the container
 * looks up, and shows a new container. The tests then drive it through sidebar clicks or ShowKind
 * and inspect the visible embedded form through shown(). cleanup() deletes the form, removes the
 * registrations and drops the fixture, so each test starts with an empty form registry.
 */
#include "AssetFormTestKit.h"
#include "CDbToolButton.h"
#include "CSideBar.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"

#include <QLineEdit>
#include <QTest>

// The asset container: a kind's form embedded for the selected person, reused and hidden, the
// action bar's shortcuts only inside the embedded form, reloading on scroll and the person
// command of the embedded forms.
class TestFrmVxPersFinanzanlagen : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and undoes open() in reverse: first the form, then the class
    // registrations, then the fixture it was built on.
    void cleanup();

    void noPersonGivesTheMessage();
    void kindReusedAndHidden();
    // The rows from VxTestDatabases::addRows supply the dbKind column that scrollingReloads
    // fetches, so only that test runs once per database kind; the others use SQLite.
    void scrollingReloads_data() { VxTestDatabases::addRows(); }
    void scrollingReloads();
    void shortcutsOnlyInsideTheEmbeddedForm();
    void personCommandOpensThePerson();
    void unregisteredKindIsNotAvailable();

private:
    // Builds the fixture for the given database kind and returns the shown container with its
    // person table read; stored in m_form so cleanup can delete it.
    TFrmVxPersFinanzanlagen *open(const QString &dbKind);
    // The dynamic_cast gives null when nothing is embedded or the visible form is not a
    // TstAssetForm, which the tests check with QVERIFY before using it.
    TstAssetForm *shown() { return dynamic_cast<TstAssetForm *>(m_form->VisibleForm()); }

    std::unique_ptr<AssetFormsTestFixture> m_app;
    // A QPointer clears itself when the form is destroyed elsewhere, so cleanup never deletes it
    // twice.
    QPointer<TFrmVxPersFinanzanlagen> m_form;
};

void TestFrmVxPersFinanzanlagen::cleanup()
{
    // If the form is already gone, data() is null and deleting a null pointer does nothing.
    delete m_form.data();
    // open() registers these names again, so removing them here keeps one test's registrations out
    // of the next.
    for (const QString &name :
         {QStringLiteral("TFrmVxPersKredit"), QStringLiteral("TFrmVxPersBankanlage"),
          QStringLiteral("TFrmVxPerson")})
        UnregisterFormClass(name);
    m_app.reset();
}

// Persons 1 (contracts 1, 2) and 2 (contract 3); loans and deposits as test kinds.
TFrmVxPersFinanzanlagen *TestFrmVxPersFinanzanlagen::open(const QString &dbKind)
{
    // Assigning a new fixture destroys any earlier one first.
    m_app = std::make_unique<AssetFormsTestFixture>(dbKind);
    // Any failed write ends the run with qFatal, since every check below relies on this data;
    // person 1 gets two addresses, of which only the first has VxPersAdrStd = 1.
    if (!m_app->addContract(1, 1, QStringLiteral("V-1")) ||
        !m_app->addContract(2, 1, QStringLiteral("V-2")) ||
        !m_app->addContract(3, 2, QStringLiteral("V-3")) ||
        !m_app->exec({"INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, "
                      "VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd) VALUES (1, 1, 'Altweg 1', "
                      "'50667', 'Köln', 1), (2, 1, 'Nebenweg 2', '10115', 'Berlin', 0)"}))
        qFatal("data not written");
    // The registrations must exist before the container is created and a kind is clicked, because
    // the embedded form is built by class name.
    RegisterFormClass<TstAssetForm>(QStringLiteral("TFrmVxPersKredit"));
    RegisterFormClass<TstAssetForm>(QStringLiteral("TFrmVxPersBankanlage"));
    RegisterFormClass<TstPersonForm>(QStringLiteral("TFrmVxPerson"));
    m_form = new TFrmVxPersFinanzanlagen;
    m_form->SetRightsApplied(true);
    m_form->show();
    // Reopened after show() so the person table reads the rows just written.
    m_form->PersonTable()->Reopen();
    return m_form;
}

void TestFrmVxPersFinanzanlagen::noPersonGivesTheMessage()
{
    TFrmVxPersFinanzanlagen *form = open(VxTestDatabases::SQLite);
    // Only the first 13 characters are compared, which is exactly the length of "Finanzanlagen";
    // anything appended to the title is ignored.
    QCOMPARE(form->windowTitle().left(13), QStringLiteral("Finanzanlagen"));
    QCOMPARE(form->RightFlags(), quint8(24));
    QVERIFY(!form->CanPrint());
    CDbTable *persons = form->PersonTable();
    // Persons 1 and 2 are the only ones written, so the condition VxPersonId = 99 leaves the
    // person table empty.
    persons->Stmt()->SetLiteral(QStringLiteral("Val_None"), 99);
    persons->Stmt()->AddCondition(QStringLiteral("VxPersonId"), QStringLiteral("="),
                                  QStringLiteral("Val_None"));
    persons->Reopen();
    // Answers the next message box with Ok and keeps its text for the comparison below.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->sbrAssets->ClickItem(0, 1);
    QCOMPARE(ok.text(), TFrmVxPersFinanzanlagen::NoPersonText);
    // With no person selected, the click embeds nothing.
    QVERIFY(form->EmbeddedForms().isEmpty());
}

void TestFrmVxPersFinanzanlagen::kindReusedAndHidden()
{
    TFrmVxPersFinanzanlagen *form = open(VxTestDatabases::SQLite);
    // The standard address joined to the person.
    QCOMPARE(form->PersonTable()->FieldByName("VxPersAdrOrt").AsString(), QStringLiteral("Köln"));
    // Sidebar group 0, item 1 is the loans kind; the same coordinates are used for every click on
    // it below.
    QCOMPARE(form->sbrAssets->Item(0, 1).caption, QStringLiteral("Kredite"));
    form->sbrAssets->ClickItem(0, 1);
    TstAssetForm *loans = shown();
    QVERIFY(loans);
    QCOMPARE(loans->parentWidget(), form->AssetPanel());
    QCOMPARE(loans->contracts->RecordCount(), 2);
    // The container's data source follows the visible embedded form's contracts.
    QCOMPARE(form->srcAssets->DataSet(), loans->contracts);
    // The container takes over the embedded form's print and export.
    QCOMPARE(form->CanPrint(), loans->CanPrint());
    TFrmBase *hosted = nullptr;
    QVERIFY(FormHostsClass(form, QStringLiteral("TFrmVxPersKredit"), hosted));
    QCOMPARE(hosted, loans);

    // A second click on the same kind reuses the existing form: the count stays 1 and the same
    // object is shown.
    form->sbrAssets->ClickItem(0, 1);
    QCOMPARE(form->EmbeddedForms().size(), 1);
    QCOMPARE(shown(), loans);

    // Another kind creates a second embedded form, hides the first one and moves the data source
    // over to the new form.
    form->sbrAssets->ClickItem(0, 2);
    QCOMPARE(form->EmbeddedForms().size(), 2);
    TstAssetForm *deposits = shown();
    QVERIFY(deposits && deposits != loans);
    QVERIFY(loans->isHidden());
    QCOMPARE(form->srcAssets->DataSet(), deposits->contracts);
    // Hidden, yet still hosted.
    QVERIFY(FormHostsClass(form, QStringLiteral("TFrmVxPersKredit"), hosted));

    form->sbrAssets->ClickItem(0, 1);
    QCOMPARE(shown(), loans);
    QVERIFY(deposits->isHidden());
}

void TestFrmVxPersFinanzanlagen::scrollingReloads()
{
    QFETCH(QString, dbKind);
    TFrmVxPersFinanzanlagen *form = open(dbKind);
    // ShowKind selects a kind by its class name, without going through the sidebar.
    form->ShowKind(QStringLiteral("TFrmVxPersKredit"));
    TstAssetForm *loans = shown();
    QCOMPARE(loans->contracts->RecordCount(), 2);
    // Moving the container to person 2 reloads the visible loans form: person 2 has only contract
    // 3.
    form->PersonTable()->Next();
    QCOMPARE(loans->persons->FieldByName("VxPersonId").AsInteger(), 2);
    QCOMPARE(loans->contracts->RecordCount(), 1);
    QCOMPARE(loans->contracts->FieldByName(AssetTest::VertragId).AsInteger(), 3);
    // A hidden form catches up when it is shown again.
    form->ShowKind(QStringLiteral("TFrmVxPersBankanlage"));
    form->PersonTable()->Prior();
    form->ShowKind(QStringLiteral("TFrmVxPersKredit"));
    QCOMPARE(loans->contracts->RecordCount(), 2);
}

void TestFrmVxPersFinanzanlagen::shortcutsOnlyInsideTheEmbeddedForm()
{
    TFrmVxPersFinanzanlagen *form = open(VxTestDatabases::SQLite);
    form->ShowKind(QStringLiteral("TFrmVxPersKredit"));
    TstAssetForm *loans = shown();
    // The container's window must be active for QTest key clicks to trigger shortcuts.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // A failure to start editing turns into a test failure that carries its message, instead of an
    // exception leaving the test function.
    try {
        loans->contracts->Edit();
    } catch (const VxError &e) {
        QFAIL(qPrintable(e.message()));
    } catch (const VxAbort &) {
        QFAIL("abort");
    }
    loans->contracts->FieldByName(AssetTest::VertragNr).SetValue(QStringLiteral("V-1a"));

    // In the person panel: nothing.
    QVERIFY(!form->OverviewPageActive());
    // The first line edit inside the person panel, which lies outside the embedded form.
    auto *personEdit = form->pnlPerson->findChild<QLineEdit *>();
    personEdit->setFocus();
    QTest::keyClick(personEdit, Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S pressed there did not save: the contracts are still being edited.
    QCOMPARE(loans->contracts->State(), CDataSetState::Edit);

    // Inside the embedded form: "Speichern".
    loans->field->setFocus();
    QTest::keyClick(loans->field, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(loans->contracts->State(), CDataSetState::Browse);
    // Read back from the database, which shows that the post actually wrote the new number.
    QCOMPARE(m_app->value("SELECT TstVertragNr FROM TstVertrag WHERE TstVertragId = 1").toString(),
             QStringLiteral("V-1a"));
    // A disabled button does nothing: nothing is edited, "Speichern" is off.
    QTest::keyClick(loans->field, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(loans->contracts->State(), CDataSetState::Browse);
    // "Neu" inserts; an edit keeps its own keys (Ctrl+V pastes there, "Vor" stays put).
    QTest::keyClick(loans->field, Qt::Key_V, Qt::ControlModifier);
    // Ctrl+V inside the field does not move to the next record: the current contract is still 1.
    QCOMPARE(loans->contracts->FieldByName(AssetTest::VertragId).AsInteger(), 1);
    QTest::keyClick(loans->field, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(loans->contracts->State(), CDataSetState::Insert);
    // Discards the inserted row so nothing more is written.
    loans->contracts->Cancel();
}

void TestFrmVxPersFinanzanlagen::personCommandOpensThePerson()
{
    TFrmVxPersFinanzanlagen *form = open(VxTestDatabases::SQLite);
    // Moved to person 2 before the loans form is shown, so the person command must open person 2
    // and not person 1.
    form->PersonTable()->Next();
    form->ShowKind(QStringLiteral("TFrmVxPersKredit"));
    // The person action of the embedded form goes through the container.
    shown()->RunLinkAction(TFrmVxPersAssetBasis::ActPerson);
    TstPersonForm *person = nullptr;
    // The person form is found among the container's child forms by its type; if there are
    // several, the last match is kept.
    for (TFrmBase *child : form->ChildForms())
        if (auto *candidate = dynamic_cast<TstPersonForm *>(child))
            person = candidate;
    QVERIFY(person);
    // The person form is restricted to exactly one person.
    QCOMPARE(person->persons->RecordCount(), 1);
    QCOMPARE(person->persons->FieldByName("VxPersonId").AsInteger(), 2);
}

void TestFrmVxPersFinanzanlagen::unregisteredKindIsNotAvailable()
{
    TFrmVxPersFinanzanlagen *form = open(VxTestDatabases::SQLite);
    // The first kind's form, taken away as a program without it would lack it.
    UnregisterFormClass(form->sbrAssets->Item(0, 0).data.toString());
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->sbrAssets->ClickItem(0, 0);
    QCOMPARE(ok.text(), FormNotAvailableText);
    QVERIFY(form->EmbeddedForms().isEmpty());
    // No form was embedded, so the container's source has no dataset.
    QVERIFY(!form->srcAssets->DataSet());
}

VX_APPLICATION_TEST_MAIN(TestFrmVxPersFinanzanlagen)

#include "tst_tfrmvxpersfinanzanlagen.moc"
