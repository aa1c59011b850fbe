/*
 * Tests the other-income form, which lists a person's income and expense rows with a grouped
 * overview, and the form that maintains the income and expense groups. Each test builds a fresh
 * database through OtherIncomeFormsFixture and writes the seed rows in Rows. openRows or
 * openGroups then create the form and keep it in m_form, and cleanup deletes it after every test.
 * The fixture must exist before the form, and the form goes before the fixture. The helpers intOf,
 * overviewLines and ids read the dataset, the overview grid and a table's column into plain values
 * that the tests compare with QCOMPARE.
 */
#include "../../persons/forms/PersonsFormsFixture.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "ErrorBoundary.h"
#include "TFrmVxMain.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersKredit.h"
#include "assets/VxPersSonstAnlagen.h"
#include "assets/forms/AssetsForms.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/VxPersEASonstige.h"
#include "contracts/forms/ContractsForms.h"
#include "contracts/forms/TFrmVxDefEALfd.h"
#include "contracts/forms/TFrmVxPersEASonstige.h"
#include "evaluations/EStSchema.h"
#include "persons/AssessmentSchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersIdent.h"
#include "persons/VxPersKto.h"
#include "persons/VxPersSonst.h"
#include "persons/VxPerson.h"
#include "table/CDbTable.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace OtherIncomeSchema;

namespace {

// A fresh database with the persons, asset-base and other-income tables, the contract kinds'
// table classes and the forms of the persons, assets and contracts registered.
class OtherIncomeFormsFixture : public PersonsFormsFixture
{
public:
    // The schemas listed are the tables this database gets. employee and the fixed AuthRight::All
    // go to the base fixture, and groupRights and newGroup vary employee to switch between a
    // user's group and a system group.
    explicit OtherIncomeFormsFixture(const QString &kind, bool employee = true)
        : PersonsFormsFixture(kind, employee, AuthRight::All,
                              {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                               AssetsDbSchema(), LoansDbSchema(), OtherAssetsDbSchema(),
                               OtherIncomeDbSchema(), EStAssessmentDbSchema()})
    {
        // These registrations run in the constructor body, so by C++ order only after the
        // PersonsFormsFixture base has finished building the database.
        RegisterPersonTableClasses();
        RegisterPersAdrTableClasses();
        RegisterPersBezTableClasses();
        RegisterPersIdentTableClasses();
        RegisterPersKtoTableClasses();
        RegisterPersSonstTableClasses();
        RegisterFollowUpTableClasses();
        RegisterLoanTableClasses();
        RegisterOtherAssetTableClasses();
        RegisterOtherIncomeTableClasses();
        // The asset and contract forms are registered here; formsFromMenuAndContainer expects both
        // menu items and the container to open them by class name.
        RegisterAssetsForms();
        RegisterContractsForms();
    }
};

// Persons 1 Meier (born 1960) and 2 Schulz (no birthday). Meier: 100 "Gehalt" (group 1,
// gross and net apart, position 1) and 101 "Miete" (group 10, an expense, position 9); Schulz:
// 102 "Nebenjob" (group 9, gross only). Group 20 "Nebenjob" is a user's group that row 102
// uses, group 21 a user's group nobody uses.
const char *const Rows[] = {
    "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag) VALUES "
    "(1, 'Meier', 'Anna', '1960-05-17')",
    "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES (2, 'Schulz', "
    "'Bernd')",
    "INSERT INTO VxEASonstGruppe (VxEASonstGrpId, VxEASonstGrpBez, VxEASonstGrpArt, "
    "VxEASonstGrpEingNetto, VxEASonstGrpBUHV, VxEASonstGrpBenutzer) VALUES (20, 'Nebenjob', 1, "
    "0, 1, 1)",
    "INSERT INTO VxEASonstGruppe (VxEASonstGrpId, VxEASonstGrpBez, VxEASonstGrpArt, "
    "VxEASonstGrpEingNetto, VxEASonstGrpBUHV, VxEASonstGrpBenutzer) VALUES (21, 'Unbenutzt', "
    "2, 0, 0, 1)",
    "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, VxPersEASonstGrpId, "
    "VxPersEASonstBez, VxPersEASonstVon, VxPersEASonstBetrag, VxPersEASonstBetragAnz, "
    "VxPersEASonstVeraenderung, VxPersEASonstEStPosId, VxPersEASonstWhrgId) VALUES (100, 1, 1, "
    "'Gehalt', '2020-01-01', 3000, 12, 2, 1, 1)",
    "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, VxPersEASonstGrpId, "
    "VxPersEASonstBez, VxPersEASonstVon, VxPersEASonstBetrag, VxPersEASonstBetragAnz, "
    "VxPersEASonstVeraenderung, VxPersEASonstEStPosId, VxPersEASonstWhrgId) VALUES (101, 1, 10, "
    "'Miete', '2021-01-01', -1234.5, 12, 1.5, 9, 1)",
    "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, VxPersEASonstGrpId, "
    "VxPersEASonstBez, VxPersEASonstVon, VxPersEASonstBetrag, VxPersEASonstBetragAnz, "
    "VxPersEASonstWhrgId) VALUES (102, 2, 20, 'Nebenjob', '2022-01-01', 450, 12, 1)",
};

// Returns 0 both for a missing column and for a NULL value, so a 0 result cannot tell the two
// apart. kindSwitchDropsForeignChoices relies on this: a cleared group reads as 0, just like group
// 0.
int intOf(const CClientDataSet &dataSet, const QString &column)
{
    const CField *field = dataSet.FindField(column);
    return field && !field->IsNull() ? int(field->AsInteger()) : 0;
}

// The overview as lines: a group's text, then its rows as "  name | amount | rate".
QStringList overviewLines(const CGroupedGrid &grid)
{
    // Builds the overview two levels deep: each child of the root is a group line, and each child
    // of a group is a data row. Anything nested deeper is not listed.
    QStringList lines;
    // The column indexes are looked up once on level 0 and then used for every row. For row 100
    // this gives "  Gehalt | 3.000,00 | 2,00 %".
    const int name = grid.FindColumn(0, Bez);
    const int amount = grid.FindColumn(0, Betrag);
    const int rate = grid.FindColumn(0, Veraenderung);
    for (const auto &group : grid.Root()->children) {
        lines << grid.GroupText(*group);
        for (const auto &row : group->children)
            lines << QStringLiteral("  %1 | %2 | %3")
                         .arg(grid.DisplayText(*row, name), grid.DisplayText(*row, amount),
                              grid.DisplayText(*row, rate));
    }
    return lines;
}

// Collects a column of every record as int, truncating the 64-bit value, in the table's own record
// order. Comparisons such as {14, 11, 10, 12, 21, 13} therefore check the order as well as the
// members.
QList<int> ids(CDbTable &table, const QString &column)
{
    QList<int> list;
    for (int r = 0; r < table.RecordCount(); ++r)
        list << int(Var::toInt64(table.RecordValue(r, table.FieldIndex(column))));
    return list;
}

} // namespace

