#pragma once

#include "HtmlDocument.h"
#include "TFrmModalDialog.h"

#include <QByteArray>
#include <QTextBrowser>

#include <functional>
#include <memory>

class CDataSource;
class CDbGrid;
class CDbTable;
class QGroupBox;
class QLabel;

// The page view of the locator: a static copy of the page, nothing loaded from anywhere
// (images, style sheets and links are not followed).
class CStaticPageView : public QTextBrowser
{
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl &name) override;
};

// "Werte suchen": loads a price page once, lists every element whose whole text is a number
// with its location path, highlights the element of the selected row on a static copy of the
// page and lets the user flag rows as "AP", "RP" (price sources) or "WHRG" (rate sources).
// Each flag is held by one row at most. "Übernehmen" (1) or "Abbruch" (2, also the close
// box) end it; the source form reads the flagged rows.
class TFrmVxKursUpdateAuswahl : public TFrmModalDialog
{
    Q_OBJECT
public:
    static inline const QString ColWert = QStringLiteral("Wert");
    static inline const QString ColLocation = QStringLiteral("Location");
    static inline const QString ColState = QStringLiteral("State");

    explicit TFrmVxKursUpdateAuswahl(QWidget *owner = nullptr);
    ~TFrmVxKursUpdateAuswahl() override;

    // Prepares the form for the page: fetches it (a failure is shown, then VxAbort), then
    // lists its numbers, marks the stored positions (callback) and shows the first one.
    void Init(const QString &url, bool currencySource);
    void MarkLocation(const QString &path, const QString &flag);

    CDbTable *ValueList() const { return m_values.get(); }
    bool InternalMove() const { return m_internalMove; }
    void SetInternalMove(bool on) { m_internalMove = on; }
    const HtmlDocument &Document() const { return m_document; }

    // Called once after the values were listed.
    std::function<void(TFrmVxKursUpdateAuswahl &)> Callback;

    void cmdRPClick();
    void cmdAPClick();
    void cmdWhrgClick();
    void cmdSearchValsClick();

    void FetchPage(const QString &url);
    void ShowLocation(const QString &path);
    void MarkValue(const QString &flag);
    static bool HasFlag(const QString &text, const QString &flag);
    static void RemoveFlag(const QString &text, const QString &flag, QString &result);
    static void AddFlag(const QString &text, const QString &flag, QString &result);

    QWidget *pnlBrowser = nullptr;
    CStaticPageView *wbAuswahl = nullptr;
    QLabel *pnlCaption = nullptr;
    CDataSource *srcFloatVals = nullptr;
    CDbGrid *grdFloatVals = nullptr;
    QGroupBox *grpKennzeichnung = nullptr;
    QPushButton *cmdRP = nullptr;
    QPushButton *cmdAP = nullptr;
    QPushButton *cmdWhrg = nullptr;
    QPushButton *cmdSearchVals = nullptr;

protected:
    void AfterScroll(CClientDataSet &dataSet) override;

private:
    // The page is in the view: parse it, list its numbers, mark, show the first.
    void pageLoaded();
    void listValues();
    void collectNumericElements(const HtmlNode &element, const QString &prefix);

    std::unique_ptr<CDbTable> m_values;
    QByteArray m_pageText;
    HtmlDocument m_document;
    bool m_pageWritten = false;
    bool m_valuesListed = false;
    bool m_internalMove = false;
};
