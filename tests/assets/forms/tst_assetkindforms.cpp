#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CSideBar.h"
#include "Clock.h"
#include "ContainerSaveTestKit.h"
#include "KindFormsTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxOwnMariaDbServer.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

using namespace DepositsSchema;

// The forms of bank deposits, building-society contracts and other assets: the account with its
// contract and details as one editing unit, query-by-example on the joined contract columns,
// the picks of bank, currency and loan, and the answers to the side bar.
class TestAssetKindForms : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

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

    void bsvUnit_data();
    void bsvUnit();
    void bsvInterestAtTheFirstSave_data();
    void bsvInterestAtTheFirstSave();
    void bsvInterestOfAPersonsFirstContract_data();
    void bsvInterestOfAPersonsFirstContract();
    void firstContractOfAPersonForItsHolder_data();
    void firstContractOfAPersonForItsHolder();
    void taxYearsRefusedAfterTheCommitAreNamed_data() { VxTestDatabases::addRows(); }
    void taxYearsRefusedAfterTheCommitAreNamed();
    void contractStoredWhenTheSessionIsLostAfterItsCommit_data();
    void contractStoredWhenTheSessionIsLostAfterItsCommit();
    void taxYearsOfAContractSavedWhenTheSessionIsLostAfterItsCommit();
    void contractSavedWhileTheServerIsStopped_data();
    void contractSavedWhileTheServerIsStopped();
    void bsvQueryByExample_data() { VxTestDatabases::addRows(); }
    void bsvQueryByExample();
    void bsvLoanButtons_data();
    void bsvLoanButtons();
    void bsvLoanPick_data();
    void bsvLoanPick();
    void bsvLoanRemovedWithoutQuestion();
    void bsvLoanInContractCurrency_data() { VxTestDatabases::addRows(); }
    void bsvLoanInContractCurrency();
    void bsvAmountsInCentsRatesInFourPlaces_data() { VxTestDatabases::addRows(); }
    void bsvAmountsInCentsRatesInFourPlaces();

    void otherAssetPersonOfNewRow_data();
    void otherAssetPersonOfNewRow();
    void otherAssetValueLabel_data();
    void otherAssetValueLabel();

    void sideBarAnswers_data();
    void sideBarAnswers();
    void openedFromTheContainer_data();
    void openedFromTheContainer();
    void containerRefusedKind_data();
    void containerRefusedKind();
    void containerPageAfterAFailedSearch_data();
    void containerPageAfterAFailedSearch();

private:
    TFrmVxPersBankanlage *openDeposits(const QString &dbKind, int personId = 1);
    TFrmVxPersBSV *openBSV(const QString &dbKind, int personId = 1);
    TFrmVxPersSonstAnlage *openOtherAssets(const QString &dbKind, int personId = 1);
    // The fixture with a row of every kind for persons 1 and 2.
    void writeAllKinds(const QString &dbKind);
    // The stored rows of a building-society contract by date: date, amount, balance, interest
    // flag.
    QStringList bsvRows(int contractId) const;
    // The key of the contract on the account with the number.
    int bsvContractOf(const QString &accountNumber) const;
    // The financial-assets container on the person, the kind chosen by a click on the side bar;
    // nullptr when the person is not found.
    TFrmVxPersKtoAnlage *openInContainer(const QString &formClass, int personId);
    // The container's action button with the text.
    CDbToolButton *containerAction(const QString &text) const;
    template <typename Form>
    Form *openForm(const QString &dbKind, const QString &formClass, int personId);

    std::unique_ptr<VxOwnMariaDbServer> m_server; // for the rows that stop a server
    std::unique_ptr<VxScopedEnv> m_serverEnv;     // m_app on m_server
    std::unique_ptr<KindFormsFixture> m_app;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmBase> m_form;
};

namespace {

QList<int> columnValues(CClientDataSet &table, const QString &column)
{
    QList<int> values;
    if (table.IsEmpty())
        return values;
    const CBookmark mark = table.GetBookmark();
    for (table.First(); !table.Eof(); table.Next())
        values << int(table.FieldByName(column).AsInteger());
    table.GotoBookmark(mark);
    return values;
}

} // namespace

void TestAssetKindForms::cleanup()
{
    TFrmVxPersKtoAnlage::SetBankPicker({});
    delete m_main.data();
    delete m_form.data();
    // A row that failed while its server was stopped: the fixture drops its database there.
    if (m_server && !m_server->running())
        m_server->start();
    m_app.reset();
    m_serverEnv.reset();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

template <typename Form>
Form *TestAssetKindForms::openForm(const QString &dbKind, const QString &formClass, int personId)
{
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *form = qobject_cast<Form *>(m_main->CreateChildByClassName(formClass));
    if (!form)
        qFatal("form not created");
    m_form = form;
    form->SetRightsApplied(true);
    form->ShowForm();
    form->ShowPersonContracts(personId);
    return form;
}

// Person 1: account 101 with deposit 1 (due 2030-06-30, rate 11 from 2020, row 21 in 2021) and
// account 102 with deposit 2 (due 2031-12-31); account 103 of person 1 has no deposit; person 2
// has account 104 with deposit 4.
TFrmVxPersBankanlage *TestAssetKindForms::openDeposits(const QString &dbKind, int personId)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    if (!m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) ||
        !m_app->addDeposit(102, 2, 1, QStringLiteral("2031-12-31")) ||
        !m_app->addAccount(103, 1, 3) ||
        !m_app->addDeposit(104, 4, 2, QStringLiteral("2030-06-30")) ||
        !m_app->addDepositRate(11, 1, QStringLiteral("2020-01-01"), QStringLiteral("1.5")) ||
        !m_app->addDepositRow(21, 1, QStringLiteral("2021-05-01"), QStringLiteral("500")))
        qFatal("deposits not written");
    auto *form = openForm<TFrmVxPersBankanlage>(dbKind, TFrmVxPersBankanlage::FormClass, personId);
    form->DepositAccountTable()->Reopen();
    return form;
}

QStringList TestAssetKindForms::bsvRows(int contractId) const
{
    QStringList rows;
    QSqlQuery query(m_app->db());
    query.exec(
        QStringLiteral("SELECT VxPersBSVUmsatzDatum, VxPersBSVUmsatzBetrag, VxPersBSVUmsatzStand, "
                       "VxPersBSVUmsatzIstZins FROM VxPersBSVUmsatz WHERE VxPersBSVUmsatzBSVId = "
                       "%1 ORDER BY VxPersBSVUmsatzDatum, VxPersBSVUmsatzIstZins")
            .arg(contractId));
    while (query.next())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(query.value(0).toDate().toString(Qt::ISODate),
                         Var::toMoney(query.value(1)).toString(),
                         Var::toMoney(query.value(2)).toString(), query.value(3).toString());
    return rows;
}

int TestAssetKindForms::bsvContractOf(const QString &accountNumber) const
{
    return m_app
        ->value(QStringLiteral("SELECT b.VxPersBSVId FROM VxPersBSV b JOIN VxPersKto k ON "
                               "k.VxPersKtoId = b.VxPersBSVKtoId WHERE k.VxPersKtoNr = '%1'")
                    .arg(accountNumber))
        .toInt();
}

TFrmVxPersKtoAnlage *TestAssetKindForms::openInContainer(const QString &formClass, int personId)
{
    return openKindInContainer(m_form, formClass, personId);
}

CDbToolButton *TestAssetKindForms::containerAction(const QString &text) const
{
    return containerButton(m_form.data(), text);
}

// --- bank deposits ------------------------------------------------------------------------------

// Only the person's accounts that have a deposit are listed, each carrying its deposit's
// columns; the person restriction is the linked sub-statement under EXISTS.
void TestAssetKindForms::depositListing()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{101, 102}));
    QCOMPARE(columnValues(account, AnlId), (QList<int>{1, 2}));
    const QString sql = account.Stmt()->GetBoundSql().sql;
    QVERIFY2(sql.contains(QStringLiteral("EXISTS")), qPrintable(sql));
    QVERIFY(account.Stmt()->FindAttribute(TFrmVxPersAssetBasis::PersonStmtName));
    account.First();
    QCOMPARE(account.FieldByName(TFrmVxPersKtoAnlage::BankLookup).AsString(),
             QStringLiteral("Testbank"));
    QCOMPARE(account.FieldByName(TFrmVxPersKtoAnlage::PersonLookup).AsString(),
             QStringLiteral("Anders, Anna"));
    QCOMPARE(form->DepositTable()->GetId(), 1);
}

void TestAssetKindForms::depositUnit_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("action");
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const char *action :
             {"insert posted", "insert cancelled", "insert without person", "delete"})
            QTest::newRow(qPrintable(kind + ": " + action)) << kind << QString::fromLatin1(action);
}

