/*
 * Tests the VxPerson record class: the last birthday, the derived name fields, the birthday
 * follow-up written on post, the limit of visible persons to the current employee, relations read
 * from either side, and the effects of deleting and archiving. Every test except lastBirthday
 * fetches a dbKind, opens a fresh PersonsTestDatabase through open(), and cleanup() destroys it
 * after each row. The tests seed rows with raw SQL through m_db, then work through VxPerson
 * (Reopen, Locate, Append/Edit/Post, Delete) and check the stored result with count(). CFixedClock
 * pins the current date for the follow-up dates.
 */
#include "Clock.h"
#include "PersonsTestDatabase.h"
#include "persons/AssessmentSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPerson.h"
#include "persons/VxPersonAssets.h"

#include <QTest>

using namespace PersonsSchema;

namespace {

// Parses an ISO date such as "2024-06-14"; a string that does not parse gives an invalid QDate.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A user who is no employee (the adviser's office itself).
class OfficeUser : public CAppCurrentUser
{
public:
    int UserId() const override { return 1; }
    // Reporting employee 0 is what restrictionToTheUsersPersons uses to check that a user with no
    // employee sees every person while PrmRestrictToUser is on.
    int UserEmployee() const override { return 0; }
    void PrepareFieldDefs() override {}
};

} // namespace

// The person record: names, birthdays and their follow-up, the restriction of employees to
// their persons, relations from either side, and what deleting and archiving do.
class TestVxPerson : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row; resetting the pointer destroys that row's database so no rows
    // carry over, and it does nothing after lastBirthday, which never opens one.
    void cleanup() { m_db.reset(); }

    void lastBirthday_data();
    void lastBirthday();
    // The rows from addRows must supply the dbKind column that the test fetches; the other _data
    // functions that delegate to it rely on the same column.
    void newRowAndCalculatedNames_data() { VxTestDatabases::addRows(); }
    void newRowAndCalculatedNames();
    void birthdayFollowUp_data();
    void birthdayFollowUp();
    void birthdayFollowUpFollowsAdviserAndBirthDate_data() { VxTestDatabases::addRows(); }
    void birthdayFollowUpFollowsAdviserAndBirthDate();
    void restrictionToTheUsersPersons_data() { VxTestDatabases::addRows(); }
    void restrictionToTheUsersPersons();
    void spousesAndChildrenFromEitherSide_data() { VxTestDatabases::addRows(); }
    void spousesAndChildrenFromEitherSide();
    void deleteCascadesOrIsRefused_data() { VxTestDatabases::addRows(); }
    void deleteCascadesOrIsRefused();
    void deleteAndArchiveKeepAssessmentsConsistent_data() { VxTestDatabases::addRows(); }
    void deleteAndArchiveKeepAssessmentsConsistent();
    void sumsWithoutAssetKinds_data() { VxTestDatabases::addRows(); }
    void sumsWithoutAssetKinds();

private:
    // Replaces any database still open; m_db must be set before count() or any m_db call.
    void open(const QString &dbKind) { m_db = std::make_unique<PersonsTestDatabase>(dbKind); }
    // Reads the first value of the query and converts it to int; a NULL or missing value reads as
    // 0, so it also serves to read a single 0/1 flag.
    int count(const QString &sql) const { return m_db->value(sql).toInt(); }

    // Owns the test database; null until open() and again after cleanup().
    std::unique_ptr<PersonsTestDatabase> m_db;
};

// The rows cover the day before, on and after the birthday, and a year boundary. A 29 February
// birthday counts only in leap years: on 2024-02-28 the last one is 2020-02-29, and on 2025-03-01
// it is 2024-02-29. An invalid birth date gives an invalid result.
void TestVxPerson::lastBirthday_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("day before") << d("1980-06-15") << d("2024-06-14") << d("2023-06-15");
    QTest::newRow("on the day") << d("1980-06-15") << d("2024-06-15") << d("2024-06-15");
    QTest::newRow("day after") << d("1980-06-15") << d("2024-06-16") << d("2024-06-15");
    QTest::newRow("29.2. on 28.2.2024") << d("1972-02-29") << d("2024-02-28") << d("2020-02-29");
    QTest::newRow("29.2. on 29.2.2024") << d("1972-02-29") << d("2024-02-29") << d("2024-02-29");
    QTest::newRow("29.2. on 1.3.2025") << d("1972-02-29") << d("2025-03-01") << d("2024-02-29");
    QTest::newRow("1.1. on 31.12.") << d("1990-01-01") << d("2024-12-31") << d("2024-01-01");
    QTest::newRow("31.12. on 1.1.") << d("1990-12-31") << d("2025-01-01") << d("2024-12-31");
    QTest::newRow("no birth date") << QDate() << d("2024-06-14") << QDate();
}

