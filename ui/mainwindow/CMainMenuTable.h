#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One row of the program's main menu. A row without form class is a sub-menu that later rows
// name as their menu.
struct CMainMenuRow
{
    // Object name of the menu the row goes into: "mnuAppData" or "mnuExtras" of the main
    // window, or a sub-menu of an earlier row.
    QString menu;
    // Object name of the item or sub-menu ("mnuPerson", "mnuFinanzanlagen").
    QString name;
    QString caption;
    // The form class the item opens, also the rights component that hides it.
    QString formClass;
    QString toolTip;
};

// The main menu as a table: the main window builds its menus from it, and every form class it
// names is a protected component, so that the first administrator's role grants it and the
// rights administration lists it before the form exists.
//
// The rows are the main window's own table (the menus of all application data, each item with
// the form class it opens) followed by the rows modules register with their forms, in
// registration order. A registered row whose name is already a row replaces it.
QList<CMainMenuRow> MainMenuRows();
void RegisterMainMenuRow(const CMainMenuRow &row);
// Forgets the registered rows (tests).
void ClearRegisteredMainMenuRows();
// Every form class the rows name, without duplicates.
QStringList MainMenuFormClasses();
