#pragma once

#include <QCursor>
#include <QGuiApplication>

// The hour-glass for the length of a scope, also when an exception passes: for a wait the user
// started that no opening of a form's data covers (a print, a query's run).
class CHourGlass
{
public:
    CHourGlass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CHourGlass() { QGuiApplication::restoreOverrideCursor(); }
    CHourGlass(const CHourGlass &) = delete;
    CHourGlass &operator=(const CHourGlass &) = delete;
};
