// Transactions typed into the grids of the contract forms as the adviser enters them one after
// the other: bank deposits, building-society contracts, a holding's transactions in
// "Wertpapierdetails" and a loan's payment plan. The stored rows and what the grid shows are
// checked.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "Clock.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMessageBoxSteps.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/forms/CMasterDetailView.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersKredit.h"
#include "assets/forms/TFrmVxPersWertpapier.h"
#include "assets/forms/TFrmVxPersWertpapierDtl.h"

#include <QSet>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace {

// The contract forms whose transactions are typed into a grid of the record being edited.
enum class TxnForm { Deposit, BuildingSociety, Holding, LoanPlan };

// Where a form keeps its transactions and how the adviser types one.
struct TxnShape
{
    QString caption; // of the window the grid is in
    QString table, owner, date, amount;
    QString running; // the running balance (units for a holding)
    int amountColumn = 0;
    int unitsColumn = -1; // a holding's units
    int kindColumn = -1;  // the kind, chosen from the cell's list
    QString kind;
    bool newestFirst = true;
};

TxnShape shapeOf(TxnForm form)
{
    const QString payment = QStringLiteral("Einzahlung / Kauf");
    switch (form) {
    case TxnForm::Deposit:
        return {.caption = QStringLiteral("Bankanlagen"),
                .table = QStringLiteral("VxPersBankanlageUmsatz"),
                .owner = QStringLiteral("VxPersBankAnlUmsatzAnlId = 1"),
                .date = QStringLiteral("VxPersBankAnlUmsatzDatum"),
                .amount = QStringLiteral("VxPersBankAnlUmsatzBetrag"),
                .running = QStringLiteral("VxPersBankAnlUmsatzStand"),
                .amountColumn = 2,
                .kindColumn = 1,
                .kind = payment};
    case TxnForm::BuildingSociety:
        return {.caption = QStringLiteral("Bausparverträge"),
                .table = QStringLiteral("VxPersBSVUmsatz"),
                .owner = QStringLiteral("VxPersBSVUmsatzBSVId = 1"),
                .date = QStringLiteral("VxPersBSVUmsatzDatum"),
                .amount = QStringLiteral("VxPersBSVUmsatzBetrag"),
                .running = QStringLiteral("VxPersBSVUmsatzStand"),
                .amountColumn = 2,
                .kindColumn = 1,
                .kind = payment};
    case TxnForm::Holding:
        return {.caption = QStringLiteral("Wertpapierdetails"),
                .table = QStringLiteral("VxPersWertpapierUmsatz"),
                .owner = QStringLiteral("VxPersWPUmsatzPersWPId = 1"),
                .date = QStringLiteral("VxPersWPUmsatzDatum"),
                .amount = QStringLiteral("VxPersWPUmsatzBetrag"),
                .running = QStringLiteral("VxPersWPUmsatzAnteileNeu"),
                .amountColumn = 3,
                .unitsColumn = 2,
                .kindColumn = 1,
                .kind = payment};
    case TxnForm::LoanPlan:
        // The payment plan stands oldest first.
        return {.caption = QStringLiteral("Kredite, Zahlungsplan"),
                .table = QStringLiteral("VxPersKreditUmsatz"),
                .owner = QStringLiteral("VxPersKrUmsatzKrId = 1"),
                .date = QStringLiteral("VxPersKrUmsatzDatum"),
                .amount = QStringLiteral("VxPersKrUmsatzRate"),
                .running = QStringLiteral("VxPersKrUmsatzRest"),
                .amountColumn = 1,
                .kind = QString(),
                .newestFirst = false};
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(TxnForm)

namespace {

// One row per database and form, named "<database>: <window>".
void addFormRows(const QList<TxnForm> &forms)
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<TxnForm>("kind");
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const TxnForm form : forms)
            QTest::newRow(qPrintable(db + QStringLiteral(": ") + shapeOf(form).caption))
                << db << form;
}

} // namespace

class TestTransactionRowsEntered : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void ctrlNPostsTheTypedRowFirst_data();
    void ctrlNPostsTheTypedRowFirst();
    void refusedRowStaysWithItsReason_data();
    void refusedRowStaysWithItsReason();
    void transactionsShownNewestFirst_data();
    void transactionsShownNewestFirst();
    void clickAfterTheDateLandsOnTheCellAimedAt_data();
    void clickAfterTheDateLandsOnTheCellAimedAt();
    void depotSumsAfterEachSave_data() { VxTestDatabases::addRows(); }
    void depotSumsAfterEachSave();
    void rowWithoutAmountRefused_data();
    void rowWithoutAmountRefused();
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
    void removedAmountRefused_data();
    void removedAmountRefused();

