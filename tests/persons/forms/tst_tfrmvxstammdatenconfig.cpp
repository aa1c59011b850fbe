/*
 * Tests the form that lists stored XML definitions in a side bar and, for the chosen one, opens
 * the named table and its lookup tables in a grid. Each test builds a fresh fixture database with
 * two test tables and definition rows through open(), then creates and shows the form. cleanup()
 * deletes the form before the fixture. Tests switch definitions by caption through choose(). They
 * then check grid titles, table contents, the message boxes answered by VxMessageBoxAnswer or
 * VxModalDriver, and the database itself through m_app->value().
 */
#include "CCaptionPanel.h"
#include "CDbGrid.h"
#include "CSideBar.h"
#include "PersonsFormsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/forms/TFrmVxStammdatenConfig.h"
#include "table/CDbTable.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace MasterDataEditorSchema;

namespace {

// Customers with a country and an active flag, and the countries.
CDbSchema customerSchema()
{
    // KdLand holds a TstLand key, which the definitions turn into the country name through
    // LandLookup; KdAktiv holds a key of the framework's yes/no table.
    CDbSchema schema(QStringLiteral("TstStammdaten"), 1);
    schema.AddTable(QStringLiteral("TstLand"))
        .Column({QStringLiteral("LandId"), CDbType::Integer(), true})
        .Column({QStringLiteral("LandBez"), CDbType::Text(50)})
        .PrimaryKey({QStringLiteral("LandId")});
    schema.AddTable(QStringLiteral("TstKunde"))
        .Column({QStringLiteral("KdId"), CDbType::Integer(), true})
        .Column({QStringLiteral("KdName"), CDbType::Text(50)})
        .Column({QStringLiteral("KdLand"), CDbType::Integer()})
        .Column({QStringLiteral("KdAktiv"), CDbType::Integer()})
        .PrimaryKey({QStringLiteral("KdId")});
    return schema;
}

// Shared lookup fragment: it joins on LandId and shows LandBez, and the form names the shown field
// after the field ID plus the display field, so KdLand with LandBez becomes KdLandLandBez.
const QString LandLookup = QStringLiteral(
    "<Lookup><TableName>TstLand</TableName><RelationFields>LandId</RelationFields>"
    "<DisplayField>LandBez</DisplayField><DataType>1</DataType><DataSize>50</DataSize>"
    "</Lookup>");

// A definition of the customers with the given fields.
QString customers(const QString &fields, const QString &table = QStringLiteral("TstKunde"))
{
    // Only the table and the field list vary; the key is always KdId, so a test that needs another
    // key edits the returned text (see "unknown key").
    return QStringLiteral("<Definition><TableName>%1</TableName><Primary>KdId</Primary>"
                          "<Fields>%2</Fields></Definition>")
        .arg(table, fields);
}

QString insertDefinition(int id, const QString &caption, const QString &xml)
{
    // Single quotes in the XML are doubled so the definition fits inside an SQL string literal;
    // the caption is inserted as it stands, so captions used here contain no quote.
    return QStringLiteral("INSERT INTO VxStammdatenConfig (VxSdConfigId, VxSdConfigBez, "
                          "VxSdConfigDaten) VALUES (%1, '%2', '%3')")
        .arg(id)
        .arg(caption, QString(xml).replace(u'\'', QStringLiteral("''")));
}

// KdName has no DisplayName and keeps its column name as title, KdLand and KdAktiv get titles and
// lookups, and KdId is the key, so it is loaded but not listed.
const QString Customers = customers(
    "<Field ID=\"KdName\"/>"
    "<Field ID=\"KdLand\">" +
    LandLookup +
    "<DisplayName>Land</DisplayName></Field>"
    "<Field ID=\"KdAktiv\"><Lookup><TableName>BsTrueFalse</TableName>"
    "<RelationFields>BsTFId</RelationFields><DisplayField>BsTFDesc</DisplayField>"
    "<DataType>1</DataType><DataSize>50</DataSize></Lookup><DisplayName>Aktiv</DisplayName>"
    "</Field>");

// The DELETE empties the definitions first, so the side bar shows just these two, and "A Kunden"
// sorts first and is loaded on open. Zeller has key 4 and a NULL country, so the next drawn key is
// 5 and sorting by country puts Zeller first.
const QStringList Rows{
    "DELETE FROM VxStammdatenConfig",
    "INSERT INTO TstLand VALUES (1, 'Deutschland')",
    "INSERT INTO TstLand VALUES (2, 'Österreich')",
    "INSERT INTO TstKunde VALUES (1, 'Albers', 1, 1)",
    "INSERT INTO TstKunde VALUES (4, 'Zeller', NULL, 0)",
    insertDefinition(1, "A Kunden", Customers),
    insertDefinition(2, "B Länder",
                     "<Definition><TableName>TstLand</TableName><Primary>LandId</Primary>"
                     "<Fields><Field ID=\"LandBez\"><DisplayName>Land</DisplayName></Field>"
                     "</Fields></Definition>"),
};

// Reads the titles from the grid's model, so the result follows the columns and captions the form
// set up, not the table's field order.
QStringList headers(CDbGrid *grid)
{
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

} // namespace

class TestFrmVxStammdatenConfig : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // The _data slots fill the dbKind column that QFETCH reads; the tests without one pick their
    // database themselves.
    void fieldsWithLookupAndCaption_data() { VxTestDatabases::addRows(); }
    void fieldsWithLookupAndCaption();
    void insertDrawsTheKey_data() { VxTestDatabases::addRows(); }
    void insertDrawsTheKey();
    void anotherItemFreesTheTables();
    void refusedDefinitions_data();
    void refusedDefinitions();
    void seededDefinitions();
    void deletedRowWhoseAnswerIsLostIsToldAsDone();

private:
    // Each call replaces m_app and m_form, so a test calls it once; an empty rows list leaves only
    // what the fixture seeds (seededDefinitions).
    TFrmVxStammdatenConfig *open(const QString &dbKind, const QStringList &rows = Rows);
    void choose(const QString &caption);

