// Routing a data set's events through a form: the data set's own handlers are kept, called
// from the form with the same (in/out) arguments and given back when the form lets go; table
// objects call the forms hooked to them in hooking order.
#include "CFrmSources.h"
#include "TFrmBase.h"
#include "table/CDbTable.h"

#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxTestAppDatabase.h"

#include <QTest>

#include <memory>

namespace {

// Records its own calls of the forwarded events.
class RecordingForm : public TFrmBase
{
public:
    // The log is shared and not owned: the caller's list has to outlive the form, and several
    // forms may write into one list.
    RecordingForm(QStringList *log, const QString &name) : m_log(log), m_name(name) {}
    void AfterScroll(CClientDataSet &ds) override
    {
        // The base call comes first; the expected logs place the data set's own handler ahead of
        // this form's entry.
        TFrmBase::AfterScroll(ds);
        *m_log << m_name + QStringLiteral(":AfterScroll");
    }

private:
    QStringList *m_log;
    QString m_name;
};

// An in-memory data set with an integer field X (required) and rows 1..rows.
CClientDataSet *numbers(QObject *parent, int rows)
{
    auto *ds = new CClientDataSet(parent);
    CFieldDefs defs;
    // The last argument makes X required; inOutArgumentsReachTheDataSet appends a row without X to
    // make the post fail.
    defs.Add(QStringLiteral("X"), CFieldType::Integer, 0, true);
    ds->SetFieldDefs(defs);
    ds->CreateDataSet();
    for (int i = 1; i <= rows; ++i) {
        ds->Append();
        ds->FieldByName(QStringLiteral("X")).SetValue(i);
        ds->Post();
    }
    ds->First();
    return ds;
}

// True when any of the listed event fields of the data set is set; it checks that releasing a form
// leaves none of them behind.
bool hasAnyHandler(CClientDataSet &ds)
{
    const CDataSetEvents &ev = ds.Events();
    return ev.AfterScroll || ev.BeforeScroll || ev.AfterOpen || ev.BeforePost || ev.AfterPost ||
           ev.OnFilterRecord || ev.OnPostError || ev.OnDeleteError || ev.OnEditError ||
           ev.OnNewRecord || ev.OnCalcFields;
}

} // namespace

class TestFrmSources : public QObject
{
    Q_OBJECT

private slots:
    void designerHandlersAreForwardedAndGivenBack();
    void hookingTwiceKeepsOneEntry();
    void releasedDataSetGetsEmptyEventFields();
    void inOutArgumentsReachTheDataSet();
    void tablesCallFormsInHookingOrder();
    void tableOwnEventsAreKeptAndGivenBack();
};

void TestFrmSources::designerHandlersAreForwardedAndGivenBack()
{
    QStringList log;
    QObject owner;
    CClientDataSet *ds = numbers(&owner, 3);
    // The designer's handler is set before any form hooks in; hooking has to keep it and call it.
    ds->Events().AfterScroll = [&log](CClientDataSet &) { log << QStringLiteral("designer"); };
    auto source = std::make_unique<CDataSource>(ds, &owner);
    auto other = std::make_unique<CDataSource>(numbers(&owner, 1), &owner);

    RecordingForm form(&log, QStringLiteral("form"));
    form.SetDataSource(source.get());
    QCOMPARE(form.Sources().Count(), 1);
    ds->Next();
    QCOMPARE(log, (QStringList{"designer", "form:AfterScroll"}));

    log.clear();
    // Moving to another source releases the first: the form drops it from Sources, and the data
    // set gets its own handler back.
    form.SetDataSource(other.get());
    QVERIFY(!form.Sources().FindBySource(source.get()));
    ds->Next();
    QCOMPARE(log, QStringList{"designer"});
}

void TestFrmSources::hookingTwiceKeepsOneEntry()
{
    QStringList log;
    QObject owner;
    CClientDataSet *ds = numbers(&owner, 3);
    ds->Events().AfterScroll = [&log](CClientDataSet &) { log << QStringLiteral("designer"); };
    CDataSource source(ds, &owner);

    RecordingForm form(&log, QStringLiteral("form"));
    form.SetDataSource(&source);
    form.AttachDataSource(&source);
    // A third way of hooking the same source, with true marking the entry to stay when the source
    // changes.
    form.HookDataSource(&source, true);
    QCOMPARE(form.Sources().Count(), 1);
    // Marked to stay once, it stays.
    QVERIFY(!form.Sources().Item(0)->RemoveOnChange());
    ds->Next();
    // One call each despite three hooks: a duplicate entry would log the form, or the designer,
    // twice.
    QCOMPARE(log, (QStringList{"designer", "form:AfterScroll"}));
}

