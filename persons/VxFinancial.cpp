/*
 * Implements the shared calculation helpers: the 30/360 day count, compound growth and the inverse
 * rate, master-table lookups and two list helpers. Growth over whole years multiplies by repeated
 * squaring in integerPower, growth over a day span uses std::pow with years of 365.25 days, and
 * every rate function ends in GrowthRateForYears. Each master-table lookup goes through lookup,
 * which builds a one-column SELECT filtered on the key column, names it by table, key and result
 * column for VxPreparedRead, and binds the key as argument 0.
 */
#include "persons/VxFinancial.h"

#include "persons/MasterDataSchema.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"

#include <algorithm>
#include <cmath>

using namespace MasterDataSchema;

namespace {

// Day of month as 30/360 counts it: 31 becomes 30, and with endOfMonth the last day of any month
// becomes 30 too, so 28 February 2023 counts as 30 there but stays 28 without it.
int dayOf30360(const QDate &date, bool endOfMonth)
{
    if (endOfMonth && date.day() == date.daysInMonth())
        return 30;
    return std::min(date.day(), 30);
}

// base ^ exponent by repeated squaring, as whole-year growth is computed.
double integerPower(double base, int exponent)
{
    double result = 1.0;
    // Walks the exponent's bits: for 5 (binary 101) the result takes base and base^4, giving
    // base^5 after three rounds.
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1)
            result *= base;
        base *= base;
    }
    return result;
}

// (ratio ^ (1 / years) - 1) * 100.
double growthRate(double ratio, double years)
{
    // A negative ratio means start and end have opposite signs; std::pow of a negative base with a
    // fractional exponent gives NaN, so 0 is returned instead. A ratio of 0 gives -100.
    if (ratio < 0.0)
        return 0.0; // no rate turns a value into one of the other sign
    return (std::pow(ratio, 1.0 / years) - 1.0) * 100.0;
}

// One column of the row of a master table with the key (argument 0); Null without the row.
Variant lookup(const QString &table, const QString &keyColumn, const Variant &key,
               const QString &resultColumn)
{
    Variant result = Var::null();
    bool found = false;
    VxPreparedRead::Run(
        QStringLiteral("Lookup.%1.%2.%3").arg(table, keyColumn, resultColumn),
        [&] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(table, table);
            stmt->AddAttribute(resultColumn)->AddItem(StmtItemKind::Column, table, resultColumn);
            stmt->AddAttribute(keyColumn, true)->AddItem(StmtItemKind::Column, table, keyColumn);
            // The key is bound as a parameter of the statement, not written into its text.
            const QString val = QStringLiteral("Val_") + keyColumn;
            stmt->SetLiteral(val, VxPreparedRead::Arg(0));
            stmt->AddCondition(keyColumn, QStringLiteral("="), val);
            return stmt;
        },
        {key},
        [&](const QSqlQuery &row) {
            // Only the first row counts: found is set even when its value is Null, so a later row
            // cannot replace it.
            if (!found && !row.value(0).isNull())
                result = row.value(0);
            found = true;
        });
    return result;
}

QString lookupText(const QString &table, const QString &keyColumn, const Variant &key,
                   const QString &resultColumn)
{
    const Variant value = lookup(table, keyColumn, key, resultColumn);
    return Var::isNullOrEmpty(value) ? QString() : value.toString();
}

} // namespace

int Days30360(bool endOfMonth, const QDateTime &start, const QDateTime &end)
{
    // Compares date and time, so an end earlier on the same day also gives 0.
    if (end < start)
        return 0;
    const QDate s = start.date();
    const QDate e = end.date();
    // Whole months between the two months, e.g. 15 January to 14 March: 30 * 2 + (14 - 15) + 1 =
    // 60 days.
    const int months = (12 * e.year() + e.month()) - (12 * s.year() + s.month());
    return 30 * months + (dayOf30360(e, endOfMonth) - dayOf30360(s, endOfMonth)) + 1;
}

int Days30360(bool endOfMonth, const QDate &start, const QDate &end)
{
    // Counted on the dates alone: a loan schedule asks this for every period, and a local
    // QDateTime of midnight would cost a time-zone lookup each time.
    if (end < start)
        return 0;
    const int months = (12 * end.year() + end.month()) - (12 * start.year() + start.month());
    return 30 * months + (dayOf30360(end, endOfMonth) - dayOf30360(start, endOfMonth)) + 1;
}

double YearSpan(const QDate &date1, const QDate &date2)
{
    // Order does not matter, the day difference is taken absolute; e.g. 730 days give 730 / 365.25
    // ≈ 1.9986 years.
    return double(std::llabs(date1.daysTo(date2))) / 365.25;
}

