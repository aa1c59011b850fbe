/*
 * Each slot runs once per database kind from addRows and builds a fresh OtherAssetsTestDatabase,
 * which cleanup drops again. The helper add appends and posts one row: a person, a description, a
 * value parsed from text, an optional kind and risk class 3. answers reaches the asset through
 * type id 5 and checks what it reports. openForPerson reopens the table for one person at a time.
 */
#include "OtherAssetsTestDatabase.h"
#include "assets/VxAssetKinds.h"
#include "assets/VxPersAssetsLQ.h"

#include <QTest>

using namespace OtherAssetsSchema;

// What an other asset answers to the asset base, its key, and the restriction to one person.
class TestVxPersSonstAnlage : public QObject
{
    Q_OBJECT

private slots:
    // Dropping the database after each data row leaves the next row's tables empty, which the
    // single-key query in answers relies on.
    void cleanup() { m_db.reset(); }

    void answers_data() { VxTestDatabases::addRows(); }
    void answers();
    void openForPerson_data() { VxTestDatabases::addRows(); }
    void openForPerson();

private:
    // The value must be text that Money::fromString accepts, since its result is dereferenced; the
    // default null kind gives a row without a kind.
    void add(VxPersSonstAnlage &table, int person, const char *name, const char *value,
             const Variant &kind = Var::null())
    {
        table.Append();
        table.SetPersonId(person);
        table.FieldByName(AnlBez).SetValue(QString::fromUtf8(name));
        table.FieldByName(AnlWert).SetValue(
            Var::fromMoney(*Money::fromString(QString::fromLatin1(value))));
        table.FieldByName(AnlArt).SetValue(kind);
        table.FieldByName(AnlRisikoklasse).SetValue(3);
        table.Post();
    }

    std::unique_ptr<OtherAssetsTestDatabase> m_db;
};

void TestVxPersSonstAnlage::answers()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherAssetsTestDatabase>(dbKind);
    VxAssetKind kind = CreateAssetKindByTypeId(5);
    QVERIFY(kind.asset);
    // A reference dynamic_cast throws std::bad_cast if type id 5 makes another class, failing the
    // test.
    auto &asset = dynamic_cast<VxPersSonstAnlage &>(*kind.asset);
    asset.Reopen();
    add(asset, 1, "Goldbarren", "12500.5", 1);
    QVERIFY(asset.GetId() > 0);
    // The table holds only this row, so the single-value query yields its key.
    QCOMPARE(m_db->value("SELECT VxPersSonstAnlId FROM VxPersSonstAnlage").toInt(), asset.GetId());

    bool counts = false;
    QCOMPARE(asset.GetAssetType(counts), 5);
    QVERIFY(counts);
    QVERIFY(asset.GetTaxPositions().none());
    QVERIFY(!asset.HasExpiryFollowUp());
    QCOMPARE(asset.GetTaxValue(5, 2024), Money());
    const Money value = *Money::fromString(QStringLiteral("12500.5"));
    QCOMPARE(asset.GetCurrentValue(), value);
    QCOMPARE(asset.GetInvestedAmount(), value);
    QCOMPARE(asset.GetVolume(), value);
    QCOMPARE(asset.GetRiskClass(), 3);
    QCOMPARE(asset.GetDescription(), QStringLiteral("Goldbarren"));
    QCOMPARE(asset.GetKindText(), QStringLiteral("Edelmetalle"));
    QVERIFY(!asset.GetBeginDate().isValid() && !asset.GetEndDate().isValid());
    QCOMPARE(asset.GetContribution(), Money());
    QCOMPARE(asset.GetIntervalText(), QString());
    QCOMPARE(asset.GetIdFieldName(), AnlId);
    QCOMPARE(asset.GetHolderPersonId(), 1);

    // No flows: the liquidity leaves the list as it is, the flow lists come back empty.
    VxPersAssetsLQ *list = asset.GetCashFlowList();
    // A payment placed first shows that GetLiquidityAmount neither adds to the list nor clears it:
    // the count stays 1.
    list->AddPayment(QDate(2024, 1, 1), Money::fromInt(1));
    QCOMPARE(asset.GetLiquidityAmount(2024, 5, false, false), Money());
    QCOMPARE(list->RecordCount(), 1);
    QVERIFY(asset.GetPayoutCashFlows(2020, 2030)->IsEmpty());
    list->AddPayment(QDate(2024, 1, 1), Money::fromInt(1));
    QVERIFY(asset.GetSavingsCashFlows(2020, 2030, false)->IsEmpty());

    // Without a kind row the kind text is empty.
    add(asset, 1, "Forderung", "100");
    // add leaves the new row current, and its kind is null.
    QCOMPARE(asset.GetKindText(), QString());
}

void TestVxPersSonstAnlage::openForPerson()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherAssetsTestDatabase>(dbKind);
    VxPersSonstAnlage table;
    table.Reopen();
    add(table, 1, "Uhr", "5000");
    add(table, 2, "Bild", "800");
    add(table, 2, "Auto", "15000");
    table.OpenForPerson(2, false);
    QCOMPARE(table.RecordCount(), 2);
    QCOMPARE(table.CurrentPersonId(), 2);
    for (table.First(); !table.Eof(); table.Next())
        QCOMPARE(table.GetHolderPersonId(), 2);
    // Person 3 owns no rows; GetKindText on the empty result still answers an empty string.
    table.OpenForPerson(3, false);
    QVERIFY(table.IsEmpty());
    QCOMPARE(table.GetKindText(), QString());
    table.OpenForPerson(1, false);
    QCOMPARE(table.RecordCount(), 1);
    QCOMPARE(table.GetDescription(), QStringLiteral("Uhr"));
}

QTEST_MAIN(TestVxPersSonstAnlage)
#include "tst_vxperssonstanlage.moc"
