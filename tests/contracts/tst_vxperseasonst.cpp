#include "Clock.h"
#include "OtherIncomeTestDatabase.h"
#include "VxError.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetsLQ.h"

#include <QTest>

using namespace OtherIncomeSchema;

namespace {

// Groups of the seeded master data: 1 earned income (gross and net), 7 pensions, 8 and 9
// other income (gross only), 10 living costs (an expense, gross only).
constexpr int Earned = 1;
constexpr int Pensions = 7;
constexpr int Withdrawals = 8;
constexpr int OtherIncome = 9;
constexpr int Living = 10;

Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// The cash-flow list as "date amount" lines; an empty amount reads "-".
QStringList flows(VxPersAssetsLQ &list)
{
    QStringList lines;
    const int amount = list.FieldIndex(VxPersAssetsLQ::Betrag);
    for (int row = 0; row < list.RecordCount(); ++row) {
        const Variant value = list.RecordValue(row, amount);
        lines << list.DateAt(row).toString(Qt::ISODate) + u' ' +
                     (Var::isNullOrEmpty(value) ? QStringLiteral("-")
                                                : Var::toMoney(value).toString(2));
    }
    return lines;
}

} // namespace

// Other income and expenses through the asset base: the kind by type id, cash flows, tax
// values, contributions, the pension gap's sums, the hooks and the tax years they mark.
class TestVxPersEASonst : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void kindAndAnswers_data() { VxTestDatabases::addRows(); }
    void kindAndAnswers();
    void cashFlows_data() { VxTestDatabases::addRows(); }
    void cashFlows();
    void expensesAndGroup7_data() { VxTestDatabases::addRows(); }
    void expensesAndGroup7();
    void openEndedEarnedIncome_data();
    void openEndedEarnedIncome();
    void taxValuesAndContribution_data() { VxTestDatabases::addRows(); }
    void taxValuesAndContribution();
    void taxValueExactToTheCent_data() { VxTestDatabases::addRows(); }
    void taxValueExactToTheCent();
    void emptyTaxShareCountsWhole_data() { VxTestDatabases::addRows(); }
    void emptyTaxShareCountsWhole();
    void sumsAndAverageRate_data() { VxTestDatabases::addRows(); }
    void sumsAndAverageRate();
    void fieldHooks_data() { VxTestDatabases::addRows(); }
    void fieldHooks();
    void taxYears_data() { VxTestDatabases::addRows(); }
    void taxYears();
    void usedGroupNotDeleted_data() { VxTestDatabases::addRows(); }
    void usedGroupNotDeleted();

private:
    std::unique_ptr<OtherIncomeTestDatabase> m_db;
};

void TestVxPersEASonst::kindAndAnswers()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    VxAssetKind kind = CreateAssetKindByTypeId(10);
    QVERIFY(kind.asset);
    auto *table = dynamic_cast<VxPersEASonst *>(kind.asset);
    QVERIFY(table);
    bool counts = true;
    QCOMPARE(table->GetAssetType(counts), 10);
    QVERIFY(!counts);
    QCOMPARE(table->GetIdFieldName(), Id);
    QCOMPARE(table->GetIntervalText(), QStringLiteral("jährlich"));
    const VxTaxPositions positions = table->GetTaxPositions();
    QCOMPARE(int(positions.count()), 24);
    QVERIFY(positions.test(1) && positions.test(39) && positions.test(43));
    QVERIFY(!positions.test(11) && !positions.test(0));

    addEntry(*table, {});
    // The insert's defaults: key, the index currency (EUR), one payment (the entry sets 12).
    QVERIFY(table->GetId() > 0);
    QCOMPARE(table->GetCurrencyId(), 1);
    QCOMPARE(table->GetYearAmountGross(), Money::fromInt(36000));
    QCOMPARE(table->GetKindText(), QStringLiteral("Einkünfte aus nichtselbständiger Arbeit"));
    QCOMPARE(table->GetBeginDate(), QDate(2020, 4, 1));
    QCOMPARE(table->GetCurrentValue(), Money());
    QCOMPARE(table->GetHolderPersonId(), 1);
    table->Append();
    QCOMPARE(table->GetPaymentsPerYear(), 1);
    table->Cancel();
}

