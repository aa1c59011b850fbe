// The balances ("Kreditsaldo") of a loan's payment plan in the loan form: rows typed without one,
// a generated row whose balance is emptied or typed, "Ab Umsatz" on a row stored without one,
// and what the loan's balance then is in the form, the overview and the forecast.

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CGroupedGrid.h"
#include "Clock.h"
#include "LoanFormTestKit.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxTestDatabases.h"
#include "assets/VxPersKreditKto.h"
#include "assets/VxPersKreditUmsatz.h"
#include "assets/forms/TFrmVxPersKredit.h"
#include "evaluations/VxPersAnlagen.h"
#include "evaluations/VxPersVermoegenPrognosen.h"
#include "evaluations/forms/TFrmVxPersAnlagen.h"
#include "evaluations/forms/TFrmVxPersVermPrognose.h"

#include <QApplication>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>

using namespace LoansSchema;

class TestLoanPlanBalances : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void handTypedRowsWithoutBalance_data();
    void handTypedRowsWithoutBalance();
    void balanceOfAGeneratedRowEdited_data();
    void balanceOfAGeneratedRowEdited();
    void planFromARowStoredWithoutBalance_data() { VxTestDatabases::addRows(); }
    void planFromARowStoredWithoutBalance();

private:
    // The loan form on person 1's loans on 15 June 2026, on the account: 101 with loan 201
    // ("Baudarlehen", 100.000,00, condition 301: 600,00 a month at 3,5 % from 2020 to 2029),
    // 102 with loan 202 ("Autokredit", 100.000,00, no condition). `statements` run before.
    TFrmVxPersKredit *open(const QString &dbKind, int accountId,
                           const QStringList &statements = {});
    // A click on the loan's page and on its payment plan: the plan's grid.
    CDbGrid *showThePlan();
    // The same and "Ändern".
    CDbGrid *editThePlan();
    // The grid's row showing the date; -1 without one.
    int gridRowOf(const QString &date) const;
    // Empties the cell of the grid's current row in the column as the user does (F2, the text
    // selected and deleted), and types the text into it.
    void retypeCell(int column, const QString &text);
    void save();
    // The stored rows of the loan by date and key: "date repayment rest", "-" for Null.
    QStringList storedRows(int loanId) const;

    std::unique_ptr<LoanFormFixture> m_app;
    std::unique_ptr<CFixedClock> m_clock;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmVxPersKredit> m_form;
    CDbGrid *m_grid = nullptr;
};

namespace {

constexpr int DateColumn = 0;
constexpr int RestColumn = 6;

// The text an evaluation grid shows in the column of the field for the data row whose key field
// shows the key; "<none>" without such a row.
QString shownCell(const CGroupedGrid &grid, const QString &keyField, const QString &key,
                  const QString &field)
{
    QString text = QStringLiteral("<none>");
    std::function<void(const CGridNode &)> walk = [&](const CGridNode &node) {
        for (const auto &child : node.children) {
            if (child->kind == CGridNodeKind::Data &&
                grid.RowValue(child->level, child->row, keyField).toString() == key) {
                const QList<CGridColumn> &columns = grid.Level(child->level).columns;
                for (int c = 0; c < columns.size(); ++c)
                    if (columns.at(c).fieldName == field)
                        text = grid.DisplayText(*child, c);
            }
            walk(*child);
        }
    };
    walk(*grid.Root());
    return text;
}

} // namespace

void TestLoanPlanBalances::cleanup()
{
    delete m_main.data();
    delete m_form.data();
    m_grid = nullptr;
    m_app.reset();
    m_clock.reset();
}

TFrmVxPersKredit *TestLoanPlanBalances::open(const QString &dbKind, int accountId,
                                             const QStringList &statements)
{
    m_clock = std::make_unique<CFixedClock>(QDate(2026, 6, 15));
    m_app = std::make_unique<LoanFormFixture>(dbKind);
    if (!m_app->addLoan(101, 201, 1, QStringLiteral("Baudarlehen")) ||
        !m_app->addLoan(102, 202, 1, QStringLiteral("Autokredit")) ||
        !m_app->addCondition(301, 201) || !m_app->exec(statements))
        qFatal("loans not written");
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    m_form = qobject_cast<TFrmVxPersKredit *>(
        m_main->CreateChildByClassName(TFrmVxPersKredit::FormClass));
    if (!m_form)
        qFatal("loan form not created");
    m_form->SetRightsApplied(true);
    m_form->ShowForm();
    m_form->ShowPersonContracts(1);
    m_form->AccountTable()->Reopen();
    if (!m_form->AccountTable()->Locate(QStringLiteral("VxPersKtoId"), accountId))
        qFatal("loan account not found");
    m_grid = m_form->grdPersKreditUmsatz;
    return m_form;
}

CDbGrid *TestLoanPlanBalances::showThePlan()
{
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form))
        return nullptr;
    const auto clickTab = [](QTabWidget *pages, const QString &text) {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == text)
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                                  pages->tabBar()->tabRect(i).center());
    };
    clickTab(m_form->OverviewPageControl(), TFrmBase::DetailPageCaption);
    clickTab(m_form->pgPersKreditZhlgDaten, QStringLiteral("Zahlungsplan / Umsätze"));
    return QTest::qWaitFor([this] { return m_grid->isVisible(); }) ? m_grid : nullptr;
}

CDbGrid *TestLoanPlanBalances::editThePlan()
{
    if (!showThePlan())
        return nullptr;
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    return m_form->AccountTable()->State() == CDataSetState::Edit ? m_grid : nullptr;
}

int TestLoanPlanBalances::gridRowOf(const QString &date) const
{
    for (int row = 0; row < m_grid->model()->rowCount(); ++row)
        if (m_grid->model()->index(row, DateColumn).data().toString() == date)
            return row;
    return -1;
}

void TestLoanPlanBalances::retypeCell(int column, const QString &text)
{
    VxClickGridCell(m_grid, m_grid->currentIndex().row(), column);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != m_grid);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
}

void TestLoanPlanBalances::save()
{
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
}

QStringList TestLoanPlanBalances::storedRows(int loanId) const
{
    QSqlQuery q(m_app->db());
    q.prepare(QStringLiteral("SELECT VxPersKrUmsatzDatum, VxPersKrUmsatzTilgung, "
                             "VxPersKrUmsatzRest FROM VxPersKreditUmsatz WHERE "
                             "VxPersKrUmsatzKrId = ? ORDER BY VxPersKrUmsatzDatum, "
                             "VxPersKrUmsatzId"));
    q.addBindValue(loanId);
    if (!q.exec())
        return {q.lastError().text()};
    const auto money = [&q](int column) {
        return q.value(column).isNull() ? QStringLiteral("-")
                                        : Var::toMoney(q.value(column)).toString(2);
    };
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString().left(10) + u' ' + money(1) + u' ' + money(2);
    return rows;
}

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
