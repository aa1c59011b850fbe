/*
 * Shows a fetched price page read-only beside a list of the numeric elements found in it, and lets
 * the user flag values as sell, buy or exchange rate. Init fetches and parses the page, and
 * listValues fills an in-memory table with each numeric element and its child-index path, then
 * runs Callback so stored positions can be marked. Moving in the grid re-renders the page with
 * that row's element highlighted, except while m_internalMove is set during programmatic walks.
 * Flags are ';'-separated tokens in the state column, and MarkValue keeps each flag on at most one
 * row.
 */
#include "integration/forms/TFrmVxKursUpdateAuswahl.h"

#include "CDataSource.h"
#include "CDbGrid.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "integration/VxSstBenutzer.h"
#include "persons/VxFieldAccess.h"
#include "support/TextUtils.h"
#include "table/CDbTable.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Location paths longer than the list keeps are not listed: a cut path would point elsewhere.
constexpr int LocationWidth = 255;

// Splits a state such as "RP;AP" into its tokens; empty tokens are dropped.
QStringList flagTokens(const QString &text)
{
    QStringList tokens;
    qsizetype position = 1;
    while (position <= text.size()) {
        const QString token = NextToken(text, u';', position);
        ++position;
        if (!token.isEmpty())
            tokens << token;
    }
    return tokens;
}

} // namespace

QVariant CStaticPageView::loadResource(int, const QUrl &)
{
    // Returning no data means the view loads no images, style sheets or other resources that the
    // page references.
    return QVariant();
}

TFrmVxKursUpdateAuswahl::TFrmVxKursUpdateAuswahl(QWidget *owner) : TFrmModalDialog(owner)
{
    setObjectName(QStringLiteral("FrmVxKursUpdateAuswahl"));
    setWindowTitle(QStringLiteral("Werte suchen"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(859, 523);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    pnlCaption = new QLabel(QStringLiteral(" Werte"), this);
    pnlCaption->setObjectName(QStringLiteral("pnlCaption"));
    left->addWidget(pnlCaption);

    m_values = std::make_unique<CDbTable>();
    m_values->AddColumn(ColWert, CFieldType::Float);
    m_values->AddColumn(ColLocation, CFieldType::Text, LocationWidth);
    // Five characters fit two flags, e.g. "RP;AP"; "WHRG" alone takes four.
    m_values->AddColumn(ColState, CFieldType::Text, 5);
    m_values->CreateDataSetFromColumns();
    srcFloatVals = new CDataSource(m_values.get(), this);
    srcFloatVals->setObjectName(QStringLiteral("srcFloatVals"));
    srcFloatVals->SetAutoEdit(false);
    grdFloatVals = new CDbGrid(this);
    grdFloatVals->setObjectName(QStringLiteral("grdFloatVals"));
    grdFloatVals->SetDataSource(srcFloatVals);
    grdFloatVals->AddColumn(ColWert, QStringLiteral("Wert"), true);
    grdFloatVals->AddColumn(ColState, QStringLiteral("Status"), true);
    grdFloatVals->setColumnWidth(0, 55);
    grdFloatVals->setColumnWidth(1, 44);
    grdFloatVals->setFixedWidth(150);
    left->addWidget(grdFloatVals, 1);
    AttachDataSource(srcFloatVals);

    grpKennzeichnung = new QGroupBox(QStringLiteral("Kennzeichnung"), this);
    grpKennzeichnung->setObjectName(QStringLiteral("grpKennzeichnung"));
    auto *flags = new QVBoxLayout(grpKennzeichnung);
    cmdRP = new QPushButton(QStringLiteral("Rücknahme/Verkauf"), grpKennzeichnung);
    cmdRP->setObjectName(QStringLiteral("cmdRP"));
    cmdAP = new QPushButton(QStringLiteral("Ausgabe/Kauf"), grpKennzeichnung);
    cmdAP->setObjectName(QStringLiteral("cmdAP"));
    cmdWhrg = new QPushButton(QStringLiteral("Währungskurs"), grpKennzeichnung);
    cmdWhrg->setObjectName(QStringLiteral("cmdWhrg"));
    flags->addWidget(cmdRP);
    flags->addWidget(cmdAP);
    flags->addWidget(cmdWhrg);
    left->addWidget(grpKennzeichnung);
    cmdSearchVals = new QPushButton(QStringLiteral("Werte suchen"), this);
    cmdSearchVals->setObjectName(QStringLiteral("cmdSearchVals"));
    left->addWidget(cmdSearchVals);
    row->addLayout(left);

    // The page cannot be clicked into: no link leads anywhere.
    pnlBrowser = new QWidget(this);
    pnlBrowser->setObjectName(QStringLiteral("pnlBrowser"));
    auto *browserLayout = new QVBoxLayout(pnlBrowser);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    wbAuswahl = new CStaticPageView(pnlBrowser);
    wbAuswahl->setObjectName(QStringLiteral("wbAuswahl"));
    wbAuswahl->setOpenLinks(false);
    wbAuswahl->setOpenExternalLinks(false);
    wbAuswahl->setTextInteractionFlags(Qt::NoTextInteraction);
    browserLayout->addWidget(wbAuswahl);
    row->addWidget(pnlBrowser, 1);
    layout->addLayout(row, 1);
    AddButtons(layout);

    connect(cmdRP, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdRPClick(); }); });
    connect(cmdAP, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdAPClick(); }); });
    connect(cmdWhrg, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdWhrgClick(); }); });
    connect(cmdSearchVals, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdSearchValsClick(); }); });
}

