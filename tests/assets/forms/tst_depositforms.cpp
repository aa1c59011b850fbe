/*
 * Checks the bank-deposit form and, in one test, the building-society form, on databases seeded by
 * the fixture for each available kind. Most tests open the form through openDeposits and then work
 * on its tables directly. The account table is the master, and the deposit, rates and transactions
 * follow it as details that are posted, cancelled or deleted with it. Other tests go through the
 * controls, the container's buttons, or injected pickers and hooks. cleanup closes the forms after
 * every row, so each row starts from a freshly seeded database.
 */
#include "AssetKindFormsFixture.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CSideBar.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"

#include <QGuiApplication>
#include <QTest>

using namespace DepositsSchema;

// The bank-deposit form ("Bankanlagen"): the account with its deposit, rates and transactions
// as one editing unit, query-by-example on the joined deposit columns, the picks of bank and
// currency, and the hour-glass around the generation.
class TestDepositForms : public QObject, private AssetKindFormsFixture
{
    Q_OBJECT

private slots:
    // Without this, forms of one data row would stay open into the next.
    void cleanup() { closeForms(); }

    // Supplies the dbKind column that the test fetches, one row per database kind.
    void depositListing_data() { VxTestDatabases::addRows(); }
    void depositListing();
    void depositUnit_data();
    void depositUnit();
    void depositDeleteFailing();
    void depositRefusedAmountNamedByItsLabel_data() { VxTestDatabases::addRows(); }
    void depositRefusedAmountNamedByItsLabel();
    void depositCancelRestoresDetails_data() { VxTestDatabases::addRows(); }
    void depositCancelRestoresDetails();
    void depositGridsAndResort();
    void newTransactionSortedToTheTop_data();
    void newTransactionSortedToTheTop();
    void depositQueryByExample_data() { VxTestDatabases::addRows(); }
    void depositQueryByExample();
    void bankPick_data();
    void bankPick();
    void currencyPick_data();
    void currencyPick();
    void failedGenerationRestoresCursor();
};

// Only the person's accounts that have a deposit are listed, each carrying its deposit's
// columns; the person restriction is the linked sub-statement under EXISTS.
void TestDepositForms::depositListing()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{101, 102}));
    QCOMPARE(columnValues(account, AnlId), (QList<int>{1, 2}));
    // The statement is checked as text, after its parameters are bound.
    const QString sql = account.Stmt()->GetBoundSql().sql;
    QVERIFY2(sql.contains(QStringLiteral("EXISTS")), qPrintable(sql));
    QVERIFY(account.Stmt()->FindAttribute(TFrmVxPersAssetBasis::PersonStmtName));
    // Moves to account 101, the first listed, before reading its lookup fields.
    account.First();
    QCOMPARE(account.FieldByName(TFrmVxPersKtoAnlage::BankLookup).AsString(),
             QStringLiteral("Testbank"));
    QCOMPARE(account.FieldByName(TFrmVxPersKtoAnlage::PersonLookup).AsString(),
             QStringLiteral("Anders, Anna"));
    // The deposit detail follows the current account: account 101 carries deposit 1.
    QCOMPARE(form->DepositTable()->GetId(), 1);
}

void TestDepositForms::depositUnit_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("action");
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const char *action :
             {"insert posted", "insert cancelled", "insert without person", "delete"})
            QTest::newRow(qPrintable(kind + ": " + action)) << kind << QString::fromLatin1(action);
}

