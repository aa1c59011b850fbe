#pragma once

#include "Variant.h"

#include <QByteArray>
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
// client's default time-out). Raises VxError with the German text of any failure.
QByteArray FetchPriceWebPage(const QString &url);

// The web price update: for every kind of item (security types, or the currencies) with a
// price source, each item's page is loaded from the source's URL template filled with the
// item's identifiers and the values are read at the source's stored positions. Subclasses
// list the kinds (FillTypes) and write one kind's items (UpdateType); today is the clock's.
//
// Errors end the run: the message goes to OnError (the form's error box) and Run answers
// false; what was posted before stays. A page that cannot be loaded is reported by the fetch
// and again by the run, as the import forms always did.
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
    // The page at the address (http or https only); empty when the answer is empty.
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

protected:
    virtual void FillTypes() = 0;
    virtual void UpdateType() = 0;

    void appendType(int id, const QString &caption, const Variant &sourceId);
    static Variant sourceIdOf(const Variant &paramValue);
    void reportError(const QString &message);

private:
    std::unique_ptr<CDbTable> m_types;
    std::unique_ptr<VxKursUpdateDef> m_sources;
    QString m_indexCurrency;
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
    VxWertpapier *Securities() const { return m_securities.get(); }

protected:
    void FillTypes() override;
    void UpdateType() override;

private:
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

protected:
    void FillTypes() override;
    void UpdateType() override;

private:
    std::unique_ptr<VxWhrg> m_currencies;
};
