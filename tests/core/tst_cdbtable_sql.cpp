// The table object on real tables, on every database of the run: field definitions, the
// generated INSERT, UPDATE and DELETE with the database state afterwards, rows changed by
// somebody else meanwhile, blobs, the statement trace and the table-instance registry.
#include "VxError.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"
#include "table/CDbTable.h"
#include "table/CDbTableFieldValues.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CObjectInfoMgr.h"

#include "VxTestAppDatabase.h"
#include "VxTestDatabases.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Builds the two-table schema every test installs. The third column argument marks the columns
// that fieldDefinitions expects to be required. KdLand's fourth argument is the server default,
// and insertEditDelete reads it back as "DE" after an INSERT that left the column out.
CDbSchema testSchema()
{
    CDbSchema schema(QStringLiteral("TableTests"), 1);
    // TstKunde has one column of each type whose mapping fieldDefinitions checks, with KdId as the
    // single-column primary key.
    schema.AddTable(QStringLiteral("TstKunde"))
        .Column({QStringLiteral("KdId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KdName"), CDbType::Text(40), true})
        .Column({QStringLiteral("KdBetrag"), CDbType::Decimal(18, 2)})
        .Column({QStringLiteral("KdGeburt"), CDbType::Date()})
        .Column({QStringLiteral("KdAktiv"), CDbType::Boolean(), true, true})
        .Column({QStringLiteral("KdLand"), CDbType::Text(2), false, QStringLiteral("DE")})
        .Column({QStringLiteral("KdStand"), CDbType::DateTime()})
        .Column({QStringLiteral("KdNotiz"), CDbType::Memo()})
        .Column({QStringLiteral("KdAnlage"), CDbType::Blob()})
        .PrimaryKey({QStringLiteral("KdId")});
    // TstArchiv is used only by archivedRowsHiddenAndGuarded. Its ArMarkiert column is what
    // FakeArchiver's filter statement tests.
    schema.AddTable(QStringLiteral("TstArchiv"))
        .Column({QStringLiteral("ArId"), CDbType::Integer(), true})
        .Column({QStringLiteral("ArName"), CDbType::Text(20), true})
        .Column({QStringLiteral("ArMarkiert"), CDbType::Integer()})
        .PrimaryKey({QStringLiteral("ArId")});
    return schema;
}

const QString Kunde = QStringLiteral("TstKunde");

// Each call gives a separate, freshly read instance with every column selected. Two of them can
// therefore hold different copies of the same row, which the tests of changes by another user
// depend on.
std::unique_ptr<CDbTable> openKunde()
{
    auto t = CDbTable::CreateForTable(Kunde);
    t->SelectAllColumns(true);
    t->Reopen();
    return t;
}

// Fills only KdId, KdName and KdAktiv, the three columns fieldDefinitions shows as required. The
// other columns stay null, so the generated INSERT leaves them out.
void appendKunde(CDbTable &t, int id, const QString &name)
{
    t.Append();
    t.FieldByName("KdId").SetValue(id);
    t.FieldByName("KdName").SetValue(name);
    t.FieldByName("KdAktiv").SetValue(true);
    t.Post();
}

// The customers with the calculated column "Kennung" (the key negated), counting its reads.
class CountedKunde : public CDbTable
{
public:
    // The table is set up but not opened, so reads counts only the opens that OpenSortedBy
    // performs. The calculated column is added before SelectAllColumns, so it exists when the
    // table is first opened.
    CountedKunde()
    {
        InitForTable(Kunde, false, false);
        AddCalcColumn(QStringLiteral("Kennung"), CFieldType::Integer);
        SelectAllColumns(false);
    }
    // Counts AfterOpenHook calls. openSortedReadsOnce expects 1 after the first OpenSortedBy and 2
    // after reopening an already open list.
    int reads = 0;

protected:
    void AfterOpenHook() override { ++reads; }
    // Kennung is the negated key, so ascending Kennung gives descending KdId. For example, ids 1,
    // 2, 3 become -1, -2, -3, and sorting those yields rows 3, 2, 1, the order the local-sort
    // cases expect.
    void OnCalcFieldsHook() override
    {
        FieldByName(QStringLiteral("Kennung")).SetValue(-FieldByName("KdId").AsInteger());
    }
};

// Returns the VxError message, or the sentinel "(no error)" when the action finishes. An exception
// of any other type is not caught here and leaves the test.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const VxError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

