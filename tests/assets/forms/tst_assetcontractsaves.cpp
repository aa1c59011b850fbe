// Contracts saved in the financial-assets container ("Finanzanlagen") whose session is lost
// around the unit's COMMIT (its answer lost, a statement after it, the form's re-read), after a
// server restart during the edit, or while rows are generated: one contract, a true message, the
// form on the stored record, and no second contract from saving again.
#include "CSqlConnection.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxOwnMariaDbServer.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestConnection.h"
#include "table/CDbRunMark.h"
#include "table/CDbTableInstanceMgr.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

using namespace DepositsSchema;

class TestAssetContractSaves : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void contractSettledWhenItsSessionIsLostAroundItsCommit_data();
    void contractSettledWhenItsSessionIsLostAroundItsCommit();
    void contractWhoseCommitIsUnansweredStoredOnceWhenSavedAgain();
    void contractFoundStoredAtTheDiscardEndsThroughTheCommit_data();
    void contractFoundStoredAtTheDiscardEndsThroughTheCommit();
    void contractSavedAfterTheServerRestartedDuringItsEdit_data();
    void contractSavedAfterTheServerRestartedDuringItsEdit();
    void contractEditRefusedAfterAKillKeepsTheInput();
    void newContractWhoseInsertIsCutKeepsTheInput_data();
    void newContractWhoseInsertIsCutKeepsTheInput();
    void rowsGeneratedForTheNextContractAfterAFailedGeneration();
    void formShowsTheStoredContractAfterAFailedGeneration_data();
    void formShowsTheStoredContractAfterAFailedGeneration();
    void newContractDiscardedDuringAnOutageLeavesOneContract_data();
    void newContractDiscardedDuringAnOutageLeavesOneContract();
    void changeRefusedWhileTheContractCannotBeRead_data();
    void changeRefusedWhileTheContractCannotBeRead();
    void transactionWrittenTwiceInTheLostSave_data();
    void transactionWrittenTwiceInTheLostSave();
    void storedUnitNotReadAgainAfterNo();
    void storedTransactionChangedByAnotherAdviserSince_data();
    void storedTransactionChangedByAnotherAdviserSince();
    void lostSaveSettledAfterItsRunWasAway_data();
    void lostSaveSettledAfterItsRunWasAway();
    void otherWindowSavesWhileAnOutcomeStaysOpen();
    void savedWithNothingChangedSendsNothing();

private:
    TFrmVxPersKtoAnlage *openInContainer(const QString &formClass, int personId)
    {
        return openKindInContainer(m_form, formClass, personId);
    }
    CDbToolButton *containerAction(const QString &text) const
    {
        return containerButton(m_form.data(), text);
    }
    // On a new fixture (deposit 1 on account 101 of person 1 for `edit`), the container on the
    // kind with a new contract ("Neu") or the deposit in edit ("Ändern"), the steps typed;
    // nullptr when that failed.
    TFrmVxPersKtoAnlage *startContract(const QString &formClass, const QStringList &steps,
                                       bool edit);
    // On a new fixture on the own server (its savings plan written in for `formClass`), the
    // container on the kind with the stored contract of account 101 shown; nullptr on failure.
    TFrmVxPersKtoAnlage *openStoredContract(const QString &formClass);
    // "Speichern" clicked again, as an adviser unsure of the save would: no message, and one
    // contract in `table` and one account, as another adviser reads them.
    void savedAgainStoresNoMore(const QString &table, QSqlDatabase &other);
    // "Umsätze" of the deposit shown: Ctrl+N in the grid, the date and the amount typed, each
    // cell left with Return; the row stays open.
    void typeTransaction(CDbGrid &grid, const QString &date, const QString &amount);
    // Down posts the open row and starts the next one; the amount of the row showing `amount`
    // is typed over with `corrected`, and Down posts that too (the untouched row goes).
    void correctTransaction(CDbGrid &grid, const QString &amount, const QString &corrected);
    // A new fixture whose program connects through m_cutter, with m_other, another adviser's
    // connection straight to the server; returns the server's socket.
    QByteArray startThroughCutter();
    // On a new fixture (deposit 1 on account 101 of person 1 with one transaction of 100 in
    // 2019), the deposit in edit ("Ändern"), a transaction of 500 in 2020 typed into
    // "Umsätze", and "Speichern" with the COMMIT's answer lost as the server goes away
    // (sessions refused from then on): told that the outcome is not known. nullptr on failure.
    // The program's sessions go through m_cutter; m_other is another adviser's connection,
    // straight to the server.
    TFrmVxPersKtoAnlage *saveTransactionUnanswered();

    std::unique_ptr<VxOwnMariaDbServer> m_server; // for the rows that restart a server
    std::unique_ptr<VxScopedEnv> m_serverEnv;     // m_app on m_server
    std::unique_ptr<KindFormsFixture> m_app;
    QPointer<TFrmBase> m_form;
    QPointer<TFrmBase> m_secondForm; // a second window beside m_form
    std::unique_ptr<VxSessionCutter> m_cutter;
    std::unique_ptr<VxScopedEnv> m_cutterEnv; // m_app through m_cutter
    QSqlDatabase m_other;
};

void TestAssetContractSaves::cleanup()
{
    delete m_form.data();
    delete m_secondForm.data();
    if (m_server && !m_server->running())
        m_server->start();
    m_other = QSqlDatabase();
    if (m_cutter) {
        // A test that failed while the server was away: its database is dropped all the same.
        m_cutter->refuseSessions(false);
        m_cutter->disarm();
    }
    m_app.reset();
    m_serverEnv.reset();
    m_cutterEnv.reset();
    m_cutter.reset();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

TFrmVxPersKtoAnlage *TestAssetContractSaves::startContract(const QString &formClass,
                                                           const QStringList &steps, bool edit)
{
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    if (edit && !m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")))
        return nullptr;
    TFrmVxPersKtoAnlage *form = openInContainer(formClass, 1);
    if (!form)
        return nullptr;
    QTest::mouseClick(containerAction(edit ? QStringLiteral("Ändern") : QStringLiteral("Neu")),
                      Qt::LeftButton);
    const CDataSetState expected = edit ? CDataSetState::Edit : CDataSetState::Insert;
    return form->AccountTable()->State() == expected && typeSteps(*form, steps) ? form : nullptr;
}

void TestAssetContractSaves::savedAgainStoresNoMore(const QString &table, QSqlDatabase &other)
{
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY2(!ok.shown(), qPrintable(ok.text()));
    }
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1);
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM VxPersKto")).toInt(), 1);
}

