/*
 * Tests the person and bank search dialogs: search by example from the keyboard, picking a row in
 * a modal picker, limits by user and by bank code, read-only use through OpenForm, and sorting and
 * cancelling a search. Modal dialogs are driven by VxModalDriver handlers queued before the call
 * that opens them. Each handler searches with search() and ends the dialog with a key or a button.
 * init() clears the main form so one test's main window does not carry over to the next.
 */
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "VxApplicationTestMain.h"
#include "VxModalDriver.h"
#include "persons/forms/TFrmVxBankSuche.h"
#include "persons/forms/TFrmVxPersonSuchen.h"
#include "users/BsUser.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Returns null when no QLineEdit has that object name; search() checks it.
QLineEdit *field(QWidget *window, const char *name)
{
    return window->findChild<QLineEdit *>(QString::fromLatin1(name));
}

// Ctrl+F, the text into the field, Ctrl+E: the search by example with the keyboard.
void search(QWidget *window, const char *fieldName, const QString &text)
{
    // Ctrl+F must come first: it puts the table into query mode, and Ctrl+E then runs the search.
    // An empty text types nothing, so every row the dialog may show is found.
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QLineEdit *edit = field(window, fieldName);
    QVERIFY(edit);
    if (!text.isEmpty())
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
}

} // namespace

class TestFrmVxSuchen : public QObject
{
    Q_OBJECT

private slots:
    // Clears the main form before each test so a form from an earlier test is never used.
    void init() { TFrmBase::SetMainForm(nullptr); }
    void pickerProtocol_data();
    void pickerProtocol();
    void pickPersonByKeyboard_data() { VxTestDatabases::addRows(); }
    void pickPersonByKeyboard();
    void employeeFindsOwnPersonsOnly_data() { VxTestDatabases::addRows(); }
    void employeeFindsOwnPersonsOnly();
    void showAllOffFindsNoBankWithoutCode_data() { VxTestDatabases::addRows(); }
    void showAllOffFindsNoBankWithoutCode();
    void openedThroughOpenFormIsReadOnly();
    void titleClickSortsAndCtrlCCancelsTheSearch();
};

void TestFrmVxSuchen::pickerProtocol_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    // result is 1 when the picker is accepted and 2 after the close box or Cancel; chosen is the
    // VxPersonId read afterwards.
    QTest::addColumn<int>("chosen"); // 0: nothing read
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(db + "/accept with a row")) << db << "row" << 1 << 2;
        QTest::newRow(qPrintable(db + "/accept with an empty list")) << db << "empty" << 1 << 0;
        QTest::newRow(qPrintable(db + "/close box")) << db << "close" << 2 << 0;
        QTest::newRow(qPrintable(db + "/cancel")) << db << "cancel" << 2 << 0;
    }
}

void TestFrmVxSuchen::pickerProtocol()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(int, chosen);
    PersonFormFixture app(dbKind);
    QVERIFY(app.addPerson(1, "Meier", "Anna"));
    QVERIFY(app.addPerson(2, "Schulz", "Bernd"));
    QWidget main;
    main.show();
    TFrmBase::SetMainForm(&main);

    bool mainDisabled = false;
    VxModalDriver driver;
    // Records whether the main form is disabled while the picker runs; it must be enabled again
    // afterwards.
    driver.add("TFrmVxPersonSuchen", [&](QWidget *window) {
        mainDisabled = !main.isEnabled();
        auto *dialog = static_cast<TFrmVxPersonSuchen *>(window);
        if (action == "row") {
            search(window, "txtName", "Schulz");
            QCOMPARE(dialog->PersonTable()->RecordCount(), 1);
            QTest::keyClick(dialog->grdUebersicht, Qt::Key_Return);
        } else if (action == "empty") {
            search(window, "txtName", "Niemand");
            QVERIFY(dialog->PersonTable()->IsEmpty());
            dialog->cmdUebernehmen->click();
        } else if (action == "close") {
            window->close();
        } else {
            dialog->cmdAbbruch->click();
        }
    });
    // Created without a parent, and PrepareAsPicker is called before ExecutePicker.
    std::unique_ptr<TFrmVxPersonSuchen> picker(new TFrmVxPersonSuchen(nullptr));
    picker->PrepareAsPicker();
    QCOMPARE(picker->ExecutePicker(), result);
    QVERIFY(driver.done());
    QVERIFY(mainDisabled);
    QVERIFY(main.isEnabled());
    // The id is read only after an accepted picker that has a current row; accepting an empty list
    // reads nothing and gives 0.
    QCOMPARE(picker->HasCurrentRow() && result == 1
                 ? int(picker->PersonTable()->FieldByName("VxPersonId").AsInteger())
                 : 0,
             chosen);
    // The close box only answered: the dialog is still there for the caller to free.
    QVERIFY(!picker->isVisible());
    picker.reset();
    TFrmBase::SetMainForm(nullptr);
}