// The other-income form (overview by kind, the kind filter, net fields by the group, the
// retirement dates, posting) and the form of the income and expense groups (rights by the
// stored group, new groups, the refused delete of a group in use).
class TestOtherIncomeForms : public QObject
{
    Q_OBJECT

private slots:
    // Qt calls this after every test function, including one that failed early. The form is
    // deleted before the fixture, so it goes while the fixture's database still exists.
    void cleanup();

    void formsFromMenuAndContainer_data();
    void formsFromMenuAndContainer();
    // VxTestDatabases::addRows supplies the dbKind rows that the test reads with QFETCH, one for
    // each available database.
    void overviewAndPersonRestriction_data() { VxTestDatabases::addRows(); }
    void overviewAndPersonRestriction();
    void scrollingToAnExpense();
    void kindSwitchDropsForeignChoices_data();
    void kindSwitchDropsForeignChoices();
    void netFieldsFollowTheGroup_data();
    void netFieldsFollowTheGroup();
    void retirementDates_data();
    void retirementDates();
    void postStaysOnItsRow_data() { VxTestDatabases::addRows(); }
    void postStaysOnItsRow();
    void newIncomeCountsForIncomeTax_data() { VxTestDatabases::addRows(); }
    void newIncomeCountsForIncomeTax();
    void currencyPick_data();
    void currencyPick();

    void groupRights_data();
    void groupRights();
    void newGroup_data();
    void newGroup();
    void groupsOfBothCountersTakeTurns_data() { VxTestDatabases::addRows(); }
    void groupsOfBothCountersTakeTurns();
    void usedGroupRefused_data() { VxTestDatabases::addRows(); }
    void usedGroupRefused();

private:
    // personId defaults to Meier (1); a value of 0 or less leaves the rows unrestricted by person.
    TFrmVxPersEASonstige *openRows(const QString &dbKind, int personId = 1);
    TFrmVxDefEALfd *openGroups(const QString &dbKind, bool employee, quint8 rights);

    std::unique_ptr<OtherIncomeFormsFixture> m_app;
    // A single TFrmBase pointer holds either form or the container. As a QPointer it turns null
    // once its object is deleted, and deleting null in cleanup does nothing.
    QPointer<TFrmBase> m_form;
};

void TestOtherIncomeForms::cleanup()
{
    delete m_form.data();
    m_app.reset();
}

TFrmVxPersEASonstige *TestOtherIncomeForms::openRows(const QString &dbKind, int personId)
{
    // Each call replaces any earlier fixture, so every test starts from a new database holding
    // only Rows.
    m_app = std::make_unique<OtherIncomeFormsFixture>(dbKind);
    // The rows are written one by one. qFatal aborts the whole test process instead of failing one
    // test, because no test can run without these rows.
    for (const char *row : Rows)
        if (!m_app->exec({QString::fromUtf8(row)}))
            qFatal("rows not written");
    auto *form = new TFrmVxPersEASonstige;
    m_form = form;
    form->SetRightsApplied(true);
    form->show();
    // Both branches reopen the table; only the positive personId first restricts it to that
    // person's contracts.
    if (personId > 0) {
        form->ShowPersonContracts(personId);
        form->RowTable()->Reopen();
    } else {
        form->RowTable()->Reopen();
    }
    return form;
}

TFrmVxDefEALfd *TestOtherIncomeForms::openGroups(const QString &dbKind, bool employee,
                                                 quint8 rights)
{
    // employee here decides whether the current user counts as an employee; groupRights and
    // newGroup check the effects of that.
    m_app = std::make_unique<OtherIncomeFormsFixture>(dbKind, employee);
    for (const char *row : Rows)
        if (!m_app->exec({QString::fromUtf8(row)}))
            qFatal("rows not written");
    auto *form = new TFrmVxDefEALfd;
    m_form = form;
    form->show();
    // The rights arrive as a quint8 mask of DbTableAction flags. They are set after show() and
    // before SetRightsApplied(true).
    form->SetRightFlags(rights);
    form->SetRightsApplied(true);
    return form;
}

