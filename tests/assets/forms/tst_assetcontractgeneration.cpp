// Contracts in the financial-assets container ("Finanzanlagen") whose generated rows meet a lost
// session: the next contract still gets its rows, and the form shows the stored contract with
// a message that says only what is true of the rows.
#include "CSqlConnection.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "ContractSavesFixture.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "table/CDbTableInstanceMgr.h"

#include <QTest>

using namespace DepositsSchema;

class TestAssetContractGeneration : public QObject, private ContractSavesFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeContract(); }

    void rowsGeneratedForTheNextContractAfterAFailedGeneration();
    void formShowsTheStoredContractAfterAFailedGeneration_data();
    void formShowsTheStoredContractAfterAFailedGeneration();
    void generationKeepsItsYearsInItsUnit_data() { addNewContractRows(); }
    void generationKeepsItsYearsInItsUnit();
};

// The generation of a contract that becomes current fails where it writes the contract (its
// session lost): the next contract that becomes current ("Vor") gets its rows all the same.
void TestAssetContractGeneration::rowsGeneratedForTheNextContractAfterAFailedGeneration()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    CFixedClock clock(QDate(2026, 12, 15));
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    QVERIFY(m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")));
    QVERIFY(m_app->addDeposit(102, 2, 1, QStringLiteral("2030-06-30")));
    QVERIFY(m_app->exec({QStringLiteral("UPDATE VxPersBankanlage SET %1 = 1, %2 = '2025-01-01', "
                                        "%3 = 10, %4 = 2")
                             .arg(AnlGenUmsaetze, AnlSpardatum, AnlSparbetrag, AnlSparIntervall)}));
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto rowsOf = [&other](int deposit) {
        return VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageUmsatz "
                                                  "WHERE VxPersBankAnlUmsatzAnlId = %1")
                                       .arg(deposit))
            .toInt();
    };

    // The first contract's generation writes its contract on a lost session.
    cutter.cutAt("UPDATE VxPersBankanlage");
    TFrmVxPersKtoAnlage *form = nullptr;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        form = openInContainer(TFrmVxPersBankanlage::FormClass, 1);
        QTest::qWait(50);
    }
    QVERIFY(form);
    QCOMPARE(cutter.cuts(), 1);
    VxPersAssetKto &account = *form->AccountTable();
    QCOMPARE(account.RecordCount(), 2);
    const int first =
        int(form->ContractTable()->FieldByName(QStringLiteral("VxPersBankAnlId")).AsInteger());
    const int second = first == 1 ? 2 : 1;
    QCOMPARE(rowsOf(second), 0);

    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Vor")), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY2(!ok.shown(), qPrintable(ok.text()));
    }
    QCOMPARE(int(form->ContractTable()->FieldByName(QStringLiteral("VxPersBankAnlId")).AsInteger()),
             second);
    QCOMPARE(rowsOf(second), 24);
}

void TestAssetContractGeneration::formShowsTheStoredContractAfterAFailedGeneration_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("commitAnswerLost"); // else the rows' first INSERT is not sent
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    for (const NewContract &contract : newContracts()) {
        QTest::newRow(contract.name) << contract.formClass << contract.steps << false;
        QTest::addRow("%s, generation's COMMIT answer lost", contract.name)
            << contract.formClass << contract.steps << true;
    }
}

