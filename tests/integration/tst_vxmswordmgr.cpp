/*
 * Integration tests of VxMsWordMgr, run once for each database kind. initTestCase installs a
 * wizard factory whose RecordingWizard turns what the manager asks into strings; it also writes
 * one template with the bookmarks Anrede, Name, Vorname, Frei and Fremd. open seeds two persons,
 * three groups, two configurations and one Person data object with a lookup, a value row, a data
 * source and a restriction, and points PrmArbeitsVerz at a work folder. Most tests set OnGetValue
 * through runFor, select group 1 with configuration 1, run the generator, then generate and close
 * letters. They check the wizard rows, the .docx text, the filed notes and the database.
 */
#include "DocxFixture.h"
#include "IntegrationTestDatabase.h"
#include "VxErrorText.h"
#include "VxLetterConfiguration.h"
#include "integration/VxMsWordConfig.h"
#include "integration/VxMsWordMgr.h"
#include "persons/VxPersNotiz.h"
#include "support/AppFolders.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace IntegrationSchema;

namespace {

// Records what the generator asks of its wizard.
class RecordingWizard : public VxMsWordWizard
{
public:
    // Called at the start of each generator run. It resets the rows and the accept state and
    // counts the runs, so prepared tells how many runs reached the wizard.
    void Prepare(const QString &caption) override
    {
        title = caption;
        rows.clear();
        accept = false;
        ++prepared;
    }
    void AddSourceRow(CDbTable *, const QString &label, int row, int buttonIndex,
                      const QString &displayField) override
    {
        // Flattened to text such as "source 1 Person cmd_0 VxPersonName", so tests compare the
        // rows as strings.
        rows << QStringLiteral("source %1 %2 cmd_%3 %4")
                    .arg(row)
                    .arg(label)
                    .arg(buttonIndex)
                    .arg(displayField);
    }
    void AddPickListRow(CDbTable *, const QString &label, int row, const QString &titles,
                        const QString &fields, const QString &displayField) override
    {
        // The multi-argument arg fills the remaining placeholders in order; for the seeded object
        // the result is "list 1 Kunde Name VxPersonName;VxPersonVorname VxPersonName".
        rows << QStringLiteral("list %1 %2 %3 %4 %5")
                    .arg(row)
                    .arg(label, titles, fields, displayField);
    }
    // Keeps the last state the manager set, which tests read as whether the letter may be written.
    void SetAcceptEnabled(bool enabled) override { accept = enabled; }
    void ShowWizard() override { ++shown; }

    QString title;
    QStringList rows;
    bool accept = false;
    // Counts Prepare calls on this one wizard, so a value of 2 shows that one manager reused its
    // wizard across two runs.
    int prepared = 0;
    int shown = 0;
};

} // namespace

// The letter generator: choosing group and template, the data objects with their values
// (asked, constant, picked), restrictions and lookups, the letter written from the template,
// and filing the closed letter as a note of its person.
class TestVxMsWordMgr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void selectGroup_data() { VxTestDatabases::addRows(); }
    void selectGroup();
    void missingConfiguration_data() { VxTestDatabases::addRows(); }
    void missingConfiguration();
    void valueKinds_data();
    void valueKinds();
    void pickedRecord_data() { VxTestDatabases::addRows(); }
    void pickedRecord();
    void letterText_data() { VxTestDatabases::addRows(); }
    void letterText();
    void filing_data();
    void filing();
    void filingRefusals_data() { VxTestDatabases::addRows(); }
    void filingRefusals();
    void refusedRestrictions_data();
    void refusedRestrictions();

private:
    void open(const QString &dbKind);
    void runFor(VxMsWordMgr &manager, const Variant &personValue);
    QStringList notes() const;

    std::unique_ptr<IntegrationTestDatabase> m_db;
    QTemporaryDir m_dir;
    // Not owned; it points at the newest wizard the factory made and is valid only while that
    // wizard's manager lives.
    RecordingWizard *m_wizard = nullptr;
};

