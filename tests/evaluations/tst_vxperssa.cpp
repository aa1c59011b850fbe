#include "Clock.h"
#include "HouseholdTestDatabase.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/VxLiquidityRows.h"
#include "evaluations/VxPersSA.h"

#include <QTest>

namespace {

// Asset list rows as "id type contract holder-name/counted-name group".
QStringList assetRows(CDbTable &list)
{
    QStringList rows;
    for (list.First(); !list.Eof(); list.Next())
        rows << QStringLiteral("%1 %2 %3 %4/%5 %6")
                    .arg(list.FieldByName(VxPersSA::AnlId).AsInteger())
                    .arg(list.FieldByName(VxPersSA::InvTypeId).AsInteger())
                    .arg(list.FieldByName(VxPersSA::InvId).AsInteger())
                    .arg(list.FieldByName(VxPersSA::PersInvName).AsString(),
                         list.FieldByName(VxPersSA::PersName).AsString(),
                         list.FieldByName(VxPersSA::InvTypeGrpId).AsString());
    return rows;
}

QList<int> contracts(CDbTable &list)
{
    QList<int> ids;
    for (list.First(); !list.Eof(); list.Next())
        ids << int(list.FieldByName(VxPersSA::InvId).AsInteger());
    return ids;
}

// Income/expense list rows as "id person kind/group text: amount".
QStringList liquidityRows(CDbTable &list)
{
    using namespace VxLiquidityColumns;
    QStringList rows;
    for (list.First(); !list.Eof(); list.Next()) {
        const CField &group = list.FieldByName(GrpId);
        rows << QStringLiteral("%1 %2 %3/%4 %5: %6")
                    .arg(list.FieldByName(Id).AsInteger())
                    .arg(list.FieldByName(PersId).AsInteger())
                    .arg(list.FieldByName(GrpArtId).AsInteger())
                    .arg(group.IsNull() ? QStringLiteral("-") : group.AsString(),
                         list.FieldByName(Grp).AsString(),
                         list.FieldByName(Wert).AsMoney().toString());
    }
    return rows;
}

} // namespace

// The self-disclosure's two lists over the household's real contracts, on both databases. The
// moment is 13 December 2026, 8 o'clock. The household's insurance (Anna's for Clara) is of a
// capital-funded kind here, so that it counts as an asset.
class TestVxPersSA : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    void assetListAroundTheCurrentMoment_data() { VxTestDatabases::addRows(); }
    void assetListAroundTheCurrentMoment();
    void kindGroupsNamesAndKeptRows_data() { VxTestDatabases::addRows(); }
    void kindGroupsNamesAndKeptRows();
    void incomeAndExpensesInTheDisplayCurrency_data() { VxTestDatabases::addRows(); }
    void incomeAndExpensesInTheDisplayCurrency();

