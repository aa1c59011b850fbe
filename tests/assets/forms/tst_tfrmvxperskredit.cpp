/*
 * Tests the loan form, which edits one loan account together with its loan row and four detail
 * tables (conditions, payment plan, collaterals, vehicles) as one unit that is posted or cancelled
 * with the account. Most tests call open(), which writes a LoanFormFixture with three loans on the
 * chosen database, creates the main window, builds the form through it and restricts it to a
 * person. The two MariaDB tests use openTwoLoansOnMariaDb instead, which routes sessions through a
 * VxSessionCutter so a read can be cut in the middle of a search. initTestCase swaps the print
 * logo, the install root and the document opener once for all tests; cleanup tears down in the
 * reverse order of creation. Data-driven tests take dbKind rows from VxTestDatabases, so the same
 * checks run on each available database.
 */
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CSqlConnection.h"
#include "LoanFormTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "assets/VxPersKreditKto.h"
#include "assets/VxPersKreditTilgung.h"
#include "assets/VxPersKreditUmsatz.h"
#include "assets/VxPersKreditZhlgKond.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersKredit.h"
#include "print/CPrintDocument.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QTest>

using namespace LoansSchema;

// The loan form: one loan account with its loan and details as one editing unit, the payment
// plan buttons, the enabling rules, the picks through other forms, the use as loan picker and the
// print document.
class TestFrmVxPersKredit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void opensFromMenuAndContainer();
    void editingUnit_data();
    void editingUnit();
    void accountWithoutLoanRowGetsOne_data();
    void accountWithoutLoanRowGetsOne();
    void listing_data();
    void listing();
    void planButtons_data();
    void planButtons();
    void planFromMarkedRow_data();
    void planFromMarkedRow();
    void deletePlanAndPendingCondition();
    void orderAfterPost();
    void newScheduleRowSortedToTheTop_data() { VxTestDatabases::addRows(); }
    void newScheduleRowSortedToTheTop();
    void enablingRules_data();
    void enablingRules();
    void queryModeSearchesTheLoan_data();
    void queryModeSearchesTheLoan();
    void loanReadCutDuringTheSearch();
    void accountsLoanLookupCutDuringTheSearch();
    void bankPick_data();
    void bankPick();
    void bankListShowsCodeAndName_data() { VxTestDatabases::addRows(); }
    void bankListShowsCodeAndName();
    void currencyPick_data();
    void currencyPick();
    void vehiclePick_data();
    void vehiclePick();
    void showVehicleAsset();
    void usedAsLoanPicker_data();
    void usedAsLoanPicker();
    void printDocument_data();
    void printDocument();
    void repaymentSectionInTheLoanCurrency_data();
    void repaymentSectionInTheLoanCurrency();
    void printEmptyWhileEdited();
    void printWalkRestoresRowOnError();
    void printedThroughFop();

private:
    // The form on the fixture's loans, with the statements run before it opens.
    TFrmVxPersKredit *open(const QString &dbKind, int personId = 1,
                           const QStringList &statements = {});
    // Reads the expected XML for a golden name; a missing file gives an empty string, which then
    // fails the comparison instead of stopping the run.
    QString golden(const QString &name) const;
    // "Kredite" from the menu on MariaDB behind m_cutter, person 1 with two loans listed:
    // account 101 with "Baudarlehen", account 102 with "Autokredit".
    TFrmVxPersKredit *openTwoLoansOnMariaDb();

    // The relay of the program's sessions, where a test cuts them; it ends after the window and
    // the fixture, with new sessions taken again.
    std::unique_ptr<VxSessionCutter> m_cutter;
    // Holds the environment the cutter points the program's connections to; cleanup resets it
    // before the cutter itself.
    std::unique_ptr<VxScopedEnv> m_cutterEnv;
    std::unique_ptr<LoanFormFixture> m_app;
    // Both pointers are QPointers: deleting the main window may take the form with it, and the
    // pointer is then null rather than dangling.
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmVxPersKredit> m_form;
    // URLs handed to the print opener set up in initTestCase; printedThroughFop expects exactly
    // one, and cleanup empties the list.
    QList<QUrl> m_opened;
};