void TestVxMsWordMgr::initTestCase()
{
    // The factory is static and set once for all tests. Every wizard a manager asks for is a new
    // RecordingWizard, and m_wizard follows the newest one.
    VxMsWordMgr::SetWizardFactory([this](VxMsWordMgr &) {
        m_wizard = new RecordingWizard();
        return m_wizard;
    });
    // Written once and kept for every row. Frei has no assignment and Fremd's source names Konto,
    // an object the configuration does not define, so both bookmarks stay as they are in the
    // letter.
    WriteDocxFixture(m_dir.filePath("Brief.dotx"),
                     {.body = {DocxParagraph({DocxRun("Sehr geehrte "), DocxBookmark(1, "Anrede"),
                                              DocxRun(" "), DocxBookmark(2, "Name"), DocxRun(",")}),
                               DocxParagraph({DocxBookmark(3, "Vorname")}),
                               DocxParagraph({DocxBookmark(4, "Frei"), DocxBookmark(5, "Fremd")})},
                      .asTemplate = true});
}

void TestVxMsWordMgr::cleanup()
{
    // Each manager frees its wizard.
    m_wizard = nullptr;
    m_db.reset();
    // Empties the work folder, so each row's first letter can take the name Brief.docx again.
    QDir(m_dir.filePath("work")).removeRecursively();
}

