/*
 * Tests the exemption-order table once for each database kind that VxTestDatabases::addRows
 * supplies as the dbKind column, each test building its own OtherAssetsTestDatabase from that
 * kind. Bank and insurer rows go in by plain SQL. A VxPersFreistellung object is then reopened,
 * appended to and posted, and its fields are compared with direct queries on the stored row. The
 * calculated institute name follows the type and code set on the record even before Post.
 */
#include "OtherAssetsTestDatabase.h"

#include <QTest>

using namespace OtherAssetsSchema;

// Exemption orders: key and type of a new order, one institute kept per type, and the name of
// the institute.
class TestVxPersFreistellung : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function and data row, so each row starts without the
    // previous database.
    void cleanup() { m_db.reset(); }

    void insertDefaults_data() { VxTestDatabases::addRows(); }
    void insertDefaults();
    void typeSwitchEmptiesOtherInstitute_data() { VxTestDatabases::addRows(); }
    void typeSwitchEmptiesOtherInstitute();
    void instituteName_data() { VxTestDatabases::addRows(); }
    void instituteName();

private:
    std::unique_ptr<OtherAssetsTestDatabase> m_db;
};

void TestVxPersFreistellung::insertDefaults()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherAssetsTestDatabase>(dbKind);
    auto table = CreateDbTableByClassName(FsTable);
    // The factory returns a generic table; the cast is null, and QVERIFY stops the test, if the
    // object made for FsTable is not a VxPersFreistellung.
    auto *orders = dynamic_cast<VxPersFreistellung *>(table.get());
    QVERIFY(orders);
    orders->Reopen();
    orders->Append();
    // The key is assigned on Append, before any Post.
    QVERIFY(orders->GetId() > 0);
    QCOMPARE(orders->GetType(), 0);
    QVERIFY(!orders->FieldByName(FsTyp).IsNull());
    orders->SetPersonId(1);
    orders->Post();
    const int first = orders->GetId();
    // A second Append must get a larger key than the posted record; Cancel then drops it, so only
    // one order is stored.
    orders->Append();
    QVERIFY(orders->GetId() > first);
    orders->Cancel();
}

void TestVxPersFreistellung::typeSwitchEmptiesOtherInstitute()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherAssetsTestDatabase>(dbKind);
    m_db->exec({"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (5, '10020030', "
                "'Stadtsparkasse')",
                "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (8, "
                "'Hanse Leben')"});
    VxPersFreistellung orders;
    orders.Reopen();
    orders.Append();
    orders.SetPersonId(1);
    orders.SetBankCode(5);
    orders.SetInstituteId(8);
    orders.Post();
    // Type 0 keeps the bank.
    QCOMPARE(orders.GetBankCode(), 5);
    // The insurer id set under type 0 is not kept: the field is null after Post, and so is its
    // stored column.
    QVERIFY(orders.FieldByName(FsVersGesId).IsNull());
    // The table holds a single order here, so the query returns that row's column.
    const auto stored = [&](const char *column) {
        return m_db->value(QStringLiteral("SELECT %1 FROM VxPersFreistellung").arg(column));
    };
    QVERIFY(stored("VxPersFreistellungVersGesId").isNull());

    // To the insurer: the bank goes.
    orders.Edit();
    orders.SetType(VxPersFreistellung::TypeInsurer);
    // The insurer id is set again after the switch; the stored row then keeps only the insurer
    // column.
    orders.SetInstituteId(8);
    orders.Post();
    QCOMPARE(orders.GetInstituteId(), 8);
    QVERIFY(orders.FieldByName(FsBLZ).IsNull());
    QVERIFY(stored("VxPersFreistellungBLZ").isNull());
    QCOMPARE(stored("VxPersFreistellungVersGesId").toInt(), 8);

    // And back: the company goes.
    orders.Edit();
    orders.SetType(VxPersFreistellung::TypeBank);
    orders.SetBankCode(5);
    orders.Post();
    QVERIFY(stored("VxPersFreistellungVersGesId").isNull());
    QCOMPARE(stored("VxPersFreistellungBLZ").toInt(), 5);
}

void TestVxPersFreistellung::instituteName()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<OtherAssetsTestDatabase>(dbKind);
    m_db->exec({"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (5, '10020030', "
                "'Stadtsparkasse')",
                "INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (8, "
                "'Hanse Leben')"});
    VxPersFreistellung orders;
    orders.Reopen();
    orders.Append();
    orders.SetPersonId(1);
    orders.SetBankCode(5);
    QCOMPARE(orders.FieldByName(FsInstBez).AsString(), QStringLiteral("Stadtsparkasse"));
    // The switch of type names the company at once.
    orders.SetType(VxPersFreistellung::TypeInsurer);
    // After the switch to the insurer type the name stays empty until an insurer id is set.
    QCOMPARE(orders.FieldByName(FsInstBez).AsString(), QString());
    orders.SetInstituteId(8);
    QCOMPARE(orders.FieldByName(FsInstBez).AsString(), QStringLiteral("Hanse Leben"));
    // Back on the bank type, bank 5's name returns, so the unposted record kept its bank code
    // through both switches.
    orders.SetType(VxPersFreistellung::TypeBank);
    QCOMPARE(orders.FieldByName(FsInstBez).AsString(), QStringLiteral("Stadtsparkasse"));

    // A bank entered after the bank row was read: its name shows on the next calculation.
    orders.SetBankCode(6);
    // No VxBank row exists for code 6 yet, so the name is empty.
    QCOMPARE(orders.FieldByName(FsInstBez).AsString(), QString());
    m_db->exec({"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (6, '20030040', "
                "'Volksbank Nord')"});
    // RecalcFields looks the code up again and now finds the inserted row; the name then survives
    // Post.
    orders.RecalcFields();
    QCOMPARE(orders.FieldByName(FsInstBez).AsString(), QStringLiteral("Volksbank Nord"));
    orders.Post();
    QCOMPARE(orders.FieldByName(FsInstBez).AsString(), QStringLiteral("Volksbank Nord"));
}

QTEST_MAIN(TestVxPersFreistellung)
#include "tst_vxpersfreistellung.moc"
