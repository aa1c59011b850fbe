// A memo two advisers change at the same time: the person's "Notizen", a note's and a follow-up's
// "Text", each open in its window while another adviser (a second connection to the MariaDB
// server) saves the same record; and the person open in two windows of one program on the
// embedded database. A memo is written only where it still holds what the edit began with: the
// second save is told the conflict and keeps its input, and the first adviser's text stays. A
// memo changed by one and another column by the other are both stored.
#include "CDbMemo.h"
#include "FormEditingFixture.h"
#include "VxApplicationTestMain.h"
#include "VxSqlTestHelpers.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QAction>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QTest>
#include <QTextCursor>

using namespace FormEditing;

namespace {

// The windows whose memo is changed.
enum class MemoShape { PersonNotes, NoteText, FollowUpText };

const QString ChangedByOthers =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder "
                   "gelöscht. Ihre Änderungen sind nicht gespeichert und bleiben erhalten; "
                   "bitte laden Sie den Datensatz neu.");

// Clicks into the memo and types at its end, as the adviser appends to a text.
void appendToMemo(CDbMemo *memo, const QString &text)
{
    memo->setFocus();
    QTRY_COMPARE(focused(), memo);
    key(Qt::Key_End, Qt::ControlModifier);
    type(text);
}

} // namespace

Q_DECLARE_METATYPE(MemoShape)

class TestMemoConflicts : public QObject, private FormEditing::Fixture
{
    Q_OBJECT

private slots:
    void cleanup() { closeWindow(); }
    void memoOfTwoAdvisers_data();
    void memoOfTwoAdvisers();
    void personNotesInTwoWindows();
};

void TestMemoConflicts::memoOfTwoAdvisers_data()
{
    QTest::addColumn<MemoShape>("shape");
    QTest::addColumn<bool>("otherMemo"); // the other adviser changes the memo, else another column
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("needs MariaDB");
    const std::pair<const char *, MemoShape> shapes[] = {
        {"person's Notizen", MemoShape::PersonNotes},
        {"note's Text", MemoShape::NoteText},
        {"follow-up's Text", MemoShape::FollowUpText},
    };
    for (const auto &[name, shape] : shapes) {
        QTest::addRow("%s changed by both", name) << shape << true;
        QTest::addRow("%s, another column by the other", name) << shape << false;
    }
}

// The record's memo holds "Start-Notiz"; the adviser clicks "Ändern" and appends " A-Zusatz",
// while another adviser saves the same record: the memo with " B-Zusatz" appended, or another
// column. "Speichern": the memo changed by both is refused with the conflict, the window keeps
// the typed text in its edit, and the other adviser's text stays stored; another column changed
// by the other is stored beside the memo.
void TestMemoConflicts::memoOfTwoAdvisers()
{
    QFETCH(MemoShape, shape);
    QFETCH(bool, otherMemo);
    const QStringList person{"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, "
                             "VxPersonNotizen) VALUES (1, 'Dorn', 'Eva', 'Start-Notiz')"};
    CDbTable *table = nullptr;
    CDbMemo *memo = nullptr;
    // The stored record: its table, memo column and the column the other adviser may change.
    QString tableName;
    QString memoColumn;
    QString otherColumn;
    switch (shape) {
    case MemoShape::PersonNotes: {
        auto *form =
            qobject_cast<TFrmVxPerson *>(open(VxTestDatabases::MariaDB, "mnuPerson", person));
        QVERIFY(form);
        QTRY_COMPARE(form->PersonTable()->RecordCount(), 1);
        form->txtName->setFocus();
        table = form->PersonTable();
        memo = form->memNotizen;
        tableName = PersonsSchema::PersonTable;
        memoColumn = PersonsSchema::PersonNotizen;
        otherColumn = PersonsSchema::PersonGebName;
        break;
    }
    case MemoShape::NoteText: {
        auto *form = qobject_cast<TFrmVxPersNotizen *>(open(
            VxTestDatabases::MariaDB, "mnuNotizen",
            person + QStringList{"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                                 "VxPersNotizBetreff, VxPersNotizText, VxPersNotizDatum) VALUES "
                                 "(1, 1, 'Anruf', 'Start-Notiz', '2026-05-04 10:00:00')"}));
        QVERIFY(form);
        form->OpenForPerson(1);
        QTRY_COMPARE(form->NotesTable()->RecordCount(), 1);
        form->edtBetreff->setFocus();
        table = form->NotesTable();
        memo = form->memText;
        tableName = PersonsSchema::PersNotizTable;
        memoColumn = PersonsSchema::PersNotizText;
        otherColumn = PersonsSchema::PersNotizBetreff;
        break;
    }
    case MemoShape::FollowUpText: {
        auto *form = qobject_cast<TFrmVxBenutzerWVL *>(
            open(VxTestDatabases::MariaDB, "mnuWiedervorlagen",
                 person + QStringList{"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, "
                                      "VxBenutzerWVLUserId, VxBenutzerWVLPersId, "
                                      "VxBenutzerWVLDatumVon, VxBenutzerWVLIntervallId, "
                                      "VxBenutzerWVLBetreff, VxBenutzerWVLText) VALUES (1, 7, 1, "
                                      "'2027-01-15', 1, 'Anruf', 'Start-Notiz')"}));
        QVERIFY(form);
        // The window opens empty; a search without conditions lists the follow-up.
        form->edtBetreff->setFocus();
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_F5);
        QTRY_COMPARE(form->FollowUpTable()->RecordCount(), 1);
        form->edtBetreff->setFocus();
        table = form->FollowUpTable();
        memo = form->memText;
        tableName = FollowUpSchema::WVLTable;
        memoColumn = FollowUpSchema::WVLText;
        otherColumn = FollowUpSchema::WVLBetreff;
        break;
    }
    }
    QCOMPARE(memo->toPlainText(), QStringLiteral("Start-Notiz"));
    key(Qt::Key_F2); // "Ändern"
    QCOMPARE(table->State(), CDataSetState::Edit);
    appendToMemo(memo, QStringLiteral(" A-Zusatz"));

    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&](const QString &column) {
        return VxQueryValue(other, QStringLiteral("SELECT %1 FROM %2").arg(column, tableName))
            .toString();
    };
    QVERIFY(VxExecAll(other, {QStringLiteral("UPDATE %1 SET %2 = '%3'")
                                  .arg(tableName, otherMemo ? memoColumn : otherColumn,
                                       otherMemo ? QStringLiteral("Start-Notiz B-Zusatz")
                                                 : QStringLiteral("Kraus"))}));
    QStringList told;
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        told = ok.texts();
    }
    if (otherMemo) {
        QCOMPARE(told, QStringList{ChangedByOthers});
        QCOMPARE(stored(memoColumn), QStringLiteral("Start-Notiz B-Zusatz"));
        QCOMPARE(table->State(), CDataSetState::Edit);
        QCOMPARE(memo->toPlainText(), QStringLiteral("Start-Notiz A-Zusatz"));
    } else {
        QCOMPARE(told, QStringList());
        QCOMPARE(stored(memoColumn), QStringLiteral("Start-Notiz A-Zusatz"));
        QCOMPARE(stored(otherColumn), QStringLiteral("Kraus"));
        QCOMPARE(table->State(), CDataSetState::Browse);
    }
}