void TestVxMsWordMgr::open(const QString &dbKind)
{
    m_db = std::make_unique<IntegrationTestDatabase>(dbKind);
    RegisterMsWordConfigTableClasses();
    RegisterPersNotizTableClasses();
    const QString xml = QStringLiteral(
        "<DATEN><TEXTMARKEN>"
        "<TEXTMARKE ID=\"Anrede\"><QUELLE>Person.Anrede</QUELLE></TEXTMARKE>"
        "<TEXTMARKE ID=\"Name\"><QUELLE>Person.VxPersonName</QUELLE></TEXTMARKE>"
        "<TEXTMARKE ID=\"Vorname\"><QUELLE>Person.VxPersonVorname</QUELLE></TEXTMARKE>"
        "<TEXTMARKE ID=\"Fremd\"><QUELLE>Konto.Nummer</QUELLE></TEXTMARKE>"
        "</TEXTMARKEN></DATEN>");
    QVERIFY(m_db->exec(VxRemoveSeededLetterConfiguration()));
    // Persons 5 (Albers, Anna) and 6 (Berger, Bernd) carry Ansprache 2 and 1; the lookup on
    // VxAnrede turns this into the Anrede value, and letterText expects "Frau" for person 5. Group
    // 2 has no configuration, and group 3 lies in tree 2, which has no data object. The value row
    // asks for VxPersonId, is marked as the person id and uses data source 1 (form TFrmVxPerson,
    // component srcPerson).
    QVERIFY(m_db->exec({
        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonAnsprache) "
        "VALUES (5, 'Albers', 'Anna', 2)",
        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonAnsprache) "
        "VALUES (6, 'Berger', 'Bernd', 1)",
        "INSERT INTO VxMsWordCfgGrpTree (VxMsWordCfgGrpTreeId) VALUES (1)",
        "INSERT INTO VxMsWordCfgGrpTree (VxMsWordCfgGrpTreeId) VALUES (2)",
        "INSERT INTO VxMsWordConfigGrp (VxMsWordConfigGrpId, VxMsWordConfigGrpDesc, "
        "VxMsWordConfigGrpTreeId) VALUES (1, 'Anschreiben', 1)",
        "INSERT INTO VxMsWordConfigGrp (VxMsWordConfigGrpId, VxMsWordConfigGrpDesc, "
        "VxMsWordConfigGrpTreeId) VALUES (2, 'Ohne Vorlage', 1)",
        "INSERT INTO VxMsWordConfigGrp (VxMsWordConfigGrpId, VxMsWordConfigGrpDesc, "
        "VxMsWordConfigGrpTreeId) VALUES (3, 'Ohne Daten', 2)",
        QStringLiteral("INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, "
                       "VxMsWordConfigDot, VxMsWordConfigGrpId, VxMsWordConfigXml) VALUES (1, "
                       "'Brief', '%1', 1, '%2')")
            .arg(m_dir.filePath("Brief.dotx"), xml),
        "INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez, VxMsWordConfigGrpId) "
        "VALUES (2, 'Leer', 3)",
        "INSERT INTO VxMsWordConfigGrpObj (VxMsWordCfgGrpObjId, VxMsWordCfgGrpObjTreeId, "
        "VxMsWordCfgGrpObjClsType, VxMsWordCfgGrpObjClsRef, VxMsWordCfgGrpObjDesc, "
        "VxMsWordCfgGrpObjSel, VxMsWordCfgGrpObjCaption, VxMsWordCfgGrpObjDispAttr, "
        "VxMsWordCfgGrpObjGrdFld, VxMsWordCfgGrpObjGrdDesc) VALUES (1, 1, 0, 'VxPerson', "
        "'Person', 0, 'Kunde', 'VxPersonName', 'VxPersonName;VxPersonVorname', 'Name')",
        "INSERT INTO VxMsWordConfigGrpObjLkp (VxMsWrdCfgGrpObjLkpObjId, VxMsWrdCfgGrpObjLkpTable, "
        "VxMsWrdCfgGrpObjLkpSrc, VxMsWrdCfgGrpObjLkpDest, VxMsWrdCfgGrpObjLkpAttr, "
        "VxMsWrdCfgGrpObjLkpDesc, VxMsWrdCfgGrpObjLkpType, VxMsWrdCfgGrpObjLkpLen, "
        "VxMsWrdCfgGrpObjLkpDec) VALUES (1, 'VxAnrede', 'VxPersonAnsprache', 'VxAnredeId', "
        "'VxAnredeBez', 'Anrede', 1, 50, 0)",
        "INSERT INTO VxMsWordConfigGrpObjSrc (VxMsWrdGrpObjSrcId, VxMsWrdGrpObjSrcCls, "
        "VxMsWrdGrpObjSrcName, VxMsWrdGrpObjSrcDesc, VxMsWrdGrpObjSrcCaption) VALUES (1, "
        "'TFrmVxPerson', 'srcPerson', 'VxPersonName', 'Person')",
        "INSERT INTO VxMsWordConfigGrpObjVal (VxMsWrdCfgGrpObjValId, VxMsWrdCfgGrpObjValObjId, "
        "VxMsWrdCfgGrpObjValAttr, VxMsWrdCfgGrpObjValType, VxMsWrdCfgGrpObjValVarType, "
        "VxMsWrdCfgGrpObjValIsPId, VxMsWrdCfgGrpObjValSrc) VALUES (1, 1, 'VxPersonId', 2, 3, 1, 1)",
        "INSERT INTO VxMsWordConfigGrpObjRestr (VxMsWrdCfgGrpObjRstrId, "
        "VxMsWrdCfgGrpObjRstrObjId, VxMsWrdCfgGrpObjRstrAttr, VxMsWrdCfgGrpObjRstrOp, "
        "VxMsWrdCfgGrpObjRstrValId) VALUES (1, 1, 'VxPersonId', '=', 1)",
    }));
    // GenerateDocument writes letters into this folder; filingRefusals clears the global later to
    // test running without it.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmArbeitsVerz"), m_dir.filePath("work")));
}

void TestVxMsWordMgr::runFor(VxMsWordMgr &manager, const Variant &personValue)
{
    // Answers only VxPersonId and leaves every other attribute alone. The lambda copies
    // personValue, so the value outlives this call.
    manager.OnGetValue = [personValue](const QString &attribute, Variant &value) {
        if (attribute == QLatin1String("VxPersonId"))
            value = personValue;
    };
    manager.SelectGroup(1, 1, Var::null());
    manager.RunWordGenerator();
}

QStringList TestVxMsWordMgr::notes() const
{
    QStringList list;
    QSqlQuery query(m_db->db());
    // One line per attachment joined to its note: person id, subject and the IstDatei flag, in
    // note order.
    query.exec("SELECT n.VxPersNotizPersId, n.VxPersNotizBetreff, a.VxPersNotizAnhangIstDatei "
               "FROM VxPersNotiz n JOIN VxPersNotizAnhang a ON a.VxPersNotizAnhangNotizId = "
               "n.VxPersNotizId ORDER BY n.VxPersNotizId");
    while (query.next())
        list << QStringLiteral("%1|%2|%3")
                    .arg(query.value(0).toString(), query.value(1).toString(),
                         query.value(2).toString());
    return list;
}

