/*
 * Tests the commission form on contract (VertragTyp, 1) of person 1, opened with a standalone
 * TstAssetForm as the form that proposes rates. open restricts the person table to person 1 before
 * reopening the commission table. The helpers append a commission in insert state and post payment
 * and share rows into their tables while the commission is still unsaved. count reads the database
 * directly, so the tests can tell rows held by the form from rows actually written. cleanup
 * deletes the form before its opener and resets TstAssetForm's static proposal values, which would
 * otherwise carry over to the next test.
 */
#include "AssetFormTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxErrorText.h"
#include "VxFormFixture.h"
#include "assets/forms/TFrmVxPersBeteiligungProv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace AssetsSchema;

// The commission form: the save rules (split, payments question), the rate proposal of the
// opening form (none once it has closed), the payment-date generator, the payment search and
// deleting what it shows, and the one transaction that cancel rolls back.
class TestFrmVxPersBeteiligungProv : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void saveRules_data();
    void saveRules();
    void proposalOnlyWhileTheOpenerLives();
    void paymentDates_data();
    void paymentDates();
    void generatedPaymentsCarryTheValues_data() { VxTestDatabases::addRows(); }
    void generatedPaymentsCarryTheValues();
    void deleteAllShownUnderASearch_data() { VxTestDatabases::addRows(); }
    void deleteAllShownUnderASearch();
    void changeAllShown();
    void cancelRollsBackPaymentsAndSplit_data() { VxTestDatabases::addRows(); }
    void cancelRollsBackPaymentsAndSplit();

private:
    TFrmVxPersBeteiligungProv *open(const QString &dbKind);
    // A new commission of the amount on contract (90, 1) of person 1, in insert state.
    void insertCommission(Money amount);
    // The row is posted into the payment table while the commission's own save is still pending.
    // The status defaults to 1.
    void addPayment(const QDate &date, Money amount, int status = 1);
    void addShare(Money amount);
    // Counts rows in the database, not in the form's tables.
    int count(const QString &table)
    {
        return m_app->value("SELECT COUNT(*) FROM " + table).toInt();
    }

    std::unique_ptr<AssetFormsTestFixture> m_app;
    QPointer<TFrmVxPersBeteiligungProv> m_form;
    // A guarded pointer, because proposalOnlyWhileTheOpenerLives deletes the opener in the middle
    // of the test.
    QPointer<TstAssetForm> m_opener;
};

void TestFrmVxPersBeteiligungProv::cleanup()
{
    delete m_form.data();
    delete m_opener.data();
    // These proposal values are static on TstAssetForm.
    TstAssetForm::proposalBase = Money();
    TstAssetForm::proposalRate = 0.0;
    m_app.reset();
}

TFrmVxPersBeteiligungProv *TestFrmVxPersBeteiligungProv::open(const QString &dbKind)
{
    m_app = std::make_unique<AssetFormsTestFixture>(dbKind);
    if (!m_app->addContract(1, 1, QStringLiteral("V-1")))
        qFatal("contract not written");
    m_opener = new TstAssetForm;
    m_form = new TFrmVxPersBeteiligungProv;
    m_form->SetRightsApplied(true);
    m_form->show();
    // Binds the form to contract 1 of the test asset type, with the new TstAssetForm as the form
    // that proposes rates.
    m_form->SetContract(AssetTest::VertragTyp, 1, m_opener);
    CDbTable *persons = m_form->PersonTable();
    // Restricts the person table to person 1 through a literal and a condition that refers to it
    // by name. The person table is reopened before the commission table.
    persons->Stmt()->SetLiteral(QStringLiteral("Val_VxPersonId"), 1);
    persons->Stmt()->AddCondition(QStringLiteral("VxPersonId"), QStringLiteral("="),
                                  QStringLiteral("Val_VxPersonId"));
    persons->Reopen();
    m_form->CommissionTable()->Reopen();
    return m_form;
}