void TestVxPerson::lastBirthday()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    // LastBirthday is static and needs no database.
    QCOMPARE(VxPerson::LastBirthday(birth, today), expected);
}

void TestVxPerson::newRowAndCalculatedNames()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // A new row already has an id above 0, salutation 1 and an empty ConcatedName before any post.
    // Cancel then discards it, so the ids inserted below do not clash with it.
    VxPerson persons;
    persons.Reopen();
    persons.Append();
    QVERIFY(persons.GetId() > 0);
    QCOMPARE(persons.GetAnsprache(), 1);
    QCOMPARE(persons.FieldByName(VxPerson::ConcatedName).AsString(), QString());
    persons.Cancel();

    // One row of expected name fields. A salutation or title of 0 is written as NULL; title 99
    // matches no title, so it adds no text.
    struct Case
    {
        const char *what;
        int type, salutation, title;
        const char *name, *first;
        const char *concated, *reverse, *salutationTitle, *company;
        int isPerson;
    };
    // Titles: 1 "Dr."; salutations: 1 "Herr", 2 "Frau".
    const Case cases[] = {
        {"title, name, first name", 1, 2, 1, "Muster", "Anna", "Dr. Muster, Anna",
         "Dr. Anna Muster", "Frau Dr.", "", 1},
        {"without first name", 1, 1, 1, "Muster", "", "Dr. Muster", "Dr. Muster", "Herr Dr.", "",
         1},
        {"without title", 1, 1, 0, "Muster", "Max", "Muster, Max", "Max Muster", "Herr", "", 1},
        {"title only", 1, 0, 1, "Muster", "Max", "Dr. Muster, Max", "Dr. Max Muster", "Dr.", "", 1},
        {"unknown title", 1, 0, 99, "Muster", "Max", "Muster, Max", "Max Muster", "", "", 1},
        {"company", PersonTypFirma, 5, 0, "Muster GmbH", "", "Muster GmbH", "Muster GmbH", "Firma",
         "Muster GmbH", 0},
    };
    // The pre-increment gives ids 101 to 106 in case order; the second loop resets to 100 so
    // Locate reaches the same rows in the same order.
    int id = 100;
    for (const Case &c : cases) {
        QVERIFY(m_db->exec(
            {QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonTypId, "
                            "VxPersonAnredeId, VxPersonTitelId, VxPersonName, "
                            "VxPersonVorname) VALUES (%1, %2, %3, %4, '%5', '%6')")
                 .arg(++id)
                 .arg(c.type)
                 .arg(c.salutation ? QString::number(c.salutation) : QStringLiteral("NULL"))
                 .arg(c.title ? QString::number(c.title) : QStringLiteral("NULL"))
                 .arg(QString::fromUtf8(c.name), QString::fromUtf8(c.first))}));
    }
    // Reopen is needed so that rows inserted by raw SQL show up in the dataset.
    persons.Reopen();
    id = 100;
    for (const Case &c : cases) {
        QVERIFY(persons.Locate(PersonId, ++id));
        QCOMPARE(persons.FieldByName(VxPerson::ConcatedName).AsString(),
                 QString::fromUtf8(c.concated));
        QCOMPARE(persons.FieldByName(VxPerson::ConcatedNameReverse).AsString(),
                 QString::fromUtf8(c.reverse));
        QCOMPARE(persons.FieldByName(VxPerson::AnredeTitel).AsString(),
                 QString::fromUtf8(c.salutationTitle));
        QCOMPARE(persons.FieldByName(VxPerson::NameFirma).AsString(), QString::fromUtf8(c.company));
        QCOMPARE(int(persons.FieldByName(VxPerson::IstPerson).AsInteger()), c.isPerson);
    }
    // GetNameById returns the ConcatedName form, here for id 101; id 0 and an unknown id both give
    // an empty string.
    QCOMPARE(VxPerson::GetNameById(101), QStringLiteral("Dr. Muster, Anna"));
    QCOMPARE(VxPerson::GetNameById(0), QString());
    QCOMPARE(VxPerson::GetNameById(999), QString());
}

