// The data-aware edits: what they show, when they put the record into edit state and write
// their text, what happens to text the field refuses; the lookup combo box with its list and
// its empty-the-field key; which controls may take the focus; how a refused value names its
// field (by the label beside the control, never by the column).
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CEdit.h"
#include "CField.h"
#include "CFieldBinding.h"

#include "VxApplicationTestMain.h"
#include "VxErrorText.h"
#include "VxFormFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Persons in memory: Name (text 20), Geburt (date), Betrag (money), LandId (integer),
// Notiz (memo), optionally the lookup field Land over `countries`; one row Meier, Austria.
CClientDataSet *persons(QObject *parent, CClientDataSet *countries = nullptr)
{
    auto *ds = new CClientDataSet(parent);
    CFieldDefs defs;
    defs.Add(QStringLiteral("Name"), CFieldType::Text, 20);
    defs.Add(QStringLiteral("Geburt"), CFieldType::Date);
    defs.Add(QStringLiteral("Betrag"), CFieldType::Currency);
    defs.Add(QStringLiteral("LandId"), CFieldType::Integer);
    defs.Add(QStringLiteral("Notiz"), CFieldType::Memo);
    // Lookup field Land: its value is the LaName of the row in countries whose LaId equals this
    // row's LandId, so the seeded LandId 2 shows Österreich.
    if (countries) {
        CFieldDef &land = defs.Add(QStringLiteral("Land"), CFieldType::Text, 40);
        land.kind = CFieldKind::Lookup;
        land.keyFields = QStringLiteral("LandId");
        land.lookupKeyFields = QStringLiteral("LaId");
        land.lookupResultField = QStringLiteral("LaName");
        land.lookupDataSet = countries;
    }
    ds->SetFieldDefs(defs);
    ds->CreateDataSet();
    ds->Append();
    ds->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("Meier"));
    ds->FieldByName(QStringLiteral("Geburt")).SetValue(QDate(1970, 5, 17));
    // Set as text with a German decimal comma, so the amount passes through the field's text
    // parsing; Notiz stays unset.
    ds->FieldByName(QStringLiteral("Betrag")).SetText(QStringLiteral("1234,5"));
    ds->FieldByName(QStringLiteral("LandId")).SetValue(2);
    // After the post the set is in Browse state with its single row, which is where every test
    // starts.
    ds->Post();
    return ds;
}

CClientDataSet *countries(QObject *parent)
{
    auto *ds = new CClientDataSet(parent);
    CFieldDefs defs;
    defs.Add(QStringLiteral("LaId"), CFieldType::Integer);
    defs.Add(QStringLiteral("LaName"), CFieldType::Text, 40);
    ds->SetFieldDefs(defs);
    ds->CreateDataSet();
    // Keys 1 to 3 in this order; the lookup tests rely on key 2 being Österreich and key 3, at
    // list index 2, being Schweiz.
    const QList<QPair<int, QString>> rows{{1, QStringLiteral("Deutschland")},
                                          {2, QStringLiteral("Österreich")},
                                          {3, QStringLiteral("Schweiz")}};
    for (const auto &[id, name] : rows) {
        ds->Append();
        ds->FieldByName(QStringLiteral("LaId")).SetValue(id);
        ds->FieldByName(QStringLiteral("LaName")).SetValue(name);
        ds->Post();
    }
    // The cursor is put on row 1; lookupComboShowsAndChoosesKeys checks that choosing a country
    // leaves it there.
    ds->First();
    return ds;
}

} // namespace

class TestDbControls : public QObject
{
    Q_OBJECT

private slots:
    void editShowsAndWritesItsField();
    void refusedTextStaysPendingAndStopsThePost();
    void editsOfClosedOrReadOnlyFieldsCannotBeTyped();
    void labelBesideTheControl_data();
    void labelBesideTheControl();
    void refusedValueNamesTheFieldAsShown();
    void memoWritesWhenLeft();
    void pastedTextComesInAsOneLine_data();
    void pastedTextComesInAsOneLine();
    void lookupComboShowsAndChoosesKeys_data();
    void lookupComboShowsAndChoosesKeys();
    void lookupComboFollowsItsList();
    void lookupComboMeasuresALongListBySample();
    void onlyShownAndEnabledControlsTakeTheFocus_data();
    void onlyShownAndEnabledControlsTakeTheFocus();
};

