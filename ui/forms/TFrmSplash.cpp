/*
 * Builds a borderless start-up window that stays on top and is disabled, yet keeps its white look.
 * It shows a picture over a bold loading line and is centred on the primary screen. Its 3000 ms
 * timer and the m_closeAllowed flag both guard closeEvent, so the second of tmCloseRestrictTimer
 * and AllowClose(true) really closes it, and WA_DeleteOnClose then deletes it.
 */
#include "TFrmSplash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumShowMs = 3000;

} // namespace

// Draws the picture in its own colours: a QLabel inside the disabled window would grey it out.
class TFrmSplash::Picture : public QWidget
{
public:
    using QWidget::QWidget;

    void SetPixmap(const QPixmap &pixmap)
    {
        m_pixmap = pixmap;
        updateGeometry();
        update();
    }
    // The layout reserves the pixmap's device-independent size, which is 360 x 180 for the base
    // picture even when a pixmap has a higher device pixel ratio.
    QSize sizeHint() const override { return m_pixmap.deviceIndependentSize().toSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QSize size = m_pixmap.deviceIndependentSize().toSize();
        // Centres the picture when the layout makes the widget larger: a 400 x 200 widget draws
        // the 360 x 180 picture at (20, 10).
        painter.drawPixmap(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
            m_pixmap);
    }

private:
    QPixmap m_pixmap;
};

QPixmap TFrmSplash::BasePicture()
{
    // The band is 12 pixels high over the full width, from y 120 through 131, shading from the
    // first colour at the left to the second at the right.
    QPixmap picture(360, 180);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, picture.width(), 0);
    band.setColorAt(0.0, QColor(0x1f, 0x5f, 0x9f));
    band.setColorAt(1.0, QColor(0x8f, 0xb8, 0xde));
    painter.fillRect(QRect(0, 120, picture.width(), 12), band);
    return picture;
}

TFrmSplash::TFrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmSplash"));
    setWindowTitle(QStringLiteral("wird geladen ..."));
    setAttribute(Qt::WA_DeleteOnClose);

    // White, and drawn the same while disabled: the window takes no input but must not look
    // greyed out.
    QPalette pal = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, Qt::white);
        pal.setColor(group, QPalette::WindowText, Qt::black);
    }
    setPalette(pal);
    setAutoFillBackground(true);
    setEnabled(false);

    m_picture = new Picture(this);
    m_picture->setObjectName(QStringLiteral("imgSplash"));
    m_picture->SetPixmap(BasePicture());

    auto *label = new QLabel(QStringLiteral("wird geladen...."), this);
    label->setObjectName(QStringLiteral("lblLoading"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_picture);
    layout->addWidget(label);

    m_tmCloseRestrict = new QTimer(this);
    m_tmCloseRestrict->setObjectName(QStringLiteral("tmCloseRestrict"));
    m_tmCloseRestrict->setInterval(kMinimumShowMs);
    connect(m_tmCloseRestrict, &QTimer::timeout, this, &TFrmSplash::tmCloseRestrictTimer);
    m_tmCloseRestrict->start();

    CentreOnScreen();
}

void TFrmSplash::AllowClose(bool allow)
{
    m_closeAllowed = allow;
    if (allow)
        close();
}

void TFrmSplash::SetPicture(const QPixmap &picture)
{
    m_picture->SetPixmap(picture);
    CentreOnScreen();
}

void TFrmSplash::closeEvent(QCloseEvent *event)
{
    // Both guards must be clear. If AllowClose(true) comes after one second, the running timer
    // refuses it and the timeout at three seconds closes the window; in the reverse order,
    // AllowClose closes it.
    if (m_tmCloseRestrict->isActive() || !m_closeAllowed) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFrmSplash::tmCloseRestrictTimer()
{
    // Stopping first makes isActive false, so this close passes the timer's half of the check;
    // otherwise the timer would keep firing every 3000 ms.
    m_tmCloseRestrict->stop();
    close();
}

void TFrmSplash::CentreOnScreen()
{
    // Sizes to the current picture first, so a new picture is recentred correctly; without a
    // primary screen the window keeps its position.
    adjustSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}
