#include "PersonsTestDatabase.h"
#include "persons/PersonsSchema.h"
#include "persons/VxPersSonst.h"
#include "table/CDbTableColumns.h"

#include <QTest>

using namespace PersonsSchema;

// Typed extra data: the column lists of the types, the value table of an entry and the XML it
// is stored as.
class TestVxPersSonst : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_entries.reset();
        m_db.reset();
    }

    void columnNames_data();
    void columnNames();
    void roundTrip_data() { VxTestDatabases::addRows(); }
    void roundTrip();
    void storedDocuments_data() { VxTestDatabases::addRows(); }
    void storedDocuments();
    void typeChangeKeepsSharedColumns_data() { VxTestDatabases::addRows(); }
    void typeChangeKeepsSharedColumns();

private:
    void setUp(const QString &dbKind);
    // A new entry of the type for person 3, not posted.
    void appendEntry(int typeId);
    QString storedXml(int entryId) const;

    std::unique_ptr<PersonsTestDatabase> m_db;
    std::unique_ptr<VxPersSonst> m_entries;
};

void TestVxPersSonst::setUp(const QString &dbKind)
{
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    QVERIFY(m_db->addPersons({1, 2, 3, 4, 5, 11}));
    QVERIFY(m_db->exec({"INSERT INTO VxSonstTyp VALUES (1, 'Fahrzeug', 'Marke;Kennzeichen;"
                        "\"Baujahr; Monat\"')",
                        "INSERT INTO VxSonstTyp VALUES (2, 'Fahrzeug kurz', 'Kennzeichen;Farbe')",
                        "INSERT INTO VxSonstTyp VALUES (3, 'Leer', ';;')"}));
    m_entries = std::make_unique<VxPersSonst>();
    m_entries->Reopen();
}

void TestVxPersSonst::appendEntry(int typeId)
{
    m_entries->Append();
    m_entries->SetPersonId(3);
    m_entries->SetTypeId(typeId);
}

QString TestVxPersSonst::storedXml(int entryId) const
{
    return m_db
        ->value("SELECT VxPersSonstDaten FROM VxPersSonst WHERE VxPersSonstId = ?", {entryId})
        .toString();
}

void TestVxPersSonst::columnNames_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "Marke;Kennzeichen" << QStringList({"Marke", "Kennzeichen"});
    QTest::newRow("two semicolons in a row") << "A;;B" << QStringList({"A", "B"});
    QTest::newRow("only semicolons") << ";;" << QStringList();
    QTest::newRow("trailing semicolon") << "A;B;" << QStringList({"A", "B"});
    QTest::newRow("leading semicolon") << ";A" << QStringList({"A"});
    QTest::newRow("quoted semicolon")
        << "\"Baujahr; Monat\";Farbe" << QStringList({"Baujahr; Monat", "Farbe"});
    QTest::newRow("quotes inside a name") << "Wert \"A;B\" neu" << QStringList({"Wert A;B neu"});
    QTest::newRow("empty quotes") << "\"\";X" << QStringList({"X"});
    QTest::newRow("blanks are a name") << " ;X" << QStringList({" ", "X"});
    QTest::newRow("empty") << "" << QStringList();
}

void TestVxPersSonst::columnNames()
{
    QFETCH(QString, columns);
    QFETCH(QStringList, names);
    QCOMPARE(VxSonstTyp::ParseColumnNames(columns), names);
}

// What goes in comes back: markup characters, quotes and characters outside ISO-8859-1, which
// the declaration names.
void TestVxPersSonst::roundTrip()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    appendEntry(1);
    CDbTable *values = m_entries->GetValueTable();
    QCOMPARE(values->FieldCount(), 3);
    QCOMPARE(values->Field(2)->FieldName(), QStringLiteral("Baujahr; Monat"));
    QCOMPARE(values->Field(0)->Size(), VxPersSonst::ValueSize);
    QVERIFY(values->IsEmpty());
    const QString brand = QStringLiteral("<Łada> & \"Söhne\" 'GmbH' € ł");
    values->Append();
    values->FieldByName(QStringLiteral("Marke")).SetValue(brand);
    values->FieldByName(QStringLiteral("Kennzeichen")).SetValue(QStringLiteral("M-XY 123"));
    values->Post();
    m_entries->Post();
    const int id = m_entries->GetId();

    const QString xml = storedXml(id);
    QVERIFY2(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                           "<DATA>\r\n")),
             qPrintable(xml));
    QVERIFY(xml.endsWith(QStringLiteral("</DATA>\r\n")));
    QCOMPARE(xml.count(QStringLiteral("\r\n")), xml.count(u'\n'));
    QVERIFY(xml.contains(QStringLiteral("<FIELD ID=\"Kennzeichen\">M-XY 123</FIELD>")));
    QCOMPARE(m_entries->GetData(), xml);

    // Read again by a table object of its own.
    VxPersSonst again;
    again.Reopen();
    QVERIFY(again.Locate(PersSonstId, id));
    CDbTable *read = again.GetValueTable();
    QCOMPARE(read->RecordCount(), 1);
    QCOMPARE(read->FieldByName(QStringLiteral("Marke")).AsString(), brand);
    QCOMPARE(read->FieldByName(QStringLiteral("Kennzeichen")).AsString(),
             QStringLiteral("M-XY 123"));
    QCOMPARE(read->FieldByName(QStringLiteral("Baujahr; Monat")).AsString(), QString());

    // A type without columns: no value table columns, stored with empty XML.
    // (A data set keeps the fields it had while it is closed; the column definitions go.)
    appendEntry(3);
    QVERIFY(!m_entries->GetValueTable()->Active());
    QVERIFY(m_entries->GetValueTable()->DataColumns().IsEmpty());
    QCOMPARE(m_entries->GetValuesXml(), QString());
    m_entries->Post();
    QCOMPARE(storedXml(m_entries->GetId()), QString());
    QVERIFY(!m_entries->GetValueTable()->Active());
}

