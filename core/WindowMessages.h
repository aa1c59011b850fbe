#pragma once

#include <QEvent>

// The program's own messages between windows and table objects, sent as custom Qt events. The
// numbers are fixed because stored menu definitions and companion code refer to them.
enum WindowMessage : int {
    WM_DBACTION = 10000,      // data tool bar -> active child form: run a data action
    WM_FORMSTATE = 10001,     // child form -> main window: the form's data state changed
    WM_FORMSNOTIFY = 10002,   // a command to every open form of one class
    WM_DBFORMLINK = 10003,    // hook a form to a table object's events
    WM_CENTERCHILD = 10004,   // centre a newly opened child form
    WM_DBDESCRIPTION = 10005, // ask a form for the description of its current record
    WM_EXECWORD = 20000,      // produce a Word letter for a form
};

constexpr QEvent::Type WindowMessageType(WindowMessage message)
{
    return static_cast<QEvent::Type>(static_cast<int>(message));
}

// Qt hands out event types above QEvent::User only; a number outside that range would collide
// with Qt's own events.
static_assert(int(WM_DBACTION) > int(QEvent::User) && int(WM_EXECWORD) < int(QEvent::MaxUser));