// Reads the whole trace file as UTF-8, giving an empty string when it cannot be opened, so the
// containment checks fail instead of throwing. Tests delete the file before tracing so that only
// the statements of interest are in it.
QString readTrace()
{
    QFile f(GetTraceFileName());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Appends every reported change state to a list it shares with the test. Cached changes are offset
// by 100 so they can be told apart from direct writes: an Inserted change that was cached would
// appear as 100 plus Inserted. -1 marks a LogDeletedRows call. Flushing and clearing the cache
// record nothing.
class RecordingLogger : public CDbTableChangeLogger
{
public:
    explicit RecordingLogger(QList<int> *states) : m_states(states) {}
    void WriteChange(int state) override { m_states->append(state); }
    void CacheChange(int state) override { m_states->append(100 + state); }
    void WriteChanges(const std::vector<CDbRowChange> &changes) override
    {
        for (const CDbRowChange &change : changes)
            m_states->append(change.state);
    }
    void CacheChanges(const std::vector<CDbRowChange> &changes) override
    {
        for (const CDbRowChange &change : changes)
            m_states->append(100 + change.state);
    }
    void FlushCache() override {}
    void ClearCache() override {}
    void LogDeletedRows() override { m_states->append(-1); }

private:
    // Not owned; it points at the list in changeLogStates, which lives until the tables using this
    // logger are destroyed.
    QList<int> *m_states;
};

// Marks the table as archive-aware; its archive filter lists the rows marked in ArMarkiert.
class FakeArchiver : public CDbTableArchiver
{
public:
    // Archiving and restoring do nothing; only the filter statement below matters to the test.
    void ArchiveRow() override {}
    void RestoreRow() override {}
    void FlushCache() override {}
    void ClearCache() override {}
    // Builds a SELECT over TstArchiv (alias m) that returns ArId, fills both flag attributes from
    // ArMarkiert, and keeps rows with ArMarkiert = 1. With the test data (row 1 NULL, row 2 = 1,
    // row 3 = 0), only row 2 matches, and that row is hidden and refused editing in
    // archivedRowsHiddenAndGuarded.
    std::unique_ptr<CStmt> GetArchiveFilterStmt() override
    {
        auto stmt = std::make_unique<CStmt>();
        stmt->SetTable(QStringLiteral("TstArchiv"), QStringLiteral("m"));
        stmt->AddAttribute(QStringLiteral("ArId"))
            ->AddItem(StmtItemKind::Column, QStringLiteral("m"), QStringLiteral("ArId"));
        for (const QString &flag :
             {QStringLiteral("DbTableRowArchived"), QStringLiteral("DbTableRowArchivedDirect")})
            stmt->AddAttribute(flag)->AddItem(StmtItemKind::Column, QStringLiteral("m"),
                                              QStringLiteral("ArMarkiert"));
        stmt->AddAttribute(QStringLiteral("ArMarkiert"), true)
            ->AddItem(StmtItemKind::Column, QStringLiteral("m"), QStringLiteral("ArMarkiert"));
        // The literal that the condition below binds by the name Val_ArMarkiert.
        stmt->SetLiteral(QStringLiteral("Val_ArMarkiert"), 1);
        stmt->AddCondition(QStringLiteral("ArMarkiert"), QStringLiteral("="),
                           QStringLiteral("Val_ArMarkiert"));
        return stmt;
    }
    // Answers false for any table and key.
    bool IsArchived(const QString &, const Variant &) override { return false; }
};

// rowChangedByAnotherUser compares this whole text. The delete and blob tests compare only its
// first sentence.
const QString ChangedByOthers =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder "
                   "gelöscht. Ihre Änderungen sind nicht gespeichert und bleiben erhalten; "
                   "bitte laden Sie den Datensatz neu.");

} // namespace

// Most slots run once per database kind, getting dbKind from VxTestDatabases::addRows.
// failingStatementTrace, changeLogStates and archivedRowsHiddenAndGuarded use SQLite only, and
// traceTime needs no database.
class TestCDbTableSql : public QObject
{
    Q_OBJECT
private slots:
    void fieldDefinitions_data() { VxTestDatabases::addRows(); }
    void fieldDefinitions();
    void insertEditDelete_data() { VxTestDatabases::addRows(); }
    void insertEditDelete();
    void postWithoutChangesRunsNoUpdate_data() { VxTestDatabases::addRows(); }
    void postWithoutChangesRunsNoUpdate();
    void rowChangedByAnotherUser_data() { VxTestDatabases::addRows(); }
    void rowChangedByAnotherUser();
    void rowDeletedByAnotherUser_data() { VxTestDatabases::addRows(); }
    void rowDeletedByAnotherUser();
    void blobRoundTrip_data() { VxTestDatabases::addRows(); }
    void blobRoundTrip();
    void failingStatementTrace_data();
    void failingStatementTrace();
    void traceTime_data();
    void traceTime();
    void readingOperations_data() { VxTestDatabases::addRows(); }
    void readingOperations();
    void sortByServerOrLocally_data() { VxTestDatabases::addRows(); }
    void sortByServerOrLocally();
    void openSortedReadsOnce_data();
    void openSortedReadsOnce();
    void textSortsInTheProgramsOrder_data() { VxTestDatabases::addRows(); }
    void textSortsInTheProgramsOrder();
    void changeLogStates();
    void archivedRowsHiddenAndGuarded();
};

