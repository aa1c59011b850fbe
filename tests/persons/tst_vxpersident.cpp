/*
 * Tests that saving an identity document through VxPersIdent keeps one follow-up row per document
 * in VxBenutzerWVL, dated 30 days before the document's end of validity, for each database kind
 * added by VxTestDatabases::addRows. Each test calls setUp, which builds a fresh database with two
 * persons and opens the document table, and cleanup releases both. Documents are written through
 * addDocument and setValidUntil, while followUps and due read the follow-up table with plain SQL,
 * so the checks do not go through the table object. A fixed clock pins today to 10 June 2024,
 * which makes the "already expired" case repeatable.
 */
#include "Clock.h"
#include "PersonsTestDatabase.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersIdent.h"
#include "persons/VxPerson.h"

#include <QTest>

using namespace PersonsSchema;

namespace {

// Parses an ISO date; an unparsable text gives an invalid QDate, which addDocument stores as null.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

// Identity documents and their expiry follow-ups: written when a changed document is saved
// (at the commit inside a transaction), one per document, moved with its end of validity and
// deleted with the document.
class TestVxPersIdent : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The document table is released first, while the database it was opened on still exists.
        m_documents.reset();
        m_db.reset();
    }

    void followUpOfASavedDocument_data() { VxTestDatabases::addRows(); }
    void followUpOfASavedDocument();
    void onlyAtCommit_data() { VxTestDatabases::addRows(); }
    void onlyAtCommit();
    void noneUnchangedExpiredOrSwitchedOff_data() { VxTestDatabases::addRows(); }
    void noneUnchangedExpiredOrSwitchedOff();
    void personWithoutAdviser_data() { VxTestDatabases::addRows(); }
    void personWithoutAdviser();
    void newEndOfValidityMovesTheFollowUp_data() { VxTestDatabases::addRows(); }
    void newEndOfValidityMovesTheFollowUp();
    void deletedDocumentTakesItsFollowUp_data() { VxTestDatabases::addRows(); }
    void deletedDocumentTakesItsFollowUp();

private:
    // Person 1 with adviser 7, person 2 without; the clock on 10 June 2024.
    void setUp(const QString &dbKind)
    {
        // Person 1 gets adviser 7, whom the follow-up should be assigned to; person 2 has no
        // adviser column set.
        m_db = std::make_unique<PersonsTestDatabase>(dbKind);
        QVERIFY(m_db->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonMitarbId) "
                            "VALUES (1, 'Muster', 7)",
                            "INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (2, 'Ohne')"}));
        m_documents = std::make_unique<VxPersIdent>();
        m_documents->Reopen();
    }
    // Posts a complete document for the person and returns its id, leaving it as the current row
    // for later Edit or Delete calls.
    int addDocument(int person, const QDate &validUntil)
    {
        m_documents->Append();
        m_documents->SetPersonId(person);
        m_documents->FieldByName(PersIdentNr).SetValue(QStringLiteral("L01X00T47"));
        m_documents->FieldByName(PersIdentAmt).SetValue(QStringLiteral("Stadt Köln"));
        m_documents->FieldByName(PersIdentOrt).SetValue(QStringLiteral("Köln"));
        m_documents->FieldByName(PersIdentDatum).SetValue(d("2019-05-02"));
        // An invalid date stands for "no end of validity" and is written as null.
        m_documents->FieldByName(PersIdentGueltig)
            .SetValue(validUntil.isValid() ? Variant(validUntil) : Var::null());
        m_documents->Post();
        return m_documents->GetId();
    }
    void setValidUntil(const QDate &date)
    {
        m_documents->Edit();
        m_documents->FieldByName(PersIdentGueltig).SetValue(date);
        m_documents->Post();
    }
    int followUps() const { return m_db->value("SELECT COUNT(*) FROM VxBenutzerWVL").toInt(); }
    // Reads the first row only, so it is meaningful only where followUps() is 1.
    QDate due() const
    {
        return m_db->value("SELECT VxBenutzerWVLDatumVon FROM VxBenutzerWVL").toDate();
    }

    // Declared before the database and table, so the pinned date is in place before anything is
    // opened.
    CFixedClock m_clock{d("2024-06-10")};
    std::unique_ptr<PersonsTestDatabase> m_db;
    std::unique_ptr<VxPersIdent> m_documents;
};

