// dataexport's values through the real library, loaded from an install root beside the test's
// database as the engine loads it. Users 7 ("anna") and 8 ("bernd"); anna has own rows for
// some of the comparison service's parameters, the global rows hold the rest.
#include "ExportLibraryCaller.h"
#include "SecretStore.h"
#include "VxExportInstall.h"
#include "VxTestAppDatabase.h"
#include "persons/ParamSchema.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"
#include "users/UserSchema.h"

#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace {

// Read answers nullopt for an absent key but an empty string for one stored empty; Write always
// succeeds, replacing any earlier secret.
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

// Rows with VxParamMitarbId 7 are anna's own and stand beside the global rows of the same name;
// bernd (8) has none, so he reads the global values.
std::unique_ptr<VxTestAppDatabase> dataExportDatabase(const QString &dbKind)
{
    auto app = std::make_unique<VxTestAppDatabase>(
        dbKind, QList<CDbSchema>{CoreDbSchema(), UserDbSchema(), ParamDbSchema()});
    QStringList rows{
        "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive) VALUES "
        "(7, 'anna', 'Anna Beraterin', 1)",
        "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive) VALUES "
        "(8, 'bernd', 'Bernd Berater', 1)",
        "UPDATE VxParam SET VxParamWert = 'global' WHERE VxParamName = 'PrmTXKfzBenutzer'",
        "UPDATE VxParam SET VxParamWert = 'MVP-1' WHERE VxParamName = 'PrmTXKfzMVPId'",
        // Married and civil union share a value; divorced is empty, widowed has no row.
        "UPDATE VxParam SET VxParamWert = 'verh.' WHERE VxParamName = 'PrmTXKfzFamMarried'",
        "UPDATE VxParam SET VxParamWert = 'verh.' WHERE VxParamName = 'PrmTXKfzFamCV'",
        "UPDATE VxParam SET VxParamWert = 'ledig' WHERE VxParamName = 'PrmTXKfzFamSingle'",
        "UPDATE VxParam SET VxParamWert = '' WHERE VxParamName = 'PrmTXKfzFamDivorced'",
        "DELETE FROM VxParam WHERE VxParamName = 'PrmTXKfzFamWidowed'",
        "INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, VxParamMitarbId) "
        "VALUES (9001, 'PrmTXKfzBenutzer', 2, 'anna.k', 7)",
        "INSERT INTO VxParam (VxParamId, VxParamName, VxParamTyp, VxParamWert, VxParamMitarbId) "
        "VALUES (9002, 'PrmTXKfzFamSingle', 2, 'Ledig', 7)"};
    if (!app->exec(rows))
        qFatal("dataexport rows");
    return app;
}

// User 99 has no BsUser row; a value of "0" is compared with the number printed for a result of 0
// or less.
struct ValueCase
{
    const char *name;
    int user; // 0: the getter is called before init
    const char *getter;
    const char *arg;
    const char *value; // "0": no value
};

// values() runs the cases grouped by user in the order 0, 7, 8, 99, so a case's place matters only
// among its own user's cases. Traced: "3.4.2010" gives "2010-04-03", "31.02.2009" no value; for
// anna "ledig" finds nothing, because her own single row "Ledig" replaces the global one and
// letter case counts, while bernd gets "single"; "verh." matches married and civil union and gives
// the first; an empty argument finds divorced's empty value. The password bytes are UTF-8 for the
// keyring's "geheim ä".
const QList<ValueCase> &valueCases()
{
    static const QList<ValueCase> cases{
        {"date", 0, "VxSStExportGetDateInMySQL", "01.02.2009", "2009-02-01"},
        {"date, one-digit day and month", 7, "VxSStExportGetDateInMySQL", "3.4.2010", "2010-04-03"},
        {"not a date", 7, "VxSStExportGetDateInMySQL", "31.02.2009", "0"},
        {"text as date", 7, "VxSStExportGetDateInMySQL", "gestern", "0"},
        {"gender 1", 7, "VxSStExportGetTXKfzGender", "1", "M"},
        {"gender 2", 7, "VxSStExportGetTXKfzGender", "2", "F"},
        {"gender 3", 7, "VxSStExportGetTXKfzGender", "3", "0"},
        {"gender as text", 7, "VxSStExportGetTXKfzGender", "weiblich", "0"},
        {"family status shared by two: the first", 7, "VxSStExportGetTXKfzFamState", "verh.",
         "married"},
        {"family status: own row wins", 7, "VxSStExportGetTXKfzFamState", "Ledig", "single"},
        {"family status: global row", 8, "VxSStExportGetTXKfzFamState", "ledig", "single"},
        {"family status: letter case counts", 7, "VxSStExportGetTXKfzFamState", "ledig", "0"},
        {"family status: empty Arg matches the first empty", 7, "VxSStExportGetTXKfzFamState", "",
         "divorced"},
        {"family status: no match", 7, "VxSStExportGetTXKfzFamState", "verwitwet", "0"},
        {"family status before init", 0, "VxSStExportGetTXKfzFamState", "verh.", "0"},
        {"user: own row", 7, "VxSStExportGetTXUser", "", "anna.k"},
        {"user: global row", 8, "VxSStExportGetTXUser", "", "global"},
        {"user before init", 0, "VxSStExportGetTXUser", "", "0"},
        {"broker id", 7, "VxSStExportGetTXMvpId", "", "MVP-1"},
        {"broker id before init", 0, "VxSStExportGetTXMvpId", "", "0"},
        {"broker id: user without a record reads the global row", 99, "VxSStExportGetTXMvpId", "",
         "MVP-1"},
        {"password from the keyring", 7, "VxSStExportGetTXPwd", "", "geheim \xc3\xa4"},
        {"password: no entry", 8, "VxSStExportGetTXPwd", "", "0"},
        {"password before init", 0, "VxSStExportGetTXPwd", "", "0"},
    };
    return cases;
}

} // namespace