// Checks how each schema type becomes a field type, precision and flag, plus how a calculated
// column appears next to the real ones.
void TestCDbTableSql::fieldDefinitions()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    auto t = CDbTable::CreateForTable(Kunde);
    // Added before Reopen so that it becomes a field when the table opens. It adds one field to
    // the nine schema columns.
    t->AddCalcColumn("KdAnzeige", CFieldType::Text, 60);
    t->Reopen();

    QCOMPARE(t->PrimaryKeys(), QStringList{"KdId"});
    struct Expected
    {
        const char *name;
        CFieldType type;
        int size;
        bool required;
        bool readOnly;
    };
    const Expected expected[] = {
        {"KdId", CFieldType::Integer, 0, true, false},
        {"KdName", CFieldType::Text, 40, true, false},
        {"KdBetrag", CFieldType::Bcd, 18, false, false},
        {"KdGeburt", CFieldType::Date, 0, false, false},
        {"KdAktiv", CFieldType::Boolean, 0, true, false},
        {"KdLand", CFieldType::Text, 2, false, false},
        {"KdStand", CFieldType::DateTime, 0, false, false},
        {"KdNotiz", CFieldType::Memo, 0, false, false},
        {"KdAnlage", CFieldType::Blob, 0, false, false},
        {"KdAnzeige", CFieldType::Text, 60, false, true},
    };
    // Nine schema columns plus the calculated one make 10 fields.
    QCOMPARE(t->FieldCount(), int(std::size(expected)));
    for (const Expected &e : expected) {
        const CField &f = t->FieldByName(e.name);
        QVERIFY2(f.DataType() == e.type, e.name);
        // A size of 0 in the table above means the precision is not checked for that type.
        if (e.size > 0)
            QVERIFY2(f.Precision() == e.size, e.name);
        QVERIFY2(f.Required() == e.required, e.name);
        QVERIFY2(f.ReadOnly() == e.readOnly, e.name);
    }
    // Decimal(18, 2) becomes a Bcd field with precision 18 and scale 2.
    QCOMPARE(t->FieldByName("KdBetrag").Scale(), 2);
    QVERIFY(t->FieldByName("KdAnzeige").IsCalculated());
    // A calculated column counts as an extra column; a memo column from the schema does not.
    QVERIFY(t->IsExtraColumn(t->FieldByName("KdAnzeige")));
    QVERIFY(!t->IsExtraColumn(t->FieldByName("KdNotiz")));
}

// Follows one row through INSERT, two UPDATEs and a DELETE, comparing the generated SQL text and
// the database contents after each step.
void TestCDbTableSql::insertEditDelete()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    auto t = openKunde();
    QVERIFY(t->Active());
    QVERIFY(t->IsEmpty());

    t->Append();
    t->FieldByName("KdId").SetValue(1);
    t->FieldByName("KdName").SetValue("O'Neil");
    // SetText parses German notation: "1.234,5" becomes 1234.5, and "31122005" becomes 31.12.2005
    // (day, month, year without separators).
    t->FieldByName("KdBetrag").SetText("1.234,5");
    t->FieldByName("KdGeburt").SetText("31122005");
    t->FieldByName("KdAktiv").SetValue(true);
    t->FieldByName("KdStand").SetValue(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
    t->Post();
    // Only non-null columns are listed. The apostrophe is doubled inside the literal, the boolean
    // is written as 1, and dates are written as dd.MM.yyyy.
    QCOMPARE(t->LastStatementText(),
             QStringLiteral("INSERT INTO TstKunde(KdId,KdName,KdBetrag,KdGeburt,KdAktiv,KdStand)"
                            "\r\nVALUES( 1,'O''Neil',1234.5,'31.12.2005',1,"
                            "'29.02.2024 13:45:10')"));
    // Null columns were left out: the server's default applies.
    QCOMPARE(app.value("SELECT KdLand FROM TstKunde WHERE KdId = 1").toString(), "DE");
    QCOMPARE(app.value("SELECT KdName FROM TstKunde WHERE KdId = 1").toString(), "O'Neil");
    // Multiplying by 100 compares 123450 as an integer, so the decimal's text form on each server
    // does not matter.
    QCOMPARE(app.value("SELECT KdBetrag * 100 FROM TstKunde WHERE KdId = 1").toInt(), 123450);
    auto fresh = openKunde();
    QCOMPARE(fresh->FieldByName("KdGeburt").AsDate(), QDate(2005, 12, 31));
    QCOMPARE(fresh->FieldByName("KdStand").AsDateTime(),
             QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
    // 1234.5 equals 12345000 units, so one unit is 1/10000 here.
    QCOMPARE(fresh->FieldByName("KdBetrag").AsMoney(), Money::fromUnits(12345000));
    QVERIFY(fresh->FieldByName("KdAktiv").AsBoolean());

    // A changed nullable column is compared with its value at edit start as well.
    t->Edit();
    t->FieldByName("KdName").SetValue("Meier");
    t->FieldByName("KdBetrag").Clear();
    t->Post();
    // The WHERE clause holds the key, the old values of the required columns, and the old value of
    // the changed nullable KdBetrag. A row that someone else has changed in any of these then
    // matches nothing.
    QCOMPARE(t->LastStatementText(),
             QStringLiteral("UPDATE TstKunde\r\nSET KdName = 'Meier', KdBetrag = NULL\r\n"
                            "WHERE KdId = 1 AND KdName = 'O''Neil' AND KdBetrag = 1234.5 AND "
                            "KdAktiv = 1"));
    // Changing only required columns keeps the plain text.
    t->Edit();
    t->FieldByName("KdName").SetValue("Meyer");
    t->Post();
    // KdBetrag is now null and unchanged, so it no longer appears in the statement at all.
    QCOMPARE(t->LastStatementText(),
             QStringLiteral("UPDATE TstKunde\r\nSET KdName = 'Meyer'\r\n"
                            "WHERE KdId = 1 AND KdName = 'Meier' AND KdAktiv = 1"));
    t->Edit();
    t->FieldByName("KdName").SetValue("Meier");
    t->Post();
    QCOMPARE(app.value("SELECT KdName FROM TstKunde WHERE KdId = 1").toString(), "Meier");
    // The NULL from the first UPDATE is still stored after the later edits.
    QVERIFY(app.value("SELECT KdBetrag FROM TstKunde WHERE KdId = 1").isNull());

    // The DELETE is guarded the same way, by the key and the required columns' current values.
    // Afterwards both the database and the table are empty.
    t->Delete();
    QCOMPARE(t->LastStatementText(),
             QStringLiteral("DELETE FROM TstKunde\r\nWHERE KdId = 1 AND KdName = 'Meier' AND "
                            "KdAktiv = 1"));
    QCOMPARE(app.value("SELECT COUNT(*) FROM TstKunde").toInt(), 0);
    QVERIFY(t->IsEmpty());
}

void TestCDbTableSql::postWithoutChangesRunsNoUpdate()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    auto t = openKunde();
    appendKunde(*t, 1, "Meier");
    // The INSERT text is kept to show that the following Post issues no statement, because setting
    // the same value is not a change.
    const QString insert = t->LastStatementText();
    t->Edit();
    t->FieldByName("KdName").SetValue("Meier");
    t->Post();
    QCOMPARE(t->LastStatementText(), insert);

    // A value posted unchanged on MariaDB counts no affected row; the blob write of such a
    // post must still succeed.
    t->Edit();
    // The memo is written once; then an Edit and Post with no change must leave it in place.
    t->FieldByName("KdNotiz").SetValue("Notiz");
    t->Post();
    t->Edit();
    t->Post();
    QCOMPARE(app.value("SELECT KdNotiz FROM TstKunde WHERE KdId = 1").toString(), "Notiz");
}

