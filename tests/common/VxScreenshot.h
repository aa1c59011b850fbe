#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

// Renders a widget (a window with everything on it, also when it is not shown) to
// "<build folder>/screenshots/<name>.png" for people to look at. Returns the file's path, or an
// empty text when it could not be written.
inline QString VxScreenshotDir()
{
#ifdef VX_SCREENSHOT_DIR
    return QStringLiteral(VX_SCREENSHOT_DIR);
#else
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
#endif
}

inline QString VxSaveScreenshot(QWidget *widget, const QString &name)
{
    if (!widget)
        return QString();
    const QDir dir(VxScreenshotDir());
    if (!dir.mkpath(QStringLiteral(".")))
        return QString();
    if (!widget->isVisible()) {
        // A window that was never shown has not been laid out yet.
        widget->ensurePolished();
        if (!widget->testAttribute(Qt::WA_Resized))
            widget->adjustSize();
        if (QLayout *layout = widget->layout())
            layout->activate();
    }
    const QString file = dir.filePath(name + QStringLiteral(".png"));
    return widget->grab().save(file, "PNG") ? file : QString();
}
