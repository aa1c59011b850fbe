// Names in the order a German reader expects, wherever the server orders them: the person
// overview and the person search list them as the program's own sorts do, on every database,
// and the embedded database's file stays readable by programs that know nothing of that order.
#include "CDbGrid.h"
#include "PersonFormFixture.h"
#include "VxApplicationTestMain.h"
#include "VxMainWindow.h"
#include "VxModalDriver.h"
#include "persons/forms/TFrmVxPersonSuchen.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace NamesOrderTest {

// Names beginning with an umlaut, with a lower-case letter and with the letters beside them; two
// persons of one name whose first names differ by an umlaut.
const QList<QPair<QString, QString>> &persons()
{
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("Zander"), QStringLiteral("Paul")},
        {QStringLiteral("Übel"), QStringLiteral("Karl")},
        {QStringLiteral("Özdemir"), QStringLiteral("Aylin")},
        {QStringLiteral("Oster"), QStringLiteral("Jan")},
        {QStringLiteral("de Vries"), QStringLiteral("Anke")},
        {QStringLiteral("Brandt"), QStringLiteral("Eva")},
        {QStringLiteral("Böhm"), QStringLiteral("Ute")},
        {QStringLiteral("Böhm"), QStringLiteral("Änne")},
        {QStringLiteral("Ärger"), QStringLiteral("Tom")},
        {QStringLiteral("Ahrens"), QStringLiteral("Lea")},
    };
    return list;
}

// "Name, Vorname" of each, in the order a German reader sorts them.
const QStringList GermanOrder{
    QStringLiteral("Ahrens, Lea"), QStringLiteral("Ärger, Tom"),
    QStringLiteral("Böhm, Änne"),  QStringLiteral("Böhm, Ute"),
    QStringLiteral("Brandt, Eva"), QStringLiteral("de Vries, Anke"),
    QStringLiteral("Oster, Jan"),  QStringLiteral("Özdemir, Aylin"),
    QStringLiteral("Übel, Karl"),  QStringLiteral("Zander, Paul"),
};

bool addPersons(PersonFormFixture &app)
{
    int id = 0;
    for (const auto &[name, firstName] : persons())
        if (!app.addPerson(++id, name, firstName))
            return false;
    return true;
}

// "Name, Vorname" of every row of a person grid, top to bottom.
QStringList gridNames(CDbGrid *grid)
{
    int name = -1;
    int firstName = -1;
    for (int column = 0; column < grid->ColumnCount(); ++column) {
        if (grid->ColumnFieldName(column) == u"VxPersonName")
            name = column;
        else if (grid->ColumnFieldName(column) == u"VxPersonVorname")
            firstName = column;
    }
    QStringList names;
    if (name < 0)
        return names;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        QString text = grid->model()->index(row, name).data().toString();
        if (firstName >= 0)
            text += QStringLiteral(", ") + grid->model()->index(row, firstName).data().toString();
        names << text;
    }
    return names;
}

// The persons as the program's own sort orders them: a person table sorted by name and first
// name, whose rows the table puts into its own order as they arrive.
QStringList programOrder()
{
    auto table = CDbTable::CreateForTable(PersonsSchema::PersonTable);
    table->SelectAllColumns(false);
    table->SortBy(QVariantList{QStringLiteral("VxPersonName"), QStringLiteral("VxPersonVorname")});
    QStringList names;
    for (table->First(); !table->Eof(); table->Next())
        names << table->FieldByName(QStringLiteral("VxPersonName")).AsString() +
                     QStringLiteral(", ") +
                     table->FieldByName(QStringLiteral("VxPersonVorname")).AsString();
    return names;
}

// Ctrl+F, the text into the name field, Ctrl+E: the search by example with the keyboard.
void searchByName(QWidget *window, const QString &text)
{
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    auto *edit = window->findChild<QLineEdit *>(QStringLiteral("txtName"));
    QVERIFY(edit);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
}

} // namespace NamesOrderTest

using namespace NamesOrderTest;

class TestPersonNamesOrder : public QObject
{
    Q_OBJECT

private slots:
    void init() { TFrmBase::SetMainForm(nullptr); }
    void overviewListsNamesInGermanOrder_data() { VxTestDatabases::addRows(); }
    void overviewListsNamesInGermanOrder();
    void searchFindsTheSameRowsInGermanOrder_data();
    void searchFindsTheSameRowsInGermanOrder();
    void embeddedFileReadableWithoutTheOrder();
};

// The person form opened from the menu lists every person: the overview's rows stand as the
// program's own sort puts them (umlauts beside their base letters, "de Vries" among the D),
// not in the order of the texts' bytes.
void TestPersonNamesOrder::overviewListsNamesInGermanOrder()
{
    QFETCH(QString, dbKind);
    PersonFormFixture app(dbKind);
    QVERIFY(addPersons(app));
    QPointer<TFrmVxMain> main = VxMainWindow::createActive();
    const auto closeMain = qScopeGuard([&main] { delete main.data(); });
    QVERIFY(main);
    auto *form = qobject_cast<TFrmVxPerson *>(VxMainWindow::openFromMenu(main, "mnuPerson"));
    QVERIFY(form);
    QTRY_COMPARE(form->PersonTable()->RecordCount(), int(persons().size()));
    CDbGrid *grid = form->OverviewGrid();
    QVERIFY(grid);
    QTRY_COMPARE(grid->model()->rowCount(), int(persons().size()));
    QCOMPARE(gridNames(grid), GermanOrder);
    QCOMPARE(gridNames(grid), programOrder());
    // The form shows the first person of that order.
    QCOMPARE(form->PersonTable()->FieldByName(QStringLiteral("VxPersonName")).AsString(),
             QStringLiteral("Ahrens"));
}