// Income rows of person 1 through GetLiquidityAmount and GetPayoutCashFlows.
void TestVxPersEASonst::cashFlows()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    m_db->addDollar();
    VxPersEASonst t;
    addEntry(t, {.group = Earned, .to = QDate(2021, 6, 30)});
    addEntry(t, {.group = OtherIncome,
                 .amount = "100",
                 .payments = 1,
                 .rate = "0",
                 .from = QDate(2020, 2, 29)});
    addEntry(t, {.group = Withdrawals,
                 .amount = "1000",
                 .payments = 1,
                 .rate = "0",
                 .from = QDate(2021, 1, 1),
                 .currency = 2});
    addEntry(t, {.group = Earned, .person = 2});
    t.OpenForPerson(1, false);
    QCOMPARE(t.RecordCount(), 3);
    VxPersAssetsLQ &list = *t.GetCashFlowList();

    // The Part's figures, one flow on the day and month of the begin.
    QCOMPARE(t.GetLiquidityAmount(2020, Earned, false, false), m("27049.18"));
    QCOMPARE(flows(list), QStringList{"2020-04-01 27049.18"});
    QCOMPARE(t.GetLiquidityAmount(2021, Earned, false, false), m("18209.10"));
    QCOMPARE(t.GetLiquidityAmount(2022, Earned, false, false), Money());
    QVERIFY(list.IsEmpty());
    // 29 February falls on 28 February in other years.
    QCOMPARE(t.GetLiquidityAmount(2021, OtherIncome, false, false), m("100"));
    QCOMPARE(flows(list), QStringList{"2021-02-28 100.00"});
    // Dollars at the rate of 31 December of the year.
    QCOMPARE(t.GetLiquidityAmount(2021, Withdrawals, false, false), m("900"));
    QCOMPARE(t.GetLiquidityAmount(2020, Withdrawals, false, false), Money());

    // Every group over 2019..2022: the years of the range outside a row's validity give 0.
    // (The rows come in the server's order; the flows are compared sorted.)
    t.GetPayoutCashFlows(2019, 2022);
    QStringList all = flows(list);
    all.sort();
    QCOMPARE(all, (QStringList{"2019-01-01 0.00", "2019-02-28 0.00", "2019-04-01 0.00",
                               "2020-01-01 0.00", "2020-02-29 83.88", "2020-04-01 27049.18",
                               "2021-01-01 900.00", "2021-02-28 100.00", "2021-04-01 18209.10",
                               "2022-01-01 900.00", "2022-02-28 100.00", "2022-04-01 0.00"}));
}

void TestVxPersEASonst::expensesAndGroup7()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    VxPersEASonst t;
    addEntry(t, {.group = Living});
    addEntry(t, {.group = Pensions, .amount = "1000", .rate = "0", .from = QDate(2020, 1, 1)});
    VxPersAssetsLQ &list = *t.GetCashFlowList();

    // The expense is negative in the liquidity and left empty among the payouts.
    QCOMPARE(t.GetLiquidityAmount(2020, Living, false, false), m("-27049.18"));
    QCOMPARE(flows(list), QStringList{"2020-04-01 -27049.18"});
    t.GetPayoutCashFlows(2020, 2020);
    QCOMPARE(flows(list), (QStringList{"2020-04-01 -", "2020-01-01 12000.00"}));
    // The current row only: the pension row the table stands on.
    QCOMPARE(t.GetLiquidityAmount(2020, Living, false, true), Money());
    QCOMPARE(t.GetLiquidityAmount(2020, Pensions, false, true), m("12000"));

    // Option 1 leaves out the pensions' flows, not their yearly sum.
    t.SetCalcOption(VxPersEASonst::OptionExcludeGroup7, true);
    QCOMPARE(t.GetLiquidityAmount(2020, Pensions, false, false), Money());
    t.GetPayoutCashFlows(2020, 2020);
    QCOMPARE(flows(list), QStringList{"2020-04-01 -"});
    QCOMPARE(t.SumYearAmounts(2020, {Pensions}, false), 12000.0);
    t.SetCalcOption(VxPersEASonst::OptionExcludeGroup7, false);
    QCOMPARE(t.GetLiquidityAmount(2020, Pensions, false, false), m("12000"));
}

// Option 2 (the pension phase) leaves out earned income entered without a last day, as a
// salary is: the pension gap takes it as the need, not as income after retirement. Each row
// is one income row of 1.000 a month from 2020; its flows over 2037..2038 with the option set.
void TestVxPersEASonst::openEndedEarnedIncome_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("group");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("flowsWithOption");
    const QStringList paid{"2037-01-01 12000.00", "2038-01-01 12000.00"};
    const struct
    {
        const char *name;
        int group;
        QDate to;
        QStringList flows;
    } cases[] = {
        {"salary without end", Earned, QDate(), {}},
        {"self-employed without end", 2, QDate(), {}},
        {"farming without end", 4, QDate(), {}},
        {"side job dated beyond retirement", Earned, QDate(2040, 12, 31), paid},
        {"side job ending in the first year",
         3,
         QDate(2037, 6, 30),
         {"2037-01-01 5950.68", "2038-01-01 0.00"}},
        {"rent without end", 6, QDate(), paid},
        {"other income without end", OtherIncome, QDate(), paid},
        {"pension without end", Pensions, QDate(), paid},
    };
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(QString::fromLatin1(c.name) + u' ' + kind))
                << kind << c.group << c.to << c.flows;
}

