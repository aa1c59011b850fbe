/*
 * Checks the value types beneath the program. These are fixed-point Money parsing, printing,
 * rounding and arithmetic; the Var helpers that keep empty, null and typed nulls apart on
 * QVariant; and equality across number types. They also cover German number and date parsing
 * through CFormatSettings, and NameFold's short case folding measured against Qt's own. Most
 * checks are data-driven: a _data function lists named rows and the matching function fetches and
 * checks one row at a time. The printed forms show that Money keeps four decimal places and drops
 * trailing zeros, and that the parsers return an empty std::optional when they reject input.
 */
#include "FormatSettings.h"
#include "Money.h"
#include "NameFold.h"
#include "Variant.h"
#include "VxError.h"

#include <QTest>

class TestValueTypes : public QObject
{
    Q_OBJECT
private slots:
    void moneyParseAndPrint_data();
    void moneyParseAndPrint();
    void moneyRounding_data();
    void moneyRounding();
    void moneyArithmetic();
    void emptyAndNullAreDistinct();
    void variantEquality_data();
    void variantEquality();
    void germanFloatParsing_data();
    void germanFloatParsing();
    void germanDates_data();
    void germanDates();
    void namesFoldAsQtDoes_data();
    void namesFoldAsQtDoes();
};

void TestValueTypes::moneyParseAndPrint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("printed");
    QTest::newRow("integer") << "1234" << true << "1234";
    QTest::newRow("negative with decimals") << "-12.5" << true << "-12.5";
    QTest::newRow("five decimals round half even down") << "0.00005" << true << "0";
    QTest::newRow("five decimals round half even up") << "0.00015" << true << "0.0002";
    QTest::newRow("comma is not the plain decimal mark") << "1,5" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("sign only") << "-" << false << "";
    QTest::newRow("too large") << "99999999999999999999" << false << "";
}

// printed is only checked for accepted rows, since a refused text yields an empty optional.
void TestValueTypes::moneyParseAndPrint()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, printed);
    const auto m = Money::fromString(text);
    QCOMPARE(m.has_value(), ok);
    if (ok)
        QCOMPARE(m->toString(), printed);
}

// The mode travels as an int column and is cast back to Money::Rounding in the test, so the column
// needs no registered enum type.
void TestValueTypes::moneyRounding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    const int even = int(Money::Rounding::HalfEven);
    const int away = int(Money::Rounding::HalfAwayFromZero);
    // Trace at two places: 2.125 drops exactly half a unit. HalfEven picks 2.12 because 2 is even,
    // 2.135 picks 2.14, and HalfAwayFromZero moves outward with the sign kept.
    QTest::newRow("half to even stays down") << "2.125" << 2 << even << "2.12";
    QTest::newRow("half to even goes up") << "2.135" << 2 << even << "2.14";
    QTest::newRow("negative half to even") << "-2.125" << 2 << even << "-2.12";
    QTest::newRow("half away from zero") << "2.125" << 2 << away << "2.13";
    QTest::newRow("negative half away") << "-2.125" << 2 << away << "-2.13";
    // Any remainder above half rounds up in either mode.
    QTest::newRow("above half") << "2.1251" << 2 << even << "2.13";
    // At zero places 2.5 becomes 2, the even neighbour.
    QTest::newRow("to whole") << "2.5" << 0 << even << "2";
    QTest::newRow("four places unchanged") << "1.2345" << 4 << even << "1.2345";
}

void TestValueTypes::moneyRounding()
{
    QFETCH(QString, value);
    QFETCH(int, places);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    // Every value in the rows parses, so the optional is dereferenced directly.
    QCOMPARE(Money::fromString(value)->rounded(places, Money::Rounding(mode)).toString(), expected);
}