// Builds the rows itself, one per database kind and case. due is the expected start date of the
// follow-up, which equals the last birthday from lastBirthday_data. done is 1 unless the current
// date is the birthday. For example, birth 1980-06-15 with today 2024-06-14 gives due 2023-06-15
// and one done record.
void TestVxPerson::birthdayFollowUp_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<int>("done");
    const struct
    {
        const char *what;
        QDate birth, today, due;
        int done;
    } rows[] = {
        {"day before", d("1980-06-15"), d("2024-06-14"), d("2023-06-15"), 1},
        {"on the day", d("1980-06-15"), d("2024-06-15"), d("2024-06-15"), 0},
        {"day after", d("1980-06-15"), d("2024-06-16"), d("2024-06-15"), 1},
        {"29.2. on 28.2.2024", d("1972-02-29"), d("2024-02-28"), d("2020-02-29"), 1},
        {"29.2. on 29.2.2024", d("1972-02-29"), d("2024-02-29"), d("2024-02-29"), 0},
    };
    // The row name joins the kind and the case so that each row name is unique.
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const auto &row : rows)
            QTest::addRow("%s %s", qPrintable(kind), row.what)
                << kind << row.birth << row.today << row.due << row.done;
}

void TestVxPerson::birthdayFollowUp()
{
    QFETCH(QString, dbKind);
    QFETCH(QDate, birth);
    QFETCH(QDate, today);
    QFETCH(QDate, due);
    QFETCH(int, done);
    open(dbKind);
    // Pins the current date for the whole test, so it must outlive both posts.
    CFixedClock clock(today);
    VxPerson persons;
    persons.Reopen();
    persons.Append();
    persons.SetName(QStringLiteral("Muster"));
    persons.SetFirstName(QStringLiteral("Anna"));
    persons.SetBirthDate(birth);
    // Set an adviser; the next test shows that no follow-up is written without one.
    persons.SetAdviserId(7);
    persons.Post();
    const int id = persons.GetId();
    // The queries without a WHERE clause depend on the table holding only this person's follow-up.
    // The text embeds the birth date in dd.MM.yyyy form.
    const auto check = [&] {
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VxBenutzerWVL WHERE "
                                      "VxBenutzerWVLPersId = %1")
                           .arg(id)),
                 1);
        QCOMPARE(
            m_db->value(QStringLiteral("SELECT VxBenutzerWVLDatumVon FROM VxBenutzerWVL")).toDate(),
            due);
        QCOMPARE(count("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLArtId = 1 AND "
                       "VxBenutzerWVLIntervallId = 5 AND VxBenutzerWVLUserId = 7 AND "
                       "VxBenutzerWVLBetreff = 'Geburtstag'"),
                 1);
        QCOMPARE(m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL").toString(),
                 QStringLiteral("Geburtstag (%1) von Muster, Anna")
                     .arg(birth.toString(QStringLiteral("dd.MM.yyyy"))));
        QCOMPARE(count("SELECT COUNT(*) FROM VxBenutzerWVLErl"), done);
    };
    check();
    // A second post writes the same follow-up and no second done date.
    persons.Edit();
    // Any edit posts again; the profession only serves to make the row changed.
    persons.SetProfession(QStringLiteral("Ärztin"));
    persons.Post();
    check();
}

