/*
 * Tests the loan tables once for each database kind. A TestLoan puts a loan and its payment
 * conditions into a fresh LoansTestDatabase, and BuildLoanSchedule writes the schedule rows.
 * storedRows reads those rows back by plain SQL as one text line per row. Edits on the schedule
 * table object, such as a special repayment, recalculate the rows after the edited one, while
 * condition and loan fields are checked or held within bounds when set or posted. Values the loan
 * derives from today's date are pinned with CFixedClock, and derived sums, balances and dates are
 * compared with direct SQL results.
 */
#include "Clock.h"
#include "LoansTestDatabase.h"

#include <QTest>

using namespace LoansSchema;

namespace {

// Opening date of most loans and the start of their first condition.
const QDate Jan1(2024, 1, 1);

// The stored schedule of a loan in date order, one text per row like the calculation's tests.
QStringList storedRows(LoansTestDatabase &db, int loanId)
{
    // Reading through the connection instead of the table objects shows what was actually written
    // to the database.
    QSqlQuery q(db.db());
    q.prepare(
        QStringLiteral("SELECT VxPersKrUmsatzDatum, VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, "
                       "VxPersKrUmsatzSoTi, VxPersKrUmsatzRate, VxPersKrUmsatzRest "
                       "FROM VxPersKreditUmsatz WHERE VxPersKrUmsatzKrId = ? "
                       "ORDER BY VxPersKrUmsatzDatum, VxPersKrUmsatzId"));
    q.addBindValue(loanId);
    // qFatal ends the whole test run, not only this test, when the query fails.
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    QStringList rows;
    while (q.next()) {
        // left(10) keeps the yyyy-MM-dd part, whatever form each database kind gives the date
        // column.
        QStringList parts{q.value(0).toString().left(10)};
        // Columns 1 to 5 are interest, repayment, special repayment, rate and rest, each as money
        // with two decimals, giving lines such as "2024-01-31 60.00 0.00 0.00 60.00 12000.00".
        for (int i = 1; i <= 5; ++i)
            parts << Var::toMoney(q.value(i)).toString(2);
        rows << parts.join(u' ');
    }
    return rows;
}

} // namespace

// Loans on the tables: the schedule written through the table objects, special repayments
// and the rebuild after them, the checks of payment conditions, and what the loan derives
// from its schedule and conditions.
class TestVxPersKredit : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void buildWritesTheSchedule_data() { VxTestDatabases::addRows(); }
    void buildWritesTheSchedule();
    void specialRepayment_data() { VxTestDatabases::addRows(); }
    void specialRepayment();
    // No default data function here: these rows also carry the setup and message columns.
    void conditionChecks_data();
    void conditionChecks();
    void conditionClampsAndEmptying_data() { VxTestDatabases::addRows(); }
    void conditionClampsAndEmptying();
    void derivedValues_data() { VxTestDatabases::addRows(); }
    void derivedValues();
    void ratesOfTheConditionValidToday_data() { VxTestDatabases::addRows(); }
    void ratesOfTheConditionValidToday();
    void hundredYearsMessage_data() { VxTestDatabases::addRows(); }
    void hundredYearsMessage();
    void deletedLoanTakesItsRows_data() { VxTestDatabases::addRows(); }
    void deletedLoanTakesItsRows();
    void sumsStayInsideCachedTransaction_data() { VxTestDatabases::addRows(); }
    void sumsStayInsideCachedTransaction();
    void rowsStoredWithoutRest_data() { VxTestDatabases::addRows(); }
    void rowsStoredWithoutRest();

private:
    std::unique_ptr<LoansTestDatabase> m_db;
};

