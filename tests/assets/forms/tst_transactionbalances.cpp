// The balances of transactions typed into the grids of the contract forms: the running balance
// of a typed row and of the rows after it, the depot's sums, and the contract's balance in its
// list, overview and field after each save.
#include "TransactionRowsFixture.h"
#include "VxApplicationTestMain.h"

class TestTransactionBalances : public QObject, private TransactionRowsFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeForms(); }

    void depotSumsAfterEachSave_data() { VxTestDatabases::addRows(); }
    void depotSumsAfterEachSave();
    void balanceOfATypedRow_data();
    void balanceOfATypedRow();
    void balancesFollowEarlierPayments_data();
    void balancesFollowEarlierPayments();
    void depotFollowsADeletedPurchase_data();
    void depotFollowsADeletedPurchase();
    void emptyBalanceCountsOn_data();
    void emptyBalanceCountsOn();
    void generatedBalanceShownInTheList_data();
    void generatedBalanceShownInTheList();
    void clearedBalanceWorkedOut_data();
    void clearedBalanceWorkedOut();
};

// "Wertpapierdetails": purchases of 1000 and 500 saved, then of 200, 100 and 400 saved, the
// window closed: after each save the holding and its depot show the payments as the database
// holds them, as large as the value (no prices: the units held at the last purchase's price,
// 100 throughout), with no result. The
// holding's payments were read again only for another holding, so its depot showed a profit of
// the payments saved since.
void TestTransactionBalances::depotSumsAfterEachSave()
{
    QFETCH(QString, dbKind);
    const TxnShape shape = shapeOf(TxnForm::Holding);
    open(TxnForm::Holding, dbKind);
    if (QTest::currentTestFailed())
        return;
    // Every purchase at 100 a unit, as the two stored ones: the value is what was paid.
    const auto enter = [this, &shape](const QList<int> &amounts, int month) {
        VxClickGridCell(m_grid, 0, 0);
        for (const int amount : amounts) {
            VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
            typeRow(shape, QDate(2026, month++, 1).toString(QStringLiteral("dd.MM.yyyy")),
                    QString::number(amount / 100), QString::number(amount));
        }
        save();
        QCoreApplication::processEvents();
    };
    // The holding's and the depot's payments, value and result as the depot form shows them.
    const auto shown = [this] {
        return QStringList{
            depotCell(1, QStringLiteral("Einzahlung")), depotCell(1, QStringLiteral("akt. Wert")),
            depotCell(1, QStringLiteral("akt. Erg.")),  depotCell(0, QStringLiteral("Einzahlung")),
            depotCell(0, QStringLiteral("Depotwert")),  depotCell(0, QStringLiteral("Ergebnis"))};
    };
    const auto sums = [](const QString &paid) {
        return QStringList{paid, paid, QStringLiteral("0,00"), paid, paid, QStringLiteral("0,00")};
    };
    const auto paidStored = [this] {
        return m_app
            ->value("SELECT SUM(VxPersWPUmsatzBetrag) FROM VxPersWertpapierUmsatz WHERE "
                    "VxPersWPUmsatzPersWPId = 1")
            .toInt();
    };
    QCOMPARE(shown(), sums(QStringLiteral("700,00")));

    VxMessageBoxAnswer messages(QMessageBox::Ok);
    enter({1000, 500}, 7);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(paidStored(), 2200);
    QCOMPARE(shown(), sums(QStringLiteral("2.200,00")));

    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QVERIFY(m_grid->DataSource()->DataSet()->IsEditing() ||
            qobject_cast<TFrmVxPersWertpapierDtl *>(m_editing.data())
                ->srcPersWP->DataSet()
                ->IsEditing());
    enter({200, 100, 400}, 9);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(paidStored(), 2900);
    m_editing->close();
    QTRY_VERIFY(!qobject_cast<TFrmVxPersWertpapier *>(m_form.data())->DetailsForm());
    QCOMPARE(shown(), sums(QStringLiteral("2.900,00")));
}