void TestVxPersEASonst::openEndedEarnedIncome()
{
    QFETCH(QString, dbKind);
    QFETCH(int, group);
    QFETCH(QDate, to);
    QFETCH(QStringList, flowsWithOption);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    VxPersEASonst t;
    addEntry(t, {.group = group,
                 .amount = "1000",
                 .rate = "0",
                 .from = QDate(2020, 1, 1),
                 .to = to,
                 .netAmount = "700"});
    VxPersAssetsLQ &list = *t.GetCashFlowList();
    const QStringList without = flows(*t.GetPayoutCashFlows(2037, 2038));
    QCOMPARE(without.size(), 2);

    t.SetCalcOption(VxPersEASonst::OptionExcludeOpenEndedEarnedIncome, true);
    QVERIFY(t.ExcludeOpenEndedEarnedIncome());
    t.GetPayoutCashFlows(2037, 2038);
    QCOMPARE(flows(list), flowsWithOption);
    // The yearly sums the pension gap reads its need from stay.
    QCOMPARE(t.SumYearAmounts(2037, {group}, false), 12000.0);

    t.SetCalcOption(VxPersEASonst::OptionExcludeOpenEndedEarnedIncome, false);
    t.GetPayoutCashFlows(2037, 2038);
    QCOMPARE(flows(list), without);
}

void TestVxPersEASonst::taxValuesAndContribution()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    CFixedClock clock(QDate(2021, 5, 15));
    VxPersEASonst t;
    addEntry(t, {.group = Earned, .to = QDate(2021, 6, 30), .taxPosition = 1, .taxShare = "50"});
    // Half of 36,720.00 * 181 / 365, to the cent.
    QCOMPARE(t.GetTaxValue(1, 2021), m("9104.55"));
    QCOMPARE(t.GetTaxValue(2, 2021), Money());
    QCOMPARE(t.GetTaxValue(1, 2022), Money());
    QCOMPARE(t.GetContribution(), m("-18209.0959"));

    // A share of 0 counts nothing, an expense subtracts, a row of a later year is left out.
    addEntry(t, {.group = Earned,
                 .amount = "500",
                 .from = QDate(2021, 1, 1),
                 .taxPosition = 1,
                 .taxShare = "0"});
    addEntry(t, {.group = Living,
                 .amount = "10",
                 .rate = "0",
                 .from = QDate(2021, 1, 1),
                 .taxPosition = 1,
                 .taxShare = "100"});
    QCOMPARE(t.GetContribution(), m("120"));
    addEntry(t, {.group = Earned,
                 .amount = "500",
                 .from = QDate(2022, 1, 1),
                 .taxPosition = 1,
                 .taxShare = "100"});
    QCOMPARE(t.GetTaxValue(1, 2021), m("8984.55"));

    // Without a group the contribution is not negated.
    t.Edit();
    t.FieldByName(GrpId).SetValue(Var::null());
    t.Post();
    QCOMPARE(t.GetContribution(), Money());
    t.Edit();
    t.FieldByName(Von).SetValue(QDate(2021, 1, 1));
    t.FieldByName(GrpId).SetValue(Var::null());
    t.Post();
    QCOMPARE(t.GetContribution(), m("6000"));
}

// Tax values whose exact amount ends in half a cent: share * amount * 183 / 366 / 100, worked in
// binary floating point, lands just beside the half and rounds to the wrong cent. Each row has a
// position of its own; the last position sums an income and an expense.
void TestVxPersEASonst::taxValueExactToTheCent()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    struct Case
    {
        int position;
        int group;
        const char *amount; // twelve times a year
        const char *share;
        const char *expected; // for 2020, valid 1 January to 1 July: 183 of 366 days
    };
    const Case cases[] = {
        {1, Earned, "3.65", "45", "9.86"},      // 9.855: 9.854999... in double
        {2, Earned, "4.21", "75", "18.94"},     // 18.945: 18.945000...04
        {3, Earned, "8.83", "75", "39.74"},     // 39.735: 39.734999...
        {4, Earned, "11.35", "15", "10.22"},    // 10.215: 10.214999...
        {5, OtherIncome, "1.41", "75", "6.34"}, // 6.345: 6.3450...015
        {6, Earned, "1.39", "75", "3.56"},      // 6.255 less 2.70, rounded once: 3.555
        {6, Living, "1", "45", ""},
    };
    VxPersEASonst t;
    for (const Case &c : cases)
        addEntry(t, {.group = c.group,
                     .amount = c.amount,
                     .rate = "0",
                     .from = QDate(2020, 1, 1),
                     .to = QDate(2020, 7, 1),
                     .taxPosition = c.position,
                     .taxShare = c.share});
    // "position: value", so that a wrong cent names its case.
    const auto shown = [](int position, const QString &value) {
        return QStringLiteral("%1: %2").arg(position).arg(value);
    };
    for (const Case &c : cases)
        if (*c.expected)
            QCOMPARE(shown(c.position, t.GetTaxValue(c.position, 2020).toString()),
                     shown(c.position, QLatin1String(c.expected)));
}

