#include "CSqlConnection.h"
#include "Clock.h"
#include "PersonsTestDatabase.h"
#include "VxErrorText.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "persons/FollowUpSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "table/CDbSession.h"
#include "table/CObjectInfoMgr.h"

#include <QTest>

#include <optional>

using namespace FollowUpSchema;

Q_DECLARE_METATYPE(std::optional<int>)

namespace {

QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

QList<QDate> dates(std::initializer_list<const char *> isoDates)
{
    QList<QDate> list;
    for (const char *iso : isoDates)
        list << d(iso);
    return list;
}

QString listText(const QList<QDate> &list)
{
    QStringList texts;
    for (const QDate &date : list)
        texts << date.toString(Qt::ISODate);
    return texts.join(u' ');
}

// The ids a table holds, in ascending order.
QList<int> ids(CDbTable &table, const QString &column)
{
    QList<int> list;
    for (const QVariant &value : table.GetFieldValues(column).toList())
        list << value.toInt();
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Follow-ups: their occurrence dates, the date window they are loaded with, the open and done
// lists, and the done dates across edits and deletion.
class TestVxBenutzerWVL : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_table.reset();
        m_db.reset();
    }

    void occurrenceDates_data();
    void occurrenceDates();
    void occurrencesOfTheCurrentRow_data() { VxTestDatabases::addRows(); }
    void occurrencesOfTheCurrentRow();
    void dateWindow_data() { VxTestDatabases::addRows(); }
    void dateWindow();
    void buildLists_data() { VxTestDatabases::addRows(); }
    void buildLists();
    void addAndRemoveOccurrences_data() { VxTestDatabases::addRows(); }
    void addAndRemoveOccurrences();
    void doneDatesAfterEdits_data() { VxTestDatabases::addRows(); }
    void doneDatesAfterEdits();
    void doneDatesGoWithTheirFollowUp_data() { VxTestDatabases::addRows(); }
    void doneDatesGoWithTheirFollowUp();
    void onceOnlyLosesItsEndDate_data() { VxTestDatabases::addRows(); }
    void onceOnlyLosesItsEndDate();
    void doneDatesReadAfterALostSession();
    void refusedNumberNamesTheFollowUp_data() { VxTestDatabases::addRows(); }
    void refusedNumberNamesTheFollowUp();

private:
    void setUp(const QString &dbKind);
    // Appends and posts a follow-up; returns its key.
    int addFollowUp(const QDate &start, const QDate &end, int interval,
                    const QString &subject = QStringLiteral("Termin"));
    void addDoneDate(int followUpId, const QDate &date);
    int doneDateCount(int followUpId) const;

    std::unique_ptr<PersonsTestDatabase> m_db;
    std::unique_ptr<VxBenutzerWVL> m_table;
};

void TestVxBenutzerWVL::setUp(const QString &dbKind)
{
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QVERIFY(m_db->addPersons({1, 2, 3, 4, 5, 11}));
    // Interval 6 never advances (no months), as a user could enter it.
    QVERIFY(m_db->exec({"INSERT INTO VxIntervall VALUES (6, 'ohne Abstand', 0)"}));
    m_table = std::make_unique<VxBenutzerWVL>();
    m_table->Reopen();
}

int TestVxBenutzerWVL::addFollowUp(const QDate &start, const QDate &end, int interval,
                                   const QString &subject)
{
    m_table->Append();
    m_table->FieldByName(WVLDatumVon).SetValue(start);
    m_table->FieldByName(WVLDatumBis).SetValue(end.isValid() ? Variant(end) : Var::null());
    m_table->FieldByName(WVLIntervallId).SetValue(interval);
    m_table->FieldByName(WVLBetreff).SetValue(subject);
    m_table->FieldByName(WVLPersId).SetValue(11);
    m_table->FieldByName(WVLUserId).SetValue(7);
    m_table->FieldByName(WVLPrioId).SetValue(2);
    m_table->Post();
    return int(m_table->FieldByName(WVLId).AsInteger());
}

