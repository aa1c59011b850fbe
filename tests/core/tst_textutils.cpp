/*
 * Data-driven tests for the text, date, number and variant helpers: each _data slot fills a table,
 * and its partner slot fetches one row and compares the helper's result. Positions given to the
 * tokenizer and the line reader are 1-based and passed by reference, so the callers here step over
 * the delimiter themselves. Number parsers are compared exactly, not within a tolerance. One slot
 * checks month counting against repeated month stepping over some 216,500 date pairs, and another
 * uses a live-instance counter to prove that freeing a pointer list deletes each object once.
 */
#include "support/TextUtils.h"

#include <QList>
#include <QRegularExpression>
#include <QTest>

using Tokens = QList<std::pair<QString, qsizetype>>;
// Lets the pair list serve as a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(Tokens)

namespace {

// Each token with the position the call left behind, stepping over the delimiter as callers do.
Tokens tokenize(const QString &text, QChar delimiter)
{
    Tokens out;
    qsizetype pos = 1;
    while (pos <= text.size()) {
        const QString token = NextToken(text, delimiter, pos);
        out.append({token, pos});
        ++pos;
    }
    return out;
}

// Builds a QVariantList from a braced list so table rows can write list({1, 2, 3}).
QVariantList list(std::initializer_list<QVariant> items)
{
    return QVariantList(items);
}

// Counts live instances in a static, so the test can see how many objects FreeListItems deleted.
struct Counted
{
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

} // namespace

class TestTextUtils : public QObject
{
    Q_OBJECT
private slots:
    void nextToken_data();
    void nextToken();
    void readTextLine();
    void splitKeyValue_data();
    void splitKeyValue();
    void occurrences_data();
    void occurrences();
    void freeListItemsLeavesNoDanglingPointers();
    void newGuidText();

    void normalizeDateTime_data();
    void normalizeDateTime();
    void swapDecimalSeparators_data();
    void swapDecimalSeparators();
    void tryParseFloatAnyFormat_data();
    void tryParseFloatAnyFormat();
    void tryParseFloatDot_data();
    void tryParseFloatDot();

    void incMonthToDay_data();
    void incMonthToDay();
    void incMonthToDayKeepsTime();
    void wholeYearsBetween_data();
    void wholeYearsBetween();
    void monthsBetween_data();
    void monthsBetween();
    void monthsBetweenAgreesWithStepping();

    void varArrayInsertValue_data();
    void varArrayInsertValue();
    void varMatchesAndIndexOf_data();
    void varMatchesAndIndexOf();
    void varArraysSameElements_data();
    void varArraysSameElements();
};

void TestTextUtils::nextToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Tokens>("expected");
    // Quotes only toggle whether a delimiter ends the token; the quote characters themselves are
    // dropped.
    QTest::newRow("quoted delimiter stays in token, quotes dropped")
        << R"(a,"b,c",d)" << Tokens{{"a", 2}, {"b,c", 8}, {"d", 10}};
    QTest::newRow("empty fields between delimiters")
        << "a,,b" << Tokens{{"a", 2}, {"", 3}, {"b", 5}};
    QTest::newRow("leading delimiter gives empty first token") << ",x" << Tokens{{"", 1}, {"x", 3}};
    QTest::newRow("quotes inside a token only toggle")
        << R"(a"b"c,d)" << Tokens{{"abc", 6}, {"d", 8}};
    // Without a closing quote the rest of the text, delimiters included, becomes one token, and
    // pos ends at size + 1, here 7.
    QTest::newRow("unterminated quote runs to the end")
        << R"(a,"b,c)" << Tokens{{"a", 2}, {"b,c", 7}};
    QTest::newRow("doubled quote copies nothing") << R"("",x)" << Tokens{{"", 3}, {"x", 5}};
}

void TestTextUtils::nextToken()
{
    QFETCH(QString, text);
    QFETCH(Tokens, expected);
    QCOMPARE(tokenize(text, u','), expected);

    // A position past the end must neither read out of bounds nor move backwards.
    qsizetype pos = text.size() + 5;
    QCOMPARE(NextToken(text, u',', pos), QString());
    QCOMPARE(pos, text.size() + 1);
}

