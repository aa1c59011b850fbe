#pragma once

#include "Money.h"
#include "Variant.h"

#include <QList>
#include <QString>

#include <vector>

// The print document "Einkommensteuer" of the assessment form, written from a plain tree of the
// rows the form's grid shows: the form turns its grid into this tree, tests build it by hand.
namespace EStAssessmentPrint {

// One printed cell: the column's caption and the text shown. The value column ("Wert") holds
// computed value + user value, already formatted.
struct Cell
{
    QString caption;
    QString text;
    bool value = false;
};

enum class RowKind { Person, PersonPosition, HouseholdPosition };

struct Row
{
    RowKind kind = RowKind::HouseholdPosition;
    QList<Cell> cells;        // the visible columns without the user-value columns
    std::vector<Row> details; // the rows of the detail level under this row
};

struct Header
{
    int year = 0;
    Variant tax;
    Variant surcharge;
    Variant averageRate;
    Variant marginalRate;
    bool capitalAtPersonalRate = false;
    bool childAllowanceApplied = false;
    QString currencyCode; // the index currency's code; empty without one
};

inline const QString Caption = QStringLiteral("Einkommensteuer");
inline const QString CapitalNote =
    QStringLiteral("Kapitaleinkünfte wurden mit dem pers. Steuersatz angesetzt");
inline const QString ChildAllowanceNote =
    QStringLiteral("Gemäß Günstigerprüfung wurde der Kinderfreibetrag angesetzt");

// "#,##0.00" in German notation.
QString FormatMoney(const Variant &value);
// "#0.0000" followed by " %".
QString FormatRate(const Variant &value);

// The document: logo (when the parameter value is set), caption, currency, the assessment's
// values and notes, and, when there are rows, the tax data as runs of rows per level.
QString BuildXml(const Header &header, const std::vector<Row> &rows, const Variant &logo);

} // namespace EStAssessmentPrint