void TestVxPersKredit::buildWritesTheSchedule()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    TestLoan t(*m_db, "12000");
    // The first condition has no rate, so its months pay interest only: 12,000.00 × 6 % / 12 =
    // 60.00 a month, with nothing repaid.
    t.addCondition(Jan1, QDate(2024, 2, 29), "6", nullptr);
    t.addCondition(QDate(2024, 3, 1), {}, "6", "1000");
    // An empty date with -1 builds the whole schedule, the same call as the full rebuild further
    // down.
    t.loan->BuildLoanSchedule({}, Money::fromInt(-1));

    QStringList rows = storedRows(*m_db, t.loan->GetId());
    QCOMPARE(rows.size(), 15);
    QCOMPARE(rows.first(), "2024-01-31 60.00 0.00 0.00 60.00 12000.00");
    // From March the rate of 1,000.00 applies: 1,000.00 − 60.00 interest = 940.00 repayment,
    // leaving 12,000.00 − 940.00 = 11,060.00.
    QCOMPARE(rows.at(2), "2024-03-31 60.00 940.00 0.00 1000.00 11060.00");
    QCOMPARE(rows.last(), "2025-03-01 0.07 404.57 0.00 404.64 0.00");
    // The schedule table object holds the same 15 records that were stored.
    QCOMPARE(t.schedule().RecordCount(), 15);

    // Rebuilding from a date keeps the rows before it; a full rebuild gives the same rows.
    const QVariant firstId = m_db->value(
        "SELECT MIN(VxPersKrUmsatzId) FROM VxPersKreditUmsatz WHERE VxPersKrUmsatzKrId = ?",
        {t.loan->GetId()});
    // Rebuilding from 2024-04-01 starts from 11,060.00, the rest before that date; the unchanged
    // smallest key shows that the earlier rows were not rewritten.
    t.loan->BuildLoanSchedule(QDate(2024, 4, 1), Money::fromInt(11060));
    QCOMPARE(storedRows(*m_db, t.loan->GetId()), rows);
    QCOMPARE(m_db->value("SELECT MIN(VxPersKrUmsatzId) FROM VxPersKreditUmsatz WHERE "
                         "VxPersKrUmsatzKrId = ?",
                         {t.loan->GetId()}),
             firstId);
    t.loan->BuildLoanSchedule({}, Money::fromInt(-1));
    QCOMPARE(storedRows(*m_db, t.loan->GetId()), rows);
    QCOMPARE(t.schedule().RecordCount(), 15);

    // The sums of the schedule and the pay-off date.
    t.loan->Reopen();
    // The sum runs over the whole table, which here holds only this loan's rows.
    const auto sum = [&](const char *expression) {
        return Var::toMoney(m_db->value(QStringLiteral("SELECT SUM(%1) FROM VxPersKreditUmsatz")
                                            .arg(QLatin1String(expression))));
    };
    QCOMPARE(t.loan->GetInterestSum(), *Money::fromString("524.65"));
    QCOMPARE(t.loan->GetInterestSum(), sum("VxPersKrUmsatzZins"));
    // Each repayment is rounded on its own, the rest from the balance: a cent may stay apart.
    QCOMPARE(t.loan->GetPaymentSum(), *Money::fromString("12524.64"));
    // 12,000.00 + 524.65 interest makes 12,524.65, one cent above the payment sum of 12,524.64.
    QCOMPARE(t.loan->GetPaymentSum(), sum("VxPersKrUmsatzRate + VxPersKrUmsatzSoTi"));
    // The loan's stored sum fields carry the same values as the getters.
    QCOMPARE(t.loan->FieldByName(KreditSumZins).AsMoney(), t.loan->GetInterestSum());
    QCOMPARE(t.loan->FieldByName(KreditSumZhlg).AsMoney(), t.loan->GetPaymentSum());
    // The pay-off date is the date of the last row.
    QCOMPARE(t.loan->GetPayoffDate(), QDate(2025, 3, 1));
}

