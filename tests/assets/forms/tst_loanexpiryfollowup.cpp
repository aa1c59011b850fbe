// A loan's expiry follow-up ("Fälligkeit / Ablauf Zinsbindung") after each kind of change of its
// payment plan in the loan form, in an edit and outside one: it holds the date the loan's own
// save writes from the plan and conditions as stored after the change.

#include "FormatSettings.h"
#include "LoanPlanFixture.h"
#include "VxApplicationTestMain.h"
#include "VxTestDatabases.h"

#include <QComboBox>

using namespace LoansSchema;
using namespace LoanPlan;

class TestLoanExpiryFollowUp : public QObject, private LoanPlanFixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeForms(); }

    void followsEveryPlanChange_data();
    void followsEveryPlanChange();

private:
    // The expiry follow-ups of loan 202: "from|first line of the text".
    QStringList followUps() const;
};

namespace {

// Loan 202 of 10.000,00 with one condition from 01.01.2026 on: 5 % with monthly interest,
// 600,00 a month from 31.01.2026, no fixed interest. Its plan repays the loan in 2027.
const QStringList TenThousandAtFivePercent{
    "UPDATE VxPersKredit SET VxPersKreditBetrag = 10000 WHERE VxPersKreditId = 202",
    "INSERT INTO VxPersKreditZhlgKond (VxPersKrZhlgKondId, VxPersKrZhlgKondKrId, "
    "VxPersKrZhlgKondVon, VxPersKrZhlgKondZins, VxPersKrZhlgKondZinsberech, "
    "VxPersKrZhlgKondZinsBindg, VxPersKrZhlgKondTilgung, VxPersKrZhlgKondRate, "
    "VxPersKrZhlgKondZahlweise, VxPersKrZhlgKondErsteZhlg, VxPersKrZhlgKondStErg) VALUES "
    "(302, 202, '2026-01-01', 5, 2, 0, 1, 600, 2, '2026-01-31', 0)"};

// The row a typed 0,00 ends the plan on, and the row before it.
const QDate EarlyEnd(2027, 3, 31);
const QDate BeforeEarlyEnd(2027, 2, 28);
const QDate FixedRateEnd(2026, 12, 31);

QString german(const QDate &date)
{
    return CFormatSettings::german().formatDate(date);
}

// The follow-up of an expiry on the day, 90 days ahead.
QStringList followUpOf(const QDate &expiry)
{
    return {expiry.addDays(-90).toString(Qt::ISODate) + QStringLiteral("|Ablaufdatum: ") +
            german(expiry)};
}

} // namespace

QStringList TestLoanExpiryFollowUp::followUps() const
{
    QSqlQuery q(m_app->db());
    if (!q.exec(QStringLiteral("SELECT VxBenutzerWVLDatumVon, VxBenutzerWVLText FROM "
                               "VxBenutzerWVL WHERE VxBenutzerWVLArtId = 5 AND "
                               "VxBenutzerWVLBetTyp = 2 AND VxBenutzerWVLBetId = 202")))
        return {q.lastError().text()};
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString().left(10) + u'|' +
                    q.value(1).toString().section(QStringLiteral("\r\n"), 0, 0);
    return rows;
}

void TestLoanExpiryFollowUp::followsEveryPlanChange_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("ended");  // the plan ended by 0,00 on 31.03.2027 before
    QTest::addColumn<bool>("inEdit"); // between "Ändern" and "Speichern"
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expiry"); // "payoff" (the plan's end), "early", "fixed", "none"
    const struct
    {
        bool ended;
        bool inEdit;
        const char *change;
        const char *expiry;
    } cases[] = {
        {false, true, "0,00 typed", "early"},      {true, true, "Ab Umsatz", "payoff"},
        {true, true, "Generieren", "payoff"},      {false, true, "Löschen", "none"},
        {false, true, "last row deleted", "none"}, {false, true, "fixed interest", "fixed"},
        {true, false, "Generieren", "payoff"},     {true, false, "Löschen", "none"},
        {true, false, "Ab Umsatz", "payoff"},
    };
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const auto &c : cases)
            QTest::addRow("%s: %s %s%s", qPrintable(db), c.change,
                          c.inEdit ? "in an edit" : "outside an edit",
                          c.ended ? " of an ended plan" : "")
                << db << c.ended << c.inEdit << c.change << c.expiry;
}