void TestCDbTableSql::rowChangedByAnotherUser()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    auto first = openKunde();
    appendKunde(*first, 1, "Meier");
    // Opened after the insert, so this instance holds "Meier".
    auto second = openKunde();

    first->Edit();
    first->FieldByName("KdName").SetValue("Müller");
    first->Post();

    second->Edit();
    second->FieldByName("KdName").SetValue("Schulze");
    // second's UPDATE requires KdName = 'Meier', but first has already written "Müller", so no row
    // matches and the conflict error is raised.
    QCOMPARE(errorOf([&] { second->Post(); }), ChangedByOthers);
    // Nothing is lost: the edit is still there and can be posted after reloading the row.
    QCOMPARE(second->State(), CDataSetState::Edit);
    // The rejected post leaves the table in Edit with the user's value, and the database keeps
    // first's value.
    QCOMPARE(second->FieldByName("KdName").AsString(), QStringLiteral("Schulze"));
    QCOMPARE(app.value("SELECT KdName FROM TstKunde WHERE KdId = 1").toString(), "Müller");
    // Cancel, then RefreshRecord by KdId, re-reads the current row. The repeated edit then matches
    // the row and is written.
    second->Cancel();
    second->RefreshRecord("KdId");
    QCOMPARE(second->FieldByName("KdName").AsString(), QStringLiteral("Müller"));
    second->Edit();
    second->FieldByName("KdName").SetValue("Schulze");
    second->Post();
    QCOMPARE(app.value("SELECT KdName FROM TstKunde WHERE KdId = 1").toString(), "Schulze");

    // The same from another connection (another program).
    QSqlDatabase other = app.testDb().openSecondConnection("other");
    // KdAktiv is one of the required columns in second's WHERE (KdAktiv = 1). Changing it from
    // outside therefore makes second's next UPDATE miss the row as well.
    QVERIFY(QSqlQuery(other).exec("UPDATE TstKunde SET KdAktiv = 0 WHERE KdId = 1"));
    other.close();
    second->Edit();
    second->FieldByName("KdName").SetValue("Wagner");
    QCOMPARE(errorOf([&] { second->Post(); }), ChangedByOthers);
    QCOMPARE(second->FieldByName("KdName").AsString(), QStringLiteral("Wagner"));
}

void TestCDbTableSql::rowDeletedByAnotherUser()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    auto first = openKunde();
    appendKunde(*first, 1, "Meier");
    appendKunde(*first, 2, "Müller");
    // Opened while both rows still exist. The test expects its current row to be KdId 1, the row
    // first is about to delete.
    auto second = openKunde();
    first->First();
    first->Delete();
    QCOMPARE(second->FieldByName("KdId").AsInteger(), 1);
    const QString message = errorOf([&] { second->Delete(); });
    QVERIFY2(message.startsWith(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen "
                                               "Benutzer geändert oder gelöscht")),
             qPrintable(message));
    // The failed delete leaves second's two rows in place locally.
    QCOMPARE(second->RecordCount(), 2);
}

