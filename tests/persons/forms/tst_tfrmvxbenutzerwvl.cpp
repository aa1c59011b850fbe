// "Wiedervorlagen" as the adviser works through the list of open dates: the follow-up the form
// shows is the one the list highlights, after every command, and the commands act on it.
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxMessageBoxSteps.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

const QString ListWVLId = QStringLiteral("WVLId");

// A follow-up of its own person (key = the follow-up's key, first name "Eva"), once, from the
// date.
struct TestFollowUpRow
{
    int id;
    const char *person, *date, *subject;
};

// Persons whose keys are not in the order of their names, each with a follow-up; by date the
// subjects are not in their own order either.
QList<TestFollowUpRow> fourPersonsFollowUps()
{
    return {{1, "Muster", "2024-01-10", "Geburtstag"},
            {2, "Dorn", "2024-01-20", "Rückruf"},
            {3, "Clausen", "2024-01-30", "Depot prüfen"},
            {4, "Beispiel", "2024-02-10", "Zinsanpassung"}};
}

// The command given after the list was sorted.
enum class ListCommand { Delete, Edit, Done };

} // namespace

Q_DECLARE_METATYPE(ListCommand)

class TestFrmVxBenutzerWVL : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void formShowsTheHighlightedFollowUp_data() { VxTestDatabases::addRows(); }
    void formShowsTheHighlightedFollowUp();
    void commandsActOnTheRowASortHighlights_data();
    void commandsActOnTheRowASortHighlights();
    void sortWhileEditing_data();
    void sortWhileEditing();
    void personDropDownByName_data() { VxTestDatabases::addRows(); }
    void personDropDownByName();

private:
    // The follow-ups stored, the main window with "Wiedervorlagen" opened from its menu and all
    // follow-ups searched (an empty search), the open list showing them.
    void openWithFollowUps(const QString &dbKind, const QList<TestFollowUpRow> &followUps);
    // "Wiedervorlagen" over fourPersonsFollowUps(), "Rückruf" (the second by date) clicked.
    void openWithRueckrufSelected(const QString &dbKind);
    // A click on the open list's title "Betreff": "Depot prüfen" comes first.
    void sortBySubject();
    // "Löschen", "Ja" to its one question.
    void deleteShown();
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

void TestFrmVxBenutzerWVL::openWithFollowUps(const QString &dbKind,
                                             const QList<TestFollowUpRow> &followUps)
{
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    QStringList rows;
    for (const TestFollowUpRow &f : followUps) {
        QVERIFY(m_app->addPerson(f.id, QLatin1String(f.person), QStringLiteral("Eva")));
        rows << QStringLiteral("INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLUserId, "
                               "VxBenutzerWVLPersId, VxBenutzerWVLDatumVon, "
                               "VxBenutzerWVLIntervallId, VxBenutzerWVLBetreff) VALUES "
                               "(%1, 7, %1, '%2', 1, '%3')")
                    .arg(f.id)
                    .arg(QLatin1String(f.date), QString::fromUtf8(f.subject));
    }
    QVERIFY(m_app->exec(rows));
    m_main = VxMainWindow::createActive();
    QVERIFY(m_main);
    m_form =
        qobject_cast<TFrmVxBenutzerWVL *>(VxMainWindow::openFromMenu(m_main, "mnuWiedervorlagen"));
    QVERIFY(m_form);
    m_form->edtBetreff->setFocus();
    QTest::keyClick(m_form->edtBetreff, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(m_form->OpenList()->RecordCount(), int(followUps.size()));
}

void TestFrmVxBenutzerWVL::openWithRueckrufSelected(const QString &dbKind)
{
    openWithFollowUps(dbKind, fourPersonsFollowUps());
    if (QTest::currentTestFailed())
        return;
    VxClickGridCell(m_form->grdWVLOffen, 1, 0);
    QCOMPARE(shownAndHighlighted("selected"), 2);
}

void TestFrmVxBenutzerWVL::sortBySubject()
{
    CDbGrid *grid = m_form->grdWVLOffen;
    VxClickGridTitle(grid, QStringLiteral("Betreff"));
    QTRY_COMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("Depot prüfen"));
}

void TestFrmVxBenutzerWVL::deleteShown()
{
    QStringList asked;
    {
        VxModalDriver driver;
        VxAnswerMessageBox(driver, asked, QMessageBox::Yes);
        QTest::mouseClick(m_main->tbtnDelete, Qt::LeftButton);
        QTRY_VERIFY(driver.done());
    }
    QCOMPARE(asked.size(), 1);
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
    openWithFollowUps(dbKind, {{1, "Anders", "2024-01-30", "Anruf Anders"},
                               {2, "Brandt", "2024-01-10", "Anruf Brandt"},
                               {3, "Clausen", "2024-01-20", "Anruf Clausen"},
                               {4, "Dorn", "2024-02-10", "Anruf Dorn"}});
    if (QTest::currentTestFailed())
        return;
    CDbTable *open = m_form->OpenList();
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

void TestFrmVxBenutzerWVL::commandsActOnTheRowASortHighlights_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<ListCommand>("command");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, Löschen", qPrintable(kind)) << kind << ListCommand::Delete;
        QTest::addRow("%s, Ändern", qPrintable(kind)) << kind << ListCommand::Edit;
        QTest::addRow("%s, Erledigt", qPrintable(kind)) << kind << ListCommand::Done;
    }
}

