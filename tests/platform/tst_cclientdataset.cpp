/*
 * Drives CClientDataSet, an in-memory data set, through its public calls and checks what can be
 * observed afterwards: the order of its hooks, its state, cursor, record numbers and stored rows
 * after each command or failure, and its bookmarks and filters. It also covers field conversion
 * and display formats, calculated and lookup fields, bulk and deferred loading, and the Qt signals
 * that views receive. RecordingDataSet overrides every Do* hook to log its name and, when told to,
 * to throw from one of them. openWithRows builds the four fields of personDefs and fills them with
 * rows. name, visibleNames and storedNames read the Name column through the fields, the shown rows
 * or all stored rows. Each slot builds its own data sets.
 */
#include "CClientDataSet.h"
#include "VxError.h"
#include "VxTestDatabases.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Records every hook in the order the data set runs them; throws from the hook named in
// failIn (VxAbort when failSilently), after letting it pass failAfter times.
class RecordingDataSet : public CClientDataSet
{
public:
    // Hook names in call order. The slots clear it after their preparation, so that only the
    // command being checked is compared.
    QStringList log;
    // Name of the hook that throws. An empty name lets every hook pass.
    QString failIn;
    bool failSilently = false;
    // Count of calls of failIn that pass before one throws. It drops only on calls of that hook: 0
    // throws on the first call and 1 on the second. Once it is below zero, every further call of
    // that hook throws as well.
    int failAfter = 0;

protected:
    // The name is logged before the hook decides to throw, so a refusing hook still shows up in
    // log. VxAbort stands for a silent refusal. VxError carries the message "<hook> abgelehnt".
    void Hook(const char *name)
    {
        const QString n = QString::fromLatin1(name);
        log << n;
        if (n == failIn && failAfter-- <= 0) {
            if (failSilently)
                throw VxAbort();
            throw VxError(QStringLiteral("%1 abgelehnt").arg(n));
        }
    }
    // Each override logs, and may throw, before it calls the base hook, so a refusal leaves the
    // base hook unrun.
    void DoBeforeOpen() override
    {
        Hook("BeforeOpen");
        CClientDataSet::DoBeforeOpen();
    }
    void DoAfterOpen() override
    {
        Hook("AfterOpen");
        CClientDataSet::DoAfterOpen();
    }
    void DoBeforeClose() override
    {
        Hook("BeforeClose");
        CClientDataSet::DoBeforeClose();
    }
    void DoAfterClose() override
    {
        Hook("AfterClose");
        CClientDataSet::DoAfterClose();
    }
    void DoBeforeInsert() override
    {
        Hook("BeforeInsert");
        CClientDataSet::DoBeforeInsert();
    }
    void DoAfterInsert() override
    {
        Hook("AfterInsert");
        CClientDataSet::DoAfterInsert();
    }
    void DoBeforeEdit() override
    {
        Hook("BeforeEdit");
        CClientDataSet::DoBeforeEdit();
    }
    void DoAfterEdit() override
    {
        Hook("AfterEdit");
        CClientDataSet::DoAfterEdit();
    }
    void DoBeforePost() override
    {
        Hook("BeforePost");
        CClientDataSet::DoBeforePost();
    }
    void DoAfterPost() override
    {
        Hook("AfterPost");
        CClientDataSet::DoAfterPost();
    }
    void DoBeforeCancel() override
    {
        Hook("BeforeCancel");
        CClientDataSet::DoBeforeCancel();
    }
    void DoAfterCancel() override
    {
        Hook("AfterCancel");
        CClientDataSet::DoAfterCancel();
    }
    void DoBeforeDelete() override
    {
        Hook("BeforeDelete");
        CClientDataSet::DoBeforeDelete();
    }
    void DoAfterDelete() override
    {
        Hook("AfterDelete");
        CClientDataSet::DoAfterDelete();
    }
    void DoBeforeScroll() override
    {
        Hook("BeforeScroll");
        CClientDataSet::DoBeforeScroll();
    }
    void DoAfterScroll() override
    {
        Hook("AfterScroll");
        CClientDataSet::DoAfterScroll();
    }
    void DoBeforeRefresh() override
    {
        Hook("BeforeRefresh");
        CClientDataSet::DoBeforeRefresh();
    }
    void DoAfterRefresh() override
    {
        Hook("AfterRefresh");
        CClientDataSet::DoAfterRefresh();
    }
    // OnNewRecord is logged between BeforeScroll and AfterInsert during an insert or append, as
    // the sequence in eventSequence_data shows.
    void DoOnNewRecord() override
    {
        Hook("OnNewRecord");
        CClientDataSet::DoOnNewRecord();
    }
};

// The order of fields is 0 Id (an integer, with the fourth argument set; postErrorHandlerDecides
// shows that an empty Id fails the post with "must have a value"), 1 Name (text of 40), 2 Amount
// (BCD of precision 18 and scale 2) and 3 Day (a date). Column indexes used elsewhere, such as
// RecordValue(r, 1) and StoredValue(0, 3), depend on this order.
CFieldDefs personDefs()
{
    CFieldDefs defs;
    defs.Add(QStringLiteral("Id"), CFieldType::Integer, 0, true);
    defs.Add(QStringLiteral("Name"), CFieldType::Text, 40);
    CFieldDef &amount = defs.Add(QStringLiteral("Amount"), CFieldType::Bcd, 18);
    amount.scale = 2;
    defs.Add(QStringLiteral("Day"), CFieldType::Date);
    return defs;
}

// An open data set with one row per name (Id 1..n, Amount = 10 * Id, Day = 1.1.2020 + Id).
void openWithRows(CClientDataSet &ds, const QStringList &names)
{
    // Closing first lets recordNumbersBofEof call this again on an open data set and get fresh
    // fields and rows. For {"A", "B"} the rows are (1, A, 10, 2020-01-02) and (2, B, 20,
    // 2020-01-03). First puts the cursor on record 1 whenever there is a row.
    ds.Close();
    ds.SetFieldDefs(personDefs());
    ds.CreateDataSet();
    for (int i = 0; i < names.size(); ++i)
        ds.AppendRawRow({i + 1, names[i], Var::fromMoney(Money::fromInt(10 * (i + 1))),
                         QDate(2020, 1, 1).addDays(i + 1)});
    ds.First();
}

// Reads through the field, so the value follows the cursor, an edit in progress and SetReadRow.
QString name(const CClientDataSet &ds)
{
    return ds.FieldByName(QStringLiteral("Name")).AsString();
}

// RecordValue counts the shown rows from 0, after the filter.
QStringList visibleNames(const CClientDataSet &ds)
{
    QStringList out;
    for (int r = 0; r < ds.RecordCount(); ++r)
        out << ds.RecordValue(r, 1).toString();
    return out;
}

// StoredValue counts every stored row in storage order, including the rows the filter hides, as
// copyAndRestoreRows shows.
QStringList storedNames(const CClientDataSet &ds)
{
    QStringList out;
    for (int r = 0; r < ds.StoredRowCount(); ++r)
        out << ds.StoredValue(r, 1).toString();
    return out;
}

void setName(CClientDataSet &ds, const QString &value)
{
    ds.FieldByName(QStringLiteral("Name")).SetValue(value);
}

// Looks a key up twice: the first lookup of a field since the rows changed searches them, the
// next ones go through the index it makes. Answers that differ come back as a text naming both.
Variant lookUpTwice(const CClientDataSet &ds, const QString &keyField, const Variant &key,
                    const QString &resultField)
{
    const Variant first = ds.Lookup(keyField, key, resultField);
    const Variant second = ds.Lookup(keyField, key, resultField);
    // Var::equals lets Null match Null, so a lookup that is not found on both calls comes back as
    // Null. A mismatch becomes a text that no expected value equals, so the caller's comparison
    // fails and shows both answers.
    if (Var::equals(first, second))
        return second;
    return QStringLiteral("erst %1, dann %2")
        .arg(Var::toDisplayText(first), Var::toDisplayText(second));
}

} // namespace

using LookupChecks = QList<QVariantList>; // key field, key, result field, expected result
using RowChange = std::function<void(CClientDataSet &)>;
// The declaration lets a callable travel in a data row through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(RowChange)

class TestCClientDataSet : public QObject
{
    Q_OBJECT
private slots:
    void eventSequence_data();
    void eventSequence();
    void hookExceptionLeavesDataSetConsistent_data();
    void hookExceptionLeavesDataSetConsistent();
    void postErrorHandlerDecides();
    void commandWhoseHookLeftNoRow_data();
    void commandWhoseHookLeftNoRow();
    void stateRules();
    void insertPositionAndCancelRestoresCursor();
    void recordNumbersBofEof();
    void bookmarksStableAcrossInsertsAndDeletes();
    void deleteRowsInOnePass_data();
    void deleteRowsInOnePass();
    void filterHidesRowsAndFollowsEdits();
    void fieldConversionAndGermanText_data();
    void fieldConversionAndGermanText();
    void displayFormats_data();
    void displayFormats();
    void validateAndChangeHandlers();
    void validateHandlerSetsTheFieldItself_data();
    void validateHandlerSetsTheFieldItself();
    void calculatedAndLookupFields();
    void postedRowCalculatedWithItsRecordNumber();
    void storedRowsReadWithoutMovingCursor();
    void lookupFollowsEveryChangeOfTheRows_data();
    void lookupFollowsEveryChangeOfTheRows();
    void copyAndRestoreRows();
    void arrangeRowsReordersWithoutCopying();
    void rowsWrittenWhenRead();
    void inMemoryTableAndPacket();
    void bulkLoadFromQuery_data();
    void bulkLoadFromQuery();
    void bulkLoadFailureKeepsNoPartialRows();
    void disableControlsDefersNotifications();
    void notificationsReachEveryConnectedView();
};

void TestCClientDataSet::eventSequence_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");
    // Insert and append log the same hooks. The scroll hooks come around OnNewRecord, and
    // AfterInsert comes before AfterScroll.
    const QStringList insert{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert",
                             "AfterScroll"};
    // An open with rows logs AfterScroll but no BeforeScroll. An open of an empty data set logs
    // neither.
    QTest::newRow("open") << "open" << QStringList{"BeforeOpen", "AfterOpen", "AfterScroll"};
    QTest::newRow("open empty fires no scroll")
        << "open empty" << QStringList{"BeforeOpen", "AfterOpen"};
    QTest::newRow("close") << "close" << QStringList{"BeforeClose", "AfterClose"};
    QTest::newRow("insert") << "insert" << insert;
    QTest::newRow("append") << "append" << insert;
    QTest::newRow("edit") << "edit" << QStringList{"BeforeEdit", "AfterEdit"};
    // Edit of an empty data set becomes an insert: it logs the whole insert sequence and no
    // BeforeEdit.
    QTest::newRow("edit on empty set inserts") << "edit empty" << insert;
    QTest::newRow("post") << "post" << QStringList{"BeforePost", "AfterPost"};
    QTest::newRow("post without changes still posts")
        << "post unchanged" << QStringList{"BeforePost", "AfterPost"};
    QTest::newRow("cancel insert") << "cancel insert" << QStringList{"BeforeCancel", "AfterCancel"};
    // BeforeScroll comes between BeforeDelete and AfterDelete, because the delete moves the cursor
    // to another row.
    QTest::newRow("delete") << "delete"
                            << QStringList{"BeforeDelete", "BeforeScroll", "AfterDelete",
                                           "AfterScroll"};
    // Delete during an insert drops the unposted row the way Cancel does, and logs no delete hook.
    QTest::newRow("delete while inserting cancels")
        << "delete inserting" << QStringList{"BeforeCancel", "AfterCancel"};
    QTest::newRow("next") << "next" << QStringList{"BeforeScroll", "AfterScroll"};
    // Next on the last row runs both scroll hooks although the cursor stays where it is.
    QTest::newRow("next at the end fires all the same")
        << "next at end" << QStringList{"BeforeScroll", "AfterScroll"};
    QTest::newRow("locate found") << "locate" << QStringList{"BeforeScroll", "AfterScroll"};
    // A failed Locate logs BeforeScroll but not AfterScroll, and the cursor stays put.
    QTest::newRow("locate not found has no after-scroll")
        << "locate missing" << QStringList{"BeforeScroll"};
    QTest::newRow("bookmark") << "bookmark" << QStringList{"BeforeScroll", "AfterScroll"};
    // SetRecNo to the record number that is already current logs nothing.
    QTest::newRow("record number of the current row does nothing") << "same recno" << QStringList{};
    // Leaving a modified edit posts it before the scroll. Leaving an untouched insert cancels it
    // instead.
    QTest::newRow("scroll while editing posts the modified record")
        << "scroll editing"
        << QStringList{"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"};
    QTest::newRow("scroll while inserting cancels an untouched record")
        << "scroll inserting"
        << QStringList{"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"};
    // Insert during a modified edit posts the edit first, then runs the whole insert sequence.
    QTest::newRow("insert while editing posts first")
        << "insert editing" << (QStringList{"BeforePost", "AfterPost"} + insert);
    QTest::newRow("refresh") << "refresh" << QStringList{"BeforeRefresh", "AfterRefresh"};
}