namespace {

// Walks every row of the table to collect one column, then goes back to the bookmarked row, so a
// caller can check the order without losing the current record; orderAfterPost relies on this to
// check that the new row stays current.
QList<int> columnValues(CDbTable &table, const QString &column)
{
    QList<int> values;
    // Taken before the walk, because First and Next move the current row.
    const CBookmark mark = table.GetBookmark();
    for (table.First(); !table.Eof(); table.Next())
        values << int(table.FieldByName(column).AsInteger());
    table.GotoBookmark(mark);
    return values;
}

// A caller that picks a loan and keeps what it read when the picker was accepted.
class TstLoanCaller : public TFrmBase
{
public:
    using TFrmBase::TFrmBase;
    // Only reason 1, which the tests pass when accepting a picker, reads the picker's current
    // loan; any other reason, or a picker without a current source, leaves id 0 and name empty.
    void ChildFormClosed(TFrmBase *child, int reason) override
    {
        TFrmBase::ChildFormClosed(child, reason);
        if (reason != 1 || !child->CurrentSource())
            return;
        CClientDataSet *loans = child->CurrentSource()->DataSet();
        id = int(loans->FieldByName(KreditId).AsInteger());
        name = loans->FieldByName(KreditBez).AsString();
    }
    int id = 0;
    QString name;
};

// Parsing and writing back with an indent of 1 removes differences in whitespace and formatting. A
// text that does not parse becomes a fixed marker, which does not match a parsed golden document.
QString canonical(const QString &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QStringLiteral("<not parsed>");
    return doc.toString(1);
}

// Waits up to 60 seconds for the tool; if it has not finished by then, whatever it has written to
// standard output so far is returned.
QString runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

void TestFrmVxPersKredit::initTestCase()
{
    // Empty logo data keeps the compared print documents free of a logo.
    CPrintDocument::SetLogoProvider([] { return Variant(); });
    // The install root is set three directories above the test binary, where the print resources
    // are looked up.
    SetInstallRootOverride(QDir(QCoreApplication::applicationDirPath()).filePath("../../.."));
    // Records each document URL and reports it as shown, instead of opening a viewer.
    CPrintRunner::SetOpener([this](const QUrl &url, const CPrintRunner::Shown &shown) {
        m_opened << url;
        shown(true);
    });
}

void TestFrmVxPersKredit::cleanup()
{
    // Clears a bank picker set by bankPick, so it cannot answer in a later test.
    TFrmVxPersKredit::SetBankPicker({});
    // A MariaDB test may end with new sessions still refused; allowing them again lets the
    // teardown below reach the database.
    if (m_cutter)
        m_cutter->refuseSessions(false);
    // The windows go before the fixture, and the cutter's environment and the cutter go last, the
    // reverse of openTwoLoansOnMariaDb.
    delete m_main.data();
    delete m_form.data();
    // vehiclePick, showVehicleAsset and usedAsLoanPicker register these names; they are removed
    // after every test whether or not it registered them.
    for (const QString &name : {QStringLiteral("TFrmVxPersAnlagen"), QStringLiteral("TstAssetForm"),
                                QStringLiteral("TstLoanCaller")})
        UnregisterFormClass(name);
    m_app.reset();
    m_cutterEnv.reset();
    m_cutter.reset();
    m_opened.clear();
}

TFrmVxPersKredit *TestFrmVxPersKredit::openTwoLoansOnMariaDb()
{
    // The cutter and its environment are set up before the fixture and the main window, so the
    // connections those open are made through the relay.
    m_cutter = std::make_unique<VxSessionCutter>();
    m_cutterEnv = std::make_unique<VxScopedEnv>();
    m_cutter->connectTestsHere(*m_cutterEnv);
    m_app = std::make_unique<LoanFormFixture>(VxTestDatabases::MariaDB);
    // A failure returns nullptr instead of calling qFatal, and the MariaDB tests stop with
    // QVERIFY(form).
    if (!m_app->addLoan(101, 201, 1, QStringLiteral("Baudarlehen")) ||
        !m_app->addLoan(102, 202, 1, QStringLiteral("Autokredit")))
        return nullptr;
    m_main = VxMainWindow::createActive();
    if (!m_main)
        return nullptr;
    // Opens the form as the user does, through the "mnuPersKredit" menu action; qobject_cast gives
    // null if something other than a loan form is opened.
    return qobject_cast<TFrmVxPersKredit *>(VxMainWindow::openFromMenu(m_main, "mnuPersKredit"));
}

// The main window with the loan form on person 1's loans: account 101 with loan 201
// ("Baudarlehen", condition 301) and account 102 with loan 202 ("Autokredit"); person 2 has
// account 103 with loan 203.
TFrmVxPersKredit *TestFrmVxPersKredit::open(const QString &dbKind, int personId,
                                            const QStringList &statements)
{
    m_app = std::make_unique<LoanFormFixture>(dbKind);
    if (!m_app->addLoan(101, 201, 1, QStringLiteral("Baudarlehen")) ||
        !m_app->addLoan(102, 202, 1, QStringLiteral("Autokredit")) ||
        !m_app->addLoan(103, 203, 2, QStringLiteral("Fremdkredit")) ||
        !m_app->addCondition(301, 201) || !m_app->addContract(1, 1, QStringLiteral("V-1")) ||
        !m_app->exec(statements))
        qFatal("loans not written");
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    // FormCreate runs before show(), so the main window is fully set up when the child form is
    // created through it.
    m_main->FormCreate();
    m_main->show();
    m_form = qobject_cast<TFrmVxPersKredit *>(
        m_main->CreateChildByClassName(TFrmVxPersKredit::FormClass));
    if (!m_form)
        qFatal("loan form not created");
    // Opened through CreateChildByClassName, as the program does, and not constructed directly.
    m_form->SetRightsApplied(true);
    m_form->ShowForm();
    // Restricts the listed accounts to the person's loans; the Reopen then reads them.
    m_form->ShowPersonContracts(personId);
    m_form->AccountTable()->Reopen();
    return m_form;
}

QString TestFrmVxPersKredit::golden(const QString &name) const
{
    // QFINDTESTDATA resolves the path relative to the test sources, so the golden files are found
    // wherever the binary runs.
    QFile file(QFINDTESTDATA(QStringLiteral("data/loanprint/%1/expected.xml").arg(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The menu item "Kredite" opens the form with nothing loaded; the asset container embeds it for
// its person.
void TestFrmVxPersKredit::opensFromMenuAndContainer()
{
    // open() provides the main window; its loan form is deleted so the menu action creates a new
    // one.
    open(VxTestDatabases::SQLite);
    delete m_form.data();
    auto *action = m_main->findChild<QAction *>(QStringLiteral("mnuPersKredit"));
    QVERIFY(action);
    m_main->actMenuItemsExecute(action);
    auto *fromMenu = qobject_cast<TFrmVxPersKredit *>(m_main->ActiveChild());
    QVERIFY(fromMenu);
    QCOMPARE(fromMenu->windowTitle(), QStringLiteral("Kredite"));
    // A loan form opened from the menu has either not read its accounts yet or read none.
    QVERIFY(!fromMenu->AccountTable()->Active() || fromMenu->AccountTable()->IsEmpty());
    delete fromMenu;

    auto *container = qobject_cast<TFrmVxPersFinanzanlagen *>(
        m_main->CreateChildByClassName(TFrmVxPersFinanzanlagen::FormClass));
    QVERIFY(container);
    container->ShowForm();
    // The container is restricted to person 2, so the embedded loan form must list only account
    // 103.
    TFrmVxPersAssetBasis::RestrictAndReopen(container->PersonTable(), QStringLiteral("VxPersonId"),
                                            2);
    container->ShowKind(TFrmVxPersKredit::FormClass);
    auto *embedded = qobject_cast<TFrmVxPersKredit *>(container->VisibleForm());
    QVERIFY(embedded);
    QCOMPARE(columnValues(*embedded->AccountTable(), QStringLiteral("VxPersKtoId")),
             (QList<int>{103}));
    QCOMPARE(container->srcAssets->DataSet(), embedded->AccountTable());
    delete container;
}

// --- the editing unit ---------------------------------------------------------------------------

void TestFrmVxPersKredit::editingUnit_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("post");
    // Two rows for each available database kind: one that posts the new loan and one that cancels
    // it.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + ": posted")) << kind << true;
        QTest::newRow(qPrintable(kind + ": cancelled")) << kind << false;
    }
}

// A new loan takes the person list's person; the post stores the account, the loan and rows in
// all four detail tables with their keys, a cancel stores none of them.
void TestFrmVxPersKredit::editingUnit()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, post);
    TFrmVxPersKredit *form = open(dbKind);
    VxPersKreditKto &account = *form->AccountTable();
    VxPersKredit &loan = *form->LoanTable();
    // Inserting the account also puts the loan into insert mode and hands out both keys before
    // anything is posted.
    account.Insert();
    QCOMPARE(account.FieldByName(QStringLiteral("VxPersKtoPersId")).AsInteger(), 1);
    QCOMPARE(loan.State(), CDataSetState::Insert);
    const int accountId = int(account.FieldByName(QStringLiteral("VxPersKtoId")).AsInteger());
    const int loanId = loan.GetId();
    QVERIFY(accountId > 0 && loanId > 0);
    QCOMPARE(loan.GetAccountId(), accountId);
    account.FieldByName(QStringLiteral("VxPersKtoNr")).SetValue(QStringLiteral("K-NEU"));
    loan.SetLoanDescription(QStringLiteral("Neubau"));
    loan.FieldByName(KreditBetrag).SetValue(TestLoanMoney("50000"));

    VxPersKreditZhlgKond &conditions = *form->ConditionTable();
    conditions.Append();
    conditions.FieldByName(ZhlgKondVon).SetValue(QDate(2024, 1, 1));
    conditions.FieldByName(ZhlgKondBis).SetValue(QDate(2024, 12, 31));
    conditions.FieldByName(ZhlgKondZins).SetValue(TestLoanMoney("4"));
    conditions.FieldByName(ZhlgKondZinsberech).SetValue(2);
    conditions.FieldByName(ZhlgKondRate).SetValue(TestLoanMoney("1000"));
    conditions.FieldByName(ZhlgKondZahlweise).SetValue(2);
    conditions.Post();
    // The plan is computed for the loan that has not been posted yet and is kept in memory; the
    // checks below show that nothing reached the database.
    form->cmdPersWPUmsatzAktClick(); // the plan of the pending loan, cached
    QVERIFY(form->ScheduleTable()->RecordCount() > 0);
    CDbTable &collaterals = *form->CollateralTable();
    collaterals.Append();
    collaterals.FieldByName(SichBez).SetValue(QStringLiteral("Grundschuld"));
    VxPersKreditTilgung &vehicles = *form->VehicleTable();
    vehicles.Append();
    vehicles.FieldByName(TilgBetArtId).SetValue(AssetTest::VertragTyp);
    vehicles.FieldByName(TilgAnlageId).SetValue(1);
    // Nothing reaches the database before the account's post.
    QCOMPARE(m_app->count("VxPersKredit", "VxPersKreditId = " + QString::number(loanId)), 0);
    QCOMPARE(m_app->count("VxPersKreditUmsatz"), 0);

    if (post)
        account.Post();
    else
        account.Cancel();
    // Both post and cancel must end the account's transaction.
    QVERIFY(!account.InTransaction());
    // Each detail table holds exactly one row after a post and none after a cancel. The payment
    // plan only needs some rows, because its size depends on the computed plan.
    const int stored = post ? 1 : 0;
    const QString byLoan = QString::number(loanId);
    QCOMPARE(m_app->count("VxPersKto", "VxPersKtoId = " + QString::number(accountId) +
                                           " AND VxPersKtoTypId = 4 AND VxPersKtoPersId = 1"),
             stored);
    QCOMPARE(m_app->count("VxPersKredit", "VxPersKreditKtoId = " + QString::number(accountId) +
                                              " AND VxPersKreditBez = 'Neubau'"),
             stored);
    QCOMPARE(m_app->count("VxPersKreditZhlgKond", "VxPersKrZhlgKondKrId = " + byLoan), stored);
    QCOMPARE(m_app->count("VxPersKreditUmsatz", "VxPersKrUmsatzKrId = " + byLoan) > 0, post);
    QCOMPARE(m_app->count("VxPersKreditSicherheit", "VxPersKrSichKrId = " + byLoan), stored);
    QCOMPARE(m_app->count("VxPersKreditTilgung", "VxPersKrTilgKrId = " + byLoan), stored);
    if (post) {
        // The account row was read again with its loan's columns.
        QCOMPARE(account.FieldByName(KreditBez).AsString(), QStringLiteral("Neubau"));
        QCOMPARE(int(account.FieldByName(KreditId).AsInteger()), loanId);
        QVERIFY(!Var::toMoney(account.FieldByName(KreditSumZhlg).Value()).isZero());
    } else {
        // After the cancel the two fixture accounts of person 1 remain, and the loan table has
        // moved back to the current account's loan.
        QCOMPARE(account.RecordCount(), 2);
        QCOMPARE(form->LoanTable()->GetId(), int(account.FieldByName(KreditId).AsInteger()));
    }
}

void TestFrmVxPersKredit::accountWithoutLoanRowGetsOne_data()
{
    VxTestDatabases::addRows();
}

// The loan row of a listed account went away meanwhile: editing the account inserts a new one.
void TestFrmVxPersKredit::accountWithoutLoanRowGetsOne()
{
    QFETCH(QString, dbKind);
    TFrmVxPersKredit *form = open(dbKind);
    VxPersKreditKto &account = *form->AccountTable();
    // Account 102 is selected first, so it is its loan, 202, that disappears under it.
    QVERIFY(account.Locate(QStringLiteral("VxPersKtoId"), 102));
    QVERIFY(m_app->exec({"DELETE FROM VxPersKredit WHERE VxPersKreditId = 202"}));
    form->LoanTable()->Reopen();
    QVERIFY(form->LoanTable()->IsEmpty());
    // Editing an account whose loan table is empty puts the loan into insert mode instead of
    // failing.
    account.Edit();
    QCOMPARE(form->LoanTable()->State(), CDataSetState::Insert);
    form->LoanTable()->SetLoanDescription(QStringLiteral("Ersatz"));
    account.Post();
    QCOMPARE(m_app->count("VxPersKredit", "VxPersKreditKtoId = 102 AND "
                                          "VxPersKreditBez = 'Ersatz'"),
             1);
}

void TestFrmVxPersKredit::listing_data()
{
    VxTestDatabases::addRows();
}

// Only accounts with a loan row are listed, and only those of the person list.
void TestFrmVxPersKredit::listing()
{
    QFETCH(QString, dbKind);
    m_app.reset();
    TFrmVxPersKredit *form = open(dbKind);
    // Account 104 has the same type 4 as the fixture's loan accounts but no loan row, and 105 has
    // type 1; neither may be listed.
    QVERIFY(m_app->exec({"INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                         "VxPersKtoFremd) VALUES (104, 1, 4, 0)",
                         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
                         "VxPersKtoFremd) VALUES (105, 1, 1, 0)"}));
    form->AccountTable()->Reopen();
    QCOMPARE(columnValues(*form->AccountTable(), QStringLiteral("VxPersKtoId")),
             (QList<int>{101, 102}));
    // Switching the person to 2 lists only account 103, with the person's name in the calculated
    // "Person" field.
    form->ShowPersonContracts(2);
    form->AccountTable()->Reopen();
    QCOMPARE(columnValues(*form->AccountTable(), QStringLiteral("VxPersKtoId")), (QList<int>{103}));
    QCOMPARE(form->AccountTable()->FieldByName(QStringLiteral("Person")).AsString(),
             QStringLiteral("Brandt, Bernd"));
}

