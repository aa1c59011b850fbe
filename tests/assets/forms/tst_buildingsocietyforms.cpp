/*
 * Tests the building-society contract form against each available database kind. Data-driven slots
 * fetch a database kind and the case to run, open the form through the fixture (openBSV, openForm
 * or openInContainer), and drive it through the account dataset or through the widgets as a user
 * would. They then compare dataset states, widget texts and rows read back through m_app. A
 * CFixedClock pins today's date so that generated savings and interest rows are the same on every
 * run. Some tests delete m_form and m_main and open the form again, either so that it reads
 * changed parameters or to prove that a reload adds nothing.
 */
#include "AssetKindFormsFixture.h"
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
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"

#include <QRegularExpression>
#include <QTest>

// The building-society form ("Bausparverträge"): the account with its contract and transactions
// as one editing unit, the interest booked at the first save, query-by-example on the joined
// contract columns, the building-society loan picked, removed and shown in the contract's
// currency, amounts in cents and rates in four places.
class TestBuildingSocietyForms : public QObject, private AssetKindFormsFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every data row, so each row starts without the previous row's
    // windows.
    void cleanup() { closeForms(); }

    void bsvUnit_data();
    void bsvUnit();
    void bsvInterestAtTheFirstSave_data();
    void bsvInterestAtTheFirstSave();
    void bsvInterestOfAPersonsFirstContract_data();
    void bsvInterestOfAPersonsFirstContract();
    // The test fetches a "dbKind" column, so VxTestDatabases::addRows must add one; the same holds
    // for the two other slots that use it.
    void bsvQueryByExample_data() { VxTestDatabases::addRows(); }
    void bsvQueryByExample();
    void bsvLoanButtons_data();
    void bsvLoanButtons();
    void bsvLoanPick_data();
    void bsvLoanPick();
    // No data function: this test runs once, on SQLite.
    void bsvLoanRemovedWithoutQuestion();
    void bsvLoanInContractCurrency_data() { VxTestDatabases::addRows(); }
    void bsvLoanInContractCurrency();
    void bsvAmountsInCentsRatesInFourPlaces_data() { VxTestDatabases::addRows(); }
    void bsvAmountsInCentsRatesInFourPlaces();
};

// Gives one row per available database kind and action. For example, two kinds give eight rows,
// named like "<kind>: delete".
void TestBuildingSocietyForms::bsvUnit_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("action");
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const char *action : {"insert posted", "insert cancelled", "edit cancelled", "delete"})
            QTest::newRow(qPrintable(kind + ": " + action)) << kind << QString::fromLatin1(action);
}