void TestOtherIncomeForms::formsFromMenuAndContainer_data()
{
    // menuItem is the action's object name, formClass the class name the opened form must report,
    // and inContainer whether the form is also checked inside the assets container.
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<bool>("inContainer");
    QTest::newRow("other income") << "mnuPersEASonstige"
                                  << "TFrmVxPersEASonstige" << true;
    QTest::newRow("groups") << "mnuDefEALfd"
                            << "TFrmVxDefEALfd" << false;
}

void TestOtherIncomeForms::formsFromMenuAndContainer()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, formClass);
    QFETCH(bool, inContainer);
    // Runs on SQLite only, with just the person row Rows[0]; opening the forms needs no other
    // data.
    m_app = std::make_unique<OtherIncomeFormsFixture>(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({QString::fromUtf8(Rows[0])}));
    {
        QPointer<TFrmVxMain> main = new TFrmVxMain;
        main->SetCloseConfirmation(false);
        main->FormCreate();
        main->show();
        auto *action = main->findChild<QAction *>(menuItem);
        QVERIFY(action);
        QVERIFY(action->isVisible());
        // Answers any message box with Ok and records its text; the QVERIFY2 below prints that
        // text if a box appeared while the menu item ran.
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        main->actMenuItemsExecute(action);
        QVERIFY2(!answer.shown(), qPrintable(answer.text()));
        TFrmBase *form = main->ActiveChild();
        QVERIFY(form);
        QCOMPARE(form->ClassName(), formClass);
        delete main.data();
    }
    // The group form stops here; only the other-income form is shown in the assets container.
    if (!inContainer)
        return;
    auto *container = new TFrmVxPersFinanzanlagen;
    // The guard deletes the container on every exit, including the early return that a failing
    // QVERIFY or QCOMPARE makes from the test function.
    const auto free = qScopeGuard([container] { delete container; });
    container->SetRightsApplied(true);
    container->show();
    container->PersonTable()->Reopen();
    container->ShowKind(formClass);
    QVERIFY(container->VisibleForm());
    QCOMPARE(container->VisibleForm()->ClassName(), formClass);
    auto *form = qobject_cast<TFrmVxPersEASonstige *>(container->VisibleForm());
    QVERIFY(form);
    QString column;
    // The names come back through the out parameter, so column is overwritten by each call.
    form->GetPersonIdFieldName(column);
    QCOMPARE(column, PersId);
    form->GetContractIdFieldName(column);
    QCOMPARE(column, Id);
    // The test expects the asset type 10 for this form.
    QCOMPARE(form->GetAssetTypeId(), 10);
}

// The rows of the listed persons only, the person sub-statement once however often the rows
// are read; the overview grouped into income before expenses with its number formats.
void TestOtherIncomeForms::overviewAndPersonRestriction()
{
    QFETCH(QString, dbKind);
    TFrmVxPersEASonstige *form = openRows(dbKind);
    VxPersEASonst *rows = form->RowTable();
    // openRows has already reopened the table once. This second read checks that the person
    // restriction appears as one EXISTS sub-statement and is not added again on each read.
    rows->Reopen();
    QCOMPARE(ids(*rows, Id), (QList<int>{100, 101}));
    const QString sql = rows->Stmt()->GetSelectSQL();
    QCOMPARE(sql.count(QStringLiteral("EXISTS")), 1);
    // Income comes before expenses, with German thousand and decimal separators and the rate as a
    // percentage. Row 101's -1234.5 and 1.5 become "-1.234,50" and "1,50 %".
    QCOMPARE(overviewLines(*form->Overview()),
             (QStringList{"Einnahmen", "  Gehalt | 3.000,00 | 2,00 %", "Ausgaben",
                          "  Miete | -1.234,50 | 1,50 %"}));
    // children[1] is the second group, "Ausgaben", which must be expanded in the tree.
    QCOMPARE(form->grdUebersicht->Tree()->isExpanded(
                 form->Overview()->IndexOf(form->Overview()->Root()->children[1].get())),
             true);
    // The other person.
    form->ShowPersonContracts(2);
    rows->Reopen();
    QCOMPARE(ids(*rows, Id), QList<int>{102});
    QCOMPARE(overviewLines(*form->Overview()),
             (QStringList{"Einnahmen", "  Nebenjob | 450,00 | "}));
    QCOMPARE(rows->FieldByName(TFrmVxPersEASonstige::PersonLookup).AsString(),
             QStringLiteral("Schulz, Bernd"));
}

