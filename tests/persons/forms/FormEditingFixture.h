#pragma once

// What the tests of editing records on the persons module's forms share: the adviser's keys and
// typing, the main window with the form of a menu item opened on the person forms' fixture, and
// the session of a save lost at one of its statements.
//
//   class TestX : public QObject, private FormEditing::Fixture
//   {
//       Q_OBJECT
//   private slots:
//       void cleanup() { closeWindow(); }
//       ...
//   };
//
// A test file takes the helpers with `using namespace FormEditing;`: other test files of the
// folder have helpers of their own under the same names.

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "VxTestConnection.h"
#include "persons/forms/TFrmVxBenutzerWVL.h"
#include "persons/forms/TFrmVxPerson.h"
#include "table/CDbRunMark.h"
#include "table/CDbTableInstanceMgr.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace FormEditing {

inline QWidget *focused()
{
    return QApplication::focusWidget();
}

inline void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTRY_VERIFY2(focused(), "no focus");
    QTest::keyClick(focused(), k, modifiers);
}

// Key by key to the focus: the first key typed into a grid opens the cell's editor.
inline void type(const QString &text)
{
    QTRY_VERIFY2(focused(), "no focus");
    for (const QChar c : text)
        QTest::keyClicks(focused(), QString(c));
}

// After a message box the main window is active again and the focus back where it was (the
// offscreen platform leaves the window inactive).
inline void backFromBox(QWidget *main, QWidget *focus)
{
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    if (!focused() && focus)
        focus->setFocus();
    QTRY_VERIFY2(focused(), "no focus");
}

// Selects the text of a field and types over it.
inline void retype(QWidget *edit, const QString &text)
{
    edit->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    type(text);
}

// Puts the text on the clipboard and pastes it with Ctrl+V into the focus.
inline void paste(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    key(Qt::Key_V, Qt::ControlModifier);
}

