// The data tool button: enabled exactly when the data set answers that its action is possible,
// delete and archive confirmed first (with the record description), a bound menu item that
// mirrors it, a shortcut per action, and pending input written before the action runs.
#include "CDbEdit.h"
#include "CDbToolButton.h"
#include "CField.h"

#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"

#include <QAction>
#include <QTest>

#include <memory>

namespace {

// Persons in memory: Name (text 20), Geburt (date); rows Meier, Schulz.
CClientDataSet *persons(QObject *parent, bool open = true)
{
    auto *ds = new CClientDataSet(parent);
    CFieldDefs defs;
    defs.Add(QStringLiteral("Name"), CFieldType::Text, 20);
    defs.Add(QStringLiteral("Geburt"), CFieldType::Date);
    ds->SetFieldDefs(defs);
    // With open set to false the set gets its field definitions but is never created, so it starts
    // closed; enabledStateFollowsTheDataSet uses this to check every button in the closed state
    // before opening it itself.
    if (!open)
        return ds;
    ds->CreateDataSet();
    for (const char *name : {"Meier", "Schulz"}) {
        ds->Append();
        ds->FieldByName(QStringLiteral("Name")).SetValue(QString::fromLatin1(name));
        ds->Post();
    }
    // The cursor goes back to the first row, Meier, so a single Next in a test is expected to land
    // on record 2.
    ds->First();
    return ds;
}

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TestDbToolButton : public QObject
{
    Q_OBJECT

private slots:
    void enabledStateFollowsTheDataSet();
    void deleteAndArchiveAreConfirmed_data();
    void deleteAndArchiveAreConfirmed();
    void menuItemMirrorsTheButton();
    void everyActionHasItsOwnShortcut();
    void pendingInputIsWrittenBeforeTheAction();
};

void TestDbToolButton::enabledStateFollowsTheDataSet()
{
    QObject owner;
    CClientDataSet *ds = persons(&owner, false);
    // The responder is created on ds; as the silent source at the end of this test shows, the
    // buttons only become enabled through such an answer.
    new VxDbActionResponder(ds);
    CDataSource source(ds, &owner);
    QWidget bar;
    CDbToolButton insert(cDbInsert, &source, &bar);
    CDbToolButton edit(cDbEdit, &source, &bar);
    CDbToolButton remove(cDbDelete, &source, &bar);
    CDbToolButton post(cDbPost, &source, &bar);
    CDbToolButton cancel(cDbCancel, &source, &bar);
    // The order of the list is insert, edit, delete, post, cancel, and each QCOMPARE below reads
    // against it.
    auto states = [&] {
        return QList<bool>{insert.isEnabled(), edit.isEnabled(), remove.isEnabled(),
                           post.isEnabled(), cancel.isEnabled()};
    };
    QCOMPARE(states(), (QList<bool>{false, false, false, false, false})); // closed

    ds->CreateDataSet(); // open and empty: nothing to edit or delete
    QCOMPARE(states(), (QList<bool>{true, false, false, false, false}));
    ds->Append();
    // Append puts the set into inserting, so only post and cancel are offered and insert itself is
    // off.
    QCOMPARE(states(), (QList<bool>{false, false, false, true, true}));
    ds->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("Meier"));
    ds->Post();
    // After the post the set browses one row: insert, edit and delete are on again, while post and
    // cancel are off.
    QCOMPARE(states(), (QList<bool>{true, true, true, false, false}));
    ds->Close();
    QCOMPARE(states(), (QList<bool>{false, false, false, false, false}));

    // A data set that does not answer the message offers nothing.
    CDataSource silent(persons(&owner), &owner);
    // persons(&owner) gets no responder, so even an open set with two rows leaves insert disabled;
    // rebinding with SetDataSource re-evaluates the state at once.
    insert.SetDataSource(&silent);
    QVERIFY(!insert.isEnabled());
}

void TestDbToolButton::deleteAndArchiveAreConfirmed_data()
{
    // The question is the description and " - " ahead of the fixed text, or the text alone when
    // the description is empty; executed lists what the responder recorded, with delete expected
    // as 4, archive as 11 and a declined question as nothing.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QList<int>>("executed");
    QTest::newRow("declined delete sends nothing")
        << int(cDbDelete) << "" << int(QMessageBox::No) << "Datensatz löschen?" << QList<int>{};
    QTest::newRow("delete without description has no prefix")
        << int(cDbDelete) << "" << int(QMessageBox::Yes) << "Datensatz löschen?" << QList<int>{4};
    QTest::newRow("delete with description") << int(cDbDelete) << "Person" << int(QMessageBox::Yes)
                                             << "Person - Datensatz löschen?" << QList<int>{4};
    QTest::newRow("archive with description")
        << int(cDbArchivate) << "Person" << int(QMessageBox::Yes)
        << "Person - Datensatz archivieren?" << QList<int>{11};
    QTest::newRow("declined archive sends nothing")
        << int(cDbArchivate) << "" << int(QMessageBox::No) << "Datensatz archivieren?"
        << QList<int>{};
}

void TestDbToolButton::deleteAndArchiveAreConfirmed()
{
    QFETCH(int, action);
    QFETCH(QString, description);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QList<int>, executed);
    QObject owner;
    CClientDataSet *ds = persons(&owner);
    // The second argument gives the record description that ends up in front of the question.
    auto *responder = new VxDbActionResponder(ds, description);
    CDataSource source(ds, &owner);
    CDbToolButton button(CDbAction(action), &source);

    // The box answers itself with the row's button and records its text and buttons for the checks
    // below.
    VxMessageBoxAnswer box{QMessageBox::StandardButton(answer)};
    button.Execute();
    QCOMPARE(box.text(), question);
    // Exactly two buttons: one to carry the action out and one to decline it.
    QCOMPARE(box.buttons().size(), 2);
    QCOMPARE(responder->executed, executed);
    // Whether declined or carried out, the button is not left pressed afterwards.
    QVERIFY(!button.Pressed());
}