// A salary with its tax position and no share entered gave no tax at all: a new row starts at
// 100 %, and a row whose share is empty (stored before, or cleared) counts whole too.
void TestVxPersEASonst::emptyTaxShareCountsWhole()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    VxPersEASonst t;
    addEntry(t, {.group = Earned,
                 .amount = "1000",
                 .rate = "0",
                 .from = QDate(2021, 1, 1),
                 .taxPosition = 1});
    QCOMPARE(m_db->value("SELECT VxPersEASonstSteuerwirkung FROM VxPersEASonst").toInt(), 100);
    QCOMPARE(t.GetTaxValue(1, 2021), m("12000"));
    QVERIFY(m_db->exec({"UPDATE VxPersEASonst SET VxPersEASonstSteuerwirkung = NULL"}));
    t.Reopen();
    QCOMPARE(t.GetTaxEffect(), 100.0);
    QCOMPARE(t.GetTaxValue(1, 2021), m("12000"));
}

// The Part's example of two and three rows, and 0 while the table is in edit.
void TestVxPersEASonst::sumsAndAverageRate()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    VxPersEASonst t;
    const QDate jan1(2020, 1, 1);
    addEntry(t, {.group = 1, .amount = "10000", .payments = 1, .rate = "2", .from = jan1});
    addEntry(t, {.group = 2, .amount = "30000", .payments = 1, .rate = "4", .from = jan1});
    QCOMPARE(t.SumYearAmounts(2020, {1, 2}, false), 40000.0);
    QCOMPARE(t.AverageChangeRate(2020, {1, 2}, false), 3.5);
    QCOMPARE(t.SumYearAmounts(2020, {2}, false), 30000.0);
    QCOMPARE(t.SumYearAmounts(2021, {1, 2}, false), 10200.0 + 31200.0);
    addEntry(t, {.group = 1, .amount = "20000", .payments = 1, .rate = "0", .from = jan1});
    QVERIFY(qFuzzyCompare(t.AverageChangeRate(2020, {1, 2}, false), 140000.0 / 60000.0));
    QCOMPARE(t.SumYearAmounts(2020, {1, 2}, true), 0.0);

    t.Edit();
    QCOMPARE(t.SumYearAmounts(2020, {1, 2}, false), 0.0);
    QCOMPARE(t.AverageChangeRate(2020, {1, 2}, false), 0.0);
    t.Cancel();
    QCOMPARE(t.SumYearAmounts(2020, {1, 2}, false), 60000.0);
}

void TestVxPersEASonst::fieldHooks()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    VxPersEASonst t;
    addEntry(t, {.group = Earned});

    // The tax share is corrected into 0..100 without a message.
    t.Edit();
    QVERIFY_THROWS_EXCEPTION(VxAbort, t.FieldByName(Steuerwirkung).SetValue(money("150")));
    QCOMPARE(t.GetTaxEffect(), 100.0);
    QVERIFY_THROWS_EXCEPTION(VxAbort, t.FieldByName(Steuerwirkung).SetValue(money("-5")));
    QCOMPARE(t.GetTaxEffect(), 0.0);
    t.FieldByName(Steuerwirkung).SetValue(money("40"));
    QCOMPARE(t.GetTaxEffect(), 40.0);

    // A net amount takes the gross rate while it has none of its own.
    t.FieldByName(BetragNetto).SetValue(money("2000"));
    QCOMPARE(t.GetNetChangeRate(), 2.0);
    t.SetNetChangeRate(1.5);
    t.FieldByName(BetragNetto).SetValue(money("2100"));
    QCOMPARE(t.GetNetChangeRate(), 1.5);
    t.Post();
    QCOMPARE(t.GetYearAmountNet(), Money::fromInt(25200));

    // A group of gross amounts only drops the net values on saving.
    t.Edit();
    t.FieldByName(GrpId).SetValue(OtherIncome);
    t.Post();
    QVERIFY(t.FieldByName(BetragNetto).IsNull());
    QVERIFY(t.FieldByName(VeraenderungNetto).IsNull());
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxPersEASonst WHERE VxPersEASonstBetragNetto IS "
                         "NULL AND VxPersEASonstVeraenderungNetto IS NULL")
                 .toInt(),
             1);
}