void TestCDbTableSql::blobRoundTrip()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    QByteArray bytes;
    // 1024 bytes that repeat 0 to 255 four times, so every byte value appears, including zero.
    for (int round = 0; round < 4; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    // The memo mixes umlauts, typographic quotes, a character outside the Basic Multilingual Plane
    // and CRLF.
    const QString memo = QStringLiteral("Grüße – „Zitat“ 😀\r\nZeile 2");

    auto t = openKunde();
    t->Append();
    t->FieldByName("KdId").SetValue(7);
    t->FieldByName("KdName").SetValue("Anlage");
    t->FieldByName("KdAktiv").SetValue(true);
    t->FieldByName("KdAnlage").SetValue(bytes);
    t->FieldByName("KdNotiz").SetValue(memo);
    t->Post();

    QCOMPARE(app.value("SELECT KdAnlage FROM TstKunde WHERE KdId = 7").toByteArray(), bytes);
    auto fresh = openKunde();
    QCOMPARE(fresh->FieldByName("KdAnlage").AsBytes(), bytes);
    QCOMPARE(fresh->FieldByName("KdNotiz").AsString(), memo);

    // Replacing the contents by an edit, then emptying them.
    QByteArray reversed = bytes;
    // Same length, different contents, so a stale value cannot pass the comparison.
    std::reverse(reversed.begin(), reversed.end());
    fresh->Edit();
    fresh->FieldByName("KdAnlage").SetValue(reversed);
    fresh->Post();
    QCOMPARE(app.value("SELECT KdAnlage FROM TstKunde WHERE KdId = 7").toByteArray(), reversed);
    fresh->Edit();
    // Clearing the blob stores NULL, as the next check shows.
    fresh->FieldByName("KdAnlage").Clear();
    fresh->Post();
    QVERIFY(app.value("SELECT KdAnlage FROM TstKunde WHERE KdId = 7").isNull());

    // An edit of another column sends neither blob nor memo again; both keep their contents.
    fresh->Edit();
    // Restores the blob before tracing, so the traced post below starts from a stored blob and
    // memo.
    fresh->FieldByName("KdAnlage").SetValue(bytes);
    fresh->Post();
    // Removes the old trace so that only the traced post below is in it.
    QFile::remove(GetTraceFileName());
    fresh->SetTraceLevel(1);
    fresh->Edit();
    fresh->FieldByName("KdName").SetValue("Umbenannt");
    fresh->Post();
    fresh->SetTraceLevel(0);
    const QString trace = readTrace();
    QVERIFY2(trace.contains(QStringLiteral("UPDATE")), qPrintable(trace));
    // The row read back after the write (the columns it did not write) takes the memo's text,
    // never the binary contents.
    const QString written = trace.left(trace.indexOf(QStringLiteral("SELECT")));
    // Up to the first SELECT, the trace must name neither KdAnlage nor KdNotiz, and KdAnlage must
    // not appear anywhere. KdNotiz may appear in the SELECT that reads the row back.
    QVERIFY2(!written.contains(QStringLiteral("KdAnlage")) &&
                 !written.contains(QStringLiteral("KdNotiz")) &&
                 !trace.contains(QStringLiteral("KdAnlage")),
             qPrintable(trace));
    QCOMPARE(app.value("SELECT KdAnlage FROM TstKunde WHERE KdId = 7").toByteArray(), bytes);
    QCOMPARE(app.value("SELECT KdNotiz FROM TstKunde WHERE KdId = 7").toString(), memo);
    // Emptying the memo is a change and is written.
    fresh->Edit();
    fresh->FieldByName("KdNotiz").Clear();
    fresh->Post();
    QVERIFY(app.value("SELECT KdNotiz FROM TstKunde WHERE KdId = 7").toString().isEmpty());
    QCOMPARE(app.value("SELECT KdAnlage FROM TstKunde WHERE KdId = 7").toByteArray(), bytes);

    // A blob written for a row that is gone fails loudly instead of losing the contents, with
    // the row's own conflict, as an UPDATE of its other columns gives it.
    QVERIFY(app.exec({"DELETE FROM TstKunde WHERE KdId = 7"}));
    fresh->Edit();
    fresh->FieldByName("KdAnlage").SetValue(reversed);
    const QString message = errorOf([&] { fresh->Post(); });
    QVERIFY2(message.startsWith(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen "
                                               "Benutzer geändert oder gelöscht.")),
             qPrintable(message));
    // Discards the rejected edit so that the table leaves Edit state.
    fresh->Cancel();
}

// One row with tracing off and one with tracing on, for the same failing insert.
void TestCDbTableSql::failingStatementTrace_data()
{
    QTest::addColumn<int>("traceLevel");
    QTest::newRow("tracing off: message and statement without values") << 0;
    QTest::newRow("tracing on: the statement with its values") << 1;
}

// KdId 1 already exists, so the second insert fails with a key violation on SQLite.
void TestCDbTableSql::failingStatementTrace()
{
    QFETCH(int, traceLevel);
    VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
    auto t = openKunde();
    appendKunde(*t, 1, "Meier");
    QFile::remove(GetTraceFileName());

    t->SetTraceLevel(traceLevel);
    t->Append();
    t->FieldByName("KdId").SetValue(1);
    t->FieldByName("KdName").SetValue("Geheim");
    t->FieldByName("KdAktiv").SetValue(true);
    const QString message = errorOf([&] { t->Post(); });
    QVERIFY(message != u"(no error)");
    // A failed INSERT keeps the table in Insert state with the entered values.
    QCOMPARE(t->State(), CDataSetState::Insert);

    const QString trace = readTrace();
    const QString bound = QStringLiteral("INSERT INTO TstKunde(KdId,KdName,KdAktiv)\r\n"
                                         "VALUES( ?,?,?)");
    const QString literal = QStringLiteral("INSERT INTO TstKunde(KdId,KdName,KdAktiv)\r\n"
                                           "VALUES( 1,'Geheim',1)");
    // Without tracing, the error message is followed by the statement with ? placeholders, and the
    // value "Geheim" never reaches the file. With tracing, the same message is followed by the
    // statement with its literal values.
    if (traceLevel == 0) {
        QVERIFY2(trace.contains(message + QStringLiteral("\r\n") + bound), qPrintable(trace));
        QVERIFY(!trace.contains(QStringLiteral("Geheim")));
    } else {
        QVERIFY2(trace.contains(message + QStringLiteral("\r\n") + literal), qPrintable(trace));
        // After the failure is cancelled, a successful traced insert writes a time line; being
        // quick, it starts with zero minutes.
        t->Cancel();
        appendKunde(*t, 2, "Zwei");
        QVERIFY(readTrace().contains(QStringLiteral("Time=0:00:")));
    }
}

