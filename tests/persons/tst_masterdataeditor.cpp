/*
 * Tests the master-data editor's definitions and the checks applied to table and column names that
 * come from data. Golden checks compare the editor schema's CREATE statements per SQL dialect with
 * stored files. The seed definitions are checked without a database, through their XML round trip.
 * The other tests open a VxTestAppDatabase with the persons, user and editor schemas, log in user
 * 7, and check the names against the live catalogue. This includes a catalogue changed after
 * connect, sessions killed between checks, and a parameter whose lookup points at a protected
 * table. Cleanup drops the database after each test row.
 */
#include "CSqlConnection.h"
#include "PersonsTestDatabase.h"
#include "VxErrorText.h"
#include "VxGoldenFile.h"
#include "VxScopedEnv.h"
#include "VxSessionCutter.h"
#include "persons/MasterDataEditorSchema.h"
#include "persons/VxDataIdentifiers.h"
#include "persons/VxMasterDataDefinition.h"
#include "sql/CDriverInfo.h"
#include "users/UserSchema.h"

#include <QSet>
#include <QTest>

using namespace MasterDataEditorSchema;

// The definitions of the master-data editor (table, seed rows, XML) and the checks every table
// or column name from data passes.
class TestMasterDataEditor : public QObject
{
    Q_OBJECT

private slots:
    // Registered once, before any test builds a dialect by driver name in golden.
    void initTestCase() { RegisterDriverInfoClasses(); }
    void cleanup() { m_db.reset(); }

    void golden_data();
    void golden();
    void seedDefinitionsAreSound();
    void seedRowsLoadOrNameTheMissingTable_data() { VxTestDatabases::addRows(); }
    void seedRowsLoadOrNameTheMissingTable();
    void namesFromData_data();
    void namesFromData();
    void namesAfterALostSession();
    void tableMadeAfterTheConnect_data() { VxTestDatabases::addRows(); }
    void tableMadeAfterTheConnect();
    void parameterLookupChecked_data() { VxTestDatabases::addRows(); }
    void parameterLookupChecked();

private:
    void open(const QString &dbKind);
    std::unique_ptr<VxTestAppDatabase> m_db;
};

void TestMasterDataEditor::open(const QString &dbKind)
{
    // open must run before any catalogue check, since the name checks read this database.
    m_db = std::make_unique<VxTestAppDatabase>(
        dbKind, personsSchemas() << UserDbSchema() << MasterDataEditorDbSchema());
    RegisterParamTableClasses();
    // User 7 is the logged-in user; parameterLookupChecked inserts a BsUser row with that id.
    GetAppManager()->SetCurrentUser(std::make_unique<PersonsTestUser>(7));
}

void TestMasterDataEditor::golden_data()
{
    QTest::addColumn<QString>("driver");
    // The lower-cased driver name picks the golden file, e.g. "MSSQL" compares with
    // data/schema/masterdataeditor-mssql.sql.
    for (const char *driver : {"SQLite", "MySQL", "MSSQL"})
        QTest::addRow("%s", driver) << driver;
}