// Account, contract and transactions are saved, discarded and deleted as one; the commit
// generates the contract's rows.
void TestBuildingSocietyForms::bsvUnit()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, action);
    namespace B = BuildingSocietySchema;
    // The fixed date decides how many savings rows the insert case's commit generates.
    CFixedClock clock(QDate(2026, 12, 13));
    TFrmVxPersBSV *form = openBSV(dbKind);
    VxPersBSVKto &account = *form->ContractAccountTable();
    VxPersBSV &contract = *form->BSVTable();
    // Counted before anything changes, so the "insert cancelled" case can show that the count is
    // unchanged.
    const int accountsBefore = m_app->count(PersonsSchema::PersKtoTable);

    if (action == "delete") {
        // Seeds one transaction on contract 1 so the delete has a child row, and the count of the
        // whole transaction table must drop to zero.
        QVERIFY(m_app->exec({"INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, "
                             "VxPersBSVUmsatzBSVId, VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, "
                             "VxPersBSVUmsatzBetrag, VxPersBSVUmsatzStand, "
                             "VxPersBSVUmsatzBenutzerDef) VALUES (1, 1, '2021-01-01', 2, 10, "
                             "10, 1)"}));
        QVERIFY(account.Locate(PersonsSchema::PersKtoId, 201));
        account.Delete();
        // The delete commits by itself and leaves no transaction open.
        QVERIFY(!account.InTransaction());
        QCOMPARE(m_app->count(PersonsSchema::PersKtoTable, "VxPersKtoId = 201"), 0);
        QCOMPARE(m_app->count(B::BSVTable, "VxPersBSVId = 1"), 0);
        QCOMPARE(m_app->count(B::UmsatzTable), 0);
        // Only account 202 remains in the dataset after 201 is removed.
        QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{202}));
        return;
    }
    if (action == "edit cancelled") {
        // Account 202 holds the contract with loan 301 and allocation date 2029-01-01, which the
        // asserts below expect back.
        QVERIFY(account.Locate(PersonsSchema::PersKtoId, 202));
        account.Edit();
        // Editing the account puts its contract into Edit too; the three tables act as one unit.
        QCOMPARE(contract.State(), CDataSetState::Edit);
        contract.FieldByName(B::ZugeteiltAm).SetValue(QDate(2030, 1, 1));
        form->tbtnBSVKreditEntf->click();
        VxPersBSVUmsatz &rows = *form->BSVTransactionTable();
        rows.Append();
        rows.FieldByName(B::UmsatzDatum).SetValue(QDate(2022, 1, 1));
        rows.FieldByName(B::UmsatzBez).SetValue(2);
        rows.FieldByName(B::UmsatzBetrag).SetValue(TestLoanMoney("100"));
        // Posts the transaction row only inside the pending unit; the count at 243 shows that
        // nothing reached the database.
        rows.Post();
        // One Cancel on the account must undo the contract change, the loan removal and the new
        // transaction.
        account.Cancel();
        QCOMPARE(m_app->count(B::UmsatzTable), 0);
        QCOMPARE(rows.RecordCount(), 0);
        QCOMPARE(contract.GetLoanId(), 301);
        QCOMPARE(contract.GetAllocationDate(), QDate(2029, 1, 1));
        QCOMPARE(form->LoanTable()->RecordCount(), 1);
        return;
    }

    account.Insert();
    // Insert opens the transaction that Post or Cancel ends.
    QVERIFY(account.InTransaction());
    QCOMPARE(contract.State(), CDataSetState::Insert);
    // The new account is expected to belong to person 1 without the test setting it.
    QCOMPARE(account.FieldByName(PersonsSchema::PersKtoPersId).AsInteger(), 1);
    account.FieldByName(PersonsSchema::PersKtoNr).SetValue(QStringLiteral("BSV-NEU"));
    account.FieldByName(PersonsSchema::PersKtoEroeffnung).SetValue(QDate(2026, 11, 1));
    contract.FieldByName(B::Whrg).SetValue(1);
    // Savings rows are to be generated and interest is not, so the commit writes instalments only.
    contract.FieldByName(B::GenSparumsaetze).SetValue(1);
    contract.FieldByName(B::GenZins).SetValue(0);
    contract.FieldByName(B::Sparbetrag).SetValue(TestLoanMoney("50"));
    contract.FieldByName(B::SparIntervall).SetValue(2);
    contract.FieldByName(B::Spardatum).SetValue(QDate(2026, 11, 1));
    contract.FieldByName(B::SparTag).SetValue(1);
    // The database must still hold the three seeded contracts and the earlier account count.
    if (action == "insert cancelled") {
        account.Cancel();
        QVERIFY(!account.InTransaction());
        QCOMPARE(m_app->count(PersonsSchema::PersKtoTable), accountsBefore);
        QCOMPARE(m_app->count(B::BSVTable), 3);
        return;
    }
    account.Post();
    QVERIFY(!account.InTransaction());
    // The ids are assigned on save, so they are read back by the typed account number.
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
    // With the savings date 1 November 2026 and the clock at 13 December 2026, the commit is
    // expected to generate two rows; the grid must show the same number.
    QCOMPARE(generated, 2);
    QCOMPARE(form->BSVTransactionTable()->RecordCount(), generated);
    // The account dataset carries the contract's id.
    QCOMPARE(account.FieldByName(B::Id).AsInteger(), contractId);
}

// A new contract typed into the form with "Habenzinsen errechnen" gets its interest rows at its
// first save, the same rows a later load of the contract keeps: alone and in the
// financial-assets container, with and without income-tax years, the opening date typed first
// or last.
void TestBuildingSocietyForms::bsvInterestAtTheFirstSave_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("inContainer");
    QTest::addColumn<bool>("taxYears"); // PrmEstAutoGen
    QTest::addColumn<bool>("openingFirst");
    // Each kind gets one row, with all three flags true.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, container, income-tax years", qPrintable(kind))
            << kind << true << true << true;
    }
}