void TestFrmVxPersBeteiligungProv::insertCommission(Money amount)
{
    VxPersBeteiligungProv *prov = m_form->CommissionTable();
    prov->Append();
    prov->FieldByName(ProvBez).SetValue(QStringLiteral("Abschluss"));
    prov->SetAmount(amount);
}

void TestFrmVxPersBeteiligungProv::addPayment(const QDate &date, Money amount, int status)
{
    CDbTable *payments = m_form->PaymentTable();
    payments->Append();
    payments->FieldByName(ZhlgDatum).SetValue(date);
    payments->FieldByName(ZhlgBetrag).SetValue(Var::fromMoney(amount));
    payments->FieldByName(ZhlgStatusIdColumn).SetValue(status);
    payments->Post();
}

void TestFrmVxPersBeteiligungProv::addShare(Money amount)
{
    CDbTable *shares = m_form->ShareTable();
    shares->Append();
    shares->FieldByName(MAUserId).SetValue(PersonsFormsFixture::UserId);
    shares->FieldByName(MABetrag).SetValue(Var::fromMoney(amount));
    shares->Post();
}

// The commission is always 1000. Shares must add up to it exactly, otherwise Post throws
// SplitMismatchText; "no shares" sums to 0 and is refused too. Payments above the total, such as
// 700 + 500 = 1200, ask PaymentsExceedText: Yes saves 1200, and No keeps 1000. An answer of 0
// means no box may appear.
void TestFrmVxPersBeteiligungProv::saveRules_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QList<int>>("shares");
    QTest::addColumn<QList<int>>("payments");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("total");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const auto row = [&kind](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(kind + QStringLiteral(": ") + QLatin1String(name)));
        };
        row("exact split") << kind << QList<int>{600, 400} << QList<int>{} << 0 << true << 1000;
        row("no shares") << kind << QList<int>{} << QList<int>{} << 0 << false << 0;
        row("split short") << kind << QList<int>{600, 300} << QList<int>{} << 0 << false << 0;
        row("split over") << kind << QList<int>{600, 500} << QList<int>{} << 0 << false << 0;
        row("payments within") << kind << QList<int>{1000} << QList<int>{600, 400} << 0 << true
                               << 1000;
        row("payments over, Yes takes their total")
            << kind << QList<int>{1000} << QList<int>{700, 500} << int(QMessageBox::Yes) << true
            << 1200;
        row("payments over, No keeps the total") << kind << QList<int>{1000} << QList<int>{700, 500}
                                                 << int(QMessageBox::No) << true << 1000;
    }
}

void TestFrmVxPersBeteiligungProv::saveRules()
{
    QFETCH(QString, dbKind);
    QFETCH(QList<int>, shares);
    QFETCH(QList<int>, payments);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(int, total);
    open(dbKind);
    insertCommission(Money::fromInt(1000));
    VxPersBeteiligungProv *prov = m_form->CommissionTable();
    // The new commission takes its type, contract and person from the contract the form was opened
    // on.
    QCOMPARE(prov->FieldByName(ProvBetTyp).AsInteger(), AssetTest::VertragTyp);
    QCOMPARE(prov->FieldByName(ProvBetId).AsInteger(), 1);
    QCOMPARE(prov->FieldByName(ProvPersId).AsInteger(), 1);
    for (int amount : shares)
        addShare(Money::fromInt(amount));
    for (int amount : payments)
        addPayment(QDate(2024, 3, 1), Money::fromInt(amount));
    // Rows with answer 0 still get a box helper, answering No, so the check below can prove that
    // no box appeared.
    VxMessageBoxAnswer box(QMessageBox::StandardButton(answer ? answer : QMessageBox::No));
    if (!saved) {
        // A refused split throws out of Post, leaves the commission in edit state and writes
        // nothing.
        try {
            prov->Post();
            QFAIL("saved a commission whose split does not match");
        } catch (const VxError &error) {
            QCOMPARE(error.message(), TFrmVxPersBeteiligungProv::SplitMismatchText);
        }
        QVERIFY(prov->IsEditing());
        QCOMPARE(count(ProvTable), 0);
        return;
    }
    prov->Post();
    QCOMPARE(box.shown(), answer != 0);
    if (answer)
        QCOMPARE(box.text(), TFrmVxPersBeteiligungProv::PaymentsExceedText);
    QVERIFY(!prov->InTransaction());
    QCOMPARE(m_app->value("SELECT VxPersBetProvBetrag FROM VxPersBeteiligungProv").toDouble(),
             double(total));
    // Shares and payments are written together with the commission.
    QCOMPARE(count(MATable), shares.size());
    QCOMPARE(count(ZhlgTable), payments.size());
}