// 75250 ms is 1 minute, 15 seconds and 250 ms. 61 minutes stay as 61 and are not turned into
// hours. 7 ms shows as 0:00:007.
void TestCDbTableSql::traceTime_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("text");
    QTest::newRow("75,250 ms") << qint64(75250) << "Time=1:15:250 min.";
    QTest::newRow("61 minutes are not wrapped") << qint64(61 * 60000) << "Time=61:00:000 min.";
    QTest::newRow("nothing") << qint64(7) << "Time=0:00:007 min.";
}

void TestCDbTableSql::traceTime()
{
    QFETCH(qint64, elapsed);
    QFETCH(QString, text);
    QCOMPARE(CDbTable::FormatTraceTime(elapsed), text);
}

// Covers opening without reading, an implicit key, re-reading a row, conditions and emptying the
// table.
void TestCDbTableSql::readingOperations()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    {
        // An empty structure to add rows to, without reading any.
        auto t = CDbTable::CreateForTable(Kunde);
        // LoadFieldDefs makes the table active and empty without selecting rows. The rows are then
        // added in the order 3, 1, 2.
        t->LoadFieldDefs();
        QVERIFY(t->Active());
        QVERIFY(t->IsEmpty());
        appendKunde(*t, 3, "Drei");
        appendKunde(*t, 1, "Eins");
        appendKunde(*t, 2, "Zwei");
    }
    auto t = CDbTable::CreateForTable(Kunde);
    // With the implicit key, the table gets a hidden Fld_ImplPrimary field whose values equal KdId
    // here, even though the statement selects only KdId and KdName.
    t->SetImplicitKey(true);
    t->Stmt()->AddAttribute("KdId")->AddItem(StmtItemKind::Column, Kunde, "KdId");
    t->Stmt()->AddAttribute("KdName")->AddItem(StmtItemKind::Column, Kunde, "KdName");
    t->Stmt()->AddSort("KdId");
    t->Reopen();
    QCOMPARE(t->FieldByName("Fld_ImplPrimary").Visible(), false);
    // Values come back as 64-bit integers, hence 1LL. An unknown field name gives null rather than
    // an error.
    QCOMPARE(t->GetFieldValues("Fld_ImplPrimary").toList(), QVariantList({1LL, 2LL, 3LL}));
    QCOMPARE(t->GetFieldValues("KdId").toList(), QVariantList({1LL, 2LL, 3LL}));
    QVERIFY(Var::isNull(t->GetFieldValues("Unbekannt")));

    // The current row re-read after somebody else changed it.
    t->Last();
    // Last moved to KdId 3. Another connection now renames that row.
    QSqlDatabase other = app.testDb().openSecondConnection("other");
    QVERIFY(QSqlQuery(other).exec("UPDATE TstKunde SET KdName = 'drei!' WHERE KdId = 3"));
    other.close();
    // The key list also holds an unknown name; the refresh still reads the new name and keeps the
    // cursor on record 3.
    t->RefreshRecord("KdId;Unbekannt");
    QCOMPARE(t->FieldByName("KdName").AsString(), QStringLiteral("drei!"));
    QCOMPARE(t->RecNo(), 3);

    // Narrowing with a condition and reopening.
    t->Stmt()->SetLiteral("Val_KdId", 2);
    t->Stmt()->AddCondition("KdId", ">=", "Val_KdId");
    t->Reopen();
    QCOMPARE(t->RecordCount(), 2);
    t->ClearConditions();
    t->Reopen();
    QCOMPARE(t->RecordCount(), 3);

    // Afterwards the table has no rows, and GetFieldValues gives null as it does for an unknown
    // field.
    t->EmptyTable();
    QCOMPARE(t->RecordCount(), 0);
    QVERIFY(Var::isNull(t->GetFieldValues("KdId")));
}

// Names are Zander (1), Abel (2) and Moser (3). Sorting by a selected column goes into the
// statement, sorting by a calculated column happens in the table.
void TestCDbTableSql::sortByServerOrLocally()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    {
        auto t = openKunde();
        appendKunde(*t, 1, "Zander");
        appendKunde(*t, 2, "Abel");
        appendKunde(*t, 3, "Moser");
    }
    auto t = CDbTable::CreateForTable(Kunde);
    t->SelectAllColumns(false);
    t->AddCalcColumn("Kennung", CFieldType::Integer);
    t->Reopen();

    t->SortBy("KdName");
    // One ORDER BY entry means the server did the sorting; by name the ids come back as 2, 3, 1.
    QCOMPARE(t->Stmt()->Sorts().size(), size_t(1)); // the server sorted
    QCOMPARE(t->GetFieldValues("KdId").toList(), QVariantList({2LL, 3LL, 1LL}));
    QVERIFY(t->Sorted());

    // KdAktiv is 1 in every row, so KdId decides. The expected order 3, 2, 1 is the keys in
    // reverse.
    t->SortBy(QVariantList{"KdAktiv", "KdId"}, true);
    QCOMPARE(t->GetFieldValues("KdId").toList(), QVariantList({3LL, 2LL, 1LL}));

    // A calculated column is sorted locally.
    t->SortBy("Kennung");
    // Kennung exists only in the table, so it cannot go into the statement; SortFields still
    // reports it.
    QVERIFY(t->Sorted());
    QCOMPARE(t->SortFields().toString(), QStringLiteral("Kennung"));
}

