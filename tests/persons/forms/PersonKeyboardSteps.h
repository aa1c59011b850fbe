#pragma once

// The adviser's keys in the person form, opened from the main window's "Person" item: what the
// tests of entering and saving a person by keyboard share. A test file takes them with
// `using namespace PersonKeyboard;`: other test files of the folder have helpers of their own
// under the same names.

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

namespace PersonKeyboard {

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
    // Key by key to the focus: the first key typed into a grid opens the cell's editor.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        else // a letter of a German keyboard's own key ("ü")
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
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

// Ctrl+N in the header and the new person's name.
void newPerson(TFrmVxPerson *form, const QString &name)
{
    form->txtName->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    // The new record starts in its first field, the kind of person: the name is clicked into.
    QTest::mouseClick(form->txtName, Qt::LeftButton);
    type(name);
}

// F2 on a grid cell with a list, the first entry beginning with the text, Return.
void chooseInCell(const QString &text)
{
    key(Qt::Key_F2);
    auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY2(list, QApplication::focusWidget()->metaObject()->className());
    QTest::keyClicks(list, text);
    QVERIFY2(list->currentText().startsWith(text), qPrintable(list->currentText()));
    key(Qt::Key_Return);
    // The item view takes the choice and closes the list on its next turn.
    QTRY_VERIFY(QApplication::focusWidget() != list);
}

// Selects the text of a header field and types over it.
void retype(QWidget *edit, const QString &text)
{
    edit->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    type(text);
}

} // namespace PersonKeyboard