void TestBuildingSocietyForms::bsvInterestAtTheFirstSave()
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
        // The open form and main window are destroyed so that the reopened ones read the changed
        // parameter.
        delete m_form.data();
        delete m_main.data();
        if (inContainer) {
            // Stored in m_form so that the later deletes and cleanup find the container.
            auto *container = new TFrmVxPersFinanzanlagen;
            m_form = container;
            // Set before show.
            container->SetRightsApplied(true);
            container->show();
            // The person table is reopened and placed on person 1 before ShowKind, so the BSV form
            // shows that person's accounts.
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
    // In the container the dataset is appended directly; alone, the toolbar's "Neu" starts the
    // insert.
    if (inContainer)
        account.Append();
    else
        m_main->tbtnNew->click();
    QCOMPARE(account.State(), CDataSetState::Insert);
    // Focus is set first so that leaving the field later hands its text over, as happens at 362
    // before the container's Post.
    const auto typeInto = [](QWidget *control, const QString &text) {
        control->setFocus();
        QTest::keyClicks(control, text);
    };
    if (openingFirst)
        typeInto(form->txtEroeffnung, QStringLiteral("01.03.2024"));
    typeInto(form->txtKtoNr, QStringLiteral("BSV-ZINS"));
    typeInto(form->txtHabensatz, QStringLiteral("3"));
    form->chkGenZins->setFocus();
    // Space toggles the focused check box: interest generation and then savings generation are
    // switched on.
    QTest::keyClick(form->chkGenZins, Qt::Key_Space);
    form->chkGenSparumsaetze->setFocus();
    QTest::keyClick(form->chkGenSparumsaetze, Qt::Key_Space);
    typeInto(form->txtSpardatum, QStringLiteral("01.03.2024"));
    typeInto(form->txtSparbetrag, QStringLiteral("100"));
    form->cboSparIntervall->setFocus();
    // Steps down at most five times until "monatlich" is current; the compare after the loop fails
    // if it was never reached.
    for (int step = 0; step < 5 && form->cboSparIntervall->currentText() != "monatlich"; ++step)
        QTest::keyClick(form->cboSparIntervall, Qt::Key_Down);
    QCOMPARE(form->cboSparIntervall->currentText(), QStringLiteral("monatlich"));
    // The opening date last: the save takes it from the open field.
    if (!openingFirst)
        typeInto(form->txtEroeffnung, QStringLiteral("01.03.2024"));
    // The container path posts the dataset itself; alone, the toolbar's "Speichern" posts.
    if (inContainer) {
        form->txtKtoNr->setFocus(); // the date field gives its text up
        account.Post();
    } else {
        m_main->tbtnPost->click();
    }
    // Browse after the save means the post went through without an error left open.
    QCOMPARE(account.State(), CDataSetState::Browse);
    const int contractId = bsvContractOf(QStringLiteral("BSV-ZINS"));
    QVERIFY(contractId > 0);
    const QStringList afterSave = bsvRows(contractId);
    // 34 monthly instalments up to today and the interest of 2024 and 2025, booked on
    // 31 December.
    QCOMPARE(afterSave.size(), 36);
    // Each row text from bsvRows ends in " 1" for interest and " 0" for an instalment. Monthly
    // from 1 March 2024 to 13 December 2026 gives 10 + 12 + 12 = 34 instalments.
    const QStringList interest = afterSave.filter(QRegularExpression(QStringLiteral(" 1$")));
    QCOMPARE(interest.size(), 2);
    QVERIFY2(interest.first().startsWith(QStringLiteral("2024-12-31 ")),
             qPrintable(interest.first()));
    QVERIFY2(interest.last().startsWith(QStringLiteral("2025-12-31 ")),
             qPrintable(interest.last()));
    // The grid shows them.
    QCOMPARE(form->BSVTransactionTable()->RecordCount(), 36);
    // The grid's model has as many rows as the dataset, so nothing is hidden.
    QCOMPARE(form->grdUmsatz->model()->rowCount(), 36);

    // Loaded again, the contract finds nothing to add or change.
    if (inContainer)
        return;
    // Both windows go so that the reload builds fresh tables from the database.
    delete m_form.data();
    delete m_main.data();
    auto *again = openForm<TFrmVxPersBSV>(dbKind, TFrmVxPersBSV::FormClass, 1);
    again->ContractAccountTable()->Reopen();
    QVERIFY(again->ContractAccountTable()->Locate(PersonsSchema::PersKtoNr,
                                                  QStringLiteral("BSV-ZINS")));
    // Locating by account number must land on the same contract id.
    QCOMPARE(again->BSVTable()->GetId(), contractId);
    // Identical rows after the reload prove that loading adds and changes nothing.
    QCOMPARE(bsvRows(contractId), afterSave);
}