// --- the payment plan ---------------------------------------------------------------------------

void TestFrmVxPersKredit::planButtons_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("situation");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Browsing stores the plan at once; in edit mode the plan waits for the account's post or
        // goes away with its cancel.
        QTest::newRow(qPrintable(kind + ": browsing: stored at once")) << kind << "browse";
        QTest::newRow(qPrintable(kind + ": in edit, posted")) << kind << "post";
        QTest::newRow(qPrintable(kind + ": in edit, cancelled")) << kind << "cancel";
    }
}

void TestFrmVxPersKredit::planButtons()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, situation);
    TFrmVxPersKredit *form = open(dbKind);
    VxPersKreditKto &account = *form->AccountTable();
    QVERIFY(account.Locate(QStringLiteral("VxPersKtoId"), 101));
    // Loan 201 starts without a plan, so its payment total is zero.
    QVERIFY(Var::toMoney(account.FieldByName(KreditSumZhlg).Value()).isZero());
    // Only the post and cancel rows put the account into edit mode before the button is pressed.
    if (situation != "browse")
        account.Edit();
    QVERIFY(form->cmdPersWPUmsatzAkt->isEnabled());
    form->cmdPersWPUmsatzAkt->click();
    const int rows = form->ScheduleTable()->RecordCount();
    QCOMPARE(rows, 120); // monthly 2020 to 2029
    // Generating the plan leaves its first row as the current row.
    QCOMPARE(form->ScheduleTable()->RecNo(), 1);
    const QString byLoan = QStringLiteral("VxPersKrUmsatzKrId = 201");
    // While browsing, the rows are written at once; in edit mode none are written until the post.
    QCOMPARE(m_app->count("VxPersKreditUmsatz", byLoan), situation == "browse" ? rows : 0);
    if (situation == "post")
        account.Post();
    else if (situation == "cancel")
        account.Cancel();
    QCOMPARE(m_app->count("VxPersKreditUmsatz", byLoan), situation == "cancel" ? 0 : rows);
    if (situation != "cancel") {
        // "Akt. Saldo", "Gesamtzahlung" and "Zinsen gesamt" show the stored plan.
        const Money payments = Var::toMoney(account.FieldByName(KreditSumZhlg).Value());
        // 120 monthly rows at 600 each give 72,000, which the total field shows with German
        // separators as "72.000,00".
        QCOMPARE(payments, Money::fromInt(600 * 120));
        QVERIFY(!Var::toMoney(account.FieldByName(KreditSumZins).Value()).isZero());
        QVERIFY(!Var::toMoney(account.FieldByName(KreditAktStand).Value()).isZero());
        QCOMPARE(form->txtSumZhlg->text(), QStringLiteral("72.000,00"));
    } else {
        // The cancel throws away the plan that was kept in memory.
        QCOMPARE(form->ScheduleTable()->RecordCount(), 0);
    }
}

void TestFrmVxPersKredit::planFromMarkedRow_data()
{
    VxTestDatabases::addRows();
}

// From the marked row: it and every earlier row stay, the new rows start the day after it with
// its rest, and it stays the current row.
void TestFrmVxPersKredit::planFromMarkedRow()
{
    QFETCH(QString, dbKind);
    TFrmVxPersKredit *form = open(dbKind);
    QVERIFY(form->AccountTable()->Locate(QStringLiteral("VxPersKtoId"), 101));
    form->cmdPersWPUmsatzAktClick();
    VxPersKreditUmsatz &schedule = *form->ScheduleTable();
    const QList<int> before = columnValues(schedule, UmsatzId);
    // The twelfth row becomes the marked row; a current row is what enables "from row".
    schedule.SetRecNo(12);
    QVERIFY(form->cmdPersWPUmsatzAktCurrent->isEnabled());
    const int marked = int(schedule.FieldByName(UmsatzId).AsInteger());
    // A lower rest on the marked row: the plan after it runs from there.
    schedule.Edit();
    schedule.FieldByName(UmsatzRest).SetValue(TestLoanMoney("50000"));
    schedule.Post();
    // The marked row is found again by its id before the button is pressed.
    QVERIFY(schedule.Locate(UmsatzId, marked));
    form->cmdPersWPUmsatzAktCurrentClick();
    QCOMPARE(int(schedule.FieldByName(UmsatzId).AsInteger()), marked);
    const QList<int> after = columnValues(schedule, UmsatzId);
    // The first twelve ids, the marked row and the eleven before it, are unchanged.
    QCOMPARE(after.mid(0, 12), before.mid(0, 12));
    // A lower rest on the marked row needs fewer rows after it than the original plan had.
    QVERIFY(after.size() < before.size());
    QVERIFY(schedule.Locate(UmsatzId, after.at(12)));
    QCOMPARE(schedule.FieldByName(UmsatzDatum).Value().toDate(), QDate(2021, 1, 31));
    // The button ran while browsing, so the database holds exactly the new plan.
    QCOMPARE(m_app->count("VxPersKreditUmsatz", "VxPersKrUmsatzKrId = 201"), after.size());
}