// Account, deposit and details are saved, discarded and deleted as one.
void TestDepositForms::depositUnit()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, action);
    // A fixed "today" keeps the number of generated instalments the same on every run.
    CFixedClock clock(QDate(2026, 12, 13));
    // Person 99 has no row, which drives the "insert without person" case.
    TFrmVxPersBankanlage *form = openDeposits(dbKind, action == "insert without person" ? 99 : 1);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    VxPersBankanlage &deposit = *form->DepositTable();
    // Counted before the insert, so the cancelled case can show that nothing was added.
    const int accountsBefore = m_app->count(PersonsSchema::PersKtoTable);

    if (action == "delete") {
        QVERIFY(account.Locate(PersonsSchema::PersKtoId, 101));
        account.Delete();
        // A delete commits by itself and leaves no transaction open.
        QVERIFY(!account.InTransaction());
        // Gone for good, with the deposit, its rates and its transactions.
        QCOMPARE(m_app->count(PersonsSchema::PersKtoTable, "VxPersKtoId = 101"), 0);
        QCOMPARE(m_app->count(AnlageTable, "VxPersBankAnlId = 1"), 0);
        QCOMPARE(m_app->count(KondTable), 0);
        QCOMPARE(m_app->count(UmsatzTable), 0);
        // The listing drops 101 at once, without being read again.
        QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{102}));
        return;
    }

    account.Insert();
    // Inserting on the account starts the shared transaction and puts the deposit detail into
    // Insert as well.
    QVERIFY(account.InTransaction());
    QCOMPARE(deposit.State(), CDataSetState::Insert);
    const CField &person = account.FieldByName(PersonsSchema::PersKtoPersId);
    if (action == "insert without person") {
        // No valid person row: the person stays empty (and is asked for on the post).
        QVERIFY(person.IsNull());
        account.Cancel();
        QVERIFY(!account.InTransaction());
        return;
    }
    QCOMPARE(person.AsInteger(), 1);
    account.FieldByName(PersonsSchema::PersKtoNr).SetValue(QStringLiteral("NEU"));
    deposit.FieldByName(AnlArt).SetValue(ArtSparplan);
    deposit.FieldByName(AnlWhrg).SetValue(1);
    // Turns on generation. With the start date 1 Nov 2026, day 1 and the clock at 13 Dec 2026, the
    // commit yields rows dated 1 Nov and 1 Dec (checked below).
    deposit.FieldByName(AnlGenUmsaetze).SetValue(1);
    deposit.FieldByName(AnlSparbetrag).SetValue(TestLoanMoney("50"));
    deposit.FieldByName(AnlSparIntervall).SetValue(2);
    deposit.FieldByName(AnlSpardatum).SetValue(QDate(2026, 11, 1));
    deposit.FieldByName(AnlSparTag).SetValue(1);
    VxPersBankanlageKond &rates = *form->RateTable();
    // The rate is appended inside the same unit, so cancelling the account discards it too.
    rates.Append();
    rates.FieldByName(KondVon).SetValue(QDate(2026, 11, 1));
    rates.FieldByName(KondSatz).SetValue(2.0);

    if (action == "insert cancelled") {
        account.Cancel();
        QVERIFY(!account.InTransaction());
        QCOMPARE(m_app->count(PersonsSchema::PersKtoTable), accountsBefore);
        // The counts match the seeded data: neither the deposit nor the rate of the cancelled
        // insert reaches the tables.
        QCOMPARE(m_app->count(AnlageTable), 3);
        QCOMPARE(m_app->count(KondTable), 1);
        return;
    }
    account.Post();
    QVERIFY(!account.InTransaction());
    // The new id is known only after the post, so it is looked up by the account number typed
    // above.
    const int accountId = m_app
                              ->value("SELECT VxPersKtoId FROM VxPersKto WHERE VxPersKtoNr = "
                                      "'NEU'")
                              .toInt();
    QVERIFY(accountId > 0);
    const int depositId =
        m_app
            ->value(QStringLiteral("SELECT VxPersBankAnlId FROM VxPersBankanlage WHERE "
                                   "VxPersBankAnlKtoId = %1")
                        .arg(accountId))
            .toInt();
    QVERIFY(depositId > 0);
    QCOMPARE(m_app->count(KondTable, QStringLiteral("VxPersBankAnlKondAnlId = %1").arg(depositId)),
             1);
    // The commit generated the instalments of November and December.
    QCOMPARE(
        m_app->count(UmsatzTable, QStringLiteral("VxPersBankAnlUmsatzAnlId = %1").arg(depositId)),
        2);
    // The transaction detail shows both generated rows without being reopened.
    QCOMPARE(form->TransactionTable()->RecordCount(), 2);
    {
        // In the grid's order, the latest first, as a reading of them lists them; the latest
        // current.
        CDbTable &txns = *form->TransactionTable();
        const int date = txns.FieldIndex(UmsatzDatum);
        QCOMPARE(txns.RecordValue(0, date).toDate(), QDate(2026, 12, 1));
        QCOMPARE(txns.RecordValue(1, date).toDate(), QDate(2026, 11, 1));
        QCOMPARE(txns.FieldByName(UmsatzDatum).AsDate(), QDate(2026, 12, 1));
    }
    {
        QCOMPARE(account.FieldByName(PersonsSchema::PersKtoId).AsInteger(), accountId);
        QCOMPARE(account.FieldByName(AnlId).AsInteger(), depositId);
        // Sorted because the listing order after an insert is not part of the check.
        QList<int> listed = columnValues(account, PersonsSchema::PersKtoId);
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, (QList<int>{101, 102, accountId}));
    }
}

