#include "PersonsTestDatabase.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersKto.h"

#include <QTest>

using namespace PersonsSchema;

namespace {

// An account class of an asset kind as those derive from the account table: the inherited
// new-row hook first, then its own type.
class DepotAccount : public VxPersKto
{
protected:
    void AfterInsertHook() override
    {
        VxPersKto::AfterInsertHook();
        SetTypeId(VxPersKtoTyp::Depot);
    }
};

} // namespace

// Accounts: the new-row defaults, the restriction to one type and the bank lookup.
class TestVxPersKto : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void accounts_data() { VxTestDatabases::addRows(); }
    void accounts();

private:
    std::unique_ptr<PersonsTestDatabase> m_db;
};

void TestVxPersKto::accounts()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QVERIFY(m_db->addPersons({1, 2, 3, 4, 5, 11}));
    QVERIFY(m_db->exec({"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                        "(3, '70050000', 'Landesbank')",
                        "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                        "(4, NULL, 'Banque du Nord')"}));
    std::unique_ptr<CDbTable> created = CreateDbTableByClassName(PersKtoTable);
    auto *accounts = dynamic_cast<VxPersKto *>(created.get());
    QVERIFY(accounts);
    accounts->Reopen();
    const auto add = [&](int type, int bank) {
        accounts->Append();
        QVERIFY(accounts->FieldByName(PersKtoTypId).IsNull());
        QVERIFY(!accounts->GetThirdPartyFlag());
        QCOMPARE(accounts->FieldByName(PersKtoFremd).AsInteger(), 0);
        accounts->SetPersonId(5);
        accounts->SetTypeId(type);
        accounts->SetBankId(bank);
        accounts->SetAccountNumber(QStringLiteral("K-%1").arg(type));
        accounts->Post();
    };
    add(VxPersKtoTyp::Konto, 3);
    add(VxPersKtoTyp::Depot, 4);
    add(VxPersKtoTyp::Konto, 99); // a bank id without a bank row

    const auto numbers = [&] {
        QStringList list;
        for (int row = 0; row < accounts->RecordCount(); ++row)
            list << accounts->RecordValue(row, accounts->FieldIndex(PersKtoNr)).toString();
        list.sort();
        return list;
    };
    accounts->RestrictToType(VxPersKtoTyp::Konto, true);
    QCOMPARE(numbers(), QStringList({"K-1", "K-1"}));
    accounts->RestrictToType(VxPersKtoTyp::Depot, true);
    QCOMPARE(numbers(), QStringList({"K-2"}));
    // Without reopening the rows stay until the next open.
    accounts->RestrictToType(VxPersKtoTyp::Kredit, false);
    QCOMPARE(accounts->RecordCount(), 1);
    accounts->Reopen();
    QVERIFY(accounts->IsEmpty());

    accounts->RestrictToType(VxPersKtoTyp::Konto, true);
    CDbTable *bank = accounts->GetBank();
    QVERIFY(accounts->Locate(PersKtoBLZ, 3));
    QCOMPARE(bank->FieldByName(BankBez).AsString(), QStringLiteral("Landesbank"));
    QCOMPARE(bank->FieldByName(BankBLZ).AsString(), QStringLiteral("70050000"));
    QVERIFY(accounts->Locate(PersKtoBLZ, 99));
    QVERIFY(bank->IsEmpty());
    QCOMPARE(accounts->GetAccountNumber(), QStringLiteral("K-1"));
    QCOMPARE(accounts->GetPersonId(), 5);

    // The key continues the table's counter; a derived account class sets its own type.
    DepotAccount depots;
    depots.Reopen();
    depots.Append();
    QCOMPARE(depots.FieldByName(PersKtoTypId).AsInteger(), VxPersKtoTyp::Depot);
    QCOMPARE(depots.GetId(), 4);
    QVERIFY(!depots.GetThirdPartyFlag());
    depots.Cancel();
}

QTEST_GUILESS_MAIN(TestVxPersKto)

#include "tst_vxperskto.moc"