// Groups by description; a group or template that is not there answers false; allowed ids
// narrow the groups for good.
void TestVxMsWordMgr::selectGroup()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxMsWordMgr manager;
    const auto current = [&manager] {
        return manager.GetGroups()->FieldByName(MsWordConfigGrpId).AsString();
    };
    // Ids 0 and 0 pick the first group by description. The order is Anschreiben (1), Ohne Daten
    // (3), Ohne Vorlage (2).
    QVERIFY(manager.SelectGroup(0, 0, Var::null()));
    QCOMPARE(current(), QStringLiteral("1"));
    QCOMPARE(manager.GetGroups()->RecordCount(), 3);
    // Configuration 2, 'Leer', belongs to group 3, so this pair is accepted.
    QVERIFY(manager.SelectGroup(3, 2, Var::null()));
    QCOMPARE(manager.GetTemplates()->FieldByName(MsWordConfigBez).AsString(),
             QStringLiteral("Leer"));
    // Group 4 does not exist, and configuration 2 does not belong to group 1.
    QVERIFY(!manager.SelectGroup(4, 0, Var::null()));
    QVERIFY(!manager.SelectGroup(1, 2, Var::null()));
    // The allowed ids keep two groups; the first of them by description is 'Ohne Daten', id 3.
    QVERIFY(manager.SelectGroup(0, 0, QVariantList{2, 3}));
    QCOMPARE(current(), QStringLiteral("3"));
    QCOMPARE(manager.GetGroups()->RecordCount(), 2);
    // After the conditions are cleared and the table reopened, the count is still 2, so the
    // narrowing outlives the table's conditions.
    manager.GetGroups()->ClearConditions();
    manager.GetGroups()->Reopen();
    QCOMPARE(manager.GetGroups()->RecordCount(), 2);
    // Group 1 lies outside the ids already allowed, so it cannot come back.
    QVERIFY(!manager.SelectGroup(1, 0, QVariantList{2}));
}

// The three refusals; the wizard prepared before them stays with its choices and no rows.
void TestVxMsWordMgr::missingConfiguration()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxMsWordMgr manager;
    manager.title = QStringLiteral("Brief an Albers");
    // Group 2 has no configuration. The run raises before the wizard is shown, but the wizard has
    // already been prepared with the manager's title.
    manager.SelectGroup(2, 0, Var::null());
    QCOMPARE(VxErrorText([&] { manager.RunWordGenerator(); }),
             QStringLiteral("Für die gewählte Gruppe ist keine Vorlage vorhanden"));
    QVERIFY(m_wizard);
    QCOMPARE(m_wizard->title, QStringLiteral("Brief an Albers"));
    QCOMPARE(m_wizard->shown, 0);
    // Group 3's configuration exists, but its tree 2 has no data object.
    manager.SelectGroup(3, 0, Var::null());
    QCOMPARE(VxErrorText([&] { manager.RunWordGenerator(); }),
             QStringLiteral("Für die Gruppe ist keine Datenbasis definiert"));
    QCOMPARE(m_wizard->prepared, 2);
    QVERIFY(m_db->exec({"DELETE FROM VxMsWordConfig", "DELETE FROM VxMsWordConfigGrp"}));
    // A new manager with no groups at all reports this without any SelectGroup call.
    VxMsWordMgr empty;
    QCOMPARE(VxErrorText([&] { empty.RunWordGenerator(); }),
             QStringLiteral("Es ist keine Gruppe definiert"));
}