// A text the amount field refuses is reported with the label beside its control.
void TestDepositForms::depositRefusedAmountNamedByItsLabel()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    VxPersBankanlage &deposit = *form->DepositTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 101));
    account.Edit();
    QVERIFY(form->txtSparbetrag->isEnabled() && !form->txtSparbetrag->isReadOnly());
    // Queues Ok answers so that any box raised on the way is closed; only the first text is
    // compared.
    VxMessageBoxAnswer ok({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
    form->txtSparbetrag->setFocus();
    form->txtSparbetrag->selectAll();
    QTest::keyClicks(form->txtSparbetrag, "abc");
    // Return hands the typed text to the field, which triggers the conversion that fails.
    QTest::keyClick(form->txtSparbetrag, Qt::Key_Return);
    QTRY_VERIFY(ok.shown());
    QCOMPARE(ok.text(), QStringLiteral("'abc' ist kein gültiger Betrag für das Feld "
                                       "'Sparbetrag /-intervall'."));
    // The field stays null while the control keeps the refused text, so the input is not lost.
    QVERIFY(deposit.FieldByName(AnlSparbetrag).IsNull());
    QCOMPARE(form->txtSparbetrag->text(), QStringLiteral("abc"));
    account.Cancel();
}

// A delete the database refuses is rolled back: nothing stays pending for a later save and the
// account is listed again.
void TestDepositForms::depositDeleteFailing()
{
    TFrmVxPersBankanlage *form = openDeposits(VxTestDatabases::SQLite);
    // An SQLite trigger aborts every delete on VxPersKto, so Delete throws VxError.
    QVERIFY(m_app->exec({"CREATE TRIGGER TstKeepAccounts BEFORE DELETE ON VxPersKto "
                         "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"}));
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 101));
    bool failed = false;
    try {
        account.Delete();
    } catch (const VxError &) {
        failed = true;
    }
    QVERIFY(failed);
    // The failure leaves no transaction open.
    QVERIFY(!account.InTransaction());
    QCOMPARE(m_app->count(PersonsSchema::PersKtoTable, "VxPersKtoId = 101"), 1);
    QCOMPARE(m_app->count(AnlageTable, "VxPersBankAnlId = 1"), 1);
    QList<int> listed = columnValues(account, PersonsSchema::PersKtoId);
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, (QList<int>{101, 102}));
    // The next save of another account does not carry the refused delete along.
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 102));
    account.Edit();
    account.FieldByName(PersonsSchema::PersKtoNr).SetValue(QStringLiteral("K-102b"));
    account.Post();
    QCOMPARE(m_app->count(PersonsSchema::PersKtoTable, "VxPersKtoId = 101"), 1);
}