void TestCClientDataSet::eventSequence()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    RecordingDataSet ds;
    openWithRows(ds, {"A", "B", "C"});
    ds.SetRecNo(2);
    // Bookmark of stored row 0 (A), taken while the cursor is on B; the bookmark action moves back
    // to it.
    const CBookmark first = ds.StoredBookmark(0);

    // Preparation that is not part of the recorded sequence.
    if (action == u"open" || action == u"open empty") {
        if (action == u"open empty")
            ds.EmptyDataSet();
        ds.Close();
    } else if (action == u"edit empty") {
        ds.EmptyDataSet();
    } else if (action == u"post" || action == u"scroll editing" || action == u"insert editing") {
        ds.Edit();
        setName(ds, QStringLiteral("X"));
    } else if (action == u"post unchanged") {
        ds.Edit();
    } else if (action == u"cancel insert" || action == u"delete inserting" ||
               action == u"scroll inserting") {
        ds.Insert();
    } else if (action == u"next at end") {
        ds.Last();
        ds.Next();
    }
    // Clearing here keeps the hooks of the preparation, such as the Edit before a post, out of the
    // comparison.
    ds.log.clear();

    if (action == u"open" || action == u"open empty")
        ds.Open();
    else if (action == u"close")
        ds.Close();
    else if (action == u"insert" || action == u"insert editing")
        ds.Insert();
    else if (action == u"append")
        ds.Append();
    else if (action == u"edit" || action == u"edit empty")
        ds.Edit();
    else if (action == u"post" || action == u"post unchanged")
        ds.Post();
    else if (action == u"cancel insert")
        ds.Cancel();
    else if (action == u"delete" || action == u"delete inserting")
        ds.Delete();
    else if (action == u"next" || action == u"next at end" || action == u"scroll editing" ||
             action == u"scroll inserting")
        ds.Next();
    else if (action == u"locate")
        QVERIFY(ds.Locate(QStringLiteral("Name"), QStringLiteral("C")));
    else if (action == u"locate missing")
        QVERIFY(!ds.Locate(QStringLiteral("Name"), QStringLiteral("Z")));
    else if (action == u"bookmark")
        ds.GotoBookmark(first);
    else if (action == u"same recno")
        ds.SetRecNo(2);
    else if (action == u"refresh")
        ds.Refresh();
    else
        QFAIL("unknown action");

    QCOMPARE(ds.log, expected);
}

void TestCClientDataSet::hookExceptionLeavesDataSetConsistent_data()
{
    QTest::addColumn<QString>("failIn");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("recordCount");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("stored");

    // Every row starts on B of A, B, C; for post and cancel, B has already been edited to X. The
    // columns give the refusing hook, whether it throws VxAbort (silent) or VxError, the command,
    // and then the state, shown row count, record number, current Name and stored Names expected
    // after the refusal.
    const int browse = int(CDataSetState::Browse), edit = int(CDataSetState::Edit);
    const int inactive = int(CDataSetState::Inactive), insert = int(CDataSetState::Insert);
    const QStringList abc{"A", "B", "C"};
    QTest::newRow("refused insert keeps the cursor")
        << "BeforeInsert" << false << "insert" << browse << 3 << 2 << "B" << abc;
    QTest::newRow("silently refused insert")
        << "BeforeInsert" << true << "insert" << browse << 3 << 2 << "B" << abc;
    QTest::newRow("refused scroll of an insert")
        << "BeforeScroll" << false << "insert" << browse << 3 << 2 << "B" << abc;
    // OnNewRecord throws after BeforeScroll has already run, and the new row is still removed with
    // the cursor back on B.
    QTest::newRow("failing new-record handler undoes the insert")
        << "OnNewRecord" << false << "insert" << browse << 3 << 2 << "B" << abc;
    QTest::newRow("failing new-record handler of an append")
        << "OnNewRecord" << false << "append" << browse << 3 << 2 << "B" << abc;
    QTest::newRow("refused edit") << "BeforeEdit" << true << "edit" << browse << 3 << 2 << "B"
                                  << abc;
    QTest::newRow("refused post keeps the edit")
        << "BeforePost" << false << "post" << edit << 3 << 2 << "X" << abc;
    // The refused post of an insert stays in Insert with RecNo -1, the number of a row being
    // inserted. The fields still show the unposted X, while the stored rows are still A, B, C.
    QTest::newRow("refused post of an insert keeps it")
        << "BeforePost" << false << "post insert" << insert << 3 << -1 << "X" << abc;
    QTest::newRow("refused cancel keeps the edit")
        << "BeforeCancel" << false << "cancel" << edit << 3 << 2 << "X" << abc;
    QTest::newRow("refused delete keeps the row")
        << "BeforeDelete" << true << "delete" << browse << 3 << 2 << "B" << abc;
    QTest::newRow("refused scroll of a delete keeps the row")
        << "BeforeScroll" << false << "delete" << browse << 3 << 2 << "B" << abc;
    QTest::newRow("refused move") << "BeforeScroll" << true << "next" << browse << 3 << 2 << "B"
                                  << abc;
    QTest::newRow("refused locate")
        << "BeforeScroll" << false << "locate" << browse << 3 << 2 << "B" << abc;
    // A refused open leaves the data set inactive with RecNo 0. The current Name is compared as
    // empty, and the stored rows are still there for the next open.
    QTest::newRow("refused open") << "BeforeOpen" << false << "open" << inactive << 3 << 0 << ""
                                  << abc;
    QTest::newRow("refused close")
        << "BeforeClose" << false << "close" << browse << 3 << 2 << "B" << abc;
    // AfterPost runs once the row is stored. Its failure reaches the caller, but B is already
    // stored as X and the state is Browse.
    QTest::newRow("failing after-post hook: the row is posted")
        << "AfterPost" << false << "post" << browse << 3 << 2 << "X" << QStringList{"A", "X", "C"};
}

void TestCClientDataSet::hookExceptionLeavesDataSetConsistent()
{
    QFETCH(QString, failIn);
    QFETCH(bool, silent);
    QFETCH(QString, action);
    QFETCH(int, state);
    QFETCH(int, recordCount);
    QFETCH(int, recNo);
    QFETCH(QString, current);
    QFETCH(QStringList, stored);

    RecordingDataSet ds;
    openWithRows(ds, {"A", "B", "C"});
    ds.SetRecNo(2);
    // Preparation runs before failIn is set, so its Edit and Insert pass their hooks.
    if (action == u"post" || action == u"cancel") {
        ds.Edit();
        setName(ds, QStringLiteral("X"));
    } else if (action == u"post insert") {
        ds.Insert();
        setName(ds, QStringLiteral("X"));
        // Id is set because an insert without it fails the required-field check. That way only
        // BeforePost can refuse the post.
        ds.FieldByName(QStringLiteral("Id")).SetValue(9);
    } else if (action == u"open") {
        ds.Close();
    }
    ds.failIn = failIn;
    ds.failSilently = silent;

    const auto perform = [&] {
        if (action == u"insert")
            ds.Insert();
        else if (action == u"append")
            ds.Append();
        else if (action == u"edit")
            ds.Edit();
        else if (action == u"post" || action == u"post insert")
            ds.Post();
        else if (action == u"cancel")
            ds.Cancel();
        else if (action == u"delete")
            ds.Delete();
        else if (action == u"next")
            ds.Next();
        else if (action == u"locate")
            ds.Locate(QStringLiteral("Name"), QStringLiteral("C"));
        else if (action == u"open")
            ds.Open();
        else if (action == u"close")
            ds.Close();
    };
    if (silent)
        QVERIFY_THROWS_EXCEPTION(VxAbort, perform());
    else
        QVERIFY_THROWS_EXCEPTION(VxError, perform());

    QCOMPARE(int(ds.State()), state);
    QCOMPARE(ds.RecordCount(), recordCount);
    QCOMPARE(ds.RecNo(), recNo);
    // Name is read only on an active data set; a closed one is compared as an empty text.
    QCOMPARE(ds.Active() ? name(ds) : QString(), current);
    QCOMPARE(storedNames(ds), stored);
    // The data set works on afterwards.
    ds.failIn.clear();
    if (!ds.Active())
        ds.Open();
    // With failIn cleared, CheckBrowseMode and Last must both succeed, and Last must land on RecNo
    // equal to RecordCount. This shows that the refusal left the cursor bookkeeping intact.
    ds.CheckBrowseMode();
    ds.Last();
    QCOMPARE(ds.RecNo(), ds.RecordCount());
}

void TestCClientDataSet::commandWhoseHookLeftNoRow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("edit") << "edit"
                          << "Es gibt keinen Datensatz, der bearbeitet werden könnte: die "
                             "Datenmenge ist leer.";
    QTest::newRow("delete") << "delete"
                            << "Es gibt keinen Datensatz, der gelöscht werden könnte: die "
                               "Datenmenge ist leer.";
}

// A hook before the edit or the deletion that reads the rows again and finds none: the command
// is refused with a message instead of acting on a row that is not there.
void TestCClientDataSet::commandWhoseHookLeftNoRow()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    CClientDataSet ds;
    openWithRows(ds, {"A", "B"});
    ds.SetRecNo(2);
    // The handler empties the rows inside the hook, after the command has started on B. Edit and
    // Delete must notice the empty data set afterwards, throw the messages of the _data rows and
    // stay in Browse.
    const auto emptied = [](CClientDataSet &d) { d.EmptyDataSet(); };
    if (action == u"edit")
        ds.Events().BeforeEdit = emptied;
    else
        ds.Events().BeforeDelete = emptied;
    QString told;
    try {
        if (action == u"edit")
            ds.Edit();
        else
            ds.Delete();
    } catch (const VxError &error) {
        told = error.message();
    }
    QCOMPARE(told, message);
    QCOMPARE(ds.State(), CDataSetState::Browse);
    QCOMPARE(ds.RecordCount(), 0);
    ds.Events().BeforeEdit = nullptr;
    ds.Events().BeforeDelete = nullptr;
    // Once the handlers are cleared, the refused data set takes a new row as usual: Append with
    // the required Id posts C as the only stored row.
    ds.Append();
    ds.FieldByName(QStringLiteral("Id")).SetValue(3);
    setName(ds, QStringLiteral("C"));
    ds.Post();
    QCOMPARE(storedNames(ds), QStringList{QStringLiteral("C")});
}

