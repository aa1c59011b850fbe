/*
 * Decides which addresses the browser control may open and turns a refused one into a VxError with
 * the German text.
 */
#include "WebBrowser.h"

#include "VxError.h"

#include <QUrl>

WebBrowser::~WebBrowser() = default;

bool IsWebAddress(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString RefusedAddressText(const QString &url)
{
    return QStringLiteral("Die Adresse „%1“ wird nicht geöffnet: Es werden nur http- und "
                          "https-Adressen geöffnet.")
        .arg(url);
}

void CheckWebAddress(const QString &url)
{
    if (!IsWebAddress(url))
        throw VxError(RefusedAddressText(url));
}