// Account, deposit and details are saved, discarded and deleted as one.
void TestAssetKindForms::depositUnit()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, action);
    CFixedClock clock(QDate(2026, 12, 13));
    TFrmVxPersBankanlage *form = openDeposits(dbKind, action == "insert without person" ? 99 : 1);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    VxPersBankanlage &deposit = *form->DepositTable();
    const int accountsBefore = m_app->count(PersonsSchema::PersKtoTable);

    if (action == "delete") {
        QVERIFY(account.Locate(PersonsSchema::PersKtoId, 101));
        account.Delete();
        QVERIFY(!account.InTransaction());
        // Gone for good, with the deposit, its rates and its transactions.
        QCOMPARE(m_app->count(PersonsSchema::PersKtoTable, "VxPersKtoId = 101"), 0);
        QCOMPARE(m_app->count(AnlageTable, "VxPersBankAnlId = 1"), 0);
        QCOMPARE(m_app->count(KondTable), 0);
        QCOMPARE(m_app->count(UmsatzTable), 0);
        QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{102}));
        return;
    }

    account.Insert();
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
    deposit.FieldByName(AnlGenUmsaetze).SetValue(1);
    deposit.FieldByName(AnlSparbetrag).SetValue(TestLoanMoney("50"));
    deposit.FieldByName(AnlSparIntervall).SetValue(2);
    deposit.FieldByName(AnlSpardatum).SetValue(QDate(2026, 11, 1));
    deposit.FieldByName(AnlSparTag).SetValue(1);
    VxPersBankanlageKond &rates = *form->RateTable();
    rates.Append();
    rates.FieldByName(KondVon).SetValue(QDate(2026, 11, 1));
    rates.FieldByName(KondSatz).SetValue(2.0);

    if (action == "insert cancelled") {
        account.Cancel();
        QVERIFY(!account.InTransaction());
        QCOMPARE(m_app->count(PersonsSchema::PersKtoTable), accountsBefore);
        QCOMPARE(m_app->count(AnlageTable), 3);
        QCOMPARE(m_app->count(KondTable), 1);
        return;
    }
    account.Post();
    QVERIFY(!account.InTransaction());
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
    QCOMPARE(form->TransactionTable()->RecordCount(), 2);
    {
        QCOMPARE(account.FieldByName(PersonsSchema::PersKtoId).AsInteger(), accountId);
        QCOMPARE(account.FieldByName(AnlId).AsInteger(), depositId);
        QList<int> listed = columnValues(account, PersonsSchema::PersKtoId);
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, (QList<int>{101, 102, accountId}));
    }
}

// A text the amount field refuses is reported with the label beside its control.
void TestAssetKindForms::depositRefusedAmountNamedByItsLabel()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    VxPersBankanlage &deposit = *form->DepositTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 101));
    account.Edit();
    QVERIFY(form->txtSparbetrag->isEnabled() && !form->txtSparbetrag->isReadOnly());
    VxMessageBoxAnswer ok({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
    form->txtSparbetrag->setFocus();
    form->txtSparbetrag->selectAll();
    QTest::keyClicks(form->txtSparbetrag, "abc");
    QTest::keyClick(form->txtSparbetrag, Qt::Key_Return);
    QTRY_VERIFY(ok.shown());
    QCOMPARE(ok.text(), QStringLiteral("'abc' ist kein gültiger Betrag für das Feld "
                                       "'Sparbetrag /-intervall'."));
    QVERIFY(deposit.FieldByName(AnlSparbetrag).IsNull());
    QCOMPARE(form->txtSparbetrag->text(), QStringLiteral("abc"));
    account.Cancel();
}

// A delete the database refuses is rolled back: nothing stays pending for a later save and the
// account is listed again.
void TestAssetKindForms::depositDeleteFailing()
{
    TFrmVxPersBankanlage *form = openDeposits(VxTestDatabases::SQLite);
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
void TestAssetKindForms::depositCancelRestoresDetails()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 101));
    account.Edit();
    QCOMPARE(form->DepositTable()->State(), CDataSetState::Edit);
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
    QCOMPARE(m_app->value("SELECT VxPersBankAnlKondSatz FROM VxPersBankanlageKond").toDouble(),
             1.5);
    QCOMPARE(m_app->count(UmsatzTable), 1);
    QCOMPARE(m_app->dateValue("SELECT VxPersBankAnlFaellig FROM VxPersBankanlage WHERE "
                              "VxPersBankAnlId = 1"),
             QDate(2030, 6, 30));
    QCOMPARE(rates.FieldByName(KondSatz).AsFloat(), 1.5);
    QCOMPARE(rows.RecordCount(), 1);
    QCOMPARE(account.FieldByName(AnlFaellig).AsDate(), QDate(2030, 6, 30));
}

// The grids are read-only while the account is browsed; a posted rate or transaction stays
// current although the rows are sorted again.
void TestAssetKindForms::depositGridsAndResort()
{
    TFrmVxPersBankanlage *form = openDeposits(VxTestDatabases::SQLite);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 101));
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
    QCOMPARE(rates.RecNo(), 1);

    VxPersBankanlageUmsatz &rows = *form->DepositTransactionTable();
    rows.Append();
    rows.FieldByName(UmsatzDatum).SetValue(QDate(2020, 3, 1));
    rows.FieldByName(UmsatzBez).SetValue(2);
    rows.FieldByName(UmsatzBetrag).SetValue(TestLoanMoney("100"));
    rows.Post();
    const int posted = int(rows.FieldByName(UmsatzId).AsInteger());
    QVERIFY(posted != 21);
    // Newest first: the older row moved behind row 21 and is still the current one.
    QCOMPARE(columnValues(rows, UmsatzId), (QList<int>{21, posted}));
    QCOMPARE(rows.FieldByName(UmsatzId).AsInteger(), posted);
    account.Post();
    QCOMPARE(m_app->count(KondTable), 2);
    QCOMPARE(m_app->count(UmsatzTable), 2);
    QVERIFY(form->grdKond->ReadOnly());
}

void TestAssetKindForms::newTransactionSortedToTheTop_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("formClass");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + ": deposit")) << kind << TFrmVxPersBankanlage::FormClass;
        QTest::newRow(qPrintable(kind + ": building society")) << kind << TFrmVxPersBSV::FormClass;
    }
}

// "Ändern" on a contract with two transactions and a new one typed below them, dated after
// both: leaving it with Up posts it to the top and goes to the row above it, and "Speichern"
// then stores it. Taken before the post, the row's bookmark did not survive the post's new
// order: "Der Datensatz ist nicht mehr vorhanden.", and the save after it could fail the same
// way.
void TestAssetKindForms::newTransactionSortedToTheTop()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, formClass);
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    const bool deposit = formClass == TFrmVxPersBankanlage::FormClass;
    const StoredContractColumns c = storedContractColumns(formClass);
    const QString key = deposit ? UmsatzId : BuildingSocietySchema::UmsatzId;
    if (deposit) {
        QVERIFY(m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) &&
                m_app->addDepositRow(21, 1, QStringLiteral("2021-05-01"), QStringLiteral("500")) &&
                m_app->addDepositRow(22, 1, QStringLiteral("2022-05-01"), QStringLiteral("200")));
    } else {
        QVERIFY(m_app->addBSV(101, 1, 1, QStringLiteral("2030-06-30")));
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
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.data()));
    VxNewRowSortedToTheTop(grid, key, [grid] {
        VxTypeIntoCell(grid, 0, QStringLiteral("01.03.2023"));
        VxTypeIntoCell(grid, 2, QStringLiteral("300"));
    });
    if (QTest::currentTestFailed())
        return;

    {
        VxMessageBoxAnswer messages(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(messages.texts(), QStringList());
    }
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Browse);
    QCOMPARE(m_app->count(c.transactions, c.owner + QStringLiteral(" = 1")), 3);
    QCOMPARE(m_app->dateValue(QStringLiteral("SELECT MAX(%1) FROM %2")
                                  .arg(deposit ? UmsatzDatum : BuildingSocietySchema::UmsatzDatum,
                                       c.transactions)),
             QDate(2023, 3, 1));
}

// In query mode the deposit controls edit the account's joined columns: a search on the
// maturity becomes a condition on the "t2" column and finds the account.
void TestAssetKindForms::depositQueryByExample()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    VxPersBankanlageKto &account = *form->DepositAccountTable();
    QCOMPARE(form->txtFaellig->DataSource(), form->srcBankanlage);
    account.InitQuery();
    for (QWidget *control : form->ContractControls()) {
        if (auto *edit = qobject_cast<CDbEdit *>(control))
            QCOMPARE(edit->DataSource(), form->srcBankanlageKto);
        else if (auto *combo = qobject_cast<CDbLookupComboBox *>(control))
            QCOMPARE(combo->DataSource(), form->srcBankanlageKto);
        else
            QCOMPARE(qobject_cast<CDbCheckBox *>(control)->DataSource(), form->srcBankanlageKto);
    }
    QCOMPARE(form->txtKtoNr->DataSource(), form->srcBankanlageKto);
    QVERIFY(form->grdKond->ReadOnly());
    account.FieldByName(AnlFaellig).SetValue(QDate(2031, 12, 31));
    account.PostQuery();
    QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{102}));
    const QString sql = account.Stmt()->GetBoundSql().sql;
    QVERIFY2(sql.contains(QStringLiteral("t2.VxPersBankAnlFaellig")), qPrintable(sql));
    QCOMPARE(form->txtFaellig->DataSource(), form->srcBankanlage);
    QCOMPARE(form->DepositTable()->GetId(), 2);
}

void TestAssetKindForms::bankPick_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("expected");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + ": new bank taken")) << kind << true << true << 2;
        QTest::newRow(qPrintable(kind + ": cancelled")) << kind << true << false << 1;
        QTest::newRow(qPrintable(kind + ": browsing")) << kind << false << true << 1;
    }
}

