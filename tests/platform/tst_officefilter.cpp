/*
 * Runs the Restrict filter language over an in-memory fake store and checks which items each
 * filter keeps and in what order. The store is seeded with six mails, one item of another kind and
 * six contacts. Other tests check which filters are refused and with what message, how the quoting
 * helper escapes apostrophes, and that items lacking a property never match. init rebuilds the
 * store before every test function and every data row, so flags or folders a test adds never leak
 * into the next. subjects and lastNames turn a result list into plain strings, so each expectation
 * reads as a list in the folder's insertion order.
 */
#include "FakeOfficeStore.h"
#include "OfficeFilter.h"
#include "VxErrorText.h"

#include <QTest>

// The filter texts the mail import and the contact comparison build, evaluated over the fake
// store (the same Restrict as on the real one).
class TestOfficeFilter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void mailFilters_data();
    void mailFilters();
    void contactFilters_data();
    void contactFilters();
    void rejectedFilters_data();
    void rejectedFilters();
    void quoting();
    void itemsWithoutThePropertyNeverMatch();
    void fakeStoreReopensAndSavesLikeTheRealOne();

private:
    static QStringList subjects(const OfficeItemList &items);
    static QStringList lastNames(const OfficeItemList &items);

    // Replaced in init. m_mails and m_contacts are folders of its one root, so Restrict on them
    // sees only the items init added.
    std::shared_ptr<FakeOfficeStore> m_store;
    std::shared_ptr<FakeOfficeFolder> m_mails;
    std::shared_ptr<FakeOfficeFolder> m_contacts;
};

// QTest calls this before each test function and before each data row, so every row filters the
// same thirteen items.
void TestOfficeFilter::init()
{
    m_store = std::make_shared<FakeOfficeStore>();
    auto root = m_store->addStore(QStringLiteral("Postfach"));
    m_mails = root->addFolder(QStringLiteral("Posteingang"));
    // Every mail gets the same sender address and one recipient, so sender and recipient filters
    // can only tell mails apart by display name.
    auto mail = [&](const QString &subject, const QDateTime &received, const QString &sender,
                    const QString &to) {
        FakeMail m;
        m.subject = subject;
        m.receivedTime = received;
        m.senderName = sender;
        m.senderAddress = QStringLiteral("absender@example.org");
        m.to = {{to, QStringLiteral("an@example.org")}};
        m_mails->addMail(m);
    };
    // The first mails sit one minute before, exactly at and after a midnight, which lets the date
    // rows show that bounds are strict and compare whole timestamps.
    mail("late on the 8th", QDateTime(QDate(2009, 5, 8), QTime(23, 59)), "Anna Müller", "Ben");
    mail("midnight 9th", QDateTime(QDate(2009, 5, 9), QTime(0, 0)), "Anna Müller", "Ben");
    mail("morning 9th", QDateTime(QDate(2009, 5, 9), QTime(8, 15)), "x", "Ben");
    mail("noon 10th", QDateTime(QDate(2009, 5, 10), QTime(12, 0)), "x", "Ben");
    mail("y", QDateTime(QDate(2009, 5, 10), QTime(18, 30)), "x", "Carla Weiß");
    mail("midnight 11th", QDateTime(QDate(2009, 5, 11), QTime(0, 0)), "Sean O'Neill", "Ben");
    // This item is neither a mail nor a contact. subjects prints it as (other), and among the mail
    // rows only the empty filter returns it.
    m_mails->addOtherItem();

    // This folder is created with the Contact item type, so lastNames may read every item it
    // returns as a contact.
    m_contacts = root->addFolder(QStringLiteral("Kontakte"), OfficeItemType::Contact);
    auto contact = [&](const QString &last, const QString &first, const QDate &birthday) {
        ContactValues v;
        v.setValue(ContactField::LastName, last);
        v.setValue(ContactField::FirstName, first);
        v.birthday = birthday;
        m_contacts->addContact(v);
    };
    // The six contacts are: two that differ only in last name, a B/C duplicate without birthday, A
    // with another first name, an apostrophe name, and a lower-case b/c that case-insensitive
    // compares treat like B/C.
    contact("A", "C", QDate(1960, 3, 2));
    contact("B", "C", QDate(1960, 3, 2));
    contact("B", "C", NoBirthday());
    contact("A", "D", QDate(1960, 3, 2));
    contact("O'Neill", "Sean", NoBirthday());
    contact("b", "c", QDate(1960, 3, 2));
}

// AsMail returns null for items that are not mails, hence the placeholder. The order of the list
// is whatever Restrict returns.
QStringList TestOfficeFilter::subjects(const OfficeItemList &items)
{
    QStringList list;
    for (const auto &item : items)
        list.append(AsMail(item) ? AsMail(item)->Subject() : QStringLiteral("(other)"));
    return list;
}