// The person form's address page: the text pasted over the first address's street in the
// grid's cell, which shows it as `shown` (the text itself by default), taken with Return.
inline void pasteIntoFirstStreet(QWidget *main, TFrmVxPerson *form, const QString &text,
                                 const QString &shown = QString())
{
    form->pgcPersonDetails->setCurrentWidget(form->grdPersAdr);
    CDbGrid *grid = form->grdPersAdr;
    backFromBox(main, grid);
    grid->setFocus();
    QTRY_COMPARE(focused(), grid);
    int street = -1;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (grid->ColumnFieldName(column) == QStringLiteral("VxPersAdrStrasse"))
            street = column;
    QVERIFY(street >= 0);
    grid->setCurrentIndex(grid->model()->index(0, street));
    key(Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(focused());
    QVERIFY(editor);
    editor->selectAll();
    paste(text);
    QCOMPARE(editor->text(), shown.isNull() ? text : shown);
    key(Qt::Key_Return);
}

// A button of the follow-ups' lists clicked as the adviser does it: "Erledigt" on the page
// "Offene Termine" (0) or "als Offen kennzeichnen" on "Erledigte Termine" (1). The boxes the
// click shows are answered in turn; their texts.
inline QStringList
clickOnListPage(QWidget *main, TFrmVxBenutzerWVL *form, int page, QPushButton *button,
                const QList<QMessageBox::StandardButton> &answers = {QMessageBox::Ok})
{
    backFromBox(main, form->edtBetreff);
    form->pgcWvlUebersicht->setCurrentIndex(page);
    VxMessageBoxAnswer box(answers);
    QTest::mouseClick(button, Qt::LeftButton);
    // A message the click queued shows now, answered by `box`.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return box.texts();
}

// The dates "Offene Termine" lists for the follow-up with the key, as the list holds them.
inline QList<QDate> openDatesOf(CDbTable *openList, qint64 id)
{
    QList<QDate> dates;
    const int idField = openList->FieldIndex(QStringLiteral("WVLId"));
    const int dateField = openList->FieldIndex(QStringLiteral("Datum"));
    for (int row = 0; row < openList->RecordCount(); ++row)
        if (Var::toInt64(openList->RecordValue(row, idField)) == id)
            dates << openList->RecordValue(row, dateField).toDate();
    return dates;
}

// How the session of a save is lost at the armed statement: the statement never reaching the
// server, its answer lost after the server did it, or the statement after it (after `passing`
// more).
// CommitAnswer: the answer to the COMMIT of the transaction that sends the statement is lost.
enum class Cut { At, Answer, After, CommitAnswer };

inline void arm(VxSessionCutter &cutter, Cut cut, const QByteArray &statement, int passing = 0)
{
    switch (cut) {
    case Cut::At:
        cutter.cutAt(statement);
        break;
    case Cut::Answer:
        cutter.dropAnswerTo(statement);
        break;
    case Cut::After:
        cutter.cutAfter(statement, passing);
        break;
    case Cut::CommitAnswer:
        cutter.onlyAfter(statement);
        cutter.dropAnswerTo("COMMIT");
        break;
    }
}

// Another adviser's connection, to the private server itself (`server`: its socket), past the
// relay: it reads what is stored also while the relay refuses the program's sessions.
inline QSqlDatabase otherAdviserPastRelay(const VxTestDb &db, const QByteArray &server)
{
    VxScopedEnv direct;
    direct.set("VX_TEST_MYSQL_SOCKET", server);
    return db.openSecondConnection(QStringLiteral("other"));
}

// Another adviser's login removes the row that marks the program's run `run`, as it does once
// the run has not been seen for longer than the keep time: whether a write of the run whose
// answer was lost is stored can never be read any more. Past the relay, on the private server
// itself (`server`: its socket), which the relay may be refusing to the program.
inline bool removeRunMark(const VxTestDb &db, const QByteArray &server, const QString &run)
{
    VxScopedEnv direct;
    direct.set("VX_TEST_MYSQL_SOCKET", server);
    VxTestConnection otherLogin(db);
    if (!otherLogin.exec({QStringLiteral("UPDATE BsRunMark SET BsRunMarkTime = NOW() - INTERVAL "
                                         "%1 DAY WHERE BsRunMarkRun = '%2'")
                              .arg(CDbRunMark::KeptDays + 1)
                              .arg(run)}))
        return false;
    CDbRunMark::Begin(otherLogin.connection(), otherLogin.driver());
    return otherLogin
               .value(QStringLiteral("SELECT COUNT(*) FROM BsRunMark WHERE BsRunMarkRun = ?"),
                      {run})
               .toInt() == 0;
}

// The window and the fixture of a test; closeWindow() is the test's cleanup().
class Fixture
{
protected:
    // The main window with the form of the menu item opened, after the fixture rows.
    TFrmBase *open(const QString &dbKind, const char *menuItem, const QStringList &rows = {})
    {
        m_app = std::make_unique<PersonFormFixture>(dbKind);
        if (!rows.isEmpty() && !m_app->exec(rows))
            return nullptr;
        m_main = VxMainWindow::createActive();
        return m_main ? VxMainWindow::openFromMenu(m_main, menuItem) : nullptr;
    }
    // The fixture on MariaDB, with the change log on or off. The guard closes the window and the
    // fixture before the test's relay goes.
    [[nodiscard]] auto onMariaDb(bool logged)
    {
        m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::MariaDB);
        if (logged) {
            m_app->writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n");
            ResetChangeLogSettings();
        }
        return qScopeGuard([this] {
            delete m_main.data();
            m_app.reset();
            ResetChangeLogSettings();
        });
    }
    QVariant value(const QString &sql, const QVariantList &values = {}) const
    {
        return m_app->value(sql, values);
    }
    void closeWindow()
    {
        // A message a failed check left queued must not block the next test.
        {
            VxMessageBoxAnswer close(QList<QMessageBox::StandardButton>{});
            QTest::qWait(20);
        }
        delete m_main.data();
        m_app.reset();
    }

    std::unique_ptr<PersonFormFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

} // namespace FormEditing

Q_DECLARE_METATYPE(FormEditing::Cut)