void TestTextUtils::readTextLine()
{
    // CRLF, a lone CR inside a line and an empty line; the lone CR is dropped, giving zwei. The
    // line feeds sit at characters 6, 12 and 13, and vier ends at 17, so the last position is 18.
    const QString text = QStringLiteral("eins\r\nzw\rei\n\nvier");
    qsizetype pos = 1;
    QStringList lines;
    QList<qsizetype> ends;
    while (pos <= text.size()) {
        lines << ReadTextLine(text, pos);
        ends << pos;
        ++pos;
    }
    QCOMPARE(lines, QStringList({"eins", "zwei", "", "vier"}));
    // Each position ends on its line feed, the last one behind the end.
    QCOMPARE(ends, QList<qsizetype>({6, 12, 13, 18}));
}

void TestTextUtils::splitKeyValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("splits at the first equals sign") << "a=b=c" << true << "a"
                                                     << "b=c";
    QTest::newRow("empty key") << "=x" << true << ""
                               << "x";
    QTest::newRow("empty value") << "x=" << true << "x"
                                 << "";
    QTest::newRow("no equals sign clears both") << "abc" << false << ""
                                                << "";
}

void TestTextUtils::splitKeyValue()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // Both outputs start stale, so each row proves the call overwrites them, clearing both when
    // there is no equals sign. The value comes before the key in the argument order.
    QString v = QStringLiteral("stale"), k = QStringLiteral("stale");
    QCOMPARE(SplitKeyValue(text, v, k), found);
    QCOMPARE(k, key);
    QCOMPARE(v, value);
}

void TestTextUtils::occurrences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qsizetype>("lastPos");
    // Hits overlap: aa is found at positions 1 and 2 of aaa. The last hit is reported 1-based, so
    // 0 means no hit.
    QTest::newRow("overlapping hits count") << "aaa"
                                            << "aa" << qsizetype(2) << qsizetype(2);
    QTest::newRow("last position counts from one") << "abcabc"
                                                   << "bc" << qsizetype(2) << qsizetype(5);
    QTest::newRow("no hit") << "abc"
                            << "x" << qsizetype(0) << qsizetype(0);
    // An empty sub-text counts as no hit instead of matching at every position.
    QTest::newRow("empty sub-text never loops") << "abc"
                                                << "" << qsizetype(0) << qsizetype(0);
    QTest::newRow("sub-text longer than text") << "a"
                                               << "ab" << qsizetype(0) << qsizetype(0);
}

void TestTextUtils::occurrences()
{
    QFETCH(QString, text);
    QFETCH(QString, sub);
    QFETCH(qsizetype, count);
    QFETCH(qsizetype, lastPos);
    // CountOccurrences takes the sub-text first, FindLastPos takes it second.
    QCOMPARE(CountOccurrences(sub, text), count);
    QCOMPARE(FindLastPos(text, sub), lastPos);
}

void TestTextUtils::freeListItemsLeavesNoDanglingPointers()
{
    // Three objects and one null entry; FreeListItems must skip the null, delete the three and
    // leave all four slots in place, set to null.
    QList<Counted *> items{new Counted, new Counted, nullptr, new Counted};
    QCOMPARE(Counted::alive, 3);
    FreeListItems(items);
    QCOMPARE(Counted::alive, 0);
    QCOMPARE(items.size(), 4);
    QVERIFY(std::all_of(items.cbegin(), items.cend(), [](Counted *c) { return !c; }));
    FreeListItems(items); // would be a double delete with dangling entries
    QCOMPARE(Counted::alive, 0);
}

void TestTextUtils::newGuidText()
{
    // Braces around upper-case hexadecimal groups of 8, 4, 4, 4 and 12 digits.
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QString a = NewGuidText();
    const QString b = NewGuidText();
    QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != b);
}

