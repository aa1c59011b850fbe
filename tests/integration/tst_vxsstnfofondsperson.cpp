// The persons and addresses of the fund platform's customer answer, read from XML text.
#include "IntegrationTestDatabase.h"
#include "app/CAppManager.h"
#include "integration/VxSstNFOFondsPerson.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QDomDocument>
#include <QSqlError>
#include <QSqlRecord>
#include <QTest>

namespace {

// Current user whose UserId and UserEmployee return the two numbers given at construction and
// whose field definitions stay empty; logIn installs it as the importing user.
class TestUser : public CAppCurrentUser
{
public:
    TestUser(int id, int employee) : m_id(id), m_employee(employee) {}
    int UserId() const override { return m_id; }
    int UserEmployee() const override { return m_employee; }
    void PrepareFieldDefs() override {}

private:
    int m_id;
    int m_employee;
};

// "Kundendaten" elements: a "Person" and "Anschrift" siblings, each given as tag=text pairs.
QByteArray customer(const QList<QByteArray> &person, const QList<QList<QByteArray>> &addresses)
{
    // Each field is split at its first '=' into tag and text, so "P_Anrede=Frau Dr." becomes
    // <P_Anrede>Frau Dr.</P_Anrede>; the text goes in unescaped and must already be valid XML
    // character data.
    const auto element = [](const QByteArray &name, const QList<QByteArray> &fields) {
        QByteArray xml = "<" + name + ">";
        for (const QByteArray &field : fields) {
            const qsizetype eq = field.indexOf('=');
            const QByteArray tag = field.left(eq);
            xml += "<" + tag + ">" + field.mid(eq + 1) + "</" + tag + ">";
        }
        return xml + "</" + name + ">";
    };
    QByteArray xml = "<Kundendaten>" + element("Person", person);
    for (const QList<QByteArray> &address : addresses)
        xml += element("Anschrift", address);
    return xml + "</Kundendaten>";
}

// Feeds every customer to the reader in document order; customer() always writes the Person before
// its Anschrift siblings, so ReadPerson runs before that customer's ReadAddress calls, which get
// the enclosing Kundendaten node as well.
void readCustomers(VxSstNFOFondsPerson &reader, const QList<QByteArray> &customers)
{
    QDomDocument document;
    // If parsing fails, QVERIFY records the failure and returns from this helper only; the calling
    // test then goes on to its own checks.
    QVERIFY(document.setContent("<XML>" + customers.join() + "</XML>"));
    for (QDomNode c = document.documentElement().firstChild(); !c.isNull(); c = c.nextSibling()) {
        for (QDomNode child = c.firstChild(); !child.isNull(); child = child.nextSibling()) {
            // Children with any other name are skipped.
            if (child.nodeName() == QLatin1String("Person"))
                reader.ReadPerson(child);
            else if (child.nodeName() == QLatin1String("Anschrift"))
                reader.ReadAddress(c, child);
        }
    }
}

} // namespace

class TestVxSstNFOFondsPerson : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test row; the current user is dropped while the database it may have been
    // opened from still exists.
    void cleanup()
    {
        GetAppManager()->SetCurrentUser(nullptr);
        m_db.reset();
    }

    // Each row supplies the dbKind that importTwice fetches.
    void importTwice_data() { VxTestDatabases::addRows(); }
    void importTwice();
    void adviserRule_data();
    void adviserRule();

