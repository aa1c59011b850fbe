// Corrections of a loan's payment plan in the loan form and what the loan's debt then is: on a
// plan typed by hand (no payment conditions) the balances ("Kreditsaldo") after a corrected row,
// a deleted row or a corrected "Betrag" follow it up to the first balance the user typed; a loan
// without "Betrag" shows no debt made up from its repayments; on a plan generated from
// conditions a special repayment rebuilds the plan after its row. "Akt. Saldo", the list's
// "Saldo" and the asset overview show one figure, also for a loan without a row up to today.

#include "CDbEdit.h"
#include "FormatSettings.h"
#include "LoanPlanFixture.h"
#include "VxApplicationTestMain.h"
#include "VxTestDatabases.h"
#include "evaluations/VxPersAnlagen.h"
#include "evaluations/forms/TFrmVxPersAnlagen.h"

#include <QRegularExpression>

using namespace LoansSchema;
using namespace LoanPlan;

class TestLoanPlanCorrections : public QObject, private LoanPlanFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeForms(); }

    void handTypedPlanCorrected_data();
    void handTypedPlanCorrected();
    void loanWithoutAmount_data() { VxTestDatabases::addRows(); }
    void loanWithoutAmount();
    void generatedPlanCorrected_data();
    void generatedPlanCorrected();
    void balanceWithoutRowsUpToToday_data();
    void balanceWithoutRowsUpToToday();

private:
    // "Akt. Saldo", the list's "Saldo" and the overview's "Stand" of the loan on the account.
    QStringList shownBalances(const QString &accountNumber) const;
    // Ctrl+N in the plan's grid and a row typed with its date and "Tilgung", nothing else.
    void typeNewRow(const QString &date, const QString &repayment);
};

namespace {

// A plan of loan 202 typed by hand: 15.01.2026 "Tilgung" 470, 15.02. 471 (or
// `februaryRepayment`), 15.03. 472, 15.04. 473 with "Sondertilgung" 1.000, stored with the
// balances `rests`. `amount` is the loan's "Betrag" ("NULL": none).
QStringList handTypedPlan(const QString &amount, const QStringList &rests,
                          const QString &februaryRepayment = QStringLiteral("471"))
{
    QStringList statements{
        QStringLiteral("UPDATE VxPersKredit SET VxPersKreditBetrag = %1 WHERE VxPersKreditId = 202")
            .arg(amount)};
    const QStringList dates{"2026-01-15", "2026-02-15", "2026-03-15", "2026-04-15"};
    const QStringList repayments{"470", februaryRepayment, "472", "473"};
    for (int i = 0; i < 4; ++i)
        statements << QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                                     "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzRate, "
                                     "VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, "
                                     "VxPersKrUmsatzSoTi, VxPersKrUmsatzRest, "
                                     "VxPersKrUmsatzStErg) VALUES (%1, 202, '%2', %3, 30, %4, %5, "
                                     "%6, 0)")
                          .arg(1001 + i)
                          .arg(dates.at(i))
                          .arg(repayments.at(i).toInt() + 30)
                          .arg(repayments.at(i), i == 3 ? "1000" : "0", rests.at(i));
    return statements;
}

// The balances as the program worked them out from 10.000,00; with 8.000,00 typed on 15.03.;
// as an earlier version worked them out before the "Betrag" was given.
const QStringList WorkedOut{"9530", "9059", "8587", "7114"};
const QStringList WithTyped{"9530", "9059", "8000", "6527"};
const QStringList FromNoAmount{"-470", "-941", "-1413", "-2886"};

} // namespace

QStringList TestLoanPlanCorrections::shownBalances(const QString &accountNumber) const
{
    TFrmVxPersAnlagen overview;
    overview.Prepare(1, 1, RPersAuswRelations{});
    return {m_form->txtAktSaldo->text(),
            m_form->AccountTable()->FieldByName(KreditAktStand).DisplayText(),
            shownCell(*overview.Grid(), VxPersAnlage::ContractNr, accountNumber,
                      VxPersAnlage::CurrAmount)};
}

void TestLoanPlanCorrections::typeNewRow(const QString &date, const QString &repayment)
{
    m_grid->setFocus();
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(m_form->ScheduleTable()->State(), CDataSetState::Insert);
    VxTypeIntoCell(m_grid, DateColumn, date);
    VxTypeIntoCell(m_grid, RepaymentColumn, repayment);
}