// A bank entered after the list was read: the list is read again and the account takes it.
void TestAssetKindForms::bankPick()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, edited);
    QFETCH(bool, accepted);
    QFETCH(int, expected);
    TFrmVxPersBankanlage *form = openDeposits(dbKind);
    QVERIFY(m_app->exec({"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                         "(2, '20030040', 'Neue Bank')"}));
    int asked = 0;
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
    QCOMPARE(asked, edited ? 1 : 0);
    QCOMPARE(account.FieldByName(PersonsSchema::PersKtoBLZ).AsInteger(), expected);
    if (expected == 2) {
        QCOMPARE(account.FieldByName(TFrmVxPersKtoAnlage::BankLookup).AsString(),
                 QStringLiteral("Neue Bank"));
        account.Post();
        QCOMPARE(m_app->value("SELECT VxPersKtoBLZ FROM VxPersKto WHERE VxPersKtoId = 101").toInt(),
                 2);
    }
}

void TestAssetKindForms::currencyPick_data()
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
void TestAssetKindForms::currencyPick()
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
    form->cmdWhrgSuche->click(); // the same form again
    QCOMPARE(form->CurrencyForm(), currencies);
    TFrmVxPersAssetBasis::RestrictAndReopen(qobject_cast<CDbTable *>(list),
                                            QStringLiteral("VxWhrgId"), chosen);
    const bool modifiedBefore = form->DepositTable()->IsRecordModified();
    form->CloseChildForm(currencies, 1);
    QVERIFY(!form->CurrencyForm());
    QCOMPARE(form->DepositTable()->GetCurrencyId(), expected);
    if (edited)
        QCOMPARE(form->DepositTable()->IsRecordModified(), modifiedBefore || chosen != 1);
}

// The generation shows the hour-glass and the arrow again also when it fails.
void TestAssetKindForms::failedGenerationRestoresCursor()
{
    CFixedClock clock(QDate(2026, 12, 13));
    TFrmVxPersBankanlage *form = openDeposits(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({"UPDATE VxPersBankanlage SET VxPersBankAnlGenUmsaetze = 1, "
                         "VxPersBankAnlSparbetrag = 50, VxPersBankAnlSparIntervall = 2, "
                         "VxPersBankAnlSpardatum = '2026-11-01', VxPersBankAnlSparTag = 1 "
                         "WHERE VxPersBankAnlId = 2",
                         "CREATE TRIGGER TstNoRows BEFORE INSERT ON VxPersBankanlageUmsatz "
                         "BEGIN SELECT RAISE(ABORT, 'kein Umsatz'); END"}));
    int cursorInside = 0;
    VxPersBankanlage &deposit = *form->DepositTable();
    const auto before = deposit.OnBeforeGenerate;
    deposit.OnBeforeGenerate = [&](VxPersBankanlage &d) {
        before(d);
        if (QGuiApplication::overrideCursor() &&
            QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor)
            ++cursorInside;
    };
    bool failed = false;
    QVERIFY(!QGuiApplication::overrideCursor());
    try {
        form->DepositAccountTable()->Locate(PersonsSchema::PersKtoId, 102);
    } catch (const VxError &) {
        failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(cursorInside, 1);
    // The open that the failure broke off ends its own hour-glass from the event loop.
    QCoreApplication::processEvents();
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(m_app->count(UmsatzTable, "VxPersBankAnlUmsatzAnlId = 2"), 0);
}

// --- building-society contracts ---------------------------------------------------------------

// Person 1: account 201 with contract 1 (allocated 2027-03-01, EUR) and account 202 with
// contract 2 (allocated 2029-01-01, USD, loan 301 "Baudarlehen"); person 2: account 203 with
// contract 3. Loans of person 1: 301 "Baudarlehen", 302 "Autokredit"; of person 2: 303.
TFrmVxPersBSV *TestAssetKindForms::openBSV(const QString &dbKind, int personId)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    if (!m_app->addLoan(301, 301, 1, QStringLiteral("Baudarlehen")) ||
        !m_app->addLoan(302, 302, 1, QStringLiteral("Autokredit")) ||
        !m_app->addLoan(303, 303, 2, QStringLiteral("Fremdkredit")) ||
        !m_app->addBSV(201, 1, 1, QStringLiteral("2027-03-01")) ||
        !m_app->addBSV(202, 2, 1, QStringLiteral("2029-01-01"), 2, QStringLiteral("301")) ||
        !m_app->addBSV(203, 3, 2, QStringLiteral("2027-03-01")) ||
        !m_app->exec({"INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
                      "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.5)"}))
        qFatal("contracts not written");
    auto *form = openForm<TFrmVxPersBSV>(dbKind, TFrmVxPersBSV::FormClass, personId);
    form->ContractAccountTable()->Reopen();
    return form;
}

void TestAssetKindForms::bsvUnit_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("action");
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const char *action : {"insert posted", "insert cancelled", "edit cancelled", "delete"})
            QTest::newRow(qPrintable(kind + ": " + action)) << kind << QString::fromLatin1(action);
}

// Account, contract and transactions are saved, discarded and deleted as one; the commit
// generates the contract's rows.
void TestAssetKindForms::bsvUnit()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, action);
    namespace B = BuildingSocietySchema;
    CFixedClock clock(QDate(2026, 12, 13));
    TFrmVxPersBSV *form = openBSV(dbKind);
    VxPersBSVKto &account = *form->ContractAccountTable();
    VxPersBSV &contract = *form->BSVTable();
    const int accountsBefore = m_app->count(PersonsSchema::PersKtoTable);

    if (action == "delete") {
        QVERIFY(m_app->exec({"INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, "
                             "VxPersBSVUmsatzBSVId, VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, "
                             "VxPersBSVUmsatzBetrag, VxPersBSVUmsatzStand, "
                             "VxPersBSVUmsatzBenutzerDef) VALUES (1, 1, '2021-01-01', 2, 10, "
                             "10, 1)"}));
        QVERIFY(account.Locate(PersonsSchema::PersKtoId, 201));
        account.Delete();
        QVERIFY(!account.InTransaction());
        QCOMPARE(m_app->count(PersonsSchema::PersKtoTable, "VxPersKtoId = 201"), 0);
        QCOMPARE(m_app->count(B::BSVTable, "VxPersBSVId = 1"), 0);
        QCOMPARE(m_app->count(B::UmsatzTable), 0);
        QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{202}));
        return;
    }
    if (action == "edit cancelled") {
        QVERIFY(account.Locate(PersonsSchema::PersKtoId, 202));
        account.Edit();
        QCOMPARE(contract.State(), CDataSetState::Edit);
        contract.FieldByName(B::ZugeteiltAm).SetValue(QDate(2030, 1, 1));
        form->tbtnBSVKreditEntf->click();
        VxPersBSVUmsatz &rows = *form->BSVTransactionTable();
        rows.Append();
        rows.FieldByName(B::UmsatzDatum).SetValue(QDate(2022, 1, 1));
        rows.FieldByName(B::UmsatzBez).SetValue(2);
        rows.FieldByName(B::UmsatzBetrag).SetValue(TestLoanMoney("100"));
        rows.Post();
        account.Cancel();
        QCOMPARE(m_app->count(B::UmsatzTable), 0);
        QCOMPARE(rows.RecordCount(), 0);
        QCOMPARE(contract.GetLoanId(), 301);
        QCOMPARE(contract.GetAllocationDate(), QDate(2029, 1, 1));
        QCOMPARE(form->LoanTable()->RecordCount(), 1);
        return;
    }

    account.Insert();
    QVERIFY(account.InTransaction());
    QCOMPARE(contract.State(), CDataSetState::Insert);
    QCOMPARE(account.FieldByName(PersonsSchema::PersKtoPersId).AsInteger(), 1);
    account.FieldByName(PersonsSchema::PersKtoNr).SetValue(QStringLiteral("BSV-NEU"));
    account.FieldByName(PersonsSchema::PersKtoEroeffnung).SetValue(QDate(2026, 11, 1));
    contract.FieldByName(B::Whrg).SetValue(1);
    contract.FieldByName(B::GenSparumsaetze).SetValue(1);
    contract.FieldByName(B::GenZins).SetValue(0);
    contract.FieldByName(B::Sparbetrag).SetValue(TestLoanMoney("50"));
    contract.FieldByName(B::SparIntervall).SetValue(2);
    contract.FieldByName(B::Spardatum).SetValue(QDate(2026, 11, 1));
    contract.FieldByName(B::SparTag).SetValue(1);
    if (action == "insert cancelled") {
        account.Cancel();
        QVERIFY(!account.InTransaction());
        QCOMPARE(m_app->count(PersonsSchema::PersKtoTable), accountsBefore);
        QCOMPARE(m_app->count(B::BSVTable), 3);
        return;
    }
    account.Post();
    QVERIFY(!account.InTransaction());
    const int accountId =
        m_app->value("SELECT VxPersKtoId FROM VxPersKto WHERE VxPersKtoNr = 'BSV-NEU'").toInt();
    const int contractId =
        m_app
            ->value(QStringLiteral("SELECT VxPersBSVId FROM VxPersBSV WHERE VxPersBSVKtoId = %1")
                        .arg(accountId))
            .toInt();
    QVERIFY(contractId > 0);
    const int generated =
        m_app->count(B::UmsatzTable, QStringLiteral("VxPersBSVUmsatzBSVId = %1").arg(contractId));
    QCOMPARE(generated, 2);
    QCOMPARE(form->BSVTransactionTable()->RecordCount(), generated);
    QCOMPARE(account.FieldByName(B::Id).AsInteger(), contractId);
}

// A new contract typed into the form with "Habenzinsen errechnen" gets its interest rows at its
// first save, the same rows a later load of the contract keeps: alone and in the
// financial-assets container, with and without income-tax years, the opening date typed first
// or last.
void TestAssetKindForms::bsvInterestAtTheFirstSave_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("inContainer");
    QTest::addColumn<bool>("taxYears"); // PrmEstAutoGen
    QTest::addColumn<bool>("openingFirst");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, container, income-tax years", qPrintable(kind))
            << kind << true << true << true;
    }
}

