// What "Ändern" and "Löschen" of the "Bankanlagen" window act on once the read again before them
// (after a discard that could not read the data again) no longer finds the deposit the window
// showed: nothing else, in an office of two advisers on MariaDB. A move there reads first and
// never shows the rows of before.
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
#include <QTabBar>
#include <QTabWidget>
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
    void moveAfterAFailedRead_data();
    void moveAfterAFailedRead();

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

void TestDepositCommandsAfterReread::moveAfterAFailedRead_data()
{
    QTest::addColumn<QString>("searched");  // "Kontonr." in the search
    QTest::addColumn<QString>("move");      // "Vor, Zurück", "click", "keys"
    QTest::addColumn<bool>("away");         // the server still away at the first move
    QTest::addColumn<QStringList>("found"); // what the search finds afterwards
    QTest::addColumn<QString>("told");      // the message of the move, if any
    QTest::addColumn<QString>("shown");     // the deposit shown in the end; empty: any found
    const QStringList all{"AT0006", "DE0001", "DE0002", "DE0004", "DE0005", "XX0003"};
    const QString any = QStringLiteral("*"), renamed = QStringLiteral("XX0003");
    QTest::newRow("Vor, Zurück") << any << QStringLiteral("Vor, Zurück") << false << all
                                 << QString() << renamed;
    QTest::newRow("DE0001 clicked in the overview")
        << any << QStringLiteral("click") << false << all << QString() << QStringLiteral("DE0001");
    QTest::newRow("arrow keys in the overview")
        << any << QStringLiteral("keys") << false << all << QString() << QString();
    QTest::newRow("Vor while the server is away, then back")
        << any << QStringLiteral("Vor, Zurück") << true << all << QString() << renamed;
    QTest::newRow("Vor, the search no longer finding the deposit")
        << QStringLiteral("DE000*") << QStringLiteral("Vor") << false
        << QStringList{"DE0001", "DE0002", "DE0004", "DE0005"}
        << CDbTable::RecordLeftSearchMessage(CDbTable::RecordCommand::Other) << QString();
}

// "Bankanlagen", "Filter", "Kontonr." searched, "Ausführen"; DE0003, "Ändern", "Kontonr."
// XX0003, "Speichern" with the COMMIT's answer lost and the server away; "Abbruch", "Nein": the
// window could not read the data again and still shows DE0003. A move while the server is
// still away is refused and stays on DE0003. The server back, the move (tool bar, a click into
// the overview, the arrow keys there) reads first: the window lists and shows what is stored,
// XX0003 with its maturity, never DE0003 again, and a row clicked is that row as read again; a
// search that no longer finds the deposit says so and shows what it finds.
void TestDepositCommandsAfterReread::moveAfterAFailedRead()
{
    QFETCH(QString, searched);
    QFETCH(QString, move);
    QFETCH(bool, away);
    QFETCH(QStringList, found);
    QFETCH(QString, told);
    QFETCH(QString, shown);
    TFrmVxPersBankanlage *form = openDepositsFromMenu();
    QVERIFY(form);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QTest::mouseClick(m_main->tbtnFilter, Qt::LeftButton);
    QTRY_VERIFY(account.QueryMode());
    form->txtKtoNr->setFocus();
    QTest::keyClicks(form->txtKtoNr, searched);
    QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
    QTRY_VERIFY(!account.QueryMode());
    for (int i = 0; i < 6 && form->txtKtoNr->text() != QStringLiteral("DE0003"); ++i)
        QTest::mouseClick(m_main->tbtnNext, Qt::LeftButton);
    QCOMPARE(form->txtKtoNr->text(), QStringLiteral("DE0003"));
    const QString maturity = form->txtFaellig->text();
    QVERIFY(!maturity.isEmpty());

    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Edit);
    VxRetype(form->txtKtoNr, QStringLiteral("XX0003"));
    m_cutter->onlyAfter("UPDATE VxPersKto");
    m_cutter->dropAnswerTo("COMMIT");
    m_cutter->refuseSessionsAfterCut();
    QStringList messages = VxClicking(m_main->tbtnPost, {QMessageBox::Ok});
    QCOMPARE(m_cutter->cuts(), 1);
    m_cutter->disarm();
    QVERIFY2(messages.size() == 1 && messages.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(messages.join(QStringLiteral("\n---\n"))));
    VxDiscardedUnread(m_main->tbtnCancel);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form->txtKtoNr->text(), QStringLiteral("DE0003"));

    if (away) {
        messages = VxClicking(m_main->tbtnNext, {QMessageBox::Ok});
        QVERIFY2(messages.size() == 1 && messages.first().startsWith(QStringLiteral(
                                             "Die gespeicherten Daten können jetzt nicht gelesen "
                                             "werden; bitte wiederholen Sie die Aktion, sobald die "
                                             "Datenbank wieder erreichbar ist.\n")),
                 qPrintable(messages.join(QStringLiteral("\n---\n"))));
        QCOMPARE(form->txtKtoNr->text(), QStringLiteral("DE0003"));
    }
    m_cutter->refuseSessions(false);

    VxMessageBoxAnswer boxes(QMessageBox::Ok);
    CDbGrid *overview = form->OverviewGrid();
    QVERIFY(overview);
    const int row =
        int(columnTexts(overview, QStringLiteral("VxPersKtoNr")).indexOf(QStringLiteral("DE0001")));
    QVERIFY(row >= 0);
    if (move == QStringLiteral("click") || move == QStringLiteral("keys")) {
        // "Übersicht" clicked, as the user does.
        auto *pages = form->findChild<QTabWidget *>(QStringLiteral("pgcOverview"));
        QVERIFY(pages);
        QTabBar *tabs = pages->tabBar();
        int page = 0;
        while (page < tabs->count() && tabs->tabText(page) != TFrmBase::OverviewPageCaption)
            ++page;
        QVERIFY(page < tabs->count());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        QTRY_COMPARE(pages->currentIndex(), page);
    }
    if (move == QStringLiteral("click")) {
        VxClickGridCell(overview, row, 0);
    } else if (move == QStringLiteral("keys")) {
        // The main window active again after the message boxes (the offscreen platform leaves
        // it not), the overview taking the keys.
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main));
        overview->setFocus();
        QTRY_VERIFY(overview->hasFocus());
        QTest::keyClick(overview, Qt::Key_Down);
        QTest::keyClick(overview, Qt::Key_Up);
    } else {
        QTest::mouseClick(m_main->tbtnNext, Qt::LeftButton);
        if (move.endsWith(QStringLiteral("Zurück")))
            QTest::mouseClick(m_main->tbtnPrior, Qt::LeftButton);
    }
    QCOMPARE(boxes.texts(), told.isEmpty() ? QStringList() : QStringList{told});
    QCOMPARE(account.State(), CDataSetState::Browse);
    QStringList listed = columnTexts(overview, QStringLiteral("VxPersKtoNr"));
    listed.sort();
    QCOMPARE(listed, found);
    const QString number = form->txtKtoNr->text();
    QVERIFY2(found.contains(number), qPrintable(number));
    if (!shown.isEmpty())
        QCOMPARE(number, shown);
    // The deposit's own values are shown with its number.
    QVERIFY(!form->txtFaellig->text().isEmpty());
}

VX_APPLICATION_TEST_MAIN(TestDepositCommandsAfterReread)
#include "tst_depositcommandsafterreread.moc"