// A new contract saved in the container whose session is lost while its rows are generated after
// the commit: one message says that it is stored, and the form shows the contract as the
// database holds it (its next savings date, its rows), not what the failed generation left. The
// message says of the rows only what is true: where the generation's own COMMIT went without an
// answer, that their outcome is not known (never that they follow, when they are stored).
void TestAssetContractGeneration::formShowsTheStoredContractAfterAFailedGeneration()
{
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    QFETCH(bool, commitAnswerLost);
    CFixedClock clock(QDate(2026, 12, 15));
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    TFrmVxPersKtoAnlage *form = startContract(formClass, steps, false);
    QVERIFY(form);
    const StoredContractColumns c = storedContractColumns(formClass);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));

    const QByteArray rowInsert = QStringLiteral("INSERT INTO %1").arg(c.transactions).toUtf8();
    if (commitAnswerLost) {
        cutter.onlyAfter(rowInsert);
        cutter.dropAnswerTo("COMMIT");
    } else {
        cutter.onlyAfter("INSERT INTO VxPersKto");
        cutter.cutAt(rowInsert);
    }
    QString told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(50);
        told = ok.texts().join(QStringLiteral("\n---\n"));
        QVERIFY2(ok.count() == 1 &&
                     ok.text().startsWith(QStringLiteral("Der Datensatz ist gespeichert")),
                 qPrintable(told));
    }
    QCOMPARE(cutter.cuts(), 1);
    CDbTable *contract = form->ContractTable();
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Browse);
    const int contractId =
        VxQueryValue(other, QStringLiteral("SELECT %1 FROM %2").arg(c.key, c.table)).toInt();
    QCOMPARE(int(contract->FieldByName(c.key).AsInteger()), contractId);
    const QDate nextStored =
        VxQueryValue(other, QStringLiteral("SELECT %1 FROM %2").arg(c.nextSavings, c.table))
            .toDate();
    QCOMPARE(contract->FieldByName(c.nextSavings).AsDate(), nextStored);
    const int rowsStored =
        VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                .arg(c.transactions, c.owner)
                                .arg(contractId))
            .toInt();
    QCOMPARE(form->TransactionTable()->RecordCount(), rowsStored);
    if (commitAnswerLost) {
        QVERIFY(rowsStored > 0);
        QVERIFY2(!told.contains(QStringLiteral("des Vertrags werden beim nächsten Öffnen")) &&
                     !told.contains(QStringLiteral("wiederholen")),
                 qPrintable(told));
    }
}

// A new contract's rows, its next dates and the income-tax years of its rows are one unit, the
// years written together in it. The session lost between the years' statements (the new
// assessments written, their links not yet) leaves none of the unit: the contract is stored
// without rows, the message says that they follow, and the years the unit could not write are
// written once more on their own, each whole. When the container shows the contract again, its
// rows are booked and no year is there twice.
void TestAssetContractGeneration::generationKeepsItsYearsInItsUnit()
{
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    CFixedClock clock(QDate(2026, 12, 15));
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    TFrmVxPersKtoAnlage *form = startContract(formClass, steps, false);
    QVERIFY(form);
    const StoredContractColumns c = storedContractColumns(formClass);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto count = [&other](const QString &sql) { return VxQueryValue(other, sql).toInt(); };
    const QString years = QStringLiteral("SELECT COUNT(*) FROM VxEStVeranlagung");
    // Years without the holder's link, and years there twice.
    const QString halfYears =
        QStringLiteral("SELECT COUNT(*) FROM VxEStVeranlagung e WHERE NOT EXISTS (SELECT 1 FROM "
                       "VxPersEStVeranlagung p WHERE p.VxPersEStVeranlVeranlId = "
                       "e.VxEStVeranlagungId AND p.VxPersEStVeranlPersId = 1)");
    const QString yearsTwice = QStringLiteral(
        "SELECT COUNT(*) - COUNT(DISTINCT VxEStVeranlagungJahr) FROM VxEStVeranlagung");

    cutter.cutAfter("INSERT INTO VxEStVeranlagung");
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QVERIFY2(ok.count() == 1 &&
                     ok.text().startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                     ok.text().contains(QStringLiteral("beim nächsten Öffnen")),
                 qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.transactions)), 0);
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT %1 FROM %2").arg(c.nextSavings, c.table))
                 .toDate(),
             QDate(2025, 1, 1));
    const int yearsWritten = count(years);
    QVERIFY(yearsWritten >= 2);
    QCOMPARE(count(halfYears), 0);
    QCOMPARE(count(yearsTwice), 0);

    delete m_form.data();
    form = openInContainer(formClass, 1);
    QVERIFY(form);
    QTRY_VERIFY(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.transactions)) > 0);
    QCOMPARE(count(years), yearsWritten);
    QCOMPARE(count(halfYears), 0);
    QCOMPARE(count(yearsTwice), 0);
}

VX_APPLICATION_TEST_MAIN(TestAssetContractGeneration)
#include "tst_assetcontractgeneration.moc"