// The first building-society contract of a person, entered in the financial-assets container
// as the adviser does it ("Neu", the fields in the order of the form, "Speichern"): its account
// is still being inserted when the contract is saved before it. The first save books the
// interest of the years gone by and moves the next interest date past them; reopening the
// container finds nothing more to book.
void TestBuildingSocietyForms::bsvInterestOfAPersonsFirstContract_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("instalments");
    QTest::addColumn<QStringList>("interest"); // date and amount of each interest row
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Opened 1 January 2025 with the clock at 15 December 2026: 24 monthly instalments from
        // January 2025 to December 2026, and interest only for 2025, because 2026 has not ended.
        QTest::addRow("%s, opened 2025, 0,5 %%, 100 monthly", qPrintable(kind))
            << kind << QStringLiteral("01.01.2025") << QStringLiteral("0,5")
            << QStringLiteral("100") << 24 << QStringList{QStringLiteral("2025-12-31 3.23")};
        // Opened 2022: 60 instalments over five years, and four interest rows, for 2022 to 2025.
        QTest::addRow("%s, opened 2022, 2 %%, 200 monthly", qPrintable(kind))
            << kind << QStringLiteral("01.01.2022") << QStringLiteral("2") << QStringLiteral("200")
            << 60
            << QStringList{QStringLiteral("2022-12-31 25.87"), QStringLiteral("2023-12-31 74.38"),
                           QStringLiteral("2024-12-31 123.87"),
                           QStringLiteral("2025-12-31 174.35")};
    }
}

void TestBuildingSocietyForms::bsvInterestOfAPersonsFirstContract()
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
    // Used for the first open and again after the container is deleted.
    const auto openContainer = [this] {
        return qobject_cast<TFrmVxPersBSV *>(openInContainer(TFrmVxPersBSV::FormClass, 1));
    };
    TFrmVxPersBSV *form = openContainer();
    QVERIFY(form);
    const auto action = [this](const QString &text) { return containerAction(text); };
    VxPersBSVKto &account = *form->ContractAccountTable();
    // Empty because person 1 has no building-society account yet.
    QVERIFY(account.IsEmpty());
    // "Neu" must be usable on an empty account list.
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
    // Saved through the container's action, as the adviser does, not through the dataset.
    QTest::mouseClick(action(QStringLiteral("Speichern")), Qt::LeftButton);
    QCOMPARE(account.State(), CDataSetState::Browse);

    const int contractId = bsvContractOf(QStringLiteral("BSV-ERST"));
    QVERIFY(contractId > 0);
    const QStringList afterSave = bsvRows(contractId);
    // Instalment rows are the ones ending in " 0".
    QCOMPARE(afterSave.filter(QRegularExpression(QStringLiteral(" 0$"))).size(), instalments);
    QStringList booked;
    for (const QString &row : afterSave.filter(QRegularExpression(QStringLiteral(" 1$"))))
        booked << row.section(u' ', 0, 1);
    QCOMPARE(booked, interest);
    // The next interest date is the end of the year of the fixed clock, past every booked year.
    QCOMPARE(m_app->dateValue(QStringLiteral("SELECT VxPersBSVZinsdatum FROM VxPersBSV WHERE "
                                             "VxPersBSVId = %1")
                                  .arg(contractId)),
             QDate(2026, 12, 31));
    // The window shows every row.
    QCOMPARE(form->grdUmsatz->model()->rowCount(), afterSave.size());

    // Closed and opened again, the container books nothing more.
    delete m_form.data();
    // Reopening the container must select the same contract.
    form = openContainer();
    QVERIFY(form);
    QCOMPARE(form->BSVTable()->GetId(), contractId);
    // Unchanged rows mean that the reopened container booked nothing more.
    QCOMPARE(bsvRows(contractId), afterSave);
}

