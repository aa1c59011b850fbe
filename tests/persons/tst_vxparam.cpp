/*
 * Exercises the parameter table VxParam: per-user rows that take precedence over the global row,
 * missing and empty values, type checks of entered values, posts that change the user column and
 * are redirected into another row, lookup descriptions, and a service password kept in a secret
 * store. setUp builds an application database from the core, parameter and user schemas plus a
 * small currency schema, then replaces the installed parameter rows with five known ones. Values
 * are read through GetParamValue, or through a VxParam positioned by ReadValue or Locate. Writes
 * run Edit, then setters, then Post, and Cancel leaves edit state. Redirected posts end by
 * throwing VxAbort, so each test checks the table state and the stored rows afterwards.
 */
#include "SecretStore.h"
#include "VxErrorText.h"
#include "VxTestAppDatabase.h"
#include "app/CAppManager.h"
#include "persons/ParamSchema.h"
#include "persons/VxParam.h"
#include "sql/CoreSchema.h"
#include "users/BsUser.h"
#include "users/UserSchema.h"

#include <QMap>

#include <QSqlQuery>
#include <QTest>

using namespace ParamSchema;

class TestVxParam : public QObject
{
    Q_OBJECT

private slots:
    // Drops the application database after every row, so each database kind gets its own setup.
    void cleanup() { m_app.reset(); }

    void ownRowWinsOverGlobal_data() { VxTestDatabases::addRows(); }
    void ownRowWinsOverGlobal();
    void missingAndEmptyValues_data() { VxTestDatabases::addRows(); }
    void missingAndEmptyValues();
    void clearedValueStoredAsNull_data() { VxTestDatabases::addRows(); }
    void clearedValueStoredAsNull();
    void valueCheckedAgainstType_data();
    void valueCheckedAgainstType();
    void invalidValueRefusedInEdit_data() { VxTestDatabases::addRows(); }
    void invalidValueRefusedInEdit();
    void changingUserWritesUserRow_data() { VxTestDatabases::addRows(); }
    void changingUserWritesUserRow();
    void valueDescriptionFromLookup_data() { VxTestDatabases::addRows(); }
    void valueDescriptionFromLookup();
    void ownRowWithoutGlobalRowStaysInEdit_data() { VxTestDatabases::addRows(); }
    void ownRowWithoutGlobalRowStaysInEdit();
    void servicePasswordGoesToKeyring_data() { VxTestDatabases::addRows(); }
    void servicePasswordGoesToKeyring();

private:
    void setUp(const QString &dbKind);
    // Reads the value straight from the database, bypassing VxParam and its preference for own
    // rows.
    QVariant stored(const QString &sql) const { return m_app->value(sql); }
    std::unique_ptr<VxTestAppDatabase> m_app;
};

namespace {

// Keeps secrets in memory. Read returns nullopt for a key never written, so "absent" and "empty"
// stay distinct, and Write always succeeds.
class FakeKeyring : public SecretStore
{
public:
    std::optional<QString> Read(const QString &key) override
    {
        if (!entries.contains(key))
            return std::nullopt;
        return entries.value(key);
    }
    bool Write(const QString &key, const QString &secret) override
    {
        entries.insert(key, secret);
        return true;
    }
    QMap<QString, QString> entries;
};

} // namespace

void TestVxParam::setUp(const QString &dbKind)
{
    // Schema "Lookup", version 1, with a table TstWhrg: an integer key and a text of up to 40
    // characters. Parameter row 5 names this table and these two columns as its lookup.
    CDbSchema lookup(QStringLiteral("Lookup"), 1);
    lookup.AddTable(QStringLiteral("TstWhrg"))
        .Column({QStringLiteral("WhrgId"), CDbType::Integer(), true})
        .Column({QStringLiteral("WhrgBez"), CDbType::Text(40)})
        .PrimaryKey({QStringLiteral("WhrgId")});
    // The four schemas are built together, so VxParam, BsUser and TstWhrg all exist in one
    // database.
    m_app = std::make_unique<VxTestAppDatabase>(
        dbKind, QList<CDbSchema>{CoreDbSchema(), ParamDbSchema(), UserDbSchema(), lookup});
    // Global rows, one per type; "PrmWVLDays" also has an own row of user 7. The rows the
    // installation brings make way for them.
    QVERIFY(m_app->exec({
        "DELETE FROM VxParam",
        "INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, VxParamMitarbId) "
        "VALUES (1, 'PrmWVLDays', 0, '14', NULL)",
        "INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, VxParamMitarbId) "
        "VALUES (2, 'PrmWVLDays', 0, '3', 7)",
        "INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, VxParamMitarbId) "
        "VALUES (3, 'PrmPrtLogo', 4, NULL, NULL)",
        "INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, VxParamMitarbId) "
        "VALUES (4, 'PrmStichtag', 3, '01.01.2024', NULL)",
        "INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, VxParamMitarbId, "
        "VxParamLkpObj, VxParamLkpAttr, VxParamLkpRslt) "
        "VALUES (5, 'PrmIdxWhrg', 2, '2', NULL, 'TstWhrg', 'WhrgId', 'WhrgBez')",
        "INSERT INTO TstWhrg VALUES (1, 'Euro')",
        "INSERT INTO TstWhrg VALUES (2, 'US-Dollar')",
        "INSERT INTO TstWhrg VALUES (10, 'Schweizer Franken')",
    }));
}

