// Deleting a person that a contract, income, holding, share, asset or exemption order still
// names is refused with the German message of a refused deletion naming the table that holds
// the reference, whichever it is, on both databases; the person stays and can be saved again.
#include "../evaluations/HouseholdTestDatabase.h"
#include "VxErrorText.h"
#include "table/CDbTable.h"

#include <QTest>

// Runs one deletion attempt per row from everyReferenceRefusesTheDeletion_data, each on a
// household database built for that row.
class TestVxPersonReferences : public QObject
{
    Q_OBJECT

private slots:
    void everyReferenceRefusesTheDeletion_data();
    void everyReferenceRefusesTheDeletion();
};

// Builds the rows as every available database kind crossed with the seven references, so each
// reference is checked on each kind; a row is titled by kind and reference name, such as the kind
// followed by " fund holding".
void TestVxPersonReferences::everyReferenceRefusesTheDeletion_data()
{
    // Bernd (2) holds nothing in the household; each row gives him one reference.
    QTest::addColumn<QString>("dbKind");
    // Despite its name this column carries the INSERT that creates the reference; the reference's
    // name only goes into the row title.
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("removal");
    QTest::addColumn<QString>("referrer");
    struct Reference
    {
        const char *name;
        const char *referrer; // how the message names the table holding the reference
        const char *insert;
        const char *removal;
    };
    // Every insert uses key 50, which the paired DELETE removes again. The two insurance rows
    // differ: one names person 2 as holder, the other keeps holder 1 and names him only in
    // VxPersVersPersIdBerechtigt, so a reference from either column must refuse the deletion with
    // the same table name.
    const QList<Reference> references = {
        {"insurance holder", "Versicherung",
         "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId) VALUES (50, 2)",
         "DELETE FROM VxPersVersicherung WHERE VxPersVersId = 50"},
        {"insurance beneficiary", "Versicherung",
         "INSERT INTO VxPersVersicherung (VxPersVersId, VxPersVersPersId, "
         "VxPersVersPersIdBerechtigt) VALUES (50, 1, 2)",
         "DELETE FROM VxPersVersicherung WHERE VxPersVersId = 50"},
        {"other income", "Sonstige Einnahme/Ausgabe",
         "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, VxPersEASonstGrpId, "
         "VxPersEASonstBez) VALUES (50, 2, 1, 'Miete')",
         "DELETE FROM VxPersEASonst WHERE VxPersEASonstId = 50"},
        {"fund holding", "Beteiligung an geschlossenem Fonds",
         "INSERT INTO VxPersGFonds (VxPersGFondsId, VxPersGFondsPersId, VxPersGFondsGFId) "
         "VALUES (50, 2, 1)",
         "DELETE FROM VxPersGFonds WHERE VxPersGFondsId = 50"},
        {"real-estate share", "Eigentumsanteil Immobilie",
         "INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, VxPersImmoImmoId, "
         "VxPersImmoAnteil, VxPersImmoEigen) VALUES (50, 2, 777, 50, 0)",
         "DELETE FROM VxPersImmobilie WHERE VxPersImmoId = 50"},
        {"other asset", "Sonstige Anlage",
         "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
         "VxPersSonstAnlBez) VALUES (50, 2, 'Boot')",
         "DELETE FROM VxPersSonstAnlage WHERE VxPersSonstAnlId = 50"},
        {"exemption order", "Freistellungsauftrag",
         "INSERT INTO VxPersFreistellung (VxPersFreistellungId, VxPersFreistellungPersId, "
         "VxPersFreistellungTyp) VALUES (50, 2, 0)",
         "DELETE FROM VxPersFreistellung WHERE VxPersFreistellungId = 50"},
    };
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const Reference &r : references)
            QTest::newRow(qPrintable(kind + u' ' + QLatin1String(r.name)))
                << kind << QString::fromLatin1(r.insert) << QString::fromLatin1(r.removal)
                << QString::fromUtf8(r.referrer);
}

void TestVxPersonReferences::everyReferenceRefusesTheDeletion()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, reference);
    QFETCH(QString, removal);
    QFETCH(QString, referrer);
    // Each row builds its own database from dbKind.
    HouseholdTestDatabase db(dbKind);
    QVERIFY(db.exec({reference}));
    // Reads the first value of a query as an integer; used for the COUNT checks below.
    auto persons = [&db](const char *sql) { return db.value(QString::fromLatin1(sql)).toInt(); };
    {
        // The person table lives only inside this block, so it is destroyed before the final count
        // is read.
        VxPerson person;
        person.Reopen();
        QVERIFY(person.Locate(PersonsSchema::PersonId, 2));
        // The lambda's Delete is run through VxErrorText and its message compared; the expected
        // text inserts the row's referrer, so naming the wrong table fails the row.
        QCOMPARE(VxErrorText([&] { person.Delete(); }),
                 QStringLiteral("Der Datensatz kann nicht gelöscht werden, weil noch andere "
                                "Datensätze auf ihn verweisen: %1 (1).")
                     .arg(referrer));
        // The refused deletion must leave the row in the database, not only in the table object.
        QCOMPARE(persons("SELECT COUNT(*) FROM VxPerson WHERE VxPersonId = 2"), 1);

        // The person saves again; once the reference is gone, it can be deleted.
        QVERIFY(person.Locate(PersonsSchema::PersonId, 2));
        person.Edit();
        person.FieldByName(PersonsSchema::PersonVorname).SetValue(QStringLiteral("Bernhard"));
        person.Post();
        // Finding the new first name in the database shows the Post went through after the
        // refusal.
        QCOMPARE(persons("SELECT COUNT(*) FROM VxPerson WHERE VxPersonVorname = 'Bernhard'"), 1);
        QVERIFY(db.exec({removal}));
        // The reference was removed by direct SQL, so the table is reopened before the deletion
        // that must now succeed; an exception from this Delete fails the row.
        person.Reopen();
        QVERIFY(person.Locate(PersonsSchema::PersonId, 2));
        person.Delete();
    }
    // Checked after the block ends, straight from the database.
    QCOMPARE(persons("SELECT COUNT(*) FROM VxPerson WHERE VxPersonId = 2"), 0);
}

QTEST_MAIN(TestVxPersonReferences)
#include "tst_vxperson_references.moc"