void TestCClientDataSet::postErrorHandlerDecides()
{
    RecordingDataSet ds;
    openWithRows(ds, {"A"});
    // The message names the field by its label, never by its column.
    ds.FieldByName(QStringLiteral("Id")).SetDisplayLabel(QStringLiteral("Nummer"));
    int calls = 0;
    CDataAction answer = CDataAction::Fail;
    // OnPostError gets the error of each failed post and chooses the outcome through action. Fail
    // rethrows the VxError and Abort throws VxAbort; both leave the record in Insert. Retry posts
    // again, here after the handler has set Id to 7.
    ds.Events().OnPostError = [&](CClientDataSet &d, const VxError &e, CDataAction &action) {
        ++calls;
        QCOMPARE(e.message(), QStringLiteral("Das Feld 'Nummer' muss einen Wert haben."));
        if (answer == CDataAction::Retry)
            d.FieldByName(QStringLiteral("Id")).SetValue(7); // mend, then try again
        action = answer;
    };
    ds.Append();
    setName(ds, QStringLiteral("ohne Id"));

    // Fail: the required-field error reaches the caller, the insert stays.
    QVERIFY_THROWS_EXCEPTION(VxError, ds.Post());
    QCOMPARE(ds.State(), CDataSetState::Insert);
    QCOMPARE(name(ds), QStringLiteral("ohne Id"));

    answer = CDataAction::Abort;
    QVERIFY_THROWS_EXCEPTION(VxAbort, ds.Post());
    QCOMPARE(ds.State(), CDataSetState::Insert);

    answer = CDataAction::Retry;
    ds.log.clear();
    ds.Post();
    // Three calls, one for each Post. The log holds a single BeforePost/AfterPost pair for the
    // Post that needed the retry.
    QCOMPARE(calls, 3);
    QCOMPARE(ds.State(), CDataSetState::Browse);
    QCOMPARE(ds.FieldByName(QStringLiteral("Id")).AsInteger(), 7);
    QCOMPARE(ds.log, (QStringList{"BeforePost", "AfterPost"}));
}

void TestCClientDataSet::stateRules()
{
    RecordingDataSet ds;
    openWithRows(ds, {"A", "B"});

    // Fields change only while editing or inserting.
    QVERIFY_THROWS_EXCEPTION(VxError, setName(ds, QStringLiteral("X")));
    QCOMPARE(name(ds), QStringLiteral("A"));

    // Post and cancel outside edit state do nothing; a second Edit changes nothing.
    ds.log.clear();
    ds.Post();
    ds.Cancel();
    QVERIFY(ds.log.isEmpty());
    ds.Edit();
    ds.Edit();
    QCOMPARE(ds.log, (QStringList{"BeforeEdit", "AfterEdit"}));

    // Cancel of an edit restores the stored values; an unmodified record is not Modified.
    QVERIFY(!ds.Modified());
    setName(ds, QStringLiteral("geändert"));
    QVERIFY(ds.Modified());
    ds.Cancel();
    QCOMPARE(name(ds), QStringLiteral("A"));
    QCOMPARE(storedNames(ds), (QStringList{"A", "B"}));

    // Values set by the new-record handler do not count as modification.
    ds.Events().OnNewRecord = [](CClientDataSet &d) {
        d.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("Vorgabe"));
    };
    ds.Append();
    QCOMPARE(name(ds), QStringLiteral("Vorgabe"));
    // OnNewRecord's value leaves Modified false, which is why the Next below cancels the row
    // instead of posting it, and the count stays 2.
    QVERIFY(!ds.Modified());
    ds.Next(); // untouched: cancelled, not posted
    QCOMPARE(ds.RecordCount(), 2);
    ds.Events().OnNewRecord = nullptr;

    // Read-only fields, read-only data sets and closed data sets refuse with a message.
    ds.Edit();
    // Read-only is a property of the field and is checked on SetValue even while the data set is
    // in Edit state.
    ds.FieldByName(QStringLiteral("Id")).SetReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(VxError, ds.FieldByName(QStringLiteral("Id")).SetValue(5));
    ds.Cancel();
    ds.SetReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(VxError, ds.Insert());
    QVERIFY_THROWS_EXCEPTION(VxError, ds.Edit());
    QCOMPARE(ds.State(), CDataSetState::Browse);
    ds.SetReadOnly(false);
    ds.Close();
    QVERIFY_THROWS_EXCEPTION(VxError, ds.Insert());
    QVERIFY_THROWS_EXCEPTION(VxError, ds.Next());

    // Deleting from an empty data set is an error, not a crash.
    ds.Open();
    ds.EmptyDataSet();
    QVERIFY_THROWS_EXCEPTION(VxError, ds.Delete());
    // On an empty data set a field reads as Null instead of throwing, while an unknown field name
    // throws.
    QVERIFY(ds.FieldByName(QStringLiteral("Name")).IsNull());
    QVERIFY_THROWS_EXCEPTION(VxError, ds.FieldByName(QStringLiteral("Gibtsnicht")));
}

void TestCClientDataSet::insertPositionAndCancelRestoresCursor()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B", "C"});

    // Insert puts the new row in front of the current one, in storage order too.
    ds.SetRecNo(2);
    ds.Insert();
    // While inserting, RecNo is -1. InsertRow gives the 0-based stored position the new row will
    // take: 1, in front of B.
    QCOMPARE(ds.RecNo(), -1);
    QCOMPARE(ds.InsertRow(), 1);
    ds.Cancel();
    // Cancel returns the cursor to B, the row it left.
    QCOMPARE(ds.RecNo(), 2);
    QCOMPARE(name(ds), QStringLiteral("B"));

    ds.Insert();
    setName(ds, QStringLiteral("neu"));
    ds.FieldByName(QStringLiteral("Id")).SetValue(10);
    ds.Post();
    // Posted, the new row keeps record number 2 and B moves to 3. The stored order shows the row
    // was really put in front of B.
    QCOMPARE(ds.RecNo(), 2);
    QCOMPARE(name(ds), QStringLiteral("neu"));
    QCOMPARE(storedNames(ds), (QStringList{"A", "neu", "B", "C"}));

    // Append goes to the end; a cancelled append leaves the cursor on the last row.
    ds.First();
    ds.Append();
    // An append's InsertRow is the stored row count, 4 after the posted insert.
    QCOMPARE(ds.InsertRow(), 4);
    ds.Cancel();
    QCOMPARE(ds.RecNo(), 4);
    QCOMPARE(name(ds), QStringLiteral("C"));

    // Insert into an empty data set, cancelled: still empty with no current row.
    ds.EmptyDataSet();
    ds.Insert();
    ds.Cancel();
    QVERIFY(ds.IsEmpty());
    // An empty data set reports RecNo 0 with both Bof and Eof set.
    QCOMPARE(ds.RecNo(), 0);
    QVERIFY(ds.Bof() && ds.Eof());
}

void TestCClientDataSet::recordNumbersBofEof()
{
    CClientDataSet ds;
    openWithRows(ds, {});
    QVERIFY(ds.Bof() && ds.Eof());
    QCOMPARE(ds.RecNo(), 0);
    // MoveBy returns how many rows it actually moved: 0 on an empty set.
    QCOMPARE(ds.MoveBy(1), 0);

    openWithRows(ds, {"A", "B", "C"});
    QVERIFY(ds.Bof());
    QVERIFY(!ds.Eof());
    QCOMPARE(ds.RecNo(), 1);

    // The usual walk visits every row once and ends on the last one.
    QStringList walked;
    while (!ds.Eof()) {
        walked << name(ds);
        // Eof turns true only when Next is called on the last row, so the loop reads C before it
        // ends and RecNo stays 3.
        ds.Next();
    }
    QCOMPARE(walked, (QStringList{"A", "B", "C"}));
    QCOMPARE(ds.RecNo(), 3);

    ds.Prior();
    QVERIFY(!ds.Eof() && !ds.Bof());
    // From record 2, a move of -10 can go only one row back, so it returns -1 and sets Bof.
    QCOMPARE(ds.MoveBy(-10), -1); // clamped at the first row
    QVERIFY(ds.Bof());
    QCOMPARE(ds.RecNo(), 1);
    QCOMPARE(ds.MoveBy(2), 2);
    // MoveBy(2) from record 1 lands on C. Eof needs a move past the last row.
    QVERIFY(!ds.Eof()); // on the last row, but not past it
    QCOMPARE(name(ds), QStringLiteral("C"));

    // Record numbers run from 1 to RecordCount. Both 0 and 4 throw and leave the cursor on 3.
    QVERIFY_THROWS_EXCEPTION(VxError, ds.SetRecNo(0));
    QVERIFY_THROWS_EXCEPTION(VxError, ds.SetRecNo(4));
    QCOMPARE(ds.RecNo(), 3);

    // Deleting the last row: the new last row is current and the end is reached.
    ds.Delete();
    QCOMPARE(ds.RecNo(), 2);
    QVERIFY(ds.Eof());
    QCOMPARE(name(ds), QStringLiteral("B"));
    // Deleting in the middle: the following row becomes current.
    ds.First();
    // With C gone, First and Delete remove A, and B becomes record 1.
    ds.Delete();
    QCOMPARE(name(ds), QStringLiteral("B"));
    QCOMPARE(ds.RecNo(), 1);
    ds.Delete();
    // Deleting B, the last row, leaves RecNo 0 with Bof and Eof set.
    QVERIFY(ds.IsEmpty() && ds.Bof() && ds.Eof());
    QCOMPARE(ds.RecNo(), 0);
}

void TestCClientDataSet::deleteRowsInOnePass_data()
{
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("hidden");    // by the filter
    QTest::addColumn<int>("failingDelete"); // 0: none; n: the n-th BeforeDelete refuses
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("beforeDeletes");
    // Six stored rows, A to F, of which the marked ones go in one DeleteRows call, whatever order
    // they are given in. For D, B and E, BeforeDelete runs three times, and F, the row after the
    // last deleted one in storage order, becomes current.
    QTest::newRow("rows in the middle: the row after the last one is current")
        << QStringList{"D", "B", "E"} << QString() << 0 << QStringList{"A", "C", "F"} << "F" << 3;
    QTest::newRow("the last rows: the new last row is current")
        << QStringList{"F", "E"} << QString() << 0 << QStringList{"A", "B", "C", "D"} << "D" << 2;
    QTest::newRow("every row") << QStringList{"A", "B", "C", "D", "E", "F"} << QString() << 0
                               << QStringList{} << QString() << 6;
    // C is hidden by the filter, so only B is deleted and C stays stored. D, the next shown row
    // after B, becomes current.
    QTest::newRow("a row hidden by the filter is skipped")
        << QStringList{"B", "C"} << "C" << 0 << QStringList{"A", "C", "D", "E", "F"} << "D" << 1;
    // The second BeforeDelete refuses. B is already gone, D and E stay, and C, the row after B, is
    // current.
    QTest::newRow("a refused row ends the pass, the rows before it are gone")
        << QStringList{"B", "D", "E"} << QString() << 2 << QStringList{"A", "C", "D", "E", "F"}
        << "C" << 2;
    // The first BeforeDelete refuses, so nothing is deleted and the cursor stays on A, where First
    // put it.
    QTest::newRow("refused at once: nothing is gone, the cursor stays")
        << QStringList{"B", "D"} << QString() << 1 << QStringList{"A", "B", "C", "D", "E", "F"}
        << "A" << 1;
}