    std::unique_ptr<PersonsFormsFixture> m_app;
    // A QPointer, so cleanup() works even when the form is already gone: deleting a null pointer
    // does nothing.
    QPointer<TFrmVxStammdatenConfig> m_form;
};

TFrmVxStammdatenConfig *TestFrmVxStammdatenConfig::open(const QString &dbKind,
                                                        const QStringList &rows)
{
    // AuthRight::All grants every right, so no refusal in these tests comes from missing rights;
    // qFatal stops the run because no test can work without its rows.
    m_app = std::make_unique<PersonsFormsFixture>(dbKind, true, AuthRight::All,
                                                  QList<CDbSchema>{customerSchema()});
    if (!m_app->exec(rows))
        qFatal("rows not written");
    m_form = new TFrmVxStammdatenConfig;
    m_form->SetRightsApplied(true);
    m_form->show();
    return m_form;
}

void TestFrmVxStammdatenConfig::cleanup()
{
    // The form goes first, so its tables are freed while the fixture's database still exists.
    delete m_form.data();
    m_app.reset();
}

void TestFrmVxStammdatenConfig::choose(const QString &caption)
{
    // Looks through every group and clicks the first item whose caption matches, so with duplicate
    // captions only the first can be reached.
    for (const CSideBarItem &item : m_form->sbrSdConfig->Items())
        if (item.caption == caption) {
            m_form->sbrSdConfig->ClickItem(item.group, item.index);
            return;
        }
    QFAIL(qPrintable("no item " + caption));
}

