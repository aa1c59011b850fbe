#include "WindowPlacement.h"

#include "TFrmBase.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void CentreWindowOver(QWidget *window, const QWidget *over)
{
    if (!window)
        return;
    if (!over)
        over = window->parentWidget();
    if (!over)
        over = TFrmBase::MainForm();
    if (!over || over == window)
        over = QApplication::activeWindow();
    if (over == window)
        over = nullptr;
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();

    QRect area;
    if (over)
        area = over->isWindow() ? over->frameGeometry()
                                : QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    QScreen *screen = over ? over->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    if (area.isEmpty())
        area = room;
    QPoint topLeft(area.left() + (area.width() - window->width()) / 2,
                   area.top() + (area.height() - window->height()) / 2);
    // Its title bar stays on the screen, whatever the size of the window it is centred over.
    if (!room.isEmpty())
        topLeft = QPoint(std::max(topLeft.x(), room.left()), std::max(topLeft.y(), room.top()));
    window->move(topLeft);
}
