/*
 * Tests holdings in closed-end funds against each database kind: how a holding takes over a fund's
 * distributions, tax results, payments and residual values, and what the holding answers as an
 * asset. Each test builds funds through the Fund helper and holdings through addHolding. It then
 * checks the holding's child rows with SQL through distributions and rowsOf, or reads its answers
 * directly. User edits are tracked by override flags: a take-over run afterwards must keep
 * user-set values while still following the fund's changes and deletions. Amounts follow from the
 * participation times the fund's percentages, converted at the dollar rates the test database
 * supplies.
 */
#include "Clock.h"
#include "FundsTestDatabase.h"
#include "VxTestDatabases.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetsLQ.h"
#include "contracts/VxGeschlFonds.h"
#include "contracts/VxPersGeschlFonds.h"
#include "persons/VxFieldAccess.h"

#include <QSqlRecord>
#include <QTest>

using namespace FundsSchema;

// Holdings in closed-end funds: the take-over from the fund with override flags, the tax
// years of tax results, and the answers to the asset base in EUR and a foreign currency.
class TestVxPersGFonds : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before any test slot, so the fund and holding table classes are
    // registered before CreateDbTableByClassName looks up "VxPersGFonds" in assetAnswers.
    void initTestCase()
    {
        RegisterFundTableClasses();
        RegisterFundHoldingTableClasses();
    }
    // Each test runs once per row added here and reads that row as dbKind, so every assertion is
    // repeated for each database kind.
    void takeOver_data() { VxTestDatabases::addRows(); }
    void takeOver();
    void taxResults_data() { VxTestDatabases::addRows(); }
    void taxResults();
    void assetAnswers_data() { VxTestDatabases::addRows(); }
    void assetAnswers();
};

namespace {

// Dereferences the parsed result without a check, so it is given only well-formed literals.
Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// A fund with its rows as the fund form writes them.
struct Fund
{
    VxGFonds table;

    // Opens the fund table and posts one fund of kind 1. A currency or end year of 0 leaves that
    // field unset, so the fund stays in the default currency with no end year.
    Fund(const char *name, int currency = 0, int endYear = 0)
    {
        table.Reopen();
        table.Append();
        table.SetName(QString::fromLatin1(name));
        table.SetKindId(1);
        if (currency > 0)
            table.SetCurrencyId(currency);
        if (endYear > 0)
            table.SetEndYear(endYear);
        table.Post();
    }
    int id() const { return table.GetId(); }
    // actual < -1000: empty.
    void distribution(QDate date, double planned, double actual = -1001, bool sale = false)
    {
        VxGFondsLQ *t = table.GetDistributions();
        t->Append();
        t->SetDate(date);
        t->SetTargetPercent(planned);
        // The second argument marks whether an actual value is present, so any value of -1000 or
        // below, including the default -1001, posts an empty actual.
        t->SetActualPercent(actual, actual > -1000);
        t->SetSaleFlag(sale);
        t->Post();
    }
    void taxResult(QDate date, int position, double planned, double actual = -1001, int country = 0)
    {
        VxGFondsStErg *t = table.GetTaxResults();
        t->Append();
        t->SetDate(date);
        t->SetTaxPositionId(position);
        t->SetTargetPercent(planned);
        t->SetActualPercent(actual, actual > -1000);
        t->SetCountryId(country);
        t->Post();
    }
    void payment(QDate date, double percent)
    {
        VxGFondsEinzahlung *t = table.GetPayments();
        t->Append();
        t->SetDate(date);
        t->SetPercent(percent);
        t->Post();
    }
    void residual(int year, double percent, double inheritance = 0)
    {
        VxGFondsRestwert *t = table.GetResidualValues();
        t->Append();
        t->SetYear(year);
        t->SetPercent(percent);
        t->SetInheritancePercent(inheritance);
        t->Post();
    }
};

// Reopens the table only when it is inactive, so several holdings can be appended through one
// VxPersGFonds. A null participation or an invalid joining date leaves that field unset, which the
// "nothing is taken over" case relies on.
void addHolding(VxPersGFonds &h, int fundId, const char *participation, QDate joining,
                int person = 1)
{
    if (!h.Active())
        h.Reopen();
    h.Append();
    h.SetPersonId(person);
    h.SetFundId(fundId);
    if (participation)
        h.SetParticipationAmount(m(participation));
    if (joining.isValid())
        h.SetJoiningDate(joining);
    h.Post();
}

// The holding's distributions as "date planned/actual flags", in date order.
QStringList distributions(FundsTestDatabase &db, int holdingId)
{
    QStringList list;
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("SELECT VxPersGFLQDatum, VxPersGFLQSoll, VxPersGFLQIst, "
                          "VxPersGFLQSollBenutzerdef, VxPersGFLQIstBenutzerdef FROM "
                          "VxPersGFondsLQ WHERE VxPersGFLQPersGFId = %1 ORDER BY "
                          "VxPersGFLQDatum, VxPersGFLQId")
               .arg(holdingId));
    // The two flag digits are planned then actual user-defined, so "01" means only the actual
    // amount was set by the user.
    while (q.next())
        list << QStringLiteral("%1 %2/%3 %4%5")
                    .arg(q.value(0).toDate().toString(Qt::ISODate),
                         Var::toMoney(q.value(1)).toString(2), Var::toMoney(q.value(2)).toString(2))
                    .arg(q.value(3).toInt())
                    .arg(q.value(4).toInt());
    return list;
}

