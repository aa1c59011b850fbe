/*
 * Shows one security's price chart in a browser control. The constructor gets the control from the
 * shared, replaceable factory (falling back to CChartBrowser) and places it in the panel.
 * ShowSecurityChart reads the user's parameter for the security's type to get a price-source key,
 * loads that source's URL template, fills in WKN, ISIN, symbol and currency code, checks the
 * address and navigates. The browser's document-complete callback sets the flag that Print waits
 * for, and each new call to ShowSecurityChart clears it first.
 */
#include "assets/forms/TFrmVxWPChart.h"

#include "VxError.h"
#include "WebBrowser.h"
#include "app/CAppManager.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxURLParamManager.h"
#include "assets/VxWertpapiere.h"
#include "assets/forms/CChartBrowser.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "persons/VxWaehrungen.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

#include <QVBoxLayout>

namespace {

// The price sources belong to the integration module, a later one: the window reads the row
// by key and its URL text through a plain table object.
const QString SourceTable = QStringLiteral("VxKursUpdateDef");
const QString SourceId = QStringLiteral("VxKUDefId");
const QString SourceUrl = QStringLiteral("VxKUDefURL");
const QString ValSourceId = QStringLiteral("Val_KUDefId");

// A function-local static: it is built on first use, independent of static initialisation order,
// and shared by every chart window created afterwards.
TFrmVxWPChart::BrowserFactory &browserFactory()
{
    static TFrmVxWPChart::BrowserFactory factory;
    return factory;
}

// The source's key from the parameter's text; 0 when it is not set or no number.
int sourceIdOf(const Variant &value)
{
    // Examples: " 7 " gives 7 after trimming, "abc" fails the conversion and gives 0, and an empty
    // or null value gives 0 without parsing.
    if (Var::isNullOrEmpty(value))
        return 0;
    bool ok = false;
    const int id = value.toString().trimmed().toInt(&ok);
    return ok ? id : 0;
}

} // namespace

TFrmVxWPChart::BrowserFactory TFrmVxWPChart::SetBrowserFactory(BrowserFactory factory)
{
    // Hands the previous factory back, so that a caller can put it back in place later.
    BrowserFactory previous = std::move(browserFactory());
    browserFactory() = std::move(factory);
    return previous;
}

TFrmVxWPChart::TFrmVxWPChart(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxWPChart"));
    setWindowTitle(QStringLiteral("Wertpapierchart"));
    resize(640, 480);
    SetScaled(true);
    SetOverviewWanted(false);
    SetExportEnabled(false);

    pnlWPChart = new QWidget(this);
    pnlWPChart->setObjectName(QStringLiteral("pnlWPChart"));
    auto *panelLayout = new QVBoxLayout(pnlWPChart);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlWPChart);

    // An empty factory is skipped, and a factory that returns null also falls back to
    // CChartBrowser.
    if (const BrowserFactory &factory = browserFactory())
        m_browser = factory();
    if (!m_browser)
        m_browser = std::make_unique<CChartBrowser>();
    // Only a control that is also a QWidget is put into the panel; any other control is kept and
    // used but not shown.
    if (auto *view = dynamic_cast<QWidget *>(m_browser.get())) {
        view->setParent(pnlWPChart);
        panelLayout->addWidget(view);
    }
    m_browser->OnDocumentComplete = [this] { wbWPChartDocumentComplete(); };
}

// The browser goes before the panel that shows it.
TFrmVxWPChart::~TFrmVxWPChart()
{
    m_browser.reset();
}

void TFrmVxWPChart::wbWPChartDocumentComplete()
{
    m_documentComplete = true;
}

void TFrmVxWPChart::Print()
{
    if (m_documentComplete)
        m_browser->PrintPreview();
}

void TFrmVxWPChart::ShowSecurityChart()
{
    using namespace SecuritiesSchema;
    // Cleared before any early return, so after a call that shows nothing Print shows no preview
    // either.
    m_documentComplete = false;
    auto *security = dynamic_cast<VxWertpapier *>(m_security.data());
    if (!security || !security->Active() || security->IsEmpty())
        return;

    const QString paramName = GetPriceSourceParamName(security->GetTypeId());
    // An empty name means the security's type has no price-source parameter.
    if (paramName.isEmpty())
        return;
    const int sourceId = sourceIdOf(GetParamValue(paramName, GetAppManager()->GetUserId()));
    // Catches an unset parameter, a non-numeric one and a key of zero or below.
    if (sourceId <= 0)
        return;

    // A plain table of the price sources, filtered on the key through a literal parameter and
    // reopened, so that it holds at most the matching row.
    std::unique_ptr<CDbTable> source = CDbTable::CreateForTable(SourceTable, false, false);
    source->SelectAllColumns();
    source->Stmt()->SetLiteral(ValSourceId, sourceId);
    source->Stmt()->AddCondition(SourceId, QStringLiteral("="), ValSourceId);
    source->Reopen();
    if (source->IsEmpty())
        return;
    const CField *urlField = source->FindField(SourceUrl);
    const QString url = urlField && !urlField->IsNull() ? urlField->AsString() : QString();
    if (url.trimmed().isEmpty())
        return;

    VxURLParamManager params;
    params.ParseTemplate(url);
    params.SetValue(QStringLiteral("WKN"), security->GetWkn());
    params.SetValue(QStringLiteral("ISIN"), security->GetIsin());
    params.SetValue(QStringLiteral("SYM"), security->GetSymbol());
    // The currency code is filled in only when the security has a currency key above zero and that
    // currency row is found.
    if (security->GetCurrencyId() > 0) {
        VxWhrg *currency = security->GetCurrency();
        if (!currency->IsEmpty())
            params.SetValue(QStringLiteral("WHRG"), currency->GetCode());
    }
    const QString address = params.Expand(url);
    // The address comes from the database: a stored file: or program address is not opened.
    CheckWebAddress(address);
    m_browser->Navigate(address, ChartNavigationFlags);
}