void TestVxMsWordMgr::valueKinds_data()
{
    // The cases set the value row's type, whether the object is a pick list, OnGetValue's answer
    // (invalid means no answer) and the var type. They expect the wizard rows, the value ("none"
    // for unset, "null" for null) and the accept state.
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("valueType");
    QTest::addColumn<int>("fromList");
    QTest::addColumn<QVariant>("asked");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("varType");
    const QString listRow =
        QStringLiteral("list 1 Kunde Name VxPersonName;VxPersonVorname VxPersonName");
    const QString sourceRow = QStringLiteral("source 1 Person cmd_0 VxPersonName");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // Each row is named after the database kind and the case, with dbKind already streamed;
        // the other columns follow in declaration order.
        const auto row = [&kind](const char *name) -> QTestData & {
            return QTest::addRow("%s %s", qPrintable(kind), name) << kind;
        };
        // An int answer is taken with var type 3: the value becomes 5, no picker row appears and
        // the letter may be written.
        row("asked, right type") << 2 << 0 << QVariant(qint32(5)) << QStringList() << "5" << true
                                 << 3;
        // A text or Money answer is not taken with var type 3, so the value stays null and a
        // source row offers the person form.
        row("asked as text: picked")
            << 2 << 0 << QVariant("5") << QStringList{sourceRow} << "null" << false << 3;
        row("asked as money: picked") << 2 << 0 << QVariant::fromValue(Money::fromInt(5))
                                      << QStringList{sourceRow} << "null" << false << 3;
        row("not asked: picked") << 2 << 0 << QVariant() << QStringList{sourceRow} << "null"
                                 << false << 3;
        // Type 1 takes the constant '5' from the attribute column and ignores any answer.
        row("constant") << 1 << 0 << QVariant() << QStringList() << "5" << true << 3;
        row("constant, asked as text")
            << 1 << 0 << QVariant("6") << QStringList() << "5" << true << 3;
        // Var type 0 refuses a Money answer as well.
        row("type code 0, asked as money: picked")
            << 2 << 0 << QVariant::fromValue(Money::fromInt(5)) << QStringList{sourceRow} << "null"
            << false << 0;
        // A pick-list object gets a list row instead of a source row. With no answer it has no
        // value at all, yet accept is true.
        row("list object: no value")
            << 2 << 1 << QVariant() << QStringList{listRow} << "none" << true << 3;
        row("list object, asked") << 2 << 1 << QVariant(qint32(6)) << QStringList{listRow} << "6"
                                  << true << 3;
    }
}

// A value asked from the requester counts only in the configured type; otherwise it falls
// back to a picker row (top-level object, type 2), the constant (other types) or nothing.
// "Übernehmen" follows whether every object is restricted and has rows.
void TestVxMsWordMgr::valueKinds()
{
    QFETCH(QString, dbKind);
    QFETCH(int, valueType);
    QFETCH(int, fromList);
    QFETCH(QVariant, asked);
    QFETCH(QStringList, rows);
    QFETCH(QString, value);
    QFETCH(bool, accept);
    QFETCH(int, varType);
    open(dbKind);
    // For type 2 the value row asks for the VxPersonId column; any other type keeps the constant
    // '5' in the attribute. The second statement switches the object between picker (0) and list
    // (1).
    QVERIFY(m_db->exec({QStringLiteral("UPDATE VxMsWordConfigGrpObjVal SET "
                                       "VxMsWrdCfgGrpObjValType = %1, VxMsWrdCfgGrpObjValAttr = "
                                       "CASE WHEN %1 = 2 THEN 'VxPersonId' ELSE '5' END, "
                                       "VxMsWrdCfgGrpObjValVarType = %2")
                            .arg(valueType)
                            .arg(varType),
                        QStringLiteral("UPDATE VxMsWordConfigGrpObj SET VxMsWordCfgGrpObjSel = %1")
                            .arg(fromList)}));
    VxMsWordMgr manager;
    manager.OnGetValue = [asked](const QString &, Variant &v) {
        if (asked.isValid())
            v = asked;
    };
    manager.SelectGroup(1, 1, Var::null());
    manager.RunWordGenerator();
    QCOMPARE(m_wizard->rows, rows);
    QCOMPARE(m_wizard->shown, 1);
    // Object 1 is the Person data object.
    VxMsWordMgrObj *person = manager.ObjectTree().FindById(1);
    QVERIFY(person);
    const QString actual = !person->HasValue(1)               ? QStringLiteral("none")
                           : Var::isNull(person->GetValue(1)) ? QStringLiteral("null")
                                                              : person->GetValue(1).toString();
    QCOMPARE(actual, value);
    QCOMPARE(m_wizard->accept, accept);
    // Only with the value 5 in place is the object's table restricted to person 5, Albers.
    if (value == QLatin1String("5"))
        QCOMPARE(person->Table()->FieldByName("VxPersonName").AsString(), QStringLiteral("Albers"));
}