void TestFrmSources::releasedDataSetGetsEmptyEventFields()
{
    QObject owner;
    CClientDataSet *ds = numbers(&owner, 2);
    CDataSource source(ds, &owner);
    {
        TFrmBase form;
        form.AttachDataSource(&source);
        // Attaching alone is enough to place handlers on the data set.
        QVERIFY(hasAnyHandler(*ds));
    }
    QVERIFY(!hasAnyHandler(*ds));
    // Had the handlers stayed, this scroll would call into the destroyed form; instead it simply
    // moves to row 2.
    ds->Next(); // and nothing calls into the freed form
    QCOMPARE(ds->RecNo(), 2);
}

// The filter's accept and the post error's action are the data set's own variables.
void TestFrmSources::inOutArgumentsReachTheDataSet()
{
    QObject owner;
    CClientDataSet *ds = numbers(&owner, 4);
    // The filter accepts even X only, so rows 1 to 4 leave 2 and 4, a count of 2.
    ds->Events().OnFilterRecord = [](CClientDataSet &d, bool &accept) {
        accept = d.FieldByName(QStringLiteral("X")).AsInteger() % 2 == 0;
    };
    ds->Events().OnPostError = [](CClientDataSet &, const VxError &, CDataAction &action) {
        action = CDataAction::Abort;
    };
    CDataSource source(ds, &owner);
    TFrmBase form;
    form.SetDataSource(&source);

    ds->SetFiltered(true);
    QCOMPARE(ds->RecordCount(), 2);
    ds->SetFiltered(false);
    ds->Append(); // X is required and stays empty: the handler turns the error into an abort
    bool aborted = false;
    // VxAbort is caught before VxError, so an abort is told apart from a plain error; a plain
    // error leaves aborted false and fails the check.
    try {
        ds->Post();
    } catch (const VxAbort &) {
        aborted = true;
    } catch (const VxError &) {
    }
    QVERIFY(aborted);
    // Cancel throws away the appended row that could not be posted.
    ds->Cancel();
}

void TestFrmSources::tablesCallFormsInHookingOrder()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite, {VxFormFixture::schema()});
    QVERIFY(VxFormFixture::seed(app.db()));
    QStringList log;
    {
        QObject owner;
        CDbTable *table = VxFormFixture::openTable(QStringLiteral("TstPerson"), &owner);
        // Two sources on one table let each form hook on its own; the table then has two forms to
        // call.
        CDataSource sourceA(table, &owner);
        CDataSource sourceB(table, &owner);
        RecordingForm a(&log, QStringLiteral("A"));
        RecordingForm b(&log, QStringLiteral("B"));
        a.SetDataSource(&sourceA);
        b.SetDataSource(&sourceB);
        table->Next();
        // A hooked first, so A is called first.
        QCOMPARE(log, (QStringList{"A:AfterScroll", "B:AfterScroll"}));

        log.clear();
        // Taking A's data source away unhooks only A; B stays hooked and is still called.
        a.SetDataSource(nullptr);
        table->Next();
        QCOMPARE(log, QStringList{"B:AfterScroll"});
    }
}

void TestFrmSources::tableOwnEventsAreKeptAndGivenBack()
{
    VxTestAppDatabase app(VxTestDatabases::SQLite, {VxFormFixture::schema()});
    QVERIFY(VxFormFixture::seed(app.db()));
    int designerCalls = 0;
    {
        QObject owner;
        CDbTable *table = VxFormFixture::openTable(QStringLiteral("TstPerson"), &owner);
        // The table's own handler is set before the form takes its events over.
        table->OnControlsEnabled = [&designerCalls](CDbTable &) { ++designerCalls; };
        CDataSource source(table, &owner);
        {
            TFrmBase form;
            form.SetDataSource(&source);
            // Reopening raises OnControlsEnabled while the form is hooked, and the designer
            // handler still runs through the form.
            table->Reopen(); // new rows for the bound controls
            QVERIFY(designerCalls >= 1);
        }
        // With the form gone the table holds its handler again, and calling it directly reaches
        // the designer lambda.
        QVERIFY(table->OnControlsEnabled);
        const int before = designerCalls;
        table->OnControlsEnabled(*table);
        QCOMPARE(designerCalls, before + 1);
    }
}

VX_APPLICATION_TEST_MAIN(TestFrmSources)
#include "tst_cfrmsources.moc"