// "Zahlungsplan löschen" removes every row, also rows without a date, and discards a row being
// edited; a condition being edited is posted before the plan is generated.
void TestFrmVxPersKredit::deletePlanAndPendingCondition()
{
    TFrmVxPersKredit *form = open(VxTestDatabases::SQLite);
    // Row 402 has no date, which the delete must still remove.
    QVERIFY(m_app->addScheduleRow(401, 201, QStringLiteral("2020-01-31"), "99691.67") &&
            m_app->addScheduleRow(402, 201, QString(), "99000"));
    VxPersKreditKto &account = *form->AccountTable();
    QVERIFY(account.Locate(QStringLiteral("VxPersKtoId"), 101));
    form->ScheduleTable()->Reopen();
    QCOMPARE(form->ScheduleTable()->RecordCount(), 2);
    // A row left in edit when "Zahlungsplan löschen" is pressed is discarded along with the rest.
    form->ScheduleTable()->Edit();
    form->ScheduleTable()->FieldByName(UmsatzSoTi).SetValue(TestLoanMoney("10"));
    form->cmdPersWPUmsatzDelClick();
    QCOMPARE(form->ScheduleTable()->RecordCount(), 0);
    QCOMPARE(m_app->count("VxPersKreditUmsatz"), 0);

    account.Edit();
    VxPersKreditZhlgKond &conditions = *form->ConditionTable();
    QVERIFY(conditions.Locate(ZhlgKondId, 301));
    conditions.Edit();
    conditions.FieldByName(ZhlgKondBis).SetValue(QDate(2020, 12, 31));
    // The condition's "Bis" is still pending; the button posts it first, and the plan to
    // 2020-12-31 has 12 monthly rows.
    form->cmdPersWPUmsatzAktClick();
    QCOMPARE(conditions.State(), CDataSetState::Browse);
    QCOMPARE(form->ScheduleTable()->RecordCount(), 12);
    // In edit mode the plan reaches the database only with the account's post.
    account.Post();
    QCOMPARE(m_app->count("VxPersKreditUmsatz"), 12);
    QCOMPARE(m_app->value("SELECT VxPersKrZhlgKondBis FROM VxPersKreditZhlgKond").toDate(),
             QDate(2020, 12, 31));
}

// A posted condition takes its place by "Von", then "Bis", a schedule row entered by hand by
// "Datum"; either stays the current row.
void TestFrmVxPersKredit::orderAfterPost()
{
    TFrmVxPersKredit *form = open(VxTestDatabases::SQLite);
    // Condition 302 runs from 2030, so the new condition dated 2020-01-01 must come before both
    // fixture conditions.
    QVERIFY(
        m_app->addCondition(302, 201, QStringLiteral("2030-01-01"), QStringLiteral("2034-12-31")));
    QVERIFY(m_app->addScheduleRow(401, 201, QStringLiteral("2020-01-31"), "99691.67") &&
            m_app->addScheduleRow(402, 201, QStringLiteral("2020-03-31"), "99000"));
    VxPersKreditKto &account = *form->AccountTable();
    QVERIFY(account.Locate(QStringLiteral("VxPersKtoId"), 101));
    form->ConditionTable()->Reopen();
    form->ScheduleTable()->Reopen();
    account.Edit();
    VxPersKreditZhlgKond &conditions = *form->ConditionTable();
    conditions.Append();
    conditions.FieldByName(ZhlgKondVon).SetValue(QDate(2020, 1, 1));
    conditions.FieldByName(ZhlgKondBis).SetValue(QDate(2024, 12, 31));
    conditions.FieldByName(ZhlgKondZins).SetValue(TestLoanMoney("3"));
    conditions.FieldByName(ZhlgKondZinsberech).SetValue(2);
    conditions.FieldByName(ZhlgKondRate).SetValue(TestLoanMoney("500"));
    conditions.FieldByName(ZhlgKondZahlweise).SetValue(2);
    conditions.Post();
    const int added = int(conditions.FieldByName(ZhlgKondId).AsInteger());
    QCOMPARE(columnValues(conditions, ZhlgKondId), (QList<int>{added, 301, 302}));
    QCOMPARE(int(conditions.FieldByName(ZhlgKondId).AsInteger()), added);

    VxPersKreditUmsatz &schedule = *form->ScheduleTable();
    schedule.Append();
    // 2020-02-29 lies between row 401 (2020-01-31) and row 402 (2020-03-31), so the new row sorts
    // between them.
    schedule.FieldByName(UmsatzDatum).SetValue(QDate(2020, 2, 29));
    schedule.FieldByName(UmsatzRest).SetValue(TestLoanMoney("99300"));
    schedule.Post();
    const int row = int(schedule.FieldByName(UmsatzId).AsInteger());
    QCOMPARE(columnValues(schedule, UmsatzId), (QList<int>{401, row, 402}));
    QCOMPARE(int(schedule.FieldByName(UmsatzId).AsInteger()), row);
    // Cancelling discards the condition and the schedule row added here.
    account.Cancel();
}

// "Ändern" on a loan with two rows in its payment plan and a row typed below them, dated before
// both: leaving it with Up posts it to the top and goes to the row above it, and "Speichern"
// then stores it (the grid took that row's bookmark before the post's new order).
void TestFrmVxPersKredit::newScheduleRowSortedToTheTop()
{
    QFETCH(QString, dbKind);
    TFrmVxPersKredit *form = open(dbKind);
    QVERIFY(m_app->addScheduleRow(401, 201, QStringLiteral("2020-01-31"), "99691.67") &&
            m_app->addScheduleRow(402, 201, QStringLiteral("2020-03-31"), "99000"));
    QVERIFY(form->AccountTable()->Locate(QStringLiteral("VxPersKtoId"), 101));
    form->ScheduleTable()->Reopen();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // The toolbar's "Ändern" is clicked with the mouse, as a user would, which needs the active
    // window set just above.
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Edit);
    // The loan's page, then its payment plan, each by a click on its tab.
    const auto clickTab = [](QTabWidget *pages, const QString &text) {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == text)
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                                  pages->tabBar()->tabRect(i).center());
    };
    QTabWidget *pages = form->OverviewPageControl();
    QVERIFY(pages);
    clickTab(pages, TFrmBase::DetailPageCaption);
    QTRY_VERIFY(!form->OverviewPageActive());
    CDbGrid *grid = form->grdPersKreditUmsatz;
    clickTab(form->pgPersKreditZhlgDaten, QStringLiteral("Zahlungsplan / Umsätze"));
    QTRY_VERIFY(grid->isVisible());
    // The helper gets the grid, the key column and how the new row is typed: the date 15.01.2020
    // into column 0 and 100000 into column 6.
    VxNewRowSortedToTheTop(grid, UmsatzId, [grid] {
        VxTypeIntoCell(grid, 0, QStringLiteral("15.01.2020"));
        VxTypeIntoCell(grid, 6, QStringLiteral("100000"));
    });
    // Failures inside the helper are recorded by QTest; returning avoids clicking "Speichern" on a
    // broken state.
    if (QTest::currentTestFailed())
        return;
    {
        // Any message box shown during the save is answered and recorded; the list must stay
        // empty.
        VxMessageBoxAnswer messages(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(messages.texts(), QStringList());
    }
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Browse);
    // The two rows of the plan plus the typed row are stored, and the typed row has the earliest
    // date.
    QCOMPARE(m_app->count("VxPersKreditUmsatz", "VxPersKrUmsatzKrId = 201"), 3);
    QCOMPARE(m_app->value("SELECT MIN(VxPersKrUmsatzDatum) FROM VxPersKreditUmsatz").toDate(),
             QDate(2020, 1, 15));
}

// --- enabling rules -----------------------------------------------------------------------------