void TestVxBenutzerWVL::addDoneDate(int followUpId, const QDate &date)
{
    VxBenutzerWVLErl done;
    done.Reopen();
    done.Append();
    done.SetFollowUpId(followUpId);
    done.SetDate(date);
    done.Post();
}

int TestVxBenutzerWVL::doneDateCount(int followUpId) const
{
    return m_db
        ->value("SELECT COUNT(*) FROM VxBenutzerWVLErl WHERE VxBenutzerWVLErlWVLId = ?",
                {followUpId})
        .toInt();
}

void TestVxBenutzerWVL::occurrenceDates_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("interval");
    QTest::addColumn<std::optional<int>>("months");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<QDate>>("expected");
    const std::optional<int> once = 0;
    const std::optional<int> none;

    QTest::newRow("once-only on the upper bound")
        << d("2024-03-10") << QDate() << 1 << once << d("2024-03-01") << d("2024-03-10")
        << QList<QDate>();
    QTest::newRow("once-only before the upper bound")
        << d("2024-03-10") << QDate() << 1 << once << d("2024-03-01") << d("2024-03-11")
        << dates({"2024-03-10"});
    QTest::newRow("once-only on the lower bound")
        << d("2024-03-10") << QDate() << 1 << once << d("2024-03-10") << d("2024-03-20")
        << dates({"2024-03-10"});
    QTest::newRow("once-only before the lower bound")
        << d("2024-03-10") << QDate() << 1 << once << d("2024-03-11") << d("2024-03-20")
        << QList<QDate>();
    QTest::newRow("monthly from a 31st, leap year")
        << d("2024-01-31") << QDate() << 2 << std::optional<int>(1) << d("2024-01-01")
        << d("2024-05-01") << dates({"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"});
    QTest::newRow("monthly from a 31st, common year")
        << d("2023-01-31") << QDate() << 2 << std::optional<int>(1) << d("2023-02-01")
        << d("2023-04-01") << dates({"2023-02-28", "2023-03-31"});
    QTest::newRow("yearly from 29 February")
        << d("2024-02-29") << QDate() << 5 << std::optional<int>(12) << d("2024-01-01")
        << d("2029-01-01")
        << dates({"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"});
    QTest::newRow("every hundred years from 29 February: centuries that are no leap years")
        << d("2000-02-29") << QDate() << 5 << std::optional<int>(1200) << d("2000-01-01")
        << d("2401-01-01")
        << dates({"2000-02-29", "2100-02-28", "2200-02-28", "2300-02-28", "2400-02-29"});
    QTest::newRow("end on the schedule, no window")
        << d("2024-01-15") << d("2024-07-15") << 3 << std::optional<int>(3) << QDate() << QDate()
        << dates({"2024-01-15", "2024-04-15"});
    QTest::newRow("end on the schedule, window after it")
        << d("2024-01-15") << d("2024-07-15") << 3 << std::optional<int>(3) << d("2024-01-01")
        << d("2024-12-01") << dates({"2024-01-15", "2024-04-15", "2024-07-15"});
    QTest::newRow("end between two dates")
        << d("2024-01-15") << d("2024-06-01") << 3 << std::optional<int>(3) << d("2024-01-01")
        << d("2024-12-01") << dates({"2024-01-15", "2024-04-15"});
    // Today is 10 June 2024: the bound is a year from today, or a year from the start.
    QTest::newRow("no window, no end: a year from today")
        << d("2022-03-01") << QDate() << 5 << std::optional<int>(12) << QDate() << QDate()
        << dates({"2022-03-01", "2023-03-01", "2024-03-01", "2025-03-01"});
    QTest::newRow("no window, no end, start after today")
        << d("2025-01-20") << QDate() << 4 << std::optional<int>(6) << QDate() << QDate()
        << dates({"2025-01-20", "2025-07-20"});
    QTest::newRow("only a lower bound: a year from it")
        << d("2020-05-05") << QDate() << 5 << std::optional<int>(12) << d("2026-01-01") << QDate()
        << dates({"2026-05-05"});
    QTest::newRow("missing interval row: the first date only")
        << d("2024-02-01") << QDate() << 99 << none << d("2024-01-01") << d("2025-01-01")
        << dates({"2024-02-01"});
    QTest::newRow("missing interval row, start before the window")
        << d("2023-02-01") << QDate() << 99 << none << d("2024-01-01") << d("2025-01-01")
        << QList<QDate>();
    QTest::newRow("interval of 0 months counts as once-only")
        << d("2024-03-10") << d("2024-12-31") << 6 << std::optional<int>(0) << QDate() << QDate()
        << dates({"2024-03-10"});
    QTest::newRow("interval of -1 months counts as once-only")
        << d("2024-03-10") << QDate() << 6 << std::optional<int>(-1) << d("2024-01-01")
        << d("2025-01-01") << dates({"2024-03-10"});
    QTest::newRow("interval 1 is once whatever its months")
        << d("2024-03-10") << QDate() << 1 << std::optional<int>(12) << d("2024-01-01")
        << d("2027-01-01") << dates({"2024-03-10"});
}