// A cancelled edit leaves deposit, rates and transactions as they were stored and shown.
void TestDepositForms::depositCancelRestoresDetails()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 101));
    account.Edit();
    QCOMPARE(form->DepositTable()->State(), CDataSetState::Edit);
    // These changes live only in memory until the account is posted or cancelled.
    form->DepositTable()->FieldByName(AnlFaellig).SetValue(QDate(2040, 1, 1));
    VxPersBankanlageKond &rates = *form->RateTable();
    rates.Edit();
    rates.FieldByName(KondSatz).SetValue(9.0);
    rates.Post();
    VxPersBankanlageUmsatz &rows = *form->DepositTransactionTable();
    rows.Append();
    rows.FieldByName(UmsatzDatum).SetValue(QDate(2022, 1, 1));
    rows.FieldByName(UmsatzBez).SetValue(2);
    rows.FieldByName(UmsatzBetrag).SetValue(TestLoanMoney("100"));
    rows.Post();
    account.Cancel();
    QVERIFY(!account.InTransaction());
    // The stored rate is still the seeded 1.5.
    QCOMPARE(m_app->value("SELECT VxPersBankAnlKondSatz FROM VxPersBankanlageKond").toDouble(),
             1.5);
    QCOMPARE(m_app->count(UmsatzTable), 1);
    QCOMPARE(m_app->dateValue("SELECT VxPersBankAnlFaellig FROM VxPersBankanlage WHERE "
                              "VxPersBankAnlId = 1"),
             QDate(2030, 6, 30));
    // The shown rows are restored too, not only the stored ones.
    QCOMPARE(rates.FieldByName(KondSatz).AsFloat(), 1.5);
    QCOMPARE(rows.RecordCount(), 1);
    // The account's joined deposit column shows the restored maturity as well.
    QCOMPARE(account.FieldByName(AnlFaellig).AsDate(), QDate(2030, 6, 30));
}

// The grids are read-only while the account is browsed; a posted rate or transaction stays
// current although the rows are sorted again.
void TestDepositForms::depositGridsAndResort()
{
    TFrmVxPersBankanlage *form = openDeposits(VxTestDatabases::SQLite);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 101));
    // While browsing, both grids are read-only and the transaction source does not switch to edit
    // on its own; Edit turns all three over.
    QVERIFY(form->grdKond->ReadOnly());
    QVERIFY(form->grdUmsatz->ReadOnly());
    QVERIFY(!form->srcBankanlageUmsatz->AutoEdit());
    account.Edit();
    QVERIFY(!form->grdKond->ReadOnly());
    QVERIFY(!form->grdUmsatz->ReadOnly());
    QVERIFY(form->srcBankanlageUmsatz->AutoEdit());

    VxPersBankanlageKond &rates = *form->RateTable();
    rates.Append();
    rates.FieldByName(KondVon).SetValue(QDate(2018, 1, 1));
    rates.FieldByName(KondBis).SetValue(QDate(2019, 12, 31));
    rates.FieldByName(KondSatz).SetValue(0.5);
    rates.Post();
    QCOMPARE(rates.FieldByName(KondVon).AsDate(), QDate(2018, 1, 1));
    // The posted rate stays the current record after the rows are sorted again.
    QCOMPARE(rates.RecNo(), 1);

    VxPersBankanlageUmsatz &rows = *form->DepositTransactionTable();
    rows.Append();
    rows.FieldByName(UmsatzDatum).SetValue(QDate(2020, 3, 1));
    rows.FieldByName(UmsatzBez).SetValue(2);
    rows.FieldByName(UmsatzBetrag).SetValue(TestLoanMoney("100"));
    rows.Post();
    const int posted = int(rows.FieldByName(UmsatzId).AsInteger());
    // The posted id differs from the seeded row 21, so the order compared below tells the two
    // apart.
    QVERIFY(posted != 21);
    // Newest first: the older row moved behind row 21 and is still the current one.
    QCOMPARE(columnValues(rows, UmsatzId), (QList<int>{21, posted}));
    QCOMPARE(rows.FieldByName(UmsatzId).AsInteger(), posted);
    account.Post();
    // One post of the account stores both details: the seeded rate and transaction plus the two
    // new ones.
    QCOMPARE(m_app->count(KondTable), 2);
    QCOMPARE(m_app->count(UmsatzTable), 2);
    // After the post, the grids are read-only again.
    QVERIFY(form->grdKond->ReadOnly());
}