void TestVxPersKredit::specialRepayment()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    // The fourth value acts as the yearly allowance for special repayments: after 2,000.00 in
    // 2024, 3,000.00 of the 5,000.00 remain.
    TestLoan t(*m_db, "12000", Jan1, "5000");
    t.addCondition(Jan1, {}, "6", "1000");
    t.loan->BuildLoanSchedule({}, Money::fromInt(-1));
    const QStringList before = storedRows(*m_db, t.loan->GetId());
    QCOMPARE(before.at(2), "2024-03-31 50.58 949.42 0.00 1000.00 9165.88");

    VxPersKreditUmsatz &s = t.schedule();
    // Locate puts the table object on the March row, which is then edited in place.
    QVERIFY(s.Locate(UmsatzDatum, QDate(2024, 3, 31)));
    const int rowId = int(s.FieldByName(UmsatzId).AsInteger());
    s.Edit();
    s.FieldByName(UmsatzSoTi).SetValue(TestLoan::money("2000"));
    // The rest follows at once, before Post: 9,165.88 − 2,000.00 = 7,165.88.
    QCOMPARE(s.FieldByName(UmsatzRest).AsMoney(), *Money::fromString("7165.88"));
    s.Post();
    // The row keeps its key, so Post updates it rather than writing a new row.
    QCOMPARE(s.FieldByName(UmsatzId).AsInteger(), rowId);

    QStringList after = storedRows(*m_db, t.loan->GetId());
    // Rows before the edited one stay as they were.
    QCOMPARE(after.mid(0, 2), before.mid(0, 2));
    QCOMPARE(after.at(2), "2024-03-31 50.58 949.42 2000.00 1000.00 7165.88");
    // The next row counts on from the new rest: 7,165.88 × 0.5 % = 35.83 interest, 1,000.00 −
    // 35.83 = 964.17 repaid, 7,165.88 − 964.17 = 6,201.71 left.
    QCOMPARE(after.at(3), "2024-04-30 35.83 964.17 0.00 1000.00 6201.71");
    QCOMPARE(after.last(), "2024-11-01 0.05 314.60 0.00 314.65 0.00");
    // The schedule now ends after eight more rows.
    QCOMPARE(after.size(), 3 + 8);
    QCOMPARE(t.loan->GetRemainingSpecialRepayment(2024), Money::fromInt(3000));

    // Above the allowance: the allowance left for the year (3,000.00 + the row's 2,000.00).
    s.Edit();
    // The setter holds the value at 5,000.00 and still ends with VxAbort.
    QVERIFY_THROWS_EXCEPTION(VxAbort, s.FieldByName(UmsatzSoTi).SetValue(TestLoan::money("9000")));
    QCOMPARE(s.FieldByName(UmsatzSoTi).AsMoney(), Money::fromInt(5000));
    QCOMPARE(s.FieldByName(UmsatzRest).AsMoney(), *Money::fromString("4165.88"));
    s.Post();
    after = storedRows(*m_db, t.loan->GetId());
    // Interest on 4,165.88 is 20.83, leaving 3,186.71 after 979.17 is repaid.
    QCOMPARE(after.at(3), "2024-04-30 20.83 979.17 0.00 1000.00 3186.71");
    QCOMPARE(after.last(), "2024-08-01 0.04 219.72 0.00 219.76 0.00");

    // Without a yearly maximum a special repayment can only be kept or lowered.
    t.loan->Edit();
    t.loan->FieldByName(KreditMaxSotiJahr).SetValue(TestLoan::money("0"));
    t.loan->Post();
    QVERIFY(s.Locate(UmsatzDatum, QDate(2024, 3, 31)));
    s.Edit();
    // The bound is now the row's own 5,000.00: 5,500.00 is held back at it, while 1,000.00 below
    // passes.
    QVERIFY_THROWS_EXCEPTION(VxAbort, s.FieldByName(UmsatzSoTi).SetValue(TestLoan::money("5500")));
    QCOMPARE(s.FieldByName(UmsatzSoTi).AsMoney(), Money::fromInt(5000));
    s.FieldByName(UmsatzSoTi).SetValue(TestLoan::money("1000"));
    QCOMPARE(s.FieldByName(UmsatzRest).AsMoney(), *Money::fromString("8165.88"));
    s.Post();
    // From 8,165.88: 40.83 interest, 959.17 repaid, 7,206.71 left.
    QCOMPARE(storedRows(*m_db, t.loan->GetId()).at(3),
             "2024-04-30 40.83 959.17 0.00 1000.00 7206.71");
}

void TestVxPersKredit::conditionChecks_data()
{
    // dbKind comes first, as in addRows, followed by the case name and the expected message.
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("setup"); // what the new condition gets
    QTest::addColumn<QString>("message");
    // QMap orders the cases by key; an empty message lets any VxError pass, because
    // conditionChecks then compares nothing.
    const QMap<QString, QString> cases{
        {"interest-only without end",
         QStringLiteral("Bei tilgungsfreien Zeiträumen muß ein Bis-Datum angegeben werden")},
        {"repayment without rate",
         QStringLiteral(
             "Wenn die Option \"Tilgung\" gewählt wurde, muß ein Ratenbetrag angegeben werden")},
        {"payment interval of no months",
         QStringLiteral(
             "Bitte wählen Sie als Zahlweise ein Intervall von mindestens einem Monat.")},
        {"no start date", QString()},
    };
    // One row per available database kind and case, named after both.
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (auto it = cases.cbegin(); it != cases.cend(); ++it)
            QTest::addRow("%s %s", qPrintable(kind), qPrintable(it.key()))
                << kind << it.key() << it.value();
}