void TestVxBenutzerWVL::occurrenceDates()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, interval);
    QFETCH(std::optional<int>, months);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<QDate>, expected);
    CFixedClock clock(d("2024-06-10"));
    const QList<QDate> actual =
        VxBenutzerWVL::OccurrencesOf({start, end, interval, months}, from, to);
    QCOMPARE(listText(actual), listText(expected));
}

// The same through a table row: the interval row is read from VxIntervall, the dates come as
// German short dates.
void TestVxBenutzerWVL::occurrencesOfTheCurrentRow()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QVERIFY(m_table->GetOccurrenceDates(QDate(), QDate()).isEmpty()); // no row
    addFollowUp(d("2024-01-31"), QDate(), 2);
    QCOMPARE(m_table->GetOccurrenceDates(d("2024-01-01"), d("2024-04-01")),
             QStringList({"31.01.2024", "29.02.2024", "31.03.2024"}));
    addFollowUp(d("2024-01-31"), QDate(), 99);
    QCOMPARE(m_table->GetOccurrenceDates(d("2024-01-01"), d("2024-04-01")),
             QStringList({"31.01.2024"}));
    // Without a window the bound of a follow-up that never advances is a year away: the
    // computation ends with the start date alone.
    addFollowUp(d("2024-01-31"), QDate(), 6);
    QCOMPARE(m_table->GetOccurrenceDates(QDate(), QDate()), QStringList({"31.01.2024"}));
    // Moving to another row reads that row's interval.
    QVERIFY(m_table->Locate(WVLIntervallId, 2));
    QCOMPARE(m_table->GetOccurrenceDates(d("2024-03-01"), d("2024-05-01")).size(), 2);
}

