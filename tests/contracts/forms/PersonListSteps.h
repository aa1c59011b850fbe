#pragma once

// Persons created out of German order, and what a person drop-down of a form lists of them.

#include "CDbLookupComboBox.h"

#include <QAbstractItemView>
#include <QStringList>
#include <QTest>

// "Name, Vorname" of persons in the order they are created, none where German order puts it.
inline const QStringList PersonsCreatedOutOfOrder{
    "Zander, Anna",   "Übel, Bernd",   "Özdemir, Clara", "Ärger, Dora",
    "de Vries, Emil", "Brandt, Fritz", "Böhm, Gerd"};

// The statements that create those persons, their keys from `firstId` on.
inline QStringList CreatePersonsOutOfOrder(int firstId)
{
    QStringList sql;
    for (int i = 0; i < PersonsCreatedOutOfOrder.size(); ++i) {
        const QStringList name = PersonsCreatedOutOfOrder[i].split(QStringLiteral(", "));
        sql << QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                              "VALUES (%1, '%2', '%3')")
                   .arg(firstId + i)
                   .arg(name[0], name[1]);
    }
    return sql;
}

// The drop-down lists `expected`, and again once the user opens it (its list is read again).
inline void CheckDropDownLists(CDbLookupComboBox *combo, const QStringList &expected)
{
    QVERIFY(combo);
    const auto listed = [combo] {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    QCOMPARE(listed(), expected);
    QTest::mouseClick(combo, Qt::LeftButton);
    QTRY_VERIFY(combo->view()->isVisible());
    QCOMPARE(listed(), expected);
    combo->hidePopup();
}
