/*
 * Drives the user-menu form over a test database holding one seeded row for all computers (no
 * host, last column 1). A new row gets a fresh id and this computer's host name. The all-computers
 * check box swaps between that flag and the host, the path button fills the path through an
 * injected chooser, and the posted values are read back by SQL. Outside editing the controls leave
 * the row alone, and posting an all-computers row without write right throws VxError.
 */
#include "CDbEdit.h"
#include "TFrmVxBenutzerMenue.h"
#include "VxApplicationTestMain.h"
#include "VxTestAppDatabase.h"
#include "app/CAuthRights.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"
#include "table/CDbTable.h"
#include "users/UserMenuSchema.h"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>

using namespace UserMenuSchema;

namespace {

// Grants the one right value given at construction to every component name it is asked about.
class WriteRights : public CRightsProvider
{
public:
    explicit WriteRights(int value) : m_value(value) {}
    CAuthRight GetAuthRight(const QString &) const override { return {true, m_value}; }

private:
    int m_value;
};

} // namespace

class TestFrmVxBenutzerMenue : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void newEntryBelongsToThisComputer_data() { VxTestDatabases::addRows(); }
    void newEntryBelongsToThisComputer();
    void controlsChangeNothingOutsideEditing();
    void allComputersNeedWriteRight();

private:
    TFrmVxBenutzerMenue *createForm(const QString &dbKind, int rights);
    std::unique_ptr<VxTestAppDatabase> m_app;
    QPointer<TFrmVxBenutzerMenue> m_form;
};

TFrmVxBenutzerMenue *TestFrmVxBenutzerMenue::createForm(const QString &dbKind, int rights)
{
    m_app = std::make_unique<VxTestAppDatabase>(
        dbKind, QList<CDbSchema>{CoreDbSchema(), UserMenuDbSchema()});
    // QVERIFY returns from the function it is written in, which must return void. The lambda gives
    // it one, so a failed insert is reported while createForm still goes on to return the form.
    [&] {
        QVERIFY(m_app->exec({"INSERT INTO VxBenutzerMenue VALUES (1, 'Rechner', '/usr/bin/bc', "
                             "NULL, NULL, 1)"}));
    }();
    SetRightsProvider(std::make_unique<WriteRights>(rights));
    m_form = new TFrmVxBenutzerMenue;
    m_form->SetRightsApplied(true);
    m_form->show();
    return m_form;
}

void TestFrmVxBenutzerMenue::cleanup()
{
    // QPointer is null if the form is already gone, and deleting null does nothing. The form is
    // deleted while the rights provider and the database it was built on still exist.
    delete m_form.data();
    SetRightsProvider(nullptr);
    m_app.reset();
}

void TestFrmVxBenutzerMenue::newEntryBelongsToThisComputer()
{
    QFETCH(QString, dbKind);
    // Runs once per database kind added by the data function.
    TFrmVxBenutzerMenue *form = createForm(dbKind, AuthRight::All);
    CDbTable *table = form->Table();
    // The seeded row is for all computers, so the box starts checked.
    QVERIFY(form->chkIstAllg->isChecked());
    QVERIFY(!form->CanPrint());

    table->Append();
    // The seeded row has id 1, so the appended row's id must lie above it.
    QVERIFY(table->FieldByName(MenuId).AsInteger() > 1);
    QCOMPARE(table->FieldByName(MenuHost).AsString(), GetLocalHostName());
    QVERIFY(!form->chkIstAllg->isChecked());
    QTest::keyClicks(form->edtBez, QStringLiteral("Taschenrechner"));
    // The injected chooser replaces the file dialog, and the path it returns becomes the field's
    // value.
    form->SetFileChooser([](QWidget *) { return QStringLiteral("/usr/bin/gnome-calculator"); });
    form->btnPfad->click();
    QCOMPARE(table->FieldByName(MenuPfad).AsString(), QStringLiteral("/usr/bin/gnome-calculator"));

    // Checking the box sets the flag to 1 and empties the host. Unchecking sets 0 again and
    // restores this computer's name.
    form->chkIstAllg->click();
    QCOMPARE(table->FieldByName(MenuIstAllg).AsInteger(), 1);
    QVERIFY(table->FieldByName(MenuHost).IsNull());
    form->chkIstAllg->click();
    QCOMPARE(table->FieldByName(MenuIstAllg).AsInteger(), 0);
    QCOMPARE(table->FieldByName(MenuHost).AsString(), GetLocalHostName());
    table->Post();

    // Reads the posted row back by its id, so the check covers what reached the database and not
    // just the field buffer.
    const int id = int(table->FieldByName(MenuId).AsInteger());
    QCOMPARE(m_app
                 ->value("SELECT VxBenutzerMenueHost FROM VxBenutzerMenue "
                         "WHERE VxBenutzerMenueId = ?",
                         {id})
                 .toString(),
             GetLocalHostName());
    QCOMPARE(m_app
                 ->value("SELECT VxBenutzerMenueBez FROM VxBenutzerMenue "
                         "WHERE VxBenutzerMenueId = ?",
                         {id})
                 .toString(),
             QStringLiteral("Taschenrechner"));
}

void TestFrmVxBenutzerMenue::controlsChangeNothingOutsideEditing()
{
    TFrmVxBenutzerMenue *form = createForm(VxTestDatabases::SQLite, AuthRight::All);
    CDbTable *table = form->Table();
    bool asked = false;
    form->SetFileChooser([&asked](QWidget *) {
        asked = true;
        return QStringLiteral("/tmp/x");
    });
    // In browse state the path button asks no chooser at all.
    form->btnPfad->click();
    QVERIFY(!asked);
    // The box was checked, and the click is undone. The table stays in browse with the stored flag
    // and path.
    form->chkIstAllg->click();
    QVERIFY(form->chkIstAllg->isChecked());
    QCOMPARE(table->State(), CDataSetState::Browse);
    QCOMPARE(table->FieldByName(MenuIstAllg).AsInteger(), 1);
    QCOMPARE(table->FieldByName(MenuPfad).AsString(), QStringLiteral("/usr/bin/bc"));
}

// An entry for every computer runs on every colleague's machine: only users with write right
// on the form may make one, whatever way the row is posted.
void TestFrmVxBenutzerMenue::allComputersNeedWriteRight()
{
    TFrmVxBenutzerMenue *form = createForm(VxTestDatabases::SQLite, AuthRight::Read);
    QVERIFY(!form->chkIstAllg->isEnabled());
    CDbTable *table = form->Table();
    // The provider still answers read right at post time, while the table is opened for every
    // action. That takes the form's read-only setup out of the way, so only the check made on Post
    // can refuse the all-computers row.
    SetRightsProvider(std::make_unique<WriteRights>(AuthRight::Read));
    table->SetAllowedActions(DbTableAction::All);
    table->Edit();
    table->FieldByName(MenuBez).SetValue(QStringLiteral("Geändert"));
    try {
        table->Post();
        QFAIL("posted an entry for all computers without write right");
    } catch (const VxError &error) {
        // The refusal must carry the form's own message, not some other database error.
        QCOMPARE(error.message(), TFrmVxBenutzerMenue::AllComputersNeedsWriteRight);
    }
    // Cancel leaves the edit after the failed post. The stored caption must still be the seeded
    // one.
    table->Cancel();
    QCOMPARE(m_app->value("SELECT VxBenutzerMenueBez FROM VxBenutzerMenue").toString(),
             QStringLiteral("Rechner"));
}

VX_APPLICATION_TEST_MAIN(TestFrmVxBenutzerMenue)

#include "tst_tfrmvxbenutzermenue.moc"