QStringList rowsOf(FundsTestDatabase &db, const QString &sql)
{
    QStringList list;
    QSqlQuery q(db.db());
    q.exec(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        list << cells.join(QLatin1Char(' '));
    }
    return list;
}

} // namespace

void TestVxPersGFonds::takeOver()
{
    QFETCH(QString, dbKind);
    FundsTestDatabase db(dbKind);
    Fund fund("Alpha");
    const QDate joining(2020, 3, 15);
    fund.distribution(joining.addDays(-1), 5); // before joining: not taken over
    fund.distribution(joining, 5);             // empty actual: 0
    fund.distribution(QDate(2020, 12, 31), 3); // two rows of one date:
    fund.distribution(QDate(2020, 12, 31), 4); // the later wins
    fund.distribution(QDate(2021, 6, 30), 6, 5.5);
    fund.distribution(QDate(2022, 12, 31), 100, 90, true);

    VxPersGFonds h;
    addHolding(h, fund.id(), "10000", joining);
    // At a participation of 10000: 5 % gives 500, the later 31 December row (4 %) gives 400, and
    // the sale row gives 10000 planned and 9000 actual. Empty actuals come out as 0.00, and "00"
    // means neither amount is user-defined.
    h.TakeOverDistributions();
    QCOMPARE(distributions(db, h.GetId()),
             QStringList({"2020-03-15 500.00/0.00 00", "2020-12-31 400.00/0.00 00",
                          "2021-06-30 600.00/550.00 00", "2022-12-31 10000.00/9000.00 00"}));
    // Only the fund row marked as a sale carries its sale flag into the holding.
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsLQ WHERE VxPersGFLQVerkauf = 1"), 1);

    // The user changes an actual amount and inserts a row of their own.
    VxPersGFondsLQ *lq = h.GetDistributions();
    // Walks the records to position on the 30 June 2021 row, because nothing here fixes record
    // order.
    for (int rec = 1; rec <= lq->RecordCount(); ++rec) {
        lq->SetRecNo(rec);
        if (lq->GetDate() == QDate(2021, 6, 30))
            break;
    }
    lq->Edit();
    lq->SetActualAmount(m("450"));
    lq->Post();
    lq->Append();
    lq->SetDate(QDate(2023, 1, 1));
    lq->SetTargetAmount(m("100"));
    lq->Post();
    // An amount written again unchanged stays taken over.
    for (int rec = 1; rec <= lq->RecordCount(); ++rec) {
        lq->SetRecNo(rec);
        if (lq->GetDate() == QDate(2022, 12, 31))
            break;
    }
    lq->Edit();
    lq->SetTargetAmount(m("10000"));
    lq->SetActualAmount(m("9000"));
    lq->Post();
    // Writing back exactly the taken-over amounts leaves both override flags clear.
    QCOMPARE(FieldInt(*lq, PLQSollBd) + FieldInt(*lq, PLQIstBd), 0);

    // The fund changes: a planned percentage, and the rows of 31 December 2020 go.
    {
        VxGFondsLQ *f = fund.table.GetDistributions();
        // Runs backwards so that deleting a record does not shift records the loop has not yet
        // visited.
        for (int rec = f->RecordCount(); rec >= 1; --rec) {
            f->SetRecNo(rec);
            if (f->GetDate() == QDate(2020, 12, 31)) {
                f->Delete();
            } else if (f->GetDate() == QDate(2021, 6, 30)) {
                f->Edit();
                f->SetTargetPercent(7);
                f->Post();
            }
        }
    }
    h.TakeOverDistributions();
    // The 2021 planned amount follows the fund's new 7 % (700), while the user's actual 450 is
    // kept with flag "01". The deleted 31 December rows are gone, and the user's own row survives
    // with both flags set even though only its planned amount was entered.
    QCOMPARE(distributions(db, h.GetId()),
             QStringList({"2020-03-15 500.00/0.00 00", "2021-06-30 700.00/450.00 01",
                          "2022-12-31 10000.00/9000.00 00", "2023-01-01 100.00/0.00 11"}));
    // After a take-over the running flag must be reset and override tracking switched back on, or
    // later user edits would not be flagged.
    QVERIFY(!lq->TakeOverRunning);
    QVERIFY(lq->TrackOverrides);

    // Tax results of one date for two positions and two countries stay apart.
    fund.taxResult(QDate(2021, 12, 31), 21, -20);
    fund.taxResult(QDate(2021, 12, 31), 38, 8, 10);
    fund.taxResult(QDate(2021, 12, 31), 21, -5, -1001, 2);
    h.TakeOverTaxResults();
    // Three rows, because position and country both keep rows of the same date apart. Country 2
    // gives -5 % of 10000 = -500.
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT VxPersGFStErgEstPos, VxPersGFStErgLand, "
                                       "VxPersGFStErgSoll, VxPersGFStErgIst FROM "
                                       "VxPersGFondsStErg ORDER BY VxPersGFStErgId"))
                 .size(),
             3);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsStErg WHERE VxPersGFStErgEstPos = 21 "
                      "AND VxPersGFStErgSoll = -500 AND VxPersGFStErgLand = 2"),
             1);
    h.TakeOverTaxResults();
    // A repeated take-over updates the existing rows instead of adding new ones.
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsStErg"), 3);

    // Payments and residual values by year (the year of joining counts).
    fund.payment(QDate(2020, 3, 15), 60);
    fund.payment(QDate(2021, 3, 15), 40);
    fund.residual(2019, 100);
    fund.residual(2020, 95, 90);
    fund.residual(2030, 50);
    h.TakeOverPayments();
    h.TakeOverResidualValues();
    // 60 % and 40 % of 10000, neither flagged as user-defined.
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT VxPersGFEinzWert, VxPersGFEinzBenutzerdef FROM "
                                       "VxPersGFondsEinzahlung ORDER BY VxPersGFEinzDatum")),
             QStringList({"6000 0", "4000 0"}));
    // The 2019 residual lies before the joining year and is skipped. 2020 gives 95 % → 9500 with
    // inheritance 90 % → 9000, and 2030 is the second row.
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsRestwert"), 2);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsRestwert WHERE VxPersGFRWJahr = 2020 AND "
                      "VxPersGFRWWert = 9500 AND VxPersGFRWErbschaft = 9000 AND "
                      "VxPersGFRWWertBenutzerdef = 0"),
             1);

    // Without participation or joining date nothing is taken over.
    VxPersGFonds none;
    // Person 2's holdings keep their rows apart from person 1's, so the joins below count only
    // them.
    addHolding(none, fund.id(), nullptr, joining, 2);
    none.TakeOverDistributions();
    addHolding(none, fund.id(), "1000", QDate(), 2);
    none.TakeOverPayments();
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsLQ l JOIN VxPersGFonds g ON "
                      "g.VxPersGFondsId = l.VxPersGFLQPersGFId WHERE g.VxPersGFondsPersId = 2"),
             0);
    QCOMPARE(db.count("SELECT COUNT(*) FROM VxPersGFondsEinzahlung e JOIN VxPersGFonds g ON "
                      "g.VxPersGFondsId = e.VxPersGFEinzPersGFId WHERE g.VxPersGFondsPersId = 2"),
             0);
}