void TestAssetContractSaves::typeTransaction(CDbGrid &grid, const QString &date,
                                             const QString &amount)
{
    grid.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(grid.window()));
    grid.setFocus();
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(grid.DataSet()->State(), CDataSetState::Insert);
    VxTypeIntoCell(&grid, 0, date);
    VxDetailRowKey(Qt::Key_Return);
    VxTypeIntoCell(&grid, 2, amount);
    VxDetailRowKey(Qt::Key_Return);
}

void TestAssetContractSaves::correctTransaction(CDbGrid &grid, const QString &amount,
                                                const QString &corrected)
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.data()));
    grid.setFocus();
    const int rows = grid.DataSet()->RecordCount() + (grid.DataSet()->IsEditing() ? 1 : 0);
    if (grid.DataSet()->IsEditing()) {
        VxDetailRowKey(Qt::Key_Down);
        QCOMPARE(grid.DataSet()->RecordCount(), rows);
    }
    int row = 0;
    while (row < grid.model()->rowCount() &&
           !grid.model()->index(row, 2).data().toString().startsWith(amount))
        ++row;
    QVERIFY2(row < rows, qPrintable(amount + QStringLiteral(" not shown")));
    VxClickGridCell(&grid, row, 2);
    VxTypeIntoCell(&grid, 2, corrected);
    VxDetailRowKey(Qt::Key_Down);
    QCOMPARE(grid.DataSet()->RecordCount(), rows);
}

namespace {

// Another adviser's connection, straight to the server `socket`, past the relay that cuts the
// program's sessions.
QSqlDatabase otherAdviser(const VxTestDb &db, const QByteArray &socket, const QString &name)
{
    VxScopedEnv direct;
    direct.set("VX_TEST_MYSQL_SOCKET", socket);
    return db.openSecondConnection(name);
}

} // namespace

QByteArray TestAssetContractSaves::startThroughCutter()
{
    const QByteArray server = VxTestDb::mariaDbSocket().toLocal8Bit();
    m_cutter = std::make_unique<VxSessionCutter>();
    m_cutterEnv = std::make_unique<VxScopedEnv>();
    m_cutter->connectTestsHere(*m_cutterEnv);
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    m_other = otherAdviser(m_app->testDb(), server, QStringLiteral("other"));
    return server;
}

TFrmVxPersKtoAnlage *TestAssetContractSaves::saveTransactionUnanswered()
{
    startThroughCutter();
    VxSessionCutter &cutter = *m_cutter;
    if (!m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) ||
        !m_app->addDepositRow(1, 1, QStringLiteral("2019-01-01"), QStringLiteral("100")))
        return nullptr;
    TFrmVxPersKtoAnlage *form = openInContainer(TFrmVxPersBankanlage::FormClass, 1);
    auto *grid = form ? form->findChild<CDbGrid *>(QStringLiteral("grdUmsatz")) : nullptr;
    if (!grid || grid->DataSet()->RecordCount() != 1)
        return nullptr;
    QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
    if (form->AccountTable()->State() != CDataSetState::Edit)
        return nullptr;
    typeTransaction(*grid, QStringLiteral("01.01.2020"), QStringLiteral("500"));
    if (QTest::currentTestFailed())
        return nullptr;
    cutter.onlyAfter("INSERT INTO VxPersBankanlageUmsatz");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
    if (!QTest::qWaitFor([&ok] { return ok.shown(); }) || ok.count() != 1 ||
        !ok.text().contains(QStringLiteral("nicht feststellen")) || cutter.cuts() != 1) {
        qWarning().noquote() << "told:" << ok.texts() << "cuts:" << cutter.cuts();
        return nullptr;
    }
    return form;
}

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

void TestAssetContractSaves::contractFoundStoredAtTheDiscardEndsThroughTheCommit_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("transactionDate"); // typed into the transactions grid; or none
    QTest::addColumn<int>("year");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("opened 01.01.2025, savings transactions generated")
        << newContracts().constLast().steps << QString() << 2025;
    // The year of a typed transaction is made only at the end of its unit's commit.
    QTest::newRow("opened 01.01.2020, a transaction typed into its grid")
        << QStringList{QStringLiteral("txtKtoNr=TG-NEU"),
                       QStringLiteral("txtEroeffnung=01.01.2020")}
        << QStringLiteral("01.01.2020") << 2020;
}