// For each available database: KdName is sorted by the server (2, 3, 1), and Kennung (-1, -2, -3)
// is sorted locally to give 3, 2, 1.
void TestCDbTableSql::openSortedReadsOnce_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("byServer");
    QTest::addColumn<QVariantList>("ids");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s: a column of the statement", qPrintable(kind))
            << kind << "KdName" << true << QVariantList{2LL, 3LL, 1LL};
        QTest::addRow("%s: a calculated column", qPrintable(kind))
            << kind << "Kennung" << false << QVariantList{3LL, 2LL, 1LL};
    }
}

// A list opened in its order is read once: by the server in that order, or read and sorted
// here; a table that was open already is read again.
void TestCDbTableSql::openSortedReadsOnce()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, field);
    QFETCH(bool, byServer);
    QFETCH(QVariantList, ids);
    VxTestAppDatabase app(dbKind, {testSchema()});
    {
        auto t = openKunde();
        appendKunde(*t, 1, "Zander");
        appendKunde(*t, 2, "Abel");
        appendKunde(*t, 3, "Moser");
    }
    // Not yet open; OpenSortedBy performs the first open.
    CountedKunde list;
    list.OpenSortedBy(field);
    QCOMPARE(list.reads, 1);
    QCOMPARE(list.GetFieldValues("KdId").toList(), ids);
    // One statement sort when the server ordered the rows, none when they were sorted here.
    QCOMPARE(list.Stmt()->Sorts().size(), size_t(byServer ? 1 : 0));
    QVERIFY(list.Sorted());

    // A row inserted outside the list must appear after the second OpenSortedBy. That shows it
    // read again (reads 2, four rows) instead of re-sorting the old rows.
    QVERIFY(app.exec({"INSERT INTO TstKunde (KdId, KdName, KdAktiv) VALUES (4, 'Berg', 1)"}));
    list.OpenSortedBy(field);
    QCOMPARE(list.reads, 2);
    QCOMPARE(list.RecordCount(), 4);
}

// The embedded database orders a text of ORDER BY by the program's own comparison, which its
// sessions register: the rows arrive as CDbTableFieldValues::CompareTexts puts them, where
// SQLite's bytes would put "Übel" after "Zander" and "apfel" after "Zander" too. The statement
// names the comparison for the text entry only; MariaDB orders by its columns' collation.
void TestCDbTableSql::textSortsInTheProgramsOrder()
{
    QFETCH(QString, dbKind);
    VxTestAppDatabase app(dbKind, {testSchema()});
    // Case and umlaut variants, ß against ss, digits whose text order differs from their numeric
    // order, spaces and hyphens, and a character outside the Basic Multilingual Plane.
    const QStringList names{"Zander",   "Übel",   "apfel",   "Apfel",  "Äpfel",   "Öl",   "Ol",
                            "de Vries", "Straße", "Strasse", "9 Euro", "10 Euro", "A-Z",  "A Z",
                            "AZ",       "Ärger",  "Ahrens",  "ÄRGER",  "Ölçek 😀", "Ölçek"};
    {
        auto t = openKunde();
        for (int i = 0; i < names.size(); ++i)
            appendKunde(*t, i + 1, names[i]);
    }
    auto t = CDbTable::CreateForTable(Kunde);
    t->SelectAllColumns(false);
    t->Stmt()->AddSort("KdName");
    // KdId breaks ties between names that compare equal, so the order is fully determined.
    t->Stmt()->AddSort("KdId");
    t->Reopen();
    // Everything after "ORDER BY " in the generated SELECT.
    const QString orderBy = t->Stmt()->GetSelectSQL().section(QStringLiteral("ORDER BY "), 1);
    // MariaDB gets no named comparison in the statement, so only the text is checked.
    if (dbKind == VxTestDatabases::MariaDB) {
        QCOMPARE(orderBy, QStringLiteral("TstKunde.KdName, TstKunde.KdId"));
        return;
    }
    QCOMPARE(orderBy, QStringLiteral("TstKunde.KdName COLLATE VxDeutsch, TstKunde.KdId"));
    // stable_sort keeps names that compare equal in list order, which is their KdId order. That is
    // the same tie-break the statement applies.
    QStringList expected = names;
    std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return CDbTableFieldValues::CompareTexts(a, b) < 0;
    });
    QStringList read;
    for (const QVariant &name : t->GetFieldValues("KdName").toList())
        read << name.toString();
    QCOMPARE(read, expected);
    // Two spot checks that the stored bytes' order was not used.
    QVERIFY(read.indexOf("Übel") < read.indexOf("Zander"));
    QVERIFY(read.indexOf("apfel") < read.indexOf("Apfel"));
}