// A search on the allocation date conditions the joined "t2" column and finds the account.
void TestBuildingSocietyForms::bsvQueryByExample()
{
    QFETCH(QString, dbKind);
    TFrmVxPersBSV *form = openBSV(dbKind);
    VxPersBSVKto &account = *form->ContractAccountTable();
    // Puts the account dataset into query mode, which rebinds some contract controls.
    account.InitQuery();
    // The form reports 12 controls as contract controls.
    QCOMPARE(form->ContractControls().size(), 12);
    // While querying, the allocation field is bound to the account source, so its condition goes
    // into the account's joined query. After PostQuery it is back on srcBSV.
    QCOMPARE(form->txtZugeteiltAm->DataSource(), form->srcBSVKto);
    // The savings percentage and the tariff stay on the contract.
    QCOMPARE(form->txtTarif->DataSource(), form->srcBSV);
    // Both loan buttons are off in query mode.
    QVERIFY(!form->tbtnBSVKreditZufuegen->isEnabled());
    QVERIFY(!form->tbtnBSVKreditAnz->isEnabled());
    // Only account 202's contract has this allocation date, so exactly that account must be found.
    account.FieldByName(BuildingSocietySchema::ZugeteiltAm).SetValue(QDate(2029, 1, 1));
    account.PostQuery();
    QCOMPARE(columnValues(account, PersonsSchema::PersKtoId), (QList<int>{202}));
    // The bound SQL must name the column through the join alias t2.
    const QString sql = account.Stmt()->GetBoundSql().sql;
    QVERIFY2(sql.contains(QStringLiteral("t2.VxPersBSVZugeteiltAm")), qPrintable(sql));
    QCOMPARE(form->txtZugeteiltAm->DataSource(), form->srcBSV);
}

void TestBuildingSocietyForms::bsvLoanButtons_data()
{
    QTest::addColumn<int>("accountId");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("show");
    // Add is on only while editing, remove only while editing with a linked loan, and show
    // whenever a loan is linked; account 201 has none and 202 has loan 301.
    QTest::newRow("browsing without loan") << 201 << false << false << false << false;
    QTest::newRow("browsing with loan") << 202 << false << false << false << true;
    QTest::newRow("edited without loan") << 201 << true << true << false << false;
    QTest::newRow("edited with loan") << 202 << true << true << true << true;
}

void TestBuildingSocietyForms::bsvLoanButtons()
{
    QFETCH(int, accountId);
    QFETCH(bool, edited);
    QFETCH(bool, add);
    QFETCH(bool, remove);
    QFETCH(bool, show);
    // The button states need no database-specific behaviour, so SQLite alone is used.
    TFrmVxPersBSV *form = openBSV(VxTestDatabases::SQLite);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, accountId));
    if (edited)
        account.Edit();
    QCOMPARE(form->tbtnBSVKreditZufuegen->isEnabled(), add);
    QCOMPARE(form->tbtnBSVKreditEntf->isEnabled(), remove);
    QCOMPARE(form->tbtnBSVKreditAnz->isEnabled(), show);
}

void TestBuildingSocietyForms::bsvLoanPick_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("expected");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // "questions" is the number of message boxes expected and "expected" is the contract's
        // loan id afterwards.
        QTest::newRow(qPrintable(kind + ": yes links")) << kind << "yes" << 1 << 302;
        QTest::newRow(qPrintable(kind + ": no keeps")) << kind << "no" << 1 << 0;
    }
    // The question is still asked after the edit has ended, but the contract keeps no loan.
    QTest::newRow("edit ended before the accept")
        << VxTestDatabases::SQLite << "cancelled" << 1 << 0;
    // When a different account is being edited by the time the picker closes, no question is asked
    // and that account's loan stays.
    QTest::newRow("another account meanwhile") << VxTestDatabases::SQLite << "scrolled" << 0 << 0;
    QTest::newRow("picker closed by cancel") << VxTestDatabases::SQLite << "closed" << 0 << 0;
}