// A new deposit whose COMMIT's answer was lost while the server was away, then "Abbruch" once
// it is back: the deposit is found stored and shown, and the unit ends as its commit would have
// ended it, with the owner's income-tax year of the deposit's first transaction.
void TestAssetContractSaves::contractFoundStoredAtTheDiscardEndsThroughTheCommit()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, transactionDate);
    QFETCH(int, year);
    CFixedClock clock(QDate(2026, 12, 15));
    const NewContract deposit = newContracts().constLast();
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                         "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
    TFrmVxPersKtoAnlage *form = openInContainer(deposit.formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, steps));
    if (!transactionDate.isEmpty()) {
        auto *grid = form->findChild<CDbGrid *>(QStringLiteral("grdUmsatz"));
        QVERIFY(grid);
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.data()));
        grid->setFocus();
        VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(grid->DataSet()->State(), CDataSetState::Insert);
        VxTypeIntoCell(grid, 0, transactionDate);
        VxTypeIntoCell(grid, 2, QStringLiteral("500"));
    }
    const StoredContractColumns c = storedContractColumns(deposit.formClass);
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto count = [&other](const QString &sql) { return VxQueryValue(other, sql).toInt(); };
    const QString taxYears =
        QStringLiteral("SELECT COUNT(*) FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
                       "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE "
                       "p.VxPersEStVeranlPersId = 1 AND e.VxEStVeranlagungJahr = %1")
            .arg(year);

    cutter.onlyAfter("INSERT INTO VxPersKto");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(100);
        QVERIFY2(ok.count() == 1 && ok.text().contains(QStringLiteral("nicht feststellen")),
                 qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(account.State(), CDataSetState::Insert);
    cutter.refuseSessions(false);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)), 1);
    if (!transactionDate.isEmpty())
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageUmsatz")), 1);
    QCOMPARE(count(taxYears), 0);

    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Abbruch")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(100);
        QCOMPARE(ok.texts(), QStringList{DbStoredAtDiscardText});
    }
    QTRY_COMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersKto")), 1);
    QCOMPARE(count(taxYears), 1);
    QCOMPARE(account.FieldByName(QStringLiteral("VxPersKtoNr")).AsString(),
             QStringLiteral("TG-NEU"));
}

void TestAssetContractSaves::newContractWhoseInsertIsCutKeepsTheInput_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QStringList>("steps");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    for (const NewContract &contract : newContracts())
        QTest::addRow("%s", contract.name) << contract.formClass << contract.steps;
}

// The first save of a new contract after its session is gone, met at the unit's first INSERT:
// one message, that nothing is stored and the input is kept; saved again, the contract is
// stored once.
void TestAssetContractSaves::newContractWhoseInsertIsCutKeepsTheInput()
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

    // The failure goes back to the save that tells it, not to the application's guard.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("an event handler let an exception through")));
    cutter.cutAt("INSERT INTO VxPersKto");
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QCoreApplication::processEvents();
        QVERIFY2(ok.count() == 1, qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
        QVERIFY2(ok.text().contains(QStringLiteral("Ihre Eingaben sind erhalten")),
                 qPrintable(ok.text()));
    }
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Insert);
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)).toInt(),
             0);
    savedAgainStoresNoMore(c.table, other);
}

void TestAssetContractSaves::contractSavedAfterTheServerRestartedDuringItsEdit_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("edit"); // else a new contract
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    for (const NewContract &contract : newContracts())
        QTest::addRow("new %s", contract.name) << contract.formClass << contract.steps << false;
    QTest::newRow("changed deposit")
        << TFrmVxPersBankanlage::FormClass << QStringList{QStringLiteral("txtKtoNr=X")} << true;
}

// The server restarted (overnight, or by hand) while a contract is in edit in the container: the
// save's first statement meets the session the restart ended. The message tells what the
// database holds (stored, or nothing stored with the input kept), the form shows it, and the
// save repeated stores the contract once.
void TestAssetContractSaves::contractSavedAfterTheServerRestartedDuringItsEdit()
{
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    QFETCH(bool, edit);
    CFixedClock clock(QDate(2026, 12, 15));
    m_serverEnv = std::make_unique<VxScopedEnv>();
    const bool up = VxOwnMariaDbServer::use(m_server, *m_serverEnv);
    QVERIFY2(up, qPrintable(m_server->log()));
    TFrmVxPersKtoAnlage *form = startContract(formClass, steps, edit);
    QVERIFY(form);
    const StoredContractColumns c = storedContractColumns(formClass);
    VxPersAssetKto &account = *form->AccountTable();
    QVERIFY(m_server->stop());
    QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));

    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTest::qWait(100);
        told = ok.texts();
    }
    QVERIFY2(told.size() <= 1, qPrintable(told.join(QStringLiteral("\n---\n"))));
    const QString text = told.value(0);
    const QString number = form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"))->text();
    const QString storedNumber =
        VxQueryValue(other, QStringLiteral("SELECT k.VxPersKtoNr FROM VxPersKto k JOIN %1 c ON "
                                           "c.%2 = k.VxPersKtoId")
                                .arg(c.table, c.account))
            .toString();
    if (edit ? storedNumber.contains(u'X') : !storedNumber.isEmpty()) {
        // Stored: said so (or nothing said), the form on the stored record.
        QVERIFY2(text.isEmpty() ||
                     (text.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                      !text.contains(QStringLiteral("wiederholen"))),
                 qPrintable(text));
        QCOMPARE(account.State(), CDataSetState::Browse);
        QCOMPARE(number, storedNumber);
    } else {
        // Not stored: said so, the input kept.
        QVERIFY2(text.contains(QStringLiteral("Ihre Eingaben sind erhalten")), qPrintable(text));
        QCOMPARE(account.State(), edit ? CDataSetState::Edit : CDataSetState::Insert);
    }

    // Saved again: one contract, with what was typed, the form on it.
    savedAgainStoresNoMore(c.table, other);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(account.State(), CDataSetState::Browse);
    const int contractId =
        VxQueryValue(other, QStringLiteral("SELECT %1 FROM %2").arg(c.key, c.table)).toInt();
    QCOMPARE(int(form->ContractTable()->FieldByName(c.key).AsInteger()), contractId);
    QVERIFY(form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"))
                ->text()
                .contains(edit ? QStringLiteral("X") : steps.first().section(u'=', 1)));
}