void TestFrmVxStammdatenConfig::fieldsWithLookupAndCaption()
{
    QFETCH(QString, dbKind);
    TFrmVxStammdatenConfig *form = open(dbKind);
    QCOMPARE(form->windowTitle(), QStringLiteral("Stammdaten"));
    // The panel shows the caption of the loaded definition with a leading space.
    QCOMPARE(form->pnlTabelle->text(), QStringLiteral(" A Kunden"));
    QCOMPARE(form->sbrSdConfig->GroupCount(), 1);
    QVERIFY(!form->sbrSdConfig->GroupCaptionsVisible());
    CDbTable *customers = form->DataTable();
    QVERIFY(customers);
    QCOMPARE(form->KeyColumn(), QStringLiteral("KdId"));
    // The key is loaded but not shown; uncaptioned columns keep their names.
    CDbGrid *grid = form->grdUebersicht;
    QCOMPARE(headers(grid), (QStringList{"KdName", "Land", "Aktiv"}));
    // Column 1 shows the lookup's KdLandLandBez rather than the stored KdLand key.
    QCOMPARE(grid->ColumnFieldName(1), QStringLiteral("KdLandLandBez"));
    QVERIFY(customers->Locate(QStringLiteral("KdId"), 1));
    QCOMPARE(customers->FieldByName(QStringLiteral("KdLandLandBez")).AsString(),
             QStringLiteral("Deutschland"));
    // The framework's yes/no texts serve as a lookup.
    QCOMPARE(customers->FieldByName(QStringLiteral("KdAktivBsTFDesc")).AsString(),
             QStringLiteral("Ja"));

    // The country cell offers the countries; choosing one sets the key.
    grid->setCurrentIndex(grid->model()->index(customers->RecNo() - 1, 1));
    // RecNo counts from 1, so RecNo() - 1 is the grid row of the located customer, Albers.
    grid->edit(grid->currentIndex());
    auto *list = grid->findChild<QComboBox *>();
    QVERIFY(list);
    // Three entries with Österreich at index 2, so choosing it sets key 2.
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(2), QStringLiteral("Österreich"));
    list->setCurrentIndex(2);
    QCOMPARE(customers->State(), CDataSetState::Edit); // a choice is input like a typed key
    // Return ends the editor; QTRY_COMPARE waits because the key reaches the field through the
    // event loop.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(customers->FieldByName(QStringLiteral("KdLand")).AsInteger(), 2);
    customers->Post();
    // Post writes the row, and the SQL read checks the database, not the cached field.
    QCOMPARE(m_app->value("SELECT KdLand FROM TstKunde WHERE KdId = 1").toInt(), 2);
    QCOMPARE(customers->FieldByName(QStringLiteral("KdId")).AsInteger(), 1);

    // A click on a title sorts by that column.
    grid->horizontalHeader()->sectionClicked(0);
    // After sorting by KdName, Albers comes before Zeller.
    customers->First();
    QCOMPARE(customers->FieldByName(QStringLiteral("KdName")).AsString(), QStringLiteral("Albers"));
    // Column 1 is Land: Zeller's NULL country sorts before Deutschland, so Zeller comes first.
    form->grdUebersichtTitleClick(1);
    customers->First();
    QCOMPARE(customers->FieldByName(QStringLiteral("KdName")).AsString(), QStringLiteral("Zeller"));
}

void TestFrmVxStammdatenConfig::insertDrawsTheKey()
{
    QFETCH(QString, dbKind);
    TFrmVxStammdatenConfig *form = open(dbKind);
    CDbTable *customers = form->DataTable();
    customers->Append();
    customers->FieldByName(QStringLiteral("KdName")).SetValue(QStringLiteral("Neumann"));
    QVERIFY(customers->FieldByName(QStringLiteral("KdId")).IsNull());
    customers->Post();
    // The counter named after the table starts above the largest key.
    QCOMPARE(customers->FieldByName(QStringLiteral("KdId")).AsInteger(), 5);
    QCOMPARE(m_app->value("SELECT KdName FROM TstKunde WHERE KdId = 5").toString(),
             QStringLiteral("Neumann"));
    // Exactly one counter row exists for the table after the first drawn key.
    QCOMPARE(
        m_app->value("SELECT COUNT(*) FROM BsNumberInc WHERE BsNumberIncName = 'TstKunde'").toInt(),
        1);
}

