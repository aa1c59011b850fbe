// The table object on in-memory tables: event order and guards, form hooking, columns and
// clones, local sorting and sorted search, field text handling and change detection.
#include "VxError.h"
#include "table/CDbTable.h"
#include "table/CDbTableColumns.h"
#include "table/CDbTableFieldValues.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

// Records the hooks of the table and CurrentRecordChanged in one log with the listeners.
class RecordingTable : public CDbTable
{
public:
    // log may be nullptr, and then neither the hooks nor CurrentRecordChanged record anything.
    // CreateDataSetFromColumns has to follow the column calls because it builds the fields from
    // them: Id, Name with size 30, and the calculated Doppelt.
    explicit RecordingTable(QStringList *log) : m_log(log)
    {
        AddColumn(QStringLiteral("Id"), CFieldType::Integer);
        AddColumn(QStringLiteral("Name"), CFieldType::Text, 30);
        AddCalcColumn(QStringLiteral("Doppelt"), CFieldType::Integer);
        CreateDataSetFromColumns();
    }

    // The guard lasts until the method returns, so Append and Post run as an internal update. In
    // that mode form handlers are skipped but calculated fields are still computed (see
    // internalUpdateSkipsHandlersButNotCalcFields).
    void addRow(int id, const QString &name)
    {
        CDbTableInternalUpdate internal(*this);
        Append();
        FieldByName(QStringLiteral("Id")).SetValue(id);
        FieldByName(QStringLiteral("Name")).SetValue(name);
        Post();
    }

    int calcCount = 0;
    // Counts FieldChangedHook calls; fieldChangedOnlyOnRealChange and assignFieldValuesIsSilent
    // read it.
    int changedCount = 0;

protected:
    void AfterCancelHook() override { log(QStringLiteral("AfterCancel")); }
    void AfterDeleteHook() override { log(QStringLiteral("AfterDelete")); }
    void AfterEditHook() override { log(QStringLiteral("AfterEdit")); }
    void AfterInsertHook() override { log(QStringLiteral("AfterInsert")); }
    void AfterPostHook() override { log(QStringLiteral("AfterPost")); }
    void AfterScrollHook() override { log(QStringLiteral("AfterScroll")); }
    void BeforeCancelHook() override { log(QStringLiteral("BeforeCancel")); }
    void BeforeDeleteHook() override { log(QStringLiteral("BeforeDelete")); }
    void BeforeEditHook() override { log(QStringLiteral("BeforeEdit")); }
    void BeforeInsertHook() override { log(QStringLiteral("BeforeInsert")); }
    void BeforePostHook() override { log(QStringLiteral("BeforePost")); }
    void BeforeScrollHook() override { log(QStringLiteral("BeforeScroll")); }
    void OnNewRecordHook() override { log(QStringLiteral("OnNewRecord")); }
    // Fills Doppelt from Id, with a Null Id giving 0. For example, Id 21 gives 42, the value the
    // internal-update test reads after posting.
    void OnCalcFieldsHook() override
    {
        ++calcCount;
        CField &id = FieldByName(QStringLiteral("Id"));
        FieldByName(QStringLiteral("Doppelt")).SetValue(id.IsNull() ? 0 : id.AsInteger() * 2);
    }
    void FieldChangedHook(CField &) override { ++changedCount; }
    // Logs "crc" without the "hook:" prefix, so expand passes it through unchanged. It then calls
    // the base so the table's own handling still runs.
    void CurrentRecordChanged() override
    {
        if (m_log)
            m_log->append(QStringLiteral("crc"));
        CDbTable::CurrentRecordChanged();
    }

private:
    // The "hook:" prefix matches what expand puts before each event name.
    void log(const QString &event)
    {
        if (m_log)
            m_log->append(QStringLiteral("hook:") + event);
    }
    QStringList *m_log;
};

// These are the thirteen names, in the same order, that hookForm assigns and RecordingTable's
// hooks log.
const QStringList ListenedEvents{"AfterCancel", "AfterDelete",  "AfterEdit",    "AfterInsert",
                                 "AfterPost",   "AfterScroll",  "BeforeCancel", "BeforeDelete",
                                 "BeforeEdit",  "BeforeInsert", "BeforePost",   "BeforeScroll",
                                 "OnNewRecord"};