void TestDepositForms::newTransactionSortedToTheTop_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("formClass");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // FormClass selects which form openInContainer opens for the row.
        QTest::newRow(qPrintable(kind + ": deposit")) << kind << TFrmVxPersBankanlage::FormClass;
        QTest::newRow(qPrintable(kind + ": building society")) << kind << TFrmVxPersBSV::FormClass;
    }
}

// "Ändern" on a contract with two transactions and a new one typed below them, dated after
// both: leaving it with Up posts it to the top and goes to the row above it, and "Speichern"
// then stores it. Taken before the post, the row's bookmark did not survive the post's new
// order: "Der Datensatz ist nicht mehr vorhanden.", and the save after it could fail the same
// way.
void TestDepositForms::newTransactionSortedToTheTop()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, formClass);
    // Builds its own fixture instead of calling openDeposits, because the contract and its rows
    // depend on the form kind.
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    const bool deposit = formClass == TFrmVxPersBankanlage::FormClass;
    // Gives the transaction table and owner column names used in the final count.
    const StoredContractColumns c = storedContractColumns(formClass);
    const QString key = deposit ? UmsatzId : BuildingSocietySchema::UmsatzId;
    if (deposit) {
        QVERIFY(m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) &&
                m_app->addDepositRow(21, 1, QStringLiteral("2021-05-01"), QStringLiteral("500")) &&
                m_app->addDepositRow(22, 1, QStringLiteral("2022-05-01"), QStringLiteral("200")));
    } else {
        QVERIFY(m_app->addBSV(101, 1, 1, QStringLiteral("2030-06-30")));
        // Seeds two transactions, 21 and 22, dated 2021 and 2022, so the typed 2023 row sorts
        // above both.
        for (const auto &[id, date] : {std::pair{21, "2021-05-01"}, {22, "2022-05-01"}})
            QVERIFY(m_app->exec(
                {QStringLiteral("INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, "
                                "VxPersBSVUmsatzBSVId, VxPersBSVUmsatzDatum, "
                                "VxPersBSVUmsatzBez, VxPersBSVUmsatzBetrag, "
                                "VxPersBSVUmsatzStand, VxPersBSVUmsatzIstSpar, "
                                "VxPersBSVUmsatzIstZins, VxPersBSVUmsatzBenutzerDef) VALUES "
                                "(%1, 1, '%2', 2, 100, 100, 0, 0, 1)")
                     .arg(id)
                     .arg(QLatin1String(date))}));
    }
    TFrmVxPersKtoAnlage *form = openInContainer(formClass, 1);
    QVERIFY(form);
    QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Edit);
    auto *grid = form->findChild<CDbGrid *>(QStringLiteral("grdUmsatz"));
    QVERIFY(grid);
    // The form window must be active for the typed keys to reach the grid.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.data()));
    // The helper adds the row, runs the callback to type the date into column 0 and the amount
    // into column 2, then leaves the row with Up and checks where it lands.
    VxNewRowSortedToTheTop(grid, key, [grid] {
        VxTypeIntoCell(grid, 0, QStringLiteral("01.03.2023"));
        VxTypeIntoCell(grid, 2, QStringLiteral("300"));
    });
    // A failure inside the helper is recorded without ending this function, hence the early
    // return.
    if (QTest::currentTestFailed())
        return;

    {
        VxMessageBoxAnswer messages(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        // Processes events so that any message box raised by the save is shown before its texts
        // are compared.
        QCoreApplication::processEvents();
        QCOMPARE(messages.texts(), QStringList());
    }
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Browse);
    // Three rows: the two seeded ones plus the one typed.
    QCOMPARE(m_app->count(c.transactions, c.owner + QStringLiteral(" = 1")), 3);
    QCOMPARE(m_app->dateValue(QStringLiteral("SELECT MAX(%1) FROM %2")
                                  .arg(deposit ? UmsatzDatum : BuildingSocietySchema::UmsatzDatum,
                                       c.transactions)),
             QDate(2023, 3, 1));
}