private:
    void open(const QString &kind, const QList<CDbSchema> &more = {})
    {
        // Seeds salutation 90, three persons of whom only Bauer (2) has a salutation, one foreign
        // key K2 for person 2, and two addresses of person 1: Berlin as the standard one and
        // Hamburg.
        m_db = std::make_unique<IntegrationTestDatabase>(kind, 7, more);
        QVERIFY(m_db->exec(
            {"INSERT INTO VxAnrede (VxAnredeId, VxAnredeBez) VALUES (90, 'Frau Dr.')",
             "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag, "
             "VxPersonAnredeId) VALUES (1, 'Alt', 'Anna', '1970-05-01', NULL), "
             "(2, 'Bauer', 'Ben', '1980-01-01', 90), (3, 'Clo', 'Cem', '1990-02-02', NULL)",
             "INSERT INTO VxFremdschluessel (VxFsId, VxFsHKId, VxFsTabelleName, VxFsTabelleId, "
             "VxFsFremdId) VALUES (1, 1, 'VxPerson', 2, 'K2')",
             "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrPLZ, VxPersAdrOrt, "
             "VxPersAdrStd, VxPersAdrStrasse) VALUES (1, 1, '10115', 'Berlin', 1, 'A'), "
             "(2, 1, '20095', 'Hamburg', 0, 'B')"}));
    }

    // User 9 is no employee; 0 stands for no user row loaded.
    void logIn(int userId)
    {
        // Gives employee number 0 to user 9 and 1 to every other id, including 0.
        GetAppManager()->SetCurrentUser(std::make_unique<TestUser>(userId, userId == 9 ? 0 : 1));
    }

    // One string per row with the fields joined by '|': NULL becomes empty and date or datetime
    // values become ISO dates, so the expected lists stay the same across database kinds; a
    // failing query yields its error text as the only row, which shows up in QCOMPARE.
    QStringList rows(const char *sql) const
    {
        QStringList result;
        QSqlQuery q(m_db->db());
        if (!q.exec(QString::fromLatin1(sql)))
            return {q.lastError().text()};
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << (q.isNull(i) ? QString()
                           : q.value(i).typeId() == QMetaType::QDate ||
                                   q.value(i).typeId() == QMetaType::QDateTime
                               ? q.value(i).toDate().toString(Qt::ISODate)
                               : q.value(i).toString());
            result << fields.join(u'|');
        }
        return result;
    }

    QStringList persons() const
    {
        return rows("SELECT VxPersonId, VxPersonName, VxPersonVorname, VxPersonGebTag, "
                    "VxPersonAnredeId, VxPersonMitarbId, VxPersonBeruf FROM VxPerson "
                    "ORDER BY VxPersonId");
    }

    std::unique_ptr<IntegrationTestDatabase> m_db;
};

// Found by key or by name, first name and birth date (then keyed); a person without number is
// new every time; addresses by postcode and city, else the standard one, else new; an unknown
// salutation changes nothing. The second import of the same answer changes no row or key but
// adds the unnumbered person again.
void TestVxSstNFOFondsPerson::importTwice()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    logIn(7);
    const QList<QByteArray> answer{
        customer({"P_PersonNr=K1", "P_Nachname=Alt", "P_Vorname=Anna", "P_GeburtsDatum=01.05.1970",
                  "P_Anrede=Frau Dr.", "P_Beruf=Ärztin"},
                 {{"AN_PLZ=20095", "AN_Ort=Hamburg", "AN_Strasse=Neu 1"},
                  {"AN_Standard=JA", "AN_PLZ=99999", "AN_Ort=X", "AN_Strasse=Std 2"}}),
        customer({"P_PersonNr=K2", "P_Nachname=Bauer-Neu", "P_Anrede=Unbekannt"}, {}),
        customer({"P_PersonNr=K3", "P_Nachname=Clo", "P_Vorname=Cem", "P_GeburtsDatum=02.02.1990"},
                 {{"AN_Standard=NEIN", "AN_PLZ=12345", "AN_Ort=Y"}}),
        customer({"P_Nachname=Neu", "P_Vorname=Nina", "P_GeburtsDatum=03.03.2000"},
                 {{"AN_PLZ=1", "AN_Ort=Z"}})};
    // Keys ordered by VxFsId: the seeded K2, then K1 and K3 added in the first run for the persons
    // found by name, first name and birth date.
    const QStringList keys{"1|VxPerson|2|K2", "1|VxPerson|1|K1", "1|VxPerson|3|K3"};
    for (int run = 1; run <= 2; ++run) {
        // A fresh reader each run, so the second run shares only the database with the first.
        VxSstNFOFondsPerson reader;
        readCustomers(reader, answer);
        // Person 1 gets salutation 90 from "Frau Dr." and adviser 7 from logIn(7); person 2 keeps
        // first name, birth date and salutation 90 despite "Unbekannt".
        QStringList expected{"1|Alt|Anna|1970-05-01|90|7|Ärztin",
                             "2|Bauer-Neu|Ben|1980-01-01|90|7|", "3|Clo|Cem|1990-02-02||7|",
                             "4|Neu|Nina|2000-03-03||7|"};
        // The unnumbered Nina is inserted again as person 5.
        if (run == 2)
            expected << "5|Neu|Nina|2000-03-03||7|";
        QCOMPARE(persons(), expected);
        // Ordered by person and then postcode as text: Hamburg matched by postcode and city takes
        // the new street, the Berlin standard row becomes 99999 X, and Nina's address is not among
        // the rows.
        QCOMPARE(rows("SELECT VxPersAdrPersId, VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd, "
                      "VxPersAdrStrasse FROM VxPersAdr ORDER BY VxPersAdrPersId, VxPersAdrPLZ"),
                 (QStringList{"1|20095|Hamburg|0|Neu 1", "1|99999|X|1|Std 2", "3|12345|Y|0|"}));
        QCOMPARE(rows("SELECT VxFsHKId, VxFsTabelleName, VxFsTabelleId, VxFsFremdId FROM "
                      "VxFremdschluessel ORDER BY VxFsId"),
                 keys);
    }
}

