// What the deposits' pages in the financial-assets container show around an outage of the
// server: a new contract discarded while the server is away, the overview sorted by a column
// header while it is away, a balance whose reading was lost while the list was painted, and a
// deposit whose deletion the lost session refused.
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "DepositOutageFixture.h"
#include "KindFormsTestKit.h"
#include "SqlSessionState.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxSessionCutter.h"
#include "app/CAppManager.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using namespace DepositsSchema;

class TestAssetListsAfterOutage : public DepositOutageFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newDepositDiscardedWhileTheServerIsAway();
    void overviewSortedWhileTheServerIsAway();
    void balanceLostWhilePaintedShownOnTheNewSession();
    void refusedDeleteSpeaksOfDeleting_data();
    void refusedDeleteSpeaksOfDeleting();
    void discardWhileTheOutcomeIsUnknown();

private:
    // Deposits 1 and 2 of person 1 (accounts 101 and 102) with the balances 500 and 2000, the
    // container on the deposits of person 1; nullptr when that failed.
    TFrmVxPersKtoAnlage *openDeposits();
    // The same on the overview page: its grid.
    CDbGrid *openDepositsOverview()
    {
        TFrmVxPersKtoAnlage *form = openDeposits();
        if (!form || !form->OverviewGrid())
            return nullptr;
        form->SetActivePage(0);
        return form->OverviewGrid();
    }
    CDbToolButton *containerAction(const QString &text) const
    {
        return containerButton(m_form.data(), text);
    }
};

void TestAssetListsAfterOutage::init()
{
    if (!startRelay())
        QSKIP("needs MariaDB");
}

void TestAssetListsAfterOutage::cleanup()
{
    endWindows();
}

TFrmVxPersKtoAnlage *TestAssetListsAfterOutage::openDeposits()
{
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    if (!m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) ||
        !m_app->addDeposit(102, 2, 1, QStringLiteral("2031-12-31")) ||
        !m_app->addDepositRow(1, 1, QStringLiteral("2024-01-02"), QStringLiteral("500")) ||
        !m_app->addDepositRow(2, 2, QStringLiteral("2024-01-02"), QStringLiteral("2000")))
        return nullptr;
    return openKindInContainer(m_form, TFrmVxPersBankanlage::FormClass, 1);
}

// "Neu", input typed, the server away, "Abbruch" and "Nein": the discard completes on the
// client. The unit leaves its transaction, the page shows the deposit of before as stored, and
// once the server is back "Ändern" edits it without a word.
void TestAssetListsAfterOutage::newDepositDiscardedWhileTheServerIsAway()
{
    CFixedClock clock(QDate(2026, 12, 15));
    TFrmVxPersKtoAnlage *form = openDeposits();
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    auto *number = form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"));
    auto *nextSavings = form->findChild<QLineEdit *>(QStringLiteral("txtSpardatum"));
    QVERIFY(number && nextSavings);
    const QString shownNumber = number->text();
    QCOMPARE(shownNumber, QStringLiteral("K-101"));
    const QString shownNextSavings = nextSavings->text();
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM VxPersKto");
    const int accounts = m_app->value(stored).toInt();

    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, newContracts().constLast().steps));
    QVERIFY(serverAway());
    QStringList told;
    {
        VxMessageBoxAnswer no({QMessageBox::No, QMessageBox::Ok, QMessageBox::Ok});
        QTest::mouseClick(containerAction(QStringLiteral("Abbruch")), Qt::LeftButton);
        QTRY_VERIFY(no.shown());
        QTest::qWait(100);
        told = no.texts();
    }
    QCOMPARE(told, QStringList{TFrmBase::SaveQuestion});
    QCOMPARE(account.State(), CDataSetState::Browse);
    QVERIFY(!account.InTransaction());
    QVERIFY(!form->ContractTable()->InTransaction());
    QCOMPARE(number->text(), shownNumber);
    QCOMPARE(nextSavings->text(), shownNextSavings);

    m_cutter->refuseSessions(false);
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(account.State(), CDataSetState::Edit);
    QCOMPARE(number->text(), shownNumber);
    QTest::mouseClick(containerAction(QStringLiteral("Abbruch")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(m_app->value(stored).toInt(), accounts);
}

// The overview sorted by a column header while the server is away: the message, and the rows
// and page commands stay as they were; sorted again once the server is back.
void TestAssetListsAfterOutage::overviewSortedWhileTheServerIsAway()
{
    CDbGrid *grid = openDepositsOverview();
    QVERIFY(grid);
    const QString numberField = QStringLiteral("VxPersKtoNr");
    const QString maturityField = QStringLiteral("VxPersBankAnlFaellig");
    const QStringList numbers = columnTexts(grid, numberField);
    QCOMPARE(numbers, (QStringList{"K-101", "K-102"}));
    CDbTable *list = qobject_cast<CDbTable *>(grid->DataSet());
    QVERIFY(list);
    QVERIFY(m_app->exec({"UPDATE VxPersBankanlage SET VxPersBankAnlFaellig = '2020-01-01' "
                         "WHERE VxPersBankAnlId = 2"}));
    int maturityColumn = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->ColumnFieldName(c) == maturityField)
            maturityColumn = c;
    QVERIFY(maturityColumn >= 0);
    QHeaderView *header = grid->horizontalHeader();
    const auto clickTitle = [&] {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(maturityColumn) + 4, header->height() / 2));
    };
    CDbToolButton *next = containerAction(QStringLiteral("Vor"));
    QVERIFY(next && next->isEnabled());

    QVERIFY(serverAway());
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        clickTitle();
        QTRY_VERIFY(ok.shown());
        QTest::qWait(50);
        QCOMPARE(ok.count(), 1);
        QVERIFY2(ok.text().contains(QStringLiteral("nicht erreichbar")) ||
                     ok.text().contains(CSqlConnection::SessionLostMessage()),
                 qPrintable(ok.text()));
    }
    QVERIFY(list->Active());
    QCOMPARE(columnTexts(grid, numberField), numbers);
    QVERIFY(next->isEnabled());

    // Once the server is back, the same click sorts: the deposit that matures first comes first.
    m_cutter->refuseSessions(false);
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        clickTitle();
        QTest::qWait(50);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(columnTexts(grid, numberField), (QStringList{"K-102", "K-101"}));
}