void TestFrmVxPersBeteiligungProv::proposalOnlyWhileTheOpenerLives()
{
    open(VxTestDatabases::SQLite);
    // A base of 20000 at a rate of 2.5 gives a proposal of 20000 × 2.5 / 100 = 500.
    TstAssetForm::proposalBase = Money::fromInt(20000);
    TstAssetForm::proposalRate = 2.5;
    insertCommission(Money());
    VxPersBeteiligungProv *prov = m_form->CommissionTable();
    {
        VxMessageBoxAnswer yes(QMessageBox::Yes);
        // Choosing a commission type asks whether to take the opener's proposal, and Yes takes it.
        prov->FieldByName(ProvArtIdColumn).SetValue(1);
        QCOMPARE(yes.text(), TFrmVxPersBeteiligungProv::ProposalText);
    }
    QCOMPARE(prov->GetAmount(), Money::fromInt(500));
    // The opening form has closed: no proposal, no call into it.
    delete m_opener.data();
    QVERIFY(!m_form->ProposalForm());
    VxMessageBoxAnswer none(QMessageBox::Yes);
    prov->FieldByName(ProvArtIdColumn).SetValue(2);
    QVERIFY(!none.shown());
    QCOMPARE(prov->GetAmount(), Money::fromInt(500));
}

void TestFrmVxPersBeteiligungProv::paymentDates_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("intervalId");
    QTest::addColumn<int>("months");
    QTest::addColumn<QList<QDate>>("dates");
    QTest::addColumn<bool>("fails");
    // Interval id 3 steps 3 months: 15 Jan, then 15 Apr; the next date, 15 Jul, lies after 15 Jun,
    // so two dates result.
    QTest::newRow("quarterly 15 Jan to 15 Jun")
        << QDate(2024, 1, 15) << QDate(2024, 6, 15) << 3 << 3
        << QList<QDate>{QDate(2024, 1, 15), QDate(2024, 4, 15)} << false;
    // Dates from 31 Jan run 29 Feb (2024 is a leap year) and then 31 Mar, not 29 Mar, so the month
    // ends are kept.
    QTest::newRow("monthly from a month end keeps month ends")
        << QDate(2024, 1, 31) << QDate(2024, 3, 31) << 2 << 1
        << QList<QDate>{QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31)} << false;
    QTest::newRow("once") << QDate(2024, 5, 2) << QDate(2025, 5, 2) << 1 << 0
                          << QList<QDate>{QDate(2024, 5, 2)} << false;
    // Without an interval a single date results, even without a "bis" date.
    QTest::newRow("no interval") << QDate(2024, 5, 2) << QDate() << 0 << 0
                                 << QList<QDate>{QDate(2024, 5, 2)} << false;
    QTest::newRow("an interval of 0 months gives one date, not an endless loop")
        << QDate(2024, 5, 2) << QDate(2025, 5, 2) << 7 << 0 << QList<QDate>{QDate(2024, 5, 2)}
        << false;
    QTest::newRow("repeating without bis is refused")
        << QDate(2024, 5, 2) << QDate() << 2 << 1 << QList<QDate>{} << true;
    // A "bis" before "von" gives an empty list without an error.
    QTest::newRow("bis before von")
        << QDate(2024, 5, 2) << QDate(2024, 1, 1) << 2 << 1 << QList<QDate>{} << false;
}