// Every item is read as a contact without a check, so this is only given results from the contacts
// folder. Each entry has the form last/first/dd.MM.yyyy, e.g. A/C/02.03.1960.
QStringList TestOfficeFilter::lastNames(const OfficeItemList &items)
{
    QStringList list;
    for (const auto &item : items) {
        const auto c = AsContact(item);
        list.append(c->Text(ContactField::LastName) + u'/' + c->Text(ContactField::FirstName) +
                    u'/' + c->Birthday().toString(QStringLiteral("dd.MM.yyyy")));
    }
    return list;
}

// Day window trace: '>09.05.2009' means later than 00:00 that day, so the mail at exactly midnight
// of the 9th fails (equal, not greater) along with the 23:59 mail of the 8th. '<11.05.2009' drops
// the midnight mail of the 11th. The morning mail of the 9th still passes, which is why the caller
// keeps only the filter day itself.
void TestOfficeFilter::mailFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The day window of the mail import: the day before and after, both exclusive at 00:00;
    // the dialog then keeps the filter day itself.
    QTest::newRow("day 10.05.2009") << "[ReceivedTime]>'09.05.2009' AND [ReceivedTime]<'11.05.2009'"
                                    << QStringList{"morning 9th", "noon 10th", "y"};
    QTest::newRow("sender and subject") << "[SenderName]='x' AND [Subject]='y'" << QStringList{"y"};
    // Case folding reaches beyond ASCII: the upper-case Ü must match its lower-case form.
    QTest::newRow("text compares without case")
        << "[SenderName]='ANNA MÜLLER'" << QStringList{"late on the 8th", "midnight 9th"};
    // [To] compares against the recipient's display name, not the address, which is the same for
    // every mail.
    QTest::newRow("recipient display list") << "[To]='Carla Weiß'" << QStringList{"y"};
    QTest::newRow("apostrophe doubled")
        << "[SenderName]='Sean O''Neill'" << QStringList{"midnight 11th"};
    // Property names and AND are matched without regard to case, and blanks around terms and
    // operators are skipped.
    QTest::newRow("keywords in any case, blanks around")
        << "  [subject] = 'y'  and  [senderName]='x' " << QStringList{"y"};
    QTest::newRow("empty filter: every item, other kinds too")
        << "" << QStringList{"late on the 8th", "midnight 9th", "morning 9th", "noon 10th", "y",
                             "midnight 11th",   "(other)"};
    // A value with a time compares at that minute: the noon mail equals the bound and is dropped,
    // while 18:30 and the next midnight pass.
    QTest::newRow("date with time")
        << "[ReceivedTime]>'10.05.2009 12:00'" << QStringList{"y", "midnight 11th"};
}

void TestOfficeFilter::mailFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(subjects(m_mails->Restrict(filter)), expected);
}

// First row trace: A/C and B/C pass every term, b/c passes because text ignores case, and the B/C
// duplicate fails only the Birthday term.
void TestOfficeFilter::contactFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Person with name A, birth name B, first name C, born 02.03.1960.
    QTest::newRow("birth name, name, first name, birthday")
        << "([LastName]='B' OR [LastName]='A') AND [FirstName]='C' AND [Birthday]='02.03.1960'"
        << QStringList{"A/C/02.03.1960", "B/C/02.03.1960", "b/c/02.03.1960"};
    // This is read as A OR (B AND no birthday). Both A contacts pass whatever their birthday, but
    // of the B contacts only the one without a birthday passes.
    QTest::newRow("AND binds closer than OR")
        << "[LastName]='A' OR [LastName]='B' AND [Birthday]='01.01.4501'"
        << QStringList{"A/C/02.03.1960", "B/C/01.01.4501", "A/D/02.03.1960"};
    QTest::newRow("no birthday is 01.01.4501")
        << "[Birthday]='01.01.4501'" << QStringList{"B/C/01.01.4501", "O'Neill/Sean/01.01.4501"};
    QTest::newRow("O'Neill with the apostrophe doubled")
        << "[LastName]='O''Neill' AND [FirstName]='Sean'" << QStringList{"O'Neill/Sean/01.01.4501"};
}

void TestOfficeFilter::contactFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(lastNames(m_contacts->Restrict(filter)), expected);
}

