#pragma once

// Steps of the modal driver for message boxes.

#include "VxModalDriver.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>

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