void TestVxPerson::birthdayFollowUpFollowsAdviserAndBirthDate()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // The current date is after the 15 June birthday, so each follow-up falls in this year.
    CFixedClock clock(d("2024-06-20"));
    VxPerson persons;
    persons.Reopen();
    persons.Append();
    persons.SetName(QStringLiteral("Muster"));
    persons.SetBirthDate(d("1980-06-15"));
    // The birth date is set but there is no adviser, which the next check expects to write
    // nothing.
    persons.Post();
    QCOMPARE(count("SELECT COUNT(*) FROM VxBenutzerWVL"), 0); // no adviser
    persons.Edit();
    persons.SetAdviserId(7);
    persons.Post();
    QCOMPARE(count("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLUserId = 7"), 1);
    // A new adviser gets a follow-up of its own; the previous one is left.
    persons.Edit();
    persons.SetAdviserId(8);
    persons.Post();
    QCOMPARE(count("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLUserId = 8"), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM VxBenutzerWVL"), 2);
    // Removing the birth date deletes the follow-up of the pair shown.
    persons.Edit();
    persons.SetBirthDate(QDate());
    persons.Post();
    QCOMPARE(count("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLUserId = 8"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM VxBenutzerWVL"), 1);

    // Without the parameter nothing is written.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmGebTagIstWVL"), QStringLiteral("0")));
    VxPerson without;
    without.Reopen();
    without.Append();
    without.SetName(QStringLiteral("Ohne"));
    without.SetBirthDate(d("1980-06-15"));
    without.SetAdviserId(7);
    without.Post();
    // The one row left is adviser 7's follow-up from the first person; the new person added none.
    QCOMPARE(count("SELECT COUNT(*) FROM VxBenutzerWVL"), 1);
}

void TestVxPerson::restrictionToTheUsersPersons()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // Person 1 belongs to employee 7, person 2 to employee 8, and person 3 has no adviser.
    QVERIFY(m_db->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonMitarbId) "
                        "VALUES (1, 'Eigen', 7)",
                        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonMitarbId) "
                        "VALUES (2, 'Fremd', 8)",
                        "INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (3, 'Ohne')"}));
    // Builds a new VxPerson on each call, so the count reflects the parameter and current user at
    // that moment.
    const auto visible = [] {
        VxPerson persons;
        persons.Reopen();
        return persons.RecordCount();
    };
    QCOMPARE(visible(), 3); // parameter off
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmRestrictToUser"), QStringLiteral("1")));
    // A count of 2 means the current user in this setup has employee 7, so only person 2 is
    // hidden. GetNameById follows the same restriction.
    QCOMPARE(visible(), 2); // employee 7: own persons and those without adviser
    QCOMPARE(VxPerson::GetNameById(2), QString());
    QCOMPARE(VxPerson::GetNameById(1), QStringLiteral("Eigen"));
    QCOMPARE(VxPerson::GetNameById(3), QStringLiteral("Ohne"));
    {
        // The restriction survives clearing the conditions and joins a search.
        VxPerson persons;
        persons.ClearConditions();
        persons.Reopen();
        QCOMPARE(persons.RecordCount(), 2);
        CStmt &stmt = *persons.Stmt();
        // Binds the literal to a value, adds an empty And condition, then compares the name with
        // it. Person 2 matches the name but remains hidden, so the count is 0.
        stmt.SetLiteral(QStringLiteral("Val_Name"), QStringLiteral("Fremd"));
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        stmt.AddCondition(PersonName, QStringLiteral("="), QStringLiteral("Val_Name"));
        persons.Reopen();
        QCOMPARE(persons.RecordCount(), 0);
    }
    // Replaces the current user for the rest of this test.
    GetAppManager()->SetCurrentUser(std::make_unique<OfficeUser>());
    QCOMPARE(visible(), 3); // no employee: all persons
    QCOMPARE(VxPerson::GetNameById(2), QStringLiteral("Fremd"));
}

