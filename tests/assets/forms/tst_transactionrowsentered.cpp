// Transactions typed into the grids of the contract forms as the adviser enters them one after
// the other: where a typed row goes, which rows are refused and why, and where a click lands.
// The stored rows and what the grid shows are checked.
#include "TransactionRowsFixture.h"
#include "VxApplicationTestMain.h"

class TestTransactionRowsEntered : public QObject, private TransactionRowsFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeForms(); }

    void ctrlNPostsTheTypedRowFirst_data();
    void ctrlNPostsTheTypedRowFirst();
    void refusedRowStaysWithItsReason_data();
    void refusedRowStaysWithItsReason();
    void transactionsShownNewestFirst_data();
    void transactionsShownNewestFirst();
    void clickAfterTheDateLandsOnTheCellAimedAt_data();
    void clickAfterTheDateLandsOnTheCellAimedAt();
    void rowWithoutAmountRefused_data();
    void rowWithoutAmountRefused();
    void removedAmountRefused_data();
    void removedAmountRefused();
};

void TestTransactionRowsEntered::ctrlNPostsTheTypedRowFirst_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety, TxnForm::Holding, TxnForm::LoanPlan});
}

// A transaction typed below a clicked row, then a click into another field of the record and
// back on the typed row: Ctrl+N there posts it into the record (sorted into place, without a
// message) and starts the next one, and "Speichern" stores both. Ctrl+N on the typed row was
// refused without a word, and the next transaction typed replaced the first one.
void TestTransactionRowsEntered::ctrlNPostsTheTypedRowFirst()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    const TxnShape shape = shapeOf(kind);
    open(kind, dbKind);
    if (QTest::currentTestFailed())
        return;
    CClientDataSet *rows = m_grid->DataSet();
    const QStringList storedBefore = stored(shape);
    QCOMPARE(storedBefore.size(), 2);
    const auto inOrder = [&shape](QStringList dates) {
        if (shape.newestFirst)
            std::reverse(dates.begin(), dates.end());
        return dates;
    };

    VxMessageBoxAnswer messages(QMessageBox::Ok);
    VxClickGridCell(m_grid, 0, 0);
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(rows->State(), CDataSetState::Insert);
    typeRow(shape, QStringLiteral("01.10.2026"), QStringLiteral("3"), QStringLiteral("5"));
    QVERIFY(!QTest::currentTestFailed());
    QTest::mouseClick(m_otherField, Qt::LeftButton);
    VxClickGridCell(m_grid, m_grid->currentIndex().row(), 0);
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(rows->RecordCount(), 3);
    QCOMPARE(rows->State(), CDataSetState::Insert);
    QStringList shown = shownDates();
    QVERIFY(shown.removeOne(QString()));
    QCOMPARE(shown, inOrder({"01.05.2026", "01.06.2026", "01.10.2026"}));
    typeRow(shape, QStringLiteral("01.11.2026"), QStringLiteral("4"), QStringLiteral("7"));
    QVERIFY(!QTest::currentTestFailed());
    save();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    const QStringList added{"2026-10-01 5.00", "2026-11-01 7.00"};
    QCOMPARE(stored(shape), storedBefore + added);
    QCOMPARE(shownDates(), inOrder({"01.05.2026", "01.06.2026", "01.10.2026", "01.11.2026"}));
}

void TestTransactionRowsEntered::refusedRowStaysWithItsReason_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety});
}