void TestOtherIncomeForms::scrollingToAnExpense()
{
    TFrmVxPersEASonstige *form = openRows(VxTestDatabases::SQLite);
    VxPersEASonst *rows = form->RowTable();
    // After opening, the first row is row 100, an income row, and the income radio button is
    // checked.
    QCOMPARE(rows->GetId(), 100);
    QVERIFY(form->rdbEinnahme->isChecked());
    QCOMPARE(form->GroupList()->RecordCount(), 10); // nine income groups of the system and 20
    // Focusing the expense row in the overview moves the table onto it.
    const CGridNode *expense = form->Overview()->Root()->children[1]->children[0].get();
    // Selecting Miete, the first row of the expense group, must move the table onto row 101 and
    // switch the kind and the group list with it.
    form->grdUebersicht->SelectNode(expense);
    QCOMPARE(rows->GetId(), 101);
    QVERIFY(form->rdbAusgabe->isChecked());
    QCOMPARE(ids(*form->GroupList(), MasterDataSchema::EAGrpId),
             (QList<int>{14, 11, 10, 12, 21, 13})); // by name
    const QList<int> kinds = ids(*form->TaxPositionList(), QStringLiteral("VxEStPosArtId"));
    QVERIFY(!kinds.isEmpty());
    // Every tax position offered for the expense must have the kind 2: the number of 2s equals the
    // list's size.
    QCOMPARE(kinds.count(2), kinds.size());
    // Browsing: the kind cannot be switched, nor the dates taken from the retirement.
    QVERIFY(!form->rdbEinnahme->isEnabled());
    QVERIFY(!form->cmdVonCalcRententeintritt->isEnabled());
    // Back on the income row.
    rows->First();
    QVERIFY(form->rdbEinnahme->isChecked());
    // A non-negative row counts as a data row here and not as a group line; this is how
    // postStaysOnItsRow reads the focused node.
    QCOMPARE(form->grdUebersicht->FocusedNode()->row >= 0, true);
    QCOMPARE(intOf(*rows, Id), 100);
}

void TestOtherIncomeForms::kindSwitchDropsForeignChoices_data()
{
    // newRow appends a fresh row and otherwise edits the stored expense 101. group and position
    // are the choices present before the click, and kept says whether they survive it.
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<bool>("toExpense");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("kept");
    // Example: group 1 and position 1 are Meier's income choices, so after a switch to expense
    // intOf reads 0 for both. Clicking expense with the expense choices 10 and 9 keeps them.
    QTest::newRow("new row: income choices, switched to expense")
        << true << true << 1 << 1 << false;
    QTest::newRow("new row: expense choices, switched to expense")
        << true << true << 10 << 9 << true;
    QTest::newRow("stored expense switched to income") << false << false << 10 << 9 << false;
    QTest::newRow("stored expense, expense clicked again") << false << true << 10 << 9 << true;
}

void TestOtherIncomeForms::kindSwitchDropsForeignChoices()
{
    QFETCH(bool, newRow);
    QFETCH(bool, toExpense);
    QFETCH(int, group);
    QFETCH(int, position);
    QFETCH(bool, kept);
    TFrmVxPersEASonstige *form = openRows(VxTestDatabases::SQLite);
    VxPersEASonst *rows = form->RowTable();
    if (newRow) {
        // A new row takes the listed person 1 and starts as income.
        rows->Append();
        // The list's person, income checked.
        QCOMPARE(intOf(*rows, PersId), 1);
        QVERIFY(form->rdbEinnahme->isChecked());
        rows->FieldByName(GrpId).SetValue(group);
        rows->FieldByName(EStPosId).SetValue(position);
    } else {
        QVERIFY(rows->Locate(Id, 101));
        rows->Edit();
    }
    // The kind can be switched only while inserting or editing; scrollingToAnExpense checks that
    // it is disabled while browsing.
    QVERIFY(form->rdbAusgabe->isEnabled());
    QRadioButton *button = toExpense ? form->rdbAusgabe : form->rdbEinnahme;
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QCOMPARE(intOf(*rows, GrpId), kept ? group : 0);
    QCOMPARE(intOf(*rows, EStPosId), kept ? position : 0);
    // The edit is discarded, so nothing of this test is stored.
    rows->Cancel();
}

void TestOtherIncomeForms::netFieldsFollowTheGroup_data()
{
    QTest::addColumn<int>("rowId");
    // Example: row 100 (group 1) shows the net fields, and changing it to group 9 must hide them.
    QTest::addColumn<int>("group"); // set while editing; 0 keeps the row's
    QTest::addColumn<bool>("queryMode");
    QTest::addColumn<bool>("net");
    QTest::newRow("gross and net apart") << 100 << 0 << false << true;
    QTest::newRow("gross only") << 101 << 0 << false << false;
    QTest::newRow("changed to a gross-only group") << 100 << 9 << false << false;
    QTest::newRow("changed to a net group") << 101 << 2 << false << true;
    QTest::newRow("searching") << 100 << 0 << true << false;
    QTest::newRow("new row without group") << 0 << 0 << false << false;
}

