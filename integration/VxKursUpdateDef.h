#pragma once

#include "Variant.h"
#include "assets/VxURLParamManager.h"
#include "table/CDbTable.h"

#include <QString>

// The price sources of the web price update (table VxKursUpdateDef): a URL template with
// placeholders ("{$WKN}", "{$ISIN}", "{$SYM}", "{$IDXWHRG}", "{$WHRG}"), whether the source
// reads exchange rates or security prices, the currency of its prices, and per kind of value
// ("AP", "RP", "WHRG") the location path of the value on the page (detail table
// VxKursUpdatePos, at most one position per kind).
//
// The template of the current row is parsed whenever the row changes; placeholder values
// live in memory until then. Changing the URL deletes the source's positions: they belonged
// to the old page. The deletion is saved with the URL (a transaction of its own when none is
// open) and taken back when the edit is cancelled. A new row joins its positions to the
// transaction the table has open, so positions marked while a new source is entered are saved
// or dropped with it.
class VxKursUpdateDef : public CDbTable
{
public:
    explicit VxKursUpdateDef(QObject *parent = nullptr);

    int GetId() const;
    void GetUrl(QString &url) const;
    bool IsCurrencySource() const;
    bool UsesSecurityCurrency() const;
    int GetCurrencyId() const;
    void SetId(int id);
    void SetIsCurrencySource(bool on);
    void SetUsesSecurityCurrency(bool on);

    void SetPlaceholderValue(const QString &name, const QString &value);
    // The template with the placeholder values put in as they are (the HTTP client encodes
    // what an address cannot carry).
    void GetExpandedUrl(QString &url) const;
    // The distinct names as an array, Null when the template has none.
    Variant GetPlaceholderNames() const;
    void ParseUrlTemplate();

    // Sets the position of the kind of value: moves the source's existing one, else appends.
    void SetPosition(const QString &path, int valueId);
    void DeletePositions();
    // The positions of the current source (detail table, created on first use).
    CDbTable *GetPositions();
    // The path of the kind of value on the current source's page; empty without one.
    QString FindPosition(int valueId);

protected:
    void AfterInsertHook() override;
    void BeforePostHook() override;
    void FieldChangedHook(CField &field) override;
    void AfterPostHook() override;
    void AfterCancelHook() override;
    void CurrentRecordChanged() override;

private:
    VxURLParamManager m_params;
    bool m_ownTransaction = false;   // started by a URL change outside any transaction
    CDbTable *m_positions = nullptr; // owned as related table
};

// Registers VxKursUpdateDef under its class name.
void RegisterPriceSourceTableClasses();
