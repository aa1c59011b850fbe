// The follow-ups of an office of one adviser: its first administrator, who is no employee,
// saves a follow-up in "Wiedervorlagen" and finds it again wherever follow-ups are listed: in
// the form reopened and searched, on the person's link and among the due follow-ups the
// program shows at its next start.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CSqlConnection.h"
#include "Clock.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "app/CAppManager.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPerson.h"

#include "VxDetailRowSteps.h"
#include "VxMainWindow.h"
#include "VxProgramRun.h"
#include "VxSideBarSteps.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// The subject typed into the new follow-up; shownOpenRows joins it with the adviser's name, so
// every listing below is expected to read "Depot besprechen / Administrator".
const QString Subject = QStringLiteral("Depot besprechen");

QVariant valueOf(const QString &sql)
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    // Yields the first column of the first row, or a null QVariant when the statement fails or
    // finds no row; its toInt() is then 0.
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// The one person the follow-up can belong to; the new record offers it as "Anders, Anna".
bool addPerson()
{
    QSqlQuery q(GetAppManager()->Connection()->Database());
    if (q.exec(QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                              "VALUES (1, 'Anders', 'Anna')")))
        return true;
    qWarning() << q.lastError().text();
    return false;
}

// "Filter", then "Ausführen": everything the form may show.
void searchAll(TFrmVxMain &main)
{
    QTRY_VERIFY(main.tbtnFilter->isEnabled());
    QTest::mouseClick(main.tbtnFilter, Qt::LeftButton);
    // Ausführen is clicked only once it is enabled, which it becomes after the Filter click.
    QTRY_VERIFY(main.tbtnQuery->isEnabled());
    QTest::mouseClick(main.tbtnQuery, Qt::LeftButton);
}

// The texts of the open follow-ups' grid as the window shows them: subject and adviser of
// each row.
QStringList shownOpenRows(TFrmVxBenutzerWVL *form)
{
    QStringList rows;
    const QAbstractItemModel *model = form->grdWVLOffen->model();
    // Stays -1 when no column shows that field; index(row, -1) is then invalid and reads as an
    // empty text, so the row would show as "Depot besprechen / " and fail the comparison.
    int subject = -1;
    int user = -1;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString field = form->grdWVLOffen->ColumnFieldName(column);
        if (field == QStringLiteral("Betreff"))
            subject = column;
        else if (field == QStringLiteral("User"))
            user = column;
    }
    // Rows are listed in the model's order, so comparing with a one-element list also fails on any
    // extra row.
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, subject).data().toString() + QStringLiteral(" / ") +
                    model->index(row, user).data().toString();
    return rows;
}

} // namespace

class TestOwnFollowUps : public QObject
{
    Q_OBJECT

private slots:
    void firstAdministratorsFollowUpIsListed();
};

void TestOwnFollowUps::firstAdministratorsFollowUpIsListed()
{
    const QStringList expected{Subject + QStringLiteral(" / Administrator")};
    VxProgramRun program;
    QVERIFY(program.run([&](TFrmVxMain &main) {
        // Runs when the lambda returns, also early after a failed check, so no form is left with
        // unsaved edits.
        const auto leave = qScopeGuard([&main] { VxCloseFormsUnsaved(main); });
        // The administrator the first start made stays no employee.
        QCOMPARE(valueOf("SELECT BsUserEmployee FROM BsUser WHERE BsUserLogin = 'chef'").toInt(),
                 0);
        QVERIFY(addPerson());
        QPointer<TFrmVxBenutzerWVL> form = qobject_cast<TFrmVxBenutzerWVL *>(
            VxMainWindow::openFromMenu(&main, "mnuWiedervorlagen"));
        QVERIFY(form);
        QTRY_VERIFY(main.tbtnNew->isEnabled());
        QTest::mouseClick(main.tbtnNew, Qt::LeftButton);
        // Insert state shows that the new record has begun; the person is checked before anything
        // is typed.
        QTRY_COMPARE(form->FollowUpTable()->State(), CDataSetState::Insert);
        QCOMPARE(form->cboPerson->currentText(), QStringLiteral("Anders, Anna"));
        VxChooseInList(form->cboIntervall, QStringLiteral("einmalig"));
        QCOMPARE(form->cboIntervall->currentText(), QStringLiteral("einmalig"));
        form->edtDatumVon->setFocus();
        // Today's date, so the follow-up is due at the next start.
        QTest::keyClicks(form->edtDatumVon, Clock::Today().toString(QStringLiteral("dd.MM.yyyy")));
        form->edtBetreff->setFocus();
        QTest::keyClicks(form->edtBetreff, Subject);
        QTest::mouseClick(main.tbtnPost, Qt::LeftButton);
        // Browse again only after the post succeeded; the count below then checks that the row is
        // stored under the user "chef".
        QTRY_COMPARE(form->FollowUpTable()->State(), CDataSetState::Browse);
        QCOMPARE(valueOf("SELECT COUNT(*) FROM VxBenutzerWVL, BsUser WHERE "
                         "VxBenutzerWVLUserId = BsUserId AND BsUserLogin = 'chef'")
                     .toInt(),
                 1);
        QTRY_COMPARE(shownOpenRows(form), expected);
        form->SubWindow()->close();
        // The QPointer turns null once the closed window has deleted the form, so the next opening
        // cannot hand back the old one.
        QTRY_VERIFY(!form);

        // Opened again: the search lists it.
        form = qobject_cast<TFrmVxBenutzerWVL *>(
            VxMainWindow::openFromMenu(&main, "mnuWiedervorlagen"));
        QVERIFY(form);
        searchAll(main);
        // Exactly one record found by the unrestricted search.
        QTRY_COMPARE(form->FollowUpTable()->RecordCount(), 1);
        QTRY_COMPARE(shownOpenRows(form), expected);
        // The adviser combo shows the stored owner of the found record.
        QCOMPARE(form->cboUser->currentText(), QStringLiteral("Administrator"));
        form->SubWindow()->close();
        QTRY_VERIFY(!form);

        // The person's link "Wiedervorlagen".
        auto *person = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(&main, "mnuPerson"));
        QVERIFY(person);
        searchAll(main);
        QTRY_VERIFY(!person->PersonTable()->IsEmpty());
        VxClickSideBarCaption(person->sbrPersonLinks, QStringLiteral("Wiedervorlagen"));
        // The sidebar link opens the follow-up form as the active child; waiting for it first
        // keeps the cast below from seeing the person form.
        QTRY_VERIFY(qobject_cast<TFrmVxBenutzerWVL *>(main.ActiveChild()));
        form = qobject_cast<TFrmVxBenutzerWVL *>(main.ActiveChild());
        QTRY_COMPARE(form->FollowUpTable()->RecordCount(), 1);
        QTRY_COMPARE(shownOpenRows(form), expected);
    }));
    // A failed check inside the lambda ends only the lambda, so the test stops here before the
    // program starts again.
    QVERIFY(!QTest::currentTestFailed());

    // The next start shows it among the follow-ups due.
    QVERIFY(program.run([&](TFrmVxMain &main) {
        // Nothing is opened here: the program shows the follow-up form on its own when follow-ups
        // are due.
        QTRY_VERIFY(qobject_cast<TFrmVxBenutzerWVL *>(main.ActiveChild()));
        auto *form = qobject_cast<TFrmVxBenutzerWVL *>(main.ActiveChild());
        QTRY_COMPARE(shownOpenRows(form), expected);
    }));
    QVERIFY(!QTest::currentTestFailed());
}

VX_APPLICATION_TEST_MAIN(TestOwnFollowUps)
#include "tst_ownfollowups.moc"