void TestFrmVxSuchen::pickPersonByKeyboard()
{
    QFETCH(QString, dbKind);
    PersonFormFixture app(dbKind);
    QVERIFY(app.addPerson(1, "Meier", "Anna"));
    // Person 1 has a standard address (VxPersAdrStd 1) and a second one. The search by 50667 lists
    // one row with the standard street.
    QVERIFY(app.exec({"INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, "
                      "VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd) VALUES "
                      "(1, 1, 'Domweg 1', '50667', 'Köln', 1), "
                      "(2, 1, 'Altweg 9', '10115', 'Berlin', 0)"}));
    QVERIFY(app.addPerson(2, "Meier", "Bernd"));
    VxModalDriver driver;
    QString street;
    driver.add("TFrmVxPersonSuchen", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersonSuchen *>(window);
        search(window, "txtPLZ", "50667");
        CDbTable *persons = dialog->PersonTable();
        QCOMPARE(persons->RecordCount(), 1);
        street = persons->FieldByName("VxPersAdrStrasse").AsString();
        QTest::keyClick(dialog->grdUebersicht, Qt::Key_Return);
    });
    // Return picks the current person's id; Escape in the second run gives nullopt.
    QCOMPARE(TFrmVxPersonSuchen::PickPerson(), std::optional<int>(1));
    QCOMPARE(street, QStringLiteral("Domweg 1"));

    // Without standard address a person is listed with empty address columns; Escape cancels.
    driver.add("TFrmVxPersonSuchen", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersonSuchen *>(window);
        search(window, "txtName", "Meier");
        CDbTable *persons = dialog->PersonTable();
        QCOMPARE(persons->RecordCount(), 2);
        QVERIFY(persons->Locate("VxPersonId", 2));
        QVERIFY(persons->FieldByName("VxPersAdrOrt").IsNull());
        QTest::keyClick(dialog->grdUebersicht, Qt::Key_Escape);
    });
    QCOMPARE(TFrmVxPersonSuchen::PickPerson(), std::nullopt);
    QVERIFY(driver.done());
}

void TestFrmVxSuchen::employeeFindsOwnPersonsOnly()
{
    QFETCH(QString, dbKind);
    PersonFormFixture app(dbKind);
    // User 8 is a second employee; person 1 belongs to the fixture's user, person 2 to user 8, and
    // person 3 to none.
    QVERIFY(app.exec({"INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserFirstname, "
                      "BsUserActive, BsUserEmployee) VALUES (8, 'eva', 'Berg', 'Eva', 1, 1)"}));
    QVERIFY(app.addPerson(1, "Eigen", "Anna", PersonFormFixture::UserId));
    QVERIFY(app.addPerson(2, "Fremd", "Bernd", 8));
    QVERIFY(app.addPerson(3, "Offen", "Clara"));

    // An empty search lists every person the dialog may show, read from first to last.
    auto found = [](TFrmVxPersonSuchen &dialog) {
        search(&dialog, "txtName", QString());
        QStringList names;
        CDbTable *persons = dialog.PersonTable();
        for (persons->First(); !persons->Eof(); persons->Next())
            names << persons->FieldByName("VxPersonName").AsString();
        return names;
    };
    {
        // The first dialog is gone before the parameter changes, so the second one reads the new
        // setting.
        TFrmVxPersonSuchen dialog;
        dialog.show();
        QCOMPARE(found(dialog), (QStringList{"Eigen", "Fremd", "Offen"}));
        QCOMPARE(dialog.UserTable()->RecordCount(), 2);
    }
    // With PrmRestrictToUser set, another user's persons are hidden while persons without a user
    // stay. The user table holds only the current user.
    QVERIFY(app.setParam("PrmRestrictToUser", "1"));
    TFrmVxPersonSuchen dialog;
    dialog.show();
    QCOMPARE(found(dialog), (QStringList{"Eigen", "Offen"}));
    QCOMPARE(dialog.UserTable()->RecordCount(), 1);
    QCOMPARE(dialog.UserTable()->FieldByName("BsUserId").AsInteger(), PersonFormFixture::UserId);
}