double GrowValueByYears(int fromYear, int toYear, double amount, double rate)
{
    const double base = 1.0 + rate / 100.0;
    // A base below 0 is a rate under -100 %; exactly -100 % gives base 0, so integerPower returns
    // 0 for any later year and the result is 0.
    if (rate == 0.0 || toYear <= fromYear || base < 0.0)
        return amount;
    return amount * integerPower(base, toYear - fromYear);
}

double GrowValue(const QDate &date1, const QDate &date2, double amount, double rate)
{
    return GrowValueOverDays(std::llabs(date1.daysTo(date2)), amount, rate);
}

double GrowValueOverDays(qint64 days, double amount, double rate)
{
    const double span = double(days) / 365.25;
    const double base = 1.0 + rate / 100.0;
    // Same guards as by whole years; e.g. 365 days at 10 % give amount * 1.1^(365 / 365.25),
    // slightly under 1.1 times the amount.
    if (rate == 0.0 || span <= 0.0 || base < 0.0)
        return amount;
    return amount * std::pow(base, span);
}

double GrowthRateForYears(double years, double startValue, double endValue)
{
    // Equal values return 0 at once; an end of 0 with a nonzero start reaches growthRate with
    // ratio 0 and gives -100.
    if (startValue == 0.0 || endValue == startValue || years <= 0.0)
        return 0.0;
    return growthRate(endValue / startValue, years);
}

double GrowthRateByYears(int fromYear, int toYear, double startValue, double endValue)
{
    // Converted to double before subtracting, so a toYear before fromYear arrives as negative
    // years and yields 0.
    return GrowthRateForYears(double(toYear) - double(fromYear), startValue, endValue);
}

double GrowthRateBetween(const QDate &date1, const QDate &date2, double startValue, double endValue)
{
    return GrowthRateForYears(YearSpan(date1, date2), startValue, endValue);
}

QString GetIntervalName(int intervalId)
{
    return lookupText(IntervallTable, IntervallId, intervalId, IntervallBez);
}

int GetIntervalMonths(int intervalId)
{
    const Variant months = lookup(IntervallTable, IntervallId, intervalId, IntervallAnzMon);
    // A missing row or empty value reads as 0 months, which GetIntervalsPerYear turns into 0
    // intervals.
    return Var::isNullOrEmpty(months) ? 0 : int(Var::toInt64(months));
}

int GetIntervalsPerYear(int intervalId)
{
    const int months = GetIntervalMonths(intervalId);
    // Truncating division: 1 month gives 12, 5 months give 2, 13 months give 0.
    return months > 0 ? 12 / months : 0;
}

QString GetContractKindName(int contractKindId)
{
    return lookupText(BetArtTable, BetTypId, contractKindId, BetTypBez);
}

QString GetRiskClassName(int riskClassId)
{
    return lookupText(RisikoTable, RisikoId, riskClassId, RisikoBez);
}

Variant GetIncomeExpenseGroupIds()
{
    QVariantList ids;
    VxPreparedRead::Run(
        QStringLiteral("VxEASonstGruppe.Ids"),
        [] {
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(EAGrpTable, EAGrpTable);
            stmt->AddAttribute(EAGrpId)->AddItem(StmtItemKind::Column, EAGrpTable, EAGrpId);
            stmt->AddSort(EAGrpId);
            return stmt;
        },
        {}, [&](const QSqlQuery &row) { ids << row.value(0).toInt(); });
    return ids;
}

Variant GetAllTransactionKindIds()
{
    // A fixed list; no table is read.
    return QVariantList{1, 2, 3, 4, 5, 6, 7, 8};
}

int FindPriceUpdateValueId(const QString &shortName)
{
    const Variant id = lookup(KUWertTable, KUWertKurzbez, shortName, KUWertId);
    return Var::isNullOrEmpty(id) ? 0 : int(Var::toInt64(id));
}

QString GetPriceUpdateValueName(const QString &idText)
{
    // Only a whole number can name a key; a text compared with the key column would be turned
    // into a number by the server in its own way ("1abc" reads as 1 on MariaDB).
    bool ok = false;
    const int id = idText.trimmed().toInt(&ok);
    return ok ? lookupText(KUWertTable, KUWertId, id, KUWertKurzbez) : QString();
}

bool VarInList(const Variant &value, const Variant &list)
{
    // A list that is no array is compared with the value directly.
    if (!Var::isArray(list))
        return Var::equals(list, value);
    const QVariantList elements = list.toList();
    return std::any_of(elements.begin(), elements.end(),
                       [&](const QVariant &element) { return Var::equals(element, value); });
}

Variant VarArrayExclude(const Variant &excluded, const Variant &source)
{
    // The excluded side may be one value or an array, since each element is tested through
    // VarInList.
    if (!Var::isArray(source))
        return source;
    QVariantList result;
    for (const QVariant &element : source.toList())
        if (!VarInList(element, excluded))
            result << element;
    return result;
}