void TestAssetKindForms::bsvInterestAtTheFirstSave()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, inContainer);
    QFETCH(bool, taxYears);
    QFETCH(bool, openingFirst);
    CFixedClock clock(QDate(2026, 12, 13));
    TFrmVxPersBSV *form = openBSV(dbKind);
    if (taxYears || inContainer) {
        // The parameters are read when the form's tables are made: the form opens again.
        if (taxYears)
            QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                                 "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
        delete m_form.data();
        delete m_main.data();
        if (inContainer) {
            auto *container = new TFrmVxPersFinanzanlagen;
            m_form = container;
            container->SetRightsApplied(true);
            container->show();
            container->PersonTable()->Reopen();
            QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
            container->ShowKind(TFrmVxPersBSV::FormClass);
            form = qobject_cast<TFrmVxPersBSV *>(container->VisibleForm());
            QVERIFY(form);
        } else {
            form = openForm<TFrmVxPersBSV>(dbKind, TFrmVxPersBSV::FormClass, 1);
            form->ContractAccountTable()->Reopen();
        }
    }
    VxPersBSVKto &account = *form->ContractAccountTable();
    if (inContainer)
        account.Append();
    else
        m_main->tbtnNew->click();
    QCOMPARE(account.State(), CDataSetState::Insert);
    const auto typeInto = [](QWidget *control, const QString &text) {
        control->setFocus();
        QTest::keyClicks(control, text);
    };
    if (openingFirst)
        typeInto(form->txtEroeffnung, QStringLiteral("01.03.2024"));
    typeInto(form->txtKtoNr, QStringLiteral("BSV-ZINS"));
    typeInto(form->txtHabensatz, QStringLiteral("3"));
    form->chkGenZins->setFocus();
    QTest::keyClick(form->chkGenZins, Qt::Key_Space);
    form->chkGenSparumsaetze->setFocus();
    QTest::keyClick(form->chkGenSparumsaetze, Qt::Key_Space);
    typeInto(form->txtSpardatum, QStringLiteral("01.03.2024"));
    typeInto(form->txtSparbetrag, QStringLiteral("100"));
    form->cboSparIntervall->setFocus();
    for (int step = 0; step < 5 && form->cboSparIntervall->currentText() != "monatlich"; ++step)
        QTest::keyClick(form->cboSparIntervall, Qt::Key_Down);
    QCOMPARE(form->cboSparIntervall->currentText(), QStringLiteral("monatlich"));
    // The opening date last: the save takes it from the open field.
    if (!openingFirst)
        typeInto(form->txtEroeffnung, QStringLiteral("01.03.2024"));
    if (inContainer) {
        form->txtKtoNr->setFocus(); // the date field gives its text up
        account.Post();
    } else {
        m_main->tbtnPost->click();
    }
    QCOMPARE(account.State(), CDataSetState::Browse);
    const int contractId = bsvContractOf(QStringLiteral("BSV-ZINS"));
    QVERIFY(contractId > 0);
    const QStringList afterSave = bsvRows(contractId);
    // 34 monthly instalments up to today and the interest of 2024 and 2025, booked on
    // 31 December.
    QCOMPARE(afterSave.size(), 36);
    const QStringList interest = afterSave.filter(QRegularExpression(QStringLiteral(" 1$")));
    QCOMPARE(interest.size(), 2);
    QVERIFY2(interest.first().startsWith(QStringLiteral("2024-12-31 ")),
             qPrintable(interest.first()));
    QVERIFY2(interest.last().startsWith(QStringLiteral("2025-12-31 ")),
             qPrintable(interest.last()));
    // The grid shows them.
    QCOMPARE(form->BSVTransactionTable()->RecordCount(), 36);
    QCOMPARE(form->grdUmsatz->model()->rowCount(), 36);

    // Loaded again, the contract finds nothing to add or change.
    if (inContainer)
        return;
    delete m_form.data();
    delete m_main.data();
    auto *again = openForm<TFrmVxPersBSV>(dbKind, TFrmVxPersBSV::FormClass, 1);
    again->ContractAccountTable()->Reopen();
    QVERIFY(again->ContractAccountTable()->Locate(PersonsSchema::PersKtoNr,
                                                  QStringLiteral("BSV-ZINS")));
    QCOMPARE(again->BSVTable()->GetId(), contractId);
    QCOMPARE(bsvRows(contractId), afterSave);
}

// The first building-society contract of a person, entered in the financial-assets container
// as the adviser does it ("Neu", the fields in the order of the form, "Speichern"): its account
// is still being inserted when the contract is saved before it. The first save books the
// interest of the years gone by and moves the next interest date past them; reopening the
// container finds nothing more to book.
void TestAssetKindForms::bsvInterestOfAPersonsFirstContract_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("instalments");
    QTest::addColumn<QStringList>("interest"); // date and amount of each interest row
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, opened 2025, 0,5 %%, 100 monthly", qPrintable(kind))
            << kind << QStringLiteral("01.01.2025") << QStringLiteral("0,5")
            << QStringLiteral("100") << 24 << QStringList{QStringLiteral("2025-12-31 3.23")};
        QTest::addRow("%s, opened 2022, 2 %%, 200 monthly", qPrintable(kind))
            << kind << QStringLiteral("01.01.2022") << QStringLiteral("2") << QStringLiteral("200")
            << 60
            << QStringList{QStringLiteral("2022-12-31 25.87"), QStringLiteral("2023-12-31 74.38"),
                           QStringLiteral("2024-12-31 123.87"),
                           QStringLiteral("2025-12-31 174.35")};
    }
}

void TestAssetKindForms::bsvInterestOfAPersonsFirstContract()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, opening);
    QFETCH(QString, rate);
    QFETCH(QString, amount);
    QFETCH(int, instalments);
    QFETCH(QStringList, interest);
    CFixedClock clock(QDate(2026, 12, 15));
    // Person 1 has no building-society contract yet; person 2 has one.
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    QVERIFY(m_app->addBSV(203, 3, 2, QStringLiteral("2027-03-01")));
    const auto openContainer = [this] {
        return qobject_cast<TFrmVxPersBSV *>(openInContainer(TFrmVxPersBSV::FormClass, 1));
    };
    TFrmVxPersBSV *form = openContainer();
    QVERIFY(form);
    const auto action = [this](const QString &text) { return containerAction(text); };
    VxPersBSVKto &account = *form->ContractAccountTable();
    QVERIFY(account.IsEmpty());
    QVERIFY(action(QStringLiteral("Neu"))->isEnabled());
    QTest::mouseClick(action(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);

    const auto typeInto = [](QWidget *control, const QString &text) {
        control->setFocus();
        QTest::keyClicks(control, text);
    };
    typeInto(form->txtKtoNr, QStringLiteral("BSV-ERST"));
    typeInto(form->txtEroeffnung, opening);
    typeInto(form->txtHabensatz, rate);
    form->chkGenZins->setFocus();
    QTest::keyClick(form->chkGenZins, Qt::Key_Space);
    form->chkGenSparumsaetze->setFocus();
    QTest::keyClick(form->chkGenSparumsaetze, Qt::Key_Space);
    typeInto(form->txtSpardatum, opening);
    typeInto(form->txtSparbetrag, amount);
    form->cboSparIntervall->setFocus();
    for (int step = 0; step < 5 && form->cboSparIntervall->currentText() != "monatlich"; ++step)
        QTest::keyClick(form->cboSparIntervall, Qt::Key_Down);
    QCOMPARE(form->cboSparIntervall->currentText(), QStringLiteral("monatlich"));
    QTest::mouseClick(action(QStringLiteral("Speichern")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Browse);

    const int contractId = bsvContractOf(QStringLiteral("BSV-ERST"));
    QVERIFY(contractId > 0);
    const QStringList afterSave = bsvRows(contractId);
    QCOMPARE(afterSave.filter(QRegularExpression(QStringLiteral(" 0$"))).size(), instalments);
    QStringList booked;
    for (const QString &row : afterSave.filter(QRegularExpression(QStringLiteral(" 1$"))))
        booked << row.section(u' ', 0, 1);
    QCOMPARE(booked, interest);
    QCOMPARE(m_app->dateValue(QStringLiteral("SELECT VxPersBSVZinsdatum FROM VxPersBSV WHERE "
                                             "VxPersBSVId = %1")
                                  .arg(contractId)),
             QDate(2026, 12, 31));
    // The window shows every row.
    QCOMPARE(form->grdUmsatz->model()->rowCount(), afterSave.size());

    // Closed and opened again, the container books nothing more.
    delete m_form.data();
    form = openContainer();
    QVERIFY(form);
    QCOMPARE(form->BSVTable()->GetId(), contractId);
    QCOMPARE(bsvRows(contractId), afterSave);
}

// The first deposit or building-society contract of a person, entered in the financial-assets
// container: its account is still being inserted when the contract is saved before it, yet the
// save knows the holder. The income-tax years of its rows are made for the holder, and a deposit
// with a maturity date gets the holder's expiry follow-up, also when its save generates no rows
// (a generating save writes the deposit's next dates and so posts it once more).
void TestAssetKindForms::firstContractOfAPersonForItsHolder_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("years"); // the holder's income-tax years up to 2026
    QTest::addColumn<QDate>("followUp");   // null: none
    const QStringList savings{QStringLiteral("txtSpardatum=01.01.2025"),
                              QStringLiteral("txtSparbetrag=100"),
                              QStringLiteral("cboSparIntervall=monatlich")};
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, deposit", qPrintable(kind))
            << kind << TFrmVxPersBankanlage::FormClass
            << QStringList{QStringLiteral("txtKtoNr=TG-ERST"),
                           QStringLiteral("txtEroeffnung=01.01.2025"),
                           QStringLiteral("txtFaellig=30.06.2030"),
                           QStringLiteral("chkGenUmsaetze=x")} +
                   savings
            << QList<int>{2025, 2026} << QDate(2030, 5, 31);
        QTest::addRow("%s, deposit without rows", qPrintable(kind))
            << kind << TFrmVxPersBankanlage::FormClass
            << QStringList{QStringLiteral("txtKtoNr=TG-ERST"),
                           QStringLiteral("txtEroeffnung=01.01.2025"),
                           QStringLiteral("txtFaellig=30.06.2030")}
            << QList<int>() << QDate(2030, 5, 31);
        QTest::addRow("%s, building society", qPrintable(kind))
            << kind << TFrmVxPersBSV::FormClass
            << QStringList{QStringLiteral("txtKtoNr=BSV-ERST"),
                           QStringLiteral("txtEroeffnung=01.01.2025"),
                           QStringLiteral("chkGenSparumsaetze=x")} +
                   savings
            << QList<int>{2025, 2026} << QDate();
    }
}