void TestValueTypes::moneyArithmetic()
{
    // 0.1 + 0.2 is exact in fixed point.
    QCOMPARE((*Money::fromString("0.1") + *Money::fromString("0.2")).toString(), QString("0.3"));
    // 100 times 0.035 gives exactly 3.5, and 10 divided by 3 comes out as 3.3333, four places.
    QCOMPARE((*Money::fromString("100") * *Money::fromString("0.035")).toString(), QString("3.5"));
    QCOMPARE((*Money::fromString("10") / *Money::fromString("3")).toString(), QString("3.3333"));
    // Dividing by a default-constructed Money raises VxError instead of returning a value.
    QVERIFY_THROWS_EXCEPTION(VxError, Money::fromInt(1) / Money());
    // The double nearest 1.005 lies slightly below it, yet the result prints 1.005, so conversion
    // from double lands on Money's decimal places.
    QCOMPARE(Money::fromDouble(1.005).toString(), QString("1.005"));
    // With 2 places and true, the amount is rounded to cents, grouped in thousands with points and
    // given a decimal comma.
    QCOMPARE(CFormatSettings::german().formatMoney(*Money::fromString("-1234567.891"), 2, true),
             QString("-1.234.567,89"));
}

// Var::empty() is the invalid QVariant and Var::null() is a separate Null, and the two are never
// confused. The loop below states the rule: a value is Null when it is valid and either of type
// VxNull or null by QVariant's own test.
void TestValueTypes::emptyAndNullAreDistinct()
{
    QVERIFY(Var::isEmpty(Var::empty()));
    QVERIFY(!Var::isNull(Var::empty()));
    QVERIFY(Var::isNull(Var::null()));
    QVERIFY(!Var::isEmpty(Var::null()));
    // A typed null as delivered by the SQL layer counts as Null.
    QVERIFY(Var::isNull(QVariant(QMetaType::fromType<int>())));
    // Zero and an empty string are values, not Null.
    QVERIFY(!Var::isNull(QVariant(0)));
    QVERIFY(!Var::isNull(QVariant(QString())));
    // The inline test agrees with QVariant's own for typed nulls of every kind, pointers too.
    QObject object;
    // The list mixes invalid, VxNull, typed nulls, null and non-null pointers, default and real
    // dates, and zero values, so every branch of the inline test is compared against QVariant.
    const QList<QVariant> values{QVariant(),
                                 Var::null(),
                                 QVariant(QMetaType::fromType<QString>()),
                                 QVariant(QMetaType::fromType<QDate>()),
                                 QVariant(QMetaType::fromType<Money>()),
                                 QVariant::fromValue<QObject *>(nullptr),
                                 QVariant::fromValue<QObject *>(&object),
                                 QVariant(QDate()),
                                 QVariant(QDate(2024, 2, 29)),
                                 Var::fromMoney(Money()),
                                 QVariant(qint64(0))};
    for (const QVariant &v : values) {
        const bool expected =
            v.isValid() && (v.metaType() == QMetaType::fromType<VxNull>() || v.isNull());
        QCOMPARE(Var::isNull(v), expected);
        // Null-or-empty adds the invalid QVariant to Null. typeIdOf must give the same id as
        // metaType().id() for each of these values.
        QCOMPARE(Var::isNullOrEmpty(v), !v.isValid() || expected);
        QCOMPARE(Var::typeIdOf(v), v.metaType().id());
    }
}

// Numbers compare by value across int, qint64, double and Money, so the double 0.1 equals Money
// 0.1. Text never equals a number, even "5" and 5, and lists compare element by element.
void TestValueTypes::variantEquality_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("empty empty") << QVariant() << QVariant() << true;
    QTest::newRow("null null") << Var::null() << Var::null() << true;
    QTest::newRow("empty null") << QVariant() << Var::null() << false;
    QTest::newRow("int longlong") << QVariant(5) << QVariant(qint64(5)) << true;
    QTest::newRow("int money") << QVariant(5) << Var::fromMoney(Money::fromInt(5)) << true;
    QTest::newRow("double money") << QVariant(0.1) << Var::fromMoney(*Money::fromString("0.1"))
                                  << true;
    QTest::newRow("text vs number") << QVariant("5") << QVariant(5) << false;
    QTest::newRow("arrays") << QVariant(QVariantList{1, "a"}) << QVariant(QVariantList{1, "a"})
                            << true;
    QTest::newRow("arrays differ")
        << QVariant(QVariantList{1}) << QVariant(QVariantList{2}) << false;
}