private:
    // The form of the kind on person 1's contract with two stored transactions (1 May and
    // 1 June 2026), or without `transactions` none, and the rows of `moreRows` (with
    // `secondContract` a deposit or building-society contract 2 of the person on account 102,
    // without rows, is stored before them), with `edit` its record in edit state ("Ändern"; for a
    // holding "Unterdepot ändern", which opens "Wertpapierdetails", else "Unterdepot anzeigen").
    // The grid of the transactions and a field of the record beside it.
    void open(TxnForm kind, const QString &dbKind, bool edit = true,
              const QStringList &moreRows = {}, bool transactions = true,
              bool secondContract = false);
    // The stored transactions of the contract by date: "date amount".
    QStringList stored(const TxnShape &shape) const;
    // The same with the running balance (units): "date amount balance", "-" for Null.
    QStringList storedBalances(const TxnShape &shape) const;
    // The contract's balance as the list of the person's contracts shows it.
    QString listedBalance(TxnForm kind) const;
    // The same in the overview's cell of the current contract, and in the contract's own field.
    QString overviewBalance(TxnForm kind) const;
    QString contractBalance(TxnForm kind) const;
    // The statements that give the deposit's or building-society contract's stored rows the
    // balances worked out for them (500,00 and 700,00), and more of its rows ("date, amount,
    // balance" as SQL values, keys from 23).
    static QStringList accountRows(TxnForm kind, const QStringList &more = {});
    // The dates the grid shows, top to bottom.
    QStringList shownDates() const;
    void typeRow(const TxnShape &shape, const QString &date, const QString &units,
                 const QString &amount);
    // Empties the cell of the grid's current row in the column as the user does: F2 opens its
    // editor with the text, which is selected and deleted.
    void clearCell(int column);
    // The row of the grid showing the date, clicked in the column.
    void clickRowOf(const QString &date, int column);
    void save();
    // The depot form's cell of the column with the caption: the first depot's (level 0) or its
    // first holding's (level 1).
    QString depotCell(int level, const QString &caption) const;

    std::unique_ptr<KindFormsFixture> m_app;
    std::unique_ptr<CFixedClock> m_clock;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmBase> m_form;
    QPointer<TFrmBase> m_editing; // the window the record is edited in
    CDbGrid *m_grid = nullptr;
    QWidget *m_otherField = nullptr;
};

void TestTransactionRowsEntered::cleanup()
{
    delete m_main.data();
    delete m_form.data();
    m_app.reset();
    m_clock.reset();
    m_grid = nullptr;
    m_otherField = nullptr;
}