void TestAssetKindForms::firstContractOfAPersonForItsHolder()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, years);
    QFETCH(QDate, followUp);
    CFixedClock clock(QDate(2026, 12, 15));
    // Person 1 has no contract of either kind; person 2 has one of each.
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    QVERIFY(m_app->addDeposit(104, 4, 2, QStringLiteral("2030-06-30")));
    QVERIFY(m_app->addBSV(203, 3, 2, QStringLiteral("2027-03-01")));
    for (const auto &[name, value] :
         {std::pair{"PrmEstAutoGen", "1"}, std::pair{"PrmWVLVertragEnde", "1"},
          std::pair{"PrmWVLVertragDays", "30"}})
        QVERIFY(m_app->exec({QStringLiteral("UPDATE VxParam SET VxParamWert = '%1' WHERE "
                                            "VxParamName = '%2' AND VxParamMitarbId IS NULL")
                                 .arg(QLatin1String(value), QLatin1String(name))}));

    TFrmVxPersKtoAnlage *form = openInContainer(formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QVERIFY(account.IsEmpty());
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, steps));
    QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Browse);
    QVERIFY(!account.IsEmpty());

    QList<int> stored;
    QSqlQuery query(m_app->db());
    QVERIFY(query.exec(QStringLiteral(
        "SELECT e.VxEStVeranlagungJahr FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
        "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE p.VxPersEStVeranlPersId = 1 "
        "AND e.VxEStVeranlagungJahr <= 2026 ORDER BY e.VxEStVeranlagungJahr")));
    while (query.next())
        stored << query.value(0).toInt();
    QCOMPARE(stored, years);

    const QString followUps =
        QStringLiteral("SELECT VxBenutzerWVLDatumVon FROM VxBenutzerWVL WHERE "
                       "VxBenutzerWVLPersId = 1 AND VxBenutzerWVLBetreff = '%1'")
            .arg(VxPersAssetBasis::ExpirySubject);
    QCOMPARE(
        m_app->count(QStringLiteral("VxBenutzerWVL"), QStringLiteral("VxBenutzerWVLPersId = 1")),
        followUp.isValid() ? 1 : 0);
    if (followUp.isValid())
        QCOMPARE(m_app->dateValue(followUps), followUp);
}

namespace {

// Ends the program's session once (`outage`, true when done), when the table hears that its
// unit is stored, before its own work after the commit; the form's handler still runs. Returns
// the form's handler.
CDbTableNotify outageWhenCommitted(CDbTable &table, const std::function<bool()> &outage, bool &done)
{
    const CDbTableNotify formsHandler = table.OnTransactionCommited;
    table.OnTransactionCommited = [outage, &done, formsHandler](CDbTable &committed) {
        if (!done)
            done = outage();
        if (formsHandler)
            formsHandler(committed);
    };
    return formsHandler;
}

// The income-tax years of person 1 up to 2026.
QList<int> taxYearsOfPerson1(const QSqlDatabase &db)
{
    QList<int> years;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT e.VxEStVeranlagungJahr FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung "
            "p ON p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE "
            "p.VxPersEStVeranlPersId = 1 AND e.VxEStVeranlagungJahr <= 2026 ORDER BY "
            "e.VxEStVeranlagungJahr")))
        return {-1};
    while (query.next())
        years << query.value(0).toInt();
    return years;
}

} // namespace

// A new deposit whose income-tax years the server refuses once the contract is stored (a rule
// of the database, not a lost session): the contract is stored once, and one message with the
// information icon says so and names the years that are missing.
void TestAssetKindForms::taxYearsRefusedAfterTheCommitAreNamed()
{
    QFETCH(QString, dbKind);
    CFixedClock clock(QDate(2026, 12, 15));
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    const bool sqlite = dbKind == VxTestDatabases::SQLite;
    QVERIFY(m_app->exec(
        {"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmEstAutoGen' AND "
         "VxParamMitarbId IS NULL",
         sqlite ? "CREATE TRIGGER TstNoYears BEFORE INSERT ON VxEStVeranlagung BEGIN SELECT "
                  "RAISE(ABORT, 'Steuerjahre gesperrt'); END"
                : "CREATE TRIGGER TstNoYears BEFORE INSERT ON VxEStVeranlagung FOR EACH ROW "
                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Steuerjahre gesperrt'"}));
    const NewContract deposit = newContracts().constLast();
    TFrmVxPersKtoAnlage *form = openInContainer(deposit.formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, deposit.steps));
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QTest::qWait(50);
        const QString text = ok.texts().join(QStringLiteral("\n---\n"));
        QVERIFY2(ok.count() == 1, qPrintable(text));
        QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert.")) &&
                     text.contains(QStringLiteral("Die Einkommensteuerjahre 2025 bis ")) &&
                     text.contains(QStringLiteral("Steuerjahre gesperrt")) &&
                     text.count(QStringLiteral("Technischer Grund:")) == 1 &&
                     !text.contains(QStringLiteral("erneut")),
                 qPrintable(text));
        QCOMPARE(ok.icon(), QMessageBox::Information);
    }
    QCOMPARE(account.State(), CDataSetState::Browse);
    const StoredContractColumns c = storedContractColumns(deposit.formClass);
    QCOMPARE(m_app->count(c.table, QStringLiteral("1 = 1")), 1);
    QCOMPARE(m_app->count(PersonsSchema::PersKtoTable, QStringLiteral("VxPersKtoNr = 'TG-NEU'")),
             1);
    QCOMPARE(m_app->count(QStringLiteral("VxEStVeranlagung"),
                          QStringLiteral("VxEStVeranlagungJahr >= 2025")),
             0);
}

void TestAssetKindForms::contractStoredWhenTheSessionIsLostAfterItsCommit_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("stopServer"); // else the session is killed
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    // A server of the test's own takes a while: it is stopped for one kind only.
    for (const NewContract &contract : newContracts())
        for (const bool stop : {false, true})
            if (!stop || contract.formClass == TFrmVxPersBSV::FormClass)
                QTest::addRow("%s, %s", contract.name, stop ? "server stopped" : "session killed")
                    << contract.formClass << contract.steps << stop;
}

// A new contract saved in the financial-assets container whose session is lost right after its
// unit committed, before its tax years and rows are made: the contract is stored once and the
// adviser is never asked to enter it again (told that it is stored when something is missing);
// its income-tax years are made, the form shows the contract as stored, and the next opening
// has its rows.
void TestAssetKindForms::contractStoredWhenTheSessionIsLostAfterItsCommit()
{
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    QFETCH(bool, stopServer);
    CFixedClock clock(QDate(2026, 12, 15));
    if (stopServer) {
        m_serverEnv = std::make_unique<VxScopedEnv>();
        const bool up = VxOwnMariaDbServer::use(m_server, *m_serverEnv);
        QVERIFY2(up, qPrintable(m_server->log()));
    }
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                         "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
    const StoredContractColumns c = storedContractColumns(formClass);
    TFrmVxPersKtoAnlage *form = openInContainer(formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QVERIFY(account.IsEmpty());
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, steps));

    // The session goes when the contract hears that its unit is stored.
    CDbTable *contract = form->ContractTable();
    bool killed = false;
    const CDbTableNotify formsHandler = outageWhenCommitted(
        *contract,
        [this, stopServer] { return stopServer ? m_server->stop() : m_app->killSession(); },
        killed);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QVERIFY(killed);
        // A killed session is open again for the step after the one that met it (the tax
        // years are tried again after the generation): nothing is missing, nothing to tell. A
        // stopped server leaves the generation and the years undone, which one message tells.
        if (stopServer)
            QTRY_VERIFY(ok.shown());
        const QStringList told = ok.texts();
        QVERIFY2(told.size() == (stopServer ? 1 : 0),
                 qPrintable(told.join(QStringLiteral("\n---\n"))));
        for (const QString &text : told)
            QVERIFY2(text.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                         !text.contains(QStringLiteral("nicht abgeschlossen")) &&
                         !text.contains(QStringLiteral("wiederholen")),
                     qPrintable(text));
        // Stored is no error: the information icon, not the red one.
        if (stopServer)
            QCOMPARE(ok.icon(), QMessageBox::Information);
    }
    contract->OnTransactionCommited = formsHandler;
    QCOMPARE(account.State(), CDataSetState::Browse);
    if (stopServer) {
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
        // As the program's next statement does.
        m_app->connection().RestoreSession();
    }

    // One contract, on the account shown.
    QCOMPARE(m_app->count(c.table, QStringLiteral("1 = 1")), 1);
    const int contractId =
        m_app->value(QStringLiteral("SELECT %1 FROM %2").arg(c.key, c.table)).toInt();
    QVERIFY(contractId > 0);
    QCOMPARE(int(contract->FieldByName(c.key).AsInteger()), contractId);
    // What the form shows of the next savings date is what is stored.
    const QDate nextStored = m_app->dateValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                                  .arg(c.nextSavings, c.table, c.key)
                                                  .arg(contractId));
    QCOMPARE(contract->FieldByName(c.nextSavings).AsDate(), nextStored);

    // Opened again, the contract gets its rows.
    delete m_form.data();
    form = openInContainer(formClass, 1);
    QVERIFY(form);
    QCOMPARE(int(form->ContractTable()->FieldByName(c.key).AsInteger()), contractId);
    QCOMPARE(m_app->count(c.transactions, QStringLiteral("%1 = %2").arg(c.owner).arg(contractId)),
             formClass == TFrmVxPersBSV::FormClass ? 25 : 24);
    QCOMPARE(m_app->dateValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                  .arg(c.nextSavings, c.table, c.key)
                                  .arg(contractId)),
             QDate(2027, 1, 1));
    QCOMPARE(m_app->count(c.table, QStringLiteral("1 = 1")), 1);
    // The holder's income-tax years of the rows are there.
    QCOMPARE(taxYearsOfPerson1(m_app->db()), (QList<int>{2025, 2026}));
}

