#include "BuildingSocietyTestDatabase.h"
#include "DepositsTestDatabase.h"
#include "LoansTestDatabase.h"

#include "CSqlConnection.h"
#include "VxErrorText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// The running balances an older version stored empty, filled by the upgrade at the first
// connect of this version: bank deposits, building-society contracts and loans' payment plans.
class TestAccountBalanceRepair : public QObject
{
    Q_OBJECT

private slots:
    void emptyBalancesFilledAtTheUpgrade_data();
    void emptyBalancesFilledAtTheUpgrade();
    void emptyLoanBalancesFilledAtTheUpgrade_data() { VxTestDatabases::addRows(); }
    void emptyLoanBalancesFilledAtTheUpgrade();
    void upgradeWaitsForARowAnotherSessionHolds_data();
    void upgradeWaitsForARowAnotherSessionHolds();
};

namespace {

// Where a kind keeps its transactions.
struct Kind
{
    QString module, table, owner, id, date, amount, balance, view;
};

Kind kindOf(bool deposits)
{
    if (deposits)
        return {DepositsSchema::Module,      DepositsSchema::UmsatzTable,
                DepositsSchema::UmsatzAnlId, DepositsSchema::UmsatzId,
                DepositsSchema::UmsatzDatum, DepositsSchema::UmsatzBetrag,
                DepositsSchema::UmsatzStand, DepositsSchema::AktUmsatzView};
    using namespace BuildingSocietySchema;
    return {Module,      UmsatzTable,  UmsatzBSVId, UmsatzId,
            UmsatzDatum, UmsatzBetrag, UmsatzStand, AktUmsatzView};
}

} // namespace

void TestAccountBalanceRepair::emptyBalancesFilledAtTheUpgrade_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("deposits");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: deposits", qPrintable(db)) << db << true;
        QTest::addRow("%s: building society", qPrintable(db)) << db << false;
    }
}

// A database of the module's previous version whose rows hold empty balances, written in
// another order than their dates: the connect that upgrades it fills each in the order of date
// and key from the balance before it plus the row's amount (none: 0), the first row of a
// contract from its amount; a balance that is there stays, a typed one too, and the rows after
// it count on from it. The contract's latest balance (the view) follows. Nothing was filled:
// the empty balances counted as 0.
void TestAccountBalanceRepair::emptyBalancesFilledAtTheUpgrade()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, deposits);
    const Kind kind = kindOf(deposits);
    std::unique_ptr<DepositsTestDatabase> depositsDb;
    std::unique_ptr<BuildingSocietyTestDatabase> contractsDb;
    PersonsTestDatabase *db = nullptr;
    std::function<int()> addContract;
    std::function<void(int, const QString &, const QString &, const QString &)> addRow;
    if (deposits) {
        depositsDb = std::make_unique<DepositsTestDatabase>(dbKind);
        db = depositsDb.get();
        addContract = [&] { return depositsDb->addDeposit({}); };
        addRow = [&](int contract, const QString &date, const QString &amount,
                     const QString &balance) {
            depositsDb->addUserRow(contract, date, 2, amount, balance);
        };
    } else {
        contractsDb = std::make_unique<BuildingSocietyTestDatabase>(dbKind);
        db = contractsDb.get();
        addContract = [&] { return contractsDb->addContract({}); };
        addRow = [&](int contract, const QString &date, const QString &amount,
                     const QString &balance) {
            contractsDb->addRow(contract, date, 5, amount, balance);
        };
    }
    const int a = addContract();
    const int b = addContract();
    const int c = addContract();
    addRow(a, QStringLiteral("2024-01-10"), QStringLiteral("100"), QStringLiteral("100"));
    addRow(a, QStringLiteral("2024-03-01"), QStringLiteral("50"), QStringLiteral("NULL"));
    addRow(a, QStringLiteral("2024-02-01"), QStringLiteral("20"), QStringLiteral("NULL"));
    addRow(a, QStringLiteral("2024-03-01"), QStringLiteral("NULL"), QStringLiteral("NULL"));
    addRow(a, QStringLiteral("2024-04-01"), QStringLiteral("30"), QStringLiteral("999"));
    addRow(a, QStringLiteral("2024-05-01"), QStringLiteral("1.25"), QStringLiteral("NULL"));
    addRow(b, QStringLiteral("2024-02-05"), QStringLiteral("-30"), QStringLiteral("NULL"));
    addRow(b, QStringLiteral("2024-01-05"), QStringLiteral("80"), QStringLiteral("NULL"));
    addRow(c, QStringLiteral("2024-01-01"), QStringLiteral("10"), QStringLiteral("7"));
    QVERIFY(db->exec({QStringLiteral("UPDATE BsSchemaVersion SET BsSchemaVersionNumber = 1 WHERE "
                                     "BsSchemaVersionModule = '%1'")
                          .arg(kind.module)}));

    GetAppManager()->Connect(true, 0);

    const auto rows = [&](int contract) {
        QSqlQuery q(db->db());
        q.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? ORDER BY %1, %6")
                      .arg(kind.date, kind.amount, kind.balance, kind.table, kind.owner, kind.id));
        q.addBindValue(contract);
        QStringList out;
        if (!q.exec())
            return QStringList{q.lastError().text()};
        const auto money = [&q](int column) {
            return q.value(column).isNull() ? QStringLiteral("-")
                                            : Var::toMoney(q.value(column)).toString(2);
        };
        while (q.next())
            out << q.value(0).toString().left(10) + u' ' + money(1) + u' ' + money(2);
        return out;
    };
    QCOMPARE(rows(a), (QStringList{"2024-01-10 100.00 100.00", "2024-02-01 20.00 120.00",
                                   "2024-03-01 50.00 170.00", "2024-03-01 - 170.00",
                                   "2024-04-01 30.00 999.00", "2024-05-01 1.25 1000.25"}));
    QCOMPARE(rows(b), (QStringList{"2024-01-05 80.00 80.00", "2024-02-05 -30.00 50.00"}));
    QCOMPARE(rows(c), QStringList{"2024-01-01 10.00 7.00"});
    QCOMPARE(db->value(QStringLiteral("SELECT BsSchemaVersionNumber FROM BsSchemaVersion WHERE "
                                      "BsSchemaVersionModule = '%1'")
                           .arg(kind.module))
                 .toInt(),
             2);
    QStringList latest;
    QSqlQuery q(db->db());
    QVERIFY(q.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                       .arg(kind.owner, kind.balance, kind.view)));
    while (q.next())
        latest << QStringLiteral("%1:%2")
                      .arg(q.value(0).toInt())
                      .arg(Var::toMoney(q.value(1)).toString(2));
    QCOMPARE(latest,
             (QStringList{QStringLiteral("%1:1000.25").arg(a), QStringLiteral("%1:50.00").arg(b),
                          QStringLiteral("%1:7.00").arg(c)}));
}