void TestFrmVxPersKredit::enablingRules_data()
{
    QTest::addColumn<bool>("accountEditing");
    QTest::addColumn<bool>("queryMode");
    QTest::addColumn<int>("scheduleRecNo");
    QTest::addColumn<bool>("scheduleEditing");
    QTest::addColumn<bool>("details");
    QTest::addColumn<bool>("plan");
    QTest::addColumn<bool>("fromRow");
    QTest::addColumn<bool>("onAccount");
    // account state, query, schedule row, schedule edited -> writable, plan, from row, search
    QTest::newRow("browse, schedule row")
        << false << false << 3 << false << false << true << true << false;
    QTest::newRow("browse, no schedule row")
        << false << false << 0 << false << false << true << false << false;
    QTest::newRow("edit, schedule row")
        << true << false << 1 << false << true << true << true << false;
    QTest::newRow("edit, schedule row being edited")
        << true << false << 1 << true << true << true << false << false;
    QTest::newRow("insert, no schedule row")
        << true << false << 0 << false << true << true << false << false;
    // Query mode comes with the account's search row in edit, so accountEditing is true here.
    QTest::newRow("query (search row in edit)")
        << true << true << 1 << false << false << false << false << true;
    QTest::newRow("query, browsing the last result")
        << false << true << 2 << false << false << false << false << true;
}

void TestFrmVxPersKredit::enablingRules()
{
    QFETCH(bool, accountEditing);
    QFETCH(bool, queryMode);
    QFETCH(int, scheduleRecNo);
    QFETCH(bool, scheduleEditing);
    QFETCH(bool, details);
    QFETCH(bool, plan);
    QFETCH(bool, fromRow);
    QFETCH(bool, onAccount);
    // The rules are a plain function of four inputs, so every case is checked without a form or a
    // database.
    const LoanFormEnabling rules =
        LoanFormRules({accountEditing, queryMode, scheduleRecNo, scheduleEditing});
    QCOMPARE(rules.detailsWritable, details);
    QCOMPARE(rules.planButtons, plan);
    QCOMPARE(rules.planFromRow, fromRow);
    QCOMPARE(rules.loanFieldsOnAccount, onAccount);
}

void TestFrmVxPersKredit::queryModeSearchesTheLoan_data()
{
    VxTestDatabases::addRows();
}

// The rules reach the controls: in query mode the grids are read-only, the plan buttons and
// "Hinzufügen" disabled, and "Bezeichnung" restricts the loans listed.
void TestFrmVxPersKredit::queryModeSearchesTheLoan()
{
    QFETCH(QString, dbKind);
    TFrmVxPersKredit *form = open(dbKind);
    VxPersKreditKto &account = *form->AccountTable();
    account.Edit();
    // In edit mode the conditions grid is writable, "Hinzufügen" is enabled and the loan name is
    // bound to the loan's source.
    QVERIFY(!form->grdPersKreditZhlgKond->ReadOnly());
    QVERIFY(form->tbtnKreditTilgZufuegen->isEnabled());
    QCOMPARE(form->txtPersKreditBez->DataSource(), form->srcPersKredit);
    account.Cancel();
    QVERIFY(form->grdPersKreditZhlgKond->ReadOnly());
    QVERIFY(!form->tbtnKreditTilgZufuegen->isEnabled());

    // In query mode the loan name and currency are bound to the account's source, so the criteria
    // typed into them restrict the account search; the other loan field stays on the loan's
    // source.
    account.InitQuery();
    for (CDbGrid *grid :
         {form->grdPersKreditZhlgKond, form->grdPersKreditUmsatz, form->grdPersKrSich})
        QVERIFY(grid->ReadOnly());
    for (QToolButton *button : {form->cmdPersWPUmsatzAkt, form->cmdPersWPUmsatzDel,
                                form->cmdPersWPUmsatzAktCurrent, form->tbtnKreditTilgZufuegen})
        QVERIFY(!button->isEnabled());
    QCOMPARE(form->txtPersKreditBez->DataSource(), form->srcPersKreditKto);
    QCOMPARE(form->cboPersKreditWhrg->DataSource(), form->srcPersKreditKto);
    QCOMPARE(form->txtPersKreditKNSonst->DataSource(), form->srcPersKredit);
    // "Auto*" matches only "Autokredit", so only account 102 is listed.
    account.FieldByName(KreditBez).SetValue(QStringLiteral("Auto*"));
    account.PostQuery();
    QCOMPARE(columnValues(account, QStringLiteral("VxPersKtoId")), (QList<int>{102}));
    QVERIFY(!account.QueryMode());
    // Leaving query mode binds the loan fields back and enables the plan buttons again.
    QCOMPARE(form->txtPersKreditBez->DataSource(), form->srcPersKredit);
    QVERIFY(form->cmdPersWPUmsatzAkt->isEnabled());
}

// "Kredite" from the menu, "Filter" and "Ausführen" on MariaDB, the session cut at the read of
// the first listed account's loan and the server away: one message, the accounts listed, and
// the window's commands stay. "Ändern" while the server is still away says that the connection
// is gone and starts nothing (it said "Die Datenmenge ist geschlossen.", and "Speichern" then
// sent an empty transaction). Once the server is back, "Ändern" reads the loan, and the loan's
// name typed is stored with "Speichern".
void TestFrmVxPersKredit::loanReadCutDuringTheSearch()
{
    // Needs a reachable MariaDB server; without one the test is skipped.
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    TFrmVxPersKredit *form = openTwoLoansOnMariaDb();
    QVERIFY(form);
    VxSessionCutter &cutter = *m_cutter;
    VxPersKreditKto &accounts = *form->AccountTable();
    VxPersKredit &loan = *form->LoanTable();
    // Accepts either the lost-session message or a text saying the server cannot be reached.
    const auto connectionTold = [](const QString &text) {
        return text.contains(CSqlConnection::SessionLostMessage()) ||
               text.contains(QStringLiteral("nicht erreichbar"));
    };

    // The loan of the listed account is read as the accounts' detail (the loans' own lookup
    // of the listed accounts reads by another alias).
    cutter.cutAt("VxPersKredit.VxPersKreditKtoId = ");
    cutter.refuseSessionsAfterCut();
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnFilter, Qt::LeftButton);
        QVERIFY(accounts.QueryMode());
        QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
        // The message arrives asynchronously; processing events before counting lets any further
        // boxes appear, and there must be exactly one.
        QTRY_VERIFY(ok.shown());
        QCoreApplication::processEvents();
        QVERIFY2(ok.count() == 1 && connectionTold(ok.text()),
                 qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    // Exactly one cut happened; disarming it lets later statements through.
    QCOMPARE(cutter.cuts(), 1);
    cutter.disarm();
    QVERIFY(!accounts.QueryMode());
    // Both accounts stay listed although their loan could not be read, and the loan table says so.
    QCOMPARE(accounts.RecordCount(), 2);
    QVERIFY(loan.ReadFailed());
    for (QToolButton *command : {static_cast<QToolButton *>(m_main->tbtnEdit),
                                 static_cast<QToolButton *>(m_main->tbtnFilter),
                                 static_cast<QToolButton *>(m_main->tbtnNext)})
        QVERIFY2(command->isEnabled(), qPrintable(command->text()));

    // Still away: the connection is told, nothing is started.
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QVERIFY2(connectionTold(ok.text()) &&
                     !ok.text().contains(QStringLiteral("Datenmenge ist geschlossen")),
                 qPrintable(ok.text()));
    }
    // "Ändern" with the server still away leaves the account browsing, with no transaction open.
    QCOMPARE(accounts.State(), CDataSetState::Browse);
    QVERIFY(!accounts.InTransaction());

    // New sessions are allowed again; the answerer declared next stays for the rest of the test
    // and must never see a box.
    cutter.refuseSessions(false);
    VxMessageBoxAnswer none(QMessageBox::Ok);
    const int accountId = int(accounts.FieldByName(QStringLiteral("VxPersKtoId")).AsInteger());
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QTRY_COMPARE(accounts.State(), CDataSetState::Edit);
    QVERIFY(loan.Active());
    QCOMPARE(loan.GetAccountId(), accountId);
    // After the boxes the main window is active again (the offscreen platform leaves it not).
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    form->txtPersKreditBez->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() == form->txtPersKreditBez);
    // Ctrl+A selects the existing name, so the typed text replaces it.
    QTest::keyClick(form->txtPersKreditBez, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->txtPersKreditBez, QStringLiteral("Umschuldung"));
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QTRY_COMPARE(accounts.State(), CDataSetState::Browse);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
    QCOMPARE(m_app->count("VxPersKredit", "VxPersKreditBez = 'Umschuldung' AND "
                                          "VxPersKreditKtoId = " +
                                              QString::number(accountId)),
             1);
    // The save updated the existing loan instead of inserting another one: there are still two
    // loans.
    QCOMPARE(m_app->count("VxPersKredit"), 2);
}

