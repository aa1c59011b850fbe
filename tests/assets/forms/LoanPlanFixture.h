#pragma once

// What the tests of a loan's payment plan in the loan form share: the main window with the loan
// form on person 1's loans on 15 June 2026 (account 101 with loan 201 "Baudarlehen",
// 100.000,00, condition 301: 600,00 a month at 3,5 % from 2020 to 2029 with fixed interest;
// account 102 with loan 202 "Autokredit", 100.000,00, no condition), the clicks and keys of the
// plan's grid, the stored rows and what an evaluation's grid shows.

#include "CDbGrid.h"
#include "CGroupedGrid.h"
#include "Clock.h"
#include "LoanFormTestKit.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "assets/VxPersKreditKto.h"
#include "assets/VxPersKreditUmsatz.h"
#include "assets/forms/TFrmVxPersKredit.h"

#include <QApplication>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>

namespace LoanPlan {

// The columns of the plan's grid.
constexpr int DateColumn = 0;
constexpr int RepaymentColumn = 4;
constexpr int SpecialColumn = 5;
constexpr int RestColumn = 6;

// The text an evaluation grid shows in the column of the field for the data row whose key field
// shows the key; "<none>" without such a row.
inline QString shownCell(const CGroupedGrid &grid, const QString &keyField, const QString &key,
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

} // namespace LoanPlan

class LoanPlanFixture
{
protected:
    void closeForms()
    {
        delete m_main.data();
        delete m_form.data();
        m_grid = nullptr;
        m_app.reset();
        m_clock.reset();
    }

    // The form on the account; `statements` run before it opens.
    TFrmVxPersKredit *open(const QString &dbKind, int accountId, const QStringList &statements = {})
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

    // A click on the loan's page and on its payment plan: the plan's grid.
    CDbGrid *showThePlan()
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

    // The same and "Ändern".
    CDbGrid *editThePlan()
    {
        if (!showThePlan())
            return nullptr;
        QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
        return m_form->AccountTable()->State() == CDataSetState::Edit ? m_grid : nullptr;
    }

    // The grid's row showing the date; -1 without one.
    int gridRowOf(const QString &date) const
    {
        for (int row = 0; row < m_grid->model()->rowCount(); ++row)
            if (m_grid->model()->index(row, LoanPlan::DateColumn).data().toString() == date)
                return row;
        return -1;
    }

    // Empties the cell of the grid's current row in the column as the user does (F2, the text
    // selected and deleted), and types the text into it.
    void retypeCell(int column, const QString &text)
    {
        VxClickGridCell(m_grid, m_grid->currentIndex().row(), column);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != m_grid);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
    }

    // A click on the row of the date in the plan's grid and the text retyped into the column.
    void retypeCellOfRow(const QString &date, int column, const QString &text)
    {
        const int row = gridRowOf(date);
        QVERIFY2(row >= 0, qPrintable(date + QStringLiteral(": no such row")));
        VxClickGridCell(m_grid, row, LoanPlan::DateColumn);
        retypeCell(column, text);
    }

    void save() { QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton); }

    // "Speichern"; the messages it brought up.
    QStringList saveAndTell()
    {
        VxMessageBoxAnswer messages(QMessageBox::Ok);
        save();
        QCoreApplication::processEvents();
        return messages.texts();
    }

    // The stored rows of the loan by date and key: "date repayment rest", "-" for Null.
    QStringList storedRows(int loanId) const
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

    // What the plan's grid shows, row by row: "date rest".
    QStringList shownRests() const
    {
        QStringList shown;
        for (int row = 0; row < m_grid->model()->rowCount(); ++row)
            shown << m_grid->model()->index(row, LoanPlan::DateColumn).data().toString() + u' ' +
                         m_grid->model()->index(row, LoanPlan::RestColumn).data().toString();
        return shown;
    }

    std::unique_ptr<LoanFormFixture> m_app;
    std::unique_ptr<CFixedClock> m_clock;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmVxPersKredit> m_form;
    CDbGrid *m_grid = nullptr;
};