void TestFrmVxStammdatenConfig::anotherItemFreesTheTables()
{
    // The lookup tables are counted in field order: countries first, then the yes/no texts.
    TFrmVxStammdatenConfig *form = open(VxTestDatabases::SQLite);
    QPointer<CDbTable> customers = form->DataTable();
    QCOMPARE(form->LookupTableCount(), 2);
    QPointer<CDbTable> countries = form->LookupTable(0);
    QPointer<CDbTable> yesNo = form->LookupTable(1);
    // The QPointers turn null once switching deletes the data table and both lookup tables, which
    // shows they are freed, not kept.
    choose(QStringLiteral("B Länder"));
    QVERIFY(!customers && !countries && !yesNo);
    QCOMPARE(form->LookupTableCount(), 0);
    QCOMPARE(form->pnlTabelle->text(), QStringLiteral(" B Länder"));
    QCOMPARE(form->DataTable()->TableName(), QStringLiteral("TstLand"));
    QCOMPARE(headers(form->grdUebersicht), QStringList{"Land"});
    // The current source follows the new data table.
    QCOMPARE(form->CurrentSource()->DataSet(), form->DataTable());
}

void TestFrmVxStammdatenConfig::refusedDefinitions_data()
{
    using namespace DataIdentifiers;
    QTest::addColumn<QString>("xml");
    // An empty message checks only that the text starts with the definition's prefix.
    QTest::addColumn<QString>("message"); // empty: any message
    const QString land = "<Field ID=\"KdLand\">" + LandLookup + "</Field>";
    // Builds a KdLand field with a lookup; extra defaults to a valid DataType, so in each row only
    // the element under test is wrong.
    auto lookup = [](const QString &table, const QString &key, const QString &shown,
                     const QString &extra = "<DataType>1</DataType>") {
        return QStringLiteral("<Field ID=\"KdLand\"><Lookup><TableName>%1</TableName>"
                              "<RelationFields>%2</RelationFields><DisplayField>%3"
                              "</DisplayField>%4</Lookup></Field>")
            .arg(table, key, shown, extra);
    };
    // Protected tables are refused both as the edited table and as a lookup, and a lower-case name
    // does not get round the check.
    QTest::newRow("users' table edited")
        << customers("<Field ID=\"BsUserLogin\"/>", "BsUser") << ProtectedTableText.arg("BsUser");
    QTest::newRow("yes/no texts edited") << customers("<Field ID=\"BsTFDesc\"/>", "BsTrueFalse")
                                         << ProtectedTableText.arg("BsTrueFalse");
    QTest::newRow("definitions edited")
        << customers("<Field ID=\"VxSdConfigDaten\"/>", "VxStammdatenConfig")
        << ProtectedTableText.arg("VxStammdatenConfig");
    QTest::newRow("users' table as lookup")
        << customers(lookup("BsUser", "BsUserId", "BsUserPassword"))
        << ProtectedLookupText.arg("BsUser");
    QTest::newRow("rights as lookup in lower case")
        << customers(lookup("bsauthkey", "BsAuthRoleId", "BsAuthValue"))
        << ProtectedLookupText.arg("bsauthkey");
    QTest::newRow("unknown table")
        << customers("<Field ID=\"KdName\"/>", "TstNichtDa") << UnknownTableText.arg("TstNichtDa");
    QTest::newRow("unknown column") << customers("<Field ID=\"KdGibtsNicht\"/>")
                                    << UnknownColumnText.arg("KdGibtsNicht", "TstKunde");
    // The replace works on the returned string, changing only the key named in Primary.
    QTest::newRow("unknown key")
        << customers("<Field ID=\"KdName\"/>").replace("<Primary>KdId", "<Primary>KdNr")
        << UnknownColumnText.arg("KdNr", "TstKunde");
    QTest::newRow("unknown lookup column") << customers(lookup("TstLand", "LandId", "LandNichtDa"))
                                           << UnknownColumnText.arg("LandNichtDa", "TstLand");
    // Names that are not plain identifiers, such as ones with a statement, a sub-select or a
    // backquote, are refused with InvalidNameText.
    QTest::newRow("statement in the table name")
        << customers("<Field ID=\"KdName\"/>", "TstKunde; DROP TABLE TstLand")
        << InvalidNameText.arg("TstKunde; DROP TABLE TstLand");
    QTest::newRow("sub-select as column")
        << customers("<Field ID=\"(SELECT BsUserPassword FROM BsUser)\"/>")
        << InvalidNameText.arg("(SELECT BsUserPassword FROM BsUser)");
    QTest::newRow("quote in the lookup key")
        << customers(lookup("TstLand", "LandId`", "LandBez")) << InvalidNameText.arg("LandId`");
    // TableName is never closed, so the XML does not parse; any message is accepted after the
    // prefix.
    QTest::newRow("no XML") << "<Definition><TableName>TstKunde</Definition>" << QString();
    QTest::newRow("lookup without type")
        << customers(lookup("TstLand", "LandId", "LandBez", QString()))
        << VxMasterDataDefinition::MissingDataTypeText.arg("KdLand");
    QTest::newRow("type not a number")
        << customers(lookup("TstLand", "LandId", "LandBez", "<DataType>Text</DataType>"))
        << VxMasterDataDefinition::NotANumberText.arg("Text", "DataType", "KdLand");
    QTest::newRow("size not a number")
        << customers(lookup("TstLand", "LandId", "LandBez",
                            "<DataType>1</DataType><DataSize>50 Zeichen</DataSize>"))
        << VxMasterDataDefinition::NotANumberText.arg("50 Zeichen", "DataSize", "KdLand");
    QTest::newRow("decimals not a number")
        << customers(lookup("TstLand", "LandId", "LandBez",
                            "<DataType>6</DataType><DataDecimals>zwei</DataDecimals>"))
        << VxMasterDataDefinition::NotANumberText.arg("zwei", "DataDecimals", "KdLand");
    QTest::newRow("unknown type")
        << customers(lookup("TstLand", "LandId", "LandBez", "<DataType>99</DataType>"))
        << VxMasterDataDefinition::UnknownDataTypeText.arg(99).arg("KdLand");
}

