// What "Ändern" and "Löschen" of the "Bankanlagen" window act on once the read again before them
// (after a discard that could not read the data again) no longer finds the deposit the window
// showed: nothing else, in an office of two advisers on MariaDB.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "DepositOutageFixture.h"
#include "KindFormsTestKit.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "table/CDbTable.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTest>

class TestDepositCommandsAfterReread : public DepositOutageFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!startRelay())
            QSKIP("needs MariaDB");
    }
    void cleanup() { endWindows(); }

    void commandAfterTheReadLostItsRecord_data();
    void commandAfterTheReadLostItsRecord();

private:
    // Deposits 1 to 6 on the accounts 101 to 106 ("DE0001" to "DE0005" and "AT0006") of both
    // persons, and the main window with "Bankanlagen" opened from its menu, nothing listed yet;
    // nullptr when that failed.
    TFrmVxPersBankanlage *openDepositsFromMenu();
};

TFrmVxPersBankanlage *TestDepositCommandsAfterReread::openDepositsFromMenu()
{
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    for (int i = 1; i <= 6; ++i) {
        const QString number =
            i < 6 ? QStringLiteral("DE%1").arg(i, 4, 10, QChar(u'0')) : QStringLiteral("AT0006");
        if (!m_app->addDeposit(100 + i, i, 1 + i % 2, QStringLiteral("2030-06-30")) ||
            !m_app->exec({QStringLiteral("UPDATE VxPersKto SET VxPersKtoNr = '%1' WHERE "
                                         "VxPersKtoId = %2")
                              .arg(number)
                              .arg(100 + i)}))
            return nullptr;
    }
    m_main = VxMainWindow::createActive();
    if (!m_main)
        return nullptr;
    return qobject_cast<TFrmVxPersBankanlage *>(
        VxMainWindow::openFromMenu(m_main, "mnuPersBankanlage"));
}

void TestDepositCommandsAfterReread::commandAfterTheReadLostItsRecord_data()
{
    QTest::addColumn<bool>("deletion");     // "Löschen", else "Ändern"
    QTest::addColumn<QString>("searched");  // "Kontonr." in the search
    QTest::addColumn<QString>("renamed");   // DE0004 renamed "by the save", "by another", "none"
    QTest::addColumn<QStringList>("found"); // what the search finds afterwards
    const QString all = QStringLiteral("DE000*"), one = QStringLiteral("DE0004");
    const QString bySave = QStringLiteral("by the save"), byOther = QStringLiteral("by another");
    const QStringList others{"DE0001", "DE0002", "DE0003", "DE0005"};
    QTest::newRow("Löschen, renamed by the save") << true << all << bySave << others;
    QTest::newRow("Ändern, renamed by another adviser") << false << all << byOther << others;
    QTest::newRow("Ändern, renamed by the save, the search then empty")
        << false << one << bySave << QStringList();
    QTest::newRow("Löschen, renamed by another adviser, the search then empty")
        << true << one << byOther << QStringList();
    QTest::newRow("Löschen, still found") << true << all << QStringLiteral("none") << others;
}