void TestVxPersGFonds::taxResults()
{
    QFETCH(QString, dbKind);
    FundsTestDatabase db(dbKind);
    // With this global set, the take-over creates tax assessment years. Helper years() lists them
    // as "year:changed".
    db.setGlobal(QStringLiteral("PrmEstAutoGen"), QStringLiteral("1"));
    Fund fund("Alpha");
    for (int year = 2008; year <= 2015; ++year)
        fund.taxResult(QDate(year, 12, 31), 21, -10);
    VxPersGFonds h;
    addHolding(h, fund.id(), "10000", QDate(2008, 1, 1));
    h.TakeOverTaxResults();
    // One year per fund result from 2008 to 2015, each marked changed.
    QCOMPARE(db.years(1).size(), 8);
    QCOMPARE(db.years(1).first(), QStringLiteral("2008:1"));
    QCOMPARE(db.years(1).last(), QStringLiteral("2015:1"));

    // Clears every changed flag so the deletion below can be seen marking just its own year.
    db.exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"});
    VxPersGFondsStErg *results = h.GetTaxResults();
    for (int rec = 1; rec <= results->RecordCount(); ++rec) {
        results->SetRecNo(rec);
        if (results->GetDate().year() == 2012)
            break;
    }
    results->Delete();
    QVERIFY(db.years(1).contains(QStringLiteral("2012:1")));
    QCOMPARE(db.years(1).filter(QStringLiteral(":1")).size(), 1);

    int first = 0;
    int last = 0;
    // The range still spans 2008–2015, because only an inner year lost its row.
    h.GetTaxResultYears(first, last);
    QCOMPARE(first, 2008);
    QCOMPARE(last, 2015);

    // A fund with holdings is not deleted; its holders' years stay as they are.
    QVERIFY_THROWS_EXCEPTION(VxError, fund.table.Delete());
}

