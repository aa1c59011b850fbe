// The balances ("Kreditsaldo") of a loan's payment plan in the loan form: rows typed without one,
// a generated row whose balance is emptied or typed, "Ab Umsatz" on a row stored without one,
// and what the loan's balance then is in the form, the overview and the forecast.

#include "CDbEdit.h"
#include "LoanPlanFixture.h"
#include "VxApplicationTestMain.h"
#include "VxTestDatabases.h"
#include "evaluations/VxPersAnlagen.h"
#include "evaluations/VxPersVermoegenPrognosen.h"
#include "evaluations/forms/TFrmVxPersAnlagen.h"
#include "evaluations/forms/TFrmVxPersVermPrognose.h"

using namespace LoansSchema;
using namespace LoanPlan;

class TestLoanPlanBalances : public QObject, private LoanPlanFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeForms(); }

    void handTypedRowsWithoutBalance_data();
    void handTypedRowsWithoutBalance();
    void balanceOfAGeneratedRowEdited_data();
    void balanceOfAGeneratedRowEdited();
    void planFromARowStoredWithoutBalance_data() { VxTestDatabases::addRows(); }
    void planFromARowStoredWithoutBalance();
};

void TestLoanPlanBalances::handTypedRowsWithoutBalance_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("firstBalance");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("balances");
    QTest::addColumn<QString>("current");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: no balance typed", qPrintable(db))
            << db << QString()
            << QStringList{"2026-01-31 300.00 99700.00", "2026-02-28 350.00 99350.00",
                           "2026-03-31 360.00 98990.00"}
            << QStringList{"28.02.2026 99.350,00", "31.01.2026 99.700,00", "31.03.2026 98.990,00"}
            << "98.990,00";
        QTest::addRow("%s: a balance typed on the first row", qPrintable(db))
            << db << QStringLiteral("90000")
            << QStringList{"2026-01-31 300.00 90000.00", "2026-02-28 350.00 89650.00",
                           "2026-03-31 360.00 89290.00"}
            << QStringList{"28.02.2026 89.650,00", "31.01.2026 90.000,00", "31.03.2026 89.290,00"}
            << "89.290,00";
    }
}

// "Ändern" on the loan without conditions, three rows typed with "Datum", "Zahlung", "Zins" and
// "Tilgung" and no "Kreditsaldo" (in one case on the first row), "Speichern": each row is stored
// with the balance before it (the first: the loan's 100.000,00) less its "Tilgung". "Akt.
// Saldo", the list's "Saldo", the overview's "Stand" and every year of the forecast show that
// debt. Before, the balances stayed empty and the loan counted as paid off (0,00).
void TestLoanPlanBalances::handTypedRowsWithoutBalance()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, firstBalance);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, balances);
    QFETCH(QString, current);
    open(dbKind, 102);
    QVERIFY(editThePlan());
    const QList<QStringList> typed{{"31.01.2026", "600", "300", "300"},
                                   {"28.02.2026", "600", "250", "350"},
                                   {"31.03.2026", "600", "240", "360"}};
    VxEnterDetailRows(
        m_grid,
        [&](int n) {
            const QStringList &row = typed.at(n);
            VxTypeIntoCell(m_grid, DateColumn, row.at(0));
            VxTypeIntoCell(m_grid, 1, row.at(1));
            VxTypeIntoCell(m_grid, 2, row.at(2));
            VxTypeIntoCell(m_grid, 4, row.at(3));
            if (n == 0 && !firstBalance.isEmpty())
                VxTypeIntoCell(m_grid, RestColumn, firstBalance);
        },
        [this] { return m_app->count("VxPersKreditUmsatz", "VxPersKrUmsatzKrId = 202"); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_form->AccountTable()->State(), CDataSetState::Browse);
    QCOMPARE(storedRows(202), rows);
    // The grid shows the stored balances.
    QStringList shown;
    for (int row = 0; row < m_grid->model()->rowCount(); ++row)
        shown << m_grid->model()->index(row, DateColumn).data().toString() + u' ' +
                     m_grid->model()->index(row, RestColumn).data().toString();
    shown.sort();
    QCOMPARE(shown, balances);
    QCOMPARE(m_form->txtAktSaldo->text(), current);
    QCOMPARE(m_form->AccountTable()->FieldByName(KreditAktStand).DisplayText(), current);

    // The overview of the person's assets and contracts, and the forecast.
    TFrmVxPersAnlagen overview;
    overview.Prepare(1, 1, RPersAuswRelations{});
    QCOMPARE(
        shownCell(*overview.Grid(), VxPersAnlage::ContractNr, "K-102", VxPersAnlage::CurrAmount),
        "-" + current);
    TFrmVxPersVermPrognose forecast;
    forecast.Prepare(1, 1, RPersAuswRelations{});
    for (int year = 1; year <= 10; ++year)
        QCOMPARE(shownCell(*forecast.Grid(), VxPersVermPrognose::Nr, "K-102",
                           VxPersVermPrognose::AmountColumn(year)),
                 "-" + current);
}

void TestLoanPlanBalances::balanceOfAGeneratedRowEdited_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("typed");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        for (const char *date : {"31.03.2026", "30.11.2026"})
            QTest::addRow("%s: %s emptied", qPrintable(db), date) << db << date << QString();
        QTest::addRow("%s: 50.000,00 typed", qPrintable(db))
            << db << QStringLiteral("31.03.2026") << QStringLiteral("50000");
        QTest::addRow("%s: 0,00 typed", qPrintable(db))
            << db << QStringLiteral("30.11.2026") << QStringLiteral("0");
    }
}

