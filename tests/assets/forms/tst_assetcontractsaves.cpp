// Contracts saved in the financial-assets container ("Finanzanlagen") whose session is lost
// around the unit's COMMIT (its answer lost, a statement after it, the form's re-read), or whose
// COMMIT is unanswered while the server is out of reach: one contract, a true message, the form
// on the stored record, and no second contract from saving again.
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

#include <QLineEdit>
#include <QTest>

class TestAssetContractSaves : public QObject, private ContractSavesFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeContract(); }

    void contractSettledWhenItsSessionIsLostAroundItsCommit_data();
    void contractSettledWhenItsSessionIsLostAroundItsCommit();
    void contractWhoseCommitIsUnansweredStoredOnceWhenSavedAgain();
};

namespace {

// Where the session of a save is lost: the answer to its COMMIT, a statement after the COMMIT,
// the form's re-read of the stored record, a statement after that re-read (the account's
// details and calculated fields read again).
enum class LossAt {
    CommitAnswer,
    FirstAfterCommit,
    SecondAfterCommit,
    ReRead,
    FirstAfterReRead,
    SecondAfterReRead
};

} // namespace

Q_DECLARE_METATYPE(LossAt)

void TestAssetContractSaves::contractSettledWhenItsSessionIsLostAroundItsCommit_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("edit"); // else a new contract
    QTest::addColumn<LossAt>("lossAt");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    const QList<std::pair<const char *, LossAt>> losses{
        {"COMMIT's answer lost", LossAt::CommitAnswer},
        {"first statement after the COMMIT", LossAt::FirstAfterCommit},
        {"second statement after the COMMIT", LossAt::SecondAfterCommit},
        {"form's re-read", LossAt::ReRead}};
    for (const NewContract &contract : newContracts())
        for (const auto &[where, lossAt] : losses)
            QTest::addRow("new %s, %s", contract.name, where)
                << contract.formClass << contract.steps << false << lossAt;
    const NewContract deposit = newContracts().constLast();
    const QList<std::pair<const char *, LossAt>> afterReRead{{"first", LossAt::FirstAfterReRead},
                                                             {"second", LossAt::SecondAfterReRead}};
    for (const auto &[which, lossAt] : afterReRead)
        QTest::addRow("new %s, %s statement after the form's re-read", deposit.name, which)
            << deposit.formClass << deposit.steps << false << lossAt;
    QTest::newRow("changed deposit, COMMIT's answer lost")
        << TFrmVxPersBankanlage::FormClass << QStringList{QStringLiteral("txtKtoNr=X")} << true
        << LossAt::CommitAnswer;
    QTest::newRow("changed deposit, first statement after the COMMIT")
        << TFrmVxPersBankanlage::FormClass << QStringList{QStringLiteral("txtKtoNr=X")} << true
        << LossAt::FirstAfterCommit;
}

