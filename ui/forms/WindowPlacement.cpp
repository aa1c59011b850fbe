/*
 * Positions windows and field labels by hand. CentreWindowOver picks a reference widget or the
 * screen's free area, centres the window on it and keeps its top-left corner on the screen.
 * PlaceFieldLabel sizes a label to its text within the given bounds.
 */
#include "WindowPlacement.h"

#include "TFrmBase.h"

#include <QApplication>
#include <QLabel>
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
    // Neither reference may be the window itself; when none is left, the screen's free area is
    // used.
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

int PlaceFieldLabel(QLabel *label, int left, int fieldTop, int width, int maxWidth)
{
    // A designed 13 pixels cut the letters of most fonts; a designed width cut longer names.
    const QSize text = label->sizeHint();
    // The width lies between width and the larger of width and maxWidth: with width 60, a text of
    // 90 and a maxWidth of 80, it is 80.
    const int wide = std::min(std::max(width, text.width()), std::max(width, maxWidth));
    const int high = std::max(13, text.height());
    // A taller label is centred on the 13-pixel row: a height of 17 moves it up by 2, to fieldTop
    // + 1.
    label->setGeometry(left, fieldTop + 3 - (high - 13) / 2, wide, high);
    return wide;
}
