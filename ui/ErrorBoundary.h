#pragma once

#include <QString>

#include <functional>

class QEvent;
class QObject;
class QWidget;

// The error boundary of the user interface. Core and domain code raise VxError with a German
// message for the user, or VxAbort to end an action silently (the user cancelled or has been
// told already). Every slot, event handler or action that calls such code runs it through
// RunGuarded, so that no exception reaches Qt's event loop:
// - VxStoredIncompleteError: the deed is done (stored, deleted, found done after a lost
//   answer), what its message adds after it aside: shown with the information icon;
// - VxError: the message is logged and shown in a message box over the parent;
// - VxAbort: nothing is shown;
// - any other exception: a German message that something unexpected happened.
//
// Deferred display is for code that runs inside a data set's notification, a focus change or a
// control's key handling: a modal box opened there would run an event loop in the middle of
// the event being handled, so the box opens from the event loop right after.
enum class ErrorDisplay : quint8 { Now, Deferred };

// Runs the work; true when it ran to its end, false when it raised (shown or silent).
bool RunGuarded(QWidget *parent, const std::function<void()> &work,
                ErrorDisplay display = ErrorDisplay::Now);

// A write of its own (one post or one delete) and the window's work that follows it (a list row
// moved, a tree node added, other windows told). A write that the database stored is followed
// by that work also where it is told stored only after the fact (VxStoredIncompleteError: its
// lost answer settled as stored, a calculation after it refused), and the message is raised
// after the work: the window shows what the message says. A write refused raises as it stands,
// and the work is left.
void WriteThen(const std::function<void()> &write, const std::function<void()> &after);

// Sends an event of the program's own (a data action, a command to other forms, a letter to
// write) and raises again, once sendEvent has returned, whatever its handling raised: the
// application object keeps the exception of exactly this event instead of showing it (see
// KeepOwnEventFailure), so it reaches the code that sent the event (a save that tells what was
// stored, the work after a commit) without crossing Qt's code. The events that an event loop
// delivers, those of a dialog's or a menu's loop opened while this one is handled included,
// stay with the application's guard. Returns whether the receiver handled the event.
bool SendOwnEvent(QObject *receiver, QEvent *event);

// For the application object's notify(), inside its catch block: when the event is the one
// SendOwnEvent is sending now, the exception being handled is kept for its sender and true is
// returned; otherwise false, and the guard shows it.
bool KeepOwnEventFailure(const QEvent *event);

// Shows a message the way RunGuarded shows a VxError (for errors reported by signal).
void ShowErrorMessage(QWidget *parent, const QString &message,
                      ErrorDisplay display = ErrorDisplay::Now);

// A notice that arrives after the user has been handed control back, such as the desktop's
// late answer that nothing can show a file: a line at the foot of the parent's window (the
// main window when the parent is gone or none is given), with a button that closes it. The
// lines lie in a bar that takes room of its own below the window's content, never over it,
// and each is shown whole. It takes neither the focus nor a key, so whatever the user types
// meanwhile (the name in the next save dialog, a record) reaches the window it was meant for.
// With no window to show it in, it is only logged.
void ShowLateNotice(QWidget *parent, const QString &message);