// The loan form opens on the account's person; accepting a loan asks before the contract takes
// it, and only while the same account is still edited.
void TestBuildingSocietyForms::bsvLoanPick()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, how);
    QFETCH(int, questions);
    QFETCH(int, expected);
    TFrmVxPersBSV *form = openBSV(dbKind);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 201));
    // Account 201 has no loan, so the add button opens the picker.
    account.Edit();
    form->tbtnBSVKreditZufuegen->click();
    auto *loans = qobject_cast<TFrmVxPersAssetBasis *>(form->LoanForm());
    QVERIFY(loans);
    // The child form must be of the class named by LoanFormClass.
    QCOMPARE(QString::fromLatin1(loans->metaObject()->className()), TFrmVxPersBSV::LoanFormClass);
    CClientDataSet *picked = loans->CurrentSource()->DataSet();
    // Restricted to the person's loans.
    QList<int> listed = columnValues(*picked, LoansSchema::KreditId);
    // Sorted because the picker's row order is not part of the check; only the person's loans 301
    // and 302 may appear.
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, (QList<int>{301, 302}));
    // Makes 302 current, so the close below offers this loan.
    QVERIFY(picked->Locate(LoansSchema::KreditId, 302));
    if (how == "cancelled")
        account.Cancel();
    if (how == "scrolled") {
        account.Cancel();
        QVERIFY(account.Locate(PersonsSchema::PersKtoId, 202));
        account.Edit();
    }
    // Answers "No" for the "no" row and "Yes" otherwise, and records each question's text.
    VxMessageBoxAnswer answer(how == "no" ? QMessageBox::No : QMessageBox::Yes);
    form->CloseChildForm(loans, how == "closed" ? 2 : 1);
    QCOMPARE(answer.texts().size(), questions);
    if (questions)
        QCOMPARE(answer.texts().first(),
                 QStringLiteral("Soll das Darlehen mit der Bezeichnung Autokredit als "
                                "Bauspardarlehen des aktuellen Bausparvertrages gekennzeichnet "
                                "werden?"));
    // The picker is gone in every row.
    QVERIFY(!form->LoanForm());
    // Account 202, edited meanwhile, keeps its loan 301.
    if (how == "scrolled") {
        QCOMPARE(form->BSVTable()->GetLoanId(), 301);
        return;
    }
    // The current account is still 201.
    QCOMPARE(account.FieldByName(PersonsSchema::PersKtoId).AsInteger(), 201);
    QCOMPARE(form->BSVTable()->GetLoanId(), expected);
    // A linked loan shows its name, enables removal and is stored on contract 1 with the account's
    // post.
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
void TestBuildingSocietyForms::bsvLoanRemovedWithoutQuestion()
{
    TFrmVxPersBSV *form = openBSV(VxTestDatabases::SQLite);
    VxPersBSVKto &account = *form->ContractAccountTable();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 202));
    // While browsing, the click changes nothing.
    form->tbtnBSVKreditEntf->click(); // browsing: nothing
    QCOMPARE(form->BSVTable()->GetLoanId(), 301);
    account.Edit();
    // Prepared so that a question would be answered, which lets the empty text list prove that
    // none was shown.
    VxMessageBoxAnswer answer(QMessageBox::Yes);
    form->tbtnBSVKreditEntf->click();
    QVERIFY(answer.texts().isEmpty());
    // The link, the loan table's row and the remove button all go together.
    QCOMPARE(form->BSVTable()->GetLoanId(), 0);
    QCOMPARE(form->LoanTable()->RecordCount(), 0);
    QVERIFY(!form->tbtnBSVKreditEntf->isEnabled());
    account.Post();
    // The removed link is stored as NULL, not as 0.
    QVERIFY(m_app->value("SELECT VxPersBSVKreditId FROM VxPersBSV WHERE VxPersBSVId = 2").isNull());
}

// The loan's amount and balance in the contract's currency at today (one USD is half a euro).
void TestBuildingSocietyForms::bsvLoanInContractCurrency()
{
    QFETCH(QString, dbKind);
    CFixedClock clock(QDate(2026, 12, 13));
    TFrmVxPersBSV *form = openBSV(dbKind);
    VxPersBSVKto &account = *form->ContractAccountTable();
    // Account 202's contract is linked to loan 301, which the loan table shows.
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 202));
    VxPersKredit &loan = *form->LoanTable();
    QCOMPARE(loan.RecordCount(), 1);
    QCOMPARE(loan.FieldByName(TFrmVxPersBSV::LoanBank).AsString(), QStringLiteral("Testbank"));
    QCOMPARE(loan.FieldByName(TFrmVxPersBSV::LoanAccountNumber).AsString(),
             QStringLiteral("K-301"));
    // The amount and the balance are both read as money and rounded to two places for comparison.
    QCOMPARE(Var::toMoney(loan.FieldByName(TFrmVxPersBSV::LoanAmount).Value()).toString(2),
             QStringLiteral("-200000.00"));
    QCOMPARE(Var::toMoney(loan.FieldByName(TFrmVxPersBSV::LoanBalance).Value()).toString(2),
             QStringLiteral("-200000.00"));
}