void TestMasterDataEditor::golden()
{
    QFETCH(QString, driver);
    // The dialect is built without a connection (nullptr), so the statements depend only on the
    // driver name.
    auto dialect = CreateDriverInfo(nullptr, driver);
    // Statements are joined with a blank line and each ends in a semicolon, e.g. A and B give
    // "A;\n\nB;\n".
    const QString actual =
        MasterDataEditorDbSchema().CreateStatements(*dialect).join(QStringLiteral(";\n\n")) +
        QStringLiteral(";\n");
    const QString file = QStringLiteral("masterdataeditor-") + driver.toLower() + ".sql";
    const QString difference =
        VxGoldenDifference(actual, QFINDTESTDATA(QStringLiteral("data/schema/") + file));
    // An empty difference means a match; otherwise the difference text is the failure message.
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestMasterDataEditor::seedDefinitionsAreSound()
{
    // Compared as a list, so the seeds must come in exactly this order.
    const QStringList expected{
        "VxAnrede",        "VxTitel",       "VxLand",      "VxPersPrio", "VxAdrTyp",
        "VxKommTyp",       "VxAusweisArt",  "VxBezTyp",    "VxNotizart", "VxOrdMerkmale",
        "VxBank",          "VxSonstTyp",    "VxKreditTyp", "VxWPArt",    "VxWPAnlageRegion",
        "VxWPSchwerpunkt", "VxRisikoklasse"};
    QStringList tables;
    QSet<int> ids;
    QSet<QString> captions;
    for (const MasterDataDefinitionSeed &seed : MasterDataDefinitionSeeds()) {
        const VxMasterDataDefinition &definition = seed.definition;
        tables << definition.tableName;
        // Checked before inserting, so a second seed repeating an id or a caption fails here.
        QVERIFY(!ids.contains(seed.id) && !captions.contains(seed.caption));
        ids.insert(seed.id);
        captions.insert(seed.caption);
        // The primary key name must end in "Id"; the message shows the offending name.
        QVERIFY2(definition.primary.endsWith(QStringLiteral("Id")), qPrintable(definition.primary));
        QVERIFY(!definition.fields.isEmpty());
        // Written and read back alike, with every column captioned.
        const VxMasterDataDefinition read = VxMasterDataDefinition::Parse(definition.ToXml());
        QCOMPARE(read.tableName, definition.tableName);
        QCOMPARE(read.primary, definition.primary);
        QCOMPARE(read.fields.size(), definition.fields.size());
        for (qsizetype i = 0; i < read.fields.size(); ++i) {
            QCOMPARE(read.fields[i].id, definition.fields[i].id);
            QVERIFY(!read.fields[i].displayName.isEmpty());
            QCOMPARE(read.fields[i].displayName, definition.fields[i].displayName);
            QCOMPARE(read.fields[i].lookup.has_value(), definition.fields[i].lookup.has_value());
            // Any lookup in the seeds is the yes/no text table, shown through a grid field named
            // after the field's id, e.g. field X is shown as XBsTFDesc.
            if (read.fields[i].lookup) {
                QCOMPARE(read.fields[i].lookup->tableName, QStringLiteral("BsTrueFalse"));
                QCOMPARE(read.fields[i].lookup->dataType, CFieldType::Text);
                QCOMPARE(read.fields[i].GridFieldName(), read.fields[i].id + "BsTFDesc");
            }
        }
    }
    QCOMPARE(tables, expected);
}

void TestMasterDataEditor::seedRowsLoadOrNameTheMissingTable()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // One stored definition row per seed.
    QCOMPARE(m_db->value("SELECT COUNT(*) FROM VxStammdatenConfig").toInt(),
             int(MasterDataDefinitionSeeds().size()));
    // Reads the XML stored under a caption and parses it back into a definition.
    auto stored = [this](const QString &caption) {
        return VxMasterDataDefinition::Parse(
            m_db->value("SELECT VxSdConfigDaten FROM VxStammdatenConfig WHERE VxSdConfigBez = ?",
                        {caption})
                .toString());
    };
    // The risk classes exist already; the names keep the catalogue's spelling.
    VxMasterDataDefinition risks = stored(QStringLiteral("Risikoklassen"));
    // The risk classes table exists in these schemas, so its check passes.
    risks.CheckNames();
    QCOMPARE(risks.tableName, QStringLiteral("VxRisikoklasse"));
    QCOMPARE(risks.fields.value(0).id, QStringLiteral("VxRisikoklasseBez"));
    // The salutations come with the person; the kinds of loans with a later module.
    stored(QStringLiteral("Anreden")).CheckNames();
    VxMasterDataDefinition loanKinds = stored(QStringLiteral("Kreditarten"));
    QCOMPARE(loanKinds.tableName, QStringLiteral("VxKreditTyp"));
    try {
        // VxKreditTyp is not among the opened schemas, so the check must throw; QFAIL catches the
        // case where it does not.
        loanKinds.CheckNames();
        QFAIL("a table that does not exist passed");
    } catch (const VxError &error) {
        QCOMPARE(error.message(), DataIdentifiers::UnknownTableText.arg("VxKreditTyp"));
    }
}