void TestTransactionBalances::balanceOfATypedRow_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<TxnForm>("kind");
    QTest::addColumn<QStringList>("cells"); // column:text, in the order typed
    QTest::addColumn<QString>("stored");
    const QStringList kinds{QStringLiteral("1:Einzahlung / Kauf")};
    struct Case
    {
        const char *name;
        QStringList cells;
        const char *stored;
    };
    // Only a change of the amount worked the balance out: typed before the date, the row went
    // without one.
    const QList<Case> cases{
        {"amount before the date", QStringList{"2:5"} + kinds + QStringList{"0:01.10.2026"},
         "2026-10-01 5 705"},
        {"balance typed, no amount", QStringList{"0:01.10.2026"} + kinds + QStringList{"3:750"},
         "2026-10-01 - 750"},
        {"balance typed over the one worked out",
         QStringList{"0:01.10.2026"} + kinds + QStringList{"2:5", "3:720"}, "2026-10-01 5 720"},
    };
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const TxnForm form : {TxnForm::Deposit, TxnForm::BuildingSociety})
            for (const Case &c : cases)
                QTest::addRow("%s: %s, %s", qPrintable(db), qPrintable(shapeOf(form).caption),
                              c.name)
                    << db << form << c.cells << QString::fromLatin1(c.stored);
}

// A new row typed cell by cell, "Speichern": stored with the balance worked out for it (the one
// before plus its amount) unless the user typed one, which stays; the list shows it.
void TestTransactionBalances::balanceOfATypedRow()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    QFETCH(QStringList, cells);
    QFETCH(QString, stored);
    const TxnShape shape = shapeOf(kind);
    open(kind, dbKind, true, accountRows(kind));
    if (QTest::currentTestFailed())
        return;
    const QStringList storedBefore = storedBalances(shape);
    VxClickGridCell(m_grid, 0, 0);
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    for (const QString &cell : cells) {
        const int column = cell.section(u':', 0, 0).toInt();
        const QString text = cell.section(u':', 1);
        if (column == shape.kindColumn)
            VxChooseInCell(m_grid, column, text);
        else
            VxTypeIntoCell(m_grid, column, text);
    }
    QVERIFY(!QTest::currentTestFailed());
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    save();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(storedBalances(shape), storedBefore + QStringList{stored});
    QCOMPARE(listedBalance(kind), stored.section(u' ', 2) + QStringLiteral(",00"));
}

void TestTransactionBalances::balancesFollowEarlierPayments_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety});
}