// The three window conditions. With both dates the upper bound is exclusive, with only the end
// date inclusive. The bounds are bound as dates: compared as German text, 01.02.2024 would lie
// before 15.01.2024 and the window would load the wrong follow-ups.
void TestVxBenutzerWVL::dateWindow()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const int onceBefore = addFollowUp(d("2024-01-15"), QDate(), 1);
    const int onceInside = addFollowUp(d("2024-02-01"), QDate(), 1);
    const int onceOnEnd = addFollowUp(d("2024-03-01"), QDate(), 1);
    const int endedBefore = addFollowUp(d("2023-01-31"), d("2023-12-31"), 2);
    const int openEnd = addFollowUp(d("2023-01-31"), QDate(), 2);
    const int endsInside = addFollowUp(d("2023-06-15"), d("2024-02-10"), 2);
    const int yearlyOnEnd = addFollowUp(d("2024-03-01"), QDate(), 5);
    const int onceLastYear = addFollowUp(d("2023-12-31"), QDate(), 1);
    const int onceLater = addFollowUp(d("2024-11-02"), QDate(), 1);

    const auto loaded = [&](const QDate &from, const QDate &to) {
        VxBenutzerWVL table;
        table.AddDateWindow(from, to);
        table.Reopen();
        return ids(table, WVLId);
    };
    const QDate from = d("2024-02-01");
    const QDate to = d("2024-03-01");
    QCOMPARE(loaded(from, to), QList<int>({onceInside, openEnd, endsInside}));
    QCOMPARE(loaded(from, QDate()),
             QList<int>({onceInside, onceOnEnd, openEnd, endsInside, yearlyOnEnd, onceLater}));
    QCOMPARE(loaded(QDate(), to), QList<int>({onceBefore, onceInside, onceOnEnd, endedBefore,
                                              openEnd, endsInside, yearlyOnEnd, onceLastYear}));
    QCOMPARE(loaded(QDate(), QDate()).size(), 9);

    // Added to a statement with a condition of its own, joined with AND.
    VxBenutzerWVL table;
    table.Stmt()->SetLiteral(QStringLiteral("Val_Intervall"), 2);
    table.Stmt()->AddCondition(WVLIntervallId, QStringLiteral("="),
                               QStringLiteral("Val_Intervall"));
    table.AddDateWindow(from, to);
    table.Reopen();
    QCOMPARE(ids(table, WVLId), QList<int>({openEnd, endsInside}));
    const CStmtBoundSql bound = table.Stmt()->GetBoundSql();
    QVERIFY(bound.values.contains(QVariant(from)));
    QVERIFY(bound.values.contains(QVariant(to)));
}

void TestVxBenutzerWVL::buildLists()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const int monthly = addFollowUp(d("2024-01-31"), QDate(), 2, QString(120, u'x'));
    const int once = addFollowUp(d("2024-03-05"), QDate(), 1);
    const int noRow = addFollowUp(d("2024-02-10"), QDate(), 99);
    const int outside = addFollowUp(d("2024-06-01"), QDate(), 1);
    addDoneDate(monthly, d("2024-02-29"));
    addDoneDate(monthly, d("2024-01-31")); // outside the window
    addDoneDate(once, d("2024-03-05"));
    addDoneDate(outside, d("2024-06-01"));

    VxBenutzerWVL table;
    table.AddDateWindow(d("2024-02-01"), d("2024-04-01"));
    table.Reopen();
    QCOMPARE(table.RecordCount(), 3);
    table.BuildOccurrenceLists(d("2024-02-01"), d("2024-04-01"));
    QVERIFY(!table.IsBuilding());
    CDbTable *open = table.GetOpenList();
    CDbTable *done = table.GetDoneList();
    const auto rows = [](CDbTable *list) {
        QStringList texts;
        for (int row = 0; row < list->RecordCount(); ++row)
            texts << QStringLiteral("%1 %2")
                         .arg(list->RecordValue(row, 0).toInt())
                         .arg(list->RecordValue(row, 1).toDate().toString(Qt::ISODate));
        texts.sort();
        return texts;
    };
    QCOMPARE(rows(open), QStringList({QStringLiteral("%1 2024-03-31").arg(monthly),
                                      QStringLiteral("%1 2024-02-10").arg(noRow)}));
    QCOMPARE(rows(done), QStringList({QStringLiteral("%1 2024-02-29").arg(monthly),
                                      QStringLiteral("%1 2024-03-05").arg(once)}));
    QVERIFY(open->Locate(QStringLiteral("WVLId"), monthly));
    QCOMPARE(open->FieldByName(QStringLiteral("Betreff")).AsString(), QString(100, u'x'));
    QCOMPARE(open->FieldByName(QStringLiteral("PersonId")).AsInteger(), 11);
    QCOMPARE(open->FieldByName(QStringLiteral("UserId")).AsInteger(), 7);
    QCOMPARE(open->FieldByName(QStringLiteral("PrioId")).AsInteger(), 2);

    // Built again, the lists hold what the window holds and nothing twice.
    table.BuildOccurrenceLists(d("2024-03-01"), d("2024-04-01"));
    QCOMPARE(rows(open), QStringList({QStringLiteral("%1 2024-03-31").arg(monthly)}));
    QCOMPARE(rows(done), QStringList({QStringLiteral("%1 2024-03-05").arg(once)}));

    // The done dates of follow-ups the table did not load do not count.
    VxBenutzerWVL onePerson;
    onePerson.Stmt()->SetLiteral(QStringLiteral("Val_Id"), monthly);
    onePerson.Stmt()->AddCondition(WVLId, QStringLiteral("="), QStringLiteral("Val_Id"));
    onePerson.Reopen();
    onePerson.BuildOccurrenceLists(QDate(), d("2024-04-01"));
    QCOMPARE(rows(onePerson.GetDoneList()),
             QStringList({QStringLiteral("%1 2024-01-31").arg(monthly),
                          QStringLiteral("%1 2024-02-29").arg(monthly)}));
    QCOMPARE(rows(onePerson.GetOpenList()),
             QStringList({QStringLiteral("%1 2024-03-31").arg(monthly)}));
}

