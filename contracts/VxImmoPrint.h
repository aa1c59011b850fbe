#pragma once

#include "Money.h"
#include "Variant.h"

#include <QDate>
#include <QList>
#include <QString>

class VxPersImmobilie;

// The print document "Immobilie" of one real-estate object seen through one owner share, built
// from plain values so that it needs no form: the object's data, its depreciation with the
// scenario's rates, the loans linked to the share and the share's yearly results.
namespace ImmoPrint {

inline const QString Caption = QStringLiteral("Immobilie");

struct Rate
{
    QString kind;
    int years = 0;
    double rate = 0.0;
};

struct Loan
{
    QString name;
    QString bank;
    QString account;
    Money amount;
    Money balance;
};

// One year of the section "EA", in the object's currency.
struct Year
{
    int year = 0;
    Money rent;
    Money costs;
    Money loans;
    Money liquid;
    Money tax;
    Money loanBalance;
};

// A Null value leaves its label without value.
struct Data
{
    QString person;
    QString name;
    QString kind;
    Variant plotArea;
    Variant livingSpace;
    Variant rentedArea;
    int constructionYear = 0; // printed only above 0
    Variant purchasePrice;
    Variant value;
    QString currency; // empty: the object has no currency
    Variant share;
    QDate acquired;
    QString remarks;

    Variant depreciationBasis;
    QDate depreciationStart;
    QDate depreciationEnd;
    QList<Rate> rates; // in the order of their positions

    QList<Loan> loans;        // no section without links
    bool yearSection = false; // the object has yearly rows and owners
    QList<Year> years;
};

QString Build(const Data &data);

// The share's results of every year from first to last: rent, costs and loan payments alone,
// all three together, the tax result and the loans' balance at the year's end, each in the
// object's currency. The share table stands on the share.
QList<Year> CollectYears(VxPersImmobilie &share, int firstYear, int lastYear);

} // namespace ImmoPrint