// Payments of 1 May, 1 June, 1 July and 1 August stored, the balance of 1 July typed from a
// bank statement (1.000,00 where the rows give 800,00). Payments of 15 and 20 May saved: the
// balance of 1 June follows them; the typed one of 1 July and the one worked out from it stay.
// A payment of 15 July saved: the balance of 1 August follows it, and so do the contract's
// balance in its list and the grid. Every row typed is the user's, and the re-posting stopped
// at the first one: 1 June and 1 August kept their balances. Then the payment of 15 May moved
// to 10 June and the one of 20 May to 10 May, saved together: each takes the balance of its new
// place, and the rows between its places follow; a moved row kept the balance of its old place.
void TestTransactionBalances::balancesFollowEarlierPayments()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    const TxnShape shape = shapeOf(kind);
    open(kind, dbKind, true,
         accountRows(kind, {QStringLiteral("'2026-07-01', 100, 1000"),
                            QStringLiteral("'2026-08-01', 50, 1050")}));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(listedBalance(kind), QStringLiteral("1.050,00"));
    const auto enter = [this, &shape](const QStringList &payments) {
        VxClickGridCell(m_grid, 0, 0);
        for (const QString &payment : payments) {
            VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
            const QStringList dateAndAmount = payment.split(u' ');
            typeRow(shape, dateAndAmount.at(0), QString(), dateAndAmount.at(1));
        }
        save();
        QCoreApplication::processEvents();
    };

    VxMessageBoxAnswer messages(QMessageBox::Ok);
    enter({QStringLiteral("15.05.2026 5"), QStringLiteral("20.05.2026 7")});
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(storedBalances(shape),
             (QStringList{"2026-05-01 500 500", "2026-05-15 5 505", "2026-05-20 7 512",
                          "2026-06-01 200 712", "2026-07-01 100 1000", "2026-08-01 50 1050"}));
    QCOMPARE(listedBalance(kind), QStringLiteral("1.050,00"));

    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QVERIFY(m_grid->DataSet()->IsEditing() || m_main->tbtnPost->isEnabled());
    enter({QStringLiteral("15.07.2026 10")});
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(storedBalances(shape).mid(4),
             (QStringList{"2026-07-01 100 1000", "2026-07-15 10 1010", "2026-08-01 50 1060"}));
    QCOMPARE(listedBalance(kind), QStringLiteral("1.060,00"));
    QCOMPARE(shownDates().value(0), QStringLiteral("01.08.2026"));
    QCOMPARE(m_grid->model()->index(0, 3).data().toString(), QStringLiteral("1.060,00"));

    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    const auto move = [this](const QString &from, const QString &to) {
        const int row = shownDates().indexOf(from);
        QVERIFY2(row >= 0, qPrintable(from));
        VxClickGridCell(m_grid, row, 0);
        VxTypeIntoCell(m_grid, 0, to);
        // Another row clicked: the moved one is posted into the record.
        VxClickGridCell(m_grid, row == 0 ? 1 : 0, 0);
    };
    move(QStringLiteral("15.05.2026"), QStringLiteral("10.06.2026"));
    move(QStringLiteral("20.05.2026"), QStringLiteral("10.05.2026"));
    QVERIFY(!QTest::currentTestFailed());
    save();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(storedBalances(shape),
             (QStringList{"2026-05-01 500 500", "2026-05-10 7 507", "2026-06-01 200 707",
                          "2026-06-10 5 712", "2026-07-01 100 1000", "2026-07-15 10 1010",
                          "2026-08-01 50 1060"}));
}

void TestTransactionBalances::depotFollowsADeletedPurchase_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("typedLater");
    QTest::addColumn<bool>("moved"); // to 15 August instead of deleted
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: worked out", qPrintable(db)) << db << false << false;
        QTest::addRow("%s: units typed later", qPrintable(db)) << db << true << false;
        QTest::addRow("%s: moved to a later date", qPrintable(db)) << db << false << true;
    }
}

