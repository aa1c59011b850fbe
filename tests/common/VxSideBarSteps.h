#pragma once

// A user choosing an entry of a side bar (the evaluations of "Auswertungen", the kinds of the
// asset container) with a mouse click on its caption.

#include "CSideBar.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>

// Clicks the item of the side bar whose caption is the text, as the user does.
inline void VxClickSideBarCaption(CSideBar *bar, const QString &caption)
{
    QListWidget *list = bar->List();
    // A long caption may show on two lines.
    QList<QListWidgetItem *> rows;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->text().replace(u'\n', u' ') == caption)
            rows << list->item(r);
    QCOMPARE(rows.size(), 1);
    list->scrollToItem(rows.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(rows.first()).center());
    QCoreApplication::processEvents();
}
