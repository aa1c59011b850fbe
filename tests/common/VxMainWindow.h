#pragma once

// The program's main window as a test drives it, and a form opened from its menu:
//
//   m_main = VxMainWindow::create();
//   auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(m_main, "mnuPerson"));
//
// The test frees the window (its forms go with it).

#include "TFrmBase.h"
#include "TFrmVxMain.h"

#include <QAction>
#include <QTest>

namespace VxMainWindow {

// Shown, its menus built, closing without asking.
inline TFrmVxMain *create()
{
    auto *main = new TFrmVxMain;
    main->SetCloseConfirmation(false);
    main->FormCreate();
    main->show();
    return main;
}

// The same, and the active window (keys typed go to its focus); none when it does not become
// active.
inline TFrmVxMain *createActive()
{
    TFrmVxMain *main = create();
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main)) {
        delete main;
        return nullptr;
    }
    return main;
}

// The form the menu item opens, as the user opens it; none without the item or the form.
inline TFrmBase *openFromMenu(TFrmVxMain *main, const char *itemName)
{
    auto *item = main->findChild<QAction *>(QString::fromLatin1(itemName));
    if (!item)
        return nullptr;
    main->actMenuItemsExecute(item);
    return main->ActiveChild();
}

} // namespace VxMainWindow