// A contract saved in the financial-assets container whose session is lost once its COMMIT is
// sent: at the COMMIT's answer, at a statement of the work after it or at the form's re-read.
// The contract is stored once; the message, if any, says that it is stored (never to repeat the
// action); the form shows the stored record in browse state; saving again stores nothing more.
void TestAssetContractSaves::contractSettledWhenItsSessionIsLostAroundItsCommit()
{
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    QFETCH(bool, edit);
    QFETCH(LossAt, lossAt);
    CFixedClock clock(QDate(2026, 12, 15));
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    TFrmVxPersKtoAnlage *form = startContract(formClass, steps, edit);
    QVERIFY(form);
    const StoredContractColumns c = storedContractColumns(formClass);
    VxPersAssetKto &account = *form->AccountTable();
    CDbTable *contract = form->ContractTable();
    // As another adviser reads it: the program's own session is the one lost.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));

    // The re-read of the form follows the work after the commit, which ends with the account's
    // handler of the stored unit: the account's row by its key.
    const CDbTableNotify formsHandler = account.OnTransactionCommited;
    // The unit's COMMIT, not that of a number drawn before it.
    cutter.onlyAfter(edit ? "UPDATE VxPersKto" : "INSERT INTO VxPersKto");
    switch (lossAt) {
    case LossAt::CommitAnswer:
        cutter.dropAnswerTo("COMMIT");
        break;
    case LossAt::FirstAfterCommit:
        cutter.cutAfter("COMMIT");
        break;
    case LossAt::SecondAfterCommit:
        cutter.cutAfter("COMMIT", 1);
        break;
    case LossAt::ReRead:
    case LossAt::FirstAfterReRead:
    case LossAt::SecondAfterReRead:
        account.OnTransactionCommited = [&cutter, formsHandler, lossAt](CDbTable &committed) {
            if (formsHandler)
                formsHandler(committed);
            const QByteArray reRead = "WHERE t1.VxPersKtoId = ?";
            if (lossAt == LossAt::ReRead)
                cutter.cutAt(reRead);
            else
                cutter.cutAfter(reRead, int(lossAt) - int(LossAt::FirstAfterReRead));
        };
        break;
    }
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTest::qWait(100);
        told = ok.texts();
    }
    account.OnTransactionCommited = formsHandler;
    cutter.disarm();
    QCOMPARE(cutter.cuts(), 1);
    // At most one message, and a true one: stored, nothing to repeat. The lost answer is told.
    QVERIFY2(told.size() <= 1, qPrintable(told.join(QStringLiteral("\n---\n"))));
    for (const QString &text : std::as_const(told))
        QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                     !text.contains(QStringLiteral("nicht abgeschlossen")) &&
                     !text.contains(QStringLiteral("wiederholen")) &&
                     !text.contains(QStringLiteral("nichts gespeichert")),
                 qPrintable(text));
    if (lossAt == LossAt::CommitAnswer)
        QCOMPARE(told.size(), 1);

    // The form on the stored record, in browse state.
    QCOMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(contract->State(), CDataSetState::Browse);
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)).toInt(),
             1);
    const int contractId =
        VxQueryValue(other, QStringLiteral("SELECT %1 FROM %2").arg(c.key, c.table)).toInt();
    QCOMPARE(int(contract->FieldByName(c.key).AsInteger()), contractId);
    const QString number = form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"))->text();
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT k.VxPersKtoNr FROM VxPersKto k JOIN %1 c "
                                                "ON c.%2 = k.VxPersKtoId")
                                     .arg(c.table, c.account))
                 .toString(),
             number);
    if (edit)
        QVERIFY2(number.contains(u'X'), qPrintable(number));
    else
        QCOMPARE(number, steps.first().section(u'=', 1));

    savedAgainStoresNoMore(c.table, other);
}

// The answer to a new contract's COMMIT lost, and the server out of reach when the program asks
// what it stored: the input stays with a message that says so; saved again once the server is
// back, the contract stored by the first save is recognised, and it is there once.
void TestAssetContractSaves::contractWhoseCommitIsUnansweredStoredOnceWhenSavedAgain()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    CFixedClock clock(QDate(2026, 12, 15));
    const NewContract deposit = newContracts().constLast();
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    TFrmVxPersKtoAnlage *form = startContract(deposit.formClass, deposit.steps, false);
    QVERIFY(form);
    const StoredContractColumns c = storedContractColumns(deposit.formClass);
    VxPersAssetKto &account = *form->AccountTable();
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));

    cutter.onlyAfter("INSERT INTO VxPersKto");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessions(true);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(100);
        QVERIFY2(ok.count() == 1, qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
        QVERIFY2(ok.text().contains(QStringLiteral("Ihre Eingaben sind erhalten")) &&
                     !ok.text().contains(QStringLiteral("nichts gespeichert")) &&
                     !ok.text().contains(QStringLiteral("Duplicate")),
                 qPrintable(ok.text()));
    }
    QCOMPARE(cutter.cuts(), 1);
    // Stored by the first save, which the program could not learn.
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)).toInt(),
             1);
    QCOMPARE(account.State(), CDataSetState::Insert);

    cutter.refuseSessions(false);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(100);
        QVERIFY2(ok.count() == 1 &&
                     ok.text().startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                     !ok.text().contains(QStringLiteral("Duplicate")),
                 qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)).toInt(),
             1);
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM VxPersKto")).toInt(), 1);
    const int contractId =
        VxQueryValue(other, QStringLiteral("SELECT %1 FROM %2").arg(c.key, c.table)).toInt();
    QCOMPARE(int(form->ContractTable()->FieldByName(c.key).AsInteger()), contractId);
}

VX_APPLICATION_TEST_MAIN(TestAssetContractSaves)
#include "tst_assetcontractsaves.moc"