void TestVxParam::ownRowWinsOverGlobal()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // User 7 has an own row with "3". User 8 has none, and 0 names no user, so both fall back to
    // the global row.
    QCOMPARE(GetParamValue("PrmWVLDays", 7), Variant(QStringLiteral("3")));
    QCOMPARE(GetParamValue("PrmWVLDays", 8), Variant(QStringLiteral("14")));
    QCOMPARE(GetParamValue("PrmWVLDays", 0), Variant(QStringLiteral("14")));
}

void TestVxParam::missingAndEmptyValues()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // An unknown parameter name yields null.
    QVERIFY(Var::isNull(GetParamValue("PrmGibtEsNicht", 7)));
    // A row that exists but holds NULL is told apart from a missing row: the result is not
    // null-or-empty by Var::isNullOrEmpty, yet its text is empty.
    const Variant empty = GetParamValue("PrmPrtLogo", 7);
    QVERIFY(!Var::isNullOrEmpty(empty));
    QCOMPARE(empty.toString(), QString());
    // A table in edit state answers nothing rather than leaving its row.
    VxParam param;
    // ReadValue also positions this VxParam on the row it found.
    QCOMPARE(param.ReadValue("PrmWVLDays", 7), Variant(QStringLiteral("3")));
    param.Edit();
    // In edit state, ReadValue returns null instead of moving off the row being edited.
    QVERIFY(Var::isNull(param.ReadValue("PrmWVLDays", 8)));
    param.Cancel();
}

void TestVxParam::clearedValueStoredAsNull()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxParam param;
    // User 1 has no own row, so ReadValue lands on global row 4, and Post updates that row.
    param.ReadValue("PrmStichtag", 1);
    param.Edit();
    param.SetValueText(QString());
    param.Post();
    // Empty text is stored as SQL NULL, not as an empty string, and reads back as empty text.
    QVERIFY(stored("SELECT VxParamWert FROM VxParam WHERE VxParamId = 4").isNull());
    QCOMPARE(GetParamValue("PrmStichtag", 1).toString(), QString());
}

void TestVxParam::valueCheckedAgainstType_data()
{
    // The type codes match the row names below: 0 integer, 1 boolean, 2 text, 3 date, 4 file path,
    // 6 decimal, and 9 is not checked.
    QTest::addColumn<int>("type");
    QTest::addColumn<Variant>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("integer text") << 0 << Variant("42") << true;
    QTest::newRow("integer with decimals refused") << 0 << Variant("4,5") << false;
    QTest::newRow("integer from letters refused") << 0 << Variant("vierzehn") << false;
    QTest::newRow("boolean word") << 1 << Variant("True") << true;
    QTest::newRow("boolean number") << 1 << Variant("0") << true;
    QTest::newRow("boolean nonsense refused") << 1 << Variant("vielleicht") << false;
    QTest::newRow("any text") << 2 << Variant("irgendwas") << true;
    // Dates are written as dd.MM.yyyy and must exist, so 31.02.2024 is refused.
    QTest::newRow("german date") << 3 << Variant("31.12.2024") << true;
    QTest::newRow("impossible date refused") << 3 << Variant("31.02.2024") << false;
    QTest::newRow("text that is no date refused") << 3 << Variant("morgen") << false;
    QTest::newRow("file path as text") << 4 << Variant("C:\\logo.png") << true;
    // German decimal format: a dot groups the thousands, a comma marks the decimals.
    QTest::newRow("german decimal") << 6 << Variant("1.234,5") << true;
    QTest::newRow("decimal from letters refused") << 6 << Variant("abc") << false;
    QTest::newRow("unknown type unchecked") << 9 << Variant("abc") << true;
}

void TestVxParam::valueCheckedAgainstType()
{
    QFETCH(int, type);
    QFETCH(Variant, value);
    QFETCH(bool, valid);
    try {
        // CheckParamValue returns on a valid value and throws VxError with one fixed message on an
        // invalid one, whatever the type.
        CheckParamValue(value, type);
        QVERIFY2(valid, "accepted");
    } catch (const VxError &error) {
        QVERIFY2(!valid, qPrintable(error.message()));
        QCOMPARE(error.message(), QStringLiteral("Der eingegebene Wert ist ungültig!"));
    }
}

