// The transactions of a deposit in the financial-assets container ("Finanzanlagen") around a
// save whose COMMIT's answer was lost: written once with the amount last typed, read again after
// "Nein", and another adviser's change since told and kept.
#include "CSqlConnection.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "ContractSavesFixture.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "table/CDbTableInstanceMgr.h"

#include <QScopeGuard>
#include <QTest>

class TestAssetContractTransactions : public QObject, private ContractSavesFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeContract(); }

    void transactionWrittenTwiceInTheLostSave_data();
    void transactionWrittenTwiceInTheLostSave();
    void storedUnitNotReadAgainAfterNo();
    void storedTransactionChangedByAnotherAdviserSince_data();
    void storedTransactionChangedByAnotherAdviserSince();
};

namespace {

enum class AfterStored { Saved, DiscardedNo };

} // namespace

Q_DECLARE_METATYPE(AfterStored)

void TestAssetContractTransactions::transactionWrittenTwiceInTheLostSave_data()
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
void TestAssetContractTransactions::transactionWrittenTwiceInTheLostSave()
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

    QVERIFY(saveWithTheAnswerLost(cutter, "INSERT INTO VxPersKto"));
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
void TestAssetContractTransactions::storedUnitNotReadAgainAfterNo()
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

void TestAssetContractTransactions::storedTransactionChangedByAnotherAdviserSince_data()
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
void TestAssetContractTransactions::storedTransactionChangedByAnotherAdviserSince()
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

VX_APPLICATION_TEST_MAIN(TestAssetContractTransactions)
#include "tst_assetcontracttransactions.moc"