// Hooks a form the way the base form does: take the dispatchers off, assign, put them back.
void hookForm(CDbTable &table, QObject *form, const QString &tag, QStringList *log)
{
    // WParam 1 takes the dispatchers out of Events(), so the assignments below give this form its
    // own handlers instead of overwriting the dispatchers. WParam 2 at the end puts them back.
    // With two forms hooked, A then B, the handlers run in hooking order, as expand assumes.
    CDbFormLinkEvent off(1, form);
    QCoreApplication::sendEvent(&table, &off);
    CDataSetEvents &ev = table.Events();
    // Builds one handler per event name, appending for example "A:AfterPost". log and tag are
    // captured by value. name points to a string literal, so it stays valid as long as the handler
    // exists.
    auto record = [log, tag](const char *name) {
        return [log, tag, name](CClientDataSet &) { log->append(tag + u':' + name); };
    };
    ev.AfterCancel = record("AfterCancel");
    ev.AfterDelete = record("AfterDelete");
    ev.AfterEdit = record("AfterEdit");
    ev.AfterInsert = record("AfterInsert");
    ev.AfterPost = record("AfterPost");
    ev.AfterScroll = record("AfterScroll");
    ev.BeforeCancel = record("BeforeCancel");
    ev.BeforeDelete = record("BeforeDelete");
    ev.BeforeEdit = record("BeforeEdit");
    ev.BeforeInsert = record("BeforeInsert");
    ev.BeforePost = record("BeforePost");
    ev.BeforeScroll = record("BeforeScroll");
    ev.OnNewRecord = record("OnNewRecord");
    CDbFormLinkEvent on(2, form);
    QCoreApplication::sendEvent(&table, &on);
}

// Each event as the table runs it: its hook, then form A, then form B. "crc" stays as it is.
QStringList expand(const QStringList &events)
{
    // For example, {"BeforeScroll", "crc"} becomes hook:BeforeScroll, A:BeforeScroll,
    // B:BeforeScroll, crc.
    QStringList out;
    for (const QString &e : events) {
        if (e == u"crc") {
            out << e;
            continue;
        }
        out << "hook:" + e << "A:" + e << "B:" + e;
    }
    return out;
}

// Nr numbers the rows 1, 2, 3… in the order the keys are given. A sort result can therefore be
// read as the list of Nr values. The cursor ends on the last appended row.
std::unique_ptr<CDbTable> numbersTable(const QList<QVariant> &keys, CFieldType type)
{
    auto t = std::make_unique<CDbTable>();
    // A Bcd key gets precision 18 and scale 2; every other type gets size 40 and scale 0.
    t->AddColumn(QStringLiteral("K"), type, type == CFieldType::Bcd ? 18 : 40,
                 type == CFieldType::Bcd ? 2 : 0);
    t->AddColumn(QStringLiteral("Nr"), CFieldType::Integer);
    t->CreateDataSetFromColumns();
    int nr = 0;
    for (const QVariant &k : keys) {
        t->Append();
        // An invalid QVariant in the test data stands for Null and is stored as Var::null().
        t->FieldByName(QStringLiteral("K")).SetValue(k.isValid() ? k : Var::null());
        t->FieldByName(QStringLiteral("Nr")).SetValue(++nr);
        t->Post();
    }
    return t;
}

// Returns one value per row in the table's current row order, which is how sortLocally reads the
// order after sorting.
QVariantList columnOf(CDbTable &t, const QString &name)
{
    return t.GetFieldValues(name).toList();
}

// An empty subclass, so that classRegistry can check the dynamic type of what the registry
// creates.
class OtherTable : public CDbTable
{
};

// Field rules written the way table classes write them: a refused unit is set back quietly, an
// empty name stored as Null, an amount bounded quietly in its own change hook, and a new unit
// clearing the amount quietly.
class RuleTable : public CDbTable
{
public:
    // The single empty row is appended under an internal update, and First puts the cursor on it
    // so the test can call Edit straight away.
    RuleTable()
    {
        AddColumn(QStringLiteral("Einheit"), CFieldType::Integer);
        AddColumn(QStringLiteral("Betrag"), CFieldType::Integer);
        AddColumn(QStringLiteral("Name"), CFieldType::Text, 20);
        CreateDataSetFromColumns();
        {
            CDbTableInternalUpdate internal(*this);
            Append();
            Post();
        }
        First();
    }

    QStringList changed;

protected:
    // Unit 1 is set back quietly to 2 before the throw, so SetValue(1) fails with VxError while
    // the field then holds 2. A Name that is empty but not Null is turned into Null.
    void FieldValidateHook(CField &field) override
    {
        if (field.FieldName() == u"Einheit" && !field.IsNull() && field.AsInteger() == 1) {
            SetFieldValueQuiet(field, 2);
            throw VxError(QStringLiteral("Die Einheit passt nicht."));
        }
        if (field.FieldName() == u"Name" && !field.IsNull() && field.AsString().isEmpty())
            SetFieldValueQuiet(field, Var::null());
    }
    // Each real change is logged as "Field=text". Betrag above 100 is bounded to 100, and a change
    // of Einheit clears Betrag. Both are quiet sets, so they do not add another entry to changed:
    // the expected list has no "Betrag=" after "Einheit=3".
    void FieldChangedHook(CField &field) override
    {
        changed << field.FieldName() + u'=' + field.AsString();
        if (field.FieldName() == u"Betrag" && field.AsInteger() > 100)
            SetFieldValueQuiet(field, 100);
        if (field.FieldName() == u"Einheit")
            SetFieldValueQuiet(FieldByName(QStringLiteral("Betrag")), Var::null());
    }
};

} // namespace