void TestVxPerson::spousesAndChildrenFromEitherSide()
{
    using namespace ParamSchema;
    QFETCH(QString, dbKind);
    open(dbKind);
    QVERIFY(m_db->addPersons({1, 2, 3, 4}));
    // Row 1 makes 1 and 2 spouses; row 3 makes 2 a parent of 3, the reverse of row 2's direction.
    QVERIFY(m_db->exec(
        {QStringLiteral("INSERT INTO VxPersBez VALUES (1, 1, 2, %1, %1)").arg(BezTypEhepartner),
         // stored from the child's side: 3 is child of 1
         QStringLiteral("INSERT INTO VxPersBez VALUES (2, 3, 1, %1, %2)")
             .arg(BezTypKind)
             .arg(BezTypElternteil),
         QStringLiteral("INSERT INTO VxPersBez VALUES (3, 2, 3, %1, %2)")
             .arg(BezTypElternteil)
             .arg(BezTypKind)}));
    VxPerson persons;
    persons.Reopen();
    // Collects PersBezPersId2 from each relation row, sorted so that result order does not matter.
    // The checks below expect the other person in that column whichever side the row was stored
    // from.
    const auto ids = [](CDbTable *table) {
        QList<int> out;
        for (table->First(); !table->Eof(); table->Next())
            out << int(table->FieldByName(PersBezPersId2).AsInteger());
        std::sort(out.begin(), out.end());
        return out;
    };
    QVERIFY(persons.Locate(PersonId, 1));
    QCOMPARE(ids(persons.GetSpouseRelations()), QList<int>{2});
    QCOMPARE(ids(persons.GetChildRelations()), QList<int>{3});
    // Person 1's relations are the union of its spouse and child relations.
    QCOMPARE(ids(persons.GetRelations()), (QList<int>{2, 3}));
    QVERIFY(persons.Locate(PersonId, 2));
    QCOMPARE(ids(persons.GetSpouseRelations()), QList<int>{1});
    QCOMPARE(ids(persons.GetChildRelations()), QList<int>{3});
    QVERIFY(persons.Locate(PersonId, 3));
    // Person 3 has no spouse or child relations, but GetRelations still returns both parents, 1
    // and 2.
    QCOMPARE(ids(persons.GetSpouseRelations()), QList<int>{});
    QCOMPARE(ids(persons.GetChildRelations()), QList<int>{});
    QCOMPARE(ids(persons.GetRelations()), (QList<int>{1, 2}));
    // Seen from the child the roles are swapped: its own role is "Kind".
    CDbTable *relations = persons.GetRelations();
    for (relations->First(); !relations->Eof(); relations->Next())
        QCOMPARE(int(relations->FieldByName(PersBezTyp1).AsInteger()), BezTypKind);
}

void TestVxPerson::deleteCascadesOrIsRefused()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // Person 1 has rows in every dependent table, including an account and a note; person 2 is
    // related to it through VxPersBez.
    QVERIFY(
        m_db->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (1, 'Muster')",
                    "INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (2, 'Partner')",
                    "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStd) "
                    "VALUES (1, 1, 1)",
                    "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommStd) "
                    "VALUES (1, 1, 1)",
                    "INSERT INTO VxPersIdent (VxPersIdentId, VxPersIdentPersId) VALUES (1, 1)",
                    "INSERT INTO VxPersBez VALUES (1, 2, 1, 1, 1)",
                    "INSERT INTO VxPersSonst (VxPersSonstId, VxPersSonstPersId) VALUES (1, 1)",
                    "INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLDatumVon, "
                    "VxBenutzerWVLPersId) VALUES (1, '2024-01-01', 1)",
                    "INSERT INTO VxBenutzerWVLErl VALUES (1, 1, '2024-01-01')",
                    "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoFremd) "
                    "VALUES (1, 1, 0)",
                    "INSERT INTO VxPersNotiz (VxPersNotizId, VxPersNotizPersId) VALUES (1, 1)"}));
    VxPerson persons;
    persons.Reopen();
    QVERIFY(persons.Locate(PersonId, 1));
    const QString refused = VxPerson::DeleteRefusedText.arg(QStringLiteral("Muster"));
    // The account blocks the delete. The try block calls Delete again only to read the message,
    // which must be DeleteRefusedText filled with the name.
    QVERIFY_THROWS_EXCEPTION(VxError, persons.Delete());
    try {
        persons.Delete();
    } catch (const VxError &error) {
        QCOMPARE(error.message(), refused);
    }
    // A refused delete leaves both persons in place.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPerson"), 2);
    QVERIFY(m_db->exec({"DELETE FROM VxPersKto"}));
    QVERIFY_THROWS_EXCEPTION(VxError, persons.Delete()); // the note is left
    QVERIFY(m_db->exec({"DELETE FROM VxPersNotiz"}));
    // Reloads after the direct SQL deletes and positions on person 1 again before the delete that
    // succeeds.
    persons.Reopen();
    QVERIFY(persons.Locate(PersonId, 1));
    persons.Delete();
    // Only person 2 is left. The loop checks that every dependent row went with person 1,
    // including the relation in which it is the second party and the done record of its follow-up.
    QCOMPARE(count("SELECT COUNT(*) FROM VxPerson"), 1);
    for (const char *table : {"VxPersAdr", "VxPersKomm", "VxPersIdent", "VxPersBez", "VxPersSonst",
                              "VxBenutzerWVL", "VxBenutzerWVLErl"})
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) == 0, table);
}