void TestVxPersEASonst::taxYears()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    m_db->setGlobal(QStringLiteral("PrmEstAutoGen"), QStringLiteral("1"));
    const auto reset = [&] {
        m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"});
    };
    VxPersEASonst t;

    // A new row marks its years.
    addEntry(t, {.to = QDate(2022, 6, 30)});
    QCOMPARE(m_db->years(1), (QStringList{"2020:1", "2021:1", "2022:1"}));
    // A post without a change marks nothing; a changed amount marks the years again.
    reset();
    t.Edit();
    t.Post();
    QCOMPARE(m_db->years(1), (QStringList{"2020:0", "2021:0", "2022:0"}));
    t.Edit();
    t.FieldByName(Betrag).SetValue(money("3100"));
    t.Post();
    QCOMPARE(m_db->years(1), (QStringList{"2020:1", "2021:1", "2022:1"}));

    // Dates moved into 2021: the years the row left are marked as well.
    reset();
    t.Edit();
    t.FieldByName(Von).SetValue(QDate(2021, 1, 1));
    t.FieldByName(Bis).SetValue(QDate(2021, 12, 31));
    t.Post();
    QCOMPARE(m_db->years(1), (QStringList{"2020:1", "2021:1", "2022:1"}));

    // An open-ended row marks up to the person's latest year, at least ten years on.
    addEntry(t, {.from = QDate(2023, 1, 1), .person = 2});
    QStringList expected;
    for (int year = 2023; year <= 2033; ++year)
        expected << QStringLiteral("%1:1").arg(year);
    QCOMPARE(m_db->years(2), expected);
}

// A group that a row uses is refused with a message and stays, also in the table object; an
// unused one goes.
void TestVxPersEASonst::usedGroupNotDeleted()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherIncomeTestDatabase>(dbKind);
    QVERIFY(m_db->exec({"INSERT INTO VxEASonstGruppe (VxEASonstGrpId, VxEASonstGrpBez, "
                        "VxEASonstGrpArt, VxEASonstGrpEingNetto, VxEASonstGrpBUHV, "
                        "VxEASonstGrpBenutzer) VALUES (20, 'Nebenjob', 1, 0, 0, 1)",
                        "INSERT INTO VxEASonstGruppe (VxEASonstGrpId, VxEASonstGrpBez, "
                        "VxEASonstGrpArt, VxEASonstGrpEingNetto, VxEASonstGrpBUHV, "
                        "VxEASonstGrpBenutzer) VALUES (21, 'Unbenutzt', 2, 0, 0, 1)"}));
    VxPersEASonst rows;
    addEntry(rows, {.group = 20});
    std::unique_ptr<CDbTable> groups = CreateDbTableByClassName(QStringLiteral("VxEASonstGruppe"));
    QVERIFY(dynamic_cast<VxEASonstGruppe *>(groups.get()));
    groups->SelectAllColumns();
    groups->Reopen();
    const auto countOf = [&](int id) {
        return m_db
            ->value(QStringLiteral("SELECT COUNT(*) FROM VxEASonstGruppe WHERE VxEASonstGrpId = %1")
                        .arg(id))
            .toInt();
    };

    QVERIFY(groups->Locate(QStringLiteral("VxEASonstGrpId"), 20));
    QString message;
    try {
        groups->Delete();
    } catch (const VxError &error) {
        message = error.message();
    }
    QCOMPARE(message, VxEASonstGruppe::InUseText);
    QCOMPARE(countOf(20), 1);
    QVERIFY(groups->Locate(QStringLiteral("VxEASonstGrpId"), 20));

    // Once the row has another group, the group can go; so can one nobody used.
    rows.Edit();
    rows.FieldByName(GrpId).SetValue(9);
    rows.Post();
    QVERIFY(groups->Locate(QStringLiteral("VxEASonstGrpId"), 20));
    groups->Delete();
    QVERIFY(groups->Locate(QStringLiteral("VxEASonstGrpId"), 21));
    groups->Delete();
    QCOMPARE(countOf(20), 0);
    QCOMPARE(countOf(21), 0);
}

QTEST_MAIN(TestVxPersEASonst)
#include "tst_vxperseasonst.moc"