void TestOtherIncomeForms::netFieldsFollowTheGroup()
{
    QFETCH(int, rowId);
    QFETCH(int, group);
    QFETCH(bool, queryMode);
    QFETCH(bool, net);
    TFrmVxPersEASonstige *form = openRows(VxTestDatabases::SQLite);
    VxPersEASonst *rows = form->RowTable();
    if (rowId == 0) {
        rows->Append();
    } else {
        QVERIFY(rows->Locate(Id, rowId));
        if (group != 0) {
            rows->Edit();
            rows->FieldByName(GrpId).SetValue(group);
        }
    }
    if (queryMode) {
        // Query mode is switched on directly, and the form's data-change handler is then called by
        // hand for the form to update its fields.
        rows->SetQueryMode(true);
        form->srcPersEASonstDataChange();
    }
    // isVisibleTo(form) checks visibility relative to the form, regardless of whether the window
    // itself is mapped.
    for (QWidget *control : {static_cast<QWidget *>(form->txtBetragNetto),
                             static_cast<QWidget *>(form->txtBetragNettoJahr),
                             static_cast<QWidget *>(form->txtVeraenderungNetto),
                             static_cast<QWidget *>(form->lblVeraenderungNettoProzent)})
        QCOMPARE(control->isVisibleTo(form), net);
    // With net shown, the three labels get the suffix " (brutto/netto)"; without it they keep
    // their plain text.
    const QString suffix = net ? QStringLiteral(" (brutto/netto)") : QString();
    QCOMPARE(form->lblBetrag->text(), QStringLiteral("Betrag") + suffix);
    QCOMPARE(form->lblBetragJahr->text(), QStringLiteral("Betrag p. a.") + suffix);
    QCOMPARE(form->lblVeraenderung->text(), QStringLiteral("jhrl. Veränderung") + suffix);
    // Query mode is left before Cancel, so the table is back to a plain edit or browse state.
    rows->SetQueryMode(false);
    if (rows->IsEditing())
        rows->Cancel();
}

void TestOtherIncomeForms::retirementDates_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("personId");
    QTest::addColumn<bool>("set");
    QTest::newRow("person with a birthday") << true << 1 << true;
    QTest::newRow("person without a retirement date") << true << 2 << false;
    // Person 99 has no row in the retirement view, so there is no date to take.
    QTest::newRow("person without a row of the view") << true << 99 << false;
    QTest::newRow("browsing") << false << 1 << false;
}

void TestOtherIncomeForms::retirementDates()
{
    QFETCH(bool, editing);
    QFETCH(int, personId);
    QFETCH(bool, set);
    TFrmVxPersEASonstige *form = openRows(VxTestDatabases::SQLite);
    VxPersEASonst *rows = form->RowTable();
    // The expected date is read from the view for Meier. It must be valid, or the "set" rows would
    // compare against an invalid date.
    const QDate retirement =
        m_app->value("SELECT VxPersRenteneintritt FROM VxVwPersRentendaten WHERE VxPersonId = 1")
            .toDate();
    QVERIFY(retirement.isValid());
    QVERIFY(rows->Locate(Id, 100));
    if (editing) {
        rows->Edit();
        // The buttons take the retirement date of the person now in the row, which is why each
        // data row swaps PersId.
        rows->FieldByName(PersId).SetValue(personId);
    }
    // The click handlers are called directly instead of clicking the buttons, which are disabled
    // while browsing.
    form->cmdVonCalcRententeintrittClick();
    form->cmdBisCalcRententeintrittClick();
    // Unset, row 100 keeps its stored start 2020-01-01 and its empty end.
    QCOMPARE(rows->GetFrom(), set ? retirement : QDate(2020, 1, 1));
    QCOMPARE(rows->GetTo(), set ? retirement : QDate());
    if (editing)
        rows->Cancel();
}

// A post reads the rows again and stays on the posted row, also where it moved to another
// place or kind; a row without a group is refused and stays as it was entered.
void TestOtherIncomeForms::postStaysOnItsRow()
{
    QFETCH(QString, dbKind);
    TFrmVxPersEASonstige *form = openRows(dbKind);
    VxPersEASonst *rows = form->RowTable();
    QVERIFY(rows->Locate(Id, 100));
    rows->Edit();
    // Group 14 is one of the expense groups that scrollingToAnExpense lists, so this post moves
    // row 100 from income to expense.
    rows->FieldByName(GrpId).SetValue(14);
    rows->FieldByName(Bez).SetValue(QStringLiteral("Instandhaltung"));
    rows->Post();
    // After the post the rows are read again, and the current row must still be 100.
    QCOMPARE(rows->GetId(), 100);
    QCOMPARE(rows->FieldByName(TFrmVxPersEASonstige::KindName).AsString(),
             QStringLiteral("Ausgaben"));
    QVERIFY(form->rdbAusgabe->isChecked());
    QCOMPARE(form->windowTitle().contains(QStringLiteral("Instandhaltung")), true);
    const CGridNode *focused = form->grdUebersicht->FocusedNode();
    QVERIFY(focused);
    QCOMPARE(int(Var::toInt64(form->Overview()->RowValue(0, focused->row, Id))), 100);
    // Meier now has only expenses; within the group the new name Instandhaltung sorts before
    // Miete.
    QCOMPARE(overviewLines(*form->Overview()),
             (QStringList{"Ausgaben", "  Instandhaltung | 3.000,00 | 2,00 %",
                          "  Miete | -1.234,50 | 1,50 %"}));

    // The new row has a name, a date and an amount, but no group.
    rows->Append();
    rows->FieldByName(Bez).SetValue(QStringLiteral("Zinsen"));
    rows->FieldByName(Von).SetValue(QDate(2024, 3, 1));
    rows->FieldByName(Betrag).SetValue(Var::fromMoney(Money::fromInt(25)));
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    // RunGuarded returns false when the post is refused; the box text must be the form's
    // group-missing message.
    QVERIFY(!RunGuarded(form, [rows] { rows->Post(); }));
    QCOMPARE(answer.text(), TFrmVxPersEASonstige::GroupMissingText);
    // The refused row stays in insert mode with its input, so it can be completed and posted
    // again.
    QCOMPARE(rows->State(), CDataSetState::Insert);
    QCOMPARE(rows->GetName(), QStringLiteral("Zinsen"));
    // Group 5 is an income group: after the post the income radio button is checked again.
    rows->FieldByName(GrpId).SetValue(5);
    rows->Post();
    const int id = rows->GetId();
    // The key is new and must lie above the seeded keys 100 to 102.
    QVERIFY(id > 102);
    QCOMPARE(m_app
                 ->value(QStringLiteral("SELECT VxPersEASonstPersId FROM VxPersEASonst WHERE "
                                        "VxPersEASonstId = %1")
                             .arg(id))
                 .toInt(),
             1);
    QVERIFY(form->rdbEinnahme->isChecked());
    focused = form->grdUebersicht->FocusedNode();
    QVERIFY(focused);
    QCOMPARE(int(Var::toInt64(form->Overview()->RowValue(0, focused->row, Id))), id);
    QCOMPARE(overviewLines(*form->Overview()).first(), QStringLiteral("Einnahmen"));
}