// A deposit with a row of 2024, edited in the container, its session lost when its unit is
// stored: the income-tax year of its row is made all the same (or named).
void TestAssetKindForms::taxYearsOfAContractSavedWhenTheSessionIsLostAfterItsCommit()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    CFixedClock clock(QDate(2026, 12, 15));
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = "
                         "'PrmEstAutoGen' AND VxParamMitarbId IS NULL"}));
    QVERIFY(m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")));
    QVERIFY(m_app->addDepositRow(21, 1, QStringLiteral("2024-05-01"), QStringLiteral("500")));
    TFrmVxPersKtoAnlage *form = openInContainer(TFrmVxPersBankanlage::FormClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QCOMPARE(account.RecordCount(), 1);
    QTest::mouseClick(containerAction(QStringLiteral("Ändern")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Edit);
    QVERIFY(typeSteps(*form, {QStringLiteral("txtKtoNr=X")}));
    // As another adviser reads it: the program's own session is the one lost.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    bool killed = false;
    const CDbTableNotify formsHandler = outageWhenCommitted(
        *form->ContractTable(), [this] { return m_app->killSession(); }, killed);
    QStringList messages;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QTest::qWait(200);
        messages = ok.texts();
    }
    form->ContractTable()->OnTransactionCommited = formsHandler;
    QVERIFY(killed);
    QCOMPARE(account.State(), CDataSetState::Browse);
    // What the form shows is stored.
    const QString number = form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"))->text();
    QVERIFY(number.contains(u'X'));
    QCOMPARE(
        VxQueryValue(other, "SELECT VxPersKtoNr FROM VxPersKto WHERE VxPersKtoId = 101").toString(),
        number);
    // Told at most once, and never to save again.
    QVERIFY2(messages.size() <= 1, qPrintable(messages.join(QStringLiteral("\n---\n"))));
    const QString told = messages.value(0);
    QVERIFY2(told.isEmpty() || (told.startsWith(QStringLiteral("Der Datensatz ist gespeichert")) &&
                                !told.contains(QStringLiteral("wiederholen"))),
             qPrintable(told));
    const QList<int> years = taxYearsOfPerson1(other);
    QVERIFY2(years == QList<int>{2024} || told.contains(QStringLiteral("2024")), qPrintable(told));
}

void TestAssetKindForms::contractSavedWhileTheServerIsStopped_data()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    // Both kinds whose calculated fields read the server (the account's balance, the sum of
    // the deposits).
    addNewContractRows();
}

// A new contract saved in the financial-assets container while the server is stopped, twice,
// as an adviser tries again: each time one message says that nothing is stored and the input
// is kept, the program goes on (the views' calculated fields that read the server stay empty
// instead of raising while they paint), the contract stays in its insert with what was typed,
// and once the server is back the same save stores it once.
void TestAssetKindForms::contractSavedWhileTheServerIsStopped()
{
    QFETCH(QString, formClass);
    QFETCH(QStringList, steps);
    CFixedClock clock(QDate(2026, 12, 15));
    m_serverEnv = std::make_unique<VxScopedEnv>();
    const bool up = VxOwnMariaDbServer::use(m_server, *m_serverEnv);
    QVERIFY2(up, qPrintable(m_server->log()));
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    // A contract of the person's listed beside the new one: its balance is read when the list
    // is painted.
    QVERIFY(formClass == TFrmVxPersBSV::FormClass
                ? m_app->addBSV(201, 1, 1, QStringLiteral("2027-03-01"))
                : m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")));
    const StoredContractColumns c = storedContractColumns(formClass);
    TFrmVxPersKtoAnlage *form = openInContainer(formClass, 1);
    QVERIFY(form);
    VxPersAssetKto &account = *form->AccountTable();
    QTest::mouseClick(containerAction(QStringLiteral("Neu")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Insert);
    QVERIFY(typeSteps(*form, steps));
    const QString number = steps.first().section(u'=', 1);
    QVERIFY(m_server->stop());

    for (int attempt = 1; attempt <= 2; ++attempt) {
        {
            VxMessageBoxAnswer ok(QMessageBox::Ok);
            QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
            QTRY_VERIFY(ok.shown());
            // Painted meanwhile: the views ask for the calculated fields.
            form->repaint();
            QTest::qWait(200);
            QVERIFY2(ok.count() == 1, qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
            QVERIFY2(ok.text().contains(QStringLiteral("Ihre Eingaben sind erhalten")),
                     qPrintable(ok.text()));
        }
        QCOMPARE(account.State(), CDataSetState::Insert);
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("txtKtoNr"))->text(), number);
    }
    // The person's other contract shown after its rows were read again, as a control or a list
    // asks for its balance while it paints: with the server away the balance cannot be read
    // and stays empty; nothing leaves the painting.
    account.InvalidateCalcFields();
    const int balance =
        account
            .FieldByName(formClass == TFrmVxPersBSV::FormClass ? QStringLiteral("VxPersBSVAktStand")
                                                               : QStringLiteral("VxPersBaAktStand"))
            .Index();
    for (int row = 0; row < account.RecordCount(); ++row) {
        Variant shown;
        QVERIFY_THROWS_NO_EXCEPTION(shown = account.RecordValue(row, balance));
        QVERIFY(Var::isNullOrEmpty(shown));
    }

    QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(containerAction(QStringLiteral("Speichern")), Qt::LeftButton);
        QVERIFY2(!none.shown(), qPrintable(none.text()));
    }
    QCOMPARE(account.State(), CDataSetState::Browse);
    QCOMPARE(m_app->count(c.table), 2);
    QCOMPARE(
        m_app->count(QStringLiteral("VxPersKto"), QStringLiteral("VxPersKtoNr = '%1'").arg(number)),
        1);
}

// A search on the allocation date conditions the joined "t2" column and finds the account.
void TestAssetKindForms::bsvQueryByExample()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBSV *form = openBSV(dbKind);
    VxPersBSVKto &account = *form->ContractAccountTable();
    account.InitQuery();
    QCOMPARE(form->ContractControls().size(), 12);
    QCOMPARE(form->txtZugeteiltAm->DataSource(), form->srcBSVKto);
    // The savings percentage and the tariff stay on the contract.
    QCOMPARE(form->txtTarif->DataSource(), form->srcBSV);
    QVERIFY(!form->tbtnBSVKreditZufuegen->isEnabled());
    QVERIFY(!form->tbtnBSVKreditAnz->isEnabled());
    account.FieldByName(BuildingSocietySchema::ZugeteiltAm).SetValue(QDate(2029, 1, 1));
    account.PostQuery();
    QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{202}));
    const QString sql = account.Stmt()->GetBoundSql().sql;
    QVERIFY2(sql.contains(QStringLiteral("t2.VxPersBSVZugeteiltAm")), qPrintable(sql));
    QCOMPARE(form->txtZugeteiltAm->DataSource(), form->srcBSV);
}

void TestAssetKindForms::bsvLoanButtons_data()
{
    QTest::addColumn<int>("accountId");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("show");
    QTest::newRow("browsing without loan") << 201 << false << false << false << false;
    QTest::newRow("browsing with loan") << 202 << false << false << false << true;
    QTest::newRow("edited without loan") << 201 << true << true << false << false;
    QTest::newRow("edited with loan") << 202 << true << true << true << true;
}

void TestAssetKindForms::bsvLoanButtons()
{
    QFETCH(int, accountId);
    QFETCH(bool, edited);
    QFETCH(bool, add);
    QFETCH(bool, remove);
    QFETCH(bool, show);
    TFrmVxPersBSV *form = openBSV(VxTestDatabases::SQLite);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, accountId));
    if (edited)
        account.Edit();
    QCOMPARE(form->tbtnBSVKreditZufuegen->isEnabled(), add);
    QCOMPARE(form->tbtnBSVKreditEntf->isEnabled(), remove);
    QCOMPARE(form->tbtnBSVKreditAnz->isEnabled(), show);
}

void TestAssetKindForms::bsvLoanPick_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("expected");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + ": yes links")) << kind << "yes" << 1 << 302;
        QTest::newRow(qPrintable(kind + ": no keeps")) << kind << "no" << 1 << 0;
    }
    QTest::newRow("edit ended before the accept")
        << VxTestDatabases::SQLite << "cancelled" << 1 << 0;
    QTest::newRow("another account meanwhile") << VxTestDatabases::SQLite << "scrolled" << 0 << 0;
    QTest::newRow("picker closed by cancel") << VxTestDatabases::SQLite << "closed" << 0 << 0;
}

// The loan form opens on the account's person; accepting a loan asks before the contract takes
// it, and only while the same account is still edited.
void TestAssetKindForms::bsvLoanPick()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, how);
    QFETCH(int, questions);
    QFETCH(int, expected);
    TFrmVxPersBSV *form = openBSV(dbKind);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 201));
    account.Edit();
    form->tbtnBSVKreditZufuegen->click();
    auto *loans = qobject_cast<TFrmVxPersAssetBasis *>(form->LoanForm());
    QVERIFY(loans);
    QCOMPARE(QString::fromLatin1(loans->metaObject()->className()), TFrmVxPersBSV::LoanFormClass);
    CClientDataSet *picked = loans->CurrentSource()->DataSet();
    // Restricted to the person's loans.
    QList<int> listed = columnValues(*picked, LoansSchema::KreditId);
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, (QList<int>{301, 302}));
    QVERIFY(picked->Locate(LoansSchema::KreditId, 302));
    if (how == "cancelled")
        account.Cancel();
    if (how == "scrolled") {
        account.Cancel();
        QVERIFY(account.Locate(PersonsSchema::PersKtoId, 202));
        account.Edit();
    }
    VxMessageBoxAnswer answer(how == "no" ? QMessageBox::No : QMessageBox::Yes);
    form->CloseChildForm(loans, how == "closed" ? 2 : 1);
    QCOMPARE(answer.texts().size(), questions);
    if (questions)
        QCOMPARE(answer.texts().first(),
                 QStringLiteral("Soll das Darlehen mit der Bezeichnung Autokredit als "
                                "Bauspardarlehen des aktuellen Bausparvertrages gekennzeichnet "
                                "werden?"));
    QVERIFY(!form->LoanForm());
    if (how == "scrolled") {
        QCOMPARE(form->BSVTable()->GetLoanId(), 301);
        return;
    }
    QCOMPARE(account.FieldByName(PersonsSchema::PersKtoId).AsInteger(), 201);
    QCOMPARE(form->BSVTable()->GetLoanId(), expected);
    if (expected) {
        QCOMPARE(form->LoanTable()->FieldByName(LoansSchema::KreditBez).AsString(),
                 QStringLiteral("Autokredit"));
        QVERIFY(form->tbtnBSVKreditEntf->isEnabled());
        account.Post();
        QCOMPARE(
            m_app->value("SELECT VxPersBSVKreditId FROM VxPersBSV WHERE VxPersBSVId = 1").toInt(),
            302);
    }
}

