/*
 * Tests the address and communication tables, which keep one standard row per person, and the
 * assignments of order characteristics to persons. Both standard tables run through the same
 * tests: a StandardTable row names their class and columns and is crossed with every database
 * kind. standardRows checks that posting or editing a row as standard clears the flag only on the
 * same person's other rows, and that a standard row stored meanwhile over a second connection
 * makes a new standard post fail. kindOfNewRows checks the default type of new rows, which comes
 * from a global parameter. availableCharacteristics follows the catalogue of unassigned
 * characteristics through posts, a transaction and a delete, and countryLookup follows the country
 * lookup through an edit.
 */
#include "PersonsTestDatabase.h"
#include "VxError.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersAdr.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace PersonsSchema;

namespace {

// A stand-in for the person table, the master of the assignments.
CDbSchema personStandIn()
{
    // One table, TstPerson, keyed by VxPersonId, which serves as the master that the assignment
    // table is related to.
    CDbSchema schema(QStringLiteral("TstPersonen"), 1);
    schema.AddTable(QStringLiteral("TstPerson"))
        .Column({.name = QStringLiteral("VxPersonId"), .type = CDbType::Integer(), .notNull = true})
        .PrimaryKey({QStringLiteral("VxPersonId")});
    return schema;
}

// The columns of the two tables with one standard row per person.
struct StandardTable
{
    // Passed to CreateDbTableByClassName. The remaining fields are the table and column names used
    // in SQL and in FieldByName.
    QString className;
    QString table;
    QString id;
    QString personId;
    QString typeId;
    QString standard;
    // The global parameter whose value gives the type of new rows.
    QString parameter;
};

} // namespace

// Lets QTest carry StandardTable through addColumn and QFETCH.
Q_DECLARE_METATYPE(StandardTable)

// Addresses and communication entries (one standard row per person, the kind of new rows) and
// the order characteristics with the catalogue of those not assigned yet.
class TestVxPersAdr : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void standardRows_data();
    void standardRows();
    void kindOfNewRows_data();
    void kindOfNewRows();
    void availableCharacteristics_data() { VxTestDatabases::addRows(); }
    void availableCharacteristics();
    void countryLookup_data() { VxTestDatabases::addRows(); }
    void countryLookup();

private:
    static void addTableRows();

    std::unique_ptr<PersonsTestDatabase> m_db;
};

void TestVxPersAdr::addTableRows()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<StandardTable>("columns");
    // For both tables the class name equals the table name.
    const StandardTable addresses{PersAdrTable, PersAdrTable, PersAdrId,     PersAdrPersId,
                                  PersAdrTypId, PersAdrStd,   "PrmStdAdrTyp"};
    const StandardTable communication{PersKommTable, PersKommTable, PersKommId,     PersKommPersId,
                                      PersKommTypId, PersKommStd,   "PrmStdKommTyp"};
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Two rows per database kind, named after the kind and the class.
        QTest::addRow("%s %s", qPrintable(kind), "VxPersAdr") << kind << addresses;
        QTest::addRow("%s %s", qPrintable(kind), "VxPersKomm") << kind << communication;
    }
}

void TestVxPersAdr::standardRows_data()
{
    addTableRows();
}

