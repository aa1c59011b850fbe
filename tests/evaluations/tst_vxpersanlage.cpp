/*
 * Tests the asset overview VxPersAnlage on a household test database, with each database kind as
 * its own data row and the clock fixed at 13 December 2026, 8:00. Each test opens the database,
 * chooses the type groups, sets a person and calls Fill, then reads the result back through
 * helpers that walk the rows from First to Eof. Fill(false) replaces the rows, while Fill(true)
 * adds the next person's rows after those already held and carries on with the ids. The tests
 * cover class order, the group selection, holder and beneficiary names, date limits, the display
 * currency and a table class that is not registered.
 */
#include "Clock.h"
#include "HouseholdTestDatabase.h"
#include "evaluations/VxPersAnlagen.h"

#include <QTest>

// The asset overview over the household's real contracts of every kind, on both databases.
class TestVxPersAnlage : public QObject
{
    Q_OBJECT

private slots:
    // Drops the fixed clock and the database after each data row, so the next row's open() builds
    // a fresh database of its own kind.
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    // Each _data slot adds the database kinds as rows, so every test runs once per kind and open()
    // fetches dbKind from that row.
    void listsEveryRunningContractInClassOrder_data() { VxTestDatabases::addRows(); }
    void listsEveryRunningContractInClassOrder();
    void groupsDecideTheKindsAtThePersonChange_data() { VxTestDatabases::addRows(); }
    void groupsDecideTheKindsAtThePersonChange();
    void furtherPersonKeepsRowsAndNamesHolderAndBeneficiary_data() { VxTestDatabases::addRows(); }
    void furtherPersonKeepsRowsAndNamesHolderAndBeneficiary();
    void beginAndEndAroundTheCurrentMoment_data() { VxTestDatabases::addRows(); }
    void beginAndEndAroundTheCurrentMoment();
    void amountsInTheDisplayCurrency_data() { VxTestDatabases::addRows(); }
    void amountsInTheDisplayCurrency();
    void absentClassIsSkipped_data() { VxTestDatabases::addRows(); }
    void absentClassIsSkipped();

private:
    // withContracts false opens the household without its standard contracts, so a test can insert
    // only its own, as beginAndEndAroundTheCurrentMoment does.
    void open(bool withContracts = true)
    {
        QFETCH(QString, dbKind);
        m_db = std::make_unique<HouseholdTestDatabase>(dbKind, withContracts);
        // After midnight, so that "today" and "now" differ.
        m_clock = std::make_unique<CFixedClock>(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    }

    // Every row as "id type contract holder-name/counted-name group".
    static QStringList rows(VxPersAnlage &table)
    {
        QStringList list;
        for (table.First(); !table.Eof(); table.Next())
            list << QStringLiteral("%1 %2 %3 %4/%5 %6")
                        .arg(table.FieldByName(VxPersAnlage::AnlId).AsInteger())
                        .arg(table.FieldByName(VxPersAnlage::InvTypeId).AsInteger())
                        .arg(table.FieldByName(VxPersAnlage::InvId).AsInteger())
                        .arg(table.FieldByName(VxPersAnlage::InvPersName).AsString(),
                             table.FieldByName(VxPersAnlage::PersName).AsString())
                        .arg(table.FieldByName(VxPersAnlage::InvTypeGrpId).AsString());
        return list;
    }

    // Only the contract ids, in row order, which is the order the overview lists its kinds in.
    static QList<int> contracts(VxPersAnlage &table)
    {
        QList<int> list;
        for (table.First(); !table.Eof(); table.Next())
            list << int(table.FieldByName(VxPersAnlage::InvId).AsInteger());
        return list;
    }

    // Moves the cursor to a row of the given kind id and reports whether one was found; the tests
    // use it only for kinds that the person holds once.
    static bool locate(VxPersAnlage &table, int typeId)
    {
        return table.Locate(VxPersAnlage::InvTypeId, typeId);
    }

    std::unique_ptr<HouseholdTestDatabase> m_db;
    std::unique_ptr<CFixedClock> m_clock;
};

void TestVxPersAnlage::listsEveryRunningContractInClassOrder()
{
    open();
    VxPersAnlage overview;
    // The groups are set before SetPerson, because they take effect at a person change (see
    // groupsDecideTheKindsAtThePersonChange).
    overview.SetTypeGroups(QVariantList{1, 2, 3});
    overview.SetPerson(1);
    overview.Fill(false);

    // Securities, deposits, building society, insurance, funds, real estate, other income,
    // loans, other assets; the insurance counts for the daughter.
    QCOMPARE(rows(overview), (QStringList{
                                 "1 3 11 Anders, Anna/Anders, Anna 1",
                                 "2 4 12 Anders, Anna/Anders, Anna 1",
                                 "3 8 13 Anders, Anna/Anders, Clara 1",
                                 "4 11 14 Anders, Anna/Anders, Anna 1",
                                 "5 9 15 Anders, Anna/Anders, Anna 1",
                                 "6 10 16 Anders, Anna/Anders, Anna 3",
                                 "7 2 17 Anders, Anna/Anders, Anna 2",
                                 "8 5 18 Anders, Anna/Anders, Anna 1",
                             }));
    // One row per contract with ids from 1, so the highest id equals the row count of 8.
    QCOMPARE(overview.GetMaxId(), 8);

    QVERIFY(locate(overview, 2));
    QCOMPARE(overview.FieldByName(VxPersAnlage::PersId).AsInteger(), 1);
    QCOMPARE(overview.FieldByName(VxPersAnlage::InvType).AsString(), QStringLiteral("Kredit"));
    QCOMPARE(overview.FieldByName(VxPersAnlage::InvTypeGrp).AsString(),
             QStringLiteral("Verbindlichkeiten"));
    QCOMPARE(overview.FieldByName(VxPersAnlage::ContractNr).AsString(), QStringLiteral("KR-120"));
    QCOMPARE(overview.FieldByName(VxPersAnlage::InvBegin).AsDate(), QDate(2020, 1, 1));
    // 10,000 dollars at 0.80, a debt.
    QCOMPARE(overview.FieldByName(VxPersAnlage::CurrAmount).AsMoney(), Money::fromInt(-8000));

    // No dates and no rate: the cells stay empty.
    QVERIFY(locate(overview, 5));
    QCOMPARE(overview.FieldByName(VxPersAnlage::Desc).AsString(), QStringLiteral("Oldtimer"));
    QCOMPARE(overview.FieldByName(VxPersAnlage::CurrAmount).AsMoney(), Money::fromInt(25000));
    QVERIFY(overview.FieldByName(VxPersAnlage::InvBegin).IsNull());
    QVERIFY(overview.FieldByName(VxPersAnlage::InvEnd).IsNull());
    QVERIFY(overview.FieldByName(VxPersAnlage::InvRate).IsNull());

    QVERIFY(locate(overview, 8));
    QCOMPARE(overview.FieldByName(VxPersAnlage::InvEnd).AsDate(), QDate(2040, 12, 31));

    // A fill without keep rows starts again at 1.
    overview.Fill(false);
    QCOMPARE(overview.RecordCount(), 8);
    QCOMPARE(overview.GetMaxId(), 8);
}

void TestVxPersAnlage::groupsDecideTheKindsAtThePersonChange()
{
    open();
    VxPersAnlage overview;
    // A fresh overview has no groups, and its type table is either closed or empty, so no kinds
    // are chosen yet.
    QVERIFY(Var::isNull(overview.TypeGroups()));
    QVERIFY(overview.TypeTable()->Active() == false || overview.TypeTable()->IsEmpty());

    struct Case
    {
        const char *name;
        Variant groups;
        QList<int> contracts;
    };
    // A single group can be given as a plain value as well as a list. With groups 1 and 2,
    // contract 17, whose kind is in group 2, joins; contract 16 of group 3 stays out.
    const QList<Case> cases{
        {"none", Var::null(), {}},
        {"assets and liabilities", QVariantList{1, 2}, {11, 12, 13, 14, 15, 17, 18}},
        {"assets", 1, {11, 12, 13, 14, 15, 18}},
    };
    for (const Case &c : cases) {
        overview.SetTypeGroups(c.groups);
        // The form forces a person change so that the new groups take effect.
        overview.SetPerson(0);
        overview.SetPerson(1);
        overview.Fill(false);
        QVERIFY2(contracts(overview) == c.contracts, c.name);
    }

    // A new selection without a person change leaves the kinds as they were opened.
    overview.SetTypeGroups(QVariantList{1, 2, 3});
    // The last case chose group 1 alone, so the list stays at the group 1 contracts without 16 and
    // 17, even though 1, 2 and 3 are now selected.
    overview.SetPerson(1);
    overview.Fill(false);
    QCOMPARE(contracts(overview), (QList<int>{11, 12, 13, 14, 15, 18}));
}

void TestVxPersAnlage::furtherPersonKeepsRowsAndNamesHolderAndBeneficiary()
{
    open();
    VxPersAnlage overview;
    overview.SetTypeGroups(QVariantList{1, 2, 3});
    overview.SetPerson(1);
    overview.Fill(false);
    // Contract 30 is added for Bernd (person 2) after the first fill, so it can appear only in his
    // later fill.
    QVERIFY(m_db->addInsurance(30, 2, QDate(2020, 1, 1), QDate()));
    overview.SetPerson(3);
    // Fill(true) keeps Anna's 8 rows: Clara adds row 9 (insurance 13, which Anna holds) and Bernd
    // adds row 10 (his contract 30).
    overview.Fill(true);
    overview.SetPerson(2);
    overview.Fill(true);

    // Clara sees the insurance her mother holds for her: the holder's name, then her own.
    const QStringList all = rows(overview);
    QCOMPARE(all.size(), 10);
    QCOMPARE(all.mid(8), (QStringList{"9 8 13 Anders, Anna/Anders, Clara 1",
                                      "10 8 30 Anders, Bernd/Anders, Bernd 1"}));
    QVERIFY(overview.Locate(VxPersAnlage::AnlId, 9));
    QCOMPARE(overview.FieldByName(VxPersAnlage::PersId).AsInteger(), 3);
    QCOMPARE(overview.FieldByName(VxPersAnlage::InvPersId).AsInteger(), 1);
    QCOMPARE(overview.GetMaxId(), 10);
}

void TestVxPersAnlage::beginAndEndAroundTheCurrentMoment()
{
    open(false);
    const QDate today(2026, 12, 13);
    struct Row
    {
        int id;
        QDate begin;
        QDate end;
    };
    const QList<Row> insurances{
        {21, today, QDate()},                       // begins today: running
        {22, QDate(2020, 1, 1), today},             // ends today: over
        {23, today.addDays(1), QDate()},            // begins tomorrow
        {24, QDate(2020, 1, 1), today.addDays(-1)}, // ended yesterday
        {25, QDate(2020, 1, 1), today.addDays(1)},  // ends tomorrow
        {26, QDate(), QDate()},                     // no dates
    };
    for (const Row &r : insurances)
        QVERIFY(m_db->addInsurance(r.id, 2, r.begin, r.end));

    VxPersAnlage overview;
    overview.SetTypeGroups(1);
    overview.SetPerson(2);
    overview.Fill(false);
    // Only 21, 25 and 26 remain: a contract counts from its begin day inclusive up to its end day
    // exclusive against 13 December 2026, and a missing date excludes nothing.
    QCOMPARE(contracts(overview), (QList<int>{21, 25, 26}));
    QVERIFY(overview.Locate(VxPersAnlage::InvId, 26));
    QVERIFY(overview.FieldByName(VxPersAnlage::InvBegin).IsNull());
    QVERIFY(overview.FieldByName(VxPersAnlage::InvEnd).IsNull());
}

void TestVxPersAnlage::amountsInTheDisplayCurrency()
{
    open();
    VxPersAnlage overview;
    QCOMPARE(overview.DisplayCurrency(), 1); // the index currency to start with
    overview.SetTypeGroups(QVariantList{1, 2});
    overview.SetPerson(1);
    // Currency 2 is the loan's own currency, rated at 0.80 index units, so index amounts are
    // divided by 0.80: the 25,000 becomes 31,250, and the loan goes back to its own -10,000, equal
    // to InvAmount.
    overview.SetDisplayCurrency(2);
    overview.Fill(false);

    QVERIFY(locate(overview, 5));
    QCOMPARE(overview.FieldByName(VxPersAnlage::CurrAmount).AsMoney(), Money::fromInt(31250));
    QVERIFY(locate(overview, 2));
    QCOMPARE(overview.FieldByName(VxPersAnlage::CurrAmount).AsMoney(), Money::fromInt(-10000));
    QCOMPARE(overview.FieldByName(VxPersAnlage::InvAmount).AsMoney(), Money::fromInt(-10000));
}

void TestVxPersAnlage::absentClassIsSkipped()
{
    open();
    // Without the VxPersSonstAnlage class its kind is skipped: contract 18 drops out, the other
    // kinds still fill, and the last entry of Kinds() tests false.
    UnregisterDbTableClass(QStringLiteral("VxPersSonstAnlage"));
    VxPersAnlage overview;
    overview.SetTypeGroups(QVariantList{1, 2, 3});
    overview.SetPerson(1);
    overview.Fill(false);
    QCOMPARE(contracts(overview), (QList<int>{11, 12, 13, 14, 15, 16, 17}));
    QVERIFY(!overview.Kinds().back());
}

QTEST_MAIN(TestVxPersAnlage)
#include "tst_vxpersanlage.moc"