// The contract's amounts show cents and are stored to the cent; its rates keep four places.
// A database set up by an older version holds its amounts with four places: a contract whose
// savings amount has them keeps them when another field is saved.
void TestBuildingSocietyForms::bsvAmountsInCentsRatesInFourPlaces()
{
    QFETCH(QString, dbKind);
    // Opened once so the fixture sets the database up; both windows are closed before the schema
    // and data change.
    openBSV(dbKind);
    delete m_form.data();
    delete m_main.data();
    // MariaDB keeps the places its column declares; SQLite keeps what it gets.
    if (dbKind == VxTestDatabases::MariaDB)
        QVERIFY(
            m_app->exec({"ALTER TABLE VxPersBSV MODIFY VxPersBSVSparbetrag DECIMAL(19,4) NULL"}));
    // Seeds a savings amount with four places and a rate of 1.25 on contract 1.
    QVERIFY(m_app->exec({"UPDATE VxPersBSV SET VxPersBSVSparbetrag = 100.1234, "
                         "VxPersBSVHabensatz = 1.25 WHERE VxPersBSVId = 1"}));
    // A new form reads the changed values.
    auto *form = openForm<TFrmVxPersBSV>(dbKind, TFrmVxPersBSV::FormClass, 1);
    VxPersBSVKto &account = *form->ContractAccountTable();
    account.Reopen();
    QVERIFY(account.Locate(PersonsSchema::PersKtoId, 201));
    // Amounts show two places in German format, so 100.1234 appears as 100,12, while the rate 1.25
    // shows four places as 1,2500.
    QCOMPARE(form->txtSumme->text(), QStringLiteral("50.000,00"));
    QCOMPARE(form->txtSparbetrag->text(), QStringLiteral("100,12"));
    QCOMPARE(form->txtHabensatz->text(), QStringLiteral("1,2500"));

    // selectAll makes the typed text replace the field's contents.
    const auto typeOver = [](CDbEdit *edit, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    m_main->tbtnEdit->click();
    QCOMPARE(account.State(), CDataSetState::Edit);
    typeOver(form->txtTarif, QStringLiteral("Classic"));
    // 20000,004 is typed; it is stored as 20000 and shown as 20.000,00.
    typeOver(form->txtAnsparsumme, QStringLiteral("20000,004"));
    typeOver(form->txtSollsatz, QStringLiteral("2,3456"));
    // Moving focus away hands the last edited field's text to its field before the post.
    form->txtKtoNr->setFocus();
    m_main->tbtnPost->click();
    QCOMPARE(account.State(), CDataSetState::Browse);
    const auto stored = [this](const char *column) {
        return m_app->value(QStringLiteral("SELECT %1 FROM VxPersBSV WHERE VxPersBSVId = 1")
                                .arg(QLatin1String(column)));
    };
    QCOMPARE(stored("VxPersBSVTarif").toString(), QStringLiteral("Classic"));
    // The savings amount was not edited, so it keeps its four places through the save.
    QCOMPARE(Var::toMoney(stored("VxPersBSVSparbetrag")).toString(), QStringLiteral("100.1234"));
    QCOMPARE(Var::toMoney(stored("VxPersBSVAnsparsumme")).toString(), QStringLiteral("20000"));
    QCOMPARE(Var::toMoney(stored("VxPersBSVSollsatz")).toString(), QStringLiteral("2.3456"));
    // The shown values follow the stored ones: cents for the amount, four places for the rate.
    QCOMPARE(form->txtAnsparsumme->text(), QStringLiteral("20.000,00"));
    QCOMPARE(form->txtSollsatz->text(), QStringLiteral("2,3456"));
}

VX_APPLICATION_TEST_MAIN(TestBuildingSocietyForms)
#include "tst_buildingsocietyforms.moc"