void TestVxPersIdent::followUpOfASavedDocument()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    QCOMPARE(m_documents->FieldByName(PersIdentArt).AsInteger(), 0); // not yet appended
    addDocument(1, d("2024-12-31"));
    QCOMPARE(int(m_documents->FieldByName(PersIdentArt).AsInteger()),
             ParamSchema::AusweisArtPerso); // PrmStdIdentTyp
    QCOMPARE(followUps(), 1);
    QCOMPARE(due(), d("2024-12-01")); // 30 days before (PrmWVAusweisDays)
    // The follow-up belongs to person 1 and to that person's adviser 7 from setUp.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLArtId = 5 AND "
                         "VxBenutzerWVLIntervallId = 1 AND VxBenutzerWVLUserId = 7 AND "
                         "VxBenutzerWVLPersId = 1")
                 .toInt(),
             1);
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLBetreff FROM VxBenutzerWVL").toString(),
             QStringLiteral("Ausweis - Gültigkeitsablauf"));
    // The text lists the document's fields one per line, joined by CRLF, with dates as dd.MM.yyyy.
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL").toString(),
             QStringLiteral("Art: Personalausweis\r\nNr.: L01X00T47\r\nBehörde: Stadt Köln\r\n"
                            "Ausstellungsort: Köln\r\nAusstellungsdatum: 02.05.2019\r\n"
                            "Gültig bis: 31.12.2024"));
    // Saving a changed document without a new date updates the same follow-up.
    m_documents->Edit();
    m_documents->FieldByName(PersIdentNr).SetValue(QStringLiteral("C4X9"));
    m_documents->Post();
    QCOMPARE(followUps(), 1);
    QVERIFY(m_db->value("SELECT VxBenutzerWVLText FROM VxBenutzerWVL")
                .toString()
                .contains(QStringLiteral("Nr.: C4X9")));
}

void TestVxPersIdent::onlyAtCommit()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // Three edits of one document in a transaction: one follow-up, written at the commit.
    m_documents->StartTransaction();
    addDocument(1, d("2024-12-31"));
    setValidUntil(d("2025-01-31"));
    setValidUntil(d("2025-02-28"));
    QCOMPARE(followUps(), 0);
    m_documents->CommitTransaction();
    QCOMPARE(followUps(), 1);
    // Only the last end, 2025-02-28, counts: 30 days earlier gives 2025-01-29.
    QCOMPARE(due(), d("2025-01-29"));

    // A rollback writes nothing.
    m_documents->StartTransaction();
    addDocument(1, d("2026-03-31"));
    m_documents->RollbackTransaction();
    QCOMPARE(followUps(), 1);
    // An empty transaction commits nothing, so the count stays at 1.
    m_documents->StartTransaction();
    m_documents->CommitTransaction();
    QCOMPARE(followUps(), 1);
}

void TestVxPersIdent::noneUnchangedExpiredOrSwitchedOff()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // With the clock on 2024-06-10, this end is already past and gets no follow-up.
    addDocument(1, d("2024-06-09")); // ended yesterday
    addDocument(1, QDate());         // no end
    QCOMPARE(followUps(), 0);
    addDocument(1, d("2024-12-31"));
    // Clearing the follow-ups shows whether the unchanged save below would write one again.
    QVERIFY(m_db->exec({"DELETE FROM VxBenutzerWVL"}));
    m_documents->Edit();
    m_documents->Post(); // unchanged: not written
    QCOMPARE(followUps(), 0);

    // Switches follow-ups off, then opens a fresh table object after the change.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmWVLAusweisEnde"), QStringLiteral("0")));
    VxPersIdent off;
    off.Reopen();
    off.Append();
    off.SetPersonId(1);
    off.FieldByName(PersIdentGueltig).SetValue(d("2025-12-31"));
    off.Post();
    QCOMPARE(followUps(), 0);
}