void TestVxPersKredit::conditionChecks()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    TestLoan t(*m_db, "12000");
    VxPersKreditZhlgKond &c = t.conditions();
    c.Append();
    // A new condition starts with repayment at 1 and ZhlgKondZinsBindg at 0; "repayment without
    // rate" relies on that default.
    QCOMPARE(c.FieldByName(ZhlgKondTilgung).AsInteger(), 1);
    QCOMPARE(c.FieldByName(ZhlgKondZinsBindg).AsInteger(), 0);
    c.FieldByName(ZhlgKondKrId).SetValue(t.loan->GetId());
    // Every case except "no start date" gets the date, so that case lacks only the date.
    if (setup != "no start date")
        c.FieldByName(ZhlgKondVon).SetValue(Jan1);
    c.FieldByName(ZhlgKondZins).SetValue(TestLoan::money("5"));
    if (setup == "interest-only without end")
        c.FieldByName(ZhlgKondTilgung).SetValue(0);
    // These two cases get a rate so the missing-rate check cannot be the one that fires; "no start
    // date" also gets a monthly interval, so only its date is missing.
    if (setup == "payment interval of no months" || setup == "no start date") {
        c.FieldByName(ZhlgKondRate).SetValue(TestLoan::money("500"));
        c.FieldByName(ZhlgKondZahlweise)
            .SetValue(setup == "no start date" ? TestInterval::Monthly : TestInterval::Once);
    }
    // Post must throw; if it returns normally, the test fails.
    try {
        c.Post();
        QFAIL("posted");
    } catch (const VxError &e) {
        if (!message.isEmpty())
            QCOMPARE(e.message(), message);
    }
    // A refused Post leaves the record in insert state and writes nothing.
    QCOMPARE(c.State(), CDataSetState::Insert);
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersKreditZhlgKond").toInt(), 0);
}

void TestVxPersKredit::conditionClampsAndEmptying()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    TestLoan t(*m_db, "12000");
    VxPersKreditZhlgKond &c = t.conditions();
    c.Append();
    const auto set = [&](const QString &column, const Variant &value) {
        c.FieldByName(column).SetValue(value);
    };
    const auto money = [&](const QString &column) { return c.FieldByName(column).AsMoney(); };
    // A thrown error returns its message and an accepted value returns "accepted", so an
    // unexpected acceptance shows in the compared text.
    const auto refused = [&](const QString &column, const Variant &value) -> QString {
        try {
            set(column, value);
        } catch (const VxError &e) {
            return e.message();
        }
        return QStringLiteral("accepted");
    };

    // Percentages and the rate held within their bounds without a word.
    QVERIFY_THROWS_EXCEPTION(VxAbort, set(ZhlgKondZins, TestLoan::money("150")));
    QCOMPARE(money(ZhlgKondZins), Money::fromInt(100));
    QVERIFY_THROWS_EXCEPTION(VxAbort, set(ZhlgKondStErg, TestLoan::money("-5")));
    QCOMPARE(money(ZhlgKondStErg), Money());
    QVERIFY_THROWS_EXCEPTION(VxAbort, set(ZhlgKondTilgSatz, TestLoan::money("101")));
    QCOMPARE(money(ZhlgKondTilgSatz), Money::fromInt(100));
    set(ZhlgKondTilgSatz, Var::null());
    // The repayment rate was emptied just before, so the annuity can be set below before their
    // exclusion is tested. A negative rate is held at zero.
    QVERIFY_THROWS_EXCEPTION(VxAbort, set(ZhlgKondRate, TestLoan::money("-1")));
    QCOMPARE(money(ZhlgKondRate), Money());

    // Annuity and repayment rate exclude each other.
    set(ZhlgKondRate, TestLoan::money("500"));
    QCOMPARE(refused(ZhlgKondTilgSatz, TestLoan::money("2")),
             QStringLiteral("Angabe bei Berechnung mit einer Annuität nicht möglich."));
    // A refused value is not kept.
    QVERIFY(c.FieldByName(ZhlgKondTilgSatz).IsNull());
    set(ZhlgKondRate, Var::null());
    set(ZhlgKondTilgSatz, TestLoan::money("2"));
    QCOMPARE(refused(ZhlgKondRate, TestLoan::money("500")),
             QStringLiteral("Angabe bei Berechnung mit einem festen Tilgungssatz nicht möglich."));
    QVERIFY(c.FieldByName(ZhlgKondRate).IsNull());

    // Switching to interest-only empties the repayment entries and refuses new ones.
    set(ZhlgKondErsteZhlg, QDate(2024, 2, 1));
    set(ZhlgKondZahlweise, TestInterval::Monthly);
    set(ZhlgKondTilgung, 0);
    // The first payment date and interval set just before the switch are emptied along with both
    // rate fields.
    for (const QString &column :
         {ZhlgKondRate, ZhlgKondTilgSatz, ZhlgKondErsteZhlg, ZhlgKondZahlweise})
        QVERIFY2(c.FieldByName(column).IsNull(), qPrintable(column));
    QCOMPARE(refused(ZhlgKondRate, TestLoan::money("500")),
             QStringLiteral("Angabe bei tilgungsfreier Berechnung nicht möglich."));
    QCOMPARE(refused(ZhlgKondZahlweise, TestInterval::Monthly),
             QStringLiteral("Angabe bei tilgungsfreier Berechnung nicht möglich."));
    QCOMPARE(refused(ZhlgKondErsteZhlg, QDate(2024, 2, 1)),
             QStringLiteral("Angabe bei tilgungsfreier Berechnung nicht möglich."));
    // The refused date is not kept either; Cancel then drops the condition unposted.
    QVERIFY(c.FieldByName(ZhlgKondErsteZhlg).IsNull());
    c.Cancel();

    // The discount of the loan likewise.
    t.loan->Edit();
    // The loan's discount is held within 0 to 100, like the condition's percentages.
    QVERIFY_THROWS_EXCEPTION(VxAbort,
                             t.loan->FieldByName(KreditDisagio).SetValue(TestLoan::money("120")));
    QCOMPARE(t.loan->FieldByName(KreditDisagio).AsMoney(), Money::fromInt(100));
    QVERIFY_THROWS_EXCEPTION(VxAbort,
                             t.loan->FieldByName(KreditDisagio).SetValue(TestLoan::money("-3")));
    QCOMPARE(t.loan->FieldByName(KreditDisagio).AsMoney(), Money());
    t.loan->Cancel();
}

