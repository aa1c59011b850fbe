#pragma once

#include <QDate>

#include <map>
#include <vector>

// Depreciation of a real-estate object for tax purposes: an ordered list of linear and
// degressive rates applied one after the other to what remains of the basis. Pure functions
// without a database; VxImmobilie reads its scenario into these records and writes the result
// into the yearly rows.
namespace ImmoAfa {

struct Rate
{
    int kind = 1;      // 1 linear, 2 degressive (VxImmoAfaArt)
    int years = 0;     // 0: a linear rate runs 100 / rate whole years
    double rate = 0.0; // percent per year
};

struct Input
{
    double basis = 0.0;
    QDate start;             // first day of depreciation
    QDate end;               // optional last day: depreciation ends there
    std::vector<Rate> rates; // in the order of their positions
};

// The depreciation of every year a rate touches, unrounded (the caller rounds once when it
// stores the amount). Years a rate touches with 0 months are present with 0.
//
// Rates follow one another: the next rate starts at the end date of the one before and works
// on what that one left. A linear rate writes basis-left × rate per full year, and in its first
// and last year only the months of its own span (13 − start month, end month − 1, or end month −
// start month when both fall in one year); amounts of one year from several rates add up. A
// degressive rate starts on 1 January of its start's year and writes rate × what is left for
// each of its years. The optional end cuts a rate short (a degressive rate still writes the
// end's year) and a rate starting on or after it writes nothing. Nothing without a start date
// or without a basis above 0.
std::map<int, double> Compute(const Input &input);

// The yearly rent or costs of a parameter row: value × (1 + growth / 100) ^ (year − from) for
// every year from..to; a year whose value is exactly 0 is left out, and nothing when from or to
// is not above 0.
std::map<int, double> GrowByYears(int fromYear, int toYear, double value, double growth);

} // namespace ImmoAfa