void TestCClientDataSet::deleteRowsInOnePass()
{
    QFETCH(QStringList, marked);
    QFETCH(QString, hidden);
    QFETCH(int, failingDelete);
    QFETCH(QStringList, left);
    QFETCH(QString, current);
    QFETCH(int, beforeDeletes);
    RecordingDataSet ds;
    const QStringList all{"A", "B", "C", "D", "E", "F"};
    openWithRows(ds, all);
    QList<CBookmark> rows;
    // The bookmarks are taken by storage index before the filter is set, so a hidden row can be
    // marked too.
    for (const QString &n : marked)
        rows << ds.StoredBookmark(int(all.indexOf(n)));
    // Bookmark of C, used at the end to check that bookmarks survive the deletion of other rows.
    const CBookmark c = ds.StoredBookmark(2);
    if (!hidden.isEmpty()) {
        ds.SetFilter(QStringLiteral("Name <> '%1'").arg(hidden));
        ds.SetFiltered(true);
    }
    ds.First();
    ds.log.clear();
    ds.failIn = failingDelete > 0 ? QStringLiteral("BeforeDelete") : QString();
    // With failingDelete 2, failAfter is 1: the first BeforeDelete passes and the second throws.
    // With 0, failIn is empty and failAfter does not matter.
    ds.failAfter = failingDelete - 1;
    QSignalSpy removed(&ds, &CClientDataSet::recordRemoved);

    QString message;
    try {
        ds.DeleteRows(rows);
    } catch (const VxError &e) {
        message = e.message();
    }
    QCOMPARE(message.isEmpty(), failingDelete == 0);
    QCOMPARE(int(ds.log.count(QStringLiteral("BeforeDelete"))), beforeDeletes);
    // Without a refusal, the BeforeDelete hooks are followed by a single BeforeScroll,
    // AfterDelete, AfterScroll group for the whole pass, not one group per row.
    if (failingDelete == 0)
        QCOMPARE(ds.log.mid(beforeDeletes),
                 QStringList({"BeforeScroll", "AfterDelete", "AfterScroll"}));
    QCOMPARE(removed.count(), 0); // views are told once that the rows changed
    ds.SetFiltered(false);
    QCOMPARE(storedNames(ds), left);
    if (!hidden.isEmpty())
        ds.SetFiltered(true);
    QCOMPARE(name(ds), current);
    if (left.isEmpty())
        QVERIFY(ds.IsEmpty() && ds.Bof() && ds.Eof());
    // Bookmarks of the rows that stayed still lead to them.
    if (left.contains(QStringLiteral("C"))) {
        // GotoBookmark of a row hidden by the filter throws
        // (bookmarksStableAcrossInsertsAndDeletes shows this), so the filter is switched off
        // before going to C.
        ds.SetFiltered(false);
        ds.GotoBookmark(c);
        QCOMPARE(name(ds), QStringLiteral("C"));
    }
}

void TestCClientDataSet::bookmarksStableAcrossInsertsAndDeletes()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B", "C", "D"});
    ds.SetRecNo(3);
    const CBookmark c = ds.GetBookmark();
    const CBookmark a = ds.StoredBookmark(0);

    ds.First();
    // Each insert goes in front of the current row and the posted row stays current, so the three
    // new rows all end up in front of A. C moves from record 3 to 6, and to 5 once B is deleted,
    // yet its bookmark still leads to it.
    for (int i = 0; i < 3; ++i) { // rows in front of C
        ds.Insert();
        ds.FieldByName(QStringLiteral("Id")).SetValue(100 + i);
        setName(ds, QStringLiteral("neu%1").arg(i));
        ds.Post();
    }
    ds.Last();
    ds.Delete(); // D
    QVERIFY(ds.Locate(QStringLiteral("Name"), QStringLiteral("B")));
    ds.Delete();

    QVERIFY(ds.BookmarkValid(c));
    ds.GotoBookmark(c);
    QCOMPARE(name(ds), QStringLiteral("C"));
    // The bookmark of A still reads A's field 1 after the inserts and deletes around it.
    QCOMPARE(ds.BookmarkValue(a, 1).toString(), QStringLiteral("A"));

    ds.Delete();
    // Once its row is deleted, a bookmark is invalid and GotoBookmark throws; a default CBookmark
    // throws as well.
    QVERIFY(!ds.BookmarkValid(c));
    QVERIFY_THROWS_EXCEPTION(VxError, ds.GotoBookmark(c));
    QVERIFY_THROWS_EXCEPTION(VxError, ds.GotoBookmark(CBookmark()));

    // Hidden by the filter: not valid while hidden, valid again when shown.
    ds.SetFilter(QStringLiteral("Name <> 'A'"));
    ds.SetFiltered(true);
    // Hiding A makes its bookmark invalid, and switching the filter off makes the same bookmark
    // valid again.
    QVERIFY(!ds.BookmarkValid(a));
    QVERIFY_THROWS_EXCEPTION(VxError, ds.GotoBookmark(a));
    ds.SetFiltered(false);
    QVERIFY(ds.BookmarkValid(a));

    // Emptying ends every bookmark, even when new rows take the same places.
    ds.EmptyDataSet();
    ds.AppendRawRow({1, QStringLiteral("X")});
    QVERIFY(!ds.BookmarkValid(a));
}

void TestCClientDataSet::filterHidesRowsAndFollowsEdits()
{
    CClientDataSet ds;
    CFieldDefs defs = personDefs();
    defs.Add(QStringLiteral("DbTableRowArchived"), CFieldType::Integer);
    ds.SetFieldDefs(defs);
    ds.CreateDataSet();
    // Archived flags for A to E are Null, 0, 1, Null and 2, so only A, B and D pass the filter
    // below.
    const QVariantList archived{Var::null(), 0, 1, Var::null(), 2};
    const QStringList names{"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i)
        ds.AppendRawRow({i + 1, names[i], Var::null(), Var::null(), archived[i]});
    ds.SetRecNo(4); // D

    // The archive restriction keeps rows whose flag is Null or 0; D stays current.
    ds.SetFilter(QStringLiteral("(DbTableRowArchived = NULL OR DbTableRowArchived = 0)"));
    QCOMPARE(ds.RecordCount(), 5); // not yet switched on
    ds.SetFiltered(true);
    QCOMPARE(visibleNames(ds), (QStringList{"A", "B", "D"}));
    QCOMPARE(name(ds), QStringLiteral("D"));
    // D stays current, but its record number becomes 3, counted among the shown rows.
    QCOMPARE(ds.RecNo(), 3);
    // The second argument of ColumnValues takes the hidden rows in: 3 values without them, 5 with
    // them.
    QCOMPARE(ds.ColumnValues(1, false).size(), 3);
    QCOMPARE(ds.ColumnValues(1, true).size(), 5);

    // A malformed expression is refused with a message and changes nothing.
    QVERIFY_THROWS_EXCEPTION(VxError, ds.SetFilter(QStringLiteral("(Name = 'A'")));
    // A field name the data set lacks is refused when the filter is set, not later when rows are
    // filtered.
    QVERIFY_THROWS_EXCEPTION(VxError, ds.SetFilter(QStringLiteral("Gibtsnicht = 1")));
    QCOMPARE(visibleNames(ds), (QStringList{"A", "B", "D"}));
    // The filter text kept is the one from before the two refused calls.
    QCOMPARE(ds.Filter(), QStringLiteral("(DbTableRowArchived = NULL OR DbTableRowArchived = 0)"));

    // A posted edit that no longer matches disappears; the next row becomes current.
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("DbTableRowArchived")).SetValue(1);
    ds.Post();
    QCOMPARE(visibleNames(ds), (QStringList{"B", "D"}));
    QCOMPARE(name(ds), QStringLiteral("B"));

    // An inserted row that does not match is stored but not shown.
    ds.Append();
    ds.FieldByName(QStringLiteral("Id")).SetValue(6);
    setName(ds, QStringLiteral("F"));
    ds.FieldByName(QStringLiteral("DbTableRowArchived")).SetValue(3);
    ds.Post();
    QCOMPARE(visibleNames(ds), (QStringList{"B", "D"}));
    QCOMPARE(ds.StoredRowCount(), 6);
    // F is stored as the sixth row but hidden, so the cursor goes to D, the last shown row.
    QCOMPARE(name(ds), QStringLiteral("D"));

    // A filter-record handler narrows further; Refilter applies a changed handler.
    ds.Events().OnFilterRecord = [](CClientDataSet &d, bool &accept) {
        // The handler runs in Filter state and reads each candidate row through the fields. Here
        // it drops D as well, leaving B.
        QCOMPARE(d.State(), CDataSetState::Filter);
        accept = d.FieldByName(QStringLiteral("Name")).AsString() != u"D";
    };
    ds.Refilter();
    QCOMPARE(visibleNames(ds), (QStringList{"B"}));
    ds.Events().OnFilterRecord = nullptr;

    // Switching off shows every row in storage order.
    ds.SetFiltered(false);
    QCOMPARE(visibleNames(ds), (QStringList{"A", "B", "C", "D", "E", "F"}));
}

void TestCClientDataSet::fieldConversionAndGermanText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected"); // invalid: refused
    // Text is read the German way: a point groups thousands and a comma marks the decimals.
    QTest::newRow("amount with thousands")
        << "Amount"
        << "1.234,56" << Var::fromMoney(*Money::fromString("1234.56"));
    // The Money value matches the text digit for digit, which a double of this size could not hold
    // exactly.
    QTest::newRow("amount exact beyond double")
        << "Amount"
        << "12345678901234,56" << Var::fromMoney(*Money::fromString("12345678901234.56"));
    // The field keeps two places: a typed half goes to the even cent.
    QTest::newRow("amount rounded half down to even")
        << "Amount"
        << "2,345" << Var::fromMoney(*Money::fromString("2.34"));
    // 2,345 lies halfway between 2,34 and 2,35 and goes to the even 2,34. -0,015 lies halfway
    // between -0,01 and -0,02 and goes to the even -0,02.
    QTest::newRow("amount rounded half up to even")
        << "Amount"
        << "-0,015" << Var::fromMoney(*Money::fromString("-0.02"));
    // Even beyond double precision, 12345678901234,5678 is rounded to the field's two places as
    // 12345678901234,57.
    QTest::newRow("amount beyond double rounded to its places")
        << "Amount"
        << "12345678901234,5678" << Var::fromMoney(*Money::fromString("12345678901234.57"));
    // A point as the decimal mark is refused, as are letters, and the field keeps its previous
    // value.
    QTest::newRow("amount with a point is not German") << "Amount"
                                                       << "12.5" << QVariant();
    QTest::newRow("amount with letters") << "Amount"
                                         << "12a" << QVariant();
    QTest::newRow("German date") << "Day"
                                 << "31.12.2005" << QVariant(QDate(2005, 12, 31));
    // 31 February does not exist, so the date is refused rather than moved to March.
    QTest::newRow("impossible date") << "Day"
                                     << "31.02.2005" << QVariant();
    // The blanks around the number are trimmed, and the value arrives as a 64-bit integer.
    QTest::newRow("integer") << "Id"
                             << " 42 " << QVariant(qint64(42));
    // 3000000000 is above 2147483647 and is refused by the Integer field, while the LargeInt field
    // in bulkLoadFromQuery holds it.
    QTest::newRow("integer out of range") << "Id"
                                          << "3000000000" << QVariant();
    QTest::newRow("decimal in integer field") << "Id"
                                              << "4,5" << QVariant();
    // Empty text clears a number field to Null, while a text field gets an empty string.
    QTest::newRow("empty text of a number is Null") << "Amount"
                                                    << "" << Var::null();
    QTest::newRow("empty text stays text") << "Name"
                                           << "" << QVariant(QString(""));
}

void TestCClientDataSet::fieldConversionAndGermanText()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    CClientDataSet ds;
    openWithRows(ds, {"A"});
    ds.Edit();
    CField &f = ds.FieldByName(field);
    const Variant before = f.Value();
    if (!expected.isValid()) {
        try {
            f.SetText(text);
            QFAIL("accepted");
        } catch (const VxError &e) {
            // The message has to name either the rejected text or a range ("Bereich").
            QVERIFY2(e.message().contains(text.trimmed()) || e.message().contains(u"Bereich"),
                     qPrintable(e.message()));
        }
        QVERIFY(Var::equals(f.Value(), before)); // nothing lost
        return;
    }
    f.SetText(text);
    QVERIFY2(Var::equals(f.Value(), expected), qPrintable(Var::toDisplayText(f.Value())));
    // The converted value must survive the Post unchanged.
    ds.Post();
    QVERIFY(Var::equals(ds.FieldByName(field).Value(), expected));
}