void TestPersonNamesOrder::searchFindsTheSameRowsInGermanOrder_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    for (const QString &db : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: B*", qPrintable(db))
            << db << QStringLiteral("B*") << QStringList{"Böhm, Änne", "Böhm, Ute", "Brandt, Eva"};
        // What the search compares stays the server's: SQLite's sessions tell "Ö" from "O",
        // MariaDB's collation takes them for one letter.
        const bool sqlite = db == VxTestDatabases::SQLite;
        QTest::addRow("%s: Ö*", qPrintable(db))
            << db << QStringLiteral("Ö*")
            << (sqlite ? QStringList{"Özdemir, Aylin"}
                       : QStringList{"Oster, Jan", "Özdemir, Aylin"});
        QTest::addRow("%s: o*", qPrintable(db))
            << db << QStringLiteral("o*")
            << (sqlite ? QStringList{"Oster, Jan"} : QStringList{"Oster, Jan", "Özdemir, Aylin"});
        QTest::addRow("%s: *er", qPrintable(db))
            << db << QStringLiteral("*er")
            << QStringList{"Ärger, Tom", "Oster, Jan", "Zander, Paul"};
        QTest::addRow("%s: de Vries", qPrintable(db))
            << db << QStringLiteral("de Vries") << QStringList{"de Vries, Anke"};
    }
}

// "Person suchen" finds the rows it found before, by its own comparison of the typed text, and
// lists them in the overview's order.
void TestPersonNamesOrder::searchFindsTheSameRowsInGermanOrder()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    PersonFormFixture app(dbKind);
    QVERIFY(addPersons(app));
    QWidget main;
    main.show();
    TFrmBase::SetMainForm(&main);
    const auto noMain = qScopeGuard([] { TFrmBase::SetMainForm(nullptr); });

    QStringList listed;
    VxModalDriver driver;
    driver.add("TFrmVxPersonSuchen", [&](QWidget *window) {
        auto *dialog = static_cast<TFrmVxPersonSuchen *>(window);
        searchByName(window, typed);
        QTRY_COMPARE(dialog->PersonTable()->RecordCount(), int(found.size()));
        listed = gridNames(dialog->grdUebersicht);
        dialog->cmdAbbruch->click();
    });
    std::unique_ptr<TFrmVxPersonSuchen> picker(new TFrmVxPersonSuchen(nullptr));
    picker->PrepareAsPicker();
    picker->ExecutePicker();
    QVERIFY(driver.done());
    QCOMPARE(listed, found);
}

// The program's sessions order names through a comparison they register themselves; the file
// declares none of it: another program (the sqlite3 tool) opens it, reads every table and view
// and orders names without it, after the program listed its persons.
void TestPersonNamesOrder::embeddedFileReadableWithoutTheOrder()
{
    PersonFormFixture app(VxTestDatabases::SQLite);
    QVERIFY(addPersons(app));
    {
        TFrmVxPerson form;
        form.OpenPerson(1);
        QCOMPARE(form.PersonTable()->RecordCount(), 1);
        QCOMPARE(programOrder(), GermanOrder);
    }
    QSqlDatabase plain = app.testDb().openSecondConnection(QStringLiteral("plain"));
    QVERIFY(plain.isOpen());
    QSqlQuery q(plain);
    QVERIFY2(q.exec(QStringLiteral("SELECT type, name FROM sqlite_master WHERE sql LIKE "
                                   "'%VxDeutsch%'")),
             qPrintable(q.lastError().text()));
    QStringList declared;
    while (q.next())
        declared << q.value(0).toString() + u' ' + q.value(1).toString();
    QVERIFY2(declared.isEmpty(), qPrintable(declared.join(u',')));
    QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
    QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', "
                                  "'view') AND name NOT LIKE 'sqlite_%'")));
    QStringList relations;
    while (q.next())
        relations << q.value(0).toString();
    QVERIFY(relations.contains(QStringLiteral("VxPerson")));
    for (const QString &relation : relations) {
        QSqlQuery read(plain);
        QVERIFY2(read.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(relation)),
                 qPrintable(relation + u' ' + read.lastError().text()));
    }
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM VxPerson ORDER BY VxPersonName")) &&
            q.next());
    QCOMPARE(q.value(0).toInt(), int(persons().size()));
    // The order is the program's only: a statement naming it is no statement here.
    QVERIFY(!q.exec(QStringLiteral("SELECT VxPersonName FROM VxPerson ORDER BY VxPersonName "
                                   "COLLATE VxDeutsch")));
    q.finish();
    plain.close();
}

VX_APPLICATION_TEST_MAIN(TestPersonNamesOrder)
#include "tst_personnamesorder.moc"