// Ctrl+N on a new row nobody typed into keeps that row; on a row typed without its date it
// brings up the table's reason, and the row stays with what was typed. With the date typed,
// "Neu" of the grid's menu posts it and "Speichern" stores it once.
void TestTransactionRowsEntered::refusedRowStaysWithItsReason()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    const QString refusal = QStringLiteral("Bitte das Buchungsdatum des Umsatzes eingeben.");
    const TxnShape shape = shapeOf(kind);
    open(kind, dbKind);
    if (QTest::currentTestFailed())
        return;
    CClientDataSet *rows = m_grid->DataSet();
    const QStringList storedBefore = stored(shape);
    VxClickGridCell(m_grid, 0, 0);
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
        VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(none.texts(), QStringList());
        QCOMPARE(rows->State(), CDataSetState::Insert);
        QCOMPARE(m_grid->model()->rowCount(), 3);
    }
    VxTypeIntoCell(m_grid, shape.amountColumn, QStringLiteral("5"));
    {
        VxModalDriver driver;
        QStringList told;
        VxAnswerMessageBox(driver, told, QMessageBox::Ok);
        VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(driver.done());
        QCOMPARE(told, QStringList{refusal});
    }
    // The offscreen platform leaves the window inactive after the box.
    m_grid->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_grid->window()));
    m_grid->setFocus();
    QCOMPARE(rows->State(), CDataSetState::Insert);
    QCOMPARE(rows->RecordCount(), 2);
    QCOMPARE(rows->FieldByName(shape.amount).AsMoney().toString(2), QStringLiteral("5.00"));
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    VxTypeIntoCell(m_grid, 0, QStringLiteral("01.10.2026"));
    VxClickGridMenuItem(m_grid, QStringLiteral("Neu"));
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(rows->RecordCount(), 3);
    QCOMPARE(rows->State(), CDataSetState::Insert);
    save();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(stored(shape), storedBefore + QStringList{QStringLiteral("2026-10-01 5.00")});
}

void TestTransactionRowsEntered::transactionsShownNewestFirst_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety, TxnForm::Holding});
}

// "Umsätze" list a contract's transactions newest first from the moment the contract is shown,
// as after a save; the deposit and the building-society contract showed them oldest first.
void TestTransactionRowsEntered::transactionsShownNewestFirst()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    open(kind, dbKind, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(shownDates(), (QStringList{"01.06.2026", "01.05.2026"}));
}

void TestTransactionRowsEntered::clickAfterTheDateLandsOnTheCellAimedAt_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety});
}

// A contract without transactions, whose date column is narrower than a date: Ctrl+N, the date
// typed, a click where "Betrag" is shown and the amount typed, "Speichern". The amount is stored
// as the amount, and the grid shows the row with its date whole. The typed date widened its
// column while the click was taken, so the click met the kind's cell, which took the amount.
void TestTransactionRowsEntered::clickAfterTheDateLandsOnTheCellAimedAt()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    const TxnShape shape = shapeOf(kind);
    open(kind, dbKind, true, {}, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(stored(shape), QStringList());
    CClientDataSet *rows = m_grid->DataSet();
    const int dateWidth = m_grid->columnWidth(0);

    VxMessageBoxAnswer messages(QMessageBox::Ok);
    m_grid->setFocus();
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(rows->State(), CDataSetState::Insert);
    VxTypeIntoCell(m_grid, 0, QStringLiteral("01.10.2026"));
    VxTypeIntoCell(m_grid, shape.amountColumn, QStringLiteral("500"));
    QCOMPARE(m_grid->currentIndex().column(), shape.amountColumn);
    save();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(stored(shape), QStringList{QStringLiteral("2026-10-01 500.00")});

    QCOMPARE(shownDates(), QStringList{QStringLiteral("01.10.2026")});
    const QModelIndex date = m_grid->model()->index(0, 0);
    QCOMPARE(m_grid->model()->index(0, shape.amountColumn).data().toString(),
             QStringLiteral("500,00"));
    QStyleOptionViewItem option;
    option.initFrom(m_grid);
    const int need = m_grid->itemDelegateForIndex(date)->sizeHint(option, date).width();
    QVERIFY2(dateWidth < need, "the empty date column shows a date whole");
    QVERIFY2(m_grid->columnWidth(0) >= need,
             qPrintable(QStringLiteral("%1 < %2").arg(m_grid->columnWidth(0)).arg(need)));
}

void TestTransactionRowsEntered::rowWithoutAmountRefused_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<TxnForm>("kind");
    QTest::addColumn<QString>("road");
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const TxnForm form : {TxnForm::Deposit, TxnForm::BuildingSociety})
            for (const char *road : {"Ctrl+N", "Down", "Speichern"})
                QTest::addRow("%s: %s, %s", qPrintable(db), qPrintable(shapeOf(form).caption), road)
                    << db << form << QString::fromLatin1(road);
}