// After a post the form adds the follow-up's occurrences in its default window; before a delete
// it removes them.
void TestVxBenutzerWVL::addAndRemoveOccurrences()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    CFixedClock clock(d("2024-06-10"));
    const int first = addFollowUp(d("2024-05-01"), QDate(), 2);
    addDoneDate(first, d("2024-06-01"));
    m_table->BuildOccurrenceLists(d("2024-05-01"), d("2024-07-01"));
    CDbTable *open = m_table->GetOpenList();
    CDbTable *done = m_table->GetDoneList();
    QCOMPARE(open->RecordCount(), 1);
    QCOMPARE(done->RecordCount(), 1);

    const int second = addFollowUp(d("2024-06-20"), QDate(), 1);
    m_table->AddOccurrences(QDate(), QDate());
    QCOMPARE(open->RecordCount(), 2);
    QVERIFY(open->Locate(QStringLiteral("WVLId"), second));

    QVERIFY(m_table->Locate(WVLId, first));
    m_table->RemoveOccurrences();
    QCOMPARE(open->RecordCount(), 1);
    QCOMPARE(done->RecordCount(), 0);
    QCOMPARE(open->FieldByName(QStringLiteral("WVLId")).AsInteger(), second);
    // Its default window: the start to a year from today, the done date found again.
    m_table->AddOccurrences(QDate(), QDate());
    QCOMPARE(open->RecordCount(), 1 + 13);
    QCOMPARE(done->RecordCount(), 1);
    QCOMPARE(done->FieldByName(QStringLiteral("Datum")).AsDate(), d("2024-06-01"));
}