void TestDbControls::editShowsAndWritesItsField()
{
    QObject owner;
    CClientDataSet *ds = persons(&owner);
    CDataSource source(ds, &owner);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *name = new CDbEdit;
    auto *amount = new CDbEdit;
    auto *other = new CEdit;
    layout->addWidget(name);
    layout->addWidget(amount);
    layout->addWidget(other);
    name->SetDataSource(&source);
    name->SetDataField(QStringLiteral("Name"));
    amount->SetDataSource(&source);
    amount->SetDataField(QStringLiteral("Betrag"));
    window.show();
    window.activateWindow();
    // Key clicks and focus changes only reach the edits once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QCOMPARE(name->text(), QStringLiteral("Meier"));
    // Room for 20 characters of two units each (emojis); the edit holds to 20 characters.
    QCOMPARE(name->maxLength(), 40);
    // The edit shows the field's display text, not the raw stored amount.
    QCOMPARE(amount->text(), ds->FieldByName(QStringLiteral("Betrag")).DisplayText());

    name->setFocus();
    name->end(false);
    // Typing puts the record into edit state at once, but the field keeps Meier until the edit is
    // left.
    QTest::keyClicks(name, QStringLiteral("hof"));
    QCOMPARE(ds->State(), CDataSetState::Edit);
    QCOMPARE(ds->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Meier"));
    other->setFocus(); // leaving the edit writes its text
    QCOMPARE(ds->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Meierhof"));

    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("XYZ"));
    QTest::keyClick(name, Qt::Key_Escape); // drops the pending text
    QCOMPARE(name->text(), QStringLiteral("Meierhof"));
    // The post keeps the text written when the edit was left, not the dropped XYZ.
    ds->Post();
    QCOMPARE(ds->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Meierhof"));

    // Program code that moves or reloads the record refreshes the edit.
    ds->Edit();
    // Setting the field from code shows in the edit at once, and Cancel brings back the stored
    // Meierhof.
    ds->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("Bauer"));
    QCOMPARE(name->text(), QStringLiteral("Bauer"));
    ds->Cancel();
    QCOMPARE(name->text(), QStringLiteral("Meierhof"));
}

void TestDbControls::refusedTextStaysPendingAndStopsThePost()
{
    QObject owner;
    CClientDataSet *ds = persons(&owner);
    CDataSource source(ds, &owner);
    QWidget window;
    auto *birth = new CDbEdit(&window);
    birth->SetDataSource(&source);
    birth->SetDataField(QStringLiteral("Geburt"));
    window.show();
    birth->setFocus();
    birth->selectAll();
    // February has no 31st day, so the text cannot become a date.
    QTest::keyClicks(birth, QStringLiteral("31.02.2024"));
    QVERIFY(birth->Binding()->Modified());

    bool refused = false;
    try {
        // Writes the pending texts of the bound controls into ds and throws VxError when a text is
        // refused.
        CFieldBinding::UpdateRecords(ds);
    } catch (const VxError &) {
        refused = true;
    }
    QVERIFY(refused);
    // After the refusal the typed text stays pending and visible, the field keeps its old date and
    // the record stays in edit state, so the user can correct the text.
    QVERIFY(birth->Binding()->Modified());
    QCOMPARE(birth->text(), QStringLiteral("31.02.2024"));
    QCOMPARE(ds->FieldByName(QStringLiteral("Geburt")).AsDate(), QDate(1970, 5, 17));
    QCOMPARE(ds->State(), CDataSetState::Edit);

    // A valid date is taken over in German notation.
    birth->selectAll();
    // Day.month.year without leading zeros: 1.2.1980 becomes the first of February 1980.
    QTest::keyClicks(birth, QStringLiteral("1.2.1980"));
    CFieldBinding::UpdateRecords(ds);
    QCOMPARE(ds->FieldByName(QStringLiteral("Geburt")).AsDate(), QDate(1980, 2, 1));
    ds->Post();
}

// Each case lays out a window and answers the control whose label is asked for.
using LayOut = std::function<QWidget *(QWidget *window)>;

// Each row builds a layout around one control and names the label expected for it: the mnemonic
// ampersand and a trailing colon are dropped, so &Geburtsdatum: becomes Geburtsdatum.
void TestDbControls::labelBesideTheControl_data()
{
    QTest::addColumn<LayOut>("layOut");
    QTest::addColumn<QString>("label");
    QTest::newRow("row of a form layout") << LayOut([](QWidget *w) -> QWidget * {
        auto *form = new QFormLayout(w);
        auto *edit = new CEdit(w);
        form->addRow(QStringLiteral("&Geburtsdatum:"), edit);
        return edit;
    }) << QStringLiteral("Geburtsdatum");
    // The buddy wins over the label Zielsumme, which sits in the column above.
    QTest::newRow("buddy anywhere") << LayOut([](QWidget *w) -> QWidget * {
        auto *grid = new QGridLayout(w);
        auto *edit = new CEdit(w);
        auto *label = new QLabel(QStringLiteral("Spar&betrag /-intervall:"), w);
        label->setBuddy(edit);
        grid->addWidget(new QLabel(QStringLiteral("Zielsumme:"), w), 0, 0);
        grid->addWidget(label, 1, 0);
        grid->addWidget(edit, 1, 1);
        return edit;
    }) << QStringLiteral("Sparbetrag /-intervall");
    // In row 0 the edit in column 3 gets Tilgung from column 2, not the farther Zins, the % to its
    // right or Laufzeit below it.
    QTest::newRow("nearest label to the left in a grid row") << LayOut([](QWidget *w) -> QWidget * {
        auto *grid = new QGridLayout(w);
        auto *edit = new CEdit(w);
        grid->addWidget(new QLabel(QStringLiteral("Zins:"), w), 0, 0);
        grid->addWidget(new CEdit(w), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Tilgung:"), w), 0, 2);
        grid->addWidget(edit, 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("%"), w), 0, 4);
        grid->addWidget(new QLabel(QStringLiteral("Laufzeit:"), w), 1, 3);
        return edit;
    }) << QStringLiteral("Tilgung");
    // The first control of a row layout gets the label of its form row.
    QTest::newRow("first of a row of controls in a form row")
        << LayOut([](QWidget *w) -> QWidget * {
               auto *form = new QFormLayout(w);
               auto *row = new QHBoxLayout;
               auto *from = new CEdit(w);
               row->addWidget(from);
               row->addWidget(new QLabel(QStringLiteral("bis"), w));
               row->addWidget(new CEdit(w));
               form->addRow(QStringLiteral("Datum von / am:"), row);
               return from;
           })
        << QStringLiteral("Datum von / am");
    // The later control gets the label standing between it and the first one, not the form row's
    // label.
    QTest::newRow("second of a row of controls: the label between")
        << LayOut([](QWidget *w) -> QWidget * {
               auto *form = new QFormLayout(w);
               auto *row = new QHBoxLayout;
               auto *to = new CEdit(w);
               row->addWidget(new CEdit(w));
               row->addWidget(new QLabel(QStringLiteral("bis"), w));
               row->addWidget(to);
               form->addRow(QStringLiteral("Datum von / am:"), row);
               return to;
           })
        << QStringLiteral("bis");
    // The search climbs out of the plain container widget to the form row that holds it.
    QTest::newRow("inside a plain widget of a form row") << LayOut([](QWidget *w) -> QWidget * {
        auto *form = new QFormLayout(w);
        auto *pair = new QWidget(w);
        auto *row = new QHBoxLayout(pair);
        auto *edit = new CEdit(pair);
        row->addWidget(edit);
        form->addRow(QStringLiteral("Kennzeichen:"), pair);
        return edit;
    }) << QStringLiteral("Kennzeichen");
    // A label directly above the control in a column counts.
    QTest::newRow("label right above in a column") << LayOut([](QWidget *w) -> QWidget * {
        auto *column = new QVBoxLayout(w);
        auto *edit = new CEdit(w);
        column->addWidget(new QLabel(QStringLiteral("Bemerkung"), w));
        column->addWidget(edit);
        return edit;
    }) << QStringLiteral("Bemerkung");
    // A check box is named by its own text, mnemonic removed.
    QTest::newRow("check box by its text") << LayOut([](QWidget *w) -> QWidget * {
        auto *column = new QVBoxLayout(w);
        auto *box = new QCheckBox(QStringLiteral("&Umsätze generieren"), w);
        column->addWidget(box);
        return box;
    }) << QStringLiteral("Umsätze generieren");
    // A label that was hidden does not count, so no name is found.
    QTest::newRow("hidden label") << LayOut([](QWidget *w) -> QWidget * {
        auto *form = new QFormLayout(w);
        auto *edit = new CEdit(w);
        form->addRow(QStringLiteral("Alt:"), edit);
        form->labelForField(edit)->hide();
        return edit;
    }) << QString();
    // A label below the control does not count.
    QTest::newRow("no label") << LayOut([](QWidget *w) -> QWidget * {
        auto *column = new QVBoxLayout(w);
        auto *edit = new CEdit(w);
        column->addWidget(edit);
        column->addWidget(new QLabel(QStringLiteral("Hinweis unten"), w));
        return edit;
    }) << QString();
}

void TestDbControls::labelBesideTheControl()
{
    QFETCH(LayOut, layOut);
    QFETCH(QString, label);
    QWidget window;
    // The window is never shown; every expected name holds without it.
    QWidget *control = layOut(&window);
    QCOMPARE(CFieldBinding::LabelBeside(control), label);
}

void TestDbControls::refusedValueNamesTheFieldAsShown()
{
    QObject owner;
    CClientDataSet *ds = persons(&owner);
    CDataSource source(ds, &owner);
    QWidget window;
    auto *form = new QFormLayout(&window);
    auto *birth = new CDbEdit(&window);
    auto *amount = new CDbEdit(&window);
    form->addRow(QStringLiteral("Geburtsdatum:"), birth);
    // Added without a label, so the amount edit spans its row and has nothing beside it.
    form->addWidget(amount);
    birth->SetDataSource(&source);
    birth->SetDataField(QStringLiteral("Geburt"));
    amount->SetDataSource(&source);
    amount->SetDataField(QStringLiteral("Betrag"));
    window.show();
    // Replaces the edit's whole text with the given text, runs UpdateRecords and returns the text
    // of the error it raised.
    const auto typeAndWrite = [ds](CDbEdit *edit, const char *text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
        return VxErrorText([ds] { CFieldBinding::UpdateRecords(ds); });
    };
    // By the label beside the control.
    QCOMPARE(typeAndWrite(birth, "31.02.2027"),
             QStringLiteral("'31.02.2027' ist kein gültiger Datumswert für das Feld "
                            "'Geburtsdatum'."));
    // The date is made valid again first; otherwise the next UpdateRecords would refuse the date
    // once more instead of the amount.
    birth->selectAll();
    QTest::keyClicks(birth, QStringLiteral("1.2.1980"));
    CFieldBinding::UpdateRecords(ds);
    // Without a label: unnamed, never by its column.
    QCOMPARE(typeAndWrite(amount, "abc"), QStringLiteral("'abc' ist kein gültiger Betrag."));
    // By its display label where the captions gave one.
    ds->FieldByName(QStringLiteral("Betrag")).SetDisplayLabel(QStringLiteral("Jahresbetrag"));
    QCOMPARE(typeAndWrite(amount, "abc"),
             QStringLiteral("'abc' ist kein gültiger Betrag für das Feld 'Jahresbetrag'."));
    // Cancel drops the edit state begun by the typing.
    ds->Cancel();
}

void TestDbControls::editsOfClosedOrReadOnlyFieldsCannotBeTyped()
{
    QObject owner;
    CClientDataSet *ds = persons(&owner);
    CDataSource source(ds, &owner);
    CDbEdit name;
    name.SetDataSource(&source);
    name.SetDataField(QStringLiteral("Name"));
    QVERIFY(!name.isReadOnly());

    ds->FieldByName(QStringLiteral("Name")).SetReadOnly(true);
    // The field's read-only flag reaches the edit only after the binding is reset.
    name.Binding()->Reset();
    QVERIFY(name.isReadOnly());
    // Keys sent to the read-only edit do not start editing the record.
    QTest::keyClicks(&name, QStringLiteral("X"));
    QCOMPARE(ds->State(), CDataSetState::Browse);
    ds->FieldByName(QStringLiteral("Name")).SetReadOnly(false);

    // The binding's own read-only flag works apart from the field's.
    name.Binding()->SetReadOnly(true);
    QVERIFY(name.isReadOnly());
    name.Binding()->SetReadOnly(false);

    // With the data set closed the edit is read-only and empty; so it stays when the source has no
    // data set at all.
    ds->Close();
    QVERIFY(name.isReadOnly());
    QCOMPARE(name.text(), QString());
    source.SetDataSet(nullptr);
    QVERIFY(name.isReadOnly());
}

void TestDbControls::pastedTextComesInAsOneLine_data()
{
    QTest::addColumn<QString>("how");
    // The four ways in which outside text can arrive: two paste shortcuts, the context menu and a
    // drop.
    for (const char *how : {"Ctrl+V", "Shift+Insert", "context menu", "drop"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// Text from outside comes into a one-line edit with each line break as one blank, whichever
// way it is pasted; the field gets it as typed.
void TestDbControls::pastedTextComesInAsOneLine()
{
    QFETCH(QString, how);
    QObject owner;
    CClientDataSet *ds = persons(&owner);
    CDataSource source(ds, &owner);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *name = new CDbEdit;
    auto *other = new CEdit;
    layout->addWidget(name);
    layout->addWidget(other);
    name->SetDataSource(&source);
    name->SetDataField(QStringLiteral("Name"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Mixes CRLF, a lone CR and a lone LF; each counts as one break, so the text becomes Am Hang 5
    // B and CRLF does not turn into two blanks.
    const QString text = QStringLiteral("Am\r\nHang\r5\nB");
    name->setFocus();
    name->selectAll();
    // The edit is emptied first, so its text afterwards is the pasted text alone.
    QTest::keyClick(name, Qt::Key_Delete);
    if (how == "Ctrl+V" || how == "Shift+Insert") {
        QGuiApplication::clipboard()->setText(text);
        if (how == "Ctrl+V")
            QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(name, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how == "context menu") {
        QGuiApplication::clipboard()->setText(text);
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                    name->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(name, &menuEvent);
        QMenu *menu = name->findChild<QMenu *>();
        QVERIFY(menu);
        QAction *paste = nullptr; // named by its translated text only
        for (QAction *action : menu->actions())
            if (action->text().section(u'\t', 0, 0) ==
                QCoreApplication::translate("QLineEdit", "&Paste"))
                paste = action;
        QVERIFY(paste);
        paste->trigger();
        menu->close();
    } else {
        QMimeData data;
        data.setText(text);
        // The drag-enter event is sent before the drop, in the order a real drag delivers them.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(name, &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(name, &drop);
    }
    QCOMPARE(name->text(), QStringLiteral("Am Hang 5 B"));
    // The paste starts editing, but the field gets the text only when the edit is left, as with
    // typing.
    QCOMPARE(ds->State(), CDataSetState::Edit);
    other->setFocus();
    QCOMPARE(ds->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Am Hang 5 B"));
}

void TestDbControls::memoWritesWhenLeft()
{
    QObject owner;
    CClientDataSet *ds = persons(&owner);
    CDataSource source(ds, &owner);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *memo = new CDbMemo;
    auto *other = new CEdit;
    layout->addWidget(memo);
    layout->addWidget(other);
    memo->SetDataSource(&source);
    memo->SetDataField(QStringLiteral("Notiz"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("Zeile 1"));
    // In the memo Return is a line break and does not leave the control.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("Zeile 2"));
    QCOMPARE(ds->State(), CDataSetState::Edit);
    other->setFocus();
    QCOMPARE(ds->FieldByName(QStringLiteral("Notiz")).AsString(),
             QStringLiteral("Zeile 1\nZeile 2"));
    // Notiz was never set in the seeded row, so Cancel empties the memo again.
    ds->Cancel();
    QCOMPARE(memo->toPlainText(), QString());
}

void TestDbControls::lookupComboShowsAndChoosesKeys_data()
{
    // False binds LandId with a list source, key field and list field; true binds the lookup field
    // Land, whose definition supplies the list.
    QTest::addColumn<bool>("lookupField"); // bound to the lookup field instead of a list source
    QTest::newRow("list source, key and list field") << false;
    QTest::newRow("lookup field of the data set") << true;
}

void TestDbControls::lookupComboShowsAndChoosesKeys()
{
    QFETCH(bool, lookupField);
    QObject owner;
    CClientDataSet *list = countries(&owner);
    CClientDataSet *ds = persons(&owner, lookupField ? list : nullptr);
    CDataSource source(ds, &owner);
    CDataSource listSource(list, &owner);
    CDbLookupComboBox combo;
    combo.SetNullValueKey(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    combo.SetDataSource(&source);
    if (lookupField) {
        combo.SetDataField(QStringLiteral("Land"));
    } else {
        combo.SetDataField(QStringLiteral("LandId"));
        combo.SetListSource(&listSource);
        combo.SetKeyField(QStringLiteral("LaId"));
        combo.SetListField(QStringLiteral("LaName"));
    }
    // Both ways yield the three countries, and the seeded key 2 shows Österreich.
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.currentText(), QStringLiteral("Österreich"));

    // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction, so
    // the signal is emitted by hand; index 2 is Schweiz, key 3.
    combo.setCurrentIndex(2);
    emit combo.activated(2);
    QCOMPARE(ds->State(), CDataSetState::Edit);
    QCOMPARE(ds->FieldByName(QStringLiteral("LandId")).AsInteger(), 3);
    QCOMPARE(list->RecNo(), 1); // the list's cursor stays where it was
    ds->Post();
    QCOMPARE(combo.currentText(), QStringLiteral("Schweiz"));

    // The empty-the-field key set above clears LandId, starts editing and leaves the box with no
    // current row.
    QTest::keyClick(&combo, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(ds->State(), CDataSetState::Edit);
    QVERIFY(ds->FieldByName(QStringLiteral("LandId")).IsNull());
    QCOMPARE(combo.currentIndex(), -1);
    // Cancel restores the posted key 3.
    ds->Cancel();
    QCOMPARE(combo.currentText(), QStringLiteral("Schweiz"));
}

// The shown row is found by key also after the list's rows were changed, added and doubled.
void TestDbControls::lookupComboFollowsItsList()
{
    QObject owner;
    CClientDataSet *list = countries(&owner);
    CClientDataSet *ds = persons(&owner);
    CDataSource source(ds, &owner);
    CDataSource listSource(list, &owner);
    CDbLookupComboBox combo;
    combo.SetDataSource(&source);
    combo.SetDataField(QStringLiteral("LandId"));
    combo.SetListSource(&listSource);
    combo.SetKeyField(QStringLiteral("LaId"));
    combo.SetListField(QStringLiteral("LaName"));
    QCOMPARE(combo.currentText(), QStringLiteral("Österreich"));
    // Posts the given key and returns the shown text, or an empty string when no list row has that
    // key.
    const auto show = [&](int key) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("LandId")).SetValue(key);
        ds->Post();
        return combo.currentIndex() < 0 ? QString() : combo.currentText();
    };

    // Key 3 becomes 4 on the Schweiz row; then Italien with key 5 and a second row with key 2 are
    // appended.
    QVERIFY(list->Locate(QStringLiteral("LaId"), 3));
    list->Edit();
    list->FieldByName(QStringLiteral("LaId")).SetValue(4);
    list->Post();
    for (const auto &[id, name] :
         {std::pair{5, QStringLiteral("Italien")}, std::pair{2, QStringLiteral("Doppelt")}}) {
        list->Append();
        list->FieldByName(QStringLiteral("LaId")).SetValue(id);
        list->FieldByName(QStringLiteral("LaName")).SetValue(name);
        list->Post();
    }
    QCOMPARE(show(5), QStringLiteral("Italien"));
    // No row has key 3 any longer, so nothing is shown.
    QCOMPARE(show(3), QString());
    QCOMPARE(show(4), QStringLiteral("Schweiz"));
    QCOMPARE(show(2), QStringLiteral("Österreich")); // the first row of a doubled key
    QCOMPARE(show(1), QStringLiteral("Deutschland"));
}

// A box over a list of thousands of persons is sized without working out every row's name; the
// name it shows still fits. A short list is sized as any QComboBox with its texts.
void TestDbControls::lookupComboMeasuresALongListBySample()
{
    QObject owner;
    auto *list = new CClientDataSet(&owner);
    CFieldDefs defs;
    defs.Add(QStringLiteral("LaId"), CFieldType::Integer);
    defs.Add(QStringLiteral("Kurz"), CFieldType::Text, 80);
    // LaName is calculated from Kurz in OnCalcFields, which counts each call; the count shows how
    // many names were worked out.
    CFieldDef &shown = defs.Add(QStringLiteral("LaName"), CFieldType::Text, 80);
    shown.kind = CFieldKind::Calculated;
    list->SetFieldDefs(defs);
    int namesWorkedOut = 0;
    list->Events().OnCalcFields = [&namesWorkedOut](CClientDataSet &d) {
        ++namesWorkedOut;
        d.FieldByName(QStringLiteral("LaName"))
            .SetValue(d.FieldByName(QStringLiteral("Kurz")).AsString());
    };
    list->CreateDataSet();
    // Three times the number of rows the box measures, so most rows are never measured.
    const int rows = 3 * CDbLookupComboBox::MeasuredRows;
    const int longRow = 2345; // not among the rows measured for the width
    const QString longName = QStringLiteral("Freifrau Adelheid von und zu Hohenlohe-Waldenburg");
    for (int row = 0; row < rows; ++row)
        list->AppendRawRow(
            {row + 1, row == longRow ? longName : QStringLiteral("Person %1").arg(row)});
    CClientDataSet *ds = persons(&owner);
    ds->Edit();
    // The person points at the long name, so the box must show it although it lies outside the
    // measured rows.
    ds->FieldByName(QStringLiteral("LandId")).SetValue(longRow + 1);
    ds->Post();
    CDataSource source(ds, &owner);
    CDataSource listSource(list, &owner);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *combo = new CDbLookupComboBox;
    layout->addWidget(combo);
    layout->addStretch();
    combo->SetDataSource(&source);
    combo->SetDataField(QStringLiteral("LandId"));
    combo->SetListSource(&listSource);
    combo->SetKeyField(QStringLiteral("LaId"));
    combo->SetListField(QStringLiteral("LaName"));
    QCOMPARE(combo->count(), rows);
    QCOMPARE(combo->currentText(), longName);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // At most the measured rows plus the one shown row may be worked out before the window is on
    // screen.
    QVERIFY2(namesWorkedOut <= CDbLookupComboBox::MeasuredRows + 1,
             qPrintable(QString::number(namesWorkedOut)));
    const int textWidth = combo->fontMetrics().boundingRect(longName).width();
    // The box is still wider than the long name it shows, though that row was not among those
    // measured.
    QVERIFY(combo->width() > textWidth);
    QCOMPARE(combo->minimumSizeHint(), combo->sizeHint());

    // The list shrinks to a few rows: measured whole again, as a plain box of its texts.
    list->EmptyDataSet();
    QStringList texts;
    for (int row = 0; row < 3; ++row) {
        texts << QStringLiteral("Land %1").arg(row);
        list->AppendRawRow({row + 1, texts.last()});
    }
    QComboBox plain;
    plain.addItems(texts);
    QCOMPARE(combo->count(), 3);
    // After EmptyDataSet and three new rows, the size hint equals that of a plain QComboBox
    // holding the same three texts.
    QCOMPARE(combo->sizeHint(), plain.sizeHint());
}

void TestDbControls::onlyShownAndEnabledControlsTakeTheFocus_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("canFocus");
    QTest::newRow("shown and enabled on a window") << "normal" << true;
    // alone means an edit with no window around it.
    QTest::newRow("without a window around it") << "alone" << false;
    QTest::newRow("inside a hidden panel") << "hiddenParent" << false;
    QTest::newRow("inside a disabled panel") << "disabledParent" << false;
}

void TestDbControls::onlyShownAndEnabledControlsTakeTheFocus()
{
    QFETCH(QString, situation);
    QFETCH(bool, canFocus);
    QWidget window;
    auto *panel = new QWidget(&window);
    auto *layout = new QVBoxLayout(panel);
    auto *edit = new CEdit;
    auto *dbEdit = new CDbEdit;
    auto *memo = new CDbMemo;
    layout->addWidget(edit);
    layout->addWidget(dbEdit);
    layout->addWidget(memo);
    window.resize(300, 300);
    panel->resize(300, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    std::unique_ptr<CEdit> alone;
    // The panel is hidden or disabled only after the window is active, so the window itself stays
    // shown.
    if (situation == QLatin1String("hiddenParent"))
        panel->hide();
    else if (situation == QLatin1String("disabledParent"))
        panel->setEnabled(false);
    // A top-level edit that was never shown has no window to take the focus in.
    if (situation == QLatin1String("alone")) {
        alone = std::make_unique<CEdit>();
        QCOMPARE(alone->CanFocus(), canFocus);
        return;
    }
    QCOMPARE(edit->CanFocus(), canFocus);
    QCOMPARE(dbEdit->CanFocus(), canFocus);
    QCOMPARE(memo->CanFocus(), canFocus);
    // Where focus is allowed, a real click hands it over; QTRY_VERIFY waits for the focus change
    // to arrive.
    if (canFocus) {
        QTest::mouseClick(dbEdit, Qt::LeftButton);
        QTRY_VERIFY(dbEdit->hasFocus());
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_VERIFY(edit->hasFocus());
    }
}

VX_APPLICATION_TEST_MAIN(TestDbControls)
#include "tst_cdbcontrols.moc"