void TestTextUtils::normalizeDateTime_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Digits get the separators of the day.month.year form: 31122005 splits after two and four
    // digits into 31.12.2005. Text that already has its separators passes through, and digits
    // beyond the ten-character form are cut.
    QTest::newRow("date digits only get separators") << "date"
                                                     << "31122005"
                                                     << "31.12.2005";
    QTest::newRow("complete date unchanged") << "date"
                                             << "31.12.2005"
                                             << "31.12.2005";
    QTest::newRow("short date with all separators unchanged") << "date"
                                                              << "1.1.05"
                                                              << "1.1.05";
    QTest::newRow("one separator typed") << "date"
                                         << "31.122005"
                                         << "31.12.2005";
    QTest::newRow("empty date stays empty") << "date"
                                            << ""
                                            << "";
    // Only as many separators as the digits reach: four digits give day and month, with no
    // trailing point.
    QTest::newRow("partial date gets no trailing separator") << "date"
                                                             << "3112"
                                                             << "31.12";
    QTest::newRow("surplus digits cut at the format length") << "date"
                                                             << "311220051"
                                                             << "31.12.2005";
    QTest::newRow("time digits only") << "time"
                                      << "100000"
                                      << "10:00:00";
    QTest::newRow("time without seconds stays readable") << "time"
                                                         << "1000"
                                                         << "10:00";
    QTest::newRow("complete time unchanged") << "time"
                                             << "10:00:00"
                                             << "10:00:00";
    QTest::newRow("date and time unchanged") << "datetime"
                                             << "31.12.2005 10:00:00"
                                             << "31.12.2005 10:00:00";
    // For date and time the text splits at the blank and each part is completed on its own;
    // without a blank the whole text is treated as a date.
    QTest::newRow("date and time both completed") << "datetime"
                                                  << "31122005 1030"
                                                  << "31.12.2005 10:30";
    QTest::newRow("date time without blank is a date") << "datetime"
                                                       << "31122005"
                                                       << "31.12.2005";
}

void TestTextUtils::normalizeDateTime()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    if (kind == u"date")
        QCOMPARE(NormalizeDateText(text), expected);
    else if (kind == u"time")
        QCOMPARE(NormalizeTimeText(text), expected);
    else
        QCOMPARE(NormalizeDateTimeText(text), expected);
}

void TestTextUtils::swapDecimalSeparators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Commas and points trade places, but only when a point is present; 1234,5 has none and stays
    // as it is.
    QTest::newRow("english thousands and decimals") << "1,234.56"
                                                    << "1.234,56";
    QTest::newRow("several thousands groups") << "1,234,567.8"
                                              << "1.234.567,8";
    QTest::newRow("no point leaves text alone") << "1234,5"
                                                << "1234,5";
    QTest::newRow("plain decimal point") << "0.5"
                                         << "0,5";
}

void TestTextUtils::swapDecimalSeparators()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SwapDecimalSeparators(text), expected);
}

void TestTextUtils::tryParseFloatAnyFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    // The rows fix the format rules: groups after a thousands separator must have exactly three
    // digits, a lone comma is the decimal mark even before three digits (1,234 is 1.234), points
    // alone with three-digit groups are thousands, and a point followed later by a comma is German
    // form, so a four-digit group before the point fails.
    QTest::newRow("german thousands and decimals") << "1.234.567,89" << true << 1234567.89;
    QTest::newRow("german decimal comma") << "1234,5" << true << 1234.5;
    QTest::newRow("english thousands not read as decimals") << "1,234.56" << true << 1234.56;
    QTest::newRow("english several groups") << "12,345,678.9" << true << 12345678.9;
    QTest::newRow("german points alone are thousands") << "1.234" << true << 1234.0;
    QTest::newRow("lone comma with three digits is german decimal") << "1,234" << true << 1.234;
    QTest::newRow("negative german") << "-1.234,5" << true << -1234.5;
    QTest::newRow("blanks around") << "  12,5 " << true << 12.5;
    QTest::newRow("leading decimal comma") << ",5" << true << 0.5;
    QTest::newRow("plain integer") << "42" << true << 42.0;
    QTest::newRow("point without comma is not german") << "1234.56" << false << 0.0;
    QTest::newRow("short group after point") << "1.5" << false << 0.0;
    QTest::newRow("mixed separators malformed") << "1,2,3.4.5" << false << 0.0;
    QTest::newRow("two decimal commas") << "1,2,3" << false << 0.0;
    QTest::newRow("group of four before point") << "1234.567,8" << false << 0.0;
    QTest::newRow("decimal mark twice after groups") << "1.234,56,7" << false << 0.0;
    QTest::newRow("letters") << "12a" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("sign only") << "-" << false << 0.0;
    QTest::newRow("separator only") << "," << false << 0.0;
}

void TestTextUtils::tryParseFloatAnyFormat()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    // Starts at -1, so rows expecting 0.0 on failure prove that the call writes zero rather than
    // leaving value untouched.
    double value = -1.0;
    QCOMPARE(TryParseFloatAnyFormat(text, value), ok);
    // Exact: the nearest double of the decimal text, not merely a close one.
    QVERIFY2(value == expected, qPrintable(QString::number(value, 'g', 17)));
}