void TestVxPerson::deleteAndArchiveKeepAssessmentsConsistent()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    QVERIFY(m_db->addPersons({1, 2}));
    // Assessment 10 is person 1's alone, 11 is shared with the spouse, 12 is the spouse's.
    QVERIFY(m_db->exec({"INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, "
                        "VxEStVeranlagungJahr) VALUES (10, 2023)",
                        "INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, "
                        "VxEStVeranlagungJahr) VALUES (11, 2024)",
                        "INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, "
                        "VxEStVeranlagungJahr) VALUES (12, 2024)",
                        "INSERT INTO VxPersEStVeranlagung VALUES (1, 10, 1)",
                        "INSERT INTO VxPersEStVeranlagung VALUES (2, 11, 1)",
                        "INSERT INTO VxPersEStVeranlagung VALUES (3, 11, 2)",
                        "INSERT INTO VxPersEStVeranlagung VALUES (4, 12, 2)"}));
    // Link rows are (id, assessment, person): assessment 11 links to both persons.
    VxPerson persons;
    persons.Reopen();
    // Archiving marks the person's assessments.
    QVERIFY(persons.Locate(PersonId, 1));
    // Archiving flags assessments 10 and 11 as changed, and leaves 12, which only person 2 has,
    // unflagged.
    persons.ArchiveRow();
    QCOMPARE(count("SELECT COUNT(*) FROM VxEStVeranlagung WHERE VxEStVeranlagungGeaendert = 1"), 2);
    QCOMPARE(count("SELECT VxEStVeranlagungGeaendert FROM VxEStVeranlagung WHERE "
                   "VxEStVeranlagungId = 12"),
             0);
    // The archived row is hidden until ShowArchivedRows(true) and a Reopen. Restoring it and then
    // clearing the flags means the delete's effects are checked on their own.
    persons.ShowArchivedRows(true);
    persons.Reopen();
    QVERIFY(persons.Locate(PersonId, 1));
    persons.RestoreRow();
    QVERIFY(m_db->exec({"UPDATE VxEStVeranlagung SET VxEStVeranlagungGeaendert = 0"}));

    persons.Reopen();
    QVERIFY(persons.Locate(PersonId, 1));
    // Assessment 10 is deleted because person 1 was its only holder, 11 stays but is flagged, and
    // 12 is left untouched. Only link rows 3 and 4 of person 2 remain.
    persons.Delete();
    QCOMPARE(count("SELECT COUNT(*) FROM VxEStVeranlagung WHERE VxEStVeranlagungId = 10"), 0);
    QCOMPARE(count("SELECT VxEStVeranlagungGeaendert FROM VxEStVeranlagung WHERE "
                   "VxEStVeranlagungId = 11"),
             1);
    QCOMPARE(count("SELECT VxEStVeranlagungGeaendert FROM VxEStVeranlagung WHERE "
                   "VxEStVeranlagungId = 12"),
             0);
    QCOMPARE(count("SELECT COUNT(*) FROM VxPersEStVeranlagung"), 2);
}

void TestVxPerson::sumsWithoutAssetKinds()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // A person without any asset rows.
    QVERIFY(m_db->addPersons({1}));
    VxPerson persons;
    persons.Reopen();
    QVERIFY(persons.Locate(PersonId, 1));
    // With no assets, every sum is a default Money and there are no loan accounts.
    QCOMPARE(persons.GetRecurringIncome(2024), Money());
    QCOMPARE(persons.GetRecurringExpenses(2024), Money());
    QCOMPARE(persons.GetLoanBalance(), Money());
    QCOMPARE(persons.GetLoanAccounts(), nullptr);
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestVxPerson)

#include "tst_vxperson.moc"