void TestMasterDataEditor::namesFromData_data()
{
    using namespace DataIdentifiers;
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("use"); // 0 edited, 1 lookup
    QTest::addColumn<QString>("column");
    // Exactly one of answer and message is filled: answer for a name that passes, message for the
    // expected refusal.
    QTest::addColumn<QString>("answer"); // "table.column" as the catalogue spells them
    QTest::addColumn<QString>("message");
    const QStringList kinds = VxTestDatabases::availableKinds();
    for (const QString &kind : kinds) {
        // Returns the row so the remaining columns can be streamed onto it; rows are named "kind:
        // case".
        auto row = [&kind](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(kind), name) << kind;
        };
        // A lower-case name passes and is answered in the catalogue's spelling.
        row("edited table in another case") << "vxwhrg" << 0 << "vxwhrgbez"
                                            << "VxWhrg.VxWhrgBez" << QString();
        row("yes/no texts as lookup") << "BsTrueFalse" << 1 << "BsTFDesc"
                                      << "BsTrueFalse.BsTFDesc" << QString();
        row("definitions as lookup") << "VxStammdatenConfig" << 1 << "VxSdConfigBez"
                                     << "VxStammdatenConfig.VxSdConfigBez" << QString();
        // BsTrueFalse and VxStammdatenConfig serve as lookups above but are refused when edited;
        // BsUser is refused even as a lookup.
        row("yes/no texts edited") << "BsTrueFalse" << 0 << QString() << QString()
                                   << ProtectedTableText.arg("BsTrueFalse");
        row("definitions edited") << "VxStammdatenConfig" << 0 << QString() << QString()
                                  << ProtectedTableText.arg("VxStammdatenConfig");
        row("users as lookup") << "BsUser" << 1 << QString() << QString()
                               << ProtectedLookupText.arg("BsUser");
        row("counters edited") << "bsnumberinc" << 0 << QString() << QString()
                               << ProtectedTableText.arg("bsnumberinc");
        row("unknown table") << "VxGibtsNicht" << 0 << QString() << QString()
                             << UnknownTableText.arg("VxGibtsNicht");
        // The unknown-column text takes the column first, then the table.
        row("unknown column") << "VxWhrg" << 0 << "VxWhrgPasswort" << QString()
                              << UnknownColumnText.arg("VxWhrgPasswort", "VxWhrg");
        // Qualified names, comment markers, blanks, letters outside ASCII and an empty name are
        // all refused as invalid.
        row("qualified column") << "VxWhrg" << 0 << "VxWhrg.VxWhrgBez" << QString()
                                << InvalidNameText.arg("VxWhrg.VxWhrgBez");
        row("comment in the table")
            << "VxWhrg--" << 0 << QString() << QString() << InvalidNameText.arg("VxWhrg--");
        row("space in the table") << "VxWhrg x" << 1 << QString() << QString()
                                  << InvalidNameText.arg("VxWhrg x");
        row("letter outside ASCII")
            << "VxWährung" << 0 << QString() << QString() << InvalidNameText.arg("VxWährung");
        row("no name") << QString() << 1 << QString() << QString() << InvalidNameText.arg("");
    }
}

void TestMasterDataEditor::namesFromData()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, table);
    QFETCH(int, use);
    QFETCH(QString, column);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    open(dbKind);
    try {
        // Use 0 checks the table as edited, 1 as a lookup.
        const QString checkedTable =
            CheckDataTableName(table, use == 0 ? DataTableUse::Edited : DataTableUse::Lookup);
        // The column is checked against the table name the first check returned (catalogue
        // spelling), not the raw input.
        const QString checkedColumn = CheckDataColumnName(checkedTable, column);
        // A row expecting a refusal fails here when both checks pass; a row expecting success
        // fails in the catch, where its empty message differs.
        QVERIFY2(message.isEmpty(), qPrintable("passed: " + checkedTable));
        QCOMPARE(checkedTable + u'.' + checkedColumn, answer);
    } catch (const VxError &error) {
        QCOMPARE(error.message(), message);
    }
}