void TestVxPersKredit::derivedValues()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    // 3,000.00 is the yearly special-repayment allowance, which stays whole below.
    TestLoan t(*m_db, "12000", QDate(2024, 1, 1), "3000");
    t.addCondition(Jan1, {}, "6", "1000");

    // Without rows: the loan amount from the opening on.
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2023, false), Money());
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2024, false), Money::fromInt(-12000));
    // Without rows there is no pay-off date, and the first year of the range is 0.
    QVERIFY(!t.loan->GetPayoffDate().isValid());
    int first = -1, last = -1;
    t.loan->GetScheduleYearRange(first, last);
    QCOMPARE(first, 0);

    t.loan->BuildLoanSchedule({}, Money::fromInt(-1));
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2023, false), Money());
    // At the end of 2024 the balance is what the row of 2025-01-01 pays off; after that year it is
    // zero.
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2024, false), -*Money::fromString("404.57"));
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2025, false), Money());
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2030, false), Money());
    QCOMPARE(t.loan->GetPayoffDate(), QDate(2025, 1, 1));
    QCOMPARE(t.loan->GetRemainingSpecialRepayment(2024), Money::fromInt(3000));
    t.loan->GetScheduleYearRange(first, last);
    // The range spans the years of the rows.
    QCOMPARE(first, 2024);
    QCOMPARE(last, 2025);

    // A loan in US dollars: 0.90 EUR to the dollar.
    m_db->exec({"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) "
                "VALUES (2, 'USD', 1)",
                "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
                "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.9)"});
    t.loan->Edit();
    t.loan->SetCurrencyId(2);
    t.loan->Post();
    // With true the balance is converted: 404.57 × 0.9 = 364.113; with false it stays in the
    // loan's currency.
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2024, true), -*Money::fromString("364.113"));
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2024, false), -*Money::fromString("404.57"));
}