// The adviser selects "Rückruf", then sorts the open dates by "Betreff": the list highlights its
// new first row, "Depot prüfen", and the form shows that follow-up with its person, which
// "Löschen", "Ändern" and "Erledigt" then act on; "Rückruf" stays as it is. The form kept
// "Rückruf" after the sort, and "Löschen" deleted it.
void TestFrmVxBenutzerWVL::commandsActOnTheRowASortHighlights()
{
    QFETCH(QString, dbKind);
    QFETCH(ListCommand, command);
    openWithRueckrufSelected(dbKind);
    if (QTest::currentTestFailed())
        return;
    sortBySubject();
    QCOMPARE(shownAndHighlighted("after the sort"), 3);
    QCOMPARE(m_form->cboPerson->currentText(), QStringLiteral("Clausen, Eva"));

    backToForm();
    switch (command) {
    case ListCommand::Delete:
        deleteShown();
        QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLId = 3"), 0);
        QCOMPARE(m_form->OpenList()->RecordCount(), 3);
        break;
    case ListCommand::Edit: {
        VxMessageBoxAnswer none(QMessageBox::Ok);
        QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
        QVERIFY(m_form->FollowUpTable()->IsEditing());
        VxRetype(m_form->edtBetreff, QStringLiteral("Depot und Konto ansehen"));
        QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(none.texts(), QStringList());
        QCOMPARE(subjectOf(3), QStringLiteral("Depot und Konto ansehen"));
        break;
    }
    case ListCommand::Done:
        QTest::mouseClick(m_form->cmdWVLOffenInErledigt, Qt::LeftButton);
        QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxBenutzerWVLErl WHERE "
                              "VxBenutzerWVLErlWVLId = 3"),
                 1);
        QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxBenutzerWVLErl"), 1);
        QCOMPARE(m_form->OpenList()->RecordCount(), 3);
        break;
    }
    QCOMPARE(subjectOf(2), QStringLiteral("Rückruf"));
    QVERIFY(shownAndHighlighted("after the command") > 0);
}

void TestFrmVxBenutzerWVL::sortWhileEditing_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("save"); // "Speichern", else "Abbruch"
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, Speichern", qPrintable(kind)) << kind << true;
        QTest::addRow("%s, Abbruch", qPrintable(kind)) << kind << false;
    }
}

// The adviser changes "Rückruf" and sorts the open dates by "Betreff" before saving or
// discarding: the form keeps the follow-up being changed while the list highlights its new
// first row. Saved, the list highlights "Rückruf" again; discarded, the form shows the
// highlighted follow-up, which "Löschen" then deletes.
void TestFrmVxBenutzerWVL::sortWhileEditing()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, save);
    openWithRueckrufSelected(dbKind);
    if (QTest::currentTestFailed())
        return;
    backToForm();
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QVERIFY(m_form->FollowUpTable()->IsEditing());
    VxRetype(m_form->edtBetreff, QStringLiteral("Rueckruf morgen"));
    sortBySubject();
    QVERIFY(m_form->FollowUpTable()->IsEditing());
    QCOMPARE(m_form->edtBetreff->text(), QStringLiteral("Rueckruf morgen"));
    QStringList asked;
    {
        VxModalDriver driver;
        if (!save) // "Änderungen speichern?": "Nein"
            VxAnswerMessageBox(driver, asked, QMessageBox::No);
        QTest::mouseClick(save ? m_main->tbtnPost : m_main->tbtnCancel, Qt::LeftButton);
        QTRY_VERIFY(driver.done());
    }
    QCOMPARE(asked.size(), save ? 0 : 1);
    QVERIFY(!m_form->FollowUpTable()->IsEditing());
    QCOMPARE(subjectOf(2), save ? QStringLiteral("Rueckruf morgen") : QStringLiteral("Rückruf"));
    const qint64 shown = shownAndHighlighted("after the edit");
    QCOMPARE(shown, save ? 2 : 3);

    backToForm();
    deleteShown();
    QCOMPARE(m_app->count(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL WHERE "
                                         "VxBenutzerWVLId = %1")
                              .arg(shown)),
             0);
    QCOMPARE(m_app->count("SELECT COUNT(*) FROM VxBenutzerWVL"), 3);
    QVERIFY(shownAndHighlighted("after Löschen") > 0);
}

// The person drop-down lists the persons by name, also once it is opened, which reads them
// again: it listed them in the order of their keys then.
void TestFrmVxBenutzerWVL::personDropDownByName()
{
    QFETCH(QString, dbKind);
    openWithFollowUps(dbKind, fourPersonsFollowUps());
    if (QTest::currentTestFailed())
        return;
    const QStringList byName{"Beispiel, Eva", "Clausen, Eva", "Dorn, Eva", "Muster, Eva"};
    const auto listed = [this] {
        QStringList persons;
        for (int row = 0; row < m_form->cboPerson->count(); ++row)
            persons << m_form->cboPerson->itemText(row);
        return persons;
    };
    QCOMPARE(listed(), byName);
    QTest::mouseClick(m_form->cboPerson, Qt::LeftButton);
    QTRY_VERIFY(m_form->cboPerson->view()->isVisible());
    QCOMPARE(listed(), byName);
    QTest::keyClick(m_form->cboPerson->view(), Qt::Key_Escape);
    QTRY_VERIFY(!m_form->cboPerson->view()->isVisible());
    // The form still shows the follow-up of the highlighted row, with its person.
    QCOMPARE(shownAndHighlighted("after the drop-down"), 1);
    QCOMPARE(m_form->cboPerson->currentText(), QStringLiteral("Muster, Eva"));
}

VX_APPLICATION_TEST_MAIN(TestFrmVxBenutzerWVL)
#include "tst_tfrmvxbenutzerwvl.moc"