// Loaded for two persons at once (a list over several persons), a new standard row of one
// person used to take the flag from every other person's standard row as well.
void TestVxPersAdr::standardRows()
{
    QFETCH(QString, dbKind);
    QFETCH(StandardTable, columns);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QVERIFY(m_db->addPersons({1, 2, 3, 4, 5, 11}));
    std::unique_ptr<CDbTable> table = CreateDbTableByClassName(columns.className);
    QVERIFY(table);
    table->Reopen();
    // Appends and posts one row, then returns the key read back from the posted row.
    const auto add = [&](int person, bool standard) {
        table->Append();
        table->FieldByName(columns.personId).SetValue(person);
        table->FieldByName(columns.standard).SetValue(standard ? 1 : 0);
        table->Post();
        return int(table->FieldByName(columns.id).AsInteger());
    };
    // Reads the flag straight from the database, not from the table object's buffer.
    const auto standardOf = [&](int id) {
        return m_db
            ->value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                        .arg(columns.standard, columns.table, columns.id),
                    {id})
            .toInt();
    };

    const int first = add(1, true);
    const int otherPerson = add(2, true);
    const int plain = add(1, false);
    QCOMPARE(standardOf(first), 1);
    QCOMPARE(standardOf(otherPerson), 1);
    QCOMPARE(standardOf(plain), 0);
    // After a post the table stays on the row it posted.
    QCOMPARE(table->FieldByName(columns.id).AsInteger(), plain);

    const int second = add(1, true);
    QCOMPARE(standardOf(second), 1);
    // Only person 1's earlier standard row loses its flag. Person 2's row keeps it.
    QCOMPARE(standardOf(first), 0);
    QCOMPARE(standardOf(otherPerson), 1);
    QCOMPARE(table->FieldByName(columns.id).AsInteger(), second);
    QCOMPARE(table->FieldByName(columns.standard).AsInteger(), 1);
    QCOMPARE(table->State(), CDataSetState::Browse);

    // Editing a row into the standard row, also where the form forbids moving between rows.
    QVERIFY(table->Locate(columns.id, plain));
    // Navigation is forbidden, yet clearing the other row's flag must still work without moving
    // the cursor off the edited row.
    table->SetAllowedActions(DbTableAction::All & ~DbTableAction::Navigate);
    table->Edit();
    table->FieldByName(columns.standard).SetValue(1);
    table->Post();
    QCOMPARE(table->FieldByName(columns.id).AsInteger(), plain);
    QCOMPARE(standardOf(plain), 1);
    QCOMPARE(standardOf(second), 0);
    QCOMPARE(standardOf(otherPerson), 1);
    QVERIFY(!table->IsAllowed(DbTableAction::Navigate));
    // One standard row for each of the two persons: plain for person 1, otherPerson for person 2.
    QCOMPARE(m_db->value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 1")
                             .arg(columns.table, columns.standard))
                 .toInt(),
             2);

    // Another adviser stored a standard row for the person meanwhile: a new standard row
    // posted on its own (as an import posts it) is refused and stored nowhere.
    QSqlDatabase otherAdviser = m_db->testDb().openSecondConnection(QStringLiteral("other"));
    QSqlQuery other(otherAdviser);
    // Over its own connection, row 900 becomes a standard row of person 1 without the table object
    // knowing of it.
    QVERIFY2(other.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (900, 1, 1)")
                            .arg(columns.table, columns.id, columns.personId, columns.standard)),
             qPrintable(other.lastError().text()));
    const QString rowsOfPerson =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 1").arg(columns.table, columns.personId);
    const int before = m_db->value(rowsOfPerson).toInt();
    table->Append();
    table->FieldByName(columns.personId).SetValue(1);
    table->FieldByName(columns.standard).SetValue(1);
    QString refusal;
    try {
        // The post is expected to throw VxError. If it does not, refusal stays empty and the check
        // below fails.
        table->Post();
    } catch (const VxError &error) {
        refusal = error.message();
    }
    QVERIFY2(refusal.contains(QStringLiteral("inzwischen von einem anderen Benutzer")),
             qPrintable(refusal));
    // The refused post leaves the new row in Insert. Cancel then drops it without writing
    // anything.
    QCOMPARE(table->State(), CDataSetState::Insert);
    table->Cancel();
    QCOMPARE(m_db->value(rowsOfPerson).toInt(), before);
    QCOMPARE(standardOf(plain), 1);
}

void TestVxPersAdr::kindOfNewRows_data()
{
    addTableRows();
}

void TestVxPersAdr::kindOfNewRows()
{
    QFETCH(QString, dbKind);
    QFETCH(StandardTable, columns);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QVERIFY(m_db->addPersons({1, 2, 3, 4, 5, 11}));
    std::unique_ptr<CDbTable> table = CreateDbTableByClassName(columns.className);
    table->Reopen();
    // Append fills in the defaults and a positive key already, before any post.
    table->Append();
    QCOMPARE(table->FieldByName(columns.typeId).AsInteger(), 1); // "privat" by default
    QCOMPARE(table->FieldByName(columns.standard).AsInteger(), 0);
    const qint64 firstKey = table->FieldByName(columns.id).AsInteger();
    QVERIFY(firstKey > 0);
    table->Cancel();

    QVERIFY(m_db->setGlobal(columns.parameter, QStringLiteral("2")));
    table->Append();
    QCOMPARE(table->FieldByName(columns.typeId).AsInteger(), 2);
    // Each Append draws a new, larger key, even after the previous append was cancelled.
    QVERIFY(table->FieldByName(columns.id).AsInteger() > firstKey);
    table->Cancel();

    // An empty parameter value leaves the type of new rows null.
    QVERIFY(m_db->setGlobal(columns.parameter, QString()));
    table->Append();
    QVERIFY(table->FieldByName(columns.typeId).IsNull());
    table->Cancel();
}