// Every table created while the factory is set gets a RecordingLogger on the shared list. The
// settings are reset before and after, so nothing carries over to other tests.
void TestCDbTableSql::changeLogStates()
{
    QList<int> states;
    SetDbTableChangeLoggerFactory(
        [&states](CDbTable &) { return std::make_unique<RecordingLogger>(&states); });
    ResetChangeLogSettings();
    {
        VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()});
        // These machine settings switch the change log on for this application.
        app.writeMachineSettings("[Software/Halvenwerk/Quorvel]\nChangeLogActive=1\n");
        auto t = openKunde();
        CDbTableInstanceMgr *registry = GetAppManager()->GetTableInstanceMgr();
        // The table was registered when it was created.
        QVERIFY(registry->IsRegistered(t.get()));
        appendKunde(*t, 1, "Meier");
        t->Edit();
        t->FieldByName("KdName").SetValue("Müller");
        t->Post();
        t->Delete();
        // Each single-row change arrives through WriteChange, so no state is offset by 100.
        QCOMPARE(states,
                 QList<int>({DbRowChange::Inserted, DbRowChange::Updated, DbRowChange::Deleted}));

        // Deleting what the statement selects: the change log is told first.
        states.clear();
        // Rows 2 and 3 are added, and the statement is narrowed to KdId = 3.
        appendKunde(*t, 2, "Zwei");
        appendKunde(*t, 3, "Drei");
        t->Stmt()->SetLiteral("Val_KdId", 3);
        t->Stmt()->AddCondition("KdId", "=", "Val_KdId");
        // One DELETE built from the statement's condition with the qualified column.
        // LogDeletedRows is the last call recorded, and only row 2 remains.
        t->DeleteSelectedRows();
        QCOMPARE(t->LastStatementText(),
                 QStringLiteral("DELETE FROM TstKunde\r\nWHERE TstKunde.KdId = 3"));
        QCOMPARE(states.last(), -1);
        QCOMPARE(app.value("SELECT COUNT(*) FROM TstKunde").toInt(), 1);

        // A table created without change log is registered without one.
        auto quiet = CDbTable::CreateForTable(Kunde, false, true);
        // A table created with these arguments is registered but has no change log entry.
        QVERIFY(registry->IsRegistered(quiet.get()));
        QVERIFY(!registry->Item(quiet.get())->changeLog);
        // The address is kept only to query the registry after destruction and is never
        // dereferenced.
        const CDbTable *gone = quiet.get();
        quiet.reset();
        QVERIFY(!registry->IsRegistered(gone));
        // Destroys the table while the application object still exists.
        t.reset();
    }
    // Clears the factory so that later tests create tables without a RecordingLogger.
    SetDbTableChangeLoggerFactory({});
    ResetChangeLogSettings();
}

void TestCDbTableSql::archivedRowsHiddenAndGuarded()
{
    // Set before the application starts, so the table created below gets a FakeArchiver.
    SetDbTableArchiverFactory([](CDbTable &) { return std::make_unique<FakeArchiver>(); });
    {
        VxTestAppDatabase app(VxTestDatabases::SQLite, {testSchema()},
                              AppOptNoLogin | AppOptArchive);
        // Row 1 has ArMarkiert NULL, row 2 has 1 and row 3 has 0. Only row 2 matches the archive
        // filter.
        QVERIFY(app.exec({"INSERT INTO TstArchiv VALUES (1, 'aktiv', NULL)",
                          "INSERT INTO TstArchiv VALUES (2, 'archiviert', 1)",
                          "INSERT INTO TstArchiv VALUES (3, 'auch aktiv', 0)"}));
        auto t = CDbTable::CreateForTable("TstArchiv");
        t->Reopen();
        QVERIFY(t->ArchiveActive());
        // By default the archived row 2 is hidden.
        QCOMPARE(t->GetFieldValues("ArId").toList(), QVariantList({1LL, 3LL}));
        // With no user filter, the whole filter is the archive restriction.
        QCOMPARE(t->Filter(), t->ArchiveRestriction());

        // The user filter is added on top of the archive restriction: ArId > 1 leaves only row 3.
        // GetUserFilter returns just the user's part.
        t->SetUserFilter("ArId > 1");
        QCOMPARE(t->GetFieldValues("ArId").toList(), QVariantList({3LL}));
        QCOMPARE(t->GetUserFilter(), QStringLiteral("ArId > 1"));
        QVERIFY(!t->IsFilteredWithoutArchive());
        t->SetUserFilter(QString());

        // Showing archived rows brings back all three, but the archived row 2 refuses Edit and
        // Delete with VxAbort. The table stays in Browse and the database keeps all three rows.
        t->ShowArchivedRows(true);
        QCOMPARE(t->RecordCount(), 3);
        QVERIFY(t->Locate("ArId", 2));
        QVERIFY_THROWS_EXCEPTION(VxAbort, t->Edit());
        QVERIFY_THROWS_EXCEPTION(VxAbort, t->Delete());
        QCOMPARE(t->State(), CDataSetState::Browse);
        QCOMPARE(app.value("SELECT COUNT(*) FROM TstArchiv").toInt(), 3);
        // Row 1 is not archived, so it can still be edited and posted.
        t->First();
        t->Edit();
        t->FieldByName("ArName").SetValue("geändert");
        t->Post();
        QCOMPARE(app.value("SELECT ArName FROM TstArchiv WHERE ArId = 1").toString(), "geändert");
    }
    // Clears the factory so that later tests create tables without an archiver.
    SetDbTableArchiverFactory({});
}

QTEST_GUILESS_MAIN(TestCDbTableSql)

#include "tst_cdbtable_sql.moc"