void TestTextUtils::tryParseFloatDot_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    // Commas here are only thousands separators, so 12,5 is refused rather than read as 125, and a
    // comma after the point fails.
    QTest::newRow("thousands commas dropped") << "1,234.56" << true << 1234.56;
    QTest::newRow("plain decimal point") << "0.1" << true << 0.1;
    QTest::newRow("negative") << "-1,000" << true << -1000.0;
    QTest::newRow("german decimal comma not read as 125") << "12,5" << false << 0.0;
    QTest::newRow("comma after the point") << "1.234,5" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
}

void TestTextUtils::tryParseFloatDot()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    double value = -1.0;
    QCOMPARE(TryParseFloatDot(text, value), ok);
    QVERIFY2(value == expected, qPrintable(QString::number(value, 'g', 17)));
}

void TestTextUtils::incMonthToDay_data()
{
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("expected");
    // The day argument picks the target day, clamped to the month's length: 31 in February gives
    // 28, or 29 in 2004. Zero keeps the date's own day, so a clamp from 31 to 28 stays, while
    // passing 31 again takes 28 February to 31 March.
    QTest::newRow("day beyond month end takes last day")
        << 1 << 31 << QDate(2005, 1, 31) << QDate(2005, 2, 28);
    QTest::newRow("leap february") << 1 << 31 << QDate(2004, 1, 31) << QDate(2004, 2, 29);
    QTest::newRow("day override") << 1 << 15 << QDate(2005, 1, 31) << QDate(2005, 2, 15);
    QTest::newRow("clamped day restored by override")
        << 1 << 31 << QDate(2005, 2, 28) << QDate(2005, 3, 31);
    QTest::newRow("no override keeps clamped day")
        << 1 << 0 << QDate(2005, 1, 31) << QDate(2005, 2, 28);
    // Negative months step backwards: two months before 15 January 2005 is 15 November 2004.
    QTest::newRow("backwards over year end")
        << -2 << 0 << QDate(2005, 1, 15) << QDate(2004, 11, 15);
}

void TestTextUtils::incMonthToDay()
{
    QFETCH(int, months);
    QFETCH(int, day);
    QFETCH(QDate, date);
    QFETCH(QDate, expected);
    QCOMPARE(IncMonthToDay(months, day, date), expected);
}

void TestTextUtils::incMonthToDayKeepsTime()
{
    const QDateTime dt(QDate(2005, 1, 31), QTime(10, 30));
    QCOMPARE(IncMonthToDay(1, 31, dt), QDateTime(QDate(2005, 2, 28), QTime(10, 30)));
    // An invalid date stays invalid instead of being stepped.
    QVERIFY(!IncMonthToDay(1, 1, QDate()).isValid());
}

void TestTextUtils::wholeYearsBetween_data()
{
    QTest::addColumn<QDate>("later");
    QTest::addColumn<QDate>("earlier");
    QTest::addColumn<int>("years");
    // The anniversary counts and the day before does not: 14 May 2010 is one day short of ten
    // years after 15 May 2000.
    QTest::newRow("day before anniversary") << QDate(2010, 5, 14) << QDate(2000, 5, 15) << 9;
    // Between 15 May 2000 and 15 May 2010 lie 3652 days with two leap days, 29 February 2004 and
    // 2008; 3652 / 365.25 is about 9.9986, so dividing days by the mean year would give 9 instead
    // of 10.
    QTest::newRow("on the anniversary, ten years with two leap days short of 365.25")
        << QDate(2010, 5, 15) << QDate(2000, 5, 15) << 10;
    QTest::newRow("one year over a leap day") << QDate(2005, 3, 1) << QDate(2004, 3, 1) << 1;
    // A 29 February start has its anniversary on 28 February in common years but on 29 February in
    // leap years, so 28 February 2008 is still only three years.
    QTest::newRow("29 february anniversary on 28 february")
        << QDate(2005, 2, 28) << QDate(2004, 2, 29) << 1;
    QTest::newRow("29 february anniversary not yet reached")
        << QDate(2005, 2, 27) << QDate(2004, 2, 29) << 0;
    QTest::newRow("29 february in the next leap year")
        << QDate(2008, 2, 28) << QDate(2004, 2, 29) << 3;
    QTest::newRow("later date on 29 february") << QDate(2004, 2, 29) << QDate(2003, 2, 28) << 1;
    QTest::newRow("same date") << QDate(2004, 2, 29) << QDate(2004, 2, 29) << 0;
    // Swapping the arguments negates the count, giving -9 rather than rounding down to -10.
    QTest::newRow("earlier after later is negative")
        << QDate(2000, 5, 15) << QDate(2010, 5, 14) << -9;
}