// "Kredite", "Filter", "Ausführen", the session cut at the lookup of the first listed
// account's loan (a calculated field of the accounts, worked out while they are read) and the
// server away: one message, the accounts listed with their loan unread, and the window's
// commands stay, instead of an empty form with every command grey. Once the server is back,
// Ctrl+F and F5 search again, and "Ändern" edits the account with its own loan.
void TestFrmVxPersKredit::accountsLoanLookupCutDuringTheSearch()
{
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    TFrmVxPersKredit *form = openTwoLoansOnMariaDb();
    QVERIFY(form);
    VxSessionCutter &cutter = *m_cutter;
    VxPersKreditKto &accounts = *form->AccountTable();
    VxPersKredit &loan = *form->LoanTable();
    // Returns the texts of the disabled commands, joined by commas; an empty string means all of
    // them are enabled, and a failure names the disabled ones.
    const auto grey = [this](std::initializer_list<QToolButton *> commands) {
        QStringList texts;
        for (QToolButton *command : commands)
            if (!command->isEnabled())
                texts << command->text();
        return texts.join(u',');
    };
    // Sends the key to whichever widget has focus, after waiting until some widget has it.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };

    QTest::mouseClick(m_main->tbtnFilter, Qt::LeftButton);
    QVERIFY(accounts.QueryMode());
    // Armed on the alias of the accounts' own lookup of their loan, not on the detail read cut in
    // the test above.
    cutter.cutAt("t1.VxPersKreditKtoId = ");
    cutter.refuseSessionsAfterCut();
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnQuery, Qt::LeftButton);
        QTRY_VERIFY(ok.shown());
        QCoreApplication::processEvents();
        QVERIFY2(ok.count() == 1 && (ok.text().contains(CSqlConnection::SessionLostMessage()) ||
                                     ok.text().contains(QStringLiteral("nicht erreichbar"))),
                 qPrintable(ok.texts().join(QStringLiteral("\n---\n"))));
    }
    QCOMPARE(cutter.cuts(), 1);
    cutter.disarm();
    QVERIFY(!accounts.QueryMode());
    QCOMPARE(accounts.RecordCount(), 2);
    QVERIFY(loan.ReadFailed());
    QCOMPARE(grey({m_main->tbtnNew, m_main->tbtnEdit, m_main->tbtnFilter, m_main->tbtnNext}),
             QString());

    cutter.refuseSessions(false);
    VxMessageBoxAnswer none(QMessageBox::Ok);
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    form->txtPersKreditBez->setFocus();
    // Ctrl+F enters query mode again and F5 runs the search, both through the focused loan field.
    key(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(accounts.QueryMode());
    key(Qt::Key_F5);
    QTRY_VERIFY(!accounts.QueryMode());
    QCOMPARE(accounts.RecordCount(), 2);
    const int accountId = int(accounts.FieldByName(QStringLiteral("VxPersKtoId")).AsInteger());
    QVERIFY(loan.Active());
    QCOMPARE(loan.GetAccountId(), accountId);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QTRY_COMPARE(accounts.State(), CDataSetState::Edit);
    QCOMPARE(loan.GetAccountId(), accountId);
    QTest::mouseClick(m_main->tbtnCancel, Qt::LeftButton);
    QTRY_COMPARE(accounts.State(), CDataSetState::Browse);
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(QStringLiteral("\n---\n"))));
}

// --- picks --------------------------------------------------------------------------------------

void TestFrmVxPersKredit::bankPick_data()
{
    QTest::addColumn<QString>("dbKind");
    // Only SQLite, since the bank picker is replaced and the check does not depend on the
    // database.
    QTest::newRow("SQLite") << VxTestDatabases::SQLite;
}