// Removing the link asks nothing and is saved with the account.
void TestAssetKindForms::bsvLoanRemovedWithoutQuestion()
{
    TFrmVxPersBSV *form = openBSV(VxTestDatabases::SQLite);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 202));
    form->tbtnBSVKreditEntf->click(); // browsing: nothing
    QCOMPARE(form->BSVTable()->GetLoanId(), 301);
    account.Edit();
    VxMessageBoxAnswer answer(QMessageBox::Yes);
    form->tbtnBSVKreditEntf->click();
    QVERIFY(answer.texts().isEmpty());
    QCOMPARE(form->BSVTable()->GetLoanId(), 0);
    QCOMPARE(form->LoanTable()->RecordCount(), 0);
    QVERIFY(!form->tbtnBSVKreditEntf->isEnabled());
    account.Post();
    QVERIFY(m_app->value("SELECT VxPersBSVKreditId FROM VxPersBSV WHERE VxPersBSVId = 2").isNull());
}

// The loan's amount and balance in the contract's currency at today (one USD is half a euro).
void TestAssetKindForms::bsvLoanInContractCurrency()
{
    QFETCH(QString, dbKind);
    CFixedClock clock(QDate(2026, 12, 13));
    TFrmVxPersBSV *form = openBSV(dbKind);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 202));
    VxPersKredit &loan = *form->LoanTable();
    QCOMPARE(loan.RecordCount(), 1);
    QCOMPARE(loan.FieldByName(TFrmVxPersBSV::LoanBank).AsString(), QStringLiteral("Testbank"));
    QCOMPARE(loan.FieldByName(TFrmVxPersBSV::LoanAccountNumber).AsString(),
             QStringLiteral("K-301"));
    QCOMPARE(Var::toMoney(loan.FieldByName(TFrmVxPersBSV::LoanAmount).Value()).toString(2),
             QStringLiteral("-200000.00"));
    QCOMPARE(Var::toMoney(loan.FieldByName(TFrmVxPersBSV::LoanBalance).Value()).toString(2),
             QStringLiteral("-200000.00"));
}

// --- other assets -------------------------------------------------------------------------------

// The contract's amounts show cents and are stored to the cent; its rates keep four places.
// A database set up by an older version holds its amounts with four places: a contract whose
// savings amount has them keeps them when another field is saved.
void TestAssetKindForms::bsvAmountsInCentsRatesInFourPlaces()
{
    QFETCH(QString, dbKind);
    openBSV(dbKind);
    delete m_form.data();
    delete m_main.data();
    // MariaDB keeps the places its column declares; SQLite keeps what it gets.
    if (dbKind == VxTestDatabases::MariaDB)
        QVERIFY(
            m_app->exec({"ALTER TABLE VxPersBSV MODIFY VxPersBSVSparbetrag DECIMAL(19,4) NULL"}));
    QVERIFY(m_app->exec({"UPDATE VxPersBSV SET VxPersBSVSparbetrag = 100.1234, "
                         "VxPersBSVHabensatz = 1.25 WHERE VxPersBSVId = 1"}));
    auto *form = openForm<TFrmVxPersBSV>(dbKind, TFrmVxPersBSV::FormClass, 1);
    VxPersBSVKto &account = *form->ContractAccountTable();
    account.Reopen();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 201));
    QCOMPARE(form->txtSumme->text(), QStringLiteral("50.000,00"));
    QCOMPARE(form->txtSparbetrag->text(), QStringLiteral("100,12"));
    QCOMPARE(form->txtHabensatz->text(), QStringLiteral("1,2500"));

    const auto typeOver = [](CDbEdit *edit, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    m_main->tbtnEdit->click();
    QCOMPARE(account.State(), CDataSetState::Edit);
    typeOver(form->txtTarif, QStringLiteral("Classic"));
    typeOver(form->txtAnsparsumme, QStringLiteral("20000,004"));
    typeOver(form->txtSollsatz, QStringLiteral("2,3456"));
    form->txtKtoNr->setFocus();
    m_main->tbtnPost->click();
    QCOMPARE(account.State(), CDataSetState::Browse);
    const auto stored = [this](const char *column) {
        return m_app->value(QStringLiteral("SELECT %1 FROM VxPersBSV WHERE VxPersBSVId = 1")
                                .arg(QLatin1String(column)));
    };
    QCOMPARE(stored("VxPersBSVTarif").toString(), QStringLiteral("Classic"));
    QCOMPARE(Var::toMoney(stored("VxPersBSVSparbetrag")).toString(), QStringLiteral("100.1234"));
    QCOMPARE(Var::toMoney(stored("VxPersBSVAnsparsumme")).toString(), QStringLiteral("20000"));
    QCOMPARE(Var::toMoney(stored("VxPersBSVSollsatz")).toString(), QStringLiteral("2.3456"));
    QCOMPARE(form->txtAnsparsumme->text(), QStringLiteral("20.000,00"));
    QCOMPARE(form->txtSollsatz->text(), QStringLiteral("2,3456"));
}

void TestAssetKindForms::writeAllKinds(const QString &dbKind)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    if (!m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) ||
        !m_app->addDeposit(104, 4, 2, QStringLiteral("2030-06-30")) ||
        !m_app->addBSV(201, 1, 1, QStringLiteral("2027-03-01")) ||
        !m_app->addBSV(203, 3, 2, QStringLiteral("2027-03-01")) ||
        !m_app->exec({"INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
                      "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (1, 1, 'Gemälde', 5000), "
                      "(2, 1, 'Uhr', 800), (3, 2, 'Oldtimer', 20000)"}))
        qFatal("assets not written");
}

TFrmVxPersSonstAnlage *TestAssetKindForms::openOtherAssets(const QString &dbKind, int personId)
{
    writeAllKinds(dbKind);
    auto *form =
        openForm<TFrmVxPersSonstAnlage>(dbKind, TFrmVxPersSonstAnlage::FormClass, personId);
    form->AssetTable()->Reopen();
    return form;
}

void TestAssetKindForms::otherAssetPersonOfNewRow_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("personId");
    QTest::addColumn<QList<int>>("listed");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + ": person 1")) << kind << 1 << QList<int>{1, 2};
        QTest::newRow(qPrintable(kind + ": no person row")) << kind << 99 << QList<int>{};
    }
}

// A new row takes the person list's current person; without a valid row it stays empty. Only
// the rows of the listed persons are shown.
void TestAssetKindForms::otherAssetPersonOfNewRow()
{
    QFETCH(QString, dbKind);
    QFETCH(int, personId);
    QFETCH(QList<int>, listed);
    TFrmVxPersSonstAnlage *form = openOtherAssets(dbKind, personId);
    VxPersSonstAnlage &assets = *form->AssetTable();
    QList<int> ids = columnValues(assets, OtherAssetsSchema::AnlId);
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, listed);
    assets.Insert();
    const CField &person = assets.FieldByName(OtherAssetsSchema::AnlPersId);
    if (listed.isEmpty()) {
        QVERIFY(person.IsNull());
        assets.Cancel();
        return;
    }
    QCOMPARE(person.AsInteger(), personId);
    assets.FieldByName(OtherAssetsSchema::AnlBez).SetValue(QStringLiteral("Schmuck"));
    assets.FieldByName(OtherAssetsSchema::AnlWert).SetValue(TestLoanMoney("1200"));
    assets.Post();
    QCOMPARE(m_app
                 ->value("SELECT VxPersSonstAnlPersId FROM VxPersSonstAnlage WHERE "
                         "VxPersSonstAnlBez = 'Schmuck'")
                 .toInt(),
             personId);
    QCOMPARE(assets.FieldByName(TFrmVxPersSonstAnlage::PersonLookup).AsString(),
             QStringLiteral("Anders, Anna"));
}

void TestAssetKindForms::otherAssetValueLabel_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("label");
    QTest::newRow("index currency EUR") << QStringLiteral("'EUR'") << QStringLiteral("Wert: (EUR)");
    QTest::newRow("parameter empty") << QStringLiteral("''") << QStringLiteral("Wert:");
    QTest::newRow("parameter null") << QStringLiteral("NULL") << QStringLiteral("Wert:");
}

void TestAssetKindForms::otherAssetValueLabel()
{
    QFETCH(QString, parameter);
    QFETCH(QString, label);
    writeAllKinds(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({QStringLiteral("UPDATE VxParam SET VxParamWert = %1 WHERE VxParamName = "
                                        "'PrmIdxWhrg'")
                             .arg(parameter)}));
    auto *form = openForm<TFrmVxPersSonstAnlage>(VxTestDatabases::SQLite,
                                                 TFrmVxPersSonstAnlage::FormClass, 1);
    QCOMPARE(form->lblWert->text(), label);
}

// --- what the forms answer --------------------------------------------------------------------

void TestAssetKindForms::sideBarAnswers_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<bool>("offers");
    QTest::addColumn<QVariant>("letterTypes");
    QTest::addColumn<QString>("personField");
    QTest::addColumn<QString>("contractField");
    QTest::addColumn<int>("assetType");
    QTest::newRow("deposits") << TFrmVxPersBankanlage::FormClass << true
                              << QVariant(QVariantList{5, 17}) << QStringLiteral("VxPersKtoPersId")
                              << QStringLiteral("VxPersBankAnlId") << 4;
    QTest::newRow("other assets") << TFrmVxPersSonstAnlage::FormClass << false << QVariant()
                                  << QStringLiteral("VxPersSonstAnlPersId")
                                  << QStringLiteral("VxPersSonstAnlId") << 5;
    QTest::newRow("building society")
        << TFrmVxPersBSV::FormClass << true << QVariant(QVariantList{6, 20})
        << QStringLiteral("VxPersKtoPersId") << QStringLiteral("VxPersBSVId") << 7;
}

