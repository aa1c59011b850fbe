/*
 * Runs a refused save on two forms, once per database kind, using a second connection as the other
 * adviser. The data rows give each form's table, key column and text column, so the same SQL can
 * read and change the record the form opened on. The order of steps matters. The form is put in
 * Edit first, then the second connection changes the row, then the save must show one message and
 * keep the typed text. "Abbruch" with "Nein" must then bring back the other adviser's value, and a
 * fresh edit must save with no message.
 */
#include "CDbEdit.h"
#include "CDbToolButton.h"
#include "PersonFormFixture.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxSqlTestHelpers.h"
#include "persons/forms/TFrmVxPersNotizen.h"
#include "persons/forms/TFrmVxWhrg.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

// Forms that save their record with its detail rows in one unit: a save the database refuses
// because another adviser changed the record meanwhile keeps the record in its edit with what
// was typed, and "Abbruch" brings back the record as the other adviser stored it.
class TestRefusedFormSaves : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void changedByAnotherAdviser_data();
    void changedByAnotherAdviser();

private:
    std::unique_ptr<PersonFormFixture> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestRefusedFormSaves::cleanup()
{
    // A QPointer gives null once the window is gone, and deleting null does nothing; the window
    // goes before the fixture is reset.
    delete m_main.data();
    m_app.reset();
}

void TestRefusedFormSaves::changedByAnotherAdviser_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("table"); // the record's table, key column and text column
    QTest::addColumn<QString>("keyColumn");
    QTest::addColumn<QString>("column");
    // Two rows per database kind the environment offers; with no kinds there are no rows.
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(db + "/currency")) << db << "TFrmVxWhrg"
                                                    << "VxWhrg"
                                                    << "VxWhrgId"
                                                    << "VxWhrgBez";
        QTest::newRow(qPrintable(db + "/notes")) << db << "TFrmVxPersNotizen"
                                                 << "VxPersNotiz"
                                                 << "VxPersNotizId"
                                                 << "VxPersNotizBetreff";
    }
}

void TestRefusedFormSaves::changedByAnotherAdviser()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, formClass);
    QFETCH(QString, table);
    QFETCH(QString, keyColumn);
    QFETCH(QString, column);
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    QVERIFY(m_app->addPerson(1, QStringLiteral("Meier"), QStringLiteral("Anna")));
    QVERIFY(m_app->exec({"INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId, "
                         "VxPersNotizBetreff, VxPersNotizDatum) VALUES (1, 1, 'Alt', "
                         "'2024-01-10')"}));
    QVERIFY(m_main = VxMainWindow::createActive());
    auto *form = qobject_cast<TFrmBase *>(m_main->CreateChildByClassName(formClass));
    QVERIFY(form);
    form->SetRightsApplied(true);
    form->ShowForm();
    CDbEdit *edit = nullptr;
    CDbTable *record = nullptr;
    // The two forms name their edit and table differently; any other form class leaves both null,
    // and the QVERIFY below fails.
    if (auto *notes = qobject_cast<TFrmVxPersNotizen *>(form)) {
        notes->OpenForPerson(1);
        edit = notes->edtBetreff;
        record = notes->NotesTable();
    } else if (auto *currencies = qobject_cast<TFrmVxWhrg *>(form)) {
        edit = currencies->edtBez;
        record = currencies->CurrencyTable();
    }
    QVERIFY(edit && record && !record->IsEmpty());
    // The key comes from the form's current record, so the second connection's SELECT and UPDATE
    // hit the row the form shows.
    const int id = record->FieldByName(keyColumn).AsInteger();

    QSqlDatabase otherAdviser = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const QString select =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(column, table, keyColumn).arg(id);
    const auto stored = [&] { return VxQueryValue(otherAdviser, select).toString(); };
    // F2 starts editing and Ctrl+A selects the old text so the typing replaces it; the second call
    // starts from the reloaded value.
    const auto typeText = [edit] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F2); // "Ändern"
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "Neu getippt");
    };

    typeText();
    QCOMPARE(record->State(), CDataSetState::Edit);
    QSqlQuery otherQuery(otherAdviser);
    // The row is changed only after the form is in Edit, so the form's save meets a record that
    // differs from what it read.
    QVERIFY(otherQuery.exec(QStringLiteral("UPDATE %1 SET %2 = 'Vom Kollegen' WHERE %3 = %4")
                                .arg(table, column, keyColumn)
                                .arg(id)));

    {
        // The answer object presses Ok on each box shown in this scope and records the count and
        // text; exactly one box must come.
        VxMessageBoxAnswer refused(QMessageBox::Ok);
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(refused.shown());
        QCOMPARE(refused.count(), 1);
        QVERIFY2(refused.text().contains("inzwischen von einem anderen"),
                 qPrintable(refused.text()));
    }
    QCOMPARE(record->State(), CDataSetState::Edit);
    QCOMPARE(edit->text(), QStringLiteral("Neu getippt"));
    QVERIFY(m_main->tbtnPost->isEnabled());
    QVERIFY(m_main->tbtnCancel->isEnabled());
    QCOMPARE(stored(), QStringLiteral("Vom Kollegen"));

    // "Abbruch", "Nein": the record as the other adviser left it.
    {
        // "Nein" to the cancel question discards the typed text; the form then shows the row as
        // the second connection stored it.
        VxMessageBoxAnswer discard(QMessageBox::No);
        QTest::mouseClick(m_main->tbtnCancel, Qt::LeftButton);
        QTRY_VERIFY(discard.shown());
    }
    QCOMPARE(record->State(), CDataSetState::Browse);
    QCOMPARE(record->FieldByName(keyColumn).AsInteger(), id);
    QCOMPARE(record->FieldByName(column).AsString(), QStringLiteral("Vom Kollegen"));

    // Typed again, the save stores it, without a message.
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    typeText();
    // Created before the click so that any box during the save is recorded; none may show.
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QCOMPARE(record->State(), CDataSetState::Browse);
    QCOMPARE(stored(), QStringLiteral("Neu getippt"));
    QVERIFY2(!none.shown(), qPrintable(none.text()));
}

VX_APPLICATION_TEST_MAIN(TestRefusedFormSaves)
#include "tst_refusedformsaves.moc"