// A bank entered after the list was read: the list is read again, the account takes it.
void TestFrmVxPersKredit::bankPick()
{
    QFETCH(QString, dbKind);
    TFrmVxPersKredit *form = open(dbKind);
    QVERIFY(m_app->exec({"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                         "(2, '20030040', 'Neue Bank')"}));
    // The picker answers bank id 2 with its code without showing a dialog.
    TFrmVxPersKredit::SetBankPicker([] { return std::optional<VxBankChoice>({2, "20030040"}); });
    VxPersKreditKto &account = *form->AccountTable();
    form->cmdBankSucheClick(); // browsing: nothing
    // While browsing the search button changed nothing: the account still points to bank 1.
    QCOMPARE(account.FieldByName(QStringLiteral("VxPersKtoBLZ")).AsInteger(), 1);
    account.Edit();
    form->cmdBankSucheClick();
    QCOMPARE(account.FieldByName(QStringLiteral("VxPersKtoBLZ")).AsInteger(), 2);
    // The bank list was read again, so the bank inserted after opening is in it.
    QCOMPARE(form->BankList()->RecordCount(), 2);
    QCOMPARE(account.FieldByName(QStringLiteral("BankBez")).AsString(),
             QStringLiteral("Neue Bank"));
    account.Post();
    QCOMPARE(m_app->count("VxPersKto", "VxPersKtoBLZ = 2"), 1);
}

// The texts a drop-down row shows, column by column as the user sees them.
static QStringList shownRow(QComboBox *box, int row)
{
    // For a table popup the columns are taken in their visual order and hidden ones are skipped,
    // so the texts match what the user sees; a plain list popup gives the item text.
    QAbstractItemView *view = box->view();
    auto *table = qobject_cast<QTableView *>(view);
    if (!table)
        return {box->itemText(row)};
    QStringList texts;
    QHeaderView *header = table->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!table->isColumnHidden(column))
            texts << box->model()->index(row, column).data().toString();
    }
    return texts;
}

// "Bank:" lists bank code and name; the closed box shows the code of the bank chosen, the grey
// field beside it the name.
void TestFrmVxPersKredit::bankListShowsCodeAndName()
{
    QFETCH(QString, dbKind);
    TFrmVxPersKredit *form = open(dbKind, 1,
                                  {"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                                   "(3, '20030040', 'Neue Bank')"});
    CDbLookupComboBox *box = form->cboPersKreditKtoBLZ;
    // The closed box shows the bank code, and the grey field beside it shows the bank's name.
    QCOMPARE(box->currentText(), QStringLiteral("10020030"));
    QCOMPARE(form->txtPersKreditKtoBankBez->text(), QStringLiteral("Testbank"));

    const qint64 account = form->AccountTable()->FieldByName("VxPersKtoId").AsInteger();
    form->AccountTable()->Edit();
    box->setFocus();
    // F4 opens the drop-down of the focused combo box.
    QTest::keyClick(box, Qt::Key_F4);
    QTRY_VERIFY(box->view()->isVisible());
    QCOMPARE(box->count(), 2);
    // The row order is not fixed: if row 0 shows the fixture bank's code, the new bank is row 1,
    // otherwise row 0.
    const int second = shownRow(box, 0).value(0) == QStringLiteral("10020030") ? 1 : 0;
    QCOMPARE(shownRow(box, 1 - second), (QStringList{"10020030", "Testbank"}));
    QCOMPARE(shownRow(box, second), (QStringList{"20030040", "Neue Bank"}));
    // One step from the current fixture bank toward the new bank's row selects it, and Return
    // accepts it.
    QTest::keyClick(box->view(), second == 1 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("20030040"));
    QCOMPARE(form->txtPersKreditKtoBankBez->text(), QStringLiteral("Neue Bank"));
    m_main->tbtnPost->click();
    QCOMPARE(form->AccountTable()->State(), CDataSetState::Browse);
    // The account stores the new bank's id 3, not its code.
    QCOMPARE(m_app->count("VxPersKto",
                          QStringLiteral("VxPersKtoId = %1 AND VxPersKtoBLZ = 3").arg(account)),
             1);
}

void TestFrmVxPersKredit::currencyPick_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("expected");
    // edited, chosen and expected currency id: while browsing the choice is ignored and currency 1
    // stays.
    QTest::newRow("other currency in edit") << true << 2 << 2;
    QTest::newRow("same currency in edit") << true << 1 << 1;
    QTest::newRow("other currency while browsing") << false << 2 << 1;
}

void TestFrmVxPersKredit::currencyPick()
{
    QFETCH(bool, edited);
    QFETCH(int, chosen);
    QFETCH(int, expected);
    TFrmVxPersKredit *form = open(VxTestDatabases::SQLite);
    VxPersKreditKto &account = *form->AccountTable();
    if (edited)
        account.Edit();
    form->cmdWhrgSucheClick();
    TFrmBase *currencies = form->CurrencyForm();
    QVERIFY(currencies);
    CClientDataSet *list = currencies->CurrentSource()->DataSet();
    // Opened on the loan's currency.
    QCOMPARE(list->RecordCount(), 1);
    QCOMPARE(list->FieldByName(QStringLiteral("VxWhrgId")).AsInteger(), 1);
    form->cmdWhrgSucheClick(); // the same form again
    QCOMPARE(form->ChildForms().size(), 1);
    // Restricting the open list to the chosen id acts as the user's choice before it is accepted.
    TFrmVxPersAssetBasis::RestrictAndReopen(qobject_cast<CDbTable *>(list),
                                            QStringLiteral("VxWhrgId"), chosen);
    // Recorded so the check below can tell whether accepting the same currency changed the
    // modified flag.
    const bool modifiedBefore = form->LoanTable()->IsRecordModified();
    form->CloseChildForm(currencies, 1);
    QVERIFY(!form->CurrencyForm());
    QCOMPARE(form->LoanTable()->GetCurrencyId(), expected);
    // For an edited loan, the row counts as modified afterwards only if it already was or if the
    // currency changed from 1.
    if (chosen == expected && edited)
        QCOMPARE(form->LoanTable()->IsRecordModified(), modifiedBefore || chosen != 1);
    if (edited)
        account.Cancel();
}

void TestFrmVxPersKredit::vehiclePick_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("overviewPerson");
    QTest::addColumn<bool>("taken");
    QTest::newRow("same person in edit: taken") << true << 1 << true;
    QTest::newRow("another person: skipped") << true << 2 << false;
    QTest::newRow("browsing: skipped") << false << 1 << false;
}

void TestFrmVxPersKredit::vehiclePick()
{
    QFETCH(bool, edited);
    QFETCH(int, overviewPerson);
    QFETCH(bool, taken);
    // Registered before open() so the vehicle button can create the overview form by class name.
    RegisterFormClass<TstOverviewForm>(QStringLiteral("TFrmVxPersAnlagen"));
    TFrmVxPersKredit *form = open(VxTestDatabases::SQLite);
    VxPersKreditKto &account = *form->AccountTable();
    QVERIFY(account.Locate(QStringLiteral("VxPersKtoId"), 101));
    if (edited)
        account.Edit();
    else
        form->tbtnKreditTilgZufuegen->setEnabled(true); // the click as such
    form->tbtnKreditTilgZufuegenClick();
    auto *overview = dynamic_cast<TstOverviewForm *>(form->OverviewForm());
    QVERIFY(overview);
    // The overview opens on the loan's person, type group 1, with the partner option unchecked and
    // locked and the charts hidden.
    QCOMPARE(columnValues(*overview->persons, QStringLiteral("VxPersonId")), (QList<int>{1}));
    QCOMPARE(overview->property("TypeGroups").toList(), (QVariantList{1}));
    QVERIFY(!overview->partner->isChecked());
    QVERIFY(!overview->partner->isEnabled());
    QVERIFY(overview->charts->isHidden());
    // In the other-person case the overview moves to person 2, whose asset must not be taken for
    // person 1's loan.
    if (overviewPerson != 1)
        TFrmVxPersAssetBasis::RestrictAndReopen(overview->persons, QStringLiteral("VxPersonId"),
                                                overviewPerson);
    // Adds contract 1 of the test type and accepts; the row is taken only when editing and the
    // person matches.
    overview->addAsset(AssetTest::VertragTyp, 1);
    form->CloseChildForm(overview, 1);
    QVERIFY(!form->OverviewForm());
    QCOMPARE(form->VehicleTable()->RecordCount(), taken ? 1 : 0);
    if (!edited)
        return;
    account.Post();
    QCOMPARE(m_app->count("VxPersKreditTilgung", "VxPersKrTilgKrId = 201 AND "
                                                 "VxPersKrTilgBetArtId = 90 AND "
                                                 "VxPersKrTilgAnlageId = 1"),
             taken ? 1 : 0);
}

// "Anlage anzeigen" opens the form of the vehicle's kind on its person and contract.
void TestFrmVxPersKredit::showVehicleAsset()
{
    RegisterFormClass<TstAssetForm>(QStringLiteral("TstAssetForm"));
    TFrmVxPersKredit *form = open(VxTestDatabases::SQLite);
    QVERIFY(m_app->addContract(2, 1, QStringLiteral("V-2")));
    // The vehicle row's kind is given TstAssetForm as its form class, and the row points at
    // contract 2, so the form shown must list only contract 2 of person 1.
    QVERIFY(m_app->exec({"UPDATE VxBeteiligungsArt SET VxBetTypFormCls = 'TstAssetForm' WHERE "
                         "VxBetTypId = 90",
                         "INSERT INTO VxPersKreditTilgung (VxPersKrTilgId, VxPersKrTilgKrId, "
                         "VxPersKrTilgBetArtId, VxPersKrTilgAnlageId) VALUES (501, 201, 90, 2)"}));
    QVERIFY(form->AccountTable()->Locate(QStringLiteral("VxPersKtoId"), 101));
    form->VehicleTable()->Reopen();
    QCOMPARE(form->VehicleTable()->RecordCount(), 1);
    form->cmdKreditTilgAnzeigeClick();
    // The asset form is the loan form's first child form.
    auto *shown = dynamic_cast<TstAssetForm *>(form->ChildForms().value(0));
    QVERIFY(shown);
    QCOMPARE(columnValues(*shown->contracts, AssetTest::VertragId), (QList<int>{2}));
    QCOMPARE(columnValues(*shown->persons, QStringLiteral("VxPersonId")), (QList<int>{1}));
}

void TestFrmVxPersKredit::usedAsLoanPicker_data()
{
    VxTestDatabases::addRows();
}

// The protocol of the contract forms: open by class name, restrict to person and loan, accept;
// the opener reads the loan's key and name.
void TestFrmVxPersKredit::usedAsLoanPicker()
{
    QFETCH(QString, dbKind);
    RegisterFormClass<TstLoanCaller>(QStringLiteral("TstLoanCaller"));
    open(dbKind);
    // The static_cast relies on the TstLoanCaller registration just above.
    auto *caller = static_cast<TstLoanCaller *>(m_main->CreateChildByClassName("TstLoanCaller"));
    QVERIFY(caller);
    auto *picker =
        qobject_cast<TFrmVxPersAssetBasis *>(caller->OpenForm(TFrmVxPersKredit::FormClass));
    QVERIFY(picker);
    // Restricted to person 1 and loan 202, which leaves exactly one account.
    picker->ShowPersonContracts(1, 202);
    QCOMPARE(picker->CurrentSource()->DataSet()->RecordCount(), 1);
    // Accepting with reason 1 makes the caller read key 202 and the name "Autokredit".
    caller->CloseChildForm(picker, 1);
    QCOMPARE(caller->id, 202);
    QCOMPARE(caller->name, QStringLiteral("Autokredit"));
    delete caller;
}

// --- the print document -------------------------------------------------------------------------

void TestFrmVxPersKredit::printDocument_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("golden");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + ": full loan")) << kind << "full";
        QTest::newRow(qPrintable(kind + ": no details, no type, currency or begin"))
            << kind << "bare";
    }
}