void TestVxBenutzerWVL::doneDatesAfterEdits()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const int id = addFollowUp(d("2024-01-15"), QDate(), 2);
    const int other = addFollowUp(d("2024-01-15"), QDate(), 2);
    for (const char *date : {"2024-01-15", "2024-02-15", "2024-03-15", "2024-04-15"})
        addDoneDate(id, d(date));
    addDoneDate(other, d("2024-02-15"));
    QVERIFY(m_table->Locate(WVLId, id));
    QCOMPARE(m_table->GetFirstDoneDate(), d("2024-01-15"));
    QCOMPARE(m_table->GetLastDoneDate(), d("2024-04-15"));

    // Only the subject: the schedule stays, so do the done dates.
    m_table->Edit();
    m_table->FieldByName(WVLBetreff).SetValue(QStringLiteral("Neuer Betreff"));
    QVERIFY(!m_table->IsScheduleChanged());
    QVERIFY(m_table->IsListDataChanged());
    m_table->Post();
    QCOMPARE(doneDateCount(id), 4);

    // Quarterly from the same start: 15 February and 15 March are no occurrences any more.
    m_table->Edit();
    m_table->FieldByName(WVLIntervallId).SetValue(3);
    QVERIFY(m_table->IsScheduleChanged());
    m_table->Post();
    QCOMPARE(doneDateCount(id), 2);
    QCOMPARE(m_table->GetDoneDates()->RecordCount(), 2);
    QCOMPARE(doneDateCount(other), 1);

    // Another start day: none of the done dates falls on the schedule.
    m_table->Edit();
    m_table->FieldByName(WVLDatumVon).SetValue(d("2024-01-20"));
    m_table->Post();
    QCOMPARE(doneDateCount(id), 0);
    QVERIFY(!m_table->GetFirstDoneDate().isValid());
    QCOMPARE(doneDateCount(other), 1);

    // An interval that never advances: the purge ends and keeps the start.
    addDoneDate(id, d("2024-01-20"));
    addDoneDate(id, d("2024-02-20"));
    m_table->Edit();
    m_table->FieldByName(WVLIntervallId).SetValue(6);
    m_table->Post();
    QCOMPARE(doneDateCount(id), 1);
    QCOMPARE(m_table->GetLastDoneDate(), d("2024-01-20"));

    // Inside a transaction the done dates go with the follow-up's commit.
    addDoneDate(id, d("2024-03-20"));
    m_table->StartTransaction();
    m_table->Edit();
    m_table->FieldByName(WVLIntervallId).SetValue(2);
    m_table->FieldByName(WVLDatumVon).SetValue(d("2024-01-21"));
    m_table->Post();
    QCOMPARE(doneDateCount(id), 2);
    m_table->CommitTransaction();
    QCOMPARE(doneDateCount(id), 0);

    // A change between Null and a value counts; two Nulls are equal.
    m_table->Edit();
    QVERIFY(!m_table->IsScheduleChanged());
    m_table->FieldByName(WVLDatumBis).SetValue(d("2025-01-01"));
    QVERIFY(m_table->IsScheduleChanged());
    m_table->Cancel();
    m_table->Edit();
    m_table->FieldByName(WVLUserId).Clear();
    QVERIFY(!m_table->IsScheduleChanged());
    QVERIFY(m_table->IsListDataChanged());
    m_table->Cancel();
}

// Deleting a follow-up used to leave its done dates behind; they go with it now, also when the
// delete waits in a transaction.
void TestVxBenutzerWVL::doneDatesGoWithTheirFollowUp()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const int first = addFollowUp(d("2024-01-15"), QDate(), 2);
    const int second = addFollowUp(d("2024-01-15"), QDate(), 2);
    const int kept = addFollowUp(d("2024-01-15"), QDate(), 2);
    for (int id : {first, second, kept})
        addDoneDate(id, d("2024-02-15"));

    QVERIFY(m_table->Locate(WVLId, first));
    m_table->Delete();
    QCOMPARE(doneDateCount(first), 0);

    QVERIFY(m_table->Locate(WVLId, second));
    m_table->StartTransaction();
    m_table->Delete();
    QCOMPARE(doneDateCount(second), 1);
    m_table->CommitTransaction();
    QCOMPARE(doneDateCount(second), 0);
    QCOMPARE(doneDateCount(kept), 1);
}

void TestVxBenutzerWVL::onceOnlyLosesItsEndDate()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const int once = addFollowUp(d("2024-03-10"), d("2024-12-31"), 1);
    QVERIFY(m_table->FieldByName(WVLDatumBis).IsNull());
    QVERIFY(m_db->value("SELECT VxBenutzerWVLDatumBis FROM VxBenutzerWVL WHERE "
                        "VxBenutzerWVLId = ?",
                        {once})
                .isNull());
    const int monthly = addFollowUp(d("2024-03-10"), d("2024-12-31"), 2);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLDatumBis FROM VxBenutzerWVL WHERE "
                         "VxBenutzerWVLId = ?",
                         {monthly})
                 .toDate(),
             d("2024-12-31"));
    // Keys come from the counter named after the table.
    QCOMPARE(monthly, once + 1);
    QVERIFY(m_db->value("SELECT BsNumberIncValue FROM BsNumberInc WHERE BsNumberIncName = "
                        "'VxBenutzerWVL'")
                .toInt() >= monthly);
}