void TestDbToolButton::menuItemMirrorsTheButton()
{
    QObject owner;
    CClientDataSet *ds = persons(&owner);
    auto *responder = new VxDbActionResponder(ds);
    CDataSource source(ds, &owner);
    CDbToolButton insert(cDbInsert, &source);
    QAction item(QStringLiteral("Neu"));
    // The item starts disabled, so the check after SetMenuItem proves that binding copies the
    // button's enabled state onto the item.
    item.setEnabled(false);
    insert.SetMenuItem(&item);
    QVERIFY(item.isEnabled());
    QCOMPARE(item.shortcut(), QKeySequence(QKeySequence::New));
    QVERIFY(insert.shortcut().isEmpty()); // one shortcut per action: the item has it

    item.trigger();
    // Triggering the item runs insert, recorded as 3, and the set goes into inserting.
    QCOMPARE(responder->executed, QList<int>{3});
    QCOMPARE(ds->State(), CDataSetState::Insert);
    QVERIFY(insert.Pressed()); // insert stays pressed while inserting
    QVERIFY(!insert.isEnabled());
    QVERIFY(!item.isEnabled());
    // Cancelling ends inserting, which releases the button and enables the item again.
    ds->Cancel();
    QVERIFY(!insert.Pressed());
    QVERIFY(item.isEnabled());

    insert.click(); // the button's own click runs the action once, through the item
    // Exactly one more 3: a click that went both through the item and on its own would record two.
    QCOMPARE(responder->executed, (QList<int>{3, 3}));
    ds->Cancel();
}

void TestDbToolButton::everyActionHasItsOwnShortcut()
{
    QSet<QKeySequence> keys;
    // All actions from cDbPrior to cDbRestore are walked; cDbNone lies inside that range and is
    // the only one without a key.
    for (int a = cDbPrior; a <= cDbRestore; ++a) {
        const QKeySequence key = DbActionShortcut(CDbAction(a));
        if (a == cDbNone) {
            QVERIFY(key.isEmpty());
            continue;
        }
        QVERIFY2(!key.isEmpty(), qPrintable(QString::number(a)));
        keys.insert(key);
    }
    // Duplicate keys would collapse in the set, so a size of 11 means each action with a key has a
    // different one.
    QCOMPARE(keys.size(), 11);

    QObject owner;
    CClientDataSet *ds = persons(&owner);
    auto *responder = new VxDbActionResponder(ds);
    CDataSource source(ds, &owner);
    QWidget window;
    // The window owns the button and no pointer is kept: the shortcut has to work through the
    // window alone.
    new CDbToolButton(cDbNext, &source, &window);
    window.show();
    window.activateWindow();
    // Shortcuts only reach widgets of the active window, so the test waits for activation before
    // sending keys.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(&window, DbActionShortcut(cDbNext));
    // Next is recorded as 2, and the move takes the cursor from record 1 to 2.
    QTRY_COMPARE(responder->executed, QList<int>{2}); // a shortcut clicks after a short flash
    QCOMPARE(ds->RecNo(), 2);
}

// Typed text reaches the field before the post; a text the field refuses stops the post and
// stays in the edit.
void TestDbToolButton::pendingInputIsWrittenBeforeTheAction()
{
    QObject owner;
    CClientDataSet *ds = persons(&owner);
    new VxDbActionResponder(ds);
    CDataSource source(ds, &owner);
    QWidget window;
    auto *name = new CDbEdit(&window);
    name->SetDataSource(&source);
    name->SetDataField(QStringLiteral("Name"));
    auto *birth = new CDbEdit(&window);
    birth->SetDataSource(&source);
    birth->SetDataField(QStringLiteral("Geburt"));
    auto *post = new CDbToolButton(cDbPost, &source, &window);
    window.show();

    name->setFocus();
    name->selectAll();
    // selectAll makes the typed text replace Meier rather than add to it.
    QTest::keyClicks(name, QStringLiteral("Maier"));
    QVERIFY(post->isEnabled());
    post->click(); // the edit keeps the focus: a tool button does not take it
    QCOMPARE(ds->State(), CDataSetState::Browse);
    QCOMPARE(ds->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Maier"));

    birth->setFocus();
    // 31 February is no date, so the Geburt field refuses the text when it is written.
    QTest::keyClicks(birth, QStringLiteral("31.02.2024"));
    {
        // The scope closes the error box with Ok and ends before the checks, so they run with the
        // box gone.
        VxMessageBoxAnswer error(QMessageBox::Ok);
        post->click();
        QVERIFY(error.shown());
        QCOMPARE(error.icon(), QMessageBox::Critical);
    }
    // The refused text stops the post: the set stays in editing, the edit keeps the text and the
    // field stays null.
    QCOMPARE(ds->State(), CDataSetState::Edit);
    QCOMPARE(birth->text(), QStringLiteral("31.02.2024"));
    QVERIFY(ds->FieldByName(QStringLiteral("Geburt")).IsNull());
    ds->Cancel();
    // The row never had a birth date, so cancelling empties the edit.
    QCOMPARE(birth->text(), QString());
}

VX_APPLICATION_TEST_MAIN(TestDbToolButton)
#include "tst_cdbtoolbutton.moc"
