#pragma once

#include <QEventLoop>

// The one way the program waits for a child process or a reply (the print runner's tools, the
// database tools, HTTP requests): a local event loop that holds back user input. Keyboard and
// mouse events stay queued until the wait has ended (QEventLoop::ExcludeUserInputEvents), so
// no menu item, shortcut or click can start another action in the middle of the one that
// waits, while timers, repaints, sockets and the child's own notifications keep running.
// It needs no window, so core code without widgets waits the same way as the forms.

// Runs the loop until it is quit, with user input held back; returns the loop's exit code.
int ExecWaitLoop(QEventLoop &loop);

// Handles the events that are pending, except user input (a repaint before long work).
void ProcessEventsWithoutInput();

// Waits `ms` milliseconds as a wait for the server does on the window thread: with the event
// loop running and user input held back, so that windows repaint meanwhile (a back-off between
// two attempts at a statement). On any other thread, and once the application is quitting, it
// sleeps.
void WaitWithoutInput(int ms);