// Each slot with a _data partner runs once per row that the partner adds.
class TestCDbTable : public QObject
{
    Q_OBJECT
private slots:
    void eventOrder_data();
    void eventOrder();
    void refusedActionsEndSilently_data();
    void refusedActionsEndSilently();
    void navigateBitAllowsOwnMoves();
    void formLinkMessages();
    void internalUpdateSkipsHandlersButNotCalcFields();
    void columnsGiveFields();
    void bcdDisplayFormat_data();
    void bcdDisplayFormat();
    void cloneTable();
    void sortLocally_data();
    void sortLocally();
    void postForgetsSortOrder();
    void findSortedPosition_data();
    void findSortedPosition();
    void fieldText_data();
    void fieldText();
    void fieldChangedOnlyOnRealChange();
    void quietSetsInHooksMeetTheNextChange();
    void recordModifiedAndOldValues();
    void assignFieldValuesIsSilent();
    void relatedTablesDieWithTheirMaster();
    void classRegistry();
};

void TestCDbTable::eventOrder_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");

    // Insert moves to the new row, so BeforeScroll/AfterScroll surround OnNewRecord. Post adds no
    // scroll events, only crc before AfterPost.
    QTest::newRow("insert then post")
        << "insert-post"
        << expand({"BeforeInsert", "BeforeScroll", "OnNewRecord", "crc", "AfterInsert",
                   "AfterScroll", "BeforePost", "crc", "AfterPost"});
    QTest::newRow("edit then post")
        << "edit-post" << expand({"BeforeEdit", "AfterEdit", "BeforePost", "crc", "AfterPost"});
    QTest::newRow("edit then cancel")
        << "edit-cancel"
        << expand({"BeforeEdit", "AfterEdit", "BeforeCancel", "crc", "AfterCancel"});
    // The cancel itself brings no scroll events, only crc before AfterCancel. The test checks that
    // the cursor is back on the second row.
    QTest::newRow("cancelled insert returns to the row it started from")
        << "insert-cancel"
        << expand({"BeforeInsert", "BeforeScroll", "OnNewRecord", "crc", "AfterInsert",
                   "AfterScroll", "BeforeCancel", "crc", "AfterCancel"});
    // Delete reports crc twice, once before AfterDelete and once before AfterScroll, when the
    // cursor lands on the neighbouring row.
    QTest::newRow("delete") << "delete"
                            << expand({"BeforeDelete", "BeforeScroll", "crc", "AfterDelete", "crc",
                                       "AfterScroll"});
    QTest::newRow("scroll") << "next" << expand({"BeforeScroll", "crc", "AfterScroll"});
}

void TestCDbTable::eventOrder()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);

    // The forms are hooked A then B, so B's entries follow A's for every event. The log is cleared
    // afterwards so only the action under test is compared.
    QStringList log;
    RecordingTable table(&log);
    table.addRow(1, "eins");
    table.addRow(2, "zwei");
    table.addRow(3, "drei");
    table.First();
    QObject formA, formB;
    hookForm(table, &formA, "A", &log);
    hookForm(table, &formB, "B", &log);
    log.clear();

    if (action == u"insert-post") {
        table.Insert();
        table.FieldByName("Id").SetValue(4);
        table.Post();
    } else if (action == u"edit-post") {
        table.Edit();
        table.FieldByName("Name").SetValue("EINS");
        table.Post();
    } else if (action == u"edit-cancel") {
        table.Edit();
        table.FieldByName("Name").SetValue("EINS");
        table.Cancel();
    } else if (action == u"insert-cancel") {
        // The move to the second row happens before the log is cleared, so its scroll events are
        // not part of the expected list.
        table.Next();
        log.clear();
        table.Insert();
        table.Cancel();
        QCOMPARE(table.FieldByName("Id").AsInteger(), 2);
    } else if (action == u"delete") {
        table.Delete();
    } else if (action == u"next") {
        table.Next();
    }
    QCOMPARE(log, expected);
}

// Each row names the permission bit cleared from All and an action that needs it. Append needs the
// Insert bit just as Insert does.
void TestCDbTable::refusedActionsEndSilently_data()
{
    QTest::addColumn<int>("cleared");
    QTest::addColumn<QString>("action");

    QTest::newRow("insert without the insert bit") << int(DbTableAction::Insert) << "insert";
    QTest::newRow("append without the insert bit") << int(DbTableAction::Insert) << "append";
    QTest::newRow("edit without the edit bit") << int(DbTableAction::Edit) << "edit";
    QTest::newRow("delete without the delete bit") << int(DbTableAction::Delete) << "delete";
    QTest::newRow("scroll without the navigate bit") << int(DbTableAction::Navigate) << "next";
}