void TestVxPersAdr::availableCharacteristics()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind, 7, QList<CDbSchema>{personStandIn()});
    QVERIFY(m_db->addPersons({1, 2, 3, 4, 5, 11}));
    // Three characteristics. The row (1, 2, 1) assigns characteristic 1 to person 2.
    QVERIFY(m_db->exec({"INSERT INTO TstPerson VALUES (1)", "INSERT INTO TstPerson VALUES (2)",
                        "INSERT INTO VxOrdMerkmale VALUES (1, 'Anleger')",
                        "INSERT INTO VxOrdMerkmale VALUES (2, 'Versicherung')",
                        "INSERT INTO VxOrdMerkmale VALUES (3, 'Newsletter')",
                        "INSERT INTO VxPersOrdMrkml VALUES (1, 2, 1)"}));
    auto persons = CDbTable::CreateForTable(QStringLiteral("TstPerson"));
    persons->Reopen();
    // Links the assignments to the person table through the person id, so they follow the current
    // person.
    auto *assigned = static_cast<VxPersOrdMrkml *>(persons->AddRelatedTable(
        PersOrdMrkmlTable, PersOrdMrkmlPersId, QStringLiteral("VxPersonId"), PersOrdMrkmlTable));
    // The lambda reads the catalogue's rows at each call, so it reflects whichever person is
    // current at that moment.
    CDbTable *available = assigned->GetAvailableCharacteristics();
    const auto availableIds = [&] {
        QList<int> list;
        for (int row = 0; row < available->RecordCount(); ++row)
            list << available->RecordValue(row, available->FieldIndex(OrdMrkmlId)).toInt();
        std::sort(list.begin(), list.end());
        return list;
    };
    // Person 1 has none yet; person 2's assignment does not count for person 1.
    QVERIFY(persons->Locate(QStringLiteral("VxPersonId"), 1));
    QCOMPARE(availableIds(), QList<int>({1, 2, 3}));
    QVERIFY(persons->Locate(QStringLiteral("VxPersonId"), 2));
    QCOMPARE(availableIds(), QList<int>({2, 3}));
    QVERIFY(persons->Locate(QStringLiteral("VxPersonId"), 1));

    // Assigning 2 to person 1 takes it out of the catalogue.
    assigned->Append();
    assigned->SetPersonId(1);
    assigned->SetCharacteristicId(2);
    assigned->Post();
    QCOMPARE(availableIds(), QList<int>({1, 3}));

    // Inside a transaction the new assignment exists only in the table object until the commit.
    assigned->StartTransaction();
    assigned->Append();
    assigned->SetPersonId(1);
    assigned->SetCharacteristicId(3);
    assigned->Post();
    QCOMPARE(
        m_db->value("SELECT COUNT(*) FROM VxPersOrdMrkml WHERE VxPersOrdMrkmlPersId = 1").toInt(),
        1);
    QCOMPARE(availableIds(), QList<int>({1}));
    assigned->CommitTransaction();
    assigned->Reopen();
    QCOMPARE(availableIds(), QList<int>({1}));

    // Deleting returns the characteristic.
    QVERIFY(assigned->Locate(PersOrdMrkmlOMId, 2));
    assigned->Delete();
    QCOMPARE(availableIds(), QList<int>({1, 2}));
    QCOMPARE(assigned->GetCharacteristicId(), 3);

    // A table of its own, restricted without a master: the same restriction applies.
    VxPersOrdMrkml own;
    // Restricted to person 2 through a literal condition instead of a master table. Because
    // available is captured by reference, reassigning it points availableIds at this table's
    // catalogue.
    own.Stmt()->SetLiteral(QStringLiteral("Val_Person"), 2);
    own.Stmt()->AddCondition(PersOrdMrkmlPersId, QStringLiteral("="), QStringLiteral("Val_Person"));
    own.Reopen();
    available = own.GetAvailableCharacteristics();
    QCOMPARE(availableIds(), QList<int>({2, 3}));
}

void TestVxPersAdr::countryLookup()
{
    QFETCH(QString, dbKind);
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QVERIFY(m_db->addPersons({1, 2, 3, 4, 5, 11}));
    VxPersAdr addresses;
    addresses.Reopen();
    addresses.Append();
    addresses.SetPersonId(1);
    addresses.SetStreet(QStringLiteral("Hauptstraße 1"));
    addresses.SetPostCode(QStringLiteral("80331"));
    addresses.SetCity(QStringLiteral("München"));
    addresses.SetCountryId(LandDeutschland);
    addresses.Post();
    // The lookup shows the country row of the current address and follows its country id.
    CDbTable *country = addresses.GetCountryLookup();
    QCOMPARE(country->FieldByName(LandBez).AsString(), QStringLiteral("Deutschland"));
    addresses.Edit();
    addresses.SetCountryId(2);
    addresses.Post();
    QCOMPARE(country->FieldByName(LandBez).AsString(), QStringLiteral("Österreich"));
    QCOMPARE(addresses.GetCity(), QStringLiteral("München"));
    // A new address is not standard unless it is set as such. Changing the country keeps the other
    // fields.
    QVERIFY(!addresses.GetStandard());
}

QTEST_GUILESS_MAIN(TestVxPersAdr)

#include "tst_vxpersadr.moc"
