/*
 * Works out yearly tax depreciation by chaining rates over one running remainder of the basis, and
 * grows a yearly value by a percentage. Compute walks the rates in order, moves the start date to
 * where the previous rate ended and hands each span to linearStep or degressiveStep. Both steps
 * lower the same remaining value and add into the same year map, so a year touched by two rates
 * sums their amounts. GrowByYears hands each year to GrowValueByYears.
 */
#include "contracts/VxImmoAfa.h"

#include "persons/VxFinancial.h"

#include <cmath>

namespace ImmoAfa {

namespace {

constexpr int LinearKind = 1;

// The yearly amount is fixed from what remains when the span starts, so every full year gets the
// same amount. Example: remaining 100000, rate 2, start 1 April 2020, end 1 April 2070 gives 9 ×
// 2000 / 12 = 1500 for 2020, 2000 for each year in between, and 3 × 2000 / 12 = 500 for 2070.
void linearStep(const QDate &start, const QDate &end, double rate, double &remaining,
                std::map<int, double> &amounts)
{
    const double yearly = remaining * rate / 100.0;
    for (int year = start.year(); year <= end.year(); ++year) {
        int months = 12;
        if (year == start.year() && year == end.year())
            months = end.month() - start.month();
        else if (year == start.year())
            months = 13 - start.month();
        else if (year == end.year())
            months = end.month() - 1;
        const double amount = months * yearly / 12.0;
        remaining -= amount;
        amounts[year] += amount;
    }
}

// The end year is excluded, and each year takes the rate of what is left at that point: 100000 at
// 5 % gives 5000, then 4750, then 4512.50.
void degressiveStep(const QDate &start, const QDate &end, double rate, double &remaining,
                    std::map<int, double> &amounts)
{
    for (int year = start.year(); year < end.year(); ++year) {
        const double amount = remaining * rate / 100.0;
        remaining -= amount;
        amounts[year] += amount;
    }
}

} // namespace

std::map<int, double> Compute(const Input &input)
{
    std::map<int, double> amounts;
    if (!input.start.isValid() || !(input.basis > 0.0))
        return amounts;
    double remaining = input.basis;
    QDate start = input.start;
    for (const Rate &rate : input.rates) {
        int years = rate.years;
        // A linear rate without years runs whole years only: rate 3 gives floor(33.33) = 33 years.
        // Any other rate without years is skipped below.
        if (years < 1 && rate.kind == LinearKind && rate.rate > 0.0)
            years = int(std::floor(100.0 / rate.rate));
        if (years < 1)
            continue;
        if (rate.kind != LinearKind)
            start = QDate(start.year(), 1, 1);
        if (input.end.isValid() && start >= input.end)
            break;
        QDate end = start.addYears(years);
        if (input.end.isValid() && input.end < end) {
            end = input.end;
            // One more year makes degressiveStep's exclusive bound reach the end's own year.
            if (rate.kind != LinearKind)
                end = end.addYears(1);
        }
        if (rate.kind == LinearKind)
            linearStep(start, end, rate.rate, remaining, amounts);
        else
            degressiveStep(start, end, rate.rate, remaining, amounts);
        // The next rate begins on this rate's end date and works on the remainder left here.
        start = end;
    }
    return amounts;
}

std::map<int, double> GrowByYears(int fromYear, int toYear, double value, double growth)
{
    std::map<int, double> values;
    if (fromYear <= 0 || toYear <= 0)
        return values;
    for (int year = fromYear; year <= toYear; ++year) {
        const double grown = GrowValueByYears(fromYear, year, value, growth);
        if (grown != 0.0)
            values[year] = grown;
    }
    return values;
}

} // namespace ImmoAfa