// "Wertpapierdetails" of a holding bought at 100 a unit (no prices) on 1 May, 1 June, 1 July and
// 1 August (5, 2, 3 and 1 units); with `typedLater` also on 1 September and 1 October, the units
// held on 1 September typed from a statement (20 where the rows give 12). The purchase of
// 1 June deleted, "Speichern": the units and values held after it follow (8 and 9 units), up to
// the typed row, which stays with the row after it; the depot shows what the rows give. The
// rows after the deletion kept 10 and 11 units, and the depot showed a value of 1.100,00 and a
// result of 200,00 for 900,00 paid. With `moved` the purchase is moved to 15 August instead:
// the rows between follow, and it holds the units of the rows before its new place.
void TestTransactionBalances::depotFollowsADeletedPurchase()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, typedLater);
    QFETCH(bool, moved);
    const TxnShape shape = shapeOf(TxnForm::Holding);
    // id, holding, date, kind, units, amount, units held, value, instalment, user's, imported
    QString purchases = QStringLiteral("(23, 1, '2026-07-01', 5, 3, 300, 10, 1000, 0, 1, 0), "
                                       "(24, 1, '2026-08-01', 5, 1, 100, 11, 1100, 0, 1, 0)");
    if (typedLater)
        purchases += QStringLiteral(", (25, 1, '2026-09-01', 5, 1, 100, 20, 2000, 0, 1, 0), "
                                    "(26, 1, '2026-10-01', 5, 1, 100, 21, 2100, 0, 1, 0)");
    open(TxnForm::Holding, dbKind, true,
         {QStringLiteral("INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, "
                         "VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum, VxPersWPUmsatzBez, "
                         "VxPersWPUmsatzAnteile, VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, "
                         "VxPersWPUmsatzBetragNeu, VxPersWPUmsatzSparrate, "
                         "VxPersWPUmsatzBenutzerDef, VxPersWPUmsatzImportiert) VALUES %1")
              .arg(purchases)});
    if (QTest::currentTestFailed())
        return;
    // The holding's rows: "date units units-held value".
    const auto holdingRows = [this] {
        QStringList rows;
        QSqlQuery query(m_app->db());
        query.exec(QStringLiteral(
            "SELECT VxPersWPUmsatzDatum, VxPersWPUmsatzAnteile, VxPersWPUmsatzAnteileNeu, "
            "VxPersWPUmsatzBetragNeu FROM VxPersWertpapierUmsatz WHERE VxPersWPUmsatzPersWPId = "
            "1 ORDER BY VxPersWPUmsatzDatum"));
        while (query.next())
            rows << query.value(0).toDate().toString(Qt::ISODate) + u' ' +
                        Var::toMoney(query.value(1)).toString() + u' ' +
                        Var::toMoney(query.value(2)).toString() + u' ' +
                        Var::toMoney(query.value(3)).toString();
        return rows;
    };
    // The depot's payments, value and result as the depot form shows them.
    const auto depot = [this] {
        return QStringList{depotCell(0, QStringLiteral("Einzahlung")),
                           depotCell(0, QStringLiteral("Depotwert")),
                           depotCell(0, QStringLiteral("Ergebnis"))};
    };
    QCOMPARE(depot(), typedLater ? (QStringList{"1.300,00", "2.100,00", "800,00"})
                                 : (QStringList{"1.100,00", "1.100,00", "0,00"}));

    const int purchase = shownDates().indexOf(QStringLiteral("01.06.2026"));
    QVERIFY(purchase >= 0);
    VxClickGridCell(m_grid, purchase, 0);
    if (moved) {
        VxTypeIntoCell(m_grid, 0, QStringLiteral("15.08.2026"));
    } else {
        VxModalDriver driver;
        QStringList asked;
        VxAnswerMessageBox(driver, asked, QMessageBox::Yes);
        VxClickGridMenuItem(m_grid, QStringLiteral("Löschen"));
        QTRY_VERIFY(driver.done());
        QCOMPARE(asked.size(), 1);
        m_grid->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_grid->window()));
    }
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    save();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QStringList expected{"2026-05-01 5 5 500", "2026-07-01 3 8 800", "2026-08-01 1 9 900"};
    if (moved)
        expected << QStringLiteral("2026-08-15 2 11 1100");
    if (typedLater)
        expected << QStringLiteral("2026-09-01 1 20 2000")
                 << QStringLiteral("2026-10-01 1 21 2100");
    QCOMPARE(holdingRows(), expected);
    m_editing->close();
    QTRY_VERIFY(!qobject_cast<TFrmVxPersWertpapier *>(m_form.data())->DetailsForm());
    QCOMPARE(depot(), typedLater ? (QStringList{"1.100,00", "2.100,00", "1.000,00"})
                      : moved    ? (QStringList{"1.100,00", "1.100,00", "0,00"})
                                 : (QStringList{"900,00", "900,00", "0,00"}));
}

void TestTransactionBalances::emptyBalanceCountsOn_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<TxnForm>("kind");
    QTest::addColumn<bool>("plan");
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const TxnForm form : {TxnForm::Deposit, TxnForm::BuildingSociety})
            for (const bool plan : {false, true})
                QTest::addRow("%s: %s, %s", qPrintable(db), qPrintable(shapeOf(form).caption),
                              plan ? "savings plan" : "payment")
                    << db << form << plan;
}