// Where the driver read the catalogue at the connect, a name is checked without asking again;
// a table made since is still found, in the catalogue's spelling.
void TestMasterDataEditor::tableMadeAfterTheConnect()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    QCOMPARE(CheckDataTableName(QStringLiteral("vxwhrg"), DataTableUse::Lookup),
             QStringLiteral("VxWhrg"));
    // The table is created after the connect, so the catalogue read then does not yet hold it.
    QVERIFY(m_db->exec({"CREATE TABLE TstSpaeter (TstSpaeterId INTEGER PRIMARY KEY, "
                        "TstSpaeterBez VARCHAR(20))"}));
    QCOMPARE(CheckDataTableName(QStringLiteral("tstspaeter"), DataTableUse::Edited),
             QStringLiteral("TstSpaeter"));
    QCOMPARE(CheckDataColumnName(QStringLiteral("TstSpaeter"), QStringLiteral("tstspaeterbez")),
             QStringLiteral("TstSpaeterBez"));
    // A name never created is still refused as unknown.
    QCOMPARE(
        VxErrorText([] { CheckDataTableName(QStringLiteral("TstNie"), DataTableUse::Edited); }),
        DataIdentifiers::UnknownTableText.arg(QStringLiteral("TstNie")));
}

// The catalogue's answers after a lost session are read on a new session; with the server out
// of reach the loss is told, never a table or column that would be missing.
void TestMasterDataEditor::namesAfterALostSession()
{
    // The session cutting needs MariaDB; the test is skipped where it is not available.
    if (!VxTestDatabases::availableKinds().contains(VxTestDatabases::MariaDB))
        QSKIP("needs MariaDB");
    VxSessionCutter cutter;
    VxScopedEnv env;
    // Set up before open, so the connection made there goes through the cutter.
    cutter.connectTestsHere(env);
    open(VxTestDatabases::MariaDB);
    // Each killed session makes the following check run on a new session.
    QVERIFY(m_db->killSession());
    QCOMPARE(CheckDataTableName(QStringLiteral("vxwhrg"), DataTableUse::Edited),
             QStringLiteral("VxWhrg"));
    QVERIFY(m_db->killSession());
    QCOMPARE(CheckDataColumnName(QStringLiteral("VxWhrg"), QStringLiteral("vxwhrgbez")),
             QStringLiteral("VxWhrgBez"));
    QVERIFY(m_db->killSession());
    // With new sessions refused, the check must report the lost session rather than call the
    // column unknown.
    cutter.refuseSessions(true);
    QCOMPARE(VxErrorText([] {
                 CheckDataColumnName(QStringLiteral("VxWhrg"), QStringLiteral("VxWhrgBez"));
             }),
             CSqlConnection::SessionLostMessage());
    cutter.refuseSessions(false);
    // Once sessions are allowed again, the same check passes.
    QCOMPARE(CheckDataColumnName(QStringLiteral("VxWhrg"), QStringLiteral("VxWhrgBez")),
             QStringLiteral("VxWhrgBez"));
    // The database is released before the cutter and the environment leave scope.
    m_db.reset();
}

// The description of a parameter's value reads the table the row names only when it passes:
// a row pointing at the users' passwords shows nothing.
void TestMasterDataEditor::parameterLookupChecked()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    // User 7's row holds a password, and the parameter's lookup is pointed at that column.
    QVERIFY(m_db->exec({
        "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserPassword) VALUES (7, 'max', 'geheim')",
        "UPDATE VxParam SET VxParamWert = '7', VxParamLkpObj = 'BsUser', "
        "VxParamLkpAttr = 'BsUserId', VxParamLkpRslt = 'BsUserPassword' "
        "WHERE VxParamName = 'PrmStdAdrTyp'",
    }));
    VxParam param;
    // Reopened so the parameter table sees the rows just changed.
    param.Reopen();
    QVERIFY(param.Locate(ParamSchema::ParamName, QStringLiteral("PrmStdAdrTyp")));
    // The stored description stays empty, so the password never appears there.
    QVERIFY(param.FieldByName(ParamSchema::ParamWertBez).IsNull());
    // Tried twice, so the refusal holds on a repeated read as well as the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            param.GetValueDisplayText();
            QFAIL("the users' table served as lookup");
        } catch (const VxError &error) {
            QCOMPARE(error.message(), DataIdentifiers::ProtectedLookupText.arg("BsUser"));
        }
    }
    // A parameter whose lookup passes the checks still resolves to its description.
    QVERIFY(param.Locate(ParamSchema::ParamName, QStringLiteral("PrmIdxWhrg")));
    QCOMPARE(param.GetValueDisplayText(), QStringLiteral("Euro"));
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestMasterDataEditor)

#include "tst_masterdataeditor.moc"