// A database of the loans module's previous version whose payment plans hold rows without a
// "Kreditsaldo", written in another order than their dates: the connect that upgrades it fills
// each in the order of date and key with the balance before it less the row's "Tilgung" and
// "Sondertilgung" (none: 0), the first row of a loan from the loan's amount (none: 0); a stored
// balance stays and the rows after it count on from it. The loan's current balance (the view)
// follows. Nothing was filled: the empty balances counted as 0, a paid-off loan.
void TestAccountBalanceRepair::emptyLoanBalancesFilledAtTheUpgrade()
{
    QFETCH(QString, dbKind);
    LoansTestDatabase db(dbKind);
    const auto loan = [&db](int id, const QString &amount) {
        const int account = db.addAccount(1, QDate(2024, 1, 1));
        return db.exec({QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, "
                                       "VxPersKreditKtoId, VxPersKreditBetrag) VALUES (%1, %2, %3)")
                            .arg(id)
                            .arg(account)
                            .arg(amount)});
    };
    int key = 900;
    const auto row = [&db, &key](int loanId, const QString &date, const QString &repayment,
                                 const QString &special, const QString &rest) {
        return db.exec({QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                                       "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, "
                                       "VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, "
                                       "VxPersKrUmsatzRest) VALUES (%1, %2, '%3', %4, %5, %6)")
                            .arg(++key)
                            .arg(loanId)
                            .arg(date, repayment, special, rest)});
    };
    QVERIFY(loan(1, "10000") && loan(2, "5000") && loan(3, "NULL") && loan(4, "7000"));
    QVERIFY(row(1, "2024-03-31", "500", "NULL", "NULL"));
    QVERIFY(row(1, "2024-01-31", "300", "200", "NULL"));
    QVERIFY(row(1, "2024-03-31", "NULL", "NULL", "NULL"));
    QVERIFY(row(1, "2024-06-30", "400", "0", "8000"));
    QVERIFY(row(1, "2025-01-31", "100.25", "0", "NULL"));
    QVERIFY(row(2, "2024-02-05", "1000", "0", "NULL"));
    QVERIFY(row(3, "2024-02-05", "100", "0", "NULL"));
    QVERIFY(row(4, "2024-02-05", "100", "0", "6000"));
    QVERIFY(db.exec({QStringLiteral("UPDATE BsSchemaVersion SET BsSchemaVersionNumber = 1 WHERE "
                                    "BsSchemaVersionModule = '%1'")
                         .arg(LoansSchema::Module)}));

    GetAppManager()->Connect(true, 0);

    const auto rows = [&db](int loanId) {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("SELECT VxPersKrUmsatzDatum, VxPersKrUmsatzTilgung, "
                                 "VxPersKrUmsatzRest FROM VxPersKreditUmsatz WHERE "
                                 "VxPersKrUmsatzKrId = ? ORDER BY VxPersKrUmsatzDatum, "
                                 "VxPersKrUmsatzId"));
        q.addBindValue(loanId);
        if (!q.exec())
            return QStringList{q.lastError().text()};
        const auto money = [&q](int column) {
            return q.value(column).isNull() ? QStringLiteral("-")
                                            : Var::toMoney(q.value(column)).toString(2);
        };
        QStringList out;
        while (q.next())
            out << q.value(0).toString().left(10) + u' ' + money(1) + u' ' + money(2);
        return out;
    };
    QCOMPARE(rows(1), (QStringList{"2024-01-31 300.00 9500.00", "2024-03-31 500.00 9000.00",
                                   "2024-03-31 - 9000.00", "2024-06-30 400.00 8000.00",
                                   "2025-01-31 100.25 7899.75"}));
    QCOMPARE(rows(2), QStringList{"2024-02-05 1000.00 4000.00"});
    QCOMPARE(rows(3), QStringList{"2024-02-05 100.00 -100.00"});
    QCOMPARE(rows(4), QStringList{"2024-02-05 100.00 6000.00"});
    QCOMPARE(db.value(QStringLiteral("SELECT BsSchemaVersionNumber FROM BsSchemaVersion WHERE "
                                     "BsSchemaVersionModule = '%1'")
                          .arg(LoansSchema::Module))
                 .toInt(),
             2);
    QStringList current;
    QSqlQuery q(db.db());
    QVERIFY(q.exec(QStringLiteral("SELECT VxPersKrUmsatzKrId, VxPersKrUmsatzRest FROM %1 ORDER BY "
                                  "VxPersKrUmsatzKrId")
                       .arg(LoansSchema::AktUmsatzView)));
    while (q.next())
        current << QStringLiteral("%1:%2")
                       .arg(q.value(0).toInt())
                       .arg(Var::toMoney(q.value(1)).toString(2));
    QCOMPARE(current, (QStringList{"1:7899.75", "2:4000.00", "3:-100.00", "4:6000.00"}));
}

