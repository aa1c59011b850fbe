/*
 * Gives the start-up window the product picture, drawing the name and version from CVersionInfo
 * onto the base picture. It keeps a file-level pointer to the newest instance for Current, which
 * is cleared when that instance accepts a close or is destroyed, and only while it still points at
 * that instance.
 */
#include "TFrmVxSplash.h"

#include "support/CVersionInfo.h"

#include <QCloseEvent>
#include <QPainter>

namespace {

TFrmVxSplash *g_FrmVxSplash = nullptr;

} // namespace

QPixmap TFrmVxSplash::ProductPicture()
{
    const CVersionInfo version;
    QPixmap picture = BasePicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QFont title = painter.font();
    title.setPixelSize(48);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0x1f, 0x5f, 0x9f));
    painter.drawText(QRect(0, 20, picture.width(), 80), Qt::AlignCenter, version.GetProductName());

    QFont small = painter.font();
    small.setPixelSize(13);
    small.setBold(false);
    painter.setFont(small);
    painter.setPen(Qt::darkGray);
    painter.drawText(QRect(0, 140, picture.width(), 30), Qt::AlignCenter,
                     QStringLiteral("Version %1").arg(version.GetProductVersion()));
    return picture;
}

TFrmVxSplash::TFrmVxSplash(QWidget *parent) : TFrmSplash(parent)
{
    setObjectName(QStringLiteral("FrmVxSplash"));
    SetPicture(ProductPicture());
    g_FrmVxSplash = this;
}

TFrmVxSplash::~TFrmVxSplash()
{
    // Deleted without having closed (its owner went first): no dangling reference either.
    if (g_FrmVxSplash == this)
        g_FrmVxSplash = nullptr;
}

TFrmVxSplash *TFrmVxSplash::Current()
{
    return g_FrmVxSplash;
}

void TFrmVxSplash::closeEvent(QCloseEvent *event)
{
    TFrmSplash::closeEvent(event);
    // Cleared only after the base class has accepted, so a close refused during the minimum time
    // keeps Current valid.
    if (event->isAccepted() && g_FrmVxSplash == this)
        g_FrmVxSplash = nullptr;
}
