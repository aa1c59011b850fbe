#pragma once

#include "Variant.h"

#include <QString>

#include <memory>
#include <vector>

// One placeholder of a URL template: its name (without "{$" and "}") and the value that
// replaces it, empty until set.
struct VxURLParam
{
    QString Name;
    QString Value;
};

// The placeholders of a price-source URL template ("{$WKN}", "{$ISIN}", "{$SYM}", "{$WHRG}",
// "{$IDXWHRG}" and any other name a user writes): parse the template, set the values the caller
// knows, expand the same template. Names are kept once each in the order of their first
// occurrence and compared exactly (letter case counts).
//
//   VxURLParamManager params;
//   params.ParseTemplate(url);
//   params.SetValue(QStringLiteral("WKN"), wkn);
//   const QString address = params.Expand(url);
class VxURLParamManager
{
public:
    // Replaces the list by the placeholders of the template. A "{$" without a "}" after it
    // ends the scan; a "}" before the first "{$" is plain text.
    void ParseTemplate(const QString &templateText);
    // Sets the value of the placeholder of that exact name; an unknown name is ignored.
    void SetValue(const QString &name, const QString &value);
    // The template with every listed placeholder replaced by its value (empty when never set);
    // other text stays as it is. The template is scanned once: a value is never scanned again,
    // so a value that itself reads "{$ISIN}" stays as it is.
    QString Expand(const QString &templateText) const;
    // The names in list order as an array (first index 0); Null when the list is empty.
    Variant GetNames() const;
    // The placeholder of exactly that name, or none.
    VxURLParam *FindParam(const QString &name);
    const VxURLParam *FindParam(const QString &name) const;

    int Count() const { return int(m_params.size()); }
    const VxURLParam &At(int index) const { return *m_params.at(size_t(index)); }

private:
    std::vector<std::unique_ptr<VxURLParam>> m_params;
};