// Loan 202's plan generated from its condition ("Generieren"), ended on 31.03.2027 by 0,00 where
// the case says so, and the loan saved ("Ändern", "Speichern"): its follow-up names the plan's
// end. Then one change of the plan, inside an edit and saved, or outside one: 0,00 typed on
// 31.03.2027, "Ab Umsatz" on 28.02.2027, "Generieren", "Löschen" of the plan, the last row
// deleted, the condition given fixed interest up to 31.12.2026. The follow-up holds the loan's
// expiry as stored afterwards, 90 days ahead, or is gone without one. Before, in an edit it
// stayed one save behind, and outside an edit nothing wrote it.
void TestLoanExpiryFollowUp::followsEveryPlanChange()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, ended);
    QFETCH(bool, inEdit);
    QFETCH(QString, change);
    QFETCH(QString, expiry);
    open(dbKind, 102, TenThousandAtFivePercent);
    QVERIFY(showThePlan());
    m_form->cmdPersWPUmsatzAkt->click();
    const QStringList plan = storedRows(202);
    QVERIFY(plan.size() > 15);
    QVERIFY2(plan.constLast().endsWith(QStringLiteral(" 0.00")), qPrintable(plan.constLast()));
    const QDate payoff = QDate::fromString(plan.constLast().left(10), Qt::ISODate);
    QCOMPARE(payoff.year(), 2027);
    QVERIFY(payoff > EarlyEnd);
    if (ended) {
        QVERIFY(m_app->exec(
            {QStringLiteral("DELETE FROM VxPersKreditUmsatz WHERE VxPersKrUmsatzKrId = 202 AND "
                            "VxPersKrUmsatzDatum > '%1'")
                 .arg(EarlyEnd.toString(Qt::ISODate)),
             QStringLiteral("UPDATE VxPersKreditUmsatz SET VxPersKrUmsatzRest = 0 WHERE "
                            "VxPersKrUmsatzKrId = 202 AND VxPersKrUmsatzDatum = '%1'")
                 .arg(EarlyEnd.toString(Qt::ISODate))}));
        m_form->AccountTable()->Reopen();
        QVERIFY(m_form->AccountTable()->Locate(QStringLiteral("VxPersKtoId"), 102));
    }
    QVERIFY(editThePlan());
    QCOMPARE(saveAndTell(), QStringList());
    QCOMPARE(followUps(), followUpOf(ended ? EarlyEnd : payoff));

    if (inEdit)
        QVERIFY(editThePlan());
    else
        QVERIFY(showThePlan());
    VxMessageBoxAnswer messages(QMessageBox::Ok);
    if (change == QLatin1String("0,00 typed")) {
        retypeCellOfRow(german(EarlyEnd), RestColumn, QStringLiteral("0"));
    } else if (change == QLatin1String("Ab Umsatz")) {
        const int row = gridRowOf(german(BeforeEarlyEnd));
        QVERIFY(row >= 0);
        VxClickGridCell(m_grid, row, DateColumn);
        QTRY_VERIFY(m_form->cmdPersWPUmsatzAktCurrent->isEnabled());
        QTest::mouseClick(m_form->cmdPersWPUmsatzAktCurrent, Qt::LeftButton);
    } else if (change == QLatin1String("Generieren")) {
        QTest::mouseClick(m_form->cmdPersWPUmsatzAkt, Qt::LeftButton);
    } else if (change == QStringLiteral("Löschen")) {
        QTest::mouseClick(m_form->cmdPersWPUmsatzDel, Qt::LeftButton);
    } else if (change == QLatin1String("last row deleted")) {
        const int row = gridRowOf(german(payoff));
        QVERIFY(row >= 0);
        VxClickGridCell(m_grid, row, DateColumn);
        const int rows = m_form->ScheduleTable()->RecordCount();
        QTest::keyClick(m_grid, Qt::Key_Delete, Qt::ControlModifier);
        QTRY_COMPARE(m_form->ScheduleTable()->RecordCount(), rows - 1);
    } else {
        QTabWidget *pages = m_form->pgPersKreditZhlgDaten;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == QLatin1String("Zahlungskonditionen"))
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                                  pages->tabBar()->tabRect(i).center());
        CDbGrid *conditions = m_form->grdPersKreditZhlgKond;
        QTRY_VERIFY(conditions->isVisible());
        VxClickGridCell(conditions, 0, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != conditions);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, german(FixedRateEnd));
        // "Festzins j/n": "Ja", above the "Nein" the cell shows in its list.
        VxClickGridCell(conditions, 0, 4);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
        QVERIFY(list);
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < list->count() && list->currentText() != QLatin1String("Ja"); ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), QStringLiteral("Ja"));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(conditions->hasFocus());
    }
    QVERIFY(!QTest::currentTestFailed());
    if (inEdit)
        save();
    QCoreApplication::processEvents();
    // Only the grid's question before the row is deleted.
    QCOMPARE(messages.texts(), change == QLatin1String("last row deleted")
                                   ? QStringList{QStringLiteral("Datensatz löschen?")}
                                   : QStringList());
    QCOMPARE(m_form->AccountTable()->State(), CDataSetState::Browse);
    if (expiry == QLatin1String("none"))
        QCOMPARE(followUps(), QStringList());
    else
        QCOMPARE(followUps(), followUpOf(expiry == QLatin1String("payoff")  ? payoff
                                         : expiry == QLatin1String("early") ? EarlyEnd
                                                                            : FixedRateEnd));
}

VX_APPLICATION_TEST_MAIN(TestLoanExpiryFollowUp)
#include "tst_loanexpiryfollowup.moc"