// The contract's newest rows stored without a balance, as older versions kept them: a payment
// of 1 July without an amount and one of 1 August of 300,00. A payment of 1 September saved, or
// a savings plan of 10,00 a month from 1 October generated as the contract comes up: the new
// rows count on from 1.000,00 (700,00 and the 300,00), the contract's balance in its list
// and the grid follow, and the empty balances are stored as they count. An empty balance
// counted as 0: the contract stood at 50,00 after the payment, at 30,00 after the plan.
void TestTransactionBalances::emptyBalanceCountsOn()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    QFETCH(bool, plan);
    const TxnShape shape = shapeOf(kind);
    QStringList rows = accountRows(kind, {QStringLiteral("'2026-07-01', NULL, NULL"),
                                          QStringLiteral("'2026-08-01', 300, NULL")});
    if (plan)
        rows << (kind == TxnForm::Deposit
                     ? QStringLiteral("UPDATE VxPersBankanlage SET VxPersBankAnlGenUmsaetze = 1, "
                                      "VxPersBankAnlSpardatum = '2026-10-01', "
                                      "VxPersBankAnlSparbetrag = 10, "
                                      "VxPersBankAnlSparIntervall = 2, VxPersBankAnlSparTag = 1")
                     : QStringLiteral("UPDATE VxPersBSV SET VxPersBSVGenSparumsaetze = 1, "
                                      "VxPersBSVSpardatum = '2026-10-01', "
                                      "VxPersBSVSparbetrag = 10, VxPersBSVSparIntervall = 2, "
                                      "VxPersBSVSparTag = 1"));
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    open(kind, dbKind, !plan, rows);
    if (QTest::currentTestFailed())
        return;
    QStringList expected{"2026-05-01 500 500", "2026-06-01 200 700", "2026-07-01 - 700",
                         "2026-08-01 300 1000"};
    if (plan) {
        expected << "2026-10-01 10 1010"
                 << "2026-11-01 10 1020"
                 << "2026-12-01 10 1030";
    } else {
        VxClickGridCell(m_grid, 0, 0);
        VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
        typeRow(shape, QStringLiteral("01.09.2026"), QString(), QStringLiteral("50"));
        QVERIFY(!QTest::currentTestFailed());
        expected << "2026-09-01 50 1050";
        save();
    }
    QCoreApplication::processEvents();
    const QString balance = plan ? QStringLiteral("1.030,00") : QStringLiteral("1.050,00");
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(storedBalances(shape), expected);
    QCOMPARE(listedBalance(kind), balance);
    QCOMPARE(m_grid->model()->index(0, 3).data().toString(), balance);
}

void TestTransactionBalances::generatedBalanceShownInTheList_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety});
}