void TestCClientDataSet::displayFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // The patterns use "." for the decimal point and "," for grouping, while the output uses
    // German marks. 0 forces a digit and # makes one optional.
    const QString bcd2 = QStringLiteral("##,###,###,###,###,###,###,###,###,###,##0.00");
    QTest::newRow("grouped with two decimals")
        << Var::fromMoney(*Money::fromString("1234567.891")) << bcd2 << "1.234.567,89";
    QTest::newRow("zero keeps one integer digit") << Var::fromMoney(Money()) << bcd2 << "0,00";
    QTest::newRow("negative") << Var::fromMoney(*Money::fromString("-0.5")) << bcd2 << "-0,50";
    // 2.675 is a tie at two places and goes away from zero to 2,68, unlike the half-to-even
    // rounding of typed amounts.
    QTest::newRow("money half rounds away from zero")
        << Var::fromMoney(*Money::fromString("2.675")) << "0.00"
        << "2,68";
    // The double 2.675 lies slightly below 2.675 in binary, yet it is rounded as the decimal 2.675
    // and shows 2,68.
    QTest::newRow("double rounds as the decimal it stands for") << QVariant(2.675) << "0.00"
                                                                << "2,68";
    QTest::newRow("optional decimals") << QVariant(1.5) << "0.##"
                                       << "1,5";
    // "#.00" requires no integer digit, so 0.5 shows as ,50.
    QTest::newRow("no integer digit required") << QVariant(0.5) << "#.00"
                                               << ",50";
    // 999.996 rounds up to 1000,00, which gains a digit and a thousands group.
    QTest::newRow("carry into a new digit") << QVariant(999.996) << "#,##0.00"
                                            << "1.000,00";
    // Sections separated by ";" are positive;negative;zero. The negative section shows the
    // absolute value inside its literals.
    QTest::newRow("negative section") << QVariant(-3) << "0.00;(0.00)"
                                      << "(3,00)";
    // In the zero section the quoted "-" replaces the number entirely.
    QTest::newRow("zero section") << QVariant(0) << "0.00;-0.00;'-'"
                                  << "-";
    // Quoted text is copied as it stands, after the number.
    QTest::newRow("literal suffix") << QVariant(qint64(50)) << "0 '%'"
                                    << "50 %";
    QTest::newRow("rounded to zero loses the sign") << QVariant(-0.001) << "0.00"
                                                    << "0,00";
    // "mm" right after "dd" is the month.
    QTest::newRow("date") << QVariant(QDate(2005, 12, 31)) << "dd.mm.yyyy"
                          << "31.12.2005";
    // After "hh", "mm" means minutes: 13:05, not the month.
    QTest::newRow("minutes after the hour")
        << QVariant(QDateTime(QDate(2005, 1, 2), QTime(13, 5))) << "d.m.yy hh:mm"
        << "2.1.05 13:05";
    // "mmmm" writes the German month name.
    QTest::newRow("month name") << QVariant(QDate(2005, 3, 1)) << "d. mmmm yyyy"
                                << "1. März 2005";
}

void TestCClientDataSet::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    if (value.metaType().id() == QMetaType::QDate || value.metaType().id() == QMetaType::QDateTime)
        QCOMPARE(CField::FormatDateTime(value.toDateTime(), format), expected);
    else
        QCOMPARE(CField::FormatNumber(value, format), expected);
}

void TestCClientDataSet::validateAndChangeHandlers()
{
    CClientDataSet ds;
    openWithRows(ds, {"A"});
    CField &nameField = ds.FieldByName(QStringLiteral("Name"));
    QStringList seen;
    // OnValidate reads the proposed value through the field and refuses it by throwing.
    nameField.OnValidate = [&](CField &f) {
        seen << QStringLiteral("validate ") + f.AsString(); // the new value is readable
        if (f.AsString() == u"verboten")
            throw VxError(QStringLiteral("Dieser Name ist nicht erlaubt."));
    };
    nameField.OnChange = [&](CField &f) { seen << QStringLiteral("change ") + f.AsString(); };
    // OnSetText may rewrite the text before it is converted, or set handled to take over the set
    // itself. Here "-" clears the field through SetValue, and other texts have their blanks
    // trimmed.
    nameField.OnSetText = [&](CField &f, QString &text, bool &handled) {
        if (text == u"-") { // handled by the handler itself
            f.SetValue(Var::null());
            handled = true;
        }
        text = text.trimmed();
    };
    ds.Edit();
    nameField.SetText(QStringLiteral("  Berta "));
    // The refused value leaves Berta in place and logs no change.
    QVERIFY_THROWS_EXCEPTION(VxError, nameField.SetValue(QStringLiteral("verboten")));
    QCOMPARE(nameField.AsString(), QStringLiteral("Berta"));
    nameField.SetText(QStringLiteral("-"));
    QVERIFY(nameField.IsNull());
    // Each set runs validate before change. The trimmed text Berta is what validate sees. For "-",
    // the handler's own SetValue(Null) validates and changes with an empty string.
    QCOMPARE(seen, (QStringList{"validate Berta", "change Berta", "validate verboten", "validate ",
                                "change "}));
}

// A validate handler that sets its own field decides what is stored: its value, with the change
// handlers run once for it; when the handler then refuses the set, the record keeps its value
// and no change handler runs.
void TestCClientDataSet::validateHandlerSetsTheFieldItself_data()
{
    QTest::addColumn<bool>("silently");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QStringList>("changes");
    QTest::newRow("set") << false << false << QStringList{"change KLEIN"};
    QTest::newRow("set silently") << true << false << QStringList{"change KLEIN"};
    QTest::newRow("set, then refused") << false << true << QStringList();
    QTest::newRow("set silently, then refused") << true << true << QStringList();
}

void TestCClientDataSet::validateHandlerSetsTheFieldItself()
{
    QFETCH(bool, silently);
    QFETCH(bool, refuse);
    QFETCH(QStringList, changes);
    CClientDataSet ds;
    openWithRows(ds, {"A"});
    CField &nameField = ds.FieldByName(QStringLiteral("Name"));
    int validated = 0;
    nameField.OnValidate = [&](CField &f) {
        ++validated;
        if (f.AsString() != u"klein")
            return;
        // Both ways of setting KLEIN, through SetFieldValueSilently by index or through SetValue
        // on the field, must lead to the same outcome.
        if (silently)
            ds.SetFieldValueSilently(f.Index(), QStringLiteral("KLEIN"));
        else
            f.SetValue(QStringLiteral("KLEIN"));
        // The value being set reads as the handler's from now on.
        QCOMPARE(f.AsString(), QStringLiteral("KLEIN"));
        if (refuse)
            throw VxError(QStringLiteral("Bitte in Großbuchstaben."));
    };
    QStringList seen;
    nameField.OnChange = [&](CField &f) { seen << QStringLiteral("change ") + f.AsString(); };
    ds.Edit();
    if (refuse)
        QVERIFY_THROWS_EXCEPTION(VxError, nameField.SetText(QStringLiteral("klein")));
    else
        nameField.SetText(QStringLiteral("klein"));
    // In every row the value is KLEIN. Even when the handler throws after its own set, the value
    // it set remains.
    QCOMPARE(nameField.AsString(), QStringLiteral("KLEIN"));
    // A single validation: the handler's own set does not run the handler again.
    QCOMPARE(validated, 1);
    QCOMPARE(seen, changes);
    ds.Post();
    QCOMPARE(name(ds), QStringLiteral("KLEIN"));
}

void TestCClientDataSet::calculatedAndLookupFields()
{
    // Lookup data set: kinds by key.
    CClientDataSet kinds;
    CFieldDefs kdefs;
    kdefs.Add(QStringLiteral("KindId"), CFieldType::Integer);
    kdefs.Add(QStringLiteral("KindName"), CFieldType::Text, 20);
    kinds.SetFieldDefs(kdefs);
    kinds.CreateDataSet();
    kinds.AppendRawRow({1, QStringLiteral("Fonds")});
    kinds.AppendRawRow({2, QStringLiteral("Aktie")});

    // The same checks run once with the lookup cache off and once with it on; each must hold
    // either way.
    for (bool cached : {false, true}) {
        RecordingDataSet ds;
        CFieldDefs defs = personDefs();
        defs.Add(QStringLiteral("Kind"), CFieldType::Integer);
        CFieldDef &calc = defs.Add(QStringLiteral("Double"), CFieldType::Bcd);
        calc.kind = CFieldKind::Calculated;
        CFieldDef &look = defs.Add(QStringLiteral("KindText"), CFieldType::Text, 20);
        look.kind = CFieldKind::Lookup;
        look.keyFields = QStringLiteral("Kind");
        look.lookupKeyFields = QStringLiteral("KindId");
        look.lookupResultField = QStringLiteral("KindName");
        // KindText shows the KindName of the row in kinds whose KindId equals this row's Kind.
        look.lookupDataSet = &kinds;
        look.lookupCache = cached;
        ds.SetFieldDefs(defs);
        int calcRuns = 0;
        // OnCalcFields runs in CalcFields state and writes Double = Amount * 2.
        ds.Events().OnCalcFields = [&](CClientDataSet &d) {
            ++calcRuns;
            QCOMPARE(d.State(), CDataSetState::CalcFields);
            d.FieldByName(QStringLiteral("Double"))
                .SetValue(Var::fromMoney(d.FieldByName(QStringLiteral("Amount")).AsMoney() *
                                         Money::fromInt(2)));
        };
        ds.CreateDataSet();
        // Row A has Amount 5 and Kind 2 (Aktie). Row B has Amount 7 and Kind 1 (Fonds).
        ds.AppendRawRow(
            {1, QStringLiteral("A"), Var::fromMoney(Money::fromInt(5)), Var::null(), 2});
        ds.AppendRawRow(
            {2, QStringLiteral("B"), Var::fromMoney(Money::fromInt(7)), Var::null(), 1});
        ds.First();
        const int kindText = ds.FieldIndex(QStringLiteral("KindText"));
        const int doubled = ds.FieldIndex(QStringLiteral("Double"));

        // Another row is calculated on demand without moving the cursor.
        ds.log.clear();
        // Reading row 1 (B) computes 7 * 2 = 14 and Fonds while the cursor stays on A, and no hook
        // is logged.
        QVERIFY(Var::equals(ds.RecordValue(1, doubled), Var::fromMoney(Money::fromInt(14))));
        QCOMPARE(ds.RecordValue(1, kindText).toString(), QStringLiteral("Fonds"));
        QCOMPARE(ds.RecNo(), 1);
        QVERIFY(ds.log.isEmpty());
        QCOMPARE(ds.FieldByName(QStringLiteral("KindText")).AsString(), QStringLiteral("Aktie"));
        QCOMPARE(ds.State(), CDataSetState::Browse);

        // Editing recalculates after each change; choosing a shown lookup value sets the key.
        ds.Edit();
        // 1,5 * 2 = 3, recalculated as soon as the field changes during the edit.
        ds.FieldByName(QStringLiteral("Amount")).SetText(QStringLiteral("1,5"));
        QCOMPARE(ds.FieldByName(QStringLiteral("Double")).AsString(), QStringLiteral("3"));
        // Setting the lookup field searches kinds by KindName and writes the KindId it finds, 1,
        // into Kind. A name that kinds lacks throws.
        ds.FieldByName(QStringLiteral("KindText")).SetValue(QStringLiteral("Fonds"));
        QCOMPARE(ds.FieldByName(QStringLiteral("Kind")).AsInteger(), 1);
        QVERIFY_THROWS_EXCEPTION(
            VxError,
            ds.FieldByName(QStringLiteral("KindText")).SetValue(QStringLiteral("Anleihe")));
        // A calculated field refuses a direct SetValue while the data set is being edited.
        QVERIFY_THROWS_EXCEPTION(VxError, ds.FieldByName(QStringLiteral("Double")).SetValue(1));
        ds.Post();
        QCOMPARE(ds.FieldByName(QStringLiteral("KindText")).AsString(), QStringLiteral("Fonds"));

        // A filter over a calculated field.
        ds.SetFilter(QStringLiteral("Double > 10"));
        ds.SetFiltered(true);
        // A's Amount is now 1,5, so its Double is 3; only B's 14 passes "Double > 10".
        QCOMPARE(visibleNames(ds), QStringList{"B"});
        QVERIFY(calcRuns > 0);
    }
}