void TestVxPersKredit::ratesOfTheConditionValidToday()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    TestLoan t(*m_db, "12000");
    // The first condition, added with true, gives the fixed-rate end of 2024-06-30 up to and
    // including its last day; the second gives none.
    t.addCondition(Jan1, QDate(2024, 6, 30), "6", "1000", TestInterval::Monthly,
                   TestInterval::Monthly, true);
    t.addCondition(QDate(2024, 7, 1), {}, "4", "2400", TestInterval::Quarterly,
                   TestInterval::Quarterly);

    struct Case
    {
        QDate today;
        const char *annuity;
        const char *rate;
        QDate fixedRateEnd;
    };
    // The annuity is the yearly payment: 1,000.00 × 12 = 12,000.00 for monthly payments and
    // 2,400.00 × 4 = 9,600.00 for quarterly ones. Before the first condition every value is empty.
    const QList<Case> cases{
        {QDate(2024, 6, 29), "12000", "6", QDate(2024, 6, 30)},
        // The first condition ends today: no longer current, still the fixed-rate end.
        {QDate(2024, 6, 30), "0", "0", QDate(2024, 6, 30)},
        {QDate(2024, 7, 1), "9600", "4", QDate()},
        {QDate(2023, 12, 31), "0", "0", QDate()},
    };
    for (const Case &c : cases) {
        // The getters read today's date from this clock, one clock per case.
        CFixedClock clock(c.today);
        const QString day = c.today.toString(Qt::ISODate);
        QCOMPARE(t.loan->GetAnnuity().toString(2), Money::fromString(c.annuity)->toString(2));
        QCOMPARE(t.loan->GetCurrentRate(), Money::fromString(c.rate)->toDouble());
        QVERIFY2(t.loan->GetFixedRateEnd() == c.fixedRateEnd, qPrintable(day));
    }
    // A stored "once" interval counts as one month instead of dividing by none.
    m_db->exec({"UPDATE VxPersKreditZhlgKond SET VxPersKrZhlgKondZahlweise = 1"});
    // Reopen makes the conditions table read the interval changed by SQL.
    t.conditions().Reopen();
    CFixedClock clock(QDate(2024, 7, 1));
    // 2,400.00 paid twelve times a year gives 28,800.00.
    QCOMPARE(t.loan->GetAnnuity(), Money::fromInt(28800));
}

void TestVxPersKredit::hundredYearsMessage()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    TestLoan t(*m_db, "12000");
    VxPersKreditZhlgKond &c = t.conditions();
    c.Append();
    c.FieldByName(ZhlgKondKrId).SetValue(t.loan->GetId());
    c.FieldByName(ZhlgKondVon).SetValue(Jan1);
    c.FieldByName(ZhlgKondZins).SetValue(TestLoan::money("6"));
    c.FieldByName(ZhlgKondZinsberech).SetValue(TestInterval::Monthly);
    c.FieldByName(ZhlgKondZahlweise).SetValue(TestInterval::Monthly);
    c.FieldByName(ZhlgKondTilgSatz).SetValue(TestLoan::money("0.5"));
    c.Post();
    try {
        // The build stops with a VxError after 100 years instead of running on.
        t.loan->BuildLoanSchedule({}, Money::fromInt(-1));
        QFAIL("no message");
    } catch (const VxError &e) {
        QCOMPARE(e.message(), QStringLiteral("Der Tilgungsplan wurde nach 100 Jahren "
                                             "abgebrochen. Bitte prüfen Sie die "
                                             "Zahlungskonditionen."));
    }
    // The building flag is cleared even though the build ended by an exception.
    QVERIFY(!t.schedule().Building());
    // The rows written up to the stop stay stored: 100 years × 12 monthly rows = 1,200.
    QCOMPARE(storedRows(*m_db, t.loan->GetId()).size(), 1200);
}

void TestVxPersKredit::deletedLoanTakesItsRows()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    TestLoan t(*m_db, "12000");
    t.addCondition(Jan1, {}, "6", "1000");
    t.loan->BuildLoanSchedule({}, Money::fromInt(-1));
    // Rows in VxPersKreditSicherheit and VxPersKreditTilgung that point at the loan are added by
    // SQL, outside any table object.
    m_db->exec({"INSERT INTO VxPersKreditSicherheit (VxPersKrSichId, VxPersKrSichKrId) VALUES "
                "(1, " +
                    QString::number(t.loan->GetId()) + ")",
                "INSERT INTO VxPersKreditTilgung (VxPersKrTilgId, VxPersKrTilgKrId, "
                "VxPersKrTilgBetArtId) VALUES (1, " +
                    QString::number(t.loan->GetId()) + ", 8)"});
    // Deleting the loan must leave no row in any of the four dependent tables.
    t.loan->Delete();
    for (const char *table : {"VxPersKreditZhlgKond", "VxPersKreditUmsatz",
                              "VxPersKreditSicherheit", "VxPersKreditTilgung"})
        QVERIFY2(m_db->value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt() == 0,
                 table);
}

