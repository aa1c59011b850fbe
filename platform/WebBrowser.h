#pragma once

#include <QString>

#include <functional>

// The program's web-browser control: shows the page at an address, says whether it has loaded,
// and offers the loaded page's print preview. The window that shows one puts it in its place
// (an implementation for the screen is also a widget); tests put a fake in its place that
// records the addresses.
//
// Only http and https addresses are opened or fetched (IsWebAddress): an address of any other
// scheme (file:, javascript:, a program's own protocol) raises VxError with RefusedAddressText
// and nothing is opened.
//
//   browser->OnDocumentComplete = [this] { m_loaded = true; };
//   browser->Navigate(url, WebBrowser::NavNoHistory | WebBrowser::NavNoReadFromCache |
//                              WebBrowser::NavNoWriteToCache);
class WebBrowser
{
public:
    // Navigation flags, combined with "|"; the numbers are those the callers store.
    enum NavigationFlag {
        NavNoHistory = 2,       // no entry in the history
        NavNoReadFromCache = 4, // always ask the server
        NavNoWriteToCache = 8,  // keep no copy of the answer
    };

    virtual ~WebBrowser();

    // Shows the page at the address. The previous page counts as not loaded from here on;
    // OnDocumentComplete runs once the new page has loaded. Raises VxError for an address
    // that is not an http or https address.
    virtual void Navigate(const QString &url, int flags) = 0;
    // The address last navigated to; empty before the first.
    virtual QString LocationURL() const = 0;
    // The page of the last navigation has loaded and can be printed.
    virtual bool DocumentComplete() const = 0;
    // The print preview of the loaded page, from which the user prints; nothing while no
    // page has loaded.
    virtual void PrintPreview() = 0;

    // Called when a page has loaded.
    std::function<void()> OnDocumentComplete;
};

// Whether the address is an absolute http or https address with a host.
bool IsWebAddress(const QString &url);
// The German message for an address that is not opened.
QString RefusedAddressText(const QString &url);
// Raises VxError with RefusedAddressText unless IsWebAddress.
void CheckWebAddress(const QString &url);