void TestTransactionRowsEntered::open(TxnForm kind, const QString &dbKind, bool edit,
                                      const QStringList &moreRows, bool transactions,
                                      bool secondContract)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    RegisterPersSecuritiesTableClasses();
    m_clock = std::make_unique<CFixedClock>(QDate(2026, 12, 1));
    const auto rows = [this](const QStringList &statements) { return m_app->exec(statements); };
    QString formClass;
    bool written = false;
    switch (kind) {
    case TxnForm::Deposit:
        formClass = TFrmVxPersBankanlage::FormClass;
        written =
            m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) &&
            (!transactions || (m_app->addDepositRow(21, 1, QStringLiteral("2026-05-01"), "500") &&
                               m_app->addDepositRow(22, 1, QStringLiteral("2026-06-01"), "200")));
        break;
    case TxnForm::BuildingSociety:
        formClass = TFrmVxPersBSV::FormClass;
        written = m_app->addBSV(101, 1, 1, QStringLiteral("2030-06-30")) &&
                  (!transactions ||
                   rows({"INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, VxPersBSVUmsatzBSVId, "
                         "VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, VxPersBSVUmsatzBetrag, "
                         "VxPersBSVUmsatzStand, VxPersBSVUmsatzIstSpar, VxPersBSVUmsatzIstZins, "
                         "VxPersBSVUmsatzBenutzerDef) VALUES (21, 1, '2026-05-01', 5, 500, 500, "
                         "0, 0, 1), (22, 1, '2026-06-01', 5, 200, 700, 0, 0, 1)"}));
        break;
    case TxnForm::Holding:
        formClass = TFrmVxPersWertpapier::FormClass;
        written = rows(
            {"INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, VxWPWhrgId, "
             "VxWPAusgabeaufschlag, VxWPKursupdate) VALUES (10, 'Euro-Fonds', 'EF0010', 1, 0, 0)",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
             "VxPersKtoFremd) VALUES (100, 1, 2, 'D-100', 0)",
             "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
             "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (1, 100, 10, 0, 0)"});
        written =
            written &&
            (!transactions ||
             rows({"INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
                   "VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzAnteile, "
                   "VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, "
                   "VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, VxPersWPUmsatzImportiert) "
                   "VALUES (21, 1, '2026-05-01', 5, 5, 500, 5, 500, 0, 1, 0), "
                   "(22, 1, '2026-06-01', 5, 2, 200, 7, 700, 0, 1, 0)"}));
        break;
    case TxnForm::LoanPlan:
        formClass = TFrmVxPersKredit::FormClass;
        written = m_app->addLoan(101, 1, 1, QStringLiteral("Baukredit")) &&
                  (!transactions ||
                   rows({"INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
                         "VxPersKrUmsatzDatum, VxPersKrUmsatzRate, VxPersKrUmsatzZins, "
                         "VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, VxPersKrUmsatzRest, "
                         "VxPersKrUmsatzStErg) VALUES (21, 1, '2026-05-01', 500, 0, 500, 0, "
                         "99500, 0), (22, 1, '2026-06-01', 200, 0, 200, 0, 99300, 0)"}));
        break;
    }
    QVERIFY(written);
    if (secondContract)
        QVERIFY(kind == TxnForm::Deposit
                    ? m_app->addDeposit(102, 2, 1, QStringLiteral("2031-12-31"))
                    : m_app->addBSV(102, 2, 1, QStringLiteral("2031-12-31")));
    QVERIFY(moreRows.isEmpty() || rows(moreRows));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *form = qobject_cast<TFrmVxPersAssetBasis *>(m_main->CreateChildByClassName(formClass));
    QVERIFY(form);
    m_form = form;
    form->SetRightsApplied(true);
    form->ShowForm();
    form->ShowPersonContracts(1);
    // The contracts of the person as the container opens them.
    auto *contracts = qobject_cast<CDbTable *>(form->CurrentSource()->DataSet());
    QVERIFY(contracts);
    contracts->Reopen();
    QVERIFY(!contracts->IsEmpty());
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    m_editing = form;
    switch (kind) {
    case TxnForm::Deposit: {
        auto *deposits = static_cast<TFrmVxPersBankanlage *>(form);
        m_grid = deposits->grdUmsatz;
        m_otherField = deposits->txtZielsumme;
        break;
    }
    case TxnForm::BuildingSociety: {
        auto *contracts = static_cast<TFrmVxPersBSV *>(form);
        m_grid = contracts->grdUmsatz;
        m_otherField = contracts->txtSumme;
        break;
    }
    case TxnForm::Holding: {
        auto *depots = static_cast<TFrmVxPersWertpapier *>(form);
        depots->grdVxPersWPData->FocusRow(1, 0);
        QTest::mouseClick(edit ? static_cast<QAbstractButton *>(depots->tbtnWPEdit)
                               : depots->tbtnWPAufruf,
                          Qt::LeftButton);
        TFrmVxPersWertpapierDtl *details = depots->DetailsForm();
        QVERIFY(details);
        details->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(details));
        m_editing = details;
        m_grid = details->grdUmsatz;
        m_otherField = details->edtSparbetrag;
        QCOMPARE(details->srcPersWP->DataSet()->IsEditing(), edit);
        return;
    }
    case TxnForm::LoanPlan: {
        auto *loans = static_cast<TFrmVxPersKredit *>(form);
        QTabWidget *pages = form->OverviewPageControl();
        if (pages)
            pages->setCurrentIndex(pages->count() - 1);
        loans->pgPersKreditZhlgDaten->setCurrentWidget(loans->grdPersKreditUmsatz->parentWidget());
        m_grid = loans->grdPersKreditUmsatz;
        m_otherField = loans->txtPersKreditBerater;
        break;
    }
    }
    if (!edit)
        return;
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QVERIFY(form->CurrentSource()->DataSet()->IsEditing());
}

