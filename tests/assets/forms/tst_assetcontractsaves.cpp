// Contracts saved in the financial-assets container ("Finanzanlagen") whose session is lost
// around the unit's COMMIT (its answer lost, a statement after it, the form's re-read), or whose
// COMMIT is unanswered while the server is out of reach, for days or beside a second window:
// one contract, a true message, the form on the stored record, and no second contract from
// saving again; a save with nothing changed sends nothing.
#include "CSqlConnection.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "ContractSavesFixture.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestConnection.h"
#include "table/CDbRunMark.h"
#include "table/CDbTableInstanceMgr.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

class TestAssetContractSaves : public QObject, private ContractSavesFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeContract(); }

    void contractSettledWhenItsSessionIsLostAroundItsCommit_data();
    void contractSettledWhenItsSessionIsLostAroundItsCommit();
    void contractWhoseCommitIsUnansweredStoredOnceWhenSavedAgain();
    void lostSaveSettledAfterItsRunWasAway_data();
    void lostSaveSettledAfterItsRunWasAway();
    void otherWindowSavesWhileAnOutcomeStaysOpen();
    void savedWithNothingChangedSendsNothing();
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
        if (!QTest::qWaitFor([&] {
                return ok.shown() || form->AccountTable()->State() == CDataSetState::Browse;
            }))
            return QStringList{QStringLiteral("(nothing told, the record still in edit)")};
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