void TestVxParam::invalidValueRefusedInEdit()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxParam param;
    param.ReadValue("PrmStichtag", 1);
    param.Edit();
    // SetValueText checks the value at once and throws. The table stays in Edit, and Cancel leaves
    // the stored date untouched.
    QVERIFY_THROWS_EXCEPTION(VxError, param.SetValueText(QStringLiteral("kein Datum")));
    QCOMPARE(param.State(), CDataSetState::Edit);
    param.Cancel();
    QCOMPARE(stored("SELECT VxParamWert FROM VxParam WHERE VxParamId = 4").toString(),
             QStringLiteral("01.01.2024"));
}

// Assigning the global row to a user writes that user's own row and leaves the global one.
void TestVxParam::changingUserWritesUserRow()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxParam param;
    // Loads every parameter row with all columns, so Locate can reach any id.
    param.SelectAllColumns();
    param.Reopen();
    QVERIFY(param.Locate(ParamId, 1));
    param.Edit();
    param.FieldByName(ParamWert).SetValue(QStringLiteral("21"));
    // Moving the global row (no user) to user 9.
    param.FieldByName(ParamMitarbId).SetValue(9);
    // Post writes user 9's own row, returns the table to Browse on row 1 with its old value 14,
    // and then throws VxAbort.
    QVERIFY_THROWS_EXCEPTION(VxAbort, param.Post());
    QCOMPARE(param.State(), CDataSetState::Browse);
    QCOMPARE(param.GetId(), 1);
    QCOMPARE(param.GetValueText(), QStringLiteral("14"));
    QCOMPARE(GetParamValue("PrmWVLDays", 9), Variant(QStringLiteral("21")));
    QCOMPARE(GetParamValue("PrmWVLDays", 8), Variant(QStringLiteral("14")));
    // Rows 1, 2 and the new row of user 9.
    QCOMPARE(stored("SELECT COUNT(*) FROM VxParam WHERE VxParamName = 'PrmWVLDays'").toInt(), 3);

    // The user's row exists now: a second move overwrites it instead of adding one.
    QVERIFY(param.Locate(ParamId, 1));
    param.Edit();
    param.FieldByName(ParamWert).SetValue(QStringLiteral("30"));
    param.FieldByName(ParamMitarbId).SetValue(9);
    QVERIFY_THROWS_EXCEPTION(VxAbort, param.Post());
    QCOMPARE(GetParamValue("PrmWVLDays", 9), Variant(QStringLiteral("30")));
    QCOMPARE(stored("SELECT COUNT(*) FROM VxParam WHERE VxParamName = 'PrmWVLDays'").toInt(), 3);
    // An own row that names no user any more writes into the global row.
    QVERIFY(param.Locate(ParamId, 2));
    param.Edit();
    param.FieldByName(ParamWert).SetValue(QStringLiteral("5"));
    param.FieldByName(ParamMitarbId).SetValue(Var::null());
    QVERIFY_THROWS_EXCEPTION(VxAbort, param.Post());
    QCOMPARE(GetParamValue("PrmWVLDays", 8), Variant(QStringLiteral("5")));
    QCOMPARE(GetParamValue("PrmWVLDays", 7), Variant(QStringLiteral("3")));
}

void TestVxParam::valueDescriptionFromLookup()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    VxParam param;
    param.SelectAllColumns();
    param.Reopen();
    QVERIFY(param.Locate(ParamId, 5));
    // ParamWertBez is filled on load by looking the value "2" up in TstWhrg through WhrgId and
    // reading WhrgBez.
    QCOMPARE(param.FieldByName(ParamWertBez).AsString(), QStringLiteral("US-Dollar"));
    QCOMPARE(param.GetValueDisplayText(), QStringLiteral("US-Dollar"));
    // A key added to the lookup table later is found after one reload.
    QVERIFY(m_app->exec({"INSERT INTO TstWhrg VALUES (3, 'Pfund')",
                         "UPDATE VxParam SET VxParamWert = '3' WHERE VxParamId = 5"}));
    // The row with key 3 was added behind the table's back, so only a reload makes the new value
    // and its description visible.
    param.Reopen();
    QVERIFY(param.Locate(ParamId, 5));
    QCOMPARE(param.GetValueDisplayText(), QStringLiteral("Pfund"));
    // Numeric keys compare as numbers: "10" is not found between "1" and "2".
    param.Edit();
    // While editing, the description follows each SetValueText at once. A key missing from
    // TstWhrg, here 99, gives empty text.
    param.SetValueText(QStringLiteral("10"));
    QCOMPARE(param.GetValueDisplayText(), QStringLiteral("Schweizer Franken"));
    param.SetValueText(QStringLiteral("99"));
    QCOMPARE(param.GetValueDisplayText(), QString());
    param.Cancel();
    // Row 1 names no lookup table, so it has no description.
    QVERIFY(param.Locate(ParamId, 1));
    QCOMPARE(param.GetValueDisplayText(), QString());
}