void TestLoanPlanCorrections::handTypedPlanCorrected_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QStringList>("statements"); // the plan as stored before
    QTest::addColumn<QString>("correction");
    QTest::addColumn<QStringList>("rows"); // stored afterwards: "date Tilgung Kreditsaldo"
    QTest::addColumn<QString>("debt");     // "Akt. Saldo" afterwards
    for (const QString &db : VxTestDatabases::availableKinds()) {
        const auto add = [&db](const char *name, const QStringList &statements,
                               const char *correction, const QStringList &rows, const char *debt) {
            QTest::addRow("%s: %s", qPrintable(db), name)
                << db << statements << correction << rows << debt;
        };
        add("Tilgung of 15.02. 471 -> 571", handTypedPlan("10000", WorkedOut), "repayment",
            {"2026-01-15 470.00 9530.00", "2026-02-15 571.00 8959.00", "2026-03-15 472.00 8487.00",
             "2026-04-15 473.00 7014.00"},
            "7.014,00");
        add("15.02. moved to 20.03.", handTypedPlan("10000", WorkedOut), "date",
            {"2026-01-15 470.00 9530.00", "2026-03-15 472.00 9058.00", "2026-03-20 471.00 8587.00",
             "2026-04-15 473.00 7114.00"},
            "7.114,00");
        add("15.02. deleted", handTypedPlan("10000", WorkedOut), "delete",
            {"2026-01-15 470.00 9530.00", "2026-03-15 472.00 9058.00", "2026-04-15 473.00 7585.00"},
            "7.585,00");
        add("Betrag 10.000 -> 12.000", handTypedPlan("10000", WorkedOut), "amount",
            {"2026-01-15 470.00 11530.00", "2026-02-15 471.00 11059.00",
             "2026-03-15 472.00 10587.00", "2026-04-15 473.00 9114.00"},
            "9.114,00");
        add("rows typed before the Betrag", handTypedPlan("NULL", FromNoAmount), "amount given",
            {"2026-01-15 470.00 9530.00", "2026-02-15 471.00 9059.00", "2026-03-15 472.00 8587.00",
             "2026-04-15 473.00 7114.00"},
            "7.114,00");
        add("typed balance 8.000 -> 8.100", handTypedPlan("10000", WithTyped), "typed rest",
            {"2026-01-15 470.00 9530.00", "2026-02-15 471.00 9059.00", "2026-03-15 472.00 8100.00",
             "2026-04-15 473.00 6627.00"},
            "6.627,00");
        // An earlier version kept 9.059,00 when the "Tilgung" of 15.02. became 571.
        add("a balance left behind emptied", handTypedPlan("10000", WorkedOut, "571"), "emptied",
            {"2026-01-15 470.00 9530.00", "2026-02-15 571.00 8959.00", "2026-03-15 472.00 8487.00",
             "2026-04-15 473.00 7014.00"},
            "7.014,00");
        add("Tilgung of 15.01. 470 -> 500 up to a typed balance", handTypedPlan("10000", WithTyped),
            "stopped",
            {"2026-01-15 500.00 9500.00", "2026-02-15 471.00 9029.00", "2026-03-15 472.00 8000.00",
             "2026-04-15 473.00 6527.00"},
            "6.527,00");
    }
}

