#pragma once

#include <QPixmap>
#include <QWidget>

class QTimer;

// The start-up window: borderless, on top, centred on the screen, takes no input. It stays at
// least as long as its timer `tmCloseRestrict` (3000 ms) runs and at least until the program
// allows it to close; whichever comes last closes it, and it deletes itself on closing.
class TFrmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSplash(QWidget *parent = nullptr);

    // Stores the flag; when it is true, asks the window to close.
    void AllowClose(bool allow);
    bool IsCloseAllowed() const { return m_closeAllowed; }

protected:
    // The framework's picture: a white field with a coloured band; the product draws on it.
    static QPixmap BasePicture();
    void SetPicture(const QPixmap &picture);
    void closeEvent(QCloseEvent *event) override;

private:
    class Picture;

    void tmCloseRestrictTimer();
    void CentreOnScreen();

    QTimer *m_tmCloseRestrict = nullptr;
    Picture *m_picture = nullptr;
    bool m_closeAllowed = false;
};
