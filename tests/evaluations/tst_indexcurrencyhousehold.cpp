#include "Clock.h"
#include "HouseholdTestDatabase.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetBasis.h"
#include "assets/VxPersAssetsLQ.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersKreditTilgung.h"
#include "evaluations/EStPositions.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/VxPersAnlagen.h"
#include "evaluations/VxPersRentenberechnungen.h"

#include <QTest>

namespace {

Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

// What differs: "what: actual (expected)" for every pair that does not agree, one after the
// other; empty when all agree.
using Expectations = QList<std::tuple<QString, Money, Money>>;
QString mismatches(const Expectations &expectations)
{
    QStringList list;
    for (const auto &[what, actual, expected] : expectations)
        if (actual != expected)
            list << QStringLiteral("%1: %2 (%3)").arg(what, actual.toString(), expected.toString());
    return list.join(QStringLiteral("; "));
}

// The cash-flow list as "date amount" (the amount on all its places).
QStringList flows(VxPersAssetsLQ *list)
{
    QStringList rows;
    for (list->First(); !list->Eof(); list->Next())
        rows << QStringLiteral("%1 %2").arg(
            list->FieldByName(VxPersAssetsLQ::Datum).AsDate().toString(Qt::ISODate),
            list->FieldByName(VxPersAssetsLQ::Betrag).AsMoney().toString());
    return rows;
}

// The plan rows of the savings phase as "date amount kind".
QStringList planRows(CDbTable &plan)
{
    using Calc = VxPersRentenberechnung;
    QStringList rows;
    for (plan.First(); !plan.Eof(); plan.Next())
        rows << QStringLiteral("%1 %2 %3")
                    .arg(plan.FieldByName(Calc::PlanDatum).AsDate().toString(Qt::ISODate),
                         plan.FieldByName(Calc::PlanBetrag).AsMoney().toString(2),
                         plan.FieldByName(Calc::PlanBetTyp).AsString());
    return rows;
}

} // namespace

// A household whose index currency is the Swiss franc, with a deposit in francs, a
// building-society contract in euros and a loan in dollars: every kind answers in the index
// currency, each amount converted once at the date it belongs to; the overview and the pension
// gap take the answers as they are (and convert once into a display currency); the assessment
// converts into euros once, at the end of its year; the loan's repayment vehicles show their
// values in the loan's currency.
class TestIndexCurrencyHousehold : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    void kindsAnswerInTheIndexCurrency_data() { VxTestDatabases::addRows(); }
    void kindsAnswerInTheIndexCurrency();
    void overviewTakesTheAnswersAsIndexCurrency_data() { VxTestDatabases::addRows(); }
    void overviewTakesTheAnswersAsIndexCurrency();
    void pensionGapTakesTheAnswersAsIndexCurrency_data() { VxTestDatabases::addRows(); }
    void pensionGapTakesTheAnswersAsIndexCurrency();
    void assessmentConvertsIntoEurosOnce_data() { VxTestDatabases::addRows(); }
    void assessmentConvertsIntoEurosOnce();
    void repaymentVehiclesInTheLoanCurrency_data() { VxTestDatabases::addRows(); }
    void repaymentVehiclesInTheLoanCurrency();