// Clearing "Gültig für" on an own row when the parameter has no global row used to abort the
// post silently: nothing written, the edit gone, the user none the wiser.
void TestVxParam::ownRowWithoutGlobalRowStaysInEdit()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // Row 6 belongs only to user 7. No global row named "PrmNurEigen" exists.
    QVERIFY(m_app->exec({"INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, "
                         "VxParamMitarbId) VALUES (6, 'PrmNurEigen', 0, '5', 7)"}));
    VxParam param;
    param.SelectAllColumns();
    param.Reopen();
    QVERIFY(param.Locate(ParamId, 6));
    param.Edit();
    param.FieldByName(ParamWert).SetValue(QStringLiteral("8"));
    param.FieldByName(ParamMitarbId).SetValue(Var::null());
    // Clearing the user leaves no global row to write into, so Post throws VxError. The table
    // stays in Edit with "8", and the database keeps the single row with "5".
    try {
        param.Post();
        QFAIL("the post went through");
    } catch (const VxError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Für den Parameter „PrmNurEigen“ gibt es keinen allgemeinen Wert, "
                                "in den die Einstellung übernommen werden kann. Bitte wählen Sie "
                                "unter „Gültig für“ wieder einen Benutzer aus."));
    }
    QCOMPARE(param.State(), CDataSetState::Edit);
    QCOMPARE(param.GetValueText(), QStringLiteral("8"));
    QCOMPARE(stored("SELECT COUNT(*) FROM VxParam WHERE VxParamName = 'PrmNurEigen'").toInt(), 1);
    QCOMPARE(stored("SELECT VxParamWert FROM VxParam WHERE VxParamId = 6").toString(),
             QStringLiteral("5"));
    // Choosing the user again saves the edit as it stands.
    param.FieldByName(ParamMitarbId).SetValue(7);
    param.Post();
    QCOMPARE(GetParamValue("PrmNurEigen", 7), Variant(QStringLiteral("8")));
}

// The comparison service's password goes into the keyring under the login, the row stays
// empty; without a keyring the save is refused and the row keeps what it had.
void TestVxParam::servicePasswordGoesToKeyring()
{
    QFETCH(QString, dbKind);
    setUp(dbKind);
    // The password parameter starts with a NULL value, and user 7 gets the login "anna", which
    // becomes part of the secret's key.
    QVERIFY(m_app->exec({"INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, "
                         "VxParamMitarbId) VALUES (6, 'PrmTXKfzPWD', 2, NULL, NULL)",
                         "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive) "
                         "VALUES (7, 'anna', 'Anna Beraterin', 1)"}));
    // Loads the user by login and makes it the current user, whose login the keyring key is built
    // from.
    auto user = std::make_unique<BsUser>();
    user->OpenByLogin(QStringLiteral("anna"), true);
    GetAppManager()->SetCurrentUser(std::move(user));
    const QString rowValue = QStringLiteral("SELECT VxParamWert FROM VxParam WHERE VxParamId = 6");

    {
        // No secret store has been installed in this test yet, so Post fails with NoKeyringText
        // and the edit is cancelled.
        VxParam param;
        param.ReadValue("PrmTXKfzPWD", 7);
        param.Edit();
        param.SetValueText(QStringLiteral("geheim"));
        // VxErrorText runs the lambda and returns the text of the error it throws.
        QCOMPARE(VxErrorText([&] { param.Post(); }), VxParam::NoKeyringText);
        param.Cancel();
    }
    QVERIFY(stored(rowValue).isNull());

    auto keyring = std::make_unique<FakeKeyring>();
    // The raw pointer is kept before ownership moves into SetSecretStore, so the stored entries
    // can be inspected afterwards.
    FakeKeyring *entries = keyring.get();
    SetSecretStore(std::move(keyring));
    VxParam param;
    param.ReadValue("PrmTXKfzPWD", 7);
    param.Edit();
    param.SetValueText(QStringLiteral("geheim"));
    param.Post();
    // Even after a successful save, the row keeps NULL. The secret lives only in the store.
    QVERIFY(stored(rowValue).isNull());
    QCOMPARE(entries->entries.value(QStringLiteral("PrmTXKfzPWD/anna")), QStringLiteral("geheim"));
    // The store and the current user are process-wide settings, so both are reset before the next
    // row runs.
    SetSecretStore(nullptr);
    GetAppManager()->SetCurrentUser(nullptr);
}

QTEST_MAIN(TestVxParam)

#include "tst_vxparam.moc"