void TestCDbTable::refusedActionsEndSilently()
{
    QFETCH(int, cleared);
    QFETCH(QString, action);

    QStringList log;
    RecordingTable table(&log);
    table.addRow(1, "eins");
    table.addRow(2, "zwei");
    table.First();
    QObject form;
    hookForm(table, &form, "A", &log);
    // For example, clearing Edit leaves every other bit of All set, so only Edit is refused.
    table.SetAllowedActions(quint8(DbTableAction::All & ~cleared));
    log.clear();

    // A refused action ends with VxAbort rather than VxError, so it is caught here as a silent
    // end.
    bool aborted = false;
    try {
        if (action == u"insert")
            table.Insert();
        else if (action == u"append")
            table.Append();
        else if (action == u"edit")
            table.Edit();
        else if (action == u"delete")
            table.Delete();
        else
            table.Next();
    } catch (const VxAbort &) {
        aborted = true;
    }
    QVERIFY(aborted);
    // Nothing ran and nothing changed: no hook, no form handler, same row, same state.
    QCOMPARE(log, QStringList());
    QCOMPARE(table.State(), CDataSetState::Browse);
    QCOMPARE(table.RecordCount(), 2);
    QCOMPARE(table.RecNo(), 1);
}

// Without the Navigate bit, only moves asked for from outside are refused. Insert, Append, Cancel
// and Delete move the cursor themselves and still work, and an internal update may move it too.
void TestCDbTable::navigateBitAllowsOwnMoves()
{
    RecordingTable table(nullptr);
    table.addRow(1, "eins");
    table.addRow(2, "zwei");
    table.addRow(3, "drei");
    table.First();
    table.SetAllowedActions(quint8(DbTableAction::All & ~DbTableAction::Navigate));

    // Inserting, cancelling and deleting move the cursor themselves.
    table.Insert();
    table.FieldByName("Id").SetValue(9);
    table.Post();
    QCOMPARE(table.RecordCount(), 4);
    table.Append();
    table.Cancel();
    table.Delete();
    QCOMPARE(table.RecordCount(), 3);
    {
        CDbTableInternalUpdate internal(table);
        table.Last();
    }
    QCOMPARE(table.RecNo(), 3);
    QVERIFY_THROWS_EXCEPTION(VxAbort, table.First());
    QCOMPARE(table.RecNo(), 3);
}

// The table gets nullptr, so only form handlers write to the log and the expected lists carry no
// "hook:" entries.
void TestCDbTable::formLinkMessages()
{
    QStringList log;
    RecordingTable table(nullptr);
    table.addRow(1, "eins");
    table.addRow(2, "zwei");
    table.addRow(3, "drei");
    table.First();
    QObject formA, formB;
    hookForm(table, &formA, "A", &log);
    hookForm(table, &formB, "B", &log);

    table.Next();
    QCOMPARE(log,
             QStringList({"A:BeforeScroll", "B:BeforeScroll", "A:AfterScroll", "B:AfterScroll"}));

    log.clear();
    // WParam 3 unhooks only the form it names. sendEvent returning true shows the table handled
    // the message.
    CDbFormLinkEvent unhookA(3, &formA);
    QVERIFY(QCoreApplication::sendEvent(&table, &unhookA));
    table.Next();
    QCOMPARE(log, QStringList({"B:BeforeScroll", "B:AfterScroll"}));

    // Any other WParam goes to the default handling and changes nothing.
    log.clear();
    // WParam 4 is not one the table acts on; the check right after confirms the dispatchers are
    // still installed.
    CDbFormLinkEvent other(4, &formB);
    QCoreApplication::sendEvent(&table, &other);
    QVERIFY(table.EventDispatchersInstalled());
    table.Prior();
    QCOMPARE(log, QStringList({"B:BeforeScroll", "B:AfterScroll"}));

    // Without the dispatchers a handler assigned directly replaces the table's own: the
    // navigate check no longer runs for that event.
    CDbFormLinkEvent off(1, nullptr);
    QCoreApplication::sendEvent(&table, &off);
    // Trace: the table was on row 1, Next to 2, Next to 3, Prior to 2. With the dispatchers off,
    // this Next is not checked against the cleared Navigate bit and reaches row 3.
    table.SetAllowedActions(quint8(DbTableAction::All & ~DbTableAction::Navigate));
    table.Next();
    QCOMPARE(table.RecNo(), 3);
}

// The handlers are assigned between WParam 1 and 2, as hookForm does. Inside the guard, AfterPost
// is skipped while OnCalcFields still runs. Id 21 gives Doppelt 42. Once the guard is gone,
// InternalUpdate() is false again.
void TestCDbTable::internalUpdateSkipsHandlersButNotCalcFields()
{
    QStringList log;
    RecordingTable table(nullptr);
    table.addRow(1, "eins");
    table.First();
    QObject form;
    CDbFormLinkEvent off(1, &form);
    QCoreApplication::sendEvent(&table, &off);
    table.Events().AfterPost = [&log](CClientDataSet &) { log << "AfterPost"; };
    table.Events().OnCalcFields = [&log](CClientDataSet &) { log << "OnCalcFields"; };
    CDbFormLinkEvent on(2, &form);
    QCoreApplication::sendEvent(&table, &on);

    {
        CDbTableInternalUpdate internal(table);
        table.Edit();
        table.FieldByName("Id").SetValue(21);
        table.Post();
    }
    QVERIFY(!log.contains("AfterPost"));
    QVERIFY(log.contains("OnCalcFields"));
    QCOMPARE(table.FieldByName("Doppelt").AsInteger(), 42);
    QVERIFY(!table.InternalUpdate());
}