// Each refusal names the definition, leaves the grid without table and changes nothing.
void TestFrmVxStammdatenConfig::refusedDefinitions()
{
    QFETCH(QString, xml);
    QFETCH(QString, message);
    // Definition 3 sorts after the standard two, so opening still loads "A Kunden" without a
    // message.
    TFrmVxStammdatenConfig *form =
        open(VxTestDatabases::SQLite, QStringList(Rows) << insertDefinition(3, "C Fehler", xml));
    // Answers each message box with Ok and counts them.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    choose(QStringLiteral("C Fehler"));
    QCOMPARE(ok.count(), 1);
    // With an empty reason the text is the part every refusal message starts with.
    const QString prefix = TFrmVxStammdatenConfig::LoadFailedText.arg("C Fehler", QString());
    QVERIFY2(ok.text().startsWith(prefix), qPrintable(ok.text()));
    if (!message.isEmpty())
        QCOMPARE(ok.text(), TFrmVxStammdatenConfig::LoadFailedText.arg("C Fehler", message));
    QVERIFY(!form->DataTable());
    QCOMPARE(form->LookupTableCount(), 0);
    QVERIFY(!form->grdUebersicht->DataSet());
    QVERIFY(!form->CurrentSource());
    QCOMPARE(form->pnlTabelle->text(), QStringLiteral(" C Fehler"));
    // TstLand still has its two rows, so no refused name was run against the database.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM TstLand").toInt(), 2);

    // The next definition loads as before.
    choose(QStringLiteral("A Kunden"));
    QVERIFY(form->DataTable());
    // The count stays 1: a good definition after a refused one shows no box.
    QCOMPARE(ok.count(), 1);
}