class TestDataExport : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, so a keyring or install root override set during one test
    // does not reach the next.
    void cleanup()
    {
        SetSecretStore(nullptr);
        SetInstallRootOverride(QString());
    }

    void values_data() { VxTestDatabases::addRows(); }
    void values();
    void guids();
    void passwordWithoutKeyring_data() { VxTestDatabases::addRows(); }
    void passwordWithoutKeyring();
};

// Every getter for the users of its case; the buffer stays untouched without a value.
void TestDataExport::values()
{
    QFETCH(QString, dbKind);
    auto app = dataExportDatabase(dbKind);
    VxExportInstall install(*app);
    auto keyring = std::make_unique<FakeKeyring>();
    // The keyring key is the parameter name and the login, so only anna has a password and bernd's
    // case finds no entry.
    keyring->entries.insert(QStringLiteral("PrmTXKfzPWD/anna"), QStringLiteral("geheim ä"));
    // The row holds nothing: the password is read from the keyring only.
    QVERIFY(app->exec({"UPDATE VxParam SET VxParamWert = 'aus der Datenbank' WHERE "
                       "VxParamName = 'PrmTXKfzPWD'"}));
    // The store becomes the process-wide setting until cleanup clears it.
    SetSecretStore(std::move(keyring));
    FrameCaller library(install.addLibrary(VX_DATAEXPORT_LIBRARY));
    const VxExportKey key{1, 1, 0};
    // Each user from 7 on is initialised with key {1, 1, 0}, its cases called and finish must
    // return 0; user 0 calls its cases without any init, which is how the "before init" cases get
    // no value.
    for (int user : {0, 7, 8, 99}) {
        if (user > 0)
            QCOMPARE(library.init(&key, user), 0);
        for (const ValueCase &c : valueCases()) {
            if (c.user != user)
                continue;
            const auto [result, text] = library.call(c.getter, c.arg);
            const QString value = result > 0 ? QString::fromUtf8(text) : QString::number(result);
            QVERIFY2(value == QString::fromUtf8(c.value),
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), value)));
            // A result of 0 must leave the buffer as FrameCaller filled it, eight 'x' bytes at its
            // start.
            if (result == 0)
                QCOMPARE(text, QByteArray("xxxxxxxx"));
        }
        if (user > 0)
            QCOMPARE(library.finish(), 0);
    }
}

// A GUID in braces, 8-4-4-4-12 hexadecimal digits, new on every call, without init.
void TestDataExport::guids()
{
    // Loaded straight from its build path, without an install root or init, which the GUID getter
    // needs neither of.
    FrameCaller library(QStringLiteral(VX_DATAEXPORT_LIBRARY));
    const QRegularExpression shape(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    const QString first = library.value("VxSStExportGetGUID");
    // A second call, with an argument, must still give a new GUID.
    const QString second = library.value("VxSStExportGetGUID", "egal");
    QVERIFY2(shape.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(shape.match(second).hasMatch(), qPrintable(second));
    QVERIFY(first != second);
}

// Without a keyring the password has no value, whatever its row holds.
void TestDataExport::passwordWithoutKeyring()
{
    // No SetSecretStore here: cleanup left the store null, so the "klartext" row must not become
    // the password.
    QFETCH(QString, dbKind);
    auto app = dataExportDatabase(dbKind);
    QVERIFY(app->exec({"UPDATE VxParam SET VxParamWert = 'klartext' WHERE VxParamName = "
                       "'PrmTXKfzPWD'"}));
    VxExportInstall install(*app);
    FrameCaller library(install.addLibrary(VX_DATAEXPORT_LIBRARY));
    const VxExportKey key{1, 1, 0};
    QCOMPARE(library.init(&key, 7), 0);
    QCOMPARE(library.value("VxSStExportGetTXPwd"), QStringLiteral("0"));
    QCOMPARE(library.finish(), 0);
}

QTEST_GUILESS_MAIN(TestDataExport)
#include "tst_dataexport.moc"