// The five fields are Name, Betrag, Datum, Notiz and the calculated Summe. The invisible Datum
// still counts. The Bcd column with scale 2 gets the same format as BcdDisplayFormat(2).
void TestCDbTable::columnsGiveFields()
{
    CDbTable t;
    QVERIFY(t.TableName().isEmpty());
    t.AddColumn("Name", CFieldType::Text, 50);
    t.AddColumn("Betrag", CFieldType::Bcd, 18, 2);
    t.AddColumn("Datum", CFieldType::Date);
    t.AddColumn("Notiz", CFieldType::Memo);
    t.SetColumnVisible("Datum", false);
    t.AddCalcColumn("Summe", CFieldType::Currency);
    t.CreateDataSetFromColumns();

    QVERIFY(t.Active());
    QVERIFY(t.IsEmpty());
    QCOMPARE(t.FieldCount(), 5);
    QCOMPARE(t.FieldByName("Name").DataType(), CFieldType::Text);
    QCOMPARE(t.FieldByName("Name").Size(), 50);
    QCOMPARE(t.FieldByName("Betrag").DataType(), CFieldType::Bcd);
    QCOMPARE(t.FieldByName("Betrag").Precision(), 18);
    QCOMPARE(t.FieldByName("Betrag").Scale(), 2);
    QCOMPARE(t.FieldByName("Betrag").DisplayFormat(),
             QStringLiteral("##,###,###,###,###,###,###,###,###,###,##0.00"));
    QVERIFY(!t.FieldByName("Datum").Visible());
    QCOMPARE(t.FieldByName("Notiz").DataType(), CFieldType::Memo);
    QVERIFY(t.FieldByName("Summe").IsCalculated());

    // An in-memory table keeps its rows across closing and opening; emptying empties it.
    t.Append();
    t.FieldByName("Name").SetValue("Meier");
    t.Post();
    t.Close();
    t.Open();
    QCOMPARE(t.RecordCount(), 1);
    t.EmptyTable();
    QVERIFY(t.Active());
    QCOMPARE(t.RecordCount(), 0);
}

// The rows show 34 minus scale integer places. Scale 0 gives 34, scale 2 gives 32, and scale 4
// gives 30, grouped by three from the right and ending in 0. At scale 32 only two places remain
// and the format has no grouping.
void TestCDbTable::bcdDisplayFormat_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("format");
    QTest::newRow("two decimals") << 2 << "##,###,###,###,###,###,###,###,###,###,##0.00";
    QTest::newRow("no decimals") << 0 << "#,###,###,###,###,###,###,###,###,###,###,##0";
    QTest::newRow("four decimals") << 4 << "###,###,###,###,###,###,###,###,###,##0.0000";
    QTest::newRow("fewer than four integer places") << 32 << "#0." + QString(32, u'0');
}

void TestCDbTable::bcdDisplayFormat()
{
    QFETCH(int, scale);
    QFETCH(QString, format);
    QCOMPARE(CDbTable::BcdDisplayFormat(scale), format);
}

// CloneTable(source, false, false) gives the same fields, calculated and lookup ones included, but
// no rows. CloneTable(source, true, true) also carries the rows and the Required and ReadOnly
// flags.
void TestCDbTable::cloneTable()
{
    CDbTable lookupSource;
    lookupSource.AddColumn("Code", CFieldType::Integer);
    lookupSource.AddColumn("Text", CFieldType::Text, 20);
    lookupSource.CreateDataSetFromColumns();

    CDbTable source;
    source.AddColumn("Id", CFieldType::Integer);
    source.AddColumn("Code", CFieldType::Integer);
    source.AddCalcColumn("Calc", CFieldType::Integer);
    source.AddLookupColumn("CodeText", "Code", "Code", "Text", CFieldType::Text, &lookupSource, 20,
                           0, true);
    source.CreateDataSetFromColumns();
    for (int i = 1; i <= 3; ++i) {
        source.Append();
        source.FieldByName("Id").SetValue(i * 10);
        source.FieldByName("Code").SetValue(i);
        source.Post();
    }
    // Both flags are set on the fields after the data set and its rows exist. The checks on the
    // full clone therefore show that flags set this way are carried over.
    source.FieldByName("Code").SetRequired(true);
    source.FieldByName("Id").SetReadOnly(true);

    auto empty = CDbTable::CloneTable(source, false, false);
    QVERIFY(empty->Active());
    QVERIFY(empty->TableName().isEmpty());
    QCOMPARE(empty->RecordCount(), 0);
    QCOMPARE(empty->FieldCount(), source.FieldCount());
    QVERIFY(empty->FieldByName("Calc").IsCalculated());
    QVERIFY(empty->FieldByName("CodeText").IsLookup());
    // The clone's lookups read their values anew every time.
    QVERIFY(!empty->FieldByName("CodeText").Def().lookupCache);
    QVERIFY(!static_cast<CDbTableColumnLookup *>(empty->LookupColumns().At(0))->Cache);

    auto full = CDbTable::CloneTable(source, true, true);
    // Integer values come back as 64-bit integers, hence 10LL and not 10.
    QCOMPARE(columnOf(*full, "Id"), QVariantList({10LL, 20LL, 30LL}));
    QVERIFY(full->FieldByName("Code").Required());
    QVERIFY(full->FieldByName("Id").ReadOnly());
}