private:
    void open(const QList<CDbSchema> &moreSchemas = {})
    {
        QFETCH(QString, dbKind);
        m_db = std::make_unique<HouseholdTestDatabase>(dbKind, true, moreSchemas);
        QVERIFY(m_db->useFrancsAsIndexCurrency());
        m_clock = std::make_unique<CFixedClock>(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    }

    // The kind of the class, opened for Anna.
    static VxAssetKind kindFor(const char *className)
    {
        VxAssetKind kind = CreateAssetKind(QString::fromLatin1(className));
        if (kind.asset)
            kind.asset->OpenForPerson(1, false);
        return kind;
    }

    std::unique_ptr<HouseholdTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

void TestIndexCurrencyHousehold::kindsAnswerInTheIndexCurrency()
{
    open();
    VxAssetKind deposit = kindFor("VxPersBankanlage");
    VxAssetKind contract = kindFor("VxPersBSV");
    VxAssetKind loanKind = kindFor("VxPersKredit");
    QVERIFY(deposit.asset && contract.asset && loanKind.asset);
    VxPersAssetBasis &d = *deposit.asset;
    VxPersAssetBasis &c = *contract.asset;
    auto &loan = dynamic_cast<VxPersKredit &>(*loanKind.asset);
    QCOMPARE(d.RecordCount(), 1);
    QCOMPARE(c.RecordCount(), 1);
    QCOMPARE(loan.RecordCount(), 1);

    QCOMPARE(
        mismatches({
            // Francs stay francs.
            {"deposit current value", d.GetCurrentValue(), m("63000")},
            {"deposit invested", d.GetInvestedAmount(), m("60000")},
            {"deposit volume", d.GetVolume(), m("63300")},
            {"deposit contribution", d.GetContribution(), m("100")},
            {"deposit interest 2024", d.GetTaxValue(EStPos::CapitalIncome, 2024), m("3000")},
            {"deposit interest group", d.GetLiquidityAmount(2024, 5, true, true), m("3000")},
            // Euros at today (1.60), at the opening in 2019 (1.20), at the row (1.50).
            {"contract current value", c.GetCurrentValue(), m("1680")},
            {"contract invested", c.GetInvestedAmount(), m("1600")},
            {"contract volume", c.GetVolume(), m("24000")},
            {"contract contribution", c.GetContribution(), m("240")},
            {"contract interest 2024", c.GetTaxValue(EStPos::CapitalIncome, 2024), m("75")},
            {"contract savings 2024", c.GetLiquidityAmount(2024, 12, false, true), m("-1500")},
            // Dollars at today (0.90), at the opening in 2020 and in 2024 (0.80).
            {"loan current value", loan.GetCurrentValue(), m("-8095.50")},
            {"loan invested", loan.GetInvestedAmount(), m("-8000")},
            {"loan volume", loan.GetVolume(), m("8000")},
            {"loan tax results 2024", loan.GetTaxValue(0, 2024), m("-156")},
            {"loan instalments 2024", loan.GetLiquidityAmount(2024, 11, false, true), m("-960")},
            {"loan balance end of 2024", loan.GetBalanceAtYearEnd(2024, true), m("-7196")},
        }),
        QString());

    // Each flow at its own date: the euro is worth 1.70 francs from February 2027.
    QCOMPARE(flows(d.GetSavingsCashFlows(2026, 2037, true)),
             (QStringList{"2027-01-01 100", "2027-02-01 100", "2027-03-01 100"}));
    QCOMPARE(flows(c.GetSavingsCashFlows(2026, 2037, true)),
             (QStringList{"2027-01-01 320", "2027-02-01 340", "2027-03-01 340"}));
    QCOMPARE(flows(c.GetSavingsCashFlows(2024, 2024, true)), (QStringList{"2024-06-30 1500"}));
    QCOMPARE(flows(loan.GetSavingsCashFlows(2024, 2024, true)),
             (QStringList{"2024-06-30 480", "2024-12-31 480"}));
}

void TestIndexCurrencyHousehold::overviewTakesTheAnswersAsIndexCurrency()
{
    open();
    VxPersAnlage overview;
    QCOMPARE(overview.DisplayCurrency(), 3);
    overview.SetTypeGroups(QVariantList{1, 2});
    overview.SetPerson(1);
    // type, current value, invested amount, volume, contribution in francs, then in euros at
    // today (1.60).
    const QList<std::tuple<int, const char *, const char *, const char *, const char *>> francs{
        {4, "63000", "60000", "63300", "100"},
        {7, "1680", "1600", "24000", "240"},
        {2, "-8095.50", "-8000", "8000", "0"}};
    const QList<std::tuple<int, const char *, const char *, const char *, const char *>> euros{
        {4, "39375", "37500", "39562.50", "62.50"},
        {7, "1050", "1000", "15000", "150"},
        {2, "-5059.69", "-5000", "5000", "0"}};
    for (const auto &[currency, rows] : {std::pair{3, francs}, std::pair{1, euros}}) {
        overview.SetDisplayCurrency(currency);
        overview.Fill(false);
        Expectations expectations;
        for (const auto &[type, current, invested, volume, share] : rows) {
            QVERIFY(overview.Locate(VxPersAnlage::InvTypeId, type));
            const auto cell = [&](const QString &column) {
                return overview.FieldByName(column).AsMoney();
            };
            const QString name = QStringLiteral("%1 in %2: ").arg(type).arg(currency);
            expectations << std::tuple{name + "current", cell(VxPersAnlage::CurrAmount), m(current)}
                         << std::tuple{name + "invested", cell(VxPersAnlage::InvAmount),
                                       m(invested)}
                         << std::tuple{name + "volume", cell(VxPersAnlage::InvVolume), m(volume)}
                         << std::tuple{name + "share", cell(VxPersAnlage::InvShare), m(share)};
        }
        QCOMPARE(mismatches(expectations), QString());
    }
}

void TestIndexCurrencyHousehold::pensionGapTakesTheAnswersAsIndexCurrency()
{
    open();
    using Calc = VxPersRentenberechnung;
    Calc calc;
    QCOMPARE(calc.DisplayCurrency(), 3);
    calc.SetPerson(1);
    calc.SetValue(Calc::Verzinsung, Var::fromMoney(Money()));
    // The current values and the flows up to retirement in 2037, in date order (the other
    // income is of type group 3; the other asset of 25,000 is kept in francs).
    calc.CalcAssetsAtRetirement(true, false);
    QCOMPARE(calc.Value(Calc::Vermoegen), m("81584.50"));
    QCOMPARE(planRows(*calc.GetCapitalBeforePension()),
             (QStringList{"2026-12-13 63000.00 4", "2026-12-13 1680.00 7", "2026-12-13 -8095.50 2",
                          "2026-12-13 25000.00 5", "2027-01-01 100.00 4", "2027-01-01 320.00 7",
                          "2027-02-01 100.00 4", "2027-02-01 340.00 7", "2027-03-01 100.00 4",
                          "2027-03-01 340.00 7"}));
    QCOMPARE(calc.Value(Calc::VermoegenEintrittRente), m("82884.50"));

    // In euros each amount at its own date: 1.60 up to January 2027, then 1.70.
    calc.SetDisplayCurrency(1);
    calc.CalcAssetsAtRetirement(true, false);
    QCOMPARE(calc.Value(Calc::Vermoegen), m("50990.31"));
    QCOMPARE(planRows(*calc.GetCapitalBeforePension()),
             (QStringList{"2026-12-13 39375.00 4", "2026-12-13 1050.00 7", "2026-12-13 -5059.69 2",
                          "2026-12-13 15625.00 5", "2027-01-01 62.50 4", "2027-01-01 200.00 7",
                          "2027-02-01 58.82 4", "2027-02-01 200.00 7", "2027-03-01 58.82 4",
                          "2027-03-01 200.00 7"}));
}

void TestIndexCurrencyHousehold::assessmentConvertsIntoEurosOnce()
{
    open({EStAssessmentDbSchema()});
    RegisterEStAssessmentTableClasses();
    // Anna alone in 2024, with wages of 90,000 francs entered by hand (60,000 euros at the
    // end of the year).
    QVERIFY(m_db->exec({"INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, VxEStVeranlagungJahr, "
                        "VxEStVeranlagungAnzKinder, VxEStVeranlagungVPGekuerzt, "
                        "VxEStVeranlagungAutoBerech, VxEStVeranlagungGeaendert) VALUES "
                        "(1, 2024, 0, 0, 1, 0)",
                        "INSERT INTO VxPersEStVeranlagung (VxPersEStVeranlId, "
                        "VxPersEStVeranlVeranlId, VxPersEStVeranlPersId) VALUES (11, 1, 1)"}));
    struct Result
    {
        Money capital, allowance, flatIncome, tax;
        bool personalRate = false;
    };
    const auto compute = [] {
        VxEStVeranlagung assessment;
        assessment.Stmt()->SetLiteral(QStringLiteral("Val_Id"), 1);
        assessment.Stmt()->AddCondition(EStSchema::VeranlId, QStringLiteral("="),
                                        QStringLiteral("Val_Id"));
        assessment.Reopen();
        assessment.CalcAssessment();
        return Result{assessment.GetPersonAssessments()->GetValue(EStPos::CapitalIncome, false),
                      assessment.GetValue(EStPos::SaversAllowance),
                      assessment.GetValue(EStPos::FlatTaxCapitalIncome), assessment.GetTax(),
                      assessment.GetCapitalAtPersonalRate()};
    };
    {
        VxEStVeranlagung assessment;
        assessment.Reopen();
        QVERIFY(assessment.Locate(EStSchema::VeranlId, 1));
        assessment.Edit();
        assessment.SelectTemplate();
        assessment.Post();
    }
    QVERIFY(m_db->exec({"UPDATE VxPersEStVeranlagungPos SET VxPersEStVeranlPosWertBenutzer = "
                        "90000 WHERE VxPersEStVeranlPosEStPosId = 4"}));
    const Result with = compute();

    // The interest in francs: 3,000 of the deposit and 50 euros at 1.50 of the contract. The
    // allowance of 801 euros and the flat tax are converted at 31 December 2024.
    QCOMPARE(mismatches({
                 {"capital income", with.capital, m("3075")},
                 {"allowance", with.allowance, m("1201.50")},
                 {"flat-tax income", with.flatIncome, m("1873.50")},
             }),
             QString());
    QVERIFY(!with.personalRate);

    // Without the interest the tax is lower by the flat tax: 25 % of 1,249 euros in francs.
    QVERIFY(m_db->exec({"DELETE FROM VxPersBankanlageUmsatz WHERE VxPersBankAnlUmsatzBez = 4",
                        "DELETE FROM VxPersBSVUmsatz WHERE VxPersBSVUmsatzBez = 4"}));
    const Result without = compute();
    QCOMPARE(without.capital, Money());
    QCOMPARE(with.tax - without.tax, m("468.375"));
}

void TestIndexCurrencyHousehold::repaymentVehiclesInTheLoanCurrency()
{
    open();
    // The deposit and the building-society contract repay the dollar loan.
    QVERIFY(m_db->exec({"INSERT INTO VxPersKreditTilgung (VxPersKrTilgId, VxPersKrTilgKrId, "
                        "VxPersKrTilgBetArtId, VxPersKrTilgAnlageId) VALUES (1, 17, 4, 12), "
                        "(2, 17, 7, 20)"}));
    VxPersKredit loans;
    loans.Reopen();
    QVERIFY(loans.Locate(LoansSchema::KreditId, 17));
    VxPersKreditTilgung *vehicles = loans.GetRepaymentContracts();
    vehicles->Reopen();
    QCOMPARE(vehicles->RecordCount(), 2);
    // Francs into dollars at today (0.90), on the four places of a conversion.
    Expectations expectations;
    for (const auto &[id, current, invested] : QList<std::tuple<int, const char *, const char *>>{
             {1, "70000", "66666.6667"}, {2, "1866.6667", "1777.7778"}}) {
        QVERIFY(vehicles->Locate(LoansSchema::TilgId, id));
        const QString name = QString::number(id);
        expectations << std::tuple{name + " current",
                                   vehicles->FieldByName(LoansSchema::TilgAnlageStand).AsMoney(),
                                   m(current)}
                     << std::tuple{name + " invested",
                                   vehicles->FieldByName(LoansSchema::TilgAnlageEinz).AsMoney(),
                                   m(invested)};
    }
    QCOMPARE(mismatches(expectations), QString());
}

QTEST_MAIN(TestIndexCurrencyHousehold)
#include "tst_indexcurrencyhousehold.moc"