// Loan 202 ("Autokredit", no conditions) with four rows typed by hand: 15.01.2026 "Tilgung"
// 470, 15.02. 471, 15.03. 472, 15.04. 473 with "Sondertilgung" 1.000. "Ändern", one correction,
// "Speichern": every balance the program had worked out follows the correction (the balance
// before it, the first from the "Betrag", less "Tilgung" and "Sondertilgung"), up to a balance
// the user typed, which stays with the rows after it (so does a balance an earlier version left
// behind, until it is emptied). The grid shows the stored balances, and "Akt. Saldo", the list's
// "Saldo" and the overview show the last one. Before, a worked-out balance never changed again
// (and one after a typed or an emptied balance neither).
void TestLoanPlanCorrections::handTypedPlanCorrected()
{
    QFETCH(QString, dbKind);
    QFETCH(QStringList, statements);
    QFETCH(QString, correction);
    QFETCH(QStringList, rows);
    QFETCH(QString, debt);
    open(dbKind, 102, statements);
    QVERIFY(editThePlan());
    if (correction == QLatin1String("repayment")) {
        retypeCellOfRow(QStringLiteral("15.02.2026"), RepaymentColumn, QStringLiteral("571"));
    } else if (correction == QLatin1String("date")) {
        retypeCellOfRow(QStringLiteral("15.02.2026"), DateColumn, QStringLiteral("20.03.2026"));
    } else if (correction == QLatin1String("delete")) {
        const int row = gridRowOf(QStringLiteral("15.02.2026"));
        QVERIFY(row >= 0);
        VxClickGridCell(m_grid, row, DateColumn);
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        QTest::keyClick(m_grid, Qt::Key_Delete, Qt::ControlModifier);
        QTRY_COMPARE(m_form->ScheduleTable()->RecordCount(), 3);
    } else if (correction == QLatin1String("amount")) {
        VxRetype(m_form->txtPersKreditBetrag, QStringLiteral("12000"));
    } else if (correction == QLatin1String("amount given")) {
        VxRetype(m_form->txtPersKreditBetrag, QStringLiteral("10000"));
    } else if (correction == QLatin1String("emptied")) {
        retypeCellOfRow(QStringLiteral("15.02.2026"), RestColumn, QString());
    } else if (correction == QLatin1String("typed rest")) {
        retypeCellOfRow(QStringLiteral("15.03.2026"), RestColumn, QStringLiteral("8100"));
    } else {
        retypeCellOfRow(QStringLiteral("15.01.2026"), RepaymentColumn, QStringLiteral("500"));
    }
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(saveAndTell(), QStringList());
    QCOMPARE(m_form->AccountTable()->State(), CDataSetState::Browse);
    QCOMPARE(storedRows(202), rows);
    QStringList shown;
    for (const QString &row : rows) {
        const QDate date = QDate::fromString(row.left(10), Qt::ISODate);
        shown << CFormatSettings::german().formatDate(date) + u' ' +
                     CFormatSettings::german().formatMoney(*Money::fromString(row.section(u' ', 2)),
                                                           2, true);
    }
    QCOMPARE(shownRests(), shown);
    QCOMPARE(shownBalances(QStringLiteral("K-102")), (QStringList{debt, debt, "-" + debt}));
}

// A loan without "Betrag" and without rows: "Ändern", two rows typed with "Datum" and "Tilgung"
// and no "Kreditsaldo", "Speichern": refused with a message naming "Betrag", nothing stored, the
// rows kept and shown without a balance (none is made up from the repayments). "Betrag"
// 10.000,00 typed, "Speichern": the rows are stored with the balances worked out from it.
// Before, the rows were stored with -470,00 and -941,00 and the loan counted a debt of 941,00.
void TestLoanPlanCorrections::loanWithoutAmount()
{
    QFETCH(QString, dbKind);
    open(dbKind, 102,
         {QStringLiteral("UPDATE VxPersKredit SET VxPersKreditBetrag = NULL WHERE "
                         "VxPersKreditId = 202")});
    QVERIFY(editThePlan());
    typeNewRow(QStringLiteral("15.01.2026"), QStringLiteral("470"));
    typeNewRow(QStringLiteral("15.02.2026"), QStringLiteral("471"));
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(saveAndTell(), QStringList{VxPersKreditUmsatz::AmountNeededText()});
    QCOMPARE(m_form->AccountTable()->State(), CDataSetState::Edit);
    QCOMPARE(m_app->count("VxPersKreditUmsatz", "VxPersKrUmsatzKrId = 202"), 0);
    QCOMPARE(shownRests(), (QStringList{"15.01.2026 ", "15.02.2026 "}));

    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    VxRetype(m_form->txtPersKreditBetrag, QStringLiteral("10000"));
    QCOMPARE(saveAndTell(), QStringList());
    QCOMPARE(m_form->AccountTable()->State(), CDataSetState::Browse);
    QCOMPARE(storedRows(202),
             (QStringList{"2026-01-15 470.00 9530.00", "2026-02-15 471.00 9059.00"}));
    QCOMPARE(shownRests(), (QStringList{"15.01.2026 9.530,00", "15.02.2026 9.059,00"}));
    QCOMPARE(shownBalances(QStringLiteral("K-102")),
             (QStringList{"9.059,00", "9.059,00", "-9.059,00"}));
}

void TestLoanPlanCorrections::generatedPlanCorrected_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("special");   // "Sondertilgung" typed; empty: none
    QTest::addColumn<bool>("emptied");      // "Kreditsaldo" emptied
    QTest::addColumn<QString>("repayment"); // "Tilgung" typed; empty: none
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: Sondertilgung, Kreditsaldo emptied", qPrintable(db))
            << db << QStringLiteral("5000") << true << QString();
        QTest::addRow("%s: Sondertilgung", qPrintable(db))
            << db << QStringLiteral("5000") << false << QString();
        QTest::addRow("%s: Tilgung", qPrintable(db)) << db << QString() << false << "400";
    }
}