QStringList TestTransactionRowsEntered::stored(const TxnShape &shape) const
{
    QStringList rows;
    QSqlQuery query(m_app->db());
    query.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %1")
                   .arg(shape.date, shape.amount, shape.table, shape.owner));
    while (query.next())
        rows << query.value(0).toDate().toString(Qt::ISODate) + u' ' +
                    Var::toMoney(query.value(1)).toString(2);
    return rows;
}

QStringList TestTransactionRowsEntered::storedBalances(const TxnShape &shape) const
{
    QStringList rows;
    QSqlQuery query(m_app->db());
    query.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 ORDER BY %1")
                   .arg(shape.date, shape.amount, shape.running, shape.table, shape.owner));
    const auto money = [&query](int column) {
        return query.value(column).isNull() ? QStringLiteral("-")
                                            : Var::toMoney(query.value(column)).toString();
    };
    while (query.next())
        rows << query.value(0).toDate().toString(Qt::ISODate) + u' ' + money(1) + u' ' + money(2);
    return rows;
}

QString TestTransactionRowsEntered::listedBalance(TxnForm kind) const
{
    const auto *form = qobject_cast<TFrmVxPersAssetBasis *>(m_form.data());
    if (!form || !form->CurrentSource() || !form->CurrentSource()->DataSet())
        return QStringLiteral("<no contracts>");
    return form->CurrentSource()
        ->DataSet()
        ->FieldByName(kind == TxnForm::Deposit ? QStringLiteral("VxPersBaAktStand")
                                               : QStringLiteral("VxPersBSVAktStand"))
        .DisplayText();
}

QString TestTransactionRowsEntered::overviewBalance(TxnForm kind) const
{
    const auto *form = qobject_cast<TFrmVxPersAssetBasis *>(m_form.data());
    CDbGrid *grid = form ? form->OverviewGrid() : nullptr;
    if (!grid)
        return QStringLiteral("<no overview>");
    const QString field = kind == TxnForm::Deposit ? QStringLiteral("VxPersBaAktStand")
                                                   : QStringLiteral("VxPersBSVAktStand");
    for (int column = 0; column < grid->ColumnCount(); ++column)
        if (grid->ColumnFieldName(column).compare(field, Qt::CaseInsensitive) == 0)
            return grid->model()->index(grid->DataSet()->RecNo() - 1, column).data().toString();
    return QStringLiteral("<no column>");
}

QString TestTransactionRowsEntered::contractBalance(TxnForm kind) const
{
    const auto *form = qobject_cast<TFrmVxPersKtoAnlage *>(m_form.data());
    if (!form || !form->ContractTable())
        return QStringLiteral("<no contract>");
    return form->ContractTable()
        ->FieldByName(kind == TxnForm::Deposit ? QStringLiteral("VxPersBaAktStand")
                                               : QStringLiteral("VxPersBSVAktStand"))
        .DisplayText();
}

QStringList TestTransactionRowsEntered::accountRows(TxnForm kind, const QStringList &more)
{
    // The deposit's rows are written with their amounts as balances.
    QStringList statements;
    if (kind == TxnForm::Deposit)
        statements << QStringLiteral("UPDATE VxPersBankanlageUmsatz SET "
                                     "VxPersBankAnlUmsatzStand = 700 WHERE "
                                     "VxPersBankAnlUmsatzId = 22");
    int id = 23;
    for (const QString &values : more)
        statements << (kind == TxnForm::Deposit
                           ? QStringLiteral("INSERT INTO VxPersBankanlageUmsatz "
                                            "(VxPersBankAnlUmsatzId, VxPersBankAnlUmsatzAnlId, "
                                            "VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzBetrag, "
                                            "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzBez, "
                                            "VxPersBankAnlUmsatzBenutzerDef) VALUES (%1, 1, %2, "
                                            "2, 1)")
                           : QStringLiteral("INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, "
                                            "VxPersBSVUmsatzBSVId, VxPersBSVUmsatzDatum, "
                                            "VxPersBSVUmsatzBetrag, VxPersBSVUmsatzStand, "
                                            "VxPersBSVUmsatzBez, VxPersBSVUmsatzIstSpar, "
                                            "VxPersBSVUmsatzIstZins, VxPersBSVUmsatzBenutzerDef) "
                                            "VALUES (%1, 1, %2, 5, 0, 0, 1)"))
                          .arg(id++)
                          .arg(values);
    return statements;
}

