#pragma once

// Whether a window of its own (a dialog, a small tool window) stands centred over the widget it
// belongs to: a window by its frame, a child widget where it shows on the screen, give or take
// a few pixels. Empty when it does, else where both stand.
//
//   QCOMPARE(VxNotCentredOver(dialog, &form), QString());

#include <QRect>
#include <QString>
#include <QWidget>

inline QString VxNotCentredOver(const QWidget *window, const QWidget *over)
{
    if (!window || !over)
        return QStringLiteral("no window");
    const QRect area = over->isWindow() ? over->frameGeometry()
                                        : QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    const QRect placed = window->frameGeometry();
    if ((placed.center() - area.center()).manhattanLength() <= 4)
        return QString();
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QStringLiteral("%1 at %2, over %3").arg(window->windowTitle(), text(placed), text(area));
}