// The record picked on the person form fills the value: the object is restricted and the
// letter can be written. A form without the configured data source gives nothing.
void TestVxMsWordMgr::pickedRecord()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxMsWordMgr manager;
    // A null answer leaves the value open: one data source is listed and the letter cannot be
    // written yet.
    runFor(manager, Var::null());
    QCOMPARE(manager.SourceList().Count(), 1);
    QVERIFY(!m_wizard->accept);
    auto persons = CDbTable::CreateForTable("VxPerson", false, false);
    persons->SelectAllColumns();
    persons->Reopen();
    QVERIFY(persons->Locate("VxPersonId", 6));
    // Two calls that must not fill the value: the right form class with no table, then another
    // form class with a table.
    manager.TakeSourceValues("TFrmVxPerson", [](const QString &) { return nullptr; });
    QVERIFY(!m_wizard->accept);
    manager.TakeSourceValues("TFrmVxAndere", [&](const QString &) { return persons.get(); });
    QVERIFY(!m_wizard->accept);
    // Only TFrmVxPerson with its srcPerson component, positioned on person 6, fills the value.
    manager.TakeSourceValues("TFrmVxPerson", [&](const QString &name) {
        return name == QLatin1String("srcPerson") ? persons.get() : nullptr;
    });
    QVERIFY(m_wizard->accept);
    // The Person data set is now restricted to the one picked record, and the person id value
    // follows it.
    CDbTable *person = manager.ObjectTree().FindDataSetByName("Person");
    QCOMPARE(person->RecordCount(), 1);
    QCOMPARE(person->FieldByName("VxPersonName").AsString(), QStringLiteral("Berger"));
    QCOMPARE(manager.ObjectTree().GetPersonIdValue().toInt(), 6);
}

// The letter: each assigned bookmark followed by its value (a lookup column among them),
// unassigned bookmarks and unknown objects untouched, written as a .docx into the working
// folder under the template's name; an unknown attribute and a legacy template raise.
void TestVxMsWordMgr::letterText()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxMsWordMgr manager;
    QStringList opened;
    // Called once for each generated letter with that letter's path; here it is checked after the
    // first letter only.
    manager.OnDocumentOpened = [&opened](VxMsWordMgr &, VxMsWordMgrDocument &document) {
        opened << document.path;
    };
    // Person 5 has Ansprache 2, so the lookup puts "Frau" into the Anrede bookmark.
    runFor(manager, qint32(5));
    VxMsWordMgrDocument *letter = manager.GenerateDocument();
    QVERIFY(letter);
    QCOMPARE(opened, QStringList{letter->path});
    // The name comes from the template, Brief, with the extension .docx, inside the PrmArbeitsVerz
    // folder.
    QCOMPARE(letter->path, QDir(m_dir.filePath("work")).filePath("Brief.docx"));
    QCOMPARE(letter->personId, 5);
    QCOMPARE(DocxDocument(letter->path).Text(),
             QStringLiteral("Sehr geehrte Frau Albers,\nAnna\n"));
    // While Brief.docx exists, a second letter from the same template gets another .docx name.
    VxMsWordMgrDocument *second = manager.GenerateDocument();
    QVERIFY(second->path != letter->path);
    QVERIFY(second->path.endsWith(".docx"));

    // Name now points to an attribute the Person table lacks, and the raised error names it.
    QVERIFY(m_db->exec({"UPDATE VxMsWordConfig SET VxMsWordConfigXml = '<DATEN><TEXTMARKEN>"
                        "<TEXTMARKE ID=\"Name\"><QUELLE>Person.Unbekannt</QUELLE></TEXTMARKE>"
                        "</TEXTMARKEN></DATEN>'"}));
    runFor(manager, qint32(5));
    QVERIFY(VxErrorText([&] { manager.GenerateDocument(); }).contains("Unbekannt"));
    // A relative path to a legacy .dot raises an error naming the file.
    QVERIFY(m_db->exec({"UPDATE VxMsWordConfig SET VxMsWordConfigDot = 'Vorlagen/Alt.dot'"}));
    runFor(manager, qint32(5));
    QVERIFY(VxErrorText([&] { manager.GenerateDocument(); }).contains("Alt.dot"));
    // Only the two successful letters are kept; failed calls add no document.
    QCOMPARE(manager.Documents().size(), size_t(2));
}

