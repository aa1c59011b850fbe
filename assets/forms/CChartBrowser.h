#pragma once

#include "WebBrowser.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QUrl;

// The web-browser control of this platform, for price charts: it fetches the address through
// the program's HTTP GET client (http and https only). An image answer (a chart picture) is
// shown in the window, counts as loaded and can be print-previewed. Any other page is handed to
// the desktop's web browser; the window says so in German and, with nothing loaded, printing
// does nothing. A page that cannot be fetched shows the client's message in the window.
//
// Every fetch asks the server (the client keeps no cache and no history), which is what the
// navigation flags ask for.
class CChartBrowser : public QWidget, public WebBrowser
{
    Q_OBJECT
public:
    static constexpr int FetchTimeoutMs = 60000;
    static inline const QString ExternalText =
        QStringLiteral("Diese Seite ist kein Bild und wird im Webbrowser des Systems angezeigt:");
    static inline const QString ExternalFailedText =
        QStringLiteral("Diese Seite konnte nicht im Webbrowser des Systems geöffnet werden:");
    static inline const QString LoadFailedText =
        QStringLiteral("Die Seite konnte nicht geladen werden.");

    // Opens an address in the desktop's web browser, true on success. Tests replace it; an
    // empty function restores QDesktopServices::openUrl. Returns the one before.
    using ExternalOpener = std::function<bool(const QUrl &url)>;
    static ExternalOpener SetExternalOpener(ExternalOpener opener);

    explicit CChartBrowser(QWidget *parent = nullptr);
    ~CChartBrowser() override;

    void Navigate(const QString &url, int flags) override;
    QString LocationURL() const override { return m_url; }
    bool DocumentComplete() const override { return m_loaded; }
    void PrintPreview() override;

    // The text the window shows instead of a picture (empty while it shows one).
    QString MessageText() const;
    const QImage &Image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMessage(const QString &text);
    void showImage();

    QLabel *m_view;
    QString m_url;
    QImage m_image;
    bool m_loaded = false;
};
