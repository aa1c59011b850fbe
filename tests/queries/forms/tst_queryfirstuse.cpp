// A new installation used as a new user uses it, on both databases: the main window's
// "Abfragen", a new query in the root group, "Definieren" with the shipped data base
// "Personen", two attributes entered in the grids by keys and pickers, saved by the data tool
// bar, run by "Ausführen": the result shows the persons, and nothing on the way asks for SQL.

#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "QueryDefinitionSteps.h"
#include "VxFormFixture.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "VxModules.h"
#include "VxTestAppDatabase.h"
#include "queries/QueriesSchema.h"
#include "queries/VxAbfrage.h"
#include "queries/forms/TFrmVxAbfrageDef.h"
#include "queries/forms/TFrmVxAbfrageErgebnis.h"
#include "queries/forms/TFrmVxAbfragen.h"
#include "table/CDbTable.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

class TestQueryFirstUse : public QObject
{
    Q_OBJECT

private slots:
    void init() { QApplication::setActiveWindow(nullptr); }
    void cleanup()
    {
        delete m_main.data();
        m_app.reset();
    }
    void firstQueryDefinedAndRun_data() { VxTestDatabases::addRows(); }
    void firstQueryDefinedAndRun();

private:
    std::unique_ptr<VxTestAppDatabase> m_app;
    QPointer<TFrmVxMain> m_main;
};

void TestQueryFirstUse::firstQueryDefinedAndRun()
{
    QFETCH(QString, dbKind);
    ClearDbSchemas();
    RegisterVxModules();
    m_app = std::make_unique<VxTestAppDatabase>(dbKind, RegisteredDbSchemas());
    RegisterVxModules();
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) "
         "VALUES (1, 'Öztürk', 'Ayşe', '1970-05-01'), (2, 'Schäfer', 'Jan', '1985-11-30')",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrOrt, VxPersAdrStd) "
         "VALUES (1, 1, 'Köln', 1), (2, 2, 'Bonn', 1), (3, 2, 'Urlaubsort', 0)"}));

    m_main = VxMainWindow::create();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    auto *tree = qobject_cast<TFrmVxAbfragen *>(VxMainWindow::openFromMenu(m_main, "mnuAbfragen"));
    QVERIFY(tree);

    // A new query in the root group, named in place.
    tree->tvSelection->setCurrentItem(tree->tvSelection->topLevelItem(0));
    tree->UpdateMenu();
    QAction *add = tree->MenuActions()[VxAbfragenRules::AddQuery];
    QVERIFY(add->isEnabled());
    add->trigger();
    QTRY_VERIFY(QApplication::focusWidget() &&
                qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QLineEdit *name = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    name->selectAll();
    typeText(name, QStringLiteral("Jahrgänge"));
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(m_app->value("SELECT VxAbfrageName FROM VxAbfrage").toString(),
                 QStringLiteral("Jahrgänge"));

    // "Definieren": the data bases the installation ships are offered.
    QTest::mouseClick(tree->cmdAbfrageDef, Qt::LeftButton);
    auto *form = qobject_cast<TFrmVxAbfrageDef *>(tree->DefinitionForm());
    QVERIFY(form);
    QStringList bases;
    for (int i = 0; i < form->cboDatenbasis->count(); ++i)
        bases << form->cboDatenbasis->itemText(i);
    QVERIFY2(bases.contains(QStringLiteral("Personen")) &&
                 bases.contains(QStringLiteral("Kontakthistorie")),
             qPrintable(bases.join(u'|')));
    pickInCombo(form->cboDatenbasis, QStringLiteral("Personen"));
    QCOMPARE(form->Query()->GetViewId(), QueriesSchema::PersonenViewId);

    // Two attributes, each with its column, entered as the user does.
    CDbGrid *attributes = form->grdAttribute;
    attributes->setFocus();
    QTest::keyClick(attributes, Qt::Key_N, Qt::ControlModifier);
    typeInto(attributes, 0, TFrmVxAbfrageDef::ColAttrName, QStringLiteral("Name"));
    addColumnItem(form, QStringLiteral("Name"));
    // Ctrl+S saves the definition as it stands, as the tool bar's save does, and the form
    // closes; "Definieren" opens it again for the second attribute.
    VxClickGridCell(attributes, 0, TFrmVxAbfrageDef::ColAttrName);
    QTest::keyClick(attributes, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!tree->DefinitionForm());
    QTest::mouseClick(tree->cmdAbfrageDef, Qt::LeftButton);
    form = qobject_cast<TFrmVxAbfrageDef *>(tree->DefinitionForm());
    QVERIFY(form);
    attributes = form->grdAttribute;
    VxClickGridCell(attributes, 0, TFrmVxAbfrageDef::ColAttrName);
    QTest::keyClick(attributes, Qt::Key_N, Qt::ControlModifier);
    typeInto(attributes, 1, TFrmVxAbfrageDef::ColAttrName, QStringLiteral("Jahrgang"));
    addColumnItem(form, QStringLiteral("Jahrgang"));

    // Saved by the data tool bar.
    VxMessageBoxAnswer errors(QMessageBox::Ok);
    QVERIFY(m_main->tbtnPost->isEnabled());
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
    QTRY_VERIFY(!tree->DefinitionForm());
    QVERIFY2(!errors.shown(), qPrintable(errors.texts().join(u'|')));

    // "Ausführen": the persons with their year of birth.
    QTest::mouseClick(tree->cmdAbfrageAusf, Qt::LeftButton);
    QVERIFY2(!errors.shown(), qPrintable(errors.texts().join(u'|')));
    auto *result = qobject_cast<TFrmVxAbfrageErgebnis *>(tree->ResultForm());
    QVERIFY(result);
    QStringList rows;
    CDbTable *table = result->Result();
    for (table->First(); !table->Eof(); table->Next())
        rows << table->FieldByName(QStringLiteral("Name")).AsString() + u' ' +
                    table->FieldByName(QStringLiteral("Jahrgang")).AsString();
    rows.sort();
    QCOMPARE(rows, (QStringList{QStringLiteral("Schäfer 1985"), QStringLiteral("Öztürk 1970")}));
}

QTEST_MAIN(TestQueryFirstUse)
#include "tst_queryfirstuse.moc"
