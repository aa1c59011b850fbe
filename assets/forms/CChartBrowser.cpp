/*
 * Fetches a chart address with the HTTP client, shows an image answer scaled into the label and
 * otherwise passes the address to the desktop's browser, leaving a German note in the label. Which
 * opener is used comes from one function-local static shared by every browser, which tests replace
 * through SetExternalOpener.
 */
#include "assets/forms/CChartBrowser.h"

#include "VxError.h"
#include "support/CHTTPReqResp.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Created on first use and empty until SetExternalOpener stores a function.
CChartBrowser::ExternalOpener &externalOpener()
{
    static CChartBrowser::ExternalOpener opener;
    return opener;
}

bool openExternally(const QUrl &url)
{
    if (const CChartBrowser::ExternalOpener &opener = externalOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

} // namespace

CChartBrowser::ExternalOpener CChartBrowser::SetExternalOpener(ExternalOpener opener)
{
    // The old opener is moved out first so the caller gets it back and can restore it later.
    ExternalOpener previous = std::move(externalOpener());
    externalOpener() = std::move(opener);
    return previous;
}

CChartBrowser::CChartBrowser(QWidget *parent) : QWidget(parent), m_view(new QLabel(this))
{
    setObjectName(QStringLiteral("wbWPChart"));
    m_view->setObjectName(QStringLiteral("lblWPChart"));
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setWordWrap(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Lets the label shrink below the pixmap's size, so resizeEvent can scale the picture down.
    m_view->setMinimumSize(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

CChartBrowser::~CChartBrowser() = default;

void CChartBrowser::Navigate(const QString &url, int flags)
{
    Q_UNUSED(flags) // the client neither caches nor keeps a history
    CheckWebAddress(url);
    // State is reset before fetching, so a failed fetch leaves DocumentComplete false and no old
    // picture to print.
    m_url = url.trimmed();
    m_loaded = false;
    m_image = QImage();
    m_view->clear();

    QByteArray body;
    QString contentType;
    try {
        CHTTPReqResp http;
        http.SetURL(m_url);
        http.ExecuteGet(body, FetchTimeoutMs);
        contentType = http.ContentType();
    } catch (const VxError &error) {
        showMessage(LoadFailedText + u'\n' + error.message());
        return;
    }
    QImage image;
    // Both must hold: "Image/PNG" matches case-insensitively, but an image type whose bytes fail
    // to decode is handed to the external browser.
    if (contentType.trimmed().startsWith(QLatin1String("image/"), Qt::CaseInsensitive) &&
        image.loadFromData(body)) {
        m_image = image;
        m_loaded = true;
        showImage();
        if (OnDocumentComplete)
            OnDocumentComplete();
        return;
    }
    const QUrl address(m_url, QUrl::TolerantMode);
    showMessage((openExternally(address) ? ExternalText : ExternalFailedText) + u'\n' + m_url);
}

void CChartBrowser::PrintPreview()
{
    if (!m_loaded || m_image.isNull())
        return;
    QPrinter printer;
    printer.setDocName(QStringLiteral("Wertpapierchart"));
    printer.setPageOrientation(m_image.width() > m_image.height() ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgChartPreview"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) {
        QPainter painter(target);
        const QRect page = painter.viewport();
        // An 800x400 image on a 600x900 page is drawn as 600x300 at the page's top left.
        const QSize size = m_image.size().scaled(page.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(page.topLeft(), size), m_image);
    });
    dialog.exec();
}

QString CChartBrowser::MessageText() const
{
    return m_image.isNull() ? m_view->text() : QString();
}

void CChartBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_image.isNull())
        showImage();
}

void CChartBrowser::showMessage(const QString &text)
{
    m_view->setPixmap(QPixmap());
    m_view->setText(text);
}

void CChartBrowser::showImage()
{
    // Before layout the label may have no size; the image's own size is then used, so nothing is
    // scaled.
    const QSize room = m_view->size().isEmpty() ? m_image.size() : m_view->size();
    QImage shown = m_image;
    // Only shrinks, never enlarges: 800x400 in a 400x400 label becomes 400x200.
    if (m_image.width() > room.width() || m_image.height() > room.height())
        shown = m_image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_view->setPixmap(QPixmap::fromImage(shown));
}