// A calculation that is empty for a row without a record number gives the posted row its value
// at once, and an edit's post keeps it current.
void TestCClientDataSet::postedRowCalculatedWithItsRecordNumber()
{
    CClientDataSet ds;
    CFieldDefs defs = personDefs();
    defs.Add(QStringLiteral("Label"), CFieldType::Text, 60).kind = CFieldKind::Calculated;
    ds.SetFieldDefs(defs);
    ds.Events().OnCalcFields = [](CClientDataSet &d) {
        // The calculation leaves Label empty while RecNo is 0 or less, as it is for a row being
        // inserted.
        if (d.RecNo() > 0)
            d.FieldByName(QStringLiteral("Label"))
                .SetValue(d.FieldByName(QStringLiteral("Name")).AsString() + QStringLiteral("!"));
    };
    ds.CreateDataSet();
    // The first row of an empty data set has no record number while it is inserted.
    ds.Append();
    ds.FieldByName(QStringLiteral("Id")).SetValue(1);
    ds.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("Neu"));
    // While the first row of an empty set is inserted, RecNo is not positive, so Label stays
    // empty.
    QCOMPARE(ds.FieldByName(QStringLiteral("Label")).AsString(), QString());
    ds.Post();
    // The post calculates again with record number 1, giving Neu!. RecordValue(0, …) shows that
    // the stored row has the value too.
    QCOMPARE(ds.FieldByName(QStringLiteral("Label")).AsString(), QStringLiteral("Neu!"));
    QCOMPARE(ds.RecordValue(0, ds.FieldIndex(QStringLiteral("Label"))).toString(),
             QStringLiteral("Neu!"));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("Alt"));
    ds.Post();
    // The post of the edit calculates again, from the new Name.
    QCOMPARE(ds.FieldByName(QStringLiteral("Label")).AsString(), QStringLiteral("Alt!"));
}

void TestCClientDataSet::storedRowsReadWithoutMovingCursor()
{
    RecordingDataSet ds;
    openWithRows(ds, {"A", "B", "C"});
    ds.SetRecNo(2);
    ds.log.clear();

    QCOMPARE(ds.StoredValue(2, 1).toString(), QStringLiteral("C"));
    QCOMPARE(ds.RecordValue(0, 1).toString(), QStringLiteral("A"));
    // RecordValue past the shown rows gives Null, while StoredValue past the stored rows throws.
    QVERIFY(Var::isNull(ds.RecordValue(7, 1)));
    QVERIFY_THROWS_EXCEPTION(VxError, ds.StoredValue(3, 0));
    // With result fields separated by ";", Lookup returns a list in that order, so item 0 is the
    // Name of Id 3.
    QCOMPARE(
        ds.Lookup(QStringLiteral("Id"), 3, QStringLiteral("Name;Day")).toList().value(0).toString(),
        QStringLiteral("C"));

    // Reading another row through the fields, then back to the current one.
    ds.SetReadRow(ds.StoredBookmark(0));
    QCOMPARE(name(ds), QStringLiteral("A"));
    ds.ClearReadRow();
    QCOMPARE(name(ds), QStringLiteral("B"));

    // Writing a stored row by index: converted to the field type, no events.
    ds.SetStoredValue(0, 3, QStringLiteral("2021-03-04"));
    QCOMPARE(ds.StoredValue(0, 3).toDate(), QDate(2021, 3, 4));
    QVERIFY_THROWS_EXCEPTION(VxError, ds.SetStoredValue(0, 3, QStringLiteral("morgen")));

    // Silent writes skip the read-only check and the field handlers.
    ds.FieldByName(QStringLiteral("Name")).SetReadOnly(true);
    ds.FieldByName(QStringLiteral("Name")).OnChange = [](CField &) { QFAIL("change handler"); };
    // Field index 1 (Name) of the current row B, which is stored row 1, is written in spite of the
    // read-only flag and the failing OnChange.
    ds.SetFieldValueSilently(1, QStringLiteral("still"));
    QCOMPARE(ds.StoredValue(1, 1).toString(), QStringLiteral("still"));

    // After all these reads and writes the cursor is still on record 2, and no hook has run.
    QCOMPARE(ds.RecNo(), 2);
    QVERIFY(ds.log.isEmpty());
}

// A lookup field asks its list once per row shown, so Lookup finds keys through an index of
// the list: whatever changes the list's rows, their values or which of them are shown, the next
// lookup answers from the rows as they are now (the first shown row with the key).
void TestCClientDataSet::lookupFollowsEveryChangeOfTheRows_data()
{
    // Each row brings a change to the rows and a list of lookups (key field, key, result field,
    // expected result) to run after it.
    QTest::addColumn<RowChange>("change");
    QTest::addColumn<LookupChecks>("checks");
    // Null as the expected result means the key is not found.
    const QVariant none = Var::null();
    const auto locate = [](CClientDataSet &ds, int id) {
        QVERIFY(ds.Locate(QStringLiteral("Id"), id));
    };

    QTest::newRow("appended") << RowChange([](CClientDataSet &ds) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Id")).SetValue(5);
        setName(ds, QStringLiteral("Dora"));
        ds.Post();
    }) << LookupChecks{{"Name", "Dora", "Id", 5}, {"Id", 5, "Name", "Dora"}};
    // Bernd is already in the rows with Ids 2 and 4. The new Bernd with Id 6, inserted in front of
    // Anna, becomes the first Bernd shown.
    QTest::newRow("inserted in front of a doubled name") << RowChange([](CClientDataSet &ds) {
        ds.First();
        ds.Insert();
        ds.FieldByName(QStringLiteral("Id")).SetValue(6);
        setName(ds, QStringLiteral("Bernd"));
        ds.Post();
    }) << LookupChecks{{"Name", "Bernd", "Id", 6}, {"Id", 6, "Name", "Bernd"}};
    QTest::newRow("name edited") << RowChange([locate](CClientDataSet &ds) {
        locate(ds, 3);
        ds.Edit();
        setName(ds, QStringLiteral("Carla-Marie"));
        ds.Post();
    })
                                 << LookupChecks{{"Name", "Carla", "Id", none},
                                                 {"Name", "Carla-Marie", "Id", 3},
                                                 {"Id", 3, "Name", "Carla-Marie"}};
    QTest::newRow("key edited") << RowChange([locate](CClientDataSet &ds) {
        locate(ds, 1);
        ds.Edit();
        ds.FieldByName(QStringLiteral("Id")).SetValue(7);
        ds.Post();
    }) << LookupChecks{{"Id", 1, "Name", none}, {"Id", 7, "Name", "Anna"}};
    // After Clear the Name is Null, and a Null key now finds Id 3, where before the change it
    // found nothing.
    QTest::newRow("name emptied") << RowChange([locate](CClientDataSet &ds) {
        locate(ds, 3);
        ds.Edit();
        ds.FieldByName(QStringLiteral("Name")).Clear();
        ds.Post();
    }) << LookupChecks{{"Name", none, "Id", 3}, {"Name", "Carla", "Id", none}};
    // Cancel restores Carla, so Chris must not be found even though it was typed.
    QTest::newRow("edit cancelled") << RowChange([locate](CClientDataSet &ds) {
        locate(ds, 3);
        ds.Edit();
        setName(ds, QStringLiteral("Chris"));
        ds.Cancel();
    }) << LookupChecks{{"Name", "Chris", "Id", none}, {"Name", "Carla", "Id", 3}};
    QTest::newRow("insert cancelled") << RowChange([](CClientDataSet &ds) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Id")).SetValue(5);
        setName(ds, QStringLiteral("Dora"));
        ds.Cancel();
    }) << LookupChecks{{"Name", "Dora", "Id", none}, {"Id", 5, "Name", none}};
    // With the first Bernd (Id 2) deleted, the other Bernd (Id 4) is found.
    QTest::newRow("first of a doubled name deleted") << RowChange([locate](CClientDataSet &ds) {
        locate(ds, 2);
        ds.Delete();
    }) << LookupChecks{{"Name", "Bernd", "Id", 4}, {"Id", 2, "Name", none}};
    QTest::newRow("rows deleted at once") << RowChange([locate](CClientDataSet &ds) {
        locate(ds, 2);
        const CBookmark bernd = ds.GetBookmark();
        locate(ds, 1);
        ds.DeleteRows({bernd, ds.GetBookmark()});
    }) << LookupChecks{{"Name", "Bernd", "Id", 4}, {"Id", 1, "Name", none}};
    // SetStoredValue turns Anna in stored row 0 into Xaver, and the lookups must see it like any
    // other change.
    QTest::newRow("stored value written")
        << RowChange([](CClientDataSet &ds) { ds.SetStoredValue(0, 1, QStringLiteral("Xaver")); })
        << LookupChecks{{"Name", "Anna", "Id", none}, {"Name", "Xaver", "Id", 1}};
    QTest::newRow("value set silently") << RowChange([locate](CClientDataSet &ds) {
        locate(ds, 1);
        ds.SetFieldValueSilently(1, QStringLiteral("Xaver"));
    }) << LookupChecks{{"Name", "Anna", "Id", none}, {"Name", "Xaver", "Id", 1}};
    // After EmptyDataSet and one raw row, none of the old keys remain, and only Zoe (Id 9) is
    // found.
    QTest::newRow("emptied and filled again") << RowChange([](CClientDataSet &ds) {
        ds.EmptyDataSet();
        ds.AppendRawRow({9, QStringLiteral("Zoe")});
    }) << LookupChecks{{"Name", "Anna", "Id", none}, {"Name", "Zoe", "Id", 9}};
    // The copy holds Ute (Id 1) and Anna (Id 2) and replaces all four rows, so Carla is gone.
    QTest::newRow("rows restored from a copy")
        << RowChange([](CClientDataSet &ds) {
               CClientDataSet other;
               openWithRows(other, {"Ute", "Anna"});
               ds.RestoreRows(other.CopyRows());
           })
        << LookupChecks{
               {"Name", "Anna", "Id", 2}, {"Id", 1, "Name", "Ute"}, {"Name", "Carla", "Id", none}};
    // While Id 2 is hidden, the first Bernd shown is Id 4. Shown again, Id 2 comes first.
    QTest::newRow("filtered, then shown again") << RowChange([](CClientDataSet &ds) {
        ds.SetFilter(QStringLiteral("Id <> 2"));
        ds.SetFiltered(true);
        QVERIFY(Var::equals(
            lookUpTwice(ds, QStringLiteral("Name"), QStringLiteral("Bernd"), QStringLiteral("Id")),
            4));
        ds.SetFiltered(false);
    }) << LookupChecks{{"Name", "Bernd", "Id", 2}};
    // Carla renamed to Zed fails "Name <> 'Zed'" and is hidden, so neither Carla, nor Zed, nor Id
    // 3 is found.
    QTest::newRow("edited out of the filter") << RowChange([locate](CClientDataSet &ds) {
        ds.SetFilter(QStringLiteral("Name <> 'Zed'"));
        ds.SetFiltered(true);
        QVERIFY(Var::equals(
            lookUpTwice(ds, QStringLiteral("Name"), QStringLiteral("Carla"), QStringLiteral("Id")),
            3));
        locate(ds, 3);
        ds.Edit();
        setName(ds, QStringLiteral("Zed"));
        ds.Post();
    })
                                              << LookupChecks{{"Name", "Carla", "Id", none},
                                                              {"Name", "Zed", "Id", none},
                                                              {"Id", 3, "Name", none}};
    // Entry i names the old row that goes to place i, so the rows become Bernd (4), Carla, Bernd
    // (2), Anna, and the first Bernd is Id 4.
    QTest::newRow("rows put into a new order") << RowChange([](CClientDataSet &ds) {
        ds.ArrangeRows({3, 2, 1, 0});
    }) << LookupChecks{{"Name", "Bernd", "Id", 4}};
    // SetFiltered while closed takes effect at Open: only Ids 3 and 4 are shown, so Anna is not
    // found.
    QTest::newRow("closed and opened again") << RowChange([](CClientDataSet &ds) {
        ds.SetFilter(QStringLiteral("Id > 2"));
        ds.Close();
        ds.SetFiltered(true);
        ds.Open();
    }) << LookupChecks{{"Name", "Bernd", "Id", 4}, {"Name", "Anna", "Id", none}};
}

