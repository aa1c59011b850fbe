#pragma once

#include <QApplication>

// The program's application object; the tests that drive forms run it too. Every event passes
// its notify(): the last guard against an exception that a handler let through (every slot and
// handler is meant to catch its own, see ErrorBoundary.h). Such an exception would end the
// program with the user's input; here it is shown in German, as RunGuarded shows it, after the
// event, and the program goes on. This holds for every event an event loop delivers, those of
// the nested loops of modal dialogs and menus included. Only an event the program sends itself
// through SendOwnEvent gives its failure back to the code that sent it.
class VexaroApplication : public QApplication
{
    Q_OBJECT
public:
    VexaroApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
