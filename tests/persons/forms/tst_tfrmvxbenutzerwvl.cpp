// "Wiedervorlagen" as the adviser works through the list of open dates: the follow-up the form
// shows is the one the list highlights, after every command, and the commands act on it.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

const QString ListWVLId = QStringLiteral("WVLId");

} // namespace

class TestFrmVxBenutzerWVL : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void formShowsTheHighlightedFollowUp_data() { VxTestDatabases::addRows(); }
    void formShowsTheHighlightedFollowUp();

private:
    // The follow-up the open list highlights, which the form must show with its subject; 0 and
    // a failure where they differ (named by the step).
    qint64 shownAndHighlighted(const char *step);
    // The main window active again and the focus in the form's subject (a message box leaves
    // the offscreen window inactive).
    void backToForm();
    QString subjectOf(qint64 id) const
    {
        return m_app
            ->value(QStringLiteral("SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL WHERE "
                                   "VxBenutzerWVLId = %1")
                        .arg(id))
            .toString();
    }

    std::unique_ptr<PersonFormFixture> m_app;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmVxBenutzerWVL> m_form;
};

void TestFrmVxBenutzerWVL::cleanup()
{
    delete m_main.data();
    m_app.reset();
}

qint64 TestFrmVxBenutzerWVL::shownAndHighlighted(const char *step)
{
    CDbTable *open = m_form->OpenList();
    CDbGrid *grid = m_form->grdWVLOffen;
    if (open->IsEmpty() || open->RecNo() < 1) {
        QTest::qFail(
            qPrintable(
                QStringLiteral("%1: the list has no current row").arg(QString::fromUtf8(step))),
            __FILE__, __LINE__);
        return 0;
    }
    const qint64 listed = open->FieldByName(ListWVLId).AsInteger();
    const qint64 shown =
        m_form->FollowUpTable()->FieldByName(QStringLiteral("VxBenutzerWVLId")).AsInteger();
    const int highlighted = grid->GridModel()->SourceRow(grid->currentIndex().row());
    if (shown != listed || highlighted != open->RecNo() - 1 ||
        m_form->edtBetreff->text() != subjectOf(listed)) {
        QTest::qFail(qPrintable(QStringLiteral("%1: the form shows %2 (\"%3\"), the list's row "
                                               "is %4, the grid highlights row %5 of %6")
                                    .arg(QString::fromUtf8(step))
                                    .arg(shown)
                                    .arg(m_form->edtBetreff->text())
                                    .arg(listed)
                                    .arg(highlighted)
                                    .arg(open->RecNo() - 1)),
                     __FILE__, __LINE__);
        return 0;
    }
    return listed;
}

void TestFrmVxBenutzerWVL::backToForm()
{
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    m_form->edtBetreff->setFocus();
}

// Four follow-ups of four persons, in the list by date in another order than by key. The second
// listed is selected and deleted ("Löschen", "Ja"), the one then highlighted marked done
// ("Erledigt"), the next one highlighted changed ("Ändern", subject, "Speichern"): after each
// the form shows the highlighted follow-up, and each command wrote the follow-up it showed. The
// form showed another person's follow-up than the list after the delete, and after "Erledigt" one
// that was no longer listed, which "Ändern" then changed.
void TestFrmVxBenutzerWVL::formShowsTheHighlightedFollowUp()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    QStringList rows;
    const struct
    {
        int id;
        const char *person, *date;
    } followUps[] = {{1, "Anders", "2024-01-30"},
                     {2, "Brandt", "2024-01-10"},
                     {3, "Clausen", "2024-01-20"},
                     {4, "Dorn", "2024-02-10"}};
    for (const auto &f : followUps) {
        QVERIFY(m_app->addPerson(f.id, QLatin1String(f.person), QStringLiteral("Eva")));
        rows << QStringLiteral("INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, "
                               "VxBenutzerWVLPersId, VxBenutzerWVLDatumVon, "
                               "VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) VALUES "
                               "(%1, 7, %1, '%2', 1, 'Anruf %3')")
                    .arg(f.id)
                    .arg(QLatin1String(f.date), QLatin1String(f.person));
    }
    QVERIFY(m_app->exec(rows));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    m_form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(m_form);
    // All follow-ups: an empty search.
    m_form->edtBetreff->setFocus();
    QTest::keyClick(m_form->edtBetreff, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    CDbTable *open = m_form->OpenList();
    QCOMPARE(open->RecordCount(), 4);
    QCOMPARE(m_form->pgcWvlUebersicht->currentIndex(), 0);

    CDbGrid *grid = m_form->grdWVLOffen;
    VxClickGridCell(grid, 1, 0);
    QCOMPARE(shownAndHighlighted("selected"), 3);
    QStringList asked;
    {
        VxModalDriver driver;
        VxAnswerMessageBox(driver, asked, QMessageBox::Yes);
        m_form->edtBetreff->setFocus();
        QTest::mouseClick(m_main->tbtnDelete, Qt::LeftButton);
        QTRY_VERIFY(driver.done());
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLId = 3"), 0);
    QCOMPARE(open->RecordCount(), 3);
    const qint64 afterDelete = shownAndHighlighted("after Löschen");
    if (QTest::currentTestFailed())
        return;

    backToForm();
    QTest::mouseClick(m_form->cmdWVLOffenInErledigt, Qt::LeftButton);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxBenutzerWVLErl"), 1);
    QCOMPARE(m_app->count(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVLErl WHERE "
                                         "VxBenutzerWVLErlWVLId = %1")
                              .arg(afterDelete)),
             1);
    QCOMPARE(open->RecordCount(), 2);
    const qint64 afterDone = shownAndHighlighted("after Erledigt");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(afterDone != afterDelete);

    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QVERIFY(m_form->FollowUpTable()->IsEditing());
    m_form->edtBetreff->setFocus();
    QTest::keyClick(m_form->edtBetreff, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m_form->edtBetreff, QStringLiteral("Zweiter Anruf"));
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(none.texts(), QStringList());
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLBetreff = "
                          "'Zweiter Anruf'"),
             1);
    QCOMPARE(subjectOf(afterDone), QStringLiteral("Zweiter Anruf"));
    QCOMPARE(shownAndHighlighted("after Speichern"), afterDone);
}

VX_APPLICATION_TEST_MAIN(TestFrmVxBenutzerWVL)
#include "tst_tfrmvxbenutzerwvl.moc"
