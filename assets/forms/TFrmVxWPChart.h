#pragma once

#include "TFrmBase.h"

#include <functional>
#include <memory>

class CDbTable;
class WebBrowser;

// "Wertpapierchart": the price chart of one security, the page of the price source that the
// parameter of the security's type names (PrmKUQAF ...), its URL template filled with the
// security's WKN, ISIN, symbol and currency code. The opener hands over the security table
// (not owned) and calls ShowSecurityChart; the window shows nothing when the type has no source
// or the source no URL. Printing shows the browser's print preview once the page has loaded.
class TFrmVxWPChart : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxWPChart");
    // The browser's navigation flags: no history entry, no read from and no write to the cache.
    static constexpr int ChartNavigationFlags = 14;

    // Creates the browser control of new chart windows; tests put a fake in its place. An
    // empty factory restores the control of this platform (CChartBrowser). Returns the one
    // before.
    using BrowserFactory = std::function<std::unique_ptr<WebBrowser>()>;
    static BrowserFactory SetBrowserFactory(BrowserFactory factory);

    explicit TFrmVxWPChart(QWidget *owner = nullptr);
    ~TFrmVxWPChart() override;

    CDbTable *SecurityTable() const { return m_security.data(); }
    void SetSecurityTable(CDbTable *table) { m_security = table; }
    // Shows the chart of the security table's current row. Raises VxError, with nothing
    // opened, when the filled-in address is not an http or https address.
    void ShowSecurityChart();

    bool DocumentCompleteFlag() const { return m_documentComplete; }
    WebBrowser *Browser() const { return m_browser.get(); }

    QWidget *pnlWPChart = nullptr;

    // The browser's print preview once the page has loaded; nothing before.
    void Print() override;

private:
    void wbWPChartDocumentComplete();

    QPointer<CDbTable> m_security;
    std::unique_ptr<WebBrowser> m_browser;
    bool m_documentComplete = false;
};