TFrmVxKursUpdateAuswahl::~TFrmVxKursUpdateAuswahl()
{
    // The data source is a child deleted only by the base destructor, after m_values has been
    // freed, so it is detached here first.
    srcFloatVals->SetDataSet(nullptr);
}

void TFrmVxKursUpdateAuswahl::Init(const QString &url, bool currencySource)
{
    // Price sources get the sell and buy flags; rate sources get only the exchange-rate flag.
    cmdRP->setVisible(!currencySource);
    cmdAP->setVisible(!currencySource);
    cmdWhrg->setVisible(currencySource);
    FetchPage(url);
    // Reached only after a successful fetch, since FetchPage throws otherwise; the view starts
    // empty until pageLoaded writes the page.
    m_pageWritten = false;
    wbAuswahl->clear();
    pageLoaded();
}

void TFrmVxKursUpdateAuswahl::FetchPage(const QString &url)
{
    // Cleared first so that a failed fetch leaves no previous page text behind.
    m_pageText.clear();
    try {
        m_pageText = FetchPriceWebPage(url);
    } catch (const VxError &e) {
        // Shown here; the caller's action ends without a second box.
        ShowErrorMessage(this, e.message());
        throw VxAbort();
    }
}

void TFrmVxKursUpdateAuswahl::pageLoaded()
{
    // An empty page is not parsed, and m_pageWritten stays false, so neither the search button nor
    // ShowLocation does anything.
    if (m_pageText.isEmpty())
        return;
    m_document = HtmlDocument::Parse(m_pageText);
    wbAuswahl->setHtml(m_document.StaticCopy());
    m_pageWritten = true;
    listValues();
}

void TFrmVxKursUpdateAuswahl::listValues()
{
    {
        // Suppresses AfterScroll redraws for every Append and Post while the table is refilled;
        // the guard resets the flag even if collecting throws.
        m_internalMove = true;
        const auto reset = MakeCleanupGuard([this] { m_internalMove = false; });
        m_values->EmptyTable();
        if (const HtmlNode *body = m_document.Body())
            collectNumericElements(*body, QString());
    }
    // Set only after the fill, so ShowLocation and AfterScroll ignore a half-built list.
    m_valuesListed = true;
    if (!m_values->IsEmpty())
        m_values->First();
    // Runs with the list complete, so MarkLocation can find the stored paths before the first
    // location is shown.
    if (Callback)
        Callback(*this);
    if (!m_values->IsEmpty())
        ShowLocation(FieldText(*m_values, ColLocation));
}

void TFrmVxKursUpdateAuswahl::cmdSearchValsClick()
{
    // Lists at most once per page, and only once the page has been written.
    if (m_pageWritten && !m_valuesListed)
        listValues();
}

void TFrmVxKursUpdateAuswahl::collectNumericElements(const HtmlNode &element, const QString &prefix)
{
    // Paths are chains of child indices: the first child of the body's third child is ">2>0". An
    // element whose text reads as a number is recorded and its children are not searched; other
    // elements are searched recursively.
    for (size_t i = 0; i < element.elements.size(); ++i) {
        const HtmlNode &child = *element.elements[i];
        const QString path = prefix + QLatin1Char('>') + QString::number(i);
        // A path that the location column cannot hold is skipped along with its whole subtree.
        if (path.size() > LocationWidth)
            continue;
        const QString text = child.InnerText();
        double number = 0;
        if (VxSstBenutzerBase::ReadNumber(text, number)) {
            m_values->Append();
            SetFieldByName(*m_values, ColWert, number);
            SetFieldByName(*m_values, ColLocation, path);
            m_values->Post();
        } else {
            collectNumericElements(child, path);
        }
    }
}