void TestVxMsWordMgr::filing_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("inDatabase");
    QTest::addColumn<bool>("answer");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        // "yes, path" stores the path (PrmDokInDB 0), "yes, in database" stores the bytes, and
        // "no" declines.
        QTest::addRow("%s yes, path", qPrintable(kind)) << kind << false << true;
        QTest::addRow("%s yes, in database", qPrintable(kind)) << kind << true << true;
        QTest::addRow("%s no", qPrintable(kind)) << kind << true << false;
    }
}

// Yes files the letter as the person's note (its bytes or its path as PrmDokInDB says; with
// the bytes, a GUID copy recorded with this computer's name for the sweeper); No files
// nothing. The question names the letter and the person, and a second close does nothing.
void TestVxMsWordMgr::filing()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, inDatabase);
    QFETCH(bool, answer);
    open(dbKind);
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmDokInDB"), inDatabase ? "1" : "0"));
    VxMsWordMgr manager;
    QStringList questions;
    int filed = 0;
    // Records each question and answers it with the row's choice.
    manager.OnConfirm = [&](const QString &message, bool &yes) {
        questions << message;
        yes = answer;
    };
    manager.OnDocumentFiled = [&filed](VxMsWordMgr &) { ++filed; };
    runFor(manager, qint32(5));
    VxMsWordMgrDocument *letter = manager.GenerateDocument();
    // The second close neither asks nor files, which is why exactly one question is expected.
    manager.DocumentClosed(letter);
    manager.DocumentClosed(letter);
    QCOMPARE(questions, QStringList{"Wollen Sie für Brief.docx einen Eintrag in der "
                                    "Kontakthistorie von Albers, Anna erzeugen?"});
    QCOMPARE(filed, answer ? 1 : 0);
    // IstDatei is "1" when only the path is stored and "0" when the bytes are.
    const QString attachment = inDatabase ? "0" : "1";
    QCOMPARE(notes(), answer ? QStringList{"5|Brief.docx|" + attachment} : QStringList());
    QSqlQuery query(m_db->db());
    QVERIFY(query.exec("SELECT VxPersNotizAnhangTempPfad, VxPersNotizAnhangTempComp FROM "
                       "VxPersNotizAnhangTemp"));
    // Only filing the bytes leaves a VxPersNotizAnhangTemp row: a {GUID}.docx copy that exists on
    // disk, stamped with GetLocalHostName. In every other case the table must be empty.
    if (answer && inDatabase) {
        QVERIFY(query.next());
        const QString copy = query.value(0).toString();
        QVERIFY2(QFileInfo(copy).fileName().contains(QRegularExpression(
                     "^\\{[0-9A-F-]{36}\\}\\.docx$", QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(copy));
        QVERIFY(QFile::exists(copy));
        QCOMPARE(query.value(1).toString(), GetLocalHostName());
    }
    QVERIFY(!query.next());
}

// No person value: nothing asked, nothing filed. No working folder: no letter at all. A letter
// that cannot be saved again before filing is reported by name and not filed.
void TestVxMsWordMgr::filingRefusals()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    VxMsWordMgr manager;
    int questions = 0;
    manager.OnConfirm = [&questions](const QString &, bool &) { ++questions; };
    runFor(manager, Var::null());
    auto persons = CDbTable::CreateForTable("VxPerson", false, false);
    persons->SelectAllColumns();
    persons->Reopen();
    // Takes values from a form table, then clears the person-id mark, so the next letter carries
    // personId -1 and closing it neither asks nor files.
    manager.TakeSourceValues("TFrmVxPerson", [&](const QString &) { return persons.get(); });
    QVERIFY(m_db->exec({"UPDATE VxMsWordConfigGrpObjVal SET VxMsWrdCfgGrpObjValIsPId = 0"}));
    runFor(manager, qint32(5));
    VxMsWordMgrDocument *anonymous = manager.GenerateDocument();
    QCOMPARE(anonymous->personId, -1);
    manager.DocumentClosed(anonymous);
    QCOMPARE(questions, 0);
    QVERIFY(notes().isEmpty());

    // With the mark back, the letter has a person, so closing it asks once.
    QVERIFY(m_db->exec({"UPDATE VxMsWordConfigGrpObjVal SET VxMsWrdCfgGrpObjValIsPId = 1"}));
    runFor(manager, qint32(5));
    VxMsWordMgrDocument *letter = manager.GenerateDocument();
    // The letter is gone and cannot be written again: its folder became a file.
    const QString folder = letter->Folder();
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString message = VxErrorText([&] { manager.DocumentClosed(letter); });
    QVERIFY2(message.contains("Brief.docx") && message.contains("nicht in der Kontakthistorie"),
             qPrintable(message));
    QCOMPARE(questions, 1);
    QVERIFY(notes().isEmpty());
    // Removes the blocking file before the next step and before cleanup.
    QFile::remove(folder);

    // With an empty working folder, GenerateDocument raises and adds no document.
    QVERIFY(m_db->setGlobal(QStringLiteral("PrmArbeitsVerz"), QString()));
    runFor(manager, qint32(5));
    const size_t before = manager.Documents().size();
    QVERIFY(!VxErrorText([&] { manager.GenerateDocument(); }).isEmpty());
    QCOMPARE(manager.Documents().size(), before);
}