// Documents as other writers stored them: CDATA, a FIELD missing, FIELDs of columns the type
// does not have, the first FIELD of an ID anywhere, text that is no XML.
void TestVxPersSonst::storedDocuments()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    const QString other =
        QStringLiteral("<?xml version=\"1.0\"?><DATA><EXTRA><FIELD ID=\"Marke\">Erste</FIELD>"
                       "</EXTRA><FIELDS><FIELD ID=\"Marke\">Zweite</FIELD>"
                       "<FIELD ID=\"Kennzeichen\"><![CDATA[<B-AB 1> & mehr]]></FIELD>"
                       "<FIELD ID=\"Alt\">weg</FIELD></FIELDS></DATA>");
    QVERIFY(m_db->exec({QStringLiteral("INSERT INTO VxPersSonst VALUES (1, 3, 1, '%1')")
                            .arg(QString(other).replace(u'\'', QStringLiteral("''"))),
                        "INSERT INTO VxPersSonst VALUES (2, 3, 1, 'kein XML <')"}));
    m_entries->Reopen();
    QVERIFY(m_entries->Locate(PersSonstId, 1));
    CDbTable *values = m_entries->GetValueTable();
    QCOMPARE(values->FieldByName(QStringLiteral("Marke")).AsString(), QStringLiteral("Erste"));
    QCOMPARE(values->FieldByName(QStringLiteral("Kennzeichen")).AsString(),
             QStringLiteral("<B-AB 1> & mehr"));
    QCOMPARE(values->FieldByName(QStringLiteral("Baujahr; Monat")).AsString(), QString());

    // Posted, the document holds the type's columns only, in their order.
    m_entries->Edit();
    m_entries->Post();
    const QString xml = storedXml(1);
    QVERIFY(!xml.contains(QStringLiteral("Alt")));
    QVERIFY(xml.contains(QStringLiteral("<FIELD ID=\"Marke\">Erste</FIELD>")));
    QVERIFY(xml.indexOf(QStringLiteral("\"Marke\"")) <
            xml.indexOf(QStringLiteral("\"Kennzeichen\"")));
    QVERIFY(xml.contains(QStringLiteral("<FIELD ID=\"Baujahr; Monat\"/>")));

    // Text that is no XML shows no values and stays as it was when the entry is posted.
    QVERIFY(m_entries->Locate(PersSonstId, 2));
    QCOMPARE(m_entries->GetValueTable()->RecordCount(), 0);
    m_entries->Edit();
    m_entries->SetPersonId(4);
    m_entries->Post();
    QCOMPARE(storedXml(2), QStringLiteral("kein XML <"));

    // Moving to another entry drops what was typed into the value table.
    QVERIFY(m_entries->Locate(PersSonstId, 1));
    values->Edit();
    values->FieldByName(QStringLiteral("Marke")).SetValue(QStringLiteral("Verworfen"));
    QVERIFY(m_entries->Locate(PersSonstId, 2));
    QVERIFY(m_entries->Locate(PersSonstId, 1));
    QCOMPARE(values->FieldByName(QStringLiteral("Marke")).AsString(), QStringLiteral("Erste"));
}

void TestVxPersSonst::typeChangeKeepsSharedColumns()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    appendEntry(1);
    CDbTable *values = m_entries->GetValueTable();
    values->Append();
    values->FieldByName(QStringLiteral("Marke")).SetValue(QStringLiteral("Opel"));
    values->FieldByName(QStringLiteral("Kennzeichen")).SetValue(QStringLiteral("K-L 5"));
    values->Post();
    m_entries->Post();
    const int id = m_entries->GetId();

    m_entries->Edit();
    m_entries->SetTypeId(2);
    QCOMPARE(values->FieldCount(), 2);
    QCOMPARE(values->FieldByName(QStringLiteral("Kennzeichen")).AsString(),
             QStringLiteral("K-L 5"));
    QCOMPARE(values->FieldByName(QStringLiteral("Farbe")).AsString(), QString());
    // Until the post the stored document is the old one.
    QVERIFY(storedXml(id).contains(QStringLiteral("Opel")));
    m_entries->Post();
    QVERIFY(!storedXml(id).contains(QStringLiteral("Opel")));
    QVERIFY(storedXml(id).contains(QStringLiteral("<FIELD ID=\"Farbe\"/>")));
    QCOMPARE(m_entries->GetTypeId(), 2);

    // Loading rows (an internal update) does not rebuild the value table.
    {
        CDbTableInternalUpdate internal(*m_entries);
        m_entries->Edit();
        m_entries->SetTypeId(1);
        QCOMPARE(values->FieldCount(), 2);
        m_entries->Cancel();
    }
}

QTEST_GUILESS_MAIN(TestVxPersSonst)

#include "tst_vxperssonst.moc"