void TestVxPersGFonds::assetAnswers()
{
    QFETCH(QString, dbKind);
    FundsTestDatabase db(dbKind);
    db.addDollar();

    // End year 2035 is what makes the euro holding's end date 31 December 2035 further down.
    Fund euro("Euro-Fonds", 0, 2035);
    euro.taxResult(QDate(2021, 12, 31), 21, -20);
    euro.taxResult(QDate(2021, 12, 31), 38, 8, 10);
    euro.taxResult(QDate(2021, 12, 31), 21, -5, -1001, 2);
    euro.taxResult(QDate(2021, 6, 30), 21, 1, 2);

    Fund dollar("Dollar-Fonds", 2);
    dollar.payment(QDate(2021, 1, 10), 100);
    dollar.distribution(QDate(2021, 6, 30), 10);
    dollar.distribution(QDate(2022, 6, 30), 50, 50, true);
    dollar.residual(2021, 90);
    dollar.residual(2030, 50);

    VxPersGFonds h;
    addHolding(h, euro.id(), "10000", QDate(2020, 3, 15));
    const int euroHolding = h.GetId();
    h.TakeOverTaxResults();
    // The fund's row of 30 June goes; the holding keeps it only when the user set it.
    {
        VxPersGFondsStErg *r = h.GetTaxResults();
        for (int rec = 1; rec <= r->RecordCount(); ++rec) {
            r->SetRecNo(rec);
            if (r->GetDate() == QDate(2021, 6, 30))
                break;
        }
        r->Edit();
        r->SetActualAmount(m("300")); // user-defined: survives, fund row missing
        r->Post();
        VxGFondsStErg *f = euro.table.GetTaxResults();
        for (int rec = 1; rec <= f->RecordCount(); ++rec) {
            f->SetRecNo(rec);
            if (f->GetDate() == QDate(2021, 6, 30))
                break;
        }
        f->Delete();
    }
    // The take-overs that follow act on this dollar holding, the row just posted.
    addHolding(h, dollar.id(), "1000", QDate(2021, 1, 10));
    h.TakeOverPayments();
    h.TakeOverDistributions();
    h.TakeOverResidualValues();

    bool asset = false;
    QCOMPARE(h.GetAssetType(asset), 11);
    QVERIFY(asset);
    auto kind = CreateDbTableByClassName(QStringLiteral("VxPersGFonds"));
    QVERIFY(dynamic_cast<VxPersGFonds *>(kind.get()));

    // Reloads both of person 1's holdings; GetTaxValue sums across them.
    h.OpenForPerson(1, false);
    QCOMPARE(h.RecordCount(), 2);
    // Position 21 in 2021: planned -2000 (empty actual), -500 (country 2), actual 300 (no fund
    // row, holding actual not 0); position 38: actual 1000.
    QCOMPARE(h.GetTaxValue(21, 2021), m("-2200"));
    QCOMPARE(h.GetTaxValue(38, 2021), m("1000"));
    QCOMPARE(h.GetTaxValue(21, 2022), Money());
    QVERIFY(h.GetTaxPositions().test(21) && h.GetTaxPositions().test(39));
    QVERIFY(!h.GetTaxPositions().test(9));

    // The dollar holding as current row.
    for (int rec = 1; rec <= h.RecordCount(); ++rec) {
        h.SetRecNo(rec);
        if (h.GetId() != euroHolding)
            break;
    }
    // Payment 1000 USD at 0.8; distribution 100 USD planned (empty actual) at 0.8; the sale of
    // 2022 at 0.9.
    QCOMPARE(h.GetLiquidityAmount(2021, 14, false, true), m("-720"));
    QCOMPARE(h.GetLiquidityAmount(2021, 14, true, true), m("80"));
    QCOMPARE(h.GetLiquidityAmount(2022, 14, false, true), m("450"));
    QCOMPARE(h.GetLiquidityAmount(2022, 14, true, true), Money());
    QCOMPARE(h.GetLiquidityAmount(2021, 11, false, true), Money());
    QCOMPARE(h.GetCashFlowList()->RecordCount(), 0);

    VxPersAssetsLQ *savings = h.GetSavingsCashFlows(2020, 2025, true);
    QCOMPARE(savings->RecordCount(), 2);
    // The payment gives +800 and the 2022 sale gives -450.
    QCOMPARE(savings->Total(), m("-450") + m("800"));
    VxPersAssetsLQ *payouts = h.GetPayoutCashFlows(2020, 2025);
    QCOMPARE(payouts->Total(), m("80"));

    QCOMPARE(h.GetInvestedAmount(), m("800"));
    QCOMPARE(h.GetDescription(), QStringLiteral("Dollar-Fonds"));
    QCOMPARE(h.GetEndDate(), QDate());
    QCOMPARE(h.GetKindText(), QStringLiteral("Immobilienfonds"));
    {
        CFixedClock clock(QDate(2022, 6, 1));
        // 90 % of 1000 USD = 900, at 0.9 = 810.
        QCOMPARE(h.GetCurrentValue(), m("810")); // 2021: 900 USD at 0.9
    }
    {
        CFixedClock clock(QDate(2020, 6, 1));
        QCOMPARE(h.GetCurrentValue(), m("800")); // only 2030: the participation
    }
    {
        VxPersGFondsRestwert *r = h.GetResidualValues();
        r->First();
        while (r->GetYear() != 2021)
            r->Next();
        r->Edit();
        // An empty 2021 residual value makes the current value empty rather than falling back to
        // the participation.
        r->SetValue(Money());
        r->Post();
        CFixedClock clock(QDate(2022, 6, 1));
        QCOMPARE(h.GetCurrentValue(), Money());
    }

    // Selects the euro holding among the two loaded rows.
    h.SetRecNo(h.GetId() == euroHolding ? 2 : 1);
    QCOMPARE(h.GetEndDate(), QDate(2035, 12, 31));

    // A loan financing the euro holding with a tax result of 300 in 2021: each position's
    // value gives up its share of all the holding's results of the year.
    QVERIFY(db.exec(
        {"INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
         "VxPersKtoEroeffnung) VALUES (1, 1, 4, 0, '2020-01-01')",
         "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBetrag) VALUES "
         "(1, 1, 10000)",
         "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
         "VxPersKrUmsatzDatum, VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, VxPersKrUmsatzRate, "
         "VxPersKrUmsatzRest, VxPersKrUmsatzStErg) VALUES (1, 1, '2021-06-30', 300, 700, 1000, "
         "9300, 300)"}));
    VxPersGFondsZuPersKredit *links = h.GetLoans();
    links->Append();
    links->SetLoanId(1);
    links->Post();
    // The link row was posted under the current row, the euro holding, so its holding id is
    // euroHolding.
    QCOMPARE(db.count("SELECT VxPersGFondsZuKrPersGFId FROM VxPersGFondsZuPersKredit"),
             euroHolding);
    // The expected values fit taking 300 × value / (-2200 + 1000) from each position: -2200 − 550
    // = -2750 and 1000 + 250 = 1250.
    QCOMPARE(h.GetTaxValue(21, 2021), m("-2750"));
    QCOMPARE(h.GetTaxValue(38, 2021), m("1250"));
    // The yearly sums of the euro holding (GetTaxValue has walked every holding).
    h.SetRecNo(1);
    if (h.GetId() != euroHolding)
        h.SetRecNo(2);
    QCOMPARE(h.GetYearLoanTaxValue(2021), m("-300"));
    QCOMPARE(h.GetYearLoanTaxValue(2019), Money());
    // The loan's balance and instalment of 2021, negative as the loan answers them.
    QCOMPARE(h.GetYearLoanBalance(2021), m("-9300"));
    QCOMPARE(h.GetYearLoanPayments(2021), m("-1000"));
    QCOMPARE(h.GetYearLoanBalance(2019), Money());
    QCOMPARE(h.GetYearTaxResults(2021, false), m("-1600"));
    QCOMPARE(h.GetYearTaxResults(2021, true), m("1000") + m("300"));
}

QTEST_GUILESS_MAIN(TestVxPersGFonds)
#include "tst_vxpersgfonds.moc"