// "Bankanlagen", "Filter", "Kontonr." searched, "Ausführen"; DE0004, "Ändern", its number (or
// its maturity) typed, "Speichern" with the COMMIT's answer lost and the server away; the other
// adviser may rename DE0004 meanwhile. "Abbruch", "Nein": the window could not read the data
// again. The server back, "Löschen" ("Ja") or "Ändern" reads them first: a DE0004 the search no
// longer finds is not swapped for the row the cursor lands on (nor, with no row left, does the
// program end): the window says so and shows what the search finds, and nothing is written. A
// DE0004 still found is the one deleted.
void TestDepositCommandsAfterReread::commandAfterTheReadLostItsRecord()
{
    QFETCH(bool, deletion);
    QFETCH(QString, searched);
    QFETCH(QString, renamed);
    QFETCH(QStringList, found);
    TFrmVxPersBankanlage *form = openDepositsFromMenu();
    QVERIFY(form);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other] {
        return VxQueryValue(other,
                            "SELECT GROUP_CONCAT(CONCAT(k.VxPersKtoId, ' ', k.VxPersKtoNr, ' ', "
                            "a.VxPersBankAnlFaellig) ORDER BY k.VxPersKtoId SEPARATOR '; ') FROM "
                            "VxPersKto k JOIN VxPersBankanlage a ON a.VxPersBankAnlKtoId = "
                            "k.VxPersKtoId")
            .toString();
    };

    QTest::mouseClick(m_main->tbtnFilter, Qt::LeftButton);
    QTRY_VERIFY(account.QueryMode());
    form->txtKtoNr->setFocus();
    QTest::keyClicks(form->txtKtoNr, searched);
    QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
    QTRY_VERIFY(!account.QueryMode());
    QCOMPARE(account.RecordCount(), searched.endsWith(u'*') ? 5 : 1);
    for (int i = 0; i < 5 && form->txtKtoNr->text() != QStringLiteral("DE0004"); ++i)
        QTest::mouseClick(m_main->tbtnNext, Qt::LeftButton);
    QCOMPARE(form->txtKtoNr->text(), QStringLiteral("DE0004"));

    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Edit);
    const bool bySave = renamed == QStringLiteral("by the save");
    if (bySave) {
        VxRetype(form->txtKtoNr, QStringLiteral("XX0004"));
        m_cutter->onlyAfter("UPDATE VxPersKto");
    } else {
        VxRetype(form->txtFaellig, QStringLiteral("31.12.2035"));
        m_cutter->onlyAfter("UPDATE VxPersBankanlage");
    }
    m_cutter->dropAnswerTo("COMMIT");
    m_cutter->refuseSessionsAfterCut();
    QStringList told = VxClicking(m_main->tbtnPost, {QMessageBox::Ok});
    QCOMPARE(m_cutter->cuts(), 1);
    m_cutter->disarm();
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    if (renamed == QStringLiteral("by another"))
        QVERIFY(VxExecAll(other, {"UPDATE VxPersKto SET VxPersKtoNr = 'YY0004' WHERE "
                                  "VxPersKtoId = 104"}));
    VxDiscardedUnread(m_main->tbtnCancel);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form->txtKtoNr->text(), QStringLiteral("DE0004"));
    m_cutter->refuseSessions(false);

    const QString before = stored();
    const bool lost = renamed != QStringLiteral("none");
    if (deletion)
        told = VxClicking(m_main->tbtnDelete, lost ? QList{QMessageBox::Yes, QMessageBox::Ok}
                                                   : QList{QMessageBox::Yes});
    else
        told = VxClicking(m_main->tbtnEdit, {QMessageBox::Ok});
    QCOMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(account.RecordCount(), found.size());
    // A search that found one row at first shows no overview.
    if (CDbGrid *overview = form->OverviewGrid()) {
        QStringList listed = columnTexts(overview, QStringLiteral("VxPersKtoNr"));
        listed.sort();
        QCOMPARE(listed, found);
    }
    const QString shown = form->txtKtoNr->text();
    QVERIFY2(found.isEmpty() ? shown.isEmpty() : found.contains(shown), qPrintable(shown));
    if (!lost) {
        QVERIFY2(told == QStringList{CDbToolButton::DeleteQuestion},
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        QString expected = before;
        expected.remove(QRegularExpression(QStringLiteral("104 DE0004 [^;]*; ")));
        QCOMPARE(stored(), expected);
        return;
    }
    QCOMPARE(told.last(), CDbTable::RecordLeftSearchMessage(deletion));
    QCOMPARE(told.size(), deletion ? 2 : 1);
    QCOMPARE(stored(), before);
    if (found.isEmpty())
        return;
    // The record shown is the one the next command acts on, without a word.
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Edit);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
    QCOMPARE(form->txtKtoNr->text(), shown);
    QTest::mouseClick(m_main->tbtnCancel, Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Browse);
}

VX_APPLICATION_TEST_MAIN(TestDepositCommandsAfterReread)
#include "tst_depositcommandsafterreread.moc"