void TestFrmVxSuchen::showAllOffFindsNoBankWithoutCode()
{
    QFETCH(QString, dbKind);
    PersonFormFixture app(dbKind);
    // Bank 2 has no code; with showAll false it is not found, so Return on the empty list gives no
    // bank.
    QVERIFY(app.exec({"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                      "(1, '37050198', 'Sparkasse KölnBonn'), (2, NULL, 'Banque de Luxembourg')"}));
    VxModalDriver driver;
    int rows = -1;
    driver.add("TFrmVxBankSuche", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxBankSuche *>(window);
        search(window, "txtBankname", "*Luxembourg");
        rows = dialog->BankTable()->RecordCount();
        QTest::keyClick(dialog->grdUebersicht, Qt::Key_Return);
    });
    const std::optional<VxBankChoice> bank = TFrmVxBankSuche::PickBank(false);
    QVERIFY(driver.done());
    QCOMPARE(rows, 0);
    QVERIFY(!bank);

    driver.add("TFrmVxBankSuche", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxBankSuche *>(window);
        search(window, "txtBankname", "*Luxembourg");
        rows = dialog->BankTable()->RecordCount();
        QTest::keyClick(dialog->grdUebersicht, Qt::Key_Return);
    });
    // With showAll true the same search finds bank 2.
    const std::optional<VxBankChoice> any = TFrmVxBankSuche::PickBank(true);
    QCOMPARE(rows, 1);
    QVERIFY(any);
    QCOMPARE(any->id, 2);

    driver.add("TFrmVxBankSuche", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxBankSuche *>(window);
        // A search by code returns both the id and the code.
        search(window, "txtBLZ", "37050198");
        QTest::keyClick(dialog->grdUebersicht, Qt::Key_Return);
    });
    const std::optional<VxBankChoice> coded = TFrmVxBankSuche::PickBank(false);
    QVERIFY(coded);
    QCOMPARE(coded->id, 1);
    QCOMPARE(coded->blz, QStringLiteral("37050198"));
}

void TestFrmVxSuchen::openedThroughOpenFormIsReadOnly()
{
    // Opened as a child form, the search has no pick buttons, toolbar or printing, and its table
    // refuses insert, edit and delete but allows filtering.
    PersonFormFixture app(VxTestDatabases::SQLite);
    QVERIFY(app.addPerson(1, "Meier", "Anna"));
    auto *caller = new TFrmBase;
    caller->show();
    auto *form =
        qobject_cast<TFrmVxPersonSuchen *>(caller->OpenForm(QStringLiteral("TFrmVxPersonSuchen")));
    QVERIFY(form);
    QVERIFY(form->cmdUebernehmen->isHidden());
    QVERIFY(form->cmdAbbruch->isHidden());
    QVERIFY(form->tlbSuche->isHidden());
    QVERIFY(!form->CanPrint());
    QCOMPARE(form->CurrentSource(), form->srcSuche);
    CDbTable *persons = form->PersonTable();
    // An empty query by example, run right away, loads all persons.
    persons->InitQuery();
    persons->PostQuery();
    QCOMPARE(persons->RecordCount(), 1);
    for (CDbAction action : {cDbInsert, cDbEdit, cDbDelete})
        QVERIFY(!DbActionAllowed(persons, DbActionCode(action)));
    QVERIFY(DbActionAllowed(persons, DbActionCode(cDbFilter)));
    QVERIFY_THROWS_EXCEPTION(VxAbort, persons->Edit());
    // The close box closes a child form for real.
    QPointer<TFrmVxPersonSuchen> guard(form);
    form->close();
    // QTRY_VERIFY because the form is deleted later through the event loop.
    QTRY_VERIFY(!guard);
    delete caller;
}

void TestFrmVxSuchen::titleClickSortsAndCtrlCCancelsTheSearch()
{
    PersonFormFixture app(VxTestDatabases::SQLite);
    QVERIFY(app.addPerson(1, "Meier", "Zora"));
    QVERIFY(app.addPerson(2, "Schulz", "Anna"));
    TFrmVxPersonSuchen dialog;
    dialog.show();
    search(&dialog, "txtName", QString());
    CDbTable *persons = dialog.PersonTable();
    persons->First();
    QCOMPARE(persons->FieldByName("VxPersonName").AsString(), QStringLiteral("Meier"));
    // Section 1 is the first names, so Anna Schulz moves before Zora Meier.
    dialog.grdUebersicht->horizontalHeader()->sectionClicked(1); // Vorname
    persons->First();
    QCOMPARE(persons->FieldByName("VxPersonName").AsString(), QStringLiteral("Schulz"));

    // Ctrl+C leaves a search begun with Ctrl+F and brings the rows of before back.
    QTest::keyClick(&dialog, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(persons->QueryMode());
    QTest::keyClick(dialog.findChild<QLineEdit *>("txtName"), Qt::Key_C, Qt::ControlModifier);
    // Leaving query mode restores both earlier rows.
    QVERIFY(!persons->QueryMode());
    QCOMPARE(persons->RecordCount(), 2);
}

VX_APPLICATION_TEST_MAIN(TestFrmVxSuchen)
#include "tst_tfrmvxsuchen.moc"