void TestFrmVxPersBeteiligungProv::paymentDates()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, intervalId);
    QFETCH(int, months);
    QFETCH(QList<QDate>, dates);
    QFETCH(bool, fails);
    try {
        // PaymentDates is static and either returns the dates or throws a VxError carrying
        // MissingToDateText.
        QCOMPARE(TFrmVxPersBeteiligungProv::PaymentDates(from, to, intervalId, months), dates);
        QVERIFY(!fails);
    } catch (const VxError &error) {
        QVERIFY(fails);
        QCOMPARE(error.message(), TFrmVxPersBeteiligungProv::MissingToDateText);
    }
}

void TestFrmVxPersBeteiligungProv::generatedPaymentsCarryTheValues()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // The commission is saved first, with a share of exactly 300 so that the split matches.
    insertCommission(Money::fromInt(300));
    addShare(Money::fromInt(300));
    m_form->CommissionTable()->Post();
    VxPaymentPlan plan;
    plan.from = QDate(2024, 1, 15);
    plan.to = QDate(2024, 6, 15);
    // The quarterly plan from paymentDates, 15 Jan to 15 Jun, gives two payments, each with status
    // 2, amount 150 and no receipt date.
    plan.intervalId = 3;
    plan.statusId = 2;
    plan.amount = Money::fromInt(150);
    m_form->GeneratePayments(plan);
    QCOMPARE(count(ZhlgTable), 2);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersBeteilungProvZhlg WHERE "
                         "VxPersBetProvZhlgStatusId = 2 AND VxPersBetProvZhlgBetrag = 150 AND "
                         "VxPersBetProvZhlgEingang IS NULL")
                 .toInt(),
             2);
    // A repeating interval without "bis" says so and adds nothing.
    plan.to = QDate();
    QCOMPARE(VxErrorText([&] { m_form->GeneratePayments(plan); }),
             TFrmVxPersBeteiligungProv::MissingToDateText);
    QCOMPARE(count(ZhlgTable), 2);
}

void TestFrmVxPersBeteiligungProv::deleteAllShownUnderASearch()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // The commission gets four payments, of which the February and March ones have status 3.
    insertCommission(Money::fromInt(400));
    addShare(Money::fromInt(400));
    addPayment(QDate(2024, 1, 1), Money::fromInt(100), 1);
    addPayment(QDate(2024, 2, 1), Money::fromInt(100), 3);
    addPayment(QDate(2024, 3, 1), Money::fromInt(100), 3);
    addPayment(QDate(2024, 4, 1), Money::fromInt(100), 1);
    m_form->CommissionTable()->Post();
    CDbTable *payments = m_form->PaymentTable();

    // Status "eingegangen" (3), chosen in the list (the key is the item's data).
    QComboBox *status = m_form->cboBetProvZhlgSucheStatus;
    // The status is chosen by its label, and the search uses the item's data as the key.
    status->setCurrentIndex(status->findText(QStringLiteral("eingegangen")));
    m_form->cmdBetProvZhlgSucheExec->click();
    QCOMPARE(payments->RecordCount(), 2);
    // A date with an operator narrows it further; a quote in the text is only a bad date.
    m_form->edtSucheDatum->setText(QStringLiteral("01.03.2024"));
    m_form->cboSucheDatumOp->setCurrentText(QStringLiteral(">="));
    m_form->cmdBetProvZhlgSucheExec->click();
    // Only the March payment has status 3 and a date on or after 1 March.
    QCOMPARE(payments->RecordCount(), 1);
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        // Text that is not a date shows a message and leaves the previous result of 1 row in
        // place.
        m_form->edtSucheDatum->setText(QStringLiteral("1' or '1'='1"));
        m_form->cmdBetProvZhlgSucheExec->click();
        QVERIFY(ok.shown());
        QCOMPARE(payments->RecordCount(), 1);
    }
    m_form->edtSucheDatum->clear();
    m_form->cmdBetProvZhlgSucheExec->click();
    QCOMPARE(payments->RecordCount(), 2);

    {
        VxMessageBoxAnswer yes(QMessageBox::Yes);
        // Deleting asks DeleteAllText. Yes removes the two rows shown, both with status 3, and the
        // two rows with status 1 remain.
        m_form->cmdBetProvZhlgDel->click();
        QCOMPARE(yes.text(), TFrmVxPersBeteiligungProv::DeleteAllText);
    }
    QCOMPARE(count(ZhlgTable), 2);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersBeteilungProvZhlg WHERE "
                         "VxPersBetProvZhlgStatusId = 3")
                 .toInt(),
             0);
    // An empty search removes the filter.
    status->setCurrentIndex(0);
    m_form->cmdBetProvZhlgSucheExec->click();
    QVERIFY(!m_form->PaymentSearch());
    QCOMPARE(payments->RecordCount(), 2);
}