// One program on the embedded database with person "Dorn" in two windows, both in "Ändern": the
// second window appends " B-Zusatz" to "Notizen" and saves; the first appends " A-Zusatz" to
// what it shows and saves: told the conflict, its text kept in its edit, the second window's
// text stored.
void TestMemoConflicts::personNotesInTwoWindows()
{
    m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, "
                         "VxPersonNotizen) VALUES (1, 'Dorn', 'Eva', 'Start-Notiz')"}));
    QVERIFY(m_main = VxMainWindow::createActive());
    const auto openPerson = [this] {
        m_main->actMenuItemsExecute(m_main->findChild<QAction *>(QStringLiteral("mnuPerson")));
        auto *form = qobject_cast<TFrmVxPerson *>(m_main->ActiveChild());
        return form && QTest::qWaitFor([form] { return form->PersonTable()->RecordCount() > 0; })
                   ? form
                   : nullptr;
    };
    TFrmVxPerson *first = openPerson();
    TFrmVxPerson *second = openPerson();
    QVERIFY(first && second && first != second);
    const auto stored = [this] {
        return value(QStringLiteral("SELECT VxPersonNotizen FROM VxPerson WHERE VxPersonId = 1"))
            .toString();
    };
    // A click into the window's name makes it the active one.
    const auto activate = [this](TFrmVxPerson *form) {
        backFromBox(m_main, form->txtName);
        QTest::mouseClick(form->txtName, Qt::LeftButton);
        QTRY_COMPARE(m_main->ActiveChild(), form);
    };
    const auto edit = [&](TFrmVxPerson *form) {
        activate(form);
        key(Qt::Key_F2); // "Ändern"
        QCOMPARE(form->PersonTable()->State(), CDataSetState::Edit);
    };
    const auto save = [&](TFrmVxPerson *form) {
        activate(form);
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        key(Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return ok.texts();
    };

    edit(first);
    edit(second);
    appendToMemo(second->memNotizen, QStringLiteral(" B-Zusatz"));
    QCOMPARE(save(second), QStringList());
    QCOMPARE(stored(), QStringLiteral("Start-Notiz B-Zusatz"));

    activate(first);
    QCOMPARE(first->memNotizen->toPlainText(), QStringLiteral("Start-Notiz"));
    appendToMemo(first->memNotizen, QStringLiteral(" A-Zusatz"));
    QCOMPARE(save(first), QStringList{ChangedByOthers});
    QCOMPARE(first->PersonTable()->State(), CDataSetState::Edit);
    QCOMPARE(first->memNotizen->toPlainText(), QStringLiteral("Start-Notiz A-Zusatz"));
    QCOMPARE(stored(), QStringLiteral("Start-Notiz B-Zusatz"));
}

VX_APPLICATION_TEST_MAIN(TestMemoConflicts)

#include "tst_memoconflicts.moc"