// Each row is checked in both orders, so equals must be symmetric for it.
void TestValueTypes::variantEquality()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(bool, equal);
    QCOMPARE(Var::equals(a, b), equal);
    QCOMPARE(Var::equals(b, a), equal);
}

// Points group thousands and must come in threes; the comma marks decimals. "1.23,5" has a
// two-digit group and is refused, and so are the English form and trailing letters.
void TestValueTypes::germanFloatParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("grouped") << "1.234.567,89" << true << 1234567.89;
    QTest::newRow("plain") << "1234,5" << true << 1234.5;
    QTest::newRow("negative") << "-0,25" << true << -0.25;
    QTest::newRow("bad group") << "1.23,5" << false << 0.0;
    QTest::newRow("english") << "1,234.56" << false << 0.0;
    QTest::newRow("letters") << "12a" << false << 0.0;
}

void TestValueTypes::germanFloatParsing()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto v = CFormatSettings::german().parseFloat(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

// Day and month may have one digit. Two-digit years fall into a window: 05 becomes 2005 and 75
// becomes 1975. A day that does not exist and the ISO form yield no date.
void TestValueTypes::germanDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("full") << "31.12.2005" << QDate(2005, 12, 31);
    QTest::newRow("short year") << "1.1.05" << QDate(2005, 1, 1);
    QTest::newRow("last century") << "1.1.75" << QDate(1975, 1, 1);
    QTest::newRow("no such day") << "30.02.2005" << QDate();
    QTest::newRow("iso is not german") << "2005-12-31" << QDate();
}

// An invalid expected QDate marks a row that must be refused. Accepted dates must also format back
// as dd.MM.yyyy, so 1.1.05 prints 01.01.2005.
void TestValueTypes::germanDates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const auto d = CFormatSettings::german().parseDate(text);
    QCOMPARE(d.has_value(), date.isValid());
    if (d) {
        QCOMPARE(*d, date);
        QCOMPARE(CFormatSettings::german().formatDate(*d), date.toString("dd.MM.yyyy"));
    }
}

// Names are compared and lowered by a short way for ASCII; every result must be Qt's own.
void TestValueTypes::namesFoldAsQtDoes_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("same") << "VxPersonId"
                          << "VxPersonId";
    QTest::newRow("case") << "VxPersonId"
                          << "VXPERSONID";
    QTest::newRow("other") << "VxPersonId"
                           << "VxPersonIx";
    QTest::newRow("longer") << "VxPersonId"
                            << "VxPersonIdx";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("empty and name") << ""
                                    << "a";
    // [ and { differ from each other by the same bit as a and A, so they must still count as
    // different.
    QTest::newRow("not letters") << "a_[1]"
                                 << "A_{1}";
    // Mixed case on both sides, with ß on both sides and an Ä matched by ä.
    QTest::newRow("umlaut") << "StraßeÄnderung"
                            << "STRAßEäNDERUNG";
    QTest::newRow("umlaut differs") << "Änderung"
                                    << "Anderung";
    // ß against SS: the expected answer is taken from Qt at run time rather than fixed in the row.
    QTest::newRow("sharp s") << "Maß"
                             << "MASS";
    // Greek capitals with an accent must fold exactly as Qt folds them.
    QTest::newRow("greek") << "ΣΟΦΊΑ"
                           << "σοφία";
}

// The expectations come from QString::compare with Qt::CaseInsensitive and from toLower. Comparing
// in both directions also covers rows where only one side is ASCII.
void TestValueTypes::namesFoldAsQtDoes()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QCOMPARE(NameFold::same(a, b), a.compare(b, Qt::CaseInsensitive) == 0);
    QCOMPARE(NameFold::same(b, a), b.compare(a, Qt::CaseInsensitive) == 0);
    QCOMPARE(NameFold::lower(a), a.toLower());
    QCOMPARE(NameFold::lower(b), b.toLower());
}

QTEST_GUILESS_MAIN(TestValueTypes)
#include "tst_valuetypes.moc"