// The done dates are read as every statement is: a session lost right before them is opened
// anew and the read runs again on it, unseen; with the server out of reach the loss is told in
// German, and the next build of the lists reads them on a new session.
void TestVxBenutzerWVL::doneDatesReadAfterALostSession()
{
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("an embedded database has no session to lose");
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    setUp(VxTestDatabases::MariaDB);
    const int once = addFollowUp(d("2024-03-05"), QDate(), 1);
    addDoneDate(once, d("2024-03-05"));
    addFollowUp(d("2024-03-10"), QDate(), 1);
    VxBenutzerWVL table;
    table.AddDateWindow(d("2024-03-01"), d("2024-04-01"));
    table.Reopen();
    table.BuildOccurrenceLists(d("2024-03-01"), d("2024-04-01"));
    QCOMPARE(table.GetDoneList()->RecordCount(), 1);

    // Cut right after the intervals' rows are read: the done dates are the next statement.
    cutter.cutAfter("VxIntervall.VxIntervallAnzMon as VxIntervallAnzMon");
    QCOMPARE(VxErrorText([&] { table.BuildOccurrenceLists(d("2024-03-01"), d("2024-04-01")); }),
             QString());
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(table.GetDoneList()->RecordCount(), 1);

    cutter.cutAfter("VxIntervall.VxIntervallAnzMon as VxIntervallAnzMon");
    cutter.refuseSessionsAfterCut();
    QCOMPARE(VxErrorText([&] { table.BuildOccurrenceLists(d("2024-03-01"), d("2024-04-01")); }),
             CSqlConnection::SessionLostMessage());
    QCOMPARE(cutter.cuts(), 1);
    cutter.refuseSessions(false);

    table.BuildOccurrenceLists(d("2024-03-01"), d("2024-04-01"));
    QCOMPARE(table.GetDoneList()->RecordCount(), 1);
    QCOMPARE(table.GetOpenList()->RecordCount(), 1);
    table.Close();
    m_table.reset();
    m_db.reset();
}

// A new follow-up whose number the counter cannot give (the server refuses the counter's row):
// the message says that the follow-up could not be created, not which internal counter failed,
// and no half-made row is left.
void TestVxBenutzerWVL::refusedNumberNamesTheFollowUp()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const bool sqlite = dbKind == VxTestDatabases::SQLite;
    QStringList triggers;
    for (const char *event : {"INSERT", "UPDATE"})
        triggers << (sqlite
                         ? QStringLiteral("CREATE TRIGGER TstNoNumber%1 BEFORE %1 ON BsNumberInc "
                                          "WHEN NEW.BsNumberIncName = 'VxBenutzerWVL' BEGIN "
                                          "SELECT RAISE(ABORT, 'Nummer gesperrt'); END")
                         : QStringLiteral("CREATE TRIGGER TstNoNumber%1 BEFORE %1 ON BsNumberInc "
                                          "FOR EACH ROW BEGIN IF NEW.BsNumberIncName = "
                                          "'VxBenutzerWVL' THEN SIGNAL SQLSTATE '45000' SET "
                                          "MESSAGE_TEXT = 'Nummer gesperrt'; END IF; END"))
                        .arg(QLatin1String(event));
    QVERIFY(m_db->exec(triggers));
    // The record descriptions, as the program loads them at its start.
    CDbSession::Current()->GetObjectInfoMgr()->LoadObjectInfos(true);
    QString message;
    try {
        addFollowUp(d("2026-01-05"), QDate(), 1);
    } catch (const VxError &error) {
        message = error.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("„Wiedervorlage“ konnte nicht angelegt werden")) &&
                 message.contains(QStringLiteral("Nummer gesperrt")) &&
                 !message.contains(QStringLiteral("VxBenutzerWVL")),
             qPrintable(message));
    QCOMPARE(m_table->State(), CDataSetState::Browse);
    QCOMPARE(int(m_db->value(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL")).toInt()), 0);
}

QTEST_GUILESS_MAIN(TestVxBenutzerWVL)

#include "tst_vxbenutzerwvl.moc"