// The generation of a contract that becomes current fails where it writes the contract (its
// session lost): the next contract that becomes current ("Vor") gets its rows all the same.
// A deposit changed in the container while another adviser's administrator ends the program's
// session (KILL) and the server cannot be reached: "Speichern" is refused with one message that
// says that nothing is stored and the input is kept, never the bare text of the lost session;
// the form stays in edit with the input, and the database holds the deposit as it was.
void TestAssetContractSaves::contractEditRefusedAfterAKillKeepsTheInput()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    CFixedClock clock(QDate(2026, 12, 15));
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    const auto closeFirst = qScopeGuard([this] { cleanup(); });
    TFrmVxPersKtoAnlage *form =
        startContract(TFrmVxPersBankanlage::FormClass, {QStringLiteral("txtKtoNr=X")}, true);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    auto *number = form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"));
    const QString typed = number->text();
    QVERIFY2(typed.contains(u'X'), qPrintable(typed));
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    QVERIFY(m_app->killSession());
    cutter.refuseSessions(true);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(50);
        const QString text = ok.texts().join(QStringLiteral("\n---\n"));
        QVERIFY2(ok.count() == 1 && text.contains(QStringLiteral("Ihre Eingaben sind erhalten")) &&
                     text != CSqlConnection::SessionLostMessage(),
                 qPrintable(text));
    }
    cutter.refuseSessions(false);
    QCOMPARE(account.State(), CDataSetState::Edit);
    QCOMPARE(number->text(), typed);
    QVERIFY(!VxQueryValue(other, QStringLiteral("SELECT VxPersKtoNr FROM VxPersKto"))
                 .toString()
                 .contains(u'X'));
}

void TestAssetContractSaves::rowsGeneratedForTheNextContractAfterAFailedGeneration()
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

void TestAssetContractSaves::formShowsTheStoredContractAfterAFailedGeneration_data()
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
void TestAssetContractSaves::formShowsTheStoredContractAfterAFailedGeneration()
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

TFrmVxPersKtoAnlage *TestAssetContractSaves::openStoredContract(const QString &formClass)
{
    m_serverEnv = std::make_unique<VxScopedEnv>();
    if (!VxOwnMariaDbServer::use(m_server, *m_serverEnv)) {
        qWarning().noquote() << m_server->log();
        return nullptr;
    }
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    const bool building = formClass == TFrmVxPersBSV::FormClass;
    const bool stored =
        building
            ? m_app->addBSV(101, 1, 1, QStringLiteral("2030-06-30")) &&
                  m_app->exec(
                      {QStringLiteral("UPDATE VxPersBSV SET %1 = '2025-01-01', %2 = 10, "
                                      "%3 = 2")
                           .arg(BuildingSocietySchema::Spardatum, BuildingSocietySchema::Sparbetrag,
                                BuildingSocietySchema::SparIntervall)})
            : m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) &&
                  m_app->exec({QStringLiteral("UPDATE VxPersBankanlage SET %1 = '2025-01-01', "
                                              "%2 = 10, %3 = 2")
                                   .arg(AnlSpardatum, AnlSparbetrag, AnlSparIntervall)});
    return stored ? openInContainer(formClass, 1) : nullptr;
}

namespace {

// The contract shown: its currency and savings amount as the controls show them.
QString shownPlan(const QWidget &form)
{
    const auto *currency = form.findChild<CDbLookupComboBox *>(QStringLiteral("cboWhrg"));
    const auto *amount = form.findChild<QLineEdit *>(QStringLiteral("txtSparbetrag"));
    return (currency ? currency->currentText() : QStringLiteral("?")) + u'/' +
           (amount ? amount->text() : QStringLiteral("?"));
}

void addContractKindRows()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("contractDate"); // a date control of the contract itself
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("deposit") << TFrmVxPersBankanlage::FormClass << "txtFaellig=01.01.2030";
    QTest::newRow("building society") << TFrmVxPersBSV::FormClass << "txtZugeteiltAm=01.01.2030";
}

} // namespace

void TestAssetContractSaves::newContractDiscardedDuringAnOutageLeavesOneContract_data()
{
    addContractKindRows();
}

