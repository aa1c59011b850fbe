// Contracts saved in the financial-assets container ("Finanzanlagen") while the server is away
// or after it restarted: a new contract found stored at the discard, an INSERT cut, a save after
// a restart during the edit or a kill, a new contract discarded and a change refused during an
// outage. One contract, a true message, the input kept where nothing is stored.
#include "CSqlConnection.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "ContractSavesFixture.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxOwnMariaDbServer.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "table/CDbTableInstanceMgr.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

class TestAssetContractOutages : public QObject, private ContractSavesFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeContract(); }

    void contractFoundStoredAtTheDiscardEndsThroughTheCommit_data();
    void contractFoundStoredAtTheDiscardEndsThroughTheCommit();
    void contractSavedAfterTheServerRestartedDuringItsEdit_data();
    void contractSavedAfterTheServerRestartedDuringItsEdit();
    void contractEditRefusedAfterAKillKeepsTheInput();
    void newContractWhoseInsertIsCutKeepsTheInput_data();
    void newContractWhoseInsertIsCutKeepsTheInput();
    void newContractDiscardedDuringAnOutageLeavesOneContract_data();
    void newContractDiscardedDuringAnOutageLeavesOneContract();
    void changeRefusedWhileTheContractCannotBeRead_data();
    void changeRefusedWhileTheContractCannotBeRead();
};

void TestAssetContractOutages::contractFoundStoredAtTheDiscardEndsThroughTheCommit_data()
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
void TestAssetContractOutages::contractFoundStoredAtTheDiscardEndsThroughTheCommit()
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
        // In the user's order: without its kind the click for the amount met the kind's cell
        // (the date's column widens once typed), and the row went without an amount.
        VxChooseInCell(grid, 1, QStringLiteral("Einzahlung / Kauf"));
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

    QVERIFY(saveWithTheAnswerLost(cutter, "INSERT INTO VxPersKto"));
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

void TestAssetContractOutages::newContractWhoseInsertIsCutKeepsTheInput_data()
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
void TestAssetContractOutages::newContractWhoseInsertIsCutKeepsTheInput()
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

void TestAssetContractOutages::contractSavedAfterTheServerRestartedDuringItsEdit_data()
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
void TestAssetContractOutages::contractSavedAfterTheServerRestartedDuringItsEdit()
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

// A deposit changed in the container while another adviser's administrator ends the program's
// session (KILL) and the server cannot be reached: "Speichern" is refused with one message that
// says that nothing is stored and the input is kept, never the bare text of the lost session;
// the form stays in edit with the input, and the database holds the deposit as it was.
void TestAssetContractOutages::contractEditRefusedAfterAKillKeepsTheInput()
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

void TestAssetContractOutages::newContractDiscardedDuringAnOutageLeavesOneContract_data()
{
    addContractKindRows();
}

// A new contract typed beside a stored one, the server stopped, "Abbruch": the question of every
// discard is asked ("Nein" discards), and the stored contract is shown again as it was. With the
// server back, "Ändern" of that contract and "Speichern" store the change on it, and no second
// contract row for its account.
void TestAssetContractOutages::newContractDiscardedDuringAnOutageLeavesOneContract()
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

void TestAssetContractOutages::changeRefusedWhileTheContractCannotBeRead_data()
{
    addContractKindRows();
}

// "Ändern" of a stored contract while the server is away: refused with a reason, nothing put into
// edit; with the server back, the change is stored on the one contract of the account.
void TestAssetContractOutages::changeRefusedWhileTheContractCannotBeRead()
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

VX_APPLICATION_TEST_MAIN(TestAssetContractOutages)
#include "tst_assetcontractoutages.moc"