void TestAccountBalanceRepair::upgradeWaitsForARowAnotherSessionHolds_data()
{
    QTest::addColumn<QString>("held");  // the locking read of the row another session holds
    QTest::addColumn<bool>("released"); // whether it is let go while the upgrade waits
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    using namespace DepositsSchema;
    const QString transaction = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IS NULL ORDER BY %1 "
                                               "LIMIT 1 FOR UPDATE")
                                    .arg(UmsatzId, UmsatzTable, UmsatzStand);
    const QString version = QStringLiteral("SELECT BsSchemaVersionNumber FROM BsSchemaVersion "
                                           "WHERE BsSchemaVersionModule = '%1' FOR UPDATE")
                                .arg(Module);
    for (const auto &[name, sql] : {std::pair{"a transaction row of the repair", transaction},
                                    {"the version row", version}}) {
        QTest::addRow("%s, let go while waited for", name) << sql << true;
        QTest::addRow("%s, held past the wait", name) << sql << false;
    }
}

// The first start of this version while another session (another adviser's open save, or a
// session whose program went away) holds a row an upgrade's data step writes: the repair of the
// deposits' empty balances, or the module's version row. The upgrade waits for the row as long
// as for a table (half its bound: 10 seconds here), not the 5 seconds of an everyday save: let
// go after more than those, the start upgrades. Held past the wait, the start says that a table
// or a row of it was not freed within the real wait, the module stays at its version, and the
// next start upgrades.
void TestAccountBalanceRepair::upgradeWaitsForARowAnotherSessionHolds()
{
    QFETCH(QString, held);
    QFETCH(bool, released);
    constexpr int Wait = 10; // seconds: half of UpgradeTimeout 20
    DepositsTestDatabase db(VxTestDatabases::MariaDB);
    const int deposit = db.addDeposit({});
    db.addUserRow(deposit, QStringLiteral("2024-01-10"), 2, QStringLiteral("100"),
                  QStringLiteral("NULL"));
    db.addUserRow(deposit, QStringLiteral("2024-02-10"), 2, QStringLiteral("20"),
                  QStringLiteral("NULL"));
    const QString versionSql = QStringLiteral("SELECT BsSchemaVersionNumber FROM BsSchemaVersion "
                                              "WHERE BsSchemaVersionModule = '%1'")
                                   .arg(DepositsSchema::Module);
    QVERIFY(db.exec({QStringLiteral("UPDATE BsSchemaVersion SET BsSchemaVersionNumber = 1 WHERE "
                                    "BsSchemaVersionModule = '%1'")
                         .arg(DepositsSchema::Module)}));
    // Read on a session of its own: a start that fails closes the program's connection.
    QSqlDatabase check = db.testDb().openSecondConnection(QStringLiteral("check"));
    const auto value = [&check](const QString &sql) {
        QSqlQuery q(check);
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    };
    {
        QFile file(db.baseDir() + QStringLiteral("/config/hwConnection.ini"));
        QVERIFY(file.open(QIODevice::Append));
        file.write("\nReadTimeout=15\nUpgradeTimeout=20\n");
    }

    // The other session, on a thread of its own: it holds the row until the upgrade has waited
    // longer than an everyday lock wait (`released`), or until it is told to let go.
    const QString databaseName = db.testDb().databaseName();
    std::atomic<bool> holding = false;
    std::atomic<bool> letGo = false;
    std::atomic<bool> waitedLong = false;
    std::thread other([&] {
        {
            QSqlDatabase session =
                QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("holder"));
            session.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + VxTestDb::mariaDbSocket());
            session.setUserName(VxTestDb::mariaDbUser());
            session.setPassword(VxTestDb::mariaDbPassword());
            session.setDatabaseName(databaseName);
            QSqlQuery q(session);
            if (session.open() && q.exec(QStringLiteral("START TRANSACTION")) && q.exec(held) &&
                q.next())
                holding = true;
            QElapsedTimer limit;
            limit.start();
            while (holding && !letGo && limit.elapsed() < 60000) {
                // The upgrade's wait for the row, as the server sees it.
                if (released &&
                    q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                          "WHERE ID <> CONNECTION_ID() AND INFO LIKE 'UPDATE%' "
                                          "AND TIME_MS >= %1")
                               .arg((CSqlConnection::LockWaitSeconds + 1) * 1000)) &&
                    q.next() && q.value(0).toInt() > 0) {
                    waitedLong = true;
                    break;
                }
                QThread::msleep(50);
            }
            q.exec(QStringLiteral("ROLLBACK"));
            q = QSqlQuery();
            session.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    });
    QTRY_VERIFY_WITH_TIMEOUT(holding, 10000);
    QElapsedTimer clock;
    clock.start();
    const QString told = VxErrorText([] { GetAppManager()->Connect(true, 0); });
    const qint64 took = clock.elapsed();
    letGo = true;
    other.join();

    if (released) {
        QCOMPARE(told, QString());
        QVERIFY(waitedLong);
        QCOMPARE(value(versionSql), 2);
    } else {
        QCOMPARE(told, QStringLiteral("Die Datenbanktabellen des Moduls „%1“ konnten nicht "
                                      "eingerichtet werden: Die Datenbank hat eine Tabelle oder "
                                      "eine Zeile darin, die eine andere Sitzung hält, nicht "
                                      "innerhalb von %2 Sekunden freigegeben. Es wurde nichts "
                                      "daran verändert; der nächste Programmstart holt die "
                                      "Umstellung nach.")
                           .arg(DepositsSchema::Module)
                           .arg(Wait));
        QVERIFY2(took >= (Wait - 1) * 1000, qPrintable(QString::number(took)));
        QCOMPARE(value(versionSql), 1);
        // The row free, the next start upgrades.
        GetAppManager()->Connect(true, 0);
        QCOMPARE(value(versionSql), 2);
    }
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL")
                       .arg(DepositsSchema::UmsatzTable, DepositsSchema::UmsatzStand)),
             0);
}

QTEST_MAIN(TestAccountBalanceRepair)
#include "tst_accountbalancerepair.moc"