// A new contract typed beside a stored one, the server stopped, "Abbruch": the question of every
// discard is asked ("Nein" discards), and the stored contract is shown again as it was. With the
// server back, "Ändern" of that contract and "Speichern" store the change on it, and no second
// contract row for its account.
void TestAssetContractSaves::newContractDiscardedDuringAnOutageLeavesOneContract()
{
    QFETCH(QString, formClass);
    QFETCH(QString, contractDate);
    CFixedClock clock(QDate(2026, 12, 15));
    TFrmVxPersKtoAnlage *form = openStoredContract(formClass);
    QVERIFY(form);
    const StoredContractColumns c = storedContractColumns(formClass);
    VxPersAssetKto &account = *form->AccountTable();
    const QString plan = shownPlan(*form);
    QVERIFY2(!plan.startsWith(u'/') && !plan.endsWith(u'/'), qPrintable(plan));

    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, {QStringLiteral("txtKtoNr=NEU-1"),
                              QStringLiteral("txtEroeffnung=01.01.2025"), contractDate}));
    QVERIFY(m_server->stop());
    QStringList asked;
    {
        VxMessageBoxAnswer no(QMessageBox::No);
        QTest::mouseClick(containerAction(QStringLiteral("Abbruch")), Qt::LeftButton);
        QTest::qWait(100);
        asked = no.texts();
    }
    QVERIFY2(!asked.isEmpty() && asked.first().startsWith(DbSaveQuestion),
             qPrintable(asked.join(QStringLiteral("\n---\n"))));
    QCOMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(form->ContractTable()->State(), CDataSetState::Browse);
    QCOMPARE(shownPlan(*form), plan);

    QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
        QTest::qWait(50);
        if (account.State() != CDataSetState::Edit) {
            // The first reading after the restart met the session the restart ended: refused
            // with its reason; the second one reads.
            QVERIFY2(ok.shown(), "Ändern refused without a reason");
            QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
            QTest::qWait(50);
        }
    }
    QCOMPARE(account.State(), CDataSetState::Edit);
    QVERIFY(typeSteps(*form, {QStringLiteral("memoBmrkg=Notiz")}));
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY2(!ok.shown(), qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(
        VxQueryValue(
            other, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 101").arg(c.table, c.account))
            .toInt(),
        1);
    QCOMPARE(VxQueryValue(other, QStringLiteral("SELECT VxPersKtoBmrkg FROM VxPersKto WHERE "
                                                "VxPersKtoId = 101"))
                 .toString(),
             QStringLiteral("Notiz"));
    QCOMPARE(shownPlan(*form), plan);
}

void TestAssetContractSaves::changeRefusedWhileTheContractCannotBeRead_data()
{
    addContractKindRows();
}

// "Ändern" of a stored contract while the server is away: refused with a reason, nothing put into
// edit; with the server back, the change is stored on the one contract of the account.
void TestAssetContractSaves::changeRefusedWhileTheContractCannotBeRead()
{
    QFETCH(QString, formClass);
    CFixedClock clock(QDate(2026, 12, 15));
    TFrmVxPersKtoAnlage *form = openStoredContract(formClass);
    QVERIFY(form);
    const StoredContractColumns c = storedContractColumns(formClass);
    VxPersAssetKto &account = *form->AccountTable();
    const QString plan = shownPlan(*form);
    QVERIFY(m_server->stop());
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(50);
        QVERIFY2(ok.count() == 1 && ok.text().contains(QStringLiteral("nicht geändert werden")),
                 qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(form->ContractTable()->State(), CDataSetState::Browse);
    QCOMPARE(shownPlan(*form), plan);

    QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    for (int attempt = 0; attempt < 2 && account.State() != CDataSetState::Edit; ++attempt) {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
        QTest::qWait(50);
    }
    QCOMPARE(account.State(), CDataSetState::Edit);
    QCOMPARE(form->ContractTable()->State(), CDataSetState::Edit);
    QVERIFY(typeSteps(*form, {QStringLiteral("memoBmrkg=Notiz")}));
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY2(!ok.shown(), qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(
        VxQueryValue(
            other, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 101").arg(c.table, c.account))
            .toInt(),
        1);
    QCOMPARE(shownPlan(*form), plan);
}

namespace {

enum class AfterStored { Saved, DiscardedNo };

} // namespace

Q_DECLARE_METATYPE(AfterStored)

void TestAssetContractSaves::transactionWrittenTwiceInTheLostSave_data()
{
    QTest::addColumn<bool>("corrected"); // the transaction posted, then its amount typed over
    QTest::addColumn<bool>("logged");    // the change log on
    QTest::addColumn<AfterStored>("then");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("added, then corrected; Speichern") << true << false << AfterStored::Saved;
    QTest::newRow("added, then corrected; Abbruch, Nein")
        << true << false << AfterStored::DiscardedNo;
    QTest::newRow("change log, added; Abbruch, Nein") << false << true << AfterStored::DiscardedNo;
    QTest::newRow("change log, added, then corrected; Speichern")
        << true << true << AfterStored::Saved;
}

// A new deposit with a transaction typed into "Umsätze" (posted and corrected, or only added),
// the COMMIT's answer lost while the server is away for a while, a note typed since. Back,
// "Speichern" writes the note, or "Abbruch" asks about it and "Nein" keeps the deposit as
// stored: one deposit, its transaction once with the amount last typed, the income-tax year
// of the transaction made once, and the change log with one row for each row written.
void TestAssetContractSaves::transactionWrittenTwiceInTheLostSave()
{
    QFETCH(bool, corrected);
    QFETCH(bool, logged);
    QFETCH(AfterStored, then);
    CFixedClock clock(QDate(2026, 12, 15));
    const NewContract deposit = newContracts().constLast();
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    if (logged)
        m_app->writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n");
    ResetChangeLogSettings();
    const auto logOff = qScopeGuard([] { ResetChangeLogSettings(); });
    QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                         "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
    TFrmVxPersKtoAnlage *form = openInContainer(deposit.formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(
        *form, {QStringLiteral("txtKtoNr=TG-NEU"), QStringLiteral("txtEroeffnung=01.01.2020")}));
    auto *grid = form->findChild<CDbGrid *>(QStringLiteral("grdUmsatz"));
    QVERIFY(grid);
    typeTransaction(*grid, QStringLiteral("01.01.2020"), QStringLiteral("500"));
    if (corrected)
        correctTransaction(*grid, QStringLiteral("500"), QStringLiteral("450"));
    if (QTest::currentTestFailed())
        return;
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto count = [&other](const QString &sql) { return VxQueryValue(other, sql).toInt(); };
    const QString taxYears = QStringLiteral(
        "SELECT COUNT(*) FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
        "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE p.VxPersEStVeranlPersId = 1 AND "
        "e.VxEStVeranlagungJahr = 2020");

    cutter.onlyAfter("INSERT INTO VxPersKto");
    cutter.dropAnswerTo("COMMIT");
    cutter.refuseSessionsAfterCut();
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(100);
        QVERIFY2(ok.count() == 1 && ok.text().contains(QStringLiteral("nicht feststellen")),
                 qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(cutter.cuts(), 1);
    cutter.disarm();
    QCOMPARE(account.State(), CDataSetState::Insert);
    auto *memo = form->findChild<QWidget *>(QStringLiteral("memoBmrkg"));
    QVERIFY(memo);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.data()));
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("Notiz"));
    cutter.refuseSessions(false);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageUmsatz")), 1);

    {
        VxMessageBoxAnswer answers({QMessageBox::No, QMessageBox::Ok});
        if (then == AfterStored::Saved)
            QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        else
            QTest::mouseClick(containerAction(QStringLiteral("Abbruch")), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(answers.texts(),
                 then == AfterStored::Saved ? QStringList() : QStringList{DbSaveQuestion});
    }
    QTRY_COMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersKto")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlage")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageUmsatz")), 1);
    QCOMPARE(VxQueryValue(other, "SELECT VxPersBankAnlUmsatzBetrag FROM VxPersBankanlageUmsatz")
                 .toString()
                 .toDouble(),
             corrected ? 450.0 : 500.0);
    QCOMPARE(grid->DataSet()->RecordCount(), 1);
    QCOMPARE(count(taxYears), 1);
    if (logged) {
        // Each row written once, logged once: no table and key twice with the same change.
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM BsChangeLog")) > 0);
        QCOMPARE(count(QStringLiteral(
                     "SELECT COUNT(*) FROM (SELECT BsChangeLogTable FROM BsChangeLog GROUP BY "
                     "BsChangeLogTable, BsChangeLogTableId, BsChangeLogState HAVING COUNT(*) > 1) "
                     "twice")),
                 0);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM BsChangeLog WHERE BsChangeLogTable = "
                                     "'VxPersBankanlageUmsatz'")) > 0);
    }
}