// expectedNr lists the append positions of the rows in sorted order. For example, {1, 3, 2}
// descending gives keys 3, 2, 1, which sit in rows 2, 3, 1. {5, Null, -1} ascending gives -1, Null
// taken as 0, then 5, which are rows 3, 2, 1.
void TestCDbTable::sortLocally_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("keys"); // invalid: Null
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QVariantList>("expectedNr");

    QTest::newRow("descending integers 1, 3, 2")
        << int(CFieldType::Integer) << QVariantList{1, 3, 2} << true << QVariantList{2, 3, 1};
    QTest::newRow("a Null amount sorts with 0 before 5")
        << int(CFieldType::Bcd) << QVariantList{5, QVariant(), -1} << false
        << QVariantList{3, 2, 1};
    QTest::newRow("a Null text sorts with the empty text before any other")
        << int(CFieldType::Text) << QVariantList{"b", QVariant(), "a"} << false
        << QVariantList{2, 3, 1};
    QTest::newRow("German collation puts umlauts beside their base letter")
        << int(CFieldType::Text) << QVariantList{"Zebra", "Äpfel", "Bär", "Apfel"} << false
        << QVariantList{4, 2, 3, 1};
}

void TestCDbTable::sortLocally()
{
    QFETCH(int, type);
    QFETCH(QVariantList, keys);
    QFETCH(bool, descending);
    QFETCH(QVariantList, expectedNr);

    // The cursor starts on the last row, so RecNo 1 after the sort shows that sorting moves to the
    // first row.
    auto t = numbersTable(keys, CFieldType(type));
    t->Last();
    t->SortBy(QStringLiteral("K"), descending); // in-memory tables always sort locally
    QVERIFY(t->Sorted());
    QCOMPARE(t->SortFields().toString(), QStringLiteral("K"));
    QCOMPARE(t->RecNo(), 1);
    QVariantList nrs;
    for (const QVariant &v : columnOf(*t, "Nr"))
        nrs << v.toInt();
    QCOMPARE(nrs, expectedNr);
}

// Any posted edit drops the sort: Sorted() turns false and SortFields() becomes Null, even though
// 7 would still sort last.
void TestCDbTable::postForgetsSortOrder()
{
    auto t = numbersTable({3, 1, 2}, CFieldType::Integer);
    t->SortLocally(QStringLiteral("K"));
    QVERIFY(t->Sorted());
    t->Edit();
    t->FieldByName("K").SetValue(7);
    t->Post();
    QVERIFY(!t->Sorted());
    QVERIFY(Var::isNull(t->SortFields()));
}

// Positions count from 1. When the value is not found, the position is the row it would go before:
// 25 gives 3 and 40 gives 4, one past the three rows. An empty table gives 0, not 1. With nine
// rows, 14 is the seventh, and 7 falls between 6 (third) and 8 (fourth), giving 4.
void TestCDbTable::findSortedPosition_data()
{
    QTest::addColumn<QVariantList>("keys");
    QTest::addColumn<QVariant>("sought");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("found");

    const QVariantList rows{10, 20, 30};
    QTest::newRow("before the first row") << rows << QVariant(5) << 1 << false;
    QTest::newRow("equal to the first row") << rows << QVariant(10) << 1 << true;
    QTest::newRow("equal to a middle row") << rows << QVariant(20) << 2 << true;
    QTest::newRow("between two rows") << rows << QVariant(25) << 3 << false;
    QTest::newRow("equal to the last row") << rows << QVariant(30) << 3 << true;
    QTest::newRow("after the last row") << rows << QVariant(40) << 4 << false;
    QTest::newRow("no rows") << QVariantList{} << QVariant(5) << 0 << false;
    const QVariantList many{2, 4, 6, 8, 10, 12, 14, 16, 18};
    QTest::newRow("binary search finds a row") << many << QVariant(14) << 7 << true;
    QTest::newRow("binary search finds a gap") << many << QVariant(7) << 4 << false;
}