void TestCClientDataSet::lookupFollowsEveryChangeOfTheRows()
{
    QFETCH(RowChange, change);
    QFETCH(LookupChecks, checks);
    CClientDataSet ds;
    // Rows with Ids 1 to 4: Anna, Bernd, Carla and Bernd, each with Amount 10 * Id.
    openWithRows(ds, {"Anna", "Bernd", "Carla", "Bernd"});
    const auto lookup = [&ds](const QVariantList &check) {
        return lookUpTwice(ds, check[0].toString(), check[1], check[2].toString());
    };
    // Every key looked up before the change, so that the lookups after it would meet an index
    // of the rows of before.
    for (const QVariantList &check : checks)
        lookup(check);
    // Before the change, the first Bernd is Id 2 and a Null name finds nothing.
    QVERIFY(Var::equals(
        lookUpTwice(ds, QStringLiteral("Name"), QStringLiteral("Bernd"), QStringLiteral("Id")), 2));
    QVERIFY(
        Var::isNull(lookUpTwice(ds, QStringLiteral("Name"), Var::null(), QStringLiteral("Id"))));
    // A money key is found as well (by searching the rows).
    QCOMPARE(lookUpTwice(ds, QStringLiteral("Amount"), Var::fromMoney(Money::fromInt(30)),
                         QStringLiteral("Name"))
                 .toString(),
             QStringLiteral("Carla"));

    change(ds);
    // A failed QVERIFY inside the change returns only from the lambda, so the failure is checked
    // here before the lookups run.
    if (QTest::currentTestFailed())
        return;
    for (const QVariantList &check : checks) {
        const Variant found = lookup(check);
        QVERIFY2(Var::equals(found, check[3]),
                 qPrintable(QStringLiteral("%1 = %2 gives %3, expected %4")
                                .arg(check[0].toString(), check[1].toString(),
                                     Var::toDisplayText(found), Var::toDisplayText(check[3]))));
    }
}

void TestCClientDataSet::copyAndRestoreRows()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B", "C"});
    ds.SetFilter(QStringLiteral("Name <> 'A'"));
    ds.SetFiltered(true);
    ds.Last();
    const CDataSetRows saved = ds.CopyRows();
    // CopyRows keeps every stored row, including hidden A, and currentRow is the stored index of
    // the cursor's row, C (2).
    QCOMPARE(saved.rows.size(), size_t(3)); // hidden rows too
    QCOMPARE(saved.currentRow, qsizetype(2));

    ds.First();
    ds.Delete();
    ds.Append();
    ds.FieldByName(QStringLiteral("Id")).SetValue(9);
    setName(ds, QStringLiteral("neu"));
    ds.Post();
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Amount")).SetValue(Var::fromMoney(Money::fromInt(99)));
    ds.Post();

    // RestoreRows brings back the three copied rows and drops the appended "neu". The cursor
    // returns to the saved row C with its Amount of 30, and the filter set before still hides A.
    ds.RestoreRows(saved);
    QCOMPARE(storedNames(ds), (QStringList{"A", "B", "C"}));
    QCOMPARE(visibleNames(ds), (QStringList{"B", "C"}));
    QCOMPARE(name(ds), QStringLiteral("C"));
    QVERIFY(Var::equals(ds.FieldByName(QStringLiteral("Amount")).Value(),
                        Var::fromMoney(Money::fromInt(30))));

    // Restoring into a data set whose fields are in another order matches them by name;
    // a field the copy lacks is Null.
    CClientDataSet other;
    CFieldDefs defs;
    defs.Add(QStringLiteral("Day"), CFieldType::Date);
    defs.Add(QStringLiteral("Extra"), CFieldType::Text, 5);
    // "name" differs from "Name" only in case and still receives the Name values. Id and Amount
    // have no field here and are left out.
    defs.Add(QStringLiteral("name"), CFieldType::Text, 40);
    other.SetFieldDefs(defs);
    other.CreateDataSet();
    other.RestoreRows(saved);
    QCOMPARE(other.RecordCount(), 3);
    QCOMPARE(other.RecordValue(1, 2).toString(), QStringLiteral("B"));
    QCOMPARE(other.RecordValue(1, 0).toDate(), QDate(2020, 1, 3));
    QVERIFY(Var::isNull(other.RecordValue(1, 1)));
    // This data set has no filter, so the saved current row C is record 3.
    QCOMPARE(other.RecNo(), 3);

    // Rows filled in place replace them all: the fields not written are Null, the filter
    // applies, the cursor is on the first shown row.
    other.SetFilter(QStringLiteral("name <> 'x0'"));
    other.SetFiltered(true);
    // FillRows hands each row's values, indexed by field, to the callback. Only field 2 (name) is
    // written, as x0, x1 and x2, and the filter then hides x0.
    other.FillRows(
        3, [](qsizetype row, Variant *values) { values[2] = QStringLiteral("x%1").arg(row); });
    QCOMPARE(other.RecordCount(), 2);
    // The cursor is on the first shown row, x1, record 1.
    QCOMPARE(other.RecNo(), 1);
    QCOMPARE(other.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("x1"));
    QVERIFY(Var::isNull(other.RecordValue(1, 0)));
    QVERIFY(Var::isNull(other.RecordValue(1, 1)));
}

void TestCClientDataSet::arrangeRowsReordersWithoutCopying()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B", "C", "D"});
    ds.SetFilter(QStringLiteral("Name <> 'C'"));
    ds.SetFiltered(true);
    ds.Last();
    const CBookmark before = ds.GetBookmark();
    ds.Edit();
    setName(ds, QStringLiteral("geändert"));

    // As RestoreRows of a reordered copy: the edit is dropped, bookmarks of before are gone,
    // the filter applies and the cursor is on the first shown row.
    ds.ArrangeRows({2, 3, 0, 1});
    QVERIFY(!ds.IsEditing());
    // Entry i of the vector names the old stored row that goes to place i: {2, 3, 0, 1} on A, B,
    // C, D gives C, D, A, B. The filter still hides C.
    QCOMPARE(storedNames(ds), (QStringList{"C", "D", "A", "B"}));
    QCOMPARE(visibleNames(ds), (QStringList{"D", "A", "B"}));
    QCOMPARE(name(ds), QStringLiteral("D"));
    QCOMPARE(ds.RecNo(), 1);
    QVERIFY(!ds.BookmarkValid(before));
    // Stored row 2 is now A, whose Id is 1.
    QCOMPARE(ds.StoredValue(2, 0).toInt(), 1);

    // Anything but a permutation of all stored rows is refused and changes nothing.
    for (const std::vector<qsizetype> &wrong :
         {std::vector<qsizetype>{0, 1, 2}, std::vector<qsizetype>{0, 1, 2, 2},
          std::vector<qsizetype>{0, 1, 2, 4}, std::vector<qsizetype>{-1, 1, 2, 3}})
        QVERIFY_THROWS_EXCEPTION(VxError, ds.ArrangeRows(wrong));
    // The refused vectors were one row short, repeated an index, named row 4 of four rows, or
    // started at -1. The arrangement from before stays.
    QCOMPARE(storedNames(ds), (QStringList{"C", "D", "A", "B"}));
}

// A list of many rows of which a screenful is read: each row is written when it, or a row
// stored near it, is first read, from what the filler holds; every way of reading, changing or
// dropping the rows sees them as if all had been written at once.
void TestCClientDataSet::rowsWrittenWhenRead()
{
    CClientDataSet kinds;
    CFieldDefs kindDefs;
    kindDefs.Add(QStringLiteral("KindId"), CFieldType::Integer);
    kindDefs.Add(QStringLiteral("KindName"), CFieldType::Text, 20);
    kinds.SetFieldDefs(kindDefs);
    kinds.CreateDataSet();
    kinds.AppendRawRow({0, QStringLiteral("gerade")});
    kinds.AppendRawRow({1, QStringLiteral("ungerade")});

    CClientDataSet ds;
    CFieldDefs defs = personDefs();
    CFieldDef &look = defs.Add(QStringLiteral("Kind"), CFieldType::Text, 20);
    look.kind = CFieldKind::Lookup;
    look.keyFields = QStringLiteral("Id");
    look.lookupKeyFields = QStringLiteral("KindId");
    look.lookupResultField = QStringLiteral("KindName");
    look.lookupDataSet = &kinds;
    ds.SetFieldDefs(defs);
    ds.CreateDataSet();

    // 20000 rows, far more than the first reads touch, so the count of written rows shows how many
    // have been filled.
    constexpr int count = 20000;
    int written = 0;
    {
        // What the rows are made of lives in the filler alone.
        auto names = std::make_shared<QStringList>();
        for (int i = 0; i < count; ++i)
            *names << QStringLiteral("P%1").arg(i);
        // The filler writes field 0 (Id, 0 or 1, the lookup key), 1 (Name) and 3 (Day), and leaves
        // field 2 (Amount) Null. It keeps the names through its shared pointer after the block
        // ends.
        ds.FillRowsWhenRead(count, [names, &written](qsizetype row, Variant *values) {
            ++written;
            values[0] = qint64(row % 2); // keys of the lookup
            values[1] = names->at(row);
            values[3] = QDate(2024, 1, 1).addDays(row % 366);
        });
    }
    QCOMPARE(ds.RecordCount(), count);
    QCOMPARE(ds.RecNo(), 1);
    QCOMPARE(name(ds), QStringLiteral("P0"));
    // Opening on record 1 has filled some rows but not all of them.
    QVERIFY2(written > 0 && written < count, qPrintable(QString::number(written)));

    // Read anywhere, the row is as written; a field the filler left out is Null; lookups work.
    QCOMPARE(ds.RecordValue(count - 1, 1).toString(), QStringLiteral("P19999"));
    QVERIFY(Var::isNull(ds.RecordValue(count - 1, 2)));
    // Field 4 is the lookup Kind: row 19999 has Id 19999 % 2 = 1, so it reads "ungerade".
    QCOMPARE(ds.RecordValue(count - 1, 4).toString(), QStringLiteral("ungerade"));
    QCOMPARE(ds.StoredValue(12345, 3).toDate(), QDate(2024, 1, 1).addDays(12345 % 366));
    QVERIFY(written < count);

    // Put into another order, deleted and appended to, without the rows read before.
    std::vector<qsizetype> reversed(count);
    for (int i = 0; i < count; ++i)
        reversed[size_t(i)] = count - 1 - i;
    ds.ArrangeRows(reversed);
    QCOMPARE(name(ds), QStringLiteral("P19999"));
    ds.SetRecNo(count / 2);
    // After the reversal, record 10000 is index 9999, which held old row 20000 - 1 - 9999 = 10000,
    // so P10000 is deleted.
    const QString deleted = name(ds);
    ds.Delete();
    QCOMPARE(ds.RecordCount(), count - 1);
    ds.AppendRawRow({-1, QStringLiteral("neu")});
    // 19999 rows are left, so the appended "neu" is at index 19999.
    QCOMPARE(ds.RecordValue(count - 1, 1).toString(), QStringLiteral("neu"));

    // A search goes over all rows; it finds what any row holds and not what was deleted.
    QCOMPARE(ds.Lookup(QStringLiteral("Name"), QStringLiteral("P7"), QStringLiteral("Id")).toInt(),
             1);
    // P7 has Id 7 % 2 = 1. The deleted P10000 is no longer found.
    QVERIFY(Var::isNullOrEmpty(ds.Lookup(QStringLiteral("Name"), deleted, QStringLiteral("Id"))));
    const CDataSetRows copy = ds.CopyRows();
    QCOMPARE(qsizetype(copy.rows.size()), qsizetype(count));
    QCOMPARE(copy.rows.front().at(1).toString(), QStringLiteral("P19999"));
    // Searching and copying have read every remaining row and the deleted one had been read
    // before, so each of the 20000 rows has been filled exactly once.
    QCOMPARE(written, count);

    // Rows replaced or dropped before they were read go without being written.
    written = 0;
    ds.FillRowsWhenRead(count, [&written](qsizetype, Variant *values) {
        ++written;
        values[1] = QStringLiteral("x");
    });
    // A second FillRowsWhenRead replaces all rows without calling the first filler again for the
    // rows not yet read. Only the 3 new rows remain, filled by the new filler.
    const int afterFill = written;
    ds.FillRowsWhenRead(3, [](qsizetype row, Variant *values) { values[0] = qint64(row); });
    QCOMPARE(written, afterFill);
    QCOMPARE(ds.RecordCount(), 3);
    QCOMPARE(ds.RecordValue(2, 0).toInt(), 2);
    ds.FillRowsWhenRead(count, [](qsizetype, Variant *values) { values[1] = QStringLiteral("y"); });
    // EmptyDataSet right after a refill leaves no rows.
    ds.EmptyDataSet();
    QCOMPARE(ds.RecordCount(), 0);
}

