#pragma once

#include "Money.h"

#include <QDate>
#include <QDomElement>
#include <QList>
#include <QString>

#include <optional>

class VxPersGFonds;

// The two print documents of a closed-end fund holding, built from plain data: the overall
// view (the holding's data, its loans and the yearly values from the fund's start to its end
// year) and the distributions (the fund's percentages beside the holding's amounts). The
// holding form collects the data from its tables; tests and benchmarks fill it directly.
namespace VxFundHoldingPrint {

enum Kind : int { Nothing = 0, Overview = 1, Distributions = 2 };

struct Loan
{
    QString name;
    QString bank;
    QString account;
    Money amount;
    Money balance;
};

// One year of the holding in the fund's currency.
struct YearValues
{
    int year = 0;
    Money payments;
    Money distributionsPlanned;
    Money distributionsActual;
    Money loanPayments;
    Money taxPlanned;
    Money taxActual;
    Money loanTax;
    Money residualValue;
    Money loanBalance;
};

// A distribution of the fund with the holding's amounts of the same date (none when the holding
// has no row of that date). A percent without value prints as 0.
struct Distribution
{
    QDate date;
    std::optional<double> plannedPercent;
    std::optional<double> actualPercent;
    std::optional<Money> planned;
    std::optional<Money> actual;
    QString sale; // yes/no text of the fund row's sale flag
};

struct Document
{
    Kind kind = Overview;
    QString thirdParty; // yes/no text
    QString person;
    QString fund;
    std::optional<QString> issuer;   // only when the issuer row exists
    std::optional<QString> fundKind; // only when the kind row exists
    int startYear = 0;
    int endYear = 0;
    QDate joining;
    Money participation;
    QString currency;
    QString partialSale; // yes/no text
    QString remarks;
    bool hasFund = false; // the holding's fund row exists: yearly values and distributions
    QList<Loan> loans;
    QList<YearValues> years;
    QList<Distribution> distributions;
};

// The "DRUCK" document (UTF-8), with the logo of the logged-in user.
QString BuildDocument(const Document &doc);

// The sections, each appended to the entry; the loans only when there are any, the other two
// as they come (the caller leaves them out without a fund).
void AddLoansSection(const QDomElement &entry, const QList<Loan> &loans);
void AddYearValuesSection(const QDomElement &entry, const QList<YearValues> &years);
void AddDistributionsSection(const QDomElement &entry, const QList<Distribution> &rows);

// The yearly values of the holding's current row from the first to the last year, both
// included (none when the last is before the first), each rounded to cents half to even. The
// holding's payments, distributions, tax results and residual values are read once; the loan
// columns ask the linked loans year by year.
QList<YearValues> CollectYearValues(VxPersGFonds &holding, int firstYear, int lastYear);

} // namespace VxFundHoldingPrint