void TestFrmVxPersBeteiligungProv::changeAllShown()
{
    open(VxTestDatabases::SQLite);
    insertCommission(Money::fromInt(300));
    addShare(Money::fromInt(300));
    addPayment(QDate(2024, 1, 1), Money::fromInt(100), 1);
    addPayment(QDate(2024, 2, 1), Money::fromInt(100), 1);
    addPayment(QDate(2024, 3, 1), Money::fromInt(100), 2);
    m_form->CommissionTable()->Post();
    // "offen" shows the two status-1 rows. The counts below show that both change to status 3 and
    // that the status-2 row stays as it is.
    m_form->cboBetProvZhlgSucheStatus->setCurrentIndex(
        m_form->cboBetProvZhlgSucheStatus->findText(QStringLiteral("offen")));
    m_form->cmdBetProvZhlgSucheExec->click();
    // Every shown row changes, also those that leave the view by the change.
    VxPaymentChange change;
    change.statusId = 3;
    change.receipt = QDate(2024, 5, 5);
    m_form->ChangeShownPayments(change);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersBeteilungProvZhlg WHERE "
                         "VxPersBetProvZhlgStatusId = 3 AND VxPersBetProvZhlgBetrag = 100")
                 .toInt(),
             2);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersBeteilungProvZhlg WHERE "
                         "VxPersBetProvZhlgStatusId = 2")
                 .toInt(),
             1);
}

void TestFrmVxPersBeteiligungProv::cancelRollsBackPaymentsAndSplit()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    insertCommission(Money::fromInt(100));
    addShare(Money::fromInt(100));
    // The commission is saved with 100 and a matching share, so that a later cancel has a saved
    // state to return to.
    m_form->CommissionTable()->Post();
    VxPersBeteiligungProv *prov = m_form->CommissionTable();
    prov->Edit();
    QVERIFY(prov->InTransaction());
    // Within the edit, the amount, a payment and a second share change together (100 + 150 = 250),
    // and none of it reaches the database before the cancel.
    prov->SetAmount(Money::fromInt(250));
    addPayment(QDate(2024, 1, 1), Money::fromInt(250));
    addShare(Money::fromInt(150));
    QCOMPARE(count(ZhlgTable), 0);
    // Cancel rolls back the whole transaction. The database keeps one share and the amount 100,
    // and the form's payment and share tables return to 0 and 1 rows.
    prov->Cancel();
    QVERIFY(!prov->InTransaction());
    QCOMPARE(count(ZhlgTable), 0);
    QCOMPARE(count(MATable), 1);
    QCOMPARE(m_app->value("SELECT VxPersBetProvBetrag FROM VxPersBeteiligungProv").toInt(), 100);
    QCOMPARE(m_form->PaymentTable()->RecordCount(), 0);
    QCOMPARE(m_form->ShareTable()->RecordCount(), 1);
}

VX_APPLICATION_TEST_MAIN(TestFrmVxPersBeteiligungProv)

#include "tst_tfrmvxpersbeteiligungprov.moc"