QTEST_GUILESS_MAIN(TestVxMsWordMgr)
#include "tst_vxmswordmgr.moc"

// A restriction's operator and column come from configuration rows: an operator outside the
// comparisons and a column the object's table does not have are refused before any statement
// runs, and nothing of the person table is touched.
void TestVxMsWordMgr::refusedRestrictions_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");
    for (const QString &dbKind : VxTestDatabases::availableKinds()) {
        const QByteArray kind = dbKind.toUtf8();
        // The operator case wraps extra text around "=" and expects the exact refusal; the column
        // case appends a second statement to the column name and accepts any error.
        QTest::newRow(kind + ": operator")
            << dbKind << "= 1 OR 1 ="
            << "VxPersonId"
            << QStringLiteral("Der Vergleich „= 1 OR 1 =“ einer Einschränkung des Datenobjekts "
                              "„Person“ ist nicht zulässig.");
        QTest::newRow(kind + ": column") << dbKind << "="
                                         << "VxPersonId; DELETE FROM VxPerson" << QString();
    }
}

void TestVxMsWordMgr::refusedRestrictions()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, op);
    QFETCH(QString, column);
    QFETCH(QString, message);
    open(dbKind);
    QSqlQuery update(m_db->db());
    // Bound values carry the odd operator and column text into the configuration row unchanged.
    update.prepare("UPDATE VxMsWordConfigGrpObjRestr SET VxMsWrdCfgGrpObjRstrOp = ?, "
                   "VxMsWrdCfgGrpObjRstrAttr = ?");
    update.addBindValue(op);
    update.addBindValue(column);
    QVERIFY(update.exec());
    VxMsWordMgr manager;
    // The refusal must come from the generator run itself, before any letter exists.
    const QString error = VxErrorText([&] { runFor(manager, 5); });
    QVERIFY(!error.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(error, message);
    QSqlQuery count(m_db->db());
    // Both seeded persons still exist, so nothing built from the column text ran against VxPerson.
    QVERIFY(count.exec("SELECT COUNT(*) FROM VxPerson") && count.next());
    QCOMPARE(count.value(0).toInt(), 2);
}