// Income entered in the form with its tax position counts for income tax: the share
// "Steuerl. ansetzbar" started empty, and an empty share counted as 0 %, so a salary gave no tax
// at all without a word.
void TestOtherIncomeForms::newIncomeCountsForIncomeTax()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<OtherIncomeFormsFixture>(dbKind);
    for (const char *row : Rows)
        QVERIFY(m_app->exec({QString::fromUtf8(row)}));
    // The container is built here, not through openRows, because the keyboard input below needs it
    // to be the active window.
    auto *container = new TFrmVxPersFinanzanlagen;
    // The container is kept in m_form, so cleanup deletes it along with the form it shows.
    m_form = container;
    container->SetRightsApplied(true);
    container->show();
    container->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(container));
    container->PersonTable()->Reopen();
    container->ShowKind(QStringLiteral("TFrmVxPersEASonstige"));
    auto *form = qobject_cast<TFrmVxPersEASonstige *>(container->VisibleForm());
    QVERIFY(form);
    VxPersEASonst *rows = form->RowTable();
    // Focuses a control and types the text into it as key presses.
    const auto type = [](QWidget *control, const QString &text) {
        control->setFocus();
        QTest::keyClicks(control, text);
    };
    // Alt+Down opens the list, the text finds the entry, Return takes it.
    const auto choose = [](QComboBox *list, const QString &text) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(list->view()->isVisible());
        QTest::keyClicks(list->view(), text);
        QTest::keyClick(list->view(), Qt::Key_Return);
        QTRY_VERIFY(!list->view()->isVisible());
    };

    form->txtBez->setFocus();
    // Ctrl+N in the name field starts a new row, and the test expects insert mode.
    QTest::keyClick(form->txtBez, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(rows->State(), CDataSetState::Insert);
    // The share starts at 100 %, shown with four decimals.
    QCOMPARE(form->txtSteuerwirkung->text(), QStringLiteral("100,0000"));
    type(form->txtBez, QStringLiteral("Honorar"));
    // Typing "Sonst" in the open list must pick "Sonstige Einnahmen"; the stored group is checked
    // as 9 below.
    choose(form->cboGruppe, QStringLiteral("Sonst"));
    QCOMPARE(form->cboGruppe->currentText(), QStringLiteral("Sonstige Einnahmen"));
    type(form->txtVon, QStringLiteral("01.01.2021"));
    type(form->txtBetrag, QStringLiteral("1000"));
    choose(form->cboEStPos, QStringLiteral("Sonst"));
    QCOMPARE(form->cboEStPos->currentText(), QStringLiteral("Sonstige Einkünfte"));
    // Ctrl+S posts the row; the state must be back to browse.
    QTest::keyClick(form->txtBez, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(rows->State(), CDataSetState::Browse);

    // Reads a column of the new row, found by its name through a bound parameter.
    const auto stored = [this](const char *column) {
        return m_app
            ->value(QStringLiteral("SELECT %1 FROM VxPersEASonst WHERE VxPersEASonstBez = ?")
                        .arg(QLatin1String(column)),
                    {QStringLiteral("Honorar")})
            .toInt();
    };
    QCOMPARE(stored("VxPersEASonstGrpId"), 9);
    QCOMPARE(stored("VxPersEASonstEStPosId"), 7);
    // The stored share is 100, so the position counts in full.
    QCOMPARE(stored("VxPersEASonstSteuerwirkung"), 100);
    // The assessment's value of the position: one payment of 1,000.00 a year.
    VxPersEASonst assessed;
    // A separate table is opened for person 1, so the tax value comes from the stored rows and not
    // from the form's dataset.
    assessed.OpenForPerson(1, false);
    QCOMPARE(assessed.GetTaxValue(7, 2021), Money::fromInt(1000));
}

void TestOtherIncomeForms::currencyPick_data()
{
    QTest::addColumn<bool>("edited");
    // reason is passed to CloseChildForm: 1 takes the chosen currency, 0 closes without it.
    // expected is the currency id the row must have afterwards.
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("expected");
    QTest::newRow("accepted in edit") << true << 1 << 2;
    QTest::newRow("closed in edit") << true << 0 << 1;
    // While browsing, even an accepted pick leaves currency 1.
    QTest::newRow("accepted while browsing") << false << 1 << 1;
}

void TestOtherIncomeForms::currencyPick()
{
    QFETCH(bool, edited);
    QFETCH(int, reason);
    QFETCH(int, expected);
    TFrmVxPersEASonstige *form = openRows(VxTestDatabases::SQLite);
    // The second currency is written only after the form is open; the box's list must still
    // contain it at the end.
    QVERIFY(m_app->exec({"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) "
                         "VALUES (2, 'USD', 1)"}));
    VxPersEASonst *rows = form->RowTable();
    QVERIFY(rows->Locate(Id, 100));
    if (edited)
        rows->Edit();
    // Opens the currency list as a child form, restricted to the row's currency 1.
    form->cmdWhrgSucheClick();
    TFrmBase *currencies = form->CurrencyForm();
    QVERIFY(currencies);
    auto *list = qobject_cast<CDbTable *>(currencies->CurrentSource()->DataSet());
    QVERIFY(list);
    // Opened on the row's currency, and only once.
    QCOMPARE(ids(*list, QStringLiteral("VxWhrgId")), QList<int>{1});
    // A second click must not open a second child form.
    form->cmdWhrgSucheClick();
    QCOMPARE(form->ChildForms().size(), 1);
    // Restricting the child's list to id 2 makes USD its current row before it is closed.
    TFrmVxPersAssetBasis::RestrictAndReopen(list, QStringLiteral("VxWhrgId"), 2);
    form->CloseChildForm(currencies, reason);
    // Closing clears the form's handle on the child form.
    QVERIFY(!form->CurrencyForm());
    QCOMPARE(rows->GetCurrencyId(), expected);
    // The new currency is in the box's list.
    QVERIFY(form->CurrencyList()->Locate(QStringLiteral("VxWhrgId"), expected));
    if (edited)
        rows->Cancel();
}

// The rights of the stored group: a group of the system loses the delete right, its name and
// its kind; the opener's flags hold for the user's groups. A new group keeps the opener's flags
// until it is posted, whoever enters it; then it is the system's for a user who is no employee.
void TestOtherIncomeForms::groupRights_data()
{
    QTest::addColumn<bool>("employee");
    QTest::addColumn<int>("rights");
    // Groups 5 and 20: 5 is one of the system's and 20 is the user's group from Rows. named is the
    // expected state before the post, namedAfterPost after it.
    QTest::addColumn<int>("group"); // 0: a new group
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("namedAfterPost");
    const int all = DbTableAction::All;
    // The same mask without the delete bit.
    const int noDelete = DbTableAction::All & ~DbTableAction::Delete;
    QTest::newRow("system group") << true << all << 5 << false << false;
    QTest::newRow("system group, no employee") << false << all << 5 << false << false;
    QTest::newRow("user group") << true << all << 20 << true << true;
    QTest::newRow("user group, no employee") << false << all << 20 << true << true;
    QTest::newRow("user group without delete right") << true << noDelete << 20 << false << false;
    QTest::newRow("new group of an employee") << true << all << 0 << true << true;
    // A new group entered by a non-employee keeps the opener's rights until the post, then becomes
    // the system's and loses them.
    QTest::newRow("new group of no employee") << false << all << 0 << true << false;
    QTest::newRow("new group without delete right") << true << noDelete << 0 << false << false;
}

void TestOtherIncomeForms::groupRights()
{
    QFETCH(bool, employee);
    QFETCH(int, rights);
    QFETCH(int, group);
    QFETCH(bool, named);
    QFETCH(bool, namedAfterPost);
    TFrmVxDefEALfd *form = openGroups(VxTestDatabases::SQLite, employee, quint8(rights));
    CDbTable *groups = form->GroupTable();
    // Checks the name field, the kind box, the delete right and the flags as one state. Expected
    // false means the flags without Delete, e.g. All & ~Delete for group 5.
    const auto check = [&](bool expected) {
        // QCOMPARE inside the lambda returns from the lambda only, so the test goes on after a
        // failed check, with the failure recorded.
        QCOMPARE(form->txtBez->isEnabled(), expected);
        QCOMPARE(form->cboArt->isEnabled(), expected);
        QCOMPARE(groups->IsAllowed(DbTableAction::Delete), expected);
        QCOMPARE(form->RightFlags(), quint8(expected ? rights : rights & ~DbTableAction::Delete));
        // The flags stay editable.
        QVERIFY(groups->IsAllowed(DbTableAction::Edit));
    };
    if (group != 0) {
        QVERIFY(groups->Locate(MasterDataSchema::EAGrpId, group));
        check(named);
        // Editing keeps the rights of the stored row.
        groups->Edit();
        // Changing a flag column while editing must leave the stored row's rights in place.
        groups->FieldByName(MasterDataSchema::EAGrpBUHV).SetValue(0);
        check(named);
        groups->Post();
        check(namedAfterPost);
        return;
    }
    groups->Append();
    check(named);
    // Name and kind are set, then posted; the name must survive the post.
    groups->FieldByName(MasterDataSchema::EAGrpBez).SetValue(QStringLiteral("Pflegegeld"));
    groups->FieldByName(MasterDataSchema::EAGrpArt).SetValue(1);
    groups->Post();
    QCOMPARE(groups->FieldByName(MasterDataSchema::EAGrpBez).AsString(),
             QStringLiteral("Pflegegeld"));
    check(namedAfterPost);
    // Scrolling away and back applies the stored group's rights again.
    QVERIFY(groups->Locate(MasterDataSchema::EAGrpId, 5));
    check(false);
}

void TestOtherIncomeForms::newGroup_data()
{
    QTest::addColumn<bool>("employee");
    QTest::newRow("employee: user's group, ordinary counter") << true;
    QTest::newRow("no employee: system group, system counter") << false;
}

void TestOtherIncomeForms::newGroup()
{
    QFETCH(bool, employee);
    TFrmVxDefEALfd *form = openGroups(VxTestDatabases::SQLite, employee, DbTableAction::All);
    CDbTable *groups = form->GroupTable();
    groups->Append();
    using namespace MasterDataSchema;
    // The key is taken on Append and must lie above the seeded groups 20 and 21.
    const int id = intOf(*groups, EAGrpId);
    QVERIFY(id > 21);
    QCOMPARE(intOf(*groups, EAGrpBenutzer), employee ? 1 : 0);
    // Both flags start as 0, not NULL, and their check boxes are unchecked.
    QCOMPARE(groups->FieldByName(EAGrpEingNetto).Value(), Variant(0));
    QCOMPARE(groups->FieldByName(EAGrpBUHV).Value(), Variant(0));
    QVERIFY(!form->chkEingNetto->isChecked());
    QVERIFY(!form->chkBUHV->isChecked());
    // The counter row that handed out this key records which counter it came from: 0 for an
    // employee's group, 1 for the system's.
    QCOMPARE(m_app
                 ->value(QStringLiteral("SELECT BsNumberIncSys FROM BsNumberInc WHERE "
                                        "BsNumberIncName = 'VxEASonstGruppe' AND "
                                        "BsNumberIncValue = %1")
                             .arg(id))
                 .toInt(),
             employee ? 0 : 1);
    groups->FieldByName(EAGrpBez).SetValue(QStringLiteral("Kindergeld"));
    groups->FieldByName(EAGrpArt).SetValue(1);
    groups->Post();
    QCOMPARE(m_app
                 ->value(QStringLiteral("SELECT VxEASonstGrpBenutzer FROM VxEASonstGruppe "
                                        "WHERE VxEASonstGrpId = %1")
                             .arg(id))
                 .toInt(),
             employee ? 1 : 0);
    // The joined names of the kind and the flags, read again with the posted row.
    QCOMPARE(groups->FieldByName(TFrmVxDefEALfd::KindName).AsString(), QStringLiteral("Einnahmen"));
    // The flag's joined name must equal the text that BsTrueFalse holds for 0.
    QCOMPARE(groups->FieldByName(TFrmVxDefEALfd::NetName).AsString(),
             m_app->value("SELECT BsTFDesc FROM BsTrueFalse WHERE BsTFId = 0").toString());
}

// Employees' groups take their keys from the table counter, the others' from the system counter:
// taking turns, every new group is stored under a key of its own.
void TestOtherIncomeForms::groupsOfBothCountersTakeTurns()
{
    QFETCH(QString, dbKind);
    TFrmVxDefEALfd *form = openGroups(dbKind, true, DbTableAction::All);
    CDbTable *groups = form->GroupTable();
    using namespace MasterDataSchema;
    // This local list hides the helper ids within this function.
    QList<int> ids;
    for (const bool employee : {true, false, true, false}) {
        // The current user is swapped before each group, so employee and non-employee groups
        // alternate through the same form.
        GetAppManager()->SetCurrentUser(
            std::make_unique<FormsTestUser>(PersonsFormsFixture::UserId, employee));
        groups->Append();
        groups->FieldByName(EAGrpBez).SetValue(QStringLiteral("Gruppe %1").arg(ids.size()));
        groups->FieldByName(EAGrpArt).SetValue(2);
        groups->Post();
        ids << intOf(*groups, EAGrpId);
    }
    // The four keys must follow one another from 22, with no key handed out twice by the two
    // counters.
    QCOMPARE(ids, (QList<int>{22, 23, 24, 25}));
    // Only the two employee rounds may store groups marked as the user's.
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxEASonstGruppe WHERE VxEASonstGrpId > 21 AND "
                         "VxEASonstGrpBenutzer = 1")
                 .toInt(),
             2);
}

