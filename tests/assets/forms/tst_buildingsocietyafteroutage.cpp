// The "Bausparverträge" window of an adviser whose save lost its answer and whose read again
// after the discard failed, on MariaDB: while the read is due, painting and scrolling the
// overview sends nothing to the server and shows no balance worked out from rows no longer
// stored; the next command reads, and the balances are the stored ones.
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
#include "assets/BuildingSocietySchema.h"
#include "assets/VxPersBausparen.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "persons/PersonsSchema.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

class TestBuildingSocietyAfterOutage : public DepositOutageFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!startRelay())
            QSKIP("needs MariaDB");
    }
    void cleanup() { endWindows(); }

    void paintedWhileTheReadIsDue();
};

// Contracts K-201 and K-202 saving (allocation 2040, balances 1.000,00 and 2.500,00) and K-203
// allocated in 2020 without a loan (0,00). "Bausparverträge", "Filter", "Vertragsnr." K-*,
// "Ausführen"; K-201, "Ändern", "Vertragsnr." K-201X, "Speichern" with the COMMIT's answer lost
// and the server away; "Abbruch", "Nein": the read again fails. The server back and "Bankanlagen"
// opened and closed meanwhile, "Übersicht" painted, scrolled and every row's "Stand" asked for: not
// one statement, and no balance shown (never 0,00). "Vor" reads: the overview lists K-201X and the
// stored balances.
void TestBuildingSocietyAfterOutage::paintedWhileTheReadIsDue()
{
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    QVERIFY(m_app->addBSV(201, 1, 1, QStringLiteral("2040-01-01")));
    QVERIFY(m_app->addBSV(202, 2, 2, QStringLiteral("2040-01-01")));
    QVERIFY(m_app->addBSV(203, 3, 1, QStringLiteral("2020-01-01")));
    QVERIFY(m_app->exec({"INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, VxPersBSVUmsatzBSVId, "
                         "VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, VxPersBSVUmsatzBetrag, "
                         "VxPersBSVUmsatzStand, VxPersBSVUmsatzBenutzerDef) VALUES (1, 1, "
                         "'2024-01-01', 2, 1000, 1000, 1), (2, 2, '2024-01-01', 2, 2500, 2500, "
                         "1)"}));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    auto *form = qobject_cast<TFrmVxPersBSV *>(VxMainWindow::openFromMenu(m_main, "mnuPersBSV"));
    QVERIFY(form);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QTest::mouseClick(m_main->tbtnFilter, Qt::LeftButton);
    QTRY_VERIFY(account.QueryMode());
    form->txtKtoNr->setFocus();
    QTest::keyClicks(form->txtKtoNr, QStringLiteral("K-*"));
    QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
    QTRY_VERIFY(!account.QueryMode());
    QCOMPARE(account.RecordCount(), 3);
    for (int i = 0; i < 3 && form->txtKtoNr->text() != QStringLiteral("K-201"); ++i)
        QTest::mouseClick(m_main->tbtnNext, Qt::LeftButton);
    QCOMPARE(form->txtKtoNr->text(), QStringLiteral("K-201"));
    CDbGrid *overview = form->OverviewGrid();
    QVERIFY(overview);
    const QString balance = BuildingSocietySchema::AktStand;
    const auto balances = [&] {
        QStringList shown;
        const QStringList numbers = columnTexts(overview, PersonsSchema::PersKtoNr);
        const QStringList values = columnTexts(overview, balance);
        for (qsizetype i = 0; i < numbers.size(); ++i)
            shown << numbers.at(i) + u' ' + values.value(i);
        shown.sort();
        return shown;
    };
    QCOMPARE(balances(), (QStringList{"K-201 1.000,00", "K-202 2.500,00", "K-203 0,00"}));

    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Edit);
    VxRetype(form->txtKtoNr, QStringLiteral("K-201X"));
    m_cutter->onlyAfter("UPDATE VxPersKto");
    m_cutter->dropAnswerTo("COMMIT");
    m_cutter->refuseSessionsAfterCut();
    const QStringList told = VxClicking(m_main->tbtnPost, {QMessageBox::Ok});
    QCOMPARE(m_cutter->cuts(), 1);
    m_cutter->disarm();
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    VxDiscardedUnread(m_main->tbtnCancel);
    if (QTest::currentTestFailed())
        return;
    m_cutter->refuseSessions(false);
    // The adviser works in another window meanwhile: the program has a session again.
    TFrmBase *deposits = VxMainWindow::openFromMenu(m_main, "mnuPersBankanlage");
    QVERIFY(deposits);
    deposits->close();
    form->BringToFront();
    QTRY_COMPARE(m_main->ActiveChild(), form);

    // "Übersicht" clicked, as the user does; then painted, scrolled to its end and back.
    m_cutter->resetCommands();
    auto *pages = form->findChild<QTabWidget *>(QStringLiteral("pgcOverview"));
    QVERIFY(pages);
    QTabBar *tabs = pages->tabBar();
    int page = 0;
    while (page < tabs->count() && tabs->tabText(page) != TFrmBase::OverviewPageCaption)
        ++page;
    QVERIFY(page < tabs->count());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    QTRY_COMPARE(pages->currentIndex(), page);
    overview->grab();
    overview->scrollToBottom();
    overview->grab();
    overview->scrollToTop();
    overview->grab();
    QCOMPARE(balances(), (QStringList{"K-201 ", "K-202 ", "K-203 "}));
    QVERIFY2(m_cutter->commands().roundTrips() == 0, qPrintable(m_cutter->commands().text()));
    QCOMPARE(account.FieldByName(balance).AsString(), QString());

    // The next command reads, and what is shown is stored.
    VxMessageBoxAnswer boxes(QMessageBox::Ok);
    QTest::mouseClick(m_main->tbtnNext, Qt::LeftButton);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QStringLiteral("\n---\n"))));
    QVERIFY(m_cutter->commands().roundTrips() > 0);
    QCOMPARE(balances(), (QStringList{"K-201X 1.000,00", "K-202 2.500,00", "K-203 0,00"}));
}

VX_APPLICATION_TEST_MAIN(TestBuildingSocietyAfterOutage)
#include "tst_buildingsocietyafteroutage.moc"