void TestAssetKindForms::sideBarAnswers()
{
    QFETCH(QString, formClass);
    QFETCH(bool, offers);
    QFETCH(QVariant, letterTypes);
    QFETCH(QString, personField);
    QFETCH(QString, contractField);
    QFETCH(int, assetType);
    writeAllKinds(VxTestDatabases::SQLite);
    auto *form = openForm<TFrmVxPersAssetBasis>(VxTestDatabases::SQLite, formClass, 1);
    QCOMPARE(form->OffersLetters(), offers);
    QCOMPARE(form->OffersCommissions(), offers);
    Variant groups;
    form->GetLetterObjectTypes(groups);
    QCOMPARE(QVariant(groups), letterTypes);
    QString name;
    form->GetPersonIdFieldName(name);
    QCOMPARE(name, personField);
    form->GetContractIdFieldName(name);
    QCOMPARE(name, contractField);
    QCOMPARE(form->GetAssetTypeId(), assetType);
    QVERIFY(form->GetPersonDataSet());
    QVERIFY(!form->CanPrint());
    // Without letters and commissions their links are gone from the side bar.
    QCOMPARE(form->RemovedActions().contains(TFrmVxPersAssetBasis::ActCommissions), !offers);
}

void TestAssetKindForms::openedFromTheContainer_data()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("idField");
    QTest::addColumn<QList<int>>("listed");
    QTest::newRow("deposits") << TFrmVxPersBankanlage::FormClass
                              << QStringLiteral("VxPersBankAnlId") << QList<int>{1};
    QTest::newRow("other assets") << TFrmVxPersSonstAnlage::FormClass
                                  << QStringLiteral("VxPersSonstAnlId") << QList<int>{1, 2};
    QTest::newRow("building society")
        << TFrmVxPersBSV::FormClass << QStringLiteral("VxPersBSVId") << QList<int>{1};
}

// The container embeds the form of the kind and restricts it to its current person.
void TestAssetKindForms::openedFromTheContainer()
{
    QFETCH(QString, formClass);
    QFETCH(QString, idField);
    QFETCH(QList<int>, listed);
    writeAllKinds(VxTestDatabases::SQLite);
    QPointer<TFrmVxPersFinanzanlagen> container = new TFrmVxPersFinanzanlagen;
    m_form = container.data();
    container->SetRightsApplied(true);
    container->show();
    container->PersonTable()->Reopen();
    QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    container->ShowKind(formClass);
    auto *shown = qobject_cast<TFrmVxPersAssetBasis *>(container->VisibleForm());
    QVERIFY(shown);
    QCOMPARE(QString::fromLatin1(shown->metaObject()->className()), formClass);
    CClientDataSet *contracts = shown->GetContractDataSet();
    QVERIFY(contracts);
    QList<int> ids = columnValues(*contracts, idField);
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, listed);
}

namespace {

// Every form but the loans: an adviser without a right on them.
class RightsWithoutLoans : public CRightsProvider
{
public:
    CAuthRight GetAuthRight(const QString &component) const override
    {
        return {true, component == QStringLiteral("TFrmVxPersKredit") ? 0 : int(AuthRight::All)};
    }
};

void clickKind(TFrmVxPersFinanzanlagen *container, const QString &caption)
{
    QListWidget *list = container->sbrAssets->List();
    const QList<QListWidgetItem *> rows = list->findItems(caption, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    list->scrollToItem(rows.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(rows.first()).center());
}

} // namespace

void TestAssetKindForms::containerRefusedKind_data()
{
    QTest::addColumn<QString>("shownBefore"); // the kind shown when "Kredite" is clicked
    QTest::newRow("building society shown") << QStringLiteral("Bausparverträge");
    QTest::newRow("nothing shown") << QString();
}

// A kind the adviser has no right on is refused; the container stays on the kind it showed,
// with the action bar on that kind's record, or, with none shown, offers no record command:
// no command acts on a record the adviser does not see.
void TestAssetKindForms::containerRefusedKind()
{
    QFETCH(QString, shownBefore);
    writeAllKinds(VxTestDatabases::SQLite);
    SetRightsProvider(std::make_unique<RightsWithoutLoans>());
    QPointer<TFrmVxPersFinanzanlagen> container = new TFrmVxPersFinanzanlagen;
    m_form = container.data();
    container->SetRightsApplied(true);
    container->show();
    QVERIFY(QTest::qWaitForWindowExposed(container));
    container->PersonTable()->Reopen();
    QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    const auto button = [&container](const QString &text) -> CDbToolButton * {
        for (CDbToolButton *candidate : container->ActionButtons())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    };
    QVERIFY(button(QStringLiteral("Löschen")));

    TFrmBase *shown = nullptr;
    if (!shownBefore.isEmpty()) {
        clickKind(container, shownBefore);
        shown = container->VisibleForm();
        QVERIFY(qobject_cast<TFrmVxPersBSV *>(shown));
        CClientDataSet *contracts = qobject_cast<TFrmVxPersBSV *>(shown)->GetContractDataSet();
        QCOMPARE(contracts->RecordCount(), 1);
        QVERIFY(button(QStringLiteral("Löschen"))->isEnabled());
    }

    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        clickKind(container, QStringLiteral("Kredite"));
        QCOMPARE(ok.count(), 1);
        QCOMPARE(ok.text(), TFrmBase::NoRightText);
    }
    QCOMPARE(container->VisibleForm(), shown);
    QCOMPARE(container->sbrAssets->CurrentItem().caption,
             shownBefore.isEmpty() ? QStringLiteral("Kredite") : shownBefore);
    if (shown) {
        QVERIFY(shown->isVisible());
        QCOMPARE(container->srcAssets->DataSet(), shown->CurrentSource()->DataSet());
        QVERIFY(button(QStringLiteral("Löschen"))->isEnabled());
    } else {
        QVERIFY(!container->srcAssets->DataSet());
        for (CDbToolButton *action : container->ActionButtons())
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    }
    QCOMPARE(m_app->count(QStringLiteral("VxPersBSV")), 2);
}

void TestAssetKindForms::containerPageAfterAFailedSearch_data()
{
    QTest::addColumn<QString>("searched");  // "contracts" or "persons"
    QTest::addColumn<QStringList>("pages"); // clicked after the message
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    const QStringList same{QStringLiteral("Bausparverträge")};
    const QStringList away{QStringLiteral("Bankanlagen"), QStringLiteral("Bausparverträge")};
    QTest::newRow("contracts/the same page") << "contracts" << same;
    QTest::newRow("persons/the same page") << "persons" << same;
    QTest::newRow("persons/another page and back") << "persons" << away;
}

// A search in "Finanzanlagen" whose session was lost meanwhile (the server out of reach, so
// that the search cannot run again on a new session), with the container's "Filter"
// and "Ausführen" on the page's contracts, or with the main window's on the person list (as
// they act once the adviser comes back to the container's window): the message, and then
// choosing the page lists the person's contracts again, as stored, with the commands on them.
void TestAssetKindForms::containerPageAfterAFailedSearch()
{
    QFETCH(QString, searched);
    QFETCH(QStringList, pages);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    m_app = std::make_unique<KindFormsFixture>(VxTestDatabases::MariaDB);
    QVERIFY(m_app->addBSV(201, 1, 1, QStringLiteral("2027-03-01")));
    QVERIFY(m_app->addBSV(202, 2, 1, QStringLiteral("2029-01-01")));
    QVERIFY(m_app->addBSV(203, 3, 2, QStringLiteral("2027-03-01")));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    auto *container = qobject_cast<TFrmVxPersFinanzanlagen *>(
        VxMainWindow::openFromMenu(m_main, "mnuFinanzanlagenGesamt"));
    QVERIFY(container);
    m_form = container;
    container->PersonTable()->Reopen();
    QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    clickKind(container, QStringLiteral("Bausparverträge"));
    auto *form = qobject_cast<TFrmVxPersBSV *>(container->VisibleForm());
    QVERIFY(form);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QCOMPARE(account.RecordCount(), 2);

    CDbToolButton *filter = containerAction(QStringLiteral("Filter"));
    CDbToolButton *run = containerAction(QStringLiteral("Ausführen"));
    if (searched == QStringLiteral("persons")) {
        QMdiSubWindow *window = container->SubWindow();
        window->showMinimized();
        window->showNormal();
        QCOMPARE(m_main->tbtnFilter->DataSource()->DataSet(), container->PersonTable());
        filter = m_main->tbtnFilter;
        run = m_main->tbtnQuery;
    }
    QTest::mouseClick(filter, Qt::LeftButton);
    QVERIFY(m_app->killSession());
    cutter.refuseSessions(true);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(run, Qt::LeftButton);
        QTRY_COMPARE(ok.count(), 1);
        QVERIFY2(ok.text().contains(QStringLiteral("unterbrochen")), qPrintable(ok.text()));
    }
    cutter.refuseSessions(false);

    VxMessageBoxAnswer none(QMessageBox::Ok);
    for (const QString &page : pages)
        clickKind(container, page);
    QVERIFY2(!none.shown(), qPrintable(none.text()));
    QCOMPARE(container->VisibleForm(), form);
    QCOMPARE(container->PersonTable()->FieldByName("VxPersonId").AsInteger(), 1);
    QList<int> ids = columnValues(account, PersonsSchema::PersKtoId);
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{201, 202}));
    QCOMPARE(container->srcAssets->DataSet(), form->CurrentSource()->DataSet());
    for (const char *command : {"Neu", "Ändern", "Filter"})
        QVERIFY2(containerAction(QString::fromUtf8(command))->isEnabled(), command);
    QVERIFY(m_main->tbtnNew->isEnabled());
}

VX_APPLICATION_TEST_MAIN(TestAssetKindForms)
#include "tst_assetkindforms.moc"