void TestVxPersIdent::personWithoutAdviser()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    addDocument(2, d("2024-12-31"));
    QCOMPARE(followUps(), 1);
    // Without an adviser the follow-up has no user, and the next save must still find this row
    // rather than add a second one.
    QVERIFY(m_db->value("SELECT VxBenutzerWVLUserId FROM VxBenutzerWVL").isNull());
    // Found again by "no user": a second save updates it.
    m_documents->Edit();
    m_documents->FieldByName(PersIdentNr).SetValue(QStringLiteral("X"));
    m_documents->Post();
    QCOMPARE(followUps(), 1);

    // Under the person form the person is the master.
    VxPerson persons;
    persons.Reopen();
    QVERIFY(persons.Locate(PersonId, 1));
    auto *documents = dynamic_cast<VxPersIdent *>(persons.GetIdentDocuments());
    QVERIFY(documents);
    // Loads the details so the document table has the person table as its master before posting.
    persons.RefreshDetails();
    QCOMPARE(documents->GetPerson(), &persons);
    documents->Append();
    documents->SetPersonId(1);
    documents->FieldByName(PersIdentGueltig).SetValue(d("2025-06-30"));
    documents->Post();
    // With the person table as master, adviser 7 of person 1 is taken from it.
    QCOMPARE(m_db->value("SELECT VxBenutzerWVLUserId FROM VxBenutzerWVL WHERE "
                         "VxBenutzerWVLPersId = 1")
                 .toInt(),
             7);
}

void TestVxPersIdent::newEndOfValidityMovesTheFollowUp()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    addDocument(1, d("2024-12-31"));
    setValidUntil(d("2034-12-31"));
    QCOMPARE(followUps(), 1);
    // The moved row is the same one: still one follow-up, now due 2034-12-31 minus 30 days.
    QCOMPARE(due(), d("2034-12-01"));
    // Inside a transaction the follow-up of the date before it moves.
    m_documents->StartTransaction();
    // Two moves in one transaction end as one row, due 2031-06-30 minus 30 days, which is
    // 2031-05-31.
    setValidUntil(d("2030-06-30"));
    setValidUntil(d("2031-06-30"));
    m_documents->CommitTransaction();
    QCOMPARE(followUps(), 1);
    QCOMPARE(due(), d("2031-05-31"));
    // A document that no longer ends has no follow-up.
    m_documents->Edit();
    // Clearing the end removes the existing follow-up instead of leaving it at the old date.
    m_documents->FieldByName(PersIdentGueltig).SetValue(Var::null());
    m_documents->Post();
    QCOMPARE(followUps(), 0);
}

void TestVxPersIdent::deletedDocumentTakesItsFollowUp()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    addDocument(1, d("2024-12-31"));
    addDocument(1, d("2027-03-31"));
    QCOMPARE(followUps(), 2);
    // The current row is the 2027-03-31 document, so the 2024-12-31 follow-up remains.
    m_documents->Delete();
    QCOMPARE(followUps(), 1);
    QCOMPARE(due(), d("2024-12-01"));
    // In a transaction at the commit, and not at all after a rollback.
    QVERIFY(m_documents->Locate(PersIdentGueltig, d("2024-12-31")));
    m_documents->StartTransaction();
    m_documents->Delete();
    m_documents->RollbackTransaction();
    QCOMPARE(followUps(), 1);
    // Only the 2024-12-31 document remains, so after reopening it is the row deleted next.
    m_documents->Reopen();
    m_documents->StartTransaction();
    m_documents->Delete();
    // Inside the transaction the follow-up stays until the commit.
    QCOMPARE(followUps(), 1);
    m_documents->CommitTransaction();
    QCOMPARE(followUps(), 0);
}

QTEST_GUILESS_MAIN(TestVxPersIdent)

#include "tst_vxpersident.moc"