private:
    void open()
    {
        QFETCH(QString, dbKind);
        m_db = std::make_unique<HouseholdTestDatabase>(dbKind, true,
                                                       QList<CDbSchema>{EStAssessmentDbSchema()});
        RegisterEStAssessmentTableClasses();
        QVERIFY(m_db->exec({"INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, "
                            "VxVersArtKapitalgedeckt) VALUES (1, 'Kapitalleben', 1), "
                            "(2, 'Risikoleben', 0)",
                            "UPDATE VxPersVersicherung SET VxPersVersArtId = 1"}));
        m_clock = std::make_unique<CFixedClock>(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    }

    std::unique_ptr<HouseholdTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

void TestVxPersSA::assetListAroundTheCurrentMoment()
{
    open();
    const QDate today(2026, 12, 13);
    const QDate before(2020, 1, 1);
    struct Insurance
    {
        int id;
        QDate begin;
        QDate end;
        int kind;
    };
    const QList<Insurance> insurances{
        {21, before, today, 1},             // ends today: over
        {22, before, today.addDays(1), 1},  // ends tomorrow
        {23, before, QDate(), 1},           // no end
        {24, today.addDays(1), QDate(), 1}, // begins tomorrow
        {25, before, QDate(), 2},           // not capital-funded: no asset
    };
    for (const Insurance &i : insurances) {
        QVERIFY(m_db->addInsurance(i.id, 2, i.begin, i.end));
        QVERIFY(m_db->exec({QStringLiteral("UPDATE VxPersVersicherung SET VxPersVersArtId = %1 "
                                           "WHERE VxPersVersId = %2")
                                .arg(i.kind)
                                .arg(i.id)}));
    }
    // Other income counts as no asset: only the income/expense list shows it.
    QVERIFY(m_db->addYearly(26, 2, 1, 1000, 2020));

    VxPersSA data;
    data.SetPerson(2);
    data.Fill(false);
    QCOMPARE(assetRows(*data.GetAssetList()),
             (QStringList{"1 8 22 Anders, Bernd/Anders, Bernd 1",
                          "2 8 23 Anders, Bernd/Anders, Bernd 1"}));
    CDbTable &assets = *data.GetAssetList();
    assets.First();
    QCOMPARE(assets.FieldByName(VxPersSA::InvEnd).AsDate(), today.addDays(1));
    QCOMPARE(assets.FieldByName(VxPersSA::InvType).AsString(), QStringLiteral("Versicherung"));
    QCOMPARE(assets.FieldByName(VxPersSA::InvTypeGrp).AsString(), QStringLiteral("Vermögen"));
    assets.Next();
    QVERIFY(assets.FieldByName(VxPersSA::InvEnd).IsNull());
    QCOMPARE(liquidityRows(*data.GetLiquidityList()),
             QStringList{"1 2 1/1 Einkünfte aus nichtselbständiger Arbeit: 1000"});
}

void TestVxPersSA::kindGroupsNamesAndKeptRows()
{
    open();
    QVERIFY(m_db->addYearly(30, 3, 10, 2400, 2020));
    // Anna and Bernd are assessed together in 2026: 1,055 of tax and surcharge.
    QVERIFY(m_db->addAssessment(1, 2026, {1, 2}, 1000, 55));

    VxPersSA data;
    QCOMPARE(data.ContractKindGroups(), Variant(QVariantList{1, 2}));
    data.SetPerson(1);
    data.Fill(false);
    // Class order; her insurance counts for her daughter; other income is no asset.
    QCOMPARE(assetRows(*data.GetAssetList()), (QStringList{
                                                  "1 3 11 Anders, Anna/Anders, Anna 1",
                                                  "2 4 12 Anders, Anna/Anders, Anna 1",
                                                  "3 7 20 Anders, Anna/Anders, Anna 1",
                                                  "4 8 13 Anders, Anna/Anders, Clara 1",
                                                  "5 11 14 Anders, Anna/Anders, Anna 1",
                                                  "6 9 15 Anders, Anna/Anders, Anna 1",
                                                  "7 2 17 Anders, Anna/Anders, Anna 2",
                                                  "8 5 18 Anders, Anna/Anders, Anna 1",
                                              }));
    // Her wages of 2026 (36,000, 2 % more a year since 2020) and her half of the tax under the
    // expenses.
    QCOMPARE(liquidityRows(*data.GetLiquidityList()),
             (QStringList{"1 1 1/1 Einkünfte aus nichtselbständiger Arbeit: 40541.85",
                          "2 1 2/- Einkommensteuer: -527.5"}));

    // Clara, kept beside: the insurance her mother holds for her names the holder first;
    // numbers go on in both lists.
    data.SetPerson(3);
    data.Fill(true);
    QCOMPARE(assetRows(*data.GetAssetList()).mid(8),
             QStringList{"9 8 13 Anders, Anna/Anders, Clara 1"});
    QCOMPARE(liquidityRows(*data.GetLiquidityList()).mid(2),
             QStringList{"3 3 2/10 Lebenshaltungskosten: -2400"});
    QCOMPARE(data.GetMaxAssetId(), 9);
    QCOMPARE(data.GetMaxLiquidityId(), 3);

    // The kind groups: none, one, several; they take effect with the next fill.
    struct Case
    {
        const char *name;
        Variant groups;
        QList<int> contracts;
    };
    const QList<Case> cases{
        {"none", Var::null(), {}},
        {"liabilities", 2, {17}},
        {"assets", 1, {11, 12, 20, 13, 14, 15, 18}},
        {"both", QVariantList{1, 2}, {11, 12, 20, 13, 14, 15, 17, 18}},
    };
    data.SetPerson(1);
    for (const Case &c : cases) {
        data.SetContractKindGroups(c.groups);
        data.Fill(false);
        QVERIFY2(contracts(*data.GetAssetList()) == c.contracts, c.name);
    }
    QCOMPARE(data.GetMaxAssetId(), 8);
    QCOMPARE(data.GetMaxLiquidityId(), 2);
}

void TestVxPersSA::incomeAndExpensesInTheDisplayCurrency()
{
    open();
    // Anna's deposit booked 100 of interest at the end of 2025; her dollar loan has two
    // instalments of 600 dollars in 2026, the second with an unplanned special repayment of
    // 400; a second loan in euros has no schedule.
    QVERIFY(m_db->exec(
        {"INSERT INTO VxPersBankanlageUmsatz (VxPersBankAnlUmsatzId, VxPersBankAnlUmsatzAnlId, "
         "VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzBez, VxPersBankAnlUmsatzBetrag, "
         "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzSpar, VxPersBankAnlUmsatzZins, "
         "VxPersBankAnlUmsatzBenutzerDef) VALUES (1201, 12, '2025-12-31', 4, 100, 100, 0, 1, 1)",
         "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
         "VxPersKrUmsatzDatum, VxPersKrUmsatzRate, VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, "
         "VxPersKrUmsatzSoTi, VxPersKrUmsatzRest) VALUES "
         "(1701, 17, '2026-06-30', 600, 100, 500, 0, 9500), "
         "(1702, 17, '2026-12-31', 600, 95, 505, 400, 8595)",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
         "VxPersKtoEroeffnung) VALUES (121, 1, 4, 0, '2021-01-01')",
         "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBetrag) "
         "VALUES (171, 121, 5000)"}));

    struct Case
    {
        const char *name;
        int currency;
        // deposit's in, dollar loan's value and out, second loan's out
        QString depositIn;
        QString loanValue;
        QString loanOut;
        QStringList liquidity;
    };
    const QList<Case> cases{
        {"index currency",
         1,
         "100",
         "-7600",
         "-960",
         {"1 1 1/1 Einkünfte aus nichtselbständiger Arbeit: 40541.85",
          "2 1 1/5 Zinsen und Auszahlungen: 100", "3 1 2/11 Kreditraten: -960"}},
        // At today's rate of the dollar, 0.80.
        {"dollars",
         2,
         "125",
         "-9500",
         "-1200",
         {"1 1 1/1 Einkünfte aus nichtselbständiger Arbeit: 50677.31",
          "2 1 1/5 Zinsen und Auszahlungen: 125", "3 1 2/11 Kreditraten: -1200"}},
    };
    VxPersSA data;
    data.SetPerson(1);
    for (const Case &c : cases) {
        data.SetDisplayCurrency(c.currency);
        data.Fill(false);
        CDbTable &assets = *data.GetAssetList();
        const auto amount = [&](int contract, const QString &column) {
            return assets.Locate(VxPersSA::InvId, contract)
                       ? assets.FieldByName(column).AsMoney().toString()
                       : QStringLiteral("missing");
        };
        QCOMPARE(amount(12, VxPersSA::InvIn), c.depositIn);
        QCOMPARE(amount(12, VxPersSA::InvOut), QStringLiteral("0"));
        QCOMPARE(amount(17, VxPersSA::CurrAmount), c.loanValue);
        QCOMPARE(amount(17, VxPersSA::InvOut), c.loanOut);
        QCOMPARE(amount(171, VxPersSA::InvOut), QStringLiteral("0"));
        QVERIFY2(liquidityRows(*data.GetLiquidityList()) == c.liquidity,
                 qPrintable(liquidityRows(*data.GetLiquidityList()).join(QStringLiteral(" | "))));
    }
}

QTEST_MAIN(TestVxPersSA)
#include "tst_vxperssa.moc"