// Golden documents, compared as parsed XML. The full loan's type and currency lists stand on
// other rows meanwhile: the texts come from the loan's own ids.
void TestFrmVxPersKredit::printDocument()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, golden);
    TFrmVxPersKredit *form = open(dbKind);
    // The full case adds the foreign flag, a two-line remark, a vehicle, a collateral and two plan
    // rows to loan 201; the bare case adds loan 204 without details.
    if (golden == "full") {
        QVERIFY(m_app->exec(
            {"UPDATE VxPersKto SET VxPersKtoFremd = 1, VxPersKtoBmrkg = 'Zeile eins\nZeile zwei' "
             "WHERE VxPersKtoId = 101",
             "INSERT INTO VxPersKreditTilgung (VxPersKrTilgId, VxPersKrTilgKrId, "
             "VxPersKrTilgBetArtId, VxPersKrTilgAnlageId) VALUES (501, 201, 90, 1)",
             "INSERT INTO VxPersKreditSicherheit (VxPersKrSichId, VxPersKrSichKrId, "
             "VxPersKrSichBez, VxPersKrSichWert) VALUES (601, 201, 'Grundschuld', 1234567.5)"}));
        QVERIFY(m_app->addScheduleRow(401, 201, QStringLiteral("2020-01-31"), "99691.67") &&
                m_app->addScheduleRow(402, 201, QStringLiteral("2020-02-29"), "99382.44"));
    } else {
        QVERIFY(m_app->addLoan(104, 204, 1, QStringLiteral("Ohne Angaben"), 0, 0,
                               QStringLiteral("NULL")));
    }
    VxPersKreditKto &account = *form->AccountTable();
    account.Reopen();
    QVERIFY(account.Locate(QStringLiteral("VxPersKtoId"), golden == "full" ? 101 : 104));
    // Moving the type and currency lists to their last rows shows that the document does not take
    // these texts from the lists' current rows.
    form->LoanTypeList()->Last();
    form->CurrencyList()->Last();
    if (golden == "full") {
        for (CDbTable *detail :
             {static_cast<CDbTable *>(form->VehicleTable()), form->CollateralTable(),
              static_cast<CDbTable *>(form->ScheduleTable())})
            detail->Reopen();
        // The plan stands on its last row, which writing the document must leave unchanged.
        form->ScheduleTable()->Last();
    }
    const int scheduleRow = form->ScheduleTable()->RecNo();
    QString xml;
    form->GetPrintXml(xml);
    // With VX_WRITE_GOLDEN set, the current output is written as the expected file, and the
    // comparison then runs against it.
    if (qEnvironmentVariableIsSet("VX_WRITE_GOLDEN")) {
        QFile out(QFINDTESTDATA(QStringLiteral("data/loanprint/%1/expected.xml").arg(golden)));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(xml.toUtf8());
    }
    QCOMPARE(canonical(xml), canonical(this->golden(golden)));
    QCOMPARE(form->ScheduleTable()->RecNo(), scheduleRow);
}

void TestFrmVxPersKredit::repaymentSectionInTheLoanCurrency_data()
{
    VxTestDatabases::addRows();
}

// The vehicles answer in the index currency, here the Swiss franc: the test contract's 1,000
// francs are shown in the loan's dollars (0.80 francs each) in the grid and in the printed
// section "Tilgungsmittel", not taken for euros (1.50 francs each) first.
void TestFrmVxPersKredit::repaymentSectionInTheLoanCurrency()
{
    QFETCH(QString, dbKind);
    TFrmVxPersKredit *form = open(
        dbKind, 1,
        {"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (3, 'CHF', 1)",
         "UPDATE VxParam SET VxParamWert = 'CHF' WHERE VxParamName = 'PrmIdxWhrg'",
         "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
         "VxWhrgKursInIndex) VALUES (1, 1, '2020-01-01', 1.5), (2, 2, '2020-01-01', 0.8)",
         "UPDATE VxPersKredit SET VxPersKreditWhrgId = 2 WHERE VxPersKreditId = 201",
         "INSERT INTO VxPersKreditTilgung (VxPersKrTilgId, VxPersKrTilgKrId, "
         "VxPersKrTilgBetArtId, VxPersKrTilgAnlageId) VALUES (501, 201, 90, 1)"});
    QVERIFY(form->AccountTable()->Locate(QStringLiteral("VxPersKtoId"), 101));
    VxPersKreditTilgung &vehicles = *form->VehicleTable();
    vehicles.Reopen();
    QCOMPARE(vehicles.RecordCount(), 1);
    // Both vehicle amounts show the same 1,250 in the grid, from the franc value converted at the
    // dollar rate.
    QCOMPARE(vehicles.FieldByName(TilgAnlageEinz).AsMoney(), Money::fromInt(1250));
    QCOMPARE(vehicles.FieldByName(TilgAnlageStand).AsMoney(), Money::fromInt(1250));

    QString xml;
    form->GetPrintXml(xml);
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    // The first data row of the first TILGUNG section; each WERT cell's INHALT gives one printed
    // text.
    const QDomElement row = doc.elementsByTagName(QStringLiteral("TILGUNG"))
                                .at(0)
                                .toElement()
                                .firstChildElement(QStringLiteral("DATEN"));
    QStringList cells;
    for (QDomElement cell = row.firstChildElement(QStringLiteral("WERT")); !cell.isNull();
         cell = cell.nextSiblingElement(QStringLiteral("WERT")))
        cells << cell.firstChildElement(QStringLiteral("INHALT")).text();
    // The cells from the fifth on are the two amounts: 1,000 francs at 0.80 francs per dollar give
    // 1,250 dollars.
    QCOMPARE(cells.mid(4), (QStringList{"1.250,00", "1.250,00"}));
}

void TestFrmVxPersKredit::printEmptyWhileEdited()
{
    TFrmVxPersKredit *form = open(VxTestDatabases::SQLite);
    form->AccountTable()->Edit();
    // Preset to "x" to show that the call empties the text while the account is in edit mode.
    QString xml = QStringLiteral("x");
    form->GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    form->AccountTable()->Cancel();
    form->GetPrintXml(xml);
    // After the cancel the same call writes a full document again.
    QVERIFY(xml.contains(QStringLiteral("Kreditdetails")));
}

// A writer that fails half-way leaves the table on its row with its controls enabled.
void TestFrmVxPersKredit::printWalkRestoresRowOnError()
{
    TFrmVxPersKredit *form = open(VxTestDatabases::SQLite);
    QVERIFY(m_app->addScheduleRow(401, 201, QStringLiteral("2020-01-31"), "99691.67") &&
            m_app->addScheduleRow(402, 201, QStringLiteral("2020-02-29"), "99382.44") &&
            m_app->addScheduleRow(403, 201, QStringLiteral("2020-03-31"), "99000"));
    QVERIFY(form->AccountTable()->Locate(QStringLiteral("VxPersKtoId"), 101));
    VxPersKreditUmsatz &schedule = *form->ScheduleTable();
    schedule.Reopen();
    // The walk starts on row 2 and the writer throws on its third call, in the middle of the walk.
    schedule.SetRecNo(2);
    int written = 0;
    QVERIFY_THROWS_EXCEPTION(VxError, TFrmVxPersKredit::WalkRows(schedule, [&] {
                                 if (++written == 3)
                                     throw VxError(QStringLiteral("Schreibfehler"));
                             }));
    // Even though the walk was left with an exception, the table is back on row 2 with its
    // controls enabled.
    QCOMPARE(schedule.RecNo(), 2);
    QVERIFY(!schedule.ControlsDisabled());
}

void TestFrmVxPersKredit::printedThroughFop()
{
    // Needs an XSL-FO processor and pdftotext; the test is skipped if either is missing.
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor installed");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext not installed");
    TFrmVxPersKredit *form = open(VxTestDatabases::SQLite);
    QVERIFY(m_app->addScheduleRow(401, 201, QStringLiteral("2020-01-31"), "99691.67"));
    QVERIFY(form->AccountTable()->Locate(QStringLiteral("VxPersKtoId"), 101));
    form->ScheduleTable()->Reopen();
    // The print goes through the opener set up in initTestCase, which records the PDF's URL
    // instead of opening it.
    PrintForm(form);
    QCOMPARE(m_opened.size(), 1);
    const QString pdf = m_opened.first().toLocalFile();
    QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("TFrmVxPersKredit.pdf"));
    // With "-" as the output, pdftotext writes the text to standard output, which runTool returns.
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const QString &expected : {QStringLiteral("Kreditdetails"), QStringLiteral("Baudarlehen"),
                                    QStringLiteral("Zahlungskonditionen"),
                                    QStringLiteral("Zahlungsplan"), QStringLiteral("99.691,67")})
        QVERIFY2(text.contains(expected), qPrintable(text));
}

VX_APPLICATION_TEST_MAIN(TestFrmVxPersKredit)

#include "tst_tfrmvxperskredit.moc"