void TestTextUtils::wholeYearsBetween()
{
    QFETCH(QDate, later);
    QFETCH(QDate, earlier);
    QFETCH(int, years);
    QCOMPARE(WholeYearsBetween(later, earlier), years);
}

void TestTextUtils::monthsBetween_data()
{
    QTest::addColumn<QDate>("later");
    QTest::addColumn<QDate>("earlier");
    QTest::addColumn<int>("months");
    QTest::newRow("same day of month") << QDate(2005, 3, 15) << QDate(2005, 1, 15) << 2;
    QTest::newRow("one day short") << QDate(2005, 3, 14) << QDate(2005, 1, 15) << 1;
    // 31 January to 28 February counts as a full month, because the step from 31 January lands on
    // the clamped month end.
    QTest::newRow("month end steps onto short month end")
        << QDate(2005, 2, 28) << QDate(2005, 1, 31) << 1;
    // Unlike whole years, the month count does not go negative: the reversed pair gives 0 here,
    // not -2.
    QTest::newRow("earlier after later") << QDate(2005, 1, 1) << QDate(2005, 3, 1) << 0;
    QTest::newRow("over year end") << QDate(2006, 1, 10) << QDate(2005, 11, 10) << 2;
}

void TestTextUtils::monthsBetween()
{
    QFETCH(QDate, later);
    QFETCH(QDate, earlier);
    QFETCH(int, months);
    QCOMPARE(MonthsBetween(later, earlier), months);
}

void TestTextUtils::monthsBetweenAgreesWithStepping()
{
    // The count is computed in one go; it must equal counting the month steps one by one,
    // including every month-end and leap-year combination.
    const QDate start(2003, 12, 1);
    // Start dates run for 500 days from 1 December 2003, covering the 2004 leap February, each
    // paired with later dates from 3 days before to 429 days after, 500 × 433 = 216,500 pairs.
    for (int e = 0; e < 500; ++e) {
        const QDate earlier = start.addDays(e);
        for (int span = -3; span < 430; ++span) {
            const QDate later = earlier.addDays(span);
            int stepped = 0;
            // Counts the one-month steps from earlier that stay on or before later; passing
            // earlier's day each time restores it after a clamp, as in 31 January, 28 February, 31
            // March. For negative spans the first step is already past, so stepped is 0.
            for (QDate d = IncMonthToDay(1, earlier.day(), earlier); d <= later;
                 d = IncMonthToDay(1, earlier.day(), d))
                ++stepped;
            // A mismatch stops the slot at the first failing pair, reporting both dates and both
            // counts.
            if (MonthsBetween(later, earlier) != stepped) {
                QFAIL(
                    qPrintable(QStringLiteral("%1 .. %2: %3 instead of %4")
                                   .arg(earlier.toString(Qt::ISODate), later.toString(Qt::ISODate))
                                   .arg(MonthsBetween(later, earlier))
                                   .arg(stepped)));
            }
        }
    }
}

void TestTextUtils::varArrayInsertValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<QVariant>("expected");
    const QVariant arr = list({1, 2, 3});
    QTest::newRow("insert in the middle")
        << QVariant(9) << arr << qsizetype(1) << QVariant(list({1, 9, 2, 3}));
    QTest::newRow("insert at the front")
        << QVariant(9) << arr << qsizetype(0) << QVariant(list({9, 1, 2, 3}));
    // An index equal to the size, a negative one or one beyond the end, such as 7, appends the
    // value.
    QTest::newRow("index at the end appends")
        << QVariant(9) << arr << qsizetype(3) << QVariant(list({1, 2, 3, 9}));
    QTest::newRow("negative index appends")
        << QVariant(9) << arr << qsizetype(-1) << QVariant(list({1, 2, 3, 9}));
    QTest::newRow("index beyond the end appends")
        << QVariant(9) << arr << qsizetype(7) << QVariant(list({1, 2, 3, 9}));
    // A single value acts as a one-element array and comes back as an array with the new value
    // inserted before it; null input gives a one-element array.
    QTest::newRow("single value becomes array")
        << QVariant(9) << QVariant(5) << qsizetype(0) << QVariant(list({9, 5}));
    QTest::newRow("null input gives one element")
        << QVariant(9) << Var::null() << qsizetype(0) << QVariant(list({9}));
    // A null value leaves an array unchanged, and an empty value leaves a single value unchanged
    // rather than wrapped.
    QTest::newRow("null value leaves array alone") << Var::null() << arr << qsizetype(0) << arr;
    QTest::newRow("empty value leaves single value alone")
        << Var::empty() << QVariant(5) << qsizetype(0) << QVariant(5);
}