// A user's group that a row uses is refused with the message and stays; an unused one goes.
void TestOtherIncomeForms::usedGroupRefused()
{
    QFETCH(QString, dbKind);
    TFrmVxDefEALfd *form = openGroups(dbKind, true, DbTableAction::All);
    CDbTable *groups = form->GroupTable();
    // Group 20 is used by Schulz's row 102, yet the delete right is granted; the refusal must come
    // from the delete itself.
    QVERIFY(groups->Locate(MasterDataSchema::EAGrpId, 20));
    QVERIFY(groups->IsAllowed(DbTableAction::Delete));
    {
        // The answer object lives only in this block, so the later delete of group 21 runs without
        // any box being answered.
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QVERIFY(!RunGuarded(form, [groups] { groups->Delete(); }));
        QCOMPARE(answer.text(), VxEASonstGruppe::InUseText);
    }
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxEASonstGruppe WHERE VxEASonstGrpId = 20").toInt(),
             1);
    // The refused group must still be locatable in the form's table.
    QVERIFY(groups->Locate(MasterDataSchema::EAGrpId, 20));
    QVERIFY(groups->Locate(MasterDataSchema::EAGrpId, 21));
    groups->Delete();
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxEASonstGruppe WHERE VxEASonstGrpId = 21").toInt(),
             0);
}

// The test class is declared with Q_OBJECT in this source file, so the moc output included below
// supplies its meta-object.
VX_APPLICATION_TEST_MAIN(TestOtherIncomeForms)
#include "tst_otherincomeforms.moc"