void TestCClientDataSet::inMemoryTableAndPacket()
{
    CClientDataSet ds;
    // Without field definitions, both Open and CreateDataSet throw.
    QVERIFY_THROWS_EXCEPTION(VxError, ds.Open()); // no fields
    QVERIFY_THROWS_EXCEPTION(VxError, ds.CreateDataSet());

    // The packet of three columns as an in-memory table describes them.
    const QString packet = QStringLiteral(
        "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Bez\" fieldtype=\"String\" WIDTH=\"50\"/>"
        "<FIELD attrname=\"Betrag\" fieldtype=\"fixed\" WIDTH=\"18\" DECIMALS=\"2\"/>"
        "<FIELD attrname=\"Datum\" fieldtype=\"Date\"/>"
        "<FIELD attrname=\"Notiz\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA/></DATAPACKET>");
    // The METADATA fields become the field definitions. String with WIDTH becomes Text of that
    // size. fixed with WIDTH and DECIMALS becomes Bcd with that precision and scale. bin.hex with
    // SUBTYPE Text becomes Memo.
    ds.CreateDataSetFromPacket(packet);
    QVERIFY(ds.Active());
    QVERIFY(ds.IsEmpty());
    QCOMPARE(ds.FieldCount(), 4);
    QCOMPARE(ds.Field(0)->DataType(), CFieldType::Text);
    QCOMPARE(ds.Field(0)->Size(), 50);
    QCOMPARE(ds.Field(1)->DataType(), CFieldType::Bcd);
    QCOMPARE(ds.Field(1)->Precision(), 18);
    QCOMPARE(ds.Field(1)->Scale(), 2);
    QCOMPARE(ds.Field(2)->DataType(), CFieldType::Date);
    QCOMPARE(ds.Field(3)->DataType(), CFieldType::Memo);

    // Rows survive closing; reopening shows them again.
    ds.Append();
    ds.Field(0)->SetValue(QStringLiteral("eins"));
    ds.Post();
    ds.Close();
    ds.Open();
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds.Field(0)->AsString(), QStringLiteral("eins"));

    // Emptying during an edit drops the edit with the rows.
    ds.Edit();
    ds.Field(0)->SetValue(QStringLiteral("zwei"));
    ds.EmptyDataSet();
    QCOMPARE(ds.State(), CDataSetState::Browse);
    QVERIFY(ds.IsEmpty());

    // Unclosed markup and a document without a DATAPACKET are both refused.
    QVERIFY_THROWS_EXCEPTION(VxError, ds.CreateDataSetFromPacket(QStringLiteral("<DATAPACKET>")));
    QVERIFY_THROWS_EXCEPTION(VxError, ds.CreateDataSetFromPacket(QStringLiteral("<x/>")));
}

void TestCClientDataSet::bulkLoadFromQuery_data()
{
    VxTestDatabases::addRows();
}

void TestCClientDataSet::bulkLoadFromQuery()
{
    QFETCH(QString, dbKind);
    VxTestDb db(dbKind);
    {
        QSqlQuery q(db.db());
        // qty is BIGINT so that 3000000000 fits. amount has four places, like the scale 4 of its
        // field.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (id INTEGER NOT NULL, name VARCHAR(20), "
                                      "amount DECIMAL(18,4), day DATE, qty BIGINT)")));
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO t VALUES (1, 'eins', 1234.5678, '2005-12-31', 7), "
            "(2, NULL, NULL, NULL, NULL), (3, 'drei', -0.0001, '2024-02-29', 3000000000)")));
    }
    RecordingDataSet ds;
    CFieldDefs defs;
    defs.Add(QStringLiteral("qty"), CFieldType::LargeInt);
    // Fields are matched to query columns by name, without regard to case or order: ID takes id,
    // and qty comes first here but last in the query.
    defs.Add(QStringLiteral("ID"), CFieldType::Integer, 0, true);
    defs.Add(QStringLiteral("name"), CFieldType::Text, 20);
    CFieldDef &amount = defs.Add(QStringLiteral("amount"), CFieldType::Bcd, 18);
    amount.scale = 4;
    defs.Add(QStringLiteral("day"), CFieldType::Date);
    // notInQuery has no column in the query and stays Null.
    defs.Add(QStringLiteral("notInQuery"), CFieldType::Text, 5);
    ds.SetFieldDefs(defs);
    ds.CreateDataSet();
    ds.log.clear();
    QSignalSpy inserted(&ds, &CClientDataSet::recordInserted);
    QSignalSpy changed(&ds, &CClientDataSet::dataSetChanged);

    QSqlQuery q(db.db());
    // LoadFromQuery works on a forward-only query, so it never needs to go back in the result.
    q.setForwardOnly(true);
    QVERIFY(q.exec(QStringLiteral("SELECT id, name, amount, day, qty FROM t ORDER BY id")));
    // The answer is the number of rows loaded.
    QCOMPARE(ds.LoadFromQuery(q), qint64(3));

    QCOMPARE(inserted.count(), 0); // no per-row notifications
    QCOMPARE(changed.count(), 1);
    QVERIFY(ds.log.isEmpty()); // and no hooks
    QCOMPARE(ds.RecordCount(), 3);
    QCOMPARE(ds.RecNo(), 1);
    QCOMPARE(ds.FieldByName(QStringLiteral("id")).AsInteger(), 1);
    QVERIFY(Var::equals(ds.FieldByName(QStringLiteral("amount")).Value(),
                        Var::fromMoney(*Money::fromString("1234.5678"))));
    // Day arrives as a QDate, whatever type the driver returns for it.
    QCOMPARE(ds.FieldByName(QStringLiteral("day")).Value().metaType().id(), int(QMetaType::QDate));
    QCOMPARE(ds.FieldByName(QStringLiteral("day")).AsDate(), QDate(2005, 12, 31));
    QVERIFY(ds.FieldByName(QStringLiteral("notInQuery")).IsNull());
    ds.Next();
    for (const char *f : {"name", "amount", "day", "qty"})
        QVERIFY2(ds.FieldByName(QString::fromLatin1(f)).IsNull(), f);
    ds.Next();
    QCOMPARE(ds.FieldByName(QStringLiteral("qty")).AsInteger(), Q_INT64_C(3000000000));
    // AsString uses the German decimal comma and keeps all four places of -0.0001.
    QCOMPARE(ds.FieldByName(QStringLiteral("amount")).AsString(), QStringLiteral("-0,0001"));
    QCOMPARE(ds.FieldByName(QStringLiteral("day")).AsDate(), QDate(2024, 2, 29));
}

void TestCClientDataSet::bulkLoadFailureKeepsNoPartialRows()
{
    VxTestDb db(VxTestDatabases::SQLite);
    QSqlQuery q(db.db());
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (id INTEGER, day TEXT)")));
    // The second row holds text that is no date for the Date field.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1, '2005-12-31'), (2, 'kein Datum')")));
    CClientDataSet ds;
    CFieldDefs defs;
    defs.Add(QStringLiteral("id"), CFieldType::Integer);
    defs.Add(QStringLiteral("day"), CFieldType::Date);
    ds.SetFieldDefs(defs);
    ds.CreateDataSet();
    ds.AppendRawRow({5, QDate(2000, 1, 1)});
    QVERIFY(q.exec(QStringLiteral("SELECT id, day FROM t")));
    try {
        ds.LoadFromQuery(q);
        QFAIL("loaded a text that is no date");
    } catch (const VxError &e) {
        QVERIFY2(e.message().contains(u"kein Datum"), qPrintable(e.message()));
    }
    // The failed load leaves the data set empty: no row of the query is kept, and the row with Id
    // 5 added before is gone as well.
    QVERIFY(ds.IsEmpty());
    QSqlQuery notRun(db.db());
    // A query that was never executed is refused.
    QVERIFY_THROWS_EXCEPTION(VxError, ds.LoadFromQuery(notRun));
}

void TestCClientDataSet::disableControlsDefersNotifications()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B", "C"});
    QSignalSpy changed(&ds, &CClientDataSet::dataSetChanged);
    QSignalSpy removed(&ds, &CClientDataSet::recordRemoved);
    QSignalSpy current(&ds, &CClientDataSet::currentChanged);

    ds.DisableControls();
    // DisableControls nests, so two calls need two EnableControls before notifications flow again.
    ds.DisableControls();
    ds.Next();
    ds.EnableControls();
    QVERIFY(ds.ControlsDisabled());
    QCOMPARE(current.count(), 0);
    ds.EnableControls();
    QVERIFY(!ds.ControlsDisabled());
    // The cursor move held back while disabled comes out as a single currentChanged when the last
    // EnableControls runs.
    QCOMPARE(current.count(), 1); // only the cursor moved: no full refresh
    QCOMPARE(changed.count(), 0);

    ds.DisableControls();
    ds.Delete();
    ds.Append();
    ds.FieldByName(QStringLiteral("Id")).SetValue(4);
    ds.Post();
    QCOMPARE(removed.count(), 0);
    ds.EnableControls();
    // A delete, an append and a post made while disabled come out as one dataSetChanged and no
    // recordRemoved.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(removed.count(), 0);
    ds.EnableControls(); // unbalanced: ignored
    QVERIFY(!ds.ControlsDisabled());
}

// Notifications nobody is connected to are not sent; whoever is connected gets every one,
// however other views were connected and disconnected before.
void TestCClientDataSet::notificationsReachEveryConnectedView()
{
    CClientDataSet ds;
    openWithRows(ds, {"A", "B"});
    const auto edit = [&ds] {
        ds.Edit();
        ds.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("X"));
        ds.Post();
    };
    // A watcher of the object itself (as registries watch destroyed) is no view.
    QObject watcher;
    // The only connection is to destroyed, so the edit runs with no view connected, and it must
    // work all the same.
    connect(&ds, &QObject::destroyed, &watcher, [] {});
    edit();

    QSignalSpy first(&ds, &CClientDataSet::recordChanged);
    auto second = std::make_unique<QSignalSpy>(&ds, &CClientDataSet::recordChanged);
    QSignalSpy state(&ds, &CClientDataSet::stateChanged);
    edit();
    // Number of recordChanged signals a single edit gives; the other counts are measured against
    // it.
    const int changes = int(first.count()); // the edit, the field set, the post
    const int states = int(state.count());
    QVERIFY(changes >= 2);
    QVERIFY(states >= 2);
    // The second spy, connected right after the first, gets every signal too.
    QCOMPARE(second->count(), changes);

    // A view that goes away, one disconnected by its connection, all of one receiver at once:
    // the others still hear everything.
    second.reset();
    QObject receiver;
    int heard = 0;
    // Two connections go to one receiver. After own is disconnected, only stateChanged still
    // reaches heard. Disconnecting the receiver as a whole stops both.
    const QMetaObject::Connection own =
        connect(&ds, &CClientDataSet::recordChanged, &receiver, [&heard] { ++heard; });
    connect(&ds, &CClientDataSet::stateChanged, &receiver, [&heard] { ++heard; });
    edit();
    // One edit adds both signals to heard: changes + states.
    QCOMPARE(heard, changes + states);
    disconnect(own);
    edit();
    QCOMPARE(heard, changes + 2 * states);
    disconnect(&ds, nullptr, &receiver, nullptr);
    edit();
    QCOMPARE(heard, changes + 2 * states);
    // first, connected all along, heard all four edits, whatever other views connected or
    // disconnected in between.
    QCOMPARE(first.count(), 4 * changes);
    QCOMPARE(state.count(), 4 * states);
}

QTEST_GUILESS_MAIN(TestCClientDataSet)
#include "tst_cclientdataset.moc"