// A stored deposit with one transaction; "Ändern", a second transaction typed into "Umsätze",
// "Speichern" with the COMMIT's answer lost while the server goes away; back, the first amount
// typed over. "Abbruch" finds the save stored, and right after that the server is gone again:
// after "Nein" (the new amount goes) the stored transactions cannot be read. The window says so,
// does not show the rows of the edit as the deposit's, and reads them before its next command: once
// the server is back, "Ändern" shows the two stored transactions, and the amount typed again is
// stored with no second transaction.
void TestAssetContractSaves::storedUnitNotReadAgainAfterNo()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    CFixedClock clock(QDate(2026, 12, 15));
    TFrmVxPersKtoAnlage *form = saveTransactionUnanswered();
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    auto *grid = form->findChild<CDbGrid *>(QStringLiteral("grdUmsatz"));
    const auto count = [this](const QString &sql) { return VxQueryValue(m_other, sql).toInt(); };
    const QString transactions = QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageUmsatz");
    QCOMPARE(count(transactions), 2);
    // Back; typed since: the amount of the first transaction (the grid reads as it edits).
    m_cutter->refuseSessions(false);
    m_cutter->disarm();
    correctTransaction(*grid, QStringLiteral("100"), QStringLiteral("150"));
    if (QTest::currentTestFailed())
        return;

    // The fence settles the save at the discard; the server is gone at the statement after it.
    m_cutter->onlyAfter("BsRunMarkFence");
    m_cutter->cutAfter("COMMIT");
    m_cutter->refuseSessionsAfterCut();
    QStringList told;
    {
        VxMessageBoxAnswer answers({QMessageBox::No, QMessageBox::Ok});
        QTest::mouseClick(containerAction(QStringLiteral("Abbruch")), Qt::LeftButton);
        QTRY_COMPARE(answers.count(), 2);
        told = answers.texts();
    }
    QCOMPARE(m_cutter->cuts(), 1);
    QCOMPARE(told.first(), DbSaveQuestion);
    QVERIFY2(told.last().contains(QStringLiteral("nicht neu gelesen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(account.State(), CDataSetState::Browse);
    // Not the transactions of the edit, as if the third were stored.
    QCOMPARE(grid->DataSet()->RecordCount(), 0);
    QCOMPARE(grid->model()->rowCount(), 0);

    m_cutter->refuseSessions(false);
    m_cutter->disarm();
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
        QTRY_COMPARE(account.State(), CDataSetState::Edit);
        QVERIFY2(!ok.shown(), qPrintable(ok.text()));
    }
    QCOMPARE(VxSortedColumnTexts(grid, 2), (QStringList{"100,00", "500,00"}));
    // The first amount typed again: the second transaction is there, not typed twice.
    correctTransaction(*grid, QStringLiteral("100"), QStringLiteral("150"));
    if (QTest::currentTestFailed())
        return;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_COMPARE(account.State(), CDataSetState::Browse);
        QVERIFY2(!ok.shown(), qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(count(transactions), 2);
    for (const char *amount : {"150", "500"})
        QCOMPARE(count(transactions + QStringLiteral(" WHERE VxPersBankAnlUmsatzBetrag = ") +
                       QLatin1String(amount)),
                 1);
    QCOMPARE(VxSortedColumnTexts(grid, 2), (QStringList{"150,00", "500,00"}));
}

void TestAssetContractSaves::storedTransactionChangedByAnotherAdviserSince_data()
{
    QTest::addColumn<QString>("change");    // the other adviser's statement
    QTest::addColumn<QStringList>("shown"); // the amounts the grid shows at the end
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    const QString row = QStringLiteral(" WHERE VxPersBankAnlUmsatzBetrag = 500");
    QTest::newRow("transaction changed")
        << QStringLiteral("UPDATE VxPersBankanlageUmsatz SET VxPersBankAnlUmsatzBetrag = 600") + row
        << QStringList{QStringLiteral("100,00"), QStringLiteral("600,00")};
    QTest::newRow("transaction deleted")
        << QStringLiteral("DELETE FROM VxPersBankanlageUmsatz") + row
        << QStringList{QStringLiteral("100,00")};
}

// A transaction added to a deposit, "Speichern" with the COMMIT's answer lost while the server
// is away; another adviser, who reaches the server, changes or deletes that transaction. Back,
// "Speichern" with nothing typed since: the save was stored, and its transaction is not as it
// was sent any more. The user is told so (not silence, not a plain conflict), the other
// adviser's change stays, and "Abbruch" shows the transactions as the database holds them.
void TestAssetContractSaves::storedTransactionChangedByAnotherAdviserSince()
{
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    CFixedClock clock(QDate(2026, 12, 15));
    TFrmVxPersKtoAnlage *form = saveTransactionUnanswered();
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    auto *grid = form->findChild<CDbGrid *>(QStringLiteral("grdUmsatz"));
    QVERIFY(VxExecAll(m_other, {change}));
    m_cutter->refuseSessions(false);
    m_cutter->disarm();
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        told = ok.texts();
    }
    QVERIFY2(told.size() == 1 &&
                 told.first().startsWith(QStringLiteral("Das vorige Speichern ist gespeichert")) &&
                 told.first().contains(QStringLiteral("anderen Benutzer")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(account.State(), CDataSetState::Edit);
    QCOMPARE(VxQueryValue(m_other, QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageUmsatz"))
                 .toInt(),
             shown.size());

    {
        VxMessageBoxAnswer no({QMessageBox::No, QMessageBox::Ok});
        QTest::mouseClick(containerAction(QStringLiteral("Abbruch")), Qt::LeftButton);
        QTRY_COMPARE(account.State(), CDataSetState::Browse);
    }
    QCOMPARE(VxSortedColumnTexts(grid, 2), shown);
}

void TestAssetContractSaves::lostSaveSettledAfterItsRunWasAway_data()
{
    QTest::addColumn<int>("daysAway");
    QTest::addColumn<bool>("markKept");
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    QTest::newRow("four days") << 4 << true;
    QTest::newRow("longer than the keep time") << CDbRunMark::KeptDays + 1 << false;
}

// A transaction added to a deposit, "Speichern" with the COMMIT's answer lost while the server
// is away for this program, which gives no sign of life for days; another adviser logs in, which
// removes the marks of runs not seen for the keep time. Back, "Speichern": a run away for four
// days keeps its mark, and the save is found stored. A run away for longer lost it: whether the
// save is stored can never be read. That is told in the words of a database that can be reached,
// and nothing is sent again on a guess, however often "Speichern" is clicked (no duplicate key,
// no other user); "Abbruch" with its note on that save shows what the database holds.
void TestAssetContractSaves::lostSaveSettledAfterItsRunWasAway()
{
    QFETCH(int, daysAway);
    QFETCH(bool, markKept);
    CFixedClock clock(QDate(2026, 12, 15));
    const QByteArray server = VxTestDb::mariaDbSocket().toLocal8Bit();
    TFrmVxPersKtoAnlage *form = saveTransactionUnanswered();
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    auto *grid = form->findChild<CDbGrid *>(QStringLiteral("grdUmsatz"));
    const QString run = CDbRunMark::Of(m_app->connection())->Run();
    QVERIFY(VxExecAll(m_other, {QStringLiteral("UPDATE BsRunMark SET BsRunMarkTime = NOW() - "
                                               "INTERVAL %1 DAY WHERE BsRunMarkRun = '%2'")
                                    .arg(daysAway)
                                    .arg(run)}));
    {
        VxScopedEnv direct;
        direct.set("VX_TEST_MYSQL_SOCKET", server);
        VxTestConnection otherLogin(m_app->testDb());
        CDbRunMark::Begin(otherLogin.connection(), otherLogin.driver());
    }
    const auto count = [this](const QString &sql) { return VxQueryValue(m_other, sql).toInt(); };
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM BsRunMark WHERE BsRunMarkRun = '%1'").arg(run)),
        markKept ? 1 : 0);
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageUmsatz WHERE "
                                          "VxPersBankAnlUmsatzBetrag = 500");
    m_cutter->refuseSessions(false);
    m_cutter->disarm();

    for (int attempt = 1; attempt <= (markKept ? 1 : 2); ++attempt) {
        QStringList told;
        {
            VxMessageBoxAnswer ok(QMessageBox::Ok);
            QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
            QTRY_VERIFY(ok.shown());
            told = ok.texts();
        }
        QCOMPARE(count(stored), 1);
        QVERIFY2(told.size() == 1, qPrintable(told.join(QStringLiteral("\n---\n"))));
        const QString &text = told.first();
        if (markKept) {
            QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert")),
                     qPrintable(text));
            QCOMPARE(account.State(), CDataSetState::Browse);
            return;
        }
        QVERIFY2(text.contains(QStringLiteral("Die Datenbank ist erreichbar")) &&
                     text.contains(QStringLiteral("nicht mehr feststellen")) &&
                     text.contains(QStringLiteral("prüfen")) &&
                     !text.contains(QStringLiteral("Duplicate")) &&
                     !text.contains(QStringLiteral("anderen Benutzer")) &&
                     !text.contains(QStringLiteral("nichts gespeichert")),
                 qPrintable(text));
        QCOMPARE(account.State(), CDataSetState::Edit);
    }

    QStringList told;
    {
        VxMessageBoxAnswer no({QMessageBox::No, QMessageBox::Ok});
        QTest::mouseClick(containerAction(QStringLiteral("Abbruch")), Qt::LeftButton);
        QTRY_COMPARE(account.State(), CDataSetState::Browse);
        told = no.texts();
    }
    QCOMPARE(told, QStringList{DbSaveQuestion + u'\n' + DbMayBeStoredMarkGoneNote});
    QCOMPARE(VxSortedColumnTexts(grid, 2), (QStringList{"100,00", "500,00"}));
    QCOMPARE(count(stored), 1);
}

// Two deposit windows. In the first, a transaction added and "Speichern" with the COMMIT cut on
// its way, the server's side of the session left open with the unit's transaction (a network
// that failed without the server learning it), and the program not let end that session (its
// KILL refused, as behind a proxy): whether the save is stored cannot be told until the server
// ends that session, and the window says so in its own words, never as another user's doing.
// The second window's save does not wait for that outcome: stored at once, with no message and
// no attempt to settle the first. Once the server has ended the old session, the first window's
// next "Speichern" finds it not stored and stores the transaction once.
void TestAssetContractSaves::otherWindowSavesWhileAnOutcomeStaysOpen()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    CFixedClock clock(QDate(2026, 12, 15));
    startThroughCutter();
    VxSessionCutter &cutter = *m_cutter;
    QVERIFY(m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) &&
            m_app->addDeposit(102, 2, 2, QStringLiteral("2030-06-30")));
    TFrmVxPersKtoAnlage *first = openInContainer(TFrmVxPersBankanlage::FormClass, 1);
    TFrmVxPersKtoAnlage *second =
        openKindInContainer(m_secondForm, TFrmVxPersBankanlage::FormClass, 2);
    QVERIFY(first && second);
    const auto edit = [](TFrmBase *window, TFrmVxPersKtoAnlage *form) {
        QTest::mouseClick(containerButton(window, QStringLiteral("Ändern")), Qt::LeftButton);
        return form->AccountTable()->State() == CDataSetState::Edit
                   ? form->findChild<CDbGrid *>(QStringLiteral("grdUmsatz"))
                   : nullptr;
    };
    CDbGrid *firstGrid = edit(m_form, first);
    CDbGrid *secondGrid = edit(m_secondForm, second);
    QVERIFY(firstGrid && secondGrid);
    typeTransaction(*firstGrid, QStringLiteral("01.01.2020"), QStringLiteral("500"));
    typeTransaction(*secondGrid, QStringLiteral("01.02.2020"), QStringLiteral("700"));
    if (QTest::currentTestFailed())
        return;
    // "Speichern" in the window: what it told, once it told something or its record is saved.
    const auto save = [](TFrmBase *window, TFrmVxPersKtoAnlage *form) {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerButton(window, QStringLiteral("Speichern")), Qt::LeftButton);
        QTest::qWaitFor(
            [&] { return ok.shown() || form->AccountTable()->State() == CDataSetState::Browse; });
        return ok.texts();
    };
    const auto stillOpen = [](const QStringList &told) {
        return told.size() == 1 && told.first().contains(QStringLiteral("noch offen")) &&
               told.first().contains(QStringLiteral("Die Datenbank ist erreichbar")) &&
               !told.first().contains(QStringLiteral("anderen Benutzer")) &&
               !told.first().contains(QStringLiteral("nichts gespeichert"));
    };
    const auto transactions = [this](int deposit) {
        return VxQueryValue(m_other, QStringLiteral("SELECT COUNT(*) FROM VxPersBankanlageUmsatz "
                                                    "WHERE VxPersBankAnlUmsatzAnlId = %1")
                                         .arg(deposit))
            .toInt();
    };

    const qint64 session = m_app->sessionId();
    // Ended at the latest when the test ends: its open transaction would hold the database.
    const auto endOldSession = qScopeGuard([this, session] {
        QSqlQuery(m_other).exec(QStringLiteral("KILL CONNECTION %1").arg(session));
    });
    cutter.leaveHalfOpen(true);
    cutter.answerWithError("KILL CONNECTION", {1095, "HY000", "You are not owner of thread"}, 1000,
                           0);
    cutter.onlyAfter("INSERT INTO VxPersBankanlageUmsatz");
    cutter.cutAt("COMMIT");
    QStringList told = save(m_form, first);
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY2(stillOpen(told), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(first->AccountTable()->State(), CDataSetState::Edit);

    const int killsTried = cutter.errorsAnswered();
    told = save(m_secondForm, second);
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(second->AccountTable()->State(), CDataSetState::Browse);
    QCOMPARE(transactions(2), 1);
    QCOMPARE(cutter.errorsAnswered(), killsTried);

    told = save(m_form, first);
    QVERIFY2(stillOpen(told), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(first->AccountTable()->State(), CDataSetState::Edit);
    QCOMPARE(transactions(1), 0);

    // The server ends the old session (its idle timeout, or an administrator).
    QVERIFY(VxExecAll(m_other, {QStringLiteral("KILL CONNECTION %1").arg(session)}));
    QTRY_COMPARE(VxQueryValue(m_other, QStringLiteral("SELECT COUNT(*) FROM "
                                                      "information_schema.PROCESSLIST WHERE "
                                                      "ID = %1")
                                           .arg(session))
                     .toInt(),
                 0);
    told = save(m_form, first);
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(first->AccountTable()->State(), CDataSetState::Browse);
    QCOMPARE(transactions(1), 1);
    QCOMPARE(transactions(2), 1);
}

// A deposit saved once (which writes its expiry follow-up), then "Ändern" and "Speichern" with
// nothing changed: nothing is written, so nothing is sent, not even a transaction that only
// sets the run's mark, and a COMMIT whose answer would be lost cannot leave the user told that
// the outcome of "the changes" is unknown.
void TestAssetContractSaves::savedWithNothingChangedSendsNothing()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    CFixedClock clock(QDate(2026, 12, 15));
    startThroughCutter();
    QVERIFY(m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")));
    TFrmVxPersKtoAnlage *form = openInContainer(TFrmVxPersBankanlage::FormClass, 1);
    QVERIFY(form);
    for (const QString &action :
         {QStringLiteral("Ändern"), QStringLiteral("Speichern"), QStringLiteral("Ändern")})
        QTest::mouseClick(containerAction(action), Qt::LeftButton);
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Edit);
    QCOMPARE(VxQueryValue(m_other, QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL")).toInt(),
             1);
    const auto mark = [this] {
        return VxQueryValue(m_other, QStringLiteral("SELECT BsRunMarkNumber FROM BsRunMark WHERE "
                                                    "BsRunMarkRun = '%1'")
                                         .arg(CDbRunMark::Of(m_app->connection())->Run()))
            .toLongLong();
    };
    const qint64 before = mark();
    m_cutter->dropAnswerTo("COMMIT");
    m_cutter->refuseSessionsAfterCut();
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_COMPARE(form->AccountTable()->State(), CDataSetState::Browse);
        QVERIFY2(!ok.shown(), qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(m_cutter->cuts(), 0);
    QCOMPARE(mark(), before);
}

VX_APPLICATION_TEST_MAIN(TestAssetContractSaves)
#include "tst_assetcontractsaves.moc"
