#pragma once

// A web-browser control for tests: records every address it is sent to with its flags, loads
// nothing by itself (FinishLoading says the page has loaded) and counts print previews. It
// refuses what every browser control refuses (CheckWebAddress).
//
//   FakeWebBrowser::Log log;
//   auto previous = TFrmVxWPChart::SetBrowserFactory(FakeWebBrowser::Factory(log));
//   ... log.urls, log.last()->FinishLoading(), log.previews ...

#include "WebBrowser.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FakeWebBrowser : public WebBrowser
{
public:
    struct Log
    {
        QStringList urls;
        QList<int> flags;
        int previews = 0;
        QList<FakeWebBrowser *> browsers; // those still alive, in creation order
        FakeWebBrowser *last() const { return browsers.isEmpty() ? nullptr : browsers.last(); }
    };

    explicit FakeWebBrowser(Log &log) : m_log(log) { m_log.browsers.append(this); }
    ~FakeWebBrowser() override { m_log.browsers.removeAll(this); }

    static std::function<std::unique_ptr<WebBrowser>()> Factory(Log &log)
    {
        return [&log] { return std::make_unique<FakeWebBrowser>(log); };
    }

    void Navigate(const QString &url, int flags) override
    {
        CheckWebAddress(url);
        m_url = url;
        m_complete = false;
        m_log.urls << url;
        m_log.flags << flags;
    }
    QString LocationURL() const override { return m_url; }
    bool DocumentComplete() const override { return m_complete; }
    void PrintPreview() override { ++m_log.previews; }

    // The page of the last navigation has loaded.
    void FinishLoading()
    {
        m_complete = true;
        if (OnDocumentComplete)
            OnDocumentComplete();
    }

private:
    Log &m_log;
    QString m_url;
    bool m_complete = false;
};