// The balance of a row that is not current, read while the overview is painted, meets a lost
// session: once the program has a new session, the next paint shows it, without the row
// becoming current.
void TestAssetListsAfterOutage::balanceLostWhilePaintedShownOnTheNewSession()
{
    CDbGrid *grid = openDepositsOverview();
    QVERIFY(grid);
    const QString balanceField = QStringLiteral("VxPersBaAktStand");
    QTRY_COMPARE(columnTexts(grid, balanceField), (QStringList{"500,00", "2.000,00"}));
    CDbTable *list = qobject_cast<CDbTable *>(grid->DataSet());
    QVERIFY(list);

    // The list is read again, the current row's balance with it; the other row's balance is
    // read while the list is painted, and its session is lost there.
    m_cutter->onlyAfter(AktUmsatzView.toLatin1());
    m_cutter->cutAt(AktUmsatzView.toLatin1());
    list->Reopen();
    QCOMPARE(m_cutter->cuts(), 1);
    // The program has a new session: by a later reading of the list, else by another window's.
    if (AnySqlSessionLost())
        GetAppManager()->Connection()->Run(QStringLiteral("SELECT 1"));
    QVERIFY(!AnySqlSessionLost());
    QCOMPARE(columnTexts(grid, balanceField), (QStringList{"500,00", "2.000,00"}));
    QCOMPARE(list->RecNo(), 1);
}

// "Löschen" of a deposit, "Ja", the session lost where the database is to delete the account:
// the message speaks of deleting, not of saving input, and the deposit is still there.
void TestAssetListsAfterOutage::refusedDeleteSpeaksOfDeleting_data()
{
    QTest::addColumn<int>("cut"); // 0: at the DELETE, 1: at the COMMIT, 2: the COMMIT's answer
    QTest::addColumn<bool>("deleted");
    QTest::newRow("DELETE not sent") << 0 << false;
    QTest::newRow("COMMIT not sent") << 1 << false;
    QTest::newRow("answer of the COMMIT lost") << 2 << true;
}