// The definitions a new database starts with, sorted by caption; those whose table no module
// has created yet say so.
void TestFrmVxStammdatenConfig::seededDefinitions()
{
    // Installed before open because the box for the first definition appears after the form is
    // shown.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    // No rows, so the definitions come only from the seeds.
    TFrmVxStammdatenConfig *form = open(VxTestDatabases::SQLite, {});
    QStringList captions;
    for (const CSideBarItem &item : form->sbrSdConfig->Items())
        captions << item.caption;
    // One side bar item per seed.
    QCOMPARE(captions.size(), MasterDataDefinitionSeeds().size());
    QStringList sorted = captions;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(captions, sorted);
    // The first, "Adressarten", has no table in this database: the message comes once the form
    // is shown.
    QTRY_COMPARE(ok.count(), 1);
    QCOMPARE(ok.text(), TFrmVxStammdatenConfig::LoadFailedText.arg(
                            "Adressarten", DataIdentifiers::UnknownTableText.arg("VxAdrTyp")));

    choose(QStringLiteral("Risikoklassen"));
    QVERIFY(form->DataTable());
    // The Risikoklassen table already holds five rows in a new database.
    QCOMPARE(form->DataTable()->RecordCount(), 5);
    QCOMPARE(headers(form->grdUebersicht), QStringList{"Risikoklasse"});
    // Still one box: loading a definition whose table exists shows none.
    QCOMPARE(ok.count(), 1);
}

// Ctrl+Del on a customer, the answer to its COMMIT lost with the session: the database has
// deleted the row, and the message says so with the information icon, as a stored record's.
void TestFrmVxStammdatenConfig::deletedRowWhoseAnswerIsLostIsToldAsDone()
{
    // The cut COMMIT answer is tested on MariaDB only.
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    // Routes the test's connections through the cutter; env undoes the environment changes when
    // the test ends.
    cutter.connectTestsHere(env);
    TFrmVxStammdatenConfig *form = open(VxTestDatabases::MariaDB);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    choose(QStringLiteral("A Kunden"));
    CDbTable *customers = form->DataTable();
    QVERIFY(customers->Locate(QStringLiteral("KdId"), 4));

    // Handlers answer the modal boxes in the order added; only the second records its icon, and
    // only its text is checked.
    VxModalDriver driver;
    QStringList texts;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    driver.add("QMessageBox", [&texts](QWidget *window) {
        auto *box = static_cast<QMessageBox *>(window);
        texts << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    driver.add("QMessageBox", [&texts, &icon](QWidget *window) {
        auto *box = static_cast<QMessageBox *>(window);
        texts << box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    // The DELETE runs in a transaction of its own with the run's mark: its COMMIT's answer.
    cutter.onlyAfter("DELETE FROM TstKunde");
    cutter.dropAnswerTo("COMMIT");
    form->grdUebersicht->setFocus();
    // Ctrl+Del on the grid deletes the current row, Zeller.
    QTest::keyClick(form->grdUebersicht, Qt::Key_Delete, Qt::ControlModifier);
    QTRY_VERIFY(driver.done());
    cutter.disarm();
    // Exactly one answer was dropped.
    QCOMPARE(cutter.cuts(), 1);
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.at(1).startsWith(QStringLiteral("Der Datensatz ist gelöscht.")),
             qPrintable(texts.at(1)));
    QCOMPARE(icon, QMessageBox::Information);
    // The row is gone although the COMMIT's answer never arrived.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM TstKunde WHERE KdId = 4").toInt(), 0);
}

VX_APPLICATION_TEST_MAIN(TestFrmVxStammdatenConfig)

#include "tst_tfrmvxstammdatenconfig.moc"
