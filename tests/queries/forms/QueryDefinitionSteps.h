#pragma once

// The steps a user takes in the definition form "Abfrage definieren", shared by its tests:
// typing into a grid's cell, answering the chooser "Wert auswählen", picking a cell's value by
// Ctrl+Return and adding an item of the group "Datenbankfeld" by "Neu" and Ctrl+Return; and
// the entry of a result's contact history, named and taken over.

#include "CDbGrid.h"
#include "VxDetailRowSteps.h"
#include "VxModalDriver.h"
#include "queries/forms/TFrmVxAbfrageDef.h"
#include "queries/forms/TFrmVxAbfrageDefAuswahl.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Types the text key by key into the widget; QTest::keyClicks knows ASCII keys only.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

// Opens the combo box's list and clicks the entry with the text.
inline void pickInCombo(QComboBox *combo, const QString &text)
{
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    const QModelIndexList found = list->model()->match(
        list->model()->index(0, combo->modelColumn()), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(found.first()).center());
    QCOMPARE(combo->currentText(), text);
}

// What the next chooser offers (its Desc column in its order); it then takes the row with the
// text `pick`, or is closed without choosing when `pick` is empty.
inline void answerChooser(VxModalDriver &driver, QStringList &offered, const QString &pick,
                          QPoint *position = nullptr)
{
    driver.add("TFrmVxAbfrageDefAuswahl", [&offered, pick, position](QWidget *window) {
        auto *chooser = static_cast<TFrmVxAbfrageDefAuswahl *>(window);
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Wert auswählen"));
        if (position)
            *position = chooser->pos();
        CClientDataSet *choices = chooser->srcPrmAuswahl->DataSet();
        for (choices->First(); !choices->Eof(); choices->Next())
            offered << choices->FieldByName(TFrmVxAbfrageDefAuswahl::DescColumn).AsString();
        if (pick.isEmpty()) {
            chooser->close();
            return;
        }
        QVERIFY(choices->Locate(TFrmVxAbfrageDefAuswahl::DescColumn, pick));
        chooser->SetModalResult(TFrmVxParamAuswahl::Accepted);
    });
}

// Clicks the cell and types the text key by key (the first key opens the cell's editor), then
// Return.
inline void typeInto(CDbGrid *grid, int row, int column, const QString &text)
{
    VxClickGridCell(grid, row, column);
    // Each key to the focus: the first one opens the cell's editor.
    for (const QChar c : text)
        typeText(QApplication::focusWidget(), QString(c));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The view hands the text over with the next events.
    QCoreApplication::processEvents();
}

// Picks the cell's value in the chooser that Ctrl+Return on the cell of the grid's current row
// opens, and gives the input back to the form's window.
inline void pickInCell(CDbGrid *grid, int column, const QString &choice)
{
    VxModalDriver driver;
    QStringList offered;
    answerChooser(driver, offered, choice);
    VxClickGridCell(grid, grid->currentIndex().row(), column);
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY2(driver.done(), qPrintable(offered.join(u',')));
    // The window the chooser gives the input back to, once the chooser is gone.
    QCoreApplication::processEvents();
    grid->window()->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), grid->window());
}

// "Neu" in the item grid, the group "Datenbankfeld" and the column picked by Ctrl+Return in
// "Art" and "Wert / Feldname"; with an empty column the field chooser is closed unanswered.
inline void addColumnItem(TFrmVxAbfrageDef *form, const QString &column)
{
    CDbGrid *items = form->grdAttrDefs;
    items->setFocus();
    QTest::keyClick(items, Qt::Key_N, Qt::ControlModifier);
    pickInCell(items, TFrmVxAbfrageDef::ColDefGroup, QStringLiteral("Datenbankfeld"));
    pickInCell(items, TFrmVxAbfrageDef::ColDefValue, column);
}

// The dialog of "Kontakthistorie": the subject typed into "Betreff", then "Übernehmen".
inline void answerContactHistory(VxModalDriver &driver, const QString &subject)
{
    driver.add("TFrmVxAbfrageErgebnisNotizen", [subject](QWidget *window) {
        auto *edit = window->findChild<QLineEdit *>(QStringLiteral("edtBetreff"));
        QVERIFY(edit);
        edit->setFocus();
        QTest::keyClicks(edit, subject);
        QTest::mouseClick(static_cast<TFrmModalDialog *>(window)->cmdUebernehmen, Qt::LeftButton);
    });
}