// A deposit deleted while the session is lost speaks of deleting, whatever the database holds
// afterwards: refused, nothing deleted; or deleted, told with the information it is.
void TestAssetListsAfterOutage::refusedDeleteSpeaksOfDeleting()
{
    QFETCH(int, cut);
    QFETCH(bool, deleted);
    TFrmVxPersKtoAnlage *form = openDeposits();
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    auto *number = form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"));
    QVERIFY(number);
    QCOMPARE(number->text(), QStringLiteral("K-101"));
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM VxPersKto");
    const int accounts = m_app->value(stored).toInt();

    switch (cut) {
    case 0:
        m_cutter->cutAt("DELETE FROM VxPersKto");
        break;
    case 1:
        m_cutter->onlyAfter("DELETE FROM VxPersKto");
        m_cutter->cutAt("COMMIT");
        break;
    default:
        m_cutter->onlyAfter("DELETE FROM VxPersKto");
        m_cutter->dropAnswerTo("COMMIT");
        break;
    }
    QStringList told;
    {
        VxMessageBoxAnswer yes({QMessageBox::Yes, QMessageBox::Ok});
        QTest::mouseClick(containerAction(QStringLiteral("Löschen")), Qt::LeftButton);
        QTRY_COMPARE(yes.count(), 2);
        QTest::qWait(50);
        told = yes.texts();
    }
    m_cutter->disarm();
    QCOMPARE(m_cutter->cuts(), 1);
    QCOMPARE(told.size(), 2);
    const QString text = told.at(1);
    QVERIFY2(!text.contains(QStringLiteral("gespeichert")) &&
                 !text.contains(QStringLiteral("Eingaben")),
             qPrintable(text));
    QCOMPARE(account.State(), CDataSetState::Browse);
    if (deleted) {
        QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gelöscht.")), qPrintable(text));
        QCOMPARE(m_app->value(stored).toInt(), accounts - 1);
        return;
    }
    QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz konnte nicht gelöscht werden: ")) &&
                 text.endsWith(QStringLiteral("\nEs wurde nichts gelöscht.")),
             qPrintable(text));
    QCOMPARE(m_app->value(stored).toInt(), accounts);
    QCOMPARE(number->text(), QStringLiteral("K-101"));
}

// "Ändern", the account number typed, "Speichern" with the COMMIT's answer lost and the server
// away, "Abbruch", the question with its note that the deposit may be stored, "Nein" while the
// server is still away: the page says that it could not read the data again. Once the server
// is back, "Ändern" shows the deposit as stored, with the number typed.
void TestAssetListsAfterOutage::discardWhileTheOutcomeIsUnknown()
{
    CFixedClock clock(QDate(2026, 12, 15));
    TFrmVxPersKtoAnlage *form = openDeposits();
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    auto *number = form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"));
    QVERIFY(number);
    QCOMPARE(number->text(), QStringLiteral("K-101"));
    QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Edit);
    number->setFocus();
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, QStringLiteral("K-111"));
    m_cutter->onlyAfter("UPDATE VxPersKto");
    m_cutter->dropAnswerTo("COMMIT");
    m_cutter->refuseSessionsAfterCut();
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QCoreApplication::processEvents();
        told = ok.texts();
    }
    QCOMPARE(m_cutter->cuts(), 1);
    m_cutter->disarm();
    QVERIFY2(told.size() == 1 && told.first().contains(QStringLiteral("nicht feststellen")),
             qPrintable(told.join(QStringLiteral("\n---\n"))));
    QCOMPARE(account.State(), CDataSetState::Edit);

    {
        VxMessageBoxAnswer no({QMessageBox::No, QMessageBox::Ok, QMessageBox::Ok});
        QTest::mouseClick(containerAction(QStringLiteral("Abbruch")), Qt::LeftButton);
        QTRY_COMPARE(no.count(), 2);
        QCoreApplication::processEvents();
        told = no.texts();
    }
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.first(), TFrmBase::SaveQuestion + u'\n' + DbMayBeStoredNote);
    QVERIFY2(told.at(1).startsWith(QStringLiteral("Die gespeicherten Daten konnten danach nicht "
                                                  "neu gelesen werden")),
             qPrintable(told.at(1)));
    QCOMPARE(account.State(), CDataSetState::Browse);
    QVERIFY(!account.InTransaction());

    m_cutter->refuseSessions(false);
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
    QTRY_COMPARE(account.State(), CDataSetState::Edit);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
    QCOMPARE(m_app
                 ->value(QStringLiteral("SELECT VxPersKtoNr FROM VxPersKto WHERE VxPersKtoId = "
                                        "101"))
                 .toString(),
             QStringLiteral("K-111"));
    QCOMPARE(number->text(), QStringLiteral("K-111"));
}

VX_APPLICATION_TEST_MAIN(TestAssetListsAfterOutage)
#include "tst_assetlistsafteroutage.moc"