// Only an active employee who imports becomes the adviser, of found and new persons alike; a
// loaded user row tells whether the employee is active.
void TestVxSstNFOFondsPerson::adviserRule_data()
{
    QTest::addColumn<int>("userId");
    // The value goes into BsUserActive of the inserted row; that row always has BsUserEmployee 1.
    QTest::addColumn<int>("activeRow"); // -1: no user row loaded, else BsUserActive of user 8
    QTest::addColumn<QString>("adviser");
    QTest::newRow("employee") << 7 << -1 << "7";
    QTest::newRow("office user") << 9 << -1 << "";
    // logIn(0) still gives employee number 1, yet no adviser is expected.
    QTest::newRow("no user row") << 0 << -1 << "";
    QTest::newRow("active employee's row") << 8 << 1 << "8";
    QTest::newRow("inactive employee's row") << 8 << 0 << "";
}

void TestVxSstNFOFondsPerson::adviserRule()
{
    QFETCH(int, userId);
    QFETCH(int, activeRow);
    QFETCH(QString, adviser);
    // The user schema is added so the BsUser table exists for the rows that load a user.
    open(VxTestDatabases::SQLite, {UserDbSchema()});
    if (activeRow < 0) {
        logIn(userId);
    } else {
        QVERIFY(m_db->exec({QStringLiteral("INSERT INTO BsUser (BsUserId, BsUserLogin, "
                                           "BsUserActive, BsUserEmployee) VALUES (%1, 'b', %2, 1)")
                                .arg(userId)
                                .arg(activeRow)}));
        auto user = std::make_unique<BsUser>();
        // Loads the row just inserted, so the reader sees its active flag.
        user->OpenById(userId);
        GetAppManager()->SetCurrentUser(std::move(user));
    }
    VxSstNFOFondsPerson reader;
    // K2 finds the seeded person 2; K9 is unknown and creates person 4, after the seeded ids 1 to
    // 3.
    readCustomers(reader, {customer({"P_PersonNr=K2"}, {}),
                           customer({"P_PersonNr=K9", "P_Nachname=Neu"}, {})});
    // The found person and the new person must both carry the same adviser, or both none.
    QCOMPARE(rows("SELECT VxPersonMitarbId FROM VxPerson WHERE VxPersonId IN (2, 4) "
                  "ORDER BY VxPersonId"),
             (QStringList{adviser, adviser}));
}

// Builds main with a core application only, since the test uses no widgets.
QTEST_GUILESS_MAIN(TestVxSstNFOFondsPerson)
#include "tst_vxsstnfofondsperson.moc"