// The plan of loan 201 generated from its conditions (120 rows), "Ändern", on 31.03.2026 a
// "Sondertilgung" of 5.000,00 typed (with the "Kreditsaldo" emptied in the same edit, or left as
// the program sets it) or the "Tilgung" changed, "Speichern". A special repayment lowers the
// row's balance by it and the plan after the row is built again from there; a changed "Tilgung"
// alone leaves the plan as it is (its rows are not re-posted one by one). Before, the plan after
// a special repayment with the balance emptied stayed as it was (the other two are guards).
void TestLoanPlanCorrections::generatedPlanCorrected()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, special);
    QFETCH(bool, emptied);
    QFETCH(QString, repayment);
    open(dbKind, 101);
    m_form->cmdPersWPUmsatzAkt->click();
    const QStringList before = storedRows(201);
    QCOMPARE(before.size(), 120);
    const int index = int(before.indexOf(QRegularExpression(QStringLiteral("^2026-03-31 .*"))));
    QVERIFY(index > 0);
    QVERIFY(editThePlan());
    if (!special.isEmpty())
        retypeCellOfRow(QStringLiteral("31.03.2026"), SpecialColumn, special);
    if (emptied)
        retypeCell(RestColumn, QString());
    if (!repayment.isEmpty())
        retypeCellOfRow(QStringLiteral("31.03.2026"), RepaymentColumn, repayment);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(saveAndTell(), QStringList());
    QCOMPARE(m_form->AccountTable()->State(), CDataSetState::Browse);
    const QStringList after = storedRows(201);
    QCOMPARE(after.size(), 120);
    QCOMPARE(after.mid(0, index), before.mid(0, index));
    const auto rest = [](const QString &row) { return *Money::fromString(row.section(u' ', 2)); };
    const auto repaid = [](const QString &row) {
        return *Money::fromString(row.section(u' ', 1, 1));
    };
    if (special.isEmpty()) {
        QCOMPARE(after.at(index),
                 QStringLiteral("2026-03-31 400.00 ") + rest(before.at(index)).toString(2));
        QCOMPARE(after.mid(index + 1), before.mid(index + 1));
        return;
    }
    QCOMPARE(rest(after.at(index)),
             rest(before.at(index - 1)) - repaid(before.at(index)) - Money::fromInt(5000));
    QVERIFY(after.at(index + 1) != before.at(index + 1));
    QCOMPARE(rest(after.at(index + 1)), rest(after.at(index)) - repaid(after.at(index + 1)));
    QVERIFY(rest(after.constLast()) < rest(before.constLast()));
}

void TestLoanPlanCorrections::balanceWithoutRowsUpToToday_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("newLoan");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: new loan without rows", qPrintable(db)) << db << true;
        QTest::addRow("%s: rows all after today", qPrintable(db)) << db << false;
    }
}

// "Neu", "Kontonummer" K-900, "Beginn" 01.05.2026, "Betrag" 20.000,00, no conditions, no rows,
// "Speichern"; or loan 202 (100.000,00) whose two rows lie in 2027: "Akt. Saldo", the list's
// "Saldo" and the overview's "Stand" all show the loan's amount, the debt the overview counts.
// Before, "Akt. Saldo" and "Saldo" showed 0,00.
void TestLoanPlanCorrections::balanceWithoutRowsUpToToday()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, newLoan);
    if (!newLoan) {
        open(dbKind, 102,
             {QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                             "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzTilgung, "
                             "VxPersKrUmsatzRest) VALUES (1001, 202, '2027-01-15', 470, 99530), "
                             "(1002, 202, '2027-02-15', 471, 99059)")});
        QCOMPARE(shownBalances(QStringLiteral("K-102")),
                 (QStringList{"100.000,00", "100.000,00", "-100.000,00"}));
        return;
    }
    open(dbKind, 102);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QTest::mouseClick(m_main->tbtnNew, Qt::LeftButton);
    QCOMPARE(m_form->AccountTable()->State(), CDataSetState::Insert);
    VxRetype(m_form->txtPersKreditKtoNr, QStringLiteral("K-900"));
    VxRetype(m_form->txtPersKreditKtoBeginn, QStringLiteral("01.05.2026"));
    VxRetype(m_form->txtPersKreditBetrag, QStringLiteral("20000"));
    QCOMPARE(saveAndTell(), QStringList());
    QCOMPARE(m_form->AccountTable()->State(), CDataSetState::Browse);
    QCOMPARE(m_app->count("VxPersKredit", "VxPersKreditBetrag = 20000"), 1);
    QCOMPARE(shownBalances(QStringLiteral("K-900")),
             (QStringList{"20.000,00", "20.000,00", "-20.000,00"}));
}

VX_APPLICATION_TEST_MAIN(TestLoanPlanCorrections)
#include "tst_loanplancorrections.moc"