void TestTextUtils::varArrayInsertValue()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, input);
    QFETCH(qsizetype, index);
    QFETCH(QVariant, expected);
    const Variant result = VarArrayInsertValue(value, input, index);
    QVERIFY2(Var::equals(result, expected), qPrintable(Var::toDisplayText(result)));
    // Besides equal contents, the result must be an array exactly when the expected value is, so a
    // lone 5 must not come back wrapped.
    QCOMPARE(Var::isArray(result), Var::isArray(expected));
}

void TestTextUtils::varMatchesAndIndexOf_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("other");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<qsizetype>("index");
    const QVariant arr = list({QStringLiteral("a"), 2, QStringLiteral("c"), 2});
    // The index is 0-based and gives the first hit: 2 sits at 1 and 3, so 1. Numbers match across
    // integer kinds, while the text 2 does not match the number 2.
    QTest::newRow("first hit in array") << QVariant(2) << arr << true << qsizetype(1);
    QTest::newRow("number matches across integer kinds")
        << QVariant(qint64(2)) << arr << true << qsizetype(1);
    QTest::newRow("text in array") << QVariant(QStringLiteral("c")) << arr << true << qsizetype(2);
    QTest::newRow("text never equals number")
        << QVariant(QStringLiteral("2")) << arr << false << qsizetype(-1);
    // Null matches nothing, not even a null element; a single value as the second argument can
    // match but has no index, so -1.
    QTest::newRow("null value never matches")
        << Var::null() << QVariant(list({Var::null()})) << false << qsizetype(-1);
    QTest::newRow("single values equal") << QVariant(5) << QVariant(5.0) << true << qsizetype(-1);
    QTest::newRow("null second value never matches")
        << QVariant(5) << Var::null() << false << qsizetype(-1);
}

void TestTextUtils::varMatchesAndIndexOf()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, other);
    QFETCH(bool, matches);
    QFETCH(qsizetype, index);
    QCOMPARE(VarMatches(value, other), matches);
    QCOMPARE(VarArrayIndexOf(value, other), index);
}

void TestTextUtils::varArraysSameElements_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<bool>("same");
    // The elements are compared as sets: order and duplicates are ignored, so 1, 2, 2, 3 equals 3,
    // 1, 2, while an extra 4 on one side differs.
    QTest::newRow("order and duplicates do not matter")
        << QVariant(list({1, 2, 2, 3})) << QVariant(list({3, 1, 2})) << true;
    QTest::newRow("extra element on one side")
        << QVariant(list({1, 2})) << QVariant(list({1, 2, 4})) << false;
    QTest::newRow("two empty arrays")
        << QVariant(QVariantList()) << QVariant(QVariantList()) << true;
    QTest::newRow("texts") << QVariant(list({QStringLiteral("x"), QStringLiteral("y")}))
                           << QVariant(list({QStringLiteral("y"), QStringLiteral("x")})) << true;
    QTest::newRow("text and number differ")
        << QVariant(list({QStringLiteral("1")})) << QVariant(list({1})) << false;
    QTest::newRow("numbers equal across kinds")
        << QVariant(list({1, 2.5})) << QVariant(list({2.5, qint64(1)})) << true;
    // Number comparison spans kinds, money included, but the text 1 stays unequal to the number 1.
    QTest::newRow("money against integer")
        << QVariant(list({Var::fromMoney(Money::fromInt(3))})) << QVariant(list({3})) << true;
    // Both arguments must be arrays; a single value does not equal a one-element array.
    QTest::newRow("single value is no array") << QVariant(1) << QVariant(list({1})) << false;
}

void TestTextUtils::varArraysSameElements()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(bool, same);
    QCOMPARE(VarArraysSameElements(a, b), same);
    // Both argument orders must give the same answer, so each row also checks that the comparison
    // is symmetric.
    QCOMPARE(VarArraysSameElements(b, a), same);
}

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_textutils.moc"