// In query mode the deposit controls edit the account's joined columns: a search on the
// maturity becomes a condition on the "t2" column and finds the account.
void TestDepositForms::depositQueryByExample()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    // Outside query mode, the maturity control is bound to the deposit source.
    QCOMPARE(form->txtFaellig->DataSource(), form->srcBankanlage);
    account.InitQuery();
    // In query mode, every contract control is rebound to the account source, so the example
    // values go into the account's joined columns.
    for (QWidget *control : form->ContractControls()) {
        if (auto *edit = qobject_cast<CDbEdit *>(control))
            QCOMPARE(edit->DataSource(), form->srcBankanlageKto);
        else if (auto *combo = qobject_cast<CDbLookupComboBox *>(control))
            QCOMPARE(combo->DataSource(), form->srcBankanlageKto);
        else
            QCOMPARE(qobject_cast<CDbCheckBox *>(control)->DataSource(), form->srcBankanlageKto);
    }
    QCOMPARE(form->txtKtoNr->DataSource(), form->srcBankanlageKto);
    // The rate grid stays read-only in query mode.
    QVERIFY(form->grdKond->ReadOnly());
    // Only account 102 matches this maturity.
    account.FieldByName(AnlFaellig).SetValue(QDate(2031, 12, 31));
    account.PostQuery();
    QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{102}));
    const QString sql = account.Stmt()->GetBoundSql().sql;
    QVERIFY2(sql.contains(QStringLiteral("t2.VxPersBankAnlFaellig")), qPrintable(sql));
    // After the query, the maturity control is bound to the deposit source again.
    QCOMPARE(form->txtFaellig->DataSource(), form->srcBankanlage);
    // The deposit detail follows the found account 102 and shows deposit 2.
    QCOMPARE(form->DepositTable()->GetId(), 2);
}

void TestDepositForms::bankPick_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("expected");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // The account takes bank 2 only if it was being edited and the pick was accepted;
        // otherwise it keeps bank 1.
        QTest::newRow(qPrintable(kind + ": new bank taken")) << kind << true << true << 2;
        QTest::newRow(qPrintable(kind + ": cancelled")) << kind << true << false << 1;
        QTest::newRow(qPrintable(kind + ": browsing")) << kind << false << true << 1;
    }
}