QStringList TestTransactionRowsEntered::shownDates() const
{
    QStringList dates;
    for (int row = 0; row < m_grid->model()->rowCount(); ++row)
        dates << m_grid->model()->index(row, 0).data().toString();
    return dates;
}

void TestTransactionRowsEntered::typeRow(const TxnShape &shape, const QString &date,
                                         const QString &units, const QString &amount)
{
    VxTypeIntoCell(m_grid, 0, date);
    if (shape.kindColumn >= 0)
        VxChooseInCell(m_grid, shape.kindColumn, shape.kind);
    if (shape.unitsColumn >= 0)
        VxTypeIntoCell(m_grid, shape.unitsColumn, units);
    VxTypeIntoCell(m_grid, shape.amountColumn, amount);
}

void TestTransactionRowsEntered::clearCell(int column)
{
    VxClickGridCell(m_grid, m_grid->currentIndex().row(), column);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != m_grid);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
}

void TestTransactionRowsEntered::clickRowOf(const QString &date, int column)
{
    const int row = shownDates().indexOf(date);
    QVERIFY2(row >= 0, qPrintable(date));
    VxClickGridCell(m_grid, row, column);
}

void TestTransactionRowsEntered::save()
{
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
}

QString TestTransactionRowsEntered::depotCell(int level, const QString &caption) const
{
    auto *depots = qobject_cast<TFrmVxPersWertpapier *>(m_form.data());
    CMasterDetailModel *model = depots ? depots->grdVxPersWPData->Model() : nullptr;
    if (!model)
        return QStringLiteral("<no depot form>");
    const QList<CMasterViewColumn> &columns = model->Columns(level);
    int column = -1;
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).caption == caption)
            column = c;
    QModelIndex row = model->index(0, column);
    if (level == 1) {
        const QModelIndex depot = model->index(0, 0);
        for (int r = 0; r < model->rowCount(depot) && !row.parent().isValid(); ++r)
            if (!model->IsHeading(model->index(r, 0, depot)))
                row = model->index(r, column, depot);
    }
    return row.data().toString();
}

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

// "Wertpapierdetails": purchases of 1000 and 500 saved, then of 200, 100 and 400 saved, the
// window closed: after each save the holding and its depot show the payments as the database
// holds them, as large as the value (no prices: the units held at the last purchase's price,
// 100 throughout), with no result. The
// holding's payments were read again only for another holding, so its depot showed a profit of
// the payments saved since.
void TestTransactionRowsEntered::depotSumsAfterEachSave()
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

void TestTransactionRowsEntered::balanceOfATypedRow_data()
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
void TestTransactionRowsEntered::balanceOfATypedRow()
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

void TestTransactionRowsEntered::balancesFollowEarlierPayments_data()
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
void TestTransactionRowsEntered::balancesFollowEarlierPayments()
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

void TestTransactionRowsEntered::depotFollowsADeletedPurchase_data()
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
void TestTransactionRowsEntered::depotFollowsADeletedPurchase()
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

void TestTransactionRowsEntered::emptyBalanceCountsOn_data()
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
void TestTransactionRowsEntered::emptyBalanceCountsOn()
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

void TestTransactionRowsEntered::generatedBalanceShownInTheList_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety});
}

// Two contracts of the person with a savings plan of 10,00 a month from 1 October, the first at
// 700,00, the second without rows; the list of the contracts on the overview page. Showing a
// contract books October to December: the first as the window opens, the second as the
// adviser moves to it in the list. Without "Ändern" or "Speichern" the list's "Stand" of the
// contract shown (its cell and the field), and the contract's own balance, are the stored
// balance (730,00 and 30,00). They kept the balance of before the rows until the next save.
void TestTransactionRowsEntered::generatedBalanceShownInTheList()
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

void TestTransactionRowsEntered::clearedBalanceWorkedOut_data()
{
    addFormRows({TxnForm::Deposit, TxnForm::BuildingSociety});
}

// The balance of 1 July typed from a bank statement (1.000,00 where the rows give 800,00),
// those of 1 August worked out from it and of 1 September typed again. "Kontostand" of 1 July
// cleared, "Speichern": the row is stored with the balance worked out for it, 1 August follows
// it, and the re-posting stops at the typed one of 1 September, which stays the contract's
// balance. The cleared balance was stored empty.
void TestTransactionRowsEntered::clearedBalanceWorkedOut()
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