// The generated plan of 120 rows (2020 to 2029), "Ändern", the "Kreditsaldo" of one row emptied
// or typed, "Speichern". Emptied: the row is stored with the balance before it less its
// "Tilgung", no row is deleted and every other row stays as it was (before, every row after it
// was deleted, the loan counted as paid off). Typed, 0,00 too: the plan after the row is built
// again from the typed balance.
void TestLoanPlanBalances::balanceOfAGeneratedRowEdited()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, date);
    QFETCH(QString, typed);
    open(dbKind, 101);
    m_form->cmdPersWPUmsatzAkt->click();
    const QStringList before = storedRows(201);
    QCOMPARE(before.size(), 120);
    const QString isoDate =
        QDate::fromString(date, QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate);
    int index = -1;
    for (int i = 0; i < before.size(); ++i)
        if (before.at(i).startsWith(isoDate))
            index = i;
    QVERIFY(index > 0);
    QVERIFY(editThePlan());
    const int row = gridRowOf(date);
    QVERIFY(row >= 0);
    VxClickGridCell(m_grid, row, DateColumn);
    retypeCell(RestColumn, typed);
    QVERIFY(!QTest::currentTestFailed());
    {
        VxMessageBoxAnswer messages(QMessageBox::Ok);
        save();
        QCoreApplication::processEvents();
        QCOMPARE(messages.texts(), QStringList());
    }
    QCOMPARE(m_form->AccountTable()->State(), CDataSetState::Browse);
    const QStringList after = storedRows(201);
    QCOMPARE(after.mid(0, index), before.mid(0, index));
    const auto rest = [](const QString &row) { return *Money::fromString(row.section(u' ', 2)); };
    const auto repayment = [](const QString &row) {
        return *Money::fromString(row.section(u' ', 1, 1));
    };
    if (typed.isEmpty()) {
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.mid(index + 1), before.mid(index + 1));
        QCOMPARE(rest(after.at(index)), rest(before.at(index - 1)) - repayment(before.at(index)));
        QVERIFY(qAbs((rest(after.at(index)) - rest(before.at(index))).toDouble()) <= 0.01);
    } else if (typed == QLatin1String("0")) {
        QCOMPARE(after.size(), index + 1);
        QCOMPARE(rest(after.at(index)), Money());
    } else {
        QCOMPARE(rest(after.at(index)), Money::fromInt(50000));
        QVERIFY(after.size() > index + 1);
        QCOMPARE(rest(after.at(index + 1)), Money::fromInt(50000) - repayment(after.at(index + 1)));
        QVERIFY(after.at(index + 1) != before.at(index + 1));
    }
    // "Akt. Saldo": the stored balance of the row of 31 May 2026.
    Money currentRest;
    for (const QString &stored : after)
        if (stored.left(10) <= QLatin1String("2026-06-15"))
            currentRest = rest(stored);
    QCOMPARE(Var::toMoney(m_form->AccountTable()->FieldByName(KreditAktStand).Value()),
             currentRest);
}

// A row stored without a balance (by an older version) marked, "Ab Umsatz": the plan after it is
// built from its worked-out balance, 100.000,00 less its "Tilgung" (99.691,67), as from the same
// row holding that balance. Before, the plan was built from 0,00: every row after it went, none
// came, and nothing was said.
void TestLoanPlanBalances::planFromARowStoredWithoutBalance()
{
    QFETCH(QString, dbKind);
    open(dbKind, 101);
    VxPersKreditUmsatz &schedule = *m_form->ScheduleTable();
    m_form->cmdPersWPUmsatzAkt->click();
    QCOMPARE(schedule.RecordCount(), 120);
    // The first row, 31 January 2020, as the grid lists it.
    const auto markFirstRow = [&] {
        const int row = gridRowOf(QStringLiteral("31.01.2020"));
        QVERIFY(row >= 0);
        VxClickGridCell(m_grid, row, DateColumn);
        QCOMPARE(schedule.FieldByName(UmsatzDatum).Value().toDate(), QDate(2020, 1, 31));
    };
    QVERIFY(showThePlan());
    markFirstRow();
    if (QTest::currentTestFailed())
        return;
    const int first = int(schedule.FieldByName(UmsatzId).AsInteger());
    m_form->cmdPersWPUmsatzAktCurrent->click();
    const QStringList fromStored = storedRows(201);
    QCOMPARE(fromStored.first(), QStringLiteral("2020-01-31 308.33 99691.67"));

    QVERIFY(m_app->exec(
        {QStringLiteral("DELETE FROM VxPersKreditUmsatz WHERE VxPersKrUmsatzId <> %1").arg(first),
         QStringLiteral("UPDATE VxPersKreditUmsatz SET VxPersKrUmsatzRest = NULL")}));
    schedule.Reopen();
    QCOMPARE(schedule.RecordCount(), 1);
    markFirstRow();
    if (QTest::currentTestFailed())
        return;
    {
        VxMessageBoxAnswer messages(QMessageBox::Ok);
        m_form->cmdPersWPUmsatzAktCurrent->click();
        QCoreApplication::processEvents();
        QCOMPARE(messages.texts(), QStringList());
    }
    const QStringList fromEmpty = storedRows(201);
    QCOMPARE(fromEmpty.size(), 120);
    QCOMPARE(fromEmpty.first(), QStringLiteral("2020-01-31 308.33 -"));
    QCOMPARE(fromEmpty.mid(1), fromStored.mid(1));
    QCOMPARE(int(schedule.FieldByName(UmsatzId).AsInteger()), first);
}

VX_APPLICATION_TEST_MAIN(TestLoanPlanBalances)
#include "tst_loanplanbalances.moc"