// A payment typed with its date and kind, "Betrag" left empty, then Ctrl+N, Down or
// "Speichern": the table's reason comes up, nothing is stored, and the row stays with what was
// typed. With the amount typed, "Speichern" stores it with its balance, which the contract's
// list shows. It was stored without amount and balance, and as the latest row it made the
// contract's balance 0,00.
void TestTransactionRowsEntered::rowWithoutAmountRefused()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    QFETCH(QString, road);
    const TxnShape shape = shapeOf(kind);
    open(kind, dbKind, true, accountRows(kind));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(listedBalance(kind), QStringLiteral("700,00"));
    CClientDataSet *rows = m_grid->DataSet();
    const QStringList storedBefore = storedBalances(shape);
    VxClickGridCell(m_grid, 0, 0);
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    VxTypeIntoCell(m_grid, 0, QStringLiteral("01.10.2026"));
    VxChooseInCell(m_grid, shape.kindColumn, shape.kind);
    QVERIFY(!QTest::currentTestFailed());
    {
        VxModalDriver driver;
        QStringList told;
        VxAnswerMessageBox(driver, told, QMessageBox::Ok);
        if (road == QStringLiteral("Ctrl+N"))
            VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
        else if (road == QStringLiteral("Down"))
            VxDetailRowKey(Qt::Key_Down);
        else
            save();
        QTRY_VERIFY(driver.done());
        QCOMPARE(told, QStringList{QStringLiteral(
                           "Bitte den Betrag oder den Kontostand des Umsatzes eingeben.")});
    }
    // The offscreen platform leaves the window inactive after the box.
    m_grid->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_grid->window()));
    m_grid->setFocus();
    QCOMPARE(rows->State(), CDataSetState::Insert);
    QCOMPARE(rows->RecordCount(), 2);
    QCOMPARE(rows->FieldByName(shape.date).AsDate(), QDate(2026, 10, 1));
    QCOMPARE(storedBalances(shape), storedBefore);

    VxMessageBoxAnswer messages(QMessageBox::Ok);
    VxTypeIntoCell(m_grid, shape.amountColumn, QStringLiteral("5"));
    save();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(storedBalances(shape), storedBefore + QStringList{QStringLiteral("2026-10-01 5 705")});
    QCOMPARE(listedBalance(kind), QStringLiteral("705,00"));
}

void TestTransactionRowsEntered::removedAmountRefused_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety});
}

// "Betrag" of the stored payment of 1 June (200,00) cleared, "Speichern": the table's reason
// for a row without amount comes up, nothing is stored, the row stays as typed and the
// contract keeps 700,00. With a balance typed in the same edit the row is stored with it. The
// row was stored without its amount, and the contract's balance lost the 200,00.
void TestTransactionRowsEntered::removedAmountRefused()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    const TxnShape shape = shapeOf(kind);
    open(kind, dbKind, true, accountRows(kind));
    if (QTest::currentTestFailed())
        return;
    CClientDataSet *rows = m_grid->DataSet();
    const QStringList storedBefore = storedBalances(shape);
    clickRowOf(QStringLiteral("01.06.2026"), 0);
    clearCell(shape.amountColumn);
    QVERIFY(!QTest::currentTestFailed());
    {
        VxModalDriver driver;
        QStringList told;
        VxAnswerMessageBox(driver, told, QMessageBox::Ok);
        save();
        QTRY_VERIFY(driver.done());
        QCOMPARE(told, QStringList{QStringLiteral(
                           "Bitte den Betrag oder den Kontostand des Umsatzes eingeben.")});
    }
    // The offscreen platform leaves the window inactive after the box.
    m_grid->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_grid->window()));
    m_grid->setFocus();
    QCOMPARE(rows->State(), CDataSetState::Edit);
    QCOMPARE(rows->FieldByName(shape.date).AsDate(), QDate(2026, 6, 1));
    QVERIFY(rows->FieldByName(shape.amount).IsNull());
    QCOMPARE(storedBalances(shape), storedBefore);
    QCOMPARE(listedBalance(kind), QStringLiteral("700,00"));

    VxMessageBoxAnswer messages(QMessageBox::Ok);
    VxTypeIntoCell(m_grid, 3, QStringLiteral("650"));
    save();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(storedBalances(shape), (QStringList{"2026-05-01 500 500", "2026-06-01 - 650"}));
    QCOMPARE(listedBalance(kind), QStringLiteral("650,00"));
}

VX_APPLICATION_TEST_MAIN(TestTransactionRowsEntered)
#include "tst_transactionrowsentered.moc"