void TestCDbTable::findSortedPosition()
{
    QFETCH(QVariantList, keys);
    QFETCH(QVariant, sought);
    QFETCH(int, position);
    QFETCH(bool, found);

    auto t = numbersTable(keys, CFieldType::Integer);
    t->First();
    // pos starts at -1 so the empty case shows that 0 is actually written.
    int pos = -1;
    QCOMPARE(t->FindSortedPosition(QStringLiteral("K"), sought, pos), found);
    QCOMPARE(pos, position);
    // GetSortedPosition gives the same position as FindSortedPosition, without the found flag.
    QCOMPARE(t->GetSortedPosition(QStringLiteral("K"), sought), position);
}

// Dates are read day first: "31122005" and "3112.2005" both give 31 December 2005. In
// "1.234.567,89" the dots are thousand separators and the comma marks the decimals. Whether the
// field is required decides whether an emptied text becomes Null or stays an empty string.
void TestCDbTable::fieldText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected"); // invalid: Null

    QTest::newRow("a date typed without separators is completed")
        << int(CFieldType::Date) << false << "31122005" << QVariant(QDate(2005, 12, 31));
    QTest::newRow("a date with fewer separators than the format is completed")
        << int(CFieldType::Date) << false << "3112.2005" << QVariant(QDate(2005, 12, 31));
    QTest::newRow("a decimal with thousand separators is read without them")
        << int(CFieldType::Bcd) << false << "1.234.567,89"
        << QVariant::fromValue(Money::fromUnits(12345678900));
    QTest::newRow("emptying a required text sets Null")
        << int(CFieldType::Text) << true << "" << QVariant();
    QTest::newRow("emptying an optional text keeps an empty text")
        << int(CFieldType::Text) << false << "" << QVariant(QString(""));
}

void TestCDbTable::fieldText()
{
    QFETCH(int, type);
    QFETCH(bool, required);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);

    CDbTable t;
    t.AddColumn("F", CFieldType(type), type == int(CFieldType::Bcd) ? 18 : 20,
                type == int(CFieldType::Bcd) ? 2 : 0);
    t.CreateDataSetFromColumns();
    t.FieldByName("F").SetRequired(required);
    t.Append();
    // A text starts as "x", so emptying it is a real change from a non-empty value. Dates and
    // amounts start Null.
    t.FieldByName("F").SetValue(type == int(CFieldType::Text) ? QVariant("x") : QVariant());
    t.FieldByName("F").SetText(text);
    const Variant value = t.FieldByName("F").Value();
    if (!expected.isValid())
        QVERIFY2(Var::isNull(value), qPrintable(value.toString()));
    else
        QVERIFY2(Var::equals(value, expected), qPrintable(value.toString()));
}

// Changes are compared with the field's current value, not the value at Edit. Trace: "eins" again
// gives 0, "zwei" gives 1, "zwei" again stays at 1, and back to "eins" gives 2.
void TestCDbTable::fieldChangedOnlyOnRealChange()
{
    RecordingTable t(nullptr);
    t.addRow(1, "eins");
    t.First();
    t.Edit();
    CField &name = t.FieldByName("Name");
    name.SetValue("eins");
    QCOMPARE(t.changedCount, 0);
    name.SetValue("zwei");
    QCOMPARE(t.changedCount, 1);
    name.SetValue("zwei");
    QCOMPARE(t.changedCount, 1);
    name.SetValue("eins");
    QCOMPARE(t.changedCount, 2);
    t.Cancel();
}

// What a hook writes quietly is the value the field's next change is compared with.
void TestCDbTable::quietSetsInHooksMeetTheNextChange()
{
    RuleTable t;
    t.Edit();
    CField &unit = t.FieldByName(QStringLiteral("Einheit"));
    CField &amount = t.FieldByName(QStringLiteral("Betrag"));
    CField &name = t.FieldByName(QStringLiteral("Name"));

    // Refused and set back to 2: clearing it afterwards is a change.
    QVERIFY_THROWS_EXCEPTION(VxError, unit.SetValue(1));
    QCOMPARE(unit.AsInteger(), 2);
    // The field holds the 2 set quietly, so Null differs from it and logs "Einheit=".
    unit.SetValue(Var::null());
    // Bounded in its own change hook: the same entry again is bounded again.
    amount.SetValue(150);
    QCOMPARE(amount.AsInteger(), 100);
    // The value is compared with the bounded 100, not with the 150 entered before, so the same
    // entry is a change again and is logged a second time.
    amount.SetValue(150);
    QCOMPARE(amount.AsInteger(), 100);
    // Cleared by the unit's change: entering the amount it had is a change.
    unit.SetValue(3);
    QVERIFY(amount.IsNull());
    // The amount is Null after the quiet clear, so 100 counts as a change and logs "Betrag=100".
    amount.SetValue(100);
    // Emptied, the name is stored as Null and its change still runs.
    name.SetValue(QStringLiteral("abc"));
    name.SetText(QString());
    QVERIFY(Var::isNull(t.BufferValue(name.Index())));
    QCOMPARE(t.changed, (QStringList{"Einheit=", "Betrag=150", "Betrag=150", "Einheit=3",
                                     "Betrag=100", "Name=abc", "Name="}));
    t.Cancel();
}