// Inside the loan's cached transaction the rows are not written yet: the sums read before stay
// until the commit, then they are read again.
void TestVxPersKredit::sumsStayInsideCachedTransaction()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    TestLoan t(*m_db, "12000");
    t.addCondition(Jan1, {}, "6", "1000");
    // The zero read here, with no rows yet, is the value that must stay until the commit.
    QCOMPARE(t.loan->GetInterestSum(), Money());
    t.loan->StartTransaction();
    t.loan->BuildLoanSchedule({}, Money::fromInt(-1));
    // The schedule table joins the loan's transaction, so its rows are held back.
    QVERIFY(t.schedule().InTransaction());
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersKreditUmsatz").toInt(), 0);
    QCOMPARE(t.loan->GetInterestSum(), Money());
    t.loan->CommitTransaction();
    // The commit writes 13 monthly rows, from 2024-01-31 up to the pay-off on 2025-01-01.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersKreditUmsatz").toInt(), 13);
    // After the commit the sum is read anew and matches the database.
    QCOMPARE(t.loan->GetInterestSum(),
             Var::toMoney(m_db->value("SELECT SUM(VxPersKrUmsatzZins) FROM VxPersKreditUmsatz")));
    QVERIFY(t.loan->GetInterestSum() > Money());
}

// Rows an older version stored without a rest, written out of date order: wherever the loan
// reads them, each one's rest is the rest before it (the first: the loan's 10.000,00) less its
// repayment and special repayment; a stored rest stays and the rows after it count on from it.
// Before, an empty rest counted as 0, a paid-off loan.
void TestVxPersKredit::rowsStoredWithoutRest()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<LoansTestDatabase>(dbKind);
    TestLoan t(*m_db, "10000");
    const int id = t.loan->GetId();
    // Interest is fixed at 20, and the rest goes into the statement as the given text, so "NULL"
    // stores an empty rest.
    const auto row = [id](int key, const char *date, int repayment, int special, const char *rest) {
        return QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                              "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzZins, "
                              "VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, VxPersKrUmsatzRest) "
                              "VALUES (%1, %2, '%3', 20, %4, %5, %6)")
            .arg(key)
            .arg(id)
            .arg(QString::fromLatin1(date))
            .arg(repayment)
            .arg(special)
            .arg(QString::fromLatin1(rest));
    };
    // Inserted out of date order, with keys that do not follow the dates.
    QVERIFY(m_db->exec(
        {row(901, "2024-03-31", 500, 0, "NULL"), row(902, "2024-01-31", 300, 200, "NULL"),
         row(903, "2024-06-30", 400, 0, "8000"), row(904, "2025-01-31", 100, 0, "NULL")}));
    t.schedule().Reopen();
    QList<Money> rests;
    for (const VxPersKreditUmsatz::Entry &e : t.schedule().GetScheduleCopy())
        rests << e.rest;
    // In date order, 902 gives 10,000 − 300 − 200 = 9,500 and 901 gives 9,500 − 500 = 9,000. 903
    // keeps its stored 8,000, and 904 gives 8,000 − 100 = 7,900.
    QCOMPARE(rests, (QList<Money>{Money::fromInt(9500), Money::fromInt(9000), Money::fromInt(8000),
                                  Money::fromInt(7900)}));
    // The year-end balance is the negated rest of that year's last row.
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2024, false), Money::fromInt(-8000));
    QCOMPARE(t.loan->GetBalanceAtYearEnd(2025, false), Money::fromInt(-7900));
    for (const auto &[day, balance] :
         {std::pair{QDate(2024, 4, 15), 9000}, std::pair{QDate(2025, 2, 15), 7900}}) {
        // On 2024-04-15 the last row is the one of 2024-03-31; on 2025-02-15 it is the one of
        // 2025-01-31.
        const CFixedClock clock(day);
        QCOMPARE(ReadLoanScheduleValues(id).balance, std::optional<Money>(Money::fromInt(balance)));
        // Called after each clock change, before the current value is read again.
        t.loan->MarkBalanceViewStale();
        QCOMPARE(t.loan->GetCurrentValue(), Money::fromInt(-balance));
    }
}

QTEST_MAIN(TestVxPersKredit)
#include "tst_vxperskredit.moc"