// Each row gives a part of the German error text that must appear. rejectedFilters also requires
// the whole filter text to appear in the message.
void TestOfficeFilter::rejectedFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("message");
    QTest::newRow("apostrophe not doubled") << "[LastName]='O'Neill'"
                                            << "ist ungültig";
    QTest::newRow("unknown property") << "[Colour]='red'"
                                      << "unbekannte Eigenschaft „Colour“";
    QTest::newRow("unclosed value") << "[Subject]='abc"
                                    << "schließende Hochkomma";
    QTest::newRow("not a date") << "[Birthday]='morgen'"
                                << "kein Datum";
    // The message for an unclosed parenthesis names the missing closing parenthesis.
    QTest::newRow("open parenthesis") << "([LastName]='A'"
                                      << "„)“";
    QTest::newRow("dangling AND") << "[LastName]='A' AND"
                                  << "ist ungültig";
    // Only =, < and > occur in accepted filters; <> is refused like any other malformed term.
    QTest::newRow("unsupported operator") << "[LastName]<>'A'"
                                          << "ist ungültig";
    QTest::newRow("value without quotes") << "[LastName]=A"
                                          << "ist ungültig";
}

// VxErrorText runs the lambda and returns the text of the error it raises, or an empty string when
// none is raised, as the save checks elsewhere rely on. Because init rebuilds the store, the
// folder name "leer" never collides between rows.
void TestOfficeFilter::rejectedFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, message);
    // Rejected before any item is read: an empty folder fails alike.
    auto empty = m_store->addStore(QStringLiteral("leer"));
    const QString error = VxErrorText([&] { empty->Restrict(filter); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(error.contains(filter), qPrintable(error));
}

// OfficeFilterQuote wraps the value in apostrophes and doubles the ones inside. The result, used
// directly after "=", matches exactly the one contact with that name.
void TestOfficeFilter::quoting()
{
    QCOMPARE(OfficeFilterQuote(QStringLiteral("O'Neill")), QStringLiteral("'O''Neill'"));
    const QString filter =
        QStringLiteral("[LastName]=") + OfficeFilterQuote(QStringLiteral("O'Neill"));
    QCOMPARE(m_contacts->Restrict(filter).size(), 1);
}

// [LastName]>'' would be true for any non-empty last name, so the empty result shows that a
// missing property decides before any value is compared.
void TestOfficeFilter::itemsWithoutThePropertyNeverMatch()
{
    // Mails have no LastName, contacts no Subject: neither "=" nor "<" or ">" matches.
    QVERIFY(m_mails->Restrict(QStringLiteral("[LastName]>''")).isEmpty());
    QVERIFY(m_contacts->Restrict(QStringLiteral("[Subject]<'zzz'")).isEmpty());
}

// Later form tests rely on the fake behaving like the local store.
void TestOfficeFilter::fakeStoreReopensAndSavesLikeTheRealOne()
{
    // record is the fake's stored data for the first contact added, A/C. Edits through an opened
    // item reach it only on Save.
    const auto record = m_contacts->contacts().first();
    // A contact needs its folder's store id; a mail only its entry id.
    QCOMPARE(m_store->GetItemFromID(record->entryId, QString()), nullptr);
    // The contacts folder's StoreID is the id the lookup needs; with it the same entry id opens as
    // a contact.
    const auto contact = AsContact(m_store->GetItemFromID(record->entryId, m_contacts->StoreID()));
    QVERIFY(contact);
    const QString mailId = m_mails->Items().first()->EntryID();
    // For a mail the store id is ignored, so even a meaningless one opens it.
    QVERIFY(AsMail(m_store->GetItemFromID(mailId, QStringLiteral("egal"))));

    // SetText changes only the opened item. The stored record changes only after a Save that
    // succeeds.
    contact->SetText(ContactField::Profession, QStringLiteral("Notar"));
    // While failContactSaves is set, Save raises an error and record keeps its empty Profession,
    // so a failed save leaves stored data untouched.
    m_store->failContactSaves = true;
    QVERIFY(!VxErrorText([&] { contact->Save(); }).isEmpty());
    QCOMPARE(record->values.value(ContactField::Profession), QString());
    m_store->failContactSaves = false;
    contact->Save();
    QCOMPARE(record->values.value(ContactField::Profession), QStringLiteral("Notar"));
    // saves counts only the successful Save; the failed attempt adds nothing.
    QCOMPARE(record->saves, 1);

    // With no default contact folder set, CreateContact raises an error instead of returning an
    // item.
    QVERIFY(!VxErrorText([&] { m_store->CreateContact(); }).isEmpty());
    m_store->setDefaultContactFolder(m_contacts);
    const auto created = m_store->CreateContact();
    created->SetText(ContactField::LastName, QStringLiteral("Neu"));
    // A created contact is stored only by Save: the count stays at six before it and becomes seven
    // after it. Only then does its entry id open with the last name that was set.
    QCOMPARE(m_contacts->contacts().size(), 6);
    created->Save();
    QCOMPARE(m_contacts->contacts().size(), 7);
    QCOMPARE(AsContact(m_store->GetItemFromID(created->EntryID(), m_contacts->StoreID()))
                 ->Text(ContactField::LastName),
             QStringLiteral("Neu"));
}

QTEST_GUILESS_MAIN(TestOfficeFilter)
#include "tst_officefilter.moc"