// A bank entered after the list was read: the list is read again and the account takes it.
void TestDepositForms::bankPick()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, edited);
    QFETCH(bool, accepted);
    QFETCH(int, expected);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    // This bank is added after the form read its bank list, so the list must be read again to show
    // it.
    QVERIFY(m_app->exec({"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                         "(2, '20030040', 'Neue Bank')"}));
    int asked = 0;
    // Replaces the bank picker so calls can be counted; returning nullopt acts as a cancelled
    // pick.
    TFrmVxPersKtoAnlage::SetBankPicker([&]() -> std::optional<VxBankChoice> {
        ++asked;
        if (!accepted)
            return std::nullopt;
        return VxBankChoice{2, QStringLiteral("20030040")};
    });
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    if (edited)
        account.Edit();
    form->cmdBankSuche->click();
    // The picker is asked only while the account is being edited.
    QCOMPARE(asked, edited ? 1 : 0);
    QCOMPARE(account.FieldByName(PersonsSchema::PersKtoBLZ).AsInteger(), expected);
    if (expected == 2) {
        // The new bank name shows in the lookup, which proves the list was read again.
        QCOMPARE(account.FieldByName(TFrmVxPersKtoAnlage::BankLookup).AsString(),
                 QStringLiteral("Neue Bank"));
        account.Post();
        // The post stores the picked bank.
        QCOMPARE(m_app->value("SELECT VxPersKtoBLZ FROM VxPersKto WHERE VxPersKtoId = 101").toInt(),
                 2);
    }
}

void TestDepositForms::currencyPick_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("expected");
    QTest::newRow("edited, another currency: taken") << true << 2 << 2;
    QTest::newRow("edited, the same currency: unchanged") << true << 1 << 1;
    QTest::newRow("browsing: not taken") << false << 2 << 1;
}

// The currency form opens on the contract's currency; the choice is taken over only while the
// contract is edited and when it differs.
void TestDepositForms::currencyPick()
{
    QFETCH(bool, edited);
    QFETCH(int, chosen);
    QFETCH(int, expected);
    TFrmVxPersBankanlage *form = openDeposits(VxTestDatabases::SQLite);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    if (edited)
        account.Edit();
    form->cmdWhrgSuche->click();
    TFrmBase *currencies = form->CurrencyForm();
    QVERIFY(currencies);
    CClientDataSet *list = currencies->CurrentSource()->DataSet();
    QCOMPARE(list->RecordCount(), 1);
    QCOMPARE(list->FieldByName(QStringLiteral("VxWhrgId")).AsInteger(), 1);
    // A second click reuses the currency form that is already open instead of opening another.
    form->cmdWhrgSuche->click(); // the same form again
    QCOMPARE(form->CurrencyForm(), currencies);
    // Narrows the currency list to the chosen id, so that it is the current record when the form
    // is closed.
    TFrmVxPersAssetBasis::RestrictAndReopen(qobject_cast<CDbTable *>(list),
                                            QStringLiteral("VxWhrgId"), chosen);
    // Captured so the check below can require that the pick adds a modification only when the
    // chosen currency differs from the current one.
    const bool modifiedBefore = form->DepositTable()->IsRecordModified();
    form->CloseChildForm(currencies, 1);
    QVERIFY(!form->CurrencyForm());
    // The currency is taken over only while editing and only when it differs; e.g. the browsing
    // row picks 2 but keeps 1.
    QCOMPARE(form->DepositTable()->GetCurrencyId(), expected);
    if (edited)
        QCOMPARE(form->DepositTable()->IsRecordModified(), modifiedBefore || chosen != 1);
}

// The generation shows the hour-glass and the arrow again also when it fails.
void TestDepositForms::failedGenerationRestoresCursor()
{
    CFixedClock clock(QDate(2026, 12, 13));
    TFrmVxPersBankanlage *form = openDeposits(VxTestDatabases::SQLite);
    // Turns on generation for deposit 2. The trigger then aborts every insert into the transaction
    // table, so the generation fails.
    QVERIFY(m_app->exec({"UPDATE VxPersBankanlage SET VxPersBankAnlGenUmsaetze = 1, "
                         "VxPersBankAnlSparbetrag = 50, VxPersBankAnlSparIntervall = 2, "
                         "VxPersBankAnlSpardatum = '2026-11-01', VxPersBankAnlSparTag = 1 "
                         "WHERE VxPersBankAnlId = 2",
                         "CREATE TRIGGER TstNoRows BEFORE INSERT ON VxPersBankanlageUmsatz "
                         "BEGIN SELECT RAISE(ABORT, 'kein Umsatz'); END"}));
    int cursorInside = 0;
    VxPersBankanlage &deposit = *form->DepositTable();
    // The form's own handler is chained first so its behaviour stays intact; the wrapper then
    // counts whether the wait cursor was up.
    const auto before = deposit.OnBeforeGenerate;
    deposit.OnBeforeGenerate = [&](VxPersBankanlage &d) {
        before(d);
        if (QGuiApplication::overrideCursor() &&
            QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor)
            ++cursorInside;
    };
    bool failed = false;
    // No override cursor may be set before the generation starts.
    QVERIFY(!QGuiApplication::overrideCursor());
    try {
        // Moving to account 102 opens deposit 2, which starts the generation that throws.
        form->DepositAccountTable()->Locate(PersonsSchema::PersKtoId, 102);
    } catch (const VxError &) {
        failed = true;
    }
    QVERIFY(failed);
    // The hook ran exactly once, with the wait cursor shown.
    QCOMPARE(cursorInside, 1);
    // The open that the failure broke off ends its own hour-glass from the event loop.
    QCoreApplication::processEvents();
    QVERIFY(!QGuiApplication::overrideCursor());
    // The failed generation leaves no transaction rows for deposit 2.
    QCOMPARE(m_app->count(UmsatzTable, "VxPersBankAnlUmsatzAnlId = 2"), 0);
}

VX_APPLICATION_TEST_MAIN(TestDepositForms)
#include "tst_depositforms.moc"
