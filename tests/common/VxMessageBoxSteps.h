#pragma once

// Steps of the modal driver for message boxes.

#include "VxModalDriver.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>
#include <QTest>

#include <functional>

// Queues a step that notes the text of the next message box and presses its button.
inline void VxAnswerMessageBox(VxModalDriver &driver, QStringList &messages,
                               QMessageBox::StandardButton button)
{
    driver.add("QMessageBox", [&messages, button](QWidget *box) {
        auto *message = qobject_cast<QMessageBox *>(box);
        messages << message->text();
        message->button(button)->click();
    });
}

// What the user does (a click, the program's closing), with the message boxes it brings up
// answered in order through the modal driver; their texts, and a note at the end where not every
// answer was given.
inline QStringList VxAnswering(const std::function<void()> &action,
                               const QList<QMessageBox::StandardButton> &answers)
{
    QStringList told;
    VxModalDriver driver;
    for (const QMessageBox::StandardButton answer : answers)
        VxAnswerMessageBox(driver, told, answer);
    action();
    if (!QTest::qWaitFor([&driver] { return driver.done(); }, 20000))
        told << QStringLiteral("(not every message box came up)");
    return told;
}

// The command clicked, its message boxes answered the same way.
inline QStringList VxClicking(QAbstractButton *command,
                              const QList<QMessageBox::StandardButton> &answers)
{
    return VxAnswering([command] { QTest::mouseClick(command, Qt::LeftButton); }, answers);
}

// "Abbruch" of a record whose save went without an answer while the server is away, "Nein" to
// saving: the discard could not read the data again and says so, once the record is discarded.
inline void VxDiscardedUnread(QAbstractButton *cancel)
{
    const QStringList told = VxClicking(cancel, {QMessageBox::No, QMessageBox::Ok});
    QVERIFY2(told.size() == 2 && told.at(1).startsWith(QStringLiteral(
                                     "Die gespeicherten Daten konnten danach nicht neu gelesen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
}