// IsRecordModified compares with the values the row had at Edit, so setting "eins" back clears it
// again. Old values are Null in browse state after Cancel, and for a new row. On an appended row,
// setting Id from Null to 0 already counts as a modification.
void TestCDbTable::recordModifiedAndOldValues()
{
    RecordingTable t(nullptr);
    t.addRow(1, "eins");
    t.First();
    QVERIFY(!t.IsRecordModified());

    t.Edit();
    QVERIFY(!t.IsRecordModified());
    t.FieldByName("Name").SetValue("neu");
    QVERIFY(t.IsRecordModified());
    QCOMPARE(t.GetOldFieldValue("Name").toString(), QStringLiteral("eins"));
    t.FieldByName("Name").SetValue("eins");
    QVERIFY(!t.IsRecordModified());
    t.Cancel();
    QVERIFY(Var::isNull(t.GetOldFieldValue("Name")));

    t.Append();
    QVERIFY(!t.IsRecordModified());
    QVERIFY(Var::isNull(t.GetOldFieldValue("Name")));
    t.FieldByName("Id").SetValue(0);
    QVERIFY(t.IsRecordModified());
    t.Cancel();
}

// Outside edit and insert state the call leaves the row as it is. In edit state Name is copied
// without running FieldChangedHook (changedCount stays 0). InternalUpdate() is false again
// afterwards, and Post stores the copied value.
void TestCDbTable::assignFieldValuesIsSilent()
{
    CDbTable source;
    source.AddColumn("Name", CFieldType::Text, 30);
    source.AddColumn("Fremd", CFieldType::Integer);
    source.CreateDataSetFromColumns();
    source.Append();
    source.FieldByName("Name").SetValue("kopiert");
    source.FieldByName("Fremd").SetValue(5);
    source.Post();

    RecordingTable t(nullptr);
    t.addRow(1, "eins");
    t.First();
    t.AssignFieldValues(source); // outside edit and insert state: nothing
    QCOMPARE(t.FieldByName("Name").AsString(), QStringLiteral("eins"));
    t.Edit();
    t.AssignFieldValues(source);
    QCOMPARE(t.FieldByName("Name").AsString(), QStringLiteral("kopiert"));
    QCOMPARE(t.changedCount, 0);
    QVERIFY(!t.InternalUpdate());
    t.Post();
    QCOMPARE(t.FieldByName("Name").AsString(), QStringLiteral("kopiert"));
}

// The table created by AddRelatedTable dies with master, so its QPointer becomes null. stranger is
// not owned and survives, but its MasterRelation is cleared. The two relations are the related
// table and "rel". Index 1 gives "rel" with its two conditions and index 2 gives none, so indices
// count from 0.
void TestCDbTable::relatedTablesDieWithTheirMaster()
{
    QPointer<CDbTable> created, related;
    auto stranger = std::make_unique<CDbTable>();
    {
        CDbTable master;
        created = master.AddRelatedTable("TstUnbekannt", "Id", "Id", QString());
        related = stranger.get();
        master.AddRelation(stranger.get(), QVariantList{"A", "B"}, QVariantList{"X", "Y"}, "rel");
        // Key arguments that do not pair up relate nothing.
        master.AddRelation(stranger.get(), QVariantList{"A"}, "X", "schief");
        QCOMPARE(master.GetRelationCount(), 2);
        QCOMPARE(master.GetRelation(1)->Conditions.size(), size_t(2));
        QCOMPARE(stranger->MasterRelation(), master.GetRelation(1));
        QVERIFY(!master.GetRelation(2));
    }
    QVERIFY(created.isNull());
    QVERIFY(!related.isNull());
    QVERIFY(!stranger->MasterRelation());
}

// Registering binds a name to a factory for the class. Unregistering removes it, after which the
// name creates nothing.
void TestCDbTable::classRegistry()
{
    RegisterDbTableClass<OtherTable>(QStringLiteral("TstOtherTable"));
    auto created = CreateDbTableByClassName(QStringLiteral("TstOtherTable"));
    QVERIFY(dynamic_cast<OtherTable *>(created.get()));
    // Names compare without regard to case, like every named registry; unknown names (forms,
    // other classes) give none.
    QVERIFY(dynamic_cast<OtherTable *>(
        CreateDbTableByClassName(QStringLiteral("tstothertable")).get()));
    QVERIFY(!CreateDbTableByClassName(QStringLiteral("TFrmVxPerson")));
    UnregisterDbTableClass(QStringLiteral("TstOtherTable"));
    QVERIFY(!CreateDbTableByClassName(QStringLiteral("TstOtherTable")));
}

// The test runs under a QCoreApplication, which sendEvent needs to deliver the form link messages.
QTEST_GUILESS_MAIN(TestCDbTable)

#include "tst_cdbtable.moc"
