#pragma once

#include "Variant.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CDbTable;
class HtmlDocument;
class VxKursUpdateDef;
class VxWertpapier;
class VxWhrg;

// One GET of a price page (http or https only, checked first; no user, password or proxy; the
// client's default receive time-out). A page may be at most "MaxAntwortMB" megabytes (default
// 8) and take at most "MaxAbrufSekunden" seconds (default 120), the settings below
// PriceUpdateSettingsKey. Raises VxError with the German text of any failure.
QByteArray FetchPriceWebPage(const QString &url);
inline const QString PriceUpdateSettingsKey = QStringLiteral("\\Quorvel\\Kursupdate");
constexpr qint64 PriceUpdateMaxPageBytes = 8ll * 1024 * 1024;
constexpr int PriceUpdateTotalTimeoutMs = 120000;

// The web price update: for every kind of item (security types, or the currencies) with a
// price source, each item's page is loaded from the source's URL template filled with the
// item's identifiers and the values are read at the source's stored positions. Subclasses
// list the kinds (FillTypes) and write one kind's items (UpdateType); today is the clock's.
//
// An item whose page cannot be loaded or read, or shows no number where the source's positions
// point, is not updated: it is noted under its name with the reason (Failures) and the run goes
// on with the next item. Errors of a kind's source (a deleted source, a source without
// placeholders or positions) end the run: the message goes to OnError, once, and Run answers
// false; what was posted before stays. Run answers true only when every item was updated.
//
//   VxSstBenutzerWPKurs prices;
//   prices.OnError = errorBox;
//   const bool ok = prices.Run();
class VxSstBenutzerBase
{
public:
    // The columns of the type list.
    static inline const QString ColArtId = QStringLiteral("ArtId");
    static inline const QString ColArtBez = QStringLiteral("ArtBez");
    static inline const QString ColDefId = QStringLiteral("DefId");

    VxSstBenutzerBase();
    virtual ~VxSstBenutzerBase();

    // The kinds with their chosen source (DefId, empty for none), filled on first use.
    CDbTable *GetTypes();
    VxKursUpdateDef *Sources() const { return m_sources.get(); }

    // Updates every kind that has a source; true when at least one was updated and no error
    // occurred.
    bool Run();

    // The values of the kinds of value (short names "AP", "RP", "WHRG") for the current source
    // and item, in the order asked; Null entries where the page has none. Raises VxError for
    // a source without placeholders or positions and for an empty page.
    Variant GetSourceValues(const QStringList &names);
    // The page at the address (http or https only); empty when the answer is empty. Raises the
    // fetch's error.
    QByteArray FetchPageText(const QString &url);
    // The current source's path for the kind of value; empty when it has none.
    QString FindValueLocation(const QString &name);
    // The number at the path; Null when the path leads nowhere or the text is no number.
    static Variant ReadValueAtLocation(const HtmlDocument &document, const QString &path);
    // The number a text reads as: German or English notation, else with a dot; a number of
    // MaxPageNumber or more (or not finite) is none.
    static bool ReadNumber(const QString &text, double &value);
    static constexpr double MaxPageNumber = 1e14;

    void GetCurrentTypeName(QString &name);
    virtual void GetPlaceholderValue(const QString &name, QString &value);
    virtual int GetItemCount() { return 0; }
    // The current item as the user knows it ("Wertpapier „Name“ (WKN ...)", "Währung USD").
    virtual QString GetCurrentItemName() { return QString(); }

    // What the last Run did: the items whose values were stored, and each item not updated,
    // named, with the reason.
    int StoredCount() const { return m_stored; }
    const QStringList &Failures() const { return m_failures; }

    std::function<void(VxSstBenutzerBase &)> OnTypeStarted;
    std::function<void(VxSstBenutzerBase &)> OnItemsOpened;
    std::function<void(VxSstBenutzerBase &)> OnItemStarted;
    // The error box; without one errors go to the trace only.
    std::function<void(const QString &message)> OnError;

    // The German messages of this run.
    static QString MissingSourceText();
    static QString NoPlaceholdersText(const QString &source);
    static QString NoPositionsText(const QString &source);
    static QString EmptyPageText(const QString &url);
    static QString NoValueText(const QString &url);

protected:
    virtual void FillTypes() = 0;
    virtual void UpdateType() = 0;

    void appendType(int id, const QString &caption, const Variant &sourceId);
    static Variant sourceIdOf(const Variant &paramValue);
    void reportError(const QString &message);
    // Raises the errors that make every item of the current source fail alike.
    void checkSource();
    // Updates the current item: `update` answers whether it stored values; when it stores
    // none or raises, the item is noted as not updated and the run goes on.
    void runItem(const std::function<bool()> &update);
    // Edits the row of the day (a dated price or rate), or appends one.
    static void editRowOfDay(CDbTable &rows, const QString &dateColumn, const QDate &day);
    // Posts the item's row; a refused post cancels the change before the error goes on.
    static void postItemRow(CDbTable &table);

private:
    std::unique_ptr<CDbTable> m_types;
    std::unique_ptr<VxKursUpdateDef> m_sources;
    QString m_indexCurrency;
    QString m_lastUrl;
    int m_stored = 0;
    QStringList m_failures;
};

// Today's purchase and sale prices of every security held by a person or marked for the price
// update, per security type with the source assigned to that type (PrmKUQ... parameters).
class VxSstBenutzerWPKurs : public VxSstBenutzerBase
{
public:
    VxSstBenutzerWPKurs();
    ~VxSstBenutzerWPKurs() override;

    void GetPlaceholderValue(const QString &name, QString &value) override;
    int GetItemCount() override;
    QString GetCurrentItemName() override;
    VxWertpapier *Securities() const { return m_securities.get(); }

protected:
    void FillTypes() override;
    void UpdateType() override;

private:
    // Today's prices of the current security; false when the page gives none.
    bool storePrices(VxKursUpdateDef &source);

    std::unique_ptr<VxWertpapier> m_securities;
};

// Today's rate of every currency other than the index currency (source PrmKUQWhrg); the page
// quotes one unit, the rate is kept for the currency's unit count.
class VxSstBenutzerWhrgKurs : public VxSstBenutzerBase
{
public:
    VxSstBenutzerWhrgKurs();
    ~VxSstBenutzerWhrgKurs() override;

    void GetPlaceholderValue(const QString &name, QString &value) override;
    int GetItemCount() override;
    QString GetCurrentItemName() override;

protected:
    void FillTypes() override;
    void UpdateType() override;

private:
    // Today's rate of the current currency; false when the page gives none.
    bool storeRate();

    std::unique_ptr<VxWhrg> m_currencies;
};