// Two contracts of the person with a savings plan of 10,00 a month from 1 October, the first at
// 700,00, the second without rows; the list of the contracts on the overview page. Showing a
// contract books October to December: the first as the window opens, the second as the
// adviser moves to it in the list. Without "Ändern" or "Speichern" the list's "Stand" of the
// contract shown (its cell and the field), and the contract's own balance, are the stored
// balance (730,00 and 30,00). They kept the balance of before the rows until the next save.
void TestTransactionBalances::generatedBalanceShownInTheList()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    const TxnShape shape = shapeOf(kind);
    QStringList rows = accountRows(kind);
    rows << (kind == TxnForm::Deposit
                 ? QStringLiteral("UPDATE VxPersBankanlage SET VxPersBankAnlGenUmsaetze = 1, "
                                  "VxPersBankAnlSpardatum = '2026-10-01', "
                                  "VxPersBankAnlSparbetrag = 10, "
                                  "VxPersBankAnlSparIntervall = 2, VxPersBankAnlSparTag = 1")
                 : QStringLiteral("UPDATE VxPersBSV SET VxPersBSVGenSparumsaetze = 1, "
                                  "VxPersBSVSpardatum = '2026-10-01', "
                                  "VxPersBSVSparbetrag = 10, VxPersBSVSparIntervall = 2, "
                                  "VxPersBSVSparTag = 1"));
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    open(kind, dbKind, false, rows, true, true);
    if (QTest::currentTestFailed())
        return;
    auto *form = qobject_cast<TFrmVxPersKtoAnlage *>(m_form.data());
    QVERIFY(form && form->OverviewGrid());
    form->SetActivePage(0);
    CDbGrid *list = form->OverviewGrid();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    const QString owner = kind == TxnForm::Deposit ? QStringLiteral("VxPersBankAnlUmsatzAnlId")
                                                   : QStringLiteral("VxPersBSVUmsatzBSVId");
    const auto storedBalance = [&](int contract) {
        QSqlQuery query(m_app->db());
        query.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4 ORDER BY %5 DESC")
                       .arg(shape.running, shape.table, owner)
                       .arg(contract)
                       .arg(shape.date));
        return query.next() ? Var::toMoney(query.value(0)).toString(2) : QStringLiteral("-");
    };
    const QString key = kind == TxnForm::Deposit ? QStringLiteral("VxPersBankAnlId")
                                                 : QStringLiteral("VxPersBSVId");
    QSet<int> shown;
    for (int step = 0; step < 2; ++step) {
        if (step == 1) {
            // The other contract: a row up or down in the list, as the first one stands.
            list->setFocus();
            QTRY_VERIFY(list->hasFocus());
            QTest::keyClick(list, list->DataSet()->RecNo() == 1 ? Qt::Key_Down : Qt::Key_Up);
        }
        QCoreApplication::processEvents();
        const int contract = int(form->ContractTable()->FieldByName(key).AsInteger());
        QVERIFY(!shown.contains(contract));
        shown << contract;
        QCOMPARE(storedBalance(contract),
                 contract == 1 ? QStringLiteral("730.00") : QStringLiteral("30.00"));
        const QString balance = contract == 1 ? QStringLiteral("730,00") : QStringLiteral("30,00");
        QCOMPARE(listedBalance(kind), balance);
        QCOMPARE(overviewBalance(kind), balance);
        QCOMPARE(contractBalance(kind), balance);
    }
    QCOMPARE(messages.texts(), QStringList());
}

void TestTransactionBalances::clearedBalanceWorkedOut_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety});
}

// The balance of 1 July typed from a bank statement (1.000,00 where the rows give 800,00),
// those of 1 August worked out from it and of 1 September typed again. "Kontostand" of 1 July
// cleared, "Speichern": the row is stored with the balance worked out for it, 1 August follows
// it, and the re-posting stops at the typed one of 1 September, which stays the contract's
// balance. The cleared balance was stored empty.
void TestTransactionBalances::clearedBalanceWorkedOut()
{
    QFETCH(QString, dbKind);
    QFETCH(TxnForm, kind);
    const TxnShape shape = shapeOf(kind);
    open(kind, dbKind, true,
         accountRows(kind, {QStringLiteral("'2026-07-01', 100, 1000"),
                            QStringLiteral("'2026-08-01', 50, 1050"),
                            QStringLiteral("'2026-09-01', 10, 2000")}));
    if (QTest::currentTestFailed())
        return;
    clickRowOf(QStringLiteral("01.07.2026"), 0);
    clearCell(3);
    QVERIFY(!QTest::currentTestFailed());
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    save();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(storedBalances(shape),
             (QStringList{"2026-05-01 500 500", "2026-06-01 200 700", "2026-07-01 100 800",
                          "2026-08-01 50 850", "2026-09-01 10 2000"}));
    QCOMPARE(listedBalance(kind), QStringLiteral("2.000,00"));
}

VX_APPLICATION_TEST_MAIN(TestTransactionBalances)
#include "tst_transactionbalances.moc"