void TFrmVxKursUpdateAuswahl::ShowLocation(const QString &path)
{
    if (!m_pageWritten || !m_valuesListed)
        return;
    const HtmlNode *element = m_document.FindByPath(path);
    // A path not found on this page leaves the view unchanged.
    if (!element)
        return;
    wbAuswahl->setHtml(m_document.StaticCopy(element));
    wbAuswahl->scrollToAnchor(HtmlDocument::HighlightAnchor);
}

void TFrmVxKursUpdateAuswahl::AfterScroll(CClientDataSet &dataSet)
{
    TFrmModalDialog::AfterScroll(dataSet);
    // Only user moves redraw; walks made with m_internalMove set do not.
    if (!m_internalMove && m_valuesListed && !m_values->IsEmpty())
        ShowLocation(FieldText(*m_values, ColLocation));
}

void TFrmVxKursUpdateAuswahl::cmdRPClick()
{
    MarkValue(QStringLiteral("RP"));
}

void TFrmVxKursUpdateAuswahl::cmdAPClick()
{
    MarkValue(QStringLiteral("AP"));
}

void TFrmVxKursUpdateAuswahl::cmdWhrgClick()
{
    MarkValue(QStringLiteral("WHRG"));
}

void TFrmVxKursUpdateAuswahl::MarkValue(const QString &flag)
{
    CDbTable &values = *m_values;
    // Nothing to do on an empty list or when the current row already has the flag.
    if (values.IsEmpty() || HasFlag(FieldText(values, ColState), flag))
        return;
    // The old value is restored rather than false, so a call from MarkLocation keeps suppression
    // on for the rest of its walk.
    const bool wasInternal = m_internalMove;
    m_internalMove = true;
    const auto reset = MakeCleanupGuard([this, wasInternal] { m_internalMove = wasInternal; });
    const int row = values.RecNo();
    // The flag is first removed from every other row. With row 3 at "RP", marking RP on row 5 at
    // "AP" leaves row 3 "" and row 5 "AP;RP".
    for (values.First(); !values.Eof(); values.Next()) {
        const QString state = FieldText(values, ColState);
        if (!HasFlag(state, flag))
            continue;
        QString rest;
        RemoveFlag(state, flag, rest);
        values.Edit();
        SetFieldByName(values, ColState, rest);
        values.Post();
    }
    // Returns to the marked row, since the walk left the cursor at the end.
    values.SetRecNo(row);
    QString state;
    AddFlag(FieldText(values, ColState), flag, state);
    values.Edit();
    SetFieldByName(values, ColState, state);
    values.Post();
}

bool TFrmVxKursUpdateAuswahl::HasFlag(const QString &text, const QString &flag)
{
    return flagTokens(text).contains(flag);
}

void TFrmVxKursUpdateAuswahl::RemoveFlag(const QString &text, const QString &flag, QString &result)
{
    QStringList tokens = flagTokens(text);
    tokens.removeAll(flag);
    result = tokens.join(QLatin1Char(';'));
}

void TFrmVxKursUpdateAuswahl::AddFlag(const QString &text, const QString &flag, QString &result)
{
    // An existing flag leaves the text unchanged; "" plus RP gives "RP", and "RP" plus AP gives
    // "RP;AP".
    if (HasFlag(text, flag))
        result = text;
    else
        result = text.isEmpty() ? flag : text + QLatin1Char(';') + flag;
}

void TFrmVxKursUpdateAuswahl::MarkLocation(const QString &path, const QString &flag)
{
    CDbTable &values = *m_values;
    if (values.IsEmpty())
        return;
    const bool wasInternal = m_internalMove;
    m_internalMove = true;
    const auto reset = MakeCleanupGuard([this, wasInternal] { m_internalMove = wasInternal; });
    const int row = values.RecNo();
    bool found = false;
    for (values.First(); !values.Eof(); values.Next()) {
        // Paths are compared as whole strings.
        if (FieldText(values, ColLocation) == path) {
            found = true;
            break;
        }
    }
    // MarkValue acts on the current row, which the loop left on the match.
    if (found)
        MarkValue(flag);
    // Returns to the earlier row when RecNo reported one above zero; otherwise the cursor stays
    // where the search ended.
    if (row > 0)
        values.SetRecNo(row);
}
