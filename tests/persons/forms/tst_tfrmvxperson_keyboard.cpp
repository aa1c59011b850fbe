#include "CDbEdit.h"
#include "CDbGrid.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxModalDriver.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersKto.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// A person entered by keyboard alone, in the main window as the adviser works: the main
// window's "Person" item opens the form, the data tool bar's keys insert and save, Ctrl+Tab
// changes the tab, F4 opens the pickers, Return accepts in them.
class TestFrmVxPersonKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void enterAPersonByKeyboard_data() { VxTestDatabases::addRows(); }
    void enterAPersonByKeyboard();
};

namespace {

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // After a dialog the main window takes the focus back when it is active again.
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target, k, modifiers);
}

void type(const QString &text)
{
    // After a dialog the main window takes the focus back when it is active again.
    QTRY_VERIFY2(QApplication::focusWidget(), "no focus");
    QWidget *target = QApplication::focusWidget();
    QTest::keyClicks(target, text);
}

// Ctrl+F, the text, Ctrl+E, Return on the result: a search dialog answered by keys.
void pick(QWidget *window, const QString &text)
{
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_Tab); // from the first search field (the adviser list or the code) on
    if (window->inherits("TFrmVxBankSuche"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    type(text);
    key(Qt::Key_E, Qt::ControlModifier);
    key(Qt::Key_Return);
}

void tabTo(TFrmVxPerson *form, const QString &caption)
{
    for (int i = 0; i < 8 && form->pgcPersonDetails->tabText(
                                 form->pgcPersonDetails->currentIndex()) != caption;
         ++i)
        key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form->pgcPersonDetails->tabText(form->pgcPersonDetails->currentIndex()), caption);
}

} // namespace

void TestFrmVxPersonKeyboard::enterAPersonByKeyboard()
{
    QFETCH(QString, dbKind);
    PersonFormFixture app(dbKind);
    QVERIFY(app.exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                      "(1, 'Schulz', 'Bernd')",
                      "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                      "(5, '37050198', 'Sparkasse KoelnBonn')",
                      "INSERT INTO VxOrdMerkmale (VxOrdMrkmlId, VxOrdMrkmlBez) VALUES "
                      "(1, 'A-Kunde')"}));
    auto *main = new TFrmVxMain;
    main->SetCloseConfirmation(false);
    main->FormCreate();
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    main->actMenuItemsExecute(main->findChild<QAction *>(QStringLiteral("mnuPerson")));
    auto *form = qobject_cast<TFrmVxPerson *>(main->ActiveChild());
    QVERIFY(form);
    // Opened from the menu, the form lists the persons.
    QTRY_COMPARE(form->PersonTable()->RecordCount(), 1);

    // New person: Ctrl+N of the data tool bar; name and street in the header.
    form->txtName->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Insert);
    form->txtName->setFocus();
    type("Neumann");
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->txtGeburtsname);
    key(Qt::Key_Tab);
    type("Nina");
    form->txtStrasse->setFocus();
    type("Ring 2");
    key(Qt::Key_Tab);

    // An account with a picked bank.
    tabTo(form, "Girokonten");
    QCOMPARE(QApplication::focusWidget(), form->grdPersKto);
    key(Qt::Key_Right); // the bank column
    VxModalDriver driver;
    driver.add("TFrmVxBankSuche", [](QWidget *window) { pick(window, "37050198"); });
    key(Qt::Key_F4);
    QVERIFY(driver.done());
    QCOMPARE(form->Accounts()->FieldByName("BankBez").AsString(),
             QStringLiteral("Sparkasse KoelnBonn"));
    key(Qt::Key_Right);
    key(Qt::Key_F2);
    type("4711");
    key(Qt::Key_Return);

    // A relation with a picked person.
    tabTo(form, "Verknüpfungen");
    key(Qt::Key_Right); // "Verknüpfte Person"
    driver.add("TFrmVxPersonSuchen", [](QWidget *window) { pick(window, "Schulz"); });
    key(Qt::Key_F4);
    QVERIFY(driver.done());
    QCOMPARE(form->Relations()->FieldByName("VxPersBezPersId2").AsInteger(), 1);

    // A characteristic.
    tabTo(form, "Ordnungsmerkmale");
    QCOMPARE(QApplication::focusWidget(), form->grdOrdMrkml);
    key(Qt::Key_Return);
    QCOMPARE(form->Characteristics()->RecordCount(), 1);

    // Saved with Ctrl+S.
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(form->PersonTable()->State(), CDataSetState::Browse);
    const int id = form->PersonTable()->GetId();
    QCOMPARE(form->Relations()->FieldByName("Pers2Bez").AsString(),
             QStringLiteral("Schulz, Bernd"));
    QCOMPARE(
        app.value("SELECT VxPersonVorname FROM VxPerson WHERE VxPersonId = ?", {id}).toString(),
        QStringLiteral("Nina"));
    QCOMPARE(app.value("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrPersId = ? AND "
                       "VxPersAdrStd = 1",
                       {id})
                 .toString(),
             QStringLiteral("Ring 2"));
    QCOMPARE(
        app.value("SELECT VxPersKtoBLZ FROM VxPersKto WHERE VxPersKtoPersId = ?", {id}).toInt(), 5);
    QCOMPARE(
        app.value("SELECT VxPersKtoNr FROM VxPersKto WHERE VxPersKtoPersId = ?", {id}).toString(),
        QStringLiteral("4711"));
    QCOMPARE(app.value("SELECT VxPersBezPersId2 FROM VxPersBez WHERE VxPersBezPersId1 = ?", {id})
                 .toInt(),
             1);
    QCOMPARE(app.value("SELECT VxPersOrdMrkmlOMId FROM VxPersOrdMrkml WHERE "
                       "VxPersOrdMrkmlPersId = ?",
                       {id})
                 .toInt(),
             1);
    delete main;
}

QTEST_MAIN(TestFrmVxPersonKeyboard)
#include "tst_tfrmvxperson_keyboard.moc"
